// zibs driven by scripts/new_game.txt, headless: a new game saved in slot 0, with a town
// character moved in, is continued from the menu, and 300 frames after the house has loaded
// (the arrival hints' cards acknowledged) the last frame shows the house map with the player
// and the resident in it, on both GL versions. The two are found by what changes: the same
// run with the player's torso in its other colour and nobody moved in changes the picture
// in two small person-sized blobs (the player's clothes, the resident gone) and nowhere
// else, which cannot happen unless both are drawn (their skin and clothes share their
// colours with the furniture, so no single colour would tell).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "PlayRunSupport.h"
#include "game/world/ZibWorld.h"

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

// The town character who moves in with the player. A resident takes the home's next start
// marker after the player's when the game shows the home, and a new game's home has only
// the player's: both runs get a second one beside it (tile (-1, -1), the player's is at
// (-2, -1)), stored in a home slot as a bought object would be.
constexpr int32_t kResident = 1;
constexpr int32_t kMovedIn = 0x2;
constexpr int32_t kStartAtHome = 2;

screenrun::ScriptRun runWithTorso(int gles, int32_t variant, bool residentMovedIn) {
  return runScript("new_game", gles, [variant, residentMovedIn](AppEngine& app, ZibState& state) {
    state.setPlayerAppearanceValue(kTorsoVariantSlot, variant);
    ASSERT_GE(app.getZibWorld()->buyObject(kStartAtHome, ZibWorld::tileCenterX(-1), ZibWorld::tileCenterY(-1), 1), 0);
    if (residentMovedIn) state.setSocialFlag(kResident, kMovedIn);
  });
}

struct Blob {
  int pixels = 0, x0 = 568, y0 = 320, x1 = -1, y1 = -1;
};

// The pixels that differ between two pictures, gathered into blobs: pixels within 8 of each
// other (on a grid of 8-pixel cells, neighbouring cells joined) belong to one blob. Largest
// first.
std::vector<Blob> differingBlobs(const host::gl::FrameImage& a, const host::gl::FrameImage& b) {
  constexpr int kCell = 8, kW = 568 / kCell + 1, kH = 320 / kCell + 1;
  std::vector<int> count(kW * kH, 0);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 568; ++x)
      if (!picture::closeColour(a.pixel(x, y), b.pixel(x, y), 24)) ++count[(y / kCell) * kW + x / kCell];
  std::vector<int> label(kW * kH, -1);
  std::vector<Blob> blobs;
  for (int start = 0; start < kW * kH; ++start) {
    if (count[start] == 0 || label[start] >= 0) continue;
    const int id = static_cast<int>(blobs.size());
    blobs.emplace_back();
    std::vector<int> todo{start};
    label[start] = id;
    while (!todo.empty()) {
      const int c = todo.back();
      todo.pop_back();
      Blob& blob = blobs[id];
      const int cx = c % kW, cy = c / kW;
      blob.pixels += count[c];
      blob.x0 = std::min(blob.x0, cx * kCell), blob.y0 = std::min(blob.y0, cy * kCell);
      blob.x1 = std::max(blob.x1, cx * kCell + kCell - 1), blob.y1 = std::max(blob.y1, cy * kCell + kCell - 1);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) continue;
          const int n = ny * kW + nx;
          if (count[n] == 0 || label[n] >= 0) continue;
          label[n] = id;
          todo.push_back(n);
        }
    }
  }
  std::sort(blobs.begin(), blobs.end(), [](const Blob& l, const Blob& r) { return l.pixels > r.pixels; });
  return blobs;
}

TEST(NewGameRun, ThreeHundredFramesIntoANewGameShowTheHouseWithThePlayerAndAResident) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const screenrun::ScriptRun run = runWithTorso(gles, 0, true);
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

    // The same run with the torso's other colour and nobody moved in: the pixels that
    // change are the player's and the resident's.
    const screenrun::ScriptRun other = runWithTorso(gles, 1, false);
    ASSERT_EQ(other.status, 0) << other.log;
    ASSERT_EQ(other.picture.width, 568);
    // Both pictures kept to look at: shots/new_game.png shows the two, new_game-alone.png
    // the player alone.
    host::gl::writePng(other.picture, "shots/new_game-alone.png");
    host::gl::writePng(run.picture, "shots/new_game.png");
    const std::vector<Blob> blobs = differingBlobs(run.picture, other.picture);
    for (const Blob& b : blobs)
      std::cerr << "differ in " << b.pixels << " pixels within (" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", "
                << b.y1 << ")\n";
    // Two person-sized blobs, apart: everything else is the same picture (no lamp or door
    // followed the resident). A person standing spans about 60 x 70 pixels here; the
    // resident may lie asleep in bed (residents at home in their sleep window often are),
    // wider than tall.
    ASSERT_EQ(blobs.size(), 2u) << "the player and the resident are not both drawn, or more changed";
    for (const Blob& b : blobs) {
      EXPECT_GT(b.pixels, 60);
      EXPECT_LT(b.x1 - b.x0, 140);
      EXPECT_LT(b.y1 - b.y0, 100);
    }
    EXPECT_TRUE(blobs[0].x1 < blobs[1].x0 || blobs[1].x1 < blobs[0].x0 || blobs[0].y1 < blobs[1].y0 ||
                blobs[1].y1 < blobs[0].y0);
  }
}

}  // namespace newgamerun
