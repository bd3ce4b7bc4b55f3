/*
 * Draws shapes, images and text through one cairo context onto one ARGB32 surface, and reads that
 * surface back as RGBA bytes. Callers give coordinates in points, and a base scale set at
 * construction turns them into pixels. Transform, clip and layers live in the context and carry
 * over from call to call, so saves, restores and layers must be properly nested. Whole-pixel work
 * (clearing, read-back, the blank test) goes straight to the surface memory and ignores that
 * state, which is why it is bracketed by cairo's flush and mark-dirty calls.
 */
#include "host/graphics2d/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::cg {

// The channels come out as fractions that are not premultiplied, the form cairo_set_source_rgba
// takes: 0x80FF0000 gives red 1.0 and alpha 128/255, about 0.502.
Color colorFromARGB(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
          ((argb >> 24) & 0xFF) / 255.0};
}

std::unique_ptr<Canvas> Canvas::create(int widthPixels, int heightPixels, double scale) {
  // The product is taken in 64 bits so it cannot overflow, and the negated scale test also refuses
  // NaN.
  if (widthPixels <= 0 || heightPixels <= 0 || widthPixels > Image::kMaxSide || heightPixels > Image::kMaxSide ||
      int64_t{widthPixels} * heightPixels > Image::kMaxPixels || !(scale > 0 && scale <= 8))
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPixels, heightPixels);
  // cairo reports failure through the surface's status, not a null pointer, and the error object
  // is released like any other.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return std::unique_ptr<Canvas>(new Canvas(surface, widthPixels, heightPixels, scale));
}

Canvas::Canvas(cairo_surface_t* surface, int width, int height, double scale)
    : surface_(surface), cr_(cairo_create(surface)), width_(width), height_(height), scale_(scale) {
  // This scale sits beneath every later transform; restore() can only go back to states saved
  // after it.
  cairo_scale(cr_, scale, scale);
}

Canvas::~Canvas() {
  // The context holds its own reference to the surface, so both have to be released.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Uses only the base scale, not the current translation or rotation. At scale 2, x = 10.25 and
// width 5.5 cover 20.5 to 31.5, which widens to pixels 20 to 32, so 12 columns.
PixelRect Canvas::pixelsOf(const Rect& r) const {
  const double x0 = std::clamp(std::floor(r.x * scale_), 0.0, double(width_));
  const double y0 = std::clamp(std::floor(r.y * scale_), 0.0, double(height_));
  const double x1 = std::clamp(std::ceil((r.x + r.width) * scale_), 0.0, double(width_));
  const double y1 = std::clamp(std::ceil((r.y + r.height) * scale_), 0.0, double(height_));
  // Written as a negation so that NaN coordinates also end up as the empty rectangle.
  if (!(x1 > x0 && y1 > y0)) return {};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// Works on raw memory, so clip, transform and open layers have no effect. A non-empty rectangle is
// not clipped and must lie within the canvas. An empty one means everything, including the {} that
// pixelsOf gives for a rectangle off the canvas.
void Canvas::clear(PixelRect p) {
  if (p.empty()) p = {0, 0, width_, height_};
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = p.y; y < p.y + p.height; ++y)
    std::memset(data + static_cast<size_t>(y) * stride + static_cast<size_t>(p.x) * 4, 0,
                static_cast<size_t>(p.width) * 4);
  // Tells cairo the pixels changed behind its back, so that it drops anything it had cached of
  // them.
  cairo_surface_mark_dirty(surface_);
}

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }
void Canvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void Canvas::rotate(double radians) { cairo_rotate(cr_, radians); }

void Canvas::transform(double a, double b, double c, double d, double tx, double ty) {
  // A singular matrix would put the cairo context in an error state for good.
  if (!(std::abs(a * d - b * c) > 1e-12)) return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  cairo_transform(cr_, &m);
}

// Clips only ever intersect with the current one; to widen again, save() before clipping and
// restore() afterwards.
void Canvas::clipToRect(const Rect& r) {
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_clip(cr_);
}

void Canvas::clipToRoundedRect(const Rect& r, double radius) {
  roundedRectPath(r, radius);
  cairo_clip(cr_);
}

void Canvas::clipToPixels(const PixelRect& p) {
  // Dividing by the scale cancels the base transform: pixel 30 at scale 3 is point 10. The edges
  // fall on whole pixels only while no other transform is in force.
  cairo_rectangle(cr_, p.x / scale_, p.y / scale_, p.width / scale_, p.height / scale_);
  cairo_clip(cr_);
}

// Drawing now goes to a temporary group, so the read-back methods do not see it until endLayer.
// The group also saves the context state, which endLayer restores.
void Canvas::beginLayer() { cairo_push_group(cr_); }

void Canvas::endLayer(double alpha) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0));
}

void Canvas::roundedRectPath(const Rect& r, double radius) {
  // Half the shorter side is the most a corner can take: a 40 by 20 rectangle asked for radius 50
  // gets 10.
  radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
  cairo_new_path(cr_);
  if (radius <= 0) {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    return;
  }
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  // With y pointing down, growing angles run clockwise on screen. cairo_arc joins each arc to the
  // previous one with a straight line, which draws the right, bottom and left sides; closing the
  // path adds the top.
  cairo_arc(cr_, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr_, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr_, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr_, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

// Unlike clear(), this follows the current transform and clip. The save and restore keep the CLEAR
// operator from leaking into later drawing.
void Canvas::eraseRect(const Rect& r) {
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::fillRect(const Rect& r, const Color& c) { fillRoundedRect(r, 0, c); }

void Canvas::fillRoundedRect(const Rect& r, double radius, const Color& c) {
  if (c.a <= 0) return;
  roundedRectPath(r, radius);
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
  cairo_fill(cr_);
}

void Canvas::strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) {
  if (c.a <= 0 || lineWidth <= 0) return;
  // The border lies inside the rectangle, as the platform's layer borders do.
  const double h = lineWidth / 2;
  // The stroke is centred on its path, so the path moves in by half the width. A line of 4 on a
  // 100 wide box with radius 10 follows a path 96 wide with radius 8, and its outer edge meets the
  // box.
  roundedRectPath({r.x + h, r.y + h, r.width - lineWidth, r.height - lineWidth}, std::max(0.0, radius - h));
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

void Canvas::fillEllipse(const Rect& r, const Color& c) {
  // A zero size would make the scale below singular and leave the context in an error state.
  if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_translate(cr_, r.x + r.width / 2, r.y + r.height / 2);
  cairo_scale(cr_, r.width / 2, r.height / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  // The path is not part of the saved state, so the unit circle, already turned into an ellipse,
  // survives the restore.
  cairo_restore(cr_);
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
  cairo_fill(cr_);
}

void Canvas::strokeLine(double x0, double y0, double x1, double y1, double lineWidth, const Color& c) {
  cairo_new_path(cr_);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
  cairo_set_line_width(cr_, lineWidth);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr_);
  // The cap style stays in the context, so cairo's default is put back for later strokes.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
}

void Canvas::drawImage(const Image& image, const Rect& r, ImageFit fit) {
  if (r.width <= 0 || r.height <= 0) return;
  const double iw = image.width(), ih = image.height();
  double sx = r.width / iw, sy = r.height / ih;
  // For a 200 by 100 image in a 100 by 100 box the factors are 0.5 and 1. AspectFit takes 0.5 and
  // draws 100 by 50, 25 below the top; AspectFill takes 1 and overhangs by 50 on both sides.
  if (fit == ImageFit::AspectFit) sx = sy = std::min(sx, sy);
  if (fit == ImageFit::AspectFill) sx = sy = std::max(sx, sy);
  if (fit == ImageFit::Center) sx = sy = 1;
  const double w = iw * sx, h = ih * sy;
  const double x = r.x + (r.width - w) / 2, y = r.y + (r.height - h) / 2;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  // Cuts off what AspectFill and Center let run past the rectangle.
  cairo_clip(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, sx, sy);
  cairo_set_source_surface(cr_, image.surface(), 0, 0);
  // The filter belongs to the source pattern, so it has to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Canvas::drawText(std::string_view utf8, const TextStyle& style, const Rect& box, const Color& c) {
  drawTextInBox(cr_, utf8, style, box.x, box.y, box.width, box.height, c);
}

// The rectangle is not checked against the canvas and must lie within it. Reusing the same vector
// between calls saves allocations.
void Canvas::readRGBA(const PixelRect& p, std::vector<uint8_t>& out) const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  out.resize(static_cast<size_t>(p.width) * p.height * 4);
  uint8_t* o = out.data();
  for (int y = p.y; y < p.y + p.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = p.x; x < p.x + p.width; ++x) {
      const uint32_t px = row[x];  // native-endian premultiplied ARGB
      *o++ = uint8_t(px >> 16);
      *o++ = uint8_t(px >> 8);
      *o++ = uint8_t(px);
      *o++ = uint8_t(px >> 24);
    }
  }
}

std::vector<uint8_t> Canvas::straightRGBA() const {
  std::vector<uint8_t> out;
  readRGBA({0, 0, width_, height_}, out);
  for (size_t i = 0; i < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    // Alpha 0 would divide by zero, and at 255 both forms are equal.
    if (a == 0 || a == 255) continue;
    // Undoes the premultiplication, rounding to nearest: colour 64 at alpha 128 gives (16320 + 64)
    // / 128 = 128.
    for (int k = 0; k < 3; ++k) out[i + k] = uint8_t(std::min(255u, (out[i + k] * 255u + a / 2) / a));
  }
  return out;
}

bool Canvas::isClear() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    // Alpha alone decides, since a premultiplied pixel without alpha carries no colour.
    for (int x = 0; x < width_; ++x)
      if (row[x] >> 24) return false;
  }
  return true;
}

}  // namespace host::cg
