/*
 * Runs a small state machine over drag events and animates the offsets left behind between drags.
 * A drag start inside the rectangle arms the panel, the first move picks an axis and makes the
 * panel modal, and later moves shift that axis's offset directly. The drag end may set a target
 * further on and returns to idle, where update carries offset to target frame by frame. Subclasses
 * hear of scrolls and page changes through the virtual hooks.
 */
#include "game/ui/ScrollPanel.h"

#include <algorithm>
#include <cmath>

#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "runtime/MathUtil.h"

void ScrollPanel::setRect(int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  width = w;
  height = h;
}

void ScrollPanel::setVerticalScroll(bool enabled) {
  verticalEnabled = enabled;
  setState(STATE_IDLE);
}

void ScrollPanel::setHorizontalScroll(bool enabled) {
  horizontalEnabled = enabled;
  setState(STATE_IDLE);
}

void ScrollPanel::setVerticalRange(float lower, float upper) {
  verticalLower = lower;
  verticalUpper = upper;
}

// Writing the target too stops a glide in progress; otherwise update would ease back to the old
// target. The value is not clamped to the range here.
void ScrollPanel::setVerticalOffset(float offset) {
  verticalOffset = offset;
  verticalTarget = offset;
}

void ScrollPanel::setHorizontalRange(float lower, float upper, float step) {
  horizontalLower = lower;
  horizontalUpper = upper;
  pageStep = step;
}

void ScrollPanel::setHorizontalOffset(float offset) {
  horizontalOffset = offset;
  horizontalTarget = offset;
}

// STATE_PRESSED matches no branch, so a touch that has not moved yet leaves the modal widget
// alone. The state is stored before the start hooks run.
void ScrollPanel::setState(int32_t s) {
  state = s;
  Scene* scene = getScene();
  if (s == STATE_IDLE) {
    if (scene) scene->clearModalWidget(this);
  } else if (s == STATE_VERTICAL) {
    if (scene) scene->setModalWidget(this);
    onVerticalScrollStart();
  } else if (s == STATE_HORIZONTAL) {
    if (scene) scene->setModalWidget(this);
    onHorizontalScrollStart();
  }
}

int32_t ScrollPanel::pageIndex(float v) const {
  if (pageStep == 0.0f) return 0;
  const float half = pageStep / 2;
  // The cast truncates, so adding half a step away from zero rounds to the nearest page. With a
  // step of 100 and a range of -300 to 0, -160 gives -210 / 100 = -2.1, page -2, and -40 gives
  // -0.9, page 0.
  int32_t n = static_cast<int32_t>(v > 0 ? (v + half) / pageStep : (v - half) / pageStep);
  const int32_t lo = static_cast<int32_t>(horizontalLower / pageStep);
  const int32_t hi = static_cast<int32_t>(horizontalUpper / pageStep);
  return std::max(std::min(lo, hi), std::min(std::max(lo, hi), n));
}

void ScrollPanel::turnPage(int32_t direction) {
  if (pageStep == 0.0f || state != STATE_IDLE) return;
  // Pages lie at falling offsets: the next one is a step below.
  const float target = pagePosition(horizontalTarget) - static_cast<float>(direction) * pageStep;
  // Starting from the target lets a second call during a glide add another page: from -100 with a
  // step of 100, direction 1 gives -200. The inner min keeps the low bound from exceeding the high
  // one, as std::clamp requires.
  horizontalTarget = std::clamp(target, std::min(horizontalLower, horizontalUpper), horizontalUpper);
}

void ScrollPanel::checkPageChange(float a, float b) {
  const float pa = pagePosition(a), pb = pagePosition(b);
  if (pa != pb) onPageChanged(pa, pb);
}

void ScrollPanel::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  switch (state) {
    case STATE_IDLE:
      if (type == Scene::EVENT_DRAG_START && data.length >= 3 && (verticalEnabled || horizontalEnabled) &&
          contains(data[1], data[2]))
        setState(STATE_PRESSED);
      break;
    case STATE_PRESSED:
      if (type == Scene::EVENT_DRAG_MOVE && data.length >= 10) {
        const int32_t dx = data[1] - data[5], dy = data[2] - data[6];
        if (dx == 0 && dy == 0) break;
        // A tie goes to vertical. If the stronger axis is disabled the panel stays pressed, so a
        // later move can still start a scroll: with only vertical enabled, a move of 10 by 3 does
        // nothing and one of 3 by 10 scrolls. The deciding move is passed on, so its distance
        // counts.
        if (std::abs(dx) <= std::abs(dy)) {
          if (verticalEnabled) {
            setState(STATE_VERTICAL);
            dragVertical(type, data);
          }
        } else if (horizontalEnabled) {
          setState(STATE_HORIZONTAL);
          dragHorizontal(type, data);
        }
      } else if (type == Scene::EVENT_DRAG_END) {
        setState(STATE_IDLE);
      }
      break;
    case STATE_VERTICAL:
      dragVertical(type, data);
      break;
    case STATE_HORIZONTAL:
      dragHorizontal(type, data);
      break;
    default:
      break;
  }
}

void ScrollPanel::dragVertical(int32_t type, const midp::array<int32_t>& data) {
  if (type == Scene::EVENT_DRAG_MOVE && data.length >= 10) {
    const int32_t d = data[6] - data[2];
    verticalOffset = std::max(verticalLower, std::min(verticalUpper, verticalOffset + static_cast<float>(d)));
    verticalTarget = verticalOffset;
    // Frame times are 1 to 135 ms; a zero would give no finite speed.
    verticalVelocity = static_cast<float>(d) / static_cast<float>(std::max(1, data[9]));
  } else if (type == Scene::EVENT_DRAG_END) {
    // The speed is that of the last move, in pixels per millisecond. At 0.5 the target lands 75
    // pixels further on, cut to the range; at 0.2 or less it stays on the offset and nothing
    // glides.
    if (std::fabs(verticalVelocity) > 0.2f)
      verticalTarget = std::clamp(verticalOffset + verticalVelocity * 150.0f,
                                  std::min(verticalLower, verticalUpper), verticalUpper);
    setState(STATE_IDLE);
    onVerticalScrollEnd();
  }
}

void ScrollPanel::dragHorizontal(int32_t type, const midp::array<int32_t>& data) {
  if (type == Scene::EVENT_DRAG_MOVE && data.length >= 10) {
    const int32_t d = data[5] - data[1];
    const float old = std::trunc(horizontalOffset);
    horizontalOffset =
        std::max(horizontalLower, std::min(horizontalUpper, horizontalOffset + static_cast<float>(d)));
    horizontalTarget = horizontalOffset;
    horizontalVelocity = static_cast<float>(d) / static_cast<float>(std::max(1, data[9]));
    checkPageChange(old, horizontalOffset);
  } else if (type == Scene::EVENT_DRAG_END) {
    if (std::fabs(horizontalVelocity) > 0.2f) {
      // A flick aims at least one full step away. At a speed of -0.5 with a step of 100, -22.5
      // becomes -100, so an offset of -130 aims at -230, which rounds to the page at -200.
      float s = horizontalVelocity * 45.0f;
      if (s > 0 && s < pageStep)
        s = pageStep;
      else if (s < 0 && s > -pageStep)
        s = -pageStep;
      horizontalTarget = pagePosition(horizontalOffset + s);
    }
    setState(STATE_IDLE);
    onHorizontalScrollEnd();
  }
}

float ScrollPanel::approach(int32_t elapsedMs, float value, float target, float factor) {
  const float next = static_cast<float>(midp::MathUtil::approach(elapsedMs, value, target, factor));
  // Returning the target itself lets the exact comparisons in update end the glide.
  return std::fabs(target - next) < 1.0f ? target : next;
}

void ScrollPanel::update(int32_t elapsedMs) {
  if (state != STATE_IDLE) return;
  // One stage runs per call: the horizontal glide, then the vertical one, and with both at rest
  // the creep to the nearest page.
  if (horizontalOffset != horizontalTarget) {
    const float old = horizontalOffset;
    horizontalOffset = approach(elapsedMs, horizontalOffset, horizontalTarget, 0.005f);
    checkPageChange(old, horizontalOffset);
  } else if (verticalOffset != verticalTarget) {
    verticalOffset = approach(elapsedMs, verticalOffset, verticalTarget, 0.005f);
  } else if (pageStep != 0.0f) {
    const float p = pagePosition(horizontalOffset);
    // A 16 ms frame moves 6.4 pixels, and min or max stops the offset on the page. The target must
    // follow, or the next call would take the glide branch and ease back.
    const float speed = 400.0f * static_cast<float>(elapsedMs) / 1000.0f;
    if (p > horizontalOffset) horizontalOffset = std::min(p, horizontalOffset + speed);
    if (p < horizontalOffset) horizontalOffset = std::max(p, horizontalOffset - speed);
    horizontalTarget = horizontalOffset;
  }
}

void ScrollPanel::scrollThumb(int32_t position, int32_t visible, int32_t total, float centreY, float length,
                              float* thumbLength, float* thumbCentre) {
  // Content that fits (or none) gives no finite position: the thumb covers the track.
  if (total <= 0 || total <= visible) {
    *thumbLength = length;
    *thumbCentre = centreY;
    return;
  }
  // With length 200, visible 300 and total 400 the thumb is 150 long. Position 0 centres it at
  // centreY - 25 and position 100 at centreY + 25, so it meets the track's ends.
  const float tl =
      length * static_cast<float>(std::max(0, std::min(visible, total))) / static_cast<float>(total);
  const float p = std::clamp(static_cast<float>(position), 0.0f, static_cast<float>(total - visible));
  *thumbLength = tl;
  *thumbCentre = centreY + (length - tl) * p / static_cast<float>(total - visible) + tl / 2 - length / 2;
}

void ScrollPanel::drawScrollBar(UiRenderer* r, int32_t position, int32_t visible, int32_t total, float bx,
                                float centreY, float length) {
  if (!r) return;
  float tl = 0, tc = 0;
  scrollThumb(position, visible, total, centreY, length, &tl, &tc);
  r->drawThreeSliceV(128, 129, 130, bx, centreY, length, 1.0f);
  r->drawThreeSliceV(131, 132, 133, bx, tc, tl, 1.0f);
}
