// The Facebook and Google agents on the host clients, with the social session as their
// delegate, against the fake social routes on the virtual clock.
#include <sys/stat.h>

#include <filesystem>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/OnlineLifecycle.h"
#include "App/OnlineTestSupport.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "fakeservices/SocialRoutes.h"
#include "host/foundation/Clock.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/JpegEncoder.h"
#include "host/social/SocialEndpoints.h"
#include "online/social/IdentityModule.h"
#include "online/social/PictureImageCache.h"
#include "online/social/Social_Info.h"

namespace socialagents {

using nlohmann::json;
namespace fs = std::filesystem;

// One event as the listener received it. The data is copied, because the reference the listener
// gets is only good for the length of its call.
struct Seen {
  int event;
  int requestId;
  json data;
};

// Runs a core against a fake server and records its events in seen, which the tests poll through
// awaitEvent while the virtual clock moves. The server's answers and the expected values both come
// from the one fixture, so tokens and names agree on both sides.
class SocialAgentsTest : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    fakeservices::addSocialRoutes(server, fixture);
    // The endpoints need the server's base address, and they are in place before the core starts,
    // so a request of the agents goes to the fake server.
    host::social::setEndpoints(host::social::Endpoints{server.baseUrl() + "/graph", fixture.accessToken,
                                                       server.baseUrl() + "/contacts"});
    startKnownCore({});
    RegisterEventListener([this](int e, int id, const json& d) { seen.push_back({e, id, d}); }, 0);
  }
  void TearDown() override {
    // The agents go while the server and the core still stand; the base class takes those down
    // last. The check covers a test whose core has no social session.
    if (Social_Info* s = GetSocialInfo()) {
      s->mFacebookAgent.reset();
      s->googleAgent.reset();
    }
    PictureImageCache::destroyInstance();
    // Drops the override, so the address of this test's server does not leak into the next test.
    host::social::setEndpoints(std::nullopt);
    FakeServerCoreTest::TearDown();
  }
  Social_Info& social() { return *GetSocialInfo(); }
  // Gives the first match, so a later event with the same number stays hidden until seen is
  // cleared. The pointer leads into the vector: another event or a clear can leave it dangling.
  const Seen* find(int event) const {
    for (const auto& s : seen)
      if (s.event == event) return &s;
    return nullptr;
  }
  // Returns at once when the event is already recorded. A test that waits for the same number
  // twice has to clear seen in between.
  bool awaitEvent(int event) {
    return await([&] { return find(event) != nullptr; });
  }
  // The sign-in the core would start: its request id in flight.
  void startLogin(int id) {
    // Both places must hold the id: the session takes the id for its login event from here, and
    // the controller lists it among the requests in flight.
    social().setFbLoginRequestId(id);
    controller().networkRequests[std::to_string(id)] = std::to_string(id);
  }
  fs::path defaultsFile() const { return home / "Library/Preferences/defaults.json"; }
  json storedDefaults() {
    // Dropping the standard instance makes the values come from the saved file, so a change that
    // was made in memory but never synchronized is noticed. A missing key reads as null.
    host::UserDefaults::resetStandard();  // read the file again
    auto& d = host::UserDefaults::standard();
    return {{"token", d.objectForKey(FacebookAgent::kAccessTokenKey)},
            {"expiry", d.objectForKey(FacebookAgent::kExpirationDateKey)}};
  }
  // The expiry is stored as seconds in a double, taken from the virtual clock: 3600 gives a
  // session good for an hour, -10 one that ended ten seconds ago. A failed ASSERT here leaves only
  // this helper, and the test goes on.
  void storeSession(const std::string& token, int64_t expiresInSeconds) {
    auto& d = host::UserDefaults::standard();
    d.setObject(FacebookAgent::kAccessTokenKey, token);
    d.setObject(FacebookAgent::kExpirationDateKey,
                double(host::clock().wallMs()) / 1000.0 + double(expiresInSeconds));
    ASSERT_TRUE(d.synchronize());
  }
  // The path is given without its query: "/graph/me" also counts a request for
  // "/graph/me?fields=...".
  size_t requestsTo(const std::string& path) const { return server.requestCount(path); }

  fakeservices::SocialFixture fixture = fakeservices::SocialFixture::sample();
  std::vector<Seen> seen;
};

// The session is stored before initSocial, which picks it up and is connected when it returns. The
// login event follows later, after the user's record has been fetched.
TEST_F(SocialAgentsTest, AStoredValidSessionSignsInWithoutASignInStep) {
  storeSession(fixture.accessToken, 3600);
  startLogin(31);
  social().initSocial("app1");
  EXPECT_TRUE(social().isConnected());
  ASSERT_TRUE(awaitEvent(Event_FBLoginDone));
  const Seen* done = find(Event_FBLoginDone);
  EXPECT_EQ(done->requestId, 31);
  EXPECT_EQ(done->data["userInfo"]["id"], "100001");
  EXPECT_EQ(done->data["facebookUser"]["facebookId"], "100001");
  EXPECT_EQ(done->data["facebookUser"]["gender"], 1);
  // An explicit fbLogin asks this route once, so zero requests show that the sign-in step was left
  // out.
  EXPECT_EQ(requestsTo("/graph/oauth/access_token_info"), 0u);
  EXPECT_EQ(requestsTo("/graph/me"), 1u);
  // The commas of the field list go out percent-encoded as %2C.
  EXPECT_EQ(server.requests().back().target,
            "/graph/me?fields=id%2Cname%2Cgender%2Cpicture%2Cfirst_name%2Clast_name");
  EXPECT_EQ(Social_Info::loadPrevFBUid(), "100001");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().tagValue(2), "Y");
  EXPECT_EQ(social().fbuid(), "100001");
}

TEST_F(SocialAgentsTest, AnInvalidStoredSessionIsClearedAndNothingIsReported) {
  storeSession(fixture.accessToken, -10);  // expired
  social().initSocial("app1");
  EXPECT_FALSE(social().isConnected());
  EXPECT_TRUE(social().mFacebookAgent->ignoresCallback());
  // Gives a stray request or event five virtual seconds to turn up; without the wait the empty
  // lists below would prove little.
  advanceMs(5000);
  EXPECT_EQ(storedDefaults(), json({{"token", nullptr}, {"expiry", nullptr}}));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(server.requests().size(), 0u);
}

// The whole road: sign-in through the service, friends, feed posts, sign-out. The token
// lands in the owner-only defaults file and in no log line; profiles stay out of the log.
TEST_F(SocialAgentsTest, SignInFriendsFeedPostsAndSignOutThroughTheService) {
  // Capturing starts before the session does, so the log checks at the end cover the whole run.
  testsupport::LogCapture log;
  social().initSocial("app1");
  startLogin(31);
  social().mFacebookAgent->fbLogin();
  ASSERT_TRUE(awaitEvent(Event_FBLoginDone));
  EXPECT_EQ(requestsTo("/graph/oauth/access_token_info"), 1u);
  EXPECT_EQ(storedDefaults()["token"], fixture.accessToken);
  struct stat st {};
  ASSERT_EQ(::stat(defaultsFile().c_str(), &st), 0);
  // The mask removes the file type bits from st_mode. What is left must be exactly read and write
  // for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(defaultsFile().parent_path().c_str(), &st), 0);
  // For the directory only the group and other bits are checked; they must all be clear.
  EXPECT_EQ(st.st_mode & 0077, 0u);

  // Later answers carry the id set here. It is still 50 when the feed post reports 148, since
  // nothing has set another.
  social().setRequestId(50);
  EXPECT_TRUE(social().mFacebookAgent->getFriends());
  // A friends request ends in 79 when it succeeds and in 80 when it fails.
  ASSERT_TRUE(awaitEvent(79));
  const Seen* friends = find(79);
  EXPECT_EQ(friends->requestId, 50);
  ASSERT_EQ(friends->data["friendsList"].size(), 3u);
  EXPECT_EQ(friends->data["friendsList"][0]["first_name"], "Kit");
  EXPECT_EQ(friends->data["friendsList"][1]["is_app_user"], 1);
  EXPECT_EQ(friends->data["friendsList"][2]["facebookId"], "100004");
  EXPECT_TRUE(social().isFbFriendListFresh());

  social().mFacebookAgent->publishFeedDirectly("{\"name\":\"my home\"}", std::nullopt);
  ASSERT_TRUE(awaitEvent(148));
  EXPECT_EQ(find(148)->requestId, 50);
  // The dialog cannot be shown here: the post fails.
  social().mFacebookAgent->publishFeed("{\"name\":\"my home\"}", "", std::string("100002"));
  ASSERT_TRUE(awaitEvent(149));

  // A new id before signing out shows that event 70 takes the current one and not the 50 of the
  // earlier calls.
  social().setRequestId(52);
  social().mFacebookAgent->fbLogout(false);
  ASSERT_TRUE(awaitEvent(70));
  EXPECT_EQ(find(70)->requestId, 52);
  EXPECT_FALSE(social().mUser);
  EXPECT_EQ(storedDefaults(), json({{"token", nullptr}, {"expiry", nullptr}}));

  // Neither the token, nor a name, nor the text of a post may have reached the log on any of the
  // steps above.
  EXPECT_FALSE(log.contains(fixture.accessToken));
  EXPECT_FALSE(log.contains("Robin"));
  EXPECT_FALSE(log.contains("Kit Moss"));
  EXPECT_FALSE(log.contains("my home"));
}

TEST_F(SocialAgentsTest, FailuresBecomeTheirErrorEvents) {
  social().initSocial("app1");
  // The user's record cannot be read: the sign-in is undone silently and reported failed.
  testsupport::FakeServer::Reply broken;
  broken.status = 500;
  // Replaces the normal answer of this route. The sign-in step itself still succeeds, and only the
  // fetch of the user after it fails.
  server.reply("/graph/me", broken);
  startLogin(31);
  social().mFacebookAgent->fbLogin();
  ASSERT_TRUE(awaitEvent(Event_FBLoginError));
  EXPECT_EQ(find(Event_FBLoginError)->requestId, 31);
  EXPECT_EQ(find(Event_FBLoginError)->data["errorCode"], "-1003");
  // The session is undone without the sign-out event 70. Two seconds pass first, so a late one
  // would be seen.
  advanceMs(2000);
  EXPECT_EQ(find(70), nullptr);
  EXPECT_EQ(storedDefaults()["token"], nullptr);

  // Friends failing.
  social().mFacebookAgent->facebook().setAccessToken(fixture.accessToken);
  // The failed sign-in cleared the session, so a valid one is put in by hand. The expiry here is
  // in milliseconds, unlike the seconds in the defaults file: 3600000 is one hour.
  social().mFacebookAgent->facebook().setExpirationDate(host::clock().wallMs() + 3600000);
  server.reply("/graph/me/friends", broken);
  social().setRequestId(50);
  social().mFacebookAgent->getFriends();
  ASSERT_TRUE(awaitEvent(80));
  EXPECT_EQ(find(80)->requestId, 50);
  EXPECT_EQ(find(80)->data["errorCode"], "-1003");

  // No service configured: the sign-in fails at once, without a request.
  seen.clear();
  host::social::setEndpoints(host::social::Endpoints{});
  // Earlier steps have already made requests, so the check compares with this count and not with
  // zero.
  const size_t before = server.requests().size();
  social().initSocial("app1");
  startLogin(33);
  social().mFacebookAgent->fbLogin();
  // The error of the first sign-in, with id 31, was cleared from seen; otherwise it would end this
  // wait at once.
  ASSERT_TRUE(awaitEvent(Event_FBLoginError));
  EXPECT_EQ(find(Event_FBLoginError)->requestId, 33);
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(SocialAgentsTest, AnArrayResultGivesItsFirstElement) {
  // Two users in an array where one object is usual. Picking the wrong one would show up as id "6"
  // and no name.
  server.reply("/graph/me",
               onlinetest::JsonReply(json::array({{{"id", "5"}, {"name", "First"}}, {{"id", "6"}}})));
  social().initSocial("app1");
  startLogin(31);
  social().mFacebookAgent->fbLogin();
  ASSERT_TRUE(awaitEvent(Event_FBLoginDone));
  EXPECT_EQ(find(Event_FBLoginDone)->data["userInfo"], json({{"id", "5"}, {"name", "First"}}));
  EXPECT_EQ(social().fbuid(), "5");
}

TEST_F(SocialAgentsTest, BecomingActiveExtendsTheStoredToken) {
  storeSession(fixture.accessToken, 3600);
  social().initSocial("app1");
  // The sign-in has to be finished before the app becomes active, so that there is a session to
  // extend. No request id was set in flight, and the event still comes.
  ASSERT_TRUE(awaitEvent(Event_FBLoginDone));
  OnAppDidBecomeActive();
  // Each poll reads the defaults file again, so the wait ends when the new token is saved, not
  // merely held by the agent.
  ASSERT_TRUE(await([&] { return storedDefaults()["token"] == fixture.extendedToken; }));
  EXPECT_EQ(requestsTo("/graph/oauth/extend_token"), 1u);
  EXPECT_EQ(social().mFacebookAgent->getFBAccessToken(), fixture.extendedToken);
}

// --- Contacts ---

TEST_F(SocialAgentsTest, ContactsArriveAsGoogleUsersAndThePasswordIsDroppedAfterwards) {
  testsupport::LogCapture log;
  social().googleAgent = std::make_shared<GoogleAgent>();
  // The agent reports to the social session, which turns the answer into a core event under its
  // current request id.
  social().googleAgent->setDelegate(&social());
  social().setRequestId(60);
  social().googleAgent->getContacts(fixture.contactsUser, fixture.contactsPassword);
  // The credentials are held while the request is under way and must be gone by the time event 240
  // is seen. The service is reached without an agent, so they would not simply go with this one.
  EXPECT_TRUE(GoogleAgent::sharedService().hasCredentials());
  ASSERT_TRUE(awaitEvent(240));
  EXPECT_FALSE(GoogleAgent::sharedService().hasCredentials());
  const Seen* done = find(240);
  EXPECT_EQ(done->requestId, 60);
  const json& list = done->data["contactsList"];
  ASSERT_EQ(list.size(), 5u);
  // The expected fields of each contact, in the order of the list. A null means the key is missing
  // from the entry: value() then gives "(none)", which is also what the null is turned into for
  // the comparison.
  const struct {
    const char* email;  // null: none
    const char* mobile;
    int gender;
  } rows[] = {
      {"kit@example.com", "+1 555 0101", 0},  // two addresses, no primary: the first
      {"fern@example.com", nullptr, 1},       // the primary one, though second
      {nullptr, "+1 555 0103", 2},            // no address; no primary number: the first
      {"ada@example.com", nullptr, 2},        // an unknown gender
      {"jo@example.com", "+1 555 0105", 1},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].value("email", "(none)"), rows[i].email ? rows[i].email : "(none)");
    EXPECT_EQ(list[i].value("mobileNumber", "(none)"), rows[i].mobile ? rows[i].mobile : "(none)");
    EXPECT_EQ(list[i]["gender"], rows[i].gender);
  }
  EXPECT_EQ(list[0]["title"], "Kit Moss");
  EXPECT_EQ(server.requests().front().target,
            "/contacts/m8/feeds/contacts/default/thin?alt=json&max-results=2000");
  EXPECT_FALSE(log.contains(fixture.contactsPassword));
  EXPECT_FALSE(log.contains("kit@example.com"));
  EXPECT_FALSE(log.contains("Kit Moss"));
}

TEST_F(SocialAgentsTest, ContactFailuresGive241AndKeepNoPassword) {
  social().googleAgent = std::make_shared<GoogleAgent>();
  social().googleAgent->setDelegate(&social());
  social().setRequestId(61);
  // No password: an error at once and no request.
  social().googleAgent->getContacts(fixture.contactsUser, "");
  // There is no wait here: the error has to be posted before getContacts returns.
  ASSERT_NE(find(241), nullptr);
  EXPECT_EQ(find(241)->requestId, 61);
  EXPECT_EQ(find(241)->data["errorCode"], "-1008");
  EXPECT_EQ(find(241)->data["errorType"], "Facebook Connection Error");
  EXPECT_EQ(server.requests().size(), 0u);

  // The 241 from the empty password would otherwise satisfy the next wait.
  seen.clear();
  social().googleAgent->getContacts(fixture.contactsUser, "wrong password");
  ASSERT_TRUE(awaitEvent(241));
  // One request in all, so a refused password has not been tried again when the error arrives.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(GoogleAgent::sharedService().hasCredentials());

  // Once the identity module runs, a workflow matches the contacts and answers instead.
  seen.clear();
  IdentityModuleInit();
  // Starts from an empty manager, so the single workflow counted below is the one these contacts
  // created.
  ChainedRequestManager::destroyInstance();
  social().googleAgent->getContacts(fixture.contactsUser, fixture.contactsPassword);
  ASSERT_TRUE(await([&] {
    auto& m = ChainedRequestManager::getInstance();
    // The workflow may already run or still wait to be added, so both counts are summed.
    return m.count() + m.countWaitingToAdd() == 1;
  }));
  EXPECT_EQ(find(240), nullptr);
}

// --- Pictures ---

struct PictureWatcher : FacebookUserPictureDelegate {
  int calls = 0;
  std::shared_ptr<host::cg::Image> last;
  // Reads the picture during the call, so the user must already hold the new image when it tells
  // its delegate.
  void facebookUserDidChangePicture(FacebookUser& user) override {
    ++calls;
    last = user.picture();
  }
};

// The widths tell the sources apart: 64 is the bundled default picture, 20 the downloaded one.
TEST_F(SocialAgentsTest, UserPicturesComeFromTheCacheOrTheDefaultPicture) {
  fs::create_directories(bundle / "res");
  fs::copy_file(ZIBS_DEFAULT_PICTURE, bundle / "res" / "defaultPic.png");
  fs::create_directories(home / "Caches");
  auto red = host::cg::Image::create(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) red->row(y)[x] = 0xFFFF0000u;
  // The pixels were written straight into the rows, so the image is told of the change before it
  // is encoded.
  red->markDirty();
  testsupport::FakeServer::Reply jpeg;
  jpeg.contentType = "image/jpeg";
  jpeg.body = *host::cg::encodeJpeg(*red, 0.9);
  server.reply("/pictures/k.jpg", jpeg);

  FacebookUser none;
  ASSERT_TRUE(none.picture());
  EXPECT_EQ(none.picture()->width(), 64);  // defaultPic.png
  PictureWatcher w0;
  // Without a picture address there is nothing to fetch, and the delegate is told inside the call.
  none.loadPictureWithDelegate(&w0);
  EXPECT_EQ(w0.calls, 1);
  EXPECT_EQ(w0.last->width(), 64);

  FacebookUser kit = FacebookUser::initWithFacebookDictionaryContents(
      {{"id", "100002"}, {"picture", server.baseUrl() + "/pictures/k.jpg"}});
  PictureWatcher w1;
  kit.loadPictureWithDelegate(&w1);
  EXPECT_EQ(w1.calls, 0);   // never inside the call
  FacebookUser copy = kit;  // a copy is told nothing
  // A second user with its own load under way, destroyed before the server can answer. Its
  // delegate w2 must never be called.
  auto gone = std::make_unique<FacebookUser>(kit);
  PictureWatcher w2;
  gone->loadPictureWithDelegate(&w2);
  gone.reset();  // its answer finds nobody
  ASSERT_TRUE(await([&] { return w1.calls > 0; }));
  // w1 may be told first, so another second lets a late answer for the destroyed user arrive
  // before w2 is checked.
  advanceMs(1000);
  EXPECT_EQ(w1.calls, 1);
  EXPECT_EQ(w2.calls, 0);
  EXPECT_EQ(w1.last->width(), 20);
  EXPECT_FALSE(copy.hasLoadedPicture());
  // The cache file is named from the picture address with "_thumb" added, so records with the same
  // address share it.
  EXPECT_TRUE(fs::exists(PictureImageCache::fileForID(*kit.pic_square + "_thumb")));
  EXPECT_EQ(fs::path(PictureImageCache::fileForID(*kit.pic_square + "_thumb")).parent_path(),
            home / "Caches");

  // Loaded already: told at once. The file answers a fresh record without a download.
  kit.loadPictureWithDelegate(&w1);
  EXPECT_EQ(w1.calls, 2);
  // The count is taken only now, since the loads above may have made more than one request. It
  // must not grow while the copy loads.
  const size_t downloads = requestsTo("/pictures/k.jpg");
  PictureWatcher w3;
  // The copy has no picture of its own yet, so this load goes to the cached file and answers
  // within the call.
  copy.loadPictureWithDelegate(&w3);
  EXPECT_EQ(w3.calls, 1);
  EXPECT_EQ(requestsTo("/pictures/k.jpg"), downloads);
}

}  // namespace socialagents
