#pragma once
// Paragraph text of the platform's views, laid out by Pango on cairo: line breaking,
// truncation with an ellipsis, alignment and measuring, in the fonts of the DejaVu set.
// The text is always plain text (never markup, never a format): invalid UTF-8 becomes
// U+FFFD and control characters are dropped before layout.
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics2d/BitmapContext.h"

typedef struct _cairo cairo_t;

namespace host::cg {

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
  std::string family = "DejaVu Sans";  // a family of the DejaVu set ("DejaVu Sans Mono", ...)
  double size = 17;                     // points (the user space of the cairo context)
  bool bold = false;
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreak = LineBreakMode::TruncateTail;
  int numberOfLines = 1;  // 0: as many lines as the text needs
};

// The text as the views may draw it: invalid UTF-8 replaced by U+FFFD, NUL and other
// control characters (C0, DEL, C1) dropped; line feeds kept when keepLineFeeds.
std::string drawableText(std::string_view utf8, bool keepLineFeeds);

// The size the text takes laid out at most maxWidth wide (<= 0: unbounded, one line per
// paragraph), with the style's line limit; whole points rounded up.
TextSize measureText(std::string_view utf8, const TextStyle& style, double maxWidth);

// Where a caret after the last character stands when the text is laid out at most
// maxWidth wide: its left edge, top and height (width 0), relative to the text's top-left.
Rect caretAtEnd(std::string_view utf8, const TextStyle& style, double maxWidth);

// Draws the text inside the box (top-left corner x, y; user space y-down) in the colour,
// aligned horizontally by the style, from the box's top. Lines beyond the style's limit or
// the box's height are not drawn; a truncating mode puts the ellipsis where text is cut.
void drawTextInBox(cairo_t* cr, std::string_view utf8, const TextStyle& style, double x, double y,
                   double width, double height, const Color& color);

// A run of text with its own look inside one paragraph (a page's emphasis and links).
// The text is plain text, cleaned as drawableText does (line feeds kept).
struct TextSpan {
  std::string text;
  bool bold = false, italic = false, underline = false;
  uint32_t argb = 0;  // 0: the paragraph's colour
};

// The spans as one paragraph wrapped at `width` in the style's font: its height in points.
double measureSpans(const std::vector<TextSpan>& spans, const TextStyle& style, double width);
// Draws the paragraph from (x, y) down, wrapped at width.
void drawSpans(cairo_t* cr, const std::vector<TextSpan>& spans, const TextStyle& style, double x, double y,
               double width, const Color& color);
// The index of the span under the point (relative to the paragraph's top-left), or -1.
int spanAt(const std::vector<TextSpan>& spans, const TextStyle& style, double width, double x, double y);

}  // namespace host::cg
