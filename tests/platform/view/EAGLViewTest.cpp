/*
 * Checks how EAGLView builds its framebuffers, draws and presents frames, and passes touches on.
 * One group of tests runs the view over a recorder that logs GL calls as text, so order and
 * arguments can be compared exactly; the other runs on real EGL contexts and reads back pixels or
 * GL state. Both steer the view through process-wide state: the property list, the context and
 * graphics factories, the platform capabilities, the multisample globals and the remembered
 * viewport. That state has to be set before EAGLView::initWithFrame, and what would disturb a
 * later test is put back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/gl/RecordingGL.h"
#include "platform/view/DisplayIPhone.h"
#include "platform/view/EAGLView.h"
#include "render/GLES.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "runtime/Canvas.h"
#include "runtime/Graphics.h"
#include "runtime/Runtime.h"
#include "runtime/ScreenAdapter.h"

namespace {

using host::gl::RecordingGL;

// A 2D back-end that fills rectangles by clearing a scissored area through the device;
// it notes the GL version it was made for.
class ViewTestGraphics : public midp::Graphics {
 public:
  ViewTestGraphics(GLES* device, int version) : device_(device), version_(version) {}
  void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRegion(midp::Image*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) override {}
  void drawString(midp::String*, int32_t, int32_t, int32_t, int32_t) override {}
  void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  // A scissored clear needs no shader, matrix or vertex state, so the same code works on a 1.1 and
  // a 2.0 context. The rectangle is in GL window coordinates, with y counted from the bottom edge.
  void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
    const auto& gl = host::gl::api();
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(x, y, w, h);
    // Colour components run from 0 to 255 and GL wants 0 to 1, so 0xFF0000 becomes (1, 0, 0) with
    // alpha fixed at 1.
    gl.glClearColor(getRedComponent() / 255.0f, getGreenComponent() / 255.0f, getBlueComponent() / 255.0f, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // Left enabled, the scissor would confine later clears to this rectangle.
    gl.glDisable(GL_SCISSOR_TEST);
  }
  void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t getClipHeight() override { return 0; }
  int32_t getClipWidth() override { return 0; }
  int32_t getClipX() override { return 0; }
  int32_t getClipY() override { return 0; }
  int32_t getGrayScale() override { return 0; }
  int32_t getStrokeStyle() override { return 0; }
  void setClip(int32_t, int32_t, int32_t, int32_t) override {}
  // Counted so that a test can check how often the display tells its Graphics that the GL state
  // may have changed.
  void invalidateState() override { ++invalidations; }

  GLES* device_;
  int version_;
  int invalidations = 0;
};

midp::Graphics* makeViewTestGraphics(DisplayIPhone*, GLES* device, int version) {
  return new ViewTestGraphics(device, version);
}

// Paints the whole screen one colour and a square of another.
class ViewTestCanvas : public midp::Canvas {
 public:
  // The order matters: the blue fill would cover the red square if it came second. 1000 by 1000
  // exceeds the view this canvas is shown in, and GL clips the clear to the framebuffer.
  void paint(midp::Graphics* g) override {
    ++paints;
    g->setColor(0x0000FF);
    g->fillRect(0, 0, 1000, 1000);
    g->setColor(0xFF0000);
    g->fillRect(8, 8, 16, 16);
  }
  int paints = 0;
};

class ViewTestRuntime : public midp::Runtime {
 public:
  // Registers itself as the current runtime for as long as it lives; the destructor unregisters
  // it, so no pointer to a dead stack object stays behind.
  ViewTestRuntime() { setRuntime(this); }
  ~ViewTestRuntime() override { setRuntime(nullptr); }
  int64_t freeMemory() override { return 0; }
  int64_t totalMemory() override { return 0; }
  void onMediaEvent(int32_t) override {}
  bool isOtherAudioPlaying() override { return false; }
  void setAudioSessionActive(bool) override {}
  void checkOtherAudio() override {}
  void scheduleOnce(midp::Timer*, int32_t) override {}
  void schedule(midp::Timer*, int32_t, int32_t) override {}
  void scheduleAtFixedRate(midp::Timer*, int32_t, int32_t) override {}
};

// The view over the recording GL: a context factory that hands out recording contexts.
class RecordedView : public ::testing::Test {
 protected:
  // These globals outlive a test, so each one starts from the same values: multisampling on, no
  // pending request to skip it, and no sample count chosen yet.
  void SetUp() override {
    MultisampleActive = true;
    MultisampleDisableRequest = false;
    MultisampleSampleCount = 0;
    DisplayIPhone::setGraphicsFactory(nullptr);
  }
  void TearDown() override {
    // The factory goes first because its lambda holds a raw pointer to the recorder, which is
    // destroyed at the end of this method.
    host::gl::Context::setFactory({});
    GLES::setPlatformCapabilities(0);
    host::reloadInfoPlist();
    recorder_.reset();
  }
  // Prepares a recorder and a property list for the next view. The returned reference is good only
  // until the next call or TearDown, and a view made over the recorder should be gone by then, as
  // its context refers to it.
  RecordingGL& record(int version, nlohmann::json plist) {
    recorder_.reset();  // the old recorder must go before the new one takes over
    recorder_ = std::make_unique<RecordingGL>(version);
    host::setInfoPlistForTesting(std::move(plist));
    RecordingGL* r = recorder_.get();
    // The lambda passes on the version the view asks for, which may differ from the one the
    // recorder was built with.
    host::gl::Context::setFactory(
        [r](int v) { return std::unique_ptr<host::gl::Context>(new host::gl::RecordingContext(v, *r)); });
    return *r;
  }
  std::unique_ptr<RecordingGL> recorder_;
};

// Builds the expected log of creating a 32 by 48 view; callers must use that size, since it is
// written into the entries. The suffix s is "OES" for the 1.1 extension entry points and empty for
// 2.0.
std::vector<std::string> creationCalls(const std::string& s, GLenum colourFormat) {
  auto f = [](auto... a) { return RecordingGL::format(a...); };
  const std::string gf = "glGenFramebuffers" + s, bf = "glBindFramebuffer" + s, gr = "glGenRenderbuffers" + s,
                    br = "glBindRenderbuffer" + s, rp = "glGetRenderbufferParameteriv" + s,
                    fr = "glFramebufferRenderbuffer" + s, rs = "glRenderbufferStorage" + s;
  // Names are numbered across framebuffers and renderbuffers alike: 1 is the view framebuffer, 2
  // its colour buffer, 3 its depth buffer. Colour storage comes from the layer before its width
  // and height are queried, and the depth buffer has the same size.
  return {gf + "(1, [1])",
          f(bf.c_str(), GL_FRAMEBUFFER, 1u),
          gr + "(1, [2])",
          f(br.c_str(), GL_RENDERBUFFER, 2u),
          f("renderbufferStorageFromLayer", 32, 48, colourFormat),
          f(rp.c_str(), GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, (GLint*)1),
          f(rp.c_str(), GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, (GLint*)1),
          f(fr.c_str(), GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 2u),
          gr + "(1, [3])",
          f(br.c_str(), GL_RENDERBUFFER, 3u),
          f(rs.c_str(), GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 32, 48),
          f(fr.c_str(), GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 3u),
          f(("glCheckFramebufferStatus" + s).c_str(), GL_FRAMEBUFFER)};
}

TEST_F(RecordedView, CreatesItsFramebuffersInOrderThroughTheDevice) {
  struct Case {
    nlohmann::json plist;
    int version;
    GLenum colourFormat;
  };
  // A request for version 3, as text or as a number, ends in a 1.1 view. Without a colour format
  // entry the storage is RGB565.
  for (const Case& c :
       {Case{{{"EAGLRenderingAPI", "OpenGLES1"}, {"EAGLColorFormat", "RGBA8"}}, 1, GL_RGBA8_OES},
        Case{{{"EAGLRenderingAPI", "OpenGLES2"}}, 2, GL_RGB565},
        Case{{{"EAGLRenderingAPI", "OpenGLES3"}, {"EAGLColorFormat", "rgba8"}}, 1, GL_RGBA8_OES},
        // The bundle's Info.plist gives the API as its number.
        Case{{{"EAGLRenderingAPI", 2}}, 2, GL_RGB565},
        Case{{{"EAGLRenderingAPI", 1}}, 1, GL_RGB565},
        Case{{{"EAGLRenderingAPI", 3}}, 1, GL_RGB565}}) {
    SCOPED_TRACE(c.plist.dump());
    RecordingGL& gl = record(c.version, c.plist);
    // Both the recorder's answer to a viewport query and the adapter's remembered viewport start
    // at zero, so neither already matches 32 by 48 and the glViewport call expected last has a
    // reason to appear.
    gl.setInteger(GL_VIEWPORT, {0, 0, 0, 0});
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(32, 48));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getGLESMajorVersion(), c.version);
    EXPECT_EQ(view->getGLESMinorVersion(), c.version == 1 ? 1 : 0);
    EXPECT_EQ(view->getGL()->getMajorVersion(), c.version);
    // Only the lower-case "rgba8" leaves the layer's format unset, yet its storage is still
    // expected to be RGBA8. The upper-case spelling and a missing entry both set a format.
    EXPECT_EQ(view->getContext()->layer().format.has_value(),
              c.plist.dump().find("rgba8") == std::string::npos);
    EXPECT_EQ(view->getWidth(), 32);
    EXPECT_EQ(view->getHeight(), 48);
    // What follows the device's construction queries.
    std::vector<std::string> calls = gl.calls();
    auto first =
        std::find(calls.begin(), calls.end(),
                  std::string(c.version == 1 ? "glGenFramebuffersOES(1, [1])" : "glGenFramebuffers(1, [1])"));
    ASSERT_NE(first, calls.end());
    std::vector<std::string> expected = creationCalls(c.version == 1 ? "OES" : "", c.colourFormat);
    expected.push_back(RecordingGL::format("glViewport", 0, 0, 32, 48));
    // Comparing through to the end of the log makes any extra, missing or reordered call after the
    // first glGenFramebuffers fail the test.
    EXPECT_EQ(std::vector<std::string>(first, calls.end()), expected);
    ASSERT_NE(DisplayIPhone::getInstance(), nullptr);
    EXPECT_EQ(view->getDisplay(), DisplayIPhone::getInstance());
    EXPECT_EQ(DisplayIPhone::getInstance()->getGL(), view->getGL());
    EXPECT_EQ(midp::ScreenAdapter::getInstance()->getFramebufferHeight(), 48);
  }
}

TEST_F(RecordedView, IncompleteFramebufferFailsWithoutAdapterOrDisplay) {
  RecordingGL& gl = record(2, {{"EAGLRenderingAPI", "OpenGLES2"}});
  gl.setFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
  // The singletons are compared with their earlier values, not with null, so the check holds
  // whether or not another test left one behind.
  const DisplayIPhone* displayBefore = DisplayIPhone::getInstance();
  const midp::ScreenAdapter* adapterBefore = midp::ScreenAdapter::getInstance();
  std::vector<std::string> log;
  auto old = host::setLogSink([&](host::LogLevel, const std::string& line) { log.push_back(line); });
  EXPECT_EQ(EAGLView::initWithFrame(32, 48), nullptr);
  // The sink writes into the local log by reference, so it is replaced before the ASSERT below,
  // which can return early.
  host::setLogSink(old);
  EXPECT_EQ(DisplayIPhone::getInstance(), displayBefore);
  EXPECT_EQ(midp::ScreenAdapter::getInstance(), adapterBefore);
  ASSERT_FALSE(log.empty());
  // 8cd6 is GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT in hexadecimal, the status set on the recorder
  // above.
  EXPECT_NE(log.back().find("failed to make complete framebuffer object 8cd6"), std::string::npos)
      << log.back();
}

TEST_F(RecordedView, MultisampleFlagsChooseTheSampleCount) {
  struct Case {
    uint32_t capabilities;
    int samples;
  };
  // Flag 0x80 gives two samples and 0x100 gives four; with both set, 0x180, the lower count wins.
  for (const Case& c : {Case{0x80, 2}, Case{0x100, 4}, Case{0x180, 2}}) {
    RecordingGL& gl = record(2, {{"EAGLRenderingAPI", "OpenGLES2"}});
    GLES::setPlatformCapabilities(c.capabilities);
    // Cleared in each round so that the value checked below was written by this view and not by
    // the previous case.
    MultisampleSampleCount = 0;
    std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(32, 48));
    ASSERT_TRUE(view);
    EXPECT_EQ(MultisampleSampleCount, c.samples);
    // Colour storage comes first, then depth, both with the same sample count. The multisampled
    // colour buffer is RGBA8 although this property list names no colour format.
    EXPECT_EQ(gl.callsTo("glRenderbufferStorageMultisampleAPPLE"),
              (std::vector<std::string>{
                  RecordingGL::format("glRenderbufferStorageMultisampleAPPLE", GL_RENDERBUFFER, c.samples,
                                      GL_RGBA8_OES, 32, 48),
                  RecordingGL::format("glRenderbufferStorageMultisampleAPPLE", GL_RENDERBUFFER, c.samples,
                                      GL_DEPTH_COMPONENT16, 32, 48)}));
    // The status checked is that of the multisampled framebuffer, bound last.
    auto binds = gl.callsTo("glBindFramebuffer");
    // Names 1 to 3 went to the view framebuffer and its two renderbuffers, so the multisampled
    // framebuffer is 4.
    EXPECT_EQ(binds.back(), RecordingGL::format("glBindFramebuffer", GL_FRAMEBUFFER, 4u));
  }
  // Without flags there is no multisampled framebuffer, and frames bind the view
  // framebuffer with dithering.
  RecordingGL& gl = record(2, {{"EAGLRenderingAPI", "OpenGLES2"}});
  // The last case left 0x180 set, which would give this view a multisampled framebuffer too.
  GLES::setPlatformCapabilities(0);
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(32, 48));
  ASSERT_TRUE(view);
  EXPECT_EQ(gl.count("glRenderbufferStorageMultisampleAPPLE"), 0);
  view->bind();  // the framebuffer is still bound from creation
  view->bind();
  // The count covers the whole recording, creation included, so two binds account for both calls.
  EXPECT_EQ(gl.count("glEnable"), 2);
}

TEST_F(RecordedView, DisableMultisamplingSkipsExactlyTheNextFrame) {
  RecordingGL& gl = record(2, {{"EAGLRenderingAPI", "OpenGLES2"}});
  GLES::setPlatformCapabilities(0x80);
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(32, 48));
  ASSERT_TRUE(view);
  // Plays one frame and returns how many resolves it made. The log is emptied first, so the count
  // belongs to this frame alone. The request falls between bind and flush, as it would from a
  // paint method, when the frame's target is already chosen.
  auto frame = [&](bool disableWhilePainting) {
    gl.clear();
    view->bind();
    if (disableWhilePainting) DisableMultisampling();
    view->flush();
    return gl.count("glResolveMultisampleFramebufferAPPLE");
  };
  EXPECT_EQ(frame(false), 1);
  EXPECT_EQ(frame(true), 1);   // frame N is still resolved
  EXPECT_EQ(frame(false), 0);  // N + 1 draws straight into the view framebuffer
  EXPECT_EQ(frame(false), 1);  // N + 2 is multisampled again
  EXPECT_EQ(frame(true), 1);
  // This frame is itself unresolved because of the previous request, and its own request carries
  // the effect over to the next frame.
  EXPECT_EQ(frame(true), 0);  // repeated requests keep it off
  EXPECT_EQ(frame(false), 0);
  EXPECT_EQ(frame(false), 1);
  // A resolved frame discards the read framebuffer's depth, then colour attachment.
  const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT0};
  // Only the last frame's calls are left in the log, so exactly one discard is expected.
  EXPECT_EQ(gl.callsTo("glDiscardFramebufferEXT"),
            (std::vector<std::string>{
                RecordingGL::format("glDiscardFramebufferEXT", GL_READ_FRAMEBUFFER_APPLE, 2, attachments)}));
  EXPECT_EQ(gl.calls().back(), "presentRenderbuffer()");
}

TEST_F(RecordedView, RepaintRequestsCoalesceIntoOneFrame) {
  record(1, {});
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(32, 48));
  ASSERT_TRUE(view);
  DisplayIPhone* display = view->getDisplay();
  auto& sink = view->getContext()->frameSink();
  // With no repaint requested, servicing presents nothing.
  display->serviceRepaints();
  EXPECT_EQ(sink.frameCount(), 0u);
  display->repaint(1, 2, 3, 4);  // a small rectangle still redraws the whole frame
  display->repaint(0, 0, 32, 48);
  display->serviceRepaints();
  // The first call used up the pending request, so the second adds no frame.
  display->serviceRepaints();
  EXPECT_EQ(sink.frameCount(), 1u);
  EXPECT_FALSE(display->isRepaintPending());
}

// Follows one touch position through the view before and after the display turns to landscape.
TEST_F(RecordedView, ShowNotifyTurnsTheDisplayAndTouchesFollow) {
  record(1, {});
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(320, 480));
  ASSERT_TRUE(view);
  ViewTestRuntime runtime;
  DisplayIPhone* display = view->getDisplay();
  EXPECT_EQ(display->getOrientation(), 0);
  host::gl::TouchEvent t;
  t.x = 100.7f;
  t.y = 50.2f;
  t.previousX = t.x;
  t.previousY = t.y;
  view->touchesBegan({t});
  // Before the turn, coordinates pass straight through with the fraction dropped: 100.7 becomes
  // 100 and 50.2 becomes 50.
  EXPECT_EQ(runtime.getTouchSlot(0).x, 100);
  EXPECT_EQ(runtime.getTouchSlot(0).y, 50);
  // Ending the touch releases it, so that the touch after the turn is found in slot 0 again.
  view->touchesEnded({t});

  display->showNotify();
  // A second notification must not turn the display further; the orientation stays 2.
  display->showNotify();
  EXPECT_EQ(display->getOrientation(), 2);
  EXPECT_EQ(DisplayIPhone::statusBarOrientation(), 3);
  t.x = 100;
  t.y = 50;
  view->touchesBegan({t});
  // After the turn the touch's y becomes x, and y is the view's width less the touch's x: (100,
  // 50) on a 320 wide view gives (50, 320 - 100) = (50, 220).
  EXPECT_EQ(runtime.getTouchSlot(0).x, 50);
  EXPECT_EQ(runtime.getTouchSlot(0).y, 220);
  view->layoutSubviews();
  EXPECT_TRUE(view->isValid());
  EXPECT_TRUE(view->isMultipleTouchEnabled());
  EXPECT_TRUE(view->isExclusiveTouch());
}

// On the real EGL contexts: the 2.0 context refused, the view falls back to 1.1 and the
// display peer paints a Canvas into it and presents.
TEST(EAGLViewOnEgl, FallsBackToES11AndPaintsACanvas) {
  host::setInfoPlistForTesting({{"EAGLRenderingAPI", "OpenGLES2"}, {"EAGLColorFormat", "RGBA8"}});
  host::gl::Context::refuseClientVersion(2);
  DisplayIPhone::setGraphicsFactory(makeViewTestGraphics);
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(40, 60));
  // The refusal and the property list are process-wide, so both are undone before the first ASSERT
  // can leave the test.
  host::gl::Context::refuseClientVersion(0);
  host::reloadInfoPlist();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->getGLESMajorVersion(), 1);
  EXPECT_NE(dynamic_cast<GLES1Device*>(view->getGL()), nullptr);
  DisplayIPhone* display = view->getDisplay();
  auto* graphics = dynamic_cast<ViewTestGraphics*>(display->getGraphics());
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->version_, 1);
  EXPECT_EQ(graphics->device_, view->getGL());

  midp::ReferenceCountedPointer<ViewTestCanvas> canvas(new ViewTestCanvas());
  display->setCurrent(canvas.get());
  auto& sink = view->getContext()->frameSink();
  // Capture has to be on before the frame is presented, or there would be no pixels to read below.
  sink.setCapture(true);
  display->repaint(0, 0, 40, 60);
  display->serviceRepaints();
  EXPECT_EQ(canvas->paints, 1);
  EXPECT_EQ(graphics->invalidations, 1);
  ASSERT_EQ(sink.frameCount(), 1u);
  const auto& frame = sink.lastFrame();
  // Pixels read as red, green, blue, alpha from the high byte down, so opaque blue is 0x0000FFFF.
  EXPECT_EQ(frame.pixel(2, 2), 0x0000FFFFu);
  // The square at GL (8..24, 8..24) sits near the bottom of the top-first image.
  EXPECT_EQ(frame.pixel(10, 60 - 10), 0xFF0000FFu);
  EXPECT_EQ(frame.pixel(30, 60 - 10), 0x0000FFFFu);
  const auto path = std::filesystem::absolute("view-es11-canvas.png");
  ASSERT_TRUE(sink.writeLastFramePng(path.string()));
  std::cout << "frame written to " << path.string() << "\n";
  // Takes the canvas off the display while both still exist.
  display->setCurrent(nullptr);
  DisplayIPhone::setGraphicsFactory(nullptr);
}

// A game run after another in one process: the second view's 1.1 context gets its own
// viewport, though the first one left a remembered viewport of the same size.
TEST(EAGLViewOnEgl, ASecondES11ViewOfTheSameSizeSetsItsOwnViewport) {
  host::setInfoPlistForTesting({{"EAGLRenderingAPI", "OpenGLES1"}, {"EAGLColorFormat", "RGBA8"}});
  DisplayIPhone::setGraphicsFactory(makeViewTestGraphics);
  // The remembered viewport is deliberately not reset here, unlike in the tests above, since the
  // second round depends on what the first one left. Each view is destroyed before the next is
  // made.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(40, 60));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->getGLESMajorVersion(), 1);
    // The -1 values make a query that writes nothing fail the comparison.
    GLint viewport[4] = {-1, -1, -1, -1};
    host::gl::api().glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 40, 60}));
  }
  host::reloadInfoPlist();
  DisplayIPhone::setGraphicsFactory(nullptr);
}

// The counterpart of the fallback test: with 2.0 available, the view keeps the version asked for,
// and the graphics factory is given that same version.
TEST(EAGLViewOnEgl, ES20ViewGetsTheES20DeviceAndGraphics) {
  host::setInfoPlistForTesting({{"EAGLRenderingAPI", "OpenGLES2"}});
  DisplayIPhone::setGraphicsFactory(makeViewTestGraphics);
  std::unique_ptr<EAGLView> view(EAGLView::initWithFrame(40, 60));
  host::reloadInfoPlist();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->getGLESMajorVersion(), 2);
  EXPECT_NE(dynamic_cast<GLES2Device*>(view->getGL()), nullptr);
  auto* graphics = dynamic_cast<ViewTestGraphics*>(view->getDisplay()->getGraphics());
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->version_, 2);
  DisplayIPhone::setGraphicsFactory(nullptr);
}

}  // namespace
