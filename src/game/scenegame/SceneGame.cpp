#include "game/scenegame/SceneGame.h"

#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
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

void SceneGame::checkWorkAttendance(int32_t oldTime, int32_t newTime) {
  ZibState* sim = getSimulation();
  if (!sim || sim->getCareer(0) < 0 || isActiveZibAtWork()) return;
  int32_t status = sim->getWorkStatus(0, oldTime);
  for (int32_t t = oldTime; t < newTime; ++t) {
    int32_t next = sim->getWorkStatus(0, t + 1);
    if ((status & 2) && (next & 4)) {
      sim->addWorkStrike();
      bool fired = sim->getCareer(0) < 0;
      showMessage(fired ? 2734 : 2732, fired ? 2733 : 2731);
      return;
    }
    status = next;
  }
}

bool SceneGame::isCompactScreen() {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (!screen) return false;
  const int32_t w = screen->getScreenWidth();
  return w == 400 || w == 320;
}
