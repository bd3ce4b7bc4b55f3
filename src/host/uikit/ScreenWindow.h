#pragma once
// The application window on a real display: the SDL2 window of the GL host shows every
// presented frame, its mouse and fingers become touches of the view, and its keyboard
// types into the first-responder text field (typed text, backspace, return). Its focus and
// minimising are the phone's lock and home buttons for the running application.
#include <functional>
#include <memory>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/gl/Window.h"

namespace host::uikit {

class ScreenWindow {
 public:
  using TouchHandler = std::function<void(const std::vector<gl::TouchEvent>&)>;

  // Null when there is no video (no display, or SDL could not open a window).
  static std::unique_ptr<ScreenWindow> open(int width, int height);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Shows the sink's frames as they are presented. The sink outlives the window (whose
  // closing takes its listener off).
  void attach(gl::FrameSink& sink);
  void setTouchHandler(TouchHandler handler) { touches_ = std::move(handler); }
  // Handles what the window received; answers false once the user closed it or its
  // display went away.
  bool pump();
  bool displayLost() const { return window_->displayLost(); }

 private:
  ScreenWindow() = default;
  std::unique_ptr<gl::Window> window_;
  gl::FrameSink* sink_ = nullptr;
  TouchHandler touches_;
};

}  // namespace host::uikit
