// What objects draw over the house in a headless zibs run on both GL versions: the amount
// paid floating over a chair just bought. The run's last frame is compared with a golden
// picture.
#include "PlayRunSupport.h"

namespace overlayrun {
namespace {

using screenrun::has;
using screenrun::runScript;

class OverlayRun : public ::testing::TestWithParam<int> {};

TEST_P(OverlayRun, TheAmountPaidFloatsOverTheChairJustBought) {
  const int gles = GetParam();
  const screenrun::ScriptRun run =
      runScript("chair_amount", gles, [](AppEngine&, ZibState& state) { state.addMoney(2000); });
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame: bought type ")) << run.log;
  EXPECT_TRUE(has(run.log, "overlay: money -200 drawn")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  picture::expectGolden(run.picture, ZIBS_SCENEGAME_GOLDEN_DIR, gles == 2 ? "chair-amount-es2" : "chair-amount-es1",
                        picture::Match{28, 2});
}

INSTANTIATE_TEST_SUITE_P(BothGlVersions, OverlayRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
}  // namespace overlayrun
