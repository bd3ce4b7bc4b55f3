/*
 * Checks PNG decoding and the lookup of pictures by name, using small files built in memory from
 * recipes. The decoding tests turn a recipe into bytes, pass them to the decoder directly or
 * through a byte source, and compare pixels as premultiplied A, R, G, B. Damaged or oversized
 * files must give a null image and a log message. The lookup tests write such files under
 * temporary bundle and home folders, which replace the program's directory roots for the length of
 * one test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PngWriter.h"
#include "host/foundation/Directories.h"
#include "host/graphics2d/Png.h"
#include "support/TestSupport.h"

using host::cg::Image;
using namespace g2dtest;

namespace {

// Native ARGB word of an image pixel, split into bytes A, R, G, B.
std::array<int, 4> argb(const Image& img, int x, int y) {
  // Shifting the word, instead of reading its memory, gives the same order on little-endian and
  // big-endian machines.
  const uint32_t p = img.pixel(x, y);
  return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

using Px = std::array<int, 4>;

struct DecodeCase {
  const char* name;
  PngRecipe recipe;
  std::vector<Px> expected;  // row-major, A R G B premultiplied
};

// A source that hands out at most one byte per read, as a slow stream would.
class TrickleSource : public host::cg::ByteSource {
 public:
  explicit TrickleSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // The end is tested first, so a read there returns -1 even for a count of 0. Elsewhere a count
  // of 0 consumes nothing, and any larger count yields one byte, so the caller has to loop until
  // it has enough.
  long read(uint8_t* buffer, size_t count) override {
    if (pos_ >= bytes_.size()) return -1;
    if (count == 0) return 0;
    buffer[0] = bytes_[pos_++];
    ++reads;
    return 1;
  }
  // Nothing is skipped and the result says so, which leaves the position to read and reset alone.
  long skip(long) override { return 0; }
  // Rewinding keeps the read counter, which therefore totals the bytes handed out over the
  // source's whole life.
  bool reset() override { pos_ = 0; return true; }
  int reads = 0;

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// Opaque red, half-transparent green, fully transparent blue, and a pixel with alpha 51. As 51 is
// a fifth of 255, the last one premultiplies exactly: 200, 100, 50 become 40, 20, 10.
PngRecipe rgbaTwoByTwo() {
  PngRecipe s;
  s.width = 2;
  s.height = 2;
  s.colorType = PNG_COLOR_TYPE_RGBA;
  s.samples = {255, 0, 0, 255, /**/ 0, 255, 0, 128, /**/ 0, 0, 255, 0, /**/ 200, 100, 50, 51};
  return s;
}

}  // namespace

TEST(PngDecode, EveryColourTypeBecomesPremultipliedArgbTopRowFirst) {
  std::vector<DecodeCase> cases;
  // The transparent blue pixel comes out as four zeros, because multiplying by alpha 0 wipes its
  // colour.
  cases.push_back({"rgba", rgbaTwoByTwo(),
                   {{255, 255, 0, 0}, {128, 0, 128, 0}, {0, 0, 0, 0}, {51, 40, 20, 10}}});
  {
    PngRecipe s;
    s.width = 2;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.samples = {10, 20, 30, 250, 240, 230};
    cases.push_back({"rgb", s, {{255, 10, 20, 30}, {255, 250, 240, 230}}});
  }
  {
    PngRecipe s;
    s.width = 3;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{255, 0, 0}, {0, 0, 255}, {100, 200, 50}};
    // Index 2 shows the rounding: 100 * 128 / 255 is 50.2 and becomes 50, while 200 gives 100 and
    // 50 gives 25.
    s.paletteAlpha = {255, 0, 128};  // index 2 half transparent
    s.samples = {0, 1, 2};
    cases.push_back({"palette+tRNS", s, {{255, 255, 0, 0}, {0, 0, 0, 0}, {128, 50, 100, 25}}});
  }
  {
    PngRecipe s;
    s.width = 2;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // The second pixel is grey 100 with alpha 102: 100 * 102 / 255 = 40 in each colour channel.
    s.samples = {200, 255, 100, 102};
    cases.push_back({"grey+alpha", s, {{255, 200, 200, 200}, {102, 40, 40, 40}}});
  }
  {
    PngRecipe s;  // 16-bit samples are scaled to 8 bits
    s.width = 1;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    // Samples are byte pairs, high byte first: 0xFFFF, 0x8000 and 0x0000 become 255, 128 and 0.
    s.samples = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    cases.push_back({"rgb16", s, {{255, 255, 128, 0}}});
  }
  {
    PngRecipe s;  // 1-bit grey, interlaced: expanded to full range
    s.width = 3;
    s.height = 3;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 1;
    s.interlaced = true;
    // Each row is one packed byte whose top three bits are the pixels, so 0b101 reads white,
    // black, white. Interlacing spreads the pixels over several passes, so a row is complete only
    // after the last one.
    s.samples = {0b10100000, 0b01000000, 0b11100000};
    cases.push_back({"grey1 interlaced", s,
                     {{255, 255, 255, 255}, {255, 0, 0, 0}, {255, 255, 255, 255},
                      {255, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 0},
                      {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}});
  }
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = writePng(c.recipe);
    auto img = host::cg::decodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(img);
    // Both sizes are asserted before the loop, because they bound the index into the expected
    // pixels.
    ASSERT_EQ(img->width(), c.recipe.width);
    ASSERT_EQ(img->height(), c.recipe.height);
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x)
        EXPECT_EQ(argb(*img, x, y), c.expected[static_cast<size_t>(y * img->width() + x)]) << x << "," << y;
  }
}

TEST(PngDecode, ReadsThroughTheSourceOneByteAtATime) {
  std::vector<uint8_t> bytes = writePng(rgbaTwoByTwo());
  TrickleSource source(bytes);
  auto img = host::cg::decodePng(source);
  ASSERT_TRUE(img);
  EXPECT_EQ(argb(*img, 0, 0), (Px{255, 255, 0, 0}));
  // Every successful read gives one byte, so the counter equals the bytes consumed. IEND takes 12
  // bytes, and the margin of 16 leaves four more.
  EXPECT_GE(source.reads, static_cast<int>(bytes.size()) - 16);  // IEND need not be read
}

TEST(PngDecode, BrokenDataFailsCleanly) {
  const std::vector<uint8_t> good = writePng(rgbaTwoByTwo());
  // One capture spans all the cases, and the log is checked once after the loop.
  testsupport::LogCapture log;
  struct Broken {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Broken> broken;
  broken.push_back({"empty", {}});
  // A PNG signature is 8 bytes long, so no chunk follows it here.
  broken.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  broken.push_back({"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  // Dropping 13 bytes removes the 12-byte IEND chunk and the last byte of the chunk before it.
  broken.push_back({"cut before the last image byte", std::vector<uint8_t>(good.begin(), good.end() - 13)});
  {
    std::vector<uint8_t> b = good;
    // The signature, chunk length and chunk type fill bytes 0 to 15 and the width 16 to 19, so
    // byte 20 is the top byte of the height.
    b[20] ^= 0x40;  // inside IHDR: the CRC no longer matches
    broken.push_back({"corrupt header", b});
  }
  {
    std::vector<uint8_t> b = good;
    b[0] = 'X';
    broken.push_back({"bad signature", b});
  }
  {
    PngRecipe s;  // 100000 x 1 is above the side limit
    s.width = 100000;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples.assign(100000, 0);
    broken.push_back({"too wide", writePng(s)});
  }
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(host::cg::decodePng(b.bytes.data(), b.bytes.size()), nullptr);
  }
  EXPECT_TRUE(log.contains("PNG not decoded"));
}

TEST(PngDecode, SubImageIsClippedToTheImage) {
  std::vector<uint8_t> bytes = writePng(rgbaTwoByTwo());
  auto img = host::cg::decodePng(bytes.data(), bytes.size());
  ASSERT_TRUE(img);
  // Asking for 5 x 5 from (1, 1) in a 2 x 2 image leaves just the bottom-right pixel.
  auto sub = img->subImage(1, 1, 5, 5);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->width(), 1);
  EXPECT_EQ(sub->height(), 1);
  EXPECT_EQ(argb(*sub, 0, 0), (Px{51, 40, 20, 10}));
  // Column 2 is the first one past the right edge, and columns -3 and -2 end before the left one.
  // Nothing remains after clipping, which gives null and not an empty image.
  EXPECT_EQ(img->subImage(2, 0, 1, 1), nullptr);
  EXPECT_EQ(img->subImage(-3, 0, 2, 2), nullptr);
}

// Only the bundle's resource folders are made here; a test that needs Documents creates it under
// home itself.
class NamedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = host::directoryRoots();
    std::filesystem::create_directories(dir_ / "bundle" / "res" / "ui");
    host::setDirectoryRoots({(dir_ / "bundle").string(), (dir_ / "home").string()});
  }
  // This runs even after a failed assertion, so the temporary roots do not reach later tests.
  void TearDown() override { host::setDirectoryRoots(saved_); }
  void put(const std::filesystem::path& path, const PngRecipe& recipe) {
    std::vector<uint8_t> bytes = writePng(recipe);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // The width serves as a label: a test tells which file was loaded by how wide the picture is.
  static PngRecipe solid(int w) {
    PngRecipe s;
    s.width = w;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples.assign(static_cast<size_t>(w), 7);
    return s;
  }
  testsupport::TempDir dir_;
  host::DirectoryRoots saved_;
};

TEST_F(NamedImageTest, DocumentsComeBeforeResAndPngIsImplied) {
  put(dir_ / "bundle" / "res" / "ui" / "button.png", solid(2));
  put(dir_ / "bundle" / "res" / "logo.png", solid(3));
  std::filesystem::create_directories(dir_ / "home" / "Documents" / "ui");
  put(dir_ / "home" / "Documents" / "ui" / "button.png", solid(5));

  // Both folders hold ui/button.png, 2 wide in res and 5 wide in Documents, so a width of 5 proves
  // which one won.
  auto doc = host::cg::loadNamedImage("ui/button.png");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->width(), 5);
  auto implied = host::cg::loadNamedImage("logo");
  ASSERT_TRUE(implied);
  EXPECT_EQ(implied->width(), 3);
  EXPECT_EQ(host::cg::namedImagePath("missing"), std::nullopt);
  EXPECT_EQ(host::cg::loadNamedImage("missing.png"), nullptr);
}

TEST_F(NamedImageTest, NamesLeavingTheFoldersAreRefused) {
  // The file really exists where these names lead, so a result of nullopt comes from the check on
  // the name and not from a missing file.
  put(dir_ / "bundle" / "outside.png", solid(1));
  EXPECT_EQ(host::cg::namedImagePath("../outside.png"), std::nullopt);
  EXPECT_EQ(host::cg::namedImagePath("ui/../../outside.png"), std::nullopt);
  EXPECT_EQ(host::cg::namedImagePath((dir_ / "bundle" / "outside.png").string()), std::nullopt);
  EXPECT_EQ(host::cg::namedImagePath(""), std::nullopt);
  // A name that merely contains dots is fine.
  put(dir_ / "bundle" / "res" / "a..b.png", solid(1));
  EXPECT_TRUE(host::cg::namedImagePath("a..b.png"));
}
