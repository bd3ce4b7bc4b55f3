#pragma once
// The device-id keychain store. This system keeps nothing in it.
#include <optional>
#include <string>

class QRLNKeyChain {
 public:
  static QRLNKeyChain& getInstance();
  std::optional<std::string> getDeviceId() const { return std::nullopt; }
  bool storeDeviceId(const std::string& /*deviceId*/) { return false; }
};
