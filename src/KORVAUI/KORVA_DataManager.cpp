/*
 * Turns the overlay's data requests into batches and tells the screens when a batch is complete. A
 * fetch method records one call per awaited answer under a shared batch number, then starts the
 * core requests for the manager's listener. An answer enters through handleDataLayerCallCompleted,
 * which maps its data-layer name to a function name and completes the pending calls of that name.
 * Once no call of a batch is open, one notification goes out with the results keyed by function
 * name. The call list and the request bookkeeping are used without locks, on the main thread.
 */
#include "KORVAUI/KORVA_DataManager.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/addressbook/AddressBook.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/uikit/Application.h"

// -1 means that no such logout has been started. cancelAllPendingNetworkRequests compares pending
// ids with these two so that a running logout is not cut off.
int gFacebookLogoutRequestId = -1;
int gUserLogoutRequestId = -1;

namespace {

// The position in this table is the type number passed to newBatch, so a name inserted in the
// middle would shift the notifications after it. For example, type 6 posts
// DM_MY_FRIENDS_DATA_RETRIEVED and type 40, the last, posts DM_GET_IT_INVITE_SENT.
constexpr const char* kNotificationNames[] = {"DM_NEWS_UPDATES_DATA_RETRIEVED",
                                              "DM_NEWS_UPDATES_RETRIEVED",
                                              "DM_BANNER_RETRIEVED",
                                              "DM_NEWS_INVITES_DATA_RETRIEVED",
                                              "DM_NEWS_CHALLENGES_RETRIEVED",
                                              "DM_FRIENDS_RECEIVED_INVITES_RETRIEVED",
                                              "DM_MY_FRIENDS_DATA_RETRIEVED",
                                              "DM_MY_FRIENDS_RETRIEVED",
                                              "DM_FRIENDS_SENT_INVITES_RETRIEVED",
                                              "DM_PROFILE_DATA_RETRIEVED",
                                              "DM_USER_PROFILE_RETRIEVED",
                                              "DM_OWNED_GAMES_RETRIEVED",
                                              "DM_AVATAR_GALLERY_RETRIEVED",
                                              "DM_PROFILE_PRIVACY_RETRIEVED",
                                              "DM_EMAIL_DISCOVERABLE_RETRIEVED",
                                              "DM_FACEBOOK_DISCOVERABLE_RETRIEVED",
                                              "DM_NEWS_AUTOPOST_RETRIEVED",
                                              "DM_SAVE_SETTINGS_RETRIEVED",
                                              "DM_FRIENDS_SEARCH_RETRIEVED",
                                              "DM_FRIENDS_GAMES_RETRIEVED",
                                              "DM_GET_TEMPLATE_MESSAGE",
                                              "DM_GET_LOGO_MESSAGE",
                                              "DM_DELETE_FRIEND_FETCHED",
                                              "DM_ADD_FRIEND_FETCHED",
                                              "DM_ACCEPT_FRIEND_FETCHED",
                                              "DM_REJECT_FRIEND_FETCHED",
                                              "DM_NEWS_STORY_DELETED",
                                              "DM_FETCH_HTML_DOCUMENT",
                                              "DM_USER_BLOCKED",
                                              "DM_USER_REPORTED",
                                              "DM_AUTO_LOGIN",
                                              "DM_FB_LOGIN",
                                              "DM_FB_LOGOUT",
                                              "DM_LOAD_AVATARS",
                                              "DM_FACEBOOK_INVITE",
                                              "DM_USER_LOGOUT",
                                              "DM_SERVER_ERROR",
                                              "DM_CUSTOM_SERVER_ERROR_MSG",
                                              "DM_FETCH_REGISTRATION_MSG",
                                              "DM_FETCH_HALVEX_DISABLED_MSG",
                                              "DM_GET_IT_INVITE_SENT"};
// Must equal the number of names above, because getNotificationTypeAsString uses it as its upper
// bound.
constexpr int kNotificationTypes = 41;

// Links the name under which a result is reported to the function name stored in a pending call.
// The right-hand texts must match those given to newBatch and addCall to the letter, colons
// included, or the call is never completed. The keys are looked up just as they are spelled here,
// DL_SAVE_SETTIGNS_RETRIEVED and DL_USER_RERPORTED among them.
const std::map<std::string, std::string>& dataLayerFunctions() {
  static const std::map<std::string, std::string> names = {
      {"DL_NEWS_UPDATES_RETRIEVED", "fetchNewsUpdates"},
      {"DL_BANNER_RETRIEVED", "fetchBanner:"},
      {"DL_NEWS_CHALLENGES_RETRIEVED", "fetchNewsChallenges"},
      {"DL_FRIENDS_SENT_INVITES_RETRIEVED", "fetchSentInvites"},
      {"DL_FRIENDS_RECEIVED_INVITES_RETRIEVED", "fetchReceivedInvites"},
      {"DL_FRIENDS_RETRIEVED", "fetchMyFriends"},
      {"DL_FRIENDS_SEARCH_RETRIEVED", "fetchSearchFriendsResult:parameters:"},
      {"DL_USER_PROFILE_RETRIEVED", "fetchUserProfile"},
      {"DL_OWNED_GAMES_RETRIEVED", "fetchOwnedGames"},
      {"DL_AVATAR_GALLERY_RETRIEVED", "fetchAvatarGallery"},
      {"DL_SAVE_SETTIGNS_RETRIEVED", "saveProfileSettings:values:"},
      {"DL_GET_TEMPLATE_MESSAGE", "fetchTemplateMessage:parameters:"},
      {"DL_GET_LOGO_MESSAGE", "fetchLogoMessage:overrideValues:"},
      {"DL_PROFILE_PRIVACY_RETRIEVED", "fetchProfilePrivacy"},
      {"DL_EMAIL_DISCOVERABLE_RETRIEVED", "fetchEmailDiscoverable"},
      {"DL_FACEBOOK_DISCOVERABLE_RETRIEVED", "fetchFBDiscoverable"},
      {"DL_NEWS_AUTOPOST_RETRIEVED", "fetchPostStoryPrivacySettings"},
      {"DL_DELETE_FRIEND_FETCHED", "deleteFriend:"},
      {"DL_ADD_FRIEND_FETCHED", "addFriend:"},
      {"DL_ACCEPT_FRIEND_FETCHED", "acceptFriend:"},
      {"DL_REJECT_FRIEND_FETCHED", "rejectFriend:"},
      {"DL_NEWS_STORY_DELETED", "deleteStory:"},
      {"DL_FETCH_HTML_DOCUMENT", "fetchDocument:"},
      {"DL_USER_BLOCKED", "blockUser:"},
      {"DL_USER_RERPORTED", "reportUser:withMessage:"},
      {"DL_AUTO_LOGIN", "notifyAutoLoginDone"},
      {"DL_FB_LOGIN", "fbLogin"},
      {"DL_FB_LOGOUT", "fbLogout"},
      {"DL_LOAD_AVATARS", "notifyAvatarsLoaded"},
      {"DL_FACEBOOK_INVITE", "inviteFacebookFriend:"},
      {"DL_USER_LOGOUT", "userLogout"},
      {"DL_SERVER_ERROR", "notifyServerError"},
      {"DL_CUSTOM_SERVER_ERROR_MSG", "notifyCustomServerErrorMessage"},
      {"DL_FETCH_REGISTRATION_MSG", "fetchRegistrationMessage"},
      {"DL_FETCH_HALVEX_DISABLED_MSG", "fetchHalvexDisabledMessage"},
      {"DL_GET_IT_INVITE_SENT", "sendGetItInvite:"}};
  return names;
}

// True for the notifications for auto login, loaded avatars, server error and custom server error.
// Their calls are standing subscriptions: they survive both a dispatch and
// cancelAllPendingNetworkRequests. The names are compared as text, so the pointer need not come
// from the table.
bool isPersistentName(const char* name) {
  for (int type : {30, 33, 36, 37})
    if (std::string(name) == kNotificationNames[type]) return true;
  return false;
}

// Text beyond 511 characters is cut, since the buffer also holds the closing zero. The arguments
// go straight to snprintf, so strings must be passed as C strings.
std::string format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

SocialText currentUserId() { return GetCurrentSocialUserForUI().qzmobileUserId; }

std::string textOrEmpty(const std::optional<std::string>& t) { return t.value_or(""); }

// Accepts a value stored as std::string or as const char*. The pointer form of any_cast gives null
// for another type instead of throwing, so a number stored as int counts as missing, just like an
// absent key.
std::optional<std::string> valueText(const KORVA_DataDictionary& values, const char* key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
  if (const auto* c = std::any_cast<const char*>(&it->second)) return std::string(*c);
  return std::nullopt;
}

// A missing text counts as false here and as 0 in textInt.
bool textBool(const std::optional<std::string>& t) { return t && host::textToBool(*t); }
int textInt(const std::optional<std::string>& t) {
  return t ? static_cast<int>(host::textToLongLong(*t)) : 0;
}

// Leaves out missing ids, so the list is empty when the one id given is missing. Equal ids are
// kept, not merged.
SocialIdList idList(std::initializer_list<SocialText> ids) {
  std::vector<std::string> out;
  for (const auto& id : ids)
    if (id) out.push_back(*id);
  return out;
}

}  // namespace

namespace {

int startFacebookLogout() { return FacebookLogoutForListener(KORVA_DataManager::kListenerId); }
int startFacebookFriends() { return GetFacebookFriendsListForListener(KORVA_DataManager::kListenerId); }
int startGoogleContacts(const SocialText& user, const SocialText& password) {
  return GetGoogleContactsForListener(user, password, KORVA_DataManager::kListenerId);
}

constexpr const char* kMoreGamesPage = "https://games.zibs.invalid/moregames";

}  // namespace

// --- Creation ---

KORVA_DataManager& KORVA_DataManager::getSharedInstance() {
  static KORVA_DataManager* instance = new KORVA_DataManager();  // lives for the process
  return *instance;
}

// Listens before the first request can be made, since requests name the same kListenerId to get
// their answers. The device type is 1 for a model name containing "iPad" and 0 for others.
KORVA_DataManager::KORVA_DataManager() {
  registerCallback();
  mDeviceType = GetDeviceModelForUI().find("iPad") != std::string::npos ? 1 : 0;
}

void KORVA_DataManager::registerCallback() { RegisterEventListener(DataLayerEventCallback, kListenerId); }

// The instance is not destroyed while the process runs, so tests clear it in place: batch numbers
// start again at 0, the logout ids go back to -1, and the constructor's two steps are repeated.
void KORVA_DataManager::resetForTesting() {
  mBatchIncrementer = 0;
  mCalls.clear();
  mMyProfile.reset();
  contactsList.reset();
  contactsOrder.clear();
  avatarGallery.reset();
  mTOSText.reset();
  mPrivacyText.reset();
  requestIdCallbacks.clear();
  hasRequestIdCallbacks = false;
  mPendingRequests.clear();
  newsFeedLastUpdateDate.reset();
  newsFeedLastUpdateDatePending.reset();
  mBadgesOnlyRequest = false;
  mDeleteFriendZentariId.reset();
  mNewsfeedsCurrentPage = 0;
  gFacebookLogoutRequestId = -1;
  gUserLogoutRequestId = -1;
  registerCallback();
  mDeviceType = GetDeviceModelForUI().find("iPad") != std::string::npos ? 1 : 0;
}

// A number outside the table gives an empty text, not null. The pointer leads to constant text,
// which is why a call record can keep it without a copy.
const char* KORVA_DataManager::getNotificationTypeAsString(int type) {
  return type >= 0 && type < kNotificationTypes ? kNotificationNames[type] : "";
}

std::optional<std::string> KORVA_DataManager::getCallbackNameFromNotificationName(const std::string& name) {
  auto it = dataLayerFunctions().find(name);
  if (it == dataLayerFunctions().end()) return std::nullopt;
  return it->second;
}

// --- Batches ---

void KORVA_DataManager::addCall(const char* function, int batchId, int type) {
  mCalls.push_back(KORVA_DataCall::dataCallForFunction(function, batchId, getNotificationTypeAsString(type)));
}

// Gives the listed functions one batch number, then moves the counter on: with the counter at 4,
// two functions both get 4 and the next batch gets 5. The fetch methods call this before they
// start a request, so that even an answer that comes at once finds its call waiting.
int KORVA_DataManager::newBatch(std::initializer_list<const char*> functions, int type) {
  const int batch = mBatchIncrementer;
  for (const char* f : functions) addCall(f, batch, type);
  ++mBatchIncrementer;
  return batch;
}

// Asks for one page of 20 feed entries. With sinceLastUpdate and a known date, the milliseconds
// become seconds and 300 are taken off, so the new span overlaps the old by five minutes:
// 1,000,000,000 ms becomes 1,000,000 s and then 999,700. Without a date no lower limit is sent.
void KORVA_DataManager::startFeedRequest(int page, bool sinceLastUpdate) {
  std::optional<double> lastUpdate;
  if (sinceLastUpdate && newsFeedLastUpdateDate) lastUpdate = *newsFeedLastUpdateDate / 1000.0 - 300.0;
  started(GetUserFeedsForListener(std::nullopt, std::nullopt, true, page, 20, lastUpdate, kListenerId), 44);
  // The time of this request goes into the pending field; the date used above is left as it is.
  newsFeedLastUpdateDatePending = host::nowWallMs();
}

// The notification waits for both the feed and the player's games, in whichever order they arrive.
void KORVA_DataManager::fetchNewsUpdatesBatch() {
  newBatch({"fetchNewsUpdates", "fetchOwnedGames"}, 0);
  startFeedRequest(0, true);
  started(GetGamesOwnedForListener(idList({currentUserId()}), kListenerId), 181);
}

void KORVA_DataManager::fetchNewsUpdates() {
  newBatch({"fetchNewsUpdates"}, 1);
  startFeedRequest(0, true);
}

// Moves the page on before asking, so the first call after a reset fetches page 1. No date limit
// is passed, because further pages reach back to older entries. The notification is the one
// fetchNewsUpdatesBatch uses, but this batch has no entry for fetchOwnedGames, so an observer must
// cope with its absence.
void KORVA_DataManager::loadMoreNewsUpdates() {
  newBatch({"fetchNewsUpdates"}, 0);
  ++mNewsfeedsCurrentPage;
  startFeedRequest(mNewsfeedsCurrentPage, false);
}

void KORVA_DataManager::fetchBanner(int type) {
  newBatch({"fetchBanner:"}, 2);
  started(GetBannerForListener(type, kListenerId), 23);
}

// Waits for challenges, invites and friends together. countsOnly is stored before the requests
// start, so it is in place when their answers arrive, and it is passed inverted to the friend-list
// request.
void KORVA_DataManager::fetchNewsInvitesBatch(bool countsOnly) {
  newBatch({"fetchNewsChallenges", "fetchReceivedInvites", "fetchMyFriends"}, 3);
  mBadgesOnlyRequest = countsOnly;
  started(GetReceivedInvitesForListener(kListenerId), 177);
  started(GetFriendListForListener(!countsOnly, kListenerId), 103);
  started(GetChallengesForListener(currentUserId(), true, -1, -1, std::nullopt, kListenerId), 161);
}

// The friend list is part of the batch, so observers get the challenges and the friends in one
// notification.
void KORVA_DataManager::fetchNewsChallenges() {
  newBatch({"fetchNewsChallenges", "fetchMyFriends"}, 4);
  started(GetFriendListForListener(true, kListenerId), 103);
  started(GetChallengesForListener(std::nullopt, true, -1, -1, std::nullopt, kListenerId), 161);
}

void KORVA_DataManager::fetchReceivedInvites() {
  newBatch({"fetchReceivedInvites"}, 5);
  started(GetReceivedInvitesForListener(kListenerId), 177);
}

// Asks for a friend list with just three fields per user, where fetchMyFriends sets no such limit.
// Both record the same function name and type 6, so an answer to either completes a waiting call
// of the other, and observers see the same notification.
void KORVA_DataManager::fetchMyFriendsBatch() {
  newBatch({"fetchMyFriends"}, 6);
  SocialUserInfoRequest request;
  request.clear();
  request.username = true;
  request.qzmobileUserId = true;
  request.is_app_user = true;
  started(GetFriendListWithRequestInfoForListener(request, false, kListenerId), 103);
}

void KORVA_DataManager::fetchMyFriends() {
  newBatch({"fetchMyFriends"}, 6);
  started(GetFriendListForListener(false, kListenerId), 103);
}

void KORVA_DataManager::fetchSentInvites() {
  newBatch({"fetchSentInvites"}, 8);
  started(GetSentInvitesForListener(kListenerId), 175);
}

// Loads the profile screen of any user. The player's own profile waits for seven answers and
// another user's for two, yet both post type 9, so the settings entries are present in the
// notification just for the player's own.
void KORVA_DataManager::fetchProfileBatch(const SocialUser& user) {
  const SocialText me = currentUserId();
  // A missing id is nobody's: a user without one is never taken for the signed-in player.
  const bool own = user.qzmobileUserId && me && *user.qzmobileUserId == *me;
  if (own)
    newBatch({"fetchUserProfile", "fetchOwnedGames", "fetchAvatarGallery", "fetchProfilePrivacy",
              "fetchEmailDiscoverable", "fetchFBDiscoverable", "fetchPostStoryPrivacySettings"},
             9);
  else
    newBatch({"fetchUserProfile", "fetchOwnedGames"}, 9);
  // These five requests answer the five extra calls recorded above for the own profile. Calls and
  // requests have to stay in step: a call without its request would hold back the whole batch.
  if (own) {
    started(GetDefaultAvatarGalleryForListener(kListenerId), 229);
    started(GetProfilePrivacyForListener(kListenerId), 185);
    started(GetEmailOptInStatusForListener(kListenerId), 179);
    started(GetDiscoverableByFacebookStatusForListener(kListenerId), 225);
    started(GetPostStoryPrivacySettingsForListener(kListenerId), 293);
  }
  // mMyProfile now describes the user being viewed, who may be someone else. It is set before the
  // profile request so that setProfileData has a record to fill when the answer comes; without a
  // record it does nothing.
  setUser(user);
  started(GetUserProfileForListener(user.velmarId, kListenerId), 251);
  // Asks for the viewed user and the player in one request. A missing id is dropped, and for the
  // own profile the same id appears twice.
  started(GetGamesOwnedForListener(idList({user.qzmobileUserId, me}), kListenerId), 181);
}

void KORVA_DataManager::fetchUserProfile() {
  newBatch({"fetchUserProfile"}, 10);
  started(GetUserProfileForListener(GetCurrentSocialUserForUI().velmarId, kListenerId), 251);
}

void KORVA_DataManager::fetchOwnedGames() {
  newBatch({"fetchOwnedGames"}, 11);
  started(GetGamesOwnedForListener(idList({currentUserId()}), kListenerId), 181);
}

void KORVA_DataManager::fetchAvatarGallery() {
  newBatch({"fetchAvatarGallery"}, 12);
  started(GetDefaultAvatarGalleryForListener(kListenerId), 229);
}

void KORVA_DataManager::fetchProfilePrivacy() {
  newBatch({"fetchProfilePrivacy"}, 13);
  started(GetProfilePrivacyForListener(kListenerId), 185);
}

void KORVA_DataManager::fetchEmailDiscoverable() {
  newBatch({"fetchEmailDiscoverable"}, 14);
  started(GetEmailOptInStatusForListener(kListenerId), 179);
}

void KORVA_DataManager::fetchFBDiscoverable() {
  newBatch({"fetchFBDiscoverable"}, 15);
  started(GetDiscoverableByFacebookStatusForListener(kListenerId), 225);
}

void KORVA_DataManager::fetchPostStoryPrivacySettings() {
  newBatch({"fetchPostStoryPrivacySettings"}, 16);
  started(GetPostStoryPrivacySettingsForListener(kListenerId), 293);
}

// Saves one group of settings, chosen by type. Where a case changes the stored profile, it does so
// right away and does not wait for the server's answer. Without a profile the request is still
// sent, with missing names and mobile number and gender 2 where the case needs them.
void KORVA_DataManager::saveProfileSettings(int type, const KORVA_DataDictionary& values) {
  newBatch({"saveProfileSettings:values:"}, 17);
  KORVA_MyProfile* profile = mMyProfile.get();
  // Gathers the four fields that a profile change sends together. A case that changes one of them
  // fills the others from the stored profile, so the request carries their present values as well.
  auto userProfile = [&](SocialText first, SocialText last, SocialText mobile, int gender) {
    IdentityUserProfile p;
    p.first_name = std::move(first);
    p.last_name = std::move(last);
    p.mobileNumber = std::move(mobile);
    p.gender = gender;
    return p;
  };
  const SocialText mobile = profile ? profile->mobileNumber : std::nullopt;
  const SocialText first = profile ? profile->first_name : std::nullopt;
  const SocialText last = profile ? profile->last_name : std::nullopt;
  const int gender = profile ? profile->gender : 2;
  switch (type) {
    case 0: {
      // The typed password goes to the request only: no profile record keeps it.
      std::optional<std::string> password = valueText(values, "password");
      if (profile) profile->clearPassword();
      started(ChangePasswordForListener(password, kListenerId), 204);
      // The local copy is overwritten after the request has been started; done earlier, zeros
      // would be sent as the password.
      if (password) std::fill(password->begin(), password->end(), '\0');
      break;
    }
    case 1: {
      auto it = values.find("avatar");
      // The result is null both when the entry is absent and when it holds another type. Then the
      // stored avatar stays as it was and id 0 is sent.
      const IdentityAvatar* avatar =
          it == values.end() ? nullptr : std::any_cast<IdentityAvatar>(&it->second);
      if (avatar) setUserAvatar(*avatar);
      started(SetUserAvatarForListener(avatar ? avatar->avatarId : 0, kListenerId), 247);
      break;
    }
    case 2: {
      const SocialText newFirst = valueText(values, "firstnameType");
      const std::string newLast = valueText(values, "lastnameType").value_or("");
      if (profile) {
        // A missing first name leaves the stored one alone, though the request carries it as
        // missing. A missing last name is treated as empty text in both places.
        if (newFirst) profile->first_name = newFirst;
        profile->last_name = newLast;
      }
      started(ChangeUserProfileForListener(userProfile(newFirst, newLast, mobile, gender), kListenerId), 253);
      break;
    }
    // Sends a default-constructed profile and leaves the stored one untouched.
    case 3:
      started(ChangeUserProfileForListener(IdentityUserProfile(), kListenerId), 253);
      break;
    case 4: {
      // Reduces the entry to two values: "0", or no entry, gives 0, while "1" and "2" both give 1.
      const int newGender = textInt(valueText(values, "gender")) != 0 ? 1 : 0;
      if (profile) profile->gender = newGender;
      started(ChangeUserProfileForListener(userProfile(first, last, mobile, newGender), kListenerId), 253);
      break;
    }
    case 6: {
      const bool discoverable = textBool(valueText(values, "emailDiscoverable"));
      if (profile) profile->emailDiscoverable = discoverable;
      started(ChangeDiscoverableByEmailForListener(discoverable ? 1 : 0, kListenerId), 235);
      break;
    }
    case 7: {
      const SocialText newMobile = valueText(values, "mobile");
      // A missing entry clears the stored number too, since the optional is copied as it is.
      if (profile) profile->mobileNumber = newMobile;
      started(ChangeUserProfileForListener(userProfile(first, last, newMobile, gender), kListenerId), 253);
      break;
    }
    case 8: {
      const int privacy = textInt(valueText(values, "privacy"));
      if (profile) profile->setPrivacy(privacy);
      // The profile keeps the screen's own value, while both requests get the translated one. Two
      // requests go out here, for the profile and for the e-mail address, although the batch holds
      // a single call.
      const int translated = translatePrivacyToDataLayer(privacy);
      started(SetProfilePrivacyForListener(translated, kListenerId), 267);
      started(ChangeEmailVisibilityForListener(translated, kListenerId), 237);
      break;
    }
    case 9: {
      const int discoverable = textInt(valueText(values, "fbDiscoverable"));
      if (profile) profile->facebookDiscoverable = discoverable;
      // The stored value keeps the full number, but the request knows just on and off: 2 is sent
      // as 1, and anything else, such as 1 or 0, as 0.
      started(ChangeDiscoverableByFacebookStatusForListener(discoverable == 2 ? 1 : 0, kListenerId), 227);
      break;
    }
    case 12: {
      const SocialText scores = valueText(values, "scoresPosting");
      const SocialText achievements = valueText(values, "achievementsPosting");
      const SocialText played = valueText(values, "gamesPlayedPosting");
      if (profile) {
        profile->scoresNewsEnabled = textBool(scores);
        profile->achievementsNewsEnabled = textBool(achievements);
        profile->gamesPlayedNewsEnabled = textBool(played);
      }
      // The request passes the texts on as they came and uses JSON null for a missing one, whereas
      // the stored profile turns a missing one into false.
      nlohmann::json settings = nlohmann::json::object();
      settings["halvex_score"] = scores ? nlohmann::json(*scores) : nlohmann::json();
      settings["halvex_achievement"] = achievements ? nlohmann::json(*achievements) : nlohmann::json();
      settings["halvex_gameplay"] = played ? nlohmann::json(*played) : nlohmann::json();
      started(ChangePostStoryPrivacySettingsForListener(settings, kListenerId), 295);
      break;
    }
    default:
      break;  // no request: the call stays pending until cancelled
  }
}

// The player's name and the game's name are filled in just when the caller gives no parameters.
// Parameters that are given replace both defaults and are not merged with them, so they must be
// complete.
void KORVA_DataManager::fetchTemplateMessage(const std::optional<std::string>& templateType,
                                             const std::optional<nlohmann::json>& parameters) {
  newBatch({"fetchTemplateMessage:parameters:"}, 20);
  nlohmann::json values =
      parameters ? *parameters
                 : nlohmann::json{{"USERNAME", textOrEmpty(GetCurrentSocialUserForUI().displayname())},
                                  {"GAMENAME", textOrEmpty(GetGameNameForUI())}};
  started(GetMessageTemplateForListener(templateType, values, kListenerId), 97);
}

// A missing type selects the request that works with game tokens. Both variants are recorded as
// the same call, so observers get the same notification.
void KORVA_DataManager::fetchLogoMessage(const std::optional<std::string>& messageType,
                                         const nlohmann::json& overrideValues) {
  newBatch({"fetchLogoMessage:overrideValues:"}, 21);
  if (messageType)
    started(GetLogoMessagesForListener(messageType, overrideValues, kListenerId), 173);
  else
    started(GetLogoMessagesWithGameTokensForListener(overrideValues, kListenerId), 173);
}

// The request names the friend by velmarId, so the other id is kept aside in
// mDeleteFriendZentariId. There is one such slot, and a second deletion overwrites it.
void KORVA_DataManager::deleteFriend(const SocialUser& user) {
  newBatch({"deleteFriend:"}, 22);
  mDeleteFriendZentariId = user.qzmobileUserId;
  started(DeleteFriendForListener(user.velmarId, kListenerId), 213);
}

void KORVA_DataManager::addFriend(const KORVA_SocialUserSearchResult& result) {
  newBatch({"addFriend:"}, 23);
  // The Gmail id is tested first: a result with both ids gives 2, one with just a Facebook id
  // gives 3, and one with neither gives 1.
  const int source = result.mGmailId ? 2 : result.mFacebookId ? 3 : 1;
  started(InviteFriendForListener(result.mVelmarId, source, std::string("halvex_push_friendadd"),
                                  {{"USERNAME", textOrEmpty(GetCurrentSocialUserForUI().displayname())}},
                                  {{"SOURCE", "Halvex"}, {"LANDING_PAGE", "qzhalvex://feeds/invites"}},
                                  kListenerId),
          102);
}

// Takes the account id of the one who sent the invite, and passes the player's display name for
// the message, or empty text if there is none.
void KORVA_DataManager::acceptFriend(const std::optional<std::string>& accountId) {
  newBatch({"acceptFriend:"}, 24);
  started(AcceptInviteForListener(accountId, std::string("halvex_push_friendaccept"),
                                  {{"USERNAME", textOrEmpty(GetCurrentSocialUserForUI().displayname())}},
                                  {{"LANDING_PAGE", "qzhalvex://friends/myfriends"}}, kListenerId),
          209);
}

void KORVA_DataManager::rejectFriend(const std::optional<std::string>& accountId) {
  newBatch({"rejectFriend:"}, 25);
  LogServer(80058, 0, nullptr, 0, nullptr, host::nowWallMs());
  started(DeclineInviteForListener(accountId, kListenerId), 211);
}

void KORVA_DataManager::deleteStory(const std::optional<std::string>& newsFeedId) {
  newBatch({"deleteStory:"}, 26);
  started(DeleteStoryForListener(newsFeedId, kListenerId), 49);
}

void KORVA_DataManager::fetchDocument(const std::optional<std::string>& documentName) {
  newBatch({"fetchDocument:"}, 27);
  started(GetDocumentForListener(documentName, kListenerId), 206);
}

void KORVA_DataManager::blockUser(const std::optional<std::string>& accountId) {
  newBatch({"blockUser:"}, 28);
  started(BlockUserForListener(accountId, kListenerId), 217);
}

void KORVA_DataManager::reportUser(const std::optional<std::string>& accountId,
                                   const std::optional<std::string>& message) {
  newBatch({"reportUser:withMessage:"}, 29);
  started(ReportUserForListener(accountId, 1, message, kListenerId), 249);
}

void KORVA_DataManager::fbLogin() {
  newBatch({"fbLogin"}, 31);
  started(FacebookLoginForListener(kListenerId), 69);
}

// The id is also kept in gFacebookLogoutRequestId, which lets the logout and its pending call
// outlive cancelAllPendingNetworkRequests.
void KORVA_DataManager::fbLogout() {
  newBatch({"fbLogout"}, 32);
  gFacebookLogoutRequestId = startFacebookLogout();
  started(gFacebookLogoutRequestId, 72);
}

void KORVA_DataManager::inviteFacebookFriend(const KORVA_SocialUserSearchResult& result) {
  newBatch({"inviteFacebookFriend:"}, 34);
  started(
      InviteFacebookFriendForListener(result.mFacebookId, std::string("halvex_invite_facebook"),
                                      {{"USERNAME", textOrEmpty(GetCurrentSocialUserForUI().displayname())},
                                       {"GAMENAME", textOrEmpty(GetGameNameForUI())}},
                                      kListenerId),
      149);
}

// Logging out means logging in anonymously. The feed dates and the cached friend ids belong to the
// old player and are dropped first: with the dates kept, the next feed request would ask for news
// since the old player's last update.
void KORVA_DataManager::userLogout() {
  newBatch({"userLogout"}, 35);
  newsFeedLastUpdateDate.reset();
  newsFeedLastUpdateDatePending.reset();
  ClearCachedFriendIds();
  LogServer(80054, 15, "Manual", 15, "", host::nowWallMs());
  // The id goes into the global alone and is not handed to started as in the other methods; as
  // long as it is not -1, the pending userLogout call is spared from cancelling.
  gUserLogoutRequestId = AnonymousLoginForListener(false, true, kListenerId);
}

void KORVA_DataManager::fetchRegistrationMessage() {
  newBatch({"fetchRegistrationMessage"}, 38);
  started(GetRegistrationMessagesForListener(std::string("10,11"), kListenerId), 243);
}

void KORVA_DataManager::fetchHalvexDisabledMessage() {
  newBatch({"fetchHalvexDisabledMessage"}, 39);
  started(GetHalvexDisabledMessageForListener(kListenerId), 299);
}

// Sent as a challenge to the given user with the remaining details left empty, but recorded under
// its own function name and notification.
void KORVA_DataManager::sendGetItInvite(const std::optional<std::string>& targetUserId) {
  newBatch({"sendGetItInvite:"}, 40);
  started(SendChallengeForListener(targetUserId, std::nullopt, std::nullopt, nullptr, nullptr, kListenerId),
          99);
}

// Takes out the previous subscription before adding the new one, so at most one per function is
// kept. These calls are not removed after a dispatch, and without this step a repeated
// registration would make one event post several notifications.
void KORVA_DataManager::addPersistent(const char* function, const char* dataLayerName, int type) {
  checkAndRemoveNotification(std::string(dataLayerName));
  newBatch({function}, type);
}

void KORVA_DataManager::notifyAutoLoginDone() { addPersistent("notifyAutoLoginDone", "DL_AUTO_LOGIN", 30); }
void KORVA_DataManager::notifyAvatarsLoaded() { addPersistent("notifyAvatarsLoaded", "DL_LOAD_AVATARS", 33); }
void KORVA_DataManager::notifyServerError() { addPersistent("notifyServerError", "DL_SERVER_ERROR", 36); }
void KORVA_DataManager::notifyCustomServerErrorMessage() {
  addPersistent("notifyCustomServerErrorMessage", "DL_CUSTOM_SERVER_ERROR_MSG", 37);
}

// --- Friend search ---

void KORVA_DataManager::fetchSearchFriendsResult(int network, const nlohmann::json& parameters) {
  // The contacts of an earlier search go first, so that they are not mixed with the answers of
  // this one.
  contactsList.reset();
  contactsOrder.clear();
  // Built by hand instead of through newBatch because its size depends on the login. A signed-in
  // player's search also waits for the friend list and the sent invites, so the notification
  // carries three results; otherwise it carries the search alone.
  const int batch = mBatchIncrementer;
  addCall("fetchSearchFriendsResult:parameters:", batch, 18);
  if (IsIdentityServiceLoggedInForUI()) {
    addCall("fetchMyFriends", batch, 18);
    addCall("fetchSentInvites", batch, 18);
    started(GetFriendListForListener(true, kListenerId), 103);
    started(GetSentInvitesForListener(kListenerId), 175);
  }
  ++mBatchIncrementer;
  // Gives a missing value when the parameters are not an object, lack the key or hold something
  // other than a string there, so the lookups do not throw.
  auto parameter = [&](const char* key) -> SocialText {
    if (parameters.is_object() && parameters.contains(key) && parameters[key].is_string())
      return parameters[key].get<std::string>();
    return std::nullopt;
  };
  switch (network) {
    case 0: {
      namespace ab = host::addressbook;
      // The permission question is put just from system version 6.0 on and while it is undecided.
      // In the other cases fetchLocalContacts runs at once and deals with a refusal itself.
      if (host::uikit::systemVersionAtLeast("6.0") &&
          ab::authorizationStatus() == ab::kAuthorizationNotDetermined) {
        auto book = ab::AddressBook::create();
        if (!book) {
          // Reported like refused access, so the search does not wait behind its pop-up.
          reportSearch({}, {}, false);
          return;
        }
        host::RunLoop* loop = &host::RunLoop::main();
        book->requestAccess([loop](bool) {
          // The answer may come on any thread; the manager is only used on the main one.
          loop->performOnMain([] { KORVA_DataManager::getSharedInstance().fetchLocalContacts(); });
        });
      } else {
        fetchLocalContacts();
      }
      break;
    }
    case 1: {
      const SocialText name = parameter("username");
      // A text containing '@' is searched as an e-mail address. A missing name takes the search by
      // name.
      if (name && name->find('@') != std::string::npos)
        started(SearchUsersByEmailForListener({*name}, kListenerId), 239);
      else
        started(SearchUserForListener(name, 1, kListenerId), 201);
      break;
    }
    case 2:
      // Without a Facebook connection the login is started instead of the friend request, and the
      // search call stays pending meanwhile.
      if (IsFacebookConnectedForUI())
        started(startFacebookFriends(), 80);
      else
        started(FacebookLoginForListener(kListenerId), 69);
      break;
    case 3: {
      // The Gmail credentials go on to the core and are not kept here.
      started(startGoogleContacts(parameter("username"), parameter("password")), 241);
      break;
    }
    default:
      break;
  }
}

// Completes the search call with two lists, users who are in the service and contacts who are not.
// Empty lists complete it too, so a search that finds nothing does not leave its batch waiting.
void KORVA_DataManager::reportSearch(KORVA_SearchResultList in, KORVA_SearchResultList notIn, bool sort) {
  // Names are compared without regard to case, missing ones count as empty and come first, and
  // equal names keep their order. fetchLocalContacts passes false because its lists are empty or
  // already in address-book order.
  if (sort) {
    auto byName = [](const auto& a, const auto& b) {
      return ::strcasecmp(a->mDisplayName.value_or("").c_str(), b->mDisplayName.value_or("").c_str()) < 0;
    };
    std::stable_sort(in.begin(), in.end(), byName);
    std::stable_sort(notIn.begin(), notIn.end(), byName);
  }
  handleDataLayerCallCompleted("DL_FRIENDS_SEARCH_RETRIEVED",
                               KORVA_DataDictionary{{"resultInKorva", in}, {"resultNotInKorva", notIn}});
}

void KORVA_DataManager::fetchLocalContacts() {
  namespace ab = host::addressbook;
  std::string error;
  auto book = ab::AddressBook::create(&error);
  // Without a book, or without permission from version 6.0 on, the search ends with two empty
  // lists. Older systems are not asked for a status.
  if (!book || (host::uikit::systemVersionAtLeast("6.0") &&
                ab::authorizationStatus() != ab::kAuthorizationAuthorized)) {
    reportSearch({}, {}, false);
    return;
  }
  std::vector<ab::Person> people = book->copyArrayOfAllPeople();
  const int ordering = ab::personSortOrdering();
  // Sorting the people first fixes the order of the results, which contactsOrder then preserves;
  // contactsList itself is a map and runs by key.
  std::stable_sort(people.begin(), people.end(), [ordering](const ab::Person& a, const ab::Person& b) {
    return ab::comparePeopleByName(a, b, ordering) < 0;
  });
  if (!contactsList)
    contactsList = std::make_shared<std::map<std::string, std::shared_ptr<KORVA_SocialUserSearchResult>>>();
  contactsList->clear();
  contactsOrder.clear();
  // Keeps map and order list in step: a key enters the order list once, at its first appearance.
  // If two people share an address, the list shows one entry, at the first one's place with the
  // second one's data.
  auto put = [&](const std::string& key, const std::shared_ptr<KORVA_SocialUserSearchResult>& result) {
    // A later contact with the same key replaces the earlier one in its place.
    if (!contactsList->count(key)) contactsOrder.push_back(key);
    (*contactsList)[key] = result;
  };
  std::vector<std::string> emails;
  for (const ab::Person& person : people) {
    auto result = std::make_shared<KORVA_SocialUserSearchResult>();
    std::string name;
    if (person.firstName && !person.firstName->empty()) name = *person.firstName;
    if (person.lastName && !person.lastName->empty()) name += " " + *person.lastName;
    if (!name.empty()) result->mDisplayName = name;
    result->mFriendStatus = KORVA_SocialUserSearchResult::kCanInvite;
    if (!person.imageData.empty()) {
      result->mPictureData = person.imageData;
      result->setMPicture(host::cg::decodeImage(person.imageData.data(), person.imageData.size()));
    }
    // The first e-mail address is preferred as the key, and the first phone number is used when
    // that address is absent or empty. A person with neither is left out, since there would be no
    // way to invite them. The key also serves as the display name when no name is known.
    if (!person.emails.empty() && !person.emails.front().empty()) {
      const std::string& email = person.emails.front();
      result->mEmail = email;
      if (name.empty()) result->mDisplayName = email;
      emails.push_back(email);
      put(email, result);
    } else if (!person.phones.empty() && !person.phones.front().empty()) {
      const std::string& phone = person.phones.front();
      result->mMobileNo = phone;
      if (name.empty()) result->mDisplayName = phone;
      put(phone, result);
    }
  }
  // With at least one address the server is asked who has an account, and nothing is reported yet;
  // contactsList and contactsOrder stay filled with the candidates. Contacts with just a phone
  // number wait in them as well.
  if (!emails.empty()) {
    started(SearchUsersByEmailForListener(emails, kListenerId), 239);
    return;
  }
  // No address means nobody to look up, so the contacts are reported at once as not being in the
  // service.
  KORVA_SearchResultList notIn;
  for (const auto& key : contactsOrder) notIn.push_back((*contactsList)[key]);
  reportSearch({}, notIn, false);
}

void KORVA_DataManager::handleGoogleContactsSearchRetrieved() { reportSearch({}, {}, false); }

// --- Completion ---

void KORVA_DataManager::handleDataLayerCallCompleted(const std::string& dataLayerName,
                                                     const std::any& result) {
  // A name missing from the table is ignored without a message, so a new kind of result needs an
  // entry there.
  const std::optional<std::string> function = getCallbackNameFromNotificationName(dataLayerName);
  if (!function) return;
  std::vector<int> touched;
  // One answer completes the waiting calls of this function in any batch. With a type 3 and a type
  // 6 batch both waiting for fetchMyFriends, the friend list finishes the second, while the first
  // goes on waiting for challenges and invites.
  for (const auto& call : mCalls) {
    if (call->mFunctionName != *function) continue;
    call->mIsComplete = true;
    call->mData = result;
    touched.push_back(call->mBatchId);
    QRLNLog(format("Handle: Call: %s ::: Complete: %d", call->mFunctionName.c_str(), 1));
  }
  // Dispatching comes after the loop because it removes calls from mCalls, and observers may start
  // new ones; either would upset an iteration in progress.
  for (int batch : touched) dispatchEventIfBatchComplete(batch);
}

void KORVA_DataManager::dispatchEventIfBatchComplete(int batchId) {
  host::Notification notification;
  notification.object = this;
  std::vector<std::shared_ptr<KORVA_DataCall>> remembered;
  const char* name = nullptr;
  for (const auto& call : mCalls) {
    if (call->mBatchId != batchId) continue;
    QRLNLog(format("Dispatch: Call: %s ::: Complete: %d ::: BatchId: %d Notification: %s",
                   call->mFunctionName.c_str(), call->mIsComplete ? 1 : 0, call->mBatchId,
                   call->mNotificationName));
    // One open call is enough to hold the notification back; the answer that completes the last
    // call brings control here again.
    if (!call->mIsComplete) return;
    notification.objects[call->mFunctionName] = call->mData;  // a nil result is an empty value
    remembered.push_back(call);
    name = call->mNotificationName;
  }
  // No call carries this number any more, for example because the batch has already been
  // dispatched and removed.
  if (!name) return;
  notification.name = name;
  QRLNLog(format("Dispatching notification: %s ::: batch complete: %d", name, 1));
  host::NotificationCenter::defaultCenter().postNotification(notification);
  // Standing subscriptions stay in the list, ready for the next event of their kind.
  if (isPersistentName(name)) return;
  // The calls are removed after the observers have run, and an observer may have changed mCalls.
  // So each one is looked up again by its pointer, and one that has gone is passed over.
  for (const auto& call : remembered) {
    auto it = std::find(mCalls.begin(), mCalls.end(), call);
    if (it == mCalls.end()) continue;
    QRLNLog(format("Removing: Call: %s ::: Complete: %d ::: BatchId: %d Notification: %s",
                   call->mFunctionName.c_str(), call->mIsComplete ? 1 : 0, call->mBatchId,
                   call->mNotificationName));
    mCalls.erase(it);
  }
}

// Removes the first matching call and stops. That is enough for addPersistent, which runs this
// before each addition. A missing or unknown name changes nothing.
void KORVA_DataManager::checkAndRemoveNotification(const std::optional<std::string>& dataLayerName) {
  if (!dataLayerName) return;
  const std::optional<std::string> function = getCallbackNameFromNotificationName(*dataLayerName);
  if (!function) return;
  for (auto it = mCalls.begin(); it != mCalls.end(); ++it) {
    if ((*it)->mFunctionName != *function) continue;
    QRLNLog(format("Removing Call: %s ::: Function: %s", (*it)->mFunctionName.c_str(), function->c_str()));
    mCalls.erase(it);
    return;
  }
}

// Remembers the request as pending and stores which event stands for its failure. Both numbers are
// kept as decimal text, so request 12 with event 103 becomes "12" and "103".
void KORVA_DataManager::registerRequestWithErrorCallback(int requestId, int errorEvent) {
  mPendingRequests.insert(requestId);
  hasRequestIdCallbacks = true;
  requestIdCallbacks[std::to_string(requestId)] = std::to_string(errorEvent);
}

// Takes the id out of the pending set and leaves its entry in requestIdCallbacks. An unknown id
// has no effect.
void KORVA_DataManager::removePendingRequest(int requestId) { mPendingRequests.erase(requestId); }

void KORVA_DataManager::cancelAllPendingNetworkRequests() {
  // The loop runs over a copy, so mPendingRequests may change during a cancellation without
  // harming the iteration.
  const std::set<int> pending = mPendingRequests;
  for (int id : pending) {
    if (gFacebookLogoutRequestId != -1 && id == gFacebookLogoutRequestId) continue;
    if (gUserLogoutRequestId != -1 && id == gUserLogoutRequestId) continue;
    CancelListenerRequest(id);
  }
  // The ids of spared logouts leave the set as well; what is kept for them is the call record,
  // which the next step lets through.
  mPendingRequests.clear();
  // Drops the calls whose answers will no longer come. Left in the list, they would be completed
  // by a later answer to the same function and post a notification for an abandoned batch.
  std::erase_if(mCalls, [](const auto& call) {
    if (isPersistentName(call->mNotificationName)) return false;
    // The spared logouts still tell their observers when they end.
    if (call->mFunctionName == "userLogout" && gUserLogoutRequestId != -1) return false;
    if (call->mFunctionName == "fbLogout" && gFacebookLogoutRequestId != -1) return false;
    return true;
  });
}

// --- State ---

void KORVA_DataManager::setUser(const SocialUser& user) {
  // Replaces the whole profile, so settings stored in the previous one are gone. The avatar is
  // requested just when the new profile does not have it yet, and no batch is opened for it.
  mMyProfile = std::make_shared<KORVA_MyProfile>(user);
  if (!mMyProfile->isAvatarFetched())
    started(GetAvatarsByUserIdsForListener(idList({mMyProfile->velmarId}), kListenerId), 110);
}

// Stores a copy, so the caller's avatar need not live on. Without a profile nothing happens.
void KORVA_DataManager::setUserAvatar(const IdentityAvatar& avatar) {
  if (mMyProfile) mMyProfile->avatar = std::make_shared<IdentityAvatar>(avatar);
}

void KORVA_DataManager::setProfileData(const IdentityUserProfile& profile) {
  if (mMyProfile) mMyProfile->setProfile(std::make_shared<IdentityUserProfile>(profile));
}

// Without the dates the next feed request has no lower time limit. The counter goes up with each
// reset.
void KORVA_DataManager::resetUpdateDates() {
  ++updateDateResets_;
  newsFeedLastUpdateDate.reset();
  newsFeedLastUpdateDatePending.reset();
}

// --- Pass-through queries ---

bool KORVA_DataManager::isUserLoggedIn() const { return IsIdentityServiceLoggedInForUI(); }
bool KORVA_DataManager::isFBLoggedIn() const { return IsFacebookConnectedForUI(); }
int KORVA_DataManager::fetchNewsInvitesBadgeCount() const { return GetFriendsBadgeCounterForUI(); }
void KORVA_DataManager::resetNewsInvitesBadgeCount() { ResetNewsInvitesBadgeCountForUI(); }
int KORVA_DataManager::getChallengesBadgeCount() const { return GetChallengesBadgeCounterForUI(); }
void KORVA_DataManager::setChallengesBadgeCount(int count) { SetChallengesBadgeCounterForUI(count); }
std::optional<SocialUser> KORVA_DataManager::getUserImmediate(
    const std::optional<std::string>& userId) const {
  return GetCachedUserByZentariIdForUI(userId);
}
std::optional<SocialUser> KORVA_DataManager::getUserImmediateByVelmarId(
    const std::optional<std::string>& accountId) const {
  return GetCachedUserByVelmarIdForUI(accountId);
}
std::optional<GameInfo> KORVA_DataManager::getGameInfoImmediate(int sellId) const {
  return GetCachedGameInfoForUI(sellId);
}
std::string KORVA_DataManager::gameName() const { return GetGameNameForUI().value_or(""); }
std::string KORVA_DataManager::getCurrentLanguage() const {
  const std::string code = GetLanguageCode();
  // English stands in when the core reports no language.
  return code.empty() ? "en" : code;
}

// --- Formatting and decisions ---

std::string KORVA_DataManager::getLastLoginString(std::optional<int64_t> wallMs) const {
  if (!wallMs) return std::string();
  const int64_t now = host::nowWallMs();
  // A moment in the future, as a wrong clock can produce, gives empty text, just like a missing
  // one.
  if (*wallMs > now) return std::string();
  // Whole spans of 24 hours, not calendar days: 47 hours give 1.
  const int64_t days = (now - *wallMs) / 1000 / 86400;
  const KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
  auto with = [&](int key, const char* param, int64_t value) {
    return texts.getStringWithKeyAndData(key, param, std::to_string(value)).value_or("");
  };
  // Less than 24 hours can still cross midnight. A login at 23:00 seen at 01:00 has 0 days but two
  // different dates, so it reads as one day ago, not as today.
  if (days == 0) {
    // Both moments shifted by the zone's offset at the date, then compared by UTC day.
    const int64_t offsetMs = static_cast<int64_t>(host::timeZoneOffsetSeconds(*wallMs)) * 1000;
    const std::string dateDay = host::formatDate(*wallMs + offsetMs, "yyyy-MM-dd", true);
    const std::string nowDay = host::formatDate(now + offsetMs, "yyyy-MM-dd", true);
    if (dateDay == nowDay)
      return texts
          .getStringWithKeyAndData(KorvaText::KORVA_STRING_TODAY_WITH_DATE_STR, "%DATE%",
                                   host::formatDateStyle(*wallMs, host::DateStyle::None,
                                                         host::DateStyle::Short, host::localeIdentifier()))
          .value_or("");
    return texts.getStringWithKey(KorvaText::KORVA_STRING_ONE_DAY_AGO_STR);
  }
  if (days == 1) return texts.getStringWithKey(KorvaText::KORVA_STRING_ONE_DAY_AGO_STR);
  if (days <= 6) return with(KorvaText::KORVA_STRING_DAYS_AGO_STR, "%DAYS%", days);
  if (days <= 13) return texts.getStringWithKey(KorvaText::KORVA_STRING_ONE_WEEK_AGO_STR);
  // Integer division rounds down: 14 to 20 days give 2 weeks and 21 to 27 give 3.
  if (days <= 27) return with(KorvaText::KORVA_STRING_WEEKS_AGO_STR, "%WEEKS%", days / 7);
  // Covers 28 to 59 days, so the counted form below starts at 2 months.
  if (days <= 59) return texts.getStringWithKey(KorvaText::KORVA_STRING_ONE_MONTH_AGO_STR);
  // A month is taken as 30 days and there is no step for years: 400 days give 13 months.
  return with(KorvaText::KORVA_STRING_MONTHS_AGO_STR, "%MONTHS%", days / 30);
}

std::string KORVA_DataManager::getStringFromDate(std::optional<int64_t> wallMs) const {
  if (!wallMs) return std::string();
  return host::formatDateStyle(*wallMs, host::DateStyle::Short, host::DateStyle::Short,
                               host::localeIdentifier());
}

std::string KORVA_DataManager::getFullnameString(const SocialUser* user) {
  // A missing user, or one without either name, gives empty text; past this check, a missing first
  // name means that the last name is there.
  if (!user || (!user->first_name && !user->last_name)) return std::string();
  if (!user->first_name) return *user->last_name;
  if (!user->last_name) return *user->first_name;
  return *user->first_name + " " + *user->last_name;
}

// Chooses the action number for a game. One that can be opened gives 2 if the context is not 0 and
// the game accepts challenges, otherwise 0 for the running game and 1 for another. One that cannot
// be opened gives 0 in context 0. Elsewhere an ownsSellId result of 2 leads to 0 in context 1 and
// to 3 in further contexts, and any other result to 4.
int KORVA_DataManager::getGameActionType(int sellId, int productId, int context) const {
  const std::optional<GameInfo> info = GetCachedGameInfoForUI(sellId);
  const bool canOpen = CanOpenGameForUI(sellId, productId);
  const int owns = GetCurrentSocialUserForUI().ownsSellId(sellId);
  // A game that is not in the cache counts as not open to challenges.
  const bool challengeable = info && info->m_isChallengeable;
  const bool isThisGame = IsCurrentGameForUI(sellId, productId);
  if (canOpen) {
    if (context != 0 && challengeable) return 2;
    return isThisGame ? 0 : 1;
  }
  if (context == 0) return 0;
  if (owns == 2) return context == 1 ? 0 : 3;
  return 4;
}

std::string KORVA_DataManager::getMoreGamesLink() const {
  const std::optional<GameInfo> info = GetCachedGameInfoForUI(GetAppSellId());
  std::string link = std::string(kMoreGamesPage) + "?p=%prodid%&mc=HALVEX-CH-P1";
  // The placeholder is 8 characters long, and replace throws if find does not meet it, so the
  // template above must contain it. Product 42 gives "?p=42&mc=HALVEX-CH-P1"; a game missing from
  // the cache gives product 0.
  link.replace(link.find("%prodid%"), 8, std::to_string(info ? info->m_productId : 0));
  return link;
}

// Takes the product number from the caller, so unlike getMoreGamesLink it needs no cached game.
// The same placeholder rule applies to its template.
std::string KORVA_DataManager::getProductLink(int productId) const {
  std::string link =
      std::string(kMoreGamesPage) + "?ep=mg&p=%prodid%&mc=HALVEX_CH_NowPlaying&u1=Halvex_NowPlaying";
  link.replace(link.find("%prodid%"), 8, std::to_string(productId));
  return link;
}
