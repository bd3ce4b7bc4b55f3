#pragma once
// The movie player. Playback is done by the platform's movie controller, driven on the
// main thread by a platform-side partner; the player offers no controls and knows no time.
// While it is started it is exclusive: the media manager's poll pauses the music and
// closes OpenAL until the player is stopped.
//
// The partner keeps the player alive until the movie has finished; the player owns the
// partner until close. When the movie finishes the listeners get "endOfMedia" then
// "stopped"; the player stays STARTED until its owner stops or closes it.
#include <memory>
#include <string>

#include "platform/Player.h"

namespace host {
class MoviePlayerController;
}  // namespace host

class PlayerIPhoneVideo;

// The platform-side partner: owns the movie controller and observes its end. Every
// method runs on the main thread.
class PlayerIPhone2 : public std::enable_shared_from_this<PlayerIPhone2> {
 public:
  PlayerIPhone2(std::string resourcePath, PlayerIPhoneVideo* player);
  ~PlayerIPhone2();
  PlayerIPhone2(const PlayerIPhone2&) = delete;
  PlayerIPhone2& operator=(const PlayerIPhone2&) = delete;

  // Makes a new controller for the movie (an old one is stopped and released first),
  // hides the status bar and observes the end of playback.
  void init();
  void play();
  void stop();
  // The movie is over: forgets the controller and, when the player is still held, tells
  // it "endOfMedia" and "stopped" and lets it go.
  void close();
  void moviePlayBackDidFinish();
  // Forgets the controller and the player without events (the player is closing).
  void release();

  host::MoviePlayerController* controller() const { return moviePlayer_.get(); }
  bool holdsPlayer() const { return held_; }

 private:
  void dropController();

  std::string resourcePath_;
  std::unique_ptr<host::MoviePlayerController> moviePlayer_;
  PlayerIPhoneVideo* player_;  // valid while the player owns this partner
  bool held_ = false;          // a reference on player_ is held
  int observer_ = 0;
};

class PlayerIPhoneVideo : public midp::Player {
 public:
  explicit PlayerIPhoneVideo(const std::string& resourcePath);
  ~PlayerIPhoneVideo() override;

  midp::Control* getControl(midp::String* name) override;
  bool isExclusive() override { return true; }
  void update(bool) override {}
  midp::Player* duplicate() override { return nullptr; }
  void close() override;
  int64_t getDuration() override { return 0; }
  int64_t getMediaTime() override { return 0; }
  void prefetch() override;
  void realize() override;
  int64_t setMediaTime(int64_t) override { return 0; }
  void start() override;
  void stop() override;

  PlayerIPhone2* getPartner() const { return movie_.get(); }
  bool isStarting() const { return starting_; }

 private:
  std::atomic<bool> starting_{false};
  std::shared_ptr<PlayerIPhone2> movie_;
};
