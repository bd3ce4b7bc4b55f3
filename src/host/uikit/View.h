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
#include <optional>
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

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// Distances in from each edge (a scroll view's content inset, a button's content insets).
struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// An affine transform of points, as the platform writes it: x' = a x + c y + tx,
// y' = b x + d y + ty. A view's transform turns and scales its bounds about its centre.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const AffineTransform&) const = default;
  static AffineTransform identity() { return {}; }
  static AffineTransform rotation(double radians);
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by `then`.
  AffineTransform concat(const AffineTransform& then) const;
  // The inverse; the identity when the transform is not invertible.
  AffineTransform inverted() const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The angle the transform turns the x axis by (radians).
  double angle() const;
};

// A layer's 3-D transform: 16 numbers, row-major as the platform writes them (m[12],
// m[13], m[14] the translation). A view's affine transform is its layer's in the plane.
struct Transform3D {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool operator==(const Transform3D&) const = default;
  static Transform3D identity() { return {}; }
  static Transform3D zero();
  static Transform3D fromAffine(const AffineTransform& t);
  // The part acting in the plane (a, b, c, d, tx, ty).
  AffineTransform affine() const { return {m[0], m[1], m[4], m[5], m[12], m[13]}; }
  bool isIdentity() const { return *this == Transform3D{}; }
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

// The platform's block animations, applied at once: `changes` sets the final values now,
// the duration is recorded (recordedAnimationDurations) and `completion` runs on the main
// run loop once the duration has passed, with finished = true.
void animateWithDuration(double seconds, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion = {});
// The durations of the block animations begun so far, oldest first; tests clear it.
std::vector<double>& recordedAnimationDurations();

// Delayed calls by target, as the platform's perform-after-delay: `fn` runs once on the
// main run loop after the delay unless the target's calls are cancelled first. A target
// cancels its calls before it goes (the calls do not keep it alive).
void performAfterDelay(const void* target, double seconds, std::function<void()> fn);
// Cancels every pending delayed call of the target; answers how many there were.
int cancelPreviousPerformRequests(const void* target);
int pendingPerformRequests(const void* target);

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
  Rect bounds() const { return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height}; }
  double rotation() const { return rotation_; }
  void setRotation(double radians);
  // Rotation, scale and mirroring about the centre; setRotation sets a pure rotation.
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& t);
  // The box in the superview's coordinates around the transformed bounds: the frame as
  // the platform answers it for a turned or scaled view (frame() without a transform).
  Rect frameInSuperview() const;
  // Sets the frame as the platform does for a turned view: the centre goes to the box's
  // centre and the bounds take the size whose turned box is the given one (a quarter turn
  // swaps the sides). Without a transform, setFrame.
  void setFrameInSuperview(Rect box);
  // The layer's 3-D transform; setting it also sets the view's affine transform to its
  // plane part, and setting the affine transform sets the layer's.
  const Transform3D& layerTransform() const { return layerTransform_; }
  void setLayerTransform(const Transform3D& t);
  // Ends text editing in this view or any view under it (the keyboard goes down);
  // answers whether an input under it held the keyboard.
  bool endEditing();
  // The origin of the bounds: what the view's content is shifted by (a scroll view's
  // content offset). Subviews and draw() use the shifted coordinates.
  Point boundsOrigin() const { return boundsOrigin_; }
  void setBoundsOrigin(Point origin);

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
  // Draws over the subviews in the view's frame-local space (origin at the top-left,
  // whatever the bounds origin): scroll indicators and the like. Nothing by default.
  virtual void drawOver(cg::Canvas& canvas);
  // What the view does as the layer is about to draw it, also when the frame's pixels are
  // left undrawn: a table reads its data source at its first showing. Nothing by default.
  virtual void prepareToDraw() {}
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
  // Puts the view at that place among the subviews (0 the back; past the end the front).
  void insertSubview(const std::shared_ptr<View>& view, int index);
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
  // Point of this view's space in the window's space (where it shows now).
  Point convertToWindow(Point p) const;

  // What assistive tools (and input scripts) call the view; empty: its visible text.
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  // Where in the view's space a tap reaches the element called `text` (its accessibility
  // label, else its title or text), or nothing when the view has no such element.
  virtual std::optional<Point> pointForAccessibilityLabel(const std::string& text) const;

  // Moves the centre to `to` at once (the model value, as the platform does) and shows it
  // in flight for `seconds`; `stopped` runs on the main run loop when the flight ends,
  // with finished = false when a later animation of this view took over.
  void animateCenter(Point to, double seconds, std::function<void(bool finished)> stopped);
  bool isAnimating() const { return animation_ != nullptr; }
  // Where the view shows now: the centre in flight while animating, else center().
  Point presentationCenter() const;
  // Runs after the frame's size changed: containers place their subviews here.
  virtual void layoutSubviews() {}

 protected:
  // Runs after setHidden changed the view's hidden state.
  virtual void hiddenChanged() {}

 private:
  struct Animation;
  void finishAnimation(bool finished);

  std::string name_;
  std::string accessibilityLabel_;
  Rect frame_;
  double rotation_ = 0;
  AffineTransform transform_;
  Transform3D layerTransform_;
  Point boundsOrigin_;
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

// Posted when a picture was stored in Caches; userInfo {"name": the name it was stored
// under}. Image views waiting for that name load it then.
inline constexpr const char* kImageCachedNotification = "ImageCachedNotification";

class ImageView : public View {
 public:
  explicit ImageView(std::shared_ptr<cg::Image> image, Rect frame = {});
  ~ImageView() override;
  // The image found by the named-image lookup (Documents, then the bundle's res folder;
  // PNG or JPEG); an empty view when there is none.
  static std::shared_ptr<ImageView> named(const std::string& name, Rect frame = {});
  // The picture stored in Caches under the name (PNG or JPEG). While it is absent, or
  // cannot be decoded, the view shows the placeholder and loads the picture when one
  // is stored under that name (kImageCachedNotification).
  static std::shared_ptr<ImageView> cached(const std::string& name, std::shared_ptr<cg::Image> placeholder,
                                           Rect frame = {});
  const std::shared_ptr<cg::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<cg::Image> image);
  // Shown in place of the image while the view is highlighted (a chosen category's icon,
  // a touched row's background); without one the image shows.
  const std::shared_ptr<cg::Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<cg::Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // Drawn while the view has no image.
  const std::shared_ptr<cg::Image>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::shared_ptr<cg::Image> placeholder);
  // Whether the view waits for its picture to arrive in Caches.
  bool isWaitingForCache() const { return !cacheName_.empty(); }
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode mode);
  void draw(cg::Canvas& canvas) override;

  // Animation images (the loading dots): while animating, the view shows them in turn,
  // each for duration / count seconds of the run loop's clock, from the image the start
  // found; a duration of 0 shows each for a thirtieth of a second. A repeat count of 0
  // cycles until stopped; after that many rounds the view shows its image again.
  const std::vector<std::shared_ptr<cg::Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<cg::Image>> images);
  double animationDuration = 0;
  int animationRepeatCount = 0;
  void startAnimating();
  void stopAnimating();
  bool isAnimatingImages() const;
  // What the view draws now (the animation's image, the highlighted image, the image or
  // the placeholder).
  std::shared_ptr<cg::Image> displayedImage() const;

 private:
  bool loadCached();
  double secondsPerAnimationImage() const;
  std::vector<std::shared_ptr<cg::Image>> animationImages_;
  int64_t animationStartNs_ = 0;
  TimerRef animationTimer_;
  std::shared_ptr<cg::Image> image_, placeholder_, highlightedImage_;
  bool highlighted_ = false;
  ContentMode mode_ = ContentMode::ScaleToFill;
  std::string cacheName_;  // the Caches name waited for
};

// A button of a navigation bar or toolbar: a title, or a view of the caller's, and the
// action a tap runs.
struct BarButtonItem {
  std::string title;
  std::function<void()> action;
  std::shared_ptr<View> customView;
  bool bold = false;  // the "done" look
};

// What a navigation bar shows for a controller.
struct NavigationItem {
  std::string title;            // empty: the controller's title
  std::string backButtonTitle;  // shown on the next controller's back button; empty: the title
  bool hidesBackButton = false;
  std::shared_ptr<BarButtonItem> leftBarButtonItem, rightBarButtonItem;
};

// What a tab bar shows for a controller.
struct TabBarItem {
  std::string title;
  std::shared_ptr<cg::Image> image;
  std::string badgeValue;  // empty: no badge
};

enum class ModalPresentationStyle { FullScreen, FormSheet };

class NavigationController;
class TabBarController;

// Interface orientations as the platform numbers them, and their mask bits (1 << o).
enum InterfaceOrientation : long {
  kOrientationPortrait = 1,
  kOrientationPortraitUpsideDown = 2,
  kOrientationLandscapeRight = 3,
  kOrientationLandscapeLeft = 4,
};

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  virtual ~ViewController();
  // The view as it stands (null until loaded or set); loadViewIfNeeded makes it.
  const std::shared_ptr<View>& view() const { return view_; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
  // The view, made the first time it is asked for: loadView, then viewDidLoad.
  const std::shared_ptr<View>& loadViewIfNeeded();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Makes the view; by default a plain one.
  virtual void loadView();
  virtual void viewDidLoad() {}

  virtual bool shouldAutorotate() const { return true; }
  // Mask of the platform's orientation bits; 0 offers no orientation.
  virtual uint32_t supportedInterfaceOrientations() const { return 30; }
  // The older rotation question and notices (orientation 1-4; durations in seconds). A
  // window asks its root controller before turning; containers forward them.
  virtual bool shouldAutorotateToInterfaceOrientation(long orientation) {
    return orientation >= 1 && orientation <= 4 && ((supportedInterfaceOrientations() >> orientation) & 1u);
  }
  virtual void willRotateToInterfaceOrientation(long /*orientation*/, double /*duration*/) {}
  virtual void willAnimateRotationToInterfaceOrientation(long /*orientation*/, double /*duration*/) {}
  virtual void didRotateFromInterfaceOrientation(long /*from*/) {}
  // The orientation the interface stands in (set by the window as it turns).
  long interfaceOrientation() const { return interfaceOrientation_; }
  void setInterfaceOrientation(long orientation) { interfaceOrientation_ = orientation; }

  // Appearance notices from containers and presentations.
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

  std::string title;
  NavigationItem navigationItem;
  TabBarItem tabBarItem;
  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
  // The containers holding this controller now (null outside one).
  NavigationController* navigationController() const { return navigation_; }
  TabBarController* tabBarController() const { return tabBar_; }

  // Presents a controller over this one's window, sliding up from the bottom when
  // animated (a form sheet sits centred over a dimmed backdrop). Only one presentation is
  // up at a time: another is refused with a log line and answers false.
  bool presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Takes down what this controller presented, or this controller when it is the one
  // presented.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }
  // The controller presented now anywhere, or null.
  static std::shared_ptr<ViewController> currentPresentation();

 private:
  friend class NavigationController;
  friend class TabBarController;
  std::shared_ptr<View> view_;
  NavigationController* navigation_ = nullptr;
  TabBarController* tabBar_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  std::shared_ptr<View> presentationBackdrop_;
  long interfaceOrientation_ = kOrientationPortrait;
};

class Window : public View {
 public:
  explicit Window(Rect frame = {});
  // A key window that goes hands the key status back (Application::windowLeaves).
  ~Window() override;
  void setRootViewController(std::shared_ptr<ViewController> controller);
  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // Shows the window and makes it the application's key window.
  void makeKeyAndVisible();
  bool isKeyWindow() const { return key_; }
  bool isVisible() const { return visible_; }
  // The device turned: the root controller is asked (shouldAutorotateToInterfaceOrientation)
  // and, when it accepts, told willRotate, willAnimate and didRotate in that order with its
  // interface orientation set between the first two. Answers whether it turned.
  bool rotateToInterfaceOrientation(long orientation, double duration = 0.3);

 protected:
  void hiddenChanged() override;

 private:
  friend class Application;
  std::shared_ptr<ViewController> root_;
  bool key_ = false;
  bool visible_ = false;
};

// The view and its subviews drawn into a new image of the view's size (points as
// pixels), as the layer shows them; null for an empty view.
std::shared_ptr<cg::Image> imageFromLayer(View& view);

}  // namespace host::uikit
