/*
 * Scrolls content by moving the view's bounds origin, whether a finger, a caller or a timer asks
 * for it. Touches run from touchBegan through touchMoved to endDrag, which lets the content rest,
 * glide on or slide to a page. One repeating timer drives step(), which advances either a timed
 * slide or the slowing glide. These paths meet in applyOffset, which tells the delegate of a
 * changed offset. A delegate may stop the motion or drop the view during a notice, so the code
 * holds a strong reference and checks its state flags again afterwards.
 */
#include "host/uikit/ScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/foundation/Clock.h"
#include "host/graphics2d/Canvas.h"

namespace host::uikit {
namespace {

constexpr double kAnimationSeconds = 0.3;
// A release slower than this starts no glide, and a glide that falls below it ends.
constexpr double kStopSpeed = 0.02;  // points per millisecond
// Past an edge a released offset slides back this fraction of the way each step.
constexpr double kSpringPerStep = 0.2;

double svEase(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

// Where a dragged offset shows past an edge: half the finger's way, as a rubber band.
double svRubber(double o, double min, double max, bool bounces) {
  // With a minimum of 0, an offset dragged to -40 shows at -20, or at 0 without bouncing.
  if (o < min) return bounces ? min + (o - min) / 2 : min;
  if (o > max) return bounces ? max + (o - max) / 2 : max;
  return o;
}

}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  if (timer_) timer_->invalidate();
}

void ScrollView::setContentSize(Size size) {
  // One test of the sum catches a NaN or infinity in either side; the old size then stays.
  if (!std::isfinite(size.width + size.height)) return;
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
  setNeedsDisplay();
}

Point ScrollView::maxContentOffset() const {
  const Point lo = minContentOffset();
  // Content 1000 high in a frame of 480 with a bottom inset of 20 scrolls to 540. Content that
  // fits would give less than the minimum, so the minimum is taken; clampedOffset needs limits in
  // that order.
  return {std::max(lo.x, contentSize_.width - frame().width + contentInset_.right),
          std::max(lo.y, contentSize_.height - frame().height + contentInset_.bottom)};
}

void ScrollView::setContentInset(EdgeInsets inset) {
  if (!std::isfinite(inset.top + inset.left + inset.bottom + inset.right)) return;
  contentInset_ = inset;
  setNeedsDisplay();
}

Point ScrollView::clampedOffset(Point o) const {
  const Point lo = minContentOffset(), hi = maxContentOffset();
  return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

bool ScrollView::canScrollX() const {
  // Content exactly as wide as the frame, insets included, does not scroll unless it is set to
  // bounce anyway.
  return alwaysBounceHorizontal || contentSize_.width + contentInset_.left + contentInset_.right > frame().width;
}
bool ScrollView::canScrollY() const {
  return alwaysBounceVertical || contentSize_.height + contentInset_.top + contentInset_.bottom > frame().height;
}

void ScrollView::setScrollEnabled(bool on) {
  scrollEnabled_ = on;
  // A drag under way is let go as if the finger had lifted, so it may still glide or spring back.
  // Offsets set by code ignore this switch.
  if (!on) touchCancelled();
}

void ScrollView::applyOffset(Point offset) {
  if (!std::isfinite(offset.x + offset.y)) return;
  // An unchanged offset sends no notice, so a delegate that sets the same offset again from its
  // notice does not recurse.
  if (offset == boundsOrigin()) return;
  setBoundsOrigin(offset);
  // The delegate may free this view: it is kept until the notice returns.
  std::shared_ptr<View> keep = weak_from_this().lock();
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  // Any earlier motion ends first, or its next step would overwrite the new offset. The
  // interrupted motion sends no end notice. The offset given is not clamped, so a caller can place
  // content past an edge.
  stopMotion();
  if (!animated) {
    applyOffset(offset);
    return;
  }
  animFrom_ = contentOffset();
  animTo_ = offset;
  animStep_ = 0;
  // At least one step, since step() divides by this count.
  animSteps_ = std::max(1, static_cast<int>(std::lround(kAnimationSeconds * 1000 / kStepMs)));
  animating_ = true;
  pagingGlide_ = false;
  startTimer();
}

// Sends no notice itself: callers that finish a motion tell the delegate afterwards.
void ScrollView::stopMotion() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  const bool wasMoving = decelerating_ || animating_;
  decelerating_ = animating_ = false;
  if (wasMoving) setNeedsDisplay();  // the indicators go
}

void ScrollView::startTimer() {
  if (timer_) timer_->invalidate();
  // The timer holds the view weakly: a view freed while gliding just stops it.
  std::weak_ptr<View> self = weak_from_this();
  timer_ = RunLoop::main().scheduleTimer(std::chrono::milliseconds(kStepMs), true, [self](Timer& t) {
    auto view = std::static_pointer_cast<ScrollView>(self.lock());
    if (!view) {
      t.invalidate();
      return;
    }
    view->step();
  });
}

void ScrollView::step() {
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (animating_) {
    ++animStep_;
    const double t = svEase(std::min(1.0, double(animStep_) / animSteps_));
    // Each step is worked out from the two fixed ends, so rounding does not build up and the last
    // step, where the eased time is 1, lands on the target.
    applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * t, animFrom_.y + (animTo_.y - animFrom_.y) * t});
    if (animStep_ < animSteps_) return;
    const bool paging = pagingGlide_;
    // The motion is stopped before the notice, so that an animation the delegate starts there is
    // not cancelled. A page slide reports the end of deceleration, matching the start that endDrag
    // announced.
    stopMotion();
    if (auto d = delegate()) {
      if (paging)
        d->scrollViewDidEndDecelerating(*this);
      else
        d->scrollViewDidEndScrollingAnimation(*this);
    }
    return;
  }
  if (!decelerating_) return;
  const Point max = maxContentOffset(), min = minContentOffset();
  Point o = contentOffset();
  // The rate applies per millisecond, so its power gives the share of speed kept over one step.
  const double keepSpeed = std::pow(kDecelerationRate, kStepMs);
  bool moving = false;
  auto axis = [&](double& pos, double& v, double lo, double hi) {
    if (pos < lo || pos > hi) {
      // Past an edge: the speed dies fast and the spring pulls the content back.
      const double edge = pos < lo ? lo : hi;
      v *= 0.6;
      pos += v * kStepMs;
      // At rest 50 points past an edge, the content is 40 past after one step and 32 after the
      // next; within half a point, and slow, it snaps to the edge.
      pos += (edge - pos) * kSpringPerStep;
      if (std::abs(pos - edge) < 0.5 && std::abs(v) < kStopSpeed) pos = edge, v = 0;
    } else {
      pos += v * kStepMs;
      v *= keepSpeed;
      if (!bounces && (pos < lo || pos > hi)) pos = std::clamp(pos, lo, hi), v = 0;
      if (std::abs(v) < kStopSpeed) v = 0;
    }
    // Content past an edge keeps the timer going even at zero speed, or it would stay stranded
    // there.
    if (v != 0 || pos < lo || pos > hi) moving = true;
  };
  axis(o.x, velocity_.x, min.x, max.x);
  axis(o.y, velocity_.y, min.y, max.y);
  applyOffset(o);
  if (moving) return;
  stopMotion();
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::touchBegan(Point p) {
  // A finger on a gliding view stops it where it is.
  stopMotion();
  tracking_ = true;
  dragging_ = false;
  const Point o = contentOffset();
  // Touch points include the scroll offset: 250 at an offset of 200 is 50 from the frame's top.
  // Taking the offset off keeps content movement from passing for finger movement.
  touchStart_ = {p.x - o.x, p.y - o.y};
  offsetStart_ = o;
  sampleCount_ = 0;
  touchDown(p);
}

void ScrollView::touchMoved(Point p, bool) {
  if (!tracking_) return;
  const Point o = contentOffset();
  const Point f{p.x - o.x, p.y - o.y};  // frame-local: does not move with the content
  if (!dragging_) {
    const double dx = f.x - touchStart_.x, dy = f.y - touchStart_.y, moved = std::hypot(dx, dy);
    // Until the threshold is passed the touch is still a tap; with scrolling off it stays one
    // however far the finger goes.
    if (!scrollEnabled_ || moved <= kDragThreshold) return;
    dragging_ = true;
    // The content follows the finger from the threshold on, without jumping.
    touchStart_ = {touchStart_.x + dx / moved * kDragThreshold, touchStart_.y + dy / moved * kDragThreshold};
    offsetStart_ = o;
    touchUp();
    std::shared_ptr<View> keep = weak_from_this().lock();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    // The delegate may have turned scrolling off in the notice, which cancels this touch.
    if (!tracking_) return;
  }
  const Point max = maxContentOffset(), min = minContentOffset();
  // The offset is worked out from the start of the drag, not the last move; otherwise the rubber
  // band would halve an already halved distance again.
  Point want = offsetStart_;
  // Content that fits does not scroll along that axis.
  if (canScrollX()) want.x = svRubber(offsetStart_.x - (f.x - touchStart_.x), min.x, max.x, bounces);
  if (canScrollY()) want.y = svRubber(offsetStart_.y - (f.y - touchStart_.y), min.y, max.y, bounces);
  // Only the last four samples are kept; the oldest makes room for the new one.
  if (sampleCount_ == 4) std::move(samples_ + 1, samples_ + 4, samples_), --sampleCount_;
  samples_[sampleCount_++] = {clock().nowNs(), f};
  applyOffset(want);
  setNeedsDisplay();
}

void ScrollView::touchEnded(Point p, bool) {
  if (!tracking_) return;
  tracking_ = false;
  if (!dragging_) {
    touchUp();
    didTap(p);
    return;
  }
  endDrag();
}

void ScrollView::touchCancelled() {
  if (!tracking_) return;
  tracking_ = false;
  // A cancelled drag still needs its release, to spring back or settle on a page; a cancelled
  // press ends without a tap.
  if (dragging_)
    endDrag();
  else
    touchUp();
}

void ScrollView::endDrag() {
  dragging_ = false;
  // The speed of the last 100 ms of the finger (the offset moves against it).
  velocity_ = {};
  if (sampleCount_ >= 2) {
    const Sample& last = samples_[sampleCount_ - 1];
    // Starts from the last two samples and reaches back while they are recent. A finger moving up
    // 64 points over samples at 0, 16 and 32 ms gives 2 points per millisecond.
    int first = sampleCount_ - 2;
    while (first > 0 && last.ns - samples_[first - 1].ns <= 100'000'000) --first;
    const double ms = double(last.ns - samples_[first].ns) / 1e6;
    // A finger that rested for over 100 ms before lifting throws nothing.
    if (ms > 0 && clock().nowNs() - last.ns <= 100'000'000) {
      if (canScrollX()) velocity_.x = -(last.p.x - samples_[first].p.x) / ms;
      if (canScrollY()) velocity_.y = -(last.p.y - samples_[first].p.y) / ms;
    }
  }
  std::shared_ptr<View> keep = weak_from_this().lock();
  const Point o = contentOffset();
  if (pagingEnabled) {
    // The page the finger left most of, or the next one in the flick's direction.
    const Rect f = frame();
    auto page = [](double pos, double v, double size, double min, double max) {
      if (size <= 0) return 0.0;
      // With pages 320 wide, an offset of 400 rounds to page 1 at rest, but a flick at 0.5 goes on
      // to page 2 at 640. From 500 rounding already gives page 2, and the flick adds no further
      // page.
      double n = std::round(pos / size);
      if (v > 0.3 && n * size < pos + 1) n = std::floor(pos / size) + 1;
      if (v < -0.3 && n * size > pos - 1) n = std::ceil(pos / size) - 1;
      return std::clamp(n * size, min, max);
    };
    const Point max = maxContentOffset(), min = minContentOffset();
    animFrom_ = o;
    animTo_ = {page(o.x, velocity_.x, f.width, min.x, max.x), page(o.y, velocity_.y, f.height, min.y, max.y)};
    animStep_ = 0;
    animSteps_ = std::max(1, static_cast<int>(std::lround(kAnimationSeconds * 1000 / kStepMs)));
    // The slide is set up before the notices, so a delegate that stops it clears this flag and the
    // timer is not started.
    animating_ = true;
    pagingGlide_ = true;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, true);
    if (!animating_) return;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    if (animating_) startTimer();
    return;
  }
  // Content let go past an edge must move even without speed, to come back.
  const bool outside = clampedOffset(o) != o;
  const bool glide = outside || std::abs(velocity_.x) >= kStopSpeed || std::abs(velocity_.y) >= kStopSpeed;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, glide);
  if (!glide) {
    setNeedsDisplay();
    return;
  }
  decelerating_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  if (decelerating_) startTimer();
}

// Sends the notices of a finger's drag without touches. The offsets are applied unclamped, so
// ending past an edge springs back and paging still picks a page.
void ScrollView::testDrag(const std::vector<Point>& offsets) {
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (tracking_) touchCancelled();
  stopMotion();
  dragging_ = true;
  sampleCount_ = 0;  // no finger samples: it lets go without speed
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  for (const Point& o : offsets) {
    if (!dragging_) return;
    applyOffset(o);
  }
  if (dragging_) endDrag();
}

void ScrollView::drawOver(cg::Canvas& canvas) {
  if (!(dragging_ || decelerating_ || animating_)) return;
  const Rect f = frame();
  const Point o = contentOffset();
  const cg::Color grey = cg::colorFromARGB(0x8C000000);
  constexpr double kThick = 2.5, kInset = 2.5, kMinLength = 7;
  // The bar's length is the visible share of the content, shortened while past an edge.
  auto bar = [&](double pos, double view, double content, double& start, double& length) {
    // For a view of 480 and content of 960 the track is 472.5 and the bar 236.25 long; at offset
    // 240 it starts at 120.625. At 50 points past the top it shrinks to 186.25.
    const double track = view - 2 * kInset - kThick;
    const double over = pos < 0 ? -pos : std::max(0.0, pos - (content - view));
    length = std::max(kMinLength, track * view / content - over);
    // Content that fits has no way to travel; the bar stays at the start and the division by zero
    // is avoided.
    const double share = content > view ? std::clamp(pos / (content - view), 0.0, 1.0) : 0;
    start = kInset + (track - length) * share;
  };
  double start, length;
  if (showsVerticalScrollIndicator && canScrollY()) {
    bar(o.y, f.height, contentSize_.height, start, length);
    canvas.fillRoundedRect({f.width - kInset - kThick, start, kThick, length}, kThick / 2, grey);
  }
  if (showsHorizontalScrollIndicator && canScrollX()) {
    bar(o.x, f.width, contentSize_.width, start, length);
    canvas.fillRoundedRect({start, f.height - kInset - kThick, length, kThick}, kThick / 2, grey);
  }
}

}  // namespace host::uikit
