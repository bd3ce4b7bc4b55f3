#include "storec/PopupImages.h"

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

struct PopupPicture {
  const char* name;
  int size;
  std::function<void(Canvas&)> draw;
};

// A disc with a lighter highlight towards its top left.
void Dot(Canvas& c, uint32_t fill, uint32_t light) {
  c.fillEllipse({1, 1, 14, 14}, colorFromARGB(fill));
  c.fillEllipse({4, 3, 6, 5}, colorFromARGB(light));
}

std::vector<PopupPicture> PopupPictures() {
  return {
      {"popup_error_sign.png", 24,
       [](Canvas& c) {
         // A red disc with a white exclamation mark.
         c.fillEllipse({0, 0, 24, 24}, colorFromARGB(0xFFFFFFFF));
         c.fillEllipse({2, 2, 20, 20}, colorFromARGB(0xFFD8342C));
         c.fillRoundedRect({10.5, 5, 3, 9}, 1.5, colorFromARGB(0xFFFFFFFF));
         c.fillEllipse({10.5, 16, 3, 3}, colorFromARGB(0xFFFFFFFF));
       }},
      {"loading_progress_blue.png", 16, [](Canvas& c) { Dot(c, 0xFF2F7FD8, 0xFF8CC0F5); }},
      {"loading_progress_grey.png", 16, [](Canvas& c) { Dot(c, 0xFF6C7682, 0xFFA4ADB7); }},
  };
}

}  // namespace

int writePopupImages(const std::string& outDir) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  for (const auto& picture : PopupPictures()) {
    auto canvas = Canvas::create(picture.size, picture.size, 1);
    if (!canvas) {
      std::fprintf(stderr, "storec: cannot draw %s\n", picture.name);
      return 1;
    }
    picture.draw(*canvas);
    host::gl::FrameImage image;
    image.width = image.height = picture.size;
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
