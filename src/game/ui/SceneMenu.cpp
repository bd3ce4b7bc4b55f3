#include "game/ui/SceneMenu.h"

#include "game/life/ZibState.h"
#include "game/ui/ModelPreview.h"
#include "host/foundation/Log.h"
#include "host/uikit/Application.h"
#include "platform/engine/AppEngine.h"

SceneMenu::SceneMenu(AppEngine* a) : Scene(a) {}

SceneMenu::~SceneMenu() = default;

ModelPreview* SceneMenu::getSlotPreview() {
  if (!slotPreview) {
    slotPreview = new ModelPreview();
    slotPreview->setOwner(this);
  }
  return slotPreview.get();
}

midp::Class* SceneMenu::getClass() { return new midp::NamedClass("SceneMenu"); }

void SceneMenu::start(int32_t param) {
  startParam = param;
  initSharedMenus();
  if (app) app->loadResourceGroupFully(kLoadingScreenGroup);
  ZLOG_INFO("menu scene started (param %d)", param);
  // No game starts on empty tables: the loading screen shows why, then the program ends.
  if (zibState && !zibState->isLoaded()) {
    gameDataError = true;
    ZLOG_ERROR("zibs: the game cannot start: %s", zibState->getLoadError().c_str());
    setLoadingError(zibState->getLoadError().c_str());
  }
}

void SceneMenu::end(int32_t nextSceneId, int32_t /*param*/) {
  ZLOG_INFO("menu scene ended (next %d)", nextSceneId);
}

void SceneMenu::update(int32_t elapsedMs) {
  Scene::update(elapsedMs);
  updateLoadingScreen(elapsedMs, gameDataError ? 0 : 100);
}

void SceneMenu::paint(midp::Graphics* g) {
  beginPaint();
  paintLoadingScreen(g);
  endPaint(g);
  // The error stays on screen for a few frames before the program ends with status 1.
  if (gameDataError && ++errorFrames == kErrorFrames)
    if (host::uikit::Application* application = host::uikit::Application::shared())
      application->exitProcess(1);
}
