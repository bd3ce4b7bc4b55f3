/*
 * Keeps a stack of controllers under a title bar, and a set of controllers behind a row of tabs,
 * showing one controller's view at a time apart from slides. Each container view calls its owner's
 * layout when resized. Stack changes edit stack_ first and then go through show, which swaps the
 * views, refills the bar and sends the appear and disappear calls in order. A tab tap goes from
 * the bar through the delegate to setSelectedIndex, which does the same work without animation.
 * Callbacks that may run after a controller is gone check a weak token first.
 */
#include "host/uikit/NavigationController.h"

#include <algorithm>

#include "host/foundation/Log.h"
#include "host/graphics2d/Canvas.h"

namespace host::uikit {
namespace {

// A controller's root view that lays its owner's subviews out when resized.
class NcContainerView : public View {
 public:
  explicit NcContainerView(std::function<void()> onLayout) : onLayout_(std::move(onLayout)) {}
  void layoutSubviews() override {
    if (onLayout_) onLayout_();
  }

 private:
  std::function<void()> onLayout_;
};

constexpr uint32_t kBarTint = 0xFF1C7CF4;

}  // namespace

// ---- NavigationBar ----

NavigationBar::NavigationBar(Rect frame) : View(frame) {
  setBackgroundColor(0xFFF7F7F7);
  title_ = std::make_shared<Label>();
  title_->setFont("DejaVu Sans", 17, true);
  title_->setTextAlignment(cg::TextAlignment::Center);
  addSubview(title_);
}

// The button gets an empty frame here; layoutSubviews gives it its place.
std::shared_ptr<Button> NavigationBar::makeButton(const BarButtonItem& item) {
  auto button = std::make_shared<Button>(Rect{}, item.title);
  button->setFont(17, item.bold);
  button->setTitleColor(kBarTint);
  button->setAction(item.action);
  return button;
}

void NavigationBar::setItem(const NavigationItem& item, const std::string& title,
                            const std::string& backTitle) {
  // The bar is rebuilt from nothing for each item. Without the removal, the last controller's
  // buttons and custom views would stay under the new ones.
  for (auto* b : {&back_, &left_, &right_})
    if (*b) (*b)->removeFromSuperview(), b->reset();
  for (auto* v : {&leftCustom_, &rightCustom_})
    if (*v) (*v)->removeFromSuperview(), v->reset();
  title_->setText(item.title.empty() ? title : item.title);
  // A left item takes the place of the back button, even when there is a controller to go back to.
  // An empty backTitle, as the root has, also means no back button.
  if (item.leftBarButtonItem) {
    if (item.leftBarButtonItem->customView)
      leftCustom_ = item.leftBarButtonItem->customView;
    else
      left_ = makeButton(*item.leftBarButtonItem);
  } else if (!backTitle.empty() && !item.hidesBackButton) {
    back_ = std::make_shared<Button>(Rect{}, "\u2039 " + backTitle);
    back_->setTitleColor(kBarTint);
    back_->setName("BackButton");
    back_->setAccessibilityLabel(backTitle);  // what it reads without the arrow
    // The bar may go with its controller during the action: the action runs on a copy.
    back_->setAction([this] {
      auto action = backAction_;
      if (action) action();
    });
  }
  if (item.rightBarButtonItem) {
    if (item.rightBarButtonItem->customView)
      rightCustom_ = item.rightBarButtonItem->customView;
    else
      right_ = makeButton(*item.rightBarButtonItem);
  }
  // The casts give the list one common type. At most one view on each side is set by now, so
  // nothing overlaps when they are placed.
  for (auto v : {std::static_pointer_cast<View>(back_), std::static_pointer_cast<View>(left_),
                 std::static_pointer_cast<View>(right_), leftCustom_, rightCustom_})
    if (v) addSubview(v);
  layoutSubviews();
  setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
  const Rect f = frame();
  // Each side gets 30% of the width up to 100 points: a bar of 320 has sides of 96 and a title of
  // 128. Equal sides keep the title centred on the bar.
  const double side = std::min(100.0, f.width * 0.3);
  title_->setFrame({side, 0, std::max(0.0, f.width - 2 * side), f.height});
  auto placeLeft = [&](const std::shared_ptr<View>& v) {
    if (!v) return;
    const Rect r = v->frame();
    // A button fills its whole side, which gives it a large area to tap. Other custom views keep
    // their size and are centred vertically, so they must come with a size.
    if (std::dynamic_pointer_cast<Button>(v))
      v->setFrame({6, 0, side - 6, f.height});
    else
      v->setFrame({8, (f.height - r.height) / 2, r.width, r.height});
  };
  auto placeRight = [&](const std::shared_ptr<View>& v) {
    if (!v) return;
    const Rect r = v->frame();
    if (std::dynamic_pointer_cast<Button>(v))
      v->setFrame({f.width - side, 0, side - 6, f.height});
    else
      v->setFrame({f.width - 8 - r.width, (f.height - r.height) / 2, r.width, r.height});
  };
  placeLeft(back_);
  placeLeft(left_);
  placeLeft(leftCustom_);
  placeRight(right_);
  placeRight(rightCustom_);
}

void NavigationBar::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  // Divides by the canvas scale to keep the line thin: at a scale of 2 it is half a point high.
  const double line = 1 / canvas.scale();
  canvas.fillRect({0, b.height - line, b.width, line}, cg::colorFromARGB(0xFFB2B2B2));
}

// ---- NavigationController ----

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  NavigationController* self = this;
  // The container and bar can be held elsewhere and outlive this controller. Their callbacks keep
  // a plain pointer with this weak token, and do nothing once the token is gone.
  std::weak_ptr<bool> alive = alive_;
  auto container = std::make_shared<NcContainerView>([self, alive] {
    if (alive.lock()) self->layout();
  });
  container->setName("NavigationControllerView");
  container->setBackgroundColor(0xFFFFFFFF);
  container->setClipsToBounds(true);
  setView(container);
  content_ = std::make_shared<View>();
  content_->setName("NavigationTransitionView");
  bar_ = std::make_shared<NavigationBar>();
  container->addSubview(content_);
  container->addSubview(bar_);
  bar_->setBackAction([self, alive] {
    if (alive.lock()) self->popViewController(true);
  });
  // Comes last because setViewControllers lays out and fills the container, content view and bar
  // made above.
  if (root) setViewControllers({std::move(root)});
}

NavigationController::~NavigationController() {
  *alive_ = false;
  for (auto& c : stack_)
    if (c->navigation_ == this) c->navigation_ = nullptr;
}

Rect NavigationController::contentFrame() const {
  const Rect b = view()->bounds();
  const double top = bar_->isHidden() ? 0 : NavigationBar::kHeight;
  return {0, top, b.width, std::max(0.0, b.height - top)};
}

void NavigationController::layout() {
  const Rect b = view()->bounds();
  bar_->setFrame({0, 0, b.width, NavigationBar::kHeight});
  const Rect c = contentFrame();
  content_->setFrame(c);
  // The frames are in the content view's own space, so they start at 0 whether or not the bar is
  // hidden.
  for (auto& sub : content_->subviews()) sub->setFrame({0, 0, c.width, c.height});
}

void NavigationController::setNavigationBarHidden(bool hidden) {
  bar_->setHidden(hidden);
  layout();
}

std::string NavigationController::backTitle() const {
  // With only a root there is nothing to go back to, and the empty title makes setItem leave the
  // back button out.
  if (stack_.size() < 2) return {};
  const ViewController& below = *stack_[stack_.size() - 2];
  if (!below.navigationItem.backButtonTitle.empty()) return below.navigationItem.backButtonTitle;
  // The title comes from the controller one below the top: its back button title, then its item's
  // title, then its own title, then "Back".
  const std::string& t = below.navigationItem.title.empty() ? below.title : below.navigationItem.title;
  return t.empty() ? "Back" : t;
}

void NavigationController::updateBar() {
  // The titles are copied into the bar now. A controller that changes its title later shows it
  // only after another updateBar.
  auto top = topViewController();
  if (!top) {
    bar_->setItem({}, {}, {});
    return;
  }
  bar_->setItem(top->navigationItem, top->title, backTitle());
}

void NavigationController::show(const std::shared_ptr<ViewController>& incoming,
                                const std::shared_ptr<ViewController>& outgoing, bool animated,
                                bool forward) {
  // The caller must have changed stack_ already: the bar and the end of the slide both read the
  // top controller from it. Either controller may be null.
  layout();
  const Rect c = contentFrame();
  const double w = c.width;
  std::shared_ptr<View> in = incoming ? incoming->view() : nullptr;
  std::shared_ptr<View> out = outgoing ? outgoing->view() : nullptr;
  // Runs before the view is added and before updateBar, so titles and bar items that a controller
  // sets in viewWillAppear are shown at once.
  if (incoming) incoming->viewWillAppear(animated);
  if (outgoing) outgoing->viewWillDisappear(animated);
  if (in) {
    in->setFrame({0, 0, c.width, c.height});
    content_->addSubview(in);
  }
  updateBar();
  // Weak links keep the slide from extending a controller's life; one released meanwhile is simply
  // not called.
  std::weak_ptr<ViewController> weakIn = incoming, weakOut = outgoing;
  std::weak_ptr<bool> alive = alive_;
  NavigationController* self = this;
  // After the slide: the outgoing view leaves unless it is on top again, and the
  // controllers still in this stack hear that it ended.
  auto finish = [self, alive, weakIn, weakOut, animated](bool) {
    if (!alive.lock()) return;
    auto inC = weakIn.lock();
    auto outC = weakOut.lock();
    // The outgoing view is also left alone when it has moved to another parent during the slide.
    if (outC && outC != self->topViewController() && outC->view() &&
        outC->view()->superview() == self->content_.get())
      outC->view()->removeFromSuperview();
    // The outgoing controller is either still in this stack, covered by a push, or popped and in
    // none. One that has joined another navigation controller is not told from here.
    if (outC && outC->navigation_ == self)
      outC->viewDidDisappear(animated);
    else if (outC && !outC->navigation_)
      outC->viewDidDisappear(animated);
    // When a second push or pop comes before the slide ends, the first incoming controller is no
    // longer on top and never hears that it appeared.
    if (inC && inC->navigation_ == self && inC == self->topViewController()) inC->viewDidAppear(animated);
  };
  // Without a slide everything ends before show returns, so the did calls follow the will calls
  // directly.
  if (!animated || !in) {
    finish(true);
    return;
  }
  const Point mid{w / 2, c.height / 2};
  // With a width of 320, a push brings the new centre from 480 to 160 while the old one drifts
  // from 160 to 64. A pop runs the other way: in from 64, out to 480.
  in->setCenter({forward ? mid.x + w : mid.x - w * 0.3, mid.y});
  // Adding the incoming view placed it above the outgoing one. On a pop the outgoing view must lie
  // on top, so that it uncovers the other as it leaves.
  if (!forward && out) content_->bringSubviewToFront(out.get());
  // A count rather than a flag, because a new slide can start before the last one has ended.
  ++sliding_;
  in->animateCenter(mid, kSlideSeconds, [self, alive, finish](bool finished) {
    // Lowered before finish, so the count no longer includes this slide when viewDidAppear runs.
    if (auto a = alive.lock()) --self->sliding_;
    finish(finished);
  });
  if (out) out->animateCenter({forward ? mid.x - w * 0.3 : mid.x + w, mid.y}, kSlideSeconds, nullptr);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  // Each controller has one view and one link to its stack, so it can stand on the stack only
  // once.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    ZLOG_WARN("NavigationController: a controller already on the stack is not pushed again");
    return;
  }
  if (!controller->view()) controller->setView(std::make_shared<View>());
  // Read before the push, while the top is still the controller to be covered.
  std::shared_ptr<ViewController> outgoing = topViewController();
  controller->navigation_ = this;
  stack_.push_back(controller);
  show(controller, outgoing, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.size() < 2) return nullptr;
  std::shared_ptr<ViewController> outgoing = stack_.back();
  // Taken off and unlinked before show, so that the top is the controller to reveal and the popped
  // one counts as being in no stack when the slide ends.
  stack_.pop_back();
  outgoing->navigation_ = nullptr;
  show(topViewController(), outgoing, animated, false);
  return outgoing;
}

void NavigationController::popToRootViewController(bool animated) {
  if (stack_.size() < 2) return;
  std::shared_ptr<ViewController> outgoing = stack_.back();
  for (size_t i = 1; i < stack_.size(); ++i) {
    stack_[i]->navigation_ = nullptr;
    // From a stack of A, B, C, D only D slides away over A. B and C get no disappear calls, and
    // their views are taken out in case an unfinished slide still shows them.
    if (stack_[i] != outgoing && stack_[i]->view()) stack_[i]->view()->removeFromSuperview();
  }
  stack_.resize(1);
  show(topViewController(), outgoing, animated, false);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  for (auto& c : stack_) {
    // The replaced controllers are dropped without disappear calls, as show is given no outgoing
    // one below.
    c->navigation_ = nullptr;
    if (c->view()) c->view()->removeFromSuperview();
  }
  stack_.clear();
  for (auto& c : controllers) {
    // Nulls and repeats are skipped: A, null, A, B becomes the stack A, B, with B shown.
    if (!c || std::find(stack_.begin(), stack_.end(), c) != stack_.end()) continue;
    if (!c->view()) c->setView(std::make_shared<View>());
    c->navigation_ = this;
    stack_.push_back(c);
  }
  show(topViewController(), nullptr, false, true);
}

// ---- TabBar ----

TabBar::TabBar(Rect frame) : View(frame) { setBackgroundColor(0xFFF7F7F7); }

void TabBar::setItems(std::vector<TabBarItem> items) {
  items_ = std::move(items);
  // A selection still in range is kept; otherwise it falls back to the first tab, or to -1 with no
  // tabs. The cast keeps -1 from turning into a huge unsigned number in the comparison.
  if (selected_ >= static_cast<int>(items_.size())) selected_ = items_.empty() ? -1 : 0;
  setNeedsDisplay();
}

void TabBar::setBadgeValue(size_t index, std::string value) {
  if (index >= items_.size()) return;
  items_[index].badgeValue = std::move(value);
  setNeedsDisplay();
}

void TabBar::setSelectedIndex(int index) {
  // -1 is allowed and means that no tab is marked. The tap action does not run from here.
  if (index < -1 || index >= static_cast<int>(items_.size())) return;
  selected_ = index;
  setNeedsDisplay();
}

std::optional<Point> TabBar::pointForAccessibilityLabel(const std::string& text) const {
  if (auto p = View::pointForAccessibilityLabel(text)) return p;
  const Rect b = bounds();
  for (size_t i = 0; i < items_.size(); ++i)
    if (!text.empty() && items_[i].title == text) {
      // The titles are drawn rather than being views, so the base class cannot find them. The
      // answer is the middle of the tab: in a bar of 320 with 4 tabs, index 2 gives 2.5 * 80 =
      // 200.
      const double w = b.width / items_.size();
      return Point{b.x + w * (i + 0.5), b.y + b.height / 2};
    }
  return std::nullopt;
}

int TabBar::indexAt(Point p) const {
  const Rect b = bounds();
  if (items_.empty() || !b.contains(p)) return -1;
  const int i = static_cast<int>((p.x - b.x) / (b.width / items_.size()));
  // The clamp keeps rounding at the right edge from giving an index past the last tab.
  return std::clamp(i, 0, static_cast<int>(items_.size()) - 1);
}

void TabBar::touchEnded(Point p, bool inside) {
  if (!inside) return;
  const int i = indexAt(p);
  if (i < 0 || !tapped_) return;
  // Runs on a copy, since the action may replace or clear tapped_ while it runs. The mark does not
  // move here; the owner does that through setSelectedIndex.
  auto action = tapped_;
  action(i);
}

void TabBar::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  const double line = 1 / canvas.scale();
  canvas.fillRect({0, 0, b.width, line}, cg::colorFromARGB(0xFFB2B2B2));
  if (items_.empty()) return;
  const double w = b.width / items_.size();
  cg::TextStyle titleStyle;
  titleStyle.size = 10;
  titleStyle.alignment = cg::TextAlignment::Center;
  cg::TextStyle badgeStyle;
  badgeStyle.size = 12;
  badgeStyle.bold = true;
  badgeStyle.alignment = cg::TextAlignment::Center;
  for (size_t i = 0; i < items_.size(); ++i) {
    const TabBarItem& item = items_[i];
    const bool on = static_cast<int>(i) == selected_;
    const cg::Color tint = cg::colorFromARGB(on ? kBarTint : 0xFF929292);
    const double x = w * i;
    const cg::Rect icon{x + (w - 30) / 2, 4, 30, 30};
    if (item.image) {
      canvas.drawImage(*item.image, icon, cg::ImageFit::AspectFit);
    } else {
      // Without a picture the tab shows a plain mark in its tint.
      canvas.fillRoundedRect({icon.x + 5, icon.y + 5, 20, 20}, 5, tint);
    }
    canvas.drawText(item.title, titleStyle, {x + 2, 35, w - 4, 13}, tint);
    if (!item.badgeValue.empty()) {
      const cg::TextSize need = cg::measureText(item.badgeValue, badgeStyle, 0);
      // The least width equals the height of 18, so a short badge is a circle. A text 12 wide
      // gives a badge of 22, which starts 8 points inside the icon's right edge.
      const double bw = std::max(18.0, need.width + 10);
      const cg::Rect badge{icon.x + icon.width - 8, 1, bw, 18};
      canvas.fillRoundedRect(badge, 9, cg::colorFromARGB(0xFFFF3B30));
      canvas.drawText(item.badgeValue, badgeStyle,
                      {badge.x, badge.y + (18 - need.height) / 2, bw, need.height},
                      cg::colorFromARGB(0xFFFFFFFF));
    }
  }
}

// ---- TabBarController ----

TabBarController::TabBarController() {
  TabBarController* self = this;
  std::weak_ptr<bool> alive = alive_;
  auto container = std::make_shared<NcContainerView>([self, alive] {
    if (alive.lock()) self->layout();
  });
  container->setName("TabBarControllerView");
  container->setBackgroundColor(0xFFFFFFFF);
  setView(container);
  content_ = std::make_shared<View>();
  bar_ = std::make_shared<TabBar>();
  container->addSubview(content_);
  container->addSubview(bar_);
  // This action carries no token; the destructor takes it off the bar instead.
  bar_->setTapAction([self](int i) { self->tapTab(i); });
}

TabBarController::~TabBarController() {
  // The views may outlive this controller (held elsewhere): they reach it no more.
  *alive_ = false;
  bar_->setTapAction(nullptr);
  for (auto& c : controllers_)
    if (c->tabBar_ == this) c->tabBar_ = nullptr;
}

void TabBarController::layout() {
  const Rect b = view()->bounds();
  bar_->setFrame({0, b.height - TabBar::kHeight, b.width, TabBar::kHeight});
  content_->setFrame({0, 0, b.width, std::max(0.0, b.height - TabBar::kHeight)});
  for (auto& sub : content_->subviews()) sub->setFrame(content_->bounds());
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  for (auto& c : controllers_) {
    c->tabBar_ = nullptr;
    if (c->view()) c->view()->removeFromSuperview();
  }
  controllers_.clear();
  std::vector<TabBarItem> items;
  for (auto& c : controllers) {
    if (!c) continue;
    if (!c->view()) c->setView(std::make_shared<View>());
    c->tabBar_ = this;
    items.push_back(c->tabBarItem);
    // The fallback title goes into the bar's copy only, and the controller's own item stays as it
    // was.
    if (items.back().title.empty()) items.back().title = c->title;
    controllers_.push_back(c);
  }
  bar_->setItems(std::move(items));
  // With no selection, setSelectedIndex neither refuses index 0 as already chosen nor tells an old
  // controller that it disappears. The bar needs its items first, because it refuses an index out
  // of range.
  selected_ = -1;
  setSelectedIndex(controllers_.empty() ? -1 : 0);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ >= 0 && selected_ < static_cast<int>(controllers_.size()) ? controllers_[selected_]
                                                                             : nullptr;
}

void TabBarController::setSelectedIndex(int index) {
  // Choosing the current tab again does nothing, so its controller gets no second round of appear
  // calls. A selection cannot be cleared through here either.
  if (index < 0 || index >= static_cast<int>(controllers_.size()) || index == selected_) return;
  std::shared_ptr<ViewController> old = selectedViewController();
  std::shared_ptr<ViewController> now = controllers_[index];
  if (old) old->viewWillDisappear(false);
  now->viewWillAppear(false);
  if (old && old->view()) old->view()->removeFromSuperview();
  // Set after both will calls, during which selectedViewController still gives the old controller.
  selected_ = index;
  layout();
  now->view()->setFrame(content_->bounds());
  content_->addSubview(now->view());
  bar_->setSelectedIndex(index);
  if (old) old->viewDidDisappear(false);
  now->viewDidAppear(false);
}

void TabBarController::setBadgeValue(size_t index, std::string value) {
  if (index >= controllers_.size()) return;
  // Kept on the controller as well as in the bar, so the badge is still there when
  // setViewControllers builds the items again. The value is copied here before it is moved below.
  controllers_[index]->tabBarItem.badgeValue = value;
  bar_->setBadgeValue(index, std::move(value));
}

void TabBarController::tapTab(int index) {
  if (index < 0 || index >= static_cast<int>(controllers_.size())) return;
  // Holding the target keeps it alive even if the delegate replaces the tabs during its calls.
  std::shared_ptr<ViewController> target = controllers_[index];
  auto d = delegate_.lock();
  if (d && !d->shouldSelectViewController(*this, *target)) return;
  setSelectedIndex(index);
  // The delegate also hears of a tap on the tab already selected, though setSelectedIndex changes
  // nothing then. Selecting from code does not go through the delegate.
  if (d) d->didSelectViewController(*this, *target);
}

}  // namespace host::uikit
