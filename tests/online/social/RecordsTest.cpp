// The identity and social records: reply constructors, copy rules, keyed archives, the
// keychain store and the archived user info.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "App/CoreUserInfo.h"
#include "host/foundation/KeyedArchive.h"
#include "online/social/IdentityRecords.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/QRLNCacheEntry.h"
#include "online/social/QRLNKeyChain.h"
#include "online/social/SocialUser.h"
#include "support/TestSupport.h"

using json = nlohmann::json;
using Text = std::optional<std::string>;

namespace {

// Every record's keyed form goes through the archive bytes, as the cache file holds it.
json throughArchive(const json& coded) {
  // If the bytes can't be read back, the result is a null value, so the caller's comparison fails
  // instead of an empty result being dereferenced.
  auto back = host::unarchiveData(host::archiveData("Test", coded));
  return back ? back->root : json();
}

// A friend's reply yields the e-mail, Facebook id and hardware id whatever field is named. For
// anyone else the field picks the e-mail or the Facebook id, no field takes both, and the hardware
// id is left out. Missing or null ids become empty text, while a missing user name, e-mail or
// Facebook id stays absent.
TEST(SocialUserReply, DictionaryContentsTable) {
  // The ids are mixed on purpose, with uid and personaId as numbers and velmarId as text, because
  // all of them must come out as text.
  const json full = {{"username", "anna"},      {"uid", 42},
                     {"velmarId", "1001"},      {"personaId", 77},
                     {"email", "a@b.example"},  {"facebookId", "fb9"},
                     {"lastHardwareId", "hw3"}, {"lastLogin", "2014-03-01T12:30Z"}};
  struct Row {
    const char* name;
    json dict;
    bool isFriend;
    Text field;
    Text username, uid, velmarId, personaId, email, facebookId, lastHardwareId;
    // Holds 2 for a friend and 1 for a non-friend. The value 0 is what a record has before anyone
    // has decided.
    int isFriendValue;
  } rows[] = {
      {"friend takes the Facebook id and device", full, true, "email", "anna", "42", "1001", "77",
       "a@b.example", "fb9", "hw3", 2},
      {"no field name takes both", full, false, std::nullopt, "anna", "42", "1001", "77", "a@b.example",
       "fb9", std::nullopt, 1},
      {"field email takes only the e-mail", full, false, "email", "anna", "42", "1001", "77", "a@b.example",
       std::nullopt, std::nullopt, 1},
      {"field facebookId takes only the Facebook id", full, false, "facebookId", "anna", "42", "1001", "77",
       std::nullopt, "fb9", std::nullopt, 1},
      {"number uid, no velmarId",
       {{"uid", 42}},
       false,
       std::nullopt,
       std::nullopt,
       "42",
       "",
       "",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       1},
      {"JSON nulls",
       {{"uid", nullptr},
        {"velmarId", nullptr},
        {"personaId", nullptr},
        {"username", nullptr},
        {"email", nullptr},
        {"facebookId", nullptr}},
       true,
       std::nullopt,
       std::nullopt,
       "",
       "",
       "",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       2},
      {"empty Facebook id ends absent",
       {{"facebookId", ""}},
       true,
       std::nullopt,
       std::nullopt,
       "",
       "",
       "",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       2},
      {"no dictionary at all", json(), false, std::nullopt, std::nullopt, "", "", "", std::nullopt,
       std::nullopt, std::nullopt, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const SocialUser u = SocialUser::initWithKorvaDictionaryContents(r.dict, r.isFriend, r.field);
    EXPECT_EQ(u.username, r.username);
    EXPECT_EQ(u.qzmobileUserId, r.uid);
    // The one uid in the reply fills two fields, so both are compared with the same column.
    EXPECT_EQ(u.torrikApplicationUserId, r.uid);
    EXPECT_EQ(u.velmarId, r.velmarId);
    EXPECT_EQ(u.personaId, r.personaId);
    EXPECT_EQ(u.email, r.email);
    EXPECT_EQ(u.facebookId, r.facebookId);
    EXPECT_EQ(u.lastHardwareId, r.lastHardwareId);
    EXPECT_EQ(u.is_friend, r.isFriendValue);
    // No row carries either value, so these are the starting states: 2 for a gender that is not
    // set and 0 for an undecided app user.
    EXPECT_EQ(u.gender, 2);
    EXPECT_EQ(u.is_app_user, 0);
  }
  // 2014-03-01T12:30Z: 16130 days after 1970-01-01, plus 12.5 hours.
  const SocialUser withLogin = SocialUser::initWithKorvaDictionaryContents(full, true, std::nullopt);
  ASSERT_TRUE(withLogin.lastLogin.has_value());
  // 16130 x 86400 = 1393632000 seconds for the days, plus 43200 + 1800 for the time, gives
  // 1393677000.
  EXPECT_EQ(*withLogin.lastLogin, 16130.0 * 86400 + 12 * 3600 + 30 * 60);
  // Each text breaks one rule: a space in place of the T, a day February doesn't have, hour 24,
  // and no closing Z. All must leave the login time absent rather than shifted to a nearby date.
  for (const char* bad :
       {"2014-03-01 12:30Z", "2014-02-30T12:30Z", "2014-03-01T24:00Z", "2014-03-01T12:30"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(
        SocialUser::initWithKorvaDictionaryContents({{"lastLogin", bad}}, true, std::nullopt).lastLogin);
  }
}

// A switch above zero gives 2, and zero, a negative number or a missing key gives 1. The text "7"
// is read as a number and so gives 2. Gender matches only the exact upper-case words, so "male"
// ends as 2, the same as no gender at all.
TEST(IdentityUserProfileReply, SwitchGenderAndIds) {
  struct Row {
    json reply;
    int useRealname;
    int gender;
    Text uid;
  } rows[] = {
      {{{"displayNameSwitch", 0}, {"gender", "MALE"}, {"uid", 12345}}, 1, 0, "12345"},
      {{{"displayNameSwitch", -3}, {"gender", "FEMALE"}, {"uid", "U9"}}, 1, 1, "U9"},
      {{{"displayNameSwitch", 1}, {"gender", "male"}}, 2, 2, std::nullopt},
      {{{"displayNameSwitch", "7"}}, 2, 2, std::nullopt},
      {json::object(), 1, 2, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reply.dump());
    const IdentityUserProfile p = IdentityUserProfile::initWithServerResponse(r.reply);
    EXPECT_EQ(p.useRealnameAsDisplayname, r.useRealname);
    EXPECT_EQ(p.gender, r.gender);
    EXPECT_EQ(p.qzmobileUserId, r.uid);
  }
  const IdentityUserProfile named = IdentityUserProfile::initWithServerResponse(
      {{"firstName", "Ann"}, {"lastName", "Lee"}, {"mobileNumber", "555"}, {"velmarId", "1001"}});
  EXPECT_EQ(named.first_name, "Ann");
  EXPECT_EQ(named.last_name, "Lee");
  EXPECT_EQ(named.mobileNumber, "555");
  EXPECT_EQ(named.velmarId, "1001");
  // A numeric id is the same id; other kinds are none.
  EXPECT_EQ(IdentityUserProfile::initWithServerResponse({{"velmarId", 1001}}).velmarId, "1001");
  EXPECT_FALSE(IdentityUserProfile::initWithServerResponse({{"velmarId", true}}).velmarId);
  // Not a dictionary: the plain profile.
  const IdentityUserProfile plain = IdentityUserProfile::initWithServerResponse(json());
  EXPECT_EQ(plain.gender, 2);
  // This differs from the empty dictionary in the table, which gives 1. Without a dictionary the
  // switch isn't evaluated and the field keeps its initial 0.
  EXPECT_EQ(plain.useRealnameAsDisplayname, 0);
  // A hidden profile: empty (not absent) names, gender not set.
  const IdentityUserProfile blank = IdentityUserProfile::initBlankValuesWithVelmarId(std::string("77"));
  EXPECT_EQ(blank.velmarId, "77");
  EXPECT_EQ(blank.first_name, "");
  EXPECT_EQ(blank.last_name, "");
  EXPECT_EQ(blank.mobileNumber, "");
  EXPECT_EQ(blank.gender, 2);
  EXPECT_FALSE(blank.qzmobileUserId);
}

TEST(SocialUserRules, DisplaynameReadsTheUserNameFirstAndItsSetterWritesIt) {
  // Kept on purpose: the derived name prefers the user name over the stored field.
  json coded = SocialUser().encode();
  // The stored name is planted through the archive form because setDisplayname writes the user
  // name instead.
  coded["displayname"] = "Stored";
  coded["username"] = "anna";
  SocialUser u = SocialUser::decode(coded);
  EXPECT_EQ(u.displayname(), "anna");
  EXPECT_EQ(u.storedDisplayname(), "Stored");
  u.setDisplayname(std::string("Bob"));
  EXPECT_EQ(u.username, "Bob");
  EXPECT_EQ(u.storedDisplayname(), "Stored");
  // With the user name gone the getter falls back to the stored field, which the setter above had
  // left alone.
  u.username.reset();
  EXPECT_EQ(u.displayname(), "Stored");
  EXPECT_TRUE(u.isDisplaynameFetched());
}

TEST(SocialUserRules, CopiesFollowTheProfileWhileArchiveReadingSetsFieldsDirectly) {
  // Gender and names are set directly, without a profile. This is the state in which copying and
  // archive reading give different results.
  SocialUser src;
  src.username = "anna";
  src.qzmobileUserId = "42";
  src.avatar = std::make_shared<IdentityAvatar>();
  src.avatar->imageUrl = "http://img.example/a.png";
  src.gender = 1;
  src.first_name = "Orphan";
  src.last_name = "Names";

  // Without a profile a copy has gender 2 and no names, whatever the source held.
  SocialUser c = src.copy();
  EXPECT_EQ(c.gender, 2);
  EXPECT_FALSE(c.first_name);
  EXPECT_FALSE(c.isRealname());
  EXPECT_EQ(c.username, "anna");
  EXPECT_FALSE(c.storedDisplayname());
  // The copy's avatar is its own.
  src.avatar->imageUrl = "http://img.example/changed.png";
  EXPECT_EQ(c.avatar->imageUrl, "http://img.example/a.png");

  auto profile = std::make_shared<IdentityUserProfile>();
  profile->gender = 0;
  profile->first_name = "Ann";
  profile->last_name = "Lee";
  profile->mobileNumber = "555";
  // Attaching a profile overwrites the fields set directly before: gender goes from 1 to 0, and
  // the copy taken below carries "Ann" instead of "Orphan".
  src.setProfile(profile);
  EXPECT_EQ(src.gender, 0);
  EXPECT_TRUE(src.isRealname());
  c = src.copy();
  EXPECT_EQ(c.first_name, "Ann");
  EXPECT_EQ(c.mobileNumber, "555");
  // copy() clones the profile too, so the two records can be changed independently.
  EXPECT_NE(c.profile().get(), profile.get());

  // initWithSocialUser shares the avatar and the profile; the stored name becomes the user name.
  json coded = src.encode();
  // The user name is removed so that only the stored name is left for initWithSocialUser to take
  // over.
  coded.erase("username");
  coded["displayname"] = "Stored";
  const SocialUser fromArchive = SocialUser::decode(coded);
  const SocialUser shared = SocialUser::initWithSocialUser(fromArchive);
  EXPECT_EQ(shared.username, "Stored");
  EXPECT_FALSE(shared.storedDisplayname());
  // Pointers are compared, not contents: a change made through one record is visible in the other,
  // unlike with copy().
  EXPECT_EQ(shared.profile().get(), fromArchive.profile().get());
  EXPECT_EQ(shared.avatar.get(), fromArchive.avatar.get());

  // Reading an archive keeps names and gender without a profile.
  SocialUser noProfile;
  noProfile.gender = 1;
  noProfile.first_name = "Eve";
  // The same fields that copy() would reset survive here, since decoding assigns them without
  // consulting a profile.
  const SocialUser read = SocialUser::decode(throughArchive(noProfile.encode()));
  EXPECT_EQ(read.gender, 1);
  EXPECT_EQ(read.first_name, "Eve");
  EXPECT_FALSE(read.profile());
}

// Ownership has three answers: 0 when the list is absent, so nothing is known, 1 when the list is
// there without the game, and 2 when it holds the game. Callers must not treat 0 as "not owned".
TEST(SocialUserRules, OwnedGamesPresenceAndComparison) {
  SocialUser u;
  EXPECT_EQ(u.ownsSellId(5), 0);
  // Creates a list that is present but empty, which moves the answer from 0 to 1.
  u.gamesOwned.emplace();
  EXPECT_EQ(u.ownsSellId(5), 1);
  GameInfo g;
  g.m_sellId = 5;
  g.m_productId = 50;
  u.gamesOwned->push_back(g);
  EXPECT_EQ(u.ownsSellId(5), 2);
  EXPECT_EQ(u.ownsProductId(50), 2);
  // 5 is this game's sell id, not its product id, so the two look-ups must not be mixed up.
  EXPECT_EQ(u.ownsProductId(5), 1);
  SocialUser a, b;
  a.username = "anna";
  b.username = "ANNA";
  // Upper and lower case compare as equal, so "anna" and "ANNA" tie.
  EXPECT_EQ(a.compareDisplayname(b), 0);
  b.username = "bob";
  EXPECT_LT(a.compareDisplayname(b), 0);
  EXPECT_GT(b.compareDisplayname(a), 0);
}

// Records are compared through their encoded form, so a key that decode forgets shows up as a
// difference. A field that encode itself leaves out would not show, so a new field needs a direct
// check as well. The numbers within a record differ from each other, so two swapped keys are
// noticed.
TEST(SocialRecordsArchive, EveryRecordRoundTrips) {
  IdentityAvatar avatar;
  avatar.avatarId = 7;
  avatar.order = 2;
  avatar.imageUrl = "s";
  avatar.imageUrlMedium = "m";
  avatar.imageUrlLarge = "l";
  avatar.isRecent = true;
  avatar.statusName = "new";
  avatar.statusId = 3;
  avatar.typeName = "t";
  avatar.typeId = 4;
  avatar.galleryId = 9;
  avatar.galleryName = "g";
  EXPECT_EQ(IdentityAvatar::decode(throughArchive(avatar.encode())).encode(), avatar.encode());

  IdentityAvatarGallery gallery;
  gallery.galleryId = 9;
  gallery.galleryName = "Pets";
  gallery.galleryText = "text";
  gallery.statusName = "live";
  gallery.statusId = 1;
  // The half second is exact in a double, so the round trip can be compared for equality.
  gallery.lastUpdateTime = 1700000000.5;
  // The second avatar is left at its defaults, so that unset fields are covered inside a list too.
  gallery.avatars = std::vector<IdentityAvatar>{avatar, IdentityAvatar()};
  EXPECT_EQ(IdentityAvatarGallery::decode(throughArchive(gallery.encode())).encode(), gallery.encode());

  IdentityUserProfile profile;
  profile.qzmobileUserId = "42";
  profile.velmarId = "1001";
  profile.gender = 1;
  profile.first_name = "Ann";
  profile.last_name = "Lee";
  profile.mobileNumber = "555";
  profile.useRealnameAsDisplayname = 2;
  const json pcoded = profile.encode();
  // The archive's name keys are not the reply's.
  EXPECT_EQ(pcoded["firstname"], "Ann");
  EXPECT_EQ(pcoded["lastname"], "Lee");
  EXPECT_FALSE(pcoded.contains("firstName"));
  const IdentityUserProfile pback = IdentityUserProfile::decode(throughArchive(pcoded));
  EXPECT_EQ(pback.first_name, "Ann");
  EXPECT_EQ(pback.encode(), pcoded);

  SocialUser u = SocialUser::initWithKorvaDictionaryContents({{"username", "anna"},
                                                              {"uid", "42"},
                                                              {"velmarId", "1001"},
                                                              {"email", "e"},
                                                              {"lastLogin", "2014-03-01T12:30Z"}},
                                                             true, std::nullopt);
  u.setProfile(std::make_shared<IdentityUserProfile>(profile));
  u.avatar = std::make_shared<IdentityAvatar>(avatar);
  // The reply above holds neither a hardware id nor a Facebook id, so they are filled in by hand
  // for the archive.
  u.lastHardwareId = "hw";
  u.facebookId = "fb";
  u.torrikUserId = "t1";
  GameInfo g;
  g.m_sellId = 5;
  g.m_title = "Five";
  u.gamesOwned = std::vector<GameInfo>{g};
  u.is_app_user = 2;
  // The value is too large for 32 bits but well below 2^53, so it passes through a double
  // unchanged.
  u.score = -123456789012LL;
  u.rank = 3;
  u.metaData = "meta";
  const json ucoded = u.encode();
  // The archive key is "isAppUser" although the member is is_app_user. Renaming the key would make
  // existing archives lose the value.
  EXPECT_EQ(ucoded["isAppUser"], 2);
  const SocialUser uback = SocialUser::decode(throughArchive(ucoded));
  EXPECT_EQ(uback.encode(), ucoded);
  EXPECT_EQ(uback.is_app_user, 2);
  EXPECT_EQ(uback.score, -123456789012LL);

  // Kept on purpose: the score travels as a double, so 2^53 + 1 reads back as 2^53.
  SocialUser big;
  // 9007199254740993 has no exact double, and the nearest one that is kept is 9007199254740992.
  big.score = (int64_t{1} << 53) + 1;
  EXPECT_EQ(SocialUser::decode(throughArchive(big.encode())).score, int64_t{1} << 53);
  // Values no integer holds do not wrap.
  json huge = big.encode();
  // 1e300 is far beyond 64 bits. Decoding has to limit it to INT64_MAX, since converting such a
  // double directly to an integer is undefined.
  huge["score"] = 1e300;
  EXPECT_EQ(SocialUser::decode(huge).score, INT64_MAX);

  QRLNCacheEntry entry;
  entry.mUpdateTimeStamp = 1700000000.25;
  // The payload can be any JSON value: a whole user record here and a plain text in the untimed
  // entry below.
  entry.mData = u.encode();
  const QRLNCacheEntry eback = QRLNCacheEntry::decode(throughArchive(entry.encode()));
  EXPECT_EQ(eback.mUpdateTimeStamp, entry.mUpdateTimeStamp);
  EXPECT_EQ(eback.mData, entry.mData);
  QRLNCacheEntry untimed;
  untimed.mData = "x";
  // A missing time stamp stays absent after the round trip and does not turn into 0, which would
  // read as a real time.
  EXPECT_FALSE(QRLNCacheEntry::decode(throughArchive(untimed.encode())).mUpdateTimeStamp);
}

TEST(SocialRecords, AchievementIdsAndInfoRequests) {
  // The id is whatever follows the first 18 characters of the URI, so "urn:achievement:a:BADGE_1"
  // gives "BADGE_1". A URI that is missing altogether gives an absent id, not an empty one.
  struct Row {
    Text uri;
    Text id;
  } rows[] = {{"urn:achievement:a:BADGE_1", "BADGE_1"},
              {"urn:achievement:a:", ""},  // exactly 18 characters
              {"short", ""},               // shorter: the empty text, no range error
              {std::nullopt, std::nullopt}};
  for (const auto& r : rows) {
    json d = {{"achievementTypeCode", "C"}, {"description", "D"}};
    // The key is left out for the last row, so the case tested is a missing key and not a null
    // value.
    if (r.uri) d["achievementTypeURI"] = *r.uri;
    const SocialAchievement a = SocialAchievement::initWithDictionaryContents(d);
    EXPECT_EQ(a.achievementId, r.id) << r.uri.value_or("(none)");
    EXPECT_EQ(a.achievementTypeCode, "C");
    EXPECT_EQ(a.displayDescription, "D");
    EXPECT_EQ(a.count, 0);
    EXPECT_FALSE(a.userHasAchievement);
  }
  SocialUserInfoRequest r;
  // A new request asks for these five fields and not for the three below. clear() switches off the
  // defaults as well, so a caller who clears must turn on whatever is wanted.
  EXPECT_TRUE(r.displayname && r.username && r.qzmobileUserId && r.lastLogin && r.personaId);
  EXPECT_FALSE(r.torrikUserId || r.avatar || r.is_app_user);
  r.clear();
  EXPECT_FALSE(r.displayname || r.username || r.qzmobileUserId || r.lastLogin || r.personaId ||
               r.torrikUserId || r.avatar || r.is_app_user);
}

TEST(QRLNKeyChainStore, FindsStoresAndRemovesNothingAndSaysNothing) {
  testsupport::LogCapture log;
  // Starts without an instance, so that the first getInstance below has to create one.
  QRLNKeyChain::destroyInstance();
  // The counter covers the whole process, and other tests may have raised it, so only differences
  // from this value are checked.
  const int before = QRLNKeyChain::instancesCreated();
  QRLNKeyChain& k = QRLNKeyChain::getInstance();
  EXPECT_EQ(&QRLNKeyChain::getInstance(), &k);
  EXPECT_EQ(QRLNKeyChain::instancesCreated(), before + 1);
  // The look-up, the store and the removal all report failure, so a caller can't rely on a device
  // id being kept here.
  EXPECT_FALSE(k.getDeviceId());
  EXPECT_FALSE(k.storeDeviceId("device-1"));
  EXPECT_FALSE(k.removeDeviceId());
  EXPECT_FALSE(log.contains("QRLNKeyChain"));
  // `k` refers to the destroyed instance from here on and must not be used again. The next
  // getInstance builds a new one, which brings the count to two more than at the start.
  QRLNKeyChain::destroyInstance();
  QRLNKeyChain::getInstance();
  EXPECT_EQ(QRLNKeyChain::instancesCreated(), before + 2);
}

TEST(ArchivedUserInfo, ReadsTheKnownKeysOnly) {
  // Mixes keys that decoding reads with keys it must pass over. The ignored ones carry real
  // values, so a field that stays empty shows that its key was skipped.
  const json coded = {{"$class", "QZMTX_UserInfo"},
                      {"qzuid", "U5"},
                      {"hwid", "99"},
                      {"appSellId", "4004"},
                      {"langCode", "fr"},
                      {"facebookAppId", "fbapp"},
                      {"deviceId", "dev-1"},
                      {"qzuidAtNoUdidUpdate", "U4"},
                      {"ageGateDateOfBirthYearMonth", "2000-01"}};
  auto u = QZMTX_UserInfo::decode(coded);
  EXPECT_STREQ(u->className(), "QZMTX_UserInfo");
  EXPECT_EQ(u->m_QZUID, "U5");
  // "hwid" holds "99" in the archive but is not read, so the number keeps its default.
  EXPECT_EQ(u->m_iHWID, 0);
  EXPECT_EQ(u->m_iVXGId, 0);  // no "vxgId"
  // The archive holds this as the text "4004", and it is converted to a number on reading.
  EXPECT_EQ(u->m_iAppSellId, 4004);
  EXPECT_EQ(u->m_LangCode, "fr");
  EXPECT_EQ(u->m_FacebookAppId, "fbapp");
  // This field and the two below stay absent although the archive has a value for each of them.
  EXPECT_FALSE(u->m_DeviceId);
  EXPECT_FALSE(u->m_QZUIDAtNoUdidUpdate);
  EXPECT_FALSE(u->m_AgeGateDateOfBirthYearMonth);
}

}  // namespace
