// The scene classes as the engine builds and drives them.
#include <gtest/gtest.h>

#include "game/scenegame/SceneGame.h"
#include "game/ui/SceneMenu.h"
#include "platform/engine/AppEngine.h"
#include "support/TestSupport.h"

using midp::ReferenceCountedPointer;

namespace {

// Scene id 1 yields a SceneMenu and id 2 a SceneGame; the second argument comes back from the
// scene as its start parameter, here 4 and then 9.
TEST(Scenes, EngineBuildsAMenuOrGameSceneForEachChange) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  ASSERT_TRUE(engine->performSceneChange(1, 4));
  auto* menu = dynamic_cast<SceneMenu*>(engine->getCurrentScene());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getSceneId(), 1);
  EXPECT_EQ(menu->getStartParam(), 4);
  EXPECT_EQ(menu->getApp(), engine.get());

  // Holding a reference keeps the old menu alive through the change; were it freed, the new scene
  // could be allocated at the same address and the pointer comparison would prove nothing.
  ReferenceCountedPointer<Scene> previous(menu);
  ASSERT_TRUE(engine->performSceneChange(1, -1));
  EXPECT_NE(engine->getCurrentScene(), previous.get()) << "every change builds a new scene";

  ASSERT_TRUE(engine->performSceneChange(2, 9));
  SceneGame* game = engine->getSceneGame();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->getStartParam(), 9);
  EXPECT_EQ(engine->getSceneMenu(), nullptr);
  EXPECT_EQ(engine->getCurrentScene(), game);
  EXPECT_FALSE(game->isCookingMiniGame());
  EXPECT_FALSE(game->isRepairingMiniGame());
  EXPECT_EQ(game->getActiveZib(), nullptr);

  // The engine is paused, not the scene, so this checks that the state reaches the current scene.
  engine->pause();
  EXPECT_TRUE(game->isPaused());
  engine->resume();
  EXPECT_FALSE(game->isPaused());
}

TEST(Scenes, ResetTouchDropsThePointerEventsStillQueued) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  ASSERT_TRUE(engine->performSceneChange(1, -1));
  // The press and the drag each add one entry, and no frame runs in between to consume them, hence
  // the count of 2.
  engine->pointerPressed(3, 4, 1, 1);
  engine->pointerDragged(5, 6, 1);
  EXPECT_EQ(engine->getPointerCount(0), 2);
  engine->getCurrentScene()->resetTouch();
  EXPECT_EQ(engine->getPointerCount(0), 0);
}

TEST(Scenes, ReturnPointWithoutATargetClearsTheTargetAndLeavesTheHouse) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  // The order matters: entering house 3 is what resets outdoor location 4 to -1.
  engine->setOutdoorLocation(4);
  engine->setCurrentHouse(3);
  EXPECT_EQ(engine->getOutdoorLocation(), -1);
  ASSERT_TRUE(engine->performSceneChange(2, -1));
  engine->saveReturnPoint(nullptr);
  EXPECT_EQ(engine->getReturnTargetId(), -1);
  EXPECT_EQ(engine->getCurrentHouse(), -1);
}

}  // namespace
