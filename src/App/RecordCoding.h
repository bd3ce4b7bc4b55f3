#pragma once
// Keyed coding of the online records: each record is a JSON object with its class name
// under "$class" and its archive keys beside it. Decoding never trusts the archive: a key
// that is missing or holds the wrong kind of value reads as null, 0 or false.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace recordcoding {

using json = nlohmann::json;
using Text = std::optional<std::string>;
// Dates are seconds since 1970-01-01 UTC.
using Date = std::optional<double>;

inline constexpr const char* kClassKey = "$class";
inline constexpr const char* kDateKey = "$date";

json begin(const char* className);
// The class named by a keyed form; empty when it names none.
std::string classOf(const json& coded);

// Absent values are written as absent.
void putText(json& out, const char* key, const Text& value);
void putIntText(json& out, const char* key, int value);  // "%d" text
void putInt(json& out, const char* key, int value);      // the coder's own integer
void putBool(json& out, const char* key, bool value);    // the coder's own boolean
void putDate(json& out, const char* key, const Date& value);
void putData(json& out, const char* key, const std::optional<std::string>& bytes);
void putValue(json& out, const char* key, const json& value);

Text getText(const json& in, const char* key);
// "%d" text read back with its integer or boolean value; a number is taken as it is.
int getIntText(const json& in, const char* key);
bool getBoolText(const json& in, const char* key);
int getInt(const json& in, const char* key);
bool getBool(const json& in, const char* key);
Date getDate(const json& in, const char* key);
std::optional<std::string> getData(const json& in, const char* key);
// The value itself; null when missing.
json getValue(const json& in, const char* key);
// An array or an object; null for anything else.
json getArray(const json& in, const char* key);
json getObject(const json& in, const char* key);

json encodeDate(double seconds);

}  // namespace recordcoding
