#pragma once
// The life simulation in one object: the tables of the game data and the run-time state
// of the player (person 0) and of every person in town. Per-person values are columns
// indexed by person number; the rules run from ZibState::update once per frame.
#include <cstdint>
#include <string>

#include "game/life/GameTables.h"
#include "runtime/array.h"

class AppEngine;
namespace midp {
class DataInputStream;
}

class ZibState {
 public:
  // Reads the game data (the resource "zibsdata.bin") and starts a new game. When the
  // data cannot be read, the state stays empty, isLoaded is false and getLoadError
  // names the section; the owner must not start the simulation then.
  explicit ZibState(AppEngine* owner);
  // The same with the game data read from a given stream.
  ZibState(AppEngine* owner, midp::DataInputStream* data);
  virtual ~ZibState();
  ZibState(const ZibState&) = delete;
  ZibState& operator=(const ZibState&) = delete;

  bool isLoaded() const { return loaded; }
  const std::string& getLoadError() const { return loadError; }
  const GameTables& getTables() const { return gd; }

  // Game data.
  bool loadGameData(midp::DataInputStream* in);
  static int32_t readMappedId(midp::DataInputStream* in);

  // New game and its resets, in the order newGame runs them.
  void newGame();
  void resetClock();
  void resetItems();
  void resetSkills();
  void resetCareers();
  void resetWishes();
  void resetNeeds();
  void resetBuffs();
  void resetMoodAxes();
  void resetQuests();
  void resetPlayerTraits();
  void resetRelationships();
  void resetObjectData();

  // Clock and money.
  int32_t getTime() const { return time; }
  int32_t getMinuteOfDay() const { return minuteOfDay(time); }
  static int32_t minuteOfDay(int32_t t) { return t % 1440; }
  int32_t getDayOfWeek() const { return dayOfWeek(time); }
  static int32_t dayOfWeek(int32_t t) { return (t / 1440) % 7; }
  static int32_t startOfDay(int32_t t) { return (t / 1440) * 1440; }
  int32_t getDayNumber() const { return (time - 480) / 1440; }
  int32_t getMoney() const { return money; }
  int32_t getMoneySpent() const { return moneySpent; }
  int32_t getClockRemainder() const { return clockRemainderMs; }
  void addMoney(int32_t amount);
  void setFastForward(bool on) { fastForward = on ? 1 : 0; }
  bool isFastForward() const { return (fastForward & 1) != 0; }
  void advanceClock(int32_t ms);
  int32_t getWakeUpMinute(int32_t person) const;
  int32_t computeWakeUpTime(int32_t person, bool fixedLength) const;
  int32_t getNextWorkStart(int32_t person, int32_t t) const;
  void doWorkShift();
  void sleepUntil(int32_t wake);

  // Tick.
  void update(int32_t ms);
  bool isHolding() const { return holdMs != 0; }
  int32_t getHoldRemaining() const { return holdMs; }
  void startUpdateHold() { holdMs = 2500; }
  void resetTransientState();
  // The game scene's name for the play-start reset.
  void startDay() { resetTransientState(); }
  void onGameStarted();
  // The application's name for the dream discovery of a game started in a slot.
  void discoverLifetimeDreams() { onGameStarted(); }
  void updateJobOffer(int32_t ms);
  void updateRelationships(int32_t ms);
  void updateWishes(int32_t ms);

  // Needs.
  void resetNeedsToHalf();
  int32_t getNeedCount() const { return gd.needCount; }
  int32_t getNeed(int32_t need) const { return needs[need]; }
  void setNeed(int32_t need, int32_t value) { needs[need] = value; }
  void changeNeed(int32_t need, int32_t amount);
  void changeNeedUnlessBuff(int32_t need, int32_t amount, int32_t buff);
  void setNeedRate(int32_t need, int32_t rate) { needRateBonus[need] = rate; }
  int32_t getNeedRateFactor(int32_t need) const { return needRateFactor[need]; }
  void updateNeeds(int32_t ms);
  int32_t getNeedWantMask() const;
  int32_t getNeedWants() const { return getNeedWantMask(); }
  int32_t getNeedNameId(int32_t need) const { return gd.needNameIds[need]; }
  int32_t getNeedHighTextId(int32_t need) const { return gd.needHighTextIds[need]; }
  int32_t getNeedMediumTextId(int32_t need) const { return gd.needMediumTextIds[need]; }
  int32_t getNeedLowTextId(int32_t need) const { return gd.needLowTextIds[need]; }

  // Moods and buffs.
  int32_t findBuff(int32_t buff) const;
  int32_t getBuffAt(int32_t slot) const { return buffIds[slot]; }
  int32_t getBuffTimer(int32_t slot) const { return buffTimers[slot]; }
  int32_t getBuffCount() const { return gd.buffCount; }
  int32_t getBuffNameId(int32_t buff) const { return gd.buffNameIds[buff]; }
  int32_t getBuffFlags(int32_t buff) const { return gd.buffFlags[buff]; }
  bool buffConditionsHold(int32_t buff) const;
  void addBuff(int32_t buff);
  void removeBuff(int32_t buff);
  void setBuffSlot(int32_t slot, int32_t buff);
  bool updateBuffs(int32_t ms);
  void updateMoodAxes();
  void updateMood();
  int32_t getMoodAxis(int32_t axis) const { return moodAxes[axis]; }
  int32_t getMoodTextId() const { return 2477 + mood; }
  int32_t getMoodStrength() const { return moodStrength; }
  // The mood value the HUD shows (16.16): the strength of the current mood.
  int32_t getMood() const { return moodStrength; }

  // Persons, careers, traits (what the rules above read).
  int32_t getZibCount() const { return gd.zibCount; }
  int32_t getCareer(int32_t person) const { return gd.zibCareers[person]; }
  int32_t getCareerLevel(int32_t person) const { return gd.zibCareerLevels[person]; }
  int32_t getCareerWorkDays(int32_t career, int32_t level) const { return gd.careerWorkDays[career][level]; }
  int32_t getCareerStartTime(int32_t career, int32_t level) const {
    return gd.careerStartTimes[career][level];
  }
  int32_t getCareerEndTime(int32_t career, int32_t level) const { return gd.careerEndTimes[career][level]; }
  // Hires (or with -1 fires) the player at a level; promotions, texts and goals of a new
  // job join with the career rules.
  void setCareer(int32_t career, int32_t level);
  int32_t getJobOffer() const { return jobOffer; }
  int32_t getJobOfferTimer() const { return jobOfferTimer; }
  int32_t getHireWeekday() const { return skipWorkDay; }
  int32_t findTrait(int32_t person, int32_t trait) const;
  int32_t getTrait(int32_t person, int32_t index) const { return gd.zibTraits[person][index]; }
  void addPlayerTrait(int32_t trait);
  void removePlayerTrait(int32_t trait);
  int32_t getAppearanceValue(int32_t person, int32_t slot) const { return gd.zibAppearance[person][slot]; }
  bool isMale(int32_t person) const { return gd.zibAppearance[person][0] == 0; }
  int32_t getLifetimeWish() const { return lifetimeWish; }
  void setLifetimeWish(int32_t wish) { lifetimeWish = static_cast<int8_t>(wish); }
  // The last two goal records (the demo goals) are never counted, offered or completed.
  int32_t getGoalCount() const { return gd.goalNameIds.length > 2 ? gd.goalNameIds.length - 2 : 0; }
  int32_t getDreamGenerator() const { return dreamGenerator; }
  int32_t getRecentPartner() const { return recentPartner; }
  void setRecentPartner(int32_t person);
  bool hasZibFlag(int32_t person, int32_t flag) const { return (zibFlags[person] & flag) != 0; }
  void setSocialFlag(int32_t person, int32_t flag) {
    zibFlags[person] = static_cast<int16_t>(zibFlags[person] | flag);
  }
  int32_t getStayGoalTimer(int32_t index) const { return stayGoalTimers[index]; }
  int32_t getLifetimeGoalBits() const { return lifetimeGoalBits; }
  int32_t getMilestones() const { return milestones; }
  void completeGoal(int32_t goal);
  int32_t getRelationship(int32_t person) const { return relStates[person]; }
  int32_t getActionPackValue(int32_t action) const;
  void unlockPackAction(int32_t action, int32_t packPosition);
  int32_t getActionFlags(int32_t action) const { return gd.actionFlags[action]; }
  int32_t getActionAnim(int32_t action) const { return gd.actionAnims[action]; }
  int32_t getActionCount() const { return gd.actionCount; }

  // Table lookups for the screens.
  int32_t getZibNameId(int32_t person) const { return gd.zibNameIds[person]; }
  int32_t findZibByNameId(int32_t nameId) const;
  int32_t getZibHouse(int32_t person) const { return gd.zibHouses[person]; }
  bool hasPersonDataFlag(int32_t person, int32_t flag) const { return (gd.zibDataFlags[person] & flag) != 0; }
  int32_t getTraitCount() const { return gd.traitNameIds.length; }
  int32_t getTraitNameId(int32_t trait) const { return gd.traitNameIds[trait]; }
  int32_t getSkillCount() const { return gd.skillNameIds.length; }
  int32_t getSkillNameId(int32_t skill) const { return gd.skillNameIds[skill]; }
  int32_t getCareerCount() const { return gd.careerNameIds.length; }
  int32_t getCareerNameId(int32_t career) const { return career < 0 ? 2766 : gd.careerNameIds[career]; }
  int32_t getCareerDescId(int32_t career) const { return gd.careerDescIds[career]; }
  int32_t getCareerWorkplace(int32_t career) const { return gd.careerWorkplaces[career]; }
  int32_t getCareerBoss(int32_t career) const { return gd.careerBosses[career]; }
  int32_t getCareerLevelCount(int32_t career) const { return gd.careerSalaries[career].length; }
  int32_t getCareerLevelNameId(int32_t career, int32_t level) const {
    return gd.careerLevelNameIds[career][level];
  }
  int32_t getCareerSalary(int32_t career, int32_t level) const { return gd.careerSalaries[career][level]; }
  int32_t getLifetimeWishCount() const { return gd.lifetimeWishNameIds.length; }
  int32_t getLifetimeWishNameId(int32_t wish) const { return gd.lifetimeWishNameIds[wish]; }
  int32_t getLifetimeWishDescId(int32_t wish) const { return gd.lifetimeWishDescIds[wish]; }
  int32_t getGoalNameId(int32_t goal) const {
    return goal >= 0 && goal < getGoalCount() ? gd.goalNameIds[goal] : 2639;
  }
  int32_t getRelStateNameId(int32_t state) const { return gd.relStateNameIds[state]; }
  int32_t getRelStateFlags(int32_t state) const { return gd.relStateFlags[state]; }
  int32_t getQuestNameId(int32_t quest) const { return gd.questNameIds[quest]; }
  int32_t getQuestTextId(int32_t quest) const { return gd.questTextIds[quest]; }
  int32_t getQuestState(int32_t quest) const { return questStates[quest]; }
  int32_t getObjectDataKey(int32_t i) const { return objectDataKeys[i]; }

 private:
  void construct(AppEngine* owner);
  void stayGoalBroken(int32_t index);
  void stayGoalRestarted(int32_t index);

  AppEngine* owner = nullptr;
  GameTables gd;
  bool loaded = false;
  std::string loadError;

  // Run-time state, in the order the save block keeps it.
  int32_t clockRemainderMs = 0;
  int32_t time = 0;
  int32_t money = 0;
  int32_t moneySpent = 0;
  int8_t fastForward = 0;
  int8_t progressStage = 0;
  int16_t houseUpgradeDay = 0;
  int32_t lastRecipe = 0;
  midp::array<int32_t> skillPoints;
  int8_t skipWorkDay = 0;  // weekday the player was hired on; no shift that day
  int16_t shiftsWorked = 0;
  int16_t workStrikes = 0;
  midp::array<int8_t> lastCareerLevel;
  int8_t jobOffer = 0;
  int32_t jobOfferTimer = 0;
  int8_t lifetimeWish = 0;
  int8_t offeredWish = 0;
  int16_t dreamGenerator = 0;
  int32_t dreamTimer = 0;
  midp::array<int8_t> wishSlots;
  int32_t lifetimeGoalBits = 0;
  int32_t milestones = 0;
  midp::array<int32_t> stayGoalTimers;
  int16_t fishCaught = 0;
  int16_t harvestCount = 0;
  midp::array<int32_t> recentEventTimes;
  int32_t usedObjectBits = 0;
  int32_t needStepTimer = 0;
  midp::array<int32_t> needs;
  midp::array<int32_t> needBaseRate;
  midp::array<int32_t> needRateFactor;
  midp::array<int32_t> needRateBonus;
  midp::array<int16_t> buffIds;
  midp::array<int32_t> buffTimers;
  midp::array<int32_t> moodAxes;
  int32_t mood = 0;
  int32_t moodStrength = 0;
  midp::array<int8_t> relStates;
  midp::array<int16_t> zibFlags;
  midp::array<midp::array<int32_t>> relValues;
  midp::array<midp::array<int32_t>> topicScores;
  midp::array<midp::array<int16_t>> recentActions;
  midp::array<midp::array<int8_t>> socialCounters;
  int32_t relTimer = 0;
  int32_t recentPartner = 0;
  int32_t recentPartnerTimer = 0;
  midp::array<int8_t> questStates;
  midp::array<int32_t> questTimes;
  int32_t holdMs = 0;
  midp::array<int16_t> objectDataKeys;
  midp::array<int32_t> objectDataValues;
  midp::array<int32_t> objectDataTimes;
};
