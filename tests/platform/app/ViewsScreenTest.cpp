// The platform views' test screen in a scripted run: opened by its debug URL, driven by
// the script lines that find views by their text and table rows, on both GL versions.
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "host/foundation/Directories.h"
#include "host/uikit/NavigationController.h"
#include "host/uikit/ScreenGolden.h"
#include "host/uikit/TableView.h"
#include "platform/app/InputScript.h"

namespace {

using apptest::AppTest;

std::string viewsScript() {
  std::ifstream in(std::string(ZIBS_APP_SCRIPTS_DIR) + "/views.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// On the sample bundle: the game runs on behind the screen instead of stopping for want
// of its data.
class ViewsScreenTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE_DIR, (tmp_ / "home").string()});
  }
};

TEST_F(ViewsScreenTest, TheScriptOpensTheLongListAndScrollsItOnBothGLVersions) {
  const ParsedScript script = parseInputScript(viewsScript());
  ASSERT_TRUE(script.ok()) << script.error;
  ASSERT_FALSE(script.events.empty());
  for (const char* api : {"OpenGLES1", "OpenGLES2"}) {
    setPlist({{"EAGLRenderingAPI", api}});
    AppRunOptions run;
    run.frames = 130;
    run.script = script.events;
    run.screenshot = (tmp_ / (std::string("views-") + api + ".png")).string();
    ASSERT_EQ(RuntimeMain(run), 0) << api;
    host::gl::FrameImage shot;
    ASSERT_TRUE(host::gl::readPng(run.screenshot, shot)) << api;
    ASSERT_EQ(shot.width, 568) << api;
    ASSERT_EQ(shot.height, 320) << api;
    // Upright for the landscape game: the grey bar across the top, then white rows of the
    // list parted by thin grey lines, every 44 points.
    auto grey = [](uint32_t p) {
      const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
      return r > 0xC0 && r < 0xFA && std::abs(r - g) < 12 && std::abs(r - b) < 16;
    };
    EXPECT_TRUE(grey(shot.pixel(284, 4))) << api << " bar: " << std::hex << shot.pixel(284, 4);
    int separators = 0, white = 0;
    for (int y = 50; y < 320; ++y) {
      const uint32_t p = shot.pixel(400, y);
      white += p == 0xFFFFFFFFu;
      separators += grey(p) && !grey(shot.pixel(400, y - 1));
    }
    EXPECT_GT(white, 230) << api << " the rows are white";
    EXPECT_GE(separators, 5) << api;
    EXPECT_LE(separators, 7) << api;
    EXPECT_TRUE(screentest::matchesGolden("views-screen-long-list", shot)) << api;  // one picture for both
  }
}

}  // namespace
