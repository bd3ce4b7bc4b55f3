/*
 * Shows one of several kinds of game list, chosen at construction, either as a scrolling column of
 * rows or as a sideways strip of cards with one card centred. open() sets the rectangles and calls
 * fill(), which reads the item count from the simulation, the world or the scene and derives the
 * item size and scroll range that hit-testing and painting share. Painting walks the items twice
 * with the same layout, first handing sprites to the renderer and then drawing text and models
 * over them. A tap passes from handleEvent() to the select state, and update() reports the index
 * to the scene when that state has run out. The buy catalogue also keeps a small pool of model
 * previews that is reassigned as the strip scrolls.
 */
#include "game/ui/ListWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/assets/DLCHandler.h"
#include "game/assets/Model.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/Scene.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/UiServices.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

using namespace uisvc;

namespace {

// The ids step by three along the array, so the nine-slice's order runs across the sprites'
// numbering instead of along it. Sorting them would swap edges and corners.
constexpr int32_t kSlotHighlight[9] = {250, 253, 256, 251, 254, 257, 252, 255, 258};
constexpr int32_t kTextSlotDay = 2092;  // "Day \0"
// A bit within the category mask, so it is tested with & and an item may carry other categories as
// well.
constexpr int32_t kRecipeCategory = 4;
// Number of wrapped-text slots that nextTextSlot() cycles through; the 21st request in one paint
// gets slot 0 again.
constexpr int32_t kWrapSlots = 20;


// Rounds up for positive operands: 7 items over 2 columns give (7 + 1) / 2 = 4 rows. Zero items
// give 0, and a divisor of zero or less gives 0 instead of dividing.
int32_t ceilDiv(int32_t a, int32_t b) { return b > 0 ? (a + b - 1) / b : 0; }

// A missing world or a negative item counts as no recipe, so callers can pass the result of a
// failed lookup straight in.
bool isRecipe(ZibWorld* w, int32_t item) {
  return w && item >= 0 && (w->getItemCategories(item) & kRecipeCategory) != 0;
}

}  // namespace

// The direction is fixed here from the kind and decides how fill(), itemAt() and walkItems() read
// the sizes. The preview vectors get entries for BUY_CATALOGUE alone; for other kinds they stay
// empty, which previewFor() takes as having no previews. The entries are null until
// remakePreviews() runs from fill().
ListWidget::ListWidget(int32_t k)
    : kind(k),
      horizontal(k == SAVE_SLOTS || k == LIFETIME_WISHES || k == BUY_CATALOGUE || (k >= FLOOR_PATTERNS && k <= 13)) {
  if (kind == SAVE_SLOTS) tapSound = 21;
  if (kind == BUY_CATALOGUE) {
    previews.resize(kPreviewCount);
    previewItems.assign(kPreviewCount, 0);
  }
}

ListWidget::~ListWidget() = default;

// Slots follow drawing order, counted from the reset in paint(), so the same visible rows get the
// same slots in each frame. Kinds that pass a literal 0 to drawTextWrapped do not take part.
int32_t ListWidget::nextTextSlot() { return textSlot++ % kWrapSlots; }

// Returns true when the list was already filled and false when this call filled it. activate() has
// to come first, because fill() on an inactive list just postpones itself. The arrows are hidden
// on each opening, so showPageArrow() must be called again afterwards. A list that is already
// filled keeps its items, selection and scroll offset and gets new rectangles; new data needs a
// fill().
bool ListWidget::open(int32_t px, int32_t py, int32_t w, int32_t h, bool sel) {
  activate();
  setRect(px, py, w, h);
  for (PageArrow& arrow : pageArrows) arrow.shown = false;
  outerX = innerX = px;
  outerY = innerY = py;
  outerWidth = innerWidth = w;
  outerHeight = innerHeight = h;
  selectable = sel;
  // The inner rectangle was just reset to the full width, so a filled strip has to be narrowed to
  // its centred card again. In a list 480 wide with cards of 160, innerX ends up 160 right of
  // outerX. On a first opening fill() does this, once itemWidth is known.
  if (horizontal && isFilled()) {
    innerWidth = itemWidth;
    innerX = outerX + ((outerWidth - itemWidth) >> 1);
  }
  // Rows start 10 lower while the clip area, which is the outer rectangle, keeps its top and grows
  // by 8 at the bottom.
  if (kind == DREAMS) {
    innerY += 10;
    innerHeight -= 10;
    outerHeight += 8;
  }
  if (isFilled()) return true;
  fill(pendingSelection);
  return false;
}

// Rebuilds counts, sizes, selection and scrolling from the current game state. On an inactive list
// it stores the selection and clears the filled flag, so that the next open() does the work. Call
// it whenever the listed data changes, since itemCount bounds both painting and hit-testing.
void ListWidget::fill(int32_t selection) {
  if (!isActive()) {
    pendingSelection = selection;
    clearFlag(FLAG_FILLED);
    return;
  }
  setFlag(FLAG_FILLED);
  ZibState* zs = simulation(this);
  ZibWorld* zw = town(this);
  AppEngine* app = engine(this);
  midp::TextManager* tm = texts(this);
  columns = 1;
  // The 20 points left over hold the scroll bar, which paint() centres 10 in from the inner right
  // edge. The strip kinds replace this width below.
  itemWidth = innerWidth - 20;
  // A default: the saves, wishes, shop stock, catalogue and trade lines set their own selection in
  // the switch.
  selectedIndex = selection;
  switch (kind) {
    case SAVE_SLOTS:
      itemCount = kSlotCount;
      selectedIndex = app ? app->getCurrentSlot() : 0;
      columns = kSlotCount;
      rows = 1;
      itemWidth = 118;
      rowHeight = innerHeight;
      break;
    case LIFETIME_WISHES:
      itemCount = zs ? zs->getLifetimeWishCount() : 0;
      selectedIndex = zs ? zs->getLifetimeWish() : 0;
      columns = itemCount;
      rows = 1;
      itemWidth = 160;
      rowHeight = innerHeight;
      break;
    case TRAITS:
      itemCount = zs ? zs->getTraitCount() : 0;
      rowHeight = 40;
      break;
    case DREAMS:
      itemCount = zs ? zs->getGoalCount() : 0;
      rowHeight = 28;
      break;
    case SKILLS:
      itemCount = zs ? zs->getSkillCount() : 0;
      rowHeight = 45;
      // Measured once per fill so that every skill bar starts in the same column, right of the
      // longest name.
      widestName = 0;
      for (int32_t i = 0; tm && i < itemCount; ++i)
        widestName = std::max(widestName, tm->getTextWidth(zs->getSkillNameId(i), 3));
      break;
    case OWNED_ITEMS:
      itemCount = zs ? zs->getOwnedItemKinds() : 0;
      rowHeight = 40;
      break;
    case KNOWN_PERSONS:
      itemCount = zs ? zs->countKnownZibs() : 0;
      rowHeight = 40;
      break;
    case SHOP_STOCK:
      itemCount = gameScene(this) ? gameScene(this)->getShopItemCount() : 0;
      rowHeight = 40;
      selectedIndex = 0;
      break;
    // The count must be known before remakePreviews(), which compares it with each preview's
    // index. The row height of 40 does not size the card: drawCatalogueItem() uses fixed measures,
    // and a strip's visibility test looks at x alone.
    case BUY_CATALOGUE:
      itemCount = zw && gameScene(this) ? zw->countCatalogueObjects(gameScene(this)->getBuyCategory()) : 0;
      selectedIndex = 0;
      rows = 1;
      itemWidth = 180;
      rowHeight = 40;
      remakePreviews();
      break;
    case TRADE_LINES:
      itemCount = gameScene(this) ? gameScene(this)->getTradeLineCount() : 0;
      selectedIndex = 0;
      rowHeight = tm ? tm->getFontHeight(3) : 16;
      break;
    default:  // the patterns and build objects
      if (!zw) {
        itemCount = 0;
      } else if (kind == FLOOR_PATTERNS) {
        itemCount = zw->getOwnedFloorCount();
      } else if (kind == WALL_PATTERNS) {
        itemCount = zw->getOwnedWallCount();
      } else if (kind == DEPTH_OBJECTS) {
        // The list offers objects with the same depth as the one in use, so without a build
        // selection it is empty. drawPatternItem() has to pick by the same depth for its indices
        // to match this count.
        const int32_t inUse = gameScene(this) ? gameScene(this)->getBuildSelection() : -1;
        itemCount = inUse >= 0 ? zw->countKind32ObjectsOfDepth(zw->getObjectDepth(inUse)) : 0;
      } else {
        itemCount = zw->countKind15Objects();
      }
      columns = itemCount;
      rows = 1;
      itemWidth = 160;
      rowHeight = innerHeight;
      break;
  }
  // A strip scrolls by whole cards: the inner rectangle is one card wide, and card s is centred at
  // offset -s * itemWidth. Five cards of 160 give a range of 640, offsets from -640 to 0, and -320
  // for card 2. With one card the range is 0 and scrolling is off.
  if (horizontal) {
    innerWidth = itemWidth;
    innerX = outerX + ((outerWidth - itemWidth) >> 1);
    columns = ceilDiv(itemCount, std::max(rows, 1));
    int32_t s = std::max(selectedIndex, 0);
    const int32_t range = (columns - 1) * itemWidth;
    // An empty strip has columns 0 and so a negative range; the min keeps its lower bound at 0
    // instead of letting it rise above the upper one.
    float lower = static_cast<float>(std::min(0, -range));
    float upper = 0;
    if (kind == SAVE_SLOTS) {
      // The first and last slot are never the centred one.
      lower += static_cast<float>(itemWidth);
      upper = static_cast<float>(-itemWidth);
      if (s == 0) s = 1;
      if (s == columns - 1) s = columns - 2;
    }
    // The third argument is the page step, one card, which is why a page number maps directly to
    // an item index in onPageChanged() and previewFor().
    setHorizontalRange(lower, upper, static_cast<float>(itemWidth));
    setHorizontalScroll(range >= innerWidth);
    setHorizontalOffset(static_cast<float>(-(s * itemWidth)));
  } else {
    // Columns is 1 here, so there is a row per item. Ten rows of 40 in a height of 190 give
    // offsets from -210 to 0; content that fits gives 0 to 0 with scrolling off. Each fill returns
    // the list to its top.
    rows = ceilDiv(itemCount, columns);
    const int32_t content = rows * rowHeight;
    setVerticalRange(static_cast<float>(std::min(0, innerHeight - content)), 0.0f);
    setVerticalScroll(content > innerHeight);
    setVerticalOffset(0.0f);
  }
}

// Turns a point into an index by removing the inner origin and the scroll offset, then dividing by
// the item size. With rows of 40 and an offset of -60, a point 30 below innerY gives (30 + 60) /
// 40 = 2.25, so row 2. Points outside the panel or past the last item give -1, and so does a list
// whose item size is not set, which also keeps the division from meeting zero.
int32_t ListWidget::itemAt(int32_t px, int32_t py) const {
  if (!contains(px, py)) return -1;
  int32_t i;
  if (horizontal) {
    if (itemWidth <= 0) return -1;
    i = static_cast<int32_t>((static_cast<float>(px - innerX) - getHorizontalOffset()) / static_cast<float>(itemWidth));
  } else {
    if (rowHeight <= 0) return -1;
    i = static_cast<int32_t>((static_cast<float>(py - innerY) - getVerticalOffset()) / static_cast<float>(rowHeight));
  }
  return i >= 0 && i < itemCount ? i : -1;
}

// Moves the highlight without telling the scene. A strip is also scrolled to centre the item; a
// column stays where it is. A negative index clears the selection and leaves the scroll offset
// alone.
void ListWidget::setSelection(int32_t index) {
  selectedIndex = index;
  if (horizontal && index >= 0) setHorizontalOffset(static_cast<float>(-(index * itemWidth)));
}

// The flag given to open() switches off every kind at once. Among owned items just the recipes
// respond to a tap, and the index is checked there because it is used for a lookup. Lifetime
// wishes are refused here since scrolling to a card is what chooses it.
bool ListWidget::isSelectable(int32_t index) const {
  if (!selectable) return false;
  switch (kind) {
    case SAVE_SLOTS:
    case TRAITS:
    case KNOWN_PERSONS:
    case SHOP_STOCK:
    case FLOOR_PATTERNS:
    case WALL_PATTERNS:
    case DEPTH_OBJECTS:
    case KIND15_OBJECTS:
      return true;
    case OWNED_ITEMS:
      return simulation(this) && index >= 0 && index < itemCount && isRecipe(town(this), simulation(this)->getOwnedItemAt(index));
    default:
      return false;
  }
}

void ListWidget::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  // While a tapped item is still being shown, all input is dropped, scrolling included, so
  // selectedIndex stays the item that update() will report.
  if (select.state() == 1) return;
  ScrollPanel::handleEvent(type, data);
  if (type != 3 || data.length < 3) return;
  // Arrows are tested before items because they may lie over a card; without the early return one
  // tap would both turn the page and select.
  for (int32_t k = 0; k < 2; ++k) {
    const PageArrow& arrow = pageArrows[k];
    if (arrow.shown && hitCircle(data[1], data[2], arrow.x, arrow.y, kArrowHitRadius)) {
      turnPage(k == 0 ? -1 : 1);
      return;
    }
  }
  const int32_t i = itemAt(data[1], data[2]);
  if (i < 0 || !isSelectable(i)) return;
  if (tapSound != -1)
    if (Scene* s = getScene()) s->playSound(tapSound);
  // The tap is recorded here but not reported; state 1 starts the highlight that the drawing code
  // reads from select.tween().
  selectedIndex = i;
  setSelectState(1);
}

// Entry 0 is the previous arrow and entry 1 the next one. This sets where a tap counts; the list
// itself does not paint the arrow.
void ListWidget::showPageArrow(int32_t direction, int32_t x, int32_t y) {
  pageArrows[direction < 0 ? 0 : 1] = {true, x, y};
}

void ListWidget::setSelectState(int32_t s) { select.set(this, s); }

// Without a scene the selection stays in the list and nobody is told.
void ListWidget::reportSelection() {
  if (Scene* s = getScene()) s->onListItemSelected(selectedIndex);
}

void ListWidget::update(int32_t elapsedMs) {
  // Reporting waits for advance() to return true, so the scene hears of a tap after its highlight
  // and not from inside handleEvent().
  if (select.advance(this, elapsedMs)) reportSelection();
  ScrollPanel::update(elapsedMs);
}

// For these two kinds the centred card is the selected one. Offsets run from 0 downwards, hence
// the minus: with cards of 160, offset -320 is page -2 and index 2. A wish is reported at once
// because it cannot be tapped, whereas a save slot waits for its tap.
void ListWidget::onPageChanged(float /*oldPage*/, float /*newPage*/) {
  if (kind != SAVE_SLOTS && kind != LIFETIME_WISHES) return;
  selectedIndex = -pageIndex(getHorizontalOffset());
  if (kind == LIFETIME_WISHES) reportSelection();
}

// Maps a row to a goal so that fulfilled goals come first, then discovered open ones, then
// undiscovered ones. Take goals 0 to 4 as undiscovered, open, fulfilled, open, undiscovered: the
// totals are 1 fulfilled and 3 discovered, so row 0 is goal 2, row 1 goal 1 and row 2 goal 3.
// Gives -1 when the simulation or engine is missing or no goal fits.
int32_t ListWidget::dreamAt(int32_t row) const {
  ZibState* zs = simulation(this);
  AppEngine* app = engine(this);
  if (!zs || !app) return -1;
  const int32_t n = zs->getGoalCount();
  int32_t fulfilledTotal = 0, discoveredTotal = 0;
  for (int32_t g = 0; g < n; ++g) {
    if (!app->isDreamDiscovered(g)) continue;
    ++discoveredTotal;
    if (app->isDreamFulfilled(g)) ++fulfilledTotal;
  }
  int32_t fulfilled = 0, open = 0;
  for (int32_t g = 0; g < n; ++g) {
    if (!app->isDreamDiscovered(g)) {
      // Every row past the discovered ones gets the first undiscovered goal. They all show the
      // same placeholder text, so which of them it is makes no difference on screen.
      if (row >= discoveredTotal) return g;
    } else if (app->isDreamFulfilled(g)) {
      if (fulfilled++ == row) return g;
    } else {
      // Open goals are numbered from 0 after the fulfilled block, so fulfilledTotal is taken off
      // the row before comparing.
      if (row >= fulfilledTotal && open == row - fulfilledTotal) return g;
      ++open;
    }
  }
  return -1;
}

// False just for the tapped item while its tween is at or below 0.5, which makes its background
// blink. Other items, and the tapped one outside state 1, are shown.
bool ListWidget::blinkShows(int32_t index) const {
  return !(select.state() == 1 && index == selectedIndex) || select.tween().getValue() > 0.5f;
}

// ---- kind 8's previews

void ListWidget::remakePreviews() {
  ZibWorld* zw = town(this);
  const int32_t category = gameScene(this) ? gameScene(this)->getBuyCategory() : 0;
  for (int32_t k = 0; k < kPreviewCount; ++k) {
    // Each entry gets a new preview, replacing the one from the previous fill, so no model of an
    // earlier category remains. Previews beyond the item count stay without an object and are
    // marked -1, which previewFor() reads as free.
    previews[static_cast<size_t>(k)] = new ModelPreview();
    previews[static_cast<size_t>(k)]->setOwner(getScene());
    ModelPreview* p = previews[static_cast<size_t>(k)].get();
    if (zw && k < itemCount) {
      p->setObject(zw->getCatalogueObjectAt(k, category));
      p->getModel()->hideAccessoryNodes();
      previewItems[static_cast<size_t>(k)] = k;
    } else {
      previewItems[static_cast<size_t>(k)] = -1;
    }
  }
  // Page -1 lies before the first one, so the next miss in previewFor() sees a change of page and
  // works out the direction anew.
  lastPage = -1;
  lastDirection = 1;
}

ModelPreview* ListWidget::getPreview(int32_t k) const {
  return k >= 0 && k < static_cast<int32_t>(previews.size()) ? previews[static_cast<size_t>(k)].get() : nullptr;
}

int32_t ListWidget::getPreviewItem(int32_t k) const {
  return k >= 0 && k < static_cast<int32_t>(previewItems.size()) ? previewItems[static_cast<size_t>(k)] : -1;
}

// Finds the preview that holds an item, or loads the item into one that has scrolled out of reach.
// A hit returns at once and changes nothing; a miss frees distant previews and loads ahead in the
// scroll direction. The result is null when there is no pool or no preview could be freed, so
// callers must accept null.
ModelPreview* ListWidget::previewFor(int32_t item) {
  if (previews.empty()) return nullptr;
  for (size_t k = 0; k < previews.size(); ++k)
    if (previewItems[k] == item && previews[k]) return previews[k].get();
  const int32_t p = -pageIndex(getHorizontalOffset());
  // The direction changes only with the page, so several misses on one page load the same way; a
  // jump of several pages still counts as 1 or -1.
  if (p != lastPage) lastDirection = std::max(-1, std::min(1, p - lastPage));
  lastPage = p;
  const int32_t dir = lastDirection == 0 ? 1 : lastDirection;
  for (size_t k = 0; k < previews.size(); ++k) {
    const int32_t d = previewItems[k] - p;
    // Keeps up to three items ahead and one behind. On page 5 moving forward, items 4 to 8 stay
    // while 3 and 9 are freed; moving back, 2 to 6 stay. The item just behind is kept because it
    // still peeks in beside the centred card.
    const bool keep = (d * dir >= 0 || std::abs(d) < 2) && std::abs(d) < 4 && previewItems[k] != -1;
    if (!keep) previewItems[k] = -1;
  }
  ZibWorld* zw = town(this);
  const int32_t category = gameScene(this) ? gameScene(this)->getBuyCategory() : 0;
  ModelPreview* chosen = nullptr;
  int32_t next = item;
  // The first free preview takes the requested item and further ones take its neighbours in the
  // scroll direction, so the cards that come next are already loaded. Past either end of the list
  // the remaining previews stay free.
  for (size_t k = 0; k < previews.size(); ++k) {
    if (previewItems[k] != -1) continue;
    // Items that another preview keeps are not loaded twice.
    while (next >= 0 && next < itemCount &&
           std::find(previewItems.begin(), previewItems.end(), next) != previewItems.end())
      next += dir;
    if (next < 0 || next >= itemCount) break;
    if (!previews[k]) {
      previews[k] = new ModelPreview();
      previews[k]->setOwner(getScene());
    }
    previewItems[k] = next;
    if (zw) {
      previews[k]->setObject(zw->getCatalogueObjectAt(next, category));
      previews[k]->getModel()->hideAccessoryNodes();
    }
    if (next == item) chosen = previews[k].get();
    next += dir;
  }
  return chosen;
}

// ---- painting

void ListWidget::walkItems(midp::Graphics* g, UiRenderer* r, int32_t cx, int32_t cy, int32_t cw, int32_t ch) {
  // Offsets are cut to whole points here, so both passes place an item at the same position. With
  // r set this is the sprite pass, with g set the text pass.
  const int32_t startX = innerX + static_cast<int32_t>(getHorizontalOffset());
  int32_t px = startX;
  int32_t py = innerY + static_cast<int32_t>(getVerticalOffset());
  for (int32_t i = 0; i < itemCount; ++i) {
    // Strips need a true overlap with the area. Columns let one extra row through below it, and
    // the clip in paint() cuts that off.
    const bool visible = horizontal ? (cx < px + itemWidth && px < cx + cw)
                                    : (py > cy - rowHeight && py < cy + ch + rowHeight);
    if (visible) {
      drawItem(g, r, i, px, py, itemWidth, rowHeight);
      // A divider goes under each row but the last, in the sprite pass alone. It is stretched to
      // the row width; a sprite of width 0 keeps scale 1 instead of dividing by zero.
      if (r && columns == 1 && i < itemCount - 1 && kind != TRADE_LINES) {
        const float sw = r->getSpriteWidth(126);
        r->drawSprite(126, static_cast<float>(innerX + (innerWidth - 20) / 2), static_cast<float>(py + rowHeight),
                      1.0f, sw > 0 ? static_cast<float>(innerWidth - 20) / sw : 1.0f, 1.0f, 0.0f);
      }
    }
    // A strip has as many columns as items, so it stays on one line; a column has 1 and steps down
    // after each item.
    if ((i + 1) % std::max(columns, 1) == 0) {
      px = startX;
      py += rowHeight;
    } else {
      px += itemWidth;
    }
  }
}

void ListWidget::paint(midp::Graphics* g) {
  AppEngine* app = engine(this);
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  if (!g || !r) return;
  int32_t cx = outerX, cy = outerY, cw = outerWidth + extraClipWidth, ch = outerHeight;
  // On compact screens the culling area also respects the caller's clip, so hidden rows are
  // skipped. The width shrinks by what the left edge moved: outerX 100, width 300 and clip x 150
  // give 150 and 250, and the right edge stays at 400.
  if ((kind == SKILLS || kind == KNOWN_PERSONS) && SceneGame::isCompactScreen()) {
    cx = std::max(outerX, g->getClipX());
    cy = std::max(outerY, g->getClipY());
    cw = outerWidth - std::abs(cx - outerX);
    ch = outerHeight - std::abs(cy - outerY);
  }
  // The sprite pass runs with a null g, yet the relationship bar needs a Graphics for clipping;
  // this member carries it there and is reset before paint() ends.
  paintGraphics = g;
  walkItems(nullptr, r, cx, cy, cw, ch);
  const int32_t sx = g->getClipX(), sy = g->getClipY(), sw = g->getClipWidth(), sh = g->getClipHeight();
  g->clipRect(cx, cy, cw, ch);
  // The gathered sprites have to come out before the text walk, or the frames would cover the
  // words and models.
  r->render(g);
  // Wish cards that only peek in beside the centred one (the list narrower than three
  // cards) would show a letter or two of their words there, away from their card: their
  // words show only over the centred card's place.
  if (kind == LIFETIME_WISHES && cw < innerWidth + 2 * itemWidth) g->clipRect(innerX, cy, innerWidth, ch);
  textSlot = 0;
  walkItems(g, nullptr, cx, cy, cw, ch);
  // The caller's clip returns before the scroll bar is drawn, because with extraClipWidth set the
  // bar stands 6 points outside the list's clip.
  g->setClip(sx, sy, sw, sh);
  paintGraphics = nullptr;
  if (horizontal) return;
  // The bar stands at the list's right edge; rows that draw past the list's width (the trade
  // lines' values) keep it clear beyond what they draw.
  const int32_t barX = extraClipWidth > 0 ? innerX + innerWidth + extraClipWidth + 6 : innerX + innerWidth - 10;
  // The offset is negated into a distance scrolled from the top. The bar's sprites join the
  // renderer after the first render, so a second one is needed.
  drawScrollBar(r, -static_cast<int32_t>(getVerticalOffset()), innerHeight, rowHeight * rows, static_cast<float>(barX),
                static_cast<float>(innerY + innerHeight / 2), static_cast<float>(innerHeight));
  r->render(g);
}

// Called once per pass with exactly one of g and r set: r adds sprites, g draws text. A branch
// must not touch g in the sprite pass. Text needs the text manager, so the text pass stops without
// one, and the branches below rely on that.
void ListWidget::drawItem(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  midp::TextManager* tm = texts(this);
  if (g && !tm) return;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  switch (kind) {
    case SAVE_SLOTS:
      drawSlot(g, r, i, x, y, w, h);
      break;
    case LIFETIME_WISHES:
      if (!zs) return;
      if (r) {
        r->drawNineSlice(340, fx, fy, static_cast<float>(w), static_cast<float>(static_cast<int32_t>(0.65f * h)), 1.0f);
        r->drawSprite(181, fx + w / 2, fy + 50, 1.0f, 1.0f, 1.0f, 0.0f);
        const float sw = r->getSpriteWidth(127);
        r->drawSprite(127, fx + w / 2, fy + 115, 1.0f, sw > 0 ? w / sw : 1.0f, 1.0f, 0.0f);
      } else {
        tm->drawText(g, zs->getLifetimeWishNameId(i), 4, x + w / 2, y + 96, 18);
        tm->drawTextWrapped(g, 0, zs->getLifetimeWishDescId(i), 4, w - 12, x + w / 2, y + 148, 18);
      }
      break;
    case TRAITS: {
      if (!zs) return;
      const float icx = fx + h / 2 - 5, icy = fy + h / 2;
      if (r) {
        // The growing sprite appears during the tap highlight when traitTapOutcome is 0, with the
        // tween value as its scale; it is added first so that sprite 114 lies over it.
        if (select.state() == 1 && i == selectedIndex && traitTapOutcome == 0) {
          const float t = select.tween().getValue();
          r->drawSprite(171, icx, icy, 1.0f, t, t, 0.0f);
        }
        if (zs->findTrait(0, i) != -1) r->drawSprite(114, icx, icy, 1.0f, 1.0f, 1.0f, 0.0f);
      } else {
        tm->drawTextWrapped(g, 0, zs->getTraitNameId(i), 4, w - 35, x + 35, y + h / 2, 16);
      }
      break;
    }
    case DREAMS: {
      const int32_t goal = dreamAt(i);
      // A row that no goal matches draws nothing (and is never hit: dreams are not selectable).
      if (goal < 0 || !zs) return;
      // No null check is needed: dreamAt() gives -1 without an engine, and that case has already
      // returned.
      AppEngine* app = engine(this);
      const bool discovered = app->isDreamDiscovered(goal);
      if (r) {
        r->drawSprite(135, fx + 30, fy + h / 2, 1.0f, 1.0f, 1.0f, 0.0f);
        if (discovered && app->isDreamFulfilled(goal)) r->drawSprite(134, fx + 30, fy + h / 2, 1.0f, 1.0f, 1.0f, 0.0f);
      } else {
        tm->drawTextWrapped(g, nextTextSlot(), discovered ? zs->getGoalNameId(goal) : 2640, 3, innerWidth - 110,
                            x + 55, y + h / 2 + 1, 17);
      }
      break;
    }
    case SKILLS: {
      if (!zs) return;
      // The row is split into name, bar and value. With x 0, w 310 and a widest name of 90, the
      // name starts at 32, the bar at 134 and the value at 298, which leaves the bar 298 - 12 -
      // 134 = 152 wide.
      const int32_t nameX = x + 32, midY = y + h / 2 + 1, right = x + w - 12;
      const int32_t barLeft = nameX + widestName + 12;
      const int32_t barWidth = right - 12 - barLeft;
      const float barCentre = barLeft + barWidth / 2.0f;
      if (r) {
        r->drawThreeSlice(202, 203, 204, barCentre, static_cast<float>(midY - 9), static_cast<float>(barWidth), 1.0f);
        // Both end caps are counted as the shortest fill, so an empty bar still draws whole caps.
        // Points are 16.16 with 5 as full: 2.5 points give f = 0.5, and with caps of 12 in a bar
        // of 152 the fill is 12 + 0.5 * 140 = 82.
        const float c = static_cast<float>(static_cast<int32_t>(r->getSpriteWidth(199) + r->getSpriteWidth(201)));
        const float f = static_cast<float>(zs->getSkillPoints(i)) / (5.0f * 65536.0f);
        const float fw = c + f * (barWidth - c);
        r->drawThreeSlice(199, 200, 201, barLeft + fw / 2, static_cast<float>(midY - 9), fw, 1.0f);
        r->drawThreeSlice(205, 206, 207, barCentre, static_cast<float>(midY + 9), static_cast<float>(barWidth), 1.0f);
      } else {
        tm->drawText(g, zs->getSkillNameId(i), 3, nameX, midY, 17);
        // The append calls write into the buffer that nextBuffer() handed out last, so they must
        // follow it directly. The shift drops the fraction, so 2.5 points read as 2.
        midp::StringBuffer* b = tm->nextBuffer();
        tm->appendInt(zs->getSkillPoints(i) >> 16);
        tm->drawStringBuffer(g, b, 3, right, midY, 17);
        tm->drawText(g, zs->getSkillRankNameId(i), 3, static_cast<int32_t>(barCentre), midY + 9, 18);
      }
      break;
    }
    case OWNED_ITEMS:
    case SHOP_STOCK:
      drawItemRow(g, r, i, x, y, w, h);
      break;
    case KNOWN_PERSONS: {
      if (!zs) return;
      const int32_t p = zs->getKnownZibAt(i);
      const int32_t rel = zs->getRelationship(p);
      const int32_t barX = x + w / 2 + 20, midY = y + h / 2;
      if (r) {
        // The background is three pieces, left and right of the bar and a lower strip behind its
        // 150 points, and all of them vanish together in a blink. The arrow sprite and the bar
        // stay.
        if (blinkShows(i)) {
          r->drawNineSlice(224, fx, fy + 1, static_cast<float>(barX - x - 75), static_cast<float>(h - 2), 1.0f);
          r->drawNineSlice(224, static_cast<float>(barX + 75), fy + 1, static_cast<float>(x + w - (barX + 75)),
                           static_cast<float>(h - 2), 1.0f);
          r->drawSpriteRect(228, static_cast<float>(barX - 75), fy + 8, 150, static_cast<float>(h - 16), 1.0f, 0.0f);
        }
        r->drawSprite(180, static_cast<float>(x + w - 35), static_cast<float>(midY), 1.0f, 1.0f, 1.0f, 0.0f);
        InfoPanel::drawRelationshipBar(paintGraphics, r, barX, midY, 150, rel, 65536, false);
      } else {
        tm->drawText(g, zs->getZibNameId(p), 4, x + 20, midY, 17);
        InfoPanel::drawRelationshipBar(g, nullptr, barX, midY, 150, rel, 65536, false);
      }
      break;
    }
    case BUY_CATALOGUE:
      drawCatalogueItem(g, r, i, x, y, w);
      break;
    case TRADE_LINES: {
      // Trade lines have no sprites, so the sprite pass ends here.
      if (!g || !town(this) || !gameScene(this)) return;
      ZibWorld* zw = town(this);
      const int32_t item = gameScene(this)->getTradeItem(i), n = gameScene(this)->getTradeCount(i);
      if (item < 0) return;
      // The distance between the count at x + w - 30 and the total at x + w + 20. As w is the
      // inner width less 20, the total is placed at the inner right edge, and extraClipWidth has
      // to make room for it.
      valueColumnOffset = 50;
      tm->drawText(g, zw->getItemNameId(item), 3, x, y, 9);
      midp::StringBuffer* b = tm->nextBuffer();
      tm->appendText(2819);
      tm->appendInt(n);
      tm->drawStringBuffer(g, b, 3, x + w - 30, y, 9);
      b = tm->nextBuffer();
      // The sign of the count picks the price: 3 at a buy price of 10 gives 30, while -3 uses the
      // sell price, and at 6 gives -18.
      tm->appendInt(n * (n >= 1 ? zw->getItemBuyPrice(item) : zw->getItemSellPrice(item)));
      tm->drawStringBuffer(g, b, 3, x + w + 20, y, 9);
      break;
    }
    default:
      drawPatternItem(g, r, i, x, y, w, h);
      break;
  }
}

// Both passes work out the same layout from the bottom of the card upwards, so the text manager is
// needed even for sprites, as font heights set the picture's centre.
void ListWidget::drawSlot(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h) {
  AppEngine* app = engine(this);
  midp::TextManager* tm = texts(this);
  if (!app || !tm) return;
  const bool used = app->isSlotUsed(i);
  // The list may stand in a scene other than the menu; then the engine's menu scene supplies the
  // pick state and the preview.
  SceneMenu* menu = dynamic_cast<SceneMenu*>(getScene());
  if (!menu) menu = app->getSceneMenu();
  const bool restricted = menu && menu->isSlotPickState();
  // An empty slot that the pick state does not offer is faded to 0.2 and gets neither highlight
  // nor text.
  const bool hidden = !used && restricted;
  const float alpha = hidden ? 0.2f : 1.0f;
  // A used game known this run shows its day and money under the name.
  const AppEngine::SlotSummary summary = app->getSlotSummary(i);
  const bool details = used && summary.day >= 0;
  // With a card 200 high and fonts of 12 and 16, the details stand at 180 and the name at 164;
  // without details the name moves down to 174.
  const int32_t detailsY = y + h - 8 - tm->getFontHeight(3);
  const int32_t nameY = details ? detailsY - tm->getFontHeight(4) : y + h - 10 - tm->getFontHeight(4);
  const int32_t centreX = x + w / 2;
  const int32_t midY = y + (nameY - y) / 2;
  if (r) {
    r->drawNineSlice(340, static_cast<float>(x), static_cast<float>(y + 1), static_cast<float>(w),
                     static_cast<float>(h), alpha);
    r->drawSprite(used ? 403 : 402, static_cast<float>(centreX), static_cast<float>(midY), alpha, 1.0f, 1.0f, 0.0f);
    if (select.state() == 1 && i == selectedIndex && !hidden)
      r->drawNineSlice(kSlotHighlight, static_cast<float>(x), static_cast<float>(y + 1),
                       static_cast<float>(w), static_cast<float>(h), select.tween().getValue());
    return;
  }
  // A used card shows the picture inside its frame above the name: every used card shows the
  // same preview, so the name is what tells one saved game from another.
  if (used) paintPreview(g, menu ? menu->getSlotPreview() : nullptr, x + 6, y + 6, w - 12, nameY - y - 8);
  if (hidden) return;
  midp::String* name = app->getSlotName(i);
  if (name && name->length() > 0)
    tm->drawString(g, name, 4, centreX, nameY, 10);
  else if (!used)
    tm->drawText(g, 2077, 4, centreX, nameY, 10);
  if (!details) return;
  // Days are stored from 0 and shown from 1. The number becomes a string of its own before the
  // next buffer is taken, because appendCString() and formatMoney() write to the latest buffer,
  // which by then must be the line.
  midp::StringBuffer* number = tm->nextBuffer();
  tm->appendInt(summary.day + 1);
  midp::ReferenceCountedPointer<midp::String> day(number->toString());
  midp::ReferenceCountedPointer<midp::String> dayText(tm->format1(tm->getString(kTextSlotDay), day.get()));
  midp::StringBuffer* line = tm->nextBuffer();
  line->append(dayText.get());
  tm->appendCString("   ");
  tm->formatMoney(summary.money);
  tm->drawStringBuffer(g, line, 3, centreX, detailsY, 10);
}

void ListWidget::drawItemRow(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w,
                             int32_t h) {
  ZibState* zs = simulation(this);
  ZibWorld* zw = town(this);
  midp::TextManager* tm = texts(this);
  if (!zs || !zw) return;
  // An index without an item, or a shop list without a game scene, gives -1 and draws nothing.
  // Past this check a shop row can rely on gameScene() not being null.
  const int32_t item = kind == OWNED_ITEMS ? zs->getOwnedItemAt(i) : (gameScene(this) ? gameScene(this)->getShopItem(i) : -1);
  if (item < 0) return;
  const bool recipeRow = kind == OWNED_ITEMS && isRecipe(zw, item);
  const float midY = static_cast<float>(y + h / 2);
  if (r) {
    if (kind == SHOP_STOCK && i == selectedIndex)
      r->drawNineSlice(224, static_cast<float>(x + 4), static_cast<float>(y + 2), static_cast<float>(w),
                       static_cast<float>(h - 4), 1.0f);
    if (recipeRow) {
      if (blinkShows(i)) {
        r->drawNineSlice(224, static_cast<float>(x + 4), static_cast<float>(y + 3), static_cast<float>(w),
                         static_cast<float>(h - 4), 1.0f);
        const int32_t recipe = zw->getRecipeOfItem(item);
        const int32_t n = recipe >= 0 ? zw->getRecipeIngredientCount(recipe) : 0;
        float ix = static_cast<float>(x + w / 2 + 20), iy = midY;
        // Five or more ingredients need a second line, so the first is raised by half a text line
        // to keep the pair near the row's middle.
        if (n >= 5) iy -= tm ? tm->getFontHeight(3) / 2.0f : 0.0f;
        const float startX = ix;
        for (int32_t k = 0; k < n; ++k) {
          const int32_t ing = zw->getRecipeIngredient(recipe, k);
          const int32_t icon = zw->getItemIconId(ing);
          // The line breaks once, after four icons: six ingredients stand as four and two. Icons
          // are drawn at half scale, which is why the steps use half their size.
          if (k == 4) {
            ix = startX;
            iy += r->getSpriteHeight(icon) / 2 - 2;
          }
          // An ingredient that the player has none of is faded to 0.4.
          r->drawSprite(icon, ix, iy, zs->getItemCount(ing) < 1 ? 0.4f : 1.0f, 0.5f, 0.5f, 0.0f);
          ix += r->getSpriteWidth(icon) / 2;
        }
      }
      r->drawSprite(180, static_cast<float>(x + w - 35), midY, 1.0f, 1.0f, 1.0f, 0.0f);
    }
    r->drawSprite(zw->getItemIconId(item), static_cast<float>(x + 21), midY, 1.0f, 1.0f, 1.0f, 0.0f);
    return;
  }
  tm->drawTextWrapped(g, 0, zw->getItemNameId(item), 3, kind == SHOP_STOCK ? w / 2 : 120, x + 46, y + h / 2, 17);
  // Other rows show a count against the item's maximum: the owned count, or the wanted count in
  // the shop. A recipe row has its ingredients in that space.
  if (!recipeRow) {
    midp::StringBuffer* b = tm->nextBuffer();
    tm->appendInt(kind == OWNED_ITEMS ? zs->getItemCount(item) : gameScene(this)->getShopWantedCount(i));
    tm->appendText(2051);
    tm->appendInt(zw->getItemMaxCount(item));
    tm->drawStringBuffer(g, b, 3, x + w - 15, y + h / 2, 20);
  }
  drawPackTag(g, zw->getItemPack(item), x + w - 50, y + 20);
}

// Draws nothing without a preview. The clip is read before the matrix is popped and set again
// after it is pushed back, so both happen in the same coordinates. The transform test is stored
// because popping changes the scale it reads.
void ListWidget::paintPreview(midp::Graphics* g, ModelPreview* preview, int32_t x, int32_t y, int32_t w,
                              int32_t h) {
  midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance();
  if (!preview || !sa) return;
  const int32_t cx = g->getClipX(), cy = g->getClipY(), cw = g->getClipWidth(), ch = g->getClipHeight();
  // The model is drawn in device pixels, outside the interface's transform (the scale is 1
  // outside it, and where it is 1 the transform changes nothing).
  const bool inTransform = sa->getCurrentScale() != 1.0f;
  if (inTransform) sa->popMatrix();
  preview->paint(g, sa->scaleX(x), sa->scaleY(y), sa->scale(w), sa->scale(h));
  if (inTransform) sa->pushMatrix();
  g->setClip(cx, cy, cw, ch);
}

void ListWidget::drawCatalogueItem(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w) {
  ZibWorld* zw = town(this);
  midp::TextManager* tm = texts(this);
  if (!zw || !gameScene(this)) return;
  const int32_t o = zw->getCatalogueObjectAt(i, gameScene(this)->getBuyCategory());
  if (o < 0) return;
  const bool unlocked = zw->isObjectUnlocked(o);
  // The sprite pass draws the frame, and for a locked object sprite 320 where the model would be.
  if (r) {
    r->drawNineSlice(340, static_cast<float>(x), static_cast<float>(y), 173, 195, 1.0f);
    if (!unlocked) r->drawSprite(320, static_cast<float>(x + 86), static_cast<float>(y + 70), 1.0f, 1.0f, 1.0f, 0.0f);
    return;
  }
  // An item that no preview could be freed for is drawn without one.
  if (unlocked) paintPreview(g, previewFor(i), x + 5, y + 25, 153, 130);
  tm->drawTextWrapped(g, nextTextSlot(), zw->getObjectNameId(o), 4, 163, x + 86, y + 135, 10);
  midp::StringBuffer* b = tm->nextBuffer();
  tm->formatMoney(zw->getObjectPrice(o));
  tm->drawStringBuffer(g, b, 4, x + 86, y + 185, 34);
  drawPackTag(g, zw->getObjectPack(o), x + w - 27, y + 21);
}

void ListWidget::drawPatternItem(midp::Graphics* g, UiRenderer* r, int32_t i, int32_t x, int32_t y, int32_t w,
                                 int32_t h) {
  ZibWorld* zw = town(this);
  midp::TextManager* tm = texts(this);
  if (!zw) return;
  if (r) {
    r->drawNineSlice(i == selectedIndex ? 349 : 331, static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(w), static_cast<float>(h), 1.0f);
    return;
  }
  // Build objects keep the defaults, price 0 and pack -1; floor and wall patterns replace both.
  int32_t shown = -1, nameId = 0, price = 0, pack = -1;
  if (kind == FLOOR_PATTERNS) {
    shown = zw->getOwnedFloorAt(i);
    nameId = zw->getFloorNameId(shown);
    pack = zw->getOwnedFloorPack(shown);
    price = 50;
  } else if (kind == WALL_PATTERNS) {
    shown = zw->getOwnedWallAt(i);
    nameId = zw->getWallNameId(shown);
    pack = zw->getOwnedWallPack(shown);
    price = 50;
  } else {
    const int32_t inUse = gameScene(this) ? gameScene(this)->getBuildSelection() : -1;
    // Uses the depth that fill() counted with, so index i refers to the same set of objects.
    shown = kind == DEPTH_OBJECTS ? zw->getKind32ObjectOfDepth(i, inUse >= 0 ? zw->getObjectDepth(inUse) : 0)
                                  : zw->getKind15Object(i);
    nameId = zw->getObjectNameId(shown);
  }
  // The pattern or object in use shows text 2812 in place of its price. This is separate from the
  // frame above, which follows the list's own selection.
  const bool inUse = gameScene(this) && shown == gameScene(this)->getBuildSelection();
  tm->drawTextWrapped(g, nextTextSlot(), nameId, 4, w - 25, x + w / 2, y + (h - tm->getFontHeight(4)) / 2, 18);
  const int32_t ly = y + h - tm->getFontHeight(3);
  if (inUse) {
    tm->drawText(g, 2812, 3, x + w / 2, ly, 18);
  } else {
    midp::StringBuffer* b = tm->nextBuffer();
    tm->formatMoney(price);
    tm->drawStringBuffer(g, b, 3, x + w / 2, ly, 18);
  }
  drawPackTag(g, pack, x + w - 12, y + 42);
}
