// The home's television and bed drawn headless on ES 1.1 and ES 2.0: the screen dark while
// the set is off and showing a frame of its channel's pictures when on, different for the
// action and the comedy channel; the player asleep in the bed, lying along it with the head
// on the pillow. Each picture is checked against its golden (ZIBS_UPDATE_GOLDEN=1 rewrites
// them); the channels' screens must differ whatever the goldens say.
#include <string>

#include "PropsPicture.h"

using namespace propspicture;

namespace {

constexpr int32_t kTvCheap = 129, kBedCheap = 39;

class ScreenAndBedPicture : public PropsPicture, public ::testing::WithParamInterface<int> {
 protected:
  int glVersion() const override { return GetParam(); }
  std::string golden(const std::string& name) const { return name + (GetParam() == 2 ? "-es2" : "-es1"); }
  // Runs the set's own update for a few frames: its channel's animation and screen frame.
  static void play(MapObject* tv) {
    for (int i = 0; i < 10; ++i) tv->update(40);
  }
};

// Pixels of the screen's picture: the action channel's reds and oranges or the comedy
// channel's greens and yellows, in the rectangle around the screen.
int channelPixels(const FrameImage& p, bool action) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixel(x, y);
      const int r = static_cast<int>(c >> 24), g = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>((c >> 8) & 0xFF);
      n += action ? (r > 110 && g < r / 2 + 20 && b < 60) : (g > 110 && g > r - 20 && b < 90 && r < 2 * g);
    }
  return n;
}

TEST_P(ScreenAndBedPicture, TheTelevisionShowsItsChannelAndTheSleeperLiesInTheBed) {
  MapObject* tv = find(kTvCheap);
  MapObject* bed = find(kBedCheap);
  ASSERT_TRUE(tv && bed);
  const float tx = tv->getX() / 65536.0f, tz = tv->getY() / 65536.0f;
  // Off: the dark screen.
  const FrameImage off = draw(tx, tz, 0, 300);
  tv->switchOn();
  ASSERT_TRUE(tv->hasStateFlag(MapObject::STATE_TV_ACTION));
  play(tv);
  const FrameImage action = draw(tx, tz, 0, 300);
  tv->tvSwitchToComedy();
  play(tv);
  const FrameImage comedy = draw(tx, tz, 0, 300);
  tv->switchOff();
  picture::writeBeside(off, golden("tv-off") + ".png");
  picture::expectGolden(action, ZIBS_PROPS_GOLDEN_DIR, golden("tv-action"), kMatch);
  picture::expectGolden(comedy, ZIBS_PROPS_GOLDEN_DIR, golden("tv-comedy"), kMatch);
  EXPECT_GT(channelPixels(action, true), channelPixels(off, true) + 300) << "no action picture on the screen";
  EXPECT_GT(channelPixels(comedy, false), channelPixels(off, false) + 300) << "no comedy picture on the screen";
  EXPECT_GT(differing(action, comedy), 300) << "the channels show the same picture";

  // The player asleep in the bed, on the side of its first use point.
  ASSERT_TRUE(player->occupy(bed, 0));
  player->sleep(bed);
  player->clearStateFlag(MapObject::STATE_LOOP);
  player->playPostureAnim(player->hasStateFlag(MapObjectZib::STATE_LYING_REVERSED) ? 25 : 26);
  player->updateAnimation(400);
  const FrameImage asleep = draw(bed->getX() / 65536.0f, bed->getY() / 65536.0f, 290, 220);
  picture::expectGolden(asleep, ZIBS_PROPS_GOLDEN_DIR, golden("asleep-in-bed"), kMatch);
}

INSTANTIATE_TEST_SUITE_P(BothGlVersions, ScreenAndBedPicture, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
