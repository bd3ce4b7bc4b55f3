#pragma once
// The attributes of the file system that holds a path, as the platform's file manager
// reported them: total and free bytes. Free bytes are the device's (host/device, so that a
// configuration can pose as a nearly full device); unknown free space is a failure.
#include <cstdint>
#include <string>

namespace host::uikit {

struct FileSystemAttributes {
  bool ok = false;
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
  std::string errorDomain;  // when not ok
  long errorCode = 0;
};

FileSystemAttributes fileSystemAttributes(const std::string& path);

}  // namespace host::uikit
