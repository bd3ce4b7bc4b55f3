/*
 * Reorders pixels between 32-bit ARGB words and R, G, B, A bytes by shifting, so the result is the
 * same on either byte order.
 */
#include "host/graphics2d/PixelFormat.h"

namespace host::cg {

// 0x80402010 becomes the bytes 40 20 10 80.
void argbToRgba(const uint32_t* src, uint8_t* dst, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    dst[4 * i + 0] = static_cast<uint8_t>(p >> 16);
    dst[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    dst[4 * i + 2] = static_cast<uint8_t>(p);
    dst[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
}

void rgbaToArgb(const uint8_t* src, uint32_t* dst, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = src + 4 * i;
    dst[i] = static_cast<uint32_t>(s[3]) << 24 | static_cast<uint32_t>(s[0]) << 16 |
             static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]);
  }
}

}  // namespace host::cg
