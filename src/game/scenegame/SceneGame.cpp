#include "game/scenegame/SceneGame.h"

#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

SceneGame::SceneGame(AppEngine* a) : Scene(a) {}

midp::Class* SceneGame::getClass() { return new midp::NamedClass("SceneGame"); }

ZibState* SceneGame::getSimulation() const {
  if (simulation) return simulation;
  return getApp() ? getApp()->getZibState() : nullptr;
}

bool SceneGame::isActiveZibAtWork() const {
  return activeZib && activeZib->getCurrentAction() == life::ACTION_GOTOWORK;
}

int32_t SceneGame::drawIconTextRow(midp::Graphics* g, int32_t x, int32_t y, int32_t /*width*/,
                                   int32_t /*height*/) {
  // The row's text needs the simulation's value; until the scene's panels exist it shows
  // the icon alone.
  if (g)
    if (UiRenderer* r = getUiRenderer()) {
      r->drawSprite(40, static_cast<float>(x + 10), static_cast<float>(y + 14), 1.0f, 1.0f, 1.0f, 0.0f);
      r->render(g);
    }
  return 31;
}

int32_t SceneGame::drawItemCountRow(midp::Graphics* /*g*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                                    int32_t /*height*/) {
  // The selected item comes with the scene's item screens.
  return 40;
}

bool SceneGame::isCompactScreen() {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (!screen) return false;
  const int32_t w = screen->getScreenWidth();
  return w == 400 || w == 320;
}
