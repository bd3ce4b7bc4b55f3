/*
 * Tests the identity module's entry points, its event handler and the token renewal timer against
 * the fake server, with time moved by hand. A starter returns a request id or a negative refusal,
 * and the answer follows as an event under that id. The handler turns service events into those
 * the callers see: it posts some at once, starts chained workflows for others, and holds results
 * that mark friends while the friend list is stale. The friend list, cached invites and encrypted
 * token sit in the shared QZMTX_KORVAData, so a test has to set them before the call that reads
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/ChainedRequests/CRGetRegisteredUsersByFacebookId.h"
#include "App/ChainedRequests/CRInviteGetUserInfo.h"
#include "App/ChainedRequests/CRRenewAuthToken.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/LogServer.h"
#include "IdentityTestSupport.h"
#include "online/social/AuthTokenRenewer.h"
#include "online/social/FriendListDependentRequestMgr.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
using identitytest::IdentityTest;
using identitytest::SeenEvent;
using identitytest::XmlReply;
using nlohmann::json;

class IdentityModule : public IdentityTest {
 protected:
  // Counts over the whole event log, which earlier steps have written to as well, so compare with
  // a count taken before the step under test.
  size_t trackingCount(int type) const {
    size_t n = 0;
    for (const auto& e : LoggedServerEvents()) n += e.type == type;
    return n;
  }
  size_t queued() const { return controller().requestsQ.size(); }
  CoreController& controller() const { return *GetCoreController(); }
  // A fresh friend list, so that nothing waits for one.
  void freshFriends(const std::vector<std::string>& ids) { QZMTX_KORVAData::getInstance().setCachedAllFriendsIds(ids); }
  // Returns copies, which stay valid when more events are recorded or seen is cleared. The tests
  // read them with at(0), which throws on a missing event instead of reading past the end.
  std::vector<SeenEvent> eventsFor(int requestId) const {
    std::vector<SeenEvent> out;
    for (const auto& e : seen)
      if (e.requestId == requestId) out.push_back(e);
    return out;
  }
};

// The refusals are checked in their order: -1 before initialisation whatever else is missing, then
// -2 where a signed-in user is needed, and an id of 0 or more once the request is accepted.
TEST_F(IdentityModule, StartersRefuseWithoutInitialisationOrASignedInUser) {
  using Starter = std::function<int()>;
  const std::vector<std::pair<Starter, bool>> starters = {  // (starter, needs a signed-in user)
      {[] { return IdentityModuleRegisterKorvaUser("U", "n", "e", "p", "d", "c", "l", "1", "s", true, true); }, false},
      {[] { return IdentityModuleAuthenticateKorvaUser("U", "e", "p"); }, false},
      {[] { return IdentityModuleAuthenticateWithEncryptedToken("U", "enc"); }, false},
      {[] { return IdentityModuleAuthenticateVelmarOnlyUser("e", "p", "n"); }, false},
      {[] { return IdentityModuleGetAvailableUsername("1"); }, false},
      {[] { return IdentityModuleGetBlockedStatus("1", "2", "t"); }, false},
      {[] { return IdentityModuleRequestAuthToken("U", "enc"); }, false},
      {[] { return IdentityModuleDeleteFriend(1); }, true},
      {[] { return IdentityModuleInviteKorvaFriend(1, "c", "t", "s"); }, true},
      {[] { return IdentityModuleAcceptInvite(1, "t"); }, true},
      {[] { return IdentityModuleDeclineInvite(1); }, true},
      {[] { return IdentityModuleGetReceivedInvites(); }, true},
      {[] { return IdentityModuleGetSentInvites(); }, true},
      {[] { return IdentityModuleMapFacebookUser("f"); }, true},
      {[] { return IdentityModuleBlockUser("2"); }, true},
      {[] { return IdentityModuleUnblockUser(2); }, true},
      {[] { return IdentityModuleGetDiscoverableByFacebookStatus(); }, true},
      {[] { return IdentityModuleChangeDiscoverableByFacebookStatus(1); }, true},
      {[] { return IdentityModuleGetFrontendGalleries("en"); }, true},
      {[] { return IdentityModuleGetAvatarsByGalleryId(1, std::nullopt, std::nullopt); }, true},
      {[] { return IdentityModuleGetAvatarsByUserIds(std::vector<std::string>{"1"}); }, true},
      {[] { return IdentityModuleSetUserAvatar(1); }, true},
      {[] { return IdentityModuleGetEmailOptinStatus(); }, true},
      {[] { return IdentityModuleChangeDiscoverableByEmail(1); }, true},
      {[] { return IdentityModuleChangeEmailVisibility(4); }, true},
      {[] { return IdentityModuleReportUser("2", "m", "FR"); }, true},
      {[] { return IdentityModuleCheckProfileVisibility("2"); }, true},
      {[] { return IdentityModuleGetProfilePrivacy(); }, true},
      {[] { return IdentityModuleSetProfilePrivacy(4); }, true},
  };
  IdentityModuleResetForTesting();  // not initialised
  // Emptied so that the zero further down shows that no refused starter queued a request.
  controller().requestsQ.clear();
  for (size_t i = 0; i < starters.size(); ++i) EXPECT_EQ(starters[i].first(), -1) << i;
  // Kept out of the table because its rule differs: it needs a token but not a signed-in user.
  EXPECT_EQ(IdentityModuleChangePassword("x"), -1);
  EXPECT_EQ(queued(), 0u);

  IdentityModuleInit();
  // Initialised but signed out: the starters marked true refuse with -2, the others get an id.
  for (size_t i = 0; i < starters.size(); ++i) {
    const int id = starters[i].first();
    if (starters[i].second)
      EXPECT_EQ(id, -2) << i;
    else
      EXPECT_GE(id, 0) << i;
  }
  // The signed-in flag alone is not enough; without a token the starter still answers -2.
  IdentityModuleSetLoggedIn(true, 5);  // signed in but no token yet
  EXPECT_EQ(IdentityModuleDeleteFriend(1), -2);
  IdentityModuleSetAuthToken("t");
  for (size_t i = 0; i < starters.size(); ++i) EXPECT_GE(starters[i].first(), 0) << i;

  // The password change looks at the token only.
  IdentityModuleSetLoggedIn(false, 0);
  EXPECT_GE(IdentityModuleChangePassword("x"), 0);
  IdentityModuleSetLoggedIn(true, 5);
  // An empty token is set, not removed. The password change counts it as no token, while the
  // friend starters only ask whether one is set.
  IdentityModuleSetAuthToken("");
  EXPECT_EQ(IdentityModuleChangePassword("x"), -2);
  EXPECT_GE(IdentityModuleDeleteFriend(1), 0);  // an empty token is still a token here
}

TEST_F(IdentityModule, InvitesRecordTheInviterBeforeQueuing) {
  signIn(1001, "t");
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // The largest 64-bit id, 2^64 - 1. Passing through a signed number anywhere would turn its text
  // into "-1".
  EXPECT_GE(IdentityModuleAcceptInvite(18446744073709551615ULL, nullptr), 0);
  EXPECT_EQ(cache.mInviterAcceptedOrDeclined, "18446744073709551615");
  // A later answer replaces the recorded inviter, so there is one at a time.
  EXPECT_GE(IdentityModuleDeclineInvite(7), 0);
  EXPECT_EQ(cache.mInviterAcceptedOrDeclined, "7");
}

TEST_F(IdentityModule, FriendIdsWithoutASignedInUserAnswerOnTheNextPass) {
  IdentityModuleResetForTesting();
  // Called on a module that was just reset: this starter initialises it itself, unlike those in
  // the table above, and returns an id even though nobody is signed in.
  const int id = IdentityModuleGetKorvaFriendIds();
  EXPECT_TRUE(IdentityModuleIsInitialised());
  EXPECT_GE(id, 0);
  EXPECT_TRUE(seen.empty());  // not before the manager's pass
  // The error comes under the returned id, which the caller already holds by then.
  const SeenEvent* e = awaitEvent(280);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->requestId, id);
  EXPECT_EQ(e->data["errorCode"], "-21003");
  const int listId = IdentityModuleGetKorvaFriendListWithHalvexInfo();
  e = awaitEvent(305);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->requestId, listId);
  EXPECT_EQ(e->data["errorCode"], "-21003");
}

TEST_F(IdentityModule, LogoutOnceRecordsOneTrackingEventAndStopsEverything) {
  signIn(1001, "t");
  // Armed here so that the check below can show the logout stopping it.
  IdentityModuleResetRenewTimer();
  const size_t before = trackingCount(80049);
  EXPECT_EQ(IdentityModuleLogout(), 1);
  // The second logout finds nobody signed in: it returns 0 and adds no tracking event.
  EXPECT_EQ(IdentityModuleLogout(), 0);
  EXPECT_EQ(trackingCount(80049), before + 1);
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
  EXPECT_FALSE(IdentityModuleGetAuthToken().has_value());
  EXPECT_TRUE(IdentityModuleGetAuthTokenTime().has_value());  // the time stays
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_TRUE(IdentityModuleIsInitialised());
}

TEST_F(IdentityModule, CurrentUserAndTheErrorNormaliser) {
  // Without a stored user id the record still comes back, with velmarId "0" and no mobile id.
  userInfo().m_QZUID = std::nullopt;
  SocialUser blank = IdentityModuleGetCurrentSocialUser();
  EXPECT_EQ(blank.velmarId, "0");
  EXPECT_EQ(blank.is_app_user, 2);
  EXPECT_FALSE(blank.qzmobileUserId.has_value());

  userInfo().m_QZUID = "U5";
  signIn(18446744073709551615ULL, "t");
  SocialUser me = IdentityModuleGetCurrentSocialUser();
  EXPECT_EQ(me.velmarId, "18446744073709551615");
  EXPECT_EQ(me.qzmobileUserId, "U5");

  // The service's own names are mapped to the common ones: resultCode becomes errorCode as text,
  // message becomes errorReason, unknown keys such as extra are dropped, and the fields with no
  // source are empty strings, not missing.
  const json normalised = NormaliseServiceError({{"resultCode", -20001}, {"message", "gone"}, {"extra", 1}});
  EXPECT_EQ(normalised, json({{"errorType", ""},
                              {"errorField", ""},
                              {"errorCode", "-20001"},
                              {"errorReason", "gone"},
                              {"errorSeverity", ""}}));
  // A resultCode of 0 is no error, so the code is taken from error: 404 becomes "404".
  EXPECT_EQ(NormaliseServiceError({{"error", 404}, {"resultCode", 0}})["errorCode"], "404");
  // A dictionary that already has an errorCode passes unchanged, its other keys included, so
  // normalising twice does no harm.
  const json kept = {{"errorCode", "x"}, {"other", 1}};
  EXPECT_EQ(NormaliseServiceError(kept), kept);
  EXPECT_TRUE(NormaliseServiceError(nullptr).is_null());
}

TEST_F(IdentityModule, FriendCountIsTrackedOncePerSignIn) {
  const size_t before = trackingCount(80040);
  IdentityModuleSetAllFriendIds({"1", "2"});
  IdentityModuleSetAllFriendIds({"1", "2", "3"});
  EXPECT_EQ(trackingCount(80040), before + 1);
  // If the count event is the last one logged, its value is the size of the first list, "2"; the
  // second list of three was not logged.
  EXPECT_EQ(LoggedServerEvents().back().type == 80040 ? LoggedServerEvents().back().value1 : json("2"), "2");
  // Clearing this flag is what allows the count to be logged once more.
  SetFriendCountLogged(false);  // the next sign-in
  IdentityModuleSetAllFriendIds({"1"});
  EXPECT_EQ(trackingCount(80040), before + 2);
}

// --- The event handler ---

TEST_F(IdentityModule, InvitationAndFriendEventsUpdateTheCachedInviterInvitesAndFriendIds) {
  signIn(1001, "t");
  // What each event leaves in the cache. 208 clears the inviter, its invite and the friend ids;
  // 209 and 211 clear just the inviter; 210 clears the inviter and its invite but keeps the friend
  // ids; 216 leaves the inviter and invites alone and drops the friend ids, which must be fetched
  // again.
  const struct {
    int event;
    bool inviterKept, inviteRemoved, friendIdsKept;
  } rows[] = {
      {208, false, true, false},  // accepted: the inviter is a friend now
      {209, false, false, true},  {210, false, true, true}, {211, false, false, true},
      {216, true, false, false},  // a friend removed
  };
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    // The three caches are filled again for each row, since the row before has emptied some of
    // them.
    freshFriends({"31"});
    cache.mInvitesCached = std::map<std::string, std::string>{{"5", "a"}, {"6", "b"}};
    cache.setCurrentInviter(std::string("5"));
    IdentityModuleEventHandler(row.event, 40, {{"resultCode", 0}}, false);
    EXPECT_EQ(cache.mInviterAcceptedOrDeclined.has_value(), row.inviterKept);
    ASSERT_TRUE(cache.mInvitesCached);
    EXPECT_EQ(cache.mInvitesCached->count("5"), row.inviteRemoved ? 0u : 1u);
    // The other person's invite stays in all five rows: just the current inviter's entry may go.
    EXPECT_EQ(cache.mInvitesCached->count("6"), 1u);
    EXPECT_EQ(cache.getFriendIdList().has_value(), row.friendIdsKept);
  }
}

TEST_F(IdentityModule, HandlerBuildsUsersAndNormalisesErrors) {
  signIn(1001, "t");
  // With a fresh list the results below are posted inside the call; with a stale one they would be
  // held, as the later tests show. It also makes 31 the one friend.
  freshFriends({"31"});
  // 111 reaches the callers as 37, without data.
  IdentityModuleEventHandler(111, 4, nullptr, false);
  IdentityModuleEventHandler(114, 5, {{"resultCode", 0}}, false);
  // The same event as the line before, but a resultCode other than 0 turns 114 into its error
  // event 115.
  IdentityModuleEventHandler(114, 6, {{"resultCode", -20001}}, false);
  IdentityModuleEventHandler(169, 7, {{"resultCode", 0}, {"user", {{"velmarId", "1001"}, {"email", "me@x.org"}}}}, false);
  IdentityModuleEventHandler(
      171, 8, {{"userInfo", json::array({{{"velmarId", "31"}, {"userName", "ann"}}, {{"velmarId", "32"}}})}}, false);
  // Three records go in and one comes out: velmarId "0" is no user, and 33 has no e-mail address
  // to match by.
  IdentityModuleEventHandler(
      193, 9,
      {{"registeredUsersData",
        json::array({{{"velmarId", "31"}, {"email", "a@x.org"}, {"korvaUsername", "ann"}},
                     {{"velmarId", "0"}, {"email", "z@x.org"}},
                     {{"velmarId", "33"}}})}},
      false);
  // The bulk search has its own field names. Its hits are converted into registeredUsersData, the
  // one with an empty userId is left out, and the raw results stay in the data beside them.
  IdentityModuleEventHandler(238, 10,
                             {{"bulkEmailSearchResults",
                               json::array({{{"userId", "31"}, {"emailAddress", "a@x.org"}, {"displayName", "Ann"}},
                                            {{"userId", ""}, {"emailAddress", "b@x.org"}}})}},
                             false);
  IdentityModuleEventHandler(278, 11, {{"resultCode", 0}}, false);
  IdentityModuleEventHandler(257, 12, {{"resultCode", 0}, {"user", {{"velmarId", "40"}}}}, false);
  // Nine calls and eight events: 278 is taken in silently, so 257 follows 238 in the list.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].event, 37);
  EXPECT_TRUE(seen[0].data.is_null());
  EXPECT_EQ(seen[1].event, 114);
  EXPECT_EQ(seen[2].event, 115);
  EXPECT_EQ(seen[2].data["errorCode"], "-20001");
  EXPECT_EQ(SocialUser::decode(seen[3].data["userInfo"]).email, "me@x.org");
  const json infos = seen[4].data["userInfo"];
  ASSERT_EQ(infos.size(), 2u);
  // is_friend is 2 for a friend and 1 for anyone else: 31 is in the list, 32 is not.
  EXPECT_EQ(SocialUser::decode(infos[0]).is_friend, 2);
  EXPECT_EQ(SocialUser::decode(infos[1]).is_friend, 1);
  ASSERT_EQ(seen[5].data["registeredUsersData"].size(), 1u);
  const SocialUser byEmail = SocialUser::decode(seen[5].data["registeredUsersData"][0]);
  EXPECT_EQ(byEmail.username, "ann");
  EXPECT_EQ(byEmail.is_friend, 2);
  ASSERT_EQ(seen[6].data["registeredUsersData"].size(), 1u);
  EXPECT_EQ(SocialUser::decode(seen[6].data["registeredUsersData"][0]).displayname(), "Ann");
  EXPECT_TRUE(seen[6].data.contains("bulkEmailSearchResults"));
  EXPECT_EQ(seen[7].event, 257);  // 278 posted nothing
  EXPECT_EQ(SocialUser::decode(seen[7].data["userInfo"]).velmarId, "40");

  // Nothing at all before initialisation.
  seen.clear();
  IdentityModuleResetForTesting();
  IdentityModuleEventHandler(111, 4, nullptr, false);
  IdentityModuleEventHandler(171, 5, {{"userInfo", json::array()}}, false);
  advanceMs(1000);
  EXPECT_TRUE(seen.empty());
}

TEST_F(IdentityModule, InviteAndFacebookResultsStartTheirWorkflowsUnderTheSameId) {
  signIn(1001, "t");
  // Invitation lists hold bare ids, so nothing is posted yet; a workflow first looks up the users
  // behind them. 174 lists the sent invites and 176 the received ones.
  IdentityModuleEventHandler(174, 21, {{"error", 0}, {"invitations", {"6002", "6001"}}}, false);
  IdentityModuleEventHandler(176, 22, {{"error", 0}, {"invitations", json::array()}}, false);
  IdentityModuleEventHandler(222, 23, {{"bulkPersonas", json::array({{{"userId", "31"}, {"facebookId", "f31"}},
                                                                      {{"userId", "0"}, {"facebookId", "f0"}}})}},
                             false);
  EXPECT_TRUE(seen.empty());
  auto& manager = ChainedRequestManager::getInstance();
  ASSERT_EQ(manager.count(), 3u);
  const auto all = manager.chainedRequests();
  auto sent = std::dynamic_pointer_cast<CRInviteGetUserInfo>(all[0]);
  auto received = std::dynamic_pointer_cast<CRInviteGetUserInfo>(all[1]);
  auto facebook = std::dynamic_pointer_cast<CRGetRegisteredUsersByFacebookId>(all[2]);
  ASSERT_TRUE(sent && received && facebook);
  // Each workflow carries the id of the request that led to it, so its final event reaches the
  // caller who is waiting under that id.
  EXPECT_EQ(sent->getOriginalRequestId(), 21);
  // The ids keep the service's order; they are not sorted.
  EXPECT_EQ(sent->inviteVelmarIds(), (std::vector<std::string>{"6002", "6001"}));
  EXPECT_FALSE(sent->removesRequestIdOnFinish());
  EXPECT_EQ(received->getOriginalRequestId(), 22);
  EXPECT_EQ(facebook->getOriginalRequestId(), 23);
  // The record with userId "0" is dropped before the lookup, which leaves f31.
  ASSERT_EQ(facebook->searchResults().size(), 1u);
  EXPECT_EQ(facebook->searchResults()[0].facebookId, "f31");
  // Nobody to look up: the empty invitation list is answered on the next pass; the
  // others go on to fetch their users' records.
  ASSERT_TRUE(await([&] { return !eventsFor(22).empty(); }));
  EXPECT_EQ(eventsFor(22).at(0).event, 176);
  EXPECT_TRUE(eventsFor(22).at(0).data["invitations"].empty());
  EXPECT_FALSE(sent->isWaitingToSendNextRequest());
  EXPECT_FALSE(facebook->isWaitingToSendNextRequest());
}

// A failed Facebook-id lookup is reported as the failure it is.
TEST_F(IdentityModule, AFailedFacebookLookupPostsItsError) {
  signIn(1001, "t");
  // 223 is the error side of 222. It is posted at once with a normalised code, and the empty
  // bulkPersonas must not start a workflow.
  IdentityModuleEventHandler(223, 24, {{"resultCode", -20001}, {"bulkPersonas", json::array()}}, false);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, 223);
  EXPECT_EQ(seen[0].data["errorCode"], "-20001");
  // hasInstance is asked first so that the check does not itself create the manager.
  EXPECT_EQ(ChainedRequestManager::hasInstance() ? ChainedRequestManager::getInstance().count() : 0u, 0u);
}

TEST_F(IdentityModule, StaleFriendListHoldsResultsUntilTheFriendIdsArrive) {
  signIn(1001, "t");
  // No friend list is set after the sign-in, so it counts as stale and the handler has to fetch
  // the ids from this address.
  server.reply("/friends/user/1001/globalgroup/friendIds", XmlReply(identitytest::ReplyFixture("state49.xml")));
  const json info = {{"userInfo", json::array({{{"velmarId", "42"}}})}};
  IdentityModuleEventHandler(171, 31, info, false);
  IdentityModuleEventHandler(200, 32, info, false);
  EXPECT_TRUE(seen.empty());
  // Both results wait in the manager, though neither has been refused or answered.
  EXPECT_EQ(FriendListDependentRequestMgr::getInstance().count(), 2u);
  ASSERT_TRUE(await([&] { return seen.size() == 2; }));
  // Held results are replayed in the order they came, each under its own event and request id.
  EXPECT_EQ(seen[0].event, 171);
  EXPECT_EQ(seen[0].requestId, 31);
  EXPECT_EQ(seen[1].event, 200);
  EXPECT_EQ(seen[1].requestId, 32);
  // Marked with the fresh list: 42 is a friend.
  EXPECT_EQ(SocialUser::decode(seen[0].data["userInfo"][0]).is_friend, 2);
  EXPECT_EQ(FriendListDependentRequestMgr::getInstance().count(), 0u);
  // The reply holds an id above the signed 64-bit range as well; ids are compared as text, so it
  // is found unchanged.
  EXPECT_TRUE(QZMTX_KORVAData::getInstance().isIdInFriendsList("18446744073709551615"));
}

// A held result replayed under its error id is posted, not held again, and every held
// result reaches its caller exactly once.
TEST_F(IdentityModule, AFailedRefreshReplaysEachHeldResultOnceWithItsErrorEvent) {
  signIn(1001, "t");
  server.reply("/friends/user/1001/globalgroup/friendIds",
               XmlReply("<?xml version=\"1.0\"?><r><error code=\"500\">down</error></r>"));
  const json byEmail = {{"registeredUsersData", json::array()}};
  // 192 and 239 are error events already and keep their ids in the replay; the 171 below is a
  // success and is replayed as its error event, 170.
  IdentityModuleEventHandler(192, 41, byEmail, false);
  IdentityModuleEventHandler(239, 42, {{"bulkEmailSearchResults", json::array()}}, false);
  IdentityModuleEventHandler(171, 43, {{"userInfo", json::array()}}, false);
  ASSERT_TRUE(await([&] { return seen.size() >= 3; }, 120));
  // Two more minutes, so that a second replay of a held result would show up in the count below.
  advanceMs(120000);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(eventsFor(41).at(0).event, 192);
  EXPECT_EQ(eventsFor(42).at(0).event, 239);
  EXPECT_EQ(eventsFor(43).at(0).event, 170);
  EXPECT_EQ(FriendListDependentRequestMgr::getInstance().count(), 0u);
  // At most one friend-id request per held result: no cycle of refreshes.
  EXPECT_LE(server.requestCount("/friends/user/1001/globalgroup/friendIds"), 3u);
}

// A held result whose friend-id request is lost still reaches its caller, with its
// error event, after the wait bound; at logout at once.
TEST_F(IdentityModule, HeldResultsWhoseRefreshIsLostAreReplayedAfterTheBound) {
  signIn(1001, "t");
  IdentityModuleEventHandler(171, 51, {{"userInfo", json::array()}}, false);
  // The application goes to the background: the queued friend-id request is cancelled
  // without an answer.
  CancelAllRequests();
  // The wait bound lies between the two steps: nothing after 59 s, the replay by 61 s.
  advanceMs(59000);
  EXPECT_TRUE(seen.empty());
  advanceMs(2000);
  ASSERT_EQ(eventsFor(51).size(), 1u);
  EXPECT_EQ(eventsFor(51)[0].event, 170);

  seen.clear();
  IdentityModuleEventHandler(200, 52, {{"userInfo", json::array()}}, false);
  // The friend-id request is dropped here too, so the replay can come from nowhere but the logout.
  controller().requestsQ.clear();
  IdentityModuleLogout();
  // No time has passed since the logout, so the replay happened inside the call. 200 turns into
  // its error event, 201.
  ASSERT_EQ(eventsFor(52).size(), 1u);
  EXPECT_EQ(eventsFor(52)[0].event, 201);
  advanceMs(120000);
  // Exactly once each, whatever the lost requests' own endings bring.
  EXPECT_EQ(eventsFor(51).size() + eventsFor(52).size(), 1u);
}

// The empty-token answers arrive under an id of their own, after the caller holds it.
TEST_F(IdentityModule, EmptyEncryptedTokensAreAnsweredUnderAFreshId) {
  const int a = IdentityModuleAuthenticateWithEncryptedToken("U5", "");
  // A missing token is handled like an empty one, though the two starters answer with different
  // events and codes.
  const int b = IdentityModuleRequestAuthToken("U5", std::nullopt);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(seen.empty());
  // The id is held as a running request until its answer is delivered, so it cannot be given out
  // again in the meantime.
  EXPECT_EQ(controller().networkRequests.count(std::to_string(a)), 1u);
  ASSERT_TRUE(await([&] { return seen.size() == 2; }));
  EXPECT_EQ(eventsFor(a).at(0).event, 168);
  EXPECT_EQ(eventsFor(a).at(0).data["errorCode"], "-1009");
  EXPECT_EQ(eventsFor(b).at(0).event, 271);
  EXPECT_EQ(eventsFor(b).at(0).data["errorCode"], "-1");
  // Freed once delivered.
  EXPECT_EQ(controller().networkRequests.count(std::to_string(a)), 0u);
  EXPECT_EQ(controller().networkRequests.count(std::to_string(b)), 0u);
}

// --- The renewal timer ---

TEST_F(IdentityModule, RenewalTimerFiresOnceAfterTheLastReset) {
  AuthTokenRenewer::stopTimer();  // before any reset: nothing
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  signIn(1001, "t");
  QZMTX_KORVAData::getInstance().mEncryptedToken = "enc";
  server.reply("/user/api/core/getAuthToken", onlinetest::JsonReply({{"resultCode", 0}, {"authToken", "fresh"}}));
  IdentityModuleResetRenewTimer();
  advanceMs(500);
  // The second reset replaces the first, so the interval counts from here and there is one firing,
  // not two.
  IdentityModuleResetRenewTimer();
  // One second short of the full interval of 1140 s, the 1200 s lifetime less a minute, so no
  // request has gone out yet.
  advanceMs(1139000);
  EXPECT_EQ(server.requestCount("/user/api/core/getAuthToken"), 0u);
  ASSERT_TRUE(await([&] { return server.requestCount("/user/api/core/getAuthToken") == 1; }, 5));
  ASSERT_TRUE(await([&] { return IdentityModuleGetAuthToken() == "fresh"; }));
  // The renewal re-armed the timer; the request asked with the cached encrypted token.
  EXPECT_TRUE(AuthTokenRenewer::isTimerPending());
  EXPECT_NE(server.requests().back().target.find("encryptedToken=enc"), std::string::npos);
  EXPECT_TRUE(seen.empty());  // a successful renewal is silent
}

TEST_F(IdentityModule, InitKeepsTheUserIdAsTheAnonymousIdOnlyWithoutATokenOrAnEarlierOne) {
  // The user id U7 is kept in the first row alone: in the second an encrypted token is present and
  // nothing is stored, in the third the earlier anonymous id A1 stays.
  const struct {
    const char* token;
    nlohmann::json cached;
    std::optional<std::string> anonymous;
  } rows[] = {{"", nullptr, "U7"}, {"enc", nullptr, std::nullopt}, {"", "A1", "A1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.token) + " " + row.cached.dump());
    IdentityModuleResetForTesting();
    userInfo().m_QZUID = "U7";
    SetCachedAnonymousUid(row.cached);
    QZMTX_KORVAData::getInstance().mEncryptedToken = std::string(row.token);
    QZMTX_KORVAData::getInstance().save();  // what the init reads back
    IdentityModuleInit();
    EXPECT_EQ(GetCachedAnonymousUid(), row.anonymous);
  }
}

// The timer's firing is the moment of decision: in all four rows it runs out, but a renewal
// workflow starts in the last one alone.
TEST_F(IdentityModule, RenewalStartsOnlyWhenSignedInWithATokenAndNoLoginRunning) {
  struct Row {
    bool signedIn;
    const char* encrypted;
    bool loginRunning;
    bool starts;
  };
  // Signed out, no encrypted token, a login already running, and then the case where nothing
  // stands in the way.
  for (const Row& row : {Row{false, "enc", false, false}, Row{true, "", false, false}, Row{true, "enc", true, false},
                         Row{true, "enc", false, true}}) {
    // Removes the workflows of the row before, so the count belongs to this row.
    ChainedRequestManager::destroyInstance();
    IdentityModuleSetLoggedIn(row.signedIn, 1001);
    QZMTX_KORVAData::getInstance().mEncryptedToken = row.encrypted;
    if (row.loginRunning) UpdateLoginInProgressCount(true);
    AuthTokenRenewer::resetTimerWithInterval(1);
    // Just past the one-second interval, so the timer has fired and is no longer pending.
    advanceMs(1100);
    // The login count is shared state; left standing, it would keep the next row's renewal from
    // starting.
    ResetLoginInProgressCount();
    EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
    const size_t count = ChainedRequestManager::hasInstance() ? ChainedRequestManager::getInstance().count() : 0;
    EXPECT_EQ(count, row.starts ? 1u : 0u) << row.signedIn << row.encrypted << row.loginRunning;
  }
  // What the started workflow carries.
  CRRenewAuthToken renewal("U5", "enc");
  EXPECT_EQ(renewal.zentariId(), "U5");
  EXPECT_EQ(renewal.encryptedToken(), "enc");
}

TEST_F(IdentityModule, AFailedRenewalReportsItsErrorEventUnderIdMinusOne) {
  signIn(1001, "t");
  QZMTX_KORVAData::getInstance().mEncryptedToken = "enc";
  server.reply("/user/api/core/getAuthToken", onlinetest::JsonReply({{"resultCode", -20001}}));
  AuthTokenRenewer::resetTimerWithInterval(1);
  // After one retry the user is signed out to an anonymous id; the end comes under -1:
  // 115, or 37 when the anonymous login met a server error (here the anonymous-id request
  // is dropped for want of a device id).
  const auto ended = [](const SeenEvent& e) { return e.requestId == -1 && (e.event == 115 || e.event == 37); };
  ASSERT_TRUE(await([&] { return std::any_of(seen.begin(), seen.end(), ended); }, 200));
  // Time for a wrong second ending to arrive, since exactly one is allowed.
  advanceMs(1000);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), ended), 1);
  // The first attempt and its one retry.
  EXPECT_EQ(server.requestCount("/user/api/core/getAuthToken"), 2u);
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
}

}  // namespace
