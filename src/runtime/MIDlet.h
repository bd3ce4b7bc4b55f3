#pragma once
// The application's life-cycle base: the runtime starts, pauses and destroys it, and it
// holds the Display on which it shows its screens.
#include <cstdint>

#include "runtime/Display.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class MIDlet : public Object {
 public:
  // Codes of audioEvent.
  static constexpr int32_t AUDIO_SUSPENDED = 1;
  static constexpr int32_t AUDIO_RESTORED = 2;

  MIDlet() = default;
  ~MIDlet() override;

  Class* getClass() override;

  virtual void destroyApp(bool unconditional) = 0;
  virtual void pauseApp() = 0;
  virtual void startApp() = 0;
  // 1 when the platform has suspended audio, 2 when it has restored it.
  virtual void audioEvent(int32_t code) = 0;

  Display* getDisplay() const { return display_.get(); }
  // Takes the new display's reference before dropping the old one.
  void setDisplay(Display* display) { display_ = display; }
  // Tells the runtime that this MIDlet is finished.
  void notifyDestroyed();

 private:
  ReferenceCountedPointer<Display> display_;
};

}  // namespace midp
