#include "game/scenegame/SceneGame.h"

#include "host/foundation/Log.h"

SceneGame::SceneGame(AppEngine* a) : Scene(a) {}

midp::Class* SceneGame::getClass() { return new midp::NamedClass("SceneGame"); }

void SceneGame::start(int32_t param) {
  startParam = param;
  ZLOG_INFO("game scene started (param %d)", param);
}

void SceneGame::end(int32_t nextSceneId, int32_t /*param*/) {
  ZLOG_INFO("game scene ended (next %d)", nextSceneId);
}

// No map is loaded yet, so there is nothing to draw.
void SceneGame::paint(midp::Graphics* /*g*/) {}

// The map objects that carry positions arrive with the map; until then there is none.
bool SceneGame::getActiveZibPosition(int32_t /*out*/[3]) const { return false; }

bool SceneGame::getMapObjectPosition(MapObject* /*object*/, int32_t /*out*/[3]) const { return false; }
