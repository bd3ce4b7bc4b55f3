#pragma once
// One entry of a zip archive: its path inside the archive and the numbers of its directory
// record (-1 until set).
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

class ZipEntry : public Object {
 public:
  explicit ZipEntry(String* name) : name_(name) {}
  ~ZipEntry() override = default;

  Class* getClass() override { return nullptr; }

  // The held name, no reference taken.
  String* getName() const { return name_.get(); }
  // A name ending with "/" or a backslash; false without a name.
  bool isDirectory() const;
  // Whether the name may become a path below an install folder: not empty, not absolute,
  // no drive prefix ("C:"), no backslash, no ".." segment and no NUL character. Names of
  // archives from outside are checked with this before anything is written for them.
  bool isSafeName() const { return isSafeName(name_.get()); }
  static bool isSafeName(const String* name);

  void setCompressedSize(int64_t v) { compressedSize_ = v; }
  void setSize(int64_t v) { size_ = v; }
  void setCrc(int64_t v) { crc_ = v; }
  void setMethod(int32_t v) { method_ = v; }
  int64_t getCompressedSize() const { return compressedSize_; }
  int64_t getSize() const { return size_; }
  int64_t getCrc() const { return crc_; }
  int32_t getMethod() const { return method_; }

  // Where the entry's record lies in the archive it was listed from, so that the archive
  // opens exactly this entry even when another has the same name. The archive is named by
  // a serial number that is never given twice (an address could be reused by a later one).
  void setArchivePosition(uint64_t archive, uint64_t directoryOffset, uint64_t entryIndex) {
    archive_ = archive;
    directoryOffset_ = directoryOffset;
    entryIndex_ = entryIndex;
  }
  uint64_t getArchive() const { return archive_; }
  uint64_t getDirectoryOffset() const { return directoryOffset_; }
  uint64_t getEntryIndex() const { return entryIndex_; }

 private:
  ReferenceCountedPointer<String> name_;
  int64_t compressedSize_ = -1;
  int64_t size_ = -1;
  int64_t crc_ = -1;
  int32_t method_ = -1;
  uint64_t archive_ = 0;  // 0: listed from no archive
  uint64_t directoryOffset_ = 0;
  uint64_t entryIndex_ = 0;
};

}  // namespace midp
