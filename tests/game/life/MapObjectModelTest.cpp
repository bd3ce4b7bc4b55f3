// The sample home as the map set-up builds it: every piece of furniture can be used from
// inside its room, and the map objects carry the models the scene draws.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "LifeTestSupport.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "host/foundation/Directories.h"
#include "game/assets/AnimTable3D.h"
#include "m3g/Group.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/Transform.h"
#include "runtime/VectorSE.h"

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
    if (game) removeAllMapObjects();
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    GameSceneTest::TearDown();
    host::setDirectoryRoots(previous_);
  }
  // The home's level the set-up builds.
  virtual int32_t level() const { return 0; }
  // Reads the bundle's 3D animation table, so posture animations pose the persons.
  void readAnimations() {
    std::ifstream in(ZIBS_ANIM3D_FILE, std::ios::binary);
    ASSERT_TRUE(in) << ZIBS_ANIM3D_FILE;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    midp::ReferenceCountedPointer<midp::DataInputStream> stream(streamOver(bytes));
    ASSERT_TRUE(app.get3DData()->read(stream.get()));
  }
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
  readAnimations();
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

// The dining chair's use point lies ahead of its facing, the sofa's to the side (its front):
// from each of the four ways a person can stand there, it sits down facing the seat's
// front on the tile it stood on, and its hips are drawn over the seat, not beside it.
TEST_F(HomeObjectsTest, ASeatedPersonKeepsItsTileWithItsBackToTheSeatAndIsDrawnOnIt) {
  constexpr int32_t kFrame = 16, kDiningChair = 55, kSofaRetro = 108, kSitChair = 156, kSitCouch = 155;
  readAnimations();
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

}  // namespace
