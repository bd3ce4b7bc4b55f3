/*
 * Draws a ring of twelve spokes and turns it with a repeating main-loop timer. Each tick moves
 * phase_ on and asks for a redraw, and draw derives every spoke's brightness from phase_, so no
 * other animation state is kept. Holding a timer is what counts as animating.
 */
#include "host/uikit/ActivityIndicator.h"

#include <chrono>
#include <cmath>

#include "host/graphics2d/Canvas.h"

namespace host::uikit {

ActivityIndicator::ActivityIndicator(Point center, bool large) : View({0, 0, large ? 37.0 : 20.0, large ? 37.0 : 20.0}) {
  setCenter(center);
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicator::~ActivityIndicator() {
  if (timer_) timer_->invalidate();
}

void ActivityIndicator::startAnimating() {
  setHidden(false);
  // A second start keeps the running timer, so only one ever steps the phase.
  if (timer_) return;
  // The timer holds the view weakly: a view freed while spinning just stops it.
  std::weak_ptr<View> self = weak_from_this();
  timer_ = RunLoop::main().scheduleTimer(std::chrono::milliseconds(83), true, [self](Timer& t) {
    auto view = std::static_pointer_cast<ActivityIndicator>(self.lock());
    if (!view) {
      t.invalidate();
      return;
    }
    view->phase_ = (view->phase_ + 1) % 12;
    view->setNeedsDisplay();
  });
}

void ActivityIndicator::stopAnimating() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (hidesWhenStopped) setHidden(true);
  setNeedsDisplay();
}

void ActivityIndicator::setColor(uint32_t argb) {
  color_ = argb;
  setNeedsDisplay();
}

void ActivityIndicator::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  const double r = std::min(b.width, b.height) / 2;
  const double cx = b.width / 2, cy = b.height / 2;
  cg::Color c = cg::colorFromARGB(color_);
  const double base = c.a;
  for (int i = 0; i < 12; ++i) {
    // The spoke at the phase is the brightest; the ones behind it fade.
    const int age = (phase_ - i + 12) % 12;
    // At phase 0, spoke 0 has age 0 and full alpha, spoke 11 has age 1 and 0.93, and spoke 1 has
    // age 11 and 0.23.
    c.a = base * (1.0 - age * 0.07);
    // Taking off a quarter turn makes spoke 0 point straight up.
    const double angle = i * M_PI / 6 - M_PI / 2;
    const double ca = std::cos(angle), sa = std::sin(angle);
    canvas.strokeLine(cx + ca * r * 0.5, cy + sa * r * 0.5, cx + ca * r * 0.92, cy + sa * r * 0.92, r * 0.16, c);
  }
}

}  // namespace host::uikit
