#pragma once
// The town: everything about places rather than persons. The catalogue of object
// types, items and patterns read from the game data, the fourteen house records, the
// player's home (level, 150 object slots, room patterns), the tile attributes of the
// map on screen, the rooms and scene of that map, lighting and camera, and the A*
// path-finder over an 80 x 80 tile window. Made once by the application object and
// kept for the life of the program.
#include <atomic>
#include <cstdint>
#include <vector>

#include "game/world/ObjectDef.h"
#include "game/world/Room.h"
#include "game/world/WorldServices.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/array.h"

#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"

class AppEngine;
class MapObject;
class WorldPathFinder;
namespace midp {
class DataInputStream;
class DataOutputStream;
class Graphics;
}  // namespace midp

class ZibWorld {
 public:
  static constexpr int32_t HOUSE_COUNT_EXPECTED = 14;
  static constexpr int32_t HOUSE_TOWN = 13;
  static constexpr int32_t HOME_SLOT_COUNT = 150;
  static constexpr int32_t PATH_WINDOW = 80;
  static constexpr int32_t AVOID_TILE_SLOTS = 10;
  // Tile attribute bits.
  static constexpr int32_t TILE_ROOM_MASK = 0x000F;
  static constexpr int32_t TILE_INDOORS = 0x0010;
  static constexpr int32_t TILE_DOOR = 0x0020;  // road side on the town map
  static constexpr int32_t TILE_ROAD = 0x0040;
  static constexpr int32_t TILE_WINDOW = 0x0080;  // lane marking on the town map
  static constexpr int32_t TILE_WALL_PX = 0x0100;
  static constexpr int32_t TILE_WALL_NX = 0x0200;
  static constexpr int32_t TILE_WALL_PY = 0x0400;
  static constexpr int32_t TILE_WALL_NY = 0x0800;
  static constexpr int32_t TILE_WALLS = 0x0F00;
  static constexpr int32_t TILE_BLOCKED = 0x1000;
  static constexpr int32_t TILE_CROSSING = 0x2000;
  static constexpr int32_t TILE_NO_PLACEMENT = 0x8000;

  explicit ZibWorld(AppEngine* engine);
  virtual ~ZibWorld();
  ZibWorld(const ZibWorld&) = delete;
  ZibWorld& operator=(const ZibWorld&) = delete;

  // The neighbours' side (simulation, game scene, content packs). Null restores the
  // neutral answers. The world does not own it.
  void setServices(WorldServices* services);
  WorldServices* getServices() const { return services; }
  AppEngine* getEngine() const { return engine; }

  // ---- game data --------------------------------------------------------------------
  // The catalogue sections after the simulation tables, then the houses section. Each
  // leaves the stream after its part; false (nothing replaced) when the data ends
  // early or holds a negative count.
  bool loadCatalogue(midp::DataInputStream* in);
  bool loadHouses(midp::DataInputStream* in);
  static int32_t readMappedId(midp::DataInputStream* in);
  bool isCatalogueLoaded() const { return objectDefs.length > 0; }

  // ---- objects (catalogue) ----------------------------------------------------------
  int32_t getObjectDefCount() const { return objectDefs.length; }
  int32_t getObjectTypeCount() const;
  // The type's record; types past the game data come from the content packs. A type
  // that names no record gives a shared record with every field unset.
  const ObjectDef& getObjectDef(int32_t type) const;
  int8_t getObjectDefCategory(int32_t type) const { return static_cast<int8_t>(getObjectDef(type).category); }
  int32_t getObjectKind(int32_t type) const { return getObjectDef(type).kind; }
  int32_t getObjectFlags(int32_t type) const { return getObjectDef(type).flags; }
  int32_t getObjectNameId(int32_t type) const { return getObjectDef(type).nameId; }
  int32_t getObjectSecondId(int32_t type) const { return getObjectDef(type).secondId; }
  int32_t getObjectIconId(int32_t type) const { return getObjectDef(type).secondId; }
  int32_t getObjectWidth(int32_t type) const { return getObjectDef(type).width; }
  int32_t getObjectDepth(int32_t type) const { return getObjectDef(type).depth; }
  int32_t getObjectPrice(int32_t type) const { return getObjectDef(type).buyPrice; }
  int32_t getObjectSellValue(int32_t type) const { return getObjectDef(type).sellValue; }
  int32_t getObjectSatisfiesMask(int32_t type) const { return getObjectDef(type).satisfies; }
  int32_t getObjectModelId(int32_t type) const { return getObjectDef(type).modelId; }
  int32_t getObjectPack(int32_t type) const { return getObjectDef(type).pack; }
  int32_t getObjectUseSlotCount(int32_t type) const { return getObjectDef(type).useX.length; }
  int32_t getObjectActionCount(int32_t type) const { return getObjectDef(type).actions.length; }
  int32_t getObjectAction(int32_t type, int32_t n) const { return getObjectDef(type).actions[n]; }
  midp::String* getObjectTypeName(int32_t type) const;
  void getUsePointOffset(int32_t type, const midp::array<int32_t>& out, int32_t usePoint, int32_t facing) const;
  void getUsePointOffset(const midp::array<int32_t>& out, int32_t type, int32_t usePoint, int32_t facing) const {
    getUsePointOffset(type, out, usePoint, facing);
  }
  int32_t getFirstUseIndex(int32_t type) const;
  int32_t getLockedStageMask() const;
  // A store unlock the player holds opens the furniture that progress stages hold back.
  // Set from the store's record at start and again whenever an unlock arrives; the
  // store's screens run on another thread than the frames that read it.
  void setStoreUnlocked(bool on) { storeUnlocked.store(on); }
  bool isStoreUnlocked() const { return storeUnlocked.load(); }
  bool isObjectUnlocked(int32_t type) const { return (getObjectFlags(type) & getLockedStageMask()) == 0; }
  int32_t countCatalogueObjects(int32_t category) const;
  int32_t getCatalogueObjectAt(int32_t n, int32_t category) const;
  int32_t countKind15Types() const;
  int32_t getKind15Type(int32_t n) const;
  int32_t countKind32TypesOfDepth(int32_t depth) const;
  int32_t getKind32TypeOfDepth(int32_t n, int32_t depth) const;
  int32_t countKind15Objects() const { return countKind15Types(); }
  int32_t getKind15Object(int32_t n) const { return getKind15Type(n); }
  int32_t countKind32ObjectsOfDepth(int32_t depth) const { return countKind32TypesOfDepth(depth); }
  int32_t getKind32ObjectOfDepth(int32_t n, int32_t depth) const { return getKind32TypeOfDepth(n, depth); }

  // Buy-catalogue tabs.
  int32_t getCatalogueTabCount() const { return tabLabelIds.length; }
  int32_t getBuyCategoryNameId(int32_t tab) const { return tabLabelIds[tab]; }
  int32_t getBuyCategoryIconId(int32_t tab) const { return tabIconIds[tab]; }

  // Postures.
  int32_t getPostureCount() const { return postureAnims.length; }
  int32_t getPostureAnimCount(int32_t posture) const { return postureAnims[posture].length; }
  int32_t getPostureAnimId(int32_t posture, int32_t n) const;
  int32_t resolveRandomAnimation(int32_t code) const;
  int32_t resolvePostureAnim(int32_t code) const { return resolveRandomAnimation(code); }

  // ---- appearance catalogue ---------------------------------------------------------
  static int32_t makeOptionId(int32_t pack, int32_t index) { return (pack << 8) | index; }
  static int32_t optionPack(int32_t id) { return id >> 8; }
  static int32_t optionIndex(int32_t id) { return id & 0xFF; }
  int32_t getAppearanceCategoryCount() const { return appearanceNames.length; }
  int32_t getBaseOptionCount(int32_t category) const;
  int32_t getAppearanceVariantCount(int32_t category, int32_t option) const;
  int32_t getAppearanceOptionCount(int32_t person, int32_t slot, int32_t flags) const;
  int32_t getAppearanceOptionNameId(int32_t category, int32_t optionId) const;
  int32_t getAppearanceOptionValue(int32_t category, int32_t optionId) const;
  midp::String* getAppearanceVariantFile(int32_t category, int32_t optionId, int32_t variant) const;
  midp::String* getAppearanceOptionLabel(int32_t category, int32_t optionId, int32_t sub) const {
    return getAppearanceVariantFile(category, optionId, sub);
  }
  midp::String* getOptionPackPath(int32_t category, int32_t optionId) const;
  midp::String* getAppearanceOptionModelPath(int32_t category, int32_t optionId) const {
    return getOptionPackPath(category, optionId);
  }
  int32_t getLinkedOption(int32_t category, int32_t optionId) const;
  int32_t getAppearanceOverride(int32_t category, int32_t optionId) const {
    return getLinkedOption(category, optionId);
  }
  int32_t getAppearanceValueAt(int32_t category, int32_t n) const;
  int32_t findAppearanceIndex(int32_t category, int32_t optionId) const;
  int32_t getAppearanceVariantResource(int32_t category, int32_t option, int32_t variant) const {
    return appearanceVariants[category][option][variant];
  }

  // ---- patterns -----------------------------------------------------------------------
  int32_t getFloorPatternCount() const { return floorNameIds.length; }
  int32_t getWallPatternCount() const { return wallNameIds.length; }
  midp::array<int32_t> getFloorPatternRect(int32_t pattern) const { return floorRects[pattern]; }
  midp::array<int32_t> getWallPatternRect(int32_t pattern) const { return wallRects[pattern]; }
  int32_t getFloorNameId(int32_t pattern) const { return floorNameIds[pattern]; }
  int32_t getWallNameId(int32_t pattern) const { return wallNameIds[pattern]; }
  // False when the pattern is not one of the catalogue's (nothing is added): the lists and
  // the build menu's rows index the catalogue's tables by it.
  bool addOwnedFloor(int32_t pattern, int32_t pack);
  bool addOwnedWall(int32_t pattern, int32_t pack);
  int32_t findOwnedFloor(int32_t pattern) const { return findOwned(ownedFloors, pattern); }
  int32_t findOwnedWall(int32_t pattern) const { return findOwned(ownedWalls, pattern); }
  int32_t getOwnedFloorCount() const { return countOwned(ownedFloors); }
  int32_t getOwnedWallCount() const { return countOwned(ownedWalls); }
  int32_t getOwnedFloorAt(int32_t i) const { return ownedFloors[i]; }
  int32_t getOwnedWallAt(int32_t i) const { return ownedWalls[i]; }
  int32_t getOwnedFloorPack(int32_t pattern) const;
  int32_t getOwnedWallPack(int32_t pattern) const;

  // ---- items, shops, recipes --------------------------------------------------------
  const ItemDef& getItemDef(int32_t item) const;
  int32_t getItemDefCount() const;
  int32_t getShopItemCount() const { return itemDefs.length; }
  int32_t getItemPack(int32_t item) const { return getItemDef(item).pack; }
  int32_t getItemNameId(int32_t item) const { return getItemDef(item).nameId; }
  int32_t getItemIconId(int32_t item) const { return getItemDef(item).iconId; }
  int32_t getItemCategories(int32_t item) const { return getItemDef(item).categories; }
  int32_t getItemBuyPrice(int32_t item) const { return getItemDef(item).buyPrice; }
  int32_t getItemSellPrice(int32_t item) const { return getItemDef(item).sellPrice; }
  int32_t getItemMaxCount(int32_t item) const { return getItemDef(item).maxCount; }
  // The item's owned count (the simulation's item reset sets every one to 0). The counts of
  // content packs' items are the game's, kept here: the packs' definitions are shared.
  int32_t getItemOwnedCount(int32_t item) const;
  void setItemOwnedCount(int32_t item, int32_t count);
  void resetItemCounts();
  int32_t findItemByNameId(int32_t textId) const;
  midp::String* getItemTypeName(int32_t item) const;
  static int32_t getShopCategoryMask(int32_t buildingType);
  int32_t countShopItems(int32_t buildingType) const;
  int32_t getShopItemAt(int32_t buildingType, int32_t n) const;
  int32_t getRecipeCount() const { return recipeResults.length; }
  int32_t getRecipeCookTime(int32_t recipe) const { return recipeCookTimes[recipe] * 22937; }
  int32_t getRecipeIngredientCount(int32_t recipe) const { return recipeIngredients[recipe].length; }
  int32_t getRecipeIngredient(int32_t recipe, int32_t i) const { return recipeIngredients[recipe][i]; }
  int32_t getRecipeResult(int32_t recipe) const { return recipeResults[recipe]; }
  int32_t getRecipeNameId(int32_t recipe) const { return getItemNameId(recipeResults[recipe]); }
  int32_t findRecipeForItem(int32_t item) const;
  int32_t getRecipeOfItem(int32_t item) const { return findRecipeForItem(item); }
  int32_t findRecipeByNameId(int32_t textId) const;
  midp::String* getItemSourceName(int32_t item) const;
  midp::String* getCarTextureFile(int32_t item) const;
  int32_t getCarObjectType(int32_t item) const;
  static int32_t getOldItemCount() { return 52; }
  int32_t mapOldItemIndex(int32_t oldIndex) const;

  // ---- houses -----------------------------------------------------------------------
  int32_t getHouseCount() const { return houseBuildingTypes.length; }
  static bool isHomeHouse(int32_t house);
  int32_t getHouseBuildingType(int32_t house) const { return houseBuildingTypes[house]; }
  int32_t getHouseNameId(int32_t house) const { return houseBuildingTypes[house]; }
  int32_t findHouseByBuildingType(int32_t type) const;
  int32_t findHouseByNameId(int32_t type) const { return findHouseByBuildingType(type); }
  int32_t getHouseRoomCount(int32_t house) const { return houseRoomX[house].length; }
  int32_t getHouseRoomX(int32_t house, int32_t r) const { return houseRoomX[house][r]; }
  int32_t getHouseRoomY(int32_t house, int32_t r) const { return houseRoomY[house][r]; }
  int32_t getHouseRoomWidth(int32_t house, int32_t r) const { return houseRoomW[house][r]; }
  int32_t getHouseRoomDepth(int32_t house, int32_t r) const { return houseRoomD[house][r]; }
  int32_t getHouseRoomFloor(int32_t house, int32_t r) const { return houseRoomFloor[house][r]; }
  int32_t getHouseRoomWall(int32_t house, int32_t r) const { return houseRoomWall[house][r]; }
  int32_t getHouseDoorCount(int32_t house) const { return houseDoorX[house].length; }
  int32_t getHouseDoorX(int32_t house, int32_t i) const { return houseDoorX[house][i]; }
  int32_t getHouseDoorY(int32_t house, int32_t i) const { return houseDoorY[house][i]; }
  int32_t getHouseDoorLength(int32_t house, int32_t i) const { return houseDoorLen[house][i]; }
  int32_t getHouseDoorType(int32_t house, int32_t i) const { return houseDoorType[house][i]; }
  int32_t getHouseWindowCount(int32_t house) const { return houseWindowX[house].length; }
  int32_t getHouseWindowX(int32_t house, int32_t i) const { return houseWindowX[house][i]; }
  int32_t getHouseWindowY(int32_t house, int32_t i) const { return houseWindowY[house][i]; }
  int32_t getHouseWindowLength(int32_t house, int32_t i) const { return houseWindowLen[house][i]; }
  int32_t getHouseWindowType(int32_t house, int32_t i) const { return houseWindowType[house][i]; }
  int32_t getHouseFurnitureCount(int32_t house) const { return houseFurnX[house].length; }
  int32_t getHouseFurnitureX(int32_t house, int32_t i) const { return houseFurnX[house][i]; }
  int32_t getHouseFurnitureY(int32_t house, int32_t i) const { return houseFurnY[house][i]; }
  int32_t getHouseFurnitureType(int32_t house, int32_t i) const { return houseFurnType[house][i]; }
  int32_t getHouseFurnitureFacing(int32_t house, int32_t i) const { return houseFurnFacing[house][i]; }
  int32_t getCurrentHouse() const;
  int32_t getShownHouse() const { return shownHouse; }
  void setShownHouse(int32_t house) { shownHouse = house; }
  static int32_t getTownSceneResource() { return 177; }
  static int32_t getTownTextureResource() { return 290; }
  static int32_t getTownTextureResource2() { return -1; }
  static int32_t getTownTextureResource3() { return -1; }

  // ---- home ---------------------------------------------------------------------------
  void resetForNewGame();
  void reset();
  int32_t getHomeLevel() const { return homeLevel; }
  bool isHomeMaxLevel() const { return homeLevel == 2; }
  int32_t getHomeHouse() const { return homeLevel >= 0 && homeLevel <= 2 ? homeLevel : 0; }
  int32_t getHouseUpgradeCost() const;
  // Moves up one level; false (nothing changed) at the top level or when an object
  // that must make room finds no free slot.
  bool upgradeHome();
  // Whether upgradeHome would find room for every displaced object.
  bool canUpgradeHome() const;
  bool hasFurnitureSet() const;
  bool homeHasObjectType(int32_t type) const;
  bool homeHasObjectKind(int32_t kind) const;
  // Stores a new object in the lowest free slot and returns it; -1 (nothing changed)
  // when every slot is used, and the caller refuses the purchase.
  int32_t buyObject(int32_t type, int32_t x, int32_t y, int32_t facing);
  int32_t getFreeSlotCount() const;
  void sellObject(int32_t slot);
  void rotateObject(int32_t slot, int32_t facing);
  void moveObject(int32_t slot, int32_t x, int32_t y, int32_t facing);
  void changeObjectType(int32_t slot, int32_t type);
  int32_t getSlotType(int32_t slot) const { return homeSlotType[slot]; }
  int32_t getSlotX(int32_t slot) const { return homeSlotX[slot]; }
  int32_t getSlotY(int32_t slot) const { return homeSlotY[slot]; }
  int32_t getSlotFacing(int32_t slot) const { return homeSlotFacing[slot]; }
  int32_t getHomeRoomCount() const { return homeRoomFloors.length; }
  int32_t getHomeRoomFloor(int32_t room) const { return homeRoomFloors[room]; }
  int32_t getHomeRoomWall(int32_t room) const { return homeRoomWalls[room]; }
  void setRoomFloor(int32_t room, int32_t pattern, bool store);
  void setRoomWall(int32_t room, int32_t pattern, bool store);

  // Placement.
  int32_t getFreeFacings(int32_t type, int32_t tileX, int32_t tileY) const;
  int32_t getAllowedFacings(int32_t type, int32_t tileX, int32_t tileY) const {
    return getFreeFacings(type, tileX, tileY);
  }
  bool isFootprintFree(int32_t tileX, int32_t tileY, int32_t w, int32_t d) const;
  // Whether a w x d footprint (far corner on the tile) covers a tile of a door opening.
  bool coversDoorway(int32_t tileX, int32_t tileY, int32_t w, int32_t d) const;
  bool blocksWalking(int32_t type) const;
  // Whether a walk-blocking w x d footprint (far corner on the tile) would stand on a use
  // point of an object on the map, or leave a use point that the front door reaches now
  // unreachable from it.
  bool cutsOffUsePoints(int32_t tileX, int32_t tileY, int32_t w, int32_t d) const;
  // The tile outside the front door (the house map's exit); false when the map has none.
  bool getHouseExitTile(int32_t& tileX, int32_t& tileY) const;
  bool hasWallAlong(int32_t tileX, int32_t tileY, int32_t w, int32_t d, int32_t facing) const;
  bool hasWallOnSide(int32_t tileX, int32_t tileY, int32_t w, int32_t d, int32_t side) const;
  void getWallSides(int32_t tileX, int32_t tileY, int32_t w, int32_t d, int32_t facing, bool* out4) const;
  // For i = 0..3, whether the footprint (far corner tileX, tileY) meets another object in
  // direction (facing + i) mod 4: a blocked tile right beyond that side with no wall
  // between (sides as hasWallOnSide: 0 -x, 1 -y, 2 +x, 3 +y).
  void getJoinedSides(int32_t tileX, int32_t tileY, int32_t w, int32_t d, int32_t facing, bool* out4) const;
  static int32_t firstFacingOf(int32_t mask);
  bool isSurfaceItemAt(int32_t tileX, int32_t tileY) const;
  // The surface-item test under its older name (flag 0x100000).
  bool isWallItemAt(int32_t tileX, int32_t tileY) const { return isSurfaceItemAt(tileX, tileY); }
  int32_t getSurfaceHeightAt(int32_t tileX, int32_t tileY) const;
  int32_t createPlacementMarkers(int32_t type);
  // The facing a placement marker offers first among the allowed ones (mask): the first,
  // except for a seat, which is turned to a table it can be used at (its use point free,
  // the table on the tile past it), else to a facing whose use point can be stepped on.
  int32_t offeredFacing(int32_t type, int32_t tileX, int32_t tileY, int32_t mask) const;

  // ---- save block ---------------------------------------------------------------------
  void save(midp::DataOutputStream* out) const;
  // Versions 138 to 140. False (home unchanged: the slot is unreadable) when the data
  // ends early, the level is not 0 to 2, a slot type is below -1 or the room count is
  // negative or above the home house's.
  bool loadSave(midp::DataInputStream* in);
  // Version 130: no room patterns; they come from the home house.
  bool loadOldSave(midp::DataInputStream* in);

  // ---- tiles --------------------------------------------------------------------------
  static int32_t toTileX(int32_t v) { return v >> 21; }
  static int32_t toTileY(int32_t v) { return v >> 21; }
  static int32_t tileCenterX(int32_t tile) { return static_cast<int32_t>(static_cast<uint32_t>(tile) << 21) | 0x100000; }
  static int32_t tileCenterY(int32_t tile) { return tileCenterX(tile); }
  // Sizes the attribute words for a map of width x height tiles, every word 0.
  void setMapSize(int32_t width, int32_t height);
  int32_t getMapWidth() const { return mapWidth; }
  int32_t getMapHeight() const { return mapHeight; }
  int32_t getTileAttributes(int32_t tileX, int32_t tileY) const {
    int32_t ix = tileX + mapOffsetX, iy = tileY + mapOffsetY;
    if (ix < 0 || iy < 0 || ix >= mapWidth || iy >= mapHeight) return TILE_WALLS;
    return tileAttributes[ix + iy * mapWidth];
  }
  // Applies the masks to every tile of the rectangle that lies on the map.
  void setTileFlags(int32_t tileX, int32_t tileY, int32_t w, int32_t h, int32_t andMask, int32_t orMask);
  int32_t getRoomIndexAt(int32_t tileX, int32_t tileY) const { return (getTileAttributes(tileX, tileY) & 0xF) - 1; }
  static bool isWalkableWord(int32_t word) { return (word & TILE_WALLS) != TILE_WALLS && (word & TILE_BLOCKED) == 0; }
  bool isTileWalkable(int32_t tileX, int32_t tileY) const { return isWalkableWord(getTileAttributes(tileX, tileY)); }
  bool isWalkableAt(int32_t x, int32_t y) const { return isTileWalkable(toTileX(x), toTileY(y)); }
  bool canStep(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  void buildHouse(int32_t house);
  void paintAttributesHouse(int32_t house);
  void createRooms(int32_t house);
  void createFloors3D(int32_t house);
  void createHouseExit(int32_t tileX, int32_t tileY, int32_t facing);
  void paintMeshTiles(midp::Node* node, int32_t andMask, int32_t orMask);
  // Marks tiles from snapped 16.16 bounds (min x, min y, max x, max y).
  void paintBoundsTiles(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t andMask, int32_t orMask);
  void markRoadEdges();
  Room* getRoom(int32_t index) const;
  int32_t getRoomCount() const { return rooms.length; }
  RoomCorner* getCorner(int32_t x, int32_t y);
  int32_t getCornerCount() const { return static_cast<int32_t>(roomCorners.size()); }
  MapObject* registerWallPoint(Room* room, int32_t side, int32_t cornerX, int32_t cornerY);
  int32_t getNearestRoom(int32_t screenX, int32_t screenY) const;
  int32_t getNearestRoomDistance(int32_t screenX, int32_t screenY) const;
  // Whether a standing wall lies between the camera and a 16.16 world point: the ray from
  // the camera towards the point meets a wall more than a margin (16.16) short of it. The
  // same measure on both sides: distances from the camera along one ray.
  bool isBehindWall(int32_t x, int32_t elevation, int32_t y, int32_t margin) const;

  // ---- path-finding -------------------------------------------------------------------
  void clearAvoidTiles() { avoidCount = 0; }
  // Tiles beyond the ten slots are ignored.
  void addAvoidTile(int32_t tileX, int32_t tileY);
  int32_t getAvoidTileCount() const { return avoidCount; }
  // Tile centres (x, y pairs) from the first step to the goal; empty when there is no
  // route, an end point is not walkable, or the ends do not fit one 80 x 80 window.
  midp::array<int32_t> pathfind(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, int32_t mode);
  void pathfind(midp::array<int32_t>& out, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                int32_t mode) {
    out = pathfind(startX, startY, goalX, goalY, mode);
  }
  // Cost of entering a tile from a neighbour (absolute tiles) under the mode bits.
  int32_t pathStepCost(int32_t tileX, int32_t tileY, int32_t fromX, int32_t fromY, int32_t mode) const;
  static int32_t pathHeuristic(int32_t dx, int32_t dy);
  // Tiles the last search expanded (diagnostics and benchmarks).
  int32_t getPathExpandedCount() const;

  // ---- scene, view, lighting, camera (the map setup builds on these) -------------------
  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
  // Object types the set-ups create.
  enum : int32_t {
    TYPE_PLAYER = 0,
    TYPE_NPC = 1,
    TYPE_STARTPOS_ATHOME = 2,
    TYPE_STARTPOS_VISITOR = 3,
    TYPE_TOWN = 4,
    TYPE_FISHINGSPOT_NW = 7,
    TYPE_FISHINGSPOT_SW = 9
  };
  enum ShownMap : int32_t { MAP_NONE, MAP_HOUSE, MAP_TOWN, MAP_ZOOM };
  ShownMap getShownMap() const { return shownMap; }
  // The common start of every set-up: fresh tile words, background, World and object group.
  void prepareWorld();
  // The set-ups; false when the map could not be built (no such house, or a scene file
  // without its model root), leaving an empty map with no persons. House 0 is the home.
  bool prepareWorldHouse(int32_t house);
  void createObjectsHouse(int32_t house);
  // The outdoor place is the application's (services); the argument has no effect.
  bool prepareWorldZoom(int32_t unused);
  bool prepareWorldMacro(bool goingToWork, int32_t unused);
  void unload();
  bool hasMapRoot() const { return world.get() != nullptr; }
  midp::Group* getTownModel() const { return townModel.get(); }
  midp::Node* getNightNode() const { return nightNode; }
  // The colours and night flag of the minute of the day; true when any changed.
  bool updateLighting();
  void applyLighting();
  // Culls the map objects and ground chunks, then renders the World into the graphics.
  void cullAndRender(midp::Graphics* g);
  // Whether a map point (map units) lies in the wedge the camera sees.
  bool isInCameraWedge(float x, float y) const;
  void update(int32_t ms);
  // A point (16.16 map coordinates) that the walls must not hide from the camera, or null:
  // every frame, the walls standing between the eye and it are cut away as well.
  void keepInView(const int32_t* point);
  void setCameraBounds();
  void paintObjectOverlays(midp::Graphics* g);
  void addToScene(midp::Node* node);
  void removeFromScene(midp::Node* node);
  midp::World* getWorld() const { return world.get(); }
  midp::Group* getMapRoot() const;
  void requestLightingUpdate() { lightingDirty = true; }
  bool isLightingUpdateRequested() const { return lightingDirty; }
  int32_t getLightColour() const { return lightColour; }
  int32_t getBackgroundColour() const { return backgroundColour; }
  void setBackgroundColour(int32_t rgb) { backgroundColour = rgb; }
  bool isNight() const { return night; }
  bool areTownLightsOn() const { return night; }
  void setCameraTargetX(float v) { cameraTarget[0] = v; }
  void setCameraTargetY(float v) { cameraTarget[1] = v; }
  void setCameraTargetZ(float v) { cameraTarget[2] = v; }
  void setCameraPitch(float v) { cameraPitch = v; }
  void setCameraYaw(float v) { cameraYaw = v; }
  void setCameraDistance(float v) { cameraDistance = v; }
  float getCameraTargetX() const { return cameraTarget[0]; }
  float getCameraTargetY() const { return cameraTarget[1]; }
  float getCameraTargetZ() const { return cameraTarget[2]; }
  float getCameraPitch() const { return cameraPitch; }
  float getCameraYaw() const { return cameraYaw; }
  float getCameraDistance() const { return cameraDistance; }
  float getZoom() const { return zoomSliderDistance; }
  void setZoom(float v) { zoomSliderDistance = v; }
  void updateCameraTransform();
  midp::Transform* getCameraTransform() const { return cameraTransform.get(); }
  // Outdoor places with their own camera limits.
  static constexpr int32_t LOCATION_LAKESIDE = 4;
  static constexpr int32_t LOCATION_STREET_SIDE = 183;
  // Slows a camera move (map units) between the inner and outer limit around the map's
  // centre; moves toward the centre are never slowed.
  midp::array<float> limitCameraMove(float dx, float dy);
  midp::array<float> limitCameraPan(float dx, float dz) { return limitCameraMove(dx, dz); }
  float getLimitCentreX() const { return limitCentre[0]; }
  float getLimitCentreY() const { return limitCentre[1]; }
  // Screen position of a 16.16 world point: x, y and (when out has three entries) the
  // depth.
  void worldToScreen(const midp::array<int32_t>& out, int32_t x, int32_t elevation, int32_t y) const;
  // Whether a 16.16 world point lies in front of the camera and inside the viewport (true
  // before any view is set). Narrower than the culling wedge, which reaches well past the
  // picture's edges.
  bool isOnScreen(int32_t x, int32_t elevation, int32_t y) const;
  // The touch ray through a screen point meets a plane (point and normal 16.16): out gets
  // x, height, y and the ray distance (16.16); false, out untouched, when the ray runs
  // parallel to the plane or meets it beyond the 16.16 range.
  bool pickPlanePoint(const midp::array<int32_t>& out, const midp::array<int32_t>& planePoint,
                      const midp::array<int32_t>& planeNormal, int32_t screenX, int32_t screenY) const;
  // Camera position and direction (unit length) of the touch ray through a screen point.
  void touchRay(int32_t screenX, int32_t screenY, float origin[3], float direction[3]) const;
  // A ray meets a plane (point and normal 16.16): out gets x, height, y and the distance
  // along the ray (16.16); false, out untouched, when the ray runs parallel to the plane or
  // meets it beyond the 16.16 range.
  static bool rayPlanePoint(const midp::array<int32_t>& out, const float origin[3], const float direction[3],
                            const midp::array<int32_t>& planePoint, const midp::array<int32_t>& planeNormal);
  // The same with the ground (height 0); a point beyond the 16.16 range is clamped to it.
  void pickGroundPoint(const midp::array<int32_t>& out, int32_t screenX, int32_t screenY) const;
  void screenToGround(const midp::array<int32_t>& out, int32_t screenX, int32_t screenY) const {
    pickGroundPoint(out, screenX, screenY);
  }
  bool pickOnPlane(const midp::array<int32_t>& out, const midp::array<int32_t>& planePoint,
                   const midp::array<int32_t>& planeNormal, int32_t screenX, int32_t screenY) const {
    return pickPlanePoint(out, planePoint, planeNormal, screenX, screenY);
  }
  // The outdoor ground chunk c (cx + 8 cy), null when it holds no outdoor tile.
  midp::Mesh* getFloorChunk(int32_t c) const {
    return c >= 0 && c < floorChunks.length ? floorChunks[c].get() : nullptr;
  }

 private:
  // Loads a scene file, takes its model root into the World; null (logged) without one.
  midp::Node* loadMapScene(int32_t resourceId, midp::ReferenceCountedPointer<midp::Node>& root);
  void adoptTownModel();
  void finishSetup(float fogNear, float fogFar);
  // A 16.16 world point through the camera: screen x and y, clip depth and clip w.
  void projectPoint(int32_t x, int32_t elevation, int32_t y, float out[4]) const;
  static int32_t findOwned(const midp::array<int16_t>& list, int32_t pattern);
  static int32_t countOwned(const midp::array<int16_t>& list);
  static bool addOwned(midp::array<int16_t>& list, midp::array<int16_t>& packs, int32_t size, int32_t pattern,
                       int32_t pack);
  void paintOpening(int32_t house, int32_t i, bool door);
  int32_t findFreeSlot() const;
  bool readHomeBlock(midp::DataInputStream* in, bool withRooms);

  AppEngine* engine;
  WorldServices* services;
  std::atomic<bool> storeUnlocked{false};

  // scratch (worldToScreen's projection parameters: a paint reads them every frame)
  mutable midp::array<float> projection;
  midp::array<int32_t> attachPoint;

  // catalogue
  midp::array<ObjectDef> objectDefs;
  midp::array<int16_t> tabLabelIds, tabIconIds;
  midp::array<midp::array<int16_t>> postureAnims;
  midp::array<midp::array<int16_t>> appearanceNames;
  midp::array<midp::array<int32_t>> appearanceValues;
  midp::array<midp::array<midp::array<int16_t>>> appearanceVariants;
  midp::array<int16_t> floorNameIds, floorSecondIds, wallNameIds, wallSecondIds;
  midp::array<midp::array<int32_t>> floorRects, wallRects;
  midp::array<ItemDef> itemDefs;
  midp::array<int16_t> packItemOwned;  // by pack item (item - itemDefs.length)
  midp::array<int8_t> recipeResults, recipeCookTimes;
  midp::array<midp::array<int16_t>> recipeIngredients;

  // house records
  midp::array<int16_t> houseBuildingTypes;
  midp::array<midp::array<int8_t>> houseRoomX, houseRoomY, houseRoomW, houseRoomD, houseRoomFloor, houseRoomWall;
  midp::array<midp::array<int8_t>> houseDoorX, houseDoorY, houseDoorLen;
  midp::array<midp::array<int16_t>> houseDoorType;
  midp::array<midp::array<int8_t>> houseWindowX, houseWindowY, houseWindowLen;
  midp::array<midp::array<int16_t>> houseWindowType;
  midp::array<midp::array<int8_t>> houseFurnX, houseFurnY, houseFurnFacing;
  midp::array<midp::array<int16_t>> houseFurnType;

  // shown map and home
  int32_t shownHouse = 0;
  ShownMap shownMap = MAP_NONE;
  int8_t homeLevel = 0;
  midp::array<int8_t> homeSlotX, homeSlotY, homeSlotFacing;
  midp::array<int16_t> homeSlotType;
  midp::array<int8_t> homeRoomWalls, homeRoomFloors;

  // view
  int32_t viewport[4] = {0, 0, 0, 0};

  // tiles
  int32_t mapWidth = 0, mapHeight = 0, mapOffsetX = 0, mapOffsetY = 0;
  midp::array<int16_t> tileAttributes;

  // scene
  midp::array<midp::ReferenceCountedPointer<Room>> rooms;
  std::vector<midp::ReferenceCountedPointer<RoomCorner>> roomCorners;
  midp::array<midp::ReferenceCountedPointer<midp::Mesh>> floorChunks;
  midp::ReferenceCountedPointer<midp::Background> background;
  midp::ReferenceCountedPointer<midp::World> world;
  midp::ReferenceCountedPointer<midp::Group> objectGroup;
  midp::ReferenceCountedPointer<midp::Group> townModel;
  midp::Node* nightNode = nullptr;

  // lighting
  int32_t lightTimer = 0;
  bool lightingDirty = false;
  int32_t lightColour = 0xFFFFFF;
  int32_t backgroundColour = 0;
  bool night = false;

  // camera
  midp::ReferenceCountedPointer<midp::Camera> camera;
  midp::ReferenceCountedPointer<midp::Transform> cameraTransform, uprightCameraTransform, viewTransform;
  float cameraTarget[3] = {0, 0, 0};
  bool keptInView = false;
  float keptPoint[3] = {0, 0, 0};
  float limitCentre[2] = {0, 0};
  int32_t zoomLocation = -1;  // the outdoor place shown, -1 on the house and town maps
  float cameraPitch = 0, cameraYaw = 0, cameraDistance = 0;
  float zoomSliderDistance = 371.0f;
  float limitedMove[2] = {0, 0};

  // owned patterns
  midp::array<int16_t> ownedFloors, ownedFloorPacks, ownedWalls, ownedWallPacks;

  // the front door's outside tile on the shown house map
  bool houseExit = false;
  int32_t houseExitTile[2] = {0, 0};

  // path-finding
  int32_t avoidTiles[2 * AVOID_TILE_SLOTS] = {};
  int32_t avoidCount = 0;
  WorldPathFinder* pathFinder = nullptr;
};
