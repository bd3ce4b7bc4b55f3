/*
 * Formats wall-clock milliseconds in two ways and measures time windows against the process clock.
 * formatDate expands a small set of numeric tokens through the C library, while the style and
 * pattern functions hand the work to ICU for localized text. The C library and ICU each keep their
 * own default time zone, so setProcessTimeZone changes both to keep the two ways in agreement.
 */
#include "host/foundation/DateFormat.h"

#include <cstdio>
#include <ctime>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>

#include "host/foundation/Clock.h"

namespace host {

int64_t nowWallMs() { return clock().wallMs(); }
double nowSeconds() { return clock().wallSeconds(); }

std::string formatDate(int64_t wallMs, const std::string& pattern, bool utc) {
  int64_t secs = wallMs / 1000;
  int64_t ms = wallMs % 1000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives secs 0 and ms
  // -1, which becomes secs -1 and ms 999, or 23:59:59.999 of the day before in UTC.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (utc)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  std::string out;
  char buf[16];
  for (size_t i = 0; i < pattern.size();) {
    auto starts = [&](const char* token) {
      return pattern.compare(i, std::char_traits<char>::length(token), token) == 0;
    };
    // Tokens match greedily from the current position and case matters. "MMM" is read as "MM" plus
    // a literal "M", giving "01M" in January; month names need formatDatePattern.
    if (starts("yyyy") || starts("YYYY")) {
      std::snprintf(buf, sizeof buf, "%04d", tm.tm_year + 1900);
      i += 4;
    } else if (starts("MM")) {
      std::snprintf(buf, sizeof buf, "%02d", tm.tm_mon + 1);
      i += 2;
    } else if (starts("dd")) {
      std::snprintf(buf, sizeof buf, "%02d", tm.tm_mday);
      i += 2;
    } else if (starts("HH")) {
      std::snprintf(buf, sizeof buf, "%02d", tm.tm_hour);
      i += 2;
    } else if (starts("mm")) {
      std::snprintf(buf, sizeof buf, "%02d", tm.tm_min);
      i += 2;
    } else if (starts("ss")) {
      std::snprintf(buf, sizeof buf, "%02d", tm.tm_sec);
      i += 2;
    } else if (starts("SSS")) {
      std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(ms));
      i += 3;
    } else {
      // Copies one byte at a time, which leaves multi-byte UTF-8 text in the pattern intact.
      buf[0] = pattern[i++];
      buf[1] = 0;
    }
    out += buf;
  }
  return out;
}

namespace {
icu::DateFormat::EStyle icuStyle(DateStyle style) {
  switch (style) {
    case DateStyle::Short:
      return icu::DateFormat::kShort;
    case DateStyle::Medium:
      return icu::DateFormat::kMedium;
    case DateStyle::Long:
      return icu::DateFormat::kLong;
    case DateStyle::None:
      break;
  }
  return icu::DateFormat::kNone;
}

std::string formatWith(icu::DateFormat* format, int64_t wallMs) {
  // ICU's factory can return null; the result is then an empty string.
  if (!format) return std::string();
  icu::UnicodeString text;
  format->format(static_cast<UDate>(wallMs), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}
}  // namespace

std::string formatDateStyle(int64_t wallMs, DateStyle date, DateStyle time, const std::string& locale) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icu::Locale(locale.c_str())));
  return formatWith(format.get(), wallMs);
}

std::string formatDatePattern(int64_t wallMs, const std::string& pattern, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale.c_str()), status);
  // A formatter that failed to construct must not be used, so the caller gets an empty string.
  if (U_FAILURE(status)) return std::string();
  return formatWith(&format, wallMs);
}

// An unset TZ and an empty one both come back as "".
std::string setProcessTimeZone(const std::string& zone) {
  const char* old = std::getenv("TZ");
  std::string previous = old ? old : "";
  if (zone.empty())
    ::setenv("TZ", "UTC", 1);
  else
    ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  // ICU does not follow tzset() once it has cached a default zone; adoptDefault takes ownership of
  // the new one.
  icu::TimeZone::adoptDefault(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.empty() ? "UTC" : zone)));
  return previous;
}

long timeZoneOffsetSeconds(int64_t wallMs) {
  std::time_t t = static_cast<std::time_t>(wallMs / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

double secondsSince(int64_t thenWallMs) { return static_cast<double>(nowWallMs() - thenWallMs) / 1000.0; }

// With a 60 s window, an age of 59.999 s passes and 60 s does not. A time still ahead has a
// negative age and passes for any window of zero or more.
bool withinLastSeconds(int64_t thenWallMs, double windowSeconds) {
  if (thenWallMs == 0) return false;
  return secondsSince(thenWallMs) < windowSeconds;
}

}  // namespace host
