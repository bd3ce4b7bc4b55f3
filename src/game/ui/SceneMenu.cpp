#include "game/ui/SceneMenu.h"

#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

SceneMenu::SceneMenu(AppEngine* a) : Scene(a) {}

midp::Class* SceneMenu::getClass() { return new midp::NamedClass("SceneMenu"); }

void SceneMenu::start(int32_t param) {
  startParam = param;
  initSharedMenus();
  if (app) app->loadResourceGroupFully(kLoadingScreenGroup);
  ZLOG_INFO("menu scene started (param %d)", param);
}

void SceneMenu::end(int32_t nextSceneId, int32_t /*param*/) {
  ZLOG_INFO("menu scene ended (next %d)", nextSceneId);
}

void SceneMenu::update(int32_t elapsedMs) {
  Scene::update(elapsedMs);
  updateLoadingScreen(elapsedMs, 100);
}

void SceneMenu::paint(midp::Graphics* g) {
  beginPaint();
  paintLoadingScreen(g);
  endPaint(g);
}
