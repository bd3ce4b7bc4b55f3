#pragma once
// The view tree of the application: rectangles in their superview's coordinates (points,
// top-left origin), an optional quarter-turn style rotation about the centre, and
// subviews kept back to front. Nothing is drawn here: the GL view paints itself, and the
// tree only decides what stands in front of what, what a touch hits and where an
// overlay sits while it slides.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

namespace host::cg {
class Image;
}

namespace host::uikit {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

class Window;

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // A short name for logs and tests ("EAGLView", "LaunchImageView").
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }

  // The frame is the untransformed rectangle; the centre moves it, the rotation turns it
  // about the centre (radians, clockwise on screen as in the platform).
  Rect frame() const { return frame_; }
  void setFrame(Rect frame) { frame_ = frame; }
  Point center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
  void setCenter(Point c);
  Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  double rotation() const { return rotation_; }
  void setRotation(double radians) { rotation_ = radians; }

  uint32_t backgroundColor() const { return background_; }  // 0xAARRGGBB
  void setBackgroundColor(uint32_t argb) { background_ = argb; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return interaction_; }
  void setUserInteractionEnabled(bool on) { interaction_ = on; }

  // The tree. A view added elsewhere leaves its old superview first; the superview keeps
  // the subview alive (shared), the subview points back without owning.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }  // back to front
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  void bringSubviewToFront(View* view);
  void sendSubviewToBack(View* view);
  // Index among the superview's subviews (0 the back), -1 without superview.
  int indexInSuperview() const;
  // The window at the root of the tree, or null.
  Window* window() const;
  bool isDescendantOf(const View* other) const;

  // Point of the superview's space in this view's space (undoing the rotation).
  Point convertFromSuperview(Point p) const;
  // The front-most visible, interactive view containing p (in this view's space).
  std::shared_ptr<View> hitTest(Point p);

  // Moves the centre to `to` at once (the model value, as the platform does) and shows it
  // in flight for `seconds`; `stopped` runs on the main run loop when the flight ends,
  // with finished = false when a later animation of this view took over.
  void animateCenter(Point to, double seconds, std::function<void(bool finished)> stopped);
  bool isAnimating() const { return animation_ != nullptr; }
  // Where the view shows now: the centre in flight while animating, else center().
  Point presentationCenter() const;

 private:
  struct Animation;
  void finishAnimation(bool finished);

  std::string name_;
  Rect frame_;
  double rotation_ = 0;
  uint32_t background_ = 0;
  bool hidden_ = false;
  bool interaction_ = true;
  int tag_ = 0;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::shared_ptr<Animation> animation_;
};

// Scale-to-fill is the only content mode the launch view uses.
enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2 };

class ImageView : public View {
 public:
  explicit ImageView(std::shared_ptr<cg::Image> image, Rect frame = {});
  const std::shared_ptr<cg::Image>& image() const { return image_; }
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode mode) { mode_ = mode; }

 private:
  std::shared_ptr<cg::Image> image_;
  ContentMode mode_ = ContentMode::ScaleToFill;
};

class ViewController {
 public:
  virtual ~ViewController() = default;
  const std::shared_ptr<View>& view() const { return view_; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
  virtual bool shouldAutorotate() const { return true; }
  // Mask of the platform's orientation bits; 0 offers no orientation.
  virtual uint32_t supportedInterfaceOrientations() const { return 30; }

 private:
  std::shared_ptr<View> view_;
};

class Window : public View {
 public:
  explicit Window(Rect frame = {});
  void setRootViewController(std::shared_ptr<ViewController> controller);
  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // Shows the window and makes it the application's key window.
  void makeKeyAndVisible();
  bool isKeyWindow() const { return key_; }
  bool isVisible() const { return visible_; }

 private:
  friend class Application;
  std::shared_ptr<ViewController> root_;
  bool key_ = false;
  bool visible_ = false;
};

}  // namespace host::uikit
