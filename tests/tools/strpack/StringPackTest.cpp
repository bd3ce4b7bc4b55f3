// The string-pack compiler: the file bytes, the source checks, and the bundle it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "strpack/StringPack.h"
#include "support/TestSupport.h"

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(StringPackFile, BytesAreMagicHeaderCountAndTexts) {
  const std::string bytes = strpack::encode("h", {"ab", "", "\xC3\xA9"});
  // The length is passed because the literal contains zero bytes, at which a plain C string would
  // end. It adds up to 30: 13 of magic, 3 of header, 4 of count, then 4, 2 and 4 for the texts.
  // Each text has a 2-byte length, high byte first, counting UTF-8 bytes and not characters. "ab"
  // is a literal of its own because \x02ab would be read as one escape.
  const std::string expected(
      "\xAB"
      "Strings"
      "\xBB\x0D\x0A\x1A\x0A"
      "\x00\x01h"
      "\x00\x00\x00\x03"
      "\x00\x02"
      "ab"
      "\x00\x00"
      "\x00\x02\xC3\xA9",
      13 + 3 + 4 + 4 + 2 + 4);
  EXPECT_EQ(bytes, expected);

  std::string header, error;
  std::vector<std::string> texts;
  ASSERT_TRUE(strpack::decode(bytes, header, texts, error)) << error;
  EXPECT_EQ(header, "h");
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "", "\xC3\xA9"}));
  // The length must match exactly: one byte too few and one too many are both refused, and so is a
  // file that stops inside the magic.
  EXPECT_FALSE(strpack::decode(bytes.substr(0, bytes.size() - 1), header, texts, error));
  EXPECT_FALSE(strpack::decode(bytes + "x", header, texts, error));
  EXPECT_FALSE(
      strpack::decode("\xAB"
                      "Strings",
                      header, texts, error));
}

TEST(StringPackSource, RefusesWhatTheGameCouldNotUse) {
  // Pack 1 starts at id 2048, so id 5 is outside it. The raw strings still pass through JSON,
  // which halves the backslashes: \\3 reaches the check as \3.
  struct Case {
    const char* json;
    const char* error;  // empty: accepted
  } cases[] = {
      {R"({"pack":1,"texts":[{"id":2048,"text":"a"},{"id":2050,"text":"\\0 K \\\\"}]})", ""},
      {R"({"pack":1,"texts":[{"id":5,"text":"a"}]})", "not in pack 1"},
      {R"({"pack":1,"texts":[{"id":2048,"text":"a"},{"id":2048,"text":"b"}]})", "listed twice"},
      {R"({"pack":1,"texts":[{"id":2048,"text":"\\3"}]})", "names no argument"},
      {R"({"pack":1,"texts":[{"id":2048,"text":"end\\"}]})", "backslash at the end"},
      {R"({"pack":1,"texts":[{"id":2048}]})", "text"},
      {R"({"texts":[]})", "pack"},
      {R"({"pack":1,"texts":[)", "parse"},
  };
  for (const Case& c : cases) {
    strpack::PackSource pack;
    std::string error;
    bool ok = strpack::parseSource(c.json, "strings_generic", pack, error);
    if (*c.error == '\0') {
      EXPECT_TRUE(ok) << error;
      // The texts come out in id order, and the unused id 2049 becomes an empty string, so a
      // text's position stays its id minus 2048.
      EXPECT_EQ(pack.ordered(), (std::vector<std::string>{"a", "", "\\0 K \\\\"}));
    } else {
      EXPECT_FALSE(ok) << c.json;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(StringPackSource, LanguagesMustListTheSameIds) {
  testsupport::TempDir dir;
  dir.write("en/strings_generic.json",
            R"({"pack":1,"texts":[{"id":2048,"text":"Hello"},{"id":2049,"text":"Bye"}]})");
  dir.write("fr/strings_generic.json", R"({"pack":1,"texts":[{"id":2048,"text":"Bonjour"}]})");
  std::vector<strpack::Language> langs;
  std::string error;
  // Loading succeeds although French is short of a text; agreement between languages is a separate
  // check, made before the bundle is written.
  ASSERT_TRUE(strpack::loadSources(dir.path(), langs, error)) << error;
  EXPECT_FALSE(strpack::checkLanguagesAgree(langs, error));
  EXPECT_NE(error.find("fr/strings_generic lacks id 2049"), std::string::npos) << error;

  dir.write("fr/strings_generic.json",
            R"({"pack":1,"texts":[{"id":2048,"text":"Bonjour"},{"id":2049,"text":"Salut"}]})");
  // langs still holds the first load. It has to be replaced, not added to, or the old French list
  // would fail the check again.
  ASSERT_TRUE(strpack::loadSources(dir.path(), langs, error)) << error;
  ASSERT_TRUE(strpack::checkLanguagesAgree(langs, error)) << error;

  testsupport::TempDir bundle;
  ASSERT_TRUE(strpack::writeBundle(langs, bundle.path(), error)) << error;
  // The language folder is expected at the top of the bundle as well as under res, where the
  // packed strings are.
  EXPECT_TRUE(std::filesystem::is_directory(bundle / "fr.lproj"));
  std::string header;
  std::vector<std::string> texts;
  ASSERT_TRUE(strpack::decode(readFile(bundle / "res/fr.lproj/strings_generic.bin"), header, texts, error));
  EXPECT_EQ(texts, (std::vector<std::string>{"Bonjour", "Salut"}));
}

TEST(StringPackSource, GeneratedTextsMergeIntoTheirPack) {
  // Merging changes langs in place, so this puts back the starting state for a new case: English
  // and French with ids 2048 and 2100, where only 2100 has a key and a translation.
  auto load = [](std::vector<strpack::Language>& langs) {
    langs.clear();
    for (const char* code : {"en", "fr"}) {
      strpack::Language lang;
      lang.code = code;
      strpack::PackSource pack;
      std::string error;
      EXPECT_TRUE(strpack::parseSource(
          std::string(
              R"({"pack":1,"texts":[{"id":2048,"text":"ok"},{"id":2100,"key":"SKILL_COOKING","text":")") +
              (std::string(code) == "fr" ? "Cuisine" : "Cooking") + R"("}]})",
          "strings_generic", pack, error))
          << error;
      lang.packs.push_back(pack);
      langs.push_back(lang);
    }
  };
  std::vector<strpack::Language> langs;
  std::string error;
  load(langs);
  const char* generated =
      R"({"pack":1,"texts":[{"id":2100,"key":"SKILL_COOKING","text":"Cooking"},{"id":2101,"key":"SKILL_FISHING","text":"Fishing"}]})";
  ASSERT_TRUE(strpack::mergeTexts(generated, langs, error)) << error;
  // Texts are keyed by their place in the pack: 2100 - 2048 = 52, and 2101 gives 53.
  EXPECT_EQ(langs[1].packs[0].texts.at(52), "Cuisine");  // the translation is kept
  EXPECT_EQ(langs[1].packs[0].texts.at(53), "Fishing");  // untranslated: the given text
  EXPECT_EQ(langs[0].packs[0].texts.at(53), "Fishing");

  load(langs);
  // The source's text 2048 has no key, so a generated text with the key OTHER counts as a
  // different one and may not take its id. Id 2100 merged above because its key was the same.
  EXPECT_FALSE(
      strpack::mergeTexts(R"({"pack":1,"texts":[{"id":2048,"key":"OTHER","text":"x"}]})", langs, error));
  EXPECT_NE(error.find("id 2048 is already used"), std::string::npos) << error;
  // Id 4096 is 2 * 2048 and so belongs in pack 2, but the languages loaded here have only pack 1;
  // a merge does not create a pack.
  EXPECT_FALSE(strpack::mergeTexts(R"({"pack":2,"texts":[{"id":4096,"text":"x"}]})", langs, error));
  EXPECT_NE(error.find("no source for pack 2"), std::string::npos) << error;

  // Names that carry their translations: French gets its own, English the given text; a
  // translation into a language without sources is refused.
  load(langs);
  ASSERT_TRUE(strpack::mergeTexts(
      R"({"pack":1,"texts":[{"id":2102,"key":"TRAIT_SHY","text":"Shy","translations":{"fr":"Timide"}}]})",
      langs, error))
      << error;
  // 2102 - 2048 = 54. English has no entry under "translations" and falls back to the given text.
  EXPECT_EQ(langs[0].packs[0].texts.at(54), "Shy");
  EXPECT_EQ(langs[1].packs[0].texts.at(54), "Timide");
  load(langs);
  EXPECT_FALSE(strpack::mergeTexts(
      R"({"pack":1,"texts":[{"id":2102,"key":"TRAIT_SHY","text":"Shy","translations":{"de":"Schüchtern"}}]})",
      langs, error));
  EXPECT_NE(error.find("translations into de"), std::string::npos) << error;
}
