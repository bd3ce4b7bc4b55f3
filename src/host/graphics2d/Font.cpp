/*
 * Loads the two system faces on demand through FreeType, wraps them for cairo, and answers text
 * sizes from them. Font::system turns a size and weight into a shared Font, taking the face from a
 * process-wide table and the object from a registry. Each Font holds a scaled cairo font and a
 * cache of measured texts; a text not in the cache is cleaned to valid UTF-8 before cairo sees it.
 * One mutex guards the faces and default size, another the registry, and each Font has its own for
 * its cache.
 */
#include "host/graphics2d/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "host/foundation/Log.h"

namespace host::cg {

namespace {

// Not recursive: code that runs under it, such as fontDirectory(), must not call systemFontSize().
std::mutex gFontMutex;
double gSystemFontSize = 14.0;
FT_Library gFreeType = nullptr;
// The two system faces, loaded once and kept for the program's life.
cairo_font_face_t* gFaces[2] = {nullptr, nullptr};
bool gFaceTried[2] = {false, false};

cairo_font_face_t* fontSystemFace(bool bold) {
  std::lock_guard<std::mutex> lock(gFontMutex);
  const int i = bold ? 1 : 0;
  if (gFaceTried[i]) return gFaces[i];
  // Set before loading, so a face that fails is logged once and answers null from then on without
  // touching the disk again.
  gFaceTried[i] = true;
  if (!gFreeType && FT_Init_FreeType(&gFreeType) != 0) {
    gFreeType = nullptr;
    ZLOG_ERROR("FreeType cannot start");
    return nullptr;
  }
  const std::string path = Font::fontDirectory() + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  FT_Face ftFace = nullptr;
  if (FT_New_Face(gFreeType, path.c_str(), 0, &ftFace) != 0) {
    ZLOG_ERROR("cannot load font %s", path.c_str());
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    ZLOG_ERROR("cannot use font %s", path.c_str());
    // The cairo face refers to the FreeType face, so it goes first.
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    return nullptr;
  }
  gFaces[i] = face;
  return face;
}

// The size goes into the font matrix and the device matrix stays identity, so extents come out in
// points whatever the canvas scale. With metric hinting off, advances are not rounded to whole
// units. The caller owns the result.
cairo_scaled_font_t* fontScaled(cairo_font_face_t* face, double size) {
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, size, size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* sf = cairo_scaled_font_create(face, &fm, &ctm, options);
  cairo_font_options_destroy(options);
  return sf;
}

}  // namespace

// The text must not point into out, which is emptied first.
void sanitizeUtf8(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    // Measuring passes the result as a C string, which a NUL would cut short.
    if (c == 0) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // Lead bytes outside these ranges keep len at 0 and so count as invalid: stray continuation
    // bytes, 0xC0 and 0xC1, and all from 0xF5 up.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    // A sequence cut off by the end of the text fails here, before its missing bytes would be
    // read. A complete one such as E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would be 0), surrogates, and values past 0x10FFFF.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (ok) {
      out.append(text.substr(i, static_cast<size_t>(len)));
      i += static_cast<size_t>(len);
    } else {
      out.append("\xEF\xBF\xBD");
      // Moves on by one byte only, so valid text after the damage is kept: E2 82 41 gives two
      // replacement characters and then "A".
      ++i;
    }
  }
}

std::string sanitizeUtf8(std::string_view text) {
  std::string out;
  sanitizeUtf8(text, out);
  return out;
}

struct Font::Cache {
  static constexpr size_t kSlots = 1024;
  // Direct-mapped by the text's hash: a text new to the cache takes its slot's key
  // storage, so measuring allocates nothing once the keys have grown to the texts' sizes.
  struct Slot {
    std::string key;
    TextSize size;
    bool used = false;
  };
  std::mutex mutex;
  cairo_scaled_font_t* scaled = nullptr;
  std::vector<Slot> slots = std::vector<Slot>(kSlots);
  std::string clean;  // the measured text, valid UTF-8 without NULs
  size_t misses = 0;
};

std::string Font::fontDirectory() {
  const char* env = std::getenv("ZIBS_FONT_DIR");
  if (env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu";
}

void Font::setSystemFontSize(double size) {
  if (!(size > 0) || !std::isfinite(size)) return;
  std::lock_guard<std::mutex> lock(gFontMutex);
  gSystemFontSize = size;
}

double Font::systemFontSize() {
  std::lock_guard<std::mutex> lock(gFontMutex);
  return gSystemFontSize;
}

std::shared_ptr<const Font> Font::system(double size, bool bold) {
  // Sizes above 4096 also fall back to the system size. The lock this takes is released before the
  // registry's is acquired.
  if (!(size > 0) || !std::isfinite(size) || size > 4096) size = systemFontSize();
  cairo_font_face_t* face = fontSystemFace(bold);
  if (!face) return nullptr;
  // One font per face and size for the program, so that its measurements stay cached
  // however often callers ask for it.
  static std::mutex registryMutex;
  static std::map<std::pair<bool, double>, std::shared_ptr<const Font>> registry;
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& slot = registry[{bold, size}];
  if (!slot) {
    // The lookup above has already inserted the new key, so the 65th distinct one lands here.
    // Clearing destroys what slot refers to, so slot must not be used afterwards; this font goes
    // out unregistered, and the next request for it makes a new one.
    if (registry.size() > 64) {  // callers keep theirs; the cache just starts over
      registry.clear();
      return std::shared_ptr<const Font>(new Font(face, size, bold));
    }
    slot = std::shared_ptr<const Font>(new Font(face, size, bold));
  }
  return slot;
}

Font::Font(cairo_font_face_t* face, double size, bool bold)
    : face_(cairo_font_face_reference(face)), size_(size), bold_(bold), cache_(std::make_unique<Cache>()) {
  cache_->scaled = fontScaled(face_, size_);
  cairo_font_extents_t fe{};
  cairo_scaled_font_extents(cache_->scaled, &fe);
  ascent_ = fe.ascent;
  descent_ = fe.descent;
}

Font::~Font() {
  // Only the references taken by this object are dropped; the face itself lives on in gFaces.
  cairo_scaled_font_destroy(cache_->scaled);
  cairo_font_face_destroy(face_);
}

double Font::lineHeight() const { return std::ceil(ascent_ + descent_); }

TextSize Font::measure(std::string_view utf8) const {
  std::lock_guard<std::mutex> lock(cache_->mutex);
  // Different texts can share a slot, so the whole key is compared, and the newer text replaces
  // the older.
  Cache::Slot& slot = cache_->slots[std::hash<std::string_view>{}(utf8) % Cache::kSlots];
  // Without the used flag, an empty text would match a fresh slot's empty key and get height 0.
  if (slot.used && slot.key == utf8) return slot.size;
  ++cache_->misses;
  sanitizeUtf8(utf8, cache_->clean);
  cairo_text_extents_t te{};
  cairo_scaled_font_text_extents(cache_->scaled, cache_->clean.c_str(), &te);
  // The key is the text as given, not the cleaned one, so a hit needs no cleaning.
  slot.key.assign(utf8);
  slot.size = TextSize{std::ceil(te.x_advance), lineHeight()};
  slot.used = true;
  return slot.size;
}

size_t Font::measureMisses() const {
  std::lock_guard<std::mutex> lock(cache_->mutex);
  return cache_->misses;
}

}  // namespace host::cg
