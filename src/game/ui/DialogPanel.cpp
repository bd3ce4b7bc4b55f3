/*
 * Every show call runs the same chain: store mode, title and button ids, choose the widths, wrap
 * the text to measure its height, then enter state 0. While in state 0, paint draws just the frame
 * and inactive buttons under a bounce, and update advances the tween until it stops and sets state
 * 1. From then on the title, body and scrolling come alive. The widths depend on the mode and the
 * wrapping depends on the width, so mode, setGeometry and setText must keep that order.
 */
#include "game/ui/DialogPanel.h"

#include <algorithm>

#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/Scene.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/UiRenderer.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

// Space between the box's top edge and the body. paint adds both pads to visibleHeight to get the
// box height: a message body of 100 gives 70 + 100 + 30 = 200.
int32_t DialogPanel::topPad(int32_t m) {
  switch (m) {
    case MODE_MESSAGE:
      return 70;
    case MODE_CONFIRM:
      return 60;
    case MODE_LARGE:
      return 70;
    case MODE_BARE:
      return 20;
    default:
      return 0;
  }
}

int32_t DialogPanel::bottomPad(int32_t m) {
  switch (m) {
    case MODE_MESSAGE:
      return 30;
    case MODE_CONFIRM:
      return 75;
    case MODE_LARGE:
      return 19;
    case MODE_BARE:
      return 20;
    default:
      return 0;
  }
}

// Needs mode to be set already, and must run before setText, which wraps to textWidth. All modes
// but the large one take the width of sprite 96, or 0 when there is no renderer.
void DialogPanel::setGeometry() {
  Scene* scene = getScene();
  UiRenderer* r = scene ? scene->getUiRenderer() : nullptr;
  if (mode == MODE_LARGE) {
    boxWidth = 416;
    textWidth = 326;
  } else {
    boxWidth = r ? static_cast<int32_t>(r->getSpriteWidth(96)) : 0;
    textWidth = 200;
  }
}

// singleButton keeps its former value here, which does no harm because paint reads it in the
// message and large modes alone.
void DialogPanel::showConfirm(int32_t text, int32_t title, int32_t left, int32_t right) {
  mode = MODE_CONFIRM;
  titleId = title;
  leftButton = left;
  rightButton = right;
  // Dropping the layout makes paint draw the wrapped text, and makes the next paintWithLayout
  // measure again even for the same id.
  layoutId = -1;
  setGeometry();
  setText(text, true);
  setState(0);
}

void DialogPanel::showMessage(int32_t text, int32_t title, int32_t button) {
  mode = MODE_MESSAGE;
  titleId = title;
  singleButton = button;
  layoutId = -1;
  setGeometry();
  setText(text, true);
  setState(0);
}

// Passes false for scrollable, so a body taller than 200 is pinned at its middle: 260 high gives
// an offset of -30.
void DialogPanel::show(int32_t text, int32_t title, int32_t single, int32_t left, int32_t right, int32_t m) {
  mode = m;
  titleId = title;
  singleButton = single;
  leftButton = left;
  rightButton = right;
  layoutId = -1;
  setGeometry();
  setText(text, false);
  setState(0);
}

// Wraps the body and derives both heights from the line count. paint hands drawWrapped no text, so
// it relies on the wrapping done here. Without a text manager the content height is 0.
void DialogPanel::setText(int32_t text, bool scrollable) {
  textId = text;
  Scene* scene = getScene();
  midp::TextManager* tm = scene ? scene->getTextManager() : nullptr;
  int32_t lines = 0;
  if (tm) {
    int32_t wrapId = text;
    if (text == kAboutText) {
      // The about text takes the version string as an argument, so it is formatted into dynamic id
      // -11 and that id is wrapped instead. textId still reports the id the caller gave.
      midp::ReferenceCountedPointer<midp::String> version(midp::String::fromUtf8(Scene::kVersion));
      tm->setDynamicFormattedString(-11, kAboutText, version.get());
      wrapId = -11;
    }
    tm->wrapTextId(wrapId, 3, textWidth);
    lines = tm->getWrappedLineCount();
  }
  contentHeight = lines * (tm ? tm->getFontHeight(3) : 0);
  visibleHeight = std::clamp(contentHeight, 50, 200);
  if (scrollable && contentHeight > visibleHeight) {
    setVerticalScroll(true);
    // Offset 0 shows the top and the minimum shows the end: a body of 320 in a window of 200
    // scrolls from 0 down to -120.
    setVerticalRange(static_cast<float>(visibleHeight - contentHeight), 0.0f);
    setVerticalOffset(0.0f);
  } else {
    setVerticalScroll(false);
    const float centred = static_cast<float>((visibleHeight - contentHeight) >> 1);
    setVerticalRange(centred, centred);
    setVerticalOffset(centred);
  }
}

void DialogPanel::setState(int32_t s) {
  dialogState = s;
  if (s == 0) tween.start(2, Tween::START_RESTART);
}

// The layout is measured when its id changes, not on each paint, so one that grows under the same
// id keeps its first height until a show call resets layoutId.
void DialogPanel::paintWithLayout(midp::Graphics* g, int32_t id) {
  if (id != layoutId) {
    layoutId = id;
    Scene* scene = getScene();
    const int32_t h = scene ? scene->measureLayoutHeight(id, textWidth, 200) : 0;
    contentHeight = h;
    visibleHeight = h;
  }
  paint(g);
}

void DialogPanel::paint(midp::Graphics* g) {
  activate();
  Scene* scene = getScene();
  if (!scene) return;
  UiRenderer* r = scene->getUiRenderer();
  midp::TextManager* tm = scene->getTextManager();
  const int32_t tp = topPad(mode), bp = bottomPad(mode);
  const int32_t bh = visibleHeight + tp + bp, bw = boxWidth;
  // Centring on a width 8 smaller shifts the box 4 to the right: with a half width of 240 and a
  // box of 416, the left edge is 36, not 32.
  const double bxd = scene->getHalfWidth() - (bw - 8) / 2.0;
  const double byd = scene->getHalfHeight() - bh / 2.0;
  const int32_t bx = static_cast<int32_t>(bxd), by = static_cast<int32_t>(byd);
  const bool popping = dialogState == 0;
  // Scaling about the box's own centre makes it grow in place. The effects cover what is queued
  // until render, and resetEffects then clears them for later drawing.
  if (popping && r) {
    r->setGlobalAlpha(tween.getProgress());
    const float bounce = tween.valuePopSmall();
    r->setGroupScale(static_cast<float>(bxd + bw / 2.0), static_cast<float>(byd + bh / 2.0), bounce, bounce);
  }
  const int32_t buttonFlags = popping ? 0 : 1;
  if (r) {
    if (mode == MODE_MESSAGE) {
      r->drawNineSlice(87, static_cast<float>(bx), static_cast<float>(by), static_cast<float>(bw),
                       static_cast<float>(bh), 1.0f);
      r->drawSprite(99, static_cast<float>(bx + 10), static_cast<float>(by + 26), 1.0f, 1.0f, 1.0f, 0.0f);
      if (Button* b = scene->getButton(singleButton)) b->paint(r, bx + 7, by + 23, buttonFlags);
    } else if (mode == MODE_CONFIRM) {
      r->drawThreeSliceV(96, 97, 98, static_cast<float>(bxd + bw / 2.0), static_cast<float>(byd + bh / 2.0),
                         static_cast<float>(bh), 1.0f);
      if (Button* b = scene->getButton(leftButton)) b->paint(r, bx + bw / 2 - 52, by + bh - 36, buttonFlags);
      if (Button* b = scene->getButton(rightButton)) b->paint(r, bx + bw / 2 + 44, by + bh - 36, buttonFlags);
      r->drawSpriteRect(113, static_cast<float>(bx + 7), static_cast<float>(by + 11),
                        static_cast<float>(bw - 22), r->getSpriteHeight(113), 1.0f, 0.0f);
    } else if (mode == MODE_LARGE) {
      // The frame's button is painted by the frame; it is disabled while popping in.
      r->drawNineSlice(71, static_cast<float>(bx), static_cast<float>(by), static_cast<float>(bw),
                       static_cast<float>(bh), 1.0f);
      r->drawSprite(80, static_cast<float>(bx + 23), static_cast<float>(by + 33), 1.0f, 1.0f, 1.0f, 0.0f);
      if (Button* b = scene->getButton(singleButton)) b->paint(r, bx + 18, by + 28, buttonFlags);
      r->drawNineSlice(102, static_cast<float>(bx + 55), static_cast<float>(by + 22),
                       static_cast<float>(bw - 90), static_cast<float>(bh - 50), 1.0f);
    }
    if (contentHeight > visibleHeight)
      ScrollPanel::drawScrollBar(r, static_cast<int32_t>(-getVerticalOffset()), visibleHeight, contentHeight,
                                 static_cast<float>(bx + bw - 32),
                                 static_cast<float>(by + tp) + static_cast<float>(visibleHeight - 10) / 2,
                                 static_cast<float>(visibleHeight - 10));
    // Flushes the frame and buttons before any text goes straight to the graphics object, so the
    // text lands on top of them.
    r->render(g);
    r->resetEffects();
  }
  if (popping) return;
  if ((mode == MODE_MESSAGE || mode == MODE_CONFIRM) && tm && g)
    tm->drawText(g, titleId, 6, scene->getHalfWidth(), by + tp / 2, 18);
  int32_t tx = scene->getHalfWidth() - textWidth / 2, ty = by + tp;
  if (mode == MODE_LARGE) {
    tx = bx + 55;
    ty = by + 59;
  }
  // These margins let scrolling lines run a little past the window before they are cut. A message
  // window of 200 is clipped to 11 + 200 + 18 = 229.
  int32_t marginTop = 0, marginBottom = 0;
  if (mode == MODE_MESSAGE || mode == MODE_CONFIRM) {
    marginTop = 11;
    marginBottom = 18;
  } else if (mode == MODE_LARGE) {
    marginBottom = 8;
  }
  if (layoutId >= 0) {
    scene->drawLayout(g, layoutId, tx, ty, textWidth, visibleHeight);
  } else if (g && tm) {
    // The caller's clip is saved and put back, since the body narrows it vertically.
    const int32_t cx = g->getClipX(), cy = g->getClipY(), cw = g->getClipWidth(), ch = g->getClipHeight();
    g->setClip(cx, ty - marginTop, cw, visibleHeight + marginTop + marginBottom);
    tm->drawWrapped(g, 3, tx + textWidth / 2, ty + static_cast<int32_t>(getVerticalOffset()), 10);
    g->setClip(cx, cy, cw, ch);
  }
  setRect(tx, ty - marginTop, textWidth, visibleHeight + marginTop + marginBottom);
  // Queued after the body and rendered separately, so these strips cover lines that have scrolled
  // into the margins.
  if (mode == MODE_MESSAGE && r) {
    const float w127 = 0.8f * static_cast<float>(bw), h127 = r->getSpriteHeight(127);
    r->drawSpriteRect(127, static_cast<float>(scene->getHalfWidth()) - w127 / 2,
                      static_cast<float>(ty - 5) - h127, w127, h127, 1.0f, 0.0f);
    // The heights also differ when the text is shorter than the minimum window of 50, so the lower
    // strip is not a sign of scrolling alone.
    if (contentHeight != visibleHeight) {
      const float h101 = r->getSpriteHeight(101);
      r->drawSpriteRect(101, static_cast<float>(bx) + 9.5f, static_cast<float>(by + bh - 20) - h101 / 2,
                        static_cast<float>(bw - 35), h101, 1.0f, 0.0f);
    }
    r->render(g);
  } else if (mode == MODE_LARGE) {
    scene->getTextListPanel()->drawTitle(g, bx, by, bw, bh, titleId);
  }
}

// Events are dropped during the pop-in, so a drag cannot begin before the text is visible.
void DialogPanel::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (dialogState == 1) ScrollPanel::handleEvent(type, data);
}

// The call that finds the tween stopped just switches the state; the scroll panel's own update
// starts with the next call.
void DialogPanel::update(int32_t elapsedMs) {
  if (dialogState == 1) {
    ScrollPanel::update(elapsedMs);
    return;
  }
  tween.advance(elapsedMs);
  if (!tween.isRunning()) dialogState = 1;
}
