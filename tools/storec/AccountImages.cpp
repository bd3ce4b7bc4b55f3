/*
 * Supplies small account pictures as a table of names, sizes and drawing functions, so nothing is
 * painted until a caller runs an entry's draw on a canvas. The helpers layer opaque shapes, so
 * later calls cover earlier ones.
 */
#include "storec/AccountImages.h"

namespace storec {
namespace {

using host::cg::Canvas;
using host::cg::colorFromARGB;

// The edge is what the smaller fill leaves uncovered: 1 to 21 outside and 3 to 19 inside give a
// ring 2 wide.
void Box(Canvas& c, uint32_t edge, uint32_t fill) {
  c.fillRoundedRect({1, 1, 20, 20}, 4, colorFromARGB(edge));
  c.fillRoundedRect({3, 3, 16, 16}, 2.5, colorFromARGB(fill));
}

void Tick(Canvas& c, uint32_t colour) {
  c.strokeLine(5, 11.5, 9.5, 16, 3, colorFromARGB(colour));
  c.strokeLine(9.5, 16, 17, 6, 3, colorFromARGB(colour));
}

void Disc(Canvas& c, uint32_t fill) {
  c.fillEllipse({0, 0, 22, 22}, colorFromARGB(0xFFFFFFFF));
  c.fillEllipse({1.5, 1.5, 19, 19}, colorFromARGB(fill));
}

// A form row: a white rounded field whose edge is the row's state colour.
void Row(Canvas& c, uint32_t edge, double edgeWidth) {
  // The white field is inset by edgeWidth on each side: width 2 leaves 276 x 30 with corner radius
  // 5, so the edge stays even round the corners.
  c.fillRoundedRect({0, 0, 280, 34}, 7, colorFromARGB(edge));
  c.fillRoundedRect({edgeWidth, edgeWidth, 280 - 2 * edgeWidth, 34 - 2 * edgeWidth}, 7 - edgeWidth,
                    colorFromARGB(0xFFFFFFFF));
}

}  // namespace

std::vector<AccountPicture> AccountPictures() {
  return {
      {"checkbox.png", 22, 22, [](Canvas& c) { Box(c, 0xFF8A96A3, 0xFFFFFFFF); }},
      {"checked.png", 22, 22,
       [](Canvas& c) {
         Box(c, 0xFFF28C1E, 0xFFFFFFFF);
         Tick(c, 0xFFF28C1E);
       }},
      {"confirm_verify.png", 22, 22,
       [](Canvas& c) {
         Disc(c, 0xFF2E9E4F);
         Tick(c, 0xFFFFFFFF);
       }},
      {"error.png", 22, 22,
       [](Canvas& c) {
         Disc(c, 0xFFD23B2F);
         c.strokeLine(7, 7, 15, 15, 3, colorFromARGB(0xFFFFFFFF));
         c.strokeLine(15, 7, 7, 15, 3, colorFromARGB(0xFFFFFFFF));
       }},
      {"form_selected.png", 280, 34, [](Canvas& c) { Row(c, 0xFF2F7FD8, 2); }},
      {"form_deselected.png", 280, 34, [](Canvas& c) { Row(c, 0xFFB7C0CA, 1); }},
  };
}

}  // namespace storec
