/*
 * Drives an OpenGL ES 1.1 context, filtering much of the state through a cache before it reaches
 * the driver or the screen adapter. The constructor fills part of the cache from the live context,
 * which must be current by then. Texture bindings, texturing switches, environment mode and
 * level-of-detail bias are kept per unit, and the cached active unit picks the entry, so unit
 * changes have to come through here. Viewport, scissor and matrix mode go by way of the screen
 * adapter if there is one. Framebuffer calls use the OES entry points and are dropped if the
 * context lacks them.
 */
#include "render/GLES1Device.h"

#include "host/foundation/Log.h"
#include "render/GLESCache.h"
#include "runtime/ScreenAdapter.h"

namespace {

const host::gl::Api& gl1() { return host::gl::api(); }

}  // namespace

GLES1Device* GLES1Device::create() { return new GLES1Device(); }

GLES1Device::GLES1Device() {
  const auto& gl = gl1();
  // Queried through the adapter class, as getIntegerv does, because viewport() also sets the
  // rectangle by way of the adapter.
  midp::ScreenAdapter::getIntegerv(GL_VIEWPORT, viewport_);
  GLint value = 0;
  gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  activeTexture_ = static_cast<GLuint>(value);
  // Cleared before the next query: GL writes nothing on an error, and the previous answer would
  // otherwise be taken for this one.
  value = 0;
  gl.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &value);
  clientActiveTexture_ = static_cast<GLuint>(value);
  normalArray_ = gl.glIsEnabled(GL_NORMAL_ARRAY) == 1;
  colorArray_ = gl.glIsEnabled(GL_COLOR_ARRAY) == 1;
  vertexArray_ = gl.glIsEnabled(GL_VERTEX_ARRAY) == 1;
  value = 0;
  gl.glGetIntegerv(GL_MATRIX_MODE, &value);
  matrixMode_ = static_cast<GLuint>(value);
  // The count at which matrixMode_ was read; matrixMode() compares against it to notice selections
  // made elsewhere.
  adapterSelections_ = midp::ScreenAdapter::matrixModeSelections();
  value = 0;
  // The context may already have a framebuffer other than 0 bound, and getIntegerv answers from
  // this field from now on.
  gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &value);
  framebuffer_ = static_cast<GLuint>(value);
  blend_ = gl.glIsEnabled(GL_BLEND) != 0;
  fog_ = gl.glIsEnabled(GL_FOG) != 0;
  lighting_ = gl.glIsEnabled(GL_LIGHTING) != 0;
}

// Null means the capability has no entry here and the call goes to GL. GL_TEXTURE_2D is among
// these because it is switched per unit; enable and disable check its own table first.
bool* GLES1Device::capabilityEntry(GLenum capability) {
  switch (capability) {
    case GL_BLEND:
      return &blend_;
    case GL_FOG:
      return &fog_;
    case GL_DEPTH_TEST:
      return &depthTest_;
    case GL_CULL_FACE:
      return &cullFace_;
    case GL_POLYGON_OFFSET_FILL:
      return &polygonOffsetFill_;
    case GL_ALPHA_TEST:
      return &alphaTest_;
    case GL_LIGHTING:
      return &lighting_;
    default:
      return nullptr;
  }
}

bool* GLES1Device::clientStateEntry(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return &vertexArray_;
    case GL_NORMAL_ARRAY:
      return &normalArray_;
    case GL_COLOR_ARRAY:
      return &colorArray_;
    default:
      return nullptr;
  }
}

// The field holds the enum itself (GL_TEXTURE1, not 1). Later calls pick their per-unit entry by
// it, so a unit selected directly on GL would file their state under the wrong one.
void GLES1Device::activeTexture(GLenum unit) {
  if (glesCacheStore(activeTexture_, static_cast<GLuint>(unit))) {
    gl1().glActiveTexture(unit);
    debugHook();
  }
}

void GLES1Device::bindTexture(GLenum target, GLuint texture) {
  if (!storeBoundTexture(activeTexture_, target, texture)) return;
  gl1().glBindTexture(target, texture);
  debugHook();
}

// Separate from the active unit: this one governs texture coordinate arrays, while activeTexture
// governs binding, texturing and environment.
void GLES1Device::clientActiveTexture(GLenum unit) {
  if (glesCacheStore(clientActiveTexture_, static_cast<GLuint>(unit))) {
    gl1().glClientActiveTexture(unit);
    debugHook();
  }
}

void GLES1Device::genTextures(GLsizei count, GLuint* names) {
  gl1().glGenTextures(count, names);
  debugHook();
}

// Answers whether the call must reach GL. No entry means a unit outside the table, so the call
// passes. An entry holding neither 0 nor 1 differs from both values and lets the first call
// through.
bool GLES1Device::storeUnitFlag(int8_t* entry, bool on) {
  if (!entry) return true;
  const int8_t value = on ? 1 : 0;
  if (*entry == value) return false;
  *entry = value;
  return true;
}

void GLES1Device::disable(GLenum capability) {
  // With unit 0 off and unit 1 on, disabling is dropped under unit 0 and sent under unit 1. A
  // texturing switch that passes here finds no entry in capabilityEntry and goes on to GL.
  if (capability == GL_TEXTURE_2D && !storeUnitFlag(unitEntry(texture2D_, activeTexture_), false)) return;
  bool* entry = capabilityEntry(capability);
  if (entry && !glesCacheStore(*entry, false)) return;
  gl1().glDisable(capability);
  debugHook();
}

void GLES1Device::enable(GLenum capability) {
  if (capability == GL_TEXTURE_2D && !storeUnitFlag(unitEntry(texture2D_, activeTexture_), true)) return;
  bool* entry = capabilityEntry(capability);
  if (entry && !glesCacheStore(*entry, true)) return;
  gl1().glEnable(capability);
  debugHook();
}

void GLES1Device::disableClientState(GLenum array) {
  // Chosen by the client unit, not the active one, since GL keeps this array's switch per client
  // unit.
  if (array == GL_TEXTURE_COORD_ARRAY &&
      !storeUnitFlag(unitEntry(texCoordArray_, clientActiveTexture_), false))
    return;
  bool* entry = clientStateEntry(array);
  if (entry && !glesCacheStore(*entry, false)) return;
  gl1().glDisableClientState(array);
  debugHook();
}

void GLES1Device::enableClientState(GLenum array) {
  if (array == GL_TEXTURE_COORD_ARRAY &&
      !storeUnitFlag(unitEntry(texCoordArray_, clientActiveTexture_), true))
    return;
  bool* entry = clientStateEntry(array);
  if (entry && !glesCacheStore(*entry, true)) return;
  gl1().glEnableClientState(array);
  debugHook();
}

void GLES1Device::getIntegerv(GLenum pname, GLint* values) {
  // Answered from the cache without asking the driver; a bind made directly on GL would not show
  // here.
  if (pname == GL_FRAMEBUFFER_BINDING_OES) {
    if (values) values[0] = static_cast<GLint>(framebuffer_);
    return;
  }
  midp::ScreenAdapter::getIntegerv(pname, values);
}

GLenum GLES1Device::getError() { return gl1().glGetError(); }

void GLES1Device::texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const void* pixels) {
  gl1().glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
  debugHook();
}

void GLES1Device::viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // Compares the rectangle as the caller gave it, before the adapter sees it. All four stores run
  // as arguments, so a change in x does not leave the height stale.
  const bool changed = glesAnyChanged(glesCacheStore(viewport_[0], x), glesCacheStore(viewport_[1], y),
                                      glesCacheStore(viewport_[2], static_cast<GLint>(width)),
                                      glesCacheStore(viewport_[3], static_cast<GLint>(height)));
  if (!changed) return;
  if (midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance()) {
    adapter->viewport(x, y, width, height);
  } else {
    // With no adapter object the class is still told the rectangle, as viewport queries go through
    // its static getIntegerv.
    midp::ScreenAdapter::setViewportCache(x, y, width, height);
    gl1().glViewport(x, y, width, height);
  }
  debugHook();
}

void GLES1Device::scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  // Not cached: the call is forwarded even when the rectangle is already in force.
  if (midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance())
    adapter->scissor(x, y, width, height);
  else
    gl1().glScissor(x, y, width, height);
  debugHook();
}

void GLES1Device::scissorDirect(GLint x, GLint y, GLsizei width, GLsizei height) {
  scissor(x, y, width, height);
}

void GLES1Device::bindFramebuffer(GLenum target, GLuint framebuffer) {
  if (!glesCacheStore(framebuffer_, framebuffer)) return;
  if (hasEntry(reinterpret_cast<const void*>(gl1().glBindFramebufferOES), "glBindFramebufferOES"))
    gl1().glBindFramebufferOES(target, framebuffer);
  debugHook();
}

void GLES1Device::bindRenderbuffer(GLenum target, GLuint renderbuffer) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glBindRenderbufferOES), "glBindRenderbufferOES"))
    gl1().glBindRenderbufferOES(target, renderbuffer);
  debugHook();
}

GLenum GLES1Device::checkFramebufferStatus(GLenum target) {
  // Without the entry point the answer is a failure, so a caller testing for completeness does not
  // go on with a framebuffer that was never made.
  if (!hasEntry(reinterpret_cast<const void*>(gl1().glCheckFramebufferStatusOES),
                "glCheckFramebufferStatusOES"))
    return GL_FRAMEBUFFER_UNSUPPORTED_OES;
  return gl1().glCheckFramebufferStatusOES(target);
}

void GLES1Device::deleteFramebuffers(GLsizei count, const GLuint* names) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glDeleteFramebuffersOES), "glDeleteFramebuffersOES"))
    gl1().glDeleteFramebuffersOES(count, names);
  debugHook();
}

void GLES1Device::deleteRenderbuffers(GLsizei count, const GLuint* names) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glDeleteRenderbuffersOES), "glDeleteRenderbuffersOES"))
    gl1().glDeleteRenderbuffersOES(count, names);
  debugHook();
}

void GLES1Device::framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                          GLuint renderbuffer) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glFramebufferRenderbufferOES),
               "glFramebufferRenderbufferOES"))
    gl1().glFramebufferRenderbufferOES(target, attachment, renderbufferTarget, renderbuffer);
  debugHook();
}

void GLES1Device::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                       GLint level) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glFramebufferTexture2DOES), "glFramebufferTexture2DOES"))
    gl1().glFramebufferTexture2DOES(target, attachment, textureTarget, texture, level);
  debugHook();
}

void GLES1Device::genFramebuffers(GLsizei count, GLuint* names) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glGenFramebuffersOES), "glGenFramebuffersOES")) {
    gl1().glGenFramebuffersOES(count, names);
  } else {
    // Zero is no generated name, so the caller gets a defined value instead of whatever its array
    // held.
    for (GLsizei i = 0; names && i < count; ++i) names[i] = 0;
  }
  debugHook();
}

void GLES1Device::genRenderbuffers(GLsizei count, GLuint* names) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glGenRenderbuffersOES), "glGenRenderbuffersOES")) {
    gl1().glGenRenderbuffersOES(count, names);
  } else {
    for (GLsizei i = 0; names && i < count; ++i) names[i] = 0;
  }
  debugHook();
}

void GLES1Device::getRenderbufferParameteriv(GLenum target, GLenum pname, GLint* value) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glGetRenderbufferParameterivOES),
               "glGetRenderbufferParameterivOES")) {
    gl1().glGetRenderbufferParameterivOES(target, pname, value);
  } else if (value) {
    *value = 0;
  }
  debugHook();
}

void GLES1Device::renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height) {
  if (hasEntry(reinterpret_cast<const void*>(gl1().glRenderbufferStorageOES), "glRenderbufferStorageOES"))
    gl1().glRenderbufferStorageOES(target, internalFormat, width, height);
  debugHook();
}

void GLES1Device::matrixMode(GLenum mode) {
  // Example: GL_PROJECTION is cached, the adapter's pop selects the modelview, and GL_PROJECTION
  // is asked for again. Without the count check the call would be dropped; with it the cache
  // becomes 0, which is no matrix mode, so the call passes.
  midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance();
  // The screen adapter's push and pop select the modelview themselves: after a selection
  // made there, the cached mode is no longer known.
  if (adapter && midp::ScreenAdapter::matrixModeSelections() != adapterSelections_) matrixMode_ = 0;
  if (!glesCacheStore(matrixMode_, static_cast<GLuint>(mode))) return;
  if (adapter) {
    adapter->matrixMode(mode);
    // Read again after the call, so that a selection counted during the adapter's own matrixMode
    // is not taken for a foreign one next time.
    adapterSelections_ = midp::ScreenAdapter::matrixModeSelections();
  } else {
    gl1().glMatrixMode(mode);
  }
  debugHook();
}

void GLES1Device::alphaFunc(GLenum function, GLfloat reference) {
  // GL takes function and reference as a pair, so a change in either sends both.
  const bool changed = glesAnyChanged(glesCacheStore(alphaFunction_, static_cast<GLuint>(function)),
                                      glesCacheStore(alphaReference_, reference));
  if (!changed) return;
  gl1().glAlphaFunc(function, reference);
  debugHook();
}

void GLES1Device::shadeModel(GLenum mode) {
  if (!glesCacheStore(shadeModel_, static_cast<GLuint>(mode))) return;
  gl1().glShadeModel(mode);
  debugHook();
}

void GLES1Device::texEnvMode(GLint mode) {
  // A unit without an entry skips the cache, and its mode is sent each time.
  if (GLint* entry = unitEntry(texEnvMode_, activeTexture_))
    if (!glesCacheStore(*entry, mode)) return;
  gl1().glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  debugHook();
}

void GLES1Device::textureLodBias(GLfloat bias) {
  // The parameter exists only with the extension; without it the call would be an error.
  if (!gl1().EXT_texture_lod_bias) return;
  if (GLfloat* entry = unitEntry(lodBias_, activeTexture_))
    if (!glesCacheStore(*entry, bias)) return;
  gl1().glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
  debugHook();
}

// The buffer calls keep no record of names or bindings, so they go straight to the driver, and
// bufferData and bufferSubData act on whatever buffer is bound to the target.
void GLES1Device::genBuffers(GLsizei count, GLuint* names) { gl1().glGenBuffers(count, names); }
void GLES1Device::deleteBuffers(GLsizei count, const GLuint* names) { gl1().glDeleteBuffers(count, names); }
void GLES1Device::bindBuffer(GLenum target, GLuint buffer) { gl1().glBindBuffer(target, buffer); }
void GLES1Device::bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  gl1().glBufferData(target, size, data, usage);
}
// Replaces part of the store that bufferData allocated; GL rejects a range that runs past its end.
void GLES1Device::bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  gl1().glBufferSubData(target, offset, size, data);
}
