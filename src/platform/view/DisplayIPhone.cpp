/*
 * Links the runtime's display to the GL view through one repaint flag. A repaint request only
 * raises the flag; serviceRepaints then has the view draw, and the view calls back into paint,
 * which lowers it. The Graphics back-end is picked in the constructor alone, so the factory must
 * be set before the view makes its framebuffer.
 */
#include "platform/view/DisplayIPhone.h"

#include <atomic>
#include <vector>

#include "host/uikit/Application.h"
#include "platform/view/EAGLView.h"
#include "runtime/Graphics.h"

namespace {
DisplayIPhone* gDisplayPeer = nullptr;
DisplayIPhone::GraphicsFactory gGraphicsFactory = nullptr;
// Portrait until the first activation; set on the main thread, read by the frame thread.
std::atomic<int32_t> gStatusBarOrientation{1};
}  // namespace

DisplayIPhone::DisplayIPhone(int32_t width, int32_t height, EAGLView* view)
    : Display(width, height), view_(view) {
  // Version 0 stands for no view, so the test below also keeps a null view from being
  // dereferenced.
  const int version = view ? view->getGLESMajorVersion() : 0;
  if ((version == 1 || version == 2) && gGraphicsFactory) {
    if (midp::Graphics* graphics = gGraphicsFactory(this, view->getGL(), version)) setGraphics(graphics);
  }
  gDisplayPeer = this;
}

DisplayIPhone* DisplayIPhone::getInstance() { return gDisplayPeer; }

void DisplayIPhone::setGraphicsFactory(GraphicsFactory factory) { gGraphicsFactory = factory; }

int32_t DisplayIPhone::statusBarOrientation() { return gStatusBarOrientation.load(); }

void DisplayIPhone::showNotify() {
  gStatusBarOrientation.store(3);
  // The application's interface turns with it: alerts and the pictures shown follow.
  if (host::uikit::Application* app = host::uikit::Application::shared()) app->setStatusBarOrientation(3, false);
  setOrientation(2);
  Display::showNotify();
}

void DisplayIPhone::hideNotify() { Display::hideNotify(); }

void DisplayIPhone::paint() {
  Display::paint();
  repaintPending_ = false;
}

void DisplayIPhone::serviceRepaints() {
  if (repaintPending_ && view_) view_->draw();
}

// The rectangle is ignored: three requests before serviceRepaints give one frame of the whole
// view.
void DisplayIPhone::repaint(int32_t, int32_t, int32_t, int32_t) { repaintPending_ = true; }

GLES* DisplayIPhone::getGL() const { return view_ ? view_->getGL() : nullptr; }
