/*
 * Answers the advertising identity from an optional override and fills in a generated UUID where
 * none is given, with both kept in one state behind a mutex.
 */
#include "host/device/Advertising.h"

#include <mutex>

#include "host/device/DeviceNetwork.h"

namespace host::device {
namespace {
struct AdvertisingState {
  std::mutex lock;
  std::optional<AdvertisingIdentity> override;
  std::string madeUuid;
};
AdvertisingState& advertisingState() {
  static AdvertisingState state;
  return state;
}
}  // namespace

AdvertisingIdentity advertisingIdentity() {
  AdvertisingState& s = advertisingState();
  std::lock_guard<std::mutex> hold(s.lock);
  AdvertisingIdentity identity = s.override.value_or(AdvertisingIdentity{});
  if (identity.uuid.empty()) {
    // The generated UUID is stored apart from the override, so setting or clearing an override
    // leaves it unchanged.
    if (s.madeUuid.empty()) s.madeUuid = newUuidString();
    identity.uuid = s.madeUuid;
  }
  return identity;
}

void setAdvertisingIdentityOverride(std::optional<AdvertisingIdentity> identity) {
  AdvertisingState& s = advertisingState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.override = std::move(identity);
}

}  // namespace host::device
