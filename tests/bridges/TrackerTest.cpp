// The game event tracker: its name tables letter for letter, numbers outside them, and
// the events each report sends from the game's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/LogServer.h"
#include "BridgesTestSupport.h"
#include "bridges/SpywareEventTracker.h"
#include "game/assets/LocalizationManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/String.h"

using bridgetest::BridgeTest;
using Record = QZSpywareManager::Record;
using Table = SpywareEventTracker::Table;
using midp::ReferenceCountedPointer;

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace trackertest {

SpywareEventTracker* tracker() { return SpywareEventTracker::getInstance(); }

// "id:value1[,value2]" per record.
std::vector<std::string> lines(const std::vector<Record>& records) {
  std::vector<std::string> out;
  // Whether value2 is printed depends on key2, not on the text being empty: a record with key2 0
  // ends after value1, so event 228 with an empty value1 reads "228:". key1 does not show here; a
  // test that cares about it must look at the record.
  for (const auto& r : records)
    out.push_back(std::to_string(r.eventId) + ":" + r.value1 + (r.key2 ? "," + r.value2 : std::string()));
  return out;
}

// The tracker is a single shared object that outlives each test, so it is reset both before and
// after; otherwise a remembered screen, place or person would carry into the next test.
class TrackerTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    tracker()->resetForTesting();
  }
  void TearDown() override {
    // The fixture lets go of its engine before the tracker is reset and before the base fixture is
    // torn down.
    engine = nullptr;
    tracker()->resetForTesting();
    BridgeTest::TearDown();
  }
  // An engine over the sample game data, current slot 0 named "Ann".
  ZibState& startEngine() {
    // The data file has to be in the bundle before the engine is created over it. Overwriting lets
    // the copy succeed when the file is already there.
    std::filesystem::create_directories(bundle / "res");
    std::filesystem::copy_file(ZIBS_GAMEDATA_FILE, bundle / "res" / "zibsdata.bin",
                               std::filesystem::copy_options::overwrite_existing);
    engine = AppEngine::create(nullptr);
    EXPECT_EQ(AppEngine::getInstance(), engine.get());
    ReferenceCountedPointer<midp::String> name(midp::String::fromUtf8("Ann"));
    engine->setCurrentSlotName(name.get());
    // Anything logged while the engine was being set up is dropped, so a test's expected list
    // starts with its own first call.
    ResetLoggedServerEventsForTesting();
    // The state belongs to the engine: the reference is good only while the fixture holds it.
    return *engine->getZibState();
  }
  midp::ReferenceCountedPointer<AppEngine> engine;
};

}  // namespace trackertest

using namespace trackertest;

// The odd spellings are part of what is checked: correcting COMPAINSLEEP or RECIPIES in a table
// would change the text that is sent, and fails here.
TEST_F(TrackerTest, NameTablesKeepTheirSizesAndSpellingsAndRefuseOtherNumbers) {
  const struct {
    Table table;
    int32_t size;
    int32_t index;
    const char* name;
  } rows[] = {{Table::Careers, 5, 4, "CRIMINAL"},
              {Table::LifetimeWishes, 6, 5, "CRAZY"},
              {Table::Traits, 20, 2, "GSOH"},
              {Table::Houses, 14, 13, "TOWN"},
              {Table::Dreams, 75, 74, "DEMO_EXPLORE_WORLD"},
              {Table::Actions, 173, 63, "COMPAINSLEEP"},
              {Table::Actions, 173, 168, "SHOP_RECIPIES"},
              {Table::Actions, 173, 172, "EDITZIB"},
              {Table::Walls, 47, 22, "PALACIAL_BATHROOM"},
              {Table::Walls, 47, 29, "SET_IT_TRISKO_WHITE_STONES"},
              {Table::Walls, 47, 30, "SET_IT_TRISKO_STONE_MEDLEY"},
              {Table::Floors, 41, 23, "TROPICAL_MOZAIC"},
              {Table::Floors, 41, 40, "MOP_NO_MORE"}};
  for (const auto& row : rows) {
    EXPECT_EQ(SpywareEventTracker::tableSize(row.table), row.size);
    EXPECT_STREQ(SpywareEventTracker::tableName(row.table, row.index), row.name);
    // Valid indexes run from 0 to size - 1. The first number past the end and -1 both give null,
    // so a caller must test the name before using it.
    EXPECT_EQ(SpywareEventTracker::tableName(row.table, row.size), nullptr);
    EXPECT_EQ(SpywareEventTracker::tableName(row.table, -1), nullptr);
  }

  tracker()->trackDreamFulfilled(52);
  tracker()->trackAction(0);
  tracker()->trackWallpaperBought(46);
  tracker()->trackFloorBought(0);
  tracker()->trackHouse(0, true);
  EXPECT_EQ(lines(sent()), (std::vector<std::string>{"252:WOOHOO", "257:IDLE", "244:INSIDES",
                                                     "243:GRAPE_SHAG", "253:PLAYER_HOME"}));

  // Outside a table: nothing sent, one log line each.
  ResetLoggedServerEventsForTesting();
  testsupport::LogCapture log;
  // The bad numbers sit right at the edges: 75, 173, 47 and 14 equal their tables' sizes, and -1
  // is tried on actions and floors. Six calls, hence six refusals below.
  tracker()->trackDreamFulfilled(75);
  tracker()->trackAction(-1);
  tracker()->trackAction(173);
  tracker()->trackWallpaperBought(47);
  tracker()->trackFloorBought(-1);
  tracker()->trackHouse(14, false);
  EXPECT_TRUE(sent().empty());
  int refusals = 0;
  for (const std::string& line : log.lines())
    refusals += line.find("is not in its table") != std::string::npos;
  EXPECT_EQ(refusals, 6);
}

TEST_F(TrackerTest, OptionsScreensAndMiniGames) {
  // Seven options give only four events. The single "off" belongs to 2102 and arrives as 222, so
  // 221 comes from 2100 or 2101 while the other stays silent, and the four after 2102 give just
  // 223 and 224 between them.
  for (int option : {2100, 2101, 2102, 2103, 2104, 2105, 2106})
    tracker()->trackOptionChanged(option, option != 2102);
  ReferenceCountedPointer<midp::String> build(midp::String::fromUtf8("build mode"));
  ReferenceCountedPointer<midp::String> fridge(midp::String::fromUtf8("FRIDGE"));
  tracker()->trackScreen(build.get());
  tracker()->trackScreen(fridge.get());
  // Takes no name of its own: event 248 carries the one from the latest trackScreen, here FRIDGE,
  // and no current screen is left afterwards.
  tracker()->trackScreenWithText();
  EXPECT_EQ(tracker()->getCurrentScreen(), nullptr);
  ReferenceCountedPointer<midp::String> fishing(midp::String::fromUtf8("fishing"));
  ReferenceCountedPointer<midp::String> cancel(midp::String::fromUtf8("cancel"));
  tracker()->trackEvent249(fishing.get());
  tracker()->trackMiniGameResult(fishing.get(), false, cancel.get());
  tracker()->trackProgressReset();
  EXPECT_EQ(lines(sent()),
            (std::vector<std::string>{"221:on", "222:off", "223:on", "224:on", "246:build mode", "246:FRIDGE",
                                      "248:FRIDGE", "249:fishing", "251:fishing,cancel", "228:"}));
}

TEST_F(TrackerTest, ANewPersonSendsItsWholeSequence) {
  ZibState& state = startEngine();
  // The values are all different, so a swapped slot shows up in the expected list. Slot 1 gives
  // 236:3, slots 2 and 3 give 232:4,5, slot 4 gives 234:6, slots 5 and 6 give 233:7,8, slots 7 and
  // 8 give 237:9,10, slots 9 and 10 give 238:11,12, and slots 11 and 12 give 441:13,14, which is
  // sent ahead of 234.
  const int32_t look[13] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int slot = 0; slot < 13; ++slot) state.setPlayerAppearanceValue(slot, look[slot]);
  // Wish 2 is the HATEFUL of event 239.
  state.setLifetimeWish(2);
  const int32_t traitSlots = state.getTraitSlotCount(0);
  // With fewer than five slots the traits 0, 3, 6, 9 and 12 added below would not all fit.
  ASSERT_GE(traitSlots, 5);
  for (int i = 0; i < 5; ++i) state.addPlayerTrait(i * 3);
  std::vector<std::string> traits;
  // The names are read back slot by slot from the state, so the test relies on the tracker
  // following slot order and not on where addPlayerTrait puts each one.
  for (int i = 0; i < 5; ++i)
    traits.push_back(std::string("240:") +
                     SpywareEventTracker::tableName(Table::Traits, state.getTrait(0, i)));

  // False means a new person: event 241 and the full sequence. True means an edit: event 242 and
  // only what differs from the remembered person.
  tracker()->trackZibCreated(false);
  std::vector<std::string> expected = {"241:Ann,0", "226:Ann,0", "235:female", "236:3",
                                       "232:4,5",   "441:13,14", "234:6",      "233:7,8",
                                       "237:9,10",  "238:11,12", "239:HATEFUL"};
  expected.insert(expected.end(), traits.begin(), traits.end());
  EXPECT_EQ(lines(sent()), expected);
}

TEST_F(TrackerTest, AnEditSendsOnlyTheChangedPairs) {
  ZibState& state = startEngine();
  // Takes the look that later edits are compared with, so it has to come before the changes.
  tracker()->rememberZib();
  tracker()->trackZibCreated(true);
  EXPECT_EQ(lines(sent()), std::vector<std::string>{"242:Ann,0"}) << "nothing changed";

  ResetLoggedServerEventsForTesting();
  // The old values are read before they are overwritten. Slot 12 is the second half of pair 441
  // and slot 7 the first half of pair 237; a pair is sent whole, with its unchanged half as it
  // stands.
  const int32_t was12 = state.getAppearanceValue(0, 12), was7 = state.getAppearanceValue(0, 7);
  state.setPlayerAppearanceValue(12, was12 + 1);
  state.setPlayerAppearanceValue(7, was7 + 2);
  tracker()->trackZibCreated(true);
  const std::string pair441 =
      "441:" + std::to_string(state.getAppearanceValue(0, 11)) + "," + std::to_string(was12 + 1);
  const std::string pair237 =
      "237:" + std::to_string(was7 + 2) + "," + std::to_string(state.getAppearanceValue(0, 8));
  EXPECT_EQ(lines(sent()), (std::vector<std::string>{"242:Ann,0", pair441, pair237}));
}

TEST_F(TrackerTest, CareerPlayTimeAndSessionEvents) {
  ZibState& state = startEngine();
  ASSERT_EQ(state.getCareer(0), -1) << "a new game's player has no career";
  // Career -1 is sent as "unemployed" with no level. This direct call accounts for the first 256;
  // the three setCareer calls below send the others on their own.
  tracker()->trackCareer(state.getCareer(0), state.getCareerLevel(0));
  // The simulation reports each change of the player's career itself: the career with its
  // level, and "unemployed" once the player quits or is fired.
  state.setCareer(2, 1);
  state.setCareer(2, 2);
  state.setCareer(-1, 0);
  tracker()->trackGameLoaded();
  // 65,400 ms is reported as 65: whole seconds, with the rest cut off. The second 230 also says
  // 65, so sending the time does not restart the count.
  advanceMs(65'400);
  tracker()->trackSessionEvent();
  ReferenceCountedPointer<midp::String> repair(midp::String::fromUtf8("repair"));
  tracker()->trackNamedEvent(repair.get());
  tracker()->trackMenuEvent();
  const auto records = sent();
  EXPECT_EQ(lines(records), (std::vector<std::string>{"256:unemployed", "256:POLITICS,1", "256:POLITICS,2",
                                                      "256:unemployed", "229:Ann,0", "231:Ann", "230:65",
                                                      "255:Ann,repair", "230:65", "442:Ann,0"}));
  // Record 6 is the first 230. Its key is checked apart because the text lines leave key1 out.
  EXPECT_EQ(records[6].key1, QZSpywareManager::KEY_SECONDS);
}

// The home's purchases reach the tracker from the town itself, as the player buys: an
// object bought into a slot, a floor and a wall covering applied to a room; a covering only
// tried on (not stored) sends nothing.
TEST_F(TrackerTest, TheHomesPurchasesAreSentAsThePlayerBuys) {
  startEngine();
  ZibWorld* world = engine->getZibWorld();
  ASSERT_TRUE(world);
  // Furnishing the home sends no purchase events, as the expected list holds only the five
  // purchases made below.
  world->resetForNewGame();  // a new game's furnished first home
  ASSERT_GT(world->getHomeRoomCount(), 0);
  // A tile is 1 << 21 wide and 0x100000 is half of that, so this is the middle of tile 5:
  // 10,485,760 + 1,048,576 = 11,534,336.
  const int32_t tileCentre = (5 << 21) + 0x100000;
  EXPECT_GE(world->buyObject(55, tileCentre, tileCentre, 0), 0);
  // The last argument says whether the covering is stored. Floor 3 is tried on here and stored two
  // lines later, yet EMERALD_STARS is sent once.
  world->setRoomFloor(0, 3, false);
  world->setRoomWall(0, 3, false);
  world->setRoomFloor(0, 3, true);
  world->setRoomWall(0, 29, true);
  world->setRoomFloor(0, 40, true);
  world->setRoomWall(0, 46, true);
  EXPECT_EQ(lines(sent()), (std::vector<std::string>{"247:CHAIR_DINING_CHEAP", "243:EMERALD_STARS",
                                                     "244:SET_IT_TRISKO_WHITE_STONES", "243:MOP_NO_MORE",
                                                     "244:INSIDES"}));
}

namespace {
// A game scene that stays idle: only its map kind matters to the tracker.
class IdleGameScene : public SceneGame {
 public:
  using SceneGame::SceneGame;
  // The real scene reports its place when it starts and ends. With both emptied, the only 253 and
  // 254 events are those the test asks for.
  void start(int32_t) override {}
  void end(int32_t, int32_t) override {}
};
}  // namespace

TEST_F(TrackerTest, LocationsAreSentOnEnteringAndLeavingByMapKind) {
  startEngine();
  engine->setSceneFactory([](AppEngine* app, int32_t) -> Scene* { return new IdleGameScene(app); });
  ASSERT_TRUE(engine->performSceneChange(2, 0));
  SceneGame* scene = engine->getSceneGame();
  ASSERT_NE(scene, nullptr);
  // Taken from the table, so this test does not depend on how house 1 is spelled.
  const std::string house = SpywareEventTracker::tableName(Table::Houses, 1);
  const struct {
    const char* name;
    int32_t mapKind, outdoor, house;
    std::vector<std::string> expected;  // entered, then left
  } cases[] = {
      {"town", SceneGame::MAP_TOWN, -1, 0, {"253:TOWNMAP", "254:TOWNMAP"}},
      {"lakeside", SceneGame::MAP_ZOOM, 4, 0, {"253:LAKESIDE", "254:LAKESIDE"}},
      {"streetside", SceneGame::MAP_ZOOM, 183, 0, {"253:STREETSIDE", "254:STREETSIDE"}},
      {"another outdoor place", SceneGame::MAP_ZOOM, 7, 0, {}},
      {"house 1", SceneGame::MAP_HOUSE, -1, 1, {"253:" + house, "254:" + house}},
      {"a house outside the table", SceneGame::MAP_HOUSE, -1, 999, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLoggedServerEventsForTesting();
    scene->setMapKind(c.mapKind);
    engine->setCurrentHouse(c.house);
    // A case with -1 leaves the earlier outdoor place set: house 1 runs with place 7 still current
    // and must report the house all the same.
    if (c.outdoor >= 0) engine->setOutdoorLocation(c.outdoor);
    tracker()->trackLocationEntered();
    tracker()->trackLocationLeft();
    // Leaving clears the place, so a second leave sends nothing and the kind is back to -1. The
    // cases that enter an unknown place end the same way.
    tracker()->trackLocationLeft();  // nothing entered any more
    EXPECT_EQ(lines(sent({253, 254})), c.expected);
    EXPECT_EQ(tracker()->getLocationKind(), -1);
  }
}

// The game scene itself reports its place as it starts and as it ends: the home, then the
// town map it leaves for.
TEST_F(TrackerTest, TheGameSceneReportsItsPlaceAsItStartsAndEnds) {
  startEngine();
  engine->setCurrentHouse(0);
  ASSERT_TRUE(engine->performSceneChange(2, -1));
  EXPECT_EQ(lines(sent({253, 254})), (std::vector<std::string>{"253:PLAYER_HOME"}));
  // The log is not cleared between the two changes, so the second list repeats the first entry.
  // The old scene's 254 comes before the new scene's 253.
  ASSERT_TRUE(engine->performSceneChange(2, 98));
  EXPECT_EQ(lines(sent({253, 254})), (std::vector<std::string>{"253:PLAYER_HOME", "254:PLAYER_HOME", "253:TOWNMAP"}));
  EXPECT_EQ(tracker()->getLocationKind(), 2);
}

TEST_F(TrackerTest, TheLanguageIsSentAsItsShortCode) {
  for (const char* folder : {"en.lproj", "fr_FR.lproj", "es_ES.lproj", "zh_CN.lproj", "de.lproj"})
    std::filesystem::create_directories(bundle / folder);
  // Dropped once the folders exist, so the manager made by the next getInstance starts with all
  // five languages in place.
  midp::LocalizationManager::resetInstance();
  const struct {
    const char* language;
    const char* sent;
  } cases[] = {{"fr_FR", "fr"}, {"es_ES", "es"}, {"zh_CN", "zh"}, {"de", "de"}, {"en", "en"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ResetLoggedServerEventsForTesting();
    ReferenceCountedPointer<midp::String> code(midp::String::fromUtf8(c.language));
    midp::LocalizationManager::getInstance()->setCurrentLanguage(code.get());
    // The code sent is the part before the underscore: fr_FR goes out as "fr", while "de" has none
    // and goes out unchanged.
    tracker()->trackLanguageChanged();
    EXPECT_EQ(lines(sent({SpywareEventTracker::EVENT_LANGUAGE})), std::vector<std::string>{std::string("225:") + c.sent});
  }
  // One for each call above; setting the language adds nothing by itself, and clearing the event
  // log does not touch this count.
  EXPECT_EQ(tracker()->getLanguageChangeCount(), 5);
  // Keeps later tests from inheriting a manager set up with this test's folders and language.
  midp::LocalizationManager::resetInstance();
}
