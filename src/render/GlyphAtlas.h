#pragma once
// A text font that draws another text font's strings on the GL screen from a cache of
// rendered strings. Each string is rendered once into an image of its own (a cell), uploaded
// as a texture, and from then on drawn as one textured quad with drawRegion.
//
// Cells are pooled by width (8, 16, ... 256 pixels, all one power-of-two height) and reused;
// wider strings get a power-of-two-wide image of their own, freed when the string leaves
// the cache. The cache keeps the most recently drawn strings: after each insertion at most
// capacity - 1 of them stay.
//
// On the GL screen, the pooled cells of an atlas are rectangles of shared page textures
// (rows of one pool's cells, pages growing in height as rows are added), so a run of text
// draws binds one texture instead of one per string. A hit measures nothing: the string's
// size is kept with its cell.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets/TextFont.h"

namespace midp {

class GraphicsCG;
class Image;
class TexturePage;

class GlyphAtlas : public TextFont {
 public:
  static constexpr int32_t kPoolCount = 6;
  static constexpr int32_t kMaxPooledWidth = 256;
  // Anchor bit: draw through the wrapped font directly, bypassing the cache.
  static constexpr int32_t ANCHOR_DIRECT = 256;

  // Holds a reference on the font. A capacity below 2 is taken as 2 (a smaller one would
  // evict the string about to be drawn).
  GlyphAtlas(TextFont* font, int32_t capacity);
  ~GlyphAtlas() override;
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  Class* getClass() override;

  // The text's box is anchored at (x, y) (2 / 4 horizontal, 16 / 32 vertical); the cell,
  // margins included, is drawn at the box less the left and top margins. Empty text or a
  // font of height 0 draws nothing.
  void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) override;
  void drawString(Graphics* g, StringBuffer* text, int32_t x, int32_t y, int32_t anchor) override;
  void drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                     int32_t anchor) override;
  int32_t charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) override;
  int32_t charWidth(char16_t ch) override;
  int32_t getBaselinePosition() override;
  int32_t getHeight() override;
  int32_t stringWidth(String* text) override;
  int32_t substringWidth(String* text, int32_t offset, int32_t length) override;
  // Text held in a buffer or cut from a longer text is looked up, and on a miss measured
  // and rendered, by its units: only a cell new to its pool (or a text longer than any
  // its cell held before) allocates.
  void drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) override;
  int32_t unitsWidth(std::u16string_view units) override;

  int32_t getCapacity() const { return capacity_; }
  int32_t getCellHeight() const { return cellHeight_; }
  // Strings in the cache, least recently drawn first; a key is empty out of range.
  int32_t cachedCount() const { return static_cast<int32_t>(recent_.size()); }
  // How many strings have been rendered into the cache since it was made.
  int64_t renderedCount() const { return rendered_; }
  std::u16string_view cachedKey(int32_t index) const;
  // Takes the string out of the cache, its cell free for the next new string; nothing for
  // a string not cached.
  void forget(std::u16string_view units);
  // The image holding a cached string; null when it is not cached.
  Image* cachedImage(String* text) const;
  // Cells ever made for the pool of that width (8 .. 256), in use or free.
  int32_t pooledCells(int32_t cellWidth) const;

 private:
  struct CellPool;
  struct Entry {
    ReferenceCountedPointer<Image> image;
    // Draws into the image; made at the cell's first string and kept for the next ones.
    std::unique_ptr<GraphicsCG> graphics;
    // The cached string's units; the storage stays with the cell from string to string.
    std::u16string key;
    bool inUse = false;
    CellPool* pool = nullptr;  // null for an oversize entry, which is not pooled
    int32_t textWidth = 0;     // the cached string's size, as measured when it was rendered
    int32_t textHeight = 0;
  };
  struct CellPool {
    int32_t width = 0;
    std::vector<std::unique_ptr<Entry>> entries;
    // The page row that takes this pool's next cell: page index (-1: none yet), texel origin.
    int32_t rowPage = -1;
    int32_t rowX = 0;
    int32_t rowY = 0;
  };
  struct Page {
    std::shared_ptr<TexturePage> texture;
    int32_t rows = 0;
  };
  static constexpr int32_t kPageWidth = 512;
  static constexpr int32_t kMaxPageHeight = 512;

  // The cached entry of that text, made most recent; null when it is not cached.
  Entry* find(std::u16string_view units);
  bool drawCached(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor);
  void drawEntry(Graphics* g, Entry* entry, int32_t x, int32_t y, int32_t anchor);
  // The top left of a w x h text box anchored at (x, y).
  static void anchorBox(int32_t w, int32_t h, int32_t x, int32_t y, int32_t anchor, int32_t& dx, int32_t& dy);
  Entry* allocate(int32_t cellWidth);
  // Gives a new pooled cell its rectangle in a page (a new row, page or page height when
  // needed); cells of other images keep their own textures.
  void placeCell(CellPool& pool, Image* image);
  void render(Entry* entry, std::u16string_view text, int32_t cellWidth, int32_t cellHeight, int32_t left, int32_t top);
  void releaseEntry(Entry* entry);

  ReferenceCountedPointer<TextFont> font_;
  CellPool pools_[kPoolCount];
  int32_t capacity_;
  int64_t rendered_ = 0;
  int32_t cellHeight_ = 1;
  // Least recently drawn first; its room (capacity entries) is made once, so inserting a
  // string allocates nothing for the order.
  std::vector<Entry*> recent_;
  std::vector<Page> pages_;
};

}  // namespace midp
