#pragma once
// The application's answers to the town's questions (WorldServices): the content packs
// of the user's pack handler and the bundle's resource names. The simulation's and the
// game scene's answers are added here as those parts provide them; until then they keep
// the neutral answers of the base.
#include <memory>

#include "game/world/WorldServices.h"

namespace midp {
class AnimPlayer3D;
class DLCHandler;
class ModelManager;
class ResourceLoader;
}

class AppWorldServices : public WorldServices {
 public:
  // The one instance, installed by the engine with ZibWorld::setServices.
  static AppWorldServices* getInstance();
  // Answers from the given pack handler (null: the user's handler).
  explicit AppWorldServices(midp::DLCHandler* packs = nullptr);
  ~AppWorldServices() override;
  // The model manager and resource loader the map is built with (null: the game's own).
  void setModelManager(midp::ModelManager* models) { models_ = models; }
  void setResourceLoader(midp::ResourceLoader* loader) { loader_ = loader; }

  int32_t getPackObjectCount() override;
  const ObjectDef* getPackObjectDef(int32_t n) override;
  int32_t getPackItemCount() override;
  const ItemDef* getPackItemDef(int32_t n) override;
  midp::String* getPackName(int32_t pack) override;
  // -1 when the item's pack has no vehicle object.
  int32_t getPackCarObjectIndex(int32_t packItem) override;
  midp::String* getPackItemModelPath(int32_t packItem) override;
  int32_t getPackOptionCount(int32_t category) override;
  int32_t getPackVariantCount(int32_t category, int32_t option) override;
  int32_t getPackOptionSellId(int32_t category, int32_t k) override;
  int32_t getPackOptionIndex(int32_t category, int32_t k) override;
  int32_t findPackPosition(int32_t sellId) override;
  int32_t findPackOptionPosition(int32_t category, int32_t sellId, int32_t index) override;
  int32_t getPackOptionNameId(int32_t sellId, int32_t category, int32_t index) override;
  int32_t getPackOptionValue(int32_t sellId, int32_t category, int32_t index) override;
  midp::String* getPackVariantFile(int32_t sellId, int32_t category, int32_t option,
                                   int32_t variant) override;
  midp::String* getPackModelPath(int32_t sellId, bool male) override;

  midp::String* getResourceName(int32_t resourceId) override;

  // The model manager, the resource loader, the sound listener and the application's
  // place and return point.
  midp::Appearance* getSharedAppearance(int32_t slot) override;
  bool computeMeshBounds(midp::Node* mesh, int32_t* bounds6) override;
  midp::ReferenceCountedPointer<midp::Node> loadSceneNode(int32_t resourceId) override;
  void bindAppearances(midp::Node* tree, int32_t index) override;
  void prepareTree(midp::Node* tree) override;
  void tintTree(midp::Node* tree, int32_t rgb) override;
  void setFogRange(float near, float far) override;
  void setFogColor(int32_t rgb) override;
  void setNightMode(bool night) override;
  void updatePackTextures(int32_t elapsedMs) override;
  void animateTextures(int32_t elapsedMs) override;
  void playTownAnimation(midp::Node* target, int32_t animation, int32_t flags) override;
  void updateTownAnimation(int32_t elapsedMs) override;
  void stopTownAnimation() override;
  void setListener(const float* position, const float* velocity, const float* forward, const float* up) override;
  int32_t getAppCurrentHouse() override;
  int32_t getOutdoorLocation() override;
  void getReturnPoint(int32_t* xyTargetXYId) override;
  void clearReturnPoint() override;
  int32_t randomPercent() override;

  // The home's purchases go to the game event tracker.
  void trackObjectPlaced(int32_t type) override;
  void trackFloorBought(int32_t pattern) override;
  void trackWallpaperBought(int32_t pattern) override;

 private:
  midp::DLCHandler* packs() const;
  midp::ModelManager* models() const;
  midp::ResourceLoader* loader();
  midp::DLCHandler* packs_;
  midp::ModelManager* models_ = nullptr;
  midp::ResourceLoader* loader_ = nullptr;
  std::unique_ptr<midp::ResourceLoader> ownLoader_;
  midp::ReferenceCountedPointer<midp::AnimPlayer3D> townAnimation_;
};
