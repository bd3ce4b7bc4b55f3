// The house mesh builder: panel grids, shading, rebasing, mesh output, tints and
// texture moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "game/world/MeshBuilder.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/ReferenceCountedPointer.h"

using midp::array;

namespace {

// The four numbers are the left texel, top texel, width and height of a pattern in the texture, in
// the order the builder reads them.
array<int32_t> rect(int32_t u, int32_t v, int32_t w, int32_t h) {
  array<int32_t> r(4);
  r[0] = u, r[1] = v, r[2] = w, r[3] = h;
  return r;
}

// Colours are four signed bytes per vertex, so a shaded 160 is stored as -96. The cast back to
// unsigned has to come before the value is widened to int, or the comparisons with 160 and 255
// would fail.
int grey(const MeshBuilder& b, int vertex) { return static_cast<uint8_t>(b.getColours()[vertex * 4]); }
// Blue is read apart from the grey level because its lowest bit marks a vertex as lit (1) or
// shaded (0).
int blue(const MeshBuilder& b, int vertex) { return static_cast<uint8_t>(b.getColours()[vertex * 4 + 2]); }

// Copies the colours out of a finished mesh, four per vertex. Building the result from the signed
// bytes turns -1 into 255, so tests can compare plain 0 to 255 values.
std::vector<uint8_t> meshColours(midp::Mesh* m) {
  midp::VertexArray* c = m->getVertexBuffer()->getColors();
  std::vector<int8_t> raw(static_cast<size_t>(c->getVertexCount()) * 4);
  c->getBytes(0, c->getVertexCount(), raw.data());
  return {raw.begin(), raw.end()};
}

// Reads the stored shorts, s then t for each vertex, without the scale applied, so they compare
// directly with the builder's own integers.
std::vector<int16_t> meshTex(midp::Mesh* m) {
  midp::VertexArray* t = m->getVertexBuffer()->getTexCoordsRaw(0, nullptr);
  std::vector<int16_t> st(static_cast<size_t>(t->getVertexCount()) * 2);
  t->getShorts(0, t->getVertexCount(), st.data());
  return st;
}

}  // namespace

// Vertex and index counts of the primitives, the 16-unit rectangle (8, 16, 32, 48) giving
// sA 72, sB 312, tA -136, tB -504.
TEST(MeshBuilderTest, PrimitivesAddTheirGrids) {
  // One texel is 8 units and each edge is drawn in by one texel: sA = 8 * 8 + 8 = 72 and sB = 8 *
  // (8 + 32) - 8 = 312. t runs negative down the texture: tA = -(8 * 16 + 8) = -136 and tB = -(8 *
  // (16 + 48) - 8) = -504.
  const array<int32_t> r = rect(8, 16, 32, 48);
  struct Case {
    const char* name;
    void (*add)(MeshBuilder&, const array<int32_t>&);
    int vertices, indices;
  } cases[] = {
      {"zero extent on u", [](MeshBuilder& b, const array<int32_t>& q) { b.addPanel(0, 0, 0, 16, 0, 0, 2, 32, 16, q); },
       2, 0},
      {"extent below the step", [](MeshBuilder& b, const array<int32_t>& q) { b.addPanel(0, 0, 31, 32, 0, 0, 2, 32, 32, q); },
       2, 0},
      {"zero step", [](MeshBuilder& b, const array<int32_t>& q) { b.addPanel(0, 0, 64, 32, 0, 0, 2, 0, 32, q); }, 2, 0},
      {"two by one", [](MeshBuilder& b, const array<int32_t>& q) { b.addPanel(0, 0, 64, 32, 0, 0, 2, 32, 32, q); }, 6,
       12},
      {"floor 3 x 2 tiles", [](MeshBuilder& b, const array<int32_t>& q) { b.addFloor(0, 0, 96, 64, q, 0, 0, 0, 0, 0); },
       12, 36},
      {"top cap", [](MeshBuilder& b, const array<int32_t>& q) { b.addTopCap(0, 0, 64, 0, q, 0, 0); }, 4, 6},
      {"wall body, two tiles", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallBody(0, 0, 64, 2, q, 0, 0, 0); },
       6, 12},
      {"window: two bands", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallWindow(0, 0, 32, 3, q, 0, 0, 0); },
       8, 12},
      {"end cap", [](MeshBuilder& b, const array<int32_t>& q) { b.addEndCapUpper(0, 0, 5, q); }, 4, 6},
      {"unknown facing", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallBody(0, 0, 64, 1, q, 0, 0, 0); }, 2, 0},
  };
  // A grid of c columns and r rows has (c + 1) * (r + 1) vertices and 6 * c * r indices, so the 3
  // x 2 floor has 4 * 3 = 12 and 36. A direction with no whole step has no tiles but keeps one
  // line of vertices, hence 2 and 0. The window's two bands share no vertices: 2 * 4 = 8. The top
  // cap stays a single tile although its run is 64 long.
  for (const Case& c : cases) {
    MeshBuilder b;
    c.add(b, r);
    EXPECT_EQ(b.getVertexCount(), c.vertices) << c.name;
    EXPECT_EQ(b.getIndexCount(), c.indices) << c.name;
  }
}

// Neighbouring tiles share their vertices, so the pattern can't restart at each tile. Instead even
// columns carry sA and odd ones sB, and every second tile shows the pattern mirrored: 72, 312, 72
// along each row.
TEST(MeshBuilderTest, SegmentsMirrorTheRectangleAndFaceUp) {
  MeshBuilder b;
  b.addPanel(0, 0, 64, 32, 0, 0, 2, 32, 32, rect(8, 16, 32, 48));
  const auto& tc = b.getTexCoords();
  const int s[] = {72, 312, 72, 72, 312, 72};
  const int t[] = {-136, -136, -136, -504, -504, -504};
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(tc[v * 2], s[v]) << v;
    EXPECT_EQ(tc[v * 2 + 1], t[v]) << v;
  }
  // Column 1 of row 1 is at x 32, height 0 (plane), y 32.
  EXPECT_EQ(b.getPositions()[4 * 3 + 0], 32);
  // Positions are stored as x, height, map y, so the map's y is the third component, not the
  // second.
  EXPECT_EQ(b.getPositions()[4 * 3 + 1], 0);
  EXPECT_EQ(b.getPositions()[4 * 3 + 2], 32);
  // With three vertices to a row, the first tile has corners 0 and 1 above 3 and 4. Its two
  // triangles share the edge 1 to 3 and turn the same way, so both face the same side.
  const std::vector<int32_t> first = {0, 3, 1, 1, 3, 4};
  EXPECT_EQ(std::vector<int32_t>(b.getIndices().begin(), b.getIndices().begin() + 6), first);
  // The first triangle's normal points up (+height): counter-clockwise seen from above.
  const auto& p = b.getPositions();
  auto at = [&](int v, int axis) { return p[static_cast<size_t>(v) * 3 + axis]; };
  const int ax = at(3, 0) - at(0, 0), az = at(3, 2) - at(0, 2), bx = at(1, 0) - at(0, 0), bz = at(1, 2) - at(0, 2);
  // This is the height component of the cross product of the edges 0 to 3 and 0 to 1: 32 * 32 - 0
  // * 0 = 1024. Swapping two indices of the triangle would make it negative.
  EXPECT_GT(az * bx - ax * bz, 0);
}

// A 32-unit run from (64, 32) in each facing: the wall body stands along the run on its
// plane, 96 down to 12, facing the side the facing names; the top cap lies on the wall's side
// of the run, facing up.
TEST(MeshBuilderTest, WallsAndCapsRunAndFacePerFacing) {
  // The facing sets both the direction of the run and the side looked at: 0 runs toward +x and
  // looks toward +y, 2 runs toward +y and looks toward -x, and 3 and 5 are their opposites. The
  // cap is 2 units deep and extends away from the looked-at side, so for facing 0 it covers y 30
  // to 32.
  struct Case {
    int facing;
    int end[2];        // map x, y where the run ends
    int look[2];       // the side the face looks toward
    int capMin[2], capMax[2];
  } cases[] = {
      {0, {96, 32}, {0, 1}, {64, 30}, {96, 32}},
      {2, {64, 64}, {-1, 0}, {64, 32}, {66, 64}},
      {3, {32, 32}, {0, -1}, {32, 32}, {64, 34}},
      {5, {64, 0}, {1, 0}, {62, 0}, {64, 32}},
  };
  auto vertex = [](const MeshBuilder& b, int v) {
    const auto& p = b.getPositions();
    return std::array<int, 3>{p[v * 3], p[v * 3 + 1], p[v * 3 + 2]};  // x, height, y
  };
  // The first triangle's normal (x, height, y), the triangles being counter-clockwise seen
  // from the front.
  auto normal = [&](const MeshBuilder& b) {
    // Cross product of the two edges leaving the first index. For facing 0, corners taken in the
    // order 0, 2, 1 give the edges (0, -84, 0) and (32, 0, 0), and so (0, 0, 2688), which points
    // toward +y as the table asks.
    const auto& i = b.getIndices();
    const auto a = vertex(b, i[0]), c = vertex(b, i[1]), d = vertex(b, i[2]);
    const int u[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]}, w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    return std::array<int, 3>{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  };
  // The length of the normal grows with the area of the triangle, so only the sign of each
  // component is compared.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  const array<int32_t> r = rect(0, 0, 64, 96);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facing);
    MeshBuilder body;
    body.addWallBody(64, 32, 32, c.facing, r, 0, 0, 0);
    ASSERT_EQ(body.getVertexCount(), 4);
    EXPECT_EQ(vertex(body, 0), (std::array<int, 3>{64, 96, 32}));
    EXPECT_EQ(vertex(body, 1), (std::array<int, 3>{c.end[0], 96, c.end[1]}));
    EXPECT_EQ(vertex(body, 2), (std::array<int, 3>{64, 12, 32}));
    EXPECT_EQ(vertex(body, 3), (std::array<int, 3>{c.end[0], 12, c.end[1]}));
    const auto n = normal(body);
    EXPECT_EQ((std::array<int, 3>{sign(n[0]), sign(n[1]), sign(n[2])}), (std::array<int, 3>{c.look[0], 0, c.look[1]}));

    MeshBuilder cap;
    cap.addTopCap(64, 32, 32, c.facing, r, 0, 0);
    ASSERT_EQ(cap.getVertexCount(), 4);
    // The limits start beyond any coordinate used here, so the first vertex replaces them. The
    // index k * 2 below picks x and then map y, skipping the height between them.
    int lo[2] = {1 << 20, 1 << 20}, hi[2] = {-(1 << 20), -(1 << 20)};
    for (int v = 0; v < 4; ++v) {
      const auto p = vertex(cap, v);
      EXPECT_EQ(p[1], 96);
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], p[k * 2]);
        hi[k] = std::max(hi[k], p[k * 2]);
      }
    }
    EXPECT_EQ((std::array<int, 2>{lo[0], lo[1]}), (std::array<int, 2>{c.capMin[0], c.capMin[1]}));
    EXPECT_EQ((std::array<int, 2>{hi[0], hi[1]}), (std::array<int, 2>{c.capMax[0], c.capMax[1]}));
    EXPECT_GT(normal(cap)[1], 0) << "the cap faces up";
  }
}

// Each wall band stands between its heights and reads its own horizontal band of the
// pattern (96 units of wall over the rectangle's 96 rows): its top row's t and its bottom
// row's.
TEST(MeshBuilderTest, WallBandsTakeTheirBandOfThePattern) {
  const array<int32_t> r = rect(0, 0, 64, 96);
  struct Case {
    const char* name;
    void (*add)(MeshBuilder&, const array<int32_t>&);
    int firstVertex, top, bottom, tTop, tBottom;
  } cases[] = {
      {"top", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallTop(0, 0, 32, 0, q, 0, 0, 0); }, 0, 96, 80, -8,
       8 - 8 * 16},
      {"body", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallBody(0, 0, 32, 0, q, 0, 0, 0); }, 0, 96, 12, -8,
       8 - 8 * 84},
      {"base", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallBase(0, 0, 32, 0, q, 0, 0, 0); }, 0, 12, 0,
       -(8 * 84 + 8), 8 - 8 * 96},
      {"window's sill band", [](MeshBuilder& b, const array<int32_t>& q) { b.addWallWindow(0, 0, 32, 0, q, 0, 0, 0); }, 4,
       38, 12, -(8 * 58 + 8), 8 - 8 * 84},
  };
  // A wall height h reads pattern row 96 - h, and each band is drawn in by one texel at both ends.
  // The sill band from 38 to 12 covers rows 58 to 84: -(8 * 58 + 8) = -472 and 8 - 8 * 84 = -664.
  // The base starts at the same row 84 but on its other side, at -680.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBuilder b;
    c.add(b, r);
    const auto& p = b.getPositions();
    const auto& tc = b.getTexCoords();
    // A 32-unit run is one tile, so a row holds two vertices and the bottom row starts two after
    // the top one. The window's sill starts at vertex 4 because its upper band is added first.
    const int top = c.firstVertex, bottom = c.firstVertex + 2;
    EXPECT_EQ(p[top * 3 + 1], c.top);
    EXPECT_EQ(p[bottom * 3 + 1], c.bottom);
    EXPECT_EQ(tc[top * 2 + 1], c.tTop);
    EXPECT_EQ(tc[bottom * 2 + 1], c.tBottom);
  }
}

// Mask 5 shades the first column and the first row; a wall base shades its bottom row
// whatever mask it is given; corner bits shade one vertex.
TEST(MeshBuilderTest, ShadeMasksPickEdges) {
  MeshBuilder floor;
  floor.addFloor(0, 0, 64, 64, rect(0, 0, 64, 64), 0, 0, 0, 0, 5);
  // The 64 x 64 floor is a grid of 3 x 3 vertices. Bit 1 picks column 0 and bit 4 row 0, so mask 5
  // shades vertices 0, 1, 2, 3 and 6. Shading also clears the low blue bit.
  for (int v = 0; v < 9; ++v) {
    const bool edge = v % 3 == 0 || v / 3 == 0;
    EXPECT_EQ(grey(floor, v), edge ? 160 : 255) << v;
    EXPECT_EQ(blue(floor, v) & 1, edge ? 0 : 1) << v;
  }
  for (int mask : {0, 1, 4, 0x80}) {
    MeshBuilder base;
    base.addWallBase(0, 0, 32, 0, rect(0, 0, 64, 96), 0, 0, mask);
    ASSERT_EQ(base.getVertexCount(), 4);
    EXPECT_EQ(grey(base, 2), 160) << mask;  // bottom row
    EXPECT_EQ(grey(base, 3), 160) << mask;
    // Vertex 0 lies in both the first column and the first row, so either bit of mask 5 shades it.
    // Mask 0x80 picks the opposite corner, which the bottom row has shaded already.
    EXPECT_EQ(grey(base, 0), (mask & 5) ? 160 : 255) << mask;
  }
  MeshBuilder corner;
  corner.addFloor(0, 0, 64, 64, rect(0, 0, 64, 64), 0, 0, 0, 0, 0x80);
  for (int v = 0; v < 9; ++v) EXPECT_EQ(grey(corner, v), v == 8 ? 160 : 255) << v;
}

// A cut moves the edge inward and its texture coordinate in proportion; a mirrored last
// column moves back toward sA.
TEST(MeshBuilderTest, CutsMoveEdgesWithTheirTexture) {
  MeshBuilder b;
  // The run of 64 is cut by 8 at its start and 16 at its end, leaving x 8 to 48. Column 0 moves
  // from sA toward sB: 8 + 1008 * 8 / 32 = 260. Two tiles end on sA again, so the last column also
  // moves toward sB, to 512.
  b.addWallBody(0, 0, 64, 0, rect(0, 0, 128, 96), 8, 16, 0);
  const auto& p = b.getPositions();
  const auto& tc = b.getTexCoords();
  EXPECT_EQ(p[0], 8);
  EXPECT_EQ(tc[0], 8 + (1016 - 8) * 8 / 32);
  EXPECT_EQ(p[2 * 3], 48);
  EXPECT_EQ(tc[2 * 2], 8 + (1016 - 8) * 16 / 32);  // column 2 carries sA
  MeshBuilder odd;
  // A single tile ends on sB, so the same cut at the end must subtract: 1016 - 1008 * 16 / 32 =
  // 512. The sign depends on whether the number of tiles is odd or even.
  odd.addWallBody(0, 0, 32, 0, rect(0, 0, 128, 96), 0, 16, 0);
  EXPECT_EQ(odd.getPositions()[1 * 3], 16);
  EXPECT_EQ(odd.getTexCoords()[1 * 2], 1016 - (1016 - 8) * 16 / 32);
}

TEST(MeshBuilderTest, AppendRebasesAndContentSizeCounts) {
  MeshBuilder b;
  EXPECT_EQ(b.getContentSize(), 0);
  const int32_t idx[] = {0, 1, 2, 2, 1, 3};
  const int16_t pos[12] = {};
  const int16_t tex[8] = {};
  const int8_t col[16] = {};
  // The lengths count array elements, not vertices: 12 positions, 8 texture coordinates and 16
  // colour bytes all describe four vertices and must agree.
  b.append(idx, 6, pos, 12, tex, 8, col, 16);
  EXPECT_EQ(b.getContentSize(), 4);
  b.append(idx, 3, pos, 9, tex, 6, col, 12);
  // The second set's indices 0, 1, 2 are shifted by the four vertices already held.
  EXPECT_EQ((std::vector<int32_t>(b.getIndices().begin() + 6, b.getIndices().end())), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(b.getVertexCount(), 7);
  // Anything appended, even a set without triangles, counts as content.
  MeshBuilder flat;
  // The zero extent leaves two vertices and no triangles, yet the size is 1. Zero therefore means
  // an empty builder, and any other value promises neither triangles nor a vertex count.
  flat.addPanel(0, 0, 0, 16, 0, 0, 2, 32, 16, rect(0, 0, 8, 8));
  EXPECT_EQ(flat.getContentSize(), 1);
}

TEST(MeshBuilderTest, BuildsMeshesOverOneVertexBuffer) {
  MeshBuilder a;
  a.addFloor(0, 0, 32, 32, rect(0, 0, 64, 64), 0, 0, 0, 0, 0);
  midp::ReferenceCountedPointer<midp::Mesh> single(a.buildMesh());
  // buildMesh empties its builder, while buildMultiMesh below leaves its builders filled. Code
  // that needs the data again must not take it from a builder after buildMesh.
  EXPECT_EQ(a.getContentSize(), 0);
  EXPECT_EQ(single->getSubmeshCount(), 1);
  EXPECT_EQ(single->getVertexBuffer()->getVertexCount(), 4);
  EXPECT_EQ(single->getIndexBuffer(0)->getPrimitiveCount(), 2);
  EXPECT_EQ(single->getAppearance(0), nullptr);
  float scaleBias[4];
  single->getVertexBuffer()->getTexCoordsRaw(0, scaleBias);
  // With this scale, 8 stored units come to 1/1024 of the texture's width.
  EXPECT_FLOAT_EQ(scaleBias[0], 1.0f / 8192);

  MeshBuilder first, third;
  first.addFloor(0, 0, 32, 32, rect(0, 0, 64, 64), 0, 0, 0, 0, 0);
  third.addFloor(0, 0, 64, 32, rect(0, 0, 64, 64), 0, 0, 0, 0, 0);
  array<MeshBuilder*> list(3);
  // Slot 1 stays null. It still takes a submesh number, with a null index buffer, so submesh
  // numbers match positions in the list and the third builder is found at 2. The shared vertex
  // buffer holds 4 + 6 = 10 vertices.
  list[0] = &first, list[2] = &third;
  midp::ReferenceCountedPointer<midp::Mesh> multi(MeshBuilder::buildMultiMesh(list));
  EXPECT_EQ(multi->getSubmeshCount(), 3);
  EXPECT_EQ(multi->getVertexBuffer()->getVertexCount(), 10);
  EXPECT_EQ(multi->getIndexBuffer(1), nullptr);
  const array<uint16_t>& second = multi->getIndexBuffer(2)->getIndexArray();
  EXPECT_EQ(second.length, 12);
  EXPECT_EQ(second[0], 4);  // rebased past the first builder's four vertices
  EXPECT_EQ(first.getVertexCount(), 4);  // builders left as they were
}

TEST(MeshBuilderTest, TintKeepsShadeFlags) {
  MeshBuilder b;
  b.addFloor(0, 0, 32, 32, rect(0, 0, 64, 64), 0, 0, 0, 0, 1);  // column 0 shaded
  MeshBuilder other;
  other.addFloor(64, 0, 32, 32, rect(0, 0, 64, 64), 0, 0, 0, 0, 0);
  array<MeshBuilder*> list(2);
  list[0] = &b, list[1] = &other;
  midp::ReferenceCountedPointer<midp::Mesh> m(MeshBuilder::buildMultiMesh(list));
  MeshBuilder::tintMesh(0x808080, m.get());
  auto c = meshColours(m.get());
  // Each channel is the tint times the base level: 128 * 255 / 255 = 128 when lit and 128 * 160 /
  // 255 = 80 when shaded. The low blue bit is then set for lit vertices, giving 129, and clear for
  // shaded ones. Alpha stays 255.
  const std::vector<uint8_t> lit = {128, 128, 129, 255}, shaded = {80, 80, 80, 255};
  for (int v = 0; v < 8; ++v) {
    std::vector<uint8_t> got(c.begin() + v * 4, c.begin() + v * 4 + 4);
    EXPECT_EQ(got, (v == 0 || v == 2) ? shaded : lit) << v;
  }
  // Tinting again is exact; a submesh tint leaves the other submesh's vertices.
  MeshBuilder::tintSubmesh(0xFF0000, m.get(), 1);
  c = meshColours(m.get());
  EXPECT_EQ(c[0], 80);
  EXPECT_EQ(c[4 * 4 + 0], 255);
  EXPECT_EQ(c[4 * 4 + 2], 1);
  // White brings back exactly 160 and 255, so a tint is computed from the lit or shaded base and
  // not from the current colour. Tints would otherwise darken the mesh step by step, and the blue
  // bit is what tells the two bases apart.
  MeshBuilder::tintMesh(0xFFFFFF, m.get());
  c = meshColours(m.get());
  EXPECT_EQ(c[0], 160);
  EXPECT_EQ(c[1 * 4], 255);
  // A null mesh and a submesh number past the last must both be accepted without failing.
  MeshBuilder::tintMesh(0x808080, nullptr);
  MeshBuilder::tintSubmesh(0x808080, m.get(), 7);
}

TEST(MeshBuilderTest, RemapMovesOnlyTheOldRectangleAndBack) {
  // The trim rectangle lies outside both a and b, so the cap's vertices must stay put in either
  // direction.
  const array<int32_t> a = rect(0, 0, 64, 64), b = rect(128, 256, 64, 64), trim = rect(512, 512, 32, 32);
  MeshBuilder body;
  body.addWallBody(0, 0, 64, 0, a, 0, 0, 0);
  body.addTopCap(0, 0, 64, 0, trim, 0, 0);
  array<MeshBuilder*> list(1);
  list[0] = &body;
  midp::ReferenceCountedPointer<midp::Mesh> m(MeshBuilder::buildMultiMesh(list));
  const auto before = meshTex(m.get());
  MeshBuilder::remapTexture(m.get(), a, b, 0);
  const auto moved = meshTex(m.get());
  for (int v = 0; v < 6; ++v) {
    // The move is the difference of the rectangles' corners at 8 units per texel: s grows by 1024,
    // and t falls by 2048 because it runs negative.
    EXPECT_EQ(moved[v * 2], before[v * 2] + 8 * 128) << v;
    EXPECT_EQ(moved[v * 2 + 1], static_cast<int16_t>(before[v * 2 + 1] - 8 * 256)) << v;
  }
  // The wall body's six vertices fill the first 12 shorts; the rest belong to the cap.
  for (size_t k = 12; k < before.size(); ++k) EXPECT_EQ(moved[k], before[k]) << k;
  MeshBuilder::remapTexture(m.get(), b, a, 0);
  EXPECT_EQ(meshTex(m.get()), before);
}

// Vertices shared by two triangles are moved once even when the new rectangle overlaps
// the old one.
TEST(MeshBuilderTest, RemapIntoAnOverlappingRectangleMovesEachVertexOnce) {
  const array<int32_t> a = rect(0, 0, 64, 64), b = rect(16, 0, 64, 64);
  MeshBuilder f;
  f.addFloor(0, 0, 32, 32, a, 0, 0, 0, 0, 0);
  midp::ReferenceCountedPointer<midp::Mesh> m(f.buildMesh());
  const auto before = meshTex(m.get());
  MeshBuilder::remapTexture(m.get(), a, b, 0);
  const auto moved = meshTex(m.get());
  // The column at s = 8 moves to 136, still inside the old range of 8 to 504. Vertex 2 belongs to
  // both triangles, so a walk over the indices that moved it at each visit would leave it at 264.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(moved[v * 2], before[v * 2] + 8 * 16) << v;
}

// The copying append kept for measurement holds exactly what growing in place holds.
TEST(MeshBuilderTest, BothAppendFormsHoldTheSameValues) {
  // Several primitives go into one builder, so later ones have to be appended behind existing data
  // and their indices rebased, with cuts and shading in the mix.
  auto fill = [](MeshBuilder& b) {
    b.addFloor(0, 0, 96, 64, rect(0, 0, 64, 64), 18, 18, 18, 18, 0);
    b.addWallWindow(0, 2, 64, 0, rect(64, 0, 64, 96), 2, 0, 1);
    b.addEndCapBase(2, 2, 0, rect(0, 0, 8, 8));
  };
  MeshBuilder grown, copied;
  fill(grown);
  // The switch is static and so holds for every builder. It is turned on only after the first fill
  // and off again before the comparisons, so that later tests append in the usual way.
  MeshBuilder::setReallocatingAppend(true);
  fill(copied);
  MeshBuilder::setReallocatingAppend(false);
  EXPECT_EQ(grown.getIndices(), copied.getIndices());
  EXPECT_EQ(grown.getPositions(), copied.getPositions());
  EXPECT_EQ(grown.getTexCoords(), copied.getTexCoords());
  EXPECT_EQ(grown.getColours(), copied.getColours());
  EXPECT_EQ(grown.getContentSize(), copied.getContentSize());
}
