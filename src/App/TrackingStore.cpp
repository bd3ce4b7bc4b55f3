// The tracking events on their way to the tracking service: the database of events
// spilled from memory, the batch that one post carries, and the post's body.
#include <deque>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/TrackingStore.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "online/social/IdentityModule.h"

namespace {

constexpr size_t kTrackingCapacity = 10000;

struct TrackingValues {
  // Kept in the order the post takes them: session, then step, then insertion.
  std::deque<nlohmann::json> rows;
  int eventBatchLimit = 100;
};

TrackingValues& trackingValues() {
  static TrackingValues v;
  return v;
}

}  // namespace

void CoreController::InsertEvents(const std::vector<nlohmann::json>& events) {
  auto& rows = trackingValues().rows;
  QRLNLog("Events in DB Store: " + std::to_string(rows.size()));
  for (const auto& e : events) {
    if (rows.size() >= kTrackingCapacity) break;
    rows.push_back(e);
  }
}

int CoreController::GetCount() const { return static_cast<int>(trackingValues().rows.size()); }

std::vector<nlohmann::json> CoreController::SelectEvents(int limit) const {
  QRLNLog("Selecting Events Count '" + std::to_string(limit) + "'");
  const auto& rows = trackingValues().rows;
  const size_t n = std::min(rows.size(), static_cast<size_t>(std::max(limit, 0)));
  return std::vector<nlohmann::json>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n));
}

void CoreController::DeleteEvents(int count) {
  auto& rows = trackingValues().rows;
  const size_t n = std::min(rows.size(), static_cast<size_t>(std::max(count, 0)));
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n));
}

int GetEventBatchLimit() { return trackingValues().eventBatchLimit; }
void SetEventBatchLimit(int limit) { trackingValues().eventBatchLimit = limit; }

void SpillTrackingEvents() {
  CoreUserInfo* info = GetCoreUserInfo();
  CoreController* controller = GetCoreController();
  if (!info || !controller || !info->m_TrackingData.is_object()) return;
  std::vector<nlohmann::json> held;
  for (const auto& entry : info->m_TrackingData.items()) held.push_back(entry.value());
  controller->InsertEvents(held);
  info->m_TrackingData = nlohmann::json::object();
  info->m_EventsCounter = nlohmann::json::object();
}

std::string BuildTrackingPayload() {
  SpillTrackingEvents();
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json body = {
      {"uid", info && info->m_QZUID ? *info->m_QZUID : std::string()},
      {"sellId", std::to_string(info ? info->m_iAppSellId : 0)},
      {"now_timestamp", host::formatDate(host::nowWallMs(), "yyyyMMdd_HHmmss", true)},
      {"networkAccess", controller ? controller->networkType : std::string()},
      {"buildId", info && info->m_AppVersion ? *info->m_AppVersion : std::string()},
      {"hwId", std::to_string(info ? info->m_iHWID : 0)},
      {"firmwareVer", host::systemVersion()},
      {"sdkVer", kQRLNSdkVersion},
      {"sdkCfg", "DL"},
      {"carrier", controller ? controller->getCarrierName() : std::string()},
      {"deviceId", GetQZDeviceId()},
      {"halvexUser", IdentityModuleGetAuthToken() ? "Y" : "N"}};
  if (controller) {
    const auto events = controller->SelectEvents(GetEventBatchLimit());
    if (!events.empty()) body["events"] = events;
  }
  return body.dump();
}

void ResetTrackingStoreForTesting() { trackingValues() = TrackingValues(); }
