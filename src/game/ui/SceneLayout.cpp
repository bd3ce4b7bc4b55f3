// Data-driven layouts: lists of (element kind, value) pairs stacked vertically in a box,
// measured in one pass and drawn in a second that shares the spare height among the
// stretchable elements.
#include <algorithm>

#include "game/assets/TextManager.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/ListWidget.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

// Runs the layout twice over the same layoutBounds array: the pass without graphics leaves the
// content height in slot 3, the second pass paints. The array belongs to the scene and is
// overwritten by each layout call, so its values are good only until the next one.
void Scene::drawLayout(midp::Graphics* g, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!app) return;
  const midp::array<int16_t> layout = app->getIntArrayRow(id);
  midp::array<int32_t>& b = layoutBounds;
  b[0] = x;
  b[1] = y;
  b[2] = w;
  b[3] = 0;
  layoutUi(nullptr, layout, b);
  const int32_t measured = b[3];
  // Margins and rows moved x, y and width during measuring, so the box is set up again before
  // drawing.
  b[0] = x;
  b[2] = w;
  // With a box of 200 at y 10 and content of 120, a stretchable layout starts at 10 and gets the
  // spare 80 to share out. A fixed one is centred at 10 + 40 = 50 and gets its own 120.
  if (getLayoutStretch(layout) != 0) {
    b[1] = y;
    b[3] = h - measured;
  } else {
    b[1] = y + ((h - measured) >> 1);
    b[3] = measured;
  }
  layoutUi(g, layout, b);
}

int32_t Scene::measureLayoutHeight(int32_t id, int32_t width, int32_t stretchDefault) {
  if (!app) return 0;
  const midp::array<int16_t> layout = app->getIntArrayRow(id);
  // A stretchable layout takes whatever height it is given, so it has no height of its own and the
  // caller's default stands in.
  if (getLayoutStretch(layout) != 0) return stretchDefault;
  layoutBounds[0] = 0;
  layoutBounds[1] = 0;
  layoutBounds[2] = width;
  layoutBounds[3] = 0;
  layoutUi(nullptr, layout, layoutBounds);
  return layoutBounds[3];
}

// The reference is const but its elements are written: slots 0 to 2 carry x, y and width, slot 3
// the height to hand out and then the height taken, slot 4 the current element's value.
void Scene::layoutUi(midp::Graphics* g, const midp::array<int16_t>& layout,
                     const midp::array<int32_t>& bounds) {
  const int32_t x0 = bounds[0], y0 = bounds[1], w0 = bounds[2], extra = bounds[3];
  const int32_t pairs = layout.length / 2;
  int32_t measured = 0, weight = 0;
  // Measuring runs in the drawing pass too, because the shares below need the total weight and the
  // fixed height first.
  for (int32_t i = 0; i < pairs; ++i) {
    bounds[4] = layout[2 * i + 1];
    drawUiElement(nullptr, layout[2 * i], bounds);
    measured += bounds[3];
    weight += getElementStretch(layout[2 * i], layout[2 * i + 1]);
  }
  if (!g) {
    bounds[3] = measured;
    return;
  }
  // With weights, extra is only the spare height and the measured part is added back; without them
  // extra is already the whole height.
  const int32_t available = weight > 0 ? extra + measured : extra;
  bounds[0] = x0;
  bounds[1] = y0;
  bounds[2] = w0;
  int32_t used = 0;
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t kind = layout[2 * i], value = layout[2 * i + 1];
    bounds[4] = value;
    const int32_t w = getElementStretch(kind, value);
    // Spare height is split by weight: 80 over weights 1 and 3 gives 20 and 60. The product is
    // 64-bit against overflow, and the division rounds down, so a pixel or so may stay unused.
    if (w != 0) {
      // A stretchable element with no positive total weight gets no extra height.
      bounds[3] = weight >= 1 ? static_cast<int32_t>(static_cast<int64_t>(extra) * w / weight) : 0;
      if (weight < 1) ZLOG_WARN("unexpected stretchable found");
    } else {
      // A fixed element is offered all the height still left; drawUiElement replaces it with the
      // height really used, which is what the running sum needs.
      bounds[3] = available - used;
    }
    drawUiElement(g, kind, bounds);
    used += bounds[3];
  }
  bounds[3] = extra + measured;
}

int32_t Scene::getElementStretch(int32_t kind, int32_t value) {
  if (kind == 13) return value;
  if (kind == 18) return 1;
  // A nested layout weighs as much as the sum of its own elements, so stretch passes up through
  // the nesting.
  if (kind == 19 && app) return getLayoutStretch(app->getIntArrayRow(value));
  return 0;
}

int32_t Scene::getLayoutStretch(const midp::array<int16_t>& layout) {
  int32_t sum = 0;
  for (int32_t i = 0; i + 1 < layout.length; i += 2) sum += getElementStretch(layout[i], layout[i + 1]);
  return sum;
}

void Scene::setStringSlot(int32_t slot, int32_t textId) {
  if (slot >= 0 && slot < kStringSlots) stringSlots[slot] = textId;
}

int32_t Scene::getStringSlot(int32_t stringId) const {
  // Slots are addressed by negative string ids: -13 is slot 0 and -23 is slot 10.
  const int32_t slot = -13 - stringId;
  return (slot >= 0 && slot < kStringSlots) ? stringSlots[slot] : kNoText;
}

midp::String* Scene::resolveString(int32_t id) {
  midp::TextManager* tm = getTextManager();
  if (!tm) return nullptr;
  if (id < -12) {
    if (id < -23) {
      ZLOG_WARN("invalid string id %d", id);
      return nullptr;
    }
    const int32_t t = getStringSlot(id);
    return t == kNoText ? nullptr : tm->getString(t);
  }
  return tm->getString(id);
}

void Scene::drawListElement(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind) {
  if (ListWidget* list = getList(kind)) {
    list->open(x, y, w, h, 1);
    list->paint(g);
  }
}

// Draws one element, or only measures it when g is null. Either way the moved x, y and width and
// the height used go back into b, so both passes must advance alike except for stretch.
void Scene::drawUiElement(midp::Graphics* g, int32_t kind, const midp::array<int32_t>& b) {
  int32_t x = b[0], y = b[1], w = b[2];
  const int32_t h = b[3], v = b[4];
  int32_t height = 0;
  midp::TextManager* tm = getTextManager();
  UiRenderer* r = getUiRenderer();
  auto text = [&](int32_t tx, int32_t anchor) {
    if (!g || !tm) return;
    if (midp::String* s = resolveString(v)) tm->drawString(g, s, 3, tx, y + 1, anchor);
  };
  auto separator = [&](int32_t sprite, float sy) {
    if (g && r) {
      const float w127 = r->getSpriteWidth(127);
      r->drawSprite(sprite, static_cast<float>(x) + static_cast<float>(w) / 2, static_cast<float>(y + 6),
                    1.0f, w127 > 0 ? static_cast<float>(w) / w127 : 1.0f, sy, 0.0f);
      r->render(g);
    }
    y += 12;
    height = 12;
  };
  switch (kind) {
    case 0:
      if (g) {
        g->setColor(0);
        g->drawRect(x, y, w, h);
      }
      break;
    case 1:
    case 4:
      // Text kinds report no height, so left, right and centred texts can share a row; kind 7 then
      // moves down a line.
      text(x, 9);
      break;
    case 2:
    case 5:
      text(x + w, 12);
      break;
    case 3:
    case 6:
      text(x + w / 2, 10);
      break;
    case 7:
      y += lineFeed;
      height = lineFeed;
      break;
    case 8:
    case 9: {
      const int32_t lines = tm ? tm->getWrappedLineCount() : 0;
      // The value is a minimum line count: 3 with 5 wrapped lines of height 14 gives 70. The text
      // must already be wrapped in the text manager.
      height = std::max(v, lines) * lineHeight;
      if (kind == 9 && g) height = h;
      if (g && tm) tm->drawWrapped(g, 3, x + w / 2, y + height / 2, 18);
      y += height;
      break;
    }
    case 10:
      separator(126, 1.0f);
      break;
    case 11:
      separator(127, 1.0f);
      break;
    case 12:
      separator(127, -1.0f);
      break;
    case 13:
      if (g) {
        height = h;
        y += h;
      }
      break;
    case 14:
      x += v;
      w -= 2 * v;
      y += v;
      // Only the top margin moves y, but the height counts the bottom one as well, so later
      // elements are offered that much less.
      height = 2 * v;
      break;
    case 15:
      x += v;
      w -= 2 * v;
      break;
    case 16:
      y += v;
      height = 2 * v;
      break;
    case 17:
      y += v;
      height = v;
      break;
    case 18:
      if (g) {
        drawListElement(g, x, y, w, h, v);
        height = h;
        y += h;
      }
      break;
    case 19: {
      // Margins inside the nested layout do not leak out.
      const int32_t sx = x, sy = y, sw = w;
      if (app) layoutUi(g, app->getIntArrayRow(v), b);
      height = b[3];
      x = sx;
      w = sw;
      y = sy + height;
      break;
    }
    case 20:
    case 21: {
      auto* game = dynamic_cast<SceneGame*>(this);
      // Scenes other than SceneGame keep this fixed height and paint nothing.
      height = kind == 20 ? 31 : 40;
      if (game)
        height = kind == 20 ? game->paintOfferedDreamElement(g, x, y, w, h) : game->paintItemPopupElement(g, x, y, w, h);
      y += height;
      break;
    }
    default:
      ZLOG_WARN("invalid ui element %d", kind);
      break;
  }
  b[0] = x;
  b[1] = y;
  b[2] = w;
  b[3] = height;
}
