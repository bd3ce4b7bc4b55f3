#pragma once
// The media interfaces the game's sound code programs against: the player base with its
// state machine, loop count, content type and listeners; the controls a player exposes
// (pitch, 3D position, volume); and the listener through which players report events.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "runtime/Object.h"
#include "runtime/Random.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/VectorSE.h"

namespace midp {

class Control;
class Player;

// Something that hands out controls by name ("PitchControl", "PositionControl", "VolumeControl").
class Controllable : public virtual Object {
 public:
  // The control of that name seen as a Control, or null when not offered. A count-0 name is
  // released on return.
  virtual Control* getControl(String* name) = 0;
};

class Control : public virtual Object {
 public:
  Class* getClass() override { return new NamedClass("javax.microedition.media.Control"); }
};

class PitchControl : public Control {
 public:
  virtual void setPitch(float factor) = 0;
  virtual float getPitch() = 0;
};

class PositionControl : public Control {
 public:
  virtual void setPosition(float x, float y, float z) = 0;
  virtual void setVelocity(float x, float y, float z) = 0;
  virtual void setReferenceDistance(float distance) = 0;
  virtual void setRolloffFactor(float factor) = 0;
};

class VolumeControl : public Control {
 public:
  virtual void setLevel(int32_t level) = 0;  // 0 to 100
  virtual int32_t getLevel() = 0;
};

// Receives a player's events. The event is one of the constants below; compare by text.
class PlayerListener : public virtual Object {
 public:
  static constexpr const char* STARTED = "started";
  static constexpr const char* STOPPED = "stopped";
  static constexpr const char* END_OF_MEDIA = "endOfMedia";
  static constexpr const char* CLOSED = "closed";
  static constexpr const char* VOLUME_CHANGED = "volumeChanged";

  virtual void playerUpdate(Player* player, const char* event, Object* eventData) = 0;
};

class Player : public Controllable {
 public:
  static constexpr int32_t CLOSED = 0;
  static constexpr int32_t UNREALIZED = 100;
  static constexpr int32_t REALIZED = 200;
  static constexpr int32_t PREFETCHED = 300;
  static constexpr int32_t STARTED = 400;

  Player() : eventTime_(new Long(0)) {}
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // True when every other player must fall silent while this one is started.
  virtual bool isExclusive() = 0;
  // The manager's poll, every 100 ms; exclusiveActive when some started player is exclusive.
  virtual void update(bool exclusiveActive) = 0;
  // A new unrealized player on the same medium, or null when the medium cannot be shared.
  virtual Player* duplicate() = 0;
  Class* getClass() override { return new NamedClass("javax.microedition.media.Player"); }
  virtual void close() = 0;
  virtual int64_t getDuration() = 0;   // microseconds, 0 when unknown
  virtual int64_t getMediaTime() = 0;  // microseconds
  // Realizes first when still unrealized.
  virtual void prefetch();
  virtual void realize() = 0;
  virtual void setLoopCount(int32_t count);
  virtual int32_t getLoopCount() { return loopCount_; }
  // Answers the media time reached.
  virtual int64_t setMediaTime(int64_t microseconds) = 0;
  // Prefetches first when unrealized or realized.
  virtual void start();
  // Realizes, then leaves the player realized.
  virtual void stop();

  int32_t getState() const { return state_; }
  void setState(int32_t state) { state_ = state; }
  String* getContentType() const { return contentType_.get(); }
  void setContentType(String* type) { contentType_ = type; }
  // Appends the listener (with a reference); a listener added twice is called twice. Safe
  // while another thread delivers an event.
  void addPlayerListener(PlayerListener* listener);
  // Tells every listener registered at the time of the call, in the order they were added;
  // one registered meanwhile hears from the next event on.
  // The data is held for the delivery: a count-0 object is released afterwards.
  void notifyListeners(const char* event, Object* eventData);
  // Delivers the event on the main run loop. With withTime the listeners receive a Long with
  // mediaTime (microseconds), held for the delivery. Keeps this player alive until then.
  void postEvent(const char* event, bool withTime = false, int64_t mediaTime = 0);

 protected:
  // Atomic: the music player's queue thread reads and changes them while the game thread
  // drives the player and the main thread polls it.
  std::atomic<int32_t> state_{UNREALIZED};
  std::atomic<int32_t> loopCount_{0};
  ReferenceCountedPointer<String> contentType_;

 private:
  // The game thread may register a listener while the main thread delivers an event.
  std::mutex listenersLock_;
  VectorSE<PlayerListener> listeners_;

 private:
  // The Long of a timed event (main thread): the last one again when only this player holds it.
  Long* eventTime(int64_t mediaTime);
  ReferenceCountedPointer<Long> eventTime_;
};

}  // namespace midp
