/*
 * Drives remote notifications and incoming links through the application object and checks what
 * comes out: the icon badge, the registration flags, the push token, and the records and log lines
 * of the router. The tests share process-wide state, namely the Info.plist, the device
 * configuration, the bridge records and the launch flag, so each sets what it needs before acting.
 * Registration on newer systems takes two steps, and the second happens only once the main loop
 * runs.
 */
#include "AppTestSupport.h"

namespace {

using apptest::AppTest;
using nlohmann::json;

// The cases run in order on one application, and each starts from the badge the one before left. A
// payload object with no badge key gives 0, while a badge of an unusable type, or a payload that
// is no object, leaves the number alone: the five 3s after 3.9 are that 3 surviving. Numbers too
// large for 32 bits stop at INT32_MAX.
TEST_F(AppTest, BadgeComesOnlyFromTheBadgeValue) {
  host::uikit::Application& app = makeApp();
  setPlist({{"UIRemoteNotificationType", "UIRemoteNotificationTypeBadge|Alert"}});
  struct Case {
    const char* payload;
    int badge;
  };
  app.applicationIconBadgeNumber = 42;
  for (const Case& c :
       {Case{R"({"badge": "7"})", 7}, Case{R"({"aps": {"alert": "x"}})", 0}, Case{R"({"badge": 3.9})", 3},
        Case{R"({"badge": [1]})", 3}, Case{R"({"badge": null})", 3}, Case{R"({"badge": true})", 3},
        Case{R"({"badge": false})", 3}, Case{R"({"badge": {"n": 1}})", 3},
        Case{R"({"badge": "99999999999999999999"})", INT32_MAX}, Case{R"({"badge": -2})", -2},
        Case{R"({"badge": " 12abc"})", 12}, Case{R"(["badge", 5])", 12},
        Case{R"({"badge": 1e300})", INT32_MAX}}) {
    app.receiveRemoteNotification(json::parse(c.payload));
    EXPECT_EQ(app.applicationIconBadgeNumber, c.badge) << c.payload;
  }
  // Without "Badge" in the property the badge is not touched.
  setPlist({{"UIRemoteNotificationType", "Alert"}});
  // The last case left INT32_MAX, so an ignored payload shows as that value and not as 1.
  app.receiveRemoteNotification(json::parse(R"({"badge": 1})"));
  EXPECT_EQ(app.applicationIconBadgeNumber, INT32_MAX);
}

// The words are found anywhere in the property, with or without separators: Badge is 1, Sound 2
// and Alert 4, so "BadgeAlert" gives 1 + 4 = 5.
TEST_F(AppTest, RegistrationByTypeWordsAndSystemVersion) {
  struct Case {
    const char* value;
    uint32_t mask;
  };
  for (const Case& c : {Case{"BadgeAlert", 5}, Case{"Alert, Sound and Badge", 7}, Case{"none", 0}})
    EXPECT_EQ(RuntimeAppDelegate::notificationTypeMask(c.value), c.mask) << c.value;

  host::uikit::Application& app = makeApp();
  RuntimeAppDelegate::registerForNotifications(app);  // no property: nothing
  EXPECT_FALSE(app.userNotificationSettingsRegistered() || app.remoteNotificationsRegistered());

  setPlist({{"UIRemoteNotificationType", "Badge Alert"}});
  setDevice([](host::DeviceConfig& d) { d.systemVersion = "7.1"; });
  RuntimeAppDelegate::registerForNotifications(app);
  EXPECT_FALSE(app.userNotificationSettingsRegistered());
  EXPECT_TRUE(app.remoteNotificationsRegistered());
  EXPECT_EQ(app.registeredNotificationTypes(), 5u);

  // makeApp destroys the previous application, so the earlier reference must not be used from here
  // on.
  host::uikit::Application& app8 = makeApp();
  app8.launch();  // system 7.1 still: registration at launch goes straight to remote types
  EXPECT_TRUE(app8.remoteNotificationsRegistered());
  // The launch started a MIDlet, which is ended before the next application takes this one's
  // place.
  midp::RuntimeIPhone::getInstance()->destroyCurrent(true);

  setDevice([](host::DeviceConfig& d) { d.systemVersion = "8.0"; });
  host::uikit::Application& later = makeApp();
  RuntimeAppDelegate::registerForNotifications(later);
  EXPECT_TRUE(later.userNotificationSettingsRegistered());
  EXPECT_FALSE(later.remoteNotificationsRegistered());
  loop().runPending();  // the settings answer asks for remote registration
  EXPECT_TRUE(later.remoteNotificationsRegistered());

  // The token is kept as its two raw bytes, not as hex text.
  later.deliverDeviceToken({0xAB, 0x01});
  EXPECT_EQ(midp::RuntimeIPhone::getInstance()->getPushToken(), std::string("\xAB\x01", 2));
  EXPECT_EQ(appbridges::records().back().kind, "pushToken");
}

TEST_F(AppTest, LaunchWithAPayloadSetsTheFlagAndRegistersNothing) {
  setPlist({{"UIRemoteNotificationType", "Badge"}});
  // The flag is static and outlives the application, so it is cleared before the launch and again
  // at the end.
  midp::RuntimeIPhone::setLaunchedFromNotification(false);
  host::uikit::Application& app = makeApp();
  const json options = {{host::uikit::kLaunchOptionsRemoteNotificationKey, {{"badge", 4}}}};
  app.launch(&options);
  EXPECT_TRUE(midp::RuntimeIPhone::wasLaunchedFromNotification());
  EXPECT_EQ(app.applicationIconBadgeNumber, 4);
  // Running the loop gives a delayed registration its chance to appear before the check that there
  // was none.
  loop().runPending();
  EXPECT_FALSE(app.userNotificationSettingsRegistered() || app.remoteNotificationsRegistered());
  midp::RuntimeIPhone::setLaunchedFromNotification(false);
}

TEST_F(AppTest, IncomingURLsReachTheRouterAsPathsOnly) {
  host::uikit::Application& app = makeApp();
  struct Case {
    const char* url;
    const char* routed;  // null: nothing routed
  };
  testsupport::LogCapture log;
  for (const Case& c : {Case{"qz1234://store/", "/store/"}, Case{"qz1234://options/", "/options/"},
                        Case{"qz1://a://b", "/a://b"}, Case{"qz1://x\n\x1b[2J", "/x\n\x1b[2J"},
                        Case{"qz1234://store/?password=x&token=y#sid=z", "/store/?password=x&token=y#sid=z"},
                        Case{"store/", nullptr}, Case{"", nullptr}}) {
    appbridges::clearRecords();
    EXPECT_TRUE(app.openURL(c.url));  // answers YES in every case
    if (c.routed) {
      ASSERT_EQ(appbridges::records().size(), 1u) << c.url;
      EXPECT_EQ(appbridges::records()[0].value, c.routed);
    } else {
      EXPECT_TRUE(appbridges::records().empty()) << c.url;
    }
  }
  EXPECT_TRUE(log.contains("incoming URL path \"/store/\" routed to store"));
  // The router gets the whole link; the log only the names of its values.
  EXPECT_TRUE(log.contains("incoming URL path \"/store/?password=***&token=***#sid=***\" routed to store"));
  for (const char* secret : {"password=x", "token=y", "sid=z"}) EXPECT_FALSE(log.contains(secret)) << secret;
  // Control characters of a link are logged escaped, never raw.
  EXPECT_TRUE(log.contains("/x\\x0A\\x1B[2J"));
  EXPECT_FALSE(log.contains("\x1b"));

  // A long link reaches the router whole; each log line keeps its start and its length.
  const std::string longLink = "qz1234://store/" + std::string(100000, 'w');
  appbridges::clearRecords();
  testsupport::LogCapture longLog;
  app.openURL(longLink.c_str());
  ASSERT_EQ(appbridges::records().size(), 1u);
  // The 7 characters of "/store/" and 100000 of filler; the scheme is not counted.
  EXPECT_EQ(appbridges::records()[0].value.size(), 100007u);
  EXPECT_TRUE(longLog.contains("incoming URL path \"/store/www")) << longLog.joined().substr(0, 300);
  EXPECT_TRUE(longLog.contains("... (100007 bytes)\" routed to store"));
  for (const std::string& line : longLog.lines()) EXPECT_LT(line.size(), 1000u) << line.substr(0, 100);
}

}  // namespace
