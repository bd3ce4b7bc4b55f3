/*
 * Holds one set of tags in memory for the whole process and mirrors it to the user defaults as
 * JSON text. The first getComponent call creates the object and runs setup, which loads the stored
 * text or, when there is none, writes the starting tags. Each accepted updateTag saves at once.
 * While tags_ is not an object, updates are ignored and the flag and tag values come back empty.
 */
#include "StoreUI/WexoTargetedCrossPromotion.h"

#include <memory>

#include "host/foundation/UserDefaults.h"

namespace {
// Empty until getComponent fills it and again after releaseComponent, so a reference from
// getComponent must not be kept across a release.
std::unique_ptr<WexoTargetedCrossPromotion>& crossPromotionSlot() {
  static std::unique_ptr<WexoTargetedCrossPromotion> slot;
  return slot;
}
}  // namespace

WexoTargetedCrossPromotion& WexoTargetedCrossPromotion::getComponent() {
  if (!crossPromotionSlot()) {
    crossPromotionSlot().reset(new WexoTargetedCrossPromotion());
    crossPromotionSlot()->setup();
  }
  return *crossPromotionSlot();
}

bool WexoTargetedCrossPromotion::exists() { return crossPromotionSlot() != nullptr; }
void WexoTargetedCrossPromotion::releaseComponent() { crossPromotionSlot().reset(); }

void WexoTargetedCrossPromotion::setup() {
  const std::string stored = host::UserDefaults::standard().stringForKey(kDefaultsKey);
  if (!stored.empty()) {
    // A stored text that is not an object leaves the component without tags; the entry is
    // not rewritten, so a later version's form is not lost.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(stored, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which this test rejects
    // too.
    if (parsed.is_object()) tags_ = std::move(parsed);
    return;
  }
  tags_ = nlohmann::ordered_json::object();
  tags_["SP"] = "N";
  tags_["OM"] = "N";
  tags_["FB"] = "N";
  save();
}

void WexoTargetedCrossPromotion::save() {
  host::UserDefaults& defaults = host::UserDefaults::standard();
  defaults.setObject(kDefaultsKey, tags_.is_object() ? tags_.dump() : std::string("{}"));
  defaults.synchronize();
}

std::optional<std::string> WexoTargetedCrossPromotion::getTagName(int index) {
  switch (index) {
    case 0:
      return "SP";
    case 1:
      return "OM";
    case 2:
      return "FB";
    default:
      return std::nullopt;
  }
}

void WexoTargetedCrossPromotion::updateTag(int index, const std::string& value) {
  const auto name = getTagName(index);
  if (!name || !tags_.is_object()) return;
  tags_[*name] = value;
  save();
}

std::string WexoTargetedCrossPromotion::getTargetingFlag() const {
  std::string flag;
  if (!tags_.is_object()) return flag;
  // The starting tags give SP="N"&OM="N"&FB="N", once the last "&" is dropped.
  for (const auto& [name, value] : tags_.items())
    flag += name + "=\"" + (value.is_string() ? value.get<std::string>() : value.dump()) + "\"&";
  if (!flag.empty()) flag.pop_back();
  return flag;
}

std::string WexoTargetedCrossPromotion::tagValue(int index) const {
  const auto name = getTagName(index);
  // On a const object operator[] needs an existing key, so contains must be tested first.
  if (!name || !tags_.is_object() || !tags_.contains(*name) || !tags_[*name].is_string()) return std::string();
  return tags_[*name].get<std::string>();
}
