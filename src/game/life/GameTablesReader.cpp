// Reading the simulation sections of the game data (see GameTables.h).
#include <cstdio>

#include "game/life/GameTables.h"
#include "game/life/MappedIds.h"
#include "runtime/DataInputStream.h"

using midp::array;

namespace {

// Names for the messages of endSection, in file order. Entry s must name the section that entry s
// of the table in readGameTables reads, so the two lists change together.
const char* const kGameTableSectionNames[14] = {
    "skills", "careers", "lifetime dreams",     "goals",   "needs",  "kept-up goals",
    "buffs",  "traits",  "relationship states", "persons", "topics", "actions",
    "events", "quests"};

// Wraps the stream with the checks the file format itself does not carry: the first
// problem of a section is kept and reported when the section ends.
class GameTableInput {
 public:
  // Set by fail and by endSection, so truncated data gives the same message whichever of them
  // notices it.
  static constexpr const char* kEndOfData = "the data ends inside the section";

  // The stream is borrowed: nothing here closes or deletes it, and it must outlive this object.
  explicit GameTableInput(midp::DataInputStream* in) : in_(in) {}

  int8_t byte() { return in_->readByte(); }
  int32_t ubyte() { return in_->readUnsignedByte(); }
  int16_t shortValue() { return in_->readShort(); }
  int32_t intValue() { return in_->readInt(); }
  // Reads a stored index and gives the symbol table's entry for it, so the tables hold mapped ids
  // and not file indexes. A bad index is reported and becomes 0, which lets the section reader run
  // on to its end without an exception or an early return.
  int16_t ref() {
    int16_t index = in_->readShort();
    if (index < 0 || index >= MAPPED_ID_COUNT) {
      fail("ref %d outside the symbol table of %d entries", index, MAPPED_ID_COUNT);
      return 0;
    }
    return MAPPED_IDS[index];
  }
  // Turns a clock time written as hours times 100 plus minutes into minutes since midnight: 1330
  // gives 30 + 13 * 60 = 810.
  int16_t hhmm() {
    int16_t v = in_->readShort();
    return static_cast<int16_t>(v % 100 + v / 100 * 60);
  }
  // A byte count; a negative one is reported and read as 0.
  int32_t count() {
    // The byte is signed, so a list counted this way has at most 127 entries. Returning 0 for a
    // negative count keeps the callers from building arrays of negative length.
    int32_t n = byte();
    if (n < 0) {
      fail("negative count %d", n);
      return 0;
    }
    return n;
  }
  // A count followed by that many bytes. The bytes pass through an array of signed char, the
  // element type handed to readFully, and are then copied one by one. A count of 0 reads nothing
  // more and gives an empty array.
  array<int8_t> block() {
    array<int8_t> a(count());
    if (a.length > 0) {
      array<signed char> raw(a.length);
      in_->readFully(raw);
      for (int32_t i = 0; i < a.length; ++i) a[i] = raw[i];
    }
    return a;
  }

  // Keeps the first problem and ignores later ones, since one bad value usually makes the values
  // after it look wrong too. The caller is not stopped: the section reads on with substitute
  // values until endSection reports. The format may use up to two ints; a message longer than the
  // buffer is cut by snprintf.
  void fail(const char* format, int a = 0, int b = 0) {
    if (!problem_.empty()) return;
    if (in_->isEOF()) {  // whatever looks wrong after the end comes from the end
      problem_ = kEndOfData;
      return;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b);
    problem_ = buf;
  }
  // Ends a section: false with the message when it went wrong.
  bool endSection(int section, std::string& error) {
    // A section can run past the end without tripping a check of its own, so the end of the data
    // is tested here once more even when no problem was noted.
    if (problem_.empty() && in_->isEOF()) problem_ = kEndOfData;
    if (problem_.empty()) return true;
    // Sections are counted from 0 in the code and from 1 in the message: index 4 reads "game data,
    // section 5 (needs): ...".
    error = "game data, section " + std::to_string(section + 1) + " (" + kGameTableSectionNames[section] +
            "): " + problem_;
    return false;
  }

 private:
  midp::DataInputStream* in_;
  std::string problem_;
};

// Equals 6553600. It bounds the starting values of needs and, with either sign, the rates of needs
// and buffs.
constexpr int32_t kHundred = 100 << 16;  // 100.0 in 16.16

// True when each value lies in 0..limit-1, or in -1..limit-1 with allowNone, where -1 stands for
// no entry. With limit 6 that is 0..5 or -1..5. An empty array passes.
template <class T>
bool inRange(const array<T>& values, int32_t limit, bool allowNone) {
  for (const T& v : values)
    if (v >= limit || v < (allowNone ? -1 : 0)) return false;
  return true;
}

// Each skill row has a fixed layout with no inner counts: a name ref, five 32-bit gains, then six
// rank name refs. The loops must consume exactly that much, or the following row starts at the
// wrong byte.
void readSkills(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.skillNameIds = array<int16_t>(n);
  t.skillRankGains = array<array<int32_t>>(n);
  t.skillRankNameIds = array<array<int16_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.skillNameIds[i] = r.ref();
    array<int32_t> gains(5);
    for (int32_t k = 0; k < 5; ++k) gains[k] = r.intValue();
    t.skillRankGains[i] = gains;
    array<int16_t> names(6);
    for (int32_t k = 0; k < 6; ++k) names[k] = r.ref();
    t.skillRankNameIds[i] = names;
  }
}

// The level columns of one career are built with the same length, so a level index valid in one is
// valid in the others. readPersons relies on this when it takes the length of careerSalaries as
// the number of levels.
void readCareers(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.careerNameIds = array<int16_t>(n);
  t.careerDescIds = array<int16_t>(n);
  t.careerWorkplaces = array<int16_t>(n);
  t.careerBosses = array<int8_t>(n);
  t.careerWorkTextA = array<int16_t>(n);
  t.careerWorkTextB = array<int16_t>(n);
  t.careerBossTextIds = array<int16_t>(n);
  t.careerLevelNameIds = array<array<int16_t>>(n);
  t.careerSalaries = array<array<int16_t>>(n);
  t.careerWorkDays = array<array<int16_t>>(n);
  t.careerStartTimes = array<array<int16_t>>(n);
  t.careerEndTimes = array<array<int16_t>>(n);
  t.careerRequirements = array<array<array<int8_t>>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.careerNameIds[i] = r.ref();
    t.careerDescIds[i] = r.ref();
    t.careerWorkplaces[i] = r.ref();
    t.careerBosses[i] = r.byte();
    t.careerWorkTextA[i] = r.ref();
    t.careerWorkTextB[i] = r.ref();
    t.careerBossTextIds[i] = r.ref();
    int32_t levels = r.count();
    // The file stores the levels one after another while the tables keep a list per field, so each
    // level is spread over six local lists that are stored in the career's row after the loop.
    array<int16_t> titles(levels), salaries(levels), days(levels), starts(levels), ends(levels);
    array<array<int8_t>> reqs(levels);
    for (int32_t l = 0; l < levels; ++l) {
      titles[l] = r.ref();
      salaries[l] = r.shortValue();
      days[l] = r.shortValue();
      // Start and end are stored as clock times and kept as minutes: 900 to 1730 becomes 540 to
      // 1050.
      starts[l] = r.hhmm();
      ends[l] = r.hhmm();
      array<int8_t> q(4);
      for (int32_t k = 0; k < 4; ++k) q[k] = r.byte();
      reqs[l] = q;
    }
    t.careerLevelNameIds[i] = titles;
    t.careerSalaries[i] = salaries;
    t.careerWorkDays[i] = days;
    t.careerStartTimes[i] = starts;
    t.careerEndTimes[i] = ends;
    t.careerRequirements[i] = reqs;
  }
}

void readDreams(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.lifetimeWishNameIds = array<int16_t>(n);
  t.lifetimeWishDescIds = array<int16_t>(n);
  t.lifetimeWishGoalMasks = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.lifetimeWishNameIds[i] = r.ref();
    t.lifetimeWishDescIds[i] = r.ref();
    t.lifetimeWishGoalMasks[i] = r.shortValue();
  }
}

// The number of goals read here is the limit for the kept-up goals two sections later.
void readGoals(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.goalNameIds = array<int16_t>(n);
  t.goalFlags = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.goalNameIds[i] = r.ref();
    t.goalFlags[i] = r.shortValue();
  }
}

// Sets needCount, against which readBuffs checks its need indexes. The value checks follow the
// reading loop and leave the stream position alone.
void readNeeds(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.needCount = n;
  t.needNameIds = array<int16_t>(n);
  t.needInitialValues = array<int32_t>(n);
  t.needBaseRates = array<int32_t>(n);
  t.needWantMasks = array<int16_t>(n);
  t.needWantThresholds = array<int32_t>(n);
  t.needHighTextIds = array<int16_t>(n);
  t.needMediumTextIds = array<int16_t>(n);
  t.needLowTextIds = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.needNameIds[i] = r.ref();
    t.needInitialValues[i] = r.intValue();
    t.needBaseRates[i] = r.intValue();
    t.needWantMasks[i] = r.shortValue();
    t.needWantThresholds[i] = r.intValue();
    t.needHighTextIds[i] = r.ref();
    t.needMediumTextIds[i] = r.ref();
    t.needLowTextIds[i] = r.ref();
  }
  // The rules address needs by the fixed rows 0 to 5, so fewer than six rows would make those
  // indexes run outside the columns. Extra rows are accepted.
  if (n < GAME_DATA_NEED_COUNT) r.fail("%d needs, the simulation needs %d", n, GAME_DATA_NEED_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    // Both bounds are allowed: 0 and 6553600 pass, 6553601 does not. A rate, tested next, may also
    // be negative, down to -6553600.
    if (t.needInitialValues[i] < 0 || t.needInitialValues[i] > kHundred)
      r.fail("need %d starts outside 0..100", i);
    if (t.needBaseRates[i] < -kHundred || t.needBaseRates[i] > kHundred)
      r.fail("need %d changes by more than 100 a step", i);
  }
}

// A buff row holds fixed fields and then three lists with their own counts: conditions, mood
// changes and rate changes. The checks use needCount and stayGoals, so the needs and kept-up goals
// sections must have been read before this one.
void readBuffs(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.buffCount = n;
  t.buffNameIds = array<int16_t>(n);
  t.buffDurations = array<int32_t>(n);
  t.buffSuccessors = array<int8_t>(n);
  t.buffStayGoals = array<int8_t>(n);
  t.buffFlags = array<int8_t>(n);
  t.buffConditionNeeds = array<array<int8_t>>(n);
  t.buffConditionValues = array<array<int32_t>>(n);
  t.buffMoodAxes = array<array<int8_t>>(n);
  t.buffMoodAmounts = array<array<int8_t>>(n);
  t.buffRateNeeds = array<array<int8_t>>(n);
  t.buffRateDeltas = array<array<int32_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.buffNameIds[i] = r.ref();
    t.buffDurations[i] = r.intValue();
    t.buffSuccessors[i] = r.byte();
    t.buffStayGoals[i] = r.byte();
    t.buffFlags[i] = r.byte();
    int32_t c = r.count();
    array<int8_t> needs(c);
    array<int32_t> values(c);
    for (int32_t k = 0; k < c; ++k) {
      needs[k] = r.byte();
      values[k] = r.intValue();
    }
    t.buffConditionNeeds[i] = needs;
    t.buffConditionValues[i] = values;
    int32_t m = r.count();
    array<int8_t> axes(m), amounts(m);
    for (int32_t k = 0; k < m; ++k) {
      // The axis is stored as a symbol ref and not as a plain number, so the check for 0..3
      // further down sees the mapped value and not the index in the file.
      axes[k] = static_cast<int8_t>(r.ref());  // the entry kept in 8 bits
      amounts[k] = r.byte();
    }
    t.buffMoodAxes[i] = axes;
    t.buffMoodAmounts[i] = amounts;
    int32_t e = r.count();
    array<int8_t> rateNeeds(e);
    array<int32_t> deltas(e);
    for (int32_t k = 0; k < e; ++k) {
      rateNeeds[k] = r.byte();
      deltas[k] = r.intValue();
    }
    t.buffRateNeeds[i] = rateNeeds;
    t.buffRateDeltas[i] = deltas;
    // Neither list may use -1 here: a condition or a rate change has to name an existing need.
    // Empty lists pass.
    if (!inRange(needs, t.needCount, false) || !inRange(rateNeeds, t.needCount, false))
      r.fail("buff %d names a need outside the %d needs", i, t.needCount);
    if (!inRange(axes, 4, false)) r.fail("buff %d names a mood axis outside 0..3", i);
    for (int32_t k = 0; k < e; ++k)
      if (deltas[k] < -kHundred || deltas[k] > kHundred) r.fail("buff %d changes a rate by more than 100", i);
    // Limits the duration to 0..2000000, both ends included.
    if (t.buffDurations[i] < 0 || t.buffDurations[i] > 2000000)
      r.fail("buff %d has duration %d", i, t.buffDurations[i]);
  }
  // Here -1 is allowed and means no follow-up. The limit is the buff count itself, so a buff may
  // name a row that comes after its own.
  if (!inRange(t.buffSuccessors, n, true)) r.fail("a follow-up buff outside the %d buffs", n);
  // The value is a position in the kept-up goal list and not a goal number; -1 means none.
  if (!inRange(t.buffStayGoals, t.stayGoals.length, true))
    r.fail("a kept-up slot outside the %d kept-up goals", t.stayGoals.length);
}

// The opposite is one byte in the file, widened to 16 bits in the table. It is a row of this same
// table, or -1 for a trait without an opposite.
void readTraits(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.traitNameIds = array<int16_t>(n);
  t.traitOpposites = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.traitNameIds[i] = r.ref();
    t.traitOpposites[i] = r.byte();
  }
  if (!inRange(t.traitOpposites, n, true)) r.fail("an opposite trait outside the %d traits", n);
}

// Reads the number of progress values first, because the transitions of each state are checked
// against it. A transition is a target state, the index of a progress value and a threshold, kept
// in three parallel lists.
void readRelationships(GameTableInput& r, GameTables& t) {
  t.relValueCount = r.ubyte();
  int32_t n = r.count();
  t.relStateNameIds = array<int16_t>(n);
  t.relStateFlags = array<int8_t>(n);
  t.relStateChangeIds = array<int16_t>(n);
  t.relStateMessageIds = array<int16_t>(n);
  t.relTransTargets = array<array<int8_t>>(n);
  t.relTransIndexes = array<array<int8_t>>(n);
  t.relTransThresholds = array<array<int16_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.relStateNameIds[i] = r.ref();
    t.relStateFlags[i] = r.byte();
    t.relStateChangeIds[i] = r.ref();
    t.relStateMessageIds[i] = r.ref();
    // Read as an unsigned byte, so a state may have up to 255 transitions where count() stops at
    // 127.
    int32_t c = r.ubyte();
    array<int8_t> targets(c), indexes(c);
    array<int16_t> thresholds(c);
    for (int32_t k = 0; k < c; ++k) {
      targets[k] = r.byte();
      indexes[k] = r.byte();
      thresholds[k] = r.shortValue();
    }
    t.relTransTargets[i] = targets;
    t.relTransIndexes[i] = indexes;
    t.relTransThresholds[i] = thresholds;
    if (!inRange(targets, n, false)) r.fail("state %d moves to a state outside the %d states", i, n);
    if (!inRange(indexes, t.relValueCount, false))
      r.fail("state %d reads progress outside %d entries", i, t.relValueCount);
  }
}

// Checks careers, levels and traits at once, since those tables come earlier in the file. The
// quest lists are only stored here: the quest table follows later, and readQuests checks them.
void readPersons(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.zibCount = n;
  t.zibNameIds = array<int16_t>(n);
  t.zibSecondIds = array<int16_t>(n);
  t.zibVoices = array<int8_t>(n);
  t.zibAppearance = array<array<int32_t>>(n);
  t.zibHouses = array<int16_t>(n);
  t.zibDataFlags = array<int8_t>(n);
  t.zibRomance = array<int8_t>(n);
  t.zibCareers = array<int8_t>(n);
  t.zibCareerLevels = array<int8_t>(n);
  t.zibTraits = array<array<int8_t>>(n);
  t.zibQuests = array<array<int8_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.zibNameIds[i] = r.ref();
    t.zibSecondIds[i] = r.ref();
    t.zibVoices[i] = r.byte();
    // The row has 13 entries but the file carries 11 bytes for it; entries 11 and 12 are not
    // filled here.
    array<int32_t> look(13);
    for (int32_t k = 0; k < 11; ++k) look[k] = r.byte();
    t.zibAppearance[i] = look;
    t.zibHouses[i] = r.ref();
    t.zibDataFlags[i] = r.byte();
    t.zibRomance[i] = r.byte();
    t.zibCareers[i] = r.byte();
    t.zibCareerLevels[i] = r.byte();
    t.zibTraits[i] = r.block();
    t.zibQuests[i] = r.block();
    // -1 is a person without a career, whose level is then not checked. The order of the tests
    // matters: careerSalaries is indexed only once c is known to be a valid row. For a career with
    // 10 levels, 0 to 9 pass.
    int32_t c = t.zibCareers[i];
    if (c < -1 || c >= t.careerNameIds.length)
      r.fail("person %d has career %d", i, c);
    else if (c >= 0 && (t.zibCareerLevels[i] < 0 || t.zibCareerLevels[i] >= t.careerSalaries[c].length))
      r.fail("person %d has career level %d", i, t.zibCareerLevels[i]);
    if (!inRange(t.zibTraits[i], t.traitNameIds.length, true))
      r.fail("person %d has a trait outside the table", i);
  }
  // Other code takes row 0 for the player without asking, so an empty table is refused even though
  // it is well formed.
  if (n < 1) r.fail("no persons: row 0 is the player");
}

void readTopics(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.topicNameIds = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) t.topicNameIds[i] = r.ref();
}

// The count is a 16-bit value, unlike most sections, because a signed byte ends at 127 and the
// rules name actions up to 170. It is therefore checked for a negative value here and not by
// count().
void readActions(GameTableInput& r, GameTables& t) {
  int32_t n = r.shortValue();
  if (n < 0) {
    r.fail("negative count %d", n);
    n = 0;
  }
  t.actionCount = n;
  t.actionPackValues = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) t.actionPackValues[i] = -1;
  t.actionNameIds = array<int16_t>(n);
  t.actionGroupIds = array<int16_t>(n);
  t.actionFlags = array<int32_t>(n);
  t.actionAnims = array<int16_t>(n);
  t.outcomeTopics = array<array<int8_t>>(n);
  t.outcomeTraits = array<array<int8_t>>(n);
  t.outcomeStateMasks = array<array<int32_t>>(n);
  t.outcomeConditions = array<array<int32_t>>(n);
  t.outcomeProgressA = array<array<int8_t>>(n);
  t.outcomeProgressB = array<array<int8_t>>(n);
  t.outcomeRaisedTopics = array<array<int8_t>>(n);
  t.outcomeTopicAmounts = array<array<int8_t>>(n);
  t.outcomeReactions = array<array<int16_t>>(n);
  t.actionTalkPhases = array<array<int8_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.actionNameIds[i] = r.ref();
    t.actionGroupIds[i] = r.ref();
    t.actionFlags[i] = r.intValue();
    t.actionAnims[i] = r.ref();
    int32_t o = r.count();
    array<int8_t> topics(o), traits(o), progressA(o), progressB(o), raised(o), amounts(o);
    array<int32_t> masks(o), conditions(o);
    array<int16_t> reactions(o);
    for (int32_t k = 0; k < o; ++k) {
      topics[k] = r.byte();
      traits[k] = r.byte();
      int32_t mask = r.intValue();
      // Bit 0 marks an inverted list and is clear in the kept mask either way. For example 0x15
      // has bits 0, 2 and 4 set and becomes 0xFFFFFFEA, in which bits 0, 2 and 4 are clear and the
      // others set; 0x14 is kept unchanged.
      masks[k] = (mask & 1) ? ~mask : mask;  // odd: every state except those listed
      conditions[k] = r.intValue();
      progressA[k] = r.byte();
      progressB[k] = r.byte();
      raised[k] = r.byte();
      amounts[k] = r.byte();
      reactions[k] = r.shortValue();
    }
    t.outcomeTopics[i] = topics;
    t.outcomeTraits[i] = traits;
    t.outcomeStateMasks[i] = masks;
    t.outcomeConditions[i] = conditions;
    t.outcomeProgressA[i] = progressA;
    t.outcomeProgressB[i] = progressB;
    t.outcomeRaisedTopics[i] = raised;
    t.outcomeTopicAmounts[i] = amounts;
    t.outcomeReactions[i] = reactions;
    // The count byte is read for these rows as well, to keep the stream in step, and has to be 0.
    // Row 30 may not carry the flag itself, because it is the source of the list, so the first row
    // that can share is 31.
    if (t.actionFlags[i] & ACTION_FLAG_GENERIC_TALK) {
      // Shares GREET's list: that row must already be read, and this one brings none.
      int32_t c = r.count();
      if (i <= GENERIC_TALK_ACTION || c != 0)
        r.fail("invalid generic talk in action %d", i);
      else
        t.actionTalkPhases[i] = t.actionTalkPhases[GENERIC_TALK_ACTION];
    } else {
      t.actionTalkPhases[i] = r.block();
    }
  }
}

// The four effects and four texts of an event are stored in pairs, effect then text, and split
// into two lists with matching positions.
void readEvents(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.eventNameIds = array<int16_t>(n);
  t.eventChanceA = array<int8_t>(n);
  t.eventChanceB = array<int8_t>(n);
  t.eventEffects = array<array<int8_t>>(n);
  t.eventTextIds = array<array<int16_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.eventNameIds[i] = r.ref();
    t.eventChanceA[i] = r.byte();
    t.eventChanceB[i] = r.byte();
    array<int8_t> effects(4);
    array<int16_t> texts(4);
    for (int32_t k = 0; k < 4; ++k) {
      effects[k] = r.byte();
      texts[k] = r.ref();
    }
    t.eventEffects[i] = effects;
    t.eventTextIds[i] = texts;
  }
}

// Runs after readGoals, whose row count is the limit here, and before readBuffs, which checks its
// slots against the length of this list. An empty list is accepted.
void readStayGoals(GameTableInput& r, GameTables& t) {
  t.stayGoals = r.block();
  if (!inRange(t.stayGoals, t.goalNameIds.length, false))
    r.fail("a kept-up goal outside the %d goals", t.goalNameIds.length);
}

// The last section, and the one that completes the check of the persons: their quest lists could
// not be tested before the number of quests was known.
void readQuests(GameTableInput& r, GameTables& t) {
  int32_t n = r.count();
  t.questFlags = array<int8_t>(n);
  t.questNameIds = array<int16_t>(n);
  t.questTextIds = array<int16_t>(n);
  t.questActions = array<int16_t>(n);
  t.questItems = array<int16_t>(n);
  t.questRewards = array<int16_t>(n);
  t.questTriggers = array<array<int16_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    t.questFlags[i] = r.byte();
    t.questNameIds[i] = r.ref();
    t.questTextIds[i] = r.ref();
    t.questActions[i] = r.shortValue();
    t.questItems[i] = r.ref();
    t.questRewards[i] = r.shortValue();
    int32_t c = r.count();
    array<int16_t> triggers(c);
    for (int32_t k = 0; k < c; ++k) triggers[k] = r.shortValue();
    t.questTriggers[i] = triggers;
  }
  // Unlike the trait lists, a quest list may not contain -1. Persons without quests have an empty
  // list and pass.
  for (int32_t p = 0; p < t.zibCount; ++p)
    if (!inRange(t.zibQuests[p], n, false)) r.fail("person %d lists a quest outside the %d quests", p, n);
}

}  // namespace

// Runs the section readers in turn on one shared input and stops at the first section that reports
// a problem. The tables are built in a local object, so out is replaced in one step after the last
// section has passed.
bool readGameTables(midp::DataInputStream* in, GameTables& out, std::string& error) {
  using Section = void (*)(GameTableInput&, GameTables&);
  // The order is that of the file and also that of the dependencies: needs and kept-up goals
  // before buffs, careers and traits before persons, persons before quests. A reader moved ahead
  // of a table it checks against would refuse good data or miss a check.
  static const Section sections[14] = {
      readSkills,  readCareers, readDreams,
      readGoals,   readNeeds,   readStayGoals,
      readBuffs,   readTraits,  readRelationships,
      readPersons, readTopics,  readActions,
      readEvents,  readQuests};
  GameTables t;
  GameTableInput r(in);
  for (int s = 0; s < 14; ++s) {
    sections[s](r, t);
    if (!r.endSection(s, error)) {
      // Also drops tables that out held before the call, so a failed read does not leave old rows
      // behind.
      out = GameTables();
      return false;
    }
  }
  out = t;
  return true;
}
