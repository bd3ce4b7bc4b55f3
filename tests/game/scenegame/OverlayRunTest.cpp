// What objects and persons draw over the house in headless zibs runs on both GL versions:
// the amount paid floating over a chair just bought; housemates who come home and chat
// under their bubbles, the speaker's and then the answer's; a first greeting and the new
// relationship's effect over the one greeted. The first two runs' last frames are compared
// with golden pictures.
#include "PlayRunSupport.h"

namespace overlayrun {
namespace {

using screenrun::has;
using screenrun::runScript;

class OverlayRun : public ::testing::TestWithParam<int> {
 protected:
  // The run's last frame, landscape, against the golden of its GL version.
  static void expectPicture(const screenrun::ScriptRun& run, int gles, const std::string& name) {
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    picture::expectGolden(run.picture, ZIBS_SCENEGAME_GOLDEN_DIR, name + (gles == 2 ? "-es2" : "-es1"),
                          picture::Match{28, 2});
  }
};

TEST_P(OverlayRun, TheAmountPaidFloatsOverTheChairJustBought) {
  const int gles = GetParam();
  const screenrun::ScriptRun run =
      runScript("chair_amount", gles, [](AppEngine&, ZibState& state) { state.addMoney(2000); });
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: bought type ")) << run.log;
  EXPECT_TRUE(has(run.log, "overlay: money -200 drawn")) << run.log;
  expectPicture(run, gles, "chair-amount");
}

TEST_P(OverlayRun, HousematesComeHomeAndChatUnderBubbles) {
  const int gles = GetParam();
  const screenrun::ScriptRun run = runScript("chat", gles, [](AppEngine&, ZibState& state) {
    // Everyone lives with the player (person flag 2), so whoever is free comes home.
    for (int32_t p = 1; p < state.getZibCount(); ++p) state.setSocialFlag(p, 0x2);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  // The speaker's speech bubble, then the answer's icon over the one spoken to.
  EXPECT_TRUE(has(run.log, "overlay: bubble 15 drawn over object type 1")) << run.log;
  EXPECT_TRUE(has(run.log, "overlay: bubble 4 drawn over object type 1")) << run.log;
  screenrun::ScriptRun speech;
  speech.picture = run.shot("chat-speech");
  expectPicture(speech, gles, "chat-speech");
  expectPicture(run, gles, "chat");
}

// The player greets a housemate met for the first time: the message of the new
// relationship, and over the one greeted its change effect, the acquaintance's plus (the
// 2D animation's green, palette colour 5), blinking while it plays.
TEST_P(OverlayRun, AFirstGreetingShowsTheNewRelationshipOverTheOneGreeted) {
  constexpr uint32_t kPlusGreen = 0x3CAA3C;
  const int gles = GetParam();
  const screenrun::ScriptRun run = runScript("greet", gles, [](AppEngine&, ZibState& state) {
    for (int32_t p = 1; p < state.getZibCount(); ++p) state.setSocialFlag(p, 0x2);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: player order 30 on object type 1")) << run.log;
  EXPECT_TRUE(has(run.log, "overlay: effect 1 drawn over object type 10")) << run.log;
  int shotsWithThePlus = 0, shotsWithout = 0;
  for (int k = 1; k <= 30; ++k) {
    const host::gl::FrameImage shot = run.shot("greet-" + std::to_string(k));
    ASSERT_EQ(shot.width, 568) << k;
    // The map above the ticker, right of the HUD's buttons.
    const int plus = screenrun::countNear(shot, 60, 30, 520, 240, kPlusGreen, 3);
    (plus >= 20 ? shotsWithThePlus : shotsWithout) += 1;
  }
  EXPECT_GE(shotsWithThePlus, 2) << "shots showing the effect";
  EXPECT_GE(shotsWithout, 2) << "it blinks, and ends";
}

INSTANTIATE_TEST_SUITE_P(BothGlVersions, OverlayRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
}  // namespace overlayrun
