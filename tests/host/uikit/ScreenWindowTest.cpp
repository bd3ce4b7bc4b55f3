/*
 * Drives an SDL window through the event queue: key, text and mouse events are pushed with
 * SDL_PushEvent, and a call to pump hands them on to the focused text field, the touch handler or
 * the shared tilt input. Pushed events wait in the queue until pump runs, so each batch is
 * followed by a pump and then by its checks.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/gl/FrameSink.h"
#include "host/gl/TiltInput.h"
#include "host/uikit/ScreenWindow.h"
#include "host/uikit/TextField.h"

namespace {

void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

// The event starts zeroed and at most size - 1 bytes are copied, so the text stays terminated and
// longer text is cut.
void pushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

TEST(ScreenWindowTest, KeyboardTypesIntoTheFocusedFieldAndTheMouseTouches) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The sink outlives the window attached to it (the window lets go of it as it closes).
  host::gl::FrameSink sink;
  auto screen = host::uikit::ScreenWindow::open(32, 48);
  ASSERT_TRUE(screen) << "SDL video unavailable";
  std::vector<host::gl::TouchEvent> touches;
  screen->setTouchHandler(
      [&](const std::vector<host::gl::TouchEvent>& t) { touches.insert(touches.end(), t.begin(), t.end()); });
  screen->attach(sink);
  EXPECT_TRUE(sink.capturing());  // presented frames go to the window

  auto field = std::make_shared<host::uikit::TextField>();
  int returns = 0;
  field->setEditingDidEndOnExit([&] { ++returns; });
  field->becomeFirstResponder();
  pushText("Zi");
  pushText("bb");
  pushKey(SDLK_BACKSPACE);
  pushKey(SDLK_RETURN);
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 5;
  down.button.y = 7;
  SDL_PushEvent(&down);
  // One pump handles the whole batch in the order pushed: "Zi" and "bb" make "Zibb", backspace
  // leaves "Zib", and Return then ends editing.
  EXPECT_TRUE(screen->pump());
  EXPECT_EQ(field->text(), "Zib");
  EXPECT_EQ(returns, 1);
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].phase, host::gl::TouchPhase::Began);
  EXPECT_EQ(touches[0].x, 5);

  // Keys with no focused field go nowhere.
  pushText("x");
  EXPECT_TRUE(screen->pump());
  EXPECT_EQ(field->text(), "Zib");

  // The arrows and the space bar are the phone's tilt and shake.
  host::gl::TiltInput& tilt = host::gl::TiltInput::shared();
  tilt.reset();
  pushKey(SDLK_LEFT);
  EXPECT_TRUE(screen->pump());
  float r[3];
  ASSERT_TRUE(tilt.advance(1000, r));
  // 1000 ms at the full rate tilts by one second's worth, and left counts as negative.
  EXPECT_FLOAT_EQ(tilt.tiltX(), -host::gl::TiltInput::kDegreesPerSecond);
  pushKey(SDLK_LEFT, SDL_KEYUP);
  pushKey(SDLK_SPACE);
  EXPECT_TRUE(screen->pump());
  tilt.advance(1000, r);
  // The arrow key went up before this second advance, so the tilt holds its angle.
  EXPECT_FLOAT_EQ(tilt.tiltX(), -host::gl::TiltInput::kDegreesPerSecond);
  EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), host::gl::TiltInput::kShakeG, 1e-4f);
  tilt.reset();

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(screen->pump());
}

}  // namespace
