/*
 * Draws text by rendering each string once into an image and drawing that image as one region from
 * then on. Draws that do not ask for the direct path meet in drawUnits, which tries the cache and
 * on a miss measures, takes a cell, renders and inserts it before drawing. The order of recent_ is
 * the age of the strings, and an entry listed there is in use. Pooled entries belong to their
 * pool, oversize ones to recent_ alone. Measuring goes to the wrapped font and leaves the cache as
 * it is.
 */
#include "render/GlyphAtlas.h"

#include <algorithm>

#include "render/GraphicsCG.h"
#include "render/ImageIPhone.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/String.h"

namespace midp {

namespace {

// Gives the smallest power of two not below the value: 20 gives 32, 32 stays 32, and zero or less
// gives 1. The bound at 1 << 30 keeps the shift from overflowing.
int32_t atlasPowerOfTwo(int32_t value) {
  int32_t size = 1;
  while (size < value && size < (1 << 30)) size <<= 1;
  return size;
}

// Left and top of the source image, as the screen back-ends expect.
constexpr int32_t kAtlasTopLeft = 1 | 8;

}  // namespace

// The cell height is fixed here for the life of the atlas: margins of 1 and 1 around a height of
// 14 give 16. Without a font it stays 1, and the draw methods return early.
GlyphAtlas::GlyphAtlas(TextFont* font, int32_t capacity) : font_(font), capacity_(std::max(capacity, 2)) {
  recent_.reserve(static_cast<size_t>(capacity_));
  // Gives 8, 16, 32, 64, 128 and 256. allocate relies on this rising order to find the narrowest
  // pool that fits.
  for (int32_t i = 0; i < kPoolCount; ++i) pools_[i].width = 8 << i;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  if (font_) {
    font_->getMargins(left, right, top, bottom);
    cellHeight_ = atlasPowerOfTwo(top + bottom + font_->getHeight());
  }
}

GlyphAtlas::~GlyphAtlas() {
  // This deletes the oversize entries. Pooled ones are only marked free and go when pools_ is
  // destroyed.
  for (Entry* entry : recent_) releaseEntry(entry);
  recent_.clear();
}

Class* GlyphAtlas::getClass() { return new NamedClass("GlyphAtlas"); }

void GlyphAtlas::drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) {
  if (!text || !font_) return;
  // The view passed to drawUnits points into the string's own characters, so a reference is held
  // until the draw is over.
  ReferenceCountedPointer<String> hold(text);
  if (!(anchor & ANCHOR_DIRECT)) {
    drawUnits(g, text->units(), x, y, anchor);
    return;
  }
  const int32_t w = font_->stringWidth(text);
  const int32_t h = font_->getHeight();
  if (w <= 0 || h <= 0) return;
  // The text box goes where the cached path puts it: the margins are drawn around it.
  int32_t dx = 0, dy = 0;
  anchorBox(w, h, x, y, anchor, dx, dy);
  font_->drawString(g, text, dx, dy, kAtlasTopLeft);
}

// Text built or cut each frame (HUD figures, wrapped lines) is looked up, measured and
// rendered by its units, so neither a hit nor a miss makes a String.
void GlyphAtlas::drawString(Graphics* g, StringBuffer* text, int32_t x, int32_t y, int32_t anchor) {
  if (!text || !font_) return;
  drawUnits(g, text->units(), x, y, anchor);
}

void GlyphAtlas::drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x,
                               int32_t y, int32_t anchor) {
  if (!text || !font_) return;
  ReferenceCountedPointer<String> hold(text);
  const std::u16string_view units = text->units();
  // Comparing the length with what is left after the offset avoids the overflow that offset +
  // length could have. With 10 units, offset 8 and length 3, 3 is more than the 2 left, so the cut
  // is left to substring below.
  if (!(anchor & ANCHOR_DIRECT) && offset >= 0 && length > 0 && offset <= static_cast<int32_t>(units.size()) &&
      length <= static_cast<int32_t>(units.size()) - offset) {
    drawUnits(g, units.substr(static_cast<size_t>(offset), static_cast<size_t>(length)), x, y, anchor);
    return;
  }
  ReferenceCountedPointer<String> part(text->substring(offset, offset + length));
  drawString(g, part.get(), x, y, anchor);
}

void GlyphAtlas::drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) {
  if (!font_) return;
  if (anchor & ANCHOR_DIRECT) {
    // The qualified name picks the base class version; a plain call would come straight back here
    // without end.
    TextFont::drawUnits(g, units, x, y, anchor);
    return;
  }
  // A cached string's size is the one it was rendered at; only a miss measures.
  if (drawCached(g, units, x, y, anchor)) return;
  const int32_t w = font_->unitsWidth(units);
  const int32_t h = font_->getHeight();
  // Checked before a cell is taken, so text without a size never enters the cache.
  if (w <= 0 || h <= 0) return;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  font_->getMargins(left, right, top, bottom);
  Entry* entry = allocate(left + right + w);
  // Nothing has been cached at this point, so the next draw of the same text tries again.
  if (!entry) return;
  entry->key.assign(units);
  entry->textWidth = w;
  entry->textHeight = h;
  render(entry, units, left + right + w, top + bottom + h, left, top);
  recent_.push_back(entry);
  // The list peaks at capacity_ entries, which is what the constructor reserved. With a capacity
  // of 3, the third string evicts the oldest and leaves 2. The new entry is at the back and the
  // capacity is at least 2, so it is never the one evicted.
  if (static_cast<int32_t>(recent_.size()) >= capacity_) {
    Entry* oldest = recent_.front();
    recent_.erase(recent_.begin());
    releaseEntry(oldest);
  }
  drawEntry(g, entry, x, y, anchor);
}

int32_t GlyphAtlas::unitsWidth(std::u16string_view units) { return font_ ? font_->unitsWidth(units) : 0; }

// Without an anchor bit the box starts at x, y. Centre wins if right or bottom is set as well, and
// halves round down: x 100 and width 15 give 93 centred and 85 right-aligned.
void GlyphAtlas::anchorBox(int32_t w, int32_t h, int32_t x, int32_t y, int32_t anchor, int32_t& dx, int32_t& dy) {
  dx = x;
  dy = y;
  if (anchor & Graphics::ANCHOR_HCENTER)
    dx -= w / 2;
  else if (anchor & Graphics::ANCHOR_RIGHT)
    dx -= w;
  if (anchor & Graphics::ANCHOR_VCENTER)
    dy -= h / 2;
  else if (anchor & Graphics::ANCHOR_BOTTOM)
    dy -= h;
}

bool GlyphAtlas::drawCached(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) {
  Entry* entry = find(units);
  // A hit counts as drawn even when there is no Graphics, and the string has already become the
  // most recent.
  if (!entry) return false;
  drawEntry(g, entry, x, y, anchor);
  return true;
}

// The source starts at the cell's corner and includes the margins, so the target moves back by
// them: with dx 50 and a left margin of 2 the cell is drawn at 48, and the text itself starts at
// 50.
void GlyphAtlas::drawEntry(Graphics* g, Entry* entry, int32_t x, int32_t y, int32_t anchor) {
  if (!g) return;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  font_->getMargins(left, right, top, bottom);
  int32_t dx = 0, dy = 0;
  anchorBox(entry->textWidth, entry->textHeight, x, y, anchor, dx, dy);
  Image* image = entry->image.get();
  // A font whose margins grew after the atlas was made cannot read past its cell.
  g->drawRegion(image, 0, 0, std::min(left + right + entry->textWidth, image->getWidth()),
                std::min(top + bottom + entry->textHeight, image->getHeight()), Graphics::TRANS_NONE, dx - left,
                dy - top, kAtlasTopLeft);
}

GlyphAtlas::Entry* GlyphAtlas::find(std::u16string_view units) {
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if ((*it)->key == units) {
      // Taken before the rotation, after which this position holds another entry. A hit on B in A,
      // B, C, D leaves A, C, D, B, so the others keep their order.
      Entry* entry = *it;
      std::rotate(it, it + 1, recent_.end());
      return entry;
    }
  }
  return nullptr;
}

GlyphAtlas::Entry* GlyphAtlas::allocate(int32_t cellWidth) {
  // The test is strict: widths 129 to 255 take a cell of the 256 pool, while 256 itself gets an
  // image of its own.
  if (cellWidth < kMaxPooledWidth) {
    for (CellPool& pool : pools_) {
      // The first pool wide enough is used, so 100 takes a 128 cell. When all of that pool's cells
      // are in use a new one is made there; wider pools are not tried.
      if (pool.width < cellWidth) continue;
      for (auto& entry : pool.entries) {
        if (!entry->inUse) {
          entry->inUse = true;
          return entry.get();
        }
      }
      ReferenceCountedPointer<Image> image(Image::createImage(pool.width, cellHeight_));
      if (!image) return nullptr;
      // Done before the cell is first rendered, so that its first upload already goes to its place
      // in the page.
      placeCell(pool, image.get());
      auto entry = std::make_unique<Entry>();
      // Room for the units of a text that fills the cell, kept for the cell's later texts.
      entry->key.reserve(static_cast<size_t>(pool.width / 2));
      entry->image = image;
      entry->inUse = true;
      entry->pool = &pool;
      // The vector owns entries through pointers, so its growth does not move them and the raw
      // pointers in recent_ stay valid.
      pool.entries.push_back(std::move(entry));
      return pool.entries.back().get();
    }
  }
  ReferenceCountedPointer<Image> image(Image::createImage(atlasPowerOfTwo(cellWidth), cellHeight_));
  if (!image) return nullptr;
  // The pool pointer stays null, which tells releaseEntry to delete this entry. A width of 300
  // gets an image 512 wide.
  auto* entry = new Entry();
  entry->image = image;
  entry->inUse = true;
  return entry;
}

void GlyphAtlas::placeCell(CellPool& pool, Image* image) {
  auto* native = dynamic_cast<ImageIPhone*>(image);
  // An image that is not an ImageIPhone, came back with another width, or cannot fit a page is
  // left with its own texture.
  if (!native || native->getWidth() != pool.width || cellHeight_ > kMaxPageHeight || pool.width > kPageWidth) return;
  // A row holds the cells of one pool: four of width 128 fill 512, and the fifth starts a new row.
  if (pool.rowPage < 0 || pool.rowX + pool.width > kPageWidth) {
    // New rows go only to the last page. With cells 16 high it takes 32 rows; a 33rd would need
    // 528, so a new page is added.
    if (pages_.empty() || (pages_.back().rows + 1) * cellHeight_ > kMaxPageHeight) {
      // Room for a few rows at first; the page grows as rows are added.
      const int32_t height = std::min(kMaxPageHeight, atlasPowerOfTwo(4 * cellHeight_));
      pages_.push_back({std::make_shared<TexturePage>(kPageWidth, height), 0});
    }
    Page& page = pages_.back();
    const int32_t needed = (page.rows + 1) * cellHeight_;
    // Row positions are counted in texels, so those already handed out stay the same when the page
    // grows. A fifth row of height 16 needs 80 and makes the page 128 high.
    if (needed > page.texture->getHeight()) page.texture->resize(std::min(kMaxPageHeight, atlasPowerOfTwo(needed)));
    // Kept as an index because adding a page can move the records in pages_.
    pool.rowPage = static_cast<int32_t>(pages_.size()) - 1;
    pool.rowX = 0;
    pool.rowY = page.rows * cellHeight_;
    ++page.rows;
  }
  native->placeInPage(pages_[static_cast<size_t>(pool.rowPage)].texture, pool.rowX, pool.rowY);
  pool.rowX += pool.width;
}

void GlyphAtlas::render(Entry* entry, std::u16string_view text, int32_t cellWidth, int32_t cellHeight, int32_t left,
                        int32_t top) {
  ++rendered_;
  if (auto* native = dynamic_cast<ImageIPhone*>(entry->image.get())) {
    // Drawn through a Graphics of its own, so the image is not marked for a whole upload at
    // its next bind: only the cell's rectangle goes up, here.
    if (!entry->graphics) entry->graphics.reset(GraphicsCG::create(native));
    if (GraphicsCG* cg = entry->graphics.get()) {
      // A reused cell still holds its last string. Clearing only the new text's area is enough,
      // since that is the part uploaded and drawn.
      cg->clearRect(0, 0, cellWidth, cellHeight);
      font_->drawUnits(cg, text, left, top, kAtlasTopLeft);
    }
    // A new image has never been uploaded: its first bind makes the texture and uploads it
    // whole (nothing happens before a GL device is registered, and it stays marked).
    if (native->isDirty())
      native->bindTexture();
    else
      native->uploadTexture(0, 0, cellWidth, cellHeight);
    return;
  }
  if (std::unique_ptr<Graphics> g{entry->image->getGraphics()})
    font_->drawUnits(g.get(), text, left, top, kAtlasTopLeft);
}

// The caller must also take the pointer out of recent_: an oversize entry is gone after this, and
// a pooled one may be handed out again. A freed cell keeps its image, Graphics and key storage for
// its next string.
void GlyphAtlas::releaseEntry(Entry* entry) {
  if (entry->pool)
    entry->inUse = false;
  else
    delete entry;
}

// Without a font the measures are 0.
int32_t GlyphAtlas::charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) {
  return font_ ? font_->charsWidth(chars, offset, length) : 0;
}
int32_t GlyphAtlas::charWidth(char16_t ch) { return font_ ? font_->charWidth(ch) : 0; }
int32_t GlyphAtlas::getBaselinePosition() { return font_ ? font_->getBaselinePosition() : 0; }
int32_t GlyphAtlas::getHeight() { return font_ ? font_->getHeight() : 0; }
int32_t GlyphAtlas::stringWidth(String* text) { return font_ ? font_->stringWidth(text) : 0; }
int32_t GlyphAtlas::substringWidth(String* text, int32_t offset, int32_t length) {
  return font_ ? font_->substringWidth(text, offset, length) : 0;
}

void GlyphAtlas::forget(std::u16string_view units) {
  if (units.empty()) return;
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if ((*it)->key == units) {
      // Copied first, because erasing makes the iterator invalid. The next draw of this text
      // misses and renders it anew.
      Entry* entry = *it;
      recent_.erase(it);
      releaseEntry(entry);
      return;
    }
  }
}

std::u16string_view GlyphAtlas::cachedKey(int32_t index) const {
  if (index < 0 || index >= cachedCount()) return {};
  // The view points into the entry's own key, so it must not be kept once that string may have
  // left the cache.
  return recent_[static_cast<size_t>(index)]->key;
}

// Unlike find, this leaves the order alone, so looking does not keep a string cached. A pooled
// image may show another string later, after its cell is reused.
Image* GlyphAtlas::cachedImage(String* text) const {
  if (!text) return nullptr;
  for (Entry* entry : recent_)
    if (entry->key == text->units()) return entry->image.get();
  return nullptr;
}

int32_t GlyphAtlas::pooledCells(int32_t cellWidth) const {
  // The width must match a pool exactly: 20 gives 0, although text that wide would be stored in
  // the 32 pool.
  for (const CellPool& pool : pools_)
    if (pool.width == cellWidth) return static_cast<int32_t>(pool.entries.size());
  return 0;
}

}  // namespace midp
