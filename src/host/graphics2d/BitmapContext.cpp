/*
 * Draws paths, images and text into a caller's RGBA bytes by way of a private cairo surface.
 * Fills, strokes and text become paths that go through drawPath; these and images end in perform,
 * which copies the affected box in from the caller's memory, paints it, adds a shadow if one is
 * set, and copies it back. The surface stores rows in the opposite order to that memory, so user y
 * grows with the surface row and no flip is needed in the transform. Graphics state is split
 * between cairo's own save stack and states_, which must be pushed and popped together.
 */
#include "host/graphics2d/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/foundation/Log.h"
#include "host/graphics2d/PixelFormat.h"

namespace host::cg {

// The part of the graphics state that cairo's save stack does not carry for this class. The
// transform, clip, line width, anti-aliasing and operator live in cairo; blend is kept here as
// well because perform needs it to decide about shadows.
struct BitmapContext::State {
  Color fill{0, 0, 0, 1};
  Color stroke{0, 0, 0, 1};
  BlendMode blend = BlendMode::Normal;
  bool interpolation = true;
  double shadowDx = 0, shadowDy = 0, shadowBlur = 0;
  Color shadowColor{0, 0, 0, 0};
  TextDrawingMode textMode = TextDrawingMode::Fill;
  // The transform was scaled by 0: nothing can be drawn until it is restored.
  bool singular = false;
};

namespace {

bool bcFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Converting a double outside int's range is undefined, so values are limited to 2^24 either way,
// which also leaves room to add shadow offsets and margins in int. A NaN would pass through the
// clamp, so callers check with bcFinite first.
int bcClampCoord(double v) {
  constexpr double kLimit = 1 << 24;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// One pass of a running-sum box blur of radius r over n samples step bytes apart.
void bcBoxBlurLine(uint8_t* line, int n, int step, int r, std::vector<uint8_t>& tmp) {
  // The samples are copied first because the loop overwrites line while later sums still need the
  // old values.
  tmp.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) tmp[static_cast<size_t>(i)] = line[static_cast<size_t>(i) * step];
  const int window = 2 * r + 1;
  int sum = 0;
  for (int i = 0; i <= r && i < n; ++i) sum += tmp[static_cast<size_t>(i)];
  for (int i = 0; i < n; ++i) {
    line[static_cast<size_t>(i) * step] = static_cast<uint8_t>((sum + window / 2) / window);
    const int add = i + r + 1, sub = i - r;
    if (add < n) sum += tmp[static_cast<size_t>(add)];
    if (sub >= 0) sum -= tmp[static_cast<size_t>(sub)];
  }
}

// Approximates a Gaussian blur of the given standard deviation with three box passes in
// each direction over an A8 image.
void bcBlurAlpha(uint8_t* data, int w, int h, int stride, double sigma) {
  // The box width for three passes that together come close to the Gaussian. For sigma 4 it is
  // floor(7.52 + 0.5) = 8, so r = 4 and three passes spread 12 pixels. A sigma below about 0.8
  // gives r = 0 and leaves the image sharp.
  const int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
  const int r = d / 2;
  if (r <= 0) return;
  // Kept from blur to blur: a shadowed text drawn into a cache allocates nothing for it.
  thread_local std::vector<uint8_t> tmp;
  for (int pass = 0; pass < 3; ++pass)
    for (int y = 0; y < h; ++y) bcBoxBlurLine(data + static_cast<size_t>(y) * stride, w, 1, r, tmp);
  for (int pass = 0; pass < 3; ++pass)
    for (int x = 0; x < w; ++x) bcBoxBlurLine(data + x, h, stride, r, tmp);
}

}  // namespace

// The context borrows pixels and never frees them, so they must outlive it. The side limit is
// tested before width * 4 is computed. On success the new context owns the surface.
std::unique_ptr<BitmapContext> BitmapContext::create(uint8_t* pixels, int width, int height, int bytesPerRow) {
  if (!pixels || width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide ||
      bytesPerRow < width * 4)
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::unique_ptr<BitmapContext>(new BitmapContext(pixels, width, height, bytesPerRow, s));
}

BitmapContext::BitmapContext(uint8_t* pixels, int width, int height, int bytesPerRow, cairo_surface_t* surface)
    : pixels_(pixels), width_(width), height_(height), bytesPerRow_(bytesPerRow), surface_(surface),
      cr_(cairo_create(surface)) {
  // The bottom entry stays for the context's whole life, so state() always has something to
  // return.
  states_.emplace_back();
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_set_line_width(cr_, 1.0);
}

BitmapContext::~BitmapContext() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

BitmapContext::State& BitmapContext::state() { return states_.back(); }

void BitmapContext::saveGState() {
  cairo_save(cr_);
  states_.push_back(states_.back());
}

void BitmapContext::restoreGState() {
  // An unmatched cairo_restore would put cr_ into an error state that cairo never clears, and
  // perform would then refuse all later drawing.
  if (states_.size() <= 1) {
    ZLOG_DEBUG("restoreGState without a matching save");
    return;
  }
  states_.pop_back();
  cairo_restore(cr_);
}

void BitmapContext::translateCTM(double dx, double dy) {
  if (bcFinite({dx, dy})) cairo_translate(cr_, dx, dy);
}

void BitmapContext::scaleCTM(double sx, double sy) {
  if (!bcFinite({sx, sy})) return;
  if (sx == 0 || sy == 0) {
    // The flag is not cleared by a later scale: after scaleCTM(0, 1), scaleCTM(2, 2) still draws
    // nothing. It goes away when restoreGState pops this entry. Meanwhile cairo keeps the last
    // usable transform.
    state().singular = true;  // cairo cannot hold a singular transform
    return;
  }
  cairo_scale(cr_, sx, sy);
}

void BitmapContext::setBlendMode(BlendMode mode) {
  state().blend = mode;
  // The clear operator erases to transparent whatever the source colour is.
  cairo_set_operator(cr_, mode == BlendMode::Clear ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_OVER);
}

void BitmapContext::setInterpolation(bool on) { state().interpolation = on; }

void BitmapContext::setShouldAntialias(bool on) {
  cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void BitmapContext::setFillColor(const Color& c) { state().fill = c; }
void BitmapContext::setStrokeColor(const Color& c) { state().stroke = c; }

void BitmapContext::setLineWidth(double width) {
  if (bcFinite({width}) && width >= 0) cairo_set_line_width(cr_, width);
}

// Offsets and blur are used in device pixels and are not scaled by the transform. Their limits
// also bound the scratch surfaces that perform allocates. A non-finite number leaves the whole
// previous shadow in place, colour included.
void BitmapContext::setShadow(double dx, double dy, double blur, const Color& color) {
  State& s = state();
  if (!bcFinite({dx, dy, blur})) return;
  s.shadowDx = std::clamp(dx, -1024.0, 1024.0);
  s.shadowDy = std::clamp(dy, -1024.0, 1024.0);
  s.shadowBlur = std::clamp(blur, 0.0, 128.0);
  s.shadowColor = color;
}

void BitmapContext::setTextDrawingMode(TextDrawingMode mode) { state().textMode = mode; }

void BitmapContext::beginPath() { cairo_new_path(cr_); }

// A non-finite point is dropped here and in the other path calls, so the path simply goes on from
// the last good point.
void BitmapContext::moveTo(double x, double y) {
  if (bcFinite({x, y})) cairo_move_to(cr_, x, y);
}

void BitmapContext::lineTo(double x, double y) {
  if (bcFinite({x, y})) cairo_line_to(cr_, x, y);
}

void BitmapContext::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (bcFinite({c1x, c1y, c2x, c2y, x, y})) cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}

void BitmapContext::closePath() { cairo_close_path(cr_); }

void BitmapContext::addRect(const Rect& r) {
  if (bcFinite({r.x, r.y, r.width, r.height})) cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
}

// The path is taken out of cr_ first, so it ends up cleared even when drawPath returns early.
void BitmapContext::fillPath() {
  cairo_path_t* p = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  drawPath(p, true, false);
  cairo_path_destroy(p);
}

void BitmapContext::strokePath() {
  cairo_path_t* p = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  drawPath(p, false, true);
  cairo_path_destroy(p);
}

// The caller's unfinished path is set aside and put back, since fillPath consumes the current one.
// A non-finite rectangle adds nothing, and drawPath then stops at the empty path.
void BitmapContext::fillRect(const Rect& r) {
  cairo_path_t* keep = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  addRect(r);
  fillPath();
  cairo_append_path(cr_, keep);
  cairo_path_destroy(keep);
}

void BitmapContext::strokeRect(const Rect& r) {
  cairo_path_t* keep = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  addRect(r);
  strokePath();
  cairo_append_path(cr_, keep);
  cairo_path_destroy(keep);
}

void BitmapContext::clipToRect(const Rect& r) {
  cairo_path_t* keep = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  // With no usable rectangle the clip becomes empty, so nothing shows until the state is restored.
  // Skipping the clip instead would let later drawing spill outside the intended area.
  if (state().singular || !bcFinite({r.x, r.y, r.width, r.height})) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_restore(cr_);  // the path survives a restore; the clip below uses it
  } else {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  }
  // cairo_clip consumes the current path, which is why the caller's was kept and is appended again
  // below.
  cairo_clip(cr_);
  cairo_append_path(cr_, keep);
  cairo_path_destroy(keep);
}

// Takes the least and greatest of the transformed corners, because a negative scale swaps them.
// After translating by (0, 20) and scaling by (1, -1), y from 0 to 10 maps to 20 and 10, giving
// rows 9 to 21 with the slack. A non-finite result becomes an empty box, which perform skips.
BitmapContext::Box BitmapContext::deviceBox(double ux0, double uy0, double ux1, double uy1) const {
  double xs[4] = {ux0, ux1, ux0, ux1}, ys[4] = {uy0, uy0, uy1, uy1};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr_, &xs[i], &ys[i]);
    minX = std::min(minX, xs[i]);
    maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]);
    maxY = std::max(maxY, ys[i]);
  }
  if (!bcFinite({minX, minY, maxX, maxY})) return Box{};
  // One pixel of slack on each side for anti-aliased edges.
  return Box{bcClampCoord(std::floor(minX)) - 1, bcClampCoord(std::floor(minY)) - 1,
             bcClampCoord(std::ceil(maxX)) + 1, bcClampCoord(std::ceil(maxY)) + 1};
}

// The box must cover all that paint can touch, shadow aside, since pixels outside the final area
// are not copied back. Paint may be run on cr_ or on a scratch context with a shifted transform,
// so it has to set its own source and path on the context it is given.
template <typename Paint>
void BitmapContext::perform(Box box, const Paint& paint) {
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    ZLOG_ERROR("drawing context failed: %s", cairo_status_to_string(cairo_status(cr_)));
    return;
  }
  const State& s = state();
  if (s.singular || box.empty()) return;
  auto intersect = [](Box a, const Box& b) {
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  };
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
  // cairo reports clip extents in user space, hence the conversion. Intersecting with the bitmap
  // is what keeps importBox and exportBox inside the caller's memory.
  Box bounds = intersect(deviceBox(cx0, cy0, cx1, cy1), Box{0, 0, width_, height_});
  const bool shadow = s.shadowColor.a > 0 && s.blend == BlendMode::Normal;
  int margin = 0, sdx = 0, sdy = 0;
  Box total = box;
  if (shadow) {
    // Wide enough for the three box passes: a blur of 8 has sigma 4 and spreads 12 pixels, and the
    // margin is 13. With a box from x 10 to 20 and an offset of 5, total runs from 2 to 38.
    margin = s.shadowBlur > 0 ? static_cast<int>(std::ceil(1.5 * s.shadowBlur)) + 1 : 0;
    sdx = static_cast<int>(std::lround(s.shadowDx));
    sdy = static_cast<int>(std::lround(s.shadowDy));
    total = Box{std::min(box.x0, box.x0 + sdx - margin), std::min(box.y0, box.y0 + sdy - margin),
                std::max(box.x1, box.x1 + sdx + margin), std::max(box.y1, box.y1 + sdy + margin)};
  }
  total = intersect(total, bounds);
  if (total.empty()) return;
  // Must come before painting, so that blending sees the caller's current bytes and not what an
  // earlier operation left on the surface.
  importBox(total);
  if (!shadow) {
    paint(cr_);
  } else {
    // Only the part of the shape whose body or shadow can reach the visible area: the
    // area itself, and the area shifted back by the offset and widened by the blur.
    const Box back{total.x0 - sdx - margin - 1, total.y0 - sdy - margin - 1, total.x1 - sdx + margin + 1,
                   total.y1 - sdy + margin + 1};
    const Box reach{std::min(total.x0 - 1, back.x0), std::min(total.y0 - 1, back.y0),
                    std::max(total.x1 + 1, back.x1), std::max(total.y1 + 1, back.y1)};
    // Keeps the scratch surfaces near the size of the visible area, even when the box is millions
    // of pixels wide.
    Box shape = intersect(box, reach);
    if (!shape.empty()) {
      const int bw = shape.x1 - shape.x0, bh = shape.y1 - shape.y0;
      cairo_surface_t* body = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
      cairo_t* c2 = cairo_create(body);
      cairo_matrix_t m;
      cairo_get_matrix(cr_, &m);
      // Moves the shape's corner to pixel (0, 0) of the scratch surface: a translation of 50 with
      // shape.x0 = 30 becomes 20. The clip is not carried over, so the shadow comes from the
      // unclipped shape and clipping applies when the result is put on cr_.
      m.x0 -= shape.x0;
      m.y0 -= shape.y0;
      cairo_set_matrix(c2, &m);
      cairo_set_antialias(c2, cairo_get_antialias(cr_));
      cairo_set_line_width(c2, cairo_get_line_width(cr_));
      cairo_set_fill_rule(c2, cairo_get_fill_rule(cr_));
      paint(c2);
      cairo_destroy(c2);
      cairo_surface_flush(body);

      const int mw = bw + 2 * margin, mh = bh + 2 * margin;
      cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
      // A failed surface has no data to read, so both are checked first; the operation then draws
      // nothing.
      if (cairo_surface_status(body) == CAIRO_STATUS_SUCCESS && cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(mask);
        uint8_t* md = cairo_image_surface_get_data(mask);
        const int ms = cairo_image_surface_get_stride(mask);
        const uint8_t* bd = cairo_image_surface_get_data(body);
        const int bs = cairo_image_surface_get_stride(body);
        for (int y = 0; y < bh; ++y) {
          const auto* src = reinterpret_cast<const uint32_t*>(bd + static_cast<size_t>(y) * bs);
          uint8_t* dst = md + static_cast<size_t>(y + margin) * ms + margin;
          // The top byte of an ARGB32 pixel is its alpha, so the shadow follows the shape's
          // coverage and not its colours.
          for (int x = 0; x < bw; ++x) dst[x] = static_cast<uint8_t>(src[x] >> 24);
        }
        bcBlurAlpha(md, mw, mh, ms, s.shadowBlur / 2);
        cairo_surface_mark_dirty(mask);
        cairo_save(cr_);
        // The mask and body are already in device pixels, so the user transform must not apply
        // again. The shadow goes down first and the body over it.
        cairo_identity_matrix(cr_);
        cairo_set_source_rgba(cr_, s.shadowColor.r, s.shadowColor.g, s.shadowColor.b, s.shadowColor.a);
        cairo_mask_surface(cr_, mask, shape.x0 - margin + sdx, shape.y0 - margin + sdy);
        cairo_set_source_surface(cr_, body, shape.x0, shape.y0);
        cairo_paint(cr_);
        cairo_restore(cr_);
      }
      cairo_surface_destroy(mask);
      cairo_surface_destroy(body);
    }
  }
  exportBox(total);
}

// The caller keeps ownership of path. Whatever path cr_ held is lost, so callers that need it save
// it beforehand.
void BitmapContext::drawPath(cairo_path_t* path, bool fill, bool stroke) {
  if (state().singular || !path || path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0) return;
  cairo_new_path(cr_);
  cairo_append_path(cr_, path);
  double x0, y0, x1, y1;
  bool any = false;
  double ux0 = INFINITY, uy0 = INFINITY, ux1 = -INFINITY, uy1 = -INFINITY;
  auto add = [&] {
    // cairo reports an empty extent as all zeros. Without this test, filling and stroking a
    // straight line would stretch the box to the user origin.
    if (x1 <= x0 && y1 <= y0) return;
    any = true;
    ux0 = std::min(ux0, x0);
    uy0 = std::min(uy0, y0);
    ux1 = std::max(ux1, x1);
    uy1 = std::max(uy1, y1);
  };
  if (fill) {
    cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    add();
  }
  if (stroke) {
    cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
    add();
  }
  cairo_new_path(cr_);
  if (!any) return;
  const Color f = state().fill, st = state().stroke;
  // Fill and stroke share one perform call, so together they cast a single shadow. The path is
  // appended inside the callback so that it passes through the transform of the context being
  // painted.
  perform(deviceBox(ux0, uy0, ux1, uy1), [&](cairo_t* c) {
    cairo_new_path(c);
    cairo_append_path(c, path);
    if (fill) {
      cairo_set_source_rgba(c, f.r, f.g, f.b, f.a);
      if (stroke) cairo_fill_preserve(c);
      else cairo_fill(c);
    }
    if (stroke) {
      cairo_set_source_rgba(c, st.r, st.g, st.b, st.a);
      cairo_stroke(c);
    }
  });
}

void BitmapContext::drawImage(const Rect& rect, const Image& image) {
  Rect r = rect;
  if (!bcFinite({r.x, r.y, r.width, r.height}) || r.width == 0 || r.height == 0) return;
  // A negative size is turned into the same area with a positive one: x = 10 with width -4 becomes
  // x = 6 with width 4. The image is not mirrored.
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  const double iw = image.width(), ih = image.height();
  const cairo_filter_t filter = state().interpolation ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
  cairo_surface_t* src = image.surface();
  perform(deviceBox(r.x, r.y, r.x + r.width, r.y + r.height), [&](cairo_t* c) {
    cairo_save(c);
    // The origin moves to the high-y edge and y is flipped, so image row 0 lands there. A 2 by 2
    // image in a rectangle 10 wide and 20 high at the origin is scaled by 5 and -10, its top edge
    // at y = 20.
    cairo_translate(c, r.x, r.y + r.height);
    cairo_scale(c, r.width / iw, -r.height / ih);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
    cairo_pattern_set_filter(p, filter);
    // Repeats the border pixels outwards; otherwise smooth scaling would mix in transparency and
    // fade the image's edges.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(c, p);
    cairo_new_path(c);
    cairo_rectangle(c, 0, 0, iw, ih);
    cairo_fill(c);
    cairo_pattern_destroy(p);
    cairo_restore(c);
  });
}

void BitmapContext::drawText(const Font& font, std::string_view utf8, double x, double y) {
  if (state().singular || !bcFinite({x, y})) return;
  // Malformed UTF-8 puts a cairo context into a lasting error, so the text is passed through
  // sanitizeUtf8 before cairo sees it.
  const std::string clean = sanitizeUtf8(utf8);
  if (clean.empty()) return;
  cairo_path_t* keep = cairo_copy_path(cr_);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_set_font_face(cr_, font.face());
  cairo_set_font_size(cr_, font.size());
  cairo_font_options_t* options = cairo_font_options_create();
  // Glyph advances are not rounded to whole pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  cairo_move_to(cr_, x, y + font.ascent());
  cairo_text_path(cr_, clean.c_str());
  cairo_path_t* glyphs = cairo_copy_path(cr_);
  // The path is not part of what cairo_restore brings back, so the glyphs are removed by hand. The
  // restore drops the font settings but leaves the transform equal, so the copied outlines keep
  // their place.
  cairo_new_path(cr_);
  cairo_restore(cr_);
  const TextDrawingMode mode = state().textMode;
  drawPath(glyphs, mode != TextDrawingMode::Stroke, mode != TextDrawingMode::Fill);
  cairo_path_destroy(glyphs);
  cairo_new_path(cr_);
  cairo_append_path(cr_, keep);
  cairo_path_destroy(keep);
}

// Expects a box already cut to the bitmap; nothing is checked here. In a bitmap 10 rows high,
// surface row 0 is read from memory row 9. The flush before and the dirty mark after are needed
// because the pixels are written behind cairo's back.
void BitmapContext::importBox(const Box& b) {
  cairo_surface_flush(surface_);
  unsigned char* base = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int cy = b.y0; cy < b.y1; ++cy) {
    const int memRow = height_ - 1 - cy;
    auto* dst = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(cy) * stride) + b.x0;
    rgbaToArgb(pixels_ + static_cast<size_t>(memRow) * bytesPerRow_ + static_cast<size_t>(b.x0) * 4, dst,
               b.x1 - b.x0);
  }
  cairo_surface_mark_dirty_rectangle(surface_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

// Uses the same row flip as importBox. The flush makes cairo finish its drawing before the pixels
// are read.
void BitmapContext::exportBox(const Box& b) {
  cairo_surface_flush(surface_);
  const unsigned char* base = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int cy = b.y0; cy < b.y1; ++cy) {
    const int memRow = height_ - 1 - cy;
    const auto* src = reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(cy) * stride) + b.x0;
    argbToRgba(src, pixels_ + static_cast<size_t>(memRow) * bytesPerRow_ + static_cast<size_t>(b.x0) * 4,
               b.x1 - b.x0);
  }
}

// Reads the caller's memory and not the surface, so it includes bytes the caller changed since the
// last operation. Rows keep their order, without the flip of importBox. Returns null when the
// image cannot be created.
std::shared_ptr<Image> BitmapContext::makeImage() const {
  auto image = Image::create(width_, height_);
  if (!image) return nullptr;
  for (int r = 0; r < height_; ++r)
    rgbaToArgb(pixels_ + static_cast<size_t>(r) * bytesPerRow_, image->row(r), width_);
  image->markDirty();
  return image;
}

}  // namespace host::cg
