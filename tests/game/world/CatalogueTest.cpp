// The catalogue as the game reads it from the compiled sample, its queries, and the
// definition records of content packs.
#include <functional>

#include "WorldTestSupport.h"
#include "host/foundation/Log.h"

using namespace worldtest;

TEST(WorldData, BundleFileHoldsTheSampleWorldAfterTheSimulation) {
  std::vector<uint8_t> file = bundleGameData();
  // The world is the last part of the file, so everything from this offset to the end belongs to
  // it.
  size_t at = worldOffset(file);
  // The world part is the sample compiled against the built symbol table, to the last byte.
  std::vector<uint8_t> expected = compileWorld(sampleWorld());
  // The sizes must match before the bytes are compared, because std::equal reads as many bytes
  // from the file as the expected data has.
  ASSERT_EQ(file.size() - at, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
  contentc::WorldData back;
  size_t used = 0;
  std::string error;
  ASSERT_TRUE(contentc::readWorldData(file.data() + at, file.size() - at, MAPPED_IDS, MAPPED_ID_COUNT, back, used,
                                      error))
      << error;
  // The reader also has to use up the whole part. Bytes left over would mean that it and the
  // compiler disagree about the layout.
  EXPECT_EQ(at + used, file.size());
  EXPECT_EQ(back.houses.size(), 14u);
}

TEST_F(SampleWorldTest, ObjectRecordsMatchTheSources) {
  const contentc::WorldData& d = sampleWorld();
  ASSERT_EQ(world.getObjectDefCount(), static_cast<int32_t>(d.objects.size()));
  ASSERT_EQ(world.getObjectDefCount(), 163);
  for (int t = 0; t < world.getObjectDefCount(); ++t) {
    const contentc::WorldObject& o = d.objects[static_cast<size_t>(t)];
    const ObjectDef& def = world.getObjectDef(t);
    SCOPED_TRACE(o.key);
    // Types of the base catalogue carry pack -1, and their index is their own type number. Types
    // from content packs have a pack number of 0 or more.
    EXPECT_EQ(def.pack, -1);
    EXPECT_EQ(def.index, t);
    EXPECT_EQ(def.kind, static_cast<uint8_t>(o.kind));
    EXPECT_EQ(world.getObjectDefCategory(t), o.category);
    EXPECT_EQ(def.nameId, o.name);
    EXPECT_EQ(def.secondId, o.second);
    EXPECT_EQ(def.flags, o.flags);
    EXPECT_EQ(def.buyPrice, o.price);
    EXPECT_EQ(def.sellValue, o.sellValue);
    EXPECT_EQ(def.width, o.width);
    EXPECT_EQ(def.depth, o.depth);
    EXPECT_EQ(def.modelId, o.model);
    // The count is asserted, not just expected, because the loop below indexes the record's arrays
    // with the source's count.
    ASSERT_EQ(world.getObjectUseSlotCount(t), static_cast<int32_t>(o.usePoints.size()));
    for (size_t i = 0; i < o.usePoints.size(); ++i) {
      EXPECT_EQ(def.useX[static_cast<int32_t>(i)], o.usePoints[i][0]);
      EXPECT_EQ(def.useY[static_cast<int32_t>(i)], o.usePoints[i][1]);
    }
    ASSERT_EQ(world.getObjectActionCount(t), static_cast<int32_t>(o.actions.size()));
    for (size_t i = 0; i < o.actions.size(); ++i) EXPECT_EQ(world.getObjectAction(t, static_cast<int32_t>(i)), o.actions[i]);
  }
  midp::ReferenceCountedPointer<midp::String> name(world.getObjectTypeName(type("SOFA_RETRO")));
  EXPECT_TRUE(name->equals("SOFA_RETRO"));
}

// A piece named cheap costs less than every other style of the same piece (the name less
// its style: TABLE_DINING_CHEAP against TABLE_DINING_MISSION, FENCE_CORNER_CHEAP against
// FENCE_CORNER_UNIQUE), and every piece sells back for less than it costs.
TEST_F(SampleWorldTest, CheapPiecesCostLessThanTheirOtherStyles) {
  // Cuts the name at its last underscore. A name without one stays whole, since rfind then gives
  // npos and substr takes everything.
  auto stem = [](const std::string& name) { return name.substr(0, name.rfind('_')); };
  std::vector<std::string> names;
  for (int t = 0; t < world.getObjectDefCount(); ++t) names.push_back(kObjectTypeNames[t]);
  int cheap = 0;
  for (int c = 0; c < world.getObjectDefCount(); ++c) {
    const std::string& name = names[static_cast<size_t>(c)];
    const ObjectDef& def = world.getObjectDef(c);
    // Types with a price of 0 are left out, as no resale value could be both below the price and
    // not negative.
    if (def.buyPrice > 0) {
      EXPECT_LT(def.sellValue, def.buyPrice) << name;
    }
    if (!name.ends_with("_CHEAP")) continue;
    ++cheap;
    for (int t = 0; t < world.getObjectDefCount(); ++t) {
      if (t == c || stem(names[static_cast<size_t>(t)]) != stem(name)) continue;
      EXPECT_LT(def.buyPrice, world.getObjectDef(t).buyPrice) << name << " against " << names[static_cast<size_t>(t)];
    }
  }
  // Keeps the test from passing on nothing: if the names stopped ending in _CHEAP, the comparison
  // above would never run.
  EXPECT_GE(cheap, 10);
}

TEST_F(SampleWorldTest, TabsPosturesPatternsItemsAndRecipesMatchTheSources) {
  const contentc::WorldData& d = sampleWorld();
  ASSERT_EQ(world.getCatalogueTabCount(), static_cast<int32_t>(d.tabs.size()));
  for (size_t i = 0; i < d.tabs.size(); ++i) {
    EXPECT_EQ(world.getBuyCategoryNameId(static_cast<int32_t>(i)), d.tabs[i].label);
    EXPECT_EQ(world.getBuyCategoryIconId(static_cast<int32_t>(i)), d.tabs[i].icon);
  }
  ASSERT_EQ(world.getPostureCount(), static_cast<int32_t>(d.postures.size()));
  for (size_t p = 0; p < d.postures.size(); ++p)
    for (size_t n = 0; n < d.postures[p].size(); ++n)
      EXPECT_EQ(world.getPostureAnimId(static_cast<int32_t>(p), static_cast<int32_t>(n)), d.postures[p][n]);
  // Past the end of a posture's list: its first animation.
  EXPECT_EQ(world.getPostureAnimId(1, 200), d.postures[1][0]);
  ASSERT_EQ(world.getFloorPatternCount(), 41);
  ASSERT_EQ(world.getWallPatternCount(), 47);
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(world.getFloorNameId(i), d.floors[static_cast<size_t>(i)].name);
    midp::array<int32_t> r = world.getFloorPatternRect(i);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r[k], d.floors[static_cast<size_t>(i)].rect[static_cast<size_t>(k)]);
  }
  for (int i = 0; i < 47; ++i) EXPECT_EQ(world.getWallNameId(i), d.walls[static_cast<size_t>(i)].name);
  ASSERT_EQ(world.getItemDefCount(), 56);
  for (int i = 0; i < 56; ++i) {
    const contentc::WorldItem& it = d.items[static_cast<size_t>(i)];
    EXPECT_EQ(world.getItemNameId(i), it.name);
    EXPECT_EQ(world.getItemIconId(i), it.icon);
    EXPECT_EQ(world.getItemCategories(i), it.categories);
    EXPECT_EQ(world.getItemBuyPrice(i), it.buy);
    EXPECT_EQ(world.getItemSellPrice(i), it.sell);
    EXPECT_EQ(world.getItemMaxCount(i), it.maxCount);
    EXPECT_EQ(world.getItemPack(i), -1);
    // The lookup must lead back to the same item, so two items of the sample can't share a name
    // id.
    EXPECT_EQ(world.findItemByNameId(it.name), i);
  }
  ASSERT_EQ(world.getRecipeCount(), static_cast<int32_t>(d.recipes.size()));
  for (size_t r = 0; r < d.recipes.size(); ++r) {
    int32_t rc = static_cast<int32_t>(r);
    // The source's cook time is held multiplied by 22937, so a source value of 2 is read back as
    // 45874.
    EXPECT_EQ(world.getRecipeCookTime(rc), d.recipes[r].cookTime * 22937);
    // A recipe has no name of its own but goes by that of the item it makes. The lookups by item
    // and by name must both return this recipe, which allows one recipe for each result.
    EXPECT_EQ(world.getRecipeNameId(rc), d.items[static_cast<size_t>(d.recipes[r].result)].name);
    EXPECT_EQ(world.findRecipeForItem(d.recipes[r].result), rc);
    EXPECT_EQ(world.findRecipeByNameId(world.getRecipeNameId(rc)), rc);
    ASSERT_EQ(world.getRecipeIngredientCount(rc), static_cast<int32_t>(d.recipes[r].ingredients.size()));
    for (size_t k = 0; k < d.recipes[r].ingredients.size(); ++k)
      EXPECT_EQ(world.getRecipeIngredient(rc, static_cast<int32_t>(k)), d.recipes[r].ingredients[k]);
  }
  // An item that no recipe makes gives -1.
  EXPECT_EQ(world.findRecipeForItem(item("CHEESE")), -1);
}

TEST_F(SampleWorldTest, ShopsSellTheirCategoriesInIdOrder) {
  // Pairs a building type with the category bit its shop sells. Type 140 gets 128 like type 158,
  // but as a fallback that is also logged as a warning; the test of bad values checks that side.
  struct Case {
    int building, category;
  } cases[] = {{152, 64}, {153, 8}, {155, 16}, {156, 32}, {158, 128}, {140, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.building);
    EXPECT_EQ(ZibWorld::getShopCategoryMask(c.building), c.category);
    // The expected stock is gathered in rising item number by testing the category bit, so the
    // loop below checks the order of the shop's rows as well as their content.
    std::vector<int> expected;
    for (int i = 0; i < world.getItemDefCount(); ++i)
      if (world.getItemCategories(i) & c.category) expected.push_back(i);
    ASSERT_EQ(world.countShopItems(c.building), static_cast<int32_t>(expected.size()));
    EXPECT_FALSE(expected.empty());
    for (size_t n = 0; n < expected.size(); ++n)
      EXPECT_EQ(world.getShopItemAt(c.building, static_cast<int32_t>(n)), expected[n]);
  }
  // The car yard sells the four cars and the trade-in.
  EXPECT_EQ(world.countShopItems(158), 5);
  EXPECT_EQ(world.getShopItemAt(158, 0), item("CAR_RED"));
}

TEST_F(SampleWorldTest, CarsOldItemsAndTheRecipeCookTimeByte) {
  midp::ReferenceCountedPointer<midp::String> texture(world.getCarTextureFile(37));
  EXPECT_TRUE(texture->equals("texture_object_car_gold.m3g"));
  midp::ReferenceCountedPointer<midp::String> model(world.getItemSourceName(35));
  EXPECT_TRUE(model->equals("townmap_car_blue.m3g"));
  // An item without a source model gives null, so a caller has to check before using the name.
  EXPECT_EQ(world.getItemSourceName(3), nullptr);
  EXPECT_EQ(world.getCarObjectType(36), 161);
  // Something that is no car still gets an answer, 159, and not an error.
  EXPECT_EQ(world.getCarObjectType(item("CHEESE")), 159);
  struct {
    int old, now;
  } items[] = {{0, 0}, {33, 33}, {34, 34}, {35, 39}, {51, 55}, {52, -1}, {-1, -1}};
  // Item numbers from an older list are moved to today's. Up to 34 they stay, while 35 becomes 39
  // and 51 becomes 55, four higher. The old list has 52 entries, so 52 is the first number past it
  // and gives -1, as a negative number does.
  for (const auto& c : items) EXPECT_EQ(world.mapOldItemIndex(c.old), c.now) << c.old;
  EXPECT_EQ(ZibWorld::getOldItemCount(), 52);
}

TEST_F(SampleWorldTest, LocksFollowTheProgressStage) {
  int stage1 = type("BED_BOHEMIAN"), stage2 = type("SHOWER_LOFT"), open = type("BED_CHEAP");
  // The flags are checked first: the table below means nothing unless one piece is locked until
  // stage 1 and the other until stage 2.
  ASSERT_TRUE(world.getObjectFlags(stage1) & OBJECT_FLAG_LOCKED_STAGE1);
  ASSERT_TRUE(world.getObjectFlags(stage2) & OBJECT_FLAG_LOCKED_STAGE2);
  struct {
    int stage;
    // Stage 1 opens the first piece and stage 2 opens both. The unknown stage 7 counts as no
    // progress and leaves both locked.
    bool first, second;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {7, false, false}};
  for (const auto& c : cases) {
    services.stage = c.stage;
    EXPECT_EQ(world.isObjectUnlocked(stage1), c.first) << c.stage;
    EXPECT_EQ(world.isObjectUnlocked(stage2), c.second) << c.stage;
    EXPECT_TRUE(world.isObjectUnlocked(open));
  }
  // A store unlock opens both at every stage, and only while it is held.
  world.setStoreUnlocked(true);
  for (const auto& c : cases) {
    services.stage = c.stage;
    EXPECT_TRUE(world.isObjectUnlocked(stage1) && world.isObjectUnlocked(stage2)) << c.stage;
  }
  world.setStoreUnlocked(false);
  services.stage = 0;
  // The stage goes back to 0 first, since at stage 1 or 2 the piece would be open on its own
  // account and the check would say nothing about the store unlock.
  EXPECT_FALSE(world.isObjectUnlocked(stage1));
}

TEST_F(SampleWorldTest, CatalogueListsPackTypesFirstAndKindQueriesScanAllTypes) {
  int category = world.getObjectDefCategory(type("SOFA_RETRO"));
  int base = world.countCatalogueObjects(category);
  ObjectDef pack;
  // The pack's type is numbered after the 163 base types, 0 to 162, so it becomes type 163 and the
  // total is 164.
  pack.pack = 0;
  pack.index = 0;
  pack.kind = 15;
  pack.category = static_cast<uint8_t>(category);
  services.packObjects = {pack};
  EXPECT_EQ(world.getObjectTypeCount(), 164);
  EXPECT_EQ(world.countCatalogueObjects(category), base + 1);
  // In the catalogue's list the pack's type takes place 0 and the base types move down by one. The
  // list now has base + 1 entries, so asking for place base + 1 is one past its end.
  EXPECT_EQ(world.getCatalogueObjectAt(0, category), 163);
  EXPECT_EQ(world.getCatalogueObjectAt(base + 1, category), -1);
  // The doors are the sample's kind-15 types; the pack's type comes last.
  int doors = world.countKind15Types();
  EXPECT_EQ(doors, 7);
  EXPECT_EQ(world.getKind15Type(0), type("DOOR_BASIC_SINGLE"));
  // Lists by kind run in type order instead, so the same pack type, having the highest number, is
  // the last of the seven doors. One place further there is nothing.
  EXPECT_EQ(world.getKind15Type(doors - 1), 163);
  EXPECT_EQ(world.getKind15Type(doors), -1);
  // Windows are the wall-set kind 32.
  int windows = world.countKind32TypesOfDepth(1);
  EXPECT_EQ(windows, 6);
  EXPECT_EQ(world.getKind32TypeOfDepth(0, 1), type("WINDOW_BASIC_SINGLE"));
  // The depth is part of the query: all of the sample's windows are found at depth 1, and a depth
  // without any gives a count of 0 and type -1.
  EXPECT_EQ(world.countKind32TypesOfDepth(2), 0);
  EXPECT_EQ(world.getKind32TypeOfDepth(0, 2), -1);
}

TEST_F(SampleWorldTest, UsePointsTurnWithTheFacing) {
  ObjectDef table;  // 2 x 3 with a use point at (0, 1)
  table.width = 2;
  table.depth = 3;
  table.useX = midp::array<int8_t>(1);
  table.useY = midp::array<int8_t>(1);
  table.useY[0] = 1;
  services.packObjects = {table};
  midp::array<int32_t> out(2);
  struct {
    int facing, x, y;
  } cases[] = {{0, 0, 1}, {1, -3, 0}, {2, -1, -3}, {3, 1, -1}, {5, -1, -3}, {7, 0, 1}, {9, 0, 1}};
  // The table fits a turn of the point (x, y) in a piece of width w and depth d. Facing 1 gives (1
  // - d - y, x) = (1 - 3 - 1, 0) = (-3, 0), facing 2 gives (1 - w - x, 1 - d - y) = (-1, -3) and
  // facing 3 gives (y, 1 - w - x) = (1, -1). Facing 5 is answered like 2 and 7 like 0, and the
  // invalid 9 falls back to facing 0.
  for (const auto& c : cases) {
    world.getUsePointOffset(163, out, 0, c.facing);
    EXPECT_EQ(out[0], c.x) << c.facing;
    EXPECT_EQ(out[1], c.y) << c.facing;
  }
}

TEST_F(SampleWorldTest, FirstUseIndexCountsFlaggedTypesBelow) {
  std::vector<int> flagged;
  for (int t = 0; t < world.getObjectDefCount(); ++t)
    if (world.getObjectFlags(t) & OBJECT_FLAG_FIRST_USE) flagged.push_back(t);
  // With fewer than two flagged types the loop would check index 0 at most, and a method that
  // always answered 0 would pass.
  ASSERT_GE(flagged.size(), 2u);
  // The index numbers the flagged types alone, in type order, without gaps. A type without the
  // flag has no index and gives -1.
  for (size_t i = 0; i < flagged.size(); ++i) EXPECT_EQ(world.getFirstUseIndex(flagged[i]), static_cast<int32_t>(i));
  EXPECT_EQ(world.getFirstUseIndex(type("SOFA_RETRO")), -1);
}

// Values the data should never hold are answered with a fallback and reported as a warning
// in the words below; the values of the sample are answered without one.
TEST_F(SampleWorldTest, BadValuesAreReportedAsTheyFallBack) {
  ObjectDef flagged;  // a pack type with the first-use flag, which only base types carry
  flagged.flags = OBJECT_FLAG_FIRST_USE;
  flagged.useX = midp::array<int8_t>(1);
  flagged.useY = midp::array<int8_t>(1);
  services.packObjects = {flagged};
  // The first number after the base types, which is the pack type set up above.
  const int pack = world.getObjectDefCount();
  midp::array<int32_t> out(2);
  struct {
    std::string words;  // empty: no warning
    std::function<void()> ask;
  } cases[] = {
      {"invalid facing dir 9", [&] { world.getUsePointOffset(pack, out, 0, 9); }},
      {"", [&] { world.getUsePointOffset(pack, out, 0, 3); }},
      {"invalid object type " + std::to_string(pack), [&] { EXPECT_EQ(world.getFirstUseIndex(pack), -1); }},
      {"", [&] { world.getFirstUseIndex(type("SOFA_RETRO")); }},
      {"invalid furniture stage 7", [&] {
         // The stage is put back inside the case, because the next one asks the same question and
         // expects no warning.
         services.stage = 7;
         world.getLockedStageMask();
         services.stage = 0;
       }},
      {"", [&] { world.getLockedStageMask(); }},
      {"unknown shop item (building type 140)", [] { ZibWorld::getShopCategoryMask(140); }},
      {"", [] { ZibWorld::getShopCategoryMask(158); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> warnings;
    // Only warnings are kept, so other log output can't upset the counts below.
    host::LogSink old = host::setLogSink([&warnings](host::LogLevel level, const std::string& text) {
      if (level == host::LogLevel::Warning) warnings.push_back(text);
    });
    c.ask();
    // The old sink comes back before any check. A failed ASSERT leaves the test at once, and the
    // log would then go on writing into a vector that no longer exists.
    host::setLogSink(old);
    if (c.words.empty()) {
      // The message is built only when the check fails, and the list then has at least one entry
      // for front() to return.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.words), std::string::npos) << warnings[0];
    }
  }
}

TEST_F(SampleWorldTest, RandomAnimationCodesSpreadOverTheirChoices) {
  // Replaces the random percentage with a fixed one, so each border between two choices can be hit
  // exactly.
  struct FixedPercent : RecordingServices {
    int value = 0;
    int32_t randomPercent() override { return value; }
  } fixed;
  world.setServices(&fixed);
  struct {
    // Code -2 splits the hundred into quarters: 24 still gives 5, 25 gives 6, 74 gives 7 and 99
    // gives 8. Code -3 changes at 50, and -5 has changed from 72 to 73 at 33 and reached 74 by 66.
    // Codes that name no choice, such as -9 and 40, come back as they are.
    int code, percent, result;
  } cases[] = {{-2, 0, 5},  {-2, 24, 5},  {-2, 25, 6},  {-2, 74, 7},  {-2, 99, 8}, {-3, 49, 9},
               {-3, 50, 10}, {-4, 10, 12}, {-4, 60, 13}, {-5, 32, 72}, {-5, 33, 73}, {-5, 66, 74},
               {-9, 0, -9},  {40, 0, 40}};
  for (const auto& c : cases) {
    fixed.value = c.percent;
    EXPECT_EQ(world.resolveRandomAnimation(c.code), c.result) << c.code << " at " << c.percent;
  }
}

TEST_F(SampleWorldTest, AppearanceOptionsOfTheCatalogue) {
  const contentc::WorldData& d = sampleWorld();
  // Single-option categories count the variants of option 0.
  EXPECT_EQ(world.getBaseOptionCount(0), static_cast<int32_t>(d.appearance[0][0].variants.size()));
  // Category 3 has several options, so here the options themselves are counted and not the
  // variants of one.
  EXPECT_EQ(world.getBaseOptionCount(3), static_cast<int32_t>(d.appearance[3].size()));
  // Pack 16 of a single-option category reads the base value of option 0.
  EXPECT_EQ(world.getAppearanceOptionValue(1, 0x1005), d.appearance[1][0].value);
  EXPECT_EQ(world.getAppearanceOptionNameId(3, 2), d.appearance[3][2].name);
  // Linked options: eye option with bit 0x20, head option with a skin set.
  EXPECT_EQ(world.getLinkedOption(0, 0), 1);
  EXPECT_EQ(world.getLinkedOption(3, 2), 0);
  // An option without a counterpart gives -1.
  EXPECT_EQ(world.getLinkedOption(3, 0), -1);
  EXPECT_EQ(world.getLinkedOption(5, 2), -1);
  EXPECT_EQ(world.getAppearanceValueAt(3, 1), 1);
  EXPECT_EQ(world.getAppearanceValueAt(4, 1), 0);
  EXPECT_EQ(world.findAppearanceIndex(3, 2), 2);
  EXPECT_EQ(world.getAppearanceVariantCount(2, 1), 2);
}

TEST_F(SampleWorldTest, HomeHousesOwnTheirPatternsFromTheStart) {
  const contentc::WorldData& d = sampleWorld();
  for (int h = 0; h < 3; ++h)
    for (const auto& r : d.houses[static_cast<size_t>(h)].rooms) {
      // The floors and walls laid in the first three houses must be in the owned lists as soon as
      // the world is loaded, with -1 as their pack because no content pack brought them.
      EXPECT_GE(world.findOwnedFloor(r.floor), 0);
      EXPECT_GE(world.findOwnedWall(r.wall), 0);
      EXPECT_EQ(world.getOwnedFloorPack(r.floor), -1);
    }
  int shared = d.houses[0].rooms[0].floor;
  int owned = world.getOwnedFloorCount();
  // Adding a pattern twice changes nothing: the count stays and so does the pack, although the
  // second call names pack 5.
  world.addOwnedFloor(shared, 5);  // already owned: its pack stays
  EXPECT_EQ(world.getOwnedFloorPack(shared), -1);
  EXPECT_EQ(world.getOwnedFloorCount(), owned);
  int fresh = floorPattern("MOP_NO_MORE");
  ASSERT_EQ(world.findOwnedFloor(fresh), -1);
  world.addOwnedFloor(fresh, 5);
  // A new pattern goes to the end of the list, so its place is the count from before it was added.
  EXPECT_EQ(world.getOwnedFloorAt(owned), fresh);
  EXPECT_EQ(world.getOwnedFloorPack(fresh), 5);
  EXPECT_EQ(world.getOwnedWallPack(wallPattern("INSIDES")), -1);
}

// Only the catalogue's own pattern numbers are taken into the owned lists: the build menu
// reads each row's name and picture by that number.
TEST_F(SampleWorldTest, PatternsOutsideTheCatalogueAreNotOwned) {
  const int floors = world.getOwnedFloorCount(), walls = world.getOwnedWallCount();
  // The first value is the smallest number past the table: with 41 patterns, 0 to 40 are accepted
  // and 41 is not.
  for (int pattern : {world.getFloorPatternCount(), 300, -1, -2, 32767}) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(world.addOwnedFloor(pattern, 0));
    if (pattern != -1) EXPECT_EQ(world.findOwnedFloor(pattern), -1);  // -1 marks the free entries
  }
  for (int pattern : {world.getWallPatternCount(), 300, -3}) EXPECT_FALSE(world.addOwnedWall(pattern, 0)) << pattern;
  EXPECT_EQ(world.getOwnedFloorCount(), floors);
  EXPECT_EQ(world.getOwnedWallCount(), walls);
  // The last pattern of each table is the catalogue's.
  EXPECT_TRUE(world.addOwnedFloor(world.getFloorPatternCount() - 1, 0));
  EXPECT_TRUE(world.addOwnedWall(world.getWallPatternCount() - 1, 0));
  // Every number now in the lists must lead to a name, which is what a row of the build menu
  // needs.
  for (int i = 0; i < world.getOwnedFloorCount(); ++i) EXPECT_GT(world.getFloorNameId(world.getOwnedFloorAt(i)), 0);
  for (int i = 0; i < world.getOwnedWallCount(); ++i) EXPECT_GT(world.getWallNameId(world.getOwnedWallAt(i)), 0);
}

TEST_F(SampleWorldTest, HouseRecordsAndLookups) {
  const contentc::WorldData& d = sampleWorld();
  ASSERT_EQ(world.getHouseCount(), 14);
  for (int h = 0; h < 14; ++h) {
    const contentc::House& src = d.houses[static_cast<size_t>(h)];
    EXPECT_EQ(world.getHouseBuildingType(h), src.building);
    ASSERT_EQ(world.getHouseRoomCount(h), static_cast<int32_t>(src.rooms.size()));
    for (size_t r = 0; r < src.rooms.size(); ++r) {
      EXPECT_EQ(world.getHouseRoomWidth(h, static_cast<int32_t>(r)), src.rooms[r].width);
      EXPECT_EQ(world.getHouseRoomDepth(h, static_cast<int32_t>(r)), src.rooms[r].depth);
    }
    EXPECT_EQ(world.getHouseFurnitureCount(h), static_cast<int32_t>(src.furniture.size()));
  }
  EXPECT_EQ(world.findHouseByBuildingType(type("MM_NPC_HOUSE_03")), 5);
  // A type that is no building of any house gives -1.
  EXPECT_EQ(world.findHouseByBuildingType(type("SOFA_RETRO")), -1);
  struct {
    int shown, current;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {7, 7}, {13, 13}};
  // Houses 0 to 2 are the home, and whichever of them is shown, the current house is 0. The other
  // houses stand for themselves.
  for (const auto& c : cases) {
    world.setShownHouse(c.shown);
    EXPECT_EQ(world.getCurrentHouse(), c.current);
  }
}

// ---- records of content packs ------------------------------------------------------------

namespace {

// Builds a record byte by byte, high byte first, the order in which DataInputStream reads numbers.
// Each call returns the object, so a record can be written as one chain.
struct PackBytes {
  std::vector<uint8_t> b;
  PackBytes& u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // The cast in u8 keeps the low eight bits of each part, which also serves negative numbers: -12
  // becomes 0xFF 0xF4.
  PackBytes& i16(int v) { return u8(v >> 8).u8(v); }
  PackBytes& i32(int v) { return i16(v >> 16).i16(v); }
  PackBytes& text(const std::string& s) {
    // The length goes into one byte that the reader takes as signed, so a name for a valid record
    // can have at most 127 characters.
    u8(static_cast<int>(s.size()));
    for (char c : s) u8(c);
    return *this;
  }
};

// A pack object record up to its model file name.
PackBytes packObjectHead() {
  PackBytes p;
  // These are 18 bytes. A caller goes on with the model name, then the number of use points and
  // their coordinates, then the number of actions and their ids, in that order.
  p.u8(13).u8(2).i16(5).i16(-12).i32(0x40000).i16(0).i16(450).i16(300).u8(2).u8(1);
  return p;
}

bool readPackObject(const PackBytes& p, ObjectDef& def) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(p.b));
  midp::ReferenceCountedPointer<midp::String> folder(new midp::String("packs/12"));
  // The record is read as type 7 of pack 4, with its texts in string pack 3; the tests look for
  // these numbers in the result.
  return def.readFromPack(in.get(), 4, 7, 3, folder.get());
}

}  // namespace

TEST(PackRecords, ObjectRecordTakesTheStringPackAndJoinsAPlainFileName) {
  PackBytes p = packObjectHead();
  // After the name come one use point at (0, -1) and two actions. 0xFF reads as -1 because the
  // coordinates are signed bytes.
  p.text("sofa.m3g").u8(1).u8(0).u8(0xFF).u8(2).i16(155).i16(130);
  ObjectDef def;
  ASSERT_TRUE(readPackObject(p, def));
  // A string pack begins at its number times 2048, so text 5 of pack 3 has the id 6149. The second
  // text id in the record is -12, and a negative one becomes 0.
  EXPECT_EQ(def.nameId, 3 * 2048 + 5);
  EXPECT_EQ(def.secondId, 0);
  EXPECT_EQ(def.pack, 4);
  EXPECT_EQ(def.index, 7);
  EXPECT_EQ(def.modelId, -1);
  EXPECT_EQ(def.width, 2);
  EXPECT_TRUE(def.modelFile->equals("packs/12/sofa.m3g"));
  ASSERT_EQ(def.useX.length, 1);
  EXPECT_EQ(def.useY[0], -1);
  ASSERT_EQ(def.actions.length, 2);
  EXPECT_EQ(def.actions[1], 130);
}

TEST(PackRecords, OutsideInputIsRefused) {
  struct Case {
    const char* what;
    PackBytes bytes;
  };
  std::vector<Case> cases;
  // These names climb out of the pack's folder, start from a root or a drive, use a backslash, or
  // have an empty or dot part. Each is followed by zero counts, so the record is whole and only
  // its name can be the reason to refuse it.
  for (const char* bad : {"../sofa.m3g", "a/../../b.m3g", "..", ".", "c:\\x.m3g", "c:x.m3g", "/etc/x.m3g",
                          "a//b.m3g", "a/./b.m3g", "dir/", "a\\b.m3g"})
    cases.push_back({bad, packObjectHead().text(bad).u8(0).u8(0)});
  {
    PackBytes p = packObjectHead();
    // The length and the characters are written one at a time, because a std::string made from a
    // literal would end at the NUL.
    p.u8(5).u8('a').u8(0).u8('b').u8('.').u8('m').u8(0).u8(0);
    cases.push_back({"NUL inside the name", p});
  }
  cases.push_back({"negative name length", packObjectHead().u8(0x80).u8(0).u8(0)});
  cases.push_back({"negative use-point count", packObjectHead().text("a.m3g").u8(0xFE).u8(0)});
  cases.push_back({"negative action count", packObjectHead().text("a.m3g").u8(0).u8(0x80)});
  // The length promises 20 characters but a single one follows. In the next case three actions are
  // announced and one is there.
  cases.push_back({"name past the end", packObjectHead().u8(20).u8('a')});
  cases.push_back({"actions past the end", packObjectHead().text("a.m3g").u8(0).u8(3).i16(1)});
  for (const Case& c : cases) {
    ObjectDef def;
    EXPECT_FALSE(readPackObject(c.bytes, def)) << c.what;
    EXPECT_EQ(def.index, -1) << c.what << ": a refused record is left unset";
  }
}

TEST(PackRecords, SubFolderNamesAreKeptAndAnEmptyNameMeansNoModel) {
  ObjectDef nested;
  ASSERT_TRUE(readPackObject(packObjectHead().text("models/sofa.m3g").u8(0).u8(0), nested));
  EXPECT_TRUE(nested.modelFile->equals("packs/12/models/sofa.m3g"));
  // A name of length 0 is valid and leaves the model file null, unlike the broken names, which
  // refuse the whole record.
  ObjectDef none;
  ASSERT_TRUE(readPackObject(packObjectHead().text("").u8(0).u8(0), none));
  EXPECT_EQ(none.index, 7) << "the record stays usable";
  EXPECT_EQ(none.modelFile.get(), nullptr);
}

TEST(PackRecords, ItemRecordAndByteStrings) {
  PackBytes p;
  // A whole item record takes 13 bytes: two text ids, the category bits, two prices and the
  // highest count. The number owned isn't part of it and starts at 0.
  p.i16(9).i16(-12).i32(4 | 64).i16(120).i16(60).u8(1);
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(p.b));
  ItemDef item;
  ASSERT_TRUE(item.readFromPack(in.get(), 2, 3, 1, nullptr));
  EXPECT_EQ(item.nameId, 2048 + 9);
  EXPECT_EQ(item.iconId, 0);
  EXPECT_EQ(item.categories, 68);
  EXPECT_EQ(item.maxCount, 1);
  EXPECT_EQ(item.ownedCount, 0);
  PackBytes shortItem;
  // This one ends after the category bits, 8 of the 13 bytes, so the read must fail and not fill
  // in the prices.
  shortItem.i16(9).i16(1).i32(4);
  midp::ReferenceCountedPointer<midp::DataInputStream> cut(streamOver(shortItem.b));
  ItemDef refused;
  EXPECT_FALSE(refused.readFromPack(cut.get(), 2, 3, 1, nullptr));

  PackBytes strings;
  // A length of 0 is an empty string, while 0xFF, read as -1, means no string at all and gives
  // null. Callers have to tell the two apart.
  strings.u8(0).u8(0xFF);
  midp::ReferenceCountedPointer<midp::DataInputStream> s(streamOver(strings.b));
  midp::ReferenceCountedPointer<midp::String> empty(readByteString(s.get()));
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(empty->length(), 0);
  EXPECT_EQ(readByteString(s.get()), nullptr);
}

TEST(WorldData, TruncatedOrNegativeCountsAreRefusedAndKeepTheCatalogue) {
  std::vector<uint8_t> bytes = compileWorld(sampleWorld());
  ZibWorld world(nullptr);
  ASSERT_TRUE(loadWorld(world, bytes));
  std::vector<size_t> ends;
  contentc::WorldData back;
  size_t used = 0;
  std::string error;
  // Besides proving the data readable, this collects the offset at which each section ends. An
  // entry is therefore also the start of the section that follows.
  ASSERT_TRUE(contentc::readWorldData(bytes.data(), bytes.size(), MAPPED_IDS, MAPPED_ID_COUNT, back, used, error, &ends));
  // Every cut ends inside some section: the reader refuses it and keeps what it had.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    ZibWorld w(nullptr);
    EXPECT_FALSE(loadWorld(w, head)) << "cut at " << cut;
  }
  // A negative count byte at the start of the houses section.
  std::vector<uint8_t> bad = bytes;
  // As a signed byte 0x80 is -128, a count that can't be.
  bad[ends[7]] = 0x80;
  EXPECT_FALSE(loadWorld(world, bad));
  // This world had loaded the good data before. A refused load must leave its houses and types as
  // they were, and not half replaced.
  EXPECT_EQ(world.getHouseCount(), 14);
  EXPECT_EQ(world.getObjectDefCount(), 163);
}

TEST(WorldData, CompilerRefusesWhatTheTownCannotHold) {
  struct Case {
    const char* what;
    void (*change)(contentc::WorldData&);
    const char* reason;
  };
  // Many of the cases go just one step past a limit: 13 houses for 14, 151 pieces for 150, 16
  // rooms for 15. Likewise 163, 41 and 56 are the first numbers after the object types, the floors
  // and the items.
  const Case cases[] = {
      {"13 houses", [](contentc::WorldData& d) { d.houses.pop_back(); }, "the town has 14"},
      {"151 pieces in the first home",
       [](contentc::WorldData& d) { d.houses[0].furniture.resize(151, d.houses[0].furniture[0]); }, "at most 150"},
      {"16 rooms", [](contentc::WorldData& d) { d.houses[5].rooms.resize(16, d.houses[5].rooms[0]); }, "at most 15"},
      {"a room off the map", [](contentc::WorldData& d) { d.houses[4].rooms[0].x = 30; }, "inside the 64-tile"},
      {"an empty room", [](contentc::WorldData& d) { d.houses[4].rooms[0].depth = 0; }, "at least 1"},
      {"a window without a type", [](contentc::WorldData& d) { d.houses[0].windows[0].type = -1; }, "needs an object type"},
      {"a door of no known type", [](contentc::WorldData& d) { d.houses[0].doors[0].type = 163; }, "not an object type"},
      {"facing 4", [](contentc::WorldData& d) { d.houses[0].furniture[0].facing = 4; }, "facing must be 0 to 3"},
      {"an unknown floor", [](contentc::WorldData& d) { d.houses[0].rooms[0].floor = 41; }, "unknown floor"},
      {"a recipe of no item", [](contentc::WorldData& d) { d.recipes[0].ingredients[0] = 56; }, "not an item"},
  };
  for (const Case& c : cases) {
    // Each case starts from a copy of the valid sample, so its single change is the only thing
    // that can be refused.
    contentc::WorldData d = sampleWorld();
    c.change(d);
    contentc::SymbolTable symbols;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(contentc::writeWorldData(d, symbols, bytes, error)) << c.what;
    // The reason is compared too, so a case can't pass by being refused for something else.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// A type that meets a want must offer an action for a person who wants it to start.
TEST(WorldData, ATypeMeetingAWantWithoutAnActionIsRefused) {
  contentc::WorldData d = sampleWorld();
  EXPECT_EQ(contentc::validateWorld(d), "");
  contentc::WorldObject& fridge = d.objects[82];
  // The type is picked by its number, so its key is checked first: if the list is reordered, the
  // test stops here and doesn't change another piece.
  ASSERT_EQ(fridge.key, std::string("FRIDGE_CHEAP"));
  fridge.actions.clear();
  EXPECT_NE(contentc::validateWorld(d).find("FRIDGE_CHEAP: meets wants 4 but offers no action"), std::string::npos);
  fridge.satisfies = 0;  // a type that meets no want needs no action
  EXPECT_EQ(contentc::validateWorld(d), "");
}
