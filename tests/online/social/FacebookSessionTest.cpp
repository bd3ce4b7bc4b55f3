/*
 * Drives the Facebook session object by hand, calling it as the Facebook agent would, and checks
 * the events that come out, the user it keeps and the id it stores on disk. A listener records the
 * events in the order they are delivered. Sign-in results are answered under the login request's
 * id, the other requests' results under the id given to setRequestId, and dialog notices under -1.
 * Sign-out and, once the identity module runs, the friends list go through the chained request
 * manager, so their events come later than the call.
 */
#include <chrono>
#include <filesystem>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/OnlineTestSupport.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

struct Seen {
  int event;
  int requestId;
  json data;
};

// A started core whose identity module is not initialised, the session's events recorded.
class FacebookSessionTest : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({});
    RegisterEventListener([this](int e, int id, const json& d) { seen.push_back({e, id, d}); }, 0);
  }
  Social_Info& social() { return *GetSocialInfo(); }
  // Returns the first match, as a pointer into seen: it is good only until the next event is
  // recorded or seen is cleared, so look the event up again after either.
  const Seen* find(int event) const {
    for (const auto& s : seen)
      if (s.event == event) return &s;
    return nullptr;
  }
  // Puts a sign-in in flight without a network: the id is set as the login request and also
  // entered, as decimal text, in the controller's table of running requests. The renewal test
  // below relies on this state being used up by the first answer.
  void startLogin(int id) {
    social().setFbLoginRequestId(id);
    controller().networkRequests[std::to_string(id)] = std::to_string(id);
  }
  std::vector<Seen> seen;
};

TEST_F(FacebookSessionTest, SignInRecordsTheUserOnceAndSignOutClearsItOnTheNextPass) {
  testsupport::LogCapture log;
  startLogin(31);
  const json me = {{"id", "4242"}, {"name", "Ann Bee"}, {"first_name", "Ann"}, {"gender", "female"},
                   {"picture", "http://127.0.0.1/p.jpg"}};
  social().userLoggedIn(me, "SECRETFBTOKEN");
  const Seen* done = find(Event_FBLoginDone);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->requestId, 31);
  EXPECT_EQ(done->data["userInfo"], me);
  EXPECT_EQ(done->data["facebookUser"]["facebookId"], "4242");
  // The gender text becomes a number: "female" is 1 here, and "male" is 0 in the friends test.
  EXPECT_EQ(done->data["facebookUser"]["gender"], 1);
  ASSERT_TRUE(social().mUser);
  EXPECT_EQ(social().mUser->full_name, "Ann Bee");
  EXPECT_EQ(social().fbuid(), "4242");
  EXPECT_EQ(social().fbAccessToken(), "SECRETFBTOKEN");
  // Read back from storage, not from the session object; sign-out does not enter into it.
  EXPECT_EQ(Social_Info::loadPrevFBUid(), "4242");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().tagValue(2), "Y");
  // Neither the access token nor the user's name may reach the log.
  EXPECT_FALSE(log.contains("SECRETFBTOKEN"));
  EXPECT_FALSE(log.contains("Ann"));

  // The same id again leaves the file alone; another id rewrites it.
  const fs::path file = PathForKey("prevfbuid", true);
  // The file is dated an hour back so that a rewrite shows in its time even where the file
  // system's clock is coarse.
  const auto old = fs::file_time_type::clock::now() - 1h;
  fs::last_write_time(file, old);
  social().userLoggedIn(me, "SECRETFBTOKEN");
  EXPECT_EQ(fs::last_write_time(file), old);
  // A numeric id is accepted too and is kept as the text "77"; the name may be missing.
  social().userLoggedIn({{"id", 77}}, "t2");
  EXPECT_NE(fs::last_write_time(file), old);
  EXPECT_EQ(Social_Info::loadPrevFBUid(), "77");

  // The sign-out answers under this id, not under the login's 31.
  social().setRequestId(33);
  social().userLoggedOut();
  EXPECT_EQ(find(70), nullptr);  // delivered on the workflow manager's next pass
  EXPECT_FALSE(social().mUser);
  EXPECT_EQ(social().fbuid(), "");
  EXPECT_EQ(social().fbAccessToken(), "");
  ASSERT_TRUE(await([&] { return find(70) != nullptr; }, 5));
  EXPECT_EQ(find(70)->requestId, 33);
}

TEST_F(FacebookSessionTest, AgentCallbacksBecomeTheirEvents) {
  social().setRequestId(40);
  // One agent callback and the single event it must produce. Request id 40 marks answers to the
  // request set above; -1 marks notices that belong to no request.
  struct Row {
    std::function<void(Social_Info&)> call;
    int event;
    int requestId;
    const char* errorCode;       // null: no error dictionary
    // Compared with the JSON value as a string, so a permission number 7 has to arrive as the text
    // "7" and a like result as "1" or "0".
    const char* text = nullptr;  // the data as text; null with no error code: no data
  };
  const std::vector<Row> rows = {
      {[](Social_Info& s) { s.getFriendsFailed(); }, 80, 40, "-1003"},
      {[](Social_Info& s) { s.postStreamFBFinished(true); }, 148, 40, nullptr},
      {[](Social_Info& s) { s.postStreamFBFinished(false); }, 149, 40, nullptr},
      {[](Social_Info& s) { s.postStreamFBCancelled(); }, 150, 40, nullptr},
      {[](Social_Info& s) { s.fbDialogCancelled(); }, 75, -1, nullptr},
      {[](Social_Info& s) { s.fbDialogFailed(); }, 76, -1, nullptr},
      {[](Social_Info& s) { s.dialogWillAppear(); }, 77, -1, nullptr},
      {[](Social_Info& s) { s.dialogWillDisappear(); }, 78, -1, nullptr},
      {[](Social_Info& s) { s.fbTokenExpired(); }, 91, -1, nullptr},
      {[](Social_Info& s) { s.contactsFetchedError(); }, 241, 40, "-1008"},
      {[](Social_Info& s) { s.getLikeFinished(true); }, 151, 40, nullptr, "1"},
      {[](Social_Info& s) { s.getLikeFinished(false); }, 151, 40, nullptr, "0"},
      {[](Social_Info& s) { s.getLikeFailed(); }, 152, 40, "-1003"},
      {[](Social_Info& s) { s.askPermissionFinished(true, 7); }, 153, 40, nullptr, "7"},
      {[](Social_Info& s) { s.askPermissionFinished(false, -2); }, 154, 40, nullptr, "-2"},
      {[](Social_Info& s) { s.askPermissionCancelled(12); }, 155, 40, nullptr, "12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.event);
    seen.clear();
    row.call(social());
    // Exactly one event per callback: a second one, even a correct one, fails the row.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, row.event);
    EXPECT_EQ(seen[0].requestId, row.requestId);
    if (row.errorCode) {
      EXPECT_EQ(seen[0].data["errorCode"], row.errorCode);
      EXPECT_EQ(seen[0].data["errorType"], "Facebook Connection Error");
    } else if (row.text) {
      EXPECT_EQ(seen[0].data, row.text);
    } else {
      EXPECT_TRUE(seen[0].data.is_null());
    }
  }
}

TEST_F(FacebookSessionTest, FriendsAreAnsweredDirectlyUntilTheIdentityModuleRunsThenMatchedByAWorkflow) {
  social().setRequestId(50);
  // The second friend covers the loose forms: a null name leaves full_name out of the record, and
  // is_app_user sent as the text "1" becomes the number 1.
  const json friends = json::array({{{"id", "1"}, {"name", "B"}, {"gender", "male"}},
                                    {{"id", "2"}, {"name", nullptr}, {"is_app_user", "1"}}});
  social().getFriendsFinished(friends);
  const Seen* done = find(79);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->requestId, 50);
  ASSERT_EQ(done->data["friendsList"].size(), 2u);
  EXPECT_EQ(done->data["friendsList"][0]["facebookId"], "1");
  EXPECT_EQ(done->data["friendsList"][0]["gender"], 0);
  EXPECT_FALSE(done->data["friendsList"][1].contains("full_name"));
  EXPECT_EQ(done->data["friendsList"][1]["is_app_user"], 1);
  // The list is also kept in the session, with both friends in it.
  ASSERT_TRUE(social().fbFriendsArray());
  EXPECT_EQ(social().fbFriendsArray()->size(), 2u);

  seen.clear();
  IdentityModuleInit();
  // A fresh manager, so the count below holds nothing but the workflow started by the next call.
  ChainedRequestManager::destroyInstance();
  social().getFriendsFinished(friends);
  EXPECT_EQ(find(79), nullptr);
  // A new workflow may still be waiting to be added or be running already, so the two counts are
  // summed.
  EXPECT_EQ(ChainedRequestManager::getInstance().count() + ChainedRequestManager::getInstance().countWaitingToAdd(),
            1u);
}

// During a leaderboard renewal a failed or cancelled sign-in still answers the sign-in
// that waits for it; with none in flight it stays silent.
TEST_F(FacebookSessionTest, ASignInEndingDuringARenewalStillAnswersItsCaller) {
  // While this flag is set, a failed or cancelled sign-in is reported only if a login request is
  // in flight.
  social().setRenewToken(true);
  startLogin(61);
  social().userLogInFailed();
  ASSERT_NE(find(Event_FBLoginError), nullptr);
  EXPECT_EQ(find(Event_FBLoginError)->requestId, 61);
  EXPECT_EQ(find(Event_FBLoginError)->data["errorCode"], "-1003");
  // The failure above used up request 61, so the cancellation needs a sign-in of its own.
  startLogin(62);
  social().userLogInCancelled();
  ASSERT_NE(find(Event_LoginCancelled), nullptr);
  EXPECT_EQ(find(Event_LoginCancelled)->requestId, 62);

  seen.clear();  // nothing in flight any more
  social().userLogInFailed();
  social().userLogInCancelled();
  EXPECT_TRUE(seen.empty());
  social().setRenewToken(false);
  // With the renewal over, a cancellation is posted again although no sign-in is in flight.
  social().userLogInCancelled();
  EXPECT_NE(find(Event_LoginCancelled), nullptr);
}

}  // namespace
