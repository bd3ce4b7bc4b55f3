#include "storec/PopupImages.h"


namespace storec {
namespace {

using host::cg::Canvas;
using host::cg::colorFromARGB;

// A disc with a lighter highlight towards its top left.
void Dot(Canvas& c, uint32_t fill, uint32_t light) {
  c.fillEllipse({1, 1, 14, 14}, colorFromARGB(fill));
  c.fillEllipse({4, 3, 6, 5}, colorFromARGB(light));
}

}  // namespace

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

}  // namespace storec
