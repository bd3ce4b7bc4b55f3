#pragma once
// Whole-file reads and replacing writes, shared by every host layer that keeps files.
#include <cstdio>
#include <optional>
#include <string>

namespace host {

// Replaces the file at path with bytes through a temporary file and a rename; creates
// the parent folder when missing. False (with a log line) on any failure.
bool writeFileReplacing(const std::string& path, const std::string& bytes);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Flushes a stream and asks the device to hold its bytes before a rename makes the
// file the current one. False when either step fails.
bool syncStream(std::FILE* file);

}  // namespace host
