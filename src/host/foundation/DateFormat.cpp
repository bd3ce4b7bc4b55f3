#include "host/foundation/DateFormat.h"

#include <cstdio>
#include <ctime>

#include "host/foundation/Clock.h"

namespace host {

int64_t nowWallMs() { return clock().wallMs(); }
double nowSeconds() { return clock().wallSeconds(); }

std::string formatDate(int64_t wallMs, const std::string& pattern, bool utc) {
  int64_t secs = wallMs / 1000;
  int64_t ms = wallMs % 1000;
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
      buf[0] = pattern[i++];
      buf[1] = 0;
    }
    out += buf;
  }
  return out;
}

double secondsSince(int64_t thenWallMs) { return static_cast<double>(nowWallMs() - thenWallMs) / 1000.0; }

bool withinLastSeconds(int64_t thenWallMs, double windowSeconds) {
  if (thenWallMs == 0) return false;
  return secondsSince(thenWallMs) < windowSeconds;
}

}  // namespace host
