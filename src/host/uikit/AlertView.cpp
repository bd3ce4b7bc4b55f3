/*
 * Keeps the shown alerts in a process-wide list and builds the views that picture them. The list
 * shares ownership, so a shown alert lives on when its caller lets go of it, and an alert must
 * itself be held by a shared_ptr before show. A tap runs from the button's action through
 * tapButton to dismissWithClickedButtonIndex, which clears the shown state and then calls the
 * delegate. The views are built when overlayView is asked for them and dropped when the alert ends
 * or gains a subview.
 */
#include "host/uikit/AlertView.h"

#include <algorithm>
#include <cmath>

#include "host/foundation/Log.h"
#include "host/graphics2d/TextLayout.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

namespace host::uikit {
namespace {
// Never destroyed: objects that live until the process exits (the store's module) may
// still dismiss their alert from their destructors.
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
  static auto* alerts = new std::vector<std::shared_ptr<AlertView>>();
  return *alerts;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     std::string cancelButton, std::vector<std::string> otherButtons)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  // Without a cancel text, index 0 is the first of the other buttons. hasCancel_ keeps the two
  // cases apart when the overlay orders the buttons and picks the bold one.
  hasCancel_ = !cancelButton.empty();
  if (hasCancel_) buttons_.push_back(std::move(cancelButton));
  for (auto& b : otherButtons) buttons_.push_back(std::move(b));
}

void AlertView::show() {
  // A second show while the alert is up would put it in the list twice.
  if (visible_) return;
  visible_ = true;
  shownAlerts().push_back(shared_from_this());
  // The texts are data: logged as texts, with control characters taken out.
  ZLOG_INFO("alert: \"%s\" - \"%s\"", cg::drawableText(title_, false).c_str(),
            cg::drawableText(message_, false).c_str());
  invalidateWholeScreen();
  // The platform tells the delegate once the alert has come on screen, not from show.
  std::weak_ptr<AlertView> weak = weak_from_this();
  RunLoop::main().performAfterDelay(Duration(0), [weak] {
    auto alert = weak.lock();
    // An alert dismissed before this pass is not reported. One dismissed and shown again before it
    // has two calls queued; the first sets presented_, and the second stops here.
    if (!alert || !alert->visible_ || alert->presented_) return;
    alert->presented_ = true;
    if (alert->delegate_) alert->delegate_->didPresentAlertView(*alert);
  });
}

void AlertView::addSubview(std::shared_ptr<View> view) {
  if (!view) return;
  extras_.push_back(std::move(view));
  overlay_.reset();  // made again with the new view
  invalidateWholeScreen();
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool /*animated*/) {
  // The list may hold the last reference, so this one keeps the object alive until the delegate
  // has returned.
  std::shared_ptr<AlertView> keep = shared_from_this();
  auto& alerts = shownAlerts();
  alerts.erase(std::remove(alerts.begin(), alerts.end(), keep), alerts.end());
  // The state is cleared before the delegate is called, so the callback finds the alert down and
  // can show it again. The index is handed on as given; the range check is in tapButton.
  visible_ = false;
  presented_ = false;
  overlay_.reset();
  buttonViews_.clear();
  invalidateWholeScreen();
  if (delegate_) delegate_->alertViewClickedButtonAtIndex(*this, buttonIndex);
}

bool AlertView::tapButton(int buttonIndex) {
  if (!visible_ || buttonIndex < 0 || buttonIndex >= static_cast<int>(buttons_.size())) return false;
  dismissWithClickedButtonIndex(buttonIndex, true);
  return true;
}

namespace {

// The modal backdrop: every touch that reaches it ends here.
class AlertBackdropView : public View {
 public:
  using View::View;
  bool takesTouches() const override { return true; }
};

constexpr double kAlertWidth = 270;
constexpr double kAlertButtonHeight = 44;
constexpr uint32_t kAlertSeparator = 0xFFC8C7CC;

}  // namespace

std::vector<std::shared_ptr<View>> AlertView::buttonViews() const { return buttonViews_; }

// Lays the box out from the top down, as each part's place depends on the heights above it: title,
// message, then buttons. The box can be centred only once its full height is known. The result is
// reused until the bounds change or overlay_ is reset.
std::shared_ptr<View> AlertView::overlayView(Rect screen) {
  if (overlay_ && overlayScreen_ == screen) return overlay_;
  overlayScreen_ = screen;
  buttonViews_.clear();
  auto backdrop = std::make_shared<AlertBackdropView>(Rect{0, 0, screen.width, screen.height});
  backdrop->setName("AlertBackdrop");
  backdrop->setBackgroundColor(0x66000000);

  // Leaves 16 points on each side of the texts: 270 - 32 = 238.
  const double inner = kAlertWidth - 32;
  auto title = std::make_shared<Label>(Rect{16, 20, inner, 0}, title_);
  title->setFont("DejaVu Sans", 17, true);
  title->setTextAlignment(cg::TextAlignment::Center);
  title->setLineBreakMode(cg::LineBreakMode::WordWrap);
  title->setNumberOfLines(0);
  const double titleHeight = title_.empty() ? 0 : title->sizeThatFits(inner).height;
  title->setFrame({16, 20, inner, titleHeight});

  auto message = std::make_shared<Label>(Rect{}, message_);
  message->setFont("DejaVu Sans", 13, false);
  message->setTextAlignment(cg::TextAlignment::Center);
  message->setLineBreakMode(cg::LineBreakMode::WordWrap);
  message->setNumberOfLines(0);
  const size_t count = buttons_.size();
  const bool sideBySide = count == 2;
  const double buttonsHeight = count == 0 ? 0 : kAlertButtonHeight * (sideBySide ? 1 : static_cast<double>(count));
  // The message gets what the screen leaves; longer texts end with an ellipsis.
  const double messageTop = 20 + titleHeight + (titleHeight > 0 ? 4 : 0);
  // With a screen 480 high, a title 20 high and two buttons, messageTop is 44 and the room is 480
  // - 40 - 44 - 20 - 44 = 332. On a very low screen it stops at 0 instead of going negative.
  const double room = std::max(0.0, screen.height - 40 - messageTop - 20 - buttonsHeight);
  double messageHeight = message_.empty() ? 0 : std::min(message->sizeThatFits(inner).height, room);
  if (messageHeight < message->sizeThatFits(inner).height) message->setLineBreakMode(cg::LineBreakMode::TruncateTail);
  message->setFrame({16, messageTop, inner, messageHeight});

  const double textBottom = messageTop + messageHeight + 20;
  const double boxHeight = textBottom + buttonsHeight;
  // Rounding starts the box on a whole point: a screen 375 wide gives 52.5, which becomes 53.
  auto box = std::make_shared<View>(Rect{std::round((screen.width - kAlertWidth) / 2),
                                         std::round((screen.height - boxHeight) / 2), kAlertWidth, boxHeight});
  box->setName("AlertBox");
  box->setBackgroundColor(0xFFF7F7F7);
  box->setCornerRadius(12);
  box->setClipsToBounds(true);
  box->addSubview(title);
  box->addSubview(message);
  for (const auto& extra : extras_) box->addSubview(extra);

  // The order on screen: the cancel button left of the other, or last of a stack.
  std::vector<int> order;
  for (size_t i = 0; i < count; ++i) order.push_back(static_cast<int>(i));
  // Three buttons go from 0, 1, 2 to 1, 2, 0, which puts cancel in the lowest slot. Two keep their
  // order, so cancel is on the left.
  if (count > 2 && hasCancel_) std::rotate(order.begin(), order.begin() + 1, order.end());
  // Sized beforehand because the loop goes by slot but files each view under its button index;
  // after the rotation, slot 0 fills entry 1.
  buttonViews_.resize(count);
  std::weak_ptr<AlertView> weak = weak_from_this();
  for (size_t slot = 0; slot < count; ++slot) {
    const int index = order[slot];
    // Side by side, slot 1 starts at x = 135 and is 135 wide; in a stack, each slot lies 44 points
    // below the one before.
    Rect frame = sideBySide ? Rect{slot * kAlertWidth / 2, textBottom, kAlertWidth / 2, kAlertButtonHeight}
                            : Rect{0, textBottom + slot * kAlertButtonHeight, kAlertWidth, kAlertButtonHeight};
    auto line = std::make_shared<View>(Rect{frame.x, frame.y, frame.width, 0.5});
    line->setBackgroundColor(kAlertSeparator);
    box->addSubview(line);
    if (sideBySide && slot == 1) {
      auto divider = std::make_shared<View>(Rect{frame.x, frame.y, 0.5, frame.height});
      divider->setBackgroundColor(kAlertSeparator);
      box->addSubview(divider);
    }
    auto button = std::make_shared<Button>(frame, buttons_[static_cast<size_t>(index)]);
    button->setName("AlertButton");
    button->setTag(index);
    const bool cancel = index == 0 && hasCancel_;
    button->setFont(17, cancel);
    button->setHighlightedBackgroundColor(0x24000000);
    // The alert owns the overlay, which owns this button and its action. A strong pointer here
    // would close that ring and keep the alert from being freed while the overlay exists.
    button->setAction([weak, index] {
      if (auto alert = weak.lock()) alert->tapButton(index);
    });
    box->addSubview(button);
    buttonViews_[static_cast<size_t>(index)] = button;
  }
  backdrop->addSubview(box);
  overlay_ = backdrop;
  return overlay_;
}

// Hands out a copy, so a caller can dismiss alerts while going through it.
std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

std::shared_ptr<AlertView> AlertView::frontAlert() {
  auto& alerts = shownAlerts();
  return alerts.empty() ? nullptr : alerts.back();
}

void AlertView::resetForTesting() {
  // Others may still hold these alerts, so each is put back to its unshown state before the list
  // lets go. A presentation call still queued then finds visible_ false and tells no one.
  for (auto& a : shownAlerts()) {
    a->visible_ = false;
    a->presented_ = false;
    a->overlay_.reset();
    a->buttonViews_.clear();
  }
  invalidateWholeScreen();
  shownAlerts().clear();
}

}  // namespace host::uikit
