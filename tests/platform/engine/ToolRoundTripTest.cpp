// The engine against the project's own tools: the UI data compiler's output loads, and the
// save inspector accepts what the engine writes.
#include <gtest/gtest.h>

#include <fstream>

#include "EngineTestSupport.h"
#include "host/foundation/FileIO.h"
#include "savedump/SaveFile.h"
#include "uidatac/UiData.h"

using midp::ReferenceCountedPointer;

namespace {

// Checks that the project's tools and the engine agree on their file formats, in both directions.
// UI data is encoded by the tool, written to the resource folder and compared with the tables the
// engine loads from it. Settings encoded by the inspector's library are loaded by the engine, and
// the files the engine then saves go back through the inspector. Files must be on disk before the
// engine is told to load them.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ToolRoundTrip, TheSampleUiDataLoadsItsLayoutsAndGroupTables) {
  enginetest::Folders folders;
  std::ifstream source(ZIBS_UIDATA_SOURCE);
  ASSERT_TRUE(source.good());
  uidata::UiData data;
  std::string error;
  ASSERT_TRUE(uidata::fromJson(nlohmann::json::parse(source), data, error)) << error;
  // One animation image too, so that both tables are exercised.
  data.animImageGroups.push_back({3, 0x10});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(uidata::encode(data, bytes, error)) << error;
  ASSERT_TRUE(host::writeFileReplacing((folders.res() / "zibsui.bin").string(),
                                       std::string(bytes.begin(), bytes.end())));

  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadResourceGroupTable();
  ASSERT_EQ(engine->getLayoutCount(), static_cast<int32_t>(data.layouts.size()));
  for (size_t i = 0; i < data.layouts.size(); ++i) {
    midp::array<int16_t> row = engine->getIntArrayRow(static_cast<int32_t>(i));
    // The engine flattens a layout into one row of pairs, kind then id, so 3 elements give 6
    // values and element j starts at 2 * j.
    ASSERT_EQ(row.length, 2 * static_cast<int32_t>(data.layouts[i].elements.size()));
    for (size_t j = 0; j < data.layouts[i].elements.size(); ++j) {
      EXPECT_EQ(row[2 * j], data.layouts[i].elements[j].kind);
      // The tool's data holds an index into kIdTable, while the engine's row holds the id found
      // there.
      EXPECT_EQ(row[2 * j + 1], uidata::kIdTable[data.layouts[i].elements[j].id]);
    }
  }
  ASSERT_EQ(engine->getAnimImageGroups().length, 2);
  EXPECT_EQ(engine->getAnimImageGroups()[0], -14);
  ASSERT_EQ(engine->getUiImageGroups().length, 2 * static_cast<int32_t>(data.uiImageGroups.size()));
  for (size_t i = 0; i < data.uiImageGroups.size(); ++i) {
    EXPECT_EQ(engine->getUiImageGroups()[2 * i], uidata::kIdTable[data.uiImageGroups[i].id]);
    EXPECT_EQ(engine->getUiImageGroups()[2 * i + 1], data.uiImageGroups[i].mask);
  }
}

TEST(ToolRoundTrip, TheInspectorAcceptsWhatTheEngineWritesAndTheEngineReadsItsFixtures) {
  enginetest::Folders folders;
  savefile::Settings settings;
  // An older version, so the payload is written as it is, without a container.
  settings.version = 138;
  settings.hints = false;
  settings.slots[6] = {std::string("Gus"), true};
  std::vector<uint8_t> payload = savefile::encodeSettings(settings);
  ASSERT_TRUE(host::writeFileReplacing((folders.documents() / "vroxset").string(),
                                       std::string(payload.begin(), payload.end())));
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_HINTS), 0);
  ASSERT_NE(engine->getSlotName(6), nullptr);
  EXPECT_EQ(engine->getSlotName(6)->toUtf8(), "Gus");

  engine->setHintShown(12);
  ASSERT_TRUE(engine->saveGame());
  // No slot was selected, so the game went to slot 0. Both files are inspected, each by the kind
  // that its name stands for.
  for (const char* name : {"vroxset", "vroxdat0"}) {
    std::string file = host::readWholeFile((folders.documents() / name).string()).value_or("");
    savefile::Report report = savefile::inspect(bytesOf(file), *savefile::kindForName(name));
    std::string text;
    for (const std::string& line : report.lines) text += line + "\n";
    // The inspector's own lines are added to the failure message, so a refused file explains
    // itself.
    EXPECT_TRUE(report.ok) << name << "\n" << text;
  }
}

}  // namespace
