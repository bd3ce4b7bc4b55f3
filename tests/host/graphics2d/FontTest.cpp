#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/Font.h"

using host::cg::BitmapContext;
using host::cg::Font;
using host::cg::TextDrawingMode;

namespace {

struct TextCanvas {
  TextCanvas(int w, int h) : w(w), h(h), bytes(static_cast<size_t>(w * h * 4), 0) {
    ctx = BitmapContext::create(bytes.data(), w, h, w * 4);
  }
  // Alpha at user (x, y): memory row h - 1 - y.
  int alpha(int x, int y) const { return bytes[static_cast<size_t>(((h - 1 - y) * w + x) * 4 + 3)]; }
  struct Extent {
    int n = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  Extent inked() const {
    Extent e;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (alpha(x, y) > 0) {
          ++e.n;
          e.x0 = std::min(e.x0, x);
          e.y0 = std::min(e.y0, y);
          e.x1 = std::max(e.x1, x);
          e.y1 = std::max(e.y1, y);
        }
    return e;
  }
  int w, h;
  std::vector<uint8_t> bytes;
  std::unique_ptr<BitmapContext> ctx;
};

}  // namespace

TEST(Font, SystemFontsMeasureAndCache) {
  auto plain = Font::system(20, false);
  auto bold = Font::system(20, true);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(bold);
  EXPECT_GT(plain->ascent(), 10);
  EXPECT_GT(plain->descent(), 0);
  EXPECT_EQ(plain->lineHeight(), std::ceil(plain->ascent() + plain->descent()));

  const auto hi = plain->measure("Hello");
  EXPECT_GT(hi.width, 30);
  EXPECT_EQ(hi.width, std::ceil(hi.width));
  EXPECT_EQ(hi.height, plain->lineHeight());
  EXPECT_GT(plain->measure("Hello, world").width, hi.width);
  EXPECT_GT(bold->measure("Hello").width, hi.width);
  EXPECT_EQ(plain->measure("").width, 0);
  EXPECT_GT(plain->withSize(40)->measure("Hello").width, 1.8 * hi.width);

  const size_t misses = plain->measureMisses();
  EXPECT_EQ(plain->measure("Hello").width, hi.width);
  EXPECT_EQ(plain->measureMisses(), misses);
  // Asking for the font again gives the same font and its cache.
  EXPECT_EQ(Font::system(20, false), plain);
  EXPECT_EQ(Font::system(20, false)->measure("Hello").width, hi.width);
  EXPECT_EQ(plain->measureMisses(), misses);
  EXPECT_NE(Font::system(21, false), plain);

  // Broken UTF-8 is measured with replacement characters, not refused.
  EXPECT_GT(plain->measure("a\xff\xc3").width, plain->measure("a").width);
  EXPECT_EQ(host::cg::sanitizeUtf8(std::string("a\xff\xc3\xa9\0b", 6)), "a\xEF\xBF\xBD\xC3\xA9" "b");
  EXPECT_EQ(host::cg::sanitizeUtf8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

TEST(Font, SystemSizeIsConfigurable) {
  const double before = Font::systemFontSize();
  EXPECT_EQ(before, 14);
  Font::setSystemFontSize(17);
  EXPECT_EQ(Font::system(0, false)->size(), 17);
  Font::setSystemFontSize(-3);  // ignored
  EXPECT_EQ(Font::systemFontSize(), 17);
  Font::setSystemFontSize(before);
}

TEST(Font, TextDrawsInsideItsLineBox) {
  auto font = Font::system(20, false);
  ASSERT_TRUE(font);
  const auto size = font->measure("Hey");
  TextCanvas c(120, 60);
  c.ctx->setFillColor({0, 0, 0, 1});
  c.ctx->drawText(*font, "Hey", 10, 15);
  const auto e = c.inked();
  ASSERT_GT(e.n, 30);
  EXPECT_GE(e.x0, 10);
  EXPECT_LE(e.x1, 10 + static_cast<int>(size.width) + 1);
  EXPECT_GE(e.y0, 15);
  EXPECT_LE(e.y1, 15 + static_cast<int>(size.height));
  // The capital's top is near the line box's top; the "y" descends below the baseline
  // (user space taken as y-down).
  EXPECT_LT(e.y0, 15 + 6);
  EXPECT_GT(e.y1, 15 + static_cast<int>(font->ascent()));

  // Outlined text is drawn with the stroke colour and leaves the glyphs' insides open.
  TextCanvas s(120, 60);
  s.ctx->setStrokeColor({1, 0, 0, 1});
  s.ctx->setLineWidth(1);
  s.ctx->setTextDrawingMode(TextDrawingMode::Stroke);
  auto big = font->withSize(40);
  s.ctx->drawText(*big, "O", 10, 5);
  TextCanvas f(120, 60);
  f.ctx->drawText(*big, "O", 10, 5);
  const auto se = s.inked(), fe = f.inked();
  ASSERT_GT(se.n, 0);
  EXPECT_LT(se.n, fe.n);
  const int cx = (fe.x0 + fe.x1) / 2, cy = (fe.y0 + fe.y1) / 2;
  EXPECT_EQ(s.alpha(cx, cy), 0);  // the hole of the O
  EXPECT_EQ(s.bytes[static_cast<size_t>(((s.h - 1 - se.y0) * s.w + (se.x0 + se.x1) / 2) * 4 + 1)], 0);

  // A shadowed text inks pixels beyond its own box.
  TextCanvas d(120, 60);
  d.ctx->setShadow(0, 20, 1, {0, 0, 0, 1});
  d.ctx->drawText(*font, "Hey", 10, 5);
  EXPECT_GT(d.inked().y1, 5 + static_cast<int>(size.height) + 10);

  // Nothing for empty text.
  TextCanvas n(20, 20);
  n.ctx->drawText(*font, "", 0, 0);
  EXPECT_EQ(n.inked().n, 0);
}
