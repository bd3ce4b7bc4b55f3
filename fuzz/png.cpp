// PNG decoding: whatever the bytes, decoding answers a picture or nothing, and a picture
// has a sane size and premultiplied pixels (no colour above its alpha).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/foundation/Log.h"
#include "host/graphics2d/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    host::setLogThreshold(host::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  std::shared_ptr<host::cg::Image> image = host::cg::decodePng(data, size);
  if (!image) return 0;
  if (image->width() <= 0 || image->height() <= 0 || image->width() > host::cg::Image::kMaxSide ||
      image->height() > host::cg::Image::kMaxSide)
    std::abort();
  for (int y = 0; y < image->height(); ++y) {
    const uint32_t* row = image->row(y);
    for (int x = 0; x < image->width(); ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      if (((p >> 16) & 255) > a || ((p >> 8) & 255) > a || (p & 255) > a) std::abort();
    }
  }
  return 0;
}
