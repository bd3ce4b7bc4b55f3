// Careers, work shifts, pay, strikes and promotions, and the work status of any person.
#include "bridges/SpywareEventTracker.h"
#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObject.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace {

constexpr int32_t kCriminal = 4;
// getCareer and getCareerLevel both test this person, and must agree, or the level would be read
// for a different career.
constexpr int32_t kRewardCriminal = 10;  // the person who turns criminal after the all-dreams reward
constexpr int32_t kJobBoard = 132;
constexpr int32_t kBoardOpens = 450, kBoardCloses = 1110;  // 07:30 to 18:30, both included

}  // namespace

// The reward overrides the table without changing it. A result below 0 means no job, and callers
// test for that before using it as an index.
int32_t ZibState::getCareer(int32_t person) const {
  if (person == kRewardCriminal && owner && owner->isAllDreamsRewardGiven()) return kCriminal;
  return gd.zibCareers[person];
}

int32_t ZibState::getCareerLevel(int32_t person) const {
  // The top level: with five levels this gives 4, as levels count from 0.
  if (person == kRewardCriminal && owner && owner->isAllDreamsRewardGiven())
    return getCareerLevelCount(kCriminal) - 1;
  return gd.zibCareerLevels[person];
}

// Gives -1 when there is no career to show or the catalogue that holds the icon isn't loaded.
int32_t ZibState::getCareerIcon(int32_t career) const {
  ZibWorld* world = getWorld();
  if (career < 0 || !world || !world->isCatalogueLoaded()) return -1;
  return world->getObjectIconId(getCareerWorkplace(career));
}

int32_t ZibState::getWorkDayTextId() {
  int32_t c = getCareer(0);
  if (c < 0) return -1;
  // Without an owner the roll is 0, which settles on the first text.
  int32_t roll = owner ? owner->randomPercent() : 0;
  return roll < 50 ? gd.careerWorkTextA[c] : gd.careerWorkTextB[c];
}

// The kinds are those of getRequirementValue; a new kind has to be added to both, or its name and
// value won't match.
int32_t ZibState::getRequirementNameId(int32_t kind) {
  switch (kind) {
    case 1:
      return 2590;
    case 2:
      return 2809;
    case 3:
      return 2808;
    case 4:
      return 2604;
    case 5:
      return 2597;
    default:
      return 2576;  // kind 0, and any invalid kind
  }
}

// Hiring, promotion, demotion and dismissal all end here; career -1 means no job. The old values
// are read first because the message depends on how the new ones compare with them.
void ZibState::setCareer(int32_t c, int32_t l) {
  int32_t oldCareer = gd.zibCareers[0];
  int32_t oldLevel = gd.zibCareerLevels[0];
  gd.zibCareers[0] = static_cast<int8_t>(c);
  gd.zibCareerLevels[0] = static_cast<int8_t>(l);
  // Kept per career and not touched by a dismissal, so getRejoinLevel can still find it
  // afterwards.
  if (c != -1) lastCareerLevel[c] = static_cast<int8_t>(l);
  // Every change of level starts the count anew, so the shifts canBePromoted asks for must be
  // worked at the current level.
  shiftsWorked = 0;
  workStrikes = 0;
  if (c != -1) {
    if (c != oldCareer) skipWorkDay = static_cast<int8_t>(getDayOfWeek());  // no shift on the day of hiring
    midp::TextManager* text = owner ? owner->getTextManager() : nullptr;
    if (text) {
      int32_t day = dayOfWeek(getNextWorkStart(0, time));
      // Tomorrow has a text of its own; other days use 2752 + day, so day 3 gives 2755.
      int32_t dayText = day == dayOfWeek(time + 1440) ? 2759 : 2752 + day;
      // A new career, a rise, or anything else within the same career, each with its own sentence.
      int32_t pattern = c != oldCareer ? 2725 : (l > oldLevel ? 2726 : 2728);
      midp::ReferenceCountedPointer<midp::String> dayName(new midp::String(*text->getString(dayText)));
      midp::StringBuffer* clock = text->nextBuffer();
      text->appendTime(clock, getCareerStartTime(c, l));
      midp::ReferenceCountedPointer<midp::String> start(clock->toString());
      ZibWorld* world = getWorld();
      int32_t placeId =
          world && world->isCatalogueLoaded() ? world->getObjectNameId(getCareerWorkplace(c)) : 0;
      midp::ReferenceCountedPointer<midp::String> place(new midp::String(*text->getString(placeId)));
      // The sentence is built under text id -11, which showMessageThen is then given, so it must
      // be ready before that call.
      text->formatText3(-11, pattern, dayName.get(), start.get(), place.get());
    }
    if (SceneGame* game = scene())
      game->showMessageThen(-11, getCareerLevelNameId(c, l), c == oldCareer && l > oldLevel ? 4 : 3);
  }
  if (owner) owner->setHintShown(23);
  SpywareEventTracker::getInstance()->trackCareer(getCareer(0), getCareerLevel(0));
}

// Pays the player for one shift and returns the amount, 0 without a job.
int32_t ZibState::payShift() {
  int32_t c = getCareer(0);
  if (c < 0) return 0;
  int32_t salary = getCareerSalary(c, getCareerLevel(0));
  addMoney(salary);
  shiftsWorked = static_cast<int16_t>(shiftsWorked + 1);
  // One strike is worked off after the 2nd, 5th, 8th shift and so on, counted from the last career
  // change.
  if (shiftsWorked % 3 == 2 && workStrikes >= 1) workStrikes = static_cast<int16_t>(workStrikes - 1);
  return salary;
}

void ZibState::addWorkStrike() {
  workStrikes = static_cast<int16_t>(workStrikes + 1);
  // The third strike costs the job, and setCareer then clears the strikes.
  if (workStrikes >= 3) setCareer(-1, 0);
}

int32_t ZibState::getRequirementValue(int32_t kind) const {
  switch (kind) {
    case 1:
      return getSkillRank(1);
    case 2:
      return shiftsWorked;
    // Friends are counted afresh from the relation states, so the value can fall again.
    case 3: {
      int32_t friends = 0;
      for (int32_t p = 1; p < gd.zibCount; ++p)
        if (getRelStateFlags(relStates[p]) & 16) ++friends;
      return friends;
    }
    case 4:
      return getSkillRank(3);
    case 5:
      return getSkillRank(2);
    default:
      return getSkillRank(0);  // kind 0, and an invalid kind reads as kind 0
  }
}

// The requirements are two pairs of kind and minimum, where kind -1 leaves a pair unused. Both
// must be met, and the boss's relation state must not carry flag 2.
bool ZibState::meetsPromotionRequirements(int32_t c, int32_t l) const {
  const midp::array<int8_t>& req = getPromotionRequirements(c, l);
  if (req[0] != -1 && getRequirementValue(req[0]) < req[1]) return false;
  if (req[2] != -1 && getRequirementValue(req[2]) < req[3]) return false;
  int32_t boss = getCareerBoss(c);
  if (boss >= 0 && boss < gd.zibCount && (getRelStateFlags(relStates[boss]) & 2)) return false;
  return true;
}

bool ZibState::canBePromoted() const {
  int32_t c = getCareer(0);
  if (c < 0) return false;
  int32_t l = getCareerLevel(0);
  // Stops at the top level, so that l + 1 below is always an existing one.
  if (l >= getCareerLevelCount(c) - 1) return false;
  return meetsPromotionRequirements(c, l + 1) && shiftsWorked >= 10;
}

// An ordinary building offers the career that has it as workplace. The job board, or a null
// building, gives the day's offer, but only in opening hours and not if the player already has
// that job.
int32_t ZibState::getCareerOfferedAt(MapObject* building) const {
  if (building && building->getType() != kJobBoard) {
    for (int32_t c = 0; c < getCareerCount(); ++c)
      if (getCareerWorkplace(c) == building->getType()) return c;
    return -1;
  }
  int32_t m = getMinuteOfDay();
  if (m >= kBoardOpens && m <= kBoardCloses && jobOffer != getCareer(0)) return jobOffer;
  return -1;
}

int32_t ZibState::getNoJobOfferTextId() const {
  const int32_t m = getMinuteOfDay();
  // The board's hours; no offer today (a new one tomorrow); today's is the player's own.
  if (m < kBoardOpens || m > kBoardCloses) return 2643;
  return jobOffer < 0 ? 2644 : 2645;
}

// Coming back costs one level: someone who last held level 3 restarts at 2. The result never drops
// below 0.
int32_t ZibState::getRejoinLevel(int32_t c) const {
  if (c < 0 || c >= getCareerCount()) return 0;
  int32_t level = lastCareerLevel[c] - 1;
  return level > 0 ? level : 0;
}

// Both ends count and may lie outside the day: -120 becomes 1320. With 1320 to 480 the window
// wraps, so 1400 and 100 are inside and 700 is not. Equal ends cover the whole day.
bool ZibState::isMinuteInWindow(int32_t m, int32_t a, int32_t b) {
  a = ((a % 1440) + 1440) % 1440;
  b = ((b % 1440) + 1440) % 1440;
  if (a >= b) return m >= a || m <= b;
  return m >= a && m <= b;
}

// Returns one of 1 (the half hour before a shift), 2 (its first hour), 4 (the rest) or 8 (no
// shift), plus 16 in the sleeping hours. For the player it can also change skipWorkDay, so it
// isn't a pure query.
int32_t ZibState::getWorkStatus(int32_t p, int32_t t) {
  int32_t d = dayOfWeek(t);
  int32_t m = minuteOfDay(t);
  int32_t w = getWakeUpMinute(p);
  // Without a job the sleeping hours are the ten before waking. With a job they are replaced below
  // by a span ending an hour before work: a start at 540 gives 22:00 to 08:00.
  int32_t from = w - 600, to = w;
  int32_t status = 8;
  int32_t c = getCareer(p);
  if (c >= 0) {
    int32_t l = getCareerLevel(p);
    int32_t s = getCareerStartTime(c, l);
    int32_t e = getCareerEndTime(c, l);
    int32_t mask = getCareerWorkDays(c, l);
    int32_t length = e - s;
    if (length <= 0) length += 1440;  // the shift runs past midnight
    int32_t skip = p == 0 ? skipWorkDay : -1;
    if (!(p == 0 && d == skip)) {
      // A shift belongs to the day it starts on: look at the shifts of yesterday, today
      // and tomorrow, each with the minute counted from that day's midnight. For a day
      // shift only today's can match, which keeps the plain one-day ladder.
      for (int32_t k = -1; k <= 1 && status == 8; ++k) {
        int32_t day = ((d + k) % 7 + 7) % 7;
        // Day 0 is bit 4 of the mask, day 1 is bit 8. The lower bits are not days; getActionCost
        // reads bit 2 as a meal discount.
        if (!(mask & (4 << day)) || day == skip) continue;
        // Take a shift from 1320 to 360, 480 minutes long. At 02:00 the next day k = -1 gives r =
        // 120 + 1440 = 1560, which lies between 1380 and 1800, so the status is 4.
        int32_t r = m - k * 1440;
        if (r >= s - 30 && r < s)
          status = 1;
        else if (r >= s && r < s + 60 && (k == 0 || r < s + length))
          status = 2;
        else if (r >= s + 60 && r < s + length)
          status = 4;
      }
      if (p == 0) skipWorkDay = -1;  // the skipped day ends on any other day
    }
    from = s - 660;
    to = s - 60;
  }
  if (isMinuteInWindow(m, from, to)) status |= 16;
  return status;
}

bool ZibState::isWorkplaceOf(MapObject* building, int32_t p) const {
  int32_t c = getCareer(p);
  if (c < 0 || !building) return false;
  return building->getType() == getCareerWorkplace(c);
}

// Working here means status 1 or 2, from half an hour before the start to the end of the first
// hour. A null building drops the question of place.
bool ZibState::isWorkingAt(MapObject* building, int32_t p) {
  if (building && !isWorkplaceOf(building, p)) return false;
  return (getWorkStatusNow(p) & 3) != 0;
}

// Relation states 2, 3 and 4 rule a person out whatever the hour; otherwise it takes a time with
// no shift and no sleep.
bool ZibState::isFreeAtHome(int32_t p) {
  int32_t r = relStates[p];
  if (r == 2 || r == 3 || r == 4) return false;
  int32_t status = getWorkStatusNow(p);
  if (status & 16) return false;
  return (status & 8) != 0;
}

int32_t ZibState::getActionCost(int32_t action) const {
  if (action == life::ACTION_BUYEATINMEAL) {
    int32_t c = getCareer(0);
    bool discount = c >= 0 && (getCareerWorkDays(c, getCareerLevel(0)) & 2);
    // A career with bit 2 in its work-day mask halves the price of the meal.
    return discount ? 15 : 30;
  }
  if (action == life::ACTION_SNACK) return 10;
  return 0;
}
