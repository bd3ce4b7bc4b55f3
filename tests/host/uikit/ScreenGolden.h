#pragma once
// Golden-image checks of screen pictures. A picture is compared with golden/<name>.png
// next to the test sources: a pixel differs when a channel is off by more than 24, and a
// picture fails when more than 0.2% of its pixels differ (anti-aliasing may move by a
// pixel between GL versions, never a whole glyph). A failing picture is written with a
// diff image (differing pixels red over a dimmed copy) under golden-out/ in the test's
// working folder. ZIBS_UPDATE_GOLDEN=1 writes missing or changed goldens instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/gl/FrameSink.h"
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

inline ::testing::AssertionResult matchesGolden(const std::string& name, const host::gl::FrameImage& actual) {
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  const bool updating = update && std::string(update) == "1";
  host::gl::FrameImage golden;
  const bool have = host::gl::readPng(goldenPath(name), golden);
  if (!have && updating) {
    host::gl::writePng(actual, goldenPath(name));
    return ::testing::AssertionSuccess() << "wrote " << goldenPath(name);
  }
  std::filesystem::create_directories("golden-out");
  const std::string actualPath = "golden-out/" + name + ".actual.png";
  if (!have) {
    host::gl::writePng(actual, actualPath);
    return ::testing::AssertionFailure() << "no golden " << goldenPath(name) << "; the picture is in " << actualPath;
  }
  if (golden.width != actual.width || golden.height != actual.height) {
    host::gl::writePng(actual, actualPath);
    return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                         << ", golden " << golden.width << "x" << golden.height;
  }
  host::gl::FrameImage diff = actual;
  size_t differing = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const size_t at = (size_t(y) * actual.width + x) * 4;
      if (goldenDiffers(actual.pixel(x, y), golden.pixel(x, y))) {
        ++differing;
        diff.rgba[at] = 255, diff.rgba[at + 1] = 0, diff.rgba[at + 2] = 0, diff.rgba[at + 3] = 255;
      } else {
        for (int k = 0; k < 3; ++k) diff.rgba[at + k] = uint8_t(diff.rgba[at + k] / 4 + 160);
        diff.rgba[at + 3] = 255;
      }
    }
  const size_t allowed = size_t(actual.width) * actual.height / 500;
  if (differing <= allowed) return ::testing::AssertionSuccess();
  if (updating) {
    host::gl::writePng(actual, goldenPath(name));
    return ::testing::AssertionSuccess() << "rewrote " << goldenPath(name);
  }
  host::gl::writePng(actual, actualPath);
  host::gl::writePng(diff, "golden-out/" + name + ".diff.png");
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from the golden (" << allowed
                                       << " allowed); see golden-out/" << name << ".diff.png";
}

}  // namespace screentest
