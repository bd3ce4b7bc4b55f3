// Several game days of one life, as chained headless runs of zibs on the sample bundle (the
// seed 12): a first day (scripts/life_first_day.txt) in the house and the town, with a visit
// to a town house where the player greets its resident under a speech bubble, then three
// times a night played in a run of its own (the day lived on, the bed ordered, the game saved
// half an hour before the shift: scripts/life_night_N.txt) and a day with its shift and the
// way home (scripts/life_day.txt and its variants). Across the runs the amounts paid and
// the bubbles are drawn over the map, a dream is fulfilled, the player never keeps running
// into "Can't get there", the clock runs and three midnights pass; and the first day, played
// on both GL versions with the same seed, logs the same lines.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "PlaythroughRun.h"

namespace playthrough {
namespace {

// The log lines that carry one of `marks`, in order.
std::vector<std::string> linesWith(const std::string& log, std::initializer_list<const char*> marks) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    for (const char* mark : marks)
      if (has(line, mark)) {
        out.push_back(line);
        break;
      }
  return out;
}

// The game minute of each "Can't get there" card the player was shown.
std::vector<int32_t> noWayThereMinutes(const std::string& log) {
  std::vector<int32_t> out;
  for (const std::string& line : linesWith(log, {"MapObjectZib: no way there for action"}))
    out.push_back(std::stoi(line.substr(line.rfind("minute ") + 7)));
  return out;
}

// Pixels of a box of the picture that are nearly white.
int whitePixels(const host::gl::FrameImage& image, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1 && y < image.height; ++y)
    for (int x = x0; x < x1 && x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++n;
    }
  return n;
}

std::vector<int64_t> clockReadings(const std::string& log) {
  std::vector<int64_t> out;
  for (const std::string& line : linesWith(log, {": game clock "}))
    out.push_back(std::stoll(line.substr(line.find(": game clock ") + 13)));
  return out;
}

// The seed whose first dream offer, a toolkit, the first day's shopping fulfils.
const char* const kSeed = "--seed 12";

// The lines a seeded run must repeat: what was drawn over persons and objects, the dreams
// offered and fulfilled, the player's orders and the cards of a way not found.
const std::initializer_list<const char*> kRepeatedMarks = {"overlay: ", "ZibState: dream", "SceneGame: player order",
                                                           "no way there"};

TEST(Playthrough, SeveralDaysInTheHouseAndTheTownFulfilADreamFindTheirWaysAndRepeat) {
  const fs::path dir = freshFolder("several-days");

  // Day one on two fresh homes with the same seed: on OpenGL ES 2.0, then on 1.1; the later
  // days go on from the first.
  std::future<ZibsRun> pending[2];
  for (int k = 0; k < 2; ++k)
    pending[k] = std::async(std::launch::async, [&dir, k] {
      return runScript("life_first_day", dir / ("home" + std::to_string(k)), 2 - k, "life-day1-" + std::to_string(k),
                       kSeed);
    });
  std::vector<ZibsRun> runs;
  runs.push_back(pending[0].get());
  const ZibsRun twin = pending[1].get();
  ASSERT_EQ(runs[0].status, 0) << runs[0].log;
  ASSERT_EQ(twin.status, 0) << twin.log;
  EXPECT_EQ(linesWith(runs[0].log, kRepeatedMarks), linesWith(twin.log, kRepeatedMarks));
  EXPECT_EQ(runs[0].digest(), twin.digest());
  EXPECT_TRUE(has(runs[0].log, "SceneGame: loaded town map")) << runs[0].log;
  // The greeting in the town house: the player's speech bubble, drawn on both GL versions,
  // white over the player's head near the top of the picture (the player stands by the
  // shower's glass, left of the sofa).
  for (const ZibsRun* run : {static_cast<const ZibsRun*>(&runs[0]), &twin}) {
    EXPECT_TRUE(has(run->log, "SceneGame: player order 30 on object type 1")) << run->log;
    EXPECT_TRUE(has(run->log, "overlay: bubble 15 drawn over object type 0")) << run->log;
    const host::gl::FrameImage bubble = run->shot("life-bubble");
    ASSERT_EQ(bubble.width, 568) << "no picture life-bubble";
    EXPECT_GT(whitePixels(bubble, 170, 0, 310, 80), 600) << "no bubble over the player";
  }

  const fs::path home = dir / "home0";
  const SavedGame first = readSlot0(home);
  ASSERT_TRUE(first.loaded);
  ASSERT_GE(first.career, 0) << "the job taken on day one";
  const int32_t firstDay = first.time / 1440;

  // Each night played (scripts/life_night_N.txt): the rest of the day lived, the bed ordered,
  // the night's jump, and the game saved half an hour before the next shift; each day then
  // works that shift and comes home (its script fits what the day brings: a story after the
  // pay on the second, a message at the shift's hour and a story on the fourth).
  const char* const days[3] = {"life_day_event", "life_day", "life_day_hint"};
  SavedGame last = first;
  for (int night = 1; night <= 3; ++night) {
    const ZibsRun nightRun =
        runScript("life_night_" + std::to_string(night), home, 2, "life-night" + std::to_string(night), kSeed);
    ASSERT_EQ(nightRun.status, 0) << nightRun.log;
    // The bed ordered, the night's jump, the Zib up at the sleep's end; saved and quit.
    for (const char* step : {"SceneGame: player order 127 on object type 39",
                             "SceneGame: day transition at full darkness, action 127",
                             "MapObjectZib: the player woke up (action 127)", "SceneGame::ended"})
      EXPECT_TRUE(has(nightRun.log, step)) << "night " << night << ": " << step << "\n" << nightRun.log;
    EXPECT_FALSE(has(nightRun.log, "could not be saved")) << nightRun.log;
    runs.push_back(nightRun);
    const SavedGame morning = readSlot0(home);
    ASSERT_TRUE(morning.loaded);
    EXPECT_EQ(morning.digest, nightRun.digest());
    ASSERT_EQ(morning.time / 1440, last.time / 1440 + 1) << "night " << night;
    EXPECT_GE(morning.time % 1440, morning.shiftStart - 30) << "night " << night;
    EXPECT_LT(morning.time % 1440, morning.shiftStart) << "night " << night;
    EXPECT_EQ(morning.workStrikes, 0) << "night " << night;
    const ZibsRun day = runScript(days[night - 1], home, 2, "life-day" + std::to_string(night + 1), kSeed);
    ASSERT_EQ(day.status, 0) << day.log;
    const size_t paid = day.log.find("SceneGame: work day ended, pay");
    ASSERT_NE(paid, std::string::npos) << "day " << night + 1 << "\n" << day.log;
    EXPECT_NE(day.log.find("SceneGame: loaded house map", paid), std::string::npos) << "not home after the shift";
    runs.push_back(day);
    last = readSlot0(home);
    ASSERT_TRUE(last.loaded);
    EXPECT_EQ(last.shiftsWorked, night) << "day " << night + 1;
  }
  // Three midnights passed since day one.
  EXPECT_EQ(last.time / 1440, firstDay + 3);

  for (size_t r = 0; r < runs.size(); ++r) {
    const ZibsRun& run = runs[r];
    EXPECT_TRUE(missingResources(run.log).empty()) << "run " << r + 1;
    // The clock ran within each run.
    const std::vector<int64_t> clocks = clockReadings(run.log);
    ASSERT_GE(clocks.size(), 2u) << "run " << r + 1;
    EXPECT_LT(clocks.front(), clocks.back()) << "run " << r + 1;
    // No "Can't get there" loop: at most two such cards in a run, never two within a
    // game hour.
    const std::vector<int32_t> noWay = noWayThereMinutes(run.log);
    EXPECT_LE(noWay.size(), 2u) << "run " << r + 1 << "\n" << run.log;
    for (size_t i = 1; i < noWay.size(); ++i) EXPECT_GE(noWay[i] - noWay[i - 1], 60) << "run " << r + 1;
  }
  // What was drawn over the map: the amounts paid float over the bought chair and the snack.
  EXPECT_TRUE(has(runs[0].log, "overlay: money -200 drawn")) << runs[0].log;
  // The dream taken on the first day, a toolkit, is fulfilled at the hobby shop.
  EXPECT_TRUE(has(runs[0].log, "ZibState: dream 4 offered")) << runs[0].log;
  EXPECT_TRUE(has(runs[0].log, "ZibState: dream 4 fulfilled")) << runs[0].log;
}

}  // namespace
}  // namespace playthrough
