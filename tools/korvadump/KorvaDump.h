#pragma once
// Prints an identity-cache file ("korvaCache"): every key of the cache in the order the
// cache writes them (absent ones marked), entries with their storage time and age against
// a given time, records field by field, 64-bit numbers in full. Tokens, passwords and
// pass codes are masked: only their length is shown.
#include <optional>
#include <string>

namespace korvadump {

// The listing of an archive; nullopt (and why in error) when the bytes are not an
// archive of a dictionary.
std::optional<std::string> dumpKorvaCache(const std::string& bytes, double nowSeconds, std::string* error);

// Keys whose text values are never shown.
bool isSecretKey(const std::string& key);

}  // namespace korvadump
