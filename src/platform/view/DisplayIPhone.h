#pragma once
// The platform's Display, bound to the GL view: picks the 2D Graphics back-end of the
// view's OpenGL ES version, turns repaint requests into frames of the view, sets the
// landscape status bar and orientation when the application becomes active, and gives
// the rendering code the view's GL device.
#include <cstdint>

#include "runtime/Display.h"

class EAGLView;
class GLES;

namespace midp {
class Graphics;
}

class DisplayIPhone : public midp::Display {
 public:
  // Made by the view's createFramebuffer with the framebuffer size; becomes the process's
  // display peer.
  DisplayIPhone(int32_t width, int32_t height, EAGLView* view);

  // The display peer, null before the view's framebuffer is complete.
  static DisplayIPhone* getInstance();

  void showNotify() override;
  void hideNotify() override;
  void paint() override;
  void serviceRepaints() override;
  void repaint(int32_t x, int32_t y, int32_t width, int32_t height) override;

  GLES* getGL() const;
  EAGLView* getView() const { return view_; }
  bool isRepaintPending() const { return repaintPending_; }

  // Makes the 2D Graphics of a GL version for the display (the GL back-ends install it);
  // without one the display has no Graphics and paints nothing.
  using GraphicsFactory = midp::Graphics* (*)(DisplayIPhone* display, GLES* device, int glesMajorVersion);
  static void setGraphicsFactory(GraphicsFactory factory);

  // The status bar orientation this display set (3: landscape right); showNotify sets
  // the application's too, which the screen layer turns alerts and pictures by.
  static int32_t statusBarOrientation();

 private:
  EAGLView* view_;
  bool repaintPending_ = false;
};
