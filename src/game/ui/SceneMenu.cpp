#include "game/ui/SceneMenu.h"

#include "host/foundation/Log.h"

SceneMenu::SceneMenu(AppEngine* a) : Scene(a) {}

midp::Class* SceneMenu::getClass() { return new midp::NamedClass("SceneMenu"); }

void SceneMenu::start(int32_t param) {
  startParam = param;
  ZLOG_INFO("menu scene started (param %d)", param);
}

void SceneMenu::end(int32_t nextSceneId, int32_t /*param*/) {
  ZLOG_INFO("menu scene ended (next %d)", nextSceneId);
}

// Nothing to show yet: the menu's screens draw themselves once they exist.
void SceneMenu::paint(midp::Graphics* /*g*/) {}
