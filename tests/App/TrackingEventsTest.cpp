// The tracking recorder (sessions, the in-memory store and its eviction), the event
// database's capacity and template, and which rows a tracking post carries and deletes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/TrackingStore.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"

namespace {
using nlohmann::json;

class TrackingEvents : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    userInfo().m_iAppSellId = 1234;
    userInfo().m_QZUID = "U5";
    userInfo().m_iHWID = 77;
    controller().mFreeSpace = 1u << 30;
    controller().requestsQ.clear();
  }
  static json event(const std::string& session, int type, int step) {
    return {{"session", session},           {"eventType", std::to_string(type)},
            {"step", std::to_string(step)}, {"eventKeyType01", "0"},
            {"eventValue01", ""},           {"eventKeyType02", "0"},
            {"eventValue02", ""},           {"timestamp", "20260101_000000"}};
  }
  static std::vector<json> batch(const std::string& session, int firstStep, int n) {
    std::vector<json> out;
    for (int i = 0; i < n; ++i) out.push_back(event(session, 30000, firstStep + i));
    return out;
  }
  std::vector<int> queuedStates() {
    std::vector<int> states;
    for (const auto& r : controller().requestsQ) states.push_back(RecordInt(r, "currState"));
    return states;
  }
  size_t held() { return userInfo().m_TrackingData.size(); }
};

TEST_F(TrackingEvents, OptOutAndDisabledTypes) {
  SetUserLoggingDisabled(true);
  EXPECT_TRUE(LogServer(10000, 0, nullptr, 0, nullptr, host::nowWallMs()));
  EXPECT_EQ(held(), 0u);
  EXPECT_FALSE(GetTrackingSessionId());
  ASSERT_EQ(AdTracking::sharedInstance().events().size(), 1u);
  EXPECT_EQ(AdTracking::sharedInstance().events()[0].mType, 102);
  EXPECT_EQ(AdTracking::sharedInstance().events()[0].mName, "Launch");

  SetUserLoggingDisabled(false);
  userInfo().m_DisabledEvents = {30001};
  EXPECT_FALSE(LogServer(30001, 0, nullptr, 0, nullptr, host::nowWallMs()));
  EXPECT_EQ(held(), 0u);
  EXPECT_TRUE(GetTrackingSessionId());
  // The first event that gets past the opt-out asks for the switches once.
  EXPECT_EQ(queuedStates(), (std::vector<int>{10, 79}));
  EXPECT_TRUE(LogServer(30000, 3, "x", 0, nullptr, host::nowWallMs()));
  EXPECT_EQ(queuedStates(), (std::vector<int>{10, 79}));
  EXPECT_EQ(held(), 1u);
}

TEST_F(TrackingEvents, TheHundredAndFirstEventSpillsTheHeldOnesFirst) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(LogServer(30000, 0, i, 0, nullptr, host::nowWallMs()));
  EXPECT_EQ(held(), 100u);
  EXPECT_EQ(controller().GetCount(), 0);
  LogServer(30000, 0, 100, 0, nullptr, host::nowWallMs());
  EXPECT_EQ(controller().GetCount(), 100);
  EXPECT_EQ(held(), 1u);
  EXPECT_EQ(userInfo().m_EventsCounter["30000"], "1");
  // Steps run on across the spill.
  EXPECT_EQ(userInfo().m_TrackingData.begin().value()["step"], "101");
}

TEST_F(TrackingEvents, ASessionEndOnAFullStoreEvictsTheNewestRecordAndCountsTheOverflow) {
  LogServer(20000, 0, nullptr, 0, nullptr, host::nowWallMs());
  for (int i = 0; i < 59; ++i) LogServer(30000, 0, nullptr, 0, nullptr, host::nowWallMs());
  for (int i = 0; i < 40; ++i) LogServer(40001, 0, nullptr, 0, nullptr, host::nowWallMs());
  const std::string session = *GetTrackingSessionId();
  ASSERT_EQ(held(), 100u);
  LogServer(20000, 0, nullptr, 0, nullptr, host::nowWallMs());
  // 40001 was counted last: its 40th record made room; 70000 counts one lost event.
  EXPECT_EQ(controller().GetCount(), 0);
  EXPECT_EQ(userInfo().m_EventsCounter["40001"], "39");
  EXPECT_FALSE(userInfo().m_TrackingData.contains("40001-40-" + session));
  ASSERT_TRUE(userInfo().m_TrackingData.contains("70000-1-" + session));
  EXPECT_EQ(userInfo().m_TrackingData["70000-1-" + session]["eventValue01"], "1");
  const json& end = userInfo().m_TrackingData["20000-2-" + session];
  EXPECT_EQ(end["eventKeyType01"], "15");
  EXPECT_EQ(end["eventValue01"], "40001");
  EXPECT_EQ(held(), 101u);
  // A type first seen on a full store has nothing of its own to give: it is dropped and
  // counted.
  LogServer(20001, 0, nullptr, 0, nullptr, host::nowWallMs());
  EXPECT_EQ(userInfo().m_TrackingData["70000-1-" + session]["eventValue01"], "2");
  EXPECT_EQ(held(), 101u);
}

TEST_F(TrackingEvents, TheSessionLengthIsRecordedBeforeTheSessionEnd) {
  LogServer(30000, 0, nullptr, 0, nullptr, host::nowWallMs());
  LogServer(10004, 0, nullptr, 0, nullptr, host::nowWallMs());
  clock().setWallMs(host::nowWallMs() + 95700);
  LogServer(20000, 0, nullptr, 0, nullptr, host::nowWallMs());
  std::map<int, json> bySteps;
  for (const auto& [key, r] : userInfo().m_TrackingData.items())
    bySteps[std::stoi(r["step"].get<std::string>())] = r;
  ASSERT_EQ(bySteps.size(), 4u);
  EXPECT_EQ(bySteps[3]["eventType"], "10005");
  EXPECT_EQ(bySteps[3]["eventKeyType01"], "7");
  EXPECT_EQ(bySteps[3]["eventValue01"], "95");
  EXPECT_EQ(bySteps[4]["eventType"], "20000");
  EXPECT_EQ(bySteps[4]["eventValue01"], "10004");
  EXPECT_EQ(controller().mSessionStartedTime, 0);
}

TEST_F(TrackingEvents, SessionIdsCarryTheUserOrDeviceDigits) {
  struct Row {
    std::optional<std::string> uid;
    std::string deviceId;
    std::string expectedMiddle;  // after the 14 time digits
  } rows[] = {
      {"123456789012", "", "3456789012"},
      {"4321", "", "4321"},
      {std::nullopt, "device-zz", ""},
      {std::nullopt, "ab-000000ff", "255"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uid.value_or("device " + row.deviceId));
    userInfo().m_QZUID = row.uid;
    controller().mQZDeviceId = row.deviceId;
    controller().storeQZDeviceId(row.deviceId);
    const std::string id = StartTrackingSession();
    ASSERT_EQ(id.size(), 24u);
    std::string digits = FormatTrackingTimestamp(std::nullopt);
    digits.erase(8, 1);
    EXPECT_EQ(id.substr(0, 14), digits);
    EXPECT_EQ(id.substr(14, row.expectedMiddle.size()), row.expectedMiddle);
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(*GetTrackingSessionId(), id);
  }
}

TEST_F(TrackingEvents, StampsUseTheCalendarYear) {
  // 2024-12-30 lies in the first week of 2025; 2027-01-01 in the last week of 2026.
  EXPECT_EQ(FormatTrackingTimestamp(1735560245000LL), "20241230_120405");
  EXPECT_EQ(FormatTrackingTimestamp(1798761600000LL), "20270101_000000");
  clock().setWallMs(1735560245000LL);
  LogServer(30000, 0, nullptr, 0, nullptr, host::nowWallMs());
  EXPECT_EQ(userInfo().m_TrackingData.begin().value()["timestamp"], "20241230_120405");
  EXPECT_EQ(GetTrackingSessionId()->substr(0, 14), "20241230120405");
}

TEST_F(TrackingEvents, TheCapacityCountsRowsSoATableThatNeverEmptiesKeepsWholeSpills) {
  CoreController& c = controller();
  // 12,000 events in spills of 100, each post deleting what the one before sent: the
  // table never empties while the rowids pass 10,001.
  c.InsertEvents(batch("S0", 0, 100));
  for (int spill = 1; spill < 120; ++spill) {
    c.InsertEvents(batch("S1", spill * 100, 100));
    ASSERT_EQ(c.GetCount(), 200) << "spill " << spill;
    c.DeleteEvents(100);
  }
  EXPECT_EQ(c.GetCount(), 100);
  // At the capacity the rows held count: 9,950 held take 50 more, 10,000 take none.
  c.DeleteEvents(100);
  for (int i = 0; i < 99; ++i) c.InsertEvents(batch("S2", i * 100, 100));
  c.InsertEvents(batch("S2", 9900, 50));
  c.InsertEvents(batch("S3", 0, 100));
  EXPECT_EQ(c.GetCount(), 10000);
  EXPECT_EQ(c.SelectEvents(10001).back()["session"], "S3");
  EXPECT_EQ(c.SelectEvents(10001).back()["step"], "49");
  c.InsertEvents(batch("S4", 0, 100));
  EXPECT_EQ(c.GetCount(), 10000);
}

TEST_F(TrackingEvents, TheBundleTemplateIsCopiedPrivateAndAnEmptyFileIsReplaced) {
  CoreController& c = controller();
  EXPECT_EQ(c.GetCount(), 0);
  const std::string path = GetTrackingDatabasePath();
  EXPECT_EQ(std::filesystem::path(path).filename(), "1234_trackingdb.sqlite");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  c.InsertEvents(batch("S", 0, 3));
  EXPECT_EQ(c.GetCount(), 3);

  // A zero-length file is replaced at the first call after the next start; a file
  // without the table counts nothing and takes nothing.
  std::ofstream(path, std::ios::trunc).close();
  ResetTrackingDatabaseFlag();
  EXPECT_EQ(c.GetCount(), 0);
  c.InsertEvents(batch("S", 0, 2));
  EXPECT_EQ(c.GetCount(), 2);
  std::filesystem::remove(bundle / "res" / "trackingdb.sqlite");
  std::filesystem::remove(path);
  ResetTrackingDatabaseFlag();
  c.InsertEvents(batch("S", 0, 2));
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_TRUE(c.SelectEvents(10).empty());
}

TEST_F(TrackingEvents, RowsWrittenBeforeTheSellIdWasKnownMoveToTheNamedFile) {
  CoreController& c = controller();
  for (int unknown : {0, -1}) {
    SCOPED_TRACE(unknown);
    userInfo().m_iAppSellId = unknown;
    ResetTrackingDatabaseFlag();
    c.InsertEvents(batch("S", 0, 2));
    EXPECT_EQ(std::filesystem::path(GetTrackingDatabasePath()).filename(), "trackingdb.sqlite");
  }
  // The next start knows the sell id: the earlier rows are in its file, and none left behind.
  userInfo().m_iAppSellId = 1234;
  std::filesystem::remove(home / "Caches/1234_trackingdb.sqlite");
  ResetTrackingDatabaseFlag();
  EXPECT_EQ(c.GetCount(), 4);
  EXPECT_EQ(std::filesystem::path(GetTrackingDatabasePath()).filename(), "1234_trackingdb.sqlite");
  EXPECT_FALSE(std::filesystem::exists(home / "Caches/trackingdb.sqlite"));
}

TEST_F(TrackingEvents, EachPostDeletesExactlyTheRowsItCarriedAndNoRowGoesOutTwice) {
  CoreController& c = controller();
  c.InsertEvents(batch("S1", 0, 150));
  SetEventBatchLimit(100);
  const int postA = c.getNextRequestId();
  const json bodyA = json::parse(BuildTrackingPayload(postA));
  ASSERT_EQ(bodyA["events"].size(), 100u);
  EXPECT_EQ(bodyA["events"][0]["step"], "0");
  EXPECT_EQ(GetUnsentTrackingEventCount(), 50);

  // A flush before A's reply: the limit goes to 200, new events come in, and a second
  // post is due. It carries only the rows that A does not.
  host::device::setNetworkTypeOverride("W");
  GetNetworkType();
  const int flush = FlushTrackingEvents();
  c.InsertEvents(batch("S2", 0, 30));
  const int postB = c.getNextRequestId();
  const json bodyB = json::parse(BuildTrackingPayload(postB));
  ASSERT_EQ(bodyB["events"].size(), 80u);
  EXPECT_EQ(bodyB["events"][0]["step"], "100");
  EXPECT_EQ(GetUnsentTrackingEventCount(), 0);

  // A's success deletes its 100 rows and nothing else.
  FinishTrackingPost(postA, Event_PostEventsDone, nullptr);
  EXPECT_EQ(c.GetCount(), 80);
  // B fails: its rows stay and go with the next post.
  FinishTrackingPost(postB, Event_PostEventsError, "-3");
  EXPECT_EQ(c.GetCount(), 80);
  EXPECT_EQ(GetUnsentTrackingEventCount(), 80);
  const json bodyC = json::parse(BuildTrackingPayload(c.getNextRequestId()));
  EXPECT_EQ(bodyC["events"].size(), 80u);
  EXPECT_GE(flush, 0);
}

TEST_F(TrackingEvents, FreeSpaceBelowFiveMiBReadsAsNone) {
  // The floor itself: the host's configuration can claim any free space.
  host::DeviceConfig config;
  config.freeDiskFromSystem = false;
  config.freeDiskBytes = 5242879;
  {
    host::ScopedDeviceConfig scoped(config);
    EXPECT_EQ(GetFreeDiskSpace(), 0u);
  }
  config.freeDiskBytes = 5242880;
  host::ScopedDeviceConfig scoped(config);
  EXPECT_EQ(GetFreeDiskSpace(), 5242880u);
}

}  // namespace
