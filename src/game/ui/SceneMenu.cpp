/*
 * Runs the main menu scene as a state machine: setMenuState records the change and enterState does
 * the entry work, while changes that need a fade are parked in pendingState first. Loading is
 * shared by two threads. The loader thread works through numbered steps in run, and the main
 * thread's updateLoading starts it, moves the bar and enters the first real state once the last
 * step is done. They meet only through the atomic step, percent and loader state. The scene is
 * left through STATE_LEAVING, and end joins the loader before the menu's resources are unloaded.
 */
#include "game/ui/SceneMenu.h"

#include "bridges/MTXStoreManager.h"
#include "bridges/MediaPicker.h"
#include "bridges/SpywareEventTracker.h"
#include <utility>

#include "game/assets/AnimPlayer3D.h"
#include "game/assets/BGMusic.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/TextListPanel.h"
#include "host/foundation/Log.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {

// The fade speed of the menu: 3 levels per channel every 8 ms, about 680 ms a fade.
constexpr int32_t kMenuFadeSpeed = 0x030303;

// Takes over the one reference a loader hands to its caller.
template <class T>
midp::ReferenceCountedPointer<T> menuAdopt(T* p) {
  // The holder takes its own reference before the loader's is released; the other way round the
  // count could reach zero and free the object.
  midp::ReferenceCountedPointer<T> held(p);
  if (p) midp::releaseReference(p);
  return held;
}

// The create-a-person filters: camera, place and yaw glide over 1100 ms, the highlights,
// the flash and the page fade over 150 ms.
template <size_t... I>
std::array<ValueFilter, sizeof...(I)> makeMKZFilters(std::index_sequence<I...>) {
  // The position in the enumeration decides the duration: indices below FILTER_HIGHLIGHT glide for
  // 1100 ms, the rest take 150 ms. A new filter must go on the right side of it.
  return {ValueFilter(0, I < SceneMenu::FILTER_HIGHLIGHT ? 1100.0f : 150.0f, 0.0f)...};
}

}  // namespace

SceneMenu::SceneMenu(AppEngine* a)
    : Scene(a),
      bannerFilter(0, 1000.0f, 0.0f),
      tickerFilter(0, 1000.0f, 0.0f),
      mkzFilters(makeMKZFilters(std::make_index_sequence<kMKZFilters>())) {
  // A portrait status bar is turned to landscape; the lock stays off.
  LockInterfaceOrientation();
  UnlockInterfaceOrientation();
  if (app) app->setFadeSpeed(kMenuFadeSpeed);
  menuPanel = new MenuPanel();
  addWidget(menuPanel.get());
  // Creates the preview now, on the main thread, so the loader's prepareSlotPreview finds it ready
  // and the unlocked creation check never races.
  getSlotPreview();
}

SceneMenu::~SceneMenu() {
  // The loader holds a reference to the scene while it runs, so it has ended by now.
  loaderThread = nullptr;
  backdropPlayer = nullptr;
  backdropCamera = nullptr;
  backdropWorld = nullptr;
  mkzZib = nullptr;
  mkzMirrorZib = nullptr;
  mkzWorld = nullptr;
}

void SceneMenu::prepareSlotPreview() { getSlotPreview()->preparePortrait(1); }

ModelPreview* SceneMenu::getSlotPreview() {
  if (!slotPreview) {
    slotPreview = new ModelPreview();
    slotPreview->setOwner(this);
  }
  return slotPreview.get();
}

midp::Class* SceneMenu::getClass() { return new midp::NamedClass("SceneMenu"); }

void SceneMenu::transformPointer(int32_t& x, int32_t& y) {
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) screen->deviceToLogical(x, y);
}

// ---- life cycle

void SceneMenu::start(int32_t param) {
  startParam = param;
  initSharedMenus();
  if (app) app->clearGameDreamBits();
  initLanguageList();
  // Apart from -1, the start parameter is itself the number of the state to enter after loading.
  stateAfterLoading = param == -1 ? STATE_MAIN_MENU : param;
  menuEventSent = false;
  setMenuState(STATE_LOADING);
  // Loaded at once and in full, because the loading screen is painted while the loader is still
  // fetching everything else.
  if (app) app->loadResourceGroupFully(kLoadingScreenGroup);
  loadingStep.store(0);
  loadingPercent.store(0);
  // Progress is a fixed-point fraction in which 65536 means 100 percent.
  loadingProgress = 0;
  ZLOG_INFO("menu scene started (param %d)", param);
  // No game starts on empty tables: the loading screen shows why, then the program ends.
  if (zibState && !zibState->isLoaded()) {
    // This flag keeps updateLoading from ever starting the loader and holds the bar's target at 0.
    gameDataError = true;
    ZLOG_ERROR("zibs: the game cannot start: %s", zibState->getLoadError().c_str());
    setLoadingError(zibState->getLoadError().c_str());
  }
}

void SceneMenu::pause() {
  paused = true;
  if (menuState == STATE_LOADING) {
    int32_t running = LOADER_RUN;
    // Only a running loader is paused. A plain store could turn DONE into PAUSED, and resume would
    // then set a finished loader running again. The step in progress is still completed, as run
    // looks at the state only between steps.
    loaderState.compare_exchange_strong(running, LOADER_PAUSED);
  }
}

void SceneMenu::resume() {
  paused = false;
  if (menuState == STATE_LOADING) {
    int32_t held = LOADER_PAUSED;
    loaderState.compare_exchange_strong(held, LOADER_RUN);
  }
}

void SceneMenu::end(int32_t nextScene, int32_t /*param*/) {
  midp::ModelManager::getInstance()->releaseZibTextures(0);
  // DONE makes run return after its current step, so the join below waits for that step, or for up
  // to a second if the loader is asleep in a pause.
  loaderState.store(LOADER_DONE);
  // An end before the loader was started has nothing to wait for.
  if (loaderThread) {
    loaderThread->join();
    loaderThread = nullptr;
  }
  // Comes after the join, since the loader may still be filling this very group.
  if (app) app->unloadResourceGroup(kMenuGroup, -1);
  ZLOG_INFO("menu scene ended (next %d)", nextScene);
}

// ---- loading

void SceneMenu::stopLoaderForExit() {
  // Unlike end, this unloads nothing; it only makes sure the thread is over.
  if (!loaderThread || !loaderThread->isAlive()) return;
  ZLOG_INFO("menu: the run ends while loading (step %d): the loader stops", loadingStep.load());
  loaderState.store(LOADER_DONE);
  // The pointer stays: no later frame starts another loader.
  loaderThread->join();
}

// Runs each frame while loading. The order matters: the bar moves first, then the step is read
// once, and that one value decides both starting the loader and leaving the screen.
void SceneMenu::updateLoading(int32_t elapsedMs) {
  if (loaderThread && !gameDataError)
    waitForLoaderOnVirtualClock(
        elapsedMs, [this] { return loadingPercent.load(); },
        [this] { return loaderState.load() == LOADER_RUN && loadingStep.load() != 5; });
  updateLoadingScreen(elapsedMs, gameDataError ? 0 : loadingPercent.load());
  if (gameDataError) return;
  // Pairs with the release store in updateLoadingState: a frame that reads step 5 also sees the
  // menu, backdrop and models the loader built.
  const int32_t step = loadingStep.load(std::memory_order_acquire);
  if (!loaderThread) {
    // The loader waits until no fade is running, and a finished step 5 never starts a second one.
    if (!(app && app->isFading()) && step != 5) {
      // Must be set before the thread starts, because run returns at once when it finds DONE.
      loaderState.store(LOADER_RUN);
      loaderThread = new midp::Thread(this);
      if (!loaderThread->start()) {
        ZLOG_ERROR("menu: the loader thread did not start");
        // With the pointer cleared, the next frame tries to start the loader again.
        loaderThread = nullptr;
        loaderState.store(LOADER_DONE);
      }
    }
  } else {
    pauseForLoader();
  }
  // Finished work is not enough: the progress must have been brought to 65536 by an earlier frame
  // and the visible bar must have caught up, so the screen never cuts off a half-filled bar.
  if (step == 5 && loadingProgress == 65536 && isLoadingBarFull()) {
    setMenuState(stateAfterLoading);
    if (app && app->getBGMusic()) app->getBGMusic()->play(0, 2);
    MTXStoreManager::getInstance()->getSdkMessage();
  } else {
    // Percent to fixed point: 50 becomes 32768 and 100 becomes 65536.
    loadingProgress = loadingPercent.load() * 65536 / 100;
  }
}

// Does one step per turn and reads the state again in between, so a pause or stop takes effect at
// the next step boundary. While paused it checks once a second, so resuming can lag by that much.
void SceneMenu::run() {
  for (;;) {
    const int32_t state = loaderState.load();
    if (state == LOADER_DONE) break;
    if (state == LOADER_RUN)
      updateLoadingState();
    else
      midp::Thread::sleep(1000);
  }
}

void SceneMenu::updateLoadingState() {
  // The percent is stored before the step, and the step with release order: whoever reads
  // the new step sees the work of the step before it.
  auto advance = [this](int32_t percent, int32_t next) {
    loadingPercent.store(percent);
    loadingStep.store(next, std::memory_order_release);
  };
  const int32_t step = loadingStep.load(std::memory_order_acquire);
  // The hook is told the step before its work begins.
  if (loaderStepHook) loaderStepHook(step);
  switch (step) {
    case 0:
      buildMainMenu();
      // Has to precede step 1, which loads the menu group piece by piece.
      if (app) app->resetResourceGroupLoader();
      advance(20, 1);
      break;
    case 1:
      // While the group is incomplete the step is not advanced, so the loop comes back here for
      // the next piece and the bar stays at 20. Without an app the step is skipped.
      if (!app || app->loadResourceGroupStep(kMenuGroup)) advance(50, 2);
      break;
    case 2:
      buildBackdrop();
      advance(60, 3);
      break;
    case 3: {
      midp::ModelManager* models = midp::ModelManager::getInstance();
      models->preloadZibAssets();
      models->createAppearances();
      models->createPackAppearances();
      prepareSlotPreview();
      advance(80, 4);
      break;
    }
    case 4:
      midp::ModelManager::getInstance()->loadWorldTextures(1);
      // Set before step 5 is published, so whoever sees the last step finds the loader already
      // done and a pause can no longer hold it.
      loaderState.store(LOADER_DONE);
      advance(100, 5);
      break;
    default:
      loaderState.store(LOADER_DONE);
      break;
  }
}

void SceneMenu::buildMainMenu() {
  // The list has a fixed size that must also hold its header, so check the room before adding
  // entries.
  midp::array<int32_t> items(15);
  AppEngine::initSelectionList(items, 2075);
  AppEngine::selectionListAdd(items, 2085);
  if (MediaPicker::isSupported()) AppEngine::selectionListAdd(items, 3237);
  AppEngine::selectionListAdd(items, 2086);
  AppEngine::selectionListAdd(items, 2087);
  menuPanel->open(items, false);
  mainMenuItems = items;
}

void SceneMenu::buildBackdrop() {
  midp::ReferenceCountedPointer<midp::World> world(new midp::World());
  midp::ReferenceCountedPointer<midp::Background> background(new midp::Background());
  // Colour is kept, so whatever was painted earlier shows behind the model; depth is cleared so
  // that old values cannot hide it.
  background->setColorClearEnable(false);
  background->setDepthClearEnable(true);
  world->setBackground(background.get());
  midp::ReferenceCountedPointer<midp::Camera> camera(new midp::Camera());
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  const int32_t w = getCanvasWidth(), h = getCanvasHeight();
  // The aspect is height over width because the camera is rolled a quarter turn: a 480 by 320
  // canvas gives about 0.67. A zero width falls back to 1.
  camera->setPerspective(80.0f, w > 0 ? static_cast<float>(h) / static_cast<float>(w) : 1.0f, 5.0f, 2600.0f);
  // The camera stays at the origin, rolled for the portrait framebuffer.
  midp::ReferenceCountedPointer<midp::Transform> roll(new midp::Transform());
  roll->postRotate(90.0f, 0.0f, 0.0f, 1.0f);
  camera->setTransform(roll.get());

  midp::ReferenceCountedPointer<midp::Node> title;
  if (midp::ResourceLoader* loader = app ? app->getResourceLoader() : nullptr)
    title = menuAdopt(loader->loadNode(kBackdropModel));
  if (title) {
    midp::ModelManager::getInstance()->bindAppearances(title.get(), -1);
    midp::ModelManager::prepareTree(title.get());
    world->addChild(title.get());
  } else {
    ZLOG_WARN("missing resource: menu: the title backdrop (resource %d) is missing; the menu shows without it", kBackdropModel);
  }
  // The player exists even without the title model; it then has no target and plays nothing.
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> player(
      new midp::AnimPlayer3D(app ? app->get3DData() : nullptr));
  if (title) {
    player->setTarget(title.get());
    player->play(kBackdropAnimation, midp::AnimPlayer3D::RESTART | midp::AnimPlayer3D::LOOP);
  }
  backdropCamera = camera;
  backdropPlayer = player;
  backdropWorld = world;
}

void SceneMenu::initLanguageList() {
  // A second start of the same scene must not add another language panel to the widgets.
  if (languageList.length > 0) return;
  midp::TextManager* tm = getTextManager();
  const int32_t n = tm ? tm->getLanguageCount() : 0;
  midp::array<int32_t> list(n + 5);
  AppEngine::initSelectionList(list, 1);
  for (int32_t i = 0; i < n; ++i) AppEngine::selectionListAdd(list, i);
  midp::array<midp::ReferenceCountedPointer<midp::String>> names(n + 1);
  // Text 0 of each language serves as its label, stored at the language's own index, which is also
  // the value put in the list.
  for (int32_t i = 0; i < n; ++i) names[i] = tm->getStringInLanguage(0, i);
  // Marks the current language in the list; an index out of range leaves the initial value.
  if (app && app->getLanguageIndex() >= 0 && app->getLanguageIndex() < n) list[2] = app->getLanguageIndex();
  languageList = list;
  languageNames = names;
  languagePanel = new TextListPanel();
  languagePanel->fill(languageList, languageNames);
  addWidget(languagePanel.get());
}

// ---- states

void SceneMenu::setMenuStateAfterFade(int32_t state) {
  // A later request replaces the pending one, and a fade already on its way in is not restarted,
  // so the last caller before the switch wins.
  pendingState = state;
  if (app && !app->isFadingIn()) app->startFadeIn();
}

void SceneMenu::leaveToScene(int32_t sceneId, int32_t param) {
  // The target is only stored here; the engine is asked for it on entering STATE_LEAVING, once the
  // fade has covered the screen.
  nextSceneId = sceneId;
  nextSceneParam = param;
  setMenuStateAfterFade(STATE_LEAVING);
}

void SceneMenu::setMenuState(int32_t state) {
  // Recorded before enterState runs, because some entry actions depend on where the menu came
  // from.
  previousState = menuState;
  menuState = state;
  timeInMenuState = 0;
  if (app) {
    // Keys held during the change must not act on the new state.
    app->clearHeldKeys();
    app->clearSoftKeys();
  }
  // The hand image lives only as long as the looks page: entering the page loads it, and any
  // change away drops it.
  if (previousState == STATE_MKZ_LOOKS) releaseMKZHandImage();
  if (state >= 1 && state <= 36) enterState(state);
}

void SceneMenu::enterState(int32_t state) {
  switch (state) {
    case STATE_LOADING:
      loadingStep.store(0);
      if (app) {
        app->setSoftKeyPair(0, 0);
        if (app->getBGMusic()) app->getBGMusic()->play(1, 2);
      }
      break;
    case STATE_LEAVING:
      if (app) app->requestSceneChange(nextSceneId, nextSceneParam);
      break;
    case STATE_MAIN_MENU:
      if (app) app->unloadResourceGroup(kLoadingScreenGroup, -1);
      // One report per arrival at the menu, not per return from its own pages.
      if (!menuEventSent) {
        menuEventSent = true;
        SpywareEventTracker::getInstance()->trackMenuEvent();
      }
      break;
    case STATE_DREAMS:
      showListDialog();
      break;
    case STATE_MUSIC_PICKER:
      openMusicPicker();
      break;
    case STATE_SLOTS:
      // Coming back from a deletion or a cancelled creation keeps the slot list as it stands; any
      // other arrival refills it.
      if (previousState != STATE_DELETE && previousState != STATE_CONFIRM_CANCEL)
        if (ListWidget* slots = getList(0)) slots->fill(-1);
      break;
    case STATE_CONFIRM_DELETE:
      showConfirm(2081, 2080);
      break;
    case STATE_CONFIRM_REPLACE:
      showConfirm(2079, 2078);
      break;
    case STATE_MKZ_INTRO:
      // A waiting lock note goes before the edit and new-person texts, and is reset below so that
      // it shows only once.
      if (mkzLockNote >= 0)
        showMessage(mkzLockNote, 2820);
      else if (editMode)
        showMessage(2132, 2130);
      else
        showMessage(2160, 2159);
      mkzLockNote = -1;
      break;
    case STATE_MKZ_LOOKS:
      // Sets up the person and scene before the camera and figure are moved within them.
      initMKZ();
      loadMKZHandImage();
      mkzPage = PAGE_OVERVIEW;
      moveMKZCamera(10012, 10001);
      moveMKZZib(10021);
      break;
    case STATE_MKZ_WISH:
      moveMKZCamera(10014, 10003);
      moveMKZZib(10021);
      break;
    case STATE_MKZ_TRAITS:
      moveMKZCamera(10015, 10004);
      moveMKZZib(10021);
      break;
    case STATE_MKZ_NAME:
      // The orientation stays locked while naming and is released on entering
      // STATE_CONFIRM_FINISH.
      LockInterfaceOrientation();
      mkzPage = PAGE_NAME;
      moveMKZCamera(10017, 10006);
      moveMKZZib(10023);
      break;
    case STATE_CONFIRM_CANCEL:
      showConfirm(2083, 2082);
      break;
    case STATE_CONFIRM_FINISH:
      UnlockInterfaceOrientation();
      showConfirm(2084, 2077);
      break;
    case STATE_EDIT_ENTRY:
      editMode = true;
      // Nested change: the looks page is fully entered before this returns, with STATE_EDIT_ENTRY
      // as its previous state. The edit flag is set first so that this entry already sees it.
      setMenuState(STATE_MKZ_LOOKS);
      SpywareEventTracker::getInstance()->rememberZib();
      break;
    case STATE_CONFIRM_DISCARD:
      showConfirm(3235, 3233);
      break;
    case STATE_CONFIRM_KEEP:
      showConfirm(3236, 3233);
      break;
    case STATE_TELEMETRY:
      showConfirm(2125, 2121);
      break;
    default:
      break;  // 8: nothing on entry; 3, 15, 18-31, 35 are never entered
  }
}
