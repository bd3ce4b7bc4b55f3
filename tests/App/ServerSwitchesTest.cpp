// The six server switches: dates decide, defaults fill, the reply's last word wins, and
// the device-id request follows the hardware-address switch.
#include <gtest/gtest.h>

#include "App/CoreIdentity.h"
#include "App/ServerSwitches.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;

class ServerSwitches : public onlinetest::OnlineCoreTest {};

TEST_F(ServerSwitches, DefaultsBeforeAnyReplyAndFromAnEmptyReply) {
  EXPECT_TRUE(IsSendMacAddressOn());
  EXPECT_FALSE(IsHalvexLoginDisabled());
  EXPECT_FALSE(IsHalvexAutoLoginDisabled());
  EXPECT_FALSE(IsHalvexUIDisabled());
  EXPECT_FALSE(IsHalvexLogoDisabled());
  EXPECT_EQ(GetSendUDIDEntry(), nullptr);

  SetHalvexUIDisabled(true, 100.0);
  SetSendMacAddress(false, 100.0);
  clock().advance(std::chrono::seconds(1));
  StoreServerSwitches({{"resultCode", 0}, {"switchPair", json::array()}});
  EXPECT_FALSE(IsHalvexUIDisabled());
  EXPECT_TRUE(IsSendMacAddressOn());
  ASSERT_NE(GetSendUDIDEntry(), nullptr);
  EXPECT_EQ(GetSendUDIDEntry()->mData, true);
}

TEST_F(ServerSwitches, OnlyALaterDateReplacesTheHeldValue) {
  struct Step {
    bool value;
    std::optional<double> date;
    bool expected;
  } steps[] = {{true, 1000.0, true},         // first store
               {false, 1000.0, true},        // same date: kept
               {false, 999.0, true},         // earlier: kept
               {false, std::nullopt, true},  // no date while a stamp is held: kept
               {false, 1000.5, false}};      // later: replaced
  for (const auto& s : steps) {
    SetHalvexLoginDisabled(s.value, s.date);
    EXPECT_EQ(IsHalvexLoginDisabled(), s.expected);
  }
  // A first store without a date takes the value; any date replaces it.
  SetHalvexLogoDisabled(true, std::nullopt);
  EXPECT_TRUE(IsHalvexLogoDisabled());
  SetHalvexLogoDisabled(false, 1.0);
  EXPECT_FALSE(IsHalvexLogoDisabled());
}

TEST_F(ServerSwitches, TheLastNamingWinsAndTheMacHashStopsOnceTheSwitchIsOff) {
  startCore();
  // The core's timer never runs here: nothing is sent, the queue is only looked at.
  controller().StopMTXTimer();
  userInfo().m_iHWID = 77;
  StoreServerSwitches({{"switchPair",
                        {{{"switchName", "sendMacAddress"}, {"switchOn", true}},
                         {{"switchName", "halvexAutoLoginDisabled"}, {"switchOn", 1}},
                         {{"switchName", "sendmacaddress"}, {"switchOn", true}},
                         {{"switchName", "sendMacAddress"}, {"switchOn", false}}}}});
  EXPECT_FALSE(IsSendMacAddressOn());
  EXPECT_TRUE(IsHalvexAutoLoginDisabled());
  const QRLNCacheEntry* mac = GetSendMacAddressEntry();
  ASSERT_NE(mac, nullptr);
  ASSERT_TRUE(mac->mUpdateTimeStamp);
  EXPECT_EQ(QRLNCacheEntry::decode(mac->encode()).mData, false);

  controller().requestsQ.clear();
  RequestQZDeviceId(std::string("HASH1"));
  ASSERT_FALSE(controller().requestsQ.empty());
  const std::string url = controller().requestsQ.back()["url"];
  EXPECT_EQ(url.find("macHash"), std::string::npos) << url;
  // Switched on again by a later reply: the hash goes out again.
  clock().advance(std::chrono::seconds(1));
  StoreServerSwitches({{"switchPair", json::array()}});
  controller().requestsQ.clear();
  RequestQZDeviceId(std::string("HASH2"));
  EXPECT_NE(controller().requestsQ.back()["url"].get<std::string>().find("macHash=HASH2"), std::string::npos);
}

}  // namespace
