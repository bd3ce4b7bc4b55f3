// The data layer's event callback: every result under listener 2 becomes a data-layer
// name and result for the data manager, after the manager's own state is updated and
// any follow-up requests (avatars, app-user checks, owned games, game info) are started.
#include <cstdio>
#include <set>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace {

using json = nlohmann::json;

// Falls back to one shared null value when data is not an object or lacks the key, so lookups can
// be made on any shape of answer without throwing. The result otherwise points into data and is
// valid only as long as data is.
const json& member(const json& data, const char* key) {
  static const json none;
  if (!data.is_object()) return none;
  auto it = data.find(key);
  return it == data.end() ? none : *it;
}

// A missing key, or a value that is not an array, gives an empty array. The loops over the result
// then run zero times, and a handler with a malformed answer still reaches its report.
const json& list(const json& data, const char* key) {
  static const json empty = json::array();
  const json& v = member(data, key);
  return v.is_array() ? v : empty;
}

// Missing and null both give nullopt. A value that is not a string, such as a numeric error code,
// is turned into text by host::describe instead of being dropped.
std::optional<std::string> text(const json& data, const char* key) {
  const json& v = member(data, key);
  if (v.is_null()) return std::nullopt;
  return v.is_string() ? v.get<std::string>() : host::describe(v);
}

// fmt must hold no conversions other than %s, and at most two of them. With a single %s the second
// argument is simply ignored. A line longer than 511 characters is cut by snprintf.
void log(const char* fmt, const std::string& a, const std::string& b = std::string()) {
  char line[512];
  std::snprintf(line, sizeof line, fmt, a.c_str(), b.c_str());
  QRLNLog(line);
}

// std::any keeps the exact type it is given, so the type sent under a name is part of the contract
// with the receiver. That is why the literals below are wrapped in std::string: a bare "1" would
// be stored as a const char*.
void report(const char* name, std::any result) {
  KORVA_DataManager::getSharedInstance().handleDataLayerCallCompleted(name, result);
}

// Starts the avatars of the users whose avatar is not fetched yet.
void fetchAvatars(const std::vector<std::string>& accountIds) {
  // An empty list sends no request, so callers can pass whatever they collected without checking
  // it.
  if (accountIds.empty()) return;
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  // 110 is the event that stands for a failure of this request; handle answers it with
  // DL_LOAD_AVATARS "0".
  dm.registerRequestWithErrorCallback(
      GetAvatarsByUserIdsForListener(accountIds, KORVA_DataManager::kListenerId), 110);
}

// The input is in seconds and the formatter takes milliseconds, so 1.5 becomes 1500 before the
// cast drops any remaining fraction. A story without a date gets an empty text.
std::string createdTime(const std::optional<double>& seconds) {
  if (!seconds) return std::string();
  return host::formatDatePattern(static_cast<int64_t>(*seconds * 1000.0), "MMM dd, yyyy",
                                 host::localeIdentifier());
}

// The list may be absent or present but empty; both must be ruled out before front() is called.
std::optional<std::string> firstLink(const NewsFeed_Content& content) {
  if (!content.m_actionLinks || content.m_actionLinks->empty()) return std::nullopt;
  return content.m_actionLinks->front().m_link;
}

// A string is returned as it stands, because dump() would put quotes around it: abc would become
// "abc". Objects, arrays and numbers are serialised to JSON text.
std::optional<std::string> metadataText(const json& metadata) {
  if (metadata.is_null()) return std::nullopt;
  return metadata.is_string() ? metadata.get<std::string>() : metadata.dump();
}

// Fills the fields that news stories and challenges have in common. The feed type and mZentariId
// are left to the caller, since newsUpdates takes the id from the owner and challenges takes it
// from the actor.
std::shared_ptr<KORVA_NewsFeed> storyRecord(const NewsFeed_Content& content) {
  auto item = std::make_shared<KORVA_NewsFeed>();
  item->mUserName = content.m_title;
  item->mMessage = content.m_message;
  item->mCreatedTime = createdTime(content.m_createdDate);
  item->mPictureLink = content.m_imageUrl;
  item->mChallengeable = content.m_challengeable;
  item->mTargetLink = firstLink(content);
  item->mNewsFeedId = content.m_newsFeedId;
  item->mMetadata = metadataText(content.m_metadata);
  item->mSellId = std::to_string(content.m_sellId);
  item->mProductId = std::to_string(content.m_productId);
  return item;
}

// Entries that are not objects are skipped, so the result can be shorter than the input and its
// indexes need not match. The order is kept.
std::vector<SocialUser> users(const json& entries) {
  std::vector<SocialUser> out;
  for (const json& entry : entries)
    if (entry.is_object()) out.push_back(SocialUser::decode(entry));
  return out;
}

// The status rule of a search result with a user record.
void applyUser(KORVA_SocialUserSearchResult& result, const SocialUser& user) {
  // For values of is_friend other than 1 and 2, mFriendStatus stays as it was. That matters in
  // emailLookup, where the record is an existing contact that already carries a status.
  if (user.is_friend == 2) {
    result.mFriendStatus = KORVA_SocialUserSearchResult::kFriend;
  } else if (user.is_friend == 1) {
    result.mFriendStatus = user.velmarId == GetCurrentSocialUserForUI().velmarId
                               ? KORVA_SocialUserSearchResult::kCurrentUser
                               : KORVA_SocialUserSearchResult::kCanAdd;
  }
  result.mQZMobileId = user.qzmobileUserId;
  result.mVelmarId = user.velmarId;
}

// Either the picture is known and set now, or the user's id is added to avatars for a later
// fetchAvatars. A user with neither a fetched avatar nor a velmarId gets nothing.
void pictureOrAvatar(KORVA_SocialUserSearchResult& result, const SocialUser& user,
                     std::vector<std::string>& avatars) {
  if (user.isAvatarFetched())
    result.mPictureUrl = user.avatar->imageUrl;
  else if (user.velmarId)
    avatars.push_back(*user.velmarId);
}

// Both lists are taken by value, so sorting them leaves the order of the caller's lists alone. The
// records themselves are shared pointers and are not copied.
void reportSearch(KORVA_SearchResultList in, KORVA_SearchResultList notIn) {
  // Case is ignored, so "anna" sorts before "Bob". A missing name counts as an empty one and comes
  // first.
  auto byName = [](const auto& a, const auto& b) {
    return ::strcasecmp(a->mDisplayName.value_or("").c_str(), b->mDisplayName.value_or("").c_str()) < 0;
  };
  // The stable sort keeps entries whose names differ only in case in the order they arrived.
  std::stable_sort(in.begin(), in.end(), byName);
  std::stable_sort(notIn.begin(), notIn.end(), byName);
  report("DL_FRIENDS_SEARCH_RETRIEVED",
         KORVA_DataDictionary{{"resultInKorva", in}, {"resultNotInKorva", notIn}});
}

// A Facebook friend or Gmail contact: a user record puts it among the players.
void socialSearch(const json& entries, bool gmail) {
  KORVA_SearchResultList in, notIn;
  for (const json& entry : entries) {
    if (!entry.is_object()) continue;
    auto result = std::make_shared<KORVA_SocialUserSearchResult>();
    if (gmail) {
      const auto title = text(entry, "title");
      // An empty title counts as a missing one, so a contact with title "" and an email is listed
      // under the email.
      result->mDisplayName = title && !title->empty() ? title : text(entry, "email");
      result->mPictureUrl = text(entry, "profileIcon");
      result->mEmail = text(entry, "email");
      result->mMobileNo = text(entry, "mobileNumber");
    } else {
      result->mDisplayName = text(entry, "full_name");
      result->mPictureUrl = text(entry, "pic_square");
      result->mFacebookId = text(entry, "facebookId");
    }
    // The presence of a socialUser object alone decides the list: with it the entry goes to the
    // players and takes its status from applyUser, without it the entry can only be invited.
    const json& user = member(entry, "socialUser");
    if (user.is_object()) {
      applyUser(*result, SocialUser::decode(user));
      in.push_back(result);
    } else {
      result->mFriendStatus = KORVA_SocialUserSearchResult::kCanInvite;
      notIn.push_back(result);
    }
  }
  reportSearch(in, notIn);
}

// Every entry here is already a player, so the second list is always empty.
void userSearch(const json& entries) {
  std::vector<std::string> avatars;
  KORVA_SearchResultList in;
  for (const SocialUser& user : users(entries)) {
    auto result = std::make_shared<KORVA_SocialUserSearchResult>();
    result->mDisplayName = user.displayname();
    applyUser(*result, user);
    pictureOrAvatar(*result, user, avatars);
    in.push_back(result);
  }
  // The results are reported before the avatars are requested, so the list does not wait for the
  // pictures.
  reportSearch(in, {});
  fetchAvatars(avatars);
}

// Works in two ways. With a contacts list, the returned users are matched to contacts by email and
// the contacts' own records are updated; without one, each user becomes a new record. In the first
// case nothing is added to the lists until the loop is over, because contacts without a match must
// be listed too.
void emailLookup(const json& entries) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  std::vector<std::string> avatars;
  KORVA_SearchResultList in, notIn;
  for (const SocialUser& user : users(entries)) {
    std::shared_ptr<KORVA_SocialUserSearchResult> result;
    if (dm.contactsList) {
      // A user without an email is treated like one that matches no contact, and both are skipped.
      auto it = user.email ? dm.contactsList->find(*user.email) : dm.contactsList->end();
      if (it == dm.contactsList->end()) continue;
      // This shares the record held in contactsList, so the changes below remain visible there
      // after this call.
      result = it->second;
    } else {
      result = std::make_shared<KORVA_SocialUserSearchResult>();
      in.push_back(result);
    }
    applyUser(*result, user);
    result->mDisplayName = user.displayname();
    pictureOrAvatar(*result, user, avatars);
  }
  if (dm.contactsList) {
    // contactsOrder supplies the order of the contacts. Each of its keys must exist in
    // contactsList: operator[] would insert an empty pointer for an unknown key, and the next
    // statement dereferences it.
    for (const std::string& key : dm.contactsOrder) {
      const auto& result = (*dm.contactsList)[key];
      (result->mFriendStatus == KORVA_SocialUserSearchResult::kCanInvite ? notIn : in).push_back(result);
    }
  }
  reportSearch(in, notIn);
  fetchAvatars(avatars);
}

// Splits the friends by is_app_user: 2 goes to has, and 0 with a qzmobileUserId still has to be
// checked. The rest go to dontHave, including a 0 without an id, which cannot be checked.
void friendList(const json& data) {
  std::vector<std::string> avatars, toCheck;
  std::vector<SocialUser> has, dontHave;
  for (const SocialUser& user : users(list(data, "friendsList"))) {
    if (!user.isAvatarFetched() && user.velmarId) avatars.push_back(*user.velmarId);
    if (user.is_app_user == 0 && user.qzmobileUserId)
      toCheck.push_back(*user.qzmobileUserId);
    else
      (user.is_app_user == 2 ? has : dontHave).push_back(user);
  }
  // One unchecked friend holds back the whole report. With values 2, 1 and 0, the third friend's
  // id is sent to IsAppUserForListener and nothing is reported yet. Event 107 then requests the
  // friend list again, which leads back here through event 104; event 108 ends the wait with an
  // empty result.
  if (toCheck.empty()) {
    report("DL_FRIENDS_RETRIEVED", KORVA_DataDictionary{{"resultHas", has}, {"resultDontHave", dontHave}});
  } else {
    KORVA_DataManager::getSharedInstance().registerRequestWithErrorCallback(
        IsAppUserForListener(toCheck, KORVA_DataManager::kListenerId), 108);
  }
  fetchAvatars(avatars);
}

// A single listed user is taken even if it is the current one. Among several, the first whose id
// differs from the current user's is taken.
void ownedGames(const json& data) {
  const std::vector<SocialUser> listed = users(list(data, "userInfo"));
  // Points into listed, which must therefore stay alive and unchanged until the report is made.
  const SocialUser* chosen = nullptr;
  if (listed.size() == 1) {
    chosen = &listed.front();
  } else {
    const auto me = GetCurrentSocialUserForUI().qzmobileUserId;
    for (const SocialUser& user : listed)
      if (user.qzmobileUserId != me) {
        chosen = &user;
        break;
      }
  }
  // With no user chosen nothing is reported. A chosen user without a games list is different: that
  // is reported as an empty list.
  if (!chosen) return;
  report("DL_OWNED_GAMES_RETRIEVED", chosen->gamesOwned.value_or(std::vector<GameInfo>()));
}

void newsUpdates(const json& data) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  KORVA_NewsFeedList items;
  std::vector<std::string> avatars;
  for (const json& entry : list(data, "newsFeedData")) {
    if (!entry.is_object()) continue;
    const NewsFeed_Content content = NewsFeed_Content::decode(entry);
    auto item = storyRecord(content);
    item->mFeedType = NewsFeedTypeForCategory(content.m_categoryLabel);
    // A story without an owner gets the text "(null)" as its id, and the cache lookup below uses
    // that same text.
    item->mZentariId = content.m_owner ? *content.m_owner : std::string("(null)");
    item->mTitle = content.m_title;
    items.push_back(item);
    // Only owners already in the user cache can have their avatar requested here, as the story
    // itself is not asked for a velmarId.
    const auto owner = GetCachedUserByZentariIdForUI(item->mZentariId);
    if (owner && !owner->isAvatarFetched() && owner->velmarId && !owner->velmarId->empty())
      avatars.push_back(*owner->velmarId);
  }
  report("DL_NEWS_UPDATES_RETRIEVED", items);
  dm.fetchOwnedGames();
  fetchAvatars(avatars);
  // The pending date becomes the last update date only on this success path; the failure event 44
  // leaves both dates alone. The copy must come before the reset, or the date would be lost.
  dm.newsFeedLastUpdateDate = dm.newsFeedLastUpdateDatePending;
  dm.newsFeedLastUpdateDatePending.reset();
}

void challenges(const json& data) {
  KORVA_NewsFeedList items;
  // A request made only for the badges skips the decoding but still reports an empty list, so the
  // call completes.
  if (!KORVA_DataManager::getSharedInstance().mBadgesOnlyRequest) {
    for (const json& entry : list(data, "challengesFeedData")) {
      if (!entry.is_object()) continue;
      const NewsFeed_Content content = NewsFeed_Content::decode(entry);
      auto item = storyRecord(content);
      item->mFeedType = kNewsFeedChallenge;
      item->mZentariId = content.m_actor ? *content.m_actor : std::string("(null)");
      items.push_back(item);
    }
  }
  report("DL_NEWS_CHALLENGES_RETRIEVED", items);
}

// Returns null when the invitation holds no user object; both callers skip such an invitation.
std::shared_ptr<SocialUser> inviteUser(const json& entry) {
  const json& user = member(entry, "user");
  return user.is_object() ? std::make_shared<SocialUser>(SocialUser::decode(user)) : nullptr;
}

void receivedInvites(const json& data) {
  KORVA_NewsFeedList items;
  std::vector<std::string> avatars;
  // The same text serves every request in the list, so it is looked up once before the loop.
  const std::string body = KORVA_StringManager::getSharedInstance().getStringWithKey(
      KorvaText::KORVA_NEWS_FRIEND_REQUEST_BODY_STR);
  for (const json& entry : list(data, "invitations")) {
    auto user = inviteUser(entry);
    if (!user) continue;
    auto item = std::make_shared<KORVA_NewsFeed>();
    if (user->isAvatarFetched())
      item->mPictureLink = user->avatar->imageUrl;
    else if (user->velmarId)
      avatars.push_back(*user->velmarId);
    item->mVelmarId = user->velmarId;
    item->mUserName = user->displayname();
    item->mMessage = body;
    item->mFeedType = kNewsFeedFriendRequest;
    items.push_back(item);
  }
  report("DL_FRIENDS_RECEIVED_INVITES_RETRIEVED", items);
  fetchAvatars(avatars);
}

// Unlike received invitations, which become news feed items, these are reported as plain
// SocialUser values.
void sentInvites(const json& data) {
  std::vector<SocialUser> result;
  std::vector<std::string> avatars;
  for (const json& entry : list(data, "invitations")) {
    auto user = inviteUser(entry);
    if (!user) continue;
    result.push_back(*user);
    if (!user->isAvatarFetched() && user->velmarId) avatars.push_back(*user->velmarId);
    log("Sent Invites: Last Login: %s :: %s", user->displayname().value_or("(null)"),
        user->lastLogin ? std::to_string(*user->lastLogin) : std::string("(null)"));
  }
  report("DL_FRIENDS_SENT_INVITES_RETRIEVED", result);
  fetchAvatars(avatars);
}

void registrationMessages(const json& data) {
  const json& messages = list(data, "registrationMessagesData");
  log("Event_GetRegistrationMessagesDone, resultCode(%s)", text(data, "resultCode").value_or("(null)"));
  log("Event_GetRegistrationMessagesDone, messageArray(%s)", std::to_string(messages.size()));
  // Stays -1 when no message of type 10 is found, and that value is then logged.
  int lastId = -1;
  for (const json& entry : messages) {
    if (!entry.is_object()) continue;
    const RegistrationMessage message = RegistrationMessage::decode(entry);
    // Each message of type 10 makes its own report, and the last one's id is logged. Types 10, 4,
    // 10 with ids 5, 6, 7 give two reports and log 7.
    if (message.m_type != 10) continue;
    report("DL_FETCH_REGISTRATION_MSG", message.m_message ? std::any(*message.m_message) : std::any());
    lastId = message.m_messageId;
  }
  LogServer(80032, 18, std::to_string(lastId), 15, nullptr, host::nowWallMs());
}

void legalText(const json& data) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  const auto content = text(data, "content");
  const std::string version = text(data, "version").value_or("");
  // Keeps the part before the first slash: "webterms/3" gives "webterms". Without a slash, find
  // returns npos and substr keeps the whole text.
  const std::string name = version.substr(0, version.find('/'));
  if (data.is_object()) {
    // Two document names share mTOSText. A name that matches none of the three is not stored, but
    // its content is still reported.
    if (name == "termsandconditions" || name == "webterms")
      dm.mTOSText = content;
    else if (name == "webprivacy")
      dm.mPrivacyText = content;
  }
  report("DL_FETCH_HTML_DOCUMENT", content ? std::any(*content) : std::any());
}

// Gives an array with the error code as its one entry, or an empty array when there is no code.
// Successful saves report an empty array under the same name, so the entry is what marks a
// failure.
std::any errorCodeArray(const json& data) {
  json out = json::array();
  if (auto code = text(data, "errorCode")) out.push_back(*code);
  return out;
}

void startGameInfo() {
  GetGameInfoForListener(std::vector<std::string>{std::to_string(GetAppSellId())},
                         KORVA_DataManager::kListenerId);
}

// Success events whose result is built from their dictionary: without one they report
// nothing.
bool needsDictionary(int event) {
  // Add an event here if its result makes no sense without data. Events left out must cope with
  // null themselves, as member, list and text do.
  static const std::set<int> events = {22, 43, 79, 96, 104, 160, 174, 176, 180, 200, 228, 238, 240, 242};
  return events.count(event) != 0;
}

// A logout that fails on the server's side still ends: the player is signed out locally
// either way, and its call and request id would otherwise wait for ever. 0 for other requests.
int logoutErrorEvent(int requestId) {
  // -1 means that no logout is under way. The test for it keeps a request whose own id is -1 from
  // being taken for a logout.
  if (gUserLogoutRequestId != -1 && requestId == gUserLogoutRequestId) return 113;
  if (gFacebookLogoutRequestId != -1 && requestId == gFacebookLogoutRequestId) return 72;
  return 0;
}

void handle(int event, int requestId, const json& data) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  // May be null, so every case that touches the profile checks it first, and still sends its
  // report without one.
  KORVA_MyProfile* profile = dm.mMyProfile.get();
  // Only the report is skipped: DataLayerEventCallback still removes the pending request
  // afterwards.
  if (data.is_null() && needsDictionary(event)) return;
  switch (event) {
    case 22:
      // The receiver gets an array in both outcomes: the dictionary as its single element here,
      // and an empty array for event 23.
      report("DL_BANNER_RETRIEVED", json::array({data}));
      break;
    case 23:
      report("DL_BANNER_RETRIEVED", json::array());
      break;
    // A general failure is translated into the failure event of the request concerned, which is
    // then run through DataLayerEventCallback again. A logout is recognised first, by its request
    // id; other requests are looked up in requestIdCallbacks.
    case 37: {
      report("DL_SERVER_ERROR", std::string("0"));
      if (const int logoutError = logoutErrorEvent(requestId)) {
        // The nested call passes null data, so the failure cases must not depend on a dictionary.
        // It also does the request's cleanup, which the outer call then repeats.
        DataLayerEventCallback(logoutError, requestId, nullptr);
      } else if (dm.hasRequestIdCallbacks) {
        auto it = dm.requestIdCallbacks.find(std::to_string(requestId));
        // The event number is stored as text and is copied out before the nested call removes the
        // request. An unknown request gives 0, which has no case, so only the cleanup is done.
        const int errorEvent =
            it == dm.requestIdCallbacks.end() ? 0 : static_cast<int>(host::textToLongLong(it->second));
        DataLayerEventCallback(errorEvent, requestId, nullptr);
      }
      break;
    }
    case 57:
      // Only logouts are translated here; for other requests this event reports nothing.
      if (const int logoutError = logoutErrorEvent(requestId)) DataLayerEventCallback(logoutError, requestId, nullptr);
      break;
    case 43:
      newsUpdates(data);
      break;
    case 44:
      report("DL_NEWS_UPDATES_RETRIEVED", KORVA_NewsFeedList());
      break;
    case 48:
    case 49:
      report("DL_NEWS_STORY_DELETED", std::string(event == 48 ? "1" : "0"));
      break;
    case 68:
      report("DL_FB_LOGIN", std::string("1"));
      break;
    case 69:
    case 71:
      report("DL_FB_LOGIN", std::string("0"));
      break;
    case 70:
    case 72:
      // The id is cleared before the report, so a later failure with the same id no longer counts
      // as a logout.
      gFacebookLogoutRequestId = -1;
      report("DL_FB_LOGOUT", std::string(event == 70 ? "1" : "0"));
      break;
    case 79:
      QRLNLog("FB FRiend Done");
      socialSearch(list(data, "friendsList"), false);
      break;
    case 80:
    case 201:
    case 239:
      // The dictionary is empty, with neither of the two result keys, so a receiver must not
      // assume they are present.
      report("DL_FRIENDS_SEARCH_RETRIEVED", KORVA_DataDictionary());
      break;
    case 241:
      report("DL_FRIENDS_SEARCH_RETRIEVED",
             KORVA_DataDictionary{{"googleContactsError", std::string("YES")}});
      break;
    case 96: {
      const auto message = text(data, "message");
      report("DL_GET_TEMPLATE_MESSAGE", message ? std::any(*message) : std::any());
      break;
    }
    case 97:
      report("DL_GET_TEMPLATE_MESSAGE", std::string());
      break;
    case 98:
    case 99:
      report("DL_GET_IT_INVITE_SENT", std::string(event == 98 ? "1" : "0"));
      break;
    case 101:
    case 102:
      report("DL_ADD_FRIEND_FETCHED", std::string(event == 101 ? "1" : "0"));
      break;
    case 103:
    case 108:
      report("DL_FRIENDS_RETRIEVED", KORVA_DataDictionary());
      break;
    case 104:
      friendList(data);
      break;
    case 107:
      // The second step of the check started in friendList: the list is requested again, with 103
      // as its failure event.
      dm.registerRequestWithErrorCallback(GetFriendListForListener(false, KORVA_DataManager::kListenerId),
                                          103);
      break;
    case 109:
      // Only the player's own avatar is copied into the profile. The search stops at the first
      // user with the profile's id, whether or not that user has an avatar.
      if (profile) {
        for (const SocialUser& user : users(list(data, "userInfo")))
          if (user.qzmobileUserId == profile->qzmobileUserId) {
            if (user.avatar) dm.setUserAvatar(*user.avatar);
            break;
          }
      }
      report("DL_LOAD_AVATARS", std::string("1"));
      break;
    case 110:
      report("DL_LOAD_AVATARS", std::string("0"));
      break;
    case 112:
    case 113:
      gUserLogoutRequestId = -1;
      // Both outcomes report "1", because the player is signed out locally even when the server's
      // side failed.
      report("DL_USER_LOGOUT", std::string("1"));
      break;
    case 119:
    case 120:
      // Both values lead on to the game info request; the "0" of events 121 and 122 does not.
      report("DL_AUTO_LOGIN", std::string(event == 119 ? "1" : "2"));
      startGameInfo();
      break;
    case 121: {
      report("DL_AUTO_LOGIN", std::string("0"));
      const KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
      KORVA_PopupMessageManager::getSharedInstance().showPopupErrorMessage(
          texts.getStringWithKey(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
          texts.getStringWithKey(KorvaText::KORVA_ERROR_AUTO_LOGIN_STR), nullptr,
          texts.getStringWithKey(KorvaText::KORVA_NEWS_DISMISS_STR), std::nullopt, 1, true);
      break;
    }
    case 122:
      report("DL_AUTO_LOGIN", std::string("0"));
      break;
    case 148:
      report("DL_FACEBOOK_INVITE", std::string("1"));
      break;
    case 149:
    case 150:
      report("DL_FACEBOOK_INVITE", std::string("0"));
      break;
    case 160:
      challenges(data);
      break;
    case 161:
      report("DL_NEWS_CHALLENGES_RETRIEVED", KORVA_NewsFeedList());
      break;
    case 172:
    case 173: {
      const json& messages = member(data, "logoMessagesData");
      report("DL_GET_LOGO_MESSAGE", messages.is_null() ? std::any() : std::any(messages));
      break;
    }
    case 174:
      sentInvites(data);
      break;
    case 175:
      report("DL_FRIENDS_SENT_INVITES_RETRIEVED", std::vector<SocialUser>());
      break;
    case 176:
      receivedInvites(data);
      break;
    case 177:
      report("DL_FRIENDS_RECEIVED_INVITES_RETRIEVED", KORVA_NewsFeedList());
      break;
    case 178:
      // The new value is written to the profile before the report, which itself carries only an
      // empty array. Receivers have to read the setting from the profile.
      if (profile && member(data, "status").is_object())
        profile->emailDiscoverable =
            IdentityEmailOptInStatus::decode(member(data, "status")).discoverableByEmail;
      report("DL_EMAIL_DISCOVERABLE_RETRIEVED", json::array());
      break;
    case 179:
      report("DL_EMAIL_DISCOVERABLE_RETRIEVED", json::array());
      break;
    case 180:
      ownedGames(data);
      break;
    case 181:
      report("DL_OWNED_GAMES_RETRIEVED", std::vector<GameInfo>());
      break;
    case 184:
      if (profile && !member(data, "privacySetting").is_null())
        profile->setPrivacy(dm.translatePrivacyFromDataLayer(host::intValue(member(data, "privacySetting"))));
      report("DL_PROFILE_PRIVACY_RETRIEVED", json::array());
      break;
    case 185:
      report("DL_PROFILE_PRIVACY_RETRIEVED", json::array());
      break;
    case 200:
      userSearch(list(data, "userInfo"));
      break;
    case 204: {
      json out = json::array();
      // Any data at all is reported as a password failure, whatever it contains; only null gives
      // the empty array.
      if (!data.is_null()) out.push_back("passwordFailure");
      report("DL_SAVE_SETTIGNS_RETRIEVED", out);
      break;
    }
    case 205:
    case 226:
    case 234:
    case 236:
    case 246:
    case 252:
    case 266:
    case 294:
      report("DL_SAVE_SETTIGNS_RETRIEVED", json::array());
      break;
    case 227:
    case 235:
    case 237:
    case 247:
    case 253:
    case 267:
    case 295:
      log("Results: %s", host::describe(data));
      report("DL_SAVE_SETTIGNS_RETRIEVED", errorCodeArray(data));
      break;
    case 206:
      report("DL_FETCH_HTML_DOCUMENT", std::string());
      break;
    case 207:
      legalText(data);
      break;
    case 208:
      dm.resetUpdateDates();
      report("DL_ACCEPT_FRIEND_FETCHED", std::string("1"));
      break;
    case 209:
      report("DL_ACCEPT_FRIEND_FETCHED", std::string("0"));
      break;
    case 210:
    case 211:
      report("DL_REJECT_FRIEND_FETCHED", std::string(event == 210 ? "1" : "0"));
      break;
    case 212:
    case 213:
      // The stories go only when the deletion succeeded, and this must run before the id is reset
      // below. The reset happens in both outcomes, so a later deletion does not pick up this id.
      if (event == 212 && dm.mDeleteFriendZentariId) DeleteNewsFeedsFromUser(dm.mDeleteFriendZentariId);
      dm.resetDeleteFriendZentariId();
      report("DL_DELETE_FRIEND_FETCHED", std::string(event == 212 ? "1" : "0"));
      break;
    case 216:
    case 217:
      report("DL_USER_BLOCKED", std::string(event == 216 ? "1" : "0"));
      break;
    case 224:
      if (profile) {
        const auto optin = text(data, "facebookOptin");
        // "EVERYONE" gives 2 and "NO_ONE" gives 1. A missing or different text gives 0, the value
        // that the failure event 225 also sets.
        profile->facebookDiscoverable = optin == "EVERYONE" ? 2 : optin == "NO_ONE" ? 1 : 0;
      }
      report("DL_FACEBOOK_DISCOVERABLE_RETRIEVED", json::array());
      break;
    case 225:
      if (profile) profile->facebookDiscoverable = 0;
      report("DL_FACEBOOK_DISCOVERABLE_RETRIEVED", json::array());
      break;
    case 228: {
      const json& gallery = member(data, "gallery");
      // An answer without a gallery object clears the gallery held so far. The failure event 229
      // reports an empty pointer but leaves the held gallery in place.
      dm.avatarGallery = gallery.is_object()
                             ? std::make_shared<IdentityAvatarGallery>(IdentityAvatarGallery::decode(gallery))
                             : nullptr;
      report("DL_AVATAR_GALLERY_RETRIEVED", dm.avatarGallery);
      break;
    }
    case 229:
      report("DL_AVATAR_GALLERY_RETRIEVED", std::shared_ptr<IdentityAvatarGallery>());
      break;
    case 238:
      emailLookup(list(data, "registeredUsersData"));
      break;
    case 240:
      socialSearch(list(data, "contactsList"), true);
      break;
    case 242:
      registrationMessages(data);
      break;
    case 243:
      log("GetRegistrationMessagesError, resultCode(%s)", text(data, "errorCode").value_or("(null)"));
      LogServer(80032, 18, "", 15, nullptr, host::nowWallMs());
      // Completed with an empty text, as every other failure completes its call.
      report("DL_FETCH_REGISTRATION_MSG", std::string());
      break;
    case 248:
    case 249:
      report("DL_USER_RERPORTED", std::string(event == 248 ? "1" : "0"));
      break;
    case 250: {
      const auto listed = users(list(data, "userInfo"));
      // Only the first user is looked at. If it has no profile, the one already held is reported
      // unchanged, as in the failure event 251.
      if (!listed.empty() && listed.front().profile()) dm.setProfileData(*listed.front().profile());
      report("DL_USER_PROFILE_RETRIEVED", dm.mMyProfile);
      break;
    }
    case 251:
      report("DL_USER_PROFILE_RETRIEVED", dm.mMyProfile);
      break;
    case 292:
      if (profile && data.is_object()) {
        profile->scoresNewsEnabled = host::boolValue(member(data, "halvex_score"));
        profile->achievementsNewsEnabled = host::boolValue(member(data, "halvex_achievement"));
        profile->gamesPlayedNewsEnabled = host::boolValue(member(data, "halvex_gameplay"));
      }
      report("DL_NEWS_AUTOPOST_RETRIEVED", json::array());
      break;
    case 293:
      report("DL_NEWS_AUTOPOST_RETRIEVED", json::array());
      break;
    case 298: {
      std::any message;
      const json& messages = list(data, "registrationMessagesData");
      // Takes the first message whatever its type, unlike registrationMessages, which looks for
      // type 10. Without a usable text the result is an empty std::any.
      if (!messages.empty() && messages.front().is_object()) {
        const auto first = RegistrationMessage::decode(messages.front()).m_message;
        if (first) message = *first;
      }
      report("DL_FETCH_HALVEX_DISABLED_MSG", message);
      break;
    }
    case 299:
      // Completed with an empty text, as every other failure completes its call.
      report("DL_FETCH_HALVEX_DISABLED_MSG", std::string());
      break;
    default:
      break;
  }
}

}  // namespace

// The event is handled while its request is still registered, because event 37 needs the
// registration to find the failure event. The cleanup then runs for every event, including those
// that have no case.
void DataLayerEventCallback(int event, int requestId, const nlohmann::json& data) {
  handle(event, requestId, data);
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  dm.removePendingRequest(requestId);
  ErrorMessageLog& messages = ErrorMessageLog::getInstance();
  // A server message kept for this request is delivered once, after the normal result. It is
  // removed before the report, so when event 37 has made a nested call, that call delivers it and
  // the outer one finds nothing.
  if (auto message = messages.getMessage(requestId)) {
    messages.removeMessage(requestId);
    report("DL_CUSTOM_SERVER_ERROR_MSG",
           KORVA_DataDictionary{{"userMessage", *message}, {"requestId", requestId}});
  }
}
