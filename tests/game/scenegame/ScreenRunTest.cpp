// The game scene's own screens in headless zibs runs on both GL versions: a camera
// sequence's picture and caption, the shop and its receipt, the mini-game frame. Each run keeps its last frame
// as shots/<script>.png and shots/<script>-gles1.png; the checks count the colours of the
// screens' sprites (content/ui/atlas.json) where they are drawn.
#include "PlayRunSupport.h"

namespace screenrun {
namespace {

// The house-upgrade picture's roof, wall and lawn; the caption card's cream face.
constexpr uint32_t kRoof = 0xB8402E, kWall = 0xE9D2B0, kLawn = 0x5DAA4A, kCaptionFace = 0xF6F1E4;

TEST(ScreenRun, AHomeUpgradeEndsWithItsPictureAndCaptionAndATapReturnsToPlay) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const ScriptRun run = runScript("sequence", gles, nullptr);
    ASSERT_EQ(run.status, 0) << run.log;
    // The first sequence ended on the tap; the second one holds its picture.
    EXPECT_TRUE(has(run.log, "SceneGame: camera sequence 5 ended")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    EXPECT_GT(countNear(run.picture, 164, 80, 404, 160, kRoof, 16), 1500);
    EXPECT_GT(countNear(run.picture, 164, 130, 404, 200, kWall, 16), 2000);
    EXPECT_GT(countNear(run.picture, 164, 190, 404, 240, kLawn, 16), 5000);
    EXPECT_GT(countNear(run.picture, 0, 270, 284, 320, kCaptionFace, 16), 1000);
  }
}

// The receipt's cream face (sprites 96-98).
constexpr uint32_t kReceiptFace = 0xF8F3E3;

TEST(ScreenRun, TheGroceryTakesPlusAndMinusAndItsBuyButtonShowsTheReceipt) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const ScriptRun run = runScript("shop", gles, nullptr);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "debug screen: shop of building type 153")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    EXPECT_GT(countNear(run.picture, 134, 40, 434, 280, kReceiptFace, 12), 20000);
  }
}

// The mini-game frame: black bars, the title panel's face, the menu button's orange ring.
constexpr uint32_t kBlack = 0x000000, kTitleFace = 0x2A3A55, kMenuRing = 0xE07A2F;

TEST(ScreenRun, FishingShowsTheMiniGameFrameOverTheWorld) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const ScriptRun run = runScript("fishing", gles, nullptr);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "debug screen: mini-game 1")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The top bar right of the title, the bottom bar between the menu button and the hint
    // bar, which stands bright on the bottom right.
    EXPECT_GT(countNear(run.picture, 260, 0, 568, 46, kBlack, 8), 12000);
    EXPECT_GT(countNear(run.picture, 80, 285, 280, 320, kBlack, 8), 5000);
    int bright = 0;
    for (int y = 286; y < 318; ++y)
      for (int x = 300; x < 560; ++x) {
        const uint32_t c = run.picture.pixel(x, y);
        bright += (c >> 24 & 0xFF) > 180 && (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 160;
      }
    EXPECT_GT(bright, 4000);
    EXPECT_GT(countNear(run.picture, 60, 5, 200, 45, kTitleFace, 16), 1500);
    EXPECT_GT(countNear(run.picture, 0, 250, 70, 320, kMenuRing, 24), 150);
  }
}

}  // namespace
}  // namespace screenrun
