#include "platform/engine/AppEngine.h"

#include <algorithm>
#include <optional>

#include "bridges/MediaPicker.h"
#include "game/assets/AnimData2D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/BGMusic.h"
#include "game/assets/DLCHandler.h"
#include "platform/engine/AppWorldServices.h"
#include "game/assets/QuadOverlay.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/SoundManager.h"
#include "game/assets/StoreUnlocks.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Scene.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/gl/Context.h"
#include "m3g/Graphics3D.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/Manager.h"
#include "platform/engine/FrameDrivers.h"
#include "platform/engine/GameMIDlet.h"
#include "runtime/Display.h"
#include "runtime/Runtime.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/Thread.h"
#include "runtime/Timer.h"

namespace {
AppEngine* gEngine = nullptr;
// Set on the frame thread while it runs a frame.
thread_local bool tRunningThreadFrame = false;
// Set on the frame thread for its whole run.
thread_local bool tOnFrameThread = false;
// The engine and the GL use of the frame the frame thread runs (null outside one).
thread_local AppEngine* tFrameEngine = nullptr;
thread_local host::gl::Context::Use* tFrameGL = nullptr;

// The screen adapter's display size is the running engine's canvas, as the game sees it
// (turned with the display); an engine not yet sized leaves the adapter's logical size.
void engineCanvasSize(int32_t* width, int32_t* height) {
  const AppEngine* engine = AppEngine::getInstance();
  if (!engine || engine->getWidth() <= 0 || engine->getHeight() <= 0) return;
  *width = engine->getWidth();
  *height = engine->getHeight();
}
}  // namespace

int32_t AppEngine::lastPointerX = 0;
int32_t AppEngine::lastPointerY = 0;

namespace {
std::optional<int64_t>& startRandomSeed() {
  static std::optional<int64_t> seed;
  return seed;
}
}  // namespace

void AppEngine::setStartRandomSeed(std::optional<int64_t> seed) { startRandomSeed() = seed; }

AppEngine::AppEngine() { constructMembers(); }

AppEngine::AppEngine(GameMIDlet* owner) {
  constructMembers();
  midlet = owner;
  // Loading order: each step may use what the earlier ones loaded.
  animData2D->init();
  animData2D->loadImages(resourceLoader.get());
  animData2D->loadAnimations(resourceLoader.get());
  animData2D->loadColors(resourceLoader.get());
  graphics3D = midp::Graphics3D::getInstance();
  animTable3D->load(resourceLoader.get());
  uiRenderer->loadData();
  loadSounds();
  loadGameData();
  loadSettings();
  textManager->init();
  mediaPicker = std::make_unique<MediaPicker>();
}

void AppEngine::constructMembers() {
  if (const std::optional<int64_t> seed = startRandomSeed()) random.setSeed(*seed);
  resourceLoader = std::make_unique<midp::ResourceLoader>();
  animData2D = std::make_unique<midp::AnimData2D>();
  uiRenderer = std::make_unique<UiRenderer>();
  animTable3D = std::make_unique<midp::AnimTable3D>();
  soundManager = std::make_unique<midp::SoundManager>();
  textManager = std::make_unique<midp::TextManager>();
  quadOverlay = std::make_unique<midp::QuadOverlay>();
  pointerEventArgs = midp::array<int32_t>(3);
  keyEventArgs = midp::array<int32_t>(3);
}

AppEngine::~AppEngine() {
  if (frameThread) stopFrameThread();
  if (frameTimer) {
    frameTimer->cancel();
    frameTimer = nullptr;
  }
  scene = nullptr;
  menuSceneSlot = nullptr;
  gameSceneSlot = nullptr;
  // The MIDlet may outlive its engine (the frame timer can drop the last reference).
  if (midlet) midlet->engineDestroyed(this);
  midp::BGMusic::setRandomRange(nullptr);
  midlet = nullptr;
  graphics3D = nullptr;
  if (music) music->disable();
  music = nullptr;
  mediaPicker.reset();
  // The simulation and the world live as long as their engine; nothing else owns them.
  midp::StoreUnlocks::getInstance()->clearTakenListener(this);
  delete zibState;
  zibState = nullptr;
  delete zibWorld;
  zibWorld = nullptr;
  if (gEngine == this) gEngine = nullptr;
}

midp::Class* AppEngine::getClass() { return new midp::NamedClass("AppEngine"); }

AppEngine* AppEngine::create(GameMIDlet* owner) {
  gEngine = new AppEngine(owner);
  midp::ScreenAdapter::setDisplaySizeSource(engineCanvasSize);
  midp::MainThreadWaitScope::setHook(frameWaitsOnMainThread);
  return gEngine;
}

AppEngine* AppEngine::getInstance() { return gEngine; }

void AppEngine::setBGMusicForTesting(midp::BGMusic* player) { music = player; }

void AppEngine::loadSounds() {
  music = new midp::BGMusic(soundManager.get());
  // The music's random track comes from the game's shared generator.
  midp::BGMusic::setRandomRange([](int32_t low, int32_t high) {
    AppEngine* engine = AppEngine::getInstance();
    return engine ? engine->randomRange(low, high) : low;
  });
  soundManager->loadSoundEvents();
  for (int32_t sound : {20, 18, 21, 22, 19}) soundManager->loadSound(sound);
}

void AppEngine::loadGameData() {
  loadResourceGroupTable();
  zibWorld = new ZibWorld(this);
  zibWorld->setServices(AppWorldServices::getInstance());
  // Store unlocks are kept in Documents: what they open holds from the start, and one
  // taken while the game runs opens it at once.
  midp::StoreUnlocks* unlocks = midp::StoreUnlocks::getInstance();
  if (!unlocks->getUnlockedSellIds().empty()) {
    zibWorld->setStoreUnlocked(true);
    ZLOG_INFO("store unlocks held at start: the furniture of every progress stage is open");
  }
  unlocks->setTakenListener(this, [this](int32_t sellId) {
    if (!zibWorld) return;
    zibWorld->setStoreUnlocked(true);
    ZLOG_INFO("store unlock %d taken: the furniture of every progress stage is open", sellId);
  });
  zibState = new ZibState(this);
  currentHouse = 0;
  outdoorLocation = -1;
  returnPoint[4] = -1;
}

// ---- lifecycle -----------------------------------------------------------------------

void AppEngine::start() {
  midp::DLCHandler::getInstance()->autoInstallPacks();
  loadResourceGroupFully(3);
  checkSaveSlots();
  requestSceneChange(1, -1);
  paused.store(false);
}

int32_t AppEngine::getDeviceModel() {
  midp::Runtime* runtime = midp::Runtime::getRuntime();
  return runtime ? runtime->getPlatformType() : 0;
}

void AppEngine::markFrameThread() { tOnFrameThread = true; }

void AppEngine::refreshOtherAudio() {
  if (midp::Runtime* runtime = midp::Runtime::getRuntime()) runtime->checkOtherAudio();
}

void AppEngine::startGameLoop() {
  loopRunning.store(true);
  if (getDeviceModel() == kThreadedDeviceModel) {
    if (!frameThread) {
      // The GL context made on this thread is drawn on from the frame thread now: it is
      // released here, and each side makes it current for its own use of it.
      if (host::gl::Context* context = host::gl::Context::current()) context->setSharedAcrossThreads(true);
      frameThread = new FrameThread(this);
      // On a virtual clock the frames fall on the timer's game times: this thread's loop
      // hands them out, one a period, and waits for each.
      const bool paced = host::virtualClock() != nullptr;
      frameThread->setPacedByMainLoop(paced);
      if (frameThread->start())
        ZLOG_INFO("AppEngine: the frame loop runs on a thread of its own%s", paced ? ", paced by the main loop" : "");
      else
        ZLOG_ERROR("AppEngine: the frame thread did not start");
      if (paced) {
        framePacer = new midp::Timer();
        framePacer->schedule(new FramePacerTask(frameThread.get()), 0, kFramePeriodMs);
      }
    }
  } else if (!frameTimer) {
    frameTimer = new midp::Timer();
    frameTimer->schedule(new FrameTimerTask(this), 0, kFramePeriodMs);
  }
}

void AppEngine::stopFrameThread() {
  midp::ReferenceCountedPointer<FrameThread> thread = frameThread;
  if (!thread) return;
  if (framePacer) {
    midp::ReferenceCountedPointer<midp::Timer> pacer = framePacer;
    framePacer = nullptr;
    pacer->cancel();
  }
  thread->requestStop();
  thread->join();
  frameThread = nullptr;
  // The context is this thread's alone again (the views and the view go on using it here).
  if (host::gl::Context* context = host::gl::Context::sharedContext()) context->setSharedAcrossThreads(false);
}

void AppEngine::detachMIDlet(GameMIDlet* owner) {
  if (midlet != owner) return;
  midlet = nullptr;
  loopRunning.store(false);
  if (frameThread) stopFrameThread();
  if (frameTimer) {
    // The timer's task holds this engine; cancelling drops the task.
    midp::ReferenceCountedPointer<midp::Timer> timer = frameTimer;
    frameTimer = nullptr;
    timer->cancel();
  }
}

namespace {
AppEngine::StopObserver& engineStopObserver() {
  static AppEngine::StopObserver observer;
  return observer;
}
AppEngine::FrameObserver& engineFrameObserver() {
  static AppEngine::FrameObserver observer;
  return observer;
}
}  // namespace

void AppEngine::setStopObserver(StopObserver observer) { engineStopObserver() = std::move(observer); }
void AppEngine::setFrameObserver(FrameObserver observer) { engineFrameObserver() = std::move(observer); }

void AppEngine::stop() {
  loopRunning.store(false);
  awaitTickEnd();
  if (scene) scene->end(-1, -1);
  if (engineStopObserver()) engineStopObserver()(*this);
  onLoopStopped();
}

void AppEngine::haltForExit() {
  loopRunning.store(false);
  if (frameThread) stopFrameThread();
  for (Scene* s : {scene.get(), menuSceneSlot.get(), gameSceneSlot.get()})
    if (s) s->stopLoaderForExit();
}

void AppEngine::pause() {
  // The frame thread is held first: the scene and the key state it works on are then
  // this thread's alone until the loop resumes.
  paused.store(true);
  awaitFrameThreadIdle();
  clearSoftKeys();
  clearHeldKeys();
  if (scene) scene->pause();
}

void AppEngine::awaitFrameThreadIdle() {
  // A frame that has begun sees the flag set before it: it ends, and no other begins.
  if (getDeviceModel() != kThreadedDeviceModel) return;
  if (tRunningThreadFrame) return;  // called from inside the frame: it would wait for itself
  while (frameActive.load()) midp::Thread::yield();
}

void AppEngine::awaitTickEnd() {
  // A tick waiting on the main thread (a prompt, a picker) counts its frame as over, and
  // goes on once the loop has stopped: the scene is ended only after that tick has left.
  // Work the tick waits for on this thread runs meanwhile, as the pacer would run it.
  if (getDeviceModel() != kThreadedDeviceModel) return;
  if (tRunningThreadFrame) return;
  host::RunLoop& mainLoop = host::RunLoop::main();
  const bool onMain = mainLoop.isMainThread();
  while (ticking.load() || frameActive.load()) {
    midp::ReferenceCountedPointer<FrameThread> thread = frameThread;
    if (onMain && thread && thread->needsMain()) mainLoop.runPending();
    midp::Thread::yield();
  }
}

void AppEngine::resume() {
  if (scene) {
    scene->resetTouch();
    scene->resume();
  }
  clearSoftKeys();
  clearHeldKeys();
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    keyQueueCount = 0;
  }
  paused.store(false);
}

void AppEngine::showNotify() {
  if (paused.load()) {
    resume();
    startGameLoop();
  }
}

void AppEngine::onAudioEvent(int32_t event) {
  if (frameThread && !tOnFrameThread) {
    std::lock_guard<std::mutex> lock(audioEventMutex);
    pendingAudioEvents.push_back(event);
    return;
  }
  applyAudioEvent(event);
}

void AppEngine::applyPendingAudioEvents() {
  std::vector<int32_t> events;
  {
    std::lock_guard<std::mutex> lock(audioEventMutex);
    events.swap(pendingAudioEvents);
  }
  for (int32_t event : events) applyAudioEvent(event);
}

void AppEngine::applyAudioEvent(int32_t event) {
  if (event == 1) {
    if (music) music->suspend();
    soundManager->pauseAll();
  } else if (event == 2) {
    bool pickerPlays = mediaPicker && mediaPicker->isPlaying();
    if (!midp::Manager::isOtherAudioPlaying() && !pickerPlays && music) music->resumeAfterSuspend();
    soundManager->resumeAll();
  }
}

// ---- frame ---------------------------------------------------------------------------

void AppEngine::tick(int32_t elapsedMs) {
  // The frame is what a waiting jolt of the accelerometer must be read in.
  AccelerometerIPhone* accelerometer = AccelerometerIPhone::getInstance();
  accelerometer->frameBegins();
  if (engineFrameObserver()) engineFrameObserver()(*this, false);
  int32_t released = processKeys();
  soundManager->update(elapsedMs);
  if (music) {
    music->setOtherAudioPlaying(midp::Manager::isOtherAudioPlaying());
    music->update(elapsedMs);
  }
  updateScene(elapsedMs);
  clearKeyBits(released);
  accelerometer->frameEnds();
}

void AppEngine::performRequestedSceneChange() {
  if (requestedSceneId == -1) return;
  performSceneChange(requestedSceneId, requestedSceneParam);
  requestedSceneId = -1;
  requestedSceneParam = -1;
}

void AppEngine::updateScene(int32_t elapsedMs) {
  performRequestedSceneChange();
  if (!scene) return;
  // The scene may be replaced while it handles its events; it lives through this frame.
  midp::ReferenceCountedPointer<Scene> current = scene;
  // Whether the last frame painted the finished fade to black, before the scene's handling
  // starts another fade.
  const bool blackShown = fadeDirection < 0 && fadeFinished && fadeLevel <= 0;
  int32_t step = std::min(elapsedMs, kMaxSceneStepMs);
  advanceFade(step);
  dispatchPointerEvents();
  keyEventArgs[0] = softKeyCommands;
  keyEventArgs[1] = heldKeys;
  keyEventArgs[2] = -1;
  current->handleEvent(Scene::EVENT_KEY, keyEventArgs);
  current->update(step);
  // A change asked for once the fade to black has shown its black picture (a scene leaves
  // so) is carried out before this frame is painted, after the scene's own handling: the
  // frame would only be black again, and the next scene's first picture can take its place.
  // A fade that has only just started leaves the change to the next frame's start.
  if (blackShown && fadeLevel <= 0) performRequestedSceneChange();
}

void AppEngine::paintFrame() {
  painting.store(true);
  repaint();
  serviceRepaints();
  painting.store(false);
  framesRunCount.fetch_add(1);
  if (engineFrameObserver()) engineFrameObserver()(*this, true);
}

bool AppEngine::runsFrames() const {
  if (!loopRunning.load() || paused.load()) return false;
  return !frameThread || !frameThread->waitsOnMain();
}

void AppEngine::runThreadFrame(int32_t elapsedMs) {
  // Announce the frame, then look at the flags: pause() and stop() set theirs before they
  // wait for frameActive, so either they wait for this frame or it does not run.
  frameActive.store(true);
  if (paused.load() || !loopRunning.load()) {
    frameActive.store(false);
    return;
  }
  tRunningThreadFrame = true;
  {
    // The GL context is this thread's for the frame (the tick may make GL objects too).
    host::gl::Context::Use gl(host::gl::Context::sharedContext());
    tFrameEngine = this;
    tFrameGL = &gl;
    ticking.store(true);
    tick(elapsedMs);
    ticking.store(false);
    if (loopRunning.load()) paintFrame();
    tFrameGL = nullptr;
    tFrameEngine = nullptr;
  }
  tRunningThreadFrame = false;
  frameActive.store(false);
}

namespace {
// The outermost wait on the main thread of each thread (midp::MainThreadWaitScope).
thread_local std::optional<AppEngine::MainThreadWait> tMainThreadWait;
}  // namespace

void AppEngine::frameWaitsOnMainThread(bool begins) {
  if (begins)
    tMainThreadWait.emplace();
  else
    tMainThreadWait.reset();
}

AppEngine::MainThreadWait::MainThreadWait() : engine_(tFrameEngine) {
  if (!engine_) return;
  if (tFrameGL) tFrameGL->suspend();
  engine_->frameActive.store(false);
  if (engine_->frameThread) engine_->frameThread->setWaitingOnMain(true);
}

AppEngine::MainThreadWait::~MainThreadWait() {
  if (!engine_) return;
  // As a frame's start: announce, then look at the flags, so that a pause either waits
  // for the rest of this frame or holds it until the engine resumes.
  for (;;) {
    engine_->frameActive.store(true);
    if (!engine_->paused.load() || !engine_->loopRunning.load()) break;
    engine_->frameActive.store(false);
    midp::Thread::yield();
  }
  if (engine_->frameThread) engine_->frameThread->setWaitingOnMain(false);
  if (tFrameGL) tFrameGL->resume();
}

void AppEngine::paint(midp::Graphics* g) {
  if (scene && loopRunning.load()) scene->paint(g);
  midp::SplitScreen::beginPass(1);
  if (fadeLevel < kFadeOpaque) paintFadeOverlay(g);
  if (!fadeFinished &&
      ((fadeDirection >= 1 && fadeLevel >= kFadeOpaque) || (fadeDirection < 0 && fadeLevel <= 0)))
    fadeFinished = true;
  midp::SplitScreen::beginPass(0);
}

// ---- accessors and navigation --------------------------------------------------------

Scene* AppEngine::getCurrentScene() const { return scene.get(); }
SceneGame* AppEngine::getSceneGame() const {
  return sceneId == 2 ? dynamic_cast<SceneGame*>(scene.get()) : nullptr;
}
SceneMenu* AppEngine::getSceneMenu() const {
  return sceneId == 1 ? dynamic_cast<SceneMenu*>(scene.get()) : nullptr;
}

void AppEngine::saveReturnPoint(MapObject* target) {
  SceneGame* game = getSceneGame();
  int32_t position[3];
  if (game && game->getActiveZibPosition(position)) {
    returnPoint[0] = position[0];
    returnPoint[1] = position[1];
  }
  if (target && game && game->getMapObjectPosition(target, position)) {
    returnPoint[2] = position[0];
    returnPoint[3] = position[1];
    returnPoint[4] = position[2];
  } else {
    returnPoint[4] = -1;
  }
  currentHouse = -1;
}
