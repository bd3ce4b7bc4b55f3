// The graph and contacts clients against the fake social routes, on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakeservices/SocialRoutes.h"
#include "host/foundation/PropertyList.h"
#include "host/net/UrlConnection.h"
#include "host/social/ContactsService.h"
#include "host/social/FacebookClient.h"
#include "host/social/SocialEndpoints.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using host::social::ContactsFeed;
using host::social::ContactsService;
using host::social::FacebookClient;
using nlohmann::json;

// Records every callback of the three delegate kinds, in order.
struct Recorder : host::social::FacebookSessionDelegate,
                  host::social::FacebookRequestDelegate,
                  host::social::FacebookDialogDelegate {
  std::vector<std::string> calls;
  json loaded;
  int failCode = 0;
  std::string extendedToken;
  void fbDidLogin() override { calls.push_back("login"); }
  void fbDidNotLogin(bool cancelled) override { calls.push_back(cancelled ? "cancelled" : "notLogin"); }
  void fbDidExtendToken(const std::string& token, int64_t) override {
    extendedToken = token;
    calls.push_back("extended");
  }
  void fbDidLogout() override { calls.push_back("logout"); }
  void fbSessionInvalidated() override { calls.push_back("invalidated"); }
  void requestDidLoad(const json& result) override {
    loaded = result;
    calls.push_back("load");
  }
  void requestDidFail(const host::social::FacebookError& e) override {
    failCode = e.code;
    calls.push_back("fail");
  }
  void dialogDidFailWithError(const host::social::FacebookError&) override { calls.push_back("dialogFail"); }
};

// Each test gets its own fake server with the sample social routes, and the process-wide endpoints
// point at it. The configured token is the one the routes accept, so sign-in works unless a test
// sets other endpoints.
class SocialClientsTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    fakeservices::addSocialRoutes(server, fixture);
    host::social::setEndpoints(host::social::Endpoints{server.baseUrl() + "/graph", fixture.accessToken,
                                                       server.baseUrl() + "/contacts"});
  }
  void TearDown() override {
    // The endpoints go first, then the loop runs until open connections are gone, for at most five
    // seconds. The server is a member and still exists while they drain.
    host::social::setEndpoints(std::nullopt);
    loop().runUntil([] { return host::net::UrlConnection::activeCount() == 0; }, 5s);
    VirtualLoopTest::TearDown();
  }
  // Bounds each wait at 60 seconds of loop time; callers assert the result, so an answer that does
  // not come fails the test instead of hanging it.
  bool runUntil(const std::function<bool()>& done) { return loop().runUntil(done, 60s); }
  fakeservices::SocialFixture fixture = fakeservices::SocialFixture::sample();
  testsupport::FakeServer server;
  Recorder rec;
};

TEST_F(SocialClientsTest, SignInFromTheConfiguredTokenThenGraphRequestsCarryItInAHeaderOnly) {
  FacebookClient client("app1", &rec);
  EXPECT_FALSE(client.isSessionValid());
  client.authorize({"publish_stream", "read_stream"});
  EXPECT_TRUE(rec.calls.empty());  // never inside the call
  ASSERT_TRUE(runUntil([&] { return !rec.calls.empty(); }));
  EXPECT_EQ(rec.calls, std::vector<std::string>{"login"});
  EXPECT_TRUE(client.isSessionValid());
  EXPECT_EQ(client.accessToken(), fixture.accessToken);
  // The service's lifetime from its answer (the virtual loop may have moved time since).
  EXPECT_NEAR(double(*client.expirationDate() - host::clock().wallMs()), fixture.expiresIn * 1000.0, 60000.0);

  client.requestWithGraphPath("me/friends", {{"fields", "id,name"}}, &rec);
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 2; }));
  EXPECT_EQ(rec.calls.back(), "load");
  EXPECT_EQ(rec.loaded["data"], fixture.friends);
  const auto requests = server.requests();
  // Signing in made the first request and the friends list the second, so index 1 is the graph
  // call. Its comma is escaped as %2C.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/graph/me/friends?fields=id%2Cname");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer " + fixture.accessToken);
  // Both targets are searched, so the sign-in request may not put the token in its URL either.
  for (const auto& r : requests) EXPECT_EQ(r.target.find(fixture.accessToken), std::string::npos);

  // A path cannot climb out of the service.
  client.requestWithGraphPath("../../me", {}, &rec);
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 3; }));
  // The leading ".." parts are dropped. Resolved as an ordinary relative path, they would have
  // left /graph.
  EXPECT_EQ(server.requests().back().target, "/graph/me");

  client.extendAccessToken();
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 4; }));
  EXPECT_EQ(rec.calls.back(), "extended");
  // The client takes over the new token itself; the delegate is told but does not have to set it.
  EXPECT_EQ(client.accessToken(), fixture.extendedToken);

  client.requestWithMethodName("stream.publish", {{"attachment", "a&b=c"}}, "POST", &rec);
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 5; }));
  EXPECT_EQ(rec.calls.back(), "load");
  EXPECT_EQ(server.requests().back().method, "POST");
  // Escaping & and = inside the value keeps "a&b=c" one parameter; unescaped, it would read as a
  // second pair named b. The client adds format=json itself.
  EXPECT_EQ(server.requests().back().body, "attachment=a%26b%3Dc&format=json");

  client.logout(&rec);
  // The session ends inside the call, while the delegate hears of it later through the loop.
  EXPECT_FALSE(client.isSessionValid());
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 6; }));
  EXPECT_EQ(rec.calls.back(), "logout");
}

TEST_F(SocialClientsTest, ARefusedTokenIsNotSignedInAndARejectedSessionIsInvalidated) {
  // Replaces the endpoints from SetUp with a token the fake service refuses, so authorize() has to
  // report failure although a token is configured.
  host::social::setEndpoints(host::social::Endpoints{server.baseUrl() + "/graph", "wrong", ""});
  FacebookClient client("app1", &rec);
  client.authorize({});
  ASSERT_TRUE(runUntil([&] { return !rec.calls.empty(); }));
  EXPECT_EQ(rec.calls, std::vector<std::string>{"notLogin"});
  EXPECT_FALSE(client.isSessionValid());

  // A session the service no longer takes: the request fails and the session is dropped.
  client.setAccessToken("stale");
  // An expiry one hour ahead (3,600,000 ms) makes the session look valid locally, so it takes the
  // service's refusal to end it.
  client.setExpirationDate(host::clock().wallMs() + 3600000);
  client.requestWithGraphPath("me", {}, &rec);
  // Three calls in all: the earlier notLogin, then the failed request, then the invalidated
  // session. The request's delegate hears before the session's, and both are this recorder.
  ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 3; }));
  EXPECT_EQ(rec.calls[1], "fail");
  EXPECT_EQ(rec.failCode, 401);
  EXPECT_EQ(rec.calls[2], "invalidated");
  EXPECT_FALSE(client.isSessionValid());
}

// Without a service, or with one the token may not travel to, everything fails at once
// and nothing is looked up or connected.
TEST_F(SocialClientsTest, UnconfiguredOrUnsafeServicesFailWithoutTouchingTheNetwork) {
  // The three cases are no service at all, plain http to a remote host, and a scheme other than
  // http or https even though its host is the local machine.
  for (const host::social::Endpoints& e :
       {host::social::Endpoints{}, host::social::Endpoints{"http://graph.example.org/", "t", ""},
        host::social::Endpoints{"ftp://127.0.0.1/", "t", ""}}) {
    SCOPED_TRACE(e.facebookURL);
    host::social::setEndpoints(e);
    // Cleared on every pass, so the lookups and connects checked below belong to this endpoint
    // alone.
    host::net::resetNetworkActivity();
    rec.calls.clear();
    FacebookClient client("app1", &rec);
    client.authorize({});
    // With a token in place, the lack of one cannot be what makes the request fail.
    client.setAccessToken("t");
    client.requestWithGraphPath("me", {}, &rec);
    client.dialog("stream.publish", {}, &rec);
    // Even failures known at once are reported from the loop and not inside the call, so a caller
    // is not re-entered.
    EXPECT_TRUE(rec.calls.empty());
    ASSERT_TRUE(runUntil([&] { return rec.calls.size() == 3; }));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"notLogin", "fail", "dialogFail"}));
    EXPECT_TRUE(host::net::networkActivity().lookups.empty());
    EXPECT_TRUE(host::net::networkActivity().connects.empty());
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(SocialClientsTest, AClientGoneBeforeItsAnswersHearsNothing) {
  {
    // The block ends before the loop has turned, so the client is destroyed with three answers
    // outstanding. The recorder outlives it and would note a stray callback.
    auto client = std::make_unique<FacebookClient>("app1", &rec);
    client->authorize({});
    client->setAccessToken(fixture.accessToken);
    client->requestWithGraphPath("me", {}, &rec);
    client->dialog("feed", {}, &rec);
  }
  // Five seconds of virtual time let any late answer arrive before the silence is checked.
  advanceMs(5000);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SocialClientsTest, URLRules) {
  using host::social::isCredentialSafeURL;
  const struct {
    const char* url;
    bool safe;
  } rows[] = {
      {"https://contacts.example.com/feeds", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:9/x", true},
      {"http://contacts.example.com/feeds", false},
      {"http://127.0.0.1@evil.example.com/", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"https://user:pw@host.example.com/", false},
  };
  for (const auto& row : rows) EXPECT_EQ(isCredentialSafeURL(row.url), row.safe) << row.url;
  // A port left out counts as the scheme's default, so :80 and no port match for http. The last
  // check has the same host and port 443 on both sides, yet the schemes differ and so do the
  // origins.
  EXPECT_TRUE(host::social::isSameOrigin("http://127.0.0.1:80/a", "http://127.0.0.1/b?c"));
  EXPECT_FALSE(host::social::isSameOrigin("http://127.0.0.1:81/a", "http://127.0.0.1/a"));
  EXPECT_FALSE(host::social::isSameOrigin("https://127.0.0.1/a", "http://127.0.0.1:443/a"));
}

// --- The contacts feed ---

struct Fetch {
  bool done = false;
  std::optional<ContactsFeed> feed;
  std::optional<host::social::ContactsError> error;
  // The callback captures this Fetch by address, so the Fetch must stay in place until the fetch
  // is done. It copies the feed or error out, which lets the test read them after the callback has
  // returned.
  ContactsService::Completion completion() {
    return [this](const auto&, const ContactsFeed* f, const host::social::ContactsError* e) {
      done = true;
      if (f) feed = *f;
      if (e) error = *e;
    };
  }
};

TEST_F(SocialClientsTest, TheFeedIsFetchedPageByPageWithTheCredentialsAndTheQuery) {
  ContactsService service;
  service.serviceShouldFollowNextLinks = true;
  service.setUserCredentials(fixture.contactsUser, fixture.contactsPassword);
  host::social::ContactsQuery query{host::social::contactsFeedURLForUserID("default", "thin"), 2000};
  EXPECT_EQ(query.feedURL, server.baseUrl() + "/contacts/m8/feeds/contacts/default/thin");
  Fetch fetch;
  auto ticket = service.fetchFeedWithQuery(query, fetch.completion());
  EXPECT_FALSE(fetch.done);
  ASSERT_TRUE(runUntil([&] { return fetch.done; }));
  // The message reads fetch.error only when the assertion fails, that is, when no feed arrived.
  ASSERT_TRUE(fetch.feed) << fetch.error->description;
  ASSERT_EQ(fetch.feed->entries.size(), 5u);
  EXPECT_EQ(fetch.feed->entries[0].title, "Kit Moss");
  EXPECT_EQ(fetch.feed->entries[4].title, "Jo Birch");
  EXPECT_EQ(fetch.feed->entries[1].primaryEmail()->address, "fern@example.com");
  EXPECT_EQ(fetch.feed->entries[0].primaryEmail(), nullptr);
  EXPECT_EQ(fetch.feed->entries[2].gender, std::nullopt);
  const auto requests = server.requests();
  // Five contacts took three requests, which shows that the next links were followed and the pages
  // joined in order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/contacts/m8/feeds/contacts/default/thin?alt=json&max-results=2000");
  // Every page request carries the Basic header, base64 of "user:password", and not just the first
  // one.
  for (const auto& r : requests)
    EXPECT_EQ(r.header("authorization"),
              "Basic " + host::base64Encode(fixture.contactsUser + ":" + fixture.contactsPassword));

  // The service stops at the query's maximum.
  Fetch three;
  service.fetchFeedWithQuery({query.feedURL, 3}, three.completion());
  ASSERT_TRUE(runUntil([&] { return three.done; }));
  ASSERT_TRUE(three.feed);
  EXPECT_EQ(three.feed->entries.size(), 3u);
  // A maximum of 3 costs two more requests, 3 + 2 = 5 in all: the fetch ends without asking for
  // the last page.
  EXPECT_EQ(server.requests().size(), 5u);

  // Wrong credentials: the service's refusal is an error.
  service.setUserCredentials(fixture.contactsUser, "wrong");
  Fetch refused;
  service.fetchFeedWithQuery(query, refused.completion());
  ASSERT_TRUE(runUntil([&] { return refused.done; }));
  ASSERT_TRUE(refused.error);
  // The refusal's HTTP status is passed on as the error code.
  EXPECT_EQ(refused.error->code, 401);
  service.clearUserCredentials();
  EXPECT_FALSE(service.hasCredentials());
}

// A "next" link elsewhere would carry the password there: the fetch stops instead.
TEST_F(SocialClientsTest, NextLinksLeavingTheServiceAndInsecureServicesGetNoCredentials) {
  testsupport::FakeServer elsewhere;
  // The other server would answer this path, so a followed link would show up in its request list.
  elsewhere.reply("/steal", {});
  testsupport::FakeServer::Reply page;
  // A valid page with one contact, "A", whose next link names the other server.
  page.body = json({{"feed",
                     {{"entry", json::array({{{"title", {{"$t", "A"}}}}})},
                      {"link", {{{"rel", "next"}, {"href", elsewhere.baseUrl() + "/steal"}}}}}}})
                  .dump();
  server.reply("/contacts/m8/feeds/contacts/default/thin", page);
  ContactsService service;
  service.serviceShouldFollowNextLinks = true;
  service.setUserCredentials("u", "secret-password");
  Fetch fetch;
  service.fetchFeedWithQuery({host::social::contactsFeedURLForUserID("default", "thin"), 2000},
                             fetch.completion());
  ASSERT_TRUE(runUntil([&] { return fetch.done; }));
  // The first page was read correctly, yet the fetch still ends in an error and does not pass for
  // a complete feed.
  EXPECT_TRUE(fetch.error);
  EXPECT_EQ(elsewhere.requests().size(), 0u);

  // Forgets what the first fetch did, so the empty lookup list below speaks for the plain http
  // address alone.
  host::net::resetNetworkActivity();
  Fetch insecure;
  service.fetchFeedWithQuery({"http://contacts.example.com/m8/feeds/contacts/default/thin", 10},
                             insecure.completion());
  EXPECT_FALSE(insecure.done);
  ASSERT_TRUE(runUntil([&] { return insecure.done; }));
  EXPECT_TRUE(insecure.error);
  EXPECT_TRUE(host::net::networkActivity().lookups.empty());
}

TEST_F(SocialClientsTest, FeedPagesReadTolerantly) {
  using host::social::parseContactsFeed;
  // Each of these gives no feed at all, not an empty one: no text, an array, a feed that is no
  // object, an object without a feed, and XML.
  for (const char* notAFeed : {"", "[]", "{\"feed\": 3}", "{\"entry\": []}", "<feed/>"})
    EXPECT_FALSE(parseContactsFeed(notAFeed)) << notAFeed;
  // Values of the wrong type are skipped one by one without losing the rest of the page. The
  // number 7 is no entry; the next entry loses its numeric title, its numeric address and the bare
  // "c", but keeps b@x. Its phone is an object where a list is expected, and its gender is a bare
  // string, so both are ignored.
  const auto feed = parseContactsFeed(R"({"feed": {"entry": [
      7, {"title": 5, "gd$email": [{"address": 1}, {"address": "b@x", "primary": true}, "c"],
          "gd$phoneNumber": {"$t": "1"}, "gContact$gender": "male"},
      {"title": "T", "gd$phoneNumber": [{"$t": "2", "primary": "false"}, {"$t": "3", "primary": "true"}]}],
    "link": [{"rel": "self", "href": "s"}, {"rel": "next", "href": 9}]}})");
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->entries.size(), 2u);
  EXPECT_FALSE(feed->entries[0].title);
  ASSERT_EQ(feed->entries[0].emails.size(), 1u);
  EXPECT_TRUE(feed->entries[0].emails[0].primary);
  EXPECT_TRUE(feed->entries[0].phones.empty());
  EXPECT_FALSE(feed->entries[0].gender);
  // The flags are the strings "false" and "true" here. Number 3 wins although 2 comes first, so
  // the text "false" must not count as set.
  EXPECT_EQ(feed->entries[1].primaryPhone()->text, "3");
  // The first link is not a next link, and the second has a number as its address, so no next page
  // is known.
  EXPECT_FALSE(feed->nextLink);
}

}  // namespace
