#pragma once
// The simulation tables of the game data: one column (a runtime array) per field,
// indexed by row; a list inside a row is a column of inner arrays. Filled once by
// readGameTables and then shared by ZibState.
#include <cstdint>
#include <string>

#include "runtime/array.h"

namespace midp {
class DataInputStream;
}

struct GameTables {
  template <class T>
  using col = midp::array<T>;
  template <class T>
  using rows = midp::array<midp::array<T>>;

  // 1 skills
  col<int16_t> skillNameIds;
  rows<int32_t> skillRankGains;    // 5 per skill, 16.16
  rows<int16_t> skillRankNameIds;  // 6 per skill
  // 2 careers, then one list per level column
  col<int16_t> careerNameIds, careerDescIds, careerWorkplaces;
  col<int8_t> careerBosses;
  col<int16_t> careerWorkTextA, careerWorkTextB, careerBossTextIds;
  rows<int16_t> careerLevelNameIds, careerSalaries, careerWorkDays, careerStartTimes, careerEndTimes;
  midp::array<rows<int8_t>> careerRequirements;  // 4 per level
  // 3 lifetime dreams
  col<int16_t> lifetimeWishNameIds, lifetimeWishDescIds, lifetimeWishGoalMasks;
  // 4 goals
  col<int16_t> goalNameIds, goalFlags;
  // 5 needs
  int32_t needCount = 0;
  col<int16_t> needNameIds;
  col<int32_t> needInitialValues, needBaseRates;
  col<int16_t> needWantMasks;
  col<int32_t> needWantThresholds;
  col<int16_t> needHighTextIds, needMediumTextIds, needLowTextIds;
  // 6 kept-up goals
  col<int8_t> stayGoals;
  // 7 buffs
  int32_t buffCount = 0;
  col<int16_t> buffNameIds;
  col<int32_t> buffDurations;
  col<int8_t> buffSuccessors, buffStayGoals, buffFlags;
  rows<int8_t> buffConditionNeeds;
  rows<int32_t> buffConditionValues;
  rows<int8_t> buffMoodAxes, buffMoodAmounts;
  rows<int8_t> buffRateNeeds;
  rows<int32_t> buffRateDeltas;
  // 8 traits
  col<int16_t> traitNameIds, traitOpposites;
  // 9 relationship states
  int32_t relValueCount = 0;
  col<int16_t> relStateNameIds;
  col<int8_t> relStateFlags;
  col<int16_t> relStateChangeIds, relStateMessageIds;
  rows<int8_t> relTransTargets, relTransIndexes;
  rows<int16_t> relTransThresholds;
  // 10 persons (row 0 the player)
  int32_t zibCount = 0;
  col<int16_t> zibNameIds, zibSecondIds;
  col<int8_t> zibVoices;
  rows<int32_t> zibAppearance;  // 13 per person
  col<int16_t> zibHouses;
  col<int8_t> zibDataFlags, zibRomance, zibCareers, zibCareerLevels;
  rows<int8_t> zibTraits, zibQuests;
  // 11 topics
  col<int16_t> topicNameIds;
  // 12 actions
  int32_t actionCount = 0;
  col<int16_t> actionPackValues;  // -1 per action until a content pack stores its value
  col<int16_t> actionNameIds, actionGroupIds;
  col<int32_t> actionFlags;
  col<int16_t> actionAnims;
  rows<int8_t> outcomeTopics, outcomeTraits;
  rows<int32_t> outcomeStateMasks, outcomeConditions;
  rows<int8_t> outcomeProgressA, outcomeProgressB, outcomeRaisedTopics, outcomeTopicAmounts;
  rows<int16_t> outcomeReactions;
  rows<int8_t> actionTalkPhases;  // generic-talk rows share row 30's array
  // 13 events
  col<int16_t> eventNameIds;
  col<int8_t> eventChanceA, eventChanceB;
  rows<int8_t> eventEffects;   // 4 per event
  rows<int16_t> eventTextIds;  // 4 per event
  // 14 quests
  col<int8_t> questFlags;
  col<int16_t> questNameIds, questTextIds, questActions, questItems, questRewards;
  rows<int16_t> questTriggers;
};

// Row names the rules use.
enum GameDataNeed {
  NEED_HUNGER = 0,
  NEED_ENERGY = 1,
  NEED_BLADDER = 2,
  NEED_HYGIENE = 3,
  NEED_SOCIAL = 4,
  NEED_FUN = 5
};
constexpr int32_t GAME_DATA_NEED_COUNT = 6;
constexpr int32_t GENERIC_TALK_ACTION = 30;  // GREET
constexpr int32_t ACTION_FLAG_GENERIC_TALK = 0x4000000;

// Reads the fourteen simulation sections from in into out, leaving the stream just
// after the last one. After every section it checks that the data did not end and that
// the section is sound (counts not negative, every ref inside the symbol table, row 30
// before a row sharing its talk list, at least one person, the six needs, indexes into
// other tables in range). On failure returns false with a message naming the section;
// out then holds no usable tables.
bool readGameTables(midp::DataInputStream* in, GameTables& out, std::string& error);
