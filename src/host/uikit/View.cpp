#include "host/uikit/View.h"

#include <algorithm>
#include <cmath>

#include "host/uikit/Application.h"

namespace host::uikit {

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
    animation_->view = nullptr;
    RunLoop::main().cancelPerform(animation_->perform);
    animation_.reset();
  }
  for (auto& sub : subviews_) sub->superview_ = nullptr;
}

void View::setCenter(Point c) {
  frame_.x = c.x - frame_.width / 2;
  frame_.y = c.y - frame_.height / 2;
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  std::shared_ptr<View> keep = view;  // may be dropped by its old superview below
  keep->removeFromSuperview();
  keep->superview_ = this;
  subviews_.push_back(keep);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  superview_ = nullptr;
  auto& subs = parent->subviews_;
  auto it = std::find_if(subs.begin(), subs.end(), [this](const auto& v) { return v.get() == this; });
  if (it != subs.end()) subs.erase(it);  // may free this view: nothing after this line
}

void View::bringSubviewToFront(View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  std::rotate(subviews_.begin(), it, it + 1);
}

int View::indexInSuperview() const {
  if (!superview_) return -1;
  const auto& subs = superview_->subviews_;
  for (size_t i = 0; i < subs.size(); ++i)
    if (subs[i].get() == this) return static_cast<int>(i);
  return -1;
}

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

bool View::isDescendantOf(const View* other) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == other) return true;
  return false;
}

Point View::convertFromSuperview(Point p) const {
  const Point c = center();
  const double dx = p.x - c.x, dy = p.y - c.y;
  const double cs = std::cos(-rotation_), sn = std::sin(-rotation_);
  return {dx * cs - dy * sn + frame_.width / 2, dx * sn + dy * cs + frame_.height / 2};
}

std::shared_ptr<View> View::hitTest(Point p) {
  if (hidden_ || !interaction_) return nullptr;
  if (!bounds().contains(p)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    std::shared_ptr<View> sub = *it;
    if (auto hit = sub->hitTest(sub->convertFromSuperview(p))) return hit;
  }
  return shared_from_this();
}

void View::animateCenter(Point to, double seconds, std::function<void(bool finished)> stopped) {
  const Point from = presentationCenter();
  finishAnimation(false);
  setCenter(to);
  auto anim = std::make_shared<Animation>();
  anim->view = this;
  anim->from = from;
  anim->to = to;
  anim->startNs = clock().nowNs();
  anim->durationNs = static_cast<int64_t>(seconds * 1e9);
  anim->stopped = std::move(stopped);
  animation_ = anim;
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
  std::shared_ptr<Animation> anim = std::move(animation_);
  animation_.reset();
  anim->view = nullptr;
  if (!finished) RunLoop::main().cancelPerform(anim->perform);
  if (anim->stopped) {
    auto cb = std::move(anim->stopped);
    cb(finished);
  }
}

Point View::presentationCenter() const {
  if (!animation_ || animation_->durationNs <= 0) return center();
  double t = static_cast<double>(clock().nowNs() - animation_->startNs) /
             static_cast<double>(animation_->durationNs);
  t = std::clamp(t, 0.0, 1.0);
  return {animation_->from.x + (animation_->to.x - animation_->from.x) * t,
          animation_->from.y + (animation_->to.y - animation_->from.y) * t};
}

ImageView::ImageView(std::shared_ptr<cg::Image> image, Rect frame) : View(frame), image_(std::move(image)) {}

Window::Window(Rect frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the controller again after its view changed puts the new view in place.
  if (root_ && root_->view() && root_->view()->superview() == this &&
      (!controller || controller->view() != root_->view()))
    root_->view()->removeFromSuperview();
  root_ = std::move(controller);
  if (root_ && root_->view() && root_->view()->superview() != this) {
    root_->view()->setFrame(bounds());
    addSubview(root_->view());
  }
}

void Window::makeKeyAndVisible() {
  visible_ = true;
  if (Application* app = Application::shared())
    app->makeKeyWindow(this);
  else
    key_ = true;
}

}  // namespace host::uikit
