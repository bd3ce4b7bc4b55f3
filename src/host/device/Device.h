#pragma once
// The device the program poses as: what the phone platform told the system about its
// hardware, system, screen, languages and storage. Every value has a default, and each
// can be overridden, later sources winning:
//   1. defaults (below) and what this machine says (languages from the environment,
//      memory from /proc/meminfo, free disk space from statvfs of the home directory);
//   2. the config file "<home>/device.json": an object of override keys to values
//      (strings or numbers, and for "preferredLanguages" also an array of strings);
//   3. overrides given at start-up (zibs --device KEY=VALUE);
//   4. setDeviceConfig / ScopedDeviceConfig from tests.
//
// Override keys (value forms):
//   machine             text, the sysctl "hw.machine" name                 default "x86_64"
//   name                text, the user's name for the device               default "zibs"
//   model               text                                               default "iPhone"
//   systemName          text                                               default "iOS"
//   systemVersion       text "major.minor[.patch]"                         default "12.0"
//   screenWidth         points, the portrait (shorter) side                default 320
//   screenHeight        points, the portrait (longer) side                 default 568
//   screenScale         pixels per point                                   default 2
//   idiom               "phone" or "tablet" (also 0 or 1)                  default phone
//   preferredLanguages  comma-separated text or array, e.g. "fr-FR,en"     default from env
//   locale              locale identifier, e.g. "fr_FR"                     default from env
//   vendorId            UUID text                                          default see below
//   freeDiskBytes       a byte count, "unknown", or "system" (statvfs)      default system
//   physicalMemory      bytes (hw.physmem)                                 default MemTotal
//   userMemory          bytes (hw.usermem)                                 default MemAvailable
//   networkType         "W" Wi-Fi, "G" cellular, "N" none, or "unreadable" (reachability
//                       flags cannot be read; the type reads "N")           default this machine's
//
// Languages from the environment: the entries of LANGUAGE (colon-separated) in order,
// then the first set of LC_ALL, LC_MESSAGES, LANG. Each entry loses its ".codeset" and
// "@modifier" parts, "_" becomes "-" ("fr_FR.UTF-8" -> "fr-FR"); "C", "POSIX" and empty
// entries are skipped and duplicates dropped. Nothing left gives {"en"}.
// Locale from the environment: the first set of LC_ALL, LC_MESSAGES, LANG without codeset
// and modifier ("fr_FR"); "C", "POSIX" or nothing gives "en_US".
//
// The vendor identifier is a random UUID in upper-case text (36 characters, 8-4-4-4-12),
// made on first use and kept in "<home>/vendor-id", so it stays the same across runs
// with the same home.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class DeviceIdiom { Phone = 0, Tablet = 1 };

struct DeviceConfig {
  std::string machine = "x86_64";
  std::string name = "zibs";
  std::string model = "iPhone";
  std::string systemName = "iOS";
  std::string systemVersion = "12.0";
  double screenWidth = 320;   // points, portrait
  double screenHeight = 568;  // points, portrait
  double screenScale = 2;
  DeviceIdiom idiom = DeviceIdiom::Phone;
  std::vector<std::string> preferredLanguages{"en"};
  std::string localeIdentifier = "en_US";
  std::string vendorId;  // empty: made and stored on first vendorIdentifier()
  // Free disk space: from statvfs of the home directory when freeDiskFromSystem, else
  // freeDiskBytes (nullopt: unknown).
  bool freeDiskFromSystem = true;
  std::optional<uint64_t> freeDiskBytes;
  uint64_t physicalMemory = 0;
  uint64_t userMemory = 0;
  std::string networkType;  // "" : this machine's
  // Whether the system music player exists (the music picker's presence); absent unless set.
  bool musicPlayer = false;
};

// Defaults plus what this machine says (step 1 above), with the given environment.
DeviceConfig systemDeviceConfig();
DeviceConfig systemDeviceConfig(const std::map<std::string, std::string>& env);

// Applies one override key. Answers false (config unchanged) for an unknown key or a
// value of the wrong form, with the reason in error.
bool applyDeviceOverride(DeviceConfig& config, const std::string& key, const std::string& value,
                         std::string* error = nullptr);
// Applies an object of overrides (the device.json form). Bad keys are logged and skipped;
// answers false when any was bad or json is not an object.
bool applyDeviceOverrides(DeviceConfig& config, const nlohmann::json& overrides,
                          std::string* error = nullptr);
// Splits "KEY=VALUE" and applies it.
bool applyDeviceOverrideText(DeviceConfig& config, const std::string& keyEqualsValue,
                             std::string* error = nullptr);

// Start-up: builds the configuration from steps 1-3 (reading "<home>/device.json" of the
// installed directory roots), installs it, and gives the bundle lookup its languages.
// Answers false when an override was bad (the good ones still apply).
bool setupDevice(const std::vector<std::string>& keyEqualsValueOverrides = {});

// The installed configuration (a copy). Before setupDevice: systemDeviceConfig().
DeviceConfig deviceConfig();
// Installs a configuration (tests pose as any device with it).
void setDeviceConfig(const DeviceConfig& config);

// Installs a configuration for a scope and restores the previous one after.
class ScopedDeviceConfig {
 public:
  explicit ScopedDeviceConfig(const DeviceConfig& config);
  ~ScopedDeviceConfig();
  ScopedDeviceConfig(const ScopedDeviceConfig&) = delete;
  ScopedDeviceConfig& operator=(const ScopedDeviceConfig&) = delete;

 private:
  DeviceConfig previous_;
};

// Queries on the installed configuration.
std::string machineName();
std::string systemVersion();
// The integer before the first "." of the system version (12 for "12.0"); the whole
// text's integer value when there is no ".", 0 when it does not start with a digit.
int systemMajorVersion();
DeviceIdiom deviceIdiom();
double screenWidthPoints();
double screenHeightPoints();
double screenScale();
// The user's languages, most wanted first (e.g. {"fr-FR", "en"}); may be empty when a
// test sets it so.
std::vector<std::string> preferredLanguages();
// The current locale's identifier ("fr_FR") and its language code ("fr"; "" when none).
std::string localeIdentifier();
std::string localeLanguageCode();
std::string localeCountryCode();  // "FR"; "" when none
// The vendor identifier (see above); made and stored on first use when not configured.
std::string vendorIdentifier();
// Free bytes for the user on the home directory's file system; nullopt when unknown.
std::optional<uint64_t> freeDiskSpace();
uint64_t physicalMemory();
uint64_t userMemory();

}  // namespace host
