#pragma once
// The OpenGL ES 1.1 device with its state cache. Build it with its context current: part
// of the cache is read from GL. Viewport, scissor, matrix mode and most queries go
// through the screen adapter, which scales and turns them for the framebuffer.
#include "render/GLES.h"

class GLES1Device : public GLES1 {
 public:
  // A new device; the caller owns it.
  static GLES1Device* create();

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
  int getMajorVersion() override { return 1; }

  void matrixMode(GLenum mode) override;
  void alphaFunc(GLenum function, GLfloat reference) override;
  void shadeModel(GLenum mode) override;
  void texEnvMode(GLint mode) override;
  void textureLodBias(GLfloat bias) override;

  // Never cached; no caller in the system uses them.
  void scissorDirect(GLint x, GLint y, GLsizei width, GLsizei height);
  void genBuffers(GLsizei count, GLuint* names);
  void deleteBuffers(GLsizei count, const GLuint* names);
  void bindBuffer(GLenum target, GLuint buffer);
  void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  void bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);

 private:
  GLES1Device();
  // Cache update for a capability of the table; false for capabilities not cached.
  bool* capabilityEntry(GLenum capability);
  bool* clientStateEntry(GLenum array);

  GLint viewport_[4] = {0, 0, 0, 0};
  GLuint activeTexture_ = 0;
  GLuint clientActiveTexture_ = 0;
  bool normalArray_ = false;
  bool colorArray_ = false;
  bool vertexArray_ = false;
  GLuint matrixMode_ = 0;
  uint32_t adapterSelections_ = 0;  // the screen adapter's count at this device's last selection
  GLuint framebuffer_ = 0;
  bool blend_ = false;
  bool fog_ = false;
  bool depthTest_ = false;
  bool cullFace_ = false;
  bool polygonOffsetFill_ = false;
  bool alphaTest_ = false;
  GLuint alphaFunction_ = GL_ALWAYS;
  GLfloat alphaReference_ = 0.0f;
  GLuint shadeModel_ = GL_SMOOTH;
  bool lighting_ = false;
  // Per texture unit, unknown (-1) until first set: GL_TEXTURE_2D, GL_TEXTURE_COORD_ARRAY
  // (per client-active unit), the environment mode and the level-of-detail bias.
  int8_t texture2D_[kCachedUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int8_t texCoordArray_[kCachedUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint texEnvMode_[kCachedUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLfloat lodBias_[kCachedUnits] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
  // The per-unit entry of the active (client) unit, or null outside the cached units.
  template <class T>
  T* unitEntry(T (&table)[kCachedUnits], GLuint unit) {
    const GLuint i = unit - GL_TEXTURE0;
    return i < kCachedUnits ? &table[i] : nullptr;
  }
  // Cached enables of the per-unit tables; false when the call is not needed.
  bool storeUnitFlag(int8_t* entry, bool on);
};
