// Random events, the quests town characters give, and the per-object data that map
// objects keep between visits.
#include "game/life/LifeRules.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

using midp::array;

namespace {

constexpr int32_t kSoundMoney = 83;
constexpr int32_t kEventMoney = 1000;
// The career gift of event effect 4, by career.
constexpr int32_t kCareerGifts[] = {20, 9, 21, 31, 16};
// Completing this quest also gives the item named here, on top of the quest's table reward.
constexpr int32_t kQuestSalmon2 = 21, kRecipeSalmon = 51;
constexpr int32_t kQuestSpacing = 1440;  // minutes between offers or hand-ins of one quest

// The quests about a deed done to another person: its flag on that person, by quest index.
struct FlagQuest {
  // The flag is a bit of zibFlags[person]. That person can be someone other than the quest's
  // giver.
  int32_t quest, person, flag;
};
constexpr FlagQuest kFlagQuests[] = {{0, 1, 0x1000},  {1, 1, 0x0800},  {4, 2, 0x2000},  {8, 13, 0x1000},
                                     {15, 4, 0x1000}, {16, 4, 0x4000}, {17, 4, 0x0800}, {18, 2, 0x1000},
                                     {19, 2, 0x4000}, {20, 2, 0x0800}, {28, 7, 0x1000}};

// A null result means the quest isn't about a deed; isQuestConditionMet then looks for an item
// instead.
const FlagQuest* flagQuest(int32_t q) {
  for (const FlagQuest& f : kFlagQuests)
    if (f.quest == q) return &f;
  return nullptr;
}

}  // namespace

// ---- random events -----------------------------------------------------------------

bool ZibState::isEventPossible(int32_t e) const {
  if (e < 0 || e >= getEventCount()) return false;
  const array<int8_t>& effects = gd.eventEffects[e];
  bool promotes = false, demotes = false;
  for (int32_t k = 0; k < effects.length; ++k) {
    promotes = promotes || effects[k] == 1;
    demotes = demotes || effects[k] == 2;
  }
  int32_t c = getCareer(0), l = getCareerLevel(0);
  if (demotes && c != -1 && l == 0) return false;
  // Without a job the promotion and demotion effects do nothing, so every event may come up.
  if (c == -1) return true;
  return !(promotes && l == getCareerLevelCount(c) - 1);
}

// Draws among all events and throws away the impossible ones, which leaves each possible event the
// same chance. Gives -1 when there is none.
int32_t ZibState::pickRandomEvent() {
  int32_t n = getEventCount();
  // Drawing until a possible event comes up would never end when none is.
  bool any = false;
  for (int32_t e = 0; e < n && !any; ++e) any = isEventPossible(e);
  if (!any) return -1;
  int32_t e;
  do {
    e = randomRange(0, n - 1);
  } while (!isEventPossible(e));
  return e;
}

// Outcomes 0 and 1 belong to choice A, 2 and 3 to the other choice. With a chance of 70 for A, a
// roll of 69 gives 0 and 70 gives 1. The result indexes both the texts and the effects of the
// event.
int32_t ZibState::rollEventOutcome(int32_t e, int32_t choiceA) {
  if (e < 0 || e >= getEventCount()) return 0;
  int32_t r = randomPercent();
  if (choiceA) return r >= gd.eventChanceA[e] ? 1 : 0;
  return r < gd.eventChanceB[e] ? 2 : 3;
}

int32_t ZibState::getEventOutcomeTextId(int32_t e, int32_t o) const {
  if (e < 0 || e >= getEventCount()) return -1;
  if (o < 0 || o > 3) {
    ZLOG_WARN("invalid outcome %d of event %d", o, e);
    // applyEventOutcome falls back to outcome 0 as well, so the text shown and the effect applied
    // stay a pair.
    o = 0;
  }
  return gd.eventTextIds[e][o];
}

void ZibState::applyEventOutcome(int32_t e, int32_t o) {
  if (e < 0 || e >= getEventCount()) return;
  if (o < 0 || o > 3) {
    ZLOG_WARN("invalid outcome %d of event %d", o, e);
    o = 0;
  }
  int32_t c = getCareer(0), l = getCareerLevel(0);
  // Without a career the career effects change nothing; the scene still shows their text.
  switch (gd.eventEffects[e][o]) {
    case 1:
      // At the top level nothing happens, and the goal isn't credited either.
      if (c != -1 && l + 1 < getCareerLevelCount(c)) {
        completeGoal(life::GOAL_GETPROMOTED);
        setCareer(c, l + 1);
      }
      break;
    case 2:
      if (c != -1 && l > 0) setCareer(c, l - 1);
      break;
    case 3:
      if (c != -1) setCareer(-1, 0);
      break;
    case 4:
      // The bound comes from the table's own size; a career without an entry gets no gift.
      if (c >= 0 && c < static_cast<int32_t>(sizeof(kCareerGifts) / sizeof(kCareerGifts[0])))
        addItems(kCareerGifts[c], 1);
      break;
    case 5:
      addMoney(kEventMoney);
      if (SceneGame* game = scene()) game->playSound(kSoundMoney);
      break;
    default:
      break;
  }
}

// ---- quests ------------------------------------------------------------------------

int32_t ZibState::findQuestByAction(int32_t action) const {
  for (int32_t q = 0; q < gd.questActions.length; ++q)
    if (gd.questActions[q] == action) return q;
  return -1;
}

bool ZibState::isQuestConditionMet(int32_t q) const {
  if (q < 0 || q >= gd.questActions.length) return false;
  // Deed quests are settled here and never reach the item check, so they need no item. The person
  // is compared with the count before the flags are read.
  if (const FlagQuest* f = flagQuest(q)) return f->person < gd.zibCount && (zibFlags[f->person] & f->flag) != 0;
  int32_t item = gd.questItems[q];
  if (item < 0) {
    ZLOG_WARN("invalid quest items: quest %d names no item", q);
    return false;
  }
  return getItemCount(item) >= 1;
}

// Decides what an action with p does for p's quests: hand one in, repeat the request, offer a new
// one, or nothing. A quest state is -1 when free, the giver's number while it runs, and -2 when it
// is over for good.
void ZibState::offerQuest(int32_t p, int32_t action, bool stateUnchanged) {
  if (p <= 0 || p >= gd.zibCount) return;
  int32_t now = time;
  bool runsQuest = false;
  // A giver runs one quest at a time. While one is running, no new one starts, though the running
  // one may be asked for again.
  for (int32_t q = 0; q < questStates.length; ++q) runsQuest = runsQuest || questStates[q] == p;
  const array<int8_t>& list = gd.zibQuests[p];
  int32_t chosen = -1;
  for (int32_t i = 0; i < list.length && chosen == -1; ++i) {
    int32_t q = list[i];
    if (q < 0 || q >= questStates.length) continue;
    int32_t state = questStates[q];
    // Also drops the quests that are over for good, since -2 is neither free nor a person.
    if (state != -1 && state != p) continue;
    bool reoffer = false;
    if (state == p) {
      // The hand-in comes before the spacing and the stateUnchanged test, so neither can hold it
      // back.
      if (gd.questActions[q] == action) {
        if (SceneGame* game = scene()) game->setQuestHandIn(q, p);
        return;
      }
      // A request made at minute 5000 is not repeated before minute 6440.
      if (now - questLastMinute[q] < kQuestSpacing) continue;
      reoffer = true;
    }
    // From here on only offers are left, and those need stateUnchanged.
    if (!stateUnchanged) continue;
    bool triggered = false;
    const array<int16_t>& triggers = gd.questTriggers[q];
    for (int32_t k = 0; k < triggers.length && !triggered; ++k) triggered = triggers[k] == action;
    if (!triggered) continue;
    // A repeated request needs its trigger but no luck; a new quest also needs the roll below.
    if (reoffer) {
      chosen = q;
    } else if (!runsQuest) {
      // A quest never offered (-1) is not held back by the spacing.
      if (questLastMinute[q] != -1 && now - questLastMinute[q] < kQuestSpacing) continue;
      if (randomPercent() < 31) chosen = q;
    }
  }
  if (chosen == -1) return;
  // The stamp covers new offers and repeats alike, so each restarts the wait.
  questLastMinute[chosen] = now;
  startQuest(chosen, p);
}

// The same giver may start a running quest again, which is how a repeated request reopens its
// dialog. A quest that is over, or runs with someone else, is refused.
void ZibState::startQuest(int32_t q, int32_t giver) {
  if (q < 0 || q >= questStates.length || giver <= 0 || giver >= gd.zibCount) return;
  if (questStates[q] != -1 && questStates[q] != giver) {
    ZLOG_WARN("quest already in progress: quest %d runs with %d", q, questStates[q]);
    return;
  }
  questStates[q] = static_cast<int8_t>(giver);
  if (SceneGame* game = scene()) game->openQuestDialog(q, giver);
  // The deed the quest asks for must be done again.
  if (const FlagQuest* f = flagQuest(q))
    if (f->person < gd.zibCount) clearSocialFlag(f->person, f->flag);
}

// Pays out and closes the quest without checking its condition; isQuestConditionMet does that
// separately.
void ZibState::completeQuest(int32_t q) {
  if (q < 0 || q >= questStates.length) return;
  int32_t reward = gd.questRewards[q];
  if (reward != 0) {
    addMoney(reward);
    if (SceneGame* game = scene()) game->playSound(kSoundMoney);
  }
  int32_t item = gd.questItems[q];
  if (item != -1) {
    // Only an owned item can be given.
    if (getItemCount(item) > 0)
      addItems(item, -1);
    else
      ZLOG_WARN("invalid giving: quest %d's item %d is not owned", q, item);
  }
  // Flag 0x1 marks a quest as done once and for all; the others become free and can be offered
  // again after the spacing.
  questStates[q] = static_cast<int8_t>((gd.questFlags[q] & 0x1) ? -2 : -1);
  questLastMinute[q] = time;
  if (q == kQuestSalmon2) addItems(kRecipeSalmon, 1);
}

// ---- persistent object data --------------------------------------------------------

namespace {
// A house and slot make a key only inside 0-127 and 0-255: anything else would collide
// with another house's keys or with the free key -1.
bool objectKey(int32_t house, int32_t slot, int16_t& key) {
  if (slot < 0 || slot > 255 || house < 0 || house > 127) {
    ZLOG_WARN("invalid id: object data for house %d slot %d", house, slot);
    return false;
  }
  // The house fills the upper byte and the slot the lower: house 3, slot 17 gives 3 * 256 + 17 =
  // 785. The highest key, 32767, just fits 16 bits.
  key = static_cast<int16_t>((house << 8) | slot);
  return true;
}
}  // namespace

// Called with -1 it finds the first free entry, which is how setObjectData gets room. No real key
// may therefore be negative.
int32_t ZibState::findObjectData(int32_t key) const {
  for (int32_t i = 0; i < objectDataKeys.length; ++i)
    if (objectDataKeys[i] == key) return i;
  return -1;
}

void ZibState::setObjectData(int32_t house, int32_t slot, int32_t value) {
  int16_t key;
  if (!objectKey(house, slot, key)) return;
  int32_t i = findObjectData(key);
  // Writing 0 to a stored key frees its entry for other objects, so the table doesn't fill up with
  // empty values.
  if (value == 0 && i >= 0) {
    clearObjectData(house, slot);
    return;
  }
  // An object already in the table keeps its entry and is overwritten there; a new one takes a
  // free entry. When the table is full the value is dropped with a warning.
  if (i < 0) i = findObjectData(-1);
  if (i < 0) {
    ZLOG_WARN("no room in persistant object data for key %d", key);
    return;
  }
  objectDataKeys[i] = key;
  objectDataValues[i] = value;
  // Each write renews the time, even if the value stays the same.
  objectDataTimes[i] = time;
}

void ZibState::clearObjectData(int32_t house, int32_t slot) {
  int16_t key;
  if (!objectKey(house, slot, key)) return;
  int32_t i = findObjectData(key);
  if (i < 0) return;
  objectDataKeys[i] = -1;
  objectDataValues[i] = 0;
  objectDataTimes[i] = 0;
}

// A result of 0 can mean that nothing is stored; getObjectDataTime tells the cases apart, with -1
// for no entry.
int32_t ZibState::getObjectData(int32_t house, int32_t slot) const {
  int16_t key;
  if (!objectKey(house, slot, key)) return 0;
  int32_t i = findObjectData(key);
  return i < 0 ? 0 : objectDataValues[i];
}

int32_t ZibState::getObjectDataTime(int32_t house, int32_t slot) const {
  int16_t key;
  if (!objectKey(house, slot, key)) return -1;
  int32_t i = findObjectData(key);
  return i < 0 ? -1 : objectDataTimes[i];
}

// Gives an object's data a new slot within the same house. Value and time stay as they are,
// because only the key of the entry changes.
void ZibState::moveObjectData(int32_t key, int32_t newSlot) {
  // Key -1 would match a free entry.
  if (key < 0 || key > 0x7FFF || newSlot < 0 || newSlot > 255) return;
  int32_t i = findObjectData(key);
  if (i < 0) return;
  // Keeps the house byte and replaces the slot: key 785 (0x0311) moved to slot 5 becomes 773
  // (0x0305).
  const int16_t moved = static_cast<int16_t>((objectDataKeys[i] & 0xFF00) | newSlot);
  // The slot moved onto loses what it held, so one key never names two entries.
  int32_t j = findObjectData(moved);
  // Moving a slot onto itself finds the same entry, which must not be wiped.
  if (j >= 0 && j != i) {
    objectDataKeys[j] = -1;
    objectDataValues[j] = 0;
    objectDataTimes[j] = 0;
  }
  objectDataKeys[i] = moved;
}
