#pragma once
// A drawing context over a caller's bitmap: the platform's bitmap graphics context.
//
// The bitmap is bytes R, G, B, A per pixel, colour premultiplied by alpha, rows of
// bytesPerRow bytes. Coordinates follow the platform: the origin is the bitmap's
// bottom-left corner and y grows upward, so memory row 0 holds the top of user space
// (the highest y) and the last memory row holds y = 0. The caller's memory is the truth:
// every drawing operation reads the pixels it may touch from it and writes its result
// straight back, so the caller may also change the bytes between operations.
//
// Single-threaded: one context is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/graphics2d/Font.h"
#include "host/graphics2d/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct cairo_path cairo_path_t;

namespace host::cg {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

enum class BlendMode { Normal, Clear };
enum class TextDrawingMode { Fill, Stroke, FillStroke };

class BitmapContext {
 public:
  // Null for a null pointer, a size that is not positive or above Image's side limit, or
  // bytesPerRow below width * 4.
  static std::unique_ptr<BitmapContext> create(uint8_t* pixels, int width, int height, int bytesPerRow);
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* data() const { return pixels_; }
  int bytesPerRow() const { return bytesPerRow_; }

  // Graphics state: transform, clip, colours, line width, blend mode, interpolation,
  // anti-aliasing, shadow and text mode. A restore without a matching save is ignored.
  void saveGState();
  void restoreGState();
  void translateCTM(double dx, double dy);
  void scaleCTM(double sx, double sy);
  void setBlendMode(BlendMode mode);
  // Off: images are sampled at the nearest pixel. On (the default): smoothly.
  void setInterpolation(bool on);
  void setShouldAntialias(bool on);  // default on
  void setFillColor(const Color& c);
  void setStrokeColor(const Color& c);
  void setLineWidth(double width);  // default 1
  // A shadow under everything drawn afterwards: offset in device pixels (a positive dy
  // falls lower on the image, a memory row further on), blur
  // radius, colour. A colour with alpha 0 turns shadows off. Not drawn in Clear mode.
  // Offsets are limited to +-1024 and the blur to 128; non-finite values are ignored.
  void setShadow(double dx, double dy, double blur, const Color& color);
  void setTextDrawingMode(TextDrawingMode mode);

  // The current path (in user space at the time each point is added).
  void beginPath();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void closePath();
  void addRect(const Rect& r);
  // Fill (non-zero winding) or stroke the current path, then clear it.
  void fillPath();
  void strokePath();
  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  // Intersects the clip with the rectangle; leaves the current path alone.
  void clipToRect(const Rect& r);

  // Draws the image scaled into the rectangle, its top row at the rectangle's high-y side.
  void drawImage(const Rect& r, const Image& image);
  // Draws one line of text with the platform's text placement: the user space is taken
  // as y-down, the line box's top-left corner is at (x, y), the baseline at y + ascent.
  // Uses the fill colour (Fill), the stroke colour and line width (Stroke), or both.
  void drawText(const Font& font, std::string_view utf8, double x, double y);

  // A copy of the bitmap as an image: memory row 0 becomes the image's top row.
  std::shared_ptr<Image> makeImage() const;

 private:
  struct State;
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  BitmapContext(uint8_t* pixels, int width, int height, int bytesPerRow, cairo_surface_t* surface);
  State& state();
  Box deviceBox(double ux0, double uy0, double ux1, double uy1) const;
  // Draws a path (user space of the current transform) filled and/or stroked.
  void drawPath(cairo_path_t* path, bool fill, bool stroke);
  // Runs one drawing operation whose device extent is box; paint draws it with the
  // current transform on the given context.
  template <typename Paint>
  void perform(Box box, const Paint& paint);
  void importBox(const Box& b);
  void exportBox(const Box& b);

  uint8_t* pixels_;
  int width_;
  int height_;
  int bytesPerRow_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<State> states_;
};

}  // namespace host::cg
