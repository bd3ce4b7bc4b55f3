#include "host/gl/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <optional>
#include <utility>

#include "host/foundation/Log.h"

namespace host::gl {

namespace {
SDL_Window* sdlWindow(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* sdlRenderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* sdlTexture(void* p) { return static_cast<SDL_Texture*>(p); }
constexpr uint32_t kDoubleClickMs = 300;
// How far apart side-by-side fingers are, in window pixels: two fingertips' width on a
// phone held sideways.
constexpr float kSideStep = 60;

// On X11 a broken connection ends the process from inside whichever call found it: the
// library's handler prints its message and calls exit(1), with the game's threads still
// running into the exit's teardown. Since libX11 1.7 a handler that returns is followed by
// the display's exit handler, which may return too: the connection then stays broken and
// every later call on it fails at once. The library is SDL's (loaded by it, not linked
// here), so its functions are looked up there.
using IOErrorHandler = int (*)(Display*);
using IOErrorExitHandler = void (*)(Display*, void*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
using SetIOErrorExitHandler = void (*)(Display*, IOErrorExitHandler, void*);

// Set on whichever thread met the broken connection; the window's owner ends the run at
// its next pumpEvents. A flag of the process, not of the window: the handlers stay with
// SDL's connection, which may outlive a window.
std::atomic<bool> gDisplayLost{false};
int noteDisplayLost(Display*) {
  gDisplayLost.store(true);
  return 0;
}
void keepRunning(Display*, void*) {}

bool keepProcessOnDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  auto setHandler = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  auto setExitHandler = reinterpret_cast<SetIOErrorExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  const bool ok = setHandler && setExitHandler;
  if (ok) {
    setHandler(&noteDisplayLost);
    setExitHandler(info.info.x11.display, &keepRunning, nullptr);
  }
  dlclose(x11);  // SDL holds its own reference: the library stays
  return ok;
}
}  // namespace

bool Window::displayLost() const { return gDisplayLost.load(); }

MouseFingers mouseFingersFor(bool rightButton, bool ctrl, bool shift) {
  if (shift) return MouseFingers::SideBySide;
  return rightButton || ctrl ? MouseFingers::Mirrored : MouseFingers::One;
}

void Window::secondFinger(float x, float y, float& sx, float& sy) const {
  if (mouseFingers_ == MouseFingers::SideBySide) {
    sx = x + sideStep_;
    sy = y;
  } else {
    sx = float(width_) - x;
    sy = float(height_) - y;
  }
}

void Window::pushSecondFinger(std::vector<TouchEvent>& ts, TouchPhase phase, float x, float y) const {
  if (mouseFingers_ == MouseFingers::One) return;
  float sx = 0, sy = 0, px = 0, py = 0;
  secondFinger(x, y, sx, sy);
  secondFinger(mouseX_, mouseY_, px, py);  // where it was for the pointer's last place
  ts.push_back({kMouseSecondFinger, phase, sx, sy, px, py, 1});
}

Window::~Window() {
  // On a lost display SDL's teardown would close its connections, one of which (not the
  // window's) still has the library's exit handler: nothing more goes to the display. The
  // process is ending; SDL's state stays reachable from SDL.
  if (displayLost()) return;
  if (texture_) SDL_DestroyTexture(sdlTexture(texture_));
  if (renderer_) SDL_DestroyRenderer(sdlRenderer(renderer_));
  if (window_) SDL_DestroyWindow(sdlWindow(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::open(const std::string& title, int width, int height) {
  // Touches come as finger events only; SDL must not fake mouse events from them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The window surface comes from the video driver itself, not from a GL renderer that
  // SDL would otherwise put behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ZLOG_WARN("gl: no window: %s", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  w->width_ = width;
  w->height_ = height;
  w->window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (!w->window_) {
    ZLOG_WARN("gl: SDL_CreateWindow failed: %s", SDL_GetError());
    return nullptr;
  }
  // The frames are already pixels: a software renderer shows them without a second GL
  // stack in the process.
  w->renderer_ = SDL_CreateRenderer(sdlWindow(w->window_), -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    ZLOG_WARN("gl: SDL_CreateRenderer failed: %s", SDL_GetError());
    return nullptr;
  }
  w->keyMods_ = uint16_t(SDL_GetModState());
  gDisplayLost.store(false);
  if (!keepProcessOnDisplayLoss(sdlWindow(w->window_)))
    ZLOG_WARN("gl: this X library ends the process when the display goes away");
  return w;
}

void Window::show(const FrameImage& frame) {
  if (frame.empty() || displayLost()) return;
  // The window is held as the frames are: a landscape picture turns it landscape.
  if ((frame.width > frame.height) != (width_ > height_) && frame.width != frame.height) {
    std::swap(width_, height_);
    SDL_SetWindowSize(sdlWindow(window_), width_, height_);
    // Placed as when it opened: a turned window left where it was may reach off the screen.
    SDL_SetWindowPosition(sdlWindow(window_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  if (!texture_ || textureWidth_ != frame.width || textureHeight_ != frame.height) {
    if (texture_) SDL_DestroyTexture(sdlTexture(texture_));
    texture_ = SDL_CreateTexture(sdlRenderer(renderer_), SDL_PIXELFORMAT_ABGR8888,
                                 SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    if (!texture_) return;
    // The phone's layer is opaque: a frame is shown as it is, whatever its alpha says.
    // Blended over the cleared window, a frame of alpha 0 came out all black.
    SDL_SetTextureBlendMode(sdlTexture(texture_), SDL_BLENDMODE_NONE);
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
  }
  SDL_UpdateTexture(sdlTexture(texture_), nullptr, frame.rgba.data(), frame.width * 4);
  SDL_RenderClear(sdlRenderer(renderer_));
  SDL_RenderCopy(sdlRenderer(renderer_), sdlTexture(texture_), nullptr, nullptr);
  SDL_RenderPresent(sdlRenderer(renderer_));
}

FrameImage Window::capture() const {
  FrameImage image;
  if (displayLost()) return image;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer(renderer_), &w, &h) != 0 || w <= 0 || h <= 0) return image;
  image.width = w;
  image.height = h;
  image.rgba.resize(static_cast<size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(sdlRenderer(renderer_), nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), w * 4) != 0)
    return {};
  return image;
}

bool Window::pumpEvents(const TouchHandler& handler, const ChangeHandler& changes) {
  const auto lost = [this] {
    if (!displayLost()) return false;
    if (!lossReported_) ZLOG_WARN("gl: the connection to the window's display was lost");
    lossReported_ = true;
    return true;
  };
  if (lost()) return false;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    std::vector<TouchEvent> ts;
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT: {
        std::optional<WindowChange> change;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST: change = WindowChange::FocusLost; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            change = WindowChange::FocusGained;
            keyMods_ = uint16_t(SDL_GetModState());  // keys may have changed while away
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN: change = WindowChange::Hidden; break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN: change = WindowChange::Shown; break;
          default: break;
        }
        if (change && changes) changes(*change);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // The modifiers as of this event: a press queued behind a key event takes the keys
        // held when it was made, not those held once the queue is read.
        keyMods_ = e.key.keysym.mod;
        break;
      case SDL_MOUSEBUTTONDOWN: {
        if (e.button.which == SDL_TOUCH_MOUSEID || mouseDown_) break;
        const bool right = e.button.button == SDL_BUTTON_RIGHT;
        if (e.button.button != SDL_BUTTON_LEFT && !right) break;
        const uint16_t mod = keyMods_;
        // A two-finger press neither makes nor follows a double tap.
        const bool afterTwo = mouseFingers_ != MouseFingers::One;
        mouseFingers_ = mouseFingersFor(right, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0);
        clickCount_ = (afterTwo || mouseFingers_ != MouseFingers::One ||
                       e.button.timestamp - lastClickTicks_ > kDoubleClickMs)
                          ? 1
                          : clickCount_ + 1;
        lastClickTicks_ = e.button.timestamp;
        mouseDown_ = true;
        mouseButton_ = e.button.button;
        mouseX_ = float(e.button.x);
        mouseY_ = float(e.button.y);
        // The second finger goes across the window, on the side with room for it.
        sideStep_ = mouseX_ + kSideStep < float(width_) ? kSideStep : -kSideStep;
        ts.push_back({0, TouchPhase::Began, mouseX_, mouseY_, mouseX_, mouseY_, clickCount_});
        pushSecondFinger(ts, TouchPhase::Began, mouseX_, mouseY_);
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        ts.push_back(
            {0, TouchPhase::Moved, float(e.motion.x), float(e.motion.y), mouseX_, mouseY_, clickCount_});
        pushSecondFinger(ts, TouchPhase::Moved, float(e.motion.x), float(e.motion.y));
        mouseX_ = float(e.motion.x);
        mouseY_ = float(e.motion.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || !mouseDown_ || e.button.button != mouseButton_) break;
        mouseDown_ = false;
        ts.push_back(
            {0, TouchPhase::Ended, float(e.button.x), float(e.button.y), mouseX_, mouseY_, clickCount_});
        pushSecondFinger(ts, TouchPhase::Ended, float(e.button.x), float(e.button.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const float x = e.tfinger.x * width_, y = e.tfinger.y * height_;
        auto it = fingers_.begin();
        while (it != fingers_.end() && it->sdlId != e.tfinger.fingerId) ++it;
        if (e.type == SDL_FINGERDOWN) {
          if (it == fingers_.end())
            it = fingers_.insert(fingers_.end(), Finger{e.tfinger.fingerId, nextFingerId_++, x, y});
          ts.push_back({it->id, TouchPhase::Began, x, y, x, y, 1});
        } else {
          if (it == fingers_.end()) break;
          ts.push_back({it->id, e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, x, y, it->x,
                        it->y, 1});
        }
        it->x = x;
        it->y = y;
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
        break;
      }
      default:
        break;
    }
    if (!ts.empty() && handler) handler(ts);
  }
  return !lost() && open;
}

}  // namespace host::gl
