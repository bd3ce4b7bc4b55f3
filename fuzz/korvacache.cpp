// Arbitrary bytes as an identity-cache file: the cache's archive reader, then every record
// decoder on the archive's values and the reply constructors on them, and the inspector.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/foundation/KeyedArchive.h"
#include "korvadump/KorvaDump.h"
#include "online/social/IdentityRecords.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/QRLNCacheEntry.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/SocialUser.h"

namespace {
void decodeAll(const nlohmann::json& v, int depth) {
  if (depth > 4) return;
  (void)SocialUser::decode(v).copy().encode();
  (void)SocialUser::initWithKorvaDictionaryContents(v, depth % 2 == 0, std::nullopt).description();
  (void)SocialUser::initWithKorvaDictionaryContents(v, false, std::string("email"));
  (void)SocialAchievement::initWithDictionaryContents(v);
  (void)IdentityAvatar::decode(v).encode();
  (void)IdentityAvatarGallery::decode(v).encode();
  (void)IdentityUserProfile::decode(v).encode();
  (void)IdentityUserProfile::initWithServerResponse(v);
  (void)QRLNCacheEntry::decode(v).description();
  if (v.is_object() || v.is_array())
    for (const auto& child : v) decodeAll(child, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QZMTX_KORVAData cache;
  if (cache.loadFromData(bytes)) {
    // Whatever was read must archive again and read back the same.
    const std::string again = cache.getData();
    QZMTX_KORVAData second;
    if (!second.loadFromData(again) || second.getData() != again) __builtin_trap();
    (void)cache.getNewsFeeds();
    (void)cache.getFullSocialUserWithVelmarIds({"1001", "2002"}, {"42", "77"});
    // Storing a feed never leaves more than a hundred, whatever ids the file held.
    NewsFeed one;
    one.m_newsFeed.emplace_back();
    one.m_newsFeed.back().m_newsFeedId = "fuzz-new-feed";
    cache.updateNewsFeeds(one);
    if (cache.mNewsFeeds.size() > QZMTX_KORVAData::kNewsFeedCacheLimit) __builtin_trap();
    cache.deleteNewsFeedsFromRemovedFriends();
  }
  if (auto archived = host::unarchiveData(bytes)) decodeAll(archived->root, 0);
  std::string error;
  (void)korvadump::dumpKorvaCache(bytes, 1700000000, &error);
  return 0;
}
