// The day's work around the player: the reminders on the HUD's ticker before and at the
// start of a shift.
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"

void SceneGame::updateWorkTickers() {
  ZibState* sim = getSimulation();
  if (!sim || !sim->isLoaded()) return;
  if (isActiveZibAtWork()) {
    clearWorkTickers();
    return;
  }
  const int32_t status = sim->getWorkStatusNow(0);
  if (isTickerRunning()) return;
  if (status & 1)
    showTicker(2729, -1);
  else if (status & 2)
    showTicker(2730, -1);
}
