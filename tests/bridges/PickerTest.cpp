// The picker bridges: shown over the game and finished back to it, the share of the audio
// suspension the music picker's finish lifts, the picked photo and songs, and the music
// player's presence as a device setting.
#include <gtest/gtest.h>

#include "bridges/MediaPicker.h"
#include "bridges/PhotoPicker.h"
#include "bridges/PickerScreens.h"
#include "bridges/WebView.h"
#include "bridges/WebViewImpl.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/uikit/Application.h"
#include "host/uikit/MediaPickers.h"
#include "soundgen/SoundGen.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Display.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace pickertest {

// A 480 by 320 display whose repaint calls do nothing, so a test can switch the current
// displayable without a drawing surface.
class PlainDisplay : public midp::Display {
 public:
  PlainDisplay() : Display(480, 320) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

class MediaPickerTest : public testsupport::VirtualLoopTest {};

}  // namespace pickertest

using namespace pickertest;

// Runs finish() three times: before any show, after a show, and again once finished. Only the
// middle one may clear the suspend bit, bring the game back and hide the companion.
TEST_F(MediaPickerTest, ShowAndFinishRestoreTheGameAndFinishAloneDoesNothing) {
  midp::RuntimeIPhone::getInstance();
  midp::ReferenceCountedPointer<PlainDisplay> display(new PlainDisplay());
  midp::ReferenceCountedPointer<midp::Displayable> game(new midp::Displayable());
  display->setCurrent(game.get());
  display->showNotify();
  auto picker = std::make_unique<MediaPicker>();

  // The argument is the mask value itself, not a bit index: the checks below read the same 32 back
  // with an AND.
  midp::SetAudioSuspendBit(32);  // the platform's picker took the audio
  picker->finish();
  EXPECT_NE(midp::GetAudioSuspendMask() & 32u, 0u) << "no media event without a show";
  EXPECT_FALSE(picker->isPlaying());

  picker->show(display.get());
  EXPECT_TRUE(picker->isPlaying());
  EXPECT_EQ(display->getCurrent(), picker.get());
  EXPECT_EQ(picker->companionForTesting().shows, 1);
  picker->finish();
  EXPECT_FALSE(picker->isPlaying());
  EXPECT_EQ(display->getCurrent(), game.get());
  EXPECT_EQ(picker->companionForTesting().hides, 1);
  EXPECT_EQ(midp::GetAudioSuspendMask() & 32u, 0u);
  // The hide count stays at 1, so the companion is hidden once per show however often finish() is
  // called.
  picker->finish();
  EXPECT_EQ(picker->companionForTesting().hides, 1);
  // Detached while the game's reference is still held: locals are destroyed in reverse order, so
  // the display's own reference is released last.
  display->setCurrent(nullptr);
}

// The photo and music pickers over a key window, listing a test home's Pictures and Music.
namespace {

struct NoLaunch : host::uikit::ApplicationDelegate {
  bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
};

class PickerScreens : public testsupport::VirtualLoopTest {
 protected:
  // Order matters here: the roots point at the temporary home and the media is written there
  // before a picker can list it, and the application is launched before its window becomes key.
  // The game is made current last, as the screen each picker has to give back.
  void SetUp() override {
    VirtualLoopTest::SetUp();
    previousRoots = host::directoryRoots();
    // Only the home root is replaced; the bundle root stays as it was.
    host::setDirectoryRoots({previousRoots.bundle, home.path().string()});
    std::string error;
    ASSERT_TRUE(soundgen::writeHomeMedia(home.path().string(), &error)) << error;
    midp::RuntimeIPhone::getInstance();
    app = std::make_unique<host::uikit::Application>(std::make_shared<NoLaunch>());
    window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 480, 320});
    auto root = std::make_shared<host::uikit::ViewController>();
    root->setView(std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 480, 320}));
    window->setRootViewController(root);
    app->launch(nullptr);
    window->makeKeyAndVisible();
    display = new PlainDisplay();
    game = new midp::Displayable();
    display->setCurrent(game.get());
    display->showNotify();
  }
  // Lets go of the game, then the window, then the application. The old roots return before the
  // fixture's members are destroyed, so they no longer name the temporary home when it goes.
  void TearDown() override {
    display->setCurrent(nullptr);
    window.reset();
    app.reset();
    host::setDirectoryRoots(previousRoots);
    VirtualLoopTest::TearDown();
  }
  // The picker presented now and its panel laid out, after the slide.
  host::uikit::MediaPickerBase* presented() {
    // Null when nothing is presented or when the presented controller is not a media picker, so
    // callers assert on the result before using it.
    advanceMs(1000);
    return dynamic_cast<host::uikit::MediaPickerBase*>(host::uikit::ViewController::currentPresentation().get());
  }
  testsupport::TempDir home;
  host::DirectoryRoots previousRoots;
  std::unique_ptr<host::uikit::Application> app;
  std::shared_ptr<host::uikit::Window> window;
  midp::ReferenceCountedPointer<PlainDisplay> display;
  midp::ReferenceCountedPointer<midp::Displayable> game;
};

// One PhotoPicker goes through all the steps, so each starts with whatever the step before left:
// the cancel has to drop the picture from "pick 2", and the last pick has to work after a cancel.
TEST_F(PickerScreens, APickedPhotoIsKeptUntilCancelledOrReplacedAndTheGameComesBack) {
  PhotoPicker picker;
  const struct {
    const char* action;  // "pick N" or "cancel"
    int expectedWidth;   // 0: no image
  } steps[] = {{"pick 0", 128}, {"pick 2", 128}, {"cancel", 0}, {"pick 1", 128}};
  midp::Image* earlier = nullptr;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    picker.show(display.get());
    EXPECT_EQ(display->getCurrent(), &picker);
    host::uikit::MediaPickerBase* shown = presented();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->itemCount(), 3u);
    // For "pick 2", substr(5) skips "pick " and leaves "2", a zero-based index into the three
    // photos.
    const std::string action = step.action;
    if (action == "cancel")
      EXPECT_TRUE(host::uikit::cancelPresented());
    else
      EXPECT_TRUE(host::uikit::pickPresented(std::stoul(action.substr(5))));
    // The closing slide needs time too; the game's return and the end of the presentation are
    // checked only after it.
    advanceMs(1000);
    EXPECT_EQ(display->getCurrent(), game.get());
    EXPECT_FALSE(host::uikit::ViewController::currentPresentation());
    if (step.expectedWidth == 0) {
      EXPECT_EQ(picker.getImage(), nullptr);
    } else {
      ASSERT_NE(picker.getImage(), nullptr);
      EXPECT_EQ(picker.getImage()->getWidth(), step.expectedWidth);
      EXPECT_NE(picker.getImage(), earlier);  // a new pick replaces the earlier picture
      earlier = picker.getImage();
    }
  }
  EXPECT_FALSE(host::uikit::pickPresented(0)) << "nothing is presented";
  // The last step left a picture in place, so this shows that it can be dropped without opening
  // the picker again.
  picker.clearImage();
  EXPECT_EQ(picker.getImage(), nullptr);
  EXPECT_EQ(host::uikit::Application::shared()->statusBarOrientation(), 3);
}

TEST_F(PickerScreens, PickedSongsPlayOnTheSystemPlayerAfterThePickerCloses) {
  MediaPicker picker;
  picker.show(display.get());
  host::uikit::MediaPickerBase* shown = presented();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->itemCount(), 3u);
  // Three songs have indexes 0 to 2, so 3 is refused. The picker stays up after the refusal, and
  // the same controller takes the real pick below.
  EXPECT_FALSE(host::uikit::pickPresented(3)) << "past the list";
  auto* music = dynamic_cast<host::uikit::MusicPickerController*>(shown);
  ASSERT_TRUE(music);
  EXPECT_EQ(music->songs()[0].title, "Garden Party");
  // The queue follows the order of the pick, not of the list: {2, 0} puts item 2, "Night Drive",
  // first, although "Garden Party" heads the list.
  EXPECT_TRUE(music->pickItems({2, 0}));
  advanceMs(1000);
  EXPECT_FALSE(picker.isPlaying());
  EXPECT_EQ(display->getCurrent(), game.get());
  // Held by reference, so the check after the later cancel reads the player's state at that
  // moment.
  const host::uikit::MusicPlayer& player = host::uikit::MusicPlayer::systemPlayer();
  EXPECT_TRUE(player.isPlaying());
  ASSERT_EQ(player.queue().size(), 2u);
  EXPECT_EQ(player.queue()[0].title, "Night Drive");
  // A cancel leaves the music playing.
  picker.show(display.get());
  ASSERT_TRUE(presented());
  EXPECT_TRUE(host::uikit::cancelPresented());
  advanceMs(1000);
  EXPECT_EQ(display->getCurrent(), game.get());
  EXPECT_TRUE(player.isPlaying());
}

// The web view bridge's page: upright in the screen's portrait frame over the key window,
// the bridge's link loaded from the local server, every navigation allowed, gone on hide.
TEST_F(PickerScreens, TheWebViewPageShowsTheLinkOverTheKeyWindowUntilHidden) {
  testsupport::FakeServer server;
  testsupport::FakeServer::Reply page;
  page.contentType = "text/html";
  page.body = "<p>News of the town</p>";
  server.reply("/news.html", page);
  // Built at run time, because the address comes from the server started above.
  midp::ReferenceCountedPointer<midp::String> link(midp::String::fromUtf8(server.baseUrl() + "/news.html"));
  WebView bridge(link.get());
  // Compares pointers: the bridge hands back the same String object, not an equal copy.
  EXPECT_EQ(bridge.getURL(), link.get());
  WebViewImpl& impl = bridge.companion();
  ASSERT_TRUE(impl.showURL());
  auto view = impl.view();
  ASSERT_TRUE(view);
  // The page sits directly in the window, beside the root controller's view and not inside it.
  EXPECT_EQ(view->superview(), window.get());
  const host::uikit::Rect frame = view->frame();
  EXPECT_EQ(frame.x, 0);
  EXPECT_EQ(frame.y, 0);
  EXPECT_EQ(frame.width, ScreenShortSide);
  EXPECT_EQ(frame.height, ScreenLongSide);
  EXPECT_TRUE(impl.scalesPageToFit());
  // Waits for text as well as for loading to end, so a view that is merely idle does not satisfy
  // it. The wait gives up after ten seconds.
  ASSERT_TRUE(loop().runUntil([&] { return !view->isLoading() && !view->pageText().empty(); },
                              std::chrono::seconds(10)));
  // The tags are gone from the page text, and the closed paragraph leaves one newline at its end.
  EXPECT_EQ(view->pageText(), "News of the town\n");
  // Even a mailto link, which is not a web page, is let through.
  EXPECT_TRUE(impl.shouldStartLoadWithRequest(*view, "mailto:a@b", host::uikit::WebViewNavigationType::LinkClicked));
  for (long orientation : {1L, 2L, 3L, 4L})
    EXPECT_EQ(WebViewImpl::shouldAutorotateToInterfaceOrientation(orientation), orientation == 3) << orientation;
  // Hiding does two things, each checked: the companion gives up its view, and the page leaves the
  // window. The second is read through the local view taken before the call.
  impl.hide();
  EXPECT_FALSE(impl.view());
  EXPECT_EQ(view->superview(), nullptr);
  impl.hide();  // a second hide does nothing
}

// Uses no fixture, so the test itself makes no application or window; the bridge also gets a null
// link.
TEST(WebViewBridge, WithoutAKeyWindowNoPageIsShown) {
  WebView bridge(nullptr);
  EXPECT_FALSE(bridge.companion().showURL());
  EXPECT_FALSE(bridge.companion().view());
}

// The device configuration is shared by the whole process, so it is saved first and put back on
// the last line. The checks are all EXPECT, which lets a failing one still reach that line.
TEST(MusicPlayerSetting, IsSupportedFollowsTheDeviceSetting) {
  const host::DeviceConfig saved = host::deviceConfig();
  host::DeviceConfig config = host::systemDeviceConfig({});
  EXPECT_FALSE(config.musicPlayer) << "absent by default";
  // isSupported() takes no configuration, so a changed copy has to be installed before the call
  // can reflect it.
  host::setDeviceConfig(config);
  EXPECT_FALSE(MediaPicker::isSupported());
  const struct {
    const char* override;
    bool accepted, on;
  } cases[] = {{"musicPlayer=true", true, true}, {"musicPlayer=false", true, false}, {"musicPlayer=yes", false, false}};
  // Each case starts from a fresh default, so the "true" of the first cannot carry over.
  // "musicPlayer=yes" is rejected and leaves the setting at its default, off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.override);
    host::DeviceConfig d = host::systemDeviceConfig({});
    EXPECT_EQ(host::applyDeviceOverrideText(d, c.override), c.accepted);
    host::setDeviceConfig(d);
    EXPECT_EQ(MediaPicker::isSupported(), c.on);
  }
  // The JSON form takes a real boolean instead of text. This copy is only inspected, never
  // installed.
  host::DeviceConfig fromFile = host::systemDeviceConfig({});
  EXPECT_TRUE(host::applyDeviceOverrides(fromFile, nlohmann::json{{"musicPlayer", true}}));
  EXPECT_TRUE(fromFile.musicPlayer);
  host::setDeviceConfig(saved);
}

}  // namespace
