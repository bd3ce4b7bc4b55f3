// Create-a-person in the menu scene: the room rendered behind the pages, and the pages.
#include <algorithm>

#include "game/assets/DLCHandler.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/ListWidget.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/UiRenderer.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/ScreenAdapter.h"

namespace {

// Part slot, colour slot, page and icons of the region buttons, as the input reads them.
struct MKZPaintRow {
  // colourSlot is -1 for a region without a colour choice, which then gets no colour panel beside
  // its button. A category of -1 leaves the region out of the pack badge pass; beyond that test
  // paintMKZMain does not use the category's value.
  int32_t partSlot, colourSlot, page, icon, iconSelected, maleCategory, femaleCategory;
};
// The array index is the row number handed to getMKZRowX and getMKZRowY, so the order here is the
// order on screen. Edit mode starts at index 3, which is why the regions it leaves out must stay
// the first three. Pages do not follow the row order: row 3 opens page 5 and row 4 opens page 4.
constexpr MKZPaintRow kMKZPaintRows[SceneMenu::kMKZRows] = {
    {0, -1, 1, 405, 406, -1, -1}, {1, -1, 2, 409, 410, 1, 1},   {4, -1, 3, 413, 414, 0, 0},
    {11, 12, 5, 259, 260, 3, 10}, {2, 3, 4, 407, 408, 2, 9},    {5, 6, 6, 411, 412, 5, 12},
    {7, 8, 7, 415, 416, 6, 13},   {9, 10, 8, 417, 418, 7, 14},
};
// Arrow points of the pages 1 to 8.
constexpr int32_t kMKZArrows[9][2] = {{-1, -1},       {10043, 10044}, {10046, 10047}, {10040, 10041}, {10037, 10038},
                                      {10037, 10038}, {10034, 10035}, {10031, 10032}, {10028, 10029}};

midp::ScreenAdapter* mkzPaintScreen() { return midp::ScreenAdapter::getInstance(); }
// Without a screen adapter the coordinate comes back unaligned, so the pages still lay themselves
// out on the 480 by 320 fallback size below.
int32_t mkzAx(int32_t x) { return mkzPaintScreen() ? mkzPaintScreen()->alignX(x, 2) : x; }
int32_t mkzAy(int32_t y, int32_t anchor, int32_t height) {
  return mkzPaintScreen() ? mkzPaintScreen()->alignY(y, anchor, height) : y;
}
// High resolution screens align with anchor 3 over a block 250 high, others with anchor 0. The
// left panel and the dice both go through here, which keeps them in step.
int32_t mkzRowAlignY(int32_t y) {
  midp::ScreenAdapter* s = mkzPaintScreen();
  if (!s) return y;
  return s->isHighResolution() ? s->alignY(y, 3, 250) : s->alignY(y, 0, 0);
}
int32_t mkzScreenW() { return mkzPaintScreen() ? mkzPaintScreen()->getScreenWidth() : 480; }
int32_t mkzScreenH() { return mkzPaintScreen() ? mkzPaintScreen()->getScreenHeight() : 320; }
// Each push needs its pop in the same paint. With no adapter both calls do nothing, so the pair
// still balances.
void mkzUiMatrix(bool push) {
  if (midp::ScreenAdapter* s = mkzPaintScreen()) {
    if (push)
      s->pushMatrix();
    else
      s->popMatrix();
  }
}
float mkzF(int32_t v) { return static_cast<float>(v); }

}  // namespace

// Draws the 3D room first and then the page for the current state over it. The pages return early
// when the renderer or text manager is null, but those returns stay inside the page methods, so
// the matrix pushed here is still popped at the end.
void SceneMenu::paintMKZ(midp::Graphics* g) {
  if (mkzWorld && app && app->getGraphics3D()) {
    midp::Graphics3D* g3d = app->getGraphics3D();
    // The 3D renderer holds g only between bind and release; the release has to come before the 2D
    // drawing that uses the same Graphics.
    g3d->bindTarget(g);
    g3d->render(mkzWorld.get());
    g3d->releaseTarget();
  }
  // The wish, traits and name pages wait for the camera to arrive. Until then the room is seen
  // moving without a page over it, apart from the main page while it fades out.
  const bool settled = isMKZCameraSettled();
  mkzUiMatrix(true);
  switch (menuState) {
    case STATE_MKZ_INTRO:
    case STATE_MKZ_LOOKS:
    // The three confirmation states keep the main page drawn behind the question. As menuState is
    // then not STATE_MKZ_LOOKS, its buttons are painted with flags 0 and the arrows are left out.
    case STATE_CONFIRM_CANCEL:
    case STATE_CONFIRM_DISCARD:
    case STATE_CONFIRM_KEEP:
      paintMKZMain(g);
      break;
    case STATE_MKZ_WISH:
      // The main page is drawn on while its fade value is above 0.01, so it can fade out during
      // the camera move instead of vanishing when the state changes.
      if (mkzFilters[FILTER_PAGE_FADE].getValue() > 0.01f) paintMKZMain(g);
      if (settled) paintMKZWishPage(g);
      break;
    case STATE_MKZ_TRAITS:
      if (settled) paintMKZTraitsPage(g);
      break;
    case STATE_MKZ_NAME:
    case STATE_CONFIRM_FINISH:
      if (settled) paintMKZNamePage(g);
      break;
    default:
      break;
  }
  mkzUiMatrix(false);
}

void SceneMenu::paintMKZMain(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!r || !tm) return;
  const float a = mkzFilters[FILTER_PAGE_FADE].getValue();
  const bool interactive = menuState == STATE_MKZ_LOOKS;
  const int32_t flags = interactive ? 1 : 0;
  // 1: the title bar with the quit (or discard) button.
  const int32_t title = editMode ? 3233 : 2820;
  // The plate is placed by its centre, hence the w / 2 below. A title 100 wide gives w = 183 with
  // the left edge at mkzAx(5); the text is placed 57 in, which leaves room for the button at
  // mkzAx(32).
  const int32_t w = tm->getTextWidth(title, 4) + 83;
  const int32_t ty = mkzAy(32, 2, 0);
  r->drawThreeSlice(168, 169, 170, mkzF(mkzAx(5) + w / 2), mkzF(ty), mkzF(w), a);
  r->render(g);
  if (Button* quit = getButton(0x1000)) quit->paint(r, mkzAx(32), ty, flags);
  // Sprites are queued and reach g when render runs, while text goes to g directly. Without this
  // call the plate and button would come out over the title.
  r->render(g);
  tm->drawText(g, title, 4, mkzAx(5) + 57, ty, 17);
  // 2: next (or keep).
  const int32_t nx = mkzAx(mkzScreenW() - 33), ny = mkzAy(mkzScreenH() - 36, 2, 0);
  r->drawSprite(424, mkzF(nx), mkzF(ny), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* next = getButton(0x2000)) next->paint(r, nx, ny, flags);
  // 3-5: the side panels and the dice.
  if (!editMode) r->drawSprite(166, mkzF(mkzAx(45)), mkzF(mkzRowAlignY(205)), a, 1.0f, 1.0f, 0.0f);
  int32_t py;
  if (SceneGame::isCompactScreen())
    py = mkzAy(130, 0, 0);
  else if (mkzPaintScreen() && mkzPaintScreen()->isHighResolution())
    py = mkzAy(130, 3, 250);
  else
    py = mkzAy(130, 2, 0);
  r->drawSprite(167, mkzF(mkzAx(mkzScreenW() - 32)), mkzF(py), a, 1.0f, 1.0f, 0.0f);
  if (!editMode) r->drawSprite(422, mkzF(mkzAx(48)), mkzF(mkzRowAlignY(275)), a, 1.0f, 1.0f, 0.0f);
  // 6: the region buttons.
  for (int32_t row = editMode ? 3 : 0; row < kMKZRows; ++row) {
    const MKZPaintRow& k = kMKZPaintRows[row];
    // The row's x still has to be aligned here, but getMKZRowY's result is used as it comes. The
    // badge loop below repeats this pair and must change with it.
    const int32_t x = mkzAx(getMKZRowX(row)), y = getMKZRowY(row);
    const bool selected = k.page == mkzPage;
    const bool locked = isMKZSlotLocked(k.partSlot), colourLocked = isMKZColourLocked(k.colourSlot);
    // The second panel, 50 to the left of the button, appears just for the selected region and
    // only if it has a colour slot. Its lock is checked apart from the part's, so one can be
    // dimmed without the other.
    if (k.colourSlot >= 0 && selected) {
      r->drawSprite(420, mkzF(mkzAx(getMKZRowX(row) - 50)), mkzF(y), a * (colourLocked ? 0.35f : 1.0f), 1.0f, 1.0f, 0.0f);
      r->render(g);
    }
    // Rendered before the button face so that it lies beneath the face and icon queued next.
    if (selected) {
      r->drawSprite(423, mkzF(x), mkzF(y), a, 1.42f, 1.42f, 0.0f);
      r->render(g);
    }
    const float face = selected ? 1.18f : 1.0f;
    r->drawSprite(419, mkzF(x), mkzF(y), a * (locked ? 0.3f : 1.0f), face, face, 0.0f);
    r->drawSprite(selected ? k.iconSelected : k.icon, mkzF(x), mkzF(y), a * (locked ? 0.35f : 1.0f), 1.0f, 1.0f, 0.0f);
  }
  r->render(g);
  // 7: the arrows of the region shown.
  if (menuState == STATE_MKZ_LOOKS) paintMKZArrows(g);
  // 8: the dice's flash over everything; the update randomizes after a full one. The flash art
  // is a small white square in the atlas: it is stretched to cover the canvas half again on
  // every side, whatever the screen, rather than needing a screen-sized image.
  const float flash = mkzFilters[FILTER_FLASH].getValue();
  // The stretch is worked out from the sprite's real width: on a 480 by 320 canvas a sprite 16
  // wide is scaled by 480 * 1.5 / 16 = 45, giving 720 pixels centred on the canvas. The lower
  // limit of 1 on the width keeps the division valid when the size is reported as 0.
  if (flash > 0.001f) {
    const float side = std::max(1.0f, r->getSpriteWidth(261));
    const float cover = mkzF(std::max(getCanvasWidth(), getCanvasHeight())) * 1.5f / side;
    r->drawSprite(261, mkzF(getCanvasWidth() / 2), mkzF(getCanvasHeight() / 2), std::min(flash, 1.0f), cover, cover, 0.0f);
    r->render(g);
  }
  // Painting only raises the request and changes no looks itself, so the figure stays the same for
  // the whole frame.
  if (flashFull) randomizePending = true;
  // 9: content-pack badges of looks that come from a pack.
  midp::DLCHandler* packs = midp::DLCHandler::getInstance();
  if (!zibState || !packs || !g) return;
  for (int32_t row = editMode ? 3 : 0; row < kMKZRows; ++row) {
    const MKZPaintRow& k = kMKZPaintRows[row];
    const int32_t category = zibState->isMale(0) ? k.maleCategory : k.femaleCategory;
    if (category == -1 || isMKZSlotLocked(k.partSlot)) continue;
    // The bits above the low eight hold the pack's sell id. A value of 773 (3 * 256 + 5) gives
    // pack 3; a value below 256 gives 0, meaning no pack and no badge.
    const int32_t sellId = zibState->getAppearanceValue(0, k.partSlot) >> 8;
    midp::Image* badge = sellId != 0 ? packs->getPackTagImage(sellId) : nullptr;
    if (!badge) continue;
    const int32_t x = mkzAx(getMKZRowX(row)), y = getMKZRowY(row);
    // The badge is pushed towards the nearer side edge: on a canvas 480 wide, a button at 440 gets
    // it at 460 and one at 40 gets it at 20.
    g->drawImage(badge, x >= getCanvasWidth() / 2 ? x + 20 : x - 20, y - 19, 18);
  }
}

// Picks the region from the highlight filters rather than from mkzPage, so the arrows last as long
// as the fading highlight does. Two filters may be above 0.01 during a change, and the order of
// the table decides which one wins.
void SceneMenu::paintMKZArrows(midp::Graphics* g) {
  // The first highlight shown, in the order 8, 7, 4or5, 5, 3, 6, 1, 2, names the page.
  static constexpr int32_t kOrder[8][2] = {{7, 8}, {6, 7}, {3, 4}, {4, 5}, {2, 3}, {5, 6}, {0, 1}, {1, 2}};
  int32_t page = -1;
  for (const auto& o : kOrder)
    if (mkzFilters[static_cast<size_t>(FILTER_HIGHLIGHT + o[0])].getValue() > 0.01f) {
      page = o[1];
      break;
    }
  // No highlight leaves page at -1, which must not reach the kMKZArrows lookup.
  if (page < 0 || !mkzHandImage || !g) return;
  int32_t x1, y1, x2, y2;
  projectMKZPoint(kMKZArrows[page][0], x1, y1);
  projectMKZPoint(kMKZArrows[page][1], x2, y2);
  midp::ScreenAdapter* s = mkzPaintScreen();
  // The hands are drawn under the adapter's pushed matrix, so the projected points are first taken
  // back through unscale to land where the projection put them.
  auto un = [s](int32_t v) { return s ? s->unscale(v) : v; };
  midp::Image* hand = mkzHandImage.get();
  mkzUiMatrix(true);
  g->drawRegion(hand, 0, 0, hand->getWidth(), hand->getHeight(), 0, un(x1), un(y1), 20);
  // Transform 2 is the MIDP mirror, so a single hand image serves both directions.
  g->drawRegion(hand, 0, 0, hand->getWidth(), hand->getHeight(), 2, un(x2), un(y2), 17);
  mkzUiMatrix(false);
}

void SceneMenu::paintMKZWishPage(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!r || !tm) return;
  const int32_t y0 = mkzAy(mkzScreenH() - 315, 1, 0), x0 = mkzAx(58);
  r->drawNineSlice(321, mkzF(mkzAx(5)), mkzF(y0), 280.0f, 290.0f, 1.0f);
  r->drawThreeSlice(362, 363, 364, mkzF(x0 + 100), mkzF(y0 + 42), 200.0f, 1.0f);
  r->drawNineSlice(331, mkzF(x0 - 8), mkzF(y0 + 65), 200.0f, 190.0f, 1.0f);
  r->drawSprite(178, mkzF(x0 - 16), mkzF(y0 + 128), 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(179, mkzF(x0 + 199), mkzF(y0 + 128), 1.0f, 1.0f, 1.0f, 0.0f);
  r->render(g);
  tm->drawText(g, 2168, 6, x0 + 100, y0 + 39, 18);
  if (ListWidget* wishes = getList(1)) {
    // The list is opened again on each paint with the current layout, so its area follows the
    // panel. It sits 4 in from the panel's sides and 8 below its top; moving the panel means
    // moving these numbers too.
    wishes->open(x0 - 4, y0 + 73, 192, 179, true);
    // The arrow positions repeat those of sprites 178 and 179 drawn above, and the two sets must
    // stay equal.
    wishes->showPageArrow(-1, x0 - 16, y0 + 128);
    wishes->showPageArrow(1, x0 + 199, y0 + 128);
    wishes->paint(g);
  }
  r->drawSprite(424, mkzF(mkzAx(29)), mkzF(y0 + 30), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* back = getButton(2)) back->paint(r, mkzAx(29), y0 + 30, 1);
  int32_t nx = mkzAx(240);
  // The shifts apply to widths of exactly 400 and 320; other widths keep the aligned x.
  if (mkzScreenW() == 400)
    nx -= 140;
  else if (mkzScreenW() == 320)
    nx -= 160;
  r->drawSprite(424, mkzF(nx), mkzF(y0 + 283), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* next = getButton(0x20)) next->paint(r, nx, y0 + 283, 1);
  r->render(g);
  const int32_t xc = mkzAx(mkzScreenW() - 108);
  r->drawThreeSlice(359, 360, 361, mkzF(xc), mkzF(y0 + 275), 200.0f, 1.0f, 1.2f);
  r->render(g);
  const bool narrow = mkzPaintScreen() && mkzPaintScreen()->getFramebufferWidth() == 320;
  // drawWrapped takes no text of its own and draws the result of the last wrap, so nothing may
  // wrap another text between these two calls.
  tm->wrapTextId(2837, 4, 130);
  tm->drawWrapped(g, 4, xc, y0 + (narrow ? 271 : 273), 18);
}

void SceneMenu::paintMKZTraitsPage(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!r || !tm) return;
  int32_t x0 = mkzAx(mkzScreenW() - 290);
  if (mkzScreenW() == 400)
    x0 += 120;
  else if (mkzScreenW() == 320)
    x0 += 170;
  const int32_t y0 = mkzAy(mkzScreenH() - 315, 1, 0);
  r->drawNineSlice(321, mkzF(x0), mkzF(y0), 280.0f, 290.0f, 1.0f);
  r->drawThreeSlice(362, 363, 364, mkzF(x0 + 150), mkzF(y0 + 42), 200.0f, 1.0f);
  r->drawNineSlice(331, mkzF(x0 + 50), mkzF(y0 + 65), 200.0f, 190.0f, 1.0f);
  r->render(g);
  tm->drawText(g, 2844, 6, x0 + 150, y0 + 39, 18);
  if (ListWidget* traits = getList(2)) {
    traits->open(x0 + 60, y0 + 75, 180, 170, true);
    traits->paint(g);
  }
  r->drawSprite(424, mkzF(x0 + 22), mkzF(y0 + 30), 1.0f, 1.0f, 1.0f, 0.0f);
  if (Button* back = getButton(2)) back->paint(r, x0 + 22, y0 + 30, 1);
  // Without a state the count is 0: all five places are drawn empty and the next button is not
  // painted.
  const int32_t owned = zibState ? zibState->countPlayerTraits() : 0;
  // With three traits owned, the places at x0 + 70, 98 and 126 get their mark and those at 154 and
  // 182 stay empty.
  for (int32_t k = 0; k < 5; ++k) {
    r->drawSprite(135, mkzF(x0 + 70 + 28 * k), mkzF(y0 + 265), 1.0f, 1.3f, 1.3f, 0.0f);
    r->render(g);
    if (k < owned) {
      r->drawSprite(114, mkzF(x0 + 70 + 28 * k), mkzF(y0 + 265), 1.0f, 0.6f, 0.6f, 0.0f);
      r->render(g);
    }
  }
  // The way forward is painted only once all five traits are chosen.
  if (owned == 5) {
    r->drawSprite(424, mkzF(x0 + 230), mkzF(y0 + 283), 1.0f, 1.0f, 1.0f, 0.0f);
    if (Button* next = getButton(0x20)) next->paint(r, x0 + 230, y0 + 283, 1);
    r->render(g);
  }
  const int32_t xc = mkzAx(108);
  r->drawThreeSlice(359, 360, 361, mkzF(xc), mkzF(y0 + 275), 200.0f, 1.0f, 1.2f);
  r->render(g);
  const bool narrow = mkzPaintScreen() && mkzPaintScreen()->getFramebufferWidth() == 320;
  tm->drawTextWrapped(g, 0, 2845, 4, 130, xc, y0 + (narrow ? 271 : 273), 18);
}

// Gives the name field as left, top, width and height. It repeats the centre at which
// paintMKZNamePage draws sprite 275, canvas middle and 24 below the panel's top, so both must
// change together. For a sprite 200 by 30 on a canvas 480 wide, left is 140 and top is 9 below the
// panel's top. Without a renderer the size is 0 by 0.
void SceneMenu::getMKZNameField(int32_t out[4]) const {
  UiRenderer* r = getUiRenderer();
  const int32_t w = r ? static_cast<int32_t>(r->getSpriteWidth(275)) : 0;
  const int32_t h = r ? static_cast<int32_t>(r->getSpriteHeight(275)) : 0;
  out[0] = getCanvasWidth() / 2 - w / 2;
  out[1] = mkzAy(mkzScreenH() - 90, 2, 0) + 24 - h / 2;
  out[2] = w;
  out[3] = h;
}

void SceneMenu::paintMKZNamePage(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!r || !tm) return;
  // While the message or the finish question is up, the buttons are still drawn but with flags 0.
  const bool enabled = mkzPage != PAGE_NAME_MESSAGE && menuState != STATE_CONFIRM_FINISH;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  if (Button* back = getButton(2)) back->paint(r, mkzAx(48), mkzAy(H - 48, 2, 0), enabled ? 1 : 0);
  const int32_t yt = mkzAy(30, 2, 0);
  r->drawThreeSlice(263, 264, 265, mkzF(W / 2), mkzF(yt), 300.0f, 1.0f, 0.75f);
  r->drawThreeSlice(362, 363, 364, mkzF(W / 2), mkzF(yt + 4), 250.0f, 1.0f);
  r->render(g);
  tm->drawText(g, 3229, 6, W / 2, yt, 18);
  const int32_t yp = mkzAy(mkzScreenH() - 90, 2, 0);
  static constexpr int32_t kPanel[9] = {266, 269, 272, 267, 270, 273, 268, 271, 274};
  r->drawNineSlice(kPanel, mkzF(mkzScreenW() / 2 - 150), mkzF(yp), 300.0f, 100.0f, 1.0f);
  r->drawThreeSlice(287, 288, 289, mkzF(W / 2), mkzF(yp + 60), 160.0f, 1.0f);
  r->drawThreeSlice(290, 291, 292, mkzF(W / 2), mkzF(yp + 60), 160.0f, 1.0f);
  r->render(g);
  tm->drawText(g, 2847, 4, W / 2, yp + 60, 18);
  r->drawSprite(275, mkzF(W / 2), mkzF(yp + 24), 1.0f, 1.0f, 1.0f, 0.0f);
  r->render(g);
  midp::ReferenceCountedPointer<midp::String> name(app ? app->getCurrentSlotName() : nullptr);
  // Without a slot name both the done button and the text are left out, while the empty field
  // stays.
  if (name) {
    if (Button* done = getButton(0x2000)) done->paint(r, mkzAx(W - 48), mkzAy(H - 48, 2, 0), enabled ? 1 : 0);
    r->render(g);
    const int32_t fieldHalf = static_cast<int32_t>(r->getSpriteHeight(275)) / 2;
    // The text is placed 15 above the field's lower edge: a sprite 40 high has half 20, which
    // gives yp + 29.
    tm->drawString(g, name.get(), 4, W / 2, yp + 24 + fieldHalf - 15, 18);
  }
  // Drawn last so that the dimming covers the whole page and the dialog lies above it.
  // STATE_CONFIRM_FINISH gets no dialog from this method.
  if (mkzPage == PAGE_NAME_MESSAGE) {
    if (app) app->drawDimOverlay(g);
    paintDialog(g);
  }
}
