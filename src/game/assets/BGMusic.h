#pragma once
// The background-music controller: one track at a time through the sound manager. A new
// request stops the current track, waits for its player to report "stopped", unloads it,
// waits for "closed" and 250 ms more, then loads and starts the requested track. It backs
// off while another application plays audio and can play the six listed tracks in turn.
//
// The track's player reports its events on whatever thread stops, closes or runs it; they
// are queued here and the state machine takes them up in update, on the game thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "game/assets/GameInterface.h"
#include "platform/Player.h"

namespace midp {

class SoundManager;

class BGMusic : public PlayerListener, public GameInterface {
 public:
  enum State : int32_t {
    STATE_IDLE = 0,
    STATE_PLAYING = 1,
    STATE_STOPPING = 2,
    STATE_STOPPED = 3,
    STATE_CLOSING = 4,
    STATE_STARTING = 5,
  };
  // Request flags.
  static constexpr int32_t FLAG_REPLAY = 1;
  static constexpr int32_t FLAG_KEEP = 2;
  static constexpr int32_t kTrackCount = 6;
  static const int32_t kTracks[kTrackCount];
  static constexpr int32_t kPollMs = 250;
  static constexpr int32_t kStartDelayMs = 250;
  // How long the stopping and closing states wait for their player's event: a player
  // without an output (a file the audio device refused) never reports one.
  static constexpr int32_t kEventWaitMs = 1000;

  // The random numbers of playRandom: an int from low to high, both included.
  using RandomRange = int32_t (*)(int32_t low, int32_t high);

  explicit BGMusic(SoundManager* sounds);
  ~BGMusic() override;

  Class* getClass() override;
  void playerUpdate(Player* player, const char* event, Object* eventData) override;

  void play(int32_t sound, int32_t flags);
  void stop();
  void playRandom();
  void cycle();
  void disable();
  void suspend();
  void resumeAfterSuspend();
  void update(int32_t elapsedMs);

  // Music factor 1.0 when the music is on and wanted, else 0.0.
  void applyVolume();
  void setMusicEnabled(bool enabled);
  void setOtherAudioPlaying(bool playing);
  bool isMusicEnabled() const { return musicOption_; }
  bool isMusicOn() const { return musicOn_; }
  void setKeepWithOtherAudio(bool keep) { keep_ = keep; }

  // The application's generator; a generator of its own until set.
  static void setRandomRange(RandomRange random);

  State getState() const { return state_; }
  int32_t getCurrentTrack() const { return currentTrack_; }
  int32_t getRequestedTrack() const { return requestedTrack_; }
  int32_t getHandle() const { return handle_; }
  int32_t getListPosition() const { return listPosition_; }
  int32_t getStartDelay() const { return startDelay_; }
  bool isActive() const { return active_; }
  bool isWaitingForOtherAudio() const { return waitingForOtherAudio_; }
  bool isSuspended() const { return suspended_; }

 private:
  enum class Event : uint8_t { Stopped, EndOfMedia, Closed };

  // Readers-and-writer guard: requests take the shared side, the frame update the
  // exclusive one; each side sleeps 1 ms while the other holds it.
  void enterShared();
  void leaveShared();
  void enterExclusive();
  void leaveExclusive();
  void takeEvents();
  void handleEvent(Event event);
  // Ends a wait for "stopped" or "closed" that has lasted kEventWaitMs as if it had come.
  void limitEventWait(int32_t elapsedMs);
  void startNextTrack();
  bool isStoppedWithoutTrack() const { return state_ == STATE_STOPPED && currentTrack_ == -1; }

  SoundManager* sounds_;
  bool active_ = false;
  bool musicOn_ = true;
  bool musicOption_ = true;
  bool allowed_ = true;
  bool suspended_ = false;
  bool waitingForOtherAudio_ = true;
  int32_t pollTimer_ = 0;
  bool replay_ = false;
  State state_ = STATE_IDLE;
  int32_t startDelay_ = 0;
  int32_t currentTrack_ = -1;
  int32_t handle_ = -1;
  int32_t requestedTrack_ = -1;
  int32_t listPosition_ = -1;
  bool keep_ = false;
  std::atomic<int32_t> busy_{0};

  // The state whose event is awaited (stopping or closing, else idle) and for how long.
  State waitingIn_ = STATE_IDLE;
  int32_t waitedMs_ = 0;

  std::mutex eventsLock_;
  std::vector<Event> events_;
  // The players of the track last started: a late event of an earlier track's player
  // must not move the state machine of this one. Compared by address only.
  std::vector<const Player*> trackPlayers_;
  std::vector<Event> takenEvents_;  // update's own, emptied after each take
};

}  // namespace midp
