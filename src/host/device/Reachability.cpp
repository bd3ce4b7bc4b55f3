/*
 * Turns the network type into reachability flags, with an atomic switch that tests use to make
 * them unreadable.
 */
#include "host/device/Reachability.h"

#include <atomic>

#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"

namespace host::device {
namespace {
std::atomic<bool>& reachabilityUnreadable() {
  static std::atomic<bool> unreadable{false};
  return unreadable;
}
}  // namespace

std::optional<uint32_t> reachabilityFlagsForDefaultRoute() {
  // Must come before networkType(), which reads "unreadable" as "N" and would give 0, meaning no
  // connection, instead of nullopt.
  if (reachabilityUnreadable() || deviceConfig().networkType == "unreadable") return std::nullopt;
  const std::string type = networkType();
  // Gives 0x20002 for "W"; "G" gives 3.
  if (type == "W") return kReachabilityFlagReachable | kReachabilityFlagIsDirect;
  if (type == "G") return kReachabilityFlagReachable | kReachabilityFlagTransientConnection;
  return 0u;
}

void setReachabilityUnreadable(bool unreadable) { reachabilityUnreadable() = unreadable; }

}  // namespace host::device
