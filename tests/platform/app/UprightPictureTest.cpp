// The game draws its landscape picture turned into the portrait framebuffer; the picture
// shown (window, screenshot) is upright as the player holds the phone, with the alert laid
// out for the landscape interface. Drawn with the real 2D back-end on both GL versions.
#include <gtest/gtest.h>

#include <memory>

#include "host/gl/Context.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/ScreenLayer.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/ScreenAdapter.h"
#include "support/TestSupport.h"

namespace upright_test {

constexpr int kW = 320, kH = 568;  // the portrait framebuffer; the game's screen is 568 x 320

class UprightDisplay : public midp::Display {
 public:
  UprightDisplay() : Display(kW, kH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

struct LaunchOnly : host::uikit::ApplicationDelegate {
  bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
};

struct Box {
  int top = -1, bottom = -1, left = -1, right = -1;
};

bool lightPixel(uint32_t p) { return (p >> 24) >= 0xF0 && ((p >> 16) & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xF0; }

// The light alert box, found along the picture's middle row and column.
Box lightBox(const host::gl::FrameImage& p) {
  Box b;
  for (int y = 0; y < p.height; ++y)
    if (lightPixel(p.pixel(p.width / 2, y))) {
      if (b.top < 0) b.top = y;
      b.bottom = y;
    }
  for (int x = 0; x < p.width; ++x)
    if (lightPixel(p.pixel(x, p.height / 2))) {
      if (b.left < 0) b.left = x;
      b.right = x;
    }
  return b;
}

// Red dimmed by the alert's backdrop, green likewise, and the black of the game.
bool reddish(uint32_t p) { return (p >> 24) > 0x80 && ((p >> 16) & 0xFF) < 0x30 && ((p >> 8) & 0xFF) < 0x30; }
bool greenish(uint32_t p) { return (p >> 24) < 0x30 && ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0x30; }

class UprightPictureTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    host::uikit::AlertView::resetForTesting();
  }
  void TearDown() override {
    host::uikit::AlertView::resetForTesting();
    VirtualLoopTest::TearDown();
  }
  // A current context of this GL version over the portrait framebuffer (null if none).
  static auto portraitContext(int version) {
    auto context = host::gl::Context::create(version);
    if (!context || !context->makeCurrent()) return decltype(context){};
    context->setLayer({kW, kH, host::gl::ColorFormat::RGBA8});
    if (!context->makeLayerFramebuffer(false)) return decltype(context){};
    return context;
  }
  // The views' layer over that framebuffer, its root an empty window.
  static std::unique_ptr<host::uikit::ScreenLayer> viewsOver(host::gl::Context& context) {
    auto window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, kW, kH});
    auto layer = std::make_unique<host::uikit::ScreenLayer>(host::uikit::Rect{0, 0, kW, kH}, kW, kH);
    layer->setRoot(window);
    layer->attach(context);
    return layer;
  }
};

TEST_F(UprightPictureTest, ALandscapeGameAndItsAlertShowUprightOnBothGLVersions) {
  host::uikit::Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  app.setStatusBarOrientation(3, false);  // what the display sets when the game shows
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    host::uikit::AlertView::resetForTesting();
    auto context = host::gl::Context::create(version);
    ASSERT_TRUE(context && context->makeCurrent());
    context->setLayer({kW, kH, host::gl::ColorFormat::RGBA8});
    std::unique_ptr<GLES> device;
    if (version == 1)
      device.reset(GLES1Device::create());
    else
      device.reset(GLES2Device::create());
    ASSERT_TRUE(device);
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    GLuint fb = 0, rb = 0;
    device->genFramebuffers(1, &fb);
    device->bindFramebuffer(GL_FRAMEBUFFER, fb);
    device->genRenderbuffers(1, &rb);
    device->bindRenderbuffer(GL_RENDERBUFFER, rb);
    ASSERT_TRUE(context->renderbufferStorageFromLayer());
    device->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(kW, kH);

    midp::ReferenceCountedPointer<UprightDisplay> display(new UprightDisplay());
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    midp::ReferenceCountedPointer<midp::GraphicsGL> g(midp::GraphicsGL::create(display.get(), device.get(), version));
    ASSERT_TRUE(g);
    // The game's picture: black, a red block in its top-left corner, a green one in its
    // bottom-right corner (game points, landscape, y down).
    auto drawGame = [&] {
      g->invalidateState();
      g->setColor(0x000000);
      g->fillRect(0, 0, kH, kW);
      g->setColor(0xFF0000);
      g->fillRect(0, 0, 60, 30);
      g->setColor(0x00FF00);
      g->fillRect(kH - 60, kW - 30, 60, 30);
    };

    auto window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, kW, kH});
    auto glView = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, kW, kH});
    glView->setGLSurface(true);
    window->addSubview(glView);
    auto layer = std::make_unique<host::uikit::ScreenLayer>(host::uikit::Rect{0, 0, kW, kH}, kW, kH);
    layer->setRoot(window);
    layer->attach(*context);
    layer->setShowsUpright(true);
    auto alert = std::make_shared<host::uikit::AlertView>("Warning", "Not enough memory.", nullptr, "OK");
    alert->show();
    context->frameSink().setCapture(true);

    drawGame();
    ASSERT_TRUE(context->presentRenderbuffer());
    const host::gl::FrameImage upright = context->frameSink().lastFrame();
    ASSERT_EQ(upright.width, kH);
    ASSERT_EQ(upright.height, kW);
    EXPECT_TRUE(reddish(upright.pixel(5, 5))) << std::hex << upright.pixel(5, 5);
    EXPECT_TRUE(reddish(upright.pixel(55, 25)));
    EXPECT_FALSE(reddish(upright.pixel(65, 5)));
    EXPECT_TRUE(greenish(upright.pixel(kH - 5, kW - 5))) << std::hex << upright.pixel(kH - 5, kW - 5);
    EXPECT_FALSE(greenish(upright.pixel(kH - 5, kW - 35)));
    // The alert lies along the long side, centred: 270 points wide.
    Box box = lightBox(upright);
    EXPECT_NEAR(box.right - box.left + 1, 270, 2);
    EXPECT_NEAR((box.left + box.right) / 2.0, kH / 2.0, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, kW / 2.0, 2);
    EXPECT_LT(box.bottom - box.top, 200);
    // "OK" in blue in the box's last 44 points.
    int blue = 0;
    for (int y = box.bottom - 40; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) {
        const uint32_t p = upright.pixel(x, y);
        blue += ((p >> 8) & 0xFF) > 0xC0 && (p >> 24) < 0x80;
      }
    EXPECT_GT(blue, 40);

    // The raw portrait picture: the game's top-left corner at the framebuffer's top right.
    layer->setShowsUpright(false);
    drawGame();
    ASSERT_TRUE(context->presentRenderbuffer());
    const host::gl::FrameImage raw = context->frameSink().lastFrame();
    ASSERT_EQ(raw.width, kW);
    ASSERT_EQ(raw.height, kH);
    EXPECT_TRUE(reddish(raw.pixel(kW - 6, 5)));
    EXPECT_TRUE(greenish(raw.pixel(5, kH - 6)));
    box = lightBox(raw);
    EXPECT_NEAR(box.bottom - box.top + 1, 270, 2) << "the alert turned with the interface";
    EXPECT_LT(box.right - box.left, 200);
    // Both are the same picture, a quarter turn apart.
    EXPECT_EQ(host::gl::turnedImage(raw, 3).rgba, upright.rgba);

    layer.reset();
    g = nullptr;
    display->setCurrent(nullptr);
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
    device.reset();
    host::gl::Context::clearCurrent();
  }
  app.setStatusBarOrientation(1, false);
}

// Frames shown again without a new one from the game (a held game under changing views)
// need the game's frame without the views: it is copied only for such repeats, not for
// every game frame that an unchanged view stands over.
TEST_F(UprightPictureTest, TheGameFrameIsCopiedOnlyForRepeatedPresents) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    host::uikit::AlertView::resetForTesting();
    auto context = portraitContext(version);
    ASSERT_TRUE(context);
    context->frameSink().setCapture(true);
    const host::gl::Api& gl = host::gl::api();
    auto gameFrame = [&](float r, float g, float b) {
      gl.glViewport(0, 0, kW, kH);
      gl.glClearColor(r, g, b, 1);
      gl.glClear(GL_COLOR_BUFFER_BIT);
      ASSERT_TRUE(context->presentRenderbuffer());
    };
    auto layer = viewsOver(*context);
    const auto& sink = context->frameSink();
    const auto& compositor = layer->compositor();

    // An alert standing still over the running game: copied once, when it came.
    auto alert = std::make_shared<host::uikit::AlertView>("Warning", "Held.", nullptr, "OK");
    alert->show();
    for (int i = 0; i < 10; ++i) gameFrame(0, 0, 1);
    EXPECT_EQ(compositor.frameCopies(), 1u);
    EXPECT_EQ(sink.lastFrame().pixel(5, 5), 0x000099FFu) << std::hex << sink.lastFrame().pixel(5, 5);
    // The game holds; the alert goes: the game's frame comes back bare.
    alert->tapButton(0);
    ASSERT_TRUE(layer->presentAgain());
    EXPECT_EQ(sink.lastFrame().pixel(5, 5), 0x0000FFFFu);

    // Nothing over the game's frames, then the game holds and an alert comes (a text prompt's
    // way): the game's own frame is copied at the first repeat and serves the next ones.
    gameFrame(1, 0, 0);
    gameFrame(1, 0, 0);
    EXPECT_EQ(compositor.frameCopies(), 1u);
    auto held = std::make_shared<host::uikit::AlertView>("Warning", "Held again.", nullptr, "OK",
                                                         std::vector<std::string>{"More"});
    held->show();
    ASSERT_TRUE(layer->presentAgain());
    EXPECT_EQ(compositor.frameCopies(), 2u);
    EXPECT_EQ(sink.lastFrame().pixel(5, 5), 0x990000FFu) << std::hex << sink.lastFrame().pixel(5, 5);
    held->tapButton(1);
    ASSERT_TRUE(layer->presentAgain());
    EXPECT_EQ(sink.lastFrame().pixel(5, 5), 0xFF0000FFu) << "not dimmed twice";
    EXPECT_EQ(compositor.frameCopies(), 2u);

    layer.reset();
    host::gl::Context::clearCurrent();
  }
}

// The views are drawn over the game's frame between two of its frames: the game's blend
// factors (its renderer keeps them cached and does not set them again) come back as they
// were, and no GL error is left behind for it to find.
TEST_F(UprightPictureTest, TheGamesBlendFactorsSurviveTheViewsDrawnOverItsFrame) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    host::uikit::AlertView::resetForTesting();
    auto context = portraitContext(version);
    ASSERT_TRUE(context);
    const host::gl::Api& gl = host::gl::api();
    auto layer = viewsOver(*context);
    auto alert = std::make_shared<host::uikit::AlertView>("Warning", "Over the game.", nullptr, "OK");
    alert->show();

    if (version == 1)
      gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
      gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glEnable(GL_BLEND);
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    for (int frame = 0; frame < 2; ++frame) {
      gl.glViewport(0, 0, kW, kH);
      gl.glClear(GL_COLOR_BUFFER_BIT);
      ASSERT_TRUE(context->presentRenderbuffer());
    }
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(gl.glIsEnabled(GL_BLEND));
    GLint f[4] = {0, 0, 0, 0};
    if (version == 1) {
      gl.glGetIntegerv(GL_BLEND_SRC, &f[0]);
      gl.glGetIntegerv(GL_BLEND_DST, &f[1]);
      EXPECT_EQ(f[0], GL_SRC_ALPHA);
      EXPECT_EQ(f[1], GL_ONE_MINUS_SRC_ALPHA);
    } else {
      gl.glGetIntegerv(GL_BLEND_SRC_RGB, &f[0]);
      gl.glGetIntegerv(GL_BLEND_DST_RGB, &f[1]);
      gl.glGetIntegerv(GL_BLEND_SRC_ALPHA, &f[2]);
      gl.glGetIntegerv(GL_BLEND_DST_ALPHA, &f[3]);
      EXPECT_EQ(f[0], GL_SRC_ALPHA);
      EXPECT_EQ(f[1], GL_ONE_MINUS_SRC_ALPHA);
      EXPECT_EQ(f[2], GL_ONE);
      EXPECT_EQ(f[3], GL_ONE_MINUS_SRC_ALPHA);
    }
    EXPECT_GE(layer->compositor().composites(), 2u);
    layer.reset();
    host::gl::Context::clearCurrent();
  }
}

}  // namespace upright_test
