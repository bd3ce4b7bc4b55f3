// The lakeside park as the bundle compiles it (res/centralpark.m3g from
// content/models/town/centralpark.json): its fishing spots come onto the zoomed map beside
// the lake, whose tiles cannot be walked on, and a player with a fishing kit who picks "go
// fishing" on one from the action wheel walks there, turns to the water and starts the
// fishing game at that spot; without a kit nothing starts.
#include <gtest/gtest.h>

#include <vector>

#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppWorldServices.h"
#include "support/TestSupport.h"

namespace lakesidefishing {

constexpr int32_t kLakeside = 4, kGoFishing = 164, kFishingKit = 1;
constexpr int32_t kNoFishingKit = 2423;  // the message of a fishing step cancelled

// The program's map services (the bundle's scene files through the resource loader) with the
// application's place fixed at the lakeside: the fixture's engine is not the program's one.
class LakesideServices : public AppWorldServices {
 public:
  int32_t getOutdoorLocation() override { return kLakeside; }
  // The person who came along (none: -1).
  void getReturnPoint(int32_t* r) override {
    AppWorldServices::getReturnPoint(r);
    r[4] = companion;
  }
  int32_t companion = -1;
};

class LakesideFishingTest : public lifetest::GameSceneTest {
 protected:
  // The scene starts on the zoomed map of the lakeside (parameter 100) with the bundle's
  // scene files, instead of the house the shared fixture loads.
  void SetUp() override {
    previousRoots = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
    app.setRandomSeed(7);
    world.setServices(&services);
    midp::ReferenceCountedPointer<midp::DataInputStream> in(lifetest::streamOver(lifetest::bundleBytes()));
    state = std::make_unique<ZibState>(&app, &world, in.get());
    ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
    world.resetForNewGame();
    app.setTutorialDone(true);
    app.setOutdoorLocation(kLakeside);
    ASSERT_TRUE(app.performSceneChange(2, 100));
    game = app.getSceneGame();
    ASSERT_NE(game, nullptr);
    game->setSimulation(state.get());
    tickUntilLoaded();
    ASSERT_TRUE(game->isLoaded());
    acknowledgePopups();
    ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
    ASSERT_TRUE(game->isZoomMap());
    ASSERT_NE(game->getPlayerZib(), nullptr);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    state.reset();
    world.setServices(nullptr);
    host::setDirectoryRoots(previousRoots);
  }

  void acknowledgePopups() {
    for (int32_t i = 0; i < 10 && (game->isPopupShowing() || game->isHintPending()); ++i) {
      game->update(16);
      if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    }
  }
  std::vector<MapObject*> spots() const {
    std::vector<MapObject*> found;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o->getType() >= 6 && o->getType() <= 9) found.push_back(o);
    }
    return found;
  }
  // The player's choice on the spot's wheel, as a tap on the spot and one on the item.
  void chooseGoFishing(MapObject* spot) {
    game->openActionMenu(spot);
    ASSERT_TRUE(game->isActionMenuOpen());
    const midp::array<int32_t>& labels = game->getActionLabels();
    int32_t item = -1;
    for (int32_t i = 0; i < labels[0]; ++i)
      if (game->getActionCodes()[5 + i] == kGoFishing) item = i;
    ASSERT_GE(item, 0) << "the wheel of a fishing spot offers going fishing";
    const_cast<midp::array<int32_t>&>(labels)[2] = item;
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(8));
    EXPECT_FALSE(game->isActionMenuOpen());
  }
  void sendAwayVisitors() {
    const std::vector<MapObjectZib*> persons = game->getZibs();
    for (MapObjectZib* z : persons)
      if (z != game->getPlayerZib()) game->removeMapObject(z);
  }
  // Frames until the fishing game has started (false after the limit).
  bool walkUntilFishing(int32_t limit = 3000) {
    for (int32_t i = 0; i < limit && !game->isInMiniGame(); ++i) {
      game->update(16);
      // A town person who comes to the park walks up to chat, and a chat's first step stops
      // what its partner was doing: visitors are sent away so that the walk is the player's own.
      sendAwayVisitors();
      // Hints and a dream offered on the way are waved off.
      if (game->isPopupShowing() || game->getState() == SceneGame::STATE_DREAM_OFFER)
        game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    }
    return game->isInMiniGame();
  }

  testsupport::TempDir home;
  host::DirectoryRoots previousRoots;
  LakesideServices services;
};

TEST_F(LakesideFishingTest, WithoutAKitTheWalkEndsAtTheWaterWithTheMissingKitsMessage) {
  const std::vector<MapObject*> found = spots();
  ASSERT_EQ(found.size(), 4u);
  // The player starts on the start marker's tile, which must not hold the walk back.
  MapObjectZib* player = game->getPlayerZib();
  EXPECT_TRUE(world.isWalkableAt(player->getX(), player->getY()));

  ASSERT_EQ(state->getItemCount(kFishingKit), 0);
  chooseGoFishing(found[0]);
  // The order's cell in the queue shows the fishing spots' own icon, one for all four sides
  // (the icons' look is checked with the rest of the queue cells).
  for (MapObject* spot : found) {
    EXPECT_GT(world.getObjectIconId(spot->getType()), 0) << spot->getType();
    EXPECT_EQ(world.getObjectIconId(spot->getType()), world.getObjectIconId(found[0]->getType())) << spot->getType();
  }
  EXPECT_FALSE(walkUntilFishing(1500));
  EXPECT_FALSE(found[0]->isHidden());
  ASSERT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  bool told = false;
  for (const SceneGame::Request& r : game->getRequests()) told |= r.what == "message" && r.a == kNoFishingKit;
  EXPECT_TRUE(told);
}

// Every spot type, one after the other from where the last game left the player: the park's
// own spots (two south-west, two north-west) and the two types the park does not place, put
// on the lake's other shores. Each walk ends at the spot's use point with the player turned
// to the water and the game running at that spot; cancelling gives the spot back.
TEST_F(LakesideFishingTest, EverySpotTypeStartsTheFishingGameFacingTheWater) {
  const std::vector<MapObject*> found = spots();
  ASSERT_EQ(found.size(), 4u);
  for (MapObject* s : found) EXPECT_FALSE(s->isHidden());
  state->addItems(kFishingKit, 1);

  struct Row {
    int32_t type, facing;
    int32_t tileX, tileY, spotFacing;  // where the park has none of the type
  };
  const Row rows[] = {
      {9, 1, 0, 0, 0},    // SW, on the north shore: faces +y
      {7, 2, 0, 0, 0},    // NW, on the east shore: faces -x
      {6, 3, 17, 24, 1},  // NE, on the south shore: faces -y
      {8, 0, 11, 15, 0},  // SE, on the west shore: faces +x
  };
  MapObjectZib* player = game->getPlayerZib();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    MapObject* spot = nullptr;
    for (MapObject* s : found)
      if (s->getType() == row.type) spot = s;
    if (!spot) spot = game->createMapObjectOnTile(row.type, row.tileX, 0, row.tileY, row.spotFacing, -1);
    ASSERT_NE(spot, nullptr);
    int32_t use[2];
    spot->getUsePoint(use, 0);
    chooseGoFishing(spot);
    ASSERT_TRUE(walkUntilFishing()) << "player at " << (player->getX() >> 16) << "," << (player->getY() >> 16);
    EXPECT_EQ(game->getMiniGameKind(), SceneGame::MINI_GAME_FISHING);
    EXPECT_EQ(game->getMiniGameTarget(), spot);
    EXPECT_EQ(player->getX(), use[0]);
    EXPECT_EQ(player->getY(), use[1]);
    EXPECT_EQ(player->getFacing(), row.facing);
    // The water lies ahead of the player and the ground it stands on does not.
    const int32_t ahead[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    EXPECT_FALSE(world.isWalkableAt(use[0] + ahead[row.facing][0] * 0x200000, use[1] + ahead[row.facing][1] * 0x200000));
    EXPECT_TRUE(spot->isHidden());
    // Past the camera, the cancel button gives the spot back and play resumes.
    for (int32_t i = 0; i < 600 && game->getMiniGameState() == SceneGame::MG_INTRO; ++i) game->update(16);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
    EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_CANCELLED);
    EXPECT_FALSE(spot->isHidden());
    ASSERT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
    ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  }
}

// Someone who came along to the lake arrives beside the player with the want to be on their
// way later; the player's own wants are left alone.
class LakesideCompanionTest : public LakesideFishingTest {
 protected:
  void SetUp() override {
    services.companion = lifetest::RUTH;
    LakesideFishingTest::SetUp();
  }
};

TEST_F(LakesideCompanionTest, TheCompanionArrivesWantingToMoveOn) {
  MapObjectZib* companion = nullptr;
  for (MapObjectZib* z : game->getZibs())
    if (z->getSlot() == lifetest::RUTH) companion = z;
  ASSERT_NE(companion, nullptr) << "the companion is not on the map";
  EXPECT_NE(companion->getWants() & 64, 0);
  EXPECT_EQ(game->getPlayerZib()->getWants() & 64, 0);
}

}  // namespace lakesidefishing

