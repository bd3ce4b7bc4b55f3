// The social and identity service functions: every workflow creator starts its workflow
// under the id it returns with its two events after its own start-up, the anonymous
// sign-in's precondition, the identity-module requests accepted (reaching the server) and
// refused (answering once with "-21003"), and the logo-message tokens.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeindex>

#include "App/ChainedRequests/CRAcceptInvite.h"
#include "App/ChainedRequests/CRAnonymousLogin.h"
#include "App/ChainedRequests/CRAuthenticateEncryptedToken.h"
#include "App/ChainedRequests/CRAuthenticateManual.h"
#include "App/ChainedRequests/CRAuthenticateTorrik.h"
#include "App/ChainedRequests/CRAuthenticateVelmarOnly.h"
#include "App/ChainedRequests/CRChangePassword.h"
#include "App/ChainedRequests/CRCheckProfileVisibility.h"
#include "App/ChainedRequests/CRDeleteFriend.h"
#include "App/ChainedRequests/CRDeleteStory.h"
#include "App/ChainedRequests/CRGetAvatarsByUserIds.h"
#include "App/ChainedRequests/CRGetDefaultAvatarGallery.h"
#include "App/ChainedRequests/CRGetFriendList.h"
#include "App/ChainedRequests/CRGetFriendListWithHalvexInfo.h"
#include "App/ChainedRequests/CRGetGameInfo.h"
#include "App/ChainedRequests/CRGetGamesOwned.h"
#include "App/ChainedRequests/CRGetHalvexDisabledMessage.h"
#include "App/ChainedRequests/CRGetLogoMessages.h"
#include "App/ChainedRequests/CRGetProfilePrivacy.h"
#include "App/ChainedRequests/CRGetReceivedInvites.h"
#include "App/ChainedRequests/CRGetSentInvites.h"
#include "App/ChainedRequests/CRGetTorrikIds.h"
#include "App/ChainedRequests/CRGetUserFeeds.h"
#include "App/ChainedRequests/CRGetUserInfos.h"
#include "App/ChainedRequests/CRGetUserProfile.h"
#include "App/ChainedRequests/CRGetZentariIdsWithVelmarIds.h"
#include "App/ChainedRequests/CRInviteFriend.h"
#include "App/ChainedRequests/CRIsAppUser.h"
#include "App/ChainedRequests/CRPostStory.h"
#include "App/ChainedRequests/CRRegisterKorvaUser.h"
#include "App/ChainedRequests/CRReportUser.h"
#include "App/ChainedRequests/CRSendChallenge.h"
#include "App/ChainedRequests/CRSetOwnedGame.h"
#include "App/ChainedRequests/CRSetUserAvatar.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/FeedFunctions.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "OnlineTestSupport.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
using nlohmann::json;

// Starts social and identity requests through their public functions and checks what the chained
// request manager, the request queue and the listeners show for the returned id. Tables of rows
// carry most cases: the creator test resets the online core for each row and looks its workflow up
// by id, while two identity-module tests share one table, one signed in against the fake server
// and the other with nobody signed in. Refusals arrive on a later pass, so the clock is advanced
// before their events are read. This enum names the start-up a creator is expected to make itself.
enum class CreatorInit { None, Core, Module };

// One creator and what its workflow must look like. The lambdas capture the arguments of the test
// body by reference, so the rows must not outlive that body.
struct CreatorRow {
  const char* name;
  std::function<int()> call;
  // A type_index has no default constructor, so a row cannot leave its workflow out.
  std::type_index workflow;
  int success;
  int error;
  // Used twice by the loop: the core is started beforehand for all values but Core, and the
  // identity module must be up after the call for Module alone.
  CreatorInit init;
  // Checks what the workflow kept of the call's arguments.
  std::function<bool(const ChainedRequest&)> kept = nullptr;
};

template <typename W>
std::type_index WorkflowOf() {
  // Taken from the static type W; the test compares it with the dynamic type of the workflow
  // found, so a base or sibling class does not match.
  return std::type_index(typeid(W));
}

class SocialServiceFunctions : public onlinetest::FakeServerCoreTest {
 protected:
  // Looks the workflow up by the id its creator returned to the caller. The answer is null when
  // there is no manager yet or no running workflow carries the id, which is also how the refused
  // anonymous sign-in is recognised.
  std::shared_ptr<ChainedRequest> workflowOf(int id) {
    if (!ChainedRequestManager::hasInstance()) return nullptr;
    for (const auto& w : ChainedRequestManager::getInstance().chainedRequests())
      if (w->getOriginalRequestId() == id) return w;
    return nullptr;
  }
};

TEST_F(SocialServiceFunctions, EveryCreatorStartsItsWorkflowWithItsEventsAfterItsOwnStartUp) {
  // Three different texts, so that a creator that mixes up its arguments fails the checks of what
  // the workflow kept.
  const SocialText a("A1"), b("B2"), c("C3");
  const json values = {{"k", "v"}};
  const SocialIdList ids = std::vector<std::string>{"1", "2"};
  const std::vector<CreatorRow> rows = {
      {"AuthenticateTorrik", [&] { return AuthenticateTorrik(a, b, c); }, WorkflowOf<CRAuthenticateTorrik>(),
       94, 95, CreatorInit::Core,
       [](const ChainedRequest& w) {
         // The cast is to a reference, so a workflow of another class throws std::bad_cast here.
         // The type check before it does not stop the test, which means this line can be reached
         // with the wrong class.
         auto& r = dynamic_cast<const CRAuthenticateTorrik&>(w);
         return r.zentariId() == "A1" && r.authMethod() == "B2" && r.authParams() == "C3";
       }},
      {"SendChallenge", [&] { return SendChallenge(a, b, c, values, values); }, WorkflowOf<CRSendChallenge>(),
       98, 99, CreatorInit::None,
       [&](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRSendChallenge&>(w);
         return r.targetZentariId() == "A1" && r.pushNotificationCustomParams() == values;
       }},
      {"RegisterKorvaUser", [&] { return RegisterKorvaUser(a, b, c, a, b, c, true, false); },
       WorkflowOf<CRRegisterKorvaUser>(), 257, 256, CreatorInit::Module,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRRegisterKorvaUser&>(w);
         // The language is not an argument of the call: "nl" is the m_LangCode that the loop sets.
         // The two opt-ins are passed as true and false, so exchanging them would show.
         return r.language() == "nl" && r.username() == "A1" && r.globalOptIn() && !r.thirdPartyOptIn();
       }},
      {"AuthenticateManual", [&] { return AuthenticateManual(a, b); }, WorkflowOf<CRAuthenticateManual>(),
       169, 168, CreatorInit::Module,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRAuthenticateManual&>(w);
         // "U5" is neither of the two arguments, so the creator fills the id in itself; the e-mail
         // and the password are the arguments in their order.
         return r.zentariId() == "U5" && r.email() == "A1" && r.password() == "B2";
       }},
      {"AuthenticateEncryptedToken", [&] { return AuthenticateEncryptedToken(a, b); },
       WorkflowOf<CRAuthenticateEncryptedToken>(), 169, 168, CreatorInit::Module,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRAuthenticateEncryptedToken&>(w);
         return r.encryptedToken() == "B2" && r.zentariId() == "A1";
       }},
      {"AuthenticateVelmarOnly", [&] { return AuthenticateVelmarOnly(a, b, c); },
       WorkflowOf<CRAuthenticateVelmarOnly>(), 169, 168, CreatorInit::Module},
      {"GetUserInfos", [&] { return GetUserInfos(ids, std::nullopt); }, WorkflowOf<CRGetUserInfos>(), 171,
       170, CreatorInit::Module,
       [&](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRGetUserInfos&>(w);
         // The list given first ends up as the velmar ids, and the second list stays unset rather
         // than becoming an empty one.
         return r.velmarIds() == ids && !r.zentariIds();
       }},
      {"ChangePassword", [&] { return ChangePassword(a); }, WorkflowOf<CRChangePassword>(), 205, 204,
       CreatorInit::None},
      {"GetFriendListWithRequestInfo",
       [&] {
         SocialUserInfoRequest info;
         // A field that the plain GetFriendList row below expects to be off, so finding it on
         // shows that the caller's request info was kept and not replaced by the default one.
         info.avatar = true;
         return GetFriendListWithRequestInfo(info, true);
       },
       WorkflowOf<CRGetFriendList>(), 104, 103, CreatorInit::Module,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRGetFriendList&>(w);
         return r.forceRefresh() && r.requestInfo().avatar;
       }},
      {"GetFriendList", [&] { return GetFriendList(false); }, WorkflowOf<CRGetFriendList>(), 104, 103,
       CreatorInit::Module,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRGetFriendList&>(w);
         // No request info is passed here. The workflow must hold one that asks for the display
         // name and not for the avatar, although class and events are the same as in the row
         // above.
         return !r.forceRefresh() && !r.requestInfo().avatar && r.requestInfo().displayname;
       }},
      {"GetFriendListWithHalvexInfo", [&] { return GetFriendListWithHalvexInfo(); },
       WorkflowOf<CRGetFriendListWithHalvexInfo>(), 304, 305, CreatorInit::Module},
      {"DeleteFriend", [&] { return DeleteFriend(a); }, WorkflowOf<CRDeleteFriend>(), 212, 213,
       CreatorInit::Module},
      {"InviteFriend", [&] { return InviteFriend(a, 3, b, values, values); }, WorkflowOf<CRInviteFriend>(),
       101, 102, CreatorInit::None,
       [](const ChainedRequest& w) { return dynamic_cast<const CRInviteFriend&>(w).friendSource() == 3; }},
      {"GetSentInvites", [&] { return GetSentInvites(); }, WorkflowOf<CRGetSentInvites>(), 174, 175,
       CreatorInit::None},
      {"GetReceivedInvites", [&] { return GetReceivedInvites(); }, WorkflowOf<CRGetReceivedInvites>(), 176,
       177, CreatorInit::None},
      {"AcceptInvite", [&] { return AcceptInvite(a, b, values, values); }, WorkflowOf<CRAcceptInvite>(), 208,
       209, CreatorInit::None},
      {"GetDefaultAvatarGallery", [&] { return GetDefaultAvatarGallery(); },
       WorkflowOf<CRGetDefaultAvatarGallery>(), 228, 229, CreatorInit::Module,
       [](const ChainedRequest& w) {
         // The creator takes no argument, so the gallery name is one it supplies itself.
         return dynamic_cast<const CRGetDefaultAvatarGallery&>(w).galleryName() == "gallery.name.korvamobile";
       }},
      {"GetHalvexDisabledMessage", [&] { return GetHalvexDisabledMessage(); },
       WorkflowOf<CRGetHalvexDisabledMessage>(), 298, 299, CreatorInit::None},
      {"GetLogoMessages", [&] { return GetLogoMessages(a, nullptr); }, WorkflowOf<CRGetLogoMessages>(), 172,
       173, CreatorInit::None},
      {"GetAvatarsByUserIds", [&] { return GetAvatarsByUserIds(ids); }, WorkflowOf<CRGetAvatarsByUserIds>(),
       109, 110, CreatorInit::Module},
      {"SetUserAvatar", [&] { return SetUserAvatar(12); }, WorkflowOf<CRSetUserAvatar>(), 246, 247,
       CreatorInit::Module,
       [](const ChainedRequest& w) { return dynamic_cast<const CRSetUserAvatar&>(w).avatarId() == 12; }},
      {"GetTorrikIds", [&] { return GetTorrikIds(ids); }, WorkflowOf<CRGetTorrikIds>(), 105, 106,
       CreatorInit::None},
      {"IsAppUser", [&] { return IsAppUser(ids); }, WorkflowOf<CRIsAppUser>(), 107, 108, CreatorInit::None},
      {"ReportUser", [&] { return ReportUser(a, 4, b); }, WorkflowOf<CRReportUser>(), 248, 249,
       CreatorInit::None,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRReportUser&>(w);
         return r.customerServiceIssue() == 4 && r.message() == "B2";
       }},
      {"GetUserProfile", [&] { return GetUserProfile(a); }, WorkflowOf<CRGetUserProfile>(), 250, 251,
       CreatorInit::None},
      {"CheckProfileVisibility", [&] { return CheckProfileVisibility(a); },
       WorkflowOf<CRCheckProfileVisibility>(), 264, 265, CreatorInit::None},
      {"GetProfilePrivacy", [&] { return GetProfilePrivacy(); }, WorkflowOf<CRGetProfilePrivacy>(), 184, 185,
       CreatorInit::None},
      {"GetGamesOwned", [&] { return GetGamesOwned(ids); }, WorkflowOf<CRGetGamesOwned>(), 180, 181,
       CreatorInit::None},
      {"GetGameInfo", [&] { return GetGameInfo(ids); }, WorkflowOf<CRGetGameInfo>(), 182, 183,
       CreatorInit::None},
      {"GetZentariIdsWithVelmarIds", [&] { return GetZentariIdsWithVelmarIds(ids); },
       WorkflowOf<CRGetZentariIdsWithVelmarIds>(), 306, 307, CreatorInit::None},
      {"SetOwnedGame", [&] { return SetOwnedGame(); }, WorkflowOf<CRSetOwnedGame>(), 254, 255,
       CreatorInit::None},
      {"GetUserFeeds", [&] { return GetUserFeeds(a, b, true, 2, 20, 5.0); }, WorkflowOf<CRGetUserFeeds>(), 43,
       44, CreatorInit::None,
       [](const ChainedRequest& w) {
         auto& r = dynamic_cast<const CRGetUserFeeds&>(w);
         // The page number, page size and time all differ, so exchanged arguments would show. 5.0
         // has an exact binary form, which makes the comparison with == reliable.
         return r.categories() == "B2" && r.pageNum() == 2 && r.pageSize() == 20 && r.lastUpdateTime() == 5.0;
       }},
      {"GetChallenges", [&] { return GetChallenges(a, false, 1, 10, std::nullopt); },
       WorkflowOf<CRGetUserFeeds>(), 160, 161, CreatorInit::None,
       [](const ChainedRequest& w) {
         // GetChallenges shares its workflow class with GetUserFeeds. What sets it apart is the
         // category it fills in and its own events, 160 and 161 instead of 43 and 44.
         return dynamic_cast<const CRGetUserFeeds&>(w).categories() == "halvex_challenge";
       }},
      {"PostStory", [&] { return PostStory(a, b, c, values, a, b, c); }, WorkflowOf<CRPostStory>(), 46, 47,
       CreatorInit::None},
      {"DeleteStory", [&] { return DeleteStory(a); }, WorkflowOf<CRDeleteStory>(), 48, 49, CreatorInit::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh process each row: the core is up only where the creator needs no start of
    // its own, so that the start-ups it makes show.
    ResetOnlineCoreForTesting();
    if (row.init != CreatorInit::Core) {
      // Skipped for the AuthenticateTorrik row alone, the one marked Core: there the call below
      // has to bring the core up by itself.
      startKnownCore({});
      userInfo().m_LangCode = "nl";
    }
    // A module left up by an earlier row would let the Module rows pass without their creator
    // doing anything.
    ASSERT_FALSE(IdentityModuleIsInitialised());
    const int id = row.call();
    ASSERT_GE(id, 0);
    // Checked both ways: a Module row fails if its creator left the module down, and a None or
    // Core row fails if its creator brought it up.
    EXPECT_EQ(IdentityModuleIsInitialised(), row.init == CreatorInit::Module);
    // No clock pass has run since the call, so the workflow cannot have ended on one and the id
    // must still be taken.
    EXPECT_TRUE(IsRequestIdInUse(id));
    const auto workflow = workflowOf(id);
    ASSERT_NE(workflow, nullptr);
    // With a reference to a polymorphic object, typeid gives the class of the object itself, such
    // as CRGetFriendList, and not ChainedRequest.
    const auto& made = *workflow;
    EXPECT_EQ(std::type_index(typeid(made)), row.workflow);
    EXPECT_EQ(workflow->getOriginalSuccessEvent(), row.success);
    EXPECT_EQ(workflow->getOriginalErrorEvent(), row.error);
    // Rows without a check hold an empty std::function, and calling one throws
    // std::bad_function_call.
    if (row.kept) {
      EXPECT_TRUE(row.kept(*workflow));
    }
  }
}

TEST_F(SocialServiceFunctions, AnonymousSignInNeedsSomebodySignedInOrForce) {
  startKnownCore({});
  // Filled in step with data by the listener, so equal indexes belong to the same event. The loop
  // further down clears this vector but not data, so the pairing holds for the refused call only.
  std::vector<std::pair<int, int>> game;  // (event, request id)
  std::vector<json> data;
  RegisterGameListener([&](int e, int r, const json& d) {
    game.emplace_back(e, r);
    data.push_back(d);
  });
  IdentityModuleInit();
  // Nobody signed in: 113 with "-21003" on the next pass, no workflow, no 133.
  const int refused = AnonymousLogin(false, false);
  EXPECT_EQ(std::dynamic_pointer_cast<CRAnonymousLogin>(workflowOf(refused)), nullptr);
  EXPECT_TRUE(game.empty());
  // The refusal is not reported inside the call: the list is empty just before this step and holds
  // one entry after it. The caller therefore knows its id before the event for it comes.
  advanceMs(400);
  ASSERT_EQ(game.size(), 1u);
  EXPECT_EQ(game[0], std::make_pair(113, refused));
  EXPECT_EQ(data[0]["errorCode"], "-21003");
  // A refused id is given back once its event has been delivered, so it does not stay taken for
  // want of a workflow.
  EXPECT_FALSE(IsRequestIdInUse(refused));

  // Forced, or with a signed-in user (who is logged out first): 133 at once with id -1.
  for (bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "signed in" : "forced");
    game.clear();
    if (signedIn) {
      IdentityModuleSetLoggedIn(true, 77);
      IdentityModuleSetAuthToken(std::string("tok"));
    }
    // The two runs use different entry points. The first has nobody signed in and goes through
    // AnonymousLoginOnCancel(true); the second passes no force and is let through because a user
    // was signed in just above.
    const int id = signedIn ? AnonymousLogin(false, false) : AnonymousLoginOnCancel(true);
    // No clock pass comes between the call and this check, so the event must have been posted from
    // within the call.
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0], std::make_pair(133, -1));
    EXPECT_FALSE(IdentityModuleIsLoggedIn());
    const auto workflow = std::dynamic_pointer_cast<CRAnonymousLogin>(workflowOf(id));
    ASSERT_NE(workflow, nullptr);
    // True in the first run, from AnonymousLoginOnCancel(true), and false in the second, from
    // AnonymousLogin(false, false).
    EXPECT_EQ(workflow->updatePriority(), !signedIn);
    EXPECT_EQ(workflow->getOriginalSuccessEvent(), 112);
    EXPECT_EQ(workflow->getOriginalErrorEvent(), 113);
  }
}

TEST_F(SocialServiceFunctions, TheLogoMessageTokensFallBackToTheGameAndThePlayerText) {
  startKnownCore({});
  userInfo().m_QZUID = "5005";
  IdentityModuleInit();
  struct Row {
    const char* name;
    // A null value stands for a caller who gives no replacements, in which case the function
    // builds both tokens itself.
    json given;
    std::optional<std::string> displayName;
    json expected;
  } rows[] = {
      {"nobody named", nullptr, std::nullopt, {{"%DISPLAYNAME%", "Player"}, {"%GAMENAME%", "Game"}}},
      {"the user's name", nullptr, "Mia", {{"%DISPLAYNAME%", "Mia"}, {"%GAMENAME%", "Game"}}},
      {"given replacements", {{"%X%", "y"}}, "Mia", {{"%X%", "y"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The signed-in user stays for the rows that follow, so the row that names nobody has to come
    // first.
    if (row.displayName) {
      auto self = std::make_shared<SocialUser>();
      // Both ids have to fit the same user: "77" is the account signed in below and "5005" the
      // m_QZUID set at the top of the test.
      self->velmarId = "77";
      self->qzmobileUserId = "5005";
      self->setDisplayname(row.displayName);
      QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers({self});
      IdentityModuleSetLoggedIn(true, 77);
    }
    const int id = GetLogoMessagesWithGameTokens(row.given);
    const auto workflow = std::dynamic_pointer_cast<CRGetLogoMessages>(workflowOf(id));
    ASSERT_NE(workflow, nullptr);
    EXPECT_EQ(workflow->messageType(), "halvex_logo_dynamic");
    // In the last row the given {"%X%": "y"} comes back alone: replacements from the caller are
    // taken as they are, and neither the display name nor the game name is added, even with "Mia"
    // signed in.
    EXPECT_EQ(workflow->tokenReplacements(), row.expected);
  }
}

// --- Identity-module requests ---

struct ModuleRow {
  const char* name;
  std::function<int()> call;
  const char* path;  // where the accepted request goes
  int refusedEvent;  // 0: "direct", the module's answer is returned
};

class IdentityModuleRequests : public SocialServiceFunctions {
 protected:
  // The core is started before its user info is set and its timer started. The identity module is
  // left down on purpose of neither test: each of them initialises it as its own first step.
  void SetUp() override {
    SocialServiceFunctions::SetUp();
    startKnownCore({"user", "friends", "avatars"});
    userInfo().m_LangCode = "en";
    RegisterEventListener([this](int e, int r, const json& d) { seen.push_back({e, r, d}); }, 0);
    controller().StartMTXTimer();
  }
  struct IdentitySeen {
    int event;
    int requestId;
    json data;
  };
  // The list is not emptied between rows, so it still holds the events of earlier calls; the id
  // picks out those of one call, in the order they were heard.
  std::vector<IdentitySeen> eventsOf(int id) const {
    std::vector<IdentitySeen> out;
    for (const auto& s : seen)
      if (s.requestId == id) out.push_back(s);
    return out;
  }
  // The lambdas that use the two texts copy them with [=]. The rows are returned and called after
  // this function has ended, so captures by reference would dangle.
  static std::vector<ModuleRow> rows() {
    // The paths below depend on these values and on the account that the accepted test signs in:
    // "4242" closes the muted-state and friend visibility paths, and 1001 is the signed-in
    // account. Changing either number means changing those paths too.
    const SocialText account("4242"), text("a+b&c=d#e");
    return {
        {"GetDocument", [=] { return GetDocument(text); }, "/user/api/core/getDocument", 0},
        {"GetRegisteredUsersByEmail", [] { return GetRegisteredUsersByEmail({"m@x.nl"}); },
         "/user/api/core/getRegisteredUsersByEmail", 0},
        {"GetRegisteredUsersByFacebookId", [] { return GetRegisteredUsersByFacebookId({"88"}); },
         "/user/api/core/searchUserByFacebookIds", 0},
        {"IsUsernameAvailable", [=] { return IsUsernameAvailable(text); },
         "/user/api/core/isUsernameAvailableWithProfanity", 0},
        {"SearchUser", [=] { return SearchUser(text, 2); }, "/user/api/core/searchUserByEmailOrUsername", 0},
        {"ForgotPassword", [] { return ForgotPassword(SocialText("m@x.nl")); },
         "/user/api/core/forgotPassword", 0},
        {"SearchUsersByEmail", [] { return SearchUsersByEmail({"M@X.nl"}); },
         "/user/api/core/searchUserByEmails", 0},
        {"AuthenticateVelmarOnlyPrivate",
         [] {
           return AuthenticateVelmarOnlyPrivate(SocialText("m@x.nl"), SocialText("pw"), SocialText("mia"));
         },
         "/user/api/core/setUserName", 0},
        {"GetFriendListWithHalvexInfoPrivate", [] { return GetFriendListWithHalvexInfoPrivate(); },
         "/friends/getFriendsList", 0},
        {"GetAvailableUsername", [] { return GetAvailableUsername(SocialText("mia")); },
         "/user/api/core/getAvailableUsername", 0},
        {"GetBlockedStatus", [=] { return GetBlockedStatus(account); },
         "/friends/user/1001/mutedStateWith/4242", 0},
        {"ChangePasswordPrivate", [] { return ChangePasswordPrivate(SocialText("new")); },
         "/user/api/core/changeUserPassword", 204},
        {"DeleteFriendPrivate", [=] { return DeleteFriendPrivate(account); }, "/friends/deleteFriend", 213},
        {"InviteFriendPrivate", [=] { return InviteFriendPrivate(account, 2); }, "/friends/inviteFriend",
         102},
        {"AcceptInvitePrivate", [=] { return AcceptInvitePrivate(account); }, "/friends/confirmInvitation",
         209},
        {"DeclineInvite", [=] { return DeclineInvite(account); }, "/friends/rejectInvitation", 211},
        {"GetReceivedInvitesPrivate", [] { return GetReceivedInvitesPrivate(); },
         "/friends/retrieveInvitation", 177},
        {"GetSentInvitesPrivate", [] { return GetSentInvitesPrivate(); }, "/friends/user/1001/pendingfriends",
         175},
        {"BlockUser", [=] { return BlockUser(account); }, "/friends/blockUser", 217},
        {"UnblockUser", [=] { return UnblockUser(account); }, "/friends/unblockUser", 219},
        {"GetDiscoverableByFacebookStatus", [] { return GetDiscoverableByFacebookStatus(); },
         "/user/api/core/getFacebookOptinStatus", 225},
        {"ChangeDiscoverableByFacebookStatus", [] { return ChangeDiscoverableByFacebookStatus(1); },
         "/user/api/core/changeFacebookOptinStatus", 227},
        {"GetFrontendGalleries", [] { return GetFrontendGalleries(SocialText("en")); },
         "/avatar/galleries/frontend", 231},
        {"GetEmailOptInStatus", [] { return GetEmailOptInStatus(); }, "/user/api/core/getEmailOptinStatus",
         179},
        {"ChangeDiscoverableByEmail", [] { return ChangeDiscoverableByEmail(1); },
         "/user/api/core/changeEmailOptinStatus", 235},
        {"ChangeEmailVisibility", [] { return ChangeEmailVisibility(0); },
         "/user/api/core/changeEmailOptinStatus", 237},
        {"ReportUserPrivate",
         [=] { return ReportUserPrivate(account, 3, SocialText("rude"), SocialText("NL")); },
         "/user/api/core/reportUser", 249},
        {"CheckProfileVisibilityPrivate", [=] { return CheckProfileVisibilityPrivate(account); },
         "/friends/user/1001/visibility/friend/4242", 265},
        {"GetProfilePrivacyPrivate", [] { return GetProfilePrivacyPrivate(); },
         "/friends/user/1001/visibility", 185},
        {"SetProfilePrivacy", [] { return SetProfilePrivacy(2); }, "/friends/user/1001/visibility", 267},
    };
  }
  std::vector<IdentitySeen> seen;
};

TEST_F(IdentityModuleRequests, EachAcceptedRequestReachesTheServerAsAModuleRequest) {
  IdentityModuleInit();
  // The same number stands in the row paths, as in "/friends/user/1001/pendingfriends"; with
  // another account those rows would wait for a path that is not requested.
  IdentityModuleSetLoggedIn(true, 1001);
  IdentityModuleSetAuthToken(std::string("tok"));
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.name);
    // Some rows share a path, such as the two that post to changeEmailOptinStatus, so arrival is
    // measured against the count before the call and not against 0.
    const size_t before = server.requestCount(row.path);
    const int id = row.call();
    ASSERT_GE(id, 0);
    // Calling back() on an empty queue is undefined, so the test stops here if nothing was queued.
    ASSERT_FALSE(controller().requestsQ.empty());
    EXPECT_EQ(RecordInt(controller().requestsQ.back(), "currState"), 72);
    // Read before any clock pass, so the last record is the one this call has just queued, and it
    // must carry the id the caller was given.
    EXPECT_EQ(RecordInt(controller().requestsQ.back(), "requestId"), id);
    // Waits for the id to be freed as well as for the arrival. The request reaches the server
    // before its answer reaches the caller, so waiting for the count alone could check the events
    // too early.
    ASSERT_TRUE(await([&] { return server.requestCount(row.path) > before && !IsRequestIdInUse(id); }, 60));
    // The server answered 404 (no route): the caller heard once.
    EXPECT_EQ(eventsOf(id).size(), 1u);
  }
  // The value with "&", "+" and "#" arrived whole.
  for (const auto& r : server.requests())
    if (r.path == "/user/api/core/getDocument") {
      // In "a+b&c=d#e" the plus becomes %2B, the ampersand %26, the equals sign %3D and the hash
      // %23. Left as it was, the ampersand would begin a new parameter and the hash would cut off
      // the rest, language included.
      EXPECT_NE(r.target.find("docType=a%2Bb%26c%3Dd%23e&language=en"), std::string::npos) << r.target;
    }
}

TEST_F(IdentityModuleRequests, ARefusedRequestAnswersItsErrorOnTheNextPassAndADirectOneReturnsTheModulesAnswer) {
  // The module up, nobody signed in: every starter that needs a user refuses.
  IdentityModuleInit();
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.name);
    // Held as a std::string so that the comparison below is of the text; two const char pointers
    // would be compared by address.
    const std::string name = row.name;
    const size_t queued = controller().requestsQ.size();
    const int id = row.call();
    // Picked out by name because its refusedEvent is 0 as well. Without this branch it would fall
    // into the direct one, which expects a queued request and finds none.
    if (name == "GetFriendListWithHalvexInfoPrivate") {
      // Its starter answers 305 with "-21003" itself.
      EXPECT_EQ(controller().requestsQ.size(), queued);
      advanceMs(400);
      ASSERT_EQ(eventsOf(id).size(), 1u);
      EXPECT_EQ(eventsOf(id)[0].event, 305);
      EXPECT_EQ(eventsOf(id)[0].data["errorCode"], "-21003");
      continue;
    }
    if (row.refusedEvent == 0) {
      // The module takes these without a signed-in user: its request id comes back as it is.
      ASSERT_EQ(controller().requestsQ.size(), queued + 1);
      EXPECT_EQ(RecordInt(controller().requestsQ.back(), "requestId"), id);
      // Takes the record out before it can be sent, because later rows advance the clock. No
      // answer will then come to release the id, so it is freed by hand on the next line.
      controller().requestsQ.clear();
      FreeRequestId(id);
      continue;
    }
    // A refusal must leave the queue as long as it was, yet still return a usable id, since its
    // error event is reported under that id.
    EXPECT_EQ(controller().requestsQ.size(), queued);
    ASSERT_GE(id, 0);
    // Nothing may be heard yet: an event posted inside the call would reach the listener before
    // the caller had the id to match it with.
    EXPECT_TRUE(eventsOf(id).empty());
    advanceMs(400);
    const auto events = eventsOf(id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, row.refusedEvent);
    EXPECT_EQ(events[0].data["errorCode"], "-21003");
    // The id is released along with the error event, so a refused request leaves nothing behind
    // for the rows that follow.
    EXPECT_FALSE(IsRequestIdInUse(id));
  }
}

}  // namespace
