#pragma once
// Anything that can be current on a Display: receives life-cycle, key and pointer events.
#include <atomic>
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class Display;

class Displayable : public virtual Object {
 public:
  Displayable() = default;
  ~Displayable() override;

  virtual void showNotify() {}
  virtual void hideNotify() {}
  virtual void sizeChanged(int32_t width, int32_t height) {
    width_.store(width);
    height_.store(height);
  }
  virtual void setOrientation(int32_t orientation) { orientation_.store(orientation); }
  virtual void keyPressed(int32_t /*keyCode*/) {}
  virtual void keyReleased(int32_t /*keyCode*/) {}
  virtual void keyRepeated(int32_t /*keyCode*/) {}
  Class* getClass() override;
  virtual void pointerDragged(int32_t /*x*/, int32_t /*y*/, int32_t /*touchIndex*/) {}
  virtual void pointerPressed(int32_t /*x*/, int32_t /*y*/, int32_t /*touchIndex*/, int32_t /*tapCount*/) {}
  virtual void pointerReleased(int32_t /*x*/, int32_t /*y*/, int32_t /*touchIndex*/) {}
  // Unused extension points of the platform interface.
  virtual bool reservedEvent(Object* /*argument*/, int32_t /*code*/) { return false; }
  virtual Object* reservedLookup(int32_t /*code*/) { return nullptr; }

  // Takes the new display's reference before dropping the old one.
  void setDisplay(Display* display);
  Display* getDisplay() const { return display_.get(); }
  // Sizes as the game sees them: swapped while the screen is turned a quarter (2 or 3).
  int32_t getWidth() const { return turned() ? height_.load() : width_.load(); }
  int32_t getHeight() const { return turned() ? width_.load() : height_.load(); }
  int32_t getOrientation() const { return orientation_.load(); }

 private:
  bool turned() const {
    const int32_t orientation = orientation_.load();
    return orientation == 2 || orientation == 3;
  }

  ReferenceCountedPointer<Display> display_;
  // Set on the main thread (display size and turns), read by the frame thread on the model
  // whose loop has one.
  std::atomic<int32_t> width_{0};
  std::atomic<int32_t> height_{0};
  std::atomic<int32_t> orientation_{0};
};

}  // namespace midp
