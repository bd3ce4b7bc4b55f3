// Drawing into native images: shapes, clips, images, regions and text, checked by pixels
// in image coordinates (y down from the top row); the scene is also written as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/graphics2d/Font.h"
#include "render/FontIPhone.h"
#include "render/GraphicsCG.h"
#include "render/ImageIPhone.h"
#include "runtime/String.h"

using namespace midp;

namespace cgtest {

constexpr uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00,
                   kWhite = 0xFFFFFFFF;

// Every test draws text with the platform font, which the Graphics takes at construction.
class CoreGraphics : public ::testing::Test {
 protected:
  void SetUp() override { FontIPhone::installPlatform(); }
  void TearDown() override { Font::installPlatform({}); }
};

// The stored (premultiplied) ARGB of image pixel (x, y), y down from the top row.
uint32_t pixel(ImageIPhone& image, int x, int y) {
  int32_t v = 0;
  image.getRGBRaw(&v, 0, 1, x, image.getHeight() - 1 - y, 1, 1);
  return uint32_t(v);
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

struct Canvas {
  Canvas(int w, int h) : image(new ImageIPhone(w, h)), g(GraphicsCG::create(image.get())) {}
  ReferenceCountedPointer<ImageIPhone> image;
  std::unique_ptr<GraphicsCG> g;
};

// Writes the image as a PNG a person can open (colour un-premultiplied) and prints where.
void writeImagePng(ImageIPhone& image, const char* fileName) {
  host::gl::FrameImage out;
  out.width = image.getWidth();
  out.height = image.getHeight();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint32_t p = pixel(image, x, y);
      const uint32_t a = p >> 24;
      auto channel = [&](int shift) {
        const uint32_t c = (p >> shift) & 255;
        return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
      };
      out.rgba.insert(out.rgba.end(), {channel(16), channel(8), channel(0), uint8_t(a)});
    }
  const auto path = std::filesystem::absolute(fileName);
  ASSERT_TRUE(host::gl::writePng(out, path.string()));
  std::cout << "image written to " << path.string() << "\n";
}

// A 4 by 4 picture: red, yellow on top; blue, green below (2 by 2 quarters).
ReferenceCountedPointer<ImageIPhone> quarters() {
  ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(4, 4));
  std::unique_ptr<GraphicsCG> g(GraphicsCG::create(image.get()));
  const std::pair<uint32_t, std::pair<int, int>> parts[] = {
      {kRed, {0, 0}}, {kYellow, {2, 0}}, {kBlue, {0, 2}}, {kGreen, {2, 2}}};
  for (const auto& [color, at] : parts) {
    g->setColor(int32_t(color));
    g->fillRect(at.first, at.second, 2, 2);
  }
  return image;
}


// Ink of an image: opaque-enough pixels whose colour matches the test.
struct Ink {
  int count = 0, minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
  double sumX = 0, sumY = 0;
  void add(int x, int y) {
    ++count;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    sumX += x;
    sumY += y;
  }
  double meanX() const { return sumX / count; }
  double meanY() const { return sumY / count; }
};

template <class Test>
Ink inkOf(ImageIPhone& image, Test test) {
  Ink ink;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (test(pixel(image, x, y))) ink.add(x, y);
  return ink;
}

bool whiteInk(uint32_t p) { return (p >> 24) >= 128 && (p & 0xFF) >= 128; }

TEST_F(CoreGraphics, DrawsAShapeSceneCheckedByHand) {
  Canvas c(48, 48);
  auto& g = *c.g;
  EXPECT_EQ(g.getColor(), int32_t(kWhite));
  g.setColor(0x0000FF);
  g.fillRect(0, 0, 48, 48);
  g.setColor(0xFF0000);
  g.fillRect(4, 4, 10, 6);
  g.translate(20, 0);
  g.setColor(0x00FF00);
  g.fillTriangle(0, 4, 10, 4, 0, 14);
  g.translate(-20, 0);
  g.setColorRGBA(255, 255, 255, 128);  // translucent white over blue
  g.fillRect(30, 30, 10, 10);
  g.setColor(0xFFFF00);
  g.fillArc(4, 24, 16, 16, 0, 360);
  g.setColor(0xFFFFFF);
  g.drawLine(24, 20, 44, 20);
  g.drawRect(30, 4, 10, 10);

  auto& img = *c.image;
  const struct {
    int x, y;
    uint32_t expected;
  } checks[] = {
      {0, 0, kBlue},    {47, 47, kBlue},   {4, 4, kRed},       {13, 9, kRed},     {14, 4, kBlue},
      {4, 10, kBlue},   {21, 5, kGreen},   {28, 13, kBlue},    {12, 32, kYellow}, {5, 25, kBlue},
      {19, 32, kYellow}, {35, 8, kBlue},   {22, 20, kBlue},    {34, 20, kWhite} /* line row 20 or 19 */,
  };
  for (const auto& check : checks) {
    uint32_t got = pixel(img, check.x, check.y);
    if (check.expected == kWhite && got != kWhite) got = pixel(img, check.x, check.y - 1);
    EXPECT_EQ(got, check.expected) << "at " << check.x << "," << check.y;
  }
  EXPECT_TRUE(near(pixel(img, 35, 35), 0xFF8080FF, 1)) << std::hex << pixel(img, 35, 35);
  // The rectangle's left edge: a one-pixel stroke on x = 30 lands in column 29 or 30.
  EXPECT_TRUE(pixel(img, 29, 8) == kWhite || pixel(img, 30, 8) == kWhite);

  // The clip: 0, 0, 0, 0 on a fresh Graphics (nothing clipped yet), then only shrinking.
  EXPECT_EQ(g.getClipWidth(), 0);
  g.setClip(0, 40, 8, 8);
  EXPECT_EQ(g.getClipY(), 40);
  g.clipRect(4, 0, 100, 46);
  EXPECT_EQ(g.getClipX(), 4);
  EXPECT_EQ(g.getClipWidth(), 4);
  EXPECT_EQ(g.getClipHeight(), 6);
  g.setClip(0, 0, 48, 48);  // cannot widen what the first clip cut
  g.setColor(0xFFFFFF);
  g.fillRect(0, 0, 48, 48);
  EXPECT_EQ(pixel(img, 5, 42), kWhite);
  EXPECT_EQ(pixel(img, 2, 42), kBlue);
  EXPECT_EQ(pixel(img, 5, 47), kBlue);
  EXPECT_EQ(pixel(img, 20, 20), kBlue);
  writeImagePng(img, "coregraphics-shapes.png");
}

TEST_F(CoreGraphics, ClipRectOnAFreshGraphicsStoresTheFormulaResult) {
  Canvas c(8, 8);
  c.g->clipRect(2, 3, 4, 4);
  EXPECT_EQ(c.g->getClipX(), 2);
  EXPECT_EQ(c.g->getClipY(), 3);
  EXPECT_EQ(c.g->getClipWidth(), -2);
  EXPECT_EQ(c.g->getClipHeight(), -3);
  c.g->fillRect(0, 0, 8, 8);  // a negative clip clips everything
  EXPECT_EQ(pixel(*c.image, 0, 0), 0u);
  EXPECT_EQ(pixel(*c.image, 7, 7), 0u);
}

TEST_F(CoreGraphics, ArcsSweepClockwiseOnTheImageAndAtMostOneTurn) {
  // Ellipse box 0,0,20,20: centre (10, 10). Probes at radius 6 in four diagonal directions
  // (image y down: "lower right" is angle 45) and one at angle -15.
  const struct {
    int start, sweep;
    bool lowerRight, upperRight, lowerLeft, upperLeft, minus15;
  } cases[] = {
      {0, 360, true, true, true, true, true},          {0, 90, true, false, false, false, false},
      {90, 90, false, false, true, false, false},       {0, -90, false, false, false, false, false},
      {0, -30, false, false, false, false, true},       {0, 1 << 30, true, true, true, true, true},
      {0, -(1 << 30), false, false, false, false, false},
  };
  for (const auto& k : cases) {
    Canvas c(20, 20);
    c.g->fillArc(0, 0, 20, 20, k.start, k.sweep);
    auto filled = [&](double angle) {
      const double a = angle * M_PI / 180;
      return pixel(*c.image, int(std::lround(10 + 6 * std::cos(a))), int(std::lround(10 + 6 * std::sin(a)))) ==
             kWhite;
    };
    SCOPED_TRACE(testing::Message() << "start " << k.start << " sweep " << k.sweep);
    EXPECT_EQ(filled(45), k.lowerRight);
    EXPECT_EQ(filled(-45), k.upperRight);
    EXPECT_EQ(filled(135), k.lowerLeft);
    EXPECT_EQ(filled(-135), k.upperLeft);
    EXPECT_EQ(filled(-15), k.minus15);
    EXPECT_EQ(pixel(*c.image, 0, 0), 0u);  // outside the ellipse
  }
  // An outline: the rim is drawn, the inside is not.
  Canvas c(20, 20);
  c.g->drawArc(0, 0, 19, 19, 0, 360);
  EXPECT_EQ(pixel(*c.image, 9, 9), 0u);
  const Ink rim = inkOf(*c.image, [](uint32_t p) { return p == kWhite; });
  EXPECT_GE(rim.count, 40);
  EXPECT_LE(rim.count, 80);
  EXPECT_LE(rim.minX, 1);
  EXPECT_GE(rim.maxX, 18);
}

TEST_F(CoreGraphics, ImagesAndRegionsLandUprightWhereTheAnchorPutsThem) {
  auto src = quarters();
  EXPECT_EQ(pixel(*src, 0, 0), kRed);
  EXPECT_EQ(pixel(*src, 3, 3), kGreen);
  Canvas c(48, 48);
  auto& g = *c.g;
  g.drawImage(nullptr, 0, 0, 0);  // nothing, no crash
  g.drawImage(src.get(), 20, 20, Graphics::ANCHOR_HCENTER | Graphics::ANCHOR_VCENTER);
  g.drawImage(src.get(), 10, 0, Graphics::ANCHOR_RIGHT | Graphics::ANCHOR_HCENTER);  // x - 4 - 2
  g.drawImage(src.get(), 47, 47, Graphics::ANCHOR_RIGHT | Graphics::ANCHOR_BOTTOM);
  g.drawImageScaled(src.get(), 0, 30, 8, 8, 0);
  g.drawRegion(src.get(), 2, 0, 2, 2, Graphics::TRANS_NONE, 30, 30, 0);  // the yellow quarter
  g.drawRegion(src.get(), 0, 2, 2, 2, Graphics::TRANS_NONE, 34, 30, 0);  // the blue quarter
  g.drawRegion(src.get(), 0, 0, 4, 4, Graphics::TRANS_MIRROR, 30, 40, 0);  // not drawn here
  g.drawRegion(src.get(), -1, 0, 2, 2, Graphics::TRANS_NONE, 40, 30, 0);   // half outside the source
  auto& img = *c.image;
  const struct {
    int x, y;
    uint32_t expected;
  } checks[] = {
      {18, 18, kRed},  {21, 18, kYellow}, {18, 21, kBlue},  {21, 21, kGreen}, {17, 17, 0},   {22, 22, 0},
      {4, 0, kRed},    {7, 3, kGreen},    {3, 0, 0},        {8, 0, 0},        {43, 43, kRed}, {46, 46, kGreen}, {47, 47, 0},
      {0, 30, kRed},   {3, 33, kRed},     {4, 33, kYellow}, {7, 37, kGreen},  {30, 30, kYellow},
      {31, 31, kYellow}, {34, 30, kBlue}, {35, 31, kBlue},  {30, 40, 0},      {33, 43, 0},
      {40, 30, 0},     {41, 30, kRed},    {41, 31, kRed},   {42, 30, 0},
  };
  for (const auto& check : checks)
    EXPECT_EQ(pixel(img, check.x, check.y), check.expected) << "at " << check.x << "," << check.y;
  writeImagePng(img, "coregraphics-images.png");
}

TEST_F(CoreGraphics, AGraphicsAndItsImageMayGoInEitherOrder) {
  // The Graphics does not hold the image: an image nobody counted yet survives it.
  auto* image = new ImageIPhone(4, 4);
  delete GraphicsCG::create(image);
  EXPECT_EQ(image->getWidth(), 4);
  // The image goes first: the Graphics keeps drawing into the bitmap it shares.
  std::unique_ptr<GraphicsCG> g;
  {
    ReferenceCountedPointer<ImageIPhone> held(image);
    g.reset(GraphicsCG::create(image));
  }
  g->fillRect(0, 0, 4, 4);
  g->drawString(ReferenceCountedPointer<String>(String::fromUtf8("x")).get(), 0, 0, 0, 0);
  g.reset();
  // A picture drawn from an image is refreshed after the image is drawn into again.
  auto src = quarters();
  Canvas c(4, 4);
  c.g->drawImage(src.get(), 0, 0, 0);
  {
    std::unique_ptr<GraphicsCG> again(GraphicsCG::create(src.get()));
    again->setColor(0xFFFFFF);
    again->fillRect(0, 0, 4, 4);
  }
  c.g->drawImage(src.get(), 0, 0, 0);
  EXPECT_EQ(pixel(*c.image, 0, 0), kWhite);
}

TEST_F(CoreGraphics, ClearRectMakesPixelsTransparent) {
  Canvas c(8, 8);
  c.g->setColor(0xFF0000);
  c.g->fillRect(0, 0, 8, 8);
  c.g->clearRect(2, 2, 4, 4);
  EXPECT_EQ(pixel(*c.image, 3, 3), 0u);
  EXPECT_EQ(pixel(*c.image, 1, 1), kRed);
  c.g->fillRect(2, 2, 1, 1);  // drawing is back to normal blending
  EXPECT_EQ(pixel(*c.image, 2, 2), kRed);
}




TEST_F(CoreGraphics, StringsAreAnchoredHorizontallyAndShadowedOrOutlined) {
  ReferenceCountedPointer<String> text(String::fromUtf8("Hamburg"));
  int width = 0;
  for (int anchor : {0, Graphics::ANCHOR_HCENTER, Graphics::ANCHOR_RIGHT,
                     Graphics::ANCHOR_RIGHT | Graphics::ANCHOR_HCENTER}) {
    Canvas c(240, 40);
    ReferenceCountedPointer<Font> font(Font::getFont(0, Font::STYLE_BOLD, 18));
    c.g->setFont(font.get());
    width = font->stringWidth(text.get());
    ASSERT_GT(width, 40);
    c.g->drawString(text.get(), 120, 4, anchor | Graphics::ANCHOR_BOTTOM, 0);  // vertical bits unused
    const Ink ink = inkOf(*c.image, whiteInk);
    ASSERT_GT(ink.count, 50) << "anchor " << anchor;
    const int left = (anchor & Graphics::ANCHOR_RIGHT) ? 120 - width : (anchor & 2) ? 120 - width / 2 : 120;
    SCOPED_TRACE(testing::Message() << "anchor " << anchor);
    EXPECT_GE(ink.minX, left - 1);
    EXPECT_LE(ink.minX, left + 4);
    EXPECT_LE(ink.maxX, left + width + 1);
    EXPECT_GE(ink.minY, 4);  // the line box's top is at y
    EXPECT_LE(ink.maxY, 4 + font->getHeight());
  }

  // A shadow falls right by its x offset and up by its y offset; an outline inks fewer
  // pixels than a fill.
  Canvas plain(160, 48), shadowed(160, 48), outlined(160, 48);
  for (Canvas* c : {&plain, &shadowed, &outlined}) {
    ReferenceCountedPointer<Font> font(Font::getFont(0, Font::STYLE_BOLD, 24));
    c->g->setFont(font.get());
  }
  shadowed.g->setShadow(4, 3, 0, int32_t(0xFF000000u));
  plain.g->drawString(text.get(), 10, 8, 0, 0);
  shadowed.g->drawString(text.get(), 10, 8, 0, Graphics::TEXT_SHADOW);
  outlined.g->drawString(text.get(), 10, 8, 0, Graphics::TEXT_OUTLINE);
  const Ink fill = inkOf(*plain.image, whiteInk);
  const Ink shadow = inkOf(*shadowed.image, [](uint32_t p) { return (p >> 24) >= 200 && (p & 0xFFFFFF) < 0x202020; });
  ASSERT_GT(shadow.count, 20);
  EXPECT_NEAR(shadow.meanX() - fill.meanX(), 4, 1.0);
  EXPECT_NEAR(shadow.meanY() - fill.meanY(), -3, 1.0);
  const Ink outline = inkOf(*outlined.image, whiteInk);
  EXPECT_GT(outline.count, 20);
  EXPECT_LT(outline.count, fill.count);
  // The shadow was for that text only: a later fill casts none.
  shadowed.g->fillRect(150, 0, 4, 4);
  EXPECT_EQ(pixel(*shadowed.image, 155, 5), 0u);
  writeImagePng(*shadowed.image, "coregraphics-text.png");
}

TEST_F(CoreGraphics, NativeFontMeasuresWithTheSystemFaces) {
  ReferenceCountedPointer<Font> plain(Font::getFont(0, 2, 16));
  ReferenceCountedPointer<Font> bold(Font::getFont(0, 3, 16));
  ASSERT_TRUE(plain && bold);
  EXPECT_EQ(Font::getFont(1, 0, 16), nullptr);
  auto* nativePlain = dynamic_cast<FontIPhone*>(plain.get());
  auto* nativeBold = dynamic_cast<FontIPhone*>(bold.get());
  ASSERT_TRUE(nativePlain && nativeBold && nativePlain->platformFont() && nativeBold->platformFont());
  EXPECT_FALSE(nativePlain->platformFont()->bold());
  EXPECT_TRUE(nativeBold->platformFont()->bold());
  EXPECT_EQ(plain->charsWidth(array<char16_t>(3), 0, 3), 0);
  EXPECT_EQ(plain->getBaselinePosition(), 0);

  ReferenceCountedPointer<String> text(String::fromUtf8("Wide walls"));
  const int32_t width = plain->stringWidth(text.get());
  EXPECT_GT(width, 0);
  EXPECT_GT(bold->stringWidth(text.get()), width);
  EXPECT_EQ(width, int32_t(nativePlain->platformFont()->measure("Wide walls").width));
  ReferenceCountedPointer<String> wide(String::fromUtf8("Wide"));
  EXPECT_EQ(plain->substringWidth(text.get(), 0, 4), plain->stringWidth(wide.get()));
  EXPECT_EQ(plain->substringWidth(text.get(), 5, 100), plain->substringWidth(text.get(), 5, 5));
  EXPECT_EQ(plain->substringWidth(text.get(), -3, 2), plain->substringWidth(text.get(), 0, 0));
  EXPECT_GT(plain->charWidth(u'W'), plain->charWidth(u'i'));
  EXPECT_GT(plain->charWidth(char16_t(0xD800)), 0);  // a lone surrogate is measured, not dropped

  // One height per font, from the sample "dy", growing with the size.
  EXPECT_EQ(plain->getHeight(), int32_t(nativePlain->platformFont()->measure("dy").height));
  ReferenceCountedPointer<Font> larger(nativePlain->deriveFont(32));
  EXPECT_GT(larger->getHeight(), plain->getHeight());
  EXPECT_FALSE(dynamic_cast<FontIPhone*>(larger.get())->platformFont()->bold());
  ReferenceCountedPointer<Font> fallback(Font::getDefaultFont());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(dynamic_cast<FontIPhone*>(fallback.get())->platformFont()->size(), host::cg::Font::systemFontSize());
}

}  // namespace cgtest
