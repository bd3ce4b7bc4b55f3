#pragma once
// The reachability flags the platform reports for an address (the gallery asks for
// 0.0.0.0, the default route): derived from the device's network type, "W" reachable,
// "G" reachable over a transient (cellular) connection, "N" none. A test can make the
// flags unreadable.
#include <cstdint>
#include <optional>

namespace host::device {

inline constexpr uint32_t kReachabilityFlagTransientConnection = 1u << 0;
inline constexpr uint32_t kReachabilityFlagReachable = 1u << 1;
inline constexpr uint32_t kReachabilityFlagIsDirect = 1u << 17;

// nullopt when the flags cannot be read.
std::optional<uint32_t> reachabilityFlagsForDefaultRoute();
void setReachabilityUnreadable(bool unreadable);

}  // namespace host::device
