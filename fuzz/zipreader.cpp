// Fuzzes the zip reader: an archive from outside (a downloaded content pack) is listed,
// every entry's name is checked and every entry is read to its end.
#include <cstddef>
#include <cstdint>

#include "runtime/String.h"
#include "runtime/ZipFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  using midp::ReferenceCountedPointer;
  ReferenceCountedPointer<midp::ZipFile> zip(new midp::ZipFile(data, static_cast<int32_t>(size)));
  ReferenceCountedPointer<midp::Enumeration> entries(zip->entries());
  // Bounds the work of archives that inflate to far more than they hold.
  int64_t budget = 8 << 20;
  unsigned char buffer[8192];
  while (entries->hasMoreElements()) {
    auto* entry = static_cast<midp::ZipEntry*>(entries->nextElement());
    if (!entry) continue;
    entry->isDirectory();
    entry->isSafeName();
    ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entry));
    int32_t n;
    while (budget > 0 && (n = in->read(buffer, sizeof buffer)) > 0) budget -= n;
    in->read();
    in->close();
  }
  zip->close();
  return 0;
}
