#pragma once
// JPEG encoding of pictures (for files kept in Caches), and the size of an encoded
// picture read from its header alone, so that outside data can be refused before decoding.
#include <cstddef>
#include <optional>
#include <string>

#include "host/graphics2d/Image.h"

namespace host::cg {

// The largest side a picture may have to be encoded.
constexpr int kMaxJpegEncodeSide = 4096;

// The picture as baseline JPEG bytes; quality 0..1 (clamped). Transparent parts come out
// black (the colour is premultiplied). nullopt for a picture wider or taller than
// kMaxJpegEncodeSide, or when the library fails (logged).
std::optional<std::string> encodeJpeg(const Image& image, double quality);

struct PictureSize {
  int width = 0;
  int height = 0;
};
// The size a PNG or JPEG picture declares in its header, without decoding it; nullopt
// for other data or a header cut short.
std::optional<PictureSize> encodedPictureSize(const void* data, size_t size);

}  // namespace host::cg
