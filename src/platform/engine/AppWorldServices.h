#pragma once
// The application's answers to the town's questions (WorldServices): the content packs
// of the user's pack handler and the bundle's resource names. The simulation's and the
// game scene's answers are added here as those parts provide them; until then they keep
// the neutral answers of the base.
#include "game/world/WorldServices.h"

namespace midp {
class DLCHandler;
}

class AppWorldServices : public WorldServices {
 public:
  // The one instance, installed by the engine with ZibWorld::setServices.
  static AppWorldServices* getInstance();
  // Answers from the given pack handler (null: the user's handler).
  explicit AppWorldServices(midp::DLCHandler* packs = nullptr) : packs_(packs) {}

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

 private:
  midp::DLCHandler* packs() const;
  midp::DLCHandler* packs_;
};
