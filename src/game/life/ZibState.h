#pragma once
// The life simulation in one object: the tables of the game data and the run-time state
// of the player (person 0) and of every person in town. Per-person values are columns
// indexed by person number; the rules run from ZibState::update once per frame.
#include <cstdint>
#include <memory>
#include <string>

#include "game/life/GameTables.h"
#include "runtime/array.h"

class AppEngine;
class MapObject;
class SceneGame;
class ZibStateServices;
class ZibWorld;
namespace midp {
class DataInputStream;
class DataOutputStream;
class String;
}  // namespace midp

class ZibState {
 public:
  // Reads the game data (the resource "zibsdata.bin") and starts a new game. When the
  // data cannot be read, the state stays empty, isLoaded is false and getLoadError
  // names the section; the owner must not start the simulation then.
  explicit ZibState(AppEngine* owner);
  // The same with the game data read from a given stream.
  ZibState(AppEngine* owner, midp::DataInputStream* data);
  // The same for a town of the caller's (tools and tests that keep their own): its
  // catalogue and houses are read from the stream after the simulation's sections.
  ZibState(AppEngine* owner, ZibWorld* world, midp::DataInputStream* data);
  virtual ~ZibState();
  ZibState(const ZibState&) = delete;
  ZibState& operator=(const ZibState&) = delete;

  bool isLoaded() const { return loaded; }
  const std::string& getLoadError() const { return loadError; }
  const GameTables& getTables() const { return gd; }
  AppEngine* getOwner() const { return owner; }
  // The town whose catalogue holds the items and object types the rules read.
  ZibWorld* getWorld() const;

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
  // The want bits a need gives while it is under its line.
  int32_t getNeedWantBits(int32_t need) const { return gd.needWantMasks[need]; }
  int32_t getNeedNameId(int32_t need) const { return gd.needNameIds[need]; }
  int32_t getNeedHighTextId(int32_t need) const { return gd.needHighTextIds[need]; }
  int32_t getNeedMediumTextId(int32_t need) const { return gd.needMediumTextIds[need]; }
  int32_t getNeedLowTextId(int32_t need) const { return gd.needLowTextIds[need]; }
  // The info panel's status icons of a need (UI atlas sprites), for values below 35, below
  // 65 and above; a person's portrait sprite.
  int32_t getNeedLowIcon(int32_t /*need*/) const { return 183; }
  int32_t getNeedMediumIcon(int32_t /*need*/) const { return 184; }
  int32_t getNeedHighIcon(int32_t /*need*/) const { return 185; }
  int32_t getZibPortrait(int32_t person) const { return isMale(person) ? 186 : 187; }
  // The person's partner (-1: none): the player and a town character are partners while
  // their relationship is romantic; town characters who share a house in the person table
  // are partners unless one of them is the player's.
  int32_t getPartner(int32_t person) const;

  // Moods and buffs.
  int32_t findBuff(int32_t buff) const;
  int32_t getBuffAt(int32_t slot) const { return buffIds[slot]; }
  int32_t getBuffTimer(int32_t slot) const { return buffTimers[slot]; }
  int32_t getBuffCount() const { return gd.buffCount; }
  int32_t getBuffNameId(int32_t buff) const { return gd.buffNameIds[buff]; }
  int32_t getBuffFlags(int32_t buff) const { return gd.buffFlags[buff]; }
  // The data has no good/bad column: a buff is good when its mood effects add up to
  // zero or more.
  bool isBuffGood(int32_t buff) const;
  bool buffConditionsHold(int32_t buff) const;
  // Whether a night's sleep, whose time jump takes its toll on hunger at once, would leave
  // the player starving when the jump comes that many game minutes from now; and whether its
  // hunger is below the starving line now.
  bool wouldStarveAsleep(int32_t minutesToJump = 0) const;
  bool isStarving() const;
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
  int32_t getCareer(int32_t person) const;
  int32_t getCareerLevel(int32_t person) const;
  int32_t getCareerWorkDays(int32_t career, int32_t level) const { return gd.careerWorkDays[career][level]; }
  int32_t getCareerStartTime(int32_t career, int32_t level) const {
    return gd.careerStartTimes[career][level];
  }
  int32_t getCareerEndTime(int32_t career, int32_t level) const { return gd.careerEndTimes[career][level]; }
  // Hires, promotes, demotes or (with -1) fires the player, and tells the player so.
  void setCareer(int32_t career, int32_t level);
  int32_t getJobOffer() const { return jobOffer; }
  // Why the job board has nothing now (a text id): outside its hours, no offer today, or
  // today's offer is the career the player already holds.
  int32_t getNoJobOfferTextId() const;
  int32_t getJobOfferTimer() const { return jobOfferTimer; }
  int32_t getHireWeekday() const { return skipWorkDay; }
  int32_t findTrait(int32_t person, int32_t trait) const;
  int32_t getTrait(int32_t person, int32_t index) const { return gd.zibTraits[person][index]; }
  void addPlayerTrait(int32_t trait);
  void removePlayerTrait(int32_t trait);
  int32_t getAppearanceValue(int32_t person, int32_t slot) const { return gd.zibAppearance[person][slot]; }
  int32_t getVoice(int32_t person) const { return gd.zibVoices[person]; }
  bool isMale(int32_t person) const { return gd.zibAppearance[person][0] == 0; }
  int32_t getLifetimeWish() const { return lifetimeWish; }
  void setLifetimeWish(int32_t wish) { lifetimeWish = static_cast<int8_t>(wish); }
  // The last two goal records (the demo goals) are never counted, offered or completed.
  int32_t getGoalCount() const { return gd.goalNameIds.length > 2 ? gd.goalNameIds.length - 2 : 0; }
  int32_t getDreamGenerator() const { return lastWishIndex; }
  int32_t getLastWishIndex() const { return lastWishIndex; }
  int32_t getRecentPartner() const { return recentPartner; }
  void setRecentPartner(int32_t person);
  bool hasZibFlag(int32_t person, int32_t flag) const { return (zibFlags[person] & flag) != 0; }
  // Sets person flag bits and completes the goals counted over every person's flag.
  void setSocialFlag(int32_t person, int32_t flag);
  int32_t getStayGoalTimer(int32_t index) const { return stayGoalSince[index]; }
  int32_t getLifetimeGoalBits() const { return lifetimeGoalBits; }
  int32_t getMilestones() const { return milestones; }
  int32_t getActionPackValue(int32_t action) const;
  void unlockPackAction(int32_t action, int32_t packPosition);
  int32_t getActionFlags(int32_t action) const { return gd.actionFlags[action]; }
  int32_t getActionAnim(int32_t action) const { return gd.actionAnims[action]; }
  int32_t getActionCount() const { return gd.actionCount; }

  // Table lookups for the screens.
  int32_t getZibNameId(int32_t person) const { return gd.zibNameIds[person]; }
  int32_t findZibByNameId(int32_t nameId) const;
  bool hasZibDataFlag(int32_t person, int32_t mask) const { return (gd.zibDataFlags[person] & mask) != 0; }
  bool hasPersonDataFlag(int32_t person, int32_t flag) const { return hasZibDataFlag(person, flag); }
  // Every trait of the table (20); the trait list widget shows the first 17.
  int32_t getTraitCount() const { return gd.traitNameIds.length; }
  static int32_t getSelectableTraitCount() { return 17; }
  int32_t getTraitNameId(int32_t trait) const { return gd.traitNameIds[trait]; }
  int32_t getSkillCount() const { return gd.skillNameIds.length; }
  int32_t getSkillNameId(int32_t skill) const { return gd.skillNameIds[skill]; }
  int32_t getCareerCount() const { return gd.careerNameIds.length; }
  int32_t getCareerNameId(int32_t career) const { return career < 0 ? 2766 : gd.careerNameIds[career]; }
  int32_t getCareerBossMessageId(int32_t career) const { return gd.careerBossTextIds[career]; }
  // What the next level asks for: the boss's message of the career.
  int32_t getPromotionNeedsTextId(int32_t career) const { return getCareerBossMessageId(career); }
  // The career's sign: the icon of its workplace building.
  int32_t getCareerIcon(int32_t career) const;
  // The career's picture: a sprite of the UI atlas, shown on the job offer's card.
  int32_t getCareerDescId(int32_t career) const { return gd.careerDescIds[career]; }
  int32_t getCareerWorkplace(int32_t career) const { return gd.careerWorkplaces[career]; }
  int32_t getCareerBoss(int32_t career) const { return gd.careerBosses[career]; }
  int32_t getCareerLevelCount(int32_t career) const { return gd.careerSalaries[career].length; }
  int32_t getCareerLevelNameId(int32_t career, int32_t level) const {
    return gd.careerLevelNameIds[career][level];
  }
  int32_t getCareerSalary(int32_t career, int32_t level) const { return gd.careerSalaries[career][level]; }
  int32_t getLifetimeWishCount() const { return gd.lifetimeWishNameIds.length; }
  // NICEGUY has its own name (2624) for a female player.
  int32_t getLifetimeWishNameId(int32_t wish) const;
  int32_t getLifetimeWishDescId(int32_t wish) const { return gd.lifetimeWishDescIds[wish]; }
  int32_t getGoalNameId(int32_t goal) const {
    return goal >= 0 && goal < gd.goalNameIds.length ? gd.goalNameIds[goal] : 2639;
  }
  int32_t getRelStateNameId(int32_t state) const { return gd.relStateNameIds[state]; }
  int32_t getRelStateFlags(int32_t state) const { return gd.relStateFlags[state]; }
  int32_t getQuestNameId(int32_t quest) const { return gd.questNameIds[quest]; }
  int32_t getQuestTextId(int32_t quest) const { return gd.questTextIds[quest]; }
  int32_t getQuestState(int32_t quest) const { return questStates[quest]; }
  int32_t getQuestLastMinute(int32_t quest) const { return questLastMinute[quest]; }
  int32_t getQuestCount() const { return gd.questFlags.length; }
  // The quest row's first byte: 0x1 one-time, 0x2 hint 9, otherwise 0x4 hint 10.
  int32_t getQuestFlags(int32_t quest) const { return gd.questFlags[quest] & 0xFF; }
  int32_t getQuestGiver(int32_t quest) const { return getQuestFlags(quest); }
  int32_t getObjectDataKey(int32_t i) const { return objectDataKeys[i]; }

  // ---- careers, work shifts and promotions -------------------------------------------
  int32_t getWorkDayTextId();
  const midp::array<int8_t>& getPromotionRequirements(int32_t career, int32_t level) const {
    return gd.careerRequirements[career][level];
  }
  static int32_t getRequirementNameId(int32_t kind);
  int32_t payShift();
  void addWorkStrike();
  int32_t getShiftsWorked() const { return shiftsWorked; }
  int32_t getWorkStrikes() const { return workStrikes; }
  int32_t getSkipWorkDay() const { return skipWorkDay; }
  int32_t getLastCareerLevel(int32_t career) const { return lastCareerLevel[career]; }
  int32_t getRequirementValue(int32_t kind) const;
  bool meetsPromotionRequirements(int32_t career, int32_t level) const;
  bool canBePromoted() const;
  int32_t getCareerOfferedAt(MapObject* building) const;
  int32_t getRejoinLevel(int32_t career) const;
  static bool isMinuteInWindow(int32_t minute, int32_t from, int32_t to);
  // Status bits: 1 the half hour before the shift, 2 its first hour, 4 the rest of it,
  // 8 no shift, 16 inside the sleep window. A shift that runs past midnight belongs to
  // the day it started on.
  int32_t getWorkStatus(int32_t person, int32_t t);
  int32_t getWorkStatusNow(int32_t person) { return getWorkStatus(person, time); }
  bool isWorkplaceOf(MapObject* building, int32_t person) const;
  bool isWorkingAt(MapObject* building, int32_t person);
  bool isFreeAtHome(int32_t person);
  bool canAcceptInvitation(int32_t person) { return isFreeAtHome(person); }
  int32_t getActionCost(int32_t action) const;

  // ---- skills, items, recipes and the car ---------------------------------------------
  int32_t getSkillPoints(int32_t skill) const { return skillPoints[skill]; }
  void setSkillPoints(int32_t skill, int32_t points) { skillPoints[skill] = points; }
  int32_t getSkillRank(int32_t skill) const { return skillPoints[skill] >> 16; }
  int32_t getSkillRankNameId(int32_t skill) const { return gd.skillRankNameIds[skill][getSkillRank(skill)]; }
  void addSkillPoints(int32_t skill);
  void setItemCount(int32_t item, int32_t count);
  int32_t getItemCount(int32_t item) const;
  int32_t getOwnedItemKinds() const;
  int32_t getOwnedItemAt(int32_t n) const;
  void addItems(int32_t item, int32_t n);
  void listOwnedUsableItems(const midp::array<int32_t>& names, const midp::array<int32_t>& actions,
                            int32_t action) const;
  void listOwnedRecipes(const midp::array<int32_t>& names, const midp::array<int32_t>& actions,
                        int32_t action) const;
  bool cookRecipe(int32_t recipe);
  int32_t getLastRecipe() const { return lastRecipe; }
  bool hasRepairKit() const { return getItemCount(0) > 0; }
  bool hasFishingKit() const { return getItemCount(1) > 0; }
  int32_t getCarItem(bool secondVehicle) const;
  // New Strings (count 0) naming bundle resources; the texture is null for a pack's car.
  midp::String* getCarModelName(bool secondVehicle) const;
  midp::String* getTownMapCarModelName(int32_t person) const { return getCarModelName(person != 0); }
  midp::String* getCarTextureName() const;
  midp::String* getCarName() const { return getCarTextureName(); }
  int32_t getCarObjectType(bool secondVehicle) const;

  // ---- appearance and traits ----------------------------------------------------------
  void setPlayerAppearanceValue(int32_t slot, int32_t value) { gd.zibAppearance[0][slot] = value; }
  void setPlayerAppearanceOption(int32_t slot, int32_t index);
  int32_t getAppearanceOptionIndex(int32_t person, int32_t slot) const;
  int32_t optionIndexToValue(bool male, int32_t slot, int32_t index) const;
  int32_t valueToOptionIndex(bool male, int32_t slot, int32_t value) const;
  static int32_t getColourSlot(int32_t slot);
  static int32_t getPartSlot(int32_t slot);
  static int32_t slotToCategory(bool male, int32_t slot);
  int32_t getCatalogueCategory(int32_t person, int32_t slot) const {
    return slotToCategory(isMale(person), slot);
  }
  // The export code: format 5, the vendor id, the player's look and the slot's name as
  // packed bits.
  midp::array<unsigned char> buildAppearanceCode() const;
  int32_t getTraitSlotCount(int32_t person) const { return gd.zibTraits[person].length; }
  int32_t countTraits(int32_t person) const;
  int32_t countPlayerTraits() const { return countTraits(0); }
  bool isTraitKnown(int32_t person, int32_t trait) const;
  int32_t getTraitExposure(int32_t person, int32_t slot) const { return traitExposure[person][slot]; }
  int32_t findZibByName(int32_t nameId) const { return findZibByNameId(nameId); }

  // ---- relationships ------------------------------------------------------------------
  int32_t getRelationship(int32_t person) const { return relStates[person]; }
  bool checkRelationshipTransitions(int32_t person);
  bool meetZib(int32_t person);
  void setRelationshipState(int32_t person, int32_t state);
  bool changeRelationshipState(int32_t person, int32_t action, int32_t outcomeFlags);
  void changeRelationshipValues(int32_t person, int32_t friendship, int32_t romance);
  int32_t getRelationshipValue(int32_t person, int32_t index) const { return relValues[person][index]; }
  static int32_t getRelStateMask(int32_t state);
  // Writes (target state, 16.16 progress) pairs that fit into out and always ends with -1;
  // answers the number of pairs written.
  int32_t getRelationshipProgress(int32_t person, const midp::array<int32_t>& out) const;
  void clearSocialFlag(int32_t person, int32_t flag) {
    zibFlags[person] = static_cast<int16_t>(zibFlags[person] & ~flag);
  }
  int32_t getZibFlags(int32_t person) const { return zibFlags[person] & 0xFFFF; }
  void markHouseFlag(int32_t house, int32_t flag);
  int32_t countHousesWithFlag(int32_t flag) const;
  int32_t getZibHouse(int32_t person) const;
  bool isWelcomeInHouse() const;
  int32_t countKnownZibs() const;
  int32_t getKnownZib(int32_t n) const;
  int32_t getKnownZibAt(int32_t n) const { return getKnownZib(n); }
  bool hasRecentPartner() const { return recentPartnerTimer < 10000; }

  // ---- social interactions and outcomes -----------------------------------------------
  void performSocial(const midp::array<int32_t>& out, int32_t actor, int32_t target, int32_t action);
  int32_t chooseSocialOutcome(int32_t target, int32_t action) const;
  bool isSocialAccepted(int32_t actor, int32_t target, int32_t action) const;
  int32_t getOutcomeFlags(int32_t action, int32_t row) const { return gd.outcomeConditions[action][row]; }
  int32_t getDominantSocialCounter(int32_t person) const;
  void decaySocialCounters(int32_t person, int32_t amount);
  int32_t getSocialCounter(int32_t person, int32_t counter) const { return socialCounters[person][counter]; }
  int32_t getSocialCounterCount() const { return gd.topicNameIds.length; }
  bool wasActionRepeated(int32_t person, int32_t action, int32_t n, int32_t w) const;
  int32_t getRecentAction(int32_t person, int32_t i) const { return recentActions[person][i]; }
  bool exposeTrait(int32_t person, int32_t trait);
  int32_t pickTalkIcon(int32_t action) const;
  static int32_t getActionIconAnim(int32_t argument);
  int32_t getOutcomeBubble(int32_t argument) const { return getActionIconAnim(argument); }

  // ---- dreams and the lifetime wish ----------------------------------------------------
  void resetDreams() { resetWishes(); }
  int32_t chooseNewWish();
  void offerNewWish();
  bool isWishValid(int32_t goal) const;
  int32_t findWishSlot(int32_t goal) const;
  bool hasFreeWishSlot() const { return findWishSlot(-1) >= 0; }
  void acceptOfferedWish();
  int32_t getOfferedWish() const { return offeredWish; }
  int32_t getWishSlot(int32_t slot) const { return slot >= 0 && slot < wishSlots.length ? wishSlots[slot] : -1; }
  int32_t getWishOfferTimer() const { return wishOfferTimer; }
  int32_t getLifetimeWishMask() const;
  int32_t countWishGoals() const;
  int32_t getWishGoalAt(int32_t n) const;
  int32_t getLifetimeWishActionFlag() const { return lifetimeWish == 5 ? 0x2000000 : 0; }
  bool takeLifetimeWishDone();
  int32_t getStayGoalSince(int32_t index) const { return stayGoalSince[index]; }

  // ---- goals, milestones, progress stages -----------------------------------------------
  void completeGoal(int32_t goal);
  int32_t getGoalWishMask(int32_t goal) const {
    return goal >= 0 && goal < gd.goalFlags.length ? gd.goalFlags[goal] : 0;
  }
  bool isGoalDone(int32_t k) const { return k >= 0 && k < 32 && (lifetimeGoalBits & (1 << k)) != 0; }
  bool hasMilestone(int32_t bits) const { return (milestones & bits) != 0; }
  void setMilestone(int32_t bits) { milestones |= bits; }
  int32_t getProgressStage() const;
  int32_t getStoredProgressStage() const { return progressStage; }
  bool checkProgressStageUp();
  void markHouseUpgraded() { houseUpgradeDay = static_cast<int16_t>(getDayNumber()); }
  int32_t getHouseUpgradeDay() const { return houseUpgradeDay; }
  int32_t getHouseUpgradeHint();
  void onObjectBought(int32_t type);
  void onKitBought(int32_t kit);
  void addHarvest(int32_t n);
  void addHarvestCount(int32_t n) { addHarvest(n); }
  int32_t getFishCaught() const { return fishCaught; }
  int32_t getCropsHarvested() const { return cropsHarvested; }
  bool recordWoohoo();
  int32_t getRecentWoohoo(int32_t i) const { return recentWoohoos[i]; }
  bool hasUsedObjectType(int32_t type) const;
  void markObjectTypeUsed(int32_t type);
  int32_t getUsedObjectTypes() const { return usedObjectTypes; }

  // ---- random events -------------------------------------------------------------------
  int32_t getEventCount() const { return gd.eventNameIds.length; }
  // -1 when no event of the table can apply to the player now.
  int32_t pickRandomEvent();
  bool isEventPossible(int32_t event) const;
  int32_t rollEventOutcome(int32_t event, int32_t choiceA);
  int32_t getEventNameId(int32_t event) const { return gd.eventNameIds[event]; }
  int32_t getEventTextId(int32_t event) const { return getEventNameId(event); }
  int32_t getEventOutcomeTextId(int32_t event, int32_t outcome) const;
  void applyEventOutcome(int32_t event, int32_t outcome);

  // ---- quests ---------------------------------------------------------------------------
  int32_t findQuestByAction(int32_t action) const;
  bool isQuestConditionMet(int32_t quest) const;
  void startQuest(int32_t quest, int32_t giver);
  void offerQuest(int32_t person, int32_t action, bool stateUnchanged);
  void completeQuest(int32_t quest);

  // ---- persistent object data ------------------------------------------------------------
  // Slots outside 0-255 are refused: they would make keys of other houses or the free key.
  void setObjectData(int32_t house, int32_t slot, int32_t value);
  void clearObjectData(int32_t house, int32_t slot);
  int32_t getObjectData(int32_t house, int32_t slot) const;
  int32_t getObjectDataTime(int32_t house, int32_t slot) const;
  void moveObjectData(int32_t key, int32_t newSlot);
  int32_t getObjectDataValue(int32_t i) const { return objectDataValues[i]; }
  int32_t getObjectDataMinute(int32_t i) const { return objectDataTimes[i]; }

  // ---- the save block ----------------------------------------------------------------------
  // Writes the block of slot versions 139 and 140.
  void save(midp::DataOutputStream* out) const;
  // Read the blocks of versions 138-140 and 130. False when the data ends early or a value
  // lies outside its table; the caller then starts a new game instead.
  bool loadSave(midp::DataInputStream* in, int32_t version);
  bool loadOldSave(midp::DataInputStream* in);

  // Tests script the random numbers the rules draw; null restores the engine's generator.
  using RandomSource = int32_t (*)(void* context, int32_t low, int32_t high);
  void setRandomSource(RandomSource source, void* context) {
    randomSource = source;
    randomContext = context;
  }

  // ---- action table and menus ---------------------------------------------------------
  int32_t getActionAnimation(int32_t action) const { return gd.actionAnims[action]; }
  int32_t getActionLabel(int32_t action) const { return gd.actionNameIds[action]; }
  int32_t getActionGroup(int32_t action) const { return gd.actionGroupIds[action]; }
  int32_t getTalkPhaseCount(int32_t action) const { return gd.actionTalkPhases[action].length; }
  int32_t getTalkPhase(int32_t action, int32_t i) const { return gd.actionTalkPhases[action][i]; }
  int32_t getActionStepCount(int32_t action) const { return getTalkPhaseCount(action); }
  int32_t getActionStep(int32_t action, int32_t i) const { return getTalkPhase(action, i); }
  void listActions(MapObject* target, const midp::array<int32_t>& texts, const midp::array<int32_t>& actions);
  void listZibActions(MapObject* person, const midp::array<int32_t>& texts,
                      const midp::array<int32_t>& actions);
  void listObjectActions(MapObject* object, const midp::array<int32_t>& texts,
                         const midp::array<int32_t>& actions);
  // The first of the object's own actions its menu offers now (a set that is off is
  // switched on to be watched), or its first action when the menu offers none of them.
  int32_t firstOfferedObjectAction(MapObject* object);
  void groupActionList(const midp::array<int32_t>& texts, const midp::array<int32_t>& actions,
                       const midp::array<int32_t>& source) const;
  int32_t countActionsInGroup(const midp::array<int32_t>& source, int32_t group) const;
  void listGroupActions(const midp::array<int32_t>& texts, const midp::array<int32_t>& actions,
                        const midp::array<int32_t>& source, int32_t group) const;
  void listCallTargets(const midp::array<int32_t>& texts, const midp::array<int32_t>& actions,
                       int32_t action) const;
  // The in-game scene's names of the menus.
  void fillActionMenu(MapObject* t, const midp::array<int32_t>& x, const midp::array<int32_t>& a) {
    listActions(t, x, a);
  }
  void groupActionMenu(const midp::array<int32_t>& x, const midp::array<int32_t>& a,
                       const midp::array<int32_t>& s) const {
    groupActionList(x, a, s);
  }
  void fillCategoryMenu(const midp::array<int32_t>& x, const midp::array<int32_t>& a,
                        const midp::array<int32_t>& s, int32_t g) const {
    listGroupActions(x, a, s, g);
  }
  void fillCallMenu(const midp::array<int32_t>& x, const midp::array<int32_t>& a, int32_t action) const {
    listCallTargets(x, a, action);
  }
  void fillSeedMenu(const midp::array<int32_t>& x, const midp::array<int32_t>& a, int32_t action) const {
    listOwnedUsableItems(x, a, action);
  }
  void fillRecipeMenu(const midp::array<int32_t>& x, const midp::array<int32_t>& a, int32_t action) const {
    listOwnedRecipes(x, a, action);
  }

 private:
  void construct(AppEngine* owner, ZibWorld* town);
  // The buff's conditions with one need taken at another value (need -1: as they are).
  bool buffConditionsHoldWith(int32_t buff, int32_t need, int32_t value) const;
  SceneGame* scene() const;
  bool isAsleepOnMap(int32_t person) const;
  void showStateMessage(int32_t person, int32_t state);
  void tickerForCounter(int32_t person, int32_t counter);
  bool outcomePasses(int32_t target, int32_t action, int32_t row, int32_t dominant, int32_t mask) const;
  bool zibActionOffered(int32_t a, int32_t p, bool asleep, bool inTalk, MapObject* person);
  bool objectActionOffered(int32_t a, MapObject* object);
  void stayGoalBroken(int32_t index);
  void stayGoalRestarted(int32_t index);
  int32_t randomRange(int32_t low, int32_t high);
  int32_t randomPercent() { return randomRange(0, 99); }
  int32_t findObjectData(int32_t key) const;
  bool readBlock(midp::DataInputStream* in, int32_t version);

  AppEngine* owner = nullptr;
  ZibWorld* world = nullptr;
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
  int32_t jobOfferDay = -1;  // the day (time / 1440) the offer was drawn for; not saved
  int8_t lifetimeWish = 0;
  int8_t offeredWish = 0;
  int16_t lastWishIndex = 0;
  int32_t wishOfferTimer = 0;
  midp::array<int8_t> wishSlots;
  int32_t lifetimeGoalBits = 0;
  int32_t milestones = 0;
  midp::array<int32_t> stayGoalSince;
  int16_t fishCaught = 0;
  int16_t cropsHarvested = 0;
  midp::array<int32_t> recentWoohoos;
  int32_t usedObjectTypes = 0;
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
  midp::array<midp::array<int32_t>> socialCounters;  // 16.16, 0 to 200, one per counter text
  midp::array<midp::array<int16_t>> recentActions;
  midp::array<midp::array<int8_t>> traitExposure;  // 0 to 3 per trait slot
  int32_t relTimer = 0;
  int32_t recentPartner = 0;
  int32_t recentPartnerTimer = 0;
  midp::array<int8_t> questStates;
  midp::array<int32_t> questLastMinute;
  int32_t holdMs = 0;
  midp::array<int16_t> objectDataKeys;
  midp::array<int32_t> objectDataValues;
  midp::array<int32_t> objectDataTimes;
  RandomSource randomSource = nullptr;
  void* randomContext = nullptr;
  // The town's simulation answers, in front of the services the town had.
  std::unique_ptr<ZibStateServices> townServices;
};
