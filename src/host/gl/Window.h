#pragma once
// The window of interactive runs (SDL2): shows each presented frame and turns the mouse
// and SDL's touch events into touches. The mouse is the first finger; each other SDL
// finger is a touch of its own. The mouse can also put down two fingers at once, as a
// phone's two-finger gestures need (see MouseFingers). Only used when a display exists. A
// display that goes away (the X server ends or drops the connection) ends the window as a
// close does: it is never the process's end by itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/gl/FrameSink.h"

namespace host::gl {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What happened to the window itself: the user focused another window, or minimised
// (hid) it, and the way back.
enum class WindowChange { FocusLost, FocusGained, Hidden, Shown };

// How a mouse press touches the screen. Held Ctrl with the left button, or the right
// button alone, puts down two fingers mirrored through the window's centre: the pointer
// and its mirror, so that circling the centre twists and moving towards it pinches. Held
// Shift puts down two fingers side by side, a fixed step apart across the window, that
// move together: dragging up or down tilts.
enum class MouseFingers { One, Mirrored, SideBySide };
// Shift wins over Ctrl and the right button: Shift with the right button is side by side.
MouseFingers mouseFingersFor(bool rightButton, bool ctrl, bool shift);
// The touch id of the mouse's second finger.
constexpr int64_t kMouseSecondFinger = -1;

struct TouchEvent {
  int64_t id = 0;  // 0 is the mouse; SDL fingers get ids from 1; the mouse's second finger is -1
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;  // location in window pixels (pixels of the picture as shown)
  float previousX = 0, previousY = 0;
  int tapCount = 1;
};

class Window {
 public:
  using TouchHandler = std::function<void(const std::vector<TouchEvent>&)>;
  using ChangeHandler = std::function<void(WindowChange)>;

  ~Window();
  // Opens a window of the framebuffer's size; null when SDL has no video.
  static std::unique_ptr<Window> open(const std::string& title, int width, int height);

  // Shows a frame (scaled to the window when sizes differ). A frame whose shape
  // (landscape or portrait) is not the window's turns the window: width and height swap.
  void show(const FrameImage& frame);
  // What the window shows now, read back from its surface (empty when it cannot be read).
  FrameImage capture() const;
  // Handles pending events: touches go to the handler, one call per SDL event, and the
  // window's focus and minimising to changes, in the order they came.
  // Answers false once the window was asked to close or its display was lost.
  bool pumpEvents(const TouchHandler& handler, const ChangeHandler& changes = {});
  // The connection to the window's display broke: nothing is shown or read any more.
  bool displayLost() const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Window() = default;
  struct Finger {
    int64_t sdlId;
    int64_t id;
    float x, y;
  };

  bool lossReported_ = false;
  void* window_ = nullptr;    // SDL_Window
  void* renderer_ = nullptr;  // SDL_Renderer
  void* texture_ = nullptr;   // SDL_Texture
  int width_ = 0, height_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
  // Where the mouse's second finger is for a pointer at (x, y).
  void secondFinger(float x, float y, float& sx, float& sy) const;
  // Adds the second finger's event for a pointer moving to (x, y) from its last place.
  void pushSecondFinger(std::vector<TouchEvent>& ts, TouchPhase phase, float x, float y) const;

  uint16_t keyMods_ = 0;  // SDL's modifier keys held, as of the last event read
  bool mouseDown_ = false;
  uint8_t mouseButton_ = 0;  // the SDL button that pressed
  MouseFingers mouseFingers_ = MouseFingers::One;
  float mouseX_ = 0, mouseY_ = 0;
  float sideStep_ = 0;  // across the window from the pointer, for side-by-side fingers
  uint32_t lastClickTicks_ = 0;
  int clickCount_ = 0;
  std::vector<Finger> fingers_;
  int64_t nextFingerId_ = 1;
};

}  // namespace host::gl
