#pragma once
// Keyed archives: a value with the name of the class it was archived from, kept as a
// JSON document {"$class": name, "$root": value}. Files that replace others are written
// to a temporary file in the same folder and renamed over the old one.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace host {

struct Archived {
  std::string className;
  nlohmann::json root;
};

// The bytes of an archive of value under className.
std::string archiveData(const std::string& className, const nlohmann::json& value);
// Reads archive bytes; nullopt (and a log line) when they are not an archive.
std::optional<Archived> unarchiveData(const std::string& bytes);

bool archiveToFile(const std::string& path, const std::string& className, const nlohmann::json& value);
// nullopt when the file is missing or is not an archive.
std::optional<Archived> unarchiveFile(const std::string& path);


}  // namespace host
