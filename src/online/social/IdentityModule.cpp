/*
 * Keeps the process's one identity session (module, sign-in flag, token and account id) and offers
 * it through free functions. IdentityModuleInit makes the module and gives one event handler to
 * both it and the friend-list manager. The starters check the session, fill in its account id or
 * token where the request needs them, and pass the call to the module; a refusal comes back as -1
 * or -2, or for the two friend-list starters as a delayed error event. Logging out empties the
 * session but keeps the module, so a later sign-in needs no new init.
 */
#include "online/social/IdentityModule.h"

#include <memory>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/social/AuthTokenRenewer.h"
#include "online/social/FriendListDependentRequestMgr.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/QZMTX_KORVAModule.h"
#include "online/social/Social_Info.h"

namespace {

constexpr int kTrackLogout = 80049;
constexpr int kTrackFriendCount = 80040;
constexpr int kEventFriendIdsError = 280;
constexpr int kEventFriendListError = 305;
constexpr int kNotSignedInCode = -21003;

// IdentityModuleResetForTesting replaces the whole struct, so a new field needs a default that
// means "before init".
struct IdentityModuleState {
  bool initialised = false;
  bool loggedIn = false;
  std::unique_ptr<QZMTX_KORVAModule> module;
  std::optional<std::string> authToken;
  std::optional<int64_t> authTokenTime;  // wall ms
  // 0 stands for no account: init and logout put it back to that.
  uint64_t sessionAccountId = 0;
};

IdentityModuleState& state() {
  static IdentityModuleState s;
  return s;
}

std::optional<std::string> CoreUid() {
  CoreUserInfo* info = GetCoreUserInfo();
  // Absent both when there is no core user info and when the info holds no id.
  return info ? info->m_QZUID : std::nullopt;
}

// -1 before init, -2 without a signed-in user holding a token, else 0.
int LoginCheck() {
  if (!state().initialised) return -1;
  // Only an absent token is refused; an empty one passes, which is why
  // IdentityModuleChangePassword makes its own test.
  if (!state().loggedIn || !state().authToken) return -2;
  return 0;
}

// Reads an account id from a JSON number or text. Leading spaces are skipped and reading stops at
// the first other character: " 42abc" gives 42, while "abc" and "" give 0.
uint64_t AccountIdOf(const nlohmann::json& value) {
  // Taken directly, because ids above the signed 64-bit range would not survive the long long
  // route below.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    uint64_t out = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
      // Tested before multiplying, since unsigned arithmetic would wrap silently to some other id.
      // "18446744073709551615" still fits exactly; with a last digit of 6, 1844674407370955161
      // exceeds the limit of 1844674407370955160 and the result stays at UINT64_MAX.
      if (out > (UINT64_MAX - digit) / 10) return UINT64_MAX;
      out = out * 10 + digit;
    }
    return out;
  }
  return static_cast<uint64_t>(host::longLongValue(value));
}

std::string AccountText(uint64_t id) { return std::to_string(id); }

}  // namespace

void IdentityModuleInit() {
  IdentityModuleState& s = state();
  // Makes repeated calls harmless; the two friend-list starters rely on this and call init each
  // time.
  if (s.initialised) return;
  s.sessionAccountId = 0;
  s.module = std::make_unique<QZMTX_KORVAModule>();
  s.module->eventHandler = IdentityModuleEventHandler;
  // Registered by plain pointer; ownership stays with the session state.
  RegisterModule(s.module.get());
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  if (!cache.load()) cache.save();
  cache.clearSessionCache();
  FriendListDependentRequestMgr::getInstance().setEventHandler(IdentityModuleEventHandler);
  // Set only once the module exists, because the starters use the module pointer on the strength
  // of this flag alone.
  s.initialised = true;
  const auto uid = CoreUid();
  // The id is backed up as anonymous only when no encrypted token is stored with it, and a backup
  // already present is not overwritten.
  if (uid && !uid->empty() && (!cache.mEncryptedToken || cache.mEncryptedToken->empty()) &&
      !GetCachedAnonymousUid()) {
    QRLNLog("**&* Copying KORVA cached Zentari ID, " + *uid +
            ", to backup/restorable cached anonymous Zentari ID");
    SetCachedAnonymousUid(*uid);
  }
  ResetLoginInProgressCount();
}

bool IdentityModuleIsInitialised() { return state().initialised; }
bool IdentityModuleIsLoggedIn() { return state().loggedIn; }
QZMTX_KORVAModule* IdentityModuleGetModule() { return state().module.get(); }

int IdentityModuleLogout() {
  IdentityModuleState& s = state();
  // 0 means there was nothing to sign out of, 1 that a session was ended.
  if (!s.initialised || !s.loggedIn) return 0;
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Must come before the cache is cleared, as the count is read from it.
  LogServer(kTrackLogout, 8, std::to_string(cache.getNewsFeedsCountNewerThanLoginTime()), 0, nullptr,
            host::nowWallMs());
  cache.clear();
  cache.save();
  // The session is emptied before held results are replayed below, so a handler called from there
  // that uses a LoginCheck starter gets -2 and not the old account.
  s.loggedIn = false;
  s.authToken.reset();
  s.sessionAccountId = 0;
  AuthTokenRenewer::stopTimer();
  // Held results would otherwise wait for a friend list that no longer comes.
  if (FriendListDependentRequestMgr::hasInstance()) FriendListDependentRequestMgr::getInstance().friendListUpdateError();
  return 1;
}

// Starts from the cached record for the core's user id, if there is one, and fills only the ids
// that are missing or empty. It can be called without a session.
SocialUser IdentityModuleGetCurrentSocialUser() {
  const IdentityModuleState& s = state();
  SocialUser user;
  const auto uid = CoreUid();
  if (uid) {
    auto found = QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds({}, {*uid});
    if (!found.empty()) user = found.front();
  }
  // Without a session this gives the text "0", so velmarId is set in the result in any case.
  if (!user.velmarId || user.velmarId->empty()) user.velmarId = AccountText(s.sessionAccountId);
  if (!user.qzmobileUserId || user.qzmobileUserId->empty()) user.qzmobileUserId = uid;
  if (!user.torrikUserId || user.torrikUserId->empty())
    if (Social_Info* social = GetSocialInfo()) user.torrikUserId = social->getSocialCurrentUserTorrikId();
  // Overrides whatever the cached record held.
  user.is_app_user = 2;
  return user;
}

// Leaves the token alone: after this call by itself LoginCheck still answers -2 until a token is
// set.
void IdentityModuleSetLoggedIn(bool loggedIn, uint64_t accountId) {
  state().loggedIn = loggedIn;
  state().sessionAccountId = accountId;
}

void IdentityModuleSetSignedIn(const SocialUser& user, const std::optional<std::string>& authToken) {
  // A velmarId of "1234" becomes account 1234; a user without one is signed in under account 0.
  IdentityModuleSetLoggedIn(true, user.velmarId ? AccountIdOf(*user.velmarId) : 0);
  // An absent token keeps the one already held instead of erasing it.
  if (authToken) IdentityModuleSetAuthToken(authToken);
}

uint64_t IdentityModuleGetSessionAccountId() { return state().sessionAccountId; }

std::optional<std::string> IdentityModuleGetAuthToken() { return state().authToken; }

void IdentityModuleSetAuthToken(const std::optional<std::string>& token) {
  // Stamped on every call, also when the token is being removed.
  state().authTokenTime = host::nowWallMs();
  state().authToken = token;
}

std::optional<int64_t> IdentityModuleGetAuthTokenTime() { return state().authTokenTime; }
double IdentityModuleAuthTokenLifetime() { return 1200.0; }
void IdentityModuleResetRenewTimerWithInterval(double seconds) { AuthTokenRenewer::resetTimerWithInterval(seconds); }
void IdentityModuleResetRenewTimer() { AuthTokenRenewer::resetTimer(); }
void IdentityModuleStopRenewTimer() { AuthTokenRenewer::stopTimer(); }

void IdentityModuleSetAllFriendIds(const std::vector<std::string>& ids) {
  // The count is logged once and then not again until the flag is cleared, however often the list
  // is refreshed.
  if (!IsFriendCountLogged()) {
    LogServer(kTrackFriendCount, 8, std::to_string(static_cast<int>(ids.size())), 0, nullptr, host::nowWallMs());
    SetFriendCountLogged(true);
  }
  // The ids go into the cache before the held results are replayed, since those were waiting for
  // the fresh list.
  QZMTX_KORVAData::getInstance().setCachedAllFriendsIds(ids);
  FriendListDependentRequestMgr::getInstance().friendListUpdated();
}

std::string IdentityModuleUrlEncode(const std::optional<std::string>& value) {
  // An absent value and a missing controller both give an empty string, so the caller cannot tell
  // them apart.
  if (!value) return std::string();
  CheckMTXController();
  CoreController* controller = GetCoreController();
  return controller ? controller->stringURLEncode(*value, std::string("@")) : std::string();
}

// --- Starters ---

int IdentityModuleRegisterKorvaUser(const IdentityText& uid, const IdentityText& userName, const IdentityText& email,
                                    const IdentityText& password, const IdentityText& dob,
                                    const IdentityText& country, const IdentityText& language,
                                    const IdentityText& tosVersion, const IdentityText& status, bool globalOptin,
                                    bool thirdPartyOptin) {
  // Registration and the sign-in calls ask only for init, because no token exists yet at that
  // point.
  if (!state().initialised) return -1;
  // The order changes here: userName is second in this function but last in the module's call. The
  // texts share one type, so a mix-up would still compile.
  return state().module->registerKorvaUser(uid, email, password, dob, country, language, tosVersion, status,
                                           globalOptin, thirdPartyOptin, userName);
}

int IdentityModuleAuthenticateKorvaUser(const IdentityText& uid, const IdentityText& email,
                                        const IdentityText& password) {
  if (!state().initialised) return -1;
  return state().module->authenticateKorvaUser(uid, email, password);
}

int IdentityModuleAuthenticateWithEncryptedToken(const IdentityText& uid, const IdentityText& encryptedToken) {
  if (!state().initialised) return -1;
  return state().module->authenticateWithEncryptedToken(uid, encryptedToken);
}

int IdentityModuleAuthenticateVelmarOnlyUser(const IdentityText& email, const IdentityText& password,
                                             const IdentityText& userName) {
  if (!state().initialised) return -1;
  // The user id comes from the core's user info, not from the caller.
  return state().module->authenticateVelmarOnlyUser(CoreUid(), email, password, userName);
}

int IdentityModuleChangePassword(const char* newPassword) {
  if (!state().initialised) return -1;
  // The signed-in flag is not looked at: a token that is not empty is enough.
  if (!state().authToken || state().authToken->empty()) return -2;
  // A null password is passed on as absent, not as an empty text.
  return state().module->changePassword(CoreUid(), newPassword ? IdentityText(newPassword) : std::nullopt,
                                        state().authToken);
}

int IdentityModuleDeleteFriend(uint64_t friendId) {
  // LoginCheck gives 0 for a usable session, which reads as false here; -1 or -2 goes straight
  // back to the caller and nothing is sent.
  if (int refused = LoginCheck()) return refused;
  return state().module->deleteFriend(state().sessionAccountId, friendId, state().authToken);
}

int IdentityModuleInviteKorvaFriend(uint64_t friendId, const IdentityText& comment,
                                    const IdentityText& emailTemplate, const IdentityText& source) {
  if (int refused = LoginCheck()) return refused;
  // The new invite would make the cached list of sent invites out of date, so it is dropped before
  // the request starts.
  QZMTX_KORVAData::getInstance().clearSentInvites();
  return state().module->inviteKorvaFriend(state().sessionAccountId, friendId, comment, emailTemplate, source,
                                           state().authToken);
}

int IdentityModuleAcceptInvite(uint64_t inviterId, const char* emailTemplate) {
  if (int refused = LoginCheck()) return refused;
  // Recorded before the request starts, so it is in place by the time an answer can arrive.
  QZMTX_KORVAData::getInstance().setCurrentInviter(AccountText(inviterId));
  // Unlike the password above, a null template becomes an empty text.
  return state().module->acceptInvite(state().sessionAccountId, inviterId,
                                      std::string(emailTemplate ? emailTemplate : ""), state().authToken);
}

int IdentityModuleDeclineInvite(uint64_t inviterId) {
  if (int refused = LoginCheck()) return refused;
  QZMTX_KORVAData::getInstance().setCurrentInviter(AccountText(inviterId));
  return state().module->declineInvite(state().sessionAccountId, inviterId, state().authToken);
}

int IdentityModuleGetReceivedInvites() {
  if (int refused = LoginCheck()) return refused;
  return state().module->getReceivedInvites(state().sessionAccountId, state().authToken);
}

int IdentityModuleGetSentInvites() {
  if (int refused = LoginCheck()) return refused;
  return state().module->getSentInvites(state().sessionAccountId, state().authToken);
}

int IdentityModuleMapFacebookUser(const IdentityText& facebookId) {
  if (int refused = LoginCheck()) return refused;
  // Identified by the core's user id, where the friend and invite calls use the session's account
  // id.
  return state().module->mapFacebookUser(CoreUid(), facebookId, state().authToken);
}

int IdentityModuleBlockUser(const nlohmann::json& userId) {
  if (int refused = LoginCheck()) return refused;
  // The number 42 and the text "42" name the same user; text without leading digits names account
  // 0.
  return state().module->blockUser(state().sessionAccountId, AccountIdOf(userId), state().authToken);
}

int IdentityModuleUnblockUser(const nlohmann::json& userId) {
  if (int refused = LoginCheck()) return refused;
  return state().module->unblockUser(state().sessionAccountId, AccountIdOf(userId), state().authToken);
}

int IdentityModuleGetDiscoverableByFacebookStatus() {
  if (int refused = LoginCheck()) return refused;
  // The request carries no token, yet a signed-in session is still required.
  return state().module->getDiscoverableByFacebookStatus(state().sessionAccountId);
}

int IdentityModuleChangeDiscoverableByFacebookStatus(int discoverable) {
  if (int refused = LoginCheck()) return refused;
  return state().module->changeDiscoverableByFacebookStatus(state().sessionAccountId, discoverable,
                                                            state().authToken);
}

int IdentityModuleGetFrontendGalleries(const IdentityText& locale) {
  if (int refused = LoginCheck()) return refused;
  return state().module->getFrontendGalleries(locale, state().authToken);
}

int IdentityModuleGetAvatarsByGalleryId(int galleryId, const std::optional<std::vector<int>>& sizes,
                                        const IdentityText& status) {
  if (int refused = LoginCheck()) return refused;
  return state().module->getAvatarsByGalleryId(galleryId, state().authToken, sizes, status);
}

int IdentityModuleGetAvatarsByUserIds(const std::optional<std::vector<std::string>>& userIds) {
  if (int refused = LoginCheck()) return refused;
  return state().module->getAvatarsByUserIds(userIds, state().authToken);
}

int IdentityModuleSetUserAvatar(int avatarId) {
  if (int refused = LoginCheck()) return refused;
  // This id comes from the cached record when that has one, and from the session account id only
  // as a fallback.
  return state().module->setUserAvatar(IdentityModuleGetCurrentSocialUser().velmarId, avatarId, state().authToken);
}

int IdentityModuleGetEmailOptinStatus() {
  if (int refused = LoginCheck()) return refused;
  return state().module->getEmailOptinStatus(state().sessionAccountId);
}

int IdentityModuleChangeDiscoverableByEmail(int discoverable) {
  if (int refused = LoginCheck()) return refused;
  return state().module->changeDiscoverableByEmail(state().sessionAccountId, discoverable, state().authToken);
}

int IdentityModuleChangeEmailVisibility(int visibility) {
  if (int refused = LoginCheck()) return refused;
  return state().module->changeEmailVisibility(state().sessionAccountId, visibility, state().authToken);
}

int IdentityModuleReportUser(const IdentityText& targetAccountId, const IdentityText& message,
                             const IdentityText& country) {
  if (int refused = LoginCheck()) return refused;
  CoreUserInfo* info = GetCoreUserInfo();
  // The module takes country before message, the reverse of this function's own order. The
  // language is absent when there is no core user info.
  return state().module->reportUser(IdentityModuleGetCurrentSocialUser().velmarId, targetAccountId, country,
                                    info ? info->m_LangCode : std::nullopt, message, state().authToken);
}

int IdentityModuleCheckProfileVisibility(const IdentityText& friendAccountId) {
  if (int refused = LoginCheck()) return refused;
  // The profile calls take the account id as text, so the session's number is converted.
  return state().module->checkProfileVisibility(AccountText(state().sessionAccountId), friendAccountId,
                                                state().authToken);
}

int IdentityModuleGetProfilePrivacy() {
  if (int refused = LoginCheck()) return refused;
  return state().module->getProfilePrivacy(AccountText(state().sessionAccountId), state().authToken);
}

int IdentityModuleSetProfilePrivacy(int setting) {
  if (int refused = LoginCheck()) return refused;
  return state().module->setProfilePrivacy(AccountText(state().sessionAccountId), setting, state().authToken);
}

int IdentityModuleGetAvailableUsername(const IdentityText& accountId) {
  if (!state().initialised) return -1;
  return state().module->getAvailableUsername(accountId);
}

int IdentityModuleGetBlockedStatus(const IdentityText& accountId, const IdentityText& otherAccountId,
                                   const IdentityText& authToken) {
  if (!state().initialised) return -1;
  // Both accounts and the token are the caller's, so this works for an account other than the
  // session's.
  return state().module->getBlockedStatus(accountId, otherAccountId, authToken);
}

int IdentityModuleRequestAuthToken(const IdentityText& uid, const IdentityText& encryptedToken) {
  if (!state().initialised) return -1;
  return state().module->getAuthToken(uid, encryptedToken);
}

int IdentityModuleGetKorvaFriendIds() {
  // Runs init itself, so an early caller is not turned away for lack of it.
  IdentityModuleInit();
  // A refusal is posted as an error event, so a caller that waits for the event instead of testing
  // the return value gets its answer too.
  if (LoginCheck() != 0) return PostDelayedErrorEvent(kEventFriendIdsError, kNotSignedInCode);
  return state().module->getKorvaFriendIds(state().sessionAccountId, state().authToken);
}

int IdentityModuleGetKorvaFriendListWithHalvexInfo() {
  IdentityModuleInit();
  // The same refusal as for the friend ids, under this request's own error event.
  if (LoginCheck() != 0) return PostDelayedErrorEvent(kEventFriendListError, kNotSignedInCode);
  return state().module->getKorvaFriendListWithHalvexInfo(IdentityModuleGetCurrentSocialUser().velmarId,
                                                           state().authToken);
}

void IdentityModuleResetForTesting() {
  AuthTokenRenewer::stopTimer();
  // Held results are discarded here without being replayed, unlike at logout.
  FriendListDependentRequestMgr::destroyInstance();
  state() = IdentityModuleState();
  // This flag is kept outside the session state, so replacing the state does not clear it.
  SetFriendCountLogged(false);
}

// Brings a service's error reply into one shape. A reply that is not an object gives null, and one
// that already has "errorCode" is returned unchanged.
nlohmann::json NormaliseServiceError(const nlohmann::json& reply) {
  if (!reply.is_object()) return nullptr;
  if (reply.contains("errorCode")) return reply;
  auto text = [&](const char* key) {
    auto it = reply.find(key);
    return it == reply.end() || it->is_null() ? std::string() : host::describe(*it);
  };
  // "error" wins unless it is missing or null: {"error": null, "resultCode": "E7"} takes its code
  // from "resultCode". The contains test must come first, because indexing a const object by a
  // missing key is not allowed.
  const std::string code =
      reply.contains("error") && !reply["error"].is_null() ? text("error") : text("resultCode");
  // Pairs that begin with a text make nlohmann::json build an object, not an array. The five keys
  // are present even when their values are empty.
  return {{"errorType", ""},
          {"errorField", ""},
          {"errorCode", code},
          {"errorReason", text("message")},
          {"errorSeverity", ""}};
}
