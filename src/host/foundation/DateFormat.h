#pragma once
// Dates as wall-clock milliseconds since the Unix epoch on the process clock, their
// formatting, and time windows ("less than 60 s ago") on the same clock.
#include <cstdint>
#include <string>

namespace host {

// Now on the process clock's wall scale, in milliseconds and in seconds.
int64_t nowWallMs();
double nowSeconds();

// Formats with the pattern letters yyyy (calendar year; YYYY is read the same way so
// that the first days of January never take the next week-year), MM, dd, HH, mm, ss,
// SSS; any other character is copied. UTC when utc is set, else the local time zone.
std::string formatDate(int64_t wallMs, const std::string& pattern, bool utc);

// Seconds from then to now (negative when then lies ahead).
double secondsSince(int64_t thenWallMs);
// True when then is set (not 0) and lies less than windowSeconds before now.
bool withinLastSeconds(int64_t thenWallMs, double windowSeconds);

}  // namespace host
