#pragma once
// A room of the shown house and a corner pillar where room walls meet. The town keeps
// them while a house map is shown. A room owns its floor and wall geometry, cuts its
// walls away to skirting height where the camera looks in, takes the day or lamp light
// and counts its lamps and occupants; a corner closes the gap where walls end and shows
// as much of itself as the walls through it do.
#include <array>
#include <cstdint>

#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

class MapObject;
class RoomCorner;
class ZibWorld;

class Room : public midp::Object {
 public:
  static constexpr int32_t WALL_COUNT = 4;
  static constexpr int32_t SUBMESH_COUNT = 25;
  static constexpr int32_t FLOOR_SUBMESH = 24;
  static constexpr int32_t FULL_HEIGHT = 0xFF00;
  // Submeshes of wall w: 6w + one of these.
  enum : int32_t { INNER_BASE, INNER_LOW, INNER_UPPER, OUTER_BASE, OUTER_LOW, OUTER_UPPER };
  // Fixed wall patterns: every outer face, and every cap and end face.
  static constexpr int32_t OUTDOOR_BRICK = 27;
  static constexpr int32_t INSIDES = 46;

  Room(ZibWorld* world, int32_t index);
  ~Room() override;

  midp::Class* getClass() override;

  // Stores the rectangle and patterns and takes the four corners from the world.
  void init(int32_t x, int32_t y, int32_t width, int32_t depth, int32_t floor, int32_t wall);
  // Builds the floor and wall mesh, registers the walls with the corners, lists the wall
  // items and puts every wall at full height.
  void createMesh();
  midp::Group* getGroup();
  midp::Mesh* getMesh() const { return mesh.get(); }

  int32_t getIndex() const { return index; }
  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return depth; }
  int32_t getFloor() const { return floorPattern; }
  int32_t getWall() const { return wallPattern; }
  RoomCorner* getCorner(int32_t i) const { return i >= 0 && i < 4 ? corners[static_cast<size_t>(i)] : nullptr; }
  // New patterns move the floor's or the inner walls' texture coordinates in place.
  void setFloor(int32_t pattern);
  void setWall(int32_t pattern);

  // level 255 stands the wall at full height, anything else cuts it away; the third
  // argument is the world update's own and carries no meaning here.
  void setWallLevel(int32_t wall, int32_t level, int32_t passOn);
  int32_t getWallLevel(int32_t wall) const { return wall >= 0 && wall < 4 ? wallLevels[static_cast<size_t>(wall)] : 0; }
  // Stands or cuts each wall for the camera target (map units), yaw (degrees, wrapped) and
  // the camera's own map position (eyeX, eyeY); with a point kept in view (map units,
  // height in [1]) and the eye (x, height, y), a wall that would stand between them is cut,
  // but for a wall the point lies in.
  void updateWalls(int32_t passOn, float cameraX, float cameraY, float yaw, float eyeX, float eyeY,
                   const float* eye = nullptr, const float* kept = nullptr);

  // The day colour (0xRRGGBB): outer faces and corners take it; the floor and inner faces
  // take getLightColour.
  void setLightColour(int32_t colour);
  // White while a lamp is lit, else the room's colour (0xRRGGBB).
  int32_t getLightColour() const { return litLamps != 0 ? 0xFFFFFF : lightColour; }
  void addLitLamp();
  void removeLitLamp();
  void addOccupant();
  void removeOccupant();
  // The lamps of the room that follow occupancy switch with it.
  void updateRoomLamps();
  bool isOccupied() const { return occupants > 0; }
  int32_t getLitLampCount() const { return litLamps; }
  int32_t getOccupantCount() const { return occupants; }

  // Distance along the touch ray (16.16) to the nearest standing wall hit, 0 for none.
  int32_t getWallPickDistance(int32_t screenX, int32_t screenY) const;
  // The same along any ray from the camera (origin and unit direction, map units).
  int32_t getWallRayDistance(const float origin[3], const float direction[3]) const;

  // Wall items listed on a wall (null for an empty slot).
  const midp::array<MapObject*>& getWallObjects(int32_t wall) const { return wallObjects[static_cast<size_t>(wall & 3)]; }

 private:
  // Distance along the ray (16.16) to the standing wall's inner face, 0 when it misses.
  int32_t wallRayDistance(int32_t wall, const float origin[3], const float direction[3]) const;
  // The same whether the wall stands or not.
  int32_t wallPlaneDistance(int32_t wall, const float origin[3], const float direction[3]) const;
  // Whether the wall, standing, would lie between the eye and a point not within it.
  bool wallHides(int32_t wall, const float eye[3], const float point[3]) const;
  // How far from a wall's edge line a point counts as lying in the wall (map units).
  static constexpr float kInWall = 4.0f;
  void buildWall(int32_t wall, class MeshBuilder* builders, const midp::array<int32_t>& wallRect,
                 const midp::array<int32_t>& floorRect, const midp::array<int32_t>& brick,
                 const midp::array<int32_t>& insides);

  ZibWorld* world;
  int32_t index;
  int32_t x = 0, y = 0, width = 0, depth = 0;
  int32_t floorPattern = -1, wallPattern = -1;
  std::array<RoomCorner*, 4> corners{};
  midp::ReferenceCountedPointer<midp::Group> group;
  midp::ReferenceCountedPointer<midp::Mesh> mesh;
  std::array<int32_t, 4> wallLevels{};
  std::array<midp::array<MapObject*>, 4> wallObjects;
  midp::ReferenceCountedPointer<midp::Appearance> spareAppearance;
  midp::ReferenceCountedPointer<midp::Appearance> wallAppearance;
  int32_t lightColour = 0xFFFFFF;
  int32_t litLamps = 0;
  int32_t occupants = 0;
};

class RoomCorner : public midp::Object {
 public:
  static constexpr int32_t SLOT_COUNT = 8;
  static constexpr int32_t PATTERN_COUNT = 29;

  RoomCorner(ZibWorld* world, int32_t x, int32_t y);
  ~RoomCorner() override;

  midp::Class* getClass() override;

  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  // Records that a room's wall passes through or ends at this point; a ninth pair is
  // ignored.
  void addWall(Room* room, int32_t wall);
  int32_t getWallCount() const;
  Room* getSlotRoom(int32_t slot) const { return rooms[static_cast<size_t>(slot)]; }
  int32_t getSlotWall(int32_t slot) const { return walls[static_cast<size_t>(slot)]; }
  // Chooses the pillar's shape from the rooms around the point and builds it.
  void createMesh();
  midp::Group* getGroup();
  midp::Mesh* getMesh() const { return mesh.get(); }
  // The pattern row chosen by createMesh, -1 when none matched.
  int32_t getPattern() const { return pattern; }
  bool hasMajorityRule() const { return majorityRule; }
  // Shows the whole pillar, only its outside faces or only its skirting, by how many
  // registered walls stand.
  void updateVisibility();
  void setState(int32_t state);
  int32_t getState() const { return state; }
  static int32_t getWallLevel(Room* room, int32_t wall);
  void setColour(int32_t colour);

 private:
  ZibWorld* world;
  int32_t x, y;
  midp::ReferenceCountedPointer<midp::Group> group;
  midp::ReferenceCountedPointer<midp::Mesh> mesh;
  std::array<Room*, SLOT_COUNT> rooms{};
  std::array<int32_t, SLOT_COUNT> walls;
  int32_t state = -1;
  int32_t pattern = -1;
  bool majorityRule = false;
  midp::ReferenceCountedPointer<midp::Appearance> spareAppearance;
  midp::ReferenceCountedPointer<midp::Appearance> wallAppearance;
};
