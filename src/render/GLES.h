#pragma once
// The GL device: one per GL context, through which the graphics code makes every binding,
// enable and disable, mask, framebuffer, buffer, uniform and program operation. It hides
// the difference between OpenGL ES 1.1 and 2.0 where it can (OES framebuffer entry points
// under 1.1, core ones under 2.0) and keeps a cache of the state changed most, so a call
// that would set a value already in force never reaches the driver.
//
// The cache is right only while every change of cached state goes through the device.
// Drawing calls, pointers, texture environment and parameters, matrix stacks and the
// fixed-function colour are made directly on the GL table by the callers.
#include <cstdint>

#include "host/gl/GL.h"

class GLES {
 public:
  // flags bit 0: the device takes 2-sample multisampling; bit 1: 4-sample.
  uint32_t flags;

  // The platform's capability word that devices read at construction: bit 7 (0x80) marks
  // 2-sample, bit 8 (0x100) 4-sample multisampling. 0 on Linux; the platform peer sets it.
  static void setPlatformCapabilities(uint32_t word);
  static uint32_t platformCapabilities();

  virtual ~GLES();

  virtual void pixelStorei(GLenum pname, GLint value);
  virtual void activeTexture(GLenum unit) = 0;
  virtual void bindTexture(GLenum target, GLuint texture) = 0;
  virtual void clientActiveTexture(GLenum unit) = 0;
  virtual void genTextures(GLsizei count, GLuint* names) = 0;
  virtual void deleteTextures(GLsizei count, const GLuint* names);
  virtual void disable(GLenum capability) = 0;
  virtual void disableClientState(GLenum array) = 0;
  virtual void enable(GLenum capability) = 0;
  virtual void enableClientState(GLenum array) = 0;
  virtual void getIntegerv(GLenum pname, GLint* values) = 0;
  virtual GLenum getError() = 0;
  virtual void texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                             GLsizei height, GLenum format, GLenum type, const void* pixels) = 0;
  virtual void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                          GLint border, GLenum format, GLenum type, const void* pixels);
  virtual void compressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                       GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                       const void* data);
  virtual void compressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                    GLsizei height, GLint border, GLsizei imageSize, const void* data);
  virtual void viewport(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
  virtual void scissor(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
  virtual void bindFramebuffer(GLenum target, GLuint framebuffer) = 0;
  virtual void bindRenderbuffer(GLenum target, GLuint renderbuffer) = 0;
  virtual GLenum checkFramebufferStatus(GLenum target) = 0;
  virtual void deleteFramebuffers(GLsizei count, const GLuint* names) = 0;
  virtual void deleteRenderbuffers(GLsizei count, const GLuint* names) = 0;
  virtual void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                       GLuint renderbuffer) = 0;
  virtual void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                    GLint level) = 0;
  virtual void genFramebuffers(GLsizei count, GLuint* names) = 0;
  virtual void genRenderbuffers(GLsizei count, GLuint* names) = 0;
  virtual void getRenderbufferParameteriv(GLenum target, GLenum pname, GLint* value) = 0;
  virtual void renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height) = 0;
  virtual void renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat,
                                              GLsizei width, GLsizei height);
  virtual void resolveMultisampleFramebuffer();
  virtual void discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments);
  virtual void blendFunc(GLenum sourceFactor, GLenum destinationFactor);
  virtual void depthMask(GLboolean flag);
  virtual void colorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
  virtual void cullFace(GLenum mode);
  virtual void frontFace(GLenum mode);
  virtual void polygonOffset(GLfloat factor, GLfloat units);
  virtual int getMajorVersion() = 0;

  // Marks where a per-call check could be made; does nothing.
  void debugHook() {}

  // A number no other device of this process has had: what was made for one context
  // (programs, texture names) is recognised as stale under another device.
  uint64_t serial() const { return serial_; }

 protected:
  GLES();

  // An extension entry point the context lacks: the call is dropped, said once per version.
  bool hasEntry(const void* entry, const char* name);

  // The texture bound to GL_TEXTURE_2D on a unit (0 to kCachedUnits - 1) as the device
  // last set it; answers whether the bind must reach GL. A deleted name is forgotten, since
  // GL unbinds it and may hand the name out again.
  static constexpr GLuint kCachedUnits = 8;
  static constexpr GLuint kUnknownTexture = 0xFFFFFFFFu;
  bool storeBoundTexture(GLenum unit, GLenum target, GLuint texture);
  GLuint boundTexture_[kCachedUnits] = {kUnknownTexture, kUnknownTexture, kUnknownTexture, kUnknownTexture,
                                        kUnknownTexture, kUnknownTexture, kUnknownTexture, kUnknownTexture};

  // The blend, mask, face and offset state both versions cache alike.
  GLuint blendSource_ = GL_ONE;
  GLuint blendDestination_ = GL_ZERO;
  GLuint depthMask_ = 1;
  GLuint colorMask_[4] = {1, 1, 1, 1};
  GLuint cullFaceMode_ = 0;
  GLuint frontFace_ = 0;
  GLfloat polygonOffsetFactor_ = 0.0f;
  GLfloat polygonOffsetUnits_ = 0.0f;

 private:
  uint64_t serial_;
};

// OpenGL ES 1.1: adds the fixed-function operations the device caches.
class GLES1 : public GLES {
 public:
  virtual void matrixMode(GLenum mode) = 0;
  virtual void alphaFunc(GLenum function, GLfloat reference) = 0;
  virtual void shadeModel(GLenum mode) = 0;
  // GL_TEXTURE_ENV_MODE of the active unit.
  virtual void texEnvMode(GLint mode) = 0;
  // The level-of-detail bias of the active unit (GL_EXT_texture_lod_bias; dropped without it).
  virtual void textureLodBias(GLfloat bias) = 0;
};

// OpenGL ES 2.0: adds vertex-attribute arrays, uniforms and programs.
class GLES2 : public GLES {
 public:
  virtual void enableVertexAttribArray(GLuint index) = 0;
  virtual void disableVertexAttribArray(GLuint index) = 0;
  virtual void uniform1i(GLint location, GLint value) = 0;
  virtual void uniform1f(GLint location, GLfloat x) = 0;
  virtual void uniform2f(GLint location, GLfloat x, GLfloat y) = 0;
  virtual void uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) = 0;
  virtual void uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) = 0;
  virtual void uniform1fv(GLint location, GLsizei count, const GLfloat* values) = 0;
  virtual void uniform2fv(GLint location, GLsizei count, const GLfloat* values) = 0;
  virtual void uniform3fv(GLint location, GLsizei count, const GLfloat* values) = 0;
  virtual void uniform4fv(GLint location, GLsizei count, const GLfloat* values) = 0;
  virtual void uniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                const GLfloat* values) = 0;
  virtual void useProgram(GLuint program) = 0;
};

// Takes one pending error from GL and discards it.
void CheckGLError();
