#pragma once
// The process-wide runtime: the stack of running MIDlets (the last one is current), the
// state of three touches and the list of scheduled Timers. It routes pointer events to the
// current screen and life-cycle and audio events to the current MIDlet. Memory, audio and
// timer scheduling are the platform runtime's, which installs itself as the instance.
#include <cstdint>

#include "runtime/MIDlet.h"
#include "runtime/Object.h"
#include "runtime/Timer.h"
#include "runtime/VectorSE.h"

namespace midp {

class Displayable;
class Display;

class Runtime : public Object {
 public:
  struct TouchRecord {
    int32_t state = 0;  // 1 down, 0 up
    int32_t x = 0;
    int32_t y = 0;
    int32_t tapCount = 0;
  };

  Runtime();
  // Prints "~Runtime", destroys every MIDlet from the top, then cancels every Timer.
  ~Runtime() override;

  Class* getClass() override;

  virtual int64_t freeMemory() = 0;
  virtual int64_t totalMemory() = 0;
  // 3: the music picker took the audio; 4: it gave it back; other codes are ignored.
  virtual void onMediaEvent(int32_t code) = 0;
  virtual bool isOtherAudioPlaying() = 0;
  virtual void setAudioSessionActive(bool solo) = 0;
  virtual void checkOtherAudio() = 0;
  virtual bool hasMIDlets() { return midlets_.size() > 0; }
  virtual void scheduleOnce(Timer* timer, int32_t delay) = 0;
  virtual void schedule(Timer* timer, int32_t delay, int32_t period) = 0;
  virtual void scheduleAtFixedRate(Timer* timer, int32_t delay, int32_t period) = 0;
  // Removes the first occurrence.
  virtual void removeMIDlet(MIDlet* midlet) { midlets_.removeElement(midlet); }
  // The platform's device model code (0 when it does not know one).
  virtual int32_t getPlatformType() { return 0; }

  // The installed runtime (the platform runtime once it exists), or null.
  static Runtime* getRuntime();

  // Pauses the current MIDlet, gives m the display and pushes it.
  void startMIDlet(MIDlet* m, Display* d);
  void pushMIDlet(MIDlet* m) { midlets_.addElement(m); }
  MIDlet* getCurrentMIDlet() const;
  int32_t getMIDletCount() const { return midlets_.size(); }
  // The current MIDlet's display's current Displayable, or null.
  Displayable* getCurrentDisplayable() const;
  // startApp / pauseApp of the current MIDlet.
  void resume();
  void pause();
  void destroyCurrent(bool unconditional);
  void midletDestroyed(MIDlet* m);
  // Lifts every touch, then tells the current MIDlet (1 suspended, 2 restored).
  void notifyAudioEvent(int32_t code);
  // State, x and y of the three records to 0; tap counts stay.
  void clearTouches();
  // The record of index 1 or 2; every other index shares the record of index 0.
  TouchRecord& getTouchSlot(int32_t index);
  void pointerPressed(int32_t x, int32_t y, int32_t index, int32_t tapCount);
  void pointerDragged(int32_t x, int32_t y, int32_t index);
  void pointerReleased(int32_t x, int32_t y, int32_t index);
  void addTimer(Timer* t);
  void removeTimer(Timer* t);
  int32_t getTimerCount() const { return timers_.size(); }
  Timer* getTimerAt(int32_t i) const { return timers_.elementAt(i); }

 protected:
  // The platform runtime installs itself when it is made; the destructor uninstalls.
  static void setRuntime(Runtime* runtime);

 private:
  VectorSE<Timer> timers_;
  TouchRecord touches_[3];
  VectorSE<MIDlet> midlets_;
};

}  // namespace midp
