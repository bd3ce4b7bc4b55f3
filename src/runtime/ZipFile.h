#pragma once
// Read access to a zip archive: the entry list and a stream of one entry's bytes. Only one
// entry is open at a time: opening a stream ends the one opened before it, whose reads then
// give -1, as do streams of a closed archive.
#include <cstdint>
#include <memory>

#include "runtime/Enumeration.h"
#include "runtime/InputStream.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/ZipEntry.h"
#include "runtime/array.h"

namespace midp {

struct ZipArchiveState;

class ZipFile : public Object {
 public:
  // Opens the archive at path. A path that cannot be converted (longer than 255 bytes of
  // UTF-8, a NUL, a lone surrogate) or an archive that cannot be opened leaves it closed.
  explicit ZipFile(String* path);
  // An archive held in memory (the bytes are copied).
  ZipFile(const unsigned char* data, int32_t length);
  ~ZipFile() override;

  Class* getClass() override { return nullptr; }

  bool isOpen() const;
  void close();
  String* getName() const { return name_.get(); }
  // A new list (count 0) of every entry in archive order; empty for a closed archive.
  Enumeration* entries();
  // A new stream (count 0) of the entry's uncompressed bytes. An entry that cannot be
  // found or opened gives a stream that reads -1 at once.
  InputStream* getInputStream(ZipEntry* entry);

 private:
  ReferenceCountedPointer<String> name_;
  std::shared_ptr<ZipArchiveState> state_;
};

// The list that ZipFile::entries returns.
class ZipEntryList : public Enumeration {
 public:
  explicit ZipEntryList(const array<ReferenceCountedPointer<ZipEntry>>& entries) : entries_(entries) {}
  Class* getClass() override { return nullptr; }
  bool hasMoreElements() override { return next_ < entries_.length; }
  // The list keeps its reference; the caller gets the pointer.
  Object* nextElement() override { return entries_[next_++].get(); }
  int32_t size() const { return entries_.length; }

 private:
  array<ReferenceCountedPointer<ZipEntry>> entries_;
  int32_t next_ = 0;
};

// One entry's bytes.
class ZipEntryInputStream : public InputStream {
 public:
  using InputStream::read;
  ZipEntryInputStream(std::shared_ptr<ZipArchiveState> state, uint64_t ticket);
  ~ZipEntryInputStream() override;

  Class* getClass() override { return nullptr; }
  int32_t available() override { return 1; }
  void close() override;
  bool markSupported() override { return false; }
  int32_t read() override;
  // The count read, or -1 at the end of the entry and on any error.
  int32_t read(unsigned char* buffer, int32_t length) override;
  int64_t skip(int64_t /*n*/) override { return 0; }

 private:
  bool isCurrent() const;

  std::shared_ptr<ZipArchiveState> state_;
  uint64_t ticket_;  // 0: nothing was opened
};

}  // namespace midp
