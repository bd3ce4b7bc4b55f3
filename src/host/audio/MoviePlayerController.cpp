/*
 * Plays a movie as a chain of steps: play() marks the shared state as playing and posts a task to
 * the main run loop, the task schedules a one-shot timer of the movie's length, and the timer
 * clears the state and posts the finish notification. The callbacks hold the state weakly and
 * carry their run number, so those left over from a stopped or destroyed controller do nothing.
 */
#include "host/audio/MoviePlayerController.h"

#include <cmath>
#include <fstream>
#include <mutex>

#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"

namespace host {
namespace {

std::atomic<uint64_t> movieNextId{1};
std::atomic<bool> movieStatusBarHidden{false};
std::atomic<bool> movieIdleTimerDisabled{false};
// Longest movie length a sidecar may give: a day.
constexpr double kMovieMaxSeconds = 86400.0;

double movieDurationFromSidecar(const std::string& path) {
  std::ifstream in(path + ".duration");
  if (!in) return MoviePlayerController::kDefaultDurationSeconds;
  double seconds = -1;
  in >> seconds;
  // Zero is accepted, and so is exactly 86400; -1, 86401 or text that is no number gives the
  // default.
  if (!in || !std::isfinite(seconds) || seconds < 0 || seconds > kMovieMaxSeconds) {
    ZLOG_WARN("movie: unreadable length in %s.duration, using %.1f s", path.c_str(),
              MoviePlayerController::kDefaultDurationSeconds);
    return MoviePlayerController::kDefaultDurationSeconds;
  }
  return seconds;
}

}  // namespace

struct MoviePlayerController::State {
  std::mutex mutex;
  TimerRef timer;
  bool playing = false;
  uint64_t run = 0;  // bumped by each play and stop, so a stale scheduled play does nothing
};

MoviePlayerController::MoviePlayerController(std::string contentPath)
    : path_(std::move(contentPath)), id_(movieNextId.fetch_add(1)), state_(std::make_shared<State>()) {
  duration_ = movieDurationFromSidecar(path_);
}

MoviePlayerController::~MoviePlayerController() { stop(); }

void MoviePlayerController::play() {
  uint64_t run;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->playing) return;
    state_->playing = true;
    run = ++state_->run;
  }
  std::weak_ptr<State> weak = state_;
  // The id is copied because the callbacks must not touch the controller, which may be gone when
  // they run.
  const uint64_t id = id_;
  const auto length = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(duration_));
  RunLoop::main().performOnMain([weak, run, id, length] {
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    // With play, stop, play the run goes 1, 2, 3: the first task still carries 1 and returns here,
    // although playing is true again.
    if (state->run != run || !state->playing) return;
    state->timer = RunLoop::main().scheduleTimer(length, false, [weak, run, id](Timer&) {
      auto s = weak.lock();
      if (!s) return;
      {
        std::lock_guard<std::mutex> l(s->mutex);
        if (s->run != run || !s->playing) return;
        s->playing = false;
        s->timer.reset();
      }
      // Posted after the inner lock is released; otherwise an observer run from within the post
      // that called play() or stop() would block on the mutex.
      NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification,
                                               {{"controller", id}, {"reason", 0}});
    });
  });
}

void MoviePlayerController::stop() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  ++state_->run;
  state_->playing = false;
  // There is no timer yet if the posted task has not run; the raised run number then keeps that
  // task from scheduling one.
  if (state_->timer) state_->timer->invalidate();
  state_->timer.reset();
}

bool MoviePlayerController::isPlaying() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->playing;
}

void ApplicationFlags::setStatusBarHidden(bool hidden) { movieStatusBarHidden = hidden; }
bool ApplicationFlags::isStatusBarHidden() { return movieStatusBarHidden; }
void ApplicationFlags::setIdleTimerDisabled(bool disabled) { movieIdleTimerDisabled = disabled; }
bool ApplicationFlags::isIdleTimerDisabled() { return movieIdleTimerDisabled; }

}  // namespace host
