/*
 * Checks view ordering, hit testing, centre animation, text entry, alerts, the application life
 * cycle and version comparison. Tests that depend on time or on posted work use a loop fixture,
 * where advanceMs moves the clock on and blocks posted with performOnMain wait for their turn.
 * Delegates defined here record what they are told, and the tests compare those records in order.
 * The first responder, the visible alerts and the shared application are reached through static
 * functions, so they are state that tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/device/Device.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/TextField.h"
#include "host/uikit/View.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

class ViewTreeTest : public testsupport::VirtualLoopTest {};

TEST_F(ViewTreeTest, ZOrderMovesAndReparenting) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto a = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto b = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(a);
  window->addSubview(b);
  EXPECT_EQ(b->indexInSuperview(), 1);
  // Index 0 is the back and the last index the front, so sending b back moves a up from 0 to 1.
  window->sendSubviewToBack(b.get());
  EXPECT_EQ(b->indexInSuperview(), 0);
  EXPECT_EQ(a->indexInSuperview(), 1);
  window->bringSubviewToFront(b.get());
  EXPECT_EQ(window->subviews().back(), b);
  EXPECT_EQ(a->window(), window.get());

  // Adding to another view takes it out of the first.
  a->addSubview(b);
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(b->superview(), a.get());
  b->removeFromSuperview();
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(b->indexInSuperview(), -1);
}

TEST_F(ViewTreeTest, HitTestTakesFrontMostAndUndoesRotation) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto back = std::make_shared<View>(Rect{0, 0, 320, 480});
  // A 480 x 84 bar turned a quarter turn about its centre (160, 240): it then covers
  // x 118..202 over the whole height.
  auto bar = std::make_shared<View>(Rect{0, 0, 480, 84});
  bar->setCenter({160, 240});
  bar->setRotation(std::numbers::pi / 2);
  root->addSubview(back);
  root->addSubview(bar);
  // The point is 220 above the bar's centre. With the quarter turn undone it lies 220 along the
  // bar's length, inside the half length of 240. The next point is 140 to the side, beyond the
  // half thickness of 42, so it falls through to the view behind.
  EXPECT_EQ(root->hitTest({160, 20}), bar);
  EXPECT_EQ(root->hitTest({20, 240}), back);
  bar->setHidden(true);
  EXPECT_EQ(root->hitTest({160, 20}), back);
  // x = 400 is outside the root's own width of 320, so not even the root is returned.
  EXPECT_EQ(root->hitTest({400, 20}), nullptr);
}

TEST_F(ViewTreeTest, AnimatedCentreFinishesOnTheLoopAndALaterOneTakesOver) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::vector<bool> stops;
  // The centre starts at (50, 50), so halfway through the 0.3 s the presented y is 50 + 200 / 2 =
  // 150.
  v->animateCenter({50, 250}, 0.3, [&](bool finished) { stops.push_back(finished); });
  EXPECT_EQ(v->center(), (Point{50, 250}));  // the model value moves at once
  advanceMs(150);
  EXPECT_NEAR(v->presentationCenter().y, 150, 1);
  EXPECT_TRUE(stops.empty());
  advanceMs(200);
  EXPECT_EQ(stops, std::vector<bool>{true});
  EXPECT_FALSE(v->isAnimating());

  v->animateCenter({50, 0}, 0.3, [&](bool finished) { stops.push_back(finished); });
  v->animateCenter({50, 100}, 0.3, [&](bool finished) { stops.push_back(finished); });
  // The second animation ends the first during the call itself: its block gets false before the
  // loop runs again. The leading true is from the animation above.
  EXPECT_EQ(stops, (std::vector<bool>{true, false}));
  advanceMs(400);
  EXPECT_EQ(stops, (std::vector<bool>{true, false, true}));
}

TEST(TextFieldTest, ReturnKeyRulesAndFirstResponderRouting) {
  struct Veto : TextFieldDelegate {
    bool answer = true;
    int asked = 0;
    // The comma operator counts the question first and then returns the answer.
    bool textFieldShouldReturn(TextField&) override { return ++asked, answer; }
  } veto;
  auto field = std::make_shared<TextField>();
  int exits = 0;
  field->setEditingDidEndOnExit([&] { ++exits; });
  field->enablesReturnKeyAutomatically = true;
  field->setDelegate(&veto);

  EXPECT_FALSE(keyboard::typeText("x"));  // no first responder: dropped
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_FALSE(keyboard::pressReturn());  // empty field: return key disabled
  // The disabled return key is checked before the delegate, which is therefore never asked about
  // an empty field.
  EXPECT_EQ(veto.asked, 0);
  EXPECT_TRUE(keyboard::typeText("h\xC3\xA9"));
  keyboard::deleteBackward();  // removes the whole two-byte character
  EXPECT_EQ(field->text(), "h");
  veto.answer = false;
  EXPECT_FALSE(keyboard::pressReturn());
  // A refused return leaves the field focused, so the next pressReturn still reaches it.
  EXPECT_TRUE(field->isFirstResponder());
  veto.answer = true;
  EXPECT_TRUE(keyboard::pressReturn());
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(field->isFirstResponder());

  field->setText("");
  field->enablesReturnKeyAutomatically = false;
  field->becomeFirstResponder();
  EXPECT_TRUE(field->pressReturn());
  // The accepted return gave up focus, so the field has to take it again before the release below
  // can show that the first responder is cleared.
  field->becomeFirstResponder();
  field.reset();  // a freed field no longer takes keys
  EXPECT_EQ(TextField::firstResponder(), nullptr);
}

TEST(AlertViewTest, TapAndProgramDismissalTellTheDelegate) {
  // The list of visible alerts is static, so it is emptied first to keep the size check below
  // independent of other tests.
  AlertView::resetForTesting();
  struct Recorder : AlertViewDelegate {
    std::vector<int> taps;
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { taps.push_back(index); }
  } rec;
  auto alert = std::make_shared<AlertView>("Warning", "text", &rec, "OK");
  alert->setTag(1337);
  EXPECT_FALSE(alert->tapButton(0));  // not shown yet
  alert->show();
  alert->show();
  // Showing an alert that is already up does not list it twice.
  ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(AlertView::frontAlert()->tag(), 1337);
  EXPECT_FALSE(alert->tapButton(1));  // only the cancel button exists
  EXPECT_TRUE(alert->tapButton(0));
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  alert->show();
  // Dismissal by the program passes its index on to the delegate as a tap would, and does so even
  // for index 1, which has no button.
  alert->dismissWithClickedButtonIndex(1, false);
  EXPECT_EQ(rec.taps, (std::vector<int>{0, 1}));
  EXPECT_FALSE(alert->isVisible());
}

// Logs each callback as a word so that a test can compare the whole order at once. Launching also
// asks for notification settings, whose answer arrives later through the loop as a "settings"
// entry. The window stays null unless setWindow supplies one, so launch shows a window only in
// that case.
struct RecordingDelegate : ApplicationDelegate {
  std::vector<std::string> calls;
  std::shared_ptr<Window> window;
  bool didFinishLaunching(Application& app, const nlohmann::json* options) override {
    calls.push_back(options ? "launch+options" : "launch");
    if (window) window->makeKeyAndVisible();
    app.registerUserNotificationSettings(kNotificationTypeBadge | kNotificationTypeAlert);
    return true;
  }
  void didBecomeActive(Application&) override { calls.push_back("active"); }
  void willResignActive(Application&) override { calls.push_back("resign"); }
  void didEnterBackground(Application&) override { calls.push_back("background"); }
  void willEnterForeground(Application&) override { calls.push_back("foreground"); }
  void willTerminate(Application&) override { calls.push_back("terminate"); }
  void didRegisterUserNotificationSettings(Application&, uint32_t types) override {
    calls.push_back("settings " + std::to_string(types));
  }
  bool handleOpenURL(Application&, const std::string& url) override {
    calls.push_back("url " + url);
    return true;
  }
  void setWindow(std::shared_ptr<Window> w) override { window = std::move(w); }
};

class ApplicationTest : public testsupport::VirtualLoopTest {};

TEST_F(ApplicationTest, MainInterfaceSuppliesDelegateAndWindowAndLifecycleRunsInOrder) {
  host::DeviceConfig config;
  config.screenWidth = 568;  // either order gives a portrait window
  config.screenHeight = 320;
  host::ScopedDeviceConfig device(config);
  std::shared_ptr<RecordingDelegate> made;
  // The factory keeps a second reference in made, so the log can still be read after
  // applicationMain has returned and the application is gone.
  registerDelegateClass("RecordingDelegate", [&] { return made = std::make_shared<RecordingDelegate>(); });
  setMainInterfaceDelegateClass("RecordingDelegate");

  // Posted twice so that it runs after the settings answer that the launch posts.
  loop().performOnMain([&] {
    loop().performOnMain([&] {
      Application* app = Application::shared();
      ASSERT_NE(app, nullptr);
      EXPECT_EQ(app->state(), ApplicationState::Active);
      EXPECT_TRUE(app->keyWindow() && app->keyWindow()->isVisible());
      EXPECT_EQ(app->keyWindow()->frame(), (Rect{0, 0, 320, 568}));
      app->moveToBackground();
      EXPECT_EQ(app->state(), ApplicationState::Background);
      app->returnToForeground();
      app->openURL("qz1://store/");
      app->terminate();
    });
  });
  // The block posted above runs inside this call, and its terminate is what ends the loop and lets
  // the call return 0.
  EXPECT_EQ(applicationMain(""), 0);
  ASSERT_TRUE(made);
  // 5 is the badge and alert types combined. Going to the background is reported as resign then
  // background, and coming back as foreground then active.
  EXPECT_EQ(made->calls, (std::vector<std::string>{"launch", "active", "settings 5", "resign", "background",
                                                   "foreground", "active", "url qz1://store/", "terminate"}));
  EXPECT_EQ(Application::shared(), nullptr);
  EXPECT_EQ(applicationMain("NoSuchDelegate"), 1);
}

TEST_F(ApplicationTest, ExitStatusEndsTheRunAndNotificationAnswersNeedSystem8) {
  auto d = std::make_shared<RecordingDelegate>();
  Application app(d);
  app.launch();
  EXPECT_TRUE(app.userNotificationSettingsRegistered());
  EXPECT_EQ(app.registeredNotificationTypes(), 5u);
  // This is posted after launch has posted its settings answer, so that answer is delivered before
  // the run ends. It stays the last entry because exitProcess sends no terminate notice.
  loop().performOnMain([&] { app.exitProcess(3); });
  EXPECT_EQ(app.run(), 3);
  EXPECT_EQ(d->calls.back(), "settings 5");

  host::DeviceConfig config;
  // "10.0" guards against comparing versions as text, which would put it before "8.0".
  for (const auto& [version, responds] :
       std::vector<std::pair<std::string, bool>>{{"7.1.2", false}, {"8.0", true}, {"10.0", true}}) {
    config.systemVersion = version;
    host::ScopedDeviceConfig device(config);
    EXPECT_EQ(app.respondsToRegisterUserNotificationSettings(), responds) << version;
  }
}

// Parts are compared as numbers, so 8.10 is above 8.3 because 10 > 3, and a missing part counts as
// zero, so 8.3.0 equals 8.3.
TEST(VersionCompareTest, ComparesNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  for (const Case& c : {Case{"8.2.1", "8.3", -1}, Case{"8.3", "8.3", 0}, Case{"8.3.0", "8.3", 0},
                        Case{"10.0", "8.3", 1}, Case{"8.10", "8.3", 1}, Case{"9", "8.3", 1},
                        Case{"12.0", "3.0", 1}, Case{"3.1", "3.10", -1}})
    EXPECT_EQ(compareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

}  // namespace
