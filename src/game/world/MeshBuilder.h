#pragma once
// Builds the house's textured, vertex-coloured geometry (floors, wall bands, caps and
// end faces) into M3G meshes, and recolours and re-textures meshes built this way.
// Positions are (map x, height, map y) in map units, a tile being 32; texture
// coordinates are 1/8192 of the texture; pattern rectangles (u, v, width, height) are
// 1/1024 of it. Vertex colours are grey 255 (lit) or 160 (edge-shaded); the low bit of
// the blue byte keeps that flag through any tint.
#include <cstdint>
#include <vector>

#include "runtime/array.h"

namespace midp {
class Mesh;
}

class MeshBuilder {
 public:
  // The grey levels of a lit and of an edge-shaded vertex.
  static constexpr int32_t LIT = 255;
  static constexpr int32_t SHADED = 160;

  MeshBuilder();
  virtual ~MeshBuilder();
  MeshBuilder(const MeshBuilder&) = delete;
  MeshBuilder& operator=(const MeshBuilder&) = delete;

  // A grid of quads spanning startU..endU along axisU and startV..endV along axisV at
  // plane on the third axis, one column per stepU and one row per stepV; every segment
  // maps the whole rectangle, mirrored on every second one. Cuts move the first and last
  // edges inward with their texture coordinates; shadeMask picks the shaded edges.
  void addPanel(int32_t startU, int32_t startV, int32_t endU, int32_t endV, int32_t plane, int32_t axisU,
                int32_t axisV, int32_t stepU, int32_t stepV, const midp::array<int32_t>& rect, int32_t cutU0,
                int32_t cutU1, int32_t cutV0, int32_t cutV1, int32_t shadeMask);
  void addPanel(int32_t startU, int32_t startV, int32_t endU, int32_t endV, int32_t plane, int32_t axisU,
                int32_t axisV, int32_t stepU, int32_t stepV, const midp::array<int32_t>& rect) {
    addPanel(startU, startV, endU, endV, plane, axisU, axisV, stepU, stepV, rect, 0, 0, 0, 0, 0);
  }
  // Appends the first n elements of each array, the indices rebased past the vertices
  // already held.
  void append(const int32_t* indices, int32_t indexCount, const int16_t* positions, int32_t positionCount,
              const int16_t* texCoords, int32_t texCoordCount, const int8_t* colours, int32_t colourCount);
  void append(const midp::array<int32_t>& indices, int32_t indexCount, const midp::array<int16_t>& positions,
              int32_t positionCount, const midp::array<int16_t>& texCoords, int32_t texCoordCount,
              const midp::array<int8_t>& colours, int32_t colourCount);

  void addFloor(int32_t x, int32_t y, int32_t width, int32_t height, const midp::array<int32_t>& rect,
                int32_t cutX0, int32_t cutX1, int32_t cutY0, int32_t cutY1, int32_t shadeMask);
  void addCapStrip(int32_t height, int32_t x, int32_t y, int32_t length, int32_t facing,
                   const midp::array<int32_t>& rect, int32_t cut0, int32_t cut1);
  void addTopCap(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                 int32_t cut0, int32_t cut1) {
    addCapStrip(96, x, y, length, facing, rect, cut0, cut1);
  }
  void addLowCap(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                 int32_t cut0, int32_t cut1) {
    addCapStrip(12, x, y, length, facing, rect, cut0, cut1);
  }
  void addWallBand(int32_t top, int32_t bottom, int32_t stepV, int32_t x, int32_t y, int32_t length, int32_t facing,
                   const midp::array<int32_t>& rect, int32_t cut0, int32_t cut1, int32_t shadeMask);
  void addWallTop(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                  int32_t cut0, int32_t cut1, int32_t shadeMask);
  void addWallWindow(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                     int32_t cut0, int32_t cut1, int32_t shadeMask);
  void addWallBody(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                   int32_t cut0, int32_t cut1, int32_t shadeMask);
  void addWallBase(int32_t x, int32_t y, int32_t length, int32_t facing, const midp::array<int32_t>& rect,
                   int32_t cut0, int32_t cut1, int32_t shadeMask);
  void addEndCap(int32_t top, int32_t bottom, int32_t x, int32_t y, int32_t facing, const midp::array<int32_t>& rect,
                 int32_t shadeMask);
  void addEndCapUpper(int32_t x, int32_t y, int32_t facing, const midp::array<int32_t>& rect) {
    addEndCap(96, 12, x, y, facing, rect, 0);
  }
  void addEndCapBase(int32_t x, int32_t y, int32_t facing, const midp::array<int32_t>& rect) {
    addEndCap(12, 0, x, y, facing, rect, 8);
  }

  // 0 before anything was appended, else half the index count plus one.
  int32_t getContentSize() const;
  int32_t getIndexCount() const { return static_cast<int32_t>(indices.size()); }
  int32_t getVertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
  const std::vector<int32_t>& getIndices() const { return indices; }
  const std::vector<int16_t>& getPositions() const { return positions; }
  const std::vector<int16_t>& getTexCoords() const { return texCoords; }
  const std::vector<int8_t>& getColours() const { return colours; }

  // Measuring only: every append copies the held arrays into new ones of the summed
  // length instead of growing them in place. The values held are the same either way.
  static void setReallocatingAppend(bool on) { reallocatingAppend = on; }

  // One mesh of one submesh without appearance; empties the builder.
  midp::Mesh* buildMesh();
  // One mesh, submesh i from builder i over one shared vertex buffer; a null builder
  // leaves its submesh without index buffer. The builders are left as they are.
  static midp::Mesh* buildMultiMesh(const midp::array<MeshBuilder*>& builders);

  // Recolours every vertex (or those the submesh uses) to colour 0xRRGGBB, lit or
  // shaded by each vertex's flag.
  static void tintMesh(int32_t colour, midp::Mesh* mesh);
  static void tintSubmesh(int32_t colour, midp::Mesh* mesh, int32_t submesh);
  // Moves the submesh's texture coordinates that lie in oldRect to the same place in
  // newRect (rectangles of equal size).
  static void remapTexture(midp::Mesh* mesh, const midp::array<int32_t>& oldRect,
                           const midp::array<int32_t>& newRect, int32_t submesh);

 private:
  void clear();

  // Growable storage holding exactly the values appended; started is the "has storage"
  // state that the content size reports.
  std::vector<int32_t> indices;
  std::vector<int16_t> positions;
  std::vector<int16_t> texCoords;
  std::vector<int8_t> colours;
  bool started = false;
  static inline bool reallocatingAppend = false;
};
