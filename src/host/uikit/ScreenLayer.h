#pragma once
// The screen layer: everything of the view tree that stands in front of the GL view,
// drawn into one transparent picture the size of the screen in pixels and composited
// over each frame the GL view presents. It draws the key window's views back to front
// (what lies behind the GL surface view is hidden by the frame), then the on-screen
// keyboard while a text field has focus, then the front alert over its dimmed backdrop.
//
// Only a frame after something changed redraws (the changed rectangle only), and a frame
// with nothing visible in the layer adds no GL work at all. Touches of the window and of
// input scripts come here first: the front-most view that takes touches gets them, else
// the GL view.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "host/gl/Context.h"
#include "host/gl/LayerCompositor.h"
#include "host/gl/Window.h"
#include "host/graphics2d/Canvas.h"
#include "host/uikit/KeyboardView.h"
#include "host/uikit/View.h"

namespace host::uikit {

class AlertView;

class ScreenLayer {
 public:
  using TouchHandler = std::function<void(const std::vector<gl::TouchEvent>&)>;

  // A layer for a screen of these bounds (points), widthPixels x heightPixels in size.
  ScreenLayer(Rect screen, int widthPixels, int heightPixels);
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

  // The layer made last and still alive (where the program's touches go), or null.
  static ScreenLayer* current();

  // The tree drawn: this view when set, else the application's key window.
  void setRoot(std::shared_ptr<View> root) { root_ = std::move(root); }
  // The tree drawn now (null without a key window).
  View* drawnRoot() const { return rootView(); }

  // Redraws what changed since the last update; answers whether any pixel may have.
  bool update();
  // Whether the layer shows anything (after the last update).
  bool hasContent() const { return hasContent_; }
  const cg::Canvas& canvas() const { return *canvas_; }
  uint64_t redraws() const { return redraws_; }

  // Runs at each present of the context: update, upload what changed, composite over the
  // frame. Nothing happens on GL while the layer is empty.
  void compositeInto(gl::Context& context);
  // Makes compositeInto the context's present hook (until this layer goes).
  void attach(gl::Context& context);
  // Whether something changed that the screen does not show yet.
  bool hasPendingChange() const;
  // Presents the attached context's last frame again with the layer brought up to date:
  // for views that change while the game presents no frame of its own.
  bool presentAgain();
  const gl::LayerCompositor& compositor() const { return compositor_; }

  // Whether the layer's context shows its frames as the player holds the phone: turned
  // upright for the interface orientation (the application's status bar orientation),
  // with touches taken in the turned picture. Off (the default): the framebuffer's
  // portrait picture and touches, as the GL view has them.
  void setShowsUpright(bool upright) { upright_ = upright; }
  bool showsUpright() const { return upright_; }
  // Clockwise quarter turns from the framebuffer to the picture shown now (0 when not
  // upright): 3 for landscape right, 1 for landscape left, 2 upside down.
  int shownQuarterTurns() const;

  // Touches in event units (pixels of the layer's size over the screen's points), in the
  // picture as shown. Those that no view takes go to the GL handler in the framebuffer's
  // portrait pixels.
  void setGLTouchHandler(TouchHandler handler) { glTouches_ = std::move(handler); }
  void handleTouches(const std::vector<gl::TouchEvent>& touches);
  // A finger put down and lifted at once at a point of the window (points), as a person's
  // tap there: what stands in front at that point takes it, the GL view when nothing does.
  void tapInWindow(Point p, int64_t finger);

  // The keyboard panel while shown (null otherwise).
  const std::shared_ptr<KeyboardView>& keyboard() const { return keyboard_; }

 private:
  struct Finger {
    std::weak_ptr<View> view;  // empty: the finger belongs to the GL view
    bool gl = true;
  };
  View* rootView() const;
  void handlePortraitTouches(const std::vector<gl::TouchEvent>& touches);
  void updateKeyboard();
  void drawView(View& view, bool isRoot);
  // Takes what changed since the last call and draws it, or with draw false keeps it for
  // the next call that draws; answers whether any pixel changed.
  bool takeChanges(bool draw);
  void drawEverything();
  // What drawEverything does to the views but their pixels (View::prepareToDraw).
  void prepareEverything();
  void prepareView(View& view);
  bool isShowing(const View& view) const;
  std::shared_ptr<View> touchTarget(Point p);
  // The front alert's overlay, laid out for the interface orientation and turned with it.
  std::shared_ptr<View> alertOverlay(AlertView& alert) const;

  Rect screen_;
  std::unique_ptr<cg::Canvas> canvas_;
  std::shared_ptr<View> root_;
  std::shared_ptr<KeyboardView> keyboard_;
  bool keyboardLeaving_ = false;
  bool hasContent_ = false;
  cg::PixelRect pending_;  // changed since the last upload
  cg::PixelRect undrawn_;  // changed in frames left undrawn, drawn at the next drawn one
  uint64_t redraws_ = 0;
  gl::LayerCompositor compositor_;
  gl::Context* attached_ = nullptr;
  bool again_ = false;           // the present under way repeats the last game frame
  bool compositedLast_ = false;  // the layer's frame holds views over the game's picture
  bool savedIsLast_ = false;     // the compositor's saved frame is the game's last frame
  // Whether the game's last frame and the compositor's saved one were drawn (a context
  // may leave frames undrawn: gl::Context::setDrawing).
  bool gameFrameDrawn_ = true;
  bool savedDrawn_ = true;
  bool upright_ = false;
  bool turnedSink_ = false;  // the sink's turns were set by this layer
  std::vector<uint8_t> upload_;
  TouchHandler glTouches_;
  std::map<int64_t, Finger> fingers_;
  ScreenLayer* previous_ = nullptr;
};

}  // namespace host::uikit
