// zibs from start to the main menu, headless, on both GL versions: the script answers the
// telemetry question and the last frame is compared with the golden picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/gl/FrameSink.h"
#include "host/uikit/ScreenGolden.h"

namespace {

struct ZibsRun {
  int status = -1;
  std::string log;
  host::gl::FrameImage picture;
};

ZibsRun runZibs(int gles, const std::string& script, int frames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zibs-menu-" + std::to_string(::getpid()) + "-" + std::to_string(gles));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home");
  const std::string shot = (dir / "shot.png").string(), logPath = (dir / "log").string();
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (dir / "home").string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=en --frames " << frames
      << " --script '" << ZIBS_MENU_SCRIPTS_DIR << "/" << script << "' --screenshot '" << shot << "' >'" << logPath
      << "' 2>&1";
  ZibsRun run;
  run.status = std::system(cmd.str().c_str());
  std::ifstream in(logPath);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  host::gl::readPng(shot, run.picture);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(MenuRun, StartUpShowsTheMainMenuOverTheTitleBackdrop) {
  for (int gles : {1, 2}) {
    const ZibsRun run = runZibs(gles, "main_menu.txt", 470);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("menu scene started (param -1)"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("title backdrop (resource 292) is missing"), std::string::npos) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // Sky at the top-left corner, grass at the bottom-left: the backdrop, not the loading
    // screen.
    const uint32_t sky = run.picture.pixel(4, 4), grass = run.picture.pixel(4, 316);
    EXPECT_GT(int((sky >> 8) & 0xFF), int((sky >> 24) & 0xFF)) << std::hex << sky;
    EXPECT_GT(int((grass >> 16) & 0xFF), int((grass >> 8) & 0xFF)) << std::hex << grass;
    EXPECT_TRUE(screentest::matchesGolden("main-menu-gles" + std::to_string(gles), run.picture));
  }
}

}  // namespace
