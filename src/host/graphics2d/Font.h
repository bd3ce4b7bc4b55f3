#pragma once
// The system fonts: a plain and a bold face, measured and drawn with the platform's
// text placement (a line box whose top-left corner is the drawing point).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo_font_face cairo_font_face_t;

namespace host::cg {

struct TextSize {
  double width = 0;
  double height = 0;
};

class Font {
 public:
  // The folder holding the system font files (DejaVuSans.ttf, DejaVuSans-Bold.ttf);
  // ZIBS_FONT_DIR overrides the default /usr/share/fonts/truetype/dejavu.
  static std::string fontDirectory();
  // The system font size (default 14); configurable at start-up.
  static void setSystemFontSize(double size);
  static double systemFontSize();

  // The plain or bold system font of the size (a size <= 0 or not finite becomes the
  // system font size); null when the font file cannot be loaded (logged). The same face
  // and size answer the same object, whose measurement cache is thus shared.
  static std::shared_ptr<const Font> system(double size, bool bold);
  std::shared_ptr<const Font> withSize(double size) const { return system(size, bold_); }

  double size() const { return size_; }
  bool bold() const { return bold_; }
  // Distance from the line box's top to the baseline, and from the baseline down to the
  // box's bottom, in points.
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  // The line box's height: ascent + descent, rounded up to whole points.
  double lineHeight() const;

  // The size of the one-line text's box: the advance width and the line height, each
  // rounded up to whole points (the platform's string-size answers). Invalid UTF-8 is
  // measured with replacement characters. Cached: asking twice does not shape twice.
  TextSize measure(std::string_view utf8) const;
  // How many measurements were not in the cache (for tests and benchmarks).
  size_t measureMisses() const;

  cairo_font_face_t* face() const { return face_; }

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  struct Cache;
  Font(cairo_font_face_t* face, double size, bool bold);
  cairo_font_face_t* face_;
  double size_;
  bool bold_;
  double ascent_ = 0;
  double descent_ = 0;
  std::unique_ptr<Cache> cache_;
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD and NUL characters
// dropped: what the font code hands the shaper.
std::string sanitizeUtf8(std::string_view text);
// The same into out, whose storage is kept.
void sanitizeUtf8(std::string_view text, std::string& out);

}  // namespace host::cg
