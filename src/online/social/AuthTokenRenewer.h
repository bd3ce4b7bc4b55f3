#pragma once
// The one-shot timer that starts the auth-token renewal shortly before the identity
// service's token runs out. Re-armed by whoever stores a fresh token; at most one timer is
// ever pending.
#include "host/foundation/RunLoop.h"

class AuthTokenRenewer {
 public:
  static constexpr double kDefaultInterval = 1140.0;  // the token's 1200 s less a minute

  static void resetTimer();
  static void resetTimerWithInterval(double seconds);
  // Stops and drops the instance; nothing happens without one.
  static void stopTimer();
  // The instance's timer is scheduled (for tests and the lifecycle hooks).
  static bool isTimerPending();

  ~AuthTokenRenewer();
  void resetTimerInstance() { resetTimerWithIntervalInstance(kDefaultInterval); }
  void resetTimerWithIntervalInstance(double seconds);
  void stopTimerInstance();
  void renewTimerExpired();

 private:
  host::TimerRef mRenewAuthTokenTimer;
};
