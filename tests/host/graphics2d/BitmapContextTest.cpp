#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "PngWriter.h"
#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/PixelFormat.h"
#include "host/graphics2d/Png.h"

using host::cg::BitmapContext;
using host::cg::BlendMode;
using host::cg::Color;
using host::cg::Rect;

namespace {

using Rgba = std::array<int, 4>;
const Rgba kNone{0, 0, 0, 0};

// A caller-owned bitmap with a context over it. at(x, y) reads the bytes of the pixel at
// user coordinates (x, y) under the identity transform: memory row height - 1 - y.
struct Canvas {
  Canvas(int w, int h, int pad = 0) : w(w), h(h), stride(w * 4 + pad), bytes(static_cast<size_t>(stride * h), 0) {
    ctx = BitmapContext::create(bytes.data(), w, h, stride);
  }
  Rgba mem(int row, int x) const {
    const uint8_t* p = bytes.data() + static_cast<size_t>(row * stride + x * 4);
    return {p[0], p[1], p[2], p[3]};
  }
  Rgba at(int x, int y) const { return mem(h - 1 - y, x); }
  int count(bool (*pred)(const Rgba&), int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
  int w, h, stride;
  std::vector<uint8_t> bytes;
  std::unique_ptr<BitmapContext> ctx;
};

bool inked(const Rgba& p) { return p[3] != 0; }

// Opaque 2x2 picture: top row red, green; bottom row blue, white.
std::shared_ptr<host::cg::Image> quadImage() {
  g2dtest::PngRecipe s;
  s.width = 2;
  s.height = 2;
  s.colorType = PNG_COLOR_TYPE_RGB;
  s.samples = {255, 0, 0, 0, 255, 0, /**/ 0, 0, 255, 255, 255, 255};
  std::vector<uint8_t> png = g2dtest::writePng(s);
  return host::cg::decodePng(png.data(), png.size());
}

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

}  // namespace

TEST(PixelFormat, ConversionIsPinnedByteForByte) {
  const uint32_t words[] = {0x80402010u, 0xFF000000u, 0x00000000u, 0x01FF7F00u};
  const uint8_t expected[] = {0x40, 0x20, 0x10, 0x80, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0x7F, 0x00, 0x01};
  uint8_t bytes[16] = {};
  host::cg::argbToRgba(words, bytes, 4);
  EXPECT_EQ(0, std::memcmp(bytes, expected, 16));
  uint32_t back[4] = {};
  host::cg::rgbaToArgb(bytes, back, 4);
  EXPECT_EQ(0, std::memcmp(back, words, sizeof words));
}

TEST(PixelFormat, DecodedPictureDrawnFlippedComesOutPremultipliedRgbaBottomRowFirst) {
  // What a decoded image goes through before it becomes a texture: drawn upside down into
  // a bitmap so that memory row 0 is the picture's bottom row.
  auto img = quadImage();
  ASSERT_TRUE(img);
  Canvas c(2, 2);
  ASSERT_TRUE(c.ctx);
  c.ctx->saveGState();
  c.ctx->translateCTM(0, 2);
  c.ctx->scaleCTM(1, -1);
  c.ctx->setInterpolation(false);
  c.ctx->drawImage({0, 0, 2, 2}, *img);
  c.ctx->restoreGState();
  const std::vector<uint8_t> expected = {0,   0,   255, 255, 255, 255, 255, 255,   // bottom: blue, white
                                         255, 0,   0,   255, 0,   255, 0,   255};  // top: red, green
  EXPECT_EQ(c.bytes, expected);

  // Premultiplied: half-transparent red is stored as 128, 0, 0, 128.
  Canvas t(1, 1);
  t.ctx->setFillColor({1, 0, 0, 0.5});
  t.ctx->fillRect({0, 0, 1, 1});
  EXPECT_EQ(t.mem(0, 0), (Rgba{128, 0, 0, 128}));

  // And back: the bitmap's memory row 0 is the image's top row.
  auto copy = c.ctx->makeImage();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pixel(0, 0), 0xFF0000FFu);  // blue
  EXPECT_EQ(copy->pixel(1, 1), 0xFF00FF00u);  // green
}

TEST(BitmapContext, CreateRefusesBadBitmaps) {
  std::vector<uint8_t> mem(64);
  EXPECT_EQ(BitmapContext::create(nullptr, 2, 2, 8), nullptr);
  EXPECT_EQ(BitmapContext::create(mem.data(), 0, 2, 8), nullptr);
  EXPECT_EQ(BitmapContext::create(mem.data(), 2, -1, 8), nullptr);
  EXPECT_EQ(BitmapContext::create(mem.data(), 2, 2, 7), nullptr);
  EXPECT_NE(BitmapContext::create(mem.data(), 2, 2, 8), nullptr);
}

TEST(BitmapContext, FillRectUsesBottomLeftOriginAndRowPadding) {
  Canvas c(4, 3, 8);  // 8 bytes of padding per row must stay untouched
  std::fill(c.bytes.begin(), c.bytes.end(), 0xAB);
  for (int r = 0; r < 3; ++r) std::fill(c.bytes.begin() + r * c.stride, c.bytes.begin() + r * c.stride + 16, 0);
  c.ctx->setShouldAntialias(false);
  c.ctx->setFillColor(kGreen);
  c.ctx->fillRect({0, 0, 1, 1});
  EXPECT_EQ(c.mem(2, 0), (Rgba{0, 255, 0, 255}));  // last memory row, first column
  EXPECT_EQ(c.count(inked, 0, 0, 4, 3), 1);
  for (int r = 0; r < 3; ++r)
    for (int b = 16; b < c.stride; ++b) EXPECT_EQ(c.bytes[static_cast<size_t>(r * c.stride + b)], 0xAB);
}

TEST(BitmapContext, ClipIsARectangleUndoneByRestore) {
  Canvas c(4, 4);
  c.ctx->setShouldAntialias(false);
  c.ctx->saveGState();
  c.ctx->clipToRect({1, 1, 2, 2});
  c.ctx->setFillColor(kRed);
  c.ctx->fillRect({0, 0, 4, 4});
  EXPECT_EQ(c.count(inked, 0, 0, 4, 4), 4);
  EXPECT_EQ(c.count(inked, 1, 1, 3, 3), 4);
  c.ctx->restoreGState();
  c.ctx->setFillColor(kGreen);
  c.ctx->fillRect({0, 0, 1, 1});
  EXPECT_EQ(c.at(0, 0), (Rgba{0, 255, 0, 255}));
  c.ctx->restoreGState();  // unbalanced: ignored, the context still draws
  c.ctx->fillRect({3, 3, 1, 1});
  EXPECT_EQ(c.at(3, 3), (Rgba{0, 255, 0, 255}));
}

TEST(BitmapContext, ClearBlendEmptiesTheShape) {
  Canvas c(4, 4);
  c.ctx->setFillColor(kRed);
  c.ctx->fillRect({0, 0, 4, 4});
  c.ctx->saveGState();
  c.ctx->setBlendMode(BlendMode::Clear);
  c.ctx->setShadow(2, 2, 0, kBlack);  // no shadow in clear mode
  c.ctx->fillRect({1, 1, 2, 2});
  c.ctx->restoreGState();
  EXPECT_EQ(c.at(1, 1), kNone);
  EXPECT_EQ(c.at(2, 2), kNone);
  EXPECT_EQ(c.at(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(c.at(3, 3), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(c.count(inked, 0, 0, 4, 4), 12);
}

TEST(BitmapContext, DrawsOverWhatTheCallerWroteIntoMemory) {
  Canvas c(1, 1);
  c.bytes = {0, 0, 255, 255};  // opaque blue written directly
  c.ctx->setFillColor({1, 0, 0, 0.5});
  c.ctx->fillRect({0, 0, 1, 1});
  const Rgba p = c.mem(0, 0);
  EXPECT_EQ(p[0], 128);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 128, 1);
  EXPECT_EQ(p[3], 255);
}

TEST(BitmapContext, ImageScaledWithoutInterpolationRepeatsPixels) {
  auto img = quadImage();
  ASSERT_TRUE(img);
  Canvas c(6, 6);
  c.ctx->setInterpolation(false);
  c.ctx->drawImage({1, 1, 4, 4}, *img);
  // The image's top row is at the rectangle's high-y side.
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) {
      const bool top = y >= 3, left = x < 3;
      EXPECT_EQ(c.at(x, y), top ? (left ? red : green) : (left ? blue : white)) << x << "," << y;
    }
  EXPECT_EQ(c.count(inked, 0, 0, 6, 6), 16);

  // A sub-image drawn the same way.
  auto sub = img->subImage(1, 0, 1, 2);  // right column: green over white
  ASSERT_TRUE(sub);
  Canvas s(1, 2);
  s.ctx->setInterpolation(false);
  s.ctx->drawImage({0, 0, 1, 2}, *sub);
  EXPECT_EQ(s.at(0, 1), green);
  EXPECT_EQ(s.at(0, 0), white);
}

TEST(BitmapContext, StrokeCoversTheLineWidth) {
  Canvas c(10, 10);
  c.ctx->setShouldAntialias(false);
  c.ctx->setStrokeColor(kWhite);
  c.ctx->setFillColor(kRed);  // a stroke must not use the fill colour
  c.ctx->setLineWidth(3);
  c.ctx->beginPath();
  c.ctx->moveTo(1, 5.5);
  c.ctx->lineTo(9, 5.5);
  c.ctx->strokePath();
  EXPECT_EQ(c.count(inked, 0, 0, 10, 10), 8 * 3);
  EXPECT_EQ(c.count(inked, 1, 4, 9, 7), 8 * 3);
  EXPECT_EQ(c.at(1, 4), (Rgba{255, 255, 255, 255}));
}

TEST(BitmapContext, AntialiasingControlsPartialCoverage) {
  auto partial = [](const Rgba& p) { return p[3] != 0 && p[3] != 255; };
  for (bool aa : {true, false}) {
    Canvas c(8, 8);
    c.ctx->setShouldAntialias(aa);
    c.ctx->setFillColor(kWhite);
    c.ctx->beginPath();  // a triangle with a curved side
    c.ctx->moveTo(0.5, 0.5);
    c.ctx->lineTo(7.5, 0.5);
    c.ctx->curveTo(7.5, 4, 4, 7.5, 0.5, 7.5);
    c.ctx->closePath();
    c.ctx->fillPath();
    EXPECT_EQ(c.at(3, 3)[3], 255) << aa;
    EXPECT_EQ(c.at(7, 7)[3], 0) << aa;
    const int soft = c.count(+partial, 0, 0, 8, 8);
    if (aa) EXPECT_GT(soft, 0);
    else EXPECT_EQ(soft, 0);
  }
}

TEST(BitmapContext, ShadowIsOffsetUpwardAndBlurred) {
  Canvas c(12, 12);
  c.ctx->setShouldAntialias(false);
  c.ctx->setFillColor(kWhite);
  c.ctx->setShadow(3, 3, 0, kBlack);
  c.ctx->fillRect({2, 2, 2, 2});
  EXPECT_EQ(c.at(2, 2), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(c.at(5, 5), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(c.at(6, 6), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(c.at(7, 7), kNone);
  EXPECT_EQ(c.count(inked, 0, 0, 12, 12), 8);

  Canvas b(24, 24);
  b.ctx->setFillColor(kWhite);
  b.ctx->setShadow(0, 0, 4, kBlack);
  b.ctx->fillRect({8, 8, 8, 8});
  EXPECT_EQ(b.at(12, 12), (Rgba{255, 255, 255, 255}));
  const Rgba halo = b.at(6, 12);  // outside the square: some shadow, not full
  EXPECT_GT(halo[3], 0);
  EXPECT_LT(halo[3], 255);
  EXPECT_EQ(b.at(0, 0), kNone);

  // A shape outside the bitmap still casts its shadow into it.
  Canvas o(10, 10);
  o.ctx->setShouldAntialias(false);
  o.ctx->setShadow(33, 0, 0, kBlack);
  o.ctx->fillRect({-30, 2, 4, 4});
  EXPECT_EQ(o.count(inked, 0, 0, 10, 10), 16);
  EXPECT_EQ(o.at(3, 2), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(o.at(6, 5), (Rgba{0, 0, 0, 255}));
}

TEST(BitmapContext, SingularScaleDrawsNothingUntilRestored) {
  Canvas c(4, 4);
  c.ctx->setFillColor(kRed);
  c.ctx->saveGState();
  c.ctx->scaleCTM(0, 1);
  c.ctx->fillRect({0, 0, 4, 4});
  EXPECT_EQ(c.count(inked, 0, 0, 4, 4), 0);
  c.ctx->restoreGState();
  c.ctx->fillRect({0, 0, 4, 4});
  EXPECT_EQ(c.count(inked, 0, 0, 4, 4), 16);
}
