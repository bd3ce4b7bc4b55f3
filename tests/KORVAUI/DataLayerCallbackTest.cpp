// The data layer's event callback fed the core's events: each event's data-layer name and
// result, with and without a dictionary; server errors re-dispatched to the recorded
// error event; server user messages passed on once; friend lists waiting for the
// app-user check; owned games; legal texts; registration-message tracking; and the news
// records it builds.
#include <gtest/gtest.h>

#include <functional>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KorvaTestSupport.h"

namespace {

using nlohmann::json;

// Turns notifications into a list a test can inspect. An observer added in SetUp copies what each
// notification carries into reports; a test registers calls with listenToEverything, feeds
// DataLayerEventCallback an event number, a request id and optional data, then compares reports
// with what it expects. Reports pile up until a test clears them, so a test that feeds several
// events clears the list before each step it checks on its own.
class DataLayerCallback : public korvatest::DataLayerTest {
 protected:
  // Every call's result is collected from the notifications posted.
  void SetUp() override {
    DataLayerTest::SetUp();
    // The address of reports serves as the observer's identity, and TearDown must pass the same
    // address and name to take it off again. The lambda captures this, so the registration must
    // not outlive the fixture object.
    host::NotificationCenter::defaultCenter().addNotificationObserver(
        &reports, "", [this](const host::Notification& n) {
          // One notification can carry results of several functions; each pair becomes a report of
          // its own, in the order the notification holds them.
          for (const auto& [function, value] : n.objects) reports.push_back({function, value});
        });
  }
  void TearDown() override {
    host::NotificationCenter::defaultCenter().removeObserver(&reports, "");
    DataLayerTest::TearDown();
  }
  // One persistent registration per function, each its own batch, so every report posts.
  void listenToEverything() {
    // Batch ids count up from 1000, so the 32 functions below take 1000 to 1031. The number also
    // marks these registrations: the event table drops calls with a batch id below 1000 as
    // follow-ups and must leave these in place.
    int batch = 1000;
    // These four are registered through the data manager's own methods, so their batch ids are not
    // chosen here. The event table recognises them by the "notify" at the start of their names
    // instead.
    dm().notifyAutoLoginDone();
    dm().notifyAvatarsLoaded();
    dm().notifyServerError();
    dm().notifyCustomServerErrorMessage();
    // The names are compared as whole strings, colons included. A row that expects a report from
    // one of these functions needs the function listed here in exactly the same spelling.
    for (const char* function : {"fetchNewsUpdates",
                                 "fetchBanner:",
                                 "fetchNewsChallenges",
                                 "fetchSentInvites",
                                 "fetchReceivedInvites",
                                 "fetchMyFriends",
                                 "fetchSearchFriendsResult:parameters:",
                                 "fetchUserProfile",
                                 "fetchOwnedGames",
                                 "fetchAvatarGallery",
                                 "saveProfileSettings:values:",
                                 "fetchTemplateMessage:parameters:",
                                 "fetchLogoMessage:overrideValues:",
                                 "fetchProfilePrivacy",
                                 "fetchEmailDiscoverable",
                                 "fetchFBDiscoverable",
                                 "fetchPostStoryPrivacySettings",
                                 "deleteFriend:",
                                 "addFriend:",
                                 "acceptFriend:",
                                 "rejectFriend:",
                                 "deleteStory:",
                                 "fetchDocument:",
                                 "blockUser:",
                                 "reportUser:withMessage:",
                                 "fbLogin",
                                 "fbLogout",
                                 "inviteFacebookFriend:",
                                 "userLogout",
                                 "fetchRegistrationMessage",
                                 "fetchHalvexDisabledMessage",
                                 "sendGetItInvite:"})
      dm().mCalls.push_back(KORVA_DataCall::dataCallForFunction(function, batch++, "DM_SERVER_ERROR"));
  }
  // Holds copies of the name and the value, so a report can still be read after the notification
  // that brought it is gone.
  struct Report {
    std::string function;
    std::any value;
  };
  std::vector<Report> reports;
};

// Gives a result of unknown type a short text, so that one table can hold expectations of many
// types. The pointer form of any_cast matches the exact stored type and yields null otherwise,
// which lets the tests run one after another without exceptions. Quoting strings keeps an empty
// string apart from an absent value: the first gives two quotes, the second gives nil.
std::string describe(const std::any& v) {
  if (!v.has_value()) return "nil";
  if (const auto* s = std::any_cast<std::string>(&v)) return "\"" + *s + "\"";
  if (const auto* j = std::any_cast<json>(&v)) return j->dump();
  // A dictionary is shown by its keys alone, each followed by a semicolon, so an empty one gives
  // {} and a split friend list gives {resultDontHave;resultHas;}. What the keys hold has to be
  // checked separately.
  if (const auto* d = std::any_cast<KORVA_DataDictionary>(&v)) {
    std::string keys = "{";
    for (const auto& [k, _] : *d) keys += k + ";";
    return keys + "}";
  }
  // Lists are reduced to their type and length: a feed without records reads news[0]. The word in
  // front keeps an empty news list apart from an empty user or game list.
  if (const auto* l = std::any_cast<KORVA_NewsFeedList>(&v)) return "news[" + std::to_string(l->size()) + "]";
  if (const auto* u = std::any_cast<std::vector<SocialUser>>(&v))
    return "users[" + std::to_string(u->size()) + "]";
  if (const auto* g = std::any_cast<std::vector<GameInfo>>(&v))
    return "games[" + std::to_string(g->size()) + "]";
  // A stored null pointer is still a value, so it reads "no profile" rather than nil. Event 229
  // relies on the same distinction for the gallery below.
  if (const auto* p = std::any_cast<std::shared_ptr<KORVA_MyProfile>>(&v))
    return *p ? "profile" : "no profile";
  if (const auto* a = std::any_cast<std::shared_ptr<IdentityAvatarGallery>>(&v))
    return *a ? "gallery" : "no gallery";
  // No expectation uses this text, so a result of a type not handled above fails its comparison
  // instead of passing unnoticed.
  return "?";
}

// Feeds the events one after another to the same data manager and expects one report, or none, for
// each. State carries over from row to row, and the checks after the loop read what the last rows
// left behind, so the order of the rows is part of the test.
TEST_F(DataLayerCallback, EveryEventReportsItsNameAndResultWithAndWithoutADictionary) {
  listenToEverything();
  dm().setUser(SocialUser());
  json gallery = IdentityAvatarGallery().encode();
  // A default-built user, so the row for event 180 expects an empty game list. The list around it
  // still needs this one entry: with no users at all that event reports nothing, as the "nobody"
  // case of the owned games test shows.
  json someUser = SocialUser().encode();
  struct Case {
    int event;
    // A nullptr here becomes a JSON null, which stands for no dictionary, while json::object() is
    // a dictionary without keys. The two can differ: event 22 without a dictionary reports
    // nothing, but event 96 with an empty one still reports, with nil.
    json data;
    const char* function;  // nullptr: nothing reported
    const char* result;
  } cases[] = {
      {22, {{"bannerId", 3}}, "fetchBanner:", R"([{"bannerId":3}])"},
      {22, nullptr, nullptr, ""},
      {23, nullptr, "fetchBanner:", "[]"},
      {43, {{"newsFeedData", json::array()}}, "fetchNewsUpdates", "news[0]"},
      {43, nullptr, nullptr, ""},
      {44, nullptr, "fetchNewsUpdates", "news[0]"},
      {48, nullptr, "deleteStory:", "\"1\""},
      {49, nullptr, "deleteStory:", "\"0\""},
      {68, nullptr, "fbLogin", "\"1\""},
      {69, nullptr, "fbLogin", "\"0\""},
      {71, nullptr, "fbLogin", "\"0\""},
      {70, nullptr, "fbLogout", "\"1\""},
      {72, nullptr, "fbLogout", "\"0\""},
      {96, {{"message", "Hi"}}, "fetchTemplateMessage:parameters:", "\"Hi\""},
      {96, json::object(), "fetchTemplateMessage:parameters:", "nil"},
      {97, nullptr, "fetchTemplateMessage:parameters:", "\"\""},
      {98, nullptr, "sendGetItInvite:", "\"1\""},
      {99, nullptr, "sendGetItInvite:", "\"0\""},
      {101, nullptr, "addFriend:", "\"1\""},
      {102, nullptr, "addFriend:", "\"0\""},
      {103, nullptr, "fetchMyFriends", "{}"},
      {108, nullptr, "fetchMyFriends", "{}"},
      {104, {{"friendsList", json::array()}}, "fetchMyFriends", "{resultDontHave;resultHas;}"},
      {104, nullptr, nullptr, ""},
      {109, nullptr, "notifyAvatarsLoaded", "\"1\""},
      {110, nullptr, "notifyAvatarsLoaded", "\"0\""},
      {112, nullptr, "userLogout", "\"1\""},
      {113, nullptr, "userLogout", "\"1\""},
      {120, nullptr, "notifyAutoLoginDone", "\"2\""},
      {121, nullptr, "notifyAutoLoginDone", "\"0\""},
      {148, nullptr, "inviteFacebookFriend:", "\"1\""},
      {149, nullptr, "inviteFacebookFriend:", "\"0\""},
      {150, nullptr, "inviteFacebookFriend:", "\"0\""},
      {160, {{"challengesFeedData", json::array()}}, "fetchNewsChallenges", "news[0]"},
      {161, nullptr, "fetchNewsChallenges", "news[0]"},
      {172, {{"logoMessagesData", json::array({1})}}, "fetchLogoMessage:overrideValues:", "[1]"},
      {173, nullptr, "fetchLogoMessage:overrideValues:", "nil"},
      {174, {{"invitations", json::array()}}, "fetchSentInvites", "users[0]"},
      {175, nullptr, "fetchSentInvites", "users[0]"},
      {176, {{"invitations", json::array()}}, "fetchReceivedInvites", "news[0]"},
      {177, nullptr, "fetchReceivedInvites", "news[0]"},
      {178, nullptr, "fetchEmailDiscoverable", "[]"},
      {179, nullptr, "fetchEmailDiscoverable", "[]"},
      {180, {{"userInfo", json::array({someUser})}}, "fetchOwnedGames", "games[0]"},
      {181, nullptr, "fetchOwnedGames", "games[0]"},
      {184, {{"privacySetting", 4}}, "fetchProfilePrivacy", "[]"},
      {185, nullptr, "fetchProfilePrivacy", "[]"},
      {204, nullptr, "saveProfileSettings:values:", "[]"},
      {205, nullptr, "saveProfileSettings:values:", "[]"},
      {226, nullptr, "saveProfileSettings:values:", "[]"},
      {266, nullptr, "saveProfileSettings:values:", "[]"},
      {294, nullptr, "saveProfileSettings:values:", "[]"},
      {253, {{"errorCode", "-7"}}, "saveProfileSettings:values:", R"(["-7"])"},
      {295, nullptr, "saveProfileSettings:values:", "[]"},
      {206, nullptr, "fetchDocument:", "\"\""},
      {207, {{"content", "<p/>"}, {"version", "license/1"}}, "fetchDocument:", "\"<p/>\""},
      {207, nullptr, "fetchDocument:", "nil"},
      {208, nullptr, "acceptFriend:", "\"1\""},
      {209, nullptr, "acceptFriend:", "\"0\""},
      {210, nullptr, "rejectFriend:", "\"1\""},
      {211, nullptr, "rejectFriend:", "\"0\""},
      {212, nullptr, "deleteFriend:", "\"1\""},
      {213, nullptr, "deleteFriend:", "\"0\""},
      {216, nullptr, "blockUser:", "\"1\""},
      {217, nullptr, "blockUser:", "\"0\""},
      {224, {{"facebookOptin", "EVERYONE"}}, "fetchFBDiscoverable", "[]"},
      {225, nullptr, "fetchFBDiscoverable", "[]"},
      {228, {{"gallery", gallery}}, "fetchAvatarGallery", "gallery"},
      {228, nullptr, nullptr, ""},
      {229, nullptr, "fetchAvatarGallery", "no gallery"},
      {243, nullptr, "fetchRegistrationMessage", "\"\""},
      {248, nullptr, "reportUser:withMessage:", "\"1\""},
      {249, nullptr, "reportUser:withMessage:", "\"0\""},
      {250, {{"userInfo", json::array()}}, "fetchUserProfile", "profile"},
      {251, nullptr, "fetchUserProfile", "profile"},
      {292, {{"halvex_score", true}}, "fetchPostStoryPrivacySettings", "[]"},
      {293, nullptr, "fetchPostStoryPrivacySettings", "[]"},
      {298, {{"registrationMessagesData", json::array()}}, "fetchHalvexDisabledMessage", "nil"},
      {298, nullptr, "fetchHalvexDisabledMessage", "nil"},
      {299, nullptr, "fetchHalvexDisabledMessage", "\"\""},
      {57, nullptr, nullptr, ""},
      {111, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) +
                 (c.data.is_null() ? " without a dictionary" : " with a dictionary"));
    // Follow-ups (owned games after a feed page) add calls of their own; the table looks
    // only at the event's report.
    std::erase_if(dm().mCalls, [](const auto& call) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // A follow-up fetchOwnedGames call in a low batch is erased, while the registration of the
      // same name made above, in batch 1008, stays. Without this the follow-up could add a second
      // report to a later row.
      return call->mBatchId < 1000 && call->mFunctionName.rfind("notify", 0) != 0;
    });
    reports.clear();
    DataLayerEventCallback(c.event, 900, c.data);
    if (!c.function) {
      // The text after the check is built only when the check fails, that is when there is at
      // least one report, so front() is not reached on an empty list.
      EXPECT_TRUE(reports.empty()) << reports.front().function;
      continue;
    }
    // An ASSERT leaves the test function at once, which protects the indexing below but also means
    // that the rows after a failing one are not run.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].function, c.function);
    EXPECT_EQ(describe(reports[0].value), c.result);
  }
  // The shown profile took what the events carried.
  EXPECT_EQ(dm().mMyProfile->facebookDiscoverable, 0);  // 225 came after 224
  // Row 184 carried a privacy setting of 4 and row 185 followed it without a dictionary; 0 is what
  // must stand at the end. In the same way the score setting must still be true after row 293,
  // which follows the true sent with row 292.
  EXPECT_EQ(dm().mMyProfile->getPrivacy(), 0);
  EXPECT_TRUE(dm().mMyProfile->scoresNewsEnabled);
  // The auto-login failure queued its pop-up.
  const auto* popup = KORVA_PopupMessageManager::getSharedInstance().shownErrorPopup();
  // The pointer is read in the lines below, so a missing pop-up has to end the test here.
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->title, "Error");
  EXPECT_EQ(popup->cancelButton, "Dismiss");
  EXPECT_TRUE(popup->forceFullScreen);
  EXPECT_EQ(popup->priority, 1);
}

TEST_F(DataLayerCallback, ServerErrorsGoToTheRecordedErrorEventAndUserMessagesPassOnOnce) {
  listenToEverything();
  // Records 44 as the event to raise if request 501 fails. Event 37 for that request must then
  // report the server error first and after it what event 44 reports by itself in the table, an
  // empty news list.
  dm().registerRequestWithErrorCallback(501, 44);
  DataLayerEventCallback(37, 501, nullptr);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].function, "notifyServerError");
  EXPECT_EQ(describe(reports[0].value), "\"0\"");
  EXPECT_EQ(reports[1].function, "fetchNewsUpdates");
  EXPECT_EQ(describe(reports[1].value), "news[0]");

  reports.clear();
  // With no error event on record there is nothing to dispatch to, so the general server error is
  // the only report.
  DataLayerEventCallback(37, 502, nullptr);  // never registered
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].function, "notifyServerError");

  // A user message of the server is passed on with its request, whatever the event, once.
  reports.clear();
  // The message is filed under the request id, and the event is only the occasion for passing it
  // on. Event 57 is used because it reports nothing by itself, so the single report must come from
  // the message.
  ErrorMessageLog::getInstance().logMessage(std::string("Try later"), 503);
  DataLayerEventCallback(57, 503, nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].function, "notifyCustomServerErrorMessage");
  // The reference form of any_cast throws when the stored type differs, which fails the test. The
  // request id must therefore be stored as an int and the message as a std::string, not merely as
  // something convertible.
  const auto& message = std::any_cast<const KORVA_DataDictionary&>(reports[0].value);
  EXPECT_EQ(std::any_cast<std::string>(message.at("userMessage")), "Try later");
  EXPECT_EQ(std::any_cast<int>(message.at("requestId")), 503);
  // Passing the message on also removes it from the log; that is why the second event 57 for the
  // same request stays silent.
  EXPECT_FALSE(ErrorMessageLog::getInstance().getMessage(503));
  reports.clear();
  DataLayerEventCallback(57, 503, nullptr);
  EXPECT_TRUE(reports.empty());
}

// A logout the server fails (37) or cannot be reached for (57) still ends: its call gets its
// result and its request id is free again, as after its own error event.
TEST_F(DataLayerCallback, ALogoutFailedOnTheServersSideStillEnds) {
  listenToEverything();
  struct Case {
    int event;
    bool facebook;
    const char* function;
    const char* result;
  } cases[] = {{37, false, "userLogout", "\"1\""},
               {57, false, "userLogout", "\"1\""},
               {37, true, "fbLogout", "\"0\""},
               {57, true, "fbLogout", "\"0\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " " + c.function);
    reports.clear();
    // A reference to the id variable of the logout under test, so the same lines can set and check
    // either one.
    int& outstanding = c.facebook ? gFacebookLogoutRequestId : gUserLogoutRequestId;
    // Gives the logout the id that the event is about to name, 637 for event 37 and 657 for event
    // 57. The match between the two is what ties the failure to the logout; afterwards -1 means
    // that none is outstanding.
    outstanding = 600 + c.event;
    DataLayerEventCallback(c.event, 600 + c.event, nullptr);
    EXPECT_EQ(outstanding, -1);
    std::vector<std::string> ended;
    // Only the logout's own reports are kept, since event 37 also reports notifyServerError.
    // Comparing the whole list then proves that the result came exactly once.
    for (const auto& r : reports)
      if (r.function == c.function) ended.push_back(describe(r.value));
    EXPECT_EQ(ended, std::vector<std::string>{c.result});
  }
  // Another request's 57 still ends nothing.
  reports.clear();
  // The outstanding id is 700 but the event names 701, so neither a report nor a change of the id
  // may follow.
  gUserLogoutRequestId = 700;
  DataLayerEventCallback(57, 701, nullptr);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(gUserLogoutRequestId, 700);
  // The id is a global that outlives the fixture, so it is put back to -1 for the tests that run
  // later.
  gUserLogoutRequestId = -1;
}

// Follows one list through three answers: the first list holds a user whose app state is unknown
// and is held back, the check's answer (107) leads to a second list request, and only that second
// list is reported. The order of the events is the point of the test.
TEST_F(DataLayerCallback, AFriendListWaitsForTheAppUserCheckAndIsReadAgain) {
  listenToEverything();
  SocialUser known, unchecked;
  known.qzmobileUserId = "U2";
  known.is_app_user = 2;
  // Having an avatar already, this user needs no avatar request, which leaves the one looked for
  // below to the other user.
  known.avatar = std::make_shared<IdentityAvatar>();
  unchecked.qzmobileUserId = "U3";
  unchecked.velmarId = "1003";
  const json list = {{"friendsList", json::array({known.encode(), unchecked.encode()})}};
  DataLayerEventCallback(104, 600, list);
  EXPECT_TRUE(reports.empty());
  // The app-user check is found by the error event it was registered with, 108. Its id is needed
  // because the answer below must name the same request.
  const int check = requestFor(108);
  ASSERT_GE(check, 0);
  EXPECT_GE(requestFor(110), 0);  // the unchecked user's avatar is fetched meanwhile
  DataLayerEventCallback(107, check, {{"resultCode", "0"}});
  EXPECT_TRUE(reports.empty());
  const int again = requestFor(103);
  // An id above that of the check shows that the list was requested anew after it, not that an
  // earlier request was found.
  ASSERT_GT(again, check);
  // Now both users have a known state, 2 for the first and 1 for this one. The two values must
  // land in different lists, so each list holds one user.
  unchecked.is_app_user = 1;
  DataLayerEventCallback(104, again, {{"friendsList", json::array({known.encode(), unchecked.encode()})}});
  ASSERT_EQ(reports.size(), 1u);
  const auto& lists = std::any_cast<const KORVA_DataDictionary&>(reports[0].value);
  EXPECT_EQ(std::any_cast<const std::vector<SocialUser>&>(lists.at("resultHas")).size(), 1u);
  EXPECT_EQ(std::any_cast<const std::vector<SocialUser>&>(lists.at("resultDontHave")).size(), 1u);
}

// The reply lists users with their games, and the one who is not signed in is wanted. A single
// entry is taken whoever it belongs to; with two entries that are both the signed-in user there is
// no other to pick, and nothing is reported.
TEST_F(DataLayerCallback, OwnedGamesPickTheOtherUsersList) {
  listenToEverything();
  const SocialUser me = signIn();
  // Builds an encoded user with the given number of blank games. The numbers differ between users,
  // so the count in the result tells whose list was taken: games[3] can only be that of U8.
  auto userWith = [](const std::optional<std::string>& id, int games) {
    SocialUser u;
    u.qzmobileUserId = id;
    u.gamesOwned = std::vector<GameInfo>(games);
    return u.encode();
  };
  struct Case {
    const char* name;
    json users;
    const char* result;
  } cases[] = {
      {"me and a friend", json::array({userWith(me.qzmobileUserId, 1), userWith("U8", 3)}), "games[3]"},
      {"only me", json::array({userWith(me.qzmobileUserId, 1)}), "games[1]"},
      {"me twice", json::array({userWith(me.qzmobileUserId, 1), userWith(me.qzmobileUserId, 2)}), nullptr},
      {"nobody", json::array(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    DataLayerEventCallback(180, 700, {{"userInfo", c.users}});
    if (!c.result) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(describe(reports[0].value), c.result);
  }
}

// The version text has the form name/number, and the name before the slash decides where the
// content goes. It must match as a whole: webterms/3 sets the terms, webtermsX/1 sets neither
// text.
TEST_F(DataLayerCallback, LegalTextsAreStoredByTheirDocumentName) {
  struct Case {
    const char* version;
    bool terms, privacy;
  } cases[] = {{"webterms/3", true, false},
               {"termsandconditions/1", true, false},
               {"webprivacy/2", false, true},
               {"license/1", false, false},
               {"webtermsX/1", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Both texts are emptied before each row, as one stored by an earlier row would otherwise look
    // like the result of this one.
    dm().mTOSText.reset();
    dm().mPrivacyText.reset();
    DataLayerEventCallback(207, 800, {{"content", "text"}, {"version", c.version}});
    EXPECT_EQ(dm().mTOSText.has_value(), c.terms);
    EXPECT_EQ(dm().mPrivacyText.has_value(), c.privacy);
  }
}

TEST_F(DataLayerCallback, RegistrationMessagesReportEachType10AndTrackTheLastId) {
  listenToEverything();
  auto message = [](int type, int id, const char* text) {
    RegistrationMessage m;
    m.m_type = type;
    m.m_messageId = id;
    m.m_message = text;
    return m.encode();
  };
  struct Case {
    json messages;
    std::vector<std::string> reported;
    // The id is tracked as text. In the first row the type 10 messages have ids 41 and 43, so 43
    // is tracked and the type 11 message 42 between them is passed over; a row without type 10
    // gives -1.
    const char* trackedId;
  } cases[] = {
      {json::array({message(10, 41, "first"), message(11, 42, "other"), message(10, 43, "second")}),
       {"\"first\"", "\"second\""},
       "43"},
      {json::array({message(11, 42, "other")}), {}, "-1"},
  };
  for (const Case& c : cases) {
    reports.clear();
    // The log is shared by the rows, and the search below takes the first match, so an entry left
    // from the previous row would be found instead.
    ResetLoggedServerEventsForTesting();
    DataLayerEventCallback(242, 801, {{"registrationMessagesData", c.messages}, {"resultCode", "0"}});
    std::vector<std::string> got;
    for (const auto& r : reports) got.push_back(describe(r.value));
    EXPECT_EQ(got, c.reported);
    const auto& logged = LoggedServerEvents();
    auto tracked = std::find_if(logged.begin(), logged.end(), [](const auto& e) { return e.type == 80032; });
    // Tracking happens even when no message was reported, as in the second row. The check also
    // keeps the end iterator from being read below.
    ASSERT_NE(tracked, logged.end());
    EXPECT_EQ(tracked->keyType1, 18);
    EXPECT_EQ(tracked->value1, c.trackedId);
  }
}

TEST_F(DataLayerCallback, NewsRecordsAreBuiltFromTheFeedChallengesAndInvitations) {
  listenToEverything();
  NewsFeed_Content score;
  score.m_newsFeedId = "n1";
  score.m_title = "Top score";
  score.m_message = "Ann scored";
  score.m_categoryLabel = "halvex_score";
  score.m_sellId = 1001;
  score.m_productId = 2002;
  score.m_owner = "U77";
  score.m_createdDate = 1767225600.0;  // 2026-01-01
  score.m_actionLinks = std::vector<NewsFeed_ActionLink>(2);
  (*score.m_actionLinks)[0].m_link = "qz1001://play";
  // A copy, so the two records differ only in what is set next: the id, the category and the
  // links.
  NewsFeed_Content other = score;
  other.m_newsFeedId = "n2";
  other.m_categoryLabel = "HALVEX_SCORE";
  // The list is present but has no elements, which is not the same as an unset list; the target
  // link must stay unset rather than be read from a first element.
  other.m_actionLinks = std::vector<NewsFeed_ActionLink>();
  DataLayerEventCallback(43, 900, {{"newsFeedData", json::array({score.encode(), other.encode()})}});
  ASSERT_FALSE(reports.empty());
  const auto& news = std::any_cast<const KORVA_NewsFeedList&>(reports[0].value);
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0]->mFeedType, kNewsFeedScore);
  EXPECT_EQ(news[0]->mTargetLink, "qz1001://play");
  EXPECT_EQ(news[0]->mSellId, "1001");
  EXPECT_EQ(news[0]->mZentariId, "U77");
  EXPECT_EQ(news[0]->mCreatedTime, "Jan 01, 2026");
  EXPECT_EQ(news[1]->mFeedType, kNewsFeedOther);  // letter case differs
  EXPECT_FALSE(news[1]->mTargetLink);             // an empty link list

  // Badge-only batches make no challenge records.
  reports.clear();
  // With the flag set the event still reports, but its list is empty. The same data sent again
  // with the flag cleared gives a record, of the challenge type although its category is
  // halvex_score: here the event decides the type, not the category.
  dm().mBadgesOnlyRequest = true;
  DataLayerEventCallback(160, 901, {{"challengesFeedData", json::array({score.encode()})}});
  EXPECT_TRUE(std::any_cast<const KORVA_NewsFeedList&>(reports[0].value).empty());
  reports.clear();
  dm().mBadgesOnlyRequest = false;
  DataLayerEventCallback(160, 902, {{"challengesFeedData", json::array({score.encode()})}});
  EXPECT_EQ(std::any_cast<const KORVA_NewsFeedList&>(reports[0].value)[0]->mFeedType, kNewsFeedChallenge);

  // A friend request without a fetched avatar has no picture and queues the avatar.
  reports.clear();
  SocialUser sender;
  sender.velmarId = "2002";
  sender.username = "bob";
  IdentityReceivedInvite invite;
  invite.user = std::make_shared<SocialUser>(sender);
  // The newest avatar request before the event. Earlier steps may have made some, so the check at
  // the end asks for a higher id rather than for the mere presence of one.
  const int avatarsBefore = requestFor(110);
  DataLayerEventCallback(176, 903, {{"invitations", json::array({EncodeIdentityInvite(invite)})}});
  const auto& requests = std::any_cast<const KORVA_NewsFeedList&>(reports[0].value);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->mFeedType, kNewsFeedFriendRequest);
  EXPECT_EQ(requests[0]->mUserName, "bob");
  EXPECT_EQ(requests[0]->mMessage, "wants to be your friend.");
  EXPECT_FALSE(requests[0]->mPictureLink);
  EXPECT_FALSE(requests[0]->mNewsFeedId);
  EXPECT_GT(requestFor(110), avatarsBefore);
}

TEST(KorvaNewsFeed, EqualByIdAndHashedAlike) {
  KORVA_NewsFeed a, b, c;
  a.mNewsFeedId = "7";
  a.mMessage = "one";
  b.mNewsFeedId = "7";
  b.mMessage = "two";
  EXPECT_TRUE(a.isEqualNewsFeed(b));
  EXPECT_EQ(a.hash(), b.hash());  // equal records hash alike, whatever their texts
  // Two records without an id are not equal, since a missing id identifies nothing, yet such a
  // record still equals itself.
  KORVA_NewsFeed noId1, noId2;
  EXPECT_FALSE(noId1.isEqualNewsFeed(noId2));
  EXPECT_TRUE(noId1.isEqualNewsFeed(noId1));
  c.mNewsFeedId = "8";
  EXPECT_FALSE(a.isEqualNewsFeed(c));
  a.mFeedType = 8;
  // Fixes the order of the printed fields: the id comes first, the message fourth and the feed
  // type sixth. Unset texts appear as (null), so the positions do not shift when fields are
  // missing.
  EXPECT_EQ(a.description(),
            "7 (null) (null) one (null) 8 (null) (null) (null) (null) (null) (null) (null) 0");
}

}  // namespace
