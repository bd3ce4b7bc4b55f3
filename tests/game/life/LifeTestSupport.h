#pragma once
// Shared by the simulation tests: the sample game data compiled in memory (the same
// sources and symbol table as the bundle) and a ZibState read from bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameDataJson.h"
#include "GameDataModel.h"
#include "game/life/MappedIds.h"
#include "game/life/ZibState.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace lifetest {

constexpr int32_t ONE = 65536;
inline int32_t fx(double v) { return static_cast<int32_t>(v * 65536.0); }

inline const contentc::GameData& sampleData() {
  static const contentc::GameData data = [] {
    contentc::GameData d;
    contentc::TextTable texts;
    std::string error;
    bool ok = contentc::loadGameDataSources(ZIBS_GAMEDATA_SOURCES_DIR, d, texts, error);
    EXPECT_TRUE(ok) << error;
    return d;
  }();
  return data;
}

// Writes data against the symbol table the program was built with, so every ref
// resolves to the value the data holds (a value outside the table fails the write).
inline std::vector<uint8_t> compile(const contentc::GameData& data, bool checked = true) {
  contentc::SymbolTable symbols;
  symbols.values.assign(MAPPED_IDS, MAPPED_IDS + MAPPED_ID_COUNT);
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = checked ? contentc::writeGameData(data, symbols, bytes, error)
                    : contentc::writeGameDataUnchecked(data, symbols, bytes, error);
  EXPECT_TRUE(ok) << error;
  return bytes;
}

inline midp::DataInputStream* streamOver(const std::vector<uint8_t>& bytes) {
  return new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
}

inline std::unique_ptr<ZibState> stateFrom(AppEngine* app, const std::vector<uint8_t>& bytes) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(bytes));
  return std::make_unique<ZibState>(app, in.get());
}

// A new game on the sample data.
class SampleStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.setRandomSeed(7);
    state = stateFrom(&app, compile(sampleData()));
    ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
  }
  AppEngine app;
  std::unique_ptr<ZibState> state;
};

}  // namespace lifetest
