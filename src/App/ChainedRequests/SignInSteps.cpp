/*
 * Carries out small steps on the online layer's user id, push registration, social session and
 * login counter. The user id functions accept a missing core: reading gives no id and writing does
 * nothing.
 */
#include "App/ChainedRequests/SignInSteps.h"

#include <memory>

#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreUserInfo.h"
#include "App/StoreCatalogue.h"
#include "online/social/Social_Info.h"
#include "online/social/SocialUser.h"

std::optional<std::string> SignInCurrentUserId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_QZUID : std::nullopt;
}

void SignInSetCurrentUserId(const std::optional<std::string>& userId) {
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_QZUID = userId;
}

void SignInReRegisterPushToken(const std::optional<std::string>& userId,
                               const std::optional<std::string>& previousUserId) {
  const std::optional<std::string> token = GetPushDeviceToken();
  if (!token) return;
  // Going from user A to B passes A as the one to revoke; signing in again as A passes none, so A
  // keeps its registration.
  const bool changed = previousUserId != userId;
  const int id = RegisterPushToken(token, changed ? previousUserId : std::nullopt);
  if (id >= 0) IgnoreResponse(id, 4, 5);
}

void SignInOpenDeviceSocialSession(const std::optional<std::string>& userId) {
  Social_Info* social = GetSocialInfo();
  if (!social) return;
  auto user = std::make_shared<SocialUser>();
  user->qzmobileUserId = userId;
  user->torrikApplicationUserId = userId;
  // The old session is closed before the new one opens; in the other order the logout would follow
  // the new login.
  social->didLogoutFromSocialNetwork();
  social->didLoginToSocialNetworkWithAppUserId(userId.value_or(""), GetQZDeviceId(), user);
}

void LoginCountHold::add() {
  UpdateLoginInProgressCount(true);
  ++held_;
}

void LoginCountHold::release() {
  // Keeps this hold from lowering the shared counter more often than it raised it.
  if (held_ <= 0) return;
  UpdateLoginInProgressCount(false);
  --held_;
}
