#pragma once
// The advertising identifier the platform gives applications: whether its class exists on
// the system, its UUID and the user's tracking flag. By default the class exists, the
// UUID is made on first use and kept for the process, and tracking is allowed.
#include <optional>
#include <string>

namespace host::device {

struct AdvertisingIdentity {
  bool classPresent = true;
  std::string uuid;  // empty: made on first use
  bool trackingEnabled = true;
};

AdvertisingIdentity advertisingIdentity();
// Tests and device configurations pose as other systems; nullopt restores the default.
void setAdvertisingIdentityOverride(std::optional<AdvertisingIdentity> identity);

}  // namespace host::device
