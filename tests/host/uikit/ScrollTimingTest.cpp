// What the overlay's lists rely on besides plain scrolling: content insets and test drags
// with their notices, delayed calls cancelled by target, block animations applied at once,
// image views cycling their animation images on the run loop's clock and labels fitted
// down to a minimum font size.
#include <gtest/gtest.h>

#include "host/graphics2d/Image.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScrollView.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

class ScrollTimingTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    recordedAnimationDurations().clear();
  }
};

struct Notices : ScrollViewDelegate {
  std::vector<std::string> events;
  std::vector<double> offsets;
  void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset().y); }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBegin"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "endDrag+decelerate" : "endDrag");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("endDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("endAnimation"); }
};

TEST_F(ScrollTimingTest, InsetsWidenTheRestingRangeAndTestDragsReportLikeFingers) {
  auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  auto log = std::make_shared<Notices>();
  view->setDelegate(log);
  view->setContentSize({320, 1000});
  EXPECT_EQ(view->minContentOffset(), (Point{0, 0}));
  EXPECT_EQ(view->maxContentOffset(), (Point{0, 600}));
  view->setContentInset({60, 0, 20, 0});
  EXPECT_EQ(view->minContentOffset(), (Point{0, -60}));
  EXPECT_EQ(view->maxContentOffset(), (Point{0, 620}));
  EXPECT_EQ(view->contentOffset(), (Point{0, 0})) << "an inset does not move the content";

  // Let go inside the range: no glide.
  view->testDrag({{0, -20}, {0, -40}});
  EXPECT_EQ(log->events, (std::vector<std::string>{"willBegin", "endDrag"}));
  EXPECT_EQ(log->offsets, (std::vector<double>{-20, -40}));
  EXPECT_DOUBLE_EQ(view->contentOffset().y, -40);

  // Let go past the top inset: the content springs back to rest at the inset.
  log->events.clear();
  view->testDrag({{0, -90}});
  EXPECT_EQ(log->events, (std::vector<std::string>{"willBegin", "endDrag+decelerate"}));
  EXPECT_TRUE(view->isDecelerating());
  advanceMs(2000);
  EXPECT_EQ(log->events.back(), "endDecelerating");
  EXPECT_DOUBLE_EQ(view->contentOffset().y, -60);

  // Without an inset the same content rests at 0 again; content shorter than the view
  // follows a drag only when it always bounces.
  view->setContentInset({});
  view->testDrag({{0, -30}});
  advanceMs(2000);
  EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);

  // An animated offset slides and ends with the scrolling-animation notice.
  log->events.clear();
  view->setContentOffset({0, 300}, true);
  EXPECT_TRUE(view->isAnimatingOffset());
  advanceMs(400);
  EXPECT_EQ(log->events, (std::vector<std::string>{"endAnimation"}));
  EXPECT_DOUBLE_EQ(view->contentOffset().y, 300);
}

TEST_F(ScrollTimingTest, ShortContentBouncesOnlyWhenAskedTo) {
  auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
  view->setContentSize({320, 100});
  view->touchBegan({100, 100});
  view->touchMoved({100, 250}, true);
  view->touchEnded({100, 250}, true);
  EXPECT_DOUBLE_EQ(view->contentOffset().y, 0) << "content that fits does not move";

  view->alwaysBounceVertical = true;
  view->touchBegan({100, 100});
  view->touchMoved({100, 250}, true);
  // 150 points of finger, the first 10 to start the drag, half of the rest past the edge.
  EXPECT_DOUBLE_EQ(view->contentOffset().y, -70);
  view->touchEnded({100, 250}, true);
  advanceMs(2000);
  EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);
}

TEST_F(ScrollTimingTest, DelayedCallsRunOnceAndAreCancelledByTarget) {
  int a = 0, b = 0;
  const int targetA = 0, targetB = 0;
  performAfterDelay(&targetA, 0.3, [&] { ++a; });
  performAfterDelay(&targetA, 0.5, [&] { a += 10; });
  performAfterDelay(&targetB, 0.3, [&] { ++b; });
  EXPECT_EQ(pendingPerformRequests(&targetA), 2);
  advanceMs(299);
  EXPECT_EQ(a, 0);
  advanceMs(1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(pendingPerformRequests(&targetA), 1);

  EXPECT_EQ(cancelPreviousPerformRequests(&targetA), 1);
  EXPECT_EQ(cancelPreviousPerformRequests(&targetA), 0);
  performAfterDelay(&targetB, 0.1, [&] { b += 10; });
  advanceMs(1000);
  EXPECT_EQ(a, 1) << "the cancelled call never runs";
  EXPECT_EQ(b, 11) << "another target's calls are not touched";
  EXPECT_EQ(pendingPerformRequests(&targetB), 0);

  // A call may cancel and schedule its own target's calls.
  performAfterDelay(&targetA, 0.1, [&] {
    cancelPreviousPerformRequests(&targetA);
    performAfterDelay(&targetA, 0.1, [&] { a = 100; });
  });
  performAfterDelay(&targetA, 0.15, [&] { a = -1; });
  advanceMs(500);
  EXPECT_EQ(a, 100);
}

TEST_F(ScrollTimingTest, BlockAnimationsApplyAtOnceAndFinishAfterTheirDuration) {
  auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::vector<bool> finished;
  animateWithDuration(0.3, [&] { view->setAlpha(0.5); }, [&](bool done) { finished.push_back(done); });
  EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
  animateWithDuration(0.2, [&] { view->setHidden(true); });
  EXPECT_TRUE(view->isHidden());
  EXPECT_EQ(recordedAnimationDurations(), (std::vector<double>{0.3, 0.2}));
  advanceMs(299);
  EXPECT_TRUE(finished.empty());
  advanceMs(1);
  EXPECT_EQ(finished, (std::vector<bool>{true}));
}

TEST_F(ScrollTimingTest, AnimationImagesFollowTheClockAndEndAfterTheirRepeats) {
  std::vector<std::shared_ptr<host::cg::Image>> dots;
  for (int i = 0; i < 3; ++i) dots.push_back(host::cg::Image::create(4 + i, 4));
  auto still = host::cg::Image::create(2, 2);
  auto view = std::make_shared<ImageView>(still, Rect{0, 0, 20, 20});
  view->setAnimationImages(dots);
  view->animationDuration = 0.9;  // 0.3 s each
  EXPECT_EQ(view->displayedImage(), still) << "not animating yet";
  view->startAnimating();
  EXPECT_TRUE(view->isAnimatingImages());
  const std::vector<std::pair<int, int>> shown{{0, 0}, {299, 0}, {300, 1}, {600, 2}, {900, 0}, {1250, 1}};
  int at = 0;
  for (const auto& [ms, index] : shown) {
    advanceMs(ms - at);
    at = ms;
    EXPECT_EQ(view->displayedImage(), dots[static_cast<size_t>(index)]) << "at " << ms << " ms";
  }
  view->stopAnimating();
  EXPECT_EQ(view->displayedImage(), still);

  // Two rounds, then the still image again and no timer left running.
  view->animationRepeatCount = 2;
  view->startAnimating();
  advanceMs(1700);
  EXPECT_TRUE(view->isAnimatingImages());
  advanceMs(200);
  EXPECT_FALSE(view->isAnimatingImages());
  EXPECT_EQ(view->displayedImage(), still);
  EXPECT_EQ(loop().activeTimerCount(), 0u);
}

TEST_F(ScrollTimingTest, OneLineLabelsShrinkTheirTextDownToTheMinimum) {
  Label label({0, 0, 80, 20}, "A rather long title");
  label.setFontNamed("Helvetica-Bold", 16);
  EXPECT_DOUBLE_EQ(label.fittedFontSize(), 16) << "no fitting unless asked";
  label.adjustsFontSizeToFitWidth = true;
  label.minimumFontSize = 6;
  const double fitted = label.fittedFontSize();
  EXPECT_LT(fitted, 16);
  EXPECT_GE(fitted, 6);
  host::cg::TextStyle style = label.style();
  style.size = fitted;
  EXPECT_LE(host::cg::measureText(label.text(), style, 0).width, 80);
  style.size = fitted + 0.5;
  EXPECT_GT(host::cg::measureText(label.text(), style, 0).width, 80) << "the largest size that fits";

  label.minimumFontSize = 12;
  EXPECT_DOUBLE_EQ(label.fittedFontSize(), 12) << "never below the minimum";
  label.setText("Hi");
  EXPECT_DOUBLE_EQ(label.fittedFontSize(), 16) << "text that fits keeps its size";
  label.setText("A rather long title");
  label.setNumberOfLines(2);
  EXPECT_DOUBLE_EQ(label.fittedFontSize(), 16) << "only one-line labels shrink";
}

}  // namespace
