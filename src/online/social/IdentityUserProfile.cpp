#include "online/social/IdentityUserProfile.h"

#include "host/foundation/Values.h"

namespace {
std::optional<std::string> profileText(const nlohmann::json& in, const char* key) {
  if (!in.is_object()) return std::nullopt;
  auto it = in.find(key);
  if (it == in.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
int profileInt(const nlohmann::json& in, const char* key) {
  if (!in.is_object()) return 0;
  auto it = in.find(key);
  return it != in.end() && it->is_number() ? host::intValue(*it) : 0;
}
}  // namespace

IdentityUserProfile IdentityUserProfile::initWithServerResponse(const nlohmann::json& reply) {
  IdentityUserProfile p;
  if (!reply.is_object()) return p;
  p.useRealnameAsDisplayname =
      reply.contains("displayNameSwitch") && host::intValue(reply["displayNameSwitch"]) > 0 ? 2 : 1;
  p.first_name = profileText(reply, "firstName");
  const std::optional<std::string> gender = profileText(reply, "gender");
  p.gender = gender == "MALE" ? 0 : gender == "FEMALE" ? 1 : 2;
  p.last_name = profileText(reply, "lastName");
  p.mobileNumber = profileText(reply, "mobileNumber");
  if (reply.contains("uid") && !reply["uid"].is_null()) p.qzmobileUserId = host::describe(reply["uid"]);
  p.velmarId = profileText(reply, "velmarId");
  return p;
}

nlohmann::json IdentityUserProfile::encode() const {
  nlohmann::json out = {{"$class", "IdentityUserProfile"}};
  auto put = [&](const char* key, const std::optional<std::string>& v) {
    if (v) out[key] = *v;
  };
  put("qzmobileUserId", qzmobileUserId);
  put("velmarId", velmarId);
  out["gender"] = gender;
  put("firstname", first_name);
  put("lastname", last_name);
  put("mobileNumber", mobileNumber);
  out["useRealnameAsDisplayname"] = useRealnameAsDisplayname;
  return out;
}

IdentityUserProfile IdentityUserProfile::decode(const nlohmann::json& coded) {
  IdentityUserProfile p;
  p.qzmobileUserId = profileText(coded, "qzmobileUserId");
  p.velmarId = profileText(coded, "velmarId");
  p.gender = profileInt(coded, "gender");
  p.first_name = profileText(coded, "firstname");
  p.last_name = profileText(coded, "lastname");
  p.mobileNumber = profileText(coded, "mobileNumber");
  p.useRealnameAsDisplayname = profileInt(coded, "useRealnameAsDisplayname");
  return p;
}
