#include "storec/OverlayImages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/graphics2d/Canvas.h"

namespace storec {
namespace {

using host::cg::Canvas;
using host::cg::colorFromARGB;

struct OverlayPicture {
  const char* name;
  int width, height;
  std::function<void(Canvas&)> draw;
};

// The button is 30 points high: a band 24 high in the middle, the left cap pointed like
// an arrow, the right cap rounded. The middle piece is one plain column, so it stretches.
constexpr int kHeight = 30;
constexpr double kTop = 3, kBand = 24;

void Band(Canvas& c, double x, double w, uint32_t fill, uint32_t edge) {
  c.fillRect({x, kTop, w, kBand}, colorFromARGB(fill));
  c.fillRect({x, kTop, w, 1}, colorFromARGB(edge));
  c.fillRect({x, kTop + kBand - 1, w, 1}, colorFromARGB(edge));
}

void LeftCap(Canvas& c, uint32_t fill, uint32_t edge) {
  // Column by column: the band narrows towards the point at the left edge.
  const double mid = kTop + kBand / 2;
  for (int x = 0; x < c.width(); ++x) {
    const double half = std::min(kBand / 2, (x + 1) * (kBand / 2) / 10.0);
    c.fillRect({double(x), mid - half, 1, 2 * half}, colorFromARGB(fill));
    c.fillRect({double(x), mid - half, 1, 1}, colorFromARGB(edge));
    c.fillRect({double(x), mid + half - 1, 1, 1}, colorFromARGB(edge));
  }
}

void RightCap(Canvas& c, uint32_t fill, uint32_t edge) {
  c.fillRoundedRect({-6, kTop, c.width() + 5.0, kBand}, 5, colorFromARGB(fill));
  c.strokeRoundedRect({-6, kTop + 0.5, c.width() + 5.0, kBand - 1}, 5, 1, colorFromARGB(edge));
}

std::vector<OverlayPicture> OverlayPictures() {
  // Normal face bright orange, pressed face darker.
  const uint32_t normal = 0xFFF28C1E, normalEdge = 0xFFB55E0A;
  const uint32_t pressed = 0xFFB8600C, pressedEdge = 0xFF7A3E05;
  return {
      {"orange_back_left_reg.png", 12, kHeight, [=](Canvas& c) { LeftCap(c, normal, normalEdge); }},
      {"orange_back_repeat_reg.png", 1, kHeight, [=](Canvas& c) { Band(c, 0, 1, normal, normalEdge); }},
      {"orange_back_right_reg.png", 8, kHeight, [=](Canvas& c) { RightCap(c, normal, normalEdge); }},
      {"orange_back_left.png", 12, kHeight, [=](Canvas& c) { LeftCap(c, pressed, pressedEdge); }},
      {"orange_back_repeat.png", 1, kHeight, [=](Canvas& c) { Band(c, 0, 1, pressed, pressedEdge); }},
      {"orange_back_right.png", 8, kHeight, [=](Canvas& c) { RightCap(c, pressed, pressedEdge); }},
      {"default_avatar_40x40.png", 40, 40,
       [](Canvas& c) {
         c.fillRect({0, 0, 40, 40}, colorFromARGB(0xFFD5DCE3));
         c.fillEllipse({13, 7, 14, 14}, colorFromARGB(0xFF8A96A3));
         c.fillEllipse({6, 23, 28, 26}, colorFromARGB(0xFF8A96A3));
       }},
  };
}

}  // namespace

int writeOverlayImages(const std::string& outDir) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  for (const auto& picture : OverlayPictures()) {
    auto canvas = Canvas::create(picture.width, picture.height, 1);
    if (!canvas) {
      std::fprintf(stderr, "storec: cannot draw %s\n", picture.name);
      return 1;
    }
    picture.draw(*canvas);
    host::gl::FrameImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.rgba = canvas->straightRGBA();
    const std::filesystem::path target = std::filesystem::path(outDir) / picture.name;
    const std::filesystem::path temporary = target.string() + ".tmp";
    if (!host::gl::writePng(image, temporary.string())) {
      std::fprintf(stderr, "storec: cannot write %s\n", temporary.c_str());
      return 1;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
      std::fprintf(stderr, "storec: cannot rename %s: %s\n", temporary.c_str(), ec.message().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace storec
