// Languages of the bundle, the locale's choice, strings files and id lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "runtime/ByteArrayInputStream.h"

using namespace midp;
using texttest::str;

namespace {

// Turns null into readable text, so a missing string shows up as a failed comparison, not a crash.
std::string code(String* s) { return s ? s->toUtf8() : "(null)"; }

// Feeds the bytes to the static reader through a memory stream, so malformed files can be tried
// without a bundle.
LocalizationManager::Texts readBytes(const std::string& bytes) {
  array<signed char> data(static_cast<int32_t>(bytes.size()));
  for (int32_t i = 0; i < data.length; ++i) data[i] = static_cast<signed char>(bytes[static_cast<size_t>(i)]);
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(data));
  return LocalizationManager::readStrings(in);
}

// Null entries become "(null)", which keeps them distinct from texts that are present but empty.
std::vector<std::string> texts(const LocalizationManager::Texts& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < t.length; ++i) out.push_back(t[i] ? t[i]->toUtf8() : "(null)");
  return out;
}

// Overwrites four bytes with a big-endian count: 1000000 becomes 00 0F 42 40. The string is taken
// by value, so the caller's copy stays intact for the next case. countAt + 4 must not exceed its
// size.
std::string withCount(std::string bytes, size_t countAt, uint32_t count) {
  for (int i = 0; i < 4; ++i)
    bytes[countAt + static_cast<size_t>(i)] = static_cast<char>(count >> (24 - 8 * i));
  return bytes;
}

}  // namespace

// Folder order decides between several matches, so the rows list folders in a deliberate order.
// zh-Hant picks zh-Hans because both begin with zh.
TEST(Localization, LocaleSelectsTheFirstLanguageWhosePrefixStartsIt) {
  struct Case {
    std::vector<std::string> folders;
    const char* locale;
    const char* chosen;
  } cases[] = {
      {{"fr", "en", "de"}, "en-GB", "en"},
      {{"fr", "en", "de"}, "de", "de"},
      {{"fr", "en", "de"}, "pt", "fr"},  // nothing matches: the first language
      {{"fr", "en", "de"}, nullptr, "fr"},
      {{"en", "zh-Hans"}, "zh-Hant", "zh-Hans"},
      {{"en", "zh-Hans"}, "zh-Hans", "zh-Hans"},
      {{"en_GB", "en_US"}, "en-US", "en_GB"},  // only two characters are compared
  };
  for (const Case& c : cases) {
    LocalizationManager loc(c.folders, c.locale ? new String(c.locale) : nullptr);
    EXPECT_EQ(code(loc.getCurrentLanguage()), c.chosen) << (c.locale ? c.locale : "null");
  }
}

TEST(Localization, LanguageListSkipsRepeatsAndThePlainZh) {
  LocalizationManager loc({"en", "zh", "fr", "en", "zh-Hans"}, new String("fr"));
  auto langs = loc.getLanguages();
  std::vector<std::string> names;
  for (int32_t i = 0; i < langs.length; ++i) names.push_back(langs[i]->toUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"en", "fr", "zh-Hans"}));
  // Indices count the filtered list: fr is third in the input but has index 1 once zh is skipped.
  EXPECT_EQ(loc.getCurrentLanguageIndex(), 1);

  loc.setCurrentLanguage(new String("de"));  // not offered: nothing changes
  EXPECT_EQ(code(loc.getCurrentLanguage()), "fr");
  loc.setCurrentLanguage(new String("zh-Hans"));
  EXPECT_EQ(loc.getCurrentLanguageIndex(), 2);
  // A null language stands for the current one, here zh-Hans at 2.
  EXPECT_EQ(loc.indexOfLanguage(nullptr), 2);
  EXPECT_EQ(loc.indexOfLanguage(str("en")), 0);
  EXPECT_EQ(loc.indexOfLanguage(str("zh")), -1);

  // With no folders the requested locale cannot be honoured: the current language is null and its
  // index -1.
  LocalizationManager none({}, new String("en"));
  EXPECT_EQ(none.getCurrentLanguage(), nullptr);
  EXPECT_EQ(none.getCurrentLanguageIndex(), -1);
}

TEST(Localization, StringsFilesReadOnlyWhatTheyHold) {
  // The empty middle text checks that a zero length still takes up an entry, and the last text has
  // a two-byte UTF-8 character.
  const std::string good = strpack::encode("hdr", {"zero", "", "deux \xC3\xA9"});
  EXPECT_EQ(texts(readBytes(good)), (std::vector<std::string>{"zero", "", "deux \xC3\xA9"}));
  EXPECT_EQ(readBytes(strpack::encode("hdr", {})).length, 0);

  std::string otherMagic = good;
  otherMagic[1] = 's';
  EXPECT_EQ(readBytes(otherMagic).length, 0);
  // Ten bytes end before the count at offset 18, so no text can be read.
  EXPECT_EQ(readBytes(good.substr(0, 10)).length, 0);

  // The count is at 13 + 2 + 3 ("hdr"). A count beyond the data keeps the texts read; a
  // negative one reads nothing; a short last text is dropped.
  const size_t countAt = 18;
  EXPECT_EQ(texts(readBytes(withCount(good, countAt, 1000000))),
            (std::vector<std::string>{"zero", "", "deux \xC3\xA9"}));
  // 0x7FFFFFFF is the largest positive 32-bit count and still yields the three texts present.
  // 0x80000000, one higher, is negative when read as signed.
  EXPECT_EQ(texts(readBytes(withCount(good, countAt, 0x7FFFFFFF))).size(), 3u);
  EXPECT_EQ(readBytes(withCount(good, countAt, 0x80000000u)).length, 0);
  // A count below the number of texts stored is obeyed, and the third text is ignored.
  EXPECT_EQ(texts(readBytes(withCount(good, countAt, 2))), (std::vector<std::string>{"zero", ""}));
  // Two missing bytes leave the last text incomplete, and it is dropped whole, not returned
  // shortened.
  EXPECT_EQ(texts(readBytes(good.substr(0, good.size() - 2))), (std::vector<std::string>{"zero", ""}));
}

class LocalizationFiles : public texttest::BundleTest {};

TEST_F(LocalizationFiles, MissingVariantFallsBackToTheFirstLanguageThatHasIt) {
  writeBundlePack("de", "strings_generic.bin", {"Hallo"});
  writeBundlePack("en", "strings_generic.bin", {"Hello"});
  // French gets a different file, so it is a listed language that lacks strings_generic.bin.
  writeBundlePack("fr", "strings_hdr.bin", {"Bonjour"});
  LocalizationManager loc(host::bundleLocalizations(), new String("fr"));
  ASSERT_EQ(loc.getLanguageCount(), 3);

  // Null asks for the current language, fr, which has no such file. The search then takes German,
  // not English, though both have one.
  EXPECT_EQ(texts(loc.readStringFile(str("strings_generic.bin"), nullptr)),
            std::vector<std::string>{"Hallo"});
  EXPECT_EQ(texts(loc.readStringFile(str("strings_generic.bin"), str("en"))),
            std::vector<std::string>{"Hello"});
  // When no language has the file the result is an empty array, not an error.
  EXPECT_EQ(loc.readStringFile(str("strings_missing.bin"), nullptr).length, 0);

  // An unlocalized copy in Documents wins over the bundle's localized ones.
  writeFile(documents() / "strings_generic.bin", strpack::encode("doc", {"Documents"}));
  EXPECT_EQ(texts(loc.readStringFile(str("strings_generic.bin"), str("en"))),
            std::vector<std::string>{"Documents"});
  // A copy in the language's own folder under Documents beats the plain Documents copy, which is
  // still there from the step above.
  writeFile(documents() / "en.lproj" / "strings_generic.bin", strpack::encode("doc", {"Documents en"}));
  EXPECT_EQ(texts(loc.readStringFile(str("strings_generic.bin"), str("en"))),
            std::vector<std::string>{"Documents en"});
}

TEST(Localization, IdsSplitIntoPackAndIndexWithoutReadingPastTheTables) {
  LocalizationManager loc({"en", "fr"}, new String("en"));
  // With 11 index bits an id is pack * 2048 + index, so pack 1 starts at 2048, pack 2 at 4096 and
  // pack 3 at 6144.
  loc.setIndexBits(11);
  LocalizationManager::Texts generic(7);
  for (int32_t i = 0; i < generic.length; ++i) generic[i] = String::fromUtf8("g" + std::to_string(i));
  LocalizationManager::Texts dlc(1);
  dlc[0] = String::fromUtf8("dlc");
  // A null language stores the texts under the current one, en, which is why the French lookup
  // below finds nothing.
  loc.loadPack(1, generic, nullptr);
  loc.loadPack(2, dlc, str("en"));
  loc.loadPack(0, dlc, str("xx"));  // unlisted language: nothing stored

  // 2054 is 1 * 2048 + 6, the last of pack 1's seven texts; 2055 is one past it.
  EXPECT_EQ(code(loc.getString(2054, nullptr)), "g6");
  EXPECT_EQ(code(loc.getString(4096, nullptr)), "dlc");
  EXPECT_EQ(loc.getString(2055, nullptr), nullptr);    // index past the pack
  EXPECT_EQ(loc.getString(2048, str("fr")), nullptr);  // pack not loaded in French
  EXPECT_EQ(loc.getString(0, nullptr), nullptr);       // pack 0 never loaded
  EXPECT_EQ(loc.getString(6144, nullptr), nullptr);    // pack 3 does not exist
  EXPECT_EQ(loc.getString(-1, nullptr), nullptr);
  EXPECT_EQ(loc.getString(2048, str("de")), nullptr);  // not a listed language
  EXPECT_EQ(loc.getStringAt(2048, 7), nullptr);

  // Loading an empty array replaces the earlier texts, so id 2048, which was valid before, now
  // gives null.
  loc.loadPack(1, LocalizationManager::Texts(), nullptr);  // dropping a pack's texts
  EXPECT_EQ(loc.getString(2048, nullptr), nullptr);
}
