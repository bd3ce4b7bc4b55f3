// The mini-games' shared part: starting one, the mini-game state machine with its entry
// actions (results, goals, skill progress, music, camera), the per-frame driver, input
// routing and the music objects' count. Cooking and repairing have files of their own.
#include "bridges/SpywareEventTracker.h"
#include "game/assets/BGMusic.h"
#include "game/assets/ModelManager.h"
#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
// Indexed by the mini-game kind, 0 to 2; kindTitle falls back to the first title for other kinds.
constexpr int32_t kFirstMessageTitle[] = {2576, 2590, 2597};
// Has one entry more than there are titles: the lookup uses index 3 for kinds outside 0 to 3.
constexpr int32_t kHintByKind[] = {5, 6, 7, 8};
constexpr int32_t kBodyFailure = 2870, kBodyCancelled = 2871;
constexpr int32_t kBodySkillSame = 2872, kBodySkillRank = 2873, kBodySkillTop = 2874;
constexpr int32_t kPatternTopRank = 2909, kBodyAccident = 2921;
constexpr int32_t kSoundSuccess = 76;
constexpr int32_t kActionIdleMiniGameFail = 11;
constexpr int32_t kTopRank = 5;
constexpr int32_t kRuntimeTextSlot = -11;
constexpr int32_t kFollowUpSequence4 = 10;

int32_t kindTitle(int32_t kind) { return kind >= 0 && kind <= 2 ? kFirstMessageTitle[kind] : 2576; }
}  // namespace

// A source set in objectModelSource takes precedence over the model manager. The result is null
// when there is no manager, so callers have to cope with no model.
midp::Node* SceneGame::takeObjectModel(int32_t id) {
  if (objectModelSource) return objectModelSource(id);
  midp::ModelManager* mm = midp::ModelManager::getInstance();
  return mm ? mm->getObjectModel(id, false) : nullptr;
}

// Resets the shared fields, enters the intro and runs the setup of the chosen kind. A game with
// nothing to play is ended through the regular cancelled state, so cleanup, message and camera are
// handled as for a cancel by the player.
void SceneGame::startMiniGame(int32_t kind, MapObject* object) {
  record("miniGame", kind, object ? object->getType() : -1, 0);
  // These are cleared before the setup calls, so nothing carries over from the last game. The
  // ambient test at the end sees a value only if one has been set since.
  miniGameTimeLimit = 0;
  miniGameHint = -1;
  miniGameAmbient = -1;
  closeActionMenuIfOpen();
  ZibState* sim = getSimulation();
  if (sim) sim->startUpdateHold();
  miniGameTarget = object;
  miniGameKind = kind;
  miniGameName.clear();
  if (kind == MINI_GAME_REPAIRING)
    miniGameName = "repairing";
  else if (kind == MINI_GAME_FISHING)
    miniGameName = "fishing";
  else if (kind == MINI_GAME_COOKING)
    miniGameName = "cooking";
  SpywareEventTracker::getInstance()->trackEvent249(miniGameName);
  setState(STATE_MINI_GAME);
  setMiniGameState(MG_INTRO);
  miniGameElapsed = 0;
  bool playable = true;
  switch (kind) {
    case MINI_GAME_COOKING:
      setupCooking();
      // Playability can only be judged after the setup: cooking needs at least one pan place and
      // repairing needs its model. Fishing has no such test.
      playable = panCount > 0;
      break;
    case MINI_GAME_REPAIRING:
      setupRepairing();
      playable = repairModel.get() != nullptr;
      break;
    case MINI_GAME_FISHING:
      setupFishing();
      break;
    default:
      break;
  }
  // Set before the playability test, but entering MG_CANCELLED puts it back to 0, so a game that
  // could not start costs no time.
  pendingMinutes = kind >= 0 && kind <= 2 ? 20 : 0;
  if (!playable) {
    // A stove without pan places or no repair puzzle: nothing to play, nothing charged.
    ZLOG_WARN("SceneGame: %s has nothing to play, cancelled", miniGameName.c_str());
    setMiniGameState(MG_CANCELLED);
    return;
  }
  AppEngine* a = getApp();
  midp::BGMusic* music = a ? a->getBGMusic() : nullptr;
  if (music) {
    if (kind == MINI_GAME_FISHING) {
      // Fishing starts its track only when music is not already enabled; the other kinds switch
      // the track in any case.
      if (!music->isMusicEnabled()) music->play(3, 3);
    } else {
      music->play(2, 2);
    }
  }
  if (miniGameAmbient >= 0 && a) ambientCountdown = a->randomRange(ambientRange[0], ambientRange[1]);
}

void SceneGame::setMiniGameState(int32_t state) {
  // The state is stored before its entry action runs, so that code already sees the new value.
  // States from 13 on are only stored: they have no entry action and are not logged.
  miniGameState = state;
  if (state >= 13) return;
  if (state >= MG_SUCCESS && state <= MG_CANCELLED)
    ZLOG_INFO("SceneGame: the %s game ends: %s", miniGameName.c_str(),
              state == MG_SUCCESS ? "success" : state == MG_FAILURE ? "failure" : "cancelled");
  enterMiniGameState(state);
}

// Runs what each state needs once on entry. The three endings share a pattern: report the result,
// return to STATE_PLAY before a message is shown, show the player again and let the camera leave.
void SceneGame::enterMiniGameState(int32_t state) {
  ZibState* sim = getSimulation();
  SpywareEventTracker* tracker = SpywareEventTracker::getInstance();
  AppEngine* a = getApp();
  const int32_t title = kindTitle(miniGameKind);
  switch (state) {
    case MG_INTRO:
      setCameraFocus(nullptr);
      setCameraMode(CAMERA_MINI_GAME);
      break;
    case MG_PLAYING:
      // Kinds outside 0 to 3 use the last hint, which keeps the index inside the table.
      queueHint(kHintByKind[miniGameKind >= 0 && miniGameKind <= 3 ? miniGameKind : 3]);
      setCameraMode(CAMERA_FISHING_OUTRO);
      break;
    case MG_SUCCESS: {
      tracker->trackMiniGameResult(miniGameName, true, "success");
      playSound(kSoundSuccess);
      setState(STATE_PLAY);
      runMusicEndRule();
      if (miniGameKind == MINI_GAME_COOKING) {
        raiseMiniGameSkill(0);
        if (sim) {
          completeMiniGameGoal(life::GOAL_COOKSOMETHING);
          // A specific dish counts on top of the general goal: recipe 9 completes
          // GOAL_COOKSOMETHING and GOAL_COOKMINISTRONE.
          switch (sim->getLastRecipe()) {
            case 9:
              completeMiniGameGoal(life::GOAL_COOKMINISTRONE);
              break;
            case 6:
              completeMiniGameGoal(life::GOAL_COOKSTEAK);
              break;
            case 0:
              completeMiniGameGoal(life::GOAL_COOKCHEESETOAST);
              break;
            default:
              break;
          }
        }
      } else if (miniGameKind == MINI_GAME_REPAIRING) {
        raiseMiniGameSkill(2);
        if (sim) completeMiniGameGoal(life::GOAL_REPAIRSOMETHING);
        // Only success clears the broken state; after a failure or a cancel the object is left as
        // it was.
        if (miniGameTarget) miniGameTarget->clearBroken();
        cleanupRepairing();
      } else if (miniGameKind == MINI_GAME_FISHING) {
        raiseMiniGameSkill(1);
        if (miniGameTarget) miniGameTarget->show();
        completeMiniGameGoal(life::GOAL_CATCHAFISH);
        if (fishKind == 31) completeMiniGameGoal(life::GOAL_CATCHATROUT);
        if (fishKind == 32) completeMiniGameGoal(life::GOAL_CATCHASALMON);
        if (fishKind == 29) completeMiniGameGoal(life::GOAL_CATCHACATFISH);
        if (sim) {
          // The fish is added before the count is compared, so the text reflects the new total:
          // with a maximum of 10 and 9 owned, the count becomes 10 and text 2818 is chosen.
          // Without a world the maximum is -1 and the text is 2817.
          sim->addItems(fishKind, 1);
          ZibWorld* w = mapWorld();
          const int32_t max = w ? w->getItemMaxCount(fishKind) : -1;
          const int32_t body = sim->getItemCount(fishKind) == max ? 2818 : 2817;
          record("itemPopup", fishKind, 1, body);
          setItemPopup(fishKind, 1, kindTitle(MINI_GAME_FISHING), body);  // shown once play resumes
        }
      }
      showPlayerAgain();
      setCameraMode(CAMERA_LEAVE_MINI_GAME);
      completeFirstTryGoal();
      break;
    }
    case MG_FAILURE: {
      tracker->trackMiniGameResult(miniGameName, false, "fail");
      if (miniGameKind == MINI_GAME_REPAIRING) cleanupRepairing();
      if (miniGameKind == MINI_GAME_FISHING) {
        cleanupFishing();
        if (miniGameTarget) miniGameTarget->show();
      }
      // The draw is made only for a failed repair; if randomPercent yields 0 to 99, that is five
      // cases in a hundred. This branch replaces the usual failure message.
      if (miniGameKind == MINI_GAME_REPAIRING && a && a->randomPercent() < 5) {
        // The accident: the notice's follow-up plays sequence 0, which ends the scene.
        trackNamedEvent("repair");
        setState(STATE_PLAY);
        showNotice(kBodyAccident);
      } else {
        if (playerZib) {
          // The running action is finished first, then the failure idle is requested in its place.
          playerZib->finishAction();
          playerZib->requestAction(kActionIdleMiniGameFail, nullptr, 0, 0);
        }
        setState(STATE_PLAY);
        showMessage(kBodyFailure, title);
        runMusicEndRule();
        completeFirstTryGoal();
      }
      showPlayerAgain();
      setCameraMode(CAMERA_LEAVE_MINI_GAME);
      break;
    }
    case MG_CANCELLED:
      tracker->trackMiniGameResult(miniGameName, false, "cancel");
      if (miniGameKind == MINI_GAME_COOKING) cleanupCooking();
      if (miniGameKind == MINI_GAME_REPAIRING) cleanupRepairing();
      if (miniGameKind == MINI_GAME_FISHING) {
        cleanupFishing();
        if (miniGameTarget) miniGameTarget->show();
      }
      // A cancelled game takes no time; success and failure leave the minutes as startMiniGame set
      // them.
      pendingMinutes = 0;
      if (playerZib) playerZib->finishAction();
      setState(STATE_PLAY);
      showMessage(kBodyCancelled, title);
      runMusicEndRule();
      showPlayerAgain();
      setCameraMode(CAMERA_LEAVE_MINI_GAME);
      completeFirstTryGoal();
      break;
    case MG_COOK_TIME_UP:
      stateTime = 0;
      break;
    case MG_COOK_OUTRO:
      outroCountdown = 2000;
      break;
    case MG_FISH_CAST:
    case MG_FISH_REEL:
      // These two states belong to fishing alone, so another kind entering them does nothing.
      if (miniGameKind == MINI_GAME_FISHING) enterFishingState(state);
      break;
    case MG_REPAIRED:
      if (repairAnimator) repairAnimator->play(235, 20);
      repairSuccessCountdown = 3000;
      // Models and animators are paired by index, so repairPanelAnimators must have at least as
      // many entries as repairPanelModels.
      for (size_t i = 0; i < repairPanelModels.size(); ++i) {
        repairPanelModels[i]->setRenderingEnable(true);
        repairPanelAnimators[i]->play(236, 20);
      }
      playSound(79);
      break;
    default:
      break;
  }
}

void SceneGame::completeMiniGameGoal(int32_t goal) {
  // The goal is recorded even when there is no simulation to complete it in.
  record("goal", goal, 0, 0);
  if (ZibState* sim = getSimulation()) sim->completeGoal(goal);
}

void SceneGame::showPlayerAgain() {
  if (playerZib) playerZib->show();
}

// Trying is enough: success, failure and cancel all call this. Repairing has no such goal.
void SceneGame::completeFirstTryGoal() {
  ZibState* sim = getSimulation();
  if (!sim) return;
  if (miniGameKind == MINI_GAME_FISHING) completeMiniGameGoal(life::GOAL_TRYFISHING);
  if (miniGameKind == MINI_GAME_COOKING) completeMiniGameGoal(life::GOAL_TRYCOOKING);
}

// Decides what plays after a game. Fishing only drops its keep-with-other-audio setting. For the
// rest the music objects decide: with none switched on the music is disabled, with one or more a
// random track starts.
void SceneGame::runMusicEndRule() {
  AppEngine* a = getApp();
  midp::BGMusic* music = a ? a->getBGMusic() : nullptr;
  record("musicEnd", miniGameKind, musicSources, 0);
  if (!music) return;
  if (miniGameKind == MINI_GAME_FISHING)
    music->setKeepWithOtherAudio(false);
  else if (musicSources < 1)
    music->disable();
  else
    music->playRandom();
}

// Compares the rank before and after adding points to pick goals and message. Going from 2 to 3
// completes the rank goal and shows the rank text; 3 to 3 shows the unchanged text; 4 to 5 also
// completes the top goal and shows its own message with a follow-up. A skill already at 5 shows
// nothing.
void SceneGame::raiseMiniGameSkill(int32_t skill) {
  record("raiseSkill", skill, 0, 0);
  ZibState* sim = getSimulation();
  if (!sim) return;
  const int32_t before = sim->getSkillRank(skill);
  sim->addSkillPoints(skill);
  const int32_t after = sim->getSkillRank(skill);
  int32_t body = kBodySkillSame;
  if (after != before) body = after == kTopRank ? kBodySkillTop : kBodySkillRank;
  if (after != before) {
    // Both tables are indexed by skill: 0 cooking, 1 fishing, 2 repairing, the numbers the success
    // branch passes in.
    static const int32_t kRankGoal[] = {life::GOAL_COOKING, life::GOAL_FISHING, life::GOAL_REPAIRING};
    static const int32_t kTopGoal[] = {life::GOAL_JACKOFTRADES_TOPCOOKING, life::GOAL_JACKOFTRADES_TOPFISHING,
                                       life::GOAL_JACKOFTRADES_TOPREPAIRING};
    if (skill >= 0 && skill <= 2) {
      completeMiniGameGoal(kRankGoal[skill]);
      if (after == kTopRank) completeMiniGameGoal(kTopGoal[skill]);
    }
  }
  const int32_t name = skill >= 0 && skill < sim->getSkillCount() ? sim->getSkillNameId(skill) : 0;
  if (after != before && after == kTopRank) {
    AppEngine* a = getApp();
    if (a && a->getTextManager())
      a->getTextManager()->setDynamicFormatted(kRuntimeTextSlot, kPatternTopRank, name);
    showMessageThen(kRuntimeTextSlot, name, kFollowUpSequence4);
  } else if (before != kTopRank) {
    showMessage(body, name);
  }
}

// Advances one frame of the game. An open media menu or popup stops everything here, including the
// countdowns.
void SceneGame::updateMiniGame(int32_t dt) {
  if (mediaMenuOpen || popupShowing) return;
  const bool fishingPoses =
      miniGameKind == MINI_GAME_FISHING && miniGameState != MG_FISH_CAST && miniGameState != MG_FISH_REEL;
  // While fishing, the player is updated here only in the cast and reel states.
  if (playerZib && !fishingPoses) playerZib->update(dt);
  // The target may be the player; the comparison keeps that object from being updated twice in a
  // frame.
  if (miniGameTarget && miniGameTarget.get() != playerZib) miniGameTarget->update(dt);
  updateObjectsOfType(dt, 10);
  if (hintPending && cameraSettled) showNextPopup();
  if (miniGameState == MG_INTRO) {
    // The intro has no timer: it lasts until the camera has settled. Fishing then starts with the
    // cast, the other kinds go straight to play.
    if (cameraSettled) setMiniGameState(miniGameKind == MINI_GAME_FISHING ? MG_FISH_CAST : MG_PLAYING);
  } else {
    switch (miniGameKind) {
      case MINI_GAME_COOKING:
        updateCooking(dt);
        break;
      case MINI_GAME_REPAIRING:
        updateRepairing(dt);
        break;
      case MINI_GAME_FISHING:
        updateFishing(dt);
        break;
      default:
        break;
    }
  }
  // The state is tested again because the update above may have ended the game in this same frame;
  // no ambient sound should follow then.
  if (miniGameState == MG_PLAYING && miniGameAmbient >= 0 && gameState == STATE_MINI_GAME) {
    ambientCountdown -= dt;
    if (ambientCountdown < 1) {
      AppEngine* a = getApp();
      // A new random delay is drawn for each sound. Without the app the lower bound is used, so
      // the sound still repeats.
      ambientCountdown = a ? a->randomRange(ambientRange[0], ambientRange[1]) : ambientRange[0];
      playSound(miniGameAmbient);
    }
  }
}

void SceneGame::handleMiniGameEvent(int32_t type, const midp::array<int32_t>& data) {
  // The frame and its buttons are not drawn before the camera has arrived.
  if (miniGameState == MG_INTRO) return;
  if (type == EVENT_KEY && data.length > 0) {
    // With the menu open, keys must neither open it again nor cancel the game behind it.
    if (mediaMenuOpen) return;
    if (data[0] & (BUTTON_MENU | BUTTON_MENU_ALT)) {
      // The media menu's screen sets mediaMenuOpen when it opens; until it exists the
      // request is only recorded, so the game does not stay frozen behind no menu.
      record("mediaMenu", 1, 0, 0);
      showMediaMenu();
      return;
    }
    // Cancel is accepted in any state after the intro, as it is tested before the MG_PLAYING check
    // below.
    if (data[0] & BUTTON_CANCEL) {
      setMiniGameState(MG_CANCELLED);
      return;
    }
  }
  if (miniGameState != MG_PLAYING) return;
  if (miniGameKind == MINI_GAME_COOKING)
    handleCookingInput(type, data);
  else if (miniGameKind == MINI_GAME_REPAIRING)
    handleRepairingInput(type, data);
}

void SceneGame::musicSourceOn() {
  record("music", 1, 0, 0);
  AppEngine* a = getApp();
  // Music starts only when the count leaves 0; further objects just add to it. The count rises
  // even without a music player, which keeps it matched with the switch-offs.
  if (musicSources == 0 && a && a->getBGMusic()) a->getBGMusic()->playRandom();
  ++musicSources;
}

void SceneGame::musicSourceOff() {
  record("music", 0, 0, 0);
  // More switch-offs than switch-ons would leave the count negative and the next music
  // object silent; the count stops at 0.
  if (musicSources <= 0) return;
  // Only the last object stops the music: after two switch-ons the first switch-off leaves 1 and
  // it plays on, the second reaches 0 and disables it.
  if (--musicSources == 0) {
    AppEngine* a = getApp();
    if (a && a->getBGMusic()) a->getBGMusic()->disable();
  }
}
