#pragma once
// Golden-image checks of screen pictures. A picture is compared with golden/<name>.png
// next to the test sources: a pixel differs when a channel is off by more than 24, and a
// picture fails when more than 0.2% of its pixels differ (anti-aliasing may move by a
// pixel between GL versions, never a whole glyph). Differences spread thinly along edges
// are what anti-aliasing makes; a word or an icon missing shows as a dense patch, so a
// picture also fails when any 8 x 8 tile has a quarter or more of its pixels differing,
// however few that is of the whole. A failing picture is written with a
// diff image (differing pixels red over a dimmed copy) under golden-out/ in the test's
// working folder. ZIBS_UPDATE_GOLDEN=1 writes missing or changed goldens instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/gl/FrameSink.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/ScreenLayer.h"

namespace screentest {

// The layer's premultiplied picture as opaque RGBA over white, as a viewer shows it.
inline host::gl::FrameImage pictureOverWhite(const host::uikit::ScreenLayer& layer) {
  const host::cg::Canvas& c = layer.canvas();
  host::gl::FrameImage image;
  image.width = c.width();
  image.height = c.height();
  c.readRGBA({0, 0, c.width(), c.height()}, image.rgba);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    for (int k = 0; k < 3; ++k) image.rgba[i + k] = uint8_t(image.rgba[i + k] + (255 - a));
    image.rgba[i + 3] = 255;
  }
  return image;
}

inline std::string goldenPath(const std::string& name) { return std::string(ZIBS_GOLDEN_DIR) + "/" + name + ".png"; }

inline bool goldenDiffers(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > 24) return true;
  }
  return false;
}

// How a picture differs from its golden of the same size: pixels off by more than 24 in a
// channel, how many the picture's size allows, and 8 x 8 tiles a quarter or more of whose
// pixels differ. `diff`, when given, gets the differing pixels red over a dimmed copy.
struct GoldenDifference {
  size_t differing = 0;
  size_t allowed = 0;
  int denseTiles = 0;
  bool passes() const { return differing <= allowed && denseTiles == 0; }
};

inline GoldenDifference compareWithGolden(const host::gl::FrameImage& actual, const host::gl::FrameImage& golden,
                                          host::gl::FrameImage* diff = nullptr) {
  GoldenDifference d;
  if (diff) *diff = actual;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const bool off = goldenDiffers(actual.pixel(x, y), golden.pixel(x, y));
      d.differing += off ? 1 : 0;
      if (!diff) continue;
      uint8_t* out = &diff->rgba[(size_t(y) * actual.width + x) * 4];
      if (off) {
        out[0] = 255, out[1] = 0, out[2] = 0;
      } else {
        for (int k = 0; k < 3; ++k) out[k] = uint8_t(out[k] / 4 + 160);
      }
      out[3] = 255;
    }
  d.allowed = size_t(actual.width) * actual.height / 500;
  constexpr int kTile = 8, kDenseTile = kTile * kTile / 4;
  for (int ty = 0; ty < actual.height; ty += kTile)
    for (int tx = 0; tx < actual.width; tx += kTile) {
      int inTile = 0;
      for (int y = ty; y < std::min(ty + kTile, actual.height); ++y)
        for (int x = tx; x < std::min(tx + kTile, actual.width); ++x)
          inTile += goldenDiffers(actual.pixel(x, y), golden.pixel(x, y)) ? 1 : 0;
      if (inTile >= kDenseTile) ++d.denseTiles;
    }
  return d;
}

inline ::testing::AssertionResult matchesGolden(const std::string& name, const host::gl::FrameImage& actual) {
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  const bool updating = update && std::string(update) == "1";
  host::gl::FrameImage golden;
  const bool have = host::gl::readPng(goldenPath(name), golden);
  if (!have && updating) {
    host::gl::writePng(actual, goldenPath(name));
    return ::testing::AssertionSuccess() << "wrote " << goldenPath(name);
  }
  const std::string actualPath = "golden-out/" + name + ".actual.png";
  // A name may hold folders ("screens/phone-en-slots"): the picture goes in the same ones.
  std::filesystem::create_directories(std::filesystem::path(actualPath).parent_path());
  if (!have) {
    host::gl::writePng(actual, actualPath);
    return ::testing::AssertionFailure() << "no golden " << goldenPath(name) << "; the picture is in " << actualPath;
  }
  if (golden.width != actual.width || golden.height != actual.height) {
    host::gl::writePng(actual, actualPath);
    return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                         << ", golden " << golden.width << "x" << golden.height;
  }
  host::gl::FrameImage diff;
  const GoldenDifference d = compareWithGolden(actual, golden, &diff);
  const size_t differing = d.differing, allowed = d.allowed;
  const int denseTiles = d.denseTiles;
  if (d.passes()) return ::testing::AssertionSuccess();
  if (updating) {
    host::gl::writePng(actual, goldenPath(name));
    return ::testing::AssertionSuccess() << "rewrote " << goldenPath(name);
  }
  host::gl::writePng(actual, actualPath);
  host::gl::writePng(diff, "golden-out/" + name + ".diff.png");
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from the golden (" << allowed
                                       << " allowed), " << denseTiles << " dense patches; see golden-out/" << name
                                       << ".diff.png";
}

// Whether two pictures are the same size with every pixel equal.
inline bool samePixels(const host::cg::Image& a, const host::cg::Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

}  // namespace screentest
