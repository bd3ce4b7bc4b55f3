#pragma once
// What the town asks of its neighbours: the simulation state (persistent object data,
// milestones, progress stage, the car), the game scene (map objects and persons on
// the map), the content packs, the resource names, the shared random numbers and the
// analytics events. The application installs its implementation with
// ZibWorld::setServices; without one every answer is the neutral one below (no scene,
// no packs, a new game's simulation), which is what the tools and tests run on.
#include <cstdint>

#include "runtime/String.h"
#include "runtime/array.h"

class MapObject;
class ObjectDef;
class ItemDef;
class Room;
namespace midp {
class Appearance;
class Node;
}

class WorldServices {
 public:
  virtual ~WorldServices() = default;

  // Shared random numbers: 0 to 99.
  virtual int32_t randomPercent();

  // Simulation state.
  virtual int32_t getMilestones() { return 0; }
  virtual int32_t getProgressStage() { return 0; }
  virtual int32_t getCarObjectType(int32_t /*person*/) { return -1; }
  virtual void clearObjectData(int32_t /*house*/, int32_t /*slot*/) {}
  virtual void moveObjectData(int32_t /*fromSlot*/, int32_t /*toSlot*/) {}
  virtual void markHouseUpgraded() {}
  // The appearance category of a person's slot, and the option chosen for it.
  virtual int32_t getCatalogueCategory(int32_t /*person*/, int32_t slot) { return slot; }
  virtual int32_t getPartSlot(int32_t /*slot*/) { return -1; }
  virtual int32_t getAppearanceOptionIndex(int32_t /*person*/, int32_t /*slot*/) { return -1; }

  // Game scene: map objects and persons on the shown map.
  virtual MapObject* createMapObjectOnTile(int32_t /*type*/, int32_t /*tileX*/, int32_t /*tileY*/,
                                           int32_t /*height*/, int32_t /*facing*/, int32_t /*slot*/) {
    return nullptr;
  }
  virtual MapObject* createMapObject(int32_t /*type*/, int32_t /*x*/, int32_t /*y*/, int32_t /*height*/,
                                     int32_t /*facing*/, int32_t /*slot*/) {
    return nullptr;
  }
  virtual void setObjectStateFlag(MapObject* /*object*/, int32_t /*flag*/, bool /*on*/) {}
  virtual void setupBlueprint(MapObject* /*marker*/, int32_t /*w*/, int32_t /*d*/, int32_t /*facingMask*/) {}
  // Whether a person on the map stands inside the tile rectangle whose highest corner
  // is (tileX, tileY).
  virtual bool isPersonInTileRect(int32_t /*tileX*/, int32_t /*tileY*/, int32_t /*w*/, int32_t /*d*/) {
    return false;
  }
  // Surface objects on the map (flag 0x80000): the attach points (x, height, y in 16.16)
  // of the n-th one; false past the last.
  virtual bool getSurfaceAttachPoints(int32_t /*n*/, midp::array<int32_t>& /*points*/) { return false; }
  // The attach points of the surface object whose footprint holds the tile.
  virtual bool getSurfaceAttachPointsAt(int32_t /*tileX*/, int32_t /*tileY*/, midp::array<int32_t>& /*points*/) {
    return false;
  }
  // The map object nearest to (x, y) (16.16 map units) by Manhattan distance, at most
  // maxDistance away, whose definition has any of the flag bits; null when none.
  virtual MapObject* findNearestFlaggedObject(int32_t /*flags*/, int32_t /*x*/, int32_t /*y*/,
                                              int32_t /*maxDistance*/) {
    return nullptr;
  }
  // The first map object of the type on the map, null when there is none; its position
  // (16.16 map x and y).
  virtual MapObject* findMapObjectOfType(int32_t /*type*/) { return nullptr; }
  virtual bool getMapObjectPosition(MapObject* /*object*/, int32_t& /*x*/, int32_t& /*y*/) { return false; }
  // Shows a wall item at full height (65536) or hides it with its cut-away wall (0).
  virtual void setWallShown(MapObject* /*object*/, int32_t /*level*/) {}
  // Lamps of the room that follow its occupancy switch on or off (occupied or empty).
  virtual void updateRoomLamps(Room* /*room*/) {}
  // The model manager's shared appearances: 0 floors and ground, 1 walls, 2 spare.
  virtual midp::Appearance* getSharedAppearance(int32_t /*slot*/) { return nullptr; }
  // Bounds of a mesh in its own coordinates, 16.16: min x, min height, min y, max x,
  // max height, max y.
  virtual bool computeMeshBounds(midp::Node* /*mesh*/, int32_t* /*bounds6*/) { return false; }

  // Content packs: their object and item records follow the game data's.
  virtual int32_t getPackObjectCount() { return 0; }
  virtual const ObjectDef* getPackObjectDef(int32_t /*n*/) { return nullptr; }
  virtual int32_t getPackItemCount() { return 0; }
  virtual const ItemDef* getPackItemDef(int32_t /*n*/) { return nullptr; }
  virtual midp::String* getPackName(int32_t /*pack*/) { return nullptr; }
  virtual int32_t getPackCarObjectIndex(int32_t /*packItem*/) { return 0; }
  virtual midp::String* getPackItemModelPath(int32_t /*packItem*/) { return nullptr; }
  // Appearance options of content packs, by category.
  virtual int32_t getPackOptionCount(int32_t /*category*/) { return 0; }
  virtual int32_t getPackVariantCount(int32_t /*category*/, int32_t /*option*/) { return 0; }
  virtual int32_t getPackOptionSellId(int32_t /*category*/, int32_t /*k*/) { return 0; }
  virtual int32_t getPackOptionIndex(int32_t /*category*/, int32_t /*k*/) { return 0; }
  virtual int32_t findPackPosition(int32_t /*sellId*/) { return -1; }
  virtual int32_t findPackOptionPosition(int32_t /*category*/, int32_t /*sellId*/, int32_t /*index*/) {
    return -1;
  }
  virtual int32_t getPackOptionNameId(int32_t /*sellId*/, int32_t /*category*/, int32_t /*index*/) { return -1; }
  virtual int32_t getPackOptionValue(int32_t /*sellId*/, int32_t /*category*/, int32_t /*index*/) { return 0; }
  virtual midp::String* getPackVariantFile(int32_t /*sellId*/, int32_t /*category*/, int32_t /*option*/,
                                           int32_t /*variant*/) {
    return nullptr;
  }
  virtual midp::String* getPackModelPath(int32_t /*sellId*/, bool /*male*/) { return nullptr; }

  // Bundle resource names (null when the id names none).
  virtual midp::String* getResourceName(int32_t /*resourceId*/) { return nullptr; }

  // Analytics.
  virtual void trackObjectPlaced(int32_t /*type*/) {}
  virtual void trackFloorBought(int32_t /*pattern*/) {}
  virtual void trackWallpaperBought(int32_t /*pattern*/) {}
};
