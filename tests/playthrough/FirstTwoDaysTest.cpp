// A new player's first day (scripts/first_two_days.txt) from a fresh home, played headless
// on both GL versions with the seed 7: the kits, a recipe and its ingredients bought in the
// town, a fish landed at the lake with the window's keys, the meal cooked at home with taps
// and tosses, and a TV worn out from its wheel, broken and repaired with drags. Each outcome
// is read back from the saved game; the pictures a player needs to find their way are
// checked where the run kept them.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "PlaythroughRun.h"
#include "support/PictureCompare.h"

namespace playthrough {
namespace {

using picture::countWhere;

// Item ids of the game's item table.
constexpr int32_t kRepairKit = 0, kFishingKit = 1, kBeans = 9, kCorn = 12, kCatfish = 29, kFirstRecipe = 39;

TEST(Playthrough, ANewPlayerLandsAFishCooksAMealAndRepairsABrokenTvOnTheFirstDay) {
  const fs::path dir = freshFolder("first-two-days");
  std::future<ZibsRun> pending[2];
  for (int k = 0; k < 2; ++k)
    pending[k] = std::async(std::launch::async, [&dir, k] {
      return runScript("first_two_days", dir / ("home" + std::to_string(k)), 2 - k,
                       "first-two-days-gles" + std::to_string(2 - k));
    });
  for (int k = 0; k < 2; ++k) {
    const ZibsRun run = pending[k].get();
    const fs::path home = dir / ("home" + std::to_string(k));
    SCOPED_TRACE("OpenGL ES " + std::to_string(2 - k));
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(missingResources(run.log).empty()) << run.log;
    // The TV broke down on the way (the breakdown's card) before it was repaired.
    EXPECT_TRUE(has(run.log, "SceneGame: hint 2145")) << run.log;

    const SavedGame saved = readSlot0(home);
    ASSERT_TRUE(saved.loaded);
    EXPECT_LT(saved.time / 1440, 2) << "within the first two days";
    ASSERT_GT(saved.itemKinds, kFirstRecipe);
    // Landed: the catfish is the player's, and the fishing skill grew.
    EXPECT_EQ(saved.items[kCatfish], 1);
    EXPECT_GT(saved.fishingSkill, 0);
    // Cooked: the recipe is kept, its two ingredients were used up, the cooking skill grew.
    EXPECT_EQ(saved.items[kFirstRecipe], 1);
    EXPECT_EQ(saved.items[kBeans], 0);
    EXPECT_EQ(saved.items[kCorn], 0);
    EXPECT_GT(saved.cookingSkill, 0);
    // Repaired: nothing in the home stays broken, the TV's kept word included; the kits stay.
    EXPECT_TRUE(saved.brokenHomeSlots.empty());
    EXPECT_GT(saved.repairingSkill, 0);
    EXPECT_EQ(saved.items[kRepairKit], 1);
    EXPECT_EQ(saved.items[kFishingKit], 1);

    // The recipe's page: both ingredients ticked in the checklist, their icons drawn whole in
    // the box beside it.
    const host::gl::FrameImage needs = run.shot("recipe-needs");
    ASSERT_EQ(needs.width, 568) << "no picture recipe-needs";
    EXPECT_GT(countWhere(needs, 136, 100, 162, 146, [](int r, int g, int b) { return g > 120 && r < 90 && b < 90; }),
              120)
        << "the ticks";
    EXPECT_GT(countWhere(needs, 335, 105, 425, 255,
                         [](int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 60; }),
              1200)
        << "the ingredients' icons";
    // The meter full: the pull arrow flashes over the water.
    const host::gl::FrameImage full = run.shot("fishing-full");
    ASSERT_EQ(full.width, 568) << "no picture fishing-full";
    EXPECT_GT(countWhere(full, 0, 60, 568, 150, [](int r, int g, int b) { return r > 200 && g > 120 && g < 200 && b < 80; }),
              400);
    // The broken TV (in the middle of the view the breakdown turned to): its sparks.
    const host::gl::FrameImage broken = run.shot("broken");
    ASSERT_EQ(broken.width, 568) << "no picture broken";
    EXPECT_GT(countWhere(broken, 280, 20, 460, 180, [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; }),
              600);
    // The repairing game: the two old parts of the board are teal like the top tray's new
    // part, and the trays' parts stand clear of the top bar.
    const host::gl::FrameImage parts = run.shot("repair-parts");
    ASSERT_EQ(parts.width, 568) << "no picture repair-parts";
    const auto teal = [](int r, int g, int b) { return r < 120 && g > 150 && b > 150; };
    const auto yellow = [](int r, int g, int b) { return r > 180 && g > 160 && b < 110; };
    EXPECT_GT(countWhere(parts, 110, 50, 300, 115, teal), 200) << "the old parts";
    EXPECT_GT(countWhere(parts, 10, 85, 90, 135, teal), 300) << "the top tray";
    EXPECT_EQ(countWhere(parts, 0, 40, 90, 75, teal), 0);
    EXPECT_EQ(countWhere(parts, 0, 40, 90, 75, yellow), 0);
  }
}

}  // namespace
}  // namespace playthrough
