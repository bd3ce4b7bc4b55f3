#include "host/uikit/ScreenWindow.h"

#include <SDL.h>

#include <deque>
#include <string>

#include "host/uikit/TextField.h"

namespace host::uikit {
namespace {

// Keys seen by the event watch, handed to the first responder when the window pumps
// (the watch may run on whichever thread pushes SDL events).
enum class KeyKind { Text, Backspace, Return };
struct KeyInput {
  KeyKind kind;
  std::string text;
};
std::deque<KeyInput> gKeys;
SDL_mutex* gKeysLock = nullptr;

int keyboardWatch(void*, SDL_Event* e) {
  KeyInput in{KeyKind::Text, {}};
  if (e->type == SDL_TEXTINPUT) {
    in.text = e->text.text;
  } else if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_BACKSPACE) {
    in.kind = KeyKind::Backspace;
  } else if (e->type == SDL_KEYDOWN &&
             (e->key.keysym.sym == SDLK_RETURN || e->key.keysym.sym == SDLK_KP_ENTER)) {
    in.kind = KeyKind::Return;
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
  const bool open = window_->pumpEvents([this](const std::vector<gl::TouchEvent>& touches) {
    if (touches_) touches_(touches);
  });
  std::deque<KeyInput> keys;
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
    }
  }
  return open;
}

}  // namespace host::uikit
