// The player's home: its 150 object slots, level and room patterns, the operations of
// the build mode, the placement rules, and the home's block of a save slot.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/world/ZibWorld.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"

using midp::array;

namespace {

// Makes an array with its own storage. setRoomFloor and setRoomWall write into the home's arrays,
// and the house tables they were filled from must not change with them.
template <class T>
array<T> copyOfArray(const array<T>& a) {
  return array<T>::copyOf(a.getData(), a.length);
}

// The home's slots as one value, so an upgrade can be tried before it is kept.
struct SlotTable {
  // The vectors are parallel, one entry per slot, and type -1 marks a free slot.
  std::vector<int16_t> type;
  std::vector<int8_t> x, y, facing;
  // Takes the lowest free slot, as findFreeSlot does, so that the trial and the real upgrade pick
  // the same slots.
  int32_t firstFree() const {
    for (size_t i = 0; i < type.size(); ++i)
      if (type[i] == -1) return static_cast<int32_t>(i);
    return -1;
  }
};

}  // namespace

// ---- reset and level ------------------------------------------------------------------

void ZibWorld::resetForNewGame() {
  homeLevel = 0;
  reset();
}

// Puts the home back to house 0 with the furniture and patterns that the game data lists for it.
void ZibWorld::reset() {
  homeLevel = 0;
  // The four arrays are made together and always have the same length, so testing one is enough.
  if (homeSlotType.length == 0) {
    homeSlotX = array<int8_t>(HOME_SLOT_COUNT);
    homeSlotY = array<int8_t>(HOME_SLOT_COUNT);
    homeSlotType = array<int16_t>(HOME_SLOT_COUNT);
    homeSlotFacing = array<int8_t>(HOME_SLOT_COUNT);
  }
  // Freed first, as the house may list fewer pieces than there are slots. Only the type is
  // cleared: position and facing of a free slot mean nothing.
  for (int32_t i = 0; i < HOME_SLOT_COUNT; ++i) homeSlotType[i] = -1;
  // Without any house in the game data the home stays empty, with no rooms.
  if (getHouseCount() == 0) {
    homeRoomWalls = array<int8_t>();
    homeRoomFloors = array<int8_t>();
    return;
  }
  int32_t n = std::min(getHouseFurnitureCount(0), HOME_SLOT_COUNT);
  // Piece i of the house goes into slot i. The upgrade builds on the same pairing of list and
  // slots.
  for (int32_t i = 0; i < n; ++i) {
    homeSlotX[i] = houseFurnX[0][i];
    homeSlotY[i] = houseFurnY[0][i];
    homeSlotType[i] = houseFurnType[0][i];
    homeSlotFacing[i] = houseFurnFacing[0][i];
  }
  homeRoomWalls = copyOfArray(houseRoomWall[0]);
  homeRoomFloors = copyOfArray(houseRoomFloor[0]);
}

int32_t ZibWorld::getHouseUpgradeCost() const {
  // Gives three kinds of answer: the price once the milestone bit for the next house is set, 0
  // while it is not, and -1 when no further house follows.
  switch (homeLevel) {
    case 0:
      return (services->getMilestones() & 16) ? 1000 : 0;
    case 1:
      return (services->getMilestones() & 32) ? 2500 : 0;
    default:
      return -1;
  }
}

// Plays the upgrade through on a copy of the slots and tells whether each displaced object finds
// room. The loop has to stay in step with the one in upgradeHome: any change to the moves there
// belongs here too.
bool ZibWorld::canUpgradeHome() const {
  // There are upgrades from levels 0 and 1 only, and the game data must hold the next house.
  if (homeLevel < 0 || homeLevel >= 2 || homeLevel + 1 >= getHouseCount()) return false;
  SlotTable t;
  for (int32_t i = 0; i < HOME_SLOT_COUNT; ++i) {
    // The house's own way to town is not the player's: the new house brings its own.
    t.type.push_back(homeSlotType[i] == TYPE_TOWN ? int16_t{-1} : homeSlotType[i]);
    t.x.push_back(homeSlotX[i]);
    t.y.push_back(homeSlotY[i]);
    t.facing.push_back(homeSlotFacing[i]);
  }
  int32_t h = homeLevel + 1;
  int32_t n = std::min(getHouseFurnitureCount(h), HOME_SLOT_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    int16_t type = houseFurnType[h][i];
    const size_t s = static_cast<size_t>(i);
    // Where the new house lists type 24 over an object of kind 23, the object keeps its slot and
    // needs no free one.
    if (type == 24 && t.type[s] != -1 && getObjectKind(t.type[s]) == 23) type = t.type[s];
    // If slot 5 holds type 40 and the new house lists type 60 there, 40 moves to the lowest free
    // slot and 60 takes slot 5. That slot may still lie ahead of the loop, and then the object can
    // be moved once more.
    if (type != t.type[s] && t.type[s] != -1) {
      int32_t j = t.firstFree();
      if (j < 0) return false;
      // Moving the type alone is enough, because the answer depends on no position or facing.
      t.type[static_cast<size_t>(j)] = t.type[s];
    }
    t.type[s] = type;
  }
  return true;
}

bool ZibWorld::upgradeHome() {
  // Every object that must make room needs a free slot: refuse the whole upgrade
  // before changing anything when one would not find it.
  if (!canUpgradeHome()) return false;
  // The level rises first because the rest reads the tables of the new house through it.
  homeLevel = static_cast<int8_t>(homeLevel + 1);
  // The old house's TOWN marker is neither moved nor kept (a second one would send
  // persons to a stale spot); the new house lists its own.
  for (int32_t i = 0; i < homeSlotType.length; ++i)
    if (homeSlotType[i] == TYPE_TOWN) homeSlotType[i] = -1;
  int32_t h = homeLevel;
  int32_t n = std::min(getHouseFurnitureCount(h), HOME_SLOT_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    int16_t type = houseFurnType[h][i];
    // A garden plant stays where the new house has a stake.
    if (type == 24 && homeSlotType[i] != -1 && getObjectKind(homeSlotType[i]) == 23) type = homeSlotType[i];
    if (type != homeSlotType[i] && homeSlotType[i] != -1) {
      // A slot is found here, since canUpgradeHome has just made the same moves on the same slots.
      int32_t j = findFreeSlot();
      homeSlotType[j] = homeSlotType[i];
      homeSlotX[j] = homeSlotX[i];
      homeSlotY[j] = homeSlotY[i];
      homeSlotFacing[j] = homeSlotFacing[i];
      // Data kept for an object goes by its slot number, so it has to follow the object to the new
      // slot.
      services->moveObjectData(i, j);
    }
    homeSlotType[i] = type;
    // Position and facing are taken from the new house even when the type stays, so a kept plant
    // or an equal piece moves to the place the house gives it.
    homeSlotX[i] = houseFurnX[h][i];
    homeSlotY[i] = houseFurnY[h][i];
    homeSlotFacing[i] = houseFurnFacing[h][i];
  }
  // The player's patterns of the old rooms survive; added rooms get the house's.
  array<int8_t> walls = copyOfArray(houseRoomWall[h]);
  array<int8_t> floors = copyOfArray(houseRoomFloor[h]);
  // Starts from the new house's patterns and lays the old ones over them. Going from 4 rooms to 6,
  // rooms 0 to 3 keep the player's patterns and rooms 4 and 5 keep the house's.
  for (int32_t r = 0; r < walls.length && r < homeRoomWalls.length; ++r) walls[r] = homeRoomWalls[r];
  for (int32_t r = 0; r < floors.length && r < homeRoomFloors.length; ++r) floors[r] = homeRoomFloors[r];
  homeRoomWalls = walls;
  homeRoomFloors = floors;
  services->markHouseUpgraded();
  return true;
}

// ---- slots ----------------------------------------------------------------------------

int32_t ZibWorld::findFreeSlot() const {
  // Returns the lowest free slot, or -1 when the home is full.
  for (int32_t i = 0; i < homeSlotType.length; ++i)
    if (homeSlotType[i] == -1) return i;
  return -1;
}

int32_t ZibWorld::getFreeSlotCount() const {
  int32_t n = 0;
  for (int16_t t : homeSlotType)
    if (t == -1) ++n;
  return n;
}

// Compares the number of different set types in the home with the number of such types in the game
// data.
bool ZibWorld::hasFurnitureSet() const {
  int32_t owned = 0;
  for (int32_t i = homeSlotType.length - 1; i >= 0; --i) {
    int16_t t = homeSlotType[i];
    if (t == -1 || !(getObjectFlags(t) & OBJECT_FLAG_FURNITURE_SET)) continue;
    bool later = false;
    // A type counts only at its last slot, so duplicates count once: with type 50 in slots 4, 9
    // and 20, slot 20 alone adds to the total.
    for (int32_t k = i + 1; k < homeSlotType.length && !later; ++k) later = homeSlotType[k] == t;
    if (!later) ++owned;
  }
  int32_t all = 0;
  for (int32_t t = 0; t < getObjectDefCount(); ++t)
    if (objectDefs[t].flags & OBJECT_FLAG_FURNITURE_SET) ++all;
  return owned == all;
}

bool ZibWorld::homeHasObjectType(int32_t type) const {
  int16_t t = static_cast<int16_t>(type);
  for (int16_t s : homeSlotType)
    if (s == t) return true;
  return false;
}

bool ZibWorld::homeHasObjectKind(int32_t kind) const {
  // Free slots are skipped before the kind is looked up, since -1 is not a type.
  for (int16_t s : homeSlotType)
    if (s != -1 && getObjectKind(s) == kind) return true;
  return false;
}

// Puts a new object into the lowest free slot and returns that slot. x and y are world coordinates
// and are stored as tiles. No money changes hands here.
int32_t ZibWorld::buyObject(int32_t type, int32_t x, int32_t y, int32_t facing) {
  int32_t j = findFreeSlot();
  if (j < 0) return -1;  // a full home: nothing is stored and the caller refuses the purchase
  homeSlotType[j] = static_cast<int16_t>(type);
  homeSlotX[j] = static_cast<int8_t>(toTileX(x));
  homeSlotY[j] = static_cast<int8_t>(toTileY(y));
  homeSlotFacing[j] = static_cast<int8_t>(facing);
  services->trackObjectPlaced(type);
  return j;
}

void ZibWorld::sellObject(int32_t slot) {
  if (slot < 0 || slot >= homeSlotType.length) return;
  homeSlotType[slot] = -1;
  // Data is kept by slot, so it must go with the object, or the next one placed in this slot would
  // inherit it.
  services->clearObjectData(0, slot);
}

void ZibWorld::rotateObject(int32_t slot, int32_t facing) {
  if (slot >= 0 && slot < homeSlotFacing.length) homeSlotFacing[slot] = static_cast<int8_t>(facing);
}

// The object stays in its slot, so unlike in an upgrade its data need not move. A slot out of
// range is ignored.
void ZibWorld::moveObject(int32_t slot, int32_t x, int32_t y, int32_t facing) {
  if (slot < 0 || slot >= homeSlotType.length) return;
  homeSlotX[slot] = static_cast<int8_t>(toTileX(x));
  homeSlotY[slot] = static_cast<int8_t>(toTileY(y));
  homeSlotFacing[slot] = static_cast<int8_t>(facing);
}

void ZibWorld::changeObjectType(int32_t slot, int32_t type) {
  // Swaps only the type: position, facing and the data kept for the slot stay as they are.
  if (slot >= 0 && slot < homeSlotType.length) homeSlotType[slot] = static_cast<int16_t>(type);
}

// Does two separate things: with store set it keeps the pattern in the home, and in any case it
// changes the room on show. Without store the change is a preview that save never sees.
void ZibWorld::setRoomFloor(int32_t room, int32_t pattern, bool store) {
  if (store && room >= 0 && room < homeRoomFloors.length) {
    homeRoomFloors[room] = static_cast<int8_t>(pattern);
    services->trackFloorBought(pattern);
  }
  // The room may not exist on the map at the moment; the stored pattern is kept all the same.
  if (Room* r = getRoom(room)) r->setFloor(pattern);
}

// Works as setRoomFloor does, with the wall patterns.
void ZibWorld::setRoomWall(int32_t room, int32_t pattern, bool store) {
  if (store && room >= 0 && room < homeRoomWalls.length) {
    homeRoomWalls[room] = static_cast<int8_t>(pattern);
    services->trackWallpaperBought(pattern);
  }
  if (Room* r = getRoom(room)) r->setWall(pattern);
}

// ---- placement ------------------------------------------------------------------------

bool ZibWorld::isFootprintFree(int32_t x, int32_t y, int32_t w, int32_t d) const {
  // The anchor (x, y) is the corner with the highest coordinates: a piece of 2 by 3 at (10, 5)
  // covers x 9 to 10 and y 3 to 5. The other footprint functions count the same way.
  for (int32_t i = 0; i < w; ++i)
    for (int32_t j = 0; j < d; ++j) {
      // Walls along the footprint's border are allowed; none may run through it.
      int32_t mask = TILE_NO_PLACEMENT | TILE_BLOCKED | TILE_WALLS;
      // Column i = 0 has the highest x, so its wall towards higher x lies on the border and is
      // dropped from the mask. The other three sides follow the same pattern, and a footprint one
      // tile wide drops both.
      if (i == 0) mask &= ~TILE_WALL_PX;
      if (i == w - 1) mask &= ~TILE_WALL_NX;
      if (j == 0) mask &= ~TILE_WALL_PY;
      if (j == d - 1) mask &= ~TILE_WALL_NY;
      if (getTileAttributes(x - i, y - j) & mask) return false;
    }
  return true;
}

bool ZibWorld::coversDoorway(int32_t x, int32_t y, int32_t w, int32_t d) const {
  for (int32_t i = 0; i < w; ++i)
    for (int32_t j = 0; j < d; ++j)
      if (getTileAttributes(x - i, y - j) & TILE_DOOR) return true;
  return false;
}

bool ZibWorld::getHouseExitTile(int32_t& tileX, int32_t& tileY) const {
  // Without an exit the two outputs are left untouched, so callers must test the result first.
  if (!houseExit) return false;
  tileX = houseExitTile[0];
  tileY = houseExitTile[1];
  return true;
}

namespace {
// The want that seats satisfy.
constexpr int32_t kWantSit = 0x100;
// Each row is a step in x and y with the wall bit, on the tile being left, that forbids it.
constexpr int32_t kSteps[4][3] = {{1, 0, ZibWorld::TILE_WALL_PX},
                                  {-1, 0, ZibWorld::TILE_WALL_NX},
                                  {0, 1, ZibWorld::TILE_WALL_PY},
                                  {0, -1, ZibWorld::TILE_WALL_NY}};
}  // namespace

// Tells whether a piece standing here would cover a use point or make one unreachable from the
// front door. The simple test comes first, as it needs no search of the map.
bool ZibWorld::cutsOffUsePoints(int32_t x, int32_t y, int32_t w, int32_t d) const {
  midp::array<int32_t> points;
  services->getUsePointTiles(points);
  auto inFootprint = [&](int32_t tx, int32_t ty) { return tx > x - w && tx <= x && ty > y - d && ty <= y; };
  // Points come as a flat list of x and y pairs; the bound i + 1 skips a last value without a
  // partner.
  for (int32_t i = 0; i + 1 < points.length; i += 2)
    if (inFootprint(points[i], points[i + 1])) return true;
  int32_t ex = 0, ey = 0;
  // Without use points, an exit or a map there is nothing to search, and the piece is taken to cut
  // nothing off.
  if (points.length == 0 || !getHouseExitTile(ex, ey) || mapWidth <= 0 || mapHeight <= 0) return false;
  // Tiles reached from the front door by straight steps, without and with the footprint.
  auto reach = [&](bool withFootprint) {
    std::vector<uint8_t> seen(static_cast<size_t>(mapWidth) * static_cast<size_t>(mapHeight), 0);
    auto index = [&](int32_t tx, int32_t ty) -> int32_t {
      // The offsets bring tile coordinates, which can be negative, to a range from 0. With an
      // offset of 4, tile x = -4 becomes column 0. Tiles off the map give -1.
      const int32_t ix = tx + mapOffsetX, iy = ty + mapOffsetY;
      return ix < 0 || iy < 0 || ix >= mapWidth || iy >= mapHeight ? -1 : ix + iy * mapWidth;
    };
    auto open = [&](int32_t tx, int32_t ty) {
      return isWalkableWord(getTileAttributes(tx, ty)) && !(withFootprint && inFootprint(tx, ty));
    };
    std::vector<std::pair<int32_t, int32_t>> queue;
    // If the footprint covers the exit tile itself, the second search reaches nothing, and each
    // point reached before counts as cut off.
    if (index(ex, ey) >= 0 && open(ex, ey)) {
      seen[static_cast<size_t>(index(ex, ey))] = 1;
      queue.push_back({ex, ey});
    }
    // The vector serves as a queue read by index. It grows inside the loop and may move its
    // storage, so the tile is copied out; a reference or an iterator would not survive push_back.
    for (size_t head = 0; head < queue.size(); ++head) {
      const auto [tx, ty] = queue[head];
      const int32_t word = getTileAttributes(tx, ty);
      for (const auto& step : kSteps) {
        const int32_t nx = tx + step[0], ny = ty + step[1], k = index(nx, ny);
        // k must be tested before it is used as an index into seen, so the order of these
        // conditions matters.
        if ((word & step[2]) || k < 0 || seen[static_cast<size_t>(k)] || !open(nx, ny)) continue;
        // Marked when queued rather than when visited, so a tile enters the queue at most once and
        // the search ends.
        seen[static_cast<size_t>(k)] = 1;
        queue.push_back({nx, ny});
      }
    }
    return seen;
  };
  // Two searches are needed because a use point that was out of reach already is not the fault of
  // this piece.
  const std::vector<uint8_t> before = reach(false), after = reach(true);
  for (int32_t i = 0; i + 1 < points.length; i += 2) {
    const int32_t ix = points[i] + mapOffsetX, iy = points[i + 1] + mapOffsetY;
    // A point off the map has no entry in either result and is passed over.
    if (ix < 0 || iy < 0 || ix >= mapWidth || iy >= mapHeight) continue;
    const size_t k = static_cast<size_t>(ix + iy * mapWidth);
    if (before[k] && !after[k]) return true;
  }
  return false;
}

// Whether the type's footprint, once on the map, marks its tiles blocked (as the map
// object's own tile marking does): markers, doors, persons, surface items, pieces without
// tiles and those marking only the placement bit leave the way open.
bool ZibWorld::blocksWalking(int32_t type) const {
  const ObjectDef& def = getObjectDef(type);
  if (def.flags & (OBJECT_FLAG_SURFACE_ITEM | 0x10 | OBJECT_FLAG_PERSON | 0x8 | 0x20)) return false;
  return def.kind != 15;
}

// w and d are the type's own sizes, not swapped for the facing: the cases do the turning. At
// facing 0 a piece of 1 by 2 at (5, 5) needs the wall bit on tiles (4, 5) and (4, 4). One tile
// without the wall is enough for false.
bool ZibWorld::hasWallAlong(int32_t x, int32_t y, int32_t w, int32_t d, int32_t facing) const {
  for (int32_t k = 0; k < d; ++k) {
    int32_t tx, ty, bit;
    switch (facing) {
      case 0: tx = x - w; ty = y - k; bit = TILE_WALL_PX; break;
      case 1: tx = x - k; ty = y - w; bit = TILE_WALL_PY; break;
      case 2: tx = x + w; ty = y + k; bit = TILE_WALL_NX; break;
      case 3: tx = x + k; ty = y + w; bit = TILE_WALL_NY; break;
      default: return false;
    }
    if (!(getTileAttributes(tx, ty) & bit)) return false;
  }
  return true;
}

// Sides are fixed to the map, not to the object: 0 and 2 face lower and higher x, 1 and 3 lower
// and higher y. Each side is judged by one tile of the footprint. w and d are the extents along x
// and y.
bool ZibWorld::hasWallOnSide(int32_t x, int32_t y, int32_t w, int32_t d, int32_t side) const {
  switch (side) {
    case 0: return (getTileAttributes(x - w + 1, y) & TILE_WALL_NX) != 0;
    case 1: return (getTileAttributes(x, y - d + 1) & TILE_WALL_NY) != 0;
    case 2: return (getTileAttributes(x, y) & TILE_WALL_PX) != 0;
    case 3: return (getTileAttributes(x, y) & TILE_WALL_PY) != 0;
    default: return false;
  }
}

void ZibWorld::getWallSides(int32_t x, int32_t y, int32_t w, int32_t d, int32_t facing, bool* out4) const {
  // Turns the map's sides into sides counted from the facing: for facing 3, out4[0] to out4[3] are
  // sides 3, 0, 1 and 2.
  for (int32_t k = 0; k < 4; ++k) out4[k] = hasWallOnSide(x, y, w, d, (facing + k) & 3);
}

// A side is joined when no wall closes it and at least one tile directly beyond it is blocked. The
// results are ordered from the facing, as in getWallSides.
void ZibWorld::getJoinedSides(int32_t x, int32_t y, int32_t w, int32_t d, int32_t facing, bool* out4) const {
  auto blocked = [&](int32_t tx, int32_t ty) { return (getTileAttributes(tx, ty) & TILE_BLOCKED) != 0; };
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t side = (facing + k) & 3;
    bool joined = false;
    if (!hasWallOnSide(x, y, w, d, side)) {
      if (side == 0 || side == 2) {
        // The column just outside the footprint: for x = 10 and w = 2, which cover 9 and 10, side
        // 0 looks at 8 and side 2 at 11.
        const int32_t bx = side == 0 ? x - w : x + 1;
        for (int32_t ty = y - d + 1; ty <= y && !joined; ++ty) joined = blocked(bx, ty);
      } else {
        const int32_t by = side == 1 ? y - d : y + 1;
        for (int32_t tx = x - w + 1; tx <= x && !joined; ++tx) joined = blocked(tx, by);
      }
    }
    out4[k] = joined;
  }
}

// Bit f of the mask stands for facing f, so a mask of 12 gives 2. An empty mask gives -1.
int32_t ZibWorld::firstFacingOf(int32_t mask) {
  for (int32_t f = 0; f < 4; ++f)
    if (mask & (1 << f)) return f;
  return -1;
}

// Returns the facings in which the type may stand with its anchor on this tile, one bit each: 5
// means facings 0 and 2. Surface items skip the floor tests, though the wall rules and the test
// for persons still apply.
int32_t ZibWorld::getFreeFacings(int32_t type, int32_t x, int32_t y) const {
  const ObjectDef& def = getObjectDef(type);
  int32_t w = def.width, d = def.depth, mask = 0;
  const bool blocking = blocksWalking(type);
  for (int32_t f = 0; f < 4; ++f) {
    // Odd facings lie across, so width and depth change places.
    int32_t rw = (f & 1) ? d : w, rd = (f & 1) ? w : d;
    // A piece that blocks walking may not stand in a doorway (either side of the opening):
    // it would shut the room behind off.
    // Nor on a use point of another object, nor where it cuts a use point off from the
    // front door: the person could never reach that object again.
    bool placeable = (def.flags & OBJECT_FLAG_SURFACE_ITEM) ||
                     (isFootprintFree(x, y, rw, rd) &&
                      !(blocking && (coversDoorway(x, y, rw, rd) || cutsOffUsePoints(x, y, rw, rd))));
    // Takes the unswapped sizes, because hasWallAlong turns them itself.
    bool wall = hasWallAlong(x, y, w, d, f);
    bool wallOk = !(def.flags & OBJECT_FLAG_WALL_MOUNTED) || wall;
    if (!placeable || !wallOk) continue;
    // One wall behind an otherwise possible facing rules out the whole tile, including facings
    // already found.
    if ((def.flags & OBJECT_FLAG_NOT_AGAINST_WALL) && wall) return 0;
    // A person in the way removes this facing alone; others with a different footprint may remain.
    if (!services->isPersonInTileRect(x, y, rw, rd)) mask |= 1 << f;
  }
  return mask;
}

bool ZibWorld::isSurfaceItemAt(int32_t x, int32_t y) const {
  // Type -1 is ruled out before its flags are looked up, so free slots never match.
  auto hit = [&](int32_t type, int32_t tx, int32_t ty) {
    return type != -1 && tx == x && ty == y && (getObjectFlags(type) & OBJECT_FLAG_SURFACE_ITEM);
  };
  // In house 0 the player's slots are searched; elsewhere it is the furniture list of the house on
  // show.
  if (getCurrentHouse() == 0) {
    for (int32_t i = 0; i < homeSlotType.length; ++i)
      if (hit(homeSlotType[i], homeSlotX[i], homeSlotY[i])) return true;
    return false;
  }
  if (shownHouse < 0 || shownHouse >= getHouseCount()) return false;
  for (int32_t i = 0; i < getHouseFurnitureCount(shownHouse); ++i)
    if (hit(houseFurnType[shownHouse][i], houseFurnX[shownHouse][i], houseFurnY[shownHouse][i])) return true;
  return false;
}

int32_t ZibWorld::getSurfaceHeightAt(int32_t x, int32_t y) const {
  array<int32_t> points;
  if (!services->getSurfaceAttachPointsAt(x, y, points)) return 0;
  // Points come in threes: x, height and y in world units. The tiles are compared again, so a
  // point that falls on another tile is not taken, and no match gives height 0.
  for (int32_t i = 0; i + 2 < points.length; i += 3)
    if (toTileX(points[i]) == x && toTileY(points[i + 2]) == y) return points[i + 1];
  return 0;
}

// Picks the one facing in which a marker is shown, out of the free facings in mask, or -1 for no
// marker. Types that are not seats with a use point simply get the first free facing.
int32_t ZibWorld::offeredFacing(int32_t type, int32_t x, int32_t y, int32_t mask) const {
  const int32_t first = firstFacingOf(mask);
  const int32_t satisfies = getObjectSatisfiesMask(type);
  // -1 is tested before the bit, since it has every bit set and would otherwise pass for a seat.
  if (first < 0 || satisfies == -1 || !(satisfies & kWantSit) || getObjectUseSlotCount(type) == 0) return first;
  // A seat is used from its first use point, one step from a tile of its footprint; the
  // person sitting down eats at a table on the tile past that point. A seat no person could
  // step onto from its use point (a wall or another piece between them in every facing) is
  // not offered at all.
  const int32_t w = getObjectWidth(type), d = getObjectDepth(type);
  int32_t usable = -1;
  for (int32_t k = 0; k < 4; ++k) {
    // Goes round from the first free facing and wraps after 3, so with first = 2 the order is 2,
    // 3, 0, 1.
    const int32_t f = (first + k) & 3;
    if (!(mask & (1 << f))) continue;
    array<int32_t> step(2);
    getUsePointOffset(type, step, 0, f);
    const int32_t rw = (f & 1) ? d : w, rd = (f & 1) ? w : d;
    const int32_t ux = x + step[0], uy = y + step[1];
    // The footprint's tile beside the use point.
    const int32_t sx = std::clamp(ux, x - rw + 1, x), sy = std::clamp(uy, y - rd + 1, y);
    const int32_t dx = ux - sx, dy = uy - sy;
    // A use point that is not exactly one straight step away does not fit the seat rule, so the
    // type is treated like any other object.
    if (std::abs(dx) + std::abs(dy) != 1) return first;
    if (!isTileWalkable(ux, uy) || !canStep(tileCenterX(ux), tileCenterY(uy), tileCenterX(sx), tileCenterY(sy))) continue;
    array<int32_t> points;
    // The same step again leads to the tile beyond the use point, 12 in the example above. A
    // facing with a surface there wins at once; otherwise the first usable one is kept for the
    // end.
    if (services->getSurfaceAttachPointsAt(ux + dx, uy + dy, points)) return f;
    if (usable < 0) usable = f;
  }
  return usable;
}

// Puts a marker on each tile where the type can stand and returns their number, so 0 means that
// there is no place for it.
int32_t ZibWorld::createPlacementMarkers(int32_t type) {
  struct Marker {
    MapObject* object;
    int32_t x, y;
  };
  std::vector<Marker> made;
  auto offer = [&](int32_t x, int32_t y, int32_t height) {
    int32_t f = offeredFacing(type, x, y, getFreeFacings(type, x, y));
    if (f != -1) made.push_back({services->createMapObjectOnTile(14, x, y, height, f, -1), x, y});
  };
  // Objects that stand on the floor try each tile of each room, at height 0. Surface items try
  // only the attach points of the furniture present.
  if (!(getObjectFlags(type) & OBJECT_FLAG_SURFACE_ITEM)) {
    int32_t h = getHomeHouse();
    for (int32_t r = 0; h < getHouseCount() && r < getHouseRoomCount(h); ++r) {
      int32_t rx = getHouseRoomX(h, r), ry = getHouseRoomY(h, r);
      for (int32_t y = ry; y < ry + getHouseRoomDepth(h, r); ++y)
        for (int32_t x = rx; x < rx + getHouseRoomWidth(h, r); ++x) offer(x, y, 0);
    }
  } else {
    array<int32_t> points;
    // The list number n goes up until the services report that there are no more lists.
    for (int32_t n = 0; services->getSurfaceAttachPoints(n, points); ++n)
      for (int32_t i = 0; i + 2 < points.length; i += 3) {
        int32_t tx = toTileX(points[i]), ty = toTileY(points[i + 2]);
        // An attach point that already carries an item is left out, so two items cannot share it.
        if (!isSurfaceItemAt(tx, ty)) offer(tx, ty, points[i + 1]);
      }
  }
  // A marker was created with one facing, but its blueprint gets the whole mask of free facings
  // for its tile.
  for (const Marker& m : made)
    services->setupBlueprint(m.object, getObjectWidth(type), getObjectDepth(type), getFreeFacings(type, m.x, m.y));
  return static_cast<int32_t>(made.size());
}

// ---- save block -----------------------------------------------------------------------

void ZibWorld::save(midp::DataOutputStream* out) const {
  // The order and widths here are the save format that readHomeBlock reads back: the level byte,
  // five bytes per slot (750 for the 150 slots), the number of rooms, then a floor and a wall byte
  // per room.
  out->writeByte(homeLevel);
  for (int32_t i = 0; i < HOME_SLOT_COUNT; ++i) {
    // Before the first reset the slot arrays are empty. Free slots are written then, so that the
    // block keeps its length.
    bool have = i < homeSlotType.length;
    out->writeShort(have ? homeSlotType[i] : -1);
    out->writeByte(have ? homeSlotX[i] : 0);
    out->writeByte(have ? homeSlotY[i] : 0);
    out->writeByte(have ? homeSlotFacing[i] : 0);
  }
  out->writeInt(homeRoomFloors.length);
  for (int32_t r = 0; r < homeRoomFloors.length; ++r) {
    out->writeByte(homeRoomFloors[r]);
    // The number of floors sets the number of rooms; a room without a wall entry gets pattern 0.
    out->writeByte(r < homeRoomWalls.length ? homeRoomWalls[r] : 0);
  }
}

bool ZibWorld::loadSave(midp::DataInputStream* in) { return readHomeBlock(in, true); }

// An old block ends after the slots, so its room patterns come from the house itself.
bool ZibWorld::loadOldSave(midp::DataInputStream* in) { return readHomeBlock(in, false); }

// Reads the whole block before keeping any of it: a block that cannot describe a home
// of the game data leaves the home as it was and the slot counts as unreadable.
bool ZibWorld::readHomeBlock(midp::DataInputStream* in, bool withRooms) {
  int32_t level = in->readByte();
  if (in->isEOF() || level < 0 || level > 2) return false;
  array<int16_t> types(HOME_SLOT_COUNT);
  array<int8_t> xs(HOME_SLOT_COUNT), ys(HOME_SLOT_COUNT), facings(HOME_SLOT_COUNT);
  for (int32_t i = 0; i < HOME_SLOT_COUNT; ++i) {
    types[i] = in->readShort();
    xs[i] = in->readByte();
    ys[i] = in->readByte();
    facings[i] = in->readByte();
    // -1 is a free slot and the lowest value allowed. The end of the input is tested once, after
    // the loop.
    if (types[i] < -1) return false;
  }
  if (in->isEOF()) return false;
  // If the game data has no house for this level the limit is 0, and a block that lists any room
  // is refused.
  int32_t houseRooms = level < getHouseCount() ? getHouseRoomCount(level) : 0;
  array<int8_t> floors, walls;
  if (withRooms) {
    int32_t n = in->readInt();
    // The count is checked before it sizes the arrays. Fewer rooms than the house has are
    // accepted.
    if (in->isEOF() || n < 0 || n > houseRooms) return false;
    floors = array<int8_t>(n);
    walls = array<int8_t>(n);
    for (int32_t r = 0; r < n; ++r) {
      floors[r] = in->readByte();
      walls[r] = in->readByte();
    }
    if (in->isEOF()) return false;
  } else if (level < getHouseCount()) {
    // Copies, because the player's later changes must not reach the house tables.
    floors = copyOfArray(houseRoomFloor[level]);
    walls = copyOfArray(houseRoomWall[level]);
  }
  // All reads and checks are done, so the level, slots and rooms change together.
  homeLevel = static_cast<int8_t>(level);
  homeSlotType = types;
  homeSlotX = xs;
  homeSlotY = ys;
  homeSlotFacing = facings;
  homeRoomFloors = floors;
  homeRoomWalls = walls;
  return true;
}
