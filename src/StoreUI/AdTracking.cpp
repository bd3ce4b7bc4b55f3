#include "StoreUI/AdTracking.h"

#include <memory>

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
