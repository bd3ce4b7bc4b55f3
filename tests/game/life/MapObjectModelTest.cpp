// The sample home as the map set-up builds it: every piece of furniture can be used from
// inside its room, and the map objects carry the models the scene draws.
#include <gtest/gtest.h>

#include <cmath>

#include "LifeTestSupport.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "host/foundation/Directories.h"
#include "m3g/Group.h"
#include "m3g/SkinnedMesh.h"

using namespace lifetest;

namespace {

class HomeObjectsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // Models come from the sample bundle through the game's model manager.
    previous_ = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, (home_ / "home").string()});
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    midp::ModelManager::getInstance()->setGameSources(state.get(), &world);
    world.resetForNewGame();
    for (int32_t l = 0; l < level(); ++l) ASSERT_TRUE(world.upgradeHome());
    ASSERT_TRUE(world.prepareWorldHouse(0));
    player = game->getPlayerZib();
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    if (game) {
      while (game->getMapObjects()->size() > 0)
        game->removeMapObject(game->getMapObjects()->elementAt(game->getMapObjects()->size() - 1));
      game->updateMapObjects(0);
    }
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    GameSceneTest::TearDown();
    host::setDirectoryRoots(previous_);
  }
  // The home's level the set-up builds.
  virtual int32_t level() const { return 0; }
  MapObject* find(int32_t type) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      if (game->getMapObjects()->elementAt(i)->getType() == type) return game->getMapObjects()->elementAt(i);
    return nullptr;
  }
  testsupport::TempDir home_;
  host::DirectoryRoots previous_;
  MapObjectZib* player = nullptr;
};

class HomeLevelObjectsTest : public HomeObjectsTest, public testing::WithParamInterface<int32_t> {
 protected:
  int32_t level() const override { return GetParam(); }
};

// At each level the home reaches by upgrades, every object's model file loads, every use
// point of its furniture lies in the object's room, and the player walks to it.
TEST_P(HomeLevelObjectsTest, EveryUsePointOfTheHomesFurnitureIsInsideItsRoomAndWalkedTo) {
  // Every model the home's objects ask for is in the bundle (a missing file leaves an
  // empty root).
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (midp::Model* m = o->getModel())
      EXPECT_GE(m->getGroup()->getChildCount(), 1) << "type " << o->getType() << ": its model file did not load";
  }
  int32_t checked = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    // Persons, markers and doors (used from both sides of their wall) are not furniture.
    if (o->hasDefFlag(MapObject::DEF_PERSON | MapObject::DEF_MARKER) || o->getKind() == 15 || o->getSlot() < 0)
      continue;
    const int32_t n = o->getUsePointCount();
    if (n == 0) continue;
    const int32_t room = o->getRoomIndex();
    SCOPED_TRACE(testing::Message() << "type " << o->getType() << " at (" << o->getTileX() << ", " << o->getTileY()
                                    << ") facing " << o->getFacing());
    for (int32_t u = 0; u < n; ++u) {
      int32_t p[2];
      o->getUsePoint(p, u);
      SCOPED_TRACE(testing::Message() << "use point " << u << " (" << (p[0] >> 21) << ", " << (p[1] >> 21) << ")");
      EXPECT_EQ(world.getRoomIndexAt(p[0] >> 21, p[1] >> 21), room);
      EXPECT_TRUE(world.isWalkableAt(p[0], p[1]));
      EXPECT_TRUE(player->canReach(p[0], p[1]));
      // The player walks there.
      player->startAction(WALKTO, nullptr, p[0], p[1]);
      for (int32_t t = 0; t < 30000; t += 16) {
        game->updateMapObjects(16);
        if (player->getMode() == MapObjectZib::MODE_IDLE && player->getCurrentAction() == 0) break;
      }
      EXPECT_EQ(player->getTileX(), p[0] >> 21);
      EXPECT_EQ(player->getTileY(), p[1] >> 21);
    }
    // The search the persons use finds one from where the player stands.
    EXPECT_GE(o->findBestUsePoint(player->getX(), player->getY(), true, player), 0);
    ++checked;
  }
  EXPECT_GE(checked, 12);  // the home's furniture rows with use points
}

// Every furniture model turns its front (+z in the files) towards its first use point:
// the chairs, used from their side, as much as the sofa and the bed.
TEST_F(HomeObjectsTest, FurnitureModelsFaceTheirUsePoints) {
  int32_t checked = 0, chairs = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->hasDefFlag(MapObject::DEF_PERSON | MapObject::DEF_MARKER) || o->getKind() == 15 || o->getKind() == 32 ||
        o->getUsePointCount() == 0 || !o->getModel())
      continue;
    SCOPED_TRACE(testing::Message() << "type " << o->getType() << " facing " << o->getFacing());
    o->setInView(true);
    o->updateModelTransforms();
    // The model's +z axis on the map: x from the quaternion's (x, y, z, w), map y from z.
    midp::array<float> q(4);
    o->getModel()->getGroup()->getOrientationQuat(q);
    ASSERT_NEAR(q[0], 0.0f, 1e-4f);  // turned about the vertical axis only
    ASSERT_NEAR(q[2], 0.0f, 1e-4f);
    const float fx = 2.0f * q[3] * q[1], fy = 1.0f - 2.0f * q[1] * q[1];
    int32_t p[2];
    o->getUsePoint(p, 0);
    const float dx = static_cast<float>(p[0] - o->getX()), dy = static_cast<float>(p[1] - o->getY());
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) continue;  // used where it stands (the path)
    EXPECT_GT((fx * dx + fy * dy) / len, 0.7f);
    ++checked;
    if (o->getType() == 60) ++chairs;
  }
  EXPECT_GE(checked, 10);
  EXPECT_EQ(chairs, 1);  // the comfy chair, used from its +x side at facing 0
}

INSTANTIATE_TEST_SUITE_P(Levels, HomeLevelObjectsTest, testing::Values(0, 1, 2));

TEST_F(HomeObjectsTest, FurnitureAndPersonsCarryModelsPlacedWhereTheyStand) {
  constexpr int32_t kSofaRetro = 108, kCoffeeMachineFun = 65, kBenchtop = 47;
  MapObject* sofa = find(kSofaRetro);
  ASSERT_NE(sofa, nullptr);
  midp::Model* model = sofa->getModel();
  ASSERT_NE(model, nullptr) << "the sofa has no model";
  midp::Group* root = model->getGroup();
  EXPECT_EQ(root->getChildCount(), 1) << "the sofa's file did not load";
  ASSERT_NE(root->getParent(), nullptr) << "the model hangs in the world's scene";

  // Placed at the footprint's centre (a 2 x 1 sofa facing 0 is offset half a tile in x),
  // shown only while in view and not hidden.
  sofa->setInView(true);
  sofa->updateModelTransforms();
  float t[4] = {};
  root->getTranslationRaw(t);
  EXPECT_FLOAT_EQ(t[0], static_cast<float>(sofa->getX() + sofa->getModelOffsetX()) / 65536.0f);
  EXPECT_FLOAT_EQ(t[2], static_cast<float>(sofa->getY() + sofa->getModelOffsetY()) / 65536.0f);
  EXPECT_EQ(sofa->getModelOffsetX(), -0x100000);
  EXPECT_TRUE(root->isRenderingEnabled());
  sofa->hide();
  sofa->updateModelTransforms();
  EXPECT_FALSE(root->isRenderingEnabled());
  sofa->show();
  sofa->setInView(false);
  sofa->updateModelTransforms();
  EXPECT_FALSE(root->isRenderingEnabled());

  // The coffee machine stands on the benchtop's surface, not on the floor.
  MapObject* bench = find(kBenchtop);
  MapObject* coffee = find(kCoffeeMachineFun);
  ASSERT_TRUE(bench && coffee);
  int32_t top[3];
  bench->getAttachPoint(top, 0);
  EXPECT_GT(top[1], 20 * 65536);
  EXPECT_EQ(coffee->getElevation(), top[1]);

  // The player is its assembled person with the tazlet above; a resident is a person too.
  midp::Model* body = player->getModel();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->getGroup()->getChildCount(), 1);
  EXPECT_NE(midp::SkinnedMesh::cast(body->getGroup()->getChild(0)), nullptr);
  ASSERT_NE(player->getModelAt(2), nullptr);
  EXPECT_EQ(player->getModelAt(2)->getModelId(), 169);
  MapObjectZib* tom = placeZib(TOM, -1, -2);
  ASSERT_NE(tom->getModel(), nullptr);
  EXPECT_EQ(tom->getModelAt(2), nullptr);

  // Leaving the map takes the models out of the scene.
  midp::ReferenceCountedPointer<midp::Group> held(root);
  game->removeMapObject(sofa);
  EXPECT_EQ(sofa->getModel(), nullptr);
  EXPECT_EQ(held->getParent(), nullptr);
  game->updateMapObjects(16);
}

}  // namespace
