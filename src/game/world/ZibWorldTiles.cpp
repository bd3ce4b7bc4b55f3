// Tile attributes of the shown map: painting a house's rooms, doors and windows, the
// walk and step tests, the road edges of the town map, and the path-finder's entry.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/world/PathFinder.h"
#include "game/world/ZibWorld.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"

using midp::array;

// Tile coordinates run from the middle of the map, so every access adds mapOffsetX and mapOffsetY:
// a width of 64 gives tiles -32 to 31 at indexes 0 to 63. A negative size becomes 0 and leaves no
// tiles.
void ZibWorld::setMapSize(int32_t width, int32_t height) {
  mapWidth = width > 0 ? width : 0;
  mapHeight = height > 0 ? height : 0;
  mapOffsetX = mapWidth / 2;
  mapOffsetY = mapHeight / 2;
  tileAttributes = array<int16_t>(mapWidth * mapHeight);
}

// Each word keeps the bits in andMask and then gains those in orMask, so 0xFFFF only adds bits and
// 0 replaces the word. The far edges are exclusive: on a 64-wide map, tileX -33 with w 3 clips to
// indexes 0 and 1.
void ZibWorld::setTileFlags(int32_t tileX, int32_t tileY, int32_t w, int32_t h, int32_t andMask, int32_t orMask) {
  // Tiles off the map are left alone: a footprint at the edge cannot write past the words.
  int32_t x0 = std::max(tileX + mapOffsetX, 0), x1 = std::min(tileX + w + mapOffsetX, mapWidth);
  int32_t y0 = std::max(tileY + mapOffsetY, 0), y1 = std::min(tileY + h + mapOffsetY, mapHeight);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      int16_t& word = tileAttributes[x + y * mapWidth];
      word = static_cast<int16_t>((word & andMask) | orMask);
    }
}

// Walls are read only from the tile being left. That is enough because paintAttributesHouse writes
// every room wall on the tiles at both its sides. A diagonal step must pass the wall test on each
// axis.
bool ZibWorld::canStep(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  int32_t a = toTileX(x0), b = toTileY(y0), c = toTileX(x1), d = toTileY(y1);
  if (a == c && b == d) return isTileWalkable(a, b);
  int32_t w = getTileAttributes(a, b);
  if (a != c && (w & (a < c ? TILE_WALL_PX : TILE_WALL_NX))) return false;
  if (b != d && (w & (b < d ? TILE_WALL_PY : TILE_WALL_NY))) return false;
  return (w & TILE_BLOCKED) == 0;
}

// Rooms must be painted before doors and windows, because paintOpening works out a wall's
// direction from the wall bits and a door then clears them.
void ZibWorld::paintAttributesHouse(int32_t house) {
  houseExit = false;
  if (house < 0 || house >= getHouseCount()) return;
  for (int32_t i = 0; i < getHouseRoomCount(house); ++i) {
    int32_t x = getHouseRoomX(house, i), y = getHouseRoomY(house, i);
    int32_t w = getHouseRoomWidth(house, i), d = getHouseRoomDepth(house, i);
    // The room number starts at 1, so 0 can mean no room. Numbers are ORed in, so rooms must not
    // share tiles: 1 and 2 together would read as 3.
    setTileFlags(x, y, w, d, 0xFFFF, (i + 1) | TILE_INDOORS);
    // Every side is written twice, on the room's border and on the tiles beyond it. A room at x 2
    // with width 4 gets NX on column 2 and PX on column 1, then PX on column 5 and NX on column 6.
    setTileFlags(x, y, w, 1, 0xFFFF, TILE_WALL_NY);
    setTileFlags(x, y - 1, w, 1, 0xFFFF, TILE_WALL_PY);
    setTileFlags(x, y + d - 1, w, 1, 0xFFFF, TILE_WALL_PY);
    setTileFlags(x, y + d, w, 1, 0xFFFF, TILE_WALL_NY);
    setTileFlags(x, y, 1, d, 0xFFFF, TILE_WALL_NX);
    setTileFlags(x - 1, y, 1, d, 0xFFFF, TILE_WALL_PX);
    setTileFlags(x + w - 1, y, 1, d, 0xFFFF, TILE_WALL_PX);
    setTileFlags(x + w, y, 1, d, 0xFFFF, TILE_WALL_NX);
  }
  bool exitMade = false;
  for (int32_t i = 0; i < getHouseDoorCount(house); ++i) {
    // This comes first because it puts the direction into the sign of the length read below. It
    // also runs for type -1, which leaves an opening without a door object.
    paintOpening(house, i, true);
    int32_t type = houseDoorType[house][i];
    if (type == -1) continue;
    int32_t len = std::abs(static_cast<int32_t>(houseDoorLen[house][i]));
    int32_t x = houseDoorX[house][i], y = houseDoorY[house][i];
    bool alongY = houseDoorLen[house][i] < 0;
    int32_t facing = alongY ? 0 : 1;
    // The object stands at the far end of the opening, on the higher side of the wall. For x 4, y
    // 7 and length 2 along x, that is tile (5, 8).
    int32_t ax = alongY ? x + 1 : x + len - 1, ay = alongY ? y + len - 1 : y + 1;
    int32_t ex = ax, ey = ay, exitFacing = -1;
    // A door leads outside when either side of it has no room. If the anchor tile is indoors and
    // the tile across the wall is not, the facing turns round (0 to 2, 1 to 3) and the exit moves
    // across.
    if (getRoomIndexAt(ax, ay) < 0) {
      exitFacing = facing;
    } else if (alongY ? getRoomIndexAt(ax - 1, ay) < 0 : getRoomIndexAt(ax, ay - 1) < 0) {
      exitFacing = alongY ? 2 : 3;
      if (alongY)
        ex = ax - 1;
      else
        ey = ay - 1;
    }
    bool outside = exitFacing >= 0;
    MapObject* door = services->createMapObjectOnTile(type, ax, ay, 0, outside ? exitFacing : facing, i);
    if (outside) {
      services->setObjectStateFlag(door, 0x100000, true);
      // Only the first outside door makes the house exit, though later ones still get the state
      // flag.
      if (!exitMade) createHouseExit(ex, ey, exitFacing);
      exitMade = true;
    }
  }
  for (int32_t i = 0; i < getHouseWindowCount(house); ++i) {
    paintOpening(house, i, false);
    int32_t len = std::abs(static_cast<int32_t>(houseWindowLen[house][i]));
    int32_t x = houseWindowX[house][i], y = houseWindowY[house][i];
    bool alongY = houseWindowLen[house][i] < 0;
    int32_t ax = alongY ? x + 1 : x + len - 1, ay = alongY ? y + len - 1 : y + 1;
    services->createMapObjectOnTile(houseWindowType[house][i], ax, ay, 0, alongY ? 0 : 1, i);
  }
}

// Opens (a door) or marks (a window) the wall at record i and records the wall's
// direction in the sign of the record's length: negative when the wall runs along y.
void ZibWorld::paintOpening(int32_t house, int32_t i, bool door) {
  array<int8_t>& lens = door ? houseDoorLen[house] : houseWindowLen[house];
  int32_t x = door ? houseDoorX[house][i] : houseWindowX[house][i];
  int32_t y = door ? houseDoorY[house][i] : houseWindowY[house][i];
  int32_t len = std::abs(static_cast<int32_t>(lens[i]));
  // A wall along x puts the same wall bit on neighbours x - 1 and x, so the AND is not 0. The wall
  // must therefore reach one tile before the record's x, or it is taken to run along y.
  bool alongY = (getTileAttributes(x, y) & getTileAttributes(x - 1, y) & TILE_WALLS) == 0;
  // The strip is two tiles wide to cover both copies of the wall. A door clears the bits on both,
  // while a window keeps them and still stops canStep.
  int32_t w = alongY ? 2 : len, h = alongY ? len : 2;
  lens[i] = static_cast<int8_t>(alongY ? -len : len);
  if (door)
    setTileFlags(x, y, w, h, ~TILE_WALLS & 0xFFFF, TILE_DOOR);
  else
    setTileFlags(x, y, w, h, 0xFFFF, TILE_WINDOW);
}

void ZibWorld::createHouseExit(int32_t tileX, int32_t tileY, int32_t facing) {
  houseExit = true;
  houseExitTile[0] = tileX;
  houseExitTile[1] = tileY;
  services->createMapObjectOnTile(32, tileX, tileY, 0x3333, facing, -1);
  if (getCurrentHouse() != 0) return;
  int32_t car = services->getCarObjectType(0);
  if (car != -1) services->createMapObject(car, tileCenterX(tileX + 6), tileCenterY(tileY + 4), 0, facing, -1);
}

// A tile is 1 << 21, or 32 units in 16.16, and adding half a tile before the shift rounds to the
// nearest edge: 47 units give 1 and 48 give 2. The 64-bit sum cannot overflow near the int32
// limit.
void ZibWorld::paintBoundsTiles(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t andMask,
                                int32_t orMask) {
  // Bounds snap to the nearest tile boundary.
  auto snap = [](int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 0x100000) >> 21); };
  // The upper edge is exclusive, so a narrow mesh may paint nothing: 50 to 60 units snap to 2 and
  // 2.
  int32_t x0 = snap(minX), y0 = snap(minY), x1 = snap(maxX), y1 = snap(maxY);
  setTileFlags(x0, y0, x1 - x0, y1 - y0, andMask, orMask);
}

void ZibWorld::paintMeshTiles(midp::Node* node, int32_t andMask, int32_t orMask) {
  if (!node) return;
  if (midp::Group* group = midp::Group::cast(node)) {
    for (int32_t i = 0; i < group->getChildCount(); ++i) paintMeshTiles(group->getChild(i), andMask, orMask);
    return;
  }
  if (!midp::Mesh::cast(node)) return;
  int32_t b[6];
  // The skipped entries, b[1] and b[4], are the heights; the model's third axis is the map's y.
  if (services->computeMeshBounds(node, b)) paintBoundsTiles(b[0], b[2], b[3], b[5], andMask, orMask);
}

// This works on array indexes from 0, not on centred tile coordinates. It changes the words in
// place during the scan, so marks made by earlier tiles affect later ones.
void ZibWorld::markRoadEdges() {
  const int32_t W = mapWidth, H = mapHeight;
  auto word = [&](int32_t x, int32_t y) -> int32_t {
    return x < 0 || y < 0 || x >= W || y >= H ? TILE_WALLS : tileAttributes[x + y * W];
  };
  // Cells off the map are skipped, on every side and for every neighbour read.
  auto orInto = [&](int32_t x, int32_t y, int32_t bits) {
    if (x >= 0 && y >= 0 && x < W && y < H) tileAttributes[x + y * W] = static_cast<int16_t>(tileAttributes[x + y * W] | bits);
  };
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < W && y < H; };
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      int32_t self = word(x, y);
      if (!(self & TILE_ROAD)) continue;
      // The map's rim does not count as a road edge: a neighbour off the map gives false, just as
      // a road tile does.
      auto edge = [&](int32_t nx, int32_t ny) {
        if (!inside(nx, ny) || (word(nx, ny) & TILE_ROAD)) return false;
        orInto(nx, ny, TILE_DOOR);
        return true;
      };
      bool left = edge(x - 1, y), right = edge(x + 1, y), up = edge(x, y - 1), down = edge(x, y + 1);
      if (up && left && !(word(x - 1, y - 1) & TILE_ROAD)) orInto(x - 1, y - 1, TILE_DOOR);
      if (up && right && !(word(x + 1, y - 1) & TILE_ROAD)) orInto(x + 1, y - 1, TILE_DOOR);
      if (down && left && !(word(x - 1, y + 1) & TILE_ROAD)) orInto(x - 1, y + 1, TILE_DOOR);
      if (down && right && !(word(x + 1, y + 1) & TILE_ROAD)) orInto(x + 1, y + 1, TILE_DOOR);
      self = word(x, y);
      if ((self & TILE_CROSSING) || left || right || up || down) {
        // This picks one side of a straight road. The top row of a road along x has up without
        // left and is marked, while the bottom row has only down and is not.
        if (((up && !left) || (right && !down)) && !(self & TILE_CROSSING)) orInto(x, y, TILE_WINDOW);
      } else {
        // A road tile with no edge marks a 2 by 2 block that includes itself and points away from
        // a missing diagonal. If (9, 11) is not road, tile (10, 10) marks columns 10 to 11 and
        // rows 9 to 10.
        int32_t ox = 0, oy = 0;
        if (!(word(x - 1, y + 1) & TILE_ROAD)) {
          oy = -1;
        } else if (!(word(x + 1, y + 1) & TILE_ROAD)) {
          ox = -1;
          oy = -1;
        } else if (!(word(x + 1, y - 1) & TILE_ROAD)) {
          ox = -1;
        }
        for (int32_t by = 0; by < 2; ++by)
          for (int32_t bx = 0; bx < 2; ++bx) {
            int32_t cx = x + ox + bx, cy = y + oy + by;
            if (!inside(cx, cy)) continue;
            int16_t& w = tileAttributes[cx + cy * W];
            // TILE_WINDOW is cleared here for tiles already scanned; the TILE_CROSSING test above
            // keeps later ones from gaining it.
            w = static_cast<int16_t>((w & ~TILE_WINDOW) | TILE_CROSSING);
          }
      }
    }
}

// ---- path-finding ---------------------------------------------------------------------

void ZibWorld::addAvoidTile(int32_t tileX, int32_t tileY) {
  // Every other person on the map asks for a slot; tiles past the ten slots are ignored.
  if (avoidCount >= AVOID_TILE_SLOTS) return;
  avoidTiles[2 * avoidCount] = tileX;
  avoidTiles[2 * avoidCount + 1] = tileY;
  ++avoidCount;
}

// Straight-line distance at 200 a tile, cut to an integer: 3 and 4 give 1000.
int32_t ZibWorld::pathHeuristic(int32_t dx, int32_t dy) {
  float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  return static_cast<int32_t>(static_cast<double>(d) * 200.0);
}

int32_t ZibWorld::pathStepCost(int32_t tileX, int32_t tileY, int32_t fromX, int32_t fromY, int32_t mode) const {
  int32_t cost = pathMoveCost(getTileAttributes(tileX, tileY), getTileAttributes(fromX, fromY), fromX - tileX,
                              fromY - tileY, mode);
  // An avoided tile costs 500 more but is not ruled out here, and a tile listed twice is charged
  // once.
  if (mode & 0x1)
    for (int32_t i = 0; i < avoidCount; ++i)
      if (avoidTiles[2 * i] == tileX && avoidTiles[2 * i + 1] == tileY) return cost + 500;
  return cost;
}

int32_t ZibWorld::getPathExpandedCount() const { return pathFinder->expanded(); }

// Returns x, y pairs of tile centres, or an empty array when an end is not walkable, the ends lie
// too far apart or the search fails.
array<int32_t> ZibWorld::pathfind(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, int32_t mode) {
  int32_t sx = toTileX(startX), sy = toTileY(startY), gx = toTileX(goalX), gy = toTileY(goalY);
  if (!isTileWalkable(sx, sy) || !isTileWalkable(gx, gy)) return array<int32_t>();
  // The search window is centred between the ends. Because the shift rounds down, they fit only up
  // to PATH_WINDOW - 2 tiles apart on each axis.
  int32_t cornerX = (sx + gx - PATH_WINDOW) >> 1, cornerY = (sy + gy - PATH_WINDOW) >> 1;
  auto inWindow = [](int32_t v) { return v >= 0 && v < PATH_WINDOW; };
  if (!inWindow(sx - cornerX) || !inWindow(sy - cornerY) || !inWindow(gx - cornerX) || !inWindow(gy - cornerY))
    return array<int32_t>();
  int32_t start = (sx - cornerX) + (sy - cornerY) * PATH_WINDOW;
  int32_t goal = (gx - cornerX) + (gy - cornerY) * PATH_WINDOW;
  if (!pathFinder->search(*this, cornerX, cornerY, start, goal, mode, avoidTiles, avoidCount))
    return array<int32_t>();
  const std::vector<int16_t>& route = pathFinder->route();
  int32_t k = static_cast<int32_t>(route.size());
  array<int32_t> out(2 * k);
  for (int32_t i = 0; i < k; ++i) {
    // The route is read from its last entry to its first. The low byte is the column and the rest
    // the row, both counted from the window's corner: 0x0305 is column 5, row 3.
    int32_t packed = route[static_cast<size_t>(k - 1 - i)];
    out[2 * i] = tileCenterX((packed & 255) + cornerX);
    out[2 * i + 1] = tileCenterY((packed >> 8) + cornerY);
  }
  return out;
}
