// The camera's soft limits, its projection of map points and the touch rays.
#include <cmath>

#include "WorldTestSupport.h"

using namespace worldtest;
using midp::array;

// Services with a TOWN exit at a tile, for the house map's camera centre.
class CameraExitServices : public RecordingServices {
 public:
  int exitTileX = 0, exitTileY = 0;
  bool hasExit = false;
  MapObject* findMapObjectOfType(int32_t type) override {
    return hasExit && type == 4 ? reinterpret_cast<MapObject*>(0x40) : nullptr;
  }
  bool getMapObjectPosition(MapObject*, int32_t& x, int32_t& y) override {
    x = ZibWorld::tileCenterX(exitTileX);
    y = ZibWorld::tileCenterY(exitTileY);
    return true;
  }
};

namespace {

void aim(ZibWorld& world, float x, float h, float y, float yaw, float pitch, float distance) {
  world.setCameraTargetX(x);
  world.setCameraTargetY(h);
  world.setCameraTargetZ(y);
  world.setCameraYaw(yaw);
  world.setCameraPitch(pitch);
  world.setCameraDistance(distance);
  world.updateCameraTransform();
}

}  // namespace

// Two rooms spanning tiles x -4..5 and y -3..6 on house 3 of the sample.
class CameraBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contentc::WorldData d = sampleWorld();
    contentc::House& h = d.houses[3];
    h.rooms = {{-4, -3, 5, 5, 0, 0}, {1, 2, 5, 5, 0, 0}};
    h.doors.clear();
    h.windows.clear();
    h.furniture.clear();
    world.setServices(&services);
    ASSERT_TRUE(loadWorld(world, compileWorld(d)));
  }
  ZibWorld world{nullptr};
  CameraExitServices services;
};

TEST_F(CameraBoundsTest, CentreByMap) {
  world.prepareWorldHouse(3);
  world.setCameraBounds();
  EXPECT_FLOAT_EQ(world.getLimitCentreX(), 32);
  EXPECT_FLOAT_EQ(world.getLimitCentreY(), 64);
  services.hasExit = true;  // the town exit at tile (10, -3) widens the bounds in x
  services.exitTileX = 10;
  services.exitTileY = -3;
  world.setCameraBounds();
  EXPECT_FLOAT_EQ(world.getLimitCentreX(), 96);
  EXPECT_FLOAT_EQ(world.getLimitCentreY(), 64);

  struct {
    const char* name;
    void (*prepare)(ZibWorld&);
    float x, y;
  } cases[] = {
      {"town", [](ZibWorld& w) { w.prepareWorldMacro(false, 0); }, 106, 276},
      {"lakeside", [](ZibWorld& w) { w.prepareWorldZoom(0); }, 896, 384},
      {"street side", [](ZibWorld& w) { w.prepareWorldZoom(0); }, 0, 0},
      {"another place keeps the centre", [](ZibWorld& w) { w.prepareWorldZoom(0); }, 0, 0},
  };
  const int32_t locations[] = {-1, ZibWorld::LOCATION_LAKESIDE, ZibWorld::LOCATION_STREET_SIDE, 7};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    services.outdoorLocation = locations[i];
    c.prepare(world);
    world.setCameraBounds();
    EXPECT_FLOAT_EQ(world.getLimitCentreX(), c.x) << c.name;
    EXPECT_FLOAT_EQ(world.getLimitCentreY(), c.y) << c.name;
  }
}

TEST(CameraLimits, MovesSlowBetweenTheLimits) {
  constexpr int kTown = -2;
  struct {
    const char* name;
    int location;  // -1: house map, kTown: the town map
    float tx, ty, dx, dy, rx, ry;
  } cases[] = {
      {"house, outward at 500", -1, 500, 0, 10, 0, 10 * (1 - 110.0f / 170), 0},
      {"house, back toward the centre", -1, 500, 0, -10, 0, -10, 0},
      {"house, inside the inner limit", -1, 100, 0, 10, 5, 10, 5},
      // Mostly tangential: q = (-0.2, 9.996) slowed at |o + q| = 499.9, the small radial
      // part at 500.2.
      {"house, tangential at 500", -1, 500, 0, 0, 10, 0, 4.1235f},
      {"house, beyond the outer limit", -1, 600, 0, 10, 0, 0, 0},
      {"house, landing on the centre", -1, 5, 0, -5, 0, -5, 0},
      {"street side, outward in x", ZibWorld::LOCATION_STREET_SIDE, 300, 0, 10, 0, 4.5f, 0},
      {"street side, inward in x", ZibWorld::LOCATION_STREET_SIDE, 300, 0, -10, 0, -10, 0},
      {"street side, outward in y", ZibWorld::LOCATION_STREET_SIDE, 0, 82, 0, 10, 0, 10 * (1 - 60.0f / 100)},
      // The town's circle: 1000 to 1400 around (106, 276).
      {"town, inside the inner limit", kTown, 106 + 900, 276, 10, 0, 10, 0},
      {"town, outward at 1200", kTown, 106 + 1200, 276, 10, 0, 10 * (1 - 210.0f / 400), 0},
      {"town, back toward the centre", kTown, 106, 276 - 1200, 0, 10, 0, 10},
      {"town, beyond the outer limit", kTown, 106, 276 + 1500, 0, 10, 0, 0},
      // The lakeside's circle: 600 to 800 around (896, 384).
      {"lakeside, inside the inner limit", ZibWorld::LOCATION_LAKESIDE, 896 + 500, 384, 10, 0, 10, 0},
      {"lakeside, outward at 700", ZibWorld::LOCATION_LAKESIDE, 896 - 700, 384, -10, 0, -10 * (1 - 110.0f / 200), 0},
      {"lakeside, back toward the centre", ZibWorld::LOCATION_LAKESIDE, 896 + 700, 384, -10, 0, -10, 0},
      {"lakeside, beyond the outer limit", ZibWorld::LOCATION_LAKESIDE, 896, 384 + 850, 0, 10, 0, 0},
  };
  for (const auto& c : cases) {
    ZibWorld world(nullptr);
    RecordingServices services;
    services.outdoorLocation = c.location;
    world.setServices(&services);
    if (c.location == kTown)
      world.prepareWorldMacro(false, 0);
    else if (c.location >= 0)
      world.prepareWorldZoom(0);
    world.setCameraBounds();
    world.setCameraTargetX(c.tx);
    world.setCameraTargetZ(c.ty);
    const array<float> move = world.limitCameraMove(c.dx, c.dy);
    EXPECT_NEAR(move[0], c.rx, 0.01) << c.name;
    EXPECT_NEAR(move[1], c.ry, 0.01) << c.name;
    EXPECT_FALSE(std::isnan(move[0]) || std::isnan(move[1])) << c.name;
    const array<float> pan = world.limitCameraPan(c.dx, c.dy);
    EXPECT_EQ(pan[0], move[0]) << c.name;
  }
}

TEST(CameraView, TargetProjectsToTheViewportCentre) {
  ZibWorld world(nullptr);
  world.setViewport(10, 20, 480, 320);
  aim(world, 100, 0, 50, 35, 40, 300);
  array<int32_t> out(3);
  world.worldToScreen(out, 100 << 16, 0, 50 << 16);
  EXPECT_NEAR(out[0], 10 + 240, 1);
  EXPECT_NEAR(out[1], 20 + 160, 1);
  // A point nearer the camera has a smaller depth.
  array<int32_t> nearer(3);
  world.worldToScreen(nearer, 100 << 16, 100 << 16, 50 << 16);
  EXPECT_LT(nearer[2], out[2]);
  // Two entries: only the screen position is written.
  array<int32_t> two(2);
  world.worldToScreen(two, 100 << 16, 0, 50 << 16);
  EXPECT_EQ(two[0], out[0]);
  EXPECT_EQ(two[1], out[1]);
}

// A ray that meets a wall farther than 16.16 reaches (almost along it) gives no point rather
// than a wrapped or undefined one; a steeper ray gives its point.
TEST(CameraView, ARayMeetingAPlaneBeyondTheFixedPointRangeGivesNoPoint) {
  array<int32_t> point(3), normal(3), out(4);
  normal[0] = 1 << 16;  // the plane x = 0
  out[0] = 7;
  const float origin[3] = {1, 1, 0};
  const float almostAlong[3] = {-1e-5f, 0, 1};  // meets it 100000 units on
  EXPECT_FALSE(ZibWorld::rayPlanePoint(out, origin, almostAlong, point, normal));
  EXPECT_EQ(out[0], 7) << "left unchanged";
  const float steeper[3] = {-0.5f, 0, 1};
  ASSERT_TRUE(ZibWorld::rayPlanePoint(out, origin, steeper, point, normal));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1 << 16);
  EXPECT_EQ(out[2], 2 << 16);
  EXPECT_EQ(out[3], 2 << 16);
}

TEST(CameraView, TouchRays) {
  ZibWorld world(nullptr);
  world.setViewport(0, 0, 480, 320);
  aim(world, 100, 0, 50, 35, 40, 300);
  array<int32_t> hit(4);
  world.pickGroundPoint(hit, 240, 160);
  EXPECT_NEAR(hit[0] / 65536.0, 100, 0.05);
  EXPECT_EQ(hit[1], 0);
  EXPECT_NEAR(hit[2] / 65536.0, 50, 0.05);
  EXPECT_NEAR(hit[3] / 65536.0, 300, 0.05);
  array<int32_t> alias(4);
  world.screenToGround(alias, 240, 160);
  EXPECT_EQ(alias[0], hit[0]);

  // Yaw 0: the ray through the centre has no x part, so a plane x = const is parallel.
  aim(world, 0, 0, 0, 0, 30, 200);
  array<int32_t> point(3), normal(3), out(4);
  normal[0] = 1 << 16;
  out[0] = 7;
  EXPECT_FALSE(world.pickPlanePoint(out, point, normal, 240, 160));
  EXPECT_EQ(out[0], 7) << "left unchanged";
  // The ground plane through the same call matches the ground pick.
  normal[0] = 0;
  normal[1] = 1 << 16;
  ASSERT_TRUE(world.pickOnPlane(out, point, normal, 240, 160));
  EXPECT_NEAR(out[2] / 65536.0, 0, 0.05);
  EXPECT_NEAR(out[3] / 65536.0, 200, 0.05);
}
