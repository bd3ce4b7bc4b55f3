// zibs driven by scripts/new_game.txt, headless: a new game saved in slot 0 is continued
// from the menu, and 300 frames after the house has loaded (the arrival hints'
// cards acknowledged) the last frame shows the house map with the player in it, on both
// GL versions. The player is
// found by its clothes: the same run with only the player's torso in its other colour
// changes the picture in one small blob and nowhere else, which cannot happen unless the
// player is drawn (its skin and clothes share their colours with the furniture, so no
// single colour would tell).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "PlayRunSupport.h"

namespace newgamerun {

using screenrun::runScript;

// The sample home's lit floor (pink) and walls (violet), by their hues.
bool isFloorPink(uint32_t rgba) {
  const int r = rgba >> 24, g = rgba >> 16 & 0xFF, b = rgba >> 8 & 0xFF;
  return r > 180 && b > 120 && g < r - 60 && g < b - 30;
}
bool isWallViolet(uint32_t rgba) {
  const int r = rgba >> 24, g = rgba >> 16 & 0xFF, b = rgba >> 8 & 0xFF;
  return b > 180 && b > r + 30 && g < r;
}
// Appearance slot 6: the variant (colour) of the torso's clothes.
constexpr int32_t kTorsoVariantSlot = 6;

screenrun::ScriptRun runWithTorso(int gles, int32_t variant) {
  return runScript("new_game", gles, [variant](AppEngine&, ZibState& state) {
    state.setPlayerAppearanceValue(kTorsoVariantSlot, variant);
  });
}

TEST(NewGameRun, ThreeHundredFramesIntoANewGameShowTheHouseWithThePlayer) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const screenrun::ScriptRun run = runWithTorso(gles, 0);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("SceneGame: loaded house map"), std::string::npos) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The pink floor and the violet walls fill the view.
    int floor = 0, wall = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 568; ++x) {
        floor += isFloorPink(run.picture.pixel(x, y));
        wall += isWallViolet(run.picture.pixel(x, y));
      }
    std::cerr << "new game, ES " << gles << ": floor " << floor << ", wall " << wall << "\n";
    EXPECT_GT(floor, 15000);
    EXPECT_GT(wall, 8000);
    if (gles != 2) continue;

    // The same run with the torso's other colour: the pixels that change are the player's.
    const screenrun::ScriptRun other = runWithTorso(gles, 1);
    ASSERT_EQ(other.status, 0) << other.log;
    ASSERT_EQ(other.picture.width, 568);
    int changed = 0, x0 = 568, y0 = 320, x1 = -1, y1 = -1;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 568; ++x) {
        if (picture::closeColour(run.picture.pixel(x, y), other.picture.pixel(x, y), 24)) continue;
        ++changed;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    std::cerr << "torso colours differ in " << changed << " pixels within (" << x0 << ", " << y0 << ") - (" << x1
              << ", " << y1 << ")\n";
    EXPECT_GT(changed, 60) << "the player is not drawn";
    // One person-sized blob: everything else is the same picture.
    EXPECT_LT(x1 - x0, 90);
    EXPECT_LT(y1 - y0, 90);
  }
}

}  // namespace newgamerun
