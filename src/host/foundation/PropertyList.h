#pragma once
// XML property lists (Info.plist and the bundle's other .plist files) read with libxml2
// into nlohmann::json values, and written back.
//
// Mapping:
//   <string>           JSON string
//   <integer>          JSON integer (int64; larger non-negative values as uint64)
//   <real>             JSON number (double); "nan", "inf", "-inf" are read as such
//   <true/> <false/>   JSON boolean
//   <date>             JSON string with the ISO 8601 text as written in the file,
//                      normalised to "YYYY-MM-DDTHH:MM:SSZ" (so a date reads back as a string)
//   <data>             JSON object {"$data": "<base64 text>"}: tagged so that it stays apart
//                      from strings; whitespace of the file is removed from the base64 text
//   <array>            JSON array
//   <dict>             JSON object (keys in sorted order: nlohmann::json does not keep order)
// The root is the one value inside <plist> (or a bare value as the document's root).
// Parsing never throws: anything malformed gives nullopt and a reason.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The key that marks a tagged data value.
inline constexpr const char* kPlistDataKey = "$data";

// Parses XML property-list text. On failure answers nullopt and, when error is given,
// the reason.
std::optional<nlohmann::json> parsePropertyList(std::string_view xml, std::string* error = nullptr);
// Reads and parses a file; a missing file is a failure like a malformed one.
std::optional<nlohmann::json> readPropertyListFile(const std::string& path, std::string* error = nullptr);
// The dictionary in a file: a missing or malformed file, or a root that is not a
// dictionary, gives an empty object and one warning log line naming the file.
nlohmann::json readPropertyListDictionary(const std::string& path);

// XML property-list text for a value: strings, integers, reals, booleans, arrays, objects
// and tagged data objects; null is written as an empty string.
std::string writePropertyList(const nlohmann::json& value);
// Writes the text to a temporary file beside path and renames it over path.
bool writePropertyListFile(const std::string& path, const nlohmann::json& value);

// Helpers for tagged data values.
nlohmann::json plistData(std::string_view bytes);
bool isPlistData(const nlohmann::json& value);
// The bytes of a tagged data value; nullopt when value is not one or its base64 is bad.
std::optional<std::string> plistDataBytes(const nlohmann::json& value);

// Standard base64 (RFC 4648, with padding). Decoding skips whitespace and answers
// nullopt on any other character outside the alphabet or on bad padding.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace host
