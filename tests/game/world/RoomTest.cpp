// Rooms and corners of the shown house: walls standing or cut for the camera, their
// geometry, light, lamp and occupant counts, pattern changes, wall picking and the
// corner pillars.
#include <algorithm>
#include <cmath>

#include "WorldTestSupport.h"
#include "game/world/MeshBuilder.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "runtime/ScreenAdapter.h"

using namespace worldtest;
using midp::array;

namespace {

struct Vertex {
  int x, h, y;
  int r, g, b;
  int s, t;
};

// The vertices a submesh draws, each once, in index order.
std::vector<Vertex> submeshVertices(midp::Mesh* mesh, int submesh) {
  std::vector<Vertex> out;
  midp::IndexBuffer* ib = mesh->getIndexBuffer(submesh);
  if (!ib) return out;
  midp::VertexBuffer* vb = mesh->getVertexBuffer();
  const int n = vb->getVertexCount();
  std::vector<int16_t> pos(static_cast<size_t>(n) * 3), tex(static_cast<size_t>(n) * 2);
  std::vector<int8_t> col(static_cast<size_t>(n) * 4);
  vb->getPositionsRaw(nullptr)->getShorts(0, n, pos.data());
  vb->getTexCoordsRaw(0, nullptr)->getShorts(0, n, tex.data());
  vb->getColors()->getBytes(0, n, col.data());
  std::vector<bool> seen(static_cast<size_t>(n));
  const array<uint16_t>& list = ib->getIndexArray();
  for (int i = 0; i < list.length; ++i) {
    const int v = list[i];
    if (seen[v]) continue;
    seen[v] = true;
    out.push_back({pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2], static_cast<uint8_t>(col[v * 4]),
                   static_cast<uint8_t>(col[v * 4 + 1]), static_cast<uint8_t>(col[v * 4 + 2]), tex[v * 2], tex[v * 2 + 1]});
  }
  return out;
}

template <typename Pred>
int count(const std::vector<Vertex>& vs, Pred p) {
  return static_cast<int>(std::count_if(vs.begin(), vs.end(), p));
}

}  // namespace

// The sample world with house 3 replaced by one 3 x 2 room at (0, 0), floor pattern 0 and
// wall pattern 0, no openings.
class RoomGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contentc::WorldData d = sampleWorld();
    contentc::House& h = d.houses[3];
    h.rooms = {{0, 0, 3, 2, 0, 0}};
    h.doors.clear();
    h.windows.clear();
    h.furniture.clear();
    world.setServices(&services);
    ASSERT_TRUE(loadWorld(world, compileWorld(d)));
  }
  // Paints the house, lets the test change tile words, then builds rooms and corners.
  template <typename Edit>
  Room* build(Edit edit) {
    world.setMapSize(64, 64);
    world.paintAttributesHouse(3);
    edit();
    world.createRooms(3);
    return world.getRoom(0);
  }
  Room* build() {
    return build([] {});
  }
  ZibWorld world{nullptr};
  RecordingServices services;
};

TEST(RoomWalls, CameraStandsOrCutsEachWall) {
  const int kUp = Room::FULL_HEIGHT, kCut = 0;
  struct {
    const char* name;
    float x, y, yaw;
    int levels[4];
  } cases[] = {
      {"inside, yaw 0", 48, 32, 0, {kUp, kUp, kCut, kUp}},
      {"inside, yaw -0.01", 48, 32, -0.01f, {kUp, kUp, kCut, kCut}},
      {"inside, yaw 90", 48, 32, 90, {kUp, kCut, kUp, kUp}},
      {"on the x edge counts as outside", 0, 32, 0, {kUp, kCut, kCut, kCut}},
      {"outside on the -y side, yaw 0", 48, -10, 0, {kCut, kCut, kCut, kCut}},
      // The camera beyond the -y wall: that wall shows it its outer face and is cut.
      {"outside on the -y side, yaw 180", 48, -10, 180, {kCut, kUp, kUp, kUp}},
      // Looking at the room from its +x side: the walls beyond the target stand but the +x
      // one, which shows the camera its outer face in front of the room.
      {"outside on the +x side, yaw 90", 120, 32, 90, {kUp, kCut, kUp, kUp}},
  };
  for (const auto& c : cases) {
    Room room(nullptr, 0);
    room.init(0, 0, 3, 2, 0, 0);
    // The camera 200 units from the target, behind it as the yaw turns it.
    const float eyeX = c.x + 200.0f * std::sin(c.yaw * 0.0174533f), eyeY = c.y + 200.0f * std::cos(c.yaw * 0.0174533f);
    room.updateWalls(16, c.x, c.y, c.yaw, eyeX, eyeY);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(room.getWallLevel(w), c.levels[w]) << c.name << ", wall " << w;
  }
}

TEST(RoomWalls, LampAndOccupantCounts) {
  ZibWorld world(nullptr);
  RecordingServices services;
  world.setServices(&services);
  Room room(&world, 0);
  room.init(0, 0, 3, 2, 0, 0);
  room.setLightColour(0x4F4F7F);
  room.addLitLamp();
  EXPECT_TRUE(world.isLightingUpdateRequested());
  world.update(0);  // clears the request
  ASSERT_FALSE(world.isLightingUpdateRequested());
  room.addLitLamp();
  room.removeLitLamp();
  EXPECT_FALSE(world.isLightingUpdateRequested()) << "only the first and the last lamp relight";
  EXPECT_EQ(room.getLitLampCount(), 1);
  EXPECT_EQ(room.getLightColour(), 0xFFFFFF);
  room.removeLitLamp();
  EXPECT_TRUE(world.isLightingUpdateRequested());
  EXPECT_EQ(room.getLightColour(), 0x4F4F7F);

  // The room's lamps follow its first and last occupant; occupants alone do not relight.
  world.update(0);
  room.addOccupant();
  room.addOccupant();
  EXPECT_EQ(services.roomLampUpdates, 1);
  EXPECT_TRUE(room.isOccupied());
  room.removeOccupant();
  room.removeOccupant();
  EXPECT_EQ(services.roomLampUpdates, 2);
  EXPECT_FALSE(room.isOccupied());
  EXPECT_FALSE(world.isLightingUpdateRequested());
}

TEST_F(RoomGeometryTest, SolidRoomBuildsEveryPart) {
  Room* room = build();
  ASSERT_NE(room, nullptr);
  midp::Mesh* mesh = room->getMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getSubmeshCount(), 25);
  for (int s = 0; s < 25; ++s) EXPECT_NE(mesh->getIndexBuffer(s), nullptr) << s;

  // Wall 0: one inner run from x 2 to 94 at y 2, first and last columns shaded; one outer
  // run over the same span at y -2; end faces at both ends of both.
  const auto innerBase = submeshVertices(mesh, 0);
  const auto skirtingTop = [&](const Vertex& v) { return v.y == 2 && v.h == 12; };
  EXPECT_EQ(count(innerBase, skirtingTop), 4);
  for (const Vertex& v : innerBase)
    if (skirtingTop(v)) { EXPECT_EQ(v.r, (v.x == 2 || v.x == 94) ? 160 : 255) << v.x; }
  const auto innerLow = submeshVertices(mesh, 1);
  EXPECT_EQ(count(innerLow, [](const Vertex& v) { return v.y == 0 && v.h == 0 && (v.x == 2 || v.x == 94); }), 2)
      << "skirting end faces reach the edge line at both ends";
  const auto outerBase = submeshVertices(mesh, 3);
  int minX = 1000, maxX = -1000;
  for (const Vertex& v : outerBase)
    if (v.y == -2) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
  EXPECT_EQ(minX, 2);
  EXPECT_EQ(maxX, 94);
  EXPECT_EQ(count(outerBase, [](const Vertex& v) { return v.y == 0 && (v.x == 2 || v.x == 94); }), 4);

  // The floor runs from 2 units inside each wall, shaded along its border.
  const auto floor = submeshVertices(mesh, 24);
  for (const Vertex& v : floor) {
    EXPECT_TRUE(v.h == 0 && v.x >= 2 && v.x <= 94 && v.y >= 2 && v.y <= 62) << v.x << "," << v.y;
    if (v.x == 2 || v.y == 2) { EXPECT_EQ(v.r, 160); }
    if (v.x == 48 && v.y == 32) { EXPECT_EQ(v.r, 255); }
  }

  // Every wall starts at full height: base and upper drawn with the wall appearance.
  midp::Appearance* wall = services.shared[1].get();
  for (int w = 0; w < 4; ++w) {
    const midp::Appearance* expected[6] = {wall, nullptr, wall, wall, nullptr, wall};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(mesh->getAppearance(6 * w + s), expected[s]) << w << "," << s;
  }
  EXPECT_EQ(mesh->getAppearance(24), services.shared[0].get());
  room->setWallLevel(0, 0, 0);
  const midp::Appearance* cut[6] = {wall, wall, nullptr, wall, wall, nullptr};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(mesh->getAppearance(s), cut[s]) << s;
}

TEST_F(RoomGeometryTest, NoOuterFaceWhereARoomLiesBeyond) {
  Room* room = build([this] { world.setTileFlags(4, 0, 1, 2, 0xFFFF, 0x12); });
  for (int s : {9, 10, 11}) EXPECT_EQ(room->getMesh()->getIndexBuffer(s), nullptr) << s;
  for (int s : {6, 7, 8}) EXPECT_NE(room->getMesh()->getIndexBuffer(s), nullptr) << s;
}

TEST_F(RoomGeometryTest, DoorwayLeavesAGapWithAThreshold) {
  Room* room = build([this] { world.setTileFlags(1, 0, 1, 1, 0xFFFF & ~0xF00, 0x20); });
  midp::Mesh* mesh = room->getMesh();
  // End faces on both sides of the doorway, from the edge line to the inner face.
  const auto innerLow = submeshVertices(mesh, 1);
  EXPECT_EQ(count(innerLow, [](const Vertex& v) { return v.y == 0 && v.h == 0 && (v.x == 32 || v.x == 64); }), 2);
  // No wall where the doorway is.
  const auto innerUpper = submeshVertices(mesh, 2);
  EXPECT_EQ(count(innerUpper, [](const Vertex& v) { return v.y == 2 && v.x > 32 && v.x < 64; }), 0);
  // One 32 x 2 threshold strip, shaded on every edge.
  const auto floor = submeshVertices(mesh, 24);
  const auto threshold = [](const Vertex& v) { return v.y == 0; };
  EXPECT_EQ(count(floor, threshold), 2);
  for (const Vertex& v : floor)
    if (threshold(v)) { EXPECT_TRUE((v.x == 32 || v.x == 64) && v.r == 160) << v.x; }
}

TEST_F(RoomGeometryTest, WindowKeepsItsBandsWithoutEndFaces) {
  Room* room = build([this] { world.setTileFlags(1, 0, 1, 1, 0xFFFF, 0x80); });
  midp::Mesh* mesh = room->getMesh();
  const auto innerUpper = submeshVertices(mesh, 2);
  for (int h : {80, 38})
    EXPECT_EQ(count(innerUpper, [h](const Vertex& v) { return v.y == 2 && v.h == h && v.x >= 32 && v.x <= 64; }), 2)
        << h;
  // End faces only at the wall's two ends, none beside the window.
  const auto endFaces = [](const Vertex& v) { return v.y == 0 && v.h == 12; };
  EXPECT_EQ(count(innerUpper, endFaces), 2);
  for (const Vertex& v : innerUpper)
    if (endFaces(v)) { EXPECT_TRUE(v.x == 2 || v.x == 94) << v.x; }
  const auto outerUpper = submeshVertices(mesh, 5);
  EXPECT_EQ(count(outerUpper, [](const Vertex& v) { return v.y == -2 && v.h == 38; }), 2);
}

// A window on a wall's first or last tile: the window stops 2 units short of the room's
// corner as a solid wall does, and the body beside it meets the window with no slit in
// the face, the skirting or the caps (every face vertex lies on a tile boundary or at a
// corner's cut), inside and outside.
TEST_F(RoomGeometryTest, WindowAtAWallsEndMeetsTheBodyAndStopsAtTheCorner) {
  for (int tile : {0, 2}) {
    SCOPED_TRACE(tile);
    Room* room = build([this, tile] { world.setTileFlags(tile, 0, 1, 1, 0xFFFF, 0x80); });
    midp::Mesh* mesh = room->getMesh();
    struct Face {
      int submesh, y;
    };
    for (const Face f : {Face{0, 2}, Face{2, 2}, Face{3, -2}, Face{5, -2}}) {
      SCOPED_TRACE(f.submesh);
      int minX = 1000, maxX = -1000;
      for (const Vertex& v : submeshVertices(mesh, f.submesh)) {
        if (v.y != f.y) continue;
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        EXPECT_TRUE(v.x == 2 || v.x == 94 || v.x % 32 == 0) << "a slit at x " << v.x << ", height " << v.h;
      }
      EXPECT_EQ(minX, 2);
      EXPECT_EQ(maxX, 94);
    }
    // The window's bands stand on its own tile.
    const int from = tile == 0 ? 2 : 64, to = tile == 0 ? 32 : 94;
    EXPECT_EQ(count(submeshVertices(mesh, 2),
                    [&](const Vertex& v) { return v.y == 2 && v.h == 38 && (v.x == from || v.x == to); }),
              2);
  }
}

TEST_F(RoomGeometryTest, OpeningKeepsTheBandAboveAndAThreshold) {
  Room* room = build([this] { world.setTileFlags(1, 0, 1, 1, 0xFFFF & ~0xF00, 0x60); });
  midp::Mesh* mesh = room->getMesh();
  const auto innerUpper = submeshVertices(mesh, 2);
  EXPECT_EQ(count(innerUpper, [](const Vertex& v) { return v.y == 2 && v.h == 80 && (v.x == 32 || v.x == 64); }), 2);
  const auto innerLow = submeshVertices(mesh, 1);
  EXPECT_EQ(count(innerLow, [](const Vertex& v) { return v.y == 0 && v.h == 0 && (v.x == 32 || v.x == 64); }), 0)
      << "no end faces toward the opening";
  const auto outerUpper = submeshVertices(mesh, 5);
  EXPECT_EQ(count(outerUpper, [](const Vertex& v) { return v.y == -2 && v.h == 80 && (v.x == 32 || v.x == 64); }), 2);
  EXPECT_EQ(count(submeshVertices(mesh, 24), [](const Vertex& v) { return v.y == 0; }), 2);
}

TEST_F(RoomGeometryTest, WallItemsAtCornersListOnBothWalls) {
  services.wallItems = {{(3 << 21) + 0x10000, 0}};  // just off corner point (3, 0)
  Room* room = build();
  MapObject* item = RecordingServices::wallItem(0);
  EXPECT_EQ(room->getWallObjects(0).length, 1);
  EXPECT_EQ(room->getWallObjects(0)[0], item);
  EXPECT_EQ(room->getWallObjects(1)[0], item);
  EXPECT_EQ(room->getWallObjects(2)[0], nullptr);
  EXPECT_EQ(room->getWallObjects(3)[0], nullptr);
  services.wallShown.clear();
  room->setWallLevel(0, 0, 0);
  room->setWallLevel(0, 10, 0);  // the same outcome: nothing happens
  ASSERT_EQ(services.wallShown.size(), 1u);
  EXPECT_EQ(services.wallShown[0], std::make_pair(item, 0));
  room->setWallLevel(0, 255, 0);
  EXPECT_EQ(services.wallShown.back(), std::make_pair(item, 65536));
  // Both corners of wall 0 learnt it; the corner at (3, 0) also learnt wall 1.
  EXPECT_EQ(world.getCorner(3, 0)->getWallCount(), 2);
}

// A lit lamp shows the floor and inner faces white; outer faces and corners keep the day.
TEST_F(RoomGeometryTest, LightTintsInnerAndOuterFaces) {
  Room* room = build();
  midp::Mesh* mesh = room->getMesh();
  room->setLightColour(0x808080);
  auto lit = [](const Vertex& v) { return (v.b & 1) != 0; };
  for (int s : {0, 2, 3, 5, 24})
    for (const Vertex& v : submeshVertices(mesh, s))
      EXPECT_EQ(std::make_tuple(v.r, v.g, v.b), lit(v) ? std::make_tuple(128, 128, 129) : std::make_tuple(80, 80, 80))
          << s;
  room->addLitLamp();
  room->setLightColour(0x808080);
  for (const Vertex& v : submeshVertices(mesh, 24)) EXPECT_EQ(v.r, lit(v) ? 255 : 160);
  for (const Vertex& v : submeshVertices(mesh, 2)) EXPECT_EQ(v.r, lit(v) ? 255 : 160);
  for (const Vertex& v : submeshVertices(mesh, 5)) EXPECT_EQ(v.r, lit(v) ? 128 : 80);
  const auto pillar = submeshVertices(world.getCorner(0, 0)->getMesh(), 5);
  ASSERT_FALSE(pillar.empty());
  EXPECT_EQ(pillar[0].r, 128);
}

TEST_F(RoomGeometryTest, PatternChangesMoveTextureInPlace) {
  Room* room = build();
  midp::Mesh* mesh = room->getMesh();
  const array<int32_t> f0 = world.getFloorPatternRect(0), f1 = world.getFloorPatternRect(1);
  ASSERT_TRUE(f0[0] != f1[0] || f0[1] != f1[1]);
  const auto before = submeshVertices(mesh, 24);
  room->setFloor(0);  // the current pattern: nothing moves
  EXPECT_EQ(submeshVertices(mesh, 24)[0].s, before[0].s);
  room->setFloor(1);
  const auto after = submeshVertices(mesh, 24);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].s, before[i].s + 8 * (f1[0] - f0[0])) << i;
    EXPECT_EQ(after[i].t, static_cast<int16_t>(before[i].t - 8 * (f1[1] - f0[1]))) << i;
  }
  EXPECT_EQ(room->getFloor(), 1);

  const array<int32_t> w0 = world.getWallPatternRect(0), w1 = world.getWallPatternRect(1);
  ASSERT_TRUE(w0[0] != w1[0] || w0[1] != w1[1]);
  const auto innerBefore = submeshVertices(mesh, 6), outerBefore = submeshVertices(mesh, 9);
  const auto capsBefore = submeshVertices(mesh, 7);
  room->setWall(1);
  const auto inner = submeshVertices(mesh, 6);
  for (size_t i = 0; i < inner.size(); ++i) EXPECT_EQ(inner[i].s, innerBefore[i].s + 8 * (w1[0] - w0[0])) << i;
  const auto outer = submeshVertices(mesh, 9), caps = submeshVertices(mesh, 7);
  for (size_t i = 0; i < outer.size(); ++i) EXPECT_EQ(outer[i].s, outerBefore[i].s) << "outer brick stays";
  for (size_t i = 0; i < caps.size(); ++i) EXPECT_EQ(caps[i].s, capsBefore[i].s) << "caps stay";
  room->setWall(0);
  EXPECT_EQ(submeshVertices(mesh, 6)[0].s, innerBefore[0].s);
}

// The camera looks down at 30 degrees toward -y at a point on wall 0's inner face, 100
// units away: the centre tap meets wall 2 first, and wall 0 once wall 2 is cut away.
TEST_F(RoomGeometryTest, WallPickingFindsTheNearestStandingWall) {
  Room* room = build();
  world.setCameraTargetX(48);
  world.setCameraTargetY(48);
  world.setCameraTargetZ(2);
  world.setCameraYaw(0);
  world.setCameraPitch(30);
  world.setCameraDistance(100);
  world.updateCameraTransform();
  const int cx = midp::ScreenAdapter::getLogicalWidth() / 2, cy = midp::ScreenAdapter::getLogicalHeight() / 2;
  const double wall2 = (100 * std::cos(30 * M_PI / 180) - 60) / std::cos(30 * M_PI / 180);
  EXPECT_NEAR(room->getWallPickDistance(cx, cy) / 65536.0, wall2, 0.05);
  EXPECT_EQ(world.getNearestRoom(cx, cy), 0);
  room->setWallLevel(2, 0, 0);
  EXPECT_NEAR(world.getNearestRoomDistance(cx, cy) / 65536.0, 100.0, 0.05);
  // With every wall cut away nothing is hit.
  for (int w = 0; w < 4; ++w) room->setWallLevel(w, 0, 0);
  EXPECT_EQ(room->getWallPickDistance(cx, cy), 0);
  EXPECT_EQ(world.getNearestRoom(cx, cy), -1);
}

// ---- corners ---------------------------------------------------------------------------

class CornerTest : public RoomGeometryTest {};

TEST_F(CornerTest, LoneRoomCornerTakesRowTwo) {
  world.setMapSize(64, 64);
  world.setTileFlags(0, 0, 1, 1, 0xFFFF, 0x11);
  RoomCorner corner(&world, 0, 0);
  corner.createMesh();
  EXPECT_EQ(corner.getPattern(), 2);
  EXPECT_FALSE(corner.hasMajorityRule());
  midp::Mesh* mesh = corner.getMesh();
  for (int s = 0; s < 6; ++s) ASSERT_NE(mesh->getIndexBuffer(s), nullptr) << s;
  // All four top quarters capped: the cap spans the whole 4 x 4 square.
  const auto top = submeshVertices(mesh, 5);
  EXPECT_EQ(count(top, [](const Vertex& v) { return v.h == 96; }), static_cast<int>(top.size()));
  EXPECT_EQ(count(top, [](const Vertex& v) { return v.x == -2 && v.y == -2; }), 1);
  EXPECT_EQ(count(top, [](const Vertex& v) { return v.x == 2 && v.y == 2; }), 1);
  // Brick on the -y and -x sides, inside material on +x and +y.
  for (const Vertex& v : submeshVertices(mesh, 1)) EXPECT_TRUE(v.y == -2 || v.x == -2) << v.x << "," << v.y;
  for (const Vertex& v : submeshVertices(mesh, 0)) EXPECT_TRUE(v.y == 2 || v.x == 2) << v.x << "," << v.y;
  // Each half shows the last or first sixteenth of its pattern.
  const array<int32_t> brick = world.getWallPatternRect(Room::OUTDOOR_BRICK);
  for (const Vertex& v : submeshVertices(mesh, 4)) {
    EXPECT_GE(v.s, 8 * brick[0] + 8);
    EXPECT_LE(v.s, 8 * (brick[0] + brick[2]) - 8);
  }
}

TEST_F(CornerTest, RoomOnTwoQuartersAndAnotherOnOneTakesRowEight) {
  world.setMapSize(64, 64);
  world.setTileFlags(1, -1, 2, 1, 0xFFFF, 0x11);  // room A on q0 and q1 of point (2, 0)
  world.setTileFlags(2, 0, 1, 1, 0xFFFF, 0x12);   // room B on q2; q3 outdoors
  RoomCorner corner(&world, 2, 0);
  corner.createMesh();
  EXPECT_EQ(corner.getPattern(), 8);
  EXPECT_TRUE(corner.hasMajorityRule());
  midp::Mesh* mesh = corner.getMesh();
  for (int s : {1, 4}) EXPECT_EQ(mesh->getIndexBuffer(s), nullptr) << "no brick face, submesh " << s;
  for (const Vertex& v : submeshVertices(mesh, 5)) EXPECT_TRUE(v.y >= 0 && v.y <= 2) << v.y;
  for (const Vertex& v : submeshVertices(mesh, 3)) EXPECT_EQ(v.y, 2);
}

// Every other row of the pattern table, set up from its labels (0 outdoors; 1 to 4 rooms,
// each label its own room): the row chosen, its majority flag, the quadrants of the top it
// caps and which sides show brick or inside material. Rows 17, 19, 21 and 23 describe the
// layouts of rows 16, 18, 20 and 22 under other labels (with the same shape), so the earlier
// row takes them.
TEST_F(CornerTest, EachRoomLayoutAroundThePointTakesItsRow) {
  struct Row {
    int row, labels[4], caps[4], faces[4];  // faces: -y, +x, +y, -x; 0 brick, 1 inside, 2 none
    bool majority;
  } rows[] = {
      {0, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}, false},  {1, {0, 1, 0, 0}, {1, 1, 1, 1}, {1, 1, 0, 0}, false},
      {3, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}, false},  {4, {1, 2, 0, 0}, {1, 1, 1, 1}, {1, 1, 0, 1}, false},
      {5, {0, 1, 2, 0}, {1, 1, 1, 1}, {1, 1, 1, 0}, false},  {6, {0, 0, 1, 2}, {1, 1, 1, 1}, {0, 1, 1, 1}, false},
      {7, {1, 0, 0, 2}, {1, 1, 1, 1}, {1, 0, 1, 1}, false},  {9, {1, 1, 0, 2}, {0, 0, 1, 1}, {2, 2, 1, 2}, true},
      {10, {0, 1, 1, 2}, {1, 0, 0, 1}, {2, 2, 2, 1}, true},  {11, {1, 2, 2, 0}, {1, 0, 0, 1}, {2, 2, 2, 1}, true},
      {12, {1, 0, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, true},  {13, {0, 1, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, true},
      {14, {1, 2, 0, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, true},  {15, {1, 0, 2, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, true},
      {16, {1, 1, 2, 3}, {0, 0, 1, 1}, {2, 2, 1, 2}, false}, {18, {3, 1, 1, 2}, {1, 0, 0, 1}, {2, 2, 2, 1}, false},
      {20, {1, 3, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, false}, {22, {1, 2, 3, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, false},
      {24, {0, 1, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},  {25, {1, 0, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},
      {26, {1, 2, 0, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},  {27, {1, 2, 3, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},
      {28, {1, 2, 3, 4}, {1, 1, 1, 1}, {1, 1, 1, 1}, false},
  };
  // Quadrant tiles of point (0, 0) and the outer corner of each on the pillar's top.
  const int tile[4][2] = {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}};
  const int outer[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
  // The middle of each side's face: -y, +x, +y, -x.
  const int middle[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
  world.setMapSize(64, 64);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    for (int q = 0; q < 4; ++q) world.setTileFlags(tile[q][0], tile[q][1], 1, 1, 0, r.labels[q] ? 0x10 | r.labels[q] : 0);
    RoomCorner corner(&world, 0, 0);
    corner.createMesh();
    ASSERT_EQ(corner.getPattern(), r.row);
    EXPECT_EQ(corner.hasMajorityRule(), r.majority);
    midp::Mesh* mesh = corner.getMesh();
    const auto top = submeshVertices(mesh, 5), inside = submeshVertices(mesh, 3), brick = submeshVertices(mesh, 4);
    for (int q = 0; q < 4; ++q) {
      const int ox = outer[q][0], oy = outer[q][1];
      EXPECT_EQ(count(top, [&](const Vertex& v) { return v.x == ox && v.y == oy; }), r.caps[q]) << "cap of q" << q;
    }
    for (int side = 0; side < 4; ++side) {
      auto on = [&](const std::vector<Vertex>& vs) {
        return count(vs, [&](const Vertex& v) { return v.x == middle[side][0] && v.y == middle[side][1]; }) > 0;
      };
      EXPECT_EQ(on(brick), r.faces[side] == 0) << "brick on side " << side;
      EXPECT_EQ(on(inside), r.faces[side] == 1) << "inside on side " << side;
    }
  }
}

TEST_F(CornerTest, StateFollowsTheWallsThroughThePoint) {
  world.setMapSize(64, 64);
  world.setTileFlags(1, -1, 2, 1, 0xFFFF, 0x11);
  world.setTileFlags(2, 0, 1, 1, 0xFFFF, 0x12);
  world.setTileFlags(10, 10, 1, 1, 0xFFFF, 0x11);
  RoomCorner majority(&world, 2, 0), plain(&world, 10, 10);
  majority.createMesh();
  plain.createMesh();
  ASSERT_TRUE(majority.hasMajorityRule());
  ASSERT_FALSE(plain.hasMajorityRule());
  majority.updateVisibility();
  EXPECT_EQ(majority.getState(), 2) << "no registered wall";

  Room a(nullptr, 0), b(nullptr, 1), c(nullptr, 2);
  for (RoomCorner* corner : {&majority, &plain}) {
    corner->addWall(&a, 0);
    corner->addWall(&b, 1);
    corner->addWall(&c, 2);
  }
  struct {
    bool up[3];
    int majorityState, plainState;
  } cases[] = {
      {{false, false, false}, 0, 0},
      {{true, false, false}, 0, 1},
      {{true, true, false}, 1, 1},
      {{true, true, true}, 2, 2},
  };
  for (const auto& k : cases) {
    a.setWallLevel(0, k.up[0] ? 255 : 0, 0);
    b.setWallLevel(1, k.up[1] ? 255 : 0, 0);
    c.setWallLevel(2, k.up[2] ? 255 : 0, 0);
    majority.updateVisibility();
    plain.updateVisibility();
    EXPECT_EQ(majority.getState(), k.majorityState) << k.up[0] + k.up[1] + k.up[2];
    EXPECT_EQ(plain.getState(), k.plainState) << k.up[0] + k.up[1] + k.up[2];
  }
  // State 1 shows the whole pillar but the low cap.
  midp::Appearance* wall = services.shared[1].get();
  plain.setState(1);
  const midp::Appearance* expected[6] = {wall, wall, nullptr, wall, wall, wall};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(plain.getMesh()->getAppearance(s), expected[s]) << s;
}

TEST_F(CornerTest, NinthWallIsIgnored) {
  RoomCorner corner(&world, 0, 0);
  Room rooms[9] = {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {nullptr, 4},
                   {nullptr, 5}, {nullptr, 6}, {nullptr, 7}, {nullptr, 8}};
  for (int i = 0; i < 9; ++i) corner.addWall(&rooms[i], i & 3);
  EXPECT_EQ(corner.getWallCount(), 8);
  EXPECT_EQ(corner.getSlotRoom(7), &rooms[7]);
  for (int i = 0; i < 8; ++i) EXPECT_NE(corner.getSlotRoom(i), &rooms[8]);
  midp::ReferenceCountedPointer<midp::Class> cls(corner.getClass());
  midp::ReferenceCountedPointer<midp::String> name(cls->getName());
  EXPECT_TRUE(name->equals("RoomCorner"));
}

// The outdoor ground: chunks of grass stripes around the house, none over the rooms.
TEST_F(RoomGeometryTest, GroundChunksSkipTheRoomsAndShadeTowardThem) {
  world.prepareWorldHouse(3);
  // Chunk 27 (cx 3, cy 3) covers tiles -8..-1; the room's chunk (4, 4) holds outdoor tiles too.
  midp::Mesh* chunk = world.getFloorChunk(4 + 4 * 8);
  ASSERT_NE(chunk, nullptr);
  const auto ground = submeshVertices(chunk, 0);
  EXPECT_EQ(count(ground, [](const Vertex& v) { return v.x > 0 && v.x < 96 && v.y > 0 && v.y < 64; }), 0);
  // Outside the room's +x wall the first column is shaded; further out it is lit.
  EXPECT_GT(count(ground, [](const Vertex& v) { return v.x == 96 && v.y == 32 && v.r == 160; }), 0);
  EXPECT_GT(count(ground, [](const Vertex& v) { return v.x == 160 && v.y == 32 && v.r == 255; }), 0);
  EXPECT_EQ(chunk->getAppearance(0), services.shared[0].get());
  // Mown stripes: columns alternate between patterns 11 and 10.
  const array<int32_t> even = world.getFloorPatternRect(11), odd = world.getFloorPatternRect(10);
  EXPECT_GT(count(ground, [&](const Vertex& v) { return v.x == 128 && v.s == 8 * even[0] + 8; }), 0);
  EXPECT_GT(count(ground, [&](const Vertex& v) { return v.x == 160 && v.s == 8 * odd[0] + 8; }), 0);
}

// A doorway on a wall's first tile: its threshold lies under that tile, not at the map's
// origin.
TEST_F(RoomGeometryTest, DoorwayOnTheFirstTileGetsItsThresholdThere) {
  Room* room = build([this] { world.setTileFlags(0, 0, 1, 1, 0xFFFF & ~0xF00, 0x20); });
  const auto floor = submeshVertices(room->getMesh(), 24);
  const auto threshold = [](const Vertex& v) { return v.y == 0; };
  EXPECT_EQ(count(floor, threshold), 2);
  for (const Vertex& v : floor)
    if (threshold(v)) { EXPECT_TRUE(v.x == 0 || v.x == 32) << v.x; }
  EXPECT_EQ(count(floor, [](const Vertex& v) { return v.y < 0; }), 0) << "nothing outside the edge line";
}
