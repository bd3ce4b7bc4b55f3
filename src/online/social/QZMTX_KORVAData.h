#pragma once
// The identity module's client cache: what the identity, friends, avatar and news-feed
// services answered, with the time each answer was stored, so that the overlay and the
// workflows ask the servers only for what is missing or stale. It lives in the file
// "korvaCache" in Caches between runs and holds the signed-in user's encrypted token for
// the automatic sign-in, so the file is private to the user and never logged.
//
// Values that can grow stale are kept with their storage time (Entry); a getter treats an
// entry strictly older than its limit as absent and, where said, removes it. Times are
// seconds since 1970 on the process clock.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "online/social/IdentityRecords.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/QRLNCacheEntry.h"
#include "online/social/SocialUser.h"

// A cached value and the time it was stored. Archived as a QRLNCacheEntry whose data is
// the value's own keyed form. Declared outside the cache class so that its member
// initialisers are complete wherever the class uses it.
template <typename Value>
struct KorvaEntry {
  double mUpdateTimeStamp = 0;
  Value mData{};
};

class QZMTX_KORVAData {
 public:
  using Text = std::optional<std::string>;
  template <typename Value>
  using Entry = KorvaEntry<Value>;
  using InviteList = std::vector<std::shared_ptr<IdentityInvite>>;

  // Time-to-live of the entries, in seconds.
  static constexpr double kAvatarGalleryLimit = 604800;
  static constexpr double kAvatarLimit = 1209600;
  static constexpr double kUserAvatarMapLimit = 7200;
  static constexpr double kZentariTorrikLimit = 7776000;
  static constexpr double kIsAppUserLimit = 7200;
  static constexpr double kUserProfileLimit = 7200;
  static constexpr double kProfileVisibilityLimit = 1200;
  static constexpr double kBasicUserInfoLimit = 7200;
  static constexpr double kGamesOwnedLimit = 86400;
  static constexpr double kGameInfoLimit = 604800;
  static constexpr double kCountryLimit = 1814400;
  static constexpr double kRegistrationCountryLimit = 86400;
  static constexpr double kInvitesLimit = 120;
  static constexpr double kFriendListLimit = 1200;
  static constexpr double kGlobalLogoMessageLimit = 3600;
  static constexpr double kGameLogoMessageLimit = 86400;
  static constexpr size_t kNewsFeedCacheLimit = 100;
  static constexpr int kFriendCountLimit = 100;
  static constexpr const char* kFileKey = "korvaCache";

  // The one cache of the process.
  static QZMTX_KORVAData& getInstance();
  static void destroyInstance();

  QZMTX_KORVAData();

  // --- Persistence (QZMTX_KORVAData.cpp) ---
  // The archive bytes of the whole cache.
  std::string getData() const;
  // True when the cache was restored or the archive held nothing; false, with the cache
  // unchanged, when the bytes are not an archive of a dictionary.
  bool loadFromData(const std::string& bytes);
  // Stores the core's switches, then writes the file (private to the user, through a
  // temporary file and a rename). False with a log line when it could not be written; the
  // old file then stays whole.
  bool save();
  // Reads the file; false when it is missing or damaged (the cache is then unchanged).
  // Hands each cached switch to the core, which keeps it only when it is newer.
  bool load();
  // Sign-out: removes the file, empties the token (the empty text) and the per-user
  // caches; ids, languages, countries, the disabled message and the switches stay.
  bool clear();
  // Drops what lives for one run: friends, user records and maps, owned games, invites.
  bool clearSessionCache();

  // --- Keyed entry maps ---
  void addGalleryToAvatarGalleryCache(const std::shared_ptr<IdentityAvatarGallery>& gallery);
  void setDefaultAvatarGallery(const std::shared_ptr<IdentityAvatarGallery>& gallery);
  std::shared_ptr<IdentityAvatarGallery> getAvatarGallery(int galleryId);
  std::shared_ptr<IdentityAvatarGallery> getDefaultAvatarGallery();
  void updateAvatarCache(const IdentityAvatar& avatar);
  void updateAvatarCacheWithAvatarArray(const std::vector<IdentityAvatar>& avatars);
  std::shared_ptr<IdentityAvatar> getAvatar(int avatarId);
  void updateUserAvatarMapWithVelmarId(const std::string& velmarId, int avatarId);
  // Reply dictionaries: "velmarId" and the "avatarId" of "avatar".
  void updateUserAvatarMapWithArray(const nlohmann::json& list);
  std::optional<int> getUserAvatarMapping(const std::string& velmarId);
  void clearUserAvatarMappingWithVelmarId(const std::string& velmarId);
  void clearAllUserAvatarMappings();
  void updateZentariIdTorrikIdMap(const Text& zentariId, const Text& torrikId);
  // Reply dictionaries: "zentariId" and "torrikId".
  void updateZentariIdTorrikIdMapWithArray(const nlohmann::json& list);
  // "0" answers "0" without a look-up.
  Text getZentariIdTorrikIdMapping(const Text& zentariId);
  void updateIsAppUserCacheWithZentariId(const Text& zentariId, bool isAppUser);
  void updateIsAppUserCacheWithAppUserZentariIds(const std::vector<std::string>& appUsers,
                                                 const std::vector<std::string>& notAppUsers);
  // "0" answers false and the signed-in user's own id true, both without a look-up.
  std::optional<bool> getIsAppUserWithZentariId(const Text& zentariId);
  void updateUserProfileCache(const Text& velmarId, const std::shared_ptr<IdentityUserProfile>& profile);
  std::shared_ptr<IdentityUserProfile> getUserProfile(const std::string& velmarId);
  void clearUserProfileCacheWithVelmarId(const std::string& velmarId);
  void updateProfileVisibilityCacheWithVelmarId(const Text& velmarId, std::optional<bool> visible);
  // The own account's profile is always visible.
  std::optional<bool> getProfileVisibilityWithVelmarId(const std::string& velmarId);

  // --- Server switches and the disabled message ---
  void updateHalvexLoginDisabled(bool value);
  void updateHalvexAutoLoginDisabled(bool value);
  void updateHalvexUIDisabled(bool value);
  void updateHalvexLogoDisabled(bool value);
  bool isHalvexLoginDisabled() const { return mHalvexLoginDisabled && mHalvexLoginDisabled->mData; }
  bool isHalvexAutoLoginDisabled() const {
    return mHalvexAutoLoginDisabled && mHalvexAutoLoginDisabled->mData;
  }
  bool isHalvexUIDisabled() const { return mHalvexUIDisabled && mHalvexUIDisabled->mData; }
  bool isHalvexLogoDisabled() const { return mHalvexLogoDisabled && mHalvexLogoDisabled->mData; }
  void updateHalvexDisabledMessage(const std::optional<RegistrationMessage>& message) {
    mHalvexDisabledMessage = message;
  }
  const std::optional<RegistrationMessage>& getHalvexDisabledMessage() const {
    return mHalvexDisabledMessage;
  }
  void clearHalvexDisabledMessage() { mHalvexDisabledMessage.reset(); }

  // --- Orientations: bit n for the platform's orientation number n (modulo 32) ---
  void clearSupportedOrientations() { mSupportedOrientations = 0; }
  void supportsOrientation(int n) { mSupportedOrientations |= 1u << (static_cast<unsigned>(n) % 32u); }
  bool isOrientationSupported(int n) const {
    return (mSupportedOrientations >> (static_cast<unsigned>(n) % 32u)) & 1u;
  }

  // --- Friend list (QZMTX_KORVADataSocial.cpp from here on) ---
  void setCachedAllFriendsIds(const std::vector<std::string>& ids);
  void clearCachedAllFriendsIds();
  bool isIdInFriendsList(const Text& velmarId) const;
  bool isFriendListStale() const;
  std::optional<double> getFriendListUpdateTime() const { return mCachedAllFriendsIdsTimeStamp; }
  const std::optional<std::vector<std::string>>& getFriendIdList() const { return mCachedAllFriendsIds; }
  int getFriendCountLimit() const { return kFriendCountLimit; }
  bool isFriendListUpdatedSinceLastNewsFeedUpdate() const;

  // --- User records ---
  // Stores copies by account id; the signed-in user's record also sets the own account id.
  void updateBasicUserInfoWithSocialUsers(const std::vector<std::shared_ptr<SocialUser>>& users);
  void clearBasicUserInfosExceptCurrentUser();
  // The stored records themselves, in the order of the ids; expired ones (never the own
  // account's) are removed.
  std::vector<std::shared_ptr<SocialUser>> getBasicUserInfoWithVelmarIds(const std::vector<std::string>& ids);
  std::vector<std::shared_ptr<SocialUser>> getBasicUserInfoWithZentariIds(
      const std::vector<std::string>& ids);
  void updateVelmarIdFromZentariId(const std::string& zentariId);
  // Copies filled with friend state, avatar, leaderboard id, app-user flag, profile and
  // games, sorted by display name (records without one first, ties in look-up order).
  std::vector<SocialUser> getFullSocialUserWithVelmarIds(const std::vector<std::string>& velmarIds,
                                                         const std::vector<std::string>& zentariIds);

  // --- News feeds ---
  void updateNewsFeeds(const NewsFeed& newsFeed);
  // The current page, newest first (or largest id first when sorting by id).
  std::vector<NewsFeed_Content> getNewsFeeds() const;
  std::optional<NewsFeed_Content> getFirstNewsFeeds() const;
  void setUserFeedsPaginationNum(int page, int size);
  void setUserFeedsPaginationNum(int page, int size, int sorting);
  void deleteNewsFeed(const std::string& feedId);
  void deleteNewsFeedsFromUser(const Text& owner);
  void deleteNewsFeedsFromRemovedFriends();
  void clearNewsFeeds();
  bool hasNewsFeedsCache() const { return !mNewsFeeds.empty(); }
  // Evicts the feeds with the smallest ids until fewer than 100 are held.
  void checkNewsFeedsCacheOverLimit();
  const Text& getFeedsLanguage() const { return mCachedNewsFeedLanguage; }
  void setFeedsLanguage(const Text& language);
  void setLoginTime();
  std::optional<double> getNewsFeedsLastReceivedTime() const { return mNewsFeedsLastReceivedTime; }
  int getNewsFeedsCountNewerThanLoginTime();

  // --- Challenge feeds and invites ---
  void updateChallengesFeedsDisplayed(const NewsFeed& newsFeed);
  void deleteChallengesFeedsDisplayed(const std::string& feedId);
  void setAllChallengesFeedsAlreadyDisplayed();
  void updateInvites(const std::vector<std::string>& inviterIds);
  void setInviteAlreadyDisplayed(const std::string& inviterId);
  void setAllInvitesAlreadyDisplayed();
  void setCurrentInviter(const Text& inviterId) { mInviterAcceptedOrDeclined = inviterId; }
  void removeCurrentInviter();
  void cancelCurrentInviter() { mInviterAcceptedOrDeclined.reset(); }

  // --- Badge counters (64-bit fields, 32-bit operations) ---
  void setNewsFeedsBadgeCounter(int n) { mNewsFeedsBadgeCounter = n; }
  int getNewsFeedsBadgeCounter() const { return static_cast<int>(mNewsFeedsBadgeCounter); }
  void resetNewsFeedsBadgeCounter() { mNewsFeedsBadgeCounter = 0; }
  void decNewsFeedsBadgeCounter() {
    if (mNewsFeedsBadgeCounter >= 1) --mNewsFeedsBadgeCounter;
  }
  void setChallengesFeedsBadgeCounter();
  void setChallengesFeedsBadgeCounter(int n) { mChallengesFeedsBadgeCounter = n; }
  int getChallengesFeedsBadgeCounter() const { return static_cast<int>(mChallengesFeedsBadgeCounter); }
  void resetChallengesFeedsBadgeCounter() { mChallengesFeedsBadgeCounter = 0; }
  void setInvitesBadgeCounter();
  void setInvitesBadgeCounter(int n) { mInvitesBadgeCounter = n; }
  int getInvitesBadgeCounter() const { return static_cast<int>(mInvitesBadgeCounter); }
  void resetInvitesBadgeCounter() { mInvitesBadgeCounter = 0; }
  int getFriendsBadgeCounter() const { return getChallengesFeedsBadgeCounter() + getInvitesBadgeCounter(); }
  int getAllBadgesCounter() const { return getNewsFeedsBadgeCounter() + getFriendsBadgeCounter(); }

  // --- Logo messages ---
  using LogoMessages = std::map<std::string, LogoMessage>;
  void setLogoMessageLanguage(const Text& language);
  void updateGlobalLogoMessages(const LogoMessages& messages, const Text& language);
  void updateGameLogoMessages(const LogoMessages& messages, const Text& language);
  const std::optional<LogoMessages>& getGlobalLogoMessages() const { return mGlobalLogoMessages; }
  const std::optional<LogoMessages>& getGameLogoMessages() const { return mGameLogoMessages; }
  bool isGlobalLogoMessageUpdated() const;
  bool isGameLogoMessageUpdated() const;
  void updateLastGlobalLogoMessageId();

  // --- Games ---
  // Sell ids as the reply gives them (numbers or texts); duplicates are dropped.
  void updateGamesOwned(const std::string& userId, const nlohmann::json& gamesOwned);
  void updateGamesOwnedWithArray(const nlohmann::json& gamesByUser);
  // The list kept for the user (an empty one for "0"), or null when none is fresh.
  nlohmann::json getGamesOwned(const std::string& userId);
  void clearGamesOwned(const std::string& userId);
  void updateGameInfo(const GameInfo& info);
  void updateGameInfoWithDictionary(const std::map<std::string, GameInfo>& infos);
  std::optional<GameInfo> getGameInfo(int sellId);
  void updateLastUIDBySetOwnedGame(const Text& userId) { mLastUIDBySetOwnedGame = userId; }
  bool compareLastUIDBySetOwnedGameWith(const Text& userId) const {
    return mLastUIDBySetOwnedGame && userId && *mLastUIDBySetOwnedGame == *userId;
  }

  // --- Country and invitation lists ---
  void updateCountryCache(const Text& countryCode);
  Text getCountry();
  Text getRegistrationCountry();
  void updateSentInvites(const InviteList& invites);
  std::optional<InviteList> getSentInvites();
  void clearSentInvites() { mSentInvites.reset(); }
  void updateReceivedInvites(const InviteList& invites);
  std::optional<InviteList> getReceivedInvites();
  void clearReceivedInvites() { mReceivedInvites.reset(); }

  // The fields; plain getters and setters are the members themselves.
  Text mQZMobileID;
  Text mEncryptedToken;
  Text mVelmarId;
  std::optional<std::vector<std::string>> mCachedAllFriendsIds;
  std::optional<double> mCachedAllFriendsIdsTimeStamp;
  std::map<int, Entry<std::shared_ptr<IdentityAvatarGallery>>> mAvatarGalleries;
  int mDefaultAvatarGalleryId = -1;
  std::map<std::string, Entry<std::shared_ptr<SocialUser>>> mBasicUserInfos;
  std::map<int, Entry<std::shared_ptr<IdentityAvatar>>> mAvatars;
  std::map<std::string, Entry<int>> mUserAvatarMap;
  std::map<std::string, Entry<std::string>> mZentariTorrikMap;
  std::map<std::string, Entry<bool>> mIsAppUser;
  std::map<std::string, NewsFeed_Content> mNewsFeeds;
  int64_t mNewsFeedsBadgeCounter = 0;
  std::optional<double> mLoginTime;
  std::optional<double> mNewsFeedsLastReceivedTime;
  // Feed id to "true" (shown) or "false".
  std::map<std::string, std::string> mChallengesFeedsDisplayed;
  int64_t mChallengesFeedsBadgeCounter = 0;
  bool mMustUpdateNewsFeedsLanguage = false;
  Text mCachedNewsFeedLanguage;
  int64_t mInvitesBadgeCounter = 0;
  // Inviter id to "true" (shown) or "false"; made on the first updateInvites.
  std::optional<std::map<std::string, std::string>> mInvitesCached;
  Text mInviterAcceptedOrDeclined;
  std::map<std::string, Entry<std::shared_ptr<IdentityUserProfile>>> mUserProfiles;
  std::map<std::string, Entry<bool>> mProfileVisibility;
  std::optional<double> mGlobalLogoMessageLastUpdatedTime;
  std::optional<double> mGameLogoMessageLastUpdatedTime;
  int64_t mLastGlobalLogoMessageId = -1;
  std::optional<LogoMessages> mGlobalLogoMessages = LogoMessages();
  std::optional<LogoMessages> mGameLogoMessages = LogoMessages();
  Text mCachedLogoMessageLanguage;
  // User id to its list of sell ids (a JSON array).
  std::map<std::string, Entry<nlohmann::json>> mGamesOwned;
  std::map<int, Entry<GameInfo>> mGamesInfo;
  int mFeedPageNum = 0;
  int mFeedPageSize = 20;
  int mFeedSorting = 1;  // 0 by id, anything else by creation date
  Text mLastUIDBySetOwnedGame;
  std::optional<Entry<Text>> mCountryCache;
  std::optional<Entry<Text>> mRegistrationCountryCache;
  std::optional<Entry<InviteList>> mSentInvites;
  std::optional<Entry<InviteList>> mReceivedInvites;
  std::optional<RegistrationMessage> mHalvexDisabledMessage;
  std::optional<Entry<bool>> mHalvexLoginDisabled;
  std::optional<Entry<bool>> mHalvexAutoLoginDisabled;
  std::optional<Entry<bool>> mHalvexUIDisabled;
  std::optional<Entry<bool>> mHalvexLogoDisabled;
  uint32_t mSupportedOrientations = 0;

 private:
  nlohmann::json archiveRoot() const;
  // Sets the archived fields from a root dictionary (missing keys as loading wants them).
  void restoreFromRoot(const nlohmann::json& root);
};

// The feed list in its keyed form, as the listeners receive it.
nlohmann::json EncodeNewsFeedList(const std::vector<NewsFeed_Content>& feeds);
