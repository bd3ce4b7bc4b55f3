// The overlay's text table on the bundle the build wrote (438 keys, English and French,
// English for any other language, one read per language change, placeholders), and the
// utilities: screen metrics, product ids, phone numbers, character checks, the auto-size
// label and the back button.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_AutoSizeLabel.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"

namespace {

// These tests read the overlay's texts from the bundle on disk and check the small helpers that
// the screens share. The fixture points the bundle root at the built sample bundle, keeps the home
// directory and restores both afterwards, since the roots hold for the whole process. The text
// table is a singleton that keeps its language from test to test, so each test sets the language
// before it reads a text. The helpers for metrics, phone numbers and characters run without the
// fixture; the back button test uses it.
class TextTable : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
  }
  void TearDown() override { host::setDirectoryRoots(previous); }
  host::DirectoryRoots previous;
};

TEST_F(TextTable, TheKeyTableHas438NamesInItsOrder) {
  // The keys are plain indexes from 0 to 437. The samples at the start, in the middle and at the
  // end would shift if a name were added or dropped before them.
  EXPECT_EQ(KorvaText::kKeyCount, 438);
  EXPECT_STREQ(KorvaText::kKeyNames[0], "KORVA_LOGIN_REAL_NAME_STR");
  EXPECT_STREQ(KorvaText::kKeyNames[395], "KORVA_LOGO_PLAYER_STR");
  EXPECT_STREQ(KorvaText::kKeyNames[437], "KORVA_FRIEND_PERMISSION_GOOGLE_STR");
  EXPECT_EQ(KorvaText::KORVA_STRING_TODAY_WITH_DATE_STR, 346);
  EXPECT_EQ(KorvaText::KORVA_STRING_MONTHS_AGO_STR, 368);
  EXPECT_EQ(KorvaText::KORVA_ERROR_AUTO_LOGIN_STR, 422);
}

TEST_F(TextTable, BothBundledLanguagesLoadAndEveryOtherCodeReadsEnglish) {
  KORVA_StringManager& table = KORVA_StringManager::getSharedInstance();
  // "pt" has index 11 while "pt-BR" reads English, so the region form does not fall back to its
  // base language. A code that has an index but no file gives empty texts, not the English ones.
  struct Case {
    const char* code;
    int index;
    const char* news;
  } cases[] = {{"fr", 3, "Actus"}, {"en", 2, "News"}, {"pt-BR", 2, "News"}, {"zh-Hans", 2, "News"},
               {"", 2, "News"},    {"ko", 7, ""},     {"pt", 11, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int index = KORVA_StringManager::languageIndexForCode(c.code);
    EXPECT_EQ(index, c.index);
    table.setLanguage(index);
    // Korean and Portuguese have no file in the sample bundle: every key is empty.
    EXPECT_EQ(table.getStringWithKey(KorvaText::KORVA_CAT_NEWS_STR), c.news);
  }
  // The file name follows from the index alone, whether or not the bundle has that file; index 12
  // shares the English file.
  EXPECT_STREQ(KORVA_StringManager::languageFileName(7), "Korean Text");
  EXPECT_STREQ(KORVA_StringManager::languageFileName(12), "English Text");

  // One read per change of language.
  table.setLanguage(3);
  // The counter belongs to the singleton and keeps the reads of earlier tests, so only the
  // difference counts. Setting French again adds nothing, and changing to English adds one.
  const int reads = table.fileReads();
  table.setLanguage(3);
  EXPECT_EQ(table.fileReads(), reads);
  table.setLanguage(2);
  EXPECT_EQ(table.fileReads(), reads + 1);
}

// The screens show whatever the table answers: a key without a text would be an empty label.
TEST_F(TextTable, EveryKeyHasATextInBothBundledLanguages) {
  KORVA_StringManager& table = KORVA_StringManager::getSharedInstance();
  for (int language : {2, 3}) {
    table.setLanguage(language);
    for (int key = 0; key < KorvaText::kKeyCount; ++key)
      EXPECT_NE(table.getStringWithKey(key), "") << language << " " << KorvaText::kKeyNames[key];
  }
  table.setLanguage(2);
  EXPECT_EQ(*table.getStringWithKeyAndData(KorvaText::KORVA_FRIENDS_GAME_LIST_TITLE_STR, "%USERNAME%",
                                           std::string("Ada")),
            "Ada's games");
}

TEST_F(TextTable, KeysWithoutTextsOrOutsideTheTableAreEmptyAndPlaceholdersAreReplaced) {
  KORVA_StringManager& table = KORVA_StringManager::getSharedInstance();
  table.setLanguage(7);  // no Korean file in the sample bundle: no key has a text
  EXPECT_EQ(table.getStringWithKey(KorvaText::KORVA_ACHIEVEMENT_NO_STR), "");
  // The two readers report a missing text differently: the plain one gives an empty string, the
  // one with a placeholder gives no value at all. A caller must test the latter before using it.
  EXPECT_FALSE(table.getStringWithKeyAndData(KorvaText::KORVA_ACHIEVEMENT_NO_STR, "%X%", std::string("1")));
  table.setLanguage(2);
  // -1 and 438 lie directly on either side of the valid range 0 to 437.
  for (int key : {-1, 438, 100000}) EXPECT_EQ(table.getStringWithKey(key), "") << key;
  EXPECT_EQ(table.getStringWithKeyAndData(KorvaText::KORVA_STRING_DAYS_AGO_STR, "%DAYS%", std::string("4")),
            "4 days ago");
  EXPECT_EQ(table.getStringWithKeyAndData(KorvaText::KORVA_NEWS_ACCEPT_STR, "%DAYS%", std::string("4")),
            "Accept");
  // A missing value removes the placeholder and leaves the rest, so the result begins with the
  // space that followed "%DAYS%".
  EXPECT_EQ(table.getStringWithKeyAndData(KorvaText::KORVA_STRING_DAYS_AGO_STR, "%DAYS%", std::nullopt),
            " days ago");
  table.setLanguage(3);
  // The value itself contains the placeholder, and it comes out untouched: inserted text is not
  // searched again, so a replacement cannot repeat without end.
  EXPECT_EQ(table.getStringWithKeyAndData(KorvaText::KORVA_FRIENDS_FRIENDS_WHO_HAVE_STR, "%GAMENAME%",
                                          std::string("Zibs %GAMENAME%")),
            "Amis qui jouent à Zibs %GAMENAME%");
}

TEST(KorvaUtilities, ScreenMetrics) {
  // In portrait the tall screens have height to width ratios of 568/320 = 1.78 and 1024/600 =
  // 1.71, the others 1.5 and 1.33. The same 320 x 568 phone turned to orientation 3 is not tall
  // and reports 480.
  struct Case {
    host::DeviceIdiom idiom;
    double width, height;
    long orientation;  // 0: never set, as on a device that has not turned yet
    bool tall;
    float deviceHeight;
  } cases[] = {{host::DeviceIdiom::Phone, 320, 568, 0, true, 568},
               {host::DeviceIdiom::Phone, 320, 480, 1, false, 480},
               {host::DeviceIdiom::Phone, 320, 568, 1, true, 568},
               {host::DeviceIdiom::Phone, 320, 568, 3, false, 480},  // landscape: 568 wide
               {host::DeviceIdiom::Tablet, 768, 1024, 1, false, 1024},
               {host::DeviceIdiom::Tablet, 600, 1024, 1, true, 1024}};
  for (const Case& c : cases) {
    host::DeviceConfig config;
    config.idiom = c.idiom;
    config.screenWidth = c.width;
    config.screenHeight = c.height;
    host::ScopedDeviceConfig device(config);
    // The orientation is static and would carry over from the case before. After the reset, a case
    // with 0 sets none and must read the default, 1.
    KORVA_UniversalUtilities::resetForTesting();
    if (c.orientation) KORVA_UniversalUtilities::setOrientation(c.orientation);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " orientation " +
                 std::to_string(c.orientation));
    EXPECT_EQ(KORVA_UniversalUtilities::getOrientation(), c.orientation ? c.orientation : 1);
    EXPECT_EQ(KORVA_UniversalUtilities::isTallDisplay(), c.tall);
    EXPECT_EQ(KORVA_UniversalUtilities::getDeviceScreenHeight(), c.deviceHeight);
    EXPECT_EQ(KORVA_UniversalUtilities::isDeviceIpad(), c.idiom == host::DeviceIdiom::Tablet);
  }
  KORVA_UniversalUtilities::resetForTesting();
}

TEST(KorvaUtilities, ProductIdsAndPhoneNumbers) {
  // The id ends at the next "&" or at the end of the address, and the parameter's name must match
  // in full, so "product=55" yields an empty string.
  EXPECT_EQ(KORVA_Utilities::getProdIdFromUrl("http://x/a?productid=123&lang=en"), "123");
  EXPECT_EQ(KORVA_Utilities::getProdIdFromUrl("a?productid=7&b=1"), "7");
  EXPECT_EQ(KORVA_Utilities::getProdIdFromUrl("qz://open?productid=55"), "55");
  EXPECT_EQ(KORVA_Utilities::getProdIdFromUrl("qz://open?product=55"), "");

  // Spaces and dots are dropped, as are the letters and the colon of "tel:", while plus, brackets,
  // hyphen and underscore stay. Trimming alone therefore does not make a number numeric.
  EXPECT_EQ(KORVA_Utilities::trimPhoneNumber("+1 (555) 123.4567"), "+1(555)1234567");
  EXPECT_EQ(KORVA_Utilities::trimPhoneNumber("tel: 55_5-01"), "55_5-01");
  EXPECT_EQ(KORVA_Utilities::trimPhoneNumber(""), "");
  EXPECT_TRUE(KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada("5551234567"));
  EXPECT_FALSE(KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada("555123456"));
  // This one has ten characters, so the length is right and only the hyphen makes it fail; the
  // line before has digits only but is one short.
  EXPECT_FALSE(KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada("555-123456"));
  EXPECT_EQ(KORVA_Utilities::formatPhoneNumber("5551234567"), "(555) 123-4567");
  EXPECT_FALSE(KORVA_Utilities::formatPhoneNumber("555-123-4567"));  // 12 characters
  // Ten characters again, refused for the letter. Formatting gives no value for bad input and does
  // not return the text unchanged.
  EXPECT_FALSE(KORVA_Utilities::formatPhoneNumber("555a234567"));
}

TEST(KorvaUtilities, CharacterChecks) {
  // An empty text passes all four checks, so these judge characters only and a required field
  // needs its own test for emptiness.
  struct Case {
    const char* text;
    bool user, real, password, age;
  } cases[] = {
      {"", true, true, true, true},
      {"ann_lee-2", true, true, true, false},
      {"ann lee", false, true, false, false},
      {"what?", false, true, false, false},       // "?" only for real names
      {"p@ss{w}rd!", false, false, true, false},  // braces only for passwords
      {"Zoë", true, true, true, false},           // letters of other scripts
      {"Юля", true, true, true, false},
      {"東京", true, true, true, false},
      {"a.b", false, true, false, false},
      {"1984", true, true, true, true},
      {"١٢", true, true, true, false},  // digits of another script: not an age
      {"smile☺", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KORVA_Utilities::isValidUsernameCharacters(c.text), c.user);
    EXPECT_EQ(KORVA_Utilities::isValidRealnameCharacters(c.text), c.real);
    EXPECT_EQ(KORVA_Utilities::isValidPasswordCharacters(c.text), c.password);
    EXPECT_EQ(KORVA_Utilities::isValidAgeCharacters(c.text), c.age);
  }
}

// Copies the label's text at the moment of the call, which lets the test tell whether the delegate
// hears of the new size before or after the text changes.
class SizeWatcher : public KORVA_AutoSizeLabelDelegate {
 public:
  void autoLabelChangedSize(KORVA_AutoSizeLabel& label) override {
    ++calls;
    textWhenTold = label.text();
  }
  int calls = 0;
  std::string textWhenTold;
};

TEST(KorvaAutoSizeLabel, GrowsToItsTextCapsItsLinesAndReturnsToItsFirstFrame) {
  // This first frame is remembered: its height is the least the label shrinks to, and its x comes
  // back when the text is cleared.
  KORVA_AutoSizeLabel label({10, 20, 100, 20});
  SizeWatcher watcher;
  label.autoSizeDelegate = &watcher;
  label.setFontSize(12);
  label.setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  label.setText(std::string("short"));
  EXPECT_EQ(label.numberOfLines(), 1);
  EXPECT_EQ(label.frame().height, 20);  // never below the first frame
  EXPECT_EQ(label.frame().width, 100);
  EXPECT_EQ(watcher.calls, 1);
  EXPECT_EQ(watcher.textWhenTold, "");  // told before the text shows

  const std::string longText =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
  // Moving the label does not replace the remembered frame. Growing keeps the new x of 30, and
  // only the missing text further down returns it to 10.
  label.setFrame({30, 40, 100, 20});
  label.setText(longText);
  const int lines = label.numberOfLines();
  EXPECT_GE(lines, 4);
  // The height of one line is worked out from the uncapped label, so the capped height of three
  // lines can be checked without knowing the font's metrics.
  const double lineHeight = label.frame().height / lines;
  EXPECT_EQ(label.frame().x, 30);  // keeps its place
  EXPECT_EQ(label.frame().width, 100);

  label.mMaxNumLines = 3;
  label.setText(longText);
  EXPECT_EQ(label.numberOfLines(), 3);
  EXPECT_DOUBLE_EQ(label.frame().height, 3 * lineHeight);

  label.setText(std::nullopt);
  EXPECT_EQ(label.numberOfLines(), 1);
  EXPECT_EQ(label.frame().x, 10);
  EXPECT_EQ(label.frame().height, 20);
  EXPECT_EQ(label.text(), "");
}

TEST(KorvaAutoSizeLabel, LinesAreCountedInOneLineOfTheTextShrunkTowardsTheMinimumFontSize) {
  const std::string longText =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
  auto make = [](double minimumFontSize) {
    // The first frame is only 4 points high, so the minimum height cannot hide the height worked
    // out from the lines.
    auto label = std::make_unique<KORVA_AutoSizeLabel>(host::uikit::Rect{0, 0, 100, 4});
    label->setFontSize(12);
    label->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    label->minimumFontSize = minimumFontSize;
    label->mMaxNumLines = 3;
    return label;
  };
  // The whole text is wider than 100 points even at 6 points: its one line is at 6 points.
  host::cg::TextStyle six = make(0)->style();
  six.size = 6;
  six.numberOfLines = 0;
  // Measured without a width limit, the text must exceed 100 points even at size 6; otherwise the
  // shrinking would stop at some size in between and the expected line height would be wrong.
  ASSERT_GT(host::cg::measureText(longText, six, 0).width, 100);
  six.numberOfLines = 1;
  const double lineAtSix = host::cg::measureText(longText, six, 100).height;
  host::cg::TextStyle twelve = make(0)->style();
  twelve.numberOfLines = 1;
  const double lineAtTwelve = host::cg::measureText(longText, twelve, 100).height;
  // If both sizes gave the same line height, the comparisons below would pass whether or not the
  // label shrank its line.
  ASSERT_LT(lineAtSix, lineAtTwelve);

  auto shrinking = make(6);
  shrinking->setText(longText);
  EXPECT_EQ(shrinking->numberOfLines(), 3);
  EXPECT_DOUBLE_EQ(shrinking->frame().height, 3 * lineAtSix) << "three lines of the shrunk line's height";
  auto plain = make(0);  // no minimum: the label's own font
  plain->setText(longText);
  EXPECT_EQ(plain->numberOfLines(), 3);
  EXPECT_DOUBLE_EQ(plain->frame().height, 3 * lineAtTwelve);
  // Without a cap the shrunk line counts more lines in the same text.
  shrinking->mMaxNumLines = plain->mMaxNumLines = 0;
  shrinking->setText(longText);
  plain->setText(longText);
  // The same wrapped text is divided by a smaller line height, so the shrinking label arrives at
  // more lines.
  EXPECT_GT(shrinking->numberOfLines(), plain->numberOfLines());
  // A text that fits one line at its own size is not shrunk.
  shrinking->setText(std::string("one two"));
  plain->setText(std::string("one two"));
  EXPECT_EQ(shrinking->numberOfLines(), 1);
  EXPECT_DOUBLE_EQ(shrinking->frame().height, plain->frame().height);
}

TEST_F(TextTable, BackButtonsGrowToTheirTitleAndNameTheirLabel) {
  KORVA_Utilities& utilities = KORVA_Utilities::sharedInstance();
  auto narrow =
      utilities.getBackButton(std::string("A title much wider than the frame"), {0, 0, 40, 30}, false);
  // The width follows the title when it does not fit, while the height stays as asked.
  EXPECT_GT(narrow->frame().width, 40);
  EXPECT_EQ(narrow->frame().height, 30);
  auto wide = utilities.getBackButton(std::string("Back"), {5, 5, 90, 30}, true);
  // The frame asked for began at x = 5, but the button is placed at 0; its width of 90 has room
  // for "Back" and is kept.
  EXPECT_EQ(wide->frame().x, 0);
  EXPECT_EQ(wide->frame().width, 90);
  ASSERT_EQ(wide->subviews().size(), 4u);  // three caps and the title
  // The title is the last subview and carries the tag by which it can be found again; without a
  // title the label is left out and just the three caps remain.
  EXPECT_EQ(wide->subviews().back()->tag(), KORVA_Utilities::backButtonLabelTag());
  auto untitled = utilities.getBackButton(std::nullopt, {0, 0, 60, 30}, false);
  EXPECT_EQ(untitled->subviews().size(), 3u);
}

}  // namespace
