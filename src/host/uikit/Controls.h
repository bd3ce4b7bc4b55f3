#pragma once
// The platform's small controls: an on/off switch, a progress bar, the page dots, a
// segmented control and a toolbar of bar buttons. Each draws itself and, where it takes
// taps, runs its value-changed action after its value moved.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/Button.h"
#include "host/uikit/View.h"

namespace host::uikit {

class Switch : public View {
 public:
  explicit Switch(Point origin = {});  // the platform's size, 51 x 31
  bool isOn() const { return on_; }
  void setOn(bool on);
  uint32_t onTintColor = 0xFF4CD964;
  void setValueChanged(std::function<void()> action) { changed_ = std::move(action); }
  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  bool on_ = false;
  std::function<void()> changed_;
};

class ProgressView : public View {
 public:
  explicit ProgressView(Rect frame = {});
  double progress() const { return progress_; }
  // Clamped to 0..1; a value that is not a number is 0.
  void setProgress(double progress);
  uint32_t progressTintColor = 0xFF1C7CF4;
  uint32_t trackTintColor = 0xFFB8B8B8;
  void draw(cg::Canvas& canvas) override;

 private:
  double progress_ = 0;
};

class PageControl : public View {
 public:
  explicit PageControl(Rect frame = {});
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);  // clamped to the pages
  uint32_t pageIndicatorTintColor = 0x4DFFFFFF;
  uint32_t currentPageIndicatorTintColor = 0xFFFFFFFF;
  bool hidesForSinglePage = false;
  // A tap right of the current dot goes one page on, left of it one back.
  void setValueChanged(std::function<void()> action) { changed_ = std::move(action); }
  bool takesTouches() const override { return pages_ > 1; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  double dotX(int page) const;
  int pages_ = 0, current_ = 0;
  std::function<void()> changed_;
};

class SegmentedControl : public View {
 public:
  explicit SegmentedControl(std::vector<std::string> titles = {}, Rect frame = {});
  size_t numberOfSegments() const { return titles_.size(); }
  const std::string& titleForSegment(size_t i) const { return titles_.at(i); }
  void setTitle(size_t i, std::string title);
  void insertSegment(size_t at, std::string title);
  void removeSegment(size_t at);
  // -1: none selected.
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  uint32_t tintColor = 0xFF1C7CF4;
  void setValueChanged(std::function<void()> action) { changed_ = std::move(action); }
  int segmentAt(Point p) const;
  std::optional<Point> pointForAccessibilityLabel(const std::string& text) const override;
  bool takesTouches() const override { return !titles_.empty(); }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::vector<std::string> titles_;
  int selected_ = -1;
  std::function<void()> changed_;
};

// A bar of buttons spread evenly along it (a custom view keeps its own width).
class Toolbar : public View {
 public:
  explicit Toolbar(Rect frame = {});
  static constexpr double kHeight = 44;
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  const std::vector<std::shared_ptr<View>>& itemViews() const { return views_; }
  void layoutSubviews() override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> views_;
};

}  // namespace host::uikit
