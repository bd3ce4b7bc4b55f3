#include "runtime/ZipFile.h"

#include <unzip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace midp {

// What the archive and its streams share. Streams keep it alive, so a stream that outlives
// its ZipFile, or reads after close, finds no handle and reads -1 instead of freed memory.
struct ZipArchiveState {
  static uint64_t newSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
  }
  const uint64_t serial = newSerial();  // names this archive to its entries, never reused
  unzFile handle = nullptr;
  std::vector<unsigned char> memory;  // the bytes of an in-memory archive
  uint64_t memoryPos = 0;
  uint64_t openTicket = 0;  // the stream whose entry is open, 0 for none
  uint64_t nextTicket = 1;

  ~ZipArchiveState() { closeHandle(); }
  void closeHandle() {
    if (!handle) return;
    if (openTicket) unzCloseCurrentFile(handle);
    openTicket = 0;
    unzClose(handle);
    handle = nullptr;
  }
};

namespace {

// The library's file functions over the bytes of an in-memory archive.
voidpf zipMemOpen(voidpf opaque, const void* /*filename*/, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* state = static_cast<ZipArchiveState*>(opaque);
  state->memoryPos = 0;
  return state;
}

uLong zipMemRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
  auto* state = static_cast<ZipArchiveState*>(stream);
  uint64_t left = state->memory.size() - std::min<uint64_t>(state->memoryPos, state->memory.size());
  uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
  if (n) std::memcpy(buf, state->memory.data() + state->memoryPos, n);
  state->memoryPos += n;
  return n;
}

uLong zipMemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T zipMemTell(voidpf /*opaque*/, voidpf stream) {
  return static_cast<ZipArchiveState*>(stream)->memoryPos;
}

long zipMemSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  auto* state = static_cast<ZipArchiveState*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = state->memoryPos;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = state->memory.size();
      break;
    default:
      return -1;
  }
  uint64_t target = base + offset;
  if (target > state->memory.size()) return -1;
  state->memoryPos = target;
  return 0;
}

int zipMemClose(voidpf, voidpf) { return 0; }
int zipMemError(voidpf, voidpf) { return 0; }

// The text as a C string of at most size - 1 bytes; false for text that does not fit or
// holds a NUL (which would name a different path).
bool zipCString(const String* s, std::vector<char>& out, int32_t size) {
  if (!s || !s->hasText()) return false;
  for (char16_t u : s->units())
    if (u == 0) return false;
  out.assign(static_cast<size_t>(size), '\0');
  return s->getCString(out.data(), size);
}

}  // namespace

// Walks the archive's directory once, making an entry per record.
class ZipEntryWalker : public Enumeration {
 public:
  explicit ZipEntryWalker(ZipArchiveState* state) : state_(state) {
    unz_global_info64 info{};
    // The count is the archive's own claim: the walk ends at the first record that is not
    // there, so a count larger than the directory costs nothing.
    if (state_->handle && unzGetGlobalInfo64(state_->handle, &info) == UNZ_OK)
      total_ = static_cast<int32_t>(
          std::min<ZPOS64_T>(info.number_entry, std::numeric_limits<int32_t>::max()));
    if (total_ > 0 && unzGoToFirstFile(state_->handle) != UNZ_OK) total_ = 0;
  }
  Class* getClass() override { return nullptr; }
  int32_t getTotal() const { return total_; }
  bool hasMoreElements() override { return index_ < total_; }

  // The current record as a new entry; null when the record cannot be read (a damaged
  // directory), which ends the walk.
  Object* nextElement() override {
    unz_file_info64 info{};
    ZipEntry* entry = nullptr;
    if (unzGetCurrentFileInfo64(state_->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
      // The name is read whole, however long it is, so that it is never cut into another.
      std::vector<char> name(info.size_filename + 1, '\0');
      if (unzGetCurrentFileInfo64(state_->handle, &info, name.data(), static_cast<uLong>(name.size()),
                                  nullptr, 0, nullptr, 0) == UNZ_OK) {
        unz64_file_pos pos{};
        unzGetFilePos64(state_->handle, &pos);
        // Names are UTF-8 (ASCII included); one that is not gives a String without text.
        entry = new ZipEntry(String::fromUtf8(std::string_view(name.data(), info.size_filename)));
        entry->setCompressedSize(static_cast<int64_t>(info.compressed_size));
        entry->setSize(static_cast<int64_t>(info.uncompressed_size));
        entry->setCrc(static_cast<int64_t>(info.crc));
        entry->setMethod(static_cast<int32_t>(info.compression_method));
        entry->setArchivePosition(state_->serial, pos.pos_in_zip_directory, pos.num_of_file);
      }
    }
    ++index_;
    if (!entry) {
      total_ = index_;
    } else if (hasMoreElements() && unzGoToNextFile(state_->handle) != UNZ_OK) {
      total_ = index_;
    }
    return entry;
  }

 private:
  ZipArchiveState* state_;
  int32_t total_ = 0;
  int32_t index_ = 0;
};

bool ZipEntry::isDirectory() const {
  if (!name_ || !name_->hasText()) return false;
  char16_t last = name_->units().back();
  return last == u'/' || last == u'\\';
}

bool ZipEntry::isSafeName(const String* name) {
  if (!name) return false;
  std::u16string_view n = name->units();
  if (n.empty()) return false;
  if (n.front() == u'/') return false;
  if (n.size() >= 2 && n[1] == u':' && ((n[0] >= u'A' && n[0] <= u'Z') || (n[0] >= u'a' && n[0] <= u'z')))
    return false;
  for (char16_t u : n)
    if (u == 0 || u == u'\\') return false;
  size_t start = 0;
  while (start <= n.size()) {
    size_t end = n.find(u'/', start);
    if (end == std::u16string_view::npos) end = n.size();
    if (n.substr(start, end - start) == u"..") return false;
    start = end + 1;
  }
  return true;
}

ZipFile::ZipFile(String* path) : name_(path), state_(std::make_shared<ZipArchiveState>()) {
  std::vector<char> cpath;
  if (zipCString(path, cpath, 256)) state_->handle = unzOpen64(cpath.data());
}

ZipFile::ZipFile(const unsigned char* data, int32_t length) : state_(std::make_shared<ZipArchiveState>()) {
  if (!data || length <= 0) return;
  state_->memory.assign(data, data + length);
  zlib_filefunc64_def io{};
  io.zopen64_file = zipMemOpen;
  io.zread_file = zipMemRead;
  io.zwrite_file = zipMemWrite;
  io.ztell64_file = zipMemTell;
  io.zseek64_file = zipMemSeek;
  io.zclose_file = zipMemClose;
  io.zerror_file = zipMemError;
  io.opaque = state_.get();
  state_->handle = unzOpen2_64("memory", &io);
}

ZipFile::~ZipFile() { close(); }

bool ZipFile::isOpen() const { return state_->handle != nullptr; }

void ZipFile::close() { state_->closeHandle(); }

Enumeration* ZipFile::entries() {
  ReferenceCountedPointer<ZipEntryWalker> walker(new ZipEntryWalker(state_.get()));
  // Not pre-sized from the declared count, which a damaged archive can make huge.
  std::vector<ReferenceCountedPointer<ZipEntry>> found;
  while (walker->hasMoreElements()) {
    if (auto* e = static_cast<ZipEntry*>(walker->nextElement())) found.emplace_back(e);
  }
  array<ReferenceCountedPointer<ZipEntry>> list(static_cast<int32_t>(found.size()));
  for (int32_t i = 0; i < list.length; ++i) list[i] = found[static_cast<size_t>(i)];
  return new ZipEntryList(list);
}

InputStream* ZipFile::getInputStream(ZipEntry* entry) {
  ReferenceCountedPointer<ZipEntry> held(entry);
  ZipArchiveState* s = state_.get();
  if (!s->handle || !entry) return new ZipEntryInputStream(state_, 0);
  // Opening another entry ends the stream that was reading the current one.
  if (s->openTicket) {
    unzCloseCurrentFile(s->handle);
    s->openTicket = 0;
  }
  bool located = false;
  if (entry->getArchive() == s->serial) {
    unz64_file_pos pos{entry->getDirectoryOffset(), entry->getEntryIndex()};
    located = unzGoToFilePos64(s->handle, &pos) == UNZ_OK;
  } else {
    std::vector<char> name;
    located = zipCString(entry->getName(), name, 256) && unzLocateFile(s->handle, name.data(), 0) == UNZ_OK;
  }
  if (!located || unzOpenCurrentFile(s->handle) != UNZ_OK) return new ZipEntryInputStream(state_, 0);
  s->openTicket = s->nextTicket++;
  return new ZipEntryInputStream(state_, s->openTicket);
}

ZipEntryInputStream::ZipEntryInputStream(std::shared_ptr<ZipArchiveState> state, uint64_t ticket)
    : state_(std::move(state)), ticket_(ticket) {}

ZipEntryInputStream::~ZipEntryInputStream() { ZipEntryInputStream::close(); }

bool ZipEntryInputStream::isCurrent() const {
  return ticket_ != 0 && state_->handle && state_->openTicket == ticket_;
}

void ZipEntryInputStream::close() {
  if (isCurrent()) {
    unzCloseCurrentFile(state_->handle);
    state_->openTicket = 0;
  }
  ticket_ = 0;
}

int32_t ZipEntryInputStream::read() {
  unsigned char b = 0;
  return read(&b, 1) == 1 ? b : -1;
}

int32_t ZipEntryInputStream::read(unsigned char* buffer, int32_t length) {
  if (!isCurrent() || !buffer || length <= 0) return -1;
  int r = unzReadCurrentFile(state_->handle, buffer, static_cast<unsigned>(length));
  return r > 0 ? r : -1;
}

}  // namespace midp
