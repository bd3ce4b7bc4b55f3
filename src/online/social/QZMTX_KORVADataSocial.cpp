// The identity cache's social state: friends, user records, news feeds, challenge and
// invite display state, badges, logo messages, games, country and invitation lists.
#include <algorithm>
#include <set>

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/KorvaCacheDetail.h"
#include "online/social/QZMTX_KORVAData.h"

using json = nlohmann::json;

namespace {
// A feed id as a 64-bit number; ids that are not numbers (or beyond the range) have none
// and order below every number.
std::optional<int64_t> socialFeedNumber(const std::optional<std::string>& id) {
  // Reads an optional sign and then digits; a lone sign or a non-digit anywhere gives no number.
  // Leading zeros are accepted, so "007" and "+7" both give 7, and different keys can share one
  // number.
  if (!id || id->empty()) return std::nullopt;
  const std::string& s = *id;
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  const bool negative = s[0] == '-';
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const int d = s[i] - '0';
    // The bound is tested before the multiplication, because signed overflow is undefined.
    // Negative values are built downwards, so INT64_MIN itself can be read: with v at
    // -922337203685477580 a digit 8 passes and a digit 9 is refused.
    if (negative ? v < (INT64_MIN + d) / 10 : v > (INT64_MAX - d) / 10) return std::nullopt;
    v = negative ? v * 10 - d : v * 10 + d;
  }
  return v;
}

// a before b when a's number is smaller (no number is smallest).
bool socialFeedIdLess(const std::optional<int64_t>& a, const std::optional<int64_t>& b) {
  // Two absent numbers give false in both directions and so count as equal, which the sort in
  // socialSortedFeeds needs from its comparator.
  if (!a) return b.has_value();
  return b && *a < *b;
}

std::optional<std::string> socialCurrentUserId() {
  const CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_QZUID : std::nullopt;
}
}  // namespace

// --- Friend list ---

void QZMTX_KORVAData::setCachedAllFriendsIds(const std::vector<std::string>& ids) {
  // An empty list is stored as a known list with no friends, which differs from the reset state
  // left by clearCachedAllFriendsIds.
  mCachedAllFriendsIds = ids;
  mCachedAllFriendsIdsTimeStamp = korvadetail::now();
}

// Returns the list to "not known" and drops both invite lists with it, so invites do not outlive
// the friends they were fetched with.
void QZMTX_KORVAData::clearCachedAllFriendsIds() {
  mCachedAllFriendsIds.reset();
  mCachedAllFriendsIdsTimeStamp.reset();
  clearSentInvites();
  clearReceivedInvites();
}

// False also covers an absent id and a list that is not loaded, so it does not prove that someone
// is no friend.
bool QZMTX_KORVAData::isIdInFriendsList(const Text& velmarId) const {
  if (!velmarId || !mCachedAllFriendsIds) return false;
  return std::find(mCachedAllFriendsIds->begin(), mCachedAllFriendsIds->end(), *velmarId) !=
         mCachedAllFriendsIds->end();
}

// Only reports the age. The old list stays in place, and isIdInFriendsList keeps answering from it
// until it is replaced or cleared.
bool QZMTX_KORVAData::isFriendListStale() const {
  return !mCachedAllFriendsIdsTimeStamp ||
         korvadetail::expired(*mCachedAllFriendsIdsTimeStamp, kFriendListLimit);
}

// Answers true when there is no friend list or no feeds were ever received. With both times known
// the list must be strictly newer; equal times count as not updated.
bool QZMTX_KORVAData::isFriendListUpdatedSinceLastNewsFeedUpdate() const {
  if (!mCachedAllFriendsIds || !mCachedAllFriendsIdsTimeStamp) return true;
  return !mNewsFeedsLastReceivedTime || *mCachedAllFriendsIdsTimeStamp > *mNewsFeedsLastReceivedTime;
}

// --- User records ---

void QZMTX_KORVAData::updateBasicUserInfoWithSocialUsers(
    const std::vector<std::shared_ptr<SocialUser>>& users) {
  const double now = korvadetail::now();
  const auto self = socialCurrentUserId();
  for (const auto& user : users) {
    if (!user) {
      QRLNLog("Attempt to add non-SocialUser to BasicUserInfo cache!");
      continue;
    }
    // Users without a velmarId share the key "", so the last such user in the batch replaces the
    // earlier ones.
    auto& entry = mBasicUserInfos[user->velmarId.value_or("")];
    entry.mUpdateTimeStamp = now;
    // The cache keeps its own copy, so replacing fields in the caller's object does not change the
    // cached record.
    entry.mData = std::make_shared<SocialUser>(user->copy());
    // The test on self matters: without it an absent current id would equal a user's absent
    // qzmobileUserId, and mVelmarId would be taken from a stranger.
    if (self && user->qzmobileUserId == self) mVelmarId = user->velmarId;
  }
}

void QZMTX_KORVAData::clearBasicUserInfosExceptCurrentUser() {
  // The signed-in user is captured before the clear and stored again through the normal update,
  // which gives the record a new time stamp and sets mVelmarId again if the ids match. When nobody
  // is logged in the cache just ends up empty.
  std::shared_ptr<SocialUser> current;
  if (IdentityModuleIsLoggedIn())
    current = std::make_shared<SocialUser>(IdentityModuleGetCurrentSocialUser());
  mBasicUserInfos.clear();
  if (current) updateBasicUserInfoWithSocialUsers({current});
}

// Returns the cached records in the order of ids and leaves out unknown or expired ones, so the
// result can be shorter than the request and must not be matched by index. The pointers are the
// cache's own; copy a record before changing it.
std::vector<std::shared_ptr<SocialUser>> QZMTX_KORVAData::getBasicUserInfoWithVelmarIds(
    const std::vector<std::string>& ids) {
  std::vector<std::shared_ptr<SocialUser>> out;
  for (const auto& id : ids) {
    auto it = mBasicUserInfos.find(id);
    if (it == mBasicUserInfos.end()) continue;
    // The own account's record never expires.
    const bool own = mVelmarId && *mVelmarId == id;
    if (!own && korvadetail::expired(it->second.mUpdateTimeStamp, kBasicUserInfoLimit)) {
      // Expired records are removed here, on look-up. This is why callers must not be iterating
      // over mBasicUserInfos when they call this method.
      mBasicUserInfos.erase(it);
      continue;
    }
    out.push_back(it->second.mData);
  }
  return out;
}

std::vector<std::shared_ptr<SocialUser>> QZMTX_KORVAData::getBasicUserInfoWithZentariIds(
    const std::vector<std::string>& ids) {
  // Matching keys are collected first because the final look-up may erase expired entries, which
  // would invalidate an iterator of this loop. The result follows the order of the cache, not of
  // ids.
  std::vector<std::string> velmarIds;
  for (const auto& [key, entry] : mBasicUserInfos) {
    const SocialUser& u = *entry.mData;
    // Records whose id converts to 0 are never matched, even if ids contains that text.
    if (!u.qzmobileUserId || host::textToLongLong(*u.qzmobileUserId) == 0) continue;
    if (std::find(ids.begin(), ids.end(), *u.qzmobileUserId) != ids.end()) velmarIds.push_back(key);
  }
  return getBasicUserInfoWithVelmarIds(velmarIds);
}

// Takes the first record with this id. If none matches, mVelmarId keeps its previous value. The
// chosen account's record is then exempt from expiry in getBasicUserInfoWithVelmarIds.
void QZMTX_KORVAData::updateVelmarIdFromZentariId(const std::string& zentariId) {
  for (const auto& [key, entry] : mBasicUserInfos) {
    if (entry.mData->qzmobileUserId == zentariId) {
      mVelmarId = entry.mData->velmarId;
      return;
    }
  }
}

// Builds complete user records in three steps: gather cached records by both kinds of id, add a
// blank record for each id not found, then sort and fill in copies from the friend, avatar,
// profile and game caches. Callers get an entry even for users the cache does not know.
std::vector<SocialUser> QZMTX_KORVAData::getFullSocialUserWithVelmarIds(
    const std::vector<std::string>& velmarIds, const std::vector<std::string>& zentariIds) {
  const auto byVelmar = getBasicUserInfoWithVelmarIds(velmarIds);
  const auto byZentari = getBasicUserInfoWithZentariIds(zentariIds);
  std::vector<std::shared_ptr<SocialUser>> all;
  // Compares pointers, not ids. A cached user asked for by both kinds of id appears once, but
  // blanks are separate objects, so an unknown id listed twice gives two blank entries.
  auto addOnce = [&](const std::shared_ptr<SocialUser>& u) {
    if (std::find(all.begin(), all.end(), u) == all.end()) all.push_back(u);
  };
  for (const auto& u : byVelmar) addOnce(u);
  for (const auto& id : velmarIds) {
    const bool found =
        std::any_of(byVelmar.begin(), byVelmar.end(), [&](const auto& u) { return u->velmarId == id; });
    if (!found) {
      auto blank = std::make_shared<SocialUser>();
      blank->velmarId = id;
      addOnce(blank);
    }
  }
  for (const auto& u : byZentari) addOnce(u);
  for (const auto& id : zentariIds) {
    const bool found = std::any_of(byZentari.begin(), byZentari.end(),
                                   [&](const auto& u) { return u->qzmobileUserId == id; });
    if (!found) {
      auto blank = std::make_shared<SocialUser>();
      blank->qzmobileUserId = id;
      addOnce(blank);
    }
  }
  // Records without a display name come first; equal names keep their look-up order.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    const auto na = a->displayname(), nb = b->displayname();
    // True only if a has no name and b has one. Two nameless records must give false, or the
    // comparator would break the strict ordering that stable_sort requires.
    if (!na || !nb) return !na && nb.has_value();
    return *na < *nb;
  });

  std::vector<SocialUser> out;
  for (const auto& record : all) {
    // The fields below are set on a copy, so the cached record keeps its own values.
    SocialUser u = record->copy();
    const std::string velmarId = u.velmarId.value_or("");
    // 2 means friend and 1 means not found in the list, which includes the case where no friend
    // list is loaded.
    u.is_friend = isIdInFriendsList(u.velmarId) ? 2 : 1;
    if (auto avatarId = getUserAvatarMapping(velmarId))
      if (auto avatar = getAvatar(*avatarId)) u.avatar = avatar;
    u.torrikUserId = getZentariIdTorrikIdMapping(u.qzmobileUserId);
    const auto appUser = getIsAppUserWithZentariId(u.qzmobileUserId);
    // Three states: 0 when nothing is known, 1 for no and 2 for yes.
    u.is_app_user = !appUser ? 0 : *appUser ? 2 : 1;
    // Unknown visibility leaves the profile untouched. A visible profile comes from the profile
    // cache and is set only if it is there; a hidden one is replaced by a blank profile carrying
    // just the id.
    if (auto visible = getProfileVisibilityWithVelmarId(velmarId)) {
      std::shared_ptr<IdentityUserProfile> profile =
          *visible ? getUserProfile(velmarId)
                   : std::make_shared<IdentityUserProfile>(
                         IdentityUserProfile::initBlankValuesWithVelmarId(u.velmarId));
      if (profile) u.setProfile(profile);
    }
    if (u.qzmobileUserId) {
      const json owned = getGamesOwned(*u.qzmobileUserId);
      // getGamesOwned gives a null value when nothing fresh is cached, and then gamesOwned stays
      // as copied. An empty array is a real answer and sets an empty list.
      if (owned.is_array()) {
        std::vector<GameInfo> games;
        for (const auto& sellId : owned) {
          if (auto info = getGameInfo(host::intValue(sellId)))
            games.push_back(*info);
          else
            QRLNLog("Error, user has ownedGame (sellId:" + host::describe(sellId) +
                    ") but gameInfo not retrieved!");
        }
        u.gamesOwned = std::move(games);
      }
    }
    out.push_back(u.copy());
  }
  return out;
}

// --- News feeds ---

void QZMTX_KORVAData::updateNewsFeeds(const NewsFeed& newsFeed) {
  int added = 0;
  // Taken before the loop, since the loop itself fills the map. In a cache that started empty
  // every stored feed counts as new.
  const bool hadFeeds = !mNewsFeeds.empty();
  for (const auto& feed : newsFeed.m_newsFeed) {
    const std::string id = feed.m_newsFeedId.value_or("");
    const bool known = mNewsFeeds.count(id) != 0;
    // A known feed is kept unless the language changed; then its text is replaced without raising
    // the count. With feeds 1 and 2 cached, a batch of 2 and 3 stores only 3 and sets the badge to
    // 1.
    if (hadFeeds && known && !mMustUpdateNewsFeedsLanguage) continue;
    // Room is made before the insertion, so the map does not grow past the limit.
    checkNewsFeedsCacheOverLimit();
    mNewsFeeds[id] = feed;
    if (!known || !hadFeeds) ++added;
  }
  // Cleared after the loop, because the loop reads the flag for each feed in the batch.
  mMustUpdateNewsFeedsLanguage = false;
  mCachedNewsFeedLanguage = GetLanguageCode();
  // The badge is replaced, not added to: it shows the new feeds of the latest batch.
  mNewsFeedsBadgeCounter = added;
  mNewsFeedsLastReceivedTime = korvadetail::now();
}

void QZMTX_KORVAData::checkNewsFeedsCacheOverLimit() {
  // Ids are compared as 64-bit numbers and the entry is removed under its own key, so
  // ids past 2^31, with leading zeros or not numeric at all are evicted too.
  while (mNewsFeeds.size() >= kNewsFeedCacheLimit) {
    // The map is ordered by text, where "10" comes before "9", so its first key need not be the
    // smallest number and all entries are scanned. From "10", "9" and "abc", "abc" is evicted
    // first, then "9".
    auto smallest = mNewsFeeds.begin();
    std::optional<int64_t> smallestNumber = socialFeedNumber(smallest->first);
    for (auto it = std::next(mNewsFeeds.begin()); it != mNewsFeeds.end(); ++it) {
      const auto n = socialFeedNumber(it->first);
      if (socialFeedIdLess(n, smallestNumber)) {
        smallest = it;
        smallestNumber = n;
      }
    }
    QRLNLog("news feed cache full: evicting feed " + smallest->first);
    mNewsFeeds.erase(smallest);
  }
}

namespace {
// Sorting 0 puts the largest feed number first; any other value puts the latest creation date
// first, with a missing date counted as 0. Ties keep the text order of the keys.
std::vector<NewsFeed_Content> socialSortedFeeds(const std::map<std::string, NewsFeed_Content>& feeds,
                                                int sorting) {
  std::vector<NewsFeed_Content> all;
  all.reserve(feeds.size());
  for (const auto& [id, feed] : feeds) all.push_back(feed);
  if (sorting == 0) {
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      // The arguments are swapped to get descending order, which also moves ids without a number
      // to the end.
      return socialFeedIdLess(socialFeedNumber(b.m_newsFeedId), socialFeedNumber(a.m_newsFeedId));
    });
  } else {
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a.m_createdDate.value_or(0) > b.m_createdDate.value_or(0);
    });
  }
  return all;
}
}  // namespace

// Cuts one page out of the sorted feeds. With 25 feeds and a page size of 10, page 2 starts at 20
// and holds 5; page 3 starts at 30, gives n = -5 and returns an empty page.
std::vector<NewsFeed_Content> QZMTX_KORVAData::getNewsFeeds() const {
  const auto all = socialSortedFeeds(mNewsFeeds, mFeedSorting);
  const int64_t count = static_cast<int64_t>(all.size());
  // Widened before multiplying, so a large page number times the size does not overflow int.
  const int64_t start = static_cast<int64_t>(mFeedPageSize) * mFeedPageNum;
  int64_t n = start + mFeedPageSize > count ? count - start : mFeedPageSize;
  std::vector<NewsFeed_Content> page;
  // Catches pages past the end, a size of zero and negative settings before they become iterator
  // offsets.
  if (n < 1 || start < 0) return page;
  page.assign(all.begin() + start, all.begin() + start + n);
  return page;
}

// Uses the current sorting but ignores the page settings.
std::optional<NewsFeed_Content> QZMTX_KORVAData::getFirstNewsFeeds() const {
  const auto all = socialSortedFeeds(mNewsFeeds, mFeedSorting);
  if (all.empty()) return std::nullopt;
  return all.front();
}

// This form also selects sorting 1, by date. Use the three-argument form to choose another order.
void QZMTX_KORVAData::setUserFeedsPaginationNum(int page, int size) {
  setUserFeedsPaginationNum(page, size, 1);
}

void QZMTX_KORVAData::setUserFeedsPaginationNum(int page, int size, int sorting) {
  mFeedPageNum = page;
  mFeedPageSize = size;
  mFeedSorting = sorting;
}

void QZMTX_KORVAData::deleteNewsFeed(const std::string& feedId) {
  if (mNewsFeeds.erase(feedId)) decNewsFeedsBadgeCounter();
}

void QZMTX_KORVAData::deleteNewsFeedsFromUser(const Text& owner) {
  if (!owner) return;
  for (auto it = mNewsFeeds.begin(); it != mNewsFeeds.end();) {
    // Kept on purpose: a feed without an owner goes with any owner's feeds.
    if (!it->second.m_owner || *it->second.m_owner == *owner) {
      // erase returns the next valid iterator, so the loop advances in the other branch alone.
      it = mNewsFeeds.erase(it);
      decNewsFeedsBadgeCounter();
    } else {
      ++it;
    }
  }
}

// Collects the distinct feed owners, strikes out those with a cached user record that is in the
// friend list, and deletes the feeds of the rest. An owner without a live record counts as
// removed, so friends and user records should be loaded before this is called.
void QZMTX_KORVAData::deleteNewsFeedsFromRemovedFriends() {
  std::vector<std::string> owners;
  for (const auto& [id, feed] : mNewsFeeds) {
    const std::string owner = feed.m_owner.value_or("(null)");
    const int n = host::intValue(owner);
    // Owners whose number is 0 or -1 are not treated as people and do not start a deletion.
    if (n == 0 || n == -1) continue;
    if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
  }
  if (owners.empty()) return;
  for (const auto& record : getBasicUserInfoWithZentariIds(owners)) {
    if (!isIdInFriendsList(record->velmarId) || !record->qzmobileUserId) continue;
    owners.erase(std::remove(owners.begin(), owners.end(), *record->qzmobileUserId), owners.end());
  }
  for (const auto& owner : owners) deleteNewsFeedsFromUser(owner);
}

// The language and the last received time stay. The next batch meets an empty cache, so all of it
// counts as new.
void QZMTX_KORVAData::clearNewsFeeds() {
  mNewsFeeds.clear();
  mNewsFeedsBadgeCounter = 0;
}

void QZMTX_KORVAData::setFeedsLanguage(const Text& language) {
  // Only raises the flag; the stored language changes when updateNewsFeeds has replaced the texts.
  // Until then, switching back does not lower it.
  if (!mCachedNewsFeedLanguage || mCachedNewsFeedLanguage != language) mMustUpdateNewsFeedsLanguage = true;
}

void QZMTX_KORVAData::setLoginTime() { mLoginTime = korvadetail::now(); }

// Borrows the paging settings to look at the first 100 feeds by date, so the result is at most
// 100. The page number and size are put back before returning. Without a login time the count is
// 0.
int QZMTX_KORVAData::getNewsFeedsCountNewerThanLoginTime() {
  const int page = mFeedPageNum, size = mFeedPageSize;
  setUserFeedsPaginationNum(0, 100);
  int count = 0;
  for (const auto& feed : getNewsFeeds())
    if (feed.m_createdDate && mLoginTime && *feed.m_createdDate > *mLoginTime) ++count;
  setUserFeedsPaginationNum(page, size);
  return count;
}

// --- Challenge feeds and invites ---

void QZMTX_KORVAData::updateChallengesFeedsDisplayed(const NewsFeed& newsFeed) {
  // Makes the stored set match the batch: new ids start as "false", known ones keep their state
  // and absent ones go. From 1 "true" and 2 "false", a batch of 2 and 3 leaves both "false" and a
  // badge of 2.
  std::set<std::string> received;
  for (const auto& feed : newsFeed.m_newsFeed) {
    const std::string id = feed.m_newsFeedId.value_or("");
    received.insert(id);
    mChallengesFeedsDisplayed.emplace(id, "false");  // a stored "true" stays
  }
  for (auto it = mChallengesFeedsDisplayed.begin(); it != mChallengesFeedsDisplayed.end();)
    it = received.count(it->first) ? std::next(it) : mChallengesFeedsDisplayed.erase(it);
  setChallengesFeedsBadgeCounter();
}

void QZMTX_KORVAData::deleteChallengesFeedsDisplayed(const std::string& feedId) {
  if (mChallengesFeedsDisplayed.erase(feedId)) setChallengesFeedsBadgeCounter();
}

void QZMTX_KORVAData::setAllChallengesFeedsAlreadyDisplayed() {
  for (auto& [id, state] : mChallengesFeedsDisplayed) state = "true";
  mChallengesFeedsBadgeCounter = 0;
}

// Only adds: inviters missing from the batch stay, and emplace keeps a stored "true". Even an
// empty batch makes the optional map present.
void QZMTX_KORVAData::updateInvites(const std::vector<std::string>& inviterIds) {
  if (!mInvitesCached) mInvitesCached.emplace();
  for (const auto& id : inviterIds) mInvitesCached->emplace(id, "false");
  setInvitesBadgeCounter();
}

// An inviter not yet known is stored as displayed, so a later updateInvites does not turn it into
// an unseen one.
void QZMTX_KORVAData::setInviteAlreadyDisplayed(const std::string& inviterId) {
  if (!mInvitesCached) mInvitesCached.emplace();
  (*mInvitesCached)[inviterId] = "true";
}

void QZMTX_KORVAData::setAllInvitesAlreadyDisplayed() {
  if (mInvitesCached)
    for (auto& [id, state] : *mInvitesCached) state = "true";
  mInvitesBadgeCounter = 0;
}

// Consumes the id of the answered inviter: its entry goes, the badge is recounted and the id is
// reset, so a second call changes nothing.
void QZMTX_KORVAData::removeCurrentInviter() {
  if (mInviterAcceptedOrDeclined) {
    if (mInvitesCached) mInvitesCached->erase(*mInviterAcceptedOrDeclined);
    setInvitesBadgeCounter();
  }
  mInviterAcceptedOrDeclined.reset();
}

// The badge is derived from the stored states, so this must run after the map has changed.
void QZMTX_KORVAData::setChallengesFeedsBadgeCounter() {
  mChallengesFeedsBadgeCounter =
      std::count_if(mChallengesFeedsDisplayed.begin(), mChallengesFeedsDisplayed.end(),
                    [](const auto& e) { return e.second == "false"; });
}

void QZMTX_KORVAData::setInvitesBadgeCounter() {
  mInvitesBadgeCounter = !mInvitesCached ? 0
                                         : std::count_if(mInvitesCached->begin(), mInvitesCached->end(),
                                                         [](const auto& e) { return e.second == "false"; });
}

// --- Logo messages ---

void QZMTX_KORVAData::setLogoMessageLanguage(const Text& language) {
  // The same language keeps the messages. Otherwise both message sets go, and the new language is
  // recorded only when an update method stores messages in it.
  if (mCachedLogoMessageLanguage && mCachedLogoMessageLanguage == language) return;
  mGlobalLogoMessageLastUpdatedTime.reset();
  mGameLogoMessageLastUpdatedTime.reset();
  mGlobalLogoMessages.reset();
  mGameLogoMessages.reset();
  mCachedLogoMessageLanguage.reset();
}

// Global and game messages share one cached language. Call setLogoMessageLanguage before loading
// another language, so that the other set does not remain in the old one.
void QZMTX_KORVAData::updateGlobalLogoMessages(const LogoMessages& messages, const Text& language) {
  mCachedLogoMessageLanguage = language;
  mGlobalLogoMessages = messages;
  mGlobalLogoMessageLastUpdatedTime = korvadetail::now();
}

void QZMTX_KORVAData::updateGameLogoMessages(const LogoMessages& messages, const Text& language) {
  mCachedLogoMessageLanguage = language;
  mGameLogoMessages = messages;
  mGameLogoMessageLastUpdatedTime = korvadetail::now();
}

bool QZMTX_KORVAData::isGlobalLogoMessageUpdated() const {
  return mGlobalLogoMessageLastUpdatedTime &&
         korvadetail::now() - *mGlobalLogoMessageLastUpdatedTime < kGlobalLogoMessageLimit;
}

bool QZMTX_KORVAData::isGameLogoMessageUpdated() const {
  return mGameLogoMessageLastUpdatedTime &&
         korvadetail::now() - *mGameLogoMessageLastUpdatedTime < kGameLogoMessageLimit;
}

// The id becomes 0 when no messages are cached or this entry is missing.
void QZMTX_KORVAData::updateLastGlobalLogoMessageId() {
  const LogoMessage* message = nullptr;
  if (mGlobalLogoMessages)
    if (auto it = mGlobalLogoMessages->find("halvex_logo_dynamic"); it != mGlobalLogoMessages->end())
      message = &it->second;
  QRLNLog("theMessage content = " + std::string(message ? "LogoMessage" : "(null)") +
          ", id = " + std::to_string(message ? message->m_messageId : 0) +
          ", body = " + (message ? message->m_body.value_or("(null)") : std::string("(null)")));
  mLastGlobalLogoMessageId = message ? message->m_messageId : 0;
}

// --- Games ---

void QZMTX_KORVAData::updateGamesOwned(const std::string& userId, const json& gamesOwned) {
  // A reply that is not an array leaves the previous list and its age as they were.
  if (!gamesOwned.is_array()) return;
  // Repeated ids are dropped and first occurrences keep their order: 5, 7, 5 becomes 5, 7.
  json unique = json::array();
  for (const auto& id : gamesOwned)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  korvadetail::store(mGamesOwned, userId, std::move(unique));
}

void QZMTX_KORVAData::updateGamesOwnedWithArray(const json& gamesByUser) {
  if (!gamesByUser.is_object()) return;
  for (auto it = gamesByUser.begin(); it != gamesByUser.end(); ++it) updateGamesOwned(it.key(), it.value());
}

// Two empty answers differ: user "0" gets an empty array, meaning no games, while a missing or
// expired list gives a null value, meaning not known.
json QZMTX_KORVAData::getGamesOwned(const std::string& userId) {
  if (userId == "0") return json::array();
  const json* list = korvadetail::fresh(mGamesOwned, userId, kGamesOwnedLimit);
  return list ? *list : json();
}

void QZMTX_KORVAData::clearGamesOwned(const std::string& userId) { mGamesOwned.erase(userId); }

void QZMTX_KORVAData::updateGameInfo(const GameInfo& info) {
  korvadetail::store(mGamesInfo, info.m_sellId, info);
}

void QZMTX_KORVAData::updateGameInfoWithDictionary(const std::map<std::string, GameInfo>& infos) {
  // The map's own key is ignored; each record is stored under its m_sellId, which getGameInfo
  // looks up.
  for (const auto& [key, info] : infos) updateGameInfo(info);
}

std::optional<GameInfo> QZMTX_KORVAData::getGameInfo(int sellId) {
  const GameInfo* info = korvadetail::fresh(mGamesInfo, sellId, kGameInfoLimit);
  return info ? std::optional<GameInfo>(*info) : std::nullopt;
}

// --- Country and invitation lists ---

void QZMTX_KORVAData::updateCountryCache(const Text& countryCode) {
  // One code fills both country caches with the same time, but each is read with its own limit and
  // can expire separately.
  const double now = korvadetail::now();
  mCountryCache = Entry<Text>{now, countryCode};
  mRegistrationCountryCache = Entry<Text>{now, countryCode};
}

namespace {
// Returns the value while it is fresh and resets the entry once it has expired, so callers see an
// expired value just like one never stored.
template <typename V>
std::optional<V> socialFreshSingle(std::optional<QZMTX_KORVAData::Entry<V>>& entry, double limit) {
  if (!entry) return std::nullopt;
  if (korvadetail::expired(entry->mUpdateTimeStamp, limit)) {
    entry.reset();
    return std::nullopt;
  }
  return entry->mData;
}
}  // namespace

QZMTX_KORVAData::Text QZMTX_KORVAData::getCountry() {
  // The stored value is itself optional; value_or flattens the two levels, so "no entry" and
  // "entry without a country" both come back as absent.
  return socialFreshSingle(mCountryCache, kCountryLimit).value_or(std::nullopt);
}

QZMTX_KORVAData::Text QZMTX_KORVAData::getRegistrationCountry() {
  return socialFreshSingle(mRegistrationCountryCache, kRegistrationCountryLimit).value_or(std::nullopt);
}

void QZMTX_KORVAData::updateSentInvites(const InviteList& invites) {
  mSentInvites = Entry<InviteList>{korvadetail::now(), invites};
}

// Absent means not cached or expired, while a stored empty list comes back as a list. Reading may
// drop the entry, so the method is not const.
std::optional<QZMTX_KORVAData::InviteList> QZMTX_KORVAData::getSentInvites() {
  return socialFreshSingle(mSentInvites, kInvitesLimit);
}

void QZMTX_KORVAData::updateReceivedInvites(const InviteList& invites) {
  mReceivedInvites = Entry<InviteList>{korvadetail::now(), invites};
}

std::optional<QZMTX_KORVAData::InviteList> QZMTX_KORVAData::getReceivedInvites() {
  return socialFreshSingle(mReceivedInvites, kInvitesLimit);
}
