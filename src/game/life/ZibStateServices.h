/*
 * Layers a simulation state over another set of world services. Each override takes one of three
 * paths: it reads the state, it works on map objects, or it passes the call unchanged to inner_.
 * Where a loaded state or a matching scene is needed and absent, the answer comes from inner_ or
 * is a fixed value such as -1. The only data held is two pointers, so answers follow the state as
 * it changes.
 */
#pragma once
// The town's questions about the simulation (milestones, progress stage, object data,
// the car, the player's look) answered by a ZibState. Installed on the simulation's town
// in front of the services the town had: every other question goes on to those.
#include "game/world/WorldServices.h"
#include "m3g/Node.h"  // the forwarded node loader returns nodes by value

// Pointers to these two are all the header needs, so its users do not pull in the scene or the
// state.
class SceneGame;
class ZibState;

// A virtual method added to WorldServices needs an override here as well; without one, a call to
// this layer never reaches inner_.
class ZibStateServices : public WorldServices {
 public:
  // Both pointers are kept as given and used without a null test, so both objects must exist for
  // as long as this one answers calls. Nothing here deletes them.
  ZibStateServices(ZibState* state, WorldServices* inner) : state_(state), inner_(inner) {}
  // Lets a holder of this layer reach the services beneath it without keeping a pointer of its
  // own.
  WorldServices* getInner() const { return inner_; }

  // Read from the state without asking whether it is loaded, unlike the clock or the questions
  // about persons.
  int32_t getMilestones() override;
  int32_t getProgressStage() override;
  int32_t getCarObjectType(int32_t person) override;
  void clearObjectData(int32_t house, int32_t slot) override;
  void moveObjectData(int32_t fromSlot, int32_t toSlot) override;
  void markHouseUpgraded() override;
  // A person the state does not hold is looked up in inner_, here and in getAppearanceOptionIndex,
  // so both still give an answer before a state is loaded.
  int32_t getCatalogueCategory(int32_t person, int32_t slot) override;
  // Goes to a static method of ZibState, so it does not depend on state_ being loaded.
  int32_t getPartSlot(int32_t slot) override;
  int32_t getAppearanceOptionIndex(int32_t person, int32_t slot) override;
  int32_t getMinuteOfDay() override;
  // Without a loaded state this is 0, and the three questions below answer -1, 0 and -1 by
  // themselves; inner_ is not asked.
  int32_t getPersonCount() override;
  int32_t getPersonHouse(int32_t person) override;
  int32_t getWorkStatusNow(int32_t person) override;
  int32_t getPlayerWorkplaceType() override;

  // The game scene's half, over its map-object registry when the scene drives this
  // state; the inner services' answer otherwise.
  MapObject* createMapObjectOnTile(int32_t type, int32_t tileX, int32_t tileY, int32_t height, int32_t facing,
                                   int32_t slot) override;
  // Takes the height after x and y, where the scene's own method takes it between them.
  MapObject* createMapObject(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing,
                             int32_t slot) override;
  void setObjectStateFlag(MapObject* object, int32_t flag, bool on) override;
  void setupBlueprint(MapObject* marker, int32_t w, int32_t d, int32_t facingMask) override;
  bool isPersonInTileRect(int32_t tileX, int32_t tileY, int32_t w, int32_t d) override;
  void getUsePointTiles(midp::array<int32_t>& tiles) override;
  // With a scene, false means there is no n-th surface; a surface without points returns true and
  // an empty array.
  bool getSurfaceAttachPoints(int32_t n, midp::array<int32_t>& points) override;
  bool getSurfaceAttachPointsAt(int32_t tileX, int32_t tileY, midp::array<int32_t>& points) override;
  // With a scene, the limit is inclusive, and null means that no object with the flags lies within
  // it.
  MapObject* findNearestFlaggedObject(int32_t flags, int32_t x, int32_t y, int32_t maxDistance) override;
  MapObject* findMapObjectOfType(int32_t type) override;
  bool getMapObjectPosition(MapObject* object, int32_t& x, int32_t& y) override;
  void setWallShown(MapObject* object, int32_t level) override;
  void updateRoomLamps(Room* room) override;
  // This and getMapObject pick their source by the same test, so an index is good only while the
  // same scene, or inner_, keeps answering.
  int32_t getMapObjectCount() override;
  MapObject* getMapObject(int32_t n) override;
  int32_t getMapObjectType(MapObject* object) override;

  // Everything else is the inner services' answer.
  midp::Appearance* getSharedAppearance(int32_t slot) override { return inner_->getSharedAppearance(slot); }
  int32_t randomPercent() override { return inner_->randomPercent(); }
  bool computeMeshBounds(midp::Node* mesh, int32_t* bounds6) override { return inner_->computeMeshBounds(mesh, bounds6); }
  // This layer holds no pack data, so positions such as n, k and packItem are passed on as they
  // came and keep inner_'s numbering.
  int32_t getPackObjectCount() override { return inner_->getPackObjectCount(); }
  const ObjectDef* getPackObjectDef(int32_t n) override { return inner_->getPackObjectDef(n); }
  int32_t getPackItemCount() override { return inner_->getPackItemCount(); }
  const ItemDef* getPackItemDef(int32_t n) override { return inner_->getPackItemDef(n); }
  midp::String* getPackName(int32_t pack) override { return inner_->getPackName(pack); }
  int32_t getPackCarObjectIndex(int32_t packItem) override { return inner_->getPackCarObjectIndex(packItem); }
  midp::String* getPackItemModelPath(int32_t packItem) override { return inner_->getPackItemModelPath(packItem); }
  int32_t getPackOptionCount(int32_t category) override { return inner_->getPackOptionCount(category); }
  int32_t getPackVariantCount(int32_t category, int32_t option) override { return inner_->getPackVariantCount(category, option); }
  int32_t getPackOptionSellId(int32_t category, int32_t k) override { return inner_->getPackOptionSellId(category, k); }
  int32_t getPackOptionIndex(int32_t category, int32_t k) override { return inner_->getPackOptionIndex(category, k); }
  int32_t findPackPosition(int32_t sellId) override { return inner_->findPackPosition(sellId); }
  int32_t findPackOptionPosition(int32_t category, int32_t sellId, int32_t index) override { return inner_->findPackOptionPosition(category, sellId, index); }
  int32_t getPackOptionNameId(int32_t sellId, int32_t category, int32_t index) override { return inner_->getPackOptionNameId(sellId, category, index); }
  int32_t getPackOptionValue(int32_t sellId, int32_t category, int32_t index) override { return inner_->getPackOptionValue(sellId, category, index); }
  midp::String* getPackVariantFile(int32_t sellId, int32_t category, int32_t option, int32_t variant) override { return inner_->getPackVariantFile(sellId, category, option, variant); }
  midp::String* getPackModelPath(int32_t sellId, bool male) override { return inner_->getPackModelPath(sellId, male); }
  midp::String* getResourceName(int32_t resourceId) override { return inner_->getResourceName(resourceId); }
  // The scene's map set-up (ZibStateServices.cpp): persons at use points, the player's
  // first action, sleepers sent to bed.
  MapObject* createAtUsePoint(int32_t type, MapObject* object, int32_t slot) override;
  void startPlayerAction(int32_t action, MapObject* target) override;
  // Camera and menu requests go to inner_ even while the scene runs this state, unlike the
  // player's action just above.
  void setCameraFocus(MapObject* object) override { inner_->setCameraFocus(object); }
  void openActionMenu(MapObject* object) override { inner_->openActionMenu(object); }
  void sendToSleep(int32_t person) override;
  // Map objects' models: a building takes a node of the scene file; lighting and culling.
  void attachNode(MapObject* object, midp::Node* node) override;
  bool isRepairingMiniGame() override { return inner_->isRepairingMiniGame(); }
  bool isCookingMiniGame() override { return inner_->isCookingMiniGame(); }
  // Like attachNode and cullMapObject, this works on the object directly, without a scene or
  // inner_; a null object is ignored.
  void updateMapObjectLight(MapObject* object) override;
  void cullMapObject(MapObject* object, bool inView) override;
  // Painting does depend on the scene: without a matching one, or with a null object, inner_ is
  // asked to paint.
  void paintMapObjectOverlay(MapObject* object, midp::Graphics* g) override;
  int32_t getAppCurrentHouse() override { return inner_->getAppCurrentHouse(); }
  int32_t getOutdoorLocation() override { return inner_->getOutdoorLocation(); }
  void getReturnPoint(int32_t* xyTargetXYId) override { inner_->getReturnPoint(xyTargetXYId); }
  void clearReturnPoint() override { inner_->clearReturnPoint(); }
  midp::ReferenceCountedPointer<midp::Node> loadSceneNode(int32_t resourceId) override { return inner_->loadSceneNode(resourceId); }
  void bindAppearances(midp::Node* tree, int32_t index) override { inner_->bindAppearances(tree, index); }
  void prepareTree(midp::Node* tree) override { inner_->prepareTree(tree); }
  void tintTree(midp::Node* tree, int32_t rgb) override { inner_->tintTree(tree, rgb); }
  void setFogRange(float near, float far) override { inner_->setFogRange(near, far); }
  void setFogColor(int32_t rgb) override { inner_->setFogColor(rgb); }
  void setNightMode(bool night) override { inner_->setNightMode(night); }
  void updatePackTextures(int32_t elapsedMs) override { inner_->updatePackTextures(elapsedMs); }
  void animateTextures(int32_t elapsedMs) override { inner_->animateTextures(elapsedMs); }
  void playTownAnimation(midp::Node* target, int32_t animation, int32_t flags) override { inner_->playTownAnimation(target, animation, flags); }
  void updateTownAnimation(int32_t elapsedMs) override { inner_->updateTownAnimation(elapsedMs); }
  void stopTownAnimation() override { inner_->stopTownAnimation(); }
  void setListener(const float* position, const float* velocity, const float* forward, const float* up) override { inner_->setListener(position, velocity, forward, up); }
  void trackObjectPlaced(int32_t type) override { inner_->trackObjectPlaced(type); }
  void trackFloorBought(int32_t pattern) override { inner_->trackFloorBought(pattern); }
  void trackWallpaperBought(int32_t pattern) override { inner_->trackWallpaperBought(pattern); }

 private:
  // Has to pass before a person index is used on the state's tables.
  bool hasPerson(int32_t person) const;
  // The game scene when it drives this state, else null.
  SceneGame* scene() const;
  // Also the key in scene(): a scene counts only if its simulation is this very object.
  ZibState* state_;
  // The next layer down: the fallback for many answers above and the only source for the forwarded
  // ones.
  WorldServices* inner_;
};
