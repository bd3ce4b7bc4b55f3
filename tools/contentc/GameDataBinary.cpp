// Writing and reading the fourteen simulation sections of the game-data file.
#include <cstring>
#include <stdexcept>

#include "GameDataCodec.h"
#include "GameDataModel.h"

namespace contentc {

// Converts the game data to and from fourteen sections of bytes, and checks the rules that tie its
// tables together. writeGameData runs validate first and then writes the sections in the order of
// these names; readGameData reads them back in the same order and uses the names in its messages.
// There are no tags or lengths between sections, so writeSections and readSection must agree field
// by field. Reading checks the form of the data but does not call validate, so a caller that needs
// the cross-table rules has to call it separately.
const char* const kSectionNames[14] = {
    "skills", "careers", "lifetime dreams",     "goals",   "needs",  "kept-up goals",
    "buffs",  "traits",  "relationship states", "persons", "topics", "actions",
    "events", "quests"};

// Returns the position of a value and appends it if it is new, so equal values share one entry.
// With {5, 9} stored, 9 gives 1 and 7 is added as 2. A full table gives -1 for a new value, while
// values already stored are still found.
int SymbolTable::intern(int16_t value) {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return static_cast<int>(i);
  if (values.size() >= static_cast<size_t>(kSymbolCount)) return -1;
  values.push_back(value);
  return static_cast<int>(values.size()) - 1;
}

namespace {

using DataError = GameDataCodecError;
using Writer = GameDataWriter;
using Reader = GameDataReader;

// Each field here has its partner at the same place in readSection. Adding, removing or moving a
// field on one side alone shifts everything read after it. Signed bytes go out through u8 and come
// back through i8.
void writeSections(const GameData& d, Writer& w) {
  w.count(d.skills.size());
  for (const Skill& s : d.skills) {
    w.ref(s.name);
    // No count is written for the gains and names, so both sides loop over the same fixed number
    // of entries. Changing that number changes the format. The same holds for the career
    // requirements, the appearance of a person and the outcomes of an event.
    for (int32_t g : s.rankGains) w.i32(g);
    for (int16_t n : s.rankNames) w.ref(n);
  }
  w.count(d.careers.size());
  for (const Career& c : d.careers) {
    w.ref(c.name);
    w.ref(c.picture);
    w.ref(c.workplace);
    w.u8(c.boss);
    w.ref(c.workText1);
    w.ref(c.workText2);
    w.ref(c.bossText);
    w.count(c.levels.size());
    for (const CareerLevel& l : c.levels) {
      w.ref(l.title);
      w.i16(l.salary);
      w.i16(l.workDays);
      w.hhmm(l.start);
      w.hhmm(l.end);
      for (int8_t r : l.requirements) w.u8(r);
    }
  }
  w.count(d.dreams.size());
  for (const Dream& r : d.dreams) {
    w.ref(r.name);
    w.ref(r.description);
    w.i16(r.goalMask);
  }
  w.count(d.goals.size());
  for (const Goal& g : d.goals) {
    w.ref(g.name);
    w.i16(g.flags);
  }
  w.count(d.needs.size());
  for (const Need& n : d.needs) {
    w.ref(n.name);
    w.i32(n.initial);
    w.i32(n.baseChange);
    w.i16(n.lowFlag);
    w.i32(n.threshold);
    w.ref(n.highText);
    w.ref(n.mediumText);
    w.ref(n.lowText);
  }
  w.count(d.keptUpGoals.size());
  for (int8_t g : d.keptUpGoals) w.u8(g);
  w.count(d.buffs.size());
  for (const Buff& b : d.buffs) {
    w.ref(b.name);
    w.i32(b.duration);
    w.u8(b.followUp);
    w.u8(b.keptUpSlot);
    w.u8(b.flags);
    w.count(b.conditions.size());
    for (const NeedAmount& c : b.conditions) {
      w.u8(c.need);
      w.i32(c.amount);
    }
    w.count(b.moodEffects.size());
    for (const MoodEffect& m : b.moodEffects) {
      w.ref(m.component);
      w.u8(m.amount);
    }
    w.count(b.rateChanges.size());
    for (const NeedAmount& c : b.rateChanges) {
      w.u8(c.need);
      w.i32(c.amount);
    }
  }
  w.count(d.traits.size());
  for (const Trait& t : d.traits) {
    w.ref(t.name);
    w.u8(t.opposite);
  }
  // Belongs to the relationship section and stands before its row count, so the reader must take
  // it first.
  w.u8(d.progressLength);
  w.count(d.relStates.size());
  for (const RelState& s : d.relStates) {
    w.ref(s.name);
    w.u8(s.flags);
    w.ref(s.changeEffect);
    w.ref(s.textB);
    // Written as a plain byte and not with count, because validate allows up to 255 transitions
    // per state, where other inner lists stop at 127.
    w.u8(static_cast<int>(s.transitions.size()));
    for (const Transition& t : s.transitions) {
      w.u8(t.target);
      w.u8(t.progressIndex);
      w.i16(t.threshold);
    }
  }
  w.count(d.persons.size());
  for (const Person& p : d.persons) {
    w.ref(p.name);
    w.ref(p.secondText);
    w.u8(p.voice);
    for (int8_t a : p.appearance) w.u8(a);
    w.ref(p.house);
    w.u8(p.flags);
    w.u8(p.romance);
    w.u8(p.career);
    w.u8(p.level);
    w.count(p.traits.size());
    for (int8_t t : p.traits) w.u8(t);
    w.count(p.quests.size());
    for (int8_t q : p.quests) w.u8(q);
  }
  w.count(d.topics.size());
  for (int16_t t : d.topics) w.ref(t);
  // The actions are the one table with a 16-bit count, matching their limit of 32767 rows in
  // validate.
  w.i16(static_cast<int>(d.actions.size()));
  for (const Action& a : d.actions) {
    w.ref(a.name);
    w.ref(a.menuGroup);
    w.i32(a.flags);
    w.ref(a.animation);
    w.count(a.outcomes.size());
    for (const Outcome& o : a.outcomes) {
      w.u8(o.favouriteTopic);
      w.u8(o.trait);
      w.i32(o.stateMask);
      w.i32(o.conditions);
      w.u8(o.progressA);
      w.u8(o.progressB);
      w.u8(o.topic);
      w.u8(o.topicAmount);
      w.i16(o.reaction);
    }
    // Written for generic talk actions too. Their list must be empty, so the reader finds a 0 here
    // and stays in step.
    w.count(a.talk.size());
    for (int8_t t : a.talk) w.u8(t);
  }
  w.count(d.events.size());
  for (const Event& e : d.events) {
    w.ref(e.name);
    w.u8(e.chanceA);
    w.u8(e.chanceB);
    for (const EventOutcome& o : e.outcomes) {
      w.u8(o.effect);
      w.ref(o.text);
    }
  }
  w.count(d.quests.size());
  for (const Quest& q : d.quests) {
    w.u8(q.flags);
    w.ref(q.name);
    w.ref(q.text);
    w.i16(q.action);
    w.ref(q.itemTaken);
    w.i16(q.reward);
    w.count(q.list.size());
    for (int16_t v : q.list) w.i16(v);
  }
}

// Reads a counted list of signed bytes, the shape shared by the kept-up goals, the talk steps and
// the traits and quests of persons.
template <class T>
std::vector<T> readBlock(Reader& r) {
  std::vector<T> v(static_cast<size_t>(r.count()));
  for (T& x : v) x = r.i8();
  return v;
}

// Reads section s, counted from 0, starting where the reader stands, so the sections must be read
// in rising order. Each list is resized to its count before its rows are filled in. A DataError
// can leave the section half filled.
void readSection(int s, GameData& d, Reader& r) {
  switch (s) {
    case 0:
      d.skills.resize(static_cast<size_t>(r.count()));
      for (Skill& k : d.skills) {
        k.name = r.ref();
        for (int32_t& g : k.rankGains) g = r.i32();
        for (int16_t& n : k.rankNames) n = r.ref();
      }
      break;
    case 1:
      d.careers.resize(static_cast<size_t>(r.count()));
      for (Career& c : d.careers) {
        c.name = r.ref();
        c.picture = r.ref();
        c.workplace = r.ref();
        c.boss = r.i8();
        c.workText1 = r.ref();
        c.workText2 = r.ref();
        c.bossText = r.ref();
        c.levels.resize(static_cast<size_t>(r.count()));
        for (CareerLevel& l : c.levels) {
          l.title = r.ref();
          l.salary = r.i16();
          l.workDays = r.i16();
          l.start = r.hhmm();
          l.end = r.hhmm();
          for (int8_t& q : l.requirements) q = r.i8();
        }
      }
      break;
    case 2:
      d.dreams.resize(static_cast<size_t>(r.count()));
      for (Dream& m : d.dreams) {
        m.name = r.ref();
        m.description = r.ref();
        m.goalMask = r.i16();
      }
      break;
    case 3:
      d.goals.resize(static_cast<size_t>(r.count()));
      for (Goal& g : d.goals) {
        g.name = r.ref();
        g.flags = r.i16();
      }
      break;
    case 4:
      d.needs.resize(static_cast<size_t>(r.count()));
      for (Need& n : d.needs) {
        n.name = r.ref();
        n.initial = r.i32();
        n.baseChange = r.i32();
        n.lowFlag = r.i16();
        n.threshold = r.i32();
        n.highText = r.ref();
        n.mediumText = r.ref();
        n.lowText = r.ref();
      }
      break;
    case 5:
      d.keptUpGoals = readBlock<int8_t>(r);
      break;
    case 6:
      d.buffs.resize(static_cast<size_t>(r.count()));
      for (Buff& b : d.buffs) {
        b.name = r.ref();
        b.duration = r.i32();
        b.followUp = r.i8();
        b.keptUpSlot = r.i8();
        b.flags = r.i8();
        b.conditions.resize(static_cast<size_t>(r.count()));
        for (NeedAmount& c : b.conditions) {
          c.need = r.i8();
          c.amount = r.i32();
        }
        b.moodEffects.resize(static_cast<size_t>(r.count()));
        for (MoodEffect& m : b.moodEffects) {
          m.component = r.ref();
          m.amount = r.i8();
        }
        b.rateChanges.resize(static_cast<size_t>(r.count()));
        for (NeedAmount& c : b.rateChanges) {
          c.need = r.i8();
          c.amount = r.i32();
        }
      }
      break;
    case 7:
      d.traits.resize(static_cast<size_t>(r.count()));
      for (Trait& t : d.traits) {
        t.name = r.ref();
        t.opposite = r.i8();
      }
      break;
    case 8:
      // Unsigned, since the length may reach 255: read as a signed byte, 200 would come back as
      // -56.
      d.progressLength = r.u8();
      d.relStates.resize(static_cast<size_t>(r.count()));
      for (RelState& st : d.relStates) {
        st.name = r.ref();
        st.flags = r.i8();
        st.changeEffect = r.ref();
        st.textB = r.ref();
        // The count is an unsigned byte here as well, to match the writer's range of 0..255.
        st.transitions.resize(static_cast<size_t>(r.u8()));
        for (Transition& t : st.transitions) {
          t.target = r.i8();
          t.progressIndex = r.i8();
          t.threshold = r.i16();
        }
      }
      break;
    case 9:
      d.persons.resize(static_cast<size_t>(r.count()));
      // Checked at once, so that data without a player row is refused even when validate is not
      // called.
      if (d.persons.empty()) throw DataError("no persons (row 0 is the player)");
      for (Person& p : d.persons) {
        p.name = r.ref();
        p.secondText = r.ref();
        p.voice = r.i8();
        for (int8_t& a : p.appearance) a = r.i8();
        p.house = r.ref();
        p.flags = r.i8();
        p.romance = r.i8();
        p.career = r.i8();
        p.level = r.i8();
        p.traits = readBlock<int8_t>(r);
        p.quests = readBlock<int8_t>(r);
      }
      break;
    case 10:
      d.topics.resize(static_cast<size_t>(r.count()));
      for (int16_t& t : d.topics) t = r.ref();
      break;
    case 11: {
      int n = r.i16();
      // The count is signed and must be tested before the cast: -1 as a size_t would ask for an
      // enormous table.
      if (n < 0) throw DataError("negative count " + std::to_string(n));
      d.actions.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        Action& a = d.actions[static_cast<size_t>(i)];
        a.name = r.ref();
        a.menuGroup = r.ref();
        a.flags = r.i32();
        a.animation = r.ref();
        a.outcomes.resize(static_cast<size_t>(r.count()));
        for (Outcome& o : a.outcomes) {
          // These fields have mixed widths, and each assignment moves the reader on, so the order
          // of the statements is the layout of the data.
          o.favouriteTopic = r.i8();
          o.trait = r.i8();
          o.stateMask = r.i32();
          o.conditions = r.i32();
          o.progressA = r.i8();
          o.progressB = r.i8();
          o.topic = r.i8();
          o.topicAmount = r.i8();
          o.reaction = r.i16();
        }
        // Generic talk has no steps of its own, but its count byte is still present and has to be
        // consumed. It must be 0, and the action must come after kGenericTalkAction. The flags are
        // read earlier in the row, so they can decide this here.
        if (a.flags & kGenericTalkFlag) {
          int c = r.count();
          if (c != 0 || i <= kGenericTalkAction)
            throw DataError("invalid generic talk in action " + std::to_string(i));
        } else {
          a.talk = readBlock<int8_t>(r);
        }
      }
      break;
    }
    case 12:
      d.events.resize(static_cast<size_t>(r.count()));
      for (Event& e : d.events) {
        e.name = r.ref();
        e.chanceA = r.i8();
        e.chanceB = r.i8();
        for (EventOutcome& o : e.outcomes) {
          o.effect = r.i8();
          o.text = r.ref();
        }
      }
      break;
    case 13:
      d.quests.resize(static_cast<size_t>(r.count()));
      for (Quest& q : d.quests) {
        q.flags = r.i8();
        q.name = r.ref();
        q.text = r.ref();
        q.action = r.i16();
        q.itemTaken = r.ref();
        q.reward = r.i16();
        q.list.resize(static_cast<size_t>(r.count()));
        for (int16_t& v : q.list) v = r.i16();
      }
      break;
  }
}

}  // namespace

namespace {

// The indexes that the simulation's rules follow from one table into another.
std::string crossReferences(const GameData& d) {
  auto bad = [](const char* section, size_t row, const std::string& what) {
    return std::string(section) + ": row " + std::to_string(row) + " " + what;
  };
  int needs = static_cast<int>(d.needs.size());
  if (needs < 6)
    return "needs: the simulation needs the six needs (hunger, energy, bladder, hygiene, social, fun)";
  // Amounts are fixed-point with 16 fraction bits: 100 is stored as 6553600 and 50 as 3276800.
  // Plain whole numbers must be shifted before they are compared with this.
  const int32_t hundred = 100 << 16;
  for (size_t i = 0; i < d.needs.size(); ++i) {
    if (d.needs[i].initial < 0 || d.needs[i].initial > hundred)
      return bad("needs", i, "starts outside 0..100");
    // The change may go either way, so its bound is symmetric, unlike the starting value, which
    // cannot be negative.
    if (d.needs[i].baseChange < -hundred || d.needs[i].baseChange > hundred)
      return bad("needs", i, "changes by more than 100 a step");
  }
  int buffs = static_cast<int>(d.buffs.size());
  for (size_t i = 0; i < d.buffs.size(); ++i) {
    const Buff& b = d.buffs[i];
    // With 20 buffs the accepted values are -1 to 19. A buff may name itself or an earlier one, as
    // no order is asked for.
    if (b.followUp < -1 || b.followUp >= buffs)
      return bad("buffs", i, "follows up with a buff outside the table");
    // The slot is a position in the kept-up list and not a goal number. If that list is empty, -1
    // is the only value that passes.
    if (b.keptUpSlot < -1 || b.keptUpSlot >= static_cast<int>(d.keptUpGoals.size()))
      return bad("buffs", i, "names a kept-up slot outside the list");
    if (b.duration < 0 || b.duration > 2000000) return bad("buffs", i, "has a duration outside 0..2000000 s");
    for (const NeedAmount& c : b.conditions)
      if (c.need < 0 || c.need >= needs)
        return bad("buffs", i, "has a condition on a need outside the table");
    // Rate changes have their amount bounded as well as their need; for the conditions above, the
    // need alone is checked.
    for (const NeedAmount& c : b.rateChanges) {
      if (c.need < 0 || c.need >= needs)
        return bad("buffs", i, "changes the rate of a need outside the table");
      if (c.amount < -hundred || c.amount > hundred)
        return bad("buffs", i, "changes a rate by more than 100");
    }
    for (const MoodEffect& m : b.moodEffects)
      if (static_cast<int8_t>(m.component) < 0 || static_cast<int8_t>(m.component) > 3)
        return bad("buffs", i, "names a mood component outside 0..3");
  }
  int traits = static_cast<int>(d.traits.size());
  for (size_t i = 0; i < d.traits.size(); ++i)
    if (d.traits[i].opposite < -1 || d.traits[i].opposite >= traits)
      return bad("traits", i, "has an opposite outside the table");
  int states = static_cast<int>(d.relStates.size());
  for (size_t i = 0; i < d.relStates.size(); ++i)
    for (const Transition& t : d.relStates[i].transitions)
      if (t.target < 0 || t.target >= states || t.progressIndex < 0 || t.progressIndex >= d.progressLength)
        return bad("relationship states", i, "has a transition outside the states or the progress row");
  for (size_t i = 0; i < d.persons.size(); ++i) {
    const Person& p = d.persons[i];
    if (p.career < -1 || p.career >= static_cast<int>(d.careers.size()))
      return bad("persons", i, "has no such career");
    // The level is checked against the person's own career: with 4 levels there, 0 to 3 pass.
    // Without a career the level is ignored. The test of the career above must come first, because
    // it makes this lookup valid.
    if (p.career >= 0 &&
        (p.level < 0 || p.level >= static_cast<int>(d.careers[static_cast<size_t>(p.career)].levels.size())))
      return bad("persons", i, "has no such career level");
    // A trait entry of -1 is accepted, so the length of the list can exceed the number of real
    // traits.
    for (int8_t t : p.traits)
      if (t < -1 || t >= traits) return bad("persons", i, "has a trait outside the table");
  }
  return {};
}

}  // namespace

// Returns an empty string for good data and otherwise the message of the first rule broken. The
// limit of 127 is the largest signed byte, so counts and row numbers both fit one.
std::string validate(const GameData& d) {
  auto rows = [](const char* what, size_t n, size_t limit) -> std::string {
    if (n > limit)
      return std::string(what) + ": " + std::to_string(n) + " rows, at most " + std::to_string(limit);
    return {};
  };
  std::string e;
  // rows gives an empty string when the table fits. The assignment inside the condition keeps the
  // message, so it can be returned without counting again.
  if (!(e = rows("skills", d.skills.size(), 127)).empty()) return e;
  if (!(e = rows("careers", d.careers.size(), 127)).empty()) return e;
  // The career rules name five careers (CULINARY to CRIMINAL) and person 10, the
  // criminal of the all-dreams reward.
  if (d.careers.size() != 5)
    return "careers: " + std::to_string(d.careers.size()) + " careers, the rules need exactly 5";
  for (const Career& c : d.careers)
    if (!(e = rows("careers: levels", c.levels.size(), 127)).empty()) return e;
  if (!(e = rows("lifetime dreams", d.dreams.size(), 127)).empty()) return e;
  if (!(e = rows("goals", d.goals.size(), 127)).empty()) return e;
  if (!(e = rows("needs", d.needs.size(), 127)).empty()) return e;
  if (!(e = rows("kept-up goals", d.keptUpGoals.size(), 127)).empty()) return e;
  if (!(e = rows("buffs", d.buffs.size(), 127)).empty()) return e;
  for (const Buff& b : d.buffs) {
    if (!(e = rows("buffs: need conditions", b.conditions.size(), 127)).empty()) return e;
    if (!(e = rows("buffs: mood effects", b.moodEffects.size(), 127)).empty()) return e;
    if (!(e = rows("buffs: rate changes", b.rateChanges.size(), 127)).empty()) return e;
  }
  if (!(e = rows("traits", d.traits.size(), 127)).empty()) return e;
  // The length is stored as one unsigned byte, so 256 would not survive writing and reading.
  if (d.progressLength < 0 || d.progressLength > 255)
    return "relationship states: progress length outside 0..255";
  if (!(e = rows("relationship states", d.relStates.size(), 127)).empty()) return e;
  for (const RelState& s : d.relStates)
    if (!(e = rows("relationship states: transitions", s.transitions.size(), 255)).empty()) return e;
  if (d.persons.empty()) return "persons: at least one person (row 0, the player) is needed";
  if (!(e = rows("persons", d.persons.size(), 127)).empty()) return e;
  // Rows count from 0, so row 10 exists only from 11 persons on. The test for an empty table above
  // just gives a clearer message for that case.
  if (d.persons.size() <= 10)
    return "persons: the rules need a person 10 (the criminal of the all-dreams reward)";
  // Each career needs a boss, so -1 is not accepted here, unlike the career of a person.
  for (size_t c = 0; c < d.careers.size(); ++c)
    if (d.careers[c].boss < 0 || static_cast<size_t>(d.careers[c].boss) >= d.persons.size())
      return "careers: the boss of career " + std::to_string(c) + " is not a person";
  for (const Person& p : d.persons) {
    if (!(e = rows("persons: traits", p.traits.size(), 127)).empty()) return e;
    if (!(e = rows("persons: quests", p.quests.size(), 127)).empty()) return e;
  }
  if (!(e = rows("topics", d.topics.size(), 127)).empty()) return e;
  if (!(e = rows("actions", d.actions.size(), 32767)).empty()) return e;
  for (size_t i = 0; i < d.actions.size(); ++i) {
    const Action& a = d.actions[i];
    if (!(e = rows("actions: outcomes", a.outcomes.size(), 127)).empty()) return e;
    if (!(e = rows("actions: steps", a.talk.size(), 127)).empty()) return e;
    // The kinds run from 0 to kLastStepKind inclusive; a new kind has to raise that constant or
    // its actions are refused here.
    for (int8_t k : a.talk)
      if (k < 0 || k > kLastStepKind)
        return "actions: step kind " + std::to_string(k) + " of action " + std::to_string(i) + " is not one of 0-" +
               std::to_string(kLastStepKind);
    // The same rule as in readSection, so data that passes here is not refused for it when read
    // back. An action at kGenericTalkAction itself may not carry the flag; the first that may is
    // the next one.
    if ((a.flags & kGenericTalkFlag) && (i <= static_cast<size_t>(kGenericTalkAction) || !a.talk.empty()))
      return "actions: invalid generic talk in action " + std::to_string(i) +
             " (it must come after action 30 and have no steps of its own)";
  }
  // Comes after the size limits of the tables it follows. Events and quests are checked only for
  // their sizes, so placing them later affects just which message is reported first.
  if (!(e = crossReferences(d)).empty()) return e;
  if (!(e = rows("events", d.events.size(), 127)).empty()) return e;
  if (!(e = rows("quests", d.quests.size(), 127)).empty()) return e;
  for (const Quest& q : d.quests)
    if (!(e = rows("quests: list", q.list.size(), 127)).empty()) return e;
  return {};
}

// The checked way to write. If validation fails, neither symbols nor out has been touched.
bool writeGameData(const GameData& data, SymbolTable& symbols, std::vector<uint8_t>& out,
                   std::string& error) {
  error = validate(data);
  if (!error.empty()) return false;
  return writeGameDataUnchecked(data, symbols, out, error);
}

// Skips validate, so broken references or oversized tables are stopped only where the codec
// throws. Whatever was added to symbols and out before such a failure is not rolled back here, so
// the caller should discard both.
bool writeGameDataUnchecked(const GameData& data, SymbolTable& symbols, std::vector<uint8_t>& out,
                            std::string& error) {
  try {
    Writer w(symbols, out);
    writeSections(data, w);
  } catch (const DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Fills out section by section. On failure, the sections read before the bad one stay in out, and
// consumed tells where the reader stopped. Bytes after the last section are not an error; the
// caller can compare consumed with size.
bool readGameData(const uint8_t* bytes, size_t size, const int16_t* symbols, int symbolCount, GameData& out,
                  size_t& consumed, std::string& error, std::vector<size_t>* sectionEnds) {
  Reader r(bytes, size, symbols, symbolCount);
  for (int s = 0; s < 14; ++s) {
    try {
      readSection(s, out, r);
      // Positions are appended without clearing the list first. An empty list ends with 14 entries
      // on success; if the third section fails, it holds 2.
      if (sectionEnds) sectionEnds->push_back(r.pos());
    } catch (const DataError& e) {
      // Messages count sections from 1, so s = 8 reads "section 9 (relationship states)".
      error = std::string("section ") + std::to_string(s + 1) + " (" + kSectionNames[s] + "): " + e.what();
      consumed = r.pos();
      return false;
    }
  }
  consumed = r.pos();
  return true;
}

}  // namespace contentc
