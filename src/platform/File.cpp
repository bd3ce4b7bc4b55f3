/*
 * Gives the runtime's String paths access to the file system: path splitting, directory creation,
 * and a reading and a writing stream. Paths are converted to C strings before they reach the
 * system, and one that cannot be converted counts as a failure. The writing stream fills a
 * temporary file beside the target, and only a close without errors renames it over the target.
 * Until then the target keeps its earlier content, so callers must check what close returns.
 */
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "platform/Files.h"

namespace midp {
namespace {

namespace fs = std::filesystem;

// Puts exactly one slash between the parts when dir does not end in one: "a" and "b" give "a/b",
// as do "a/" and "b". A null or empty dir adds no slash.
String* fileJoin(String* dir, String* name) {
  std::u16string text(dir ? dir->units() : std::u16string_view());
  if (!text.empty() && text.back() != u'/') text += u'/';
  if (name) text += name->units();
  return String::fromUtf16(text);
}

// A name for the temporary file beside target that no other writer picks:
// "<target>.tmp-<pid>-<n>". The process id lets a later start tell the file of an ended
// writer (host::removeUnfinishedReplacements removes it) from one still being written.
std::string fileTempName(const std::string& target) {
  // Atomic, so streams opened at once on different threads get different numbers.
  static std::atomic<uint32_t> counter{0};
  return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

// On failure out is left empty. A buffer under two bytes has no room for a character and the
// closing zero.
bool ToFileSystemPath(const String* path, std::string& out, int32_t bufferSize) {
  out.clear();
  if (!path || !path->hasText() || bufferSize < 2) return false;
  for (char16_t u : path->units())
    if (u == 0) return false;  // the C string would name another file
  std::vector<char> buffer(static_cast<size_t>(bufferSize));
  if (!path->getCString(buffer.data(), bufferSize)) return false;
  out = buffer.data();
  return !out.empty();
}

// --- File

File::File(String* path) : path_(path) {}

File::File(String* dir, String* name) {
  ReferenceCountedPointer<String> heldDir(dir), heldName(name);
  path_ = (dir && dir->length() > 0) ? fileJoin(dir, name) : name;
}

File::File(File* dir, String* name) : File(dir ? dir->getPath() : nullptr, name) {}

Class* File::getClass() { return new NamedClass("java.io.File"); }

// "a/b.txt" gives "b.txt", a path without a slash gives itself, and "a/" gives an empty name.
String* File::getName() const {
  if (!path_) return new String();
  int32_t slash = path_->lastIndexOf(u'/');
  if (slash < 0) return new String(*path_);
  return path_->substring(slash + 1, path_->length());
}

// "a/b" gives "a" and "/a" gives "/"; a path without a slash has no parent and gives null.
String* File::getParent() const {
  if (!path_) return nullptr;
  int32_t slash = path_->lastIndexOf(u'/');
  if (slash < 0) return nullptr;
  if (slash == 0) return new String("/");
  return path_->substring(0, slash);
}

File* File::getParentFile() const {
  String* parent = getParent();
  return parent ? new File(parent) : nullptr;
}

bool File::exists() const {
  std::string p;
  if (!ToFileSystemPath(path_, p)) return false;
  std::error_code ec;
  return fs::exists(p, ec);
}

bool File::mkdir() const {
  std::string p;
  if (!ToFileSystemPath(path_, p)) return false;
  std::error_code ec;
  // One level only: the parent must be there already.
  const fs::path parent = fs::path(p).parent_path();
  // A bare name such as "saves" has an empty parent path, so the current directory is checked
  // instead. A path that already exists gives false.
  if (fs::exists(p, ec) || !fs::is_directory(parent.empty() ? fs::path(".") : parent, ec)) return false;
  return host::createPrivateDirectories(p);
}

bool File::mkdirs() const {
  std::string p;
  if (!ToFileSystemPath(path_, p)) return false;
  return host::createPrivateDirectories(p);
}

// --- FileInputStreamIPhone

FileInputStreamIPhone::FileInputStreamIPhone(String* path) {
  ReferenceCountedPointer<String> held(path);
  std::string p;
  if (!ToFileSystemPath(path, p, 512)) return;
  std::error_code ec;
  // Opening a directory for reading can succeed on POSIX systems and fail only at the first read,
  // so directories are turned away here.
  if (fs::is_directory(p, ec)) return;
  file_ = std::fopen(p.c_str(), "rb");
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long size = std::ftell(file_);
    // Lengths and positions are handed out as 32-bit values, so a larger size is capped; a failed
    // ftell (-1) counts as empty.
    length_ = size > 0 ? static_cast<int32_t>(std::min<long>(size, INT32_MAX)) : 0;
  }
  std::fseek(file_, 0, SEEK_SET);
  eof_ = false;
}

FileInputStreamIPhone::~FileInputStreamIPhone() { FileInputStreamIPhone::close(); }

int32_t FileInputStreamIPhone::available() { return isOpen() ? length_ - tell() : 0; }

void FileInputStreamIPhone::close() {
  InputStream::close();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  eof_ = true;
}

void FileInputStreamIPhone::mark(int32_t /*readLimit*/) {
  if (file_) mark_ = std::ftell(file_);
}

int32_t FileInputStreamIPhone::read() {
  if (eof_ || !file_) return -1;
  int c = std::fgetc(file_);
  if (c == EOF) {
    eof_ = true;
    return -1;
  }
  return c & 0xFF;
}

int32_t FileInputStreamIPhone::read(unsigned char* buffer, int32_t length) {
  if (eof_ || !file_) return -1;
  if (length <= 0) return 0;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(length), file_);
  // A short read marks the end but still returns its bytes: with 10 bytes left, a request for 16
  // gives 10 and the next call gives -1.
  if (n < static_cast<size_t>(length)) eof_ = true;
  return n > 0 ? static_cast<int32_t>(n) : -1;
}

void FileInputStreamIPhone::reset() {
  if (!file_) return;
  std::fseek(file_, static_cast<long>(mark_), SEEK_SET);
  // A successful fseek clears the stream's end flag, so reading can go on from the mark even after
  // the end was reached.
  eof_ = std::feof(file_) != 0;
}

int32_t FileInputStreamIPhone::tell() { return file_ ? static_cast<int32_t>(std::ftell(file_)) : -1; }

// An out-of-range target is clamped and still moved to, but the answer is false: in a 100-byte
// file, 20 forward from 90 lands on 100 and returns false.
bool FileInputStreamIPhone::seek(int64_t offset, int32_t whence) {
  if (!file_) return false;
  int64_t target;
  switch (whence) {
    case 0:
      target = offset;
      break;
    case 1:
      target = tell() + offset;
      break;
    case 2:
      target = length_ + offset;
      break;
    default:
      return false;
  }
  bool inRange = true;
  if (target < 0) {
    target = 0;
    inRange = false;
  } else if (target > length_) {
    target = length_;
    inRange = false;
  }
  if (target < length_) eof_ = false;
  bool positioned = std::fseek(file_, static_cast<long>(target), SEEK_SET) == 0;
  return inRange && positioned;
}

// --- FileOutputStreamIPhone

FileOutputStreamIPhone::FileOutputStreamIPhone(String* path) {
  ReferenceCountedPointer<String> held(path);
  if (ToFileSystemPath(path, path_, 1024)) {
    tempPath_ = fileTempName(path_);
    // A new file only (never one someone else made under that name), private to the user.
    errno = 0;
    file_ = host::createPrivateFile(tempPath_);
  }
  if (!file_) {
    // Copied at once, because the calls that follow may change errno.
    const int error = errno;
    error_ = true;
    ZLOG_WARN("cannot open %s for writing: %s", path_.empty() ? "(unconvertible path)" : path_.c_str(),
              host::systemErrorText(error));
    ShowSaveFailedAlert();
  }
}

FileOutputStreamIPhone::~FileOutputStreamIPhone() { FileOutputStreamIPhone::close(); }

// Only the first failure is logged, though each one asks for the alert. error_ is never reset, so
// one failed write makes close discard the whole temporary file.
void FileOutputStreamIPhone::fail(const char* what, int error) {
  if (!error_)
    ZLOG_WARN("writing %s failed: %s: %s", path_.c_str(), what, host::systemErrorText(error));
  error_ = true;
  ShowSaveFailedAlert();
}

void FileOutputStreamIPhone::write(int32_t b) {
  if (!file_) {
    ShowSaveFailedAlert();
    return;
  }
  errno = 0;
  if (std::fputc(b & 0xFF, file_) == EOF) fail("write", errno);
}

void FileOutputStreamIPhone::write(const unsigned char* buffer, int32_t length) {
  if (!file_) {
    ShowSaveFailedAlert();
    return;
  }
  if (length <= 0) return;
  errno = 0;
  if (std::fwrite(buffer, 1, static_cast<size_t>(length), file_) != static_cast<size_t>(length))
    fail("write", errno);
}

// The order matters: flush, sync, close, then rename. A repeated call does no work and gives the
// first call's result again.
bool FileOutputStreamIPhone::close() {
  if (closed_) return !error_;
  closed_ = true;
  if (!file_) return false;
  // Buffered bytes reach the file here: a full device shows up at the flush or the close.
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("flush", errno);
  // The rename below must never make a file current whose bytes are not on the device.
  errno = 0;
  if (!error_ && !host::syncStream(file_)) fail("sync", errno);
  errno = 0;
  // Runs even after an earlier failure, since the handle must be released either way.
  if (std::fclose(file_) != 0) fail("close", errno);
  file_ = nullptr;
  std::error_code ec;
  if (!error_) {
    // On POSIX a rename replaces the target in one step, so a reader finds either the old file or
    // the complete new one.
    fs::rename(tempPath_, path_, ec);
    if (ec) fail("rename", ec.value());
  }
  // Also reached when the rename itself failed, so no temporary file is left behind for a save
  // that did not take effect.
  if (error_) fs::remove(tempPath_, ec);
  return !error_;
}

int32_t FileOutputStreamIPhone::tell() { return file_ ? static_cast<int32_t>(std::ftell(file_)) : -1; }

// Unlike the reading stream, this does not clamp: a position past the end is accepted, and a later
// write there extends the file.
bool FileOutputStreamIPhone::seek(int64_t offset, int32_t whence) {
  if (!file_) return false;
  int origin;
  switch (whence) {
    case 0:
      origin = SEEK_SET;
      break;
    case 1:
      origin = SEEK_CUR;
      break;
    case 2:
      origin = SEEK_END;
      break;
    default:
      return false;
  }
  return std::fseek(file_, static_cast<long>(offset), origin) == 0;
}

}  // namespace midp
