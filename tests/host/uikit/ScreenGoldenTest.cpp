// The golden comparison: thin differences along edges pass, a missing word fails even when
// its pixels are few of the whole picture.
#include <gtest/gtest.h>

#include "ScreenGolden.h"

namespace {

host::gl::FrameImage filled(int w, int h, uint8_t grey) {
  host::gl::FrameImage image;
  image.width = w, image.height = h;
  image.rgba.assign(size_t(w) * h * 4, grey);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

void paint(host::gl::FrameImage& image, int x0, int y0, int w, int h, uint8_t grey) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int k = 0; k < 3; ++k) image.rgba[(size_t(y) * image.width + x) * 4 + k] = grey;
}

TEST(ScreenGolden, EdgeShiftsPassAndAMissingWordOrManyScatteredPixelsFail) {
  const host::gl::FrameImage golden = [] {
    auto g = filled(320, 480, 255);
    paint(g, 40, 100, 60, 12, 0);  // a word
    return g;
  }();

  EXPECT_TRUE(screentest::compareWithGolden(golden, golden).passes());

  // The word rasterised a pixel to the right: two thin columns differ.
  auto shifted = filled(320, 480, 255);
  paint(shifted, 41, 100, 60, 12, 0);
  const auto edge = screentest::compareWithGolden(shifted, golden);
  EXPECT_EQ(edge.differing, 24u);
  EXPECT_TRUE(edge.passes());

  // The word is gone: 720 pixels, one dense patch after another.
  const auto missing = screentest::compareWithGolden(filled(320, 480, 255), golden);
  EXPECT_GT(missing.denseTiles, 0);
  EXPECT_FALSE(missing.passes());

  // A short name gone (a 12 x 8 block, 96 pixels): under the 0.2 % allowance of 307, still a failure.
  auto shortName = golden;
  paint(shortName, 200, 300, 12, 8, 0);
  const auto small = screentest::compareWithGolden(shortName, golden);
  EXPECT_LT(small.differing, small.allowed);
  EXPECT_FALSE(small.passes());

  // Noise off by less than the channel tolerance is no difference at all.
  auto faint = golden;
  paint(faint, 0, 0, 320, 40, 240);
  EXPECT_TRUE(screentest::compareWithGolden(faint, golden).passes());

  // Scattered single pixels above the allowance fail without any dense patch.
  auto speckled = golden;
  for (int i = 0; i < 400; ++i) paint(speckled, (i * 37) % 320, 200 + (i / 8) * 5 % 250, 1, 1, 0);
  const auto scattered = screentest::compareWithGolden(speckled, golden);
  EXPECT_GT(scattered.differing, scattered.allowed);
  EXPECT_FALSE(scattered.passes());
}

}  // namespace
