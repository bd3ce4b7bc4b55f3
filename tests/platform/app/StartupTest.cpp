/*
 * Takes the program through its launch, in-process and as whole headless runs, and checks the
 * state each stage leaves behind. The AppTest cases set up the device or the GL factory first,
 * then build the application, launch it and let the loop run, because the launch reads those
 * settings as it goes. What the program did is read from its log, its window tree and its frame
 * sink. The two cases outside the fixture need no game: one works on static image helpers, the
 * other on a bare application and the orientation lock.
 */
#include <cctype>
#include <filesystem>

#include "AppTestSupport.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
#include "host/graphics2d/Png.h"
#include "platform/engine/AppEngine.h"
#include "platform/view/EAGLView.h"

namespace {

using apptest::AppTest;

// Records what the MIDlet looked like when the launch callback returned.
class ProbeDelegate : public RuntimeAppDelegate {
 public:
  // The real callback runs first and the runtime is read straight after it, before launch() goes
  // on to the activation. That is the only moment at which the MIDlet can be seen registered but
  // not yet started.
  bool didFinishLaunching(host::uikit::Application& app, const nlohmann::json* options) override {
    const bool answer = RuntimeAppDelegate::didFinishLaunching(app, options);
    midp::Runtime* runtime = midp::RuntimeIPhone::getInstance();
    midletsAtLaunch = runtime->getMIDletCount();
    if (auto* m = static_cast<GameMIDlet*>(runtime->getCurrentMIDlet())) startedAtLaunch = m->isStarted();
    return answer;
  }
  // Both start at values the test rejects (it wants 1 and false), so a callback that never ran, or
  // one that left no current MIDlet, cannot pass by default.
  int midletsAtLaunch = -1;
  bool startedAtLaunch = true;
};

// Collects the step digits from the log in the order they were written. The marker is 10
// characters long, so at + 10 is the character behind it: "start-up: 7 ..." gives "7", and a
// marker followed by a word is passed over. One character is kept, so a step 10 would read as "1".
// The mask keeps the value given to isdigit non-negative, as that function requires.
std::vector<std::string> startupSteps(const testsupport::LogCapture& log) {
  std::vector<std::string> steps;
  for (const std::string& line : log.lines())
    if (auto at = line.find("start-up: "); at != std::string::npos && std::isdigit(line[at + 10] & 0xFF))
      steps.push_back(line.substr(at + 10, 1));
  return steps;
}

TEST_F(AppTest, StartUpRunsInOrderAndTheLoopRunsFromTheFirstActivation) {
  testsupport::LogCapture log;
  auto probe = std::make_shared<ProbeDelegate>();
  host::uikit::Application& app = makeApp(probe);
  ASSERT_TRUE(app.launch());

  EXPECT_EQ(startupSteps(log), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // The MIDlet is registered during the launch and started by the first activation.
  EXPECT_EQ(probe->midletsAtLaunch, 1);
  EXPECT_FALSE(probe->startedAtLaunch);
  ASSERT_NE(midlet(), nullptr);
  EXPECT_TRUE(midlet()->isStarted());
  EXPECT_FALSE(app.applicationSupportsShakeToEdit);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);  // start-up bit cleared, active

  // Default device 320 x 568 on system 12: the main interface's window, the GL view as
  // the root controller's view.
  EXPECT_EQ(ScreenLongSide, 568);
  EXPECT_EQ(ScreenShortSide, 320);
  auto window = probe->window();
  ASSERT_TRUE(window && window->isKeyWindow() && window->isVisible());
  ASSERT_TRUE(window->rootViewController());
  EXPECT_EQ(window->rootViewController()->view(), probe->eaglView());
  EXPECT_EQ(GetEAGLView(), probe->eaglView().get());
  EXPECT_EQ(window->rootViewController()->supportedInterfaceOrientations(), 3u);

  // The loop's first frames reach the GL view's layer.
  EAGLView* gl = probe->eaglView()->glView();
  // The count is taken before the clock moves, since the launch may have presented frames already.
  // Ten periods of 16 ms follow and at least 8 new frames are asked for, which leaves room for two
  // at the edges.
  const uint64_t before = gl->getContext()->frameSink().frameCount();
  advanceMs(16 * 10);
  EXPECT_GE(gl->getContext()->frameSink().frameCount(), before + 8);
  ASSERT_NE(AppEngine::getInstance(), nullptr);
  EXPECT_TRUE(AppEngine::getInstance()->isLoopRunning());
}

TEST_F(AppTest, WithoutAGLViewStartUpStopsWithStatus1) {
  // Each request for a context now gets null, whatever the version, which is what makes the GL
  // view fail.
  host::gl::Context::setFactory([](int) { return std::unique_ptr<host::gl::Context>(); });
  testsupport::LogCapture log;
  host::uikit::Application& app = makeApp();
  app.launch();
  // The factory is static and outlives this test's application, so it is cleared as soon as the
  // launch is over, ahead of the checks.
  host::gl::Context::setFactory({});

  EXPECT_TRUE(app.exitRequested());
  EXPECT_EQ(app.exitStatus(), 1);
  EXPECT_TRUE(log.contains("the OpenGL ES view could not be made"));
  EXPECT_EQ(startupSteps(log).back(), "7");  // nothing after the GL view
  EXPECT_EQ(midp::RuntimeIPhone::getInstance()->getMIDletCount(), 0);
  EXPECT_EQ(app.state(), host::uikit::ApplicationState::Inactive);  // never became active
  EXPECT_EQ(GetEAGLView(), nullptr);
}

TEST_F(AppTest, LaunchImageStandsBehindTheGLViewOnAnOldSystem) {
  // A 1024 x 768 tablet at scale 1 on system 8.2.1: the delegate makes its own window.
  setDevice([](host::DeviceConfig& c) {
    c.screenWidth = 1024;
    c.screenHeight = 768;
    c.screenScale = 1;
    c.systemVersion = "8.2.1";
  });
  // The sides differ on purpose: a quarter turn of a 4 x 2 picture shows as 2 x 4, so the size
  // alone proves the turn.
  host::gl::FrameImage picture;
  picture.width = 4;
  picture.height = 2;
  picture.rgba.assign(4 * 2 * 4, 0xFF);
  // The name has to be the one launchImageName gives for 1024 x 768, scale 1, system 8 and the
  // letter l, and the file must be there before the launch looks for it.
  ASSERT_TRUE(host::gl::writePng(picture, (tmp_ / "bundle" / "LaunchImage-Landscape~ipad.png").string()));
  host::uikit::setDeviceOrientation(3);
  EXPECT_EQ(LaunchDelegateClassName(), "RuntimeAppDelegate");

  host::uikit::Application& app = makeApp();
  app.launch();
  // The orientation is set through a free function, not on the application, so it is put back once
  // the launch has used it.
  host::uikit::setDeviceOrientation(0);
  auto window = delegate_->window();
  ASSERT_TRUE(window);
  // No root controller on this path: the image view and the GL view are direct children of the
  // window, and their order there decides which one covers the other.
  EXPECT_FALSE(window->rootViewController());
  // The device was described as 1024 x 768, yet the window is portrait, with the short side
  // across.
  EXPECT_EQ(window->frame(), (host::uikit::Rect{0, 0, 768, 1024}));
  ASSERT_TRUE(delegate_->launchImageView());
  ASSERT_EQ(window->subviews().size(), 2u);
  EXPECT_EQ(window->subviews()[0], delegate_->launchImageView());
  EXPECT_EQ(window->subviews()[1], delegate_->eaglView());
  // Turned for the landscape-held device.
  EXPECT_EQ(delegate_->launchImageView()->image()->width(), 2);
  EXPECT_EQ(delegate_->launchImageView()->image()->height(), 4);

  // Returning to the foreground puts the two back in that order.
  window->bringSubviewToFront(delegate_->launchImageView().get());
  app.enterForeground();
  EXPECT_EQ(window->subviews()[1], delegate_->eaglView());
}

// A key is made from the screen, scale, system and orientation letter, then looked up as a file
// name. An empty name means the key has no picture: 568 x 320 at scale 2 has one for system 7 but
// none for 9 or 12.
TEST(LaunchImageTest, KeysAndNames) {
  struct Case {
    int longSide, shortSide, scale, major;
    char letter;
    const char* name;
  };
  for (const Case& c : {Case{1024, 768, 1, 8, 'l', "LaunchImage-Landscape~ipad.png"},
                        Case{1024, 768, 1, 8, 'p', "LaunchImage-Portrait~ipad.png"},
                        Case{568, 320, 2, 7, 'p', "LaunchImage-700-568h@2x.png"},
                        Case{736, 414, 3, 8, 'l', "LaunchImage-800-Landscape-736h@3x.png"},
                        Case{568, 320, 2, 9, 'p', ""}, Case{568, 320, 2, 12, 'l', ""}}) {
    const std::string key =
        RuntimeAppDelegate::launchImageKey(c.longSide, c.shortSide, c.scale, c.major, c.letter);
    EXPECT_EQ(RuntimeAppDelegate::launchImageName(key), c.name) << key;
  }
  // One marked corner tells the two turns apart. With width 3 and height 2, a clockwise turn takes
  // (x, y) to (1 - y, x), so (0, 0) lands on (1, 0); the other way takes it to (y, 2 - x), which
  // is (0, 2). Orientation 1 leaves the width at 3.
  auto image = host::cg::Image::create(3, 2);
  image->row(0)[0] = 0xFF112233;                       // top-left
  auto turned = RuntimeAppDelegate::rotate(image, 3);  // +90 degrees
  ASSERT_EQ(turned->width(), 2);
  EXPECT_EQ(turned->pixel(1, 0), 0xFF112233u);       // top-left goes to the top-right
  auto back = RuntimeAppDelegate::rotate(image, 2);  // -90 degrees
  EXPECT_EQ(back->pixel(0, 2), 0xFF112233u);         // ...and to the bottom-left
  EXPECT_EQ(RuntimeAppDelegate::rotate(image, 1)->width(), 3);
}

TEST(OrientationLockTest, LockTurnsOnlyAPortraitStatusBar) {
  struct NoDelegate : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<NoDelegate>());
  app.launch();
  RVController root;
  // Portrait (1) becomes 3 under the lock, while 4 is landscape already and stays. The controller
  // is not attached to the application, so its answer follows the lock alone: 0 while locked, 3
  // after. Unlocking in each pass lets the next one start unlocked.
  for (const auto& [before, after] : std::vector<std::pair<int, int>>{{1, 3}, {4, 4}}) {
    app.setStatusBarOrientation(before, false);
    LockInterfaceOrientation();
    EXPECT_EQ(app.statusBarOrientation(), after);
    EXPECT_EQ(root.supportedInterfaceOrientations(), 0u);
    UnlockInterfaceOrientation();
    EXPECT_EQ(root.supportedInterfaceOrientations(), 3u);
  }
}

TEST_F(AppTest, HeadlessRunEndsAfterItsFramesWithAScreenshot) {
  AppRunOptions run;
  run.frames = 20;
  run.screenshot = (tmp_ / "last.png").string();
  EXPECT_EQ(RuntimeMain(run), 0);
  auto png = host::cg::loadPngFile(run.screenshot);
  ASSERT_TRUE(png);
  // The game shows in landscape: the picture is upright, the long side across.
  EXPECT_EQ(png->width(), 568);
  EXPECT_EQ(png->height(), 320);
  // Twenty frames of 16 ms: the test's clock must have reached at least 320 ms.
  EXPECT_GE(clock().nowNs(), int64_t{20} * 16'000'000);
}

}  // namespace
