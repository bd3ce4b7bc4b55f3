#pragma once
// Comparing headless pictures: with each other across the GL versions and with golden PNGs.
// A pixel agrees when some pixel of the other picture within `slack` pixels has every colour
// channel within `tolerance` (edges may rasterise a pixel apart), checked both ways. A
// picture that differs from its golden writes itself and an image of the differences next
// to the test; ZIBS_UPDATE_GOLDEN=1 rewrites the goldens instead. Tests using this link
// the GL host library (its PNG reading and writing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/gl/FrameSink.h"

namespace picture {

using host::gl::FrameImage;

struct Match {
  int tolerance;
  int slack;
};

inline bool closeColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 8; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

// Pixels of either picture with no agreeing pixel in the other; `diff`, when given, gets
// the differences brightened in opaque pixels.
inline int disagreements(const FrameImage& a, const FrameImage& b, FrameImage* diff, Match m) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int bad = 0;
  if (diff) {
    diff->width = a.width, diff->height = a.height;
    diff->rgba.assign(size_t(a.width) * a.height * 4, 0);
  }
  for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}})
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const uint32_t c = first->pixel(x, y);
        bool matched = false;
        for (int dy = -m.slack; dy <= m.slack && !matched; ++dy)
          for (int dx = -m.slack; dx <= m.slack && !matched; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < a.width && ny < a.height &&
                closeColour(c, second->pixel(nx, ny), m.tolerance))
              matched = true;
          }
        if (matched) continue;
        ++bad;
        if (diff) {
          uint8_t* out = &diff->rgba[(size_t(y) * a.width + x) * 4];
          const uint32_t o = second->pixel(x, y);
          for (int k = 0; k < 3; ++k)
            out[k] = uint8_t(
                std::min(255, 4 * std::abs(int((c >> (24 - 8 * k)) & 255) - int((o >> (24 - 8 * k)) & 255))));
          out[3] = 255;
        }
      }
  return bad;
}

inline void writeBeside(const FrameImage& image, const std::string& name) {
  const auto path = std::filesystem::absolute(name);
  if (host::gl::writePng(image, path.string())) std::cout << "picture written to " << path.string() << "\n";
}

// Compares with <goldenDir>/<name>.png; on a difference writes <name>-actual.png and
// <name>-diff.png in the working folder.
inline void expectGolden(const FrameImage& picture, const std::string& goldenDir, const std::string& name, Match m) {
  const std::filesystem::path golden = std::filesystem::path(goldenDir) / (name + ".png");
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(host::gl::writePng(picture, golden.string()));
    std::cout << "golden written to " << golden.string() << "\n";
    return;
  }
  FrameImage expected;
  if (!host::gl::readPng(golden.string(), expected)) {
    writeBeside(picture, name + "-actual.png");
    FAIL() << "no golden picture " << golden.string() << " (run with ZIBS_UPDATE_GOLDEN=1 to write it)";
  }
  FrameImage diff;
  const int bad = disagreements(picture, expected, &diff, m);
  if (bad) {
    writeBeside(picture, name + "-actual.png");
    writeBeside(diff, name + "-diff.png");
  }
  EXPECT_EQ(bad, 0) << name << " differs from " << golden.string() << " in " << bad << " pixels";
}

// Pixels of the rectangle [x0, x1) x [y0, y1) whose colour (0xAARRGGBB as read) passes
// `test` (red, green, blue).
template <class Test>
int countWhere(const FrameImage& p, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.pixel(x, y);
      n += test(static_cast<int>(c >> 24 & 0xFF), static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF)) ? 1 : 0;
    }
  return n;
}

}  // namespace picture
