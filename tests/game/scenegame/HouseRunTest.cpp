// zibs driven by tests/game/scenegame/scripts/house.txt, headless, on both GL versions: a
// fresh home goes through create-a-person into a new game, the house loads behind the
// loading screen, the tutorial is declined, hint 35 acknowledged and the floor tapped; the
// run ends by terminating, which ends the game scene and saves the slot. The last frame is
// kept as shots/house.png (ES 2.0) and shots/house-gles1.png and checked by pixels and
// against golden pictures. A second run (scripts/save_failed.txt) saves into a slot that
// cannot be written and shows the "Save Failed" alert (shots/save_failed*.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/gl/FrameSink.h"
#include "support/PictureCompare.h"

namespace {

struct HouseRun {
  int status = -1;
  std::string log;
  host::gl::FrameImage picture;
  std::string slot0;  // savedump of save slot 0
};

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A run of scripts/<script>.txt; with blockedSlot the slot file's place is taken by a
// folder, so every save of slot 0 fails; frames > 0 ends the run there.
HouseRun runHouse(int gles, const std::string& script = "house", bool blockedSlot = false, int frames = 0) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zibs-" + script + "-" + std::to_string(::getpid()) + "-" + std::to_string(gles));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home");
  if (blockedSlot) std::filesystem::create_directories(dir / "home" / "Documents" / "vroxdat0");
  std::filesystem::create_directories("shots");
  const std::string shot =
      std::filesystem::absolute("shots/" + script + (gles == 2 ? ".png" : "-gles1.png")).string();
  const std::string logPath = (dir / "log").string();
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (dir / "home").string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=en";
  if (frames > 0) cmd << " --frames " << frames;
  cmd << " --script '" << ZIBS_SCENEGAME_SCRIPTS_DIR << "/" << script << ".txt' --screenshot '" << shot << "' >'"
      << logPath << "' 2>&1";
  HouseRun run;
  run.status = std::system(cmd.str().c_str());
  std::ifstream in(logPath);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  host::gl::readPng(shot, run.picture);
  const std::filesystem::path slot = dir / "home" / "Documents" / "vroxdat0";
  if (std::filesystem::is_regular_file(slot))
    run.slot0 = commandOutput("'" ZIBS_SAVEDUMP "' --data '" ZIBS_SAMPLE_BUNDLE "/res/zibsdata.bin' '" + slot.string() + "'");
  std::filesystem::remove_all(dir);
  return run;
}

// The sample home's floor and wall colours, and the dialogs' card.
constexpr uint32_t kFloor = 0xF0288C, kWall = 0x8228F0, kDialog = 0xF8F3E3;
// The living room's sofa (the object atlas's orange and yellow tiles) and the player's
// skin, as the new game's seeded look gives it.
constexpr uint32_t kSofa = 0xE08030, kCushion = 0xD0B040, kPlayerSkin = 0xDAA966;

bool has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

// Pixels within `tolerance` per channel of the colour (0xRRGGBB) inside the rectangle.
int countNear(const host::gl::FrameImage& p, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (picture::closeColour(p.pixel(x, y), rgb << 8 | 0xFF, tolerance)) ++n;
  return n;
}

TEST(HouseRun, TheNewGameEntersTheFurnishedHouseAndTheEndSavesTheSlot) {
  host::gl::FrameImage pictures[2];
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const HouseRun run = runHouse(gles);
    pictures[gles - 1] = run.picture;
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: loaded house map, state 20")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame::ended")) << run.log;
    EXPECT_FALSE(has(run.log, "did not load")) << run.log;  // every model of the home is there
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The floor's pink below the middle and the walls' violet above it, no dialog left.
    EXPECT_GT(countNear(run.picture, 200, 200, 370, 300, kFloor, 40), 4000);
    EXPECT_GT(countNear(run.picture, 0, 0, 568, 120, kWall, 40), 4000);
    EXPECT_EQ(countNear(run.picture, 140, 70, 440, 250, kDialog, 12), 0);
    // The furniture and the player are drawn: the sofa's orange and yellow, the skin.
    const int sofa = countNear(run.picture, 0, 0, 568, 320, kSofa, 24);
    const int cushion = countNear(run.picture, 0, 0, 568, 320, kCushion, 24);
    const int skin = countNear(run.picture, 0, 0, 568, 320, kPlayerSkin, 30);
    std::cerr << "house picture: sofa " << sofa << ", cushion " << cushion << ", skin " << skin << "\n";
    EXPECT_GT(sofa, 1500);
    EXPECT_GT(cushion, 800);
    EXPECT_GT(skin, 400);
    picture::expectGolden(run.picture, ZIBS_SCENEGAME_GOLDEN_DIR, gles == 2 ? "house-es2" : "house-es1",
                          picture::Match{28, 2});
    // Declining the tutorial was saved by the end of the scene.
    EXPECT_TRUE(has(run.slot0, "tutorial done: true")) << run.slot0;
  }
  // The two versions draw the same house: their level-of-detail biases (-2 and -0.3) pick
  // texture levels apart, which shows only along edges and in fine texture detail.
  host::gl::FrameImage diff;
  const int apart = picture::disagreements(pictures[0], pictures[1], &diff, picture::Match{28, 2});
  if (apart) host::gl::writePng(diff, "shots/house-es1-es2-diff.png");
  EXPECT_LE(apart, 568 * 320 / 200) << "ES 1.1 and ES 2.0 disagree in " << apart << " pixels";
}

// A tap on the sofa opens its action wheel; its middle bar ("Relax on the sofa", action 130)
// orders the player to it: no walk order follows, the wheel is gone, the player lies on the
// sofa and the running action's icon (the portrait in its light frame) stands top left.
TEST(HouseRun, ATapOnTheSofaOpensItsWheelAndThePlayerTakesTheChosenAction) {
  constexpr uint32_t kActionFrame = 0xE8EFF8, kActionRim = 0x0B1A33;
  const HouseRun run = runHouse(2, "action_menu");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: action menu on object type 108")) << run.log;
  const size_t order = run.log.find("SceneGame: player order 130 on object type 108");
  ASSERT_NE(order, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("SceneGame: player order 111", order), std::string::npos) << "no walk order after it";
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  EXPECT_GT(countNear(run.picture, 0, 0, 52, 52, kActionFrame, 14), 300);
  EXPECT_GT(countNear(run.picture, 0, 0, 52, 52, kActionRim, 14), 150);
  // No wheel bar (their pale blue fills some 15000 pixels there while the wheel is open)
  // and no dialog left over the view.
  EXPECT_LT(countNear(run.picture, 230, 50, 440, 230, 0xEFF3FA, 10), 500);
  EXPECT_EQ(countNear(run.picture, 140, 70, 440, 250, kDialog, 12), 0);
}

// A new game offers the tutorial on arrival; accepted, its first steps run in order: the
// welcome message with no HUD element, the camera's look round, two camera gestures, and
// step 4 with only the zoom slider unlocked (no menu button, no money badge).
TEST(HouseRun, ANewGameRunsTheTutorialsFirstStepsAndUnlocksTheHudStepByStep) {
  constexpr uint32_t kMenuBlue = 0x3577D4, kMoneyGreen = 0x2F8F4A, kSliderSlate = 0x2B3D6B;
  const HouseRun run = runHouse(2, "tutorial");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: loaded house map, state 20")) << run.log;
  size_t at = 0;
  for (int step = 0; step <= 4; ++step) {
    at = run.log.find("SceneGame: tutorial step " + std::to_string(step), at);
    ASSERT_NE(at, std::string::npos) << "step " << step << "\n" << run.log;
  }
  EXPECT_FALSE(has(run.log, "SceneGame: tutorial step 5")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  EXPECT_LT(countNear(run.picture, 0, 250, 70, 320, kMenuBlue, 24), 40);
  EXPECT_LT(countNear(run.picture, 70, 250, 180, 290, kMoneyGreen, 24), 100);
  EXPECT_GT(countNear(run.picture, 540, 40, 568, 170, kSliderSlate, 24), 1000);
  EXPECT_EQ(countNear(run.picture, 140, 70, 440, 250, kDialog, 12), 0);
}

// The tutorial played on to its step 10 on both GL versions: each step's message in turn,
// and the pulsing person-panel button opens the person panel under the step's message.
// The picture shows the message's card in the middle and the panel around it: its title
// bar above the card, its light body beside and below it.
TEST(HouseRun, TheTutorialsPersonPanelStepShowsThePanelUnderItsMessage) {
  constexpr uint32_t kPanelTitle = 0xD6E3F6, kPanelBody = 0xF4F7FC;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const HouseRun run = runHouse(gles, "tutorial_panel");
    ASSERT_EQ(run.status, 0) << run.log;
    size_t at = 0;
    for (const char* line : {"tutorial step 4", "player order 131 on object type 82", "tutorial step 5",
                             "tutorial step 6", "tutorial step 7", "player order 131 on object type 82",
                             "tutorial step 8", "tutorial step 9", "dream 33 offered", "tutorial step 10",
                             "message 3216 titled 3215"}) {
      at = run.log.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
    }
    EXPECT_FALSE(has(run.log, "tutorial step 11")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    EXPECT_GT(countNear(run.picture, 140, 85, 440, 235, kDialog, 8), 30000) << "the message's card";
    EXPECT_GT(countNear(run.picture, 80, 15, 490, 60, kPanelTitle, 8), 12000) << "the panel's title bar";
    EXPECT_GT(countNear(run.picture, 80, 265, 490, 305, kPanelBody, 8), 8000) << "the panel's body below";
    EXPECT_GT(countNear(run.picture, 80, 60, 138, 260, kPanelBody, 8), 2000) << "the panel's body beside";
  }
}

// A new game whose slot cannot be written: the first save fails, the game goes on into
// the house, and the "Save Failed" alert with its one button is drawn over the loading
// screen (once, however many saves fail).
TEST(HouseRun, AFailingSaveShowsTheSaveFailedAlertOverTheGame) {
  // The alert's box, its button's blue and the loading screen's night blue around it.
  constexpr uint32_t kAlertBox = 0xF6F6F6, kButtonBlue = 0x1A7FE8, kLoadingNavy = 0x0D1C35;
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const HouseRun run = runHouse(gles, "save_failed", true, 2000);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "saving vroxdat0 failed; the previous file is kept")) << run.log;
    EXPECT_TRUE(has(run.log, "alert: \"Save Failed\" - \"No Space\"")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame::started")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The box in the middle, its "Ok" in blue, nothing of either outside the box.
    const int box = countNear(run.picture, 150, 98, 418, 222, kAlertBox, 6);
    const int blue = countNear(run.picture, 260, 185, 310, 215, kButtonBlue, 40);
    std::cerr << "save-failed picture: box " << box << ", button " << blue << "\n";
    EXPECT_GT(box, 25000);
    EXPECT_GT(blue, 60);
    EXPECT_EQ(countNear(run.picture, 0, 0, 568, 90, kAlertBox, 6), 0);
    EXPECT_GT(countNear(run.picture, 0, 0, 568, 90, kLoadingNavy, 10), 40000);
  }
}

}  // namespace
