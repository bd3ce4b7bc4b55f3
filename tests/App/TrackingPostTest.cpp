#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreNetwork.h"
#include "App/CoreScheduler.h"
#include "App/ServerURLs.h"
#include "App/TrackingStore.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "support/FakeServer.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

class TrackingPost : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    CoreController& c = startCore();
    c.mFreeSpace = 1u << 30;
    userInfo().m_iHWID = 77;
    userInfo().m_QZUID = "U5";
    c.storeQZDeviceId(std::string("D1"));
    for (const char* m : {"tracking", "s2s"}) SetModuleBaseURL(m, server.baseUrl());
    RegisterGameListener([this](int e, int, const json& d) { events.push_back({e, d}); });
  }
  static json event(int type, int step) {
    return {{"session", "S1"}, {"eventType", std::to_string(type)}, {"step", std::to_string(step)},
            {"eventKeyType01", "0"}, {"eventValue01", ""}, {"eventKeyType02", "0"}, {"eventValue02", ""},
            {"timestamp", "20260101_000000"}};
  }
  std::vector<std::pair<int, json>> events;
};

TEST_F(TrackingPost, AForcedPostCarriesTheHeldEventsAndDeletesThemOnSuccess) {
  FakeServer::Reply ok;
  ok.body = R"({"resultCode":0})";
  server.reply("/tracking/api/core/logEvent", ok);
  server.reply("/s2s/api/core/postEvents", ok);
  CoreController& c = controller();
  userInfo().m_TrackingData = {{"10004-1-S1", event(10004, 1)}, {"20000-1-S1", event(20000, 2)}};
  AdTracking::sharedInstance().addAdEvent({{"type", 102}, {"name", "Launch"}});
  SetForcedEventPost(true);
  c.bForcePostEventsData = true;
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return !events.empty() && !AdTracking::sharedInstance().areThereEventsToPost(); }, 20));
  EXPECT_EQ(events[0].first, Event_PostEventsDone);
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_TRUE(userInfo().m_TrackingData.empty());
  EXPECT_FALSE(IsForcedEventPost());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const json body = json::parse(requests[0].body);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(body["uid"], "U5");
  EXPECT_EQ(body["hwId"], "77");
  EXPECT_EQ(body["deviceId"], "D1");
  ASSERT_EQ(body["events"].size(), 2u);
  EXPECT_EQ(requests[1].path, "/s2s/api/core/postEvents");
  EXPECT_EQ(json::parse(requests[1].body)["events"][0]["name"], "Launch");
}

TEST_F(TrackingPost, AFailedPostKeepsTheEventsForTheNextOne) {
  FakeServer::Reply refused;
  refused.body = R"({"resultCode":-3})";
  server.reply("/tracking/api/core/logEvent", refused);
  CoreController& c = controller();
  c.InsertEvents({event(10004, 1)});
  SetForcedEventPost(true);
  c.bForcePostEventsData = true;
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return !events.empty(); }, 20));
  EXPECT_EQ(events[0], (std::pair<int, json>{Event_PostEventsError, "-3"}));
  EXPECT_EQ(c.GetCount(), 1);
  // Without a forced post the result reaches nobody.
  events.clear();
  c.bForcePostEventsData = true;
  ASSERT_TRUE(await([&] { return server.requests().size() == 2 && c.networkObjsDict.empty(); }, 20));
  advanceMs(400);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(GetEventBatchLimit(), 100);  // set only by posts that come due by time
}

}  // namespace
