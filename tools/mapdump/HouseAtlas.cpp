// The house texture atlas of the sample bundle: one cell per pattern rectangle of the
// game data, each a colour of its own, with a dark band along its first texture column and
// a light band along its first row, so that a mirrored or cut panel shows on screen. The
// file holds the image alone: the game's texture loader takes a file's first object.
#include "HouseAtlas.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace mapdump {

namespace {

// A colour per cell number, far from its neighbours.
void cellColour(int cell, int rgb[3]) {
  const int hue = (cell * 47) % 360;
  const int level = 200 - (cell % 3) * 40;
  const int x = level * (60 - std::abs(hue % 120 - 60)) / 60;
  const int sector = hue / 60;
  const int table[6][3] = {{level, x, 0}, {x, level, 0}, {0, level, x}, {0, x, level}, {x, 0, level}, {level, 0, x}};
  for (int k = 0; k < 3; ++k) rgb[k] = 40 + table[sector][k];
}

}  // namespace

std::string houseAtlasJson(const std::vector<std::array<int, 4>>& rects, int size) {
  std::vector<int> pixels(static_cast<size_t>(size) * size * 3, 128);
  std::set<std::array<int, 4>> done;
  int cell = 0;
  for (const auto& r : rects) {
    if (!done.insert(r).second) continue;
    int rgb[3];
    cellColour(cell++, rgb);
    // Rectangles are 1/1024 of the texture.
    const int x0 = r[0] * size / 1024, y0 = r[1] * size / 1024;
    const int x1 = (r[0] + r[2]) * size / 1024, y1 = (r[1] + r[3]) * size / 1024;
    const int band = std::max(1, (x1 - x0) / 10);
    for (int y = y0; y < y1 && y < size; ++y)
      for (int x = x0; x < x1 && x < size; ++x) {
        int* p = &pixels[(static_cast<size_t>(y) * size + x) * 3];
        for (int k = 0; k < 3; ++k) {
          int v = rgb[k];
          // Soft marks: both GL versions sample thin lines of a minified texture a texel
          // apart, so strong contrast would make their pictures differ.
          if (x - x0 < band)
            v = v * 7 / 8;  // the first column: darker
          else if (y - y0 < band)
            v = v + (255 - v) / 8;  // the first row: lighter
          p[k] = v;
        }
      }
  }
  // The house meshes measure their texture rows from the bottom of the picture (their
  // coordinates run negative and wrap), so the rows are written bottom first.
  std::string hex;
  hex.reserve(pixels.size() * 2);
  char buf[4];
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size * 3; ++x) {
      std::snprintf(buf, sizeof buf, "%02x", pixels[static_cast<size_t>(y) * size * 3 + x] & 0xFF);
      hex += buf;
    }
  return "{\n \"authoring\": \"zibs sample bundle: house pattern atlas\",\n \"objects\": [\n"
         "  {\"type\": \"Image2D\", \"name\": \"houseTiles\", \"format\": \"RGB\", \"width\": " +
         std::to_string(size) + ", \"height\": " + std::to_string(size) + ", \"pixels\": \"" + hex +
         "\"}\n ]\n}\n";
}

}  // namespace mapdump
