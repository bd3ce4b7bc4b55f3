/*
 * Declares a GLES2 implementation whose private members mirror the GL state last sent, so that
 * repeated settings cost no GL call. The mirror is written by the setters and is not read back
 * from GL after construction, so state changed by direct GL calls can make a later setter return
 * too early. GL calls act on the context current on the calling thread, so that must be this
 * device's own.
 */
#pragma once
// The OpenGL ES 2.0 device with its state cache. Build it with its context current: the
// viewport and framebuffer binding are read from GL.
#include "render/GLES.h"

// Expects a context whose cached capabilities and attribute arrays are still off, as in a fresh
// one, because their flags start false without asking GL.
class GLES2Device : public GLES2 {
 public:
  // A new device; the caller owns it.
  static GLES2Device* create();
  void activeTexture(GLenum unit) override;
  void bindTexture(GLenum target, GLuint texture) override;
  void clientActiveTexture(GLenum unit) override;
  void genTextures(GLsizei count, GLuint* names) override;
  void disable(GLenum capability) override;
  void disableClientState(GLenum array) override;
  void enable(GLenum capability) override;
  void enableClientState(GLenum array) override;
  void getIntegerv(GLenum pname, GLint* values) override;
  GLenum getError() override;
  void texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) override;
  void viewport(GLint x, GLint y, GLsizei width, GLsizei height) override;
  void scissor(GLint x, GLint y, GLsizei width, GLsizei height) override;
  void bindFramebuffer(GLenum target, GLuint framebuffer) override;
  void bindRenderbuffer(GLenum target, GLuint renderbuffer) override;
  GLenum checkFramebufferStatus(GLenum target) override;
  void deleteFramebuffers(GLsizei count, const GLuint* names) override;
  void deleteRenderbuffers(GLsizei count, const GLuint* names) override;
  void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                               GLuint renderbuffer) override;
  void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                            GLint level) override;
  void genFramebuffers(GLsizei count, GLuint* names) override;
  void genRenderbuffers(GLsizei count, GLuint* names) override;
  void getRenderbufferParameteriv(GLenum target, GLenum pname, GLint* value) override;
  void renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height) override;
  // Answers for the class and not for the context, so it stays 2 even when the driver offers a
  // later version.
  int getMajorVersion() override { return 2; }

  void enableVertexAttribArray(GLuint index) override;
  void disableVertexAttribArray(GLuint index) override;
  void uniform1i(GLint location, GLint value) override;
  void uniform1f(GLint location, GLfloat x) override;
  void uniform2f(GLint location, GLfloat x, GLfloat y) override;
  void uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override;
  void uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override;
  void uniform1fv(GLint location, GLsizei count, const GLfloat* values) override;
  void uniform2fv(GLint location, GLsizei count, const GLfloat* values) override;
  void uniform3fv(GLint location, GLsizei count, const GLfloat* values) override;
  void uniform4fv(GLint location, GLsizei count, const GLfloat* values) override;
  void uniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values) override;
  void useProgram(GLuint program) override;

  // Never cached; no caller in the system uses them.
  void scissorDirect(GLint x, GLint y, GLsizei width, GLsizei height);
  void genBuffers(GLsizei count, GLuint* names);
  void deleteBuffers(GLsizei count, const GLuint* names);
  void bindBuffer(GLenum target, GLuint buffer);
  void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  void bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);

  // Limits the cache, not the attributes that can be used: indices 0 to 15 have a flag, and higher
  // ones go to GL uncached.
  static constexpr GLuint kCachedAttributes = 16;

 private:
  GLES2Device();
  // Points into this object, so the caller can compare and update the flag in one step.
  bool* capabilityEntry(GLenum capability);

  bool vertexAttribArray_[kCachedAttributes] = {};
  // These flags start as GL does, with the capability off. One that GL starts enabled, such as
  // GL_DITHER, would have to start true here.
  bool blend_ = false;
  bool depthTest_ = false;
  bool cullFace_ = false;
  bool polygonOffsetFill_ = false;
  // Holds the enum as passed, GL_TEXTURE0 plus the unit, and not a plain index. The starting 0 is
  // no valid unit, so the first activeTexture reaches GL.
  GLuint activeTexture_ = 0;
  // Kept as x, y, width, height, the order in which glGetIntegerv fills it.
  GLint viewport_[4] = {0, 0, 0, 0};
  GLuint framebuffer_ = 0;
  // Starts at a value meant to match no real program, so that even a first useProgram(0) is sent.
  GLuint program_ = 0xFFFFFFFFu;
};
