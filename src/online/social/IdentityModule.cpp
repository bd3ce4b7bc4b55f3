#include "online/social/IdentityModule.h"

namespace {
struct IdentitySession {
  bool signedIn = false;
  SocialUser user;
  std::optional<std::string> authToken;
};

IdentitySession& session() {
  static IdentitySession s;
  return s;
}
}  // namespace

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
  session() = IdentitySession();
  return true;
}
