#include "render/GLES.h"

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
