#pragma once
// The cross-promotion component, made and set up once.
#include <map>
#include <string>

class WexoTargetedCrossPromotion {
 public:
  static WexoTargetedCrossPromotion& getComponent();
  static bool exists();
  static void destroyComponent();
  // Sets a targeting tag (0 "SP": the player has bought in the store) to a value.
  void updateTag(int tag, const std::string& value);
  std::string tagValue(int tag) const;

 private:
  WexoTargetedCrossPromotion() = default;
  std::map<int, std::string> tags_;
};
