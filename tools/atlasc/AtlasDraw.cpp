// The shapes of the atlas source, drawn with 4 x 4 samples per pixel and blended over
// what is already there.
#include <algorithm>
#include <cmath>
#include <functional>

#include "atlasc/AtlasBuild.h"

namespace atlasc {
namespace {

using nlohmann::json;

// Paints a JSON list of shapes onto a canvas in list order, so later shapes lie over earlier ones.
// drawShapes picks a shape by the key it finds, reads its numbers and, except for gradients, hands
// fill a bounding box and an inside test. fill turns that test into a coverage share per pixel and
// blend mixes the colour in by that share; gradients call blend directly, row by row. The first
// bad colour, shape or letter stops the list with a message, and what was drawn before it stays on
// the canvas.
struct Colour {
  float r, g, b, a;
};

// Takes six hex digits, or eight with the alpha first; out is written only on success. "#80FF0000"
// gives the value 0x80FF0000, so alpha is 128 / 255 = 0.50 and red is 1.
bool parseColour(const json& v, Colour& out) {
  if (!v.is_string()) return false;
  std::string s = v.get<std::string>();
  if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
  uint32_t value = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    value = value * 16 + uint32_t(d);
  }
  // Six digits leave the top byte 0, which would mean fully transparent, so it is set to 255.
  if (s.size() == 7) value |= 0xFF000000u;
  out = {float((value >> 16) & 255) / 255.0f, float((value >> 8) & 255) / 255.0f, float(value & 255) / 255.0f,
         float(value >> 24) / 255.0f};
  return true;
}

// Source-over in straight alpha, weighted by the covered share of the pixel.
void blend(Canvas& c, int x, int y, const Colour& col, float coverage) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height || coverage <= 0.0f) return;
  float* p = c.at(x, y);
  const float sa = col.a * coverage;
  const float da = p[3];
  // The stored colours are not premultiplied, so the mix is divided by the new alpha. Opaque white
  // at coverage 0.5 on an empty pixel: sa = 0.5, da = 0, oa = 0.5, red = 0.5 / 0.5 = 1. The pixel
  // is pure white at half alpha, with no dark fringe.
  const float oa = sa + da * (1.0f - sa);
  // Both sides are fully transparent; leaving here avoids a division by zero.
  if (oa <= 0.0f) return;
  p[0] = (col.r * sa + p[0] * da * (1.0f - sa)) / oa;
  p[1] = (col.g * sa + p[1] * da * (1.0f - sa)) / oa;
  p[2] = (col.b * sa + p[2] * da * (1.0f - sa)) / oa;
  p[3] = oa;
}

// Covers the bounding box with samples and blends the share that is inside.
void fill(Canvas& c, float x0, float y0, float x1, float y1, const Colour& col,
          const std::function<bool(float, float)>& inside) {
  // The box is clipped to the canvas, so a shape may hang over the edge. The end column and row
  // are exclusive.
  const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
  const int ix1 = std::min(c.width, int(std::ceil(x1))), iy1 = std::min(c.height, int(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      int hits = 0;
      // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction; 8 hits of
      // 16 give a coverage of 0.5.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f)) ++hits;
      blend(c, x, y, col, float(hits) / 16.0f);
    }
}

// Wants exactly count numbers. On failure the first values of out may already be overwritten, so
// out counts only after true.
bool numbers(const json& v, size_t count, float* out) {
  if (!v.is_array() || v.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

// 5 x 7 block letters for the logo texts; each row is 5 bits, the high bit on the left.
const std::map<char, std::array<uint8_t, 7>>& blockFont() {
  // Built once, on the first call. Row 1 of 'K' is 0x12 = 10010 in binary, which lights columns 0
  // and 3.
  static const std::map<char, std::array<uint8_t, 7>> font = {
      {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
      {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {' ', {0, 0, 0, 0, 0, 0, 0}}};
  return font;
}

// Projects the point onto the line and clamps to the segment, which gives drawn lines round ends.
// For (0,0)-(10,0) and the point (12,0), t = 1.2 becomes 1 and the distance is 2. A segment of no
// length keeps t = 0 and measures to its single point.
float distanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

bool drawShapes(const json& shapes, Canvas& c, std::string& error) {
  if (!shapes.is_array()) {
    error = "\"shapes\" is a list";
    return false;
  }
  for (const json& s : shapes) {
    Colour col{1, 1, 1, 1};
    if (s.contains("color") && !parseColour(s["color"], col)) {
      error = "a colour is \"#RRGGBB\" or \"#AARRGGBB\"";
      return false;
    }
    // Room for the longest shape, the six numbers of a triangle. A known key with the wrong count
    // of numbers fails its test, falls down the chain and is reported as unknown.
    float v[6];
    if (s.contains("rect") && numbers(s["rect"], 4, v)) {
      // Each sample passes, so touched pixels are filled whole: x = 1.5 with width 1 fills columns
      // 1 and 2.
      fill(c, v[0], v[1], v[0] + v[2], v[1] + v[3], col, [&](float, float) { return true; });
    } else if (s.contains("roundrect") && numbers(s["roundrect"], 5, v)) {
      const float x0 = v[0], y0 = v[1], x1 = v[0] + v[2], y1 = v[1] + v[3], r = v[4];
      fill(c, x0, y0, x1, y1, col, [=](float x, float y) {
        // The nearest point of the rectangle shrunk by r; only near a corner do both axes differ.
        // The radius may be at most half of each side, as std::clamp needs its low bound not above
        // the high one.
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      });
    } else if (s.contains("disc") && numbers(s["disc"], 3, v)) {
      const float cx = v[0], cy = v[1], r = v[2];
      fill(c, cx - r, cy - r, cx + r, cy + r, col,
           [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    } else if (s.contains("ring") && numbers(s["ring"], 4, v)) {
      // The last number is the thickness, measured inwards: radius 8 and thickness 2 keep
      // distances 6 to 8.
      const float cx = v[0], cy = v[1], r = v[2], inner = v[2] - v[3];
      fill(c, cx - r, cy - r, cx + r, cy + r, col, [=](float x, float y) {
        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 <= r * r && d2 >= inner * inner;
      });
    } else if (s.contains("tri") && numbers(s["tri"], 6, v)) {
      const float ax = v[0], ay = v[1], bx = v[2], by = v[3], cx = v[4], cy = v[5];
      auto edge = [](float px, float py, float qx, float qy, float x, float y) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
      };
      fill(c, std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}),
           col, [=](float x, float y) {
             const float e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y),
                         e2 = edge(cx, cy, ax, ay, x, y);
             // The sign of an edge value tells the side of that edge. Accepting all of one sign or
             // all of the other lets the corners be listed in either direction.
             return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
           });
    } else if (s.contains("line") && numbers(s["line"], 5, v)) {
      const float ax = v[0], ay = v[1], bx = v[2], by = v[3], h = v[4] / 2;
      // The box grows by half the thickness, or the sides and round ends would be cut off.
      fill(c, std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h, col,
           [=](float x, float y) { return distanceToSegment(x, y, ax, ay, bx, by) <= h; });
    } else if (s.contains("vgradient") && numbers(s["vgradient"], 4, v)) {
      Colour top, bottom;
      if (!s.contains("colors") || !s["colors"].is_array() || s["colors"].size() != 2 ||
          !parseColour(s["colors"][0], top) || !parseColour(s["colors"][1], bottom)) {
        error = "a gradient has \"colors\": [top, bottom]";
        return false;
      }
      for (int y = std::max(0, int(v[1])); y < std::min(c.height, int(v[1] + v[3])); ++y) {
        // Dividing by height - 1 makes the last row exactly the bottom colour: 5 rows from y = 0
        // get t = 0, 0.25, 0.5, 0.75, 1. A single row takes the top colour.
        const float t = v[3] > 1 ? (float(y) - v[1]) / (v[3] - 1) : 0.0f;
        const Colour row{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                         top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        for (int x = std::max(0, int(v[0])); x < std::min(c.width, int(v[0] + v[2])); ++x)
          blend(c, x, y, row, 1.0f);
      }
    } else if (s.contains("text") && s["text"].is_string() && numbers(s.value("at", json()), 2, v)) {
      const float cell = s.value("cell", 1.0f);
      float x = v[0];
      for (char ch : s["text"].get<std::string>()) {
        auto glyph = blockFont().find(ch);
        if (glyph == blockFont().end()) {
          error = std::string("the block letters have no '") + ch + "'";
          return false;
        }
        for (int row = 0; row < 7; ++row)
          for (int bit = 0; bit < 5; ++bit)
            if (glyph->second[size_t(row)] & (0x10 >> bit)) {
              const float px = x + float(bit) * cell, py = v[1] + float(row) * cell;
              fill(c, px, py, px + cell, py + cell, col, [](float, float) { return true; });
            }
        // Five columns of the letter plus one empty column between letters.
        x += 6 * cell;
      }
    } else {
      error = "unknown shape " + s.dump();
      return false;
    }
  }
  return true;
}

}  // namespace atlasc
