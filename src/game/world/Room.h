#pragma once
// A room of the shown house and a corner where room walls meet. The town keeps them
// while a house map is shown; their meshes are built with the house's geometry.
#include <cstdint>

#include "m3g/Group.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

class ZibWorld;

class Room : public midp::Object {
 public:
  Room(ZibWorld* world, int32_t index);
  ~Room() override;

  midp::Class* getClass() override;

  void init(int32_t x, int32_t y, int32_t width, int32_t depth, int32_t floor, int32_t wall);
  void createMesh();
  midp::Group* getGroup();

  int32_t getIndex() const { return index; }
  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return depth; }
  int32_t getFloor() const { return floorPattern; }
  int32_t getWall() const { return wallPattern; }
  void setFloor(int32_t pattern) { floorPattern = pattern; }
  void setWall(int32_t pattern) { wallPattern = pattern; }

  // White while a lamp is lit, else the room's colour (0xRRGGBB).
  int32_t getLightColour() const { return litLamps > 0 ? 0xFFFFFF : colour; }
  void setColour(int32_t rgb) { colour = rgb; }
  void addLitLamp();
  void removeLitLamp();
  void addOccupant();
  void removeOccupant();
  bool isOccupied() const { return occupants > 0; }
  int32_t getLitLampCount() const { return litLamps; }

 private:
  ZibWorld* world;
  int32_t index;
  int32_t x = 0, y = 0, width = 0, depth = 0;
  int32_t floorPattern = 0, wallPattern = 0;
  int32_t colour = 0xFFFFFF;
  int32_t litLamps = 0;
  int32_t occupants = 0;
  midp::ReferenceCountedPointer<midp::Group> group;
};

class RoomCorner : public midp::Object {
 public:
  RoomCorner(int32_t x, int32_t y) : x(x), y(y) {}
  ~RoomCorner() override;

  midp::Class* getClass() override;

  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  // Records that a room's wall side ends at this corner.
  void addWall(int32_t room, int32_t side);
  int32_t getWallMask() const { return wallMask; }
  void createMesh();
  midp::Group* getGroup();

 private:
  int32_t x, y;
  int32_t wallMask = 0;
  midp::ReferenceCountedPointer<midp::Group> group;
};
