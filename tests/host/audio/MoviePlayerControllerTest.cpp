/*
 * Checks that a MoviePlayerController plays for the length given in a ".duration" file beside the
 * movie, or for a default length, and then posts its finish notification on the main loop. Time is
 * virtual and moves through advanceMs, while the fixture's observer collects the ids of the
 * controllers that finished.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/audio/MoviePlayerController.h"
#include "host/foundation/NotificationCenter.h"
#include "support/TestSupport.h"

namespace {

using host::MoviePlayerController;

class MoviePlayerControllerTest : public testsupport::VirtualLoopTest {
 protected:
  // The base class is set up before the observer is added and torn down after it is removed.
  void SetUp() override {
    VirtualLoopTest::SetUp();
    token_ = host::NotificationCenter::defaultCenter().addObserver(
        MoviePlayerController::kPlaybackDidFinishNotification,
        [this](const std::string&, const nlohmann::json& info) {
          EXPECT_TRUE(loop().isMainThread());
          finished_.push_back(info.value("controller", uint64_t{0}));
        });
  }
  void TearDown() override {
    host::NotificationCenter::defaultCenter().removeObserver(token_);
    VirtualLoopTest::TearDown();
  }
  std::vector<uint64_t> finished_;
  testsupport::TempDir dir_;

 private:
  int token_ = 0;
};

TEST_F(MoviePlayerControllerTest, FinishesAfterTheSidecarLengthOnTheMainLoop) {
  // Built before the sidecar exists, so it keeps the default length even though the file is there
  // when the length is checked.
  MoviePlayerController movie(dir_.write("intro.m4v", "not decoded").string());
  dir_.write("intro.m4v.duration", "1.5\n");
  MoviePlayerController timed((dir_ / "intro.m4v").string());
  EXPECT_DOUBLE_EQ(movie.durationSeconds(), MoviePlayerController::kDefaultDurationSeconds);
  EXPECT_DOUBLE_EQ(timed.durationSeconds(), 1.5);
  EXPECT_NE(movie.id(), timed.id());

  timed.play();
  timed.play();  // already playing: still one end
  EXPECT_TRUE(timed.isPlaying());
  advanceMs(1490);
  EXPECT_TRUE(finished_.empty());
  // 1490 + 20 = 1510 ms, just past the 1.5 s length.
  advanceMs(20);
  EXPECT_EQ(finished_, std::vector<uint64_t>{timed.id()});
  EXPECT_FALSE(timed.isPlaying());
  advanceMs(5000);
  EXPECT_EQ(finished_.size(), 1u);

  // Played again from another thread: the timer still runs on the main loop.
  std::thread([&] { timed.play(); }).join();
  advanceMs(1600);
  EXPECT_EQ(finished_, (std::vector<uint64_t>{timed.id(), timed.id()}));
}

TEST_F(MoviePlayerControllerTest, StopEndsItEarlyWithoutANotification) {
  dir_.write("m.m4v.duration", "3");
  {
    MoviePlayerController movie((dir_ / "m.m4v").string());
    movie.play();
    advanceMs(1000);
    movie.stop();
    EXPECT_FALSE(movie.isPlaying());
    // Goes well beyond the 3 s length, so a timer left running would have fired.
    advanceMs(5000);
    EXPECT_TRUE(finished_.empty());
    movie.play();
    advanceMs(1000);
  }  // released while playing: its timer goes with it
  advanceMs(5000);
  EXPECT_TRUE(finished_.empty());
}

TEST_F(MoviePlayerControllerTest, UnreadableSidecarFallsBackToTheDefaultLength) {
  // A word, a negative number, a huge one and a value that is not a number must each be refused,
  // with the file named in the log.
  for (const char* text : {"soon", "-4", "1e9", "nan"}) {
    dir_.write("bad.m4v.duration", text);
    testsupport::LogCapture log;
    MoviePlayerController movie((dir_ / "bad.m4v").string());
    EXPECT_DOUBLE_EQ(movie.durationSeconds(), MoviePlayerController::kDefaultDurationSeconds) << text;
    EXPECT_TRUE(log.contains("bad.m4v.duration")) << text;
  }
}

}  // namespace
