#pragma once
// A rendering context of OpenGL ES 1.1 or 2.0 with its "layer": the colour renderbuffer
// that the GL view presents, of a configured portrait size and colour format.
//
// The real context runs on EGL with Mesa's surfaceless platform (no window, no X), one
// EGL display for the whole process that is never terminated. Presenting hands the
// frame to the context's FrameSink (counted; read back when capturing). Tests replace
// the factory (setFactory) to run the view over the recording GL.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/gl/FrameSink.h"
#include "host/gl/GL.h"

namespace host::gl {

enum class ColorFormat { RGB565, RGBA8 };

struct Layer {
  int width = 320;   // portrait: the shorter side
  int height = 480;  // the longer side
  // Null: the platform's default format (RGBA8).
  std::optional<ColorFormat> format;
};

// The layer size the process runs with (set at start-up from the device's screen).
void setDefaultLayer(const Layer& layer);
Layer defaultLayer();

class Context {
 public:
  using Factory = std::function<std::unique_ptr<Context>(int clientVersion)>;

  virtual ~Context();

  // A new context of client version 1 or 2, not yet current; null when it cannot be made
  // (the caller may fall back to version 1). Its layer starts as defaultLayer().
  static std::unique_ptr<Context> create(int clientVersion);
  // Replaces how create makes contexts (tests); an empty function restores EGL.
  static void setFactory(Factory factory);
  // Makes create refuse contexts of this client version (0: none), as a device without
  // that version would; for testing fallbacks on the real EGL path.
  static void refuseClientVersion(int version);

  // The context current on this thread (made current through makeCurrent), or null.
  static Context* current();

  int clientVersion() const { return clientVersion_; }
  // Makes the context current on this thread and its dispatch table the current table.
  virtual bool makeCurrent() = 0;
  bool isCurrent() const { return current() == this; }
  // Releases the current context of this thread, if any, and restores the no-op table.
  static void clearCurrent();

  const Api& api() const { return api_; }

  // A context drawn on from more than one thread (the frame loop on a thread of its own,
  // the views composited on the main thread). It can be current on one thread at a time:
  // each use holds the context's lock and has it current for just its own length.
  // Turning it on releases the context from the calling thread; turning it off makes it
  // current there again for good. Off, a use only makes it current where it is not.
  void setSharedAcrossThreads(bool shared);
  bool sharedAcrossThreads() const { return shared_; }
  // The context shared across threads, if any.
  static Context* sharedContext();

  class Use {
   public:
    // Null: nothing is used and the use is false.
    explicit Use(Context* context);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // True while the context is current on this thread through this use.
    explicit operator bool() const { return current_; }
    // Hands the context back for a while (this thread waits for another that draws),
    // then takes it again.
    void suspend();
    void resume();

   private:
    void take();
    void give();
    Context* context_;
    bool locked_ = false;
    bool current_ = false;
    bool made_ = false;  // made current by this use, so released by it when shared
  };

  void setLayer(const Layer& layer) { layer_ = layer; }
  const Layer& layer() const { return layer_; }
  GLenum layerInternalFormat() const;

  // Gives the renderbuffer bound to GL_RENDERBUFFER its storage from the layer: the
  // layer's size and colour format. Answers false when no renderbuffer is bound.
  virtual bool renderbufferStorageFromLayer();
  // For drawing without a view: makes and binds a framebuffer whose colour buffer is a new
  // renderbuffer with the layer's storage, and a 16-bit depth buffer when asked. Call it
  // before building a GL device, which reads the framebuffer binding. Answers false when
  // the context has no framebuffers or the result is incomplete.
  bool makeLayerFramebuffer(bool withDepth);
  // Presents the layer's renderbuffer: counts the frame and, when the sink captures,
  // reads it back. Answers false when the layer has no storage yet.
  virtual bool presentRenderbuffer();

  // Off, the clears and draw calls of this context do nothing while every other call
  // (state, textures, buffers, framebuffers) reaches GL as before: a run whose frames
  // nobody sees (headless, no picture kept) spends nothing on drawing them. The game reads
  // nothing back from GL, so what it does is the same either way.
  void setDrawing(bool drawing);
  bool drawing() const { return drawing_; }
  // Whether the frame being presented holds a drawn picture: at each present it starts as
  // drawing(), and the present hook clears it for a frame that repeats one drawn while
  // drawing was off. A capture keeps no picture of such a frame.
  void setPresentedFrameDrawn(bool drawn) { presentedFrameDrawn_ = drawn; }

  FrameSink& frameSink() { return sink_; }
  GLuint layerRenderbuffer() const { return layerRenderbuffer_; }

  // Runs at each present, before the frame is counted and read back: what is drawn over
  // the game's frame (the platform views' layer) goes into the layer here.
  void setPresentHook(std::function<void(Context&)> hook) { presentHook_ = std::move(hook); }
  // Binds a framebuffer whose colour buffer is the layer's renderbuffer; answers the
  // framebuffer that was bound, for unbindLayerFramebuffer. -1 when there is no layer.
  GLint bindLayerFramebuffer();
  void unbindLayerFramebuffer(GLint previous);

 protected:
  explicit Context(int clientVersion);
  void becomeCurrent();
  // Reads the layer's renderbuffer into `image` as GL gives it (bottom row first, the
  // alpha channel as drawn), for the sink's deliverLayerRead; the image's storage is kept
  // from frame to frame: a run capturing every frame allocates nothing per frame for it.
  void readLayerInto(FrameImage& image);

  int clientVersion_;
  Api api_;
  Layer layer_;
  GLuint layerRenderbuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  FrameSink sink_;
  std::function<void(Context&)> presentHook_;
  std::recursive_mutex useMutex_;
  bool shared_ = false;
  bool drawing_ = true;
  bool presentedFrameDrawn_ = true;
  // The table's own draw calls while drawing is off.
  struct DrawCalls {
    decltype(Api::glClear) clear = nullptr;
    decltype(Api::glDrawArrays) drawArrays = nullptr;
    decltype(Api::glDrawElements) drawElements = nullptr;
  } drawCalls_;
  void applyDrawing();
};

}  // namespace host::gl
