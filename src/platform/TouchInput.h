#pragma once
// The GL view's touch handling: each platform touch becomes a runtime pointer event with
// integer coordinates in the game's landscape frame and a touch index 0, 1 or 2.
// Touches are not tracked by identity: a touch belongs to the slot whose last reported
// coordinates equal its previous (or, when ending, its current) position. Every touch
// beyond the first two shares index 2.
#include <cstdint>
#include <vector>

#include "host/gl/Window.h"

namespace midp {
class Runtime;
}

class TouchInput {
 public:
  // The view's state a touch needs: the display orientation and the framebuffer's
  // shorter side (the screen adapter's screen height).
  struct ViewState {
    int32_t orientation = 0;
    float screenHeight = 0;
  };

  // How far from the origin a coordinate may lie, either way. A screen is a few thousand
  // pixels at most; this keeps the game's sums and products of coordinates in the int range.
  static constexpr int32_t kCoordinateLimit = 16384;

  // A location of the view turned into framebuffer coordinates: (y, H - x) while the
  // orientation is 2, else unchanged; truncated toward zero, then held within
  // +-kCoordinateLimit (a point no screen has is taken at the limit; not a number at 0).
  static void transformPoint(const ViewState& view, float x, float y, int32_t& outX, int32_t& outY);

  // The four touch callbacks, each with the set of changed touches, in order.
  static void touchesBegan(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                           const ViewState& view);
  static void touchesMoved(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                           const ViewState& view);
  static void touchesEnded(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                           const ViewState& view);
  static void touchesCancelled(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                               const ViewState& view);
  // Dispatches by the events' phase (the window's events come one at a time).
  static void dispatch(const std::vector<host::gl::TouchEvent>& touches, midp::Runtime& runtime,
                       const ViewState& view);
};
