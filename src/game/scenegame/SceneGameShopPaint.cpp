// The shop's pages: the item page (back panel, the building's item list, prices and owned
// count of the selected item, the total, the quantity control with its minus and plus,
// buy and cancel) in logical pixels, and the receipt (the changes line by line and the
// total) in canvas pixels.
#include <algorithm>

#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/ListWidget.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace {

constexpr int32_t kFont = 3;
constexpr int32_t kBackPanel = 321, kFramePanel = 331, kButtonFace = 330;
constexpr int32_t kHeaderPiece = 365, kHeaderEnd = 366, kQuantityControl = 378, kPressSprite = 120;
constexpr int32_t kReceiptTop = 96, kReceiptMiddle = 97, kReceiptBottom = 98;
constexpr int32_t kHeaderColour = 0x151F45;
constexpr int32_t kLabelBuy = 2810, kLabelSell = 2811, kLabelOwned = 2814, kLabelTotal = 2813;
constexpr int32_t kReceiptText = 3076;
// A confirmation box's title bar and title font; its text starts 60 below the box's top,
// 20 further than the receipt frame's top piece.
constexpr int32_t kReceiptTitleBar = 113, kReceiptTitleFont = 6, kReceiptTitleBand = 20;
constexpr int32_t kShopList = 7, kReceiptList = 9;
constexpr int32_t kReceiptValueWidth = 30;  // added to the receipt list's clip
constexpr int32_t kPressShowMs = 200;
constexpr int32_t kAnchorRight = midp::Graphics::ANCHOR_RIGHT;
constexpr int32_t kAnchorCentre = midp::Graphics::ANCHOR_HCENTER | midp::Graphics::ANCHOR_VCENTER;

float shopf(int32_t v) { return static_cast<float>(v); }

void drawMoney(midp::TextManager* tm, midp::Graphics* g, int32_t amount, int32_t x, int32_t y, int32_t anchor) {
  midp::StringBuffer* b = tm->nextBuffer();
  tm->formatMoney(amount);
  tm->drawStringBuffer(g, b, kFont, x, y, anchor);
}

void drawNumber(midp::TextManager* tm, midp::Graphics* g, int32_t value, int32_t x, int32_t y, int32_t anchor) {
  midp::StringBuffer* b = tm->nextBuffer();
  tm->appendInt(value);
  tm->drawStringBuffer(g, b, kFont, x, y, anchor);
}

}  // namespace

void SceneGame::paintShop(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  ZibWorld* world = mapWorld();
  if (!g || !r || !tm) return;
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (screen) screen->pushMatrix();
  const int32_t W = screen ? screen->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth();
  const int32_t H = screen ? screen->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight();
  auto scale = [screen](int32_t v) { return screen ? screen->scale(v) : v; };
  const int32_t fh = tm->getFontHeight(kFont);
  const int32_t x0 = isCompactScreen() ? 120 : (screen ? screen->alignX(W - 290, 2) : W - 290);
  const int32_t y0 = (H - 320) / 2;
  const int32_t interactive = shopPage == SHOP_ITEMS && !popupShowing ? 1 : 0;

  // The header behind the shop's name and the cancel button.
  g->setColor(kHeaderColour);
  g->fillRect(scale(10) + 25, scale(5), scale(210), scale(55));
  const int32_t hx = screen ? screen->alignX(32, 2) : 32, hy = screen ? screen->alignY(32, 2, 0) : 32;
  r->drawNineSlice(kBackPanel, shopf(x0), shopf(y0), 330, 320, 1);
  r->drawNineSlice(kFramePanel, shopf(x0 + 45), shopf(y0 + 14), 237, 206, 1);
  r->drawNineSlice(kFramePanel, shopf(x0 + 45), shopf(y0 + 223), 177, shopf(fh + 30), 1);
  r->drawNineSlice(kFramePanel, shopf(x0 + 133), shopf(y0 + fh + 256), 148, shopf(fh + 20), 1);
  const int32_t buyY = y0 + 223 + (fh + 30) / 2;
  r->drawSprite(kButtonFace, shopf(x0 + 250), shopf(buyY), 1, 1, 1, 0);
  if (Button* buy = getButton(BUTTON_SHOP_CONFIRM)) buy->paint(r, x0 + 250, buyY, interactive);
  r->drawThreeSlice(kHeaderPiece, kHeaderPiece, kHeaderEnd, shopf(hx + 88), shopf(hy), 190, 1);
  r->drawSprite(kButtonFace, shopf(hx), shopf(hy), 1, 1, 1, 0);
  if (Button* cancel = getButton(BUTTON_CANCEL)) cancel->paint(r, hx, hy, interactive);
  // The quantity control and the press feedback of its two ends.
  int32_t p[4];
  getShopControlPoints(p);
  r->drawSprite(kQuantityControl, shopf(x0 + 105), shopf(y0 + 288), 1, 1, 1, 90);
  if (shopMinusMs < kPressShowMs) r->drawSprite(kPressSprite, shopf(p[0]), shopf(p[1]), 0.5f, 0.7f, 0.7f, 0);
  if (shopPlusMs < kPressShowMs) r->drawSprite(kPressSprite, shopf(p[2]), shopf(p[3]), 0.5f, 0.7f, 0.7f, 0);
  r->render(g);
  paintMoneyBadge(g);

  if (world) tm->drawText(g, world->getObjectNameId(shopBuilding), kFont, hx + 88, hy, kAnchorCentre);
  if (ListWidget* list = getList(kShopList)) {
    list->open(x0 + 47, y0 + 19, 233, 190 - 3 * fh, interactive != 0);
    list->paint(g);
  }
  // The selected item's prices and owned count, the total of the changes, the wanted count.
  const int32_t ly = y0 + 214 - 3 * fh;
  tm->drawText(g, kLabelBuy, kFont, x0 + 75, ly, 0);
  tm->drawText(g, kLabelSell, kFont, x0 + 75, ly + fh, 0);
  tm->drawText(g, kLabelOwned, kFont, x0 + 75, ly + 2 * fh, 0);
  const int32_t row = getShopSelection();
  if (world && row >= 0 && row < getShopItemCount()) {
    const int32_t item = getShopItem(row);
    drawMoney(tm, g, world->getItemBuyPrice(item), x0 + 252, ly, kAnchorRight);
    drawMoney(tm, g, world->getItemSellPrice(item), x0 + 252, ly + fh, kAnchorRight);
    drawNumber(tm, g, shopOwned(row), x0 + 252, ly + 2 * fh, kAnchorRight);
    drawNumber(tm, g, getShopWantedCount(row), x0 + 266, y0 + fh + 256 + (fh + 20) / 2,
               kAnchorRight | midp::Graphics::ANCHOR_VCENTER);
  }
  tm->drawText(g, kLabelTotal, kFont, x0 + 65, y0 + 238, 0);
  drawMoney(tm, g, shopNetCost, x0 + 202, y0 + 238, kAnchorRight);
  if (screen) screen->popMatrix();
}

void SceneGame::paintShopReceipt(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!g || !r || !tm) return;
  updateShopTotal();
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const int32_t fh = tm->getFontHeight(kFont);
  const int32_t topH = static_cast<int32_t>(r->getSpriteHeight(kReceiptTop));
  const int32_t midW = static_cast<int32_t>(r->getSpriteWidth(kReceiptMiddle));
  const int32_t bottomH = static_cast<int32_t>(r->getSpriteHeight(kReceiptBottom));
  const int32_t lines = std::max(1, tm->wrapSlot(0, kReceiptText, kFont, midW - 40));
  const int32_t L = fh * lines;
  // The receipt is the purchase's confirmation box: its title bar with the shop's name, as
  // every confirmation box has one, and the page below it as far down as such a box's text.
  const int32_t total = topH + kReceiptTitleBand + L + fh + 113 + bottomH;
  const int32_t boxTop = (H - total) / 2;
  const int32_t top = boxTop + topH + kReceiptTitleBand, left = (W - midW) / 2;
  r->drawThreeSliceV(kReceiptTop, kReceiptMiddle, kReceiptBottom, shopf(W / 2 + 4), shopf(H / 2), shopf(total), 1);
  const int32_t boxLeft = W / 2 + 4 - midW / 2;
  r->drawSpriteRect(kReceiptTitleBar, shopf(boxLeft + 7), shopf(boxTop + 11), shopf(midW - 22),
                    r->getSpriteHeight(kReceiptTitleBar), 1, 0);
  const int32_t buttonsY = top + L + fh + 141;
  if (Button* back = getButton(BUTTON_SHOP_BACK)) back->paint(r, W / 2 - 48, buttonsY, 1);
  if (Button* ok = getButton(BUTTON_SHOP_CONFIRM)) ok->paint(r, W / 2 + 48, buttonsY, 1);
  r->render(g);
  if (ZibWorld* world = mapWorld())
    tm->drawText(g, world->getObjectNameId(shopBuilding), kReceiptTitleFont, W / 2,
                 boxTop + (topH + kReceiptTitleBand) / 2, kAnchorCentre);
  tm->drawWrappedSlot(g, 0, kFont, W / 2, top, midp::Graphics::ANCHOR_HCENTER);
  if (ListWidget* list = getList(kReceiptList)) {
    list->open(left + 54, top + L + 5, midW - 100, 100, false);
    // Each line's value stands right of the list's rectangle.
    list->setExtraClipWidth(kReceiptValueWidth);
    list->paint(g);
    list->setExtraClipWidth(0);
  }
  tm->drawText(g, kLabelTotal, kFont, left + 24, top + L + 110, 0);
  drawMoney(tm, g, shopNetCost, left + 24 + midW - 40, top + L + 110, kAnchorRight);
}
