// The three map set-ups: a house built from its record, the town and a zoomed outdoor
// place loaded from their scene files. Each fills the map with its objects and persons,
// then sets the fog and applies the light of the hour.
#include <cmath>

#include "game/life/MapObject.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"

using midp::array;

namespace {

constexpr int32_t kSkyColour = 0x8CBAF2;
constexpr int32_t kPlantKind = 23;
constexpr int32_t kSurfaceItemFlag = 0x100000;
constexpr int32_t kSilverBirch = 103;
constexpr int32_t kGardenPatchSmall = 30;
constexpr int32_t kGardenPatchLarge = 31;
constexpr int32_t kActionGoToWork = 170;
constexpr int32_t kTownAnimation = 216;

// The outdoor scene files' markers and the object each stands for.
struct Marker {
  int32_t userId, type;
};
constexpr Marker kZoomMarkers[] = {
    {6200, ZibWorld::TYPE_FISHINGSPOT_SW}, {6201, ZibWorld::TYPE_FISHINGSPOT_SW},
    {6202, ZibWorld::TYPE_FISHINGSPOT_NW}, {6203, ZibWorld::TYPE_FISHINGSPOT_NW},
    {6211, ZibWorld::TYPE_STARTPOS_ATHOME}, {6221, ZibWorld::TYPE_STARTPOS_VISITOR},
    {6222, ZibWorld::TYPE_STARTPOS_VISITOR}, {6223, ZibWorld::TYPE_STARTPOS_VISITOR},
    {6231, ZibWorld::TYPE_TOWN},           {6232, ZibWorld::TYPE_TOWN},
    {6233, ZibWorld::TYPE_TOWN},           {6234, ZibWorld::TYPE_TOWN},
};

// A node's origin and local x axis in its root's coordinates, 16.16 (x, height, y).
bool nodePlacement(midp::Node* node, midp::Node* root, int32_t origin[3], float axis[2]) {
  midp::Transform t;
  if (!node->getTransformTo(root, &t)) return false;
  float p[4] = {0, 0, 0, 1}, q[4] = {1, 0, 0, 1};
  t.transformRaw(p, 4);
  t.transformRaw(q, 4);
  for (int i = 0; i < 3; ++i) origin[i] = static_cast<int32_t>(p[i] * 65536.0f);
  axis[0] = q[0] - p[0];
  axis[1] = q[2] - p[2];
  return true;
}

midp::Node* findNode(midp::Node* root, int32_t userId) {
  return root ? midp::Node::cast(root->find(userId)) : nullptr;
}

}  // namespace

void ZibWorld::prepareWorld() {
  // setMapSize gives every map fresh words, all 0.
  setMapSize(mapWidth, mapHeight);
  background = new midp::Background();
  background->setColor(static_cast<int32_t>(0xFF000000u | kSkyColour));
  background->setColorClearEnable(true);
  background->setDepthClearEnable(true);
  world = new midp::World();
  world->setBackground(background.get());
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  objectGroup = new midp::Group();
  world->addChild(objectGroup.get());
}

bool ZibWorld::prepareWorldHouse(int32_t house) {
  unload();
  if (house == 0) house = getHomeHouse();
  if (house < 0 || house >= getHouseCount()) {
    ZLOG_ERROR("house map: no house %d", house);
    return false;
  }
  shownMap = MAP_HOUSE;
  zoomLocation = -1;
  shownHouse = house;
  mapWidth = mapHeight = 64;
  prepareWorld();
  buildHouse(house);
  createObjectsHouse(house);
  finishSetup(800, 1500);
  return true;
}

void ZibWorld::createObjectsHouse(int32_t house) {
  const bool home = getCurrentHouse() == 0;
  // A home whose slots were never read (no game loaded) has nothing to place.
  const int32_t n = home ? (homeSlotType.getData() ? HOME_SLOT_COUNT : 0) : getHouseFurnitureCount(house);
  auto entryType = [&](int32_t i) { return home ? getSlotType(i) : getHouseFurnitureType(house, i); };
  auto entryX = [&](int32_t i) { return home ? getSlotX(i) : getHouseFurnitureX(house, i); };
  auto entryY = [&](int32_t i) { return home ? getSlotY(i) : getHouseFurnitureY(house, i); };
  auto entryFacing = [&](int32_t i) { return home ? getSlotFacing(i) : getHouseFurnitureFacing(house, i); };

  // Floor objects first, so that the surface items find their attach points.
  int32_t plant = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = entryType(i);
    if (type < 0 || (getObjectFlags(type) & kSurfaceItemFlag)) continue;
    int32_t x = entryX(i), y = entryY(i);
    // At home the birch stands out of the way of the garden.
    if (home && type == kSilverBirch && x == 8 && y == 8) y = 2;
    services->createMapObjectOnTile(type, x, y, 0, entryFacing(i), i);
    if (plant < 0 && getObjectKind(type) == kPlantKind) plant = i;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = entryType(i);
    if (type < 0 || !(getObjectFlags(type) & kSurfaceItemFlag)) continue;
    const int32_t x = entryX(i), y = entryY(i);
    services->createMapObjectOnTile(type, x, y, getSurfaceHeightAt(x, y), entryFacing(i), i);
  }
  if (plant >= 0) {
    const int32_t gx = entryX(plant), gy = entryY(plant);
    if (homeLevel == 1)
      services->createMapObjectOnTile(kGardenPatchSmall, gx + 1, gy + 1, 0x10000, 1, -1);
    else
      services->createMapObjectOnTile(kGardenPatchLarge, gx + 1, gy, 0x10000, 1, -1);
  }

  // The player on the first start marker; residents at home take the next home markers.
  auto findEntry = [&](int32_t type, int32_t after) {
    for (int32_t i = after + 1; i < n; ++i)
      if (entryType(i) == type) return i;
    return -1;
  };
  const int32_t start = home ? TYPE_STARTPOS_ATHOME : TYPE_STARTPOS_VISITOR;
  // Build mode offers a marker's tile like any other floor, so furniture bought later may
  // cover it; a person made there stands inside the piece, where no walk starts. The first
  // marker with a free tile is taken, the first marker when none has one.
  auto findFreeEntry = [&](int32_t type, int32_t after) {
    const int32_t first = findEntry(type, after);
    for (int32_t e = first; e >= 0; e = findEntry(type, e))
      if (isTileWalkable(entryX(e), entryY(e))) return e;
    return first;
  };
  const int32_t p = findFreeEntry(start, -1);
  if (p < 0) {
    ZLOG_ERROR("house %d: no player start", house);
  } else {
    services->createMapObjectOnTile(TYPE_PLAYER, entryX(p), entryY(p), 0, entryFacing(p), 0);
  }
  // Once a resident finds no marker, later ones find none either; the search never
  // starts again from the first entry. At home the residents take the markers the player
  // left, in order.
  auto nextResidentEntry = [&](int32_t after) {
    const int32_t e = findEntry(TYPE_STARTPOS_ATHOME, after);
    return start == TYPE_STARTPOS_ATHOME && e >= 0 && e == p ? findEntry(TYPE_STARTPOS_ATHOME, e) : e;
  };
  int32_t marker = -1;
  bool markersLeft = !(start == TYPE_STARTPOS_ATHOME && p < 0);
  // A partner who moved in lives in house 0, whichever of the home's levels is shown.
  const int32_t residentsOf = home ? 0 : house;
  for (int32_t q = 1; q < services->getPersonCount(); ++q) {
    if (services->getPersonHouse(q) != residentsOf) continue;
    const int32_t status = services->getWorkStatusNow(q);
    if (!(status & 8)) continue;
    if (markersLeft) marker = nextResidentEntry(marker);
    if (!markersLeft || marker < 0) {
      markersLeft = false;
      ZLOG_ERROR("house %d: no NPC start for person %d", house, q);
      continue;
    }
    services->createMapObjectOnTile(TYPE_NPC, entryX(marker), entryY(marker), 0, entryFacing(marker), q);
    if ((status & 16) && services->randomPercent() < 60) services->sendToSleep(q);
  }
}

midp::Node* ZibWorld::loadMapScene(int32_t resourceId, midp::ReferenceCountedPointer<midp::Node>& root) {
  root = services->loadSceneNode(resourceId);
  midp::Group* model = midp::Group::cast(findNode(root.get(), 5002));
  if (!model) {
    ZLOG_ERROR("missing resource: scene %d: %s", resourceId, root ? "no model root (node 5002)" : "not loaded");
    return nullptr;
  }
  townModel = model;
  nightNode = findNode(model, 5003);
  services->bindAppearances(model, -1);
  services->prepareTree(model);
  return root.get();
}

void ZibWorld::adoptTownModel() {
  // The model moves from the file's tree into the World once its buildings and markers
  // have been placed relative to the file's root.
  midp::ReferenceCountedPointer<midp::Group> model = townModel;
  if (midp::Group* parent = midp::Group::cast(model->getParent())) parent->removeChild(model.get());
  world->addChild(model.get());
}

bool ZibWorld::prepareWorldMacro(bool goingToWork, int32_t /*unused*/) {
  unload();
  shownMap = MAP_TOWN;
  zoomLocation = -1;
  mapWidth = mapHeight = 192;
  prepareWorld();
  setTileFlags(-96, -96, 192, 192, 0, TILE_WALLS);
  midp::ReferenceCountedPointer<midp::Node> root;
  if (!loadMapScene(getTownSceneResource(), root)) {
    finishSetup(1500, 2500);
    return false;
  }
  if (townModel->find(5004)) services->playTownAnimation(townModel.get(), kTownAnimation, 20);

  for (int32_t t = 0; t < getObjectDefCount(); ++t) {
    if (!(getObjectFlags(t) & OBJECT_FLAG_BUILDING)) continue;
    midp::Node* node = findNode(root.get(), getObjectModelId(t));
    int32_t at[3];
    float axis[2];
    if (!node || !nodePlacement(node, root.get(), at, axis)) continue;
    if (MapObject* building = services->createMapObject(t, at[0], at[2], at[1], 1, -1))
      services->attachNode(building, node);
  }

  paintMeshTiles(findNode(root.get(), 5000), ~TILE_WALLS, 0);
  paintMeshTiles(findNode(root.get(), 5001), 0, TILE_ROAD);
  markRoadEdges();
  adoptTownModel();
  root = nullptr;

  if (goingToWork) {
    const int32_t workplace = services->getPlayerWorkplaceType();
    MapObject* w = workplace >= 0 ? services->findMapObjectOfType(workplace) : nullptr;
    if (!w) {
      ZLOG_ERROR("town map: couldn't find workplace (type %d)", workplace);
    } else {
      services->createAtUsePoint(TYPE_PLAYER, w, 0);
      services->startPlayerAction(kActionGoToWork, w);
    }
  } else {
    const int32_t from = services->getAppCurrentHouse();
    if (from == -1) {
      int32_t r[5] = {0, 0, 0, 0, -1};
      services->getReturnPoint(r);
      services->createMapObject(TYPE_PLAYER, r[0], r[1], 0, 0, 0);
      if (r[4] != -1) services->createMapObject(TYPE_NPC, r[2], r[3], 0, 0, r[4]);
      services->clearReturnPoint();
    } else {
      shownHouse = HOUSE_TOWN;
      const int32_t type = from >= 0 && from < getHouseCount() ? getHouseBuildingType(from) : -1;
      MapObject* b = type >= 0 ? services->findMapObjectOfType(type) : nullptr;
      if (!b)
        ZLOG_ERROR("town map: no building of house %d", from);
      else
        services->createAtUsePoint(TYPE_PLAYER, b, 0);
    }
  }
  finishSetup(1500, 2500);
  return true;
}

bool ZibWorld::prepareWorldZoom(int32_t /*unused*/) {
  unload();
  shownMap = MAP_ZOOM;
  zoomLocation = services->getOutdoorLocation();
  mapWidth = mapHeight = 256;
  prepareWorld();
  setTileFlags(-128, -128, 256, 256, 0, TILE_WALLS);
  midp::ReferenceCountedPointer<midp::Node> root;
  if (!loadMapScene(zoomLocation, root)) {
    finishSetup(800, 1500);
    return false;
  }
  for (const Marker& m : kZoomMarkers) {
    midp::Node* node = findNode(root.get(), m.userId);
    int32_t at[3];
    float axis[2];
    if (!node || !nodePlacement(node, root.get(), at, axis)) continue;
    // The way back to the town faces along the marker's own x axis.
    int32_t facing = 1;
    if (m.type == TYPE_TOWN)
      facing = MapObject::directionToFacing(static_cast<int32_t>(std::lround(axis[0] * 65536)),
                                            static_cast<int32_t>(std::lround(axis[1] * 65536)));
    services->createMapObject(m.type, at[0], at[2], at[1], facing, -1);
  }
  paintMeshTiles(findNode(root.get(), 5000), ~TILE_WALLS, 0);
  adoptTownModel();
  root = nullptr;

  int32_t startX = 0, startY = 0;
  MapObject* s = services->findMapObjectOfType(TYPE_STARTPOS_ATHOME);
  if (!s || !services->getMapObjectPosition(s, startX, startY)) {
    ZLOG_ERROR("outdoor place %d: no start point!", zoomLocation);
  } else {
    const int32_t tx = toTileX(startX), ty = toTileY(startY);
    services->createMapObjectOnTile(TYPE_PLAYER, tx, ty, 0, 0, 0);
    int32_t r[5] = {0, 0, 0, 0, -1};
    services->getReturnPoint(r);
    if (r[4] != -1) {
      MapObject* companion = services->createMapObjectOnTile(TYPE_NPC, tx + 1, ty, 0, 2, r[4]);
      services->setCameraFocus(companion);
      services->openActionMenu(companion);
    }
  }
  finishSetup(800, 1500);
  return true;
}

void ZibWorld::finishSetup(float fogNear, float fogFar) {
  services->setFogRange(fogNear, fogFar);
  updateLighting();
  applyLighting();
}
