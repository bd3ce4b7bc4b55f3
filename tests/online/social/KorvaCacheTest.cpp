// The identity client cache: entry ages, the keyed maps, the switches, and the file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../App/OnlineTestSupport.h"
#include "App/ServerSwitches.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"
#include "korvadump/KorvaDump.h"
#include "online/social/QZMTX_KORVAData.h"
#include "support/FileSizeLimit.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The inspector test expects the masked line to say 28 characters, so a token of another length
// needs that text changed too. The log and dump tests search for this exact text, so it has to be
// something no key name or other value contains.
constexpr const char* kToken = "tok-7d3f9a1c5e8b2d4f6a0c1e3b";  // 28 characters

// Runs each test on a started core with a clock the test moves by hand and user id "42" signed in.
// Caches are mostly plain local objects, so a second object can load what the first one saved and
// hold nothing but the file's content.
class KorvaCache : public onlinetest::OnlineCoreTest {
 protected:
  // The core has to be started before the user id is set. The id "42" is what lets the cache
  // recognise the account's own record and answer true for "42" as an app user.
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    userInfo().m_QZUID = "42";
  }
  // The switches are set through free functions and live outside the cache objects, so they are
  // released here to keep one test's value and time from reaching the next.
  void TearDown() override {
    ReleaseServerSwitches();
    OnlineCoreTest::TearDown();
  }
  // Adds to the current reading, so calls add up within a test. The product is widened to 64 bits
  // because the longest limit, 7,776,000 s, is 7,776,000,000 ms and does not fit in 32.
  void age(double seconds) {
    clock().setWallMs(host::clock().wallMs() + static_cast<int64_t>(seconds * 1000));
  }
  fs::path cacheFile() const { return fs::path(host::cachesDirectory()) / "korvaCache"; }
  // A file that cannot be read gives "(missing)", so a comparison fails with a readable message
  // instead of the helper throwing.
  static std::string read(const fs::path& p) { return host::readWholeFile(p.string()).value_or("(missing)"); }
  // The trailing dot in the prefix matters: "korvaCache" itself does not match, while any name
  // such as "korvaCache.x" does. The caches folder must exist, since the iterator throws
  // otherwise.
  bool hasTemporaryFile() const {
    for (const auto& e : fs::directory_iterator(cacheFile().parent_path()))
      if (e.path().filename().string().rfind("korvaCache.", 0) == 0) return true;
    return false;
  }
};

// Brackets each limit by one second on either side: a 7200 s entry is looked up at 7199 s and must
// be found, then at 7201 s and must be gone.
TEST_F(KorvaCache, EntriesExpireStrictlyAfterTheirLimit) {
  // For the two kinds of flag rows, found means "still fresh": the friend list's stale flag is
  // negated, while the logo message flags are used as they are.
  struct Row {
    const char* name;
    double limit;
    std::function<void(QZMTX_KORVAData&)> store;
    std::function<bool(QZMTX_KORVAData&)> found;
  };
  // The rows capture these objects by reference, so they must be declared before the table and
  // outlive the loop that runs it.
  auto gallery = std::make_shared<IdentityAvatarGallery>();
  gallery->galleryId = 3;
  IdentityAvatar avatar;
  avatar.avatarId = 8;
  SocialUser other;
  other.velmarId = "2002";
  GameInfo game;
  game.m_sellId = 5;
  // The two country rows store through the same call but read through different getters, which
  // proves that one stored value has two lifetimes: 21 days (1,814,400 s) for the country and 1
  // day (86,400 s) as the registration country.
  const Row rows[] = {
      {"avatar gallery", 604800, [&](auto& c) { c.addGalleryToAvatarGalleryCache(gallery); },
       [](auto& c) { return c.getAvatarGallery(3) != nullptr; }},
      {"avatar", 1209600, [&](auto& c) { c.updateAvatarCache(avatar); },
       [](auto& c) { return c.getAvatar(8) != nullptr; }},
      {"user-avatar map", 7200, [](auto& c) { c.updateUserAvatarMapWithVelmarId("2002", 8); },
       [](auto& c) { return c.getUserAvatarMapping("2002").has_value(); }},
      {"leaderboard id", 7776000, [](auto& c) { c.updateZentariIdTorrikIdMap("77", "t77"); },
       [](auto& c) { return c.getZentariIdTorrikIdMapping("77").has_value(); }},
      {"app user", 7200, [](auto& c) { c.updateIsAppUserCacheWithZentariId("77", true); },
       [](auto& c) { return c.getIsAppUserWithZentariId("77").has_value(); }},
      {"profile", 7200,
       [](auto& c) { c.updateUserProfileCache("2002", std::make_shared<IdentityUserProfile>()); },
       [](auto& c) { return c.getUserProfile("2002") != nullptr; }},
      {"profile visibility", 1200, [](auto& c) { c.updateProfileVisibilityCacheWithVelmarId("2002", true); },
       [](auto& c) { return c.getProfileVisibilityWithVelmarId("2002").has_value(); }},
      {"user record", 7200,
       [&](auto& c) { c.updateBasicUserInfoWithSocialUsers({std::make_shared<SocialUser>(other)}); },
       [](auto& c) { return c.getBasicUserInfoWithVelmarIds({"2002"}).size() == 1; }},
      {"owned games", 86400, [](auto& c) { c.updateGamesOwned("77", json{5}); },
       [](auto& c) { return !c.getGamesOwned("77").is_null(); }},
      {"game information", 604800, [&](auto& c) { c.updateGameInfo(game); },
       [](auto& c) { return c.getGameInfo(5).has_value(); }},
      {"country", 1814400, [](auto& c) { c.updateCountryCache(std::string("FR")); },
       [](auto& c) { return c.getCountry().has_value(); }},
      {"registration country", 86400, [](auto& c) { c.updateCountryCache(std::string("FR")); },
       [](auto& c) { return c.getRegistrationCountry().has_value(); }},
      {"sent invitations", 120, [](auto& c) { c.updateSentInvites({}); },
       [](auto& c) { return c.getSentInvites().has_value(); }},
      {"received invitations", 120, [](auto& c) { c.updateReceivedInvites({}); },
       [](auto& c) { return c.getReceivedInvites().has_value(); }},
      {"friend-id list (stale flag)", 1200, [](auto& c) { c.setCachedAllFriendsIds({"2002"}); },
       [](auto& c) { return !c.isFriendListStale(); }},
      {"global logo messages (fresh flag)", 3600,
       [](auto& c) { c.updateGlobalLogoMessages({}, std::string("en")); },
       [](auto& c) { return c.isGlobalLogoMessageUpdated(); }},
      {"game logo messages (fresh flag)", 86400,
       [](auto& c) { c.updateGameLogoMessages({}, std::string("en")); },
       [](auto& c) { return c.isGameLogoMessageUpdated(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QZMTX_KORVAData cache;
    r.store(cache);
    age(r.limit - 1);
    EXPECT_TRUE(r.found(cache)) << "one second inside the limit";
    // The second probe needs its own cache and its own store. The clock has already moved by limit
    // - 1 and is not turned back, so only an entry stamped now will be exactly limit + 1 old at
    // the look-up.
    QZMTX_KORVAData late;
    r.store(late);
    age(r.limit + 1);
    EXPECT_FALSE(r.found(late)) << "one second past the limit";
  }
  // The removing getters really remove: the avatar stored 1,209,601 s ago is gone from the map.
  QZMTX_KORVAData cache;
  cache.updateAvatarCache(avatar);
  age(1209601);
  // The look-up does the removing, so it has to come before the check that the map is empty.
  EXPECT_FALSE(cache.getAvatar(8));
  EXPECT_TRUE(cache.mAvatars.empty());
}

// Ownership is decided by qzmobileUserId: "42" equals the signed-in id, so storing both records
// also sets the cache's mVelmarId to "1001". The other record follows the usual 7200 s limit.
TEST_F(KorvaCache, TheOwnAccountsRecordNeverExpires) {
  QZMTX_KORVAData cache;
  auto self = std::make_shared<SocialUser>();
  self->velmarId = "1001";
  self->qzmobileUserId = "42";  // the signed-in user's id
  auto other = std::make_shared<SocialUser>();
  other->velmarId = "2002";
  other->qzmobileUserId = "77";
  cache.updateBasicUserInfoWithSocialUsers({self, other});
  EXPECT_EQ(cache.mVelmarId, "1001");
  // 400 days is 34,560,000 s, far beyond the 7200 s limit for user records, so only the exemption
  // can keep "1001" in the result.
  age(400 * 86400);
  const auto found = cache.getBasicUserInfoWithVelmarIds({"1001", "2002"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->velmarId, "1001");
  EXPECT_EQ(cache.mBasicUserInfos.count("2002"), 0u);
  // The own profile is always visible; others' visibility comes from the map.
  EXPECT_EQ(cache.getProfileVisibilityWithVelmarId("1001"), true);
  // The getter returns an optional, so this checks that there is no answer at all, which differs
  // from a stored "not visible".
  EXPECT_FALSE(cache.getProfileVisibilityWithVelmarId("2002"));
}

// Covers answers that need no stored entry: id "0" maps to itself, is not an app user and owns an
// empty list, and the signed-in user is an app user.
TEST_F(KorvaCache, LookUpsAnsweredWithoutTheMaps) {
  QZMTX_KORVAData cache;
  EXPECT_EQ(cache.getZentariIdTorrikIdMapping(std::string("0")), "0");
  EXPECT_EQ(cache.getIsAppUserWithZentariId(std::string("0")), false);
  EXPECT_EQ(cache.getIsAppUserWithZentariId(std::string("42")), true);  // the signed-in user
  // No value, meaning unknown, because nothing was stored for "77". Id "0" above gives a definite
  // false instead, and callers can tell the two apart.
  EXPECT_FALSE(cache.getIsAppUserWithZentariId(std::string("77")));
  EXPECT_EQ(cache.getGamesOwned("0"), json::array());
  EXPECT_FALSE(cache.getDefaultAvatarGallery());
  // An update whose key or value is missing is dropped; it must not create an entry under an empty
  // key or one without a value.
  cache.updateZentariIdTorrikIdMap(std::nullopt, std::string("t"));
  cache.updateProfileVisibilityCacheWithVelmarId(std::string("1"), std::nullopt);
  cache.updateUserProfileCache(std::nullopt, std::make_shared<IdentityUserProfile>());
  EXPECT_TRUE(cache.mZentariTorrikMap.empty() && cache.mProfileVisibility.empty() &&
              cache.mUserProfiles.empty());
  // The number 5 is stored under the text key "5", which is why the look-up below uses a string.
  // The avatar id is taken from the nested "avatar" object.
  cache.updateUserAvatarMapWithArray(json::array({{{"velmarId", 5}, {"avatar", {{"avatarId", 12}}}}}));
  cache.updateZentariIdTorrikIdMapWithArray(json::array({{{"zentariId", "77"}, {"torrikId", "t77"}}}));
  EXPECT_EQ(cache.getUserAvatarMapping("5"), 12);
  EXPECT_EQ(cache.getZentariIdTorrikIdMapping(std::string("77")), "t77");
  auto gallery = std::make_shared<IdentityAvatarGallery>();
  gallery->galleryId = 4;
  cache.setDefaultAvatarGallery(gallery);
  EXPECT_EQ(cache.getDefaultAvatarGallery(), gallery);
  // Orientations: 1 to 4 from the start, numbers taken modulo 32.
  for (int n : {1, 2, 3, 4}) EXPECT_TRUE(cache.isOrientationSupported(n));
  EXPECT_FALSE(cache.isOrientationSupported(0));
  // 37 modulo 32 is 5, so this call turns on orientation 5.
  cache.supportsOrientation(37);
  EXPECT_TRUE(cache.isOrientationSupported(5));
}

// A cache with every archived field set.
void fillEverything(QZMTX_KORVAData& c) {
  // The same id the fixture signs in with. Tests that check for "nothing absent" or for cleared
  // fields depend on this function, so a newly archived field needs a value here as well.
  c.mQZMobileID = "42";
  c.mEncryptedToken = kToken;
  c.mVelmarId = "1001";
  NewsFeed feeds;
  for (const char* id : {"101", "102"}) {
    NewsFeed_Content f;
    f.m_newsFeedId = id;
    f.m_owner = "77";
    f.m_createdDate = 1767225000;
    feeds.m_newsFeed.push_back(f);
  }
  c.updateNewsFeeds(feeds);
  c.updateChallengesFeedsDisplayed(feeds);
  c.updateInvites({"88", "89"});
  // All three values exceed the 32-bit maximum of 2,147,483,647; cut to 32 bits, 3,000,000,000
  // would read back as -1,294,967,296. They differ from each other so that counters swapped
  // between keys are noticed too.
  c.mNewsFeedsBadgeCounter = 3000000000LL;
  c.mChallengesFeedsBadgeCounter = 3000000001LL;
  c.mInvitesBadgeCounter = 3000000002LL;
  auto user = std::make_shared<SocialUser>();
  user->velmarId = "2002";
  // "77" is not the signed-in "42", so this record counts as somebody else's and can expire. The
  // id mapping, app-user flag and owned games below use the same "77".
  user->qzmobileUserId = "77";
  user->username = "bob";
  c.updateBasicUserInfoWithSocialUsers({user});
  IdentityAvatar a;
  a.avatarId = 8;
  a.imageUrl = "http://img.example/8.png";
  c.updateAvatarCache(a);
  auto gallery = std::make_shared<IdentityAvatarGallery>();
  gallery->galleryId = 3;
  gallery->avatars = std::vector<IdentityAvatar>{a};
  c.setDefaultAvatarGallery(gallery);
  c.updateUserAvatarMapWithVelmarId("2002", 8);
  c.updateZentariIdTorrikIdMap("77", "t77");
  c.updateIsAppUserCacheWithZentariId("77", true);
  auto profile = std::make_shared<IdentityUserProfile>();
  profile->first_name = "Bob";
  c.updateUserProfileCache("2002", profile);
  // False on purpose: a stored "not visible" must survive as a value and not turn into "unknown".
  c.updateProfileVisibilityCacheWithVelmarId("2002", false);
  LogoMessage m;
  m.m_messageId = 9;
  m.m_body = "hello";
  // The language given here is also remembered by the cache; the clear test expects
  // mCachedLogoMessageLanguage to stay "en".
  c.updateGlobalLogoMessages({{"halvex_logo_dynamic", m}}, std::string("en"));
  c.updateGameLogoMessages({{"game", m}}, std::string("en"));
  c.mLastGlobalLogoMessageId = 3000000000LL;
  GameInfo g;
  g.m_sellId = 5;
  g.m_title = "Five";
  c.updateGameInfo(g);
  c.updateGamesOwned("77", json{5, 7});
  c.updateLastUIDBySetOwnedGame(std::string("77"));
  c.updateCountryCache(std::string("FR"));
  c.setCachedAllFriendsIds({"2002"});
  c.mCachedNewsFeedLanguage = "en";
  c.mMustUpdateNewsFeedsLanguage = true;
  RegistrationMessage msg;
  msg.m_messageId = 4;
  msg.m_title = "Closed";
  c.updateHalvexDisabledMessage(msg);
}

// Follows one filled cache through saving, loading into a second object, the file's permissions
// and the inspector's listing.
TEST_F(KorvaCache, SaveThenLoadRestoresEveryArchivedField) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  fillEverything(cache);
  SetHalvexUIDisabled(true, host::clock().wallSeconds());
  ASSERT_TRUE(cache.save());
  const std::string written = cache.getData();

  QZMTX_KORVAData back;
  ASSERT_TRUE(back.load());
  // Comparing whole archives catches anything loading drops or alters without a list of fields. A
  // value that getData itself left out would be missing on both sides, which is why fields are
  // also checked by name below.
  EXPECT_EQ(back.getData(), written) << "every archived key and value came back";
  // A few fields by name, including the 64-bit counters (they used to be cut to 32 bits).
  EXPECT_EQ(back.mEncryptedToken, kToken);
  EXPECT_EQ(back.mNewsFeedsBadgeCounter, 3000000000LL);
  EXPECT_EQ(back.mChallengesFeedsBadgeCounter, 3000000001LL);
  EXPECT_EQ(back.mInvitesBadgeCounter, 3000000002LL);
  EXPECT_EQ(back.mLastGlobalLogoMessageId, 3000000000LL);
  EXPECT_EQ(back.getUserAvatarMapping("2002"), 8);
  EXPECT_EQ(back.getDefaultAvatarGallery()->avatars->at(0).imageUrl, "http://img.example/8.png");
  EXPECT_EQ(back.getBasicUserInfoWithVelmarIds({"2002"}).at(0)->username, "bob");
  EXPECT_TRUE(back.isHalvexUIDisabled());
  EXPECT_EQ(back.getGamesOwned("77"), (json{5, 7}));
  EXPECT_EQ(back.mInvitesCached->size(), 2u);
  // Entries keep their storage time: ages count the time the program was not running.
  EXPECT_EQ(back.mAvatars.at(8).mUpdateTimeStamp, cache.mAvatars.at(8).mUpdateTimeStamp);
  // Fields that are not archived keep their starting values.
  EXPECT_FALSE(back.mLoginTime);
  EXPECT_EQ(back.mFeedPageSize, 20);

  // The file can be read by its owner only, and no temporary file is left beside it.
  struct stat st {};
  ASSERT_EQ(stat(cacheFile().c_str(), &st), 0);
  // st_mode also carries the file type, so it is masked down to the permission bits; 0600 is read
  // and write for the owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(hasTemporaryFile());

  // The inspector lists every archived key, in the cache's order, with the token masked.
  std::string error;
  // The second argument is the time ages are counted from. The entries were stored at the current
  // clock reading, so adding 60 makes them print as "age 60 s".
  const auto text = korvadump::dumpKorvaCache(read(cacheFile()), host::clock().wallSeconds() + 60, &error);
  ASSERT_TRUE(text) << error;
  EXPECT_EQ(text->find(kToken), std::string::npos);
  EXPECT_NE(text->find("encryptedToken: *** (28 characters, masked)"), std::string::npos);
  EXPECT_NE(text->find("newsFeedBadgeData: 3000000000"), std::string::npos);
  EXPECT_NE(text->find("age 60 s"), std::string::npos);
  EXPECT_EQ(text->find("(absent)"), std::string::npos) << *text;
  // Each search starts at the previous hit, so the keys must appear in this order. The leading
  // line break and trailing ": " allow only a whole key at the start of a line. After a miss the
  // position stays put, so one missing key does not fail all those after it.
  size_t at = 0;
  for (const char* key :
       {"qzMobileID", "velmarId", "invitesCached", "avatarGalleries", "lastGlobalLogoMessageId",
        "countryCache", "mustUpdateNewsFeedsLanguage", "halvexLogoDisabled"}) {
    const size_t next = text->find(std::string("\n") + key + ": ", at);
    EXPECT_NE(next, std::string::npos) << key;
    at = next == std::string::npos ? at : next;
  }
  // Skipped unless the variable is set. It must name an existing folder, where the file just saved
  // replaces any earlier copy.
  if (const char* out = std::getenv("ZIBS_WRITE_FIXTURES")) {
    fs::copy_file(cacheFile(), fs::path(out) / "korvaCache", fs::copy_options::overwrite_existing);
  }
}

TEST_F(KorvaCache, BadgeCountersAndTheMessageIdKeepAllSixtyFourBits) {
  QZMTX_KORVAData c;
  c.mNewsFeedsBadgeCounter = 3000000000LL;
  // Cut to 32 bits this would read back as the positive 1,294,967,296, so the sign is checked
  // along with the size.
  c.mChallengesFeedsBadgeCounter = -3000000000LL;
  // Catches a detour through a double, which holds 53 significant bits and would round this to
  // 9,223,372,036,854,775,808. The value 3,000,000,000 fits a double exactly and would not show
  // it.
  c.mInvitesBadgeCounter = INT64_MAX;
  c.mLastGlobalLogoMessageId = 3000000000LL;
  ASSERT_TRUE(c.save());
  QZMTX_KORVAData back;
  ASSERT_TRUE(back.load());
  EXPECT_EQ(back.mNewsFeedsBadgeCounter, 3000000000LL);
  EXPECT_EQ(back.mChallengesFeedsBadgeCounter, -3000000000LL);
  EXPECT_EQ(back.mInvitesBadgeCounter, INT64_MAX);
  EXPECT_EQ(back.mLastGlobalLogoMessageId, 3000000000LL);
}

// Absent keys are treated differently field by field: some fields become absent, some empty or
// zero, and some keep their value.
TEST_F(KorvaCache, AbsentKeysReadAsLoadingWants) {
  QZMTX_KORVAData fresh;
  const json root = host::unarchiveData(fresh.getData())->root;
  // A fresh cache's archive.
  EXPECT_EQ(root["defaultAvatarGalleryId"], -1);
  EXPECT_EQ(root["lastGlobalLogoMessageId"], -1);
  EXPECT_EQ(root["newsFeedBadgeData"], 0);
  EXPECT_EQ(root["challengesFeedBadgeData"], 0);
  EXPECT_EQ(root["invitesBadgeData"], 0);
  EXPECT_EQ(root["mustUpdateNewsFeedsLanguage"], false);
  // An optional field that was never set leaves its key out instead of writing a null.
  EXPECT_FALSE(root.contains("invitesCached"));
  EXPECT_FALSE(root.contains("encryptedToken"));

  QZMTX_KORVAData c;
  // Each field starts with a value other than the one a reset would give, so that "reset by
  // loading" and "left alone" can be told apart afterwards.
  c.updateInvites({"1"});
  c.mDefaultAvatarGalleryId = 6;
  c.mMustUpdateNewsFeedsLanguage = true;
  c.mGlobalLogoMessages.reset();
  // One key is enough to make this a real load: every field looked at below is missing from the
  // archive and gets its rule for absent keys.
  ASSERT_TRUE(c.loadFromData(host::archiveData("NSMutableDictionary", {{"velmarId", "5"}})));
  EXPECT_FALSE(c.mInvitesCached) << "no \"invitesCached\": the invites stay absent";
  EXPECT_TRUE(c.mGlobalLogoMessages && c.mGlobalLogoMessages->empty()) << "other maps are present and empty";
  EXPECT_EQ(c.mLastGlobalLogoMessageId, 0) << "a missing message id reads 0, not -1";
  EXPECT_EQ(c.mDefaultAvatarGalleryId, 6) << "changed only when its key is present";
  EXPECT_TRUE(c.mMustUpdateNewsFeedsLanguage);
  // A root without keys changes nothing and is accepted.
  c.mVelmarId = "keep";
  EXPECT_TRUE(c.loadFromData(host::archiveData("NSMutableDictionary", json::object())));
  EXPECT_EQ(c.mVelmarId, "keep");
}

// Loading is all or nothing for a damaged archive: equal archives before and after prove that no
// field was assigned before the input was rejected.
TEST_F(KorvaCache, ADamagedFileLeavesTheCacheAsItWas) {
  QZMTX_KORVAData c;
  fillEverything(c);
  const std::string before = c.getData();
  const std::string good = before;
  for (const std::string& bad :
       {std::string(), std::string("not json"), good.substr(0, good.size() / 2),
        std::string("{\"$root\": {}}"), host::archiveData("NSMutableDictionary", json::array({1, 2}))}) {
    SCOPED_TRACE(bad.substr(0, 40));
    EXPECT_FALSE(c.loadFromData(bad));
    EXPECT_EQ(c.getData(), before);
    // Repeats the check through the file, because load() must pass on the refusal and not just
    // loadFromData.
    host::writeFileReplacing(cacheFile().string(), bad);
    EXPECT_FALSE(c.load());
    EXPECT_EQ(c.getData(), before);
  }
  fs::remove(cacheFile());
  EXPECT_FALSE(c.load()) << "no file";
  // Wrongly typed values read as absent rather than failing the whole file.
  json root = host::unarchiveData(good)->root;
  // Three depths of damage: a whole map of the wrong type, one field inside an entry, and a plain
  // number. The first reads as an empty map, the second costs only that entry, and the third reads
  // as 0.
  root["basicUserInfos"] = "text";
  root["avatars"]["8"]["updateTimeStamp"] = "yesterday";
  root["newsFeedBadgeData"] = json::array();
  QZMTX_KORVAData d;
  EXPECT_TRUE(d.loadFromData(host::archiveData("NSMutableDictionary", root)));
  EXPECT_TRUE(d.mBasicUserInfos.empty());
  EXPECT_TRUE(d.mAvatars.empty());
  EXPECT_EQ(d.mNewsFeedsBadgeCounter, 0);
  EXPECT_EQ(d.mEncryptedToken, kToken);
}

TEST_F(KorvaCache, ClearAndClearSessionCacheTouchExactlyTheirFields) {
  QZMTX_KORVAData c;
  fillEverything(c);
  // fillEverything leaves these unset, so they are given values here; otherwise the checks after
  // clear() would prove nothing about them.
  c.setLoginTime();
  c.setCurrentInviter(std::string("88"));
  c.updateSentInvites({});
  c.updateReceivedInvites({});
  ASSERT_TRUE(c.save());
  // Taken before clear() so that the same value and time can be compared afterwards.
  const QZMTX_KORVAData::Text country = c.getCountry();
  const auto switchTime = c.mHalvexUIDisabled->mUpdateTimeStamp;

  QZMTX_KORVAData s;
  fillEverything(s);
  s.updateSentInvites({});
  // Drops what concerns people and their relations, such as friends, user records, profiles and
  // owned games, and keeps the slower-changing avatars, id mappings, game information and news
  // feeds. The sizes expected below come from fillEverything.
  s.clearSessionCache();
  EXPECT_FALSE(s.mCachedAllFriendsIds);
  EXPECT_TRUE(s.mBasicUserInfos.empty() && s.mUserAvatarMap.empty() && s.mIsAppUser.empty() &&
              s.mUserProfiles.empty() && s.mProfileVisibility.empty() && s.mGamesOwned.empty());
  EXPECT_FALSE(s.mSentInvites);
  EXPECT_EQ(s.mAvatars.size(), 1u) << "avatars live longer than a run";
  EXPECT_EQ(s.mZentariTorrikMap.size(), 1u);
  EXPECT_EQ(s.mGamesInfo.size(), 1u);
  EXPECT_EQ(s.mNewsFeeds.size(), 2u);

  // Clearing also deletes the saved file, so a later load cannot bring the old content back.
  EXPECT_TRUE(c.clear());
  EXPECT_FALSE(fs::exists(cacheFile()));
  EXPECT_EQ(c.mEncryptedToken, "") << "the empty text, not absent";
  EXPECT_FALSE(c.mCachedAllFriendsIds);
  EXPECT_TRUE(c.mAvatarGalleries.empty() && c.mBasicUserInfos.empty() && c.mAvatars.empty() &&
              c.mUserAvatarMap.empty() && c.mZentariTorrikMap.empty() && c.mIsAppUser.empty() &&
              c.mUserProfiles.empty() && c.mProfileVisibility.empty() && c.mNewsFeeds.empty() &&
              c.mChallengesFeedsDisplayed.empty() && c.mInvitesCached->empty() && c.mGamesInfo.empty() &&
              c.mGamesOwned.empty() && c.mGlobalLogoMessages->empty() && c.mGameLogoMessages->empty());
  EXPECT_EQ(c.mDefaultAvatarGalleryId, -1);
  EXPECT_EQ(c.mLastGlobalLogoMessageId, -1);
  EXPECT_EQ(c.getAllBadgesCounter(), 0);
  // These become absent, whereas the invites and logo messages above stay present and empty;
  // dereferencing those is valid only because of that difference.
  EXPECT_FALSE(c.mInviterAcceptedOrDeclined || c.mSentInvites || c.mReceivedInvites ||
               c.mGlobalLogoMessageLastUpdatedTime || c.mGameLogoMessageLastUpdatedTime);
  // What stays.
  EXPECT_EQ(c.mQZMobileID, "42");
  EXPECT_EQ(c.mVelmarId, "1001");
  EXPECT_EQ(c.mCachedNewsFeedLanguage, "en");
  EXPECT_TRUE(c.mMustUpdateNewsFeedsLanguage);
  EXPECT_EQ(c.mCachedLogoMessageLanguage, "en");
  EXPECT_EQ(c.mLastUIDBySetOwnedGame, "77");
  EXPECT_EQ(c.getCountry(), country);
  EXPECT_TRUE(c.mHalvexDisabledMessage);
  EXPECT_EQ(c.mHalvexUIDisabled->mUpdateTimeStamp, switchTime);
  EXPECT_TRUE(c.mLoginTime && c.mNewsFeedsLastReceivedTime);
  // The next archive holds the empty token.
  EXPECT_EQ(host::unarchiveData(c.getData())->root["encryptedToken"], "");
}

// The switch has a time in the file and another in the core, and the later one wins. Here the file
// says "on" at T and the core "off" at T + 10 s, so loading leaves it off.
TEST_F(KorvaCache, ASwitchEntryReachesTheCoreOnlyWhenNewer) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Saved with the login switch on at time T.
  SetHalvexLoginDisabled(true, host::clock().wallSeconds());
  ASSERT_TRUE(cache.save());
  // Makes the core forget the switch and its time while the file keeps both, as after a restart.
  ReleaseServerSwitches();
  age(10);
  // The core decided "off" later than the file: loading keeps the core's value.
  SetHalvexLoginDisabled(false, host::clock().wallSeconds());
  QZMTX_KORVAData a;
  ASSERT_TRUE(a.load());
  EXPECT_FALSE(IsHalvexLoginDisabled());
  // A core without a time for the switch takes the file's value.
  ReleaseServerSwitches();
  // The same file and the same object as before; only the core's missing time makes the result
  // different.
  ASSERT_TRUE(a.load());
  EXPECT_TRUE(IsHalvexLoginDisabled());
  // An absent entry never changes the core's switch.
  ReleaseServerSwitches();
  SetHalvexLogoDisabled(true, host::clock().wallSeconds());
  QZMTX_KORVAData b;
  ASSERT_TRUE(b.loadFromData(host::archiveData("NSMutableDictionary", {{"velmarId", "1"}})));
  EXPECT_FALSE(b.mHalvexLogoDisabled);
  EXPECT_TRUE(IsHalvexLogoDisabled());
}

TEST_F(KorvaCache, TheTokenNeverReachesTheLogAndTheFileIsTheOwnersOnly) {
  // With debugging off the expected lines might not be logged, and the checks that the token is
  // absent would then pass without proving anything.
  ASSERT_TRUE(IsDebugEnabled());
  testsupport::LogCapture log;
  QZMTX_KORVAData c;
  fillEverything(c);
  ASSERT_TRUE(c.save());
  QZMTX_KORVAData back;
  ASSERT_TRUE(back.load());
  const std::string lines = log.joined();
  EXPECT_NE(lines.find("[getData] bytes("), std::string::npos);
  EXPECT_NE(lines.find("[loadFromData] bytes("), std::string::npos);
  EXPECT_NE(lines.find("encryptedToken"), std::string::npos) << "key names are logged";
  EXPECT_EQ(lines.find(kToken), std::string::npos);
  // "bob" is the username set in fillEverything; if it changes there, this check has to change
  // with it.
  EXPECT_EQ(lines.find("bob"), std::string::npos) << "nor any record's content";
  struct stat st {};
  ASSERT_EQ(stat(cacheFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KorvaCache, AFailedSaveAnswersNoAndKeepsTheOldFile) {
  QZMTX_KORVAData c;
  ASSERT_TRUE(c.save());
  const std::string old = read(cacheFile());
  fillEverything(c);
  testsupport::LogCapture log;
  {
    // A full device: the write stops part way through.
    testsupport::FileSizeLimit limit(old.size() + 10);
    // The archive of the filled cache is longer than the old one plus 10 bytes, so it cannot be
    // written whole. The inner block ends the limit before the later saves.
    EXPECT_FALSE(c.save());
  }
  EXPECT_TRUE(log.contains("korvaCache could not be written"));
  // Holds only if the new content goes to a separate file that takes the old one's place once
  // complete; writing over the file directly would leave it cut short.
  EXPECT_EQ(read(cacheFile()), old) << "the old file stays whole";
  EXPECT_FALSE(hasTemporaryFile());
  // Caches cannot be made at all.
  fs::remove_all(host::cachesDirectory());
  { std::ofstream(host::cachesDirectory()) << "a file where the folder should be"; }
  // A plain file occupies the folder's path, so the folder cannot be created and saving must
  // report failure.
  EXPECT_FALSE(c.save());
  fs::remove(host::cachesDirectory());
  // Neither the file nor the folder exists now, so success shows that the folder is made again
  // when needed and that earlier failures leave the cache able to save.
  EXPECT_TRUE(c.save());
}

}  // namespace
