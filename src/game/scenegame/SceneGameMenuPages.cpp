// The in-game menu's pages (game state 7): what each page brings on entry, its input and
// its picture — the main page, the six buy categories, the catalogue, the placement
// markers, the price and upgrade dialogs, the decoration strip and the back button the
// HUD's top row carries on the map pages; and the two list rows the dialogs' layouts use.
//
// Taps reach this state in logical points (the scene's pointer mapping); the map's picks
// and ground casts are made in device pixels, so map taps are mapped back first.
#include <algorithm>

#include "game/assets/TextManager.h"
#include "game/life/MapObject.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/ListWidget.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

namespace {

// Single bits, so a handler can test several keys at once, as in kPageNo | kPageBack.
constexpr int32_t kPageBack = 2, kPageOk = 4, kPageYes = 32, kPageNo = 64;
constexpr int32_t kMapBackButton = 0x80000;
// The category and catalogue pages are laid out for this size and centred in the canvas: a canvas
// 568 wide leaves the category page a margin of (568 - 480) / 2 = 44 on each side.
constexpr int32_t kPageLogicalWidth = 480, kPageLogicalHeight = 320;
constexpr int32_t kCategoryCount = 6;

float fl(int32_t v) { return static_cast<float>(v); }

// Logical point to device pixels (identity without a screen adapter).
void toDevice(int32_t& x, int32_t& y) {
  // Both coordinates are changed in place, so callers copy the event's values into locals first.
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) screen->logicalToDevice(x, y);
}

int32_t pageAlignX(int32_t v) {
  midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  return s ? s->alignX(v, 2) : v;
}
int32_t pageAlignY(int32_t v) {
  midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  return s ? s->alignY(v, 2, 0) : v;
}

// Runtime text -9 holding an amount of money.
void setMoneyText(midp::TextManager* tm, int32_t amount) {
  // nextBuffer must come before formatMoney, which is given no buffer and writes into the one just
  // taken. That buffer then becomes text -9, which the dialogs name in a string slot.
  if (!tm) return;
  midp::StringBuffer* b = tm->nextBuffer();
  tm->formatMoney(amount);
  tm->setDynamicString(-9, b);
}

// The drawing of a page runs inside the user-interface transform, as the HUD's does.
struct UiTransform {
  // The adapter is looked up once, so the pop goes to the same object as the push. The destructor
  // does the pop, which keeps the matrix stack balanced on the painters' early returns as well.
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  UiTransform() {
    if (screen) screen->pushMatrix();
  }
  ~UiTransform() {
    if (screen) screen->popMatrix();
  }
};

}  // namespace

// ---- entry actions ---------------------------------------------------------------------

void SceneGame::enterMenuPageContent(int32_t page, int32_t oldPage) {
  // Runs the entry action of a page; oldPage lets a page tell a fresh visit from a return. The
  // name of the selected type is worked out up front and is -1 when there is no world or
  // buildSelection is out of range. Pages without a case need nothing on entry.
  ZibWorld* world = mapWorld();
  // buildSelection is range-checked because it does not always hold an object type:
  // enterPatternPage stores a pattern in it.
  const bool typeKnown = world && buildSelection >= 0 && buildSelection < world->getObjectTypeCount();
  const int32_t typeName = typeKnown ? world->getObjectNameId(buildSelection) : -1;
  switch (page) {
    case 2:
      // Back from a message or the markers the list stays where the player left it.
      if (oldPage != 3 && oldPage != 4 && oldPage != 6 && oldPage != 7 && oldPage != 8)
        if (ListWidget* list = getList(ListWidget::BUY_CATALOGUE)) list->fill(-1);
      break;
    case 5:
      Scene::showConfirmCentered(2867, typeName);
      break;
    case 7:
      Scene::showMessage(2865, typeName);
      break;
    case 8:
      Scene::showMessage(2866, typeName);
      break;
    // The sale asks about the chosen object itself, not about buildSelection, so the name comes
    // from chosenObject.
    case 9:
      Scene::showConfirmCentered(2868, chosenObject ? chosenObject->getNameTextId() : -1);
      break;
    case 12:
      // The moved object leaves its footprint; the markers offer every other place and
      // its own.
      if (chosenObject && world) {
        // The type has to be stored before the markers are made from it, and the object has to be
        // off the map by then. Backing out of this page therefore goes through cancelMove in
        // onObjectChoiceInput.
        buildSelection = chosenObject->getType();
        chosenObject->setOnMap(false);
        chosenObject->hide();
        world->createPlacementMarkers(buildSelection);
      }
      break;
    case 14:
      // The catalogue's back key leads here from page 2; that return is not counted as another
      // visit to the screen.
      if (oldPage != 2) trackScreen("build mode");
      break;
    case 16:
    case 17:
      enterPatternPage(page);
      break;
    case 18:
      followObject(chosenObject.get());
      break;
    default:
      break;
  }
}

// Prepares the floor list (page 16) or the wall list (page 17): the camera frames decorationRoom,
// the preview is reset to the pattern in use and the list is filled. Without a world nothing
// changes; without the room only the camera move is left out.
void SceneGame::enterPatternPage(int32_t page) {
  ZibWorld* world = mapWorld();
  if (!world) return;
  if (Room* room = world->getRoom(decorationRoom)) {
    // The room's getHeight is its depth on the ground, hence its use for the z axis.
    const int32_t w = room->getWidth(), d = room->getHeight();
    // The tile centres are 16.16 fixed point, so dividing by 65536 gives world units. The halving
    // is an integer one: a room at 10 that is 5 wide is centred on tile 12.
    const float x = fl(ZibWorld::tileCenterX(room->getX() + w / 2)) / 65536.0f;
    const float z = fl(ZibWorld::tileCenterY(room->getY() + d / 2)) / 65536.0f;
    // The framing value grows with the longer side and is capped: a 6 by 4 room gives 300 + 30 * 6
    // = 480, and from 15 tiles on it stays at 750.
    frameCameraOn(x, z, fl(std::clamp(300 + 30 * std::max(w, d), 200, 750)));
  }
  // The list marks the room's own pattern as the one in use.
  previewedPattern = decorationPattern;
  // With the preview equal to decorationPattern, leaving the list at once counts as no change in
  // onPatternListInput and costs nothing.
  buildSelection = decorationPattern;
  // The lists are filled by row, not by pattern number, so the pattern in use is first looked up
  // among the owned floors or walls.
  const bool floor = page == 16;
  if (ListWidget* list = getList(floor ? ListWidget::FLOOR_PATTERNS : ListWidget::WALL_PATTERNS))
    list->fill(floor ? world->findOwnedFloor(decorationPattern) : world->findOwnedWall(decorationPattern));
}

// ---- input -----------------------------------------------------------------------------

void SceneGame::onMenuMapInput(int32_t type, const midp::array<int32_t>& data) {
  // The back key is tested before anything else; otherwise it would be handed to onMapGesture with
  // the other events that are not taps.
  if (isKeyEvent(type, data, kMapBackButton)) {
    setMenuPage(13);
    return;
  }
  if (type != EVENT_TAP) {
    onMapGesture(type, data);
    return;
  }
  // Only taps are held back by a modal widget; gestures have already been passed on above. The
  // length test guards the reads of data[1] and data[2].
  if (getModalWidget() || data.length < 3) return;
  if (menuPage == 15) {
    chooseDecorationRoom(data[1], data[2]);
    return;
  }
  int32_t x = data[1], y = data[2];
  toDevice(x, y);
  onMapTap(x, y);
}

// Back returns to the build page, and a tap on a row chooses that object. Events of other types
// are ignored here.
void SceneGame::onCataloguePageInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, kPageBack)) {
    setMenuPage(14);
    return;
  }
  if (type != EVENT_TAP || data.length < 3) return;
  ListWidget* list = getList(ListWidget::BUY_CATALOGUE);
  if (!list) return;
  // The row is checked against both ends, so a tap that hits no row chooses nothing.
  const int32_t row = list->itemAt(data[1], data[2]);
  if (row >= 0 && row < list->getItemCount()) chooseCatalogueObject(row);
}

// Serves both ways of picking a marker: placing a new object (page 4) and moving an existing one
// (page 12). Both end in chooseMarker; they differ in what the back key has to undo.
void SceneGame::onObjectChoiceInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, kMapBackButton)) {
    // The markers go in either case. A move must also be cancelled, because entering page 12 took
    // the object off the map; it then returns to page 1. A purchase returns to the catalogue,
    // which keeps its position when entered from page 4.
    removePlacementMarkers();
    if (menuPage == 12) {
      cancelMove();
      setMenuPage(1);
    } else {
      setMenuPage(2);
    }
    return;
  }
  if (type != EVENT_TAP) {
    onMapGesture(type, data);
    return;
  }
  ZibWorld* world = mapWorld();
  if (!world || data.length < 3 || getModalWidget()) return;
  int32_t x = data[1], y = data[2];
  toDevice(x, y);
  // The pick is given the distance of the nearest room under the same device point, so both calls
  // must use the converted x and y. When nothing is picked the page simply stays.
  if (MapObject* picked = pickObjectAt(x, y, world->getNearestRoomDistance(x, y))) chooseMarker(picked);
}

// Refusing the price leads back to the markers on page 4, not to the catalogue, so another place
// can be tried for the same object.
void SceneGame::onBuyConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, kPageYes))
    buyObjectAtMarker();
  else if (isKeyEvent(type, data, kPageNo | kPageBack))
    setMenuPage(4);
}

// Refusing the sale drops chosenObject before leaving, so the object is no longer held as the
// choice once page 1 is back.
void SceneGame::onSellConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, kPageYes)) {
    sellChosenObject();
  } else if (isKeyEvent(type, data, kPageNo | kPageBack)) {
    chosenObject = nullptr;
    setMenuPage(1);
  }
}

// Yes has an effect on page 10 only. On whatever page this handler serves, No, Ok and Back all
// lead to page 0.
void SceneGame::onUpgradeConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  if (menuPage == 10 && isKeyEvent(type, data, kPageYes))
    confirmHomeUpgrade();
  else if (isKeyEvent(type, data, kPageNo | kPageOk | kPageBack))
    setMenuPage(0);
}

// Hit-tests the cells that paintCategoryPage laid out. The hit only selects the category and
// starts the blink; the page is not changed here.
void SceneGame::onCategoryPageInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, kPageBack)) {
    setMenuPage(13);
    return;
  }
  // Taps are ignored while the chosen cell blinks, so a second tap cannot change the category
  // during that time.
  if (type != EVENT_TAP || data.length < 3 || categoryBlinkMs > 0) return;
  const int32_t cw = categoryGrid[2], ch = categoryGrid[3];
  if (cw <= 0 || ch <= 0) return;  // not painted yet: no cell to hit
  // Three cells to a row, with gaps of 2 across and 5 down. Cell 4 is column 1, row 1, at
  // categoryGrid[0] + cw + 2 and categoryGrid[1] + ch + 5. The painter uses the same formula, so
  // the two must change together.
  for (int32_t k = 0; k < kCategoryCount; ++k) {
    const int32_t x = categoryGrid[0] + (k % 3) * (cw + 2), y = categoryGrid[1] + (k / 3) * (ch + 5);
    // The right and lower edges are excluded, so a tap in the gap between two cells selects
    // neither.
    if (data[1] >= x && data[1] < x + cw && data[2] >= y && data[2] < y + ch) {
      setBuyCategory(k);
      categoryBlinkMs = 1000;
      playSound(21);
      return;
    }
  }
}

void SceneGame::onPatternListInput(int32_t type, const midp::array<int32_t>& data) {
  // A selection in the list arrives as a key event with the row in data[2], which is why the
  // length is checked before the bit is tested.
  if (type == EVENT_KEY && data.length >= 3 && (data[0] & KEY_LIST_SELECTION)) {
    previewPattern(data[2]);
  } else if (isKeyEvent(type, data, kPageYes)) {
    ZibState* sim = getSimulation();
    // An unchanged pattern goes straight back to page 15 without a price. Otherwise 50 is needed:
    // with 50 on the floor page the price question 19 follows, with 49 page 21; the wall page
    // leads to 20 and 22. The same 50 is the default amount in paintPriceDialog.
    if (previewedPattern == decorationPattern)
      setMenuPage(15);
    else if (sim && sim->getMoney() >= 50)
      setMenuPage(menuPage == 16 ? 19 : 20);
    else
      setMenuPage(menuPage == 16 ? 21 : 22);
  }
}

void SceneGame::onPatternConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  // Yes counts only on the two price questions. No and Ok both undo the preview through
  // restoreRoomPattern, so a pattern that was not bought does not stay in the room.
  if ((menuPage == 19 || menuPage == 20) && isKeyEvent(type, data, kPageYes))
    confirmPattern();
  else if (isKeyEvent(type, data, kPageNo | kPageOk))
    restoreRoomPattern();
}

// ---- painters --------------------------------------------------------------------------

void SceneGame::paintMenuBackButton(midp::Graphics* g, UiRenderer* r) {
  // Draws the back button with its caption bar on six of the pages, and nothing while the action
  // menu is open.
  const int32_t page = menuPage;
  if (isActionMenuOpen() || !(page == 1 || page == 4 || page == 12 || page == 15 || page == 16 || page == 17))
    return;
  int32_t label = 2162, bit = kMapBackButton;
  // On the pattern pages this button sends kPageYes, so leaving the list runs the change and price
  // test in onPatternListInput. On the other pages kMapBackButton goes to the map or object choice
  // handler.
  if (page == 16 || page == 17) label = 2066, bit = kPageYes;
  if (page == 12) label = 2411;
  if (page == 4) label = 2862;
  midp::TextManager* tm = getTextManager();
  const int32_t x = pageAlignX(32), y = pageAlignY(32);
  // The bar starts under the middle of the round button, so 60 is added for the button and the
  // margins. A caption 100 wide gives a bar of 160, with the text centred at x + 85, 5 right of
  // the bar's middle.
  const int32_t w = (tm ? tm->getTextWidth(label, 4) : 0) + 60;
  r->drawThreeSlice(359, 360, 361, fl(x + w / 2), fl(y + 3), fl(w), 1.0f);
  r->drawSprite(330, fl(x), fl(y), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* b = getButton(bit)) b->paint(r, x, y, popupShowing ? 0 : 1);
  // The queued sprites are flushed before the text is drawn straight to g; the other way round the
  // bar would cover its caption.
  r->render(g);
  if (g && tm) tm->drawText(g, label, 4, x + w / 2 + 5, y + 3, 18);
}

// Paints the play view, dims it and puts the centred panel with three or four buttons on top.
// While a popup is showing only the play view is painted.
void SceneGame::paintMenuMainPage(midp::Graphics* g) {
  paintPlayView(g);
  if (popupShowing) return;
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  ZibWorld* world = mapWorld();
  if (!r) return;
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  UiTransform t;
  // A house without a further upgrade price has no upgrade entry: the panel shrinks from 390 to
  // 320 and the fourth button is left out.
  const bool upgrade = world && world->getHouseUpgradeCost() > 0;
  const int32_t p = upgrade ? 390 : 320;
  mainPageWidth = p;
  const int32_t x = (getCanvasWidth() - p) / 2, y = (getCanvasHeight() - 240) / 2;
  const int32_t c = x + p / 2;
  r->drawNineSlice(87, fl(x), fl(y), fl(p), 240.0f, 1.0f);
  r->drawSprite(330, fl(x + 9), fl(y + 22), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* b = getButton(kPageOk)) b->paint(r, x + 9, y + 22, 1);
  const float separator = r->getSpriteWidth(127);
  // The line is stretched to nine tenths of the panel, 351 for a panel of 390, by dividing by the
  // sprite's own width; the test above it keeps a zero width out of the division.
  if (separator > 0) r->drawSprite(127, fl(c), fl(y + 70), 1.0f, 0.9f * fl(p) / separator, 1.0f, 0.0f);
  struct Entry {
    int32_t bit, dx, caption;
  };
  // Offsets from the panel's middle, 90 apart in both tables and symmetric about it. On a canvas
  // 480 wide, c is 240 and the four buttons stand at 105, 195, 285 and 375.
  const Entry withUpgrade[] = {{0x10000, -135, 2851}, {0x20000, -45, 2852}, {0x8000, 45, 2850}, {0x40000, 135, 2853}};
  const Entry without[] = {{0x10000, -90, 2851}, {0x20000, 0, 2852}, {0x8000, 90, 2850}};
  const Entry* entries = upgrade ? withUpgrade : without;
  const int32_t n = upgrade ? 4 : 3;
  for (int32_t i = 0; i < n; ++i)
    if (Button* b = getButton(entries[i].bit)) b->paint(r, c + entries[i].dx, y + 120, 1);
  r->render(g);
  if (!g || !tm) return;
  tm->drawText(g, 2849, 6, c, y + 40, 18);
  for (int32_t i = 0; i < n; ++i) tm->drawTextWrapped(g, 10 + i, entries[i].caption, 3, 81, c + entries[i].dx, y + 190, 18);
}

// Besides drawing the six categories, this records the cell geometry that onCategoryPageInput
// needs, so the page takes no taps until it has been painted once.
void SceneGame::paintCategoryPage(midp::Graphics* g) {
  paintPlayView(g);
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  ZibWorld* world = mapWorld();
  if (!r) return;
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  UiTransform t;
  const int32_t L = kPageLogicalWidth, M = kPageLogicalHeight;
  const int32_t ox = (getCanvasWidth() - L) / 2, oy = (getCanvasHeight() - M) / 2;
  r->drawNineSlice(321, fl(ox + 5), fl(oy + 5), fl(L - 10), fl(M - 4), 1.0f);
  r->drawSprite(330, fl(ox + 32), fl(oy + 34), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* b = getButton(kPageBack)) b->paint(r, ox + 32, oy + 34, 1);
  const int32_t ix = ox + 77, iy = oy + 25, iw = L - 154;
  const int32_t barH = static_cast<int32_t>(r->getSpriteHeight(362));
  r->drawThreeSlice(362, 363, 364, fl(ix + iw / 2), fl(iy + barH / 2), fl(iw), 1.0f);
  r->drawNineSlice(331, fl(ix), fl(iy + barH), fl(iw), 226.0f, 1.0f);
  const int32_t fontH = tm ? tm->getFontHeight(3) : 16;
  const float w309 = r->getSpriteWidth(309);
  // Cells are sized from the icon frame's sprite and the font. A sprite 60 wide and a font 16 high
  // give cells of 97 by 96; three of them with two gaps take 295 of the panel's 326.
  const int32_t cw = static_cast<int32_t>(w309 + 15) + 22, ch = static_cast<int32_t>(w309) + fontH + 20;
  // Rewritten on each paint, so the tap areas follow a change of canvas size.
  categoryGrid[0] = ix + 9;
  categoryGrid[1] = iy + barH + 9;
  categoryGrid[2] = cw;
  categoryGrid[3] = ch;
  // Without a world the count is 0, so neither loop below reaches the world pointer.
  const int32_t count = world ? std::min(kCategoryCount, world->getCatalogueTabCount()) : 0;
  // Lit while the remainder is 151 to 299: for a blink of 1000 that is 899 to 751, 599 to 451 and
  // 299 to 151. At 0 the cell is back to normal.
  const bool blinkOn = categoryBlinkMs % 300 > 150;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t x = categoryGrid[0] + (k % 3) * (cw + 2), y = categoryGrid[1] + (k / 3) * (ch + 5);
    r->drawNineSlice(k == buyCategory && blinkOn ? 349 : 340, fl(x), fl(y), fl(cw), fl(ch), 1.0f);
    r->drawSprite(world->getBuyCategoryIconId(k), fl(x + cw / 2), fl(y + 10) + w309 / 2, 1.0f, 1.0f, 1.0f, 0.0f);
  }
  r->render(g);
  if (!g || !tm) return;
  tm->drawText(g, 2862, 6, ix + iw / 2, iy + barH / 2, 18);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t x = categoryGrid[0] + (k % 3) * (cw + 2), y = categoryGrid[1] + (k / 3) * (ch + 5);
    const int32_t name = world->getBuyCategoryNameId(k);
    if (tm->getTextWidth(name, 3) > cw)
      tm->drawTextWrapped(g, 10 + k, name, 3, cw, x + cw / 2, y + ch - 4, 34);
    else
      tm->drawText(g, name, 3, x + cw / 2, y + ch - 4, 34);
  }
}

// The page is also drawable while another page is current: then the back button gets 0, the list
// is opened with false, the arrows are drawn but not registered and the category title is left
// out.
void SceneGame::paintCataloguePage(midp::Graphics* g) {
  paintPlayView(g);
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  ZibWorld* world = mapWorld();
  if (!r) return;
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  UiTransform t;
  const int32_t L = kPageLogicalWidth, M = kPageLogicalHeight, W = getCanvasWidth(), H = getCanvasHeight();
  const int32_t x = (W - (L - 20)) / 2, y = (H - (M - 20)) / 2;
  r->drawNineSlice(321, fl(x), fl(y), fl(L - 20), fl(M - 20), 1.0f);
  r->drawSprite(330, fl(x + 32), fl(y + 32), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* b = getButton(kPageBack)) b->paint(r, x + 32, y + 32, menuPage == 2 ? 1 : 0);
  r->drawThreeSlice(362, 363, 364, fl(W / 2), fl(y + 40), fl(L - 140), 1.0f);
  const int32_t innerX = (W - (L - 150)) / 2;
  r->drawNineSlice(331, fl(innerX), fl(y + 58), fl(L - 150), fl(M - 105), 1.0f);
  // The panel has to be flushed before the list paints itself, or it would end up over the rows.
  r->render(g);
  ListWidget* list = getList(ListWidget::BUY_CATALOGUE);
  const int32_t lx = innerX + 10, ly = y + 68, lw = L - 170, lh = M - 125;
  if (list) {
    // The list is given its place again on each paint, so it follows the canvas size.
    list->open(lx, ly, lw, lh, menuPage == 2);
    list->paint(g);
    // Arrows where the list can scroll.
    const float offset = list->getHorizontalOffset();
    // The offset runs from 0 down to -range. Four columns of 150 give a range of 450: at 0 only
    // the right arrow shows, at -150 both, at -450 only the left. The half point absorbs rounding.
    // An empty list has range 0 and shows no arrow at offset 0.
    const float range = fl(std::max(0, list->getColumns() - 1) * list->getItemWidth());
    if (offset < -0.5f) {
      r->drawSprite(178, fl(lx - 12), fl(ly + lh / 2), 1.0f, 1.0f, 1.0f, 0.0f);
      if (menuPage == 2) list->showPageArrow(-1, lx - 12, ly + lh / 2);
    }
    if (offset > -range + 0.5f) {
      r->drawSprite(179, fl(lx + lw + 12), fl(ly + lh / 2), 1.0f, 1.0f, 1.0f, 0.0f);
      if (menuPage == 2) list->showPageArrow(1, lx + lw + 12, ly + lh / 2);
    }
    // The arrows were queued after the first flush and need one of their own.
    r->render(g);
  }
  if (menuPage == 2 && g && tm && world && buyCategory >= 0 && buyCategory < world->getCatalogueTabCount())
    tm->drawText(g, world->getBuyCategoryNameId(buyCategory), 6, W / 2, y + 40, 18);
}

void SceneGame::paintMoneyBadge(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  if (!r || !sim) return;
  UiTransform t;
  const int32_t x = pageAlignX(60), y = pageAlignY(getCanvasHeight() - 20);
  r->drawSprite(358, fl(x), fl(y), 1.0f, 1.0f, 1.0f, 0.0f);
  r->render(g);
  if (!g || !tm) return;
  // As in setMoneyText, the buffer is taken first and formatMoney fills it.
  midp::StringBuffer* b = tm->nextBuffer();
  tm->formatMoney(sim->getMoney());
  tm->drawStringBuffer(g, b, 3, x - 10, y + 2, 18);
}

void SceneGame::paintPriceDialog(midp::Graphics* g) {
  ZibWorld* world = mapWorld();
  // The defaults are those of the pattern purchases, so pages 19 and 20 set only the name. Page 5
  // replaces name and amount with those of the object type, and page 9 also replaces the caption
  // and uses the sell value.
  int32_t name = -1, caption = 2810, amount = 50;
  if (menuPage == 5 && world && buildSelection >= 0 && buildSelection < world->getObjectTypeCount()) {
    name = world->getObjectNameId(buildSelection);
    amount = world->getObjectPrice(buildSelection);
  } else if (menuPage == 9 && world && chosenObject) {
    name = world->getObjectNameId(chosenObject->getType());
    caption = 2811;
    amount = world->getObjectSellValue(chosenObject->getType());
  } else if (menuPage == 19) {
    name = 3110;
  } else if (menuPage == 20) {
    name = 3151;
  }
  // The dialog reads its name, caption and amount from slots 1 to 3, so they are filled before it
  // is painted. Slot 3 refers to text -9, which setMoneyText has just set.
  setStringSlot(1, name);
  setStringSlot(2, caption);
  setMoneyText(getTextManager(), amount);
  setStringSlot(3, -9);
  paintDimmedDialog(g, 2);
}

void SceneGame::paintUpgradeDialog(midp::Graphics* g) {
  ZibWorld* world = mapWorld();
  setStringSlot(1, 2886);
  setStringSlot(2, 2891);
  // Without a world the amount is 0, so text -9 does not keep a price from an earlier dialog.
  setMoneyText(getTextManager(), world ? world->getHouseUpgradeCost() : 0);
  setStringSlot(3, -9);
  paintDimmedDialog(g, 2);
}

void SceneGame::paintPatternStrip(midp::Graphics* g) {
  paintPlayView(g);
  UiRenderer* r = getUiRenderer();
  if (!r) return;
  UiTransform t;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const float h = r->getSpriteHeight(399);
  // y is the middle of the strip. Each half is the sprite at 1.5 times its height: with h = 40 and
  // H = 320, y is 255, the halves are centred at 225 and 285 and cover 195 to 315, leaving 5
  // below.
  const int32_t y = static_cast<int32_t>(fl(H) - 1.5f * h - 5.0f);
  // The upper half, then the same mirrored below it.
  r->drawThreeSlice(397, 398, 399, fl(W / 2), fl(y) - 0.75f * h, fl(W), 1.0f, 1.5f);
  r->drawThreeSlice(397, 398, 399, fl(W / 2), fl(y) + 0.75f * h, fl(W), 1.0f, -1.5f);
  r->drawSprite(178, 48.0f, fl(y), 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(179, fl(W - 48), fl(y), 1.0f, 1.0f, 1.0f, 0.0f);
  r->render(g);
  ListWidget* list = getList(menuPage == 17 ? ListWidget::WALL_PATTERNS : ListWidget::FLOOR_PATTERNS);
  // Page 18 shows the strip without a list in it.
  if (!list || menuPage == 18) return;
  // On a canvas 480 wide the list takes about 356, from 62 to 418, which leaves the arrows at 48
  // and 432 outside it.
  const int32_t lw = static_cast<int32_t>(fl(W) * 0.7416666667f);
  list->open((W - lw) / 2, y - 27, lw, 55, !popupShowing);
  // A popup takes the input: the list is opened with false and the arrows are not registered,
  // though both stay visible.
  if (!popupShowing) {
    list->showPageArrow(-1, 48, y);
    list->showPageArrow(1, W - 48, y);
  }
  list->paint(g);
}

// ---- the dialogs' list rows ------------------------------------------------------------

int32_t SceneGame::paintOfferedDreamElement(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t /*height*/) {
  // The offered dream: its icon and its goal's name.
  if (!g) return 31;
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  if (UiRenderer* r = getUiRenderer()) {
    r->drawSprite(40, fl(x + 10), fl(y + 14), 1.0f, 1.0f, 1.0f, 0.0f);
    r->render(g);
  }
  if (sim && tm && sim->getOfferedWish() >= 0)
    tm->drawTextWrapped(g, 19, sim->getGoalNameId(sim->getOfferedWish()), 3, width - 30, x + 30, y + 14, 17);
  // The row's height is the same with or without a graphics object or an offered wish, so the
  // dialog's layout does not depend on them.
  return 31;
}

int32_t SceneGame::paintItemPopupElement(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t /*height*/) {
  // The received item: icon, count and name, and how many of its maximum the player owns.
  const int32_t item = popupItem;
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  midp::TextManager* tm = getTextManager();
  // An unknown item draws nothing but still reports the full row height.
  if (!g || !sim || !world || !tm || item < 0 || item >= world->getItemDefCount()) return 40;
  if (UiRenderer* r = getUiRenderer()) {
    r->drawSprite(world->getItemIconId(item), fl(x + 11), fl(y + 20), 1.0f, 1.0f, 1.0f, 0.0f);
    r->render(g);
  }
  midp::StringBuffer* b = tm->nextBuffer();
  // A single item is shown by name alone; any other count is written in front of it.
  if (popupItemCount != 1) {
    tm->appendInt(popupItemCount);
    tm->appendText(2819);
  }
  tm->appendText(world->getItemNameId(item));
  tm->drawStringBuffer(g, b, 3, x + 25, y + 20, 17);
  // The second text needs a buffer of its own, as the append calls carry on in the one taken last.
  // The first has been drawn by then.
  b = tm->nextBuffer();
  tm->appendInt(sim->getItemCount(item));
  tm->appendText(2051);
  tm->appendInt(world->getItemMaxCount(item));
  tm->drawStringBuffer(g, b, 3, x + width - 3, y + 20, 20);
  return 40;
}
