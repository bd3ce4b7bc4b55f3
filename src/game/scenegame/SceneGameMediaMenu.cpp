// The media menu (the HUD's menu button and the mini-games' pause): a panel listing the
// music picker where the platform has one, options, help, save and save-and-quit; the two
// save confirmations; and the music picker, after which the panel comes back.
#include "bridges/MediaPicker.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/MenuPanel.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "runtime/Display.h"

namespace {
constexpr int32_t kMediaListHeader = 5, kMediaListItems = 5;

midp::Display* displayOf(AppEngine* a) {
  return a && a->getMIDlet() ? midp::Display::getDisplay(a->getMIDlet()) : nullptr;
}
}  // namespace

void SceneGame::openMediaMenu(int32_t kind) {
  mediaMenuKind = kind;
  switch (kind) {
    case 0:
      // Listed afresh at each opening: the picker entry follows the platform.
      if (mediaMenuList.length == 0) mediaMenuList = midp::array<int32_t>(kMediaListHeader + kMediaListItems);
      AppEngine::initSelectionList(mediaMenuList, 2094);
      if (MediaPicker::isSupported()) AppEngine::selectionListAdd(mediaMenuList, 3237);
      for (int32_t item : {2086, 2087, 2095, 2097}) AppEngine::selectionListAdd(mediaMenuList, item);
      if (!mediaPanel) {
        mediaPanel = new MenuPanel();
        addWidget(mediaPanel.get());
      }
      mediaPanel->open(mediaMenuList, true);
      break;
    case 1:
      Scene::showConfirm(2096, 2094);
      break;
    case 2:
      Scene::showConfirm(2098, 2094);
      break;
    case 3:
      if (!musicPicker) musicPicker = new MediaPicker();
      musicPicker->show(displayOf(getApp()));
      break;
    default:
      ZLOG_WARN("SceneGame: invalid state (media menu kind %d)", kind);
      break;
  }
}

void SceneGame::confirmMediaSave() {
  if (mediaMenuKind == 2) {
    saveAndQuit();
    return;
  }
  if (AppEngine* a = getApp()) {
    a->saveSettings();
    if (!a->saveGame()) ZLOG_WARN("SceneGame: the game could not be saved");
  }
  closeMediaMenu();
}

void SceneGame::updateMusicPicker() {
  if (mediaMenuKind != 3 || !musicPicker) return;
  midp::Display* display = displayOf(getApp());
  const bool shown = display ? display->getCurrent() == musicPicker.get() : musicPicker->isPlaying();
  if (shown) return;
  openMediaMenu(0);
  if (closeMediaWithPicker) closeMediaMenu();
}

void SceneGame::paintMediaMenu(midp::Graphics* g) {
  if (mediaMenuKind == 3) return;
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  if (getSharedMenuPage() >= 0) {
    paintSharedMenu(g);
  } else if (mediaMenuKind == 0) {
    if (mediaPanel) mediaPanel->paint(g, false, true);
  } else {
    paintDialog(g);
  }
}

void SceneGame::closeMediaMenu() {
  mediaMenuOpen = false;
  // The panel's soft keys go with it: a later soft-key press means nothing in play.
  if (AppEngine* a = getApp()) a->setSoftKeyPair(0, 0);
}
