#pragma once
// Alerts: a title, a message and buttons (the cancel button is index 0, the others follow).
// Shown alerts stay in a list, front-most last, until a button is tapped (by a test, an
// input script or the window) or the program dismisses them. Both tell the delegate which
// button ended the alert.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/View.h"

namespace host::uikit {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) = 0;
  // The alert came on screen: one run-loop pass after show, while it is still shown.
  virtual void didPresentAlertView(AlertView& /*alert*/) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
 public:
  AlertView(std::string title, std::string message, AlertViewDelegate* delegate, std::string cancelButton,
            std::vector<std::string> otherButtons = {});

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  // Every button, the cancel button first when there is one.
  const std::vector<std::string>& buttons() const { return buttons_; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  void setDelegate(AlertViewDelegate* delegate) { delegate_ = delegate; }
  AlertViewDelegate* delegate() const { return delegate_; }
  bool isVisible() const { return visible_; }
  // On screen: shown, and the run loop has passed since (the delegate was told).
  bool isPresented() const { return presented_; }

  // Views of the caller's inside the alert's box, at their frames in the box (a progress
  // bar, an indicator, a label); they lie over the texts, under the buttons' touches.
  void addSubview(std::shared_ptr<View> view);
  const std::vector<std::shared_ptr<View>>& extraSubviews() const { return extras_; }

  void show();
  // Takes the alert down and tells the delegate with the index (the program's own dismissal).
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
  // The user taps a button: the same as a dismissal with its index. False when the index
  // names no button or the alert is not shown.
  bool tapButton(int buttonIndex);

  // What the alert shows over a screen of these bounds (points): a dimmed backdrop that
  // takes every touch, and the centred box with the title, the message and the buttons
  // (two side by side, cancel on the left; one or more than two stacked, cancel last;
  // the cancel button bold). Made on first use for the bounds and kept while shown.
  std::shared_ptr<View> overlayView(Rect screen);
  // The button views, in the alerts' button order (index 0 the cancel button), once made.
  std::vector<std::shared_ptr<View>> buttonViews() const;

  // The alerts on screen, oldest first.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
  static std::shared_ptr<AlertView> frontAlert();
  // Forgets every shown alert without telling anyone (tests start clean).
  static void resetForTesting();

 private:
  std::string title_;
  std::string message_;
  std::vector<std::string> buttons_;
  AlertViewDelegate* delegate_;
  int tag_ = 0;
  bool visible_ = false;
  bool presented_ = false;
  bool hasCancel_ = false;
  std::vector<std::shared_ptr<View>> extras_;
  std::shared_ptr<View> overlay_;
  Rect overlayScreen_;
  std::vector<std::shared_ptr<View>> buttonViews_;
};

}  // namespace host::uikit
