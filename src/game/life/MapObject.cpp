/*
 * Keeps one object of a house: its position, facing, tiles, users and the small state that
 * outlasts a visit. init fills it from the world's catalogue and the word stored in the
 * simulation, setOnMap writes its footprint into the tile flags, and savePersistentState packs the
 * state back into the same word. Positions are 16.16 with 0x200000 to a tile, and a footprint
 * reaches from the object's own tile towards lower coordinates. A placed object must be lifted
 * with setOnMap(false) before its position or facing changes and put down again afterwards,
 * because the tiles to clear are worked out from the current values.
 */
#include "game/life/MapObject.h"

#include <cstdlib>

#include "game/assets/Model.h"
#include "game/assets/TextManager.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/VectorSE.h"

MapObject::MapObject(AppEngine* a) : app(a) {}

midp::Class* MapObject::getClass() { return new midp::NamedClass("MapObject"); }

SceneGame* MapObject::getScene() const { return app ? app->getSceneGame() : nullptr; }

// While a game scene exists its simulation is the answer, even when that is null; the
// application's own state is used only without a scene.
ZibState* MapObject::getZibState() const {
  if (!app) return nullptr;
  SceneGame* game = app->getSceneGame();
  return game ? game->getSimulation() : app->getZibState();
}

// The town of the simulation the game scene drives (the application's by default).
ZibWorld* MapObject::getWorld() const {
  ZibState* sim = getZibState();
  if (sim && sim->getWorld()) return sim->getWorld();
  return app ? app->getZibWorld() : nullptr;
}

// The room is that of the object's own tile, the highest corner of its footprint, so a wide object
// counts for one room only.
Room* MapObject::getRoom() const {
  ZibWorld* world = getWorld();
  return world ? world->getRoom(world->getRoomIndexAt(getTileX(), getTileY())) : nullptr;
}

int32_t MapObject::getRoomIndex() const {
  ZibWorld* world = getWorld();
  return world ? world->getRoomIndexAt(getTileX(), getTileY()) : -1;
}

bool MapObject::isPlayerHomeShown() const {
  ZibWorld* world = getWorld();
  return world && ZibWorld::isHomeHouse(world->getShownHouse());
}

// The order matters: the catalogue data comes first because the flags and kind decide how the
// stored word is read, then the model, then the state from the word. A type outside the catalogue
// leaves kind, flags, name and footprint as they were.
void MapObject::init(int32_t t, int32_t nx, int32_t nElevation, int32_t ny, int32_t f, int32_t s) {
  type = t;
  slot = s;
  x = nx;
  y = ny;
  elevation = nElevation;
  // 39321 is about 0.6 in 16.16. Types 30 and 31 get it whatever the caller passed; markers get it
  // only when the caller passed 0.
  if (t == 30 || t == 31 || ((t == TYPE_MARKER || t == TYPE_MARKER_DUMMY) && nElevation == 0)) elevation = 39321;
  facing = f;
  ZibWorld* world = getWorld();
  if (world && world->isCatalogueLoaded() && t >= 0 && t < world->getObjectTypeCount()) {
    kind = world->getObjectKind(t);
    defFlags = static_cast<uint32_t>(world->getObjectFlags(t));
    nameId = world->getObjectNameId(t);
    int32_t w = world->getObjectWidth(t), d = world->getObjectDepth(t);
    // An odd facing is a quarter turn and swaps the sides: an object 2 wide and 1 deep covers 1 by
    // 2 at facing 1.
    bool turned = (f & 1) != 0;
    footprintWidth = turned ? d : w;
    footprintDepth = turned ? w : d;
  }
  stateFlags = STATE_LOOP;
  occupancy = 0;
  ZibState* sim = getZibState();
  // A person takes the name from its own row, replacing the one the catalogue gave to its type.
  if (t == TYPE_NPC && sim && s >= 0 && s < sim->getZibCount()) nameId = sim->getZibNameId(s);
  setInView(false);
  assembleObjectModel();

  // The stored word: the state of cans, puddles and crops, breakdown, channels, lamp mode.
  // A person's slot is its person index, not a house slot: persons keep no word.
  int32_t word = 0;
  if (sim && s >= 0 && world && !hasDefFlag(DEF_PERSON)) word = sim->getObjectData(world->getCurrentHouse(), s);
  int32_t initial = 0;
  // The low 24 bits hold the state number for these objects; the bits above are the flags read
  // below. Others start in state 0.
  if (t == TYPE_PUDDLE || kind == 30 || kind == 23) initial = word & 0xFFFFFF;
  if (kind == 30 && !isPlayerHomeShown() && sim && world && s >= 0) {
    // A can knocked over elsewhere is tidied after a day.
    int32_t stored = sim->getObjectDataTime(world->getCurrentHouse(), s);
    // A state stored at time 100 is still kept at 1540, where the difference is 1440, and dropped
    // from 1541 on. A negative stored time skips the test.
    if (stored >= 0 && sim->getTime() - stored >= 1441) initial = 0;
  }
  if (word & (1 << 26)) stateFlags |= STATE_TV_COMEDY;
  if (word & (1 << 27)) stateFlags |= STATE_TV_ACTION;
  if (word & (1 << 28)) stateFlags |= STATE_TALKED_TO;
  // Bit 29 is stored the other way round: set means the lamp is not automatic. A word of 0
  // therefore gives an automatic lamp.
  if ((kind == 20 || kind == 21) && !(word & (1 << 29))) stateFlags |= STATE_LAMP_AUTO;
  enterState(initial);
  state = initial;
  stateTime = 0;
  // The breakdown is restored before the wear is looked at, because the wear is taken over only
  // for an object that is neither broken nor out of service.
  if (hasDefFlag(DEF_BREAKABLE) && (word & (1 << 24))) breakDown();
  if (hasDefFlag(DEF_BREAKABLE) && !hasStateFlag(STATE_BROKEN | STATE_OUT_OF_SERVICE)) {
    wear = word & 0xFFFF;
    wearTimer = 0;
    // A wear of 0 counts as not stored and is replaced by a random starting value.
    if (wear == 0 && app) wear = app->randomRange(0, 100);
  }
  if (kind == 19 || kind == 9) {
    stateFlags |= STATE_LOOP;
    playBodyAnim(kind == 19 ? 267 : 269, true);
  }
  if ((kind == 20 || kind == 21) && hasStateFlag(STATE_LAMP_AUTO)) updateFromRoomLight();
}

// An object that is no building has a fixed name. A building is named after the persons living in
// it: 2277 when the player is among them, 2278 when nobody is found, else a text with one or two
// names. That text is put into the dynamic slot -10, which the next such call fills anew.
int32_t MapObject::getNameTextId() const {
  if (!hasDefFlag(DEF_BUILDING)) return nameId;
  ZibWorld* world = getWorld();
  ZibState* sim = getZibState();
  if (!world || !sim) return 2278;
  int32_t house = world->findHouseByBuildingType(type);
  int32_t found[2] = {-1, -1}, n = 0;
  // The search runs in row order and stops at two, so the player, row 0, is always found[0] when
  // living there, and a third resident is not named.
  for (int32_t p = 0; p < sim->getZibCount() && n < 2; ++p)
    if (house >= 0 && sim->getZibHouse(p) == house) found[n++] = p;
  if (n == 0) return 2278;
  if (found[0] == 0) return 2277;
  midp::TextManager* texts = app ? app->getTextManager() : nullptr;
  if (texts) {
    if (n == 1)
      texts->setDynamicFormatted(-10, 2279, sim->getZibNameId(found[0]));
    else
      texts->setDynamicFormatted2(-10, 2280, sim->getZibNameId(found[0]), sim->getZibNameId(found[1]));
  }
  return -10;
}

void MapObject::setStateFlagTo(int32_t bits, bool on) {
  if (on)
    setStateFlag(bits);
  else
    clearStateFlag(bits);
}

// Leaves the tile flags, the room's lamp count and the scene's object list as they are;
// removeFromScene is the one that takes the object out.
void MapObject::hide() {
  if (hasStateFlag(STATE_BROKEN)) removeBreakdownEffects();
  setStateFlag(STATE_HIDDEN);
}

// A lit lamp of kind 20 is counted by its room, and getRoom works from the position. So the old
// room is corrected before the coordinates change and the new room after. Tile flags are not
// touched: the caller lifts and replaces a placed object around this call.
void MapObject::relocate(int32_t nx, int32_t nElevation, int32_t ny, int32_t nFacing) {
  bool counted = kind == 20 && hasStateFlag(STATE_ON);
  if (counted)
    if (Room* r = getRoom()) r->removeLitLamp();
  x = nx;
  elevation = nElevation;
  y = ny;
  facing = nFacing;
  if (counted)
    if (Room* r = getRoom()) r->addLitLamp();
}

void MapObject::removeFromScene() {
  if (hasStateFlag(STATE_BROKEN)) removeBreakdownEffects();
  if (kind == 20 && hasStateFlag(STATE_ON))
    if (Room* r = getRoom()) r->removeLitLamp();
  stopObjectSound();
  // Comes last: the lamp count and the sound are settled while the object still belongs to the
  // scene, and nothing here uses the object afterwards.
  if (SceneGame* game = getScene()) game->removeMapObject(this);
}

void MapObject::setWallVisible(bool visible) {
  // Node 2005 is the part of the object that stands on or in the wall.
  if (midp::Model* m = getModel()) m->setNodeVisible(2005, visible);
  if (kind == 32) setStateFlagTo(STATE_HIDDEN, !visible);
}

// ---- use points ------------------------------------------------------------------------

int32_t MapObject::getUsePointCount() const {
  ZibWorld* world = getWorld();
  if (!world || type < 0 || type >= world->getObjectTypeCount()) return 0;
  return world->getObjectUseSlotCount(type);
}

// Gives the centre of the use point's tile in world coordinates. Without a world or with an index
// out of range the result is the object's own position, so callers that need a real point must
// check the index first.
void MapObject::getUsePoint(int32_t out[2], int32_t i) const {
  ZibWorld* world = getWorld();
  out[0] = x;
  out[1] = y;
  if (!world || i < 0 || i >= getUsePointCount()) return;
  midp::array<int32_t> offset(2);
  world->getUsePointOffset(type, offset, i, facing);
  out[0] = ZibWorld::tileCenterX(getTileX() + offset[0]);
  out[1] = ZibWorld::tileCenterY(getTileY() + offset[1]);
}

// Tries each use point and returns the usable one nearest to (px, py), counted as the sum of both
// axis distances; on a tie the lower index stays. Returns -1 when none passes. With onlyFree,
// points that are taken or have another person standing on them drop out, except on shared
// objects.
int32_t MapObject::findBestUsePoint(int32_t px, int32_t py, bool onlyFree, MapObjectZib* zib) const {
  ZibWorld* world = getWorld();
  if (!world) return -1;
  SceneGame* game = getScene();
  int32_t best = -1, bestDistance = 0;
  const int32_t n = getUsePointCount();
  for (int32_t i = 0; i < n; ++i) {
    if (onlyFree && !hasDefFlag(DEF_SHARED) && !isUsePointFree(i)) continue;
    int32_t p[2];
    getUsePoint(p, i);
    // One step from the point towards the object must be allowed.
    int32_t sx = p[0], sy = p[1];
    int32_t dx = x - p[0], dy = y - p[1];
    // The step is one tile along the axis with the larger distance, x when both are equal. For dx
    // = -0x400000 and dy = 0x200000 it goes one tile towards lower x.
    if (std::abs(dx) >= std::abs(dy))
      sx += dx > 0 ? 0x200000 : (dx < 0 ? -0x200000 : 0);
    else
      sy += dy > 0 ? 0x200000 : -0x200000;
    if (!world->canStep(p[0], p[1], sx, sy) || !world->isWalkableAt(p[0], p[1])) continue;
    if (onlyFree && !hasDefFlag(DEF_SHARED) && game) {
      MapObjectZib* standing = game->findZibOnTile(p[0] >> 21, p[1] >> 21);
      // The person who asks does not block the point it already stands on.
      if (standing && standing != zib) continue;
    }
    // The path test is the last one, so it runs only for points that passed the others.
    if (zib && !zib->findPathTo(nullptr, p[0], p[1])) continue;
    int32_t d = std::abs(px - p[0]) + std::abs(py - p[1]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Three ways of sharing: a shared object keeps no record and always succeeds, an object with
// separate points uses one bit for each, and any other is taken as a whole. A refusal changes
// nothing.
bool MapObject::takeUsePoint(int32_t i) {
  if (hasDefFlag(DEF_SHARED)) return true;
  if (hasDefFlag(DEF_PER_USE_POINT)) {
    uint32_t bit = 1u << (i & 31);
    if (occupancy & bit) return false;
    occupancy |= bit;
    return true;
  }
  if (occupancy != 0) return false;
  // The whole object is marked with all bits, so hasFreeUsePoint also finds no room, whatever the
  // number of points.
  occupancy = 0xFFFFFFFFu;
  return true;
}

// Call this only after a takeUsePoint that succeeded, with the same index. An object taken as a
// whole is freed without looking at the index, so a stray call would release another user's hold.
void MapObject::releaseUsePoint(int32_t i) {
  if (hasDefFlag(DEF_SHARED)) return;
  if (hasDefFlag(DEF_PER_USE_POINT))
    occupancy &= ~(1u << (i & 31));
  else
    occupancy = 0;
}

bool MapObject::isUnoccupied() const { return hasDefFlag(DEF_SHARED) || occupancy == 0; }

bool MapObject::hasFreeUsePoint() const {
  if (isUnoccupied()) return true;
  int32_t n = getUsePointCount();
  // Has one bit set for each point, worked out in 64 bits so that 32 points fit. With 3 points it
  // is 7: occupancy 5 is smaller and leaves point 1 free, while 7 is full.
  uint64_t all = n >= 32 ? 0xFFFFFFFFull : ((1ull << n) - 1);
  return static_cast<uint64_t>(occupancy) < all;
}

// ---- placement -------------------------------------------------------------------------

bool MapObject::isInFootprint(int32_t tx, int32_t ty) const {
  // A size below 1 counts as 1. At tile (5, 5) with a footprint of 2 by 1 the test accepts x 4 and
  // 5 and y 5.
  int32_t w = footprintWidth < 1 ? 1 : footprintWidth, d = footprintDepth < 1 ? 1 : footprintDepth;
  return getTileX() - w < tx && tx <= getTileX() && getTileY() - d < ty && ty <= getTileY();
}

bool MapObject::hasWallSupport() const {
  ZibWorld* world = getWorld();
  if (!world || type < 0 || type >= world->getObjectTypeCount()) return false;
  return world->hasWallAlong(getTileX(), getTileY(), world->getObjectWidth(type), world->getObjectDepth(type),
                             facing & 3);
}

void MapObject::setOnMap(bool place) {
  ZibWorld* world = getWorld();
  if (!world || type < 0 || type >= world->getObjectTypeCount()) {
    onMap = place;
    return;
  }
  int32_t w = world->getObjectWidth(type), d = world->getObjectDepth(type);
  // The unturned sizes are kept, because after the swap below w and d follow the facing.
  int32_t uw = w, ud = d;
  if (facing == 1 || facing == 3) std::swap(w, d);
  footprintWidth = w;
  footprintDepth = d;
  if (!hasDefFlag(DEF_SURFACE_ITEM | DEF_NO_TILES) && !hasDefFlag(DEF_PERSON)) {
    // Which bits are written depends on the object: markers, doors of kind 15 and objects that
    // only forbid placement each use their own instead of the blocking bit. Placing and lifting
    // must choose the same bits, so flags and kind may not change in between.
    int32_t bits = ZibWorld::TILE_BLOCKED;
    if (hasDefFlag(DEF_MARKER))
      bits = 0x2000;
    else if (kind == 15)
      bits = 0x8040;
    else if (hasDefFlag(DEF_NO_PLACEMENT_TILES))
      bits = 0x8000;
    // The lowest tile of the footprint: an object at tile 5 that is 2 wide starts at tile 4.
    int32_t tx = getTileX() - w + 1, ty = getTileY() - d + 1;
    if (place)
      world->setTileFlags(tx, ty, w, d, 0xFFFF, bits);
    else
      world->setTileFlags(tx, ty, w, d, ~bits & 0xFFFF, 0);
  }
  // Pieces that meet a neighbour show their joining parts on that side.
  if (place && models[0]) {
    bool joined[4];
    world->getJoinedSides(getTileX(), getTileY(), w, d, facing, joined);
    // The node for each side in the order getJoinedSides reports them, which is not the numeric
    // order.
    static constexpr int32_t kJoinNodes[4] = {2001, 2003, 2002, 2004};
    for (int32_t i = 0; i < 4; ++i) models[0]->setNodeVisible(kJoinNodes[i], joined[i]);
  }
  // A wall item shows whether a wall holds it: without one a lamp goes out and the item
  // shows its fallen state (1107); with one a lamp shows on or off, anything else 1108.
  if (place && hasDefFlag(DEF_WALL_MOUNTED) && models[0]) {
    const bool lamp = kind == 20 || kind == 21;
    if (!hasWallSupport()) {
      if (lamp && hasStateFlag(STATE_ON)) setSwitchedOn(false);
      showStateNode(1107);
    } else {
      showStateNode(lamp ? (hasStateFlag(STATE_ON) ? 1100 : 1101) : 1108);
    }
  }
  if (place && (uw > 1 || ud > 1)) {
    // The position is the centre of the highest tile, so the model moves back by half of the extra
    // tiles to sit in the middle: 2 wide gives -0x100000, half a tile, and 3 wide gives a full
    // tile.
    modelOffsetX = -(((w - 1) * 0x200000) >> 1);
    modelOffsetY = -(((d - 1) * 0x200000) >> 1);
  }
  // Doors and windows stand in the wall on the tile's low edge along their facing axis
  // (the side their outer light comes from), not in the middle of the tile.
  if (place && (kind == 15 || kind == 32)) {
    // A one-tile object starts from 0 and not from its old offset, so placing it again does not
    // move it another half tile. For larger ones the offset was set anew just above.
    if ((facing & 1) == 0)
      modelOffsetX = (uw > 1 || ud > 1 ? modelOffsetX : 0) - 0x100000;
    else
      modelOffsetY = (uw > 1 || ud > 1 ? modelOffsetY : 0) - 0x100000;
  }
  onMap = place;
  if (place) updateLight();
}

// Tries the following facings in turn and the present one last, so an object with one allowed
// facing keeps it. At facing 1 with 0 and 1 allowed it tries 2 and 3 and returns 0. The object is
// lifted meanwhile so that its own tiles do not count against it, and is put back before
// returning.
int32_t MapObject::nextAllowedFacing() {
  ZibWorld* world = getWorld();
  if (!world || type < 0 || type >= world->getObjectTypeCount()) return facing;
  bool lift = !hasDefFlag(DEF_SURFACE_ITEM) && onMap;
  if (lift) setOnMap(false);
  int32_t mask = world->getAllowedFacings(type, getTileX(), getTileY());
  int32_t result = facing;
  for (int32_t k = 1; k <= 4; ++k) {
    int32_t f = (facing + k) & 3;
    if (mask & (1 << f)) {
      result = f;
      break;
    }
  }
  if (lift) setOnMap(true);
  return result;
}

void MapObject::rotateToNextFacing() {
  int32_t f = nextAllowedFacing();
  bool placed = onMap;
  // Lifted with the old facing, since setOnMap works out the tiles to clear from it; after the
  // turn a 2 by 1 object would clear the wrong ones.
  if (placed) setOnMap(false);
  relocate(x, elevation, y, f);
  if (placed) setOnMap(true);
}

// In use means that a use point is taken, that a wall item hangs over the footprint of an object
// that may not be edited beneath one, or that a person sits on it. The seat is asked of the
// persons themselves, which also covers shared objects, where occupancy is not kept.
bool MapObject::isInUse() const {
  if (occupancy != 0 && !hasDefFlag(DEF_SHARED)) return true;
  ZibWorld* world = getWorld();
  if (hasDefFlag(DEF_NO_EDIT_UNDER_WALL_ITEM) && world) {
    for (int32_t i = 0; i < footprintWidth; ++i)
      for (int32_t j = 0; j < footprintDepth; ++j)
        if (world->isWallItemAt(getTileX() - i, getTileY() - j)) return true;
  }
  SceneGame* game = getScene();
  if (!game) return false;
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  for (int32_t i = 0; i < list->size(); ++i) {
    MapObject* o = list->elementAt(i);
    // The cast relies on each object with the person flag being a MapObjectZib.
    if (o->hasDefFlag(DEF_PERSON) && static_cast<MapObjectZib*>(o)->getSeat() == this) return true;
  }
  return false;
}

// Not a plain query: it has the world create the markers for possible places, counts them and
// removes them again. The object is lifted first so that its own tiles count as free.
bool MapObject::canMove() {
  ZibWorld* world = getWorld();
  SceneGame* game = getScene();
  if (!world || !game) return false;
  bool placed = onMap;
  if (placed) setOnMap(false);
  int32_t count = world->createPlacementMarkers(type);
  game->removePlacementMarkers();
  if (placed) setOnMap(true);
  return count >= 1;
}

bool MapObject::canSell() const {
  ZibWorld* world = getWorld();
  return world && type >= 0 && type < world->getObjectTypeCount() && world->getObjectSellValue(type) > 0;
}

void MapObject::buildEditMenu(midp::array<int32_t>& list) {
  AppEngine::initSelectionList(list, getNameTextId());
  // An object in use gets this single entry and no action, and canMove with its markers is not
  // run.
  if (isInUse()) {
    AppEngine::selectionListAdd(list, 2358);
    return;
  }
  if (canRotate()) AppEngine::selectionListAdd(list, 2412);
  if (canMove()) AppEngine::selectionListAdd(list, 2411);
  if (canSell()) AppEngine::selectionListAdd(list, 2410);
}

void MapObject::spawnFootprintMarkers(int32_t w, int32_t d, int32_t mask) {
  SceneGame* game = getScene();
  ZibWorld* world = getWorld();
  if (!game || !world) return;
  // Tiles that already carry the marker bit 0x2000, which setOnMap writes for markers, are
  // skipped, so overlapping footprints do not get two markers on a tile.
  auto spawn = [&](int32_t ww, int32_t dd, int32_t f) {
    for (int32_t i = 0; i < ww; ++i)
      for (int32_t j = 0; j < dd; ++j) {
        int32_t tx = getTileX() - i, ty = getTileY() - j;
        if (world->getTileAttributes(tx, ty) & 0x2000) continue;
        if (MapObject* m = game->createMapObjectOnTile(TYPE_MARKER_DUMMY, tx, 0, ty, f, -1)) m->setParent(this);
      }
  };
  // Facings 0 and 2 cover the same tiles, as do 1 and 3 with the sides swapped, so one set of
  // markers serves each pair and takes the lower allowed facing. A mask of 12 spawns one set for
  // facing 2 and one for facing 3.
  if (mask & 5) spawn(w, d, (mask & 1) ? 0 : 2);
  if (mask & 10) spawn(d, w, (mask & 2) ? 1 : 3);
}


// ---- geometry --------------------------------------------------------------------------

int32_t MapObject::facingToAngle(int32_t f) {
  // Degrees for the facings: 0 to 3 are the straight ones, 4 to 7 the diagonals. The result is
  // shifted to 16.16.
  static constexpr int32_t kAngles[8] = {90, 0, -90, 180, 45, -45, -135, 135};
  return f >= 0 && f < 8 ? kAngles[f] << 16 : 0;
}

// A direction is straight when one part is more than twice the other, else diagonal: (5, 2) gives
// 0, (3, 2) gives 4. The parts are widened to 64 bits so that doubling cannot overflow. A zero
// vector gives 0.
int32_t MapObject::directionToFacing8(int32_t dx, int32_t dy) {
  if (dy == 0) return dx >= 0 ? 0 : 2;
  if (dx == 0) return dy >= 0 ? 1 : 3;
  int64_t a = std::llabs(dx), b = std::llabs(dy);
  if (a > 2 * b) return dx > 0 ? 0 : 2;
  if (b > 2 * a) return dy > 0 ? 1 : 3;
  if (dx > 0) return dy > 0 ? 4 : 7;
  return dy > 0 ? 5 : 6;
}

// With rotateVecY this turns a vector by quarter turns: at facing 1, (1, 0) becomes (0, 1), which
// is the direction directionToFacing8 calls 1.
int32_t MapObject::rotateVecX(int32_t vx, int32_t vy, int32_t f) {
  switch (f) {
    case 0: return vx;
    case 1: return -vy;
    case 2: return -vx;
    case 3: return vy;
    default: return 0;
  }
}

int32_t MapObject::rotateVecY(int32_t vx, int32_t vy, int32_t f) {
  switch (f) {
    case 0: return vy;
    case 1: return vx;
    case 2: return -vy;
    case 3: return -vx;
    default: return 0;
  }
}

void MapObject::faceDirection(int32_t dx, int32_t dy) {
  facing = hasDefFlag(DEF_PERSON) ? directionToFacing8(dx, dy) : directionToFacing(dx, dy);
}

// Turns towards the footprint of the other object and not just its position, so someone beside a
// long piece faces it squarely. Each axis counts only when this object lies outside the footprint
// there.
void MapObject::faceTowards(const MapObject* o) {
  if (!o) return;
  int32_t w = o->footprintWidth < 1 ? 1 : o->footprintWidth, d = o->footprintDepth < 1 ? 1 : o->footprintDepth;
  // The edges lie half a tile beyond the centre of the highest tile and w tiles back from there: 2
  // wide spans from x - 0x300000 to x + 0x100000.
  int32_t hiX = o->x + 0x100000, loX = hiX - w * 0x200000;
  int32_t hiY = o->y + 0x100000, loY = hiY - d * 0x200000;
  int32_t dx = x < loX ? 1 : (x > hiX ? -1 : 0);
  int32_t dy = y < loY ? 1 : (y > hiY ? -1 : 0);
  if (dx == 0 && dy == 0) {
    // Inside the footprint the direction goes to its middle, which for a 2 wide object lies
    // 0x100000 below its position.
    dx = o->x - ((w * 0x200000 - 0x200000) >> 1) - x;
    dy = o->y - ((d * 0x200000 - 0x200000) >> 1) - y;
  }
  facing = directionToFacing(dx, dy);
}

namespace {
// Where an object looks: a person along its facing, furniture out of its front (the side
// its use points lie on, which its model turns to).
int32_t lookingFacing(const MapObject& o) {
  return o.hasDefFlag(MapObject::DEF_PERSON) ? o.getFacing() : o.getFrontFacing();
}
}  // namespace

bool MapObject::isInFrontOf(const MapObject* other) const {
  if (!other) return false;
  const int32_t front = lookingFacing(*this);
  if (!other->hasDefFlag(DEF_PERSON) && lookingFacing(*other) == front) return false;
  int64_t ddx = rotateVecX(1, 0, front), ddy = rotateVecY(1, 0, front);
  // Measures how far this object is ahead of the other along its own front; 0 or less means that
  // the other lies ahead or level. Facing 0 with x 100, another at x 300 gives -200 and true, one
  // at x 50 gives 50 and false. The sum uses 64 bits because differences of 16.16 positions can be
  // large.
  int64_t v = (static_cast<int64_t>(x) - other->x) * ddx + (static_cast<int64_t>(y) - other->y) * ddy;
  return v < 1;
}

// ---- persistent word -------------------------------------------------------------------

int32_t MapObject::computePersistentWord() const {
  // The layout must match what init reads: state or wear in the low bits, 24 broken, 26 comedy, 27
  // action, 28 talked to, 29 lamp not automatic. A broken television on comedy with wear 50 in the
  // player's home gives 0x5000032.
  int32_t value = 0;
  if (type == TYPE_TRASHCAN || type == TYPE_PUDDLE || kind == 23)
    value = state & 0xFFFFFF;
  else if (kind == 20 || kind == 21)
    value = hasStateFlag(STATE_LAMP_AUTO) ? 0 : (1 << 29);
  if (hasDefFlag(DEF_BREAKABLE)) {
    if (hasStateFlag(STATE_BROKEN)) value |= 1 << 24;
    // Wear is kept for the player's home only. Elsewhere these bits stay 0, and init then picks a
    // new random wear.
    if (isPlayerHomeShown()) value |= wear & 0xFFFF;
  }
  if (hasStateFlag(STATE_TV_ACTION)) value |= 1 << 27;
  if (hasStateFlag(STATE_TV_COMEDY)) value |= 1 << 26;
  if (hasStateFlag(STATE_TALKED_TO)) value |= 1 << 28;
  return value;
}

void MapObject::savePersistentState() {
  // A slot of -1 has no place in the house to store to, and a person's slot is a person index,
  // which would overwrite the word of some object.
  if (slot == -1 || hasDefFlag(DEF_PERSON)) return;
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  if (!sim || !world) return;
  sim->setObjectData(world->getCurrentHouse(), slot, computePersistentWord());
}
