// The action menus a tap opens: on a town character, on an object, folded into groups,
// and the list of persons the player can phone.
#include "bridges/MediaPicker.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"

using namespace life;
using midp::array;

namespace {

// Does double duty: as a group id it means the action stands alone, and as a name id it means the
// action has no text, so zibActionOffered drops it. groupActionList also uses it as the title of
// its action list.
constexpr int32_t kNoGroup = 2048;
constexpr int32_t kEmptyMenuText = 2357;
// Negative so they can't collide with an action number. Code that looks an entry up in the action
// tables must range-check it first.
constexpr int32_t kGroupEntry = -2, kEmptyEntry = -4;

// Bits of gd.actionFlags. Apart from F_PERSON and F_ASLEEP, a clear bit sets no condition; a set
// bit adds one that must hold for the action to be offered.
constexpr int32_t F_PERSON = 0x2, F_ASLEEP = 0x8, F_NOT_TALKING = 0x10, F_TALKING = 0x20;
constexpr int32_t F_ON = 0x40, F_OFF = 0x80, F_IDLE = 0x100, F_USABLE = 0x200, F_NOT_BROKEN = 0x400,
                  F_NOT_0x200 = 0x800, F_NOT_WORKPLACE = 0x1000, F_WORKPLACE = 0x2000, F_WORKING = 0x4000;
// The two house bits mean different things in the two menus. For a person, F_HOME_VISITOR needs
// house 0 on show and F_OWN_HOUSE needs that person's house; for an object, F_OWN_HOUSE needs
// house 0 and F_HOME_VISITOR any other.
constexpr int32_t F_BOSS = 0x8000, F_SAME_CAREER = 0x10000, F_HOME_VISITOR = 0x20000, F_OWN_HOUSE = 0x40000;
constexpr int32_t F_QUEST = 0x1000000, F_CRAZY = 0x2000000, F_LOCKED = 0x8000000;
constexpr int32_t F_MALE = 1 << 28, F_FEMALE = 1 << 29;
constexpr int32_t kWishCrazy = 5;

// With both bits set the male one wins, because it is tested first. Both menus pass the gender of
// person 0, not of the one tapped.
bool genderAllows(int32_t flags, bool male) {
  if (flags & F_MALE) return male;
  if (flags & F_FEMALE) return !male;
  return true;
}

}  // namespace

// Fills two parallel lists: entry i of texts is the label of entry i of actions, so each add to
// one needs an add to the other. A null target leaves both lists as they were.
void ZibState::listActions(MapObject* target, const array<int32_t>& texts, const array<int32_t>& actions) {
  if (!target) return;
  if (target->hasDefFlag(0x2000) && target->getType() != 0)
    listZibActions(target, texts, actions);
  else
    listObjectActions(target, texts, actions);
}

// Each test can only rule the action out, and what passes them all is offered. Both a and p index
// tables unchecked, so the caller must keep them in range, as listZibActions does.
bool ZibState::zibActionOffered(int32_t a, int32_t p, bool asleep, bool inTalk, MapObject* person) {
  int32_t F = gd.actionFlags[a];
  // The sleep bit must match exactly: a sleeper gets only the actions that carry F_ASLEEP, and a
  // waking person only those without it.
  if (!(F & F_PERSON) || ((F & F_ASLEEP) != 0) != asleep || gd.actionNameIds[a] == kNoGroup) return false;
  if (F & F_NOT_TALKING) {
    if (inTalk) return false;
  } else if ((F & F_TALKING) && !inTalk) {
    return false;
  }
  if ((F & F_CRAZY) && lifetimeWish != kWishCrazy) return false;
  // An action for which no social outcome can be chosen would lead nowhere, so it is left out.
  if (chooseSocialOutcome(p, a) == -1) return false;
  int32_t career = getCareer(0);
  // The career < 0 test must come first, since a player without a job has no career to look a boss
  // up for.
  if ((F & F_BOSS) && (career < 0 || getCareerBoss(career) != p)) return false;
  if ((F & F_SAME_CAREER) && (career < 0 || getCareer(p) != career)) return false;
  ZibWorld* world = getWorld();
  int32_t shown = world ? world->getCurrentHouse() : 0;
  // Both bits together are a third condition, flag 0x2 on the person, and not the sum of the two.
  // This case has to be tested before the single bits.
  if ((F & (F_HOME_VISITOR | F_OWN_HOUSE)) == (F_HOME_VISITOR | F_OWN_HOUSE)) {
    if (!(zibFlags[p] & 0x2)) return false;
  } else if (F & F_HOME_VISITOR) {
    if (!(shown == 0 && getZibHouse(p) != 0)) return false;
  } else if (F & F_OWN_HOUSE) {
    if (!(shown != 0 && shown == getZibHouse(p))) return false;
  }
  if (F & F_QUEST) {
    int32_t q = findQuestByAction(a);
    // A quest action shows only on the person who gave the quest, and only once the quest's
    // condition is met.
    if (q < 0 || questStates[q] != p || !isQuestConditionMet(q)) return false;
  }
  if (!genderAllows(F, isMale(0))) return false;
  if (F & F_LOCKED) return false;
  switch (a) {
    case ACTION_PROPOSEMARRIAGE:
      // One person in relation state 12, whoever it is, blocks a proposal to everybody. The loop
      // starts at 1 to pass over the player.
      for (int32_t q = 1; q < gd.zibCount; ++q)
        if (relStates[q] == 12) return false;
      break;
    case ACTION_CALLOVER: {
      SceneGame* game = scene();
      MapObjectZib* active = game ? game->getActiveZib() : nullptr;
      if (!active) return false;
      // The difference is taken in 64 bits because two 32-bit positions can lie further apart than
      // 32 bits hold.
      int64_t dx = static_cast<int64_t>(person->getX()) - active->getX();
      int64_t dy = static_cast<int64_t>(person->getY()) - active->getY();
      // The distance is the sum of both axes, with no square root. The limit is 128 * 65536 =
      // 8388608 position units; at exactly that distance the person still counts as near and can't
      // be called over.
      if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= (128LL << 16)) return false;
      break;
    }
    case ACTION_ASKTOMOVEOUT:
      if (relStates[p] == 12) return false;
      break;
    case ACTION_ASKTOMOVEIN:
      // Flag 0x2 on a single person is enough to hide this action on everyone.
      for (int32_t q = 0; q < gd.zibCount; ++q)
        if (zibFlags[q] & 0x2) return false;
      break;
    default:
      break;
  }
  return true;
}

// The title is set before the range check, so a person outside the table, or the player, gets an
// empty menu under a proper heading rather than whatever the lists held before.
void ZibState::listZibActions(MapObject* person, const array<int32_t>& texts, const array<int32_t>& actions) {
  int32_t p = person->getSlot();
  setRecentPartner(p);
  int32_t title = p >= 0 && p < gd.zibCount ? getZibNameId(p) : person->getNameTextId();
  AppEngine::initSelectionList(texts, title);
  AppEngine::initSelectionList(actions, title);
  if (p <= 0 || p >= gd.zibCount) return;
  SceneGame* game = scene();
  // On the macro map meeting is the sole choice, added without asking zibActionOffered.
  if (game && game->isMacroMap()) {
    AppEngine::selectionListAdd(texts, gd.actionNameIds[ACTION_MEET]);
    AppEngine::selectionListAdd(actions, ACTION_MEET);
    return;
  }
  bool asleep = isAsleepOnMap(p);
  bool inTalk = (zibFlags[p] & 0x1) != 0;
  for (int32_t a = 0; a < gd.actionCount; ++a) {
    if (!zibActionOffered(a, p, asleep, inTalk, person)) continue;
    AppEngine::selectionListAdd(texts, gd.actionNameIds[a]);
    AppEngine::selectionListAdd(actions, a);
  }
}

// The counterpart of zibActionOffered for things. It tests its own index, as the numbers come from
// the world's catalogue and not from a loop over the action table.
bool ZibState::objectActionOffered(int32_t a, MapObject* object) {
  if (a < 0 || a >= gd.actionCount) return false;  // "invalid action"
  int32_t F = gd.actionFlags[a];
  if (F & F_PERSON) return false;
  if ((F & F_ON) && !object->hasStateFlag(MapObject::STATE_ON)) return false;
  if ((F & F_OFF) && object->hasStateFlag(MapObject::STATE_ON)) return false;
  if ((F & F_IDLE) && !object->isIdle()) return false;
  if ((F & F_USABLE) && !object->canBeUsed()) return false;
  if ((F & F_NOT_BROKEN) && object->hasStateFlag(MapObject::STATE_BROKEN)) return false;
  if ((F & F_NOT_0x200) && object->hasStateFlag(0x200)) return false;
  if ((F & F_NOT_WORKPLACE) && isWorkplaceOf(object, 0)) return false;
  if ((F & F_WORKPLACE) && !isWorkplaceOf(object, 0)) return false;
  if ((F & F_WORKING) && !isWorkingAt(object, 0)) return false;
  ZibWorld* world = getWorld();
  // With no world the house counts as 0, so F_OWN_HOUSE actions stay and F_HOME_VISITOR ones go.
  int32_t shown = world ? world->getCurrentHouse() : 0;
  if ((F & F_OWN_HOUSE) && shown != 0) return false;
  if ((F & F_HOME_VISITOR) && shown == 0) return false;
  // At an object of type 155 a job can be had only after the all-dreams reward; a missing owner
  // counts as not rewarded.
  if (a == ACTION_GETJOB && object->getType() == 155 && !(owner && owner->isAllDreamsRewardGiven()))
    return false;
  if (a == ACTION_STEREO_MEDIAPICKER && !MediaPicker::isSupported()) return false;
  if ((F & F_CRAZY) && lifetimeWish != kWishCrazy) return false;
  if (a == ACTION_SWITCHTOCOMEDY && object->hasStateFlag(0x4000)) return false;
  if (a == ACTION_SWITCHTOACTION && object->hasStateFlag(0x8000)) return false;
  if (a == ACTION_TURNAUTO_REMOTE && object->hasStateFlag(0x200000)) return false;
  if (a == ACTION_LONGSLEEP) {
    int32_t m = getMinuteOfDay();
    // Long sleep is offered from 22:00 (1320) through 06:00 (360), both included. The span crosses
    // midnight, hence the "or".
    if (!(m > 1319 || m < 361)) return false;
  }
  if (!genderAllows(F, isMale(0))) return false;
  // Walking there is exempt, so the object can still be approached when its wall is gone.
  if (object->hasDefFlag(0x200000) && a != ACTION_WALKTO) {
    // A wall-mounted object needs its wall.
    if (!world || !world->hasWallAlong(object->getTileX(), object->getTileY(), object->getFootprintWidth(),
                                       object->getFootprintDepth(), object->getFacing()))
      return false;
  }
  SceneGame* game = scene();
  MapObjectZib* active = game ? game->getActiveZib() : nullptr;
  if (a == ACTION_WATCHTV_ON && active && active->getPosture() == 1 && active->getSeat() &&
      active->getSeat()->getKind() == 13)
    return false;
  bool talking = (zibFlags[0] & 0x1) != 0;
  // This test and the next are exact opposites: while the player talks or house 0 is shown only
  // opening can pass, otherwise only barging in. A door listing both never shows the two at once.
  if (a == ACTION_OPEN && !(talking || shown == 0)) return false;
  if (a == ACTION_BARGEIN && !(!talking && shown != 0)) return false;
  if (a == ACTION_KNOCK && active && world &&
      (world->getTileAttributes(active->getTileX(), active->getTileY()) & 0x10))
    return false;
  return true;
}

void ZibState::listObjectActions(MapObject* object, const array<int32_t>& texts,
                                 const array<int32_t>& actions) {
  AppEngine::initSelectionList(texts, object->getNameTextId());
  AppEngine::initSelectionList(actions, object->getNameTextId());
  // Repair goes in first and skips objectActionOffered; the broken state tested here is its
  // condition.
  if (object->hasDefFlag(0x2000000) && object->hasStateFlag(MapObject::STATE_BROKEN)) {
    AppEngine::selectionListAdd(texts, gd.actionNameIds[ACTION_REPAIR]);
    AppEngine::selectionListAdd(actions, ACTION_REPAIR);
  }
  ZibWorld* world = getWorld();
  int32_t type = object->getType();
  // The type is checked against the catalogue before it is used as an index. Without a catalogue
  // the menu can still hold the repair and walk-to entries.
  if (world && world->isCatalogueLoaded() && type >= 0 && type < world->getObjectTypeCount()) {
    for (int32_t i = 0; i < world->getObjectActionCount(type); ++i) {
      int32_t a = world->getObjectAction(type, i);
      if (!objectActionOffered(a, object)) continue;
      AppEngine::selectionListAdd(texts, gd.actionNameIds[a]);
      AppEngine::selectionListAdd(actions, a);
    }
  }
  if (object->hasDefFlag(0x800)) {
    AppEngine::selectionListAdd(texts, gd.actionNameIds[ACTION_WALKTO]);
    AppEngine::selectionListAdd(actions, ACTION_WALKTO);
  }
  // Element 0 of a list is its entry count. An otherwise empty menu gets one line of text, paired
  // with an entry that is no action.
  if (actions[0] == 0) {
    AppEngine::selectionListAdd(texts, kEmptyMenuText);
    AppEngine::selectionListAdd(actions, kEmptyEntry);
  }
}

// Returns -1 when the type has no actions at all. If there are some but none is offered now, the
// first one is returned anyway, so a result of 0 or more doesn't prove that the action is allowed.
int32_t ZibState::firstOfferedObjectAction(MapObject* object) {
  ZibWorld* world = getWorld();
  const int32_t type = object->getType();
  if (!world || type < 0 || type >= world->getObjectTypeCount() || world->getObjectActionCount(type) == 0)
    return -1;
  for (int32_t i = 0; i < world->getObjectActionCount(type); ++i) {
    const int32_t a = world->getObjectAction(type, i);
    if (objectActionOffered(a, object)) return a;
  }
  return world->getObjectAction(type, 0);
}

int32_t ZibState::countActionsInGroup(const array<int32_t>& source, int32_t group) const {
  int32_t n = 0;
  for (int32_t i = 0; i < source[0]; ++i) {
    // Entries begin at element 5 of a selection list, after the count in element 0 and the title
    // in element 1.
    int32_t a = source[5 + i];
    if (a >= 0 && a < gd.actionCount && gd.actionGroupIds[a] == group) ++n;
  }
  return n;
}

// Folds a finished action list into a shorter one. If entries 0 and 2 share a group and entry 1
// has none, the result is the group heading, then entry 1. The source is read after both targets
// are reset, so it must be a list of its own.
void ZibState::groupActionList(const array<int32_t>& texts, const array<int32_t>& actions,
                               const array<int32_t>& source) const {
  AppEngine::initSelectionList(texts, source[1]);
  AppEngine::initSelectionList(actions, kNoGroup);
  for (int32_t i = 0; i < source[0]; ++i) {
    int32_t a = source[5 + i];
    if (a < 0 || a >= gd.actionCount) {  // the empty-menu entry passes through
      AppEngine::selectionListAdd(texts, a == kEmptyEntry ? kEmptyMenuText : a);
      AppEngine::selectionListAdd(actions, a);
      continue;
    }
    int32_t g = gd.actionGroupIds[a];
    // A group with a single member present is not worth a submenu, so that action is shown
    // directly.
    if (g != kNoGroup && countActionsInGroup(source, g) >= 2) {
      // The heading stands where the group's first member stood; later members find it in texts
      // and add nothing.
      if (AppEngine::selectionListContains(texts, g)) continue;
      AppEngine::selectionListAdd(texts, g);
      // The entry doesn't say which group it opens. The group id is the text at the same index,
      // and that is what listGroupActions needs.
      AppEngine::selectionListAdd(actions, kGroupEntry);
    } else {
      AppEngine::selectionListAdd(texts, gd.actionNameIds[a]);
      AppEngine::selectionListAdd(actions, a);
    }
  }
}

// Opens one heading of groupActionList: it walks the same ungrouped source again and keeps the
// members of the group in their old order.
void ZibState::listGroupActions(const array<int32_t>& texts, const array<int32_t>& actions,
                                const array<int32_t>& source, int32_t group) const {
  AppEngine::initSelectionList(texts, group);
  AppEngine::initSelectionList(actions, group);
  for (int32_t i = 0; i < source[0]; ++i) {
    int32_t a = source[5 + i];
    if (a < 0 || a >= gd.actionCount || gd.actionGroupIds[a] != group) continue;
    AppEngine::selectionListAdd(texts, gd.actionNameIds[a]);
    AppEngine::selectionListAdd(actions, a);
  }
}

// Every entry carries the same action, so the chosen person can be told only by the name text or
// the position. The position isn't the person number, since people are skipped.
void ZibState::listCallTargets(const array<int32_t>& texts, const array<int32_t>& actions,
                               int32_t action) const {
  AppEngine::initSelectionList(texts, gd.actionNameIds[action]);
  AppEngine::initSelectionList(actions, gd.actionNameIds[action]);
  ZibWorld* world = getWorld();
  int32_t shown = world ? world->getCurrentHouse() : 0;
  for (int32_t p = 1; p < gd.zibCount; ++p) {
    // Leaves out those in relation state 0 and those whose house is the one on show.
    if (relStates[p] == 0 || getZibHouse(p) == shown) continue;
    AppEngine::selectionListAdd(texts, getZibNameId(p));
    AppEngine::selectionListAdd(actions, action);
  }
}
