#pragma once
// PVRTC 4 bits-per-pixel encoder for composited person textures: a square power-of-two
// image becomes a PVR (version 2) file, a 52-byte little-endian header followed by the
// full mip chain (down to 2 x 2), each level Morton-ordered 64-bit blocks. Per 4 x 4 block
// the two colours come from a 5 x 5 neighbourhood (the brightest pixel and the one
// farthest from it), quantised to what the colour fields hold; the modulation bits and
// the mode are chosen against the bilinear colour images a decoder rebuilds, under a
// luma-chroma distance. Not re-entrant: one compression at a time.
#include <cstdint>
#include <vector>

#include "runtime/array.h"

namespace midp {

class Image;

class PvrtcCompressor {
 public:
  // Sides the encoder takes: square, a power of two, from 2 to this.
  static constexpr int32_t kMaxSide = 4096;
  static constexpr int32_t kHeaderBytes = 52;

  static bool acceptsSize(int32_t width, int32_t height);
  // Bytes of the whole file for a side the encoder takes (0 otherwise).
  static int32_t fileBytes(int32_t side);
  // Mip levels written for the side (log2 of it).
  static int32_t levelCount(int32_t side);

  // The PVR file of the image; an array without storage when the image is not square, not
  // a power of two or outside 2 .. kMaxSide (its levels would read past the pixels).
  static array<signed char> compress(Image* image);
  // The same from 0xAARRGGBB pixels, rows top first; empty when refused.
  static std::vector<uint8_t> encode(const uint32_t* argb, int32_t width, int32_t height);

  // The error metric: alpha, luma and two chroma values of a colour, and the sum of their
  // absolute differences.
  static void colorToLumaChroma(uint32_t argb, float out[4]);
  static float colorDistance(uint32_t a, uint32_t b);
};

}  // namespace midp
