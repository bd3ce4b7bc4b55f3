/*
 * Sets up an OpenGL ES context with its framebuffers, then draws frames into it. Setup is one
 * chain: initWithFrame makes the context and device, then createFramebuffer makes the buffers and,
 * once they are complete, the display peer. A frame is draw's work: bind selects the target
 * framebuffer, the display peer paints, and flush resolves multisampling and presents, directly or
 * through the main run loop. bind and flush share the multisample globals and must see the same
 * MultisampleActive within a frame. Touches take a separate path, to TouchInput with the current
 * orientation and screen height.
 */
#include "platform/view/EAGLView.h"

#include <atomic>
#include <vector>

#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/TouchInput.h"
#include "platform/view/DisplayIPhone.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/ImageIPhone.h"
#include "runtime/Runtime.h"
#include "runtime/ScreenAdapter.h"

bool MultisampleActive = true;
bool MultisampleDisableRequest = false;
int MultisampleSampleCount = 0;

// Only leaves a request, so a frame already being painted still resolves from the framebuffer it
// was drawn into.
void DisableMultisampling() { MultisampleDisableRequest = true; }

namespace {

// Devices and display peers are kept for the process, as the views that made them expect.
std::vector<std::unique_ptr<GLES>>& viewDevices() {
  static std::vector<std::unique_ptr<GLES>> devices;
  return devices;
}

std::vector<midp::ReferenceCountedPointer<DisplayIPhone>>& viewDisplays() {
  static std::vector<midp::ReferenceCountedPointer<DisplayIPhone>> displays;
  return displays;
}

// The Info.plist names the API ("OpenGLES2", "OpenGLES1") or, as the bundle's own file does,
// gives its number (2, 1); 0 for anything else.
int requestedRenderingApi() {
  const nlohmann::json api = host::infoPlistValue("EAGLRenderingAPI");
  if (api.is_string()) {
    const std::string& name = api.get_ref<const std::string&>();
    return name == "OpenGLES2" ? 2 : name == "OpenGLES1" ? 1 : 0;
  }
  // A value stored as a float, such as 2.0, does not count as an integer here and ends as 0. The
  // comparison is made in 64 bits, before narrowing: 4294967298 would otherwise turn into 2.
  if (api.is_number_integer()) {
    const int64_t number = api.get<int64_t>();
    return number == 2 || number == 1 ? static_cast<int>(number) : 0;
  }
  return 0;
}

}  // namespace

// The unique_ptr destroys a half-built view when setup fails; on success the caller takes over the
// plain pointer and must delete it.
EAGLView* EAGLView::initWithFrame(int32_t width, int32_t height) {
  std::unique_ptr<EAGLView> view(new EAGLView());
  if (!view->initContextWithFrame(width, height)) return nullptr;
  return view.release();
}

EAGLView::~EAGLView() {
  // Runs before the context member is destroyed, so the context is not deleted while still
  // current. The context is null when none could be created.
  if (context && context->isCurrent()) host::gl::Context::clearCurrent();
}

bool EAGLView::initContextWithFrame(int32_t frameWidth, int32_t frameHeight) {
  m_contextValid = false;
  m_display = nullptr;

  // The layer's colour format: absent or "RGB565" gives RGB565, "RGBA8" RGBA8, anything
  // else the platform's default.
  host::gl::Layer layer;
  layer.width = frameWidth;
  layer.height = frameHeight;
  const auto colorFormat = host::infoPlistString("EAGLColorFormat");
  if (!colorFormat || *colorFormat == "RGB565")
    layer.format = host::gl::ColorFormat::RGB565;
  else if (*colorFormat == "RGBA8")
    layer.format = host::gl::ColorFormat::RGBA8;

  const int api = requestedRenderingApi();
  if (api == 2) {
    glesMajorVersion = 2;
    glesMinorVersion = 0;
    context = host::gl::Context::create(2);
  } else if (api == 1) {
    glesMajorVersion = 1;
    glesMinorVersion = 1;
    context = host::gl::Context::create(1);
  }
  // Reached when the Info.plist names no known API and also when the requested context could not
  // be created, so a failed ES 2 request falls back to 1.1. The version is set again because it
  // selects the device class below and the display's Graphics.
  if (!context) {
    glesMajorVersion = 1;
    glesMinorVersion = 1;
    context = host::gl::Context::create(1);
  }
  if (!context) return false;
  // Needed before createFramebuffer, which takes the colour renderbuffer's storage from this
  // layer.
  context->setLayer(layer);
  if (!context->makeCurrent()) return false;
  // The adapter's remembered viewport may be an earlier context's: the 1.1 device takes it
  // as this one's, and would skip setting a viewport of the same size that this context lacks.
  GLint contextViewport[4] = {0, 0, 0, 0};
  // Asked through the host's GL functions because m_gl does not exist yet, and after makeCurrent
  // because a GL query answers for the current context.
  host::gl::api().glGetIntegerv(GL_VIEWPORT, contextViewport);
  midp::ScreenAdapter::setViewportCache(contextViewport[0], contextViewport[1], contextViewport[2],
                                        contextViewport[3]);

  if (glesMajorVersion == 2)
    m_gl = GLES2Device::create();
  else
    m_gl = GLES1Device::create();
  // The list becomes the owner; m_gl stays a plain pointer that the view must not delete.
  viewDevices().emplace_back(m_gl);
  m_gl->debugHook();
  midp::registerTextureDeleteDevice(m_gl);

  return createFramebuffer();
}

bool EAGLView::createFramebuffer() {
  m_gl->genFramebuffers(1, &viewFramebuffer);
  m_gl->bindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer);
  m_gl->genRenderbuffers(1, &viewRenderbuffer);
  m_gl->bindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer);
  context->renderbufferStorageFromLayer();
  // The layer decides the real size, so it is read back from GL instead of reusing the requested
  // frame. The depth and multisampled buffers, the adapter and the display are all sized from
  // these values.
  m_gl->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  m_gl->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, viewRenderbuffer);

  m_gl->genRenderbuffers(1, &depthRenderbuffer);
  m_gl->bindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
  m_gl->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);

  const uint32_t multisample = m_gl->flags & 3u;
  if (multisample != 0) {
    // Bit 0 wins over bit 1: flags 1 and 3 give 2 samples, flag 2 alone gives 4. A count that is
    // already set is kept.
    if (MultisampleSampleCount == 0) MultisampleSampleCount = (multisample & 1u) ? 2 : 4;
    m_gl->genFramebuffers(1, &msaaFramebuffer);
    m_gl->bindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
    m_gl->genRenderbuffers(1, &msaaRenderbuffer);
    m_gl->bindRenderbuffer(GL_RENDERBUFFER, msaaRenderbuffer);
    m_gl->renderbufferStorageMultisample(GL_RENDERBUFFER, MultisampleSampleCount, GL_RGBA8_OES, width,
                                         height);
    m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaRenderbuffer);
    m_gl->genRenderbuffers(1, &msaaDepthbuffer);
    m_gl->bindRenderbuffer(GL_RENDERBUFFER, msaaDepthbuffer);
    m_gl->renderbufferStorageMultisample(GL_RENDERBUFFER, MultisampleSampleCount, GL_DEPTH_COMPONENT16, width,
                                         height);
    m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepthbuffer);
  }

  // The check answers for the framebuffer bound last: the multisampled one if it was made, else
  // the view's.
  if (m_gl->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    ZLOG_ERROR("failed to make complete framebuffer object %x", m_gl->checkFramebufferStatus(GL_FRAMEBUFFER));
    return false;
  }
  midp::ScreenAdapter::setMainScreen(static_cast<float>(host::screenScale()),
                                     static_cast<int>(host::deviceIdiom()));
  midp::ScreenAdapter::create(width, height);
  m_gl->viewport(0, 0, width, height);
  // Made once, so a framebuffer created again keeps the same display peer. Its constructor asks
  // this view for the GL version and device, which must be set by now.
  if (!m_display) {
    m_display = new DisplayIPhone(width, height, this);
    viewDisplays().emplace_back(m_display);
  }
  return true;
}

// Each name is zeroed after deletion, so a second call deletes nothing. The multisampled names are
// still 0 when that framebuffer was never made and are skipped.
void EAGLView::destroyFramebuffer() {
  for (GLuint* fb : {&viewFramebuffer, &msaaFramebuffer}) {
    if (*fb) m_gl->deleteFramebuffers(1, fb);
    *fb = 0;
  }
  for (GLuint* rb : {&viewRenderbuffer, &depthRenderbuffer, &msaaRenderbuffer, &msaaDepthbuffer}) {
    if (*rb) m_gl->deleteRenderbuffers(1, rb);
    *rb = 0;
  }
}

bool EAGLView::bind() {
  if (!context->isCurrent() && !context->makeCurrent()) return false;
  // Takes the request at the start of a frame, before the target is chosen; this frame then skips
  // the multisampled framebuffer.
  if (MultisampleDisableRequest) {
    MultisampleActive = false;
    MultisampleDisableRequest = false;
  }
  if ((m_gl->flags & 3u) && MultisampleActive) {
    m_gl->bindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
    m_gl->bindRenderbuffer(GL_RENDERBUFFER, msaaRenderbuffer);
    return true;
  }
  m_gl->enable(GL_DITHER);
  m_gl->bindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer);
  return true;
}

void EAGLView::flush() {
  // The same test as in bind: if the answer changed between the two, the resolve would read a
  // framebuffer this frame was not drawn into.
  if ((m_gl->flags & 3u) && MultisampleActive) {
    m_gl->bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, msaaFramebuffer);
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, viewFramebuffer);
    m_gl->resolveMultisampleFramebuffer();
    const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT0};
    // Comes after the resolve, which still reads the multisampled colour; from then on neither
    // attachment's contents are needed.
    m_gl->discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 2, attachments);
  }
  // Limits a request to one frame: bind cleared both flags, and this turns multisampling back on
  // for the next. A request made during paint is still pending here, so the flag is left for the
  // next bind to switch off.
  if (!MultisampleDisableRequest) MultisampleActive = true;
  // bind may have left the multisampled renderbuffer bound, and the one to present is the view's.
  m_gl->bindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer);
  host::RunLoop& main = host::RunLoop::main();
  // On a virtual clock the main thread waits for each frame of the frame thread, so the
  // frame thread presents, views and all, as the main thread would.
  if (!context->sharedAcrossThreads() || main.isMainThread() || host::virtualClock()) {
    context->presentRenderbuffer();
    return;
  }
  // The frame is finished before the context changes threads.
  host::gl::api().glFlush();
  main.performOnMain([alive = std::weak_ptr<char>(alive_), c = context.get()] {
    // The context is captured as a plain pointer and dies with the view, so it may be touched only
    // after this check.
    if (alive.expired()) return;
    host::gl::Context::Use use(c);
    if (use) c->presentRenderbuffer();
  });
}

void EAGLView::draw() {
  // Lives to the end of the function, so bind, paint and flush all run under the same use of the
  // context.
  host::gl::Context::Use use(context.get());
  if (!use || !bind()) {
    // Once: a context that cannot be current here stays so, and each frame would say it.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) ZLOG_ERROR("EAGLView: the GL context is not current on this thread; no frame drawn");
    return;
  }
  if (m_display) m_display->paint();
  flush();
}

void EAGLView::layoutSubviews() {
  // isValid turns true here, at the first layout, not when the context is created.
  m_contextValid = true;
  multipleTouchEnabled_ = true;
  exclusiveTouch_ = true;
}

namespace {

TouchInput::ViewState viewTouchState(DisplayIPhone* display) {
  // Built afresh for each batch of touches, so a changed orientation or screen height counts from
  // the next batch. Without a display the orientation is 0; without an adapter the height keeps
  // its default.
  TouchInput::ViewState state;
  state.orientation = display ? display->getOrientation() : 0;
  if (midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance())
    state.screenHeight = static_cast<float>(adapter->getScreenHeight());
  return state;
}

}  // namespace

void EAGLView::touchesBegan(const std::vector<host::gl::TouchEvent>& touches) {
  // Touches that arrive while there is no runtime are dropped, here and in the handlers below.
  if (midp::Runtime* runtime = midp::Runtime::getRuntime())
    TouchInput::touchesBegan(touches, *runtime, viewTouchState(m_display));
}

void EAGLView::touchesMoved(const std::vector<host::gl::TouchEvent>& touches) {
  if (midp::Runtime* runtime = midp::Runtime::getRuntime())
    TouchInput::touchesMoved(touches, *runtime, viewTouchState(m_display));
}

void EAGLView::touchesEnded(const std::vector<host::gl::TouchEvent>& touches) {
  if (midp::Runtime* runtime = midp::Runtime::getRuntime())
    TouchInput::touchesEnded(touches, *runtime, viewTouchState(m_display));
}

void EAGLView::touchesCancelled(const std::vector<host::gl::TouchEvent>& touches) {
  if (midp::Runtime* runtime = midp::Runtime::getRuntime())
    TouchInput::touchesCancelled(touches, *runtime, viewTouchState(m_display));
}

// Chooses no phase itself, unlike the four handlers above, and leaves that to
// TouchInput::dispatch.
void EAGLView::handleTouches(const std::vector<host::gl::TouchEvent>& touches) {
  if (midp::Runtime* runtime = midp::Runtime::getRuntime())
    TouchInput::dispatch(touches, *runtime, viewTouchState(m_display));
}
