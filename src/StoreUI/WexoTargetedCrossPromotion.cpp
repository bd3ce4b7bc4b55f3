#include "StoreUI/WexoTargetedCrossPromotion.h"

#include <memory>

namespace {
std::unique_ptr<WexoTargetedCrossPromotion>& crossPromotionSlot() {
  static std::unique_ptr<WexoTargetedCrossPromotion> slot;
  return slot;
}
}  // namespace

WexoTargetedCrossPromotion& WexoTargetedCrossPromotion::getComponent() {
  if (!crossPromotionSlot()) crossPromotionSlot().reset(new WexoTargetedCrossPromotion());
  return *crossPromotionSlot();
}

bool WexoTargetedCrossPromotion::exists() { return crossPromotionSlot() != nullptr; }
void WexoTargetedCrossPromotion::destroyComponent() { crossPromotionSlot().reset(); }
