#include "game/life/MapObject.h"

#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"

namespace {
// The town of the simulation the game scene drives (the application's by default).
ZibWorld* townOf(AppEngine* app) {
  if (!app) return nullptr;
  SceneGame* game = app->getSceneGame();
  ZibState* sim = game ? game->getSimulation() : app->getZibState();
  return sim && sim->getWorld() ? sim->getWorld() : app->getZibWorld();
}
}  // namespace

MapObject::MapObject(AppEngine* a) : app(a) {}

midp::Class* MapObject::getClass() { return new midp::NamedClass("MapObject"); }

void MapObject::init(int32_t t, int32_t nx, int32_t nElevation, int32_t ny, int32_t f, int32_t s) {
  type = t;
  x = nx;
  elevation = nElevation;
  y = ny;
  facing = f;
  slot = s;
  ZibWorld* world = townOf(app);
  if (world && world->isCatalogueLoaded() && t >= 0 && t < world->getObjectDefCount()) {
    kind = world->getObjectKind(t);
    defFlags = static_cast<uint32_t>(world->getObjectFlags(t));
    nameId = world->getObjectNameId(t);
    int32_t w = world->getObjectWidth(t), d = world->getObjectDepth(t);
    bool turned = (f & 1) != 0;
    footprintWidth = turned ? d : w;
    footprintDepth = turned ? w : d;
  }
  // A person shows its own name.
  SceneGame* game = app ? app->getSceneGame() : nullptr;
  ZibState* sim = game ? game->getSimulation() : (app ? app->getZibState() : nullptr);
  if (t == 1 && sim && s >= 0 && s < sim->getZibCount()) nameId = sim->getZibNameId(s);
}

bool MapObject::isIdle() { return state == 0; }

void MapObject::setStateFlagTo(int32_t bits, bool on) {
  if (on)
    stateFlags |= static_cast<uint32_t>(bits);
  else
    stateFlags &= ~static_cast<uint32_t>(bits);
}
