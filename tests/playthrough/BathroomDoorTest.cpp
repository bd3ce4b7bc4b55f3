// A chair bought beside the bathroom's only door and turned once in build mode must not
// shut the player out of the bathroom: the doorway's own tile offers no marker, and the
// shower ordered afterwards is walked to, not answered with "Can't get there".
#include <gtest/gtest.h>

#include <string>

#include "PlaythroughRun.h"

namespace playthrough {
namespace {

TEST(PlaythroughBathroomDoor, AChairTurnedBesideTheBathroomDoorLeavesTheBathroomWithinReach) {
  const fs::path dir = freshFolder("bathroom-door");
  const ZibsRun run = runScript("chair_by_the_bathroom_door", dir / "home", 2, "bathroom_door");
  ASSERT_EQ(run.status, 0) << run.log;
  // The tap on the doorway's kitchen tile buys on the marker beside it, not in the doorway.
  EXPECT_FALSE(has(run.log, "at tile 3,-1")) << run.log;
  // The chair takes the first free slot, the one after the sample home's own pieces.
  const std::string bought = "SceneGame: bought type 55 into slot ";
  const size_t at = run.log.find(bought);
  ASSERT_NE(at, std::string::npos) << run.log;
  const size_t slotEnd = run.log.find(' ', at + bought.size());
  const std::string slot = run.log.substr(at + bought.size(), slotEnd - at - bought.size());
  ASSERT_EQ(run.log.compare(slotEnd, 23, " at tile 4,-1 facing 0\n"), 0) << run.log.substr(at, 80);
  const size_t turned = run.log.find("SceneGame: turned slot " + slot + " to facing 1");
  ASSERT_NE(turned, std::string::npos) << run.log;
  const size_t order = run.log.find("SceneGame: player order 122 on object type 106", turned);
  ASSERT_NE(order, std::string::npos) << "no shower order after the turn\n" << run.log;
  EXPECT_EQ(run.log.find("MapObjectZib: no way from tile", order), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("SceneGame: message 2361", order), std::string::npos) << run.log;
}

}  // namespace
}  // namespace playthrough
