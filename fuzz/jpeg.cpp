// JPEG decoding: whatever the bytes, decoding answers an opaque picture of a sane size or
// nothing, and the format-telling entry answers the same as the JPEG decoder.
#include "host/graphics2d/Jpeg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/foundation/Log.h"
#include "host/graphics2d/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    host::setLogThreshold(host::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  std::shared_ptr<host::cg::Image> image = host::cg::decodeJpeg(data, size);
  if (host::cg::looksLikeJpeg(data, size) && !host::cg::decodeImage(data, size) != !image) std::abort();
  if (!image) return 0;
  if (image->width() <= 0 || image->height() <= 0 || image->width() > host::cg::Image::kMaxSide ||
      image->height() > host::cg::Image::kMaxSide ||
      int64_t(image->width()) * image->height() > host::cg::Image::kMaxPixels)
    std::abort();
  for (int y = 0; y < image->height(); ++y) {
    const uint32_t* row = image->row(y);
    for (int x = 0; x < image->width(); ++x)
      if ((row[x] >> 24) != 0xFF) std::abort();
  }
  return 0;
}
