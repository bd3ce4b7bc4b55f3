/*
 * Holds the signed-in player's social session and turns replies and agent callbacks into
 * application events. A friends list leads either to posting the friends still unknown to the
 * leaderboard service or straight to a stats request; user details are then joined with the
 * leaderboard stored for that request, sorted and posted. The current request id is shared by
 * these steps and by most Facebook and contacts callbacks, so it must be set before the work whose
 * result it labels. Session tokens are renewed by a timer that belongs to the session and must be
 * stopped before the session goes away.
 */
#include "online/social/Social_Info.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "App/ChainedRequests/CRGetFacebookFriends.h"
#include "App/ChainedRequests/CRGetGoogleContacts.h"
#include "App/ChainedRequests/CRRenewTorrikToken.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/SocialServiceFunctions.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
// A function-local static is built on first use, so the slot does not depend on the initialisation
// order of other files. It is empty until CreateSocialInfo() and again after DestroySocialInfo().
std::unique_ptr<Social_Info>& socialInfoSlot() {
  static std::unique_ptr<Social_Info> slot;
  return slot;
}
}  // namespace

Social_Info::~Social_Info() {
  // The timer's callback holds a plain pointer to this object, so it must not fire after
  // destruction.
  stopRenewTokenTimer();
  // The agents may outlive the session in a caller's hands: they tell it nothing more.
  if (mFacebookAgent) mFacebookAgent->setDelegate(nullptr);
  if (googleAgent) googleAgent->setDelegate(nullptr);
}

void Social_Info::initSocial(const std::string& facebookAppId) {
  // The old agent may still be held elsewhere; without this it would go on reporting to this
  // session alongside its replacement.
  if (mFacebookAgent) mFacebookAgent->setDelegate(nullptr);
  mFacebookAgent = std::make_shared<FacebookAgent>(facebookAppId, this);
}

// The cache time is in seconds and the clock in milliseconds: with 300 seconds, a list 299,999 ms
// old is fresh and one 300,000 ms old is not. The cast comes before the multiplication so that a
// long cache time cannot overflow an int.
bool Social_Info::isFbFriendListFresh() const {
  if (!fbFriendsLastUpdatedTime_) return false;
  return host::clock().wallMs() - *fbFriendsLastUpdatedTime_ < int64_t(GetCacheTime()) * 1000;
}

// Joins the pairs as key=value, each followed by an ampersand, in the sorted key order of the JSON
// object: {"b":2,"a":1} becomes "a=1&b=2&". Anything but a non-empty object leaves the earlier
// parameters in place.
void Social_Info::setPostParams(const nlohmann::json& params) {
  if (!params.is_object() || params.empty()) return;
  std::string text;
  for (auto it = params.begin(); it != params.end(); ++it)
    text += it.key() + "=" + host::describe(it.value()) + "&";
  postParams_ = std::move(text);
}

// An absent text keeps the earlier parameters, while an empty one replaces them.
void Social_Info::setPostParamsData(const std::optional<std::string>& text) {
  if (text) postParams_ = *text;
}

// An absent result can mean either that no user is signed in or that this id is not known yet.
std::optional<std::string> Social_Info::getSocialCurrentUserTorrikId() const {
  if (!socialCurrentUser) return std::nullopt;
  return socialCurrentUser->torrikUserId;
}

std::optional<std::string> Social_Info::getSocialCurrentUserAppId() const {
  if (!socialCurrentUser) return std::nullopt;
  return socialCurrentUser->torrikApplicationUserId;
}

// Gives a snapshot: later changes to the current user's plain fields do not reach it, but the
// avatar and profile are still shared.
std::optional<SocialUser> Social_Info::getSocialCurrentUserByValue() const {
  if (!socialCurrentUser) return std::nullopt;
  return SocialUser::initWithSocialUser(*socialCurrentUser);
}

void Social_Info::didLoginToSocialNetworkWithAppUserId(const std::string& appUserId,
                                                       const std::string& accessToken,
                                                       std::shared_ptr<SocialUser> user) {
  // The token stays out of the log.
  QRLNLog("Social received didLoginToSocialNetwork AppUserId:(" + appUserId + ")");
  // The user may be null; the token and application id are stored all the same. The connected flag
  // is not raised here but in didReceiveGetUserIndirectWithTorrikUserID, once the user's ids are
  // in.
  socialCurrentUser = std::move(user);
  socialNetworkAuthToken_ = accessToken;
  applicationUserId_ = appUserId;
  // The id given by the login wins over the one that the user dictionary supplied.
  if (socialCurrentUser) socialCurrentUser->torrikApplicationUserId = appUserId;
}

void Social_Info::didLoginToSocialNetworkWithAppUserId(const std::string& appUserId,
                                                       const std::string& accessToken,
                                                       const nlohmann::json& userInfo) {
  // Reading the dictionary as a friend's takes the Facebook id and last device without asking
  // allowField. "NO" matches no field name, so the e-mail is left out.
  auto user = std::make_shared<SocialUser>(SocialUser::initWithKorvaDictionaryContents(userInfo, true, "NO"));
  didLoginToSocialNetworkWithAppUserId(appUserId, accessToken, std::move(user));
}

bool Social_Info::didReceiveGetUserIndirectWithTorrikUserID(const std::optional<std::string>& torrikUserId,
                                                            const std::optional<std::string>& qzmId) {
  // Without a current user nothing is recorded and the session does not become connected; the
  // caller learns this from the false result.
  if (!socialCurrentUser) return false;
  socialCurrentUser->torrikUserId = torrikUserId;
  socialCurrentUser->qzmobileUserId = qzmId;
  QZMTX_KORVAData::getInstance().updateZentariIdTorrikIdMap(qzmId, torrikUserId);
  // Ends the renewal begun by getToken(), so failed and cancelled Facebook logins are reported
  // again.
  renewToken_ = false;
  socialNetworkIsConnected_ = true;
  return true;
}

void Social_Info::didLogoutFromSocialNetwork() {
  // Logged first, because the message depends on the connected flag that is cleared below.
  QRLNLog(isSocialNetworkConnected() ? "didLogoutFromSocialNetwork, was LOGGED IN. Logging out."
                                     : "didLogoutFromSocialNetwork, NOT logged in to begin with.");
  socialCurrentUser.reset();
  tkSessionKey_ = std::string();
  // A renewal firing after sign-out would ask for a token with the user and token already cleared.
  stopRenewTokenTimer();
  applicationUserId_.clear();
  socialNetworkAuthToken_.clear();
  achievementTypes_.reset();
  // The signed-out player's friends are not kept for whoever signs in next.
  fbFriendsArray_.reset();
  fbFriendsLastUpdatedTime_.reset();
  clearTorrikSocialUserArrays();
  socialNetworkIsConnected_ = false;
}

void Social_Info::clearTorrikSocialUserArrays() {
  socialFriendsListFromSocialNetwork_.reset();
  socialFriendApplicationIdsToAskTorrik_.reset();
  socialFriendTorrikIds_.reset();
}

void Social_Info::resetRenewTokenTimer(long long seconds) {
  stopRenewTokenTimer();
  // A minute before the key expires; a key that lives a minute or less is renewed when it
  // expires. The one-second floor keeps a zero or negative lifetime from renewing in a loop
  // without pause; the ceiling keeps huge lifetimes within what the timer can hold.
  constexpr long long kShortestRenewal = 1, kLongestRenewal = 30LL * 24 * 3600;
  // A lifetime of 3600 seconds gives 3540, 61 gives 1, 45 gives 45 and 0 gives 1.
  const long long interval =
      std::clamp(seconds > 60 ? seconds - 60 : seconds, kShortestRenewal, kLongestRenewal);
  // Capturing this is sound only because the destructor and each new schedule stop the previous
  // timer first.
  renewTokenTimer_ = host::RunLoop::main().scheduleTimer(std::chrono::seconds(interval), false,
                                                         [this](host::Timer&) { getToken(); });
}

// Tries an exact integer first, so large whole numbers do not lose digits in a double. The whole
// text must be consumed: "3600" gives 3600, while "3600s", "0" and "-5" give nothing.
std::optional<long long> Social_Info::sessionKeyLifetime(const std::optional<std::string>& seconds) {
  if (!seconds || seconds->empty()) return std::nullopt;
  const char* begin = seconds->data();
  const char* end = begin + seconds->size();
  long long whole = 0;
  if (const auto [ptr, ec] = std::from_chars(begin, end, whole); ec == std::errc() && ptr == end)
    return whole > 0 ? std::optional<long long>(whole) : std::nullopt;
  // A lifetime sent as a JSON number with a fraction or an exponent arrives as its text
  // ("1799.5", "1e+20"): its whole seconds count, when they are finite and fit.
  double value = 0;
  // Also reached by integers too large for long long, which the range check below then refuses.
  // This parser accepts "inf" and "nan" as well, hence the finite check.
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  const double floored = std::floor(value);
  // "1799.5" gives 1799, while "0.5" floors to 0 and is refused. The upper limit is 2^63, the
  // first double that no longer fits, so "1e+20" gives nothing.
  if (floored < 1 || floored >= std::ldexp(1.0, 63)) return std::nullopt;
  return static_cast<long long>(floored);
}

// Can be called when no timer is set.
void Social_Info::stopRenewTokenTimer() {
  if (renewTokenTimer_) renewTokenTimer_->invalidate();
  renewTokenTimer_.reset();
}

void Social_Info::getToken() {
  // A renewal asked for directly takes the place of the scheduled one, so the two do not both run.
  stopRenewTokenTimer();
  // Until the user's ids arrive, this keeps failed and cancelled Facebook logins quiet unless a
  // login request is still waiting for an answer.
  renewToken_ = true;
  const char* method = IdentityModuleIsLoggedIn() ? "zentari" : "zentari_device";
  // Without a current user both ids are passed as absent, and the request is still made.
  auto renewal = std::make_shared<CRRenewTorrikToken>(
      socialCurrentUser ? socialCurrentUser->qzmobileUserId : std::nullopt,
      socialCurrentUser ? socialCurrentUser->torrikUserId : std::nullopt, method, socialNetworkAuthToken_);
  renewal->initOriginalRequestId(-1, kEventRenewTorrikTokenDone, kEventRenewTorrikTokenError);
  renewal->removeRequestIdOnFinish(false);
  renewal_ = renewal;
  ChainedRequestManager::getInstance().addChainedRequest(renewal);
}

// Boards are kept per request id, written as decimal text; null removes the entry.
// didReceiveUserInfo takes its scores from here, so the board must be stored before the users'
// details arrive.
void Social_Info::setLeaderboard(const nlohmann::json& leaderboard, int requestId) {
  if (leaderboard.is_null())
    leaderboardsIndex_.erase(std::to_string(requestId));
  else
    leaderboardsIndex_[std::to_string(requestId)] = leaderboard;
}

// Returns a copy, so the result stays usable after the entry is removed.
std::optional<nlohmann::json> Social_Info::getLeaderboard(int requestId) const {
  auto it = leaderboardsIndex_.find(std::to_string(requestId));
  if (it == leaderboardsIndex_.end()) return std::nullopt;
  return it->second;
}

// Only lists the ids; makeFriendsStatsRequest() is what empties the queue.
std::vector<std::string> Social_Info::getRequestIdsFromFriendsLeaderboardQueue() const {
  std::vector<std::string> ids;
  for (const auto& [id, entry] : friendsLBQ_) ids.push_back(id);
  return ids;
}

namespace {
// Removes the comma left after the last id and leaves an empty list alone.
void dropLastCharacter(std::string& text) {
  if (!text.empty()) text.pop_back();
}
}  // namespace

// A friend without a leaderboard id is listed by application id, and one with neither id is left
// out. With application ids 11 and 12 unknown the list becomes "11,12".
void Social_Info::didReceiveFriendsList(const std::vector<SocialUser>& friends, const std::string& network,
                                        int requestId) {
  friendsLastUpdatedTime_ = host::clock().wallMs();
  ZLOG_DEBUG("Get %s Friends Finished: No Of Friends: %zu", network.c_str(), friends.size());
  friendsArray_ = friends;
  // The friends the leaderboard service does not know yet, by application user id.
  std::string unknown;
  for (const auto& f : friends)
    if ((!f.torrikUserId || f.torrikUserId->empty()) && f.torrikApplicationUserId)
      unknown += *f.torrikApplicationUserId + ",";
  dropLastCharacter(unknown);
  friendsList_ = unknown;
  requestId_ = requestId;
  // One unknown friend is enough to post the list and put off the stats request. friendsList_
  // holds application ids here but leaderboard ids after makeFriendsStatsRequest(), so the state
  // added must match what was last written to it.
  if (!unknown.empty()) {
    if (CoreController* controller = GetCoreController())
      controller->addState(kStatePostUserList, requestId_);
    return;
  }
  makeFriendsStatsRequest();
}

void Social_Info::makeFriendsStatsRequest() {
  std::string list;
  // The player comes first in the list, to be ranked together with the friends.
  if (socialCurrentUser && socialCurrentUser->torrikUserId) list = *socialCurrentUser->torrikUserId + ",";
  for (const auto& f : friendsArray_) {
    if (!f.torrikUserId) continue;
    // Drops ids that are not positive numbers. For player 5 and friends 7, 0, "abc" and 9 the list
    // is "5,7,9".
    if (std::strtoll(f.torrikUserId->c_str(), nullptr, 10) >= 1) list += *f.torrikUserId + ",";
  }
  dropLastCharacter(list);
  friendsList_ = list;
  CoreController* controller = GetCoreController();
  // Returning here leaves the queued requests in place for a later call.
  if (!controller) return;
  // With nothing queued, the stats are fetched once for the request that brought the friends.
  if (friendsLBQ_.empty()) {
    controller->addState(kStateGetStatsList, requestId_);
    return;
  }
  for (const auto& [id, entry] : friendsLBQ_) {
    // Each queued request puts its own id, stat type and period into the shared fields before its
    // state is added, and the last one's values remain afterwards. Entries must be JSON objects,
    // since value() throws on other kinds.
    requestId_ = std::atoi(id.c_str());
    currentStatType_ = entry.value("statType", std::string());
    currentPeriod_ = entry.value("period", std::string());
    controller->addState(kStateGetStatsList, requestId_);
  }
  friendsLBQ_.clear();
}

void Social_Info::didReceiveUserInfo(std::vector<SocialUser> users, const std::string& network) {
  ZLOG_DEBUG("Get Users Info from %s Finished: No Of Users: %zu", network.c_str(), users.size());
  // Without a stored board an empty object is used: no user matches, and the event goes out with
  // an empty list.
  const nlohmann::json board = getLeaderboard(requestId_).value_or(nlohmann::json::object());
  std::vector<SocialUser> ranked;
  for (auto& user : users) {
    // The board is keyed by application user id; a user without that id or without an entry on the
    // board is dropped from the result.
    if (!user.torrikApplicationUserId || !board.is_object()) continue;
    auto it = board.find(*user.torrikApplicationUserId);
    if (it == board.end() || !it->is_object()) continue;
    const nlohmann::json& entry = *it;
    // Values go through their text form, so numbers and numeric strings are both accepted. A field
    // missing from the entry leaves the user's earlier value.
    if (auto id = entry.find("torrikUserId"); id != entry.end()) user.torrikUserId = host::describe(*id);
    if (auto v = entry.find("value"); v != entry.end())
      user.score = std::strtoll(host::describe(*v).c_str(), nullptr, 10);
    if (auto r = entry.find("rank"); r != entry.end()) user.rank = std::atoi(host::describe(*r).c_str());
    if (auto m = entry.find("metadata"); m != entry.end() && !m->is_null())
      user.metaData = host::describe(*m);
    ranked.push_back(std::move(user));
  }
  // Equal ranks keep the order in which the users arrived; a plain sort could swap them from one
  // call to the next.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const SocialUser& a, const SocialUser& b) { return a.rank < b.rank; });
  ZLOG_DEBUG("No Of Users in Global Leaderboard: %zu", ranked.size());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& user : ranked) list.push_back(user.encode());
  PostEvent(kEventGetFriendsScoresDone, requestId_, {{"leaderkey", list}});
  // The board serves one reply: a second one for the same request would find no entries and post
  // an empty list.
  setLeaderboard(nullptr, requestId_);
  if (CoreController* controller = GetCoreController()) controller->bResponseInPending = false;
}

Social_Info* GetSocialInfo() { return socialInfoSlot().get(); }

// The new session is built before any earlier one is destroyed, and pointers to the earlier one
// are invalid from then on. Call this before using GetSocialInfo(), which gives null until then.
Social_Info& CreateSocialInfo() {
  socialInfoSlot() = std::make_unique<Social_Info>();
  return *socialInfoSlot();
}

void DestroySocialInfo() { socialInfoSlot().reset(); }

// --- The Facebook side ---

namespace {

// These values are passed to PostEvent as event numbers, so changing one changes what listeners
// receive. The sequence has gaps, so a new entry needs an explicit value.
enum SocialSessionEvent {
  kSocialEventFBLogoutDone = 70,
  kSocialEventFBDialogCancelled = 75,
  kSocialEventFBDialogFailedToLoad = 76,
  kSocialEventFBDialogWillAppear = 77,
  kSocialEventFBDialogWillDisappear = 78,
  kSocialEventGetFacebookFriendsDone = 79,
  kSocialEventGetFacebookFriendsError = 80,
  kSocialEventFBAccessTokenExpired = 91,
  kSocialEventPublishFeedDone = 148,
  kSocialEventPublishFeedError = 149,
  kSocialEventPublishFeedCancelled = 150,
  kSocialEventGetFBLikeStateDone = 151,
  kSocialEventGetFBLikeStateError = 152,
  kSocialEventAskPermissionDone = 153,
  kSocialEventAskPermissionError = 154,
  kSocialEventAskPermissionCancelled = 155,
  kSocialEventGoogleContactsDone = 240,
  kSocialEventGoogleContactsError = 241,
};

CoreEventData SocialErrorDictionary(const char* code) {
  return {{"errorType", "Facebook Connection Error"},
          {"errorCode", code},
          {"errorField", ""},
          {"errorReason", ""},
          {"errorSeverity", ""}};
}

}  // namespace

// True only while the controller still lists the login's request id, looked up as decimal text.
// Without a controller, or with an id of 0 or less, no login counts as waiting.
bool Social_Info::fbLoginInFlight() const {
  const CoreController* controller = GetCoreController();
  return controller && fbLoginRequestId_ > 0 &&
         controller->networkRequests.count(std::to_string(fbLoginRequestId_)) > 0;
}

void Social_Info::userLoggedIn(const nlohmann::json& me, const std::string& accessToken) {
  // The id may come as a number or as text; a reply without one gives the empty text.
  const std::string id = me.is_object() && me.contains("id") ? host::describe(me["id"]) : std::string();
  // Neither the token nor the profile goes to the log.
  QRLNLog("Facebook User Logged In");
  mUser = std::make_shared<FacebookUser>(FacebookUser::initWithFacebookDictionaryContents(me));
  fbuid_ = id;
  fbAccessToken_ = accessToken;
  mUser->facebookId = id;
  SetFacebookSignedIn(true);
  // Written only when the account differs from the last one. With nothing stored the absent value
  // differs from any id, so the first login is saved.
  if (loadPrevFBUid() != fbuid_) savePrevFBUid(fbuid_);
  if (IdentityModuleIsLoggedIn()) IdentityModuleMapFacebookUser(id);
  WexoTargetedCrossPromotion::getComponent().updateTag(2, "Y");
  // Posted last, so a listener that looks at the session finds the user, id and token already in
  // place.
  PostEvent(Event_FBLoginDone, fbLoginRequestId_, {{"userInfo", me}, {"facebookUser", mUser->encode()}});
}

void Social_Info::userLogInFailed() {
  // A failure during a token renewal is not reported when no login request is waiting for it; one
  // that is waiting still gets its error.
  if (renewToken_ && !fbLoginInFlight()) return;
  PostEvent(Event_FBLoginError, fbLoginRequestId_, SocialErrorDictionary("-1003"));
}

void Social_Info::userLogInCancelled() {
  if (renewToken_ && !fbLoginInFlight()) return;
  PostEvent(Event_LoginCancelled, fbLoginRequestId_, nullptr);
}

// The saved previous Facebook id is not touched, so the next login can still be compared with it.
void Social_Info::userLoggedOut() {
  PostDelayedEvent(kSocialEventFBLogoutDone, requestId_, nullptr, true);
  SetFacebookSignedIn(false);
  fbFriendsArray_.reset();
  fbuid_.clear();
  fbAccessToken_.clear();
  mUser.reset();
}

void Social_Info::getFriendsFinished(const nlohmann::json& friends) {
  fbFriendsLastUpdatedTime_ = host::clock().wallMs();
  std::vector<FacebookUser> list;
  // A reply that is not an array counts as an empty list and still leads to the normal completion
  // path, not to the error event.
  if (friends.is_array())
    for (const auto& f : friends) list.push_back(FacebookUser::initWithFacebookDictionaryContents(f));
  // The count only: the friends' profiles stay out of the log.
  ZLOG_DEBUG("Get FB Friends Finished: No Of Friends: %zu", list.size());
  if (!IdentityModuleIsInitialised()) {
    // Encoded before the list is moved into the session, since its contents cannot be relied on
    // after the move.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& f : list) out.push_back(f.encode());
    fbFriendsArray_ = std::move(list);
    PostEvent(kSocialEventGetFacebookFriendsDone, requestId_, {{"friendsList", out}});
    return;
  }
  // With the identity module running, the list goes to a workflow instead, which is given the same
  // request id and the same done and error events. The session's own friend array is not filled on
  // this path.
  auto workflow = std::make_shared<CRGetFacebookFriends>(std::move(list));
  workflow->initOriginalRequestId(requestId_, kSocialEventGetFacebookFriendsDone,
                                  kSocialEventGetFacebookFriendsError);
  ChainedRequestManager::getInstance().addChainedRequest(workflow);
}

void Social_Info::getFriendsFailed() {
  PostEvent(kSocialEventGetFacebookFriendsError, requestId_, SocialErrorDictionary("-1003"));
}

void Social_Info::postStreamFBFinished(bool posted) {
  PostEvent(posted ? kSocialEventPublishFeedDone : kSocialEventPublishFeedError, requestId_, nullptr);
}

void Social_Info::postStreamFBCancelled() {
  PostEvent(kSocialEventPublishFeedCancelled, requestId_, nullptr);
}

void Social_Info::fbDialogCancelled() {
  QRLNLog("Social Info: FBDialog Cancelled");
  // Dialog and token-expiry events carry -1 instead of the current request id, so a listener
  // cannot match them to a request.
  PostEvent(kSocialEventFBDialogCancelled, -1, nullptr);
}

void Social_Info::fbDialogFailed() {
  QRLNLog("Social Info: FBDialog Failed To Load");
  PostEvent(kSocialEventFBDialogFailedToLoad, -1, nullptr);
}

void Social_Info::dialogWillAppear() {
  QRLNLog("Social Info: FBDialog Will Appear");
  PostEvent(kSocialEventFBDialogWillAppear, -1, nullptr);
}

void Social_Info::dialogWillDisappear() {
  QRLNLog("Social Info: FBDialog Will Disappear");
  PostEvent(kSocialEventFBDialogWillDisappear, -1, nullptr);
}

void Social_Info::fbTokenExpired() {
  QRLNLog("Social Info: FB Access Token Expired");
  PostEvent(kSocialEventFBAccessTokenExpired, -1, nullptr);
}

// The value travels as decimal text in the granted and refused cases alike; only the event number
// tells them apart.
void Social_Info::askPermissionFinished(bool granted, int value) {
  PostEvent(granted ? kSocialEventAskPermissionDone : kSocialEventAskPermissionError, requestId_,
            std::to_string(value));
}

void Social_Info::askPermissionCancelled(int value) {
  PostEvent(kSocialEventAskPermissionCancelled, requestId_, std::to_string(value));
}

void Social_Info::getLikeFinished(bool liked) {
  // "Not liked" is a successful answer and arrives as "0" with the done event; the error event is
  // for a state that could not be read.
  PostEvent(kSocialEventGetFBLikeStateDone, requestId_, std::string(liked ? "1" : "0"));
}

void Social_Info::getLikeFailed() {
  PostEvent(kSocialEventGetFBLikeStateError, requestId_, SocialErrorDictionary("-1003"));
}

void Social_Info::contactsFetchedError() {
  PostEvent(kSocialEventGoogleContactsError, requestId_, SocialErrorDictionary("-1008"));
}

void Social_Info::contactsFetched(const std::vector<GoogleUser>& contacts) {
  // Chooses between workflow and direct event as getFriendsFinished does. Without the identity
  // module the contacts are encoded and posted as they came.
  if (IdentityModuleIsInitialised()) {
    auto workflow = std::make_shared<CRGetGoogleContacts>(contacts);
    workflow->initOriginalRequestId(requestId_, kSocialEventGoogleContactsDone,
                                    kSocialEventGoogleContactsError);
    ChainedRequestManager::getInstance().addChainedRequest(workflow);
    return;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : contacts) list.push_back(c.encode());
  PostEvent(kSocialEventGoogleContactsDone, requestId_, {{"contactsList", list}});
}

void Social_Info::savePrevFBUid(const std::string& id) {
  QRLNLog("savePrevFBUid");
  SaveDataForKey("prevfbuid", "NSString", id, true, false);
}

std::optional<std::string> Social_Info::loadPrevFBUid() {
  QRLNLog("loadPrevFBUid");
  const auto value = LoadDataForKey("prevfbuid", true);
  // A stored value of another kind counts as no previous login, so the next login writes the id
  // again.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}
