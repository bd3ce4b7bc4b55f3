// The game scene's life cycle and its staged loading: `start` decides the map and the state
// entered after loading, a loader thread runs steps 0 to 4 behind the loading screen, and
// the main thread finishes when the bar is full. `end` joins the loader, unloads and saves.
//
// Threads: the loader and the main thread hand over through the three atomics only. The
// loader builds the map (no GL: textures reach GL when first drawn), reads resource files
// and loads the groups' images through their guarded caches; the sounds are loaded by the
// main thread when it finishes the loading, so the sound pools never see the loader.
#include <memory>

#include "bridges/MediaPicker.h"
#include "bridges/SpywareEventTracker.h"
#include "game/assets/BGMusic.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/SoundManager.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/DataInputStream.h"
#include "runtime/ScreenAdapter.h"

namespace {

constexpr int32_t kLakeside = 4;
constexpr int32_t kStreetSide = 183;

// The sounds every map loads, and those of the town, zoom and house maps.
constexpr int32_t kEveryMapSounds[] = {84, 85, 86, 12, 14, 13, 17, 15, 23};
constexpr int32_t kTownSounds[] = {72, 65, 83};
constexpr int32_t kZoomSounds[] = {73, 75, 76, 66};
constexpr int32_t kHouseAndTownSounds[] = {64, 65, 16, 66, 71, 70, 69, 67, 68, 76, 74, 77, 79, 80, 81, 82, 78, 83};

// The values the board entries index: kinds 1-3, slots 4000-4007, panels 4100-4113.
constexpr int32_t kBoardValues[24] = {2,    4003, 1,    4001, 4103, 4104, 3,    4006, 4107, 4108, 4000, 4002,
                                      4100, 4101, 4102, 4105, 4004, 4113, 4007, 4109, 4111, 4005, 4106, 4110};

bool fitsSlot(int32_t index) { return index >= 0 && index < 24 && kBoardValues[index] >= 4000 && kBoardValues[index] <= 4007; }
bool fitsKind(int32_t index) { return index >= 0 && index < 24 && kBoardValues[index] >= 1 && kBoardValues[index] <= 3; }
bool fitsPanel(int32_t index) { return index >= 0 && index < 24 && kBoardValues[index] >= 4100 && kBoardValues[index] <= 4113; }

}  // namespace

ZibWorld* SceneGame::mapWorld() const {
  ZibState* sim = getSimulation();
  if (sim && sim->getWorld()) return sim->getWorld();
  return getZibWorld();
}

SceneGame::~SceneGame() {
  // An end that never ran (a test dropping the scene) still stops the loader first.
  loaderState.store(LOADER_DONE);
  if (loaderThread) loaderThread->join();
}

void SceneGame::stopLoaderForExit() {
  if (!loaderThread || !loaderThread->isAlive()) return;
  ZLOG_INFO("SceneGame: the run ends while loading (step %d): the loader stops", loadStep.load());
  loaderState.store(LOADER_DONE);
  loaderThread->join();
}

void SceneGame::start(int32_t param) {
  ZLOG_INFO("SceneGame::starting");
  startParam = param;
  started = true;
  mainThread = std::this_thread::get_id();
  initSharedMenus();
  ZibState* sim = getSimulation();
  if (sim) sim->startDay();
  // The HUD arrives showing the real money and mood; only later changes count up to them.
  displayedMoney = sim ? sim->getMoney() : 0;
  displayedMood = sim ? sim->getMood() : 0;
  const int32_t w = getCanvasWidth(), h = getCanvasHeight();
  viewport[0] = 0;
  viewport[1] = 0;
  viewport[2] = w;
  viewport[3] = h;
  ZibWorld* world = mapWorld();
  if (!world || !world->hasMapRoot()) {
    zibs.clear();
    activeZib = nullptr;
    zibsChanged = true;
  }
  popupShowing = false;
  hintPending = false;
  pendingMinutes = 0;
  tutorialStep = 0;
  hudMask = -1;
  switch (param) {
    case 99:
      mapKind = MAP_TOWN;
      entryState = 99;
      break;
    case 98:
      mapKind = MAP_TOWN;
      entryState = STATE_PLAY;
      break;
    case 100:
      mapKind = MAP_ZOOM;
      entryState = STATE_PLAY;
      break;
    case 97:
      mapKind = MAP_HOUSE;
      entryState = STATE_PLAY;
      pendingMinutes = 30;
      break;
    case 96:
      mapKind = MAP_HOUSE;
      entryState = 96;
      break;
    case -1:
      mapKind = MAP_HOUSE;
      entryState = STATE_PLAY;
      break;
    default:
      mapKind = MAP_HOUSE;
      entryState = param;
      break;
  }
  AppEngine* a = getApp();
  if (isZoomMap() && a && a->getBGMusic()) a->getBGMusic()->play(3, 2);
  // Loaded at once, before the first frame of the loading screen that draws them.
  if (a) a->loadResourceGroupFully(kGroupLoadingScreen);
  SpywareEventTracker::getInstance()->trackLocationEntered();
  setState(STATE_LOADING);
  ZLOG_INFO("SceneGame::started");
}

void SceneGame::pause() {
  paused = true;
  if (gameState == STATE_LOADING) {
    int32_t running = LOADER_RUN;
    loaderState.compare_exchange_strong(running, LOADER_PAUSED);
  } else if (gameState == STATE_PLAY && !mediaMenuOpen && !popupShowing) {
    // Back from the lock or home button the player finds the game held in its menu.
    ZLOG_INFO("SceneGame: paused in play; the game's menu waits");
    showMediaMenu();
  } else if (gameState == STATE_PLAY) {
    // A card or the menu already up holds the game; the player finds it as it was.
    ZLOG_INFO("SceneGame: paused in play; the open card or menu waits");
  } else {
    // Any other screen of the game (a panel, build mode, an offer, a mini-game) holds it too.
    ZLOG_INFO("SceneGame: paused on the game's screen of state %d; it waits", gameState);
  }
}

void SceneGame::resume() {
  paused = false;
  if (gameState == STATE_LOADING) {
    int32_t held = LOADER_PAUSED;
    loaderState.compare_exchange_strong(held, LOADER_RUN);
  }
}

void SceneGame::end(int32_t nextSceneId, int32_t /*param*/) {
  ZLOG_INFO("SceneGame::ending");
  loaderState.store(LOADER_DONE);
  if (loaderThread) {
    loaderThread->join();
    loaderThread = nullptr;
  }
  // Every object leaves the map; the pending list lets go of them here, not after a pass.
  while (mapObjects->size() > 0) removeMapObject(mapObjects->elementAt(mapObjects->size() - 1));
  pendingRelease->removeAllElements();
  zibs.clear();
  zibsChanged = true;
  activeZib = nullptr;
  if (ZibWorld* world = mapWorld()) world->unload();
  ZLOG_INFO("SceneGame.end: unloaded ZibWorld");
  AppEngine* a = getApp();
  if (a) {
    int32_t mask = kGroupsAll;
    if (a->getNextSceneId() == kSceneId || nextSceneId == kSceneId) mask &= ~kGroupShared;
    a->unloadResourceGroup(mask, -1);
  }
  ZLOG_INFO("SceneGame.end: unloaded images");
  // The current slot is saved every time the game scene ends.
  if (a && !a->saveGame()) ZLOG_WARN("SceneGame: the slot could not be saved");
  unloadStepSounds();
  ZLOG_INFO("SceneGame.end: unloaded sounds");
  SpywareEventTracker::getInstance()->trackLocationLeft();
  ZLOG_INFO("SceneGame::ended");
}

int32_t SceneGame::getResourceGroupMask() const {
  switch (mapKind) {
    case MAP_HOUSE:
      return kGroupsHouse;
    case MAP_TOWN:
      return kGroupsTown;
    case MAP_ZOOM: {
      AppEngine* a = getApp();
      const int32_t place = a ? a->getOutdoorLocation() : -1;
      return place == kLakeside ? kGroupsLakeside : place == kStreetSide ? kGroupsStreet : kGroupShared;
    }
    default:
      return kGroupsHouse;
  }
}

// ---- loading

void SceneGame::updateLoading(int32_t elapsedMs) {
  // Step 1 is the main thread's own (below): the loader waits for it, so nothing waits then.
  if (loaderThread && !loaderFallback)
    waitForLoaderOnVirtualClock(
        elapsedMs, [this] { return loadTarget.load(); },
        [this] { return loaderState.load() == LOADER_RUN && loadStep.load() != 1 && loadStep.load() < 5; });
  updateLoadingScreen(elapsedMs, loadTarget.load());
  AppEngine* a = getApp();
  const int32_t step = loadStep.load(std::memory_order_acquire);
  if (loaderFallback) {
    // No loader thread: one step per tick on the main thread.
    if (step < 5 && loaderState.load() == LOADER_RUN) updateLoadingState();
  } else if (!loaderThread) {
    if (!(a && a->isFading()) && step < 5) {
      loaderState.store(LOADER_RUN);
      if (!loaderThreadDisabled) {
        loaderThread = new midp::Thread(this);
        if (!loaderThread->start()) loaderThread = nullptr;
      }
      if (!loaderThread) {
        ZLOG_WARN("SceneGame: no loader thread; loading on the main thread");
        loaderFallback = true;
        updateLoadingState();
      }
    }
  } else if (step == 1 && loaderState.load() == LOADER_RUN) {
    // The map is built here: its objects draw from the shared random numbers, which the
    // loading screen draws from too, so both stay on this thread in a fixed order.
    updateLoadingState();
  } else {
    pauseForLoader();
  }
  if (loadStep.load(std::memory_order_acquire) == 5 && isLoadingBarFull()) finishLoading();
}

void SceneGame::run() {
  for (;;) {
    const int32_t state = loaderState.load();
    if (state == LOADER_DONE) break;
    if (state == LOADER_RUN)
      updateLoadingState();
    else
      midp::Thread::sleep(1000);
  }
}

void SceneGame::advance(int32_t target, int32_t next) {
  // The target is stored before the step, the step with release order: whoever reads the
  // new step sees the work of the step before it.
  loadTarget.store(target);
  loadStep.store(next, std::memory_order_release);
}

void SceneGame::updateLoadingState() {
  const int32_t step = loadStep.load(std::memory_order_acquire);
  if (step == 1 && std::this_thread::get_id() != mainThread) {
    // The main thread builds the map (see updateLoading); the loader waits for step 2.
    midp::Thread::sleep(5);
    return;
  }
  lastStepThread = std::this_thread::get_id();
  if (loaderStepHook) loaderStepHook(step);
  AppEngine* a = getApp();
  switch (step) {
    case 0:
      advance(10, 1);
      break;
    case 1:
      loadTarget.store(50);
      buildMap();
      if (a) a->resetResourceGroupLoader();
      advance(60, 2);
      break;
    case 2:
      if (!a || a->loadResourceGroupStep(getResourceGroupMask()))
        advance(80, 3);
      else
        loadTarget.store(loadTarget.load() + 10);
      break;
    case 3: {
      int32_t set = midp::ModelManager::SET_HOUSE;
      if (isMacroMap())
        set = midp::ModelManager::SET_TOWN_MAP;
      else if (isZoomMap())
        set = midp::ModelManager::SET_ZOOM_MAP;
      else if (a && a->getCurrentHouse() == 0)
        set = midp::ModelManager::SET_HOME;
      midp::ModelManager::getInstance()->loadWorldTextures(set);
      advance(90, 4);
      break;
    }
    case 4: {
      const AppEngine* app = a;
      const int32_t place = app ? app->getOutdoorLocation() : -1;
      if (isMacroMap()) {
        ambientSounds = {62, 63, 60, 61};
        ambientInterval = 3000;
      } else if (isZoomMap() && place == kStreetSide) {
        ambientSounds = {62, 63, 60, 61};
        ambientInterval = 10000;
      } else {
        ambientSounds = {62, 63};
        ambientInterval = 8000;
      }
      loadRepairBoards();
      loaderState.store(LOADER_DONE);
      advance(100, 5);
      break;
    }
    default:
      loaderState.store(LOADER_DONE);
      break;
  }
}

void SceneGame::buildMap() {
  ZibWorld* world = mapWorld();
  AppEngine* a = getApp();
  if (!world) return;
  world->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  zibsChanged = true;
  bool built = false;
  if (isMacroMap()) {
    const bool atWork = entryState == 99;
    if (atWork) entryState = STATE_PLAY;
    built = world->prepareWorldMacro(atWork, 0);
  } else if (isZoomMap()) {
    built = world->prepareWorldZoom(a ? a->getOutdoorLocation() : -1);
    // Whoever came along to the park or the street side wants to be on their way later.
    for (MapObjectZib* z : getZibs())
      if (z->getSlot() != 0) z->addWants(64);
  } else {
    built = world->prepareWorldHouse(a ? a->getCurrentHouse() : 0);
    if (entryState == 96) {
      // Waking at home after passing out elsewhere: in bed, the hold and the simulated
      // night, the bars going on from their hold.
      entryState = STATE_PLAY;
      if (!activeZib) activeZib = playerZib;
      sendToBed(playerZib);
      pendingMinutes = 120;
      if (ZibState* sim = getSimulation()) sim->startUpdateHold();
      continueTransition();
      setTransitionAction(MapObjectZib::ACTION_PASSOUT);
    }
  }
  if (!built) ZLOG_ERROR("SceneGame: the map could not be built");
  if (!activeZib) activeZib = playerZib;
  world->setCameraTargetY(32.0f);
  world->setCameraYaw(45.0f);
  world->setCameraPitch(45.0f);
  world->setCameraDistance(isMacroMap() ? 1000.0f : 300.0f);
  // The camera starts on the player unless several persons share a zoom map.
  int32_t pos[3];
  const bool onPlayer = !(isZoomMap() && getZibs().size() > 1) && startParam != 96;
  if (onPlayer && getActiveZibPosition(pos)) {
    world->setCameraTargetX(static_cast<float>(pos[0]) / 65536.0f);
    world->setCameraTargetZ(static_cast<float>(pos[1]) / 65536.0f);
  }
  world->update(0);
  // The first view is the one a closed wheel or an ended framing comes back to.
  setCameraMode(CAMERA_FREE);
  releaseCameraMode();
  applyCameraTarget();
  saveCameraView();
}

void SceneGame::finishLoading() {
  AppEngine* a = getApp();
  if (loaderThread) {
    loaderThread->join();
    loaderThread = nullptr;
  }
  loaderFallback = false;
  // The bounds search the map objects, drawing shared random numbers: main thread.
  if (ZibWorld* world = mapWorld())
    if (world->hasMapRoot()) world->setCameraBounds();
  // The sound pools belong to the main thread.
  loadStepSounds();
  loaded = true;
  if (a && a->getBGMusic()) a->getBGMusic()->play(isHouseMap() ? 4 : isZoomMap() ? 3 : 5, 2);
  const bool tutorialDone = !a || a->isTutorialDone();
  setState(tutorialDone ? entryState : STATE_TUTORIAL_OFFER);
  if (isMacroMap()) {
    if (a) a->setHintShown(24);
    queueHint(1);
  } else if (isHouseMap()) {
    if (gameState != STATE_TUTORIAL_OFFER) queueHint(35);
  } else if (a && a->getOutdoorLocation() == kLakeside) {
    queueHint(2);
  }
  showNextPopup();
  if (a) {
    // The bright loading screen hands over to the map two thirds lit, which comes up to the
    // full picture in the fade's usual 85 steps: coming up from black, the first picture
    // after the loading screen was a black one.
    a->setFadeSpeed(kArrivalFadeSpeed);
    a->startFadeOutFrom(kArrivalFadeLevel);
  }
  static const char* const kMapNames[] = {"house", "town", "zoom"};
  ZLOG_INFO("SceneGame: loaded %s map, state %d", kMapNames[mapKind >= 0 && mapKind <= 2 ? mapKind : 0], gameState);
}

void SceneGame::loadStepSounds() {
  AppEngine* a = getApp();
  midp::SoundManager* sounds = a ? a->getSoundManager() : nullptr;
  loadedSounds.clear();
  auto add = [&](int32_t s) { loadedSounds.push_back(s); };
  if (!isMacroMap()) {
    for (int32_t s = 42; s <= 59; ++s) add(s);
    for (int32_t s = 24; s <= 41; ++s) add(s);
  }
  if (isMacroMap())
    for (int32_t s : kTownSounds) add(s);
  if (isZoomMap())
    for (int32_t s : kZoomSounds) add(s);
  if (isHouseMap() || isMacroMap())
    for (int32_t s : kHouseAndTownSounds) add(s);
  for (int32_t s : kEveryMapSounds) add(s);
  for (int32_t s : ambientSounds) add(s);
  if (sounds)
    for (int32_t s : loadedSounds) sounds->loadSound(s);
}

void SceneGame::unloadStepSounds() {
  AppEngine* a = getApp();
  midp::SoundManager* sounds = a ? a->getSoundManager() : nullptr;
  if (sounds)
    for (int32_t s : loadedSounds) sounds->unloadSound(s);
  loadedSounds.clear();
}

// ---- repair-puzzle boards

bool SceneGame::readRepairBoards(midp::DataInputStream* in) {
  repairRanks.clear();
  repairSlots.clear();
  repairKinds.clear();
  repairPanels.clear();
  for (auto& list : repairRankLists) list.clear();
  auto refuse = [this](const char* why) {
    ZLOG_ERROR("SceneGame: the repair boards are damaged (%s); no repair puzzles", why);
    repairRanks.clear();
    repairSlots.clear();
    repairKinds.clear();
    repairPanels.clear();
    for (auto& list : repairRankLists) list.clear();
    return false;
  };
  if (!in) return refuse("no file");
  const int32_t count = in->readByte();
  if (in->isEOF() || count < 0) return refuse("no record count");
  for (int32_t r = 0; r < count; ++r) {
    const int32_t rank = in->readInt();
    if (in->isEOF()) return refuse("the data ends early");
    if (rank < 0 || rank > 5) return refuse("a rank outside 0-5");
    const int32_t pairs = in->readByte();
    if (in->isEOF() || pairs < 0 || pairs > 8) return refuse("a slot count outside 0-8");
    std::vector<int32_t> slots, kinds, panels;
    for (int32_t i = 0; i < pairs; ++i) {
      const int32_t slot = in->readShort();
      const int32_t kind = in->readShort();
      if (in->isEOF()) return refuse("the data ends early");
      if (!fitsSlot(slot) || !fitsKind(kind)) return refuse("a slot or kind entry outside its list");
      slots.push_back(slot);
      kinds.push_back(kind);
    }
    const int32_t panelCount = in->readByte();
    if (in->isEOF() || panelCount < 0 || panelCount > 14) return refuse("a panel count outside 0-14");
    for (int32_t i = 0; i < panelCount; ++i) {
      const int32_t panel = in->readShort();
      if (in->isEOF()) return refuse("the data ends early");
      if (!fitsPanel(panel)) return refuse("a panel entry outside its list");
      panels.push_back(panel);
    }
    repairRanks.push_back(rank);
    repairSlots.push_back(std::move(slots));
    repairKinds.push_back(std::move(kinds));
    repairPanels.push_back(std::move(panels));
  }
  for (int32_t rank = 0; rank < 6; ++rank)
    for (size_t i = 0; i < repairRanks.size(); ++i)
      if (repairRanks[i] <= rank) repairRankLists[rank].push_back(static_cast<int32_t>(i));
  return true;
}

void SceneGame::loadRepairBoards() {
  midp::ReferenceCountedPointer<midp::InputStream> file(midp::ResourceLoader::openResource(kRepairBoardResource));
  if (!file) {
    readRepairBoards(nullptr);
    return;
  }
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(file.get()));
  readRepairBoards(in.get());
  file->close();
}

const std::vector<int32_t>& SceneGame::getRepairBoardsForRank(int32_t rank) const {
  static const std::vector<int32_t> kNone;
  return rank >= 0 && rank < 6 ? repairRankLists[rank] : kNone;
}
