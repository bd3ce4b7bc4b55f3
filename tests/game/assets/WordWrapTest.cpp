// Word wrapping into layouts, drawing wrapped lines, and the cached wrap slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "render/FontIPhone.h"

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
      // A space that overflows the line ends it and the next word starts whole.
      {"aaaa bbbb", 4, {0, 5}, {"aaaa", "bbbb"}},
      {"aaaa bbbb cc", 4, {0, 5, 10}, {"aaaa", "bbbb", "cc"}},
      // French spaces before a mark, inside quotes and between digit groups hold.
      {"xy abcd !", 8, {0, 3}, {"xy", "abcd !"}},
      {"xy abcd ;", 8, {0, 3}, {"xy", "abcd ;"}},
      {"xy abcd :", 8, {0, 3}, {"xy", "abcd :"}},
      {"pay 1 234", 7, {0, 4}, {"pay", "1 234"}},
      {"dit \u00ab oui \u00bb", 8, {0, 4}, {"dit", "\u00ab oui \u00bb"}},
      {"a 1 b", 3, {0, 4}, {"a 1", "b"}},  // a digit and a word still part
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
  font_->draws.clear();
  tm_.drawTextWrapped(&g, 25, 2048, 0, 3, 0, 0, 8);
  EXPECT_TRUE(font_->draws.empty());
}

// The sample bundle's texts wrapped with the fonts the game draws with: a line is judged by
// the width it is drawn at, so a word that fits its line is never cut, and French keeps its
// spaced marks and digit groups on the line of the word or number they belong to.
class WordWrapGameFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path bundle = ZIBS_SAMPLE_BUNDLE;
    if (!std::filesystem::exists(bundle / "res" / "en.lproj" / "strings_generic.bin"))
      GTEST_SKIP() << "the sample bundle is not built";
    previous_ = host::directoryRoots();
    host::setDirectoryRoots({bundle.string(), home_.path().string()});
    installed_ = true;
    FontIPhone::installPlatform();
    loc_ = std::make_unique<LocalizationManager>(host::bundleLocalizations(), new String("en"));
    tm_ = std::make_unique<TextManager>(loc_.get());
    tm_->init();
    ASSERT_GT(tm_->getStringWidth(str("Town house 1"), 3), 50) << "the game's fonts measure";
  }
  void TearDown() override {
    if (!installed_) return;
    tm_.reset();
    Font::installPlatform({});
    host::setDirectoryRoots(previous_);
  }
  int32_t lines(const std::string& text, int32_t style, int32_t width) {
    array<int16_t> layout(TextManager::kSharedLayoutSize);
    return tm_->wrapText(str(text), style, width, layout);
  }

  testsupport::TempDir home_;
  host::DirectoryRoots previous_;
  bool installed_ = false;
  std::unique_ptr<LocalizationManager> loc_;
  std::unique_ptr<TextManager> tm_;
};

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool endsLine(char16_t c) { return c == u' ' || c == u'|' || c == u'\n'; }
bool isSpacedMark(char16_t c) { return c == u'!' || c == u'?' || c == u':' || c == u';' || c == u'\u00BB'; }

// Where a line may end: after a hyphen, or at a space other than French typography's, which
// binds a mark, a quote or a digit group to what stands before or after it.
bool isLineBreak(std::u16string_view t, size_t i) {
  if (t[i] == u'-' || t[i] == u'|' || t[i] == u'\n') return true;
  if (t[i] != u' ') return false;
  const char16_t before = i > 0 ? t[i - 1] : u'\0';
  const char16_t after = i + 1 < t.size() ? t[i + 1] : u'\0';
  return !isSpacedMark(after) && before != u'\u00AB' && !(isDigit(before) && isDigit(after));
}

}  // namespace

TEST_F(WordWrapGameFontsTest, LabelsThatFitTheirWidthStayOnOneLine) {
  struct Case {
    const char* text;
    int32_t width;
  } cases[] = {{"Town house 1", 100}, {"Connaissance", 100}, {"Relationships", 100},
               {"D\u00e9m\u00e9nagement", 110}, {"Emm\u00e9nagement", 110}};
  for (const Case& c : cases) {
    ASSERT_LE(tm_->getStringWidth(str(c.text), 3), c.width) << c.text << " is drawn within the width";
    EXPECT_EQ(lines(c.text, 3, c.width), 1) << c.text;
  }
  // Whole words move; a word wider than the width is still cut.
  EXPECT_EQ(lines("Town house 1 Town house 2", 3, 100), 2);
  EXPECT_EQ(lines("Connaissances\u00e9tendues", 3, 100), 2);
}

TEST_F(WordWrapGameFontsTest, EveryTextOfTheBundleWrapsWithinItsWidthAndKeepsItsWords) {
  const int32_t styles[] = {0, 1, 3, 6};  // 9 plain, 12 plain, 12 bold, 15 bold
  const int32_t widths[] = {60, 81, 100, 110, 120, 130, 150, 163, 180, 200, 240, 280, 326};
  std::vector<std::string> faults;
  int32_t texts = 0;
  for (int32_t language = 0; language < tm_->getLanguageCount(); ++language) {
    tm_->setLanguageIndex(language);
    const std::string code = tm_->getLanguageCode()->toUtf8();
    for (int32_t id = 2048; id < 4096; ++id) {
      ReferenceCountedPointer<String> text(tm_->getString(id));
      if (!text || text->length() == 0) continue;
      ++texts;
      const std::u16string_view t = text->units();
      for (int32_t style : styles) {
        TextFont* font = tm_->getFont(style);
        for (int32_t width : widths) {
          array<int16_t> layout(TextManager::kSharedLayoutSize);
          const int32_t n = tm_->wrapText(text, style, width, layout);
          auto fault = [&](const std::string& what, int32_t line) {
            faults.push_back(code + " " + std::to_string(id) + " style " + std::to_string(style) + " width " +
                             std::to_string(width) + ", line " + std::to_string(line) + ": " + what + " in \"" +
                             text->toUtf8() + "\"");
          };
          for (int32_t i = 0; i < n; ++i) {
            const size_t start = static_cast<size_t>(layout[i + 1]);
            size_t end = std::min(static_cast<size_t>(layout[i + 2]), t.size());
            if (end > start && endsLine(t[end - 1])) --end;  // as drawn
            const int32_t drawn = font->substringWidth(text, static_cast<int32_t>(start),
                                                       static_cast<int32_t>(end - start));
            if (end - start > 1 && drawn > width) fault("drawn " + std::to_string(drawn) + " wide", i);
            if (start == 0 || start >= t.size() || isLineBreak(t, start - 1)) continue;
            // A line may begin elsewhere only inside a word (with its hyphen, or with the
            // marks and digit groups bound to it) that is wider than the width by itself.
            size_t from = start, to = start;
            while (from > 0 && !isLineBreak(t, from - 1)) --from;
            while (to < t.size() && !isLineBreak(t, to)) ++to;
            if (to < t.size() && t[to] == u'-') ++to;
            const int32_t word = font->substringWidth(text, static_cast<int32_t>(from), static_cast<int32_t>(to - from));
            if (word <= width) {
              ReferenceCountedPointer<String> cut(text->substring(static_cast<int32_t>(from), static_cast<int32_t>(to)));
              fault("\"" + cut->toUtf8() + "\", " + std::to_string(word) + " wide, is cut", i);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(texts, 1000) << "the bundle's texts in both languages were read";
  std::string shown;
  for (size_t i = 0; i < faults.size() && i < 25; ++i) shown += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n" << shown;
}
