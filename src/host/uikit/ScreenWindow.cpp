#include "host/uikit/ScreenWindow.h"

#include <SDL.h>

#include <deque>
#include <string>

#include "host/gl/TiltInput.h"
#include "host/uikit/Application.h"
#include "host/uikit/TextField.h"

namespace host::uikit {
namespace {

// Keys seen by the event watch, handed to the first responder when the window pumps
// (the watch may run on whichever thread pushes SDL events).
enum class KeyKind { Text, Backspace, Return, Tilt };
struct KeyInput {
  KeyKind kind;
  std::string text;
  gl::TiltKey tilt = gl::TiltKey::Shake;
  bool down = false;
};

// The arrows and the space bar stand for the phone's tilt and shake.
bool tiltKeyOf(SDL_Keycode key, gl::TiltKey& out) {
  switch (key) {
    case SDLK_LEFT: out = gl::TiltKey::Left; return true;
    case SDLK_RIGHT: out = gl::TiltKey::Right; return true;
    case SDLK_UP: out = gl::TiltKey::Up; return true;
    case SDLK_DOWN: out = gl::TiltKey::Down; return true;
    case SDLK_SPACE: out = gl::TiltKey::Shake; return true;
    default: return false;
  }
}
std::deque<KeyInput> gKeys;
SDL_mutex* gKeysLock = nullptr;
// The keys taken by the last pump, emptied after use: swapping with a deque kept from frame
// to frame allocates nothing, where a new one allocates its map and first block each frame.
std::deque<KeyInput> gKeysTaken;

int keyboardWatch(void*, SDL_Event* e) {
  KeyInput in{KeyKind::Text, {}, gl::TiltKey::Shake, false};
  if (e->type == SDL_TEXTINPUT) {
    in.text = e->text.text;
  } else if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_BACKSPACE) {
    in.kind = KeyKind::Backspace;
  } else if (e->type == SDL_KEYDOWN &&
             (e->key.keysym.sym == SDLK_RETURN || e->key.keysym.sym == SDLK_KP_ENTER)) {
    in.kind = KeyKind::Return;
  } else if ((e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && !e->key.repeat &&
             tiltKeyOf(e->key.keysym.sym, in.tilt)) {
    in.kind = KeyKind::Tilt;
    in.down = e->type == SDL_KEYDOWN;
  } else {
    return 1;
  }
  SDL_LockMutex(gKeysLock);
  gKeys.push_back(std::move(in));
  SDL_UnlockMutex(gKeysLock);
  return 1;
}

}  // namespace

std::unique_ptr<ScreenWindow> ScreenWindow::open(int width, int height) {
  std::unique_ptr<gl::Window> window = gl::Window::open("zibs", width, height);
  if (!window) return nullptr;
  std::unique_ptr<ScreenWindow> screen(new ScreenWindow());
  screen->window_ = std::move(window);
  if (!gKeysLock) gKeysLock = SDL_CreateMutex();
  SDL_AddEventWatch(keyboardWatch, nullptr);
  SDL_StartTextInput();
  return screen;
}

ScreenWindow::~ScreenWindow() {
  SDL_DelEventWatch(keyboardWatch, nullptr);
  if (sink_) sink_->setListener(nullptr);
}

void ScreenWindow::attach(gl::FrameSink& sink) {
  if (sink_) sink_->setListener(nullptr);
  sink_ = &sink;
  gl::Window* w = window_.get();
  sink.setListener([w](const gl::FrameImage& frame) { w->show(frame); });
}

bool ScreenWindow::pump() {
  const bool open = window_->pumpEvents(
      [this](const std::vector<gl::TouchEvent>& touches) {
        if (touches_) touches_(touches);
      },
      [](gl::WindowChange change) {
        Application* app = Application::shared();
        if (!app || app->exitRequested()) return;
        switch (change) {
          case gl::WindowChange::FocusLost: app->windowFocusChanged(false); break;
          case gl::WindowChange::FocusGained: app->windowFocusChanged(true); break;
          case gl::WindowChange::Hidden: app->windowVisibilityChanged(false); break;
          case gl::WindowChange::Shown: app->windowVisibilityChanged(true); break;
        }
      });
  std::deque<KeyInput>& keys = gKeysTaken;
  keys.clear();
  SDL_LockMutex(gKeysLock);
  keys.swap(gKeys);
  SDL_UnlockMutex(gKeysLock);
  for (const KeyInput& k : keys) {
    switch (k.kind) {
      case KeyKind::Text:
        keyboard::typeText(k.text);
        break;
      case KeyKind::Backspace:
        keyboard::deleteBackward();
        break;
      case KeyKind::Return:
        keyboard::pressReturn();
        break;
      case KeyKind::Tilt:
        gl::TiltInput::shared().press(k.tilt, k.down);
        break;
    }
  }
  keys.clear();
  return open;
}

}  // namespace host::uikit
