// Texts by string id, language switches, runtime slots, patterns, numbers, money and
// clock times.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"

using namespace midp;
using texttest::str;

namespace {

// A null pointer gets its own marker, so it can't pass for an empty text.
std::string text(String* s) { return s ? s->toUtf8() : "(null)"; }
std::string text(StringBuffer* b) {
  // The counted pointer releases the temporary string once its bytes are copied out.
  return b ? ReferenceCountedPointer<String>(b->toString())->toUtf8() : "(null)";
}

// Pack 1 texts with the money pattern at index 6 and the separator at index 10.
std::vector<std::string> genericPack(const std::string& lang, const std::string& money,
                                     const std::string& sep) {
  // Entries 7 to 9 stay empty. Pack 1 ids start at 2048, so index 5 is read as id 2053.
  std::vector<std::string> t(11);
  t[0] = lang + " zero";
  t[1] = lang + " \\0 and \\1";
  t[2] = lang + " [\\0|\\1|\\2]";
  t[3] = "a\\\\b\\0";
  // After C++ escaping the pattern is a\\b\0: an escaped backslash, then a marker for argument 0.
  t[4] = "bad \\7 and \\x end\\";
  // Three malformed cases in one pattern: an argument that is not given, a marker that is not a
  // digit, and a lone backslash at the end.
  t[5] = "second";
  t[6] = money;
  t[10] = sep;
  return t;
}

}  // namespace

class TextManagerTest : public texttest::BundleTest {
 protected:
  void SetUp() override {
    // The base class installs the temporary directories, so it has to run before the packs are
    // written, and the packs have to exist before the managers load them.
    BundleTest::SetUp();
    writeBundlePack("en", "strings_hdr.bin", {"English"});
    writeBundlePack("fr", "strings_hdr.bin",
                    {"Fran\xC3\xA7"
                     "ais"});
    writeBundlePack("en", "strings_generic.bin", genericPack("en", "\\0 K", ","));
    writeBundlePack("fr", "strings_generic.bin", genericPack("fr", "\\0 K", "."));
    // The region is ignored in the match: "en-US" selects the "en" folder.
    loc_ = std::make_unique<LocalizationManager>(host::bundleLocalizations(), new String("en-US"));
    tm_ = std::make_unique<TextManager>(loc_.get());
    tm_->init();
  }
  void TearDown() override {
    // Reverse order of creation: the text manager was given a plain pointer to loc_, so it goes
    // first, and both go before the directories are restored.
    tm_.reset();
    loc_.reset();
    BundleTest::TearDown();
  }
  // Runs one append method on a fresh scratch buffer, so the result holds nothing but that value.
  std::string built(void (TextManager::*append)(int32_t), int32_t value) {
    tm_->nextBuffer();
    (tm_.get()->*append)(value);
    return text(tm_->getCurrentBuffer());
  }

  std::unique_ptr<LocalizationManager> loc_;
  std::unique_ptr<TextManager> tm_;
};

TEST_F(TextManagerTest, TextsByIdInBothLanguagesAndSwitchReloads) {
  EXPECT_EQ(tm_->getLanguageCount(), 2);
  EXPECT_EQ(text(tm_->getLanguageCode()), "en");
  EXPECT_EQ(tm_->getLanguageIndex(), 0);
  EXPECT_EQ(text(tm_->getString(2048)), "en zero");
  EXPECT_EQ(text(tm_->getString(0)), "English");
  // The header pack is there in every language; the generic one only in the current.
  EXPECT_EQ(text(tm_->getStringInLanguage(0, 1)),
            "Fran\xC3\xA7"
            "ais");
  // French is not the current language, so its generic text comes back empty although the pack is
  // on disk.
  EXPECT_EQ(text(tm_->getStringInLanguage(2048, 1)), "");

  tm_->setLanguageIndex(1);
  EXPECT_EQ(text(tm_->getLanguageCode()), "fr");
  EXPECT_EQ(text(tm_->getString(2048)), "fr zero");
  EXPECT_EQ(text(tm_->getStringInLanguage(2048, 0)), "");  // English generic texts dropped
  // Going back by code loads the English generic pack again after the switch by index dropped it.
  tm_->setLanguage(str("en"));
  EXPECT_EQ(text(tm_->getString(2048)), "en zero");
}

TEST_F(TextManagerTest, UnknownIdsGiveAnEmptyText) {
  for (int32_t id :
       {-2, -1, -13, INT_MIN, 2047 /* past pack 0 */, 2048 + 200, 4096 /* no pack 2 */, 1 << 30}) {
    // Callers get an empty string for an unknown id, not null. The id 2048 + 200 belongs to pack 1
    // but lies past its 11 texts.
    ASSERT_NE(tm_->getString(id), nullptr) << id;
    EXPECT_EQ(text(tm_->getString(id)), "") << id;
  }
  EXPECT_EQ(text(tm_->getStringInLanguage(0, 9)), "");
  EXPECT_EQ(text(tm_->getStringInLanguage(0, -1)), "");
}

TEST_F(TextManagerTest, SwitchingToTheCurrentLanguage) {
  // A new copy in Documents shows only once the packs are loaded again.
  writeFile(documents() / "en.lproj" / "strings_generic.bin", strpack::encode("doc", {"reloaded"}));
  // Selecting the current index does not reload, so the old text is still served; setLanguage with
  // the current code below does reload and finds the copy in Documents ahead of the bundle's.
  tm_->setLanguageIndex(0);
  EXPECT_EQ(text(tm_->getString(2048)), "en zero");

  // Wrapping records the id in slot 3 even without a graphics target, which lets the test see the
  // slot being invalidated.
  tm_->drawTextWrapped(nullptr, 3, 2048, 0, 100, 0, 0, 0);
  EXPECT_EQ(tm_->getSlotTextId(3), 2048);
  tm_->setLanguage(str("en"));
  EXPECT_EQ(text(tm_->getString(2048)), "reloaded");
  EXPECT_EQ(tm_->getSlotTextId(3), -1);

  // An unlisted code keeps the language, reloads its packs and marks wrapped texts stale.
  writeFile(documents() / "en.lproj" / "strings_generic.bin", strpack::encode("doc", {"again"}));
  // The previous reload emptied the slot, so it is filled again before the next check.
  tm_->drawTextWrapped(nullptr, 3, 2048, 0, 100, 0, 0, 0);
  tm_->setLanguage(str("xx"));
  EXPECT_EQ(text(tm_->getLanguageCode()), "en");
  EXPECT_EQ(text(tm_->getString(2048)), "again");
  EXPECT_EQ(tm_->getSlotTextId(3), -1);
}

TEST_F(TextManagerTest, RegisteredPacksFollowTheGenericPack) {
  std::filesystem::create_directories(bundle() / "res" / "dlc" / "en.lproj");
  writeFile(bundle() / "res" / "dlc" / "en.lproj" / "strings_dlc.bin", strpack::encode("dlc", {"pack text"}));
  // The result is the pack's index. Each pack spans 2048 ids, so index 2 starts at 4096.
  EXPECT_EQ(tm_->registerPack(new String("dlc/strings_dlc.bin")), 2);
  EXPECT_EQ(text(tm_->getString(4096)), "");  // loaded at the next switch
  // Uses the code and not the index, because selecting the current index would load nothing.
  tm_->setLanguage(tm_->getLanguageCode());
  EXPECT_EQ(text(tm_->getString(4096)), "pack text");
}

TEST_F(TextManagerTest, RuntimeSlotsAndPatterns) {
  EXPECT_EQ(text(tm_->getString(-12)), "");  // not set yet

  StringBuffer* b = tm_->nextBuffer();
  b->append("slot zero");
  tm_->setDynamicString(-12, b);
  // Only argument 0 is given, and argument 1 has not been set yet, so the text ends after "and ".
  tm_->setDynamicFormatted(-3, 2049, 2053);  // "en \0 and \1" with "second"
  // Sets both arguments, and argument 1 ("second") remains for the next call, which supplies
  // argument 0 alone.
  tm_->setDynamicFormatted2(-4, 2049, 2048, 2053);
  tm_->setDynamicFormattedString(-5, 2049, str("one"));
  tm_->formatText3(-6, 2050, str("x"), str("y"), str("z"));
  tm_->setDynamicFormatted(-7, 2051, -12);   // argument from a runtime slot
  // The pattern loses both bad markers and its final backslash but keeps the spaces around them,
  // hence the double spaces in the result.
  tm_->setDynamicFormatted(-8, 2052, 2048);  // bad markers append nothing
  tm_->setDynamicFormatted(-2, 2048, 2048);  // not a slot: ignored

  EXPECT_EQ(text(tm_->getString(-12)), "slot zero");
  EXPECT_EQ(text(tm_->getString(-3)), "en second and ");
  EXPECT_EQ(text(tm_->getString(-4)), "en en zero and second");
  EXPECT_EQ(text(tm_->getString(-5)), "en one and second");  // argument 1 is still the last one set
  EXPECT_EQ(text(tm_->getString(-6)), "en [x|y|z]");
  EXPECT_EQ(text(tm_->getString(-7)), "a\\bslot zero");
  EXPECT_EQ(text(tm_->getString(-8)), "bad  and  end");

  // A slot formatted from its own pattern.
  tm_->setDynamicFormattedString(-12, -12, str("X"));
  EXPECT_EQ(text(tm_->getString(-12)), "slot zero");
  // Runtime texts stay across a language switch.
  tm_->setLanguageIndex(1);
  // The result was stored as finished text, so it keeps its English wording under French.
  EXPECT_EQ(text(tm_->getString(-6)), "en [x|y|z]");
}

TEST_F(TextManagerTest, FormatSubstitutesOnlyGivenArguments) {
  // One argument only: \0 is replaced, while \1, \2 and \9 vanish. The characters / and - after a
  // backslash are dropped as well, since they are not digits.
  array<ReferenceCountedPointer<String>> args(1);
  args[0] = String::fromUtf8("X");
  struct Case {
    const char* pattern;
    const char* result;
  } cases[] = {
      {"a\\\\b\\0", "a\\bX"}, {"\\0\\0", "XX"},   {"\\1 \\2", " "}, {"\\9\\/\\-", ""},
      {"end\\", "end"},       {"plain", "plain"}, {"", ""},
  };
  for (const Case& c : cases) {
    ReferenceCountedPointer<String> out(tm_->format(new String(c.pattern), args));
    EXPECT_EQ(text(out), c.result) << c.pattern;
  }
  ReferenceCountedPointer<String> one(tm_->format1(new String("<\\0>"), new String("y")));
  EXPECT_EQ(text(one), "<y>");
}

TEST_F(TextManagerTest, NumbersMoneyAndTimes) {
  struct IntCase {
    int32_t n;
    const char* plain;
    const char* grouped;
  } ints[] = {
      {0, "0", "0"},
      {7, "7", "7"},
      {999, "999", "999"},
      {1000, "1000", "1,000"},
      {1234567, "1234567", "1,234,567"},
      {-1234, "-1234", "-1,234"},
      {1000000000, "1000000000", "1,000,000,000"},
      {INT_MAX, "2147483647", "2,147,483,647"},
      {INT_MIN, "-2147483648", "-2,147,483,648"},
  };
  // INT_MIN is included because its positive value does not fit in int32_t, so plain negation
  // can't produce its digits. Grouping counts from the right and leaves the sign alone: -1234
  // gives "-1,234".
  for (const IntCase& c : ints) {
    EXPECT_EQ(built(&TextManager::appendInt, c.n), c.plain);
    EXPECT_EQ(built(&TextManager::appendGroupedInt, c.n), c.grouped);
  }

  struct MoneyCase {
    int32_t amount;
    const char* text;
  } money[] = {{-1234, "-1,234 K"}, {0, "0 K"}, {500, "500 K"}, {INT_MIN, "-2,147,483,648 K"}};
  for (const MoneyCase& c : money) {
    StringBuffer* b = tm_->nextBuffer();
    // The prefix shows that the amount is appended to the current buffer and does not replace its
    // content.
    b->append("= ");
    tm_->formatMoney(c.amount);
    EXPECT_EQ(text(b), std::string("= ") + c.text);
    EXPECT_EQ(tm_->getCurrentBuffer(), b);  // the two buffers used inside are handed out again
  }

  // Minutes wrap around a day of 1440 in both directions: 605 is 10 * 60 + 5, 1440 is midnight
  // again, and -1 becomes 1439, or 23:59.
  struct TimeCase {
    int32_t minutes;
    const char* text;
  } times[] = {{0, "00:00"}, {605, "10:05"}, {1439, "23:59"}, {1440, "00:00"}, {-1, "23:59"}};
  for (const TimeCase& c : times) EXPECT_EQ(built(&TextManager::appendTime, c.minutes), c.text);

  // The buffer forms write to the given buffer and keep the current one.
  StringBuffer* current = tm_->nextBuffer();
  ReferenceCountedPointer<StringBuffer> mine(new StringBuffer());
  // 75 minutes give "01:15", and the money text follows with no gap, so the expected string runs
  // them together.
  tm_->appendTime(mine, 75);
  tm_->formatMoney(mine, 1000);
  EXPECT_EQ(text(mine.get()), "01:151,000 K");
  EXPECT_EQ(tm_->getCurrentBuffer(), current);
  EXPECT_EQ(text(current), "");

  // French separator after a switch.
  tm_->setLanguageIndex(1);
  // The separator comes from the current language's pack, so the switch alone changes the
  // grouping.
  EXPECT_EQ(built(&TextManager::appendGroupedInt, 1234567), "1.234.567");
  // The three appends share the buffer taken here, as none of them moves on to another.
  tm_->nextBuffer();
  tm_->appendText(2048);
  tm_->appendCString(": ");
  tm_->appendInt(3);
  EXPECT_EQ(text(tm_->getCurrentBuffer()), "fr zero: 3");
}

TEST_F(TextManagerTest, ScratchBuffersRotateThroughTwentyFive) {
  StringBuffer* first = tm_->nextBuffer();
  first->append("kept");
  std::vector<StringBuffer*> seen{first};
  // Starts at 1 because the first buffer is already taken, so the loop uses up exactly the rest of
  // the rotation.
  for (int i = 1; i < TextManager::kScratchCount; ++i) {
    StringBuffer* b = tm_->nextBuffer();
    for (StringBuffer* s : seen) EXPECT_NE(b, s);
    seen.push_back(b);
  }
  // A buffer keeps its content while the others are handed out, so a caller may hold it for that
  // long.
  EXPECT_EQ(text(first), "kept");
  // One call more comes round to the first buffer and clears it, which ends the life of whatever
  // text it held.
  StringBuffer* again = tm_->nextBuffer();
  EXPECT_EQ(again, first);
  EXPECT_EQ(text(again), "");
}
