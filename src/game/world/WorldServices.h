#pragma once
// What the town asks of its neighbours: the simulation state (persistent object data,
// milestones, progress stage, the car), the game scene (map objects and persons on
// the map), the content packs, the resource names, the shared random numbers and the
// analytics events. The application installs its implementation with
// ZibWorld::setServices; without one every answer is the neutral one below (no scene,
// no packs, a new game's simulation), which is what the tools and tests run on.
#include <cstdint>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/array.h"

class MapObject;
class ObjectDef;
class ItemDef;
class Room;
namespace midp {
class Appearance;
class Graphics;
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
  // The tiles (x, y pairs) of the use points of the objects standing on the map; persons,
  // markers and objects lifted off the map (being moved or turned) are left out.
  virtual void getUsePointTiles(midp::array<int32_t>& tiles) { tiles = midp::array<int32_t>(0); }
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

  // Map set-up: objects at use points, the player's first action, the camera focus, the
  // action menu and sleepers sent to bed.
  // The person (type 0 player, 1 resident) at the first walkable use point of the object.
  virtual MapObject* createAtUsePoint(int32_t /*type*/, MapObject* /*object*/, int32_t /*slot*/) { return nullptr; }
  virtual void startPlayerAction(int32_t /*action*/, MapObject* /*target*/) {}
  virtual void setCameraFocus(MapObject* /*object*/) {}
  virtual void openActionMenu(MapObject* /*object*/) {}
  virtual void sendToSleep(int32_t /*person*/) {}
  // The map object takes the node as its model (a building of the town scene).
  virtual void attachNode(MapObject* /*object*/, midp::Node* /*node*/) {}
  // The mini-games during which the light stays as it is.
  virtual bool isRepairingMiniGame() { return false; }
  virtual bool isCookingMiniGame() { return false; }

  // Map objects of the shown map, for lighting, culling and overlays.
  virtual int32_t getMapObjectCount() { return 0; }
  virtual MapObject* getMapObject(int32_t /*n*/) { return nullptr; }
  virtual int32_t getMapObjectType(MapObject* /*object*/) { return -1; }
  virtual void updateMapObjectLight(MapObject* /*object*/) {}
  // Marks the object in or out of view and brings its model transforms up to date.
  virtual void cullMapObject(MapObject* /*object*/, bool /*inView*/) {}
  // Objects whose definition has flag 0x8000 paint their overlay.
  virtual void paintMapObjectOverlay(MapObject* /*object*/, midp::Graphics* /*g*/) {}

  // Application: the house the player is in (-1 outside), the outdoor place shown and the
  // saved return point (x, y, then the companion's x, y and person id, -1 none).
  virtual int32_t getAppCurrentHouse() { return 0; }
  virtual int32_t getOutdoorLocation() { return -1; }
  virtual void getReturnPoint(int32_t* /*xyTargetXYId*/) {}
  virtual void clearReturnPoint() {}

  // Simulation: the clock, persons' houses, work status and the player's workplace.
  virtual int32_t getMinuteOfDay() { return 600; }
  virtual int32_t getPersonCount() { return 0; }
  virtual int32_t getPersonHouse(int32_t /*person*/) { return -1; }
  // Bit 8: no shift now; bit 16: inside the sleep window.
  virtual int32_t getWorkStatusNow(int32_t /*person*/) { return 0; }
  // The object type of the player's career's workplace, -1 without a career.
  virtual int32_t getPlayerWorkplaceType() { return -1; }

  // Model manager, resources, sound: scene files, appearances, fog, night textures,
  // tinting and the per-frame texture and animation clocks.
  virtual midp::ReferenceCountedPointer<midp::Node> loadSceneNode(int32_t /*resourceId*/) { return nullptr; }
  virtual void bindAppearances(midp::Node* /*tree*/, int32_t /*index*/) {}
  virtual void prepareTree(midp::Node* /*tree*/) {}
  virtual void tintTree(midp::Node* /*tree*/, int32_t /*rgb*/) {}
  virtual void setFogRange(float /*near*/, float /*far*/) {}
  virtual void setFogColor(int32_t /*rgb*/) {}
  virtual void setNightMode(bool /*night*/) {}
  virtual void updatePackTextures(int32_t /*elapsedMs*/) {}
  virtual void animateTextures(int32_t /*elapsedMs*/) {}
  // The town model's animation player: plays an animation on a tree, then advances; stopping
  // lets go of the tree (the map it belongs to is gone).
  virtual void playTownAnimation(midp::Node* /*target*/, int32_t /*animation*/, int32_t /*flags*/) {}
  virtual void updateTownAnimation(int32_t /*elapsedMs*/) {}
  virtual void stopTownAnimation() {}
  // The sound listener: position, velocity, forward and up, three floats each.
  virtual void setListener(const float* /*position*/, const float* /*velocity*/, const float* /*forward*/,
                           const float* /*up*/) {}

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
