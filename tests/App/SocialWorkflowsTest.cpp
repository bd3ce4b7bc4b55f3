// The friends, invitation, contact, feed, game and logo workflows step by step: each is
// started by its creator, its calls are answered here with the events the online layer
// would deliver (nested workflows included), and its one completion is checked with what
// it left in the identity cache and told the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "App/ChainedRequests/CRGetAvatarsByUserIds.h"
#include "App/ChainedRequests/CRGetFacebookFriends.h"
#include "App/ChainedRequests/CRGetFriendList.h"
#include "App/ChainedRequests/CRGetFriendListWithHalvexInfo.h"
#include "App/ChainedRequests/CRGetGamesOwned.h"
#include "App/ChainedRequests/CRGetGoogleContacts.h"
#include "App/ChainedRequests/CRGetRegisteredUsersByFacebookId.h"
#include "App/ChainedRequests/CRGetTorrikIds.h"
#include "App/ChainedRequests/CRGetUserInfos.h"
#include "App/ChainedRequests/CRGetZentariIdsWithVelmarIds.h"
#include "App/ChainedRequests/CRInviteFriend.h"
#include "App/ChainedRequests/CRInviteGetUserInfo.h"
#include "App/ChainedRequests/CRPostStory.h"
#include "App/ChainedRequests/CRPostUserListStatsGetUserInfo.h"
#include "App/ChainedRequests/CRSendChallenge.h"
#include "App/ChainedRequests/CRSetUserAvatar.h"
#include "App/ChainedRequests/CRSocialInfoGetFriendInfo.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "OnlineTestSupport.h"
#include "host/foundation/Directories.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::Heard;

// Builds a user record from the three names the workflows look people up by. The account goes into
// velmarId and the user id into qzmobileUserId, so User("31", "731", "zoe") is account 31 with
// user id 731. The other fields stay as a new SocialUser has them, and some tests depend on them
// being unset, such as personaId.
SocialUser User(const std::string& account, const std::string& userId, const std::string& name) {
  SocialUser u;
  u.velmarId = account;
  u.qzmobileUserId = userId;
  u.username = name;
  return u;
}

// Encodes the records into the JSON array that the answers carry under "userInfo", "friendsList"
// or "registeredUsersData". An empty list still gives an array, not null, because the value starts
// as json::array().
json Users(std::initializer_list<SocialUser> users) {
  json list = json::array();
  for (const auto& u : users) list.push_back(u.encode());
  return list;
}

// Runs a workflow by hand in a fixed cycle. A creator returns the request id, pass() lets the
// manager send what is due, reply() gives the answer to a queued call or to a nested workflow's
// id, and finish() delivers the completions, which the listeners write to heard. A workflow with
// several steps needs a pass() between an answer and the next step's call. Nothing moves by itself
// between these calls, so the tests can look at the state after each one.
class SocialWorkflows : public onlinetest::FakeServerCoreTest {
 protected:
  // Signs in one user, account 1001 with user id 505, and stores the same record in the identity
  // cache. The base fixture and the core are started first, since the listeners, the identity
  // module and the cache entries are set up on top of them.
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"m2u", "user", "product", "drm", "tracking", "director", "torrik", "cipgl", "friends",
                    "avatars", "akamai", "vxg", "s2s"});
    userInfo().m_iAppSellId = 1001;
    userInfo().m_iAppProdId = 2002;
    userInfo().m_LangCode = "en";
    userInfo().m_QZUID = "505";  // user ids are numbers: the cache looks records up by them
    // One listener is registered for each number from 0 to 2, and each notes its own number with
    // the event, so a test can tell who was told. The tests pass 2 as the caller's listener, while
    // the game's own events arrive at 0.
    for (int l = 0; l <= 2; ++l)
      RegisterEventListener([this, l](int e, int r, const json& d) { heard.push_back({l, e, r, d}); }, l);
    IdentityModuleInit();
    self = User("1001", "505", "me");
    IdentityModuleSetSignedIn(self, std::string("tok"));
    cache().mVelmarId = self.velmarId;
    // The record is copied into the cache, so later changes to self would not reach it.
    cache().updateBasicUserInfoWithSocialUsers({std::make_shared<SocialUser>(self)});
  }

  static QZMTX_KORVAData& cache() { return QZMTX_KORVAData::getInstance(); }
  static ChainedRequestManager& manager() { return ChainedRequestManager::getInstance(); }
  // Each record is copied into its own shared_ptr, so a test can go on changing its local
  // SocialUser without touching what it handed to the cache.
  void remember(std::initializer_list<SocialUser> users) {
    std::vector<std::shared_ptr<SocialUser>> list;
    for (const auto& u : users) list.push_back(std::make_shared<SocialUser>(u));
    cache().updateBasicUserInfoWithSocialUsers(list);
  }
  // One send pass of the manager; returns the ids queued in the core during it.
  std::vector<int> pass() {
    // The queue is not emptied between passes, so the new calls are found by position: with 2
    // entries before and 3 after, the id of entry 2 is returned. A nested workflow that was
    // started but queued no call does not show up here; nestedId() finds those.
    const size_t before = controller().requestsQ.size();
    manager().sendNextRequests();
    std::vector<int> ids;
    for (size_t i = before; i < controller().requestsQ.size(); ++i)
      ids.push_back(RecordInt(controller().requestsQ[i], "requestId"));
    return ids;
  }
  // Gives the currState of the first queued record with this id, or -1 when the id is not in the
  // queue.
  int queuedState(int id) {
    for (const auto& r : controller().requestsQ)
      if (RecordInt(r, "requestId") == id) return RecordInt(r, "currState");
    return -1;
  }
  // Dumps the whole queued record, so a test can search its parameters as text. An id that is not
  // queued gives an empty string, in which a search for a parameter fails.
  std::string queuedText(int id) {
    for (const auto& r : controller().requestsQ)
      if (RecordInt(r, "requestId") == id) return r.dump();
    return "";
  }
  // The newest live workflow of the type (a nested step), or null.
  template <typename W>
  std::shared_ptr<W> newest() {
    // The list is held in a local copy so that rbegin and rend belong to the same container.
    // Walking it backwards finds the workflow added last, which matters when steps of the same
    // type from earlier parts of a test are still live.
    const auto all = manager().chainedRequests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (auto w = std::dynamic_pointer_cast<W>(*it)) return w;
    return nullptr;
  }
  template <typename W>
  size_t countOf() {
    // The cast also accepts classes derived from W, and each hit adds 1 through the bool result.
    size_t n = 0;
    for (const auto& w : manager().chainedRequests()) n += std::dynamic_pointer_cast<W>(w) != nullptr;
    return n;
  }
  // Gives the id under which a nested step's completion is awaited, so a test can answer for the
  // step without playing its calls. It is -1 when no such step is live, which is why many tests
  // assert that the id is at least 0 before replying.
  template <typename W>
  int nestedId() {
    auto w = newest<W>();
    return w ? w->getOriginalRequestId() : -1;
  }
  // The event is handled before this returns: tests read pushSent() or the queue straight after a
  // reply, with no pass in between.
  static void reply(int id, int event, const json& data) { DispatchEvent(event, id, data, false); }
  // A workflow whose last answer has come in is reported to its listener here. One that still
  // waits for a step stays silent, which the forced friend list test uses to show that it is not
  // done.
  void finish() { manager().sendCompletedChainedRequestEvents(); }
  // A listener of -1 takes events from any of the three. Workflows that a test builds without
  // mapping their id to a listener are looked up that way.
  std::vector<Heard> eventsOf(int id, int listener = -1) const {
    std::vector<Heard> out;
    for (const auto& h : heard)
      if (h.requestId == id && (listener < 0 || h.listener == listener)) out.push_back(h);
    return out;
  }
  // Events for the game itself belong to no request, so they are told apart by the request id -1
  // at listener 0.
  std::vector<Heard> gameEvents() const {
    std::vector<Heard> out;
    for (const auto& h : heard)
      if (h.listener == 0 && h.requestId == -1) out.push_back(h);
    return out;
  }
  // The one event the caller (listener 2) heard for the id.
  Heard only(int id) {
    // The count is checked with EXPECT, so the test goes on after a mismatch. The placeholder with
    // event -1 keeps back() from being called on an empty vector, and with more than one event the
    // newest is returned.
    const auto events = eventsOf(id, 2);
    EXPECT_EQ(events.size(), 1u) << "request " << id;
    return events.empty() ? Heard{-1, -1, -1, nullptr} : events.back();
  }
  // Reads the names through decode() and displayname(), so the order of the list can be compared
  // as plain text. A record without a display name shows up as "?" instead of being dropped, which
  // keeps the count right.
  static std::vector<std::string> namesOf(const json& list) {
    std::vector<std::string> names;
    for (const auto& u : list) names.push_back(SocialUser::decode(u).displayname().value_or("?"));
    return names;
  }

  SocialUser self;
  // Holds the events in the order of arrival, from the three listeners together. Tests clear it
  // between rounds so that gameEvents() counts one round only.
  std::vector<Heard> heard;
};

// --- Friend list ---

TEST_F(SocialWorkflows, FriendListFromAFreshCacheAsksOnlyForTheUserInfosAndSortsByName) {
  // The records are stored out of name order and without a personaId. The first lets the sorting
  // show, and the second leaves something to look up even though names and ids are known.
  remember({User("31", "731", "zoe"), User("32", "732", "Anna"), User("33", "733", "bob")});
  cache().setCachedAllFriendsIds({"31", "32", "33"});
  const int id = GetFriendListForListener(false, 2);
  EXPECT_TRUE(pass().empty());  // no friend-id call: the cache has the ids
  const int infos = nestedId<CRGetUserInfos>();
  ASSERT_GE(infos, 0);
  // The lookup takes the account ids in the order of the cached list; sorting by name comes later,
  // in the finished list.
  EXPECT_EQ(newest<CRGetUserInfos>()->velmarIds(), (std::vector<std::string>{"31", "32", "33"}));
  // The answer brings no records, so the names in the result can only be those that remember() put
  // into the cache.
  reply(infos, 171, {{"userInfo", json::array()}});
  finish();
  const Heard h = only(id);
  EXPECT_EQ(h.event, 104);
  EXPECT_EQ(h.data["resultCode"], "0");
  EXPECT_EQ(namesOf(h.data["friendsList"]), (std::vector<std::string>{"Anna", "bob", "zoe"}));
}

TEST_F(SocialWorkflows, AFriendListTheCacheAnswersWhollySendsNothing) {
  cache().setCachedAllFriendsIds({"31", "32", "33"});
  SocialUser zoe = User("31", "731", "zoe"), anna = User("32", "732", "Anna"), bob = User("33", "733", "bob");
  // With a personaId on each record the same three friends need no lookup. The test before this
  // one leaves it out and gets a user-info step.
  for (SocialUser* u : {&zoe, &anna, &bob}) u->personaId = "P" + *u->velmarId;
  remember({zoe, anna, bob});
  const size_t sent = server.requests().size();
  const int again = GetFriendListForListener(false, 2);
  // The answer may need several rounds, because a nested step can finish in one round and its
  // parent in the next. The loop stops once the caller has been told and gives up after four
  // rounds, so a workflow that never ends fails at only() and does not hang.
  for (int i = 0; i < 4 && eventsOf(again, 2).empty(); ++i) {
    for (int q : pass()) ADD_FAILURE() << "sent: " << queuedText(q);
    finish();
  }
  const Heard cached = only(again);
  EXPECT_EQ(cached.event, 104);
  EXPECT_EQ(namesOf(cached.data["friendsList"]), (std::vector<std::string>{"Anna", "bob", "zoe"}));
  // The queue has to be empty as a whole, not just for this id, and the fake server must not have
  // been reached either.
  EXPECT_TRUE(controller().requestsQ.empty());
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(SocialWorkflows, AnEmptyFriendListCompletesWithoutACallAndForceIgnoresTheCache) {
  // An empty cached list is a known answer, "no friends", and differs from having no list at all,
  // which would lead to a call for the ids.
  cache().setCachedAllFriendsIds({});
  const int empty = GetFriendListForListener(false, 2);
  EXPECT_TRUE(pass().empty());
  // With no ids there is nobody to look up, so the nested step is not even created.
  EXPECT_EQ(countOf<CRGetUserInfos>(), 0u);
  finish();
  EXPECT_EQ(only(empty).event, 104);
  EXPECT_TRUE(only(empty).data["friendsList"].empty());

  // Forced: the friend ids are asked for although the list is fresh.
  const int forced = GetFriendListForListener(true, 2);
  // The same cache state gave no call a few lines above, so this one call comes from the force
  // flag alone.
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  reply(sent[0], 281, json::array({"31"}));
  pass();
  EXPECT_GE(nestedId<CRGetUserInfos>(), 0);
  // Event 281 delivered the ids, but the user infos for account 31 are still awaited. finish()
  // therefore has nothing to report for this id yet.
  finish();
  EXPECT_TRUE(eventsOf(forced).empty());
}

// Follows account 31 through the chain: the first step names the account, the second turns it into
// user id 731, and the third asks for the leaderboard id of 731. When the second step fails, the
// user infos supply 731 instead and the chain goes on.
TEST_F(SocialWorkflows, LeaderboardIdsGoThroughNamesAndUserIdsAndFallBackToUserInfos) {
  SocialUserInfoRequest info;
  info.lastLogin = false;
  info.personaId = false;
  info.torrikUserId = true;
  for (bool userIdsFail : {false, true}) {
    SCOPED_TRACE(userIdsFail ? "user ids fail with 37" : "user ids answered");
    heard.clear();
    // The first round leaves a cached list behind, so it is dropped to make the second round start
    // from the same state.
    cache().clearCachedAllFriendsIds();
    remember({User("31", "731", "zoe")});
    const int id = GetFriendListWithRequestInfoForListener(info, false, 2);
    pass();
    const int names = nestedId<CRGetFriendListWithHalvexInfo>();
    ASSERT_GE(names, 0);
    // The test answers in place of the nested step, so it puts the ids into the cache itself
    // before it delivers the matching answer.
    cache().setCachedAllFriendsIds({"31"});
    reply(names, 304, {{"velmarIds", {"31"}}, {"resultCode", "0"}});
    pass();
    const int userIds = nestedId<CRGetZentariIdsWithVelmarIds>();
    ASSERT_GE(userIds, 0);
    if (userIdsFail) {
      // Event 37 ends a plain friend list, but here it only switches to the other way of finding
      // the user ids.
      reply(userIds, 37, nullptr);
      pass();
      const int infos = nestedId<CRGetUserInfos>();
      ASSERT_GE(infos, 0);
      reply(infos, 171, {{"userInfo", Users({User("31", "731", "zoe")})}});
    } else {
      reply(userIds, 306, {{"zentariIds", {"731"}}});
    }
    pass();
    const int boards = nestedId<CRGetTorrikIds>();
    ASSERT_GE(boards, 0);
    // Both rounds must arrive at the same input for the last step, either from "zentariIds" or
    // from the qzmobileUserId of zoe's record.
    EXPECT_EQ(newest<CRGetTorrikIds>()->zentariIds(), std::vector<std::string>{"731"});
    reply(boards, 105, {{"resultCode", "0"}});
    finish();
    EXPECT_EQ(only(id).event, 104);
    EXPECT_EQ(namesOf(only(id).data["friendsList"]), std::vector<std::string>{"zoe"});
    // Steps that were answered from outside can still be live in the manager. They are cancelled
    // so that the next round's pass() and newest() meet only that round's workflows.
    manager().cancelAllChainedRequests();
  }
}

TEST_F(SocialWorkflows, FriendListFailuresEndWithTheErrorEventOrTheServiceLevelEvent) {
  struct Row {
    // Each row gives the event answering the friend-id call and the event the caller must hear. A
    // refusal by the service, 280, becomes 103; 37 and 57 pass through unchanged; and 111 is
    // reported as 37.
    int event;
    json data;
    int expected;
  } rows[] = {
      {280, {{"errorCode", "-21003"}}, 103}, {37, nullptr, 37}, {57, nullptr, 57}, {111, nullptr, 37}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    // Without a cached list the workflow has to make its friend-id call, which is the call the
    // row's event answers.
    cache().clearCachedAllFriendsIds();
    const int id = GetFriendListForListener(false, 2);
    const auto sent = pass();
    ASSERT_EQ(sent.size(), 1u);
    reply(sent[0], row.event, row.data);
    finish();
    EXPECT_EQ(only(id).event, row.expected);
    // The error code is checked for the refusal only, since the other rows answer with null data
    // and have no code to pass on.
    if (row.expected == 103) {
      EXPECT_EQ(only(id).data["errorCode"], "-21003");
    }
  }
}

TEST_F(SocialWorkflows, DeletingAFriendTellsTheCallerThenTheGameAndAFailureOnlyTheCaller) {
  remember({User("31", "731", "zoe")});
  cache().setCachedAllFriendsIds({"31"});
  const int ok = DeleteFriendForListener(std::string("31"), 2);
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  // On success three things follow: the caller hears 212, the game hears 139 with the removed
  // friend's record, and the cached id list is dropped so that the next friend list is not built
  // from the old ids.
  reply(sent[0], 212, {{"resultCode", "0"}});
  finish();
  ASSERT_GE(heard.size(), 2u);
  // The order is part of the check: the caller's event is second to last and the game's is last.
  EXPECT_EQ(heard[heard.size() - 2].event, 212);
  EXPECT_EQ(heard.back().listener, 0);
  EXPECT_EQ(heard.back().event, 139);
  EXPECT_EQ(heard.back().requestId, -1);
  EXPECT_EQ(SocialUser::decode(heard.back().data).velmarId, "31");
  EXPECT_FALSE(cache().getFriendIdList());

  // Unlike a friend list, a deletion reports 37 and 57 as its own failure event 213.
  for (int failure : {213, 37, 57}) {
    SCOPED_TRACE(failure);
    heard.clear();
    const int failed = DeleteFriendForListener(std::string("31"), 2);
    // at(0) throws when nothing was queued, so a missing call fails the test here instead of
    // reading past the end of the vector.
    reply(pass().at(0), failure, {{"errorCode", "-20001"}});
    finish();
    EXPECT_EQ(only(failed).event, 213);
    EXPECT_TRUE(gameEvents().empty());
  }
  (void)ok;
}

// --- Acceptance, visibility, report ---

TEST_F(SocialWorkflows, AcceptingFetchesTheFriendPushesWhenLabelledAndPostsTheStory) {
  // Runs the whole chain twice: the acceptance call, the friend's user info, the push when there
  // is a label, the avatars, and then the story. The label decides about the push only; the steps
  // after it are the same in both rounds.
  for (bool labelled : {false, true}) {
    SCOPED_TRACE(labelled ? "with a push label" : "without a push label");
    heard.clear();
    remember({User("31", "731", "zoe")});
    const int id =
        AcceptInviteForListener(std::string("31"), labelled ? std::optional<std::string>("P1") : std::nullopt,
                                json::object(), json::object(), 2);
    reply(pass().at(0), 208, {{"resultCode", "0"}});
    pass();
    const int infos = nestedId<CRGetUserInfos>();
    ASSERT_GE(infos, 0);
    // The size is taken after the pass and before the reply, so the difference counts just what
    // handling the answer queued. The unlabelled round gives 0 and the labelled one 1.
    const size_t queuedBefore = controller().requestsQ.size();
    reply(infos, 171, {{"userInfo", Users({User("31", "731", "zoe")})}});
    // The push goes out at once (state 75) and only with a label.
    EXPECT_EQ(controller().requestsQ.size() - queuedBefore, labelled ? 1u : 0u);
    if (labelled) {
      EXPECT_EQ(RecordInt(controller().requestsQ.back(), "currState"), 75);
    }
    pass();
    const int avatars = nestedId<CRGetAvatarsByUserIds>();
    ASSERT_GE(avatars, 0);
    reply(avatars, 109, {{"resultCode", "0"}});
    // The story workflow exists as soon as the avatar answer has been handled; no further pass is
    // needed to create it.
    const auto story = newest<CRPostStory>();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->templateLabel(), "halvex_news_friendaccept");
    EXPECT_EQ(story->ownerId(), "505");
    // The first name is the signed-in user's and the second is that of the friend whose invitation
    // was accepted.
    EXPECT_EQ(story->overrideValues(), json({{"USERNAME", "me"}, {"USERNAME2", "zoe"}}));
    // The story has been created but not answered, and the acceptance still completes with 208.
    // Its result therefore does not depend on the story.
    finish();
    EXPECT_EQ(only(id).event, 208);
    ASSERT_EQ(gameEvents().size(), 1u);
    EXPECT_EQ(gameEvents()[0].event, 138);
    // Drops the unanswered story. Otherwise its call could be queued by a later pass() and be
    // taken for that round's acceptance call.
    manager().cancelAllChainedRequests();
  }
  // A refused acceptance (or a service-level failure) ends with 209 only.
  for (int failure : {209, 37, 57}) {
    heard.clear();
    const int id =
        AcceptInviteForListener(std::string("31"), std::nullopt, json::object(), json::object(), 2);
    // The three failures come before any friend data is fetched, so the game is not told anything.
    reply(pass().at(0), failure, {{"errorCode", "-20001"}});
    finish();
    EXPECT_EQ(only(id).event, 209);
    EXPECT_TRUE(gameEvents().empty());
  }
}

TEST_F(SocialWorkflows, VisibilityComesFromTheCacheAndAReportAsksTheCountryFirst) {
  // A cached visibility for account 31 is enough for the answer 264, with resultCode "0" and no
  // call.
  cache().updateProfileVisibilityCacheWithVelmarId(std::string("31"), true);
  const int visible = CallForListener(2, CheckProfileVisibility, std::optional<std::string>("31"));
  EXPECT_TRUE(pass().empty());
  finish();
  EXPECT_EQ(only(visible).event, 264);
  EXPECT_EQ(only(visible).data["resultCode"], "0");

  // No country cached: the IP location first (state 74); its failure reports from "PT".
  const int report = ReportUserForListener(std::string("31"), 3, std::string("rude"), 2);
  // The first pass queues the location lookup alone. The report needs a country in its parameters,
  // so it follows in the next pass, even when the lookup has failed.
  const auto lookup = pass();
  ASSERT_EQ(lookup.size(), 1u);
  EXPECT_EQ(queuedState(lookup[0]), 74);
  reply(lookup[0], 291, nullptr);
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(queuedText(sent[0]).find("PT"), std::string::npos) << queuedText(sent[0]);
  reply(sent[0], 248, {{"resultCode", "0"}});
  finish();
  EXPECT_EQ(only(report).event, 248);

  // A server error on either call reports 37, an unavailable server 57.
  for (int failure : {37, 57}) {
    heard.clear();
    const int id = ReportUserForListener(std::string("31"), 3, std::string("rude"), 2);
    reply(pass().at(0), failure, nullptr);
    finish();
    EXPECT_EQ(only(id).event, failure);
  }
}

// --- Contacts ---

TEST_F(SocialWorkflows, FacebookFriendsAndContactsAreListedMatchedOrNot) {
  // Three friends go in and only f2 has an account, so the result shows both kinds: the list keeps
  // its length of 3 and its order, and socialUser is set on entry 1 alone.
  std::vector<FacebookUser> friends(3);
  friends[0].facebookId = "f1";
  friends[1].facebookId = "f2";
  friends[2].facebookId = "f3";
  auto fb = std::make_shared<CRGetFacebookFriends>(friends);
  // The two numbers are the events for success and failure. The workflow is built directly and its
  // id is not mapped to a listener, which is why the checks below use eventsOf() without one.
  fb->initOriginalRequestId(controller().getNextRequestId(), 79, 80);
  manager().addChainedRequest(fb);
  reply(pass().at(0), 222,
        {{"userInfo", json::array({[] {
            SocialUser u = User("31", "731", "zoe");
            u.facebookId = "f2";
            return u.encode();
          }()})},
         {"resultCode", "0"}});
  finish();
  const auto fbHeard = eventsOf(fb->getOriginalRequestId());
  ASSERT_EQ(fbHeard.size(), 1u);
  EXPECT_EQ(fbHeard[0].event, 79);
  // The raw records of the answer are taken out of the event; the caller gets the merged
  // "friendsList" instead.
  EXPECT_FALSE(fbHeard[0].data.contains("userInfo"));
  ASSERT_EQ(fbHeard[0].data["friendsList"].size(), 3u);
  ASSERT_TRUE(GetSocialInfo()->fbFriendsArray());
  // The session's copy holds the same merged result, matched by facebookId: the answer's record
  // carries f2 and so lands on entry 1.
  const auto& list = *GetSocialInfo()->fbFriendsArray();
  EXPECT_FALSE(list[0].socialUser);
  ASSERT_TRUE(list[1].socialUser);
  EXPECT_EQ(list[1].socialUser->velmarId, "31");
  EXPECT_FALSE(list[2].socialUser);

  // A failed lookup: 80, no data, the session's list cleared.
  auto failed = std::make_shared<CRGetFacebookFriends>(friends);
  failed->initOriginalRequestId(controller().getNextRequestId(), 79, 80);
  manager().addChainedRequest(failed);
  reply(pass().at(0), 223, {{"errorCode", "-20001"}});
  finish();
  ASSERT_EQ(eventsOf(failed->getOriginalRequestId()).size(), 1u);
  EXPECT_EQ(eventsOf(failed->getOriginalRequestId())[0].event, 80);
  EXPECT_TRUE(eventsOf(failed->getOriginalRequestId())[0].data.is_null());
  EXPECT_FALSE(GetSocialInfo()->fbFriendsArray());

  // Contacts: the one without an address is listed but not sent.
  std::vector<GoogleUser> contacts(3);
  // Entry 1 gets no address at all. It still counts among the 3 listed contacts at the end.
  contacts[0].email = "a@example.com";
  contacts[2].email = "C+1@Example.com";  // found under the lower-cased address
  auto google = std::make_shared<CRGetGoogleContacts>(contacts);
  google->initOriginalRequestId(controller().getNextRequestId(), 240, 241);
  manager().addChainedRequest(google);
  const auto search = pass();
  ASSERT_EQ(search.size(), 1u);
  const std::string sent = queuedText(search[0]);
  EXPECT_NE(sent.find("a@example.com"), std::string::npos) << sent;
  SocialUser c = User("33", "733", "cleo");
  c.email = "c+1@example.com";
  reply(search[0], 238, {{"registeredUsersData", Users({c})}, {"userInfo", json::array()}});
  finish();
  const auto gHeard = eventsOf(google->getOriginalRequestId());
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].event, 240);
  EXPECT_FALSE(gHeard[0].data.contains("userInfo"));
  EXPECT_EQ(gHeard[0].data["contactsList"].size(), 3u);
  EXPECT_EQ(google->googleContacts()[2].socialUser->velmarId, "33");
  EXPECT_FALSE(google->googleContacts()[0].socialUser);
}

TEST_F(SocialWorkflows, OneAccountUnderTwoFacebookIdsGivesTwoRecords) {
  SocialUser a, b;
  // Both records name account 31, so a lookup by account brings back one record for two inputs.
  // The result must still have one entry per Facebook id, in input order, each with the name that
  // was looked up.
  a.velmarId = b.velmarId = "31";
  a.facebookId = "f1";
  b.facebookId = "f2";
  auto lookup = std::make_shared<CRGetRegisteredUsersByFacebookId>(std::vector<SocialUser>{a, b});
  lookup->initOriginalRequestId(controller().getNextRequestId(), 222, 223);
  manager().addChainedRequest(lookup);
  pass();
  reply(nestedId<CRGetUserInfos>(), 171,
        {{"userInfo", Users({User("31", "731", "zoe")})}, {"resultCode", "0"}});
  finish();
  const auto events = eventsOf(lookup->getOriginalRequestId());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, 222);
  ASSERT_EQ(events[0].data["userInfo"].size(), 2u);
  EXPECT_EQ(SocialUser::decode(events[0].data["userInfo"][0]).facebookId, "f1");
  EXPECT_EQ(SocialUser::decode(events[0].data["userInfo"][1]).facebookId, "f2");
  EXPECT_EQ(SocialUser::decode(events[0].data["userInfo"][1]).username, "zoe");
}

// --- Feeds and stories ---

TEST_F(SocialWorkflows, FeedPagingOwnersAndTheChallengeCategory) {
  cache().setCachedAllFriendsIds({});
  // Values that differ from the expected 0 and 100 are stored first, so the checks below show that
  // the request itself replaced them.
  cache().setUserFeedsPaginationNum(3, 7);
  const int id = GetUserFeedsForListener(std::nullopt, std::nullopt, true, -1, 20, std::nullopt, 2);
  EXPECT_EQ(cache().mFeedPageNum, 0);
  EXPECT_EQ(cache().mFeedPageSize, 100);
  pass();  // the friend list answers from the empty cached list
  finish();
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  const std::string text = queuedText(sent[0]);
  // The friends are the owners here and the cached list is empty, so the parameter is sent with no
  // value. The request asked for page -1 and size 20, and goes out with page 0 and size 100.
  EXPECT_NE(text.find("owners=&"), std::string::npos) << text;
  EXPECT_NE(text.find("page=0&pageSize=100"), std::string::npos) << text;
  reply(sent[0], 43, {{"resultCode", "0"}, {"newsFeedData", json::array()}});
  finish();
  EXPECT_EQ(only(id).event, 43);

  // Challenges page on their own: the cache's paging stays.
  cache().setUserFeedsPaginationNum(3, 7);
  // The call asks for page -1 and size 5, yet the stored 3 and 7 must survive, as they belong to
  // the ordinary feed.
  GetChallengesForListener(std::string("U9"), false, -1, 5, std::nullopt, 2);
  EXPECT_EQ(cache().mFeedPageNum, 3);
  EXPECT_EQ(cache().mFeedPageSize, 7);
  // Naming the challenge category through the general entry has the same effect as the challenge
  // entry: page 2 is not stored.
  GetUserFeedsForListener(std::string("U9"), std::string("HALVEX_Challenge"), false, 2, 5, std::nullopt, 2);
  EXPECT_EQ(cache().mFeedPageNum, 3);

  // Owners whose user infos come back empty: the error event.
  const int owners =
      GetUserFeedsForListener(std::string("U9,U8"), std::nullopt, false, 1, 10, std::nullopt, 2);
  pass();
  // The owners string is split at the comma into two user ids, in the order given. The two
  // challenge requests above were never answered, so the step is picked by newest() and not by the
  // number of calls.
  ASSERT_EQ(newest<CRGetUserInfos>()->zentariIds(), (std::vector<std::string>{"U9", "U8"}));
  reply(nestedId<CRGetUserInfos>(), 171, {{"userInfo", json::array()}});
  finish();
  EXPECT_EQ(only(owners).event, 44);
}

TEST_F(SocialWorkflows, AStoryLeavesTheCacheOnlyAfterTheServerDeletedIt) {
  NewsFeed_Content story;
  story.m_newsFeedId = "N1";
  cache().mNewsFeeds["N1"] = story;
  // The successful answer 48 comes last because it removes N1, which the three failing rounds need
  // to find in place. Each failure is reported as 49, whichever event caused it.
  for (int answer : {49, 37, 57, 48}) {
    SCOPED_TRACE(answer);
    heard.clear();
    const int id = DeleteStoryForListener(std::string("N1"), 2);
    reply(pass().at(0), answer, {{"resultCode", "0"}});
    finish();
    EXPECT_EQ(only(id).event, answer == 48 ? 48 : 49);
    EXPECT_EQ(cache().mNewsFeeds.count("N1"), answer == 48 ? 0u : 1u);
  }
  // A story answered 37 reports 37, an unavailable server 57.
  for (int answer : {46, 47, 37, 57}) {
    heard.clear();
    const int id =
        CallForListener(2, PostStory, std::optional<std::string>("U9"), std::optional<std::string>("c"),
                        std::nullopt, json::object(), std::nullopt, std::nullopt, std::nullopt);
    reply(pass().at(0), answer, nullptr);
    finish();
    EXPECT_EQ(only(id).event, answer);
  }
}

// --- Games and logo messages ---

TEST_F(SocialWorkflows, GamesAnswerFromTheCacheAndAskEachUserOnce) {
  // The game is stored under the number 4001 but asked for, and returned, under the string "4001".
  GameInfo g;
  g.m_sellId = 4001;
  g.m_title = "Puzzle";
  cache().updateGameInfo(g);
  const int cached = GetGameInfoForListener(std::vector<std::string>{"4001"}, 2);
  EXPECT_TRUE(pass().empty());
  finish();
  EXPECT_EQ(only(cached).event, 182);
  EXPECT_EQ(only(cached).data["gamesData"].size(), 1u);
  EXPECT_TRUE(only(cached).data["gamesData"].contains("4001"));

  const int owned = GetGamesOwnedForListener(std::vector<std::string>{"U1", "U1"}, 2);
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(queuedState(sent[0]), 43);  // the single-user state: U1 once
  // The nested braces make "uids" an object from user id to a list of game ids, here U1 owning
  // game 4001.
  reply(sent[0], 180, {{"uids", {{"U1", {"4001"}}}}, {"resultCode", "0"}});
  pass();  // the game records, all cached: answered without a call
  EXPECT_TRUE(pass().empty());
  finish();
  // Two deliveries are needed: one for the nested game lookup and one for the owned-games workflow
  // that waited for it.
  finish();
  EXPECT_EQ(only(owned).event, 180);
  EXPECT_TRUE(only(owned).data["gamesData"].contains("4001"));
}

TEST_F(SocialWorkflows, LogoMessagesReplaceTokensOnACopyAndAnswerShownGlobalsWithIdMinusOne) {
  LogoMessage game;
  game.m_messageId = 7;
  game.m_messageType = "halvex_logo_game";
  game.m_body = "Hi %NAME%, %NAME% plays %GAME%";
  LogoMessage global;
  global.m_messageId = 5;
  global.m_messageType = "halvex_logo_dynamic";
  global.m_body = "News for %NAME%";
  // The language stored with the messages is the "en" that SetUp gave the user.
  cache().updateGameLogoMessages({{"halvex_logo_game", game}}, std::string("en"));
  cache().updateGlobalLogoMessages({{"halvex_logo_dynamic", global}}, std::string("en"));
  cache().mLastGlobalLogoMessageId = 5;  // the global message was shown
  const json tokens = {{"%NAME%", "Ann"}, {"%GAME%", "Zibs"}};
  struct Row {
    // Each row gives the requested type and the id and body expected back. The game message has
    // its tokens filled in, both occurrences of %NAME% included. The global one has id 5, equal to
    // the last one shown, so it comes back with id -1 and its text untouched. An unknown type
    // gives id -1, no body, and the requested type.
    const char* type;
    int id;
    const char* body;
  } rows[] = {{"halvex_logo_game", 7, "Hi Ann, Ann plays Zibs"},
              {"halvex_logo_dynamic", -1, "News for %NAME%"},
              {"halvex_logo_other", -1, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    for (int round = 0; round < 2; ++round) {  // the second sees what the first left in the cache
      heard.clear();
      const int id = GetLogoMessagesForListener(std::string(row.type), tokens, 2);
      EXPECT_TRUE(pass().empty());
      finish();
      ASSERT_EQ(only(id).event, 172);
      const LogoMessage m = LogoMessage::decode(only(id).data["logoMessagesData"]);
      EXPECT_EQ(m.m_messageId, row.id);
      EXPECT_EQ(m.m_messageType, row.type);
      EXPECT_EQ(m.m_body, row.body ? std::optional<std::string>(row.body) : std::nullopt);
    }
  }
  // The cached texts must still hold their tokens and the real id 5. If the replacement or the -1
  // were written to the cached message, later callers with other tokens would get Ann's text.
  EXPECT_EQ(cache().getGameLogoMessages()->at("halvex_logo_game").m_body, "Hi %NAME%, %NAME% plays %GAME%");
  EXPECT_EQ(cache().getGlobalLogoMessages()->at("halvex_logo_dynamic").m_messageId, 5);
}

// --- Invites and the disabled message ---

TEST_F(SocialWorkflows, InvitesAreCachedForTwoMinutes) {
  auto invite = std::make_shared<IdentitySentInvite>();
  invite->user = std::make_shared<SocialUser>(User("31", "731", "zoe"));
  // Storing the invitations also starts their age, which the jump in time below relies on.
  cache().updateSentInvites({invite});
  const int cached = GetSentInvitesForListener(2);
  EXPECT_TRUE(pass().empty());
  finish();
  EXPECT_EQ(only(cached).event, 174);
  EXPECT_EQ(only(cached).data["invitations"].size(), 1u);
  // Two minutes are 120000 ms, so 121000 puts the list just past its age limit and the next
  // request has to make a call.
  advanceMs(121000);
  const int fresh = GetSentInvitesForListener(2);
  EXPECT_EQ(pass().size(), 1u);
  (void)fresh;
}

TEST_F(SocialWorkflows, TheDisabledMessageFallsBackToTheCacheThenToTheBundleText) {
  // The sample bundle's text for "fr", as the build writes it.
  const std::string res = (bundle / "res").string();
  // The text is copied into the test's own bundle directory, where the workflow looks for it. Only
  // "fr" gets a file, which is what separates the "fr" rows from the others.
  std::filesystem::create_directories(res);
  std::filesystem::copy_file(std::string(ZIBS_SAMPLE_BUNDLE_DIR) + "/res/halvex_disabled_message_fr.html",
                             res + "/halvex_disabled_message_fr.html");
  std::ifstream in(res + "/halvex_disabled_message_fr.html");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty text would let the comparison below pass without showing that the file was read.
  ASSERT_FALSE(text.empty());
  struct Row {
    const char* language;
    bool cached;
    int failure;
    int expected;
    const char* message;
  } rows[] = {
      {"fr", false, 299, 298, nullptr}, {"fr", false, 37, 298, nullptr},
      {"fr", false, 57, 298, nullptr},  {"fr", true, 299, 298, "cached"},
      {"de", false, 299, 299, nullptr}, {"de", false, 37, 37, nullptr},
      {"de", false, 57, 57, nullptr},   {"../res/x", false, 299, 299, nullptr},
  };
  // The order of the sources shows in the rows: after any of the three failures a cached message
  // wins, then the bundled text for the language. With neither, the failure event is passed on as
  // it came, so "de" ends with 299, 37 or 57. A found text turns the failure into the success
  // event 298.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.language) + " " + std::to_string(row.failure));
    heard.clear();
    userInfo().m_LangCode = row.language;
    // The cache is checked before the bundle, so a message left by an earlier row would hide the
    // text this row expects.
    cache().clearHalvexDisabledMessage();
    if (row.cached) {
      RegistrationMessage m;
      m.m_message = "cached";
      cache().updateHalvexDisabledMessage(m);
    }
    const int id = GetHalvexDisabledMessageForListener(2);
    reply(pass().at(0), row.failure, {{"resultCode", "-5"}});
    finish();
    ASSERT_EQ(only(id).event, row.expected);
    if (row.expected == 298) {
      const auto m = RegistrationMessage::decode(only(id).data["registrationMessagesData"][0]);
      // A null message in the row stands for the text read from the file.
      EXPECT_EQ(m.m_message, row.message ? std::string(row.message) : text);
      // The cached record was stored without a type, so the type 13 is checked just for messages
      // made from the bundled text.
      if (!row.cached) {
        EXPECT_EQ(m.m_type, 13);
      }
    }
  }
}

// --- Invitations and challenges ---

TEST_F(SocialWorkflows, AnInvitationPushesOnlyWithALabelAndNoBlockWhicheverAnswerComesFirst) {
  // The push column equals labelled and not blocked, and does not depend on userInfoFirst. The
  // first two rows differ only in the order of the answers and must agree.
  struct Row {
    const char* name;
    bool labelled;
    bool blocked;
    bool userInfoFirst;
    bool push;
  } rows[] = {{"info first", true, false, true, true},
              {"blocked status first", true, false, false, true},
              {"blocked", true, true, true, false},
              {"no label", false, false, false, false}};
  remember({User("31", "731", "zoe")});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    heard.clear();
    const int id = InviteFriendForListener(std::string("31"), 1,
                                           row.labelled ? std::optional<std::string>("P1") : std::nullopt,
                                           json::object(), json::object(), 2);
    const auto sent = pass();
    ASSERT_EQ(sent.size(), 2u);  // the invitation and the blocked-status query together
    const auto workflow = newest<CRInviteFriend>();
    // sent[0] is the invitation and sent[1] the blocked-status query. The acceptance starts the
    // user-info step, so two answers are then open at once.
    reply(sent[0], 101, {{"resultCode", "0"}});
    pass();
    const int infos = nestedId<CRGetUserInfos>();
    const json status = {{"blockedByOther", row.blocked}};
    if (row.userInfoFirst) {
      reply(infos, 171, {{"userInfo", json::array()}});
      // The blocked status is still open at this point, and the push cannot be decided without it,
      // so the workflow must not complete early.
      EXPECT_FALSE(workflow->isComplete());
      reply(sent[1], 302, status);
    } else {
      reply(sent[1], 302, status);
      reply(infos, 171, {{"userInfo", json::array()}});
    }
    // Read after both answers and before finish(), so it shows the decision that was taken when
    // the later answer came in.
    EXPECT_EQ(workflow->pushSent(), row.push);
    finish();
    EXPECT_EQ(only(id).event, 101);
    // The game hears of the invitation with 137 even when no push was sent, as in the blocked and
    // unlabelled rows.
    ASSERT_EQ(gameEvents().size(), 1u);
    EXPECT_EQ(gameEvents()[0].event, 137);
    manager().cancelAllChainedRequests();
  }
}

// Error code 22011 on the invitation leads to an unblock call and then to a second invitation.
// This happens once: a second refusal ends the workflow with 102 and the same code, and a failed
// unblock ends it with 102 as well.
TEST_F(SocialWorkflows, ABlockRefusalUnblocksAndInvitesOnceMore) {
  struct Row {
    const char* name;
    std::vector<int> answers;  // invite, unblock, invite again
    int expected;
  } rows[] = {{"second invitation accepted", {102, 218, 101}, 101},
              {"unblock fails", {102, 219}, 102},
              {"refused twice", {102, 218, 102}, 102}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    heard.clear();
    const int id =
        InviteFriendForListener(std::string("31"), 3, std::nullopt, json::object(), json::object(), 2);
    auto sent = pass();
    const int status = sent.at(1);
    // pending is the call that the next answer belongs to. It starts as the invitation and moves
    // to each follow-up call, while the status query from the same first pass is set aside.
    int pending = sent.at(0);
    for (size_t i = 0; i < row.answers.size(); ++i) {
      const int event = row.answers[i];
      reply(pending, event, event == 102 ? json{{"errorCode", "22011"}} : json{{"resultCode", "0"}});
      // After each answer except the last, the next pass has to queue the following call. For the
      // first row that gives the invitation, the unblock and the second invitation, answered with
      // 102, 218 and 101.
      if (i + 1 < row.answers.size()) pending = pass().at(0);
    }
    if (row.expected == 101) {
      pass();
      // The user-info step fails with 170 here, and the invitation is still reported as accepted
      // with 101. The friend's details are an extra that cannot undo it.
      reply(nestedId<CRGetUserInfos>(), 170, nullptr);
    }
    finish();
    EXPECT_EQ(only(id).event, row.expected);
    if (row.name == std::string("refused twice")) {
      EXPECT_EQ(only(id).data["errorCode"], "22011");
    }
    // The blocked status, never answered, is left to an ignore entry.
    reply(status, 303, nullptr);
    // The workflow has already ended, so the late answer must be swallowed and not reach a
    // listener as an event of its own.
    EXPECT_TRUE(eventsOf(status).empty());
    manager().cancelAllChainedRequests();
  }
}

TEST_F(SocialWorkflows, AChallengePushesOnlyToAFriendAndEncodesItsLink) {
  // The sell id equals the m_iAppSellId that SetUp gave the user, so this is the running game's
  // own record.
  GameInfo own;
  own.m_sellId = 1001;
  cache().updateGameInfo(own);
  userInfo().m_QZUID = "505";
  for (bool isFriend : {true, false}) {
    SCOPED_TRACE(isFriend ? "a friend" : "not a friend");
    heard.clear();
    // The friend list holds account ids while the challenge names user id 731. The record
    // remembered below connects the two, 731 being the user id of account 31.
    cache().setCachedAllFriendsIds(isFriend ? std::vector<std::string>{"31"} : std::vector<std::string>{});
    remember({User("31", "731", "zoe")});
    const int id = SendChallengeForListener(std::string("731"), std::string("a+b&c=d#e"), std::string("P1"),
                                            json::object(), json::object(), 2);
    // The link exists as soon as the workflow is created, before any pass. The user's text is
    // escaped so that it stays a single parameter: + becomes %2B, & becomes %26, = becomes %3D and
    // # becomes %23.
    const auto challenge = newest<CRSendChallenge>();
    EXPECT_EQ(challenge->newsFeedMetadata(),
              "halvex/acceptChallenge/?targetUid=731&initiatorUid=505&metadata=a%2Bb%26c%3Dd%23e");
    pass();
    const int story = nestedId<CRPostStory>();
    const int friends = nestedId<CRGetFriendList>();
    ASSERT_GE(story, 0);
    ASSERT_GE(friends, 0);
    // The friend list first: handled at once, the story still awaited.
    reply(friends, 104, {{"friendsList", json::array()}});
    // The answer's "friendsList" is empty in both rounds, so whether the target counts as a friend
    // is decided from the cached id list. The push goes out without waiting for the story.
    EXPECT_EQ(challenge->pushSent(), isFriend);
    EXPECT_FALSE(challenge->isComplete());
    reply(story, 46, {{"resultCode", "0"}});
    finish();
    EXPECT_EQ(only(id).event, 98);
    manager().cancelAllChainedRequests();
  }
  // A failed story ends it with 99 and leaves the friend list to an ignore entry.
  heard.clear();
  const int failed = SendChallengeForListener(std::string("731"), std::nullopt, std::string("P1"),
                                              json::object(), json::object(), 2);
  pass();
  // Event 37 from the story step comes out as the challenge's own failure event, 99.
  reply(nestedId<CRPostStory>(), 37, nullptr);
  finish();
  EXPECT_EQ(only(failed).event, 99);
}

// --- Leaderboards, app users, owned game, avatar, friend info ---

TEST_F(SocialWorkflows, ALeaderboardGivesOneRankedResultOrOneFailure) {
  Social_Info* social = GetSocialInfo();
  ASSERT_NE(social, nullptr);
  for (bool lookupFails : {false, true}) {
    SCOPED_TRACE(lookupFails ? "lookup fails" : "lookup answered");
    heard.clear();
    const int board = controller().getNextRequestId();
    // The scores are keyed by user id and set under the same request id that the workflow gets
    // below, so the names looked up can be joined to them.
    social->setLeaderboard({{"701", {{"value", "10"}, {"rank", "2"}, {"torrikUserId", "T1"}}},
                            {"702", {{"value", "30"}, {"rank", "1"}, {"torrikUserId", "T2"}}}},
                           board);
    SocialUser one = User("41", "701", "one"), two = User("42", "702", "two");
    // This field carries the same id as the key in the scores, which lets a record be matched to
    // its row.
    one.torrikApplicationUserId = "701";
    two.torrikApplicationUserId = "702";
    auto w = std::make_shared<CRPostUserListStatsGetUserInfo>(std::nullopt,
                                                              std::vector<std::string>{"701", "702"});
    // No success event is named, only the failure 82. The 81 heard on success is therefore not
    // taken from this pair.
    w->initOriginalRequestId(board, -1, 82);
    w->removeRequestIdOnFinish(false);
    manager().addChainedRequest(w);
    // The workflow was added by hand, so its id has to be mapped to listener 2 here, as the
    // ForListener entries are given a listener directly.
    MapRequestToListener(board, 2);
    pass();
    reply(nestedId<CRGetUserInfos>(), lookupFails ? 170 : 171,
          lookupFails ? json{{"errorCode", "-5"}} : json{{"userInfo", Users({one, two})}});
    finish();
    const auto events = eventsOf(board, 2);
    // Exactly one event must arrive in both rounds: the ranked result or the failure, but not the
    // two together.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, lookupFails ? 82 : 81);
    if (!lookupFails) {
      // The result follows the rank and not the key: 702 has rank 1 and 701 has rank 2, so "two"
      // comes before "one".
      EXPECT_EQ(namesOf(events[0].data["leaderkey"]), (std::vector<std::string>{"two", "one"}));
    }
  }
}

TEST_F(SocialWorkflows, AppUserFlagsPartlyCachedOwnedGameAndAvatar) {
  cache().updateIsAppUserCacheWithZentariId(std::string("701"), true);
  // The flag for 701 is known, so the call must ask about 702 and 703 only. The caller still gets
  // one answer.
  const int apps = IsAppUserForListener(std::vector<std::string>{"701", "702", "703"}, 2);
  const auto sent = pass();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(queuedText(sent[0]).find("701"), std::string::npos);
  reply(sent[0], 107, {{"uids", {"702"}}});
  finish();
  EXPECT_EQ(only(apps).event, 107);
  EXPECT_EQ(cache().getIsAppUserWithZentariId(std::string("701")), true);
  EXPECT_EQ(cache().getIsAppUserWithZentariId(std::string("702")), true);
  // 703 was asked for and is missing from the answer's "uids", so it is stored as a known "no" and
  // not left unknown. 701 keeps its cached "yes" although the answer does not name it.
  EXPECT_EQ(cache().getIsAppUserWithZentariId(std::string("703")), false);

  // The owned game: the user current when the answer arrives.
  const int owned = CallForListener(2, SetOwnedGame);
  const int call = pass().at(0);
  // The user changes between the call and its answer, so the check below can tell which of the two
  // ids was recorded.
  userInfo().m_QZUID = "U7";
  reply(call, 254, {{"resultCode", "0"}});
  finish();
  EXPECT_EQ(only(owned).event, 254);
  EXPECT_TRUE(cache().compareLastUIDBySetOwnedGameWith(std::string("U7")));

  // An avatar set before the identity module runs: 247 with "-21003", no call.
  IdentityModuleResetForTesting();
  auto avatar = std::make_shared<CRSetUserAvatar>(12);
  const int avatarId = controller().getNextRequestId();
  avatar->initOriginalRequestId(avatarId, 246, 247);
  manager().addChainedRequest(avatar);
  MapRequestToListener(avatarId, 2);
  EXPECT_TRUE(pass().empty());
  finish();
  EXPECT_EQ(only(avatarId).event, 247);
  EXPECT_EQ(only(avatarId).data["errorCode"], "-21003");
}

TEST_F(SocialWorkflows, FriendInfoForTheSessionFailsToItsOwnIdWhenNothingIsQueued) {
  // No callback target or parameters are given, so a failure of the friend-list step has to come
  // back under the workflow's own id.
  auto w = std::make_shared<CRSocialInfoGetFriendInfo>(std::nullopt, std::nullopt);
  const int id = controller().getNextRequestId();
  w->initOriginalRequestId(id, 104, 103);
  manager().addChainedRequest(w);
  MapRequestToListener(id, 2);
  // With no cached ids the friend-list step really has something to fetch and can fail with 103.
  cache().clearCachedAllFriendsIds();
  pass();
  reply(nestedId<CRGetFriendList>(), 103, {{"errorCode", "-5"}});
  finish();
  EXPECT_EQ(only(id).event, 103);
}

// --- A session ---

TEST_F(SocialWorkflows, ASignedInUserBrowsesInvitesChallengesAndRemovesAFriend) {
  remember({User("31", "731", "zoe"), User("32", "732", "Anna")});
  cache().setCachedAllFriendsIds({"31", "32"});
  // The friend list.
  const int list = GetFriendListForListener(false, 2);
  pass();
  reply(nestedId<CRGetUserInfos>(), 171, {{"userInfo", json::array()}});
  finish();
  EXPECT_EQ(namesOf(only(list).data["friendsList"]), (std::vector<std::string>{"Anna", "zoe"}));
  // A page of the feed for the friends.
  const int feed = GetUserFeedsForListener(std::nullopt, std::nullopt, true, 0, 20, std::nullopt, 2);
  pass();
  // The feed's owners are taken from the friends in this answer: zoe's user id 731 goes into the
  // call, and not her account id 31.
  reply(nestedId<CRGetFriendList>(), 104, {{"friendsList", Users({User("31", "731", "zoe")})}});
  const int page = pass().at(0);
  EXPECT_NE(queuedText(page).find("owners=731&"), std::string::npos);
  reply(page, 43, {{"resultCode", "0"}, {"newsFeedData", json::array()}});
  finish();
  EXPECT_EQ(only(feed).event, 43);
  // The logo message, from the server.
  const int logo = GetLogoMessagesForListener(std::string("halvex_logo_game"), json::object(), 2);
  LogoMessage m;
  m.m_messageId = 3;
  m.m_body = "Welcome";
  // (The friend list's user-info lookup, answered above, sends its own call in the same pass.)
  int logoCall = -1;
  // Other workflows may queue calls in the same pass, so the logo call is recognised by its state
  // and not by its position.
  for (int id : pass())
    if (queuedState(id) == 20) logoCall = id;
  reply(logoCall, 172, {{"resultCode", "0"}, {"logoMessagesData", {{"halvex_logo_game", m.encode()}}}});
  finish();
  EXPECT_EQ(LogoMessage::decode(only(logo).data["logoMessagesData"]).m_body, "Welcome");
  // An invitation refused once for a block.
  const int invite =
      InviteFriendForListener(std::string("33"), 2, std::nullopt, json::object(), json::object(), 2);
  auto sent = pass();
  // The refusal for a block goes through the same three calls as in the test above. The status
  // query from the first pass, sent[1], is answered only after the second invitation has been
  // accepted.
  reply(sent[0], 102, {{"errorCode", "22011"}});
  reply(pass().at(0), 218, nullptr);
  reply(pass().at(0), 101, {{"resultCode", "0"}});
  reply(sent[1], 302, {{"blockedByOther", false}});
  pass();
  reply(nestedId<CRGetUserInfos>(), 171, {{"userInfo", json::array()}});
  finish();
  EXPECT_EQ(only(invite).event, 101);
  // A challenge to a friend.
  const int challenge = SendChallengeForListener(std::string("731"), std::string("lvl"), std::nullopt,
                                                 json::object(), json::object(), 2);
  pass();
  // Without a push label the challenge ends on the story's answer alone; no friend-list answer is
  // given.
  reply(nestedId<CRPostStory>(), 46, {{"resultCode", "0"}});
  finish();
  EXPECT_EQ(only(challenge).event, 98);
  // And a friend removed.
  const int removed = DeleteFriendForListener(std::string("32"), 2);
  // (The challenge's story step, answered above for its parent, queues its own call now.)
  reply(pass().back(), 212, {{"resultCode", "0"}});
  finish();
  EXPECT_EQ(only(removed).event, 212);
  std::vector<int> game;
  for (const auto& h : gameEvents()) game.push_back(h.event);
  // Over the whole session the game was told twice, of the invitation and of the removed friend.
  // The lists, the feed, the logo message and the challenge went to their callers only.
  EXPECT_EQ(game, (std::vector<int>{137, 139}));
}

// --- The core entries around the workflows ---

TEST_F(SocialWorkflows, OwnedGamesAreRefreshedAfterASignInOnlyWhileUnknown) {
  RefreshOwnedGamesAfterLogin();
  const auto fetch = newest<CRGetGamesOwned>();
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->zentariIds(), std::vector<std::string>{"505"});
  const int id = fetch->getOriginalRequestId();
  // Its answer only fills the cache: nobody hears it.
  reply(pass().at(0), 180, {{"uids", {{"505", {"4001"}}}}, {"resultCode", "0"}});
  pass();
  finish();
  // As with the owned games test, the nested game lookup and the fetch waiting for it each need a
  // delivery.
  finish();
  EXPECT_TRUE(eventsOf(id).empty());
  EXPECT_FALSE(cache().getGamesOwned("505").is_null());

  // The count is compared before and after, so the checks do not depend on whether an earlier
  // fetch is still held by the manager.
  const size_t fetches = countOf<CRGetGamesOwned>();
  RefreshOwnedGamesAfterLogin();  // known now
  EXPECT_EQ(countOf<CRGetGamesOwned>(), fetches);
  // The cached games are removed first, so that the missing sign-in is the only thing left to stop
  // the refresh.
  cache().clearGamesOwned("505");
  IdentityModuleSetLoggedIn(false, 0);
  RefreshOwnedGamesAfterLogin();  // nobody signed in
  EXPECT_EQ(countOf<CRGetGamesOwned>(), fetches);
}

TEST_F(SocialWorkflows, AnInvitationNamesItsSourceOnlyForTheThreeKnownSources) {
  controller().StartMTXTimer();
  struct Row {
    int source;
    const char* header;
  } rows[] = {{1, "mobile"}, {2, "googlecontact"}, {3, "facebook"},
              {0, nullptr},  {4, nullptr},         {-1, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    // The fake server keeps its requests over the rounds, so the wait below compares with the
    // count before this invitation and not with zero.
    const size_t before = server.requestCount("/friends/inviteFriend");
    const int id = InviteFriendPrivate(std::string("4242"), row.source);
    // Waiting for both the request and its event means the exchange is over, so the newest request
    // on the server is the one from this round.
    ASSERT_TRUE(await(
        [&] { return server.requestCount("/friends/inviteFriend") > before && eventsOf(id).size() == 1; }));
    const auto requests = server.requests();
    const auto& sent = requests.back();
    EXPECT_EQ(sent.path, "/friends/inviteFriend");
    // For sources outside 1 to 3 the header must be missing altogether, not sent empty.
    EXPECT_EQ(sent.hasHeader("source"), row.header != nullptr);
    if (row.header) {
      EXPECT_EQ(sent.header("source"), row.header);
    }
  }
}

TEST_F(SocialWorkflows, FacebookAndContactsEntriesAnswerTheirListenerWithoutASession) {
  Social_Info* social = GetSocialInfo();
  ASSERT_NE(social, nullptr);
  EXPECT_FALSE(IsFacebookConnected());
  // No agent: the sign-out is done at once (70); nobody signed in: the friends answer 66.
  const int logout = FacebookLogoutForListener(2);
  const int friends = GetFacebookFriendsListForListener(2);
  const int contacts = GetGoogleContactsForListener(std::string(""), std::string(""), 2);
  // The three requests are answered as time moves on and not inside the calls, so their ids are
  // known before any event arrives.
  advanceMs(400);
  EXPECT_EQ(only(logout).event, 70);
  EXPECT_EQ(only(friends).event, 66);
  // The friends answer carries its code as a bare string, while the contacts answer below has it
  // under "errorCode".
  EXPECT_EQ(only(friends).data, "-1001");
  // An empty account name or password is refused on the next pass, so its caller hears it.
  EXPECT_EQ(only(contacts).event, 241);
  EXPECT_EQ(only(contacts).data["errorCode"], "-1008");

  // The session's sign-in and sign-out set and clear the core's flag.
  social->userLoggedIn({{"id", "77"}, {"name", "Fay"}}, "token");
  EXPECT_TRUE(IsFacebookSignedIn());
  social->userLoggedOut();
  EXPECT_FALSE(IsFacebookSignedIn());
}

}  // namespace
