// Software decoding of PVRTC and ATC levels: known blocks decode exactly, colours blend
// across block edges and wrap around the texture's edges, short data is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "host/gl/TextureDecode.h"

namespace texture_decode_test {

using namespace host::gl;

uint32_t texel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  uint32_t v;
  std::memcpy(&v, &rgba[(size_t(y) * width + x) * 4], 4);  // bytes R, G, B, A
  return v;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}

// A 4 bpp block whose every pixel takes colour A (modulation 0, mode 0); colour A opaque
// RGB 554 given as 5-bit red, 5-bit green, 4-bit blue; colour B black.
std::vector<uint8_t> flatBlock4(int r5, int g5, int b4) {
  const uint32_t colourA = 0x8000u | uint32_t(r5) << 10 | uint32_t(g5) << 5 | uint32_t(b4) << 1;
  const uint32_t colour = colourA | 0x8000u << 16;
  return {0, 0, 0, 0, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
}

TEST(TextureDecode, KnownPvrtc4BlocksDecodeExactly) {
  struct Case {
    std::vector<uint8_t> block;
    uint32_t expected;
  };
  const Case cases[] = {
      {bytes({0xAA, 0xAA, 0xAA, 0xAA, 0xFE, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFFu},
      {bytes({0xAA, 0xAA, 0xAA, 0xAA, 0xF0, 0xBD, 0x0F, 0xC2}), 0xFF818080u},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rgba;
    // One block is the whole 4 x 4 texture, so every neighbour it blends with is itself.
    ASSERT_TRUE(decodeCompressedTexture(kPVRTC_RGBA_4, c.block.data(), c.block.size(), 4, 4, rgba));
    ASSERT_EQ(rgba.size(), 64u);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(texel(rgba, 4, x, y), c.expected) << x << ", " << y;
  }
}

TEST(TextureDecode, PvrtcColoursBlendAcrossBlocksAndWrapAroundTheEdges) {
  // 8 x 8 at 4 bpp: 2 x 2 blocks in Morton order (y in the lower bit): (0,0), (0,1), (1,0), (1,1).
  const std::vector<uint8_t> red = flatBlock4(31, 0, 0), green = flatBlock4(0, 31, 0);
  std::vector<uint8_t> data;
  for (const auto* b : {&red, &red, &green, &green}) data.insert(data.end(), b->begin(), b->end());
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(decodeCompressedTexture(kPVRTC_RGB_4, data.data(), data.size(), 8, 8, rgba));
  // Block centres carry their own colour: the left column of blocks is red, the right green.
  EXPECT_EQ(texel(rgba, 8, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(texel(rgba, 8, 6, 5), 0xFF00FF00u);
  // Halfway between the block columns, inside the texture and across its left edge,
  // where the left column's neighbour is the right column: both an even mix.
  const uint32_t middle = texel(rgba, 8, 4, 2);
  EXPECT_EQ(texel(rgba, 8, 0, 2), middle);
  EXPECT_EQ(middle & 0xFF, 0x7Fu);  // 31 × 8 / 16 of 5 bits widened: 127
  EXPECT_EQ((middle >> 8) & 0xFF, 0x7Fu);
  // Rows wrap too: with the same colour above and below, row 0 matches row 2.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(texel(rgba, 8, x, 0), texel(rgba, 8, x, 2)) << x;
}

TEST(TextureDecode, Pvrtc2DirectAndInterpolatedModulation) {
  // Colour A opaque black, colour B opaque white; the colour word's bit 0 picks the mode.
  const uint32_t colour = 0x8000u | 0xFFFFu << 16;
  auto block = [&](uint32_t mod, uint32_t mode) {
    const uint32_t c = colour | mode;
    return bytes({int(mod & 255), int(mod >> 8 & 255), int(mod >> 16 & 255), int(mod >> 24), int(c & 255),
                  int(c >> 8 & 255), int(c >> 16 & 255), int(c >> 24)});
  };
  std::vector<uint8_t> rgba;
  // Direct mode: one bit per pixel, 1 is colour B. Only pixel (0, 0) has its bit clear.
  auto direct = block(0xFFFFFFFEu, 0);
  ASSERT_TRUE(decodeCompressedTexture(kPVRTC_RGBA_2, direct.data(), direct.size(), 8, 4, rgba));
  EXPECT_EQ(texel(rgba, 8, 0, 0), 0xFF000000u);
  EXPECT_EQ(texel(rgba, 8, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texel(rgba, 8, 7, 3), 0xFFFFFFFFu);
  // Interpolated mode with every stored value 3 (full B) except the flag bit 0 clear: the
  // pixels between stored ones average their four neighbours, all full B.
  auto interpolated = block(0xFFFFFFFEu, 1);
  ASSERT_TRUE(decodeCompressedTexture(kPVRTC_RGBA_2, interpolated.data(), interpolated.size(), 8, 4, rgba));
  EXPECT_EQ(texel(rgba, 8, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texel(rgba, 8, 4, 2), 0xFFFFFFFFu);
}

TEST(TextureDecode, AtcPalettesAndExplicitAlpha) {
  // Colour 0 red in RGB 555, colour 1 blue in RGB 565; indices 0, 1, 2, 3 along the first row.
  const std::vector<uint8_t> block = bytes({0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0});
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(decodeCompressedTexture(kATC_RGB, block.data(), block.size(), 4, 4, rgba));
  EXPECT_EQ(texel(rgba, 4, 0, 0), 0xFF0000FFu);                                      // colour 0
  EXPECT_EQ(texel(rgba, 4, 1, 0), 0xFF000000u | (255 * 3 / 8) << 16 | 255 * 5 / 8);  // 5/8 colour 0
  EXPECT_EQ(texel(rgba, 4, 2, 0), 0xFF000000u | (255 * 5 / 8) << 16 | 255 * 3 / 8);  // 3/8 colour 0
  EXPECT_EQ(texel(rgba, 4, 3, 0), 0xFFFF0000u);                                      // colour 1
  EXPECT_EQ(texel(rgba, 4, 0, 1), 0xFF0000FFu);
  // The alternative palette (colour 0's top bit): black, colour 0 - colour 1 / 4, colour 0, colour 1.
  const std::vector<uint8_t> alternative = bytes({0x00, 0xFC, 0x1F, 0x00, 0xE4, 0, 0, 0});
  ASSERT_TRUE(decodeCompressedTexture(kATC_RGB, alternative.data(), alternative.size(), 4, 4, rgba));
  EXPECT_EQ(texel(rgba, 4, 0, 0), 0xFF000000u);
  EXPECT_EQ(texel(rgba, 4, 1, 0), 0xFF0000FFu);
  // Explicit alpha: 4 bits per pixel in front of the colour block.
  std::vector<uint8_t> withAlpha = bytes({0xF0, 0, 0, 0, 0, 0, 0, 0});
  withAlpha.insert(withAlpha.end(), block.begin(), block.end());
  ASSERT_TRUE(decodeCompressedTexture(kATC_RGBA_EXPLICIT, withAlpha.data(), withAlpha.size(), 4, 4, rgba));
  EXPECT_EQ(texel(rgba, 4, 0, 0) >> 24, 0u);
  EXPECT_EQ(texel(rgba, 4, 1, 0) >> 24, 255u);
}

TEST(TextureDecode, RefusesShortDataAndOtherFormats) {
  const std::vector<uint8_t> block(8, 0xAA);
  std::vector<uint8_t> rgba = {1, 2, 3};
  EXPECT_FALSE(decodeCompressedTexture(kPVRTC_RGBA_4, block.data(), block.size(), 16, 16, rgba));
  EXPECT_FALSE(decodeCompressedTexture(kATC_RGBA_EXPLICIT, block.data(), block.size(), 4, 4, rgba));
  EXPECT_FALSE(decodeCompressedTexture(GL_RGBA, block.data(), block.size(), 4, 4, rgba));
  EXPECT_FALSE(decodeCompressedTexture(kPVRTC_RGBA_4, nullptr, 0, 4, 4, rgba));
  // PVRTC is defined for power-of-two sizes only; others would walk past the blocks.
  const std::vector<uint8_t> plenty(4096, 0xAA);
  for (auto [w, h] : {std::pair{12, 12}, {8, 13}, {24, 8}})
    EXPECT_FALSE(decodeCompressedTexture(kPVRTC_RGBA_4, plenty.data(), plenty.size(), w, h, rgba))
        << w << "x" << h;
  EXPECT_EQ(rgba.size(), 3u);  // untouched
  EXPECT_EQ(compressedLevelBytes(kPVRTC_RGBA_4, 1, 1), 32u);
  EXPECT_EQ(compressedLevelBytes(kPVRTC_RGB_2, 16, 8), 32u);
  EXPECT_EQ(compressedLevelBytes(kPVRTC_RGBA_4, 256, 256), 32768u);
  EXPECT_EQ(compressedLevelBytes(kATC_RGB, 5, 4), 16u);
}

}  // namespace texture_decode_test
