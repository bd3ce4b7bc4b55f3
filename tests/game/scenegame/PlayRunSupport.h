#pragma once
// zibs run headless on a script of tests/game/scenegame/scripts from a home written through
// the game's own save code, on one GL version. Each run's pictures are kept in a folder of
// their own, shots/<script>-gles2 or shots/<script>-gles1: the last frame as <script>.png
// and the script's named shots beside it, read back for pixel checks. The two GL versions
// of a script may run at the same time (ctest -j); a shared folder would let one run read
// the other's named shots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/life/ZibState.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "platform/engine/AppEngine.h"
#include "support/PictureCompare.h"

namespace screenrun {

struct ScriptRun {
  int status = -1;
  std::string log;
  host::gl::FrameImage picture;
  std::filesystem::path shotDir;  // where the run's pictures were written

  // The picture a `shot <name>` line of the script wrote; empty when it wrote none.
  host::gl::FrameImage shot(const std::string& name) const {
    host::gl::FrameImage image;
    host::gl::readPng((shotDir / (name + ".png")).string(), image);
    return image;
  }
};

using Prepare = std::function<void(AppEngine&, ZibState&)>;

// A saved game in slot 0 of a fresh home, prepared by `prepare` on the new game.
inline void writeHome(const std::filesystem::path& home, const Prepare& prepare) {
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
  std::filesystem::create_directories(host::documentsDirectory());
  {
    AppEngine app(nullptr);
    app.selectSlot(0);
    app.newGame();
    ZibState* state = app.getZibState();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
    if (prepare) prepare(app, *state);
    app.setTutorialDone(true);
    app.startGameInCurrentSlot();
  }
  host::setDirectoryRoots(previous);
}

// The tablet's screen (1024 x 768 landscape), as a run's extra device settings.
inline const char* const kTablet =
    " --device idiom=tablet --device screenWidth=768 --device screenHeight=1024 --device screenScale=1";

// `after`, when given, sees the home the run left behind (its saves) before it goes;
// `device` adds device settings (kTablet).
inline ScriptRun runScript(const std::string& script, int gles, const Prepare& prepare,
                           const std::function<void(const std::filesystem::path& home)>& after = nullptr,
                           const char* device = "") {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("zibs-" + script + "-" + std::to_string(::getpid()) + "-" + std::to_string(gles));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home");
  writeHome(dir / "home", prepare);
  // ZIBS_KEEP_RUN_HOME keeps the run's folder with a copy of the home as it was written,
  // for trying a script by hand.
  if (std::getenv("ZIBS_KEEP_RUN_HOME"))
    std::filesystem::copy(dir / "home", dir / "home-written", std::filesystem::copy_options::recursive);
  // Emptied first: a shot the run fails to write is missing, not an earlier run's.
  const std::filesystem::path shotDir =
      std::filesystem::absolute("shots") / (script + "-gles" + std::to_string(gles));
  std::filesystem::remove_all(shotDir);
  std::filesystem::create_directories(shotDir);
  const std::string shot = (shotDir / (script + ".png")).string();
  const std::string logPath = (dir / "log").string();
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (dir / "home").string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=en" << device << " --script '"
      << ZIBS_SCENEGAME_SCRIPTS_DIR << "/" << script << ".txt' --screenshot '" << shot << "' >'" << logPath
      << "' 2>&1";
  ScriptRun run;
  run.shotDir = shotDir;
  run.status = std::system(cmd.str().c_str());
  std::ifstream in(logPath);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  host::gl::readPng(shot, run.picture);
  if (after) after(dir / "home");
  if (!std::getenv("ZIBS_KEEP_RUN_HOME")) std::filesystem::remove_all(dir);
  return run;
}

inline bool has(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// Pixels within `tolerance` per channel of the colour (0xRRGGBB) inside the rectangle.
inline int countNear(const host::gl::FrameImage& p, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (picture::closeColour(p.pixel(x, y), rgb << 8 | 0xFF, tolerance)) ++n;
  return n;
}

// The mini-game frame: black bars, the title panel's light face and the title's navy text
// (text style 6), the menu button's orange ring.
constexpr uint32_t kBlack = 0x000000, kTitleFace = 0xD3E2F6, kTitleText = 0x0C2159, kMenuRing = 0xE07A2F;

// The frame every mini-game shares: the top bar right of the title, the bottom bar between
// the menu button and the hint bar, the title panel's face with its title readable on it
// (navy on the light face) and the menu button's ring.
inline void expectMiniGameFrame(const host::gl::FrameImage& p) {
  EXPECT_GT(countNear(p, 260, 0, 460, 46, kBlack, 8), 8000);
  EXPECT_GT(countNear(p, 80, 285, 220, 320, kBlack, 8), 3500);
  EXPECT_GT(countNear(p, 60, 5, 200, 45, kTitleFace, 16), 1500);
  EXPECT_GT(countNear(p, 60, 5, 200, 45, kTitleText, 24), 60);
  EXPECT_GT(countNear(p, 0, 250, 70, 320, kMenuRing, 24), 150);
}

}  // namespace screenrun
