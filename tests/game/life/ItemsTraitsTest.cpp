// Skills, items, cooking, the car, appearance slots, traits and the appearance code.
#include "LifeTestSupport.h"
#include "host/device/Device.h"
#include "runtime/String.h"

using namespace lifetest;
using midp::array;
using midp::ReferenceCountedPointer;
using midp::String;

namespace {

// These numbers are passed straight to the trait and item calls below, so they must agree with the
// order of the loaded game data.
enum { GENIUS = 14, AIRHEAD = 15 };
enum { WATERING_CAN = 2, SEED_CARROT = 5, SEED_TOMATO = 8, BEANS = 9, CORN = 12, ONION = 15 };
enum { CATFISH = 29, CAR_RED = 34, CAR_BLUE = 35, CAR_GREEN = 36, CAR_YELLOW = 37, RECIPE_CHEESETOAST = 39 };

// Holds the string through a counted pointer while it is converted, so callers can pass a getter's
// result directly. A null becomes "(null)", which makes a comparison fail with a readable message.
std::string text(String* s) {
  ReferenceCountedPointer<String> held(s);
  return s ? s->toUtf8() : std::string("(null)");
}

}  // namespace

TEST_F(GameSceneTest, SkillStepsScaleWithGeniusOrAirheadAndStopAtTheNextRank) {
  // Skill 0's steps: 0.25, 0.2, 0.125, 0.1, 0.0625 for ranks 0 to 4.
  struct Case {
    // A trait of -1 means none; points and after are fixed-point values.
    int32_t trait, points, after;
  } cases[] = {
      {-1, 0, fx(0.25)},        {GENIUS, 0, fx(0.3125)}, {AIRHEAD, 0, fx(0.1875)},    {-1, fx(2.9), 3 * ONE},
      {-1, fx(2.5), fx(2.625)}, {-1, 5 * ONE, 5 * ONE},  {GENIUS, fx(4.95), 5 * ONE},
  };
  // GENIUS adds a quarter to the step and AIRHEAD takes a quarter off: 0.25 becomes 0.3125 or
  // 0.1875. A step that would pass the next whole rank is cut there: 2.9 plus rank 2's 0.125 gives
  // 3, not 3.025. At 5 nothing more is added.
  for (const Case& c : cases) {
    // The cases share one state, so the trait of the case before must go first or its scaling
    // would carry over.
    state->resetPlayerTraits();
    if (c.trait >= 0) state->addPlayerTrait(c.trait);
    state->setSkillPoints(0, c.points);
    state->addSkillPoints(0);
    EXPECT_EQ(state->getSkillPoints(0), c.after) << c.trait << " from " << c.points;
  }
  // Relies on the last case having left skill 0 at exactly 5 points.
  EXPECT_EQ(state->getSkillRank(0), 5);
  EXPECT_EQ(state->getSkillRankNameId(0), state->getTables().skillRankNameIds[0][5]);
}

TEST_F(GameSceneTest, ItemCountsStopAtTheirLargestAndOwnedItemsAreListedInOrder) {
  state->setItemCount(WATERING_CAN, 18);
  // 18 + 5 would be 23, but this item's count is held at 20. The recipe below is held at 1, so
  // adding it twice still leaves one to take away.
  state->addItems(WATERING_CAN, 5);
  EXPECT_EQ(state->getItemCount(WATERING_CAN), 20);
  state->addItems(RECIPE_CHEESETOAST, 1);
  state->addItems(RECIPE_CHEESETOAST, 1);
  EXPECT_EQ(state->getItemCount(RECIPE_CHEESETOAST), 1);
  state->addItems(RECIPE_CHEESETOAST, -1);
  EXPECT_EQ(state->getItemCount(RECIPE_CHEESETOAST), 0);

  state->resetItems();
  EXPECT_EQ(state->getOwnedItemKinds(), 0);
  // Owned items are indexed by ascending item number: 0, 5, 9, 12. Index 2 is therefore BEANS, and
  // index 4, one past the last, gives -1.
  for (int32_t item : {0, int32_t{SEED_CARROT}, int32_t{BEANS}, 12}) state->addItems(item, 1);
  EXPECT_EQ(state->getOwnedItemKinds(), 4);
  EXPECT_EQ(state->getOwnedItemAt(2), BEANS);
  EXPECT_EQ(state->getOwnedItemAt(4), -1);
  EXPECT_TRUE(state->hasRepairKit());
  EXPECT_FALSE(state->hasFishingKit());

  // Seeds (category bit 1) and recipes (bit 4) for the selection lists, titled with the
  // action's label.
  state->addItems(SEED_TOMATO, 3);
  state->addItems(RECIPE_CHEESETOAST, 1);
  // In the filled lists, names[0] holds the number of entries, names[1] the title, and the entries
  // start at index 5 in both arrays. The arrays must be long enough for those five leading places
  // plus every entry.
  array<int32_t> names(12), actions(12);
  state->listOwnedUsableItems(names, actions, 116);  // PLANT
  EXPECT_EQ(names[1], state->getActionLabel(116));
  ASSERT_EQ(names[0], 2);
  EXPECT_EQ(names[5], world.getItemNameId(SEED_CARROT));
  EXPECT_EQ(names[6], world.getItemNameId(SEED_TOMATO));
  EXPECT_EQ(actions[5], 116);
  // The same arrays are used again, so the count must be overwritten: names[0] drops from 2 to 1,
  // and only index 5 is a recipe now.
  state->listOwnedRecipes(names, actions, 132);  // MAKEMEAL
  ASSERT_EQ(names[0], 1);
  EXPECT_EQ(names[5], world.getItemNameId(RECIPE_CHEESETOAST));
}

TEST_F(GameSceneTest, CookingUsesEveryListedIngredientOrNothing) {
  state->setItemCount(BEANS, 1);
  // A refused recipe must take nothing, so every ingredient has to be checked before the first is
  // removed.
  EXPECT_FALSE(state->cookRecipe(0)) << "corn is missing";
  EXPECT_EQ(state->getItemCount(BEANS), 1);
  EXPECT_EQ(state->getLastRecipe(), 0);
  state->setItemCount(CORN, 2);
  EXPECT_TRUE(state->cookRecipe(0));
  EXPECT_EQ(state->getItemCount(BEANS), 0);
  EXPECT_EQ(state->getItemCount(CORN), 1);
  // Gumbo lists onion twice: one onion is not enough, two are both used.
  state->setItemCount(CATFISH, 1);
  state->setItemCount(ONION, 1);
  // Checking each listed ingredient on its own for a count of one would pass here, since both
  // onion entries would see the same onion. The need has to be added up per item.
  EXPECT_FALSE(state->cookRecipe(16));
  EXPECT_EQ(state->getItemCount(ONION), 1);
  // Still 0 from the successful cooking above; a refused attempt leaves the last recipe alone.
  EXPECT_EQ(state->getLastRecipe(), 0);
  state->setItemCount(ONION, 2);
  EXPECT_TRUE(state->cookRecipe(16));
  EXPECT_EQ(state->getItemCount(ONION), 0);
  EXPECT_EQ(state->getItemCount(CATFISH), 0);
  EXPECT_EQ(state->getLastRecipe(), 16);
}

TEST_F(GameSceneTest, TheCarComesFromOwnedItemsOrTheCareersWorkDays) {
  // With no car owned and no career car, the item and object type are -1, yet the model and
  // texture names still fall back to the red car.
  EXPECT_EQ(state->getCarItem(false), -1);
  EXPECT_EQ(text(state->getCarModelName(false)), "townmap_car_red.m3g");
  EXPECT_EQ(text(state->getCarTextureName()), "texture_object_car_red.m3g");
  EXPECT_EQ(state->getCarObjectType(false), -1);
  state->setCareer(0, 2);  // a level with the company car bit
  EXPECT_EQ(text(state->getCarModelName(false)), "townmap_car_green.m3g");
  EXPECT_EQ(text(state->getTownMapCarModelName(3)), "townmap_car_blue.m3g") << "anybody but the player";
  EXPECT_EQ(state->getCarItem(true), CAR_BLUE);
  state->addItems(CAR_RED, 1);
  state->addItems(CAR_GREEN, 1);
  // Red is 34 and green 36, so green wins whatever the order of buying. An owned car also takes
  // precedence over the career's.
  EXPECT_EQ(state->getCarItem(false), CAR_GREEN) << "the highest owned car";
  EXPECT_EQ(state->getCarObjectType(false), 161);
  EXPECT_EQ(text(state->getCarTextureName()), "texture_object_car_green.m3g");
  ReferenceCountedPointer<String> model(world.getItemSourceName(CAR_GREEN));
  EXPECT_EQ(text(state->getCarModelName(false)), model->toUtf8());
  state->addItems(CAR_YELLOW, 1);
  EXPECT_EQ(text(state->getCarTextureName()), "texture_object_car_gold.m3g");
}

TEST_F(GameSceneTest, AppearanceSlotsMapToTheCatalogue) {
  EXPECT_EQ(state->optionIndexToValue(true, 3, 5), 5);
  EXPECT_EQ(state->optionIndexToValue(true, 13, 5), 0);
  EXPECT_EQ(state->valueToOptionIndex(true, 13, 5), -1);
  EXPECT_EQ(state->valueToOptionIndex(true, 0, 1), 1);
  EXPECT_EQ(ZibState::getColourSlot(4), -1);
  EXPECT_EQ(ZibState::getColourSlot(11), 12);
  EXPECT_EQ(ZibState::getPartSlot(12), 11);
  EXPECT_EQ(ZibState::getPartSlot(2), -1);
  // Categories for the two values of the flag differ by 7 (slot 5 gives 5 or 12), except slot 4,
  // which gives 0 for both. Slot 3 has no category and gives -1.
  const int32_t slots[] = {1, 2, 4, 5, 7, 9, 11, 14, 3};
  const int32_t male[] = {1, 2, 0, 5, 6, 7, 3, 4, -1};
  const int32_t female[] = {8, 9, 0, 12, 13, 14, 10, 11, -1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ZibState::slotToCategory(true, slots[i]), male[i]) << slots[i];
    EXPECT_EQ(ZibState::slotToCategory(false, slots[i]), female[i]) << slots[i];
  }
  // A base option's value is its index; choosing it round-trips through the catalogue.
  state->setPlayerAppearanceOption(5, 2);
  EXPECT_EQ(state->getAppearanceValue(0, 5), world.getAppearanceValueAt(5, 2));
  EXPECT_EQ(state->getAppearanceOptionIndex(0, 5), 2);
}

TEST_F(GameSceneTest, PlayerTraitsReplaceTheirOpposites) {
  EXPECT_EQ(state->getTraitCount(), 20);
  EXPECT_EQ(ZibState::getSelectableTraitCount(), 17);
  // Traits fill the slots in the order they are added, so trait 0 lands in the third slot and its
  // opposite, 1, later appears there rather than at the end.
  for (int32_t t : {2, 9, 0}) state->addPlayerTrait(t);
  state->addPlayerTrait(1);  // OUTGOING takes SHY's slot
  const int32_t afterOutgoing[5] = {2, 9, 1, -1, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state->getTrait(0, i), afterOutgoing[i]) << i;
  state->addPlayerTrait(4);
  state->addPlayerTrait(6);
  state->addPlayerTrait(16);  // five traits and no opposite among them: nothing
  EXPECT_EQ(state->findTrait(0, 16), -1);
  // The list is full, but a replacement needs no free slot: 7 takes the fifth place, where 6
  // stood.
  state->addPlayerTrait(7);  // MODEST replaces BIGEGO
  const int32_t full[5] = {2, 9, 1, 4, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state->getTrait(0, i), full[i]) << i;
  EXPECT_EQ(state->countPlayerTraits(), 5);
  EXPECT_EQ(state->getTraitSlotCount(0), 5);
  EXPECT_TRUE(state->hasZibDataFlag(2, 1)) << "Bernie drives";
  EXPECT_FALSE(state->hasZibDataFlag(4, 1));
  EXPECT_EQ(state->findZibByName(state->getZibNameId(7)), 7);
  EXPECT_TRUE(state->isBuffGood(0)) << "well fed";
  EXPECT_FALSE(state->isBuffGood(1)) << "hungry";
}

TEST_F(GameSceneTest, AppearanceCodePacksTheLookWithTheDeviceAndSlotNames) {
  // The vendor id and slot name both go into the code, so they are fixed before it is built;
  // otherwise the expected bytes would vary with the set-up.
  host::DeviceConfig config = host::deviceConfig();
  config.vendorId = "AB";
  host::ScopedDeviceConfig device(config);
  app.setCurrentSlotName(String::fromUtf8("Z"));
  const int32_t values[13] = {1, 0x1234, 7, 5, 1, 2, 3, 4, 5, 6, 7, 0xABCD, 2};
  for (int32_t s = 0; s < 13; ++s) state->setPlayerAppearanceValue(s, values[s]);
  array<unsigned char> code = state->buildAppearanceCode();
  // 148 fixed bits, 8 per byte of the two names: 172 bits in 22 bytes.
  const unsigned char expected[22] = {0x25, 0x10, 0x24, 0x94, 0x46, 0xE2, 0x00, 0xA0, 0xCD, 0xAB, 0x0A,
                                      0x00, 0x10, 0x00, 0x18, 0x01, 0x40, 0x0D, 0x00, 0x1E, 0xA0, 0x05};
  // Stops the test on a wrong length, so the loop never reads past the end of the code.
  ASSERT_EQ(code.length, 22);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(code[i], expected[i]) << i;
}
