#pragma once
// Loose conversions of dictionary and array values, as the platform's value classes
// made them: text read as a number stops at the first non-digit, a missing value prints
// as "(null)", a boolean prints as 1 or 0.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

using Value = nlohmann::json;

// Text: leading blanks skipped, an optional sign, then decimal digits up to the first
// other character; no digits gives 0; values beyond the range saturate. Numbers are
// truncated toward zero, booleans give 1 or 0, anything else 0.
int64_t longLongValue(const Value& v);
int intValue(const Value& v);
double doubleValue(const Value& v);
// Text: leading blanks, an optional sign and leading zeros skipped; true when the next
// character is one of "Y", "y", "T", "t" or a digit 1 to 9. Numbers: not zero.
bool boolValue(const Value& v);
int64_t textToLongLong(const std::string& text);
bool textToBool(const std::string& text);

// The text a value prints as in "%@": null or missing "(null)", a string itself, an
// integer in decimal, a boolean "1" or "0", a real with up to 17 significant digits,
// arrays and objects as compact JSON.
std::string describe(const Value& v);
// The value under key of an object as "%@" text; a missing key or a non-object "(null)".
std::string describeKey(const Value& object, const std::string& key);

// The string under key when it is one; otherwise empty text.
std::string stringForKey(const Value& object, const std::string& key);
bool hasKey(const Value& object, const std::string& key);

}  // namespace host
