// The end of a camera sequence: the pictures' resource groups go, and each kind leads on
// (the main menu, the woohoo's game time and daily limit, the top-level home's goal, or
// back to play).
#include "bridges/SpywareEventTracker.h"
#include "game/life/LifeRules.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kSequenceGroupsAll = 0xFF800;
constexpr int32_t kSequenceGroupsKeepTown = 0xEF800;  // the house-upgrade group stays on the town map
constexpr int32_t kWoohooMinutes = 30;
constexpr int32_t kWoohooLimitBody = 2920, kWoohooNoticeTitle = 2916,
                  kWoohooFollowUp = 7;  // 7 plays sequence 0
}  // namespace

void SceneGame::endCameraSequence() {
  AppEngine* app = getApp();
  if (app) app->unloadResourceGroup(isMacroMap() ? kSequenceGroupsKeepTown : kSequenceGroupsAll, -1);
  const int32_t kind = sequenceKind;
  sequenceKind = -1;
  sequenceStep = 0;
  ZibState* sim = getSimulation();
  switch (kind) {
    case 0:
      if (app) app->requestSceneChange(1, -1);
      return;
    case 3:
      pendingMinutes = kWoohooMinutes;
      if (sim && sim->recordWoohoo()) {
        trackNamedEvent("woohoo");
        setState(STATE_PLAY);
        showNotice(kWoohooLimitBody);
        openMessageBox(kWoohooLimitBody, kWoohooNoticeTitle, kWoohooFollowUp);
        return;
      }
      break;
    case 5: {
      ZibWorld* world = mapWorld();
      if (world && world->isHomeMaxLevel() && sim) completeMiniGameGoal(life::GOAL_MATERIALISTIC_HOUSE);
      break;
    }
    default:
      break;
  }
  setState(STATE_PLAY);
}
