#pragma once
// Golden pictures of the asset tests: the largest and mean RGB difference of two pictures
// of one size, and a comparison with tests/game/assets/golden (ZIBS_UPDATE_GOLDEN=1
// rewrites the golden; each run writes NAME-actual.png beside the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "host/gl/FrameSink.h"

namespace assetgolden {

using host::gl::FrameImage;

inline std::pair<int, double> difference(const FrameImage& a, const FrameImage& b) {
  int most = 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    most = std::max(most, d);
    sum += d;
  }
  return {most, sum / (a.rgba.size() * 3 / 4)};
}

inline void expectGolden(const FrameImage& picture, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(ZIBS_ASSETS_GOLDEN_DIR) / (name + ".png");
  host::gl::writePng(picture, std::filesystem::absolute(name + "-actual.png").string());
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(host::gl::writePng(picture, golden.string()));
    return;
  }
  FrameImage expected;
  ASSERT_TRUE(host::gl::readPng(golden.string(), expected)) << "no golden " << golden;
  ASSERT_EQ(expected.width, picture.width);
  ASSERT_EQ(expected.height, picture.height);
  const auto [most, mean] = difference(picture, expected);
  EXPECT_LE(most, 3) << name << " differs from its golden picture (mean " << mean << ")";
}

}  // namespace assetgolden
