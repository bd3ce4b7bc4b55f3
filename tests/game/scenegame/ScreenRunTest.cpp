// The game scene's own screens in headless zibs runs on both GL versions: a camera
// sequence's picture and caption, the shop and its receipt, the three mini-games played. Each run keeps its last frame
// as <script>.png in shots/<script>-gles2 or shots/<script>-gles1; the checks count the colours of the
// screens' sprites (content/ui/atlas.json) where they are drawn.
#include <algorithm>
#include <array>

#include "PlayRunSupport.h"
#include "game/assets/TextManager.h"

namespace screenrun {
namespace {

// One test case per GL version: a whole-program run under the sanitizers takes minutes.
class ScreenRun : public ::testing::TestWithParam<int> {};

// The house-upgrade picture's roof, wall and lawn; the caption card's cream face; the dark
// frame the pictures stand in, which fills the screen around them.
constexpr uint32_t kRoof = 0xB8402E, kWall = 0xE9D2B0, kLawn = 0x5DAA4A, kCaptionFace = 0xF6F1E4,
                   kPictureFrame = 0x1B2433;

TEST_P(ScreenRun, AHomeUpgradeEndsWithItsPictureAndCaptionAndATapReturnsToPlay) {
  const int gles = GetParam();
  const ScriptRun run = runScript("sequence", gles, nullptr);
  ASSERT_EQ(run.status, 0) << run.log;
  // The first sequence ended on the tap; the second one holds its picture.
  EXPECT_TRUE(has(run.log, "SceneGame: camera sequence 5 ended")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  EXPECT_GT(countNear(run.picture, 164, 80, 404, 160, kRoof, 16), 1500);
  EXPECT_GT(countNear(run.picture, 164, 130, 404, 200, kWall, 16), 2000);
  EXPECT_GT(countNear(run.picture, 164, 240, 404, 300, kLawn, 16), 5000);
  EXPECT_GT(countNear(run.picture, 0, 270, 284, 320, kCaptionFace, 16), 1000);
  // The picture stands alone: nothing of the house behind it shows at the screen's sides.
  EXPECT_EQ(countNear(run.picture, 0, 0, 40, 260, kPictureFrame, 8), 40 * 260);
  EXPECT_EQ(countNear(run.picture, 528, 0, 568, 320, kPictureFrame, 8), 40 * 320);
}

// What each picture shows: a new job's is the briefcase (leather and clasp), a wedding's
// the two gold rings; neither shows the other's.
constexpr uint32_t kLeather = 0x7A4A26, kRingGold = 0xF2C230;

// Sequence 0's picture (a faint from hunger, a repair accident): the Zib's blue blanket in
// bed, not the grey stone of a grave.
constexpr uint32_t kBlanket = 0x5B8BD6, kGravestone = 0x9AA0A8;

TEST_P(ScreenRun, TheHireTheWeddingAndAFaintEachShowTheirOwnPicture) {
  const int gles = GetParam();
  const ScriptRun run = runScript("sequence_pictures", gles, nullptr);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: camera sequence 6 ended")) << run.log;
  // After a faint's picture the main menu, and the saved game comes back in the house.
  const size_t faint = run.log.find("SceneGame: camera sequence 0 ended");
  ASSERT_NE(faint, std::string::npos) << run.log;
  const size_t menu = run.log.find("menu scene started", faint);
  ASSERT_NE(menu, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("SceneGame: loaded house map", menu), std::string::npos) << run.log;
  EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;
  const struct {
    const char* shot;
    uint32_t shown, absent;
  } cases[] = {{"sequence-hire", kLeather, kRingGold},
               {"sequence-wedding", kRingGold, kLeather},
               {"sequence-rest", kBlanket, kGravestone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    const host::gl::FrameImage picture = run.shot(c.shot);
    ASSERT_EQ(picture.width, 568);
    EXPECT_GT(countNear(picture, 164, 80, 404, 240, c.shown, 12), 300);
    EXPECT_EQ(countNear(picture, 164, 80, 404, 240, c.absent, 12), 0);
  }
}

// The receipt's cream face (sprites 96-98), a confirmation box's title bar face (sprite 113)
// and a scroll bar's thumb.
constexpr uint32_t kReceiptFace = 0xF8F3E3, kTitleBarFace = 0xCFE0F5, kThumbBlue = 0x4F7FBF;

TEST_P(ScreenRun, TheGroceryTakesPlusAndMinusAndItsBuyButtonShowsTheReceipt) {
  const int gles = GetParam();
  const ScriptRun run = runScript("shop", gles, nullptr);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "debug screen: shop of building type 153")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  EXPECT_GT(countNear(run.picture, 134, 40, 434, 280, kReceiptFace, 12), 20000);
  // Titled as a confirmation box is: the title bar across the card's top with the shop's
  // name on it.
  EXPECT_GT(countNear(run.picture, 150, 40, 420, 80, kTitleBarFace, 12), 5000);
  EXPECT_GT(countNear(run.picture, 240, 45, 330, 75, kTitleText, 60), 40);
  // The line's count stands near x 340 and its value from x 388 on; the list's scroll bar
  // stands right of the values at the card's edge, not between the two.
  EXPECT_EQ(countNear(run.picture, 330, 120, 416, 230, kThumbBlue, 24), 0);
  EXPECT_GT(countNear(run.picture, 416, 120, 436, 230, kThumbBlue, 24), 300);
}

using picture::countWhere;

// The same game with the device's readings (fishing.txt) and with the window's tilt keys
// standing for them (fishing_keys.txt).
TEST_P(ScreenRun, FishingLandsTheFishWithTheRodKeptOverItAndAJerk) {
  const int gles = GetParam();
  for (const char* script : {"fishing", "fishing_keys"}) {
    SCOPED_TRACE(script);
    const ScriptRun run = runScript(script, gles, nullptr);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "debug screen: mini-game 1")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: the fishing game ends: success")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The received fish's card over play, cream in the middle of the screen.
    EXPECT_GT(countWhere(run.picture, 140, 90, 430, 230,
                         [](int r, int g, int b) { return r > 230 && g > 225 && b > 200 && b < 240; }),
              15000);
  }
}

// The card that opens as the fishing game starts, in English and in French: drawn in the
// middle of the screen over the game. Each language's picture is kept beside the run's as
// fishing_intro-<language>.png.
TEST_P(ScreenRun, TheFishingCardSaysHowToPlayInEnglishAndFrench) {
  const int gles = GetParam();
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    // The game's language is the one its settings keep.
    const std::string code = language;
    const ScriptRun run = runScript("fishing_intro", gles, [&code](AppEngine& app, ZibState&) {
      midp::TextManager* texts = app.getTextManager();
      ASSERT_NE(texts, nullptr);
      midp::ReferenceCountedPointer<midp::String> wanted(new midp::String(code.c_str()));
      texts->setLanguage(wanted.get());
      app.setLanguage(texts->getLanguageIndex());
    });
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "debug screen: mini-game 1")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    std::filesystem::copy_file(run.shotDir / "fishing_intro.png",
                               run.shotDir.parent_path() /
                                   ("fishing_intro-" + std::string(language) + "-gles" + std::to_string(gles) + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    // The card's light face fills most of the middle.
    EXPECT_GT(countWhere(run.picture, 140, 60, 440, 260,
                         [](int r, int g, int b) { return r > 235 && g > 230 && b > 200; }),
              30000);
  }
}

TEST_P(ScreenRun, CookingKeepsThePansFromBurningUntilTheTimeIsUp) {
  const int gles = GetParam();
  const ScriptRun run = runScript("cooking", gles, nullptr);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: the cooking game ends: success")) << run.log;
  // Both pans were lifted by their taps and tossed by the shakes.
  for (const char* line : {"SceneGame: pan 0 lifted", "SceneGame: pan 1 lifted", "SceneGame: pan 0 tossed",
                           "SceneGame: pan 1 tossed"})
    EXPECT_TRUE(has(run.log, line)) << line;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  expectMiniGameFrame(run.picture);
  // The two pans on the stove top, in view: each one's grey rim and its coloured food (the
  // red wall behind them is not counted).
  const auto panGrey = [](int r, int g, int b) {
    return std::max({r, g, b}) - std::min({r, g, b}) < 20 && r >= 150 && r <= 215;
  };
  const auto food = [](int r, int g, int b) {
    return std::max({r, g, b}) - std::min({r, g, b}) > 80 && !(r > 150 && g < 70 && b < 70);
  };
  for (const auto& [x0, y0, x1, y1] : {std::array<int, 4>{150, 55, 290, 170}, std::array<int, 4>{265, 45, 420, 160}}) {
    SCOPED_TRACE(x0);
    EXPECT_GT(countWhere(run.picture, x0, y0, x1, y1, panGrey), 2000);
    EXPECT_GT(countWhere(run.picture, x0, y0, x1, y1, food), 2500);
  }
  // The timer dial's light face at the top right, on the black bar (light, or pink under
  // the sector).
  EXPECT_GT(countWhere(run.picture, 500, 8, 556, 46, [](int r, int g, int b) { return r > 200 && g > 100 && b > 100; }),
            600);
  // The time left (nearly all of it, the second game having just begun) as a translucent
  // red sector over the dial about its centre (528, 35); none of it on the black bar up and
  // left of the dial.
  const auto sectorRed = [](int r, int g, int b) { return r > g + 60 && r > b + 60; };
  EXPECT_GT(countWhere(run.picture, 510, 17, 546, 53, sectorRed), 500);
  EXPECT_EQ(countWhere(run.picture, 470, 0, 500, 10, sectorRed), 0);
}

TEST_P(ScreenRun, RepairingSendsTheOldScrewsToTheBinAndFitsNewParts) {
  const int gles = GetParam();
  const ScriptRun run = runScript("repairing", gles, nullptr);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: the repairing game ends: success")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  expectMiniGameFrame(run.picture);
  // The green circuit board fills the view; the bin's preview stands grey-blue at the right.
  EXPECT_GT(countWhere(run.picture, 60, 60, 460, 270, [](int r, int g, int b) { return g > r + 15 && g > b + 15; }),
            40000);
  EXPECT_GT(countWhere(run.picture, 486, 120, 552, 198,
                       [](int r, int g, int b) { return b > r + 25 && b > g + 10 && b > 120; }),
            1500);
  // Before any drag: an old part and the new part of its kind share a colour, so a player
  // sees which tray fills which slot (the first slot holds a yellow one, the second a teal
  // one), and every tray's part stands whole below the top bar.
  const host::gl::FrameImage parts = run.shot("repairing-parts");
  ASSERT_EQ(parts.width, 568) << "no picture repairing-parts";
  const auto yellow = [](int r, int g, int b) { return r > 180 && g > 160 && b < 110; };
  const auto teal = [](int r, int g, int b) { return r < 120 && g > 150 && b > 150; };
  EXPECT_GT(countWhere(parts, 345, 55, 405, 110, yellow), 60) << "the first old part";
  EXPECT_GT(countWhere(parts, 460, 55, 520, 110, teal), 60) << "the second old part";
  EXPECT_GT(countWhere(parts, 10, 140, 80, 200, yellow), 300) << "the tray of the first part's kind";
  EXPECT_GT(countWhere(parts, 10, 80, 80, 135, teal), 300) << "the tray of the second part's kind";
  // Nothing of a tray's part in the bar's lowest rows or just under them.
  EXPECT_EQ(countWhere(parts, 0, 40, 90, 75, yellow), 0);
  EXPECT_EQ(countWhere(parts, 0, 40, 90, 75, teal), 0);
}

INSTANTIATE_TEST_SUITE_P(GL, ScreenRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
}  // namespace screenrun
