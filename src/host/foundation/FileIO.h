#pragma once
// Whole-file reads and replacing writes, shared by every host layer that keeps files.
#include <optional>
#include <string>

namespace host {

// Replaces the file at path with bytes through a temporary file and a rename; creates
// the parent folder when missing. False (with a log line) on any failure.
bool writeFileReplacing(const std::string& path, const std::string& bytes);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace host
