#pragma once
// The movie player, without pictures: playing a movie means waiting for its length on the
// main run loop and then posting the playback-finished notification there. The length comes
// from a sidecar text file next to the movie ("<movie>.duration", seconds), or a default.
//
// Also the two application flags the movie player changes: whether the status bar is hidden
// and whether the idle timer is disabled. They are only recorded here.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/foundation/RunLoop.h"

namespace host {

class MoviePlayerController {
 public:
  // Posted on the main run loop through NotificationCenter::defaultCenter(); userInfo holds
  // "controller" (the controller's id()) and "reason" (0: the movie reached its end).
  static constexpr const char* kPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
  static constexpr double kDefaultDurationSeconds = 2.0;

  explicit MoviePlayerController(std::string contentPath);
  ~MoviePlayerController();
  MoviePlayerController(const MoviePlayerController&) = delete;
  MoviePlayerController& operator=(const MoviePlayerController&) = delete;

  const std::string& contentPath() const { return path_; }
  double durationSeconds() const { return duration_; }
  uint64_t id() const { return id_; }
  void setScalingMode(int mode) { scalingMode_ = mode; }
  int scalingMode() const { return scalingMode_; }

  // Starts the movie's timer on the main run loop (posted there from another thread);
  // nothing while already playing.
  void play();
  // Ends the movie early: its timer is cancelled and no notification is posted.
  void stop();
  bool isPlaying() const;

 private:
  struct State;
  std::string path_;
  double duration_ = kDefaultDurationSeconds;
  uint64_t id_ = 0;
  int scalingMode_ = 1;
  std::shared_ptr<State> state_;
};

class ApplicationFlags {
 public:
  static void setStatusBarHidden(bool hidden);
  static bool isStatusBarHidden();
  static void setIdleTimerDisabled(bool disabled);
  static bool isIdleTimerDisabled();
};

}  // namespace host
