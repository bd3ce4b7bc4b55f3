// The game data's names (skills, persons, careers, the town's objects ...) are numbered
// with the game's own texts and reach the text manager from the built sample bundle.
#include <filesystem>
#include <fstream>
#include <iterator>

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

TEST(GameDataTexts, NamesOfTheBundleDataShowInEveryLanguage) {
  namespace fs = std::filesystem;
  contentc::GameData data;
  contentc::WorldData world;
  contentc::TextTable texts;
  std::string error;
  ASSERT_TRUE(contentc::loadGameDataSources(ZIBS_GAMEDATA_SOURCES_DIR, data, texts, error)) << error;
  ASSERT_TRUE(contentc::loadWorldSources(ZIBS_GAMEDATA_SOURCES_DIR, world, texts, error)) << error;
  ASSERT_FALSE(texts.entries.empty());

  // A name as the game finds it: through the symbol table, from the bundle's data file.
  std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ZIBS_GAMEDATA_FILE;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AppEngine app;
  std::unique_ptr<ZibState> state = stateFrom(&app, bytes);
  ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
  const int32_t skillName = state->getSkillNameId(0);
  std::string skillText;
  for (const auto& e : texts.entries)
    if (e.id == skillName) skillText = e.text;
  ASSERT_FALSE(skillText.empty()) << "skill 0 names text " << skillName;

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
    // The sources name things in English only, so French shows the English names beside
    // its own generic texts.
    const std::pair<const char*, const char*> languages[] = {{"en", "Cancel"}, {"fr", "Annuler"}};
    for (const auto& [code, cancel] : languages) {
      tm.setLanguage(ReferenceCountedPointer<String>(String::fromUtf8(code)).get());
      ASSERT_EQ(tm.getLanguageCode()->toUtf8(), code);
      EXPECT_EQ(text(2049), cancel) << code;
      EXPECT_EQ(text(skillName), skillText) << code;
      int wrong = 0;
      for (const auto& e : texts.entries)
        if (text(e.id) != e.text && ++wrong <= 5)
          ADD_FAILURE() << code << ": " << e.key << " (" << e.id << ") shows \"" << text(e.id) << "\"";
      EXPECT_EQ(wrong, 0) << code;
    }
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
