// The home's own files, which a person may edit by hand: the first byte picks the file and
// the rest is its text. 0: "device.json" (the device's settings over this machine's), 1: the
// simulated payment service's "state.json", whose state written back must read back the
// same, 2: "AddressBook.json" (the device's contacts), whose people must all be listed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "host/addressbook/AddressBook.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/UserDefaults.h"
#include "host/storekit/SimulatedStore.h"

namespace {

// A home of its own for the run, removed when the process ends.
struct ScratchHome {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zibs-fuzz-homefiles-" + std::to_string(::getpid()));
  ScratchHome() {
    std::filesystem::create_directories(path);
    host::setDirectoryRoots({path.string(), path.string()});
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& scratchHome() {
  static const ScratchHome home;
  return home.path;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void storeState(const std::string& text) {
  const std::filesystem::path path = scratchHome() / "state.json";
  writeText(path, text);
  auto& store = host::storekit::SimulatedStore::shared();
  store.resetForTesting();
  if (store.loadState(path.string())) {
    const nlohmann::json first = store.stateJson();
    if (!store.saveState()) __builtin_trap();
    store.resetForTesting();
    if (!store.loadState(path.string()) || store.stateJson() != first) __builtin_trap();
  }
  store.resetForTesting();
}

void addressBook(const std::string& text) {
  writeText(scratchHome() / "AddressBook.json", text);
  namespace ab = host::addressbook;
  ab::resetForTesting();
  if (ab::loadFromHome()) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    size_t people = 0;
    for (const auto& entry : doc) people += entry.is_object() ? 1 : 0;
    auto book = ab::AddressBook::create();
    if (book && book->copyArrayOfAllPeople().size() != people) __builtin_trap();
  }
  ab::resetForTesting();
}

void deviceSettings(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  host::DeviceConfig config = host::systemDeviceConfig();
  if (!j.is_discarded() && j.is_object()) host::applyDeviceOverrides(config, j);
  // The same settings as one command-line override each.
  if (!j.is_discarded() && j.is_object())
    for (const auto& [key, value] : j.items())
      host::applyDeviceOverrideText(config, key + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
  writeText(scratchHome() / "device.json", text);
  const host::ScopedDeviceConfig keep(host::deviceConfig());
  host::setupDevice();
  (void)host::screenWidthPoints();
  (void)host::preferredLanguages();
  (void)host::systemMajorVersion();
}

void userDefaults(const std::string& text) {
  const std::filesystem::path path = scratchHome() / "defaults.json";
  writeText(path, text);
  host::UserDefaults defaults(path.string());
  const nlohmann::json read = defaults.objectForKey("zibs.fuzz");
  defaults.setObject("zibs.fuzz", nlohmann::json::array({read, 1}));
  if (!defaults.synchronize()) __builtin_trap();
  host::UserDefaults again(path.string());
  if (again.objectForKey("zibs.fuzz") != nlohmann::json::array({read, 1})) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      deviceSettings(text);
      break;
    case 1:
      storeState(text);
      break;
    case 2:
      addressBook(text);
      break;
    default:
      userDefaults(text);
      break;
  }
  return 0;
}
