#pragma once
// The one view the game draws into. It owns the OpenGL ES context, the GL device through
// which all rendering talks to GL, the view framebuffer with its colour renderbuffer (the
// layer) and depth renderbuffer, and, when the device's multisampling flags ask for it, a
// multisampled framebuffer resolved into the view framebuffer before each present. It
// makes the screen adapter and the display peer once its framebuffer is complete, and
// draws one frame when the display peer asks.
//
// The view keeps a portrait frame and a content scale of 1, so framebuffer pixels and view
// points coincide.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gl/Context.h"
#include "host/gl/Window.h"

class DisplayIPhone;
class GLES;

// Frames render into the multisampled framebuffer while set (and the device asks for it).
extern bool MultisampleActive;
// Set by DisableMultisampling; taken by the next bind.
extern bool MultisampleDisableRequest;
// Fixed at the first multisampled createFramebuffer (0 until then).
extern int MultisampleSampleCount;
// Makes the next frame render straight into the view framebuffer.
void DisableMultisampling();

class EAGLView {
 public:
  // The view over a new context for a portrait frame of this size; null when no context
  // can be made current or the framebuffer is incomplete.
  static EAGLView* initWithFrame(int32_t width, int32_t height);
  // Clears the current context when it is the view's. The device and the display peer
  // live on (they are kept for the process).
  ~EAGLView();
  EAGLView(const EAGLView&) = delete;
  EAGLView& operator=(const EAGLView&) = delete;

  bool createFramebuffer();
  void destroyFramebuffer();

  // Per frame: bind, the display peer's paint, flush. From a thread other than the main
  // one (the context shared across threads), the main thread presents the frame: the views
  // drawn over it are the main thread's.
  void draw();
  // False (nothing bound) when the context cannot be made current on this thread.
  bool bind();
  void flush();

  GLES* getGL() const { return m_gl; }
  int getGLESMajorVersion() const { return glesMajorVersion; }
  int getGLESMinorVersion() const { return glesMinorVersion; }
  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return height; }
  bool isValid() const { return m_contextValid; }
  DisplayIPhone* getDisplay() const { return m_display; }
  host::gl::Context* getContext() const { return context.get(); }

  void layoutSubviews();
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }

  // Touches of the view (from the window or an input script).
  void touchesBegan(const std::vector<host::gl::TouchEvent>& touches);
  void touchesMoved(const std::vector<host::gl::TouchEvent>& touches);
  void touchesEnded(const std::vector<host::gl::TouchEvent>& touches);
  void touchesCancelled(const std::vector<host::gl::TouchEvent>& touches);
  void handleTouches(const std::vector<host::gl::TouchEvent>& touches);

 private:
  EAGLView() = default;
  bool initContextWithFrame(int32_t frameWidth, int32_t frameHeight);

  bool m_contextValid = false;
  DisplayIPhone* m_display = nullptr;
  int glesMajorVersion = 1;
  int glesMinorVersion = 1;
  std::unique_ptr<host::gl::Context> context;
  GLES* m_gl = nullptr;
  GLuint viewFramebuffer = 0;
  GLuint viewRenderbuffer = 0;
  GLint width = 0;
  GLint height = 0;
  GLuint depthRenderbuffer = 0;
  GLuint msaaFramebuffer = 0;
  GLuint msaaRenderbuffer = 0;
  GLuint msaaDepthbuffer = 0;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  // Presents posted to the main thread hold this weakly: they do nothing once the view is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
