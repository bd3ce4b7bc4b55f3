#pragma once
// Containers of view controllers: a navigation controller (a stack under a navigation
// bar whose back button names the controller below; pushes and pops slide) and a tab bar
// controller (one controller shown at a time, picked on a tab bar with titles, images
// and badges). Controllers leave the containers' care when popped or replaced: a slide
// still running then ends on views alone and tells nobody.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/View.h"

namespace host::uikit {

// The bar across the top: the title in the middle, the back button (or the left item) on
// the left, the right item on the right.
class NavigationBar : public View {
 public:
  explicit NavigationBar(Rect frame = {});
  static constexpr double kHeight = 44;
  // Shows the item; an empty back title means no back button.
  void setItem(const NavigationItem& item, const std::string& title, const std::string& backTitle);
  const std::string& titleText() const { return title_->text(); }
  // The back button, or null while there is none.
  const std::shared_ptr<Button>& backButton() const { return back_; }
  const std::shared_ptr<Button>& leftButton() const { return left_; }
  const std::shared_ptr<Button>& rightButton() const { return right_; }
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  void layoutSubviews() override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::shared_ptr<Button> makeButton(const BarButtonItem& item);
  std::shared_ptr<Label> title_;
  std::shared_ptr<Button> back_, left_, right_;
  std::shared_ptr<View> leftCustom_, rightCustom_;
  std::function<void()> backAction_;
};

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  static constexpr double kSlideSeconds = 0.35;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
  }
  // A controller already on the stack is refused (with a log line).
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The controller taken off, or null at the root.
  std::shared_ptr<ViewController> popViewController(bool animated);
  void popToRootViewController(bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);

  NavigationBar& navigationBar() { return *bar_; }
  bool isNavigationBarHidden() const { return bar_->isHidden(); }
  void setNavigationBarHidden(bool hidden);
  // The back title the bar shows for the top controller ("" at the root).
  std::string backTitle() const;
  // Whether a push or pop is still sliding.
  bool isSliding() const { return sliding_ > 0; }

 private:
  void layout();
  void updateBar();
  Rect contentFrame() const;
  void show(const std::shared_ptr<ViewController>& incoming, const std::shared_ptr<ViewController>& outgoing,
            bool animated, bool forward);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<View> content_;
  int sliding_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The bar of tabs along the bottom.
class TabBar : public View {
 public:
  explicit TabBar(Rect frame = {});
  static constexpr double kHeight = 49;
  void setItems(std::vector<TabBarItem> items);
  const std::vector<TabBarItem>& items() const { return items_; }
  void setBadgeValue(size_t index, std::string value);
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  // A tap on a tab: the index tapped.
  void setTapAction(std::function<void(int)> action) { tapped_ = std::move(action); }
  int indexAt(Point p) const;
  std::optional<Point> pointForAccessibilityLabel(const std::string& text) const override;

  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::vector<TabBarItem> items_;
  int selected_ = -1;
  std::function<void(int)> tapped_;
};

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
  virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
 public:
  TabBarController();
  ~TabBarController() override;

  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
  int selectedIndex() const { return selected_; }
  // Selecting in code tells no delegate; an index outside the list is ignored.
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;
  // Sets the badge of a controller's tab ("" takes it away).
  void setBadgeValue(size_t index, std::string value);
  TabBar& tabBar() { return *bar_; }
  // Held weakly.
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // What a tap on a tab does: asks the delegate, selects, tells it.
  void tapTab(int index);

 private:
  void layout();
  std::vector<std::shared_ptr<ViewController>> controllers_;
  std::shared_ptr<TabBar> bar_;
  std::shared_ptr<View> content_;
  int selected_ = -1;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace host::uikit
