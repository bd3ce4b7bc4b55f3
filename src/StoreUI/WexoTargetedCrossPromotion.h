#pragma once
// The cross-promotion component, made and set up once.
class WexoTargetedCrossPromotion {
 public:
  static WexoTargetedCrossPromotion& getComponent();
  static bool exists();
  static void destroyComponent();

 private:
  WexoTargetedCrossPromotion() = default;
};
