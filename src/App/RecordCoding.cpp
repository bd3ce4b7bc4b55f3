/*
 * Writes and reads single fields of a record's JSON object, with put and get functions paired by
 * kind of value. Writers leave out absent optionals and nulls, so a reader cannot tell a skipped
 * field from one that was never written. Readers look a key up through codingFind, and those that
 * convert check the JSON type first or leave the check to the host helper. Nothing here keeps
 * state between calls.
 */
#include "App/RecordCoding.h"

#include <cmath>
#include <limits>

#include "host/foundation/PropertyList.h"
#include "host/foundation/Values.h"

namespace recordcoding {

namespace {
// Treats a non-object, a missing key and a JSON null alike. The pointer refers into `in`, so it
// must be used before that object changes or goes away.
const json* codingFind(const json& in, const char* key) {
  if (!in.is_object()) return nullptr;
  auto it = in.find(key);
  return it == in.end() || it->is_null() ? nullptr : &*it;
}
}  // namespace

json begin(const char* className) { return json{{kClassKey, className}}; }

std::string classOf(const json& coded) {
  const json* c = codingFind(coded, kClassKey);
  return c && c->is_string() ? c->get<std::string>() : std::string();
}

void putText(json& out, const char* key, const Text& value) {
  if (value) out[key] = *value;
}
// Pairs with getIntText: 7 is stored as the string "7", which getInt refuses and reads as 0.
void putIntText(json& out, const char* key, int value) { out[key] = std::to_string(value); }
void putInt(json& out, const char* key, int value) { out[key] = value; }
void putBool(json& out, const char* key, bool value) { out[key] = value; }
// The wrapper object tells a date from a plain number; getDate reads a bare number as absent.
json encodeDate(double seconds) { return json{{kDateKey, seconds}}; }
void putDate(json& out, const char* key, const Date& value) {
  if (value) out[key] = encodeDate(*value);
}
void putData(json& out, const char* key, const std::optional<std::string>& bytes) {
  if (bytes) out[key] = host::plistData(*bytes);
}
void putValue(json& out, const char* key, const json& value) {
  if (!value.is_null()) out[key] = value;
}

Text getText(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

int getIntText(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && (v->is_string() || v->is_number()) ? host::intValue(*v) : 0;
}

bool getBoolText(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && (v->is_string() || v->is_number() || v->is_boolean()) ? host::boolValue(*v) : false;
}

int getInt(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && (v->is_number() || v->is_boolean()) ? host::intValue(*v) : 0;
}

bool getBool(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && (v->is_boolean() || v->is_number()) ? host::boolValue(*v) : false;
}

Date getDate(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  if (!v || !v->is_object()) return std::nullopt;
  auto it = v->find(kDateKey);
  if (it == v->end() || !it->is_number()) return std::nullopt;
  const double seconds = it->get<double>();
  // An infinite or NaN date would spoil later time arithmetic, so it reads as absent.
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::optional<std::string> getData(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v ? host::plistDataBytes(*v) : std::nullopt;
}

json getValue(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v ? *v : json();
}

// Null and an empty array stay distinct here: null means the field was missing or of another kind.
json getArray(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && v->is_array() ? *v : json();
}

json getObject(const json& in, const char* key) {
  const json* v = codingFind(in, key);
  return v && v->is_object() ? *v : json();
}

}  // namespace recordcoding
