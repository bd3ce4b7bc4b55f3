/*
 * Checks how the core controller turns text into other forms: base64, URL escapes, hashed and
 * generated device ids, scrubbed log lines and launch links. The Encodings fixture starts the core
 * in SetUp, so its tests go straight to controller(). Device ids depend on process-wide overrides
 * for the hardware address and UUID generator, which a test installs before asking for an id.
 * LaunchLinks starts the core itself, then follows a URL either into an in-game event or out to
 * the installed opener.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/HandleLaunchURL.h"
#include "OnlineTestSupport.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/Directories.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class Encodings : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
  }
};

// Characters outside the alphabet are skipped, so "Q*U\nJ@D" reads as QUJD and gives ABC. Padding
// ends the input: in "QUJDRA==trailing" the groups QUJD and RA== give ABCD and the rest is
// ignored. An unpadded remainder is dropped, which is why "QQ" gives nothing while "QQ==" gives A.
// A missing string decodes like an empty one.
TEST_F(Encodings, LenientBase64) {
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {{"QQ==", "A"},       {"QUI=", "AB"},   {"QUJD", "ABC"},
               {"QQ", ""},          {"QU JD", "ABC"}, {"QUJDRA==trailing", "ABCD"},
               {"Q*U\nJ@D", "ABC"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(controller().base64DataFromString(std::string(c.text)), c.bytes) << c.text;
  EXPECT_EQ(controller().base64DataFromString(std::nullopt), "");
}

TEST_F(Encodings, UrlEncodingAndDecoding) {
  CoreController& c = controller();
  EXPECT_EQ(c.stringURLEncode("a b&c"), "a%20b%26c");
  // The second argument lists characters to leave as they are: & survives here, while the space is
  // still escaped.
  EXPECT_EQ(c.stringURLEncode("a b&c", std::string("&")), "a%20b&c");
  EXPECT_EQ(c.stringURLEncode("$&+,/:;=?@ \t#<>\"\n"), "%24%26%2B%2C%2F%3A%3B%3D%3F%40%20%09%23%3C%3E%22%0A");
  // Escaping works on UTF-8 bytes, so é becomes the two escapes %C3%A9.
  EXPECT_EQ(c.stringURLEncode("100% é"), "100%25%20%C3%A9");
  EXPECT_EQ(c.stringURLEncode("x", std::string()), "x");
  EXPECT_EQ(c.stringURLDecode("a%20b%26c"), "a b&c");
  EXPECT_EQ(c.stringURLDecode("%C3%A9%2f"), "\xC3\xA9/");
  EXPECT_EQ(c.stringURLDecode("%2524"), "$");  // escaped twice over, decoded twice
  // A percent sign without two hex digits after it stays as it is instead of failing the whole
  // string.
  EXPECT_EQ(c.stringURLDecode("50%"), "50%");
  // Unlike stringURLEncode, this takes a whole URL: its delimiters keep their meaning and just the
  // space is escaped.
  EXPECT_EQ(PercentEscapeURLText("http://h/p?a=b c#f"), "http://h/p?a=b%20c#f");
}

TEST_F(Encodings, HashedAndGeneratedDeviceIdentifiers) {
  CoreController& c = controller();
  testsupport::LogCapture log;
  // This is the standard SHA-256 test vector for "abc", in lowercase hex. The result is a one-way
  // digest, despite the method's name.
  EXPECT_EQ(c.encryptData("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  host::device::setHardwareAddressOverride(
      std::optional<std::array<uint8_t, 6>>(std::array<uint8_t, 6>{2, 0, 0, 0, 0, 0xAB}));
  // Each byte is printed as two uppercase hex digits, so 2 becomes 02. The flag chooses between
  // this text and its hash.
  EXPECT_EQ(c.getMACAddress(false), "02-00-00-00-00-AB");
  EXPECT_EQ(c.getMACAddress(true), c.encryptData("02-00-00-00-00-AB"));
  host::device::setHardwareAddressOverride(std::optional<std::array<uint8_t, 6>>());
  // With no address the hashed form is empty too, not the digest of an empty string, so callers
  // can tell that there is none.
  EXPECT_EQ(c.getMACAddress(true), "");

  host::device::setUuidGenerator([] { return std::string("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"); });
  const std::string id = c.getRandomDeviceId();
  // A fixed 12-character prefix is followed by the UUID without its hyphens: 12 + 32 = 44
  // characters. The id is also stored in the user info.
  EXPECT_EQ(id, "233533342F2D0F1E2D3C4B5A49788695A4B3C2D1E0F0");
  EXPECT_EQ(id.size(), 44u);
  EXPECT_EQ(userInfo().m_DeviceId, id);
  // Once the fixed generator is removed the digits can't be predicted, so the checks fall back to
  // length and prefix.
  host::device::setUuidGenerator(nullptr);
  const std::string random = c.getRandomDeviceId();
  EXPECT_EQ(random.size(), 44u);
  EXPECT_EQ(random.rfind("233533342F2D", 0), 0u);

  // Each of these identifies the installation: the debug lines say only that they exist.
  c.mQZDeviceId = "QZ-SECRET-7";
  EXPECT_EQ(GetQZDeviceId(), "QZ-SECRET-7");
  EXPECT_TRUE(log.contains("QRLN::Device MAC Address: ***")) << log.joined();
  EXPECT_TRUE(log.contains("QRLN::QZ Device ID: ***")) << log.joined();
  EXPECT_TRUE(log.contains("QRLN::Custom Device Id: ***")) << log.joined();
  // The list holds the UUID both with and without hyphens, and the address both plain and hashed,
  // because a leak in either form would identify the device.
  for (const std::string& id :
       {std::string("02-00-00-00-00-AB"), c.encryptData("02-00-00-00-00-AB"),
        std::string("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"), std::string("QZ-SECRET-7"),
        std::string("0F1E2D3C4B5A49788695A4B3C2D1E0F0"), random})
    EXPECT_FALSE(log.contains(id)) << id << "\n" << log.joined();
}

TEST_F(Encodings, ServerDeviceIdCache) {
  CoreController& c = controller();
  EXPECT_FALSE(c.getCachedQZDeviceId());
  // An empty id counts as no id: storing it must leave the member unset.
  c.storeQZDeviceId(std::string(""));
  EXPECT_FALSE(c.mQZDeviceId);
  c.storeQZDeviceId(std::string("QZ-42"));
  EXPECT_EQ(c.getCachedQZDeviceId(), "QZ-42");
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/QZDeviceId"));
  // Removal has to clear the member as well as the cached copy, or the old id would live on in
  // memory.
  c.removeCachedQZDeviceId();
  EXPECT_FALSE(c.mQZDeviceId);
  EXPECT_FALSE(c.getCachedQZDeviceId());
}

TEST_F(Encodings, MissingUrlSchemeIsRefusedOutsideDebugBuilds) {
  CoreController& c = controller();
  EXPECT_TRUE(c.checkURLSchemes(1001, 2002));
  // The same id may be passed twice; one defined scheme then satisfies both arguments.
  EXPECT_TRUE(c.checkURLSchemes(1001, 1001));
  testsupport::LogCapture log;
  EXPECT_FALSE(c.checkURLSchemes(1001, 3003));
  EXPECT_TRUE(log.contains("qz3003 URL scheme is not defined in Info.plist"));
  // Here the first argument lacks its scheme, which shows that both positions are checked.
  EXPECT_FALSE(c.checkURLSchemes(4004, 2002));
  EXPECT_TRUE(log.contains("qz4004 URL scheme is not defined in Info.plist."));
}

TEST_F(Encodings, MissingUrlSchemeStopsADebugBuild) {
  // In this style the child process runs the test again from its start, so SetUp also happens
  // there. GoogleTest restores its own flags after the test, but the fatal-check switch below must
  // be put back by hand.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetConfigurationChecksFatal(true);
  EXPECT_DEATH(controller().checkURLSchemes(1001, 3003), "qz3003 URL scheme is not defined");
  SetConfigurationChecksFatal(false);
}

// A value in a query ends at & or #, and a quoted JSON value at its closing quote, so the comma
// and escaped quote inside p,\"w are hidden with the rest. Near misses such as uid and sellid keep
// their values.
TEST_F(Encodings, DebugLogRedactsSensitiveValues) {
  struct Case {
    const char* text;
    const char* scrubbed;
  } cases[] = {
      {"URL: http://h/a?user=x&password=secret&next=1", "URL: http://h/a?user=x&password=***&next=1"},
      {"?authToken=abc#frag", "?authToken=***#frag"},
      {"BODY: {\"email\":\"e\",\"password\":\"p,\\\"w\",\"newPassword\":\"n\",\"old_password\":\"o\"}",
       "BODY: {\"email\":\"e\",\"password\":\"***\",\"newPassword\":\"***\",\"old_password\":\"***\"}"},
      {"{\"encryptedToken\": \"t\", \"tk_session_key\":12, \"n\":{\"sessionKey\":\"s\"}}",
       "{\"encryptedToken\": \"***\", \"tk_session_key\":***, \"n\":{\"sessionKey\":\"***\"}}"},
      {"KEY: tk_auth_params :: VALUE: a=b", "KEY: tk_auth_params :: VALUE: ***"},
      {"udidHash: 0123", "udidHash: ***"},
      {"udidHash=ab&uid=5", "udidHash=***&uid=5"},
      // Values that identify the device or its installation.
      {"URL: http://h/m?qzdeviceid=D1&macHash=9f&vendorID=V-2&deviceId=7&sellid=3",
       "URL: http://h/m?qzdeviceid=***&macHash=***&vendorID=***&deviceId=***&sellid=3"},
      {"BODY: {\"macAddress\":\"02:00:00:aa:bb:cc\",\"udid\":\"u1\",\"udidHash\":\"h\",\"event\":4}",
       "BODY: {\"macAddress\":\"***\",\"udid\":\"***\",\"udidHash\":\"***\",\"event\":4}"},
      {"plain text: nothing", "plain text: nothing"},
      {"URL: http://h/a?email=player@example.com&password=x", "URL: http://h/a?email=***&password=***"},
      {"email=player%40example.com&x=1", "email=***&x=1"},
      {"result: {\"userInfo\":{\"email\":\"ann.b+1@mail.example.org\"}}", "result: {\"userInfo\":{\"email\":\"***\"}}"},
      {"at @home, a@b and @", "at @home, a@b and @"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScrubSensitiveText(c.text), c.scrubbed) << c.text;
  testsupport::LogCapture log;
  // The logger scrubs before it writes, so callers can pass a raw URL.
  QRLNLog("URL: http://h/a?password=hunter2");
  EXPECT_TRUE(log.contains("QRLN::URL: http://h/a?password=***"));
  EXPECT_FALSE(log.contains("hunter2"));
}

class LaunchLinks : public OnlineCoreTest {};

TEST_F(LaunchLinks, OwnSchemeBecomesTheInGameEventAndOthersGoOut) {
  startCore();
  // The sell id decides which scheme is the game's own: 2002 makes it qz2002.
  userInfo().m_iAppSellId = 2002;
  std::vector<std::pair<int, json>> events;
  RegisterEventListener(
      [&](int e, int r, const json& d) {
        EXPECT_EQ(r, 0);
        events.emplace_back(e, d);
      },
      0);
  EXPECT_FALSE(HandleLaunchURL("https://example.org/none"));  // no opener installed
  std::vector<std::string> opened;
  SetExternalURLOpener([&](const std::string& u) {
    opened.push_back(u);
    // The opener's answer becomes the result of HandleLaunchURL, so the qzhalvex link below
    // returns false although it was handed over.
    return u.rfind("https:", 0) == 0;
  });
  // An empty URL counts as handled but causes neither an event nor an opener call, as the totals
  // below show.
  EXPECT_TRUE(HandleLaunchURL(""));
  EXPECT_TRUE(HandleLaunchURL("qz2002://store/12"));
  EXPECT_FALSE(HandleLaunchURL("qzhalvex://friends/myfriends"));
  EXPECT_TRUE(HandleLaunchURL("https://example.org/x"));
  EXPECT_TRUE(HandleLaunchURL("options"));
  SetExternalURLOpener(nullptr);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, Event_HandleInGameURL);
  EXPECT_EQ(events[0].second, "/store/12");
  EXPECT_EQ(events[1].second, "options");
  EXPECT_EQ(opened, (std::vector<std::string>{"qzhalvex://friends/myfriends", "https://example.org/x"}));
}

}  // namespace
