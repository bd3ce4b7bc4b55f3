/*
 * Checks the warning for low disk space, from the free byte count in the device settings to the
 * alert and the end of the run. Most cases set the count and call the delegate's check directly;
 * the last lets a whole run raise the alert and answers it by script.
 */
#include "AppTestSupport.h"

namespace {

using apptest::AppTest;
using host::uikit::AlertView;

// An unknown count does not take down an alert that is already up; it takes a known, sufficient
// one.
TEST_F(AppTest, AlertBelow10240FreeBytesOnlyOnceAndGoneWhenSpaceReturns) {
  makeApp();
  struct Case {
    std::optional<uint64_t> free;
    size_t alerts;
  };
  // Each step keeps the state of the one before: the alert stays until space returns.
  for (const Case& c : {Case{10240, 0}, Case{10239, 1}, Case{0, 1}, Case{std::nullopt, 1}, Case{20000, 0}}) {
    setDevice([&](host::DeviceConfig& d) { d.freeDiskBytes = c.free; });
    delegate_->checkLowFreeSpace();
    EXPECT_EQ(AlertView::visibleAlerts().size(), c.alerts) << (c.free ? std::to_string(*c.free) : "unknown");
  }
  EXPECT_FALSE(app_->exitRequested());  // the dismissal on return never ends the run
}

TEST_F(AppTest, UnknownFreeSpaceCountsAsEnough) {
  makeApp();
  setDevice([](host::DeviceConfig& d) { d.freeDiskBytes = std::nullopt; });
  testsupport::LogCapture log;
  delegate_->checkLowFreeSpace();
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  EXPECT_TRUE(log.contains("Error Obtaining System Memory Info: Domain = "));
  EXPECT_TRUE(log.contains("counted as enough"));
}

// Regional variants are not cut down to their language: "pt" has its own title, but "pt-BR" gets
// the English one.
TEST_F(AppTest, TextsByLanguage) {
  struct Case {
    const char* language;
    const char* title;
  };
  for (const Case& c :
       {Case{"zh-Hans", "警告"}, Case{"zh-Hant", "Warning"}, Case{"pt-BR", "Warning"},
        Case{"en-GB", "Warning"}, Case{"fr", "Attention"}, Case{"pt", "Aviso"}, Case{"", "Warning"}})
    EXPECT_EQ(RuntimeAppDelegate::lowDiskSpaceTexts(c.language).first, c.title) << c.language;
}

TEST_F(AppTest, With10000FreeBytesTheEnglishAlertShowsAndOKEndsWithStatus0) {
  setDevice([](host::DeviceConfig& d) {
    d.freeDiskBytes = 10000;
    d.preferredLanguages = {"en-US"};
  });
  AppRunOptions run;
  run.frames = 500;
  run.script = parseInputScript("3 alert-button 0\n").events;
  std::string title, message;
  // Queued before the run and executed inside it. If no alert stood by then, the strings would
  // stay empty and the comparisons after RuntimeMain would fail.
  loop().performOnMain([&] {
    if (auto alert = AlertView::frontAlert()) {
      title = alert->title();
      message = alert->message();
      EXPECT_EQ(alert->tag(), RuntimeAppDelegate::kLowDiskSpaceAlertTag);
      EXPECT_EQ(alert->buttons(), std::vector<std::string>{"OK"});
    }
  });
  EXPECT_EQ(RuntimeMain(run), 0);
  EXPECT_EQ(title, "Warning");
  EXPECT_EQ(
      message,
      "Not enough memory to save your game. Please free space on your device. The application will exit.");
  // 100 frames are 1.6 s on the test's clock, against 8 s for all 500.
  EXPECT_LT(clock().nowNs(), int64_t{100} * 16'000'000);  // ended by OK, long before frame 500
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

}  // namespace
