#pragma once
// Shared by the simulation tests: the sample game data compiled in memory (the same
// sources and symbol table as the bundle) and a ZibState read from bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameDataJson.h"
#include "GameDataModel.h"
#include "game/assets/AnimData2D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/ModelManager.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "game/life/MapObjectZib.h"
#include "game/life/MappedIds.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "support/TestSupport.h"

namespace lifetest {

constexpr int32_t ONE = 65536;

// Persons of the sample data the tests name.
enum SamplePerson : int32_t { RUTH = 1, BERNIE = 2, KIA = 3, JACK = 4, MARCEL = 5, TOM = 9 };
// Action ids (positions in the action table).
enum SampleAction : int32_t {
  SCOLD = 23,
  GREET = 30,
  GREET_COLDLY = 32,
  QUEST_RUTHBIN = 33,
  CHAT = 66,
  TALKABOUTWORK = 69,
  TELLJOKE = 78,
  FLIRT = 83,
  PICKUPLINE = 84,
  DEVIANTDANCE = 85,
  PROPOSE = 89,
  MARRY = 90,
  COMPLIMENTHOUSE = 92,
  INSULT = 94,
  SLAP = 97,
  FART = 98,
  CALLOVER = 99,
  BREAKUP = 100,
  ASKTOMOVEIN = 102,
  ASKTOMOVEOUT = 103,
  ASKFORRAISE = 104,
  SAYGOODBYE = 106,
  ASKTOLEAVE = 108,
  WAKEUP = 109,
  WATCHSLEEP = 110,
  WALKTO = 111,
  REPAIR = 115,
  LONGSLEEP = 127,
  WATCHTV_OFF = 134,
  WATCHTV_ON = 135,
  SWITCHTOCOMEDY = 136,
  SWITCHTOACTION = 137,
  TURNON_TV = 140,
  TURNOFF_TV = 141,
  CALLCHAT = 147,
  CALLINVITE = 148,
  JOBSEARCH = 150,
  GETJOB = 152,
  OPEN = 161,
  KNOCK = 162,
  BARGEIN = 163,
  MEET = 165,
  VISIT = 166,
  SHOP = 167
};
// A key event's data for a scene: the pressed bits first of its three values.
inline midp::array<int32_t> keyBits(int32_t bits) {
  midp::array<int32_t> d(3);
  d[0] = bits;
  return d;
}

inline int32_t fx(double v) { return static_cast<int32_t>(v * 65536.0); }

// Random numbers the test decides: each draw takes the next scripted value (the range's
// low end once the script is used up) and is counted.
struct ScriptedRandom {
  std::deque<int32_t> values;
  int32_t draws = 0;
  void attach(ZibState& state) { state.setRandomSource(&ScriptedRandom::next, this); }
  static int32_t next(void* self, int32_t low, int32_t) {
    auto* s = static_cast<ScriptedRandom*>(self);
    ++s->draws;
    if (s->values.empty()) return low;
    int32_t v = s->values.front();
    s->values.pop_front();
    return v;
  }
};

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

// The bundle's game data file: the simulation sections followed by the town's catalogue
// and houses, so items, recipes and object types are there too.
inline const std::vector<uint8_t>& bundleBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
    EXPECT_TRUE(in) << ZIBS_GAMEDATA_FILE;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// A new game on the bundle's data with the game scene current, driving that state: the
// scene's requests (messages, tickers, dialogs) are recorded for the tests to read.
class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.setRandomSeed(7);
    midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(bundleBytes()));
    state = std::make_unique<ZibState>(&app, &world, in.get());
    ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
    ASSERT_TRUE(world.isCatalogueLoaded());
    ASSERT_TRUE(app.performSceneChange(2, -1));
    game = app.getSceneGame();
    ASSERT_NE(game, nullptr);
    game->setSimulation(state.get());
  }
  void TearDown() override {
    if (game) game->setSimulation(nullptr);
  }
  // Ticks the scene in 16 ms frames with the engine's fade and paint until its map has
  // loaded (at most 2000 frames), then until the fade is over.
  void tickUntilLoaded() {
    for (int32_t i = 0; i < 2000 && !game->isLoaded(); ++i) {
      game->update(16);
      app.advanceFade(16);
      app.paint(nullptr);
    }
    for (int32_t i = 0; i < 200 && app.isFading(); ++i) {
      app.advanceFade(16);
      app.paint(nullptr);
    }
  }
  // Moves the clock forward to game minute t (never back).
  void advanceTo(int32_t t) {
    int32_t minutes = t - state->getTime();
    ASSERT_GE(minutes, 0);
    if (minutes > 0) state->advanceClock(minutes * 1000 + 1);
    ASSERT_EQ(state->getTime(), t);
  }
  // A map object of a type at a tile, added to the scene; a person when type is 0 or 1
  // (slot = person index).
  template <class T = MapObject>
  T* place(int32_t type, int32_t tileX, int32_t tileY, int32_t slot = -1, int32_t facing = 0) {
    T* o = new T(&app);
    o->init(type, ZibWorld::tileCenterX(tileX), 0, ZibWorld::tileCenterY(tileY), facing, slot);
    game->addMapObject(o);
    return o;
  }
  MapObjectZib* placeZib(int32_t person, int32_t tileX = 0, int32_t tileY = 0) {
    return place<MapObjectZib>(person == 0 ? 0 : 1, tileX, tileY, person);
  }
  // Reads a 3D animation table (the bundle's anim3d.bin), so posture animations pose the
  // persons.
  void readAnimationTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    midp::ReferenceCountedPointer<midp::DataInputStream> stream(streamOver(bytes));
    ASSERT_TRUE(app.get3DData()->read(stream.get()));
  }
  // What the overlay draws with: the UI renderer's sprites and the 2D animations of the
  // bundle at `bundle` (its timings and frames).
  void readOverlayData(const std::string& bundle) {
    app.getUiRenderer()->loadData();
    std::ifstream in(bundle + "/res/animdata.bin", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    midp::ReferenceCountedPointer<midp::ByteArrayInputStream> stream(
        new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(app.getAnimData2D()->readAnimations(stream.get()));
  }
  // The scene's first map object of a type (null: none).
  MapObject* find(int32_t type) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      if (game->getMapObjects()->elementAt(i)->getType() == type) return game->getMapObjects()->elementAt(i);
    return nullptr;
  }
  // Takes every map object off the scene and lets them go.
  void removeAllMapObjects() {
    if (!game) return;
    while (game->getMapObjects()->size() > 0)
      game->removeMapObject(game->getMapObjects()->elementAt(game->getMapObjects()->size() - 1));
    game->updateMapObjects(0);
  }
  int32_t requestCount(const char* what) const {
    int32_t n = 0;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) ++n;
    return n;
  }
  testsupport::HeldClock heldClock;
  AppEngine app;
  ZibWorld world{&app};
  std::unique_ptr<ZibState> state;
  SceneGame* game = nullptr;
};

#ifdef ZIBS_SAMPLE_BUNDLE
// The game scene on the sample bundle's own files: its directories (so the sprite atlas
// gives icons their widths), its 3D animation table and the overlay's 2D animations.
class BundleSceneTest : public GameSceneTest {
 protected:
  void SetUp() override {
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    readAnimationTable(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/anim3d.bin");
    if (HasFatalFailure()) return;
    readOverlayData(ZIBS_SAMPLE_BUNDLE);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    host::setDirectoryRoots(previous);
  }
  host::DirectoryRoots previous;
};
#endif

// Runs check (language, text manager) with the texts of the bundle in bundleDir, once for
// each language named.
template <typename Check>
void forEachBundleLanguage(const char* bundleDir, std::initializer_list<const char*> languages, Check check) {
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({bundleDir, previous.home});
  for (const char* language : languages) {
    SCOPED_TRACE(language);
    midp::LocalizationManager loc(host::bundleLocalizations(), new midp::String(language));
    midp::TextManager tm(&loc);
    tm.init();
    check(language, tm);
  }
  host::setDirectoryRoots(previous);
}

}  // namespace lifetest
