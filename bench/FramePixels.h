#pragma once
// The pixels a benchmark's frame lit on the current GL context: a benchmark that draws
// fails when its frame (or its baseline's) is blank, since its time would then measure
// nothing. Frames can be kept, compared and written out to be looked at.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/gl/GL.h"

namespace benchpixels {

// The w x h framebuffer at the origin, RGBA, bottom row first.
inline std::vector<uint8_t> readFrame(int w, int h) {
  const auto& gl = host::gl::api();
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// Pixels that differ from black.
inline int64_t litPixels(const std::vector<uint8_t>& rgba) {
  int64_t lit = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
  return lit;
}
inline int64_t litPixels(int w, int h) { return litPixels(readFrame(w, h)); }

// Pixels whose colour differs between two frames of one size.
inline int64_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return static_cast<int64_t>(std::max(a.size(), b.size()) / 4);
  int64_t n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

// Writes a frame read by readFrame as a PNG named `name` in the folder that
// ZIBS_BENCH_PICTURES names; nothing when it is unset.
inline void writePicture(const std::vector<uint8_t>& rgba, int w, int h, const std::string& name) {
  const char* dir = std::getenv("ZIBS_BENCH_PICTURES");
  if (!dir || !*dir) return;
  host::gl::FrameImage image;
  image.width = w;
  image.height = h;
  image.rgba.resize(rgba.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - 1 - y)),
              rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - y)),
              image.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  host::gl::writePng(image, std::string(dir) + "/" + name + ".png");
}

}  // namespace benchpixels
