#include "game/ui/WheelMenu.h"

#include <algorithm>
#include <cmath>

#include "game/assets/TextManager.h"
#include "game/life/MapObject.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/UiServices.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace {
constexpr float kWheelPi = 3.14159265358979f;
constexpr float kIndicatorSweep = 0.433f * kWheelPi;
constexpr float kIndicatorStart = -0.185f * kWheelPi;
}  // namespace

WheelMenu::Layout WheelMenu::statics;

void WheelMenu::computeLayout() {
  midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance();
  const int32_t w = sa ? sa->getDisplayWidth() : 480, h = sa ? sa->getDisplayHeight() : 320;
  statics.centreX = static_cast<float>(static_cast<double>(w / 2) - 0.03125 * w);
  statics.centreY = static_cast<float>(static_cast<double>(h / 2) - 0.06875 * h);
  statics.arcLeft = statics.centreX - 140;
  statics.radius = 155;
  statics.barWidth = 200;
  statics.span = SceneGame::isCompactScreen() ? 155.0f : 195.0f;
  statics.visibleItems = 4;
  statics.spacing = statics.span / static_cast<float>(statics.visibleItems - 1);
}

void WheelMenu::open(const midp::array<int32_t>& it, const midp::array<int32_t>& ac, int32_t hub) {
  items = it;
  actions = ac;
  hubButton = hub;
  if (items.length > 2) items[2] = -1;
  if (actions.length > 2) actions[2] = -1;
  // The title's text slot is shared: a list may have wrapped the same name there in another
  // font and width (the catalogue's chair), so the next paint wraps it again at the title's.
  if (AppEngine* app = uisvc::engine(this))
    if (midp::TextManager* tm = app->getTextManager()) tm->wrapSlot(0, -1, 4, 0);
  computeLayout();
  const float s = statics.spacing, span = statics.span;
  const int32_t n = getItemCount();
  const float start = std::max(-s * static_cast<float>(n - 1) * 0.5f, -span * 0.5f);
  const float lower = std::min(-s * static_cast<float>(n - 1) + span * 0.5f, start);
  const float upper = std::max(-span * 0.5f, start);
  setVerticalRange(lower, upper);
  setVerticalOffset(start);
  setVerticalScroll(true);
  select.drop();
}

float WheelMenu::itemPosition(int32_t i) const {
  return getVerticalOffset() + static_cast<float>(i) * statics.spacing;
}

bool WheelMenu::isItemShown(float p) { return p >= -0.6f * statics.span && p <= 0.6f * statics.span; }

float WheelMenu::itemFade(float p) {
  const float a = std::fabs(p), half = 0.5f * statics.span, edge = 0.6f * statics.span;
  if (a <= half) return 1.0f;
  if (a >= edge) return 0.0f;
  return (edge - a) / (edge - half);
}

int32_t WheelMenu::itemAt(int32_t x, int32_t y) const {
  // An item answers across its bar's width and, up and down, as far as halfway to the next
  // bar: a press in the gap between two bars goes to the nearer one, and one past the first
  // or the last bar answers only within that half spacing.
  const float px = static_cast<float>(x), py = static_cast<float>(y), half = statics.spacing / 2;
  for (int32_t i = 0; i < getItemCount(); ++i) {
    if (!isItemShown(itemPosition(i))) continue;
    float b[4];
    barRect(i, b);
    const float middle = b[1] + b[3] / 2, reach = std::max(half, b[3] / 2);
    if (px >= b[0] && px < b[0] + b[2] && py >= middle - reach && py < middle + reach) return i;
  }
  return -1;
}

// The back bar is an item's widest part: the bar's full width, as high as its sprite,
// thinned as the item fades towards the wheel's ends.
void WheelMenu::barRect(int32_t i, float out[4]) const {
  AppEngine* app = uisvc::engine(this);
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  const float p = itemPosition(i);
  const float height = (r ? r->getSpriteHeight(kBackBar) : 0.0f) * itemFade(p);
  float bx, by;
  barCentre(i, shift(), &bx, &by);
  out[0] = bx - statics.barWidth / 2;
  out[1] = by - height / 2;
  out[2] = statics.barWidth;
  out[3] = height;
}

float WheelMenu::shift() const {
  midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance();
  if (!sa || sa->getScale() == 1.0f) return 0.0f;
  AppEngine* app = uisvc::engine(this);
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  const float w = r ? r->getSpriteWidth(297) : 0.0f;
  return SceneGame::isCompactScreen() ? w / 4 : w;
}

WheelMenu::Hub WheelMenu::hub() const {
  midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance();
  AppEngine* app = uisvc::engine(this);
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  const float sh = shift(), scale = sa ? sa->getScale() : 1.0f;
  Hub h;
  h.x = statics.centreX - 178;
  h.y = statics.centreY - 98;
  h.titleX = static_cast<int32_t>(statics.centreX - 95 + sh / 2);
  h.titleY = static_cast<int32_t>(statics.centreY - 108);
  // The dot at the plate's right end reaches into the title's box. The title stays centred
  // where it is and is wrapped no wider than keeps its lines a gap clear of the dot, so that
  // no letter or full stop is lost under it.
  h.dotX = h.x + 145 + sh;
  const float dotLeft = h.dotX - (r ? r->getSpriteWidth(kEndDot) : 0.0f) / 2;
  h.titleWidth = std::min(scale == 1.0f ? 110 : 150, 2 * (static_cast<int32_t>(dotLeft) - kTitleDotGap - h.titleX));
  return h;
}

int32_t WheelMenu::titleWidth() const { return hub().titleWidth; }

void WheelMenu::barCentre(int32_t i, float sh, float* x, float* y) const {
  const float p = itemPosition(i);
  const float theta = std::asin(std::max(-1.0f, std::min(1.0f, p / statics.radius)));
  *x = statics.arcLeft + std::cos(theta) * statics.radius + statics.barWidth / 2 + sh;
  *y = statics.centreY + p;
}

void WheelMenu::indicatorArc(float* start, float* sweep) const {
  const float r = getVerticalMax() - getVerticalMin();
  const float q = getVerticalMax() - getVerticalOffset();
  if (r == 0.0f) {
    *sweep = kIndicatorSweep;
    *start = kIndicatorStart;
  } else {
    *sweep = kIndicatorSweep / 2;
    *start = kIndicatorStart + (kIndicatorSweep - *sweep * 1.1333f) * q / r;
  }
}

int32_t WheelMenu::titleTextId() const { return items.length > 1 ? items[1] : -1; }

void WheelMenu::paint(midp::Graphics* g) {
  computeLayout();
  activate();
  AppEngine* app = uisvc::engine(this);
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  midp::TextManager* tm = app ? app->getTextManager() : nullptr;
  midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance();
  if (!g || !r || !tm) return;
  const Layout& L = statics;
  const float sh = shift(), halfShift = sh / 2;
  const float scale = sa ? sa->getScale() : 1.0f;
  const bool compact = SceneGame::isCompactScreen();
  const int32_t n = getItemCount();
  // The back bars, the front bars and the texts walk the same shown items.
  auto eachShownBar = [&](auto&& draw) {
    for (int32_t i = 0; i < n; ++i) {
      const float p = itemPosition(i);
      if (!isItemShown(p)) continue;
      float bx, by;
      barCentre(i, sh, &bx, &by);
      draw(i, bx, by, itemFade(p));
    }
  };
  eachShownBar([&](int32_t, float bx, float by, float a) {
    r->drawThreeSlice(kBackBar, kBackBar + 1, kBackBar + 2, bx, by, L.barWidth, a, a);
  });
  // The title: the target's name, or the slot's name for the player's own person. It is
  // wrapped before the hub is drawn, so that the hub's plate can grow to hold its lines.
  SceneGame* game = uisvc::gameScene(this);
  MapObject* target = game ? game->getActionMenuTarget() : nullptr;
  const bool slotName = target && target->getType() == 0;
  const int32_t title = slotName ? -1 : target ? target->getNameTextId() : titleTextId();
  const Hub h = hub();
  const float hx = h.x, hy = h.y, dotX = h.dotX;
  const int32_t tx = h.titleX, ty = h.titleY, titleWidth = h.titleWidth;
  int32_t titleLines = 1;
  if (title >= 0) {
    if (tm->getSlotTextId(0) != title) tm->wrapSlot(0, title, 4, titleWidth);
    titleLines = std::max(1, tm->getSlotLineCount(0));
  }
  const float plateHeight = r->getSpriteHeight(297);
  const float plateScaleY =
      plateHeight > 0 ? std::max(1.0f, static_cast<float>(titleLines * tm->getFontHeight(4) + 6) / plateHeight) : 1.0f;
  r->drawSprite(296, hx, hy, 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(297, hx + 87 + halfShift, hy - 11, 1.0f, compact ? 2.25f : (scale == 1.0f ? 2.0f : 3.0f), plateScaleY,
                0.0f);
  r->drawSprite(kEndDot, dotX, hy - 8, 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(299, hx + 180 + sh, hy + 88, 1.0f, 1.0f, 1.0f, 0.0f);
  Scene* scene = getScene();
  if (Button* b = scene && hubButton != -1 ? scene->getButton(hubButton) : nullptr)
    b->paint(r, static_cast<int32_t>(hx - 1), static_cast<int32_t>(hy + 2), 1);
  // Scroll indicator: the two end dots first, then the inner ones.
  float start, sweep;
  indicatorArc(&start, &sweep);
  const float dcx = L.arcLeft + 20 + sh, dcy = L.centreY - 2, dr = L.radius - 17;
  for (int32_t k : {0, 6, 1, 2, 3, 4, 5}) {
    const float angle = start + static_cast<float>(k) * sweep / 7;
    r->drawSprite(k == 0 || k == 6 ? 302 : 304, dcx + std::cos(angle) * dr, dcy + std::sin(angle) * dr, 1.0f, 1.0f,
                  1.0f, -angle * 180.0f / kWheelPi);
  }
  // Divider.
  const int32_t dx = static_cast<int32_t>(L.centreX - 2 + sh), dy = static_cast<int32_t>(L.centreY - 1);
  const int32_t h300 = static_cast<int32_t>(r->getSpriteHeight(300));
  r->drawSprite(300, static_cast<float>(dx), static_cast<float>(dy - h300 / 2), 1.0f, 1.0f, -1.0f, 0.0f);
  r->drawSprite(301, static_cast<float>(dx), static_cast<float>(dy + h300 / 2 - 1), 1.0f, 1.0f, 1.0f, 0.0f);
  // Front bars and the highlight.
  const int32_t highlight = getHighlight();
  eachShownBar([&](int32_t i, float bx, float by, float a) {
    r->drawThreeSlice(290, 291, 292, bx, by, L.barWidth, a, a);
    if (i == highlight) {
      const float t = select.tween().isRunning() ? select.tween().getValue() : 0.5f;
      r->drawThreeSlice(293, 294, 295, bx, by, L.barWidth, t * a, a);
    }
  });
  r->render(g);
  if (slotName) {
    if (midp::String* name = app->getCurrentSlotName()) tm->drawString(g, name, 4, tx, ty, 18);
  } else if (title >= 0) {
    tm->drawTextWrapped(g, 0, title, 4, titleWidth, tx, ty, 18);
  }
  // Item texts, hidden once their bar has faded to half, each with its content pack's tag.
  ZibState* zs = uisvc::simulation(this);
  eachShownBar([&](int32_t i, float bx, float by, float a) {
    if (a <= 0.5f || 5 + i >= items.length) return;
    const int32_t x = static_cast<int32_t>(bx), y = static_cast<int32_t>(by);
    tm->drawText(g, items[5 + i], 4, x, y, 18);
    if (zs && 5 + i < actions.length) uisvc::drawPackTag(g, zs->getActionPackValue(actions[5 + i]), x + kPackTagDx,
                                                           y + kPackTagDy);
  });
  r->render(g);
  const int32_t fbh = sa ? sa->getFramebufferHeight() : 320;
  setRect(static_cast<int32_t>(L.centreX + 40), 0, 245, fbh - fbh / 8);
}

void WheelMenu::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (select.state() != 0) return;
  ScrollPanel::handleEvent(type, data);
  if (type == 0 && data.length >= 3) {
    // The bars reach left of the drag rectangle on the arc: a press anywhere on one counts.
    // A press beside every bar clears the highlight, so that the tap that follows it cannot
    // confirm an item pressed earlier.
    if (items.length > 2) items[2] = itemAt(data[1], data[2]);
  } else if (type == 3 && getHighlight() != -1) {
    const int32_t i = getHighlight();
    const bool nested = 5 + i < actions.length && actions[5 + i] == kNestedMenuAction;
    if (Scene* s = getScene()) s->playSound(nested ? 22 : 21);
    setSelectState(1);
  }
}

void WheelMenu::setSelectState(int32_t s) { select.set(this, s); }

void WheelMenu::update(int32_t elapsedMs) {
  ScrollPanel::update(elapsedMs);
  if (select.advance(this, elapsedMs))
    if (Scene* s = getScene()) s->onButtonClicked(kResultButton);
}

void WheelMenu::onVerticalScrollStart() {
  if (items.length > 2) items[2] = -1;
}

void WheelMenu::close() {
  Widget::close();
  select.drop();
}
