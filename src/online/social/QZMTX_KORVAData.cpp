/*
 * Holds the identity cache in memory and moves it to and from one archive file. Values kept with a
 * time go into maps through korvadetail's store and come out through fresh, so age is judged on
 * reading and an expired entry is erased by that read. archiveRoot and restoreFromRoot mirror each
 * other key by key, using the coding templates at the top; save and load add the file and exchange
 * the four Halvex switches with the core. No lock is taken here, so calls must not overlap between
 * threads.
 */
#include "online/social/QZMTX_KORVAData.h"

#include <memory>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/RecordCoding.h"
#include "App/ServerSwitches.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "online/social/KorvaCacheDetail.h"

namespace rc = recordcoding;
using json = nlohmann::json;

namespace {
std::unique_ptr<QZMTX_KORVAData>& korvaDataSlot() {
  static std::unique_ptr<QZMTX_KORVAData> slot;
  return slot;
}

// Written along with the root. loadFromData checks the root's kind and not this name.
constexpr const char* kKorvaRootClass = "NSMutableDictionary";

// Int-keyed maps are archived with decimal text keys; anything else is not a key.
std::optional<int> korvaIntKey(const std::string& text) {
  // "-2147483648" has 11 characters, the longest an int needs. The cap also keeps the sum below
  // far from overflowing a long long.
  if (text.empty() || text.size() > 11) return std::nullopt;
  size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and is refused.
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  // The range is checked after the sign is applied, so "-2147483648" is a key while "2147483648"
  // is not.
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// With if constexpr the unused branch is discarded; a plain if would need std::to_string to
// compile for a text key.
template <typename K>
std::string korvaKeyText(const K& key) {
  if constexpr (std::is_same_v<K, int>)
    return std::to_string(key);
  else
    return key;
}

// Goes through QRLNCacheEntry so that timed values share one form. Null data is left out of it and
// reads back as null.
json korvaEntryForm(double time, const json& data) {
  QRLNCacheEntry e;
  e.mUpdateTimeStamp = time;
  e.mData = data;
  return e.encode();
}

template <typename K, typename V, typename Enc>
json korvaEncodeEntries(const std::map<K, QZMTX_KORVAData::Entry<V>>& map, Enc enc) {
  json out = json::object();
  for (const auto& [key, entry] : map)
    out[korvaKeyText(key)] = korvaEntryForm(entry.mUpdateTimeStamp, enc(entry.mData));
  return out;
}

// Entries without a time cannot be judged and are left out, like values that do not decode.
template <typename V, typename Dec>
std::optional<QZMTX_KORVAData::Entry<V>> korvaDecodeEntry(const json& coded, Dec dec) {
  if (!coded.is_object()) return std::nullopt;
  const QRLNCacheEntry e = QRLNCacheEntry::decode(coded);
  if (!e.mUpdateTimeStamp) return std::nullopt;
  // The decoder also sees null when the entry had no data, and decides what that means: the
  // country texts accept it, the record decoders refuse it.
  std::optional<V> value = dec(e.mData);
  if (!value) return std::nullopt;
  return QZMTX_KORVAData::Entry<V>{*e.mUpdateTimeStamp, std::move(*value)};
}

// K and V appear only in the result, so callers have to name them; the decoder's type is deduced.
// One unusable entry or key is skipped without losing the rest.
template <typename K, typename V, typename Dec>
std::map<K, QZMTX_KORVAData::Entry<V>> korvaDecodeEntries(const json& coded, Dec dec) {
  std::map<K, QZMTX_KORVAData::Entry<V>> out;
  if (!coded.is_object()) return out;
  for (auto it = coded.begin(); it != coded.end(); ++it) {
    auto entry = korvaDecodeEntry<V>(it.value(), dec);
    if (!entry) continue;
    if constexpr (std::is_same_v<K, int>) {
      if (auto key = korvaIntKey(it.key())) out[*key] = std::move(*entry);
    } else {
      out[it.key()] = std::move(*entry);
    }
  }
  return out;
}

// The outer optional says whether the value was usable at all; a record that is not a dictionary
// is refused rather than turned into a default one.
template <typename Record>
auto korvaSharedDecoder() {
  return [](const json& v) -> std::optional<std::shared_ptr<Record>> {
    if (!v.is_object()) return std::nullopt;
    return std::make_shared<Record>(Record::decode(v));
  };
}
// A null pointer becomes null data, which the matching decoder refuses, so such an entry does not
// come back after a save and a load.
template <typename Record>
auto korvaSharedEncoder() {
  return [](const std::shared_ptr<Record>& r) { return r ? r->encode() : json(); };
}
// A number counts as true unless it is zero, so 1 and 0.5 give true and 0 gives false. Texts and
// null are refused, which drops the entry.
auto korvaBoolDecoder() {
  return [](const json& v) -> std::optional<bool> {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return std::nullopt;
  };
}
// The parentheses matter for values that are already JSON, such as the owned games: braces could
// wrap the array in another one.
auto korvaIdentity() {
  return [](const auto& v) { return json(v); };
}

// These records carry no time of their own, unlike the timed entries above, so nothing here can
// expire them singly.
template <typename Record>
json korvaEncodeRecords(const std::map<std::string, Record>& map) {
  json out = json::object();
  for (const auto& [key, record] : map) out[key] = record.encode();
  return out;
}
template <typename Record>
std::map<std::string, Record> korvaDecodeRecords(const json& coded) {
  std::map<std::string, Record> out;
  if (!coded.is_object()) return out;
  for (auto it = coded.begin(); it != coded.end(); ++it)
    if (it.value().is_object()) out[it.key()] = Record::decode(it.value());
  return out;
}

json korvaTextMap(const std::map<std::string, std::string>& map) {
  json out = json::object();
  for (const auto& [k, v] : map) out[k] = v;
  return out;
}
// Values that are not texts are skipped, and a form that is not a dictionary gives an empty map.
std::map<std::string, std::string> korvaDecodeTextMap(const json& coded) {
  std::map<std::string, std::string> out;
  if (!coded.is_object()) return out;
  for (auto it = coded.begin(); it != coded.end(); ++it)
    if (it.value().is_string()) out[it.key()] = it.value().get<std::string>();
  return out;
}

// Keeps two absences apart: no entry gives a bare null, while an entry whose text is absent keeps
// its time and lacks just the data. The second restores as an entry with no text.
json korvaTextForm(const std::optional<QZMTX_KORVAData::Entry<QZMTX_KORVAData::Text>>& entry) {
  return entry ? korvaEntryForm(entry->mUpdateTimeStamp, entry->mData ? json(*entry->mData) : json()) : json();
}

json korvaSwitchForm(const std::optional<QZMTX_KORVAData::Entry<bool>>& entry) {
  return entry ? korvaEntryForm(entry->mUpdateTimeStamp, entry->mData) : json();
}

// The time is renewed even when the value stays the same, since it records when the switch was
// last confirmed.
void korvaUpdateSwitch(std::optional<QZMTX_KORVAData::Entry<bool>>& entry, bool value) {
  if (!entry) entry.emplace();
  entry->mUpdateTimeStamp = korvadetail::now();
  entry->mData = value;
}

// Key names only: the root holds the encrypted token and user ids.
std::string korvaKeyList(const json& root) {
  std::string keys;
  if (!root.is_object()) return keys;
  for (auto it = root.begin(); it != root.end(); ++it) keys += (keys.empty() ? "" : ", ") + it.key();
  return keys;
}

std::string korvaCachePath() { return host::joinPath(host::cachesDirectory(), QZMTX_KORVAData::kFileKey); }
}  // namespace

QZMTX_KORVAData& QZMTX_KORVAData::getInstance() {
  if (!korvaDataSlot()) korvaDataSlot() = std::make_unique<QZMTX_KORVAData>();
  return *korvaDataSlot();
}

// References handed out by getInstance dangle after this; the next getInstance builds a new, empty
// cache and does not load the file.
void QZMTX_KORVAData::destroyInstance() { korvaDataSlot().reset(); }

QZMTX_KORVAData::QZMTX_KORVAData() {
  clearSupportedOrientations();
  supportsOrientation(1);
  supportsOrientation(2);
  supportsOrientation(4);
  supportsOrientation(3);
}

// --- Persistence ---

json QZMTX_KORVAData::archiveRoot() const {
  // Each key here has its reader in restoreFromRoot. A key changed on one side alone loses its
  // value on the next load.
  json root = json::object();
  rc::putText(root, "qzMobileID", mQZMobileID);
  rc::putText(root, "encryptedToken", mEncryptedToken);
  rc::putText(root, "velmarId", mVelmarId);
  root["newsFeedData"] = korvaEncodeRecords(mNewsFeeds);
  // The counters and the message id are 64-bit fields and are kept whole.
  root["newsFeedBadgeData"] = mNewsFeedsBadgeCounter;
  root["challengesFeedData"] = korvaTextMap(mChallengesFeedsDisplayed);
  root["challengesFeedBadgeData"] = mChallengesFeedsBadgeCounter;
  root["invitesBadgeData"] = mInvitesBadgeCounter;
  // Written when present, even if empty, because the restore tells an empty set of invites from an
  // absent one.
  if (mInvitesCached) root["invitesCached"] = korvaTextMap(*mInvitesCached);
  root["basicUserInfos"] = korvaEncodeEntries(mBasicUserInfos, korvaSharedEncoder<SocialUser>());
  root["avatars"] = korvaEncodeEntries(mAvatars, korvaSharedEncoder<IdentityAvatar>());
  root["avatarGalleries"] = korvaEncodeEntries(mAvatarGalleries, korvaSharedEncoder<IdentityAvatarGallery>());
  root["defaultAvatarGalleryId"] = mDefaultAvatarGalleryId;
  root["userAvatarMap"] = korvaEncodeEntries(mUserAvatarMap, korvaIdentity());
  root["zentariTorrikMap"] = korvaEncodeEntries(mZentariTorrikMap, korvaIdentity());
  root["isAppUser"] = korvaEncodeEntries(mIsAppUser, korvaIdentity());
  root["userProfiles"] = korvaEncodeEntries(mUserProfiles, korvaSharedEncoder<IdentityUserProfile>());
  root["profileVisibility"] = korvaEncodeEntries(mProfileVisibility, korvaIdentity());
  rc::putDate(root, "globalLogoMessageLastUpdatedTime", mGlobalLogoMessageLastUpdatedTime);
  rc::putDate(root, "gameLogoMessageLastUpdatedTime", mGameLogoMessageLastUpdatedTime);
  root["lastGlobalLogoMessageId"] = mLastGlobalLogoMessageId;
  if (mGlobalLogoMessages) root["globalLogoMessages"] = korvaEncodeRecords(*mGlobalLogoMessages);
  if (mGameLogoMessages) root["gameLogoMessages"] = korvaEncodeRecords(*mGameLogoMessages);
  root["gamesInfo"] = korvaEncodeEntries(mGamesInfo, [](const GameInfo& g) { return g.encode(); });
  root["gamesOwned"] = korvaEncodeEntries(mGamesOwned, korvaIdentity());
  rc::putText(root, "lastUIDBySetOwnedGame", mLastUIDBySetOwnedGame);
  rc::putValue(root, "countryCache", korvaTextForm(mCountryCache));
  rc::putValue(root, "registrationCountryCache", korvaTextForm(mRegistrationCountryCache));
  if (mCachedAllFriendsIds) root["cachedAllFriendsIds"] = *mCachedAllFriendsIds;
  rc::putDate(root, "cachedAllFriendsIdsTimeStamp", mCachedAllFriendsIdsTimeStamp);
  rc::putText(root, "cachedNewsFeedLanguage", mCachedNewsFeedLanguage);
  root["mustUpdateNewsFeedsLanguage"] = mMustUpdateNewsFeedsLanguage;
  rc::putText(root, "cachedLogoMessageLanguage", mCachedLogoMessageLanguage);
  rc::putDate(root, "newsFeedsLastReceivedTime", mNewsFeedsLastReceivedTime);
  if (mHalvexDisabledMessage) root["halvexDisabledMessage"] = mHalvexDisabledMessage->encode();
  rc::putValue(root, "halvexLoginDisabled", korvaSwitchForm(mHalvexLoginDisabled));
  rc::putValue(root, "halvexAutoLoginDisabled", korvaSwitchForm(mHalvexAutoLoginDisabled));
  rc::putValue(root, "halvexUIDisabled", korvaSwitchForm(mHalvexUIDisabled));
  rc::putValue(root, "halvexLogoDisabled", korvaSwitchForm(mHalvexLogoDisabled));
  return root;
}

// Builds the bytes that save writes and loadFromData reads, without touching the file.
std::string QZMTX_KORVAData::getData() const {
  const json root = archiveRoot();
  const std::string bytes = host::archiveData(kKorvaRootClass, root);
  QRLNLog("[getData] bytes(" + std::to_string(bytes.size()) + ") korvaData keys(" + korvaKeyList(root) + ")");
  return bytes;
}

namespace {
// Integers are taken directly to keep their 64 bits; other numbers, booleans and texts are
// converted. A missing key or another kind gives 0.
int64_t korvaCounter(const json& root, const char* key) {
  const json v = rc::getValue(root, key);
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number() || v.is_boolean() || v.is_string()) return host::longLongValue(v);
  return 0;
}
}  // namespace

// Replaces rather than merges: a map missing from the root comes out empty. Two fields differ, the
// default gallery id and the news language flag, which keep their present value when the root has
// no usable one. Ages are not checked here; entries keep their archived times and are judged when
// first read.
void QZMTX_KORVAData::restoreFromRoot(const json& root) {
  mQZMobileID = rc::getText(root, "qzMobileID");
  mEncryptedToken = rc::getText(root, "encryptedToken");
  mVelmarId = rc::getText(root, "velmarId");
  mNewsFeeds = korvaDecodeRecords<NewsFeed_Content>(rc::getObject(root, "newsFeedData"));
  mNewsFeedsBadgeCounter = korvaCounter(root, "newsFeedBadgeData");
  mChallengesFeedsDisplayed = korvaDecodeTextMap(rc::getObject(root, "challengesFeedData"));
  mChallengesFeedsBadgeCounter = korvaCounter(root, "challengesFeedBadgeData");
  mInvitesBadgeCounter = korvaCounter(root, "invitesBadgeData");
  // Unlike the other maps, an archive without invites leaves them absent.
  if (json invites = rc::getObject(root, "invitesCached"); invites.is_object())
    mInvitesCached = korvaDecodeTextMap(invites);
  else
    mInvitesCached.reset();
  mBasicUserInfos = korvaDecodeEntries<std::string, std::shared_ptr<SocialUser>>(
      rc::getObject(root, "basicUserInfos"), korvaSharedDecoder<SocialUser>());
  mAvatars = korvaDecodeEntries<int, std::shared_ptr<IdentityAvatar>>(rc::getObject(root, "avatars"),
                                                                      korvaSharedDecoder<IdentityAvatar>());
  mAvatarGalleries = korvaDecodeEntries<int, std::shared_ptr<IdentityAvatarGallery>>(
      rc::getObject(root, "avatarGalleries"), korvaSharedDecoder<IdentityAvatarGallery>());
  if (json v = rc::getValue(root, "defaultAvatarGalleryId"); v.is_number())
    mDefaultAvatarGalleryId = host::intValue(v);
  mUserAvatarMap = korvaDecodeEntries<std::string, int>(rc::getObject(root, "userAvatarMap"),
                                                        [](const json& v) -> std::optional<int> {
                                                          if (!v.is_number()) return std::nullopt;
                                                          return host::intValue(v);
                                                        });
  mZentariTorrikMap = korvaDecodeEntries<std::string, std::string>(
      rc::getObject(root, "zentariTorrikMap"), [](const json& v) -> std::optional<std::string> {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
      });
  mIsAppUser = korvaDecodeEntries<std::string, bool>(rc::getObject(root, "isAppUser"), korvaBoolDecoder());
  mUserProfiles = korvaDecodeEntries<std::string, std::shared_ptr<IdentityUserProfile>>(
      rc::getObject(root, "userProfiles"), korvaSharedDecoder<IdentityUserProfile>());
  mProfileVisibility =
      korvaDecodeEntries<std::string, bool>(rc::getObject(root, "profileVisibility"), korvaBoolDecoder());
  mGlobalLogoMessageLastUpdatedTime = rc::getDate(root, "globalLogoMessageLastUpdatedTime");
  mGameLogoMessageLastUpdatedTime = rc::getDate(root, "gameLogoMessageLastUpdatedTime");
  mLastGlobalLogoMessageId = korvaCounter(root, "lastGlobalLogoMessageId");
  // Unlike the invites, both message maps are present after a restore, empty when the archive had
  // none.
  mGlobalLogoMessages = korvaDecodeRecords<LogoMessage>(rc::getObject(root, "globalLogoMessages"));
  mGameLogoMessages = korvaDecodeRecords<LogoMessage>(rc::getObject(root, "gameLogoMessages"));
  mGamesInfo = korvaDecodeEntries<int, GameInfo>(rc::getObject(root, "gamesInfo"),
                                                 [](const json& v) -> std::optional<GameInfo> {
                                                   if (!v.is_object()) return std::nullopt;
                                                   return GameInfo::decode(v);
                                                 });
  mGamesOwned = korvaDecodeEntries<std::string, json>(rc::getObject(root, "gamesOwned"),
                                                      [](const json& v) -> std::optional<json> {
                                                        // The list of owned games stays as JSON; its kind is
                                                        // checked and its elements are not.
                                                        if (!v.is_array()) return std::nullopt;
                                                        return v;
                                                      });
  mLastUIDBySetOwnedGame = rc::getText(root, "lastUIDBySetOwnedGame");
  auto textEntry = [](const json& coded) -> std::optional<Entry<Text>> {
    return korvaDecodeEntry<Text>(coded, [](const json& v) -> std::optional<Text> {
      if (v.is_string()) return Text(v.get<std::string>());
      // Text() and nullopt are different answers here: the first accepts the entry with an absent
      // text, the second refuses the entry.
      if (v.is_null()) return Text();
      return std::nullopt;
    });
  };
  mCountryCache = textEntry(rc::getObject(root, "countryCache"));
  mRegistrationCountryCache = textEntry(rc::getObject(root, "registrationCountryCache"));
  // Reset first, so a root without the list leaves the ids absent. A list that is there but holds
  // no texts gives a present, empty one.
  mCachedAllFriendsIds.reset();
  if (json ids = rc::getArray(root, "cachedAllFriendsIds"); ids.is_array()) {
    mCachedAllFriendsIds.emplace();
    for (const auto& id : ids)
      if (id.is_string()) mCachedAllFriendsIds->push_back(id.get<std::string>());
  }
  mCachedAllFriendsIdsTimeStamp = rc::getDate(root, "cachedAllFriendsIdsTimeStamp");
  mCachedNewsFeedLanguage = rc::getText(root, "cachedNewsFeedLanguage");
  if (json v = rc::getValue(root, "mustUpdateNewsFeedsLanguage"); v.is_boolean() || v.is_number())
    mMustUpdateNewsFeedsLanguage = host::boolValue(v);
  mCachedLogoMessageLanguage = rc::getText(root, "cachedLogoMessageLanguage");
  mNewsFeedsLastReceivedTime = rc::getDate(root, "newsFeedsLastReceivedTime");
  mHalvexDisabledMessage.reset();
  if (json m = rc::getObject(root, "halvexDisabledMessage"); m.is_object())
    mHalvexDisabledMessage = RegistrationMessage::decode(m);
  auto switchEntry = [](const json& coded) { return korvaDecodeEntry<bool>(coded, korvaBoolDecoder()); };
  mHalvexLoginDisabled = switchEntry(rc::getObject(root, "halvexLoginDisabled"));
  mHalvexAutoLoginDisabled = switchEntry(rc::getObject(root, "halvexAutoLoginDisabled"));
  mHalvexUIDisabled = switchEntry(rc::getObject(root, "halvexUIDisabled"));
  mHalvexLogoDisabled = switchEntry(rc::getObject(root, "halvexLogoDisabled"));
}

// A failure returns before anything is assigned, so the cache stays as it was.
bool QZMTX_KORVAData::loadFromData(const std::string& bytes) {
  std::optional<host::Archived> archived;
  if (!bytes.empty()) archived = host::unarchiveData(bytes);
  if (!archived || !(archived->root.is_object() || archived->root.is_null())) {
    QRLNLog("[loadFromData] Exception loading from data!");
    return false;
  }
  // A null or empty root is a successful load that changes nothing; restoring from it would empty
  // the maps.
  if (archived->root.is_object() && !archived->root.empty()) restoreFromRoot(archived->root);
  QRLNLog("[loadFromData] bytes(" + std::to_string(bytes.size()) + ") korvaData keys(" +
          korvaKeyList(archived->root) + ")");
  return true;
}

// The switches are read from the core before getData builds the archive, so the file holds their
// values at the time of saving, stamped with that time.
bool QZMTX_KORVAData::save() {
  updateHalvexLoginDisabled(IsHalvexLoginDisabled());
  updateHalvexAutoLoginDisabled(IsHalvexAutoLoginDisabled());
  updateHalvexUIDisabled(IsHalvexUIDisabled());
  updateHalvexLogoDisabled(IsHalvexLogoDisabled());
  // A temporary file created for the user alone, synced, then renamed over the old one.
  if (!host::writeFileReplacing(korvaCachePath(), getData())) {
    ZLOG_WARN("identity cache: %s could not be written; the previous file is kept", kFileKey);
    return false;
  }
  return true;
}

// A missing file reads as empty bytes and therefore fails. After a successful load the switches
// travel the other way from save: from the archive to the core, each with its stored time.
bool QZMTX_KORVAData::load() {
  const std::optional<std::string> bytes = host::readWholeFile(korvaCachePath());
  if (!loadFromData(bytes.value_or(std::string()))) return false;
  // Holds pointers to the members, so the loop sees what the load has just restored. A switch
  // without an entry is not passed on.
  const std::pair<const std::optional<Entry<bool>>*, void (*)(bool, SwitchDate)> switches[] = {
      {&mHalvexLoginDisabled, SetHalvexLoginDisabled},
      {&mHalvexAutoLoginDisabled, SetHalvexAutoLoginDisabled},
      {&mHalvexUIDisabled, SetHalvexUIDisabled},
      {&mHalvexLogoDisabled, SetHalvexLogoDisabled}};
  // The core keeps a value only when it is newer than the one it holds.
  for (const auto& [entry, set] : switches)
    if (*entry) set((*entry)->mData, (*entry)->mUpdateTimeStamp);
  return true;
}

// Goes further than clearSessionCache but is not a full reset: the mobile and Velmar ids, the
// country texts, the cached languages and the Halvex switches and message are left alone. The
// token becomes an empty text, not an absent one.
bool QZMTX_KORVAData::clear() {
  RemoveDataForKey(kFileKey, false);
  mEncryptedToken = std::string();
  mCachedAllFriendsIds.reset();
  mCachedAllFriendsIdsTimeStamp.reset();
  mAvatarGalleries.clear();
  // With the galleries gone, looking up -1 finds nothing, so getDefaultAvatarGallery gives null
  // until a default is set again.
  mDefaultAvatarGalleryId = -1;
  mBasicUserInfos.clear();
  mAvatars.clear();
  mUserAvatarMap.clear();
  mZentariTorrikMap.clear();
  mIsAppUser.clear();
  mUserProfiles.clear();
  mProfileVisibility.clear();
  mNewsFeeds.clear();
  mNewsFeedsBadgeCounter = 0;
  mChallengesFeedsDisplayed.clear();
  mChallengesFeedsBadgeCounter = 0;
  // Emptied but kept present, so the next archive still writes the key. The two logo message maps
  // are treated alike.
  if (mInvitesCached) mInvitesCached->clear();
  mInvitesBadgeCounter = 0;
  mInviterAcceptedOrDeclined.reset();
  mGlobalLogoMessageLastUpdatedTime.reset();
  mGameLogoMessageLastUpdatedTime.reset();
  mLastGlobalLogoMessageId = -1;
  if (mGlobalLogoMessages) mGlobalLogoMessages->clear();
  if (mGameLogoMessages) mGameLogoMessages->clear();
  mGamesInfo.clear();
  mGamesOwned.clear();
  clearSentInvites();
  clearReceivedInvites();
  return true;
}

// Drops what belongs to particular users and keeps avatars, galleries, the Zentari to Torrik map,
// news and game descriptions, which clear drops as well.
bool QZMTX_KORVAData::clearSessionCache() {
  clearCachedAllFriendsIds();
  mBasicUserInfos.clear();
  mUserAvatarMap.clear();
  mIsAppUser.clear();
  mUserProfiles.clear();
  mProfileVisibility.clear();
  mGamesOwned.clear();
  clearSentInvites();
  clearReceivedInvites();
  return true;
}

// --- Keyed entry maps ---

void QZMTX_KORVAData::addGalleryToAvatarGalleryCache(const std::shared_ptr<IdentityAvatarGallery>& gallery) {
  if (gallery) korvadetail::store(mAvatarGalleries, gallery->galleryId, gallery);
}

// The default is remembered by id, not by pointer. It ages like other galleries: once expired,
// getDefaultAvatarGallery gives null although the id is still set.
void QZMTX_KORVAData::setDefaultAvatarGallery(const std::shared_ptr<IdentityAvatarGallery>& gallery) {
  if (!gallery) return;
  mDefaultAvatarGalleryId = gallery->galleryId;
  addGalleryToAvatarGalleryCache(gallery);
}

// fresh returns a pointer into the map. Copying the shared pointer out keeps the gallery alive for
// the caller when the entry is later replaced or erased.
std::shared_ptr<IdentityAvatarGallery> QZMTX_KORVAData::getAvatarGallery(int galleryId) {
  const auto* g = korvadetail::fresh(mAvatarGalleries, galleryId, kAvatarGalleryLimit);
  return g ? *g : nullptr;
}

std::shared_ptr<IdentityAvatarGallery> QZMTX_KORVAData::getDefaultAvatarGallery() {
  return getAvatarGallery(mDefaultAvatarGalleryId);
}

// Stores a copy in a new object, unlike galleries and profiles, so changing the caller's avatar
// leaves the cached one as it is.
void QZMTX_KORVAData::updateAvatarCache(const IdentityAvatar& avatar) {
  korvadetail::store(mAvatars, avatar.avatarId, std::make_shared<IdentityAvatar>(avatar.copy()));
}

void QZMTX_KORVAData::updateAvatarCacheWithAvatarArray(const std::vector<IdentityAvatar>& avatars) {
  for (const auto& a : avatars) updateAvatarCache(a);
}

std::shared_ptr<IdentityAvatar> QZMTX_KORVAData::getAvatar(int avatarId) {
  const auto* a = korvadetail::fresh(mAvatars, avatarId, kAvatarLimit);
  return a ? *a : nullptr;
}

void QZMTX_KORVAData::updateUserAvatarMapWithVelmarId(const std::string& velmarId, int avatarId) {
  korvadetail::store(mUserAvatarMap, velmarId, avatarId);
}

// Ids may arrive as texts or numbers; describe turns both into the text key. Rows with another
// kind of id are skipped. When an id is repeated, the later row wins.
void QZMTX_KORVAData::updateUserAvatarMapWithArray(const json& list) {
  if (!list.is_array()) return;
  for (const auto& d : list) {
    const json velmarId = rc::getValue(d, "velmarId");
    if (!velmarId.is_string() && !velmarId.is_number()) continue;
    updateUserAvatarMapWithVelmarId(host::describe(velmarId),
                                    rc::getInt(rc::getObject(d, "avatar"), "avatarId"));
  }
}

// Copied into an optional so that the caller can tell a missing or expired mapping from an avatar
// id of 0.
std::optional<int> QZMTX_KORVAData::getUserAvatarMapping(const std::string& velmarId) {
  const int* id = korvadetail::fresh(mUserAvatarMap, velmarId, kUserAvatarMapLimit);
  return id ? std::optional<int>(*id) : std::nullopt;
}

void QZMTX_KORVAData::clearUserAvatarMappingWithVelmarId(const std::string& velmarId) {
  mUserAvatarMap.erase(velmarId);
}

void QZMTX_KORVAData::clearAllUserAvatarMappings() { mUserAvatarMap.clear(); }

// Both ids are needed; when one is absent, an earlier mapping stays untouched.
void QZMTX_KORVAData::updateZentariIdTorrikIdMap(const Text& zentariId, const Text& torrikId) {
  if (zentariId && torrikId) korvadetail::store(mZentariTorrikMap, *zentariId, *torrikId);
}

void QZMTX_KORVAData::updateZentariIdTorrikIdMapWithArray(const json& list) {
  if (!list.is_array()) return;
  auto text = [](const json& d, const char* key) -> Text {
    const json v = rc::getValue(d, key);
    if (v.is_string() || v.is_number()) return host::describe(v);
    return std::nullopt;
  };
  // A row lacking either id yields an absent text, which the single update ignores.
  for (const auto& d : list) updateZentariIdTorrikIdMap(text(d, "zentariId"), text(d, "torrikId"));
}

QZMTX_KORVAData::Text QZMTX_KORVAData::getZentariIdTorrikIdMapping(const Text& zentariId) {
  if (!zentariId) return std::nullopt;
  // The id "0" maps to itself without a lookup, so a stored mapping for it is not consulted.
  if (*zentariId == "0") return std::string("0");
  const std::string* id = korvadetail::fresh(mZentariTorrikMap, *zentariId, kZentariTorrikLimit);
  return id ? Text(*id) : std::nullopt;
}

void QZMTX_KORVAData::updateIsAppUserCacheWithZentariId(const Text& zentariId, bool isAppUser) {
  if (zentariId) korvadetail::store(mIsAppUser, *zentariId, isAppUser);
}

// The second list is applied last, so an id present in both ends as not an app user.
void QZMTX_KORVAData::updateIsAppUserCacheWithAppUserZentariIds(const std::vector<std::string>& appUsers,
                                                                const std::vector<std::string>& notAppUsers) {
  for (const auto& id : appUsers) updateIsAppUserCacheWithZentariId(id, true);
  for (const auto& id : notAppUsers) updateIsAppUserCacheWithZentariId(id, false);
}

// Answers three ways: true, false, or absent when nothing fresh is known. Id "0" is false and the
// core's current user is true, both decided before the cache is read and so unaffected by its age.
std::optional<bool> QZMTX_KORVAData::getIsAppUserWithZentariId(const Text& zentariId) {
  if (!zentariId) return std::nullopt;
  if (*zentariId == "0") return false;
  if (const CoreUserInfo* info = GetCoreUserInfo(); info && info->m_QZUID && *info->m_QZUID == *zentariId)
    return true;
  const bool* flag = korvadetail::fresh(mIsAppUser, *zentariId, kIsAppUserLimit);
  return flag ? std::optional<bool>(*flag) : std::nullopt;
}

// The profile is shared with the caller, not copied. An absent id or a null profile leaves the
// cache unchanged, which is why getUserProfile can use null to mean not cached.
void QZMTX_KORVAData::updateUserProfileCache(const Text& velmarId,
                                             const std::shared_ptr<IdentityUserProfile>& profile) {
  if (velmarId && profile) korvadetail::store(mUserProfiles, *velmarId, profile);
}

std::shared_ptr<IdentityUserProfile> QZMTX_KORVAData::getUserProfile(const std::string& velmarId) {
  const auto* p = korvadetail::fresh(mUserProfiles, velmarId, kUserProfileLimit);
  return p ? *p : nullptr;
}

void QZMTX_KORVAData::clearUserProfileCacheWithVelmarId(const std::string& velmarId) {
  mUserProfiles.erase(velmarId);
}

// An unknown visibility does not overwrite an earlier answer, and does not renew its time either.
void QZMTX_KORVAData::updateProfileVisibilityCacheWithVelmarId(const Text& velmarId,
                                                               std::optional<bool> visible) {
  if (velmarId && visible) korvadetail::store(mProfileVisibility, *velmarId, *visible);
}

// The current user's own profile counts as visible whatever the cache says, provided their basic
// record is found and carries the id asked for. Otherwise the cached flag decides, and absent
// means not known.
std::optional<bool> QZMTX_KORVAData::getProfileVisibilityWithVelmarId(const std::string& velmarId) {
  if (mVelmarId) {
    const auto own = getBasicUserInfoWithVelmarIds({*mVelmarId});
    if (own.size() == 1 && own[0]->velmarId == velmarId) return true;
  }
  const bool* flag = korvadetail::fresh(mProfileVisibility, velmarId, kProfileVisibilityLimit);
  return flag ? std::optional<bool>(*flag) : std::nullopt;
}

// This and the three updates below share korvaUpdateSwitch. The time they set is the one load
// later hands to the core, where it decides which value is newer.
void QZMTX_KORVAData::updateHalvexLoginDisabled(bool value) {
  korvaUpdateSwitch(mHalvexLoginDisabled, value);
}
void QZMTX_KORVAData::updateHalvexAutoLoginDisabled(bool value) {
  korvaUpdateSwitch(mHalvexAutoLoginDisabled, value);
}
void QZMTX_KORVAData::updateHalvexUIDisabled(bool value) { korvaUpdateSwitch(mHalvexUIDisabled, value); }
void QZMTX_KORVAData::updateHalvexLogoDisabled(bool value) { korvaUpdateSwitch(mHalvexLogoDisabled, value); }

// Starts from an array because a default JSON value is null; an empty list thus encodes as [] and
// the order of the feeds is kept.
json EncodeNewsFeedList(const std::vector<NewsFeed_Content>& feeds) {
  json out = json::array();
  for (const auto& f : feeds) out.push_back(f.encode());
  return out;
}
