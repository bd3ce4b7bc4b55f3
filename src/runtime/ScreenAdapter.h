#pragma once
// Relates the game's logical landscape screen of 480 x 320 to the device: framebuffer
// size and orientation, the screen's scale factor, a layout scale chosen from the
// screen's density and a UI scale for high-resolution screens. Converts lengths and
// points, and wraps the OpenGL ES 1.1 matrix, viewport, scissor and viewport-query calls
// so that scaling and rotation are applied in one place.
#include <cstdint>

#include "host/gl/GL.h"

namespace midp {

class ScreenAdapter {
 public:
  // What the platform tells about its main screen; the GL view sets it before creating
  // the adapter (the defaults are what a system that reports nothing gives).
  static void setMainScreen(float screenScale, int userInterfaceIdiom);

  // A new adapter for the framebuffer, made the singleton (earlier ones are not used again).
  static ScreenAdapter* create(int32_t framebufferWidth, int32_t framebufferHeight);
  static ScreenAdapter* getInstance();

  // Sizes.
  static int32_t getLogicalWidth() { return 480; }
  static int32_t getLogicalHeight() { return 320; }
  // The application canvas's size (orientation-swapped); the logical size while the
  // application has installed none.
  int32_t getDisplayWidth() const;
  int32_t getDisplayHeight() const;
  using DisplaySizeSource = void (*)(int32_t* width, int32_t* height);
  static void setDisplaySizeSource(DisplaySizeSource source);

  int32_t getFramebufferWidth() const { return framebufferWidth_; }
  int32_t getFramebufferHeight() const { return framebufferHeight_; }
  int32_t getScreenWidth() const;
  int32_t getScreenHeight() const;
  bool isHighResolution() const { return getScreenHeight() > 320; }
  bool isFramebufferLandscape() const { return framebufferWidth_ > framebufferHeight_; }
  float getRotation() const { return isFramebufferLandscape() ? 90.0f : 0.0f; }
  float getScale() const { return scale_; }
  float getUiScale() const { return uiScale_; }
  float getScreenScale() const { return screenScale_; }
  float getCurrentScale() const { return currentScale_; }
  int getUserInterfaceIdiom() const { return idiom_; }
  int getDensityClass() const { return densityClass_; }

  // Lengths (truncated toward zero).
  int32_t scale(int32_t v) const;
  int32_t unscale(int32_t v) const;
  int32_t getMargin(int32_t v) const;

  // Points about the landscape screen centre.
  int32_t scaleX(int32_t x) const;
  int32_t scaleY(int32_t y) const;
  void logicalToDevice(int32_t& x, int32_t& y) const;
  void deviceToLogical(int32_t& x, int32_t& y) const;

  // Edge alignment.
  int32_t alignX(int32_t x, int32_t anchor) const;
  int32_t alignY(int32_t y, int32_t anchor, int32_t height) const;

  void rotateRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;

  // OpenGL ES 1.1 matrix wrappers.
  void matrixMode(GLenum mode);
  // Counts matrixMode calls (push and pop make one too), so that a device caching the mode
  // can tell that one was made past it.
  static uint32_t matrixModeSelections();
  void pushMatrix();
  void popMatrix();
  void loadIdentity();
  void loadMatrix(const float* m);
  bool isProjectionMode() const { return projectionMode_; }

  // The scale and turn that the wrappers above put on OpenGL ES 1.1's projection, for a
  // back-end that builds its matrices itself (OpenGL ES 2.0); column-major 4 x 4.
  // identityProjection: what loadIdentity leaves in projection mode.
  // projectionPrefix: what loadMatrix puts in front of the matrix in projection mode.
  void identityProjection(float out[16]) const;
  void projectionPrefix(float out[16]) const;

  // Viewport and scissor wrappers.
  void viewport(int32_t x, int32_t y, int32_t w, int32_t h);
  void scissor(int32_t x, int32_t y, int32_t w, int32_t h);
  // The framebuffer rectangle that scissor gives GL for a rectangle, in place.
  void scissorRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
  static void getIntegerv(GLenum name, GLint* out);
  static void setViewportCache(int32_t x, int32_t y, int32_t w, int32_t h);
  static void getViewportCache(int32_t* out);

 private:
  ScreenAdapter(int32_t framebufferWidth, int32_t framebufferHeight);

  float scale_ = 1.0f;
  float uiScale_ = 1.0f;
  float screenScale_ = 1.0f;
  float currentScale_ = 1.0f;
  bool projectionMode_ = false;
  int32_t framebufferWidth_;
  int32_t framebufferHeight_;
  int idiom_ = 0;
  int densityClass_ = 0;
};

}  // namespace midp
