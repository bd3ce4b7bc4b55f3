/*
 * Draws a framed column of text buttons and turns a tap on one of them into a report of its text
 * id. paint() has to come first: it activates the panel, lays out the rows and stores the hit
 * rectangle that handleEvent() tests touches against. A tap highlights the row and sets state 1,
 * which asks for the scene's input and starts the tween; update() runs the tween out, returns to
 * state 0 and hands the id to the scene.
 */
#include "game/ui/MenuPanel.h"

#include <algorithm>

#include "bridges/MTXStoreManager.h"
#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/ScreenAdapter.h"

void MenuPanel::open(const midp::array<int32_t>& list, bool showBackButton) {
  items = list;
  showBack = showBackButton;
  // Must follow the assignment of items, because the highlight is written into that array.
  highlight(-1);
  setSelectState(0);
}

int32_t MenuPanel::rowCount() const {
  // The count in items[0] is cut to the ids the array has room for, as they start at index 5: an
  // array of 8 that asks for 5 rows gets 3.
  return items.length > 0 ? std::max(0, std::min(items[0], items.length - 5)) : 0;
}

void MenuPanel::setSelectState(int32_t s) {
  selectState = s;
  Scene* scene = getScene();
  if (s == 1) {
    if (scene) scene->setModalWidget(this);
    tween.start(0, Tween::START_RESTART);
  } else if (scene) {
    scene->clearModalWidget(this);
  }
}

void MenuPanel::paint(midp::Graphics* g, bool side, bool on) {
  activate();
  // Kept for handleEvent() and update(): a panel painted disabled ignores touches, and a blink in
  // progress stands still.
  enabled = on;
  Scene* scene = getScene();
  if (!scene) return;
  UiRenderer* r = scene->getUiRenderer();
  midp::TextManager* tm = scene->getTextManager();
  const int32_t fw = midp::ScreenAdapter::getLogicalWidth() - 80;
  const int32_t fh = midp::ScreenAdapter::getLogicalHeight() - (side ? 40 : 70);
  const int32_t fx = (scene->getCanvasWidth() - fw) / 2, fy = (scene->getCanvasHeight() - fh) / 2 + 10;
  const int32_t n = rowCount();
  const float rowX = static_cast<float>(fx) + static_cast<float>(fw) / 2 - (side ? 55.0f : 0.0f);
  // The centre of the first row, chosen so that the rows sit around the window's middle, 4 pixels
  // up: with fh 250 and 3 rows it is fy - 4 + (250 - 94) / 2, or fy + 74.
  const float firstY = static_cast<float>(fy - 4) + static_cast<float>(fh - (n - 1) * kRowHeight) / 2;
  if (r) {
    r->drawNineSlice(71, static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(fw),
                     static_cast<float>(fh), scene->getSceneId() == 1 ? 0.6f : 1.0f);
    if (showBack) {
      r->drawSprite(80, static_cast<float>(fx + 23), static_cast<float>(fy + 33), 1.0f, 1.0f, 1.0f, 0.0f);
      if (Button* b = scene->getButton(2)) b->paint(r, fx + 18, fy + 28, 1);
    }
    const float lx = static_cast<float>(fx + fw - (side ? 23 : 18));
    r->drawSprite(530, lx, static_cast<float>(fy + 28), 1.0f, 1.0f, 1.0f, 0.0f);
    r->drawSprite(scene->getLogoSprite(), lx - 39, static_cast<float>(fy + 28), 1.0f, 0.4f, 0.4f, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
      const float y = firstY + static_cast<float>(kRowHeight * i);
      r->drawThreeSlice(81, 82, 83, rowX, y, 250, 1.0f);
      if (i == getHighlightedRow())
        r->drawThreeSlice(84, 85, 86, rowX, y, 250, selectState == 1 ? tween.getValue() : 0.5f);
    }
    if (side) {
      const int32_t sx = fx + fw / 2 + 118;
      midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
      const int32_t sy = (screen ? screen->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight()) / 2;
      if (Button* b = scene->getButton(0x200000)) b->paint(r, sx, sy, on ? 1 : 0);
      if (Button* b = scene->getButton(0x400000)) b->paint(r, sx, sy + 96, on ? 1 : 0);
      r->drawSprite(249, static_cast<float>(sx + 7), static_cast<float>(sy + 77), 1.0f, 1.0f, 1.0f,
                    -360.0f * static_cast<float>(ornamentTime) / 8000.0f);
      // The sprites so far are rendered before the badge and the captions are drawn through g, so
      // that those end up on top.
      r->render(g);
      if (g) {
        if (midp::Image* badge = MTXStoreManager::getInstance()->getBadgeImage())
          g->drawImage(badge, sx + 24, sy + 90, 18);
        if (tm) {
          tm->drawText(g, 2076, 5, sx, sy + 42, 18);
          tm->drawText(g, 3230, 5, sx, sy + 138, 18);
        }
      }
    } else {
      r->render(g);
    }
  }
  for (int32_t i = 0; tm && g && i < n; ++i) {
    const float y = firstY + static_cast<float>(kRowHeight * i);
    const int32_t id = items[5 + i];
    tm->drawText(g, id, 4, static_cast<int32_t>(rowX), static_cast<int32_t>(y), 18);
    if (id == 2089 && r) {
      r->drawSprite(164, rowX - 90, y - 2, 1.0f, 1.0f, 1.0f, 0.0f);
      r->drawSprite(164, rowX + 90, y - 2, 1.0f, 1.0f, 1.0f, 0.0f);
    }
  }
  hitX = static_cast<int32_t>(rowX - 150);
  // A row is drawn around its centre, so the touch area begins half a row (23.5) above the first
  // one.
  hitY = static_cast<int32_t>(firstY - 23.5f);
  hitWidth = 300;
  hitHeight = kRowHeight * n;
  if (r) r->render(g);
}

void MenuPanel::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (!enabled || selectState != 0 || data.length < 3) return;
  const bool inside = hitRect(data[1], data[2], hitX, hitY, hitWidth, hitHeight);
  // With hitY 100 a touch at 200 gives 100 / 47, which is row 2.
  const int32_t row = inside ? (data[2] - hitY) / kRowHeight : -1;
  if (type == Scene::EVENT_POINTER_PRESSED && inside) {
    highlight(row);
  } else if (type == Scene::EVENT_DRAG_START) {
    highlight(-1);
  } else if (type == Scene::EVENT_TAP && inside) {
    highlight(row);
    if (Scene* scene = getScene()) scene->playSound(21);
    setSelectState(1);
  }
}

void MenuPanel::update(int32_t elapsedMs) {
  if (!enabled) return;
  ornamentTime += elapsedMs;
  while (ornamentTime >= 8000) ornamentTime -= 8000;
  if (selectState != 1) return;
  tween.advance(elapsedMs);
  if (tween.isRunning()) return;
  const int32_t row = getHighlightedRow();
  // Read before highlight(-1) wipes the chosen row from the array.
  const int32_t id = (row >= 0 && row < rowCount()) ? items[5 + row] : -1;
  highlight(-1);
  // The input is given back before the report, since onListItemSelected() sends a key event that a
  // modal panel would receive alone.
  setSelectState(0);
  if (id >= 0)
    if (Scene* scene = getScene()) scene->onListItemSelected(id);
}
