#pragma once
// A transparent picture the platform's views draw into: a cairo surface of whole pixels
// whose user space is in points (scaled by the screen scale), y down, origin top-left.
// Pixels are premultiplied; they can be read out as RGBA rows for a GL upload or a PNG.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/TextLayout.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace host::cg {

// How an image fills its rectangle.
enum class ImageFit { ScaleToFill, AspectFit, AspectFill, Center };

// A rectangle of whole pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

class Canvas {
 public:
  // Null when the size is not positive or above Image's limits, or the scale not in (0, 8].
  static std::unique_ptr<Canvas> create(int widthPixels, int heightPixels, double scale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  double scale() const { return scale_; }
  cairo_t* cairo() const { return cr_; }

  // The pixels covering a rectangle of points (rounded outwards, clipped to the canvas).
  PixelRect pixelsOf(const Rect& points) const;

  // Every pixel of the rectangle (all when empty) back to transparent.
  void clear(PixelRect pixels = {});

  void save();
  void restore();
  void translate(double dx, double dy);
  void rotate(double radians);
  // Multiplies the current transform by x' = a x + c y + tx, y' = b x + d y + ty.
  void transform(double a, double b, double c, double d, double tx, double ty);
  void clipToRect(const Rect& r);
  void clipToRoundedRect(const Rect& r, double radius);
  void clipToPixels(const PixelRect& pixels);
  // Everything drawn until endLayer is composited with the alpha.
  void beginLayer();
  void endLayer(double alpha);

  // Makes the rectangle (points, current transform) transparent again.
  void eraseRect(const Rect& r);
  void fillRect(const Rect& r, const Color& c);
  void fillRoundedRect(const Rect& r, double radius, const Color& c);
  void strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c);
  void fillEllipse(const Rect& r, const Color& c);
  void strokeLine(double x0, double y0, double x1, double y1, double lineWidth, const Color& c);
  void drawImage(const Image& image, const Rect& r, ImageFit fit);
  void drawText(std::string_view utf8, const TextStyle& style, const Rect& box, const Color& c);

  // Premultiplied RGBA rows of the pixel rectangle, top row first.
  void readRGBA(const PixelRect& pixels, std::vector<uint8_t>& out) const;
  // Straight-alpha RGBA of the whole canvas (for PNG files), top row first.
  std::vector<uint8_t> straightRGBA() const;
  // True when no pixel of the canvas has any coverage.
  bool isClear() const;

 private:
  Canvas(cairo_surface_t* surface, int width, int height, double scale);
  void roundedRectPath(const Rect& r, double radius);
  cairo_surface_t* surface_;
  cairo_t* cr_;
  int width_, height_;
  double scale_;
};

// A colour from 0xAARRGGBB.
Color colorFromARGB(uint32_t argb);

}  // namespace host::cg
