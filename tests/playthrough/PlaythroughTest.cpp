// The game end to end, as zibs is run by a player: headless runs of the input scripts in
// scripts/ on the sample bundle. A first start goes from the menu through create-a-person
// into the house, buys and places a chair, sits on it, takes a job at the phone and saves;
// the next start on the same home continues from that save with the shift and its pay;
// a first day eats at the fridge, sleeps in the bed and saves and quits; a first game
// furnishes, takes a job, eats, shops in town, catches a fish at the lake, eats at home
// again, cooks a meal, sleeps in the bed and saves and quits, and after the night works the
// first shift of its job and saves and quits again;
// the phone's lifecycle events in the middle of a game lose nothing; and the same script
// with the same seed repeats its state digest and its last picture, on both OpenGL ES
// versions. No run may ask for a resource the bundle lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "PlaythroughRun.h"
#include "game/scenegame/PlayRunSupport.h"
#include "support/PictureCompare.h"

namespace playthrough {
namespace {

bool isHexDigest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The game's clock in game milliseconds, one value per game-clock line of the run's script.
std::vector<int64_t> gameClocks(const std::string& log) {
  std::vector<int64_t> out;
  const std::string mark = ": game clock ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    out.push_back(std::stoll(log.substr(at + mark.size())));
  return out;
}

void expectNoMissingResource(const ZibsRun& run) {
  const std::vector<std::string> missing = missingResources(run.log);
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first: " << missing.front();
}

// Each step's line is in the run's log, after the step before it.
void expectStepsInOrder(const ZibsRun& run, std::initializer_list<const char*> steps) {
  size_t at = 0;
  for (const char* step : steps) {
    at = run.log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << step << "\n" << run.log;
  }
}

// The pixels of the picture's most frequent colour: near all of them for a plain picture.
int mostFrequentColourPixels(const host::gl::FrameImage& p) {
  std::vector<uint32_t> colours;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) colours.push_back(p.pixel(x, y) | 0xFF);
  std::sort(colours.begin(), colours.end());
  int most = 0;
  for (size_t at = 0; at < colours.size();) {
    const size_t end = std::upper_bound(colours.begin() + at, colours.end(), colours[at]) - colours.begin();
    most = std::max(most, static_cast<int>(end - at));
    at = end;
  }
  return most;
}

// A new game as the menu makes it, read back without a run: the baseline a play-through
// changes.
SavedGame newGameBaseline(const fs::path& dir) {
  const fs::path home = dir / "baseline-home";
  screenrun::writeHome(home, nullptr);
  return readSlot0(home);
}

// One shift of the job worked from the saved morning and paid once, the clock just past the
// shift's end on the same day, and the job kept.
void expectOneShiftPaid(const SavedGame& saved, const SavedGame& morning) {
  EXPECT_EQ(saved.career, 0);
  EXPECT_EQ(saved.shiftsWorked, 1);
  EXPECT_EQ(saved.workStrikes, 0);
  ASSERT_GT(saved.salary, 0);
  EXPECT_EQ(saved.money, morning.money + saved.salary);
  EXPECT_EQ(saved.time / 1440, morning.time / 1440);
  EXPECT_GE(saved.time % 1440, saved.shiftEnd);
  EXPECT_LT(saved.time % 1440, saved.shiftEnd + 30);
}

// 1 and 2: the first start, then the next start on the same home.
TEST(Playthrough, AFirstStartMakesAPersonFurnishesTheHouseTakesAJobAndTheNextStartWorksTheShift) {
  const fs::path dir = freshFolder("first-start");
  const fs::path home = dir / "home";
  const SavedGame baseline = newGameBaseline(dir);
  ASSERT_TRUE(baseline.loaded);

  const ZibsRun first = runScript("first_start", home, 2, "first_start");
  ASSERT_EQ(first.status, 0) << first.log;
  EXPECT_TRUE(has(first.log, "menu: a new game started in slot 0")) << first.log;
  EXPECT_TRUE(has(first.log, "SceneGame: loaded house map")) << first.log;
  // A walk across the floor, then, out of build mode, the new chair's wheel and its sit
  // order; then the wall phone's wheel and its job search, which offers the day's career.
  EXPECT_TRUE(has(first.log, "SceneGame: player order 111 on object type -1")) << first.log;
  const size_t wheel = first.log.find("SceneGame: action menu on object type 55");
  ASSERT_NE(wheel, std::string::npos) << first.log;
  EXPECT_NE(first.log.find("SceneGame: player order 156 on object type 55", wheel), std::string::npos) << first.log;
  const size_t phone = first.log.find("SceneGame: action menu on object type 132", wheel);
  ASSERT_NE(phone, std::string::npos) << first.log;
  EXPECT_NE(first.log.find("SceneGame: job search at object type 132 offers career 0", phone), std::string::npos)
      << first.log;
  expectNoMissingResource(first);
  ASSERT_TRUE(isHexDigest(first.digest())) << first.out;

  // The typed name is the slot's; the chair bought from the catalogue stands in the home,
  // paid for; the player holds the job taken at the phone, at its first level.
  EXPECT_TRUE(has(savedump(home, "vroxset"), "slot 0: \"Ann\", used"));
  const SavedGame saved = readSlot0(home);
  ASSERT_TRUE(saved.loaded);
  EXPECT_EQ(saved.firstSeating, baseline.firstSeating + 1);
  EXPECT_EQ(saved.money, baseline.money - 200);
  EXPECT_GT(saved.time, baseline.time);
  EXPECT_EQ(saved.career, 0);
  EXPECT_EQ(saved.careerLevel, 0);
  EXPECT_EQ(saved.shiftsWorked, 0);

  // The slot file holds exactly the state the run ended with, and read as the game reads
  // it (its content packs first) it saves back to the same payload.
  EXPECT_EQ(saved.digest, first.digest());
  EXPECT_EQ(readSlot0(home, [](AppEngine&, ZibState&) {}).digest, first.digest());

  // A new job has no shift on its first day, and the game's only fast-forward is a
  // sleeping Zib's, as long as the Zib is tired (this one is rested): tomorrow's shift is
  // some 23 game hours (about 86,000 frames) away. The night passes between the two starts
  // as the game's sleep passes it, to half an hour before that shift.
  const SavedGame morning = readSlot0(home, [](AppEngine&, ZibState& state) {
    state.sleepUntil(state.getNextWorkStart(0, state.getTime()) - 30);
  });
  ASSERT_TRUE(morning.loaded);
  ASSERT_EQ(morning.time / 1440, saved.time / 1440 + 1) << "the next morning";

  // The next start: Play, the first slot, the house, where the shift's reminder runs; the
  // person panel's work button, the town map with the player at the workplace, the bars
  // over the shift and the pay; then the in-game menu's save and quit.
  const ZibsRun next = runScript("continue", home, 2, "continue");
  ASSERT_EQ(next.status, 0) << next.log;
  EXPECT_TRUE(has(next.log, "SceneGame: loaded house map")) << next.log;
  EXPECT_FALSE(has(next.log, "menu: a new game started")) << next.log;
  EXPECT_TRUE(has(next.log, "SceneGame: loaded town map")) << next.log;
  EXPECT_TRUE(has(next.log, "SceneGame: day transition at full darkness, action 170")) << next.log;
  EXPECT_TRUE(has(next.log, "SceneGame: work day ended, pay")) << next.log;
  EXPECT_FALSE(has(next.log, "could not be saved")) << next.log;
  expectNoMissingResource(next);
  // It went on from the saved game: the same home, the clock run on from the saved
  // morning to the shift's end, the wage paid once.
  const SavedGame again = readSlot0(home);
  EXPECT_EQ(again.digest, next.digest());
  EXPECT_EQ(again.firstSeating, saved.firstSeating);
  ASSERT_NO_FATAL_FAILURE(expectOneShiftPaid(again, morning));
  EXPECT_TRUE(has(savedump(home, "vroxset"), "slot 0: \"Ann\", used"));
  // The menu's save and quit ended the game scene and went back to the main menu.
  const size_t ended = next.log.find("SceneGame::ended");
  ASSERT_NE(ended, std::string::npos) << next.log;
  EXPECT_NE(next.log.find("menu scene started", ended), std::string::npos) << next.log;
  ASSERT_EQ(next.picture.width, 568);
  fs::remove_all(dir);
}

// A first day from a fresh home on each GL version: a new game, a snack at the fridge,
// sleep in the bed, then the in-game menu's save and quit; each step in the log in its
// order, the slot holding the game as it ended (the snack paid), the house with its HUD in
// the picture of the Zib asleep, the main menu last.
TEST(Playthrough, AFirstDayEatsSleepsInTheBedAndSavesAndQuitsOnBothGLVersions) {
  const fs::path dir = freshFolder("home-day");
  const SavedGame baseline = newGameBaseline(dir);
  ASSERT_TRUE(baseline.loaded);
  std::future<ZibsRun> pending[2];
  for (int gles : {1, 2}) {
    const std::string name = "home_day-es" + std::to_string(gles);
    pending[gles - 1] =
        std::async(std::launch::async, [&dir, name, gles] { return runScript("home_day", dir / name, gles, name); });
  }
  const ZibsRun runs[2] = {pending[0].get(), pending[1].get()};
  constexpr uint32_t kPlayPurple = 0x6B3FA0;  // the main menu's Play button
  // The house's walls and floor, the HUD's home button and its needs' faces.
  constexpr uint32_t kWallPurple = 0x8228F0, kFloorPink = 0xF0288C, kHomeButtonOrange = 0xE08A2A,
                     kNeedFaceGreen = 0x56BE65;
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    const ZibsRun& run = runs[gles - 1];
    ASSERT_EQ(run.status, 0) << run.log;
    expectNoMissingResource(run);
    EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;
    ASSERT_NO_FATAL_FAILURE(expectStepsInOrder(
        run, {"menu: a new game started in slot 0", "SceneGame: loaded house map", "SceneGame: action menu on object type 82",
          "SceneGame: player order 131 on object type 82", "overlay: money -10", "SceneGame: action menu on object type 39",
          "SceneGame: player order 126 on object type 39", "SceneGame::ended", "menu scene started"}));
    const SavedGame saved = readSlot0(dir / ("home_day-es" + std::to_string(gles)));
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.digest, run.digest());
    EXPECT_EQ(saved.money, baseline.money - 10);
    EXPECT_GT(saved.time, baseline.time);
    ASSERT_EQ(run.picture.width, 568);
    EXPECT_GT(screenrun::countNear(run.picture, 380, 140, 425, 182, kPlayPurple, 24), 400) << "not the main menu";
    // The day's end, the Zib asleep in the bed: the house (its walls and floor) under the
    // HUD (the home button, the needs' faces).
    const host::gl::FrameImage asleep = run.shot("home_day-asleep");
    ASSERT_EQ(asleep.width, 568) << "no picture home_day-asleep\n" << run.log;
    EXPECT_LT(mostFrequentColourPixels(asleep), asleep.width * asleep.height / 4) << "a plain picture";
    EXPECT_GT(screenrun::countNear(asleep, 190, 0, 530, 200, kWallPurple, 16), 5000) << "the walls";
    EXPECT_GT(screenrun::countNear(asleep, 190, 0, 530, 260, kFloorPink, 16), 4000) << "the floor";
    EXPECT_GT(screenrun::countNear(asleep, 0, 205, 65, 265, kHomeButtonOrange, 24), 400) << "the home button";
    EXPECT_GT(screenrun::countNear(asleep, 160, 285, 255, 312, kNeedFaceGreen, 24), 300) << "the needs' faces";
  }
  EXPECT_EQ(runs[0].digest(), runs[1].digest()) << "the simulation does not depend on the renderer";
  fs::remove_all(dir);
}

// A first game from a fresh home on each GL version, played as a player does: a new
// game, a chair bought and placed, a job taken at the wall phone and its camera sequence,
// a snack at the fridge; the town through the person panel, where the hobby shop sells a
// fishing kit, the restaurant a recipe and the grocery its ingredients; the lake, where
// the kit lands a fish with the window's tilt keys; home again, where the player, whose
// start marker the chair covers, still walks to the fridge for a snack; a meal cooked at the
// oven from the recipe and its ingredients (the cooking game won with the space bar's tosses)
// and eaten in the armchair at the coffee table; a sleep in the bed until rested; then save
// and quit from the in-game menu. A new job has no shift on the day of the hire: the next start
// lives the afternoon and the evening, orders the bed for the night (refused once for hunger,
// then slept after a snack), wakes an hour before the first shift and saves and quits; the one
// after works that shift: the person panel's work button, the bars over the shift, the pay;
// then save and quit again. Each step in the log in its order; the slot holds the game as
// each run ended; the main menu is the last picture. Each run's wall time goes to the log.
TEST(Playthrough, AFirstGameFurnishesTakesAJobShopsFishesCooksSleepsInTheBedAndSavesAndQuitsOnBothGLVersions) {
  const fs::path dir = freshFolder("first-game");
  const SavedGame baseline = newGameBaseline(dir);
  ASSERT_TRUE(baseline.loaded);
  std::future<ZibsRun> pending[2];
  double seconds[2] = {0, 0};
  for (int gles : {1, 2}) {
    const std::string name = "first_game-es" + std::to_string(gles);
    pending[gles - 1] = std::async(std::launch::async, [&dir, &seconds, name, gles] {
      const auto start = std::chrono::steady_clock::now();
      ZibsRun run = runScript("first_game", dir / name, gles, name);
      seconds[gles - 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return run;
    });
  }
  const ZibsRun runs[2] = {pending[0].get(), pending[1].get()};
  constexpr uint32_t kPlayPurple = 0x6B3FA0;  // the main menu's Play button
  // Items of the sample's item table: the fishing kit, the fish the first rank lands, the
  // first recipe (a corn and bean stew) and its two ingredients.
  constexpr int32_t kFishingKit = 1, kCatfish = 29, kFirstRecipe = 39, kBeans = 9, kCorn = 12;
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    std::cerr << "first_game on GL ES " << gles << ": " << seconds[gles - 1] << " s\n";
    const ZibsRun& run = runs[gles - 1];
    ASSERT_EQ(run.status, 0) << run.log;
    expectNoMissingResource(run);
    EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;
    ASSERT_NO_FATAL_FAILURE(expectStepsInOrder(
        run, {"menu: a new game started in slot 0", "SceneGame: loaded house map", "overlay: money -200",
          "SceneGame: player order 156 on object type 55", "SceneGame: job search at object type 132 offers career 0",
          "SceneGame: camera sequence 6 ended", "SceneGame: player order 131 on object type 82", "overlay: money -10",
          "SceneGame: loaded town map", "SceneGame: player order 167 on object type 156",
          "SceneGame: shop of building type 156: bought 1 of item 1", "SceneGame: player order 168 on object type 152",
          "SceneGame: shop of building type 152: bought 1 of item 39", "SceneGame: player order 167 on object type 153",
          "SceneGame: shop of building type 153: bought 1 of item 9", "SceneGame: shop of building type 153: bought 1 of item 12",
          "SceneGame: player order 164 on object type 157", "SceneGame: fish 29 starts", "SceneGame: the fishing game ends: success",
          "SceneGame: loaded house map", "SceneGame: player order 131 on object type 82", "overlay: money -10",
          "MapObjectZib: the player finished eating (action 131)", "SceneGame: action menu on object type 94",
          "SceneGame: player order 132 on object type 94", "SceneGame: the cooking game ends: success",
          "MapObjectZib: the player finished eating (action 132)", "SceneGame: action menu on object type 39",
          "SceneGame: player order 126 on object type 39", "MapObjectZib: the player woke up (action 126)",
          "SceneGame::ended", "menu scene started"}));
    const SavedGame saved = readSlot0(dir / ("first_game-es" + std::to_string(gles)));
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.digest, run.digest());
    EXPECT_EQ(saved.firstSeating, baseline.firstSeating + 1);
    EXPECT_EQ(saved.career, 0);
    EXPECT_GT(saved.time, baseline.time);
    // Paid for: the chair, two snacks, the kit, the recipe and its ingredients. The kit, the
    // recipe and the fish landed are owned; the meal used up the beans and the corn and
    // taught some cooking; the sleep left the player rested.
    ASSERT_GT(saved.items.size(), static_cast<size_t>(kCatfish));
    EXPECT_EQ(saved.money, baseline.money - 200 - 10 - 45 - 60 - 20 - 15 - 10);
    for (int32_t item : {kFishingKit, kFirstRecipe, kCatfish}) EXPECT_EQ(saved.items[item], 1) << item;
    for (int32_t item : {kBeans, kCorn}) EXPECT_EQ(saved.items[item], 0) << item;
    EXPECT_GT(saved.cookingSkill, baseline.cookingSkill);
    EXPECT_GT(saved.energy, baseline.energy);
    ASSERT_EQ(run.picture.width, 568);
    EXPECT_GT(screenrun::countNear(run.picture, 380, 140, 425, 182, kPlayPurple, 24), 400) << "not the main menu";
  }
  EXPECT_EQ(runs[0].digest(), runs[1].digest()) << "the simulation does not depend on the renderer";

  // The evening and the night, played: the Zib lives its afternoon, the bed is ordered after
  // ten (refused for hunger at first, then slept after a snack), and the Zib wakes an hour
  // before the first shift, the day after the hire as the hiring message said; half an hour
  // later the game is saved and quit.
  // A script run on each GL version's home at once, each run's wall time logged.
  auto runOnBothHomes = [&dir](const std::string& script, ZibsRun out[2]) {
    std::future<std::pair<ZibsRun, double>> both[2];
    for (int gles : {1, 2})
      both[gles - 1] = std::async(std::launch::async, [&dir, &script, gles] {
        const auto start = std::chrono::steady_clock::now();
        ZibsRun run = runScript(script, dir / ("first_game-es" + std::to_string(gles)), gles,
                                script + "-es" + std::to_string(gles));
        return std::pair{run, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
      });
    for (int gles : {1, 2}) {
      auto [run, wall] = both[gles - 1].get();
      std::cerr << script << " on GL ES " << gles << ": " << wall << " s\n";
      out[gles - 1] = run;
    }
  };
  SavedGame evenings[2], mornings[2];
  for (int gles : {1, 2}) evenings[gles - 1] = readSlot0(dir / ("first_game-es" + std::to_string(gles)));
  ZibsRun nights[2];
  runOnBothHomes("first_game_night", nights);

  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    const ZibsRun& run = nights[gles - 1];
    ASSERT_EQ(run.status, 0) << run.log;
    expectNoMissingResource(run);
    EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;
    ASSERT_NO_FATAL_FAILURE(expectStepsInOrder(
        run, {"SceneGame: loaded house map", "SceneGame: player order 127 on object type 39",
          "MapObjectZib: sleep 127 refused for hunger", "SceneGame: message 2149 titled 2490",
          "MapObjectZib: the player finished eating (action 131)", "SceneGame: player order 127 on object type 39",
          "SceneGame: day transition at full darkness, action 127", "MapObjectZib: the player woke up (action 127)",
          "SceneGame::ended", "menu scene started"}));
    // The next morning, within the hour before the shift; the job kept, no shift missed.
    mornings[gles - 1] = readSlot0(dir / ("first_game-es" + std::to_string(gles)));
    const SavedGame& morning = mornings[gles - 1];
    ASSERT_TRUE(morning.loaded);
    EXPECT_EQ(morning.digest, run.digest());
    ASSERT_EQ(morning.time / 1440, evenings[gles - 1].time / 1440 + 1) << "the next morning";
    EXPECT_GE(morning.time % 1440, morning.shiftStart - 30);
    EXPECT_LT(morning.time % 1440, morning.shiftStart);
    EXPECT_EQ(morning.career, 0);
    EXPECT_EQ(morning.workStrikes, 0);
    EXPECT_GT(morning.energy, 80 << 16) << "the night did not rest the Zib";
    ASSERT_EQ(run.picture.width, 568);
    EXPECT_GT(screenrun::countNear(run.picture, 380, 140, 425, 182, kPlayPurple, 24), 400) << "not the main menu";
  }
  EXPECT_EQ(nights[0].digest(), nights[1].digest()) << "the simulation does not depend on the renderer";
  ZibsRun shifts[2];
  runOnBothHomes("first_game_shift", shifts);

  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    const ZibsRun& run = shifts[gles - 1];
    ASSERT_EQ(run.status, 0) << run.log;
    expectNoMissingResource(run);
    EXPECT_FALSE(has(run.log, "could not be saved")) << run.log;
    EXPECT_FALSE(has(run.log, "menu: a new game started")) << run.log;
    ASSERT_NO_FATAL_FAILURE(expectStepsInOrder(
        run, {"SceneGame: loaded house map", "SceneGame: loaded town map",
          "SceneGame: day transition at full darkness, action 170", "SceneGame: work day ended, pay",
          "SceneGame::ended", "menu scene started"}));
    // The shift worked and paid once, the clock at its end; the job kept.
    const SavedGame& morning = mornings[gles - 1];
    const SavedGame saved = readSlot0(dir / ("first_game-es" + std::to_string(gles)));
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.digest, run.digest());
    ASSERT_NO_FATAL_FAILURE(expectOneShiftPaid(saved, morning));
    ASSERT_EQ(run.picture.width, 568);
    EXPECT_GT(screenrun::countNear(run.picture, 380, 140, 425, 182, kPlayPurple, 24), 400) << "not the main menu";
  }
  EXPECT_EQ(shifts[0].digest(), shifts[1].digest()) << "the simulation does not depend on the renderer";
  fs::remove_all(dir);
}

// 3: resign, background, foreground, active, a memory warning and an audio interruption
// in the middle of a game: the game's clock stands still while it is away, the game comes
// back held in its menu, the run goes on in the house, and the in-game menu's save and
// quit saves the same game and goes back to the main menu.
TEST(Playthrough, LifecycleEventsInTheMiddleOfAGameLoseNothing) {
  const fs::path dir = freshFolder("lifecycle");
  const fs::path home = dir / "home";
  screenrun::writeHome(home, nullptr);
  const SavedGame before = readSlot0(home);
  ASSERT_TRUE(before.loaded);

  // The same script beside it on a copy of the home, keeping no picture: such a run draws
  // no frame, and must end in the same state at the same game times.
  const fs::path undrawnHome = dir / "undrawn-home";
  fs::copy(home, undrawnHome, fs::copy_options::recursive);
  std::future<ZibsRun> undrawn = std::async(std::launch::async, [&undrawnHome] {
    return runScript("lifecycle", undrawnHome, 2, "lifecycle-undrawn", "", false);
  });
  const ZibsRun run = runScript("lifecycle", home, 2, "lifecycle");
  const ZibsRun without = undrawn.get();
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_EQ(without.status, 0) << without.log;
  ASSERT_TRUE(isHexDigest(run.digest())) << run.out;
  EXPECT_EQ(without.digest(), run.digest()) << "drawing changed the game's state";
  EXPECT_EQ(gameClocks(without.log), gameClocks(run.log));
  EXPECT_TRUE(without.picture.empty());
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
  EXPECT_TRUE(has(afterGame, "SceneGame: paused in play; the game's menu waits")) << run.log;

  // The game's clock (the script's game-clock lines): running in play before the lock
  // button, standing still through the two seconds in the background, running again
  // once the game's menu is closed.
  const std::vector<int64_t> clock = gameClocks(run.log);
  ASSERT_EQ(clock.size(), 6u) << run.log;
  EXPECT_GT(clock[1], clock[0]) << "the clock did not run in play";
  EXPECT_EQ(clock[3], clock[2]) << "game time passed while the game was in the background";
  EXPECT_GE(clock[2], clock[1]);
  EXPECT_GT(clock[5], clock[4]) << "the clock did not run again after the game came back";

  const SavedGame after = readSlot0(home);
  ASSERT_TRUE(after.loaded);
  EXPECT_EQ(after.money, before.money);
  EXPECT_EQ(after.firstSeating, before.firstSeating);
  EXPECT_GT(after.time, before.time);
  fs::remove_all(dir);
}

// Two first starts at once on fresh homes with the same seed: the new game the start-up
// makes, with its first random draws, gives one digest and one picture.
TEST(Playthrough, AFreshHomesFirstSecondsRepeatTheDigestAndThePicture) {
  const fs::path dir = freshFolder("fresh-repeat");
  const fs::path script = dir / "nothing.txt";
  std::ofstream(script).close();
  std::future<ZibsRun> pending[2];
  for (int k = 0; k < 2; ++k) {
    const std::string name = "fresh-repeat-" + std::to_string(k);
    pending[k] = std::async(std::launch::async,
                            [&dir, &script, name] { return runScript(script.string(), dir / name, 2, name, "--frames 120"); });
  }
  const ZibsRun runs[2] = {pending[0].get(), pending[1].get()};
  for (const ZibsRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_TRUE(isHexDigest(run.digest())) << run.out;
    ASSERT_EQ(run.picture.width, 568);
  }
  EXPECT_EQ(runs[0].digest(), runs[1].digest());
  EXPECT_TRUE(runs[0].picture.rgba == runs[1].picture.rgba) << "the last pictures differ";
  fs::remove_all(dir);
}

// The long form (scripts/test with ZIBS_TEST_LONG=1): the same script with the same seed,
// twice on each GL version: the same digest and the same last picture; the two versions'
// pictures agree within a small tolerance.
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
