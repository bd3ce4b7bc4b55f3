/*
 * Describes the device the program believes it runs on. setupDevice starts from the environment
 * and /proc/meminfo, applies device.json from the home directory and then the caller's KEY=VALUE
 * overrides, so the later source wins, and installs the result. The getters work from a copy given
 * by devCurrent, which builds a system default if nothing was installed. The vendor identifier and
 * the free disk space are worked out when asked for, the first from a file it shares between runs.
 */
#include "host/device/Device.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace host {
namespace {

// config is empty until the first getter or setDeviceConfig fills it, and is never emptied again;
// vendorIdentifier relies on that.
struct DeviceState {
  std::mutex mutex;
  std::optional<DeviceConfig> config;
};

DeviceState& deviceState() {
  static DeviceState s;
  return s;
}

// The casts to unsigned char are needed because isspace is undefined for negative char values. A
// blank string gives an empty one.
std::string devTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// "fr_FR.UTF-8@euro" -> "fr_FR"; "C" and "POSIX" -> "".
std::string devLocaleName(const std::string& raw) {
  // Without a suffix find_first_of gives npos, and substr then takes the whole string.
  std::string s = raw.substr(0, raw.find_first_of(".@"));
  if (s == "C" || s == "POSIX") return "";
  return s;
}

std::string devEnv(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

// The first of LC_ALL, LC_MESSAGES, LANG that is set (non-empty).
std::string devLocaleVariable(const std::map<std::string, std::string>& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = devEnv(env, name);
    if (!v.empty()) return v;
  }
  return "";
}

// LANGUAGE entries come first, in their order, then the locale variable: LANGUAGE=fr:de_DE with
// LANG=fr_FR.UTF-8 gives fr, de-DE, fr-FR.
std::vector<std::string> devLanguagesFromEnv(const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  std::stringstream language(devEnv(env, "LANGUAGE"));
  for (std::string item; std::getline(language, item, ':');) entries.push_back(item);
  entries.push_back(devLocaleVariable(env));
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& e : entries) {
    std::string tag = devLocaleName(devTrim(e));
    std::replace(tag.begin(), tag.end(), '_', '-');
    // Blank entries and the "C" locale come out empty and are dropped; a repeated tag keeps its
    // first, most preferred place.
    if (!tag.empty() && seen.insert(tag).second) out.push_back(tag);
  }
  if (out.empty()) out.push_back("en");
  return out;
}

// The outputs keep the caller's values when the file cannot be opened or lacks the entry.
void devReadMeminfo(uint64_t& total, uint64_t& available) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb) {
    // Reads off the rest of the line, with or without a unit, so that the next key starts cleanly.
    // A MemTotal of 16384 kB becomes 16777216 bytes.
    std::getline(in, unit);
    if (key == "MemTotal:") total = kb * 1024;
    if (key == "MemAvailable:") available = kb * 1024;
  }
}

// Only digits reach strtoull, which would otherwise take "-1" and wrap it to a huge number. On
// failure out is left untouched.
bool devParseUnsigned(const std::string& text, uint64_t& out) {
  std::string t = devTrim(text);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // strtoull sets errno only on error, so an older ERANGE would otherwise be mistaken for an
  // overflow here.
  errno = 0;
  unsigned long long v = std::strtoull(t.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  out = v;
  return true;
}

bool devParsePositive(const std::string& text, double& out) {
  std::string t = devTrim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The end check refuses "320px", and !(v > 0) refuses NaN as well as zero and negatives. The
  // upper limit, which itself passes, also shuts out infinity.
  if (end != t.c_str() + t.size() || !(v > 0) || v > 1e6) return false;
  out = v;
  return true;
}

// 8-4-4-4-12 hexadecimal digits; answers the upper-case form.
std::optional<std::string> devNormalUuid(const std::string& text) {
  std::string t = devTrim(text);
  if (t.size() != 36) return std::nullopt;
  for (size_t i = 0; i < t.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
  }
  return t;
}

// A random (version 4) UUID: the vendor identifier only needs to be unique per home.
std::string devRandomUuid() {
  std::random_device rd;
  // Two draws fill the upper and lower half of the 64-bit seed.
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
  uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    uint64_t v = gen();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // The high half of byte 6 holds the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xFF in both places becomes 0x4F and 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the upper-case form that devNormalUuid accepts when
    // the file is read back.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s;
}

DeviceConfig devCurrent() {
  DeviceState& s = deviceState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.config) return *s.config;
  }
  // Built without the lock, so that reading the environment and /proc does not hold up other
  // threads. Two threads may both get here; the check below keeps whichever configuration was
  // stored first, including one from setDeviceConfig.
  DeviceConfig c = systemDeviceConfig();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.config) s.config = c;
  return *s.config;
}

}  // namespace

// Collects the locale variables that are set and leaves the work to the overload below, which
// takes its locale data from the map alone.
DeviceConfig systemDeviceConfig() {
  std::map<std::string, std::string> env;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name)) env[name] = v;
  return systemDeviceConfig(env);
}

DeviceConfig systemDeviceConfig(const std::map<std::string, std::string>& env) {
  DeviceConfig c;
  c.preferredLanguages = devLanguagesFromEnv(env);
  // LANGUAGE plays no part here: with LANGUAGE=de and LANG=fr_FR.UTF-8 the first preferred
  // language is de, but the identifier is fr_FR.
  std::string locale = devLocaleName(devTrim(devLocaleVariable(env)));
  c.localeIdentifier = locale.empty() ? "en_US" : locale;
  devReadMeminfo(c.physicalMemory, c.userMemory);
  return c;
}

bool applyDeviceOverride(DeviceConfig& config, const std::string& key, const std::string& value,
                         std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "device " + key + "=" + value + ": " + why;
    return false;
  };
  // All changes go to a copy that replaces config only at the end, so a refused value leaves the
  // caller's configuration as it was.
  DeviceConfig c = config;
  if (key == "machine") {
    c.machine = value;
  } else if (key == "name") {
    c.name = value;
  } else if (key == "model") {
    c.model = value;
  } else if (key == "systemName") {
    c.systemName = value;
  } else if (key == "systemVersion") {
    // Only the first character is checked: "6.1" passes, "v6" and an empty value do not.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return fail("not a version");
    c.systemVersion = value;
  } else if (key == "screenWidth") {
    if (!devParsePositive(value, c.screenWidth)) return fail("not a positive number");
  } else if (key == "screenHeight") {
    if (!devParsePositive(value, c.screenHeight)) return fail("not a positive number");
  } else if (key == "screenScale") {
    if (!devParsePositive(value, c.screenScale)) return fail("not a positive number");
  } else if (key == "idiom") {
    std::string v = devTrim(value);
    if (v == "phone" || v == "0")
      c.idiom = DeviceIdiom::Phone;
    else if (v == "tablet" || v == "pad" || v == "1")
      c.idiom = DeviceIdiom::Tablet;
    else
      return fail("expected phone or tablet");
  } else if (key == "preferredLanguages") {
    // The override replaces the list rather than adding to it. Blank items are skipped, so "en,
    // ,fr" gives en and fr.
    c.preferredLanguages.clear();
    std::stringstream in(value);
    for (std::string item; std::getline(in, item, ',');) {
      item = devTrim(item);
      if (!item.empty()) c.preferredLanguages.push_back(item);
    }
  } else if (key == "locale") {
    c.localeIdentifier = devTrim(value);
  } else if (key == "vendorId") {
    std::optional<std::string> uuid = devNormalUuid(value);
    if (!uuid) return fail("not a UUID");
    c.vendorId = *uuid;
  } else if (key == "freeDiskBytes") {
    // There are three outcomes: "system" asks the file system at each query, "unknown" makes
    // freeDiskSpace answer nullopt, and a number is reported as given. "0" therefore means a full
    // disk, not an unknown one.
    std::string v = devTrim(value);
    uint64_t n = 0;
    if (v == "system") {
      c.freeDiskFromSystem = true;
      c.freeDiskBytes.reset();
    } else if (v == "unknown") {
      c.freeDiskFromSystem = false;
      c.freeDiskBytes.reset();
    } else if (devParseUnsigned(v, n)) {
      c.freeDiskFromSystem = false;
      c.freeDiskBytes = n;
    } else {
      return fail("expected a byte count, unknown or system");
    }
  } else if (key == "networkType") {
    const std::string v = devTrim(value);
    if (v != "W" && v != "G" && v != "N" && v != "unreadable") return fail("expected W, G, N or unreadable");
    c.networkType = v;
  } else if (key == "musicPlayer") {
    const std::string v = devTrim(value);
    if (v != "true" && v != "false") return fail("expected true or false");
    c.musicPlayer = v == "true";
  } else if (key == "physicalMemory") {
    if (!devParseUnsigned(value, c.physicalMemory)) return fail("not a byte count");
  } else if (key == "userMemory") {
    if (!devParseUnsigned(value, c.userMemory)) return fail("not a byte count");
  } else {
    return fail("unknown key");
  }
  config = std::move(c);
  return true;
}

// Turns each JSON value into the text form that applyDeviceOverride parses. A bad entry is logged
// and skipped while the others still apply; error ends up with the last failure, and the answer is
// false if there was one.
bool applyDeviceOverrides(DeviceConfig& config, const nlohmann::json& overrides, std::string* error) {
  if (!overrides.is_object()) {
    if (error) *error = "device overrides: not an object";
    return false;
  }
  bool ok = true;
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    const nlohmann::json& v = it.value();
    std::string text;
    if (v.is_string()) {
      text = v.get<std::string>();
    } else if (v.is_boolean()) {
      text = v.get<bool>() ? "true" : "false";
    } else if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float()) {
      // The number's JSON text is passed on: 320.0 becomes "320.0", which a screen size accepts
      // but a byte count refuses.
      text = v.dump();
    } else if (v.is_array() && it.key() == "preferredLanguages") {
      bool strings = true;
      for (const auto& e : v) {
        if (!e.is_string()) strings = false;
        // Joined with commas because applyDeviceOverride splits the list at commas. After the
        // first element that is not a string nothing more is read, since get would throw on it.
        if (strings) text += (text.empty() ? "" : ",") + e.get<std::string>();
      }
      if (!strings) {
        ok = false;
        std::string why = "device " + it.key() + ": the array must hold strings";
        ZLOG_WARN("%s", why.c_str());
        if (error) *error = why;
        continue;
      }
    } else {
      ok = false;
      std::string why = "device " + it.key() + ": unsupported value " + v.dump();
      ZLOG_WARN("%s", why.c_str());
      if (error) *error = why;
      continue;
    }
    std::string why;
    if (!applyDeviceOverride(config, it.key(), text, &why)) {
      ok = false;
      ZLOG_WARN("%s", why.c_str());
      if (error) *error = why;
    }
  }
  return ok;
}

bool applyDeviceOverrideText(DeviceConfig& config, const std::string& keyEqualsValue, std::string* error) {
  // Splits at the first equals sign, so "name=a=b" sets name to "a=b". The value may be empty, the
  // key may not.
  size_t eq = keyEqualsValue.find('=');
  if (eq == std::string::npos || eq == 0) {
    if (error) *error = "device override \"" + keyEqualsValue + "\": expected KEY=VALUE";
    return false;
  }
  return applyDeviceOverride(config, keyEqualsValue.substr(0, eq), keyEqualsValue.substr(eq + 1), error);
}

// Problems in device.json are only logged; the answer turns false solely for a bad entry in the
// argument list. The configuration is installed either way, with the entries that were good.
bool setupDevice(const std::vector<std::string>& keyEqualsValueOverrides) {
  DeviceConfig c = systemDeviceConfig();
  bool ok = true;
  const std::string file = joinPath(homeDirectory(), "device.json");
  if (std::optional<std::string> text = readWholeFile(file)) {
    // The last argument turns off exceptions: bad text gives a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      ZLOG_WARN("device: %s is not a JSON object; ignored", file.c_str());
    } else if (!applyDeviceOverrides(c, j)) {
      ZLOG_WARN("device: %s holds bad entries; the others apply", file.c_str());
    }
  }
  for (const std::string& o : keyEqualsValueOverrides) {
    std::string why;
    if (!applyDeviceOverrideText(c, o, &why)) {
      ZLOG_ERROR("%s", why.c_str());
      ok = false;
    }
  }
  setDeviceConfig(c);
  return ok;
}

DeviceConfig deviceConfig() { return devCurrent(); }

void setDeviceConfig(const DeviceConfig& config) {
  {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().config = config;
  }
  // Done after the lock is released, so the state's mutex is not held while the bundle code runs.
  setBundleLanguages(config.preferredLanguages);
}

// Saves the current configuration before replacing it. Nested scopes must end in reverse order,
// and a configuration set in between is overwritten when the scope ends.
ScopedDeviceConfig::ScopedDeviceConfig(const DeviceConfig& config) : previous_(deviceConfig()) {
  setDeviceConfig(config);
}
ScopedDeviceConfig::~ScopedDeviceConfig() { setDeviceConfig(previous_); }

std::string machineName() { return devCurrent().machine; }
std::string systemVersion() { return devCurrent().systemVersion; }

int systemMajorVersion() {
  std::string v = systemVersion();
  int major = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    // Checked before multiplying, so major stays below about a million and cannot overflow,
    // however long the digits run. "12.4" gives 12 and an empty version gives 0.
    if (major > 100000) break;
    major = major * 10 + (c - '0');
  }
  return major;
}

DeviceIdiom deviceIdiom() { return devCurrent().idiom; }
double screenWidthPoints() { return devCurrent().screenWidth; }
double screenHeightPoints() { return devCurrent().screenHeight; }
double screenScale() { return devCurrent().screenScale; }
std::vector<std::string> preferredLanguages() { return devCurrent().preferredLanguages; }
std::string localeIdentifier() { return devCurrent().localeIdentifier; }

std::string localeLanguageCode() {
  std::string id = localeIdentifier();
  // "zh_Hans_CN" gives "zh"; an identifier without a separator is returned whole.
  return id.substr(0, id.find_first_of("_-"));
}

std::string localeCountryCode() {
  std::string id = localeIdentifier();
  size_t sep = id.find_first_of("_-");
  if (sep == std::string::npos) return "";
  std::string rest = id.substr(sep + 1);
  // "zh_Hans_CN": the region is the last part that is two letters or three digits.
  size_t last = rest.find_last_of("_-");
  return last == std::string::npos ? rest : rest.substr(last + 1);
}

std::string vendorIdentifier() {
  DeviceState& s = deviceState();
  // Called for its effect: it makes sure s.config is filled before it is dereferenced below. It
  // must come before the lock, because it takes the same non-recursive mutex.
  devCurrent();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A configured identifier wins, and the file is then neither read nor written.
  if (!s.config->vendorId.empty()) return s.config->vendorId;
  const std::string file = joinPath(homeDirectory(), "vendor-id");
  std::optional<std::string> stored;
  // Text that is not a UUID counts as missing and gets replaced. The lock is held from the read to
  // the write, so two threads asking first cannot make different identifiers.
  if (std::optional<std::string> text = readWholeFile(file)) stored = devNormalUuid(*text);
  if (!stored) {
    stored = devRandomUuid();
    if (!writeFileReplacing(file, *stored + "\n"))
      ZLOG_WARN("device: the vendor identifier could not be stored in %s", file.c_str());
  }
  // Remembered even if the write failed, so the answer stays the same while this configuration is
  // installed.
  s.config->vendorId = *stored;
  return *stored;
}

std::optional<uint64_t> freeDiskSpace() {
  DeviceConfig c = devCurrent();
  if (!c.freeDiskFromSystem) return c.freeDiskBytes;
  struct statvfs st {};
  if (::statvfs(homeDirectory().c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are widened
  // first: 2000000 blocks of 4096 bytes are 8192000000, more than 32 bits hold.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

uint64_t physicalMemory() { return devCurrent().physicalMemory; }
uint64_t userMemory() { return devCurrent().userMemory; }

}  // namespace host
