// JPEG pictures: colour, grey and CMYK files decode to their colours; damaged, cut,
// oversized and endlessly scanned files are refused; files are read by their signature
// from anywhere the program looks for pictures, Caches included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JpegWriter.h"
#include "host/foundation/Directories.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Jpeg.h"
#include "host/graphics2d/Png.h"
#include "support/TestSupport.h"

using host::cg::Image;
using namespace g2dtest;

namespace {

// Four 8x8 blocks across: red, green, blue, white (as RGB, grey or inverted CMYK).
JpegRecipe quadrants(J_COLOR_SPACE space) {
  static const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  JpegRecipe r;
  // Height stays at the recipe's default of 8, so 32 x 8 pixels hold exactly four blocks and no
  // luminance block mixes two colours.
  r.width = 32;
  r.space = space;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const uint8_t* c = rgb[x / 8];
      if (space == JCS_GRAYSCALE) {
        // Grey ignores the colour table and makes a ramp: column 0 is 0 and column 31 is 31 * 8 =
        // 248, the 0xF8 expected at the right edge.
        r.samples.push_back(uint8_t(x * 8));
      } else if (space == JCS_CMYK) {
        // Adobe's inverted CMYK, black channel full (no black ink): the channels are RGB.
        r.samples.insert(r.samples.end(), {c[0], c[1], c[2], 255});
      } else {
        r.samples.insert(r.samples.end(), c, c + 3);
      }
    }
  return r;
}

::testing::AssertionResult near(uint32_t p, uint32_t want, int tolerance = 24) {
  // JPEG is lossy, so each of the four bytes, alpha included, may differ on its own. A red of
  // 0xFFF00A00 passes for 0xFFFF0000, being off by 15 and 10.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((p >> shift) & 255) - int((want >> shift) & 255)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << p << " is not near " << want;
  return ::testing::AssertionSuccess();
}

TEST(JpegTest, ColourGreyAndCmykFilesDecodeToTheirColours) {
  for (J_COLOR_SPACE space : {JCS_RGB, JCS_CMYK})
    for (bool progressive : {false, true}) {
      JpegRecipe r = quadrants(space);
      r.progressive = progressive;
      const std::vector<uint8_t> bytes = writeJpeg(r);
      auto image = host::cg::decodeJpeg(bytes.data(), bytes.size());
      ASSERT_TRUE(image) << space << progressive;
      EXPECT_EQ(image->width(), 32);
      EXPECT_EQ(image->height(), 8);
      // Columns 3, 11, 19 and 27 lie inside the four blocks, away from the edges where compression
      // bleeds one colour into the next.
      for (auto [x, want] :
           {std::pair{3, 0xFFFF0000u}, {11, 0xFF00FF00u}, {19, 0xFF0000FFu}, {27, 0xFFFFFFFFu}})
        EXPECT_TRUE(near(image->pixel(x, 4), want)) << space << " progressive " << progressive << " x " << x;
    }
  const std::vector<uint8_t> grey = writeJpeg(quadrants(JCS_GRAYSCALE));
  auto image = host::cg::decodeImage(grey.data(), grey.size());  // told from PNG by its signature
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(0, 0), 0xFF000000u));
  EXPECT_TRUE(near(image->pixel(31, 7), 0xFFF8F8F8u));
  EXPECT_EQ(image->pixel(16, 3) >> 24, 0xFFu) << "opaque";
}

TEST(JpegTest, DamagedCutOversizedAndEndlesslyScannedFilesAreRefused) {
  const std::vector<uint8_t> good = writeJpeg(quadrants(JCS_RGB));
  // The untouched file has to decode, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(host::cg::decodeJpeg(good.data(), good.size()));
  // The start-of-frame marker's height and width, to claim another size.
  size_t sof = 0;
  // The search starts after the two-byte start marker and stops early enough that sof + 8 stays
  // inside the file. 0xC0 marks a baseline frame, 0xC2 a progressive one.
  for (size_t i = 2; i + 9 < good.size(); ++i)
    if (good[i] == 0xFF && (good[i + 1] == 0xC0 || good[i + 1] == 0xC2)) {
      sof = i;
      break;
    }
  ASSERT_GT(sof, 0u);
  // Sizes are stored high byte first, height before width: 9000 is 0x2328, written as 0x23, 0x28.
  // The scan data still belongs to the 32 x 8 picture.
  auto sized = [&](int w, int h) {
    std::vector<uint8_t> b = good;
    b[sof + 5] = uint8_t(h >> 8), b[sof + 6] = uint8_t(h), b[sof + 7] = uint8_t(w >> 8),
            b[sof + 8] = uint8_t(w);
    return b;
  };
  // Three components give one shared DC scan plus 3 * 63 AC scans, 190 in all. The file is valid,
  // so its scan count is what gets it refused.
  JpegRecipe scans = quadrants(JCS_RGB);
  scans.oneScanPerCoefficient = true;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"the signature alone", {0xFF, 0xD8, 0xFF}},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"cut in the picture", std::vector<uint8_t>(good.begin(), good.end() - 20)},
      {"no end marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
      {"9000 wide", sized(9000, 8)},
      {"5000 x 5000 (beyond the pixel count)", sized(5000, 5000)},
      {"no rows", sized(32, 0)},
      {"190 scans", writeJpeg(scans)},
  };
  // The marker itself survives, but the ten bytes after it, from the segment length through the
  // size to the first component's entry, become 0xFF. The length then claims 65535 bytes.
  std::vector<uint8_t> markers = good;
  for (size_t i = sof + 2; i < sof + 12; ++i) markers[i] = 0xFF;  // the frame header in pieces
  cases.push_back({"broken frame header", markers});
  for (const Case& c : cases) {
    // Each case gets its own capture, so a message logged for an earlier file cannot satisfy this
    // one's check.
    testsupport::LogCapture log;
    EXPECT_EQ(host::cg::decodeJpeg(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    EXPECT_TRUE(log.contains("jpeg:")) << c.what << ": " << log.joined();
  }
}

// Points the bundle and home roots at a temporary folder, so the lookups see just the files a test
// puts there.
class JpegFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old roots must be read before they are replaced, since TearDown puts them back for the
    // tests that follow.
    saved_ = host::directoryRoots();
    std::filesystem::create_directories(dir_ / "bundle" / "res");
    std::filesystem::create_directories(dir_ / "home" / "Caches" / "pictures");
    host::setDirectoryRoots({(dir_ / "bundle").string(), (dir_ / "home").string()});
  }
  void TearDown() override { host::setDirectoryRoots(saved_); }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before a loader opens it. The parent folder must already exist.
  void put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  testsupport::TempDir dir_;
  host::DirectoryRoots saved_;
};

TEST_F(JpegFilesTest, NamedAndCachedPicturesAreReadByTheirContent) {
  const std::vector<uint8_t> jpeg = writeJpeg(quadrants(JCS_RGB));
  put(dir_ / "bundle" / "res" / "photo.jpg", jpeg);
  auto named = host::cg::loadNamedImage("photo.jpg");
  ASSERT_TRUE(named);
  EXPECT_TRUE(near(named->pixel(3, 3), 0xFFFF0000u));

  put(dir_ / "home" / "Caches" / "pictures" / "friend", jpeg);  // a download keeps no extension
  put(dir_ / "home" / "Caches" / "avatar.jpg", jpeg);
  // A cached name is tried as it stands, and "avatar" also finds avatar.jpg.
  EXPECT_EQ(host::cg::cachedImagePath("pictures/friend"),
            (dir_ / "home" / "Caches" / "pictures" / "friend").string());
  EXPECT_EQ(host::cg::cachedImagePath("avatar"), (dir_ / "home" / "Caches" / "avatar.jpg").string());
  // Two of these names would resolve to the existing avatar.jpg, so they are refused for their
  // ".." steps and not for want of a file.
  for (const char* refused : {"", "/etc/passwd", "../Caches/avatar.jpg", "pictures/../avatar.jpg", "missing"})
    EXPECT_FALSE(host::cg::cachedImagePath(refused)) << refused;

  // A file larger than any picture is refused before it is read.
  const auto big = dir_ / "home" / "Caches" / "big.jpg";
  // The file begins as a good JPEG and is then stretched to one byte over the limit, which leaves
  // its size as the reason for refusal.
  put(big, jpeg);
  std::filesystem::resize_file(big, host::cg::kMaxImageFileBytes + 1);
  testsupport::LogCapture log;
  EXPECT_EQ(host::cg::loadImageFile(big.string()), nullptr);
  EXPECT_TRUE(log.contains("more than a picture may have"));
  EXPECT_EQ(host::cg::loadImageFile((dir_ / "nothing.jpg").string()), nullptr);
}

}  // namespace
