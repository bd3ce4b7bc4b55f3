#pragma once
// The in-game scene (scene 2): the house, zoom and town maps with the heads-up display, the
// action menus and the mini-games. This form keeps the scene's state word and answers the
// questions the engine and the world ask of it; it shows nothing yet.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/life/MapObject.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/Scene.h"
#include "game/ui/Tween.h"
#include "game/ui/WheelMenu.h"
#include "game/ui/ValueFilter.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/Thread.h"
#include "runtime/VectorSE.h"
#include "m3g/Group.h"

class InfoPanel;
class MapObjectZib;
class MediaPicker;
class MenuPanel;
class ZibState;
class ZibWorld;
namespace midp {
class DataInputStream;
class StringBuffer;
}

class SceneGame : public Scene {
 public:
  static constexpr int32_t kSceneId = 2;
  // The scene's fades move each grey byte by 3 per 8 ms step (85 steps, 680 ms). After
  // loading the map comes up from two thirds lit, one per step: the same 85 steps.
  static constexpr int32_t kFadeSpeed = 0x030303;
  static constexpr int32_t kArrivalFadeSpeed = 0x010101, kArrivalFadeLevel = 0xAAAAAA;
  static constexpr int32_t STATE_MINI_GAME = 16;
  static constexpr int32_t STATE_TUTORIAL = 21;
  static constexpr int32_t MINI_GAME_COOKING = 0;
  static constexpr int32_t MINI_GAME_FISHING = 1;
  static constexpr int32_t MINI_GAME_REPAIRING = 2;

  explicit SceneGame(AppEngine* app);
  midp::Class* getClass() override;

  int32_t getSceneId() override { return kSceneId; }
  void start(int32_t param) override;
  void pause() override;
  void resume() override;
  void end(int32_t nextSceneId, int32_t param) override;
  void paint(midp::Graphics* g) override;
  void transformPointer(int32_t& x, int32_t& y) override;
  // Whether the map's pointer events come in device pixels (play and the tutorial with
  // nothing open over the map); otherwise they come in logical pixels.
  bool mapTakesDevicePointer() const;

  bool isCookingMiniGame() const { return gameState == STATE_MINI_GAME && miniGameKind == MINI_GAME_COOKING; }
  bool isRepairingMiniGame() const {
    return gameState == STATE_MINI_GAME && miniGameKind == MINI_GAME_REPAIRING;
  }
  bool isInMiniGame() const { return gameState == STATE_MINI_GAME; }
  bool isCookingGame() const { return isCookingMiniGame(); }
  bool isRepairingGame() const { return isRepairingMiniGame(); }
  int32_t getGameState() const { return gameState; }

  // The person under the player's control; null while no map is shown.
  MapObjectZib* getActiveZib() const { return activeZib; }
  // Map position (x, y 16.16) of the active person, and position and slot of a map object;
  // false when there is none to read.
  bool getActiveZibPosition(int32_t out[3]) const;
  bool getMapObjectPosition(MapObject* object, int32_t out[3]) const;

  // The simulation the scene drives: the application's unless another is attached.
  ZibState* getSimulation() const;
  void setSimulation(ZibState* state) { simulation = state; }

  // The map shown: a house, the town map or a zoomed outdoor map.
  enum MapKind { MAP_HOUSE = 0, MAP_TOWN = 1, MAP_ZOOM = 2 };
  void setMapKind(int32_t kind) { mapKind = kind; }
  bool isHouseMap() const { return mapKind == MAP_HOUSE; }
  bool isMacroMap() const { return mapKind == MAP_TOWN; }
  bool isZoomMap() const { return mapKind == MAP_ZOOM; }
  bool isTutorialState() const { return gameState == STATE_TUTORIAL; }
  // The last frame's elapsed milliseconds, before fast-forward scaling.
  int32_t getFrameTimeMs() const { return frameTimeMs; }
  void setFrameTimeMs(int32_t ms) { frameTimeMs = ms; }

  // ---- map objects of the shown map ----------------------------------------------------
  // The scene holds a reference on each object in creation order. A removed object moves
  // to a pending-release list emptied at the end of the next update pass, so objects
  // removed while the pass or a search runs stay valid until it ends.
  MapObject* createMapObject(int32_t type, int32_t x, int32_t elevation, int32_t y, int32_t facing, int32_t slot);
  MapObject* createMapObjectOnTile(int32_t type, int32_t tileX, int32_t elevation, int32_t tileY, int32_t facing,
                                   int32_t slot);
  void addMapObject(MapObject* object);
  void removeMapObject(MapObject* object);
  MapObjectZib* spawnZibAtObject(int32_t type, MapObject* object, int32_t slot);
  void spawnEffectAnim(int32_t x, int32_t elevation, int32_t y, int32_t animId);
  void spawnEffectModel(int32_t x, int32_t elevation, int32_t y, int32_t modelId, int32_t parameter);
  void spawnMoneyEffect(int32_t x, int32_t y, int32_t amount);
  void removePlacementMarkers();
  midp::VectorSE<MapObject>* getMapObjects() const { return mapObjects.get(); }
  // The persons on the map (rebuilt after a person is added or removed).
  const std::vector<MapObjectZib*>& getZibs();
  int32_t getPendingReleaseCount() const { return pendingRelease->size(); }
  MapObjectZib* getPlayerZib() const { return playerZib; }
  MapObject* getWalkToMarker() const { return walkToMarker; }
  // Searches: null, false or -1 when nothing qualifies. "Random start" scans begin at a
  // drawn index and wrap around once.
  MapObjectZib* findZibByIndex(int32_t person) const;
  MapObject* findMapObjectOfType(int32_t type);
  MapObject* findMapObjectOfKind(int32_t kind);
  MapObject* findNearestObjectOfKind(int32_t kind, int32_t x, int32_t y) const;
  MapObject* findNearestFlaggedObject(int32_t x, int32_t y) const;
  bool hasObjectOfKindOnTile(int32_t kind, int32_t x, int32_t y) const;
  MapObject* findObjectCoveringTile(int32_t tileX, int32_t tileY) const;
  // The house's front door: the door (kind 15) with the front-door state flag.
  MapObject* findSwitchedObjectOfKind() const;
  MapObject* findObjectForWant(int32_t wantMask);
  MapObject* findSeatFor(MapObjectZib* person, int32_t action);
  bool isZibOnTile(int32_t x, int32_t y) const { return findZibOnTile(x >> 21, y >> 21) != nullptr; }
  MapObjectZib* findZibOnTile(int32_t tileX, int32_t tileY) const;
  MapObject* pickDestination();
  // The object shown nearest to the screen point (device pixels): each pick point of the
  // objects in view that carry the pick mask is projected; the smallest |dx| + |dy| below
  // a radius that grows as the camera comes closer wins. A non-zero depth limit passes
  // over points behind it (a wall in front). A door counts only where the tap lies on the
  // door as drawn (its tiles up to the doorway's height), not on the floor beside it. Null when none is near enough.
  MapObject* pickObjectAt(int32_t px, int32_t py, int32_t depthLimit);
  void setPickMask(int32_t flags) { pickMask = flags; }
  // A tap on the map: the HUD looks first; an object under it gets the camera focus and
  // its action menu; else a walkable ground point with nobody on it sends the player
  // walking there.
  void onMapTap(int32_t px, int32_t py);
  // Runs every object's update (frame time already scaled for fast-forward), then
  // releases the objects removed since the last pass.
  void updateMapObjects(int32_t dt);
  void updateObjectsOfType(int32_t dt, int32_t type);
  void setActiveZib(MapObjectZib* zib) { activeZib = zib; }

  // Recording forms of what map objects ask of the scene: a looping object sound
  // stopped, the camera focused on an object, an event offered to witnesses (event,
  // actor's person index, object type), a music source, a harvest notice.
  void stopObjectSound(int32_t sound) { record("stopSound", sound, 0, 0); }
  // Every other person on the map is offered the event; each may react.
  void offerActionToWitnesses(int32_t event, MapObject* actor, MapObject* object);
  // What the persons' actions ask of the scene: analytics (sent to the game event tracker,
  // and recorded), the mini-games, the time-skip sequence, phone calls, job search, shops,
  // the view, travel, camera sequences, the ticker with a name.
  void trackAction(int32_t action);
  void trackNamedEvent(const char* name);
  // A screen the player opens, by name; its closing is reported by the tracker itself.
  void trackScreen(const char* name);
  // Mini-games (SceneGameMiniGame.cpp): kind 0 cooking, 1 fishing, 2 repairing.
  void startMiniGame(int32_t kind, MapObject* object);
  // The time skip is the day transition (SceneGameDay.cpp).
  void startTimeSkip() {
    record("timeSkip", 0, 0, 0);
    startTransition();
  }
  bool isTimeSkipRunning() const { return isTransitionRunning(); }
  void handlePhoneCall(int32_t action, int32_t person) { onPhoneCall(action, person); }
  // A job search at a building or the job board: the career it offers (none: the "no job"
  // message) at the level the player is hired back at (SceneGameActions.cpp).
  void offerWorkplaceJob(MapObject* workplace);
  // Opens the building's shop in state 17 (SceneGameShop.cpp).
  void openShop(MapObject* building);
  // The shop of a building type (what openShop does with the building's type).
  void openShopOfType(int32_t type);
  void switchView() { record("switchView", 0, 0, 0); }
  // One award of skill points and its message (SceneGameMiniGame.cpp).
  void raiseMiniGameSkill(int32_t skill);
  // A destination on the town map: saves the return point where needed, picks the map
  // and asks to leave (SceneGameStates.cpp).
  void travelTo(MapObject* place);
  // A person's name with a text on the HUD's ticker (the arrival notice, 2627).
  void showNamedTicker(int32_t name, int32_t text) {
    record("namedTicker", name, text, 0);
    startTicker(name, text);
  }
  // The action menu is open (on a person or object); the milliseconds since the player's
  // last command; the persons that wait for the player (by person index).
  bool isActionMenuOpen() const { return actionMenuTarget.get() != nullptr; }
  int32_t getMsSinceLastCommand() const { return msSinceCommand; }
  void noteCommand() { msSinceCommand = 0; }
  bool isAwaitingPlayer(MapObjectZib* zib) const;
  void setAwaitingPlayer(int32_t person, bool waiting);
  // A free seat in the person's room in front of the television, the nearest one.
  MapObject* findTvSeat(MapObjectZib* person, MapObject* tv);
  // The voice table: a sound of the group (0 angry, 1 talk, 2 flirt, 3 happy, 4 joke,
  // 5 laugh, 6 sad) for the voice (0, 1) and gender; -1 none.
  int32_t pickVoiceSound(int32_t group, int32_t voice, bool female);
  // Music objects switched on and off (SceneGameMiniGame.cpp).
  void musicSourceOn();
  void musicSourceOff();
  void showHarvest(int32_t item, int32_t count, int32_t title, int32_t body) {
    record("harvest", item, count, title * 10000 + body);
    setItemPopup(item, count, title, body);
  }

  // What the simulation asks the scene to show. The dialogs, tickers and hints are drawn
  // by the scene's screens; the latest requests are kept, in order, for the scene's
  // diagnostics (at most kMaxRequests: the oldest half goes when it is full).
  struct Request {
    std::string what;
    int32_t a, b, c;
  };
  static constexpr size_t kMaxRequests = 1024;
  const std::vector<Request>& getRequests() const { return requests; }
  void clearRequests() { requests.clear(); }
  // Recorded, and once the scene runs shown as a state-9 box whose acknowledgement acts on
  // the follow-up code.
  void showMessage(int32_t body, int32_t title) {
    record("message", body, title, -1);
    openMessageBox(body, title, 0);
  }
  void showMessageThen(int32_t body, int32_t title, int32_t followUp) {
    record("message", body, title, followUp);
    openMessageBox(body, title, followUp);
  }
  // The HUD's ticker with one or two texts (second -1: none); recorded too.
  void showTicker(int32_t first, int32_t second) {
    record("ticker", first, second, 0);
    startTicker(first, second);
  }
  // Recorded; the hint itself is queued once per game (SceneGameHints.cpp).
  void queueHint(int32_t hint) {
    record("hint", hint, 0, 0);
    queueHintOnce(hint);
  }
  // Hint 28 while a bought or moved piece's place is chosen (pages 4 and 12): queued as
  // the page opens, or, behind a hint already waiting or showing, once that one is
  // acknowledged; never after the place is chosen.
  void queueChooseWhereHint();
  // A notice: a message box titled 2916 whose acknowledgement plays camera sequence 0.
  void showNotice(int32_t text) {
    record("notice", text, 0, 0);
    openMessageBox(text, 2916, 7);
  }
  // The simulation's names for the career dialogs (SceneGameDay.cpp).
  void offerJobLevel(int32_t career, int32_t level, bool force) {
    record("jobOffer", career, level, force ? 1 : 0);
    offerCareer(career, level, force);
  }
  void showBossMessage(int32_t career, int32_t level) {
    record("bossMessage", career, level, 0);
    showPromotionRequirements(career, level);
  }
  void confirmQuitJob() {
    record("confirmQuitJob", 0, 0, 0);
    confirmQuitCareer();
  }
  // Dreams and goals: a new dream is pending (goal, -1 when none was found); the offer
  // popup (body 2634 or 2635, title 2629); a lapsed offer; a completed goal with the HUD
  // button to highlight (-1 none); the all-dreams reward.
  void notifyWishChanged(int32_t goal) {
    record("wishChanged", goal, 0, 0);
    dreamPending = true;
    onWishOffered();
  }
  void showDreamOffer(int32_t goal, int32_t body, int32_t title) { record("dreamOffer", goal, body, title); }
  void showDreamLapsed(int32_t goal) {
    record("dreamLapsed", goal, 2630, 0);
    onDreamCompleted(goal);
  }
  void showGoalComplete(int32_t goal, int32_t highlight) {
    record("goalComplete", goal, 2631, highlight);
    onGoalCompleted(goal, highlight);
  }
  void highlightWishSlot(int32_t slot) {
    record("highlight", slot, 0, 0);
    onDreamTaken(slot);
  }
  // Shown by the next popup pass, which also keeps the reward's flag with the application.
  void giveAllDreamsReward() {
    record("allDreamsReward", 0, 0, 0);
    dreamRewardPending = true;
  }
  // Quests: the quest dialog for (quest, giver) and a pending hand-in.
  void openQuestDialog(int32_t quest, int32_t giver) {
    record("questDialog", quest, giver, 0);
    startQuestDialog(quest, giver);
  }
  void setQuestHandIn(int32_t quest, int32_t giver) {
    record("questHandIn", quest, giver, 0);
    queueQuestDialog(quest, giver);
  }
  // Sounds the simulation starts are recorded too, then played.
  void playSound(int32_t sound) override {
    record("sound", sound, 0, 0);
    Scene::playSound(sound);
  }
  // A one-shot sound at a map position (16.16 world units), heard from where it happens.
  void playSoundAt(int32_t sound, int32_t x, int32_t elevation, int32_t y);
  // The scene's state word (the tutorial is state 21).
  void setGameState(int32_t state) { gameState = state; }
  // The clock passed the minutes old to now - 1: a shift whose first hour ends among
  // them while the player is not at work is a missed shift.
  void checkWorkAttendance(int32_t oldTime, int32_t newTime);
  // The player is at work (the active person went to work).
  bool isActiveZibAtWork() const;
  // The two layout rows this scene draws (kinds 20 and 21); with a graphics they draw, and
  // they always answer their heights 31 and 40.
  int32_t paintOfferedDreamElement(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t paintItemPopupElement(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height);
  // The screen adapter's screen width is 400 or 320 (the small phone layouts).
  static bool isCompactScreen();

  // What the list widgets and the action menu read of the scene's screens: the buy
  // category, the shop's stock lines (item, wanted count), the trade lines (item, count),
  // the pattern or object the build mode shows and the action menu's target (null: none).
  // The screens that set them come with the scene; until then their owners set them here.
  int32_t getBuyCategory() const { return buyCategory; }
  void setBuyCategory(int32_t category) { buyCategory = category; }
  int32_t getShopItemCount() const { return static_cast<int32_t>(shopLines.size()); }
  int32_t getShopItem(int32_t i) const { return lineAt(shopLines, i, 0); }
  int32_t getShopWantedCount(int32_t i) const { return lineAt(shopLines, i, 1); }
  void setShopLines(std::vector<std::pair<int32_t, int32_t>> lines) { shopLines = std::move(lines); }
  int32_t getTradeLineCount() const { return static_cast<int32_t>(tradeLines.size()); }
  int32_t getTradeItem(int32_t i) const { return lineAt(tradeLines, i, 0); }
  int32_t getTradeCount(int32_t i) const { return lineAt(tradeLines, i, 1); }
  void setTradeLines(std::vector<std::pair<int32_t, int32_t>> lines) { tradeLines = std::move(lines); }
  int32_t getBuildSelection() const { return buildSelection; }
  void setBuildSelection(int32_t selection) { buildSelection = selection; }
  MapObject* getActionMenuTarget() const { return actionMenuTarget.get(); }
  void setActionMenuTarget(MapObject* target) { actionMenuTarget = target; }

  int32_t getStartParam() const { return startParam; }
  bool isPaused() const { return paused; }

  // ==== camera, touches on the map and pointer mapping ===================================
  // (SceneGameCamera.cpp, SceneGameTouch.cpp)
  //
  // The world owns the 3D camera; the scene keeps a desired camera (target x, height, z,
  // pitch, yaw, distance) and moves the world camera towards it through six filters, or
  // lets gestures move it directly with a 700 ms glide afterwards.
  enum CameraMode {
    CAMERA_FREE = 0,
    CAMERA_FOLLOW_PERSON = 1,
    CAMERA_FRAME_FOCUS = 2,
    CAMERA_SHOW_PLAYER = 3,
    CAMERA_FRAME_POINT = 4,
    CAMERA_RESTORE = 5,
    CAMERA_MINI_GAME = 6,
    CAMERA_FISHING_OUTRO = 7,
    CAMERA_LEAVE_MINI_GAME = 8,
    CAMERA_TUTORIAL_LOOK = 9
  };
  enum CameraValue { CAM_X = 0, CAM_HEIGHT, CAM_Z, CAM_PITCH, CAM_YAW, CAM_DISTANCE };
  static constexpr int32_t kGlideMs = 700;
  static constexpr float kMinPitch = 15, kMaxPitch = 75, kMaxYawSpeed = 0.5f;
  static constexpr int32_t STATE_CAMERA_SEQUENCE = 19;
  // Gestures the tutorial waits for (bits of getTutorialGestures).
  static constexpr int32_t GESTURE_PAN = 1, GESTURE_TWIST = 2, GESTURE_ZOOM = 4;

  void setCameraFocus(MapObject* object);
  MapObject* getCameraFocus() const { return cameraFocus.get(); }
  void followObject(MapObject* object);
  // Ignored while an action menu is open.
  void setCameraFollowTarget(MapObjectZib* person);
  MapObject* getCameraFollowTarget() const { return cameraFollow; }
  void followActiveZib();
  // Frames the object, then drops focus and follow once the camera has settled.
  void focusCameraOn(MapObject* object);
  void frameCameraOn(float x, float z, float distance);
  void restoreCamera() { setCameraMode(CAMERA_RESTORE); }
  void releaseCameraMode();
  void snapCameraTo(MapObject* object);
  void applyCameraTarget();
  void stopCameraMotion();
  void saveCameraView();
  void setCameraMode(int32_t mode);
  int32_t getCameraMode() const { return cameraMode; }
  // The mode's per-frame camera work, then the world's update.
  void updateCameraMode(int32_t dt);
  // One filtering step towards the desired camera; settles and ends the framing modes.
  void updateCamera(int32_t dt);
  void updateCameraInertia(int32_t dt);
  void computeFocusFraming();
  void computeMiniGameFraming();
  bool isCameraSettled() const { return cameraSettled; }
  float getDesiredCamera(int32_t value) const { return desiredCamera[value]; }
  float getSavedCameraView(int32_t value) const { return savedView[value]; }
  int32_t getCameraInertiaMs() const { return inertiaMs; }
  float getCameraPanVelocityX() const { return panVelocity[0]; }
  float getCameraPanVelocityZ() const { return panVelocity[1]; }
  float getCameraYawVelocity() const { return yawVelocity; }
  float getCameraPitchVelocity() const { return pitchVelocity; }
  // Distance limits of the shown map: 200-750, the town 800-1800.
  float getMinCameraDistance() const { return isMacroMap() ? 800.0f : 200.0f; }
  float getMaxCameraDistance() const { return isMacroMap() ? 1800.0f : 750.0f; }
  // The zoom slider's rectangle and track (logical pixels), laid out while the scene loads.
  void setZoomSliderRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t trackTop,
                         int32_t trackLength);
  bool isOnZoomSlider(const midp::array<int32_t>& data) const;
  void dragZoomSlider(const midp::array<int32_t>& data);
  // Every pointer event and gesture other than a tap (event types of Scene).
  void onMapGesture(int32_t type, const midp::array<int32_t>& data);
  bool isFingerDown() const { return fingerDown; }
  int32_t getTutorialGestures() const { return tutorialGestures; }
  void clearTutorialGestures() { tutorialGestures = 0; }
  // The mini-game's own state (fishing's outro is state 8), for the mini-game framing.
  // Stores the state and runs its entry action (SceneGameMiniGame.cpp).
  void setMiniGameState(int32_t state);

  // Camera sequences: a short scripted moment (kinds 0-8) in game state 19, steps 1-5.
  void startCameraSequence(int32_t kind);
  void setCameraSequenceStep(int32_t step);
  void updateCameraSequence(int32_t dt);
  void endCameraSequence();
  int32_t getCameraSequenceKind() const { return sequenceKind; }
  int32_t getCameraSequenceStep() const { return sequenceStep; }
  int32_t getCameraSequenceTimeMs() const { return sequenceTimeMs; }
  // The grey of the overlay over steps 2 and 4 (255 at the step's start, falling to 0);
  // -1 while no overlay shows.
  int32_t getSequenceOverlayLevel() const;
  // The picture sprite shown for a sequence kind (-1 for none) and its drawing with the
  // caption (SceneGameSequence.cpp).
  static int32_t getSequencePicture(int32_t kind);
  void paintSequencePicture(midp::Graphics* g, int32_t sprite);

  // Touches: the HUD's zones (false: the tap goes on to the map); the action menu on the
  // focus; the player's orders.
  bool handleHudTouch(int32_t x, int32_t y);
  // The player is in the picture (else the HUD offers the way back to it).
  bool isPlayerInView() const;
  void openFocusActionMenu();
  void performAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  // Every action the player's person starts at the player's word (an order given now or from
  // the queue, going to work, the first action of a map): starts it at once and lets go of
  // the pairs it ends.
  void startPlayerAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  // What the pointer mapping and the taps read of the state machine's screens (the
  // state machine's own members of the same names once it is in).
  void setMediaMenuOpen(bool open) { mediaMenuOpen = open; }
  void setUiBlocked(bool blocked) { uiBlocked = blocked; }
  void setPopupShowing(bool showing) { popupShowing = showing; }
  // ==== end of camera, touches and pointer mapping ======================================

 private:
  void record(std::string what, int32_t a, int32_t b, int32_t c) {
    if (requests.size() >= kMaxRequests)
      requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(kMaxRequests / 2));
    requests.push_back({std::move(what), a, b, c});
  }
  static int32_t lineAt(const std::vector<std::pair<int32_t, int32_t>>& lines, int32_t i, int32_t part) {
    if (i < 0 || i >= static_cast<int32_t>(lines.size())) return -1;
    return part == 0 ? lines[static_cast<size_t>(i)].first : lines[static_cast<size_t>(i)].second;
  }
  int32_t buyCategory = 0;
  std::vector<std::pair<int32_t, int32_t>> shopLines;
  std::vector<std::pair<int32_t, int32_t>> tradeLines;
  int32_t buildSelection = -1;
  midp::ReferenceCountedPointer<MapObject> actionMenuTarget;

  int32_t startParam = -1;
  int32_t mapKind = MAP_HOUSE;
  ZibState* simulation = nullptr;
  int32_t frameTimeMs = 0;
  midp::ReferenceCountedPointer<midp::VectorSE<MapObject>> mapObjects{new midp::VectorSE<MapObject>()};
  midp::ReferenceCountedPointer<midp::VectorSE<MapObject>> pendingRelease{new midp::VectorSE<MapObject>()};
  std::vector<MapObjectZib*> zibs;
  std::vector<MapObject*> passList;  // capacity kept between frames
  bool zibsChanged = true;
  MapObjectZib* playerZib = nullptr;
  MapObject* walkToMarker = nullptr;
  int32_t randomStart(int32_t count);
  std::vector<Request> requests;
  bool paused = false;
  int32_t pickMask = MapObject::DEF_PLAIN | MapObject::DEF_PERSON;
  midp::ReferenceCountedPointer<MapObject> cameraFocus;
  int32_t msSinceCommand = 0;
  std::vector<int32_t> awaitingPlayer;
  int32_t gameState = 0;
  int32_t miniGameKind = -1;
  MapObjectZib* activeZib = nullptr;

  // ==== lifecycle, staged loading, states, hints and tutorial ===========================
 public:
  static constexpr int32_t STATE_LOADING = 1;
  static constexpr int32_t STATE_LEAVE = 2;
  static constexpr int32_t STATE_CONFIRM_TRAVEL = 4;
  static constexpr int32_t STATE_PLAY = 6;
  static constexpr int32_t STATE_MESSAGE = 9;
  static constexpr int32_t STATE_SHIFT_PAY = 11;
  static constexpr int32_t STATE_TUTORIAL_OFFER = 20;
  static constexpr int32_t STATE_EDIT_PERSON = 22;
  static constexpr int32_t LOADER_RUN = 0;
  static constexpr int32_t LOADER_PAUSED = 1;
  static constexpr int32_t LOADER_DONE = 2;
  // Resource groups: the house, town, lakeside and street-side masks; what `end` unloads.
  static constexpr int32_t kGroupsHouse = 48, kGroupsTown = 80, kGroupsLakeside = 528, kGroupsStreet = 1040;
  static constexpr int32_t kGroupsAll = 2032, kGroupShared = 16;
  // The loading screen's pictures: the menu lets them go once its main menu shows.
  static constexpr int32_t kGroupLoadingScreen = 4;
  static constexpr int32_t kRepairBoardResource = 56;

  ~SceneGame() override;
  // The loader thread's body: one loading step per pass until the loader is done.
  void run() override;
  void update(int32_t elapsedMs) override;
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;

  // ---- loading (loadStep, loadTarget and loaderState are shared with the loader thread)
  void updateLoading(int32_t elapsedMs);
  void updateLoadingState();
  int32_t getLoadStep() const { return loadStep.load(); }
  int32_t getLoadTarget() const { return loadTarget.load(); }
  int32_t getLoaderState() const { return loaderState.load(); }
  bool hasLoaderThread() const { return loaderThread.get() != nullptr; }
  void stopLoaderForExit() override;
  // True once loading ended and the state machine runs.
  bool isLoaded() const { return loaded; }
  int32_t getEntryState() const { return entryState; }
  int32_t getPendingMinutes() const { return pendingMinutes; }
  int32_t getResourceGroupMask() const;
  // Called on the loading thread before each step; tests hold the loader with it.
  void setLoaderStepHookForTesting(std::function<void(int32_t step)> hook) { loaderStepHook = std::move(hook); }
  // Tests run the steps on the calling thread, one per tick, as when no thread starts.
  void setLoaderThreadDisabledForTesting(bool disabled) { loaderThreadDisabled = disabled; }
  // The thread that ran the last loading step (tests: the steps run off the main thread;
  // the map of step 1 is built on the main thread, see updateLoading).
  std::thread::id getLastStepThread() const { return lastStepThread; }
  const std::vector<int32_t>& getAmbientSounds() const { return ambientSounds; }
  int32_t getAmbientInterval() const { return ambientInterval; }

  // ---- repair-puzzle boards (resource 56)
  // Reads the boards; a file outside the format leaves no boards and answers false.
  bool readRepairBoards(midp::DataInputStream* in);
  void loadRepairBoards();
  int32_t getRepairBoardCount() const { return static_cast<int32_t>(repairRanks.size()); }
  // The boards that may be chosen at a skill rank 0..5 (indices, file order); empty outside.
  const std::vector<int32_t>& getRepairBoardsForRank(int32_t rank) const;
  const std::vector<int32_t>& getRepairBoardSlots(int32_t board) const { return repairSlots.at(static_cast<size_t>(board)); }
  const std::vector<int32_t>& getRepairBoardKinds(int32_t board) const { return repairKinds.at(static_cast<size_t>(board)); }
  const std::vector<int32_t>& getRepairBoardPanels(int32_t board) const { return repairPanels.at(static_cast<size_t>(board)); }

  // ---- states
  void setState(int32_t s);
  int32_t getState() const { return gameState; }
  int32_t getPreviousState() const { return previousState; }
  int32_t getStateTime() const { return stateTime; }
  int32_t getStateAfterFade() const { return stateAfterFade; }
  bool isUiBlocked() const { return uiBlocked; }
  int32_t getMessageFollowUp() const { return messageFollowUp; }
  int32_t getNextScene() const { return nextScene; }
  int32_t getNextSceneParam() const { return nextSceneParam; }
  void setStateAfterFade(int32_t s);
  void leaveTo(int32_t scene, int32_t param);
  void leaveNow(int32_t scene, int32_t param);
  void confirmLeave(int32_t scene, int32_t param);
  void goHome() { confirmLeave(kSceneId, 97); }
  void goToTown(bool confirm) { confirm ? confirmLeave(kSceneId, 98) : leaveTo(kSceneId, 98); }
  void goToWork();
  // The body of the travel confirmation for the pending scene change.
  int32_t getTravelBody() const;
  void showMessageThenAction(int32_t body, int32_t title) { showMessageThen(body, title, 1); }
  void closeActionMenu();
  void closeActionMenuIfOpen() {
    if (isActionMenuOpen()) closeActionMenu();
  }
  void setFocusFilter(int32_t mask);
  int32_t getPickMask() const { return pickMask; }
  // Acts on the follow-up code of an acknowledged message box.
  void runFollowUp(int32_t code);

  // ---- hints, popups, tutorial offer
  struct HintTexts {
    int32_t title, body;
  };
  static HintTexts getHintTexts(int32_t hint);
  // The offered dreams that queue the cooking hint (30) first.
  static bool teachesCooking(int32_t goal);
  bool showNextPopup();
  void acknowledgePopup();
  bool isPopupShowing() const { return popupShowing; }
  bool isHintPending() const { return hintPending; }
  int32_t getHintTitle() const { return hintTitle; }
  int32_t getHintBody() const { return hintBody; }
  int32_t getHouseHintTimer() const { return houseHintTimer; }
  void setHouseHintTimer(int32_t ms) { houseHintTimer = ms; }
  void declineTutorial();
  int32_t getTutorialStep() const { return tutorialStep; }
  void setTutorialStep(int32_t step);

  // ---- states 7-19, the popups' item and story fields, the tutorial steps
  // (SceneGameStates.cpp, SceneGameTutorial.cpp). The screens' own painters and input
  // handlers live in SceneGameScreenForms.cpp until their files bring them.
  static constexpr int32_t STATE_MENU_PAGE = 7;
  static constexpr int32_t STATE_INFO_PANEL = 8;
  static constexpr int32_t STATE_CAREER_OFFER = 10;
  static constexpr int32_t STATE_PROMOTION_NEEDS = 12;
  static constexpr int32_t STATE_QUIT_JOB = 13;
  static constexpr int32_t STATE_DREAM_OFFER = 14;
  static constexpr int32_t STATE_ITEM_RECEIVED = 15;
  static constexpr int32_t STATE_SHOP = 17;
  static constexpr int32_t STATE_STORY = 18;
  // HUD elements the tutorial unlocks one by one (bits of getHudMask).
  // (HUD_QUEUE, HUD_BAR_LEFT, HUD_BAR_RIGHT, HUD_ZOOM and HUD_INFO, declared with the HUD.)

  // In-game menu pages (state 7) and shop pages (state 17).
  void setMenuPage(int32_t page);
  int32_t getMenuPage() const { return menuPage; }
  void handleMenuPageEvent(int32_t type, const midp::array<int32_t>& data);
  void updateMenuPage(int32_t ms);
  // The pause menu over any state: kind 0 the list, 1 save, 2 save and quit, 3 music.
  void showMediaMenu();
  void closeMediaMenu();
  bool isMediaMenuOpen() const { return mediaMenuOpen; }
  int32_t getMediaMenuKind() const { return mediaMenuKind; }
  void handleMediaMenuEvent(int32_t type, const midp::array<int32_t>& data);
  void updateMediaMenu(int32_t ms);
  // The career offer (state 10), its requirements (state 12) and quitting (state 13).
  void setOfferedCareer(int32_t career, int32_t level) {
    offeredCareer = career;
    offeredCareerLevel = level;
  }
  int32_t getOfferedCareer() const { return offeredCareer; }
  int32_t getOfferedCareerLevel() const { return offeredCareerLevel; }
  int32_t getShiftPay() const { return shiftPay; }
  // The item-received popup (state 15), shown when nothing more urgent waits.
  int32_t getPopupItem() const { return popupItem; }
  // Story dialogs (state 18): a random event or a quest, steps 0-4.
  int32_t getStoryStep() const { return storyStep; }
  int32_t getStoryEvent() const { return storyEvent; }
  int32_t getStoryOutcome() const { return storyOutcome; }
  void setQuestDialogPending(int32_t quest) {
    storyQuest = quest;
    questDialogPending = true;
  }
  void setDreamRewardPending() { dreamRewardPending = true; }

  // The tutorial: the per-frame check of the step (state 21), its messages (follow-up 6),
  // the HUD elements it has unlocked and the person-panel button's pulse.
  void updateTutorial(int32_t ms);
  void showTutorialMessage(int32_t body, int32_t title);
  bool isHudElementShown(int32_t bit) const { return (hudMask & bit) != 0; }
  float getTutorialPulseScale() const { return tutorialPulseScale; }
  int32_t getTutorialTimer() const { return tutorialTimer; }
  // The action menu calls it when the player chooses an action (tutorial step 4 waits).
  void notePlayerActionChosen() { playerActionChosen = true; }
  // The HUD's person-panel button in the tutorial: the panel on page 3; in step 10 with
  // the step's message over it.
  void openTutorialPersonPanel();

  // ---- the screens' entry points (least forms in SceneGameScreenForms.cpp; the HUD,
  // build, day, mini-game, shop and sequence files replace them).
  void offerDream(int32_t goal);
  void offerCareer(int32_t career, int32_t level, bool skipRequirements);
  void showPromotionRequirements(int32_t career, int32_t level);
  void confirmQuitCareer();
  void refreshPlayerVehicle();
  void startEventDialog(int32_t event, int32_t person);
  void startQuestDialog(int32_t quest, int32_t giver);
  void showEventDialogStep(int32_t step);
  void upgradeHomeRequest();
  // The first action of the player's queue (0: none).
  int32_t firstQueuedPlayerAction() const;
  void openMediaMenu(int32_t kind);
  void onMenuCommand(int32_t item);
  void paintMediaMenu(midp::Graphics* g);
  void paintCataloguePage(midp::Graphics* g);
  void paintMoneyBadge(midp::Graphics* g);
  void paintPriceDialog(midp::Graphics* g);
  void paintUpgradeDialog(midp::Graphics* g);
  void paintMenuMainPage(midp::Graphics* g);
  void paintCategoryPage(midp::Graphics* g);
  void paintPatternStrip(midp::Graphics* g);
  void onMenuMapInput(int32_t type, const midp::array<int32_t>& data);
  void onCataloguePageInput(int32_t type, const midp::array<int32_t>& data);
  void onObjectChoiceInput(int32_t type, const midp::array<int32_t>& data);
  void onBuyConfirmInput(int32_t type, const midp::array<int32_t>& data);
  void onSellConfirmInput(int32_t type, const midp::array<int32_t>& data);
  void onUpgradeConfirmInput(int32_t type, const midp::array<int32_t>& data);
  void onCategoryPageInput(int32_t type, const midp::array<int32_t>& data);
  void onPatternListInput(int32_t type, const midp::array<int32_t>& data);
  void onPatternConfirmInput(int32_t type, const midp::array<int32_t>& data);
  void enterMenuPageContent(int32_t page, int32_t oldPage);
  void paintMiniGameFrame(midp::Graphics* g);
  void paintMiniGameKind(midp::Graphics* g);
  void paintShop(midp::Graphics* g);
  void paintShopReceipt(midp::Graphics* g);
  void paintCameraSequence(midp::Graphics* g);

 private:
  void openMessageBox(int32_t body, int32_t title, int32_t followUp);
  void queueHintOnce(int32_t hint);
  void finishLoading();
  void buildMap();
  void loadStepSounds();
  void unloadStepSounds();
  void handleStateEvent(int32_t type, const midp::array<int32_t>& data);
  void updatePlay(int32_t ms);
  void paintPlayView(midp::Graphics* g);
  void advance(int32_t target, int32_t next);
  // The town the map is built in: the simulation's, else the application's.
  ZibWorld* mapWorld() const;
  void logCareerOfferCard(int32_t career, int32_t level);

  std::atomic<int32_t> loadStep{0};
  std::atomic<int32_t> loadTarget{0};
  std::atomic<int32_t> loaderState{LOADER_RUN};
  midp::ReferenceCountedPointer<midp::Thread> loaderThread;
  bool loaderThreadDisabled = false;
  bool loaderFallback = false;
  std::function<void(int32_t)> loaderStepHook;
  std::thread::id lastStepThread;
  std::thread::id mainThread;
  bool started = false;
  bool loaded = false;
  int32_t entryState = STATE_PLAY;
  int32_t pendingMinutes = 0;
  int32_t previousState = 0;
  int32_t stateTime = 0;
  int32_t stateAfterFade = 0;
  int32_t nextScene = 0;
  int32_t nextSceneParam = -1;
  bool uiBlocked = true;
  int32_t messageFollowUp = 0;
  int32_t viewport[4] = {0, 0, 0, 0};
  std::vector<int32_t> ambientSounds;
  int32_t ambientInterval = 0;
  std::vector<int32_t> loadedSounds;  // loaded at step 4, unloaded by end
  std::vector<int32_t> repairRanks;
  std::vector<std::vector<int32_t>> repairSlots, repairKinds, repairPanels;
  std::vector<int32_t> repairRankLists[6];
  bool popupShowing = false;
  bool hintPending = false;
  bool dreamPending = false;
  int32_t hintTitle = 2048, hintBody = 2048;
  int32_t houseHintTimer = 300000;
  int32_t tutorialStep = 0;
  // Set when the tutorial starts, cleared at its last step, when it is declined and when a
  // map loads: while it is set (and the tutorial is not marked done) every way back to play
  // goes back to the tutorial instead.
  bool tutorialRunning = false;
  bool isTutorialUnderWay() const;
  int32_t hudMask = -1;
  // states 7-19 and the tutorial steps
  void paintDialogState(midp::Graphics* g);
  void paintInfoPanel(midp::Graphics* g);
  void paintCareerOffer(midp::Graphics* g);
  void paintShiftPay(midp::Graphics* g);
  void paintPromotionNeeds(midp::Graphics* g);
  void paintMenuPage(midp::Graphics* g);
  void paintMiniGame(midp::Graphics* g);
  void paintShopState(midp::Graphics* g);
  void paintCameraSequenceState(midp::Graphics* g);
  void paintDimmedDialog(midp::Graphics* g, int32_t listKind);
  void handleStoryEvent(int32_t type, const midp::array<int32_t>& data);
  void handlePlayEvent(int32_t type, const midp::array<int32_t>& data);
  void takeOfferedCareer();
  int32_t mediaMenuKind = 0;
  int32_t menuPage = 0;
  int32_t offeredCareer = -1, offeredCareerLevel = 0;
  int32_t shiftPay = 0;
  int32_t popupItem = -1, popupItemCount = 0, popupItemTitle = 0, popupItemBody = 0;
  bool questDialogPending = false;
  bool dreamRewardPending = false;
  int32_t storyStep = 4, storyEvent = -1, storyOutcome = 0, storyQuest = -1, storyPerson = -1;
  int32_t categoryBlinkMs = 0;
  int32_t tutorialTimer = 0;
  bool tutorialFlag = false;
  bool playerActionChosen = false;
  float tutorialPulseScale = 1.0f, tutorialPulseSpeed = 0.3f;
  midp::ReferenceCountedPointer<InfoPanel> infoPanel;
  // ---- camera, touches and pointer mapping -------------------------------------------
  void panCamera(const midp::array<int32_t>& data);
  void twistAndTiltCamera(const midp::array<int32_t>& data);
  void readWorldCamera(float out[6]) const;
  void resetCameraFilters();
  int32_t cameraMode = CAMERA_FREE;
  // A plain pointer: removeMapObject drops it with the object.
  MapObject* cameraFollow = nullptr;
  float desiredCamera[6] = {0, 0, 0, 45, 0, 400};
  float savedView[6] = {0, 0, 0, 45, 0, 400};
  bool cameraSettled = true;
  float panVelocity[2] = {0, 0};
  float yawVelocity = 0, pitchVelocity = 0, distanceVelocity = 0;
  int32_t inertiaMs = 0;
  // The drag's last moves (world step x, z and frame time), newest first: the glide takes the
  // finger's speed over the last kPanSpeedWindowMs rather than over one frame's move.
  struct PanMove {
    float x, z;
    int32_t ms;
  };
  static constexpr int32_t kPanSpeedWindowMs = 60;
  std::vector<PanMove> recentPanMoves;
  float recentPanEnd[2] = {0, 0};  // where the last of them left the camera's target
  bool returnAfterSettle = false;
  std::vector<ValueFilter> cameraFilters;
  int32_t zoomSlider[6] = {0, 0, 0, 0, 0, 1};
  bool pressOnSlider = false;
  bool fingerDown = false;
  int32_t tutorialGestures = 0;
  int32_t miniGameState = 0;
  int32_t sequenceKind = -1;
  int32_t sequenceStep = 0;
  int32_t sequenceTimeMs = 0;
  int32_t sequenceSound = -1;
  bool mediaMenuOpen = false;

  // ==== heads-up display, ticker and notifications (SceneGameHud.cpp) ====================
 public:
  // Bits of the HUD element mask: a set bit shows and enables the element.
  static constexpr int32_t HUD_QUEUE = 1, HUD_CLOCK = 2, HUD_BAR_LEFT = 4, HUD_BAR_RIGHT = 8, HUD_ZOOM = 16,
                           HUD_BUFFS = 32, HUD_INFO = 64, HUD_MENU = 128, HUD_BUILD = 0x100,
                           HUD_PLAYER_STRIP = 0x400, HUD_MONEY = 0x800;
  static constexpr int32_t STATE_INGAME_MENU = 7;
  // Draws the HUD over the map in layers; each layer's sprites go out in one render before
  // its texts.
  void paintHud(midp::Graphics* g);
  int32_t getHudMask() const { return hudMask; }
  void setHudMask(int32_t mask) { hudMask = mask; }
  // The ticker: two text ids (negative ids are the text manager's dynamic slots).
  void startTicker(int32_t first, int32_t second);
  void cancelTicker(int32_t id);
  bool isTickerRunning() const { return tickerTexts[0] != -1; }
  void clearWorkTickers();
  void updateTicker(int32_t dt);
  int32_t getTickerText(int32_t i) const { return tickerTexts[i & 1]; }
  int32_t getTickerElapsed() const { return tickerElapsed; }
  int32_t getTickerScroll() const { return tickerScroll; }
  int32_t getTickerLength() const { return tickerLength; }
  // Every frame after loading: displayed money and mood, the buff panel's opening; the
  // dream and need tweens in play with the media menu closed.
  void updateHud(int32_t dt);
  int32_t getDisplayedMoney() const { return displayedMoney; }
  int32_t getDisplayedMood() const { return displayedMood; }
  // Notifications from the simulation.
  void onWishOffered();
  void onDreamCompleted(int32_t goal);
  void onDreamTaken(int32_t slot);
  void onGoalCompleted(int32_t goal, int32_t slot);
  void markGoalProgress() { goalProgressMarked = true; }
  bool isGoalProgressMarked() const { return goalProgressMarked; }
  void announceArrival(MapObjectZib* person);
  void offerDream();
  void setItemPopup(int32_t item, int32_t count, int32_t title, int32_t body);
  int32_t getItemPopup(int32_t i) const { return itemPopup[i & 3]; }
  const Tween& getDreamTween(int32_t icon) const { return dreamTweens[icon]; }
  // The person the relationship bars show: the action menu's person, else the recent
  // partner; -1 for none (the player counts as none).
  int32_t getSocialPartner() const;
  int32_t getBuffCount() const;
  int32_t getBuffPanelWidth() const;
  int32_t getBuffPanelHeight() const;
  bool isBuffPanelOpen() const { return buffPanelOpen; }
  // The need icons of the last paint, in drawing order: (need, sprite).
  const std::vector<std::pair<int32_t, int32_t>>& getDrawnNeedIcons() const { return drawnNeedIcons; }
  int32_t getNeedDisplayState(int32_t need) const;
  // Enters state 8 with the person panel on a page (the recorded request stands for the
  // panel until it is shown here).
  void openInfoPanel(int32_t page);
  const InfoPanel* getInfoPanel() const { return infoPanel.get(); }
  void setInGameMenuPage(int32_t page) { menuPage = page; }
  int32_t getInGameMenuPage() const { return menuPage; }

 private:
  void paintHudTopRow(midp::Graphics* g, UiRenderer* r);
  void paintHudBottomBar(midp::Graphics* g, UiRenderer* r);
  void paintZoomSlider(midp::Graphics* g, UiRenderer* r);
  void paintBuffPanel(UiRenderer* r, std::vector<std::pair<int32_t, int32_t>>& names);
  void paintDreamIcons(UiRenderer* r);
  void paintNeedIcons(UiRenderer* r);
  // Hints 21 and 22 from the needs and the mood, judged with each painted HUD.
  void judgeMoodHints();
  bool isOwnHomeShown() const;
  int32_t tickerTexts[2] = {-1, -1};
  int32_t tickerElapsed = 0;
  int32_t tickerScroll = 0;
  int32_t tickerLength = 0;
  int32_t displayedMoney = 0;
  // The HUD's money text as last formatted, for that amount and language: made again only
  // when either changes, not every frame.
  midp::ReferenceCountedPointer<midp::StringBuffer> hudMoneyText;
  int32_t hudMoneyAmount = 0;
  int32_t hudMoneyLanguage = -1;
  // The clock's text as last drawn: when the minute changes it leaves the text cache, so the
  // new minute's text takes its cell instead of growing the cache.
  std::u16string hudClockText;
  int32_t displayedMood = 0;
  bool buffPanelOpen = false;
  float buffPanelOpening = 0.0f;
  Tween dreamTweens[5];
  std::vector<Tween> needTweens;
  std::vector<int32_t> needDisplay;
  std::vector<std::pair<int32_t, int32_t>> drawnNeedIcons;
  bool hint21Armed = true;
  bool goalProgressMarked = false;
  int32_t itemPopup[4] = {-1, 0, -1, -1};

  // ---- town building labels and the player strip's portrait (SceneGameHud.cpp) ----------
 public:
  // A name bubble over a town building the player has used: its left and bottom edges and
  // size in logical pixels, and the building's name id.
  struct BuildingLabel {
    int32_t left, bottom, width, height, nameId;
  };
  // The labels of the last paint, in map-object order.
  const std::vector<BuildingLabel>& getBuildingLabels() const { return buildingLabels; }
  // The logical rectangles (x, y, width, height) of the HUD pieces drawn over the map with
  // the current mask: the zoom slider, the clock, the queued orders, the player strip and the
  // bottom bar's band. Labels keep out of them.
  struct HudRect {
    int32_t x, y, width, height;
  };
  std::vector<HudRect> getHudWidgetRects();
  // The player's portrait of the off-screen strip (made on its first paint) and the device
  // rectangle it was last drawn in (x, y, width, height; width 0 before any).
  ModelPreview* getPortraitPreview() const { return portraitPreview.get(); }
  const int32_t* getPortraitRect() const { return portraitRect; }

 private:
  void paintBuildingLabels(midp::Graphics* g, UiRenderer* r);
  void paintPortrait(midp::Graphics* g, int32_t innerRight, int32_t h287);
  std::vector<BuildingLabel> buildingLabels;
  midp::ReferenceCountedPointer<ModelPreview> portraitPreview;
  int32_t portraitRect[4] = {0, 0, 0, 0};

  // ==== action menus and the player's queue (SceneGameActions.cpp) ====================
 public:
  static constexpr int32_t kActionMenuItems = 50;
  static constexpr int32_t kQueueSize = 3;
  // The wheel on a person or object: its actions, grouped by category when more than fit.
  void openActionMenu(MapObject* target);
  void showActionWheel();
  void onActionMenuSelect();
  void onActionMenuBack();
  // A tap elsewhere than on the wheel's items and hub closes it.
  void closeWheelOnTapElsewhere();
  // The wheel's keys (back 2, close 16, select 8) while it is open; false: not taken.
  bool handleActionMenuKey(int32_t type, const midp::array<int32_t>& data);
  const midp::array<int32_t>& getActionLabels() const { return actionLabels; }
  const midp::array<int32_t>& getActionCodes() const { return actionCodes; }
  bool isActionSubmenu() const { return actionSubmenu; }
  int32_t getWheelCapacity() const;
  WheelMenu* getWheel() const { return wheel.get(); }
  // The player's queue: the head mirrors the running action.
  void queueAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  void removeQueuedAction(int32_t index);
  void cancelQueuedActionsOn(MapObject* object);
  // Every entry on the object goes (it leaves the map).
  void dropQueuedActionsOn(MapObject* object);
  bool isQueuedTarget(MapObject* object) const { return findQueuedEntryOn(object) >= 0; }
  void clearActionQueue();
  void updateActionQueue();
  void resetPlayerIdle();
  int32_t getQueueCount() const { return queueCount; }
  int32_t getQueuedAction(int32_t i) const { return i >= 0 && i < queueCount ? queueActions[i] : -1; }
  MapObject* getQueuedTarget(int32_t i) const { return i >= 0 && i < queueCount ? queueTargets[i].get() : nullptr; }
  int32_t getQueuedParam(int32_t i, int32_t k) const { return i >= 0 && i < queueCount && (k & ~1) == 0 ? queueParams[i][k] : -1; }
  void onPhoneCall(int32_t action, int32_t person);
  bool canHostVisitor();

 private:
  void ensureActionLists();
  void runChooser(int32_t code, int32_t label, int32_t selected);
  int32_t findQueuedEntryOn(MapObject* object) const;
  void removeQueuedHead();
  // Closes the gap an entry leaves: the later entries move up one place.
  void eraseQueueEntry(int32_t index);
  midp::array<int32_t> actionLabels, actionCodes, actionFull;
  bool actionSubmenu = false;
  int32_t actionParent = -1;
  midp::ReferenceCountedPointer<WheelMenu> wheel;
  int32_t queueCount = 0;
  int32_t queueActions[kQueueSize] = {-1, -1, -1};
  midp::ReferenceCountedPointer<MapObject> queueTargets[kQueueSize];
  int32_t queueParams[kQueueSize][2] = {};
  int32_t playerIdleMs = 0;
  bool playerWasHungry = false;  // hunger's want was on last frame: its coming is tried at once

  // ==== build mode and the media menu's save (SceneGameBuild.cpp) =======================
 public:
  // Buys the build selection (an object type) at the focused marker: false, with nothing
  // bought and no money taken, when the home has no free slot or the money is short.
  bool buyObjectAtMarker();
  // The upgrade confirmed: false, with no money taken, when the home cannot grow.
  bool confirmHomeUpgrade();
  // "Save and quit": leaves for the menu only when the game was saved.
  bool saveAndQuit();
  // The catalogue's row in the shown category chosen (page 2): locked, too expensive or
  // without a free place leads to a message page, else to the placement markers (page 4).
  void chooseCatalogueObject(int32_t row);
  // A marker (or one of its footprint dummies) chosen on page 4 (buy) or 12 (move).
  void chooseMarker(MapObject* picked);
  // The facing a piece being moved takes at the marker picked (or its footprint dummy).
  int32_t facingForMove(MapObject* moved, MapObject* picked, MapObject* marker);
  // Page 12 left without a new place: the object stands where it stood.
  void cancelMove();
  // Selling the chosen object (page 9 confirmed).
  void sellChosenObject();
  // The decoration tap (page 15) in logical points: the room under the finger (floor,
  // page 16) or the nearest wall's room (page 17); false when neither is found.
  bool chooseDecorationRoom(int32_t x, int32_t y);
  // A pattern of the list previewed on the room (not stored); OK and the confirm pages.
  void previewPattern(int32_t index);
  void confirmPattern();
  void restoreRoomPattern();
  // At full darkness of the upgrade's transition: the queue emptied, every object removed
  // and the new home built in place.
  void rebuildUpgradedHome();
  // The object sold or moved, the decoration room and its pattern before the page, the
  // pattern shown, the category cell chosen and its blink.
  MapObject* getChosenObject() const { return chosenObject.get(); }
  int32_t getDecorationRoom() const { return decorationRoom; }
  int32_t getDecorationRoomPattern() const { return decorationPattern; }
  int32_t getPreviewPattern() const { return previewedPattern; }
  int32_t getCategoryBlinkMs() const { return categoryBlinkMs; }
  // The main page's panel width of the last paint (390 with an upgrade offered, else 320)
  // and the category grid (x, y, cell width, cell height) of the last paint.
  int32_t getMainPageWidth() const { return mainPageWidth; }
  const int32_t* getCategoryGrid() const { return categoryGrid; }
  // The HUD's top row in the in-game menu: the page's back button and its label.
  void paintMenuBackButton(midp::Graphics* g, UiRenderer* r);

  // ---- the media menu (SceneGameMediaMenu.cpp)
  // The panel's list (3237 only with a music picker, 2086, 2087, 2095, 2097).
  const midp::array<int32_t>& getMediaMenuList() const { return mediaMenuList; }
  // The music picker's order sets it: the media menu closes with the picker.
  void setCloseMediaMenuWithPicker(bool on) { closeMediaWithPicker = on; }
  // Kinds 1 and 2 confirmed: settings and game saved; kind 2 leaves only when saved.
  void confirmMediaSave();
  // Kind 3: once the picker is no longer the display's screen the panel comes back.
  void updateMusicPicker();

 private:
  void fillBuildMenu(MapObject* target);
  // Whether the home's slot of the object's number holds it (doors and windows are not).
  bool isHomePiece(MapObject* o);
  void enterPatternPage(int32_t page);
  midp::ReferenceCountedPointer<MapObject> chosenObject;
  int32_t decorationRoom = -1, decorationPattern = -1, previewedPattern = -1;
  int32_t decorationTap[2] = {0, 0};
  int32_t mainPageWidth = 0;
  int32_t categoryGrid[4] = {0, 0, 0, 0};
  midp::array<int32_t> mediaMenuList;
  midp::ReferenceCountedPointer<MenuPanel> mediaPanel;
  midp::ReferenceCountedPointer<MediaPicker> musicPicker;
  bool closeMediaWithPicker = false;

  // ==== day, work and travel (SceneGameDay.cpp) ==========================================
 public:
  // The work reminders: 2729 before a shift, 2730 in its first hour, none at work.
  void updateWorkTickers();
  // The play frame stops here while the media menu or a popup shows, or outside play.
  bool isPlayPaused() const;
  // The frame's life after the camera: the simulation (pending minutes at once, else the
  // frame's time, x16 in fast-forward), the map mode's tick and the ambient sounds.
  void updateDay(int32_t dt);
  void updateSimulation(int32_t dt);
  void updateAmbientSound(int32_t dt, int32_t interval, const std::vector<int32_t>& sounds);
  void updateHouseMap(int32_t dt);
  void updateZoomMap(int32_t dt);
  void updateTownMap(int32_t dt);
  int32_t getMapTimer() const { return mapTimer; }
  int32_t getPlayerIdleMs() const { return playerIdleMs; }
  // Day transitions: phase 0 none, 1 bars closing (0-1000 ms), 2 holding (1000-1500 ms,
  // the jump happens at its start), 3 bars opening (1000-0 ms).
  static constexpr int32_t kTransitionCloseMs = 1000, kTransitionHoldMs = 1500;
  void setTransitionPhase(int32_t phase);
  void startTransition();
  void continueTransition();
  void updateTransition(int32_t dt);
  bool isTransitionRunning() const { return transitionPhase != 0; }
  int32_t getTransitionPhase() const { return transitionPhase; }
  int32_t getTransitionTimer() const { return transitionTimer; }
  int32_t getTransitionAction() const { return transitionAction; }
  void setTransitionAction(int32_t action) { transitionAction = action; }
  // The height of each of the two black bars (0 without a transition).
  int32_t getTransitionBarHeight() const;
  void paintTransitionBars(midp::Graphics* g);
  void performTransitionAction();
  void finishTransitionAction();
  // The player collapses where it stands; on the town map the bars close at once.
  void passOut();
  // A bed the person can occupy, else the last free sofa-bed kind; the player without
  // either stands about unhappily.
  void sendToBed(MapObjectZib* person);
  void endWorkDay();
  void returnToPlay() { setState(STATE_PLAY); }
  void queueQuestDialog(int32_t quest, int32_t person);
  int32_t getStoryPerson() const { return storyPerson; }
  bool isQuestDialogPending() const { return questDialogPending; }

 private:
  void bringVisitor(MapObjectZib*& created, int32_t person, int32_t type, MapObject* at);
  int32_t transitionPhase = 0;
  int32_t transitionAction = -1;
  int32_t transitionTimer = 0;
  int32_t mapTimer = 0;
  int32_t ambientTimer = 0;

 public:
  // ==== mini-games: framework, cooking and repairing ====================================
  // (SceneGameMiniGame.cpp, SceneGameCooking.cpp, SceneGameRepairing.cpp)
 public:
  // Buttons of the mini-game frame, as bits of a key event.
  static constexpr int32_t BUTTON_MENU = 1 << 0;
  static constexpr int32_t BUTTON_MENU_ALT = 1 << 1;
  static constexpr int32_t BUTTON_CANCEL = 1 << 19;
  enum MiniGameStateValue {
    MG_INTRO = 0,
    MG_PLAYING = 1,
    MG_SUCCESS = 2,
    MG_FAILURE = 3,
    MG_CANCELLED = 4,
    MG_COOK_TIME_UP = 5,
    MG_COOK_OUTRO = 6,
    MG_FISH_CAST = 7,
    MG_FISH_REEL = 8,
    MG_REPAIRED = 11,
    MG_REPAIR_TIME_UP = 12
  };
  static constexpr int32_t kMiniGameTitle = 2068;
  static int32_t getMiniGameTitle(int32_t /*kind*/) { return kMiniGameTitle; }
  int32_t getMiniGameState() const { return miniGameState; }
  int32_t getMiniGameKind() const { return miniGameKind; }
  const std::string& getMiniGameName() const { return miniGameName; }
  MapObject* getMiniGameTarget() const { return miniGameTarget.get(); }
  int32_t getMiniGameTimeLimit() const { return miniGameTimeLimit; }
  int32_t getMiniGameElapsed() const { return miniGameElapsed; }
  int32_t getMiniGameHint() const { return miniGameHint; }
  int32_t getMiniGameAmbientSound() const { return miniGameAmbient; }
  int32_t getMusicSources() const { return musicSources; }
  void updateMiniGame(int32_t dt);
  void handleMiniGameEvent(int32_t type, const midp::array<int32_t>& data);
  // Where object models come from (the model manager unless a test gives its own); the
  // caller owns one reference on the answer, null when there is no such model.
  using ObjectModelSource = std::function<midp::Node*(int32_t id)>;
  void setObjectModelSourceForTesting(ObjectModelSource source) { objectModelSource = std::move(source); }
  // The root node of a map object's 3D model (the stove's pan places hang in it). Map
  // objects carry no model of their own yet; whoever shows them sets this source.
  using MapObjectModelSource = std::function<midp::Node*(MapObject* object)>;
  void setMapObjectModelSource(MapObjectModelSource source) { mapObjectModelSource = std::move(source); }
  midp::Node* getMapObjectModelRoot(MapObject* object) const {
    return mapObjectModelSource ? mapObjectModelSource(object) : nullptr;
  }

  // ---- cooking
  static constexpr int32_t kMaxPans = 4;
  void setupCooking();
  void updateCooking(int32_t dt);
  void handleCookingInput(int32_t type, const midp::array<int32_t>& data);
  void paintCooking(midp::Graphics* g);
  void selectPan(int32_t index);
  void cleanupCooking();
  int32_t getPanCount() const { return panCount; }
  int32_t getSelectedPan() const { return selectedPan; }
  int32_t getPanPuttingDown() const { return panPuttingDown; }
  int32_t getHeldPanPhase() const { return heldPanPhase; }
  float getPanDoneness(int32_t i) const { return panDoneness[i]; }
  void setPanDoneness(int32_t i, float d) { panDoneness[i] = d; }
  float getPanRate(int32_t i) const { return panRate[i]; }
  void setPanRate(int32_t i, float r) { panRate[i] = r; }
  bool hasPanModel(int32_t i) const { return panModels[i].get() != nullptr; }
  // The pan's pick point on the screen (device pixels); false without its node.
  bool getPanScreenPos(int32_t i, int32_t out[2]);

  // ---- fishing
  void setupFishing();
  void updateFishing(int32_t dt);
  void pickFishTarget();
  bool isRodOnFish() const;
  bool isFishCaught() const { return catchMeter == 1.0f; }
  void cleanupFishing();
  int32_t getFishKind() const { return fishKind; }
  void setFishKind(int32_t item) { fishKind = item; }
  float getFishPosition() const { return fishPosition; }
  void setFishPosition(float p) { fishPosition = fishMoveStart = fishMoveTarget = p; }
  float getFishMoveTarget() const { return fishMoveTarget; }
  float getCatchMeter() const { return catchMeter; }
  void setCatchMeter(float m) { catchMeter = m; }
  float getRodTilt() const { return rodTilt; }
  float getPullAlpha() const { return pullAlpha; }
  // The fishing arc: the rod's length, and the turn from straight ahead of a fish position
  // (0 to 2; the rod's tilt + 1 gives the rod's own place on the arc).
  static constexpr float kRodReach = 45.0f, kSwing = 45.0f;
  static float fishTurn(float position) { return (position - 1.0f) * kSwing; }
  // The town map draws its persons as small figures, a quarter of a person's height in a
  // house (14 units against 56): there the fish and the tackle are drawn at the figure's
  // size. The rod is longer for the figure than for a person: from the shore tile the
  // figure stands on, the water begins about 18 units ahead, and the fish swims well inside
  // it at either end of its arc.
  static constexpr float kTownFigureScale = 0.25f, kTownRodReach = 40.0f;
  float getFishingModelScale() const { return isMacroMap() ? kTownFigureScale : 1.0f; }
  // The fish the player has to follow: at the figure's size it is a speck of a few pixels
  // at the far end of the town's rod, so there it is drawn larger (still lower than a
  // quarter of the figure's height, and well inside the water).
  static constexpr float kTownFishScale = 0.6f;
  float getFishScale() const { return isMacroMap() ? kTownFishScale : 1.0f; }
  float getFishingReach() const { return isMacroMap() ? kTownRodReach : kRodReach; }
  // Where the fishing game's pieces stand on the screen (device pixels, as the world
  // projects them): 0 the player's feet, 1 the fish, 2 the rod's tip; false without them.
  bool getFishingScreenPos(int32_t what, int32_t out[2]);
  bool hasFishModel() const { return fishModel.get() != nullptr && fishModel->getParent() != nullptr; }
  bool hasTackleModel() const { return tackleModel.get() != nullptr && tackleModel->getParent() != nullptr; }
  midp::Node* getFishModel() const { return fishModel.get(); }
  midp::Node* getTackleModel() const { return tackleModel.get(); }
  // The pull indicator over the water while the meter is full (SceneGameMiniGamePaint.cpp).
  void paintFishing(midp::Graphics* g);

  // ---- town shop (game state 17; pages: -1 closed, 0 items, 1 no money, 2 exclusive, 3 receipt)
  static constexpr int32_t SHOP_CLOSED = -1, SHOP_ITEMS = 0, SHOP_NO_MONEY = 1, SHOP_EXCLUSIVE = 2, SHOP_RECEIPT = 3;
  static constexpr int32_t BUTTON_SHOP_CONFIRM = 1 << 5;
  static constexpr int32_t BUTTON_SHOP_BACK = 1 << 6;
  static constexpr int32_t kShopExclusiveFlag = 2;
  void setShopPage(int32_t page);
  int32_t getShopPage() const { return shopPage; }
  int32_t getShopBuilding() const { return shopBuilding; }
  void fillShopList();
  void updateShopTotal();
  int32_t getShopNetCost() const { return shopNetCost; }
  void clearExclusiveShopItems(int32_t flag, int32_t index);
  // The row the item list marks as chosen (the details beside the list and the minus and
  // plus controls are that row's): the list's own selection, from the tap that chose it.
  void setShopSelection(int32_t row);
  int32_t getShopSelection() const;
  // The minus and plus controls' points (x, y, x, y in logical pixels).
  void getShopControlPoints(int32_t out[4]) const;
  void handleShopEvent(int32_t type, const midp::array<int32_t>& data);
  void handleShopInput(int32_t type, const midp::array<int32_t>& data);
  void handleShopReceiptInput(int32_t type, const midp::array<int32_t>& data);
  void updateShop(int32_t dt);

  // ---- repairing
  static constexpr int32_t kMaxRepairParts = 11;  // eight slots and three trays
  void setupRepairing();
  void updateRepairing(int32_t dt);
  void handleRepairingInput(int32_t type, const midp::array<int32_t>& data);
  bool buildRepairPuzzle(int32_t board);
  int32_t findRepairPartAt(int32_t x, int32_t y) const;
  bool isOverRepairBin(int32_t x, int32_t y) const;
  int32_t getEmptySlotKindAt(int32_t x, int32_t y) const;
  void cleanupRepairing();
  int32_t getRepairPartCount() const { return repairPartCount; }
  int32_t getRepairSlotCount() const { return repairSlotCount; }
  int32_t getRepairFixedCount() const { return repairFixed; }
  int32_t getRepairSelected() const { return repairSelected; }
  int32_t getRepairPartState(int32_t i) const { return repairParts[i].state; }
  int32_t getRepairPartKind(int32_t i) const { return repairParts[i].kind; }
  int32_t getRepairPartX(int32_t i) const { return repairParts[i].screen[0]; }
  int32_t getRepairPartY(int32_t i) const { return repairParts[i].screen[1]; }
  int32_t getRepairBoard() const { return repairBoard; }
  bool hasRepairModel() const { return repairModel.get() != nullptr; }

 private:
  void enterMiniGameState(int32_t state);
  void runMusicEndRule();
  void completeFirstTryGoal();
  // Recorded in the request list, then completed by the simulation.
  void completeMiniGameGoal(int32_t goal);
  void showPlayerAgain();
  midp::Node* takeObjectModel(int32_t id);
  void setupPanFood(midp::Node* pan);
  void enterFishingState(int32_t state);
  void placeAtPlayer(midp::Node* node, float turn, float reach);
  void playFishingPose(int32_t pose);
  void seekPlayerBodyAnim(float fraction);
  void discardRepairPart(int32_t part);
  void returnRepairPart(int32_t part);
  void fitRepairPart(int32_t tray, int32_t slot);
  void dragRepairPart(int32_t x, int32_t y);
  bool getRepairNodeScreenPos(int32_t userId, int32_t out[2]);
  std::string miniGameName;
  midp::ReferenceCountedPointer<MapObject> miniGameTarget;
  int32_t miniGameTimeLimit = 0;
  int32_t miniGameElapsed = 0;
  int32_t miniGameHint = -1;
  int32_t miniGameAmbient = -1;
  int32_t ambientCountdown = 0;
  int32_t ambientRange[2] = {0, 0};
  int32_t outroCountdown = 0;
  int32_t musicSources = 0;
  ObjectModelSource objectModelSource;
  MapObjectModelSource mapObjectModelSource;
  // cooking
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> panAnimators[kMaxPans];
  midp::ReferenceCountedPointer<midp::Node> panModels[kMaxPans];
  midp::ReferenceCountedPointer<midp::Group> panPlaces[kMaxPans];
  float panDoneness[kMaxPans] = {0, 0, 0, 0};
  float panRate[kMaxPans] = {0, 0, 0, 0};
  int32_t panCount = 0;
  int32_t selectedPan = -1;
  int32_t panPuttingDown = -1;
  int32_t heldPanPhase = 0;
  // shop
  int32_t shopOwned(int32_t row) const;
  int32_t shopBuilding = -1;
  int32_t shopPage = -1;
  int32_t shopSelected = 0;  // the chosen row while no item list exists
  int32_t shopNetCost = 0;
  int32_t shopMinusMs = 1000, shopPlusMs = 1000;
  // fishing
  int32_t fishKind = 29;
  float fishSpeed = 0.5f, fishMinStep = 0.5f, fishPosition = 0, fishMoveStart = 0, fishMoveTarget = 0;
  float catchMeter = 0, rodTilt = 0, pullAlpha = 0, pullRate = 3;
  midp::ReferenceCountedPointer<midp::Node> fishModel, tackleModel;
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> fishAnimator, tackleAnimator;
  // repairing: parts 0..n-1 are the old screws in slot order, n..n+2 the trays
  struct RepairPart {
    int32_t kind = 0;
    int32_t state = 0;  // 2 old screw in place, 0 slot emptied, 3 slot fixed, 1 tray
    int32_t screen[2] = {0, 0};
    int32_t userId = 0;
    midp::ReferenceCountedPointer<midp::Node> node;
    midp::ReferenceCountedPointer<midp::Group> parent;
    midp::ReferenceCountedPointer<midp::Node> marker;
    midp::ReferenceCountedPointer<midp::AnimPlayer3D> markerAnimator;
  };
  RepairPart repairParts[kMaxRepairParts];
  int32_t repairPartCount = 0;
  int32_t repairSlotCount = 0;
  int32_t repairFixed = 0;
  int32_t repairSelected = -1;
  int32_t repairBoard = -1;
  int32_t repairSuccessCountdown = 0;
  int32_t savedBackground = -1;  // -1: not changed
  midp::ReferenceCountedPointer<midp::Model> repairModel;
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> repairAnimator;
  std::vector<midp::ReferenceCountedPointer<midp::Node>> repairPanelModels;
  std::vector<midp::ReferenceCountedPointer<midp::AnimPlayer3D>> repairPanelAnimators;
  // The repairing frame's bin preview, made on its first paint (SceneGameMiniGamePaint.cpp),
  // and the screen rectangle its bin was last drawn in (x, y, width, height): an old screw
  // dropped there goes to the bin as it does in the bottom-right corner.
  midp::ReferenceCountedPointer<ModelPreview> repairBinPreview;
  int32_t repairBinDrawn[4] = {0, 0, 0, 0};
};
