// Skills, owned items, cooking, the car, the appearance slots and the player's traits.
#include "game/assets/ResourceLoader.h"
#include "game/life/LifeRules.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "platform/RuntimeIPhone.h"
#include "platform/engine/AppEngine.h"
#include "runtime/BitSet.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

using life::kOne;
using midp::array;

namespace {

constexpr int32_t kTraitGenius = 14, kTraitAirhead = 15;
// Category values are bits to be tested with &, so one item can belong to several categories.
constexpr int32_t kCategoryUsable = 1, kCategoryCar = 2, kCategoryRecipe = 4;
constexpr int32_t kFirstCarItem = 34;  // CAR_RED

// Builds a new String on each call, or returns nullptr when the id has no name.
midp::String* resourceName(int32_t id) {
  const char* name = midp::ResourceLoader::getResourceName(id);
  return name ? new midp::String(name) : nullptr;
}

}  // namespace

// ---- skills --------------------------------------------------------------------------

void ZibState::addSkillPoints(int32_t skill) {
  int32_t rank = getSkillRank(skill);
  if (rank >= 5) return;
  // The gain depends on the current rank as well as the skill. The rank 5 exit above also keeps
  // this index within the ranks that can still rise.
  int32_t step = gd.skillRankGains[skill][rank];
  // The factors are 16.16 fixed point: 81920 / 65536 is 1.25 and 49152 / 65536 is 0.75, so a step
  // of 1000 becomes 1250 or 750. The product is taken in 64 bits because it can exceed 32. With
  // both traits the first one wins.
  if (findTrait(0, kTraitGenius) >= 0)
    step = static_cast<int32_t>((static_cast<int64_t>(step) * 81920) >> 16);
  else if (findTrait(0, kTraitAirhead) >= 0)
    step = static_cast<int32_t>((static_cast<int64_t>(step) * 49152) >> 16);
  int64_t points = static_cast<int64_t>(skillPoints[skill]) + step;
  // At rank 4 the cap is 5 * kOne, which is also the highest value readBlock accepts for a skill.
  int64_t cap = static_cast<int64_t>(rank + 1) * kOne;  // one call never passes the next rank
  skillPoints[skill] = static_cast<int32_t>(points < cap ? points : cap);
}

// ---- items ---------------------------------------------------------------------------

void ZibState::setItemCount(int32_t item, int32_t count) {
  // Stores the count as given, without limits; addItems is the way to change a count within its
  // bounds. Without a world the call does nothing.
  if (ZibWorld* world = getWorld()) world->setItemOwnedCount(item, count);
}

int32_t ZibState::getItemCount(int32_t item) const {
  ZibWorld* world = getWorld();
  // Unknown items count as not owned, so goal checks and recipes can ask for an id without testing
  // it first.
  if (!world || item < 0 || item >= world->getItemDefCount()) return 0;
  return world->getItemOwnedCount(item);
}

int32_t ZibState::getOwnedItemKinds() const {
  ZibWorld* world = getWorld();
  int32_t n = 0, count = world ? world->getItemDefCount() : 0;
  for (int32_t i = 0; i < count; ++i)
    if (world->getItemOwnedCount(i) != 0) ++n;
  return n;
}

int32_t ZibState::getOwnedItemAt(int32_t n) const {
  ZibWorld* world = getWorld();
  int32_t count = world ? world->getItemDefCount() : 0;
  // Partner of getOwnedItemKinds: valid n run from 0 to that count minus 1. With items 2, 5 and 9
  // owned, n = 1 gives 5. Positions shift as soon as an item is used up or gained, so do not keep
  // them.
  for (int32_t i = 0; i < count; ++i)
    if (world->getItemOwnedCount(i) != 0 && n-- == 0) return i;
  return -1;
}

void ZibState::addItems(int32_t item, int32_t n) {
  ZibWorld* world = getWorld();
  if (!world || item < 0 || item >= world->getItemDefCount()) return;
  // n may be negative to use items up. With a maximum of 10, owning 9 and adding 3 gives 12 and is
  // cut to 10; owning 1 and using 3 gives -2 and is raised to 0.
  int32_t count = world->getItemOwnedCount(item) + n;
  int32_t max = world->getItemMaxCount(item);
  if (count > max) count = max;
  if (count < 0) count = 0;  // using more than is owned leaves none, never a debt
  setItemCount(item, static_cast<int8_t>(count));  // counts are kept in 8 bits
  // The goal depends on n, not on the stored count, so adding a recipe that is already at its
  // maximum completes it too. Using items up never does.
  if (n >= 1 && (world->getItemCategories(item) & kCategoryRecipe)) completeGoal(life::GOAL_NEWRECIPE);
}

namespace {
void listOwned(const ZibWorld* world, const array<int32_t>& names, const array<int32_t>& actions,
               int32_t kind, int32_t action, int32_t category) {
  // The two lists are filled in step: row i of names belongs to row i of actions, and all rows
  // carry the same action. An entry must be added to both or the choice would run the wrong row.
  AppEngine::initSelectionList(names, kind);
  AppEngine::initSelectionList(actions, kind);
  int32_t count = world ? world->getItemDefCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (world->getItemOwnedCount(i) <= 0 || !(world->getItemCategories(i) & category)) continue;
    AppEngine::selectionListAdd(names, world->getItemNameId(i));
    AppEngine::selectionListAdd(actions, action);
  }
}
}  // namespace

// The data has no list kind of its own per action: the action's label titles the list.
void ZibState::listOwnedUsableItems(const array<int32_t>& names, const array<int32_t>& actions,
                                    int32_t action) const {
  listOwned(getWorld(), names, actions, getActionLabel(action), action, kCategoryUsable);
}

void ZibState::listOwnedRecipes(const array<int32_t>& names, const array<int32_t>& actions,
                                int32_t action) const {
  listOwned(getWorld(), names, actions, getActionLabel(action), action, kCategoryRecipe);
}

// All or nothing: the first loop only checks, and items are taken once every ingredient is known
// to suffice. A recipe without ingredients succeeds.
bool ZibState::cookRecipe(int32_t recipe) {
  ZibWorld* world = getWorld();
  if (!world || recipe < 0 || recipe >= world->getRecipeCount()) return false;
  int32_t k = world->getRecipeIngredientCount(recipe);
  // An ingredient listed twice is used twice, so two must be owned: a count never goes
  // below zero.
  for (int32_t i = 0; i < k; ++i) {
    // For ingredients 4, 4 and 7 both passes over item 4 find needed = 2, so owning one of it
    // refuses the recipe before anything is spent.
    int32_t item = world->getRecipeIngredient(recipe, i), needed = 0;
    for (int32_t j = 0; j < k; ++j)
      if (world->getRecipeIngredient(recipe, j) == item) ++needed;
    if (getItemCount(item) < needed) return false;
  }
  for (int32_t i = 0; i < k; ++i) addItems(world->getRecipeIngredient(recipe, i), -1);
  lastRecipe = recipe;
  return true;
}

// ---- the car -------------------------------------------------------------------------

int32_t ZibState::getCarItem(bool secondVehicle) const {
  // The second vehicle is a fixed item, returned whether or not it is owned.
  if (secondVehicle) return 35;
  ZibWorld* world = getWorld();
  int32_t count = world ? world->getItemDefCount() : 0;
  // Searching from the end makes the car with the highest index win: owning 34 and 36 gives 36.
  for (int32_t i = count - 1; i >= 0; --i)
    if (world->getItemOwnedCount(i) > 0 && (world->getItemCategories(i) & kCategoryCar)) return i;
  return -1;
}

midp::String* ZibState::getCarModelName(bool secondVehicle) const {
  if (secondVehicle) return resourceName(293);
  int32_t car = getCarItem(false);
  if (car >= 0) {
    ZibWorld* world = getWorld();
    return world ? world->getItemSourceName(car) : nullptr;
  }
  int32_t c = getCareer(0);
  // Applies only when no car is owned. Without a career c is -1, and the test on it keeps the
  // career table from being read with that index.
  bool companyCar = c >= 0 && (getCareerWorkDays(c, getCareerLevel(0)) & 1);
  return resourceName(companyCar ? 294 : 295);
}

midp::String* ZibState::getCarTextureName() const {
  // The world's car table names the textures (none for a content pack's car, which brings
  // its own); without a car the first car's, the red one.
  const int32_t car = getCarItem(false);
  ZibWorld* world = getWorld();
  return world ? world->getCarTextureFile(car < 0 ? kFirstCarItem : car) : nullptr;
}

int32_t ZibState::getCarObjectType(bool secondVehicle) const {
  int32_t car = getCarItem(secondVehicle);
  if (car < 0) return -1;
  // Items 34 to 37 map straight to object types 159 to 162, so 36 gives 161 and the second
  // vehicle, 35, gives 160. Other cars get their type from the world.
  if (car >= 34 && car <= 37) return 159 + (car - 34);
  ZibWorld* world = getWorld();
  return world ? world->getCarObjectType(car) : -1;
}

// ---- appearance ----------------------------------------------------------------------

int32_t ZibState::getColourSlot(int32_t slot) {
  // Pairs a part slot with the slot of its colour, which is the next number, as in 5 and 6. Slots
  // without a colour give -1. getPartSlot is the exact inverse, so a new pair has to be added to
  // both.
  switch (slot) {
    case 2:
      return 3;
    case 5:
      return 6;
    case 7:
      return 8;
    case 9:
      return 10;
    case 11:
      return 12;
    default:
      return -1;
  }
}

int32_t ZibState::getPartSlot(int32_t slot) {
  switch (slot) {
    case 3:
      return 2;
    case 6:
      return 5;
    case 8:
      return 7;
    case 10:
      return 9;
    case 12:
      return 11;
    default:
      return -1;
  }
}

// Categories for women are those for men plus 7, for example 5 and 12 for slot 5; slot 4 shares
// category 0. The result -1 marks slots whose value is not looked up in a table.
int32_t ZibState::slotToCategory(bool male, int32_t slot) {
  switch (slot) {
    case 1:
      return male ? 1 : 8;
    case 2:
      return male ? 2 : 9;
    case 4:
      return 0;
    case 5:
      return male ? 5 : 12;
    case 7:
      return male ? 6 : 13;
    case 9:
      return male ? 7 : 14;
    case 11:
      return male ? 3 : 10;
    case 14:
      return male ? 4 : 11;
    default:
      return -1;
  }
}

int32_t ZibState::optionIndexToValue(bool male, int32_t slot, int32_t index) const {
  if (slot > 12) return 0;
  int32_t category = slotToCategory(male, slot);
  if (category < 0) return index;  // gender and colour slots hold the index itself
  ZibWorld* world = getWorld();
  return world ? world->getAppearanceValueAt(category, index) : index;
}

int32_t ZibState::valueToOptionIndex(bool, int32_t slot, int32_t value) const {
  if (slot > 12) return -1;
  int32_t category = slotToCategory(isMale(0), slot);
  if (category < 0) return value;
  ZibWorld* world = getWorld();
  return world ? world->findAppearanceIndex(category, value) : -1;
}

void ZibState::setPlayerAppearanceOption(int32_t slot, int32_t index) {
  // The index is resolved for the player's current sex, so the same index can give another value
  // after that changes. readBlock uses this path for saves before version 139, which hold indices.
  setPlayerAppearanceValue(slot, optionIndexToValue(isMale(0), slot, index));
}

int32_t ZibState::getAppearanceOptionIndex(int32_t person, int32_t slot) const {
  return valueToOptionIndex(isMale(person), slot, getAppearanceValue(person, slot));
}

array<unsigned char> ZibState::buildAppearanceCode() const {
  midp::BitWriter bits;
  bits.write(5, 4);
  midp::ReferenceCountedPointer<midp::String> vendor(midp::RuntimeIPhone::getVendorIdentifier());
  bits.writeString(vendor.get());
  // Each width belongs to the slot at the same position: 1 bit for slot 0, 3 for colour slots and
  // 16 for the others, 128 bits in all. No field names are written, so a reader must use the same
  // order and widths.
  static const int32_t kSlots[13] = {0, 1, 2, 3, 11, 12, 4, 5, 6, 7, 8, 9, 10};
  static const int32_t kWidths[13] = {1, 16, 16, 3, 16, 3, 16, 16, 3, 16, 3, 16, 3};
  for (int32_t i = 0; i < 13; ++i) bits.write(getAppearanceValue(0, kSlots[i]), kWidths[i]);
  midp::ReferenceCountedPointer<midp::String> slotName(owner ? owner->getCurrentSlotName() : nullptr);
  bits.writeString(slotName.get());
  return bits.toByteArray();
}

// ---- traits --------------------------------------------------------------------------

int32_t ZibState::countTraits(int32_t person) const {
  const array<int8_t>& row = gd.zibTraits[person];
  int32_t n = 0;
  // Free trait slots hold -1 and may lie between used ones, so the whole row is counted.
  for (int32_t i = 0; i < row.length; ++i)
    if (row[i] != -1) ++n;
  return n;
}

bool ZibState::isTraitKnown(int32_t person, int32_t trait) const {
  int32_t slot = findTrait(person, trait);
  // The test for a negative trait matters because -1 marks an empty slot and could otherwise match
  // one.
  if (slot < 0 || trait < 0) return false;
  // The trait's slot in the person's row also indexes the exposure counts. A trait is known at 3,
  // the highest exposure readBlock accepts.
  return slot < traitExposure[person].length && traitExposure[person][slot] >= 3;
}
