// The game data: sources -> compiler -> file -> the game's reader, and the reader's
// refusal of truncated and inconsistent files.
#include <fstream>
#include <iterator>

#include "LifeTestSupport.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "support/TestSupport.h"

using namespace lifetest;
using contentc::GameData;

namespace {

// Compares a loaded column with its source rows. The length is asserted first, since the loop runs
// over the source and would otherwise read past a short column. The assertion leaves only this
// helper, so the calling test goes on.
template <class T, class U>
void expectColumn(const midp::array<T>& column, const std::vector<U>& rows, const char* what) {
  ASSERT_EQ(column.length, static_cast<int32_t>(rows.size())) << what;
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(column[static_cast<int32_t>(i)], rows[i]) << what << " row " << i;
}

// Loads bytes into the game's tables; the message is empty on success.
std::string readTables(const std::vector<uint8_t>& bytes, GameTables& t) {
  // The counted pointer owns the stream and releases it when the function returns.
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(bytes));
  std::string error;
  readGameTables(in.get(), t, error);
  return error;
}

}  // namespace

// Ties three things together: the sample sources, the built data file and the built symbol table.
// If one is rebuilt without the others, the references in the file no longer match the table, and
// this test fails.
TEST(GameData, BundleFileIsTheSampleSourcesCompiledWithTheBuiltSymbolTable) {
  std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ZIBS_GAMEDATA_FILE;
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The simulation sections open the file; the world's catalogue and houses follow them.
  std::vector<uint8_t> simulation = compile(sampleData());
  // The file may be longer than the simulation part but not shorter, or the range taken below
  // would run past its end.
  ASSERT_GE(file.size(), simulation.size());
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(simulation.size())),
            simulation);
  // A fresh compile assigns the same symbols, in the order the built table holds them.
  contentc::SymbolTable fresh;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(contentc::writeGameData(sampleData(), fresh, bytes, error)) << error;
  EXPECT_EQ(bytes, simulation);
  // The built table may hold more symbols than the simulation uses, so only the front part is
  // compared. The bound is checked before the loop indexes the array.
  ASSERT_LE(fresh.values.size(), static_cast<size_t>(MAPPED_ID_COUNT));
  for (size_t i = 0; i < fresh.values.size(); ++i)
    ASSERT_EQ(fresh.values[i], MAPPED_IDS[i]) << "symbol " << i;
}

// Compiles the sample, loads it with the game's reader, and compares each table with the source
// rows. Every length is asserted before its loop, because the loops run to the loaded length and
// index the source with it. A field added to the format needs a line here, or a swapped or dropped
// column goes unnoticed.
TEST(GameData, RoundTripKeepsEveryColumn) {
  const GameData& d = sampleData();
  GameTables t;
  ASSERT_EQ(readTables(compile(d), t), "");

  ASSERT_EQ(t.skillNameIds.length, static_cast<int32_t>(d.skills.size()));
  for (int32_t i = 0; i < t.skillNameIds.length; ++i) {
    const contentc::Skill& s = d.skills[static_cast<size_t>(i)];
    EXPECT_EQ(t.skillNameIds[i], s.name);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(t.skillRankGains[i][k], s.rankGains[static_cast<size_t>(k)]);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(t.skillRankNameIds[i][k], s.rankNames[static_cast<size_t>(k)]);
  }
  ASSERT_EQ(t.careerNameIds.length, static_cast<int32_t>(d.careers.size()));
  for (int32_t i = 0; i < t.careerNameIds.length; ++i) {
    const contentc::Career& c = d.careers[static_cast<size_t>(i)];
    EXPECT_EQ(t.careerNameIds[i], c.name);
    EXPECT_EQ(t.careerDescIds[i], c.picture);
    EXPECT_EQ(t.careerWorkplaces[i], c.workplace);
    EXPECT_EQ(t.careerBosses[i], c.boss);
    EXPECT_EQ(t.careerWorkTextA[i], c.workText1);
    EXPECT_EQ(t.careerWorkTextB[i], c.workText2);
    EXPECT_EQ(t.careerBossTextIds[i], c.bossText);
    // Careers differ in their number of levels, so each career's column has a length of its own to
    // check.
    ASSERT_EQ(t.careerSalaries[i].length, static_cast<int32_t>(c.levels.size()));
    for (int32_t l = 0; l < t.careerSalaries[i].length; ++l) {
      const contentc::CareerLevel& v = c.levels[static_cast<size_t>(l)];
      EXPECT_EQ(t.careerLevelNameIds[i][l], v.title);
      EXPECT_EQ(t.careerSalaries[i][l], v.salary);
      EXPECT_EQ(t.careerWorkDays[i][l], v.workDays);
      EXPECT_EQ(t.careerStartTimes[i][l], v.start);
      EXPECT_EQ(t.careerEndTimes[i][l], v.end);
      for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(t.careerRequirements[i][l][k], v.requirements[static_cast<size_t>(k)]);
    }
  }
  // HHMM: "22:00" to "02:00" arrive as minutes.
  EXPECT_EQ(t.careerStartTimes[2][1], 1320);
  // 02:00 is 2 * 60 = 120. A shift past midnight keeps an end smaller than its start, with no day
  // added, and code that uses the hours has to allow for that.
  EXPECT_EQ(t.careerEndTimes[2][1], 120);

  ASSERT_EQ(t.lifetimeWishNameIds.length, static_cast<int32_t>(d.dreams.size()));
  for (int32_t i = 0; i < t.lifetimeWishNameIds.length; ++i) {
    EXPECT_EQ(t.lifetimeWishNameIds[i], d.dreams[static_cast<size_t>(i)].name);
    EXPECT_EQ(t.lifetimeWishDescIds[i], d.dreams[static_cast<size_t>(i)].description);
    EXPECT_EQ(t.lifetimeWishGoalMasks[i], d.dreams[static_cast<size_t>(i)].goalMask);
  }
  ASSERT_EQ(t.goalNameIds.length, static_cast<int32_t>(d.goals.size()));
  for (int32_t i = 0; i < t.goalNameIds.length; ++i) {
    EXPECT_EQ(t.goalNameIds[i], d.goals[static_cast<size_t>(i)].name);
    EXPECT_EQ(t.goalFlags[i], d.goals[static_cast<size_t>(i)].flags);
  }
  ASSERT_EQ(t.needCount, static_cast<int32_t>(d.needs.size()));
  for (int32_t i = 0; i < t.needCount; ++i) {
    const contentc::Need& n = d.needs[static_cast<size_t>(i)];
    EXPECT_EQ(t.needNameIds[i], n.name);
    EXPECT_EQ(t.needInitialValues[i], n.initial);
    EXPECT_EQ(t.needBaseRates[i], n.baseChange);
    EXPECT_EQ(t.needWantMasks[i], n.lowFlag);
    EXPECT_EQ(t.needWantThresholds[i], n.threshold);
    EXPECT_EQ(t.needHighTextIds[i], n.highText);
    EXPECT_EQ(t.needMediumTextIds[i], n.mediumText);
    EXPECT_EQ(t.needLowTextIds[i], n.lowText);
  }
  expectColumn(t.stayGoals, d.keptUpGoals, "kept-up goals");
  ASSERT_EQ(t.buffCount, static_cast<int32_t>(d.buffs.size()));
  for (int32_t i = 0; i < t.buffCount; ++i) {
    const contentc::Buff& b = d.buffs[static_cast<size_t>(i)];
    EXPECT_EQ(t.buffNameIds[i], b.name);
    EXPECT_EQ(t.buffDurations[i], b.duration);
    EXPECT_EQ(t.buffSuccessors[i], b.followUp);
    EXPECT_EQ(t.buffStayGoals[i], b.keptUpSlot);
    EXPECT_EQ(t.buffFlags[i], b.flags);
    // The conditions, mood effects and rate changes of a buff each become two parallel arrays, so
    // one index must give matching entries in both.
    ASSERT_EQ(t.buffConditionNeeds[i].length, static_cast<int32_t>(b.conditions.size()));
    for (int32_t k = 0; k < t.buffConditionNeeds[i].length; ++k) {
      EXPECT_EQ(t.buffConditionNeeds[i][k], b.conditions[static_cast<size_t>(k)].need);
      EXPECT_EQ(t.buffConditionValues[i][k], b.conditions[static_cast<size_t>(k)].amount);
    }
    ASSERT_EQ(t.buffMoodAxes[i].length, static_cast<int32_t>(b.moodEffects.size()));
    for (int32_t k = 0; k < t.buffMoodAxes[i].length; ++k) {
      EXPECT_EQ(t.buffMoodAxes[i][k], static_cast<int8_t>(b.moodEffects[static_cast<size_t>(k)].component));
      EXPECT_EQ(t.buffMoodAmounts[i][k], b.moodEffects[static_cast<size_t>(k)].amount);
    }
    ASSERT_EQ(t.buffRateNeeds[i].length, static_cast<int32_t>(b.rateChanges.size()));
    for (int32_t k = 0; k < t.buffRateNeeds[i].length; ++k) {
      EXPECT_EQ(t.buffRateNeeds[i][k], b.rateChanges[static_cast<size_t>(k)].need);
      EXPECT_EQ(t.buffRateDeltas[i][k], b.rateChanges[static_cast<size_t>(k)].amount);
    }
  }
  ASSERT_EQ(t.traitNameIds.length, static_cast<int32_t>(d.traits.size()));
  for (int32_t i = 0; i < t.traitNameIds.length; ++i) {
    EXPECT_EQ(t.traitNameIds[i], d.traits[static_cast<size_t>(i)].name);
    EXPECT_EQ(t.traitOpposites[i], d.traits[static_cast<size_t>(i)].opposite);
  }
  EXPECT_EQ(t.relValueCount, d.progressLength);
  ASSERT_EQ(t.relStateNameIds.length, static_cast<int32_t>(d.relStates.size()));
  for (int32_t i = 0; i < t.relStateNameIds.length; ++i) {
    const contentc::RelState& s = d.relStates[static_cast<size_t>(i)];
    EXPECT_EQ(t.relStateNameIds[i], s.name);
    EXPECT_EQ(t.relStateFlags[i], s.flags);
    EXPECT_EQ(t.relStateChangeIds[i], s.changeEffect);
    EXPECT_EQ(t.relStateMessageIds[i], s.textB);
    // Transitions are split into three parallel arrays, and checking all three at the same index
    // shows that the reader kept them in step.
    ASSERT_EQ(t.relTransTargets[i].length, static_cast<int32_t>(s.transitions.size()));
    for (int32_t k = 0; k < t.relTransTargets[i].length; ++k) {
      EXPECT_EQ(t.relTransTargets[i][k], s.transitions[static_cast<size_t>(k)].target);
      EXPECT_EQ(t.relTransIndexes[i][k], s.transitions[static_cast<size_t>(k)].progressIndex);
      EXPECT_EQ(t.relTransThresholds[i][k], s.transitions[static_cast<size_t>(k)].threshold);
    }
  }
  ASSERT_EQ(t.zibCount, static_cast<int32_t>(d.persons.size()));
  for (int32_t i = 0; i < t.zibCount; ++i) {
    const contentc::Person& p = d.persons[static_cast<size_t>(i)];
    EXPECT_EQ(t.zibNameIds[i], p.name);
    EXPECT_EQ(t.zibSecondIds[i], p.secondText);
    EXPECT_EQ(t.zibVoices[i], p.voice);
    // The source supplies 11 appearance values, while the table has room for 13; the last two
    // start at 0.
    ASSERT_EQ(t.zibAppearance[i].length, 13);
    for (int32_t k = 0; k < 11; ++k) EXPECT_EQ(t.zibAppearance[i][k], p.appearance[static_cast<size_t>(k)]);
    EXPECT_EQ(t.zibAppearance[i][11], 0);
    EXPECT_EQ(t.zibAppearance[i][12], 0);
    EXPECT_EQ(t.zibHouses[i], p.house);
    EXPECT_EQ(t.zibDataFlags[i], p.flags);
    EXPECT_EQ(t.zibRomance[i], p.romance);
    EXPECT_EQ(t.zibCareers[i], p.career);
    EXPECT_EQ(t.zibCareerLevels[i], p.level);
    expectColumn(t.zibTraits[i], p.traits, "traits");
    expectColumn(t.zibQuests[i], p.quests, "quests");
  }
  expectColumn(t.topicNameIds, d.topics, "topics");
  ASSERT_EQ(t.actionCount, static_cast<int32_t>(d.actions.size()));
  // A signed byte ends at 127, so the sample needs more actions than that to show that this count
  // is read as two bytes.
  ASSERT_GT(t.actionCount, 127);  // the only 16-bit count
  for (int32_t i = 0; i < t.actionCount; ++i) {
    const contentc::Action& a = d.actions[static_cast<size_t>(i)];
    // This column has no source field. The reader sets it to -1 for every action.
    EXPECT_EQ(t.actionPackValues[i], -1);
    EXPECT_EQ(t.actionNameIds[i], a.name);
    EXPECT_EQ(t.actionGroupIds[i], a.menuGroup);
    EXPECT_EQ(t.actionFlags[i], a.flags);
    EXPECT_EQ(t.actionAnims[i], a.animation);
    ASSERT_EQ(t.outcomeTopics[i].length, static_cast<int32_t>(a.outcomes.size()));
    for (int32_t k = 0; k < t.outcomeTopics[i].length; ++k) {
      const contentc::Outcome& o = a.outcomes[static_cast<size_t>(k)];
      EXPECT_EQ(t.outcomeTopics[i][k], o.favouriteTopic);
      EXPECT_EQ(t.outcomeTraits[i][k], o.trait);
      // Bit 0 in a source mask means that the other listed states are excluded, and the loaded
      // mask is its complement. A mask of 1 becomes -2, every bit but bit 0, and 5 becomes -6,
      // every bit but 0 and 2. Masks without bit 0 load unchanged.
      EXPECT_EQ(t.outcomeStateMasks[i][k], (o.stateMask & 1) ? ~o.stateMask : o.stateMask);
      EXPECT_EQ(t.outcomeConditions[i][k], o.conditions);
      EXPECT_EQ(t.outcomeProgressA[i][k], o.progressA);
      EXPECT_EQ(t.outcomeProgressB[i][k], o.progressB);
      EXPECT_EQ(t.outcomeRaisedTopics[i][k], o.topic);
      EXPECT_EQ(t.outcomeTopicAmounts[i][k], o.topicAmount);
      EXPECT_EQ(t.outcomeReactions[i][k], o.reaction);
    }
    // Generic-talk rows must point at the very same array as the generic action, not at an equal
    // copy, so the data pointers are compared. Other rows have their own phases, which are
    // compared by value.
    if (a.flags & ACTION_FLAG_GENERIC_TALK)
      EXPECT_EQ(t.actionTalkPhases[i].getData(), t.actionTalkPhases[GENERIC_TALK_ACTION].getData())
          << "shared list " << i;
    else
      expectColumn(t.actionTalkPhases[i], a.talk, "talk");
  }
  // CHAT's third outcome lists state bit 0: every state except none, -2.
  EXPECT_EQ(t.outcomeStateMasks[66][2], -2);
  ASSERT_EQ(t.eventNameIds.length, static_cast<int32_t>(d.events.size()));
  for (int32_t i = 0; i < t.eventNameIds.length; ++i) {
    const contentc::Event& e = d.events[static_cast<size_t>(i)];
    EXPECT_EQ(t.eventNameIds[i], e.name);
    EXPECT_EQ(t.eventChanceA[i], e.chanceA);
    EXPECT_EQ(t.eventChanceB[i], e.chanceB);
    // Outcomes 0 and 1 belong to choice A, 2 and 3 to choice B, so their order in the file carries
    // meaning.
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(t.eventEffects[i][k], e.outcomes[static_cast<size_t>(k)].effect);
      EXPECT_EQ(t.eventTextIds[i][k], e.outcomes[static_cast<size_t>(k)].text);
    }
  }
  ASSERT_EQ(t.questFlags.length, static_cast<int32_t>(d.quests.size()));
  for (int32_t i = 0; i < t.questFlags.length; ++i) {
    const contentc::Quest& q = d.quests[static_cast<size_t>(i)];
    EXPECT_EQ(t.questFlags[i], q.flags);
    EXPECT_EQ(t.questNameIds[i], q.name);
    EXPECT_EQ(t.questTextIds[i], q.text);
    EXPECT_EQ(t.questActions[i], q.action);
    EXPECT_EQ(t.questItems[i], q.itemTaken);
    EXPECT_EQ(t.questRewards[i], q.reward);
    expectColumn(t.questTriggers[i], q.list, "quest list");
  }
}

// Cuts the file at each possible length, from empty to one byte short, and expects the reader to
// name the section in which the data ran out. This also shows that no section accepts a short read
// as valid data.
TEST(GameData, EveryTruncationFailsNamingTheSectionItFallsIn) {
  std::vector<uint8_t> bytes = compile(sampleData());
  // Section ends as the compiler's own reader finds them.
  std::vector<int16_t> table(MAPPED_IDS, MAPPED_IDS + MAPPED_ID_COUNT);
  GameData check;
  size_t used = 0;
  std::string error;
  std::vector<size_t> ends;
  // The section ends come from the compiler's reader and not from the game's, so the expected
  // names do not depend on the code under test.
  ASSERT_TRUE(contentc::readGameData(bytes.data(), bytes.size(), table.data(), MAPPED_ID_COUNT, check, used,
                                     error, &ends))
      << error;
  ASSERT_EQ(ends.size(), 14u);
  // The last end being the file size is also what stops the search below, since every cut is
  // smaller than it.
  ASSERT_EQ(ends.back(), bytes.size());
  testsupport::LogCapture log;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Finds the first section that ends after the cut. A cut exactly at a section's end counts for
    // the next section, because that one then has none of its bytes.
    size_t section = 0;
    while (ends[section] <= cut) ++section;
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // Fresh tables for each cut, so that a count of 0 says something about this read and not about
    // an earlier one.
    GameTables t;
    std::string message = readTables(head, t);
    // The message numbers sections from 1 while the name array starts at 0.
    std::string expected =
        "section " + std::to_string(section + 1) + " (" + contentc::kSectionNames[section] + ")";
    ASSERT_NE(message.find(expected), std::string::npos) << "cut at " << cut << ": " << message;
    ASSERT_NE(message.find("ends inside"), std::string::npos) << message;
    ASSERT_EQ(t.zibCount, 0) << "no tables are kept from a failed read";
  }
}

// Damages a good file in one place per case, either by patching bytes or by compiling bad rows.
// Each file then goes through the table reader and through start-up, and both must refuse it with
// the same message.
TEST(GameData, InconsistentFilesFailNamingTheSection) {
  std::vector<uint8_t> good = compile(sampleData());
  std::vector<int16_t> table(MAPPED_IDS, MAPPED_IDS + MAPPED_ID_COUNT);
  GameData check;
  size_t used = 0;
  std::string error;
  std::vector<size_t> ends;
  ASSERT_TRUE(contentc::readGameData(good.data(), good.size(), table.data(), MAPPED_ID_COUNT, check, used,
                                     error, &ends));

  // The section and the reason are both searched for in the message, so a file refused for another
  // reason does not pass; what only labels the output.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* section;
    const char* reason;
  };
  std::vector<Case> cases;
  {  // the first need's name ref points past the table
    std::vector<uint8_t> b = good;
    // ends[3] is where section 4 stops and so where section 5 begins. The added 1 steps over its
    // count byte to the first name.
    size_t at = ends[3] + 1;
    // References are 16 bits with the high byte first: 1737 is 6 * 256 + 201, stored as 6 and then
    // 201.
    b[at] = 1737 >> 8;
    b[at + 1] = 1737 & 0xFF;
    cases.push_back({"ref 1737", b, "section 5 (needs)", "outside the symbol table"});
    // Starts again from the good bytes. The case pushed before holds its own copy.
    b = good;
    // Both bytes 0xFF read as -1 in a signed short, which a check of the upper bound alone would
    // let through.
    b[at] = 0xFF;  // -1 after the sign
    b[at + 1] = 0xFF;
    cases.push_back({"ref -1", b, "section 5 (needs)", "outside the symbol table"});
  }
  {  // the buff count byte reads negative
    std::vector<uint8_t> b = good;
    // ends[5] is the first byte of section 7, its count. As a signed byte 0x80 is -128.
    b[ends[5]] = 0x80;
    cases.push_back({"negative buff count", b, "section 7 (buffs)", "negative count"});
  }
  {  // the action count short reads negative
    std::vector<uint8_t> b = good;
    // The action count takes two bytes, and setting the high one to 0xFF makes the short negative
    // whatever the low one holds.
    b[ends[10]] = 0xFF;
    cases.push_back({"negative action count", b, "section 12 (actions)", "negative count"});
  }
  {  // no persons
    GameData d = sampleData();
    d.persons.clear();
    d.quests.clear();
    // Passing false yields bytes even for data that the compiler's own checks refuse, which is the
    // only way to give the reader such a file.
    cases.push_back({"no persons", compile(d, false), "section 10 (persons)", "no persons"});
  }
  {  // a generic-talk row before row 30 would share a list that does not exist yet
    GameData d = sampleData();
    d.actions[12].flags |= contentc::kGenericTalkFlag;
    // The row's own phases are removed, so its position is the only thing left to object to.
    d.actions[12].talk.clear();
    cases.push_back(
        {"generic talk before 30", compile(d, false), "section 12 (actions)", "invalid generic talk"});
    d = sampleData();
    d.actions[31].talk = {1, 2};  // flagged row bringing phases of its own
    cases.push_back(
        {"generic talk with phases", compile(d, false), "section 12 (actions)", "invalid generic talk"});
  }
  {  // indexes into other tables
    GameData d = sampleData();
    // Row numbers that point into another table are checked on loading, so that later code can use
    // them as indexes.
    d.buffs[3].followUp = 40;
    cases.push_back({"follow-up outside", compile(d, false), "section 7 (buffs)", "follow-up"});
    d = sampleData();
    d.persons[2].career = 9;
    cases.push_back({"career outside", compile(d, false), "section 10 (persons)", "career"});
    d = sampleData();
    // Need values carry 16 fractional bits, so 150 is written as 150 << 16, above the upper limit
    // of 100.
    d.needs[2].initial = 150 << 16;
    cases.push_back({"need starts at 150", compile(d, false), "section 5 (needs)", "outside 0..100"});
    d = sampleData();
    d.needs.resize(5);
    cases.push_back({"five needs", compile(d, false), "section 5 (needs)", "needs"});
  }
  // Collects the log while the cases run; the check after the loop reads it.
  testsupport::LogCapture log;
  for (const Case& c : cases) {
    GameTables t;
    std::string message = readTables(c.bytes, t);
    EXPECT_NE(message.find(c.section), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    // Start-up refuses the file with the same message and keeps no state.
    AppEngine app;
    // The same bytes now go through the state's start-up. The state object still exists after a
    // refusal, but it reports that it is not loaded and has no people.
    std::unique_ptr<ZibState> state = stateFrom(&app, c.bytes);
    EXPECT_FALSE(state->isLoaded()) << c.what;
    EXPECT_EQ(state->getLoadError(), message) << c.what;
    EXPECT_EQ(state->getZibCount(), 0) << c.what;
  }
  // The refusal has to reach the log as well as the returned message.
  EXPECT_TRUE(log.contains("section 7 (buffs)"));
}

// Each case breaks one rule in a fresh copy of the sample, and the compiler must stop with a
// message pointing at the bad row or table. Errors are caught here when the data is built, before
// the game's reader sees the file.
TEST(GameData, CompilerRefusesWhatTheReaderWouldReject) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*edit)(GameData&);
    const char* reason;
  };
  // Several cases sit right at a limit. 128 topics do not fit the signed count byte, which ends at
  // 127 and would read as -128. Removing one career leaves four where five are needed, and
  // resizing to 10 people keeps rows 0 to 9, so person 10 is missing.
  const Case cases[] = {
      {"no persons", [](GameData& d) { d.persons.clear(); }, "at least one person"},
      {"generic talk before 30", [](GameData& d) { d.actions[5].flags |= contentc::kGenericTalkFlag; },
       "invalid generic talk in action 5"},
      {"128 topics", [](GameData& d) { d.topics.resize(128); }, "topics: 128 rows"},
      {"step kind 56", [](GameData& d) { d.actions[3].talk = {1, 56}; }, "step kind 56 of action 3"},
      {"negative step kind", [](GameData& d) { d.actions[111].talk = {-1}; }, "step kind -1 of action 111"},
      {"follow-up outside", [](GameData& d) { d.buffs[0].followUp = 15; }, "buffs: row 0"},
      {"mood component 4", [](GameData& d) { d.buffs[0].moodEffects[0].component = 4; }, "mood component"},
      {"trait outside", [](GameData& d) { d.persons[1].traits.push_back(20); }, "persons: row 1"},
      {"four careers", [](GameData& d) { d.careers.pop_back(); }, "exactly 5"},
      {"no person 10", [](GameData& d) { d.persons.resize(10); }, "person 10"},
      {"boss outside", [](GameData& d) { d.careers[2].boss = 40; }, "boss of career 2"},
  };
  for (const Case& c : cases) {
    GameData d = sampleData();
    c.edit(d);
    // A new symbol table per case, so symbols taken in by a refused compile cannot carry over into
    // the next one.
    contentc::SymbolTable symbols;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(contentc::writeGameData(d, symbols, bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // A refused compile hands back no bytes, so a caller cannot store half a file by mistake.
    EXPECT_TRUE(bytes.empty()) << c.what;
  }
}

TEST(GameData, SymbolTableOverflowIsRefused) {
  // A table already holding 1700 other values has no room for the sample's refs.
  contentc::SymbolTable symbols;
  // The values from -30000 to -28301 are all different, so each takes a place of its own in the
  // table.
  for (int i = 0; i < 1700; ++i) symbols.intern(static_cast<int16_t>(-30000 + i));
  std::vector<uint8_t> bytes;
  std::string error;
  // Running out of room must be an error: a reference without a place in the table could not be
  // resolved on loading.
  EXPECT_FALSE(contentc::writeGameData(sampleData(), symbols, bytes, error));
  EXPECT_NE(error.find("symbol table is full"), std::string::npos) << error;
}

// The engine reads the town's catalogue and houses from the same stream as the simulation.
TEST(GameData, EngineStartLoadsTheTownFromTheSameFile) {
  std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ZIBS_GAMEDATA_FILE;
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  testsupport::TempDir tmp;
  // The engine looks for its data under the bundle directory, so the built file is copied to that
  // relative path in a temporary tree.
  tmp.write("bundle/res/zibsdata.bin", file);
  // The directory roots are shared by the whole process, so the old ones are kept here and put
  // back at the end for the tests that follow.
  const host::DirectoryRoots before = host::directoryRoots();
  host::setDirectoryRoots({(tmp / "bundle").string(), (tmp / "home").string()});
  {
    // The engine lives in a block of its own, so it is destroyed before the roots change back and
    // before the temporary directory goes away.
    AppEngine engine(nullptr);
    ASSERT_NE(engine.getZibState(), nullptr);
    EXPECT_TRUE(engine.getZibState()->isLoaded()) << engine.getZibState()->getLoadError();
    ASSERT_NE(engine.getZibWorld(), nullptr);
    // The town's data follows the simulation's in the file. Definitions found here show that the
    // simulation's reader stopped exactly where the town's reader has to begin.
    EXPECT_GT(engine.getZibWorld()->getObjectDefCount(), 0);
    EXPECT_GT(engine.getZibWorld()->getItemDefCount(), 0);
  }
  host::setDirectoryRoots(before);
}
