/*
 * Renews the auth token in the background from a single timer on the main run loop. The static
 * calls work on one shared instance, created by the first reset and dropped by stopTimer. When the
 * timer fires, the login state and the token are checked and a renewal is queued with the chained
 * request manager. Nothing here arms the timer again after that, so a further renewal needs
 * another reset.
 */
#include "online/social/AuthTokenRenewer.h"

#include <chrono>
#include <memory>

#include "App/ChainedRequests/CRRenewAuthToken.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreIdentity.h"
#include "App/CoreUserInfo.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
constexpr int kEventRenewAuthTokenDone = 114;
constexpr int kEventRenewAuthTokenError = 115;

std::unique_ptr<AuthTokenRenewer>& renewer() {
  static std::unique_ptr<AuthTokenRenewer> instance;
  return instance;
}

AuthTokenRenewer& renewerInstance() {
  if (!renewer()) renewer() = std::make_unique<AuthTokenRenewer>();
  return *renewer();
}
}  // namespace

void AuthTokenRenewer::resetTimer() { renewerInstance().resetTimerInstance(); }
void AuthTokenRenewer::resetTimerWithInterval(double seconds) {
  renewerInstance().resetTimerWithIntervalInstance(seconds);
}

void AuthTokenRenewer::stopTimer() {
  if (!renewer()) return;
  renewer()->stopTimerInstance();
  renewer().reset();
}

// Asking does not create the instance.
bool AuthTokenRenewer::isTimerPending() {
  return renewer() && renewer()->mRenewAuthTokenTimer && renewer()->mRenewAuthTokenTimer->isValid();
}

// The timer's callback holds a bare this pointer, so the timer must not outlive the instance.
AuthTokenRenewer::~AuthTokenRenewer() { stopTimerInstance(); }

void AuthTokenRenewer::resetTimerWithIntervalInstance(double seconds) {
  stopTimerInstance();
  const auto interval = std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(seconds));
  mRenewAuthTokenTimer = host::RunLoop::main().scheduleTimer(interval, false, [this](host::Timer&) {
    // A fired one-shot timer is not pending any more.
    mRenewAuthTokenTimer.reset();
    // The reference is cleared before this call, so a timer armed during it is not dropped.
    renewTimerExpired();
  });
}

void AuthTokenRenewer::stopTimerInstance() {
  if (mRenewAuthTokenTimer) mRenewAuthTokenTimer->invalidate();
  mRenewAuthTokenTimer.reset();
}

void AuthTokenRenewer::renewTimerExpired() {
  if (!IsIdentityServiceLoggedIn()) return;
  const auto token = QZMTX_KORVAData::getInstance().mEncryptedToken;
  if (!token || token->empty()) return;
  if (IsLoginInProgress()) return;
  CoreUserInfo* info = GetCoreUserInfo();
  auto renewal = std::make_shared<CRRenewAuthToken>(info ? info->m_QZUID : std::nullopt, token);
  renewal->initOriginalRequestId(-1, kEventRenewAuthTokenDone, kEventRenewAuthTokenError);
  ChainedRequestManager::getInstance().addChainedRequest(renewal);
}
