/*
 * Checks the parts of Graphics and Image that the base classes do themselves: colour, translation,
 * font choice, clip intersection and the helpers that turn one drawing call into another. A
 * recording back-end stores the arguments it is given, so each helper is judged by what reaches
 * it. Fonts and images come from installable platform functions, which have to be in place before
 * the objects that use them are made. They are global, so each test takes them out again when it
 * ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Font.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/String.h"

namespace {

using midp::ReferenceCountedPointer;

// Each character is one unit wide, so a text's width equals its length.
class GfxTestFont : public midp::Font {
 public:
  int32_t charsWidth(const midp::array<char16_t>&, int32_t, int32_t length) override { return length; }
  int32_t charWidth(char16_t) override { return 1; }
  int32_t getBaselinePosition() override { return 10; }
  int32_t getHeight() override { return 12; }
  int32_t stringWidth(midp::String* s) override { return s ? s->length() : 0; }
  int32_t substringWidth(midp::String*, int32_t, int32_t length) override { return length; }
};

class GfxTestImage : public midp::Image {
 public:
  // The false makes the image immutable, which the getGraphics check at the end relies on; the
  // size is set here because drawImage reads it.
  GfxTestImage(int32_t w, int32_t h) : Image(false) { setSize(w, h); }
  void getRGB(const midp::array<int32_t>&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void getRGBRaw(int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
};

// A back-end that records regions, strings and the clip.
class GfxTestGraphics : public midp::Graphics {
 public:
  void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRegion(midp::Image* image, int32_t xs, int32_t ys, int32_t w, int32_t h, int32_t transform,
                  int32_t x, int32_t y, int32_t anchor) override {
    // The image pointer is reduced to 1 or 0 so that a whole call can be compared as one list of
    // numbers.
    regions.push_back({image ? 1 : 0, xs, ys, w, h, transform, x, y, anchor});
  }
  void drawString(midp::String* s, int32_t x, int32_t y, int32_t anchor, int32_t flags) override {
    strings.push_back(s ? s->toUtf8() : "<null>");
    stringArgs.push_back({x, y, anchor, flags});
  }
  void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void fillRect(int32_t, int32_t, int32_t, int32_t) override {}
  void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t getClipHeight() override { return clip[3]; }
  int32_t getClipWidth() override { return clip[2]; }
  int32_t getClipX() override { return clip[0]; }
  int32_t getClipY() override { return clip[1]; }
  int32_t getGrayScale() override { return 0; }
  int32_t getStrokeStyle() override { return 0; }
  // Stored exactly as received, negative sizes too, so the tests see what the base class worked
  // out.
  void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override { clip = {x, y, w, h}; }
  void invalidateState() override {}

  std::vector<int32_t> clip{0, 0, 0, 0};
  std::vector<std::vector<int32_t>> regions;
  std::vector<std::string> strings;
  std::vector<std::vector<int32_t>> stringArgs;
};

class GraphicsBase : public ::testing::Test {
 protected:
  // Runs before each test body, so the font function is ready when the first Graphics is made, and
  // the count starts at 0.
  void SetUp() override {
    defaultFonts = 0;
    midp::Font::Platform p;
    p.getDefaultFont = []() -> midp::Font* {
      ++defaultFonts;
      return new GfxTestFont();
    };
    midp::Font::installPlatform(p);
  }
  // Putting in an empty platform drops the test's font function before other tests run.
  void TearDown() override { midp::Font::installPlatform({}); }
  // Static because a lambda without captures has to reach it.
  static inline int defaultFonts = 0;
};

TEST_F(GraphicsBase, StartsOpaqueWhiteUntranslatedWithTheDefaultFont) {
  ReferenceCountedPointer<GfxTestGraphics> g(new GfxTestGraphics());
  EXPECT_EQ(g->getColor(), static_cast<int32_t>(0xFFFFFFFF));
  EXPECT_EQ(g->getRedComponent(), 255);
  EXPECT_EQ(g->getAlphaComponent(), 255);
  EXPECT_EQ(g->getTranslateX(), 0);
  EXPECT_EQ(g->getTranslateY(), 0);
  ASSERT_NE(g->getFont(), nullptr);
  // Construction and the getFont call above have asked the platform for just one font between
  // them.
  EXPECT_EQ(defaultFonts, 1);

  ReferenceCountedPointer<GfxTestFont> own(new GfxTestFont());
  g->setFont(own);
  EXPECT_EQ(g->getFont(), own.get());
  EXPECT_EQ(own->getRefCount(), 2);
  g->setFont(nullptr);  // the default again, and the old font is let go
  EXPECT_NE(g->getFont(), own.get());
  EXPECT_EQ(own->getRefCount(), 1);
  // Setting null fetched a second default font instead of leaving the Graphics without one.
  EXPECT_EQ(defaultFonts, 2);
}

TEST_F(GraphicsBase, ColourSettersMaskAndKeepAlphaOpaque) {
  ReferenceCountedPointer<GfxTestGraphics> g(new GfxTestGraphics());
  // The 0x80 in the alpha byte is dropped and replaced by 0xFF.
  g->setColor(static_cast<int32_t>(0x80123456));
  EXPECT_EQ(g->getColor(), static_cast<int32_t>(0xFF123456));
  // Components keep their low 8 bits: 300 - 256 = 44, or 0x2C. Alpha is taken as given here, 128
  // being 0x80.
  g->setColorRGBA(300, 0, 0, 128);
  EXPECT_EQ(g->getRedComponent(), 44);
  EXPECT_EQ(g->getAlphaComponent(), 128);
  EXPECT_EQ(g->getColor(), static_cast<int32_t>(0x802C0000));
  // The one level goes into red, green and blue alike, with alpha opaque again.
  g->setGrayScale(0x7F);
  EXPECT_EQ(g->getColor(), static_cast<int32_t>(0xFF7F7F7F));
  g->setColor(1, 2, 3);
  EXPECT_EQ(g->getColor(), static_cast<int32_t>(0xFF010203));
  EXPECT_EQ(g->getDisplayColor(0x123), 0x123);
  // Translations add up: 5 + 1 = 6 and -3 + 1 = -2.
  g->translate(5, -3);
  g->translate(1, 1);
  EXPECT_EQ(g->getTranslateX(), 6);
  EXPECT_EQ(g->getTranslateY(), -2);
}

TEST_F(GraphicsBase, ClipRectIntersectsEvenWhenTheResultIsEmpty) {
  ReferenceCountedPointer<GfxTestGraphics> g(new GfxTestGraphics());
  g->setClip(0, 0, 100, 100);
  // The right edge is the smaller of 100 and 150, so the width is 100 - 50 = 50, and the height
  // likewise.
  g->clipRect(50, 50, 100, 100);
  EXPECT_EQ(g->clip, (std::vector<int32_t>{50, 50, 50, 50}));
  // The left edge becomes 200 while the right stays 100, giving width -100. The top stays 50 and
  // the bottom becomes 10, giving height -40.
  g->clipRect(200, 0, 10, 10);  // no overlap: negative width handed on as it is
  EXPECT_EQ(g->clip, (std::vector<int32_t>{200, 50, -100, -40}));
}

TEST_F(GraphicsBase, ImageAndSubstringHelpersGoThroughTheBackEndOperations) {
  ReferenceCountedPointer<GfxTestGraphics> g(new GfxTestGraphics());
  ReferenceCountedPointer<GfxTestImage> img(new GfxTestImage(30, 20));
  // A null image must stop in the helper, so the back-end records nothing for either form.
  g->drawImage(nullptr, 1, 2, 18);
  g->drawImage(nullptr, 1, 2, 3, 4, 18);
  EXPECT_TRUE(g->regions.empty());
  g->drawImage(img, 5, 6, 18);
  // The scaled form sends the target size, 100x50, in place of the image's 30x20 and marks the
  // call with transform 8.
  g->drawImage(img, 5, 6, 100, 50, 20);
  ASSERT_EQ(g->regions.size(), 2u);
  EXPECT_EQ(g->regions[0], (std::vector<int32_t>{1, 0, 0, 30, 20, 0, 5, 6, 18}));
  EXPECT_EQ(g->regions[1], (std::vector<int32_t>{1, 0, 0, 100, 50, 8, 5, 6, 20}));

  // Takes 5 characters from index 6, then passes position, anchor and flags on unchanged.
  g->drawSubstring(new midp::String("hello world"), 6, 5, 7, 8, 2, 1);
  ASSERT_EQ(g->strings.size(), 1u);
  EXPECT_EQ(g->strings[0], "world");
  EXPECT_EQ(g->stringArgs[0], (std::vector<int32_t>{7, 8, 2, 1}));
}

TEST(ImageBase, CreatorsNeedAnInstalledPlatformAndOnlyMutableImagesGiveAGraphics) {
  // Starts from an empty platform, so that the null result below comes from the missing creator
  // function.
  midp::Image::installPlatform({});
  EXPECT_EQ(midp::Image::createImage(4, 4), nullptr);
  midp::Image::Platform p;
  p.createBlankImage = [](int32_t w, int32_t h) -> midp::Image* { return new GfxTestImage(w, h); };
  // Supplied although it should not be used: the null from getGraphics is then due to the image
  // being immutable, not to a missing function.
  p.getGraphicsNative = [](midp::Image*) -> midp::Graphics* { return new GfxTestGraphics(); };
  midp::Image::installPlatform(p);
  ReferenceCountedPointer<midp::Image> blank(midp::Image::createImage(4, 3));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->getWidth(), 4);
  EXPECT_EQ(blank->getHeight(), 3);
  EXPECT_EQ(blank->getGraphics(), nullptr);  // the stand-in is immutable
  midp::Image::installPlatform({});
}

}  // namespace
