// The larger views without pixels: transforms in geometry and hit testing, scrolling
// with deceleration on the virtual clock, table data-source calls and cell reuse,
// navigation and tab containers, presentation, keyboard notices and text-field checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>

#include "host/foundation/Directories.h"
#include "host/foundation/NotificationCenter.h"
#include "host/gl/FrameSink.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/Controls.h"
#include "host/uikit/NavigationController.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/ScriptedTouches.h"
#include "host/uikit/TableView.h"
#include "host/uikit/TextField.h"
#include "host/uikit/TextView.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

class LargerViewsTest : public testsupport::VirtualLoopTest {
 protected:
  void TearDown() override {
    if (TextField* f = TextField::firstResponder()) f->resignFirstResponder();
    if (auto* v = dynamic_cast<TextView*>(TextInput::current())) v->resignFirstResponder();
    loop().runPending();
    VirtualLoopTest::TearDown();
  }
};

void expectRect(const Rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

TEST_F(LargerViewsTest, TransformsTurnTheFrameBoxAndHitTesting) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto panel = std::make_shared<View>(Rect{100, 100, 100, 40});  // centre (150, 120)
  root->addSubview(panel);
  auto corner = std::make_shared<Button>(Rect{0, 0, 20, 10}, "x");  // the panel's top-left corner
  panel->addSubview(corner);

  panel->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  expectRect(panel->frameInSuperview(), 130, 70, 40, 100);
  expectRect(panel->frame(), 100, 100, 100, 40);  // the untransformed rectangle is kept
  // Turned a quarter clockwise, the panel's top-left corner is at the box's top right.
  EXPECT_EQ(root->hitTest({168, 72}), corner);
  EXPECT_EQ(root->hitTest({102, 102}), root) << "outside the turned panel";
  expectRect(corner->rectInWindow(), 160, 70, 10, 20);

  // Mirrored top to bottom and doubled across: the corner is at the bottom left.
  panel->setTransform(AffineTransform::scale(2, -1));
  expectRect(panel->frameInSuperview(), 50, 100, 200, 40);
  EXPECT_EQ(root->hitTest({55, 135}), corner);
  EXPECT_EQ(root->hitTest({55, 105}), panel);
  expectRect(corner->rectInWindow(), 50, 130, 40, 10);
  const AffineTransform t = AffineTransform::rotation(0.3).concat(AffineTransform::scale(1, -1));
  const Point p = t.inverted().apply(t.apply({3, 4}));
  EXPECT_NEAR(p.x, 3, 1e-9);
  EXPECT_NEAR(p.y, 4, 1e-9);

  // A view squashed flat is hit nowhere.
  panel->setTransform(AffineTransform::scale(0, 1));
  EXPECT_EQ(root->hitTest({150, 120}), root);
}

// Records the scroll notices by name.
struct ScrollLog : ScrollViewDelegate {
  std::vector<std::string> events;
  int scrolls = 0;
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "didEndDragging+decelerate" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override {
    events.push_back("didEndScrollingAnimation");
  }
};

class ScrollDrag {
 public:
  explicit ScrollDrag(ScrollView& view) : view_(view) {}
  // A finger from y0 to y1 (frame-local) in steps of 10 ms, lifted after `holdMs`.
  void drag(double y0, double y1, int steps, int holdMs, std::function<void(int64_t)> advance) {
    auto local = [&](double y) { return Point{50, y + view_.contentOffset().y}; };
    view_.touchBegan(local(y0));
    for (int i = 1; i <= steps; ++i) {
      advance(10);
      view_.touchMoved(local(y0 + (y1 - y0) * i / steps), true);
    }
    advance(holdMs);
    view_.touchEnded(local(y1), true);
  }

 private:
  ScrollView& view_;
};

TEST_F(LargerViewsTest, ADragScrollsAndGlidesWithDecelerationThenStops) {
  auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  view->setContentSize({320, 4000});
  auto log = std::make_shared<ScrollLog>();
  view->setDelegate(log);
  ScrollDrag d(*view);
  auto advance = [this](int64_t ms) { advanceMs(ms); };

  // 200 points up in 100 ms: 2 points per ms at release, minus the 10-point slop.
  d.drag(350, 150, 10, 0, advance);
  EXPECT_NEAR(view->contentOffset().y, 190, 1e-9);
  EXPECT_TRUE(view->isDecelerating());
  advanceMs(5000);
  EXPECT_FALSE(view->isDecelerating());
  // The glide adds about v / (1 - 0.998) = 1000 points (in 16 ms steps a little less).
  EXPECT_GT(view->contentOffset().y, 190 + 900);
  EXPECT_LT(view->contentOffset().y, 190 + 1050);
  EXPECT_EQ(log->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging+decelerate",
                                                   "willBeginDecelerating", "didEndDecelerating"}));
  // The same drag on the virtual clock lands on the same offset.
  const double first = view->contentOffset().y;
  view->setContentOffset({0, 0});
  d.drag(350, 150, 10, 0, advance);
  advanceMs(5000);
  EXPECT_DOUBLE_EQ(view->contentOffset().y, first);

  // A finger held still before lifting lets go without gliding.
  log->events.clear();
  d.drag(350, 250, 5, 300, advance);
  EXPECT_FALSE(view->isDecelerating());
  EXPECT_EQ(log->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));

  // A touch on a gliding view stops it where it is.
  d.drag(350, 150, 10, 0, advance);
  advanceMs(100);
  const double during = view->contentOffset().y;
  view->touchBegan({50, during + 10});
  advanceMs(1000);
  EXPECT_EQ(view->contentOffset().y, during);
  view->touchEnded({50, during + 10}, true);
}

TEST_F(LargerViewsTest, EdgesBounceOrClampAndPagingStopsOnPages) {
  auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  view->setContentSize({320, 1200});
  auto log = std::make_shared<ScrollLog>();
  view->setDelegate(log);
  ScrollDrag d(*view);
  auto advance = [this](int64_t ms) { advanceMs(ms); };

  // Pulled down past the top: half the finger's way, then back to 0 after release.
  d.drag(100, 310, 10, 200, advance);
  EXPECT_NEAR(view->contentOffset().y, -100, 1e-9);
  advanceMs(2000);
  EXPECT_EQ(view->contentOffset().y, 0);

  view->bounces = false;
  d.drag(100, 310, 10, 200, advance);
  EXPECT_EQ(view->contentOffset().y, 0);
  d.drag(350, 0, 20, 0, advance);  // a fast flick to the end stops there
  advanceMs(5000);
  EXPECT_EQ(view->contentOffset().y, 800);

  // Paging: a short flick goes one page on; the glide ends as deceleration.
  view->setContentOffset({0, 0});
  view->pagingEnabled = true;
  log->events.clear();
  d.drag(300, 240, 3, 0, advance);
  advanceMs(1000);
  EXPECT_EQ(view->contentOffset().y, 400);
  EXPECT_EQ(log->events.back(), "didEndDecelerating");
  // A slow drag under half a page comes back.
  d.drag(300, 200, 10, 300, advance);
  advanceMs(1000);
  EXPECT_EQ(view->contentOffset().y, 400);

  // Animated offsets arrive on the run loop and say so.
  log->events.clear();
  view->setContentOffset({0, 123}, true);
  EXPECT_EQ(view->contentOffset().y, 400);
  advanceMs(400);
  EXPECT_EQ(view->contentOffset().y, 123);
  EXPECT_EQ(log->events, std::vector<std::string>{"didEndScrollingAnimation"});

  // Content that fits does not scroll; scrolling switched off takes no touches.
  auto small = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  small->setContentSize({320, 300});
  ScrollDrag{*small}.drag(300, 100, 10, 0, advance);
  EXPECT_EQ(small->contentOffset().y, 0);
  small->setScrollEnabled(false);
  EXPECT_FALSE(small->takesTouches());
}

TEST_F(LargerViewsTest, AViewFreedWhileGlidingStopsAndADelegateGoneHearsNothing) {
  auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  view->setContentSize({320, 4000});
  auto log = std::make_shared<ScrollLog>();
  view->setDelegate(log);
  ScrollDrag{*view}.drag(350, 150, 10, 0, [this](int64_t ms) { advanceMs(ms); });
  ASSERT_TRUE(view->isDecelerating());
  const int scrollsBefore = log->scrolls;
  std::weak_ptr<ScrollLog> gone = log;
  log.reset();  // the delegate goes first: the glide goes on quietly
  EXPECT_TRUE(gone.expired());
  const double before = view->contentOffset().y;
  advanceMs(50);
  EXPECT_GT(view->contentOffset().y, before);
  EXPECT_GT(scrollsBefore, 0);
  view.reset();  // then the view: its timer finds nothing and stops (ASan checks the rest)
  advanceMs(32);
  EXPECT_EQ(loop().activeTimerCount(), 0u);
}

// A data source of `rows` rows that counts what it is asked and makes cells only when
// the pool has none.
struct CountingSource : TableViewDataSource, TableViewDelegate {
  std::vector<int> rows{1000};
  std::vector<std::string> held;  // the rows it really holds, for the range check
  int made = 0, asked = 0, outside = 0, depth = 0, maxDepth = 0;
  bool reloadInside = false;
  TableView* lastTable = nullptr;
  std::vector<IndexPath> selected;
  std::optional<IndexPath> redirect;
  bool refuse = false;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
  int numberOfRowsInSection(TableView&, int s) override { return rows.at(s); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    ++asked;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (p.section < 0 || p.section >= int(rows.size()) || p.row < 0 || p.row >= rows[p.section]) ++outside;
    if (reloadInside) table.reloadData();  // waits: must not recurse
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      ++made;
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    cell->textLabel()->setText("Row " + std::to_string(p.row));
    --depth;
    return cell;
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) override {
    if (refuse) return std::nullopt;
    return redirect ? redirect : std::optional<IndexPath>(p);
  }
  void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
};

TEST_F(LargerViewsTest, ScrollingAThousandRowsReusesAScreenfulOfCells) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
  auto source = std::make_shared<CountingSource>();
  table->setDataSource(source);
  table->setDelegate(source);
  table->reloadData();
  EXPECT_EQ(table->contentSize().height, 44000);
  EXPECT_EQ(table->visibleCells().size(), 10u);
  for (int screen = 1; screen <= 100; ++screen) {
    table->setContentOffset({0, std::min(440.0 * screen + 7, table->maxContentOffset().y)});
    EXPECT_LE(table->visibleCells().size(), 11u);
  }
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 999}));
  EXPECT_LE(source->made, 12) << "cells leaving the screen are reused";
  EXPECT_GE(source->asked, 1000);
  EXPECT_EQ(source->outside, 0);
  EXPECT_LE(table->subviews().size(), 11u);
  EXPECT_LE(table->pooledCellCount() + table->visibleCells().size(), size_t(source->made));

  // Index paths outside the table reach nothing.
  const int asked = source->asked;
  table->scrollToRowAtIndexPath({0, 1000}, TableViewScrollPosition::Top, false);
  table->scrollToRowAtIndexPath({1, 0}, TableViewScrollPosition::Top, false);
  table->reloadRowsAtIndexPaths({{0, -1}, {0, 5000}, {3, 3}}, TableViewRowAnimation::Fade);
  table->selectRowAtIndexPath({0, 1000}, false, TableViewScrollPosition::Top);
  EXPECT_EQ(source->asked, asked);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1000}), nullptr);
  EXPECT_TRUE(table->rectForRowAtIndexPath({0, -1}).height == 0);

  // Scroll to a row: top, middle, bottom.
  table->scrollToRowAtIndexPath({0, 500}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 22000);
  table->scrollToRowAtIndexPath({0, 500}, TableViewScrollPosition::Middle, false);
  EXPECT_EQ(table->contentOffset().y, 22000 + 22 - 220);
  table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Bottom, false);
  EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(LargerViewsTest, CountsBeyondReasonAndAReloadFromInsideACellAreHandled) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
  auto source = std::make_shared<CountingSource>();
  source->rows = {-5, 3};
  table->setDataSource(source);
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
  EXPECT_EQ(table->numberOfRowsInSection(1), 3);
  EXPECT_EQ(source->outside, 0);

  // A reload asked for while a cell is made waits for the next pass of the loop.
  source->reloadInside = true;
  const int asked = source->asked;
  table->reloadData();
  EXPECT_EQ(source->maxDepth, 1);
  EXPECT_EQ(source->asked, asked + 3);
  source->reloadInside = false;
  source->rows = {0, 5};
  loop().runPending();
  EXPECT_EQ(table->numberOfRowsInSection(1), 5) << "the waiting reload ran";
  EXPECT_EQ(source->maxDepth, 1);

  // A table whose data source went asks nobody.
  source.reset();
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 0);
}

TEST_F(LargerViewsTest, TapsSelectThroughTheDelegateAndInsertsFadeIn) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
  window->addSubview(table);
  auto source = std::make_shared<CountingSource>();
  source->rows = {20};
  table->setDataSource(source);
  table->setDelegate(source);
  table->reloadData();
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  auto tap = [&](float x, float y) {
    layer.handleTouches({{0, host::gl::TouchPhase::Began, x, y, x, y, 1}});
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, int(y / 44)})->isHighlighted());
    layer.handleTouches({{0, host::gl::TouchPhase::Ended, x, y, x, y, 1}});
  };
  tap(100, 100);  // row 2
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isHighlighted());
  source->redirect = IndexPath{0, 4};
  tap(100, 20);  // row 0, sent to row 4
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  source->refuse = true;
  tap(100, 150);
  EXPECT_EQ(source->selected.size(), 2u);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isHighlighted());
  table->deselectRowAtIndexPath({0, 4}, true);
  EXPECT_FALSE(table->indexPathForSelectedRow());

  // A drag scrolls instead of selecting.
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 100, 300, 100, 300, 1}});
  advanceMs(10);
  layer.handleTouches({{0, host::gl::TouchPhase::Moved, 100, 200, 100, 300, 1}});
  advanceMs(300);
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 100, 200, 100, 200, 1}});
  EXPECT_EQ(source->selected.size(), 2u);
  EXPECT_NEAR(table->contentOffset().y, 90, 1e-9);
  table->setContentOffset({0, 0});

  // Rows inserted at the top: the new cell fades in over 0.3 s; the others move down.
  source->rows = {21};
  table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->numberOfRowsInSection(0), 21);
  auto fresh = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->alpha(), 0);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->alpha(), 1);
  advanceMs(150);
  EXPECT_GT(fresh->alpha(), 0.3);
  EXPECT_LT(fresh->alpha(), 0.7);
  advanceMs(200);
  EXPECT_EQ(fresh->alpha(), 1);
  source->rows = {18};
  table->deleteRowsAtIndexPaths({{0, 0}, {0, 1}, {0, 2}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->contentSize().height, 18 * 44);
  EXPECT_EQ(source->outside, 0);

  // The table freed under a finger: the rest of the touch reaches nothing.
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 100, 100, 100, 100, 1}});
  table->removeFromSuperview();
  std::weak_ptr<TableView> weak = table;
  table.reset();
  EXPECT_TRUE(weak.expired());
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 100, 100, 100, 100, 1}});
  EXPECT_EQ(source->selected.size(), 2u);
}

TEST_F(LargerViewsTest, RowsSlideInAndOutWhileTheOthersGlideAndDeselectionFades) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
  auto source = std::make_shared<CountingSource>();
  source->rows = {20};
  table->setDataSource(source);
  table->reloadData();

  // Inserted from the right: the new row slides in, the rows under it glide down a row.
  source->rows = {21};
  table->insertRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::Right);
  auto fresh = table->cellForRowAtIndexPath({0, 2});
  auto below = table->cellForRowAtIndexPath({0, 3});
  ASSERT_TRUE(fresh && below);
  EXPECT_EQ(fresh->frame().x, 320);
  EXPECT_EQ(below->frame().y, 88) << "starts where row 2 was";
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().y, 44) << "rows above stay";
  advanceMs(150);
  EXPECT_GT(fresh->frame().x, 100);
  EXPECT_LT(fresh->frame().x, 220);
  EXPECT_GT(below->frame().y, 88);
  EXPECT_LT(below->frame().y, 132);
  advanceMs(200);
  EXPECT_EQ(fresh->frame().x, 0);
  EXPECT_EQ(below->frame().y, 132);

  // Deleted to the left: the old cell slides out and goes to the pool; nothing is asked
  // about rows outside the new count.
  source->rows = {19};
  auto leaving = table->cellForRowAtIndexPath({0, 0});
  const size_t pooled = table->pooledCellCount();
  table->deleteRowsAtIndexPaths({{0, 0}, {0, 5}}, TableViewRowAnimation::Left);
  EXPECT_EQ(table->leavingCellCount(), 2u);
  EXPECT_EQ(leaving->superview(), table.get());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().y, 44) << "old row 1 starts where it was";
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->frame().y, 6 * 44) << "old row 6 passes the deleted 5";
  advanceMs(350);
  EXPECT_EQ(leaving->frame().x, -320);
  EXPECT_EQ(leaving->superview(), nullptr);
  EXPECT_EQ(table->leavingCellCount(), 0u);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().y, 0);
  EXPECT_GE(table->pooledCellCount(), pooled + 2);
  EXPECT_EQ(source->outside, 0);

  // A reload mid-slide puts everything in its place at once.
  source->rows = {18};
  table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->leavingCellCount(), 1u);
  table->reloadData();
  EXPECT_EQ(table->leavingCellCount(), 0u);
  for (const auto& cell : table->visibleCells()) EXPECT_EQ(cell->alpha(), 1);

  // Animated deselection: the fill fades over 0.3 s, the labels turn back at once.
  table->selectRowAtIndexPath({0, 3}, false, TableViewScrollPosition::None);
  auto chosen = table->cellForRowAtIndexPath({0, 3});
  EXPECT_EQ(chosen->selectionOpacity(), 1);
  EXPECT_EQ(chosen->textLabel()->textColor(), 0xFFFFFFFFu);
  table->deselectRowAtIndexPath({0, 3}, true);
  EXPECT_FALSE(chosen->isSelected());
  EXPECT_EQ(chosen->selectionOpacity(), 1);
  EXPECT_EQ(chosen->textLabel()->textColor(), 0xFF000000u);
  advanceMs(150);
  EXPECT_GT(chosen->selectionOpacity(), 0.3);
  EXPECT_LT(chosen->selectionOpacity(), 0.7);
  advanceMs(200);
  EXPECT_EQ(chosen->selectionOpacity(), 0);
  table->selectRowAtIndexPath({0, 3}, false, TableViewScrollPosition::None);
  table->deselectRowAtIndexPath({0, 3}, false);
  EXPECT_EQ(chosen->selectionOpacity(), 0);

  // The table and a fading cell freed mid-animation: the timers find nothing to touch.
  table->selectRowAtIndexPath({0, 2}, false, TableViewScrollPosition::None);
  table->deselectRowAtIndexPath({0, 2}, true);
  source->rows = {17};
  table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Right);
  std::weak_ptr<TableView> weak = table;
  table.reset();
  chosen.reset();
  EXPECT_TRUE(weak.expired());
  advanceMs(400);
}

// Titled sections, for the floating headers of a plain table.
struct TitledSource : CountingSource {
  std::string titleForHeaderInSection(TableView&, int s) override { return "Section " + std::to_string(s); }
};

TEST_F(LargerViewsTest, PlainHeadersStayOnTopUntilTheirSectionPushesThemOut) {
  for (TableViewStyle style : {TableViewStyle::Plain, TableViewStyle::Grouped}) {
    auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 300}, style);
    window->addSubview(table);
    auto source = std::make_shared<TitledSource>();
    source->rows = {10, 10};
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    const Rect second = table->rectForSection(1);
    const double end = second.y;  // where section 0 ends
    struct Case {
      double offset;
      double plainY;  // section 0's header in a plain table
    };
    for (const Case& c : {Case{0, 0}, Case{100, 100},
                          Case{end - 10, end - table->rectForHeaderInSection(0).height}, Case{end + 50, 0}}) {
      table->setContentOffset({0, c.offset});
      const Rect header = table->rectForHeaderInSection(0);
      const double sectionTop = table->rectForSection(0).y;
      if (c.offset > end) {
        EXPECT_LT(header.y + header.height, c.offset) << "gone with its section";
      } else {
        EXPECT_EQ(header.y, style == TableViewStyle::Plain ? c.plainY : sectionTop) << c.offset;
      }
      EXPECT_EQ(table->rectForHeaderInSection(1).y,
                style == TableViewStyle::Plain ? std::max(second.y, c.offset) : second.y);
    }
    // A tap on the floating header selects nothing under it; below it, the row.
    table->setContentOffset({0, 100});
    ScreenLayer layer({0, 0, 320, 480}, 320, 480);
    layer.setRoot(window);
    for (float y : {10.f, 60.f}) {
      layer.handleTouches({{0, host::gl::TouchPhase::Began, 100, y, 100, y, 1}});
      layer.handleTouches({{0, host::gl::TouchPhase::Ended, 100, y, 100, y, 1}});
    }
    const std::vector<IndexPath> plainPick{{0, 3}}, groupedPick{{0, 1}, {0, 2}};
    EXPECT_EQ(source->selected, style == TableViewStyle::Plain ? plainPick : groupedPick);
    EXPECT_EQ(table->rectForHeaderInSection(5).height, 0);
  }
}

TEST_F(LargerViewsTest, ATextViewTakesTheKeyboardOnATapAndTypesLines) {
  std::vector<std::string> seen;
  host::NotificationCenter& centre = host::NotificationCenter::defaultCenter();
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
    centre.addObserver(&seen, name, [&](const std::string& n, const nlohmann::json&) { seen.push_back(n); });
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto field = std::make_shared<TextField>(Rect{10, 10, 300, 30});
  auto text = std::make_shared<TextView>(Rect{10, 50, 300, 80}, "Hi");
  window->addSubview(field);
  window->addSubview(text);
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  int fieldEnded = 0, changes = 0;
  field->setEditingDidEnd([&] { ++fieldEnded; });
  std::vector<std::pair<TextRange, std::string>> asked;
  text->shouldChangeText = [&](TextRange r, const std::string& s) {
    asked.push_back({r, s});
    return s != "7";
  };
  text->didChange = [&] { ++changes; };
  field->becomeFirstResponder();

  // A tap on the text view takes the keyboard from the field; the keyboard stays up.
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 100, 70, 100, 70, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 100, 70, 100, 70, 1}});
  EXPECT_TRUE(text->isFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(TextField::firstResponder(), nullptr);
  EXPECT_EQ(fieldEnded, 1);
  EXPECT_EQ(seen, std::vector<std::string>{kKeyboardWillShowNotification});

  EXPECT_TRUE(keyboard::typeText(" there"));
  EXPECT_TRUE(keyboard::pressReturn()) << "a new line";
  EXPECT_TRUE(keyboard::typeText("\xF0\x9F\x98\x80"));
  EXPECT_TRUE(keyboard::typeText("7"));  // refused
  EXPECT_EQ(text->text(), "Hi there\n\xF0\x9F\x98\x80");
  EXPECT_TRUE(keyboard::deleteBackward());  // the emoji, whole
  EXPECT_EQ(text->text(), "Hi there\n");
  using Ask = std::pair<TextRange, std::string>;
  EXPECT_EQ(
      asked,
      (std::vector<Ask>{
          {{2, 0}, " there"}, {{8, 0}, "\n"}, {{9, 0}, "\xF0\x9F\x98\x80"}, {{11, 0}, "7"}, {{9, 2}, ""}}));
  EXPECT_EQ(changes, 4);
  // Lines beyond the view's height: it scrolls to keep the end in sight.
  for (int i = 0; i < 6; ++i) keyboard::typeText("line " + std::to_string(i) + "\n");
  EXPECT_GT(text->contentSize().height, 80);
  EXPECT_EQ(text->contentOffset().y, text->maxContentOffset().y);

  // Resigning lowers the keyboard; a view that is not editable never takes it.
  text->resignFirstResponder();
  EXPECT_EQ(seen.back(), kKeyboardWillHideNotification);
  text->editable = false;
  EXPECT_FALSE(text->becomeFirstResponder());
  EXPECT_FALSE(keyboard::typeText("x"));

  // A view freed while it holds the keyboard: typing reaches nothing.
  text->editable = true;
  EXPECT_TRUE(text->becomeFirstResponder());
  text->removeFromSuperview();
  text.reset();
  EXPECT_EQ(TextInput::current(), nullptr);
  EXPECT_FALSE(keyboard::typeText("x"));
  centre.removeObserver(&seen, "");
}

struct Screen : ViewController {
  explicit Screen(std::string t, std::vector<std::string>* log = nullptr) : log_(log) {
    title = std::move(t);
  }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void note(const std::string& what) {
    if (log_) log_->push_back(title + " " + what);
  }
  std::vector<std::string>* log_;
};

TEST_F(LargerViewsTest, NavigationPushesAndPopsWithBackTitles) {
  std::vector<std::string> log;
  auto home = std::make_shared<Screen>("Friends", &log);
  auto nav = std::make_shared<NavigationController>(home);
  nav->view()->setFrame({0, 0, 320, 480});
  EXPECT_EQ(nav->navigationBar().titleText(), "Friends");
  EXPECT_EQ(nav->navigationBar().backButton(), nullptr);
  EXPECT_EQ(home->navigationController(), nav.get());

  auto profile = std::make_shared<Screen>("Profile", &log);
  log.clear();
  nav->pushViewController(profile, true);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->backTitle(), "Friends");
  ASSERT_TRUE(nav->navigationBar().backButton());
  EXPECT_EQ(nav->navigationBar().backButton()->title(), "\u2039 Friends");
  EXPECT_TRUE(nav->isSliding());
  advanceMs(400);
  EXPECT_FALSE(nav->isSliding());
  EXPECT_EQ(log, (std::vector<std::string>{"Profile willAppear", "Friends willDisappear",
                                           "Friends didDisappear", "Profile didAppear"}));
  EXPECT_EQ(home->view()->superview(), nullptr) << "the view below leaves after the slide";

  // The back title: the controller's own back title, else its title, else "Back".
  profile->navigationItem.backButtonTitle = "Me";
  auto settings = std::make_shared<Screen>("Settings");
  nav->pushViewController(settings, false);
  EXPECT_EQ(nav->backTitle(), "Me");
  nav->pushViewController(settings, false);  // already there: refused
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  auto untitled = std::make_shared<Screen>("");
  nav->pushViewController(untitled, false);
  nav->pushViewController(std::make_shared<Screen>("Last"), false);
  EXPECT_EQ(nav->backTitle(), "Back");

  // The back button pops; popping to the root leaves one.
  nav->navigationBar().backButton()->touchBegan({1, 1});
  nav->navigationBar().backButton()->touchEnded({1, 1}, true);
  advanceMs(400);
  EXPECT_EQ(nav->topViewController(), untitled);
  nav->popToRootViewController(false);
  EXPECT_EQ(nav->viewControllers(), std::vector<std::shared_ptr<ViewController>>{home});
  EXPECT_EQ(nav->popViewController(false), nullptr);
  EXPECT_EQ(profile->navigationController(), nullptr);

  // A controller popped while its push still slides hears no did-appear.
  log.clear();
  auto quick = std::make_shared<Screen>("Quick", &log);
  nav->pushViewController(quick, true);
  advanceMs(100);
  nav->popViewController(false);
  advanceMs(400);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Quick didAppear"), 0);
  // And the container freed mid-slide leaves its views to end quietly (ASan checks).
  nav->pushViewController(std::make_shared<Screen>("Gone"), true);
  nav.reset();
  advanceMs(400);
}

// Scripts find what a person reads: through a turned page (a landscape interface on a
// portrait window), behind hidden and clipped views, under a table that must scroll.
TEST_F(LargerViewsTest, ScriptedTapsFindViewsByTheirTextThroughTurnsAndScrolling) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto source = std::make_shared<CountingSource>();
  source->rows = {3, 40};
  auto table = std::make_shared<TableView>();
  table->setDataSource(source);
  table->setDelegate(source);
  auto home = std::make_shared<Screen>("Friends");
  home->setView(table);
  auto nav = std::make_shared<NavigationController>(home);
  auto page = nav->view();
  page->setFrame({0, 0, 480, 320});
  page->setCenter({160, 240});
  page->setRotation(std::numbers::pi / 2);
  window->addSubview(page);
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);

  // Row 30 of section 1 is far below: it is scrolled on screen, then tapped.
  ASSERT_TRUE(tapTableRow(layer, 1, 30));
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{{1, 30}}));
  EXPECT_GT(table->contentOffset().y, 0);
  EXPECT_FALSE(tapTableRow(layer, 1, 40)) << "past the rows the table holds";
  EXPECT_FALSE(tapTableRow(layer, 2, 0));
  EXPECT_EQ(source->selected.size(), 1u);
  EXPECT_EQ(source->outside, 0);

  // The text of a row's label taps the row through the label, in front of the table.
  table->setContentOffset({0, 0});
  ASSERT_TRUE(tapElementLabelled(layer, "Row 2"));
  ASSERT_EQ(source->selected.size(), 2u);
  EXPECT_EQ(source->selected.back().row, 2);

  // A pushed page's button by its title; the back button by the title it names.
  auto settings = std::make_shared<Screen>("Settings");
  auto body = std::make_shared<View>();
  int saves = 0;
  auto save = std::make_shared<Button>(Rect{380, 200, 80, 40}, "Save");
  save->setAction([&] { ++saves; });
  auto hidden = std::make_shared<Button>(Rect{10, 10, 80, 40}, "Hidden");
  hidden->setHidden(true);
  auto clipped = std::make_shared<Button>(Rect{600, 10, 80, 40}, "Clipped");
  auto offScreenLabel = std::make_shared<Label>(Rect{10, 400, 80, 40}, "Below");
  for (auto v : std::vector<std::shared_ptr<View>>{save, hidden, clipped, offScreenLabel})
    body->addSubview(v);
  settings->setView(body);
  nav->pushViewController(settings, false);
  const auto found = findShowingElement(*window, "Save");
  ASSERT_TRUE(found);
  // The page is turned a quarter clockwise: its point (420, 264) shows at (56, 420).
  EXPECT_NEAR(found->windowPoint.x, 56, 1e-9);
  EXPECT_NEAR(found->windowPoint.y, 420, 1e-9);
  ASSERT_TRUE(tapElementLabelled(layer, "Save"));
  EXPECT_EQ(saves, 1);
  for (const char* absent : {"Hidden", "Clipped", "Below", "Nobody", ""})
    EXPECT_FALSE(tapElementLabelled(layer, absent)) << absent;
  save->setAccessibilityLabel("Store the settings");
  EXPECT_FALSE(findShowingElement(*window, "Save")) << "an accessibility label replaces the title";
  EXPECT_TRUE(tapElementLabelled(layer, "Store the settings"));
  EXPECT_EQ(saves, 2);
  ASSERT_TRUE(tapElementLabelled(layer, "Friends"));
  advanceMs(400);
  EXPECT_EQ(nav->topViewController(), home);

  // Scrolling moves the front-most scroll view within its edges.
  ASSERT_TRUE(scrollFrontmost(layer, 0, 100));
  EXPECT_EQ(table->contentOffset().y, 100);
  ASSERT_TRUE(scrollFrontmost(layer, 50, -1000));
  EXPECT_EQ(table->contentOffset(), (Point{0, 0}));
  ASSERT_TRUE(scrollFrontmost(layer, 0, 1e9));
  EXPECT_EQ(table->contentOffset(), table->maxContentOffset());
  page->setHidden(true);
  EXPECT_FALSE(scrollFrontmost(layer, 0, 10));
  EXPECT_FALSE(tapTableRow(layer, 0, 0));
}

// A picture waited for in Caches: the placeholder shows until a picture stored under the
// view's name arrives; a damaged one keeps the placeholder; a view gone hears nothing.
TEST_F(LargerViewsTest, CachedPicturesShowAPlaceholderUntilTheyArrive) {
  testsupport::TempDir dir;
  const host::DirectoryRoots saved = host::directoryRoots();
  host::setDirectoryRoots({(dir / "bundle").string(), (dir / "home").string()});
  std::filesystem::create_directories(dir / "home" / "Caches");
  auto placeholder = host::cg::Image::create(2, 2);
  host::gl::FrameImage picture{3, 1, std::vector<uint8_t>(12, 0xFF)};
  auto post = [](const char* name) {
    host::NotificationCenter::defaultCenter().post(kImageCachedNotification, {{"name", name}});
  };

  auto view = ImageView::cached("avatars/ann", placeholder, Rect{0, 0, 40, 40});
  EXPECT_EQ(view->image(), nullptr);
  EXPECT_EQ(view->placeholder(), placeholder);
  EXPECT_TRUE(view->isWaitingForCache());
  std::filesystem::create_directories(dir / "home" / "Caches" / "avatars");
  std::ofstream(dir / "home" / "Caches" / "avatars" / "ann.png") << "not a picture";
  post("avatars/ann");
  EXPECT_EQ(view->image(), nullptr) << "a damaged file keeps the placeholder";
  ASSERT_TRUE(host::gl::writePng(picture, (dir / "home" / "Caches" / "avatars" / "ann.png").string()));
  post("avatars/bob");
  EXPECT_EQ(view->image(), nullptr) << "another name";
  post("avatars/ann");
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->width(), 3);
  EXPECT_FALSE(view->isWaitingForCache());

  // Present at once: no waiting. Gone before its picture: the notice finds nobody.
  EXPECT_TRUE(ImageView::cached("avatars/ann", placeholder)->image());
  const size_t before = host::NotificationCenter::defaultCenter().observerCount();
  auto gone = ImageView::cached("avatars/cy", placeholder);
  EXPECT_EQ(host::NotificationCenter::defaultCenter().observerCount(), before + 1);
  gone.reset();
  EXPECT_EQ(host::NotificationCenter::defaultCenter().observerCount(), before);
  post("avatars/cy");
  host::setDirectoryRoots(saved);
}

struct TabChoice : TabBarControllerDelegate {
  std::vector<std::string> chosen;
  bool refuse = false;
  bool shouldSelectViewController(TabBarController&, ViewController& c) override {
    return !refuse || c.title != "Store";
  }
  void didSelectViewController(TabBarController&, ViewController& c) override { chosen.push_back(c.title); }
};

TEST_F(LargerViewsTest, TabsSelectThroughTheDelegateAndCarryBadges) {
  auto tabs = std::make_shared<TabBarController>();
  tabs->view()->setFrame({0, 0, 320, 480});
  auto a = std::make_shared<Screen>("News"), b = std::make_shared<Screen>("Friends"),
       c = std::make_shared<Screen>("Store");
  tabs->setViewControllers({a, b, c});
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(a->view()->superview()->superview(), tabs->view().get());
  auto choice = std::make_shared<TabChoice>();
  tabs->setDelegate(choice);
  // A tap on the tab bar's third of the width picks the tab.
  TabBar& bar = tabs->tabBar();
  EXPECT_EQ(bar.frame().y, 480 - TabBar::kHeight);
  bar.touchEnded({160, 20}, true);
  EXPECT_EQ(tabs->selectedViewController(), b);
  EXPECT_EQ(a->view()->superview(), nullptr);
  choice->refuse = true;
  bar.touchEnded({300, 20}, true);
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(choice->chosen, std::vector<std::string>{"Friends"});
  tabs->setSelectedIndex(2);  // in code: no delegate
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(choice->chosen.size(), 1u);
  tabs->setBadgeValue(1, "3");
  tabs->setBadgeValue(9, "x");
  EXPECT_EQ(bar.items()[1].badgeValue, "3");
  EXPECT_EQ(b->tabBarItem.badgeValue, "3");
  EXPECT_EQ(bar.items()[0].title, "News");
}

TEST_F(LargerViewsTest, OnePresentationAtATime) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto root = std::make_shared<Screen>("Game");
  root->setView(std::make_shared<View>());
  window->setRootViewController(root);
  std::vector<std::string> log;
  auto form = std::make_shared<Screen>("Form", &log);
  form->modalPresentationStyle = ModalPresentationStyle::FormSheet;
  bool presented = false;
  ASSERT_TRUE(root->presentViewController(form, true, [&] { presented = true; }));
  EXPECT_EQ(form->view()->superview(), window.get());
  EXPECT_GT(form->view()->presentationCenter().y, 480) << "slides up from the bottom";
  advanceMs(500);
  EXPECT_TRUE(presented);
  expectRect(form->view()->frame(), 20, 40, 280, 400);
  {
    testsupport::LogCapture capture;
    EXPECT_FALSE(root->presentViewController(std::make_shared<Screen>("Other"), false));
    EXPECT_TRUE(capture.contains("already up"));
  }
  EXPECT_EQ(ViewController::currentPresentation(), form);
  form->dismissViewController(true);  // asked of the presented one
  advanceMs(500);
  EXPECT_EQ(form->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u) << "the backdrop went too";
  EXPECT_EQ(log, (std::vector<std::string>{"Form willAppear", "Form didAppear", "Form willDisappear",
                                           "Form didDisappear"}));
  EXPECT_FALSE(ViewController::currentPresentation());
  EXPECT_TRUE(root->presentViewController(std::make_shared<Screen>("Next"), false));
  root->dismissViewController(false);
}

TEST_F(LargerViewsTest, KeyboardNoticesComeInOrderAndObserversCanLeave) {
  std::vector<std::string> seen;
  double height = 0;
  host::NotificationCenter& centre = host::NotificationCenter::defaultCenter();
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                           kKeyboardWillHideNotification, kKeyboardDidHideNotification})
    centre.addObserver(&seen, name, [&](const std::string& n, const nlohmann::json& info) {
      seen.push_back(n);
      height = info[kKeyboardBoundsUserInfoKey][3].get<double>();
    });
  int otherShows = 0;  // another screen's observer of the same name stays
  const int other = centre.addObserver(&otherShows, kKeyboardWillShowNotification,
                                       [&](const std::string&, const nlohmann::json&) { ++otherShows; });
  auto first = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  auto second = std::make_shared<TextField>(Rect{0, 40, 100, 30});
  int ended = 0, began = 0;
  first->setEditingDidEnd([&] { ++ended; });
  second->setEditingDidBegin([&] { ++began; });
  first->becomeFirstResponder();
  EXPECT_EQ(seen, std::vector<std::string>{kKeyboardWillShowNotification});
  EXPECT_EQ(height, 216);
  advanceMs(300);
  EXPECT_EQ(seen.back(), kKeyboardDidShowNotification);
  // Another field takes the keyboard: the first ends editing, the keyboard stays.
  second->becomeFirstResponder();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(began, 1);
  EXPECT_EQ(seen.size(), 2u);
  second->resignFirstResponder();
  advanceMs(300);
  EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                            kKeyboardWillHideNotification, kKeyboardDidHideNotification}));
  // Shown and hidden again within the slide: the did-show of the first never comes.
  seen.clear();
  first->becomeFirstResponder();
  first->resignFirstResponder();
  advanceMs(300);
  EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardWillHideNotification,
                                            kKeyboardDidHideNotification}));
  // Observers leave by name: the show notices go, the hide notices still come.
  EXPECT_EQ(centre.removeObserver(&seen, kKeyboardWillShowNotification), 1u);
  EXPECT_EQ(centre.removeObserver(&seen, kKeyboardDidShowNotification), 1u);
  EXPECT_EQ(centre.removeObserver(&seen, kKeyboardDidShowNotification), 0u);
  seen.clear();
  first->becomeFirstResponder();
  advanceMs(300);
  first->resignFirstResponder();
  advanceMs(300);
  EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardDidHideNotification}));
  EXPECT_EQ(otherShows, 3);
  // An empty name takes the rest of the owner's; nothing of it comes any more.
  EXPECT_EQ(centre.removeObserver(&seen, ""), 2u);
  seen.clear();
  first->becomeFirstResponder();
  advanceMs(300);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(otherShows, 4);
  centre.removeObserver(other);
}

// Refuses digits and records the ranges it is asked about.
struct NoDigits : TextFieldDelegate {
  std::vector<std::pair<TextRange, std::string>> asked;
  bool textFieldShouldReturn(TextField&) override { return true; }
  bool shouldChangeCharactersInRange(TextField&, TextRange r, const std::string& s) override {
    asked.push_back({r, s});
    return s.find_first_of("0123456789") == std::string::npos;
  }
};

TEST_F(LargerViewsTest, ChangeChecksCountUtf16UnitsAndCanRefuse) {
  EXPECT_EQ(utf16Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 5u);  // a, e-acute, euro, emoji
  EXPECT_EQ(utf16Length("\xF0\x9F"), 1u);                               // a cut sequence
  auto field = std::make_shared<TextField>(Rect{0, 0, 200, 30});
  NoDigits checks;
  field->setDelegate(&checks);
  field->becomeFirstResponder();
  keyboard::typeText("a");
  keyboard::typeText("\xF0\x9F\x98\x80");  // an emoji: two units
  keyboard::typeText("7");
  keyboard::typeText("b");
  EXPECT_EQ(field->text(),
            "a\xF0\x9F\x98\x80"
            "b");
  keyboard::deleteBackward();
  keyboard::deleteBackward();
  EXPECT_EQ(field->text(), "a");
  using Ask = std::pair<TextRange, std::string>;
  EXPECT_EQ(checks.asked, (std::vector<Ask>{{{0, 0}, "a"},
                                            {{1, 0}, "\xF0\x9F\x98\x80"},
                                            {{3, 0}, "7"},
                                            {{3, 0}, "b"},
                                            {{3, 1}, ""},
                                            {{1, 2}, ""}}));
  // The clear button, while editing with text, empties the field through the same check.
  field->clearButtonWhileEditing = true;
  EXPECT_TRUE(field->isClearButtonShown());
  field->touchEnded({190, 15}, true);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(checks.asked.back(), (Ask{{0, 1}, ""}));
  field->setDelegate(nullptr);
}

TEST_F(LargerViewsTest, SmallControlsMoveTheirValues) {
  int changes = 0;
  auto on = std::make_shared<Switch>();
  on->setValueChanged([&] { ++changes; });
  on->touchEnded({10, 10}, true);
  on->touchEnded({10, 10}, false);
  EXPECT_TRUE(on->isOn());
  auto progress = std::make_shared<ProgressView>(Rect{0, 0, 100, 4});
  for (auto [in, out] : std::vector<std::pair<double, double>>{{0.25, 0.25}, {-1, 0}, {3, 1}, {NAN, 0}}) {
    progress->setProgress(in);
    EXPECT_EQ(progress->progress(), out) << in;
  }
  auto pages = std::make_shared<PageControl>(Rect{0, 0, 100, 20});
  pages->setNumberOfPages(3);
  pages->setValueChanged([&] { ++changes; });
  pages->touchEnded({90, 10}, true);
  pages->touchEnded({90, 10}, true);
  pages->touchEnded({90, 10}, true);  // already at the last page: no change
  EXPECT_EQ(pages->currentPage(), 2);
  pages->touchEnded({5, 10}, true);
  EXPECT_EQ(pages->currentPage(), 1);
  pages->setNumberOfPages(1);
  EXPECT_EQ(pages->currentPage(), 0);
  auto segments =
      std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "All"}, Rect{0, 0, 300, 30});
  segments->setValueChanged([&] { ++changes; });
  segments->touchEnded({250, 10}, true);
  segments->touchEnded({250, 10}, true);  // the same segment again: no change
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  segments->removeSegment(0);
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_EQ(changes, 1 + 3 + 1);
}

}  // namespace
