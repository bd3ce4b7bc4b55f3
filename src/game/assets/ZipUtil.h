#pragma once
// Single files out of zip data held in memory (the store screens' product pictures),
// without writing the archive anywhere. minizip reads the data through file functions
// over the memory block; the block's state belongs to the ZipUtil that opened it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace midp {

// The memory block as minizip's file: position and size in bytes. Reads take at most
// what is left; seeks outside [0, size] fail and leave the position.
struct ZipMemoryFile {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
  bool failed = false;  // the last read came short or a seek was refused

  // The open callback's work: only the name "gData" opens the block.
  bool open(const char* name);
  uint64_t read(void* buffer, uint64_t count);
  // origin 0: from the start, 1: from the position, 2: from the end. 0 or -1.
  long seek(int64_t offset, int origin);
  uint64_t tell() const { return position; }
};

class ZipUtil {
 public:
  ZipUtil();
  ~ZipUtil();
  ZipUtil(const ZipUtil&) = delete;
  ZipUtil& operator=(const ZipUtil&) = delete;

  // Opens the data as an archive, replacing what was open; the data must stay alive
  // while it is open. False for data that is no zip archive.
  bool UnzipOpenData(const std::vector<uint8_t>& data);
  bool CreateAndOpenFile(const std::vector<uint8_t>& data);
  // The named file's contents (names compared without regard to letter case), or the
  // index-th file's (0 the first); nullopt when missing or unreadable. A file whose data
  // fails its check gives what was read before the failure.
  std::optional<std::vector<uint8_t>> GetFileData(const std::vector<uint8_t>& data, const std::string& name);
  std::optional<std::vector<uint8_t>> GetFileData(const std::vector<uint8_t>& data, int32_t index);
  // Closes the archive; true when one was open.
  bool CloseAndDeleteFile();
  // The open archive's unzip handle; null when nothing is open.
  void* zipArchive() const { return archive_; }
  const ZipMemoryFile& memoryFile() const { return memory_; }

 private:
  std::vector<uint8_t> readCurrent();

  void* archive_ = nullptr;
  ZipMemoryFile memory_;
};

}  // namespace midp
