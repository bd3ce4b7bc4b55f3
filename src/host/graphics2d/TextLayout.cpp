/*
 * Lays out, measures and draws text with Pango on a cairo context. Text is cleaned by drawableText
 * before a layout is built, so every byte offset refers to the cleaned string, not to the
 * caller's. Plain text goes through tlLayout directly; spans are joined into one string with
 * attributes first and then take the same path. Measuring and hit-testing use a small shared
 * context, drawing uses the target's own. Each layout belongs to the function that asked for it,
 * which releases it before returning.
 */
#include "host/graphics2d/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "host/foundation/Sanitizers.h"

namespace host::cg {
namespace {

// Decodes one code point of valid UTF-8 (the text has been sanitised).
uint32_t tlDecode(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length and its low bits start the value; each following byte adds six
  // bits. E2 82 AC has length 3 and gives 2, then 0x82, then 0x20AC. The index moves past the
  // whole sequence, which lets drawableText copy the original bytes.
  int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<size_t>(len);
  return cp;
}

PangoLayout* tlLayout(cairo_t* cr, const std::string& text, const TextStyle& style, double width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.family.empty() ? "DejaVu Sans" : style.family.c_str());
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // A size that is zero, negative or not finite falls back to 17, and large ones stop at 512.
  const double size = std::isfinite(style.size) && style.size > 0 ? std::min(style.size, 512.0) : 17.0;
  // An absolute size is in the context's units and is not scaled by a screen resolution. Pango
  // counts in 1/1024 units, so 17 becomes 17408.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Plain text: nothing in it is read as markup.
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_alignment(layout, style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                     : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT);
  // Without a width the layout keeps Pango's default of no limit, and lines end only at paragraph
  // breaks.
  const bool bounded = width > 0 && std::isfinite(width);
  if (bounded) pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  switch (style.lineBreak) {
    case LineBreakMode::WordWrap:
    case LineBreakMode::Clip:
      // Breaks between words, and inside a word only when it is too long for a line of its own.
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      break;
    case LineBreakMode::CharWrap:
      pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
      break;
    case LineBreakMode::TruncateHead:
    case LineBreakMode::TruncateTail:
    case LineBreakMode::TruncateMiddle:
      // An ellipsis needs a width to be cut to, so an unbounded layout stays whole.
      if (!bounded) break;
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      // Pango's default height would ellipsize each paragraph at its first line. With no line
      // limit a very large count is therefore set below, so that text can wrap freely.
      pango_layout_set_ellipsize(layout, style.lineBreak == LineBreakMode::TruncateHead ? PANGO_ELLIPSIZE_START
                                         : style.lineBreak == LineBreakMode::TruncateMiddle
                                             ? PANGO_ELLIPSIZE_MIDDLE
                                             : PANGO_ELLIPSIZE_END);
      // A negative height limits the paragraph to that many lines, the last one ellipsized.
      pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : -1000000);
      break;
  }
  // A one-line wrapping label does not wrap.
  if (style.numberOfLines == 1 && (style.lineBreak == LineBreakMode::WordWrap ||
                                   style.lineBreak == LineBreakMode::CharWrap ||
                                   style.lineBreak == LineBreakMode::Clip))
    pango_layout_set_width(layout, -1);
  return layout;
}

// The height of the first `lines` lines of the layout (all when lines <= 0), in points.
double tlHeightOfLines(PangoLayout* layout, int lines) {
  const int count = pango_layout_get_line_count(layout);
  if (lines <= 0 || lines >= count) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
  }
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  // The iterator starts on the first line, so lines - 1 steps reach the last one wanted. For 2 of
  // 5 lines it steps once, and the bottom edge of the second line is the height.
  for (int i = 0; i < lines - 1; ++i) pango_layout_iter_next_line(it);
  int y0 = 0, y1 = 0;
  pango_layout_iter_get_line_yrange(it, &y0, &y1);
  pango_layout_iter_free(it);
  return static_cast<double>(y1) / PANGO_SCALE;
}

// A context to measure with when there is no drawing target.
cairo_t* tlMeasureContext() {
  // Made on first use and kept for the life of the process, so callers must not destroy it. One
  // pixel is enough, as nothing is drawn on it.
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(surface);
  return cr;
}

}  // namespace

std::string drawableText(std::string_view utf8, bool keepLineFeeds) {
  const std::string clean = sanitizeUtf8(utf8);
  std::string out;
  out.reserve(clean.size());
  for (size_t i = 0; i < clean.size();) {
    const size_t start = i;
    const uint32_t cp = tlDecode(clean, i);
    const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
    // Tabs and carriage returns go too. Without keepLineFeeds "a\nb" becomes "ab", with no space
    // put in between.
    if (control && !(keepLineFeeds && cp == '\n')) continue;
    out.append(clean, start, i - start);
  }
  return out;
}

TextSize measureText(std::string_view utf8, const TextStyle& style, double maxWidth) {
  // A one-line style loses its line feeds, so that the text forms a single paragraph. The calls
  // that place a caret or draw clean it the same way, which keeps their results in step with this
  // size.
  const std::string text = drawableText(utf8, style.numberOfLines != 1);
  PangoLayout* layout = tlLayout(tlMeasureContext(), text, style, maxWidth);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // The width covers the whole layout, the height only the lines within the limit. Empty text
  // still has one line in Pango, so its height is not zero.
  TextSize size{std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
                std::ceil(tlHeightOfLines(layout, style.numberOfLines))};
  g_object_unref(layout);
  return size;
}

Rect caretAtEnd(std::string_view utf8, const TextStyle& style, double maxWidth) {
  const std::string text = drawableText(utf8, style.numberOfLines != 1);
  PangoLayout* layout = tlLayout(tlMeasureContext(), text, style, maxWidth);
  PangoRectangle strong;
  // The index is a byte offset into the cleaned text; its size stands for the place just after the
  // last character.
  pango_layout_get_cursor_pos(layout, static_cast<int>(text.size()), &strong, nullptr);
  g_object_unref(layout);
  return {static_cast<double>(strong.x) / PANGO_SCALE, static_cast<double>(strong.y) / PANGO_SCALE, 0,
          static_cast<double>(strong.height) / PANGO_SCALE};
}

void drawTextInBox(cairo_t* cr, std::string_view utf8, const TextStyle& style, double x, double y,
                   double width, double height, const Color& color) {
  if (!cr || width <= 0 || height <= 0) return;
  const std::string text = drawableText(utf8, style.numberOfLines != 1);
  if (text.empty()) return;
  // Clips can only shrink, so the caller's clip comes back through the matching restore at the
  // end.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  PangoLayout* layout = tlLayout(cr, text, style, width);
  const double shown = tlHeightOfLines(layout, style.numberOfLines);
  if (shown < height) {
    // Lines beyond the limit are cut away rather than drawn half.
    cairo_rectangle(cr, x, y, width, shown);
    cairo_clip(cr);
  }
  // A one-line layout without a width is aligned by hand.
  if (pango_layout_get_width(layout) < 0 && style.alignment != TextAlignment::Left) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double w = static_cast<double>(logical.width) / PANGO_SCALE;
    x += style.alignment == TextAlignment::Center ? (width - w) / 2 : width - w;
  }
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  // Has to follow the clipping: cairo_clip clears the path, and the current point with it.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

namespace {

// The paragraph's layout with each span's look as attributes on its byte range; `ends`
// gets the byte offset where each span ends.
PangoLayout* tlSpanLayout(cairo_t* cr, const std::vector<TextSpan>& spans, const TextStyle& style, double width,
                          std::vector<size_t>& ends) {
  std::string text;
  ends.clear();
  PangoAttrList* attrs = pango_attr_list_new();
  for (const TextSpan& span : spans) {
    const size_t start = text.size();
    text += drawableText(span.text, true);
    // Recorded for an empty span as well, so that ends[i] always belongs to spans[i].
    ends.push_back(text.size());
    if (text.size() == start) continue;
    // The range is in bytes of the joined text: "Hi " and "there" cover 0 to 3 and 3 to 8. The
    // list takes ownership of each attribute inserted.
    auto add = [&](PangoAttribute* a) {
      a->start_index = static_cast<guint>(start);
      a->end_index = static_cast<guint>(text.size());
      pango_attr_list_insert(attrs, a);
    };
    if (span.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (span.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (span.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // Alpha serves only as a switch here: zero leaves the paragraph's colour, anything else
    // applies the RGB part without its alpha.
    if (span.argb >> 24) {
      // Multiplying by 257 spreads 8 bits over 16 exactly: 0xFF becomes 0xFFFF.
      auto c16 = [&](int shift) { return static_cast<guint16>(((span.argb >> shift) & 0xFF) * 257); };
      add(pango_attr_foreground_new(c16(16), c16(8), c16(0)));
    }
  }
  // Works on a copy so that the paragraph wraps without a line limit, whatever the caller's style
  // says about truncation.
  TextStyle wrapped = style;
  wrapped.lineBreak = LineBreakMode::WordWrap;
  wrapped.numberOfLines = 0;
  PangoLayout* layout = tlLayout(cr, text, wrapped, width);
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference, so this one is given up.
  pango_attr_list_unref(attrs);
  return layout;
}

}  // namespace

double measureSpans(const std::vector<TextSpan>& spans, const TextStyle& style, double width) {
  std::vector<size_t> ends;
  PangoLayout* layout = tlSpanLayout(tlMeasureContext(), spans, style, width, ends);
  const double h = std::ceil(tlHeightOfLines(layout, 0));
  g_object_unref(layout);
  // An empty layout still measures one line high; a paragraph with nothing left after cleaning
  // should take no room.
  return ends.empty() || ends.back() == 0 ? 0 : h;
}

void drawSpans(cairo_t* cr, const std::vector<TextSpan>& spans, const TextStyle& style, double x, double y,
               double width, const Color& color) {
  if (!cr || width <= 0) return;
  std::vector<size_t> ends;
  PangoLayout* layout = tlSpanLayout(cr, spans, style, width, ends);
  cairo_save(cr);
  // Colours the text of spans that have no colour attribute of their own.
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

int spanAt(const std::vector<TextSpan>& spans, const TextStyle& style, double width, double x, double y) {
  std::vector<size_t> ends;
  PangoLayout* layout = tlSpanLayout(tlMeasureContext(), spans, style, width, ends);
  int index = 0, trailing = 0;
  // Answers false for a point outside the text, though index is set to the nearest position even
  // then, so the result must be checked before index is used.
  const bool inside = pango_layout_xy_to_index(layout, static_cast<int>(x * PANGO_SCALE),
                                               static_cast<int>(y * PANGO_SCALE), &index, &trailing);
  g_object_unref(layout);
  if (!inside) return -1;
  // The first end beyond the index marks the span. With ends 3, 3, 8 and index 3 the answer is 2:
  // an empty span ends where the one before it does and is never chosen.
  for (size_t i = 0; i < ends.size(); ++i)
    if (static_cast<size_t>(index) < ends[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace host::cg

#if defined(ZIBS_ADDRESS_SANITIZER)
// Fontconfig keeps its configuration and pattern caches for the life of the process
// (Pango holds them until exit), as does D-Bus under SDL's X11 video; the leak checker is
// told not to count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
