#pragma once
// Software decoding of the compressed texture formats the phone's GPU takes but Mesa does
// not: PVRTC (2 and 4 bits per pixel, RGB and RGBA) and ATC (RGB, and RGBA with explicit
// alpha). The GL device decodes a level to RGBA bytes and uploads that when the context's
// extension string lacks the format; with the extension present it forwards the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/gl/GL.h"

namespace host::gl {

// The compressed formats handled here.
constexpr GLenum kPVRTC_RGB_4 = 0x8C00;
constexpr GLenum kPVRTC_RGB_2 = 0x8C01;
constexpr GLenum kPVRTC_RGBA_4 = 0x8C02;
constexpr GLenum kPVRTC_RGBA_2 = 0x8C03;
constexpr GLenum kATC_RGB = 0x8C92;
constexpr GLenum kATC_RGBA_EXPLICIT = 0x8C93;

bool isPVRTCFormat(GLenum format);
bool isATCFormat(GLenum format);
// Whether the table's context takes the format as it is.
bool compressedFormatSupported(const Api& table, GLenum format);

// Bytes a level of that size needs: PVRTC levels are padded to 8 x 8 (4 bpp) or 16 x 8
// (2 bpp) pixels; ATC levels are whole 4 x 4 blocks.
size_t compressedLevelBytes(GLenum format, int width, int height);

// Decodes one level into width * height RGBA bytes (rows in the data's order). PVRTC
// blocks are in Morton order and each pixel blends the colours of the four nearest
// blocks, wrapping around the texture's edges. Data shorter than the padded size is
// taken when it holds every block of the unpadded level. False (out untouched) when the
// format is not one of these, the size is not positive (for PVRTC: not a power of two) or
// the data is too short.
bool decodeCompressedTexture(GLenum format, const void* data, size_t size, int width, int height,
                             std::vector<uint8_t>& rgba);

}  // namespace host::gl
