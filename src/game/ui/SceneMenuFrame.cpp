// The menu scene's painting, input and per-frame update.
#include <algorithm>

#include "bridges/MTXStoreManager.h"
#include "bridges/MediaPicker.h"
#include "bridges/QZSpywareManager.h"
#include "bridges/SpywareEventTracker.h"
#include "bridges/WebView.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Log.h"
#include "host/uikit/Application.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "platform/RuntimeIPhone.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "platform/view/EAGLView.h"
#include "runtime/Display.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"
#include "runtime/ScreenAdapter.h"

namespace {

// Push and pop must come in pairs around whatever is painted between them. With no screen adapter
// neither call does anything, so the pair stays balanced in that case too.
void menuMatrix(bool push) {
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) {
    if (push)
      screen->pushMatrix();
    else
      screen->popMatrix();
  }
}

// The length check is part of the test because callers read the chosen row or item from data[2]
// straight after it.
bool isSelection(int32_t type, const midp::array<int32_t>& data) {
  return Scene::isKeyEvent(type, data, Scene::KEY_LIST_SELECTION) && data.length >= 3;
}

// Gives null when the app or its midlet is missing, so callers that use the display must check it,
// as updateMusicPicker does.
midp::Display* midletDisplay(AppEngine* app) {
  GameMIDlet* midlet = app ? app->getMIDlet() : nullptr;
  return midlet ? midp::Display::getDisplay(midlet) : nullptr;
}

}  // namespace

// ---- painting

void SceneMenu::paint(midp::Graphics* g) {
  // Runs before anything is painted, since the painting below places its buttons and lists anew
  // each frame. Run later, it would undo what this frame has just set up.
  deactivateWidgets();
  // An open shared page takes the place of the menu state's own picture, whatever menuState holds.
  // Page 9 is the language list, which this class paints itself; the other pages go to
  // paintSharedMenu.
  if (getSharedMenuPage() != -1) {
    DisableMultisampling();
    paintBackdrop(g);
    menuMatrix(true);
    if (getSharedMenuPage() == 9)
      paintLanguageList(g);
    else
      paintSharedMenu(g);
    menuMatrix(false);
    paintBanner(g);
    return;
  }
  switch (menuState) {
    case STATE_LOADING:
      DisableMultisampling();
      paintLoadingScreen(g);
      break;
    case STATE_MAIN_MENU:
      DisableMultisampling();
      paintMainMenu(g);
      paintBanner(g);
      break;
    case STATE_DREAMS:
      DisableMultisampling();
      paintBackdrop(g);
      paintDreamProgressDialog(g);
      paintBanner(g);
      break;
    case STATE_SLOTS:
    case STATE_DELETE:
      DisableMultisampling();
      paintSlotList(g);
      paintBanner(g);
      break;
    // In these two states paintSlotList finds menuState to be neither STATE_SLOTS nor
    // STATE_DELETE, so it draws the list as not interactive and the dialog on top is what takes
    // the answer.
    case STATE_CONFIRM_DELETE:
    case STATE_CONFIRM_REPLACE:
      DisableMultisampling();
      paintSlotList(g);
      paintDialog(g);
      break;
    // The order makes the layers: the room first, the dimming over it, and the dialog last so that
    // it stays bright.
    case STATE_MKZ_INTRO:
    case STATE_CONFIRM_CANCEL:
    case STATE_CONFIRM_DISCARD:
    case STATE_CONFIRM_KEEP:
      paintMKZ(g);
      if (app) app->drawDimOverlay(g);
      paintDialog(g);
      break;
    case STATE_MKZ_LOOKS:
    case STATE_MKZ_WISH:
    case STATE_MKZ_TRAITS:
    case STATE_MKZ_NAME:
      paintMKZ(g);
      break;
    case STATE_CONFIRM_FINISH:
      DisableMultisampling();
      paintMKZ(g);
      if (app) app->drawDimOverlay(g);
      paintDialog(g);
      break;
    case STATE_TELEMETRY:
      paintBackdrop(g);
      if (app) app->drawDimOverlay(g);
      paintDialog(g);
      break;
    // States without a case, such as STATE_LEAVING and STATE_MUSIC_PICKER, draw nothing of their
    // own and go straight on to endPaint.
    default:
      break;
  }
  endPaint(g);
  // The error stays on screen for a few frames before the program ends with status 1.
  if (gameDataError && ++errorFrames == kErrorFrames)
    if (host::uikit::Application* application = host::uikit::Application::shared())
      application->exitProcess(1);
}

// The 3D target is bound and released around the render call, and the ticker's 2D drawing comes
// after the release so that it lies over the model. With no world or no Graphics3D the ticker is
// still painted.
void SceneMenu::paintBackdrop(midp::Graphics* g) {
  if (backdropWorld && app && app->getGraphics3D()) {
    midp::Graphics3D* g3d = app->getGraphics3D();
    g3d->bindTarget(g);
    g3d->render(backdropWorld.get());
    g3d->releaseTarget();
  }
  paintTicker(g);
}

float SceneMenu::tickerScroll(int32_t time, int32_t duration) {
  // This also keeps the division below from a zero or negative divisor. For a duration of 8000,
  // time 3000 gives a negative quotient that is clamped to 0, time 6500 gives 1500 / 3000 = 0.5,
  // and times past 8000 stay at 1.
  if (duration <= 5000) return 0.0f;
  return std::clamp(static_cast<float>(time - 5000) / static_cast<float>(duration - 5000), 0.0f, 1.0f);
}

void SceneMenu::paintTicker(midp::Graphics* g) {
  const float v = tickerFilter.getValue();
  midp::TextManager* tm = getTextManager();
  UiRenderer* r = getUiRenderer();
  if (v <= 0.001f || !tickerMessage || !tm || !r) return;
  const float p = tickerScroll(tickerTime, tickerDuration);
  const float q = std::max(1.0f - p, 0.0f);
  // The filter value slides the strip in from above: y runs from -10 at 0 through 0 at one half to
  // 10 at 1. The strip's sprite is drawn 10 higher, so its top goes from -20 to 0.
  const float a = std::min(v, 1.0f), b = std::max(1.0f - a, 0.0f);
  const int32_t y = static_cast<int32_t>(a * 10.0f + b * -10.0f);
  const int32_t width = getCanvasWidth();
  r->drawSpriteRect(172, 0.0f, static_cast<float>(y - 10), static_cast<float>(width),
                    r->getSpriteHeight(172), 1.0f, 0.0f);
  // Sprites are gathered by the renderer and drawn by render(g), while text goes to g at once.
  // Without this call before the text, the strip would be drawn over it.
  r->render(g);
  // A short message starts centred and one too wide for the canvas starts at 10. The scroll then
  // blends from x0 to just past the left edge: with canvas width 480 and text width 300, x0 is 90,
  // the end is -310, and halfway x is -155 + 45 = -110.
  const int32_t x0 = std::max(10, (width - tickerWidth) >> 1);
  int32_t x = static_cast<int32_t>(p * static_cast<float>(-tickerWidth - 10) + q * static_cast<float>(x0));
  // The two halves of the message are drawn end to end, each starting where the measured width of
  // the one before it ends.
  for (const auto& piece : tickerPieces) {
    if (!piece) continue;
    tm->drawString(g, piece.get(), 1, x, y, 17);
    x += tm->getStringWidth(piece.get(), 1);
  }
}

void SceneMenu::paintBanner(midp::Graphics* g) {
  const float v = bannerFilter.getValue();
  if (v <= 0.001f || !bannerImage || !g) return;
  const float a = std::min(v, 1.0f), b = std::max(1.0f - a, 0.0f);
  const int32_t h = getCanvasHeight(), ih = bannerImage->getHeight();
  // The banner rises from below the canvas. With a canvas height of 320 and an image height of 50,
  // y is 370 at value 0, 320 at one half and 270 at 1, where the picture rests on the bottom edge.
  const int32_t y = static_cast<int32_t>(a * static_cast<float>(h - ih) + b * static_cast<float>(h + ih));
  g->drawImage(bannerImage.get(), 0, y, 9);
}

void SceneMenu::paintMainMenu(midp::Graphics* g) {
  paintBackdrop(g);
  menuMatrix(true);
  menuPanel->paint(g, true, menuState == STATE_MAIN_MENU);
  menuMatrix(false);
}

void SceneMenu::paintLanguageList(midp::Graphics* g) {
  if (languagePanel) languagePanel->paint(g);
}

// Serves four states: the plain list, the choice of a slot to delete, and the two confirmations,
// where the same picture stands under a dialog without taking taps.
void SceneMenu::paintSlotList(midp::Graphics* g) {
  const bool interactive = menuState == STATE_SLOTS || menuState == STATE_DELETE;
  const bool deleting = menuState == STATE_DELETE || menuState == STATE_CONFIRM_DELETE;
  const int32_t used = app ? app->countUsedSlots() : 0;
  paintBackdrop(g);
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  ListWidget* slots = getList(0);
  // This exit must stay ahead of menuMatrix(true) below, or the pushed matrix would never be
  // popped.
  if (!r || !tm || !slots) return;
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  const int32_t sw = screen ? screen->getScreenWidth() : getCanvasWidth();
  const int32_t sh = screen ? screen->getScreenHeight() : getCanvasHeight();
  // Margins that centre a 480 by 320 layout on the screen; both are 0 on a screen of just that
  // size.
  const int32_t mx = (sw - 480) / 2, my = (sh - 320) / 2;
  menuMatrix(true);
  const int32_t x0 = mx + 10, y0 = my + 10;
  const int32_t w = getCanvasWidth() - 2 * x0, h = getCanvasHeight() - y0 - (my + 20);
  // Everything else is placed from these. With screen and canvas both 480 by 320, w is 460 and h
  // is 290, so half is 190, cx 255, lx 65, lw 372 and lh 197: the list's frame spans x 65 to 437,
  // centred near cx.
  const int32_t half = (w - 80) >> 1, cx = x0 + half + 55, lx = cx - half, lw = w - 88, lh = h - 93, bx = mx + 35;
  r->drawNineSlice(321, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w), static_cast<float>(h),
                   1.0f);
  const bool back = slots->hasPreviousPage(), on = slots->hasNextPage();
  const int32_t backX = lx - 8, onX = lx + lw + 7, arrowY = my + 130;
  if (back) r->drawSprite(178, static_cast<float>(backX), static_cast<float>(arrowY), 1.0f, 1.0f, 1.0f, 0.0f);
  if (on) r->drawSprite(179, static_cast<float>(onX), static_cast<float>(arrowY), 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawSprite(330, static_cast<float>(bx), static_cast<float>(my + 42), 1.0f, 1.0f, 1.0f, 0.0f);
  r->drawThreeSlice(362, 363, 364, static_cast<float>(cx), static_cast<float>(my + 53), static_cast<float>(w - 80),
                    1.0f);
  // Flushes the panel, arrows and title bar so that the title text and the deleting tint land on
  // top of them. The buttons and the list's frame are drawn after the tint and keep their own
  // colours.
  r->render(g);
  tm->drawText(g, deleting ? 2091 : 2090, 6, cx, my + 48, 18);
  if (deleting && app)
    app->drawColourOverlay(g, 65, static_cast<int32_t>(0xFF4D0000u), 0, 0, getCanvasWidth(), getCanvasHeight());
  const int32_t flags = interactive ? 1 : 0;
  if (Button* backButton = getButton(2)) backButton->paint(r, bx, my + 42, flags);
  // The delete button is offered only when there is something to delete, and not while a slot is
  // already being picked for deletion.
  if (menuState == STATE_SLOTS && used > 0) {
    r->drawSprite(330, static_cast<float>(bx), static_cast<float>(my + 265), 1.0f, 1.0f, 1.0f, 0.0f);
    if (Button* del = getButton(2048)) del->paint(r, bx, my + 265, flags);
  }
  r->drawNineSlice(331, static_cast<float>(lx), static_cast<float>(my + 63), static_cast<float>(lw),
                   static_cast<float>(lh), 1.0f);
  const float lineWidth = r->getSpriteWidth(127);
  // The dividing line is stretched by a whole number of sprite widths, rounded down. The width
  // check avoids dividing by zero when the sprite has no width.
  const int32_t stretch = lineWidth > 0.0f ? static_cast<int32_t>(static_cast<float>(lw) / lineWidth) : 1;
  r->drawSprite(127, static_cast<float>(lx + lw / 2), static_cast<float>(my + 63 + lh - 59), 1.0f,
                static_cast<float>(stretch), 1.0f, 0.0f);
  r->render(g);
  // The hint follows the state first and the slot count second: deleting shows 3228 whatever the
  // count. Otherwise no used slots give 3225, all used give 3226, and a number between, such as 3
  // of 7, keeps 3227.
  int32_t body = 3227;
  if (deleting)
    body = 3228;
  else if (used == 0)
    body = 3225;
  else if (used == AppEngine::kSlotCount)
    body = 3226;
  tm->drawTextWrapped(g, 0, body, 4, half, cx, my + 230, 18);
  // The list is placed 8 inside its frame on both sides, since w - 104 is lw - 16, and this must
  // be done before slots->paint.
  slots->open(lx + 8, my + 70, w - 104, 120, interactive);
  // The arrow sprites were drawn above in either case; only an interactive list also gets page
  // arrows that can be used, at the same positions.
  if (back && interactive) slots->showPageArrow(-1, backX, arrowY);
  if (on && interactive) slots->showPageArrow(1, onX, arrowY);
  slots->paint(g);
  menuMatrix(false);
}

// ---- input

void SceneMenu::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  // Promotions get the event first. A press they take goes no further, so it cannot also start a
  // gesture in the base scene or pick a menu row beneath.
  if (handleBannerTouch(type, data) || handleTickerTouch(type, data)) return;
  Scene::handleEvent(type, data);
  if (menuState == STATE_LOADING) return;
  // A state asked for by setMenuStateAfterFade is entered here, on the first event to arrive once
  // the screen is black. pendingState is cleared before setMenuState so the switch happens once,
  // startFadeOut then brings the picture back, and the event itself is used up.
  if (app && app->isFadeFinished() && pendingState != 0) {
    const int32_t next = pendingState;
    pendingState = 0;
    setMenuState(next);
    app->startFadeOut();
    return;
  }
  // Input during a fade is dropped, so a second tap cannot begin another change of state while one
  // is under way.
  if (app && app->isFading()) return;
  if (getSharedMenuPage() != -1) {
    if (getSharedMenuPage() == 9)
      handleLanguageEvent(type, data);
    else
      handleSharedMenuEvent(type, data);
    // The handler may have closed the page. Setting the same state again runs its entry action,
    // which puts the menu beneath back in order.
    if (getSharedMenuPage() == -1) setMenuState(menuState);
    return;
  }
  switch (menuState) {
    case STATE_MAIN_MENU:
      handleMainMenuEvent(type, data);
      break;
    case STATE_DREAMS:
      if (isKeyEvent(type, data, 6)) setMenuState(STATE_MAIN_MENU);
      break;
    case STATE_SLOTS:
      handleSlotListEvent(type, data);
      break;
    case STATE_DELETE:
      handleDeleteSlotEvent(type, data);
      break;
    case STATE_CONFIRM_DELETE:
      if (isKeyEvent(type, data, 32)) {
        // Name and slot are read before the deletion and the name is held by a counted pointer, so
        // the tracker can still report them afterwards.
        midp::ReferenceCountedPointer<midp::String> name(app ? app->getCurrentSlotName() : nullptr);
        const int32_t slot = app ? app->getCurrentSlot() : 0;
        if (app) app->deleteSlot(slot);
        SpywareEventTracker::getInstance()->trackGameDeleted(slot, name.get());
        setMenuState(STATE_SLOTS);
      } else if (isKeyEvent(type, data, 64)) {
        setMenuState(STATE_DELETE);
      }
      break;
    case STATE_CONFIRM_REPLACE:
      // The unreadable game is discarded only on this answer, and before newGame, so that
      // answering no leaves the slot as it was.
      if (isKeyEvent(type, data, 32)) {
        if (app) {
          app->discardUnreadableCurrentSlot();
          app->newGame();
          app->clearCurrentSlotName();
        }
        setMenuStateAfterFade(STATE_MKZ_LOOKS);
      } else if (isKeyEvent(type, data, 64)) {
        ZLOG_INFO("menu: the unreadable game in slot %d is kept", app ? app->getCurrentSlot() : -1);
        setMenuState(STATE_SLOTS);
      }
      break;
    case STATE_MKZ_INTRO:
      if (isKeyEvent(type, data, 4)) setMenuState(STATE_MKZ_LOOKS);
      break;
    case STATE_MKZ_LOOKS:
      handleMKZEvent(type, data);
      break;
    case STATE_MKZ_WISH:
      handleMKZWishEvent(type, data);
      break;
    case STATE_MKZ_TRAITS:
      handleMKZTraitsEvent(type, data);
      break;
    case STATE_MKZ_NAME:
      handleMKZNameEvent(type, data);
      break;
    case STATE_CONFIRM_CANCEL:
      if (isKeyEvent(type, data, 32)) {
        if (app) app->setCurrentSlotName(nullptr);
        setMenuStateAfterFade(STATE_SLOTS);
      } else if (isKeyEvent(type, data, 66)) {
        setMenuState(STATE_MKZ_LOOKS);
      }
      break;
    case STATE_CONFIRM_FINISH:
      if (isKeyEvent(type, data, 32)) {
        SpywareEventTracker::getInstance()->trackZibCreated(false);
        if (app) {
          // The new game has to be started in the slot before the slot can be loaded, and both
          // come before the scene is left.
          app->startGameInCurrentSlot();
          app->loadCurrentSlot();
          ZLOG_INFO("menu: a new game started in slot %d and loaded", app->getCurrentSlot());
        }
        leaveToScene(2, -1);
      } else if (isKeyEvent(type, data, 66)) {
        setMenuState(STATE_MKZ_NAME);
      }
      break;
    case STATE_CONFIRM_DISCARD:
    case STATE_CONFIRM_KEEP:
      if (isKeyEvent(type, data, 64)) {
        setMenuState(STATE_MKZ_LOOKS);
      } else if (isKeyEvent(type, data, 32)) {
        if (app) {
          // menuState still names the question that was answered, since no state change has been
          // made yet. Discarding reloads the stored game over the edits and keeping saves them;
          // both then load the slot and go on to scene 2.
          if (menuState == STATE_CONFIRM_DISCARD)
            app->loadGame();
          else
            app->saveGame();
        }
        SpywareEventTracker::getInstance()->trackZibCreated(true);
        if (app) app->loadCurrentSlot();
        leaveToScene(2, -1);
      }
      break;
    case STATE_TELEMETRY:
      if (isKeyEvent(type, data, 32) || isKeyEvent(type, data, 64)) {
        // Either answer comes through here, so the key is tested again to store 1 for yes and 0
        // for no.
        if (app) app->setOption(AppEngine::OPTION_ANALYTICS, isKeyEvent(type, data, 32) ? 1 : 0);
        setMenuState(STATE_MAIN_MENU);
      }
      break;
    default:
      break;
  }
}

// Acts on the press, not the release, and only once the banner has slid fully in. Returning true
// tells handleEvent that the press is used up.
bool SceneMenu::handleBannerTouch(int32_t type, const midp::array<int32_t>& data) {
  if (type != EVENT_POINTER_PRESSED || menuState != STATE_MAIN_MENU || data.length < 3) return false;
  if (bannerFilter.getValue() <= 0.999f || !bannerImage || !bannerAddress || bannerAddress->length() == 0) return false;
  // The store may have moved on to another picture while the old one is still showing. A tap is
  // then ignored until updateBanner has swapped picture, address and id together.
  if (bannerImage.get() != MTXStoreManager::getInstance()->getBannerImage()) return false;
  // The picture sits in the bottom left corner. With a canvas height of 320 and an image 200 by
  // 50, presses with x below 200 and y above 270 count.
  if (data[1] >= bannerImage->getWidth() || data[2] <= getCanvasHeight() - bannerImage->getHeight()) return false;
  QZSpywareManager::getInstance()->logEventIntKey17(30011, bannerId);
  WebView::openExternalURL(bannerAddress.get());
  return true;
}

bool SceneMenu::handleTickerTouch(int32_t type, const midp::array<int32_t>& data) {
  if (type != EVENT_POINTER_PRESSED || menuState != STATE_MAIN_MENU || data.length < 3) return false;
  if (tickerFilter.getValue() <= 0.999f || !tickerMessage || !tickerAddress || tickerAddress->length() == 0)
    return false;
  // As with the banner, the message on show must still be the store's message at this index. The
  // touch area is then the top 20 points across the whole width.
  if (tickerMessage.get() != MTXStoreManager::getInstance()->getTickerMessage(tickerIndex)) return false;
  if (data[2] >= 20) return false;
  QZSpywareManager::getInstance()->logEventIntKey16(30012, tickerId);
  WebView::openExternalURL(tickerAddress.get());
  return true;
}

void SceneMenu::handleLanguageEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) {
    openSharedMenuPage(0);
    return;
  }
  if (!isSelection(type, data)) return;
  const int32_t index = data[2];
  midp::TextManager* tm = getTextManager();
  // Choosing the language already in use stops here, so the settings are not written and no change
  // is reported.
  if (!app || !tm || index < 0 || index == tm->getLanguageIndex()) return;
  app->setLanguage(index);
  app->saveSettings();
  SpywareEventTracker::getInstance()->trackLanguageChanged();
}

// The two buttons lead to the same items as rows 2076 and 3230, so a row and its button cannot
// come to behave differently. isTapUnderWay watches the same two bits.
void SceneMenu::handleMainMenuEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isSelection(type, data))
    dispatchMainMenuItem(data[2]);
  else if (isKeyEvent(type, data, 0x200000))
    dispatchMainMenuItem(2076);
  else if (isKeyEvent(type, data, 0x400000))
    dispatchMainMenuItem(3230);
}

// Items 2086 and 2087 open a shared page over the main menu without changing menuState, which is
// why closing the page leads back here. The music picker waits for a fade, while the slots and
// dreams are entered at once.
void SceneMenu::dispatchMainMenuItem(int32_t item) {
  switch (item) {
    case 2076:
      setMenuState(STATE_SLOTS);
      break;
    case 2085:
      setMenuState(STATE_DREAMS);
      break;
    case 2086:
      openSharedMenuPage(0);
      break;
    case 2087:
      openSharedMenuPage(3);
      break;
    case 3230:
      openStore();
      break;
    case 3237:
      setMenuStateAfterFade(STATE_MUSIC_PICKER);
      break;
    default:
      break;
  }
}

void SceneMenu::openStore() {
  MTXStoreManager::getInstance()->connectToStore(midletDisplay(app), midp::DLCHandler::getInstance());
}

void SceneMenu::handleSlotListEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) {
    setMenuState(STATE_MAIN_MENU);
  } else if (isKeyEvent(type, data, 2048)) {
    setMenuState(STATE_DELETE);
  } else if (isSelection(type, data) && data[2] >= 0 && app) {
    // The slot is selected first because the questions and actions that follow all concern the
    // current slot.
    app->selectSlot(data[2]);
    // Asked before isCurrentSlotUsed, because an unreadable slot counts as used and would
    // otherwise be loaded.
    if (app->isCurrentSlotUnreadable()) {
      setMenuState(STATE_CONFIRM_REPLACE);
    } else if (app->isCurrentSlotUsed()) {
      app->loadCurrentSlot();
      leaveToScene(2, -1);
    } else {
      app->newGame();
      app->clearCurrentSlotName();
      setMenuStateAfterFade(STATE_MKZ_LOOKS);
    }
  }
}

void SceneMenu::handleDeleteSlotEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) {
    setMenuState(STATE_SLOTS);
  } else if (isSelection(type, data) && data[2] >= 0 && app) {
    app->selectSlot(data[2]);
    // Tapping an empty row still selects that slot but asks nothing, and the player stays in the
    // delete list.
    if (app->isCurrentSlotUsed()) setMenuState(STATE_CONFIRM_DELETE);
  }
}

// ---- per frame

void SceneMenu::update(int32_t elapsedMs) {
  Scene::update(elapsedMs);
  timeInMenuState += elapsedMs;
  // While the loader thread may still be building the menu, nothing else is updated; the backdrop
  // and the pages wait until this state is left.
  if (menuState == STATE_LOADING) {
    updateLoading(elapsedMs);
    return;
  }
  updateBanner(elapsedMs);
  updateTicker(elapsedMs);
  updateBackdrop(elapsedMs);
  // While a shared page is open the state beneath gets no update of its own. The language page
  // needs none either, and a page that closes during its update re-enters the state, as in
  // handleEvent.
  if (getSharedMenuPage() != -1) {
    if (getSharedMenuPage() != 9) updateSharedMenu(elapsedMs);
    if (getSharedMenuPage() == -1) setMenuState(menuState);
    return;
  }
  switch (menuState) {
    case STATE_MAIN_MENU:
      updateMainMenu();
      break;
    case STATE_MUSIC_PICKER:
      updateMusicPicker();
      break;
    case STATE_SLOTS:
    case STATE_DELETE:
      updateSlotPreview(elapsedMs);
      break;
    case STATE_MKZ_LOOKS:
    case STATE_MKZ_WISH:
    case STATE_MKZ_TRAITS:
      updateMKZ(elapsedMs);
      break;
    case STATE_MKZ_NAME:
      // The stage holds still under the naming page's message.
      if (mkzPage != PAGE_NAME_MESSAGE) updateMKZ(elapsedMs);
      break;
    default:
      break;
  }
}

bool SceneMenu::isPromotionActive() const {
  return menuState == STATE_MAIN_MENU && getSharedMenuPage() == -1 && !(app && app->isFading());
}

void SceneMenu::updateBanner(int32_t elapsedMs) {
  MTXStoreManager* store = MTXStoreManager::getInstance();
  midp::Image* image = store->getBannerImage();
  const bool active = isPromotionActive();
  // A new picture is taken over only while the old one is out of sight. Until then the target
  // below is 0 because the pictures differ, so the old one slides out, is replaced, and the new
  // one slides in. A store with no picture clears the banner the same way.
  if (active && image != bannerImage.get() && bannerFilter.getValue() < 0.001f) {
    bannerImage = image;
    bannerAddress = store->getBannerURL();
    bannerId = store->getBannerId();
  }
  bannerFilter.setTarget(active && image && image == bannerImage.get() ? 1.0f : 0.0f);
  bannerFilter.update(elapsedMs);
}

void SceneMenu::updateTicker(int32_t elapsedMs) {
  MTXStoreManager* store = MTXStoreManager::getInstance();
  midp::String* message = store->getTickerMessage(tickerIndex);
  const bool active = isPromotionActive();
  // As with the banner, a new message waits until the old one is hidden; its address, id, width
  // and halves are all renewed together so that they belong to the same message.
  if (active && message != tickerMessage.get() && tickerFilter.getValue() < 0.01f) {
    tickerMessage = message;
    tickerAddress = store->getTickerURL(tickerIndex);
    tickerId = store->getTickerId(tickerIndex);
    tickerWidth = 0;
    tickerPieces[0] = tickerPieces[1] = nullptr;
    if (message) {
      const int32_t n = message->length();
      tickerPieces[0] = message->substring(0, n / 2);
      tickerPieces[1] = message->substring(n / 2, n);
      if (midp::TextManager* tm = getTextManager()) tickerWidth = tm->getStringWidth(message, 2);
    }
    tickerTime = 0;
    // Ten milliseconds for each point of width follow the 5000 of standing still: a width of 300
    // gives 8000 ms in all.
    tickerDuration = tickerWidth * 10 + 5000;
  } else if (!active && tickerFilter.getValue() < 0.01f) {
    // Once hidden away from the main menu, the clock is held at 0, so on return the message stands
    // still again before it scrolls.
    tickerTime = 0;
  } else {
    tickerTime += elapsedMs;
    if (tickerTime >= tickerDuration) {
      tickerFilter.reset(0.0f);
      // The index wraps round: with three messages, 2 is followed by 0. The count is checked first
      // because a remainder by zero is undefined.
      if (store->getTickerCount() > 0) tickerIndex = (tickerIndex + 1) % store->getTickerCount();
    }
  }
  tickerFilter.setTarget(active && message && message == tickerMessage.get() ? 1.0f : 0.0f);
  tickerFilter.update(elapsedMs);
}

void SceneMenu::updateBackdrop(int32_t elapsedMs) {
  // The backdrop plays at a third of real time, so 33 ms advance it by 11. The lower bound of 1
  // keeps it moving when a very short frame would divide to 0.
  if (backdropPlayer) backdropPlayer->update(std::max(1, elapsedMs / 3));
}

bool SceneMenu::usageQuestionPending() const {
  if (menuState == STATE_TELEMETRY) return getDialogPanel() && getDialogPanel()->getState() != 1;
  return menuState == STATE_MAIN_MENU && getSharedMenuPage() == -1 && app && !app->isTelemetryChoiceMade();
}

bool SceneMenu::isTapUnderWay() const {
  if (getGestureState() != 0) return true;  // a finger is down
  for (int32_t bit : {0x200000, 0x400000})
    if (const Button* b = getButton(bit); b && b->getState() != Button::STATE_IDLE) return true;
  return menuPanel && menuPanel->getSelectState() != 0;
}

// Reached only with no shared page open, since update returns earlier for those, so the question
// cannot come up over a page.
void SceneMenu::updateMainMenu() {
  // A tap begun on the menu goes to what it came down on: the question waits for the
  // finger to lift and the tapped button or row to finish, and a tap that leaves the
  // main menu leaves the question for the next return.
  if (timeInMenuState > kTelemetryDelayMs && app && !app->isTelemetryChoiceMade() && !isTapUnderWay())
    setMenuState(STATE_TELEMETRY);
}

void SceneMenu::openMusicPicker() {
  if (midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance()) runtime->onMediaEvent(3);
  if (MediaPicker* picker = app ? app->getMediaPicker() : nullptr) picker->show(midletDisplay(app));
}

// While the picker is up, something other than the app is the current displayable. The app being
// current again is taken as the sign that the picker has closed; the main menu is then entered
// before the black is faded away.
void SceneMenu::updateMusicPicker() {
  midp::Display* display = midletDisplay(app);
  if (display && display->getCurrent() == app) {
    setMenuState(STATE_MAIN_MENU);
    app->startFadeOut();
  }
}

void SceneMenu::updateSlotPreview(int32_t elapsedMs) {
  if (slotPreview) slotPreview->update(elapsedMs);
}
