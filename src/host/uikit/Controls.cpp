/*
 * Implements small controls that follow one pattern: a setter validates and stores a value and
 * asks for a redraw, and draw() paints from what is stored. Value-changed actions run from
 * touchEnded, after the setter, so setting a value from code doesn't notify anyone. The toolbar
 * differs: it turns its items into subviews and gives each an equal slot.
 */
#include "host/uikit/Controls.h"

#include <algorithm>
#include <cmath>

#include "host/graphics2d/Canvas.h"

namespace host::uikit {
namespace {

void ctRunAction(const std::function<void()>& action) {
  // The action may free the control: it runs on a copy, and last.
  if (!action) return;
  // The copy keeps the callable alive even if the action replaces or destroys the one stored in
  // the control.
  auto copy = action;
  copy();
}

}  // namespace

// ---- Switch ----

Switch::Switch(Point origin) : View({origin.x, origin.y, 51, 31}) {}

void Switch::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
}

void Switch::touchEnded(Point, bool inside) {
  if (!inside) return;
  setOn(!on_);
  ctRunAction(changed_);
}

void Switch::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  // A larger frame doesn't stretch the switch: it stays at most 51 x 31, at the left edge and
  // centred vertically.
  const double h = std::min(b.height, 31.0), w = std::min(b.width, 51.0);
  const cg::Rect track{0, (b.height - h) / 2, w, h};
  if (on_) {
    canvas.fillRoundedRect(track, h / 2, cg::colorFromARGB(onTintColor));
  } else {
    canvas.fillRoundedRect(track, h / 2, cg::colorFromARGB(0xFFFFFFFF));
    canvas.strokeRoundedRect(track, h / 2, 1.5, cg::colorFromARGB(0xFFE5E5EA));
  }
  const double knob = h - 4;
  // The knob keeps 2 points from the track's edge: at full size it is 27 wide and sits at x 2 when
  // off, 51 - 2 - 27 = 22 when on.
  const double x = on_ ? track.x + w - 2 - knob : track.x + 2;
  // The translucent shadow goes first, one point larger and slightly lower, so that its rim shows
  // around the white knob.
  canvas.fillEllipse({x - 0.5, track.y + 2.5, knob + 1, knob + 1}, cg::colorFromARGB(0x33000000));
  canvas.fillEllipse({x, track.y + 2, knob, knob}, cg::colorFromARGB(0xFFFFFFFF));
}

// ---- ProgressView ----

ProgressView::ProgressView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ProgressView::setProgress(double progress) {
  // NaN has to be caught before the clamp, which would let it through, and it would then never
  // equal the stored value. Infinity also becomes 0, not 1.
  progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  if (progress == progress_) return;
  progress_ = progress;
  setNeedsDisplay();
}

void ProgressView::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  const double r = b.height / 2;
  canvas.fillRoundedRect({0, 0, b.width, b.height}, r, cg::colorFromARGB(trackTintColor));
  if (progress_ > 0)
    canvas.fillRoundedRect({0, 0, b.width * progress_, b.height}, r, cg::colorFromARGB(progressTintColor));
}

// ---- PageControl ----

PageControl::PageControl(Rect frame) : View(frame) {}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  // Keeps the current page valid when pages go away: on page 4 of 5, a cut to 3 pages moves it to
  // 2. The inner max gives clamp a valid range when there are no pages, and the current page is
  // then 0.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  page = std::clamp(page, 0, std::max(0, pages_ - 1));
  if (page == current_) return;
  current_ = page;
  setNeedsDisplay();
}

// Centre of a dot, measured from the view's left edge. With 3 pages in a width of 100 the span is
// 32, so the dots lie at 34, 50 and 66.
double PageControl::dotX(int page) const {
  constexpr double kPitch = 16;
  const double span = (pages_ - 1) * kPitch;
  return bounds().width / 2 - span / 2 + page * kPitch;
}

void PageControl::touchEnded(Point p, bool inside) {
  if (!inside || pages_ < 2) return;
  const int before = current_;
  setCurrentPage(p.x - bounds().x > dotX(current_) ? current_ + 1 : current_ - 1);
  // A tap beyond the first or last page is clamped back to the same page, and the action doesn't
  // run.
  if (current_ != before) ctRunAction(changed_);
}

void PageControl::draw(cg::Canvas& canvas) {
  if (pages_ == 0 || (hidesForSinglePage && pages_ == 1)) return;
  const double cy = bounds().height / 2, d = 7;
  for (int i = 0; i < pages_; ++i)
    canvas.fillEllipse(
        {dotX(i) - d / 2, cy - d / 2, d, d},
        cg::colorFromARGB(i == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor));
}

// ---- SegmentedControl ----

SegmentedControl::SegmentedControl(std::vector<std::string> titles, Rect frame)
    : View(frame), titles_(std::move(titles)) {}

void SegmentedControl::setTitle(size_t i, std::string title) {
  if (i >= titles_.size()) return;
  titles_[i] = std::move(title);
  setNeedsDisplay();
}

void SegmentedControl::insertSegment(size_t at, std::string title) {
  // A position past the end appends.
  at = std::min(at, titles_.size());
  titles_.insert(titles_.begin() + static_cast<long>(at), std::move(title));
  // Keeps the same segment selected after the shift: with 1 selected, inserting at 0 or 1 makes it
  // 2. No selection (-1) stays as it is.
  if (selected_ >= static_cast<int>(at)) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeSegment(size_t at) {
  if (at >= titles_.size()) return;
  titles_.erase(titles_.begin() + static_cast<long>(at));
  // Removing the selected segment clears the selection without running the action; removing an
  // earlier one moves the index down, so 2 becomes 1.
  if (selected_ == static_cast<int>(at))
    selected_ = -1;
  else if (selected_ > static_cast<int>(at))
    --selected_;
  setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An index out of range is ignored, not clamped, and the selection stays.
  if (index < -1 || index >= static_cast<int>(titles_.size())) return;
  selected_ = index;
  setNeedsDisplay();
}

std::optional<Point> SegmentedControl::pointForAccessibilityLabel(const std::string& text) const {
  if (auto p = View::pointForAccessibilityLabel(text)) return p;
  const Rect b = bounds();
  for (size_t i = 0; i < titles_.size(); ++i)
    if (!text.empty() && titles_[i] == text) {
      const double w = b.width / titles_.size();
      // The centre of the first segment with that title: the second of three in a width of 300
      // gives 100 * 1.5 = 150 from the left.
      return Point{b.x + w * (i + 0.5), b.y + b.height / 2};
    }
  return std::nullopt;
}

int SegmentedControl::segmentAt(Point p) const {
  const Rect b = bounds();
  if (titles_.empty() || !b.contains(p)) return -1;
  const int i = static_cast<int>((p.x - b.x) / (b.width / titles_.size()));
  // Guards against a quotient that rounds up to the segment count at the right edge.
  return std::clamp(i, 0, static_cast<int>(titles_.size()) - 1);
}

void SegmentedControl::touchEnded(Point p, bool inside) {
  if (!inside) return;
  const int i = segmentAt(p);
  // Tapping the selected segment again changes nothing and runs no action.
  if (i < 0 || i == selected_) return;
  setSelectedSegmentIndex(i);
  ctRunAction(changed_);
}

void SegmentedControl::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  if (titles_.empty()) return;
  const cg::Color tint = cg::colorFromARGB(tintColor);
  const double w = b.width / titles_.size();
  cg::TextStyle style;
  style.size = 13;
  style.alignment = cg::TextAlignment::Center;
  canvas.save();
  // The clip keeps the selected segment's square fill inside the rounded corners. It is lifted
  // before the outline, which would otherwise be trimmed by it.
  canvas.clipToRoundedRect({0, 0, b.width, b.height}, 4);
  for (size_t i = 0; i < titles_.size(); ++i) {
    const bool on = static_cast<int>(i) == selected_;
    if (on) canvas.fillRect({w * i, 0, w, b.height}, tint);
    if (i > 0) canvas.fillRect({w * i - 0.5, 0, 1, b.height}, tint);
    const cg::TextSize need = cg::measureText(titles_[i], style, w - 8);
    canvas.drawText(titles_[i], style, {w * i + 4, (b.height - need.height) / 2, w - 8, need.height},
                    on ? cg::colorFromARGB(0xFFFFFFFF) : tint);
  }
  canvas.restore();
  canvas.strokeRoundedRect({0, 0, b.width, b.height}, 4, 1, tint);
}

// ---- Toolbar ----

Toolbar::Toolbar(Rect frame) : View(frame) { setBackgroundColor(0xFFF7F7F7); }

// Old views are detached before new ones are added, so a custom view present in both lists ends up
// attached. Title, weight and action are copied into the button: later changes to an item show
// only after another setItems. Null items take no slot.
void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  for (auto& v : views_) v->removeFromSuperview();
  views_.clear();
  items_ = std::move(items);
  for (auto& item : items_) {
    if (!item) continue;
    std::shared_ptr<View> v = item->customView;
    if (!v) {
      auto button = std::make_shared<Button>(Rect{}, item->title);
      button->setFont(17, item->bold);
      button->setAction(item->action);
      v = button;
    }
    views_.push_back(v);
    addSubview(v);
  }
  layoutSubviews();
}

void Toolbar::layoutSubviews() {
  const Rect b = bounds();
  if (views_.empty()) return;
  const double w = b.width / views_.size();
  for (size_t i = 0; i < views_.size(); ++i) {
    const auto& v = views_[i];
    // Buttons, custom ones included, fill their slot, while other views keep their size and are
    // centred: in a 400 x 44 bar with 4 views, a 30 x 20 view in the second slot lands at x 135, y
    // 12.
    if (std::dynamic_pointer_cast<Button>(v)) {
      v->setFrame({w * i, 0, w, b.height});
    } else {
      const Rect r = v->frame();
      v->setFrame({w * i + (w - r.width) / 2, (b.height - r.height) / 2, r.width, r.height});
    }
  }
}

void Toolbar::draw(cg::Canvas& canvas) {
  // A hairline along the top edge: at scale 2 it is half a point thick.
  canvas.fillRect({0, 0, bounds().width, 1 / canvas.scale()}, cg::colorFromARGB(0xFFB2B2B2));
}

}  // namespace host::uikit
