// A game in play in a real window (Xvfb, with a window manager) ended from outside: the
// window manager's close, SIGTERM and the display going away (the X server killed) each
// end the run through the game's own save, so the slot file holds the game as it was at
// the end, not the last manual save.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "PlaythroughRun.h"
#include "game/scenegame/PlayRunSupport.h"

namespace playthrough {
namespace {

// Ends the run in play as `how` says (close, term, lose or away), zibs given `zibsArgs`
// too; the test is skipped when the window tools are missing. `logOut` gets the run's log
// and `picture` the window as the harness kept it (away only).
void expectTheEndSavesTheGame(const std::string& how, const std::string& zibsArgs = "",
                              std::string* logOut = nullptr) {
  const fs::path dir = freshFolder("window-" + how + (zibsArgs.empty() ? "" : "-with-args"));
  const fs::path home = dir / "home", out = dir / "out";
  screenrun::writeHome(home, nullptr);
  const SavedGame before = readSlot0(home);
  ASSERT_TRUE(before.loaded);

  const std::string cmd = "'" ZIBS_WINDOW_DIR "/end_in_play.sh' '" ZIBS_EXECUTABLE "' '" ZIBS_SAMPLE_BUNDLE "' '" +
                          home.string() + "' '" ZIBS_WINDOW_DIR "/in_play.txt' " + how + " '" + out.string() +
                          "' " + zibsArgs + " >'" + (dir / "harness").string() + "' 2>&1";
  const int harness = std::system(cmd.c_str());
  if (WIFEXITED(harness) && WEXITSTATUS(harness) == 77) GTEST_SKIP() << readAll(dir / "harness");
  ASSERT_EQ(harness, 0) << readAll(dir / "harness");
  const std::string log = readAll(out / "log");
  if (logOut) *logOut = log;
  EXPECT_EQ(readAll(out / "status"), "0\n") << log;
  EXPECT_TRUE(has(log, "SceneGame: loaded house map")) << log;
  EXPECT_TRUE(has(log, "SceneGame::ended")) << log;
  EXPECT_FALSE(has(log, "could not be saved")) << log;
  EXPECT_FALSE(has(log, "did not save")) << log;
  EXPECT_FALSE(has(log, "runtime error")) << log;
  EXPECT_FALSE(has(log, "Sanitizer")) << log;

  // The slot holds the state the game had as it ended: the digest printed at its end is
  // the digest of the slot file's payload, and the game's clock moved on from the save
  // the run started from.
  const SavedGame after = readSlot0(home);
  ASSERT_TRUE(after.loaded);
  const std::string printed = readAll(out / "stdout");
  EXPECT_EQ(after.digest, printed.substr(0, printed.find('\n'))) << log;
  EXPECT_GT(after.time, before.time) << log;
  EXPECT_EQ(after.money, before.money) << log;
  // The window back from another window's focus, kept for a look (shots/window-away.xwd).
  if (fs::exists(out / "away.xwd")) {
    fs::create_directories("shots");
    fs::copy_file(out / "away.xwd", fs::absolute("shots") / "window-away.xwd", fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
}

TEST(WindowEnd, TheWindowManagersCloseSavesTheGameInPlay) { expectTheEndSavesTheGame("close"); }

// The window stands for the phone: another window focused is the lock button, minimised
// the home button. The game in play stops in its menu at the first, and each way back
// returns it; the close after them still saves the game.
TEST(WindowEnd, FocusElsewhereAndMinimisingPauseTheGameInPlayAndTheCloseStillSaves) {
  std::string log;
  expectTheEndSavesTheGame("away", "", &log);
  if (log.empty()) return;  // skipped, or the harness failed (reported)
  const char* order[] = {"SceneGame: loaded house map",
                         "window: another window has the focus; the application resigns active",
                         "SceneGame: paused ",  // in play (its menu, or a card up) or on another screen
                         "window: focused again; the application is active",
                         "window: minimised or hidden; the application goes to the background",
                         "the application comes back from the background",
                         "SceneGame::ended"};
  size_t at = 0;
  for (const char* line : order) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
    at = found;
  }
}

TEST(WindowEnd, SigtermSavesTheGameInPlay) { expectTheEndSavesTheGame("term"); }
// A second signal while the first one's ending saves: the same save, and the same status 0.
TEST(WindowEnd, ASecondSignalDuringTheSaveStillEndsWell) {
  std::string log;
  expectTheEndSavesTheGame("term2", "", &log);
  if (log.empty()) return;  // skipped, or the harness failed (reported)
  EXPECT_TRUE(has(log, "signal 15: ending")) << log;
  EXPECT_TRUE(has(log, "signal 15: already ending")) << log;
}

// The X server gone: the window's end is the game's orderly end, as for a close, also with
// the frames on a thread of their own (device model 3), which must not run on into the
// process's exit.
TEST(WindowEnd, ADisplayThatGoesAwaySavesTheGameInPlay) { expectTheEndSavesTheGame("lose"); }
TEST(WindowEnd, ADisplayThatGoesAwaySavesTheGameInPlayWithTheFrameThread) {
  expectTheEndSavesTheGame("lose", "--device machine=iPhone1,2");
}

}  // namespace
}  // namespace playthrough
