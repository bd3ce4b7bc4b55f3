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

void WexoTargetedCrossPromotion::updateTag(int tag, const std::string& value) { tags_[tag] = value; }

std::string WexoTargetedCrossPromotion::tagValue(int tag) const {
  auto it = tags_.find(tag);
  return it == tags_.end() ? std::string() : it->second;
}
