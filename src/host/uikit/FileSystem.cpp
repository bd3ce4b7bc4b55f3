/*
 * Joins two sources: statvfs gives the path's total, the device its free bytes, and only a missing
 * free figure makes the result fail.
 */
#include "host/uikit/FileSystem.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "host/device/Device.h"

namespace host::uikit {

FileSystemAttributes fileSystemAttributes(const std::string& path) {
  FileSystemAttributes attrs;
  struct statvfs st {};
  const bool statOk = statvfs(path.c_str(), &st) == 0;
  // Saved at once, before later calls can overwrite errno.
  const int statErrno = statOk ? 0 : errno;
  if (statOk) attrs.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  const std::optional<uint64_t> free = host::freeDiskSpace();
  if (!free) {
    attrs.errorDomain = "NSCocoaErrorDomain";
    attrs.errorCode = statErrno ? statErrno : 256;  // the platform's "file read unknown"
    return attrs;
  }
  attrs.ok = true;
  attrs.freeBytes = *free;
  // Also covers a failed statvfs, which left the total at 0.
  if (attrs.totalBytes < attrs.freeBytes) attrs.totalBytes = attrs.freeBytes;
  return attrs;
}

}  // namespace host::uikit
