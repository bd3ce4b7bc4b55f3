#pragma once
// The view tree of the application: rectangles in their superview's coordinates (points,
// top-left origin), an optional quarter-turn style rotation about the centre, and
// subviews kept back to front. Each view draws its appearance (background, corner radius,
// border, then its own content through `draw`) into the screen layer (ScreenLayer.h),
// which is composited over the GL view's frame; the view marked as the GL surface hides
// whatever stands behind it. The tree also decides what a touch hits and where an overlay
// sits while it slides.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

namespace host::cg {
class Image;
class Canvas;
}  // namespace host::cg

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

// The part of the screen (window points) that changed since the screen layer last drew.
// Views add to it when anything about their look changes; the layer takes it.
void invalidateScreen(Rect windowRect);
void invalidateWholeScreen();
// Answers the changed rectangle and forgets it; false when nothing changed.
bool takeScreenDamage(Rect& damage);
bool screenHasDamage();
// How many views are sliding now (the layer redraws while any does).
int runningViewAnimations();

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
  void setFrame(Rect frame);
  Point center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
  void setCenter(Point c);
  Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  double rotation() const { return rotation_; }
  void setRotation(double radians);

  // Appearance.
  uint32_t backgroundColor() const { return background_; }  // 0xAARRGGBB
  void setBackgroundColor(uint32_t argb);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool clipsToBounds() const { return clips_; }
  void setClipsToBounds(bool clips);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  uint32_t borderColor() const { return borderColor_; }
  void setBorder(double width, uint32_t argb);
  // The view whose content is the GL frame: the layer shows nothing of what stands
  // behind it, only what is in front (its subviews and later views).
  bool isGLSurface() const { return glSurface_; }
  void setGLSurface(bool on);
  // Marks the view's look as changed: the layer redraws its rectangle on the next frame.
  void setNeedsDisplay();
  // Draws the view's own content in its bounds (points, y down); background, border and
  // subviews are drawn around it by the layer. Nothing by default.
  virtual void draw(cg::Canvas& canvas);
  // The rectangle of the view's bounds in its window's coordinates (the box around it
  // when rotated), where it shows now.
  Rect rectInWindow() const;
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

  // Touches. A view that takes touches receives every phase of a finger that began on it,
  // in its own coordinates, with whether the finger is inside its bounds; views that do
  // not take touches let them through to the GL view.
  virtual bool takesTouches() const { return false; }
  virtual void touchBegan(Point) {}
  virtual void touchMoved(Point, bool /*inside*/) {}
  virtual void touchEnded(Point, bool /*inside*/) {}
  virtual void touchCancelled() {}
  // Point of the window's space in this view's space.
  Point convertFromWindow(Point p) const;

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
  double alpha_ = 1;
  bool clips_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  uint32_t borderColor_ = 0xFF000000;
  bool glSurface_ = false;
  bool interaction_ = true;
  int tag_ = 0;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::shared_ptr<Animation> animation_;
};

// How an image view fills its bounds (the platform's numbering).
enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4 };

class ImageView : public View {
 public:
  explicit ImageView(std::shared_ptr<cg::Image> image, Rect frame = {});
  // The image found by the named-image lookup (Documents, then the bundle's res folder);
  // an empty view when there is none.
  static std::shared_ptr<ImageView> named(const std::string& name, Rect frame = {});
  const std::shared_ptr<cg::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<cg::Image> image);
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode mode);
  void draw(cg::Canvas& canvas) override;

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
