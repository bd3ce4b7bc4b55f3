// The light of the hour, its 750 ms refresh, what it tints, the sound listener and the
// culling of map objects and ground chunks against the camera's wedge.
#include <algorithm>
#include <cmath>

#include "WorldTestSupport.h"
#include "game/world/MeshBuilder.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "runtime/MathUtil.h"

using namespace worldtest;

namespace {

// Colour of the first vertex of a mesh (0xRRGGBB).
int32_t firstVertexColour(midp::Mesh* mesh) {
  midp::VertexArray* colours = mesh->getVertexBuffer()->getColors();
  int8_t rgba[4] = {};
  colours->getBytes(0, 1, rgba);
  return ((rgba[0] & 0xFF) << 16) | ((rgba[1] & 0xFF) << 8) | (rgba[2] & 0xFF);
}

}  // namespace

TEST(Lighting, TheHourGivesTheLightTheSkyAndTheNight) {
  const int32_t dawnHalf = midp::MathUtil::blendColor(0xFFFFFF, 0x4F4F7F, 32768);
  const int32_t skyHalf = midp::MathUtil::blendColor(0x8CBAF2, 0x000020, 32768);
  const struct {
    int minute;
    int32_t light, sky;
    bool night;
  } cases[] = {
      {0, 0x4F4F7F, 0x000020, true},
      {359, 0x4F4F7F, 0x000020, true},
      {360, 0x4F4F7F, 0x000020, true},  // t = 0 gives the night colours
      {419, midp::MathUtil::blendColor(0xFFFFFF, 0x4F4F7F, 59 * 65536 / 120),
       midp::MathUtil::blendColor(0x8CBAF2, 0x000020, 59 * 65536 / 120), true},
      {420, dawnHalf, skyHalf, false},
      {480, 0xFFFFFF, 0x8CBAF2, false},
      {1079, 0xFFFFFF, 0x8CBAF2, false},
      {1080, 0xFFFFFF, 0x8CBAF2, false},  // dusk at t = 0 is still the day
      {1140, midp::MathUtil::blendColor(0x4F4F7F, 0xFFFFFF, 32768),
       midp::MathUtil::blendColor(0x000020, 0x8CBAF2, 32768), false},
      {1141, midp::MathUtil::blendColor(0x4F4F7F, 0xFFFFFF, 61 * 65536 / 120),
       midp::MathUtil::blendColor(0x000020, 0x8CBAF2, 61 * 65536 / 120), true},
      {1200, 0x4F4F7F, 0x000020, true},
      {1440 + 600, 0xFFFFFF, 0x8CBAF2, false},  // the minute of the day
  };
  ZibWorld world(nullptr);
  RecordingServices services;
  world.setServices(&services);
  for (const auto& c : cases) {
    services.minute = c.minute;
    world.updateLighting();
    EXPECT_EQ(world.getLightColour(), c.light) << c.minute;
    EXPECT_EQ(world.getBackgroundColour(), c.sky) << c.minute;
    EXPECT_EQ(world.isNight(), c.night) << c.minute;
  }
  // Halfway through the dawn each channel lies halfway between night and day, each half
  // truncated in 16.16: 127 + 39 = 166 (0xA6), 127 + 63 = 190 (0xBE).
  EXPECT_EQ(dawnHalf, 0xA6A6BE);

  services.minute = 100;
  world.updateLighting();
  services.minute = 500;
  EXPECT_TRUE(world.updateLighting()) << "the first call after the night changes the light";
  services.minute = 900;
  EXPECT_FALSE(world.updateLighting()) << "the day holds one light";
}

TEST_F(SampleWorldTest, ApplyingTheLightTintsTheMapAndSetsFogSkyAndNight) {
  services.minute = 100;
  world.prepareWorldHouse(0);
  ASSERT_GT(world.getRoomCount(), 0);
  midp::Mesh* chunk = nullptr;
  for (int c = 0; c < 64 && !chunk; ++c) chunk = world.getFloorChunk(c);
  ASSERT_NE(chunk, nullptr);
  // A lit ground vertex takes the night light (the low blue bit marks lit or shaded).
  EXPECT_EQ(firstVertexColour(chunk), 0x4F4F7F);
  EXPECT_EQ(world.getRoom(0)->getLightColour(), 0x4F4F7F);
  EXPECT_EQ(services.fogColours.back(), 0x000020);
  EXPECT_TRUE(services.nightModes.back());
  EXPECT_TRUE(services.treeTints.empty()) << "a house map has no town model";

  // A lit lamp relights at the next update: its room's floor turns white (its lit
  // vertices reach 255), the ground keeps the night.
  const auto floorBrightest = [&] {
    midp::Mesh* room = world.getRoom(0)->getMesh();
    midp::IndexBuffer* floor = room->getIndexBuffer(Room::FLOOR_SUBMESH);
    midp::array<int32_t> indices(floor->getIndexCount());
    floor->getIndices(indices);
    int brightest = 0;
    for (int32_t i = 0; i < indices.length; ++i) {
      int8_t rgba[4] = {};
      room->getVertexBuffer()->getColors()->getBytes(indices[i], 1, rgba);
      brightest = std::max(brightest, rgba[0] & 0xFF);
    }
    return brightest;
  };
  EXPECT_EQ(floorBrightest(), 0x4F);
  world.getRoom(0)->addLitLamp();
  world.update(16);
  EXPECT_EQ(floorBrightest(), 0xFF);
  EXPECT_EQ(firstVertexColour(chunk), 0x4F4F7F);
  EXPECT_EQ(world.getRoom(1)->getLightColour(), 0x4F4F7F);

  // The town model is tinted and its night part shown only at night.
  midp::ReferenceCountedPointer<midp::Group> root(new midp::Group());
  midp::Group* model = new midp::Group();
  model->setUserID(5002);
  root->addChild(model);
  midp::Group* night = new midp::Group();
  night->setUserID(5003);
  model->addChild(night);
  services.scenes[ZibWorld::getTownSceneResource()] = root.get();
  services.appHouse = -1;
  services.minute = 1300;
  ASSERT_TRUE(world.prepareWorldMacro(false, 0));
  EXPECT_EQ(services.treeTints.back(), 0x4F4F7F);
  EXPECT_TRUE(night->isRenderingEnabled());
  services.minute = 700;
  world.updateLighting();
  world.applyLighting();
  EXPECT_EQ(services.treeTints.back(), 0xFFFFFF);
  EXPECT_FALSE(night->isRenderingEnabled());
  EXPECT_FALSE(services.nightModes.back());
  EXPECT_EQ(services.fogColours.back(), 0x8CBAF2);
}

TEST_F(SampleWorldTest, TheLightIsRefreshedEvery750MsOrWhenAskedButNotDuringAMiniGame) {
  services.minute = 600;
  world.prepareWorldHouse(0);
  const auto objectLights = [&] {
    int n = 0;
    for (const auto& m : services.made) n += m.lightUpdates;
    return n;
  };
  ASSERT_EQ(objectLights(), static_cast<int>(services.made.size())) << "the set-up lights every object once";

  // The first update refreshes at once; nothing changed, so nothing is applied.
  world.update(16);
  EXPECT_EQ(objectLights(), static_cast<int>(services.made.size()));
  // The clock moves into the dusk: only the end of the 750 ms applies it.
  services.minute = 1150;
  world.update(700);
  EXPECT_EQ(world.getLightColour(), 0xFFFFFF);
  world.update(60);
  EXPECT_NE(world.getLightColour(), 0xFFFFFF);
  EXPECT_TRUE(world.isNight());
  EXPECT_EQ(objectLights(), 2 * static_cast<int>(services.made.size()));

  // A node added to the scene is lit at the next update, though the timer has not run out.
  midp::ReferenceCountedPointer<midp::Group> node(new midp::Group());
  world.addToScene(node.get());
  world.update(16);
  EXPECT_EQ(objectLights(), 3 * static_cast<int>(services.made.size()));
  EXPECT_FALSE(world.isLightingUpdateRequested());

  // During the cooking or repairing game nothing changes, however long it lasts.
  for (bool* game : {&services.cooking, &services.repairing}) {
    *game = true;
    services.minute = 700;
    world.requestLightingUpdate();
    for (int i = 0; i < 100; ++i) world.update(1000);
    EXPECT_TRUE(world.isNight());
    EXPECT_EQ(objectLights(), 3 * static_cast<int>(services.made.size()));
    *game = false;
    services.minute = 1150;
  }
  // The clocks of the pack textures and the town animation still run.
  EXPECT_GE(services.packTextureMs, 200000);
  EXPECT_EQ(services.townAnimationMs, services.packTextureMs);
  EXPECT_EQ(services.animatedTextureMs, 0) << "only the lakeside animates its water";
}

TEST(ViewUpdate, TheListenerStandsAtTheTargetFacingAlongTheView) {
  ZibWorld world(nullptr);
  RecordingServices services;
  world.setServices(&services);
  world.setCameraTargetX(100);
  world.setCameraTargetY(0);
  world.setCameraTargetZ(-50);
  world.setCameraDistance(400);
  const struct {
    float yaw, pitch;
    float forward[3], up[3];
  } cases[] = {
      // Looking down 90°: forward is -height; the screen's up (the camera's x axis after
      // the roll) runs toward -y at yaw 0.
      {0, 90, {0, -1, 0}, {0, 0, -1}},
      // Level at yaw 0: forward -y, up the height axis.
      {0, 0, {0, 0, -1}, {0, 1, 0}},
      // Level at yaw 90: forward -x.
      {90, 0, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    world.setCameraYaw(c.yaw);
    world.setCameraPitch(c.pitch);
    world.updateCameraTransform();
    world.update(0);
    ASSERT_FALSE(services.listeners.empty());
    const auto& l = services.listeners.back();
    EXPECT_FLOAT_EQ(l[0], 100);
    EXPECT_FLOAT_EQ(l[2], -50);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(l[3 + k], 0);
      EXPECT_NEAR(l[6 + k], c.forward[k], 1e-4) << "yaw " << c.yaw << " pitch " << c.pitch << " forward " << k;
      EXPECT_NEAR(l[9 + k], c.up[k], 1e-4) << "yaw " << c.yaw << " pitch " << c.pitch << " up " << k;
    }
  }
}

TEST_F(SampleWorldTest, CullingKeepsWhatTheCameraWedgeHoldsAndDrawsOverlaysOfFlaggedObjects) {
  world.prepareWorldHouse(0);
  // Camera at the map centre looking toward -y (yaw 0), 45° down from 400 units away.
  world.setCameraYaw(0);
  world.setCameraPitch(45);
  world.setCameraDistance(400);
  services.made.clear();
  const struct {
    int x, y;  // map units
    bool inView;
  } points[] = {
      {0, 0, true},       {0, -600, true},   {0, -1400, false},  // ahead, within and past the far test
      {0, 300, true},     {0, 600, false},                        // behind, near and past the limit
      {600, -100, false}, {-600, -100, false},                    // far to the sides
      {300, -700, true},
  };
  for (const auto& p : points) services.createMapObject(2, p.x << 16, p.y << 16, 0, 0, -1);
  world.cullAndRender(nullptr);
  for (size_t i = 0; i < std::size(points); ++i)
    EXPECT_EQ(services.made[i].inView, points[i].inView) << points[i].x << ", " << points[i].y;

  // Ground chunks: the one holding the target is drawn, the chunks far behind are not.
  int drawn = 0, chunks = 0;
  for (int c = 0; c < 64; ++c) {
    midp::Mesh* chunk = world.getFloorChunk(c);
    if (!chunk) continue;
    ++chunks;
    drawn += chunk->isRenderingEnabled() ? 1 : 0;
  }
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, chunks);
  // The chunk at the far +y edge lies behind the camera.
  ASSERT_NE(world.getFloorChunk(3 + 7 * 8), nullptr);
  EXPECT_FALSE(world.getFloorChunk(3 + 7 * 8)->isRenderingEnabled());
  EXPECT_TRUE(world.getFloorChunk(3 + 3 * 8) == nullptr || world.getFloorChunk(3 + 3 * 8)->isRenderingEnabled());

  // Overlays: only objects whose definition carries 0x8000.
  int flagged = -1;
  for (int t = 0; t < world.getObjectDefCount() && flagged < 0; ++t)
    if (world.getObjectFlags(t) & 0x8000) flagged = t;
  ASSERT_GE(flagged, 0) << "the sample has an object type with an overlay";
  services.createMapObject(flagged, 0, 0, 0, 0, -1);
  world.paintObjectOverlays(nullptr);
  ASSERT_EQ(services.overlaysPainted.size(), 1u);
  EXPECT_EQ(services.getMapObjectType(services.overlaysPainted[0]), flagged);
}
