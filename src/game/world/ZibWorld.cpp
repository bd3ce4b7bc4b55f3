// The town object: construction, the house records and their section of the game data,
// the owned pattern lists, the kind queries and the release of a shown map.
#include "game/world/ZibWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/life/MappedIds.h"
#include "game/world/PathFinder.h"
#include "host/foundation/Log.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "game/world/MeshBuilder.h"
#include "runtime/MathUtil.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/DataInputStream.h"
#include "runtime/Random.h"

using midp::array;

namespace {

// One shared base-class instance, made on first use. The constructor, the destructor and
// setServices(nullptr) all point at it, so services is not null and calls through it need no
// check.
WorldServices& neutralServices() {
  static WorldServices services;
  return services;
}

// getObjectDef() returns a reference, so an unknown type needs a record that outlives the call.
// This default-constructed one serves all such types.
const ObjectDef& unsetObjectDef() {
  static const ObjectDef def;
  return def;
}

// The house records of one load, committed only when the whole section reads.
struct HouseRecords {
  // Parallel arrays: the outer index is the house, the inner one the room, opening or piece of
  // furniture. Only the outer arrays are sized here; the inner ones are set as each house is read.
  explicit HouseRecords(int32_t n)
      : building(n), roomX(n), roomY(n), roomW(n), roomD(n), roomFloor(n), roomWall(n), doorX(n), doorY(n),
        doorLen(n), doorType(n), windowX(n), windowY(n), windowLen(n), windowType(n), furnX(n), furnY(n),
        furnType(n), furnFacing(n) {}
  array<int16_t> building;
  array<array<int8_t>> roomX, roomY, roomW, roomD, roomFloor, roomWall;
  array<array<int8_t>> doorX, doorY, doorLen;
  array<array<int16_t>> doorType;
  array<array<int8_t>> windowX, windowY, windowLen;
  array<array<int16_t>> windowType;
  array<array<int8_t>> furnX, furnY;
  array<array<int16_t>> furnType;
  array<array<int8_t>> furnFacing;
};

// A count byte of the houses section: -1 when negative or past the end.
int32_t readHouseCount(midp::DataInputStream* in) {
  // The count is a signed byte, so at most 127 entries can be stored, and a count of 0 is valid.
  // Callers test for a negative result and give up the whole load.
  int32_t n = in->readByte();
  return n < 0 || in->isEOF() ? -1 : n;
}

// Doors and windows share one record form.
bool readOpenings(midp::DataInputStream* in, array<int8_t>& xs, array<int8_t>& ys, array<int8_t>& lens,
                  array<int16_t>& types) {
  int32_t n = readHouseCount(in);
  if (n < 0) return false;
  xs = array<int8_t>(n);
  ys = array<int8_t>(n);
  lens = array<int8_t>(n);
  types = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    xs[i] = in->readByte();
    ys[i] = in->readByte();
    lens[i] = in->readByte();
    types[i] = static_cast<int16_t>(ZibWorld::readMappedId(in));
  }
  // The end of the data is tested once after the loop, not per record. Values read past the end
  // may already be in the arrays, so the caller must drop them on false.
  return !in->isEOF();
}

}  // namespace

int32_t WorldServices::randomPercent() {
  // One generator is kept for the whole run, so successive calls continue a single sequence
  // instead of starting a new one each time.
  static midp::ReferenceCountedPointer<midp::Random> random(new midp::Random());
  return random->nextInt(100);
}

// ---- construction -------------------------------------------------------------------

ZibWorld::ZibWorld(AppEngine* engine)
    : engine(engine), services(&neutralServices()), projection(4), attachPoint(4), pathFinder(new WorldPathFinder()) {
  // The camera and its transforms belong to the world object, not to a map: unload() only takes
  // the camera out of the scene, and they are released in the destructor.
  camera = new midp::Camera();
  cameraTransform = new midp::Transform();
  uprightCameraTransform = new midp::Transform();
  viewTransform = new midp::Transform();
}

ZibWorld::~ZibWorld() {
  // The services may be gone before the world: the map is let go without them.
  services = &neutralServices();
  // This must run before the camera is released, because unload() passes the camera to
  // removeChild().
  unload();
  camera = nullptr;
  cameraTransform = nullptr;
  uprightCameraTransform = nullptr;
  viewTransform = nullptr;
  delete pathFinder;
}

// Null brings back the neutral answers instead of leaving a null pointer behind. The object is not
// deleted here or in the destructor, so it stays the caller's and must live as long as it is
// installed.
void ZibWorld::setServices(WorldServices* s) { services = s ? s : &neutralServices(); }

// The data stores a 16-bit index into MAPPED_IDS instead of the id itself. An index outside the
// table gives 0 and does not fail the load, so callers cannot tell it from an entry that is 0.
int32_t ZibWorld::readMappedId(midp::DataInputStream* in) {
  int16_t index = in->readShort();
  if (index < 0 || index >= MAPPED_ID_COUNT) return 0;
  return MAPPED_IDS[index];
}

// ---- houses ---------------------------------------------------------------------------

bool ZibWorld::loadHouses(midp::DataInputStream* in) {
  // For each house the section holds the building type, rooms, doors, windows and furniture, each
  // list led by its count byte. The reads must keep this order, since nothing in the data marks
  // where a list begins.
  int32_t count = readHouseCount(in);
  if (count < 0) return false;
  HouseRecords h(count);
  for (int32_t k = 0; k < count; ++k) {
    h.building[k] = static_cast<int16_t>(readMappedId(in));
    int32_t r = readHouseCount(in);
    if (r < 0) return false;
    array<int8_t> rx(r), ry(r), rw(r), rd(r), rf(r), rwall(r);
    for (int32_t i = 0; i < r; ++i) {
      rx[i] = in->readByte();
      ry[i] = in->readByte();
      // Widths and depths are stored one less than their real size: a stored 4 is a room 5 tiles
      // wide. The smallest size that a non-negative byte can give is therefore 1.
      rw[i] = static_cast<int8_t>(in->readByte() + 1);
      rd[i] = static_cast<int8_t>(in->readByte() + 1);
      rf[i] = static_cast<int8_t>(readMappedId(in));
      rwall[i] = static_cast<int8_t>(readMappedId(in));
    }
    if (in->isEOF()) return false;
    h.roomX[k] = rx;
    h.roomY[k] = ry;
    h.roomW[k] = rw;
    h.roomD[k] = rd;
    h.roomFloor[k] = rf;
    h.roomWall[k] = rwall;
    if (!readOpenings(in, h.doorX[k], h.doorY[k], h.doorLen[k], h.doorType[k]) ||
        !readOpenings(in, h.windowX[k], h.windowY[k], h.windowLen[k], h.windowType[k]))
      return false;
    int32_t f = readHouseCount(in);
    if (f < 0) return false;
    array<int8_t> fx(f), fy(f), ffacing(f);
    array<int16_t> ftype(f);
    for (int32_t i = 0; i < f; ++i) {
      fx[i] = in->readByte();
      fy[i] = in->readByte();
      ftype[i] = static_cast<int16_t>(readMappedId(in));
      ffacing[i] = static_cast<int8_t>(readMappedId(in));
    }
    if (in->isEOF()) return false;
    h.furnX[k] = fx;
    h.furnY[k] = fy;
    h.furnType[k] = ftype;
    h.furnFacing[k] = ffacing;
  }
  // The commit point: all returns of false lie above it, so a section that breaks off leaves the
  // houses of an earlier load in place.
  houseBuildingTypes = h.building;
  houseRoomX = h.roomX;
  houseRoomY = h.roomY;
  houseRoomW = h.roomW;
  houseRoomD = h.roomD;
  houseRoomFloor = h.roomFloor;
  houseRoomWall = h.roomWall;
  houseDoorX = h.doorX;
  houseDoorY = h.doorY;
  houseDoorLen = h.doorLen;
  houseDoorType = h.doorType;
  houseWindowX = h.windowX;
  houseWindowY = h.windowY;
  houseWindowLen = h.windowLen;
  houseWindowType = h.windowType;
  houseFurnX = h.furnX;
  houseFurnY = h.furnY;
  houseFurnType = h.furnType;
  houseFurnFacing = h.furnFacing;
  // Every pattern the three home houses use is the player's from the start.
  for (int32_t level = 0; level < 3 && level < count; ++level) {
    for (int32_t r = 0; r < houseRoomFloor[level].length; ++r) {
      // The owned lists are sized by the floor and wall name tables, so those tables must be
      // loaded before the houses; with empty tables addOwned() refuses all patterns. Repeats
      // between rooms are harmless, as a listed pattern is not added twice.
      addOwnedFloor(houseRoomFloor[level][r], -1);
      addOwnedWall(houseRoomWall[level][r], -1);
    }
  }
  return true;
}

bool ZibWorld::isHomeHouse(int32_t house) {
  int8_t h = static_cast<int8_t>(house);
  return h == 0 || h == 1 || h == 2;
}

// The type is narrowed to 16 bits to match how the records store it. The first house with that
// building wins, and -1 means that no house has it.
int32_t ZibWorld::findHouseByBuildingType(int32_t type) const {
  int16_t t = static_cast<int16_t>(type);
  for (int32_t i = 0; i < houseBuildingTypes.length; ++i)
    if (houseBuildingTypes[i] == t) return i;
  return -1;
}

// The three home houses are levels of one home and report as 0, so callers need not know the
// level: shown house 2 gives 0, while 5 stays 5.
int32_t ZibWorld::getCurrentHouse() const { return isHomeHouse(shownHouse) ? 0 : shownHouse; }

// ---- owned patterns -----------------------------------------------------------------

int32_t ZibWorld::findOwned(const array<int16_t>& list, int32_t pattern) {
  // Also finds a free entry when asked for -1, the mark of an unused one. An empty list gives -1.
  for (int32_t i = 0; i < list.length; ++i)
    if (list[i] == pattern) return i;
  return -1;
}

// The list is as long as the catalogue once it is in use, so its length does not tell how many
// patterns are owned; the entries other than -1 do.
int32_t ZibWorld::countOwned(const array<int16_t>& list) {
  int32_t n = 0;
  for (int16_t v : list)
    if (v != -1) ++n;
  return n;
}

// False means only that the pattern is outside the catalogue. A pattern already owned gives true
// and keeps the pack noted first. With size 12 and empty lists, adding pattern 5 from pack 2 makes
// both lists 12 long, with 5 and 2 in entry 0 and -1 in the rest.
bool ZibWorld::addOwned(array<int16_t>& list, array<int16_t>& packs, int32_t size, int32_t pattern, int32_t pack) {
  if (pattern < 0 || pattern >= size) return false;
  if (list.length == 0) {
    // Both lists are made together on the first add, so one index serves both. They are filled
    // with -1 because 0 is a valid pattern.
    list = array<int16_t>(size);
    packs = array<int16_t>(size);
    for (int32_t i = 0; i < size; ++i) list[i] = packs[i] = -1;
  }
  if (findOwned(list, pattern) >= 0) return true;
  // One entry per catalogue pattern: a pattern that is not yet listed always finds one.
  int32_t free = findOwned(list, -1);
  list[free] = static_cast<int16_t>(pattern);
  packs[free] = static_cast<int16_t>(pack);
  return true;
}

bool ZibWorld::addOwnedFloor(int32_t pattern, int32_t pack) {
  return addOwned(ownedFloors, ownedFloorPacks, floorNameIds.length, pattern, pack);
}

bool ZibWorld::addOwnedWall(int32_t pattern, int32_t pack) {
  return addOwned(ownedWalls, ownedWallPacks, wallNameIds.length, pattern, pack);
}

// A result of -1 has two meanings: the pattern is not owned, or it was added with pack -1, as the
// home houses' patterns are. Use findOwned() to tell the two apart.
int32_t ZibWorld::getOwnedFloorPack(int32_t pattern) const {
  int32_t i = findOwned(ownedFloors, pattern);
  return i < 0 ? -1 : ownedFloorPacks[i];
}

int32_t ZibWorld::getOwnedWallPack(int32_t pattern) const {
  int32_t i = findOwned(ownedWalls, pattern);
  return i < 0 ? -1 : ownedWallPacks[i];
}

// ---- object types ---------------------------------------------------------------------

int32_t ZibWorld::getObjectTypeCount() const { return objectDefs.length + services->getPackObjectCount(); }

// Types run through the game data first and then through the packs: with 300 game records, type
// 302 is pack record 2. Negative types and missing pack records get the shared unset record, so
// the result can be read without a check.
const ObjectDef& ZibWorld::getObjectDef(int32_t type) const {
  if (type >= 0 && type < objectDefs.length) return objectDefs[type];
  if (type >= objectDefs.length) {
    const ObjectDef* d = services->getPackObjectDef(type - objectDefs.length);
    if (d) return *d;
  }
  return unsetObjectDef();
}

int32_t ZibWorld::countKind15Types() const {
  int32_t n = 0, count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectKind(t) == 15) ++n;
  return n;
}

// Walks the types in the same order as countKind15Types(), so n from 0 to that count less one is
// valid. The n-- comes last in the condition and so counts down on matches only: with n = 1 the
// first match lowers it to 0 and the second is returned.
int32_t ZibWorld::getKind15Type(int32_t n) const {
  int32_t count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectKind(t) == 15 && n-- == 0) return t;
  return -1;
}

int32_t ZibWorld::countKind32TypesOfDepth(int32_t depth) const {
  int32_t n = 0, count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectKind(t) == 32 && getObjectDepth(t) == depth) ++n;
  return n;
}

// The kind and depth tests must stay the same as in countKind32TypesOfDepth(), or the counted
// range and the types found here no longer agree.
int32_t ZibWorld::getKind32TypeOfDepth(int32_t n, int32_t depth) const {
  int32_t count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectKind(t) == 32 && getObjectDepth(t) == depth && n-- == 0) return t;
  return -1;
}

// ---- shown map ------------------------------------------------------------------------

void ZibWorld::unload() {
  // The town's animation player holds the town model: it stops with the map.
  services->stopTownAnimation();
  // The camera outlives the map, and a scene node can have only one parent, so it has to leave
  // this root before it can join the next one. With no map loaded the step is skipped, which lets
  // unload() be called twice.
  if (world) world->removeChild(camera.get());
  world = nullptr;
  objectGroup = nullptr;
  background = nullptr;
  townModel = nullptr;
  nightNode = nullptr;
  floorChunks = array<midp::ReferenceCountedPointer<midp::Mesh>>();
  rooms = array<midp::ReferenceCountedPointer<Room>>();
  roomCorners.clear();
}

Room* ZibWorld::getRoom(int32_t index) const {
  if (index < 0 || index >= rooms.length) return nullptr;
  return rooms[index].get();
}

// Finds or creates: rooms that meet at a point get the same corner object. The corner is held by
// roomCorners, which unload() clears, so the pointer should not be kept beyond the shown map.
RoomCorner* ZibWorld::getCorner(int32_t x, int32_t y) {
  for (auto& c : roomCorners)
    if (c->getX() == x && c->getY() == y) return c.get();
  roomCorners.emplace_back(new RoomCorner(this, x, y));
  return roomCorners.back().get();
}

// Joins the wall to a corner that exists already; unlike getCorner() it creates none, so the
// corner must have been asked for first. The result is null when no wall item is near.
MapObject* ZibWorld::registerWallPoint(Room* room, int32_t side, int32_t cornerX, int32_t cornerY) {
  for (auto& c : roomCorners)
    if (c->getX() == cornerX && c->getY() == cornerY) c->addWall(room, side);
  // The wall item (flag 0x200) nearest the corner point, at most one tile away.
  const int32_t px = static_cast<int32_t>(static_cast<uint32_t>(cornerX) << 21);
  // From tiles to 16.16 map units: a tile is 32 units, and 32 * 65536 is 1 << 21, so tile 3
  // becomes 6291456. The shift is done unsigned because tiles left of or above the origin are
  // negative.
  const int32_t py = static_cast<int32_t>(static_cast<uint32_t>(cornerY) << 21);
  return services->findNearestFlaggedObject(0x200, px, py, 0x200000);
}

void ZibWorld::createRooms(int32_t house) {
  if (house < 0 || house >= getHouseCount()) return;
  bool home = isHomeHouse(house);
  int32_t n = getHouseRoomCount(house);
  rooms = array<midp::ReferenceCountedPointer<Room>>(n);
  for (int32_t i = 0; i < n; ++i) {
    // The home takes its patterns from homeRoomFloors and homeRoomWalls instead of the house
    // record. Rooms beyond the end of those lists fall back to the record.
    int32_t floor = home && i < homeRoomFloors.length ? homeRoomFloors[i] : getHouseRoomFloor(house, i);
    int32_t wall = home && i < homeRoomWalls.length ? homeRoomWalls[i] : getHouseRoomWall(house, i);
    rooms[i] = new Room(this, i);
    rooms[i]->init(getHouseRoomX(house, i), getHouseRoomY(house, i), getHouseRoomWidth(house, i),
                   getHouseRoomDepth(house, i), floor, wall);
  }
  // A second loop, so that the rooms array is complete and all rooms are initialised before the
  // first mesh is built. Corners follow after the rooms, when the corners asked for so far are in
  // the list.
  for (int32_t i = 0; i < n; ++i) {
    rooms[i]->createMesh();
    if (world && rooms[i]->getGroup()) world->addChild(rooms[i]->getGroup());
  }
  for (auto& c : roomCorners) {
    c->createMesh();
    if (world && c->getGroup()) world->addChild(c->getGroup());
  }
}

void ZibWorld::createFloors3D(int32_t /*house*/) {
  // The outdoor ground in 8 x 8 chunks, so that chunks out of view can be skipped; mown
  // stripes alternate by column and tiles beside a room are shaded toward it.
  floorChunks = array<midp::ReferenceCountedPointer<midp::Mesh>>(64);
  // Tiles per chunk. The map sides should be multiples of 8, since a remainder would get no
  // ground. A map 64 tiles wide has chunks of 8, the first covering tiles -32 to -25.
  const int32_t cw = mapWidth / 8, ch = mapHeight / 8;
  // Entry 0, for even columns, is pattern 11 and entry 1, for odd ones, is pattern 10. A shorter
  // catalogue gets a blank rectangle instead of a read past its end.
  const array<int32_t> stripes[2] = {
      getFloorPatternCount() > 11 ? getFloorPatternRect(11) : array<int32_t>(4),
      getFloorPatternCount() > 10 ? getFloorPatternRect(10) : array<int32_t>(4),
  };
  auto inRoom = [this](int32_t tx, int32_t ty) { return getRoomIndexAt(tx, ty) >= 0; };
  for (int32_t cx = 0; cx < 8; ++cx) {
    for (int32_t cy = 0; cy < 8; ++cy) {
      MeshBuilder builder;
      const int32_t x0 = -mapWidth / 2 + cx * cw, y0 = -mapHeight / 2 + cy * ch;
      for (int32_t tx = x0; tx < x0 + cw; ++tx) {
        for (int32_t ty = y0; ty < y0 + ch; ++ty) {
          if (inRoom(tx, ty)) continue;
          // One bit per neighbour that lies in a room: 1 and 2 for the x sides, 4 and 8 for the y
          // sides, 16 to 128 for the diagonals. A tile whose three neighbours at tx + 1 are all in
          // a room gets 2 + 64 + 128 = 194.
          const int32_t edges = (inRoom(tx - 1, ty) ? 1 : 0) | (inRoom(tx + 1, ty) ? 2 : 0) |
                                (inRoom(tx, ty - 1) ? 4 : 0) | (inRoom(tx, ty + 1) ? 8 : 0) |
                                (inRoom(tx - 1, ty - 1) ? 16 : 0) | (inRoom(tx - 1, ty + 1) ? 32 : 0) |
                                (inRoom(tx + 1, ty - 1) ? 64 : 0) | (inRoom(tx + 1, ty + 1) ? 128 : 0);
          // The bit test also works left of the origin: -1 & 1 is 1, whereas -1 % 2 would be -1
          // and index outside stripes.
          builder.addFloor(tx * 32, ty * 32, 32, 32, stripes[tx & 1], 0, 0, 0, 0, edges);
        }
      }
      // A chunk wholly covered by rooms has no tiles to draw. Its entry in floorChunks stays null,
      // so users of the array must test for that.
      if (builder.getContentSize() == 0) continue;
      midp::ReferenceCountedPointer<midp::Mesh> chunk(builder.buildMesh());
      chunk->setAppearance(0, services->getSharedAppearance(0));
      chunk->makeRenderReady();
      if (world) world->addChild(chunk.get());
      floorChunks[cx + cy * 8] = chunk;
    }
  }
}

// The ground comes last because it asks getRoomIndexAt() which tiles to leave out and which to
// shade.
void ZibWorld::buildHouse(int32_t house) {
  paintAttributesHouse(house);
  createRooms(house);
  createFloors3D(house);
}

midp::Group* ZibWorld::getMapRoot() const { return world.get(); }

// ---- view, lighting and camera: the map setup and lighting build on these ---------------

void ZibWorld::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The rectangle is stored even when a side is 0, which isOnScreen() takes as having no view yet.
  // The projection is then left alone, as the ratio could not be formed.
  viewport[0] = x;
  viewport[1] = y;
  viewport[2] = width;
  viewport[3] = height;
  // Height over width: the picture is turned by 90 degrees.
  if (width > 0 && height > 0)
    camera->setPerspective(38.0f, static_cast<float>(height) / static_cast<float>(width), 32.0f, 2600.0f);
}

// Sets the point, in map units, around which limitCameraMove() holds the camera. For a house it
// reads the rooms and the exit object, so both must be in place first.
void ZibWorld::setCameraBounds() {
  const bool zoom = shownMap == MAP_ZOOM;
  if (zoom && zoomLocation == LOCATION_LAKESIDE) {
    limitCentre[0] = 896, limitCentre[1] = 384;
  } else if (zoom && zoomLocation == LOCATION_STREET_SIDE) {
    limitCentre[0] = 0, limitCentre[1] = 0;
  } else if (zoom) {
    // Other outdoor places keep the centre they had.
  } else if (shownMap == MAP_TOWN) {
    limitCentre[0] = 106, limitCentre[1] = 276;
  } else {
    // The house: the middle of the rooms' bounds, widened to the town exit when there is one.
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int32_t i = 0; i < rooms.length; ++i) {
      const Room* r = rooms[i].get();
      if (!r) continue;
      // The first room sets the bounds outright; starting from the zeros above would pull the
      // origin into them.
      if (i == 0) {
        minX = r->getX(), minY = r->getY(), maxX = r->getX() + r->getWidth(), maxY = r->getY() + r->getHeight();
        continue;
      }
      minX = std::min(minX, r->getX()), minY = std::min(minY, r->getY());
      maxX = std::max(maxX, r->getX() + r->getWidth()), maxY = std::max(maxY, r->getY() + r->getHeight());
    }
    int32_t ox = 0, oy = 0;
    if (MapObject* exit = services->findMapObjectOfType(4); exit && services->getMapObjectPosition(exit, ox, oy)) {
      // Back from 16.16 units to tiles, 0x200000 being one tile, so that the exit can be compared
      // with the room bounds.
      const int32_t tx = ox / 0x200000, ty = oy / 0x200000;
      minX = std::min(minX, tx), minY = std::min(minY, ty);
      maxX = std::max(maxX, tx), maxY = std::max(maxY, ty);
    }
    // The middle is taken in whole tiles and then scaled: bounds of 2 and 9 give 2 + 7 / 2 = 5,
    // which is 160 units.
    limitCentre[0] = static_cast<float>((minX + (maxX - minX) / 2) * 32);
    limitCentre[1] = static_cast<float>((minY + (maxY - minY) / 2) * 32);
  }
}

// Returns the part of the move that is allowed and keeps it in limitedMove; the camera target
// itself is not changed here. Moves are free up to an inner limit and fade to nothing at an outer
// one.
array<float> ZibWorld::limitCameraMove(float dx, float dy) {
  const float tx = cameraTarget[0], ty = cameraTarget[2], cx = limitCentre[0], cy = limitCentre[1];
  auto clamp01 = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
  if (shownMap == MAP_ZOOM && zoomLocation == LOCATION_STREET_SIDE) {
    // A rectangle: each axis slows between its inner and outer limit when moving outward.
    const float ex = tx + dx - cx, ey = ty + dy - cy;
    // With the target 250 units from the centre and dx = 50, the move would end at 300, so it is
    // scaled by 1 - 100 / 200 and 25 remains. A move back toward the centre passes at full length.
    if (std::fabs(ex) > 200 && std::fabs(ex) > std::fabs(tx - cx)) dx *= 1 - clamp01((std::fabs(ex) - 200) / 200);
    if (std::fabs(ey) > 32 && std::fabs(ey) > std::fabs(ty - cy)) dy *= 1 - clamp01((std::fabs(ey) - 32) / 100);
  } else {
    float inner = 400, outer = 570;
    if (shownMap == MAP_ZOOM && zoomLocation == LOCATION_LAKESIDE) {
      inner = 600, outer = 800;
    } else if (shownMap == MAP_TOWN) {
      inner = 1000, outer = 1400;
    }
    const float ex = tx + dx - cx, ey = ty + dy - cy;
    const float e = std::sqrt(ex * ex + ey * ey);
    // Landing exactly on the centre gives no outward direction: the move is left as it is.
    if (e > 0) {
      // Splits the move into a part along the line from the centre to the landing point (rx, ry)
      // and the sideways rest (qx, qy), so that the camera can slide along the limit instead of
      // sticking to it.
      const float ux = ex / e, uy = ey / e;
      const float along = ux * dx + uy * dy;
      float rx = along * ux, ry = along * uy;
      float qx = dx - rx, qy = dy - ry;
      const float ox = tx - cx, oy = ty - cy;
      const float d0 = std::sqrt(ox * ox + oy * oy);
      const float d1 = std::sqrt((ox + rx) * (ox + rx) + (oy + ry) * (oy + ry));
      const float d2 = std::sqrt((ox + qx) * (ox + qx) + (oy + qy) * (oy + qy));
      const float span = outer - inner;
      // Between the limits the factor falls evenly from 1 to 0: with 400 and 570, a distance of
      // 485 gives 0.5.
      auto factor = [&](float d) { return span <= 0 ? 0.0f : clamp01(1 - (d - inner) / span); };
      // The outward part is slowed only when it increases the distance. Without the d0 < d1 test a
      // camera at the outer limit could not be brought back in.
      if (d1 > inner && d0 < d1) rx *= factor(d1), ry *= factor(d1);
      if (d2 > inner) qx *= factor(d2), qy *= factor(d2);
      dx = rx + qx;
      dy = ry + qy;
    }
  }
  limitedMove[0] = dx;
  limitedMove[1] = dy;
  array<float> out(2);
  out[0] = dx;
  out[1] = dy;
  return out;
}

// Must run after a change to the target, yaw, pitch or distance: projection and touch rays read
// the transforms made here. The camera sits cameraDistance back from the target along its own
// axis.
void ZibWorld::updateCameraTransform() {
  const float tx = cameraTarget[0], th = cameraTarget[1], ty = cameraTarget[2];
  midp::Transform* t = cameraTransform.get();
  t->setIdentity();
  t->postTranslate(tx, th, ty);
  t->postRotate(cameraYaw, 0, 1, 0);
  t->postRotate(-cameraPitch, 1, 0, 0);
  t->postTranslate(0, 0, cameraDistance);
  // Copied before the roll below. touchRay() and isBehindWall() take the camera position from this
  // copy.
  uprightCameraTransform->set(t);
  // The frame buffer is portrait while the game is landscape.
  t->postRotate(90, 0, 0, 1);
  // The view transform is the inverse of the camera transform, built from the opposite steps in
  // reverse order instead of by inverting a matrix. A step changed above has to be changed here
  // too.
  midp::Transform* v = viewTransform.get();
  v->setIdentity();
  v->postRotate(-90, 0, 0, 1);
  v->postTranslate(0, 0, -cameraDistance);
  v->postRotate(cameraPitch, 1, 0, 0);
  v->postRotate(-cameraYaw, 0, 1, 0);
  v->postTranslate(-tx, -th, -ty);
}

namespace {

// Screen coordinates of points far behind the camera stay within int range.
int32_t toScreenInt(float v) {
  // Written as a negated comparison so that a value that is no number is caught as well; v != v
  // then picks it out and gives 0. Converting such a value or one out of range to int is
  // undefined.
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  return v < 2.0e9f ? static_cast<int32_t>(v) : 2000000000;
}

// A world value (units) in 16.16, clamped to the int range; false when it had to be (a
// point too far for 16.16, where a ray runs almost parallel to its plane) or is no number.
bool toFixed(float v, int32_t& out) {
  // The upper test is strict because 2147483648 exists as a float but not as an int32_t.
  // Coordinates therefore fit from -32768 to just below 32768 units. On false the clamped value is
  // still stored, which pickGroundPoint() relies on.
  const float f = v * 65536.0f;
  if (f >= -2147483648.0f && f < 2147483648.0f) {
    out = static_cast<int32_t>(f);
    return true;
  }
  out = f > 0 ? INT32_MAX : f < 0 ? INT32_MIN : 0;
  return false;
}

}  // namespace

void ZibWorld::projectPoint(int32_t x, int32_t elevation, int32_t y, float out[4]) const {
  midp::Transform m;
  camera->getProjection(&m);
  m.postMultiply(viewTransform.get());
  float v[4] = {static_cast<float>(x) / 65536.0f, static_cast<float>(elevation) / 65536.0f,
                static_cast<float>(y) / 65536.0f, 1.0f};
  m.transformRaw(v, 4);
  const float w = v[3] != 0 ? v[3] : 1e-6f;
  // The clip axes are swapped by the 90 degree roll.
  out[0] = static_cast<float>(viewport[0] + (viewport[2] >> 1)) - v[1] / w * static_cast<float>(viewport[2]) * 0.5f;
  // A point on the line of sight has v[0] = v[1] = 0 and lands on the centre of the viewport, at
  // (400, 240) for one of 800 by 480 at the origin. The clip depth and w are passed on undivided
  // for the callers.
  out[1] = static_cast<float>(viewport[1] + (viewport[3] >> 1)) - v[0] / w * static_cast<float>(viewport[3]) * 0.5f;
  out[2] = v[2];
  out[3] = v[3];
}

void ZibWorld::worldToScreen(const array<int32_t>& out, int32_t x, int32_t elevation, int32_t y) const {
  float p[4];
  projectPoint(x, elevation, y, p);
  // The projection member serves as scratch space for the camera's parameters, so a call
  // overwrites what the last one left there.
  const array<float>& params = projection;
  camera->getProjectionParams(params);
  if (out.length > 0) out[0] = toScreenInt(p[0]);
  if (out.length > 1) out[1] = toScreenInt(p[1]);
  // The third value is a depth in 16.16, not a screen coordinate. Adding the near distance and 30
  // puts a point on the near plane at 30.
  if (out.length > 2) out[2] = toScreenInt((p[2] + params[2] + 30.0f) * 65536.0f);
}

bool ZibWorld::isOnScreen(int32_t x, int32_t elevation, int32_t y) const {
  if (!camera || viewport[2] <= 0 || viewport[3] <= 0) return true;  // no view yet: nothing is off it
  float p[4];
  projectPoint(x, elevation, y, p);
  // A w of 0 or less means a point level with or behind the camera, which the division could
  // mirror into the picture. The left and top edges count as on screen, the right and bottom ones
  // do not.
  return p[3] > 0 && p[0] >= static_cast<float>(viewport[0]) && p[0] < static_cast<float>(viewport[0] + viewport[2]) &&
         p[1] >= static_cast<float>(viewport[1]) && p[1] < static_cast<float>(viewport[1] + viewport[3]);
}

// The origin is the camera position in map units. The direction is a unit vector that has only
// been rotated, so a ray parameter is also a distance in units.
void ZibWorld::touchRay(int32_t screenX, int32_t screenY, float origin[3], float direction[3]) const {
  float o[4] = {0, 0, 0, 1};
  uprightCameraTransform->transformRaw(o, 4);
  const midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  const float W = static_cast<float>(screen ? screen->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth());
  const float H = static_cast<float>(screen ? screen->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight());
  const float nx = (static_cast<float>(screenX) - W / 2) * 2 / W;
  const float ny = (static_cast<float>(screenY) - H / 2) * 2 / H;
  // Turns the touch into angles from the line of sight. The 38 is the field of view set in
  // setViewport() and must change with it. On an 800 by 480 screen the right edge has nx = 1 and
  // ax of about 31.7 degrees; the centre gives 0 for both.
  const float ax = (W / H) * 38.0f * nx * 0.5f, ay = 38.0f * ny * 0.5f;
  midp::Transform r;
  r.postRotate(cameraYaw, 0, 1, 0);
  r.postRotate(-cameraPitch, 1, 0, 0);
  // The camera's own up and left axes, turned into map space below. Rotating about these, and not
  // about the map's axes, keeps the offsets aligned with the picture at any yaw and pitch.
  float up[4] = {0, 1, 0, 0}, left[4] = {-1, 0, 0, 0};
  r.transformRaw(up, 4);
  r.transformRaw(left, 4);
  // The 0.65 on both angles makes the ray follow the picture closely enough for touches.
  midp::Transform ray;
  ray.postRotate(-ax * 0.65f, up[0], up[1], up[2]);
  ray.postRotate(ay * 0.65f, left[0], left[1], left[2]);
  ray.postRotate(cameraYaw, 0, 1, 0);
  ray.postRotate(-cameraPitch, 1, 0, 0);
  float d[4] = {0, 0, -1, 0};
  ray.transformRaw(d, 4);
  for (int i = 0; i < 3; ++i) {
    origin[i] = o[i];
    direction[i] = d[i];
  }
}

bool ZibWorld::pickPlanePoint(const array<int32_t>& out, const array<int32_t>& planePoint,
                              const array<int32_t>& planeNormal, int32_t screenX, int32_t screenY) const {
  float o[3], d[3];
  touchRay(screenX, screenY, o, d);
  return rayPlanePoint(out, o, d, planePoint, planeNormal);
}

// The optional fourth output is the distance along the ray. A plane behind the camera still gives
// true, with a negative distance there, so a caller that cares has to check the sign.
bool ZibWorld::rayPlanePoint(const array<int32_t>& out, const float o[3], const float d[3],
                             const array<int32_t>& planePoint, const array<int32_t>& planeNormal) {
  if (planePoint.length < 3 || planeNormal.length < 3) return false;
  float p[3], n[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = static_cast<float>(planePoint[i]) / 65536.0f;
    n[i] = static_cast<float>(planeNormal[i]) / 65536.0f;
  }
  const float den = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  // The ray runs parallel to the plane, so there is no single crossing point and the division
  // below would blow up.
  if (std::fabs(den) < 0.000001f) return false;
  const float s = (n[0] * (p[0] - o[0]) + n[1] * (p[1] - o[1]) + n[2] * (p[2] - o[2])) / den;
  const float hit[4] = {o[0] + s * d[0], o[1] + s * d[1], o[2] + s * d[2], s};
  // Converted into a buffer first, so that out is left untouched when one of the values does not
  // fit.
  int32_t fixed[4];
  for (int32_t i = 0; i < out.length && i < 4; ++i)
    if (!toFixed(hit[i], fixed[i])) return false;
  for (int32_t i = 0; i < out.length && i < 4; ++i) out[i] = fixed[i];
  return true;
}

void ZibWorld::pickGroundPoint(const array<int32_t>& out, int32_t screenX, int32_t screenY) const {
  float o[3], d[3];
  touchRay(screenX, screenY, o, d);
  // The camera always looks down, so the ray's height falls.
  const float s = d[1] != 0 ? -o[1] / d[1] : 0.0f;
  const float hit[4] = {o[0] + s * d[0], 0.0f, o[2] + s * d[2], s};
  // Unlike rayPlanePoint(), this reports no failure: a touch near the horizon, whose ground point
  // is too far for 16.16, gives clamped coordinates.
  for (int32_t i = 0; i < out.length && i < 4; ++i) toFixed(hit[i], out[i]);
}

int32_t ZibWorld::getNearestRoomDistance(int32_t screenX, int32_t screenY) const {
  int32_t best = 0;
  for (int32_t i = 0; i < rooms.length; ++i) {
    const int32_t d = rooms[i] ? rooms[i]->getWallPickDistance(screenX, screenY) : 0;
    // 0 stands for no wall hit, both in d and in best, so it must not win the comparison as the
    // smallest distance.
    if (d > 0 && (best == 0 || d < best)) best = d;
  }
  return best;
}

bool ZibWorld::isBehindWall(int32_t x, int32_t elevation, int32_t y, int32_t margin) const {
  float o[4] = {0, 0, 0, 1};
  uprightCameraTransform->transformRaw(o, 4);
  float d[3] = {static_cast<float>(x) / 65536.0f - o[0], static_cast<float>(elevation) / 65536.0f - o[1],
                static_cast<float>(y) / 65536.0f - o[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The camera is at the point itself: nothing can stand between them, and the division below
  // needs a length.
  if (length <= 0) return false;
  for (float& v : d) v /= length;
  // The margin keeps a wall right at the point from hiding it. For a point 500 units away and a
  // margin of 16 the limit is 484: a wall at 480 hides it, one at 490 does not.
  const float limit = length - static_cast<float>(margin) / 65536.0f;
  for (int32_t i = 0; i < rooms.length; ++i) {
    const int32_t wall = rooms[i] ? rooms[i]->getWallRayDistance(o, d) : 0;
    if (wall > 0 && static_cast<float>(wall) / 65536.0f < limit) return true;
  }
  return false;
}

// The same search as getNearestRoomDistance(), giving the room's index instead. On equal distances
// the lower index stays, and -1 means that the touch meets no wall.
int32_t ZibWorld::getNearestRoom(int32_t screenX, int32_t screenY) const {
  int32_t best = 0, index = -1;
  for (int32_t i = 0; i < rooms.length; ++i) {
    const int32_t d = rooms[i] ? rooms[i]->getWallPickDistance(screenX, screenY) : 0;
    if (d > 0 && (best == 0 || d < best)) best = d, index = i;
  }
  return index;
}
