#pragma once
// Paths and the file streams. Paths are runtime Strings converted to UTF-8; the separator
// is '/'. A path that cannot be converted (it holds a NUL or a lone surrogate, or does not
// fit the conversion buffer) names no file: opens fail and exists answers false.
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/InputStream.h"
#include "runtime/Object.h"
#include "runtime/OutputStream.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

// The path as UTF-8 in at most bufferSize - 1 bytes; false when it cannot be.
bool ToFileSystemPath(const String* path, std::string& out, int32_t bufferSize = 1024);

class File : public Object {
 public:
  explicit File(String* path);
  // dir, then '/' unless dir already ends with one, then name; just name without a dir.
  File(String* dir, String* name);
  File(File* dir, String* name);
  ~File() override = default;

  Class* getClass() override;
  // Unused operations of the platform interface.
  virtual bool reservedCheck(Object* /*argument*/) { return false; }
  virtual Object* reservedQuery() { return nullptr; }

  // The held path, no reference taken.
  String* getPath() const { return path_.get(); }
  // New Strings (count 0): the part after the last '/' (the whole path without one), and
  // the part before it (null without a '/'; "/" for a file at the root).
  String* getName() const;
  String* getParent() const;
  File* getParentFile() const;
  // A file or directory is there; false for a null or empty path.
  bool exists() const;
  // Without and with the missing parent directories; mkdirs answers true when the
  // directory is there afterwards.
  bool mkdir() const;
  bool mkdirs() const;

 private:
  ReferenceCountedPointer<String> path_;
};

// A file read through stdio.
class FileInputStreamIPhone : public InputStream {
 public:
  using InputStream::read;
  explicit FileInputStreamIPhone(String* path);
  ~FileInputStreamIPhone() override;

  Class* getClass() override { return nullptr; }
  bool isOpen() const { return file_ != nullptr; }

  int32_t available() override;
  void close() override;
  void mark(int32_t readLimit) override;
  bool markSupported() override { return isOpen(); }
  int32_t read() override;
  int32_t read(unsigned char* buffer, int32_t length) override;
  void reset() override;
  int32_t tell() override;
  bool seek(int64_t offset, int32_t whence) override;
  int32_t length() override { return length_; }

 private:
  FILE* file_ = nullptr;
  int64_t mark_ = 0;
  int32_t length_ = 0;
  bool eof_ = true;
};

// A file written through stdio. The bytes go to a temporary file in the same folder, which
// replaces the file at the path only when every write and the close succeeded, so a failed
// save never leaves a half-written file in place of the last good one. Every failure calls
// ShowSaveFailedAlert, makes hasError true and makes close answer false; the first one is
// logged with the file and the system's reason.
class FileOutputStreamIPhone : public OutputStream {
 public:
  using OutputStream::write;
  explicit FileOutputStreamIPhone(String* path);
  ~FileOutputStreamIPhone() override;

  Class* getClass() override { return nullptr; }
  bool isOpen() const { return file_ != nullptr; }
  bool hasError() const { return error_; }

  void write(int32_t b) override;
  void write(const unsigned char* buffer, int32_t length) override;
  // Finishes the file: true when it now holds every byte written.
  bool close() override;
  int32_t tell() override;
  bool seek(int64_t offset, int32_t whence) override;

 private:
  // A step that failed, with the errno it left (0: the system gave no reason).
  void fail(const char* what, int error);

  FILE* file_ = nullptr;
  std::string path_;
  std::string tempPath_;
  bool error_ = false;
  bool closed_ = false;
};

}  // namespace midp
