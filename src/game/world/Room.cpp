// Rooms and room corners of the shown house. Their wall and floor meshes come with the
// house geometry; until then a room is its rectangle, patterns, lamps and occupants.
#include "game/world/Room.h"

#include "game/world/ZibWorld.h"
#include "m3g/Group.h"

Room::Room(ZibWorld* world, int32_t index) : world(world), index(index) {}

Room::~Room() = default;

midp::Class* Room::getClass() { return new midp::NamedClass("Room"); }

void Room::init(int32_t rx, int32_t ry, int32_t w, int32_t d, int32_t floor, int32_t wall) {
  x = rx;
  y = ry;
  width = w;
  depth = d;
  floorPattern = floor;
  wallPattern = wall;
  // The four corners of the rectangle, in tile-corner coordinates.
  if (world) {
    world->getCorner(x, y);
    world->getCorner(x + w, y);
    world->getCorner(x, y + d);
    world->getCorner(x + w, y + d);
  }
}

void Room::createMesh() {
  if (!group) group = new midp::Group();
}

midp::Group* Room::getGroup() { return group.get(); }

// The first lit lamp and the last one relight the world.
void Room::addLitLamp() {
  if (++litLamps == 1 && world) world->requestLightingUpdate();
}

void Room::removeLitLamp() {
  if (litLamps == 0) return;
  if (--litLamps == 0 && world) world->requestLightingUpdate();
}

void Room::addOccupant() {
  if (++occupants == 1 && world) world->requestLightingUpdate();
}

void Room::removeOccupant() {
  if (occupants == 0) return;
  if (--occupants == 0 && world) world->requestLightingUpdate();
}

RoomCorner::~RoomCorner() = default;

midp::Class* RoomCorner::getClass() { return new midp::NamedClass("RoomCorner"); }

void RoomCorner::addWall(int32_t /*room*/, int32_t side) {
  if (side >= 0 && side < 4) wallMask |= 1 << side;
}

void RoomCorner::createMesh() {
  if (!group) group = new midp::Group();
}

midp::Group* RoomCorner::getGroup() { return group.get(); }
