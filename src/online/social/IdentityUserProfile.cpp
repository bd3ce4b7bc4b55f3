/*
 * Builds user profiles from a service reply, from an id alone, or from their own keyed form, and
 * writes that form. The reply and the keyed form spell some keys differently, "firstName" against
 * "firstname", so each must go to its own reader.
 */
#include "online/social/IdentityUserProfile.h"

#include "App/RecordCoding.h"
#include "host/foundation/Values.h"

namespace rc = recordcoding;

IdentityUserProfile IdentityUserProfile::initWithServerResponse(const nlohmann::json& reply) {
  IdentityUserProfile p;
  // A reply that is not an object gives a profile with the class defaults.
  if (!reply.is_object()) return p;
  // Any positive switch asks for the real name; zero, negative or missing for the user name.
  const nlohmann::json sw = rc::getValue(reply, "displayNameSwitch");
  p.useRealnameAsDisplayname = !sw.is_null() && host::intValue(sw) > 0 ? 2 : 1;
  p.first_name = rc::getText(reply, "firstName");
  const rc::Text gender = rc::getText(reply, "gender");
  // The match is exact: "MALE" gives 0, "FEMALE" gives 1, and anything else, including "male" or a
  // missing gender, gives 2.
  p.gender = gender == "MALE" ? 0 : gender == "FEMALE" ? 1 : 2;
  p.last_name = rc::getText(reply, "lastName");
  p.mobileNumber = rc::getText(reply, "mobileNumber");
  const nlohmann::json uid = rc::getValue(reply, "uid");
  if (uid.is_string() || uid.is_number()) p.qzmobileUserId = host::describe(uid);
  // The id comes as a number from some replies, as the user id does.
  const nlohmann::json velmar = rc::getValue(reply, "velmarId");
  // Only whole numbers are taken here, whereas "uid" accepts any number; a fractional id stays
  // absent.
  if (velmar.is_string() || velmar.is_number_integer()) p.velmarId = host::describe(velmar);
  return p;
}

IdentityUserProfile IdentityUserProfile::initBlankValuesWithVelmarId(
    const std::optional<std::string>& velmarId) {
  // The names and the mobile number are set to empty text rather than left absent; the other
  // fields keep their class defaults.
  IdentityUserProfile p;
  p.velmarId = velmarId;
  p.first_name = std::string();
  p.last_name = std::string();
  p.mobileNumber = std::string();
  return p;
}

nlohmann::json IdentityUserProfile::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putText(out, "qzmobileUserId", qzmobileUserId);
  rc::putText(out, "velmarId", velmarId);
  rc::putInt(out, "gender", gender);
  rc::putText(out, "firstname", first_name);
  rc::putText(out, "lastname", last_name);
  rc::putText(out, "mobileNumber", mobileNumber);
  rc::putInt(out, "useRealnameAsDisplayname", useRealnameAsDisplayname);
  return out;
}

IdentityUserProfile IdentityUserProfile::decode(const nlohmann::json& coded) {
  IdentityUserProfile p;
  p.qzmobileUserId = rc::getText(coded, "qzmobileUserId");
  p.velmarId = rc::getText(coded, "velmarId");
  p.gender = rc::getInt(coded, "gender");
  p.first_name = rc::getText(coded, "firstname");
  p.last_name = rc::getText(coded, "lastname");
  p.mobileNumber = rc::getText(coded, "mobileNumber");
  p.useRealnameAsDisplayname = rc::getInt(coded, "useRealnameAsDisplayname");
  return p;
}
