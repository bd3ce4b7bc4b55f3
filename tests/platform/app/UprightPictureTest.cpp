// The game draws its landscape picture turned into the portrait framebuffer; the picture
// shown (window, screenshot) is upright as the player holds the phone, with the alert laid
// out for the landscape interface. Drawn with the real 2D back-end on both GL versions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
  // The portrait context whose sink keeps each drawn frame.
  static auto capturingContext(int version) {
    auto context = portraitContext(version);
    if (context) context->frameSink().setCapture(true);
    return context;
  }
  // A game frame of one colour over the whole framebuffer, presented.
  static void presentGameFrame(host::gl::Context& context, float r, float g, float b) {
    const host::gl::Api& gl = host::gl::api();
    gl.glViewport(0, 0, kW, kH);
    gl.glClearColor(r, g, b, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(context.presentRenderbuffer());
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
    // A new context has no viewport yet, whatever an earlier one left remembered: the 1.1
    // device reads the remembered one when it is built.
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    std::unique_ptr<GLES> device;
    if (version == 1)
      device.reset(GLES1Device::create());
    else
      device.reset(GLES2Device::create());
    ASSERT_TRUE(device);
    midp::registerTextureDeleteDevice(device.get());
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
    auto context = capturingContext(version);
    ASSERT_TRUE(context);
    auto gameFrame = [&](float r, float g, float b) { presentGameFrame(*context, r, g, b); };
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

// Frames nobody sees (the context not drawing) leave the views undrawn: a view that moves,
// one that slides and an alert that comes while the game's frames go undrawn show at the
// next drawn frame exactly as when every frame was drawn, with no redraw or frame copy for
// the undrawn ones. A repeat after an undrawn game frame keeps no picture (never an older
// one), and once the game draws again a repeat shows its new frame under the views.
TEST_F(UprightPictureTest, ViewsChangedInUndrawnFramesShowAtTheNextDrawnOneAsIfAllWereDrawn) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    std::vector<host::gl::FrameImage> pictures;
    for (bool undrawn : {false, true}) {
      SCOPED_TRACE(undrawn ? "middle frames undrawn" : "every frame drawn");
      host::uikit::AlertView::resetForTesting();
      auto context = capturingContext(version);
      ASSERT_TRUE(context);
      auto gameFrame = [&](float r, float g, float b) { presentGameFrame(*context, r, g, b); };
      auto layer = viewsOver(*context);
      auto* root = layer->drawnRoot();
      auto moved = std::make_shared<host::uikit::View>(host::uikit::Rect{10, 10, 60, 40});
      moved->setBackgroundColor(0xFFFF0000u);
      auto slid = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 300, 50, 50});
      slid->setBackgroundColor(0xC000FF00u);
      root->addSubview(moved);
      root->addSubview(slid);
      gameFrame(0, 0, 1);
      const uint64_t redraws = layer->redraws(), copies = layer->compositor().frameCopies();

      if (undrawn) context->setDrawing(false);
      moved->setCenter({200, 100});
      slid->animateCenter({260, 420}, 0.2, nullptr);
      for (int i = 0; i < 6; ++i) {
        advanceMs(16);
        gameFrame(0, 0, 1);
        if (i == 2) std::make_shared<host::uikit::AlertView>("Warning", "Undrawn.", nullptr, "OK")->show();
      }
      if (undrawn) {
        EXPECT_EQ(layer->redraws(), redraws) << "views redrawn for undrawn frames";
        EXPECT_EQ(layer->compositor().frameCopies(), copies) << "an undrawn game frame copied";
        EXPECT_TRUE(context->frameSink().lastFrame().empty());
      }
      context->setDrawing(true);
      advanceMs(16);
      gameFrame(0, 0, 1);
      ASSERT_FALSE(context->frameSink().lastFrame().empty());
      pictures.push_back(context->frameSink().lastFrame());

      // The game holds after an undrawn frame of its own and the alert goes: the repeat has
      // no drawn game picture to show.
      context->setDrawing(false);
      gameFrame(1, 0, 0);
      host::uikit::AlertView::frontAlert()->tapButton(0);
      context->setDrawing(true);
      ASSERT_TRUE(layer->presentAgain());
      EXPECT_TRUE(context->frameSink().lastFrame().empty()) << "a repeat showed an older game picture";
      // A drawn game frame, then a new alert while the game holds: the repeat dims that frame.
      gameFrame(1, 1, 0);
      std::make_shared<host::uikit::AlertView>("Warning", "Held.", nullptr, "OK")->show();
      ASSERT_TRUE(layer->presentAgain());
      ASSERT_FALSE(context->frameSink().lastFrame().empty());
      EXPECT_EQ(context->frameSink().lastFrame().pixel(5, 5), 0x999900FFu)
          << std::hex << context->frameSink().lastFrame().pixel(5, 5);

      layer.reset();
      host::gl::Context::clearCurrent();
    }
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(pictures[0].width, pictures[1].width);
    ASSERT_EQ(pictures[0].height, pictures[1].height);
    int differing = 0;
    for (int y = 0; y < pictures[0].height; ++y)
      for (int x = 0; x < pictures[0].width; ++x) differing += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels differ between the drawn and the partly undrawn run";
    // The picture holds the moved view and the alert's dimming, not the first frame's views.
    EXPECT_NE(pictures[1].pixel(5, 5), 0x0000FFFFu);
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
