#include "render/GLES.h"

#include "render/GLESCache.h"

namespace {
uint32_t gPlatformCapabilities = 0;
}  // namespace

void GLES::setPlatformCapabilities(uint32_t word) { gPlatformCapabilities = word; }
uint32_t GLES::platformCapabilities() { return gPlatformCapabilities; }

GLES::GLES() : flags(0) {
  const uint32_t word = gPlatformCapabilities;
  if (word & 0x80u) flags |= 1u;
  if (word & 0x100u) flags |= 2u;
}

GLES::~GLES() = default;

void CheckGLError() { host::gl::api().glGetError(); }

void GLES::blendFunc(GLenum sourceFactor, GLenum destinationFactor) {
  const bool changed = glesCacheStore(blendSource_, static_cast<GLuint>(sourceFactor)) |
                       glesCacheStore(blendDestination_, static_cast<GLuint>(destinationFactor));
  if (!changed) return;
  host::gl::api().glBlendFunc(sourceFactor, destinationFactor);
  debugHook();
}

void GLES::depthMask(GLboolean flag) {
  if (!glesCacheStore(depthMask_, static_cast<GLuint>(flag))) return;
  host::gl::api().glDepthMask(flag);
  debugHook();
}

void GLES::colorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  const bool changed = glesCacheStore(colorMask_[0], static_cast<GLuint>(red)) |
                       glesCacheStore(colorMask_[1], static_cast<GLuint>(green)) |
                       glesCacheStore(colorMask_[2], static_cast<GLuint>(blue)) |
                       glesCacheStore(colorMask_[3], static_cast<GLuint>(alpha));
  if (!changed) return;
  host::gl::api().glColorMask(red, green, blue, alpha);
  debugHook();
}

void GLES::cullFace(GLenum mode) {
  if (!glesCacheStore(cullFaceMode_, static_cast<GLuint>(mode))) return;
  host::gl::api().glCullFace(mode);
  debugHook();
}

void GLES::frontFace(GLenum mode) {
  if (!glesCacheStore(frontFace_, static_cast<GLuint>(mode))) return;
  host::gl::api().glFrontFace(mode);
  debugHook();
}

void GLES::polygonOffset(GLfloat factor, GLfloat units) {
  const bool changed =
      glesCacheStore(polygonOffsetFactor_, factor) | glesCacheStore(polygonOffsetUnits_, units);
  if (!changed) return;
  host::gl::api().glPolygonOffset(factor, units);
  debugHook();
}
