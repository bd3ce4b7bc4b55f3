// The game end to end, as zibs is run by a player: headless runs of the input scripts in
// scripts/ on the sample bundle. A first start goes from the menu through create-a-person
// into the house, buys and places a chair, sits on it and saves; the next start on the same home
// continues from that save; the phone's lifecycle events in the middle of a game lose
// nothing; and the same script with the same seed repeats its state digest and its last
// picture, on both OpenGL ES versions. No run may ask for a resource the bundle lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iostream>
#include <string>

#include "PlaythroughRun.h"
#include "game/scenegame/PlayRunSupport.h"
#include "support/PictureCompare.h"

namespace playthrough {
namespace {

// The sample home's floor pink by its hue (lit, shaded or dimmed under a card), over much
// of the house view.
int floorPixels(const host::gl::FrameImage& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixel(x, y);
      const int r = c >> 24, g = c >> 16 & 0xFF, b = c >> 8 & 0xFF;
      n += r > 90 && g < r / 2 && b > r / 3 && b < r;
    }
  return n;
}

bool isHexDigest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void expectNoMissingResource(const ZibsRun& run) {
  const std::vector<std::string> missing = missingResources(run.log);
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first: " << missing.front();
}

// A new game as the menu makes it, read back without a run: the baseline a play-through
// changes.
SavedGame newGameBaseline(const fs::path& dir) {
  const fs::path home = dir / "baseline-home";
  screenrun::writeHome(home, nullptr);
  return readSlot0(home);
}

// 1 and 2: the first start, then the next start on the same home.
TEST(Playthrough, AFirstStartMakesAPersonFurnishesTheHouseAndSavesAndTheNextStartContinues) {
  const fs::path dir = freshFolder("first-start");
  const fs::path home = dir / "home";
  const SavedGame baseline = newGameBaseline(dir);
  ASSERT_TRUE(baseline.loaded);

  const ZibsRun first = runScript("first_start", home, 2, "first_start");
  ASSERT_EQ(first.status, 0) << first.log;
  EXPECT_TRUE(has(first.log, "menu: a new game started in slot 0")) << first.log;
  EXPECT_TRUE(has(first.log, "SceneGame: loaded house map")) << first.log;
  // A walk across the floor, then, out of build mode, the new chair's wheel and its sit
  // order.
  EXPECT_TRUE(has(first.log, "SceneGame: player order 111 on object type -1")) << first.log;
  const size_t wheel = first.log.find("SceneGame: action menu on object type 55");
  ASSERT_NE(wheel, std::string::npos) << first.log;
  EXPECT_NE(first.log.find("SceneGame: player order 156 on object type 55", wheel), std::string::npos) << first.log;
  expectNoMissingResource(first);
  ASSERT_TRUE(isHexDigest(first.digest())) << first.out;

  // The typed name is the slot's; the chair bought from the catalogue stands in the home,
  // paid for.
  EXPECT_TRUE(has(savedump(home, "vroxset"), "slot 0: \"Ann\", used"));
  const SavedGame saved = readSlot0(home);
  ASSERT_TRUE(saved.loaded);
  EXPECT_EQ(saved.firstSeating, baseline.firstSeating + 1);
  EXPECT_EQ(saved.money, baseline.money - 200);
  EXPECT_GT(saved.time, baseline.time);

  // The slot file holds exactly the state the run ended with.
  EXPECT_EQ(saved.digest, first.digest());

  // The next start: Play, the first slot, the house; the run ends soon after it has loaded.
  // It goes on from the saved game (its clock runs on from the saved time of day) and
  // saves the state it ends with.
  const ZibsRun next = runScript("continue", home, 2, "continue");
  ASSERT_EQ(next.status, 0) << next.log;
  EXPECT_TRUE(has(next.log, "SceneGame: loaded house map")) << next.log;
  EXPECT_FALSE(has(next.log, "menu: a new game started")) << next.log;
  expectNoMissingResource(next);
  const SavedGame again = readSlot0(home);
  EXPECT_EQ(again.digest, next.digest());
  EXPECT_EQ(again.money, saved.money);
  EXPECT_EQ(again.firstSeating, saved.firstSeating);
  EXPECT_GE(again.time, saved.time);
  EXPECT_LT(again.time, saved.time + 30);
  EXPECT_TRUE(has(savedump(home, "vroxset"), "slot 0: \"Ann\", used"));
  ASSERT_EQ(next.picture.width, 568);
  EXPECT_GT(floorPixels(next.picture), 15000);
  fs::remove_all(dir);
}

// 3: resign, background, foreground, active, a memory warning and an audio interruption
// in the middle of a game: the run goes on in the house, and the in-game menu's save and
// quit saves the same game and goes back to the main menu.
TEST(Playthrough, LifecycleEventsInTheMiddleOfAGameLoseNothing) {
  const fs::path dir = freshFolder("lifecycle");
  const fs::path home = dir / "home";
  screenrun::writeHome(home, nullptr);
  const SavedGame before = readSlot0(home);
  ASSERT_TRUE(before.loaded);

  const ZibsRun run = runScript("lifecycle", home, 2, "lifecycle");
  ASSERT_EQ(run.status, 0) << run.log;
  expectNoMissingResource(run);
  // One load of the house, one end of the game scene (the save and quit), and the main
  // menu after it: the trip to the background neither reloaded nor left the game.
  const std::string loaded = "SceneGame: loaded house map", ended = "SceneGame::ended";
  ASSERT_TRUE(has(run.log, loaded)) << run.log;
  EXPECT_EQ(run.log.find(loaded), run.log.rfind(loaded)) << run.log;
  ASSERT_TRUE(has(run.log, ended)) << run.log;
  EXPECT_EQ(run.log.find(ended), run.log.rfind(ended)) << run.log;
  const std::string afterGame = run.log.substr(run.log.find(loaded));
  EXPECT_TRUE(has(afterGame, "menu scene started")) << run.log;
  EXPECT_LT(afterGame.find(ended), afterGame.find("menu scene started")) << run.log;
  EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;

  const SavedGame after = readSlot0(home);
  ASSERT_TRUE(after.loaded);
  EXPECT_EQ(after.money, before.money);
  EXPECT_EQ(after.firstSeating, before.firstSeating);
  EXPECT_GT(after.time, before.time);
  fs::remove_all(dir);
}

// The same script with the same seed, twice on each GL version: the same digest and the
// same last picture; the two versions' pictures agree within a small tolerance.
TEST(Playthrough, TheSameScriptAndSeedRepeatTheDigestAndThePictureOnBothGLVersions) {
  const fs::path dir = freshFolder("determinism");
  screenrun::writeHome(dir / "written", nullptr);
  // The four runs at once: each is a process of its own on its own copy of the home.
  fs::create_directories("shots");
  std::future<ZibsRun> pending[2][2];
  for (int gles : {1, 2})
    for (int k = 0; k < 2; ++k) {
      const std::string name = "repeat-es" + std::to_string(gles) + "-" + std::to_string(k);
      fs::copy(dir / "written", dir / name, fs::copy_options::recursive);
      pending[gles - 1][k] =
          std::async(std::launch::async, [&dir, name, gles] { return runScript("lifecycle", dir / name, gles, name); });
    }
  ZibsRun runs[2][2];
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 2; ++k) runs[v][k] = pending[v][k].get();
  for (const auto& version : runs)
    for (const ZibsRun& run : version) {
      ASSERT_EQ(run.status, 0) << run.log;
      ASSERT_TRUE(isHexDigest(run.digest())) << run.out;
      ASSERT_EQ(run.picture.width, 568);
    }
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(v + 1);
    EXPECT_EQ(runs[v][0].digest(), runs[v][1].digest());
    EXPECT_TRUE(runs[v][0].picture.rgba == runs[v][1].picture.rgba) << "the last pictures differ";
  }
  // The simulation does not depend on the renderer.
  EXPECT_EQ(runs[0][0].digest(), runs[1][0].digest());
  const int differing = picture::disagreements(runs[1][0].picture, runs[0][0].picture, nullptr, picture::Match{28, 2});
  std::cerr << "ES 2.0 and ES 1.1 pictures: " << differing << " pixels disagree\n";
  EXPECT_LT(differing, 568 * 320 / 100);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace playthrough
