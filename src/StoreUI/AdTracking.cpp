#include "StoreUI/AdTracking.h"

#include <algorithm>
#include <memory>

#include "host/foundation/Values.h"

namespace {
std::unique_ptr<AdTracking>& adTrackingSlot() {
  static std::unique_ptr<AdTracking> slot;
  return slot;
}
}  // namespace

AdTracking& AdTracking::sharedInstance() {
  if (!adTrackingSlot()) adTrackingSlot() = std::make_unique<AdTracking>();
  return *adTrackingSlot();
}

bool AdTracking::hasInstance() { return adTrackingSlot() != nullptr; }

void AdTracking::destroyInstance() { adTrackingSlot().reset(); }

std::string AdTracking::prepareEventsData() const { return nlohmann::json{{"events", events_}}.dump(); }

void AdTracking::setDisabledEvents(bool allDisabled, const nlohmann::json& eventTypes) {
  allDisabled_ = allDisabled;
  disabledTypes_ = eventTypes.is_array() ? eventTypes : nlohmann::json::array();
  auto disabled = [&](const nlohmann::json& event) {
    if (allDisabled_) return true;
    const int type =
        host::intValue(event.is_object() && event.contains("eventType") ? event["eventType"] : nullptr);
    for (const auto& t : disabledTypes_)
      if (host::intValue(t) == type) return true;
    return false;
  };
  events_.erase(std::remove_if(events_.begin(), events_.end(), disabled), events_.end());
}
