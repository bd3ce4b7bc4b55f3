// The data manager's batches, fed the events the core delivers through its callback:
// shared calls, batches that wait for all their results, the profile batch's requests,
// cancelling, persistent registrations, the password kept out of the profile; and its
// formatting and decision tables.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KorvaTestSupport.h"
#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using nlohmann::json;

// Plays the core's part by hand: a test starts an operation, finds the request it registered by
// its error event, passes an answer to DataLayerEventCallback and looks at the notifications.
// Between start and answer the waiting calls sit in mCalls; a one-time call leaves it when
// answered, while the notify registrations stay. Several calls can wait for one result, and a
// batch posts a single notification however many requests it made. Request ids have to be read
// right after the operation that registered them, because a later request with the same error
// event takes its place in requestFor.
class DataManager : public korvatest::DataLayerTest {};

// Builds a friend list answer from pairs of user id and is_app_user; the velmarId is derived, so
// "U7" gives "VU7". An avatar object is set on each user, as the profile test does to avoid a
// separate avatar request.
json friendListData(std::initializer_list<std::pair<const char*, int>> users) {
  json list = json::array();
  for (const auto& [id, appUser] : users) {
    SocialUser u;
    u.qzmobileUserId = id;
    u.velmarId = std::string("V") + id;
    u.is_app_user = appUser;
    u.avatar = std::make_shared<IdentityAvatar>();
    list.push_back(u.encode());
  }
  return {{"friendsList", list}, {"resultCode", "0"}};
}

TEST_F(DataManager, OneFriendListAnswersEveryBatchWaitingForIt) {
  signIn();
  dm().fetchNewsInvitesBatch(false);
  // Read before fetchMyFriends registers a second request under 103; after that, requestFor(103)
  // gives the newer id.
  const int invitesFriends = requestFor(103);
  dm().fetchMyFriends();
  const int myFriends = requestFor(103);
  ASSERT_NE(invitesFriends, myFriends);
  // The invites batch waits for three results. Invitations and challenges arrive here with empty
  // lists, and with the friend list still missing nothing may be posted.
  DataLayerEventCallback(176, requestFor(177), {{"invitations", json::array()}});
  DataLayerEventCallback(160, requestFor(161), {{"challengesFeedData", json::array()}});
  EXPECT_TRUE(notifications.empty());

  // The first friend list completes both batches; the later one finds nothing left.
  DataLayerEventCallback(104, myFriends, friendListData({{"U7", 2}, {"U8", 1}}));
  ASSERT_EQ(posted("DM_NEWS_INVITES_DATA_RETRIEVED").size(), 1u);
  ASSERT_EQ(posted("DM_MY_FRIENDS_DATA_RETRIEVED").size(), 1u);
  for (const auto& n : notifications) {
    // Both notifications carry the friends under the same key, though one of them belongs to the
    // invites batch. An is_app_user of 2 puts U7 in resultHas, and 1 puts U8 in resultDontHave.
    const auto& lists = result<KORVA_DataDictionary>(n, "fetchMyFriends");
    const auto& has = std::any_cast<const std::vector<SocialUser>&>(lists.at("resultHas"));
    const auto& dont = std::any_cast<const std::vector<SocialUser>&>(lists.at("resultDontHave"));
    ASSERT_EQ(has.size(), 1u);
    EXPECT_EQ(has[0].qzmobileUserId, "U7");
    ASSERT_EQ(dont.size(), 1u);
    EXPECT_EQ(n.object, &dm());
  }
  EXPECT_TRUE(posted("DM_NEWS_INVITES_DATA_RETRIEVED")[0].hasObject("fetchReceivedInvites"));
  // The batch's own friend request is answered last, with an empty list. The count stays at two,
  // so this answer neither posts again nor replaces the lists already handed out.
  DataLayerEventCallback(104, invitesFriends, friendListData({}));
  EXPECT_EQ(notifications.size(), 2u);
  EXPECT_TRUE(dm().mCalls.empty());
}

TEST_F(DataManager, TheNewsBatchPostsOnceBothHalvesAreInWhicheverComesFirst) {
  signIn();
  for (bool gamesFirst : {false, true}) {
    SCOPED_TRACE(gamesFirst ? "owned games first" : "feed first");
    notifications.clear();
    dm().fetchNewsUpdatesBatch();
    const int feed = requestFor(44), games = requestFor(181);
    SocialUser me;
    me.qzmobileUserId = "U1";
    // Two default games are enough: the test looks at the size, which tells this answer from an
    // empty or missing one.
    me.gamesOwned = std::vector<GameInfo>(2);
    const json gamesData = {{"userInfo", json::array({me.encode()})}};
    const json feedData = {{"newsFeedData", json::array()}};
    // The two rounds also differ in how the feed ends. With games first it succeeds through 43
    // with an empty page; with the feed first it fails through 44 without data. Either way the
    // batch completes and fetchNewsUpdates holds an empty list, so a failed feed doesn't keep the
    // owned games from being shown.
    if (gamesFirst)
      DataLayerEventCallback(180, games, gamesData);
    else
      DataLayerEventCallback(44, feed, nullptr);
    EXPECT_TRUE(posted("DM_NEWS_UPDATES_DATA_RETRIEVED").empty());
    if (gamesFirst)
      DataLayerEventCallback(43, feed, feedData);
    else
      DataLayerEventCallback(180, games, gamesData);
    const auto news = posted("DM_NEWS_UPDATES_DATA_RETRIEVED");
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(result<std::vector<GameInfo>>(news[0], "fetchOwnedGames").size(), 2u);
    EXPECT_TRUE(result<KORVA_NewsFeedList>(news[0], "fetchNewsUpdates").empty());
    dm().cancelAllPendingNetworkRequests();  // the owned-games batch a feed page starts
  }
  // A feed page moved the pending date into the last update; the next request asks
  // for five minutes before it.
  EXPECT_TRUE(dm().newsFeedLastUpdateDate.has_value());
  EXPECT_FALSE(dm().newsFeedLastUpdateDatePending.has_value());
}

TEST_F(DataManager, TheProfileBatchStartsSevenRequestsForTheUserAndTwoForAFriendAndPostsOnce) {
  SocialUser self = signIn();
  self.avatar = std::make_shared<IdentityAvatar>();  // no avatar request of its own
  SocialUser friendUser;
  friendUser.qzmobileUserId = "U9";
  friendUser.velmarId = "1009";
  friendUser.avatar = std::make_shared<IdentityAvatar>();
  SocialUser withoutId;  // a user whose record gave no user id
  withoutId.velmarId = "1010";
  withoutId.avatar = std::make_shared<IdentityAvatar>();
  // The third case has the current user's id removed as well. If two empty ids compared as equal,
  // the batch would take this user for the signed-in one and start seven requests instead of two.
  struct Case {
    const SocialUser* user;
    size_t calls;
    bool currentUserWithoutId;
  } cases[] = {{&self, 7, false}, {&friendUser, 2, false}, {&withoutId, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user->qzmobileUserId.value_or("(none)"));
    // Two missing ids are not one user: the batch is a stranger's.
    if (c.currentUserWithoutId) userInfo().m_QZUID.reset();
    ASSERT_EQ(GetCurrentSocialUserForUI().qzmobileUserId.has_value(), !c.currentUserWithoutId);
    notifications.clear();
    // The count runs on from one case to the next, so the difference is what belongs to this
    // batch. It has to match the size of mCalls: one request for one waiting call.
    const int before = requestsRegistered();
    dm().fetchProfileBatch(*c.user);
    EXPECT_EQ(dm().mCalls.size(), c.calls);
    EXPECT_EQ(static_cast<size_t>(requestsRegistered() - before), c.calls);
    ASSERT_TRUE(dm().mMyProfile);
    EXPECT_EQ(dm().mMyProfile->velmarId, c.user->velmarId);
    // Each request's own error answers its call; the batch posts after the last one.
    for (int errorEvent : {251, 181, 229, 185, 179, 225, 293}) {
      if (requestFor(errorEvent) < 0) continue;
      DataLayerEventCallback(errorEvent, requestFor(errorEvent), nullptr);
    }
    const auto profile = posted("DM_PROFILE_DATA_RETRIEVED");
    ASSERT_EQ(profile.size(), 1u);
    // The notification shares the data manager's own profile object instead of carrying a copy, so
    // the two pointers are equal.
    EXPECT_EQ(result<std::shared_ptr<KORVA_MyProfile>>(profile[0], "fetchUserProfile"), dm().mMyProfile);
    EXPECT_TRUE(dm().mCalls.empty());
    // An entry left from the seven-request round, such as the one for 229, would be found by
    // requestFor in the next round and answered as if that batch had started it.
    dm().requestIdCallbacks.clear();
  }
}

TEST_F(DataManager, PrivacySavePostsAfterTheFirstOfItsTwoResults) {
  signIn();
  dm().setUser(GetCurrentSocialUserForUI());
  dm().saveProfileSettings(8, {{"privacy", std::string("0")}});
  // The profile takes the new value at once, before either request is answered.
  EXPECT_EQ(dm().mMyProfile->getPrivacy(), 0);
  // One privacy change starts two requests, with error events 267 and 237. Both ids are checked,
  // since a missing request would give -1 and the answers below would then belong to nothing.
  const int privacy = requestFor(267), visibility = requestFor(237);
  ASSERT_GE(privacy, 0);
  ASSERT_GE(visibility, 0);
  DataLayerEventCallback(236, visibility, {{"resultCode", "0"}});
  ASSERT_EQ(posted("DM_SAVE_SETTINGS_RETRIEVED").size(), 1u);
  // The other request fails after the batch has ended. Its result finds no waiting call, so the
  // count stays at one and the notification already posted keeps its content.
  DataLayerEventCallback(267, privacy, {{"errorCode", "-5"}});
  EXPECT_EQ(posted("DM_SAVE_SETTINGS_RETRIEVED").size(), 1u);
}

TEST_F(DataManager, ThePasswordGoesToItsRequestOnlyAndNoProfileKeepsIt) {
  signIn();
  dm().setUser(GetCurrentSocialUserForUI());
  // An old password is put in first, so that the check after the save shows the field being
  // cleared, not merely the new password being left out of it.
  dm().mMyProfile->mPassword = std::string("typed before");
  dm().saveProfileSettings(0, {{"password", std::string("n3w-secret")}});
  EXPECT_FALSE(dm().mMyProfile->mPassword.has_value());
  const int request = requestFor(204);
  ASSERT_GE(request, 0);
  // A failure with a dictionary is told apart from one without.
  DataLayerEventCallback(204, request, {{"errorCode", "1"}});
  const auto saved = posted("DM_SAVE_SETTINGS_RETRIEVED");
  ASSERT_EQ(saved.size(), 1u);
  // The result is a list naming the parts that failed; a save without failures gives an empty one.
  EXPECT_EQ(result<json>(saved[0], "saveProfileSettings:values:"), json::array({"passwordFailure"}));
}

TEST_F(DataManager, CancellingSparesTheLogoutAndThePersistentRegistrationsAndDropsTheRest) {
  signIn();
  dm().notifyAutoLoginDone();
  dm().notifyAutoLoginDone();  // replaces its own registration
  dm().notifyAvatarsLoaded();
  dm().notifyServerError();
  dm().notifyCustomServerErrorMessage();
  // Five notify calls leave four entries, because the second auto-login registration takes the
  // place of the first. Without that, one login result would be posted twice.
  EXPECT_EQ(dm().mCalls.size(), 4u);
  dm().fbLogout();
  // Kept in a local because the global goes back to -1 once the logout is answered, and the id is
  // needed to deliver that answer.
  const int logout = gFacebookLogoutRequestId;
  ASSERT_GE(logout, 0);
  dm().fetchMyFriends();
  dm().fetchBanner(3);
  const int friends = requestFor(103);
  EXPECT_TRUE(IsRequestMapped(friends));

  dm().cancelAllPendingNetworkRequests();
  EXPECT_TRUE(dm().mPendingRequests.empty());
  EXPECT_FALSE(IsRequestMapped(friends));
  // Cancelling unmaps the friend list request but not the logout, so the core's later answer still
  // finds its way to the fbLogout call.
  EXPECT_TRUE(IsRequestMapped(logout));
  // The outstanding Facebook logout keeps its call, so that its end is still posted.
  ASSERT_EQ(dm().mCalls.size(), 5u);
  for (const auto& call : dm().mCalls) {
    if (call->mFunctionName != "fbLogout") {
      EXPECT_EQ(call->mFunctionName.rfind("notify", 0), 0u);
    }
  }
  DataLayerEventCallback(70, logout, nullptr);
  EXPECT_EQ(posted("DM_FB_LOGOUT").size(), 1u);
  EXPECT_EQ(gFacebookLogoutRequestId, -1);
  ASSERT_EQ(dm().mCalls.size(), 4u);

  // A late friend list completes nothing; each auto-login result posts again.
  DataLayerEventCallback(104, friends, friendListData({}));
  EXPECT_TRUE(posted("DM_MY_FRIENDS_DATA_RETRIEVED").empty());
  // Auto-login results belong to no request, hence the id -1. The registration is not used up by a
  // result: 119 posts "1", 122 then posts "0", and the four entries are still there afterwards.
  DataLayerEventCallback(119, -1, nullptr);
  DataLayerEventCallback(122, -1, nullptr);
  const auto autoLogin = posted("DM_AUTO_LOGIN");
  ASSERT_EQ(autoLogin.size(), 2u);
  EXPECT_EQ(result<std::string>(autoLogin[0], "notifyAutoLoginDone"), "1");
  EXPECT_EQ(result<std::string>(autoLogin[1], "notifyAutoLoginDone"), "0");
  EXPECT_EQ(dm().mCalls.size(), 4u);
}

// Each operation registers its requests with the error event its own failure answers to,
// so that a server error (37) on any of them still ends the batch: exactly one notification
// of the operation's kind, and no request left waiting.
TEST_F(DataManager, EveryOperationEndsItsBatchWhenTheServerFailsAnyOfItsRequests) {
  // The rows share these targets. They carry ids of their own, so that operations on another user
  // don't fall on the signed-in one, and the avatar leaves the friend's profile batch with its two
  // requests.
  SocialUser other;
  other.velmarId = "2002";
  other.qzmobileUserId = "U2";
  other.avatar = std::make_shared<IdentityAvatar>();
  KORVA_SocialUserSearchResult result;
  result.mVelmarId = "2002";
  result.mFacebookId = "fb2";
  const std::optional<std::string> id("2002");
  // A row pairs an operation with the error events it must register and the notification it must
  // post. The multiset makes the comparison strict on number too: two requests under 44 would not
  // match a row that lists 44 once.
  const struct Row {
    const char* name;
    std::function<void()> start;
    std::multiset<int> errors;
    const char* posts;
  } rows[] = {
      {"fetchNewsUpdatesBatch", [&] { dm().fetchNewsUpdatesBatch(); }, {44, 181}, "DM_NEWS_UPDATES_DATA_RETRIEVED"},
      {"fetchNewsUpdates", [&] { dm().fetchNewsUpdates(); }, {44}, "DM_NEWS_UPDATES_RETRIEVED"},
      {"loadMoreNewsUpdates", [&] { dm().loadMoreNewsUpdates(); }, {44}, "DM_NEWS_UPDATES_DATA_RETRIEVED"},
      {"fetchBanner", [&] { dm().fetchBanner(3); }, {23}, "DM_BANNER_RETRIEVED"},
      {"fetchNewsInvitesBatch", [&] { dm().fetchNewsInvitesBatch(false); }, {103, 161, 177},
       "DM_NEWS_INVITES_DATA_RETRIEVED"},
      {"fetchNewsChallenges", [&] { dm().fetchNewsChallenges(); }, {103, 161}, "DM_NEWS_CHALLENGES_RETRIEVED"},
      {"fetchReceivedInvites", [&] { dm().fetchReceivedInvites(); }, {177}, "DM_FRIENDS_RECEIVED_INVITES_RETRIEVED"},
      {"fetchMyFriendsBatch", [&] { dm().fetchMyFriendsBatch(); }, {103}, "DM_MY_FRIENDS_DATA_RETRIEVED"},
      {"fetchMyFriends", [&] { dm().fetchMyFriends(); }, {103}, "DM_MY_FRIENDS_DATA_RETRIEVED"},
      {"fetchSentInvites", [&] { dm().fetchSentInvites(); }, {175}, "DM_FRIENDS_SENT_INVITES_RETRIEVED"},
      {"fetchProfileBatch of a friend", [&] { dm().fetchProfileBatch(other); }, {181, 251},
       "DM_PROFILE_DATA_RETRIEVED"},
      {"fetchUserProfile", [&] { dm().fetchUserProfile(); }, {251}, "DM_USER_PROFILE_RETRIEVED"},
      {"fetchOwnedGames", [&] { dm().fetchOwnedGames(); }, {181}, "DM_OWNED_GAMES_RETRIEVED"},
      {"fetchAvatarGallery", [&] { dm().fetchAvatarGallery(); }, {229}, "DM_AVATAR_GALLERY_RETRIEVED"},
      {"fetchProfilePrivacy", [&] { dm().fetchProfilePrivacy(); }, {185}, "DM_PROFILE_PRIVACY_RETRIEVED"},
      {"fetchEmailDiscoverable", [&] { dm().fetchEmailDiscoverable(); }, {179}, "DM_EMAIL_DISCOVERABLE_RETRIEVED"},
      {"fetchFBDiscoverable", [&] { dm().fetchFBDiscoverable(); }, {225}, "DM_FACEBOOK_DISCOVERABLE_RETRIEVED"},
      {"fetchPostStoryPrivacySettings", [&] { dm().fetchPostStoryPrivacySettings(); }, {293},
       "DM_NEWS_AUTOPOST_RETRIEVED"},
      {"fetchTemplateMessage", [&] { dm().fetchTemplateMessage(std::string("invite"), std::nullopt); }, {97},
       "DM_GET_TEMPLATE_MESSAGE"},
      {"fetchLogoMessage", [&] { dm().fetchLogoMessage(std::nullopt, nlohmann::json::object()); }, {173},
       "DM_GET_LOGO_MESSAGE"},
      {"deleteFriend", [&] { dm().deleteFriend(other); }, {213}, "DM_DELETE_FRIEND_FETCHED"},
      {"addFriend", [&] { dm().addFriend(result); }, {102}, "DM_ADD_FRIEND_FETCHED"},
      {"acceptFriend", [&] { dm().acceptFriend(id); }, {209}, "DM_ACCEPT_FRIEND_FETCHED"},
      {"rejectFriend", [&] { dm().rejectFriend(id); }, {211}, "DM_REJECT_FRIEND_FETCHED"},
      {"deleteStory", [&] { dm().deleteStory(std::string("77")); }, {49}, "DM_NEWS_STORY_DELETED"},
      {"fetchDocument", [&] { dm().fetchDocument(std::string("webterms")); }, {206}, "DM_FETCH_HTML_DOCUMENT"},
      {"blockUser", [&] { dm().blockUser(id); }, {217}, "DM_USER_BLOCKED"},
      {"reportUser", [&] { dm().reportUser(id, std::string("rude")); }, {249}, "DM_USER_REPORTED"},
      {"fbLogin", [&] { dm().fbLogin(); }, {69}, "DM_FB_LOGIN"},
      {"inviteFacebookFriend", [&] { dm().inviteFacebookFriend(result); }, {149}, "DM_FACEBOOK_INVITE"},
      {"fetchRegistrationMessage", [&] { dm().fetchRegistrationMessage(); }, {243}, "DM_FETCH_REGISTRATION_MSG"},
      {"fetchHalvexDisabledMessage", [&] { dm().fetchHalvexDisabledMessage(); }, {299},
       "DM_FETCH_HALVEX_DISABLED_MSG"},
      {"sendGetItInvite", [&] { dm().sendGetItInvite(id); }, {99}, "DM_GET_IT_INVITE_SENT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The order counts: the reset drops calls left by the row before, signing in and setUser give
    // a fresh profile, and clearing the maps last removes whatever these steps registered. What is
    // found after start then belongs to the row.
    dm().resetForTesting();
    signIn();
    dm().setUser(GetCurrentSocialUserForUI());
    dm().requestIdCallbacks.clear();
    notifications.clear();
    row.start();
    std::multiset<int> registered;
    // Ids are copied out before any is answered, so the answering loop doesn't walk a map that a
    // callback could change underneath it.
    std::vector<int> requests;
    for (const auto& [request, event] : dm().requestIdCallbacks) {
      registered.insert(std::stoi(event));
      requests.push_back(std::stoi(request));
    }
    EXPECT_EQ(registered, row.errors);
    // 37 says nothing about which operation failed, so the data manager has to find that through
    // the event stored for the request. For fetchNewsInvitesBatch this delivers 37 three times,
    // and still one notification is expected.
    for (int request : requests) DataLayerEventCallback(37, request, nullptr);
    EXPECT_EQ(posted(row.posts).size(), 1u);
    // Calls may remain only if they are persistent registrations, whose names begin with "notify";
    // any other name is a call that nobody would answer.
    for (const auto& call : dm().mCalls) EXPECT_EQ(call->mFunctionName.rfind("notify", 0), 0u) << call->mFunctionName;
    dm().cancelAllPendingNetworkRequests();
  }
}

TEST_F(DataManager, UserLogoutForgetsTheFeedDatesAndRecordsItsTrackingEvent) {
  signIn();
  // Given a value first, so that finding it empty after the logout shows it was cleared.
  dm().newsFeedLastUpdateDate = 5;
  ResetLoggedServerEventsForTesting();
  dm().userLogout();
  EXPECT_FALSE(dm().newsFeedLastUpdateDate.has_value());
  ASSERT_GE(gUserLogoutRequestId, 0);
  const auto& logged = LoggedServerEvents();
  // Searched by type because other events may be logged along with it; its position in the log is
  // not part of the rule.
  auto manual = std::find_if(logged.begin(), logged.end(), [](const auto& e) { return e.type == 80054; });
  ASSERT_NE(manual, logged.end());
  EXPECT_EQ(manual->value1, "Manual");
  // Success and failure both report "1" and forget the request.
  for (int event : {112, 113}) {
    // The logout started before the loop was never answered. Dropping its call here, and the
    // previous round's leftovers, keeps the one expected notification that of this round.
    dm().cancelAllPendingNetworkRequests();
    dm().mCalls.clear();
    notifications.clear();
    dm().userLogout();
    DataLayerEventCallback(event, gUserLogoutRequestId, nullptr);
    EXPECT_EQ(gUserLogoutRequestId, -1);
    const auto done = posted("DM_USER_LOGOUT");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(result<std::string>(done[0], "userLogout"), "1");
  }
}

TEST_F(DataManager, NamesOfTypesAndDataLayerResults) {
  EXPECT_STREQ(KORVA_DataManager::getNotificationTypeAsString(0), "DM_NEWS_UPDATES_DATA_RETRIEVED");
  EXPECT_STREQ(KORVA_DataManager::getNotificationTypeAsString(17), "DM_SAVE_SETTINGS_RETRIEVED");
  EXPECT_STREQ(KORVA_DataManager::getNotificationTypeAsString(40), "DM_GET_IT_INVITE_SENT");
  // 40 is the last type. An index past either end gives an empty string, not null, so the result
  // can be used as text without a check.
  EXPECT_STREQ(KORVA_DataManager::getNotificationTypeAsString(41), "");
  EXPECT_STREQ(KORVA_DataManager::getNotificationTypeAsString(-1), "");
  // Names are matched letter for letter: the spelling with "SETTIGNS" is found, while "SETTINGS"
  // gives no value. Changing the spelling on one side alone would break the lookup.
  EXPECT_EQ(KORVA_DataManager::getCallbackNameFromNotificationName("DL_SAVE_SETTIGNS_RETRIEVED"),
            "saveProfileSettings:values:");
  EXPECT_EQ(KORVA_DataManager::getCallbackNameFromNotificationName("DL_USER_RERPORTED"),
            "reportUser:withMessage:");
  EXPECT_FALSE(KORVA_DataManager::getCallbackNameFromNotificationName("DL_SAVE_SETTINGS_RETRIEVED"));
}

TEST_F(DataManager, LastLoginTextsCountDaysAndTheLocalDayAtMidnight) {
  // The zone belongs to the whole process, so the old one is kept and put back at the end; other
  // tests would otherwise format their times for Paris.
  const std::string previousZone = host::setProcessTimeZone("Europe/Paris");
  host::DeviceConfig config;
  config.localeIdentifier = "fr_FR";
  host::ScopedDeviceConfig device(config);
  // Now: 2026-03-10 00:30 in Paris (23:30 UTC the day before).
  const int64_t now = 1773099000000LL;
  clock().setWallMs(now);
  const int64_t day = 86400000;
  // Whole days are counted first: 27 days are 27 / 7 = 3 weeks, months begin at 28 days, and the
  // second one at 60. 36 hours ago is two calendar days back, yet still "1 day ago". Under 24
  // hours the local date decides: 50 minutes ago was 23:40 yesterday, so "1 day ago", while 10
  // minutes ago is 00:20 today. In UTC both would fall on the same day.
  struct Case {
    int64_t ago;
    const char* text;
  } cases[] = {{6 * day, "6 days ago"},       {7 * day, "1 week ago"},
               {13 * day, "1 week ago"},      {14 * day, "2 weeks ago"},
               {27 * day, "3 weeks ago"},     {28 * day, "1 month ago"},
               {59 * day, "1 month ago"},     {60 * day, "2 months ago"},
               {89 * day, "2 months ago"},    {day, "1 day ago"},
               {day + day / 2, "1 day ago"},  {50 * 60000, "1 day ago"},
               {10 * 60000, "Today at 00:20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dm().getLastLoginString(now - c.ago), c.text);
  }
  // A missing time and one in the future, here by one second, give no text at all rather than a
  // wrong age.
  EXPECT_EQ(dm().getLastLoginString(std::nullopt), "");
  EXPECT_EQ(dm().getLastLoginString(now + 1000), "");
  host::setProcessTimeZone(previousZone);
}

TEST_F(DataManager, GameActionTypesPrivacyTranslationsNamesAndLinks) {
  // 0 and 2 survive the round trip: 0 goes out as 4 and 2 as 1, and both come back as they were.
  // The boolean form uses the same two outgoing values, 4 for true and 1 for false.
  EXPECT_EQ(KORVA_DataManager::translatePrivacyToDataLayer(0), 4);
  EXPECT_EQ(KORVA_DataManager::translatePrivacyToDataLayer(2), 1);
  EXPECT_EQ(KORVA_DataManager::translatePrivacyFromDataLayer(4), 0);
  EXPECT_EQ(KORVA_DataManager::translatePrivacyFromDataLayer(1), 2);
  EXPECT_EQ(KORVA_DataManager::translateBooleanPrivacyToDataLayer(true), 4);
  EXPECT_EQ(KORVA_DataManager::translateBooleanPrivacyToDataLayer(false), 1);
  EXPECT_TRUE(KORVA_DataManager::translateBooleanPrivacyFromDataLayer(4));
  EXPECT_FALSE(KORVA_DataManager::translateBooleanPrivacyFromDataLayer(1));

  SocialUser u;
  // A null user and a user without names both give an empty text. The space is added only between
  // two names, so one name alone has none before or after it.
  EXPECT_EQ(KORVA_DataManager::getFullnameString(nullptr), "");
  EXPECT_EQ(KORVA_DataManager::getFullnameString(&u), "");
  u.last_name = "Moreau";
  EXPECT_EQ(KORVA_DataManager::getFullnameString(&u), "Moreau");
  u.first_name = "Lea";
  EXPECT_EQ(KORVA_DataManager::getFullnameString(&u), "Lea Moreau");
  u.last_name.reset();
  EXPECT_EQ(KORVA_DataManager::getFullnameString(&u), "Lea");

  // Only the query part is compared, which leaves the host free to differ. The product id appears
  // as p=77; the link to more games has p=0 in the same place.
  EXPECT_NE(dm().getProductLink(77).find("?ep=mg&p=77&mc=HALVEX_CH_NowPlaying&u1=Halvex_NowPlaying"),
            std::string::npos);
  EXPECT_NE(dm().getMoreGamesLink().find("?p=0&mc=HALVEX-CH-P1"), std::string::npos);

  // Not installed anywhere here: context 0 gives 0; owned (2) gives 0 for context 1 and 3
  // for 2; not owned 4.
  EXPECT_EQ(dm().getGameActionType(4242, 99, 0), 0);
  EXPECT_EQ(dm().getGameActionType(4242, 99, 1), 4);
  userInfo().m_QZUID = "555";  // the cache keys users by numeric user ids
  SocialUser self = signIn();
  GameInfo owned;
  owned.m_sellId = 4242;
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // The cache learns the user and the game first, then ownership ties them together by user id and
  // sell id 4242.
  cache.updateBasicUserInfoWithSocialUsers({std::make_shared<SocialUser>(self)});
  cache.updateGameInfo(owned);
  cache.updateGamesOwned(*self.qzmobileUserId, json::array({4242}));
  // Checks the set-up before the results that rest on it: if ownership had not reached the current
  // user, the calls below would be testing the not-owned case again.
  ASSERT_EQ(GetCurrentSocialUserForUI().ownsSellId(4242), 2);
  EXPECT_EQ(dm().getGameActionType(4242, 99, 1), 0);
  EXPECT_EQ(dm().getGameActionType(4242, 99, 2), 3);
}

}  // namespace
