/*
 * Checks a movie player's life from start through natural end, stop, restart and close, on the
 * virtual loop, so no real time passes. The fixture writes a short movie, movie() opens it with
 * recorder_ listening, and each test advances the clock and compares the recorded events. Player
 * state, the partner's controller and the notification observers are checked beside them, since
 * these change at different moments.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "host/audio/MoviePlayerController.h"
#include "host/foundation/NotificationCenter.h"
#include "platform/PlayerIPhoneVideo.h"

namespace {

using namespace mediatest;

class MoviePlayerTest : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    addFile("intro.m4v", "not decoded");
    // The length in seconds: the end falls after the 400 ms step and before 600 ms in the first
    // test.
    addFile("intro.m4v.duration", "0.5");
  }
  Ref<PlayerIPhoneVideo> movie() {
    auto p = mediatest::adopt<PlayerIPhoneVideo>(Manager::createPlayer(new midp::String("intro.m4v")));
    EXPECT_TRUE(p);
    if (p) p->addPlayerListener(recorder_.get());
    return p;
  }
  Ref<EventRecorder> recorder_{new EventRecorder()};
};

TEST_F(MoviePlayerTest, FinishedMovieReportsOnceAndStaysStartedUntilStopped) {
  auto p = movie();
  EXPECT_EQ(p->getControl(new midp::String("VolumeControl")), nullptr);
  EXPECT_EQ(p->getDuration(), 0);
  EXPECT_EQ(p->getMediaTime(), 0);
  EXPECT_TRUE(p->isExclusive());
  p->realize();
  EXPECT_TRUE(p->getContentType()->equals("video/mp4"));

  // Both flags start opposite to what start() must leave, so the checks below cannot pass by
  // default.
  host::ApplicationFlags::setStatusBarHidden(false);
  host::ApplicationFlags::setIdleTimerDisabled(true);
  p->start();
  EXPECT_EQ(p->getState(), Player::STARTED);
  ASSERT_NE(p->getPartner()->controller(), nullptr);
  EXPECT_EQ(p->getPartner()->controller()->scalingMode(), 0);
  EXPECT_TRUE(host::ApplicationFlags::isStatusBarHidden());
  EXPECT_FALSE(host::ApplicationFlags::isIdleTimerDisabled());

  advanceMs(400);
  EXPECT_EQ(recorder_->events, (Events{"started"}));
  advanceMs(200);
  EXPECT_EQ(recorder_->events, (Events{"started", "endOfMedia", "stopped"}));
  EXPECT_EQ(recorder_->times, (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_TRUE(recorder_->allOnMain);
  EXPECT_EQ(p->getState(), Player::STARTED);  // still exclusive until its owner stops it
  EXPECT_EQ(p->getPartner()->controller(), nullptr);

  p->stop();  // the controller is gone: only the state changes
  EXPECT_EQ(p->getState(), Player::REALIZED);
  // Runs well past the end to show that neither the stop nor a late timer adds a fourth event.
  advanceMs(2000);
  EXPECT_EQ(recorder_->events.size(), 3u);
  p->close();
}

TEST_F(MoviePlayerTest, PlayingAgainReleasesTheOldControllerFirst) {
  auto& center = host::NotificationCenter::defaultCenter();
  // Counts are compared with this baseline, so observers registered elsewhere do not matter.
  const size_t observers = center.observerCount();
  auto p = movie();
  p->start();
  EXPECT_EQ(center.observerCount(), observers + 1);
  advanceMs(100);
  p->stop();  // the controller is still alive here
  p->start();
  EXPECT_EQ(center.observerCount(), observers + 1);  // one controller, one observer
  // Long enough for both runs to end; a single "endOfMedia" shows the abandoned first run stays
  // quiet, and the early stop() reports nothing.
  advanceMs(1000);
  EXPECT_EQ(recorder_->events, (Events{"started", "started", "endOfMedia", "stopped"}));
  p->close();
  EXPECT_EQ(center.observerCount(), observers);
}

TEST_F(MoviePlayerTest, CloseLetsThePartnerGoAndThePollThePlayer) {
  auto p = movie();
  p->start();
  // Taken after start(), so that close() must lower it by exactly one.
  const int32_t withPartner = p->getRefCount();
  p->close();
  EXPECT_EQ(p->getPartner(), nullptr);
  EXPECT_EQ(p->getRefCount(), withPartner - 1);
  advanceMs(1000);
  EXPECT_EQ(recorder_->events, (Events{"started"}));  // a closed movie reports no end
  p.reset();
  // With the test's own reference already dropped, this poll empties the registry, leaving
  // recorder_ held by the fixture alone.
  Manager::pollPlayers();
  EXPECT_EQ(Manager::registeredPlayerCount(), 0);
  EXPECT_EQ(recorder_->getRefCount(), 1);  // the player is gone and let go of the listener
}

}  // namespace
