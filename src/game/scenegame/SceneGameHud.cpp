// The heads-up display over the map: the queued orders, the clock, the bottom bar with the
// money, mood, dreams, needs and the partner's relationship, the buff panel, the ticker and
// the zoom slider; the HUD's tap zones; the notifications the simulation sends to it.
//
// Every element is laid out in the canvas's logical space (W, H, aligned by the screen
// adapter) and its tap zone is tested in that same space, so the zones stay under what is
// drawn whatever the screen's scale.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kLowNeed = 35 * kOne, kHighNeed = 65 * kOne;
constexpr int32_t kTickerHold = 2000, kTickerSpeed = 3276;
// The runtime text slot of a lapsed dream's notice, its name filled in.
constexpr int32_t kLapsedDreamTextSlot = -7;
constexpr int32_t kMaxNeedIcons = 4;
constexpr int32_t kBuffSlots = 6;
constexpr int32_t kIdleGoalComplete = 12;
constexpr int32_t kHudSound = 20, kButtonSound = 21, kGoalSound = 23;

// The screen adapter's alignment and scale, or the identity without one (no GL view).
struct HudSpace {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  int32_t alignX(int32_t v) const { return screen ? screen->alignX(v, 2) : v; }
  int32_t alignY(int32_t v) const { return screen ? screen->alignY(v, 2, 0) : v; }
  int32_t scale(int32_t v) const { return screen ? screen->scale(v) : v; }
  int32_t unscale(int32_t v) const { return screen ? screen->unscale(v) : v; }
  int32_t screenWidth(int32_t fallback) const { return screen ? screen->getScreenWidth() : fallback; }
  // The compact layouts' shift of the partner's bars.
  int32_t shift(int32_t sw) const { return sw == 400 ? -130 : sw == 320 ? -160 : 0; }
};

float f(int32_t v) { return static_cast<float>(v); }

// The buff panel's rows: one icon height less 4 apart.
int32_t buffRowStep(const UiRenderer* r) { return std::max(static_cast<int32_t>(r->getSpriteHeight(369)) - 4, 1); }

bool within(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t r) {
  return std::abs(px - cx) <= r && std::abs(py - cy) <= r;
}

// Types whose first use the simulation remembers: on the town map, a used one is named.
constexpr int32_t kDefFirstUse = 0x80;
constexpr int32_t kLabelSlot = 19, kLabelTextWidth = 100, kLabelWidth = 110;

// A label's bubble: a 5 x 3 grid of sprites 137-151 by columns (left, stretched, centre
// with the pointer below, stretched, right), the middle row stretched to the height.
void paintLabelBubble(UiRenderer* r, int32_t left, int32_t bottom, int32_t width, int32_t height) {
  auto w = [r](int32_t id) { return r->getSpriteWidth(id); };
  auto h = [r](int32_t id) { return r->getSpriteHeight(id); };
  const float stretch = std::max(0.0f, f(width) - w(137) - w(143) - w(149)) / 2.0f;
  const float top = f(bottom - height);
  const float middle = std::max(0.0f, f(height) - h(137) - h(139));
  const float rows[3] = {top + h(137) / 2, top + h(137) + middle / 2, f(bottom) - h(139) / 2};
  const float columns[5] = {f(left) + w(137) / 2, f(left) + w(137) + stretch / 2,
                            f(left) + w(137) + stretch + w(143) / 2,
                            f(left) + w(137) + stretch + w(143) + stretch / 2, f(left + width) - w(149) / 2};
  for (int32_t c = 0; c < 5; ++c) {
    const int32_t first = 137 + 3 * c;
    const float sx = (c == 1 || c == 3) && w(first) > 0 ? stretch / w(first) : 1.0f;
    for (int32_t row = 0; row < 3; ++row) {
      const int32_t id = first + row;
      if (id == 145) continue;
      const float sy = row == 1 && h(id) > 0 ? middle / h(id) : 1.0f;
      r->drawSprite(id, columns[c], rows[row], 1, sx, sy, 0);
    }
  }
  // The pointer hangs below the bottom row, a little taller than its picture.
  if (h(145) > 0)
    r->drawSprite(145, columns[2], rows[2] + 1 + (h(145) - h(139)) / 2, 1, 1, (h(145) + 2) / h(145), 0);
}

}  // namespace

// ---- paint -----------------------------------------------------------------------------

void SceneGame::paintHud(midp::Graphics* g) {
  if (hudMask == 0 || gameState == STATE_TUTORIAL_OFFER) return;
  UiRenderer* r = getUiRenderer();
  if (!r) return;
  if (hudMask & HUD_ZOOM && zoomSlider[2] <= 0) {
    // Laid out once, from the slider sprite's size.
    HudSpace s;
    const int32_t w = 2 * static_cast<int32_t>(r->getSpriteWidth(379)),
                  h = static_cast<int32_t>(r->getSpriteHeight(379));
    const int32_t x = s.alignX(getCanvasWidth() - w), y = s.alignY(45);
    if (w > 0) setZoomSliderRect(x, y, w, h, y + 5, std::max(1, h - 10));
  }
  buildingLabels.clear();
  const bool actionMenu = isActionMenuOpen() && !uiBlocked;
  // The name bubbles give way to an open wheel or media menu: drawn under it, a building's
  // own bubble stood among its wheel's bars.
  if (!popupShowing && !actionMenu && !mediaMenuOpen) paintBuildingLabels(g, r);
  paintHudTopRow(g, r);
  paintTransitionBars(g);
  paintHudBottomBar(g, r);
  if (actionMenu && !mediaMenuOpen) {
    if (wheel) wheel->paint(g);
    return;
  }
  if (mediaMenuOpen) {
    paintMediaMenu(g);
    return;
  }
  if (popupShowing) {
    if (AppEngine* a = getApp()) a->drawDimOverlay(g);
    return;
  }
  if (!(gameState == STATE_INGAME_MENU && menuPage >= 16 && menuPage <= 22))
    paintZoomSlider(g, r);
}

void SceneGame::paintHudTopRow(midp::Graphics* g, UiRenderer* r) {
  if (gameState == STATE_INGAME_MENU) {
    paintMenuBackButton(g, r);
    return;
  }
  HudSpace s;
  const int32_t W = getCanvasWidth();
  midp::TextManager* tm = getTextManager();
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  // The queued orders, the running one first.
  if (hudMask & HUD_QUEUE) {
    int32_t x = s.alignX(27);
    const int32_t y = s.alignY(27);
    auto cell = [&](int32_t action, MapObject* target) {
      if (action <= 0) return;
      int32_t icon = 508;
      if (target && target->hasDefFlag(MapObject::DEF_PERSON) && !isMacroMap()) {
        icon = 509;
      } else if (target && world) {
        // A thing whose icon has no art in the atlas shows the general one, not an empty cell;
        // on the town map a person is one more figure there and goes by its type's icon too.
        const int32_t id = world->getObjectIconId(target->getType());
        icon = id > 0 && r->getSpriteWidth(id) > 0 ? id : 508;
      }
      r->drawSprite(174, f(x), f(y), 1, 1, 1, 0);
      r->drawSprite(icon, f(x), f(y), 1, 1, 1, 0);
      x += 48;
    };
    for (int32_t i = 0; i < queueCount; ++i) cell(queueActions[i], queueTargets[i].get());
  }
  const int32_t clockX = s.alignX(W - 48), clockY = s.alignY(16);
  if (hudMask & HUD_CLOCK) r->drawSprite(39, f(clockX), f(clockY), 1, 1, 1, 0);
  int32_t stripText = -1, stripX = 0, stripY = 0, innerRight = 0;
  if (hudMask & HUD_PLAYER_STRIP && playerZib && !isPlayerInView() && !isActionMenuOpen() && tm) {
    const int32_t t = tm->getTextWidth(2127, 3);
    stripY = s.alignY(static_cast<int32_t>(r->getSpriteHeight(287)) / 2);
    const int32_t outer = t + 70, inner = t + 40, left = W / 2 - outer / 2;
    r->drawThreeSlice(287, 288, 289, f(W / 2), f(stripY), f(outer), 1);
    r->drawThreeSlice(290, 291, 292, f(left + inner / 2), f(stripY), f(inner), 1);
    stripText = 2127;
    stripX = left + inner / 2;
    innerRight = left + inner;
  }
  r->render(g);
  if (g && tm) {
    if (hudMask & HUD_CLOCK && sim) {
      midp::StringBuffer* b = tm->nextBuffer();
      tm->appendText(2752 + sim->getDayOfWeek());
      tm->appendCString(".  ");
      tm->appendTime(sim->getTime());
      if (b->units() != hudClockText) {
        tm->forgetText(3, hudClockText);
        if (hudClockText.capacity() < 32) hudClockText.reserve(32);
        hudClockText.assign(b->units());
      }
      tm->drawStringBuffer(g, b, 3, clockX, clockY + 1, 18);
    }
    if (stripText >= 0) tm->drawText(g, stripText, 3, stripX, stripY, 18);
  }
  if (stripText >= 0) paintPortrait(g, innerRight, static_cast<int32_t>(r->getSpriteHeight(287)));
}

// The player's portrait at the strip's right end, in device pixels outside the UI
// transform. The rectangle is the layout's bottom-up one (y = SH - scale(h/2 + 35)) turned
// into the 3D view's top-down screen rows: centred on the strip's middle.
void SceneGame::paintPortrait(midp::Graphics* g, int32_t innerRight, int32_t h287) {
  HudSpace s;
  if (!portraitPreview) {
    portraitPreview = new ModelPreview();
    portraitPreview->preparePortrait(0);
  }
  const int32_t w = s.scale(100), h = s.scale(70);
  const int32_t x = s.screen ? s.screen->scaleX(innerRight - 39) : innerRight - 39;
  const int32_t y = s.scale(h287 / 2 + 35) - h;
  portraitRect[0] = x;
  portraitRect[1] = y;
  portraitRect[2] = w;
  portraitRect[3] = h;
  if (!g) return;
  if (s.screen) s.screen->popMatrix();
  portraitPreview->paint(g, x, y, w, h);
  if (s.screen) s.screen->pushMatrix();
}

// Name bubbles over the town's buildings the player has been to: each projected from the
// building's first pick point in device pixels and mapped about the screen's centre to
// the logical pixels the HUD is drawn in. One render for the bubbles, then the names.
void SceneGame::paintBuildingLabels(midp::Graphics* g, UiRenderer* r) {
  ZibWorld* world = mapWorld();
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  if (!isMacroMap() || !world || !world->hasMapRoot() || !sim || !tm) return;
  HudSpace s;
  const float sc = s.screen ? s.screen->getCurrentScale() : 1.0f;
  const float cx = f(s.screen ? s.screen->getScreenWidth() / 2 : getCanvasWidth() / 2),
              cy = f(s.screen ? s.screen->getScreenHeight() / 2 : getCanvasHeight() / 2);
  const int32_t lineHeight = tm->getFontHeight(3);
  const int32_t zoomStep = static_cast<int32_t>((world->getCameraDistance() - 800.0f) / 200.0f);
  midp::array<int32_t> screen(3);
  std::vector<bool> anchorOnScreen;
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (!o->hasDefFlag(kDefFirstUse) || !sim->hasUsedObjectType(o->getType())) continue;
    int32_t p[3];
    o->getAttachPoint(p, 0);
    world->worldToScreen(screen, p[0], p[1], p[2]);
    const int32_t lines = tm->wrapSlot(kLabelSlot, o->getNameTextId(), 3, kLabelTextWidth);
    const float left = f(screen[0]) - 60.0f + 8.0f * f(zoomStep) / sc;
    BuildingLabel label;
    label.left = static_cast<int32_t>(cx + (left - cx) / sc);
    label.bottom = static_cast<int32_t>(cy + (f(screen[1]) - cy) / sc);
    label.width = kLabelWidth;
    label.height = lines * lineHeight + 10;
    label.nameId = o->getNameTextId();
    buildingLabels.push_back(label);
    const int32_t anchorX = static_cast<int32_t>(cx + (f(screen[0]) - cx) / sc);
    anchorOnScreen.push_back(anchorX >= 0 && anchorX < getCanvasWidth() && label.bottom >= 0 &&
                             label.bottom < getCanvasHeight());
  }
  if (buildingLabels.empty()) return;
  // The HUD is drawn over the labels: a label that would sit under one of its pieces moves
  // out of it, pointer and all, the way that keeps most of it on the screen (sideways off
  // the slider, down off the top row, up off the bottom bar).
  const std::vector<HudRect> widgets = getHudWidgetRects();
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const int32_t pointer = static_cast<int32_t>(r->getSpriteHeight(145));
  auto offScreen = [&](int32_t left, int32_t bottom, const BuildingLabel& l) {
    return std::max(0, -left) + std::max(0, left + l.width - W) + std::max(0, l.height - bottom) +
           std::max(0, bottom + pointer - H);
  };
  constexpr int32_t kGap = 3;
  for (size_t i = 0; i < buildingLabels.size(); ++i) {
    BuildingLabel& l = buildingLabels[i];
    // A bubble whose building is off the picture stays put: moved in, it would point at
    // another.
    for (int32_t pass = 0; pass < 2 && anchorOnScreen[i]; ++pass)
      for (const HudRect& w : widgets) {
        const int32_t top = l.bottom - l.height, bottom = l.bottom + pointer;
        if (l.left >= w.x + w.width || l.left + l.width <= w.x || top >= w.y + w.height || bottom <= w.y)
          continue;
        const int32_t moves[4][2] = {{w.x - kGap - l.width - l.left, 0},
                                     {w.x + w.width + kGap - l.left, 0},
                                     {0, w.y - kGap - bottom},
                                     {0, w.y + w.height + kGap - top}};
        // The move that leaves the least of the bubble off the screen, the shortest of those.
        int32_t best = 0, bestOut = INT32_MAX;
        for (int32_t m = 0; m < 4; ++m) {
          const int32_t out = offScreen(l.left + moves[m][0], l.bottom + moves[m][1], l);
          if (out < bestOut || (out == bestOut && std::abs(moves[m][0] + moves[m][1]) <
                                                      std::abs(moves[best][0] + moves[best][1]))) {
            best = m;
            bestOut = out;
          }
        }
        l.left += moves[best][0];
        l.bottom += moves[best][1];
      }
    paintLabelBubble(r, l.left, l.bottom, l.width, l.height);
  }
  r->render(g);
  if (!g) return;
  for (const BuildingLabel& l : buildingLabels)
    tm->drawTextWrapped(g, kLabelSlot, l.nameId, 3, kLabelTextWidth, l.left + l.width / 2,
                        l.bottom - l.height / 2, 18);
}

std::vector<SceneGame::HudRect> SceneGame::getHudWidgetRects() {
  std::vector<HudRect> rects;
  UiRenderer* r = getUiRenderer();
  if (!r || hudMask == 0) return rects;
  HudSpace s;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  auto sprite = [&](int32_t id, int32_t cx, int32_t cy, float scale) {
    const int32_t w = static_cast<int32_t>(r->getSpriteWidth(id) * scale),
                  h = static_cast<int32_t>(r->getSpriteHeight(id) * scale);
    if (w > 0 && h > 0) rects.push_back({cx - w / 2, cy - h / 2, w, h});
  };
  if (hudMask & HUD_ZOOM && zoomSlider[2] > 0) {
    // The knob may stand out of the track's sides.
    const int32_t knob = static_cast<int32_t>(r->getSpriteWidth(380)),
                  extra = std::max(0, (knob - zoomSlider[2]) / 2);
    const int32_t knobHeight = static_cast<int32_t>(r->getSpriteHeight(380));
    rects.push_back({zoomSlider[0] - extra, zoomSlider[1] - knobHeight / 2, zoomSlider[2] + 2 * extra,
                     zoomSlider[3] + knobHeight});
  }
  if (hudMask & HUD_CLOCK) sprite(39, s.alignX(W - 48), s.alignY(16), 1);
  if (hudMask & HUD_QUEUE && queueCount > 0) {
    const int32_t cell = static_cast<int32_t>(r->getSpriteWidth(174));
    rects.push_back({s.alignX(27) - cell / 2, s.alignY(27) - cell / 2, 48 * (queueCount - 1) + cell, cell});
  }
  midp::TextManager* tm = getTextManager();
  if (hudMask & HUD_PLAYER_STRIP && playerZib && !isPlayerInView() && !isActionMenuOpen() && tm) {
    const int32_t outer = tm->getTextWidth(2127, 3) + 70, h = static_cast<int32_t>(r->getSpriteHeight(287));
    rects.push_back({W / 2 - outer / 2, s.alignY(h / 2) - h / 2, outer, h});
  }
  // The bottom bar's band, from the top of its two end pieces (or the ticker above them) to
  // the bottom, across the screen: the money, mood, dreams and needs sit along it.
  const int32_t by = s.alignY(H - 33);
  int32_t bandTop = by - static_cast<int32_t>(std::max(r->getSpriteHeight(36), r->getSpriteHeight(37))) / 2;
  if (isTickerRunning())
    bandTop = std::min(bandTop, by - 22 - static_cast<int32_t>(r->getSpriteHeight(56)) / 2);
  if (hudMask & (HUD_BAR_LEFT | HUD_BAR_RIGHT | HUD_MENU | HUD_INFO | HUD_MONEY))
    rects.push_back({0, bandTop, W, H - bandTop});
  return rects;
}

void SceneGame::paintHudBottomBar(midp::Graphics* g, UiRenderer* r) {
  if (gameState == STATE_INGAME_MENU) return;
  HudSpace s;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const int32_t SW = s.screenWidth(W);
  const int32_t k = s.shift(SW);
  const int32_t cx = s.alignX(240), by = s.alignY(H - 33);
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  const int32_t partner = getSocialPartner();
  drawnNeedIcons.clear();
  std::vector<std::pair<int32_t, int32_t>> buffNames;
  if (gameState != STATE_MINI_GAME && hudMask & HUD_BUFFS) paintBuffPanel(r, buffNames);
  const int32_t tickerY = by - 22;
  if (isTickerRunning()) {
    r->drawSprite(55, 68, f(tickerY), 1, 1, 1, 0);
    r->drawSprite(57, f(W - 56), f(tickerY), 1, 1, 1, 0);
    r->drawSprite(56, f(112 + (W - 200) / 2), f(tickerY), 1, f(W - 200) / 4.0f, 1, 0);
  }
  if (hudMask & HUD_BUILD && isOwnHomeShown())
    r->drawSprite(41, f(isCompactScreen() ? -32 : cx - 208), f(by - 50), 1, 1, 1, 0);
  int32_t barStates[2] = {-1, -1};
  if (partner > 0 && sim) {
    r->drawSprite(38, f(cx - 162 + k), f(by), 1, 1, 1, 0);
    const int32_t L = s.unscale(SW - 8) - 150;
    r->drawThreeSlice(278, 279, 280, f(cx - 84 + k + L / 2), f(by + 1), f(L), 1);
    barStates[0] = sim->getRelationship(partner);
    InfoPanel::drawRelationshipBar(nullptr, r, cx + 57 + k, by - 9, 220, barStates[0], kOne, false);
    midp::array<int32_t> progress(4);
    sim->getRelationshipProgress(partner, progress);
    if (progress[0] != -1) {
      barStates[1] = progress[0];
      InfoPanel::drawRelationshipBar(nullptr, r, cx + 57 + k, by + 12, 220, progress[0], progress[1], false);
    }
  } else {
    if (hudMask & HUD_BAR_LEFT)
      r->drawSprite(36, f(s.alignX(static_cast<int32_t>(r->getSpriteWidth(36)) / 2)), f(by), 1, 1, 1, 0);
    if (hudMask & HUD_BAR_RIGHT)
      r->drawSprite(37, f(s.alignX(W - static_cast<int32_t>(r->getSpriteWidth(37)) / 2)), f(by), 1, 1, 1, 0);
    const float infoX = f(s.alignX(W - 33)), infoY = f(s.alignY(H - 33));
    // In the tutorial's step 10 the button pulses: it is the one to tap.
    const float infoScale = gameState == STATE_TUTORIAL && tutorialStep == 10 ? tutorialPulseScale : 1.0f;
    if (hudMask & HUD_INFO)
      r->drawSprite(374, infoX, infoY, 1, infoScale, infoScale, 0);
    else if (hudMask & HUD_BAR_RIGHT)
      r->drawSprite(374, infoX, infoY, 0.5f, 1, 1, 0);
  }
  const int32_t moneyX = SW == 400 ? cx - 250 : SW == 320 ? cx - 280 : cx - 114, moneyY = by - 11;
  if (hudMask & HUD_MONEY) r->drawSprite(277, f(moneyX), f(moneyY), 1, 1, 1, 0);
  const float menuX = f(s.alignX(33)), menuY = f(s.alignY(H - 33));
  if (hudMask & HUD_MENU)
    r->drawSprite(381, menuX, menuY, 1, 1.2f, 1.2f, 0);
  else if (hudMask & HUD_BAR_LEFT)
    r->drawSprite(381, menuX, menuY, 0.5f, 1.2f, 1.2f, 0);
  if (isTickerRunning()) r->drawSprite(58, f(cx - 162 + k), f(by - 24), 1, 1, 1, 0);
  // The mood bar: the fill is the three-slice cut to f pixels (caps kept), so that the
  // layer still goes out in one render.
  const int32_t m = SW == 400 ? cx - 261 : SW == 320 ? cx - 280 : cx - 120;
  r->drawThreeSlice(46, 47, 48, f(m), f(by + 13), 84, 1);
  const int32_t fill = std::abs(displayedMood >> 16) * 84 / 100;
  if (fill > 0) {
    const bool low = displayedMood < 0;
    r->drawThreeSlice(low ? 52 : 49, low ? 53 : 50, low ? 54 : 51, f(m - 42) + f(fill) / 2, f(by + 13),
                      f(fill), 1);
  }
  if (partner <= 0) {
    paintDreamIcons(r);
    paintNeedIcons(r);
  }
  judgeMoodHints();
  r->render(g);
  if (!g || !tm) return;
  if (isTickerRunning()) {
    const int32_t cxp = g->getClipX(), cyp = g->getClipY(), cw = g->getClipWidth(), ch = g->getClipHeight();
    // Narrowed horizontally to the strip; a graphics without a clip yet gets the canvas.
    g->setClip(112, ch > 0 ? cyp : 0, W - 200, ch > 0 ? ch : H);
    const int32_t tx = 112 - (tickerScroll >> 16);
    tm->drawText(g, tickerTexts[0], 4, tx, tickerY - 16, 9);
    if (tickerTexts[1] != -1)
      tm->drawText(g, tickerTexts[1], 4, tx + tm->getTextWidth(tickerTexts[0], 4) + 5, tickerY - 16, 9);
    g->setClip(cxp, cyp, cw, ch);
  }
  if (hudMask & HUD_MONEY) {
    if (!hudMoneyText || hudMoneyAmount != displayedMoney || hudMoneyLanguage != tm->getLanguageIndex()) {
      midp::StringBuffer* b = tm->nextBuffer();
      tm->formatMoney(displayedMoney);
      if (!hudMoneyText) hudMoneyText = new midp::StringBuffer();
      hudMoneyText->setLength(0);
      for (char16_t unit : b->units()) hudMoneyText->append(unit);
      hudMoneyAmount = displayedMoney;
      hudMoneyLanguage = tm->getLanguageIndex();
    }
    tm->drawStringBuffer(g, hudMoneyText.get(), 3, moneyX, moneyY, 18);
  }
  for (int32_t i = 0; i < 2; ++i)
    if (barStates[i] >= 0 && sim)
      tm->drawText(g, sim->getRelStateNameId(barStates[i]), 3, cx + 57 + k, by - 9 + 21 * i, 18);
  for (const auto& [y, name] : buffNames) tm->drawText(g, name, 3, s.alignX(11) + 8, y, 17);
}

void SceneGame::paintBuffPanel(UiRenderer* r, std::vector<std::pair<int32_t, int32_t>>& names) {
  ZibState* sim = getSimulation();
  if (!sim) return;
  HudSpace s;
  const int32_t width = getBuffPanelWidth(), h = getBuffPanelHeight();
  const int32_t x = s.alignX(width / 2 - 6), y = s.alignY(50);
  // The rounded halves at the top and the bottom; a panel taller than both, for more than
  // one buff, is filled between them with the plain middle piece.
  const int32_t half = static_cast<int32_t>(r->getSpriteHeight(370));
  r->drawThreeSlice(370, 371, 372, f(x), f(y + half / 2), f(width), 1);
  r->drawThreeSlice(370, 371, 372, f(x), f(y + h - half / 2), f(width), 1, -1.0f);
  if (h > 2 * half && r->getSpriteWidth(371) > 0 && r->getSpriteHeight(371) > 0)
    r->drawSprite(371, f(x), f(y + h / 2), 1, f(width) / r->getSpriteWidth(371),
                  f(h - 2 * half) / r->getSpriteHeight(371), 0);
  const bool open = buffPanelOpen && buffPanelOpening > 0.99f;
  if (getBuffCount() > 0) r->drawSprite(open ? 178 : 179, f(s.alignX(width - 20)), f(y + h / 2), 1, 1, 1, 0);
  int32_t row = y + 23;
  const int32_t step = buffRowStep(r);
  for (int32_t slot = 0; slot < kBuffSlots; ++slot) {
    const int32_t buff = sim->getBuffAt(slot);
    if (buff < 0) continue;
    r->drawSprite(sim->isBuffGood(buff) ? 368 : 369, f(s.alignX(11)), f(row), 1, 1, 1, 0);
    if (open) names.emplace_back(row, sim->getBuffNameId(buff));
    row += step;
  }
}

void SceneGame::paintDreamIcons(UiRenderer* r) {
  ZibState* sim = getSimulation();
  if (!sim) return;
  HudSpace s;
  const int32_t SW = s.screenWidth(getCanvasWidth());
  const int32_t by = s.alignY(getCanvasHeight() - 33);
  auto draw = [&](int32_t icon) {
    const bool offered = icon == 4;
    const int32_t x = offered ? s.alignX(SW - 95) : s.alignX(SW - 187) + 20 * icon + (SW == 320 ? 158 : 0);
    float scale = offered ? 1.0f : 0.6f, alpha = 1.0f;
    const Tween& t = dreamTweens[icon];
    if (t.isRunning()) {
      scale *= t.getValue();
      if (t.kind == 4) alpha = std::clamp(t.getValue(), 0.0f, 1.0f);
    }
    r->drawSprite(40, f(x), f(by + 8), alpha, scale, scale, 0);
  };
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t icon = 0; icon < 5; ++icon) {
      const int32_t goal = icon == 4 ? sim->getOfferedWish() : sim->getWishSlot(icon);
      if (pass == 0 ? goal != -1 : dreamTweens[icon].isRunning()) draw(icon);
    }
}

void SceneGame::paintNeedIcons(UiRenderer* r) {
  ZibState* sim = getSimulation();
  if (!sim) return;
  HudSpace s;
  const int32_t n = sim->getNeedCount();
  if (static_cast<int32_t>(needDisplay.size()) != n) {
    needDisplay.assign(static_cast<size_t>(n), 0);
    needTweens.assign(static_cast<size_t>(n), Tween());
  }
  const int32_t SW = s.screenWidth(getCanvasWidth());
  const int32_t cx = s.alignX(240), by = s.alignY(getCanvasHeight() - 33);
  const int32_t x0 = SW == 400 ? cx - 210 : SW == 320 ? cx - 230 : cx - 64;
  int32_t j = 0;
  auto draw = [&](int32_t need, bool high) {
    const int32_t state = high ? j + 1 : n + j + 1;
    const int32_t old = needDisplay[static_cast<size_t>(need)];
    const bool otherBand = old == -1 || (old != 0 && (old > n) == high);
    if (otherBand) needTweens[static_cast<size_t>(need)].start(6, Tween::START_RESTART);
    needDisplay[static_cast<size_t>(need)] = state;
    const int32_t sprite = high ? sim->getNeedHighIcon(need) : sim->getNeedLowIcon(need);
    const float x = f(x0 + 22 * j), y = f(by + 12);
    r->drawSprite(sprite, x, y, 1, 1, 1, 0);
    const Tween& t = needTweens[static_cast<size_t>(need)];
    if (t.isRunning())
      r->drawSprite(sim->getNeedMediumIcon(need), x, y, std::clamp(t.getValue(), 0.0f, 1.0f), 1, 1, 0);
    drawnNeedIcons.emplace_back(need, sprite);
    ++j;
  };
  for (int32_t need = 0; need < n; ++need) {
    const int32_t v = sim->getNeed(need);
    if (v < kLowNeed) {
      if (j < kMaxNeedIcons) draw(need, false);
    } else if (v <= kHighNeed) {
      needDisplay[static_cast<size_t>(need)] = -1;
    }
  }
  for (int32_t need = 0; need < n; ++need) {
    if (sim->getNeed(need) <= kHighNeed) continue;
    if (j < kMaxNeedIcons) draw(need, true);
  }
}

void SceneGame::judgeMoodHints() {
  ZibState* sim = getSimulation();
  if (!sim) return;
  int32_t lows = 0, highs = 0;
  for (int32_t need = 0; need < sim->getNeedCount(); ++need) {
    lows += sim->getNeed(need) < kLowNeed;
    highs += sim->getNeed(need) > kHighNeed;
  }
  const int32_t mood = sim->getMood();
  // Hints already shown are not asked for again (the condition holds frame after frame).
  AppEngine* a = getApp();
  auto ask = [&](int32_t hint) {
    if (!a || !a->isHintShown(hint)) queueHint(hint);
  };
  if (lows >= 3 && mood < -5 * kOne) {
    ask(22);
  } else if (highs >= 3 && hint21Armed && mood > 5 * kOne) {
    ask(21);
    hint21Armed = false;
  } else if (highs < 3) {
    hint21Armed = true;
  }
}

void SceneGame::paintZoomSlider(midp::Graphics* g, UiRenderer* r) {
  if (!(hudMask & HUD_ZOOM) || zoomSlider[2] <= 0) return;
  const int32_t x = zoomSlider[0], y = zoomSlider[1], w = zoomSlider[2], h = zoomSlider[3];
  r->drawSprite(379, f(x) + f(w) / 4, f(y) + f(h) / 2, 1, 1, 1, 0);
  r->drawSprite(379, f(x) + 3 * f(w) / 4, f(y) + f(h) / 2, 1, -1, 1, 0);
  // The knob shows the world camera's distance, which the slider itself sets.
  ZibWorld* world = mapWorld();
  const float lo = getMinCameraDistance(), hi = getMaxCameraDistance();
  const float d = world ? world->getCameraDistance() : desiredCamera[CAM_DISTANCE];
  const float t = std::clamp((d - lo) / (hi - lo), 0.0f, 1.0f);
  r->drawSprite(380, f(x) + f(w) / 2, f(zoomSlider[4]) + f(zoomSlider[5]) * t, 1, 1, 1, 0);
  r->render(g);
}

bool SceneGame::isOwnHomeShown() const {
  AppEngine* a = getApp();
  return isHouseMap() && a && a->getCurrentHouse() == 0;
}

// The player counts as in view while the picture shows it: the culling wedge alone reaches
// so far past the picture's edges that on the town map the camera's pan limit can stop
// before the player leaves it, and the way back would never be offered.
bool SceneGame::isPlayerInView() const {
  if (!playerZib) return true;
  if (!playerZib->isInView()) return false;
  ZibWorld* world = mapWorld();
  if (!world) return true;
  int32_t p[3];
  playerZib->getAttachPoint(p, 0);
  return world->isOnScreen(p[0], p[1], p[2]);
}

// ---- values ----------------------------------------------------------------------------

int32_t SceneGame::getSocialPartner() const {
  int32_t p = -1;
  MapObject* target = actionMenuTarget.get();
  if (target && target->hasDefFlag(MapObject::DEF_PERSON)) {
    p = target->getSlot();
  } else if (ZibState* sim = getSimulation()) {
    if (sim->hasRecentPartner()) p = sim->getRecentPartner();
  }
  return p <= 0 ? -1 : p;
}

int32_t SceneGame::getBuffCount() const {
  ZibState* sim = getSimulation();
  int32_t n = 0;
  if (sim)
    for (int32_t slot = 0; slot < kBuffSlots; ++slot)
      if (sim->getBuffAt(slot) >= 0) ++n;
  return n;
}

int32_t SceneGame::getBuffPanelWidth() const {
  UiRenderer* r = getUiRenderer();
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  if (!r) return 0;
  int32_t longest = 0;
  if (sim && tm)
    for (int32_t slot = 0; slot < kBuffSlots; ++slot)
      if (sim->getBuffAt(slot) >= 0)
        longest = std::max(longest, tm->getTextWidth(sim->getBuffNameId(sim->getBuffAt(slot)), 3));
  const float o = std::clamp(buffPanelOpening, 0.0f, 1.0f);
  const float smooth = o * o * (3 - 2 * o);
  return static_cast<int32_t>(r->getSpriteWidth(370) + r->getSpriteWidth(371)) +
         static_cast<int32_t>(smooth * f(longest + 9)) + static_cast<int32_t>(r->getSpriteWidth(372));
}

int32_t SceneGame::getBuffPanelHeight() const {
  UiRenderer* r = getUiRenderer();
  if (!r) return 0;
  // Two end pieces high for one buff, and a row higher for each further buff, so that every
  // row lies on the panel.
  const int32_t rows = std::max(getBuffCount(), 1);
  return 2 * static_cast<int32_t>(r->getSpriteHeight(370)) + (rows - 1) * buffRowStep(r);
}

int32_t SceneGame::getNeedDisplayState(int32_t need) const {
  return need >= 0 && need < static_cast<int32_t>(needDisplay.size()) ? needDisplay[static_cast<size_t>(need)]
                                                                      : 0;
}

void SceneGame::updateHud(int32_t dt) {
  if (ZibState* sim = getSimulation()) {
    displayedMoney = approach(displayedMoney, sim->getMoney(), dt, 9);
    displayedMood = approach(displayedMood, sim->getMood(), dt, 8);
  }
  const float step = 0.007f * f(dt);
  buffPanelOpening =
      buffPanelOpen ? std::min(1.0f, buffPanelOpening + step) : std::max(0.0f, buffPanelOpening - step);
  if (buffPanelOpen && getBuffCount() == 0) buffPanelOpen = false;
  // The money and mood run on behind every dialog; the icons' pulses only in play.
  if (gameState != STATE_PLAY || mediaMenuOpen) return;
  for (Tween& t : dreamTweens) t.advance(dt);
  for (Tween& t : needTweens) t.advance(dt);
}

// ---- ticker ----------------------------------------------------------------------------

void SceneGame::startTicker(int32_t first, int32_t second) {
  tickerTexts[0] = first;
  tickerTexts[1] = second;
  tickerElapsed = 0;
  tickerScroll = 0;
  midp::TextManager* tm = getTextManager();
  int32_t length = (tm ? tm->getTextWidth(first, 4) : 0) + 5;
  if (second != -1) length += (tm ? tm->getTextWidth(second, 4) : 0) + 5;
  tickerLength = length << 16;
}

void SceneGame::updateTicker(int32_t dt) {
  if (!isTickerRunning()) return;
  tickerElapsed += dt;
  if (tickerElapsed <= kTickerHold) return;
  if (tickerScroll <= tickerLength) {
    tickerScroll += dt * kTickerSpeed;
  } else {
    tickerTexts[0] = tickerTexts[1] = -1;
  }
}

void SceneGame::cancelTicker(int32_t id) {
  if (tickerTexts[0] == id) tickerTexts[0] = tickerTexts[1] = -1;
}

void SceneGame::clearWorkTickers() {
  cancelTicker(2730);
  cancelTicker(2729);
}

// ---- notifications ---------------------------------------------------------------------

void SceneGame::onWishOffered() { dreamTweens[4].start(3, Tween::START_RESTART); }

void SceneGame::onDreamCompleted(int32_t goal) {
  ZibState* sim = getSimulation();
  // "The dream \0 has faded.": the dream's name goes into the text, in a runtime slot of
  // its own, rather than after it.
  midp::TextManager* tm = getTextManager();
  const int32_t name = sim ? sim->getGoalNameId(goal) : -1;
  if (tm && name != -1) {
    tm->setDynamicFormatted(kLapsedDreamTextSlot, 2630, name);
    startTicker(kLapsedDreamTextSlot, -1);
  } else {
    startTicker(2630, -1);
  }
  dreamTweens[4].start(5, Tween::START_RESTART);
}

void SceneGame::onDreamTaken(int32_t slot) {
  dreamTweens[4].setRunning(false);
  if (slot >= 0 && slot < 4) dreamTweens[slot].start(3, Tween::START_RESTART);
}

void SceneGame::onGoalCompleted(int32_t goal, int32_t slot) {
  ZibState* sim = getSimulation();
  startTicker(2631, sim ? sim->getGoalNameId(goal) : -1);
  if (playerZib) playerZib->requestAction(kIdleGoalComplete, nullptr, 0, 0);
  // Slots 0 to 3 are the held dreams, 4 the offered one.
  if (slot >= 0 && slot <= 4) dreamTweens[slot].start(4, Tween::START_RESTART);
  playSound(kGoalSound);
}

void SceneGame::announceArrival(MapObjectZib* person) {
  if (person) showNamedTicker(person->getNameTextId(), 2627);
}

// A dream offered by the simulation or the tutorial: recorded with its goal, then shown.
void SceneGame::offerDream(int32_t goal) {
  record("offerDream", goal, 0, 0);
  offerDream();
}

void SceneGame::offerDream() {
  AppEngine* a = getApp();
  if (a) a->vibrateShort();
  ZibState* sim = getSimulation();
  if (!loaded) return;
  if (sim && sim->hasFreeWishSlot())
    showConfirmCentered(2634, 2629);
  else
    showMessageCentered(2635, 2629);
  setState(14);
}

void SceneGame::setItemPopup(int32_t item, int32_t count, int32_t title, int32_t body) {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (sim && world && item >= 0 && sim->getItemCount(item) >= world->getItemMaxCount(item)) body = 2818;
  itemPopup[0] = item;
  itemPopup[1] = count;
  itemPopup[2] = title;
  itemPopup[3] = body;
  popupItem = item;
  popupItemCount = count;
  popupItemTitle = title;
  popupItemBody = body;
}

void SceneGame::openInfoPanel(int32_t page) {
  const int32_t partner = page == 0 ? getSocialPartner() : -1;
  record("infoPanel", page, partner, 0);
  if (!infoPanel) {
    infoPanel = new InfoPanel();
    infoPanel->setOwner(this);
    // A widget of the scene: its page arrows, drags and wish button reach it while it is
    // painted (its paint marks it active).
    addWidget(infoPanel.get());
  }
  setState(STATE_INFO_PANEL);
  infoPanel->open(page);
  // On the known persons, the one whose bars the HUD shows is opened at once.
  if (partner > 0) infoPanel->setDetailPage(InfoPanel::DETAIL_PERSON, partner);
}

// ---- tap zones -------------------------------------------------------------------------

bool SceneGame::handleHudTouch(int32_t x, int32_t y) {
  if (gameState != STATE_PLAY && gameState != STATE_TUTORIAL && gameState != STATE_INGAME_MENU) return false;
  HudSpace s;
  int32_t px = x, py = y;
  if (s.screen) s.screen->deviceToLogical(px, py);
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  if (W <= 0 || H <= 0) return false;  // no canvas yet: nothing is drawn to be hit
  const bool play = gameState == STATE_PLAY, tutorial = gameState == STATE_TUTORIAL;
  // The queue corner takes the tap whatever the mask shows: in the tutorial before the queue
  // is drawn it still ends what the player is doing (a walk, something taken up alone).
  if (px < W / 13 && py < H / 7) {
    playSound(kHudSound);
    // The head of the queue goes, its running action with it, and the player's idle time
    // starts again: free will does not take the same thing up a moment later.
    if (playerZib && playerZib->getCurrentAction() > 0) {
      if (queueCount > 0 && queueActions[0] == playerZib->getCurrentAction()) {
        removeQueuedAction(0);
      } else {
        resetPlayerIdle();
        playerZib->cancelAction(false);
      }
    }
    return true;
  }
  const int32_t menuX = s.alignX(33), menuY = s.alignY(H - 33);
  const int32_t rMenu = s.scale(2) + 24;
  const bool onMenu = px < s.alignX(34) + rMenu && py > s.alignY(H - 34) - rMenu;
  // Drawn but not yet usable (the tutorial shows it greyed with the bar's left end): the
  // button still takes its tap, which must not fall through to the floor as a walk.
  if (tutorial && onMenu && hudMask & (HUD_MENU | HUD_BAR_LEFT)) return true;
  if (play && hudMask & HUD_MENU && onMenu) {
    playSound(kButtonSound);
    startTapEffect(menuX, menuY);
    record("mediaMenu", 0, 0, 0);
    showMediaMenu();
    return true;
  }
  if (play && hudMask & HUD_BUILD && isOwnHomeShown()) {
    const int32_t bx = isCompactScreen() ? -32 : s.alignX(240) - 208, byy = s.alignY(H - 33) - 50;
    if (within(px, py, bx, byy, s.scale(24))) {
      playSound(kButtonSound);
      startTapEffect(bx, byy);
      setState(STATE_INGAME_MENU);
      setMenuPage(13);
      queueHint(25);
      return true;
    }
  }
  const int32_t infoX = s.alignX(W - 33), infoY = s.alignY(H - 33);
  if ((play || tutorial) && hudMask & HUD_INFO &&
      within(px, py, infoX, infoY, s.scale(24) + (isCompactScreen() ? 20 : 0))) {
    playSound(kButtonSound);
    startTapEffect(infoX, infoY);
    if (tutorial) {
      openTutorialPersonPanel();
    } else {
      openInfoPanel(getSocialPartner() > 0 ? 0 : 3);
    }
    return true;
  }
  if (play && py >= H - 64 && (px < 260 || px >= W - 220)) {
    playSound(kButtonSound);
    startTapEffect(infoX, infoY);
    openInfoPanel(px < 260 ? 4 : 3);
    return true;
  }
  // In the tutorial the greyed info button and the bar's ends take their taps and do nothing
  // until their step comes.
  if (tutorial && py >= H - 64 &&
      ((px < 260 && hudMask & HUD_BAR_LEFT) || (px >= W - 220 && hudMask & (HUD_BAR_RIGHT | HUD_INFO))))
    return true;
  if (play && getBuffCount() > 0) {
    const int32_t top = s.alignY(50);
    // The panel's left part, and always as far as the right end of its arrow.
    int32_t reach = buffPanelOpen ? W / 5 : W / 15;
    if (UiRenderer* r = getUiRenderer())
      reach = std::max(reach, s.alignX(getBuffPanelWidth() - 20) + static_cast<int32_t>(r->getSpriteWidth(178)) / 2 + 1);
    if (px < reach && py >= top && py < top + getBuffPanelHeight()) {
      buffPanelOpen = !buffPanelOpen;
      return true;
    }
  }
  // The "Back to your Zib" strip takes taps only where it is drawn: the tutorial shows it
  // from its end on.
  if ((play || tutorial) && hudMask & HUD_PLAYER_STRIP && std::abs(px - W / 2) < 75 && py < 25 &&
      !isPlayerInView() && !isActionMenuOpen() && cameraFollow != playerZib) {
    followActiveZib();
    return true;
  }
  return false;
}
