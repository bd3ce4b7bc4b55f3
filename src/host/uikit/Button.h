#pragma once
// A button: a title (and colours) per state, highlighted while a finger is down on it and
// inside, a dimmed look when disabled, and its action on a touch that ends inside.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/graphics2d/TextLayout.h"
#include "host/uikit/View.h"

namespace host::uikit {

// Selected is a lasting state of the button (a chosen tab, a ticked choice); a finger down
// on it shows Highlighted.
enum class ControlState { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 3 };

class Button : public View {
 public:
  explicit Button(Rect frame = {}, std::string title = {});

  // The title of a state; a state without its own shows the normal title.
  void setTitle(std::string title, ControlState state = ControlState::Normal);
  const std::string& title(ControlState state = ControlState::Normal) const;
  void setTitleColor(uint32_t argb, ControlState state = ControlState::Normal);
  uint32_t titleColor(ControlState state) const;
  // The fill behind the title while highlighted (0: none).
  void setHighlightedBackgroundColor(uint32_t argb);
  void setFont(double size, bool bold);
  // Line limit and breaking of the title (one line, truncated at the tail by default).
  void setTitleLines(int lines, cg::LineBreakMode mode);
  // A picture drawn under the title, filling the button; a state without its own shows
  // the normal one.
  void setBackgroundImage(std::shared_ptr<cg::Image> image, ControlState state = ControlState::Normal);
  const std::shared_ptr<cg::Image>& backgroundImage(ControlState state = ControlState::Normal) const;
  // A picture drawn over the background and under the title, centred at its own size
  // (scaled down to fit); a state without its own shows the normal one.
  void setImage(std::shared_ptr<cg::Image> image, ControlState state = ControlState::Normal);
  const std::shared_ptr<cg::Image>& image(ControlState state = ControlState::Normal) const;
  // The title's font by the platform's font name ("Arial", "Helvetica-Bold") at a size.
  void setFontNamed(const std::string& name, double size);
  const cg::TextStyle& titleStyle() const { return style_; }
  // Room kept free around the title (the platform's content edge insets): the title is
  // laid out in the bounds shrunk by them (a negative inset grows the box).
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  ControlState state() const;

  // Runs on a touch that began on the button and ended inside it (the target action).
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  // Runs as soon as a finger comes down on the enabled button (a touch-down target).
  void setTouchDownAction(std::function<void()> action) { touchDownAction_ = std::move(action); }
  // Run when a finger that came down on the enabled button is dragged off it, and when it is
  // dragged back onto it.
  void setDragExitAction(std::function<void()> action) { dragExitAction_ = std::move(action); }
  void setDragEnterAction(std::function<void()> action) { dragEnterAction_ = std::move(action); }
  // What a touch-down and a tap run, as a script or a sender-less call would.
  void sendTouchDown() {
    if (!enabled_ || !touchDownAction_) return;
    std::function<void()> act = touchDownAction_;  // a copy: the action may replace itself
    act();
  }

  bool takesTouches() const override { return enabled_; }
  void touchBegan(Point p) override;
  void touchMoved(Point p, bool inside) override;
  void touchEnded(Point p, bool inside) override;
  void touchCancelled() override;
  void draw(cg::Canvas& canvas) override;
  std::optional<Point> pointForAccessibilityLabel(const std::string& text) const override;

 private:
  void setHighlighted(bool on);
  std::string titles_[4];
  std::shared_ptr<cg::Image> backgrounds_[4], images_[4];
  uint32_t colors_[4] = {0xFF007AFF, 0xFF7FBCFF, 0xFF9E9E9E, 0xFF007AFF};
  uint32_t highlightFill_ = 0x1F000000;
  cg::TextStyle style_;
  EdgeInsets contentInsets_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool touchInside_ = false;
  std::function<void()> action_;
  std::function<void()> touchDownAction_;
  std::function<void()> dragExitAction_, dragEnterAction_;
};

}  // namespace host::uikit
