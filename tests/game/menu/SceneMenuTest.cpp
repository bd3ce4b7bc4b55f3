// The menu scene driven as the engine drives it: its states, the faded switches, the
// loader thread, the banner and the ticker.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <thread>

#include "bridges/MTXStoreManager.h"
#include "bridges/MediaPicker.h"
#include "bridges/QZSpywareManager.h"
#include "bridges/SpywareEventTracker.h"
#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/SceneMenu.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"
#include "render/ImageIPhone.h"
#include "runtime/Image.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

using midp::ReferenceCountedPointer;

namespace {

midp::array<int32_t> keyEvent(int32_t value, int32_t item = 0) {
  midp::array<int32_t> d(3);
  d[0] = value;
  d[1] = 0;
  d[2] = item;
  return d;
}

midp::array<int32_t> press(int32_t x, int32_t y) {
  midp::array<int32_t> d(3);
  d[0] = 0;
  d[1] = x;
  d[2] = y;
  return d;
}

// Holds the loader thread before a chosen step until the test lets it go.
class LoaderGate {
 public:
  void hookInto(SceneMenu* menu, int32_t holdStep) {
    menu->setLoaderStepHookForTesting([this, holdStep](int32_t step) {
      std::unique_lock<std::mutex> lock(m);
      if (step != holdStep) return;
      reached = true;
      cv.notify_all();
      cv.wait(lock, [this] { return open; });
    });
  }
  bool waitReached() {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [this] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }

 private:
  std::mutex m;
  std::condition_variable cv;
  bool reached = false;
  bool open = false;
};

class SceneMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    midp::ImageIPhone::installPlatform();
    engine = new AppEngine();
    MTXStoreManager::getInstance()->resetForTesting();
    QZSpywareManager::getInstance()->clearSentRecords();
    SpywareEventTracker::getInstance()->resetMenuReportsForTesting();
    MediaPicker::setSupportedForTesting(false);
  }
  void TearDown() override {
    if (menu) menu->end(2, -1);
    menu = nullptr;
    engine = nullptr;
    MTXStoreManager::getInstance()->resetForTesting();
    MediaPicker::setSupportedForTesting(false);
  }

  SceneMenu* startMenu(int32_t param) {
    menu = new SceneMenu(engine.get());
    menu->start(param);
    return menu.get();
  }

  // Updates until the loading has handed over (or a generous limit).
  void finishLoading() {
    for (int i = 0; i < 400 && menu->getMenuState() == SceneMenu::STATE_LOADING; ++i) menu->update(100);
  }

  // Runs the engine's fade to its end; the frame's paint (no target here) marks it finished.
  void runFade() {
    for (int i = 0; i < 200 && engine->isFading(); ++i) {
      engine->advanceFade(16);
      engine->paint(nullptr);
    }
  }

  testsupport::HeldClock heldClock;
  ReferenceCountedPointer<AppEngine> engine;
  ReferenceCountedPointer<SceneMenu> menu;
};

// Arriving at the main menu sends the menu event with the slot; coming back to it from
// one of its own pages sends nothing more.
TEST_F(SceneMenuTest, ArrivingAtTheMainMenuSendsTheMenuEventOnce) {
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0");  // events are kept only then
  QZSpywareManager::getInstance()->clearSentRecords();
  auto menuEvents = [] {
    int32_t n = 0;
    for (const auto& r : QZSpywareManager::getInstance()->getSentRecords()) n += r.eventId == 442;
    return n;
  };
  startMenu(-1);
  EXPECT_EQ(menuEvents(), 0) << "not while loading";
  finishLoading();
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  EXPECT_EQ(menuEvents(), 1);
  menu->setMenuState(SceneMenu::STATE_DREAMS);
  menu->setMenuState(SceneMenu::STATE_MAIN_MENU);
  EXPECT_EQ(menuEvents(), 1);
}

TEST_F(SceneMenuTest, StartingWithMinusOneLoadsIntoTheMainMenuWithThreeItems) {
  startMenu(-1);
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_LOADING);
  EXPECT_EQ(menu->getStateAfterLoading(), SceneMenu::STATE_MAIN_MENU);
  finishLoading();
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  EXPECT_EQ(menu->getLoadingStep(), 5);
  EXPECT_EQ(menu->getLoadingProgress(), 65536);
  EXPECT_EQ(menu->getLoaderState(), SceneMenu::LOADER_DONE);
  EXPECT_NE(menu->getBackdropWorld(), nullptr) << "published with the last step";
  // No music library on this platform: dreams, options, help.
  const midp::array<int32_t>& items = menu->getMainMenuItems();
  ASSERT_EQ(items[0], 3);
  EXPECT_EQ(items[1], 2075);
  EXPECT_EQ(items[5], 2085);
  EXPECT_EQ(items[6], 2086);
  EXPECT_EQ(items[7], 2087);
  EXPECT_EQ(MTXStoreManager::getInstance()->getSdkMessageRequestCount(), 1);
}

TEST_F(SceneMenuTest, AMusicLibraryAddsItsItemAfterDreams) {
  MediaPicker::setSupportedForTesting(true);
  startMenu(-1);
  finishLoading();
  const midp::array<int32_t>& items = menu->getMainMenuItems();
  ASSERT_EQ(items[0], 4);
  EXPECT_EQ(items[5], 2085);
  EXPECT_EQ(items[6], 3237);
}

TEST_F(SceneMenuTest, StartingWith32EndsInTheCreateAPersonFlowInEditMode) {
  startMenu(32);
  finishLoading();
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
  EXPECT_EQ(menu->getPreviousState(), SceneMenu::STATE_EDIT_ENTRY);
  EXPECT_TRUE(menu->isEditMode());
  EXPECT_EQ(SpywareEventTracker::getInstance()->getZibsRememberedCount(), 1);
}

TEST_F(SceneMenuTest, PauseHoldsTheLoaderAndResumeContinuesAtTheSameStep) {
  startMenu(-1);
  LoaderGate gate;
  gate.hookInto(menu.get(), 1);
  menu->update(16);  // starts the loader
  ASSERT_TRUE(menu->hasLoaderThread());
  ASSERT_TRUE(gate.waitReached());
  menu->pause();
  EXPECT_EQ(menu->getLoaderState(), SceneMenu::LOADER_PAUSED);
  gate.release();
  // The step under way finishes; the next waits for the resume.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(menu->getLoadingStep(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(menu->getLoadingStep(), 2);
  menu->resume();
  EXPECT_EQ(menu->getLoaderState(), SceneMenu::LOADER_RUN);
  finishLoading();
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  // Out of the loading state a pause changes nothing.
  menu->pause();
  EXPECT_EQ(menu->getLoaderState(), SceneMenu::LOADER_DONE);
  menu->resume();
}

TEST_F(SceneMenuTest, EndWhileLoadingWaitsForTheStepUnderWay) {
  startMenu(-1);
  LoaderGate gate;
  gate.hookInto(menu.get(), 2);
  menu->update(16);
  ASSERT_TRUE(gate.waitReached());
  std::thread opener([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    gate.release();
  });
  menu->end(2, -1);
  opener.join();
  EXPECT_FALSE(menu->hasLoaderThread());
  EXPECT_EQ(menu->getLoadingStep(), 3) << "the backdrop step ran to its end, and no step after it";
  EXPECT_NE(menu->getBackdropWorld(), nullptr);
  menu = nullptr;
}

// A run that ends without ending its scene (its frames ran out) halts the engine: the
// menu's loader finishes the step under way and starts no other, and the program's exit
// then finds no thread of the game still running.
TEST_F(SceneMenuTest, AnEngineHaltedForExitJoinsTheLoaderOfItsScene) {
  LoaderGate gate;
  engine->setSceneFactory([this, &gate](AppEngine* app, int32_t id) -> Scene* {
    if (id != 1) return nullptr;
    menu = new SceneMenu(app);
    gate.hookInto(menu.get(), 2);
    return menu.get();
  });
  engine->requestSceneChange(1, -1);
  engine->updateScene(16);  // the menu becomes the scene and starts loading
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(engine->getCurrentScene(), menu.get());
  for (int i = 0; i < 50 && !menu->hasLoaderThread(); ++i) engine->updateScene(16);
  ASSERT_TRUE(gate.waitReached());
  std::thread opener([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    gate.release();
  });
  engine->haltForExit();
  opener.join();
  ASSERT_TRUE(menu->hasLoaderThread());
  EXPECT_EQ(menu->getLoaderState(), SceneMenu::LOADER_DONE);
  EXPECT_EQ(menu->getLoadingStep(), 3) << "the backdrop step ran to its end, and no step after it";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(menu->getLoadingStep(), 3);
  EXPECT_FALSE(engine->isLoopRunning());
  // Halting an engine whose scene is not loading has nothing to wait for.
  engine->haltForExit();
}

TEST_F(SceneMenuTest, EndBeforeTheLoaderStartedHasNothingToJoin) {
  startMenu(-1);
  EXPECT_FALSE(menu->hasLoaderThread());
  menu->end(2, -1);
  EXPECT_FALSE(menu->hasLoaderThread());
  menu = nullptr;
}

TEST_F(SceneMenuTest, EntryActionsOfTheStates) {
  startMenu(-1);
  finishLoading();
  struct Case {
    int32_t state;
    int32_t body, title;  // the dialog's texts, -1: none opened
  };
  const Case cases[] = {
      {SceneMenu::STATE_CONFIRM_DELETE, 2081, 2080},  {SceneMenu::STATE_MKZ_INTRO, 2160, 2159},
      {SceneMenu::STATE_CONFIRM_CANCEL, 2083, 2082},  {SceneMenu::STATE_CONFIRM_FINISH, 2084, 2077},
      {SceneMenu::STATE_CONFIRM_DISCARD, 3235, 3233}, {SceneMenu::STATE_CONFIRM_KEEP, 3236, 3233},
      {SceneMenu::STATE_TELEMETRY, 2125, 2121},       {SceneMenu::STATE_DREAMS, 2048, 2085},
  };
  for (const Case& c : cases) {
    menu->setMenuState(SceneMenu::STATE_MAIN_MENU);
    menu->getDialogPanel()->close();
    menu->setMenuState(c.state);
    EXPECT_EQ(menu->getMenuState(), c.state);
    EXPECT_EQ(menu->getTimeInMenuState(), 0);
    EXPECT_EQ(menu->getDialogPanel()->getTextId(), c.body) << "state " << c.state;
    EXPECT_EQ(menu->getDialogPanel()->getTitleId(), c.title) << "state " << c.state;
  }
  // Leaving: the engine is asked for the next scene.
  menu->leaveToScene(2, -1);
  EXPECT_EQ(menu->getPendingState(), SceneMenu::STATE_LEAVING);
  runFade();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_LEAVING);
  EXPECT_EQ(engine->getNextSceneId(), 2);
}

TEST_F(SceneMenuTest, AFadedSwitchDropsEventsUntilTheScreenIsBlack) {
  startMenu(-1);
  finishLoading();
  menu->setMenuStateAfterFade(SceneMenu::STATE_SLOTS);
  EXPECT_TRUE(engine->isFadingIn());
  // A second request while the fade runs does not restart it.
  engine->advanceFade(100);
  const int32_t level = engine->getFadeLevel();
  menu->setMenuStateAfterFade(SceneMenu::STATE_SLOTS);
  EXPECT_EQ(engine->getFadeLevel(), level);
  // The play button pressed during the fade is dropped.
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0x200000));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  runFade();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0x200000));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_SLOTS) << "the pending state, not the button's";
  EXPECT_EQ(menu->getPendingState(), 0);
  EXPECT_TRUE(engine->isFading()) << "and the fade back from black";
  EXPECT_FALSE(engine->isFadingIn());
}

TEST_F(SceneMenuTest, MainMenuItemsAndTheTelemetryQuestion) {
  startMenu(-1);
  finishLoading();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 2086));
  EXPECT_EQ(menu->getSharedMenuPage(), 0);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(2));  // back closes the page and re-enters 4
  EXPECT_EQ(menu->getSharedMenuPage(), -1);
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 9999));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU) << "an unknown item does nothing";
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0x400000));
  EXPECT_EQ(MTXStoreManager::getInstance()->getStoreOpenCount(), 1);

  ASSERT_FALSE(engine->isTelemetryChoiceMade());
  menu->update(900);
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  menu->update(200);
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_TELEMETRY);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(64));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
  EXPECT_TRUE(engine->isTelemetryChoiceMade());
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_ANALYTICS), 0);
  menu->update(2000);
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU) << "asked once";
}

// A tap begun on the main menu just before the usage-reports question is due belongs to
// what the finger came down on: the question waits while the finger is down and while the
// tapped button or row is at its work, and comes a second after the player is back on the
// main menu. The play button and a row of the menu window (dreams) alike.
TEST_F(SceneMenuTest, ATapUnderWayWhenTheQuestionIsDueGoesToWhatWasTapped) {
  struct Case {
    const char* what;
    bool row;  // a row of the menu window, else the play button
    int32_t after, back;  // the state the tap leads to, and the key that returns from it
  };
  const Case cases[] = {{"play button", false, SceneMenu::STATE_SLOTS, 2},
                        {"dreams row", true, SceneMenu::STATE_DREAMS, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = new AppEngine();
    startMenu(-1);
    finishLoading();
    ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
    ASSERT_FALSE(engine->isTelemetryChoiceMade());
    // Placed and taking taps as the main menu's paint leaves them.
    int32_t x = 400, y = 160;
    if (c.row) {
      menu->getMenuPanel()->paint(nullptr, true, true);
      x = menu->getMenuPanel()->getHitX() + 20;
      y = menu->getMenuPanel()->getHitY() + MenuPanel::kRowHeight / 2;
    } else {
      menu->getButton(0x200000)->paint(nullptr, x, y, 1);
    }
    menu->update(900);
    menu->handleEvent(Scene::EVENT_POINTER_PRESSED, press(x, y));
    menu->update(200);
    EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU) << "no question under a finger that is down";
    menu->handleEvent(Scene::EVENT_POINTER_RELEASED, press(x, y));
    for (int i = 0; i < 100 && menu->getMenuState() == SceneMenu::STATE_MAIN_MENU; ++i) menu->update(16);
    EXPECT_EQ(menu->getMenuState(), c.after) << "the tap did its work";
    // Back on the main menu, the question comes a second later.
    menu->handleEvent(Scene::EVENT_KEY, keyEvent(c.back));
    ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
    menu->update(900);
    EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
    menu->update(200);
    EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_TELEMETRY);
    menu->end(2, -1);
    menu = nullptr;
  }
}

TEST_F(SceneMenuTest, SlotListNavigation) {
  startMenu(-1);
  finishLoading();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0x200000));
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_SLOTS);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(2048));
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_DELETE);
  EXPECT_TRUE(menu->isSlotPickState());
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 3));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_DELETE) << "an empty slot is not deleted";
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(2));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_SLOTS);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, -1));
  EXPECT_EQ(menu->getPendingState(), 0) << "no row, no choice";
  // An empty slot: a new game, its name cleared, then the fade into create-a-person.
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 4));
  EXPECT_EQ(engine->getCurrentSlot(), 4);
  EXPECT_EQ(menu->getPendingState(), SceneMenu::STATE_MKZ_LOOKS);
  runFade();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
  EXPECT_FALSE(menu->isEditMode());
}

// Deleting asks first; yes clears the chosen slot alone, keeps that on disk and reports the
// name the slot had; no goes back to choosing.
TEST_F(SceneMenuTest, DeletingASavedGameClearsThatSlotOnDiskAndReportsItsName) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "home" / "Documents");
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({previous.bundle, (dir / "home").string()});
  for (const char* name : {"Ann", "Bo"}) {
    engine->selectSlot(name[0] == 'A' ? 2 : 4);
    ReferenceCountedPointer<midp::String> n(midp::String::fromUtf8(name));
    engine->setCurrentSlotName(n.get());
    engine->startGameInCurrentSlot();
  }
  startMenu(-1);
  finishLoading();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(0x200000));
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(2048));
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_DELETE);
  engine->selectSlot(2);  // the slot the list last showed; the chosen row must win
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 4));
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_CONFIRM_DELETE);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(64));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_DELETE) << "no: back to choosing";
  EXPECT_TRUE(engine->isSlotUsed(4));
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 4));
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(32));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_SLOTS);
  EXPECT_FALSE(engine->isSlotUsed(4));
  EXPECT_TRUE(engine->isSlotUsed(2));
  // The deleted game's file is gone; the other game's stays.
  EXPECT_FALSE(std::filesystem::exists(host::joinPath(host::documentsDirectory(), "vroxdat4")));
  EXPECT_TRUE(std::filesystem::exists(host::joinPath(host::documentsDirectory(), "vroxdat2")));
  const SpywareEventTracker::MenuReports& reports = SpywareEventTracker::getInstance()->getMenuReports();
  EXPECT_EQ(reports.gamesDeleted, 1);
  EXPECT_EQ(reports.lastDeletedSlot, 4);
  EXPECT_EQ(reports.lastDeletedName, "Bo");
  // The settings on disk say the same to the next start.
  ReferenceCountedPointer<AppEngine> next(new AppEngine());
  next->loadSettings();
  EXPECT_FALSE(next->isSlotUsed(4));
  EXPECT_TRUE(next->isSlotUsed(2));
  ASSERT_NE(next->getSlotName(2), nullptr);
  EXPECT_EQ(next->getSlotName(2)->toUtf8(), "Ann");
  menu->end(2, -1);
  menu = nullptr;
  host::setDirectoryRoots(previous);
}

TEST_F(SceneMenuTest, CreateAPersonPagesAndTheirConfirmations) {
  startMenu(-1);
  finishLoading();
  menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
  menu->update(600);
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_INTRO) << "the intro after 500 ms";
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(4));
  ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
  menu->update(600);
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS) << "the intro comes once";
  // The name page offers its confirm button only once the slot has a name.
  engine->setCurrentSlotName(new midp::String("Ann"));
  const int32_t path[][2] = {{8192, SceneMenu::STATE_MKZ_WISH},
                             {32, SceneMenu::STATE_MKZ_TRAITS},
                             {32, SceneMenu::STATE_MKZ_NAME},
                             {8192, SceneMenu::STATE_CONFIRM_FINISH},
                             {64, SceneMenu::STATE_MKZ_NAME},
                             {2, SceneMenu::STATE_MKZ_TRAITS},
                             {2, SceneMenu::STATE_MKZ_WISH},
                             {2, SceneMenu::STATE_MKZ_LOOKS},
                             {4096, SceneMenu::STATE_CONFIRM_CANCEL},
                             {64, SceneMenu::STATE_MKZ_LOOKS}};
  for (const auto& step : path) {
    menu->handleEvent(Scene::EVENT_KEY, keyEvent(step[0]));
    EXPECT_EQ(menu->getMenuState(), step[1]) << "button " << step[0];
  }
  // Confirmed finish: the Zib is reported and the game scene asked for after the fade.
  menu->setMenuState(SceneMenu::STATE_CONFIRM_FINISH);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(32));
  EXPECT_EQ(SpywareEventTracker::getInstance()->getZibsCreatedCount(), 1);
  EXPECT_EQ(menu->getPendingState(), SceneMenu::STATE_LEAVING);
}

TEST_F(SceneMenuTest, EditModeCancelAndNextAskToDiscardOrKeep) {
  startMenu(32);
  finishLoading();
  ASSERT_TRUE(menu->isEditMode());
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(4096));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_CONFIRM_DISCARD);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(64));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(8192));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_CONFIRM_KEEP);
}

TEST_F(SceneMenuTest, ChoosingAnotherLanguageSavesAndReportsItTheSameOneDoesNothing) {
  startMenu(-1);
  finishLoading();
  // Options, then its language row (item 1) opens the language list over the menu.
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 2086));
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, 1));
  ASSERT_EQ(menu->getSharedMenuPage(), 9);
  midp::TextManager* tm = menu->getTextManager();
  ASSERT_NE(tm, nullptr);
  const int32_t current = tm->getLanguageIndex();
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, current));
  EXPECT_EQ(SpywareEventTracker::getInstance()->getLanguageChangeCount(), 0);
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(Scene::KEY_LIST_SELECTION, current + 1));
  EXPECT_EQ(engine->getLanguageIndex(), current + 1);
  EXPECT_EQ(SpywareEventTracker::getInstance()->getLanguageChangeCount(), 1);
  EXPECT_EQ(menu->getSharedMenuPage(), 9) << "the list stays open";
  menu->handleEvent(Scene::EVENT_KEY, keyEvent(2));
  EXPECT_EQ(menu->getSharedMenuPage(), 0) << "back to the options";
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
}

class PromotionTest : public SceneMenuTest {
 protected:
  static MTXStoreManager::Promotion promotion(const char* message, const char* url, int32_t id,
                                              midp::Image* image = nullptr) {
    MTXStoreManager::Promotion p;
    p.image = image;
    if (message) p.message = midp::String::fromUtf8(message);
    if (url) p.url = midp::String::fromUtf8(url);
    p.id = id;
    return p;
  }
  void showMainMenu() {
    startMenu(-1);
    finishLoading();
    engine->markTelemetryChoiceMade();
  }
};

TEST_F(PromotionTest, OneTickerMessageScrollsOnceThreeRotateInOrder) {
  MTXStoreManager::getInstance()->setTickers({promotion("Hello town", "http://127.0.0.1/a", 7)});
  showMainMenu();
  menu->update(16);
  ASSERT_NE(menu->getTickerMessage(), nullptr);
  EXPECT_EQ(menu->getTickerId(), 7);
  EXPECT_EQ(menu->getTickerPiece(0)->toUtf8(), "Hello");
  EXPECT_EQ(menu->getTickerPiece(1)->toUtf8(), " town");
  const int32_t duration = menu->getTickerDuration();
  EXPECT_GE(duration, 5000);
  for (int t = 0; t < duration + 2000; t += 100) menu->update(100);
  EXPECT_LT(menu->getTickerValue(), 0.01f) << "scrolled through once, then hidden";
  for (int t = 0; t < 5000; t += 100) menu->update(100);
  EXPECT_LT(menu->getTickerValue(), 0.01f) << "and stays hidden while the menu is shown";

  std::vector<MTXStoreManager::Promotion> three;
  three.push_back(promotion("one", "http://127.0.0.1/1", 1));
  three.push_back(promotion("two", "http://127.0.0.1/2", 2));
  three.push_back(promotion("three", "http://127.0.0.1/3", 3));
  MTXStoreManager::getInstance()->setTickers(std::move(three));
  menu->end(2, -1);
  menu = nullptr;
  showMainMenu();
  std::vector<int32_t> seen;
  for (int t = 0; t < 60000 && seen.size() < 5; t += 50) {
    menu->update(50);
    if (menu->getTickerMessage() && (seen.empty() || seen.back() != menu->getTickerId()))
      seen.push_back(menu->getTickerId());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 1, 2}));
}

// The ticker's text stands still for its first 5000 ms, then scrolls out within the rest of
// its duration; a ticker with nothing left to scroll (its text measured no width, so its
// duration is 5000 ms) stands still where it can be read for the whole time it is shown.
TEST(TickerScroll, TheTextStandsStillThenScrollsOutAShortTickerStaysReadable) {
  const struct {
    int32_t time, duration;
    float scrolled;
  } kCases[] = {
      {0, 15000, 0.0f},     {5000, 15000, 0.0f}, {10000, 15000, 0.5f}, {15000, 15000, 1.0f},
      {20000, 15000, 1.0f}, {0, 5000, 0.0f},     {4999, 5000, 0.0f},   {5000, 5000, 0.0f},
      {0, 0, 0.0f},         {100, 4000, 0.0f},
  };
  for (const auto& c : kCases)
    EXPECT_FLOAT_EQ(SceneMenu::tickerScroll(c.time, c.duration), c.scrolled)
        << "at " << c.time << " ms of " << c.duration;
}

TEST_F(PromotionTest, ABannerPressSendsItsEventAndItsAddressOnlyOnceFullyIn) {
  ReferenceCountedPointer<midp::Image> image(midp::Image::createImage(120, 40));
  MTXStoreManager::getInstance()->setBanner(promotion(nullptr, "http://127.0.0.1/banner", 42, image.get()));
  showMainMenu();
  const int32_t h = menu->getCanvasHeight();
  menu->update(100);
  ASSERT_EQ(menu->getBannerImage(), image.get());
  ASSERT_LE(menu->getBannerValue(), 0.999f);
  EXPECT_FALSE(menu->handleBannerTouch(Scene::EVENT_POINTER_PRESSED, press(10, h - 5))) << "still sliding in";
  for (int i = 0; i < 30; ++i) menu->update(100);
  ASSERT_GT(menu->getBannerValue(), 0.999f);
  EXPECT_FALSE(menu->handleBannerTouch(Scene::EVENT_POINTER_PRESSED, press(10, h - 45))) << "above its top edge";
  EXPECT_FALSE(menu->handleBannerTouch(Scene::EVENT_POINTER_PRESSED, press(130, h - 5))) << "right of it";
  // Telemetry records go out once the store bridge is configured.
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0");
  EXPECT_TRUE(menu->handleBannerTouch(Scene::EVENT_POINTER_PRESSED, press(10, h - 5)));
  const auto& sent = QZSpywareManager::getInstance()->getSentRecords();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().eventId, 30011);
  EXPECT_EQ(sent.back().key1, QZSpywareManager::KEY_BANNER_ID);
  EXPECT_EQ(sent.back().value1, "42");
}

}  // namespace
