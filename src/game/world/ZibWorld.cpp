// The town object: construction, the house records and their section of the game data,
// the owned pattern lists, the kind queries and the release of a shown map.
#include "game/world/ZibWorld.h"

#include "game/life/MappedIds.h"
#include "game/world/PathFinder.h"
#include "host/foundation/Log.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "runtime/DataInputStream.h"
#include "runtime/Random.h"

using midp::array;

namespace {

WorldServices& neutralServices() {
  static WorldServices services;
  return services;
}

const ObjectDef& unsetObjectDef() {
  static const ObjectDef def;
  return def;
}

// The house records of one load, committed only when the whole section reads.
struct HouseRecords {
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
  return !in->isEOF();
}

}  // namespace

int32_t WorldServices::randomPercent() {
  static midp::ReferenceCountedPointer<midp::Random> random(new midp::Random());
  return random->nextInt(100);
}

// ---- construction -------------------------------------------------------------------

ZibWorld::ZibWorld(AppEngine* engine)
    : engine(engine), services(&neutralServices()), projection(4), attachPoint(4), pathFinder(new WorldPathFinder()) {
  camera = new midp::Camera();
  cameraTransform = new midp::Transform();
  uprightCameraTransform = new midp::Transform();
  viewTransform = new midp::Transform();
}

ZibWorld::~ZibWorld() {
  unload();
  camera = nullptr;
  cameraTransform = nullptr;
  uprightCameraTransform = nullptr;
  viewTransform = nullptr;
  delete pathFinder;
}

void ZibWorld::setServices(WorldServices* s) { services = s ? s : &neutralServices(); }

int32_t ZibWorld::readMappedId(midp::DataInputStream* in) {
  int16_t index = in->readShort();
  if (index < 0 || index >= MAPPED_ID_COUNT) return 0;
  return MAPPED_IDS[index];
}

// ---- houses ---------------------------------------------------------------------------

bool ZibWorld::loadHouses(midp::DataInputStream* in) {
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

int32_t ZibWorld::findHouseByBuildingType(int32_t type) const {
  int16_t t = static_cast<int16_t>(type);
  for (int32_t i = 0; i < houseBuildingTypes.length; ++i)
    if (houseBuildingTypes[i] == t) return i;
  return -1;
}

int32_t ZibWorld::getCurrentHouse() const { return isHomeHouse(shownHouse) ? 0 : shownHouse; }

// ---- owned patterns -----------------------------------------------------------------

int32_t ZibWorld::findOwned(const array<int16_t>& list, int32_t pattern) {
  for (int32_t i = 0; i < list.length; ++i)
    if (list[i] == pattern) return i;
  return -1;
}

int32_t ZibWorld::countOwned(const array<int16_t>& list) {
  int32_t n = 0;
  for (int16_t v : list)
    if (v != -1) ++n;
  return n;
}

void ZibWorld::addOwned(array<int16_t>& list, array<int16_t>& packs, int32_t size, int32_t pattern, int32_t pack) {
  if (list.length == 0) {
    list = array<int16_t>(size);
    packs = array<int16_t>(size);
    for (int32_t i = 0; i < size; ++i) list[i] = packs[i] = -1;
  }
  if (findOwned(list, pattern) >= 0) return;
  int32_t free = findOwned(list, -1);
  if (free < 0) return;  // one entry per catalogue pattern: only a foreign number finds none
  list[free] = static_cast<int16_t>(pattern);
  packs[free] = static_cast<int16_t>(pack);
}

void ZibWorld::addOwnedFloor(int32_t pattern, int32_t pack) {
  addOwned(ownedFloors, ownedFloorPacks, floorNameIds.length, pattern, pack);
}

void ZibWorld::addOwnedWall(int32_t pattern, int32_t pack) {
  addOwned(ownedWalls, ownedWallPacks, wallNameIds.length, pattern, pack);
}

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

int32_t ZibWorld::getKind32TypeOfDepth(int32_t n, int32_t depth) const {
  int32_t count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectKind(t) == 32 && getObjectDepth(t) == depth && n-- == 0) return t;
  return -1;
}

// ---- shown map ------------------------------------------------------------------------

void ZibWorld::unload() {
  world = nullptr;
  objectGroup = nullptr;
  background = nullptr;
  townModel = nullptr;
  nightNode = nullptr;
  floorChunks = array<midp::Mesh*>();
  rooms = array<midp::ReferenceCountedPointer<Room>>();
  roomCorners.clear();
}

Room* ZibWorld::getRoom(int32_t index) const {
  if (index < 0 || index >= rooms.length) return nullptr;
  return rooms[index].get();
}

RoomCorner* ZibWorld::getCorner(int32_t x, int32_t y) {
  for (auto& c : roomCorners)
    if (c->getX() == x && c->getY() == y) return c.get();
  roomCorners.emplace_back(new RoomCorner(x, y));
  return roomCorners.back().get();
}

MapObject* ZibWorld::registerWallPoint(Room* room, int32_t side, int32_t cornerX, int32_t cornerY) {
  for (auto& c : roomCorners)
    if (c->getX() == cornerX && c->getY() == cornerY) c->addWall(room ? room->getIndex() : -1, side);
  return nullptr;  // the wall items nearest the corner are the game scene's to find
}

void ZibWorld::createRooms(int32_t house) {
  if (house < 0 || house >= getHouseCount()) return;
  bool home = isHomeHouse(house);
  int32_t n = getHouseRoomCount(house);
  rooms = array<midp::ReferenceCountedPointer<Room>>(n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t floor = home && i < homeRoomFloors.length ? homeRoomFloors[i] : getHouseRoomFloor(house, i);
    int32_t wall = home && i < homeRoomWalls.length ? homeRoomWalls[i] : getHouseRoomWall(house, i);
    rooms[i] = new Room(this, i);
    rooms[i]->init(getHouseRoomX(house, i), getHouseRoomY(house, i), getHouseRoomWidth(house, i),
                   getHouseRoomDepth(house, i), floor, wall);
  }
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
  // The outdoor ground meshes are built with the house geometry; until then every
  // chunk stays empty.
  floorChunks = array<midp::Mesh*>(64);
}

void ZibWorld::buildHouse(int32_t house) {
  paintAttributesHouse(house);
  createRooms(house);
  createFloors3D(house);
}

void ZibWorld::prepareWorldHouse(int32_t house) {
  unload();
  shownHouse = house;
  setMapSize(64, 64);
  world = new midp::World();
  buildHouse(house);
}

void ZibWorld::prepareWorldZoom(int32_t /*location*/) {
  unload();
  setMapSize(256, 256);
  setTileFlags(-128, -128, 256, 256, 0, TILE_WALLS);
  world = new midp::World();
}

void ZibWorld::prepareWorldMacro(bool /*atWork*/, int32_t /*unused*/) {
  unload();
  shownHouse = HOUSE_TOWN;
  setMapSize(192, 192);
  setTileFlags(-96, -96, 192, 192, 0, TILE_WALLS);
  world = new midp::World();
}

midp::Group* ZibWorld::getMapRoot() const { return world.get(); }

void ZibWorld::addToScene(midp::Node* node) {
  if (world && node) world->addChild(node);
}

void ZibWorld::removeFromScene(midp::Node* node) {
  if (!world || !node) return;
  for (int32_t i = 0; i < world->getChildCount(); ++i)
    if (world->getChild(i) == node) {
      world->removeChild(node);
      return;
    }
}

// ---- view, lighting and camera: the map setup and lighting build on these ---------------

void ZibWorld::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  viewport[0] = x;
  viewport[1] = y;
  viewport[2] = width;
  viewport[3] = height;
}

void ZibWorld::update(int32_t ms) {
  lightTimer -= ms;
  if (lightingDirty || lightTimer <= 0) {
    lightingDirty = false;
    lightTimer = 1000;
  }
}

void ZibWorld::setCameraBounds() {
  limitCentre[0] = cameraTarget[0];
  limitCentre[1] = cameraTarget[2];
}

void ZibWorld::paintObjectOverlays(midp::Graphics* /*g*/) {}

void ZibWorld::updateCameraTransform() {}

array<float> ZibWorld::limitCameraPan(float dx, float dz) {
  limitedMove[0] = dx;
  limitedMove[1] = dz;
  array<float> out(2);
  out[0] = dx;
  out[1] = dz;
  return out;
}

void ZibWorld::worldToScreen(const array<int32_t>& out, int32_t /*x*/, int32_t /*elevation*/, int32_t /*y*/) const {
  for (int32_t i = 0; i < out.length && i < 3; ++i) out[i] = 0;
}

void ZibWorld::screenToGround(const array<int32_t>& out, int32_t /*screenX*/, int32_t /*screenY*/) const {
  for (int32_t i = 0; i < out.length && i < 4; ++i) out[i] = 0;
}

void ZibWorld::pickOnPlane(const array<int32_t>& out, const array<int32_t>& planePoint,
                           const array<int32_t>& /*planeNormal*/, int32_t /*screenX*/, int32_t /*screenY*/) const {
  for (int32_t i = 0; i < out.length && i < planePoint.length; ++i) out[i] = planePoint[i];
}

int32_t ZibWorld::getNearestRoom(int32_t /*screenX*/, int32_t /*screenY*/) const { return -1; }

int32_t ZibWorld::getNearestRoomDistance(int32_t /*screenX*/, int32_t /*screenY*/) const { return 0; }
