/*
 * Turns platform touches into pressed, dragged and released calls on the runtime, keeping no state
 * of its own. A press takes the first free slot; later events find theirs by comparing transformed
 * coordinates with those the runtime holds. This relies on the runtime's slots being up to date
 * before the next touch is handled.
 */
#include "platform/TouchInput.h"

#include <algorithm>
#include <cmath>

#include "runtime/Runtime.h"

namespace {

// NaN is handled first because clamp would let it through, and converting it or an out-of-range
// float to int32_t is undefined. 20000 gives 16384 and -3.7 gives -3.
int32_t heldCoordinate(float v) {
  if (std::isnan(v)) return 0;
  const float limit = static_cast<float>(TouchInput::kCoordinateLimit);
  return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

// A slot in state 0 is free and never matches, whatever coordinates it holds.
bool touchSlotAt(midp::Runtime& runtime, int32_t index, int32_t x, int32_t y) {
  const midp::Runtime::TouchRecord& slot = runtime.getTouchSlot(index);
  return slot.state != 0 && slot.x == x && slot.y == y;
}

}  // namespace

void TouchInput::transformPoint(const ViewState& view, float x, float y, int32_t& outX, int32_t& outY) {
  // With screenHeight 320, the point (100, 50) becomes (50, 220).
  if (view.orientation == 2) {
    outX = heldCoordinate(y);
    outY = heldCoordinate(view.screenHeight - x);
  } else {
    outX = heldCoordinate(x);
    outY = heldCoordinate(y);
  }
}

void TouchInput::touchesBegan(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                              const ViewState& view) {
  for (const auto& touch : touches) {
    int32_t x = 0, y = 0;
    transformPoint(view, touch.x, touch.y, x, y);
    int32_t index = 2;
    // Read again for each touch, since an earlier press in the same batch may have filled a slot.
    if (runtime.getTouchSlot(0).state == 0)
      index = 0;
    else if (runtime.getTouchSlot(1).state == 0)
      index = 1;
    runtime.pointerPressed(x, y, index, touch.tapCount);
  }
}

void TouchInput::touchesMoved(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                              const ViewState& view) {
  for (const auto& touch : touches) {
    int32_t x = 0, y = 0, px = 0, py = 0;
    transformPoint(view, touch.x, touch.y, x, y);
    // The previous location goes through the same transform and truncation as when it was
    // reported, so that exact integer comparison can find it.
    transformPoint(view, touch.previousX, touch.previousY, px, py);
    int32_t index = 2;
    if (touchSlotAt(runtime, 0, px, py))
      index = 0;
    else if (touchSlotAt(runtime, 1, px, py))
      index = 1;
    runtime.pointerDragged(x, y, index);
  }
}

void TouchInput::touchesEnded(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                              const ViewState& view) {
  for (const auto& touch : touches) {
    int32_t x = 0, y = 0, px = 0, py = 0;
    transformPoint(view, touch.x, touch.y, x, y);
    transformPoint(view, touch.previousX, touch.previousY, px, py);
    int32_t index = 2;
    // Slot 0 is tested on both positions before slot 1, so it wins when both match.
    if (touchSlotAt(runtime, 0, px, py) || touchSlotAt(runtime, 0, x, y))
      index = 0;
    else if (touchSlotAt(runtime, 1, px, py) || touchSlotAt(runtime, 1, x, y))
      index = 1;
    runtime.pointerReleased(x, y, index);
  }
}

void TouchInput::touchesCancelled(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                                  const ViewState& view) {
  touchesEnded(touches, runtime, view);
}

void TouchInput::dispatch(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                          const ViewState& view) {
  for (const auto& touch : touches) {
    // Batches of one keep the events in their given order even when phases are mixed.
    const std::vector<host::gl::TouchEvent> one{touch};
    switch (touch.phase) {
      case host::gl::TouchPhase::Began:
        touchesBegan(one, runtime, view);
        break;
      case host::gl::TouchPhase::Moved:
        touchesMoved(one, runtime, view);
        break;
      case host::gl::TouchPhase::Ended:
        touchesEnded(one, runtime, view);
        break;
      case host::gl::TouchPhase::Cancelled:
        touchesCancelled(one, runtime, view);
        break;
    }
  }
}
