/*
 * Turns the host's machine name into a model code, and that code with the system's major version
 * into a capability mask. Both steps are first-match scans of constant tables, and what matches
 * nothing gives kModelUnknown or an empty mask.
 */
#include "platform/UIDeviceHardware.h"

#include <string_view>

#include "host/device/Device.h"

namespace UIDeviceHardware {
namespace {

struct ModelRule {
  bool prefix;  // starts with, else equals
  const char* name;
  int32_t code;
};

// Tested in this order: the exact names first, then the families.
constexpr ModelRule kModelRules[] = {
    {false, "iPhone1,1", 1}, {false, "iPhone1,2", 3}, {false, "iPhone2,1", 5}, {false, "iPhone3,1", 7},
    {false, "i386", 10},     {false, "iPod1,1", 2},   {false, "iPod2,1", 4},   {true, "iPod3,1", 6},
    {true, "iPhone", 8},     {true, "iPod", 9},
};

struct CapabilityRow {
  int32_t code;
  int32_t beforeSystem4;
  int32_t fromSystem4;
};

constexpr CapabilityRow kCapabilities[] = {
    {1, 126, 126}, {2, 0, 0},     {3, 127, 127}, {4, 18, 146}, {5, 127, 383},
    {6, 0, 0},     {7, 127, 255}, {8, 126, 254}, {9, 0, 128},
};

}  // namespace

std::string platform() { return host::machineName(); }

int32_t platformTypeFor(const std::string& machine) {
  std::string_view m(machine);
  for (const ModelRule& rule : kModelRules) {
    std::string_view name(rule.name);
    if (rule.prefix ? m.substr(0, name.size()) == name : m == name) return rule.code;
  }
  return kModelUnknown;
}

int32_t platformCapabilitiesFor(int32_t platformType, int32_t systemMajorVersion) {
  // Code 5 gives 127 before system 4 and 383 from it on, which adds kCapabilityMultisample4. Codes
  // 0 and 10 have no row.
  for (const CapabilityRow& row : kCapabilities)
    if (row.code == platformType) return systemMajorVersion < 4 ? row.beforeSystem4 : row.fromSystem4;
  return 0;
}

int32_t platformType() { return platformTypeFor(platform()); }

int32_t platformCapabilities() { return platformCapabilitiesFor(platformType(), host::systemMajorVersion()); }

}  // namespace UIDeviceHardware
