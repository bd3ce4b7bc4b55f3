/*
 * Queues synthetic SDL events and checks the touches that a window makes of them, then shows
 * frames and reads the picture back with capture(). The push helpers only queue; touches reach the
 * handler when pumpEvents() drains the queue. That queue is shared by the whole process, so each
 * test pumps what it pushed rather than leaving it for the next. The video driver is chosen before
 * the window opens, with offscreen used unless the environment already names one, so no display is
 * needed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gl/Window.h"

namespace {

using host::gl::TouchEvent;
using host::gl::TouchPhase;

// SDL_Event is a union whose motion and button members are laid out differently, so the
// coordinates must go through the member that fits the type. The button is ignored for motion, and
// the motion event's own button state stays zero: a drag can be recognised only from the press
// before it.
void pushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// The modifier keys change as a key event says, in the queue's order.
void pushModifiers(Uint16 mod) {
  SDL_Event e{};
  e.type = mod ? SDL_KEYDOWN : SDL_KEYUP;
  // The key is left ctrl even when mod names shift, so the mod field alone tells which modifier is
  // held. Pushing an event does not change what SDL_GetModState() reports.
  e.key.keysym.sym = SDLK_LCTRL;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  // SDL gives finger positions as fractions of the window's size, not as pixels.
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
  // Seven events give six touches, as the last motion comes after the button was let go.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].id, 0);
  EXPECT_EQ(seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(seen[0].x, 3);
  EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
  // The previous position is where the same finger was at its last event, here the press at (3,
  // 4).
  EXPECT_EQ(seen[1].previousX, 3);
  EXPECT_EQ(seen[1].y, 6);
  // SDL's finger id 77 becomes 1, since the mouse has 0.
  EXPECT_EQ(seen[2].id, 1);
  // The fractions are scaled by the 32 x 48 window: 0.5 × 32 = 16 and 0.25 × 48 = 12.
  EXPECT_EQ(seen[2].x, 16);
  EXPECT_EQ(seen[2].y, 12);
  EXPECT_EQ(seen[3].id, 0);
  EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
  // Lifting finger 0 does not renumber the other one, which keeps id 1 until it is lifted itself.
  EXPECT_EQ(seen[4].id, 1);
  EXPECT_EQ(seen[4].previousX, 16);
  EXPECT_EQ(seen[4].x, 8);
  EXPECT_EQ(seen[5].phase, TouchPhase::Ended);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A quit event makes pumpEvents() return false, and a null handler is accepted.
  EXPECT_FALSE(window->pumpEvents(nullptr));
}

// A modified press puts down two fingers, each SDL event reaching the handler as one call
// with both, as a phone reports fingers that move together.
TEST(Window, ModifiedMousePressPutsDownTwoFingers) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto window = host::gl::Window::open("test", 200, 100);
  ASSERT_TRUE(window) << "SDL video unavailable";
  struct Point {
    float x, y;
  };
  struct Case {
    const char* name;
    Uint8 button;
    SDL_Keymod mod;
    Point pointer[3];  // the press, the move and the release
    Point second[3];   // where the second finger is at each
  };
  // In the 200 x 100 window a mirrored finger is at (200 - x, 100 - y), so (40, 20) gives (160,
  // 80). It is not clamped: a pointer at y = 0 puts the second finger at y = 100, just below the
  // last row. Side by side, x = 20 gives 80, but 150 + 60 = 210 would be outside, so the finger
  // goes to 150 - 60 = 90.
  const Case cases[] = {
      // Mirrored through the centre (100, 50).
      {"ctrl and the left button", SDL_BUTTON_LEFT, KMOD_LCTRL,
       {{40, 20}, {60, 10}, {70, 15}}, {{160, 80}, {140, 90}, {130, 85}}},
      {"the right button", SDL_BUTTON_RIGHT, KMOD_NONE,
       {{10, 90}, {100, 50}, {120, 40}}, {{190, 10}, {100, 50}, {80, 60}}},
      {"right ctrl and the right button", SDL_BUTTON_RIGHT, KMOD_RCTRL,
       {{199, 0}, {1, 99}, {1, 99}}, {{1, 100}, {199, 1}, {199, 1}}},
      // Side by side: 60 pixels to the right, or to the left where the right has no room.
      {"shift and the left button", SDL_BUTTON_LEFT, KMOD_LSHIFT,
       {{20, 80}, {25, 40}, {25, 30}}, {{80, 80}, {85, 40}, {85, 30}}},
      {"shift near the right edge", SDL_BUTTON_LEFT, KMOD_RSHIFT,
       {{150, 80}, {160, 60}, {170, 60}}, {{90, 80}, {100, 60}, {110, 60}}},
      {"shift wins over the right button", SDL_BUTTON_RIGHT, KMOD_LSHIFT,
       {{30, 50}, {30, 20}, {30, 20}}, {{90, 50}, {90, 20}, {90, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pushModifiers(c.mod);
    pushMouse(SDL_MOUSEBUTTONDOWN, int(c.pointer[0].x), int(c.pointer[0].y), c.button);
    pushModifiers(KMOD_NONE);  // the fingers stay as they were put down
    pushMouse(SDL_MOUSEMOTION, int(c.pointer[1].x), int(c.pointer[1].y));
    pushMouse(SDL_MOUSEBUTTONUP, int(c.pointer[2].x), int(c.pointer[2].y), c.button);
    std::vector<std::vector<TouchEvent>> calls;
    // Each call is kept as its own list, since joining them would hide whether both fingers
    // arrived together.
    window->pumpEvents([&](const std::vector<TouchEvent>& ts) { calls.push_back(ts); });
    // The press, the move and the release give one call each; the modifier key events give none.
    ASSERT_EQ(calls.size(), 3u);
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(calls[i].size(), 2u) << "call " << i;
      const TouchEvent& a = calls[i][0];
      const TouchEvent& b = calls[i][1];
      EXPECT_EQ(a.id, 0);
      EXPECT_EQ(b.id, host::gl::kMouseSecondFinger);
      EXPECT_EQ(a.phase, phases[i]);
      EXPECT_EQ(b.phase, phases[i]);
      EXPECT_FLOAT_EQ(a.x, c.pointer[i].x);
      EXPECT_FLOAT_EQ(a.y, c.pointer[i].y);
      EXPECT_FLOAT_EQ(b.x, c.second[i].x) << "call " << i;
      EXPECT_FLOAT_EQ(b.y, c.second[i].y) << "call " << i;
      // At the press a finger's previous position is its own position; later it is that of the
      // preceding call. In the first case the move to (140, 90) therefore reports (160, 80) as
      // previous.
      const Point before = c.second[i == 0 ? 0 : i - 1];
      EXPECT_FLOAT_EQ(b.previousX, before.x) << "call " << i;
      EXPECT_FLOAT_EQ(b.previousY, before.y) << "call " << i;
    }
  }

  // Another button let go while the fingers are down does not lift them; a plain press
  // afterwards is one finger again.
  pushModifiers(KMOD_LCTRL);
  pushMouse(SDL_MOUSEBUTTONDOWN, 40, 20);
  pushModifiers(KMOD_NONE);
  pushMouse(SDL_MOUSEBUTTONUP, 40, 20, SDL_BUTTON_RIGHT);
  pushMouse(SDL_MOUSEMOTION, 50, 20);
  pushMouse(SDL_MOUSEBUTTONUP, 50, 20);
  pushMouse(SDL_MOUSEBUTTONDOWN, 70, 30);
  std::vector<std::vector<TouchEvent>> calls;
  window->pumpEvents([&](const std::vector<TouchEvent>& ts) { calls.push_back(ts); });
  // Five mouse events give four calls, because the right button's release yields none. Call 1 is
  // thus the move, call 2 the left button's release and call 3 the plain press.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].size(), 2u);
  EXPECT_EQ(calls[1][0].phase, TouchPhase::Moved);
  EXPECT_EQ(calls[2].size(), 2u);
  EXPECT_EQ(calls[2][1].phase, TouchPhase::Ended);
  ASSERT_EQ(calls[3].size(), 1u);
  EXPECT_EQ(calls[3][0].id, 0);
  EXPECT_EQ(calls[3][0].phase, TouchPhase::Began);
  EXPECT_EQ(calls[3][0].tapCount, 1);
}

TEST(Window, ShowsFramesOpaqueWhateverTheirAlpha) {
  // A frame of alpha 0 used to be blended over the cleared window: all black.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto window = host::gl::Window::open("test", 8, 8);
  ASSERT_TRUE(window) << "SDL video unavailable";
  host::gl::FrameImage frame;
  frame.width = frame.height = 8;
  frame.rgba.assign(8 * 8 * 4, 0);
  // The loop sets red, green and blue and skips every fourth byte, leaving alpha at the 0 assigned
  // above.
  for (size_t i = 0; i < frame.rgba.size(); i += 4)
    frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = 0xF0;
  window->show(frame);
  const host::gl::FrameImage shown = window->capture();
  ASSERT_EQ(shown.width, 8);
  // pixel() holds red in the top byte and alpha in the lowest, so the mask compares the colour
  // alone.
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
  // The window was opened as 8 x 12; showing a 12 x 8 frame is what swaps its width and height.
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
  // Scaled by the turned size: 0.5 × 12 = 6 and 0.25 × 8 = 2. The size at opening would have given
  // 4 and 3.
  EXPECT_FLOAT_EQ(got[0].x, 6);
  EXPECT_FLOAT_EQ(got[0].y, 2);
  pushFinger(SDL_FINGERUP, 5, 0.5f, 0.25f);
  // Pumping here lifts the finger and empties the queue before the window turns back.
  window->pumpEvents(nullptr);
  // Back to portrait.
  window->show(frameOf(8, 12));
  EXPECT_EQ(window->capture().height, 12);
}

}  // namespace
