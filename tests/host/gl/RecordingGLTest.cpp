/*
 * Exercises a fake GL that logs calls as text and answers queries from scripted values.
 * Constructing a RecordingGL makes its table the one host::gl::api() returns, and destroying it
 * puts the previous table back, so each test creates the object before fetching the table. Calls
 * go through the table, while scripting and reading the log go through the object. The last test
 * checks the matching of names in an extension list.
 */
#include <gtest/gtest.h>

#include "host/gl/GL.h"
#include "host/gl/RecordingGL.h"

namespace {

using host::gl::RecordingGL;

TEST(RecordingGL, LogsCallsWithTheirArguments) {
  RecordingGL gl;
  const auto& api = host::gl::api();
  api.glEnable(GL_BLEND);
  api.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  api.glPolygonOffset(1.5f, -2.0f);
  api.glColorMask(1, 1, 0, 1);
  api.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  GLuint names[2];
  api.glGenTextures(2, names);
  api.glDeleteTextures(2, names);
  // Enums are logged as decimal numbers (GL_BLEND, 0x0BE2, is 3042) and a null pointer as null.
  // Name arrays are written out, and for glGenTextures they show the names it produced, here 1 and
  // 2.
  EXPECT_EQ(gl.calls(),
            (std::vector<std::string>{"glEnable(3042)", "glBlendFunc(1, 771)", "glPolygonOffset(1.5, -2)",
                                      "glColorMask(1, 1, 0, 1)", "glDrawElements(4, 6, 5123, null)",
                                      "glGenTextures(2, [1, 2])", "glDeleteTextures(2, [1, 2])"}));
  EXPECT_EQ(RecordingGL::format("glEnable", GL_BLEND), "glEnable(3042)");
  EXPECT_EQ(gl.count("glEnable"), 1);
  // Counting goes by the whole function name, so a prefix of a logged call finds nothing.
  EXPECT_EQ(gl.count("glEnab"), 0);
}

TEST(RecordingGL, AnswersScriptedQueries) {
  RecordingGL gl;
  const auto& api = host::gl::api();
  gl.setInteger(GL_VIEWPORT, {1, 2, 3, 4});
  gl.setEnabled(GL_FOG, 1);
  gl.setFramebufferStatus(GL_FRAMEBUFFER_UNSUPPORTED);
  gl.pushError(GL_INVALID_ENUM);
  gl.setRenderbufferParameter(GL_RENDERBUFFER_WIDTH, 320);

  GLint viewport[4] = {-1, -1, -1, -1};
  api.glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[3], 4);
  // Starting from -1 tells an element that was set to zero from one that was never written.
  GLint unscripted[4] = {-1, -1, -1, -1};
  api.glGetIntegerv(GL_SCISSOR_BOX, unscripted);
  EXPECT_EQ(unscripted[3], 0);  // a 4-value query is filled with zeros, not left alone
  EXPECT_EQ(api.glIsEnabled(GL_FOG), 1);
  EXPECT_EQ(api.glIsEnabled(GL_BLEND), 0);
  EXPECT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_UNSUPPORTED));
  EXPECT_EQ(api.glGetError(), GLenum(GL_INVALID_ENUM));
  // Reading an error takes it off, so the one pushed error is reported once.
  EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR));
  GLint width = 0;
  api.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  EXPECT_EQ(width, 320);
  // Both the scripted viewport query and the unscripted scissor query are logged.
  EXPECT_EQ(gl.callsTo("glGetIntegerv").size(), 2u);
}

TEST(RecordingGL, ExtensionEntriesFollowTheExtensionString) {
  {
    RecordingGL gl(1, "GL_OES_framebuffer_object GL_EXT_discard_framebuffer_x");
    const auto& api = host::gl::api();
    EXPECT_EQ(api.version, 1);
    EXPECT_TRUE(api.OES_framebuffer_object);
    EXPECT_NE(api.glBindFramebufferOES, nullptr);
    EXPECT_EQ(api.glBindFramebuffer, nullptr);  // an OpenGL ES 2.0 entry point
    EXPECT_NE(api.glMatrixMode, nullptr);
    EXPECT_FALSE(api.EXT_discard_framebuffer);  // a longer name does not count
    EXPECT_EQ(api.glDiscardFramebufferEXT, nullptr);
    EXPECT_EQ(api.glRenderbufferStorageMultisampleAPPLE, nullptr);
  }
  // No extension string is passed here, yet the multisample entry checked below is present, unlike
  // in the version 1 table above, whose string does not list it.
  RecordingGL gl2(2);
  EXPECT_EQ(host::gl::api().glBindFramebufferOES, nullptr);
  EXPECT_EQ(host::gl::api().glMatrixMode, nullptr);
  EXPECT_NE(host::gl::api().glRenderbufferStorageMultisampleAPPLE, nullptr);
}

TEST(RecordingGL, RestoresThePreviousTableAndNoOpsWithoutOne) {
  const host::gl::Api* before = &host::gl::api();
  {
    RecordingGL gl;
    EXPECT_EQ(&host::gl::api(), &gl.table());
  }
  EXPECT_EQ(&host::gl::api(), before);
  // The table of no context answers zeros instead of crashing.
  GLint value = 7;
  // The 7 shows that the query really writes a zero.
  host::gl::api().glGetIntegerv(GL_VIEWPORT, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(host::gl::api().glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ExtensionList, MatchesWholeNames) {
  // GL_B_x comes before the real entry, so the search has to go on after a partial match.
  EXPECT_TRUE(host::gl::extensionListed("GL_A GL_B_x GL_B", "GL_B"));
  EXPECT_FALSE(host::gl::extensionListed("GL_A GL_B_x", "GL_B"));
  // The start of a name counts as well as its end: GL_B at the tail of a longer name is no match.
  EXPECT_FALSE(host::gl::extensionListed("GL_XGL_B", "GL_B"));
  EXPECT_FALSE(host::gl::extensionListed("", "GL_B"));
}

}  // namespace
