#pragma once
// Network facts of the device: the cellular carrier, the network type, the hardware
// address of a network interface, and new UUIDs. Each can be overridden (tests pose as
// any device); without overrides they come from this machine, which has no carrier.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host::device {

struct CarrierInfo {
  std::optional<std::string> mobileCountryCode;
  std::optional<std::string> mobileNetworkCode;
  std::optional<std::string> carrierName;
};

// The subscriber's cellular provider; all missing on this machine.
CarrierInfo carrierInfo();
void setCarrierInfoOverride(std::optional<CarrierInfo> info);

// "W" (Wi-Fi or wired), "G" (cellular) or "N" (none): a machine with a non-loopback
// interface that is up counts as "W".
std::string networkType();
void setNetworkTypeOverride(std::optional<std::string> type);

// The 6-byte hardware address the platform gives for an interface name: here one
// address for every name, made from the installation's vendor identifier (a locally
// administered unicast address), never one of this machine's interfaces.
std::optional<std::array<uint8_t, 6>> hardwareAddress(const std::string& name);
// An override answers for every name; nullopt in it means "no such interface".
void setHardwareAddressOverride(std::optional<std::optional<std::array<uint8_t, 6>>> address);

// A new random (version 4) UUID in upper-case 8-4-4-4-12 text.
std::string newUuidString();
// Tests fix the generated UUIDs; an empty function restores the random ones.
void setUuidGenerator(std::function<std::string()> generator);

// Clears every override above.
void resetDeviceNetworkOverrides();

}  // namespace host::device
