#pragma once
// The menu scene (scene 1): it loads the menu behind the loading screen on a loader thread,
// then shows the title backdrop with the main menu, the banner and the ticker, the seven
// save slots, the language list and the shared pages, and leads into a new or saved game.
#include <array>
#include <atomic>
#include <functional>
#include <set>

#include "game/ui/Scene.h"
#include "game/ui/ValueFilter.h"
#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

namespace midp {
class AnimPlayer3D;
class Camera;
class Group;
class Image;
class Model;
class Node;
class Transform;
class World;
}  // namespace midp

class MenuPanel;
class ModelPreview;

class SceneMenu : public Scene {
 public:
  static constexpr int32_t kSceneId = 1;
  // Resource groups: the loading screen's images, and the menu's.
  static constexpr int32_t kLoadingScreenGroup = 4;
  static constexpr int32_t kMenuGroup = 8;
  static constexpr int32_t kBackdropModel = 292;
  static constexpr int32_t kBackdropAnimation = 268;
  static constexpr int32_t kTelemetryDelayMs = 1000;

  // Menu states.
  static constexpr int32_t STATE_LOADING = 1;
  static constexpr int32_t STATE_LEAVING = 2;
  static constexpr int32_t STATE_MAIN_MENU = 4;
  static constexpr int32_t STATE_DREAMS = 5;
  static constexpr int32_t STATE_MUSIC_PICKER = 6;
  static constexpr int32_t STATE_SLOTS = 7;
  static constexpr int32_t STATE_DELETE = 8;
  static constexpr int32_t STATE_CONFIRM_DELETE = 9;
  static constexpr int32_t STATE_MKZ_INTRO = 10;
  static constexpr int32_t STATE_MKZ_LOOKS = 11;
  static constexpr int32_t STATE_MKZ_WISH = 12;
  static constexpr int32_t STATE_MKZ_TRAITS = 13;
  static constexpr int32_t STATE_MKZ_NAME = 14;
  static constexpr int32_t STATE_CONFIRM_CANCEL = 16;
  static constexpr int32_t STATE_CONFIRM_FINISH = 17;
  // A used slot whose game cannot be read: a new game there only on the player's yes.
  static constexpr int32_t STATE_CONFIRM_REPLACE = 18;
  static constexpr int32_t STATE_EDIT_ENTRY = 32;
  static constexpr int32_t STATE_CONFIRM_DISCARD = 33;
  static constexpr int32_t STATE_CONFIRM_KEEP = 34;
  static constexpr int32_t STATE_TELEMETRY = 36;

  // Loader states.
  static constexpr int32_t LOADER_RUN = 0;
  static constexpr int32_t LOADER_PAUSED = 1;
  static constexpr int32_t LOADER_DONE = 2;

  explicit SceneMenu(AppEngine* app);
  ~SceneMenu() override;
  midp::Class* getClass() override;

  // The loader thread's body.
  void run() override;
  int32_t getSceneId() override { return kSceneId; }
  void start(int32_t param) override;
  void pause() override;
  void resume() override;
  void end(int32_t nextSceneId, int32_t param) override;
  void paint(midp::Graphics* g) override;
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;
  void transformPointer(int32_t& x, int32_t& y) override;

  int32_t getStartParam() const { return startParam; }
  bool isPaused() const { return paused; }
  bool hasGameDataError() const { return gameDataError; }

  // ---- states
  int32_t getMenuState() const { return menuState; }
  int32_t getPreviousState() const { return previousState; }
  int32_t getPendingState() const { return pendingState; }
  int32_t getStateAfterLoading() const { return stateAfterLoading; }
  int32_t getTimeInMenuState() const { return timeInMenuState; }
  bool isEditMode() const { return editMode; }
  // The main menu turns to the usage-reports question on its own after a second, until the
  // player has answered it once, and the question's buttons take taps once it has popped
  // in: till then the menu has not settled on what takes taps.
  bool usageQuestionPending() const;
  // A finger is down, or a main-menu button or row is still acting on the last tap.
  bool isTapUnderWay() const;
  // Leaves the current state and runs the entry action of the new one.
  void setMenuState(int32_t state);
  // Switches to the state once a fade to black has finished, then fades back.
  void setMenuStateAfterFade(int32_t state);
  void leaveToScene(int32_t sceneId, int32_t param);
  // States 8 and 9 pick a slot to delete; the slot list dims its empty rows there.
  bool isSlotPickState() const { return menuState == STATE_DELETE || menuState == STATE_CONFIRM_DELETE; }
  // The preview of the selected save slot.
  ModelPreview* getSlotPreview();
  // The saved-game cards' picture: the tazlet without its billboard, aimed above its middle
  // so that its top stays inside a short card.
  void prepareSlotPreview();

  // ---- loading (shared with the loader thread)
  void updateLoading(int32_t elapsedMs);
  void updateLoadingState();
  int32_t getLoadingStep() const { return loadingStep.load(); }
  int32_t getLoadingPercent() const { return loadingPercent.load(); }
  int32_t getLoadingProgress() const { return loadingProgress; }
  int32_t getLoaderState() const { return loaderState.load(); }
  bool hasLoaderThread() const { return loaderThread.get() != nullptr; }
  void stopLoaderForExit() override;
  // Called on the loader thread before each step's work; tests hold the loader with it.
  void setLoaderStepHookForTesting(std::function<void(int32_t step)> hook) { loaderStepHook = std::move(hook); }

  // ---- main menu, languages, backdrop
  void buildMainMenu();
  void buildBackdrop();
  const midp::array<int32_t>& getMainMenuItems() const { return mainMenuItems; }
  MenuPanel* getMenuPanel() const { return menuPanel.get(); }
  void initLanguageList();
  const midp::array<int32_t>& getLanguageList() const { return languageList; }
  TextListPanel* getLanguagePanel() const { return languagePanel.get(); }
  midp::World* getBackdropWorld() const { return backdropWorld.get(); }
  midp::AnimPlayer3D* getBackdropPlayer() const { return backdropPlayer.get(); }

  // ---- create-a-person: the room, the camera, the Zib on its turntable
  static constexpr int32_t kRoomModel = 176;
  static constexpr int32_t kHandImage = 297;
  // Pages of state 11 (0 overview, 1-8 the regions, 9 randomizing) and of state 14.
  static constexpr int32_t PAGE_OVERVIEW = 0;
  static constexpr int32_t PAGE_RANDOMIZING = 9;
  static constexpr int32_t PAGE_NAME = 10;
  static constexpr int32_t PAGE_NAME_MESSAGE = 11;
  static constexpr int32_t PAGE_NAME_ENTRY = 12;
  void initMKZ();
  void loadMKZHandImage();
  void moveMKZCamera(int32_t eyeId, int32_t targetId);
  void moveMKZZib(int32_t placeId);
  void assembleMKZZib();
  void playMKZIdle();
  // A node missing from the room reads as the origin with no turn (logged once per id).
  void getMKZNodeTranslation(int32_t userId, float* out);
  void getMKZNodeOrientation(int32_t userId, float* out);
  float getMKZFieldOfView() const;
  // 2 atan (tan 25 x 2/3 x width / height), in degrees: 50 on a 3:2 screen.
  static float fieldOfViewFor(int32_t screenWidth, int32_t screenHeight);
  void updateMKZCamera(int32_t elapsedMs);
  void updateMKZZib(int32_t elapsedMs);
  void updateMKZHighlights(int32_t elapsedMs);
  bool isMKZCameraSettled() const;
  // The name page's white field as it is drawn: x, y, width, height.
  void getMKZNameField(int32_t out[4]) const;
  void setMKZPage(int32_t page) { mkzPage = page; }
  int32_t getMKZPage() const { return mkzPage; }
  // One two-finger drag step: [_, A prev x, y, B prev x, y, A x, y, B x, y, elapsed ms].
  void twistMKZTurntable(const midp::array<int32_t>& data);
  midp::World* getMKZWorld() const { return mkzWorld.get(); }
  midp::Model* getMKZZibModel() const { return mkzZib.get(); }
  midp::Model* getMKZMirrorZibModel() const { return mkzMirrorZib.get(); }
  midp::Node* getMKZRoom() const { return mkzRoom.get(); }
  midp::Node* getMKZMirrorRoom() const { return mkzMirrorRoom.get(); }
  midp::Image* getMKZHandImage() const { return mkzHandImage.get(); }
  float getMKZTurntableAngle() const { return turntableAngle; }
  float getMKZTurntableSpeed() const { return turntableSpeed; }
  int32_t getMKZTurntableTime() const { return turntableTime; }
  void setMKZTurntable(float angle, float speed, int32_t timeMs) {
    turntableAngle = angle;
    turntableSpeed = speed;
    turntableTime = timeMs;
  }
  int32_t getMKZIdleIndex() const { return idleIndex; }
  int32_t getMKZAssembleCount() const { return assembleCount; }
  // Filters: 0-2 eye, 3-5 target, 6-8 place, 9 yaw, 10-17 highlights 1, 2, 3, 4or5, 5, 6,
  // 7, 8, 18 flash, 19 page fade.
  static constexpr int32_t kMKZFilters = 20;
  static constexpr int32_t FILTER_EYE = 0, FILTER_TARGET = 3, FILTER_PLACE = 6, FILTER_YAW = 9,
                           FILTER_HIGHLIGHT = 10, FILTER_FLASH = 18, FILTER_PAGE_FADE = 19;
  ValueFilter& getMKZFilter(int32_t i) { return mkzFilters[static_cast<size_t>(i)]; }

  // ---- create-a-person: the appearance choices
  static constexpr int32_t kMKZSlots = 13;
  static constexpr int32_t kMKZRows = 8;
  void buildMKZChoices();
  bool stepMKZChoice(int32_t slot, int32_t delta);
  bool isMKZChoiceOffered(int32_t slot, int32_t value);
  bool isMKZSlotLocked(int32_t slot);
  // The text that tells why the head chosen greys a row (hair or body skin); -1 when the
  // head does not grey it.
  int32_t getMKZHeadLockNote(int32_t slot);
  bool isMKZColourLocked(int32_t colourSlot);
  void randomizeMKZZib();
  int32_t getMKZRowX(int32_t row) const;
  int32_t getMKZRowY(int32_t row) const;
  void getMKZColourButtonPosition(int32_t partSlot, int32_t& x, int32_t& y) const;
  // Where an arrow point of the room shows, in logical UI points.
  void projectMKZPoint(int32_t userId, int32_t& x, int32_t& y);
  const midp::array<int32_t>& getMKZChoices(int32_t slot) const { return mkzChoices[static_cast<size_t>(slot)]; }
  int32_t getMKZKeptValue(int32_t slot) const { return keptValues[static_cast<size_t>(slot)]; }
  int32_t getMKZRememberedLook(int32_t gender, int32_t slot) const {
    return rememberedLooks[static_cast<size_t>(gender & 1)][static_cast<size_t>(slot)];
  }
  bool isMKZFlashFull() const { return flashFull; }
  bool isMKZRandomizePending() const { return randomizePending; }
  bool isMKZIntroShown() const { return introShown; }

  // ---- create-a-person: the pages after the looks
  void validateMKZName(midp::String* text, bool waited);

  // ---- painting
  void paintBackdrop(midp::Graphics* g);
  void paintTicker(midp::Graphics* g);
  // How far the ticker's text has scrolled out, 0 to 1, at a time of its duration: it
  // stands still for the first 5000 ms and then scrolls within the rest. A ticker with no
  // time left after those 5000 ms (a text with no width) stands still throughout.
  static float tickerScroll(int32_t time, int32_t duration);
  void paintBanner(midp::Graphics* g);
  void paintMainMenu(midp::Graphics* g);
  void paintSlotList(midp::Graphics* g);
  void paintLanguageList(midp::Graphics* g);
  void paintMKZ(midp::Graphics* g);
  void paintMKZMain(midp::Graphics* g);
  void paintMKZArrows(midp::Graphics* g);
  void paintMKZWishPage(midp::Graphics* g);
  void paintMKZTraitsPage(midp::Graphics* g);
  void paintMKZNamePage(midp::Graphics* g);

  // ---- input
  bool handleBannerTouch(int32_t type, const midp::array<int32_t>& data);
  bool handleTickerTouch(int32_t type, const midp::array<int32_t>& data);
  void handleLanguageEvent(int32_t type, const midp::array<int32_t>& data);
  void handleMainMenuEvent(int32_t type, const midp::array<int32_t>& data);
  void dispatchMainMenuItem(int32_t item);
  void openStore();
  void handleSlotListEvent(int32_t type, const midp::array<int32_t>& data);
  void handleDeleteSlotEvent(int32_t type, const midp::array<int32_t>& data);
  void handleMKZEvent(int32_t type, const midp::array<int32_t>& data);
  void handleMKZWishEvent(int32_t type, const midp::array<int32_t>& data);
  void handleMKZTraitsEvent(int32_t type, const midp::array<int32_t>& data);
  void handleMKZNameEvent(int32_t type, const midp::array<int32_t>& data);

  // ---- per frame
  void updateBanner(int32_t elapsedMs);
  void updateTicker(int32_t elapsedMs);
  void updateBackdrop(int32_t elapsedMs);
  void updateMainMenu();
  void openMusicPicker();
  void updateMusicPicker();
  void updateSlotPreview(int32_t elapsedMs);
  void updateMKZ(int32_t elapsedMs);
  bool isPromotionActive() const;

  // ---- banner and ticker
  midp::Image* getBannerImage() const { return bannerImage.get(); }
  int32_t getBannerId() const { return bannerId; }
  float getBannerValue() const { return bannerFilter.getValue(); }
  midp::String* getTickerMessage() const { return tickerMessage.get(); }
  int32_t getTickerId() const { return tickerId; }
  int32_t getTickerIndex() const { return tickerIndex; }
  int32_t getTickerTime() const { return tickerTime; }
  int32_t getTickerDuration() const { return tickerDuration; }
  float getTickerValue() const { return tickerFilter.getValue(); }
  midp::String* getTickerPiece(int32_t i) const { return tickerPieces[i & 1].get(); }

 private:
  void enterState(int32_t state);
  void releaseMKZHandImage() { mkzHandImage = nullptr; }
  void buildMKZSet();
  void resetMKZEntry();
  void resetMKZStage();
  midp::Node* findMKZNode(int32_t userId);
  void tapMKZLooks(int32_t x, int32_t y);
  bool isBackdropVisible() const;

  static constexpr int32_t kErrorFrames = 30;
  int32_t startParam = -1;
  bool paused = false;
  bool gameDataError = false;
  int32_t errorFrames = 0;

  int32_t menuState = 0;
  int32_t previousState = 0;
  int32_t pendingState = 0;
  int32_t timeInMenuState = 0;
  int32_t nextSceneId = 0;
  int32_t nextSceneParam = -1;
  int32_t stateAfterLoading = STATE_MAIN_MENU;
  bool menuEventSent = false;
  bool editMode = false;
  bool introShown = false;
  // A greyed row tapped: the message of menu state 10 says why, instead of the intro.
  int32_t mkzLockNote = -1;

  midp::array<int32_t> mainMenuItems;
  midp::ReferenceCountedPointer<MenuPanel> menuPanel;
  midp::array<int32_t> languageList;
  midp::array<midp::ReferenceCountedPointer<midp::String>> languageNames;
  midp::ReferenceCountedPointer<TextListPanel> languagePanel;

  // The loader thread writes the step, the percent and, at the end, its state; the main
  // thread reads them and writes the state. The step is stored last with release order,
  // so a main thread that sees step 5 also sees everything the loader built.
  std::atomic<int32_t> loadingStep{0};
  std::atomic<int32_t> loadingPercent{0};
  std::atomic<int32_t> loaderState{LOADER_DONE};
  int32_t loadingProgress = 0;
  midp::ReferenceCountedPointer<midp::Thread> loaderThread;
  std::function<void(int32_t)> loaderStepHook;

  midp::ReferenceCountedPointer<midp::World> backdropWorld;
  midp::ReferenceCountedPointer<midp::Camera> backdropCamera;
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> backdropPlayer;
  midp::ReferenceCountedPointer<ModelPreview> slotPreview;

  midp::ReferenceCountedPointer<midp::Image> bannerImage;
  int32_t bannerId = -1;
  midp::ReferenceCountedPointer<midp::String> bannerAddress;
  ValueFilter bannerFilter;
  midp::ReferenceCountedPointer<midp::String> tickerMessage;
  int32_t tickerId = -1;
  midp::ReferenceCountedPointer<midp::String> tickerPieces[2];
  midp::ReferenceCountedPointer<midp::String> tickerAddress;
  ValueFilter tickerFilter;
  int32_t tickerTime = 0;
  int32_t tickerDuration = 0;
  int32_t tickerWidth = 0;
  int32_t tickerIndex = 0;

  midp::ReferenceCountedPointer<midp::Image> mkzHandImage;

  // Create-a-person: the set, built on the first entry and kept.
  midp::ReferenceCountedPointer<midp::World> mkzWorld;
  midp::ReferenceCountedPointer<midp::Camera> mkzCamera;
  midp::ReferenceCountedPointer<midp::Transform> mkzCameraTransform;
  midp::ReferenceCountedPointer<midp::Node> mkzRoom;
  midp::ReferenceCountedPointer<midp::Node> mkzMirrorRoom;
  midp::ReferenceCountedPointer<midp::Transform> mkzMirrorTransform;
  midp::ReferenceCountedPointer<midp::Transform> mkzCopyTransform;
  midp::ReferenceCountedPointer<midp::Model> mkzZib;
  midp::ReferenceCountedPointer<midp::Model> mkzMirrorZib;
  std::set<int32_t> missingMKZNodes;
  int32_t idleIndex = 0;
  int32_t mkzPage = 0;
  std::array<ValueFilter, kMKZFilters> mkzFilters;
  float turntableAngle = 0.0f;
  float turntableSpeed = 0.0f;
  int32_t turntableTime = 0;
  int32_t assembleCount = 0;
  // Create-a-person: the choices.
  std::array<std::array<int32_t, kMKZSlots>, 2> rememberedLooks{};
  std::array<int32_t, kMKZSlots> keptValues{};
  std::array<midp::array<int32_t>, kMKZSlots> mkzChoices;
  bool flashFull = false;
  bool randomizePending = false;
};
