/*
 * Checks how recorded tracking events reach the server and how the SQLite store behind them
 * behaves. Events held in memory or in the database go out in a timed post; success deletes them
 * and a refusal leaves them for a later post. Ad events travel in a separate post to another
 * service. The store tests call the controller directly, without starting the timer, and cover row
 * order, survival across a restart and the bundled template database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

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
    startKnownCore({"tracking", "s2s"}).storeQZDeviceId(std::string("D1"));
    // The request id is dropped because these tests compare just the event and its data.
    RegisterGameListener([this](int e, int, const json& d) { events.push_back({e, d}); });
  }
  // Numbers are given as strings, the form in which rows also come back from the database, so a
  // selected row can be compared whole with the one inserted.
  static json event(int type, int step) {
    return {{"session", "S1"},
            {"eventType", std::to_string(type)},
            {"step", std::to_string(step)},
            {"eventKeyType01", "0"},
            {"eventValue01", ""},
            {"eventKeyType02", "0"},
            {"eventValue02", ""},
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
  // Both events start in memory, none in the database. A key joins type, count within that type
  // and session, so both counts are 1 while the steps run 1 and 2.
  userInfo().m_TrackingData = {{"10004-1-S1", event(10004, 1)}, {"20000-1-S1", event(20000, 2)}};
  AdTracking::sharedInstance().trackAppStart(102, "Launch");
  SetForcedEventPost(true);
  // Set before the timer starts, so the post is already due on the first pass.
  c.bForcePostEventsData = true;
  c.StartMTXTimer();
  // Waits for both posts: the tracking result arrives as an event, while the ad post shows only by
  // its queue becoming empty.
  ASSERT_TRUE(
      await([&] { return !events.empty() && !AdTracking::sharedInstance().areThereEventsToPost(); }, 20));
  EXPECT_EQ(events[0].first, Event_PostEventsDone);
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_TRUE(userInfo().m_TrackingData.empty());
  // The forced mark is used up by the post, so a later one is not forced unless it is set again.
  EXPECT_FALSE(IsForcedEventPost());

  const auto requests = server.requests();
  // The order matters below: the tracking post is first and the ad post second.
  ASSERT_EQ(requests.size(), 2u);
  const json body = json::parse(requests[0].body);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(body["uid"], "U5");
  EXPECT_EQ(body["hwId"], "77");
  EXPECT_EQ(body["deviceId"], "D1");
  ASSERT_EQ(body["events"].size(), 2u);
  EXPECT_EQ(requests[1].path, "/s2s/api/core/postEvents");
  const json adBody = json::parse(requests[1].body);
  ASSERT_EQ(adBody["adEvents"].size(), 1u);
  EXPECT_EQ(adBody["adEvents"][0]["eventType"], "102");
  EXPECT_EQ(adBody["adEvents"][0]["eventName"], "Launch");
  EXPECT_EQ(adBody["deviceId"], "D1");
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
  // The server's result code reaches the listener as text.
  EXPECT_EQ(events[0], (std::pair<int, json>{Event_PostEventsError, "-3"}));
  EXPECT_EQ(c.GetCount(), 1);
  // Without a forced post the result reaches nobody.
  events.clear();
  // This time only the post itself is requested; SetForcedEventPost is not called again.
  c.bForcePostEventsData = true;
  // No event announces the end of this post, so the test waits for the second request and for the
  // network objects to be gone.
  ASSERT_TRUE(await([&] { return server.requests().size() == 2 && c.networkObjsDict.empty(); }, 20));
  // Leaves time for a late event, without which the emptiness check could pass too early.
  advanceMs(400);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(GetEventBatchLimit(), 1);  // the number of events the last post carried
}

TEST_F(TrackingPost, TheEventStoreKeepsItsOrderAndOutlivesTheCore) {
  CoreController& c = controller();
  // The sell id becomes part of the database file name, so it is set before the first insert.
  userInfo().m_iAppSellId = 1001;
  c.InsertEvents({event(30, 2), event(10, 1), event(20, 1)});
  json other = event(40, 1);
  other["session"] = "S0";
  c.InsertEvents({other});
  EXPECT_TRUE(std::filesystem::exists(home / "Caches/1001_trackingdb.sqlite"));
  EXPECT_EQ(c.GetCount(), 4);
  // By session, then step, then the order of insertion.
  auto types = [](const std::vector<json>& events) {
    std::vector<std::string> v;
    for (const auto& e : events) v.push_back(e["eventType"]);
    return v;
  };
  // Type 40 comes first although inserted last, because S0 sorts before S1. Within S1, types 10
  // and 20 share step 1 and keep their insertion order, and 30 follows with step 2.
  EXPECT_EQ(types(c.SelectEvents(10)), (std::vector<std::string>{"40", "10", "20", "30"}));
  EXPECT_EQ(c.SelectEvents(1)[0], other);
  // Deletion follows the same order as selection, so the two rows removed are 40 and 10.
  c.DeleteEvents(2);
  EXPECT_EQ(types(c.SelectEvents(10)), (std::vector<std::string>{"20", "30"}));

  // A new start of the core finds the events of the last run.
  ResetOnlineCoreForTesting();
  CheckMTXController();
  // Set again before the first database call, so the restarted core opens the same file.
  userInfo().m_iAppSellId = 1001;
  EXPECT_EQ(controller().GetCount(), 2);
}

TEST_F(TrackingPost, TheBundledEmptyDatabaseIsCopiedWhenThereIsOne) {
  // The bundle's copy (here one whose table has an extra column) is the one used.
  sqlite3* db = nullptr;
  // An existing template would be opened by SQLite as it is, and creating the table a second time
  // would fail.
  std::filesystem::remove(bundle / "res/trackingdb.sqlite");
  ASSERT_EQ(sqlite3_open((bundle / "res/trackingdb.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(
                db,
                "create table trackingdb (session text, eventType integer, step integer, priority integer, "
                "eventKeyType01 integer, eventValue01 text, eventKeyType02 integer, eventValue02 text, "
                "timestamp text, marker text default 'bundled')",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // A sell id not used before has no database file yet, so the template is copied for it.
  userInfo().m_iAppSellId = 1002;
  controller().InsertEvents({event(10, 1)});
  ASSERT_EQ(sqlite3_open((home / "Caches/1002_trackingdb.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select marker from trackingdb", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The insert knows nothing of the extra column, so its default value can come only from the
  // template's table. The text belongs to the statement and is read before the finalize.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "bundled");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

}  // namespace
