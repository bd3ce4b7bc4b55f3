// The game data's names (skills, persons, careers, the town's objects ...) are numbered
// with the game's own texts and reach the text manager from the built sample bundle.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <nlohmann/json.hpp>

#include "LifeTestSupport.h"
#include "WorldDataJson.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "host/foundation/Directories.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

using namespace lifetest;
using midp::LocalizationManager;
using midp::ReferenceCountedPointer;
using midp::String;
using midp::TextManager;

namespace {

// The texts of every game data source, simulation and world, numbered as the bundle's.
std::string loadSourceTexts(contentc::TextTable& texts) {
  contentc::GameData data;
  contentc::WorldData world;
  std::string error;
  if (contentc::loadGameDataSources(ZIBS_GAMEDATA_SOURCES_DIR, data, texts, error))
    contentc::loadWorldSources(ZIBS_GAMEDATA_SOURCES_DIR, world, texts, error);
  return error;
}

}  // namespace

TEST(GameDataTexts, NamesOfTheBundleDataShowInEveryLanguage) {
  namespace fs = std::filesystem;
  contentc::TextTable texts;
  ASSERT_EQ(loadSourceTexts(texts), "");
  ASSERT_FALSE(texts.entries.empty());

  // A name as the game finds it: through the symbol table, from the bundle's data file.
  std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ZIBS_GAMEDATA_FILE;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AppEngine app;
  std::unique_ptr<ZibState> state = stateFrom(&app, bytes);
  ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
  const int32_t skillName = state->getSkillNameId(0);
  const contentc::TextTable::Entry* skill = nullptr;
  for (const auto& e : texts.entries)
    if (e.id == skillName) skill = &e;
  ASSERT_NE(skill, nullptr) << "skill 0 names text " << skillName;

  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots(
      {fs::path(ZIBS_GAMEDATA_FILE).parent_path().parent_path().string(), home.path().string()});
  {
    LocalizationManager loc(host::bundleLocalizations(), new String("en"));
    TextManager tm(&loc);
    tm.init();
    ASSERT_EQ(tm.getLanguageCount(), 2);
    auto text = [&](int32_t id) {
      String* s = tm.getString(id);
      return s ? s->toUtf8() : std::string("(null)");
    };
    // A name shows in a language's own words where the sources give them, else in English.
    const std::pair<const char*, const char*> languages[] = {{"en", "Cancel"}, {"fr", "Annuler"}};
    for (const auto& [code, cancel] : languages) {
      tm.setLanguage(ReferenceCountedPointer<String>(String::fromUtf8(code)).get());
      ASSERT_EQ(tm.getLanguageCode()->toUtf8(), code);
      EXPECT_EQ(text(2049), cancel) << code;
      auto inLanguage = [&, language = std::string(code)](const contentc::TextTable::Entry& e) {
        auto own = e.translations.find(language);
        return own == e.translations.end() ? e.text : own->second;
      };
      EXPECT_EQ(text(skillName), inLanguage(*skill)) << code;
      int wrong = 0;
      for (const auto& e : texts.entries) {
        const std::string expected = inLanguage(e);
        if (text(e.id) != expected && ++wrong <= 5)
          ADD_FAILURE() << code << ": " << e.key << " (" << e.id << ") shows \"" << text(e.id) << "\"";
      }
      EXPECT_EQ(wrong, 0) << code;
    }
    const int32_t trait = state->getTraitNameId(2);
    tm.setLanguage(ReferenceCountedPointer<String>(String::fromUtf8("fr")).get());
    EXPECT_EQ(text(trait), "Plein d'humour");
  }
  host::setDirectoryRoots(previous);
}

// Numbering stays inside pack 1: the last free index is taken, the next text is refused
// rather than spilling into pack 2.
TEST(GameDataTexts, NumberingStopsAtTheEndOfThePack) {
  contentc::TextTable texts;
  std::string error;
  const int room = contentc::TextTable::kIndexLimit - texts.firstIndex;
  for (int i = 0; i < room; ++i) ASSERT_TRUE(texts.add("K" + std::to_string(i), "t", error)) << error;
  EXPECT_EQ(texts.entries.front().id, (1 << 11) | texts.firstIndex);
  EXPECT_EQ(texts.entries.back().id, (1 << 11) | 2047);
  EXPECT_FALSE(texts.add("ONE_TOO_MANY", "t", error));
  EXPECT_NE(error.find("in pack 1"), std::string::npos) << error;
  EXPECT_EQ(texts.idByKey.count("ONE_TOO_MANY"), 0u);
  EXPECT_FALSE(texts.add("K0", "again", error));  // a key listed twice
}

// Every text of the game data that a player reads is words in English and in French, not
// its key spelt out ("Turnon tv", "Mm Lake", "Chair Dining Cheap"). Only the markers and
// effects the program places itself, never named on screen, keep their internal English.
TEST(GameDataTexts, PlayerReadTextsAreWordsInEnglishAndFrench) {
  const std::set<std::string> unread = {
      "obj.startpos_athome", "obj.startpos_visitor", "obj.walkto", "obj.effect_anim", "obj.effect_money",
      "obj.effect_model", "obj.bp_instance", "obj.bp_instance_dummy", "obj.bp_benchtop_instance", "obj.bp_1_1",
      "obj.bp_1_2", "obj.bp_1_3", "obj.bp_2_1", "obj.bp_2_2", "obj.bp_3_1", "obj.bp_3_2", "obj.staticanim"};
  contentc::TextTable texts;
  ASSERT_EQ(loadSourceTexts(texts), "");
  // The key past its group prefix ("obj.", "SKILL_"), as words: lower case, or each capitalised.
  auto spelt = [](const std::string& key, size_t prefix, bool capitalised) {
    std::string s = key.substr(prefix);
    bool start = true;
    for (char& c : s) {
      const auto u = static_cast<unsigned char>(c);
      c = c == '_' ? ' ' : static_cast<char>(capitalised && start ? std::toupper(u) : std::tolower(u));
      start = c == ' ';
    }
    return s;
  };
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  int checked = 0;
  for (const auto& e : texts.entries) {
    if (unread.count(e.key)) continue;
    ++checked;
    auto fr = e.translations.find("fr");
    EXPECT_TRUE(fr != e.translations.end() && !fr->second.empty()) << e.key << " has no French text";
    // A key of several parts written back as its parts is an identifier, not a name.
    size_t prefix = e.key.find('.') != std::string::npos ? e.key.find('.') + 1 : e.key.find('_') + 1;
    for (const char* p : {"TRAIT_", "DREAM_", "GOAL_", "ACTION_", "GROUP_", "obj.mm_"})
      if (e.key.rfind(p, 0) == 0) prefix = std::string(p).size();
    if (spelt(e.key, prefix, false).find(' ') == std::string::npos) continue;
    EXPECT_NE(e.text, spelt(e.key, prefix, true)) << e.key;
    if (e.key.find('.') == std::string::npos || e.key.rfind("obj.mm_", 0) == 0) {
      EXPECT_NE(lower(e.text), spelt(e.key, prefix, false)) << e.key;
    }
  }
  EXPECT_GT(checked, 780);
}

// A source text is its English string, or an object naming the English beside other
// languages; anything else is refused with the key.
TEST(GameDataTexts, ASourceTextIsEnglishOrNamesItsEnglishBesideOtherLanguages) {
  contentc::TextTable texts;
  std::string error;
  ASSERT_TRUE(texts.addSource("A", nlohmann::ordered_json("Shy"), error)) << error;
  ASSERT_TRUE(texts.addSource("B", nlohmann::ordered_json::parse(R"({"en": "Lake", "fr": "Lac"})"), error))
      << error;
  EXPECT_TRUE(texts.entries[0].translations.empty());
  EXPECT_EQ(texts.entries[1].text, "Lake");
  EXPECT_EQ(texts.entries[1].translations, (std::map<std::string, std::string>{{"fr", "Lac"}}));
  for (const char* bad : {R"({"fr": "Lac"})", R"({"en": "Lake", "fr": 3})", "7"}) {
    EXPECT_FALSE(texts.addSource("C", nlohmann::ordered_json::parse(bad), error)) << bad;
    EXPECT_NE(error.find("text C"), std::string::npos) << error;
  }
  EXPECT_EQ(texts.entries.size(), 2u);
}
