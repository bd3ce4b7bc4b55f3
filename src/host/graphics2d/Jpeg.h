#pragma once
// JPEG decoding (baseline and progressive; grey, colour and CMYK) for pictures that come
// from outside: data that is damaged, cut short or too large is refused, never shown half.
#include <cstddef>
#include <memory>

#include "host/graphics2d/Image.h"

namespace host::cg {

// The most scans a progressive picture may have: damaged files can name thousands, each
// decoded over the whole picture.
constexpr int kMaxJpegScans = 100;

// Answers the picture (opaque), or null (logged as a warning) for data that is not a
// complete, valid JPEG, for an image above Image's limits and for more scans than
// kMaxJpegScans. Never throws.
std::shared_ptr<Image> decodeJpeg(const void* data, size_t size);
bool looksLikeJpeg(const void* data, size_t size);

}  // namespace host::cg
