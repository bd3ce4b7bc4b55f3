// Build mode's money-moving commands on the bundle's data: a purchase into a full home and
// a save that fails take nothing and leave nothing half done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/life/LifeTestSupport.h"
#include "host/foundation/Directories.h"
#include "platform/Files.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using lifetest::GameSceneTest;

class BuildModeTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    world.resetForNewGame();
    game->setGameState(SceneGame::STATE_PLAY);
  }
  // A catalogue object the scene can place that costs something and no more than the money.
  int32_t affordableType() const {
    for (int32_t t = 0; t < world.getObjectTypeCount(); ++t) {
      const int32_t price = world.getObjectPrice(t);
      if (price > 0 && price <= state->getMoney() && !(world.getObjectFlags(t) & MapObject::DEF_PERSON) &&
          (world.getObjectFlags(t) & MapObject::DEF_PLAIN))
        return t;
    }
    return -1;
  }
};

TEST_F(BuildModeTest, BuyingIntoAFullHomeTakesNoMoneyAndSaysSo) {
  const int32_t type = affordableType();
  ASSERT_GE(type, 0);
  MapObject* marker = place(type, 4, 4);
  game->setCameraFocus(marker);
  game->setBuildSelection(type);
  // Every slot of the home taken.
  while (world.buyObject(type, 0, 0, 0) >= 0) {
  }
  const int32_t money = state->getMoney();
  const int32_t objects = game->getMapObjects()->size();
  EXPECT_FALSE(game->buyObjectAtMarker());
  EXPECT_EQ(state->getMoney(), money);
  EXPECT_EQ(game->getMapObjects()->size(), objects);
  ASSERT_FALSE(game->getRequests().empty());
  const SceneGame::Request& last = game->getRequests().back();
  EXPECT_EQ(last.what, "message");
  EXPECT_EQ(last.a, 2891);
  EXPECT_EQ(last.b, 2886);

  // With a slot free the same purchase goes through and is paid for once.
  world.sellObject(7);
  EXPECT_TRUE(game->buyObjectAtMarker());
  EXPECT_EQ(state->getMoney(), money - world.getObjectPrice(type));
  MapObject* bought = game->getCameraFocus();
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->getType(), type);
  EXPECT_EQ(bought->getSlot(), 7);
}

TEST_F(BuildModeTest, SaveAndQuitStaysInTheGameWhenTheSaveFails) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  std::filesystem::create_directories(host::documentsDirectory());
  std::vector<std::string> alerts;
  midp::ResetSaveFailedAlertForTesting();
  midp::SetSaveFailedAlertPresenter(
      [&](const std::string& title, const std::string&, const std::string&) { alerts.push_back(title); });
  app.selectSlot(0);
  {
    testsupport::FileSizeLimit cap(0);
    EXPECT_FALSE(game->saveAndQuit());
  }
  EXPECT_EQ(alerts, (std::vector<std::string>{"Save Failed"}));
  EXPECT_EQ(game->getGameState(), SceneGame::STATE_PLAY);
  EXPECT_EQ(game->getNextScene(), 0);
  // Saved, it leaves for the main menu.
  EXPECT_TRUE(game->saveAndQuit());
  EXPECT_EQ(game->getNextScene(), 1);
  EXPECT_TRUE(std::filesystem::exists(host::documentsDirectory() + std::string("/vroxdat0")));
  midp::SetSaveFailedAlertPresenter(nullptr);
  host::setDirectoryRoots(previous);
}

}  // namespace
