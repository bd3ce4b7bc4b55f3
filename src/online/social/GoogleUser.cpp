/*
 * Copies one contact entry into a flat record and writes such a record out as JSON, leaving out
 * the texts that are unset.
 */
#include "online/social/GoogleUser.h"

GoogleUser GoogleUser::fromContactEntry(const host::social::ContactEntry& entry) {
  GoogleUser u;
  u.title = entry.title;
  // With no address at all email stays unset, and encode then omits its key.
  if (const auto* primary = entry.primaryEmail())
    u.email = primary->address;
  else if (!entry.emails.empty())
    u.email = entry.emails.front().address;
  if (const auto* primary = entry.primaryPhone())
    u.mobileNumber = primary->text;
  else if (!entry.phones.empty())
    u.mobileNumber = entry.phones.front().text;
  // The match is exact: "Male" gives 2.
  u.gender = entry.gender == "male" ? 0 : entry.gender == "female" ? 1 : 2;
  return u;
}

nlohmann::json GoogleUser::encode() const {
  nlohmann::json out = nlohmann::json::object();
  auto put = [&](const char* key, const Text& value) {
    if (value) out[key] = *value;
  };
  put("title", title);
  put("email", email);
  put("mobileNumber", mobileNumber);
  put("profileIcon", profileIcon);
  // Written even at their defaults, unlike the texts above.
  out["gender"] = gender;
  out["is_app_user"] = is_app_user;
  if (socialUser) out["socialUser"] = socialUser->encode();
  return out;
}
