/*
 * Builds the core's social requests and the links that open other games. A request function takes
 * an id from the controller, stores its input, queues a numbered state under that id and returns
 * the id; a negative result means that nothing was queued. Input travels either in
 * GetRequestParams(), which each use replaces whole, or in the Social_Info session, so it has to
 * be in place before the state is added. The launch functions work without states: they build
 * links from a sell id or product id, open them through HandleLaunchURL, or pass a challenge
 * straight to the game listener when it concerns the running game.
 */
#include "App/DirectSocialRequests.h"

#include <cctype>
#include <cstdlib>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/ReplyHandler.h"
#include "StoreUI/VXGController.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {

// Null and empty text become the same here; callers that must keep them apart, such as IsUidAnon,
// test the optional themselves.
std::string DirectValue(const DirectText& text) { return text.value_or(std::string()); }

// The core started and a request id taken; -1 when there is no core.
int DirectTakeId(bool startCore) {
  // With startCore false the controller is taken as it stands, so a caller that comes before the
  // core exists gets -1.
  if (startCore) CheckMTXController();
  CoreController* controller = GetCoreController();
  return controller ? controller->getNextRequestId() : -1;
}

// Call this only after DirectTakeId has returned an id of 0 or more: the controller is used here
// without a null test.
void DirectQueue(int state, int id) { GetCoreController()->addState(state, id); }

// "clientApiVersion" 1.0.2 and the hardware id, as every JSON body starts.
nlohmann::json DirectBaseBody() {
  // The hardware id is sent as text, "0" while there is no user info.
  CoreUserInfo* info = GetCoreUserInfo();
  return {{"clientApiVersion", "1.0.2"}, {"hwId", std::to_string(info ? info->m_iHWID : 0)}};
}

// Without a session nothing is stored, and the callers queue their state all the same.
void DirectPostBody(const nlohmann::json& body) {
  if (Social_Info* social = GetSocialInfo()) social->setPostParamsData(body.dump());
}

// Turns {"a": 1} into [{"name": "a", "value": 1}], with the values keeping their JSON type.
// Anything that is not an object, null included, gives an empty array.
nlohmann::json DirectNameValueList(const nlohmann::json& values) {
  nlohmann::json list = nlohmann::json::array();
  if (values.is_object())
    for (auto it = values.begin(); it != values.end(); ++it)
      list.push_back({{"name", it.key()}, {"value", it.value()}});
  return list;
}

// Without a controller the text comes back unencoded; this matters for GameLaunchQuery, which can
// run before a controller exists.
std::string DirectEncode(const std::string& text) {
  CoreController* controller = GetCoreController();
  return controller ? controller->stringURLEncode(text) : text;
}

// The values of a comma-separated list, each encoded, re-joined by ","; empty parts
// before the first value vanish. An "&", "+" or "#" inside a value must not add or cut
// parameters of the query.
std::string DirectEncodedList(const DirectText& list) {
  std::string out;
  const std::string text = DirectValue(list);
  size_t from = 0;
  // Trace for ",a,,b": the first empty part is skipped, "a" starts the output, the next empty part
  // adds only its comma and "b" ends it, giving "a,,b". Empty parts after the first value
  // therefore survive.
  while (from <= text.size() && !text.empty()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(from, comma - from);
    if (out.empty() && part.empty()) {
      // Nothing written yet: an empty part leaves no trace.
    } else {
      out += (out.empty() ? "" : ",") + DirectEncode(part);
    }
    // After the last part this becomes size + 1 and ends the loop. After a trailing comma it
    // equals the size, which the loop still accepts, so "a," keeps its comma.
    from = comma + 1;
  }
  return out;
}

// Joins the parts as they are, without encoding. The comma depends on the text so far, so {"",
// "a"} gives "a" while {"a", ""} gives "a,".
std::string DirectJoin(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

std::string GameLink(int id) { return "qz" + std::to_string(id) + "://"; }

}  // namespace

// A missing user id is stored as JSON null and not as empty text, so the two stay distinguishable
// in the parameters.
int IsUidAnon(const DirectText& userId) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"uid", userId ? nlohmann::json(*userId) : nlohmann::json()}};
  DirectQueue(83, id);
  return id;
}

// Needs no input, so GetRequestParams() keeps whatever an earlier request left there.
int GetIPLocation() {
  const int id = DirectTakeId(true);
  if (id >= 0) DirectQueue(74, id);
  return id;
}

int GetFriendAchievementsPrivate(const DirectText& userId) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  Social_Info* social = GetSocialInfo();
  // The user and the request id travel in the session here, not in GetRequestParams(), and are set
  // before the state is queued.
  if (social) {
    social->setRequestId(id);
    social->setAchievementsUserId(userId);
  }
  // Without a session the types are unknown too, so that case also takes 67.
  DirectQueue(social && social->achievementTypes() ? 65 : 67, id);
  return id;
}

int GetGameInfoPrivate(const std::vector<std::string>& sellIds) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  QRLNLog("GetGameInfoPrivate = " + nlohmann::json(sellIds).dump());
  // An empty list is not a single id: it takes the JSON path and sends an empty "sellIds" array.
  if (sellIds.size() == 1) {
    GetRequestParams() = {{"params", sellIds.front()}};
    DirectQueue(45, id);
    return id;
  }
  nlohmann::json body = DirectBaseBody();
  nlohmann::json ids = nlohmann::json::array();
  // The round trip through a number cleans each id: "042x" becomes "42", and text that does not
  // start with a number becomes "0". The single-id path above passes its text on unchanged.
  for (const auto& s : sellIds) ids.push_back(std::to_string(std::atoi(s.c_str())));
  body["sellIds"] = ids;
  CoreUserInfo* info = GetCoreUserInfo();
  body["langCode"] = info ? info->m_LangCode.value_or(std::string()) : std::string();
  GetRequestParams() = {{"params", body.dump()}};
  DirectQueue(46, id);
  return id;
}

// A null or empty list still queues the request, with "type=" and nothing after it.
int GetRegistrationMessages(const DirectText& messageTypes) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"params", "type=" + DirectEncodedList(messageTypes)}};
  DirectQueue(18, id);
  return id;
}

int GetOptionalRegistrationFields(const DirectText& screenTypes) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"params", "screenType=" + DirectEncodedList(screenTypes)}};
  DirectQueue(19, id);
  return id;
}

int GetHalvexDisabledMessagePrivate() {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"params", "type=13"}};
  DirectQueue(50, id);
  return id;
}

// The text is encoded as one value and not split at commas, unlike the lists of
// GetRegistrationMessages.
int GetLogoMessagesPrivate(const DirectText& messageType) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"params", "messageType=" + DirectEncode(DirectValue(messageType))}};
  DirectQueue(20, id);
  return id;
}

// Does not start the core, so it returns -1 when there is no controller yet. The ids go as one
// unencoded text, {"7", "9"} as "7,9".
int GetTorrikIdsPrivate(const std::vector<std::string>& userIds) {
  const int id = DirectTakeId(false);
  if (id < 0) return id;
  GetRequestParams() = {{"zentariIds", DirectJoin(userIds)}};
  DirectQueue(70, id);
  return id;
}

// Null arguments arrive as empty texts here and in the two functions below, not as JSON null.
int TorrikGetUser(const DirectText& application, const DirectText& applicationUserId) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"application", DirectValue(application)},
                        {"applicationUserId", DirectValue(applicationUserId)}};
  DirectQueue(54, id);
  return id;
}

int TorrikPostUser(const DirectText& application, const DirectText& applicationUserId,
                   const DirectText& authMethod, const DirectText& authParams) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"application", DirectValue(application)},
                        {"applicationUserId", DirectValue(applicationUserId)},
                        {"authMethod", DirectValue(authMethod)},
                        {"authParams", DirectValue(authParams)}};
  DirectQueue(55, id);
  return id;
}

// The first id goes out as "zentariUserId" and the second as "torrikUserId". Both have the same
// type, so the compiler will not notice if a caller swaps them.
int TorrikGetToken(const DirectText& userId, const DirectText& torrikUserId, const DirectText& authMethod,
                   const DirectText& authParams) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"zentariUserId", DirectValue(userId)},
                        {"torrikUserId", DirectValue(torrikUserId)},
                        {"authMethod", DirectValue(authMethod)},
                        {"authParams", DirectValue(authParams)}};
  DirectQueue(57, id);
  return id;
}

// The ids stay a JSON array inside the posted body; GetRequestParams() is not touched.
int IsAppUserPrivate(const std::vector<std::string>& userIds) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  nlohmann::json body = DirectBaseBody();
  body["productId"] = std::to_string(GetCoreUserInfo() ? GetCoreUserInfo()->m_iAppProdId : 0);
  body["uids"] = userIds;
  DirectPostBody(body);
  DirectQueue(39, id);
  return id;
}

int GetUserProfilePrivate(const DirectText& accountId) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  GetRequestParams() = {{"velmarId", accountId ? nlohmann::json(*accountId) : nlohmann::json()}};
  DirectQueue(40, id);
  return id;
}

// Queues the change first and then adjusts the cached record without waiting for the answer. The
// later returns only end the cache work, so the request goes out whichever of them is taken.
int ChangeUserProfile(const IdentityUserProfile& profile) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  const DirectText uid = info ? info->m_QZUID : std::nullopt;
  nlohmann::json body = DirectBaseBody();
  body["uid"] = DirectValue(uid);
  body["authToken"] = IdentityModuleGetAuthToken().value_or(std::string());
  // Only fields that are set enter the body: an empty name is sent, a missing one is not.
  if (profile.first_name) body["firstName"] = *profile.first_name;
  if (profile.last_name) body["lastName"] = *profile.last_name;
  // A gender of 2 is left out of the body, 0 gives "male" and any other value gives "female".
  if (profile.gender != 2) body["gender"] = profile.gender == 0 ? "male" : "female";
  if (profile.mobileNumber) body["mobileNumber"] = *profile.mobileNumber;
  // 0 leaves the switch out, 2 sends "1" for the real name and other values send "0". The cache
  // update below reads the same codes, so a new code has to be handled in both places.
  if (profile.useRealnameAsDisplayname != 0)
    body["displayNameSwitch"] = profile.useRealnameAsDisplayname == 2 ? "1" : "0";
  DirectPostBody(body);
  DirectQueue(41, id);

  // The cached record of the current user follows at once.
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  const auto users = cache.getBasicUserInfoWithZentariIds({DirectValue(uid)});
  // No record, or a null entry, means there is nothing to adjust; the request is already queued,
  // so its id is still the result.
  if (users.empty() || !users.front()) return id;
  const std::shared_ptr<SocialUser>& user = users.front();
  // The profile cache is cleared by velmarId, which the record may lack. This happens for every
  // kind of change, a new mobile number as much as a new name.
  if (user->velmarId) cache.clearUserProfileCacheWithVelmarId(*user->velmarId);
  // A name the caller leaves alone comes from the cached record: a new first name "Ann" with a
  // cached last name "Lee" gives "Ann Lee". A name missing on both sides counts as empty, and the
  // joining space stays.
  const std::string first =
      profile.first_name ? *profile.first_name : user->first_name.value_or(std::string());
  const std::string last = profile.last_name ? *profile.last_name : user->last_name.value_or(std::string());
  const std::string fullName = first + " " + last;
  const int choice = profile.useRealnameAsDisplayname;
  if (choice == 0 && !profile.first_name && !profile.last_name) return id;
  // Only choices 1 and 2 change the display name, to the username or to the full name. Comparing
  // first avoids a cache update when the name already matches.
  if (choice == 1 && user->displayname() != user->username) {
    user->setDisplayname(user->username);
    cache.updateBasicUserInfoWithSocialUsers({user});
  } else if (choice == 2 && user->displayname() != fullName) {
    user->setDisplayname(fullName);
    cache.updateBasicUserInfoWithSocialUsers({user});
  }
  return id;
}

int GetPostStoryPrivacySettings() {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  // The uid is JSON null when there is no user info or it holds no user id.
  GetRequestParams() = {{"uid", info && info->m_QZUID ? nlohmann::json(*info->m_QZUID) : nlohmann::json()}};
  DirectQueue(48, id);
  return id;
}

int ChangePostStoryPrivacySettings(const nlohmann::json& settings) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json entries = nlohmann::json::array();
  // Only the JSON value true counts as on; the number 1 or the text "true" gives "0". Settings
  // that are not an object leave the list empty.
  if (settings.is_object())
    for (auto it = settings.begin(); it != settings.end(); ++it)
      entries.push_back({{"categoryLabel", it.key()}, {"status", it.value() == true ? "1" : "0"}});
  // Built without DirectBaseBody, so this body carries neither "clientApiVersion" nor "hwId".
  const nlohmann::json body = {{"userId", info ? info->m_QZUID.value_or(std::string()) : std::string()},
                               {"feedsPrivacyData", entries}};
  GetRequestParams() = {{"params", body.dump()}};
  DirectQueue(49, id);
  return id;
}

int GetZentariIdsPrivate(const std::vector<std::string>& accountIds) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  nlohmann::json body = DirectBaseBody();
  body["velmarIds"] = accountIds;
  DirectPostBody(body);
  DirectQueue(51, id);
  return id;
}

// Everything sent comes from the user info; without it the sell id is "0" and the user and build
// are empty texts.
int SetOwnedGamePrivate() {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json body = DirectBaseBody();
  body["uid"] = info ? info->m_QZUID.value_or(std::string()) : std::string();
  body["sellId"] = std::to_string(info ? info->m_iAppSellId : 0);
  body["buildId"] = info ? info->m_AppVersion.value_or(std::string()) : std::string();
  GetRequestParams() = {{"params", body.dump()}};
  DirectQueue(47, id);
  return id;
}

int InviteFacebookFriend(const DirectText& friendId, const DirectText& templateTypeCode,
                         const nlohmann::json& overrideValues) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  // friendsIdsQ() files the friend under the request id as text, "7" for id 7, so that invitations
  // pending together each keep their own friend.
  if (Social_Info* social = GetSocialInfo()) {
    social->setRequestId(id);
    social->setFriendId(DirectValue(friendId));
    social->friendsIdsQ()[std::to_string(id)] = DirectValue(friendId);
  }
  QRLNLog("Requesting for message post on friend(" + DirectValue(friendId) +
          ")'s wall. Request Id: " + std::to_string(id));
  nlohmann::json body = DirectBaseBody();
  body["sellId"] = std::to_string(info ? info->m_iAppSellId : 0);
  body["templateTypeCode"] = DirectValue(templateTypeCode);
  body["language"] = info ? info->m_LangCode.value_or(std::string()) : std::string();
  // The key is left out when there are no overrides, whereas SendPushNotification sends an empty
  // list in that case.
  if (overrideValues.is_object() && !overrideValues.empty())
    body["overrideValues"] = DirectNameValueList(overrideValues);
  DirectPostBody(body);
  DirectQueue(68, id);
  return id;
}

int SendPushNotification(const DirectText& targetUserId, const DirectText& templateCode,
                         const nlohmann::json& overrideValues, const nlohmann::json& customParams) {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  // Only a null target stops here; an empty text goes on to be sent. No state is queued on this
  // path.
  if (!targetUserId) {
    // The answer frees the id once delivered.
    PostDelayedEvent(90, id, nullptr, true);
    return id;
  }
  CoreUserInfo* info = GetCoreUserInfo();
  const int sellId = info ? info->m_iAppSellId : 0;
  const std::string uid = info ? info->m_QZUID.value_or(std::string()) : std::string();
  nlohmann::json body = DirectBaseBody();
  body["sellId"] = std::to_string(sellId);
  body["productId"] = std::to_string(info ? info->m_iAppProdId : 0);
  body["uid"] = uid;
  body["language"] = info ? info->m_LangCode.value_or(std::string()) : std::string();
  body["templateCode"] = DirectValue(templateCode);
  body["targetUserId"] = *targetUserId;
  // The token is present only for a logged-in user, while ChangeUserProfile sends the key in
  // either case, empty if there is no token.
  if (IdentityModuleIsLoggedIn()) body["authToken"] = IdentityModuleGetAuthToken().value_or(std::string());
  // The input is the sell id, the sender and the target, joined in this order without separators:
  // 12, "34" and "56" give HexString("123456"). The same values stand in the body, so keep the two
  // in step.
  body["verificationCode"] = HexString(std::to_string(sellId) + uid + *targetUserId);
  body["overrideValues"] = DirectNameValueList(overrideValues);
  nlohmann::json custom = nlohmann::json::array();
  // DirectNameValueList does not fit here, because names get a prefix and both sides are escaped.
  // Before escaping, {"level": 3} becomes the name "custom_level" with the value "3". Strings are
  // taken directly, since dump() would put quotes around them.
  if (customParams.is_object())
    for (auto it = customParams.begin(); it != customParams.end(); ++it)
      custom.push_back({{"name", PercentEscapeAll("custom_" + it.key())},
                        {"value", PercentEscapeAll(it.value().is_string() ? it.value().get<std::string>()
                                                                         : it.value().dump())}});
  body["customMessages"] = custom;
  DirectPostBody(body);
  DirectQueue(75, id);
  return id;
}

bool IsFacebookConnected() {
  Social_Info* social = GetSocialInfo();
  return social && social->isConnected();
}

int FacebookLogin() {
  const int id = DirectTakeId(true);
  if (id < 0) return id;
  Social_Info* social = GetSocialInfo();
  if (!social) {
    // Without a social session there is nothing to sign in with: the caller hears so under
    // its id, after it holds it.
    PostDelayedEvent(Event_FBLoginError, id, MakeErrorDictionary("Facebook Connection Error", "", "-1003", "", ""),
                     true);
    return id;
  }
  // Stored before the paths divide, so that a login which has to wait for the director still has
  // its request id in the session.
  social->setFbLoginRequestId(id);
  if (!social->mFacebookAgent) {
    CoreUserInfo* info = GetCoreUserInfo();
    if (!info || !info->m_FacebookAppId || info->m_FacebookAppId->empty()) {
      // The director's reply brings the application id and resumes the login.
      SetFacebookLoginPending(true);
      CoreController* controller = GetCoreController();
      // The director request gets an id of its own, apart from the login's, and is queued only if
      // isHWIDReqInQ() reports none waiting.
      if (!controller->isHWIDReqInQ()) DirectQueue(8, controller->getNextRequestId());
      return id;
    }
    // initSocial has to leave mFacebookAgent set, because fbLogin is called on it below without
    // another test.
    social->initSocial(*info->m_FacebookAppId);
  } else {
    // The login starts right now, so the pending mark is cleared; otherwise the director's reply
    // could start it again.
    SetFacebookLoginPending(false);
  }
  social->mFacebookAgent->fbLogin();
  return id;
}

int ShowMoreGames(const DirectText& context) {
  CheckMTXController();
  // Registered before VXGEnter, so the gallery has its callback from the moment it opens. It is
  // set even if no id can be taken afterwards.
  VXGSetClientCallback(MoreGamesCallback);
  // The core was started above, so it is not asked for again.
  const int id = DirectTakeId(false);
  if (id < 0) return id;
  CoreUserInfo* info = GetCoreUserInfo();
  VXGEnter(id, info ? info->m_iHWID : 0, info ? info->m_iAppProdId : 0, info ? info->m_iAppSellId : 0,
           info ? info->m_LangCode.value_or(std::string()) : std::string(),
           info ? info->m_AppVersion.value_or(std::string()) : std::string(), info ? info->m_iVXGId : 0,
           DirectValue(context));
  return id;
}

// One matching id is enough: for a game with sell id 5 and product id 9, both (5, 1) and (2, 9)
// match. Without user info no game counts as the current one.
bool IsCurrentGame(int sellId, int productId) {
  CoreUserInfo* info = GetCoreUserInfo();
  return info && (sellId == info->m_iAppSellId || productId == info->m_iAppProdId);
}

bool CanOpenGame(int sellId, int productId) {
  if (sellId < 1 || productId < 1) return false;
  return CanOpenExternalURL(GameLink(sellId)) || CanOpenExternalURL(GameLink(productId));
}

// Has no leading "?" or "&": LaunchGameFromFeed puts "?" in front, while the challenge links put
// "&" because their query has already begun. The source text is encoded here, so callers pass it
// raw.
std::string GameLaunchQuery(const std::string& sourceUI) {
  CoreUserInfo* info = GetCoreUserInfo();
  return "halvexLaunch=true&halvexLaunchSourceAppProdId=" + std::to_string(info ? info->m_iAppProdId : 0) +
         "&halvexLaunchSourceUI=" + DirectEncode(sourceUI);
}

bool LaunchGameFromFeed(int sellId, int productId, const DirectText& sourceUI, const DirectText& extraQuery) {
  CheckMTXController();
  if (sellId < 0) sellId = GetCoreUserInfo() ? GetCoreUserInfo()->m_iAppSellId : 0;
  if (productId < 0) productId = GetCoreUserInfo() ? GetCoreUserInfo()->m_iAppProdId : 0;
  // The extra query is appended as given, so its values must already be encoded. One that is set
  // but empty still adds the "&".
  const std::string tail =
      "?" + GameLaunchQuery(DirectValue(sourceUI)) + (extraQuery ? "&" + *extraQuery : "");
  // The product link is tried only when the sell link fails. No event reports a failure here; the
  // return value tells it.
  if (HandleLaunchURL(GameLink(sellId) + tail)) return true;
  return HandleLaunchURL(GameLink(productId) + tail);
}

namespace {

// Shared end of the two challenge links: this game hears the link at once, another game
// is opened (by sell id, else by product id), one that cannot be opened is reported.
bool DirectChallengeLinks(int sellId, int productId, const std::string& sellLink,
                          const std::string& productLink, int doneEvent, int errorEvent) {
  // The sell id is compared first and decides which link the listener receives. Without user info
  // neither comparison can match, so the links go to HandleLaunchURL.
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && sellId == info->m_iAppSellId) {
    SendEventToGameListener(doneEvent, 0, sellLink);
    return true;
  }
  if (info && productId == info->m_iAppProdId) {
    SendEventToGameListener(doneEvent, 0, productLink);
    return true;
  }
  // A successful launch sends no event. If both links fail, the listener gets errorEvent with the
  // product link; the result is true on every path, so callers can't read the failure from it.
  if (HandleLaunchURL(sellLink) || HandleLaunchURL(productLink)) return true;
  SendEventToGameListener(errorEvent, 0, productLink);
  return true;
}

}  // namespace

bool InitiateChallenge(const DirectText& initiatorUserId, const DirectText& targetUserId, int sellId,
                       int productId, const DirectText& sourceUI) {
  CheckMTXController();
  // These ids are settled before the links are built. With user info present, one negative id is
  // enough to make the challenge land in this game, since DirectChallengeLinks accepts a match on
  // either id.
  if (sellId < 0) sellId = GetCoreUserInfo() ? GetCoreUserInfo()->m_iAppSellId : 0;
  if (productId < 0) productId = GetCoreUserInfo() ? GetCoreUserInfo()->m_iAppProdId : 0;
  const std::string tail = "halvex/initiateChallenge/?targetUid=" + DirectEncode(DirectValue(targetUserId)) +
                           "&initiatorUid=" + DirectEncode(DirectValue(initiatorUserId)) + "&" +
                           GameLaunchQuery(DirectValue(sourceUI));
  return DirectChallengeLinks(sellId, productId, GameLink(sellId) + tail, GameLink(productId) + tail, 142,
                              143);
}

bool AcceptChallenge(const DirectText& challengeQuery, int sellId, int productId,
                     const DirectText& sourceUI) {
  CheckMTXController();
  // The caller's query follows "://" directly, so it must bring its own path and "?"; only "&" and
  // the launch query are added. Negative ids are not replaced in this function, unlike in
  // InitiateChallenge.
  const std::string tail = DirectValue(challengeQuery) + "&" + GameLaunchQuery(DirectValue(sourceUI));
  return DirectChallengeLinks(sellId, productId, GameLink(sellId) + tail, GameLink(productId) + tail, 144,
                              145);
}
