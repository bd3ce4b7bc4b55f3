#pragma once
// The social overlay's data layer. Screens ask it to fetch something and observe a "DM_"
// notification on the default notification centre; it starts the core's services under
// listener 2, hears every result through DataLayerEventCallback, and posts a batch's
// notification once every call of the batch has its result. The notification's objects
// map each call's function name ("fetchMyFriends") to its result (std::any: a text "1" /
// "0", JSON, a KORVA_NewsFeedList, a KORVA_DataDictionary, a profile ...); a nil result is
// an empty value. It also keeps the little overlay state the identity cache lacks.
#include <any>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KORVAUI/KORVA_DataCall.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "KORVAUI/KORVA_SocialUserSearchResult.h"
#include "online/social/IdentityRecords.h"
#include "online/social/SocialUser.h"

// A data-layer dictionary of records ("resultHas", "resultInKorva", "userMessage" ...).
using KORVA_DataDictionary = std::map<std::string, std::any>;

// Request ids of the outstanding Facebook and user logouts (-1 when none); cancelling
// never drops them.
extern int gFacebookLogoutRequestId;
extern int gUserLogoutRequestId;

class KORVA_DataManager {
 public:
  static constexpr int kListenerId = 2;

  static KORVA_DataManager& getSharedInstance();
  // The notification name of a type (0 to 40); any other number gives "".
  static const char* getNotificationTypeAsString(int type);
  // The function whose calls a data-layer name completes; nullopt for an unknown name.
  static std::optional<std::string> getCallbackNameFromNotificationName(const std::string& dataLayerName);

  // --- Fetch operations (each one batch) ---
  void fetchNewsUpdatesBatch();
  void fetchNewsUpdates();
  void loadMoreNewsUpdates();
  void fetchBanner(int type);
  void fetchNewsInvitesBatch(bool countsOnly);
  void fetchNewsChallenges();
  void fetchReceivedInvites();
  void fetchMyFriendsBatch();
  void fetchMyFriends();
  void fetchSentInvites();
  void fetchProfileBatch(const SocialUser& user);
  void fetchUserProfile();
  void fetchOwnedGames();
  void fetchAvatarGallery();
  void fetchProfilePrivacy();
  void fetchEmailDiscoverable();
  void fetchFBDiscoverable();
  void fetchPostStoryPrivacySettings();
  // The values are the settings screen's: texts, or an IdentityAvatar under "avatar".
  void saveProfileSettings(int type, const KORVA_DataDictionary& values);
  void fetchSearchFriendsResult(int network, const nlohmann::json& parameters);
  void fetchTemplateMessage(const std::optional<std::string>& templateType,
                            const std::optional<nlohmann::json>& parameters);
  void fetchLogoMessage(const std::optional<std::string>& messageType, const nlohmann::json& overrideValues);
  void deleteFriend(const SocialUser& user);
  void addFriend(const KORVA_SocialUserSearchResult& result);
  void acceptFriend(const std::optional<std::string>& accountId);
  void rejectFriend(const std::optional<std::string>& accountId);
  void deleteStory(const std::optional<std::string>& newsFeedId);
  void fetchDocument(const std::optional<std::string>& documentName);
  void blockUser(const std::optional<std::string>& accountId);
  void reportUser(const std::optional<std::string>& accountId, const std::optional<std::string>& message);
  void fbLogin();
  void fbLogout();
  void inviteFacebookFriend(const KORVA_SocialUserSearchResult& result);
  void userLogout();
  void fetchRegistrationMessage();
  void fetchHalvexDisabledMessage();
  void sendGetItInvite(const std::optional<std::string>& targetUserId);
  // Persistent registrations: posted again on every later result of their kind.
  void notifyAutoLoginDone();
  void notifyAvatarsLoaded();
  void notifyServerError();
  void notifyCustomServerErrorMessage();

  // Reads the device contacts and reports them, or starts their e-mail lookup.
  void fetchLocalContacts();
  void handleGoogleContactsSearchRetrieved();

  // --- Completion and bookkeeping ---
  void handleDataLayerCallCompleted(const std::string& dataLayerName, const std::any& result);
  void dispatchEventIfBatchComplete(int batchId);
  void checkAndRemoveNotification(const std::optional<std::string>& dataLayerName);
  void registerRequestWithErrorCallback(int requestId, int errorEvent);
  void removePendingRequest(int requestId);
  void cancelAllPendingNetworkRequests();

  // --- State ---
  void setUser(const SocialUser& user);
  void setUserAvatar(const IdentityAvatar& avatar);
  void setProfileData(const IdentityUserProfile& profile);
  void resetUpdateDates();
  void resetNewsfeedsCurrentPage() { mNewsfeedsCurrentPage = 0; }
  void resetDeleteFriendZentariId() { mDeleteFriendZentariId.reset(); }

  // --- Pass-through queries ---
  bool isUserLoggedIn() const;
  bool isFBLoggedIn() const;
  int fetchNewsInvitesBadgeCount() const;
  void resetNewsInvitesBadgeCount();
  int getChallengesBadgeCount() const;
  void setChallengesBadgeCount(int count);
  std::optional<SocialUser> getUserImmediate(const std::optional<std::string>& userId) const;
  std::optional<SocialUser> getUserImmediateByVelmarId(const std::optional<std::string>& accountId) const;
  std::optional<GameInfo> getGameInfoImmediate(int sellId) const;
  std::string gameName() const;
  std::string getCurrentLanguage() const;
  int getDeviceType() const { return mDeviceType; }

  // --- Formatting and decisions ---
  std::string getLastLoginString(std::optional<int64_t> wallMs) const;
  std::string getStringFromDate(std::optional<int64_t> wallMs) const;
  static std::string getFullnameString(const SocialUser* user);
  int getGameActionType(int sellId, int productId, int context) const;
  std::string getMoreGamesLink() const;
  std::string getProductLink(int productId) const;
  static int translatePrivacyToDataLayer(int value) { return value == 0 ? 4 : 1; }
  static int translatePrivacyFromDataLayer(int value) { return value == 4 ? 0 : 2; }
  static int translateBooleanPrivacyToDataLayer(bool value) { return value ? 4 : 1; }
  static bool translateBooleanPrivacyFromDataLayer(int value) { return value == 4; }

  // --- Fields ---
  int mBatchIncrementer = 0;
  std::vector<std::shared_ptr<KORVA_DataCall>> mCalls;
  std::shared_ptr<KORVA_MyProfile> mMyProfile;
  std::shared_ptr<std::map<std::string, std::shared_ptr<KORVA_SocialUserSearchResult>>> contactsList;
  std::vector<std::string> contactsOrder;  // the map's keys in the order they were added
  std::shared_ptr<IdentityAvatarGallery> avatarGallery;
  std::optional<std::string> mTOSText, mPrivacyText;
  std::map<std::string, std::string> requestIdCallbacks;
  bool hasRequestIdCallbacks = false;
  std::set<int> mPendingRequests;
  std::optional<int64_t> newsFeedLastUpdateDate, newsFeedLastUpdateDatePending;  // wall ms
  int mDeviceType = 0;
  bool mBadgesOnlyRequest = false;
  std::optional<std::string> mDeleteFriendZentariId;
  int mNewsfeedsCurrentPage = 0;

  int updateDateResets() const { return updateDateResets_; }
  // A fresh state with the callback registered again (tests).
  void resetForTesting();

 private:
  KORVA_DataManager();
  void registerCallback();
  // Adds the calls of a new batch of the type and advances the batch number.
  int newBatch(std::initializer_list<const char*> functions, int type);
  void addCall(const char* function, int batchId, int type);
  void started(int requestId, int errorEvent) { registerRequestWithErrorCallback(requestId, errorEvent); }
  void startFeedRequest(int page, bool sinceLastUpdate);
  void addPersistent(const char* function, const char* dataLayerName, int type);
  void reportSearch(KORVA_SearchResultList in, KORVA_SearchResultList notIn, bool sort);

  int updateDateResets_ = 0;
};

// The event callback of listener 2 (the data layer's view of every result).
void DataLayerEventCallback(int event, int requestId, const nlohmann::json& data);
