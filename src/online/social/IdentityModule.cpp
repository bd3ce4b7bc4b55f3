#include "online/social/IdentityModule.h"

#include "host/foundation/Values.h"

namespace {
struct IdentitySession {
  bool initialised = false;
  bool signedIn = false;
  SocialUser user;
  std::optional<std::string> authToken;
};

IdentitySession& session() {
  static IdentitySession s;
  return s;
}
}  // namespace

bool IdentityModuleIsInitialised() { return session().initialised; }
void IdentityModuleInit() { session().initialised = true; }

bool IdentityModuleIsLoggedIn() { return session().signedIn; }

std::optional<std::string> IdentityModuleGetAuthToken() {
  if (!session().authToken || session().authToken->empty()) return std::nullopt;
  return session().authToken;
}

SocialUser IdentityModuleGetCurrentSocialUser() { return session().signedIn ? session().user : SocialUser(); }

void IdentityModuleSetSignedIn(const SocialUser& user, const std::optional<std::string>& authToken) {
  session().signedIn = true;
  session().user = user;
  session().authToken = authToken;
}

bool IdentityModuleLogout() {
  if (!session().signedIn) return false;
  const bool initialised = session().initialised;
  session() = IdentitySession();
  session().initialised = initialised;
  return true;
}

void IdentityModuleResetForTesting() { session() = IdentitySession(); }

nlohmann::json NormaliseServiceError(const nlohmann::json& reply) {
  if (!reply.is_object()) return nullptr;
  if (reply.contains("errorCode")) return reply;
  auto text = [&](const char* key) {
    auto it = reply.find(key);
    return it == reply.end() || it->is_null() ? std::string() : host::describe(*it);
  };
  const std::string code =
      reply.contains("error") && !reply["error"].is_null() ? text("error") : text("resultCode");
  return {{"errorType", ""},
          {"errorField", ""},
          {"errorCode", code},
          {"errorReason", text("message")},
          {"errorSeverity", ""}};
}
