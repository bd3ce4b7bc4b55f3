/*
 * Lays out, draws and answers taps on a list held in one int array: rows[0] is the row count,
 * rows[1] the title's text id, and the row ids start at rows[5]. paint also stores the scroll
 * range, rectangle and list origin that hit testing later reads. A tap on a row can set
 * selectState and start a tween; events are ignored until the state is 0 again, which update sees
 * to when the tween ends. A plain row's id reaches the scene only then, while language and
 * analytics choices are passed on during the tap.
 */
#include "game/ui/TextListPanel.h"

#include <algorithm>

#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/Runtime.h"
#include "runtime/ScreenAdapter.h"

namespace {
bool isOptionId(int32_t id) { return (id >= 2101 && id <= 2106) || id == 2121; }
}  // namespace

void TextListPanel::fill(const midp::array<int32_t>& r) { fill(r, {}); }

void TextListPanel::fill(const midp::array<int32_t>& r,
                         const midp::array<midp::ReferenceCountedPointer<midp::String>>& s) {
  rows = r;
  strings = s;
  highlighted = -1;
  setVerticalOffset(0.0f);
  // This also ends a drag still running on the old rows, because it puts the scroll state back to
  // idle.
  setVerticalScroll(true);
  setSelectState(0);
}

int32_t TextListPanel::rowAt(int32_t px, int32_t py) const {
  if (!contains(px, py)) return -1;
  // The offset is negative once the list is scrolled down. With listTop 100, offset -60 and py 120
  // this is (20 + 60) / 47 = 1.7, so row 1.
  const int32_t row =
      static_cast<int32_t>((static_cast<float>(py - listTop) - getVerticalOffset()) / kRowHeight);
  // The empty part below a short list touches no row.
  const int32_t count = rows.length > 0 ? rows[0] : 0;
  // The last test covers a count in rows[0] larger than the number of ids the array holds.
  return (row >= 0 && row < count && 5 + row < rows.length) ? row : -1;
}

int32_t TextListPanel::rowState(int32_t row) const {
  if (row < 0 || rows.length < 5 || 5 + row >= rows.length) return -1;
  Scene* scene = getScene();
  AppEngine* app = scene ? scene->getApp() : nullptr;
  if (rows[1] == 1) {
    // Languages are matched by position, not by id, so the rows must be in the order of the
    // language indices.
    const int32_t current = app && app->getTextManager() ? app->getTextManager()->getLanguageIndex() : 0;
    return row == current ? 2 : 3;
  }
  const int32_t id = rows[5 + row];
  if (!isOptionId(id) || !app) return -1;
  return app->getOption(id) != 0 ? 1 : 0;
}

void TextListPanel::setSelectState(int32_t s) {
  selectState = s;
  Scene* scene = getScene();
  if (s == 0) {
    if (scene) scene->clearModalWidget(this);
    return;
  }
  if (scene) scene->setModalWidget(this);
  tween.start(s == 1 ? 0 : 1, Tween::START_RESTART);
}

void TextListPanel::close() {
  Widget::close();
  // Going back to 0 also cancels a plain row's pending report, since update returns early in that
  // state.
  if (selectState != 0) setSelectState(0);
}

void TextListPanel::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (selectState != 0) return;
  ScrollPanel::handleEvent(type, data);
  if (data.length < 3) return;
  if (type == Scene::EVENT_POINTER_PRESSED && contains(data[1], data[2]))
    highlighted = rowAt(data[1], data[2]);
  if (type == Scene::EVENT_TAP) onTap(data[1], data[2]);
}

void TextListPanel::onTap(int32_t px, int32_t py) {
  const int32_t r = rowAt(px, py);
  if (r < 0) return;
  highlighted = r;
  Scene* scene = getScene();
  AppEngine* app = scene ? scene->getApp() : nullptr;
  const int32_t id = rows[5 + r];
  const int32_t st = rowState(r);
  auto sound = [&](int32_t s) {
    if (scene) scene->playSound(s);
  };
  if (st == -1) {
    sound(21);
    setSelectState(1);
    return;
  }
  if (st == 2 || st == 3) {
    sound(19);
    // The state is set before the scene is called. A handler that refills or closes the panel
    // resets it to 0, and setting it afterwards would undo that.
    setSelectState(4);
    if (scene) scene->onListItemSelected(id);
    return;
  }
  // A tap left of the split means off and one right of it means on. On the side already chosen the
  // option is left as it is, and just the sound and the animation follow.
  const int32_t split = listLeft + 125;
  if (px == split || !app) return;
  const bool on = st == 1;
  if (px < split) {
    // The analytics option is not written here: a tap that would change it goes to the scene
    // instead, with no sound or animation from the panel.
    if (id == AppEngine::OPTION_ANALYTICS) {
      if (on) {
        if (scene) scene->onListItemSelected(id);
        return;
      }
    } else if (on) {
      app->setOption(id, 0);
    }
    sound(19);
    setSelectState(3);
  } else {
    if (id == AppEngine::OPTION_ANALYTICS) {
      if (!on) {
        if (scene) scene->onListItemSelected(id);
        return;
      }
    } else if (!on) {
      midp::Runtime* runtime = midp::Runtime::getRuntime();
      if (id == AppEngine::OPTION_MUSIC && runtime && runtime->isOtherAudioPlaying()) {
        runtime->setAudioSessionActive(true);
        runtime->setAudioSessionActive(false);
      }
      app->setOption(id, 1);
    }
    sound(19);
    setSelectState(2);
  }
}

void TextListPanel::update(int32_t elapsedMs) {
  ScrollPanel::update(elapsedMs);
  if (selectState < 1 || selectState > 4) return;
  tween.advance(elapsedMs);
  if (tween.isRunning()) return;
  if (rows.length > 2) rows[2] = highlighted;
  // The id is copied out before the highlight and state are cleared, and the scene is called last,
  // so its handler may refill the rows or start another selection. With row 2 highlighted the id
  // is rows[7]. States 2 to 4 report nothing here.
  const int32_t report =
      (selectState == 1 && highlighted >= 0 && 5 + highlighted < rows.length) ? rows[5 + highlighted] : -1;
  highlighted = -1;
  setSelectState(0);
  if (report >= 0 && report != AppEngine::OPTION_ANALYTICS)
    if (Scene* scene = getScene()) scene->onListItemSelected(report);
}

void TextListPanel::drawFrame(midp::Graphics* /*g*/, int32_t fx, int32_t fy, int32_t fw, int32_t fh,
                              int32_t buttonBit) {
  Scene* scene = getScene();
  UiRenderer* r = scene ? scene->getUiRenderer() : nullptr;
  if (!r) return;
  r->drawNineSlice(71, static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(fw),
                   static_cast<float>(fh), 1.0f);
  if (buttonBit != -1) {
    r->drawSprite(80, static_cast<float>(fx + 23), static_cast<float>(fy + 33), 1.0f, 1.0f, 1.0f, 0.0f);
    if (Button* b = scene->getButton(buttonBit)) b->paint(r, fx + 18, fy + 28, 1);
  }
  // These insets, 55 and 22 with 90 and 50 off the size, are repeated in drawTitle and paint, so
  // the three must change together.
  r->drawNineSlice(102, static_cast<float>(fx + 55), static_cast<float>(fy + 22), static_cast<float>(fw - 90),
                   static_cast<float>(fh - 50), 1.0f);
}

void TextListPanel::drawTitle(midp::Graphics* g, int32_t fx, int32_t fy, int32_t fw, int32_t fh,
                              int32_t textId) {
  Scene* scene = getScene();
  UiRenderer* r = scene ? scene->getUiRenderer() : nullptr;
  if (!r) return;
  const float h113 = r->getSpriteHeight(113), h112 = r->getSpriteHeight(112);
  r->drawSpriteRect(113, static_cast<float>(fx + 55), static_cast<float>(fy + 22),
                    static_cast<float>(fw - 90), h113, 1.0f, 0.0f);
  r->drawSpriteRect(112, static_cast<float>(fx + 65), static_cast<float>(fy + 22 + (fh - 50)) - h112,
                    static_cast<float>(fw - 110), h112, 1.0f, 0.0f);
  // The strips are rendered before the text is drawn, so that the title lies over them.
  r->render(g);
  if (midp::TextManager* tm = scene->getTextManager(); tm && g)
    tm->drawText(g, textId, 6, fx + 55 + (fw - 90) / 2, fy + 22 + static_cast<int32_t>(h113 / 2) - 4, 18);
}

void TextListPanel::paint(midp::Graphics* g) {
  activate();
  Scene* scene = getScene();
  UiRenderer* r = scene ? scene->getUiRenderer() : nullptr;
  const int32_t fw = midp::ScreenAdapter::getLogicalWidth() - 120,
                fh = midp::ScreenAdapter::getLogicalHeight() - 70;
  const int32_t fx = scene ? (scene->getCanvasWidth() - fw) / 2 : 0;
  const int32_t fy = scene ? (scene->getCanvasHeight() - fh) / 2 : 0;
  drawFrame(g, fx, fy, fw, fh, 2);
  if (r) r->render(g);
  const int32_t ix = fx + 55, iy = fy + 22, iw = fw - 90, ih = fh - 50;
  const float centreX = static_cast<float>(ix) + static_cast<float>(iw) / 2;
  const int32_t lh = ih - 37, lt = iy + 37;
  const float sepWidth = 0.9f * static_cast<float>(iw);
  // An array of one to four elements can make n negative; the row loops then do nothing and the
  // scroll thumb fills its track.
  const int32_t n = rows.length > 0 ? std::min(rows[0], rows.length - 5) : 0;
  // 47 and 23.5 repeat kRowHeight and its half. If they differed, rowAt would pick another row
  // than the one drawn under the finger.
  auto rowCentre = [&](int32_t i) {
    return static_cast<float>(lt) + getVerticalOffset() + 47.0f * i + 23.5f;
  };
  // Keeps rows that at least touch the list area. With lt 100 and offset -60, row 0 is centred at
  // 63.5, below the limit of 76.5, and is skipped; row 1 at 110.5 is drawn.
  auto shown = [&](float cy) { return cy >= lt - 23.5f && cy <= lt + lh + 23.5f; };
  if (r) {
    for (int32_t i = 0; i < n; ++i) {
      const float cy = rowCentre(i);
      if (!shown(cy)) continue;
      const int32_t st = rowState(i);
      if (st != -1) {
        const bool lit = i == highlighted;
        // Only the side just tapped is scaled by the tween; a language row has a right sprite
        // alone, so state 4 animates that one.
        const float rightScale = lit && (selectState == 2 || selectState == 4) ? tween.getValue() : 1.0f;
        const float leftScale = lit && selectState == 3 ? tween.getValue() : 1.0f;
        r->drawSprite(st == 1 || st == 2 ? 114 : 116, centreX + 100, cy, 1.0f, rightScale, rightScale, 0.0f);
        if (st == 0 || st == 1)
          r->drawSprite(st == 0 ? 115 : 117, centreX - 100, cy, 1.0f, leftScale, leftScale, 0.0f);
      }
      const float sh = r->getSpriteHeight(126);
      r->drawSpriteRect(126, centreX - sepWidth / 2, cy + 23.5f - sh / 2, sepWidth, sh, 1.0f, 0.0f);
    }
  }
  if (g) {
    const int32_t cx = g->getClipX(), cy0 = g->getClipY(), cw = g->getClipWidth(), ch = g->getClipHeight();
    // The row sprites are rendered under this clip, so rows half scrolled out are cut at the
    // list's edges. The old clip is put back below for the bar and title.
    g->setClip(cx, lt, cw, lh);
    if (r) r->render(g);
    midp::TextManager* tm = scene ? scene->getTextManager() : nullptr;
    for (int32_t i = 0; tm && i < n; ++i) {
      const float cy = rowCentre(i);
      if (!shown(cy)) continue;
      // Hiding the text while the tween is under 0.5 makes the chosen plain row blink.
      if (i == highlighted && selectState == 1 && tween.getValue() < 0.5f) continue;
      // A given string replaces the row's text; a missing or null one falls back to the text id.
      if (strings.length > i && strings[i])
        tm->drawString(g, strings[i].get(), 4, static_cast<int32_t>(centreX), static_cast<int32_t>(cy), 18);
      else
        tm->drawText(g, rows[5 + i], 4, static_cast<int32_t>(centreX), static_cast<int32_t>(cy), 18);
    }
    g->setClip(cx, cy0, cw, ch);
  }
  ScrollPanel::drawScrollBar(
      r, static_cast<int32_t>(-getVerticalOffset()), lh, 47 * n, static_cast<float>(ix + iw - 10),
      static_cast<float>(iy + 47) + static_cast<float>(ih - 67) / 2, static_cast<float>(ih - 67));
  if (r) r->render(g);
  drawTitle(g, fx, fy, fw, fh, rows.length > 1 ? rows[1] : -1);
  // At the lower bound the last row's bottom meets the list's bottom: with lh 200 and 10 rows it
  // is 200 - 470 = -270. fill does not set these values, so a refilled list keeps the old range
  // until it is painted.
  setVerticalRange(static_cast<float>(lh - 47 * n), 0.0f);
  setRect(ix, lt, iw, lh);
  listLeft = ix;
  listTop = lt;
}
