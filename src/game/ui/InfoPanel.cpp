/*
 * Shows the player's state as seven pages side by side on a strip that is dragged or tapped
 * sideways, with a person or recipe detail view that opens from pages 0 and 6. Page p rests at
 * horizontal offset -p * kPageWidth, and setPage is the one place that derives neighbours, title
 * and vertical range from the page number. paint draws the shared frame, then sends the current
 * page, and the neighbour that shows during a drag, through drawPage. The page drawers read the
 * simulation afresh on each paint and draw in two passes: sprites are queued and rendered first,
 * then text goes on top.
 */
#include "game/ui/InfoPanel.h"

#include <algorithm>
#include <cmath>

#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/ListWidget.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/UiServices.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

using namespace uisvc;

namespace {

// Indexed by page number, so the order must match cases 0 to 6 in drawPage.
constexpr int32_t kPageTitles[InfoPanel::kPageCount] = {2164, 2163, 2165, 2166, 2167, 2168, 2170};
// Needs are 16.16 fixed point on a scale of 0 to 100, so these limits stand for 35 and 65.
constexpr int32_t kLowNeed = 35 << 16;
constexpr int32_t kMediumNeed = 65 << 16;


float f(int32_t v) { return static_cast<float>(v); }

// A sprite stretched horizontally to a width, centred on the point.
void drawStretched(UiRenderer* r, int32_t sprite, float x, float y, float width, float scaleY = 1.0f) {
  // A sprite without width keeps scale 1 instead of dividing by zero. One 50 wide stretched to 200
  // gets scale 4.
  const float w = r->getSpriteWidth(sprite);
  r->drawSprite(sprite, x, y, 1.0f, w > 0 ? width / w : 1.0f, scaleY, 0.0f);
}

}  // namespace

// Scratch space for pairs of relationship state and fill, refilled by drawPersonDetail on each
// paint.
InfoPanel::InfoPanel() : progress(10) {}

// Refills the lists, then places the strip directly on page p, so that page 2 starts at offset -2
// * kPageWidth.
void InfoPanel::open(int32_t p) {
  if (Scene* s = getScene()) {
    for (int32_t kind : {ListWidget::SKILLS, ListWidget::KNOWN_PERSONS, ListWidget::OWNED_ITEMS})
      if (ListWidget* list = s->getList(kind)) list->fill(-1);
  }
  setVerticalOffset(0.0f);
  setVerticalScroll(false);
  setHorizontalScroll(true);
  setPage(p);
  setHorizontalRange(f(-(kPageCount - 1) * kPageWidth), 0.0f, f(kPageWidth));
  setHorizontalOffset(f(-p * kPageWidth));
}

// Also closes an open detail view, whose title is then replaced by the page's own. Neighbours off
// either end are -1: page 0 has no previous page and page 6 no next one.
void InfoPanel::setPage(int32_t p) {
  page = p;
  setDetailPage(-1, -1);
  previousPage = p - 1 < 0 ? -1 : p - 1;
  nextPage = p + 1 > kPageCount - 1 ? -1 : p + 1;
  titleTextId = p >= 0 && p < kPageCount ? kPageTitles[p] : -1;
  pageShown = p;
  // The profile scrolls up and down when its lifetime wish has more goals than the page
  // holds; every other page holds still.
  int32_t overflow = 0;
  if (ZibState* zs = p == 5 ? simulation(this) : nullptr) {
    // The last goal's row is centred goals - 1 steps below kGoalsTop; half a step and 4 more give
    // the height needed. Goals that fit give an overflow of 0, which keeps the page still.
    const int32_t goals = zs->countWishGoals();
    // The last row whole, its box and a gap above the page's bottom.
    if (goals > 0) overflow = std::max(0, kGoalsTop + goalRowStep() * (goals - 1) + goalRowStep() / 2 + 4 - kPageHeight);
  }
  // The range only: a page turned by a drag keeps that drag going, and the next drag to
  // start takes the vertical axis when the page has room to scroll.
  setVerticalOffset(0.0f);
  // A minimum below 0 is also the sign that handleEvent and drawProfilePage use to tell that the
  // page can scroll.
  setVerticalRange(f(-overflow), 0.0f);
}

// Right edge for the career values, relative to the page: 4 left of the next-page arrow, but at
// least 5 inside the page. On a page 310 wide with the arrow's edge at 300, that is min(305, 296)
// = 296.
int32_t InfoPanel::careerValuesRight(UiRenderer* r) {
  const float arrowLeft = f(kNextArrowX - kPageLeft) - (r ? r->getSpriteWidth(179) / 2.0f : 0.0f);
  return std::min(kPageWidth - 5, static_cast<int32_t>(arrowLeft) - 4);
}

// Grows with the tick box and the font so that rows cannot overlap: a box 22.3 high rounds up to
// 23 and needs a step of at least 27. setPage and drawProfilePage both use it, which keeps the
// scroll range and the drawn rows in agreement.
int32_t InfoPanel::goalRowStep() const {
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  const int32_t box = r ? static_cast<int32_t>(std::ceil(r->getSpriteHeight(135))) : 0;
  const int32_t line = tm ? tm->getFontHeight(3) : 0;
  return std::max({kGoalStep, box + 4, line + 4});
}

// Opens a detail view for the two detail kinds; any other kind closes it. Sideways scrolling is
// off while a detail is open, so the strip cannot move beneath it.
void InfoPanel::setDetailPage(int32_t kind, int32_t target) {
  if (kind == DETAIL_RECIPE || kind == DETAIL_PERSON) {
    if (kind == DETAIL_RECIPE && town(this)) titleTextId = town(this)->getItemNameId(target);
    if (kind == DETAIL_PERSON && simulation(this)) titleTextId = simulation(this)->getZibNameId(target);
    setHorizontalScroll(false);
    detailPage = kind;
    detailTarget = target;
    return;
  }
  // Sideways scrolling is switched back on when a detail was really open; an ordinary page turn
  // leaves the setting alone.
  if (detailPage != -1) setHorizontalScroll(true);
  detailPage = -1;
  detailTarget = -1;
}

// Offsets run negative to the right, so the index is negated: three page widths to the left means
// page 3.
void InfoPanel::onPageChanged(float /*oldPage*/, float /*newPage*/) { setPage(-pageIndex(getHorizontalOffset())); }

void InfoPanel::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  // The vertical axis has to be decided before the base class sees the start of the drag. Away
  // from the idle state the setting is left as it is.
  if (type == Scene::EVENT_DRAG_START && getScrollState() == STATE_IDLE)
    setVerticalScroll(detailPage == -1 && getVerticalMin() < 0.0f);
  ScrollPanel::handleEvent(type, data);
  // The page arrows, where they are drawn, turn the page as a drag does.
  if (type == Scene::EVENT_TAP && data.length >= 3 && detailPage == -1) {
    // A tap carries its position in data[1] and data[2], hence the length check. On a detail page
    // the arrows do not respond.
    if (Scene* scene = getScene()) {
      const int32_t cx = scene->getHalfWidth(), cy = scene->getHalfHeight();
      if (hasPreviousPage() && hitCircle(data[1], data[2], cx + kPreviousArrowX, cy, kArrowHitRadius)) turnPage(-1);
      if (hasNextPage() && hitCircle(data[1], data[2], cx + kNextArrowX, cy, kArrowHitRadius)) turnPage(1);
    }
  }
  // What follows handles key events from the panel's buttons and lists, and needs the simulation.
  ZibState* zs = simulation(this);
  if (!zs || type != Scene::EVENT_KEY) return;
  if (page == 3 && Scene::isKeyEvent(type, data, BUTTON_ACCEPT_WISH)) {
    zs->acceptOfferedWish();
  } else if ((page == 0 || page == 6) && detailPage == -1 && Scene::isKeyEvent(type, data, Scene::KEY_LIST_SELECTION) &&
             data.length > 2) {
    // data[2] is the selected row, which the simulation turns into a person or item id for the
    // detail view.
    if (page == 0)
      setDetailPage(DETAIL_PERSON, zs->getKnownZibAt(data[2]));
    else
      setDetailPage(DETAIL_RECIPE, zs->getOwnedItemAt(data[2]));
  } else if ((page == 0 || page == 6) && detailPage != -1 && Scene::isKeyEvent(type, data, BUTTON_BACK)) {
    // Setting the same page again closes the detail and restores the title; the horizontal offset
    // is untouched.
    setPage(page);
  }
}

// Returns the first of three consecutive sprites for a bar. Bit 1 is tested first, so a state with
// both bits set gets 211; without a simulation the result is 208.
int32_t InfoPanel::relationshipColourSet(int32_t state) {
  ZibState* zs = simulation();
  const int32_t flags = zs ? zs->getRelStateFlags(state) : 0;
  if (flags & 1) return 211;
  if (flags & 2) return 214;
  return 208;
}

// Has two uses: with a renderer it queues the bar and draws no name, and with a null renderer it
// draws the name alone. Callers make both calls with a render between them, so that the names lie
// over the bars.
void InfoPanel::drawRelationshipBar(midp::Graphics* g, UiRenderer* r, int32_t x, int32_t y, int32_t width,
                                   int32_t state, int32_t fill, bool large) {
  if (!r) {
    ZibState* zs = simulation();
    midp::TextManager* tm = texts();
    if (g && zs && tm) tm->drawText(g, zs->getRelStateNameId(state), 3, x, y, 18);
    return;
  }
  const int32_t c = relationshipColourSet(state);
  const float fx = f(x), fy = f(y), fw = f(width);
  r->drawThreeSlice(217, 218, 219, fx, fy, fw, 1.0f, large ? 1.33333f : 1.0f);
  if (fill < kFull && g) {
    // The coloured part is cut at the fill, from the bar's left end.
    r->render(g);
    // Rendering before the clip is set keeps sprites queued earlier from being cut; rendering
    // again before it is restored makes the cut apply to the coloured part.
    const int32_t sx = g->getClipX(), sy = g->getClipY(), sw = g->getClipWidth(), sh = g->getClipHeight();
    // fill is a 16.16 fraction of the width: 32768 on a bar of 120 gives 60. The product is taken
    // in 64 bits so that it cannot overflow.
    const int32_t cw = static_cast<int32_t>((static_cast<int64_t>(fill) * width) >> 16);
    g->setClip(x - width / 2, sy, std::max(cw, 0), sh);
    r->drawThreeSlice(c, c + 1, c + 2, fx, fy, fw, 1.0f, large ? 1.33333f : 1.0f);
    r->render(g);
    g->setClip(sx, sy, sw, sh);
  } else if (fill > 0) {
    // A full bar needs no clip, and without a graphics object there is none to set, so the whole
    // colour is drawn.
    r->drawThreeSlice(c, c + 1, c + 2, fx, fy, fw, 1.0f, large ? 1.33333f : 1.0f);
  }
  r->drawThreeSlice(220, 221, 222, fx, fy, fw - 25, 1.0f, large ? 1.0f : 0.75f);
}

// Returns early unless graphics, scene, renderer and text manager all exist, so the page drawers
// use the last two without checking them again.
void InfoPanel::paint(midp::Graphics* g) {
  activate();
  Scene* scene = getScene();
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  if (!g || !scene || !r || !tm) return;
  const int32_t cx = scene->getHalfWidth(), cy = scene->getHalfHeight();
  r->drawSprite(175, f(cx), f(cy), 1.0f, 1.0f, 1.0f, 0.0f);
  if (pageShown >= 0 && pageShown < kPageCount)
    r->drawSprite(177, f(cx - 108 + 32 * pageShown), f(cy + 128), 1.0f, 1.0f, 1.0f, 0.0f);
  SceneGame* game = gameScene(this);
  ZibState* zs = simulation(this);
  const bool atWork = zs && zs->isWorkingAt(nullptr, 0);
  const bool town = game && game->isMacroMap();
  const bool outdoor = game && (game->isMacroMap() || game->isZoomMap());
  // A button the scene does not have is skipped. The enabled flags are worked out on each paint,
  // so they follow the game's state.
  auto button = [&](int32_t bit, int32_t bx, int32_t by, bool enabled) {
    if (Button* b = scene->getButton(bit)) b->paint(r, bx, by, enabled ? 1 : 0);
  };
  button(128, cx - 202, cy - 95, true);
  button(256, cx + 197, cy - 48, atWork);
  button(512, cx + 192, cy + 32, !town);
  button(1024, cx + 186, cy + 78, outdoor);
  // The next-page arrow gives way to the back button while a detail view is open.
  if (detailPage == -1) {
    if (hasNextPage()) r->drawSprite(179, f(cx + kNextArrowX), f(cy), 1.0f, 1.0f, 1.0f, 0.0f);
  } else {
    r->drawSprite(176, f(cx - 188), f(cy + 17), 1.0f, 1.0f, 1.0f, 0.0f);
    button(BUTTON_BACK, cx - 188, cy + 1, true);
  }
  r->render(g);
  if (titleTextId >= 0) tm->drawText(g, titleTextId, 6, cx - 15, cy - 118, 18);
  const int32_t px = cx + kPageLeft, py = cy - 81;
  // drawn lists the pages painted this time: one at rest or in a detail view, two while a drag
  // shows a neighbour.
  drawnCount = 0;
  // A detail view is inset by 15 on the left, ignores the scroll offset, and returns before the
  // page rectangle, the clip and the arrows are dealt with.
  if (detailPage != -1) {
    drawPage(g, detailPage, px + 15, py, kPageWidth - 15, kPageHeight);
    drawn[0] = detailPage;
    drawnCount = 1;
    return;
  }
  setRect(px, py, kPageWidth, kPageHeight);
  const int32_t sx = g->getClipX(), sy = g->getClipY(), sw = g->getClipWidth(), sh = g->getClipHeight();
  g->setClip(px, py, kPageWidth, kPageHeight);
  // Adding page * kPageWidth cancels the offset at rest, so the current page then starts exactly
  // at px.
  const int32_t o = static_cast<int32_t>(getHorizontalOffset());
  if (page >= 0) {
    drawPage(g, page, px + o + page * kPageWidth, py, kPageWidth, kPageHeight);
    drawn[drawnCount++] = page;
  }
  // Off its resting place the strip shows a second page: an offset below the rest brings in the
  // next page from the right, one above it the previous page from the left. At either end the
  // neighbour is -1 and nothing is drawn.
  const float rest = pagePosition(getHorizontalOffset());
  if (f(o) != rest) {
    const int32_t neighbour = f(o) < rest ? nextPage : previousPage;
    if (neighbour != -1) {
      // Set again so that the neighbour is cut to the page area whatever clip the first page's
      // drawing left behind.
      g->setClip(px, py, kPageWidth, kPageHeight);
      drawPage(g, neighbour, px + o + neighbour * kPageWidth, py, kPageWidth, kPageHeight);
      drawn[drawnCount++] = neighbour;
    }
  }
  g->setClip(sx, sy, sw, sh);
  // The previous-page arrow reaches 12 points over the page's left edge, where the career
  // page's box begins: drawn after the page, so that no box covers it. (The next-page arrow
  // stays under the page: the career page's values end clear of it.)
  if (hasPreviousPage()) {
    r->drawSprite(178, f(cx + kPreviousArrowX), f(cy), 1.0f, 1.0f, 1.0f, 0.0f);
    r->render(g);
  }
}

// Takes page numbers and detail kinds alike; other values draw nothing. x already includes the
// drag, so the drawers place everything relative to it.
void InfoPanel::drawPage(midp::Graphics* g, int32_t p, int32_t x, int32_t y, int32_t w, int32_t h) {
  switch (p) {
    case 0: drawListPage(g, ListWidget::KNOWN_PERSONS, 2735, x, y, w, h); break;
    case 1: drawCareerPage(g, x, y, w, h); break;
    case 2: drawListPage(g, ListWidget::SKILLS, -1, x, y, w, h); break;
    case 3: drawWishesPage(g, x, y, w, h); break;
    case 4: drawNeedsPage(g, x, y, w, h); break;
    case 5: drawProfilePage(g, x, y, w, h); break;
    case 6: drawListPage(g, ListWidget::OWNED_ITEMS, 2736, x, y, w, h); break;
    case DETAIL_PERSON: drawPersonDetail(g, x, y, w, h); break;
    case DETAIL_RECIPE: drawRecipeDetail(g, x, y, w, h); break;
    default: break;
  }
}

void InfoPanel::drawListPage(midp::Graphics* g, int32_t kind, int32_t emptyText, int32_t x, int32_t y, int32_t w,
                             int32_t h) {
  Scene* scene = getScene();
  ListWidget* list = scene ? scene->getList(kind) : nullptr;
  if (!list) return;
  // The list gets its rectangle anew on each paint, which makes it travel with the page during a
  // drag.
  list->open(x, y, w, h, true);
  list->paint(g);
  // A negative emptyText, as the skills page passes, means an empty list shows no message. The
  // message wraps at three quarters of the page.
  if (emptyText >= 0 && list->getItemCount() == 0)
    texts(this)->drawTextWrapped(g, 0, emptyText, 3, 3 * w / 4, x + w / 2, y + h / 2, 18);
}

void InfoPanel::drawCareerPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  if (!zs) return;
  const int32_t c = zs->getCareer(0), l = zs->getCareerLevel(0);
  // Without a career there is no level, schedule or boss to look up, so a short notice replaces
  // the whole page.
  if (c < 0) {
    drawStretched(r, 126, f(x + w / 2), f(y + 68), 200);
    r->render(g);
    tm->drawText(g, 2767, 3, x + w / 2, y + 34, 18);
    tm->drawTextWrapped(g, 0, 2768, 3, 200, x + w / 2, y + 68 + (h - 68) / 2, 18);
    return;
  }
  r->drawNineSlice(233, f(x), f(y + 55), f(w / 2 - 10), f(h - 80), 1.0f);
  r->drawSprite(188, f(x + w / 2), f(y + 55), 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(zs->getCareerIcon(c), f(x + 251), f(y + 27), 1.0f, 1.0f, 1.0f, 0.0f);
  drawStretched(r, 127, f(x + w / 2), f(y + h - 25) + r->getSpriteHeight(127), r->getSpriteWidth(188), -1.0f);
  r->render(g);
  const int32_t line = tm->getFontHeight(3);
  tm->drawText(g, zs->getCareerLevelNameId(c, l), 3, x + 125, y + 27, 18);
  // The working days and hours in the box.
  const int32_t bx = x + (w / 2 - 10) / 2;
  // Centre of the first of four lines, with the block centred in the box. For h = 200 and a line
  // of 16 the block is 68 high, leaving 26 above it, so the first centre is 26 + 8 below the box's
  // top.
  const int32_t by = y + 55 + (h - 80 - (4 * line + 4)) / 2 + line / 2;
  tm->drawText(g, 2751, 3, bx, by, 18);
  // The append calls name no buffer and add to the one just taken, so each text is finished and
  // drawn before the next buffer is requested.
  midp::StringBuffer* b = tm->nextBuffer();
  const int32_t days = zs->getCareerWorkDays(c, l);
  bool first = true;
  for (int32_t d = 0; d < 7; ++d) {
    // Day d sits in bit d + 2 of the mask: 4 is the first day and 256 the seventh. The separator
    // goes in front of every working day except the first.
    if ((days & (4 << d)) == 0) continue;
    if (!first) tm->appendText(2051);
    tm->appendText(2752 + d);
    first = false;
  }
  tm->drawStringBuffer(g, b, 3, bx, by + line, 18);
  tm->drawText(g, 2760, 3, bx, by + 2 * line + 4, 18);
  b = tm->nextBuffer();
  tm->appendTime(zs->getCareerStartTime(c, l));
  tm->appendText(2761);
  tm->appendTime(zs->getCareerEndTime(c, l));
  tm->drawStringBuffer(g, b, 3, bx, by + 3 * line + 4, 18);
  // Four label and value rows beside the box.
  const int32_t lx = x + careerLabelsLeft(), vx = x + careerValuesRight(r);
  // Centred like the box's text, but with three gaps of 4: for h = 200 and a line of 16 the block
  // is 76 high and the rows are 20 apart.
  int32_t ry = y + 55 + (h - 80 - (4 * line + 12)) / 2 + line / 2;
  tm->drawText(g, 2745, 3, lx, ry, 17);
  tm->drawText(g, zs->getCareerNameId(c), 3, vx, ry, 20);
  ry += line + 4;
  tm->drawText(g, 2747, 3, lx, ry, 17);
  b = tm->nextBuffer();
  tm->formatMoney(zs->getCareerSalary(c, l));
  tm->drawStringBuffer(g, b, 3, vx, ry, 20);
  ry += line + 4;
  tm->drawText(g, 2749, 3, lx, ry, 17);
  if (town(this)) tm->drawText(g, town(this)->getObjectNameId(zs->getCareerWorkplace(c)), 3, vx, ry, 20);
  ry += line + 4;
  tm->drawText(g, 2750, 3, lx, ry, 17);
  tm->drawText(g, zs->getZibNameId(zs->getCareerBoss(c)), 3, vx, ry, 20);
}

void InfoPanel::drawWishesPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  Scene* scene = getScene();
  if (!zs) return;
  // The four slots end at 23 + 4 * 28 = 135, and mid is halfway between there and the page's
  // bottom: y + 167 for a page 200 high.
  const int32_t cx = x + w / 2, mid = (2 * y + h + 135) / 2;
  drawStretched(r, 127, f(cx), f(y + 23), f(w - 128));
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t yk = y + 23 + 28 * k;
    r->drawSprite(135, f(x + 50), f(yk + 14), 1.0f, 1.8f, 1.8f, 0.0f);
    if (zs->getWishSlot(k) != -1) r->drawSprite(40, f(x + 50), f(yk + 14), 1.0f, 1.0f, 1.0f, 0.0f);
    drawStretched(r, 126, f(cx), f(yk + 28), f(w - 128));
  }
  r->drawThreeSlice(189, 190, 191, f(cx), f(mid), f(w - 20), 1.0f);
  // The offer's card: "On offer:", a rule under it across the text column, and the wish's
  // name; the four gaps (border to heading, heading to rule, rule to name, name to border)
  // are equal, so neither line touches the rule or the card's edge.
  const int32_t fh = tm->getFontHeight(3);
  const int32_t border = 2;
  const int32_t inner = static_cast<int32_t>(r->getSpriteHeight(190)) - 2 * border;
  const int32_t ruleH = static_cast<int32_t>(r->getSpriteHeight(126));
  // Two text lines and the rule are taken from the inner height and the rest is split in four. An
  // inner height of 56 with lines of 18 and a rule of 4 gives gaps of 4; a card that is too small
  // gives 0.
  const int32_t gap = std::max<int32_t>(0, (inner - 2 * fh - ruleH) / 4);
  const int32_t ruleTop = mid - ruleH / 2;
  const int32_t textLeft = x + 78, ruleCentre = cx + 25;
  // Twice the distance from its centre to the text column, so that the rule begins exactly at
  // textLeft.
  drawStretched(r, 126, f(ruleCentre), f(ruleTop) + ruleH / 2.0f, f(2 * (ruleCentre - textLeft)));
  const int32_t offered = zs->getOfferedWish();
  // The accept button is painted while a wish is on offer, and not otherwise.
  if (offered != -1 && scene)
    if (Button* b = scene->getButton(BUTTON_ACCEPT_WISH)) b->paint(r, cx - 125, mid, 1);
  r->render(g);
  tm->drawText(g, 2632, 3, cx, y + 10, 18);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t slot = zs->getWishSlot(k);
    tm->drawTextWrapped(g, k, slot == -1 ? 2638 : zs->getGoalNameId(slot), 3, w - 128, x + 78, y + 23 + 28 * k + 14,
                        17);
  }
  tm->drawText(g, 2633, 3, textLeft, ruleTop - gap, 33);
  tm->drawTextWrapped(g, 4, offered == -1 ? 2639 : zs->getGoalNameId(offered), 3, w - 128, textLeft,
                      ruleTop + ruleH + gap, 9);
}

void InfoPanel::drawNeedsPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  if (!zs) return;
  const int32_t n = zs->getNeedCount();
  // Leaving here also protects the row height below from a division by zero.
  if (n <= 0) return;
  // Measured once: a later change of language keeps the column.
  if (widestNeedName == 0)
    for (int32_t i = 0; i < n; ++i) widestNeedName = std::max(widestNeedName, tm->getTextWidth(zs->getNeedNameId(i), 3));
  // The bottom 42 are kept for the mood box; the rest is shared out in whole units, so 200 over 6
  // needs gives rows of 33.
  const int32_t rh = (h - 42) / n;
  const int32_t lx = x + kNeedNamesInset + widestNeedName;
  // The bars fill what lies between the name column and the 40 reserved on the right for icons.
  const int32_t barLeft = lx + 12, bw = x + w - 40 - barLeft;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = zs->getNeed(i);
    const float rowY = f(y + 5 + i * rh + rh / 2);
    r->drawThreeSlice(46, 47, 48, f(barLeft) + f(bw) / 2, rowY, f(bw), 1.0f);
    const int32_t first = v < kLowNeed ? 52 : 49;
    // Width of the two end pieces with an overlap of 8, used as the shortest fill so that the ends
    // keep their shape even at 0.
    const float c = f(static_cast<int32_t>(r->getSpriteWidth(first) + r->getSpriteWidth(first + 2) - 8));
    // The value spreads over the width beyond that minimum: with c = 12 and a bar of 112, a need
    // of 50 gives 12 + 0.5 * 100 = 62, and 100 fills the bar.
    const float fw = c + (f(v) / 65536.0f / 100.0f) * (f(bw) - c);
    r->drawThreeSlice(first, first + 1, first + 2, f(barLeft) + fw / 2, rowY, fw, 1.0f);
    // The limits belong to the upper band: exactly 35 shows the medium icon and exactly 65 the
    // high one.
    const int32_t icon = v < kLowNeed ? zs->getNeedLowIcon(i) : (v < kMediumNeed ? zs->getNeedMediumIcon(i) : zs->getNeedHighIcon(i));
    r->drawSprite(icon, f(x + w - 20), rowY, 1.0f, 1.0f, 1.0f, 0.0f);
  }
  r->drawNineSlice(233, f(x + 10), f(y + h - 32), f(w - 20), 32, 1.0f);
  r->render(g);
  for (int32_t i = 0; i < n; ++i) tm->drawText(g, zs->getNeedNameId(i), 3, lx, y + 5 + i * rh + rh / 2, 20);
  midp::StringBuffer* b = tm->nextBuffer();
  tm->appendText(2611);
  tm->appendText(zs->getMoodTextId());
  tm->drawStringBuffer(g, b, 3, x + 10 + (w - 20) / 2, y + h - 16, 18);
}

void InfoPanel::drawProfilePage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  if (!zs) return;
  const int32_t cx = x + w / 2;
  const int32_t goals = zs->countWishGoals();
  const int32_t step = goalRowStep();
  // The page scrolls up and down when its goals run past its bottom: the bar beside the
  // goals shows how far (it stands still while the page moves).
  if (page == 5 && detailPage == -1 && getVerticalMin() < 0.0f) {
    // Drawn before y takes on the scroll offset, which is why the bar stays in place.
    const int32_t top = y + kGoalsBarTop, bottom = y + h - 4;
    drawScrollBar(r, -static_cast<int32_t>(getVerticalOffset()), h, h - static_cast<int32_t>(getVerticalMin()),
                  f(x + w - kGoalsBarInset), f(top + bottom) / 2, f(bottom - top));
  }
  // The vertical offset belongs to the current page. When the profile is merely the neighbour in a
  // drag, it is drawn from its top.
  if (page == 5 && detailPage == -1) y += static_cast<int32_t>(getVerticalOffset());
  // The wish's badge, centred 25 below the page's top, at most 48 high: the page clips what
  // stands above its top, and the slot's name stands below.
  const float badgeHeight = r->getSpriteHeight(181);
  // A badge 64 high is scaled by 0.75 to fit 48; smaller ones keep their size.
  const float badgeScale = badgeHeight > 48.0f ? 48.0f / badgeHeight : 1.0f;
  r->drawSprite(181, f(cx - w / 4), f(y + 25), 1.0f, badgeScale, badgeScale, 0.0f);
  r->drawNineSlice(233, f(cx), f(y), f(w / 2), 100, 1.0f);
  for (int32_t k = 0; k < goals; ++k) {
    const int32_t row = y + kGoalsTop + step * k;
    r->drawSprite(135, f(x + 44), f(row), 1.0f, 1.0f, 1.0f, 0.0f);
    if (zs->isGoalDone(k)) r->drawSprite(134, f(x + 44), f(row), 1.0f, 1.0f, 1.0f, 0.0f);
    // Half a step above the row's centre, so the first rule separates the goals from their
    // heading.
    drawStretched(r, 126, f(cx), f(row - step / 2), 0.9f * f(w));
  }
  r->render(g);
  if (midp::String* name = engine(this)->getCurrentSlotName()) tm->drawString(g, name, 6, cx - w / 4, y + 60, 18);
  tm->drawText(g, 2739, 3, cx - w / 4, y + 76, 18);
  tm->drawText(g, zs->getLifetimeWishNameId(zs->getLifetimeWish()), 3, cx - w / 4, y + 91, 18);
  tm->drawText(g, 2737, 3, cx + w / 4, y + kTraitsTop, 10);
  const int32_t line = static_cast<int32_t>(0.95f * f(tm->getFontHeight(3)));
  int32_t ty = y + kTraitsTop + tm->getFontHeight(3);
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t trait = zs->getTrait(0, k);
    // Empty trait slots are skipped without advancing ty, so the names close up.
    if (trait < 0) continue;
    tm->drawText(g, zs->getTraitNameId(trait), 3, cx + kTraitsInset, ty, 9);
    ty += line;
  }
  tm->drawText(g, 2740, 3, cx, y + 111, 18);
  for (int32_t k = 0; k < goals; ++k)
    tm->drawText(g, zs->getGoalNameId(zs->getWishGoalAt(k)), 3, x + 60, y + kGoalsTop + step * k, 17);
}

void InfoPanel::drawPersonDetail(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  const int32_t p = detailTarget;
  if (!zs || p < 0) return;
  const int32_t c = zs->getCareer(p), rel = zs->getRelationship(p);
  const int32_t midX = x + w / 2, midY = y + h / 2, lc = (x + midX) / 2;
  const int32_t line = tm->getFontHeight(3);
  const int32_t playerCareer = zs->getCareer(0);
  // The check for c >= 0 keeps two people without a career from counting as colleagues.
  const bool sameCareer = c >= 0 && c == playerCareer;
  // Centre of the strip below the separator: on a page 200 high the strip runs from y + 160 to y +
  // 200, so s is y + 180.
  const int32_t s = midY + 60 + (y + h - (midY + 60)) / 2;
  r->drawSprite(zs->getZibPortrait(p), f(midX + 42 + w / 4), f(y - 42 + h / 4), 1.0f, 1.0f, 1.0f, 0.0f);
  const int32_t boxW = w / 2 - 10;
  r->drawNineSlice(233, f(midX + 5), f(y + 55), f(boxW), f(static_cast<int32_t>(0.75f * f(h)) - 10), 1.0f);
  const float sepW = r->getSpriteWidth(126);
  r->drawSprite(126, f((x + 4 + midX - 4) / 2), f(midY + 60), 1.0f,
                sepW > 0 ? f(static_cast<int32_t>(f(w / 2) / sepW)) : 1.0f, 1.0f, 0.0f);
  if (sameCareer) r->drawSprite(182, f(x + 4), f(s), 1.0f, 1.0f, 1.0f, 0.0f);
  // Moves the wider bar right by half the difference in width, so that its left end lines up with
  // the small ones. For w = 320 it is 240 wide around x + 120 and they are 160 wide around x + 80;
  // both start at x.
  const int32_t bigX = lc + (3 * w / 4 - w / 2) / 2;
  // Filled with state and fill pairs up to a state of -1; at most two pairs are shown.
  zs->getRelationshipProgress(p, progress);
  int32_t pairs = 0;
  while (pairs < 2 && progress[2 * pairs] != -1) ++pairs;
  drawRelationshipBar(g, r, bigX, y + 18, 3 * w / 4, rel, kFull, true);
  for (int32_t j = 0; j < pairs; ++j)
    drawRelationshipBar(g, r, lc, y + 48 + 24 * j, w / 2, progress[2 * j], progress[2 * j + 1], false);
  r->render(g);
  // Second pass with a null renderer: it writes the names over the bars that have just been
  // rendered.
  drawRelationshipBar(g, nullptr, bigX, y + 18, 3 * w / 4, rel, kFull, true);
  for (int32_t j = 0; j < pairs; ++j)
    drawRelationshipBar(g, nullptr, lc, y + 48 + 24 * j, w / 2, progress[2 * j], progress[2 * j + 1], false);
  const int32_t boxCx = midX + 5 + boxW / 2;
  tm->drawText(g, 2737, 3, boxCx, y + 55, 10);
  int32_t ty = y + 55 + line + line;
  // Stops after the person's n traits have been shown or all five slots have been looked at.
  for (int32_t k = 0, n = zs->countTraits(p), shown = 0; k < 5 && shown < n; ++k) {
    const int32_t trait = zs->getTrait(p, k);
    if (trait < 0) continue;
    ++shown;
    // A trait not yet known still takes a row, with text 2738 in place of its name.
    tm->drawTextWrapped(g, 0, zs->isTraitKnown(p, trait) ? zs->getTraitNameId(trait) : 2738, 3, w / 2 - 20, boxCx, ty,
                        18);
    // Leaves room for a name that wraps to two lines: a line of 16 gives a step of 28.
    ty += 2 * line - 4;
  }
  int32_t ry = midY + 5;
  tm->drawText(g, 2745, 3, x + 4, ry, 17);
  tm->drawTextWrapped(g, 1, zs->getCareerNameId(c), 3, 5 + w / 4, midX - 4, ry, 20);
  ry += 2 * line + 4;
  const int32_t partner = zs->getPartner(p);
  if (partner >= 0) {
    tm->drawText(g, 2741, 3, x + 4, ry, 9);
    tm->drawText(g, zs->getZibNameId(partner), 3, midX - 4, ry, 12);
  }
  if (sameCareer)
    tm->drawTextWrapped(g, 2, zs->getCareerBoss(c) == p ? 2742 : 2743, 3, 3 * ((w / 2) / 4), x + 74, s, 18);
}

void InfoPanel::drawRecipeDetail(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
  ZibState* zs = simulation(this);
  ZibWorld* zw = town(this);
  UiRenderer* r = renderer(this);
  midp::TextManager* tm = texts(this);
  if (!zs || !zw || detailTarget < 0) return;
  const int32_t recipe = zw->getRecipeOfItem(detailTarget);
  // An item without a recipe gets 0 ingredients, so the heading and the empty box are all that
  // appears.
  const int32_t n = recipe >= 0 ? zw->getRecipeIngredientCount(recipe) : 0;
  r->drawSprite(180, f(x + 25), f(y + 10), 1.0f, 1.0f, 1.0f, 0.0f);
  drawStretched(r, 127, f(x + 100), f(y + 25), 200);
  const float boxX = f(x + 210), boxY = f(y + 25), boxW = f(w - 220), boxH = f(h - 35);
  r->drawNineSlice(233, boxX, boxY, boxW, boxH, 1.0f);
  if (n > 0) {
    // Columns of four icons centred in the box; a fifth and later start a second column.
    const int32_t icon0 = zw->getItemIconId(zw->getRecipeIngredient(recipe, 0));
    // The first ingredient's icon sets the spacing for all of them.
    const float iw = r->getSpriteWidth(icon0), ih = r->getSpriteHeight(icon0);
    const int32_t perColumn = std::min(n, 4);
    // Five or more ingredients need two columns, so the first moves left by half an icon: at a
    // width of 40 the columns are centred 20 to each side of the middle.
    const float colX = boxX + boxW / 2 - (n >= 5 ? iw / 2 : 0.0f);
    // Centre of the first icon: four icons 30 high start 45 above the box's middle, then follow at
    // -15, 15 and 45.
    const float top = boxY + boxH / 2 - f(perColumn) * ih / 2 + ih / 2;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t ing = zw->getRecipeIngredient(recipe, k);
      r->drawSprite(zw->getItemIconId(ing), colX + f(k / 4) * iw, top + f(k % 4) * ih,
                    zs->getItemCount(ing) < 1 ? 0.4f : 1.0f, 1.0f, 1.0f, 0.0f);
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t row = y + 25 + 20 * k;
    if (k > 0) drawStretched(r, 126, f(x + 100), f(row), 200);
    r->drawSprite(135, f(x + 25), f(row + 10), 1.0f, 1.0f, 1.0f, 0.0f);
    // The tick asks for at least one in stock, the same test that picks 0.4 or 1.0 for the icon in
    // the box.
    if (zs->getItemCount(zw->getRecipeIngredient(recipe, k)) >= 1)
      r->drawSprite(134, f(x + 25), f(row + 10), 1.0f, 1.0f, 1.0f, 0.0f);
  }
  r->render(g);
  tm->drawText(g, 2329, 4, x + 45, y + 10, 17);
  // The same row spacing as the boxes above, drawn after render so that the names lie over the
  // sprites.
  for (int32_t k = 0; k < n; ++k)
    tm->drawText(g, zw->getItemNameId(zw->getRecipeIngredient(recipe, k)), 3, x + 40, y + 25 + 20 * k + 10, 17);
}
