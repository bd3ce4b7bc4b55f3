// gamedatadump: prints every section of a game-data file as the game reads it: the
// simulation sections (ref fields as their symbol-table values, clock times as minutes
// since midnight, state masks as stored, generic-talk rows as sharing action 30's list),
// then the world's catalogue and the houses (object types, patterns and items with
// their names).
//
//   gamedatadump <zibsdata.bin>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameDataModel.h"
#include "WorldDataModel.h"
#include "game/world/WorldNames.h"
#include "game/life/MappedIds.h"

using namespace contentc;

namespace {

// Formats a list as "[3 5 8]": the separator is added before each element except the first, so
// there is no trailing space and an empty list gives "[]". Elements go through std::to_string,
// which widens an int8_t to int, so a small value such as 65 prints as the number 65 and not as
// the letter A.
template <class T>
std::string joined(const std::vector<T>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + std::to_string(v[i]);
  return s + "]";
}

// Turns a 16.16 fixed-point number into decimal text by dividing by 65536: 98304 gives "1.5000"
// and -32768 gives "-0.5000". The divisor is a double, so the fraction survives. The four decimals
// are rounded, which means the smallest step, 1/65536, shows as "0.0000".
std::string fixed(int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v / 65536.0);
  return buf;
}

// Prints the simulation sections in order, each under a numbered heading with its row count. The
// leading number on a row is its index in that vector, counted from 0. It checks nothing about the
// data, which lets main call it on whatever a failed read left behind; an empty section prints
// just its heading.
void dump(const GameData& d) {
  std::printf("[1 skills] %zu\n", d.skills.size());
  for (size_t i = 0; i < d.skills.size(); ++i) {
    const Skill& s = d.skills[i];
    std::printf("  %zu name=%d gains=", i, s.name);
    // Each fixed() result is a temporary string; it lives until the end of the full printf
    // statement, so passing its c_str() here is valid. Keeping the pointer in a variable for a
    // later statement would leave it dangling.
    for (int32_t g : s.rankGains) std::printf("%s ", fixed(g).c_str());
    std::printf("rankNames=");
    for (int16_t n : s.rankNames) std::printf("%d ", n);
    std::printf("\n");
  }
  std::printf("[2 careers] %zu\n", d.careers.size());
  for (size_t i = 0; i < d.careers.size(); ++i) {
    const Career& c = d.careers[i];
    std::printf("  %zu name=%d picture=%d workplace=%d boss=%d workText=%d/%d bossText=%d levels=%zu\n",
                i, c.name, c.picture, c.workplace, c.boss, c.workText1, c.workText2, c.bossText,
                c.levels.size());
    for (size_t l = 0; l < c.levels.size(); ++l) {
      const CareerLevel& v = c.levels[l];
      // The 0xFFFF mask keeps a field narrower than int from showing sign-extension bits: a 16-bit
      // value with its top bit set prints as 0x8000 and not as 0xffff8000. The other flag fields
      // masked with 0xFFFF or 0xFF in this function follow the same rule for their width.
      std::printf(
          "    level %zu title=%d salary=%d workDays=0x%x start=%d end=%d requirements=(%d %d %d %d)\n", l,
          v.title, v.salary, v.workDays & 0xFFFF, v.start, v.end, v.requirements[0], v.requirements[1],
          v.requirements[2], v.requirements[3]);
    }
  }
  std::printf("[3 lifetime dreams] %zu\n", d.dreams.size());
  for (size_t i = 0; i < d.dreams.size(); ++i)
    std::printf("  %zu name=%d description=%d goalMask=0x%x\n", i, d.dreams[i].name, d.dreams[i].description,
                d.dreams[i].goalMask & 0xFFFF);
  std::printf("[4 goals] %zu\n", d.goals.size());
  for (size_t i = 0; i < d.goals.size(); ++i)
    std::printf("  %zu name=%d flags=0x%x\n", i, d.goals[i].name, d.goals[i].flags & 0xFFFF);
  std::printf("[5 needs] %zu\n", d.needs.size());
  for (size_t i = 0; i < d.needs.size(); ++i) {
    const Need& n = d.needs[i];
    // Initial, baseChange and threshold go through fixed() because they are 16.16 values, while
    // the three text fields are plain integers.
    std::printf("  %zu name=%d initial=%s baseChange=%s lowFlag=0x%x threshold=%s texts=%d/%d/%d\n", i,
                n.name, fixed(n.initial).c_str(), fixed(n.baseChange).c_str(), n.lowFlag & 0xFFFF,
                fixed(n.threshold).c_str(), n.highText, n.mediumText, n.lowText);
  }
  std::printf("[6 kept-up goals] %zu %s\n", d.keptUpGoals.size(), joined(d.keptUpGoals).c_str());
  std::printf("[7 buffs] %zu\n", d.buffs.size());
  for (size_t i = 0; i < d.buffs.size(); ++i) {
    const Buff& b = d.buffs[i];
    std::printf("  %zu name=%d duration=%ds followUp=%d keptUpSlot=%d flags=0x%x conditions=", i, b.name,
                b.duration, b.followUp, b.keptUpSlot, b.flags & 0xFF);
    for (const NeedAmount& c : b.conditions) std::printf("(%d %s) ", c.need, fixed(c.amount).c_str());
    std::printf("mood=");
    // The cast to int8_t makes the component print as a signed byte, so a low byte of 0xFF shows
    // as -1 instead of 255.
    for (const MoodEffect& m : b.moodEffects)
      std::printf("(%d %d) ", static_cast<int8_t>(m.component), m.amount);
    std::printf("rates=");
    for (const NeedAmount& c : b.rateChanges) std::printf("(%d %s) ", c.need, fixed(c.amount).c_str());
    std::printf("\n");
  }
  std::printf("[8 traits] %zu\n", d.traits.size());
  for (size_t i = 0; i < d.traits.size(); ++i)
    std::printf("  %zu name=%d opposite=%d\n", i, d.traits[i].name, d.traits[i].opposite);
  std::printf("[9 relationship states] progressLength=%d %zu\n", d.progressLength, d.relStates.size());
  for (size_t i = 0; i < d.relStates.size(); ++i) {
    const RelState& s = d.relStates[i];
    std::printf("  %zu name=%d flags=0x%x changeEffect=%d textB=%d transitions=", i, s.name, s.flags & 0xFF,
                s.changeEffect, s.textB);
    // A transition prints as "(->target pIndex threshold)": target 4, progress index 1 and
    // threshold 50 appear as "(->4 p1 50)".
    for (const Transition& t : s.transitions)
      std::printf("(->%d p%d %d) ", t.target, t.progressIndex, t.threshold);
    std::printf("\n");
  }
  std::printf("[10 persons] %zu\n", d.persons.size());
  for (size_t i = 0; i < d.persons.size(); ++i) {
    const Person& p = d.persons[i];
    std::printf("  %zu name=%d second=%d voice=%d appearance=", i, p.name, p.secondText, p.voice);
    for (int8_t a : p.appearance) std::printf("%d ", a);
    // The "0 0" after the appearance values is literal text in the format, not two fields read
    // from the person, so it is the same on every row.
    std::printf("0 0 house=%d flags=0x%x romance=%d career=%d level=%d traits=%s quests=%s\n", p.house,
                p.flags & 0xFF, p.romance, p.career, p.level, joined(p.traits).c_str(),
                joined(p.quests).c_str());
  }
  std::printf("[11 topics] %zu %s\n", d.topics.size(), joined(d.topics).c_str());
  std::printf("[12 actions] %zu\n", d.actions.size());
  for (size_t i = 0; i < d.actions.size(); ++i) {
    const Action& a = d.actions[i];
    std::printf("  %zu name=%d group=%d flags=0x%x animation=%d", i, a.name, a.menuGroup,
                static_cast<unsigned>(a.flags), a.animation);
    // An action with the generic-talk flag prints the list held by the shared action instead of
    // its own talk field. The size test guards the index: when a table is too short to hold row
    // 30, "[]" is printed rather than reading past the end of the vector.
    if (a.flags & kGenericTalkFlag)
      std::printf(" talk=shared with action 30 %s\n",
                  d.actions.size() > 30 ? joined(d.actions[kGenericTalkAction].talk).c_str() : "[]");
    else
      std::printf(" talk=%s\n", joined(a.talk).c_str());
    for (const Outcome& o : a.outcomes) {
      // Bit 0 of the file's mask selects the inverted form. With it set all bits are flipped, so
      // 0x5 becomes 0xfffffffa; with it clear the mask is kept, so 0x6 stays 0x6. Either way bit 0
      // of the result is 0. The row shows both values so the conversion can be checked.
      int32_t stored = (o.stateMask & 1) ? ~o.stateMask : o.stateMask;
      std::printf(
          "    outcome topic=%d trait=%d stateMask=0x%x (file 0x%x) conditions=0x%x progress=%d/%d "
          "topicRaise=%d+%d "
          "reaction=%d\n",
          o.favouriteTopic, o.trait, static_cast<unsigned>(stored), static_cast<unsigned>(o.stateMask),
          static_cast<unsigned>(o.conditions), o.progressA, o.progressB, o.topic, o.topicAmount, o.reaction);
    }
  }
  std::printf("[13 events] %zu\n", d.events.size());
  for (size_t i = 0; i < d.events.size(); ++i) {
    const Event& e = d.events[i];
    std::printf("  %zu name=%d chances=%d/%d outcomes=", i, e.name, e.chanceA, e.chanceB);
    for (const EventOutcome& o : e.outcomes) std::printf("(%d %d) ", o.effect, o.text);
    std::printf("\n");
  }
  std::printf("[14 quests] %zu\n", d.quests.size());
  for (size_t i = 0; i < d.quests.size(); ++i) {
    const Quest& q = d.quests[i];
    std::printf("  %zu flags=0x%x name=%d text=%d action=%d itemTaken=%d reward=%d list=%s\n", i, q.flags,
                q.name, q.text, q.action, q.itemTaken, q.reward, joined(q.list).c_str());
  }
}

// Looks up a name with a bounds check at both ends, so -1 or an index equal to the table's length
// gives "?" instead of reading outside the table. Taking the array by reference lets the compiler
// deduce N from it; a table passed as a plain pointer would lose its length and not match.
template <int32_t N>
const char* nameIn(const char* const (&table)[N], int v) {
  return v >= 0 && v < N ? table[v] : "?";
}

// Prints the catalogue sections W1 to W8 and then the houses. Rows refer to each other by index:
// recipes point at items, rooms at floor and wall patterns, and openings, furniture and buildings
// at object types. Those indices are resolved through the compiled-in name tables, not through the
// loaded vectors, so a row beyond a name table still prints, with "?" as its name.
void dumpWorld(const WorldData& d) {
  std::printf("[W1 object types] %zu\n", d.objects.size());
  for (size_t i = 0; i < d.objects.size(); ++i) {
    const WorldObject& o = d.objects[i];
    std::printf("  %zu %s kind=%d category=%d name=%d second=%d flags=0x%x satisfies=0x%x price=%d sell=%d size=%dx%d "
                "model=%d use=",
                i, nameIn(kObjectTypeNames, static_cast<int>(i)), o.kind, o.category, o.name, o.second, o.flags,
                o.satisfies & 0xFFFF, o.price, o.sellValue, o.width, o.depth, o.model);
    for (const auto& p : o.usePoints) std::printf("(%d %d)", p[0], p[1]);
    std::printf(" actions=%s\n", joined(o.actions).c_str());
  }
  std::printf("[W2 catalogue tabs] %zu\n", d.tabs.size());
  for (size_t i = 0; i < d.tabs.size(); ++i) std::printf("  %zu label=%d icon=%d\n", i, d.tabs[i].label, d.tabs[i].icon);
  std::printf("[W3 posture animations] %zu\n", d.postures.size());
  for (size_t i = 0; i < d.postures.size(); ++i) std::printf("  %zu %s\n", i, joined(d.postures[i]).c_str());
  std::printf("[W4 appearance] %zu categories\n", d.appearance.size());
  // Rows are labelled category.option, both from 0, so "2.5" is the sixth option of the third
  // category. An empty category prints no row but still counts in the heading.
  for (size_t c = 0; c < d.appearance.size(); ++c)
    for (size_t o = 0; o < d.appearance[c].size(); ++o) {
      const AppearanceOption& a = d.appearance[c][o];
      std::printf("  %zu.%zu name=%d value=0x%x variants=%s\n", c, o, a.name, a.value, joined(a.variants).c_str());
    }
  const char* titles[2] = {"[W5 floor patterns]", "[W6 wall patterns]"};
  // Floors and walls share one row format, so k picks the title, the list and the name table
  // together: 0 for floors, 1 for walls. All three choices must stay in step, or patterns would
  // print under the wrong names.
  for (int k = 0; k < 2; ++k) {
    const std::vector<Pattern>& list = k == 0 ? d.floors : d.walls;
    std::printf("%s %zu\n", titles[k], list.size());
    for (size_t i = 0; i < list.size(); ++i)
      std::printf("  %zu %s name=%d rect=(%d %d %d %d)\n", i,
                  k == 0 ? nameIn(kFloorPatternNames, static_cast<int>(i)) : nameIn(kWallPatternNames, static_cast<int>(i)),
                  list[i].name, list[i].rect[0], list[i].rect[1], list[i].rect[2], list[i].rect[3]);
  }
  std::printf("[W7 items] %zu\n", d.items.size());
  for (size_t i = 0; i < d.items.size(); ++i) {
    const WorldItem& it = d.items[i];
    std::printf("  %zu %s name=%d icon=%d categories=0x%x buy=%d sell=%d max=%d\n", i,
                nameIn(kItemNames, static_cast<int>(i)), it.name, it.icon, it.categories, it.buy, it.sell, it.maxCount);
  }
  std::printf("[W8 recipes] %zu\n", d.recipes.size());
  for (size_t i = 0; i < d.recipes.size(); ++i) {
    const Recipe& r = d.recipes[i];
    std::printf("  %zu result=%s cook=%d ingredients=", i, nameIn(kItemNames, r.result), r.cookTime);
    // Ingredients are item indices stored as signed bytes; a negative one falls outside the table
    // and prints as "?".
    for (int8_t g : r.ingredients) std::printf("%s ", nameIn(kItemNames, g));
    std::printf("\n");
  }
  std::printf("[houses] %zu\n", d.houses.size());
  for (size_t k = 0; k < d.houses.size(); ++k) {
    const House& h = d.houses[k];
    std::printf("  house %zu building=%s rooms=%zu doors=%zu windows=%zu furniture=%zu\n", k,
                nameIn(kObjectTypeNames, h.building), h.rooms.size(), h.doors.size(), h.windows.size(),
                h.furniture.size());
    for (size_t i = 0; i < h.rooms.size(); ++i) {
      const HouseRoom& r = h.rooms[i];
      std::printf("    room %zu at (%d %d) size %dx%d floor=%s wall=%s\n", i, r.x, r.y, r.width, r.depth,
                  nameIn(kFloorPatternNames, r.floor), nameIn(kWallPatternNames, r.wall));
    }
    // A door of type -1 has no object type and is printed as "opening". The test has to come
    // before nameIn, which would turn -1 into "?". Windows have no such case.
    for (const HouseOpening& o : h.doors)
      std::printf("    door at (%d %d) length %d type=%s\n", o.x, o.y, o.length,
                  o.type == -1 ? "opening" : nameIn(kObjectTypeNames, o.type));
    for (const HouseOpening& o : h.windows)
      std::printf("    window at (%d %d) length %d type=%s\n", o.x, o.y, o.length, nameIn(kObjectTypeNames, o.type));
    for (size_t i = 0; i < h.furniture.size(); ++i) {
      const HouseFurniture& f = h.furniture[i];
      std::printf("    furniture %zu at (%d %d) %s facing %d\n", i, f.x, f.y, nameIn(kObjectTypeNames, f.type), f.facing);
    }
  }
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the file cannot be opened or either reader
// fails, 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gamedatadump <zibsdata.bin>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gamedatadump: cannot open %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator make this a variable definition; without them
  // it would parse as a function declaration. The iterators copy raw bytes without skipping
  // whitespace, which binary data needs.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GameData d;
  size_t used = 0;
  std::string error;
  bool ok = readGameData(bytes.data(), bytes.size(), MAPPED_IDS, MAPPED_ID_COUNT, d, used, error);
  // Dumped before ok is checked, so a failed read still shows what reached d, and the error
  // follows on stderr.
  dump(d);
  if (!ok) {
    std::fprintf(stderr, "gamedatadump: %s\n", error.c_str());
    return 1;
  }
  WorldData w;
  size_t worldUsed = 0;
  // The world data starts where the simulation sections ended, so this read depends on the used
  // count from the first one and must come after its ok check.
  ok = readWorldData(bytes.data() + used, bytes.size() - used, MAPPED_IDS, MAPPED_ID_COUNT, w, worldUsed, error);
  dumpWorld(w);
  if (!ok) {
    std::fprintf(stderr, "gamedatadump: %s\n", error.c_str());
    return 1;
  }
  // Leftover bytes are reported but are not an error. For a 1000-byte file with 600 and 390 bytes
  // used, this prints 10.
  if (used + worldUsed != bytes.size())
    std::printf("[trailing] %zu bytes after the houses\n", bytes.size() - used - worldUsed);
  return 0;
}
