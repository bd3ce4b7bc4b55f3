// The end of a camera sequence: the pictures' resource groups go, and each kind leads on
// (the main menu, the woohoo's game time and daily limit, the top-level home's goal, or
// back to play); and the picture with its caption shown while a sequence holds.
#include "bridges/SpywareEventTracker.h"
#include "game/life/LifeRules.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr int32_t kSequenceGroupsAll = 0xFF800;
constexpr int32_t kSequenceGroupsKeepTown = 0xEF800;  // the house-upgrade group stays on the town map
constexpr int32_t kWoohooMinutes = 30;
constexpr int32_t kWoohooLimitBody = 2920;
}  // namespace

void SceneGame::endCameraSequence() {
  AppEngine* app = getApp();
  if (app) app->unloadResourceGroup(isMacroMap() ? kSequenceGroupsKeepTown : kSequenceGroupsAll, -1);
  const int32_t kind = sequenceKind;
  ZLOG_INFO("SceneGame: camera sequence %d ended", kind);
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
        // The notice's acknowledgement plays sequence 0.
        trackNamedEvent("woohoo");
        showNotice(kWoohooLimitBody);
        setCameraSequenceStep(2);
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

// ---- the picture and its caption ----------------------------------------------------

namespace {
// The picture sprite of each sequence kind.
constexpr int32_t kSequencePicture[9] = {1, 9, 7, 17, 15, 5, 3, 13, 11};
constexpr int32_t kCaptionText = 2904, kCaptionFont = 3, kCaptionPanel = 340;
}  // namespace

int32_t SceneGame::getSequencePicture(int32_t kind) {
  return kind >= 0 && kind <= 8 ? kSequencePicture[kind] : -1;
}

void SceneGame::paintCameraSequence(midp::Graphics* g) {
  const int32_t picture = getSequencePicture(sequenceKind);
  if (picture >= 0) paintSequencePicture(g, picture);
}

void SceneGame::paintSequencePicture(midp::Graphics* g, int32_t sprite) {
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (!r) return;
  const int32_t W = getCanvasWidth(), H = getCanvasHeight();
  const midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  const float extra = screen && screen->isHighResolution() ? 30.0f * screen->getScale() : 0.0f;
  const int32_t w = static_cast<int32_t>(static_cast<float>(tm ? tm->getTextWidth(kCaptionText, kCaptionFont) : 0) + extra);
  const int32_t h = (tm ? tm->getFontHeight(kCaptionFont) : 16) + 10;
  const int32_t y = H - 5 - h;
  r->drawSprite(sprite, static_cast<float>(W / 2), static_cast<float>(H / 2), 1, 1, 1, 0);
  r->drawNineSlice(kCaptionPanel, 6, static_cast<float>(y), static_cast<float>(w + 20), static_cast<float>(h), 1);
  r->render(g);
  if (tm && g) tm->drawText(g, kCaptionText, kCaptionFont, 16, y + 5, 0);
}
