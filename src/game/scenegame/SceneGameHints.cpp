// One-shot hints, the popups that wait for their turn, and the tutorial's offer and first
// steps. Hint bits live in the game slot, so a hint shows once per game.
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/DialogPanel.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {

struct HintRow {
  int32_t id, title, body;
};

constexpr HintRow kHints[] = {
    {0, 2128, 2129},  {1, 2134, 2135},  {2, 3207, 3208},  {5, 2136, 2137},  {6, 2138, 2139},  {7, 2140, 2141},
    {8, 2142, 2143},  {9, 2590, 2144},  {10, 2604, 2148}, {11, 2597, 2145}, {13, 2494, 2152}, {14, 2490, 2149},
    {15, 2493, 2150}, {16, 2494, 2151}, {17, 2499, 2153}, {18, 2498, 2154}, {19, 2500, 2155}, {20, 2501, 3093},
    {21, 3098, 3095}, {22, 3099, 3094}, {23, 3100, 3097}, {24, 3101, 3096}, {25, 3209, 3210}, {26, 3209, 3211},
    {27, 3209, 3212}, {28, 3209, 3213}, {29, 3217, 3218}, {30, 3219, 3220}, {32, 3209, 3214}, {33, 2156, 2157},
    {34, 2156, 2158}, {35, 2130, 2131},
};

// The cooking goals whose offer first teaches cooking (hint 30).
constexpr int32_t kCookingGoals[] = {1, 7, 26, 27, 29, 30};

}  // namespace

SceneGame::HintTexts SceneGame::getHintTexts(int32_t hint) {
  for (const HintRow& row : kHints)
    if (row.id == hint) return {row.title, row.body};
  return {kHints[0].title, kHints[0].body};
}

bool SceneGame::teachesCooking(int32_t goal) {
  for (int32_t cooking : kCookingGoals)
    if (goal == cooking) return true;
  return false;
}

void SceneGame::queueHintOnce(int32_t hint) {
  AppEngine* a = getApp();
  if (!a || hint < 0 || hint >= 64 || a->isHintShown(hint)) return;
  // The bit is set even with hints off: a hint skipped then never shows later.
  a->setHintShown(hint);
  if (!a->areHintsEnabled()) return;
  const HintTexts texts = getHintTexts(hint);
  hintTitle = texts.title;
  hintBody = texts.body;
  hintPending = true;
}

bool SceneGame::showNextPopup() {
  ZibState* sim = getSimulation();
  AppEngine* a = getApp();
  if (hintPending) {
    hintPending = false;
    closeActionMenuIfOpen();
    ZLOG_INFO("SceneGame: hint %d titled %d", hintBody, hintTitle);
    showInfo(hintBody, hintTitle);
    popupShowing = true;
    if (sim) sim->startUpdateHold();
    return true;
  }
  // The tutorial keeps its own state while it runs: a card that would close into play (a
  // dream the simulation offers, a story, an item, a stage reached) waits for its end, or
  // the tutorial would be left half done with half the HUD hidden.
  if (gameState == STATE_TUTORIAL) return false;
  if (questDialogPending) {
    questDialogPending = false;
    storyEvent = -1;
    setState(STATE_STORY);
    showEventDialogStep(3);
    return true;
  }
  if (popupItem != -1) {
    setState(STATE_ITEM_RECEIVED);
    return true;
  }
  if (!sim) return false;
  if (sim->takeLifetimeWishDone()) {
    showMessageThen(2915, 2907, 8);
    return true;
  }
  if (dreamRewardPending) {
    dreamRewardPending = false;
    if (a) a->setAllDreamsRewardGiven();
    showMessageThen(2901, 2848, 0);
    return true;
  }
  if (sim->checkProgressStageUp()) {
    showMessageThen(2902, 2903, 0);
    return true;
  }
  const int32_t upgradeHint = sim->getHouseUpgradeHint();
  if (upgradeHint != -1) {
    showMessageThen(upgradeHint, 2886, 0);
    return true;
  }
  if (dreamPending) {
    dreamPending = false;
    const int32_t goal = sim->getOfferedWish();
    if (goal != -1) {
      if (teachesCooking(goal)) queueHint(30);
      offerDream(goal);
      return true;
    }
  }
  if (isHouseMap() && houseHintTimer <= 0 && a && !a->isHintShown(24)) {
    queueHint(24);
    return true;
  }
  if (sim->getCareer(0) >= 0 || (a && a->isHintShown(23)) || sim->getTime() < 1981) return false;
  queueHint(23);
  return true;
}

void SceneGame::acknowledgePopup() {
  popupShowing = false;
  // A place still to choose: its hint, which waited behind this one, comes now (shown by
  // the page's update before another tap is taken).
  if (gameState == STATE_MENU_PAGE) queueChooseWhereHint();
  // The not-enough-money hint covered a page's own dialog: the page shows it again.
  DialogPanel* d = getDialogPanel();
  if (!d || d->getTitleId() != 3217) return;
  if (gameState == STATE_MENU_PAGE)
    setMenuPage(menuPage);
  else if (gameState == STATE_SHOP)
    setShopPage(shopPage);
}

void SceneGame::declineTutorial() {
  AppEngine* a = getApp();
  if (a) a->setTutorialDone(true);
  tutorialRunning = false;
  if (ZibState* sim = getSimulation()) {
    for (int32_t need = 0; need < sim->getNeedCount(); ++need) sim->setNeed(need, (need == 1 ? 100 : 75) << 16);
  }
  setState(STATE_PLAY);
  queueHint(35);
}
