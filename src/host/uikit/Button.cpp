/*
 * Keeps a title, picture, background and title colour for each control state and paints the set
 * that state() picks from the enabled, highlighted and selected flags. Setters store a value and
 * ask for a redraw; draw() later reads it back, layering background, picture, highlight fill and
 * title. Touch handlers move the highlight first and then run the caller's actions, so an action
 * sees the state already updated. touchInside_ carries the finger's last known side from one touch
 * call to the next.
 */
#include "host/uikit/Button.h"

#include <cmath>

#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/Label.h"

#include <algorithm>

namespace host::uikit {

Button::Button(Rect frame, std::string title) : View(frame) {
  titles_[0] = std::move(title);
  style_.alignment = cg::TextAlignment::Center;
  style_.lineBreak = cg::LineBreakMode::TruncateMiddle;
  style_.numberOfLines = 1;
}

void Button::setTitle(std::string title, ControlState state) {
  titles_[static_cast<int>(state)] = std::move(title);
  setNeedsDisplay();
}

// An empty string counts as unset, so a state can't be given a blank title while the normal one
// has text.
const std::string& Button::title(ControlState state) const {
  const std::string& own = titles_[static_cast<int>(state)];
  return own.empty() ? titles_[0] : own;
}

void Button::setTitleColor(uint32_t argb, ControlState state) {
  colors_[static_cast<int>(state)] = argb;
  setNeedsDisplay();
}

// No fallback here, unlike title(): each state starts with its own colour, so changing the normal
// colour leaves the highlighted one as it was.
uint32_t Button::titleColor(ControlState state) const { return colors_[static_cast<int>(state)]; }

void Button::setHighlightedBackgroundColor(uint32_t argb) {
  highlightFill_ = argb;
  setNeedsDisplay();
}

void Button::setFont(double size, bool bold) {
  style_.size = size;
  style_.bold = bold;
  setNeedsDisplay();
}

void Button::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Without this, a button disabled under a finger would show as highlighted once enabled again.
  if (!enabled) highlighted_ = false;
  setNeedsDisplay();
}

// Disabled beats highlighted, which beats selected: a selected button under a finger reports
// Highlighted and goes back to Selected on release.
ControlState Button::state() const {
  if (!enabled_) return ControlState::Disabled;
  if (highlighted_) return ControlState::Highlighted;
  return selected_ ? ControlState::Selected : ControlState::Normal;
}

void Button::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setNeedsDisplay();
}

void Button::setImage(std::shared_ptr<cg::Image> image, ControlState state) {
  images_[static_cast<int>(state)] = std::move(image);
  setNeedsDisplay();
}

const std::shared_ptr<cg::Image>& Button::image(ControlState state) const {
  const auto& own = images_[static_cast<int>(state)];
  return own ? own : images_[0];
}

void Button::setFontNamed(const std::string& name, double size) {
  // Three fields are copied rather than the whole style, which would reset the alignment, line
  // limit and line breaking set elsewhere.
  const cg::TextStyle named = fontNamed(name, size);
  style_.family = named.family;
  style_.size = named.size;
  style_.bold = named.bold;
  setNeedsDisplay();
}

void Button::setHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  setNeedsDisplay();
}

std::optional<Point> Button::pointForAccessibilityLabel(const std::string& text) const {
  if (auto p = View::pointForAccessibilityLabel(text)) return p;
  // The title answers only while the button has no accessibility label of its own, and it is the
  // title of the current state that must match.
  if (!accessibilityLabel().empty() || text.empty() || title(state()) != text) return std::nullopt;
  const Rect b = bounds();
  return Point{b.x + b.width / 2, b.y + b.height / 2};
}

void Button::touchBegan(Point) {
  // Set before any move arrives, so a first move inside the button isn't taken for a drag back
  // onto it.
  touchInside_ = true;
  setHighlighted(enabled_);
  sendTouchDown();
}

void Button::touchMoved(Point, bool inside) {
  setHighlighted(enabled_ && inside);
  // Moves that stay on the same side stop here; the drag actions run once per crossing of the
  // edge.
  if (inside == touchInside_) return;
  touchInside_ = inside;
  // Highlighted again before the drag-enter action runs: it may look at the highlight.
  std::function<void()> act = inside ? dragEnterAction_ : dragExitAction_;
  if (enabled_ && act) act();
}
void Button::touchCancelled() { setHighlighted(false); }

void Button::touchEnded(Point, bool inside) {
  setHighlighted(false);
  if (!enabled_ || !inside || !action_) return;
  // The action may remove and free this button: it runs on a copy, and last.
  auto action = action_;
  action();
}

void Button::setTitleLines(int lines, cg::LineBreakMode mode) {
  style_.numberOfLines = lines;
  style_.lineBreak = mode;
  setNeedsDisplay();
}

void Button::setBackgroundImage(std::shared_ptr<cg::Image> image, ControlState state) {
  backgrounds_[static_cast<int>(state)] = std::move(image);
  setNeedsDisplay();
}

const std::shared_ptr<cg::Image>& Button::backgroundImage(ControlState state) const {
  const auto& own = backgrounds_[static_cast<int>(state)];
  return own ? own : backgrounds_[0];
}

void Button::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  const ControlState s = state();
  if (const auto& image = backgroundImage(s))
    canvas.drawImage(*image, {0, 0, b.width, b.height}, cg::ImageFit::ScaleToFill);
  if (const auto& picture = image(s)) {
    // Never enlarges: a 200 x 50 picture in a 100 x 40 button gets min(1, 0.5, 0.8) = 0.5 and is
    // drawn 100 x 25 at y 7.5. The inner max keeps a zero-sized picture from dividing by zero.
    const double scale = std::min({1.0, b.width / std::max(1, picture->width()), b.height / std::max(1, picture->height())});
    const double w = picture->width() * scale, h = picture->height() * scale;
    canvas.drawImage(*picture, {(b.width - w) / 2, (b.height - h) / 2, w, h}, cg::ImageFit::ScaleToFill);
  }
  // The shift leaves the alpha byte; a fully transparent fill is skipped.
  if (s == ControlState::Highlighted && (highlightFill_ >> 24))
    canvas.fillRoundedRect({0, 0, b.width, b.height}, cornerRadius(), cg::colorFromARGB(highlightFill_));
  const std::string& text = title(s);
  const EdgeInsets& in = contentInsets_;
  const double boxW = std::max(0.0, b.width - in.left - in.right), boxH = b.height - in.top - in.bottom;
  const cg::TextSize need = cg::measureText(text, style_, boxW);
  // Text taller than the box is cut to it, and shorter text is centred: with height 44, insets 10
  // and 4 and text 20 high, boxH is 30 and the text starts at 10 + 5 = 15.
  const double h = std::min(need.height, std::max(0.0, boxH));
  canvas.drawText(text, style_, {in.left, in.top + (boxH - h) / 2, boxW, h},
                  cg::colorFromARGB(colors_[static_cast<int>(s)]));
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  // One NaN or infinite inset makes the sum non-finite, and then the old insets stay.
  if (!std::isfinite(insets.top + insets.left + insets.bottom + insets.right)) return;
  contentInsets_ = insets;
  setNeedsDisplay();
}

}  // namespace host::uikit
