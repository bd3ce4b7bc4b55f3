#include <gtest/gtest.h>

#include <filesystem>

#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Values.h"
#include "host/net/Digest.h"
#include "support/TestSupport.h"

namespace {
using nlohmann::json;

TEST(LooseValues, TextToNumbersAndBooleansReadLikeThePlatform) {
  struct Case {
    const char* text;
    int64_t number;
    bool flag;
  } cases[] = {{"42", 42, true},
               {"  -7xyz", -7, true},
               {"+3", 3, true},
               {"abc", 0, false},
               {"", 0, false},
               {"YES", 0, true},
               {"true", 0, true},
               {"no", 0, false},
               {"0001", 1, true},
               {"0", 0, false},
               {"99999999999999999999", INT64_MAX, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::longLongValue(json(c.text)), c.number);
    EXPECT_EQ(host::boolValue(json(c.text)), c.flag);
  }
  EXPECT_EQ(host::intValue(json(12.9)), 12);
  EXPECT_EQ(host::intValue(json(true)), 1);
  EXPECT_EQ(host::intValue(json()), 0);
  EXPECT_EQ(host::intValue(json("99999999999")), INT32_MAX);
}

TEST(LooseValues, DescriptionsFormatMissingValuesAsNull) {
  json record = {{"uid", nullptr}, {"n", 5}, {"s", "x"}, {"b", false}};
  EXPECT_EQ("uid=" + host::describeKey(record, "uid"), "uid=(null)");
  EXPECT_EQ(host::describeKey(record, "absent"), "(null)");
  EXPECT_EQ(host::describeKey(record, "n"), "5");
  EXPECT_EQ(host::describeKey(record, "s"), "x");
  EXPECT_EQ(host::describeKey(record, "b"), "0");
  EXPECT_EQ(host::describeKey(json::array(), "n"), "(null)");
}

TEST(KeyedArchives, RoundTripKeepsClassNameAndReplacesFiles) {
  testsupport::TempDir dir;
  const std::string path = (dir / "sub/archive").string();
  ASSERT_TRUE(host::archiveToFile(path, "CoreUserInfo", {{"m_QZUID", "12"}}));
  ASSERT_TRUE(host::archiveToFile(path, "QZMTX_UserInfo", {{"m_QZUID", "13"}}));
  auto back = host::unarchiveFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->className, "QZMTX_UserInfo");
  EXPECT_EQ(back->root["m_QZUID"], "13");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "sub")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);  // no temporary file left behind
  EXPECT_FALSE(host::unarchiveData("not json"));
  EXPECT_FALSE(host::unarchiveData("{\"root\":1}"));
  EXPECT_FALSE(host::unarchiveFile((dir / "missing").string()));
}

TEST(UserDefaultsFile, ValuesSurviveAReload) {
  testsupport::TempDir dir;
  const std::string path = (dir / "defaults.json").string();
  {
    host::UserDefaults d(path);
    d.setObject("FBAccessTokenKey", "tok");
    d.setObject("flag", "YES");
    ASSERT_TRUE(d.synchronize());
  }
  host::UserDefaults again(path);
  EXPECT_EQ(again.stringForKey("FBAccessTokenKey"), "tok");
  EXPECT_TRUE(again.boolForKey("flag"));
  again.removeObjectForKey("flag");
  EXPECT_TRUE(again.objectForKey("flag").is_null());
}

TEST(Notifications, ObserversGetTheirNamesOnlyAndCanLeave) {
  host::NotificationCenter center;
  std::vector<std::string> seen;
  int a = center.addObserver(
      "A", [&](const std::string& n, const json& info) { seen.push_back(n + info.dump()); });
  center.addObserver("", [&](const std::string& n, const json&) { seen.push_back("any:" + n); });
  center.post("A", {{"k", 1}});
  center.post("B");
  center.removeObserver(a);
  center.post("A");
  EXPECT_EQ(seen, (std::vector<std::string>{"A{\"k\":1}", "any:A", "any:B", "any:A"}));
}

class DateWindows : public testsupport::VirtualLoopTest {};

TEST_F(DateWindows, FormattingUsesTheCalendarYearAndWindowsFollowTheClock) {
  // 2026-12-31T23:59:58.250Z lies in week-year 2027.
  const int64_t ms = 1798761598250LL;
  EXPECT_EQ(host::formatDate(ms, "YYYYMMdd_HHmmss", true), "20261231_235958");
  EXPECT_EQ(host::formatDate(ms, "yyyy-MM-dd HH:mm:ss.SSS", true), "2026-12-31 23:59:58.250");
  const int64_t then = host::nowWallMs();
  EXPECT_TRUE(host::withinLastSeconds(then, 60));
  advanceMs(59999);
  EXPECT_TRUE(host::withinLastSeconds(then, 60));
  advanceMs(1);
  EXPECT_FALSE(host::withinLastSeconds(then, 60));
  EXPECT_FALSE(host::withinLastSeconds(0, 60));
}

TEST(Digests, KnownValues) {
  EXPECT_EQ(host::net::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(host::net::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(host::net::hexUpper(std::string("\x01\xab", 2)), "01AB");
}

TEST(DeviceNetworkFacts, OverridesAndGeneratedUuids) {
  host::device::resetDeviceNetworkOverrides();
  const std::string u = host::device::newUuidString();
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[14], '4');
  EXPECT_NE(u, host::device::newUuidString());
  host::device::setHardwareAddressOverride(
      std::optional<std::array<uint8_t, 6>>(std::array<uint8_t, 6>{2, 0, 0, 0, 0, 0}));
  EXPECT_EQ((*host::device::hardwareAddress("en0"))[0], 2);
  host::device::setCarrierInfoOverride(host::device::CarrierInfo{"1", "5", "Other"});
  EXPECT_EQ(*host::device::carrierInfo().mobileNetworkCode, "5");
  host::device::resetDeviceNetworkOverrides();
  EXPECT_FALSE(host::device::carrierInfo().mobileCountryCode);
}

// The address the online services get stands for the installation, not the machine: it
// follows the vendor identifier alone.
TEST(DeviceNetworkFacts, TheHardwareAddressComesFromTheVendorIdentifier) {
  host::device::resetDeviceNetworkOverrides();
  auto addressFor = [](const std::string& vendorId) {
    host::DeviceConfig config = host::deviceConfig();
    config.vendorId = vendorId;
    host::ScopedDeviceConfig scoped(config);
    return host::device::hardwareAddress("en0");
  };
  const auto a = addressFor("0A8E51A2-3C1B-4F6E-9D2A-7B5C3E1F0A11");
  const auto b = addressFor("5D0C7F2E-81A4-4B39-A6E0-2F9B8C4D1E22");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(addressFor("0A8E51A2-3C1B-4F6E-9D2A-7B5C3E1F0A11"), a) << "the same installation, the same address";
  EXPECT_EQ((*a)[0] & 0x03, 0x02) << "a locally administered unicast address";
  EXPECT_EQ(host::device::hardwareAddress("eth7"), host::device::hardwareAddress("en0"));
}

}  // namespace
