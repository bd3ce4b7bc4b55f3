/*
 * Shows rows grouped in sections by asking a data source for counts and cells and a delegate for
 * heights, and keeps cells only for the rows on screen. reloadData reads each section into
 * sections_, layoutSections turns the heights into content positions, and layoutCells fills
 * visible_ from those and returns cells that scrolled out to a pool. Inserts, deletes and section
 * reloads go through afterCountsChanged, which compares old and new positions and hands the
 * differences to a shared animation timer. While busy_ is above zero the source is being asked, so
 * a reload requested then is postponed.
 */
#include "host/uikit/TableView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/foundation/Log.h"
#include "host/graphics2d/Canvas.h"

namespace host::uikit {
namespace {

// Counts beyond these are taken as damage in the answer, not as data.
constexpr int kMaxSections = 10'000;
constexpr int kMaxRows = 1'000'000;
constexpr double kPlainHeaderHeight = 22;
constexpr double kGroupedTitleHeight = 38;
constexpr double kGroupedGap = 10;
constexpr double kRowAnimationSeconds = 0.3;
constexpr int kRowAnimationStepMs = 16;
// The 0.5 rounds to the nearest whole step: 300 / 16 is 18.75, which becomes 19 steps, so an
// animation really lasts 304 ms.
constexpr int kRowAnimationSteps = static_cast<int>(kRowAnimationSeconds * 1000 / kRowAnimationStepMs + 0.5);

// Callers pass -1 when there is no delegate, so a negative answer means "use the fallback", as do
// NaN and infinity. Zero is a valid height and hides the row. Answers above 100000 are cut to
// that.
double tvHeight(double answer, double fallback) {
  return std::isfinite(answer) && answer >= 0 ? std::min(answer, 1e5) : fallback;
}

}  // namespace

// ---- TableViewCell ----

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(0xFFFFFFFF);
  content_ = std::make_shared<View>();
  content_->setName("TableViewCellContentView");
  addSubview(content_);
  image_ = std::make_shared<ImageView>(nullptr);
  image_->setContentMode(ContentMode::ScaleAspectFit);
  content_->addSubview(image_);
  text_ = std::make_shared<Label>();
  text_->setFont("DejaVu Sans", style == TableViewCellStyle::Value2 ? 12 : 17,
                 style == TableViewCellStyle::Value2);
  if (style == TableViewCellStyle::Value2) {
    textColour_ = 0xFF4C86C6;
    text_->setTextAlignment(cg::TextAlignment::Right);
  }
  content_->addSubview(text_);
  // Default is the one style without a detail label. layoutContent uses detail_ unchecked for the
  // other three styles, so a new style that places a detail label must also create it here.
  if (style != TableViewCellStyle::Default) {
    detail_ = std::make_shared<Label>();
    detail_->setFont("DejaVu Sans", style == TableViewCellStyle::Subtitle ? 12 : 17, false);
    if (style == TableViewCellStyle::Value1) detail_->setTextAlignment(cg::TextAlignment::Right);
    if (style == TableViewCellStyle::Value2) detailColour_ = 0xFF000000;
    content_->addSubview(detail_);
  }
  applyLabelColours();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessory_ = type;
  layoutContent();
  setNeedsDisplay();
}

// Sets the colours from the present state rather than from a change, so it has to run after
// selected_ or highlighted_ has been assigned. textColour_ and detailColour_ keep the normal
// colours to return to.
void TableViewCell::applyLabelColours() {
  // A blue selection shows the labels white, as the platform does.
  const bool white = (selected_ || highlighted_) && selectionStyle == TableViewCellSelectionStyle::Blue;
  text_->setTextColor(white ? 0xFFFFFFFF : textColour_);
  if (detail_) detail_->setTextColor(white ? 0xFFFFFFFF : detailColour_);
  // The labels added to the content are highlighted with the row: those given a highlighted
  // colour show it.
  highlightLabels(*content_, selected_ || highlighted_);
}

// Walks the whole tree below the view, depth first, so labels nested in containers are reached as
// well as the cell's own two.
void TableViewCell::highlightLabels(View& view, bool on) {
  for (const auto& v : view.subviews()) {
    if (auto* label = dynamic_cast<Label*>(v.get())) label->setHighlighted(on);
    highlightLabels(*v, on);
  }
}

void TableViewCell::setSelected(bool selected, bool animated) {
  if (selected == selected_) return;
  // The opacity now on screen is saved first because stopSelectionFade sets it straight to the end
  // value. A fade then starts from what was visible: a fully selected cell goes 1, 0, back to 1
  // here, and then loses 1/19 per tick.
  const double shown = selectionOpacity_;
  selected_ = selected;
  stopSelectionFade();
  applyLabelColours();
  setNeedsDisplay();
  if (selected || !animated || shown <= 0) return;
  selectionOpacity_ = shown;
  // The fill fades; the labels take their own colours at once, as the platform's do.
  std::weak_ptr<View> self = weak_from_this();
  selectionFade_ =
      RunLoop::main().scheduleTimer(std::chrono::milliseconds(kRowAnimationStepMs), true, [self](Timer& t) {
        auto cell = std::static_pointer_cast<TableViewCell>(self.lock());
        if (!cell) {
          t.invalidate();
          return;
        }
        cell->selectionOpacity_ -= 1.0 / kRowAnimationSteps;
        // Nineteen subtractions of 1/19 may leave a tiny rounding remainder instead of zero, hence
        // the small tolerance. stopSelectionFade then sets the opacity to exactly 0.
        if (cell->selectionOpacity_ <= 1e-9) cell->stopSelectionFade();
        cell->setNeedsDisplay();
      });
}

// Ends any fade and settles the opacity on the value selected_ calls for, so selected_ must
// already hold the new state when this is called.
void TableViewCell::stopSelectionFade() {
  if (selectionFade_) selectionFade_->invalidate();
  selectionFade_.reset();
  selectionOpacity_ = selected_ ? 1 : 0;
}

void TableViewCell::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  applyLabelColours();
  setNeedsDisplay();
}

// Brings a pooled cell back to a neutral look before another row gets it. setSelected returns
// early when the cell is already deselected, even if its fill is still fading, so the fade is
// stopped separately. The alpha may be left over from a row animation.
void TableViewCell::prepareForReuse() {
  setSelected(false);
  stopSelectionFade();
  setHighlighted(false);
  setAlpha(1);
}

// Places the content by the cell's current frame, so it has to run again after the frame, image or
// accessory changes. For a 320 by 44 cell without image or accessory the text spans 15 to 305; an
// image takes a 36 point square and moves the left edge to 54, and an accessory moves the right
// edge to 287.
void TableViewCell::layoutContent() {
  const Rect f = frame();
  const double w = f.width, h = f.height;
  const bool hasAccessory = accessory_ != TableViewCellAccessoryType::None;
  const double right = w - (hasAccessory ? 33 : 15);
  content_->setFrame({0, 0, w, h});
  double left = 15;
  if (image_->image()) {
    const double side = std::max(0.0, h - 8);
    image_->setFrame({8, 4, side, side});
    image_->setHidden(false);
    left = 8 + side + 10;
  } else {
    image_->setHidden(true);
  }
  const double width = std::max(0.0, right - left);
  switch (style_) {
    case TableViewCellStyle::Default:
      text_->setFrame({left, 0, width, h});
      break;
    case TableViewCellStyle::Subtitle:
      text_->setFrame({left, h * 0.1, width, h * 0.5});
      detail_->setFrame({left, h * 0.55, width, h * 0.35});
      break;
    // The two labels overlap in the middle fifth of the width. The text keeps to the left and the
    // detail is right-aligned, so either may grow past the middle while the other is short.
    case TableViewCellStyle::Value1:
      text_->setFrame({left, 0, width * 0.6, h});
      detail_->setFrame({left + width * 0.4, 0, width * 0.6, h});
      break;
    case TableViewCellStyle::Value2:
      text_->setFrame({left, 0, width * 0.28, h});
      detail_->setFrame({left + width * 0.28 + 6, 0, width * 0.72 - 6, h});
      break;
  }
}

// Paints only the selection fill. A highlight shows at full strength at once, while a selection
// follows selectionOpacity_, which is what makes the fade visible. The corner radius is the one
// layoutCells gives rows at the ends of a group.
void TableViewCell::draw(cg::Canvas& canvas) {
  const double opacity = highlighted_ ? 1.0 : selectionOpacity_;
  if (opacity <= 0 || selectionStyle == TableViewCellSelectionStyle::None) return;
  const Rect b = bounds();
  const uint32_t fill = selectionStyle == TableViewCellSelectionStyle::Blue ? 0xFF1C7CF4 : 0xFFD9D9D9;
  cg::Color colour = cg::colorFromARGB(fill);
  colour.a *= opacity;
  canvas.fillRoundedRect({0, 0, b.width, b.height}, cornerRadius(), colour);
}

// Draws the accessory and the separator from plain lines around a centre 20 points from the right
// edge; layoutContent keeps 33 points free there so the text does not run under them.
void TableViewCell::drawOver(cg::Canvas& canvas) {
  const Rect b = bounds();
  const bool white = (selected_ || highlighted_) && selectionStyle == TableViewCellSelectionStyle::Blue;
  const double cy = b.height / 2, x = b.width - 20;
  switch (accessory_) {
    case TableViewCellAccessoryType::None:
      break;
    case TableViewCellAccessoryType::DisclosureIndicator: {
      const cg::Color c = cg::colorFromARGB(white ? 0xFFFFFFFF : 0xFFC7C7CC);
      canvas.strokeLine(x - 4, cy - 6, x + 2, cy, 2, c);
      canvas.strokeLine(x + 2, cy, x - 4, cy + 6, 2, c);
      break;
    }
    case TableViewCellAccessoryType::DetailDisclosureButton: {
      canvas.fillEllipse({x - 10, cy - 11, 22, 22}, cg::colorFromARGB(0xFF2F7CF6));
      const cg::Color c = cg::colorFromARGB(0xFFFFFFFF);
      canvas.strokeLine(x - 2, cy - 5, x + 3, cy, 2, c);
      canvas.strokeLine(x + 3, cy, x - 2, cy + 5, 2, c);
      break;
    }
    case TableViewCellAccessoryType::Checkmark: {
      const cg::Color c = cg::colorFromARGB(white ? 0xFFFFFFFF : 0xFF1C7CF4);
      canvas.strokeLine(x - 7, cy, x - 2, cy + 5, 2.5, c);
      canvas.strokeLine(x - 2, cy + 5, x + 6, cy - 6, 2.5, c);
      break;
    }
  }
  if (separator_) {
    // Dividing by the canvas scale makes the line one device pixel thick: 1 point at scale 1, 0.5
    // at scale 2. It lies inside the cell's bottom edge.
    const double line = 1 / canvas.scale();
    canvas.fillRect({separatorInset_, b.height - line, b.width - separatorInset_, line},
                    cg::colorFromARGB(separatorColor_));
  }
}

// ---- TableView ----

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == TableViewStyle::Grouped ? 0xFFEFEFF4 : 0xFFFFFFFF);
}

TableView::~TableView() {
  if (motionTimer_) motionTimer_->invalidate();
}

// Nothing is asked of the new source yet. Clearing laidOut_ makes the next layoutIfNeeded or
// layoutCells do a full reload, so a source may be set before it is ready to answer.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> source) {
  source_ = std::move(source);
  laidOut_ = false;
}

// The delegate is held twice, both times weakly: here with its table type for the row and section
// questions, and in the base class for the scrolling calls.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(std::move(delegate)));
}

// Asks for everything about one section and stores it in out, replacing what was there. The
// callers raise busy_ first, since the source or delegate may ask for a reload from inside these
// calls, and that would clear the section being filled. layoutSections has to follow, because the
// row positions written here start at zero.
void TableView::readSection(int s, Section& out) {
  auto source = source_.lock();
  auto d = tableDelegate();
  int rows = source ? source->numberOfRowsInSection(*this, s) : 0;
  if (rows < 0 || rows > kMaxRows) {
    ZLOG_WARN("TableView: section %d answered %d rows; taken as %d", s, rows, rows < 0 ? 0 : kMaxRows);
    rows = std::clamp(rows, 0, kMaxRows);
  }
  out.rows = rows;
  out.headerTitle = source ? source->titleForHeaderInSection(*this, s) : std::string();
  out.footerTitle = source ? source->titleForFooterInSection(*this, s) : std::string();
  // Views from an earlier reading leave the table before new ones are asked for. If the delegate
  // answers with the same view again, layoutSections finds it without this parent and adds it
  // back.
  if (out.headerView) out.headerView->removeFromSuperview();
  if (out.footerView) out.footerView->removeFromSuperview();
  out.headerView = d ? d->viewForHeaderInSection(*this, s) : nullptr;
  out.footerView = d ? d->viewForFooterInSection(*this, s) : nullptr;
  const bool grouped = style_ == TableViewStyle::Grouped;
  const double titleHeight = grouped ? kGroupedTitleHeight : kPlainHeaderHeight;
  // The default height is taken from the header view, then from the title, then from the gap
  // between groups. A delegate's height of zero or more takes precedence over all of these.
  const double header = out.headerView             ? out.headerView->frame().height
                        : !out.headerTitle.empty() ? titleHeight
                        : grouped                  ? kGroupedGap
                                                   : 0;
  const double footer = out.footerView             ? out.footerView->frame().height
                        : !out.footerTitle.empty() ? titleHeight
                        : grouped                  ? kGroupedGap
                                                   : 0;
  out.headerHeight = tvHeight(d ? d->heightForHeaderInSection(*this, s) : -1, header);
  out.footerHeight = tvHeight(d ? d->heightForFooterInSection(*this, s) : -1, footer);
  // There is one entry more than there are rows: the last is the end of the final row. Heights of
  // 44, 44 and 60 give 0, 44, 88, 148, so row r always ends at entry r + 1 and an empty section
  // still has a front and a back.
  out.rowTops.assign(static_cast<size_t>(rows) + 1, 0);
  double y = 0;
  for (int r = 0; r < rows; ++r) {
    out.rowTops[r] = y;
    y += tvHeight(d ? d->heightForRowAtIndexPath(*this, {s, r}) : -1, rowHeight);
  }
  out.rowTops[rows] = y;
}

// Stacks the sections from top to bottom and sets the content size. It handles freshly read
// sections and ones placed earlier alike, because the shift is measured from the present first
// entry: rows starting at 0 that belong at 48 move by 48, rows already at 200 that belong at 244
// move by 44. Running it twice changes nothing.
void TableView::layoutSections() {
  double y = style_ == TableViewStyle::Grouped ? kGroupedGap : 0;
  const double w = frame().width;
  for (Section& sec : sections_) {
    sec.top = y;
    const double rowsTop = y + sec.headerHeight;
    // rowTops are relative to the first row until here; they become content positions.
    const double shift = rowsTop - sec.rowTops[0];
    for (double& t : sec.rowTops) t += shift;
    if (sec.headerView) {
      sec.headerView->setFrame({0, y, w, sec.headerHeight});
      if (sec.headerView->superview() != this) addSubview(sec.headerView);
    }
    y = sec.rowTops.back();
    if (sec.footerView) {
      sec.footerView->setFrame({0, y, w, sec.footerHeight});
      if (sec.footerView->superview() != this) addSubview(sec.footerView);
    }
    y += sec.footerHeight;
  }
  setContentSize({w, y});
  laidOut_ = true;
}

void TableView::reloadData() {
  if (busy_ > 0) {
    // Asked from inside the data source: once, on the next pass of the run loop.
    if (reloadPosted_) return;
    reloadPosted_ = true;
    std::weak_ptr<View> self = weak_from_this();
    RunLoop::main().performOnMain([self] {
      auto table = std::static_pointer_cast<TableView>(self.lock());
      if (!table) return;
      table->reloadPosted_ = false;
      table->reloadData();
    });
    return;
  }
  // Holds the table for the length of the call: a data source or delegate callback may drop the
  // last outside reference. It is null, and harmless, when no shared pointer owns the table.
  std::shared_ptr<View> keep = weak_from_this().lock();
  ++busy_;
  // Running animations are ended before the cells are recycled, so that deleted rows still sliding
  // out also return to the pool and no motion keeps an index path from the old counts.
  finishMotions();
  recycleAll();
  for (Section& sec : sections_) {
    if (sec.headerView) sec.headerView->removeFromSuperview();
    if (sec.footerView) sec.footerView->removeFromSuperview();
  }
  sections_.clear();
  auto source = source_.lock();
  int count = source ? source->numberOfSectionsInTableView(*this) : 0;
  if (count < 0 || count > kMaxSections) {
    ZLOG_WARN("TableView: %d sections answered; taken as %d", count, count < 0 ? 0 : kMaxSections);
    count = std::clamp(count, 0, kMaxSections);
  }
  sections_.resize(static_cast<size_t>(count));
  for (int s = 0; s < count; ++s) readSection(s, sections_[s]);
  // The selection is an index path, not a cell, so it survives a reload as long as that path
  // exists, even if another item now stands there.
  if (selected_ && !contains(*selected_)) selected_.reset();
  layoutSections();
  // Lowered before the steps below, since layoutCells returns without doing anything while busy_
  // is above zero.
  --busy_;
  // Content that got shorter keeps the offset inside it.
  const Point max = maxContentOffset();
  const Point o = contentOffset();
  // Only the far end is corrected: with 1000 points of content in a 400 point view, an offset of
  // 800 becomes 600. An offset before the start, as during a pull past the top, is left alone.
  if (o.x > max.x || o.y > max.y) applyOffset({std::min(o.x, max.x), std::min(o.y, max.y)});
  layoutCells();
  setNeedsDisplay();
}

// Updates the table after rows or whole sections changed. The data source must already answer with
// the new counts. The named sections are read again, but every cell on screen is recycled and
// asked for anew, since index paths may have shifted. The cells then get their final places, and
// the animations start from where each row used to be.
void TableView::afterCountsChanged(const std::set<int>& sections, TableViewRowAnimation animation,
                                   const std::vector<IndexPath>& paths, Change change) {
  if (!laidOut_ || busy_ > 0) {
    reloadData();
    return;
  }
  std::shared_ptr<View> keep = weak_from_this().lock();
  ++busy_;
  finishMotions();
  // Keeps the old row counts and positions, which readSection and layoutSections are about to
  // overwrite. The slides below take their starting points from it.
  const std::vector<Section> before = sections_;
  const double w = frame().width;
  // Deleted rows on screen keep their cells until they have slid or faded away.
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> gone;
  // The deleted paths are in the old numbering, so their cells must be looked up before visible_
  // is rebuilt. Taking them out of visible_ also keeps recycleAll from pooling them, which could
  // give a cell still sliding out to a new row.
  if (change == Change::Delete && animation != TableViewRowAnimation::None)
    for (const IndexPath& p : paths)
      if (auto it = visible_.find(p); it != visible_.end()) {
        gone.emplace_back(p, it->second);
        visible_.erase(it);
      }
  recycleAll();
  for (int s : sections)
    if (s >= 0 && s < numberOfSections()) readSection(s, sections_[s]);
  if (selected_ && !contains(*selected_)) selected_.reset();
  layoutSections();
  --busy_;
  const Point max = maxContentOffset();
  const Point o = contentOffset();
  if (o.x > max.x || o.y > max.y) applyOffset({std::min(o.x, max.x), std::min(o.y, max.y)});
  layoutCells();

  const bool fade = animation == TableViewRowAnimation::Fade || animation == TableViewRowAnimation::Automatic;
  // Where a row of the new counts was before the change (none for an inserted row).
  auto previous = [&](IndexPath p) -> std::optional<IndexPath> {
    if (change == Change::Reload || !sections.count(p.section)) return p;
    std::vector<int> rows;
    for (const IndexPath& q : paths)
      if (q.section == p.section) rows.push_back(q.row);
    std::sort(rows.begin(), rows.end());
    // Inserted paths are in the new numbering, so the old row is the new one minus the inserted
    // rows before it. With rows 2 and 5 inserted, new row 6 was row 4, and row 2 has no earlier
    // place.
    if (change == Change::Insert) {
      if (std::binary_search(rows.begin(), rows.end(), p.row)) return std::nullopt;
      return IndexPath{p.section, p.row - static_cast<int>(std::lower_bound(rows.begin(), rows.end(), p.row) -
                                                           rows.begin())};
    }
    // Deleted: the p.row-th row that was kept.
    int old = p.row;
    for (int r : rows)
      if (r <= old) ++old;
    return IndexPath{p.section, old};
  };
  for (const auto& [p, cell] : visible_) {
    const Rect to = cell->frame();
    const std::optional<IndexPath> was = previous(p);
    if (!was) {
      if (animation == TableViewRowAnimation::None) continue;
      // The cell already stands in its final place, so the motion ends there and only its start is
      // moved: a width to the side for Left and Right, a row height up or down for Top and Bottom,
      // which also fade in.
      Motion m{cell, p, to, to, fade ? 0.0 : 1.0, 1.0};
      if (animation == TableViewRowAnimation::Right) m.from.x += w;
      if (animation == TableViewRowAnimation::Left) m.from.x -= w;
      if (animation == TableViewRowAnimation::Top) m.from.y -= to.height, m.alphaFrom = 0;
      if (animation == TableViewRowAnimation::Bottom) m.from.y += to.height, m.alphaFrom = 0;
      animate(m);
      continue;
    }
    if (change == Change::Reload) {
      if (sections.count(p.section) && fade) animate({cell, p, to, to, 0.0, 1.0});
      continue;
    }
    // A row that the old table did not have gives no starting point, so its cell simply stays
    // where layoutCells put it.
    if (was->section < 0 || was->section >= static_cast<int>(before.size()) || was->row < 0 ||
        was->row >= before[was->section].rows)
      continue;
    const double y = before[was->section].rowTops[was->row];
    // Rows above the change have not moved and get no motion. Below a 44 point row inserted higher
    // up, a cell now at 132 starts from 88 and slides down.
    if (std::abs(y - to.y) > 1e-9) animate({cell, p, {to.x, y, to.width, to.height}, to});
  }
  for (auto& [p, cell] : gone) {
    const Rect from = cell->frame();
    Motion m{cell, p, from, from, 1.0, fade ? 0.0 : 1.0};
    m.leaving = true;
    if (animation == TableViewRowAnimation::Right) m.to.x += w;
    if (animation == TableViewRowAnimation::Left) m.to.x -= w;
    if (animation == TableViewRowAnimation::Top) m.to.y -= from.height, m.alphaTo = 0;
    if (animation == TableViewRowAnimation::Bottom) m.to.y += from.height, m.alphaTo = 0;
    // A motion refers to its cell weakly and the cell is no longer in visible_, so leaving_ is
    // what the table keeps it by until the motion ends. Sent to the back, it is covered by the
    // rows that close the gap.
    leaving_.push_back(cell);
    cell->setHighlighted(false);
    sendSubviewToBack(cell.get());
    animate(m);
  }
  setNeedsDisplay();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation animation) {
  std::set<int> valid;
  for (int s : sections)
    if (s >= 0 && s < numberOfSections()) valid.insert(s);
  afterCountsChanged(valid, animation, {}, Change::Reload);
}

// Asks again only for the named rows that are on screen; other visible cells are kept, unlike
// after an insert or delete. The old cell goes to the pool first, so the data source can dequeue
// it for the same row.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  if (busy_ > 0 || !laidOut_) {
    reloadData();
    return;
  }
  std::shared_ptr<View> keep = weak_from_this().lock();
  std::vector<IndexPath> asked;
  for (const IndexPath& p : paths) {
    if (!contains(p)) continue;  // outside the table: nothing to ask for
    auto it = visible_.find(p);
    if (it == visible_.end()) continue;  // off screen: asked for when it shows
    std::shared_ptr<TableViewCell> old = it->second;
    visible_.erase(it);
    recycle(old);
    asked.push_back(p);
  }
  // A reloaded row may change its height (a card that opens): the sections are read again
  // and the rows still shown move to their new places.
  std::set<int> sections;
  for (const IndexPath& p : paths)
    if (p.section >= 0 && p.section < numberOfSections()) sections.insert(p.section);
  if (!sections.empty()) {
    ++busy_;
    for (int s : sections) readSection(s, sections_[static_cast<size_t>(s)]);
    --busy_;
    layoutSections();
    // layoutCells skips rows that already have a cell, so kept cells must be moved here. A row
    // that no longer exists has an empty rectangle and is left for layoutCells to remove.
    for (auto& [path, cell] : visible_) {
      const Rect r = rectForRowAtIndexPath(path);
      if (r.height > 0) cell->setFrame(r);
    }
  }
  layoutCells();
  if (animation != TableViewRowAnimation::Fade && animation != TableViewRowAnimation::Automatic) return;
  for (const IndexPath& p : asked)
    if (auto cell = cellForRowAtIndexPath(p)) animate({cell, p, cell->frame(), cell->frame(), 0.0, 1.0});
}

// The paths name the rows as they are numbered after the insertion, and the data source must
// already count them.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  std::set<int> sections;
  for (const IndexPath& p : paths) sections.insert(p.section);
  afterCountsChanged(sections, animation, paths, Change::Insert);
}

// The paths name the rows as they were numbered before the deletion, while the data source must
// already answer without them.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  std::set<int> sections;
  for (const IndexPath& p : paths) sections.insert(p.section);
  afterCountsChanged(sections, animation, paths, Change::Delete);
}

// Hands out the cell pooled last under this identifier, cleaned by prepareForReuse, and gives up
// the pool's hold on it. With none spare it returns null, and the data source has to create a cell
// itself.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = pool_.find(identifier);
  if (it == pool_.end() || it->second.empty()) return nullptr;
  std::shared_ptr<TableViewCell> cell = std::move(it->second.back());
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

size_t TableView::pooledCellCount() const {
  size_t n = 0;
  for (const auto& [id, cells] : pool_) n += cells.size();
  return n;
}

int TableView::numberOfRowsInSection(int section) const {
  return section >= 0 && section < numberOfSections() ? sections_[section].rows : 0;
}

bool TableView::contains(IndexPath p) const {
  return p.section >= 0 && p.section < numberOfSections() && p.row >= 0 && p.row < sections_[p.section].rows;
}

// An unknown path gives an empty rectangle. layoutCells relies on that: height zero tells it that
// a cell's row is gone.
Rect TableView::rectForRowAtIndexPath(IndexPath p) const {
  if (!contains(p)) return {};
  const Section& sec = sections_[p.section];
  const double in = inset();
  return {in, sec.rowTops[p.row], frame().width - 2 * in, sec.rowTops[p.row + 1] - sec.rowTops[p.row]};
}

Rect TableView::rectForSection(int s) const {
  if (s < 0 || s >= numberOfSections()) return {};
  const Section& sec = sections_[s];
  return {0, sec.top, frame().width, sec.rowTops.back() + sec.footerHeight - sec.top};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
  const double in = inset();
  if (p.x < in || p.x >= frame().width - in) return std::nullopt;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& sec = sections_[s];
    if (sec.rows == 0 || p.y < sec.rowTops.front() || p.y >= sec.rowTops.back()) continue;
    // Finds the first top beyond the point; the row before it contains the point. With tops 0, 44,
    // 88, a point at 44 stops at index 2 and gives row 1, so a shared edge belongs to the lower
    // row. Rows of height zero are never hit.
    auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), p.y);
    return IndexPath{s, static_cast<int>(it - sec.rowTops.begin()) - 1};
  }
  return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath p) const {
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [p, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (const auto& [p, cell] : visible_) out.push_back(p);
  return out;
}

// Takes a cell off the table and pools it under its identifier; one without an identifier is just
// let go. The highlight reference is dropped too, so that a finger lifted later does not act on a
// cell that may serve another row.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  if (auto h = highlighted_.lock(); h == cell) highlighted_.reset();
  cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleAll() {
  // Through the spare list: both keep their room for the next time.
  spare_.swap(visible_);
  for (auto& [p, cell] : spare_) recycle(cell);
  spare_.clear();
}

void TableView::layoutIfNeeded() {
  if (!laidOut_ && busy_ == 0 && !source_.expired()) reloadData();
}

// Matches the cells to the current offset: first it removes those out of view, then it asks for
// the missing ones. Cells of rows that stay in view are neither asked for again nor moved.
void TableView::layoutCells() {
  if (!laidOut_) {
    if (source_.expired()) return;
    reloadData();
    return;
  }
  if (busy_ > 0) return;
  std::shared_ptr<View> keep = weak_from_this().lock();
  const double top = contentOffset().y, bottom = top + frame().height;
  // Cells that left the screen go to the pool first, so the new rows can take them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const Rect r = rectForRowAtIndexPath(it->first);
    // A row that merely touches an edge counts as out of view. With the view from 100 to 500, a
    // row ending at 100 or starting at 500 gets no cell. The loop below uses the same limits; if
    // they differed, cells would be fetched and dropped in turn.
    if (r.height > 0 && r.y < bottom && r.y + r.height > top) {
      ++it;
      continue;
    }
    std::shared_ptr<TableViewCell> cell = it->second;
    it = visible_.erase(it);
    recycle(cell);
  }
  if (style_ == TableViewStyle::Plain)
    for (int s = 0; s < numberOfSections(); ++s)
      if (const Section& sec = sections_[s]; sec.headerView && sec.headerView->superview() == this) {
        // A floating header's place depends on the offset, so its view is placed anew on each
        // pass.
        sec.headerView->setFrame(rectForHeaderInSection(s));
        bringSubviewToFront(sec.headerView.get());
      }
  auto source = source_.lock();
  if (!source) return;
  const double w = frame().width, in = inset();
  const bool grouped = style_ == TableViewStyle::Grouped;
  // sec below refers straight into sections_. With busy_ raised, a reload asked for by
  // cellForRowAtIndexPath is posted to the run loop instead of clearing that vector in the middle
  // of the loop.
  ++busy_;
  for (int s = 0; s < numberOfSections(); ++s) {
    // Copies: the data source may ask for a reload, which waits, but never resizes these.
    const Section& sec = sections_[s];
    if (sec.rows == 0 || sec.rowTops.back() <= top || sec.rowTops.front() >= bottom) continue;
    // Binary search for the row under the top edge, so a long section is not walked from its
    // start. With tops 0, 44, 88, 132 and the edge at 100 it gives row 2. When the section starts
    // below the edge the result is -1, which the loop raises to 0.
    int r = static_cast<int>(std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top) -
                             sec.rowTops.begin()) -
            1;
    for (r = std::max(r, 0); r < sec.rows && sec.rowTops[r] < bottom; ++r) {
      const IndexPath path{s, r};
      const double h = sec.rowTops[r + 1] - sec.rowTops[r];
      if (h <= 0 || visible_.count(path)) continue;
      std::shared_ptr<TableViewCell> cell = source->cellForRowAtIndexPath(*this, path);
      if (!cell) {
        ZLOG_WARN("TableView: no cell for row %d of section %d; an empty one stands in", r, s);
        cell = std::make_shared<TableViewCell>();
      }
      cell->setFrame({in, sec.rowTops[r], w - 2 * in, h});
      cell->separator_ =
          separatorStyle == TableViewCellSeparatorStyle::SingleLine && !(grouped && r == sec.rows - 1);
      cell->separatorInset_ = grouped ? 0 : 15;
      cell->separatorColor_ = separatorColor;
      if (grouped) {
        // The clear background lets the white group box painted by draw show through.
        cell->setBackgroundColor(0);
        // The group's rounded ends are drawn by the table; the cells' highlights follow them.
        cell->setCornerRadius(sec.rows == 1 || r == 0 || r == sec.rows - 1 ? 8 : 0);
      }
      cell->layoutContent();
      // Selection is restored from the stored path, so a selected row that scrolled away looks
      // selected again when it returns, and a reused cell does not bring its old state along.
      cell->setSelected(selected_ && *selected_ == path);
      visible_.put(path, cell);
      addSubview(cell);
      // New cells go behind the other subviews, so header views brought to the front stay above
      // them.
      sendSubviewToBack(cell.get());
    }
  }
  --busy_;
}

// Puts the cell at its starting place at once, so it is not drawn at the end position before the
// first tick. All motions share one timer, each with its own step count, so one added later still
// runs its full length.
void TableView::animate(Motion m) {
  if (auto cell = m.cell.lock()) {
    cell->setFrame(m.from);
    cell->setAlpha(m.alphaFrom);
  }
  motions_.push_back(std::move(m));
  if (motionTimer_) return;
  std::weak_ptr<View> self = weak_from_this();
  motionTimer_ =
      RunLoop::main().scheduleTimer(std::chrono::milliseconds(kRowAnimationStepMs), true, [self](Timer& t) {
        auto table = std::static_pointer_cast<TableView>(self.lock());
        if (!table) {
          t.invalidate();
          return;
        }
        table->stepMotions();
      });
}

void TableView::stepMotions() {
  std::shared_ptr<View> keep = weak_from_this().lock();
  // Finished leaving cells are collected and recycled after the loop, once motions_ is no longer
  // being walked.
  std::vector<std::shared_ptr<TableViewCell>> done;
  for (auto it = motions_.begin(); it != motions_.end();) {
    auto cell = it->cell.lock();
    // A cell that was recycled or given another row meanwhile is left where the table put it.
    const bool current =
        cell && (it->leaving ? cell->superview() == this : cellForRowAtIndexPath(it->path) == cell);
    if (!current) {
      if (cell && !it->leaving) cell->setAlpha(1);
      it = motions_.erase(it);
      continue;
    }
    const double t = static_cast<double>(++it->step) / kRowAnimationSteps;
    const double e = std::min(t, 1.0);
    auto mix = [e](double a, double b) { return a + (b - a) * e; };
    // Position and alpha change evenly, while the size takes its final value from the first tick.
    // From y 88 to 132, ten of the 19 steps give about 111.2.
    cell->setFrame({mix(it->from.x, it->to.x), mix(it->from.y, it->to.y), it->to.width, it->to.height});
    cell->setAlpha(mix(it->alphaFrom, it->alphaTo));
    if (t < 1) {
      ++it;
      continue;
    }
    if (it->leaving) done.push_back(cell);
    it = motions_.erase(it);
  }
  for (auto& cell : done) {
    leaving_.erase(std::remove(leaving_.begin(), leaving_.end(), cell), leaving_.end());
    cell->setAlpha(1);
    recycle(cell);
  }
  // The timer must be dropped as well as cancelled, because animate starts a new one only when
  // motionTimer_ is empty.
  if (motions_.empty() && motionTimer_) {
    motionTimer_->invalidate();
    motionTimer_.reset();
  }
  setNeedsDisplay();
}

// Jumps the animations to their end: staying cells take their final frame, leaving ones go to the
// pool. It runs before the sections are read again, while the motions' index paths still fit.
void TableView::finishMotions() {
  for (Motion& m : motions_)
    if (auto cell = m.cell.lock(); cell && !m.leaving) {
      cell->setFrame(m.to);
      cell->setAlpha(1);
    }
  motions_.clear();
  auto leaving = std::move(leaving_);
  leaving_.clear();
  for (auto& cell : leaving) {
    cell->setAlpha(1);
    recycle(cell);
  }
  if (motionTimer_) {
    motionTimer_->invalidate();
    motionTimer_.reset();
  }
}

// Selects from code, without telling the delegate; tapRow does that for a user's tap. The row may
// be off screen, in which case its cell takes the state when layoutCells creates it. animated
// applies to the scrolling alone.
void TableView::selectRowAtIndexPath(IndexPath path, bool animated, TableViewScrollPosition position) {
  if (!contains(path)) return;
  if (selected_ && *selected_ != path)
    if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false);
  selected_ = path;
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(true);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated) {
  if (!selected_ || *selected_ != path) return;
  selected_.reset();
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

// For a 44 point row at 880 in a 400 point view, Top asks for 880, Middle for 702 and Bottom for
// 524. The result is then held within the resting range, so with 1000 points of content and no
// insets both Top and Middle end at 600.
void TableView::scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated) {
  if (!contains(path)) {
    ZLOG_WARN("TableView: no row %d in section %d to scroll to", path.row, path.section);
    return;
  }
  const Rect r = rectForRowAtIndexPath(path);
  const double h = frame().height;
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.y;
      break;
    case TableViewScrollPosition::Middle:
      y = r.y + r.height / 2 - h / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.y + r.height - h;
      break;
    case TableViewScrollPosition::None:
      // Just far enough to show it whole.
      if (r.y < y)
        y = r.y;
      else if (r.y + r.height > y + h)
        y = r.y + r.height - h;
      break;
  }
  y = std::clamp(y, minContentOffset().y, maxContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// Runs a user's selection in order: the delegate may refuse or choose another row, the previous
// row is deselected and reported, then the new one is selected and reported. Tapping the selected
// row again skips the deselection but still reports the selection.
void TableView::tapRow(IndexPath path) {
  if (!allowsSelection || !contains(path)) return;
  std::shared_ptr<View> keep = weak_from_this().lock();
  std::optional<IndexPath> chosen = path;
  if (auto d = tableDelegate()) chosen = d->willSelectRowAtIndexPath(*this, path);
  // The chosen path is checked afresh, as the delegate may have named a missing row or changed the
  // table while answering.
  if (!chosen || !contains(*chosen)) {
    if (auto h = highlighted_.lock()) h->setHighlighted(false);
    return;
  }
  const std::optional<IndexPath> previous = selected_;
  if (previous && *previous != *chosen) {
    deselectRowAtIndexPath(*previous, false);
    if (auto d = tableDelegate()) d->didDeselectRowAtIndexPath(*this, *previous);
  }
  selectRowAtIndexPath(*chosen, false, TableViewScrollPosition::None);
  // The highlight ends only after the selection is set, so the fill stays on without a gap between
  // the two.
  if (auto h = highlighted_.lock()) h->setHighlighted(false);
  highlighted_.reset();
  if (auto d = tableDelegate()) d->didSelectRowAtIndexPath(*this, *chosen);
}

void TableView::didTap(Point p) {
  // A floating header may lie over a row; a tap on it must not select the row hidden beneath.
  if (onFloatingHeader(p)) return;
  if (auto path = indexPathForRowAtPoint(p)) tapRow(*path);
}

// Highlights the row under the finger and remembers the cell itself, weakly, so touchUp can clear
// it without looking up the row again.
void TableView::touchDown(Point p) {
  if (!allowsSelection || onFloatingHeader(p)) return;
  if (auto path = indexPathForRowAtPoint(p))
    if (auto cell = cellForRowAtIndexPath(*path)) {
      cell->setHighlighted(true);
      highlighted_ = cell;
    }
}

void TableView::touchUp() {
  if (auto h = highlighted_.lock()) h->setHighlighted(false);
  highlighted_.reset();
}

Rect TableView::rectForHeaderInSection(int s) const {
  if (s < 0 || s >= numberOfSections()) return {};
  const Section& sec = sections_[s];
  if (sec.headerHeight <= 0 || (!sec.headerView && sec.headerTitle.empty())) return {};
  double y = sec.top;
  if (style_ == TableViewStyle::Plain) {
    // Held at the top edge of the view, pushed up by the end of its section.
    const double end = sec.rowTops.back() + sec.footerHeight;
    // For a section from 100 to 500 with a 22 point header, an offset of 50 leaves it at 100, 300
    // holds it at 300, and 490 gives 478, so the section's end has pushed it 12 points out of
    // view.
    y = std::max(sec.top, std::min(contentOffset().y, end - sec.headerHeight));
  }
  return {0, y, frame().width, sec.headerHeight};
}

bool TableView::onFloatingHeader(Point p) const {
  if (style_ != TableViewStyle::Plain) return false;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Rect r = rectForHeaderInSection(s);
    if (r.height > 0 && p.y >= r.y && p.y < r.y + r.height) return true;
  }
  return false;
}

// Draws a text title only; a header view is a subview and draws itself. Grouped titles sit 6
// points above the bottom of their space, near their rows, and plain ones are centred on a filled
// band that hides the cells passing under it.
void TableView::drawHeaderTitle(cg::Canvas& canvas, int s, const Rect& where) const {
  const Section& sec = sections_[s];
  if (sec.headerView || sec.headerTitle.empty() || where.height <= 0) return;
  const bool grouped = style_ == TableViewStyle::Grouped;
  const double w = frame().width;
  cg::TextStyle titleStyle;
  titleStyle.size = grouped ? 14 : 15;
  titleStyle.bold = !grouped;
  if (!grouped) canvas.fillRect({0, where.y, w, where.height}, cg::colorFromARGB(0xFFF2F2F5));
  const cg::TextSize need = cg::measureText(sec.headerTitle, titleStyle, w - 30);
  const double y =
      grouped ? where.y + where.height - need.height - 6 : where.y + (where.height - need.height) / 2;
  canvas.drawText(sec.headerTitle, titleStyle, {grouped ? 20.0 : 15.0, y, w - 30, need.height},
                  cg::colorFromARGB(grouped ? 0xFF6D6D72 : 0xFF333333));
}

void TableView::drawOver(cg::Canvas& canvas) {
  if (style_ == TableViewStyle::Plain) {
    // Drawn over the cells, in content coordinates like the rows.
    const Point o = contentOffset();
    const double top = o.y, bottom = top + frame().height;
    canvas.translate(-o.x, -o.y);
    for (int s = 0; s < numberOfSections(); ++s) {
      const Rect r = rectForHeaderInSection(s);
      if (r.height > 0 && r.y < bottom && r.y + r.height > top) drawHeaderTitle(canvas, s, r);
    }
    // Undoes the shift above, so the base class draws in the coordinates it was given.
    canvas.translate(o.x, o.y);
  }
  ScrollView::drawOver(canvas);
}

void TableView::draw(cg::Canvas& canvas) {
  // A table shown before anyone asked it to load reads its data source now, as the
  // platform's does at its first layout (the cells drawn after this are its subviews).
  layoutIfNeeded();
  // Read after layoutIfNeeded, because a reload may have pulled the offset back.
  const double top = contentOffset().y, bottom = top + frame().height;
  const double w = frame().width;
  const bool grouped = style_ == TableViewStyle::Grouped;
  cg::TextStyle titleStyle;
  titleStyle.size = grouped ? 14 : 15;
  titleStyle.bold = !grouped;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& sec = sections_[s];
    const double end = sec.rowTops.back() + sec.footerHeight;
    if (end <= top || sec.top >= bottom) continue;
    const double rowsTop = sec.rowTops.front(), rowsBottom = sec.rowTops.back();
    // An empty group gets no box, though its titles are still drawn.
    if (grouped && sec.rows > 0) {
      const cg::Rect group{10, rowsTop, w - 20, rowsBottom - rowsTop};
      canvas.fillRoundedRect(group, 8, cg::colorFromARGB(0xFFFFFFFF));
      canvas.strokeRoundedRect(group, 8, 1 / canvas.scale(), cg::colorFromARGB(separatorColor));
    }
    // A plain table's headers float over its cells: drawn after them.
    if (grouped) drawHeaderTitle(canvas, s, rectForHeaderInSection(s));
    // A footer view takes the place of the title, and a footer height of zero hides it. The text
    // starts 6 points below the last row.
    if (!sec.footerView && !sec.footerTitle.empty() && sec.footerHeight > 0) {
      cg::TextStyle footStyle = titleStyle;
      footStyle.bold = false;
      footStyle.size = 13;
      footStyle.alignment = grouped ? cg::TextAlignment::Center : cg::TextAlignment::Left;
      const cg::TextSize need = cg::measureText(sec.footerTitle, footStyle, w - 30);
      canvas.drawText(sec.footerTitle, footStyle, {15, rowsBottom + 6, w - 30, need.height},
                      cg::colorFromARGB(0xFF6D6D72));
    }
  }
}

}  // namespace host::uikit
