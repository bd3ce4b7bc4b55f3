/*
 * Lets minizip read an archive held in a byte vector instead of on disk, and unpacks one entry by
 * name or by position. The callbacks pass minizip's file calls to a ZipMemoryFile, which only
 * borrows the vector, so the vector must stay alive and unchanged until CloseAndDeleteFile.
 * GetFileData opens, finds, unpacks and closes in one call, so no archive stays open after it
 * returns.
 */
#include "game/assets/ZipUtil.h"

#include <unzip.h>

#include <cstring>

#include "host/foundation/Log.h"

namespace midp {
namespace {

constexpr const char* kMemoryArchiveName = "gData";
constexpr int kPieceSize = 4096;
// Nothing the store shows is larger; a bigger claim is damaged data.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

ZipMemoryFile* zipMemory(voidpf opaque) { return static_cast<ZipMemoryFile*>(opaque); }

// The returned stream is the same object as opaque, so the other callbacks work from opaque. Null
// tells minizip that the open failed.
voidpf zipUtilOpen(voidpf opaque, const void* name, int /*mode*/) {
  ZipMemoryFile* m = zipMemory(opaque);
  return m->open(static_cast<const char*>(name)) ? m : nullptr;
}
uLong zipUtilRead(voidpf opaque, voidpf stream, void* buf, uLong size) {
  return stream ? static_cast<uLong>(zipMemory(opaque)->read(buf, size)) : 0;
}
uLong zipUtilWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T zipUtilTell(voidpf opaque, voidpf) { return zipMemory(opaque)->tell(); }
long zipUtilSeek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  return zipMemory(opaque)->seek(static_cast<int64_t>(offset), origin);
}
int zipUtilClose(voidpf, voidpf) { return 0; }
int zipUtilError(voidpf opaque, voidpf) { return zipMemory(opaque)->failed ? 1 : 0; }

}  // namespace

bool ZipMemoryFile::open(const char* name) {
  position = 0;
  failed = false;
  if (!name || std::strcmp(name, kMemoryArchiveName) != 0 || !data) {
    size = 0;
    return false;
  }
  return true;
}

uint64_t ZipMemoryFile::read(void* buffer, uint64_t count) {
  // The comparison keeps the unsigned difference from wrapping. With size 10, position 8 and count
  // 4, 2 bytes are copied, position becomes 10 and failed is set, since a short read counts as an
  // error.
  uint64_t left = position < size ? size - position : 0;
  uint64_t n = count < left ? count : left;
  if (n) std::memcpy(buffer, data + position, n);
  position += n;
  failed = n < count;
  return n;
}

long ZipMemoryFile::seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<int64_t>(position);
      break;
    case 2:
      base = static_cast<int64_t>(size);
      break;
    default:
      failed = true;
      return -1;
  }
  // Checked without overflow: the target must lie in [0, size].
  if ((offset < 0 && -(offset + 1) >= base) || (offset > 0 && static_cast<uint64_t>(offset) > size - base)) {
    // With base 10, an offset of -10 passes because 9 is below 10, and -11 is refused. Adding 1
    // before negating keeps the smallest int64_t from overflowing.
    failed = true;
    return -1;
  }
  position = static_cast<uint64_t>(base + offset);
  return 0;
}

ZipUtil::ZipUtil() = default;

ZipUtil::~ZipUtil() { CloseAndDeleteFile(); }

bool ZipUtil::UnzipOpenData(const std::vector<uint8_t>& data) {
  // An open archive reads through memory_, so it has to be closed before memory_ is overwritten.
  CloseAndDeleteFile();
  memory_ = ZipMemoryFile{};
  memory_.data = data.data();
  memory_.size = data.size();
  if (data.empty()) return false;
  zlib_filefunc64_def io{};
  io.zopen64_file = zipUtilOpen;
  io.zread_file = zipUtilRead;
  io.zwrite_file = zipUtilWrite;
  io.ztell64_file = zipUtilTell;
  io.zseek64_file = zipUtilSeek;
  io.zclose_file = zipUtilClose;
  io.zerror_file = zipUtilError;
  io.opaque = &memory_;
  archive_ = unzOpen2_64(kMemoryArchiveName, &io);
  return archive_ != nullptr;
}

bool ZipUtil::CreateAndOpenFile(const std::vector<uint8_t>& data) { return UnzipOpenData(data); }

bool ZipUtil::CloseAndDeleteFile() {
  if (!archive_) return false;
  unzClose(static_cast<unzFile>(archive_));
  archive_ = nullptr;
  memory_ = ZipMemoryFile{};
  return true;
}

std::vector<uint8_t> ZipUtil::readCurrent() {
  std::vector<uint8_t> out;
  unsigned char piece[kPieceSize];
  for (;;) {
    int r = unzReadCurrentFile(static_cast<unzFile>(archive_), piece, kPieceSize);
    // The cap is tested before the piece is appended, so the output stays within 64 MiB whatever
    // size the entry claims.
    if (r <= 0 || out.size() + static_cast<size_t>(r) > kMaxFileBytes) break;
    out.insert(out.end(), piece, piece + r);
  }
  unzCloseCurrentFile(static_cast<unzFile>(archive_));
  return out;
}

std::optional<std::vector<uint8_t>> ZipUtil::GetFileData(const std::vector<uint8_t>& data,
                                                         const std::string& name) {
  if (!CreateAndOpenFile(data)) return std::nullopt;
  // c_str() ends at the first zero byte, so a name holding one would be looked up by its front
  // part alone; such names are refused.
  unzFile zip = static_cast<unzFile>(archive_);
  // 2: names compared without regard to letter case.
  if (name.find('\0') != std::string::npos || unzLocateFile(zip, name.c_str(), 2) != UNZ_OK) {
    ZLOG_WARN("Unable to locate file %s in archive", name.c_str());
    CloseAndDeleteFile();
    return std::nullopt;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    CloseAndDeleteFile();
    return std::nullopt;
  }
  std::vector<uint8_t> out = readCurrent();
  CloseAndDeleteFile();
  return out;
}

std::optional<std::vector<uint8_t>> ZipUtil::GetFileData(const std::vector<uint8_t>& data, int32_t index) {
  if (index < 0 || !CreateAndOpenFile(data)) {
    CloseAndDeleteFile();
    return std::nullopt;
  }
  unzFile zip = static_cast<unzFile>(archive_);
  // Index 2 is the first entry plus two moves; an index past the last entry ends with step not
  // UNZ_OK and gives nullopt.
  int step = unzGoToFirstFile(zip);
  // Steps to the index-th entry without reading the ones before it.
  for (int32_t i = 0; step == UNZ_OK && i < index; ++i) step = unzGoToNextFile(zip);
  if (step != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
    CloseAndDeleteFile();
    return std::nullopt;
  }
  std::vector<uint8_t> out = readCurrent();
  CloseAndDeleteFile();
  return out;
}

}  // namespace midp
