// The sample home as the map set-up builds it: every piece of furniture can be used from
// inside its room, and the map objects carry the models the scene draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "LifeTestSupport.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/world/Room.h"
#include "game/world/WorldNames.h"
#include "host/foundation/Directories.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "runtime/VectorSE.h"

using namespace lifetest;

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace mapobjectmodeltest {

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
    removeAllMapObjects();
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    GameSceneTest::TearDown();
    host::setDirectoryRoots(previous_);
  }
  // The home's level the set-up builds.
  virtual int32_t level() const { return 0; }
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
    if (midp::Model* m = o->getModel()) {
      EXPECT_GE(m->getGroup()->getChildCount(), 1) << "type " << o->getType() << ": its model file did not load";
    }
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

// The play camera looking at a map point from the given distance.
void lookAt(ZibWorld& world, int32_t x, int32_t y, float distance, float yaw) {
  world.setViewport(0, 0, 480, 320);
  world.setCameraTargetX(static_cast<float>(x) / 65536.0f);
  world.setCameraTargetY(0);
  world.setCameraTargetZ(static_cast<float>(y) / 65536.0f);
  world.setCameraPitch(45);
  world.setCameraYaw(yaw);
  world.setCameraDistance(distance);
  world.updateCameraTransform();
}

// A tap anywhere up a tall piece, from its foot to its top, picks it, near and far: its pick
// point stands in its middle, not at its foot.
TEST_F(HomeObjectsTest, ATapFromATallPiecesFootToItsTopPicksIt) {
  const struct {
    const char* type;
    float top;  // the model's height
  } pieces[] = {
      {"FRIDGE_CHEAP", 62},     {"FRIDGE_BASIC", 64},         {"FRIDGE_FUN", 64},
      {"LAMP_TALL_RETRO", 62},  {"LAMP_TALL_MISSION", 62},    {"LAMP_TALL_FUN", 64},
      {"LAMP_TALL_MODERN", 64}, {"BOOKCASE_CHEAP", 56},       {"BOOKCASE_MODERN", 64},
      {"SHOWER_BASIC", 74},     {"SHOWER_LOFT", 74},          {"PLANT_TREE_SILVERBIRCH", 86},
      {"PLANT_TREE_TALLFIR", 90}, {"PLANT_TREE_CHERRYBLOSSOM", 74},
  };
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece.type);
    int32_t type = -1;
    for (int32_t t = 0; t < world.getObjectTypeCount() && type < 0; ++t)
      if (std::string(kObjectTypeNames[t]) == piece.type) type = t;
    ASSERT_GE(type, 0);
    // In the garden, away from the house's own pieces.
    MapObject* o = game->createMapObjectOnTile(type, 12, 0, 12, 0, -1);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->getModel(), nullptr);
    o->setInView(true);
    o->updateModelTransforms();
    // The footprint's middle, where the model stands.
    const int32_t x = o->getX() - (((o->getFootprintWidth() - 1) << 21) >> 1);
    const int32_t y = o->getY() - (((o->getFootprintDepth() - 1) << 21) >> 1);
    for (float distance : {200.0f, 371.0f, 750.0f}) {
      lookAt(world, x, y, distance, 0);
      for (float height : {0.1f * piece.top, 0.5f * piece.top, 0.9f * piece.top}) {
        midp::array<int32_t> at(3);
        world.worldToScreen(at, x, static_cast<int32_t>(height * 65536.0f), y);
        EXPECT_EQ(game->pickObjectAt(at[0], at[1], 0), o) << "distance " << distance << " height " << height;
      }
    }
    game->removeMapObject(o);
    game->updateMapObjects(16);
  }
}

// Every piece for sale is drawn the size of the floor it takes: its model spans more than
// all but one of its footprint's tiles along each side and stays within the footprint (a
// few units of overhang aside), so a large piece is not drawn as a smaller one.
TEST_F(HomeObjectsTest, EveryPieceForSaleIsDrawnTheSizeOfItsFootprint) {
  constexpr int32_t kTile = 32, kOverhang = 8;
  int32_t checked = 0;
  for (int32_t type = 0; type < world.getObjectTypeCount(); ++type) {
    if (world.getObjectPrice(type) <= 0 || world.getObjectModelId(type) < 0) continue;
    if (world.getObjectFlags(type) & OBJECT_FLAG_SURFACE_ITEM) continue;
    if (world.getObjectKind(type) == 15 || world.getObjectKind(type) == 32) continue;  // in a wall, across it
    SCOPED_TRACE(kObjectTypeNames[type]);
    MapObject* o = game->createMapObjectOnTile(type, 12, 0, 12, 0, -1);  // in the garden, facing 0
    ASSERT_NE(o, nullptr);
    if (!o->getModel()) {
      game->removeMapObject(o);
      continue;
    }
    o->setInView(true);
    o->updateModelTransforms();
    midp::Group* root = o->getModel()->getGroup();
    int32_t b[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
    midp::ModelManager::computeSceneBounds(b, root, root->getParent());
    const float minX = b[0] / 65536.0f, maxX = b[3] / 65536.0f, minY = b[2] / 65536.0f, maxY = b[5] / 65536.0f;
    const int32_t w = o->getFootprintWidth(), d = o->getFootprintDepth();
    const float left = static_cast<float>((o->getTileX() - w + 1) * kTile), right = static_cast<float>((o->getTileX() + 1) * kTile);
    const float near = static_cast<float>((o->getTileY() - d + 1) * kTile), far = static_cast<float>((o->getTileY() + 1) * kTile);
    EXPECT_GT(maxX - minX, static_cast<float>((w - 1) * kTile)) << w << " tiles wide, drawn " << maxX - minX;
    EXPECT_GT(maxY - minY, static_cast<float>((d - 1) * kTile)) << d << " tiles deep, drawn " << maxY - minY;
    EXPECT_GE(minX, left - kOverhang);
    EXPECT_LE(maxX, right + kOverhang);
    EXPECT_GE(minY, near - kOverhang);
    EXPECT_LE(maxY, far + kOverhang);
    ++checked;
    game->removeMapObject(o);
    game->updateMapObjects(16);
  }
  EXPECT_GT(checked, 60);
}

// A tap on the floor beside a door or in front of it is not a tap on the door (it walks
// there), from near and far and from every side; a tap on the door's leaf is. (The floor
// behind the door, farther from the camera, lies under its leaf as drawn.)
TEST_F(HomeObjectsTest, ATapOnTheFloorBesideADoorDoesNotPickTheDoor) {
  int32_t doors = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* door = game->getMapObjects()->elementAt(i);
    if (door->getKind() != 15) continue;
    ++doors;
    door->setInView(true);
    door->updateModelTransforms();
    const int32_t tx = door->getTileX(), ty = door->getTileY();
    for (float distance : {200.0f, 371.0f, 750.0f})
      for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(testing::Message() << "door type " << door->getType() << " on " << tx << "," << ty << ", distance "
                                        << distance << ", yaw " << yaw);
        lookAt(world, door->getX(), door->getY(), distance, yaw);
        midp::array<int32_t> at(3);
        world.worldToScreen(at, door->getX(), 0, door->getY());
        const int32_t doorDepth = at[2];
        for (int32_t dx = -1; dx <= 1; ++dx)
          for (int32_t dy = -1; dy <= 1; ++dy) {
            if ((dx == 0) == (dy == 0)) continue;  // the four tiles beside the door's own
            const int32_t fx = tx + dx, fy = ty + dy;
            if (!world.isTileWalkable(fx, fy)) continue;
            world.worldToScreen(at, ZibWorld::tileCenterX(fx), 0, ZibWorld::tileCenterY(fy));
            if (at[2] < 0 || at[2] > doorDepth) continue;
            EXPECT_NE(game->pickObjectAt(at[0], at[1], 0), door) << "the floor of tile " << fx << "," << fy;
          }
        // The leaf, halfway up and near its top.
        for (float height : {23.0f, 40.0f}) {
          world.worldToScreen(at, door->getX(), static_cast<int32_t>(height * 65536.0f), door->getY());
          EXPECT_EQ(game->pickObjectAt(at[0], at[1], 0), door) << "the leaf at height " << height;
        }
      }
  }
  EXPECT_EQ(doors, 2);
}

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
  // Its timer runs with the frames (the gem spins and scrolls).
  const int32_t tazlet = player->getModelAt(2)->getTazletTimer();
  player->update(40);
  EXPECT_EQ(player->getModelAt(2)->getTazletTimer(), tazlet + 40 > 10000 ? tazlet + 40 - 10000 : tazlet + 40);
  MapObjectZib* tom = placeZib(TOM, -1, -2);
  ASSERT_NE(tom->getModel(), nullptr);
  EXPECT_EQ(tom->getModelAt(2), nullptr);

  // Reflective surfaces: the environment map follows the placement and the camera.
  int32_t reflective = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    midp::Texture2D* env = o->getModel() ? o->getModel()->getEnvMapTexture() : nullptr;
    if (!env) continue;
    SCOPED_TRACE(testing::Message() << "type " << o->getType());
    midp::ReferenceCountedPointer<midp::Transform> t(new midp::Transform());
    env->setTransform(t.get());
    o->updateModelTransforms();
    env->getCompositeTransform(t.get());
    float m[16];
    t->get(m);
    EXPECT_NE(m[3], 0.0f) << "the texture transform was set";
    ++reflective;
  }
  EXPECT_GE(reflective, 1);

  // Leaving the map takes the models out of the scene.
  midp::ReferenceCountedPointer<midp::Group> held(root);
  game->removeMapObject(sofa);
  EXPECT_EQ(sofa->getModel(), nullptr);
  EXPECT_EQ(held->getParent(), nullptr);
  game->updateMapObjects(16);
}

// A point given in a node's own frame, in map units of the scene the model hangs in.
std::array<float, 3> scenePoint(midp::Node* node, midp::Node* scene, float x, float y, float z) {
  midp::ReferenceCountedPointer<midp::Transform> t(new midp::Transform());
  EXPECT_TRUE(node->getTransformTo(scene, t.get()));
  float v[4] = {x, y, z, 1};
  t->transformRaw(v, 4);
  return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

// The person models' posture animations pose the skeleton the scene draws: the hips come
// down onto a seat, into a bath or over a bed (lying, the body pitched a quarter turn),
// the legs swing while walking and come forward when seated; a transition runs between
// its two stances.
TEST_F(HomeObjectsTest, PostureAnimationsPoseThePersonsSkeleton) {
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;

  midp::Model* body = player->getModel();
  ASSERT_NE(body, nullptr);
  auto* mesh = midp::SkinnedMesh::cast(body->getGroup()->getChild(0));
  ASSERT_NE(mesh, nullptr);
  midp::Node* hips = midp::Node::cast(mesh->getSkeleton()->find(800));
  midp::Node* leg = midp::Node::cast(mesh->getSkeleton()->find(806));
  ASSERT_TRUE(hips && leg);
  // The angle (degrees) a bone is turned by, and the height of the hips.
  auto turn = [](midp::Node* n) {
    midp::array<float> q(4);
    n->getOrientationQuat(q);
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q[3]))) * 180.0f / 3.14159265f;
  };
  auto hipsHeight = [&] {
    float t[3] = {};
    hips->getTranslationRaw(t);
    return t[1];
  };
  struct Case {
    int32_t index, ms;  // posture animation and time into it
    float hipsLow, hipsHigh, hipsTurn, legLow, legHigh;
  };
  const Case cases[] = {
      {1, 400, 27.5f, 28.5f, 0, 0, 2},      // standing
      {0, 250, 27.5f, 28.5f, 0, 15, 30},    // walking: a step a quarter into the cycle
      {31, 400, 15.5f, 16.5f, 0, 85, 95},   // seated
      {30, 600, 18, 26, 0, 30, 70},         // sitting down, halfway
      {70, 400, 7.5f, 8.5f, 0, 85, 95},     // in the bath
      {22, 400, 21.5f, 22.5f, 90, 0, 2},    // lying on a bed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    player->playPostureAnim(104);  // each case starts its animation afresh
    player->playPostureAnim(c.index);
    ASSERT_TRUE(player->isBodyAnimPlaying()) << "no 3D animation for the index";
    player->updateAnimation(c.ms);
    EXPECT_GE(hipsHeight(), c.hipsLow);
    EXPECT_LE(hipsHeight(), c.hipsHigh);
    EXPECT_NEAR(turn(hips), c.hipsTurn, 2.0f);
    EXPECT_GE(turn(leg), c.legLow);
    EXPECT_LE(turn(leg), c.legHigh);
  }
}

// The player's tazlet hangs 25 units over its head in the scene, whichever way the player
// faces and whatever its posture: lying on a bed the head is far from the feet.
TEST_F(HomeObjectsTest, TheTazletHangsOverThePlayersHead) {
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  midp::Model* body = player->getModel();
  midp::Model* marker = player->getModelAt(2);
  ASSERT_TRUE(body && marker);
  midp::Node* head = midp::Node::cast(body->getGroup()->find(702));
  midp::Node* anchor = marker->getNode(703);
  ASSERT_TRUE(head && anchor) << "the head node or the tazlet's anchor is missing";
  midp::Node* scene = body->getGroup()->getParent();
  ASSERT_NE(scene, nullptr);
  struct Case {
    int32_t posture, facing;
  } cases[] = {{1, 0}, {22, 0}, {22, 1}, {22, 2}, {31, 3}};  // standing, lying, seated
  player->setInView(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "posture " << c.posture << ", facing " << c.facing);
    player->setFacing(c.facing);
    for (int32_t ms = 0; ms < 3000 && player->getFacingAngle() != MapObject::facingToAngle(c.facing); ms += 16)
      player->update(16);  // the frame's animation step (the timer) comes before the placement
    ASSERT_EQ(player->getFacingAngle(), MapObject::facingToAngle(c.facing));
    player->playPostureAnim(104);
    player->playPostureAnim(c.posture);
    player->updateAnimation(400);
    player->update(16);
    player->updateModelTransforms();
    const auto h = scenePoint(head, scene, 0, 0, 0);
    const auto a = scenePoint(anchor, scene, 0, 0, 0);
    EXPECT_NEAR(a[0], h[0], 0.5f);
    EXPECT_NEAR(a[1], h[1] + 25.0f, 0.5f);
    EXPECT_NEAR(a[2], h[2], 0.5f);
    if (c.posture == 22) {
      // Lying, the head is well away from the point the person stands on.
      const auto feet = scenePoint(body->getGroup(), scene, 0, 0, 0);
      EXPECT_GT(std::hypot(h[0] - feet[0], h[2] - feet[2]), 5.0f);
    }
  }
}

// The dining chair's use point lies ahead of its facing, the sofa's to the side (its front):
// from each of the four ways a person can stand there, it sits down facing the seat's
// front on the tile it stood on, and its hips are drawn over the seat, not beside it.
TEST_F(HomeObjectsTest, ASeatedPersonKeepsItsTileWithItsBackToTheSeatAndIsDrawnOnIt) {
  constexpr int32_t kFrame = 16, kDiningChair = 55, kSofaRetro = 108, kSitChair = 156, kSitCouch = 155;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  // The map tile under a person's hips as the scene draws them.
  auto hipsTile = [](MapObjectZib* zib) {
    zib->setInView(true);
    zib->updateModelTransforms();
    midp::Model* body = zib->getModel();
    auto* mesh = body ? midp::SkinnedMesh::cast(body->getGroup()->getChild(0)) : nullptr;
    midp::Node* hips = mesh ? midp::Node::cast(mesh->getSkeleton()->find(800)) : nullptr;
    if (!hips) return std::make_pair(INT32_MIN, INT32_MIN);
    const auto at = scenePoint(hips, body->getGroup()->getParent(), 0, 0, 0);
    return std::make_pair(static_cast<int32_t>(std::floor(at[0] / 32.0f)),
                          static_cast<int32_t>(std::floor(at[2] / 32.0f)));
  };
  auto covers = [](MapObject* o, int32_t tx, int32_t ty) {
    return o->getTileX() - o->getFootprintWidth() < tx && tx <= o->getTileX() &&
           o->getTileY() - o->getFootprintDepth() < ty && ty <= o->getTileY();
  };
  MapObject* chair = nullptr;
  for (int32_t ty = -3; ty <= 1 && !chair; ++ty)
    for (int32_t tx = -4; tx <= 1 && !chair; ++tx) {
      MapObject* o = game->createMapObjectOnTile(kDiningChair, tx, 0, ty, 1, -1);
      if (!o) continue;
      int32_t p[2];
      o->getUsePoint(p, 0);
      if (world.canStep(p[0], p[1], o->getX(), o->getY()))
        chair = o;
      else
        game->removeMapObject(o);
    }
  ASSERT_NE(chair, nullptr);
  MapObject* sofa = find(kSofaRetro);
  ASSERT_NE(sofa, nullptr);
  EXPECT_EQ(chair->getFrontFacing(), chair->getFacing());
  EXPECT_EQ(sofa->getFrontFacing(), (sofa->getFacing() + 1) & 3);

  struct Seat {
    MapObject* seat;
    int32_t action;
  } seats[] = {{chair, kSitChair}, {sofa, kSitCouch}};
  for (const Seat& s : seats) {
    const int32_t front = s.seat->getFrontFacing();
    int32_t p[2];
    s.seat->getUsePoint(p, 0);
    for (int32_t turn = 0; turn < 4; ++turn) {
      SCOPED_TRACE(testing::Message()
                   << "seat type " << s.seat->getType() << ", standing turned " << turn << " from its front");
      MapObjectZib* ruth = placeZib(RUTH, p[0] >> 21, p[1] >> 21);
      ruth->setFacing((front + turn) & 3);
      ruth->startAction(s.action, s.seat, 0, 0);
      for (int32_t ms = 0;
           ms < 6000 && !(ruth->getPosture() == 1 && ruth->getMode() == MapObjectZib::MODE_IDLE);
           ms += kFrame)
        game->updateMapObjects(kFrame);
      ASSERT_EQ(ruth->getPosture(), 1);
      EXPECT_EQ(ruth->getMode(), MapObjectZib::MODE_IDLE);
      EXPECT_EQ(ruth->getTileX(), p[0] >> 21);
      EXPECT_EQ(ruth->getTileY(), p[1] >> 21);
      EXPECT_EQ(ruth->getFacing(), front);
      const int32_t bx = ruth->getTileX() - MapObject::rotateVecX(1, 0, front);
      const int32_t by = ruth->getTileY() - MapObject::rotateVecY(1, 0, front);
      EXPECT_TRUE(covers(s.seat, bx, by)) << "the tile behind the seated person";
      EXPECT_EQ(hipsTile(ruth), std::make_pair(bx, by));
      ruth->occupy(nullptr);  // the next case stands on the same point
      game->removeMapObject(ruth);
      game->updateMapObjects(kFrame);
    }
  }
}

// A piece that hangs on a wall (the wall phone) faces away from the wall it needs: placed in
// each facing build mode offers it somewhere in the home, the wall runs behind its tile, its
// model is drawn with its back to that wall, it is used from the tile in front of it, and its
// pick point is up at the piece's height over its own tile, not on the floor.
TEST_F(HomeObjectsTest, AWallPieceHangsOnTheWallBehindItAndIsUsedAndPickedFromTheFront) {
  int32_t pieces = 0;
  for (int32_t type = 0; type < world.getObjectDefCount(); ++type) {
    if (!(world.getObjectFlags(type) & OBJECT_FLAG_WALL_MOUNTED)) continue;
    ++pieces;
    for (int32_t f = 0; f < 4; ++f) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", facing " << f);
      int32_t tx = 0, ty = 0;
      bool offered = false;
      for (int32_t y = -8; y <= 8 && !offered; ++y)
        for (int32_t x = -8; x <= 8 && !offered; ++x)
          if (world.getFreeFacings(type, x, y) & (1 << f)) tx = x, ty = y, offered = true;
      ASSERT_TRUE(offered) << "no place for this facing in the home";
      MapObject* o = game->createMapObjectOnTile(type, tx, 0, ty, f, -1);
      ASSERT_NE(o, nullptr);
      const int32_t dx = MapObject::rotateVecX(1, 0, f), dy = MapObject::rotateVecY(1, 0, f);
      const int32_t at[2] = {o->getX(), o->getY()};
      const int32_t behind[2] = {at[0] - (dx << 21), at[1] - (dy << 21)};
      EXPECT_TRUE(o->hasWallSupport());
      EXPECT_FALSE(world.canStep(at[0], at[1], behind[0], behind[1])) << "no wall behind (" << tx << ", " << ty << ")";
      EXPECT_EQ(o->getFrontFacing(), f) << "the model turned from its wall";
      int32_t use[2];
      o->getUsePoint(use, 0);
      EXPECT_EQ(use[0] >> 21, tx + dx);
      EXPECT_EQ(use[1] >> 21, ty + dy);
      int32_t pick[3];
      o->getPickPoint(pick, 0);
      EXPECT_GT(pick[1], 16 << 16) << "the pick point on the floor";
      EXPECT_EQ(pick[0] >> 21, tx) << "the pick point off its tile";
      EXPECT_EQ(pick[2] >> 21, ty) << "the pick point off its tile";
      game->removeMapObject(o);
      game->updateMapObjects(16);
    }
  }
  EXPECT_GE(pieces, 1);
}

// A person seated on the sofa is picked by a tap on her body as drawn, her hips or her head,
// from near and far and from every side; the sofa's free seat still picks the sofa. Before,
// her one pick point was the floor point she stood on to sit down, which is also one of the
// sofa's pick points, so every tap on her went to the sofa listed before her.
TEST_F(HomeObjectsTest, ATapOnASeatedPersonPicksHerNotTheSeat) {
  constexpr int32_t kFrame = 16, kSofaRetro = 108, kSitCouch = 155;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  MapObject* sofa = find(kSofaRetro);
  ASSERT_NE(sofa, nullptr);
  ASSERT_GE(sofa->getUsePointCount(), 2);
  int32_t seat[2], free[2];
  sofa->getUsePoint(seat, 0);
  sofa->getUsePoint(free, 1);
  MapObjectZib* kia = placeZib(KIA, seat[0] >> 21, seat[1] >> 21);
  kia->startAction(kSitCouch, sofa, 0, 0);
  for (int32_t ms = 0; ms < 6000 && !(kia->getPosture() == 1 && kia->getMode() == MapObjectZib::MODE_IDLE);
       ms += kFrame)
    game->updateMapObjects(kFrame);
  ASSERT_EQ(kia->getPosture(), 1);
  kia->setInView(true);
  sofa->setInView(true);
  kia->updateModelTransforms();
  midp::Model* body = kia->getModel();
  ASSERT_NE(body, nullptr);
  auto* mesh = midp::SkinnedMesh::cast(body->getGroup()->getChild(0));
  ASSERT_NE(mesh, nullptr);
  midp::Node* scene = body->getGroup()->getParent();
  for (float distance : {250.0f, 500.0f, 750.0f})
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
      lookAt(world, sofa->getX(), sofa->getY(), distance, yaw);
      midp::array<int32_t> at(3);
      for (int32_t bone : {800, 702}) {
        const auto p = scenePoint(midp::Node::cast(mesh->getSkeleton()->find(bone)), scene, 0, 0, 0);
        world.worldToScreen(at, static_cast<int32_t>(p[0] * 65536.0f), static_cast<int32_t>(p[1] * 65536.0f),
                            static_cast<int32_t>(p[2] * 65536.0f));
        if (at[2] < 0) continue;
        EXPECT_EQ(game->pickObjectAt(at[0], at[1], 0), kia)
            << "bone " << bone << ", distance " << distance << ", yaw " << yaw;
      }
      // Seen along the sofa's length (yaw 90 and 270) the free seat lies over her on the screen.
      if (yaw == 90.0f || yaw == 270.0f) continue;
      world.worldToScreen(at, free[0], 0, free[1]);
      EXPECT_EQ(game->pickObjectAt(at[0], at[1], 0), sofa) << "the free seat, distance " << distance << ", yaw " << yaw;
    }
  kia->occupy(nullptr);
}

// A door or window shows its inner faces (2006) to the room of its own tile and its outer
// faces (2007) to the tile behind it along its axis, as its light is chosen, at every
// facing; before, facings 2 and 3 showed them the other way round.
TEST_F(HomeObjectsTest, DoorFacesLookIntoTheRoomsTheirLightComesFrom) {
  constexpr int32_t kDoorCheap = 70, kTx = 12, kTy = 12;
  for (int32_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    MapObject* door = game->createMapObjectOnTile(kDoorCheap, kTx, 0, kTy + 3 * f, f, -1);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->getModel(), nullptr);
    door->setInView(true);
    door->updateModelTransforms();
    midp::Node* scene = door->getModel()->getGroup()->getParent();
    midp::Node* inner = door->getModel()->getNode(2006);
    midp::Node* outer = door->getModel()->getNode(2007);
    ASSERT_TRUE(scene && inner && outer);
    // The panels lie a unit either side of the door's plane (x 0 .. 1.5 inside, -1.5 .. 0 out).
    const auto in = scenePoint(inner, scene, 0.75f, 20, 0), out = scenePoint(outer, scene, -0.75f, 20, 0);
    auto tile = [](float v) { return static_cast<int32_t>(std::floor(v / 32.0f)); };
    const int32_t ty = kTy + 3 * f;
    EXPECT_EQ(tile(in[0]), kTx);
    EXPECT_EQ(tile(in[2]), ty);
    EXPECT_EQ(tile(out[0]), (f & 1) == 0 ? kTx - 1 : kTx);
    EXPECT_EQ(tile(out[2]), (f & 1) == 0 ? ty : ty - 1);
  }
}

// Pieces placed against another object show their joining part on that side: nodes 2001,
// 2003, 2002 and 2004 for the sides facing + 0, 1, 2, 3; a wall between does not join.
TEST_F(HomeObjectsTest, PiecesShowTheirJoinsTowardsNeighbours) {
  constexpr int32_t kBenchtop = 47, kTx = 20, kTy = -28;
  struct Case {
    int32_t facing, dx, dy;  // the neighbour's tile from the piece's
    int32_t shown;           // the one join node shown
  };
  const Case cases[] = {{0, -1, 0, 2001}, {0, 1, 0, 2002}, {0, 0, -1, 2003}, {1, -1, 0, 2004}, {2, -1, 0, 2002},
                        {3, 0, 1, 2001}};
  int32_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row);
    const int32_t tx = kTx, ty = kTy + 4 * row++;
    ASSERT_NE(game->createMapObjectOnTile(kBenchtop, tx + c.dx, 0, ty + c.dy, 0, -1), nullptr);
    midp::ReferenceCountedPointer<MapObject> piece(new MapObject(&app));
    piece->init(kBenchtop, ZibWorld::tileCenterX(tx), 0, ZibWorld::tileCenterY(ty), c.facing, -1);
    midp::ReferenceCountedPointer<midp::Group> parts(new midp::Group());
    for (int32_t id : {2001, 2002, 2003, 2004}) {
      midp::ReferenceCountedPointer<midp::Group> part(new midp::Group());
      part->setUserID(id);
      parts->addChild(part.get());
    }
    piece->attachNode(parts.get());
    game->addMapObject(piece.get());
    for (int32_t id : {2001, 2002, 2003, 2004})
      EXPECT_EQ(piece->getModel()->getNode(id)->isRenderingEnabled(), id == c.shown) << id;
  }
}

// The first mesh of a subtree, in child order.
midp::Mesh* firstMesh(midp::Node* node) {
  if (midp::Mesh* m = midp::Mesh::cast(node)) return m;
  if (midp::Group* g = midp::Group::cast(node))
    for (int32_t i = 0; i < g->getChildCount(); ++i)
      if (midp::Mesh* m = firstMesh(g->getChild(i))) return m;
  return nullptr;
}

// Showing a state of a sample lamp, sofa, bed, wall phone or door: only the state's variant
// draws, the use points come from that variant and stand where they stood, and the door's
// faces still take the light of their rooms.
TEST_F(HomeObjectsTest, ShownStatesKeepTheUsePointsAndFacesOfTheObject) {
  constexpr int32_t kLampTallRetro = 90, kSofaModern = 112, kBedCheap = 39, kWallphone = 132, kDoorCheap = 70;
  struct Case {
    int32_t type;
    bool lamp;         // switched on and off instead of shown directly
    int32_t variants;  // how many of 1100, 1101, 1107, 1108 the model has
  };
  const Case cases[] = {{kLampTallRetro, true, 2},
                        {kSofaModern, false, 4},
                        {kBedCheap, false, 2},
                        {kWallphone, false, 0},
                        {kDoorCheap, false, 0}};
  using Point = std::vector<int32_t>;
  int32_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MapObject* o = game->createMapObjectOnTile(c.type, 16, 0, 12 + 4 * row++, 0, -1);
    ASSERT_NE(o, nullptr);
    midp::Model* model = o->getModel();
    ASSERT_NE(model, nullptr);
    auto attachPoints = [&] {
      std::vector<Point> out;
      for (int32_t i = 0; i < o->getAttachPointCount(); ++i) {
        int32_t p[3];
        o->getAttachPoint(p, i);
        out.push_back(Point(p, p + 3));
      }
      return out;
    };
    const std::vector<Point> before = attachPoints();
    const int32_t usePoints = model->getUsePointCount();
    int32_t variants = 0;
    for (int32_t id : {1100, 1101, 1107, 1108}) variants += model->getNode(id) ? 1 : 0;
    EXPECT_EQ(variants, c.variants);
    std::vector<int32_t> faces;
    for (int32_t id : {2006, 2007})
      if (model->getNode(id)) faces.push_back(id);
    EXPECT_EQ(!faces.empty(), c.type == kDoorCheap);

    const std::vector<int32_t> states =
        c.lamp ? std::vector<int32_t>{1100, 1101, 1100} : std::vector<int32_t>{1101, 1108, 1107, 1100};
    for (int32_t state : states) {
      SCOPED_TRACE(state);
      if (c.lamp)
        state == 1100 ? o->switchOn() : o->switchOff();
      else
        o->showStateNode(state);
      midp::Node* variant = model->getNode(state);
      for (int32_t id : {1100, 1101, 1107, 1108})
        if (midp::Node* n = model->getNode(id)) {
          EXPECT_EQ(n->isRenderingEnabled(), id == state) << id;
        }
      EXPECT_EQ(model->getUsePointCount(), usePoints);
      EXPECT_EQ(attachPoints(), before);
      for (int32_t id = 1050; id <= 1059; ++id) {
        midp::Node* n = model->getNode(id);
        if (!n || !variant) continue;
        bool below = false;
        for (midp::Node* p = n; p && !below; p = p->getParent()) below = p == variant;
        EXPECT_TRUE(below) << "use point " << id << " comes from the shown variant";
      }
      for (int32_t id : faces) {
        midp::Mesh* panel = firstMesh(model->getNode(id));
        ASSERT_NE(panel, nullptr) << id;
        panel->getVertexBuffer()->setDefaultColor(0x010203);
        o->updateLight();
        EXPECT_NE(panel->getVertexBuffer()->getDefaultColor() & 0xFFFFFF, 0x010203)
            << "face " << id << " is lit";
      }
    }
  }
}

}  // namespace mapobjectmodeltest

using namespace mapobjectmodeltest;

// A loaded object model: the file's tree under the node (a missing file leaves nothing).
bool loaded(midp::Node* node) {
  auto* g = midp::Group::cast(node);
  return g && g->getChildCount() >= 1;
}

// The posture animation index picks what the person holds: the object model hangs at the
// person model's root (its own animation places it), the held player plays the index's
// animation on it, and an index without one lets it go.
TEST_F(HomeObjectsTest, PersonsHoldTheObjectOfTheirPostureAnimation) {
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  struct Case {
    int32_t index, model, anim;
  };
  const Case cases[] = {{34, 171, 0},   {36, 174, 217}, {37, 174, 218}, {38, 174, 219}, {57, 172, 221},
                        {65, 175, 247}, {76, 174, 220}, {84, 170, 222}, {31, -1, -1}};
  midp::Model* body = player->getModel();
  ASSERT_NE(body, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    player->playPostureAnim(c.index);
    EXPECT_EQ(player->getHeldModelId(), c.model);
    EXPECT_EQ(body->getHeldObjectId(), c.model);
    midp::Node* held = body->getHeldObject();
    midp::AnimPlayer3D* heldPlayer = body->getHeldAnimPlayer();
    if (c.model < 0) {
      EXPECT_EQ(held, nullptr);
      EXPECT_EQ(heldPlayer->getTarget(), nullptr);
      EXPECT_EQ(body->getGroup()->getChildCount(), 1);  // the person alone
      continue;
    }
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(loaded(held)) << midp::ResourceLoader::getResourceName(c.model) << " did not load";
    EXPECT_EQ(held->getParent(), body->getGroup());
    EXPECT_EQ(heldPlayer->getTarget(), held);
    EXPECT_EQ(heldPlayer->getAnimation(), c.anim);
  }
}

// A plot's plants are held by its model and carry the places of its six crops: a sown
// tomato shows the tall plant and no crops, ripe it shows six tomatoes under nodes 4200 to
// 4205, harvested they go; lettuce (a quick crop) shows its crops at once on the short
// plant, and uprooted the plot is a bare stake. A ripe plot read back from its stored
// state (its crop type has no model of its own) shows them too.
TEST_F(HomeObjectsTest, GardenPlotsShowTheirPlantsAndCropsAtTheirState) {
  constexpr int32_t kStake = MapObject::TYPE_GARDEN_STAKE, kTomato = 27, kSeedTomato = 8, kSeedLettuce = 7;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  auto crops = [](MapObject* plot, int32_t cropModel) {
    int32_t shown = 0;
    for (int32_t i = 0; i < MapObject::PLANT_SLOTS; ++i) {
      midp::Model* crop = plot->getPlantModel(i);
      if (!crop) continue;
      ++shown;
      EXPECT_EQ(crop->getModelId(), cropModel);
      EXPECT_TRUE(loaded(crop->getGroup()->getChild(0))) << "crop " << i << " did not load";
      midp::Node* place = crop->getGroup()->getParent();
      EXPECT_TRUE(place && place->getUserID() == 4200 + i) << "crop " << i << " hangs elsewhere";
      EXPECT_EQ(plot->getModel()->getNode(4200 + i), place);
    }
    return shown;
  };
  auto plantShown = [](MapObject* plot, int32_t id) {
    midp::Model* m = plot->getModel();
    return m && m->getHeldObjectId() == id && loaded(m->getHeldObject()) &&
           m->getHeldObject()->getParent() == m->getGroup();
  };

  // A stake on tile (tx, -20) sown with a seed, one frame on.
  auto sow = [&](int32_t tx, int32_t seed) {
    MapObject* p = game->createMapObjectOnTile(kStake, tx, 0, -20, 0, -1);
    if (p) p->plantSeed(seed);
    game->updateMapObjects(16);
    return p;
  };

  MapObject* plot = sow(20, kSeedTomato);
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plantShown(plot, 18));
  EXPECT_EQ(crops(plot, 16), 0);
  plot->tendPlant();
  EXPECT_EQ(plot->getState(), 3);
  EXPECT_EQ(crops(plot, 16), 0);
  plot->tendPlant();
  EXPECT_EQ(plot->getState(), 1);
  EXPECT_TRUE(plantShown(plot, 18));
  EXPECT_EQ(crops(plot, 16), 6);
  EXPECT_EQ(plot->getPlantModel(0)->getBodyAnimPlayer()->getAnimation(), 243);
  EXPECT_EQ(plot->harvest(), 6);
  EXPECT_EQ(plot->getState(), 3);
  EXPECT_EQ(crops(plot, 16), 0);

  MapObject* lettuce = sow(22, kSeedLettuce);
  ASSERT_NE(lettuce, nullptr);
  EXPECT_TRUE(plantShown(lettuce, 17));
  EXPECT_EQ(crops(lettuce, 15), 6);
  EXPECT_EQ(lettuce->getPlantModel(5)->getBodyAnimPlayer()->getAnimation(), 245);
  lettuce->uproot();
  EXPECT_EQ(lettuce->getHeldModelId(), -1);
  EXPECT_EQ(lettuce->getModel()->getHeldObject(), nullptr);
  EXPECT_EQ(crops(lettuce, 15), 0);

  // A ripe tomato plot as the home's slot stores it.
  constexpr int32_t kSlot = 90;
  state->setObjectData(world.getCurrentHouse(), kSlot, 1);
  midp::ReferenceCountedPointer<MapObject> ripe(new MapObject(&app));
  ripe->init(kTomato, ZibWorld::tileCenterX(24), 0, ZibWorld::tileCenterY(-20), 0, kSlot);
  game->addMapObject(ripe.get());
  EXPECT_EQ(ripe->getState(), 1);
  EXPECT_TRUE(plantShown(ripe.get(), 18));
  EXPECT_EQ(crops(ripe.get(), 16), 6);
  EXPECT_NE(ripe->getModel()->getGroup()->getParent(), nullptr) << "the plot's model is in the scene";
  state->setObjectData(world.getCurrentHouse(), kSlot, 0);
}

// Running water over a basin or shower and the flies of a smelly person are model 1, made
// while they last and taken out of the scene after; the bath's water is its held object.
TEST_F(HomeObjectsTest, RunningWaterFliesAndBathWaterComeAndGo) {
  constexpr int32_t kSinkCheap = 33, kBathBasic = 37, kSmelly = 9;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  auto effect = [](MapObject* o, int32_t id, int32_t anim) {
    midp::Model* m = o->getModelAt(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getModelId(), id);
    EXPECT_TRUE(loaded(m->getGroup()->getChild(0))) << midp::ResourceLoader::getResourceName(id);
    EXPECT_NE(m->getGroup()->getParent(), nullptr) << "model 1 is in the scene";
    EXPECT_EQ(m->getBodyAnimPlayer()->getAnimation(), anim);
    EXPECT_TRUE(m->getBodyAnimPlayer()->getFlags() & midp::AnimPlayer3D::FLAG_LOOP);
  };
  MapObject* sink = game->createMapObjectOnTile(kSinkCheap, 20, 0, -24, 0, -1);
  ASSERT_NE(sink, nullptr);
  sink->startBasin();
  ASSERT_NO_FATAL_FAILURE(effect(sink, 8, 249));
  midp::ReferenceCountedPointer<midp::Group> water(sink->getModelAt(1)->getGroup());
  sink->stopBasin();
  EXPECT_EQ(sink->getModelAt(1), nullptr);
  EXPECT_EQ(water->getParent(), nullptr);

  player->applyBuffEffect(kSmelly);
  ASSERT_NO_FATAL_FAILURE(effect(player, 11, 250));
  player->removeBuffEffect(kSmelly);
  EXPECT_EQ(player->getModelAt(1), nullptr);

  MapObject* bath = game->createMapObjectOnTile(kBathBasic, 22, 0, -24, 0, -1);
  ASSERT_NE(bath, nullptr);
  bath->fillBath();
  EXPECT_EQ(bath->getModel()->getHeldObjectId(), 6);
  EXPECT_TRUE(loaded(bath->getModel()->getHeldObject()));
  EXPECT_EQ(bath->getModel()->getHeldAnimPlayer()->getAnimation(), 258);
  // Filled, and drained, once the water's animation (a second) has played, not before.
  auto runWhile = [&](int32_t state) {
    int32_t ms = 0;
    for (; bath->getState() == state && ms < 5000; ms += 16) game->updateMapObjects(16);
    return ms;
  };
  EXPECT_GE(runWhile(2), 960);
  EXPECT_EQ(bath->getState(), 1);
  bath->drainBath();
  EXPECT_EQ(bath->getModel()->getHeldAnimPlayer()->getAnimation(), 259);
  EXPECT_GE(runWhile(3), 960);
  EXPECT_EQ(bath->getState(), 0);
  EXPECT_EQ(bath->getModel()->getHeldObject(), nullptr);
}

// Every model the map objects hold or show beside their own is a file of the sample bundle
// that loads: held objects, effects, plants and crops.
// A lamp shows its lit shade (node 1100) while on and its dark one (1101) while off.
TEST_F(HomeObjectsTest, ALampShowsItsLitOrDarkShade) {
  constexpr int32_t kLampTallRetro = 90;
  MapObject* lamp = nullptr;
  for (int32_t ty = -3; ty <= 1 && !lamp; ++ty)
    for (int32_t tx = -4; tx <= 1 && !lamp; ++tx)
      if (!game->findObjectCoveringTile(tx, ty)) lamp = game->createMapObjectOnTile(kLampTallRetro, tx, 0, ty, 0, -1);
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(lamp->getModel(), nullptr);
  ASSERT_NE(lamp->getModel()->getNode(1100), nullptr);
  for (bool on : {true, false, true}) {
    if (on)
      lamp->switchOn();
    else
      lamp->switchOff();
    EXPECT_EQ(lamp->isModelNodeVisible(1100), on) << on;
    EXPECT_EQ(lamp->isModelNodeVisible(1101), !on) << on;
  }
}

// A television shows its dark screen (node 1101) while off and the picture of its channel
// while on (1102 action, 1103 comedy); the picture's atlas frame follows the channel's
// animation frame after frame.
TEST_F(HomeObjectsTest, ATelevisionShowsItsChannelsMovingPicture) {
  constexpr int32_t kTvCheap = 129;
  readOverlayData(ZIBS_SAMPLE_BUNDLE);
  if (HasFatalFailure()) return;
  midp::ModelManager* mm = midp::ModelManager::getInstance();
  mm->loadWorldTextures(3);
  MapObject* tv = game->createMapObjectOnTile(kTvCheap, 20, 0, -24, 0, -1);
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(tv->getModel(), nullptr);
  struct Step {
    void (*op)(MapObject*);
    int32_t shown;      // the one of 1101, 1102, 1103 drawn
    int32_t atlasSlot;  // the shared appearance whose frame moves, -1 none
  } steps[] = {{[](MapObject* o) { o->switchOn(); }, 1102, 49},
               {[](MapObject* o) { o->tvSwitchToComedy(); }, 1103, 50},
               {[](MapObject* o) { o->switchOff(); }, 1101, -1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shown);
    s.op(tv);
    for (int32_t id : {1101, 1102, 1103}) {
      ASSERT_NE(tv->getModel()->getNode(id), nullptr) << id;
      EXPECT_EQ(tv->isModelNodeVisible(id), id == s.shown) << id;
    }
    if (s.atlasSlot < 0) continue;
    midp::Appearance* appearance = mm->getAppearance(s.atlasSlot);
    midp::Texture2D* screen = appearance ? appearance->getTexture(0) : nullptr;
    ASSERT_NE(screen, nullptr) << "the screen's atlas texture";
    std::vector<int32_t> frames;
    for (int32_t ms = 0; ms < 1500; ms += 16) {
      game->updateMapObjects(16);
      const int32_t f = tv->getEffectAnimFrame();
      float t[3];
      screen->getTranslationRaw(t);
      SCOPED_TRACE(testing::Message() << "frame " << f << " at " << ms << " ms");
      EXPECT_FLOAT_EQ(t[0], static_cast<float>(f % 4) * 0.25f);
      EXPECT_FLOAT_EQ(t[1], 1.0f - static_cast<float>(f / 4) * 0.125f);
      if (frames.empty() || frames.back() != f) frames.push_back(f);
    }
    EXPECT_GE(frames.size(), 4u) << "the picture moves";
  }
}

// The part of an object that stands on its wall (node 2005) is drawn only while the wall is
// up; a window (kind 32) is hidden with its wall, a lamp is not.
TEST_F(HomeObjectsTest, WallPartsShowWithTheirWall) {
  constexpr int32_t kWindowBasicSingle = 133, kLampTallRetro = 90;
  for (int32_t type : {kWindowBasicSingle, kLampTallRetro}) {
    SCOPED_TRACE(type);
    midp::ReferenceCountedPointer<MapObject> o(new MapObject(&app));
    o->init(type, ZibWorld::tileCenterX(20), 0, ZibWorld::tileCenterY(-28), 0, -1);
    midp::ReferenceCountedPointer<midp::Group> parts(new midp::Group());
    midp::ReferenceCountedPointer<midp::Group> wallPart(new midp::Group());
    wallPart->setUserID(2005);
    parts->addChild(wallPart.get());
    o->attachNode(parts.get());
    for (int32_t level : {0, 65536, 0, 65536}) {
      SCOPED_TRACE(level);
      o->setWallShown(level);
      EXPECT_EQ(o->isModelNodeVisible(2005), level != 0);
      EXPECT_EQ(o->isHidden(), type == kWindowBasicSingle && level == 0);
    }
  }
}

// A two-state object with lids (kind 17) shows them (nodes 1104 and 1105) in every state but
// the closed one.
TEST_F(HomeObjectsTest, LidsShowUnlessClosed) {
  class LiddedObject : public MapObject {
   public:
    using MapObject::MapObject;
    void makeLidded() { kind = 17; }
  };
  midp::ReferenceCountedPointer<LiddedObject> o(new LiddedObject(&app));
  o->init(MapObject::TYPE_GARDEN_STAKE, ZibWorld::tileCenterX(20), 0, ZibWorld::tileCenterY(-28), 0, -1);
  o->makeLidded();
  midp::ReferenceCountedPointer<midp::Group> parts(new midp::Group());
  for (int32_t id : {1104, 1105}) {
    midp::ReferenceCountedPointer<midp::Group> lid(new midp::Group());
    lid->setUserID(id);
    parts->addChild(lid.get());
  }
  o->attachNode(parts.get());
  for (int32_t state : {1, 0, 2, 0, 3}) {
    o->setState(state);
    for (int32_t id : {1104, 1105})
      EXPECT_EQ(o->isModelNodeVisible(id), state != 0) << "state " << state << " node " << id;
  }
}

// A quick crop just sown comes up one crop per frame of its growing effect, not all at once.
TEST_F(HomeObjectsTest, SownCropsComeUpOneAfterAnother) {
  constexpr int32_t kSeedLettuce = 7, kGrowing = 10;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  readOverlayData(ZIBS_SAMPLE_BUNDLE);
  if (HasFatalFailure()) return;
  MapObject* plot = game->createMapObjectOnTile(MapObject::TYPE_GARDEN_STAKE, 20, 0, -20, 0, -1);
  ASSERT_NE(plot, nullptr);
  plot->plantSeed(kSeedLettuce);
  ASSERT_EQ(plot->getEffectAnimId(), kGrowing);
  std::vector<int32_t> made;  // crop indexes in the order they came up
  for (int32_t ms = 0; ms < 3000; ms += 16) {
    game->updateMapObjects(16);
    const size_t before = made.size();
    for (int32_t i = 0; i < MapObject::PLANT_SLOTS; ++i)
      if (plot->getPlantModel(i) && std::find(made.begin(), made.end(), i) == made.end()) made.push_back(i);
    EXPECT_LE(made.size() - before, 1u) << "one crop at a time, at " << ms << " ms";
  }
  EXPECT_EQ(made, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(HomeObjectsTest, EveryHeldEffectAndCropModelIsInTheBundle) {
  for (int32_t id : {6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 170, 171, 172, 174, 175}) {
    SCOPED_TRACE(midp::ResourceLoader::getResourceName(id));
    midp::ReferenceCountedPointer<midp::Node> node(midp::ModelManager::getInstance()->getObjectModel(id, true));
    if (node) node->release();  // the reference the manager handed over
    EXPECT_TRUE(loaded(node.get()));
  }
  // The plants carry the six places of their crops.
  for (int32_t id : {17, 18}) {
    midp::ReferenceCountedPointer<midp::Node> plant(midp::ModelManager::getInstance()->getObjectModel(id, true));
    if (plant) plant->release();
    ASSERT_NE(plant, nullptr);
    for (int32_t i = 0; i < MapObject::PLANT_SLOTS; ++i) EXPECT_NE(midp::Group::cast(plant->find(4200 + i)), nullptr);
  }
}

// A door swings on its hinge through the bundle's opening and closing animations and
// counts as open or closed only once its leaf has finished turning.
TEST_F(HomeObjectsTest, ADoorSwingsItsLeafAndWaitsForItsAnimation) {
  constexpr int32_t kFrame = 16;
  readAnimationTable(ZIBS_ANIM3D_FILE);
  if (HasFatalFailure()) return;
  MapObject* door = game->findSwitchedObjectOfKind();
  ASSERT_NE(door, nullptr) << "the home's front door";
  ASSERT_EQ(door->getState(), 0);
  midp::Model* model = door->getModel();
  ASSERT_NE(model, nullptr);
  midp::Node* hinge = model->getNode(2020);
  ASSERT_NE(hinge, nullptr) << "the door's leaf hangs on a hinge";
  auto swing = [&] {
    midp::array<float> q(4);
    hinge->getOrientationQuat(q);
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q[3]))) * 180.0f / 3.14159265f;
  };
  EXPECT_NEAR(swing(), 0, 1) << "closed";
  struct Phase {
    void (*start)(MapObject*, MapObjectZib*);
    int32_t moving, settled;
    float endAngle;
  } phases[] = {{[](MapObject* d, MapObjectZib* z) { d->openDoorFor(z); }, 2, 1, 85},
                {[](MapObject* d, MapObjectZib*) { d->closeDoor(); }, 3, 0, 0}};
  for (const Phase& p : phases) {
    p.start(door, player);
    int32_t frames = 0;
    float midAngle = -1;
    while (door->getState() == p.moving && frames < 200) {
      game->updateMapObjects(kFrame);
      if (++frames == 4) midAngle = swing();
    }
    EXPECT_EQ(door->getState(), p.settled);
    // 12 keyframes of 40 ms run at three times the frame time: ten 16 ms frames.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_GT(midAngle, 10) << "half way the leaf stands ajar";
    EXPECT_LT(midAngle, 75);
    EXPECT_NEAR(swing(), p.endAngle, 1);
  }
}

namespace mapobjectmodeltest {
// The first view of the home: on the player, turned 45 degrees, from the given distance,
// the walls raised and lowered for it.
void startView(ZibWorld& world, const MapObject* player, float distance) {
  world.setViewport(0, 0, 480, 320);
  world.setCameraTargetX(static_cast<float>(player->getX()) / 65536.0f);
  world.setCameraTargetY(32);
  world.setCameraTargetZ(static_cast<float>(player->getY()) / 65536.0f);
  world.setCameraPitch(45);
  world.setCameraYaw(45);
  world.setCameraDistance(distance);
  world.updateCameraTransform();
  world.update(0);
}

// The wall phone hangs on the living room's back wall, which stands in the first view. A
// tap anywhere on its drawn case opens its wheel, zoomed in, at the start and zoomed out;
// before, zoomed out the tap ray's distance to the wall was held against a screen depth of
// another measure and the phone counted as behind its own wall. Pieces in the garden
// behind that wall, whose sight line the wall cuts, are still not picked where they lie.
TEST_F(HomeObjectsTest, ATapOnTheWallPhonesCaseOpensItsWheelButPiecesBehindTheWallStayHidden) {
  MapObject* phone = find(MapObject::TYPE_WALLPHONE);
  ASSERT_NE(phone, nullptr);
  ASSERT_NE(phone->getModel(), nullptr);
  game->setGameState(SceneGame::STATE_PLAY);
  phone->setInView(true);
  phone->updateModelTransforms();
  int32_t box[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
  midp::Node* phoneModel = phone->getModel()->getGroup();
  midp::ModelManager::computeSceneBounds(box, phoneModel, phoneModel->getParent());
  ASSERT_LT(box[0], box[3]);
  auto inBox = [&](int32_t k, float f) { return box[k] + static_cast<int32_t>(static_cast<float>(box[k + 3] - box[k]) * f); };
  int32_t hidden = 0;
  for (float distance : {200.0f, 300.0f, 550.0f, 750.0f}) {
    startView(world, player, distance);
    // Points inside the case project onto its drawn face: its middle and near its corners.
    for (float fh : {0.15f, 0.5f, 0.85f})
      for (float fs : {0.15f, 0.5f, 0.85f}) {
        SCOPED_TRACE(testing::Message() << "distance " << distance << ", case point " << fh << ", " << fs);
        midp::array<int32_t> at(3);
        world.worldToScreen(at, inBox(0, 0.5f), inBox(1, fh), inBox(2, fs));
        ASSERT_GT(world.getNearestRoomDistance(at[0], at[1]), 0) << "the tap does not meet the back wall";
        game->onMapTap(at[0], at[1]);
        EXPECT_EQ(game->getActionMenuTarget(), phone) << "tap at " << at[0] << ", " << at[1];
        game->closeActionMenuIfOpen();
        game->setCameraFocus(nullptr);
        startView(world, player, distance);
      }
    // The garden behind the back wall.
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (!o->hasDefFlag(2) || o->getRoomIndex() >= 0) continue;
      o->setInView(true);
      int32_t p[3];
      o->getPickPoint(p, 0);
      midp::array<int32_t> at(3);
      world.worldToScreen(at, p[0], p[1], p[2]);
      if (p[2] > -(112 << 16) || at[0] < 0 || at[0] >= 480 || at[1] < 0 || at[1] >= 320) continue;
      const int32_t wall = world.getNearestRoomDistance(at[0], at[1]);
      // The sight line from the camera crosses the back wall (y -96, x -128 .. 64, 96
      // high); zoomed out it passes over the wall's top and the garden is in sight.
      float c[4] = {0, 0, 0, 1};
      world.getCameraTransform()->transformRaw(c, 4);
      const float q[3] = {p[0] / 65536.0f, p[1] / 65536.0f, p[2] / 65536.0f};
      const float t = (-96.0f - c[2]) / (q[2] - c[2]);
      const float cx = c[0] + t * (q[0] - c[0]), ch = c[1] + t * (q[1] - c[1]);
      if (wall == 0 || cx < -128 || cx > 64 || ch > 90) continue;
      ++hidden;
      EXPECT_NE(game->pickObjectAt(at[0], at[1], wall), o) << "type " << o->getType() << ", distance " << distance;
    }
  }
  EXPECT_GE(hidden, 3);
}

}  // namespace mapobjectmodeltest

namespace mapobjectmodeltest {
// Wherever the view is panned over and around the home, at every quarter turn and between,
// no standing wall cuts the sight line from the camera to the point looked at, and none
// shows the camera its outer face: such a wall rises in front of the rooms it bounds (panned
// out of the house past a corner, the living room's near wall stood up and hid the room).
TEST_F(HomeObjectsTest, PannedAnywhereTheWallsInFrontOfTheRoomsAreCut) {
  int32_t views = 0;
  for (float yaw : {45.0f, 0.0f, -45.0f, 135.0f, -150.0f})
    for (int32_t ty = -7; ty <= 6; ++ty)
      for (int32_t tx = -7; tx <= 9; ++tx) {
        const float X = static_cast<float>(tx) * 32.0f + 16, Y = static_cast<float>(ty) * 32.0f + 16;
        world.setCameraTargetX(X);
        world.setCameraTargetY(32);
        world.setCameraTargetZ(Y);
        world.setCameraPitch(45);
        world.setCameraYaw(yaw);
        world.setCameraDistance(300);
        world.updateCameraTransform();
        world.update(0);
        ++views;
        float c[4] = {0, 0, 0, 1};
        world.getCameraTransform()->transformRaw(c, 4);
        for (int32_t r = 0; r < world.getRoomCount(); ++r) {
          Room* room = world.getRoom(r);
          const float x0 = 32.0f * static_cast<float>(room->getX()), y0 = 32.0f * static_cast<float>(room->getY());
          const float x1 = x0 + 32.0f * static_cast<float>(room->getWidth()),
                      y1 = y0 + 32.0f * static_cast<float>(room->getHeight());
          for (int32_t w = 0; w < 4; ++w) {
            if (room->getWallLevel(w) == 0) continue;
            SCOPED_TRACE(testing::Message() << "yaw " << yaw << ", target tile " << tx << "," << ty << ", room " << r
                                            << ", wall " << w);
            // The wall's plane (walls 0 and 2 run along x), and the room's side of it.
            const bool alongX = (w & 1) == 0;
            const float plane = w == 0 ? y0 : w == 1 ? x1 : w == 2 ? y1 : x0;
            const float eye = alongX ? c[2] : c[0], look = alongX ? Y : X;
            const float inward = (w == 0 || w == 3) ? 1.0f : -1.0f;
            EXPECT_GT((eye - plane) * inward, 0.0f) << "a standing wall shows the camera its outer face";
            if ((eye - plane) * (look - plane) >= 0) continue;
            const float t = (plane - eye) / (look - eye);
            const float along = alongX ? c[0] + t * (X - c[0]) : c[2] + t * (Y - c[2]);
            const float height = c[1] * (1 - t);
            const bool crosses = along >= (alongX ? x0 : y0) && along <= (alongX ? x1 : y1) && height < 96;
            EXPECT_FALSE(crosses) << "a standing wall between the camera and the point looked at";
          }
        }
      }
  EXPECT_GT(views, 300);
}

}  // namespace mapobjectmodeltest

// At night a person walking from a dark room into one whose lamp is lit takes that room's
// light as it steps in, and the night's again once it is back in the dark room; no lamp
// changes on the way, so nothing else relights it.
TEST_F(HomeObjectsTest, APersonWalkingIntoALitRoomAtNightTakesItsLight) {
  constexpr int32_t kNight = 0x4F4F7F, kLit = 0xFFFFFF, kFrame = 16;
  const int32_t darkIndex = world.getRoomIndexAt(4, -2), litIndex = world.getRoomIndexAt(4, 1);
  Room* dark = world.getRoom(darkIndex);
  Room* lit = world.getRoom(litIndex);
  ASSERT_TRUE(dark && lit && dark != lit);
  for (int32_t i = 0; i < world.getRoomCount(); ++i)
    if (Room* r = world.getRoom(i)) r->setLightColour(kNight);
  lit->addLitLamp();
  MapObjectZib* ruth = placeZib(RUTH, 4, -2);
  ASSERT_NE(ruth->getModel(), nullptr);
  midp::Mesh* skin = firstMesh(ruth->getModel()->getGroup());
  ASSERT_NE(skin, nullptr);
  auto tint = [&] { return skin->getVertexBuffer()->getDefaultColor() & 0xFFFFFF; };
  EXPECT_EQ(tint(), kNight);
  for (const auto& [tileY, room, colour] :
       {std::tuple{1, litIndex, kLit}, std::tuple{-2, darkIndex, kNight}}) {
    SCOPED_TRACE(tileY);
    ruth->startAction(WALKTO, nullptr, ZibWorld::tileCenterX(4), ZibWorld::tileCenterY(tileY));
    int32_t framesInRoom = 0;
    for (int32_t t = 0; t < 8000 && ruth->getCurrentAction() != 0; t += kFrame) {
      game->updateMapObjects(kFrame);
      if (ruth->getRoomIndex() != room) continue;
      ++framesInRoom;
      EXPECT_EQ(tint(), colour) << "at tile (" << ruth->getTileX() << ", " << ruth->getTileY() << ")";
    }
    EXPECT_EQ(ruth->getTileY(), tileY);
    EXPECT_GT(framesInRoom, 0);
  }
}

// The home's kitchen has no lamp of its own: at night it keeps the night's light with the
// player in it, while the living room's floor lamp, which follows its room, is off with the
// room empty. A floor lamp set down in the kitchen lights it as soon as the player is there,
// and goes off again when the player walks back to the living room, whose lamp comes on.
TEST_F(HomeObjectsTest, AtNightTheKitchenIsLitOnlyByAFloorLampSetDownInIt) {
  constexpr int32_t kLampTallRetro = 90, kNight = 0x4F4F7F, kLit = 0xFFFFFF, kFrame = 16;
  Room* living = world.getRoom(world.getRoomIndexAt(-2, -1));
  Room* kitchen = world.getRoom(world.getRoomIndexAt(4, -2));
  ASSERT_TRUE(living && kitchen && living != kitchen);
  for (int32_t i = 0; i < world.getRoomCount(); ++i)
    if (Room* r = world.getRoom(i)) r->setLightColour(kNight);
  auto lampsIn = [&](Room* room) {
    int32_t n = 0;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o->getKind() == 20 && o->getRoom() == room) ++n;
    }
    return n;
  };
  EXPECT_EQ(lampsIn(kitchen), 0);
  ASSERT_EQ(lampsIn(living), 1);
  auto walkTo = [&](int32_t tx, int32_t ty) {
    player->startAction(WALKTO, nullptr, ZibWorld::tileCenterX(tx), ZibWorld::tileCenterY(ty));
    for (int32_t t = 0; t < 20000 && player->getCurrentAction() != 0; t += kFrame) game->updateMapObjects(kFrame);
    ASSERT_EQ(player->getTileX(), tx);
    ASSERT_EQ(player->getTileY(), ty);
  };

  ASSERT_NO_FATAL_FAILURE(walkTo(4, -2));
  ASSERT_TRUE(kitchen->isOccupied());
  EXPECT_FALSE(living->isOccupied());
  EXPECT_EQ(kitchen->getLightColour(), kNight);
  EXPECT_EQ(living->getLightColour(), kNight) << "the living room's lamp stays off with nobody there";

  // A free kitchen tile for the new lamp.
  MapObject* lamp = nullptr;
  for (int32_t ty = -3; ty <= -1 && !lamp; ++ty)
    for (int32_t tx = 2; tx <= 5 && !lamp; ++tx)
      if (!game->findObjectCoveringTile(tx, ty) && !(tx == 4 && ty == -2))
        lamp = game->createMapObjectOnTile(kLampTallRetro, tx, 0, ty, 0, -1);
  ASSERT_NE(lamp, nullptr);
  ASSERT_EQ(lamp->getRoom(), kitchen);
  EXPECT_TRUE(lamp->hasStateFlag(MapObject::STATE_ON));
  EXPECT_EQ(kitchen->getLightColour(), kLit);

  ASSERT_NO_FATAL_FAILURE(walkTo(-2, -1));
  EXPECT_FALSE(lamp->hasStateFlag(MapObject::STATE_ON));
  EXPECT_EQ(kitchen->getLightColour(), kNight);
  EXPECT_EQ(living->getLightColour(), kLit);
}

// A television looks out of its screen, the side its use points lie on: at every facing a
// person on either use point stands in front of it, one the same distance behind it does
// not.
TEST_F(HomeObjectsTest, ATelevisionsFrontIsWhereItsUsePointsAre) {
  constexpr int32_t kTvCheap = 129, kTx = 20, kTy = 20;
  for (int32_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    MapObject* tv = game->createMapObjectOnTile(kTvCheap, kTx, 0, kTy + 8 * f, f, -1);
    ASSERT_NE(tv, nullptr);
    ASSERT_EQ(tv->getUsePointCount(), 2);
    for (int32_t u = 0; u < 2; ++u) {
      int32_t p[2] = {0, 0};
      tv->getUsePoint(p, u);
      MapObjectZib* onPoint = placeZib(RUTH, p[0] >> 21, p[1] >> 21);
      // The point mirrored through the set's anchor: as far behind the set as the point is ahead.
      MapObjectZib* behind =
          placeZib(BERNIE, 2 * tv->getTileX() - (p[0] >> 21), 2 * tv->getTileY() - (p[1] >> 21));
      EXPECT_TRUE(tv->isInFrontOf(onPoint)) << "use point " << u;
      EXPECT_FALSE(tv->isInFrontOf(behind)) << "behind use point " << u;
      game->removeMapObject(onPoint);
      game->removeMapObject(behind);
    }
  }
}

// On the home's set switched on, a person standing on either of its use points reacts to
// the programme (action 18) once a second has gone by.
TEST_F(HomeObjectsTest, APersonStandingAtTheTelevisionReactsToIt) {
  constexpr int32_t kTvResponseStanding = 18, kFrame = 16;
  MapObject* tv = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !tv; ++i)
    if (game->getMapObjects()->elementAt(i)->getKind() == 31) tv = game->getMapObjects()->elementAt(i);
  ASSERT_NE(tv, nullptr) << "the home has no television";
  tv->switchOn();
  ASSERT_TRUE(tv->hasStateFlag(MapObject::STATE_ON));
  for (int32_t u = 0; u < tv->getUsePointCount(); ++u) {
    SCOPED_TRACE(u);
    int32_t p[2] = {0, 0};
    tv->getUsePoint(p, u);
    MapObjectZib* ruth = placeZib(RUTH, p[0] >> 21, p[1] >> 21);
    int32_t reaction = 0;
    for (int32_t t = 0; t < 1500 && reaction == 0; t += kFrame) {
      game->updateMapObjects(kFrame);
      reaction = ruth->getCurrentAction();
    }
    EXPECT_EQ(reaction, kTvResponseStanding);
    EXPECT_EQ(ruth->getActionTarget(), tv);
    game->removeMapObject(ruth);
    game->updateMapObjects(0);
  }
}
