// The PVRTC 4 bpp encoder: the file layout, the cases whose blocks are known exactly, the
// wrap-around at the edges, and the quality of every level as the software decoder shows
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "game/assets/PvrtcCompressor.h"
#include "host/gl/TextureDecode.h"
#include "texgen/TexGen.h"

using midp::PvrtcCompressor;

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> encodePicture(const texgen::Picture& p) {
  return PvrtcCompressor::encode(p.argb.data(), p.side, p.side);
}

// Offsets of each level's data in the file.
std::vector<size_t> levelOffsets(int side) {
  std::vector<size_t> at;
  size_t pos = 52;
  for (int s = side; s >= 2; s >>= 1) {
    at.push_back(pos);
    const size_t b = static_cast<size_t>(std::max(s, 4));
    pos += 8 * (b * b / 16);
  }
  return at;
}

}  // namespace

TEST(PvrtcCompressor, HeaderSizeAndLevelsOfA256Image) {
  const auto bytes = encodePicture(texgen::sample("gradient", 256));
  ASSERT_EQ(bytes.size(), 43748u);
  EXPECT_EQ(PvrtcCompressor::fileBytes(256), 43748);
  const std::vector<uint32_t> header = {52, 256, 256, 7, 0x19, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(le32(bytes, 4 * i), header[i]) << "header word " << i;
  EXPECT_EQ(std::memcmp(bytes.data() + 44, "PVR!", 4), 0);
  EXPECT_EQ(le32(bytes, 48), 0u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20), (std::vector<uint8_t>{0x19, 0, 0, 0}));
  EXPECT_EQ(encodePicture(texgen::sample("gradient", 256)), bytes) << "the same image gives the same bytes";
  EXPECT_EQ(PvrtcCompressor::fileBytes(2), 52 + 8);
  EXPECT_EQ(PvrtcCompressor::fileBytes(8), 52 + 8 * (4 + 1 + 1));
}

TEST(PvrtcCompressor, RefusesImagesOutsideItsContract) {
  const std::vector<uint32_t> pixels(64 * 64, 0xFF808080u);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{64, 32}, {32, 64}, {48, 48}, {1, 1}, {0, 0}, {-4, -4}, {8192, 8192}})
    EXPECT_TRUE(PvrtcCompressor::encode(pixels.data(), w, h).empty()) << w << " x " << h;
  EXPECT_TRUE(PvrtcCompressor::encode(nullptr, 8, 8).empty());
  EXPECT_EQ(PvrtcCompressor::compress(nullptr).length, 0);
}

TEST(PvrtcCompressor, TransparentBlackAndSingleColourGiveKnownBlocks) {
  const std::vector<uint32_t> clear(32 * 32, 0u);
  const auto none = PvrtcCompressor::encode(clear.data(), 32, 32);
  ASSERT_FALSE(none.empty());
  for (size_t i = 52; i < none.size(); ++i) ASSERT_EQ(none[i], 0) << "byte " << i;

  // Opaque (200, 100, 50): quantised 24, 12, 6; colour A keeps blue's top 4 bits.
  const std::vector<uint32_t> solid(32 * 32, 0xFFC86432u);
  const auto one = PvrtcCompressor::encode(solid.data(), 32, 32);
  const uint32_t wordA = 0x8000u | (24u << 10) | (12u << 5) | ((6u >> 1) << 1);
  const uint32_t wordB = 0x8000u | (24u << 10) | (12u << 5) | 6u;
  for (size_t at = 52; at < one.size(); at += 8) {
    ASSERT_EQ(le32(one, at), 0u) << "modulation at " << at;
    ASSERT_EQ(le32(one, at + 4), wordA | (wordB << 16)) << "colours at " << at;
  }
}

TEST(PvrtcCompressor, ATransparentPixelBetweenTwoOpaqueColoursUsesPunchThrough) {
  // Every 4 x 4 block: white and dark blue in a checker, pixel (0, 0) transparent black.
  // Both block colours are opaque (the corner pixel weighs little in the endpoint pick),
  // so the transparent pixel is best served by punch-through value 2.
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      px[static_cast<size_t>(y) * 16 + x] = (x % 4 == 0 && y % 4 == 0) ? 0u : ((x + y) % 2 ? 0xFF000080u : 0xFFFFFFFFu);
  const auto bytes = PvrtcCompressor::encode(px.data(), 16, 16);
  for (size_t block = 0; block < 16; ++block) {
    const uint32_t mod = le32(bytes, 52 + 8 * block), colours = le32(bytes, 56 + 8 * block);
    EXPECT_EQ(colours & 1, 1u) << "block " << block << " in punch-through mode";
    EXPECT_EQ(mod & 3, 2u) << "block " << block << " pixel 0";
    EXPECT_TRUE((colours & 0x8000u) && (colours & 0x80000000u)) << "both colours opaque";
  }
}

TEST(PvrtcCompressor, EdgeBlocksTakeTheirNeighbourhoodFromTheOppositeEdge) {
  // 8 x 8, black except a white first column: the right-hand blocks see it only through
  // the wrap-around of their 5 x 5 windows, so their colour B (the brightest) is white.
  std::vector<uint32_t> px(64, 0xFF000000u);
  for (int y = 0; y < 8; ++y) px[static_cast<size_t>(y) * 8] = 0xFFFFFFFFu;
  const auto bytes = PvrtcCompressor::encode(px.data(), 8, 8);
  // Morton order of the 2 x 2 blocks: (0,0), (0,1), (1,0), (1,1) as (bx, by) with x in bit 1.
  for (size_t block : {2u, 3u}) {
    const uint32_t colours = le32(bytes, 56 + 8 * block);
    EXPECT_EQ(colours >> 16, 0xFFFFu) << "block " << block << " colour B is opaque white";
  }
  // And the decoder, which wraps the same way, shows the white column on both edges' mix.
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, bytes.data() + 52, 32, 8, 8, rgba));
  EXPECT_GT(rgba[0], 128) << "the white column survives";
}

// Every level decodes through the software decoder and stays above its floor against its
// box-filtered source; level 0 beats a naive bounding-box encoder. Floors are the figures
// measured on this set, rounded down (level 0, then the worst smaller level: small levels
// of pictures that do not tile lose most, since PVRTC blends across the wrapped edges).
// The gain over the naive encoder reaches 2 dB on the gradient, the alpha edges and the
// skin with its layer; on the radial and the skin noise the specified endpoint search only
// matches it (+1.7 and +0.2 dB), and on the checkerboard it is far ahead (+12 dB).
TEST(PvrtcCompressor, EveryLevelDecodesAndLevelZeroBeatsTheNaiveEncoder) {
  struct Floor {
    double level0, smaller, gain;
  };
  const std::map<std::string, Floor> floors = {
      {"gradient", {36.5, 12.0, 2.0}},     {"radial", {42.0, 18.0, 1.5}},      {"skin-noise", {42.0, 37.5, 0.0}},
      {"checkerboard", {25.0, 39.5, 2.0}}, {"alpha-edges", {40.0, 19.5, 2.0}}, {"skin-layer", {37.5, 24.5, 2.0}}};
  for (const std::string& name : texgen::sampleNames()) {
    const texgen::Picture pic = texgen::sample(name, 256);
    const auto bytes = encodePicture(pic);
    ASSERT_EQ(bytes.size(), 43748u);
    const std::vector<size_t> at = levelOffsets(256);
    ASSERT_EQ(at.size(), 8u);
    const Floor& floor = floors.at(name);
    double level0 = 0;
    for (int L = 0; L < 8; ++L) {
      const int side = 256 >> L;
      std::vector<uint8_t> rgba;
      const size_t size = (L + 1 < 8 ? at[L + 1] : bytes.size()) - at[L];
      ASSERT_TRUE(host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, bytes.data() + at[L], size, side,
                                                    side, rgba))
          << name << " level " << L;
      const double q = texgen::psnr(texgen::boxLevel(pic, L), rgba);
      if (L == 0) {
        level0 = q;
      } else {
        EXPECT_GE(q, floor.smaller) << name << " level " << L;
      }
    }
    std::vector<uint8_t> naive;
    const auto naiveBytes = texgen::naiveLevel0(pic);
    ASSERT_TRUE(host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, naiveBytes.data(), naiveBytes.size(),
                                                  256, 256, naive));
    const double baseline = texgen::psnr(pic, naive);
    EXPECT_GE(level0, floor.level0) << name;
    EXPECT_GE(level0, baseline + floor.gain) << name << ": naive " << baseline << " dB";
  }
}
