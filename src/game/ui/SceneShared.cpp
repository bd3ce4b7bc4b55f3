// The pages both scenes share (options, help, about, telemetry and reset confirmations),
// the dialog shortcuts and the loading screen.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "bridges/QZSpywareManager.h"
#include "bridges/SpywareEventTracker.h"
#include "bridges/WebView.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/Scene.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

namespace {

// Builds the layout the list panel is filled with: item count, title, two zeros, -1, then the
// items from index 5. The four items of page 1 give a list of 9 entries starting 4, 2086, 0, 0,
// -1, 2101.
midp::array<int32_t> selectionList(int32_t title, std::initializer_list<int32_t> items) {
  midp::array<int32_t> list(5 + static_cast<int32_t>(items.size()));
  list[0] = static_cast<int32_t>(items.size());
  list[1] = title;
  list[2] = 0;
  list[3] = 0;
  list[4] = -1;
  int32_t i = 5;
  for (int32_t item : items) list[i++] = item;
  return list;
}

// Maps the pages that show a list to their place in pageLists. Pages shown as dialogs give -1,
// which getPageList turns into emptyList. A new list page needs an entry here as well as in the
// open, event and paint switches.
int32_t pageSlot(int32_t page) {
  switch (page) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 3:
      return 2;
    case 5:
      return 3;
    default:
      return -1;
  }
}

void withMatrix(bool push) {
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) {
    if (push)
      screen->pushMatrix();
    else
      screen->popMatrix();
  }
}

}  // namespace

// Has to run before a list page is opened, because the lists are filled here. Pages 0 and 1 share
// a title; page 1 lacks item 1 and item 2108, so progress cannot be reset from it.
void Scene::initSharedMenus() {
  pageLists[0] = selectionList(2086, {2101, 2102, 2104, 2105, 1, 2108});
  pageLists[1] = selectionList(2086, {2101, 2102, 2104, 2105});
  pageLists[2] = selectionList(2087, {2088, 2128, 2136, 2138, 2140, 2147});
  pageLists[3] = selectionList(2088, {2088, 2115, 2117, 2119, 2121});
  sharedPage = -1;
  if (midp::TextManager* tm = getTextManager()) setLayoutMetrics(tm->getFontHeight(3));
}

const midp::array<int32_t>& Scene::getPageList(int32_t page) const {
  const int32_t slot = pageSlot(page);
  return slot >= 0 ? pageLists[slot] : emptyList;
}

// Switches to page p. The page being left is still in sharedPage while the switch runs, and both
// the way back and the list handling depend on it, so sharedPage is overwritten only near the end.
void Scene::openSharedMenuPage(int32_t p) {
  midp::array<int32_t> list = emptyList;
  int32_t back = -1;
  switch (p) {
    case 0:
    case 1:
    case 3:
      list = getPageList(p);
      break;
    case 2:
      back = 0;
      showConfirm(2109, 2108);
      break;
    case 4:
      // The text page is reached from page 5 or from page 3 and returns to the one it came from.
      // Its text is not set here: the caller runs showInfo first.
      back = sharedPage == 5 ? 5 : 3;
      break;
    case 5:
      back = 3;
      list = getPageList(5);
      break;
    case 6:
      back = 5;
      showConfirm(2124, 2123);
      break;
    case 11:
      back = 5;
      showConfirm(2125, 2122);
      break;
    // Other numbers, such as -1 or 9, leave the list empty and the back page at -1.
    // paintSharedMenu then draws nothing.
    default:
      break;
  }
  if (list.length > 0) {
    // Entry 2 goes back to 0 only when no shared page was open before. Moving between shared pages
    // passes it to the panel as it stands.
    if (sharedPage == -1) list[2] = 0;
    // Coming back from a telemetry confirmation keeps the list where it was.
    if (!(p == 5 && (sharedPage == 6 || sharedPage == 11))) textListPanel->fill(list);
  }
  currentList = list;
  backPage = back;
  sharedPage = p;
  // Touches and keys are dropped so that the press that opened this page does not also act on it.
  resetTouch();
  if (app) {
    app->clearHeldKeys();
    app->clearSoftKeys();
  }
}

// Items are text ids that double as commands, so changing an id in the page lists means changing
// its case here.
void Scene::onSharedMenuItem(int32_t item) {
  switch (item) {
    case 1:
      openSharedMenuPage(9);
      break;
    case 2088:
      // Item 2088 stands in two lists: on page 3 it opens page 5, and on page 5 itself it shows
      // the about text.
      if (sharedPage == 5) {
        showInfo(DialogPanel::kAboutText, 2088);
        openSharedMenuPage(4);
      } else {
        openSharedMenuPage(5);
      }
      break;
    case 2108:
      openSharedMenuPage(2);
      break;
    case 2115:
    case 2117:
    case 2119: {
      // The address is the text that follows the item's own label, so item 2115 opens text 2116.
      // The two ids must stay neighbours.
      pendingLink = item + 1;
      midp::TextManager* tm = getTextManager();
      WebView::openExternalURL(tm ? tm->getString(pendingLink) : nullptr);
      break;
    }
    case 2121:
      // Page 6 asks to switch the option off and page 11 to switch it on. Without an app the
      // option counts as off.
      openSharedMenuPage(app && app->getOption(AppEngine::OPTION_ANALYTICS) != 0 ? 6 : 11);
      break;
    case 2128:
    case 2136:
    case 2138:
    case 2140:
    case 2147: {
      // The body is the text after the title, 2137 for 2136 for instance; 2128 is the exception,
      // with its body at 2133.
      const int32_t body = item == 2128 ? 2133 : item + 1;
      showInfo(body, item);
      openSharedMenuPage(4);
      break;
    }
    default:
      break;
  }
}

void Scene::handleSharedMenuEvent(int32_t type, const midp::array<int32_t>& data) {
  // Key 6 goes back from whichever page is open, before the page's own keys are looked at. Pages
  // 0, 1 and 3 have -1 as their back page, so there it closes the shared menu.
  if (isKeyEvent(type, data, 6)) {
    openSharedMenuPage(backPage);
    return;
  }
  // The selected item is read from index 2, so shorter data is refused before the switch.
  if (type != EVENT_KEY || data.length < 3) return;
  // These bits match the 64 and 32 that showConfirm gives its dialog; changing either side alone
  // would leave the buttons without effect.
  const bool confirm = (data[0] & 32) != 0, cancel = (data[0] & 64) != 0;
  switch (sharedPage) {
    case 0:
    case 1:
    case 3:
    case 5:
      if ((data[0] & KEY_LIST_SELECTION) != 0) onSharedMenuItem(data[2]);
      break;
    case 2:
      if (confirm) {
        SpywareEventTracker::getInstance()->trackProgressReset();
        if (app) {
          // Saving comes last so that what is stored is the new game begun after the reset and not
          // the old progress.
          app->resetProgress();
          app->newGame();
          app->saveGame();
        }
        openSharedMenuPage(backPage);
      } else if (cancel) {
        openSharedMenuPage(backPage);
      }
      break;
    case 6:
      if (confirm) {
        // Logged before the option is set to 0, while analytics is still on. Switching it on from
        // page 11 logs nothing.
        QZSpywareManager::getInstance()->logEvent(30024);
        if (app) app->setOption(AppEngine::OPTION_ANALYTICS, 0);
        openSharedMenuPage(5);
      } else if (cancel) {
        openSharedMenuPage(5);
      }
      break;
    case 11:
      if (confirm) {
        if (app) app->setOption(AppEngine::OPTION_ANALYTICS, 1);
        openSharedMenuPage(5);
      } else if (cancel) {
        openSharedMenuPage(5);
      }
      break;
    default:
      break;
  }
}

void Scene::paintSharedMenu(midp::Graphics* g) {
  switch (sharedPage) {
    case 2:
    case 4:
    case 6:
    case 11:
      paintDialog(g);
      break;
    case 0:
    case 1:
    case 3:
    case 5:
      textListPanel->paint(g);
      break;
    default:
      break;  // no shared menu
  }
}

// ---- dialogs

void Scene::showConfirm(int32_t body, int32_t title) { dialogPanel->showConfirm(body, title, 64, 32); }
void Scene::showMessage(int32_t body, int32_t title) { dialogPanel->showMessage(body, title, 4); }
// A message passes one key, 4, and -1 for the two choice keys; the confirmation below does the
// reverse, with -1 for the single key and 64 and 32 for the choices.
void Scene::showMessageCentered(int32_t body, int32_t title) {
  dialogPanel->show(body, title, 4, -1, -1, DialogPanel::MODE_MESSAGE);
}
void Scene::showConfirmCentered(int32_t body, int32_t title) {
  dialogPanel->show(body, title, -1, 64, 32, DialogPanel::MODE_CONFIRM);
}
void Scene::showLargeDialog(int32_t body, int32_t title) {
  dialogPanel->show(body, title, 2, -1, -1, DialogPanel::MODE_LARGE);
}

void Scene::showListDialog() {
  showLargeDialog(2048, 2085);
  if (ListWidget* list = getList(3)) list->fill(-1);
}

// Brings its own matrix pair, so it may be called with a matrix already pushed, as
// paintMKZNamePage does.
void Scene::paintDialog(midp::Graphics* g) {
  withMatrix(true);
  dialogPanel->paint(g);
  withMatrix(false);
}

void Scene::paintDialogWithLayout(midp::Graphics* g, int32_t layoutId) {
  withMatrix(true);
  dialogPanel->paintWithLayout(g, layoutId);
  withMatrix(false);
}

// The dialogs "with a list" of kind k (2 to 5: amounts, requirements, offers) show the UI
// data's layout 2 + k in place of their text; the rows read the string slots the caller set.
// Another kind, or a layout the data lacks, keeps the dialog's own text: no list widget of
// that kind is drawn over it (list kind 2 is the trait list).
int32_t Scene::listDialogLayout(int32_t listKind) const {
  if (listKind < kFirstListDialogKind || listKind > kLastListDialogKind || !app) return -1;
  // The constant is both the lowest kind accepted and the offset to the layout id, so changing it
  // moves the ids as well. Kind 3 reads row 5.
  const int32_t id = kFirstListDialogKind + listKind;
  return app->getIntArrayRow(id).length > 0 ? id : -1;
}

void Scene::paintDialogWithList(midp::Graphics* g, int32_t listKind) {
  const int32_t layout = listDialogLayout(listKind);
  if (layout >= 0) {
    paintDialogWithLayout(g, layout);
    return;
  }
  paintDialog(g);
}

// Writes two lines, each a label, a count, a separator text and the goal total, into string slots
// 1 and 2, then paints layout 1. Without a text manager or app the slots keep what they held.
// Without a state the total is 0.
void Scene::paintDreamProgressDialog(midp::Graphics* g) {
  midp::TextManager* tm = getTextManager();
  if (tm && app) {
    const int32_t goals = zibState ? zibState->getGoalCount() : 0;
    midp::StringBuffer* b = tm->nextBuffer();
    tm->appendText(2642);
    tm->appendInt(app->countFulfilledDreams());
    tm->appendText(2051);
    tm->appendInt(goals);
    tm->setDynamicString(-9, b);
    setStringSlot(1, -9);
    // The append calls name no buffer and write to the one fetched last, so the first line has to
    // be stored under -9 before this call starts the second.
    b = tm->nextBuffer();
    tm->appendText(2641);
    tm->appendInt(app->countDiscoveredDreams());
    tm->appendText(2051);
    tm->appendInt(goals);
    tm->setDynamicString(-8, b);
    setStringSlot(2, -8);
  }
  paintDialogWithLayout(g, 1);
}

// ---- loading screen

void Scene::setLoadingError(const char* utf8) {
  // Passing null clears the error, after which paintLoadingScreen shows tips again in its place.
  loadingError = utf8 ? midp::String::fromUtf8(utf8) : nullptr;
}

void Scene::updateLoadingScreen(int32_t dt, int32_t target) {
  const int32_t w = getCanvasWidth();
  const int32_t m = static_cast<int32_t>(static_cast<float>(w) * 0.14f);
  if (tipTextId >= 0) {
    // tipX is 16.16 fixed point. 6553 is about a tenth of 65536, so the tip moves 0.1 pixel per
    // millisecond: 1.6 pixels in a 16 ms frame.
    tipX -= dt * 6553;
    // The tip is done once its right end has passed m, 14% of the width. On a canvas 480 wide m is
    // 67, so a tip 300 wide ends when its x falls below -233. The products are 64-bit because a
    // width above 32767 times 65536 would overflow 32 bits.
    if (static_cast<int64_t>(tipX) - static_cast<int64_t>(m) * 65536 <
        -static_cast<int64_t>(tipWidth) * 65536)
      tipTextId = -1;
  } else {
    startLoadingTip(app ? app->randomRange(3036, 3071) : 3036);
  }
  for (int i = 0; i < 2; ++i) {
    spinnerTimers[i] += dt;
    // One step is taken per call, so after a very long frame the timer can stay above 1500 until
    // later calls; the painter clamps the alpha for that case. Steps of 2 modulo 8 run 0, 2, 4, 6,
    // 0, so a spinner starting on an odd frame stays on odd ones.
    if (spinnerTimers[i] >= 1500) {
      spinnerFrames[i] = (spinnerFrames[i] + 2) % 8;
      spinnerTimers[i] -= 1500;
    }
  }
  targetProgress = static_cast<float>(target);
  // The bar climbs at most 20 points a second, 1 point for a 50 ms frame, and stops at the target.
  // A target below the shown value is taken at once.
  if (shownProgress < targetProgress)
    shownProgress = std::min(targetProgress, shownProgress + 20.0f * static_cast<float>(dt) / 1000.0f);
  else if (shownProgress > targetProgress)
    shownProgress = targetProgress;
}

void Scene::startLoadingTip(int32_t textId) {
  const int32_t w = getCanvasWidth();
  const int32_t m = static_cast<int32_t>(static_cast<float>(w) * 0.14f);
  tipTextId = textId;
  // Starts at the smaller of the right margin and the plate's right end. For a width of 480 these
  // are 413 and 434, so it starts at 413; for 1000 they are 860 and 850, so the plate decides.
  tipX = std::min(w - m, loadingTipPlateRight(w)) * 65536;
  midp::TextManager* tm = getTextManager();
  tipWidth = tm && textId >= 0 ? tm->getTextWidth(textId, 3) : 0;
}

// On a virtual clock, holds the frame until the loader has got as far as the bar is about to show.
// With 10 shown and a 50 ms frame it waits for a target of 11, for 100, or for the loader to end.
// The rate of 20 a second must match updateLoadingScreen. Both callbacks are polled, so they have
// to report the loader's live state.
void Scene::waitForLoaderOnVirtualClock(int32_t elapsedMs, const std::function<int32_t()>& target,
                                        const std::function<bool()>& loaderRunning) const {
  if (!host::clock().isVirtual()) return;
  const float next = shownProgress + 20.0f * static_cast<float>(elapsedMs) / 1000.0f;
  // The limit is measured in real time, independent of the virtual clock, so a stuck loader cannot
  // hold the frame for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (loaderRunning() && target() < 100 && static_cast<float>(target()) < next) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ZLOG_WARN("loading: the loader thread made no progress in 2 minutes (at %d%%); the frame goes on", target());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Gives the loader thread time on a real clock only; under a virtual one
// waitForLoaderOnVirtualClock does the waiting.
void Scene::pauseForLoader() const {
  if (!host::clock().isVirtual()) midp::Thread::sleep(50);
}

// The plate is the bar plus 50 on either side. A width of 480 gives a bar of 288 and a right end
// of 240 + 194 = 434. It must agree with the plate drawn in paintLoadingScreen, since the tip's
// start and clip rest on it.
int32_t Scene::loadingTipPlateRight(int32_t canvasWidth) {
  const float barWidth = std::trunc(static_cast<float>(canvasWidth) * 0.6f);
  return static_cast<int32_t>(static_cast<float>(canvasWidth / 2) + (barWidth + 100) / 2);
}

// Fades the knob over 20 pixels at either end of the bar, with fill as a fraction from 0 to 1. On
// a canvas 480 wide the bar starts at 96; at 5% the knob is at 100, so alpha is 4 / 20 = 0.2. At
// 100% a knob 20 wide has its reference point on the bar's end and alpha is 0.
float Scene::loadingKnobAlpha(float knobX, float left, float barWidth, float fill, float knobWidth) {
  float alpha = fill < 0.5f ? std::min(knobX - left, 20.0f) / 20.0f
                            : std::min(left + barWidth - std::trunc(knobX + knobWidth / 2), 20.0f) / 20.0f;
  // Below 10 px of fill the knob sits left of the bar: it is not shown rather than given a
  // negative alpha.
  return std::clamp(alpha, 0.0f, 1.0f);
}

int32_t Scene::getLogoSprite() {
  midp::TextManager* tm = getTextManager();
  midp::String* text = tm ? tm->getString(2050) : nullptr;
  // A null or empty text falls back to 'A', which selects the default logo, 528.
  return logoSpriteFor(text && text->length() > 0 ? text->charAt(0) : u'A');
}

int32_t Scene::logoSpriteFor(char16_t first) {
  switch (first) {
    case u'B':
      return 529;
    case u'C':
      return 525;
    case u'D':
      return 526;
    default:
      return 528;
  }
}

void Scene::paintLoadingScreen(midp::Graphics* g) {
  if (!g) return;
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  const bool hires = screen && screen->isHighResolution();
  const bool compact = SceneGame::isCompactScreen();
  const bool smallFramebuffer =
      screen && (screen->getFramebufferWidth() == 400 || screen->getFramebufferWidth() == 320);
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const float cx = static_cast<float>(getHalfWidth()), cy = static_cast<float>(getHalfHeight());
  const float kDeg = 3.1415927f / 180.0f;

  g->setColor(0xFF0000);
  // If there is no UI renderer this plain fill is the whole background; otherwise sprite 428 is
  // stretched over it.
  g->fillRect(0, 0, W, H);
  if (r) {
    r->drawSpriteRect(428, 0, 0, static_cast<float>(W), static_cast<float>(H), 1.0f, 0.0f);
    r->render(g);
    // The matrix covers the ring and logo alone. The bar, plates and texts are laid out in canvas
    // units from W and H, so they are drawn after the pop.
    withMatrix(true);
    for (int k = 0; k < 8; ++k) {
      const float a = 22.5f + 45.0f * static_cast<float>(k);
      r->drawSprite(429, std::trunc(cx + 88.0f * std::cos(a * kDeg)),
                    std::trunc(cy - 35 + 88.0f * std::sin(a * kDeg)), 1.0f, -1.0f, 1.0f, -a - 90.0f);
    }
    for (int i = 0; i < 2; ++i) {
      // Uses the ring's 45 degree step, so frame 2 at 114 degrees lies over segment 2 at 112.5.
      const float a = 24.0f + 45.0f * static_cast<float>(spinnerFrames[i]);
      const float t = static_cast<float>(spinnerTimers[i]);
      // Rises for 400 ms and falls for 1100: 0.5 at 200 ms and again at 950. It reaches 0 at 1500,
      // just when the frame changes, so the jump to another segment is not seen.
      const float alpha = t <= 400.0f ? t / 400.0f : 1.0f - (t - 400.0f) / 1100.0f;
      r->drawSprite(430, cx + 86.0f * std::cos(a * kDeg), cy - 35 + 86.0f * std::sin(a * kDeg),
                    std::clamp(alpha, 0.0f, 1.0f), -2.0f, 2.0f, -a - 90.0f);
    }
    r->drawSprite(426, cx - 3, cy - 35, 1.0f, 1.0f, 1.0f, 0.0f);
    midp::String* code = tm ? tm->getLanguageCode() : nullptr;
    if (code && code->toUtf8() == "ja") r->drawSprite(427, cx + 53, cy - 50, 1.0f, 1.0f, 1.0f, 0.0f);
    r->drawSprite(getLogoSprite(), cx - 89, cy - 34, 1.0f, 1.0f, 1.0f, 0.0f);
    r->render(g);
    withMatrix(false);
  }
  const int32_t boxW = (tm ? tm->getTextWidth(2059, 4) : 0) + 160;
  const int32_t boxH = (tm ? tm->getFontHeight(4) : 0) + 20;
  const int32_t ty = H - (hires ? 98 : 68);
  const float barWidth = std::trunc(static_cast<float>(W) * 0.6f);
  const float barY = static_cast<float>(ty + boxH - 8);
  const int32_t pad = hires && screen ? static_cast<int32_t>(3.0f * screen->getUiScale()) : 3;
  const float h435 = r ? r->getSpriteHeight(435) : 0.0f;
  const int32_t tipLineY = static_cast<int32_t>(barY + h435 + static_cast<float>(pad));
  const float p = shownProgress / 100.0f;
  const float fill = std::trunc(barWidth * p);
  const float left = cx - barWidth / 2;
  if (r) {
    r->drawSpriteRect(438, cx - static_cast<float>(boxW) / 2,
                      static_cast<float>(ty) - static_cast<float>(boxH) / 2 + (compact ? 10.0f : 0.0f),
                      static_cast<float>(boxW), static_cast<float>(boxH), 1.0f, 0.0f);
    r->drawThreeSlice(434, 435, 436, cx, barY, barWidth, 1.0f);
    r->drawSpriteRect(438, cx - (barWidth + 100) / 2,
                      static_cast<float>(tipLineY) - static_cast<float>(boxH) / 2, barWidth + 100,
                      static_cast<float>(boxH), 1.0f, 0.0f);
    // The track and plates must be out before the clip is set below, or they would be cut to the
    // filled part as well.
    r->render(g);
    r->drawThreeSlice(431, 432, 433, cx, static_cast<float>(ty + boxH - 11), barWidth, 1.0f);
    // The fill is drawn at the bar's full width and cut by the clip, so its end pieces are not
    // squeezed at low progress. At 50% on a canvas 480 wide the clip starts at 96 and is 144 wide.
    g->setClip(static_cast<int32_t>(left), 0, static_cast<int32_t>(fill), H);
    r->render(g);
    g->setClip(0, 0, W, smallFramebuffer ? H + 100 : H);
    // The fill is rounded down to an even number, 15 to 14 for example, so the knob moves in steps
    // of 2 pixels. The clip has been widened again by now, so the knob may reach past the fill.
    const float knobX = left + static_cast<float>(static_cast<int32_t>(fill) & ~1) - 10.0f;
    const float alpha = loadingKnobAlpha(knobX, left, barWidth, p, r->getSpriteWidth(439));
    r->drawSprite(439, knobX, static_cast<float>(ty + boxH - 11), alpha, 1.0f, 1.0f, 0.0f);
    r->render(g);
  }
  const int32_t margin = static_cast<int32_t>(barWidth * 0.2f);
  if (tm) {
    // The title keeps to its box and clear of the bar: the 10-pixel drop the 320- and
    // 400-wide framebuffers were given put its letters on the bar.
    const int32_t barTop = static_cast<int32_t>(barY - h435 / 2);
    const int32_t titleY = std::min(ty + (compact ? 10 : 0), barTop - 2 - tm->getFontHeight(4) / 2);
    tm->drawText(g, 2059, 4, static_cast<int32_t>(cx), titleY, 18);
    // An error takes the tip's line and stands still in the centre; while one is set no tip is
    // drawn.
    if (loadingError) {
      tm->drawString(g, loadingError.get(), 4, static_cast<int32_t>(cx), tipLineY, 18);
    } else if (tipTextId >= 0) {
      // The plate narrows to nothing over its rounded ends: the tip's letters show only
      // where it is as tall as they are, half the plate's height in from either end.
      const int32_t plateRight = loadingTipPlateRight(W), inset = boxH / 2;
      const int32_t clipLeft = std::max(margin, W - plateRight + inset);
      // With W = 480 and a box 40 high, the plate's ends give 66 and 414 and the margins 57 and
      // 423; the tighter pair wins, so the clip starts at 66 and is 348 wide.
      g->setClip(clipLeft, 0, std::min(W - margin, plateRight - inset) - clipLeft, H);
      tm->drawText(g, tipTextId, 4, tipX / 65536, tipLineY, 17);
      // The full clip is put back because the shades drawn next reach outside the tip's window.
      g->setClip(0, 0, W, H);
    }
  }
  if (r) {
    const float half = static_cast<float>(W - 2 * margin) / 2;
    const float shade = hires ? 37.0f : 27.0f;
    r->drawSpriteRect(437, cx, static_cast<float>(H) - shade, half, shade, 1.0f, 0.0f);
    // The negative width mirrors the sprite to the left of the centre, so one image makes both
    // halves.
    r->drawSpriteRect(437, cx, static_cast<float>(H) - shade, -half, shade, 1.0f, 0.0f);
    r->render(g);
  }
}
