/*
 * Passes GL calls on to the host's ES 2.0 function table and drops those that would set state GL
 * already has. Setters for the active unit, texture, viewport, framebuffer, program, cached
 * capabilities and low-numbered attribute arrays store the new value first, and return before GL
 * when nothing changed. This holds only while that state is changed through this one device and on
 * the one context. Uniforms, buffers, scissor and renderbuffers have no cache and go straight
 * through.
 */
#include "render/GLES2Device.h"

#include "host/foundation/Log.h"
#include "render/GLESCache.h"

namespace {

const host::gl::Api& gl2() { return host::gl::api(); }

}  // namespace

GLES2Device* GLES2Device::create() { return new GLES2Device(); }

// Neither value has a default that can be assumed: GL takes its first viewport from the window,
// and a framebuffer may already be bound. The other members keep their declared starting values,
// without a query.
GLES2Device::GLES2Device() {
  const auto& gl = gl2();
  gl.glGetIntegerv(GL_VIEWPORT, viewport_);
  // glGetIntegerv writes a signed integer while the cache holds an unsigned name, hence the
  // temporary.
  GLint value = 0;
  gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
  framebuffer_ = static_cast<GLuint>(value);
}

// Null means that the capability is not cached, and enable and disable then call GL each time, as
// they do for GL_SCISSOR_TEST. A capability added here needs a member that starts with GL's own
// default.
bool* GLES2Device::capabilityEntry(GLenum capability) {
  switch (capability) {
    case GL_BLEND:
      return &blend_;
    case GL_DEPTH_TEST:
      return &depthTest_;
    case GL_CULL_FACE:
      return &cullFace_;
    case GL_POLYGON_OFFSET_FILL:
      return &polygonOffsetFill_;
    default:
      return nullptr;
  }
}

void GLES2Device::activeTexture(GLenum unit) {
  // Setting GL_TEXTURE1 twice in a row reaches GL once.
  if (!glesCacheStore(activeTexture_, static_cast<GLuint>(unit))) return;
  gl2().glActiveTexture(unit);
  debugHook();
}

void GLES2Device::bindTexture(GLenum target, GLuint texture) {
  // GL keeps a separate binding for each texture unit, so the active unit is part of the check:
  // the same name on another unit is a new binding.
  if (!storeBoundTexture(activeTexture_, target, texture)) return;
  gl2().glBindTexture(target, texture);
  debugHook();
}

// ES 2.0 has no fixed-function client arrays, so the client-state calls do nothing; vertex data is
// switched on with enableVertexAttribArray instead.
void GLES2Device::clientActiveTexture(GLenum) {}

void GLES2Device::genTextures(GLsizei count, GLuint* names) {
  gl2().glGenTextures(count, names);
  debugHook();
}

void GLES2Device::disable(GLenum capability) {
  bool* entry = capabilityEntry(capability);
  // The null test comes first, so uncached capabilities skip the comparison. On a new device a
  // first disable(GL_BLEND) stops here, as blend_ already starts false.
  if (entry && !glesCacheStore(*entry, false)) return;
  gl2().glDisable(capability);
  debugHook();
}

void GLES2Device::enable(GLenum capability) {
  bool* entry = capabilityEntry(capability);
  if (entry && !glesCacheStore(*entry, true)) return;
  gl2().glEnable(capability);
  debugHook();
}

void GLES2Device::disableClientState(GLenum) {}
void GLES2Device::enableClientState(GLenum) {}

void GLES2Device::getIntegerv(GLenum pname, GLint* values) { gl2().glGetIntegerv(pname, values); }

// GL clears the error flag it returns, so asking uses the error up.
GLenum GLES2Device::getError() { return gl2().glGetError(); }

void GLES2Device::texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const void* pixels) {
  gl2().glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
  debugHook();
}

void GLES2Device::viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // Going from 0, 0, 320, 480 to 0, 0, 480, 320 gives false, false, true, true: one GL call, with
  // all four entries up to date for the next comparison.
  const bool changed = glesAnyChanged(glesCacheStore(viewport_[0], x), glesCacheStore(viewport_[1], y),
                                      glesCacheStore(viewport_[2], static_cast<GLint>(width)),
                                      glesCacheStore(viewport_[3], static_cast<GLint>(height)));
  if (!changed) return;
  gl2().glViewport(x, y, width, height);
  debugHook();
}

void GLES2Device::scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  gl2().glScissor(x, y, width, height);
  debugHook();
}

void GLES2Device::scissorDirect(GLint x, GLint y, GLsizei width, GLsizei height) {
  scissor(x, y, width, height);
}

void GLES2Device::bindFramebuffer(GLenum target, GLuint framebuffer) {
  // The target is not part of the entry because GL_FRAMEBUFFER is the only one ES 2.0 accepts.
  if (!glesCacheStore(framebuffer_, framebuffer)) return;
  gl2().glBindFramebuffer(target, framebuffer);
  debugHook();
}

void GLES2Device::bindRenderbuffer(GLenum target, GLuint renderbuffer) {
  gl2().glBindRenderbuffer(target, renderbuffer);
  debugHook();
}

GLenum GLES2Device::checkFramebufferStatus(GLenum target) { return gl2().glCheckFramebufferStatus(target); }

void GLES2Device::deleteFramebuffers(GLsizei count, const GLuint* names) {
  gl2().glDeleteFramebuffers(count, names);
  debugHook();
}

void GLES2Device::deleteRenderbuffers(GLsizei count, const GLuint* names) {
  gl2().glDeleteRenderbuffers(count, names);
  debugHook();
}

void GLES2Device::framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                          GLuint renderbuffer) {
  gl2().glFramebufferRenderbuffer(target, attachment, renderbufferTarget, renderbuffer);
  debugHook();
}

void GLES2Device::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                       GLint level) {
  gl2().glFramebufferTexture2D(target, attachment, textureTarget, texture, level);
  debugHook();
}

void GLES2Device::genFramebuffers(GLsizei count, GLuint* names) {
  gl2().glGenFramebuffers(count, names);
  debugHook();
}

void GLES2Device::genRenderbuffers(GLsizei count, GLuint* names) {
  gl2().glGenRenderbuffers(count, names);
  debugHook();
}

void GLES2Device::getRenderbufferParameteriv(GLenum target, GLenum pname, GLint* value) {
  gl2().glGetRenderbufferParameteriv(target, pname, value);
  debugHook();
}

void GLES2Device::renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height) {
  gl2().glRenderbufferStorage(target, internalFormat, width, height);
  debugHook();
}

void GLES2Device::enableVertexAttribArray(GLuint index) {
  // Indices past the cache are forwarded rather than written past its end.
  if (index < kCachedAttributes && !glesCacheStore(vertexAttribArray_[index], true)) return;
  gl2().glEnableVertexAttribArray(index);
  debugHook();
}

void GLES2Device::disableVertexAttribArray(GLuint index) {
  // The index is tested before the array is touched: 15 uses the last flag, while 16 goes to GL
  // every time.
  if (index < kCachedAttributes && !glesCacheStore(vertexAttribArray_[index], false)) return;
  gl2().glDisableVertexAttribArray(index);
  debugHook();
}

// GL keeps uniform values per program, so a cache by location alone would go wrong after
// useProgram. Each value is sent, and it lands in the program in use at that moment.
void GLES2Device::uniform1i(GLint location, GLint value) {
  gl2().glUniform1i(location, value);
  debugHook();
}
void GLES2Device::uniform1f(GLint location, GLfloat x) {
  gl2().glUniform1f(location, x);
  debugHook();
}
void GLES2Device::uniform2f(GLint location, GLfloat x, GLfloat y) {
  gl2().glUniform2f(location, x, y);
  debugHook();
}
void GLES2Device::uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) {
  gl2().glUniform3f(location, x, y, z);
  debugHook();
}
void GLES2Device::uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  gl2().glUniform4f(location, x, y, z, w);
  debugHook();
}
void GLES2Device::uniform1fv(GLint location, GLsizei count, const GLfloat* values) {
  gl2().glUniform1fv(location, count, values);
  debugHook();
}
void GLES2Device::uniform2fv(GLint location, GLsizei count, const GLfloat* values) {
  gl2().glUniform2fv(location, count, values);
  debugHook();
}
// The count is in vectors, not floats: a count of 2 reads 6 values here, and 8 in uniform4fv.
void GLES2Device::uniform3fv(GLint location, GLsizei count, const GLfloat* values) {
  gl2().glUniform3fv(location, count, values);
  debugHook();
}
void GLES2Device::uniform4fv(GLint location, GLsizei count, const GLfloat* values) {
  gl2().glUniform4fv(location, count, values);
  debugHook();
}
// Each matrix takes 16 floats in column order, and ES 2.0 accepts only GL_FALSE for transpose.
void GLES2Device::uniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat* values) {
  gl2().glUniformMatrix4fv(location, count, transpose, values);
  debugHook();
}

void GLES2Device::useProgram(GLuint program) {
  if (!glesCacheStore(program_, program)) return;
  gl2().glUseProgram(program);
  debugHook();
}

void GLES2Device::genBuffers(GLsizei count, GLuint* names) { gl2().glGenBuffers(count, names); }
void GLES2Device::deleteBuffers(GLsizei count, const GLuint* names) { gl2().glDeleteBuffers(count, names); }
// While a buffer is bound to GL_ARRAY_BUFFER, GL reads vertex attribute pointers as offsets into
// it. Bind 0 again before drawing from client memory.
void GLES2Device::bindBuffer(GLenum target, GLuint buffer) { gl2().glBindBuffer(target, buffer); }
void GLES2Device::bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  gl2().glBufferData(target, size, data, usage);
}
void GLES2Device::bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  gl2().glBufferSubData(target, offset, size, data);
}
