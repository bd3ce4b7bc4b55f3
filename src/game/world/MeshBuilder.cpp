// House geometry: panels of textured quads into growing arrays, then M3G meshes; tints
// and texture moves on meshes built here.
#include "game/world/MeshBuilder.h"

#include <cstdlib>
#include <type_traits>

#include "m3g/Appearance.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"

using midp::array;

namespace {

// Which edge classes a shade-mask bit darkens, by column class + 3 * row class.
constexpr int32_t kEdgeShade[9] = {0x15, 0x04, 0x46, 0x01, 0x00, 0x02, 0x29, 0x08, 0x8A};

// Rect entries are stored times 8, so one rect unit becomes 8/8192 = 1/1024 of the texture.
constexpr float kTexScale = 1.0f / 8192.0f;

// Entries beyond the end of a short rect read as 0, so callers may pass an array of fewer than
// four.
int32_t rectAt(const array<int32_t>& rect, int32_t i) { return i < rect.length ? rect[i] : 0; }

array<int32_t> makeRect(int32_t u, int32_t v, int32_t w, int32_t h) {
  array<int32_t> r(4);
  r[0] = u;
  r[1] = v;
  r[2] = w;
  r[3] = h;
  return r;
}

// Gives 0 for the first grid line, 2 for the last and 1 for those between. With n = 0 the single
// line counts as the first.
int32_t edgeClass(int32_t i, int32_t n) { return i == 0 ? 0 : (i == n ? 2 : 1); }

// Integer part of a*b/step, 0 for a zero step.
int32_t cutShift(int32_t span, int32_t cut, int32_t step) { return step == 0 ? 0 : span * cut / step; }

// Takes three shorts, two shorts and four bytes per vertex. With n = 0 the arrays are created but
// nothing is uploaded, so the pointers of empty vectors are not used.
midp::VertexBuffer* newVertexBuffer(int32_t n, const int16_t* positions, const int16_t* texCoords,
                                    const int8_t* colours) {
  auto* pos = new midp::VertexArray(n, 3, midp::VertexArray::SHORT);
  auto* tex = new midp::VertexArray(n, 2, midp::VertexArray::SHORT);
  auto* col = new midp::VertexArray(n, 4, midp::VertexArray::BYTE);
  if (n > 0) {
    pos->setShorts(0, n, positions);
    tex->setShorts(0, n, texCoords);
    col->setBytes(0, n, colours);
  }
  auto* vb = new midp::VertexBuffer();
  vb->setPositionsRaw(pos, nullptr, 1.0f);
  vb->setTexCoords(0, tex, nullptr, kTexScale);
  vb->setColors(col);
  return vb;
}

}  // namespace

MeshBuilder::MeshBuilder() = default;
MeshBuilder::~MeshBuilder() = default;

// Resetting started makes the next append number its vertices from 0 again.
void MeshBuilder::clear() {
  indices.clear();
  positions.clear();
  texCoords.clear();
  colours.clear();
  started = false;
}

// A single quad has 6 indices and gives 4. An append without data still sets started and gives 1,
// so 0 means that nothing was appended since the last clear.
int32_t MeshBuilder::getContentSize() const {
  return started ? static_cast<int32_t>(indices.size()) / 2 + 1 : 0;
}

// Lays a grid of shared vertices over a flat rectangle and appends it. axisU and axisV choose the
// coordinates the grid runs along, and plane is the fixed value on the third. Running an axis from
// high to low is allowed and turns the triangles' winding round, which is how the wall methods
// make opposite facings.
void MeshBuilder::addPanel(int32_t startU, int32_t startV, int32_t endU, int32_t endV, int32_t plane, int32_t axisU,
                           int32_t axisV, int32_t stepU, int32_t stepV, const array<int32_t>& rect, int32_t cutU0,
                           int32_t cutU1, int32_t cutV0, int32_t cutV1, int32_t shadeMask) {
  // The three axis numbers sum to 3, so axes 0 and 2 leave 1.
  const int32_t axisW = 3 - axisU - axisV;
  if (axisU < 0 || axisU > 2 || axisV < 0 || axisV > 2 || axisW < 0 || axisW > 2) return;
  const int32_t du = endU - startU, dv = endV - startV;
  // The extent is split into whole cells that stretch to fill it: 80 with a step of 32 gives 2
  // cells of 40. An extent shorter than its step gives 0 cells, and then vertices are appended but
  // no triangles.
  const int32_t nU = stepU == 0 ? 0 : std::abs(du / stepU);
  const int32_t nV = stepV == 0 ? 0 : std::abs(dv / stepV);
  const int32_t segU = nU == 0 ? 0 : du / nU;
  const int32_t segV = nV == 0 ? 0 : dv / nV;
  const int32_t sgnU = du > 0 ? 1 : -1, sgnV = dv > 0 ? 1 : -1;

  const int32_t u = rectAt(rect, 0), v = rectAt(rect, 1), w = rectAt(rect, 2), h = rectAt(rect, 3);
  // The rectangle inset by one texel of 1/1024 on each side, as stored shorts.
  const int32_t sA = static_cast<int16_t>(8 * u + 8);
  // With u = 0 and w = 128, s runs from 8 to 1016.
  const int32_t sB = static_cast<int16_t>(8 * (u + w) - 8);
  // Texture t runs against the rect's v, hence the subtraction from 8192. The cast drops 65536,
  // which is 8 whole texture repeats: v = 0 and h = 96 give tA = -8 and tB = -760. remapTexture
  // reads the shorts back as unsigned to undo this.
  const int32_t tA = static_cast<int16_t>(8 * (8192 - v) - 8);
  const int32_t tB = static_cast<int16_t>(8 + 8 * (8192 - v - h));

  const int32_t vertexCount = (nU + 1) * (nV + 1);
  std::vector<int16_t> pos(static_cast<size_t>(vertexCount) * 3);
  std::vector<int16_t> tex(static_cast<size_t>(vertexCount) * 2);
  std::vector<int8_t> col(static_cast<size_t>(vertexCount) * 4);
  int32_t k = 0;
  for (int32_t j = 0; j <= nV; ++j) {
    int32_t pv = startV + j * segV;
    // Odd rows take the far edge of the rect and even rows the near one, so the picture is
    // mirrored from cell to cell and neighbouring cells can share their vertices. Columns do the
    // same below.
    int32_t tv = (j & 1) == 0 ? tA : tB;
    if (j == 0 && cutV0 != 0) {
      pv += sgnV * cutV0;
      // A cut moves the edge inward and the texture by the same share of a cell, so the picture is
      // trimmed and not squeezed. In the u direction, a span of 1008, a cut of 2 and a step of 32
      // shift s by 63.
      tv += cutShift(tB - tA, cutV0, stepV);
    }
    if (j == nV && cutV1 != 0) {
      pv -= sgnV * cutV1;
      // With an odd cell count the last row sits on tB and has to move back towards tA; with an
      // even count it sits on tA and moves towards tB.
      tv += ((nV & 1) ? -1 : 1) * cutShift(tB - tA, cutV1, stepV);
    }
    const int32_t cj = edgeClass(j, nV);
    for (int32_t i = 0; i <= nU; ++i, ++k) {
      int32_t pu = startU + i * segU;
      int32_t su = (i & 1) == 0 ? sA : sB;
      if (i == 0 && cutU0 != 0) {
        pu += sgnU * cutU0;
        su += cutShift(sB - sA, cutU0, stepU);
      }
      if (i == nU && cutU1 != 0) {
        pu -= sgnU * cutU1;
        su += ((nU & 1) ? -1 : 1) * cutShift(sB - sA, cutU1, stepU);
      }
      int16_t* p = &pos[static_cast<size_t>(k) * 3];
      p[axisU] = static_cast<int16_t>(pu);
      p[axisV] = static_cast<int16_t>(pv);
      p[axisW] = static_cast<int16_t>(plane);
      tex[static_cast<size_t>(k) * 2] = static_cast<int16_t>(su);
      tex[static_cast<size_t>(k) * 2 + 1] = static_cast<int16_t>(tv);
      // A vertex inside the grid has class 1 both ways, which picks entry 4 of the table. That
      // entry is 0, so no mask darkens it.
      const bool shaded = (kEdgeShade[edgeClass(i, nU) + 3 * cj] & shadeMask) != 0;
      const auto g = static_cast<int8_t>(shaded ? SHADED : LIT);
      int8_t* c = &col[static_cast<size_t>(k) * 4];
      // The lowest bit of the third byte is what tintVertices later reads as the shade flag, so
      // new colour values have to keep its meaning.
      c[0] = c[1] = c[2] = g;
      c[3] = static_cast<int8_t>(255);
    }
  }

  std::vector<int32_t> tri(static_cast<size_t>(nU) * nV * 6);
  size_t t = 0;
  for (int32_t a = 0; a < nU; ++a) {
    for (int32_t b = 0; b < nV; ++b) {
      // Vertices are numbered row by row, nU + 1 to a row, as the loops above wrote them. With nU
      // = 2, cell a = 1, b = 0 has corners 1, 2, 4 and 5 and yields the triangles 1 4 2 and 2 4 5.
      const int32_t p00 = a + b * (nU + 1), p10 = p00 + 1;
      const int32_t p01 = a + (b + 1) * (nU + 1), p11 = p01 + 1;
      tri[t++] = p00;
      tri[t++] = p01;
      tri[t++] = p10;
      tri[t++] = p10;
      tri[t++] = p01;
      tri[t++] = p11;
    }
  }
  append(tri.data(), static_cast<int32_t>(tri.size()), pos.data(), static_cast<int32_t>(pos.size()), tex.data(),
         static_cast<int32_t>(tex.size()), col.data(), static_cast<int32_t>(col.size()));
}

// Joins a piece whose indices count from 0 onto what is already held. A null pointer or a count of
// 0 or less skips that array alone. The sources must not point into this builder's own arrays,
// because growing can move them.
void MeshBuilder::append(const int32_t* newIndices, int32_t indexCount, const int16_t* newPositions,
                         int32_t positionCount, const int16_t* newTexCoords, int32_t texCoordCount,
                         const int8_t* newColours, int32_t colourCount) {
  // Amortised growth in place: the arrays end up holding exactly what copying into new
  // arrays of the summed length would hold.
  const int32_t base = started ? static_cast<int32_t>(positions.size() / 3) : 0;
  started = true;
  if (reallocatingAppend) {
    // New arrays of exactly the summed length, the old elements copied over.
    auto regrow = [](auto& v, int32_t n) {
      std::remove_reference_t<decltype(v)> grown;
      grown.reserve(v.size() + static_cast<size_t>(n > 0 ? n : 0));
      grown.insert(grown.end(), v.begin(), v.end());
      v.swap(grown);
    };
    regrow(indices, indexCount);
    regrow(positions, positionCount);
    regrow(texCoords, texCoordCount);
    regrow(colours, colourCount);
  }
  if (indexCount > 0 && newIndices) {
    indices.reserve(indices.size() + static_cast<size_t>(indexCount));
    for (int32_t i = 0; i < indexCount; ++i) indices.push_back(newIndices[i] + base);
  }
  if (positionCount > 0 && newPositions) positions.insert(positions.end(), newPositions, newPositions + positionCount);
  if (texCoordCount > 0 && newTexCoords) texCoords.insert(texCoords.end(), newTexCoords, newTexCoords + texCoordCount);
  if (colourCount > 0 && newColours) colours.insert(colours.end(), newColours, newColours + colourCount);
}

// Each count is clamped to its array's length, so asking for 12 elements of an array of 9 appends
// 9.
void MeshBuilder::append(const array<int32_t>& newIndices, int32_t indexCount, const array<int16_t>& newPositions,
                         int32_t positionCount, const array<int16_t>& newTexCoords, int32_t texCoordCount,
                         const array<int8_t>& newColours, int32_t colourCount) {
  auto fit = [](int32_t n, int32_t length) { return n < 0 ? 0 : (n > length ? length : n); };
  append(newIndices.getData(), fit(indexCount, newIndices.length), newPositions.getData(),
         fit(positionCount, newPositions.length), newTexCoords.getData(), fit(texCoordCount, newTexCoords.length),
         newColours.getData(), fit(colourCount, newColours.length));
}

// The floor lies at height 0 in cells of 32: a width of 64 and a height of 96 give 2 by 3 cells,
// 12 vertices and 36 indices.
void MeshBuilder::addFloor(int32_t x, int32_t y, int32_t width, int32_t height, const array<int32_t>& rect,
                           int32_t cutX0, int32_t cutX1, int32_t cutY0, int32_t cutY1, int32_t shadeMask) {
  addPanel(x, y, x + width, y + height, 0, 0, 2, 32, 32, rect, cutX0, cutX1, cutY0, cutY1, shadeMask);
}

// A flat strip 2 units wide along a wall's upper edge. Facings 3 and 5 extend backwards from the
// start point, yet the corners are still ordered low to high, so the winding matches the floor's
// for every facing. With facing 3, x = 64, length 32 and cut0 = 2, the strip spans x from 32 to
// 62.
void MeshBuilder::addCapStrip(int32_t height, int32_t x, int32_t y, int32_t length, int32_t facing,
                              const array<int32_t>& rect, int32_t cut0, int32_t cut1) {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  switch (facing) {
    case 0:
      x0 = x + cut0, x1 = x + length - cut1, y0 = y - 2, y1 = y;
      break;
    case 2:
      x0 = x, x1 = x + 2, y0 = y + cut0, y1 = y + length - cut1;
      break;
    case 3:
      x0 = x - length + cut1, x1 = x - cut0, y0 = y, y1 = y + 2;
      break;
    case 5:
      x0 = x - 2, x1 = x, y0 = y - length + cut1, y1 = y - cut0;
      break;
    default:
      break;
  }
  // One quad: each step is the strip's own extent.
  addPanel(x0, y0, x1, y1, height, 0, 2, x1 - x0, y1 - y0, rect);
}

// Upright band of wall in cells 32 long, running from top down so that the rect's upper edge lands
// at the top. Facings 0 and 3 run along x, 2 and 5 along y; 3 and 5 run backwards, which turns
// their triangles to the opposite side. An unknown facing has no extent and yields no triangles.
void MeshBuilder::addWallBand(int32_t top, int32_t bottom, int32_t stepV, int32_t x, int32_t y, int32_t length,
                              int32_t facing, const array<int32_t>& rect, int32_t cut0, int32_t cut1,
                              int32_t shadeMask) {
  int32_t from = 0, to = 0, plane = 0, axisU = 0;
  switch (facing) {
    case 0:
      from = x, to = x + length, plane = y, axisU = 0;
      break;
    case 2:
      from = y, to = y + length, plane = x, axisU = 2;
      break;
    case 3:
      from = x, to = x - length, plane = y, axisU = 0;
      break;
    case 5:
      from = y, to = y - length, plane = x, axisU = 2;
      break;
    default:
      break;
  }
  addPanel(from, top, to, bottom, plane, axisU, 1, 32, stepV, rect, cut0, cut1, 0, 0, shadeMask);
}

// The rect stands for a full wall of 96 units, and each band takes its matching share so that the
// picture lines up across bands. These top 16 units use the first sixth of the rect: 32 of a
// height of 192.
void MeshBuilder::addWallTop(int32_t x, int32_t y, int32_t length, int32_t facing, const array<int32_t>& rect,
                             int32_t cut0, int32_t cut1, int32_t shadeMask) {
  const int32_t h = rectAt(rect, 3);
  addWallBand(96, 80, 16, x, y, length, facing, makeRect(rectAt(rect, 0), rectAt(rect, 1), rectAt(rect, 2), h * 16 / 96),
              cut0, cut1, shadeMask);
}

// Covers heights 96 to 80 and 38 to 12, leaving the opening between them; the lowest 12 units are
// left to addWallBase. The lower band starts 96 - 38 = 58 units down, hence the 58/96 offset into
// the rect.
void MeshBuilder::addWallWindow(int32_t x, int32_t y, int32_t length, int32_t facing, const array<int32_t>& rect,
                                int32_t cut0, int32_t cut1, int32_t shadeMask) {
  addWallTop(x, y, length, facing, rect, cut0, cut1, shadeMask);
  const int32_t h = rectAt(rect, 3);
  addWallBand(38, 12, 26, x, y, length, facing,
              makeRect(rectAt(rect, 0), rectAt(rect, 1) + h * 58 / 96, rectAt(rect, 2), h * 26 / 96), cut0, cut1,
              shadeMask);
}

// Ends at height 12, where addWallBase takes over, so the two together cover the wall without
// overlapping.
void MeshBuilder::addWallBody(int32_t x, int32_t y, int32_t length, int32_t facing, const array<int32_t>& rect,
                              int32_t cut0, int32_t cut1, int32_t shadeMask) {
  const int32_t h = rectAt(rect, 3);
  addWallBand(96, 12, 84, x, y, length, facing, makeRect(rectAt(rect, 0), rectAt(rect, 1), rectAt(rect, 2), h * 84 / 96),
              cut0, cut1, shadeMask);
}

void MeshBuilder::addWallBase(int32_t x, int32_t y, int32_t length, int32_t facing, const array<int32_t>& rect,
                              int32_t cut0, int32_t cut1, int32_t shadeMask) {
  const int32_t h = rectAt(rect, 3);
  // The offset is measured back from the rect's bottom, so rounding cannot move the band off that
  // edge: with h = 100 it starts at 88 and is 12 high. Mask bit 8 is set whatever the caller
  // passes.
  addWallBand(12, 0, 12, x, y, length, facing,
              makeRect(rectAt(rect, 0), rectAt(rect, 1) + h - h * 12 / 96, rectAt(rect, 2), h * 12 / 96), cut0, cut1,
              shadeMask | 8);
}

// Closes the 2-unit thickness at the wall's start point, so it runs across the wall's direction.
// For each facing it spans the same side of the wall line as addCapStrip, for example y - 2 to y
// for facing 0. The steps equal the extents, which makes it a single quad.
void MeshBuilder::addEndCap(int32_t top, int32_t bottom, int32_t x, int32_t y, int32_t facing,
                            const array<int32_t>& rect, int32_t shadeMask) {
  int32_t from = 0, to = 0, at = 0, axisU = 0;
  switch (facing) {
    case 0:
      from = y - 2, to = y, at = x, axisU = 2;
      break;
    case 2:
      from = x + 2, to = x, at = y, axisU = 0;
      break;
    case 3:
      from = y + 2, to = y, at = x, axisU = 2;
      break;
    case 5:
      from = x - 2, to = x, at = y, axisU = 0;
      break;
    default:
      break;
  }
  addPanel(from, top, to, bottom, at, axisU, 1, 2, top - bottom, rect, 0, 0, 0, 0, shadeMask);
}

// Moves the collected geometry into a new mesh and empties the builder, so a second call without
// new appends gives an empty mesh. The mesh has no appearance yet, and M3G does not draw a submesh
// without one, so the caller has to set it.
midp::Mesh* MeshBuilder::buildMesh() {
  const int32_t n = static_cast<int32_t>(positions.size() / 3);
  midp::VertexBuffer* vb = newVertexBuffer(n, positions.data(), texCoords.data(), colours.data());
  array<int32_t> list(static_cast<int32_t>(indices.size()));
  for (int32_t i = 0; i < list.length; ++i) list[i] = indices[static_cast<size_t>(i)];
  auto* ib = new midp::IndexBuffer(midp::IndexBuffer::TRIANGLES, list.length / 3, list);
  clear();
  return new midp::Mesh(vb, ib, nullptr);
}

// Merges the builders into one vertex buffer with a submesh for each. A null builder keeps its
// slot, so submesh i always belongs to builder i. Unlike buildMesh, this leaves the builders
// filled.
midp::Mesh* MeshBuilder::buildMultiMesh(const array<MeshBuilder*>& builders) {
  int32_t total = 0;
  for (int32_t i = 0; i < builders.length; ++i)
    if (builders[i]) total += builders[i]->getVertexCount();
  std::vector<int16_t> pos(static_cast<size_t>(total) * 3), tex(static_cast<size_t>(total) * 2);
  std::vector<int8_t> col(static_cast<size_t>(total) * 4);
  array<midp::IndexBuffer*> submeshes(builders.length);
  int32_t base = 0;
  for (int32_t i = 0; i < builders.length; ++i) {
    const MeshBuilder* b = builders[i];
    if (!b) continue;
    const int32_t n = b->getVertexCount();
    // Only whole vertices are copied, should an array hold a partial one.
    for (size_t k = 0; k < static_cast<size_t>(n) * 3; ++k) pos[static_cast<size_t>(base) * 3 + k] = b->positions[k];
    for (size_t k = 0; k < static_cast<size_t>(n) * 2 && k < b->texCoords.size(); ++k)
      tex[static_cast<size_t>(base) * 2 + k] = b->texCoords[k];
    for (size_t k = 0; k < static_cast<size_t>(n) * 4 && k < b->colours.size(); ++k)
      col[static_cast<size_t>(base) * 4 + k] = b->colours[k];
    array<int32_t> list(b->getIndexCount());
    // Each builder counts its vertices from 0, so its indices move up by the vertices copied
    // before it: after a builder of 4, index 0 becomes 4.
    for (int32_t k = 0; k < list.length; ++k) list[k] = b->indices[static_cast<size_t>(k)] + base;
    submeshes[i] = new midp::IndexBuffer(midp::IndexBuffer::TRIANGLES, list.length / 3, list);
    base += n;
  }
  midp::VertexBuffer* vb = newVertexBuffer(total, pos.data(), tex.data(), col.data());
  return new midp::Mesh(vb, submeshes, array<midp::Appearance*>(builders.length));
}

namespace {

// Writes the tint over the vertices visited; each vertex keeps its shade flag.
template <typename Visit>
void tintVertices(int32_t colour, midp::Mesh* mesh, Visit&& visit) {
  midp::VertexBuffer* vb = mesh ? mesh->getVertexBuffer() : nullptr;
  midp::VertexArray* colours = vb ? vb->getColors() : nullptr;
  // The code below handles signed bytes with at least three components; other colour arrays are
  // left untouched.
  if (!colours || colours->getComponentCount() < 3 || colours->getComponentType() != midp::VertexArray::BYTE) return;
  const int32_t n = colours->getVertexCount(), comps = colours->getComponentCount();
  std::vector<int8_t> bytes(static_cast<size_t>(n) * comps);
  colours->getBytes(0, n, bytes.data());
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  // Shaded vertices get 160/255 of the tint, so a channel of 200 becomes 125.
  const int32_t sr = r * 160 / 255, sg = g * 160 / 255, sb = b * 160 / 255;
  visit(n, [&](int32_t v) {
    int8_t* c = &bytes[static_cast<size_t>(v) * comps];
    // The tint replaces the old colour, and only the flag bit survives, at the cost of at most 1
    // in blue. Repeated tints therefore do not build up, and painting a vertex twice in one pass
    // gives the same result. A fourth component stays as it was.
    if ((c[2] & 1) != 0) {
      c[0] = static_cast<int8_t>(r), c[1] = static_cast<int8_t>(g), c[2] = static_cast<int8_t>(b | 1);
    } else {
      c[0] = static_cast<int8_t>(sr), c[1] = static_cast<int8_t>(sg), c[2] = static_cast<int8_t>(sb & ~1);
    }
  });
  colours->setBytes(0, n, bytes.data());
}

}  // namespace

void MeshBuilder::tintMesh(int32_t colour, midp::Mesh* mesh) {
  tintVertices(colour, mesh, [](int32_t n, auto&& paint) {
    for (int32_t v = 0; v < n; ++v) paint(v);
  });
}

// Visits vertices through the submesh's index list, where shared ones come up several times, which
// painting tolerates. A vertex that another submesh also uses changes there too.
void MeshBuilder::tintSubmesh(int32_t colour, midp::Mesh* mesh, int32_t submesh) {
  midp::IndexBuffer* ib = mesh ? mesh->getIndexBuffer(submesh) : nullptr;
  if (!ib) return;
  tintVertices(colour, mesh, [ib](int32_t n, auto&& paint) {
    const array<uint16_t>& list = ib->getIndexArray();
    for (int32_t i = 0; i < list.length; ++i)
      if (list[i] < n) paint(list[i]);
  });
}

// Shifts the submesh's texture coordinates from one rect to another. Only the position of newRect
// is read, not its size, so the picture is moved and never scaled.
void MeshBuilder::remapTexture(midp::Mesh* mesh, const array<int32_t>& oldRect, const array<int32_t>& newRect,
                               int32_t submesh) {
  midp::IndexBuffer* ib = mesh ? mesh->getIndexBuffer(submesh) : nullptr;
  midp::VertexBuffer* vb = mesh ? mesh->getVertexBuffer() : nullptr;
  midp::VertexArray* tex = vb ? vb->getTexCoordsRaw(0, nullptr) : nullptr;
  if (!ib || !tex || tex->getComponentCount() < 2 || tex->getComponentType() != midp::VertexArray::SHORT) return;
  const int32_t n = tex->getVertexCount(), comps = tex->getComponentCount();
  std::vector<int16_t> st(static_cast<size_t>(n) * comps);
  tex->getShorts(0, n, st.data());
  const int32_t oldU = rectAt(oldRect, 0), oldV = rectAt(oldRect, 1);
  const int32_t sMin = 8 * oldU, sMax = 8 * (oldU + rectAt(oldRect, 2));
  const int32_t tMin = 8 * (8192 - oldV - rectAt(oldRect, 3)), tMax = 8 * (8192 - oldV);
  const int32_t ds = 8 * rectAt(newRect, 0) - 8 * oldU;
  // Moving v from 0 to 96 gives dt = -768: a stored -8 is read as 65528, becomes 64760 and is
  // stored as -776, just what addPanel writes for v = 96.
  const int32_t dt = 8 * (8192 - rectAt(newRect, 1)) - 8 * (8192 - oldV);
  // A vertex shared by several triangles is moved once: moved into an overlapping
  // rectangle it would otherwise be moved again.
  std::vector<bool> moved(static_cast<size_t>(n), false);
  const array<uint16_t>& list = ib->getIndexArray();
  for (int32_t i = 0; i < list.length; ++i) {
    const int32_t v = list[i];
    if (v >= n || moved[static_cast<size_t>(v)]) continue;
    int16_t* c = &st[static_cast<size_t>(v) * comps];
    const int32_t s = static_cast<uint16_t>(c[0]), t = static_cast<uint16_t>(c[1]);
    // Vertices outside the old rect keep their coordinates, so other pictures used in the same
    // submesh are unaffected. The bounds include the rect's edges, and addPanel's inset keeps
    // uncut corners one texel within them.
    if (s < sMin || s > sMax || t < tMin || t > tMax) continue;
    c[0] = static_cast<int16_t>(s + ds);
    c[1] = static_cast<int16_t>(t + dt);
    moved[static_cast<size_t>(v)] = true;
  }
  tex->setShorts(0, n, st.data());
}
