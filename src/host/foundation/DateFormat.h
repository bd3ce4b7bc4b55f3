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

// The platform's date and time styles; None leaves that half out.
enum class DateStyle { None, Short, Medium, Long };
// The date in a locale's style ("en_US", "fr_FR") in the process's time zone (TZ).
std::string formatDateStyle(int64_t wallMs, DateStyle date, DateStyle time, const std::string& locale);
// The date by a pattern of the platform's formatter ("MMM dd, yyyy") in the locale and
// the process's time zone.
std::string formatDatePattern(int64_t wallMs, const std::string& pattern, const std::string& locale);
// Sets the process's time zone (an Olson name, "" for UTC) for both the C library and the
// formatter, as a device whose zone changes; answers the previous TZ value.
std::string setProcessTimeZone(const std::string& zone);
// The local zone's offset from GMT in seconds at that moment.
long timeZoneOffsetSeconds(int64_t wallMs);

// Seconds from then to now (negative when then lies ahead).
double secondsSince(int64_t thenWallMs);
// True when then is set (not 0) and lies less than windowSeconds before now.
bool withinLastSeconds(int64_t thenWallMs, double windowSeconds);

}  // namespace host
