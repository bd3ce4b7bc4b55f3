// zibs driven headless by the play scripts of tests/game/scenegame/scripts, each from a
// home written beforehand through the game's own save code (a career, the clock before a
// shift), on both GL versions. Each run keeps its pictures in shots/<script>-gles2 or
// shots/<script>-gles1 (see PlayRunSupport.h); the checks read HUD regions by pixels, not
// whole frames, since the furniture's pictures change with the map objects' models.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "platform/engine/AppEngine.h"
#include "support/PictureCompare.h"
#include "PlayRunSupport.h"

namespace playrun {

using PlayRun = screenrun::ScriptRun;
using screenrun::countNear;
using screenrun::has;
using screenrun::runScript;

// The HUD sprites' colours (content/ui/atlas.json).
constexpr uint32_t kMenuBlue = 0x3577D4, kInfoGreen = 0x2FA66A, kMoneyGreen = 0x2F8F4A,
                   kTickerGold = 0xF2C230, kTickerStrip = 0xF8F3E3, kDialogCream = 0xF8F3E3,
                   kPlayerStrip = 0xEFF3FA;
// The tazlet's greens as the portrait lights them (texture_tazlet_green.m3g).
constexpr uint32_t kTazletGreen = 0x28A344, kTazletLight = 0x30C050;
// The town map's grass (green) and asphalt (dark grey) of the town atlas
// (texture_townmap.m3g), by their hues: the fog lightens them with the distance.
bool isTownGround(uint32_t rgba) {
  const int r = rgba >> 24, g = rgba >> 16 & 0xFF, b = rgba >> 8 & 0xFF;
  const bool grass = g > r + 20 && g > b + 30;
  const bool asphalt = std::abs(r - g) < 14 && std::abs(g - b) < 20 && r < 150;
  return grass || asphalt;
}
template <class Picture>
int townGround(const Picture& picture, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += isTownGround(picture.pixel(x, y));
  return n;
}

// The player has a job whose shift starts within half an hour.
void beforeShift(AppEngine&, ZibState& state) {
  state.setCareer(0, 0);
  for (int32_t i = 0; i < 3 * 1440 && !(state.getWorkStatusNow(0) & 1); ++i) state.advanceClock(1000);
  ASSERT_TRUE(state.getWorkStatusNow(0) & 1);
}

// Before the shift the work reminder runs on the ticker over the play view with the clock,
// money, mood bar and need icons; the camera dragged off the player, the strip at the top
// brings it back and shows the player's portrait.
TEST(PlayRun, TheHudShowsTheClockMoneyMoodNeedsTheWorkReminderAndThePlayerStrip) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("hud", gles, beforeShift);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: loaded house map, state 6")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // Menu button bottom left, info button bottom right, the money badge, the ticker's
    // gold horn above the bar.
    EXPECT_GT(countNear(run.picture, 0, 250, 70, 320, kMenuBlue, 24), 400);
    EXPECT_GT(countNear(run.picture, 500, 250, 568, 320, kInfoGreen, 24), 300);
    EXPECT_GT(countNear(run.picture, 70, 250, 180, 290, kMoneyGreen, 24), 300);
    EXPECT_GT(countNear(run.picture, 50, 240, 110, 280, kTickerGold, 30), 100);
    // The ticker's strip runs along the bar (its text scrolls by at its own pace; its
    // timing is the HUD unit tests').
    EXPECT_GT(countNear(run.picture, 200, 254, 440, 276, kTickerStrip, 20), 2000);
    // It runs above the money badge, which stays whole under it.
    EXPECT_EQ(countNear(run.picture, 80, 266, 300, 288, kTickerStrip, 20), 0);
    // The camera dragged off the player: the strip that brings it back at the top centre,
    // and right of its label the portrait, the player's tazlet in its greens, which the
    // lawn around does not have.
    EXPECT_GT(countNear(run.picture, 200, 0, 330, 36, kPlayerStrip, 12), 2000);
    const int portrait = countNear(run.picture, 328, 0, 390, 32, kTazletGreen, 20) +
                         countNear(run.picture, 328, 0, 390, 32, kTazletLight, 20);
    EXPECT_GT(portrait, 400);
    // The tazlet whole: its top below the screen's edge, not cut off by it.
    EXPECT_EQ(countNear(run.picture, 328, 0, 390, 1, kTazletGreen, 20) +
                  countNear(run.picture, 328, 0, 390, 1, kTazletLight, 20),
              0);
    EXPECT_LT(countNear(run.picture, 0, 40, 568, 240, kTazletLight, 20), portrait / 4)
        << "the greens are the portrait's";
  }
}

// On a phone of screen scale 4 (layout scale 0.75) the menus and the HUD stand shrunk about
// the screen's centre on both GL versions, their edges drawn in from the screen's: the menu,
// build and info buttons and the money badge near the corners, the ticker's strip along the
// shrunk bar. The slot list on the way in is shrunk the same way.
TEST(PlayRun, AtScreenScaleFourTheHudStandsShrunkAboutTheCentre) {
  constexpr uint32_t kBuildOrange = 0xE08A2A, kPanelFace = 0xD3DFEF;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("hud_scale4", gles, beforeShift, nullptr, " --device screenScale=4");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: loaded house map, state 6")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    const struct {
      const char* what;
      int x0, y0, x1, y1;
      uint32_t rgb;
      int least;
    } drawn[] = {
        {"menu button", 0, 270, 50, 320, kMenuBlue, 300},
        {"build button", 0, 235, 50, 280, kBuildOrange, 300},
        {"info button", 515, 270, 568, 320, kInfoGreen, 250},
        {"money badge", 45, 275, 145, 300, kMoneyGreen, 250},
        {"ticker strip", 120, 262, 460, 278, kTickerStrip, 2000},
    };
    for (const auto& d : drawn) {
      SCOPED_TRACE(d.what);
      EXPECT_GT(countNear(run.picture, d.x0, d.y0, d.x1, d.y1, d.rgb, 24), d.least);
    }
    // Below the shrunk bar the strip is not drawn again at its unshrunk place.
    EXPECT_EQ(countNear(run.picture, 0, 296, 568, 320, kTickerStrip, 12), 0);
    // The slot list's panel face within the screen's middle three quarters, the menu's
    // picture showing beside it.
    const host::gl::FrameImage slots = run.shot("s4-slots");
    ASSERT_EQ(slots.width, 568);
    EXPECT_GT(countNear(slots, 71, 40, 497, 280, kPanelFace, 8), 3000);
    EXPECT_EQ(countNear(slots, 0, 0, 90, 320, kPanelFace, 8) + countNear(slots, 478, 0, 568, 320, kPanelFace, 8), 0);
  }
}

// On a tablet the house fills the 1024 x 768 screen and the HUD keeps to its corners at
// the phone's sizes; the first popup after loading stands in the middle with its title and
// text, and a tap on the TV opens its wheel: each picture against its golden.
TEST(PlayRun, OnATabletTheHudKeepsToTheCornersAndThePopupsToTheMiddle) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("hud_tablet", gles, nullptr, nullptr, screenrun::kTablet);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: action menu on object type")) << run.log;
    const std::string version = gles == 2 ? "-es2" : "-es1";
    for (const char* name : {"tablet-hint", "tablet-house"}) {
      const host::gl::FrameImage shot = run.shot(name);
      ASSERT_EQ(shot.width, 1024);
      ASSERT_EQ(shot.height, 768);
      // The popup's card in the middle while it is up; once it is gone, the menu button
      // bottom left, the info button bottom right and the money badge, undimmed.
      const int card = countNear(shot, 370, 300, 660, 460, kDialogCream, 12);
      if (std::string(name) == "tablet-hint") {
        EXPECT_GT(card, 25000);
      } else {
        EXPECT_EQ(card, 0);
        EXPECT_GT(countNear(shot, 0, 690, 70, 768, kMenuBlue, 24), 400);
        EXPECT_GT(countNear(shot, 950, 690, 1024, 768, kInfoGreen, 24), 300);
        EXPECT_GT(countNear(shot, 78, 700, 180, 740, kMoneyGreen, 24), 300);
      }
      picture::expectGolden(shot, ZIBS_SCENEGAME_GOLDEN_DIR, name + version, picture::Match{28, 2});
    }
    ASSERT_EQ(run.picture.width, 1024);
    picture::expectGolden(run.picture, ZIBS_SCENEGAME_GOLDEN_DIR, "tablet-wheel" + version, picture::Match{28, 2});
  }
}

// On a tablet the wall phone's job search brings the job offer's card to the middle of the
// 1024 x 768 screen, over the house dimmed behind it: its facts in the log as the card shows
// them, and in the picture the card whole with the career's picture in its top right corner.
TEST(PlayRun, OnATabletTheWallPhonesJobOfferStandsInTheMiddleOverTheHouse) {
  constexpr uint32_t kCardCream = 0xF6F1E4, kCardRim = 0x2C5A94, kBiologyTeal = 0x2E8A9A;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("job_tablet", gles, nullptr, nullptr, screenrun::kTablet);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: job search at object type 132 offers career 3")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: job offer card: Job offer | Career: Biology | Position: Lab assistant | "
                             "Salary: 50 | Place: Laboratory | Boss: Olga | picture 863"))
        << run.log;
    const host::gl::FrameImage card = run.shot("tablet-job-offer");
    ASSERT_EQ(card.width, 1024);
    ASSERT_EQ(card.height, 768);
    // The card, 400 x 290 about (519, 384): its cream face fills it, its rim closes it on all
    // four sides, and nothing of it lies outside.
    EXPECT_GT(countNear(card, 330, 250, 710, 520, kCardCream, 10), 80000);
    EXPECT_GT(countNear(card, 319, 300, 325, 460, kCardRim, 16), 300) << "left rim";
    EXPECT_GT(countNear(card, 713, 300, 719, 460, kCardRim, 16), 300) << "right rim";
    EXPECT_GT(countNear(card, 400, 239, 640, 245, kCardRim, 16), 600) << "top rim";
    EXPECT_GT(countNear(card, 400, 523, 640, 529, kCardRim, 16), 600) << "bottom rim";
    EXPECT_EQ(countNear(card, 0, 0, 1024, 230, kCardCream, 10) + countNear(card, 0, 540, 1024, 768, kCardCream, 10), 0);
    // The career's picture at the card's top right (biology's flask on teal).
    EXPECT_GT(countNear(card, 655, 245, 700, 290, kBiologyTeal, 20), 300);
    // Around the card the house, dimmed: many colours, not a plain background.
    std::set<uint32_t> around;
    for (int y = 0; y < 768; y += 4)
      for (int x = 0; x < 300; x += 4) around.insert(card.pixel(x, y) >> 8);
    EXPECT_GT(around.size(), 200u) << "the house behind the card";
    // Its no button closes it.
    ASSERT_EQ(run.picture.width, 1024);
    EXPECT_LT(countNear(run.picture, 330, 250, 710, 520, kCardCream, 10), 2000);
  }
}

// Home to the town map through the person panel and the travel question (3102); there, the
// map zoomed out and dragged to the lake, its wheel's visit walks the player there and, the
// question (3104) answered, the lakeside loads. A fishing spot's float, its wheel's "go
// fishing", and the player (with a fishing kit) walks onto the jetty and the fishing game
// starts: its frame over the lake.
TEST(PlayRun, ThePersonPanelsTownButtonLeadsToTheTownMapAndItsLakeToTheFishingGame) {
  constexpr int32_t kFishingKit = 1;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("travel", gles, [](AppEngine&, ZibState& state) {
      state.addItems(kFishingKit, 1);
      // A dream already on offer: no new one pops up over the town at a time that follows
      // the house's loading, and the offer lapses long after the run.
      state.offerNewWish();
    });
    ASSERT_EQ(run.status, 0) << run.log;
    // Each step in order: the house, the town, the visit to the lake (166 on MM_LAKE 157),
    // the lakeside's zoomed map, going fishing (164) at the north-west spot (type 7) and
    // the fishing game's first fish.
    size_t at = 0;
    for (const char* step : {"SceneGame: loaded house map", "SceneGame: loaded town map",
                             "SceneGame: player order 166 on object type 157", "SceneGame: loaded zoom map",
                             "SceneGame: action menu on object type 7", "SceneGame: player order 164 on object type 7",
                             "SceneGame: fish "}) {
      at = run.log.find(step, at);
      ASSERT_NE(at, std::string::npos) << step << "\n" << run.log;
    }
    // On the way to the lake its order waits in the HUD's queue under the lake's icon, its
    // blue waves on the white plate, not an empty white square.
    constexpr uint32_t kLakeIconBlue = 0x2F86C8, kWhite = 0xFFFFFF;
    const host::gl::FrameImage order = run.shot("lake-order");
    ASSERT_EQ(order.width, 568);
    EXPECT_GT(countNear(order, 6, 6, 48, 48, kLakeIconBlue, 24), 300);
    EXPECT_LT(countNear(order, 6, 6, 48, 48, kWhite, 8), 200);
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    screenrun::expectMiniGameFrame(run.picture);
    // Between the bars, the lake's water behind the player on the jetty, by its hue (the
    // first GL version lights the park darker).
    int water = 0;
    for (int y = 50; y < 120; ++y)
      for (int x = 0; x < 380; ++x) {
        const uint32_t c = run.picture.pixel(x, y);
        const int r = c >> 24, g = c >> 16 & 0xFF, b = c >> 8 & 0xFF;
        water += b > r + 20 && b > g + 10;
      }
    EXPECT_GT(water, 12000);
  }
}

// The town map's lake, "go fishing" with a kit: the player walks to the water and the
// fishing game starts at the lake itself, whose water stays drawn in the frame (the lake
// was hidden as a lakeside spot is, and the grass under it showed).
TEST(PlayRun, FishingAtTheTownsLakeKeepsItsWaterInThePicture) {
  constexpr int32_t kFishingKit = 1;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("town_fishing", gles, [](AppEngine&, ZibState& state) {
      state.addItems(kFishingKit, 1);
      state.offerNewWish();  // no dream offer over the town during the run
    });
    ASSERT_EQ(run.status, 0) << run.log;
    size_t at = 0;
    for (const char* step : {"SceneGame: loaded town map", "SceneGame: player order 164 on object type 157",
                             "SceneGame: fish "}) {
      at = run.log.find(step, at);
      ASSERT_NE(at, std::string::npos) << step << "\n" << run.log;
    }
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    screenrun::expectMiniGameFrame(run.picture);
    int water = 0;
    for (int y = 50; y < 280; ++y)
      for (int x = 0; x < 568; ++x) {
        const uint32_t c = run.picture.pixel(x, y);
        const int r = c >> 24, g = c >> 16 & 0xFF, b = c >> 8 & 0xFF;
        water += b > r + 20 && b > g + 10;
      }
    EXPECT_GT(water, 5000);
  }
}

// The person panel's work button before the shift: the town map with the player already
// at its workplace; its hint acknowledged, the bars close over the shift and open on the
// pay dialog, over the town.
TEST(PlayRun, TheWorkButtonTakesThePlayerThroughTheShiftToThePayDialog) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const PlayRun run = runScript("work_day", gles, beforeShift);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: loaded town map")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: day transition at full darkness, action 170")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: work day ended, pay")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The dialog's box in the middle, the town around it, and no bar left at the top or
    // the bottom.
    EXPECT_GT(countNear(run.picture, 150, 95, 430, 225, kDialogCream, 20), 25000);
    EXPECT_GT(townGround(run.picture, 0, 100, 130, 240), 9000);
    EXPECT_EQ(countNear(run.picture, 0, 0, 568, 8, 0x000000, 10), 0);
    EXPECT_EQ(countNear(run.picture, 0, 312, 568, 320, 0x000000, 10), 0);
  }
}

// The build button, the in-game menu's buy button and the first category lead to the
// catalogue; its first chair is bought at a marker and shown in the house, then moved by
// the door and turned from its build wheel. The saved home holds the chair where it was
// moved, with its new facing, and the money less its price.
constexpr uint32_t kCoinGold = 0xF5D36A;
struct HomeSlot {
  int32_t type = -1, x = 0, y = 0, facing = 0;
};
TEST(PlayRun, TheBuildButtonLeadsThroughTheMenuAndCategoriesToTheCatalogue) {
  int32_t chairsBefore = -1, moneyBefore = -1;
  auto withMoney = [&](AppEngine& app, ZibState& state) {
    beforeShift(app, state);
    state.addMoney(2000);
    moneyBefore = state.getMoney();
    ZibWorld* world = app.getZibWorld();
    chairsBefore = 0;
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s)
      chairsBefore += world->getSlotType(s) == world->getCatalogueObjectAt(0, 0);
  };
  // The chairs and the slots of the saved home, and the money, as the run left them.
  auto savedHome = [](const std::filesystem::path& home, int32_t& chairs, int32_t& money,
                      std::vector<HomeSlot>& slots) {
    const host::DirectoryRoots previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
    {
      AppEngine app(nullptr);
      app.selectSlot(0);
      ASSERT_TRUE(app.loadGame());
      ZibWorld* world = app.getZibWorld();
      chairs = 0;
      for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) {
        chairs += world->getSlotType(s) == world->getCatalogueObjectAt(0, 0);
        slots.push_back({world->getSlotType(s), world->getSlotX(s), world->getSlotY(s), world->getSlotFacing(s)});
      }
      money = app.getZibState()->getMoney();
    }
    host::setDirectoryRoots(previous);
  };
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    int32_t chairs = -1, money = -1;
    std::vector<HomeSlot> slots;
    const PlayRun run = runScript("build_buy", gles, withMoney, [&](const std::filesystem::path& home) {
      savedHome(home, chairs, money, slots);
    });
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The run ends in build mode over the house: the play HUD's bottom bar (its blue menu
    // button) is not drawn and the money badge's coin of the catalogue is gone with it.
    EXPECT_LT(countNear(run.picture, 0, 250, 70, 320, kMenuBlue, 24), 40);
    EXPECT_LT(countNear(run.picture, 90, 290, 110, 310, kCoinGold, 30), 10);
    // The chair (the first of the first category, 200) is the home's and paid for.
    EXPECT_EQ(chairs, chairsBefore + 1);
    EXPECT_EQ(money, moneyBefore - 200);
    // Bought, moved to another tile and turned, in that slot of the saved home.
    int32_t slot = -1, x = 0, y = 0, facing = 0, movedSlot = -1, mx = 0, my = 0, mf = 0, turnedSlot = -1, tf = 0,
            type = 0;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
      if (const size_t at = line.find("SceneGame: bought type "); at != std::string::npos)
        std::sscanf(line.c_str() + at, "SceneGame: bought type %d into slot %d at tile %d,%d facing %d", &type, &slot,
                    &x, &y, &facing);
      if (const size_t at = line.find("SceneGame: moved slot "); at != std::string::npos)
        std::sscanf(line.c_str() + at, "SceneGame: moved slot %d to tile %d,%d facing %d", &movedSlot, &mx, &my, &mf);
      if (const size_t at = line.find("SceneGame: turned slot "); at != std::string::npos)
        std::sscanf(line.c_str() + at, "SceneGame: turned slot %d to facing %d", &turnedSlot, &tf);
    }
    ASSERT_GE(slot, 0) << run.log;
    EXPECT_EQ(movedSlot, slot) << run.log;
    EXPECT_EQ(turnedSlot, slot) << run.log;
    EXPECT_TRUE(mx != x || my != y);
    EXPECT_NE(tf, mf);
    ASSERT_EQ(slots.size(), static_cast<size_t>(ZibWorld::HOME_SLOT_COUNT));
    const HomeSlot& saved = slots[static_cast<size_t>(slot)];
    EXPECT_EQ(saved.type, type);
    EXPECT_EQ(saved.x, mx);
    EXPECT_EQ(saved.y, my);
    EXPECT_EQ(saved.facing, tf);
    // The build wheel's title, the name the catalogue showed a moment before, wrapped within
    // its plate beside the hub.
    const host::gl::FrameImage wheel = run.shot("build-wheel");
    ASSERT_EQ(wheel.width, 568);
    picture::expectGolden(wheel, ZIBS_SCENEGAME_GOLDEN_DIR, std::string("build-wheel") + (gles == 2 ? "-es2" : "-es1"),
                          picture::Match{28, 2});
  }
}

}  // namespace playrun
