#include "host/uikit/ScreenLayer.h"

#include <cmath>
#include <numbers>
#include <utility>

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

// Quarter turns of the interface against the portrait screen (clockwise): the status bar
// orientation's 1 portrait, 3 landscape right, 2 upside down, 4 landscape left.
int slInterfaceTurns() {
  Application* app = Application::shared();
  switch (app ? app->statusBarOrientation() : 1) {
    case 3:
      return 1;
    case 2:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

// A screen point in a view's own space, through the placement of the tree's top view (the
// alert's overlay and the keyboard are turned with the interface; windows lie at the origin).
Point slLocalPoint(const View& view, Point p) {
  const View* top = &view;
  while (top->superview()) top = top->superview();
  return view.convertFromWindow(top->convertFromSuperview(p));
}

}  // namespace

namespace {
ScreenLayer* gCurrentLayer = nullptr;
}

int ScreenLayer::shownQuarterTurns() const { return upright_ ? (4 - slInterfaceTurns()) % 4 : 0; }

std::shared_ptr<View> ScreenLayer::alertOverlay(AlertView& alert) const {
  const int turns = slInterfaceTurns();
  const double W = screen_.width, H = screen_.height;
  auto overlay = alert.overlayView(turns % 2 ? Rect{0, 0, H, W} : Rect{0, 0, W, H});
  const Point centre{W / 2, H / 2};
  const Point now = overlay->center();
  if (std::abs(now.x - centre.x) > 1e-9 || std::abs(now.y - centre.y) > 1e-9) overlay->setCenter(centre);
  const double rotation = turns * std::numbers::pi / 2;
  if (overlay->rotation() != rotation) overlay->setRotation(rotation);
  return overlay;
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
  TextInput* input = TextInput::current();
  View* field = input ? &input->inputView() : nullptr;
  const bool wanted = field && field->window() && field->window() == rootView();
  if (wanted && (!keyboard_ || keyboardLeaving_)) {
    const int turns = slQuarterTurns(*field);
    const bool sideways = turns % 2 == 1;
    const double span = sideways ? screen_.height : screen_.width;
    const double depth = KeyboardView::heightForWidth(span);
    if (!keyboard_) keyboard_ = std::make_shared<KeyboardView>(Rect{0, 0, span, depth});
    keyboard_->setFrame({0, 0, span, depth});
    keyboard_->setRotation(turns * std::numbers::pi / 2);
    const std::string title = input->inputReturnKeyTitle();
    keyboard_->setReturnKeyTitle(!title.empty() ? title
                                                : keyboard_->returnTitle(input->inputReturnKeyType() == ReturnKeyType::Done));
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

bool ScreenLayer::update() { return takeChanges(true); }

bool ScreenLayer::takeChanges(bool draw) {
  updateKeyboard();
  // The alert is placed for the interface before the damage is taken, so that placing it
  // is drawn in this update, not again in the next.
  if (auto alert = AlertView::frontAlert()) alertOverlay(*alert);
  Rect damage;
  bool dirty = takeScreenDamage(damage);
  if (runningViewAnimations() > 0) {
    damage = {0, 0, screen_.width, screen_.height};
    dirty = true;
  }
  cg::PixelRect pixels;
  if (dirty) pixels = canvas_->pixelsOf({damage.x - screen_.x, damage.y - screen_.y, damage.width, damage.height});
  if (!draw) {
    // Nobody sees this frame: what changed is drawn with the next frame that is drawn. The
    // views still get ready as for a drawing (a table shown loads its rows).
    if (pixels.empty()) return false;
    undrawn_ = slUnion(undrawn_, pixels);
    prepareEverything();
    return true;
  }
  pixels = slUnion(pixels, undrawn_);
  undrawn_ = {};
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
  if (auto alert = AlertView::frontAlert()) drawView(*alertOverlay(*alert), false);
}

void ScreenLayer::prepareEverything() {
  if (View* root = rootView()) {
    std::shared_ptr<View> keep = root->weak_from_this().lock();
    prepareView(*root);
  }
  if (keyboard_) prepareView(*keyboard_);
  if (auto alert = AlertView::frontAlert()) prepareView(*alertOverlay(*alert));
}

void ScreenLayer::prepareView(View& view) {
  if (view.isHidden() || view.alpha() <= 0) return;
  view.prepareToDraw();
  const std::vector<std::shared_ptr<View>> subviews = view.subviews();
  for (const auto& sub : subviews) prepareView(*sub);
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
  if (upright_ || turnedSink_) context.frameSink().setQuarterTurns(shownQuarterTurns());
  turnedSink_ = upright_;
  // A frame the context leaves undrawn (gl::Context::setDrawing) keeps no picture: the
  // views are not redrawn, uploaded or composited for it. What changed meanwhile is drawn
  // at the next drawn frame, and the bookkeeping of the game's saved frame goes on as for
  // a drawn one, so that a repeat never shows an older picture as the current one.
  const bool drawn = context.drawing();
  const bool changed = takeChanges(drawn);
  if (again_) {
    // A repeated frame first gets the game's picture back from under the old views. When
    // nothing covered it, the layer holds the game's own frame: copied now, once. The
    // picture is drawn only when the game's picture under it was.
    const bool underDrawn = compositedLast_ ? savedDrawn_ : gameFrameDrawn_;
    if (compositedLast_) {
      compositor_.restoreFrame(context);
    } else if (hasContent_ && !savedIsLast_) {
      savedIsLast_ = compositor_.saveFrame(context);
      savedDrawn_ = gameFrameDrawn_;
    }
    if (!underDrawn) context.setPresentedFrameDrawn(false);
  } else {
    savedIsLast_ = false;
    gameFrameDrawn_ = drawn;
  }
  if (!hasContent_) {
    compositedLast_ = false;
    return;
  }
  // A new game frame is copied only when the views over it changed: the copy serves the
  // repeats of views that change while the game holds its frames, and views that stood
  // still over the running game need no copy of each frame (a repeat after such a stretch
  // shows the game's picture of the last change until the game presents again). An undrawn
  // game frame needs no copy: it stands for itself as the saved frame, undrawn, which no
  // repeat shows.
  if (!again_ && (!pending_.empty() || changed)) {
    savedIsLast_ = drawn ? compositor_.saveFrame(context) : true;
    savedDrawn_ = gameFrameDrawn_;
  }
  compositedLast_ = true;
  if (!drawn) return;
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
  TextInput* input = TextInput::current();
  View* field = input ? &input->inputView() : nullptr;
  const bool wanted = field && field->window() && field->window() == rootView();
  return wanted != (keyboard_ && !keyboardLeaving_);
}

bool ScreenLayer::presentAgain() {
  if (!attached_) return false;
  gl::Context::Use use(attached_);
  if (!use) return false;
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
    if (top == alertOverlay(*alert).get()) return true;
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
    auto overlay = alertOverlay(*alert);
    auto hit = overlay->hitTest(overlay->convertFromSuperview(p));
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

void ScreenLayer::handleTouches(const std::vector<gl::TouchEvent>& shown) {
  // Back from the picture as shown to the framebuffer's portrait pixels.
  std::vector<gl::TouchEvent> touches = shown;
  if (const int turns = shownQuarterTurns())
    for (gl::TouchEvent& t : touches) {
      for (auto [x, y] : {std::pair{&t.x, &t.y}, std::pair{&t.previousX, &t.previousY}}) {
        double px = *x, py = *y;
        gl::unturnPoint(turns, canvas_->width(), canvas_->height(), px, py);
        *x = static_cast<float>(px);
        *y = static_cast<float>(py);
      }
    }
  handlePortraitTouches(touches);
}

void ScreenLayer::tapInWindow(Point p, int64_t finger) {
  const double unit = canvas_->scale() > 0 ? canvas_->scale() : 1;
  gl::TouchEvent t;
  t.id = finger;
  t.x = t.previousX = static_cast<float>((p.x - screen_.x) * unit);
  t.y = t.previousY = static_cast<float>((p.y - screen_.y) * unit);
  t.phase = gl::TouchPhase::Began;
  handlePortraitTouches({t});
  t.phase = gl::TouchPhase::Ended;
  handlePortraitTouches({t});
}

void ScreenLayer::handlePortraitTouches(const std::vector<gl::TouchEvent>& touches) {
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
        target->touchBegan(slLocalPoint(*target, p));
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
    const Point local = slLocalPoint(*view, p);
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
