// The screen adapter's OpenGL ES 1.1 wrappers, on the recording GL.
#include <gtest/gtest.h>

#include "host/gl/RecordingGL.h"
#include "runtime/ScreenAdapter.h"

namespace {

using host::gl::RecordingGL;
using midp::ScreenAdapter;

// The main screen's scale is static state that an adapter takes in when it is created. It must be
// set before create, and goes back to 1 afterwards so that it does not reach adapters made later.
ScreenAdapter* makeAdapter(int w, int h, float screenScale) {
  ScreenAdapter::setMainScreen(screenScale, 0);
  ScreenAdapter* a = ScreenAdapter::create(w, h);
  ScreenAdapter::setMainScreen(1.0f, 0);
  return a;
}

TEST(ScreenAdapterGL, ProjectionIdentityCarriesScaleAndRotation) {
  RecordingGL gl(1);
  ScreenAdapter* landscape = makeAdapter(480, 320, 1);
  landscape->matrixMode(GL_PROJECTION);
  landscape->loadIdentity();
  landscape->matrixMode(GL_MODELVIEW);
  landscape->loadIdentity();
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{
                            RecordingGL::format("glMatrixMode", GL_PROJECTION), "glLoadIdentity()",
                            "glScalef(1, 1, 1)", "glRotatef(90, 0, 0, 1)",
                            RecordingGL::format("glMatrixMode", GL_MODELVIEW), "glLoadIdentity()"}));
  EXPECT_FALSE(landscape->isProjectionMode());

  // High resolution scales z only; a portrait framebuffer turns by 0.
  gl.clear();
  ScreenAdapter* phone = makeAdapter(1280, 1920, 4);  // scale 0.75
  // Pushing selects the modelview stack itself and scales all three axes by 0.75, unlike the
  // projection identity below.
  phone->pushMatrix();
  phone->matrixMode(GL_PROJECTION);
  phone->loadIdentity();
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{
                            RecordingGL::format("glMatrixMode", GL_MODELVIEW), "glPushMatrix()",
                            "glScalef(0.75, 0.75, 0.75)", RecordingGL::format("glMatrixMode", GL_PROJECTION),
                            "glLoadIdentity()", "glScalef(1, 1, 0.75)", "glRotatef(0, 0, 0, 1)"}));
  gl.clear();
  // The adapter is still in projection mode here, yet the pop goes to the modelview stack and the
  // current scale returns from 0.75 to 1.
  phone->popMatrix();
  EXPECT_FLOAT_EQ(phone->getCurrentScale(), 1.0f);
  EXPECT_EQ(gl.calls(),
            (std::vector<std::string>{RecordingGL::format("glMatrixMode", GL_MODELVIEW), "glPopMatrix()"}));
}

TEST(ScreenAdapterGL, LoadMatrixPrependsTheScreenTransformOnlyInProjectionMode) {
  RecordingGL gl(1);
  ScreenAdapter* a = makeAdapter(480, 320, 1);
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  a->matrixMode(GL_MODELVIEW);
  a->loadMatrix(m);
  a->matrixMode(GL_PROJECTION);
  // GL multiplies on the right, so the screen transform is loaded first and m multiplied in after
  // it; a plain glLoadMatrixf would wipe out the rotation.
  a->loadMatrix(m);
  EXPECT_EQ(gl.calls(),
            (std::vector<std::string>{RecordingGL::format("glMatrixMode", GL_MODELVIEW), "glLoadMatrixf(ptr)",
                                      RecordingGL::format("glMatrixMode", GL_PROJECTION), "glLoadIdentity()",
                                      "glScalef(1, 1, 1)", "glRotatef(90, 0, 0, 1)", "glMultMatrixf(ptr)"}));
}

TEST(ScreenAdapterGL, ScissorScalesAboutTheCentreAndTurnsForLandscape) {
  RecordingGL gl(1);
  ScreenAdapter* portrait = makeAdapter(1280, 1920, 4);
  portrait->scissor(101, 200, 40, 81);  // current scale 1: unchanged
  portrait->pushMatrix();               // current scale 0.75
  gl.clear();
  // The centre is (640, 960): x becomes 640 - 539 * 0.75 = 235.75, recorded as 236, and y becomes
  // 960 - 760 * 0.75 = 390. The height 81 * 0.75 = 60.75 is recorded as 60.
  portrait->scissor(101, 200, 40, 81);
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{RecordingGL::format("glScissor", 236, 390, 30, 60)}));

  gl.clear();
  // The quarter turn makes x 480 - 20 - 40 = 420 and y the old x, and swaps width with height.
  makeAdapter(480, 320, 1)->scissor(10, 20, 30, 40);
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{RecordingGL::format("glScissor", 420, 10, 40, 30)}));
}

TEST(ScreenAdapterGL, ViewportQueryAnswersTheRememberedViewportWithoutGL) {
  RecordingGL gl(1);
  ScreenAdapter* a = makeAdapter(320, 480, 1);
  a->viewport(0, 0, 480, 320);
  GLint v[4] = {};
  ScreenAdapter::getIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(gl.calls(), (std::vector<std::string>{RecordingGL::format("glViewport", 0, 0, 320, 480)}));
  // The query returns the height sent to GL, not the 320 passed to viewport.
  EXPECT_EQ(v[3], 480);
  // The matrix mode, by contrast, is answered by GL: this adapter never set one, so GL_TEXTURE can
  // only come from the recorder.
  gl.setInteger(GL_MATRIX_MODE, {GL_TEXTURE});
  GLint mode = 0;
  ScreenAdapter::getIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_TEXTURE);
}

}  // namespace
