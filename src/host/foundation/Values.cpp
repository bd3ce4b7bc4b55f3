/*
 * Converts JSON values of mixed kinds to numbers, booleans and text, with a plain default where a
 * kind has no conversion. The converters branch on the stored kind and hand strings to the text
 * parsers, except doubleValue, which scans them with sscanf. intValue narrows the result of
 * longLongValue, and describeKey looks a value up and prints it through describe.
 */
#include "host/foundation/Values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace host {

int64_t textToLongLong(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Up to 1844674407370955160 another digit surely fits in 64 bits. Anything larger would, with
    // one more digit, be far beyond the int64_t range, so stopping early changes no result: it
    // saturates below.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
      overflow = true;
      break;
    }
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  if (overflow || magnitude > limit)
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  // The negative side reaches one further, to 9223372036854775808. That magnitude has no positive
  // int64_t to negate, so the minimum is returned directly.
  if (negative)
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

bool textToBool(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // "-007" skips the sign and zeros and is true at the 7; "000" runs out of text and is false;
  // "0x1" stops at the x and is false.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t longLongValue(const Value& v) {
  if (v.is_string()) return textToLongLong(v.get_ref<const std::string&>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                             : int64_t(u);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // NaN fails both comparisons below, so it is caught first. The bounds lie just inside the
    // int64_t range of about 9.223e18, which keeps the cast defined; reals from 9.2e18 up,
    // infinity included, become the maximum.
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
  }
  return 0;
}

int intValue(const Value& v) {
  int64_t x = longLongValue(v);
  // The text "3000000000" fits int64_t and is clamped here to 2147483647.
  if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

double doubleValue(const Value& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    double d = 0;
    // Text after the number is ignored: "1.5x" gives 1.5, while "x1.5" matches nothing and gives
    // 0.
    if (std::sscanf(v.get_ref<const std::string&>().c_str(), " %lf", &d) == 1) return d;
  }
  return 0.0;
}

bool boolValue(const Value& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_string()) return textToBool(v.get_ref<const std::string&>());
  if (v.is_number()) return v.get<double>() != 0.0;
  return false;
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return "(null)";
    case Value::value_t::string:
      return v.get<std::string>();
    case Value::value_t::boolean:
      return v.get<bool>() ? "1" : "0";
    case Value::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case Value::value_t::number_float: {
      char buf[40];
      // 17 digits are enough to read the same double back, so 0.1 prints as 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", v.get<double>());
      return buf;
    }
    default:
      return v.dump();
  }
}

std::string describeKey(const Value& object, const std::string& key) {
  if (!object.is_object()) return "(null)";
  auto it = object.find(key);
  return it == object.end() ? "(null)" : describe(*it);
}

std::string stringForKey(const Value& object, const std::string& key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Tells a key that holds null from a missing one, which describeKey prints alike.
bool hasKey(const Value& object, const std::string& key) {
  return object.is_object() && object.contains(key);
}

}  // namespace host
