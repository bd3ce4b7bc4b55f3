/*
 * Exercises the shared AudioSession's state, its failure switches and its event listeners, and
 * then the recursive audio lock. The fixture installs a fresh session before each test and puts
 * the previous one back afterwards, so counts, switches and listeners from one test do not reach
 * the next. Tests go through session(), which asks for the shared instance on every call.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/audio/AudioSession.h"

namespace {

class AudioSessionTest : public ::testing::Test {
 protected:
  // install hands back the session it replaces, which is kept for TearDown to restore.
  void SetUp() override { previous_ = host::AudioSession::install(std::make_shared<host::AudioSession>()); }
  void TearDown() override { host::AudioSession::install(previous_); }
  host::AudioSession& session() { return host::AudioSession::shared(); }

 private:
  std::shared_ptr<host::AudioSession> previous_;
};

TEST_F(AudioSessionTest, KeepsCategoryRateAndActiveStateAndCountsTransitions) {
  EXPECT_FALSE(session().isActive());
  EXPECT_EQ(session().preferredSampleRate(), 0);
  ASSERT_TRUE(session().setCategory(host::AudioCategory::Ambient));
  ASSERT_TRUE(session().setPreferredSampleRate(22050));
  ASSERT_TRUE(session().setActive(true));
  ASSERT_TRUE(session().setActive(true));  // already active: not a second activation
  EXPECT_EQ(session().category(), host::AudioCategory::Ambient);
  EXPECT_EQ(session().preferredSampleRate(), 22050);
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().activationCount(), 1);
  ASSERT_TRUE(session().setActive(false));
  EXPECT_FALSE(session().isActive());
  EXPECT_EQ(session().deactivationCount(), 1);
  // A rate of 0 is refused and the earlier 22050 stays in place.
  EXPECT_FALSE(session().setPreferredSampleRate(0));
  EXPECT_EQ(session().preferredSampleRate(), 22050);
}

TEST_F(AudioSessionTest, InjectedFailuresLeaveTheStateAsItWas) {
  ASSERT_TRUE(session().setCategory(host::AudioCategory::SoloAmbient));
  // A switch stays on until it is cleared, so each call it covers fails in the meantime.
  session().setFailure(host::AudioSessionCall::SetCategory, true);
  session().setFailure(host::AudioSessionCall::SetActive, true);
  EXPECT_FALSE(session().setCategory(host::AudioCategory::Ambient));
  EXPECT_FALSE(session().setActive(true));
  EXPECT_EQ(session().category(), host::AudioCategory::SoloAmbient);
  EXPECT_FALSE(session().isActive());
  // Deactivation fails on its own switch only.
  EXPECT_TRUE(session().setActive(false));
  session().setFailure(host::AudioSessionCall::SetActive, false);
  EXPECT_TRUE(session().setActive(true));
  session().setFailure(host::AudioSessionCall::SetInactive, true);
  // The session is active here, so a refused deactivation must leave it active.
  EXPECT_FALSE(session().setActive(false));
  EXPECT_TRUE(session().isActive());
}

TEST_F(AudioSessionTest, InterruptionDeactivatesAndTellsListenersUntilRemoved) {
  std::vector<bool> events;
  std::vector<host::AudioRouteChangeReason> routes;
  // The interruption itself makes the session inactive; this listener asks for activation again
  // once it is over, which the check after the second simulated event sees.
  int id = session().addInterruptionListener([&](bool began) {
    events.push_back(began);
    // A listener may call back into the session (no lock is held while it runs).
    if (!began) session().setActive(true);
  });
  int routeId =
      session().addRouteChangeListener([&](host::AudioRouteChangeReason r) { routes.push_back(r); });
  ASSERT_TRUE(session().setActive(true));
  session().simulateInterruption(true);
  EXPECT_FALSE(session().isActive());
  session().simulateInterruption(false);
  EXPECT_TRUE(session().isActive());
  session().simulateRouteChange(host::AudioRouteChangeReason::OldDeviceUnavailable);
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0], host::AudioRouteChangeReason::OldDeviceUnavailable);

  // The same call removes both kinds of listener, so the ids must tell an interruption listener
  // from a route listener.
  session().removeListener(id);
  session().removeListener(routeId);
  session().simulateInterruption(true);
  session().simulateRouteChange(host::AudioRouteChangeReason::NewDeviceAvailable);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(routes.size(), 1u);
}

TEST_F(AudioSessionTest, OtherAudioPlayingIsWhatTheOutsideWorldSays) {
  EXPECT_FALSE(session().isOtherAudioPlaying());
  session().setOtherAudioPlaying(true);
  EXPECT_TRUE(session().isOtherAudioPlaying());
}

TEST(AudioLockTest, IsRecursiveAndExcludesOtherThreads) {
  host::AudioLockGuard outer;
  {
    host::AudioLockGuard inner;  // the same thread takes it again without blocking
  }
  // Starts true, so the expected false can only come from the thread's own attempt.
  bool otherGotIt = true;
  // Uses try_lock because a blocking lock would never return while this test holds the lock and
  // waits in join.
  std::thread t([&] { otherGotIt = host::audioLock().try_lock(); });
  t.join();
  EXPECT_FALSE(otherGotIt);
}

}  // namespace
