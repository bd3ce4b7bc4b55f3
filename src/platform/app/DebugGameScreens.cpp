#include "platform/app/DebugGameScreens.h"

#include <cstdlib>

#include "game/life/MapObjectZib.h"
#include "game/scenegame/SceneGame.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace platformapp {

namespace {
// The number after a prefix of the path; false when the path has another form.
bool numberAfter(const std::string& path, const std::string& prefix, int32_t& out) {
  if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return false;
  char* end = nullptr;
  const long v = std::strtol(path.c_str() + prefix.size(), &end, 10);
  if (*end != '\0' || v < 0 || v > 100000) return false;
  out = static_cast<int32_t>(v);
  return true;
}
}  // namespace

bool openDebugGameScreen(const std::string& path) {
  int32_t sequence = -1, shop = -1, miniGame = -1;
  const bool isSequence = numberAfter(path, "/debug/sequence/", sequence);
  const bool isShop = !isSequence && numberAfter(path, "/debug/shop/", shop);
  const bool isMiniGame = !isSequence && !isShop && numberAfter(path, "/debug/minigame/", miniGame);
  if (!isSequence && !isShop && !isMiniGame) return false;
  AppEngine* app = AppEngine::getInstance();
  SceneGame* game = app ? app->getSceneGame() : nullptr;
  if (!game || !game->isLoaded() || game->getState() != SceneGame::STATE_PLAY) {
    ZLOG_WARN("debug screen %s: the game scene is not in play", path.c_str());
    return true;
  }
  if (isSequence) {
    ZLOG_INFO("debug screen: camera sequence %d", sequence);
    game->startCameraSequence(sequence);
  } else if (isShop) {
    ZLOG_INFO("debug screen: shop of building type %d", shop);
    game->openShopOfType(shop);
  } else {
    // Played at the first object of the game's own kind (cooking: a stove, fishing: a
    // fishing spot), else at the first object of the map that is not the player.
    const int32_t kind = miniGame == SceneGame::MINI_GAME_COOKING   ? 27
                         : miniGame == SceneGame::MINI_GAME_FISHING ? 7
                                                                    : -1;
    MapObject* target = nullptr;
    MapObject* other = nullptr;
    midp::VectorSE<MapObject>* objects = game->getMapObjects();
    for (int32_t i = 0; objects && i < objects->size() && !target; ++i) {
      MapObject* o = objects->elementAt(i);
      if (o == game->getPlayerZib()) continue;
      if (!other) other = o;
      if (o->getKind() == kind) target = o;
    }
    if (!target) target = other;
    ZLOG_INFO("debug screen: mini-game %d", miniGame);
    game->startMiniGame(miniGame, target);
  }
  return true;
}

}  // namespace platformapp
