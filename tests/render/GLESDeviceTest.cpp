/*
 * Checks which calls the ES 1.1 and ES 2.0 devices pass to GL and which their state caches hold
 * back, by running them over a recorder that keeps each call as text. The usual path is to build
 * the recorder, create a device over it, clear the list, drive the device and compare what was
 * recorded. The recorder has to come first, because a device reads GL state while it is being
 * created. Cases common to both devices run once per version; the rest cover start-up state, the
 * screen adapter, queries and pending errors. The screen adapter and the capability word are
 * process-wide, so they are set before a device is built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "host/gl/RecordingGL.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "runtime/ScreenAdapter.h"

namespace {

using host::gl::RecordingGL;

// Builds a device of either version over a recorder that poses as its context.
struct Fixture {
  explicit Fixture(int version) : gl(version) {
    // The 1.1 device starts from the screen adapter's remembered viewport, a process global.
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    if (version == 1)
      device.reset(GLES1Device::create());
    else
      device.reset(GLES2Device::create());
    // Creation itself queries GL, so the list is emptied here and a test sees just the calls it
    // causes.
    gl.clear();
  }
  // Declared before the device so that it is constructed first and destroyed last; the device then
  // has its recorder for its whole life.
  RecordingGL gl;
  std::unique_ptr<GLES> device;
};

// The parameter is the major version, 1 or 2; it selects the device and the entry point names to
// expect.
class GLESCache : public ::testing::TestWithParam<int> {};

// The first four calls repeat values the device already assumes, so none reaches GL. GL_BACK and
// GL_CCW are GL's defaults too, but the cache starts without a value for them: the first call of
// each goes out and the second is held back.
TEST_P(GLESCache, DefaultsInForceMakeNoCallAndFirstCullAndFrontFaceDo) {
  Fixture f(GetParam());
  f.device->polygonOffset(0, 0);
  f.device->blendFunc(GL_ONE, GL_ZERO);
  f.device->depthMask(1);
  f.device->colorMask(1, 1, 1, 1);
  EXPECT_TRUE(f.gl.calls().empty());
  f.device->cullFace(GL_BACK);
  f.device->frontFace(GL_CCW);
  f.device->cullFace(GL_BACK);
  f.device->frontFace(GL_CCW);
  EXPECT_EQ(f.gl.calls(), (std::vector<std::string>{RecordingGL::format("glCullFace", GL_BACK),
                                                    RecordingGL::format("glFrontFace", GL_CCW)}));
}

// Runs the same changes twice; the second round finds each value in the cache, apart from the
// texture capability on ES 2.0.
TEST_P(GLESCache, RepeatedStateChangesMakeOneCall) {
  Fixture f(GetParam());
  for (int i = 0; i < 2; ++i) {
    f.device->activeTexture(GL_TEXTURE1);
    f.device->enable(GL_BLEND);
    // Per unit on ES 1.1; ES 2.0 has no such capability to cache and passes it on.
    f.device->enable(GL_TEXTURE_2D);
    f.device->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    f.device->polygonOffset(-1.5f, -2);
    f.device->viewport(0, 0, 320, 480);
    f.device->bindFramebuffer(GL_FRAMEBUFFER, 3);
    f.device->bindTexture(GL_TEXTURE_2D, 9);  // cached per unit
  }
  // On ES 1.1 blending and texturing go out once each, which makes 2. On ES 2.0 blending goes out
  // once and GL_TEXTURE_2D in both rounds, which makes 3.
  EXPECT_EQ(f.gl.count("glEnable"), GetParam() == 1 ? 2 : 3);
  EXPECT_EQ(f.gl.callsTo("glEnable")[0], RecordingGL::format("glEnable", GL_BLEND));
  EXPECT_EQ(f.gl.count("glBlendFunc"), 1);
  EXPECT_EQ(f.gl.callsTo("glPolygonOffset"), (std::vector<std::string>{"glPolygonOffset(-1.5, -2)"}));
  EXPECT_EQ(f.gl.callsTo("glBindTexture"),
            std::vector<std::string>{RecordingGL::format("glBindTexture", GL_TEXTURE_2D, 9)});
  EXPECT_EQ(f.gl.count("glActiveTexture"), 1);
  EXPECT_EQ(f.gl.count(GetParam() == 1 ? "glBindFramebufferOES" : "glBindFramebuffer"), 1);
  EXPECT_EQ(f.gl.count("glViewport"), 1);

  // Going back and forth reaches GL each time; disabling a cached capability too.
  f.gl.clear();
  // Blending is on after the loop, so the first disable goes out, the second is held back, and the
  // enable goes out because the value has changed again.
  f.device->disable(GL_BLEND);
  f.device->disable(GL_BLEND);
  f.device->enable(GL_BLEND);
  EXPECT_EQ(f.gl.calls(), (std::vector<std::string>{RecordingGL::format("glDisable", GL_BLEND),
                                                    RecordingGL::format("glEnable", GL_BLEND)}));
}

// Texture binds are cached per unit on both versions and forgotten when the name is
// deleted; on ES 1.1 texturing and the coordinate array per unit, and lighting, are cached
// too. Only the device calls GL for these, so its record stays true; a bind of a unit
// not yet selected through the device is never skipped.
TEST_P(GLESCache, TextureStateIsCachedPerUnitUntilTheNameIsDeleted) {
  Fixture f(GetParam());
  f.device->bindTexture(GL_TEXTURE_2D, 9);  // no unit selected yet: passes
  f.device->activeTexture(GL_TEXTURE0);
  for (int i = 0; i < 3; ++i) f.device->bindTexture(GL_TEXTURE_2D, 9);
  f.device->activeTexture(GL_TEXTURE1);
  f.device->bindTexture(GL_TEXTURE_2D, 9);  // another unit's binding
  f.device->activeTexture(GL_TEXTURE0);
  f.device->bindTexture(GL_TEXTURE_2D, 9);  // unit 0 still holds it
  // The three are the bind before a unit was selected, the first of the loop on unit 0, and the
  // one on unit 1. The first did not fill unit 0's record, or the loop would have added nothing.
  EXPECT_EQ(f.gl.count("glBindTexture"), 3);
  const GLuint name = 9;
  // GL drops the binding of a deleted texture, and the name can be handed out again. If the cache
  // still held 9, the next bind of 9 would be skipped and the unit left without its texture.
  f.device->deleteTextures(1, &name);
  f.gl.clear();
  f.device->bindTexture(GL_TEXTURE_2D, 9);
  EXPECT_EQ(f.gl.count("glBindTexture"), 1);
  if (GetParam() != 1) return;

  // The cast is valid because the fixture creates a GLES1Device for version 1, and other versions
  // have returned above.
  auto* es1 = static_cast<GLES1Device*>(f.device.get());
  f.gl.clear();
  // Visits units 0, 1, 0, 1: the second visit to each must add no call, which shows that switching
  // units does not lose the flags of the other one.
  for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE0, GL_TEXTURE1}) {
    es1->activeTexture(unit);
    es1->enable(GL_TEXTURE_2D);
    es1->enable(GL_LIGHTING);
    es1->clientActiveTexture(unit);
    es1->enableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // Texturing goes out once for each unit, but lighting just once, since it is one flag for the
  // whole context.
  EXPECT_EQ(f.gl.callsTo("glEnable"),
            (std::vector<std::string>{RecordingGL::format("glEnable", GL_TEXTURE_2D),
                                      RecordingGL::format("glEnable", GL_LIGHTING),
                                      RecordingGL::format("glEnable", GL_TEXTURE_2D)}));
  EXPECT_EQ(f.gl.count("glEnableClientState"), 2);
  es1->disable(GL_TEXTURE_2D);  // unit 1 is selected: its flag goes, unit 0's stays
  es1->activeTexture(GL_TEXTURE0);
  es1->enable(GL_TEXTURE_2D);
  EXPECT_EQ(f.gl.count("glDisable"), 1);
  // Still 3, as before the disable: unit 0 kept its flag, so enabling it again sent nothing.
  EXPECT_EQ(f.gl.count("glEnable"), 3);
}

// One GL call carries several cached values, so a difference in one of them must send them all.
// Going from viewport height 20 to 21 repeats x, y and width as well.
TEST_P(GLESCache, AMultiValueChangeSendsAllValues) {
  Fixture f(GetParam());
  f.device->colorMask(1, 1, 0, 1);
  f.device->colorMask(1, 1, 0, 1);
  f.device->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // only the destination differs
  f.device->viewport(0, 0, 10, 20);
  f.device->viewport(0, 0, 10, 21);
  EXPECT_EQ(f.gl.callsTo("glColorMask"),
            (std::vector<std::string>{RecordingGL::format("glColorMask", 1, 1, 0, 1)}));
  EXPECT_EQ(f.gl.callsTo("glBlendFunc"),
            (std::vector<std::string>{RecordingGL::format("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA)}));
  EXPECT_EQ(f.gl.callsTo("glViewport"),
            (std::vector<std::string>{RecordingGL::format("glViewport", 0, 0, 10, 20),
                                      RecordingGL::format("glViewport", 0, 0, 10, 21)}));
}

TEST_P(GLESCache, FramebufferCallsUseTheEntryPointsOfTheVersion) {
  Fixture f(GetParam());
  const bool es1 = GetParam() == 1;
  EXPECT_EQ(f.device->getMajorVersion(), GetParam());
  GLuint fb = 0, rb = 0;
  f.device->genFramebuffers(1, &fb);
  f.device->bindFramebuffer(GL_FRAMEBUFFER, fb);
  f.device->genRenderbuffers(1, &rb);
  f.device->bindRenderbuffer(GL_RENDERBUFFER, rb);
  f.device->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 4, 4);
  f.device->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
  // Sets the recorder's answer for the status query; a value other than "complete" shows that the
  // device returns what GL says.
  f.gl.setFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
  EXPECT_EQ(f.device->checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT));
  f.device->deleteRenderbuffers(1, &rb);
  f.device->deleteFramebuffers(1, &fb);
  const std::string s = es1 ? "OES" : "";
  // The recorder numbers framebuffers and renderbuffers from one counter, so the framebuffer is 1
  // and the renderbuffer 2. The list is compared in order, and each name differs between versions
  // by the suffix alone.
  EXPECT_EQ(f.gl.calls(),
            (std::vector<std::string>{
                "glGenFramebuffers" + s + "(1, [1])",
                RecordingGL::format(("glBindFramebuffer" + s).c_str(), GL_FRAMEBUFFER, 1u),
                "glGenRenderbuffers" + s + "(1, [2])",
                RecordingGL::format(("glBindRenderbuffer" + s).c_str(), GL_RENDERBUFFER, 2u),
                RecordingGL::format(("glRenderbufferStorage" + s).c_str(), GL_RENDERBUFFER,
                                    GL_DEPTH_COMPONENT16, 4, 4),
                RecordingGL::format(("glFramebufferRenderbuffer" + s).c_str(), GL_FRAMEBUFFER,
                                    GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 2u),
                RecordingGL::format(("glCheckFramebufferStatus" + s).c_str(), GL_FRAMEBUFFER),
                "glDeleteRenderbuffers" + s + "(1, [2])", "glDeleteFramebuffers" + s + "(1, [1])"}));
}

TEST_P(GLESCache, MultisampleFlagsFollowThePlatformCapabilities) {
  struct Case {
    uint32_t word;
    uint32_t flags;
  };
  // In these words bit 7 gives flag 1 and bit 8 gives flag 2, so 0x180 gives 3, while 0x7F, with
  // just the lower bits set, gives 0.
  for (Case c : {Case{0, 0}, Case{0x80, 1}, Case{0x100, 2}, Case{0x180, 3}, Case{0x7F, 0}}) {
    // Has to precede the fixture, whose new device is the one expected to carry the flags.
    GLES::setPlatformCapabilities(c.word);
    Fixture f(GetParam());
    EXPECT_EQ(f.device->flags, c.flags) << std::hex << c.word;
  }
  // The word outlives the test, so it is put back to 0 for the tests that follow. EXPECT_EQ does
  // not leave the function on failure, so this line is still reached then.
  GLES::setPlatformCapabilities(0);
}

TEST_P(GLESCache, MultisamplePathReachesTheExtensionOrIsDropped) {
  const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT0};
  {
    // The enclosing block destroys this fixture before the second recorder is built, so the two
    // never stand as the context together.
    Fixture f(GetParam());
    f.device->renderbufferStorageMultisample(GL_RENDERBUFFER, 2, GL_RGBA8_OES, 8, 8);
    f.device->resolveMultisampleFramebuffer();
    f.device->discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 2, attachments);
    EXPECT_EQ(f.gl.calls(),
              (std::vector<std::string>{RecordingGL::format("glRenderbufferStorageMultisampleAPPLE",
                                                            GL_RENDERBUFFER, 2, GL_RGBA8_OES, 8, 8),
                                        "glResolveMultisampleFramebufferAPPLE()",
                                        RecordingGL::format("glDiscardFramebufferEXT",
                                                            GL_READ_FRAMEBUFFER_APPLE, 2, attachments)}));
  }
  // Mesa has neither extension: the calls are dropped instead of jumping to null.
  RecordingGL bare(GetParam(), "GL_OES_framebuffer_object");
  // The cast gives both branches a common type: pointers to the two device classes do not convert
  // to each other, so the conditional would not compile without it.
  std::unique_ptr<GLES> device(GetParam() == 1 ? static_cast<GLES*>(GLES1Device::create())
                                               : GLES2Device::create());
  bare.clear();
  device->renderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8_OES, 8, 8);
  device->resolveMultisampleFramebuffer();
  device->discardFramebuffer(GL_FRAMEBUFFER, 2, attachments);
  EXPECT_TRUE(bare.calls().empty());
}

// The last argument names the instances ES1 and ES2, so a failure report shows the version instead
// of an index.
INSTANTIATE_TEST_SUITE_P(BothVersions, GLESCache, ::testing::Values(1, 2),
                         [](const auto& info) { return "ES" + std::to_string(info.param); });

// The answers are set before create(), which reads them. Repeating the same values afterwards must
// make no call, which proves they came from GL and not from fixed defaults.
TEST(GLES1Device, ReadsItsInitialStateFromGL) {
  RecordingGL gl(1);
  gl.setInteger(GL_ACTIVE_TEXTURE, {GL_TEXTURE1});
  gl.setInteger(GL_CLIENT_ACTIVE_TEXTURE, {GL_TEXTURE1});
  gl.setInteger(GL_MATRIX_MODE, {GL_PROJECTION});
  gl.setInteger(GL_FRAMEBUFFER_BINDING_OES, {7});
  gl.setEnabled(GL_VERTEX_ARRAY, 1);
  gl.setEnabled(GL_NORMAL_ARRAY, 2);  // only exactly 1 counts for the client arrays
  gl.setEnabled(GL_BLEND, 2);         // any non-zero counts for the capabilities
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  gl.clear();

  device->activeTexture(GL_TEXTURE1);
  device->clientActiveTexture(GL_TEXTURE1);
  device->matrixMode(GL_PROJECTION);
  device->bindFramebuffer(GL_FRAMEBUFFER_OES, 7);
  device->enableClientState(GL_VERTEX_ARRAY);
  device->enable(GL_BLEND);
  // No answer was set for the alpha test or the shade model; these are GL's defaults, which the
  // device takes as already in force.
  device->alphaFunc(GL_ALWAYS, 0.0f);
  device->shadeModel(GL_SMOOTH);
  EXPECT_TRUE(gl.calls().empty());

  // The recorder answered 2 for this array, which counts as off, so the first enable goes out and
  // the second is held back.
  device->enableClientState(GL_NORMAL_ARRAY);
  device->enableClientState(GL_NORMAL_ARRAY);
  device->enableClientState(GL_TEXTURE_COORD_ARRAY);  // cached per client-active unit
  device->enableClientState(GL_TEXTURE_COORD_ARRAY);
  device->alphaFunc(GL_ALWAYS, 0.5f);
  device->alphaFunc(GL_ALWAYS, 0.5f);
  EXPECT_EQ(gl.calls(),
            (std::vector<std::string>{RecordingGL::format("glEnableClientState", GL_NORMAL_ARRAY),
                                      RecordingGL::format("glEnableClientState", GL_TEXTURE_COORD_ARRAY),
                                      RecordingGL::format("glAlphaFunc", GL_ALWAYS, 0.5f)}));
}

TEST(GLES1Device, AnswersTheFramebufferBindingFromItsCache) {
  RecordingGL gl(1);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  device->bindFramebuffer(GL_FRAMEBUFFER_OES, 5);
  gl.clear();
  GLint binding = 0;
  // The recorder was never given a value for this binding, so the 5 can only come from the bind
  // above.
  device->getIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
  EXPECT_EQ(binding, 5);
  EXPECT_TRUE(gl.calls().empty());
  // Other queries go to GL through the screen adapter.
  gl.setInteger(GL_MAX_TEXTURE_SIZE, {2048});
  GLint size = 0;
  device->getIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  EXPECT_EQ(size, 2048);
  EXPECT_EQ(gl.count("glGetIntegerv"), 1);
}

TEST(GLES1Device, ViewportScissorAndMatrixModeGoThroughTheScreenAdapter) {
  RecordingGL gl(1);
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(480, 320);  // landscape framebuffer
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  gl.clear();
  device->viewport(0, 0, 320, 480);  // a full-screen request in the other orientation
  // The box is turned a quarter: x becomes 480 - (20 + 40) = 420, y becomes the old x, 10, and
  // width and height swap from 30 by 40 to 40 by 30.
  device->scissor(10, 20, 30, 40);
  device->matrixMode(GL_PROJECTION);
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{RecordingGL::format("glViewport", 0, 0, 480, 320),
                                                  RecordingGL::format("glScissor", 420, 10, 40, 30),
                                                  RecordingGL::format("glMatrixMode", GL_PROJECTION)}));
  EXPECT_TRUE(midp::ScreenAdapter::getInstance()->isProjectionMode());
  GLint viewport[4] = {};
  // The answer comes without a GL query and holds the turned viewport: the width is 480, although
  // the caller asked for 320.
  device->getIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 480);
  EXPECT_EQ(gl.count("glGetIntegerv"), 0);
}

// Unit 0 and program 0 are GL's defaults, yet the first call of each goes out and is cached from
// then on. The viewport and framebuffer match what was read at creation, so they stay silent in
// both rounds.
TEST(GLES2Device, FirstTextureUnitAndProgramReachGLOnce) {
  RecordingGL gl(2);
  gl.setInteger(GL_FRAMEBUFFER_BINDING, {4});
  gl.setInteger(GL_VIEWPORT, {0, 0, 64, 96});
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  gl.clear();
  for (int i = 0; i < 2; ++i) {
    device->activeTexture(GL_TEXTURE0);
    device->useProgram(0);
    device->viewport(0, 0, 64, 96);              // as read at construction
    device->bindFramebuffer(GL_FRAMEBUFFER, 4);  // as read at construction
    device->enableVertexAttribArray(3);
    device->enableVertexAttribArray(16);  // past the cache: always forwarded
  }
  // Attribute 3 appears once because the second round finds it cached; attribute 16 appears in
  // both rounds.
  EXPECT_EQ(gl.calls(),
            (std::vector<std::string>{RecordingGL::format("glActiveTexture", GL_TEXTURE0), "glUseProgram(0)",
                                      "glEnableVertexAttribArray(3)", "glEnableVertexAttribArray(16)",
                                      "glEnableVertexAttribArray(16)"}));
}

TEST(GLES2Device, ClientStateOperationsDoNothingAndQueriesReachGL) {
  RecordingGL gl(2);
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  device->bindFramebuffer(GL_FRAMEBUFFER, 5);
  gl.clear();
  device->clientActiveTexture(GL_TEXTURE1);
  device->enableClientState(GL_VERTEX_ARRAY);
  device->disableClientState(GL_VERTEX_ARRAY);
  EXPECT_TRUE(gl.calls().empty());
  // The answer differs from the 5 bound above, so reading 9 shows that ES 2.0 asks GL for the
  // binding, where the ES 1.1 device answers from its cache.
  gl.setInteger(GL_FRAMEBUFFER_BINDING, {9});
  GLint binding = 0;
  device->getIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 9);
  EXPECT_EQ(gl.count("glGetIntegerv"), 1);
}

// Each call takes one error off the queue, so two errors need two calls. The third call runs on an
// empty queue and leaves it at 0.
TEST(CheckGLError, ConsumesOnePendingError) {
  RecordingGL gl(2);
  gl.pushError(GL_INVALID_OPERATION);
  gl.pushError(GL_INVALID_VALUE);
  CheckGLError();
  EXPECT_EQ(gl.pendingErrors(), 1u);
  CheckGLError();
  CheckGLError();
  EXPECT_EQ(gl.pendingErrors(), 0u);
}

}  // namespace
