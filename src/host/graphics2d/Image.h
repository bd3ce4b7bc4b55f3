#pragma once
// An immutable-by-convention picture: what the platform's image type is to the drawing
// code. Pixels are native-endian premultiplied ARGB words (see PixelFormat.h), the top
// row first, as the picture is seen.
#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace host::cg {

class Image {
 public:
  // The largest side and pixel count an image may have; larger requests fail.
  static constexpr int kMaxSide = 8192;
  static constexpr int64_t kMaxPixels = int64_t{4096} * 4096;

  // A new image of the size, every pixel 0 (transparent black); null for a size that is
  // not positive or above the limits.
  static std::shared_ptr<Image> create(int width, int height);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* row(int y);
  const uint32_t* row(int y) const;
  uint32_t pixel(int x, int y) const { return row(y)[x]; }

  // The part of the image inside the rectangle (top-left origin, pixels), intersected
  // with the image's bounds, as a new image; null when the intersection is empty.
  std::shared_ptr<Image> subImage(int x, int y, int w, int h) const;

  // The drawing surface behind the pixels (for the drawing code).
  cairo_surface_t* surface() const { return surface_; }
  // Tell the drawing surface that row() writes happened.
  void markDirty();

 private:
  Image(cairo_surface_t* surface, int width, int height);
  cairo_surface_t* surface_;
  int width_;
  int height_;
};

}  // namespace host::cg
