/*
 * Holds the process's one installed audio session and the state behind it: category, rate, active
 * flag, counters and listeners. The setters first consult a bit mask of calls told to fail, and
 * change state only once past that check. Simulated events update the state and copy the listeners
 * under the session's mutex, then call them after releasing it. One mutex guards which session is
 * installed; a separate one inside each session guards its fields.
 */
#include "host/audio/AudioSession.h"

#include <vector>

namespace host {
namespace {

// The slot and its mutex are function-local statics, built on first use, so they also work when
// asked for during another file's static initialisation.
std::mutex& audioSessionSlotMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<AudioSession>& audioSessionSlot() {
  static std::shared_ptr<AudioSession> session;
  return session;
}

// Each call owns the bit of its enumerator's value: SetActive is 2, so its bit is 1u << 2 = 4.
uint32_t audioCallBit(AudioSessionCall call) { return 1u << static_cast<uint32_t>(call); }

}  // namespace

AudioSession::AudioSession() = default;

// The reference carries no ownership. It stays valid only while the slot, or whoever received the
// session from install(), still holds it.
AudioSession& AudioSession::shared() {
  std::lock_guard<std::mutex> lock(audioSessionSlotMutex());
  auto& slot = audioSessionSlot();
  if (!slot) slot = std::make_shared<AudioSession>();
  return *slot;
}

std::shared_ptr<AudioSession> AudioSession::install(std::shared_ptr<AudioSession> session) {
  std::lock_guard<std::mutex> lock(audioSessionSlotMutex());
  auto& slot = audioSessionSlot();
  std::shared_ptr<AudioSession> previous = slot;
  slot = session ? std::move(session) : std::make_shared<AudioSession>();
  return previous;
}

// Takes no lock itself: the callers already hold mutex_, which is not recursive.
bool AudioSession::fails(AudioSessionCall call) const { return (failures_ & audioCallBit(call)) != 0; }

bool AudioSession::setCategory(AudioCategory category) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fails(AudioSessionCall::SetCategory)) return false;
  category_ = category;
  return true;
}

bool AudioSession::setPreferredSampleRate(double hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refusing zero keeps 0 free to mean that no rate was set.
  if (fails(AudioSessionCall::SetPreferredSampleRate) || hz <= 0) return false;
  preferredRate_ = hz;
  return true;
}

bool AudioSession::setActive(bool active) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fails(active ? AudioSessionCall::SetActive : AudioSessionCall::SetInactive)) return false;
  // Only a change of state counts: two setActive(true) calls in a row both answer true but raise
  // activations_ once.
  if (active_ != active) (active ? activations_ : deactivations_)++;
  active_ = active;
  return true;
}

AudioCategory AudioSession::category() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return category_;
}

double AudioSession::preferredSampleRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return preferredRate_;
}

bool AudioSession::isActive() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

bool AudioSession::isOtherAudioPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return otherAudioPlaying_;
}

int AudioSession::activationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return activations_;
}

int AudioSession::deactivationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deactivations_;
}

int AudioSession::addInterruptionListener(InterruptionListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both kinds of listener draw from one counter, so an id is in at most one of the maps and
  // removeListener can erase from both without knowing the kind.
  int id = nextListener_++;
  interruptionListeners_[id] = std::move(listener);
  return id;
}

int AudioSession::addRouteChangeListener(RouteChangeListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextListener_++;
  routeListeners_[id] = std::move(listener);
  return id;
}

void AudioSession::removeListener(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  interruptionListeners_.erase(id);
  routeListeners_.erase(id);
}

void AudioSession::setOtherAudioPlaying(bool playing) {
  std::lock_guard<std::mutex> lock(mutex_);
  otherAudioPlaying_ = playing;
}

void AudioSession::setFailure(AudioSessionCall call, bool failsNow) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failsNow)
    failures_ |= audioCallBit(call);
  else
    failures_ &= ~audioCallBit(call);
}

void AudioSession::simulateInterruption(bool began) {
  std::vector<InterruptionListener> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (began && active_) {
      active_ = false;
      ++deactivations_;
    }
    // The copy is a snapshot in order of registration; a listener removed while the round is
    // running is still called in that round.
    for (auto& [id, l] : interruptionListeners_) listeners.push_back(l);
  }
  // Called without the session's lock, so a listener may call back into the session.
  for (auto& l : listeners) l(began);
}

void AudioSession::simulateRouteChange(AudioRouteChangeReason reason) {
  std::vector<RouteChangeListener> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, l] : routeListeners_) listeners.push_back(l);
  }
  for (auto& l : listeners) l(reason);
}

// It has to be recursive: when OpenALDevice::openDefault fails, the half-built device's destructor
// takes this lock again while openDefault still holds it.
std::recursive_mutex& audioLock() {
  // Never destroyed: an audio queue's worker may still take it while the process exits.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

}  // namespace host
