#pragma once
// The pixels a benchmark's frame lit on the current GL context: a benchmark that draws
// fails when its frame (or its baseline's) is blank, since its time would then measure
// nothing.
#include <cstdint>
#include <vector>

#include "host/gl/GL.h"

namespace benchpixels {

// Pixels of the w x h framebuffer at the origin that differ from black.
inline int64_t litPixels(int w, int h) {
  const auto& gl = host::gl::api();
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int64_t lit = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
  return lit;
}

}  // namespace benchpixels
