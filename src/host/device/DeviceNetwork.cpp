/*
 * Answers questions about the device's network identity, trying a test override first, then the
 * configuration in Device.h, then this machine. All overrides share one mutex-guarded state. The
 * network type and hardware address let go of that mutex before they ask the configuration or scan
 * interfaces, so the slow work runs unlocked. Reachability.cpp builds its flags on the network
 * type found here, and the reset also clears that file's unreadable switch.
 */
#include "host/device/DeviceNetwork.h"
#include "host/device/Device.h"
#include "host/device/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>
#include <random>

namespace host::device {
namespace {
struct DeviceNetworkOverrides {
  std::mutex mutex;
  std::optional<CarrierInfo> carrier;
  std::optional<std::string> networkType;
  // Two layers: the outer one says whether an override is set, the inner one is its answer, where
  // nullopt means no such interface.
  std::optional<std::optional<std::array<uint8_t, 6>>> hardwareAddress;
  std::function<std::string()> uuid;
};
DeviceNetworkOverrides& deviceNetworkOverrides() {
  static DeviceNetworkOverrides o;
  return o;
}
}  // namespace

CarrierInfo carrierInfo() {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.carrier.value_or(CarrierInfo{});
}

void setCarrierInfoOverride(std::optional<CarrierInfo> info) {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.carrier = std::move(info);
}

std::string networkType() {
  {
    auto& o = deviceNetworkOverrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    // An override is returned as it stands, without the check against W, G and N that the
    // configured value gets below.
    if (o.networkType) return *o.networkType;
  }
  const std::string configured = deviceConfig().networkType;
  if (configured == "W" || configured == "G" || configured == "N") return configured;
  if (configured == "unreadable") return "N";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "N";
  bool up = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // Entries may have a null ifa_addr, so that test must come before sa_family is read.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) up = true;
  }
  freeifaddrs(list);
  return up ? "W" : "N";
}

void setNetworkTypeOverride(std::optional<std::string> type) {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.networkType = std::move(type);
}

std::optional<std::array<uint8_t, 6>> hardwareAddress(const std::string&) {
  {
    auto& o = deviceNetworkOverrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.hardwareAddress) return *o.hardwareAddress;
  }
  // The machine's own link-layer address would identify the computer to every server it
  // reaches; the address is made from the installation's vendor identifier instead.
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // Hashing the vendor identifier keeps the address the same for as long as that identifier lasts;
  // the fixed prefix sets this hash apart from one of the bare identifier.
  for (unsigned char c : "hardware address " + vendorIdentifier()) hash = (hash ^ c) * 1099511628211ull;
  std::array<uint8_t, 6> bytes{};
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(hash >> (8 * i));
  // Clears the two lowest bits, then sets the locally administered one: 0x35 becomes 0x34, then
  // 0x36.
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0xFC) | 0x02);  // locally administered, unicast
  return bytes;
}

void setHardwareAddressOverride(std::optional<std::optional<std::array<uint8_t, 6>>> address) {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.hardwareAddress = std::move(address);
}

std::string newUuidString() {
  {
    auto& o = deviceNetworkOverrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    // The generator runs with the mutex held, so it must not call back into functions here that
    // lock it.
    if (o.uuid) return o.uuid();
  }
  static std::mutex genMutex;
  static std::random_device rd;
  uint8_t b[16];
  {
    std::lock_guard<std::mutex> lock(genMutex);
    for (int i = 0; i < 16; i += 4) {
      uint32_t r = rd();
      for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
  }
  // The high nibble of byte 6 holds version 4 (0xA7 becomes 0x47); the top two bits of byte 8 hold
  // the variant (0xC5 becomes 0x85).
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 dashes and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

void setUuidGenerator(std::function<std::string()> generator) {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.uuid = std::move(generator);
}

void resetDeviceNetworkOverrides() {
  auto& o = deviceNetworkOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.carrier.reset();
  o.networkType.reset();
  o.hardwareAddress.reset();
  o.uuid = nullptr;
  setReachabilityUnreadable(false);
}

}  // namespace host::device
