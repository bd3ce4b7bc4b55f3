// Compressed texture decoding: input is a format selector byte, width and height bytes,
// then the level's block data. Whatever the bytes, decoding answers width * height RGBA
// pixels or false with the output untouched; data that holds the whole level of a
// decodable size is always taken, and the opaque formats give opaque pixels.
#include "host/gl/TextureDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace host::gl;

constexpr GLenum kFormats[] = {kPVRTC_RGB_4,  kPVRTC_RGB_2, kPVRTC_RGBA_4,
                               kPVRTC_RGBA_2, kATC_RGB,     kATC_RGBA_EXPLICIT};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const GLenum format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const int width = data[1], height = data[2];
  const uint8_t* blocks = data + 3;
  const size_t blockBytes = size - 3;

  const std::vector<uint8_t> sentinel = {1, 2, 3};
  std::vector<uint8_t> rgba = sentinel;
  const bool ok = decodeCompressedTexture(format, blocks, blockBytes, width, height, rgba);
  if (!ok) {
    if (rgba != sentinel) std::abort();
    // A whole level of a size the format allows must decode.
    const bool sizeAllowed =
        width > 0 && height > 0 && (isATCFormat(format) || (isPowerOfTwo(width) && isPowerOfTwo(height)));
    if (sizeAllowed && blockBytes >= compressedLevelBytes(format, width, height)) std::abort();
    return 0;
  }
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) std::abort();
  const bool opaque = format == kPVRTC_RGB_4 || format == kPVRTC_RGB_2 || format == kATC_RGB;
  if (opaque)
    for (size_t i = 3; i < rgba.size(); i += 4)
      if (rgba[i] != 255) std::abort();
  return 0;
}
