#include "host/foundation/FileIO.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/foundation/Log.h"

namespace host {

namespace {

bool fileIOWriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// After a rename the folder's entry must reach the device too; a failure here leaves
// the new file in place, so it is only logged.
void fileIOSyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) ZLOG_DEBUG("cannot sync folder %s", folder.c_str());
  ::close(fd);
}

}  // namespace

bool createPrivateDirectories(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) return false;
  if (fs::is_directory(path, ec)) return true;
  const fs::path p(path);
  if (p.has_parent_path() && p.parent_path() != p && !createPrivateDirectories(p.parent_path().string()))
    return false;
  if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
  return fs::is_directory(path, ec);
}

std::FILE* createPrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

const char* systemErrorText(int error) { return error != 0 ? std::strerror(error) : "no reason given"; }

bool writeFileReplacing(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) createPrivateDirectories(target.parent_path().string());
  fs::path tmp = target;
  tmp += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
  // Each failure is logged with the system's reason.
  errno = 0;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) {
    ZLOG_WARN("cannot write %s: %s", tmp.c_str(), systemErrorText(errno));
    return false;
  }
  // The bytes reach the device before the rename makes them the file: a crash leaves
  // the old file or the new one, never an empty or torn one.
  errno = 0;
  const bool written = fileIOWriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  errno = 0;
  const bool closed = ::close(fd) == 0;
  if (written) error = errno;
  if (!closed || !written) {
    fs::remove(tmp, ec);
    ZLOG_WARN("cannot write %s: %s", tmp.c_str(), systemErrorText(error));
    return false;
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(tmp, ec);
    ZLOG_WARN("cannot replace %s: %s", path.c_str(), why.c_str());
    return false;
  }
  fileIOSyncFolder(target.parent_path());
  return true;
}

namespace {
// The file streams of earlier versions named their temporary files
// "<name>.tmp-<salt>-<n>", with a random 32-bit salt where the process id is now. A
// number of ten digits is never a process id (those stay below 2^22), so such a file's
// writer has ended; a shorter salt reads as a process id and goes when no such process runs.
constexpr pid_t kEndedWriter = -1;

// The process id in "<name>.tmp<pid>.<n>", the name writeFileReplacing gives its
// temporary file, or in "<name>.tmp-<pid>-<n>", the one of the game's file output
// streams; kEndedWriter for an earlier version's stream temporary; 0 for any other name.
pid_t replacementWriter(const std::string& file) {
  const size_t mark = file.rfind(".tmp");
  if (mark == std::string::npos || mark == 0) return 0;
  const bool stream = file.compare(mark + 4, 1, "-") == 0;
  const size_t first = mark + (stream ? 5 : 4);
  const size_t dot = file.find(stream ? '-' : '.', first);
  if (dot == std::string::npos || dot == first || dot + 1 == file.size()) return 0;
  const std::string pid = file.substr(first, dot - first), n = file.substr(dot + 1);
  if (pid.find_first_not_of("0123456789") != std::string::npos ||
      n.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  if (stream && pid.size() == 10 && std::stoull(pid) <= UINT32_MAX) return kEndedWriter;
  if (pid.size() > 9) return 0;
  return static_cast<pid_t>(std::stol(pid));
}
}  // namespace

int removeUnfinishedReplacements(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const pid_t writer = replacementWriter(it->path().filename().string());
    if (writer == 0 || writer == ::getpid()) continue;
    // A writer still running may yet rename its file into place.
    if (writer != kEndedWriter && (::kill(writer, 0) == 0 || errno != ESRCH)) continue;
    stale.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& path : stale) {
    std::error_code removeError;
    if (!fs::remove(path, removeError)) continue;
    ++removed;
    ZLOG_INFO("removed an unfinished write: %s", path.lexically_relative(folder).c_str());
  }
  return removed;
}

std::string fileCheckSum(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

bool syncStream(std::FILE* file) {
  if (!file) return false;
  if (std::fflush(file) != 0) return false;
  return ::fsync(::fileno(file)) == 0;
}

}  // namespace host
