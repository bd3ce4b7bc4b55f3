// Housemates talking with the player in a headless zibs run on both GL versions: persons
// who live with the player come home and two of them chat: the speaker's speech bubble,
// then the answer's icon, drawn over them. The run's last frame is compared with a golden picture.
#include "PlayRunSupport.h"

namespace chatrun {
namespace {

using screenrun::has;
using screenrun::runScript;

class ChatRun : public ::testing::TestWithParam<int> {};

TEST_P(ChatRun, HousematesComeHomeAndChatUnderBubbles) {
  const int gles = GetParam();
  const screenrun::ScriptRun run = runScript("chat", gles, [](AppEngine&, ZibState& state) {
    // Everyone lives with the player (person flag 2), so whoever is free comes home.
    for (int32_t p = 1; p < state.getZibCount(); ++p) state.setSocialFlag(p, 0x2);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  // The speaker's speech bubble, then the answer's icon over the one spoken to.
  EXPECT_TRUE(has(run.log, "overlay: bubble 15 drawn over object type 1")) << run.log;
  EXPECT_TRUE(has(run.log, "overlay: bubble 4 drawn over object type 1")) << run.log;
  ASSERT_EQ(run.picture.width, 568);
  ASSERT_EQ(run.picture.height, 320);
  picture::expectGolden(run.picture, ZIBS_SCENEGAME_GOLDEN_DIR, gles == 2 ? "chat-es2" : "chat-es1",
                        picture::Match{28, 2});
}

INSTANTIATE_TEST_SUITE_P(BothGlVersions, ChatRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
}  // namespace chatrun
