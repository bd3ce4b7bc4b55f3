// Modal presentation of view controllers over a window.
#include <algorithm>

#include "host/foundation/Log.h"
#include "host/uikit/View.h"

namespace host::uikit {
namespace {

constexpr double kPresentSeconds = 0.4;
// Weak, so the one-at-a-time rule ends by itself once the presented controller is freed.
std::weak_ptr<ViewController> gPresented;

}  // namespace

// The presented controller may outlive this one through other owners, so its raw back pointer is
// cleared here.
ViewController::~ViewController() {
  // A presentation still up when its presenter goes is taken down without a slide.
  if (presented_) {
    presented_->presenting_ = nullptr;
    if (presented_->view()) presented_->view()->removeFromSuperview();
    if (presentationBackdrop_) presentationBackdrop_->removeFromSuperview();
  }
}

std::shared_ptr<ViewController> ViewController::currentPresentation() { return gPresented.lock(); }

bool ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller) return false;
  if (gPresented.lock() || presented_) {
    ZLOG_WARN("ViewController: a presentation is already up; this one is refused");
    return false;
  }
  Window* window = view_ ? view_->window() : nullptr;
  if (!window) {
    ZLOG_WARN("ViewController: a controller whose view is in no window cannot present");
    return false;
  }
  controller->loadViewIfNeeded();
  const Rect b = window->bounds();
  // The presenter owns the presented controller; presenting_ is a plain pointer back, which
  // dismissal and the presenter's destructor clear.
  presented_ = controller;
  controller->presenting_ = this;
  gPresented = controller;
  Rect target = b;
  if (controller->modalPresentationStyle == ModalPresentationStyle::FormSheet) {
    // A form: a box inset from the screen's edges over a dimmed backdrop.
    presentationBackdrop_ = std::make_shared<View>(b);
    presentationBackdrop_->setName("PresentationBackdrop");
    presentationBackdrop_->setBackgroundColor(0x66000000);
    window->addSubview(presentationBackdrop_);
    // A margin of 20 at each side and 40 above and below, up to 540 by 620. A 320x480 window gives
    // a 280x400 box at (20, 40).
    const double w = std::min(b.width - 40, 540.0), h = std::min(b.height - 80, 620.0);
    target = {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
    controller->view()->setCornerRadius(8);
    controller->view()->setClipsToBounds(true);
  }
  std::shared_ptr<View> v = controller->view();
  v->setFrame(target);
  // Added after the backdrop, so the form lies above it.
  window->addSubview(v);
  controller->viewWillAppear(animated);
  std::weak_ptr<ViewController> weak = controller;
  // Holds the controller weakly: one dismissed or freed during the slide gets no viewDidAppear,
  // yet the completion still runs.
  auto done = [weak, animated, completion](bool) {
    if (auto c = weak.lock(); c && c->presenting_) c->viewDidAppear(animated);
    if (completion) completion();
  };
  if (!animated) {
    done(true);
    return true;
  }
  const Point to = v->center();
  // Starts one window height lower: in a 480 high window a centre at y 240 slides up from 720.
  v->setCenter({to.x, to.y + b.height});
  v->animateCenter(to, kPresentSeconds, done);
  return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  // Asked of the presented controller itself, its presenter does it.
  if (!presented_ && presenting_) {
    presenting_->dismissViewController(animated, std::move(completion));
    return;
  }
  if (!presented_) {
    if (completion) completion();
    return;
  }
  // The presentation state is cleared before any callback runs, so viewWillDisappear or the
  // completion can already present another controller. The locals keep the controller and backdrop
  // alive until the slide ends.
  std::shared_ptr<ViewController> gone = std::move(presented_);
  presented_.reset();
  gone->presenting_ = nullptr;
  if (gPresented.lock() == gone) gPresented.reset();
  std::shared_ptr<View> backdrop = std::move(presentationBackdrop_);
  presentationBackdrop_.reset();
  gone->viewWillDisappear(animated);
  std::shared_ptr<View> v = gone->view();
  // The controller is kept until its view has left the screen.
  auto done = [gone, v, backdrop, animated, completion](bool) {
    if (v) v->removeFromSuperview();
    if (backdrop) backdrop->removeFromSuperview();
    gone->viewDidDisappear(animated);
    if (completion) completion();
  };
  // A view without a superview has no height to slide by, so the dismissal finishes at once,
  // callbacks included.
  if (!animated || !v || !v->superview()) {
    done(true);
    return;
  }
  const double h = v->superview()->bounds().height;
  const Point c = v->center();
  v->animateCenter({c.x, c.y + h}, kPresentSeconds, done);
}

}  // namespace host::uikit
