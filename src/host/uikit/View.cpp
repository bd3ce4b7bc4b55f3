/*
 * Keeps the tree of views, maps points between a view and its window, gathers the area to redraw,
 * and runs the timed work of moves, delayed calls and image sequences. Setters call
 * setNeedsDisplay, which carries the view's corners up to the root and merges the result into one
 * damage rectangle, held until takeScreenDamage collects it. A superview owns its subviews through
 * shared pointers, while superview_ is a plain back pointer, so adding, removing and destroying
 * must keep the two in step. Timed work is posted to the main run loop and may come due after its
 * view is gone, which is why closures hold weak pointers or shared records.
 */
#include "host/uikit/View.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/foundation/NotificationCenter.h"
#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Application.h"
#include "host/uikit/TextField.h"
#include "host/uikit/TextView.h"

namespace host::uikit {

namespace {
// Means something only while gHasDamage is true; taking the damage clears the flag and leaves the
// old rectangle behind.
Rect gDamage;
bool gHasDamage = false;
// One is added when animateCenter starts a move and taken off when the move ends, is replaced or
// dies with its view.
int gRunningAnimations = 0;

// The smallest rectangle around both, gaps included: 10 x 10 squares at (0, 0) and (20, 20) give a
// 30 x 30 one at (0, 0).
Rect viewUnion(const Rect& a, const Rect& b) {
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void invalidateScreen(Rect r) {
  // One NaN or infinity makes the sum non-finite, so a single test covers all four numbers. Merged
  // in, such a value would spoil the damage until it was next taken.
  if (!(r.width > 0 && r.height > 0) || !std::isfinite(r.x + r.y + r.width + r.height)) return;
  gDamage = gHasDamage ? viewUnion(gDamage, r) : r;
  gHasDamage = true;
}

// Spans -1e6 to 1e6 on both axes instead of asking for the screen's size, so the damage handed out
// can be far larger than the screen.
void invalidateWholeScreen() { invalidateScreen({-1e6, -1e6, 2e6, 2e6}); }

bool takeScreenDamage(Rect& damage) {
  if (!gHasDamage) return false;
  damage = gDamage;
  gHasDamage = false;
  return true;
}

bool screenHasDamage() { return gHasDamage; }

int runningViewAnimations() { return gRunningAnimations; }

std::vector<double>& recordedAnimationDurations() {
  static std::vector<double> durations;
  return durations;
}

// The changes are made at once, with no steps in between; only the completion waits out the
// duration. A negative or non-finite duration counts as 0, and 0.25 s becomes 250,000,000 ns. The
// duration is recorded as given, before that correction.
void animateWithDuration(double seconds, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion) {
  recordedAnimationDurations().push_back(seconds);
  if (changes) changes();
  invalidateWholeScreen();
  if (!completion) return;
  const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  RunLoop::main().performAfterDelay(Duration(static_cast<int64_t>(delay * 1e9)),
                                    [done = std::move(completion)] { done(true); });
}

namespace {
// The pending delayed calls by target; each call's flag is cleared when it is cancelled,
// so a cancelled call that comes due does nothing (whichever run loop holds it).
struct DelayedCall {
  // Tells apart several calls waiting on the same target, so the one that comes due removes its
  // own entry and no other.
  uint64_t serial;
  // Shared with the closure in the run loop, so clearing it still reaches the closure after this
  // entry is erased.
  std::shared_ptr<bool> live;
};
std::multimap<const void*, DelayedCall>& delayedCalls() {
  static std::multimap<const void*, DelayedCall> calls;
  return calls;
}
uint64_t gDelayedSerial = 0;
}  // namespace

// Each call is held twice: an entry here for counting and cancelling, and a closure in the run
// loop that does the work. The target is used only as a key and is never dereferenced.
void performAfterDelay(const void* target, double seconds, std::function<void()> fn) {
  auto live = std::make_shared<bool>(true);
  const uint64_t serial = ++gDelayedSerial;
  delayedCalls().insert({target, {serial, live}});
  const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  RunLoop::main().performAfterDelay(Duration(static_cast<int64_t>(delay * 1e9)),
                                    [target, serial, live, fn = std::move(fn)] {
                                      if (!*live) return;
                                      *live = false;
                                      auto& calls = delayedCalls();
                                      for (auto [it, end] = calls.equal_range(target); it != end; ++it)
                                        if (it->second.serial == serial) {
                                          calls.erase(it);
                                          // The erased iterator can't be advanced, so the loop
                                          // must end here.
                                          break;
                                        }
                                      // Runs after its entry is gone, so the function can schedule
                                      // or cancel calls on the same target without meeting itself
                                      // among those pending.
                                      fn();
                                    });
}

// Answers how many calls were cancelled. Their closures stay in the run loop until due and then
// return at once.
int cancelPreviousPerformRequests(const void* target) {
  auto& calls = delayedCalls();
  auto [it, end] = calls.equal_range(target);
  int n = 0;
  for (auto i = it; i != end; ++i, ++n) *i->second.live = false;
  calls.erase(it, end);
  return n;
}

int pendingPerformRequests(const void* target) { return static_cast<int>(delayedCalls().count(target)); }

// A quarter turn gives a = 0, b = 1, c = -1, d = 0, up to rounding.
AffineTransform AffineTransform::rotation(double radians) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

// Applies this transform first and t second. The order matters: a shift of 10 followed by a scale
// of 2 shifts by 20, the other way round by 10.
AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
  const double det = a * d - b * c;
  // A transform that can't be undone gives the default one, with no sign of failure; a caller that
  // must know tests the determinant itself, as convertFromSuperview does. In the plain case, scale
  // 2 with shift 10 inverts to scale 0.5 with shift -5.
  if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) return {};
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

// The direction in which the x axis ends up, between -pi and pi. A turn of 3pi/2 therefore reads
// back as -pi/2.
double AffineTransform::angle() const { return std::atan2(b, a); }

Transform3D Transform3D::zero() {
  Transform3D t;
  for (double& v : t.m) v = 0;
  return t;
}

// Only the six affine entries are written, with the shift in m[12] and m[13]; the others keep the
// values of a default Transform3D.
Transform3D Transform3D::fromAffine(const AffineTransform& a) {
  Transform3D t;
  t.m[0] = a.a, t.m[1] = a.b, t.m[4] = a.c, t.m[5] = a.d, t.m[12] = a.tx, t.m[13] = a.ty;
  return t;
}

// Shared by the view and the closure in the run loop, so whichever goes first leaves the other a
// valid record to look at.
struct View::Animation {
  View* view = nullptr;  // cleared when the view goes first
  Point from, to;
  int64_t startNs = 0;
  int64_t durationNs = 0;
  RunLoop::PerformId perform = 0;
  std::function<void(bool)> stopped;
};

View::View(Rect frame) : frame_(frame) {}

View::~View() {
  if (animation_) {
    // finishAnimation won't run for this move any more, so the count is put right here.
    --gRunningAnimations;
    // The pending end is left to run and find nothing: cancelling it here would reach for
    // the main loop, which may be the one freeing this view (a loop reset) and holds its lock.
    animation_->view = nullptr;
    animation_->stopped = nullptr;
    animation_.reset();
  }
  // A subview held elsewhere outlives this view, and its back pointer would otherwise dangle.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
}

// Marks damage before and after the move, so both the old place and the new one are redrawn. The
// size stays, so no layout is needed.
void View::setCenter(Point c) {
  setNeedsDisplay();
  frame_.x = c.x - frame_.width / 2;
  frame_.y = c.y - frame_.height / 2;
  setNeedsDisplay();
}

void View::setFrame(Rect frame) {
  if (frame == frame_) return;
  setNeedsDisplay();
  const bool resized = frame.width != frame_.width || frame.height != frame_.height;
  frame_ = frame;
  setNeedsDisplay();
  // Comes after frame_ is written, because layout code reads the new size. A plain move skips it.
  if (resized) layoutSubviews();
}

// rotation_, transform_ and layerTransform_ describe one placement, so each of the three setters
// writes all of them. The angle is kept here as given, without being brought into a range.
void View::setRotation(double radians) {
  setNeedsDisplay();
  rotation_ = radians;
  transform_ = AffineTransform::rotation(radians);
  layerTransform_ = Transform3D::fromAffine(transform_);
  setNeedsDisplay();
}

void View::setTransform(const AffineTransform& t) {
  const bool finite = std::isfinite(t.a + t.b + t.c + t.d + t.tx + t.ty);
  setNeedsDisplay();
  // One non-finite number discards the whole transform in favour of the default.
  transform_ = finite ? t : AffineTransform{};
  rotation_ = transform_.angle();
  layerTransform_ = Transform3D::fromAffine(transform_);
  setNeedsDisplay();
}

// A matrix with a non-finite entry is ignored and the old one stays. The full matrix is kept in
// layerTransform_, while placing and hit testing go by the affine part in transform_.
void View::setLayerTransform(const Transform3D& t) {
  for (double v : t.m)
    if (!std::isfinite(v)) return;
  setNeedsDisplay();
  layerTransform_ = t;
  transform_ = t.affine();
  rotation_ = transform_.angle();
  setNeedsDisplay();
}

// Takes the box the view should fill as seen in its superview, whereas frame_ holds the size
// before the transform.
void View::setFrameInSuperview(Rect box) {
  if (transform_.isIdentity()) {
    setFrame(box);
    return;
  }
  // The turned box of a w x h rectangle is (|a| w + |c| h) x (|b| w + |d| h); solve for
  // w and h. A turn where that cannot be solved (45 degrees) keeps the size.
  const double a = std::abs(transform_.a), b = std::abs(transform_.b), c = std::abs(transform_.c),
               d = std::abs(transform_.d);
  const double det = a * d - b * c;
  Size size{frame_.width, frame_.height};
  if (std::abs(det) > 1e-9) {
    // A quarter turn has a = d = 0 and b = c = 1, so det is -1, and a box of 200 x 100 gives a
    // width of 100 and a height of 200.
    size.width = (d * box.width - c * box.height) / det;
    size.height = (a * box.height - b * box.width) / det;
  }
  const Point centre{box.x + box.width / 2, box.y + box.height / 2};
  setFrame({centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height});
}

// Moves the content and leaves the view where it is: with an origin of (0, 50), a subview at y =
// 50 shows at the top edge.
void View::setBoundsOrigin(Point origin) {
  if (!std::isfinite(origin.x + origin.y) || origin == boundsOrigin_) return;
  boundsOrigin_ = origin;
  setNeedsDisplay();
}

// The upright box around the transformed view. A 100 x 50 view centred on (50, 25) and turned a
// quarter gives 50 x 100 at (25, -25). It goes by the resting centre, even during a move.
Rect View::frameInSuperview() const {
  if (transform_.isIdentity()) return frame_;
  const Point c = center();
  const double hw = frame_.width / 2, hh = frame_.height / 2;
  const Point corners[4] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Point& k : corners) {
    const Point p = transform_.apply(k);
    x0 = std::min(x0, c.x + p.x), y0 = std::min(y0, c.y + p.y);
    x1 = std::max(x1, c.x + p.x), y1 = std::max(y1, c.y + p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void View::setBackgroundColor(uint32_t argb) {
  if (argb == background_) return;
  background_ = argb;
  setNeedsDisplay();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  setNeedsDisplay();
  // Called after hidden_ has changed, since an override such as Window's reads isHidden.
  hiddenChanged();
}

void View::setAlpha(double alpha) {
  // A non-finite value becomes 1 before clamping, because clamping alone would let NaN through.
  alpha = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
  if (alpha == alpha_) return;
  alpha_ = alpha;
  setNeedsDisplay();
}

void View::setClipsToBounds(bool clips) {
  clips_ = clips;
  setNeedsDisplay();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
  setNeedsDisplay();
}

void View::setBorder(double width, uint32_t argb) {
  borderWidth_ = std::isfinite(width) ? std::max(0.0, width) : 0.0;
  borderColor_ = argb;
  setNeedsDisplay();
}

void View::setGLSurface(bool on) {
  glSurface_ = on;
  setNeedsDisplay();
}

// Marks where the view shows now, mid-move included. Hidden views are not left out, which lets
// setHidden clear the place a view has just left.
void View::setNeedsDisplay() { invalidateScreen(rectInWindow()); }

void View::draw(cg::Canvas&) {}
void View::drawOver(cg::Canvas&) {}

// The root's own frame counts too, so the result is in the space the root is placed in.
// convertToWindow stops one step earlier, in the root's own coordinates.
Rect View::rectInWindow() const {
  // The four corners of the bounds carried up the tree, each step undoing nothing but
  // the view's own placement: transform about the centre where it shows, offset, then
  // shift by the superview's bounds origin.
  Point corners[4] = {{0, 0}, {frame_.width, 0}, {0, frame_.height}, {frame_.width, frame_.height}};
  for (const View* v = this; v; v = v->superview_) {
    const Point c = v->presentationCenter();
    for (Point& p : corners) {
      const Point t = v->transform_.apply({p.x - v->frame_.width / 2, p.y - v->frame_.height / 2});
      p = {c.x + t.x, c.y + t.y};
      if (v->superview_) p = {p.x - v->superview_->boundsOrigin_.x, p.y - v->superview_->boundsOrigin_.y};
    }
  }
  double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The chain is gathered from this view upwards and walked from the top down, as each step needs a
// point in the coordinates of the superview above it.
Point View::convertFromWindow(Point p) const {
  std::vector<const View*> chain;
  for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->convertFromSuperview(p);
  return p;
}

Point View::convertToWindow(Point p) const {
  // Each step undoes the view's bounds origin and applies its transform about the centre
  // where it shows, as rectInWindow carries the corners up.
  for (const View* v = this; v->superview_; v = v->superview_) {
    const Point c = v->presentationCenter();
    const Point t = v->transform_.apply(
        {p.x - v->boundsOrigin_.x - v->frame_.width / 2, p.y - v->boundsOrigin_.y - v->frame_.height / 2});
    p = {c.x + t.x, c.y + t.y};
  }
  return p;
}

// Answers the middle of this view in its own coordinates, or nothing when the label differs or is
// empty. Subviews are not searched.
std::optional<Point> View::pointForAccessibilityLabel(const std::string& text) const {
  if (accessibilityLabel_.empty() || accessibilityLabel_ != text) return std::nullopt;
  const Rect b = bounds();
  return Point{b.x + b.width / 2, b.y + b.height / 2};
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  std::shared_ptr<View> keep = view;  // may be dropped by its old superview below
  // Leaving the old superview first keeps a view in one list at a time. Adding a view again to the
  // same superview thus moves it to the front.
  keep->removeFromSuperview();
  keep->superview_ = this;
  subviews_.push_back(keep);
  keep->setNeedsDisplay();
}

void View::insertSubview(const std::shared_ptr<View>& view, int index) {
  if (!view || view.get() == this) return;
  std::shared_ptr<View> keep = view;
  keep->removeFromSuperview();
  keep->superview_ = this;
  // Clamped after the removal, when the list may be one shorter: moving A to index 2 in A, B, C
  // gives B, C, A. A negative index means the back.
  const size_t at = index < 0 ? 0 : std::min(size_t(index), subviews_.size());
  subviews_.insert(subviews_.begin() + long(at), keep);
  keep->setNeedsDisplay();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // Has to come before superview_ is cleared, since the place on the screen is found by climbing
  // through it.
  setNeedsDisplay();
  superview_ = nullptr;
  auto& subs = parent->subviews_;
  auto it = std::find_if(subs.begin(), subs.end(), [this](const auto& v) { return v.get() == this; });
  if (it != subs.end()) subs.erase(it);  // may free this view: nothing after this line
}

void View::bringSubviewToFront(View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  // Shifts the later views down one and keeps their order: bringing B forward in A, B, C, D gives
  // A, C, D, B.
  std::rotate(it, it + 1, subviews_.end());
  view->setNeedsDisplay();
}

void View::sendSubviewToBack(View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  // The mirror of bringing forward: sending C back in A, B, C, D gives C, A, B, D.
  std::rotate(subviews_.begin(), it, it + 1);
  view->setNeedsDisplay();
}

int View::indexInSuperview() const {
  if (!superview_) return -1;
  const auto& subs = superview_->subviews_;
  for (size_t i = 0; i < subs.size(); ++i)
    if (subs[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Climbs to the root and answers it only if it is a Window, so a view in a detached tree gets
// null.
Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

// A view counts as its own descendant, which lets endEditing work when called on the input itself.
bool View::isDescendantOf(const View* other) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == other) return true;
  return false;
}

// Measures from the centre, undoes the transform, then counts from the top left corner and adds
// the bounds origin. For a plain 100 x 50 view at (10, 10), the point (20, 20) is (-40, -15) from
// the centre and becomes (10, 10). It uses the resting centre, so a moving view is hit where it
// will end up.
Point View::convertFromSuperview(Point p) const {
  const Point c = center();
  const double det = transform_.a * transform_.d - transform_.b * transform_.c;
  // A view squashed flat covers no point.
  if (!(std::abs(det) > 1e-12)) return {std::nan(""), std::nan("")};
  const Point l = transform_.isIdentity() ? Point{p.x - c.x, p.y - c.y}
                                          : transform_.inverted().apply({p.x - c.x, p.y - c.y});
  return {l.x + frame_.width / 2 + boundsOrigin_.x, l.y + frame_.height / 2 + boundsOrigin_.y};
}

// Takes a point in this view's own coordinates. A point outside the bounds ends the search, so a
// subview reaching past them can't be hit there. The view must be owned by a shared pointer, as it
// may answer itself.
std::shared_ptr<View> View::hitTest(Point p) {
  if (hidden_ || !interaction_) return nullptr;
  if (!bounds().contains(p)) return nullptr;
  // Later subviews lie in front, so the search goes from the last to the first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    std::shared_ptr<View> sub = *it;
    if (auto hit = sub->hitTest(sub->convertFromSuperview(p))) return hit;
  }
  return shared_from_this();
}

void View::animateCenter(Point to, double seconds, std::function<void(bool finished)> stopped) {
  // Read before the old move is dropped; afterwards the view would seem to be at the old target
  // already and the new move would start with a jump.
  const Point from = presentationCenter();
  finishAnimation(false);
  // The frame takes its final place at once; only presentationCenter shows the way there.
  setCenter(to);
  auto anim = std::make_shared<Animation>();
  anim->view = this;
  anim->from = from;
  anim->to = to;
  anim->startNs = clock().nowNs();
  anim->durationNs = static_cast<int64_t>(seconds * 1e9);
  anim->stopped = std::move(stopped);
  animation_ = anim;
  ++gRunningAnimations;
  invalidateWholeScreen();
  // The closure holds the record and not the view, so a waiting move doesn't keep its view alive.
  anim->perform = RunLoop::main().performAfterDelay(Duration(anim->durationNs), [anim] {
    if (anim->view) {
      anim->view->finishAnimation(true);
    } else if (anim->stopped) {
      auto cb = std::move(anim->stopped);
      cb(true);
    }
  });
}

void View::finishAnimation(bool finished) {
  if (!animation_) return;
  // Taken out of the view before the callback runs, so the callback can start another move without
  // it being cleared here.
  std::shared_ptr<Animation> anim = std::move(animation_);
  animation_.reset();
  --gRunningAnimations;
  invalidateWholeScreen();
  anim->view = nullptr;
  // A finished move was ended by this very call from the run loop, so only an early end has one to
  // cancel.
  if (!finished) RunLoop::main().cancelPerform(anim->perform);
  if (anim->stopped) {
    auto cb = std::move(anim->stopped);
    // Comes last because the callback may free the view.
    cb(finished);
  }
}

// Moves in a straight line at even speed: from x = 0 to 100 over 2 s, 0.5 s in gives t = 0.25 and
// x = 25. With no duration the answer is the resting centre, which also avoids a division by zero.
Point View::presentationCenter() const {
  if (!animation_ || animation_->durationNs <= 0) return center();
  double t = static_cast<double>(clock().nowNs() - animation_->startNs) /
             static_cast<double>(animation_->durationNs);
  // A late end holds the view at its target instead of carrying it past.
  t = std::clamp(t, 0.0, 1.0);
  return {animation_->from.x + (animation_->to.x - animation_->from.x) * t,
          animation_->from.y + (animation_->to.y - animation_->from.y) * t};
}

ImageView::ImageView(std::shared_ptr<cg::Image> image, Rect frame) : View(frame), image_(std::move(image)) {}

ImageView::~ImageView() {
  NotificationCenter::defaultCenter().removeObserver(this, kImageCachedNotification);
  if (animationTimer_) animationTimer_->invalidate();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<cg::Image>> images) {
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
  setNeedsDisplay();
}

// The duration covers one pass through the images: 2 s for 8 images is 0.25 s each. Without a
// usable duration each image gets 1/30 s.
double ImageView::secondsPerAnimationImage() const {
  const size_t n = animationImages_.size();
  if (n == 0) return 0;
  return std::isfinite(animationDuration) && animationDuration > 0 ? animationDuration / double(n) : 1.0 / 30;
}

// Starting again replaces the timer and begins at the first image.
void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  if (animationTimer_) animationTimer_->invalidate();
  animationStartNs_ = clock().nowNs();
  // The timer only marks the view for drawing at each change of image; which image shows
  // is worked out from the clock, so a virtual clock shows exactly the image due.
  std::weak_ptr<View> self = weak_from_this();
  // At least 1 ms, so a tiny duration can't give the timer a step of zero.
  const auto step = Duration(std::max<int64_t>(1'000'000, static_cast<int64_t>(secondsPerAnimationImage() * 1e9)));
  animationTimer_ = RunLoop::main().scheduleTimer(step, true, [self](Timer& t) {
    auto view = std::static_pointer_cast<ImageView>(self.lock());
    if (!view) {
      t.invalidate();
      return;
    }
    // Marked before the check, so the tick that finds the sequence over still has the still image
    // drawn.
    view->setNeedsDisplay();
    if (!view->isAnimatingImages()) t.invalidate();
  });
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  if (!animationTimer_) return;
  animationTimer_->invalidate();
  animationTimer_.reset();
  setNeedsDisplay();
}

bool ImageView::isAnimatingImages() const {
  if (!animationTimer_ || animationImages_.empty()) return false;
  // A repeat count of zero or less runs without end. Otherwise 4 images of 0.25 s with a count of
  // 2 run for 2 s.
  if (animationRepeatCount <= 0) return true;
  const double elapsed = double(clock().nowNs() - animationStartNs_) / 1e9;
  return elapsed < secondsPerAnimationImage() * double(animationImages_.size()) * animationRepeatCount;
}

std::shared_ptr<cg::Image> ImageView::displayedImage() const {
  if (isAnimatingImages()) {
    // At 0.6 s with 0.25 s each, the quotient 2.4 gives index 2; the remainder wraps later passes
    // back to the start.
    const double each = secondsPerAnimationImage();
    const double elapsed = std::max(0.0, double(clock().nowNs() - animationStartNs_) / 1e9);
    // A hair of slack so that exactly due times show the new image despite rounding.
    const auto index = static_cast<size_t>(std::floor(elapsed / each + 1e-9)) % animationImages_.size();
    return animationImages_[index];
  }
  // The highlighted image shows only when the view is highlighted and has one; then comes the
  // normal image, then the placeholder.
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_ ? image_ : placeholder_;
}

std::shared_ptr<ImageView> ImageView::named(const std::string& name, Rect frame) {
  return std::make_shared<ImageView>(cg::loadNamedImage(name), frame);
}

// Tries the cache at once and, failing that, waits for the notice that names this image.
std::shared_ptr<ImageView> ImageView::cached(const std::string& name, std::shared_ptr<cg::Image> placeholder,
                                             Rect frame) {
  auto view = std::make_shared<ImageView>(nullptr, frame);
  view->placeholder_ = std::move(placeholder);
  view->cacheName_ = name;
  if (view->loadCached()) return view;
  // The observer holds a weak pointer, so waiting for an image doesn't keep the view alive.
  std::weak_ptr<ImageView> weak = view;
  NotificationCenter::defaultCenter().addObserver(
      view.get(), kImageCachedNotification, [weak](const std::string&, const nlohmann::json& info) {
        auto v = weak.lock();
        if (!v || !info.is_object() || !info.contains("name") || info["name"] != v->cacheName_) return;
        v->loadCached();
      });
  return view;
}

// False when the image is not in the cache or does not load; the observer then stays, and a later
// notice tries again.
bool ImageView::loadCached() {
  const std::optional<std::string> path = cg::cachedImagePath(cacheName_);
  std::shared_ptr<cg::Image> image = path ? cg::loadImageFile(*path) : nullptr;
  if (!image) return false;
  // Found: no more waiting (the observer leaves after its call returns).
  cacheName_.clear();
  NotificationCenter::defaultCenter().removeObserver(this, kImageCachedNotification);
  setImage(std::move(image));
  return true;
}

void ImageView::setImage(std::shared_ptr<cg::Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setPlaceholder(std::shared_ptr<cg::Image> placeholder) {
  placeholder_ = std::move(placeholder);
  if (!image_) setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<cg::Image> image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void ImageView::draw(cg::Canvas& canvas) {
  const std::shared_ptr<cg::Image> shown = displayedImage();
  if (!shown) return;
  const cg::ImageFit fit = mode_ == ContentMode::ScaleAspectFit    ? cg::ImageFit::AspectFit
                           : mode_ == ContentMode::ScaleAspectFill ? cg::ImageFit::AspectFill
                           : mode_ == ContentMode::Center          ? cg::ImageFit::Center
                                                                   : cg::ImageFit::ScaleToFill;
  const Rect b = bounds();
  canvas.drawImage(*shown, {b.x, b.y, b.width, b.height}, fit);
}

Window::Window(Rect frame) : View(frame) {}

// The flag tells the two ways of leaving apart: true when the window is destroyed, false when it
// is only hidden.
Window::~Window() { Application::windowLeaves(this, true); }

void Window::hiddenChanged() {
  if (isHidden()) Application::windowLeaves(this, false);
}

// An orientation outside 1 to 4, a missing controller or a refusal answers false before anything
// is changed. The steps then run one after another within this call; the duration is only passed
// on to the controller.
bool Window::rotateToInterfaceOrientation(long orientation, double duration) {
  // Held for the whole turn, as one of the calls may replace root_.
  std::shared_ptr<ViewController> root = root_;
  if (!root || orientation < 1 || orientation > 4) return false;
  if (!root->shouldAutorotateToInterfaceOrientation(orientation)) return false;
  // Read before the new orientation is stored, because the last step reports the old one.
  const long from = root->interfaceOrientation();
  root->willRotateToInterfaceOrientation(orientation, duration);
  root->setInterfaceOrientation(orientation);
  root->willAnimateRotationToInterfaceOrientation(orientation, duration);
  root->didRotateFromInterfaceOrientation(from);
  return true;
}

const std::shared_ptr<View>& ViewController::loadViewIfNeeded() {
  if (!view_) {
    loadView();
    // An overriding loadView may leave no view, so a plain one stands in. view_ is set before
    // viewDidLoad, so asking for the view from there doesn't load it again.
    if (!view_) view_ = std::make_shared<View>();
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>(); }

// Acts only when the input with the keyboard lies in this view's subtree. The casts are needed
// because resignFirstResponder belongs to the two text classes and not to TextInput.
bool View::endEditing() {
  TextInput* input = TextInput::current();
  if (!input || !input->inputView().isDescendantOf(this)) return false;
  if (auto* field = dynamic_cast<TextField*>(input)) return field->resignFirstResponder();
  if (auto* text = dynamic_cast<TextView*>(input)) return text->resignFirstResponder();
  return false;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the controller again after its view changed puts the new view in place.
  if (root_ && root_->view() && root_->view()->superview() == this &&
      (!controller || controller->view() != root_->view()))
    root_->view()->removeFromSuperview();
  root_ = std::move(controller);
  if (root_ && root_->loadViewIfNeeded()->superview() != this) {
    // The frame is set before viewWillAppear so that children are laid out at the window's size. A
    // view already in this window skips all three steps.
    root_->view()->setFrame(bounds());
    // A controller that lays out its children as it appears (a container) is told so.
    root_->viewWillAppear(false);
    addSubview(root_->view());
  }
}

void Window::makeKeyAndVisible() {
  visible_ = true;
  // Without an application object there is no one to choose the key window, so the window marks
  // itself.
  if (Application* app = Application::shared())
    app->makeKeyWindow(this);
  else
    key_ = true;
}

}  // namespace host::uikit
