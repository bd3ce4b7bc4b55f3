#pragma once
// The simulation sections of the game-data file as the game's reader sees them: ref
// fields hold the symbol-table value (text id or small number), HHMM fields minutes,
// state masks the value written in the file (the reader complements odd ones).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace contentc {

// The symbol table compiled into the game: every ref field indexes it.
constexpr int kSymbolCount = 1737;
// Action whose talk list every generic-talk action shares.
constexpr int kGenericTalkAction = 30;
// Step kinds an action's step list may hold (what a person does in each step).
constexpr int kLastStepKind = 55;
constexpr int32_t kGenericTalkFlag = 0x4000000;

struct Skill {
  int16_t name = 0;
  std::array<int32_t, 5> rankGains{};
  std::array<int16_t, 6> rankNames{};
};

struct CareerLevel {
  int16_t title = 0;
  int16_t salary = 0;
  int16_t workDays = 0;
  int16_t start = 0;  // minutes since midnight
  int16_t end = 0;
  std::array<int8_t, 4> requirements{-1, 0, -1, 0};
};

struct Career {
  int16_t name = 0, picture = 0, workplace = 0;  // picture: a sprite of the UI atlas
  int8_t boss = 0;
  int16_t workText1 = 0, workText2 = 0, bossText = 0;
  std::vector<CareerLevel> levels;
};

struct Dream {
  int16_t name = 0, description = 0, goalMask = 0;
};

struct Goal {
  int16_t name = 0, flags = 0;
};

struct Need {
  int16_t name = 0;
  int32_t initial = 0, baseChange = 0;
  int16_t lowFlag = 0;
  int32_t threshold = 0;
  int16_t highText = 0, mediumText = 0, lowText = 0;
};

struct NeedAmount {
  int8_t need = 0;
  int32_t amount = 0;
};

struct MoodEffect {
  int16_t component = 0;  // a ref: the symbol value, truncated to 8 bits by the reader
  int8_t amount = 0;
};

struct Buff {
  int16_t name = 0;
  int32_t duration = 0;
  int8_t followUp = -1, keptUpSlot = -1, flags = 0;
  std::vector<NeedAmount> conditions;
  std::vector<MoodEffect> moodEffects;
  std::vector<NeedAmount> rateChanges;
};

struct Trait {
  int16_t name = 0;
  int8_t opposite = -1;
};

struct Transition {
  int8_t target = 0, progressIndex = 0;
  int16_t threshold = 0;
};

struct RelState {
  int16_t name = 0;
  int8_t flags = 0;
  int16_t changeEffect = 0, textB = 0;
  std::vector<Transition> transitions;
};

struct Person {
  int16_t name = 0, secondText = 0;
  int8_t voice = 0;
  std::array<int8_t, 11> appearance{};
  int16_t house = 0;
  int8_t flags = 0, romance = 0, career = -1, level = 0;
  std::vector<int8_t> traits;
  std::vector<int8_t> quests;
};

struct Outcome {
  int8_t favouriteTopic = -1, trait = -1;
  int32_t stateMask = 0;  // file value
  int32_t conditions = 0;
  int8_t progressA = 0, progressB = 0, topic = -1, topicAmount = 0;
  int16_t reaction = -1;
};

struct Action {
  int16_t name = 0, menuGroup = 2048;
  int32_t flags = 0;
  int16_t animation = 0;
  std::vector<Outcome> outcomes;
  std::vector<int8_t> talk;  // empty for generic-talk rows (they share row 30's)
};

struct EventOutcome {
  int8_t effect = 0;
  int16_t text = 0;
};

struct Event {
  int16_t name = 0;
  int8_t chanceA = 0, chanceB = 0;
  std::array<EventOutcome, 4> outcomes{};
};

struct Quest {
  int8_t flags = 0;  // 0x1 one-time, 0x2 hint 9, else 0x4 hint 10
  int16_t name = 0, text = 0, action = 0, itemTaken = 0, reward = 0;
  std::vector<int16_t> list;
};

struct GameData {
  std::vector<Skill> skills;
  std::vector<Career> careers;
  std::vector<Dream> dreams;
  std::vector<Goal> goals;
  std::vector<Need> needs;
  std::vector<int8_t> keptUpGoals;
  std::vector<Buff> buffs;
  std::vector<Trait> traits;
  int progressLength = 0;  // 0..255
  std::vector<RelState> relStates;
  std::vector<Person> persons;
  std::vector<int16_t> topics;
  std::vector<Action> actions;
  std::vector<Event> events;
  std::vector<Quest> quests;
};

// Names of the fourteen sections, in file order (used in every message).
extern const char* const kSectionNames[14];

// The symbol table: distinct ref values in order of first use; the rest of the
// 1737 entries are 0.
struct SymbolTable {
  std::vector<int16_t> values;
  // Index of value, added when new; -1 when the table is full.
  int intern(int16_t value);
};

// Checks what the game's reader relies on (row limits, row 30 before a generic-talk
// row, at least one person, lists that fit their count bytes). Empty when sound.
std::string validate(const GameData& data);

// Writes the fourteen sections, interning every ref value in symbols. Returns false
// with a message when the data breaks an invariant or the table overflows.
bool writeGameData(const GameData& data, SymbolTable& symbols, std::vector<uint8_t>& out, std::string& error);
// The same without the checks (fixtures of broken files).
bool writeGameDataUnchecked(const GameData& data, SymbolTable& symbols, std::vector<uint8_t>& out,
                            std::string& error);

// Reads the sections back from bytes with a symbol table (as the game does, checking
// every count, ref and the end of the data). Returns false with a message naming the
// section. consumed receives the bytes used (the world part follows).
bool readGameData(const uint8_t* bytes, size_t size, const int16_t* symbols, int symbolCount, GameData& out,
                  size_t& consumed, std::string& error, std::vector<size_t>* sectionEnds = nullptr);

// Minutes since midnight from an HHMM value, and back.
inline int16_t hhmmToMinutes(int v) { return static_cast<int16_t>(v % 100 + v / 100 * 60); }
inline int16_t minutesToHhmm(int m) { return static_cast<int16_t>(m / 60 * 100 + m % 60); }

}  // namespace contentc
