/*
 * Checks what becoming active does to the token renewal: a token still alive gets its timer back
 * for the time it has left, an expired one starts the automatic login, and signed out neither
 * happens. Both tests stop the timer first, so a pending one can only come from the activation.
 */
#include <chrono>

#include "App/OnlineLifecycle.h"
#include "IdentityTestSupport.h"
#include "online/social/AuthTokenRenewer.h"

namespace {

using namespace std::chrono_literals;

class ActivationRenewalTest : public identitytest::IdentityTest {};

TEST_F(ActivationRenewalTest, BecomingActiveRearmsTheRenewalTimerFromTheTokensAge) {
  signIn();  // the token is received now
  AuthTokenRenewer::stopTimer();
  clock().advance(200s);
  OnAppDidBecomeActive();
  ASSERT_TRUE(AuthTokenRenewer::isTimerPending());
  // 1200 s lifetime, 200 s gone, renewed a minute early: due 940 s from now.
  loop().runFor(939s);
  EXPECT_TRUE(AuthTokenRenewer::isTimerPending());
  // 939 s and 2 s make 941 s, just past the 940 s.
  loop().runFor(2s);
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_EQ(find(Event_AutoLoginStarted), nullptr);
}

TEST_F(ActivationRenewalTest, BecomingActiveWithAnExpiredTokenSignsInAgainAndSignedOutDoesNothing) {
  signIn();
  AuthTokenRenewer::stopTimer();
  // The whole 1200 s lifetime is gone.
  clock().advance(1200s);
  OnAppDidBecomeActive();
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_NE(find(Event_AutoLoginStarted), nullptr);

  seen.clear();
  IdentityModuleSetLoggedIn(false, 0);
  OnAppDidBecomeActive();
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_EQ(find(Event_AutoLoginStarted), nullptr);
}

}  // namespace
