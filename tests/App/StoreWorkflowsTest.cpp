/*
 * Runs the store's item list calls and the install ownership report against a fake HTTP server,
 * from the first call to the event a listener receives. A caller gets a request id at once, the
 * chained request behind it makes its own server calls, and the result comes back under that first
 * id. The fixture's game listener appends to a vector, which the tests wait on and clear between
 * steps. Cache hits are set up by writing the last update time into the user info.
 */
#include <gtest/gtest.h>

#include "App/ChainedRequests/CRDidInstallApp.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "App/ServiceFunctions.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "online/social/QZMTX_KORVAData.h"
#include "support/FakeServer.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

constexpr int kDidInstallAppDone = 52, kDidInstallAppError = 53;

FakeServer::Reply StoreJson(const json& body) { return onlinetest::JsonReply(body); }

class StoreWorkflows : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    CoreController& c = startKnownCore({"product", "drm", "user"});
    // Registered before the timer starts, so no event of a timed pass can arrive unrecorded.
    RegisterGameListener([this](int e, int r, const json& d) { events.push_back({e, r, d}); });
    c.StartMTXTimer();
  }
  size_t queued(int state) {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& r : controller().requestsQ) n += RecordInt(r, "currState") == state;
    return n;
  }
  struct Seen {
    int event;
    int requestId;
    json data;
  };
  std::vector<Seen> events;
};

TEST_F(StoreWorkflows, TheProductListWaitsForItsDescriptorPacksDownloadedTogether) {
  const std::string base = server.baseUrl();
  // The three items take different paths: 11 has a pack that downloads, 12 one that answers 404,
  // and 13 brings its pack inside the answer. Two downloads are therefore expected, not three.
  server.reply(
      "/product/api/core/getAvailableItems",
      StoreJson({{"resultCode", 0},
                 {"productData",
                  {{{"sellId", 11},
                    {"title", "Sofa"},
                    {"packUrl", base + "/packs/a"},
                    {"categories", "3,7"},
                    {"free", true},
                    {"released", "20251231"}},
                   {{"sellId", 12}, {"title", "Lamp"}, {"packUrl", base + "/packs/b"}, {"free", true}},
                   {{"sellId", 13}, {"title", "Rug"}, {"binaryPack", "aW5saW5l"}, {"free", true}}}}}));
  FakeServer::Reply pack;
  pack.contentType = "application/octet-stream";
  pack.body = "PACK-A";
  server.reply("/packs/a", pack);
  FakeServer::Reply missing;
  missing.status = 404;
  server.reply("/packs/b", missing);

  const int id = GetAvailableItems(true);
  // Both downloads are queued by one pass of the workflow, before either is sent.
  ASSERT_TRUE(await([&] { return queued(13) == 2; }));
  // Asserted rather than expected, because the lines below index events[0].
  ASSERT_TRUE(await([&] { return !events.empty(); }));
  ASSERT_EQ(events.size(), 1u);  // the downloads' own events went to the workflow
  EXPECT_EQ(events[0].event, 7);
  EXPECT_EQ(events[0].requestId, id);
  const json& items = events[0].data;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["sellId"], 11);
  EXPECT_EQ(items[0]["binaryPack"], "PACK-A");
  EXPECT_FALSE(items[1].contains("binaryPack"));  // its download failed
  EXPECT_EQ(items[2]["binaryPack"], "inline");
  EXPECT_EQ(server.requestCount("/packs/a"), 1u);
  EXPECT_EQ(server.requestCount("/packs/b"), 1u);
  // The "3,7" of item 11 is split at the comma, and the numeric sellId is listed as a string.
  EXPECT_EQ(GetCategoryItemLists().at("3"), (std::vector<std::string>{"11"}));
  // Items 12 and 13 have no release date and still count as new.
  EXPECT_EQ(GetCategoryItemLists().at("new").size(), 3u);
  // The finished chain has left the manager, and neither it nor its downloads leave a network
  // request behind.
  EXPECT_EQ(ChainedRequestManager::getInstance().count(), 0u);
  EXPECT_TRUE(controller().networkRequests.empty());

  // The same list again: the pack held is not fetched again, the missing one is.
  events.clear();
  GetAvailableItems(true);
  ASSERT_TRUE(await([&] { return !events.empty(); }));
  EXPECT_EQ(events[0].data[0]["binaryPack"], "PACK-A");
  EXPECT_EQ(server.requestCount("/packs/a"), 1u);
  EXPECT_EQ(server.requestCount("/packs/b"), 2u);
  EXPECT_EQ(GetCategoryItemLists().at("new").size(), 3u);  // nothing counted twice

  // Within the cache time the list comes from the cache, without a request.
  events.clear();
  // The update time is kept in seconds while the clock gives milliseconds, hence the division.
  // Setting it to the present makes the held list fresh.
  userInfo().m_ItemsLastUpdatedTime = clock().wallMs() / 1000.0;
  // Taken before the call, so an equal count afterwards proves that neither the list nor the
  // missing pack was requested.
  const size_t asked = server.requests().size();
  GetAvailableItems(true);
  ASSERT_TRUE(await([&] { return !events.empty(); }, 2));
  EXPECT_EQ(events[0].data.size(), 3u);
  EXPECT_EQ(server.requests().size(), asked);
}

// With no packUrl there is no download whose completion could move the workflow on, so it has to
// reach the final event by itself.
TEST_F(StoreWorkflows, AnEmptyPackListGoesStraightOnToTheItemList) {
  server.reply("/product/api/core/getAvailableItems",
               StoreJson({{"resultCode", 0}, {"productData", {{{"sellId", 11}, {"title", "Sofa"}}}}}));
  const int id = GetAvailableItems(true);
  ASSERT_TRUE(await([&] { return !events.empty(); }));
  EXPECT_EQ(events[0].event, 7);
  EXPECT_EQ(events[0].requestId, id);
  EXPECT_EQ(events[0].data.size(), 1u);
}

TEST_F(StoreWorkflows, TheStoreScreensGetTheirItemListsOnTheirOwnListener) {
  json products = json::array();
  // The day is padded to two digits, so item 9 gets 20250109 and item 10 gets 20250110. Items 3,
  // 6, 9 and 12 are the ones in category 3.
  for (int i = 1; i <= 12; ++i)  // released on days 1..12 of January; every third in category 3
    products.push_back({{"sellId", 100 + i},
                        {"categories", i % 3 == 0 ? "3,9" : "4"},
                        {"free", true},
                        {"released", i < 10 ? "2025010" + std::to_string(i) : "202501" + std::to_string(i)}});
  server.reply("/product/api/core/getAvailableItems",
               StoreJson({{"resultCode", 0}, {"productData", products}}));
  std::vector<Seen> store;
  // The 1 is the listener's number. The calls below pass the same number as their last argument,
  // which is what routes their results here and not to the game listener.
  RegisterEventListener([&](int e, int r, const json& d) { store.push_back({e, r, d}); }, 1);
  auto sellIds = [](const json& items) {
    std::vector<int> v;
    for (const auto& i : items) v.push_back(i["sellId"]);
    return v;
  };

  const int first = GetItemsInCategoryForListener(std::string("3"), false, 1);
  // Nothing is cached yet, so this first call is the one that goes to the server.
  ASSERT_TRUE(await([&] { return !store.empty(); }));
  EXPECT_EQ(store[0].requestId, first);
  EXPECT_EQ(sellIds(store[0].data), (std::vector<int>{103, 106, 109, 112}));

  // Answered from the cache, still on the store's listener: the ten newest, in the
  // server's order.
  userInfo().m_ItemsLastUpdatedTime = clock().wallMs() / 1000.0;
  const int newest = GetNewItemsForListener(false, 1);
  ASSERT_TRUE(await([&] { return store.size() == 2; }, 2));
  EXPECT_EQ(store[1].requestId, newest);
  // Of the twelve release days the two oldest drop out, which are items 101 and 102.
  EXPECT_EQ(sellIds(store[1].data), (std::vector<int>{103, 104, 105, 106, 107, 108, 109, 110, 111, 112}));
  GetAllItemsForListener(false, 1);  // nothing is owned
  // An empty result is still delivered as an event, so the listener's count reaches three.
  ASSERT_TRUE(await([&] { return store.size() == 3; }, 2));
  EXPECT_TRUE(store[2].data.empty());
  EXPECT_TRUE(events.empty());  // nothing reached the game
  EXPECT_EQ(server.requestCount("/product/api/core/getAvailableItems"), 1u);
}

TEST_F(StoreWorkflows, TheInstallReportAnswersWhetherTheUserOwnsTheGame) {
  json games = {{"U5", {1001, 3003}}, {"U7", {4004}}};
  int code = 0;
  // The handler captures by reference and reads the code at each request, so a case changes the
  // server's answer just by assigning it.
  server.route("/drm/api/core/getOwnedGamesById", [&](const FakeServer::Request&) {
    return StoreJson(code == 0 ? json{{"resultCode", 0}, {"games", games}} : json{{"resultCode", code}});
  });
  // On success the data is "1" for an owned game and "0" otherwise. The two failures differ: -5
  // surfaces as the general server error with null data, while -20001 comes back as the report's
  // own error event with the code as text.
  struct Case {
    const char* user;
    const char* sellId;
    int code;
    int event;
    json data;
  } cases[] = {{"U5", "3003", 0, kDidInstallAppDone, "1"},
               {"U5", "4004", 0, kDidInstallAppDone, "0"},
               {"U9", "3003", 0, kDidInstallAppDone, "0"},      // no entry for the user
               {"U5", "3003", -5, Event_ServerError, nullptr},  // the server's own error
               {"U5", "3003", -20001, kDidInstallAppError, "-20001"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.user) + " " + k.sellId + " " + std::to_string(k.code));
    events.clear();
    code = k.code;
    userInfo().m_QZUID = k.user;
    auto report = std::make_shared<CRDidInstallApp>(k.sellId);
    const int id = controller().getNextRequestId();
    // Ties the report to the caller's id and its two result events before the manager gets it, so
    // even the first result is labelled correctly.
    report->initOriginalRequestId(id, kDidInstallAppDone, kDidInstallAppError);
    ChainedRequestManager::getInstance().addChainedRequest(report);
    ASSERT_TRUE(await([&] { return !events.empty(); }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, k.event);
    EXPECT_EQ(events[0].requestId, id);
    EXPECT_EQ(events[0].data, k.data);
    // Network requests are keyed by the id as text; none may remain under the caller's id.
    EXPECT_EQ(controller().networkRequests.count(std::to_string(id)), 0u);
  }
  // No case runs as U7, so this shows that the answer's whole ownership map is stored and not just
  // the current user's entry.
  EXPECT_EQ(QZMTX_KORVAData::getInstance().getGamesOwned("U7"), (json{4004}));
  EXPECT_EQ(server.requests().front().target.find("uid=U5") != std::string::npos, true);
}

TEST_F(StoreWorkflows, ServiceLevelEventsEndTheInstallReport) {
  // An unavailable server ends it with 57; a server error of the identity service with 37.
  for (int event : {Event_ServerUnavailable, Event_HalvexServerError, Event_ServerError}) {
    SCOPED_TRACE(event);
    events.clear();
    controller().pausePendingRequests();  // the call stays queued
    auto report = std::make_shared<CRDidInstallApp>("3003");
    const int id = controller().getNextRequestId();
    report->initOriginalRequestId(id, kDidInstallAppDone, kDidInstallAppError);
    ChainedRequestManager::getInstance().addChainedRequest(report);
    // Gives the manager time to start the report, which then issues its inner call and notes that
    // call's id.
    advanceMs(160);
    ASSERT_GE(report->m_PendingRequestId, 0);
    // The event is addressed to the inner call's id. The report has to recognise it and answer
    // under the caller's id, which is checked below.
    DispatchEvent(event, report->m_PendingRequestId, nullptr, false);
    advanceMs(160);
    ASSERT_EQ(events.size(), 1u);
    // Three inputs give two outcomes: unavailability passes through unchanged, and both kinds of
    // server error come out as Event_ServerError.
    EXPECT_EQ(events[0].event,
              event == Event_ServerUnavailable ? Event_ServerUnavailable : Event_ServerError);
    EXPECT_EQ(events[0].requestId, id);
    EXPECT_TRUE(events[0].data.is_null());
    // The paused call was never sent, so it is removed before the next round queues its own.
    controller().requestsQ.clear();
  }
}

}  // namespace
