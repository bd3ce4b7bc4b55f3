#pragma once
// The process's audio session: what the phone platform's shared audio session offered the
// program (category, preferred hardware rate, active state, whether another application is
// playing, interruptions and route changes), as a small model of our own. Linux has no such
// arbiter, so the session keeps the state itself; the parts that come from outside (other
// audio playing, interruptions, route changes, failures of the platform calls) are driven
// through the simulation entry points.
//
// Listeners are called on the thread that drives the event (the main thread in the program).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace host {

enum class AudioCategory : uint32_t {
  Ambient = 0x616d6269,      // 'ambi': mixes with other audio, silenced by the ring switch
  SoloAmbient = 0x736f6c6f,  // 'solo': silences other audio
  MediaPlayback = 0x6d656469,
};

// The calls that can fail, for AudioSession::setFailure.
enum class AudioSessionCall { SetCategory, SetPreferredSampleRate, SetActive, SetInactive };

// Why the route changed (the platform's reasons that the program cares about).
enum class AudioRouteChangeReason {
  Unknown = 0,
  NewDeviceAvailable = 1,
  OldDeviceUnavailable = 2,
  CategoryChange = 3
};

class AudioSession {
 public:
  AudioSession();
  virtual ~AudioSession() = default;
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // The installed session (a default one is made on first use).
  static AudioSession& shared();
  // Installs a session for the process (tests install a fresh one); null reinstalls a
  // default session. Returns the previous one.
  static std::shared_ptr<AudioSession> install(std::shared_ptr<AudioSession> session);

  // Each answers false when the call failed; the state is then left as it was.
  virtual bool setCategory(AudioCategory category);
  virtual bool setPreferredSampleRate(double hz);
  virtual bool setActive(bool active);

  AudioCategory category() const;
  double preferredSampleRate() const;  // 0 until set
  bool isActive() const;
  virtual bool isOtherAudioPlaying() const;

  // Counters of successful calls, for tests and diagnostics.
  int activationCount() const;
  int deactivationCount() const;

  // Listeners. Interruption: began = true when another audio user took the hardware,
  // false when it gave it back. Route change: the reason.
  using InterruptionListener = std::function<void(bool began)>;
  using RouteChangeListener = std::function<void(AudioRouteChangeReason reason)>;
  int addInterruptionListener(InterruptionListener listener);
  int addRouteChangeListener(RouteChangeListener listener);
  void removeListener(int id);

  // Simulation of the outside world.
  void setOtherAudioPlaying(bool playing);
  // Makes every later call of the kind fail (true) or succeed again (false).
  void setFailure(AudioSessionCall call, bool fails);
  // An interruption that begins deactivates the session (as the platform did) and tells the
  // listeners; one that ends only tells them (the program reactivates the session itself).
  void simulateInterruption(bool began);
  void simulateRouteChange(AudioRouteChangeReason reason);

 private:
  bool fails(AudioSessionCall call) const;

  mutable std::mutex mutex_;
  AudioCategory category_ = AudioCategory::SoloAmbient;
  double preferredRate_ = 0;
  bool active_ = false;
  bool otherAudioPlaying_ = false;
  uint32_t failures_ = 0;
  int activations_ = 0;
  int deactivations_ = 0;
  int nextListener_ = 1;
  std::map<int, InterruptionListener> interruptionListeners_;
  std::map<int, RouteChangeListener> routeListeners_;
};

// The process-wide recursive audio lock: serialises OpenAL work, music-queue control and
// audio-session changes. Taken through AudioLockGuard so that early returns release it.
std::recursive_mutex& audioLock();

class AudioLockGuard {
 public:
  AudioLockGuard() : lock_(audioLock()) {}
  AudioLockGuard(const AudioLockGuard&) = delete;
  AudioLockGuard& operator=(const AudioLockGuard&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

}  // namespace host
