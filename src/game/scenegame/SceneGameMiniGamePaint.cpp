// The pictures of the mini-games: the common frame (black bars, title panel, cancel and menu
// buttons, the timer dial, the hint bar, repairing's bin preview) in logical pixels through
// the screen adapter, then each game's own overlay in the UI renderer's pixels: cooking's
// smoke over the pans, fishing's pull indicator.
#include <algorithm>
#include <cmath>

#include "game/assets/TextManager.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/UiRenderer.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

namespace {

constexpr int32_t kTitleFont = 6, kHintFont = 4;
constexpr int32_t kTitleIcon = 330, kMenuBackdrop = 376;
constexpr int32_t kTitleSlices[9] = {388, 391, 394, 389, 392, 395, 390, 393, 396};
constexpr int32_t kCookDial = 382, kCookDialCap = 383, kDialHand = 384, kSmoke = 385;
constexpr int32_t kRepairDial = 386, kRepairDialCap = 387;
constexpr int32_t kHintLeft = 359, kHintMiddle = 360, kHintRight = 361;
constexpr int32_t kPullIndicator = 34;
constexpr int32_t kRepairBinType = 128;  // TRASHCAN_01
constexpr int32_t kCookArc = 0xDB1D1D, kRepairArc = 0xE06B84, kArcAlpha = 127;
constexpr int32_t kDialSize = 50, kHandRadius = 18;

// The screen adapter's layout helpers, or the 480 x 320 identity without one (no GL view).
struct FrameSpace {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  int32_t alignX(int32_t v, int32_t anchor = 2) const { return screen ? screen->alignX(v, anchor) : v; }
  int32_t alignY(int32_t v) const { return screen ? screen->alignY(v, 2, 0) : v; }
  int32_t scale(int32_t v) const { return screen ? screen->scale(v) : v; }
  int32_t width() const {
    return screen ? screen->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth();
  }
  int32_t height() const {
    return screen ? screen->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight();
  }
};

float mgf(int32_t v) { return static_cast<float>(v); }

}  // namespace

void SceneGame::paintMiniGameFrame(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!g || !r) return;
  FrameSpace s;
  midp::ScreenAdapter* screen = s.screen;
  const int32_t W = s.width(), H = s.height();
  // Repairing shows where the old screws go: the bin's 3D preview at the top right, in the
  // view's pixels.
  if (miniGameKind == MINI_GAME_REPAIRING) {
    if (!repairBinPreview) {
      repairBinPreview = new ModelPreview();
      repairBinPreview->setObject(kRepairBinType);
      repairBinPreview->setFixedView();
    }
    const int32_t bx = getCanvasWidth() - s.scale(250), bw = s.scale(400), bh = s.scale(200);
    repairBinPreview->paint(g, bx, 0, bw, bh);
    // Its view is fixed: where it stands on screen is worked out once a game (the set-up
    // clears it).
    if (repairBinDrawn[2] == 0 && !repairBinPreview->getDrawnBounds(bx, 0, bw, bh, repairBinDrawn))
      std::fill_n(repairBinDrawn, 4, 0);
  }
  if (screen) screen->pushMatrix();
  g->setColor(0x000000);
  g->fillRect(0, 0, W, s.scale(50));
  g->fillRect(0, H - s.scale(40), W, s.scale(40));

  const int32_t title = getMiniGameTitle(miniGameKind);
  const int32_t lineHeight = tm ? tm->getFontHeight(kTitleFont) : 20;
  const int32_t panelW = (tm ? tm->getTextWidth(title, kTitleFont) : 60) + 74, panelH = lineHeight + 20;
  const int32_t px = s.alignX(30), py = s.alignY(25) - panelH / 2;
  r->drawNineSlice(kTitleSlices, mgf(px), mgf(py), mgf(panelW), mgf(panelH), 1);
  r->drawSprite(kTitleIcon, mgf(px), mgf(s.alignY(25)), 1, 1, 1, 0);
  const int32_t buttons = mediaMenuOpen ? 0 : 1;
  if (Button* cancel = getButton(BUTTON_CANCEL)) cancel->paint(r, px, s.alignY(25), buttons);
  const int32_t menuY = s.alignY(H - 30);
  r->drawSprite(kMenuBackdrop, mgf(s.alignX(30)), mgf(menuY), 1, 1, 1, 0);
  if (Button* menu = getButton(BUTTON_MENU)) menu->paint(r, s.alignX(30), menuY, buttons);

  // The timer dial: the remaining time as a red sector sweeping back to the top.
  const bool dial = miniGameTimeLimit > 0 &&
                    (miniGameKind == MINI_GAME_COOKING || miniGameKind == MINI_GAME_REPAIRING);
  const int32_t dx = s.alignX(W - 40), dy = s.alignY(35);
  float sweep = 0;
  if (dial) {
    const int32_t left = std::clamp(miniGameTimeLimit - miniGameElapsed, 0, miniGameTimeLimit);
    sweep = 360.0f * static_cast<float>(left) / static_cast<float>(miniGameTimeLimit);
    r->drawSprite(miniGameKind == MINI_GAME_COOKING ? kCookDial : kRepairDial, mgf(dx), mgf(dy), 1, 1, 1, 0);
  }
  r->render(g);
  if (dial) {
    const int32_t rgb = miniGameKind == MINI_GAME_COOKING ? kCookArc : kRepairArc;
    g->setColorRGBA(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, kArcAlpha);
    // The GL back-ends fan the sector about (x, y) itself: the dial's point, not a corner.
    g->fillArc(dx, dy, kDialSize, kDialSize, -90, -static_cast<int32_t>(std::lround(sweep)));
    const float handAngle = (360.0f - (sweep + 90.0f)) * 3.14159265f / 180.0f;
    const float hx = mgf(dx) + kHandRadius * std::cos(handAngle), hy = mgf(dy) + kHandRadius * std::sin(handAngle);
    r->drawSprite(kDialHand, hx, hy, 1, 1, 1, sweep);
    r->drawSprite(miniGameKind == MINI_GAME_COOKING ? kCookDialCap : kRepairDialCap, mgf(dx), mgf(dy), 1, 1, 1, 0);
  }
  // The hint bar at the bottom, its right edge kept clear of repairing's parts trays.
  int32_t hintX = 0, hintY = 0;
  const bool hint = miniGameHint != -1 && !popupShowing && tm;
  if (hint) {
    const int32_t barH = static_cast<int32_t>(r->getSpriteHeight(kHintMiddle));
    const int32_t barW = tm->getTextWidth(miniGameHint, kHintFont) + 40;
    const int32_t margin = miniGameKind == MINI_GAME_REPAIRING ? 90 : 20;
    hintX = s.alignX(W - margin - barW, 0);
    hintY = s.alignY(H - barH) + barH / 2;
    r->drawThreeSlice(kHintLeft, kHintMiddle, kHintRight, mgf(hintX + barW / 2), mgf(hintY), mgf(barW), 1);
  }
  r->render(g);
  if (tm) {
    tm->drawText(g, title, kTitleFont, px + 44, py + 10, 0);
    if (hint) tm->drawText(g, miniGameHint, kHintFont, hintX + 20, hintY, midp::Graphics::ANCHOR_VCENTER);
  }
  if (screen) screen->popMatrix();
}

void SceneGame::paintMiniGameKind(midp::Graphics* g) {
  if (miniGameKind == MINI_GAME_COOKING) paintCooking(g);
  if (miniGameKind == MINI_GAME_FISHING) paintFishing(g);
}

// Smoke rises from every pan past half-done, thicker as it nears burning; drawn where the
// pan's pick point is projected, in the renderer's pixels.
void SceneGame::paintCooking(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  if (!r) return;
  for (int32_t i = 0; i < panCount; ++i) {
    if (panDoneness[i] <= 50.0f) continue;
    int32_t p[2];
    if (!getPanScreenPos(i, p)) continue;
    const float alpha = std::min(1.0f, (panDoneness[i] - 50.0f) / 50.0f);
    r->drawSprite(kSmoke, mgf(p[0]), mgf(p[1]), alpha, 5.0f, 5.0f, 0);
  }
  r->render(g);
}

// The pull indicator: while the meter is full it shows where the fish pulls, fading in and
// out at the pull's pace.
void SceneGame::paintFishing(midp::Graphics* g) {
  UiRenderer* r = getUiRenderer();
  if (!r || miniGameState != MG_PLAYING || catchMeter < 1.0f) return;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const int32_t x = static_cast<int32_t>(std::trunc(290.0f - 100.0f * fishPosition)) * W / 480;
  const int32_t y = H * 100 / 320;
  const midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  const float k = screen ? screen->getScale() : 1.0f;
  r->drawSprite(kPullIndicator, mgf(x), mgf(y), pullAlpha, k, k, 0);
  r->render(g);
}
