/*
 * Starts the social requests and hands each caller a request id under which the answer arrives
 * later as an event. The public calls mostly start a chained workflow through StartSocialWorkflow,
 * which runs the wanted start-up, takes an id and ties it to a success and an error event. The
 * identity-module calls ask the module directly, and many pass its result through
 * SocialModuleAnswer, so that a refused start still ends in an error event. The Facebook and
 * contacts calls take their id from the core controller and share the request id kept in
 * Social_Info. Answers made here are posted with a delay, so that the caller has the id before the
 * event arrives.
 */
#include "App/SocialServiceFunctions.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "App/ChainedRequests/CRAcceptInvite.h"
#include "App/ChainedRequests/CRAnonymousLogin.h"
#include "App/ChainedRequests/CRAuthenticateEncryptedToken.h"
#include "App/ChainedRequests/CRAuthenticateManual.h"
#include "App/ChainedRequests/CRAuthenticateTorrik.h"
#include "App/ChainedRequests/CRAuthenticateVelmarOnly.h"
#include "App/ChainedRequests/CRChangePassword.h"
#include "App/ChainedRequests/CRCheckProfileVisibility.h"
#include "App/ChainedRequests/CRDeleteFriend.h"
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
#include "App/ChainedRequests/CRGetUserInfos.h"
#include "App/ChainedRequests/CRGetUserProfile.h"
#include "App/ChainedRequests/CRGetZentariIdsWithVelmarIds.h"
#include "App/ChainedRequests/CRInviteFriend.h"
#include "App/ChainedRequests/CRIsAppUser.h"
#include "App/ChainedRequests/CRRegisterKorvaUser.h"
#include "App/ChainedRequests/CRReportUser.h"
#include "App/ChainedRequests/CRSendChallenge.h"
#include "App/ChainedRequests/CRSetOwnedGame.h"
#include "App/ChainedRequests/CRSetUserAvatar.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAModule.h"
#include "App/ChainedRequests/StartWorkflow.h"
#include "online/social/Social_Info.h"

namespace {

// Which start-up runs before the id is taken: Core runs the controller check, Module initialises
// the identity module, and None runs neither. Pick it per workflow; a wrong choice still compiles.
enum class WorkflowInit { None, Core, Module };

// Takes a request id after the workflow's start-up, starts the workflow under it with
// its two events and returns the id (-1 without a core to give ids).
template <typename Workflow, typename... Args>
int StartSocialWorkflow(WorkflowInit init, int successEvent, int errorEvent, Args&&... args) {
  if (init == WorkflowInit::Core) CheckMTXController();
  if (init == WorkflowInit::Module) IdentityModuleInit();
  return StartWorkflowUnderNewId<Workflow>(successEvent, errorEvent, std::forward<Args>(args)...);
}

// A refused starter (negative) answers its error event with "-21003" under a fresh id.
int SocialModuleAnswer(int started, int errorEvent) {
  // An id of 0 counts as started, since only negative values are refusals. The fresh id gives the
  // caller something to map a listener to, and the delayed event reaches it after the return.
  return started >= 0 ? started : PostDelayedErrorEvent(errorEvent, kIdentityRequestRefused);
}

// An account id given as text, read as a 64-bit number (0 when it is none).
uint64_t SocialAccountId(const SocialText& text) {
  // Reading stops at the first character that is not a digit: "123" gives 123, "12ab" gives 12,
  // "abc" gives 0, and a number too large for 64 bits gives the largest value. The callers below
  // pass a 0 on to the module and do not refuse it themselves.
  return text ? std::strtoull(text->c_str(), nullptr, 10) : 0;
}

// Null without a user record, and also while the record holds no language. It is read at the time
// of the call, so a later SetLanguage does not affect a request already started.
SocialText SocialLanguage() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_LangCode : std::nullopt;
}

}  // namespace

// --- Workflow creators ---

int AuthenticateTorrik(const SocialText& userId, const SocialText& authMethod, const SocialText& authParams) {
  // The one workflow here that uses the Core start-up.
  return StartSocialWorkflow<CRAuthenticateTorrik>(WorkflowInit::Core, 94, 95, userId, authMethod,
                                                   authParams);
}

int SendChallenge(const SocialText& targetUserId, const SocialText& metadata,
                  const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                  const nlohmann::json& pushCustomParams) {
  return StartSocialWorkflow<CRSendChallenge>(WorkflowInit::None, 98, 99, targetUserId, metadata,
                                              pushTemplateLabel, pushOverrideValues, pushCustomParams);
}

int RegisterKorvaUser(const SocialText& userName, const SocialText& email, const SocialText& password,
                      const SocialText& birthDate, const SocialText& termsVersion, const SocialText& status,
                      bool globalOptIn, bool partnerOptIn) {
  // The success event comes first in the argument list, so 257 is success and 256 is error
  // although the numbers run the other way. The same holds for the pairs 169/168, 171/170, 205/204
  // and 104/103.
  return StartSocialWorkflow<CRRegisterKorvaUser>(WorkflowInit::Module, 257, 256, userName, email, password,
                                                  birthDate, SocialLanguage(), termsVersion, status,
                                                  globalOptIn, partnerOptIn);
}

// Initialises the identity module before reading the user id, and the helper does so again with
// WorkflowInit::Module. Initialisation has to tolerate being repeated, here and across the
// functions below.
int AuthenticateManual(const SocialText& email, const SocialText& password) {
  IdentityModuleInit();
  CoreUserInfo* info = GetCoreUserInfo();
  const SocialText uid = info ? info->m_QZUID : std::nullopt;
  QRLNLog("QZ UID -- " + uid.value_or("(null)"));
  return StartSocialWorkflow<CRAuthenticateManual>(WorkflowInit::Module, 169, 168, uid, email, password);
}

int AuthenticateEncryptedToken(const SocialText& userId, const SocialText& encryptedToken) {
  // The workflow takes the token first and the user id second, the reverse of this function's own
  // parameters. Both are the same text type, so the compiler would not catch a swap.
  return StartSocialWorkflow<CRAuthenticateEncryptedToken>(WorkflowInit::Module, 169, 168, encryptedToken,
                                                           userId);
}

// Shares the events 169 and 168 with the two sign-ins above, so a listener tells them apart by
// request id and not by event number.
int AuthenticateVelmarOnly(const SocialText& email, const SocialText& password, const SocialText& userName) {
  return StartSocialWorkflow<CRAuthenticateVelmarOnly>(WorkflowInit::Module, 169, 168, email, password,
                                                       userName);
}

int GetUserInfos(const SocialIdList& accountIds, const SocialIdList& userIds) {
  // Both lists have the same type: the account ids come first, then the user ids.
  return StartSocialWorkflow<CRGetUserInfos>(WorkflowInit::Module, 171, 170, accountIds, userIds);
}

int ChangePassword(const SocialText& newPassword) {
  return StartSocialWorkflow<CRChangePassword>(WorkflowInit::None, 205, 204, newPassword);
}

int GetFriendListWithRequestInfo(const SocialUserInfoRequest& requestInfo, bool forceRefresh) {
  // The refresh flag goes before the request information here, the reverse of the function's
  // parameters.
  return StartSocialWorkflow<CRGetFriendList>(WorkflowInit::Module, 104, 103, forceRefresh, requestInfo);
}

// Asks with a default-built SocialUserInfoRequest and otherwise follows the same path, events
// included.
int GetFriendList(bool forceRefresh) {
  return GetFriendListWithRequestInfo(SocialUserInfoRequest(), forceRefresh);
}

int GetFriendListWithHalvexInfo() {
  return StartSocialWorkflow<CRGetFriendListWithHalvexInfo>(WorkflowInit::Module, 304, 305);
}

int DeleteFriend(const SocialText& friendAccountId) {
  return StartSocialWorkflow<CRDeleteFriend>(WorkflowInit::Module, 212, 213, friendAccountId);
}

int InviteFriend(const SocialText& friendAccountId, int friendSource, const SocialText& pushTemplateLabel,
                 const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams) {
  return StartSocialWorkflow<CRInviteFriend>(WorkflowInit::None, 101, 102, friendAccountId, friendSource,
                                             pushTemplateLabel, pushOverrideValues, pushCustomParams);
}

int GetSentInvites() { return StartSocialWorkflow<CRGetSentInvites>(WorkflowInit::None, 174, 175); }
int GetReceivedInvites() { return StartSocialWorkflow<CRGetReceivedInvites>(WorkflowInit::None, 176, 177); }

int AcceptInvite(const SocialText& friendAccountId, const SocialText& pushTemplateLabel,
                 const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams) {
  return StartSocialWorkflow<CRAcceptInvite>(WorkflowInit::None, 208, 209, friendAccountId, pushTemplateLabel,
                                             pushOverrideValues, pushCustomParams);
}

int GetDefaultAvatarGallery() {
  // The gallery name is fixed here; GetFrontendGalleries is the call that takes a name from the
  // caller.
  return StartSocialWorkflow<CRGetDefaultAvatarGallery>(WorkflowInit::Module, 228, 229,
                                                        SocialText("gallery.name.korvamobile"));
}

int GetHalvexDisabledMessage() {
  return StartSocialWorkflow<CRGetHalvexDisabledMessage>(WorkflowInit::None, 298, 299);
}

// The replacements go to the workflow as given. GetLogoMessagesWithGameTokens is the caller that
// fills in defaults first.
int GetLogoMessages(const SocialText& messageType, const nlohmann::json& tokenReplacements) {
  return StartSocialWorkflow<CRGetLogoMessages>(WorkflowInit::None, 172, 173, messageType, tokenReplacements);
}

int GetAvatarsByUserIds(const SocialIdList& accountIds) {
  return StartSocialWorkflow<CRGetAvatarsByUserIds>(WorkflowInit::Module, 109, 110, accountIds);
}

int SetUserAvatar(int avatarId) {
  return StartSocialWorkflow<CRSetUserAvatar>(WorkflowInit::Module, 246, 247, avatarId);
}

int GetTorrikIds(const SocialIdList& userIds) {
  return StartSocialWorkflow<CRGetTorrikIds>(WorkflowInit::None, 105, 106, userIds);
}

int IsAppUser(const SocialIdList& userIds) {
  return StartSocialWorkflow<CRIsAppUser>(WorkflowInit::None, 107, 108, userIds);
}

int ReportUser(const SocialText& accountId, int customerServiceIssue, const SocialText& message) {
  return StartSocialWorkflow<CRReportUser>(WorkflowInit::None, 248, 249, accountId, customerServiceIssue,
                                           message);
}

int GetUserProfile(const SocialText& accountId) {
  return StartSocialWorkflow<CRGetUserProfile>(WorkflowInit::None, 250, 251, accountId);
}

int CheckProfileVisibility(const SocialText& accountId) {
  return StartSocialWorkflow<CRCheckProfileVisibility>(WorkflowInit::None, 264, 265, accountId);
}

int GetProfilePrivacy() { return StartSocialWorkflow<CRGetProfilePrivacy>(WorkflowInit::None, 184, 185); }

int GetGamesOwned(const SocialIdList& userIds) {
  // RefreshOwnedGamesAfterLogin swallows 180 and 181 by number, so a change here must be made
  // there too.
  return StartSocialWorkflow<CRGetGamesOwned>(WorkflowInit::None, 180, 181, userIds);
}

int GetGameInfo(const SocialIdList& sellIds) {
  return StartSocialWorkflow<CRGetGameInfo>(WorkflowInit::None, 182, 183, sellIds);
}

int GetZentariIdsWithVelmarIds(const SocialIdList& accountIds) {
  return StartSocialWorkflow<CRGetZentariIdsWithVelmarIds>(WorkflowInit::None, 306, 307, accountIds);
}

// SetOwnedGameIfUserChanged swallows these two event numbers and has to be kept in step.
int SetOwnedGame() { return StartSocialWorkflow<CRSetOwnedGame>(WorkflowInit::None, 254, 255); }

// Signs out first and decides afterwards, so the social network and the identity session are
// logged out even when the login itself is refused. With force false and nobody signed in, the
// answer is 113 under a fresh id; with force true the workflow starts in either case.
int AnonymousLogin(bool force, bool updatePriority) {
  const bool wasSignedIn = LogoutSocialNetwork();
  if (!wasSignedIn && !force) return PostDelayedErrorEvent(113, kIdentityRequestRefused);
  const int id = StartSocialWorkflow<CRAnonymousLogin>(WorkflowInit::None, 112, 113, updatePriority);
  // Tells the game listener under id -1, so the event belongs to no request. It is sent only once
  // the workflow has an id, and before that id is returned.
  if (id >= 0) SendEventToGameListener(133, -1, nullptr);
  return id;
}

// The same steps as AnonymousLogin, with updatePriority fixed to true.
int AnonymousLoginOnCancel(bool force) { return AnonymousLogin(force, true); }

// The social network is told first, and only if it is connected; the identity module is logged out
// in every case. The result reflects the identity module alone, so a connected network without an
// identity session still gives false. AnonymousLogin reads it as "was signed in".
bool LogoutSocialNetwork() {
  if (Social_Info* social = GetSocialInfo(); social && social->isSocialNetworkConnected())
    social->didLogoutFromSocialNetwork();
  return IdentityModuleLogout() != 0;
}

void InitIdentityService() { IdentityModuleInit(); }

// --- Identity-module requests ---

int GetDocument(const SocialText& documentType) {
  // The requests from here to GetBlockedStatus return the module's own result unchanged. Unlike
  // the later ones they do not turn a negative result into an error event, so the caller has to
  // look at the value.
  IdentityModuleInit();
  return IdentityModuleGetModule()->getDocument(documentType, SocialLanguage());
}

int GetRegisteredUsersByEmail(const std::vector<std::string>& emails) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->getRegisteredUsersByEmail(emails);
}

int GetRegisteredUsersByFacebookId(const std::vector<std::string>& facebookIds) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->getRegisteredUsersByFacebookId(facebookIds);
}

int IsUsernameAvailable(const SocialText& userName) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->isUsernameAvailable(userName, SocialText("cem_qz_id"));
}

int SearchUser(const SocialText& searchText, int pageNumber) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->searchUser(searchText, pageNumber);
}

int ForgotPassword(const SocialText& email) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->forgotPassword(email);
}

int SearchUsersByEmail(const std::vector<std::string>& emails) {
  IdentityModuleInit();
  return IdentityModuleGetModule()->searchUsersByEmail(emails);
}

// Goes straight to the module, where AuthenticateVelmarOnly runs a workflow with its own pair of
// events.
int AuthenticateVelmarOnlyPrivate(const SocialText& email, const SocialText& password,
                                  const SocialText& userName) {
  IdentityModuleInit();
  return IdentityModuleAuthenticateVelmarOnlyUser(email, password, userName);
}

int GetFriendListWithHalvexInfoPrivate() {
  IdentityModuleInit();
  return IdentityModuleGetKorvaFriendListWithHalvexInfo();
}

int GetAvailableUsername(const SocialText& userName) {
  IdentityModuleInit();
  return IdentityModuleGetAvailableUsername(userName);
}

int GetBlockedStatus(const SocialText& otherAccountId) {
  IdentityModuleInit();
  // The session's account number is sent as decimal text, for example 42 as "42". When nobody is
  // logged in the text is empty and the request is still made.
  const std::string own =
      IdentityModuleIsLoggedIn() ? std::to_string(IdentityModuleGetSessionAccountId()) : std::string();
  return IdentityModuleGetBlockedStatus(own, otherAccountId, IdentityModuleGetAuthToken());
}

int ChangePasswordPrivate(const SocialText& newPassword) {
  IdentityModuleInit();
  // A null password is passed as a null pointer and not as an empty text, so the two stay distinct
  // for the module. The pointer reaches into newPassword and is valid only during this call. 204
  // is also the error event of ChangePassword; the other direct calls that have a workflow twin
  // share its error number in the same way.
  return SocialModuleAnswer(IdentityModuleChangePassword(newPassword ? newPassword->c_str() : nullptr), 204);
}

int DeleteFriendPrivate(const SocialText& friendAccountId) {
  IdentityModuleInit();
  // The id is converted from text to a number first, so a null or unreadable id reaches the module
  // as 0.
  return SocialModuleAnswer(IdentityModuleDeleteFriend(SocialAccountId(friendAccountId)), 213);
}

int InviteFriendPrivate(const SocialText& friendAccountId, int source) {
  IdentityModuleInit();
  SocialText sourceText;
  // Maps the source number to the text the module takes, so 2 is sent as "googlecontact". A new
  // source needs a case here.
  switch (source) {
    case 1:
      sourceText = "mobile";
      break;
    case 2:
      sourceText = "googlecontact";
      break;
    case 3:
      sourceText = "facebook";
      break;
    // An unknown number is only logged: sourceText stays null and the invitation is still sent
    // without a source.
    default:
      QRLNLog("****** Friend source not specified in friend invitation ******");
  }
  return SocialModuleAnswer(IdentityModuleInviteKorvaFriend(SocialAccountId(friendAccountId), std::nullopt,
                                                            std::nullopt, sourceText),
                            102);
}

int AcceptInvitePrivate(const SocialText& friendAccountId) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleAcceptInvite(SocialAccountId(friendAccountId), nullptr), 209);
}

// Has no workflow twin here, so its error number 211 appears only in this function.
int DeclineInvite(const SocialText& friendAccountId) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleDeclineInvite(SocialAccountId(friendAccountId)), 211);
}

int GetReceivedInvitesPrivate() {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetReceivedInvites(), 177);
}

int GetSentInvitesPrivate() {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetSentInvites(), 175);
}

int BlockUser(const SocialText& accountId) {
  IdentityModuleInit();
  // The account id stays a text inside the JSON value and is not turned into a number as in the
  // friend calls. A null id becomes a JSON null. UnblockUser builds its argument the same way.
  return SocialModuleAnswer(
      IdentityModuleBlockUser(accountId ? nlohmann::json(*accountId) : nlohmann::json()), 217);
}

int UnblockUser(const SocialText& accountId) {
  IdentityModuleInit();
  return SocialModuleAnswer(
      IdentityModuleUnblockUser(accountId ? nlohmann::json(*accountId) : nlohmann::json()), 219);
}

// The event number given here covers a refused start only; a request that does start reports under
// the id the module returned. This also goes for the settings calls that follow.
int GetDiscoverableByFacebookStatus() {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetDiscoverableByFacebookStatus(), 225);
}

int ChangeDiscoverableByFacebookStatus(int status) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleChangeDiscoverableByFacebookStatus(status), 227);
}

int GetFrontendGalleries(const SocialText& galleryName) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetFrontendGalleries(galleryName), 231);
}

int GetEmailOptInStatus() {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetEmailOptinStatus(), 179);
}

int ChangeDiscoverableByEmail(int setting) {
  IdentityModuleInit();
  // The setting is handed to the module as the caller gave it, as in the other calls here that
  // change a setting.
  return SocialModuleAnswer(IdentityModuleChangeDiscoverableByEmail(setting), 235);
}

int ChangeEmailVisibility(int setting) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleChangeEmailVisibility(setting), 237);
}

int ReportUserPrivate(const SocialText& accountId, int /*customerServiceIssue: not sent*/,
                      const SocialText& message, const SocialText& country) {
  return SocialModuleAnswer(IdentityModuleReportUser(accountId, message, country), 249);
}

int CheckProfileVisibilityPrivate(const SocialText& accountId) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleCheckProfileVisibility(accountId), 265);
}

int GetProfilePrivacyPrivate() {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleGetProfilePrivacy(), 185);
}

int SetProfilePrivacy(int setting) {
  IdentityModuleInit();
  return SocialModuleAnswer(IdentityModuleSetProfilePrivacy(setting), 267);
}

// --- Facebook and contacts sessions ---

namespace {
// Event numbers posted directly from the functions below. The general error answers a friends
// request that cannot be made, while the contacts request has an error event of its own.
constexpr int kEventGeneralError = 66;
constexpr int kEventFacebookLogoutDone = 70;
constexpr int kEventFacebookFriendsDone = 79;
constexpr int kEventContactsError = 241;
}  // namespace

// Returns -1 only when there is no controller to give an id; otherwise the caller gets an id
// whether or not a Facebook agent exists.
int FacebookLogout() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  Social_Info* social = GetSocialInfo();
  if (social && social->mFacebookAgent) {
    // Set before the agent is called, so that the id is in place if the agent answers within the
    // call. The friends and contacts requests set the same field of Social_Info.
    social->setRequestId(id);
    social->mFacebookAgent->fbLogout(false);
  } else {
    // Without an agent there is no session to end, so the logout is reported as done under the new
    // id.
    PostDelayedEvent(kEventFacebookLogoutDone, id, nullptr, true);
  }
  return id;
}

int GetFacebookFriendsList() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  Social_Info* social = GetSocialInfo();
  // All four conditions must hold: a signed-in Facebook session, the social state, its user and
  // its agent. If one is missing, the general error "-1001" is posted and nothing is fetched.
  if (IsFacebookSignedIn() && social && social->mUser && social->mFacebookAgent) {
    // A held list that is still fresh is answered from memory without asking Facebook. A fresh
    // list with no friends counts too and gives an empty "friendsList". A stale or missing list
    // goes to the agent.
    if (social->fbFriendsArray() && social->isFbFriendListFresh()) {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& f : *social->fbFriendsArray()) list.push_back(f.encode());
      PostDelayedEvent(kEventFacebookFriendsDone, id, {{"friendsList", list}}, true);
    } else {
      // The id has to be stored before getFriends, for the same reason as in FacebookLogout.
      social->setRequestId(id);
      social->mFacebookAgent->getFriends();
    }
  } else {
    PostDelayedEvent(kEventGeneralError, id, "-1001", true);
  }
  return id;
}

int GetGoogleContacts(const SocialText& userName, const SocialText& password) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  Social_Info* social = GetSocialInfo();
  // The agent refuses a missing name or password inside the call, before a listener can
  // be mapped to the id: that answer comes on the next pass instead.
  if (!social || !userName || userName->empty() || !password || password->empty()) {
    // The error code goes in the third field of the dictionary and the other four stay empty.
    PostDelayedEvent(kEventContactsError, id, MakeErrorDictionary("", "", "-1008", "", ""), true);
    return id;
  }
  // The agent is made on the first request with a name and password and then kept in the social
  // state for later ones. The delegate is set once, at creation, so a replaced agent would need it
  // set again.
  if (!social->googleAgent) {
    social->googleAgent = std::make_shared<GoogleAgent>();
    social->googleAgent->setDelegate(social);
  }
  social->setRequestId(id);
  // Both texts were found present and not empty above, so the fallbacks are not reached here.
  social->googleAgent->getContacts(userName.value_or(""), password.value_or(""));
  return id;
}
