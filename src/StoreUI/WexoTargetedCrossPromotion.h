#pragma once
// The targeted cross-promotion component: three yes/no facts about the player ("SP" has
// paid for an item, "OM" signed in to a network account, "FB" connected the social network), each
// "Y" or "N", kept as JSON text in the user defaults so they last across runs.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class WexoTargetedCrossPromotion {
 public:
  static constexpr const char* kDefaultsKey = "WexoTargetedCrossPromotion";

  // Made and set up on first call; later calls give the same component.
  static WexoTargetedCrossPromotion& getComponent();
  static bool exists();
  static void releaseComponent();

  // The tag named by getTagName(index) takes the value, then the tags are saved. An index
  // that names no tag changes nothing.
  void updateTag(int index, const std::string& value);
  // The tags in their stored order; null when the stored text was not a JSON object.
  const nlohmann::ordered_json& getTargetingTags() const { return tags_; }
  // name="value" pairs joined by "&" in the tags' order; "" without tags.
  std::string getTargetingFlag() const;
  static std::optional<std::string> getTagName(int index);
  // The value of the tag with that index; "" when unset.
  std::string tagValue(int index) const;

 private:
  WexoTargetedCrossPromotion() = default;
  void setup();
  void save();
  nlohmann::ordered_json tags_;
};
