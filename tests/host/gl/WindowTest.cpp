#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gl/Window.h"

namespace {

using host::gl::TouchEvent;
using host::gl::TouchPhase;

void pushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}

TEST(Window, MouseIsTheFirstFingerAndSdlFingersFollow) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto window = host::gl::Window::open("test", 32, 48);
  ASSERT_TRUE(window) << "SDL video unavailable";
  host::gl::FrameImage frame;
  frame.width = 32;
  frame.height = 48;
  frame.rgba.assign(32 * 48 * 4, 200);
  window->show(frame);

  pushMouse(SDL_MOUSEBUTTONDOWN, 3, 4);
  pushMouse(SDL_MOUSEMOTION, 5, 6);
  pushFinger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  pushMouse(SDL_MOUSEBUTTONUP, 5, 6);
  pushFinger(SDL_FINGERMOTION, 77, 0.25f, 0.5f);
  pushFinger(SDL_FINGERUP, 77, 0.25f, 0.5f);
  pushMouse(SDL_MOUSEMOTION, 9, 9);  // no button held: not a touch

  std::vector<TouchEvent> seen;
  EXPECT_TRUE(window->pumpEvents(
      [&](const std::vector<TouchEvent>& ts) { seen.insert(seen.end(), ts.begin(), ts.end()); }));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].id, 0);
  EXPECT_EQ(seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(seen[0].x, 3);
  EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
  EXPECT_EQ(seen[1].previousX, 3);
  EXPECT_EQ(seen[1].y, 6);
  EXPECT_EQ(seen[2].id, 1);
  EXPECT_EQ(seen[2].x, 16);
  EXPECT_EQ(seen[2].y, 12);
  EXPECT_EQ(seen[3].id, 0);
  EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
  EXPECT_EQ(seen[4].id, 1);
  EXPECT_EQ(seen[4].previousX, 16);
  EXPECT_EQ(seen[4].x, 8);
  EXPECT_EQ(seen[5].phase, TouchPhase::Ended);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->pumpEvents(nullptr));
}

TEST(Window, ShowsFramesOpaqueWhateverTheirAlpha) {
  // A frame of alpha 0 used to be blended over the cleared window: all black.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto window = host::gl::Window::open("test", 8, 8);
  ASSERT_TRUE(window) << "SDL video unavailable";
  host::gl::FrameImage frame;
  frame.width = frame.height = 8;
  frame.rgba.assign(8 * 8 * 4, 0);
  for (size_t i = 0; i < frame.rgba.size(); i += 4) frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = 0xF0;
  window->show(frame);
  const host::gl::FrameImage shown = window->capture();
  ASSERT_EQ(shown.width, 8);
  EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF00u, 0xF0F0F000u);
}

TEST(Window, TurnsWithTheFramesItShowsAndTakesTouchesInTheTurnedPicture) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto window = host::gl::Window::open("test", 8, 12);
  ASSERT_TRUE(window) << "SDL video unavailable";
  auto frameOf = [](int w, int h) {
    host::gl::FrameImage f;
    f.width = w;
    f.height = h;
    f.rgba.assign(size_t(w) * h * 4, 0xFF);
    return f;
  };
  window->show(frameOf(12, 8));
  EXPECT_EQ(window->width(), 12);
  EXPECT_EQ(window->height(), 8);
  EXPECT_EQ(window->capture().width, 12);
  EXPECT_EQ(window->capture().height, 8);
  // Fingers are placed by the window's turned size.
  pushFinger(SDL_FINGERDOWN, 5, 0.5f, 0.25f);
  std::vector<TouchEvent> got;
  window->pumpEvents([&](const std::vector<TouchEvent>& t) { got.insert(got.end(), t.begin(), t.end()); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].x, 6);
  EXPECT_FLOAT_EQ(got[0].y, 2);
  pushFinger(SDL_FINGERUP, 5, 0.5f, 0.25f);
  window->pumpEvents(nullptr);
  // Back to portrait.
  window->show(frameOf(8, 12));
  EXPECT_EQ(window->capture().height, 12);
}

}  // namespace
