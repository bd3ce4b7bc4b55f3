// The plain font style over a runtime font, and the eight styles the text manager builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "render/GlyphAtlas.h"
#include "runtime/Font.h"

using namespace midp;
using texttest::ClipGraphics;
using texttest::str;

namespace {

// Metrics from the requested size: characters half as wide, lines two pixels taller.
class SizedFont : public Font {
 public:
  SizedFont(int32_t style, float size) : style(style), size(size) {}
  int32_t charsWidth(const array<char16_t>&, int32_t, int32_t length) override { return length * half(); }
  int32_t charWidth(char16_t) override { return half(); }
  int32_t getBaselinePosition() override { return static_cast<int32_t>(size); }
  int32_t getHeight() override { return static_cast<int32_t>(size) + 2; }
  int32_t stringWidth(String* text) override { return text->length() * half(); }
  int32_t substringWidth(String*, int32_t, int32_t length) override { return length * half(); }
  // Integer division rounds down: size 12 gives 6 and size 15 gives 7.
  int32_t half() const { return static_cast<int32_t>(size) / 2; }

  int32_t style;
  float size;
};

// Kept at namespace scope because the factory is installed as a plain function pointer and has
// nowhere else to record its calls.
std::vector<std::pair<int32_t, float>> gRequested;

Font* sizedFontFactory(int32_t face, int32_t style, float size) {
  // Requests for other faces get no font and leave no record, so gRequested lists face 0 alone.
  if (face != 0) return nullptr;
  gRequested.emplace_back(style, size);
  return new SizedFont(style, size);
}

}  // namespace

TEST(FontStyle, DrawsInItsFontAndColourAndMeasuresWithTheFont) {
  ReferenceCountedPointer<SizedFont> font(new SizedFont(0, 12));
  ReferenceCountedPointer<FontStyle> style(new FontStyle(font));
  EXPECT_EQ(style->getColor(), 0xFFFFFF);
  style->setColor(static_cast<int32_t>(0xFF0C2159));

  ClipGraphics g(0, 100);
  style->drawString(&g, str("hello"), 3, 4, 17);
  // Offset 1 and length 3 select "ell"; 5 and 6 are the position and 20 the anchor, as checked
  // below.
  style->drawSubstring(&g, str("hello"), 1, 3, 5, 6, 20);
  ReferenceCountedPointer<StringBuffer> buffer(new StringBuffer());
  buffer->append("buffer");
  style->drawString(&g, buffer.get(), 7, 8, 0);
  ASSERT_EQ(g.texts.size(), 3u);
  EXPECT_EQ(g.texts[0].text, "hello");
  EXPECT_EQ(g.texts[1].text, "ell");
  EXPECT_EQ(g.texts[2].text, "buffer");
  for (const auto& t : g.texts) {
    EXPECT_EQ(t.font, font.get());
    // The mask drops the alpha byte, so just the 0C2159 part of the colour set above is compared.
    EXPECT_EQ(t.color & 0xFFFFFF, 0x0C2159);
    EXPECT_EQ(t.flags, 0);
  }
  EXPECT_EQ(g.texts[1].x, 5);
  EXPECT_EQ(g.texts[1].anchor, 20);

  // From size 12: height is 12 + 2 = 14, a character is 6 wide, and "abc" is 3 * 6 = 18.
  EXPECT_EQ(style->getHeight(), 14);
  EXPECT_EQ(style->charWidth(u'x'), 6);
  EXPECT_EQ(style->stringWidth(str("abc")), 18);
  EXPECT_EQ(style->substringWidth(str("abc"), 1, 1), 6);
  int32_t l = -1, r = -1, t = -1, b = -1;
  style->getMargins(l, r, t, b);
  EXPECT_EQ(l + r + t + b, -4);  // left as they were
}

TEST(FontStyle, TextManagerBuildsTheEightStyles) {
  // The list outlives a single run of the test, so entries from a repeated run would otherwise
  // pile up.
  gRequested.clear();
  // The factory has to be in place before init(), which is when the fonts are requested.
  Font::installPlatform({&sizedFontFactory, nullptr});
  LocalizationManager loc({}, nullptr);
  TextManager tm(&loc);
  tm.init();
  // Removed before the first assertion, so a failing ASSERT cannot leave the factory installed for
  // later tests.
  Font::installPlatform({});

  // Listed in request order, which is also style order: the loop below uses the same index for the
  // style's height.
  const std::vector<std::pair<int32_t, float>> expected = {
      {Font::STYLE_PLAIN, 9}, {Font::STYLE_PLAIN, 12}, {Font::STYLE_PLAIN, 12}, {Font::STYLE_BOLD, 12},
      {Font::STYLE_BOLD, 12}, {Font::STYLE_BOLD, 12},  {Font::STYLE_BOLD, 15},  {Font::STYLE_BOLD, 15}};
  EXPECT_EQ(gRequested, expected);
  const int32_t capacities[] = {5, 20, 20, 30, 30, 5, 5, 5};
  for (int32_t i = 0; i < TextManager::kStyleCount; ++i) {
    auto* atlas = dynamic_cast<GlyphAtlas*>(tm.getFont(i));
    // Fails if a style is missing or is of another type, and stops before the null pointer is
    // used.
    ASSERT_NE(atlas, nullptr) << i;
    EXPECT_EQ(atlas->getCapacity(), capacities[i]) << i;
    EXPECT_EQ(tm.getFontHeight(i), static_cast<int32_t>(expected[static_cast<size_t>(i)].second) + 2);
  }
  // Valid styles run from 0 to 7; 8 and -1 lie just outside and give null, or a height of 0.
  EXPECT_EQ(tm.getFont(8), nullptr);
  EXPECT_EQ(tm.getFont(-1), nullptr);
  EXPECT_EQ(tm.getFontHeight(8), 0);
  // Style 6 has size 15, so each character is 15 / 2 = 7 wide and four make 28.
  EXPECT_EQ(tm.getStringWidth(str("abcd"), 6), 4 * 7);
  EXPECT_EQ(tm.getTextWidth(2048, 6), 0);  // no text: no width
}
