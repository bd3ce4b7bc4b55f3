#pragma once
// A scroll view: a window onto content larger than itself. The content offset is the
// origin of its bounds; a finger drag moves it (past the edges with a rubber band when
// bounces is on), a released finger lets it glide with the platform's deceleration, and
// paging stops it on whole pages. Moves run on the main run loop in 16 ms steps, so a
// virtual clock replays them exactly. Indicators show while it moves.
#include <memory>
#include <vector>

#include "host/foundation/RunLoop.h"
#include "host/uikit/View.h"

namespace host::uikit {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  Point contentOffset() const { return boundsOrigin(); }
  // Animated: slides there in 0.3 s and tells the delegate it ended; either way any glide
  // under way stops.
  void setContentOffset(Point offset, bool animated = false);
  // The offsets the content rests between: from minus the top and left insets to the
  // content size minus the bounds plus the bottom and right insets (never below the
  // lowest; with no inset 0 to content size minus bounds).
  Point minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }
  Point maxContentOffset() const;
  // Room around the content: a top inset lets the content rest that far down (a refresh
  // header above the rows stays in view). Setting it leaves the offset where it is.
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets inset);
  // Content that fits still follows a drag along that axis (and springs back).
  bool alwaysBounceVertical = false;
  bool alwaysBounceHorizontal = false;

  // A test's finger that holds the content at exactly these offsets, one after the other
  // (no rubber band), then lets go without speed: the delegate hears will-begin-dragging,
  // did-scroll for each offset that changes it and did-end-dragging; content let go
  // outside its resting range springs back on the run loop and ends with
  // did-end-decelerating, as after a real drag.
  void testDrag(const std::vector<Point>& offsets);

  bool pagingEnabled = false;
  bool bounces = true;
  bool showsHorizontalScrollIndicator = true;
  bool showsVerticalScrollIndicator = true;
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on);

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isAnimatingOffset() const { return animating_; }

  // Held weakly: a delegate that goes away is simply not told any more.
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // A finger that moves more than this many points drags; less is a tap.
  static constexpr double kDragThreshold = 10;
  // The platform's normal deceleration: the speed kept after each millisecond.
  static constexpr double kDecelerationRate = 0.998;
  static constexpr int kStepMs = 16;

  bool takesTouches() const override { return scrollEnabled_; }
  void touchBegan(Point p) override;
  void touchMoved(Point p, bool inside) override;
  void touchEnded(Point p, bool inside) override;
  void touchCancelled() override;
  void drawOver(cg::Canvas& canvas) override;

 protected:
  // After every change of the offset, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}
  // A touch that ended without dragging, in content coordinates.
  virtual void didTap(Point) {}
  // The finger went down / was let go or taken over by a drag (for highlights).
  virtual void touchDown(Point) {}
  virtual void touchUp() {}
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void applyOffset(Point offset);

 private:
  struct Sample {
    int64_t ns;
    Point p;
  };
  void stopMotion();
  void startTimer();
  void step();
  void endDrag();
  Point clampedOffset(Point o) const;
  bool canScrollX() const;
  bool canScrollY() const;

  Size contentSize_;
  EdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  bool tracking_ = false, dragging_ = false, decelerating_ = false, animating_ = false;
  Point touchStart_;   // frame-local, where the drag began
  Point offsetStart_;  // the offset then
  Sample samples_[4];
  int sampleCount_ = 0;
  Point velocity_;  // points per millisecond of the offset
  // Offset animation (paging and animated set).
  Point animFrom_, animTo_;
  int animStep_ = 0, animSteps_ = 0;
  bool pagingGlide_ = false;  // the animation ends a paging release: tells deceleration ended
  TimerRef timer_;
};

}  // namespace host::uikit
