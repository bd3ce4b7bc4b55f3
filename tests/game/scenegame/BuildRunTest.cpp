// Build mode in headless zibs runs of the new-game home on both GL versions: the home's own
// kind of bed chosen while the home's bed takes the only place a bed has, then the old bed
// sold and the new one placed where it stood. The pictures are kept in shots/build_bed-gles2
// and shots/build_bed-gles1 (see PlayRunSupport.h).
#include <cstdio>
#include <sstream>

#include "PlayRunSupport.h"
#include "game/world/ZibWorld.h"
#include "game/world/WorldNames.h"

namespace screenrun {
namespace {

class BuildRun : public ::testing::TestWithParam<int> {};

// The message box's cream face and its body text; the cheap bed's teal cover
// (content/ui/atlas.json, content/models).
constexpr uint32_t kDialogFace = 0xF8F3E3, kBodyText = 0x000000, kBedCover = 0x40B0B0;

TEST_P(BuildRun, ABedWithoutAPlaceSaysSoAndTakesTheSoldBedsPlace) {
  const int gles = GetParam();
  int32_t bedType = -1, bedX = 0, bedY = 0;
  const ScriptRun run = runScript("build_bed", gles, [&](AppEngine& app, ZibState& state) {
    state.addMoney(5000);
    ZibWorld* world = app.getZibWorld();
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s)
      if (world->getSlotType(s) >= 0 && std::string(kObjectTypeNames[world->getSlotType(s)]) == "BED_CHEAP")
        bedType = world->getSlotType(s), bedX = world->getSlotX(s), bedY = world->getSlotY(s);
  });
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_GE(bedType, 0) << "the new-game home has its bed";

  // The message over the catalogue: its box, and the body's four lines, the last of them
  // the way to make room.
  const host::gl::FrameImage message = run.shot("bed-no-place");
  ASSERT_EQ(message.width, 568);
  ASSERT_EQ(message.height, 320);
  EXPECT_GT(countNear(message, 150, 95, 430, 230, kDialogFace, 12), 20000);
  EXPECT_GT(countNear(message, 180, 150, 400, 178, kBodyText, 40), 300) << "the message's first lines";
  EXPECT_GT(countNear(message, 180, 194, 400, 210, kBodyText, 40), 150) << "sell or move to make room";

  // The new bed bought where the old one stood, and shown there from the edit page.
  int32_t type = -1, slot = -1, x = 0, y = 0, facing = 0;
  std::istringstream lines(run.log);
  for (std::string line; std::getline(lines, line);)
    if (const size_t at = line.find("SceneGame: bought type "); at != std::string::npos)
      std::sscanf(line.c_str() + at, "SceneGame: bought type %d into slot %d at tile %d,%d facing %d", &type, &slot, &x,
                  &y, &facing);
  EXPECT_EQ(type, bedType) << run.log;
  EXPECT_EQ(x, bedX);
  EXPECT_EQ(y, bedY);
  EXPECT_GT(countNear(run.picture, 200, 120, 360, 220, kBedCover, 16), 2000);
}

INSTANTIATE_TEST_SUITE_P(GL, BuildRun, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "gles" + std::to_string(info.param); });

}  // namespace
}  // namespace screenrun
