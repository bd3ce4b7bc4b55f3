#pragma once
// The application's one screen: its size and orientation, the Graphics that paints it and
// the current Displayable, which it tells when it is shown, hidden, resized or turned.
// The platform display derives from it and supplies repaint and serviceRepaints.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class Displayable;
class Graphics;
class MIDlet;

class Display : public Object {
 public:
  Display(int32_t width, int32_t height);
  ~Display() override;

  Class* getClass() override;

  // Foreground entry and exit; repeated calls notify the current Displayable once.
  virtual void showNotify();
  virtual void hideNotify();
  // One paint pass of the current Canvas with the display's Graphics.
  virtual void paint();
  virtual void serviceRepaints() = 0;
  virtual void repaint(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void setCurrent(Displayable* d);
  // Unused query of the platform interface.
  virtual bool reservedQuery(int32_t /*code*/) { return false; }

  // The current Displayable, no reference taken. Safe from any thread: on the model whose
  // loop has a thread, the frame thread changes it (text prompts) while the main thread
  // looks.
  Displayable* getCurrent() const;
  // The display that the MIDlet holds.
  static Display* getDisplay(MIDlet* midlet);

  // Screen size as given at construction (framebuffer pixels), whatever the orientation.
  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }

  void setGraphics(Graphics* graphics);
  Graphics* getGraphics() const { return graphics_.get(); }

  // 0 to 3; 2 and 3 turn the screen a quarter. The current Displayable hears of a change.
  void setOrientation(int32_t orientation);
  int32_t getOrientation() const { return orientation_.load(); }

  bool isShown() const { return shown_.load(); }
  // A paint pass is running (read from other threads on the model whose loop has a thread).
  bool isPainting() const { return painting_.load(); }

  // The queue of GL textures waiting for deletion is flushed before each paint pass by the
  // function the graphics back-end installs here (none: nothing to flush).
  using TextureFlushFunction = void (*)();
  static void setTextureFlushFunction(TextureFlushFunction fn);

 private:
  ReferenceCountedPointer<Displayable> currentHeld() const;

  mutable std::mutex currentMutex_;  // guards current_ (the pointer, not the Displayable)
  // One swap at a time: a prompt on the frame thread and the main thread may both set
  // the current Displayable (recursive: a notified Displayable may set another).
  std::recursive_mutex swapMutex_;
  ReferenceCountedPointer<Displayable> current_;
  ReferenceCountedPointer<Graphics> graphics_;
  int32_t width_;
  int32_t height_;
  // Turned on the main thread, read by the frame thread on the model whose loop has one.
  std::atomic<int32_t> orientation_{0};
  std::atomic<bool> shown_{false};
  std::atomic<bool> painting_{false};
  std::atomic<std::thread::id> paintingThread_{};
};

// Two-view drawing of the screen. The mode is never switched on in this program, so the
// operations return at once.
namespace SplitScreen {
void beginPass(int32_t pass);
void beginPassRect(int32_t pass, int32_t x, int32_t y, int32_t width, int32_t height);
void configure(int32_t width, float a, float b);
}  // namespace SplitScreen

}  // namespace midp
