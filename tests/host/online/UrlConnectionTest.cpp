#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "host/net/UrlConnection.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

namespace {

using host::net::UrlConnection;
using host::net::UrlError;
using host::net::UrlRequest;
using testsupport::FakeServer;

UrlRequest get(const std::string& url) {
  UrlRequest r;
  r.url = url;
  return r;
}

struct Outcome {
  int responses = 0;
  int status = 0;
  std::string mime;
  std::string body;
  int chunks = 0;
  bool finished = false;
  bool failed = false;
  UrlError error;
  bool done() const { return finished || failed; }
};

class UrlConnectionTest : public testsupport::VirtualLoopTest {
 protected:
  std::shared_ptr<UrlConnection> start(UrlRequest req, Outcome& out) {
    UrlConnection::Handlers h;
    h.onResponse = [&out](int status, const std::string& mime) {
      ++out.responses;
      out.status = status;
      out.mime = mime;
    };
    h.onData = [&out](const std::string& chunk) {
      out.body += chunk;
      ++out.chunks;
    };
    h.onFinish = [&out] { out.finished = true; };
    h.onFail = [&out](const UrlError& e) {
      out.failed = true;
      out.error = e;
    };
    return UrlConnection::start(req, h);
  }
  void runUntilDone(const Outcome& out, std::chrono::seconds limit = std::chrono::seconds(120)) {
    loop().runUntil([&] { return out.done(); }, limit);
  }
  FakeServer server;
};

TEST_F(UrlConnectionTest, MethodsHeadersAndBodiesReachTheServer) {
  server.route("/echo", [](const FakeServer::Request& r) {
    FakeServer::Reply reply;
    reply.contentType = "application/json; charset=utf-8";
    reply.body =
        "{\"method\":\"" + r.method + "\",\"body\":\"" + r.body + "\",\"x\":\"" + r.header("x-test") + "\"}";
    return reply;
  });
  for (std::string method : {"GET", "POST", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    Outcome out;
    UrlRequest req;
    req.url = server.baseUrl() + "/echo?a=1";
    req.method = method;
    req.headers = {{"X-Test", "yes"}, {"Content-Type", "application/json"}};
    if (method == "POST") req.body = "{'k':1}";
    auto c = start(req, out);
    ASSERT_TRUE(c);
    runUntilDone(out);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.responses, 1);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.mime, "application/json");
    EXPECT_EQ(out.body, "{\"method\":\"" + method + "\",\"body\":\"" + req.body + "\",\"x\":\"yes\"}");
  }
  auto log = server.requests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].target, "/echo?a=1");
  EXPECT_EQ(log[1].header("content-length"), "7");
  EXPECT_FALSE(log[0].hasHeader("range"));
}

TEST_F(UrlConnectionTest, ErrorStatusIsReportedAndTheExchangeFinishes) {
  Outcome out;
  auto c = start(get(server.baseUrl() + "/missing"), out);
  ASSERT_TRUE(c);
  runUntilDone(out);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(out.status, 404);
}

TEST_F(UrlConnectionTest, GzipBodiesArriveDecoded) {
  FakeServer::Reply reply;
  reply.body = std::string(5000, 'z') + "end";
  reply.gzip = true;
  server.reply("/gz", reply);
  Outcome out;
  UrlRequest req = get(server.baseUrl() + "/gz");
  req.headers = {{"Accept-Encoding", "gzip"}};
  auto c = start(req, out);
  runUntilDone(out);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.body, reply.body);
  EXPECT_EQ(server.requests().at(0).header("accept-encoding"), "gzip");
}

TEST_F(UrlConnectionTest, AHeaderThatWouldSplitIntoTwoIsNeverSent) {
  server.reply("/h", FakeServer::Reply{});
  struct Case {
    std::string name, value;
    bool sent;
  } cases[] = {{"X-Id", "555\r\nX-Injected: yes", false},
               {"X-Id", "555\nX-Injected: yes", false},
               {"X-Id",
                std::string("5\0"
                            "5",
                            3),
                false},
               {"X-Id", "5\x7F", false},
               {"X Id", "5", false},
               {"X-Id:", "5", false},
               {"", "5", false},
               {"X-Id", "tab\tand \xC3\xA9", true}};
  size_t sent = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name + "|" + k.value);
    EXPECT_EQ(host::net::isSafeHeaderField(k.name, k.value), k.sent);
    Outcome out;
    UrlRequest req = get(server.baseUrl() + "/h");
    req.headers = {{"X-Ok", "1"}, {k.name, k.value}};
    auto c = start(req, out);
    EXPECT_EQ(c != nullptr, k.sent);
    if (c) runUntilDone(out);
    sent += k.sent;
    EXPECT_EQ(server.requests().size(), sent);
  }
  for (const auto& r : server.requests()) EXPECT_FALSE(r.hasHeader("x-injected"));
}

TEST_F(UrlConnectionTest, ABodyPastItsLimitStopsTheExchangeEvenWhenItWasCompressed) {
  FakeServer::Reply reply;
  reply.body = std::string(100000, 'z');
  reply.gzip = true;
  server.reply("/gz", reply);
  for (size_t limit : {size_t{100000}, size_t{99999}}) {
    SCOPED_TRACE(limit);
    Outcome out;
    UrlRequest req = get(server.baseUrl() + "/gz");
    req.headers = {{"Accept-Encoding", "gzip"}};
    req.maxBodyBytes = limit;
    auto c = start(req, out);
    runUntilDone(out);
    EXPECT_EQ(out.finished, limit == reply.body.size());
    EXPECT_EQ(out.failed, limit < reply.body.size());
    if (out.failed) {
      EXPECT_EQ(out.error.code, host::net::kBodyTooLargeCode);
      EXPECT_LE(out.body.size(), limit);
    }
  }
}

TEST_F(UrlConnectionTest, RangeHeaderIsSentAndAPartialAnswerComesBack) {
  FakeServer::Reply reply;
  reply.contentType = "application/zip";
  reply.body = "0123456789";
  server.reply("/file", reply);
  Outcome out;
  UrlRequest req = get(server.baseUrl() + "/file");
  req.headers = {{"Range", "bytes=4-9"}};
  auto c = start(req, out);
  runUntilDone(out);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.status, 206);
  EXPECT_EQ(out.body, "456789");
}

TEST_F(UrlConnectionTest, ReplyCutMidBodyFailsAfterDeliveringTheBytesThatCame) {
  FakeServer::Reply reply;
  reply.contentType = "application/zip";
  reply.body = std::string(1000, 'q');
  reply.cutAfter = 300;
  server.reply("/cut", reply);
  Outcome out;
  auto c = start(get(server.baseUrl() + "/cut"), out);
  runUntilDone(out);
  ASSERT_TRUE(out.failed);
  EXPECT_EQ(out.error.code, -1005);
  EXPECT_EQ(out.body.size(), 300u);
  EXPECT_EQ(out.mime, "application/zip");
}

TEST_F(UrlConnectionTest, StalledServerTimesOutOnVirtualTime) {
  FakeServer::Reply reply;
  reply.delayMs = 20000;
  server.reply("/slow", reply);
  Outcome out;
  UrlRequest req = get(server.baseUrl() + "/slow");
  req.timeout = std::chrono::seconds(40);
  const auto realStart = std::chrono::steady_clock::now();
  const int64_t virtualStart = clock().nowMs();
  auto c = start(req, out);
  runUntilDone(out);
  ASSERT_TRUE(out.failed);
  EXPECT_EQ(out.error.code, -1001);
  EXPECT_EQ(clock().nowMs() - virtualStart, 40000);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
  server.stop();
}

TEST_F(UrlConnectionTest, CancelStopsEveryCallback) {
  FakeServer::Reply reply;
  reply.delayMs = 300;
  server.reply("/slow", reply);
  Outcome out;
  auto c = start(get(server.baseUrl() + "/slow"), out);
  ASSERT_TRUE(c);
  c->cancel();
  EXPECT_FALSE(c->isRunning());
  advanceMs(1000);
  EXPECT_EQ(out.responses, 0);
  EXPECT_FALSE(out.done());
  EXPECT_EQ(UrlConnection::activeCount(), 0u);
}

TEST_F(UrlConnectionTest, UrlsThatCannotBeOpenedGiveNoConnection) {
  Outcome out;
  testsupport::LogCapture log;
  EXPECT_FALSE(start(get("ftp://player:hunter1@127.0.0.1/x?password=hunter3"), out));
  EXPECT_FALSE(start(get("not a url"), out));
  EXPECT_FALSE(start(get("http://127.0.0.1:1/has space?email=a@b.c&password=hunter2"), out));
  // Each warning shows where, never the user's password or what the query carried.
  EXPECT_TRUE(log.contains("\"ftp://127.0.0.1/x?password=***\"")) << log.joined();
  EXPECT_TRUE(log.contains("http://127.0.0.1:1/has space?email=***&password=***")) << log.joined();
  for (const char* secret : {"hunter1", "hunter2", "hunter3"}) EXPECT_FALSE(log.contains(secret)) << log.joined();
  for (const auto& [url, shown] : std::vector<std::pair<std::string, std::string>>{
           {"http://u:pw@127.0.0.1:8/p?a=1&b&c=#f", "http://127.0.0.1:8/p?a=***&b&c=***#f"},
           {"https://h/p", "https://h/p"},
           {"http://h/p?q=a@b", "http://h/p?q=***"}})
    EXPECT_EQ(host::net::loggableUrl(url), shown);
  // A long address keeps its start and its length; a character is not cut in two.
  const std::string path = "http://h/" + std::string(502, 'p') + "\xC3\xA9" + std::string(99487, 'q');
  ASSERT_EQ(path.size(), 100000u);
  EXPECT_EQ(host::net::loggableUrl(path), "http://h/" + std::string(502, 'p') + "... (100000 bytes)");
  EXPECT_EQ(host::net::loggableUrl("http://h/" + std::string(503, 'p')), "http://h/" + std::string(503, 'p'));
  const std::string query = "http://h/p?x=" + std::string(100000, 'v');
  EXPECT_EQ(host::net::loggableUrl(query), "http://h/p?x=***");
}

TEST_F(UrlConnectionTest, RefusedConnectionFails) {
  FakeServer other;
  const std::string url = other.baseUrl() + "/x";
  other.stop();
  Outcome out;
  auto c = start(get(url), out);
  ASSERT_TRUE(c);
  runUntilDone(out);
  ASSERT_TRUE(out.failed);
  EXPECT_EQ(out.error.code, -1004);
}

// Servers nobody configured are refused before curl sees them: no name lookup, no
// socket. A loopback exchange shows what the counters do see.
TEST_F(UrlConnectionTest, UnconfiguredHostsAreNeverLookedUpAndLoopbackIsCounted) {
  struct Case {
    const char* url;
    const char* host;
    bool unconfigured;
  } cases[] = {
      {"https://director.zentari.example/director/api", "director.zentari.example", true},
      {"http://director-dev.zentari.example:8079", "director-dev.zentari.example", true},
      {"http://<not-specified>/user/api", "<not-specified>", true},
      {"http://user:pw@WWW.Example.COM./x", "www.example.com", true},
      {"https://api.example.net?q", "api.example.net", true},
      {"http://example.org#f", "example.org", true},
      {"http://srv.test/", "srv.test", true},
      {"http://srv.invalid/", "srv.invalid", true},
      {"http:///path", "", true},
      {"no-scheme", "", true},
      {"http://127.0.0.1:8080/x", "127.0.0.1", false},
      {"http://[::1]:80/x", "::1", false},
      {"https://myexample.com/x", "myexample.com", false},
      {"https://example.company/x", "example.company", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(host::net::urlHost(c.url), c.host);
    EXPECT_EQ(host::net::isUnconfiguredServerURL(c.url), c.unconfigured);
  }

  host::net::resetNetworkActivity();
  for (const char* url : {"https://director.zentari.example/director/api", "http://<not-specified>/user/"}) {
    Outcome out;
    EXPECT_FALSE(start(get(url), out));
    advanceMs(1000);
    EXPECT_FALSE(out.done());  // nothing is called back for a connection never opened
  }
  EXPECT_TRUE(host::net::networkActivity().lookups.empty());
  EXPECT_TRUE(host::net::networkActivity().connects.empty());

  server.reply("/ok", FakeServer::Reply{});
  Outcome out;
  ASSERT_TRUE(start(get(server.baseUrl() + "/ok"), out));
  runUntilDone(out);
  EXPECT_TRUE(out.finished);
  const auto activity = host::net::networkActivity();
  EXPECT_EQ(activity.lookups, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(activity.connects, std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
}

// A proxy named in the environment is not used: the request goes straight to the server.
TEST_F(UrlConnectionTest, AProxyNamedInTheEnvironmentIsNotUsed) {
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
  for (const char* name : names) ::setenv(name, "http://192.0.2.10:3128", 1);
  server.reply("/direct", FakeServer::Reply{});
  host::net::resetNetworkActivity();
  Outcome out;
  auto c = start(get(server.baseUrl() + "/direct"), out);
  if (c) runUntilDone(out);
  for (const char* name : names) ::unsetenv(name);
  ASSERT_TRUE(c);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(host::net::networkActivity().connects,
            std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
}

// Only the loopback interface is reached, whoever names the host: a request to another
// address is not opened, and a redirect that leaves loopback is not followed (no look-up,
// no socket); a redirect within it is.
TEST_F(UrlConnectionTest, OnlyLoopbackIsContactedRedirectsIncluded) {
  for (const auto& [host, loopback] : std::vector<std::pair<std::string, bool>>{
           {"127.0.0.1", true}, {"127.8.9.10", true}, {"localhost", true}, {"::1", true},
           {"192.0.2.10", false}, {"10.0.0.1", false}, {"::ffff:192.0.2.10", false}, {"zentari.com", false}}) {
    EXPECT_EQ(host::net::isLoopbackHost(host), loopback) << host;
  }
  host::net::resetNetworkActivity();
  for (const char* url : {"http://192.0.2.10:8080/s2s/api", "https://192.0.2.11/director/api"}) {
    Outcome out;
    auto c = start(get(url), out);
    EXPECT_FALSE(c) << url;
    if (c) c->cancel();  // one opened against the rule must not call back into a gone outcome
  }
  EXPECT_TRUE(host::net::networkActivity().lookups.empty());
  EXPECT_TRUE(host::net::networkActivity().connects.empty());

  server.reply("/inside", FakeServer::Reply{});
  for (const auto& [path, target, followed] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"/away", "http://192.0.2.10:8080/x", false},
           {"/away-scheme-relative", "//192.0.2.10:8080/x", false},
           {"/away-one-slash", "http:/192.0.2.10:8080/x", false},
           {"/here", "/inside", true},
           {"/here-absolute", server.baseUrl() + "/inside", true}}) {
    SCOPED_TRACE(path);
    FakeServer::Reply redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", target}};
    server.reply(path, redirect);
    host::net::resetNetworkActivity();
    Outcome out;
    ASSERT_TRUE(start(get(server.baseUrl() + path), out));
    runUntilDone(out);
    EXPECT_EQ(out.finished, followed);
    EXPECT_EQ(out.status, followed ? 200 : 0);
    for (const std::string& connect : host::net::networkActivity().connects)
      EXPECT_EQ(connect.rfind("127.0.0.1:", 0), 0u) << connect;
    for (const std::string& lookup : host::net::networkActivity().lookups) EXPECT_EQ(lookup, "127.0.0.1");
    if (!followed) {
      EXPECT_NE(out.error.description.find("loopback"), std::string::npos) << out.error.description;
    }
  }
}

// The socket guard holds on its own, behind the checks of URLs and redirects: a transfer
// set up as every connection is, that curl is told to connect elsewhere than its URL says,
// opens no socket there. The other address is the unspecified one, which this machine
// answers itself, so nothing leaves it even were the guard gone.
TEST(UrlConnectionSocketGuard, NoSocketIsOpenedBeyondLoopbackWhateverLedThere) {
  FakeServer server;
  server.reply("/ok", FakeServer::Reply{});
  const std::string port = std::to_string(server.port());
  for (const auto& [connectTo, reached] :
       std::vector<std::pair<std::string, bool>>{{"", true}, {"::0.0.0.0:", false}}) {
    SCOPED_TRACE(connectTo);
    CURL* easy = curl_easy_init();
    ASSERT_TRUE(easy);
    EXPECT_TRUE(host::net::keepToLoopback(easy));
    curl_slist* to = connectTo.empty() ? nullptr : curl_slist_append(nullptr, connectTo.c_str());
    const std::string url = server.baseUrl() + "/ok";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, to);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION,
                     +[](char*, size_t size, size_t count, void*) { return size * count; });
    host::net::resetNetworkActivity();
    const size_t before = server.requests().size();
    const CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(to);
    EXPECT_EQ(result == CURLE_OK, reached) << curl_easy_strerror(result);
    EXPECT_EQ(server.requests().size() - before, reached ? 1u : 0u);
    EXPECT_EQ(host::net::networkActivity().connects,
              std::vector<std::string>{(reached ? "127.0.0.1:" : "0.0.0.0:") + port});
  }
}

}  // namespace

namespace {

// The program's own set-up: the system clock, with the loop polling the transfers.
TEST(UrlConnectionRealClock, ExchangeCompletesOnTheSystemClock) {
  auto previous = host::setClock(std::make_shared<host::SystemClock>());
  host::RunLoop& loop = host::RunLoop::resetMain();
  {
    testsupport::FakeServer server;
    testsupport::FakeServer::Reply reply;
    reply.body = "{\"ok\":true}";
    server.reply("/ok", reply);
    bool finished = false;
    std::string body;
    host::net::UrlRequest req;
    req.url = server.baseUrl() + "/ok";
    host::net::UrlConnection::Handlers h;
    h.onData = [&](const std::string& chunk) { body += chunk; };
    h.onFinish = [&] { finished = true; };
    auto c = host::net::UrlConnection::start(req, h);
    ASSERT_TRUE(c);
    EXPECT_TRUE(loop.runUntil([&] { return finished; }, std::chrono::seconds(20)));
    EXPECT_EQ(body, "{\"ok\":true}");
    EXPECT_EQ(loop.activeTimerCount(), 0u);  // the poll timer stops with the last transfer
  }
  host::RunLoop::resetMain();
  host::setClock(previous);
}

}  // namespace

namespace {

// An owner with static storage, made before the first connection, cancels its pending
// exchange while the process exits: the connection layer must still be there for it.
struct ExitOwner {
  std::shared_ptr<UrlConnection> connection;
  ~ExitOwner() {
    if (connection) connection->cancel();
  }
};

TEST(UrlConnectionExitDeathTest, PendingExchangeCancelledByAStaticOwnerAtExit) {
  EXPECT_EXIT(
      {
        host::RunLoop::main();  // as in the program, the main loop exists before any owner
        static ExitOwner owner;
        FakeServer server;
        FakeServer::Reply reply;
        reply.delayMs = 60000;
        server.reply("/slow", reply);
        owner.connection = UrlConnection::start(get(server.baseUrl() + "/slow"), {});
        if (!owner.connection || UrlConnection::activeCount() != 1) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

