#include "host/uikit/ScreenLayer.h"

#include <cmath>
#include <numbers>

#include "host/foundation/Log.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/TextField.h"

namespace host::uikit {
namespace {

constexpr double kKeyboardSlideSeconds = 0.25;

cg::PixelRect slUnion(const cg::PixelRect& a, const cg::PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Quarter turns (0-3) of a view's rotation together with its superviews'.
int slQuarterTurns(const View& view) {
  double r = 0;
  for (const View* v = &view; v; v = v->superview()) r += v->rotation();
  const long turns = std::lround(r / (std::numbers::pi / 2));
  return static_cast<int>(((turns % 4) + 4) % 4);
}

}  // namespace

namespace {
ScreenLayer* gCurrentLayer = nullptr;
}

ScreenLayer* ScreenLayer::current() { return gCurrentLayer; }

ScreenLayer::ScreenLayer(Rect screen, int widthPixels, int heightPixels)
    : screen_(screen),
      canvas_(cg::Canvas::create(widthPixels, heightPixels, screen.width > 0 ? widthPixels / screen.width : 1)) {
  if (!canvas_) canvas_ = cg::Canvas::create(1, 1, 1);
  // Whatever stood on screen before this layer existed is drawn on its first update.
  invalidateWholeScreen();
  previous_ = gCurrentLayer;
  gCurrentLayer = this;
}

ScreenLayer::~ScreenLayer() {
  if (gCurrentLayer == this) gCurrentLayer = previous_;
  if (attached_) attached_->setPresentHook(nullptr);
}

View* ScreenLayer::rootView() const {
  if (root_) return root_.get();
  Application* app = Application::shared();
  return app ? app->keyWindow() : nullptr;
}

void ScreenLayer::updateKeyboard() {
  TextField* field = TextField::firstResponder();
  const bool wanted = field && field->window() && field->window() == rootView();
  if (wanted && (!keyboard_ || keyboardLeaving_)) {
    const int turns = slQuarterTurns(*field);
    const bool sideways = turns % 2 == 1;
    const double span = sideways ? screen_.height : screen_.width;
    const double depth = KeyboardView::heightForWidth(span);
    if (!keyboard_) keyboard_ = std::make_shared<KeyboardView>(Rect{0, 0, span, depth});
    keyboard_->setFrame({0, 0, span, depth});
    keyboard_->setRotation(turns * std::numbers::pi / 2);
    keyboard_->setReturnKeyTitle(field->returnKeyType == ReturnKeyType::Done ? "Done" : "return");
    // The panel's own bottom edge lies on the interface's bottom edge of the screen.
    const double W = screen_.width, H = screen_.height;
    Point shown{W / 2, H - depth / 2}, hidden{W / 2, H + depth / 2};
    if (turns == 1) shown = {depth / 2, H / 2}, hidden = {-depth / 2, H / 2};
    if (turns == 2) shown = {W / 2, depth / 2}, hidden = {W / 2, -depth / 2};
    if (turns == 3) shown = {W - depth / 2, H / 2}, hidden = {W + depth / 2, H / 2};
    if (!keyboardLeaving_) keyboard_->setCenter(hidden);
    keyboardLeaving_ = false;
    keyboard_->animateCenter(shown, kKeyboardSlideSeconds, nullptr);
  } else if (!wanted && keyboard_ && !keyboardLeaving_) {
    keyboardLeaving_ = true;
    const int turns = static_cast<int>(std::lround(keyboard_->rotation() / (std::numbers::pi / 2))) % 4;
    const Rect f = keyboard_->frame();
    const double depth = f.height;
    Point c = keyboard_->center();
    if (turns == 0) c.y = screen_.height + depth / 2;
    if (turns == 1) c.x = -depth / 2;
    if (turns == 2) c.y = -depth / 2;
    if (turns == 3) c.x = screen_.width + depth / 2;
    std::weak_ptr<KeyboardView> weak = keyboard_;
    keyboard_->animateCenter(c, kKeyboardSlideSeconds, [this, weak](bool finished) {
      // Gone once it slid out, unless a field took the focus again meanwhile.
      if (finished && keyboardLeaving_ && weak.lock() == keyboard_) {
        keyboard_.reset();
        keyboardLeaving_ = false;
        invalidateWholeScreen();
      }
    });
  }
}

bool ScreenLayer::update() {
  updateKeyboard();
  Rect damage;
  bool dirty = takeScreenDamage(damage);
  if (runningViewAnimations() > 0) {
    damage = {0, 0, screen_.width, screen_.height};
    dirty = true;
  }
  if (!dirty) return false;
  const cg::PixelRect pixels = canvas_->pixelsOf({damage.x - screen_.x, damage.y - screen_.y, damage.width, damage.height});
  if (pixels.empty()) return false;
  canvas_->clear(pixels);
  canvas_->save();
  canvas_->clipToPixels(pixels);
  drawEverything();
  canvas_->restore();
  pending_ = slUnion(pending_, pixels);
  hasContent_ = !canvas_->isClear();
  ++redraws_;
  return true;
}

void ScreenLayer::drawEverything() {
  if (View* root = rootView()) {
    std::shared_ptr<View> keep = root->weak_from_this().lock();
    drawView(*root, true);
  }
  if (keyboard_) drawView(*keyboard_, false);
  if (auto alert = AlertView::frontAlert()) drawView(*alert->overlayView({0, 0, screen_.width, screen_.height}), false);
}

void ScreenLayer::drawView(View& view, bool isRoot) {
  if (view.isHidden() || view.alpha() <= 0) return;
  const Rect b = view.bounds();
  cg::Canvas& c = *canvas_;
  c.save();
  if (!isRoot) {
    const Point center = view.presentationCenter();
    c.translate(center.x, center.y);
    const AffineTransform& t = view.transform();
    if (!t.isIdentity()) c.transform(t.a, t.b, t.c, t.d, t.tx, t.ty);
    c.translate(-b.width / 2, -b.height / 2);
  }
  const bool group = view.alpha() < 1;
  if (group) c.beginLayer();
  const cg::Rect box{0, 0, b.width, b.height};
  // The GL frame is opaque: nothing drawn so far shows through it.
  if (view.isGLSurface()) c.eraseRect(box);
  if (view.backgroundColor() >> 24)
    c.fillRoundedRect(box, view.cornerRadius(), cg::colorFromARGB(view.backgroundColor()));
  c.save();
  if (view.clipsToBounds()) c.clipToRoundedRect(box, view.cornerRadius());
  const Point origin = view.boundsOrigin();
  c.translate(-origin.x, -origin.y);
  view.draw(c);
  // A copy: drawing never changes the tree, but the list must not move under the loop.
  const std::vector<std::shared_ptr<View>> subviews = view.subviews();
  for (const auto& sub : subviews) drawView(*sub, false);
  c.translate(origin.x, origin.y);
  view.drawOver(c);
  c.restore();
  if (view.borderWidth() > 0)
    c.strokeRoundedRect(box, view.cornerRadius(), view.borderWidth(), cg::colorFromARGB(view.borderColor()));
  if (group) c.endLayer(view.alpha());
  c.restore();
}

void ScreenLayer::compositeInto(gl::Context& context) {
  update();
  // A repeated frame first gets the game's picture back from under the old views.
  if (again_ && compositedLast_) compositor_.restoreFrame(context);
  if (!hasContent_) {
    compositedLast_ = false;
    return;
  }
  if (!again_ || !compositedLast_) compositor_.saveFrame(context);
  compositedLast_ = true;
  if (!pending_.empty()) {
    canvas_->readRGBA(pending_, upload_);
    compositor_.upload(canvas_->width(), canvas_->height(), pending_.x, pending_.y, pending_.width,
                       pending_.height, upload_.data());
    pending_ = {};
  }
  compositor_.composite(context);
}

void ScreenLayer::attach(gl::Context& context) {
  if (attached_) attached_->setPresentHook(nullptr);
  attached_ = &context;
  context.setPresentHook([this](gl::Context& c) { compositeInto(c); });
  // The texture is the context's: everything goes up again on the next composite.
  pending_ = {0, 0, canvas_->width(), canvas_->height()};
}

bool ScreenLayer::hasPendingChange() const {
  if (screenHasDamage() || runningViewAnimations() > 0) return true;
  // The keyboard comes and goes with the focus.
  TextField* field = TextField::firstResponder();
  const bool wanted = field && field->window() && field->window() == rootView();
  return wanted != (keyboard_ && !keyboardLeaving_);
}

bool ScreenLayer::presentAgain() {
  if (!attached_) return false;
  if (!attached_->isCurrent() && !attached_->makeCurrent()) return false;
  again_ = true;
  const bool presented = attached_->presentRenderbuffer();
  again_ = false;
  return presented;
}

bool ScreenLayer::isShowing(const View& view) const {
  const View* top = &view;
  while (top->superview()) top = top->superview();
  if (top == rootView() || top == keyboard_.get()) return true;
  if (auto alert = AlertView::frontAlert()) {
    const View* overlay = alert->overlayView({0, 0, screen_.width, screen_.height}).get();
    if (top == overlay) return true;
  }
  return false;
}

std::shared_ptr<View> ScreenLayer::touchTarget(Point p) {
  auto takerOf = [](std::shared_ptr<View> hit) -> std::shared_ptr<View> {
    for (View* v = hit.get(); v; v = v->superview())
      if (v->takesTouches()) return v->shared_from_this();
    return nullptr;
  };
  // A modal alert takes every touch: its buttons, or its backdrop, which does nothing.
  if (auto alert = AlertView::frontAlert()) {
    auto overlay = alert->overlayView({0, 0, screen_.width, screen_.height});
    auto hit = overlay->hitTest(p);
    return hit ? takerOf(hit) : overlay;
  }
  if (keyboard_ && !keyboardLeaving_) {
    if (auto hit = keyboard_->hitTest(keyboard_->convertFromSuperview(p))) return takerOf(hit);
  }
  View* root = rootView();
  if (!root) return nullptr;
  std::shared_ptr<View> keep = root->weak_from_this().lock();
  if (!keep) return nullptr;
  return takerOf(root->hitTest(p));
}

void ScreenLayer::handleTouches(const std::vector<gl::TouchEvent>& touches) {
  const double unit = canvas_->scale() > 0 ? canvas_->scale() : 1;
  std::vector<gl::TouchEvent> toGL;
  for (const gl::TouchEvent& t : touches) {
    const Point p{t.x / unit + screen_.x, t.y / unit + screen_.y};
    if (t.phase == gl::TouchPhase::Began) {
      std::shared_ptr<View> target = touchTarget(p);
      Finger f;
      if (target) {
        f.view = target;
        f.gl = false;
      }
      fingers_[t.id] = f;
      if (target) {
        target->touchBegan(target->convertFromWindow(p));
        continue;
      }
      toGL.push_back(t);
      continue;
    }
    auto it = fingers_.find(t.id);
    if (it == fingers_.end() || it->second.gl) {
      if (t.phase == gl::TouchPhase::Ended || t.phase == gl::TouchPhase::Cancelled) {
        if (it != fingers_.end()) fingers_.erase(it);
      }
      toGL.push_back(t);
      continue;
    }
    // A view that left the screen while the finger was down hears nothing more.
    std::shared_ptr<View> view = it->second.view.lock();
    const bool ending = t.phase == gl::TouchPhase::Ended || t.phase == gl::TouchPhase::Cancelled;
    if (ending) fingers_.erase(it);
    if (!view || !isShowing(*view)) continue;
    const Point local = view->convertFromWindow(p);
    const bool inside = view->bounds().contains(local);
    if (t.phase == gl::TouchPhase::Moved)
      view->touchMoved(local, inside);
    else if (t.phase == gl::TouchPhase::Ended)
      view->touchEnded(local, inside);
    else
      view->touchCancelled();
  }
  if (!toGL.empty() && glTouches_) glTouches_(toGL);
}

}  // namespace host::uikit
