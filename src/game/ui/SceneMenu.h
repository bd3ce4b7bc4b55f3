#pragma once
// The menu scene (scene 1): the main menu, the slot choice and the create-a-person screens.
// This form shows the loading screen, its bar easing to 100 %, until the menu's screens
// exist.
#include "game/ui/Scene.h"
#include "runtime/ReferenceCountedPointer.h"

class ModelPreview;

class SceneMenu : public Scene {
 public:
  static constexpr int32_t kSceneId = 1;
  // The resource group of the loading screen's atlas images.
  static constexpr int32_t kLoadingScreenGroup = 4;

  explicit SceneMenu(AppEngine* app);
  ~SceneMenu() override;
  midp::Class* getClass() override;

  int32_t getSceneId() override { return kSceneId; }
  void start(int32_t param) override;
  void pause() override { paused = true; }
  void resume() override { paused = false; }
  void end(int32_t nextSceneId, int32_t param) override;
  void paint(midp::Graphics* g) override;
  void update(int32_t elapsedMs) override;
  void transformPointer(int32_t& /*x*/, int32_t& /*y*/) override {}

  int32_t getStartParam() const { return startParam; }
  bool isPaused() const { return paused; }
  bool hasGameDataError() const { return gameDataError; }
  // The menu's state word; states 8 and 9 pick a slot for a new game, where empty slots
  // are dimmed in the slot list.
  int32_t getMenuState() const { return menuState; }
  void setMenuState(int32_t state) { menuState = state; }
  bool isSlotPickState() const { return menuState == 8 || menuState == 9; }
  // The preview of the selected save slot (made on first use).
  ModelPreview* getSlotPreview();

 private:
  static constexpr int32_t kErrorFrames = 30;
  int32_t startParam = -1;
  bool paused = false;
  bool gameDataError = false;
  int32_t errorFrames = 0;
  int32_t menuState = 0;
  midp::ReferenceCountedPointer<ModelPreview> slotPreview;
};
