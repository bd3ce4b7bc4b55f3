#pragma once
// The device model behind the machine name ("hw.machine") and what that model can do:
// the model code and capability mask that the runtime platform keeps.
#include <cstdint>
#include <string>

namespace UIDeviceHardware {

// Device model codes.
constexpr int32_t kModelUnknown = 0;     // anything not below, pads included
constexpr int32_t kModelLoopThread = 3;  // the model whose game loop runs on its own thread

// Capability bits that the program reads: the OpenGL ES device's two multisampling flags.
constexpr int32_t kCapabilityMultisample2 = 0x80;
constexpr int32_t kCapabilityMultisample4 = 0x100;

// The machine name of this device.
std::string platform();
// The model code of a machine name, by the rules in order (first match wins).
int32_t platformTypeFor(const std::string& machine);
// The capability mask of a model code on a system of the given major version.
int32_t platformCapabilitiesFor(int32_t platformType, int32_t systemMajorVersion);
// The two for this device.
int32_t platformType();
int32_t platformCapabilities();

}  // namespace UIDeviceHardware
