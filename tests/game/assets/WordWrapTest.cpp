// Word wrapping into layouts, drawing wrapped lines, and the cached wrap slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"

using namespace midp;
using texttest::ClipGraphics;
using texttest::FixedFont;
using texttest::str;

namespace {

std::vector<int> starts(const array<int16_t>& layout) {
  std::vector<int> out;
  for (int i = 1; i <= layout[0]; ++i) out.push_back(layout[i]);
  return out;
}

std::string repeatLines(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += i ? "|a" : "a";
  return s;
}

}  // namespace

class WordWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tm_.init();
    font_ = new FixedFont(1, 14);
    tm_.setFont(0, font_);
  }
  // Pack 1 texts in the current language.
  void setTexts(const std::vector<std::string>& texts) {
    LocalizationManager::Texts t(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) t[static_cast<int32_t>(i)] = String::fromUtf8(texts[i]);
    loc_.loadPack(1, t, nullptr);
  }
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const auto& d : font_->draws) out.push_back(d.text);
    return out;
  }

  LocalizationManager loc_{{"en"}, new String("en")};
  TextManager tm_{&loc_};
  ReferenceCountedPointer<FixedFont> font_;
};

TEST_F(WordWrapTest, LayoutsOfTextsAndWidths) {
  font_->widths[u'W'] = 5;
  struct Case {
    const char* text;
    int width;
    std::vector<int> starts;
    std::vector<std::string> lines;  // as drawn
  } cases[] = {
      {"ab|cd", 10, {0, 3}, {"ab", "cd"}},
      {"", 10, {0}, {}},
      {"hello world", 8, {0, 6}, {"hello", "world"}},
      {"abcdefghij", 4, {0, 4, 8}, {"abcd", "efgh", "ij"}},  // no break: cut between characters
      {"one-two three", 5, {0, 4, 8}, {"one-", "two", "three"}},
      {"hi you ?", 6, {0, 3}, {"hi", "you ?"}},  // a space before '?' is no break
      {"line\nnext ", 20, {0, 5}, {"line", "next"}},
      {"a long line without any break", 1000, {0}, {"a long line without any break"}},
      {"WWW", 6, {0, 1, 2}, {"W", "W", "W"}},
  };
  for (const Case& c : cases) {
    array<int16_t> layout(TextManager::kSharedLayoutSize);
    ReferenceCountedPointer<String> s(str(c.text));
    int n = tm_.wrapText(s, 0, c.width, layout);
    EXPECT_EQ(n, static_cast<int>(c.starts.size())) << c.text;
    EXPECT_EQ(starts(layout), c.starts) << c.text;
    EXPECT_EQ(layout[n + 1], s->length()) << c.text;
    EXPECT_EQ(layout[n + 2], 10) << c.text;

    font_->draws.clear();
    ClipGraphics g(0, 1000);
    tm_.drawWrappedText(&g, s, layout, 0, 5, 0, 0, 0, n);
    EXPECT_EQ(drawn(), c.lines) << c.text;
  }
}

TEST_F(WordWrapTest, TextsNeedingMoreLinesThanTheLayoutHoldsStopAtItsCapacity) {
  // 20 lines into a 7-line slot layout: the rest stays on the last line, and the length
  // and trailer entries fit.
  array<int16_t> slot(TextManager::kSlotLayoutSize);
  ReferenceCountedPointer<String> twenty(str(repeatLines(20)));
  EXPECT_EQ(tm_.wrapText(twenty, 0, 100, slot), 7);
  EXPECT_EQ(starts(slot), (std::vector<int>{0, 2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(slot[8], twenty->length());
  EXPECT_EQ(slot[9], 10);

  // Width-driven lines and the shared layout's 252.
  array<int16_t> shared(TextManager::kSharedLayoutSize);
  ReferenceCountedPointer<String> longText(str(std::string(600, 'x')));
  EXPECT_EQ(tm_.wrapText(longText, 0, 2, shared), 252);
  EXPECT_EQ(shared[252], 502);
  EXPECT_EQ(shared[253], 600);
  EXPECT_EQ(shared[254], 10);

  font_->draws.clear();
  ClipGraphics g(0, 10000);
  tm_.drawWrappedText(&g, twenty, slot, 0, 0, 0, 0, 0, 7);
  ASSERT_EQ(font_->draws.size(), 7u);
  EXPECT_EQ(font_->draws.back().text, repeatLines(20).substr(12));

  // Positions past what an int16 entry holds are not recorded.
  ReferenceCountedPointer<String> huge(str(std::string(40000, 'x')));
  EXPECT_EQ(tm_.wrapText(huge, 0, 10000, shared), 4);
  EXPECT_EQ(starts(shared), (std::vector<int>{0, 10000, 20000, 30000}));
  EXPECT_EQ(shared[5], 32767);

  // Layouts too small for one line, and asking for lines the layout lacks.
  array<int16_t> tiny(3);
  EXPECT_EQ(tm_.wrapText(twenty, 0, 100, tiny), 0);
  font_->draws.clear();
  tm_.drawWrappedText(&g, twenty, slot, 0, 0, 0, 0, 5, 10);
  EXPECT_EQ(font_->draws.size(), 2u);
}

TEST_F(WordWrapTest, VerticalAnchorsAndClipping) {
  array<int16_t> layout(TextManager::kSharedLayoutSize);
  ReferenceCountedPointer<String> three(str("one|two|three"));
  ASSERT_EQ(tm_.wrapText(three, 0, 100, layout), 3);
  struct Case {
    int anchor;
    int firstY;
    int drawnAnchor;
  } cases[] = {{8 | 1, 100, 8 | 1}, {16 | 2, 100 - 21, 8 | 2}, {32 | 4, 100 - 42, 8 | 4}};
  for (const Case& c : cases) {
    font_->draws.clear();
    ClipGraphics g(0, 1000);
    tm_.drawWrappedText(&g, three, layout, 0, 7, 100, c.anchor, 0, 3);
    ASSERT_EQ(font_->draws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(font_->draws[i].y, c.firstY + 14 * i) << c.anchor;
      EXPECT_EQ(font_->draws[i].anchor, c.drawnAnchor);
      EXPECT_EQ(font_->draws[i].x, 7);
    }
  }

  // Lines at y 0, 14, 28: a clip from 14 to 28 shows only the middle one.
  font_->draws.clear();
  ClipGraphics clip(14, 14);
  tm_.drawWrappedText(&clip, three, layout, 0, 0, 0, 8, 0, 3);
  ASSERT_EQ(font_->draws.size(), 1u);
  EXPECT_EQ(font_->draws[0].text, "two");
  EXPECT_EQ(font_->draws[0].y, 14);
}

TEST_F(WordWrapTest, SlotsWrapOncePerIdUntilTheCacheIsCleared) {
  setTexts({"aaaa bbbb", "cc dd"});
  ClipGraphics g(0, 1000);
  tm_.drawTextWrapped(&g, 4, 2048, 0, 6, 0, 0, 8);
  EXPECT_EQ(tm_.getSlotLineCount(4), 2);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"aaaa", "bbbb"}));

  // Same slot and id: drawn from the cached layout, even with another width.
  font_->draws.clear();
  tm_.drawTextWrapped(&g, 4, 2048, 0, 100, 0, 0, 8);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"aaaa", "bbbb"}));

  tm_.clearWrapCache();
  font_->draws.clear();
  tm_.drawTextWrapped(&g, 4, 2048, 0, 100, 0, 0, 8);
  EXPECT_EQ(drawn(), std::vector<std::string>{"aaaa bbbb"});

  // Id -1 keeps the slot's text and layout.
  EXPECT_EQ(tm_.wrapSlot(4, -1, 0, 3), 0);
  EXPECT_EQ(tm_.getSlotTextId(4), -1);
  EXPECT_EQ(tm_.getSlotLineCount(4), 1);

  // The shared layout.
  EXPECT_EQ(tm_.wrapTextId(2049, 0, 3), 2);
  EXPECT_EQ(tm_.getWrappedLineCount(), 2);
  font_->draws.clear();
  tm_.drawWrapped(&g, 0, 0, 0, 8);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"cc", "dd"}));

  // Slots outside 0 to 19 do nothing.
  EXPECT_EQ(tm_.wrapSlot(20, 2048, 0, 3), 0);
  EXPECT_EQ(tm_.getSlotLineCount(-1), 0);
  tm_.drawTextWrapped(&g, 25, 2048, 0, 3, 0, 0, 8);
}
