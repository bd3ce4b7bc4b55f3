#pragma once
// The in-game scene (scene 2): the house, zoom and town maps with the heads-up display, the
// action menus and the mini-games. This form keeps the scene's state word and answers the
// questions the engine and the world ask of it; it shows nothing yet.
#include <cstdint>

#include "game/ui/Scene.h"

class MapObject;
class MapObjectZib;

class SceneGame : public Scene {
 public:
  static constexpr int32_t kSceneId = 2;
  static constexpr int32_t STATE_MINI_GAME = 16;
  static constexpr int32_t MINI_GAME_COOKING = 0;
  static constexpr int32_t MINI_GAME_FISHING = 1;
  static constexpr int32_t MINI_GAME_REPAIRING = 2;

  explicit SceneGame(AppEngine* app);
  midp::Class* getClass() override;

  int32_t getSceneId() override { return kSceneId; }
  void start(int32_t param) override;
  void pause() override { paused = true; }
  void resume() override { paused = false; }
  void end(int32_t nextSceneId, int32_t param) override;
  void paint(midp::Graphics* g) override;
  void transformPointer(int32_t& /*x*/, int32_t& /*y*/) override {}

  bool isCookingMiniGame() const { return gameState == STATE_MINI_GAME && miniGameKind == MINI_GAME_COOKING; }
  bool isRepairingMiniGame() const {
    return gameState == STATE_MINI_GAME && miniGameKind == MINI_GAME_REPAIRING;
  }
  bool isInMiniGame() const { return gameState == STATE_MINI_GAME; }
  int32_t getGameState() const { return gameState; }

  // The person under the player's control; null while no map is shown.
  MapObjectZib* getActiveZib() const { return activeZib; }
  // Map position (x, y 16.16) of the active person, and position and slot of a map object;
  // false when there is none to read.
  bool getActiveZibPosition(int32_t out[3]) const;
  bool getMapObjectPosition(MapObject* object, int32_t out[3]) const;

  // The two layout rows this scene draws (kinds 20 and 21); with a graphics they draw, and
  // they always answer their heights 31 and 40.
  int32_t drawIconTextRow(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t drawItemCountRow(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height);
  // The screen adapter's screen width is 400 or 320 (the small phone layouts).
  static bool isCompactScreen();

  int32_t getStartParam() const { return startParam; }
  bool isPaused() const { return paused; }

 private:
  int32_t startParam = -1;
  bool paused = false;
  int32_t gameState = 0;
  int32_t miniGameKind = -1;
  MapObjectZib* activeZib = nullptr;
};
