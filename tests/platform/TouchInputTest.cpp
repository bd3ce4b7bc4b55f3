#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/TouchInput.h"
#include "runtime/Runtime.h"

namespace {

using host::gl::TouchEvent;
using host::gl::TouchPhase;

// A runtime with no platform behind it: only its touch records matter here.
class TouchTestRuntime : public midp::Runtime {
 public:
  int64_t freeMemory() override { return 0; }
  int64_t totalMemory() override { return 0; }
  void onMediaEvent(int32_t) override {}
  bool isOtherAudioPlaying() override { return false; }
  void setAudioSessionActive(bool) override {}
  void checkOtherAudio() override {}
  void scheduleOnce(midp::Timer*, int32_t) override {}
  void schedule(midp::Timer*, int32_t, int32_t) override {}
  void scheduleAtFixedRate(midp::Timer*, int32_t, int32_t) override {}
};

TouchEvent touchAt(float x, float y, float px, float py, int taps = 1) {
  TouchEvent t;
  t.x = x;
  t.y = y;
  t.previousX = px;
  t.previousY = py;
  t.tapCount = taps;
  return t;
}

struct Slot {
  int state, x, y;
  bool operator==(const Slot&) const = default;
};

Slot slotOf(TouchTestRuntime& r, int index) {
  const auto& s = r.getTouchSlot(index);
  return {s.state, s.x, s.y};
}

const TouchInput::ViewState kPortrait{0, 320};
const TouchInput::ViewState kLandscape{2, 320};

TEST(TouchInput, CoordinatesAreTurnedWhileTheOrientationIs2) {
  struct Case {
    TouchInput::ViewState view;
    float x, y;
    int ex, ey;
  };
  for (const Case& c : {Case{kLandscape, 100.0f, 50.0f, 50, 220}, Case{kPortrait, 100.7f, 50.2f, 100, 50},
                        Case{kLandscape, 100.5f, 50.9f, 50, 219}, Case{{1, 320}, 10.9f, 20.1f, 10, 20}}) {
    int x = -1, y = -1;
    TouchInput::transformPoint(c.view, c.x, c.y, x, y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
  TouchTestRuntime runtime;
  TouchInput::touchesBegan({touchAt(100, 50, 100, 50, 2)}, runtime, kLandscape);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 50, 220}));
  EXPECT_EQ(runtime.getTouchSlot(0).tapCount, 2);
}

// A point no screen has (a window's or a script's) is held at the coordinate limit rather
// than converted out of the int range; a point just off the screen, as a drag past the
// window's edge gives, is kept as it is.
TEST(TouchInput, PointsBeyondAnyScreenAreHeldAtTheLimit) {
  const int L = TouchInput::kCoordinateLimit;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    TouchInput::ViewState view;
    float x, y;
    int ex, ey;
  };
  for (const Case& c : {Case{kPortrait, 3e9f, 5, L, 5}, Case{kPortrait, -3e9f, 2147483520.0f, -L, L},
                        Case{kPortrait, inf, -inf, L, -L}, Case{kPortrait, std::nanf(""), 7, 0, 7},
                        Case{kLandscape, 5, 3e9f, L, 315}, Case{kLandscape, 3e9f, 5, 5, -L},
                        Case{kPortrait, -50.5f, 4000.9f, -50, 4000}}) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    int x = -1, y = -1;
    TouchInput::transformPoint(c.view, c.x, c.y, x, y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
  TouchTestRuntime runtime;
  TouchInput::touchesBegan({touchAt(3e9f, -3e9f, 3e9f, -3e9f)}, runtime, kPortrait);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, L, -L}));
  TouchInput::touchesEnded({touchAt(3e9f, -3e9f, 3e9f, -3e9f)}, runtime, kPortrait);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{0, L, -L}));
}

TEST(TouchInput, FingersGetIndexesByMatchingPositionsAndAFourthSharesIndex2) {
  TouchTestRuntime runtime;
  const auto& v = kPortrait;
  TouchInput::touchesBegan({touchAt(10, 10, 10, 10)}, runtime, v);
  TouchInput::touchesBegan({touchAt(20, 20, 20, 20), touchAt(30, 30, 30, 30)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 10, 10}));
  EXPECT_EQ(slotOf(runtime, 1), (Slot{1, 20, 20}));
  EXPECT_EQ(slotOf(runtime, 2), (Slot{1, 30, 30}));
  // A fourth finger takes index 2; its moves and release go to index 2 as well.
  TouchInput::touchesBegan({touchAt(40, 40, 40, 40)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 2), (Slot{1, 40, 40}));
  TouchInput::touchesMoved({touchAt(41, 41, 40, 40)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 2), (Slot{1, 41, 41}));
  // The second finger moves: matched by its previous position to index 1.
  TouchInput::touchesMoved({touchAt(22, 23, 20, 20)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 1), (Slot{1, 22, 23}));
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 10, 10}));
  TouchInput::touchesEnded({touchAt(42, 42, 41, 41)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 2), (Slot{0, 42, 42}));

  // Finger 1 (index 0) lifts without having moved: matched by its unchanged position.
  TouchInput::touchesEnded({touchAt(10, 10, 10, 10)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{0, 10, 10}));
  EXPECT_EQ(slotOf(runtime, 1).state, 1);
  // The next finger down gets index 0 again.
  TouchInput::touchesBegan({touchAt(50, 50, 50, 50)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 50, 50}));
  // A cancelled touch is released like an ended one.
  TouchInput::touchesCancelled({touchAt(22, 23, 22, 23)}, runtime, v);
  EXPECT_EQ(slotOf(runtime, 1), (Slot{0, 22, 23}));
}

TEST(TouchInput, EqualPositionsMatchSlot0First) {
  TouchTestRuntime runtime;
  TouchInput::touchesBegan({touchAt(5, 5, 5, 5)}, runtime, kPortrait);
  TouchInput::touchesBegan({touchAt(9, 9, 9, 9)}, runtime, kPortrait);
  TouchInput::touchesMoved({touchAt(5, 5, 9, 9)}, runtime, kPortrait);  // slot 1 now at (5, 5) too
  EXPECT_EQ(slotOf(runtime, 1), (Slot{1, 5, 5}));
  TouchInput::touchesMoved({touchAt(7, 7, 5, 5)}, runtime, kPortrait);
  TouchInput::touchesMoved({touchAt(8, 8, 5, 5)}, runtime, kPortrait);
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 7, 7}));  // first move matched slot 0
  EXPECT_EQ(slotOf(runtime, 1), (Slot{1, 8, 8}));  // the second no longer matches slot 0
}

TEST(TouchInput, LandscapeMovesMatchTurnedPreviousPositions) {
  TouchTestRuntime runtime;
  TouchInput::touchesBegan({touchAt(100, 50, 100, 50)}, runtime, kLandscape);  // (50, 220)
  TouchInput::touchesBegan({touchAt(200, 60, 200, 60)}, runtime, kLandscape);  // (60, 120)
  TouchInput::touchesMoved({touchAt(210, 70, 200, 60)}, runtime, kLandscape);
  EXPECT_EQ(slotOf(runtime, 1), (Slot{1, 70, 110}));
  EXPECT_EQ(slotOf(runtime, 0), (Slot{1, 50, 220}));
  // The window's events dispatch by phase.
  TouchEvent up = touchAt(100, 50, 100, 50);
  up.phase = TouchPhase::Ended;
  TouchInput::dispatch({up}, runtime, kLandscape);
  EXPECT_EQ(slotOf(runtime, 0).state, 0);
}

}  // namespace
