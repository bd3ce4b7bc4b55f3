/*
 * Draws the store's and the more-games gallery's pictures in code and writes them as PNG files.
 * Pictures builds the list, partly from literal rows and partly by looping over small tables, and
 * Face and Icon return the drawing functions for buttons and tab symbols. Nothing is painted until
 * writeStoreImages walks the list, when each function runs on a canvas of its own. Text on
 * buttons, badges and empty cards goes through Label, which asks FittingSize for a size that suits
 * the canvas.
 */
#include "storec/StoreImages.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/TextLayout.h"

namespace storec {
namespace {

using host::cg::Canvas;
using host::cg::colorFromARGB;

// The name is an owned string because many names are put together in loops, such as badge_3.png,
// and have no literal to point to.
struct Picture {
  std::string name;
  int width, height;
  std::function<void(Canvas&)> draw;
};

// The largest size up to `size` (in half points, down to 6) at which every word of the text
// fits the width on one line and the wrapped text fits the height: a word never breaks.
double FittingSize(const std::string& text, double size, bool bold, double width, double height) {
  // The loop stops at 6 without measuring it, so 6 is returned even if the text does not fit. A
  // starting size of 6 or less comes back unchanged.
  host::cg::TextStyle style;
  style.bold = bold;
  for (; size > 6; size -= 0.5) {
    style.size = size;
    // Set again on each round, because the wrapped measurement below leaves the same style in
    // word-wrap mode.
    style.lineBreak = host::cg::LineBreakMode::Clip;
    style.numberOfLines = 1;
    bool fits = true;
    for (size_t from = 0; fits && from < text.size();) {
      // Takes one word at a time: "Buy Now" gives "Buy" from 0, then "Now" from 4, where no
      // further space is found and from jumps to the end. The first word that is too wide ends the
      // loop, and the next smaller size is tried.
      const size_t space = text.find(' ', from);
      const std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
      fits = host::cg::measureText(word, style, 10000).width <= width;
      from = space == std::string::npos ? text.size() : space + 1;
    }
    style.lineBreak = host::cg::LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    // Reached with fits still true only if each word fits on a line. Only then is the height of
    // the wrapped text worth checking.
    if (fits && host::cg::measureText(text, style, width).height <= height) break;
  }
  return size;
}

void Label(Canvas& c, const std::string& text, double size, uint32_t argb, bool bold = true) {
  host::cg::TextStyle style;
  // Three points clear of each side, where a button's edge is.
  style.size = FittingSize(text, size, bold, c.width() - 8, c.height());
  style.bold = bold;
  style.alignment = host::cg::TextAlignment::Center;
  style.lineBreak = host::cg::LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  // The size was chosen for a width 8 less than the canvas, while the text is laid out in one only
  // 4 less: a button 50 wide is fitted to 42 and drawn in 46. The height is measured again at the
  // drawn width, so that the block is centred by what is really drawn.
  const auto need = host::cg::measureText(text, style, c.width() - 4);
  c.drawText(text, style, {2, (c.height() - need.height) / 2, c.width() - 4.0, need.height}, colorFromARGB(argb));
}

// A vertical gradient from top to bottom colour (the same in every column, so that a
// piece of it scaled to any width looks the same).
void Gradient(Canvas& c, uint32_t top, uint32_t bottom) {
  // The first row is exactly the top colour and the last exactly the bottom one. A canvas one row
  // high takes the top colour.
  for (int y = 0; y < c.height(); ++y) {
    const double t = c.height() > 1 ? double(y) / (c.height() - 1) : 0;
    uint32_t argb = 0xFF000000;
    for (int shift : {16, 8, 0}) {
      const int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
      // Adding 0.5 before the cast rounds to the nearest level, as the value is never negative.
      // Green from 0x4A (74) to 0x21 (33) over 49 rows is 53.5 in row 24 and becomes 54.
      argb |= static_cast<uint32_t>(a + (b - a) * t + 0.5) << shift;
    }
    c.fillRect({0, double(y), double(c.width()), 1}, colorFromARGB(argb));
  }
}

// The returned function holds its own copies of the colour, text and size. It runs long after the
// arguments are gone, so capturing by reference would leave it with a dead string.
std::function<void(Canvas&)> Face(uint32_t fill, const std::string& text, double size) {
  return [=](Canvas& c) {
    // The half-point inset keeps the one-point outline, which is centred on this path, inside the
    // canvas.
    c.fillRoundedRect({0.5, 0.5, c.width() - 1.0, c.height() - 1.0}, 5, colorFromARGB(fill));
    c.strokeRoundedRect({0.5, 0.5, c.width() - 1.0, c.height() - 1.0}, 5, 1, colorFromARGB(0xFF1E2A3A));
    Label(c, text, size, 0xFFFFFFFF);
  };
}

std::function<void(Canvas&)> Icon(uint32_t fill, const std::string& glyph) {
  return [=](Canvas& c) {
    // The plate keeps 6 points clear at each side, 2 above and 10 below: on a canvas of 44 x 34 it
    // is 32 x 22 and ends at y 24. The symbol's size and row are fixed and do not follow the
    // canvas height.
    c.fillRoundedRect({6, 2, c.width() - 12.0, c.height() - 12.0}, 6, colorFromARGB(fill));
    host::cg::TextStyle style;
    style.size = 15;
    style.bold = true;
    style.alignment = host::cg::TextAlignment::Center;
    c.drawText(glyph, style, {6, 5, c.width() - 12.0, 20}, colorFromARGB(0xFFFFFFFF));
  };
}

std::vector<Picture> Pictures() {
  std::vector<Picture> p = {
      {"bottombar.png", 568, 49, [](Canvas& c) { Gradient(c, 0xFF3A4A5E, 0xFF18212C); }},
      {"bottombar_port.png", 320, 49, [](Canvas& c) { Gradient(c, 0xFF3A4A5E, 0xFF18212C); }},
      {"topbarbg.png", 568, 44, [](Canvas& c) { Gradient(c, 0xFFE8EEF4, 0xFFB4C2D0); }},
      {"topbarbg_port.png", 320, 44, [](Canvas& c) { Gradient(c, 0xFFE8EEF4, 0xFFB4C2D0); }},
      {"itemsbackground.png", 568, 227, [](Canvas& c) { Gradient(c, 0xFF24466E, 0xFF0E1C2E); }},
      {"itemsbackground_port.png", 320, 475, [](Canvas& c) { Gradient(c, 0xFF24466E, 0xFF0E1C2E); }},
      {"loadingbar.png", 190, 12, [](Canvas& c) { c.fillRoundedRect({0, 0, 190, 12}, 6, colorFromARGB(0xFF505A66)); }},
      {"fillbar.png", 190, 12, [](Canvas& c) { c.fillRoundedRect({0, 0, 190, 12}, 6, colorFromARGB(0xFF3CC85A)); }},
      {"open_panel.png", 178, 240, [](Canvas& c) { Gradient(c, 0xFF35608E, 0xFF1B3550); }},
      {"open_panel_port.png", 320, 150, [](Canvas& c) { Gradient(c, 0xFF35608E, 0xFF1B3550); }},
      {"divider_dark.png", 1, 240, [](Canvas& c) { c.fillRect({0, 0, 1, 240}, colorFromARGB(0xFF0A121C)); }},
      {"divider_light.png", 1, 240, [](Canvas& c) { c.fillRect({0, 0, 1, 240}, colorFromARGB(0xFF5A7898)); }},
      {"divider_dark_port.png", 320, 1, [](Canvas& c) { c.fillRect({0, 0, 320, 1}, colorFromARGB(0xFF0A121C)); }},
      {"divider_light_port.png", 320, 1, [](Canvas& c) { c.fillRect({0, 0, 320, 1}, colorFromARGB(0xFF5A7898)); }},
      {"button_price.png", 50, 24, Face(0xFF2C6FD0, "", 10)},
      {"mystuff_lo.png", 44, 34, Icon(0xFF5A6878, "\u2302")},
      {"mystuff_hi.png", 44, 34, Icon(0xFFE0A020, "\u2302")},
      {"new_lo.png", 44, 34, Icon(0xFF5A6878, "\u2605")},
      {"new_hi.png", 44, 34, Icon(0xFFE0A020, "\u2605")},
      {"more_lo.png", 44, 34, Icon(0xFF5A6878, "\u2026")},
      {"more_hi.png", 44, 34, Icon(0xFFE0A020, "\u2026")},
      {"store_help.png", 44, 33, Face(0xFF4A5A6A, "?", 16)},
  };
  // The worded pictures, in English (NAME.png) and French (NAME_fr.png), at the sizes the
  // screens give them. The ribbon is laid out at its picture's size, so the French one is a
  // little wider; not so wide that it covers an open card's title more than the English
  // one does, hence the short "NOUV.".
  const struct {
    // The file name without its ending; the loop below adds ".png" or "_fr.png".
    const char* stem;
    int width, height, frenchWidth;
    uint32_t fill;
    const char *english, *french;
    // The size to start from. Label lowers it when the words do not fit, so the two languages may
    // end up at different sizes.
    double size;
  } worded[] = {
      {"store_exit", 50, 33, 50, 0xFFB03A2E, "Exit", "Quitter", 12},
      {"store_back", 50, 33, 50, 0xFF4A5A6A, "Back", "Retour", 12},
      {"store_more_games", 56, 33, 56, 0xFF6A4AA0, "Games", "Jeux", 11},
      {"store_restore", 73, 33, 73, 0xFF2E8A5A, "Restore", "Restaurer", 12},
      {"store_buy", 70, 24, 70, 0xFFE07A10, "Buy Now", "Acheter", 11},
      {"store_free", 50, 24, 50, 0xFF2E9A4A, "Free", "Gratuit", 11},
      {"store_install", 72, 24, 72, 0xFF2C6FD0, "Install", "Installer", 11},
      {"store_installed", 72, 24, 72, 0xFF6A7480, "Installed", "Install\u00E9", 11},
      {"store_buy_port", 70, 24, 70, 0xFFE07A10, "Buy Now", "Acheter", 11},
      {"store_free_port", 50, 24, 50, 0xFF2E9A4A, "Free", "Gratuit", 11},
      {"store_install_port", 72, 24, 72, 0xFF2C6FD0, "Install", "Installer", 11},
      {"store_installed_port", 72, 24, 72, 0xFF6A7480, "Installed", "Install\u00E9", 11},
      {"store_new_ribbon", 34, 16, 42, 0xFFD02040, "NEW", "NOUV.", 9},
      {"back_lo_ipad", 64, 40, 64, 0xFF4A6A9A, "Back", "Retour", 13},
      {"back_hi_ipad", 64, 40, 64, 0xFF7A9ACA, "Back", "Retour", 13},
  };
  // Each row gives two pictures of the same height and colour, so the 15 rows add 30.
  for (const auto& w : worded) {
    p.push_back({std::string(w.stem) + ".png", w.width, w.height, Face(w.fill, w.english, w.size)});
    p.push_back({std::string(w.stem) + "_fr.png", w.frenchWidth, w.height, Face(w.fill, w.french, w.size)});
  }
  const struct {
    const char* name;
    int width, height;
    double size;
    const char* text;
  } emptyCards[] = {{"store_no_items.png", 84, 120, 13, "No items yet"},
                    {"store_no_items_fr.png", 84, 120, 13, "Aucun article"},
                    {"store_no_items_port.png", 300, 60, 15, "No items yet"},
                    {"store_no_items_port_fr.png", 300, 60, 15, "Aucun article"}};
  // The row is captured by value. The table is a local that is gone once this function returns,
  // while the drawing runs afterwards.
  for (const auto& e : emptyCards)
    p.push_back({e.name, e.width, e.height, [e](Canvas& c) {
                   // An alpha of 0x66 (102 of 255) makes the card 40 percent black, so what lies
                   // behind it shows through.
                   c.fillRoundedRect({0, 0, double(e.width), double(e.height)}, 8, colorFromARGB(0x66000000));
                   Label(c, e.text, e.size, 0xFFFFFFFF);
                 }});
  // The more-games gallery's bars, back buttons, logo and five category pictures.
  p.push_back({"topbar.png", 320, 44, [](Canvas& c) { Gradient(c, 0xFF3C5A86, 0xFF1A2C48); }});
  p.push_back({"bottombar_vxg.png", 320, 50, [](Canvas& c) { Gradient(c, 0xFF2A3442, 0xFF0E141C); }});
  p.push_back({"back_lo.png", 32, 32, Face(0xFF4A6A9A, "<", 16)});
  p.push_back({"back_hi.png", 32, 32, Face(0xFF7A9ACA, "<", 16)});
  p.push_back({"qzlogo_vxg.png", 38, 20, Face(0xFFE0A020, "QZ", 11)});
  const struct {
    const char* name;
    const char* glyph;
  } categories[] = {{"you", "\u263A"}, {"vxg_new", "\u2605"}, {"hot", "\u2668"}, {"all", "\u2630"}, {"soon", "\u25D4"}};
  // The two states of a category differ only in the plate's colour, so the symbol does not move
  // between them.
  for (const auto& cat : categories) {
    p.push_back({std::string(cat.name) + "_lo.png", 40, 30, Icon(0xFF5A6878, cat.glyph)});
    p.push_back({std::string(cat.name) + "_hi.png", 40, 30, Icon(0xFF2C8AE0, cat.glyph)});
  }
  for (int n = 1; n <= 10; ++n)
    p.push_back({"badge_" + std::to_string(n) + ".png", 20, 20, [n](Canvas& c) {
                   c.fillEllipse({0, 0, 20, 20}, colorFromARGB(0xFFE02020));
                   // The two digits of 10 start from a smaller size than a single digit, and Label
                   // may reduce either further.
                   Label(c, std::to_string(n), n == 10 ? 9 : 11, 0xFFFFFFFF);
                 }});
  // The main menu's new-items badge beside its store button.
  for (int n = 1; n <= 10; ++n)
    p.push_back({"badge_mainmenu_" + std::to_string(n) + ".png", 24, 24, [n](Canvas& c) {
                   // The white disc must come first: the red one, 2 points smaller all round,
                   // leaves it visible as a rim.
                   c.fillEllipse({0, 0, 24, 24}, colorFromARGB(0xFFFFFFFF));
                   c.fillEllipse({2, 2, 20, 20}, colorFromARGB(0xFFE02020));
                   Label(c, std::to_string(n), n == 10 ? 10 : 12, 0xFFFFFFFF);
                 }});
  return p;
}

}  // namespace

// Returns 0 when all pictures are written, or 1 with a line on stderr at the first failure. Files
// are written straight under their final names, and those finished before a failure remain.
int writeStoreImages(const std::string& outDir) {
  std::error_code ec;
  // A failure to make the folder is not reported here but shows up as the first picture that
  // cannot be written.
  std::filesystem::create_directories(outDir, ec);
  for (const auto& picture : Pictures()) {
    auto canvas = Canvas::create(picture.width, picture.height, 1);
    if (!canvas) {
      std::fprintf(stderr, "storec: cannot draw %s\n", picture.name.c_str());
      return 1;
    }
    picture.draw(*canvas);
    host::gl::FrameImage image;
    image.width = picture.width;
    image.height = picture.height;
    // Unmultiplied colours, as PNG expects. The half-transparent empty cards depend on this to
    // keep their shade.
    image.rgba = canvas->straightRGBA();
    if (!host::gl::writePng(image, (std::filesystem::path(outDir) / picture.name).string())) {
      std::fprintf(stderr, "storec: cannot write %s\n", picture.name.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace storec
