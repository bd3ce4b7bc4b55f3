/*
 * Gives the runtime its wall-clock time, its named properties and two debug output functions.
 * Time, languages and property values come from the host layer, and getProperty turns the host's
 * UTF-8 into new Strings.
 */
#include "runtime/System.h"

#include <cstdarg>
#include <cstdio>

#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/InfoPlist.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

int64_t System::currentTimeMillis() {
  // Seconds and microseconds of the time of day, each truncated to whole milliseconds.
  int64_t ns = host::clock().wallNs();
  // 1234567890 ns gives 1 second and 234567 microseconds, so the result is 1234.
  int64_t seconds = ns / 1000000000;
  int64_t micros = (ns % 1000000000) / 1000;
  return seconds * 1000 + micros / 1000;
}

String* System::getProperty(String* key) {
  ReferenceCountedPointer<String> hold(key);
  if (!key) return nullptr;
  if (key->equals("microedition.locale")) {
    std::vector<std::string> languages = host::preferredLanguages();
    // The first preferred language wins, then the locale's language code, then an empty text, so
    // this key never yields null.
    if (!languages.empty() && !languages.front().empty()) return String::fromUtf8(languages.front());
    std::string code = host::localeLanguageCode();
    if (!code.empty()) return String::fromUtf8(code);
    return new String("");
  }
  std::optional<std::string> value = host::infoPlistString(key->toUtf8());
  // Null means the property does not exist, which differs from a String with an empty value.
  if (!value) return nullptr;
  return String::fromUtf8(*value);
}

void DebugPrint(const char* text) {
  std::fputs(text ? text : "(null)", stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void DebugPrintf(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  // va_end must follow the use of args in the same function.
  va_end(args);
  std::fputc('\n', stderr);
}

}  // namespace midp
