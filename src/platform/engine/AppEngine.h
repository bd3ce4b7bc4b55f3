#pragma once
// The application object and the one canvas of the game. It owns the long-lived services
// (resources, animation data, UI renderer, sound, music, text, random numbers, the
// simulation and the world), the current scene, the input queues, the fade, the options
// and the seven save slots, and drives everything from a frame loop every 16 ms.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "game/assets/GameInterface.h"
#include "platform/engine/ConstantsAggregate.h"
#include "runtime/Canvas.h"
#include "runtime/Random.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/array.h"

namespace midp {
class AnimData2D;
class AnimTable3D;
class BGMusic;
class DataInputStream;
class Graphics;
class Graphics3D;
class OutputStream;
class QuadOverlay;
class ResourceLoader;
class SoundManager;
class TextManager;
class Timer;
}  // namespace midp

class FrameThread;
class GameMIDlet;
class MapObject;
class MediaPicker;
class Scene;
class SceneGame;
class SceneMenu;
class UiRenderer;
class ZibState;
class ZibWorld;

class AppEngine : public midp::Canvas, public midp::GameInterface, public ConstantsAggregate {
 public:
  static constexpr int32_t kSlotCount = 7;
  static constexpr int32_t kSaveVersion = 140;
  static constexpr int32_t kFramePeriodMs = 16;
  static constexpr int32_t kMaxSceneStepMs = 135;
  static constexpr int32_t kPointerQueueSize = 50;
  static constexpr int32_t kKeyQueueSize = 8;
  static constexpr int32_t kFadeOpaque = 0xffffff;
  static constexpr int32_t kUiDataResource = 181;
  static constexpr int32_t kThreadedDeviceModel = 3;

  // Key bits of the key event 11.
  static constexpr int32_t KEY_POUND_BIT = 0x400;
  static constexpr int32_t KEY_STAR_BIT = 0x800;
  static constexpr int32_t KEY_FIRE_BIT = 0x1000;
  static constexpr int32_t KEY_UP_BIT = 0x2000;
  static constexpr int32_t KEY_DOWN_BIT = 0x4000;
  static constexpr int32_t KEY_LEFT_BIT = 0x8000;
  static constexpr int32_t KEY_RIGHT_BIT = 0x10000;
  static constexpr int32_t KEY_LEFT_SOFT_BIT = 0x20000;
  static constexpr int32_t KEY_RIGHT_SOFT_BIT = 0x40000;
  static constexpr int32_t KEY_CLEAR_BIT = 0x80000;

  // Option ids (string ids of their labels).
  static constexpr int32_t OPTION_SOUND = 2101;
  static constexpr int32_t OPTION_MUSIC = 2102;
  static constexpr int32_t OPTION_VIBRATION = 2103;
  static constexpr int32_t OPTION_HINTS = 2104;
  static constexpr int32_t OPTION_AUTONOMY = 2105;
  static constexpr int32_t OPTION_RESERVED = 2106;
  static constexpr int32_t OPTION_ANALYTICS = 2121;

  // A bare engine: every member at its initial value, nothing loaded, not the singleton.
  // The simulation's own tests use it for the random numbers and the dream bits.
  AppEngine();
  // The application's engine: members, then the loading sequence (animation data, 3D
  // renderer, UI atlas, sounds, UI data, world and simulation, settings, text, music picker).
  explicit AppEngine(GameMIDlet* midlet);
  ~AppEngine() override;
  AppEngine(const AppEngine&) = delete;
  AppEngine& operator=(const AppEngine&) = delete;

  midp::Class* getClass() override;

  // Builds the application's engine and makes it the singleton (count 0: the MIDlet takes
  // the first reference).
  static AppEngine* create(GameMIDlet* midlet);
  // The singleton, null before create and after it was destroyed.
  static AppEngine* getInstance();

  // ---- lifecycle and loop
  void start();
  void startGameLoop();
  void stop();
  // Told once a stop has ended the scene (its save written), before the engine goes: a run
  // that prints the simulation state's digest takes it there.
  using StopObserver = std::function<void(AppEngine&)>;
  static void setStopObserver(StopObserver observer);
  // Told on the frame's thread as each frame starts (ended false, before its tick) and ends
  // (ended true, after its paint): what a frame costs is read around it.
  using FrameObserver = std::function<void(AppEngine&, bool ended)>;
  static void setFrameObserver(FrameObserver observer);
  // The program ends without a stop (its frames or script ran out, the window closed): the
  // loop stops, a frame thread ends and the scenes' loading threads are joined; the scenes
  // and the saves are left as they are.
  void haltForExit();
  void pause();
  void resume();
  void requestStopLoop() { loopRunning.store(false); }
  bool isPaused() const { return paused.load(); }
  bool isLoopRunning() const { return loopRunning.load(); }
  bool isTicking() const { return ticking.load(); }
  bool isPaintingFrame() const { return painting.load(); }
  // Frames run to their end (tick and paint), by either driver: a script played on the
  // real clock goes on with the game's frames.
  uint64_t framesRun() const { return framesRunCount.load(); }
  // Whether frames run now: the loop runs, the engine is not paused and no frame of the
  // frame thread waits on the main thread (a text prompt, a video).
  bool runsFrames() const;
  void showNotify() override;
  void hideNotify() override {}
  // 1: an audio interruption begins; 2: it ends. With a frame thread running, an event
  // from another thread is handed to the frame thread, where the music runs.
  void onAudioEvent(int32_t event);
  // The frame thread, each pass: the audio events handed to it, in order.
  void applyPendingAudioEvents();
  // The frame thread, first: marks the calling thread as it.
  static void markFrameThread();
  void stopFrameThread();
  // On the threaded model: returns once no frame of the frame thread runs (at once when
  // called on that thread). With paused or loopRunning changed before, none starts after.
  void awaitFrameThreadIdle();
  // As awaitFrameThreadIdle, and also for a tick that waits on the main thread with its
  // frame counted as over (for stop: with the loop stopped, that tick goes on to its end).
  void awaitTickEnd();
  // The MIDlet is going away: it gets no more calls from the engine, the loop stops and the
  // frame driver lets go of the engine, so the engine ends with its last outside reference.
  // The caller holds a reference across the call.
  void detachMIDlet(GameMIDlet* owner);

  void tick(int32_t elapsedMs);
  void updateScene(int32_t elapsedMs);
  void paint(midp::Graphics* g) override;
  // One pass of a frame driver: repaint and serviceRepaints with painting set.
  void paintFrame();
  // One pass of the frame thread: the tick with ticking set, then the paint while the
  // loop still runs.
  void runThreadFrame(int32_t elapsedMs);
  // The frame drivers' call into the runtime: refresh its idea of other audio playing.
  static void refreshOtherAudio();

  // Held by a frame-thread caller while it waits for the main thread (a text prompt): the
  // frame counts as over meanwhile (pause and stop do not wait for it, the main thread's
  // pacer hands out no frame), and the GL context is free for the main thread. When it
  // ends, the frame goes on once the engine is not paused (or the loop stopped).
  // Does nothing outside a frame of the frame thread. Made for each midp::MainThreadWaitScope
  // (frameWaitsOnMainThread is its hook), which the frame's code holds.
  class MainThreadWait {
   public:
    MainThreadWait();
    ~MainThreadWait();
    MainThreadWait(const MainThreadWait&) = delete;
    MainThreadWait& operator=(const MainThreadWait&) = delete;

   private:
    AppEngine* engine_;
  };
  static void frameWaitsOnMainThread(bool begins);
  // The device model the loop chooses its driver by (the runtime's platform type).
  static int32_t getDeviceModel();

  // ---- accessors
  GameMIDlet* getMIDlet() const { return midlet; }
  midp::Graphics3D* getGraphics3D() const { return graphics3D.get(); }
  midp::ResourceLoader* getResourceLoader() const { return resourceLoader.get(); }
  midp::AnimData2D* getAnimData2D() const { return animData2D.get(); }
  UiRenderer* getUiRenderer() const { return uiRenderer.get(); }
  midp::AnimTable3D* get3DData() const { return animTable3D.get(); }
  midp::SoundManager* getSoundManager() const { return soundManager.get(); }
  midp::BGMusic* getBGMusic() const { return music.get(); }
  // Tests of engines built without their data give the music player they observe.
  void setBGMusicForTesting(midp::BGMusic* player);
  midp::TextManager* getTextManager() const { return textManager.get(); }
  MediaPicker* getMediaPicker() const { return mediaPicker.get(); }
  midp::QuadOverlay* getQuadOverlay() const { return quadOverlay.get(); }
  ZibState* getZibState() const { return zibState; }
  ZibWorld* getZibWorld() const { return zibWorld; }
  Scene* getCurrentScene() const;
  // The current scene while it is the game scene (id 2) / the menu scene (id 1), else null.
  SceneGame* getSceneGame() const;
  SceneMenu* getSceneMenu() const;

  // ---- navigation state kept for the game scene
  void setCurrentHouse(int32_t house) {
    currentHouse = house;
    outdoorLocation = -1;
  }
  int32_t getCurrentHouse() const { return currentHouse; }
  void setOutdoorLocation(int32_t id) { outdoorLocation = id; }
  int32_t getOutdoorLocation() const { return outdoorLocation; }
  void saveReturnPoint(MapObject* target);
  int32_t getReturnX() const { return returnPoint[0]; }
  int32_t getReturnY() const { return returnPoint[1]; }
  int32_t getReturnTargetX() const { return returnPoint[2]; }
  int32_t getReturnTargetY() const { return returnPoint[3]; }
  int32_t getReturnTargetId() const { return returnPoint[4]; }

  // Empty hooks; their texts only label the places that call them.
  void profileStart(const char* /*label*/) {}
  void profileEnd(const char* /*label*/) {}
  void debugLog(const char* /*message*/) {}
  void debugAssert(bool /*condition*/, const char* /*message*/) {}
  // A 400 ms vibration request; the platform has no vibration.
  void vibrateShort() {}

  // ---- input queues and key mapping
  void keyPressed(int32_t keyCode) override;
  void keyReleased(int32_t keyCode) override;
  void pointerPressed(int32_t x, int32_t y, int32_t pointerId, int32_t tapCount) override;
  void pointerDragged(int32_t x, int32_t y, int32_t pointerId) override;
  void pointerReleased(int32_t x, int32_t y, int32_t pointerId) override;
  int32_t mapKey(int32_t keyCode);
  int32_t processKeys();
  void clearKeyBits(int32_t bits) { heldKeys &= ~bits; }
  void clearSoftKeys() {
    softKeyCommands = 0;
    heldKeys &= ~KEY_CLEAR_BIT;
  }
  void clearHeldKeys() { heldKeys = 0; }
  void setSoftKeyPair(int32_t left, int32_t right) {
    leftSoftKeyValue = left;
    rightSoftKeyValue = right;
  }
  void queuePointerEvent(int32_t type, int32_t x, int32_t y, int32_t pointerId);
  void dispatchPointerEvents();
  void emulateKeypadTouch(int32_t type, int32_t x, int32_t y, int32_t pointerId);
  void clearPointerQueue() {
    std::lock_guard<std::mutex> lock(inputMutex);
    pointerCounts[0] = 0;
    pointerCounts[1] = 0;
  }
  int32_t getHeldKeys() const { return heldKeys; }
  int32_t getSoftKeyCommands() const { return softKeyCommands; }
  int32_t getKeyQueueCount() const {
    std::lock_guard<std::mutex> lock(inputMutex);
    return keyQueueCount;
  }
  int32_t getPointerCount(int32_t buffer) const {
    std::lock_guard<std::mutex> lock(inputMutex);
    return pointerCounts[buffer & 1];
  }
  int32_t getEmulatedKey() const { return emulatedKey; }

  // Position of the last dispatched pointer event before the scene mapped it.
  static int32_t lastPointerX;
  static int32_t lastPointerY;

  // ---- scene changes, fades and overlays
  void requestSceneChange(int32_t sceneId, int32_t param) {
    requestedSceneId = sceneId;
    requestedSceneParam = param;
  }
  int32_t getNextSceneId() const { return requestedSceneId; }
  int32_t getSceneId() const { return sceneId; }
  // Carries out a change at the start of a frame; false (current scene kept) for an id
  // that names no scene.
  bool performSceneChange(int32_t newSceneId, int32_t param);
  // The change asked for with requestSceneChange, when there is one, then none pending.
  void performRequestedSceneChange();
  // Builds the scene for an id; null for an id that names none. Tests replace it.
  using SceneFactory = std::function<Scene*(AppEngine* engine, int32_t sceneId)>;
  void setSceneFactory(SceneFactory factory) { sceneFactory = std::move(factory); }

  void startFadeIn();
  void startFadeOut();
  // A fade that brightens to the full picture from the grey level given instead of black.
  void startFadeOutFrom(int32_t level);
  void resetFade();
  void setFadeSpeed(int32_t speed) { fadeSpeed = speed; }
  bool isFading() const { return fadeActive && !fadeFinished; }
  bool isFadingIn() const { return isFading() && fadeDirection == -1; }
  bool isFadeFinished() const { return fadeFinished; }
  int32_t getFadeLevel() const { return fadeLevel; }
  void advanceFade(int32_t elapsedMs);
  void paintFadeOverlay(midp::Graphics* g);
  void drawDimOverlay(midp::Graphics* g);
  void drawColourOverlay(midp::Graphics* g, int32_t blending, int32_t argb, int32_t x, int32_t y,
                         int32_t width, int32_t height);

  // ---- save container, settings and slots
  midp::array<signed char> readSaveFile(midp::String* name);
  // The payload inside a whole save file, empty when the file is too short or damaged.
  static midp::array<signed char> unpackSaveFile(const midp::array<signed char>& file);
  // False when the file could not be written completely; the previous file then stays.
  bool writeSaveFile(midp::String* name, const midp::array<signed char>& payload);
  static int32_t checksum(const midp::array<signed char>& data, int32_t start, int32_t end);
  // Opens the stream a save file is written through; tests replace it.
  using SaveStreamOpener = std::function<midp::OutputStream*(midp::String* path)>;
  void setSaveStreamOpener(SaveStreamOpener opener) { saveStreamOpener = std::move(opener); }

  void loadSettings();
  void removeStaleSaveTemps();
  // The copy of the last settings file that read whole, taken when a damaged one is not.
  static constexpr const char* kSettingsBackupName = "vroxset.bak";
  // Reads a settings payload; false when it is damaged or of an unknown version.
  bool readSettings(const midp::array<signed char>& payload);
  bool saveSettings();
  midp::array<signed char> buildSettingsPayload();
  void resetSettings();
  int32_t getOption(int32_t id);
  void setOption(int32_t id, int32_t value);
  bool isTelemetryChoiceMade() const { return analyticsAnswered; }
  void markTelemetryChoiceMade();
  bool getSavedFlagB() const { return reservedFlag; }
  // The player's choice of language (an index of the text manager's languages).
  void setLanguage(int32_t index);
  // No choice: the texts follow the device's language, at every start.
  void followDeviceLanguage();
  // The chosen language, -1 while the texts follow the device's.
  int32_t getLanguageIndex() const { return languageIndex; }
  bool areHintsEnabled() const { return hintsOn; }
  bool isAutonomyEnabled() const { return autonomyOn; }
  bool isVibrationOn() const { return vibrationOn; }
  bool isTutorialDone() const { return tutorialDone; }
  void setTutorialDone(bool done) { tutorialDone = done; }

  midp::String* getSlotName(int32_t slot) const;
  void setSlotName(midp::String* name, int32_t slot);
  bool isSlotUsed(int32_t slot) const;
  // The calendar day (from 0; the first day is the game's first Sunday, midnight to midnight)
  // and money of a used slot's game as this run last loaded or saved it;
  // the start loads every used slot, so the slot cards can tell games apart without a
  // second reader of the files. Day -1 when the game was never read this run.
  struct SlotSummary {
    int32_t day = -1;
    int32_t money = 0;
  };
  SlotSummary getSlotSummary(int32_t slot) const;
  void clearSlot(int32_t slot);
  // The player deletes the game of a slot: its file is removed and the slot freed.
  void deleteSlot(int32_t slot);
  // The player resets the progress: every slot's file is removed, the settings are
  // reset (all slots free) and the lifetime dreams cleared, and the settings saved.
  void resetProgress();
  void removeSlotFile(int32_t slot);
  void clearAllSlots();
  int32_t countUsedSlots() const;
  int32_t getCurrentSlot() const { return currentSlot; }
  bool isCurrentSlotUsed() const { return isSlotUsed(currentSlot); }
  midp::String* getCurrentSlotName() const { return getSlotName(currentSlot); }
  void setCurrentSlotName(midp::String* name) { setSlotName(name, currentSlot); }
  void clearCurrentSlotName() { setSlotName(nullptr, currentSlot); }
  void selectSlot(int32_t slot);
  void checkSaveSlots();
  // A used slot whose file is there but does not load: its game is kept, and nothing
  // writes over it until the player agrees to start a new game in its place.
  bool isSlotUnreadable(int32_t slot) const;
  bool isCurrentSlotUnreadable() const { return isSlotUnreadable(currentSlot); }
  void discardUnreadableCurrentSlot();
  void newGame();
  bool loadGame();
  // Reads a slot payload into the simulation and the world; false when it is unusable.
  bool readGamePayload(const midp::array<signed char>& payload);
  bool saveGame();
  midp::array<signed char> buildGamePayload();
  void startGameInCurrentSlot();
  void loadCurrentSlot();
  bool hasSaveError() const { return saveError; }

  bool isHintShown(int32_t h) const;
  void setHintShown(int32_t h);
  bool isDreamDiscovered(int32_t d) const;
  void markDreamDiscovered(int32_t d);
  int32_t countDiscoveredDreams() const;
  bool isDreamFulfilled(int32_t d) const;
  void markDreamFulfilled(int32_t d);
  int32_t countFulfilledDreams() const;
  void clearGameDreamBits();
  void resetDreamProgress();
  bool isAllDreamsRewardGiven() const { return allDreamsRewardGiven; }
  void setAllDreamsRewardGiven();
  uint64_t getLifetimeDreamWord(int32_t i) const { return lifetimeDreams[i & 3]; }

  // ---- UI data and resource groups
  void loadResourceGroupTable();
  // Reads the UI data from a stream; false when it ended early (what was read is kept).
  bool readResourceGroupTable(midp::DataInputStream* in);
  // Reads a data id and answers its value; an id outside the table is logged and gives 0.
  static int32_t remapResourceId(midp::DataInputStream* in);
  static constexpr int32_t kResourceIdCount = 40;
  midp::array<int16_t> getIntArrayRow(int32_t i) const;
  int32_t getLayoutCount() const { return uiLayouts.length; }
  const midp::array<int32_t>& getAnimImageGroups() const { return animImageGroups; }
  const midp::array<int32_t>& getUiImageGroups() const { return uiImageGroups; }
  void resetResourceGroupLoader() { groupLoadPosition = 0; }
  bool loadResourceGroupStep(int32_t mask);
  void loadResourceGroupFully(int32_t mask);
  void unloadResourceGroup(int32_t mask, int32_t variant);

  // ---- random numbers, selection lists, array searches
  // From low to high, both included (a high below low gives low).
  int32_t randomRange(int32_t low, int32_t high);
  int32_t randomPercent() { return randomRange(0, 99); }
  void setRandomSeed(int64_t seed) { random.setSeed(seed); }
  // The seed every engine made from now on starts its generator with (none: the clock).
  // Taken at construction, before the new game's first draws.
  static void setStartRandomSeed(std::optional<int64_t> seed);

  static void initSelectionList(const midp::array<int32_t>& list, int32_t kind);
  static void resetSelectionList(const midp::array<int32_t>& list, int32_t kind, int32_t visibleRows);
  // False (nothing stored) when the list has no room for another item.
  static bool selectionListAdd(const midp::array<int32_t>& list, int32_t item);
  static bool selectionListContains(const midp::array<int32_t>& list, int32_t item);
  static void copySelectionList(const midp::array<int32_t>& destination, const midp::array<int32_t>& source);
  static void scrollSelectionList(const midp::array<int32_t>& list);
  static int32_t indexOfFlag(int32_t mask, const midp::array<int16_t>& a) {
    return indexOfFlagFrom(mask, a, 0);
  }
  static int32_t indexOfFlagFrom(int32_t mask, const midp::array<int16_t>& a, int32_t start);
  static int32_t nthIndexNotEqual(int32_t k, const midp::array<int8_t>& a, int32_t value);
  static int32_t nthIndexWithFlag(int32_t k, const midp::array<int16_t>& a, int32_t mask);
  static int32_t countEqualBytes(int32_t value, const midp::array<int8_t>& a);
  static int32_t countEqualShorts(int32_t value, const midp::array<int16_t>& a);
  static int32_t countWithFlag(int32_t mask, const midp::array<int16_t>& a) {
    return countWithFlagFrom(mask, a, 0);
  }
  static int32_t countWithFlagFrom(int32_t mask, const midp::array<int16_t>& a, int32_t start);

 private:
  void constructMembers();
  void loadSounds();
  bool slotFileExists(int32_t slot) const;
  // The current slot's summary from the game in memory.
  void noteCurrentSlotSummary();
  void keepSettingsBackup();
  void recoverSlotsFromFiles();
  // The store bridge's language follows the texts'.
  void tellStoreTheLanguage();
  void loadGameData();
  // Empty hooks: between the tries of a group image and after a group unloads, after a
  // scene has ended, after the loop has stopped.
  void onGroupRetry() {}
  void onGroupUnloaded() {}
  void onSceneEnded() {}
  void onLoopStopped() {}

  bool saveError = false;
  midp::ReferenceCountedPointer<FrameThread> frameThread;
  midp::ReferenceCountedPointer<midp::Timer> frameTimer;
  // The frame thread's pacer on a virtual clock (a scripted run): hands out its frames.
  midp::ReferenceCountedPointer<midp::Timer> framePacer;
  void applyAudioEvent(int32_t event);
  std::mutex audioEventMutex;
  std::vector<int32_t> pendingAudioEvents;
  // Shared with the frame thread on device model 3.
  std::atomic<bool> painting{false};
  std::atomic<bool> ticking{false};
  // A frame of the frame thread runs, from before its flag checks to after its paint.
  std::atomic<bool> frameActive{false};
  std::atomic<uint64_t> framesRunCount{0};
  GameMIDlet* midlet = nullptr;
  std::atomic<bool> loopRunning{false};
  midp::ReferenceCountedPointer<Scene> scene;
  std::atomic<bool> paused{true};
  // Reuse slots for the two scene classes; nothing fills them.
  midp::ReferenceCountedPointer<Scene> menuSceneSlot;
  midp::ReferenceCountedPointer<Scene> gameSceneSlot;
  midp::ReferenceCountedPointer<midp::Graphics3D> graphics3D;
  std::unique_ptr<midp::ResourceLoader> resourceLoader;
  std::unique_ptr<midp::AnimData2D> animData2D;
  std::unique_ptr<UiRenderer> uiRenderer;
  std::unique_ptr<midp::AnimTable3D> animTable3D;
  std::unique_ptr<midp::SoundManager> soundManager;
  midp::ReferenceCountedPointer<midp::BGMusic> music;
  midp::Random random;
  std::unique_ptr<midp::TextManager> textManager;
  std::unique_ptr<MediaPicker> mediaPicker;

  // The key queue and the pointer queue's filling buffer are shared between the thread
  // that receives input and the thread that runs frames.
  mutable std::mutex inputMutex;
  // Pointer queue: two buffers of 50 events; one fills while the other is delivered.
  int32_t pointerWriteBuffer = 0;
  int32_t pointerCounts[2] = {0, 0};
  int32_t pointerTypes[2][kPointerQueueSize] = {};
  int32_t pointerXs[2][kPointerQueueSize] = {};
  int32_t pointerYs[2][kPointerQueueSize] = {};
  int32_t pointerIds[2][kPointerQueueSize] = {};
  midp::array<int32_t> pointerEventArgs;
  // Key state.
  int32_t emulatedKey = -1;
  int32_t heldKeys = 0;
  int32_t softKeyCommands = 0;
  int32_t keyQueue[kKeyQueueSize] = {};
  int32_t keyQueueCount = 0;
  midp::array<int32_t> keyEventArgs;
  int32_t rightSoftKeyValue = 0;
  int32_t leftSoftKeyValue = 0;

  std::unique_ptr<midp::QuadOverlay> quadOverlay;
  // Fade.
  bool fadeActive = false;
  int32_t fadeLevel = 0;
  int32_t fadeDirection = 0;
  int32_t fadeSpeed = 0;
  bool fadeFinished = false;
  // Scene ids.
  int32_t sceneId = 0;
  int32_t requestedSceneId = 0;
  int32_t requestedSceneParam = 0;
  SceneFactory sceneFactory;

  // Resource groups.
  midp::array<int32_t> animImageGroups;
  midp::array<int32_t> uiImageGroups;
  int32_t groupLoadPosition = 0;

  // Options and slots.
  bool vibrationOn = true;
  bool hintsOn = true;
  bool tutorialDone = false;
  bool autonomyOn = true;
  bool reservedOption = true;
  bool analyticsAnswered = false;
  int32_t languageIndex = -1;
  int32_t currentSlot = 0;
  bool slotUsed[kSlotCount] = {};
  bool slotUnreadable[kSlotCount] = {};
  SlotSummary slotSummaries[kSlotCount];
  uint32_t hintBits[2] = {0, 0};
  bool allDreamsRewardGiven = false;
  bool reservedFlag = false;
  uint64_t lifetimeDreams[4] = {0, 0, 0, 0};
  uint64_t gameDreams[4] = {0, 0, 0, 0};
  midp::ReferenceCountedPointer<midp::String> slotNames[kSlotCount];
  SaveStreamOpener saveStreamOpener;

  ZibState* zibState = nullptr;
  ZibWorld* zibWorld = nullptr;
  int32_t currentHouse = 0;
  int32_t outdoorLocation = 0;
  midp::array<midp::array<int16_t>> uiLayouts;
  int32_t returnPoint[5] = {0, 0, 0, 0, 0};
};
