/*
 * Carries out GL calls that OpenGL ES 1.1 and 2.0 devices share and leaves the rest to derived
 * classes. For cached state, a setter stores the new value first and calls the driver only if the
 * store reports a change; uploads and pixel storage are not cached. The cache belongs to the
 * device, while the capability word, the serial counter and the warning flags are shared by the
 * process. The capability word must be set before a device is constructed, as the constructor
 * turns it into flags.
 */
#include "render/GLES.h"

#include <atomic>
#include <vector>

#include "host/foundation/Log.h"
#include "host/gl/TextureDecode.h"
#include "render/GLESCache.h"

namespace {
uint32_t gPlatformCapabilities = 0;
// Counts from 1, so 0 is no device's serial; atomic, so constructors on different threads draw
// different numbers.
std::atomic<uint64_t> gNextDeviceSerial{1};
}  // namespace

void GLES::setPlatformCapabilities(uint32_t word) { gPlatformCapabilities = word; }
uint32_t GLES::platformCapabilities() { return gPlatformCapabilities; }

GLES::GLES() : flags(0), serial_(gNextDeviceSerial++) {
  // 0x180 gives flags 3; 0x100 alone gives 2. A word set later does not alter this device.
  const uint32_t word = gPlatformCapabilities;
  if (word & 0x80u) flags |= 1u;
  if (word & 0x100u) flags |= 2u;
}

GLES::~GLES() = default;

void CheckGLError() { host::gl::api().glGetError(); }

void GLES::blendFunc(GLenum sourceFactor, GLenum destinationFactor) {
  // Both stores run, being arguments; joining them with || would skip the second after a change in
  // the first and leave its cache stale. The cache starts at the GL default, GL_ONE and GL_ZERO,
  // so a first call with that pair is dropped.
  const bool changed =
      glesAnyChanged(glesCacheStore(blendSource_, static_cast<GLuint>(sourceFactor)),
                     glesCacheStore(blendDestination_, static_cast<GLuint>(destinationFactor)));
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
  const bool changed = glesAnyChanged(glesCacheStore(colorMask_[0], static_cast<GLuint>(red)),
                                      glesCacheStore(colorMask_[1], static_cast<GLuint>(green)),
                                      glesCacheStore(colorMask_[2], static_cast<GLuint>(blue)),
                                      glesCacheStore(colorMask_[3], static_cast<GLuint>(alpha)));
  if (!changed) return;
  host::gl::api().glColorMask(red, green, blue, alpha);
  debugHook();
}

void GLES::cullFace(GLenum mode) {
  // The cache starts at 0, which is no face mode, so the first valid mode reaches the driver.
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
  const bool changed = glesAnyChanged(glesCacheStore(polygonOffsetFactor_, factor),
                                      glesCacheStore(polygonOffsetUnits_, units));
  if (!changed) return;
  host::gl::api().glPolygonOffset(factor, units);
  debugHook();
}

bool GLES::hasEntry(const void* entry, const char* name) {
  if (entry) return true;
  // Indexed by version, not by name: after the first missing entry point is logged, others under
  // the same version are dropped without a message. Index 0 stays unused.
  static bool warned[3] = {false, false, false};
  const int major = getMajorVersion() == 1 ? 1 : 2;
  if (!warned[major]) {
    warned[major] = true;
    ZLOG_WARN("gl: %s is not available on this OpenGL ES %s context; call dropped", name,
              major == 1 ? "1.1" : "2.0");
  }
  return false;
}

void GLES::pixelStorei(GLenum pname, GLint value) {
  host::gl::api().glPixelStorei(pname, value);
  debugHook();
}

bool GLES::storeBoundTexture(GLenum unit, GLenum target, GLuint texture) {
  // Unsigned, so a unit below GL_TEXTURE0 wraps to a huge index and is passed on uncached, like
  // units past the eighth.
  const GLuint index = unit - GL_TEXTURE0;
  if (target != GL_TEXTURE_2D || index >= kCachedUnits) return true;
  return glesCacheStore(boundTexture_[index], texture);
}

void GLES::deleteTextures(GLsizei count, const GLuint* names) {
  // If unit 0 kept name 5 after its deletion and GL handed out 5 again, the new bind would be
  // dropped. The search covers all cached units, as one texture may be bound to several.
  for (GLsizei i = 0; names && i < count; ++i)
    for (GLuint& bound : boundTexture_)
      if (bound == names[i]) bound = kUnknownTexture;
  host::gl::api().glDeleteTextures(count, names);
  debugHook();
}

void GLES::texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels) {
  host::gl::api().glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
  debugHook();
}

void GLES::compressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                          GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                          const void* data) {
  host::gl::api().glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data);
  debugHook();
}

void GLES::compressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                       GLsizei height, GLint border, GLsizei imageSize, const void* data) {
  const auto& gl = host::gl::api();
  if (!host::gl::compressedFormatSupported(gl, internalFormat)) {
    // The GPU does not take the format: decode it here and upload plain RGBA.
    std::vector<uint8_t> rgba;
    // A negative size counts as 0 bytes. On failure nothing is uploaded and the level keeps what
    // it held.
    if (!host::gl::decodeCompressedTexture(internalFormat, data, imageSize > 0 ? size_t(imageSize) : 0, width,
                                           height, rgba)) {
      ZLOG_WARN("gl: compressed texture 0x%x of %dx%d (%d bytes) could not be decoded", internalFormat, width,
                height, imageSize);
      return;
    }
    // Rows are width * 4 bytes; an alignment of 8 left by a caller would make GL expect 16 bytes
    // for a 3-pixel row of 12. The value stays at 4 afterwards.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(target, level, GL_RGBA, width, height, border, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    debugHook();
    return;
  }
  gl.glCompressedTexImage2D(target, level, internalFormat, width, height, border, imageSize, data);
  debugHook();
}

void GLES::renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat,
                                                 GLsizei width, GLsizei height) {
  if (hasEntry(reinterpret_cast<const void*>(host::gl::api().glRenderbufferStorageMultisampleAPPLE),
               "glRenderbufferStorageMultisampleAPPLE"))
    host::gl::api().glRenderbufferStorageMultisampleAPPLE(target, samples, internalFormat, width, height);
  debugHook();
}

void GLES::resolveMultisampleFramebuffer() {
  // Resolves from the read to the draw framebuffer of the APPLE extension, so both must be bound
  // beforehand.
  if (hasEntry(reinterpret_cast<const void*>(host::gl::api().glResolveMultisampleFramebufferAPPLE),
               "glResolveMultisampleFramebufferAPPLE"))
    host::gl::api().glResolveMultisampleFramebufferAPPLE();
  debugHook();
}

void GLES::discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) {
  // Just a hint that the attachments' contents are no longer needed, so without it they are simply
  // kept.
  if (hasEntry(reinterpret_cast<const void*>(host::gl::api().glDiscardFramebufferEXT), "glDiscardFramebufferEXT"))
    host::gl::api().glDiscardFramebufferEXT(target, count, attachments);
  debugHook();
}
