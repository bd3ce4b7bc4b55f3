// The mini-games on the bundle's data and the new game's home, driven frame by frame on
// the virtual clock with a fixed seed: starting and ending (results, goals, skill
// messages, game minutes, music), repairing's drag-and-drop on a small fixture model, and
// cooking's pans on a fixture stove.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "RepairBoardBytes.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/BGMusic.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"
#include "game/ui/ListWidget.h"
#include "host/foundation/Log.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "platform/AccelerometerIPhone.h"
#include "runtime/DataInputStream.h"
#include "runtime/ScreenAdapter.h"
#include "support/NullGraphics.h"
#include "support/TestSupport.h"

namespace minigametest {

using lifetest::GameSceneTest;

// Counts the message boxes opened with a body while it lives (each opening logs a line).
class BoxesOpened {
 public:
  explicit BoxesOpened(int32_t body) : prefix("SceneGame: message " + std::to_string(body) + " ") {
    previous = host::setLogSink([this](host::LogLevel, const std::string& line) {
      if (line.rfind(prefix, 0) == 0) ++count;
    });
  }
  ~BoxesOpened() { host::setLogSink(previous); }
  int32_t count = 0;

 private:
  std::string prefix;
  host::LogSink previous;
};

midp::array<int32_t> point(int32_t x, int32_t y) {
  midp::array<int32_t> d(3);
  d[0] = 0;
  d[1] = x;
  d[2] = y;
  return d;
}

// A group with a user id, handed over with one reference as a model source hands it.
midp::Group* ownedGroup(int32_t id) {
  midp::Group* g = new midp::Group();
  g->setUserID(id);
  g->addRef();
  return g;
}

midp::Group* child(midp::Group* parent, int32_t id, float x, float y, float z) {
  midp::ReferenceCountedPointer<midp::Group> g(new midp::Group());
  g->setUserID(id);
  g->setTranslation(x, y, z);
  parent->addChild(g.get());
  return g.get();
}

using scenetest::Board;

// Slot indices of the board table: 10 is node 4000, 3 is 4001, 11 is 4002; kind indices:
// 2 is kind 1, 0 kind 2, 6 kind 3; panel index 12 is node 4100.
const Board kTwoSlots{0, {{10, 2}, {3, 0}}, {12}};

class MiniGameTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    world.resetForNewGame();
    app.setTutorialDone(true);
    tickUntilLoaded();
    ASSERT_TRUE(game->isLoaded());
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    ASSERT_FALSE(game->isPopupShowing());
    ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
    game->setObjectModelSourceForTesting([this](int32_t id) { return objectModel(id); });
    game->setMapObjectModelSource([this](MapObject*) { return stove.get(); });
    buildStove();
    // The projection's screen as the GL view sets it when it draws (landscape 480 x 320).
    world.setViewport(0, 0, 480, 320);
    MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");  // events are kept only then
    QZSpywareManager::getInstance()->clearSentRecords();
    if (!app.getBGMusic()) app.setBGMusicForTesting(new midp::BGMusic(app.getSoundManager()));
    ASSERT_NE(game->getPlayerZib(), nullptr);
    target = game->getPlayerZib();
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      if (game->getMapObjects()->elementAt(i) != game->getPlayerZib())
        target = game->getMapObjects()->elementAt(i);
  }
  void TearDown() override {
    game->setObjectModelSourceForTesting(nullptr);
    game->setMapObjectModelSource(nullptr);
    GameSceneTest::TearDown();
  }

  // The fixture models: the repair model (45) with its slots, trays and panels spread
  // apart; screws, parts, marker and panels as empty groups; the pan (28) with its pick
  // node and food variants. Ids in `missing` have no model.
  midp::Node* objectModel(int32_t id) {
    if (missing.count(id)) return nullptr;
    midp::Group* g = ownedGroup(id);
    if (id == 45) {
      for (int32_t i = 0; i < 8; ++i)
        if (!missingNodes.count(4000 + i))
          child(g, 4000 + i, -150.0f + 40.0f * static_cast<float>(i), 0, -40);
      for (int32_t k = 0; k < 3; ++k)
        if (!missingNodes.count(4008 + k)) child(g, 4008 + k, -60.0f + 60.0f * static_cast<float>(k), 0, 60);
      for (int32_t p = 4100; p <= 4113; ++p) child(g, p, 0, 0, 0);
    } else if (id == 28) {
      child(g, 3100, 0, 10, 0);
      for (int32_t set = 3010; set <= 3030; set += 10)
        for (int32_t v = 0; v < 4; ++v) child(g, set + v, 0, 0, 0);
    }
    return g;
  }
  // A stove at the camera's target, with pan places 60 units apart.
  void buildStove() {
    stoveScene = new midp::Group();
    stove = new midp::Group();
    stove->setTranslation(world.getCameraTargetX(), world.getCameraTargetY(), world.getCameraTargetZ());
    stoveScene->addChild(stove.get());  // the scene the stove stands in
    for (int32_t i = 0; i < 4; ++i)
      if (!missingNodes.count(3000 + i))
        child(stove.get(), 3000 + i, -90.0f + 60.0f * static_cast<float>(i), 0, 0);
  }

  bool readBoards(const std::vector<Board>& boards) {
    const std::vector<uint8_t> bytes = scenetest::boardBytes(boards);  // the stream reads these bytes
    midp::ReferenceCountedPointer<midp::DataInputStream> in(lifetest::streamOver(bytes));
    return game->readRepairBoards(in.get());
  }
  // Frames of dt until the mini-game state is `state` (false after the limit).
  bool runUntil(int32_t state, int32_t dt = 16, int32_t limit = 3000) {
    for (int32_t i = 0; i < limit; ++i) {
      if (game->getState() == SceneGame::STATE_MINI_GAME && game->getMiniGameState() == state) return true;
      if (game->getState() != SceneGame::STATE_MINI_GAME) return game->getMiniGameState() == state;
      game->update(dt);
    }
    return false;
  }
  // Started and past the camera, in state 1 with the hint acknowledged.
  void startPlaying(int32_t kind) {
    game->startMiniGame(kind, target);
    ASSERT_EQ(game->getState(), SceneGame::STATE_MINI_GAME);
    ASSERT_TRUE(runUntil(SceneGame::MG_PLAYING));
    for (int32_t i = 0; i < 10; ++i) {
      game->update(1);
      if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    }
    ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  }
  // Named events (255) sent with a name.
  int32_t namedEvents(const char* name) const {
    int32_t n = 0;
    for (const auto& r : QZSpywareManager::getInstance()->getSentRecords()) n += r.eventId == 255 && r.value2 == name;
    return n;
  }
  int32_t analytics(int32_t event, const char* v1, const char* v2 = nullptr) const {
    int32_t n = 0;
    for (const auto& r : QZSpywareManager::getInstance()->getSentRecords())
      if (r.eventId == event && r.value1 == v1 && (!v2 || r.value2 == v2)) ++n;
    return n;
  }
  bool hasMessage(int32_t body, int32_t title) const {
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == "message" && r.a == body && r.b == title) return true;
    return false;
  }
  // Ends a game in play the way the player does: the cancel button, the cooking time
  // running out or a pan burning, the last repair slot fixed.
  void finish(int32_t kind, int32_t end) {
    if (end == SceneGame::MG_CANCELLED) {
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    } else if (kind == SceneGame::MINI_GAME_COOKING) {
      for (int32_t i = 0; i < game->getPanCount(); ++i) game->setPanRate(i, 0);
      if (end == SceneGame::MG_FAILURE) game->setPanDoneness(0, 99.9f);
      game->update(end == SceneGame::MG_FAILURE ? 1 : game->getMiniGameTimeLimit() + 1);
      game->update(2000);
    } else {
      for (int32_t slot = 0; slot < game->getRepairSlotCount(); ++slot) {
        dragToBin(slot);
        dragToPart(game->getRepairSlotCount() + game->getRepairPartKind(slot) - 1, slot);
      }
      game->update(3000);
    }
  }
  bool hasGoal(int32_t goal) const {
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == "goal" && r.a == goal) return true;
    return false;
  }
  void pointer(int32_t type, int32_t x, int32_t y) { game->handleEvent(type, point(x, y)); }
  void dragTo(int32_t from, int32_t x, int32_t y) {
    pointer(Scene::EVENT_POINTER_PRESSED, game->getRepairPartX(from), game->getRepairPartY(from));
    pointer(Scene::EVENT_POINTER_DRAGGED, x, y);
    pointer(Scene::EVENT_POINTER_RELEASED, x, y);
  }
  void dragToPart(int32_t from, int32_t to) {
    dragTo(from, game->getRepairPartX(to), game->getRepairPartY(to));
  }
  void dragToBin(int32_t from) { dragTo(from, 480 - 10, 320 - 10); }

  std::set<int32_t> missing, missingNodes;
  midp::ReferenceCountedPointer<midp::Group> stoveScene, stove;
  MapObject* target = nullptr;
};

// ---- the framework ------------------------------------------------------------------

TEST_F(MiniGameTest, EachKindStartsThroughTheCameraIntoPlayWithItsHintAndTitle) {
  ASSERT_TRUE(readBoards({kTwoSlots}));
  struct Row {
    int32_t kind;
    const char* name;
    int32_t hint, limit;
  } rows[] = {{SceneGame::MINI_GAME_COOKING, "cooking", 5, 20000},
              {SceneGame::MINI_GAME_REPAIRING, "repairing", 7, 30000}};
  for (const Row& r : rows) {
    game->clearRequests();
    game->startMiniGame(r.kind, target);
    EXPECT_TRUE(game->isInMiniGame()) << r.name;
    EXPECT_EQ(game->getMiniGameName(), r.name);
    EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_INTRO) << r.name;
    EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_MINI_GAME) << r.name;
    EXPECT_EQ(game->getPendingMinutes(), 20) << r.name;
    EXPECT_EQ(game->getMiniGameTimeLimit(), r.limit) << r.name;
    EXPECT_EQ(analytics(249, r.name), 1) << r.name;
    EXPECT_TRUE(state.get()->isHolding()) << r.name;
    // The buttons are not drawn before the camera arrives: cancel does nothing yet.
    if (!game->isCameraSettled()) {
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
      EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_INTRO) << r.name;
    }
    ASSERT_TRUE(runUntil(SceneGame::MG_PLAYING)) << r.name;
    bool hinted = false;
    for (const SceneGame::Request& q : game->getRequests()) hinted |= q.what == "hint" && q.a == r.hint;
    EXPECT_TRUE(hinted) << r.name;
    EXPECT_EQ(SceneGame::getMiniGameTitle(r.kind), 2068);
    game->update(1);
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    EXPECT_FALSE(game->isInMiniGame()) << r.name;
    if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
}

// A popup over a mini-game holds the game but not the camera: it goes on to the game's
// framing and settles there, and the game starts once the popup is gone.
TEST_F(MiniGameTest, TheCameraGoesOnMovingWhileAPopupShows) {
  game->startMiniGame(SceneGame::MINI_GAME_COOKING, target);
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_INTRO);
  game->update(16);
  ASSERT_FALSE(game->isCameraSettled());
  game->queueHint(63);
  ASSERT_TRUE(game->showNextPopup());
  ASSERT_TRUE(game->isPopupShowing());
  for (int32_t i = 0; i < 300 && !game->isCameraSettled(); ++i) game->update(16);
  EXPECT_TRUE(game->isCameraSettled());
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_INTRO);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  ASSERT_FALSE(game->isPopupShowing());
  game->update(16);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
}

TEST_F(MiniGameTest, SuccessFailureAndCancelKeepTheirBookkeeping) {
  ASSERT_TRUE(readBoards({kTwoSlots}));
  struct Row {
    int32_t kind, end;
    int32_t event;
    const char* result;
    int32_t body, minutes;
  } rows[] = {
      {SceneGame::MINI_GAME_COOKING, SceneGame::MG_SUCCESS, 250, "success", 2872, 20},
      {SceneGame::MINI_GAME_COOKING, SceneGame::MG_FAILURE, 251, "fail", 2870, 20},
      {SceneGame::MINI_GAME_COOKING, SceneGame::MG_CANCELLED, 251, "cancel", 2871, 0},
      {SceneGame::MINI_GAME_REPAIRING, SceneGame::MG_SUCCESS, 250, "success", 2872, 20},
      {SceneGame::MINI_GAME_REPAIRING, SceneGame::MG_CANCELLED, 251, "cancel", 2871, 0},
  };
  midp::BGMusic* music = app.getBGMusic();
  ASSERT_NE(music, nullptr);
  for (const Row& r : rows) {
    for (int32_t musicObjects : {0, 1}) {
      SCOPED_TRACE(testing::Message()
                   << "kind " << r.kind << " end " << r.end << " music objects " << musicObjects);
      if (musicObjects) game->musicSourceOn();
      QZSpywareManager::getInstance()->clearSentRecords();
      startPlaying(r.kind);
      game->clearRequests();
      const int32_t pointsBefore = state.get()->getSkillPoints(r.kind);
      finish(r.kind, r.end);
      EXPECT_FALSE(game->isInMiniGame());
      EXPECT_EQ(analytics(r.event, r.kind == 0 ? "cooking" : "repairing", r.result), 1);
      EXPECT_EQ(game->getPendingMinutes(), r.minutes);
      const int32_t title = r.kind == 0 ? 2576 : 2597;
      if (r.end == SceneGame::MG_SUCCESS) {
        EXPECT_GT(state.get()->getSkillPoints(r.kind), pointsBefore);
        EXPECT_TRUE(hasMessage(2872, state.get()->getSkillNameId(r.kind)));
        EXPECT_TRUE(hasGoal(r.kind == 0 ? life::GOAL_COOKSOMETHING : life::GOAL_REPAIRSOMETHING));
      } else {
        EXPECT_EQ(state.get()->getSkillPoints(r.kind), pointsBefore);
        EXPECT_TRUE(hasMessage(r.body, title));
      }
      // The first-try goal follows every end of a cooking game, none of repairing.
      EXPECT_EQ(hasGoal(life::GOAL_TRYCOOKING), r.kind == SceneGame::MINI_GAME_COOKING);
      // Cooking and repairing stop the music unless a music object plays.
      EXPECT_EQ(music->isActive(), musicObjects == 1);
      EXPECT_FALSE(game->hasRepairModel());
      EXPECT_EQ(game->getPanCount() > 0 && game->hasPanModel(0), false);
      if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
      EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
      if (musicObjects) game->musicSourceOff();
    }
  }
}

TEST_F(MiniGameTest, SkillMessagesByRankAndTheTopRankPatternThenSequenceFour) {
  ZibState* sim = state.get();
  struct Row {
    int32_t points;  // 16.16 skill points before the award
    int32_t body;    // -1: no message
    int32_t followUp;
  } rows[] = {
      {0, 2872, -1},
      {0x1FFFF, 2873, -1},
      {0x4FFFF, -11, 10},
      {0x50000, -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.points);
    sim->setSkillPoints(2, r.points);
    game->setState(SceneGame::STATE_PLAY);
    game->clearRequests();
    game->raiseMiniGameSkill(2);
    int32_t messages = 0;
    for (const SceneGame::Request& q : game->getRequests())
      if (q.what == "message") {
        ++messages;
        EXPECT_EQ(q.a, r.body);
        EXPECT_EQ(q.b, sim->getSkillNameId(2));
        EXPECT_EQ(q.c, r.followUp);
      }
    EXPECT_EQ(messages, r.body == -1 ? 0 : 1);
    // A new rank completes REPAIRING; the top rank also its jack-of-all-trades goal.
    EXPECT_EQ(hasGoal(life::GOAL_REPAIRING), r.body == 2873 || r.body == -11);
    EXPECT_EQ(hasGoal(life::GOAL_JACKOFTRADES_TOPREPAIRING), r.body == -11);
  }
  // The top-rank message's acknowledgement starts camera sequence 4.
  sim->setSkillPoints(0, 0x4FFFF);
  game->setState(SceneGame::STATE_PLAY);
  game->raiseMiniGameSkill(0);
  ASSERT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getCameraSequenceKind(), 4);
}

TEST_F(MiniGameTest, AFailedRepairSometimesEndsInTheAccidentAndTheMainMenu) {
  ASSERT_TRUE(readBoards({kTwoSlots}));
  int32_t accidents = 0, failures = 0;
  for (int32_t seed = 1; seed <= 120 && accidents == 0; ++seed) {
    app.setRandomSeed(seed);
    startPlaying(SceneGame::MINI_GAME_REPAIRING);
    game->clearRequests();
    BoxesOpened boxes(2921);
    ASSERT_TRUE(runUntil(SceneGame::MG_FAILURE, 100, 400));
    bool notice = false;
    for (const SceneGame::Request& q : game->getRequests()) notice |= q.what == "notice" && q.a == 2921;
    if (notice) {
      ++accidents;
      // No failure message, no IDLE_MINIGAMEFAIL; acknowledging plays sequence 0, which
      // leaves for the main menu.
      EXPECT_FALSE(hasMessage(2870, 2597));
      EXPECT_NE(game->getPlayerZib()->getCurrentAction(), 11);
      EXPECT_EQ(namedEvents("repair"), 1);
      EXPECT_EQ(boxes.count, 1) << "one box for the notice";
      ASSERT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
      EXPECT_EQ(game->getState(), SceneGame::STATE_CAMERA_SEQUENCE);
      EXPECT_EQ(game->getCameraSequenceKind(), 0);
    } else {
      ++failures;
      EXPECT_TRUE(hasMessage(2870, 2597));
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    }
    EXPECT_FALSE(game->hasRepairModel());
  }
  EXPECT_EQ(accidents, 1);
  EXPECT_GT(failures, 3);  // about one failure in twenty is an accident
}

TEST_F(MiniGameTest, MusicObjectsStartTheMusicOnceAndTheLastOneStopsIt) {
  midp::BGMusic* music = app.getBGMusic();
  ASSERT_NE(music, nullptr);
  music->disable();
  game->musicSourceOn();
  ASSERT_TRUE(music->isActive());
  const int32_t track = music->getRequestedTrack();
  const int32_t position = music->getListPosition();
  game->musicSourceOn();  // a second one does not restart the track
  EXPECT_EQ(music->getRequestedTrack(), track);
  EXPECT_EQ(music->getListPosition(), position);
  game->musicSourceOff();  // one of two off: still playing
  EXPECT_TRUE(music->isActive());
  game->musicSourceOff();
  EXPECT_FALSE(music->isActive());
  // More switch-offs than switch-ons do not silence the next music object.
  game->musicSourceOff();
  EXPECT_EQ(game->getMusicSources(), 0);
  game->musicSourceOn();
  EXPECT_TRUE(music->isActive());
}

// The stereo's "Switch" order goes to the music: from silence it picks a track of the list.
TEST_F(MiniGameTest, TheStereoSwitchPicksATrackOfTheList) {
  midp::BGMusic* music = app.getBGMusic();
  ASSERT_NE(music, nullptr);
  music->disable();
  ASSERT_EQ(music->getListPosition(), -1);
  game->performAction(138, nullptr, 0, 0);
  EXPECT_NE(music->getListPosition(), -1) << "the switch played nothing";
  EXPECT_NE(music->getRequestedTrack(), -1);
}

// ---- repairing ----------------------------------------------------------------------

TEST_F(MiniGameTest, RepairingScrewsToTheBinPartsIntoTheirSlotsThenTheClosingAnimation) {
  ASSERT_TRUE(readBoards({kTwoSlots}));
  ZibWorld* w = &world;
  const int32_t background = w->getBackgroundColour();
  startPlaying(SceneGame::MINI_GAME_REPAIRING);
  EXPECT_EQ(w->getBackgroundColour(), 0x8CBAF2);
  ASSERT_EQ(game->getRepairSlotCount(), 2);
  ASSERT_EQ(game->getRepairPartCount(), 5);
  // The fixture's parts lie apart on the screen, so a press finds each one.
  for (int32_t i = 0; i < 5; ++i)
    ASSERT_EQ(game->findRepairPartAt(game->getRepairPartX(i), game->getRepairPartY(i)), i) << i;
  const int32_t trayOfKind[4] = {-1, 2, 3, 4};
  // Old screws (kinds 1 and 2) in place: a new part dropped on one goes back.
  dragToPart(trayOfKind[1], 0);
  EXPECT_EQ(game->getRepairPartState(0), 2);
  EXPECT_EQ(game->getRepairFixedCount(), 0);
  // A screw dropped outside the bin corner goes back; in the corner it is discarded.
  dragTo(0, 240, 160);
  EXPECT_EQ(game->getRepairPartState(0), 2);
  dragToBin(0);
  EXPECT_EQ(game->getRepairPartState(0), 0);
  EXPECT_EQ(game->getMiniGameHint(), 3092);
  // An emptied slot cannot be picked up.
  pointer(Scene::EVENT_POINTER_PRESSED, game->getRepairPartX(0), game->getRepairPartY(0));
  EXPECT_EQ(game->getRepairSelected(), -1);
  // A part of the wrong kind goes back; the right kind fixes the slot.
  dragToPart(trayOfKind[2], 0);
  EXPECT_EQ(game->getRepairPartState(0), 0);
  dragToPart(trayOfKind[1], 0);
  EXPECT_EQ(game->getRepairPartState(0), 3);
  EXPECT_EQ(game->getRepairFixedCount(), 1);
  // A fixed slot is neither picked up nor fitted again; trays are never used up.
  pointer(Scene::EVENT_POINTER_PRESSED, game->getRepairPartX(0), game->getRepairPartY(0));
  EXPECT_EQ(game->getRepairSelected(), -1);
  dragToPart(trayOfKind[1], 0);
  EXPECT_EQ(game->getRepairFixedCount(), 1);
  EXPECT_EQ(game->getRepairPartState(trayOfKind[1]), 1);
  dragToBin(1);
  dragToPart(trayOfKind[2], 1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_REPAIRED);
  // 3000 ms of closing animation, then success: the object is mended, colour restored.
  game->clearRequests();
  game->update(2990);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_REPAIRED);
  game->update(16);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_SUCCESS);
  EXPECT_EQ(w->getBackgroundColour(), background);
  EXPECT_TRUE(hasGoal(life::GOAL_REPAIRSOMETHING));
}

TEST_F(MiniGameTest, RepairingTimesOutAndFailsAndARecordWithoutSlotsOnlyTimesOut) {
  ASSERT_TRUE(readBoards({{0, {}, {12}}}));
  ZibWorld* w = &world;
  const int32_t background = w->getBackgroundColour();
  app.setRandomSeed(3);  // a plain failure, no accident, with this seed
  startPlaying(SceneGame::MINI_GAME_REPAIRING);
  EXPECT_EQ(game->getRepairSlotCount(), 0);
  EXPECT_EQ(game->getRepairPartCount(), 3);
  game->update(30000 - game->getMiniGameElapsed());
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  game->update(1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_REPAIR_TIME_UP);
  game->update(16);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_FAILURE);
  EXPECT_FALSE(game->hasRepairModel());
  EXPECT_EQ(w->getBackgroundColour(), background);
}

TEST_F(MiniGameTest, ARepairWithNothingToPlayEndsAsCancelledWithoutCharge) {
  struct Row {
    const char* why;
    std::vector<Board> boards;
    std::set<int32_t> missingModels, missingNodes;
  } rows[] = {
      // Records of rank 2 only and a rank-0 player: the rank's list is empty.
      {"no record for the rank", {{2, {{10, 2}}, {}}}, {}, {}},
      {"a refused file", {}, {}, {}},
      {"no repair model", {kTwoSlots}, {45}, {}},
      {"no slot node", {kTwoSlots}, {}, {4000, 4001}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.boards.empty())
      game->readRepairBoards(nullptr);
    else
      ASSERT_TRUE(readBoards(r.boards));
    missing = r.missingModels;
    missingNodes = r.missingNodes;
    state.get()->setSkillPoints(2, 0);
    QZSpywareManager::getInstance()->clearSentRecords();
    game->clearRequests();
    game->startMiniGame(SceneGame::MINI_GAME_REPAIRING, target);
    EXPECT_FALSE(game->isInMiniGame());
    EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_CANCELLED);
    EXPECT_EQ(game->getPendingMinutes(), 0);
    EXPECT_EQ(analytics(251, "repairing", "cancel"), 1);
    EXPECT_FALSE(game->hasRepairModel());
    if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
  // One slot node missing: that screw is left out, the other is played.
  ASSERT_TRUE(readBoards({kTwoSlots}));
  missing.clear();
  missingNodes = {4000};
  startPlaying(SceneGame::MINI_GAME_REPAIRING);
  EXPECT_EQ(game->getRepairSlotCount(), 1);
  EXPECT_EQ(game->getRepairPartKind(0), 2);
}

// ---- cooking ------------------------------------------------------------------------

TEST_F(MiniGameTest, CookingPansAndTimeByRank) {
  struct Row {
    int32_t rank, pans, limit;
  } rows[] = {{0, 2, 20000}, {1, 2, 30000}, {2, 3, 30000}, {3, 3, 30000}, {4, 4, 40000}, {5, 4, 40000}};
  for (const Row& r : rows) {
    state.get()->setSkillPoints(0, r.rank << 16);
    game->startMiniGame(SceneGame::MINI_GAME_COOKING, target);
    EXPECT_EQ(game->getPanCount(), r.pans) << r.rank;
    EXPECT_EQ(game->getMiniGameTimeLimit(), r.limit) << r.rank;
    for (int32_t i = 0; i < r.pans; ++i) {
      EXPECT_GE(game->getPanRate(i), 2.0f);
      EXPECT_LE(game->getPanRate(i), 7.0f);
    }
    EXPECT_EQ(stove->find(3000)->getClass() != nullptr, true);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    runUntil(SceneGame::MG_PLAYING);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    if (game->isInMiniGame()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    EXPECT_FALSE(game->isInMiniGame()) << r.rank;
    // The clean-up takes the pans off the stove.
    for (int32_t p = 0; p < 4; ++p)
      EXPECT_EQ(midp::Group::cast(stove->find(3000 + p))->getChildCount(), 0) << r.rank;
    if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
}

TEST_F(MiniGameTest, CookingSucceedsOnTheFirstFramePastTheLimitAndBurnsJustBelowOneHundred) {
  startPlaying(SceneGame::MINI_GAME_COOKING);
  for (int32_t i = 0; i < 2; ++i) game->setPanRate(i, 0);
  game->setPanDoneness(0, 99.0f);  // close to burning, but not burnt
  game->update(20000 - game->getMiniGameElapsed());
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  game->update(1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_COOK_TIME_UP);
  game->update(16);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_SUCCESS);
  EXPECT_FALSE(game->hasPanModel(0));
  if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));

  // The tint truncates to 0 at about 99.61: 99.6 still cooks, 99.62 has burnt.
  startPlaying(SceneGame::MINI_GAME_COOKING);
  for (int32_t i = 0; i < 2; ++i) game->setPanRate(i, 0);
  game->setPanDoneness(1, 99.60f);
  game->update(1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  EXPECT_EQ(game->getMiniGameHint(), 3089);
  game->setPanDoneness(1, 99.62f);
  game->update(1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_COOK_OUTRO);
  EXPECT_EQ(game->getMiniGameHint(), 3090);
  game->update(1999);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_COOK_OUTRO);
  game->update(1);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_FAILURE);
}

TEST_F(MiniGameTest, LiftingTossingAndPuttingPansDown) {
  AccelerometerIPhone* acc = AccelerometerIPhone::getInstance();
  ASSERT_NE(acc, nullptr);
  startPlaying(SceneGame::MINI_GAME_COOKING);
  for (int32_t i = 0; i < 2; ++i) game->setPanRate(i, 0);
  game->setPanDoneness(0, 10.0f);
  // A shake with no pan lifted does nothing.
  acc->onAcceleration(2.0f, 0, 0);
  game->update(16);
  EXPECT_EQ(game->getHeldPanPhase(), 0);
  EXPECT_FLOAT_EQ(game->getPanDoneness(0), 10.0f);
  // Lifting (phase 1) ignores shakes until the held loop starts.
  game->selectPan(0);
  EXPECT_EQ(game->getSelectedPan(), 0);
  EXPECT_EQ(game->getHeldPanPhase(), 1);
  game->update(1);
  EXPECT_FLOAT_EQ(game->getPanDoneness(0), 10.0f);
  // Once held, a shake above 1.4 g tosses: 50 per second off, never below 0.
  acc->onAcceleration(0, 0, 1.0f);
  for (int32_t i = 0; i < 100 && game->getHeldPanPhase() != 0; ++i) game->update(16);
  ASSERT_EQ(game->getHeldPanPhase(), 0);
  acc->onAcceleration(1.0f, 1.0f, 0.2f);
  game->update(16);
  ASSERT_EQ(game->getHeldPanPhase(), 2);
  acc->onAcceleration(0, 0, 1.0f);
  for (int32_t i = 0; i < 30 && game->getHeldPanPhase() == 2; ++i) game->update(16);
  EXPECT_GE(game->getPanDoneness(0), 0.0f);
  EXPECT_LT(game->getPanDoneness(0), 10.0f);
  game->setPanDoneness(0, 0.1f);
  acc->onAcceleration(2.0f, 0, 0);
  game->update(16);
  game->update(100);
  EXPECT_EQ(game->getPanDoneness(0), 0.0f);
  acc->onAcceleration(0, 0, 1.0f);
  for (int32_t i = 0; i < 100 && game->getHeldPanPhase() != 0; ++i) game->update(16);
  // Tapping a second pan puts the first down first, then lifts the second.
  game->selectPan(1);
  EXPECT_EQ(game->getPanPuttingDown(), 0);
  EXPECT_EQ(game->getSelectedPan(), 1);
  for (int32_t i = 0; i < 100 && game->getPanPuttingDown() != -1; ++i) game->update(16);
  EXPECT_EQ(game->getPanPuttingDown(), -1);
  EXPECT_EQ(game->getHeldPanPhase() == 1 || game->getHeldPanPhase() == 0, true);
  // Tapping the lifted pan puts it down.
  game->selectPan(1);
  EXPECT_EQ(game->getSelectedPan(), -1);
  EXPECT_EQ(game->getPanPuttingDown(), 1);
}

TEST_F(MiniGameTest, ATapOnADrawnPanLiftsIt) {
  startPlaying(SceneGame::MINI_GAME_COOKING);
  int32_t p[2];
  ASSERT_TRUE(game->getPanScreenPos(1, p));
  int32_t q[2];
  ASSERT_TRUE(game->getPanScreenPos(0, q));
  ASSERT_GT(std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]), 60);  // the fixture's pans lie apart
  int32_t x = p[0], y = p[1];
  if (const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance()) s->deviceToLogical(x, y);
  game->handleEvent(Scene::EVENT_TAP, point(x + 500, y));
  EXPECT_EQ(game->getSelectedPan(), -1);
  game->handleEvent(Scene::EVENT_TAP, point(x, y));
  EXPECT_EQ(game->getSelectedPan(), 1);
}

// What the cooking frame shows: each pan tinted from white to red as it cooks (red 255,
// green and blue 256 - doneness x 2.56), smoke over each pan past half done, thicker as it
// nears burning, and the time left as a sector of the timer dial about the dial's own point.
TEST_F(MiniGameTest, TheCookingFrameTintsThePansSmokesAndSweepsTheDialAboutItsCentre) {
  state.get()->setSkillPoints(0, 4 << 16);  // four pans
  startPlaying(SceneGame::MINI_GAME_COOKING);
  ASSERT_EQ(game->getPanCount(), 4);
  // A mesh in each pan, whose vertex colour the tint sets.
  std::vector<midp::ReferenceCountedPointer<midp::VertexBuffer>> colours;
  for (int32_t i = 0; i < 4; ++i) {
    midp::Group* place = midp::Group::cast(stove->find(3000 + i));
    ASSERT_NE(place, nullptr);
    ASSERT_EQ(place->getChildCount(), 1);
    midp::Group* pan = midp::Group::cast(place->getChild(0));
    ASSERT_NE(pan, nullptr);
    colours.emplace_back(new midp::VertexBuffer());
    midp::ReferenceCountedPointer<midp::Mesh> mesh(new midp::Mesh(colours.back().get(), nullptr, nullptr));
    pan->addChild(mesh.get());
  }
  const struct {
    float doneness;
    int32_t tint;
    float smoke;  // the smoke's alpha; 0: no smoke
  } pans[] = {{10, 0xFFE6E6, 0}, {50, 0xFF8080, 0}, {75, 0xFF4040, 0.5f}, {99, 0xFF0202, 0.98f}};
  for (int32_t i = 0; i < 4; ++i) {
    game->setPanRate(i, 0);
    game->setPanDoneness(i, pans[i].doneness);
  }
  // A quarter of the time used: three quarters of the dial left.
  game->update(game->getMiniGameTimeLimit() / 4 - game->getMiniGameElapsed());
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(colours[static_cast<size_t>(i)]->getDefaultColor() & 0xFFFFFF, pans[i].tint) << "pan " << i;

  struct Sprites : UiRenderer::Recorder {
    struct Sprite {
      int32_t id;
      float x, y, alpha, scale;
    };
    std::vector<Sprite> drawn;
    void sprite(int32_t id, float x, float y, float alpha, float sx, float) override { drawn.push_back({id, x, y, alpha, sx}); }
    void rendered() override {}
  } sprites;
  struct Arcs : testsupport::NullGraphics {
    std::vector<std::array<int32_t, 6>> arcs;
    void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep) override {
      arcs.push_back({x, y, w, h, start, sweep});
    }
  };
  midp::ReferenceCountedPointer<Arcs> g(new Arcs());
  app.getUiRenderer()->setRecorder(&sprites);
  game->paintMiniGameFrame(g.get());
  game->paintMiniGameKind(g.get());
  app.getUiRenderer()->setRecorder(nullptr);

  const auto dial = std::find_if(sprites.drawn.begin(), sprites.drawn.end(), [](const auto& s) { return s.id == 382; });
  ASSERT_NE(dial, sprites.drawn.end());
  ASSERT_EQ(g->arcs.size(), 1u);
  EXPECT_EQ(g->arcs[0], (std::array<int32_t, 6>{static_cast<int32_t>(dial->x), static_cast<int32_t>(dial->y), 50, 50,
                                                 -90, -270}))
      << "the sector is a fan about its first point: the dial's";
  std::vector<Sprites::Sprite> smoke;
  for (const auto& s : sprites.drawn)
    if (s.id == 385) smoke.push_back(s);
  ASSERT_EQ(smoke.size(), 2u) << "smoke over the pans past half done only";
  for (size_t k = 0; k < smoke.size(); ++k) {
    const int32_t pan = static_cast<int32_t>(k) + 2;
    int32_t p[2];
    ASSERT_TRUE(game->getPanScreenPos(pan, p));
    EXPECT_FLOAT_EQ(smoke[k].x, static_cast<float>(p[0])) << "pan " << pan;
    EXPECT_FLOAT_EQ(smoke[k].y, static_cast<float>(p[1])) << "pan " << pan;
    EXPECT_NEAR(smoke[k].alpha, pans[pan].smoke, 1e-4f) << "pan " << pan;
    EXPECT_FLOAT_EQ(smoke[k].scale, 5.0f);
  }
}

// ---- fishing ------------------------------------------------------------------------

class FishingTest : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    acc = AccelerometerIPhone::getInstance();
    ASSERT_NE(acc, nullptr);
    acc->setFilterFactor(1.0f);
    acc->onAcceleration(0, 0, 1.0f);  // flat and still
    // A fishing spot (types 6 to 9) beside the house: it gives its place to the tackle.
    spotObject = new MapObject(&app);
    spotObject->init(kFishingSpotType, ZibWorld::tileCenterX(10), 0, ZibWorld::tileCenterY(10), 0, -1);
    game->addMapObject(spotObject.get());
    spot = spotObject.get();
    ASSERT_FALSE(spot->isHidden());
  }
  void TearDown() override {
    acc->onAcceleration(0, 0, 1.0f);
    MiniGameTest::TearDown();
  }
  void startFishing() {
    game->startMiniGame(SceneGame::MINI_GAME_FISHING, spot);
    ASSERT_TRUE(spot->isHidden());
    ASSERT_TRUE(runUntil(SceneGame::MG_FISH_CAST));
    ASSERT_TRUE(runUntil(SceneGame::MG_PLAYING));
    game->update(1);
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
  // One frame of `ms` with the fish held at a position and the meter at a value.
  void frame(float fish, float meter, int32_t ms) {
    game->setFishPosition(fish);
    game->setCatchMeter(meter);
    game->update(ms);
  }
  AccelerometerIPhone* acc = nullptr;
  static constexpr int32_t kFishingSpotType = 6;
  midp::ReferenceCountedPointer<MapObject> spotObject;
  MapObject* spot = nullptr;
};

TEST_F(FishingTest, TheMeterFillsOnTheFishAndFallsOffItAndAFlatDeviceHoldsTheRodInTheMiddle) {
  startFishing();
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  EXPECT_NEAR(game->getRodTilt(), 0.0f, 1e-5);  // flat: 25 degrees, the middle
  EXPECT_TRUE(game->hasTackleModel());
  EXPECT_TRUE(game->hasFishModel());
  // On the fish (position 1.0 under the middle rod): 0.3 per second, full after 3.33 s.
  frame(1.0f, 0, 3300);
  EXPECT_NEAR(game->getCatchMeter(), 0.99f, 1e-4);
  EXPECT_EQ(game->getMiniGameHint(), 3086);
  frame(1.0f, 0, 3334);
  EXPECT_GE(game->getCatchMeter(), 1.0f);
  EXPECT_EQ(game->getMiniGameHint(), 3087);
  EXPECT_FLOAT_EQ(game->getFishPosition(), 1.0f);  // a full meter holds the fish still
  EXPECT_GT(game->getPullAlpha(), 0.0f);
  // Off the fish: 0.2 per second, lost at -0.5 after 2.5 s.
  frame(0.0f, 0, 2499);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  EXPECT_EQ(game->getMiniGameHint(), 3085);
  frame(0.0f, 0, 2500);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_FISH_REEL);
  EXPECT_FLOAT_EQ(game->getCatchMeter(), -0.5f);
  EXPECT_FALSE(game->hasFishModel());  // the fish got away
  ASSERT_TRUE(runUntil(SceneGame::MG_FAILURE));
  EXPECT_FALSE(game->hasTackleModel());
  EXPECT_FALSE(spot->isHidden());
  EXPECT_TRUE(hasMessage(2870, 2590));
}

// While the rod is held the person's own animation is the rod's pose, set each frame; an
// effect it wears (buff 9's, model 1) goes on playing frame by frame.
TEST_F(FishingTest, AnEffectThePersonWearsKeepsPlayingWhileTheRodIsHeld) {
  readAnimationTable(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/anim3d.bin");
  startFishing();
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  MapObjectZib* player = game->getPlayerZib();
  player->setEffectModel(11, 250);
  ASSERT_NE(player->getModelAt(1), nullptr);
  const midp::AnimPlayer3D* effect = player->getModelAt(1)->getBodyAnimPlayer();
  ASSERT_TRUE(effect->isPlaying());
  ASSERT_GT(effect->getDuration(), 100);
  const int32_t start = effect->getTime();
  const int32_t pose = player->getModel()->getBodyAnimPlayer()->getTime();
  for (int32_t i = 0; i < 3; ++i) frame(1.0f, 0, 20);
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  EXPECT_EQ(effect->getTime(), start + 60);
  // The pose itself stays where the level rod puts it.
  EXPECT_EQ(player->getModel()->getBodyAnimPlayer()->getTime(), pose);
}

TEST_F(FishingTest, AJerkLandsTheFishOnlyFromAFullMeter) {
  struct Row {
    float meter;
    int32_t end;
  } rows[] = {{0.99f, SceneGame::MG_FAILURE}, {1.0f, SceneGame::MG_SUCCESS}, {1.2f, SceneGame::MG_SUCCESS}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.meter);
    startFishing();
    const int32_t fish = game->getFishKind();
    const int32_t owned = state->getItemCount(fish);
    game->clearRequests();
    // A jerk above 2 g that leaves the filtered tilt (the rod) where it was.
    acc->setFilterFactor(0);
    acc->onAcceleration(2.0f, 0.5f, 0.5f);
    frame(1.0f, r.meter, 16);
    acc->setFilterFactor(1.0f);
    acc->onAcceleration(0, 0, 1.0f);
    ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_FISH_REEL);
    EXPECT_EQ(game->isFishCaught(), r.end == SceneGame::MG_SUCCESS);
    ASSERT_TRUE(runUntil(r.end));
    EXPECT_EQ(state->getItemCount(fish), owned + (r.end == SceneGame::MG_SUCCESS ? 1 : 0));
    EXPECT_EQ(hasGoal(life::GOAL_CATCHAFISH), r.end == SceneGame::MG_SUCCESS);
    EXPECT_TRUE(hasGoal(life::GOAL_TRYFISHING));
    EXPECT_EQ(game->getPendingMinutes(), 20);
    EXPECT_FALSE(spot->isHidden());
    if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  }
}

TEST_F(FishingTest, ALandedFishCompletesItsKindsGoalAndIsShownAsReceived) {
  ZibWorld* w = &world;
  struct Row {
    int32_t fish, goal;  // -1: no goal of its own
    bool fillsToMax;     // the catch brings the count to the item's maximum
  } rows[] = {
      {29, life::GOAL_CATCHACATFISH, false}, {30, -1, false},  {31, life::GOAL_CATCHATROUT, false},
      {32, life::GOAL_CATCHASALMON, false},  {33, -1, false},  {31, life::GOAL_CATCHATROUT, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "fish " << r.fish << (r.fillsToMax ? " to max" : ""));
    startFishing();
    game->setFishKind(r.fish);
    state->setItemCount(r.fish, r.fillsToMax ? w->getItemMaxCount(r.fish) - 1 : 0);
    game->clearRequests();
    acc->setFilterFactor(0);
    acc->onAcceleration(2.0f, 0.5f, 0.5f);
    frame(1.0f, 1.0f, 16);
    acc->setFilterFactor(1.0f);
    acc->onAcceleration(0, 0, 1.0f);
    ASSERT_TRUE(runUntil(SceneGame::MG_SUCCESS));
    EXPECT_EQ(state->getItemCount(r.fish), r.fillsToMax ? w->getItemMaxCount(r.fish) : 1);
    for (int32_t goal : {life::GOAL_CATCHACATFISH, life::GOAL_CATCHATROUT, life::GOAL_CATCHASALMON})
      EXPECT_EQ(hasGoal(goal), goal == r.goal) << goal;
    EXPECT_TRUE(hasGoal(life::GOAL_CATCHAFISH));
    // The received-item popup waits for play: the fish, one, the fishing title, 2818 at the maximum.
    EXPECT_EQ(game->getPopupItem(), r.fish);
    EXPECT_EQ(game->getItemPopup(1), 1);
    EXPECT_EQ(game->getItemPopup(2), 2590);
    EXPECT_EQ(game->getItemPopup(3), r.fillsToMax ? 2818 : 2817);
    while (game->getState() != SceneGame::STATE_PLAY && game->getState() != SceneGame::STATE_ITEM_RECEIVED) {
      ASSERT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
      game->update(16);
    }
    for (int32_t i = 0; i < 5 && game->getState() == SceneGame::STATE_PLAY; ++i) game->update(16);
    EXPECT_EQ(game->getState(), SceneGame::STATE_ITEM_RECEIVED);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    game->update(16);
  }
}

TEST_F(FishingTest, StepsAreWholeUnitsAndACancelDuringTheCastLeavesNothingBehind) {
  startFishing();
  std::set<float> targets;
  for (int32_t i = 0; i < 40; ++i) {
    game->setFishPosition(0.4f);
    game->pickFishTarget();
    targets.insert(game->getFishMoveTarget());
  }
  // A step of 1 goes up from 0.4 (0.4 < 1); a step of 0 stays.
  EXPECT_EQ(targets, (std::set<float>{0.4f, 1.4f}));
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
  if (game->getState() == SceneGame::STATE_MESSAGE) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));

  QZSpywareManager::getInstance()->clearSentRecords();
  game->startMiniGame(SceneGame::MINI_GAME_FISHING, spot);
  ASSERT_TRUE(runUntil(SceneGame::MG_FISH_CAST));
  EXPECT_TRUE(game->hasTackleModel());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
  EXPECT_FALSE(game->isInMiniGame());
  EXPECT_EQ(analytics(251, "fishing", "cancel"), 1);
  EXPECT_FALSE(game->hasTackleModel());
  EXPECT_FALSE(game->hasFishModel());
  EXPECT_FALSE(spot->isHidden());
  EXPECT_EQ(game->getPendingMinutes(), 0);
}

// The frame shows what the player plays with: the person, and the fish swimming across the
// front of the person at the rod's reach, whether the game is played at a fishing spot
// beside the person or at a wide target (the town's lake) whose own point lies far away,
// for every way the person may face the water.
TEST_F(FishingTest, TheFrameShowsThePersonAndTheFishSwimmingInFrontOfIt) {
  MapObject* player = game->getPlayerZib();
  midp::ReferenceCountedPointer<MapObject> lake(new MapObject(&app));
  lake->init(157, ZibWorld::tileCenterX(1), 0, ZibWorld::tileCenterY(1), 1, -1);
  game->addMapObject(lake.get());
  const midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  auto onScreen = [&](int32_t what, int32_t out[2]) {
    int32_t p[2];
    world.updateCameraTransform();  // as a drawn frame does
    if (!game->getFishingScreenPos(what, p)) return false;
    if (screen) screen->deviceToLogical(p[0], p[1]);
    out[0] = p[0], out[1] = p[1];
    // Between the frame's bars (50 at the top, 40 at the bottom of 320) and the sides.
    return p[0] >= 0 && p[0] < 480 && p[1] >= 50 && p[1] < 280;
  };
  // The screen box (logical pixels: left, top, right, bottom) of a box given in a node's
  // own frame (min x, y, z, max x, y, z), as the node stands in the world: its eight
  // corners projected. The fixture's models have no meshes: the boxes are the sizes of the
  // bundle's models, a person standing 56 units tall with the arms held forward and the
  // fish 18 units long and 9 high.
  auto screenBox = [&](const midp::Transform& t, const float local[6], float box[4]) {
    world.updateCameraTransform();
    box[0] = box[1] = 1e9f, box[2] = box[3] = -1e9f;
    for (int32_t corner = 0; corner < 8; ++corner) {
      float v[4] = {local[corner & 1 ? 3 : 0], local[corner & 2 ? 4 : 1], local[corner & 4 ? 5 : 2], 1.0f};
      t.transformRaw(v, 4);
      midp::array<int32_t> p(2);
      world.worldToScreen(p, static_cast<int32_t>(v[0] * 65536.0f), static_cast<int32_t>(v[1] * 65536.0f),
                          static_cast<int32_t>(v[2] * 65536.0f));
      if (screen) screen->deviceToLogical(p[0], p[1]);
      box[0] = std::min(box[0], static_cast<float>(p[0])), box[1] = std::min(box[1], static_cast<float>(p[1]));
      box[2] = std::max(box[2], static_cast<float>(p[0])), box[3] = std::max(box[3], static_cast<float>(p[1]));
    }
  };
  // The person: the body with the arms held forward below the shoulders, the head above.
  static constexpr float kPersonBoxes[2][6] = {{-12, 0, -8, 12, 46, 14}, {-6, 46, -6, 6, 58, 6}};
  static constexpr float kFishBox[6] = {-7, 0, -2, 11, 9, 2};
  // The part of the fish's screen box that the person's box covers (the fish swims beyond
  // the person, so the person is drawn over it wherever the two overlap).
  auto fishCovered = [&]() {
    float fish[4], person[4], covered = 0;
    midp::Transform placed;
    game->getFishModel()->getCompositeTransform(&placed);
    screenBox(placed, kFishBox, fish);
    placed.setIdentity();
    placed.postTranslate(static_cast<float>(player->getX()) / 65536.0f,
                         static_cast<float>(player->getElevation()) / 65536.0f,
                         static_cast<float>(player->getY()) / 65536.0f);
    placed.postRotate(static_cast<float>(MapObject::facingToAngle(player->getFacing()) >> 16), 0, 1, 0);
    for (const float* part : kPersonBoxes) {
      screenBox(placed, part, person);
      const float w = std::max(0.0f, std::min(fish[2], person[2]) - std::max(fish[0], person[0]));
      const float h = std::max(0.0f, std::min(fish[3], person[3]) - std::max(fish[1], person[1]));
      covered += w * h;
    }
    const float area = (fish[2] - fish[0]) * (fish[3] - fish[1]);
    return area > 0 ? std::min(1.0f, covered / area) : 1.0f;
  };
  for (MapObject* where : {spot, static_cast<MapObject*>(lake.get())}) {
    for (int32_t facing = 0; facing < 4; ++facing) {
      SCOPED_TRACE(testing::Message() << "target type " << where->getType() << ", facing " << facing);
      // The person stands at tile (6, 6), far from the lake's point (tile 1, 1).
      player->setPosition(ZibWorld::tileCenterX(6), ZibWorld::tileCenterY(6));
      player->setFacing(facing);
      game->startMiniGame(SceneGame::MINI_GAME_FISHING, where);
      ASSERT_TRUE(runUntil(SceneGame::MG_FISH_CAST));
      ASSERT_TRUE(runUntil(SceneGame::MG_PLAYING));
      // The camera settles, and the hint it brings is acknowledged.
      for (int32_t i = 0, quiet = 0; i < 400 && quiet < 10; ++i) {
        quiet = game->isCameraSettled() && !game->isPopupShowing() ? quiet + 1 : 0;
        if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
        frame(1.0f, 0, 16);
      }
      ASSERT_TRUE(game->isCameraSettled());
      ASSERT_FALSE(game->isPopupShowing());
      int32_t person[2] = {}, left[2] = {}, middle[2] = {}, right[2] = {}, rod[2] = {};
      EXPECT_TRUE(onScreen(0, person)) << person[0] << "," << person[1];
      frame(0.0f, 0, 16);
      EXPECT_TRUE(onScreen(1, left)) << left[0] << "," << left[1];
      frame(1.0f, 0, 16);
      EXPECT_TRUE(onScreen(1, middle)) << middle[0] << "," << middle[1];
      EXPECT_TRUE(onScreen(2, rod));
      frame(2.0f, 0, 16);
      EXPECT_TRUE(onScreen(1, right)) << right[0] << "," << right[1];
      // Seen, not hidden behind the person: the person covers at most a little of the
      // fish wherever it swims.
      for (float at : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) {
        frame(at, 0, 16);
        EXPECT_LT(fishCovered(), 0.25f) << "fish at " << at;
      }
      // In front: the fish straight ahead is drawn beyond the person, up the screen; its
      // swim spans a good part of the picture's width, one end on each side.
      EXPECT_LT(middle[1], person[1] - 10);
      EXPECT_GT(std::abs(left[0] - right[0]), 80);
      EXPECT_EQ(left[0] < middle[0], middle[0] < right[0]);
      // The rod held flat stands over the fish in the middle.
      EXPECT_LT(std::abs(rod[0] - middle[0]) + std::abs(rod[1] - middle[1]), 4);
      // A jerk before the meter is full ends the game.
      acc->setFilterFactor(0);
      acc->onAcceleration(2.0f, 0.5f, 0.5f);
      frame(1.0f, 0, 16);
      acc->setFilterFactor(1.0f);
      acc->onAcceleration(0, 0, 1.0f);
      ASSERT_TRUE(runUntil(SceneGame::MG_FAILURE));
      for (int32_t i = 0; i < 200 && game->getState() != SceneGame::STATE_PLAY; ++i) {
        if (game->getState() == SceneGame::STATE_MESSAGE || game->isPopupShowing())
          game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
        game->update(16);
      }
      ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
    }
  }
}

// ---- camera-sequence endings -----------------------------------------------------------

TEST_F(MiniGameTest, SequenceEndingsLeadToTheMenuTheWoohooLimitOrTheHomeGoal) {
  auto runSequence = [&](int32_t kind) {
    game->clearRequests();
    game->startCameraSequence(kind);
    game->setCameraSequenceStep(5);
  };
  // Kind 5 completes MATERIALISTIC_HOUSE only at the home's top level.
  runSequence(5);
  EXPECT_FALSE(hasGoal(life::GOAL_MATERIALISTIC_HOUSE));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  ASSERT_TRUE(world.upgradeHome());
  ASSERT_TRUE(world.upgradeHome());
  ASSERT_TRUE(world.isHomeMaxLevel());
  runSequence(5);
  EXPECT_TRUE(hasGoal(life::GOAL_MATERIALISTIC_HOUSE));
  // Each woohoo costs 30 minutes; the tenth within 1440 minutes opens notice 2920 in one
  // box, over the sequence's second step, and its acknowledgement plays sequence 0.
  for (int32_t i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    BoxesOpened boxes(2920);
    runSequence(3);
    EXPECT_EQ(boxes.count, i == 10 ? 1 : 0);
    EXPECT_EQ(game->getCameraSequenceStep(), i == 10 ? 2 : 0);
    EXPECT_EQ(game->getPendingMinutes(), 30);
    bool notice = false;
    for (const SceneGame::Request& q : game->getRequests()) notice |= q.what == "notice" && q.a == 2920;
    EXPECT_EQ(notice, i == 10);
    EXPECT_EQ(namedEvents("woohoo"), i == 10 ? 1 : 0);
    EXPECT_EQ(game->getState(), i == 10 ? SceneGame::STATE_MESSAGE : SceneGame::STATE_PLAY);
  }
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getState(), SceneGame::STATE_CAMERA_SEQUENCE);
  EXPECT_EQ(game->getCameraSequenceKind(), 0);
  // Kind 0 leaves for the main menu.
  game->setCameraSequenceStep(5);
  EXPECT_EQ(app.getNextSceneId(), 1);
}

// ---- town shop ----------------------------------------------------------------------

class ShopTest : public MiniGameTest {
 protected:
  // A press on the minus (0) or plus (1) control.
  void press(int32_t control) {
    int32_t p[4];
    game->getShopControlPoints(p);
    game->handleEvent(Scene::EVENT_POINTER_PRESSED, point(p[2 * control], p[2 * control + 1]));
  }
  int32_t rowOf(int32_t item) const {
    for (int32_t i = 0; i < game->getShopItemCount(); ++i)
      if (game->getShopItem(i) == item) return i;
    return -1;
  }
  int32_t sounds(int32_t sound) const {
    int32_t n = 0;
    for (const SceneGame::Request& r : game->getRequests()) n += r.what == "sound" && r.a == sound;
    return n;
  }
  MapObject* building(int32_t type) { return place(type, 2, 2); }
  static constexpr int32_t kGrocery = 153, kCarYard = 158, kPawnshop = 155;
  static constexpr int32_t kFishCatfish = 29, kCarRed = 34, kCarBlue = 35;
};

TEST_F(ShopTest, WantedCountsStartAtOwnedAndTheNetCostSellsBelowAndBuysAbove) {
  ZibWorld* w = &world;
  state->addItems(kFishCatfish, 2);
  game->openShop(building(kPawnshop));
  // The pawnshop waits for the all-dreams reward.
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  EXPECT_TRUE(hasMessage(2900, 2899));
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  app.setAllDreamsRewardGiven();
  game->openShop(building(kPawnshop));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  ASSERT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  const int32_t row = rowOf(kFishCatfish);
  ASSERT_GE(row, 0);
  EXPECT_EQ(game->getShopWantedCount(row), 2);
  game->setShopSelection(row);
  game->clearRequests();
  press(0);  // sell one: the sell price
  EXPECT_EQ(game->getShopWantedCount(row), 1);
  EXPECT_EQ(game->getShopNetCost(), -w->getItemSellPrice(kFishCatfish));
  press(1);
  press(1);  // buy one: the buy price
  EXPECT_EQ(game->getShopWantedCount(row), 3);
  EXPECT_EQ(game->getShopNetCost(), w->getItemBuyPrice(kFishCatfish));
  EXPECT_EQ(sounds(21), 3);
  // Up to the maximum, then refused with sound 20.
  for (int32_t i = 0; i < 40; ++i) press(1);
  EXPECT_EQ(game->getShopWantedCount(row), w->getItemMaxCount(kFishCatfish));
  EXPECT_GT(sounds(20), 0);
  // Back to the owned count: buy does nothing.
  while (game->getShopWantedCount(row) > 2) press(0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  // Selling one goes to the receipt (never the money page) and confirm applies it.
  state->addMoney(-state->getMoney());
  press(0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  ASSERT_EQ(game->getShopPage(), SceneGame::SHOP_RECEIPT);
  ASSERT_EQ(game->getTradeLineCount(), 1);
  EXPECT_EQ(game->getTradeItem(0), kFishCatfish);
  EXPECT_EQ(game->getTradeCount(0), -1);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_CLOSED);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  EXPECT_EQ(state->getItemCount(kFishCatfish), 1);
  EXPECT_EQ(state->getMoney(), w->getItemSellPrice(kFishCatfish));
}

TEST_F(ShopTest, ExclusiveCarsMoneyAndTheReceipt) {
  state->addMoney(10000 - state->getMoney());
  state->addItems(kCarRed, 1);
  game->clearRequests();
  game->openShop(building(kCarYard));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  bool hint33 = false;
  for (const SceneGame::Request& q : game->getRequests()) hint33 |= q.what == "hint" && q.a == 33;
  EXPECT_TRUE(hint33);
  const int32_t red = rowOf(kCarRed), blue = rowOf(kCarBlue);
  ASSERT_GE(red, 0);
  ASSERT_GE(blue, 0);
  EXPECT_EQ(game->getShopWantedCount(red), 1);
  // Raising an exclusive item clears the others, the owned one too (sold at confirm).
  game->setShopSelection(blue);
  press(1);
  EXPECT_EQ(game->getShopWantedCount(blue), 1);
  EXPECT_EQ(game->getShopWantedCount(red), 0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  ASSERT_EQ(game->getShopPage(), SceneGame::SHOP_RECEIPT);
  EXPECT_EQ(game->getTradeLineCount(), 2);
  // Back keeps the wanted counts; not enough money gives page 1, its button page 0.
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_BACK));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  EXPECT_EQ(game->getShopWantedCount(blue), 1);
  state->addMoney(-state->getMoney());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_NO_MONEY);
  EXPECT_TRUE(hasMessage(3073, 3072));
  // The money hint shows over it first (once per game); its OK, then the page's button.
  ASSERT_TRUE(game->isPopupShowing());
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_NO_MONEY);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  state->addMoney(10000);
  const int32_t cost = game->getShopNetCost();
  EXPECT_EQ(cost, world.getItemBuyPrice(kCarBlue) - world.getItemSellPrice(kCarRed));
  QZSpywareManager::getInstance()->clearSentRecords();
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_CLOSED);
  EXPECT_EQ(state->getMoney(), 10000 - cost);
  EXPECT_EQ(state->getItemCount(kCarBlue), 1);
  EXPECT_EQ(state->getItemCount(kCarRed), 0);
  int32_t bought = 0;
  for (const auto& r : QZSpywareManager::getInstance()->getSentRecords())
    bought += r.eventId == 247 && r.value2 == "1";
  EXPECT_EQ(bought, 1);
}

// The message pages over the item page (not enough money, more than one exclusive item)
// close on their button (key 4) and on the back key (2); buying is not taken there.
TEST_F(ShopTest, TheMessagePagesCloseOnTheirButtonAndOnTheBackKey) {
  game->openShop(building(kCarYard));
  for (int32_t page : {SceneGame::SHOP_NO_MONEY, SceneGame::SHOP_EXCLUSIVE})
    for (int32_t key : {4, 2}) {
      SCOPED_TRACE(std::to_string(page) + " key " + std::to_string(key));
      game->setShopPage(page);
      if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));  // the money hint
      ASSERT_EQ(game->getShopPage(), page);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
      EXPECT_EQ(game->getShopPage(), page);
      game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(key));
      EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
    }
}

// A second receipt of one visit lists every change made so far, not the first receipt's
// rows; each paint of the receipt's list clips 30 beyond its width, where the values stand.
TEST_F(ShopTest, EachReceiptListsItsChangesWithTheirValuesInsideTheClip) {
  struct ClipLog : testsupport::NullGraphics {
    std::vector<int32_t> widths;
    void clipRect(int32_t, int32_t, int32_t w, int32_t) override { widths.push_back(w); }
  };
  state->addMoney(10000);
  game->openShop(building(kGrocery));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  ASSERT_GE(game->getShopItemCount(), 2);
  ListWidget* list = game->getList(ListWidget::TRADE_LINES);
  ASSERT_NE(list, nullptr);
  for (int32_t rows = 1; rows <= 2; ++rows) {
    SCOPED_TRACE(rows);
    game->setShopSelection(rows - 1);
    press(1);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
    ASSERT_EQ(game->getShopPage(), SceneGame::SHOP_RECEIPT);
    ASSERT_EQ(game->getTradeLineCount(), rows);
    ClipLog g;
    game->paintShopReceipt(&g);
    EXPECT_EQ(list->getItemCount(), rows);
    EXPECT_EQ(std::count(g.widths.begin(), g.widths.end(), list->getInnerWidth() + 30), 1);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_BACK));
    ASSERT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  }
}

// The prices, owned count and wanted count beside the item list, and what minus and plus
// change, are those of the row the list marks as chosen, from the frame the finger chose it.
TEST_F(ShopTest, TheDetailsAndControlsFollowTheRowTheListMarks) {
  state->addMoney(10000);
  game->openShop(building(kGrocery));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  ASSERT_GE(game->getShopItemCount(), 3);
  ListWidget* list = game->getList(ListWidget::SHOP_STOCK);
  ASSERT_NE(list, nullptr);
  midp::ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics);
  auto frame = [&] {
    game->update(16);
    game->paint(g.get());
  };
  frame();
  for (int32_t row : {2, 1, 0, 2}) {
    SCOPED_TRACE(row);
    int32_t x = list->getInnerX() + 20, y = -1;
    for (int32_t py = list->getInnerY(); py < list->getInnerY() + 200 && y < 0; ++py)
      if (list->itemAt(x, py) == row) y = py + list->getRowHeight() / 2;
    ASSERT_GE(y, 0) << "row not on screen";
    game->handleEvent(Scene::EVENT_POINTER_PRESSED, point(x, y));
    game->handleEvent(Scene::EVENT_POINTER_RELEASED, point(x, y));
    for (int32_t i = 0; i < 40; ++i) {
      frame();
      ASSERT_EQ(list->getSelectedIndex(), row) << "frame " << i;
      ASSERT_EQ(game->getShopSelection(), row) << "frame " << i;
    }
    const int32_t wanted = game->getShopWantedCount(row);
    int32_t p[4];
    game->getShopControlPoints(p);
    game->handleEvent(Scene::EVENT_POINTER_PRESSED, point(p[2], p[3]));
    game->handleEvent(Scene::EVENT_POINTER_RELEASED, point(p[2], p[3]));
    EXPECT_EQ(game->getShopWantedCount(row), wanted + 1);
    for (int32_t i = 0; i < 20; ++i) frame();
  }
}

TEST_F(ShopTest, ABuildingWithoutItemsIgnoresItsControls) {
  game->openShop(building(kGrocery));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  game->setShopLines({});  // a building whose item list is empty
  game->setShopSelection(0);
  game->clearRequests();
  press(0);
  press(1);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_SHOP_CONFIRM));
  EXPECT_EQ(game->getShopPage(), SceneGame::SHOP_ITEMS);
  EXPECT_EQ(sounds(20) + sounds(21), 0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
}

// The shop's screen is reported by its building's type name when it opens and again when it
// is left; a row chosen in the item list is the one its controls change.
TEST_F(ShopTest, TheScreenIsReportedByItsBuildingAndTheChosenRowIsTheOneChanged) {
  midp::ReferenceCountedPointer<midp::String> name(world.getObjectTypeName(kGrocery));
  ASSERT_TRUE(name);
  const std::string screen = name->toUtf8();
  game->openShop(building(kGrocery));
  ASSERT_EQ(game->getState(), SceneGame::STATE_SHOP);
  ASSERT_GE(game->getShopItemCount(), 3);
  EXPECT_EQ(analytics(246, screen.c_str()), 1);
  const int32_t before[3] = {game->getShopWantedCount(0), game->getShopWantedCount(1), game->getShopWantedCount(2)};
  game->onListItemSelected(2);
  EXPECT_EQ(game->getShopSelection(), 2);
  game->onListItemSelected(game->getShopItemCount());  // no such row: the choice stays
  EXPECT_EQ(game->getShopSelection(), 2);
  press(1);
  EXPECT_EQ(game->getShopWantedCount(2), before[2] + 1);
  EXPECT_EQ(game->getShopWantedCount(0), before[0]);
  EXPECT_EQ(game->getShopWantedCount(1), before[1]);
  EXPECT_EQ(analytics(248, screen.c_str()), 0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  EXPECT_EQ(analytics(248, screen.c_str()), 1);
}

}  // namespace minigametest
