// A town building's wheel, opened on the town map in a headless run on both GL versions,
// shows the place's name over its actions.
#include <gtest/gtest.h>

#include <string>

#include "PlayRunSupport.h"
#include "game/life/ZibState.h"
#include "platform/engine/AppEngine.h"
#include "support/PictureCompare.h"

namespace placenamerun {

using host::gl::FrameImage;
using screenrun::has;
using screenrun::runScript;

// The rectangle (x0, y0) to (x1, y1), exclusive, of a picture.
FrameImage crop(const FrameImage& p, int x0, int y0, int x1, int y1) {
  FrameImage out;
  out.width = x1 - x0, out.height = y1 - y0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.pixel(x, y);
      for (int shift = 24; shift >= 0; shift -= 8) out.rgba.push_back(static_cast<uint8_t>(c >> shift));
    }
  return out;
}

TEST(PlaceNameRun, TheLakesWheelOnTheTownMapShowsItsName) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    const screenrun::ScriptRun run = runScript("town_wheel", gles, [](AppEngine&, ZibState& state) {
      state.offerNewWish();  // no new dream pops up over the town
    });
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: loaded town map")) << run.log;
    EXPECT_TRUE(has(run.log, "SceneGame: action menu on object type 157")) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // The name's label beside the wheel's hub, by itself: the map behind the wheel moves
    // with every change of the town's models. The wheel is laid out on the 568-wide screen:
    // its hub 41 px right of where a 480-wide layout puts it.
    picture::expectGolden(crop(run.picture, 113, 12, 249, 46), ZIBS_SCENEGAME_GOLDEN_DIR,
                          gles == 2 ? "town-wheel-name-es2" : "town-wheel-name-es1", picture::Match{28, 1});
  }
}

}  // namespace placenamerun
