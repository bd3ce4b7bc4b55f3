/*
 * Holds a picture as a cairo ARGB32 surface that the Image owns and destroys. Pixels are reached
 * row by row straight in the surface's memory, and whoever writes through row() must call
 * markDirty() before cairo draws from the surface again.
 */
#include "host/graphics2d/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace host::cg {

std::shared_ptr<Image> Image::create(int width, int height) {
  // Both limits matter: 8192 by 8192 passes the side test but has four times the pixels allowed.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      int64_t{width} * height > kMaxPixels)
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // cairo clears new image surfaces; nothing else to do.
  return std::shared_ptr<Image>(new Image(s, width, height));
}

Image::Image(cairo_surface_t* surface, int width, int height)
    : surface_(surface), width_(width), height_(height) {}

Image::~Image() { cairo_surface_destroy(surface_); }

// y is not checked. Rows are found by cairo's stride, which may exceed width * 4.
uint32_t* Image::row(int y) {
  cairo_surface_flush(surface_);
  unsigned char* base = cairo_image_surface_get_data(surface_);
  return reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) *
                                                static_cast<size_t>(cairo_image_surface_get_stride(surface_)));
}

const uint32_t* Image::row(int y) const { return const_cast<Image*>(this)->row(y); }

void Image::markDirty() { cairo_surface_mark_dirty(surface_); }

std::shared_ptr<Image> Image::subImage(int x, int y, int w, int h) const {
  // In 64 bits x + w cannot overflow. With x = -10 and w = 30 the columns 0 to 20 remain.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, width_);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, height_);
  if (x1 <= x0 || y1 <= y0) return nullptr;
  auto out = create(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  if (!out) return nullptr;
  for (int64_t r = y0; r < y1; ++r)
    std::memcpy(out->row(static_cast<int>(r - y0)), row(static_cast<int>(r)) + x0,
                static_cast<size_t>(x1 - x0) * 4);
  out->markDirty();
  return out;
}

}  // namespace host::cg
