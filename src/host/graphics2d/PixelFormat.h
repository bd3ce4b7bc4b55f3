#pragma once
// The one place where drawing-surface pixels and the program's RGBA pixels meet.
//
// Drawing surfaces hold 32-bit native-endian words A << 24 | R << 16 | G << 8 | B,
// colour premultiplied by alpha. The program's bitmaps (and what is handed to GL) are
// bytes R, G, B, A in memory order, also premultiplied. Converting either way is a
// lossless reordering.
#include <cstdint>

namespace host::cg {

// count pixels: native ARGB words -> R, G, B, A bytes.
void argbToRgba(const uint32_t* src, uint8_t* dst, int count);
// count pixels: R, G, B, A bytes -> native ARGB words.
void rgbaToArgb(const uint8_t* src, uint32_t* dst, int count);

// Premultiplies one 8-bit colour component by an 8-bit alpha, rounded to nearest.
inline uint8_t premultiply(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 127) / 255);
}

}  // namespace host::cg
