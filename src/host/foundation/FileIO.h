#pragma once
// Whole-file reads and replacing writes, shared by every host layer that keeps files.
#include <cstdio>
#include <optional>
#include <string>

namespace host {

// Files in the home hold private data (slot names, user ids, identities): what the
// program creates there is for the user alone, files 0600 and folders 0700.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Replaces the file at path with bytes through a temporary file (mode 0600, synced to
// the device) and a rename; creates the parent folders when missing (0700). False (with
// a log line) on any failure; the old file is then untouched.
bool writeFileReplacing(const std::string& path, const std::string& bytes);
// Removes the temporary files that replacing writes of other, ended processes left
// below folder (a process killed between its write and its rename): each start calls
// it on the home, so they do not pile up. Answers how many were removed.
int removeUnfinishedReplacements(const std::string& folder);
// Creates a folder and its missing parents, each new one 0700. True when the folder
// exists afterwards.
bool createPrivateDirectories(const std::string& path);
// Opens a new file for writing with mode 0600; null when it exists or cannot be made.
std::FILE* createPrivateFile(const std::string& path);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// The check a cache keeps beside a file ("<file>.sum"): FNV-1a of the bytes, 8 hex digits.
std::string fileCheckSum(const std::string& bytes);
// Flushes a stream and asks the device to hold its bytes before a rename makes the
// file the current one. False when either step fails.
bool syncStream(std::FILE* file);
// The system's words for an errno value, for log lines; "no reason given" for 0.
const char* systemErrorText(int error);

}  // namespace host
