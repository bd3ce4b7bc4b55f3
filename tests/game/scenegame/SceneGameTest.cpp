// The game scene on the bundle's data, driven as the engine drives it with a virtual
// clock: the start table, the loading steps on the loader thread (and on the main thread
// when no thread starts), pause and resume, the end; the repair boards, the voice table,
// the state machine's tables and the hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "RepairBoardBytes.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "host/gl/RecordingGL.h"
#include "m3g/Group.h"
#include "platform/Files.h"
#include "repairboards/RepairBoards.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using lifetest::GameSceneTest;

// Holds the loader before a chosen step until the test lets it go.
class LoaderGate {
 public:
  void hookInto(SceneGame* game, int32_t holdStep) {
    game->setLoaderStepHookForTesting([this, holdStep](int32_t step) {
      std::unique_lock<std::mutex> lock(m);
      steps.push_back(step);
      if (step != holdStep) return;
      reached = true;
      cv.notify_all();
      cv.wait(lock, [this] { return open; });
    });
  }
  // Waits (at most 60 s) for the loader to come to the held step.
  bool waitReached() {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), [this] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  std::vector<int32_t> seen() {
    std::lock_guard<std::mutex> lock(m);
    return steps;
  }

 private:
  std::mutex m;
  std::condition_variable cv;
  std::vector<int32_t> steps;
  bool reached = false;
  bool open = false;
};

class SceneGameTest : public GameSceneTest {
 protected:
  // Ticks of 16 ms until the scene has loaded (false after the limit).
  bool loadFully(int32_t limit = 2000) {
    for (int32_t i = 0; i < limit && !game->isLoaded(); ++i) {
      game->update(16);
      app.advanceFade(16);
      app.paint(nullptr);
    }
    return game->isLoaded();
  }
  void SetUp() override {
    GameSceneTest::SetUp();
    // A new game's home, with its furniture and start markers.
    world.resetForNewGame();
  }
  // Lets the fade end so that input is taken.
  void settleFade() {
    for (int32_t i = 0; i < 200 && app.isFading(); ++i) {
      app.advanceFade(16);
      app.paint(nullptr);
    }
  }
  // Runs a fade to black to its end (false when none finishes).
  bool finishFade() {
    for (int32_t i = 0; i < 200 && !app.isFadeFinished(); ++i) {
      app.advanceFade(16);
      app.paint(nullptr);
    }
    return app.isFadeFinished();
  }
  // Loaded with the tutorial done, the fade over and hint 35 acknowledged.
  void loadIntoPlay() {
    app.setTutorialDone(true);
    ASSERT_TRUE(loadFully());
    settleFade();
    ASSERT_TRUE(game->isPopupShowing());
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    ASSERT_FALSE(game->isPopupShowing());
  }
};

TEST_F(SceneGameTest, TheStartParameterPicksTheMapAndTheStateAfterLoading) {
  struct Row {
    int32_t param, mapKind, entry, pendingMinutes;
  } rows[] = {
      {-1, SceneGame::MAP_HOUSE, 6, 0},  {97, SceneGame::MAP_HOUSE, 6, 30}, {96, SceneGame::MAP_HOUSE, 96, 0},
      {98, SceneGame::MAP_TOWN, 6, 0},   {99, SceneGame::MAP_TOWN, 99, 0},  {100, SceneGame::MAP_ZOOM, 6, 0},
      {11, SceneGame::MAP_HOUSE, 11, 0},
  };
  for (const Row& r : rows) {
    game->start(r.param);
    EXPECT_EQ(game->getState(), SceneGame::STATE_LOADING) << r.param;
    EXPECT_EQ(game->isHouseMap(), r.mapKind == SceneGame::MAP_HOUSE) << r.param;
    EXPECT_EQ(game->isMacroMap(), r.mapKind == SceneGame::MAP_TOWN) << r.param;
    EXPECT_EQ(game->isZoomMap(), r.mapKind == SceneGame::MAP_ZOOM) << r.param;
    EXPECT_EQ(game->getEntryState(), r.entry) << r.param;
    EXPECT_EQ(game->getPendingMinutes(), r.pendingMinutes) << r.param;
  }
}

TEST_F(SceneGameTest, StepsRunOnTheLoaderThreadTowardsTheirTargetsAndEndInTheEntryState) {
  app.setTutorialDone(true);
  LoaderGate gate;
  std::vector<int32_t> targets;
  game->setLoaderStepHookForTesting(
      [&](int32_t step) { targets.push_back(step * 1000 + game->getLoadTarget()); });
  (void)gate;
  ASSERT_TRUE(loadFully());
  // Step and the target set before it: 0/0, 1/10, 2/60, 3/80, 4/90; 100 at the end.
  EXPECT_EQ(targets, (std::vector<int32_t>{0, 1010, 2060, 3080, 4090}));
  EXPECT_EQ(game->getLoadTarget(), 100);
  EXPECT_EQ(game->getLoadStep(), 5);
  // Step 4 ran on the loader; step 1 (the map, drawing shared random numbers) here.
  EXPECT_NE(game->getLastStepThread(), std::this_thread::get_id());
  EXPECT_FALSE(game->hasLoaderThread());
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  // The house map's ambient sounds, and the player on the map as the active person.
  EXPECT_EQ(game->getAmbientSounds(), (std::vector<int32_t>{62, 63}));
  EXPECT_EQ(game->getAmbientInterval(), 8000);
  EXPECT_NE(game->getActiveZib(), nullptr);
  EXPECT_TRUE(world.hasMapRoot());
}

// The loader builds the map, its textures and images without touching GL: they reach GL
// when first drawn, on the main thread.
// The loading screen gives way to the map without a black picture between them: the first
// picture after loading is already lit, and the map comes up to full in as many frames as a
// fade from black takes (later timings stay as they were).
TEST_F(SceneGameTest, TheMapComesUpAfterLoadingWithoutABlackPictureInTheUsualTime) {
  // The engine's order: the fade moves, then the scene updates, then the frame is painted.
  for (int32_t i = 0; i < 2000 && !game->isLoaded(); ++i) {
    app.advanceFade(16);
    game->update(16);
    if (!game->isLoaded()) app.paint(nullptr);
  }
  ASSERT_TRUE(game->isLoaded());
  auto paintFade = [this] {
    std::vector<int32_t> levels;  // the level each painted frame is drawn at
    for (int32_t i = 0; i < 500 && app.isFading(); ++i) {
      levels.push_back(app.getFadeLevel());
      app.paint(nullptr);
      app.advanceFade(16);
    }
    return levels;
  };
  const std::vector<int32_t> arrival = paintFade();
  ASSERT_FALSE(arrival.empty());
  for (int32_t level : arrival) EXPECT_GE(level & 0xFF, 0x80) << "a frame darker than half: " << std::hex << level;
  app.setFadeSpeed(0x030303);  // the scene's fades
  app.startFadeOut();
  EXPECT_EQ(arrival.size(), paintFade().size()) << "as long as a fade from black";
}

TEST_F(SceneGameTest, LoadingMakesNoGLCall) {
  host::gl::RecordingGL gl(2);
  app.setTutorialDone(true);
  ASSERT_TRUE(loadFully());
  EXPECT_EQ(gl.calls().size(), 0u) << gl.calls().front();
}

TEST_F(SceneGameTest, WithoutALoaderThreadTheStepsRunOnTheMainThreadOnePerTick) {
  app.setTutorialDone(true);
  game->setLoaderThreadDisabledForTesting(true);
  std::vector<int32_t> stepsPerTick;
  game->update(16);
  stepsPerTick.push_back(game->getLoadStep());
  game->update(16);
  stepsPerTick.push_back(game->getLoadStep());
  EXPECT_EQ(stepsPerTick, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(game->getLastStepThread(), std::this_thread::get_id());
  ASSERT_TRUE(loadFully());
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
}

TEST_F(SceneGameTest, PausingHoldsTheLoaderBetweenStepsAndResumingGoesOn) {
  LoaderGate gate;
  gate.hookInto(game, 2);
  // The main thread's ticks start the loader and build the map (step 1); the loader goes on
  // alone. (On the test's still clock a tick waits for the loader once the bar would pass
  // its target, so no tick is given while the loader is held.)
  for (int32_t i = 0; i < 2000 && game->getLoadStep() < 2; ++i) game->update(16);
  ASSERT_TRUE(gate.waitReached());
  game->pause();
  EXPECT_EQ(game->getLoaderState(), SceneGame::LOADER_PAUSED);
  gate.release();
  // Step 2 ends; the paused loader starts no further step.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(game->getLoadStep(), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(game->getLoadStep(), 3);
  game->resume();
  EXPECT_EQ(game->getLoaderState(), SceneGame::LOADER_RUN);
  ASSERT_TRUE(loadFully());
  EXPECT_EQ(gate.seen(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// The lock or home button in play: the game comes back held in its menu, not running on.
// A card over play keeps the input, and a menu already up is left as it is.
TEST_F(SceneGameTest, PausingInPlayOpensTheMenuUnlessACardIsUp) {
  app.setTutorialDone(true);
  ASSERT_TRUE(loadFully());
  settleFade();
  ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  ASSERT_TRUE(game->isPopupShowing());
  game->pause();
  game->resume();
  EXPECT_FALSE(game->isMediaMenuOpen());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  ASSERT_FALSE(game->isPopupShowing());

  game->pause();
  EXPECT_TRUE(game->isMediaMenuOpen());
  EXPECT_EQ(game->getMediaMenuKind(), 0);
  game->resume();
  game->update(16);
  EXPECT_TRUE(game->isMediaMenuOpen());
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  // Its back key closes it; the next trip away opens it again.
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(2));
  EXPECT_FALSE(game->isMediaMenuOpen());
  game->pause();
  EXPECT_TRUE(game->isMediaMenuOpen());
  game->resume();
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(2));
  ASSERT_FALSE(game->isMediaMenuOpen());

  // On any other screen of the game (here the person panel) the pause is said too: the
  // window's focus test waits for that line whatever screen is up when the focus goes.
  game->openInfoPanel(3);
  ASSERT_EQ(game->getState(), SceneGame::STATE_INFO_PANEL);
  testsupport::LogCapture log;
  game->pause();
  EXPECT_TRUE(log.contains("SceneGame: paused on the game's screen of state 8")) << log.joined();
  EXPECT_FALSE(game->isMediaMenuOpen());
}

// A person made at an object stands on the first use point that is walkable and, when the
// object has several, has nobody on it; with no such point it takes the last one, and an
// object's only point is taken whoever stands there.
TEST_F(SceneGameTest, APersonMadeAtAnObjectTakesTheFirstWalkableFreeUsePoint) {
  constexpr int32_t kSofa = 108, kFridge = 82;  // two use points; one
  constexpr int32_t kNpc = 1;
  struct Row {
    const char* what;
    int32_t type;
    bool blocked[2];  // the point's tile cannot be walked
    bool taken[2];    // someone stands on the point
    int32_t expected;
  } rows[] = {
      {"both open", kSofa, {false, false}, {false, false}, 0},
      {"the first cannot be walked", kSofa, {true, false}, {false, false}, 1},
      {"someone on the first", kSofa, {false, false}, {true, false}, 1},
      {"neither usable", kSofa, {true, false}, {false, true}, 1},
      {"a lone point with someone on it", kFridge, {false, false}, {true, false}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    removeAllMapObjects();
    world.setMapSize(64, 64);
    MapObject* object = place(r.type, 4, 4);
    ASSERT_EQ(object->getUsePointCount(), r.type == kSofa ? 2 : 1);
    int32_t points[2][2];
    for (int32_t i = 0; i < object->getUsePointCount(); ++i) {
      object->getUsePoint(points[i], i);
      const int32_t tx = points[i][0] >> 21, ty = points[i][1] >> 21;
      if (r.blocked[i]) world.setTileFlags(tx, ty, 1, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
      if (r.taken[i]) placeZib(2, tx, ty);
    }
    MapObjectZib* made = game->spawnZibAtObject(kNpc, object, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getX(), points[r.expected][0]);
    EXPECT_EQ(made->getY(), points[r.expected][1]);
  }
}

// A map starts with its first view kept as the one to come back to: closing a wheel right
// away leaves the camera where it is, in the house as in the town.
TEST_F(SceneGameTest, TheStartingViewIsTheOneToComeBackTo) {
  app.setTutorialDone(true);
  for (int32_t param : {-1, 98}) {
    SCOPED_TRACE(param);
    ASSERT_TRUE(app.performSceneChange(2, param));
    game = app.getSceneGame();
    game->setSimulation(state.get());
    ASSERT_TRUE(loadFully());
    ASSERT_EQ(game->isMacroMap(), param == 98);
    const float start[6] = {world.getCameraTargetX(), world.getCameraTargetY(), world.getCameraTargetZ(),
                            world.getCameraPitch(),   world.getCameraYaw(),     world.getCameraDistance()};
    EXPECT_FLOAT_EQ(start[SceneGame::CAM_DISTANCE], param == 98 ? 1000.0f : 300.0f);
    for (int32_t v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(game->getSavedCameraView(v), start[v]) << v;
    game->restoreCamera();
    for (int32_t i = 0; i < 60; ++i) game->updateCameraMode(16);
    EXPECT_NEAR(world.getCameraTargetX(), start[SceneGame::CAM_X], 0.5f);
    EXPECT_NEAR(world.getCameraTargetZ(), start[SceneGame::CAM_Z], 0.5f);
    EXPECT_NEAR(world.getCameraDistance(), start[SceneGame::CAM_DISTANCE], 0.5f);
  }
}

TEST_F(SceneGameTest, EndingWhileTheLoaderRunsJoinsItAndLetsGoOfTheMap) {
  LoaderGate gate;
  gate.hookInto(game, 3);
  // The main thread's ticks start the loader and build the map (step 1); the loader goes on
  // alone. (On the test's still clock a tick waits for the loader once the bar would pass
  // its target, so no tick is given while the loader is held.)
  for (int32_t i = 0; i < 2000 && game->getLoadStep() < 2; ++i) game->update(16);
  ASSERT_TRUE(gate.waitReached());
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.release();
  });
  game->end(1, -1);
  opener.join();
  EXPECT_FALSE(game->hasLoaderThread());
  EXPECT_EQ(game->getLoaderState(), SceneGame::LOADER_DONE);
  EXPECT_EQ(game->getMapObjects()->size(), 0);
  EXPECT_EQ(game->getActiveZib(), nullptr);
  EXPECT_FALSE(world.hasMapRoot());
}

TEST_F(SceneGameTest, EndingSavesTheSlotAndAFailedSaveRunsTheSaveFailedPath) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  std::vector<std::string> alerts;
  midp::ResetSaveFailedAlertForTesting();
  midp::SetSaveFailedAlertPresenter(
      [&](const std::string& title, const std::string&, const std::string&) { alerts.push_back(title); });
  std::filesystem::create_directories(host::documentsDirectory());
  const std::filesystem::path slot = host::documentsDirectory() + std::string("/vroxdat0");
  app.selectSlot(0);
  ASSERT_TRUE(loadFully());
  game->end(1, -1);
  EXPECT_TRUE(std::filesystem::exists(slot));
  EXPECT_TRUE(alerts.empty());
  // A second scene whose save cannot be written shows "Save Failed" and keeps the old slot.
  const auto before = std::filesystem::file_size(slot);
  game->start(-1);
  ASSERT_TRUE(loadFully());
  {
    testsupport::FileSizeLimit cap(0);
    game->end(1, -1);
  }
  EXPECT_EQ(alerts, (std::vector<std::string>{"Save Failed"}));
  EXPECT_EQ(std::filesystem::file_size(slot), before);
  midp::SetSaveFailedAlertPresenter(nullptr);
  host::setDirectoryRoots(previous);
}

TEST_F(SceneGameTest, TheEndOfLoadingOffersTheTutorialOrQueuesHint35) {
  ASSERT_TRUE(loadFully());
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL_OFFER);
  EXPECT_FALSE(game->isHintPending());
  EXPECT_FALSE(app.isHintShown(35));
  settleFade();
  // No: the tutorial is done, needs 75 (need 1 100), play, hint 35 shown over it.
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(64));
  EXPECT_TRUE(app.isTutorialDone());
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  for (int32_t need = 0; need < state->getNeedCount(); ++need)
    EXPECT_EQ(state->getNeed(need), (need == 1 ? 100 : 75) << 16) << need;
  EXPECT_TRUE(app.isHintShown(35));
  game->update(16);
  EXPECT_TRUE(game->isPopupShowing());
  EXPECT_EQ(game->getHintTitle(), 2130);
  EXPECT_EQ(game->getHintBody(), 2131);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_FALSE(game->isPopupShowing());
}

TEST_F(SceneGameTest, MessageFollowUpsLeadOnAndLeavingWaitsForTheFade) {
  loadIntoPlay();
  struct Row {
    int32_t code, state;
    const char* request;
  } rows[] = {{0, SceneGame::STATE_PLAY, nullptr},
              {3, SceneGame::STATE_CAMERA_SEQUENCE, "camera"},
              {6, SceneGame::STATE_TUTORIAL, nullptr}};
  for (const Row& r : rows) {
    game->setState(SceneGame::STATE_PLAY);
    game->clearRequests();
    game->showMessageThen(2050, 2050, r.code);
    EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE) << r.code;
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    EXPECT_EQ(game->getState(), r.state) << r.code;
    if (r.request) {
      EXPECT_EQ(requestCount(r.request), 1) << r.code;
    }
  }
  // Code 1 leaves for the town after a fade; input during the fade is dropped.
  game->setState(SceneGame::STATE_PLAY);
  game->showMessageThen(2050, 2050, 1);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getStateAfterFade(), SceneGame::STATE_LEAVE);
  EXPECT_TRUE(app.isFading());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  ASSERT_TRUE(finishFade());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(0));
  EXPECT_EQ(game->getState(), SceneGame::STATE_LEAVE);
  EXPECT_EQ(app.getNextSceneId(), 2);
}

TEST_F(SceneGameTest, LeavingStatesAndTravelBodies) {
  loadIntoPlay();
  // Leaving for home (97) makes house 0 current before the change.
  app.setCurrentHouse(3);
  game->leaveNow(2, 97);
  EXPECT_EQ(app.getCurrentHouse(), 0);
  EXPECT_EQ(app.getNextSceneId(), 2);
  // State 22: yes leaves for the menu scene's person editor (parameter 32) after a fade.
  game->setState(SceneGame::STATE_EDIT_PERSON);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  ASSERT_TRUE(finishFade());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(0));
  EXPECT_EQ(game->getNextScene(), 1);
  EXPECT_EQ(game->getNextSceneParam(), 32);
  EXPECT_EQ(app.getNextSceneId(), 1);
  // The travel confirmation's body by destination.
  struct Row {
    int32_t scene, param, house, place, body;
  } rows[] = {{2, 100, 0, 4, 3104}, {2, 100, 0, 183, 3106}, {2, 98, 0, -1, 3102}, {2, 97, 2, -1, 3103},
              {2, -1, 2, -1, 3105}, {2, -1, 0, -1, 3103},   {1, -1, 0, -1, 0}};
  for (const Row& r : rows) {
    app.setCurrentHouse(r.house);
    app.setOutdoorLocation(r.place);
    game->confirmLeave(r.scene, r.param);
    EXPECT_EQ(game->getState(), SceneGame::STATE_CONFIRM_TRAVEL);
    EXPECT_EQ(game->getTravelBody(), r.body) << r.param << " " << r.place;
  }
}

TEST_F(SceneGameTest, HintsShowOncePerGameAndNotAtAllWithHintsOff) {
  loadIntoPlay();
  game->queueHint(9);
  EXPECT_TRUE(game->isHintPending());
  EXPECT_EQ(game->getHintTitle(), 2590);
  ASSERT_TRUE(game->showNextPopup());
  game->acknowledgePopup();
  game->queueHint(9);
  EXPECT_FALSE(game->isHintPending());
  // With hints off the bit is set all the same, and the hint never shows later.
  app.setOption(AppEngine::OPTION_HINTS, 0);
  game->queueHint(10);
  EXPECT_TRUE(app.isHintShown(10));
  EXPECT_FALSE(game->isHintPending());
  app.setOption(AppEngine::OPTION_HINTS, 1);
  game->queueHint(10);
  EXPECT_FALSE(game->isHintPending());
  // An id without an entry takes the texts of id 0.
  EXPECT_EQ(SceneGame::getHintTexts(31).title, 2128);
}

// Each hint speaks of what raised it, in the bundle's English and French: the mini-game
// intros (hints 5 to 7 for cooking, fishing, repairing), passing out (13) and the buffs
// that explain themselves (hints 14 to 20 for hungry, groggy, exhausted, bursting, smelly,
// lonely, bored).
TEST_F(SceneGameTest, EachHintSpeaksOfWhatRaisedItInBothLanguages) {
  struct Row {
    int32_t hint;
    const char* en;
    const char* fr;
  } rows[] = {{5, "cook", "cuisine"},      {6, "fish", "pêche"},       {7, "repair", "répar"},
              {13, "passed out", "évanoui"}, {14, "hungry", "faim"},     {15, "groggy", "groggy"},
              {16, "exhausted", "épuisé"},  {17, "toilet", "toilettes"}, {18, "wash", "laver"},
              {19, "lonely", "seul"},       {20, "bored", "ennuie"}};
  lifetest::forEachBundleLanguage(ZIBS_SAMPLE_BUNDLE, {"en", "fr"}, [&](const char* language, midp::TextManager& tm) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.hint);
      const SceneGame::HintTexts texts = SceneGame::getHintTexts(r.hint);
      std::string both = tm.getString(texts.title)->toUtf8() + " | " + tm.getString(texts.body)->toUtf8();
      std::transform(both.begin(), both.end(), both.begin(), [](unsigned char c) { return std::tolower(c); });
      const std::string word = language[0] == 'e' ? r.en : r.fr;
      EXPECT_NE(both.find(word), std::string::npos) << both;
    }
  });
}

TEST_F(SceneGameTest, HintsFromThePopupChainCookingDreamsAndTheHouseTimer) {
  loadIntoPlay();
  for (int32_t i = 0; i < 10 && game->showNextPopup(); ++i) game->acknowledgePopup();
  // A cooking dream teaches cooking first: COOKSTEAK does, COOKCHEESETOAST does not.
  EXPECT_TRUE(SceneGame::teachesCooking(life::GOAL_COOKSTEAK));
  EXPECT_FALSE(SceneGame::teachesCooking(life::GOAL_COOKCHEESETOAST));
  // Hint 24 after the house timer ran out.
  game->setHouseHintTimer(0);
  EXPECT_TRUE(game->showNextPopup());
  EXPECT_TRUE(app.isHintShown(24));
}

TEST_F(SceneGameTest, VoiceKindOneHasThreeSoundsAndValuesOutsideTheTableHaveNone) {
  std::set<int32_t> talk;
  for (int32_t i = 0; i < 200; ++i) talk.insert(game->pickVoiceSound(1, 1, true));
  EXPECT_EQ(talk, (std::set<int32_t>{34, 35, 36}));
  EXPECT_EQ(game->pickVoiceSound(0, 0, false), 42);
  EXPECT_EQ(game->pickVoiceSound(6, 1, false), 59);
  // A negative per-person value gives a negative "modulo 2".
  EXPECT_EQ(game->pickVoiceSound(3, -7 % 2, false), -1);
  EXPECT_EQ(game->pickVoiceSound(7, 0, false), -1);
  EXPECT_EQ(game->pickVoiceSound(-1, 0, true), -1);
}

// ---- repair boards

using scenetest::Board;

bool readBoards(SceneGame* game, const std::vector<uint8_t>& bytes) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(lifetest::streamOver(bytes));
  return game->readRepairBoards(in.get());
}

TEST_F(SceneGameTest, RepairBoardsAreListedByTheRanksUpToEachRank) {
  // Slot index 10 (4000), kind index 0 (2), panel index 12 (4100).
  ASSERT_TRUE(readBoards(
      game, scenetest::boardBytes({{0, {{10, 0}}, {12}}, {2, {{3, 2}, {1, 6}}, {}}, {2, {}, {17}}})));
  const std::vector<std::vector<int32_t>> expected = {{0}, {0}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
  for (int32_t rank = 0; rank < 6; ++rank)
    EXPECT_EQ(game->getRepairBoardsForRank(rank), expected[rank]) << rank;
  EXPECT_TRUE(game->getRepairBoardsForRank(6).empty());
  EXPECT_EQ(game->getRepairBoardSlots(1), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(game->getRepairBoardKinds(1), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(game->getRepairBoardPanels(2), (std::vector<int32_t>{17}));
}

TEST_F(SceneGameTest, ADamagedBoardFileGivesNoPuzzles) {
  ASSERT_TRUE(readBoards(game, scenetest::boardBytes({{1, {{10, 0}}, {12}}})));
  const std::vector<uint8_t> good = scenetest::boardBytes({{1, {{10, 0}}, {12}}});
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"rank 6", scenetest::boardBytes({{6, {{10, 0}}, {12}}})},
      {"rank -1", scenetest::boardBytes({{-1, {}, {}}})},
      {"slot entry naming a kind", scenetest::boardBytes({{1, {{0, 0}}, {}}})},
      {"kind entry naming a slot", scenetest::boardBytes({{1, {{10, 10}}, {}}})},
      {"panel entry naming a slot", scenetest::boardBytes({{1, {}, {10}}})},
      {"index 24", scenetest::boardBytes({{1, {}, {24}}})},
      {"negative index", scenetest::boardBytes({{1, {{-1, 0}}, {}}})},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"empty", {}},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(readBoards(game, r.bytes)) << r.why;
    EXPECT_EQ(game->getRepairBoardCount(), 0) << r.why;
    EXPECT_TRUE(game->getRepairBoardsForRank(5).empty()) << r.why;
  }
}

}  // namespace

namespace {

// The bundle's boards source goes through the content tool and back through the game's
// reader unchanged; the tool refuses what the game refuses.
TEST_F(SceneGameTest, TheBoardsSourceRoundTripsThroughTheToolAndTheGame) {
  std::ifstream in(ZIBS_GAMEDATA_SOURCES_DIR "/repairboards.json");
  std::vector<repairboards::Board> boards;
  std::string error;
  ASSERT_TRUE(repairboards::fromJson(nlohmann::json::parse(in), boards, error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(repairboards::write(boards, bytes, error)) << error;
  ASSERT_TRUE(readBoards(game, bytes));
  ASSERT_EQ(game->getRepairBoardCount(), static_cast<int32_t>(boards.size()));
  for (size_t b = 0; b < boards.size(); ++b) {
    EXPECT_EQ(game->getRepairBoardSlots(static_cast<int32_t>(b)), boards[b].slots);
    EXPECT_EQ(game->getRepairBoardKinds(static_cast<int32_t>(b)), boards[b].kinds);
    EXPECT_EQ(game->getRepairBoardPanels(static_cast<int32_t>(b)), boards[b].panels);
  }
  for (int32_t rank = 0; rank < 6; ++rank) EXPECT_FALSE(game->getRepairBoardsForRank(rank).empty()) << rank;
  std::vector<repairboards::Board> back;
  ASSERT_TRUE(repairboards::read(bytes, back, error)) << error;
  EXPECT_EQ(repairboards::dump(back), repairboards::dump(boards));
  for (const char* bad : {R"({"boards": [{"rank": 6}]})", R"({"boards": [{"rank": 0, "slots": [[0, 0]]}]})",
                          R"({"boards": [{"rank": 0, "panels": [10]}]})"}) {
    ASSERT_TRUE(repairboards::fromJson(nlohmann::json::parse(bad), boards, error)) << bad;
    EXPECT_FALSE(repairboards::write(boards, bytes, error)) << bad;
  }
}

}  // namespace

namespace {
int32_t dialogTitle(SceneGame* game) {
  return game->getDialogPanel() ? game->getDialogPanel()->getTitleId() : -2;
}
int32_t dialogText(SceneGame* game) {
  return game->getDialogPanel() ? game->getDialogPanel()->getTextId() : -2;
}
midp::array<int32_t> tapAt(int32_t x, int32_t y) {
  midp::array<int32_t> d(3);
  d[1] = x;
  d[2] = y;
  return d;
}

// The game's images (groups 16-1024) are never images another scene uses, so the unload of
// 2032 when the game ends leaves the menu's and the shared images loaded; between two
// game scenes group 16 stays.
// The menu lets the loading screen's pictures go once its main menu shows: a game scene
// started after it has them again before its first loading frame is painted.
TEST_F(SceneGameTest, TheLoadingScreensPicturesAreThereFromTheStart) {
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
  app.loadResourceGroupTable();
  UiRenderer* ui = app.getUiRenderer();
  const int32_t loadingScreenImage = 256 + 19;
  app.unloadResourceGroup(SceneGame::kGroupLoadingScreen, -1);
  ASSERT_FALSE(ui->isImageLoaded(loadingScreenImage));
  game->start(-1);
  EXPECT_EQ(game->getState(), SceneGame::STATE_LOADING);
  EXPECT_TRUE(ui->isImageLoaded(loadingScreenImage));
  host::setDirectoryRoots(previous);
}

TEST_F(SceneGameTest, EndingUnloadsOnlyTheGamesOwnImages) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  app.loadResourceGroupTable();
  const midp::array<int32_t>& table = app.getUiImageGroups();
  ASSERT_GT(table.length, 0);
  std::map<int32_t, int32_t> bits;
  for (int32_t i = 0; i + 1 < table.length; i += 2) bits[table[i]] |= table[i + 1];
  std::vector<int32_t> gameImages, otherImages;
  for (const auto& [image, mask] : bits) {
    if (mask & SceneGame::kGroupsAll) {
      EXPECT_EQ(mask & ~SceneGame::kGroupsAll, 0) << "image " << image << " is shared with another scene";
    }
    ((mask & SceneGame::kGroupsAll) ? gameImages : otherImages).push_back(image);
  }
  ASSERT_FALSE(gameImages.empty());
  UiRenderer* ui = app.getUiRenderer();
  app.loadResourceGroupFully(15);  // the shared, loading-screen and menu images
  ASSERT_TRUE(loadFully());
  const int32_t sharedGameImage = 256 + 16;  // group 16: the in-game screens of every map
  EXPECT_TRUE(ui->isImageLoaded(sharedGameImage));
  game->end(2, 98);
  EXPECT_TRUE(ui->isImageLoaded(sharedGameImage)) << "kept for the next game scene";
  game->start(-1);
  ASSERT_TRUE(loadFully());
  game->end(1, -1);
  for (int32_t image : gameImages) EXPECT_FALSE(ui->isImageLoaded(image)) << image;
  for (int32_t image : otherImages) EXPECT_TRUE(ui->isImageLoaded(image)) << image;
  host::setDirectoryRoots(previous);
}

// Each dialog state's keys lead where they should; the state's own effects follow.
TEST_F(SceneGameTest, DialogStatesTakeTheirKeys) {
  loadIntoPlay();
  struct Row {
    int32_t state, keyBits, nextState;
  } rows[] = {
      {SceneGame::STATE_INFO_PANEL, 128, SceneGame::STATE_PLAY},
      {SceneGame::STATE_INFO_PANEL, 1024, SceneGame::STATE_CONFIRM_TRAVEL},  // goHome asks first
      {SceneGame::STATE_INFO_PANEL, 512, SceneGame::STATE_CONFIRM_TRAVEL},   // the town, confirmed
      {SceneGame::STATE_INFO_PANEL, 32, SceneGame::STATE_INFO_PANEL},        // not a panel key
      {SceneGame::STATE_CAREER_OFFER, 64, SceneGame::STATE_PLAY},
      {SceneGame::STATE_PROMOTION_NEEDS, 4, SceneGame::STATE_PLAY},
      {SceneGame::STATE_PROMOTION_NEEDS, 64, SceneGame::STATE_PROMOTION_NEEDS},
      {SceneGame::STATE_QUIT_JOB, 64, SceneGame::STATE_PLAY},
      {SceneGame::STATE_DREAM_OFFER, 2, SceneGame::STATE_PLAY},
      {SceneGame::STATE_ITEM_RECEIVED, 4, SceneGame::STATE_PLAY},
  };
  for (const Row& r : rows) {
    game->setState(r.state);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(r.keyBits));
    EXPECT_EQ(game->getState(), r.nextState) << r.state << " keys " << r.keyBits;
  }
  EXPECT_EQ(game->getNextSceneParam(), 98);

  // Taking a career: the offered career and level become the player's.
  const int32_t career = 0, last = state->getCareerLevelCount(career) - 1;
  game->offerCareer(career, last, true);
  ASSERT_EQ(game->getState(), SceneGame::STATE_CAREER_OFFER);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE) << "the hiring message stays up";
  EXPECT_EQ(state->getCareer(0), career);
  EXPECT_EQ(state->getCareerLevel(0), last);

  // Quitting: the career goes, the goodbye box shows in the same state until OK.
  game->confirmQuitCareer();
  EXPECT_EQ(dialogText(game), 2806);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(dialogText(game), 2807);
  EXPECT_EQ(game->getState(), SceneGame::STATE_QUIT_JOB);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);

  // A dream offer taken with a free slot; its close goes back to the tutorial in step 9.
  state->offerNewWish();
  const int32_t goal = state->getOfferedWish();
  ASSERT_NE(goal, -1);
  game->offerDream(goal);
  EXPECT_EQ(dialogTitle(game), 2629);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  EXPECT_NE(state->findWishSlot(goal), -1);
  game->setTutorialStep(9);
  game->offerDream(-1);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  EXPECT_EQ(game->getTutorialStep(), 9);

  // The camera sequence's step 3 waits for a tap.
  game->startCameraSequence(1);
  game->setCameraSequenceStep(3);
  game->handleEvent(Scene::EVENT_TAP, tapAt(100, 100));
  EXPECT_EQ(game->getCameraSequenceStep(), 4);
}

// A message's follow-up plays its camera sequence in state 19: the camera frames the
// player and lets go once it has settled, a white flash fades over 500 ms, the picture
// waits for a tap and darkens over 1000 ms; the ending leads back to play with a free
// camera, or for sequence 0 out to the main menu.
TEST_F(SceneGameTest, FollowUpSequencesRunToTheirEndings) {
  loadIntoPlay();
  ASSERT_NE(game->getPlayerZib(), nullptr);
  struct Row {
    int32_t code, kind;
  } rows[] = {{3, 6}, {4, 7}, {8, 8}, {9, 1}, {10, 4}, {7, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    game->setState(SceneGame::STATE_PLAY);
    game->showMessageThen(2050, 2050, r.code);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    ASSERT_EQ(game->getState(), SceneGame::STATE_CAMERA_SEQUENCE);
    EXPECT_EQ(game->getCameraSequenceKind(), r.kind);
    EXPECT_EQ(game->getCameraFocus(), game->getPlayerZib());
    for (int32_t i = 0; i < 1000 && game->getCameraSequenceStep() == 1; ++i) game->update(16);
    ASSERT_EQ(game->getCameraSequenceStep(), 2);
    EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
    EXPECT_EQ(game->getSequenceOverlayLevel(), 255);
    game->update(100);
    EXPECT_EQ(game->getSequenceOverlayLevel(), 255 - 100 * 255 / 500);
    game->update(401);
    ASSERT_EQ(game->getCameraSequenceStep(), 3);
    EXPECT_EQ(game->getSequenceOverlayLevel(), -1);
    game->handleEvent(Scene::EVENT_TAP, tapAt(100, 100));
    ASSERT_EQ(game->getCameraSequenceStep(), 4);
    EXPECT_EQ(game->getSequenceOverlayLevel(), 255);
    game->update(320);
    EXPECT_EQ(game->getSequenceOverlayLevel(), 255 - 320 * 255 / 1000);
    game->update(681);
    if (r.kind == 0) {
      EXPECT_EQ(app.getNextSceneId(), 1);
    } else {
      EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
      EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
    }
  }
}

// Starving run out in play: one notice, and while it shows the play stands still, so the
// buff (kept expired) tells nothing more; its acknowledgement leaves for the main menu.
TEST_F(SceneGameTest, StarvationInPlayIsToldOnceAndLeavesForTheMainMenu) {
  loadIntoPlay();
  state->setNeed(NEED_HUNGER, 5 << 16);
  for (int32_t pass = 0; pass < 8 && state->findBuff(2) < 0; ++pass) state->updateBuffs(0);
  const int32_t slot = state->findBuff(2);
  ASSERT_GE(slot, 0);
  state->updateBuffs(59000);
  game->clearRequests();
  auto notices = [&] {
    int32_t n = 0;
    for (const SceneGame::Request& q : game->getRequests()) n += q.what == "notice" && q.a == 2918;
    return n;
  };
  // The starving message and the hints come first; each is taken as it shows.
  for (int32_t i = 0; i < 2000 && notices() == 0; ++i) {
    if (game->isPopupShowing() || game->getState() == SceneGame::STATE_MESSAGE)
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    game->update(16);
  }
  ASSERT_EQ(notices(), 1);
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  for (int32_t i = 0; i < 500; ++i) game->update(16);
  EXPECT_EQ(notices(), 1);
  EXPECT_EQ(state->getBuffAt(slot), 2);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  ASSERT_EQ(game->getState(), SceneGame::STATE_CAMERA_SEQUENCE);
  EXPECT_EQ(game->getCameraSequenceKind(), 0);
  for (int32_t i = 0; i < 1000 && game->getCameraSequenceStep() == 1; ++i) game->update(16);
  game->update(501);
  ASSERT_EQ(game->getCameraSequenceStep(), 3);
  game->handleEvent(Scene::EVENT_TAP, tapAt(100, 100));
  game->update(1001);
  EXPECT_EQ(app.getNextSceneId(), 1);
  EXPECT_EQ(notices(), 1);
}

// Taking an offered career completes the goals of what changed: a new career GETAJOB, a
// higher level of the same career GETPROMOTED, the career's last level CAREER. Goals are
// seen through the scene's "goalComplete" notices, which only goals held, offered or of the
// lifetime wish raise: each row runs under wish 0 (promotion, career), once with the job
// offered as a dream.
TEST_F(SceneGameTest, TakingACareerCompletesTheGoalsOfWhatChanged) {
  loadIntoPlay();
  using namespace life;
  const int32_t last = state->getCareerLevelCount(0) - 1;
  ASSERT_GE(last, 2);
  struct Row {
    int32_t fromCareer, fromLevel, career, level;
    std::set<int32_t> goals;
  } rows[] = {
      {-1, 0, 0, 0, {GOAL_GETAJOB}},
      {1, 1, 0, 0, {GOAL_GETAJOB}},
      {0, 0, 0, 1, {GOAL_GETPROMOTED}},
      {0, 1, 0, 1, {}},
      {0, 1, 0, 0, {}},
      {0, 1, 0, last, {GOAL_GETPROMOTED, GOAL_CAREER}},
      {-1, 0, 0, last, {GOAL_GETAJOB, GOAL_CAREER}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.fromCareer << "/" << r.fromLevel << " -> " << r.career << "/" << r.level);
    std::set<int32_t> seen;
    for (bool jobDream : {false, true}) {
      // The dream chooser's first step lands on the job, which comes back once fulfilled.
      lifetest::ScriptedRandom random;
      random.values = {GOAL_GETAJOB + 27, 99};
      random.attach(*state);
      state->resetWishes();
      state->setLifetimeWish(0);
      if (jobDream) {
        state->setCareer(-1, 0);  // a job is dreamt of without one
        state->offerNewWish();
      }
      state->setRandomSource(nullptr, nullptr);
      if (jobDream) {
        ASSERT_EQ(state->getOfferedWish(), GOAL_GETAJOB);
      }
      state->setCareer(r.fromCareer, r.fromLevel);
      game->clearRequests();
      game->offerCareer(r.career, r.level, true);
      ASSERT_EQ(game->getState(), SceneGame::STATE_CAREER_OFFER);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
      EXPECT_NE(game->getState(), SceneGame::STATE_CAREER_OFFER);
      EXPECT_EQ(state->getCareer(0), r.career);
      EXPECT_EQ(state->getCareerLevel(0), r.level);
      for (const SceneGame::Request& q : game->getRequests())
        if (q.what == "goalComplete") seen.insert(q.a);
    }
    EXPECT_EQ(seen, r.goals);
  }
}

// The dialogs with a list kind show the UI data's layout for it in place of their text: the
// pay dialog its heading, caption and amount (not the trait list, list kind 2), the item
// dialog its body and the item's row. Kinds without a layout keep the dialog's text.
TEST_F(SceneGameTest, ListDialogsShowTheirLayoutsInPlaceOfTheText) {
  {
    // The sample bundle's UI data.
    const host::DirectoryRoots previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
    app.loadResourceGroupTable();
    host::setDirectoryRoots(previous);
  }
  ASSERT_EQ(game->listDialogLayout(2), 4);
  loadIntoPlay();
  state->setCareer(0, 0);
  EXPECT_EQ(game->listDialogLayout(0), -1);
  EXPECT_EQ(game->listDialogLayout(1), -1);
  EXPECT_EQ(game->listDialogLayout(6), -1);
  struct Row {
    int32_t state, layout;
  } rows[] = {{SceneGame::STATE_SHIFT_PAY, 4}, {SceneGame::STATE_ITEM_RECEIVED, 7}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    if (r.state == SceneGame::STATE_ITEM_RECEIVED) game->setItemPopup(0, 1, 2804, 2805);
    game->setState(r.state);
    game->paint(nullptr);
    const DialogPanel* panel = game->getDialogPanel();
    EXPECT_EQ(panel->getLayoutId(), r.layout);
    // The window is the layout's measured height, not the text's.
    EXPECT_EQ(panel->getContentHeight(), game->measureLayoutHeight(r.layout, panel->getTextWidth(), 200));
    EXPECT_GT(panel->getContentHeight(), 20);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
  // The pay dialog's rows read the heading, the caption and the amount from the slots.
  game->setState(SceneGame::STATE_SHIFT_PAY);
  game->paint(nullptr);
  EXPECT_EQ(game->getStringSlot(-14), 2804);
  EXPECT_EQ(game->getStringSlot(-15), 2747);
  EXPECT_EQ(game->getStringSlot(-16), -9);
}

// Every type of the catalogue whose objects carry a model (all but persons, start markers,
// money, the town's buildings drawn by the town model, and types without a model id) has
// its model file in the sample bundle, and the file loads: a placed object's model holds
// the file's tree. The home levels' furniture are among these types.
TEST_F(SceneGameTest, EveryCatalogueTypeHasItsModelInTheBundleAndItLoads) {
  const host::DirectoryRoots previous = host::directoryRoots();
  testsupport::TempDir home;
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  midp::ModelManager::getInstance()->setGameSources(state.get(), &world);
  const std::filesystem::path res = std::filesystem::path(ZIBS_SAMPLE_BUNDLE) / "res";
  auto fileOf = [](int32_t modelId) {
    const char* name = midp::ResourceLoader::getResourceName(modelId);
    return std::string(name ? name : "");
  };
  std::set<int32_t> checked;
  for (int32_t type = 0; type < world.getObjectTypeCount(); ++type) {
    SCOPED_TRACE(type);
    const int32_t id = world.getObjectModelId(type);
    const int32_t flags = world.getObjectFlags(type);
    if (type == 2 || type == 3 || type == MapObject::TYPE_EFFECT_MONEY || id < 0 ||
        (flags & (MapObject::DEF_PERSON | MapObject::DEF_NO_MODEL)))
      continue;
    // The path to the road takes the one with the car's place while the home is shown.
    for (int32_t model : type == 32 ? std::vector<int32_t>{id, 23} : std::vector<int32_t>{id}) {
      const std::string file = fileOf(model);
      ASSERT_FALSE(file.empty()) << "model " << model << " has no resource name";
      EXPECT_TRUE(std::filesystem::is_regular_file(res / file)) << file;
    }
    midp::ReferenceCountedPointer<MapObject> o(new MapObject(&app));
    o->init(type, ZibWorld::tileCenterX(10), 0, ZibWorld::tileCenterY(10), 0, -1);
    ASSERT_NE(o->getModel(), nullptr);
    EXPECT_GE(o->getModel()->getGroup()->getChildCount(), 1) << fileOf(id) << " did not load";
    checked.insert(type);
  }
  for (int32_t house = 0; house < 3; ++house)
    for (int32_t i = 0; i < world.getHouseFurnitureCount(house); ++i) {
      const int32_t type = world.getHouseFurnitureType(house, i);
      const bool modelled = world.getObjectModelId(type) >= 0 && !(world.getObjectFlags(type) & MapObject::DEF_PERSON);
      EXPECT_TRUE(!modelled || checked.count(type)) << "home " << house << ", type " << type;
    }
  EXPECT_GE(checked.size(), 100u);
  midp::ModelManager::getInstance()->releaseResources();
  midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
  host::setDirectoryRoots(previous);
}

// Shift pay: a possible promotion comes first; otherwise 85 in 100 ends back in play and
// the rest in a story event whose steps run to their end.
TEST_F(SceneGameTest, ShiftPayLeadsToPromotionPlayOrAStoryEvent) {
  loadIntoPlay();
  state->setCareer(0, 0);
  int32_t stories = 0, plays = 0;
  for (int32_t i = 0; i < 200; ++i) {
    game->setState(SceneGame::STATE_SHIFT_PAY);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    if (game->getState() == SceneGame::STATE_STORY) {
      ++stories;
      EXPECT_EQ(game->getStoryStep(), 0);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));  // accepted: the outcome
      EXPECT_EQ(game->getStoryStep(), 1);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
      EXPECT_EQ(game->getStoryStep(), 4);
      // The outcome's own news (money, a relationship) may follow as a message, and a new
      // relationship's camera sequence after it.
      if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
      if (game->getState() == SceneGame::STATE_CAMERA_SEQUENCE) game->setCameraSequenceStep(5);
      EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
    } else {
      EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
      ++plays;
    }
  }
  EXPECT_GT(stories, 10);
  EXPECT_LT(stories, 55);
  EXPECT_EQ(stories + plays, 200);
}

// The popup chain: a hint first, then a quest's completion, an item, the all-dreams reward.
TEST_F(SceneGameTest, PopupsShowOneAtATimeInTheirOrder) {
  loadIntoPlay();
  while (game->showNextPopup()) {
    if (game->isPopupShowing()) game->acknowledgePopup();
    game->setState(SceneGame::STATE_PLAY);
  }
  game->setDreamRewardPending();
  game->setItemPopup(31, 1, 2590, 2817);
  game->setQuestDialogPending(0);
  game->queueHint(9);
  ASSERT_TRUE(game->showNextPopup());
  EXPECT_TRUE(game->isPopupShowing());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  ASSERT_TRUE(game->showNextPopup());
  EXPECT_EQ(game->getState(), SceneGame::STATE_STORY);
  EXPECT_EQ(game->getStoryStep(), 3);
  EXPECT_EQ(dialogText(game), state->getQuestTextId(0));
  ASSERT_TRUE(game->showNextPopup());
  EXPECT_EQ(game->getState(), SceneGame::STATE_ITEM_RECEIVED);
  EXPECT_EQ(dialogText(game), 2817);
  EXPECT_EQ(dialogTitle(game), 2590);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getPopupItem(), -1);
  ASSERT_TRUE(game->showNextPopup());
  EXPECT_EQ(dialogText(game), 2901);
  EXPECT_TRUE(app.isAllDreamsRewardGiven());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_FALSE(game->showNextPopup());
}

// The menu pages: the main page's buttons, the timed page 6, and the not-enough-money
// hint in the shop bringing its page's own box back when acknowledged.
TEST_F(SceneGameTest, MenuAndShopPagesLeadOnAndComeBackAfterTheMoneyHint) {
  loadIntoPlay();
  game->setState(SceneGame::STATE_MENU_PAGE);
  game->setMenuPage(13);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(0x10000));
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_TRUE(app.isHintShown(26));
  EXPECT_EQ(game->getPickMask(), 4);
  game->setMenuPage(13);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(0x8000));
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_TRUE(app.isHintShown(32));
  game->setMenuPage(6);
  for (int32_t i = 0; i < 93; ++i) game->update(16);  // 1488 ms
  EXPECT_EQ(game->getMenuPage(), 6);
  game->update(16);
  EXPECT_EQ(game->getMenuPage(), 2);
  // The hints of pages 1 and 15 showed meanwhile.
  while (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  game->setMenuPage(13);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);

  game->setState(SceneGame::STATE_SHOP);
  game->setShopPage(0);
  EXPECT_EQ(requestCount("screen"), 1);  // the item page filled and reported once
  game->setShopPage(1);
  EXPECT_TRUE(game->isPopupShowing());
  EXPECT_EQ(dialogTitle(game), 3217);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_FALSE(game->isPopupShowing());
  EXPECT_EQ(dialogTitle(game), 3072);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getShopPage(), 0);
  game->setShopPage(-1);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
}

// The tutorial end to end on the virtual clock: each step's message, check and HUD
// element; two different gestures for step 2 (three pans are one); only HUD taps in 10.
TEST_F(SceneGameTest, TheTutorialRunsItsStepsToTheEnd) {
  ASSERT_TRUE(loadFully());
  settleFade();
  ASSERT_EQ(game->getState(), SceneGame::STATE_TUTORIAL_OFFER);
  auto ack = [&] { game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4)); };
  auto run = [&](int32_t ms) {
    for (int32_t t = 0; t < ms; t += 16) game->update(16);
  };
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  EXPECT_EQ(game->getTutorialStep(), 0);
  EXPECT_EQ(game->getHudMask(), 0);
  EXPECT_EQ(dialogText(game), 2129);
  ack();
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  EXPECT_EQ(game->getTutorialStep(), 1);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_TUTORIAL_LOOK);
  for (int32_t i = 0; i < 1000 && game->getState() == SceneGame::STATE_TUTORIAL; ++i) game->update(16);
  ASSERT_EQ(dialogText(game), 3195);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 2);
  EXPECT_TRUE(game->isHudElementShown(SceneGame::HUD_ZOOM));
  // Taps are dropped in step 2; three pans do not advance it, a twist does.
  const int32_t walksBefore = game->getPlayerZib()->getQueuedAction();
  game->handleEvent(Scene::EVENT_TAP, tapAt(240, 200));
  EXPECT_EQ(game->getPlayerZib()->getQueuedAction(), walksBefore);
  midp::array<int32_t> pan(10), twist(10);
  const int32_t panPoints[] = {0, 200, 100, 0, 0, 260, 100, 0, 0, 16};
  const int32_t twistPoints[] = {0, 100, 100, 200, 100, 100, 140, 200, 60, 16};
  for (int32_t i = 0; i < 10; ++i) pan[i] = panPoints[i], twist[i] = twistPoints[i];
  for (int32_t i = 0; i < 3; ++i) game->handleEvent(Scene::EVENT_DRAG_MOVE, pan);
  game->update(16);
  EXPECT_EQ(game->getTutorialStep(), 2);
  game->handleEvent(Scene::EVENT_TWO_FINGER_DRAG_MOVE, twist);
  game->update(16);
  EXPECT_EQ(dialogText(game), 3197);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 4);
  game->update(16);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  game->notePlayerActionChosen();  // as a choice on the action wheel does
  game->update(16);
  EXPECT_EQ(dialogText(game), 3199);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 5);
  EXPECT_TRUE(game->isHudElementShown(SceneGame::HUD_QUEUE));
  game->getPlayerZib()->finishAction();
  game->update(16);
  EXPECT_EQ(dialogText(game), 3201);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 6);
  EXPECT_EQ(state->getNeed(0), 0x22FFFF);
  EXPECT_EQ(state->getNeed(1), 100 << 16);
  run(2900);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  run(200);
  EXPECT_EQ(dialogText(game), 2149);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 7);
  // A snack ordered, then done: hunger to 65 and the step's message.
  MapObjectZib* player = game->getPlayerZib();
  player->setCurrentAction(life::ACTION_WALKTO);
  player->queueAction(life::ACTION_SNACK, nullptr, 0, 0);
  game->updateTutorial(16);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  player->queueAction(0, nullptr, 0, 0);  // eaten: nothing left to do
  player->setCurrentAction(0);
  ASSERT_TRUE(player->isIdle());
  game->updateTutorial(16);
  EXPECT_EQ(dialogText(game), 3202);
  EXPECT_EQ(state->getNeed(0), 65 << 16);
  ack();
  EXPECT_EQ(dialogText(game), 3204);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 9);
  run(5000);
  ASSERT_EQ(game->getState(), SceneGame::STATE_DREAM_OFFER);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(64));
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  game->update(16);
  EXPECT_EQ(dialogText(game), 3206);
  ack();
  ASSERT_EQ(game->getTutorialStep(), 10);
  run(1000);
  EXPECT_GE(game->getTutorialPulseScale(), 0.9f);
  EXPECT_LE(game->getTutorialPulseScale(), 1.1f);
  game->openTutorialPersonPanel();
  EXPECT_EQ(dialogTitle(game), 3215);
  ack();
  EXPECT_EQ(game->getTutorialStep(), 11);
  EXPECT_EQ(game->getState(), SceneGame::STATE_INFO_PANEL);
  EXPECT_EQ(game->getHudMask(), -1);
  EXPECT_TRUE(app.isTutorialDone());
}

}  // namespace
