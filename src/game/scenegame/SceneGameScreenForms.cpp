// Least forms of the screens the state machine calls: careers and story dialogs, the
// mini-games, the shop and the camera sequences' pictures. Each does the least its caller needs (the
// state changes and dialogs) and records the request; the files that bring a screen
// replace its functions here.
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/InfoPanel.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kQuitTitleFallback = 2452;
}  // namespace

// ---- careers and story dialogs
void SceneGame::offerCareer(int32_t career, int32_t level, bool /*checkRequirements*/) {
  setOfferedCareer(career, level);
  setState(STATE_CAREER_OFFER);
}

void SceneGame::showPromotionRequirements(int32_t career, int32_t level) {
  setOfferedCareer(career, level);
  Scene::showMessageCentered(-1, 2720);
  setState(STATE_PROMOTION_NEEDS);
}

void SceneGame::confirmQuitCareer() {
  ZibState* sim = getSimulation();
  const int32_t career = sim ? sim->getCareer(0) : -1;
  showConfirm(2806,
              career >= 0 ? sim->getCareerLevelNameId(career, sim->getCareerLevel(0)) : kQuitTitleFallback);
  setState(STATE_QUIT_JOB);
}

void SceneGame::refreshPlayerVehicle() { record("refreshVehicle", 0, 0, 0); }

void SceneGame::startEventDialog(int32_t event, int32_t person) {
  storyEvent = event;
  storyPerson = person;
  storyQuest = -1;
  setState(STATE_STORY);
  showEventDialogStep(0);
}

void SceneGame::startQuestDialog(int32_t quest, int32_t giver) {
  storyEvent = -1;
  storyQuest = quest;
  storyPerson = giver;
  setState(STATE_STORY);
  showEventDialogStep(2);
}

void SceneGame::showEventDialogStep(int32_t step) {
  storyStep = step;
  ZibState* sim = getSimulation();
  const int32_t title = storyPerson >= 0 && sim ? sim->getZibNameId(storyPerson) : 2932;
  switch (step) {
    case 0:
      Scene::showConfirm(sim && storyEvent >= 0 ? sim->getEventTextId(storyEvent) : -1, title);
      break;
    case 1:
      Scene::showMessage(sim && storyEvent >= 0 ? sim->getEventOutcomeTextId(storyEvent, storyOutcome) : -1,
                         title);
      break;
    case 2:
      Scene::showMessage(sim && storyQuest >= 0 ? sim->getQuestNameId(storyQuest) : -1, title);
      break;
    case 3:
      Scene::showMessage(sim && storyQuest >= 0 ? sim->getQuestTextId(storyQuest) : -1, title);
      break;
    default:
      setState(STATE_PLAY);
      break;
  }
}


// ---- action menu and its queue
int32_t SceneGame::firstQueuedPlayerAction() const {
  if (!playerZib) return 0;
  const int32_t queued = playerZib->getQueuedAction();
  return queued != 0 ? queued : playerZib->getCurrentAction();
}

// ---- mini-games
void SceneGame::paintMiniGameFrame(midp::Graphics* /*g*/) {}
void SceneGame::paintMiniGameKind(midp::Graphics* g) {
  if (miniGameKind == MINI_GAME_COOKING) paintCooking(g);
}
// ---- shop
void SceneGame::paintShop(midp::Graphics* g) { paintPlayView(g); }
void SceneGame::paintShopReceipt(midp::Graphics* /*g*/) {}
// ---- camera sequences
void SceneGame::paintCameraSequence(midp::Graphics* g) { paintPlayView(g); }
