/*
 * Sends real HTTP exchanges to a local fake server and checks the records they leave in the
 * controller's responseQ. An exchange that runs to its end leaves one record, holding either a
 * response or an error, and awaitRecord turns the loop until it is there. Service calls come
 * first: URL parameters, methods, bodies, timeouts. Then come item downloads, which keep the bytes
 * of a broken transfer and ask for the rest by range. Size limits and the hiding of secrets in the
 * log close the set.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "support/FakeServer.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;
using testsupport::FakeServer;

// Each test has its own server and points the "user" service at it, so ordinary requests there
// count as service URLs. Exchanges are kept in a list so that TearDown can cancel those still
// running.
class CoreNetworkExchange : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    SetModuleBaseURL("user", server.baseUrl());
  }
  void TearDown() override {
    // Cancelled first, while the server and the core are both still up, so that no exchange
    // outlives what it reports to.
    for (auto& n : exchanges) n->CancelRequest();
    server.stop();
    OnlineCoreTest::TearDown();
  }
  std::shared_ptr<CoreNetwork> exchange(int state = 33) {
    // State 33 is used as an ordinary request; the id 7 and the item 2002 are set so that tests
    // can find them again in the record.
    auto n = CoreNetwork::create();
    n->requestId = 7;
    n->networkState = state;
    n->itemSellId = 2002;
    exchanges.push_back(n);
    return n;
  }
  // count is the total since the test began, not the number of new records. The result refers into
  // the queue itself, so a test that starts another exchange while still needing the record copies
  // it.
  const json& awaitRecord(size_t count = 1) {
    loop().runUntil([&] { return controller().responseQ.size() >= count; }, std::chrono::seconds(300));
    EXPECT_EQ(controller().responseQ.size(), count);
    return controller().responseQ.at(count - 1);
  }
  std::shared_ptr<CoreNetwork> download(const std::string& path, int size) {
    SetModuleBaseURL("user", "http://svc");  // the item comes from a delivery host, not a service
    auto n = exchange(kDownloadItemState);
    // The index of the last byte, inclusive: a size of 1200 gives 1199, the end of the range asked
    // for when resuming.
    n->endingByteIdx = size - 1;
    n->NetworkingURLRequest(server.baseUrl() + path, nullptr, "GET");
    return n;
  }
  static FakeServer::Reply zip(const std::string& body) {
    FakeServer::Reply r;
    r.contentType = "application/zip";
    r.body = body;
    return r;
  }
  // A repeating alphabet, so that a piece joined at the wrong place shows up. The cuts at 200 and
  // 300 are not multiples of 26, so a repeated or lost piece shifts the letters.
  static std::string bytes(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  }

  // Declared before the exchanges and therefore destroyed after them.
  FakeServer server;
  std::vector<std::shared_ptr<CoreNetwork>> exchanges;
};

TEST_F(CoreNetworkExchange, AppVersionAndLanguageGoOnlyToServiceUrls) {
  SetModuleBaseURL("user", "http://svc");
  SetModuleBaseURL("product", "");
  auto n = exchange();
  // The added parameters go before an existing query, and a fragment stays at the end. A bare "?"
  // leaves its empty query between ampersands, and a URL on another host comes back unchanged.
  struct Case {
    const char* url;
    const char* result;
  } cases[] = {{"http://svc/user/a?x=1", "http://svc/user/a?appVer=1.2.3&appLang=en&x=1"},
               {"http://svc/user/a", "http://svc/user/a?appVer=1.2.3&appLang=en"},
               {"http://svc/user/a?", "http://svc/user/a?&appVer=1.2.3&appLang=en&"},
               {"http://svc/user/a#top", "http://svc/user/a?appVer=1.2.3&appLang=en#top"},
               {"http://cdn.other/item.zip", "http://cdn.other/item.zip"}};
  for (const auto& c : cases) EXPECT_EQ(n->addAppVersionToURL(c.url), c.result);
}

TEST_F(CoreNetworkExchange, MethodsAndJsonBodiesReachTheServer) {
  server.route("/user/api/core/profile", [](const FakeServer::Request& r) {
    FakeServer::Reply reply;
    // The white space around the body is there to be trimmed: the records below hold the object
    // alone.
    reply.body = "  \n{\"resultCode\":\"0\",\"method\":\"" + r.method + "\"}\r\n";
    return reply;
  });
  const json headers = {
      {"Content-Type", "application/json"}, {"SDK-VERSION", "4.6.2"}, {"Accept-Encoding", "gzip"}};
  const std::string url = server.baseUrl() + "/user/api/core/profile?uid=5";
  size_t n = 0;
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    exchange()->NetworkingURLRequest(url, &headers, method);
    const json& r = awaitRecord(++n);
    EXPECT_EQ(r["response"], std::string("{\"resultCode\":\"0\",\"method\":\"") + method + "\"}");
    // Numbers set on the exchange come back in the record as text.
    EXPECT_EQ(r["state"], "33");
    EXPECT_EQ(r["requestId"], "7");
    EXPECT_EQ(r["itemSellId"], "2002");
    EXPECT_FALSE(r.contains("error"));
  }
  exchange()->NetworkingURLPostRequest(url, R"({"hwId":"5","clientApiVersion":"1.0.2"})", &headers);
  EXPECT_EQ(awaitRecord(++n)["response"], "{\"resultCode\":\"0\",\"method\":\"POST\"}");
  const auto log = server.requests();
  ASSERT_EQ(log.size(), 4u);
  // The parameters are on the request that was really sent, ahead of the caller's own uid.
  EXPECT_EQ(log[0].target, "/user/api/core/profile?appVer=1.2.3&appLang=en&uid=5");
  EXPECT_EQ(log[0].header("sdk-version"), "4.6.2");
  EXPECT_EQ(log[0].header("accept-encoding"), "gzip");
  EXPECT_EQ(log[3].method, "POST");
  EXPECT_EQ(json::parse(log[3].body)["hwId"], "5");
  EXPECT_FALSE(controller().bReceivedResponse == false);
}

TEST_F(CoreNetworkExchange, ErrorStatusesAndBadTextBecomeErrorOrEmptyRecords) {
  FakeServer::Reply notFound;
  notFound.status = 404;
  notFound.body = "{\"resultCode\":\"-1\"}";
  server.reply("/user/missing", notFound);
  FakeServer::Reply latin1;
  latin1.contentType = "text/plain";
  // A lone E9 byte is Latin-1 and not valid UTF-8. The answer counts as received but with empty
  // text, rather than as an error.
  latin1.body = "caf\xE9";
  server.reply("/user/latin1", latin1);
  FakeServer::Reply gz;
  gz.body = "{\"resultCode\":\"0\",\"items\":[" + std::string(2000, ' ') + "]}";
  gz.gzip = true;
  server.reply("/user/gz", gz);

  exchange()->NetworkingURLRequest(server.baseUrl() + "/user/missing", nullptr, "GET");
  const json first = awaitRecord(1);
  EXPECT_EQ(first["error"], "1");
  // The 404 did carry a body, but an error record leaves it out.
  EXPECT_FALSE(first.contains("response"));
  exchange()->NetworkingURLRequest(server.baseUrl() + "/user/latin1", nullptr, "GET");
  const json second = awaitRecord(2);
  EXPECT_EQ(second["response"], "");
  EXPECT_FALSE(second.contains("error"));
  const json gzHeaders = {{"Accept-Encoding", "gzip"}};
  exchange()->NetworkingURLRequest(server.baseUrl() + "/user/gz", &gzHeaders, "GET");
  // Parsing succeeds only if the body was decompressed before it was put in the record.
  EXPECT_EQ(json::parse(awaitRecord(3)["response"].get<std::string>())["resultCode"], "0");
}

TEST_F(CoreNetworkExchange, StalledServerEndsInAnErrorAfterFortySecondsOfVirtualTime) {
  FakeServer::Reply slow;
  slow.delayMs = 30000;
  server.reply("/user/slow", slow);
  const int64_t start = clock().nowMs();
  exchange(4)->NetworkingURLRequest(server.baseUrl() + "/user/slow", nullptr, "GET");
  EXPECT_FALSE(controller().bReceivedResponse);
  const json& r = awaitRecord();
  EXPECT_EQ(r["error"], "1");
  // The time limit runs on the test clock. The server's 30000 ms delay does not, or its answer
  // would have come before the limit.
  EXPECT_EQ(clock().nowMs() - start, 40000);
  EXPECT_TRUE(IsUserIdLookupFailed());  // a user-id state
  // Set after a failure too: it tells that the exchange has ended, not that it went well.
  EXPECT_TRUE(controller().bReceivedResponse);
}

TEST_F(CoreNetworkExchange, AnExchangeThatCannotStartStillEndsInOneErrorRecord) {
  // A scheme that cannot be used fails inside the call, so the record is there without running the
  // loop.
  exchange()->NetworkingURLRequest("ftp://127.0.0.1/x", nullptr, "GET");
  ASSERT_EQ(controller().responseQ.size(), 1u);
  EXPECT_EQ(controller().responseQ[0]["error"], "1");
  // Longer than the 40 second limit, so a timer left running would have added a second record by
  // now.
  advanceMs(60000);
  EXPECT_EQ(controller().responseQ.size(), 1u);
}

// Each answer breaks after 200 bytes, so the first request and five resumed ones bring 6 x 200 =
// 1200, exactly the item. The ranges run from bytes=200-1199 to bytes=1000-1199.
TEST_F(CoreNetworkExchange, DownloadResumesOverFiveAttemptsWithPartialAnswers) {
  const std::string item = bytes(1200);
  FakeServer::Reply reply = zip(item);
  reply.cutAfter = 200;
  server.reply("/dl/item.zip", reply);
  auto n = download("/dl/item.zip", 1200);
  const json& r = awaitRecord();
  ASSERT_EQ(r.value("download", ""), "1");
  EXPECT_EQ(r["response"].get<std::string>(), item);
  // A finished download leaves nothing behind for a later one to continue from.
  EXPECT_FALSE(DownloadResumeBuffer());
  const auto log = server.requests();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_FALSE(log[0].hasHeader("range"));
  for (size_t i = 1; i < 6; ++i)
    EXPECT_EQ(log[i].header("range"), "bytes=" + std::to_string(200 * i) + "-1199");
  EXPECT_EQ(log[0].target, "/dl/item.zip");  // not a service URL
}

// At 100 bytes an answer, six requests bring 600 of 5000. There is no seventh: the download fails
// and the bytes held are dropped.
TEST_F(CoreNetworkExchange, SixthBreakEndsInAnErrorAndDropsTheBytes) {
  FakeServer::Reply reply = zip(bytes(5000));
  reply.cutAfter = 100;
  server.reply("/dl/item.zip", reply);
  download("/dl/item.zip", 5000);
  EXPECT_EQ(awaitRecord()["error"], "1");
  EXPECT_EQ(server.requests().size(), 6u);
  EXPECT_FALSE(DownloadResumeBuffer());
}

// The first answer breaks after 300 bytes, and the second decides. A 200 with the whole item
// replaces those bytes, a 416 ends in an error, and so does a 206 that starts at 0 when 300 was
// asked for.
TEST_F(CoreNetworkExchange, ResumedDownloadKeepsOnlyAnswersThatContinueTheBytesHeld) {
  const std::string item = bytes(1000);
  struct Case {
    const char* name;
    int status;
    bool honourRange;
    std::vector<std::pair<std::string, std::string>> headers;
    bool succeeds;
  } cases[] = {
      {"whole item again replaces the bytes", 200, false, {}, true},
      {"range not satisfiable drops them", 416, false, {}, false},
      {"part from the wrong offset is refused", 206, false, {{"Content-Range", "bytes 0-999/1000"}}, false},
  };
  size_t records = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new counter for each case, shared with the handler, so that the first request of the case
    // is the one cut short.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Holds c and item by reference, so it must not be called once the loop is over; each round
    // routes the path anew.
    server.route("/dl/x.zip", [&, calls](const FakeServer::Request&) {
      FakeServer::Reply r = zip(item);
      if ((*calls)++ == 0) {
        r.cutAfter = 300;
      } else {
        r.status = c.status;
        r.honourRange = c.honourRange;
        r.headers = c.headers;
      }
      return r;
    });
    download("/dl/x.zip", 1000);
    const json& r = awaitRecord(++records);
    if (c.succeeds) {
      EXPECT_EQ(r["response"].get<std::string>(), item);
    } else {
      EXPECT_EQ(r["error"], "1");
    }
    EXPECT_FALSE(DownloadResumeBuffer());
  }
}

TEST_F(CoreNetworkExchange, DownloadOfTheWrongLengthIsAnError) {
  // The answer is complete but 200 bytes short of the size expected, so the length alone makes it
  // an error.
  server.reply("/dl/short.zip", zip(bytes(800)));
  download("/dl/short.zip", 1000);
  EXPECT_EQ(awaitRecord()["error"], "1");
  server.reply("/dl/json", [] {
    FakeServer::Reply r;
    r.body = "{\"resultCode\":\"-3\"}";
    return r;
  }());
  download("/dl/json", 1000);
  const json& text = awaitRecord(2);
  // An answer that is not a zip is passed on as text, without the download mark and without being
  // held to the 1000 bytes.
  EXPECT_EQ(text["response"], "{\"resultCode\":\"-3\"}");
  EXPECT_FALSE(text.contains("download"));
}

TEST_F(CoreNetworkExchange, CancelledDownloadKeepsItsBytesForTheNextAttempt) {
  const std::string item = bytes(1000);
  FakeServer::Reply stall = zip(item);
  // The server sends 300 bytes and then goes quiet with the connection open, which gives the test
  // a fixed point at which to cancel.
  stall.stallAfter = 300;
  server.reply("/dl/c.zip", stall);
  auto n = download("/dl/c.zip", 1000);
  loop().runUntil([] { return DownloadReceivedBytes() == 300; }, std::chrono::seconds(30));
  n->CancelRequest();
  // The bytes have moved: the running count is back to zero and the resume buffer holds the 300.
  // Cancelling leaves no record.
  EXPECT_EQ(DownloadReceivedBytes(), 0u);
  ASSERT_TRUE(DownloadResumeBuffer());
  EXPECT_EQ(DownloadResumeBuffer()->size(), 300u);
  EXPECT_TRUE(controller().responseQ.empty());

  server.reply("/dl/c.zip", zip(item));
  auto again = exchange(kDownloadItemState);
  // A new exchange has to be told where to go on. Starting at 300 asks for bytes 300-999, which
  // are joined to the 300 held to give the full 1000.
  again->resumingDownload = true;
  again->startingByteIdx = 300;
  again->endingByteIdx = 999;
  again->NetworkingURLRequest(server.baseUrl() + "/dl/c.zip", nullptr, "GET");
  EXPECT_EQ(awaitRecord()["response"].get<std::string>(), item);
  EXPECT_EQ(server.requests().back().header("range"), "bytes=300-999");
}

// A body is taken up to a limit counted after decoding: a small compressed answer that
// expands past it ends like a long one, in an error record, and is not asked for again.
TEST_F(CoreNetworkExchange, OverlongBodiesEndInAnErrorRecordWhateverTheirSizeOnTheWire) {
  const std::string head = "{\"resultCode\":0,\"pad\":\"";
  // Pads the text to exactly `total` bytes; the 2 stands for the closing quote and brace.
  const auto text = [&](size_t total) { return head + std::string(total - head.size() - 2, 'p') + "\"}"; };
  struct Case {
    const char* name;
    int state;
    FakeServer::Reply reply;
    bool taken;
  } cases[] = {
      {"at the limit", 33, {.body = text(kMaxReplyBytes)}, true},
      {"one byte over", 33, {.body = text(kMaxReplyBytes + 1)}, false},
      {"twice the limit expanded from gzip", 33, {.body = text(2 * kMaxReplyBytes), .gzip = true}, false},
      {"item download past its limit",
       kDownloadItemState,
       {.contentType = "application/zip", .body = std::string(kMaxDownloadBytes + 1, 'z'), .gzip = true},
       false},
  };
  const json gzip = {{"Accept-Encoding", "gzip"}};
  size_t records = 0;
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A path for each case, so that the request count below covers that case alone.
    const std::string path = "/user/long" + std::to_string(records);
    server.reply(path, k.reply);
    exchange(k.state)->NetworkingURLRequest(server.baseUrl() + path, &gzip, "GET");
    const json r = awaitRecord(++records);
    EXPECT_EQ(r.contains("error"), !k.taken);
    // The limit itself is still allowed; the first size refused is one byte more.
    if (k.taken) EXPECT_EQ(r["response"].get<std::string>().size(), kMaxReplyBytes);
    EXPECT_EQ(server.requestCount(path), 1u);  // a refused download is not resumed
  }
  EXPECT_FALSE(DownloadResumeBuffer().has_value());
}

TEST_F(CoreNetworkExchange, RequestLogHidesSecrets) {
  server.reply("/user/login", FakeServer::Reply{});
  testsupport::LogCapture log;
  const json headers = {{"authToken", "tok-123"}};
  // One secret in each place a request can carry it: the query, the body and a header.
  exchange()->NetworkingURLPostRequest(server.baseUrl() + "/user/login?password=hunter2",
                                       R"({"email":"e","password":"hunter3"})", &headers);
  awaitRecord();
  const std::string all = log.joined();
  // Checked before the searches for secrets, which an empty log would pass. The header's name
  // stays readable and its value becomes ***.
  EXPECT_NE(all.find("Sending Request: Begin"), std::string::npos);
  EXPECT_NE(all.find("KEY: authToken :: VALUE: ***"), std::string::npos);
  for (const char* secret : {"hunter2", "hunter3", "tok-123"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

}  // namespace
