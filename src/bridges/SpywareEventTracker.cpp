/*
 * Turns game happenings into numbered telemetry records and hands them to QZSpywareManager.
 * Callers pass table indices or strings, or the code reads the slot, player and map from
 * AppEngine; indices become names through the constant tables, and numbers go out as text or
 * integers. Some calls work in order through state kept in the single tracker: loading a game
 * starts the clock for play time, remembering the player comes before reporting an edit, and
 * entering a location or opening a screen stores what the matching leave or close call later
 * sends. Counters beside that state record calls for tests and have no effect on what is sent.
 */
#include "bridges/SpywareEventTracker.h"

#include <iterator>
#include <string>

#include "bridges/QZSpywareManager.h"
#include "game/assets/LocalizationManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/System.h"

using midp::ReferenceCountedPointer;

namespace {

// The position in each of these tables is the game's own number for the entry, so career 0 is sent
// as "CULINARY" and career 4 as "CRIMINAL". Inserting, removing or reordering an entry shifts the
// name sent for every later number.
const char* const kCareers[] = {"CULINARY", "BUSINESS", "POLITICS", "BIOLOGY", "CRIMINAL"};
// Indexed by ZibState::getLifetimeWish, so wish 2 is sent as "HATEFUL". Valid numbers are 0 to 5.
const char* const kLifetimeWishes[] = {"JACKOFTRADES", "NICEGUY",       "HATEFUL",
                                       "PROMISCUOUS",  "MATERIALISTIC", "CRAZY"};
// Indexed by ZibState::getTrait, with valid numbers 0 to 19. trackZibCreated looks up five of
// these for a new person.
const char* const kTraits[] = {"SHY",          "OUTGOING",  "GSOH",         "NSOH",         "EASILYIMPRESSED",
                               "QUICKLYBORED", "BIGEGO",    "MODEST",       "MEAN",         "FRIENDLY",
                               "LAZY",         "ACTIVE",    "SLOPPY",       "NEAT",         "GENIUS",
                               "AIRHEAD",      "ECCENTRIC", "LIKESCOOKING", "LIKESFISHING", "LIKESGARDENING"};
// Indexed by the engine's current house number. The three player homes come first, so the numbers
// in the names lag behind the index: house 3 is "NPC_HOUSE_01", house 12 is "NPC_HOUSE_10" and 13
// is "TOWN".
const char* const kHouses[] = {
    "PLAYER_HOME",  "PLAYER_HOME_01", "PLAYER_HOME_02", "NPC_HOUSE_01", "NPC_HOUSE_02",
    "NPC_HOUSE_03", "NPC_HOUSE_04",   "NPC_HOUSE_05",   "NPC_HOUSE_06", "NPC_HOUSE_07",
    "NPC_HOUSE_08", "NPC_HOUSE_09",   "NPC_HOUSE_10",   "TOWN"};
// Indexed by the dream number given to trackDreamFulfilled; dream 5, for instance, is sent as
// "BUYSTOVE".
const char* const kDreams[] = {"TRYFISHING",
                               "TRYCOOKING",
                               "BUYFISHING",
                               "BUYGARDENING",
                               "BUYTOOLKIT",
                               "BUYSTOVE",
                               "BUYBATH",
                               "COOKING",
                               "FISHING",
                               "REPAIRING",
                               "MEETZIB",
                               "BEFRIENDZIB",
                               "HAVEROMANTIC",
                               "MAKEENEMY",
                               "LAUGHZIB",
                               "ANNOYZIB",
                               "INSULTZIB",
                               "CREEPZIBOUT",
                               "SLAPAZIB",
                               "GETAJOB",
                               "BUYSOMETHING",
                               "CATCHAFISH",
                               "CATCHATROUT",
                               "CATCHASALMON",
                               "CATCHACATFISH",
                               "REPAIRSOMETHING",
                               "NEWRECIPE",
                               "COOKSOMETHING",
                               "COOKCHEESETOAST",
                               "COOKSTEAK",
                               "COOKMINISTRONE",
                               "GROWSOMETHING",
                               "GROWCARROTS",
                               "GROWCORN",
                               "GROWTOMATO",
                               "WATCHTV",
                               "KICKTRASHCAN",
                               "SLEEPOTHERBED",
                               "USEOTHERSHOWER",
                               "USEOTHERTOILET",
                               "UPGRADECOUCH",
                               "UPGRADETV",
                               "ACCUMULATEKRENITS",
                               "CATCHFISH",
                               "HARVESTCROPS",
                               "STAYENTERTAINED",
                               "STAYFED",
                               "STAYRESTED",
                               "STAYCLEAN",
                               "MEETEVERYZIB",
                               "MAKEZIBJEALOUS",
                               "SLEEPINBEDS",
                               "WOOHOO",
                               "GETPROMOTED",
                               "CAREER",
                               "CRAZY_USETOILETS",
                               "CRAZY_USESHOWERS",
                               "CRAZY_CREEPOUT",
                               "CRAZY_WATCHSLEEP",
                               "PROMISCUOUS_ROMANTIC",
                               "PROMISCUOUS_WOOHOO",
                               "MATERIALISTIC_KRENITS",
                               "MATERIALISTIC_HOUSE",
                               "MATERIALISTIC_FURNITURE",
                               "NICEGUY_MARRIED",
                               "NICEGUY_LIKEME",
                               "HATEFUL_HATEME",
                               "HATEFUL_SLAPPEOPLE",
                               "HATEFUL_INSULTPEOPLE",
                               "HATEFUL_KICKTRASHCANS",
                               "JACKOFTRADES_TOPFISHING",
                               "JACKOFTRADES_TOPREPAIRING",
                               "JACKOFTRADES_TOPCOOKING",
                               "DEMO_MYSTERY",
                               "DEMO_EXPLORE_WORLD"};
// Indexed by the action number given to trackAction, from 0 for "IDLE". Some names, such as
// "WOOHOO", also occur among the dreams; the event number sent with the name tells the two apart.
const char* const kActions[] = {
    "IDLE",
    "IDLE_STAND",
    "LISTEN",
    "BLADDERTENSION",
    "BLADDERFAILURE",
    "IDLE_GOOD",
    "IDLE_BAD",
    "IDLE_HUNGRY",
    "IDLE_DEPRESSED",
    "PASSOUT",
    "BLADDEREXPLOSION",
    "IDLE_MINIGAMEFAIL",
    "IDLE_GOALCOMPLETE",
    "IDLE_CHAT",
    "IDLE_ANNOYED",
    "IDLE_JOY",
    "IDLE_LAUGH",
    "IDLE_NOTINTERESTED",
    "IDLE_TVRESPONSE_STANDING",
    "IDLE_TVRESPONSE_ACTION",
    "IDLE_TVRESPONSE_COMEDY",
    "IDLE_DANCING",
    "LAUGH",
    "SCOLD",
    "KICKOUT",
    "EVENT_KICKED_TRASHCAN",
    "EVENT_INAPPROPRIATE",
    "EVENT_BARGEIN",
    "EVENT_KNOCK",
    "EVENT_ROMANCING",
    "GREET",
    "GREET_WARMLY",
    "GREET_COLDLY",
    "QUEST_RUTHBIN",
    "QUEST_RUTHSLAP",
    "QUEST_CATFISH",
    "QUEST_FERTILIZER",
    "QUEST_JACKLAUGH",
    "QUEST_BEANS",
    "QUEST_TOMATO",
    "QUEST_SNAPPER",
    "QUEST_KIABIN",
    "QUEST_CHEESE",
    "QUEST_CARROTS",
    "QUEST_POTATO",
    "QUEST_FERTILIZER2",
    "QUEST_TUNA",
    "QUEST_SALMON",
    "QUEST_BERNIEBIN",
    "QUEST_BERNIEANNOY",
    "QUEST_BERNIESLAP",
    "QUEST_JACKBIN",
    "QUEST_JACKANNOY",
    "QUEST_JACKSLAP",
    "QUEST_SALMON2",
    "QUEST_EGG",
    "QUEST_STEAK",
    "QUEST_FISHINGKIT",
    "QUEST_BELLPEPPER",
    "QUEST_TROUT",
    "QUEST_HAM",
    "QUEST_MARCELBIN",
    "COMPLAINHUNGER",
    "COMPAINSLEEP",
    "APOLOGIZERUDENESS",
    "APOLOGIZECREEPY",
    "CHAT",
    "REVEALSECRET",
    "REMINISCE",
    "TALKABOUTWORK",
    "TALKCOOKING",
    "TALKFISHING",
    "TALKGARDENING",
    "TALKREPAIRING",
    "BOASTCOOKING",
    "BOASTFISHING",
    "BOASTGARDENING",
    "BOASTREPAIRING",
    "TELLJOKE",
    "TELLFLIRTYJOKE",
    "MAKESILLYFACE",
    "GOOFAROUND",
    "JOYBUZZER",
    "FLIRT",
    "PICKUPLINE",
    "DEVIANTDANCE",
    "EMBRACE",
    "KISS",
    "WOOHOO",
    "PROPOSEMARRIAGE",
    "GETMARRIED",
    "COMPLIMENTPERSONALITY",
    "COMPLIMENTHOUSE",
    "EXPRESSFONDNESS",
    "INSULT",
    "ARGUE",
    "HUMILIATE",
    "SLAP",
    "FART",
    "CALLOVER",
    "BREAKUP",
    "DIVORCE",
    "ASKTOMOVEIN",
    "ASKTOMOVEOUT",
    "ASKFORRAISE",
    "QUITJOB_BOSS",
    "SAYGOODBYE",
    "DISMISSRUDELY",
    "ASKTOLEAVE",
    "WAKEUP",
    "WATCHSLEEP",
    "WALKTO",
    "GOTOMAP",
    "ADMIRE",
    "CLEAN",
    "REPAIR",
    "PLANT",
    "TALKTO",
    "TEND",
    "HARVEST",
    "UPROOT",
    "HAVEBATH",
    "HAVESHOWER",
    "WASHHANDS",
    "USETOILET",
    "USETOILET_STANDING",
    "SLEEP",
    "LONGSLEEP",
    "NAP",
    "RELAX_BED",
    "RELAX_COUCH",
    "SNACK",
    "MAKEMEAL",
    "MAKECOFFEE",
    "WATCHTV_OFF",
    "WATCHTV_ON",
    "SWITCHTOCOMEDY",
    "SWITCHTOACTION",
    "STEREO_SWITCH",
    "STEREO_MEDIAPICKER",
    "TURNON_TV",
    "TURNOFF_TV",
    "TURNON_REMOTE",
    "TURNOFF_REMOTE",
    "TURNAUTO_REMOTE",
    "TURNON",
    "TURNOFF",
    "CALLCHAT",
    "CALLINVITE",
    "UPGRADEHOUSE",
    "JOBSEARCH",
    "PLAYQWENX",
    "GETJOB",
    "QUITJOB",
    "SIT_BED",
    "SIT_COUCH",
    "SIT_CHAIR",
    "READBOOK",
    "KICKOVER",
    "CLEANUP",
    "MOPUP",
    "OPEN",
    "KNOCK",
    "BARGEIN",
    "GOFISHING",
    "MEET",
    "VISIT",
    "SHOP",
    "SHOP_RECIPIES",
    "BUYEATINMEAL",
    "GOTOWORK",
    "GOHOME",
    "EDITZIB",
};
// Wall and floor patterns are numbered separately: pattern 3 is "ART_NOUVEAU" here but
// "EMERALD_STARS" in kFloors. A pattern number therefore has to reach the tracking call of its own
// kind.
const char* const kWalls[] = {
    "WEATHERED_PANEL",
    "WINTER_PANEL",
    "CLASSIC_LIBRARY_DARK_OAK",
    "ART_NOUVEAU",
    "ART_NOUVEAU_STRIPY_COAT",
    "EAST_MEETS_WEST_DARK_OAK",
    "VICTORIAN_ABODE",
    "MARSEILLE_EMPIRICAL_BLUE",
    "GARAGE_ROCK_EXPOSED",
    "INDUSTRIAL_BRICK_INTERIOR",
    "DEN_TEAK",
    "PANEL_PALE_OAK",
    "CANDY_STRIPES",
    "PARLOUR_PINK",
    "MARSEILLE_REVOLUTION_RED",
    "MODERN_CIRCLES_RED",
    "MODERN_CIRCLES_BLUE",
    "DEN_DARK_OAK",
    "PANEL_DARK_OAK",
    "GLASSBRICK_SKIRT_TAN",
    "RED_BORDELLO_DARK_OAK",
    "COTTAGE_CREAM",
    "PALACIAL_BATHROOM",
    "ROCKY_ROAD",
    "JUST_A_BATHROOM_WALL",
    "BLUE_DECO_PANEL",
    "CANDY_LANE",
    "OUTDOOR_BRICK",
    "TIKI_DARK_BAMBOO",
    "SET_IT_TRISKO_WHITE_STONES",
    "SET_IT_TRISKO_STONE_MEDLEY",
    "WEATHERBOARDS_NATURAL",
    "WEATHERBOARDS_WHITE",
    "BLUESTONE_WHITE",
    "STUCCO_IN_FLORENCE",
    "SHINGLES_WITH_SANDSTONE_WHITE",
    "SANDSTONE_BROWN",
    "SANDSTONE_SMALL",
    "SANDSTONE_HOLDING_UP",
    "BLUESTONE_BLUE",
    "MIDDLE_AGE_ROCKS",
    "DAMASK_OF_SANITY",
    "EUCLIDS_GLIDING_REFLECTIONS",
    "KOSTRAVI_BASEMENT_BRICKS",
    "FUTURISM_CLASS_IS_OVER",
    "DARK_AS_A_DUNGEON",
    "INSIDES",
};
// Indexed by the pattern given to trackFloorBought. The array's length is the upper bound of the
// check, so a new floor is sent only once it has an entry here.
const char* const kFloors[] = {
    "GRAPE_SHAG",
    "TEAL_SHAG",
    "CLASSIC_LIBRARY",
    "EMERALD_STARS",
    "BLUE_BREEZE",
    "WAY_OUT",
    "CHOCOLATE_SHAG",
    "RED_SHAG",
    "TAN_SHAG",
    "MUDDY_GRASS",
    "FRESH_MOWED_GRASS_NORTH",
    "FRESH_MOWED_GRASS_WEST",
    "RED_EARTH_GLAZE",
    "BLUE_SLATE",
    "TERRA_COTTAGE",
    "MARBLE_DIAMONDS",
    "TEAL_DIAMONDS",
    "BATH",
    "BLACK_GRANITE",
    "LITTLE_GREEN_GLAZE",
    "STUCCO",
    "CRAZY_PAVER",
    "LILAC_FLOWER",
    "TROPICAL_MOZAIC",
    "GREEN_MARBLE_WHITE_SECTION",
    "BROWN_MARBLE_SECTION",
    "GREEN_MARBLE",
    "BLACK_MARBLE",
    "ANDALUSIA_MARBLE_COMBO_WHITE",
    "ANDALUSIA_MARBLE_COMBO_GREEN",
    "PINE_FLOOR",
    "PINE_STAIN",
    "CEDAR_JIGSAW",
    "EXOTIC_JIGSAW",
    "DEEP_OAK",
    "HARD_ROCK",
    "BLACK_CONCRETE_OF_MY_SOUL",
    "ALSATIAN_PLUSH_PILE",
    "UNSTAINABLE_FOUNDATION",
    "THE_FUTURE_IN_FOUR_DIRECTIONS",
    "MOP_NO_MORE",
};

// A view of one name table: it points at the static arrays and owns nothing, so it can be returned
// and copied by value. The label is used only in the log line for a rejected index.
struct NameTable {
  const char* label;
  const char* const* names;
  int32_t size;
};

// Takes the array by reference so that the compiler deduces N. The size thus follows the
// initialiser by itself: kCareers gives 5, and adding an entry needs no second edit.
template <size_t N>
constexpr NameTable table(const char* label, const char* const (&names)[N]) {
  return {label, names, static_cast<int32_t>(N)};
}

// The single place that ties a Table value to its array. A new enumerator needs a case here,
// otherwise it gets the empty table at the end.
NameTable tableOf(SpywareEventTracker::Table t) {
  switch (t) {
    case SpywareEventTracker::Table::Careers:
      return table("career", kCareers);
    case SpywareEventTracker::Table::LifetimeWishes:
      return table("lifetime wish", kLifetimeWishes);
    case SpywareEventTracker::Table::Traits:
      return table("trait", kTraits);
    case SpywareEventTracker::Table::Houses:
      return table("house", kHouses);
    case SpywareEventTracker::Table::Dreams:
      return table("dream", kDreams);
    case SpywareEventTracker::Table::Actions:
      return table("action", kActions);
    case SpywareEventTracker::Table::Walls:
      return table("wall covering", kWalls);
    case SpywareEventTracker::Table::Floors:
      return table("floor covering", kFloors);
  }
  // Reached only for a value that has no case. Size 0 makes tableName refuse every index, so the
  // null array is not read.
  return {"", nullptr, 0};
}

QZSpywareManager* spy() { return QZSpywareManager::getInstance(); }

// Copies the text into a std::string, so the result does not depend on the midp::String staying
// alive. Null becomes an empty value, which lets callers send a record without testing the pointer
// first.
std::string trackerText(midp::String* text) { return text ? text->toUtf8() : std::string(); }

// The name of the slot being played, or empty when there is no engine or the slot has no name
// object.
std::string slotName() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? trackerText(engine->getCurrentSlotName()) : std::string();
}

// The slot number as text, because it travels as the second value of string records. Without an
// engine it is "0".
std::string slotNumber() {
  AppEngine* engine = AppEngine::getInstance();
  return std::to_string(engine ? engine->getCurrentSlot() : 0);
}

// May be null when there is no engine. The appearance readers below put -1 in place of each value
// in that case.
ZibState* state() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->getZibState() : nullptr;
}

// The appearance slots rememberZib keeps, in its order.
constexpr int32_t kRememberedSlots[10] = {2, 3, 11, 12, 5, 6, 7, 8, 9, 10};

}  // namespace

int32_t SpywareEventTracker::tableSize(Table t) { return tableOf(t).size; }

// Tests both bounds before reading the array, so -1 or an index equal to the size gives null. It
// does not log, which makes it suitable for plain queries; the sending methods go through
// checkedName.
const char* SpywareEventTracker::tableName(Table t, int32_t index) {
  const NameTable nt = tableOf(t);
  return index >= 0 && index < nt.size ? nt.names[index] : nullptr;
}

// Callers send only inside an if on the returned pointer, so a null result drops that one record
// and the rest of the method goes on. The table is fetched again on failure just for its label.
const char* SpywareEventTracker::checkedName(Table t, int32_t index) {
  const char* name = tableName(t, index);
  if (!name) ZLOG_WARN("telemetry: %s %d is not in its table; nothing sent", tableOf(t).label, index);
  return name;
}

// The instance is built on the first call and shared from then on; the language guarantees that
// this construction happens once even if threads race to it. The fields themselves have no
// locking.
SpywareEventTracker* SpywareEventTracker::getInstance() {
  static SpywareEventTracker instance;
  return &instance;
}

// The array has no initialiser in the class, so it is filled here. -1 is also what rememberZib
// stores when there is no player state.
SpywareEventTracker::SpywareEventTracker() {
  for (int32_t& v : rememberedAppearance) v = -1;
}

// Asks the manager each time. The tracker keeps no copy of the switch, so resetForTesting leaves
// it unchanged.
bool SpywareEventTracker::isTrackingEnabled() const { return spy()->isLoggingEnabled(); }

void SpywareEventTracker::setTrackingEnabled(bool enabled) { spy()->setLoggingEnabled(enabled); }

// The mapping is written out because the option numbers have a gap: 2102 gives 222, but 2104 gives
// 223. Any other option returns before anything is sent.
void SpywareEventTracker::trackOptionChanged(int32_t optionId, bool on) {
  int32_t event;
  switch (optionId) {
    case 2101:
      event = 221;
      break;
    case 2102:
      event = 222;
      break;
    case 2104:
      event = 223;
      break;
    case 2105:
      event = 224;
      break;
    default:
      return;
  }
  spy()->logEventString(event, on ? "on" : "off");
}

// Only the three codes listed are shortened; any other code goes out exactly as the localisation
// manager gives it. Without a manager the event is still sent, with an empty value.
void SpywareEventTracker::trackLanguageChanged() {
  ++languageChanges;
  midp::LocalizationManager* localization = midp::LocalizationManager::getInstance();
  std::string code = localization ? trackerText(localization->getCurrentLanguage()) : std::string();
  if (code == "fr_FR")
    code = "fr";
  else if (code == "es_ES")
    code = "es";
  else if (code == "zh_CN")
    code = "zh";
  spy()->logEventString(EVENT_LANGUAGE, code);
}

// The name is the first value and the slot number the second, the same order as slotName and
// slotNumber elsewhere. The held pointer keeps a reference to the caller's string until the method
// returns.
void SpywareEventTracker::trackGameStarted(int32_t slot, midp::String* name) {
  ReferenceCountedPointer<midp::String> held(name);
  spy()->logEventStrings(EVENT_GAME_STARTED, trackerText(name), std::to_string(slot));
}

// The deletion is noted in menuReports before the record is handed over, so the tests' view does
// not depend on whether telemetry is switched on.
void SpywareEventTracker::trackGameDeleted(int32_t slot, midp::String* name) {
  ReferenceCountedPointer<midp::String> held(name);
  ++menuReports.gamesDeleted;
  menuReports.lastDeletedSlot = slot;
  menuReports.lastDeletedName = trackerText(name);
  spy()->logEventStrings(EVENT_GAME_DELETED, trackerText(name), std::to_string(slot));
}

void SpywareEventTracker::trackProgressReset() {
  ++progressResets;
  spy()->logEvent(EVENT_PROGRESS_RESET);
}

// Sets the start that trackPlayTime measures from, so it has to run before any of the methods that
// report play time. Loading another game restarts the clock.
void SpywareEventTracker::trackGameLoaded() {
  spy()->logEventStrings(EVENT_GAME_LOADED, slotName(), slotNumber());
  playStart = midp::System::currentTimeMillis();
}

// Whole seconds since the last load, rounded down: a start at 10000 ms and a call at 75900 ms give
// 65. The start is not moved, so repeated reports are running totals that overlap and must not be
// added up.
void SpywareEventTracker::trackPlayTime() {
  const int64_t seconds = (midp::System::currentTimeMillis() - playStart) / 1000;
  spy()->logEventIntKey7(EVENT_PLAY_TIME, static_cast<int32_t>(seconds));
}

// Sends two records, the session event and then the play time so far.
void SpywareEventTracker::trackSessionEvent() {
  spy()->logEventString(EVENT_SESSION, slotName());
  trackPlayTime();
}

// The slot's name comes first and the given name second, followed by a separate play time record.
void SpywareEventTracker::trackNamedEvent(midp::String* name) {
  ReferenceCountedPointer<midp::String> held(name);
  spy()->logEventStrings(EVENT_NAMED, slotName(), trackerText(name));
  trackPlayTime();
}

// Carries the same two values as a loaded game, but leaves the play time clock alone.
void SpywareEventTracker::trackMenuEvent() { spy()->logEventStrings(EVENT_MENU, slotName(), slotNumber()); }

// Call it before the player is edited: trackZibCreated(true) compares against these ten values.
// They stay until the next call, so a second edit needs a new snapshot to be compared with its own
// starting point.
void SpywareEventTracker::rememberZib() {
  ++zibsRemembered;
  ZibState* s = state();
  for (int i = 0; i < 10; ++i)
    rememberedAppearance[i] = s ? s->getAppearanceValue(0, kRememberedSlots[i]) : -1;
}

// A new person is described in full, while an edit sends only the appearance pairs that changed
// since rememberZib. Call it once the new values are in the player state, since it reads them from
// there.
void SpywareEventTracker::trackZibCreated(bool edited) {
  edited ? ++zibsEdited : ++zibsCreated;
  ZibState* s = state();
  int32_t a[13];
  // All thirteen slots are read up front, so a[i] is slot i. This differs from
  // rememberedAppearance, whose positions follow kRememberedSlots.
  for (int i = 0; i < 13; ++i) a[i] = s ? s->getAppearanceValue(0, i) : -1;
  QZSpywareManager* m = spy();
  if (!edited) {
    // A new person also counts as a started game, so both events go out with the same slot name
    // and number.
    m->logEventStrings(EVENT_ZIB_NEW, slotName(), slotNumber());
    m->logEventStrings(EVENT_GAME_STARTED, slotName(), slotNumber());
    m->logEventString(235, a[0] == 0 ? "male" : "female");
    m->logEventInt(236, a[1]);
    m->logEventInts(232, a[2], a[3]);
    m->logEventInts(441, a[11], a[12]);
    m->logEventInt(234, a[4]);
    m->logEventInts(233, a[5], a[6]);
    m->logEventInts(237, a[7], a[8]);
    m->logEventInts(238, a[9], a[10]);
    // The wish and each trait are checked separately: a number outside its table costs one warning
    // and one record, and the others are still sent.
    if (const char* wish = checkedName(Table::LifetimeWishes, s ? s->getLifetimeWish() : -1))
      m->logEventString(239, wish);
    for (int i = 0; i < 5; ++i)
      if (const char* trait = checkedName(Table::Traits, s ? s->getTrait(0, i) : -1))
        m->logEventString(240, trait);
    return;
  }
  // Sent even when nothing changed. Slots 0, 1 and 4, the wish and the traits are not compared, so
  // changes to them do not show in an edit's records.
  m->logEventStrings(EVENT_ZIB_EDITED, slotName(), slotNumber());
  // Pairs in sending order with their places among the remembered values.
  const struct {
    // first and second are slot numbers in a, and kept is where the first of them lies in
    // rememberedAppearance. Slots 11 and 12 have kept 2, because kRememberedSlots holds them at
    // positions 2 and 3. Any change to that array's order must be matched here.
    int32_t event, first, second, kept;
  } pairs[] = {{232, 2, 3, 0}, {441, 11, 12, 2}, {233, 5, 6, 4}, {237, 7, 8, 6}, {238, 9, 10, 8}};
  // Both values of a pair go out when either differs: with 4 and 7 remembered for slots 2 and 3
  // and 4 and 9 now, event 232 carries 4 and 9.
  for (const auto& p : pairs)
    if (a[p.first] != rememberedAppearance[p.kept] || a[p.second] != rememberedAppearance[p.kept + 1])
      m->logEventInts(p.event, a[p.first], a[p.second]);
}

// Works from the stored kind and id alone, which lets entering and leaving share it. Kind 2 is the
// town map, 1 an outdoor place, 0 a house, and -1 means no location and sends nothing.
void SpywareEventTracker::sendLocation(bool entered) {
  switch (locationKind) {
    case 2:
      trackTownMap(entered);
      break;
    case 1:
      // Only these two outdoor ids have a name to send; a zoom map with another id is stored but
      // produces no record.
      if (locationId == 183)
        trackStreetside(entered);
      else if (locationId == 4)
        trackLakeside(entered);
      break;
    case 0:
      trackHouse(locationId, entered);
      break;
    default:
      break;
  }
}

// Stores the location before sending, so that the later leave names the same place. Without a
// scene, or on a map of no known kind, it returns with the stored location untouched.
void SpywareEventTracker::trackLocationEntered() {
  AppEngine* engine = AppEngine::getInstance();
  SceneGame* scene = engine ? engine->getSceneGame() : nullptr;
  if (!scene) return;
  if (scene->isMacroMap()) {
    locationKind = 2;
    locationId = -1;
  } else if (scene->isZoomMap()) {
    locationKind = 1;
    // engine cannot be null here, because scene was obtained through it and has been tested.
    locationId = engine->getOutdoorLocation();
  } else if (scene->isHouseMap()) {
    locationKind = 0;
    locationId = engine->getCurrentHouse();
  } else {
    return;
  }
  sendLocation(true);
}

// Sends the stored location rather than asking the scene, so the place left is named correctly
// even if the game has already switched maps. It must therefore run before the next
// trackLocationEntered overwrites the fields. Clearing them afterwards makes a second leave send
// nothing.
void SpywareEventTracker::trackLocationLeft() {
  sendLocation(false);
  locationKind = -1;
  locationId = -1;
}

void SpywareEventTracker::trackTownMap(bool entered) {
  spy()->logEventString(entered ? EVENT_LOCATION_ENTERED : EVENT_LOCATION_LEFT, "TOWNMAP");
}

void SpywareEventTracker::trackLakeside(bool entered) {
  spy()->logEventString(entered ? EVENT_LOCATION_ENTERED : EVENT_LOCATION_LEFT, "LAKESIDE");
}

void SpywareEventTracker::trackStreetside(bool entered) {
  spy()->logEventString(entered ? EVENT_LOCATION_ENTERED : EVENT_LOCATION_LEFT, "STREETSIDE");
}

// House 3 is sent as "NPC_HOUSE_01". A number outside the table sends neither the entered nor the
// left event.
void SpywareEventTracker::trackHouse(int32_t houseId, bool entered) {
  if (const char* name = checkedName(Table::Houses, houseId))
    spy()->logEventString(entered ? EVENT_LOCATION_ENTERED : EVENT_LOCATION_LEFT, name);
}

// Keeps a reference to the name so that trackScreenWithText can send it later. Opening another
// screen replaces the name without sending a close event for the earlier one.
void SpywareEventTracker::trackScreen(midp::String* name) {
  ReferenceCountedPointer<midp::String> held(name);
  spy()->logEventString(EVENT_SCREEN, trackerText(name));
  currentScreen = name;
}

// The stored name must be read before it is released. With no screen stored the close event still
// goes out, with an empty value.
void SpywareEventTracker::trackScreenWithText() {
  spy()->logEventString(EVENT_SCREEN_CLOSED, trackerText(currentScreen.get()));
  currentScreen = nullptr;
}

void SpywareEventTracker::trackEvent249(midp::String* text) {
  ReferenceCountedPointer<midp::String> held(text);
  spy()->logEventString(249, trackerText(text));
}

// Success selects only the event number, 250 or 251; the game and outcome texts are sent in the
// same places either way.
void SpywareEventTracker::trackMiniGameResult(midp::String* game, bool success, midp::String* outcome) {
  ReferenceCountedPointer<midp::String> heldGame(game), heldOutcome(outcome);
  spy()->logEventStrings(success ? 250 : 251, trackerText(game), trackerText(outcome));
}

void SpywareEventTracker::trackDreamFulfilled(int32_t dream) {
  if (const char* name = checkedName(Table::Dreams, dream))
    spy()->logEventString(EVENT_DREAM_FULFILLED, name);
}

void SpywareEventTracker::trackAction(int32_t action) {
  if (const char* name = checkedName(Table::Actions, action)) spy()->logEventString(EVENT_ACTION, name);
}

// -1 is a valid state here, not a bad index, so it is handled before checkedName would warn and
// drop it. Career 1 at level 3 goes out as "BUSINESS" and "3".
void SpywareEventTracker::trackCareer(int32_t career, int32_t level) {
  if (career == -1) {
    spy()->logEventString(EVENT_CAREER, "unemployed");
    return;
  }
  if (const char* name = checkedName(Table::Careers, career))
    spy()->logEventStrings(EVENT_CAREER, name, std::to_string(level));
}

void SpywareEventTracker::trackEvent249(const std::string& text) {
  QZSpywareManager::getInstance()->logEventString(249, text);
}

void SpywareEventTracker::trackMiniGameResult(const std::string& name, bool success, const std::string& result) {
  QZSpywareManager::getInstance()->logEventStrings(success ? 250 : 251, name, result);
}

void SpywareEventTracker::trackWallpaperBought(int32_t pattern) {
  if (const char* name = checkedName(Table::Walls, pattern))
    spy()->logEventString(EVENT_WALLPAPER_BOUGHT, name);
}

void SpywareEventTracker::trackFloorBought(int32_t pattern) {
  if (const char* name = checkedName(Table::Floors, pattern)) spy()->logEventString(EVENT_FLOOR_BOUGHT, name);
}

// The name comes from the world rather than a table, so there is no index check: without a world
// or a name the record is still sent, with an empty first value and the count. The pointer keeps
// the name referenced until it has been copied.
void SpywareEventTracker::trackObjectBought(int32_t itemType, int32_t count) {
  AppEngine* engine = AppEngine::getInstance();
  ZibWorld* world = engine ? engine->getZibWorld() : nullptr;
  ReferenceCountedPointer<midp::String> name(world ? world->getItemTypeName(itemType) : nullptr);
  spy()->logEventStrings(EVENT_OBJECT_BOUGHT, trackerText(name.get()), std::to_string(count));
}

void SpywareEventTracker::trackObjectPlaced(int32_t objectType) {
  AppEngine* engine = AppEngine::getInstance();
  ZibWorld* world = engine ? engine->getZibWorld() : nullptr;
  ReferenceCountedPointer<midp::String> name(world ? world->getObjectTypeName(objectType) : nullptr);
  spy()->logEventString(EVENT_OBJECT_BOUGHT, trackerText(name.get()));
}

// Assigning {} restores the defaults declared in MenuReports, including -1 for the last deleted
// slot. The play time clock, remembered appearance, location and screen are kept.
void SpywareEventTracker::resetMenuReportsForTesting() {
  menuReports = {};
  progressResets = languageChanges = zibsRemembered = zibsCreated = zibsEdited = 0;
}

// Restores the same values that the constructor and the field initialisers give. A new field needs
// a line here too, or its value carries over from one test to the next.
void SpywareEventTracker::resetForTesting() {
  resetMenuReportsForTesting();
  playStart = -1;
  for (int32_t& v : rememberedAppearance) v = -1;
  locationKind = locationId = -1;
  currentScreen = nullptr;
}
