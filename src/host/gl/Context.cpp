/*
 * Creates OpenGL ES contexts on EGL, tracks which one is current on each thread, and presents
 * their layer. create makes a context, makeCurrent loads its call table and installs it, and the
 * layer calls then go through the current table, so they need the context current first.
 * Context::Use brackets work on a context that threads share: it locks, makes the context current
 * where needed, and undoes both at the end. Presenting runs the hook, counts the frame and passes
 * a capture to the sink.
 */
#include "host/gl/Context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/foundation/Log.h"

namespace host::gl {

namespace {

// Copied into a context when it is constructed, so a later setDefaultLayer does not alter existing
// contexts.
Layer gDefaultLayer;
std::atomic<Context*> gSharedContext{nullptr};
Context::Factory gContextFactory;
int gRefusedVersion = 0;
// Kept apart from EGL's own current context, so a context from a replaced factory can be current
// without EGL.
thread_local Context* tCurrentContext = nullptr;

// One display for the process, never terminated: terminating it while Mesa still holds
// per-thread state shows as leaks, and contexts may be made again later.
EGLDisplay eglProcessDisplay() {
  // The initializer runs once, even with several threads arriving together. A failure is kept as
  // well: later calls get EGL_NO_DISPLAY without another try.
  static EGLDisplay display = [] {
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) {
      ZLOG_ERROR("gl: no surfaceless EGL display (error 0x%x)", eglGetError());
      return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
      ZLOG_ERROR("gl: eglInitialize failed (error 0x%x)", eglGetError());
      return EGL_NO_DISPLAY;
    }
    ZLOG_DEBUG("gl: EGL %d.%d", major, minor);
    return d;
  }();
  return display;
}

class EglContext final : public Context {
 public:
  EglContext(int clientVersion, EGLContext context) : Context(clientVersion), context_(context) {}
  ~EglContext() override {
    // Released here because EGL puts off destroying a context that is still current, and the base
    // destructor runs only after the handle has been destroyed.
    if (isCurrent()) clearCurrent();
    eglDestroyContext(eglProcessDisplay(), context_);
  }

  bool makeCurrent() override {
    if (!eglMakeCurrent(eglProcessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      ZLOG_ERROR("gl: eglMakeCurrent failed (error 0x%x)", eglGetError());
      return false;
    }
    // Version 0 means the table is not loaded yet, so loading happens at the first makeCurrent and
    // later calls skip it.
    if (api_.version == 0 && !loadApi(api_, clientVersion_)) return false;
    becomeCurrent();
    return true;
  }

  EGLContext context_;
};

std::unique_ptr<Context> makeEglContext(int clientVersion) {
  EGLDisplay display = eglProcessDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
  // The surface type of 0 asks for no kind of surface. Left out, it would default to window
  // support, which configs on a surfaceless display need not have.
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                               clientVersion == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                               0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
    ZLOG_WARN("gl: no EGL config for OpenGL ES %d", clientVersion);
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    ZLOG_WARN("gl: no OpenGL ES %d context (error 0x%x)", clientVersion, eglGetError());
    return nullptr;
  }
  return std::make_unique<EglContext>(clientVersion, context);
}

}  // namespace

void setDefaultLayer(const Layer& layer) { gDefaultLayer = layer; }
Layer defaultLayer() { return gDefaultLayer; }

Context::Context(int clientVersion) : clientVersion_(clientVersion), layer_(gDefaultLayer) {}

Context::~Context() {
  // compare_exchange_strong writes the value it found into its first argument on a mismatch, hence
  // the local copy. The slot is cleared only if it still names this context, so another one shared
  // since then stays registered.
  Context* self = this;
  gSharedContext.compare_exchange_strong(self, nullptr);
  if (tCurrentContext == this) {
    tCurrentContext = nullptr;
    setApi(nullptr);
  }
}

std::unique_ptr<Context> Context::create(int clientVersion) {
  if (clientVersion != 1 && clientVersion != 2) return nullptr;
  // Checked before the factory, so a refused version is refused for replaced factories too.
  if (clientVersion == gRefusedVersion) return nullptr;
  if (gContextFactory) return gContextFactory(clientVersion);
  return makeEglContext(clientVersion);
}

void Context::setFactory(Factory factory) { gContextFactory = std::move(factory); }
void Context::refuseClientVersion(int version) { gRefusedVersion = version; }

Context* Context::current() { return tCurrentContext; }

void Context::clearCurrent() {
  // Asking EGL first avoids opening the display just to release nothing, as when a replaced
  // factory makes contexts without EGL.
  if (eglGetCurrentContext() != EGL_NO_CONTEXT)
    eglMakeCurrent(eglProcessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  tCurrentContext = nullptr;
  setApi(nullptr);
}

void Context::setSharedAcrossThreads(bool shared) {
  // Waits until a use on another thread has ended, so the context is not held there when this
  // thread releases it or takes it back.
  std::lock_guard<std::recursive_mutex> lock(useMutex_);
  shared_ = shared;
  if (shared) {
    gSharedContext.store(this);
    if (isCurrent()) clearCurrent();
  } else {
    Context* self = this;
    gSharedContext.compare_exchange_strong(self, nullptr);
    if (!isCurrent() && !makeCurrent()) ZLOG_ERROR("gl: the context could not be taken back");
  }
}

Context* Context::sharedContext() { return gSharedContext.load(); }

Context::Use::Use(Context* context) : context_(context) { take(); }

Context::Use::~Use() { give(); }

// Does nothing for a null context or a use that already holds the lock, so a repeated resume is
// harmless. The mutex is recursive, so uses may nest on one thread: the inner one finds the
// context current, leaves made_ false and so does not release it from under the outer one.
void Context::Use::take() {
  if (!context_ || locked_) return;
  context_->useMutex_.lock();
  locked_ = true;
  if (context_->isCurrent()) {
    current_ = true;
    return;
  }
  // On failure the use tests false but still holds the lock until give.
  current_ = context_->makeCurrent();
  made_ = current_;
}

void Context::Use::give() {
  if (!locked_) return;
  // Released before the unlock: a context can be current on one thread at a time, so a thread
  // taking the lock earlier could fail to make it current. When not shared, the context simply
  // stays current.
  if (made_ && context_->shared_) clearCurrent();
  made_ = false;
  current_ = false;
  locked_ = false;
  context_->useMutex_.unlock();
}

// Gives back just this use's hold. Inside an outer use on the same thread, the outer lock remains
// and other threads keep waiting.
void Context::Use::suspend() { give(); }

void Context::Use::resume() { take(); }

void Context::becomeCurrent() {
  applyDrawing();  // the table may have been loaded just now
  tCurrentContext = this;
  setApi(&api_);
}

namespace {
void GL_APIENTRY skipClear(GLbitfield) {}
void GL_APIENTRY skipDrawArrays(GLenum, GLint, GLsizei) {}
void GL_APIENTRY skipDrawElements(GLenum, GLsizei, GLenum, const void*) {}
}  // namespace

void Context::setDrawing(bool drawing) {
  // Keeps the table from being changed while another thread draws under a Use.
  std::lock_guard<std::recursive_mutex> lock(useMutex_);
  drawing_ = drawing;
  applyDrawing();
}

void Context::applyDrawing() {
  if (api_.version == 0) return;  // not loaded yet: becomeCurrent applies it
  // The installed function itself shows whether the calls are being skipped. Without this test,
  // turning drawing off twice would save the empty functions over the real ones, and drawing could
  // not be restored.
  const bool skipping = api_.glDrawArrays == &skipDrawArrays;
  if (!drawing_ && !skipping) {
    drawCalls_ = {api_.glClear, api_.glDrawArrays, api_.glDrawElements};
    api_.glClear = &skipClear;
    api_.glDrawArrays = &skipDrawArrays;
    api_.glDrawElements = &skipDrawElements;
  } else if (drawing_ && skipping) {
    api_.glClear = drawCalls_.clear;
    api_.glDrawArrays = drawCalls_.drawArrays;
    api_.glDrawElements = drawCalls_.drawElements;
  }
}

GLenum Context::layerInternalFormat() const {
  return layer_.format.value_or(ColorFormat::RGBA8) == ColorFormat::RGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

bool Context::renderbufferStorageFromLayer() {
  const Api& gl = host::gl::api();
  GLint bound = 0;
  gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  if (bound == 0) {
    ZLOG_ERROR("gl: no renderbuffer bound for the layer's storage");
    return false;
  }
  if (clientVersion_ == 1) {
    if (!gl.glRenderbufferStorageOES) return false;
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, layerInternalFormat(), layer_.width, layer_.height);
  } else {
    gl.glRenderbufferStorage(GL_RENDERBUFFER, layerInternalFormat(), layer_.width, layer_.height);
  }
  // New storage for the same renderbuffer keeps the framebuffer. A different one drops it, and the
  // zero makes bindLayerFramebuffer build another around the new renderbuffer.
  if (layerRenderbuffer_ != static_cast<GLuint>(bound) && readFramebuffer_ != 0) {
    // The read-back framebuffer still holds the old renderbuffer.
    if (clientVersion_ == 1)
      gl.glDeleteFramebuffersOES(1, &readFramebuffer_);
    else
      gl.glDeleteFramebuffers(1, &readFramebuffer_);
    readFramebuffer_ = 0;
  }
  layerRenderbuffer_ = static_cast<GLuint>(bound);
  return true;
}

bool Context::makeLayerFramebuffer(bool withDepth) {
  const Api& gl = host::gl::api();
  // OpenGL ES 1.1 has the same calls and values under the OES names.
  const bool es1 = clientVersion_ == 1;
  const auto genFramebuffers = es1 ? gl.glGenFramebuffersOES : gl.glGenFramebuffers;
  const auto bindFramebuffer = es1 ? gl.glBindFramebufferOES : gl.glBindFramebuffer;
  const auto genRenderbuffers = es1 ? gl.glGenRenderbuffersOES : gl.glGenRenderbuffers;
  const auto bindRenderbuffer = es1 ? gl.glBindRenderbufferOES : gl.glBindRenderbuffer;
  const auto storage = es1 ? gl.glRenderbufferStorageOES : gl.glRenderbufferStorage;
  const auto attach = es1 ? gl.glFramebufferRenderbufferOES : gl.glFramebufferRenderbuffer;
  const auto status = es1 ? gl.glCheckFramebufferStatusOES : gl.glCheckFramebufferStatus;
  // Checked before anything is generated, so a context lacking one of these calls returns with no
  // objects made and no bindings changed.
  if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !storage || !attach ||
      !status)
    return false;
  GLuint framebuffer = 0, colour = 0, depth = 0;
  genFramebuffers(1, &framebuffer);
  bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (withDepth) {
    genRenderbuffers(1, &depth);
    bindRenderbuffer(GL_RENDERBUFFER, depth);
    storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, layer_.width, layer_.height);
    attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  // Colour comes after depth because renderbufferStorageFromLayer works on whichever renderbuffer
  // is bound and records it as the layer's. Bound last, it also remains bound for the caller.
  genRenderbuffers(1, &colour);
  bindRenderbuffer(GL_RENDERBUFFER, colour);
  if (!renderbufferStorageFromLayer()) return false;
  attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  return status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLint Context::bindLayerFramebuffer() {
  const Api& gl = host::gl::api();
  const bool es1 = clientVersion_ == 1;
  // -1 marks failure because 0 is a valid answer: it names the default framebuffer.
  if (layerRenderbuffer_ == 0 || (es1 && !gl.glBindFramebufferOES)) return -1;
  GLint previous = 0;
  gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  // Built on first need and reused by later calls, until renderbufferStorageFromLayer drops it for
  // a different renderbuffer.
  if (readFramebuffer_ == 0) {
    if (es1) {
      gl.glGenFramebuffersOES(1, &readFramebuffer_);
      gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
      gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                      layerRenderbuffer_);
    } else {
      gl.glGenFramebuffers(1, &readFramebuffer_);
      gl.glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
      gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layerRenderbuffer_);
    }
  } else if (es1) {
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
  } else {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
  }
  return previous;
}

void Context::unbindLayerFramebuffer(GLint previous) {
  if (previous < 0) return;
  const Api& gl = host::gl::api();
  if (clientVersion_ == 1)
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
  else
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void Context::readLayerInto(FrameImage& image) {
  const Api& gl = host::gl::api();
  const GLint previous = bindLayerFramebuffer();
  if (previous < 0) {
    // An empty image replaces whatever an earlier frame left in the reused storage.
    image = FrameImage();
    return;
  }
  image.width = layer_.width;
  image.height = layer_.height;
  // Widened before multiplying, so the product is not computed in int. A 320 by 480 layer takes
  // 320 * 480 * 4 = 614400 bytes.
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  // Rows are width * 4 bytes, a multiple of 4, so GL adds no padding and the rows fill the buffer
  // exactly.
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  unbindLayerFramebuffer(previous);
}

bool Context::presentRenderbuffer() {
  if (layerRenderbuffer_ == 0) return false;
  // Set before the hook runs, since the hook may change it through setPresentedFrameDrawn; the
  // capture below reads the final value.
  presentedFrameDrawn_ = drawing_;
  if (presentHook_) presentHook_(*this);
  sink_.countFrame();
  if (sink_.capturing()) {
    if (presentedFrameDrawn_) {
      // Fills the sink's own image in place, so the read must come before deliverLayerRead.
      readLayerInto(sink_.readImage());
      sink_.deliverLayerRead();
    } else {
      sink_.deliverUndrawn();
    }
  }
  return true;
}

}  // namespace host::gl
