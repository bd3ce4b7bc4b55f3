/*
 * Builds user records from identity replies, copies them, writes them to a keyed JSON archive and
 * reads them back, and fills achievement records from leaderboard data. An absent optional means
 * the detail was not fetched, which is kept apart from a fetched but empty value such as a game
 * list without entries. Setting the profile has side effects: it overwrites gender, names and
 * mobile number, so a method that wants other values for those must assign them afterwards or
 * write the field directly, as archive reading does.
 */
#include "online/social/SocialUser.h"

#include <strings.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "App/RecordCoding.h"
#include "host/foundation/Values.h"

namespace rc = recordcoding;

namespace {
// A reply value present (not missing, not null) as text: texts as they are, numbers in
// decimal; other kinds count as missing.
std::optional<std::string> socialReplyText(const nlohmann::json& dict, const char* key) {
  const nlohmann::json v = rc::getValue(dict, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return host::describe(v);
  return std::nullopt;
}

// Reads n decimal digits from position at, or gives -1 when one of them is not a digit, so "07"
// gives 7 and "7-" gives -1. There is no bounds check: the caller must have made sure that the
// text reaches at + n.
int socialDigits(const std::string& s, size_t at, size_t n) {
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The double a score is archived as, back to a 64-bit integer (truncated toward zero,
// saturating outside the range).
int64_t socialScoreFromDouble(double d) {
  // NaN and both infinities give 0; only finite values saturate.
  if (!std::isfinite(d)) return 0;
  // The literal rounds to 2^63 as a double, one more than the largest int64_t, so the test must be
  // >= and not >. Casting a value outside the range would be undefined behaviour.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}
}  // namespace

// Accepts this one 17-character layout, without seconds or offset, and counts days since 1970
// through the calendar. "1970-01-02T01:30Z" is 1 day, 1 hour and 30 minutes: 86400 + 3600 + 1800 =
// 91800. The length check comes first because the later indexing depends on it.
std::optional<double> ParseSocialLoginTime(const std::string& text) {
  // yyyy-MM-ddTHH:mmZ
  if (text.size() != 17 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != 'Z')
    return std::nullopt;
  const int y = socialDigits(text, 0, 4), mo = socialDigits(text, 5, 2), d = socialDigits(text, 8, 2);
  const int h = socialDigits(text, 11, 2), mi = socialDigits(text, 14, 2);
  // A negative part means a non-digit was found. Hours stop at 23, so "24:00" is refused; month
  // and day ranges are left to the calendar check below.
  if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                        std::chrono::day(static_cast<unsigned>(d))};
  // Refuses month 0, day 0 and dates such as 30 February, for which the conversion to days would
  // give no meaningful result.
  if (!ymd.ok()) return std::nullopt;
  const auto days = std::chrono::sys_days(ymd).time_since_epoch().count();
  return static_cast<double>(days) * 86400.0 + h * 3600.0 + mi * 60.0;
}

// The empty account id counts as present, so isVelmarIdFetched() is true even for a new record.
SocialUser::SocialUser() : velmarId(std::string()) {}

SocialUser SocialUser::initWithKorvaDictionaryContents(const nlohmann::json& dict, bool isFriend,
                                                       const Text& allowField) {
  SocialUser u;
  u.username = socialReplyText(dict, "username");
  // The ids fall back to the empty text instead of staying absent, so after a reply their
  // "fetched" checks are true even when the key was missing. Code that needs a real id must also
  // test for empty.
  u.qzmobileUserId = socialReplyText(dict, "uid").value_or("");
  u.velmarId = socialReplyText(dict, "velmarId").value_or("");
  // One "uid" value fills both ids. A login later replaces the application user id with the one it
  // was given.
  u.torrikApplicationUserId = u.qzmobileUserId;
  u.personaId = socialReplyText(dict, "personaId").value_or("");
  if (auto login = rc::getText(dict, "lastLogin")) u.lastLogin = ParseSocialLoginTime(*login);
  // This condition applies to friends too: with isFriend true and allowField "NO" the Facebook id
  // and last device are read, but the e-mail is not.
  if (!allowField || *allowField == "email") u.email = socialReplyText(dict, "email");
  u.gender = 2;
  u.is_app_user = 0;
  if (isFriend) {
    u.is_friend = 2;
    u.facebookId = socialReplyText(dict, "facebookId");
    u.lastHardwareId = socialReplyText(dict, "lastHardwareId");
  } else {
    u.is_friend = 1;
    if (!allowField || *allowField == "facebookId") u.facebookId = socialReplyText(dict, "facebookId");
  }
  // Makes has_value() enough to tell that there is a Facebook id.
  if (u.facebookId && u.facebookId->empty()) u.facebookId.reset();
  return u;
}

// The avatar and profile pointers are shared with the source, so a change inside either shows in
// both records; copy() is the one that separates them.
SocialUser SocialUser::initWithSocialUser(const SocialUser& other) {
  SocialUser u;
  u.first_name = other.first_name;
  u.is_app_user = other.is_app_user;
  u.last_name = other.last_name;
  u.torrikApplicationUserId = other.torrikApplicationUserId;
  u.torrikUserId = other.torrikUserId;
  u.score = other.score;
  u.rank = other.rank;
  u.metaData = other.metaData;
  u.gender = other.gender;
  u.qzmobileUserId = other.qzmobileUserId;
  u.username = other.username;
  // Must come after the user name is assigned. It puts the stored display name into the user name
  // when the source has none: a source with only the stored name "Ann" gives a record whose user
  // name is "Ann". In the opposite order the absent user name would erase it.
  u.setDisplayname(other.displayname());
  u.velmarId = other.velmarId;
  u.mobileNumber = other.mobileNumber;
  u.email = other.email;
  u.facebookId = other.facebookId;
  u.lastHardwareId = other.lastHardwareId;
  u.is_friend = other.is_friend;
  u.avatar = other.avatar;
  // Kept in this order on purpose: the profile, when there is one, decides gender,
  // names and mobile number again.
  u.setProfile(other.profile_);
  u.gamesOwned = other.gamesOwned;
  u.lastLogin = other.lastLogin;
  u.personaId = other.personaId;
  return u;
}

SocialUser SocialUser::copy() const {
  SocialUser c;
  c.setDisplayname(displayname_);
  c.username = username;
  c.qzmobileUserId = qzmobileUserId;
  c.velmarId = velmarId;
  c.lastHardwareId = lastHardwareId;
  c.facebookId = facebookId;
  c.torrikApplicationUserId = torrikApplicationUserId;
  c.torrikUserId = torrikUserId;
  c.email = email;
  if (avatar) c.avatar = std::make_shared<IdentityAvatar>(avatar->copy());
  // The names, gender and mobile number of a copy follow its profile (absent profile:
  // gender 2 and no names), whatever the source held.
  c.setProfile(profile_ ? std::make_shared<IdentityUserProfile>(profile_->copy()) : nullptr);
  c.gamesOwned = gamesOwned;
  c.is_app_user = is_app_user;
  c.is_friend = is_friend;
  c.lastLogin = lastLogin;
  c.score = score;
  c.rank = rank;
  c.metaData = metaData;
  c.personaId = personaId;
  return c;
}

// Replaces rather than merges: a profile without a first name clears the one held before, and a
// null profile clears the names and mobile number. The values are taken once, so later changes
// inside the profile do not reach these fields.
void SocialUser::setProfile(const std::shared_ptr<IdentityUserProfile>& profile) {
  profile_ = profile;
  gender = profile ? profile->gender : 2;
  first_name = profile ? profile->first_name : std::nullopt;
  last_name = profile ? profile->last_name : std::nullopt;
  mobileNumber = profile ? profile->mobileNumber : std::nullopt;
}

// A fetched list without entries gives 1, not 0. Since 1 means "not owned", callers must compare
// with 2 and not treat the result as a boolean.
int SocialUser::ownsSellId(int sellId) const {
  if (!gamesOwned) return 0;
  for (const auto& g : *gamesOwned)
    if (g.m_sellId == sellId) return 2;
  return 1;
}

int SocialUser::ownsProductId(int productId) const {
  if (!gamesOwned) return 0;
  for (const auto& g : *gamesOwned)
    if (g.m_productId == productId) return 2;
  return 1;
}

// A missing name compares as the empty text and so sorts before the others. strcasecmp promises
// only the sign of its result, which is reduced here to -1, 0 or 1.
int SocialUser::compareDisplayname(const SocialUser& other) const {
  const int r = strcasecmp(displayname().value_or("").c_str(), other.displayname().value_or("").c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Prints the stored display name, not displayname(), so a record built from a reply shows "(null)"
// there even when it has a user name.
std::string SocialUser::description() const {
  std::string games = "(null)";
  if (gamesOwned) {
    games = "(";
    for (size_t i = 0; i < gamesOwned->size(); ++i) games += (i ? ", " : "") + (*gamesOwned)[i].description();
    games += ")";
  }
  return "SocialUser displayname(" + displayname_.value_or("(null)") + ") qzmobileUserId(" +
         qzmobileUserId.value_or("(null)") + ") velmarId(" + velmarId.value_or("(null)") + ") gamesOwned(" +
         games + ") personaId(" + personaId.value_or("(null)") + ")";
}

// The keys must match those in decode() exactly, including the uneven pair "isAppUser" and
// "is_friend"; renaming one loses that value from archives already written.
nlohmann::json SocialUser::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putText(out, "displayname", displayname_);
  rc::putText(out, "username", username);
  rc::putText(out, "first_name", first_name);
  rc::putText(out, "last_name", last_name);
  rc::putText(out, "qzmobileUserId", qzmobileUserId);
  rc::putText(out, "velmarId", velmarId);
  rc::putText(out, "lastHardwareId", lastHardwareId);
  rc::putText(out, "facebookId", facebookId);
  rc::putText(out, "torrikApplicationUserId", torrikApplicationUserId);
  rc::putText(out, "torrikUserId", torrikUserId);
  rc::putText(out, "email", email);
  rc::putText(out, "mobileNumber", mobileNumber);
  rc::putInt(out, "gender", gender);
  if (avatar) out["avatar"] = avatar->encode();
  if (profile_) out["profile"] = profile_->encode();
  rc::putInt(out, "isAppUser", is_app_user);
  rc::putInt(out, "is_friend", is_friend);
  // The key is written only when the games were fetched. An empty list is written as an empty
  // array, which keeps "owns none" apart from "not fetched".
  if (gamesOwned) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& g : *gamesOwned) list.push_back(g.encode());
    out["gamesOwned"] = list;
  }
  rc::putDate(out, "lastLogin", lastLogin);
  rc::putText(out, "personaId", personaId);
  // A double, as the archive has always kept it.
  out["score"] = static_cast<double>(score);
  rc::putInt(out, "rank", rank);
  rc::putText(out, "metaData", metaData);
  return out;
}

SocialUser SocialUser::decode(const nlohmann::json& coded) {
  SocialUser u;
  u.displayname_ = rc::getText(coded, "displayname");
  u.username = rc::getText(coded, "username");
  u.first_name = rc::getText(coded, "first_name");
  u.last_name = rc::getText(coded, "last_name");
  u.qzmobileUserId = rc::getText(coded, "qzmobileUserId");
  u.velmarId = rc::getText(coded, "velmarId");
  u.lastHardwareId = rc::getText(coded, "lastHardwareId");
  u.facebookId = rc::getText(coded, "facebookId");
  u.torrikApplicationUserId = rc::getText(coded, "torrikApplicationUserId");
  u.torrikUserId = rc::getText(coded, "torrikUserId");
  u.email = rc::getText(coded, "email");
  u.mobileNumber = rc::getText(coded, "mobileNumber");
  u.gender = rc::getInt(coded, "gender");
  if (nlohmann::json a = rc::getObject(coded, "avatar"); a.is_object())
    u.avatar = std::make_shared<IdentityAvatar>(IdentityAvatar::decode(a));
  // Set directly: an archived record keeps its own names and gender.
  if (nlohmann::json p = rc::getObject(coded, "profile"); p.is_object())
    u.profile_ = std::make_shared<IdentityUserProfile>(IdentityUserProfile::decode(p));
  u.is_app_user = rc::getInt(coded, "isAppUser");
  u.is_friend = rc::getInt(coded, "is_friend");
  if (nlohmann::json games = rc::getArray(coded, "gamesOwned"); games.is_array()) {
    // Created before the loop so that an empty array still reads back as a fetched list. Entries
    // that are not objects are skipped.
    u.gamesOwned.emplace();
    for (const auto& g : games)
      if (g.is_object()) u.gamesOwned->push_back(GameInfo::decode(g));
  }
  u.lastLogin = rc::getDate(coded, "lastLogin");
  u.personaId = rc::getText(coded, "personaId");
  // Read as a raw value because the archive holds a double: 9007199254740993 (2^53 + 1) comes back
  // as 9007199254740992. A missing or non-numeric score gives 0.
  const nlohmann::json score = rc::getValue(coded, "score");
  u.score = score.is_number() ? socialScoreFromDouble(score.get<double>()) : 0;
  u.rank = rc::getInt(coded, "rank");
  u.metaData = rc::getText(coded, "metaData");
  return u;
}

SocialAchievement SocialAchievement::initWithDictionaryContents(const nlohmann::json& dict) {
  SocialAchievement a;
  a.achievementTypeCode = rc::getText(dict, "achievementTypeCode");
  a.displayDescription = rc::getText(dict, "description");
  a.achievementTypeURI = rc::getText(dict, "achievementTypeURI");
  // Without a URI the id stays absent. A 20-character URI leaves its last two characters, and one
  // of exactly 18 leaves the empty text, since substr accepts a position equal to the length.
  if (a.achievementTypeURI)
    a.achievementId = a.achievementTypeURI->size() >= 18 ? a.achievementTypeURI->substr(18) : std::string();
  return a;
}
