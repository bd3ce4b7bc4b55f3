#pragma once
// One of the fourteen fixed kinds of game list (save slots, lifetime wishes, traits, dreams,
// skills, owned items, known persons, shop stock, the buy catalogue with 3D previews, trade
// lines, floor and wall patterns and two build-object lists) inside a rectangle. The list
// counts, lays out and draws the items of its kind straight from the simulation, the world
// and the current scene; it scrolls with the scroll panel's mechanics, animates a tapped
// row for 400 ms and then reports the row to the scene.
#include <cstdint>
#include <vector>

#include "game/ui/ModalSelect.h"
#include "game/ui/ScrollPanel.h"
#include "game/ui/Tween.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Graphics;
}

class ModelPreview;
class UiRenderer;

class ListWidget : public ScrollPanel {
 public:
  enum Kind : int32_t {
    SAVE_SLOTS = 0,
    LIFETIME_WISHES = 1,
    TRAITS = 2,
    DREAMS = 3,
    SKILLS = 4,
    OWNED_ITEMS = 5,
    KNOWN_PERSONS = 6,
    SHOP_STOCK = 7,
    BUY_CATALOGUE = 8,
    TRADE_LINES = 9,
    FLOOR_PATTERNS = 10,
    WALL_PATTERNS = 11,
    DEPTH_OBJECTS = 12,
    KIND15_OBJECTS = 13,
  };
  static constexpr int32_t kPreviewCount = 5;
  static constexpr int32_t kSlotCount = 7;

  explicit ListWidget(int32_t kind);
  ~ListWidget() override;

  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;
  void onPageChanged(float oldPage, float newPage) override;

  int32_t getKind() const { return kind; }
  // Counts, sizes, ranges and selection; while the list is not painted this frame only the
  // selection is kept, for the next open.
  void fill(int32_t selection);
  // Called by the painter every frame before paint; true when the list was already filled.
  bool open(int32_t x, int32_t y, int32_t width, int32_t height, bool selectable);
  void paint(midp::Graphics* g);
  // The row under the point, -1 for none (the division truncates toward zero).
  int32_t itemAt(int32_t px, int32_t py) const;
  void setSelection(int32_t index);
  bool isSelectable(int32_t index) const;
  void setTraitTapOutcome(int32_t outcome) { traitTapOutcome = outcome; }
  // The goal shown by a row of the dream list: fulfilled dreams, then open ones, then the
  // undiscovered; -1 when no goal matches.
  int32_t dreamAt(int32_t row) const;
  // Exactly one of graphics (text pass) and renderer (sprite pass) is given.
  void drawItem(midp::Graphics* g, UiRenderer* r, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
  void setSelectState(int32_t s);
  void reportSelection();
  void setExtraClipWidth(int32_t w) { extraClipWidth = w; }
  // A page arrow the painter drew beside the list this frame (direction -1 back, 1 on): a
  // tap on it turns the page as a drag does. Opening the list forgets the arrows.
  void showPageArrow(int32_t direction, int32_t x, int32_t y);

  bool isHorizontal() const { return horizontal; }
  bool isFilled() const { return hasFlag(FLAG_FILLED); }
  int32_t getSelectState() const { return select.state(); }
  int32_t getSelectedIndex() const { return selectedIndex; }
  int32_t getPendingSelection() const { return pendingSelection; }
  int32_t getItemCount() const { return itemCount; }
  int32_t getColumns() const { return columns; }
  int32_t getRows() const { return rows; }
  int32_t getItemWidth() const { return itemWidth; }
  int32_t getRowHeight() const { return rowHeight; }
  int32_t getInnerX() const { return innerX; }
  int32_t getInnerY() const { return innerY; }
  int32_t getInnerWidth() const { return innerWidth; }
  int32_t getInnerHeight() const { return innerHeight; }
  int32_t getOuterHeight() const { return outerHeight; }
  int32_t getWidestName() const { return widestName; }
  const Tween& getSelectTween() const { return select.tween(); }
  // The kind-8 preview that shows catalogue index i after the cache has placed its models
  // around the page (null when none could be freed for it), and the cache's state.
  ModelPreview* previewFor(int32_t item);
  ModelPreview* getPreview(int32_t k) const;
  int32_t getPreviewItem(int32_t k) const;
  int32_t getLastDirection() const { return lastDirection; }

 private:
  bool blinkShows(int32_t index) const;
  void remakePreviews();
  void drawSlot(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawItemRow(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawCatalogueItem(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w);
  // A model preview in the logical rectangle, the clip kept for the list.
  static void paintPreview(midp::Graphics* g, ModelPreview* preview, int32_t x, int32_t y, int32_t w,
                           int32_t h);
  void drawPatternItem(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h);
  void walkItems(midp::Graphics* g, UiRenderer* r, int32_t clipX, int32_t clipY, int32_t clipW, int32_t clipH);
  int32_t nextTextSlot();

  int32_t kind;
  ModalSelect select;
  bool horizontal;
  bool selectable = true;
  int32_t innerX = 0, innerY = 0, innerWidth = 0, innerHeight = 0;
  int32_t outerX = 0, outerY = 0, outerWidth = 0, outerHeight = 0;
  int32_t textSlot = 0;
  int32_t selectedIndex = 0;
  int32_t pendingSelection = -1;
  int32_t itemCount = 0;
  int32_t columns = 1;
  int32_t rows = 0;
  int32_t itemWidth = 0;
  int32_t rowHeight = 0;
  int32_t widestName = 0;
  std::vector<midp::ReferenceCountedPointer<ModelPreview>> previews;
  std::vector<int32_t> previewItems;
  int32_t lastPage = -1;
  int32_t lastDirection = 1;
  int32_t extraClipWidth = 0;
  struct PageArrow {
    bool shown = false;
    int32_t x = 0, y = 0;
  };
  PageArrow pageArrows[2];  // back, on
  int32_t valueColumnOffset = 0;
  int32_t traitTapOutcome = 0;
  int32_t tapSound = -1;
  midp::Graphics* paintGraphics = nullptr;  // during paint, for the bars' partial fills
};
