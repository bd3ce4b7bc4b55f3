/*
 * Checks that pictures survive being encoded to JPEG and decoded again, and that a picture's size
 * can be read from its header alone. A four-colour test image goes through the encoder, and its
 * size and sample pixels are compared afterwards. The other tests cover the side limit and cut or
 * malformed headers, which must give no size.
 */
#include "host/graphics2d/JpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/graphics2d/Jpeg.h"
#include "host/graphics2d/Png.h"

namespace {

// Four flat quadrants: red, green, blue, white (opaque ARGB).
std::shared_ptr<host::cg::Image> quadrants(int w, int h) {
  auto image = host::cg::Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Halves round down for odd sides: with h = 9 the lower quadrants start at row 4 and are one
      // row taller.
      const bool right = x >= w / 2, low = y >= h / 2;
      image->row(y)[x] = !low ? (right ? 0xFF00FF00u : 0xFFFF0000u) : (right ? 0xFFFFFFFFu : 0xFF0000FFu);
    }
  image->markDirty();
  return image;
}

int channel(uint32_t argb, int shift) { return int(argb >> shift & 0xFF); }

TEST(JpegEncoder, EncodedPictureDecodesBackToItsColoursAndSize) {
  auto image = quadrants(64, 48);
  const auto bytes = host::cg::encodeJpeg(*image, 0.8);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(host::cg::looksLikeJpeg(bytes->data(), bytes->size()));
  const auto size = host::cg::encodedPictureSize(bytes->data(), bytes->size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 64);
  EXPECT_EQ(size->height, 48);
  auto back = host::cg::decodeJpeg(bytes->data(), bytes->size());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 64);
  ASSERT_EQ(back->height(), 48);
  struct Probe {
    int x, y;
    uint32_t want;
  };
  // The colours meet at x = 32 and y = 24. Each probe lies at least 16 pixels from those borders,
  // where lossy coding could mix neighbouring colours.
  for (const Probe& p : {Probe{8, 8, 0xFFFF0000u}, Probe{56, 8, 0xFF00FF00u}, Probe{8, 40, 0xFF0000FFu},
                         Probe{56, 40, 0xFFFFFFFFu}}) {
    const uint32_t got = back->pixel(p.x, p.y);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(channel(got, shift), channel(p.want, shift), 12) << p.x << "," << p.y << " shift " << shift;
  }
  // A lower quality gives fewer bytes for the same picture.
  const auto small = host::cg::encodeJpeg(*quadrants(64, 48), 0.1);
  ASSERT_TRUE(small);
  EXPECT_LT(small->size(), bytes->size());
}

TEST(JpegEncoder, PicturesAboveTheSideLimitAreNotEncoded) {
  auto wide = host::cg::Image::create(host::cg::kMaxJpegEncodeSide + 1, 2);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(host::cg::encodeJpeg(*wide, 0.8));
  auto edge = host::cg::Image::create(host::cg::kMaxJpegEncodeSide, 2);
  EXPECT_TRUE(host::cg::encodeJpeg(*edge, 0.8));
}

TEST(JpegEncoder, HeaderSizeIsReadWithoutDecodingAndDamageAnswersNone) {
  // A PNG header naming 5000 x 7 (the rest of the file need not exist).
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x13\x88\0\0\0\x07", 24);
  // The width bytes 00 00 13 88 are big-endian: 19 * 256 + 136 = 5000.
  auto size = host::cg::encodedPictureSize(png.data(), png.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 5000);
  EXPECT_EQ(size->height, 7);
  const std::string jpeg = *host::cg::encodeJpeg(*quadrants(16, 9), 0.5);
  // The PNG cut at 20 bytes ends after the width and before the height. The six-byte JPEG declares
  // a segment length of 1, less than the two bytes of the length field itself.
  for (const std::string& bad : {std::string("not a picture"), png.substr(0, 20), jpeg.substr(0, 12),
                                 std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), std::string()})
    EXPECT_FALSE(host::cg::encodedPictureSize(bad.data(), bad.size())) << bad.size();
}

}  // namespace
