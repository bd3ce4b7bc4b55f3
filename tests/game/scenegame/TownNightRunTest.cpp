// The town map at night in headless zibs runs on both GL versions: a player who owns a car,
// sent across the town from out of the picture, is followed by the camera and drives with
// its headlamps lit.
#include "PlayRunSupport.h"

namespace townnightrun {
namespace {

using screenrun::countNear;
using screenrun::runScript;

constexpr int32_t kRedCar = 34;
// The tazlet over the player's head, and the lamps' light (the town atlas's cream plaster
// drawn unshaded).
constexpr uint32_t kTazlet = 0x30C050, kLampLight = 0xE8DCB8;

// Where the tazlet is in a picture (the mean of its pixels, in the map's part of the screen
// below the top row); false when it is not there.
bool findTazlet(const host::gl::FrameImage& p, int& x, int& y) {
  long sx = 0, sy = 0, n = 0;
  for (int py = 40; py < 250; ++py)
    for (int px = 60; px < 440; ++px)
      if (countNear(p, px, py, px + 1, py + 1, kTazlet, 30)) sx += px, sy += py, ++n;
  if (n < 40) return false;
  x = static_cast<int>(sx / n), y = static_cast<int>(sy / n);
  return true;
}

class TownNightRun : public ::testing::TestWithParam<int> {};

// The shots follow the trip from the tap: the player stays in the picture all the way (the
// camera goes along) and on the road the car shows its lamps' light under the tazlet.
TEST_P(TownNightRun, ACarSentAcrossTownAtNightDrivesWithItsLampsLitAndTheCameraAlong) {
  const int gles = GetParam();
  const screenrun::ScriptRun run = runScript("town_night", gles, [](AppEngine&, ZibState& state) {
    state.addItems(kRedCar, 1);
    // 21:00: night has fallen.
    const int32_t minutes = (21 * 60 - state.getMinuteOfDay() + 1440) % 1440;
    state.advanceClock(minutes * 1000 + 1);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_TRUE(screenrun::has(run.log, "SceneGame: loaded town map")) << run.log;
  int lampShots = 0;
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE("night-" + std::to_string(k));
    const host::gl::FrameImage shot = run.shot("night-" + std::to_string(k));
    ASSERT_EQ(shot.width, 568);
    int x = 0, y = 0;
    EXPECT_TRUE(findTazlet(shot, x, y)) << "the player is out of the picture";
    if (x > 30 && countNear(shot, x - 30, y + 5, x + 30, y + 40, kLampLight, 40) > 20) ++lampShots;
  }
  EXPECT_GE(lampShots, 2) << "shots with the car's lamps lit under the tazlet";
}

INSTANTIATE_TEST_SUITE_P(BothGlVersions, TownNightRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "gles" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace townnightrun
