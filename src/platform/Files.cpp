/*
 * Resolves resource and save names to files in Documents, Caches and the bundle, opens read
 * streams on them, and carries old saves over into Documents. The name searches try Documents
 * before the bundle's res folder, so a file placed there overrides the shipped one. Functions that
 * take Strings hold them on entry, which keeps a count-0 argument alive through the call and
 * releases it on return. The save alert has state shared by the whole process: a presenter under a
 * mutex and an atomic once-per-run flag.
 */
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "platform/File.h"
#include "runtime/DataOutputStream.h"

namespace midp {
namespace {

namespace fs = std::filesystem;

// Guards gAlertPresenter only; gAlertShown is atomic and is tested without the lock.
std::mutex gAlertMutex;
SaveFailedAlertPresenter gAlertPresenter;
std::atomic<bool> gAlertShown{false};

String* filesString(const std::string& utf8) { return String::fromUtf8(utf8); }

// The error_code overload makes a failed query answer false instead of throwing.
bool filesIsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string filesLower(std::string s) {
  // Works byte by byte. The parameter is unsigned char because std::tolower is undefined for
  // negative values, which plain char can give for UTF-8 bytes.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The bundle lookup of a relative path, as a String, or null.
String* filesBundleLookup(const std::string& relative) {
  auto found = host::bundleResourcePath(relative);
  return found ? filesString(*found) : nullptr;
}

// A full path inside `dir` (no "..", no link out of it by name): content packs name their
// files by their place in the home's Caches or the bundle's baked packs.
bool filesInside(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  // The comparison is purely textual and reads no disk. With dir "/a/Caches", the path
  // "/a/Caches/../x" normalizes to "/a/x", whose relative form is "../x", so it is refused;
  // "/a/Caches/p/x" gives "p/x" and passes.
  const fs::path normal = fs::path(path).lexically_normal();
  const fs::path relative = normal.lexically_relative(fs::path(dir).lexically_normal());
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

}  // namespace

String* GetDocumentsDirectory() { return filesString(host::documentsDirectory()); }

String* GetCachesDirectory() { return filesString(host::cachesDirectory()); }

String* GetLegacyDocumentsDirectory() { return filesString(host::legacyDocumentsDirectory()); }

String* GetDocumentsFilePath(String* name) {
  ReferenceCountedPointer<String> held(name);
  ReferenceCountedPointer<File> f(new File(GetDocumentsDirectory(), name));
  // getPath takes no reference and f releases its String on return, so the caller gets a copy.
  return new String(*f->getPath());
}

String* GetBundleResourcePath(String* name) {
  ReferenceCountedPointer<String> held(name);
  std::string n;
  if (!ToFileSystemPath(name, n)) return nullptr;
  return filesBundleLookup("res/" + n);
}

String* GetLocalizedResourcePath(String* name) {
  ReferenceCountedPointer<String> held(name);
  std::string n;
  if (!ToFileSystemPath(name, n)) return nullptr;
  return filesBundleLookup(n);
}

String* FindLocalizedFile(String* path, String* language) {
  ReferenceCountedPointer<String> heldPath(path), heldLanguage(language);
  std::string p;
  if (!ToFileSystemPath(path, p)) return nullptr;
  ReferenceCountedPointer<File> file(new File(path));
  ReferenceCountedPointer<String> dirString(file->getParent());
  ReferenceCountedPointer<String> nameString(file->getName());
  std::string dir, name, lang;
  if (dirString && !ToFileSystemPath(dirString, dir)) return nullptr;
  ToFileSystemPath(nameString, name);
  // A language that cannot be converted is treated like a null one: the plain candidates are still
  // tried.
  bool withLanguage = language && ToFileSystemPath(language, lang);
  // For path "ui/menu.txt" and language "fr", dirSlash is "ui/" and lproj is "fr.lproj", so the
  // first candidate is Documents followed by "/ui/fr.lproj/menu.txt". Without a parent, dirSlash
  // stays empty and adds no stray slash.
  std::string dirSlash = dirString ? dir + "/" : "";
  std::string lproj = lang + ".lproj";
  std::string documents = host::documentsDirectory();

  if (withLanguage) {
    std::string c1 = documents + "/" + dirSlash + lproj + "/" + name;
    if (filesIsRegularFile(c1)) return filesString(c1);
  }
  std::string c2 = host::joinPath(documents, p);
  if (filesIsRegularFile(c2)) return filesString(c2);
  if (withLanguage) {
    if (String* c3 = filesBundleLookup("res/" + dirSlash + lproj + "/" + name)) return c3;
  }
  if (String* c4 = filesBundleLookup("res/" + dirSlash + name)) return c4;
  if (withLanguage) {
    std::string c5 = dirSlash + lproj + "/" + name;
    if (filesIsRegularFile(c5)) return filesString(c5);
  }
  return nullptr;
}

FileInputStreamIPhone* OpenResourceStream(String* name) {
  ReferenceCountedPointer<String> held(name);
  ReferenceCountedPointer<File> inDocuments(new File(GetDocumentsDirectory(), name));
  ReferenceCountedPointer<String> path;
  const std::string full = name ? name->toUtf8() : std::string();
  // A leading slash alone is not enough to open a name as a full path: outside these two folders
  // it is looked up beneath Documents and then res, like other names.
  if (!full.empty() && full[0] == '/' &&
      (filesInside(full, host::cachesDirectory()) || filesInside(full, host::bundleDirectory()))) {
    path = new String(*name);
  } else if (inDocuments->exists()) {
    path = inDocuments->getPath();
  } else {
    // Only the two resource folders: a bare name is never opened from the working directory.
    path = GetBundleResourcePath(name);
  }
  // path is null when the bundle lookup found nothing; OpenFileStream then answers null and the
  // warning below covers that case too.
  FileInputStreamIPhone* stream = OpenFileStream(path);
  // One prefix for every resource the game asks for and does not find, so a run's log
  // can be searched for them.
  if (!stream) ZLOG_WARN("missing resource: %s", name ? name->toUtf8().c_str() : "(no name)");
  return stream;
}

FileInputStreamIPhone* OpenFileStream(String* path) {
  ReferenceCountedPointer<String> held(path);
  if (!path) return nullptr;
  auto* stream = new FileInputStreamIPhone(path);
  if (!stream->isOpen()) {
    // No reference has been taken on the stream yet, so it is deleted directly.
    delete stream;
    return nullptr;
  }
  return stream;
}

void SetSaveFailedAlertPresenter(SaveFailedAlertPresenter presenter) {
  std::lock_guard<std::mutex> lock(gAlertMutex);
  gAlertPresenter = std::move(presenter);
}

void ResetSaveFailedAlertForTesting() { gAlertShown.store(false); }

void ShowSaveFailedAlert() {
  // The exchange lets exactly one of several failing threads through.
  if (gAlertShown.exchange(true)) return;
  SaveFailedAlertPresenter presenter;
  {
    std::lock_guard<std::mutex> lock(gAlertMutex);
    // Copied so that the call happens outside the lock; a presenter that installs another one
    // would otherwise deadlock on the mutex.
    presenter = gAlertPresenter;
  }
  if (presenter) {
    presenter("Save Failed", "No Space", "Ok");
  } else {
    ZLOG_WARN("Save Failed: No Space");
  }
}

void GamestatePort::run() {
  ZLOG_INFO("RW: Gamestate port");
  std::string documents = host::documentsDirectory();
  std::string marker = documents + "/gsmoved";
  {
    // Only the marker's presence counts; its content is not read.
    ReferenceCountedPointer<FileInputStreamIPhone> existing(new FileInputStreamIPhone(filesString(marker)));
    if (existing->isOpen()) return;
  }
  std::string legacy = host::legacyDocumentsDirectory();
  // This return writes no marker, so the comparison is made again on the next run.
  if (filesLower(legacy) == filesLower(documents)) {
    ZLOG_INFO("Gamestate - Source and Destination of game state is same");
    return;
  }
  ZLOG_INFO("RW: Gamestate port - Start");
  std::error_code ec;
  std::vector<fs::path> entries;
  // Entries are gathered before anything is copied, so the copying cannot disturb the iteration. A
  // former folder that cannot be opened yields no entries, and the marker is still written.
  for (fs::directory_iterator it(legacy, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& from : entries) {
    std::string name = from.filename().string();
    if (filesLower(name) == "tc") continue;
    fs::path to = fs::path(documents) / name;
    std::error_code copyError;
    // A file already in Documents is newer than the former one: keep it.
    if (fs::exists(fs::symlink_status(to, copyError))) continue;
    // Folders are copied whole, but one whose name already exists in Documents was skipped above
    // and is not merged.
    fs::copy(from, to, fs::copy_options::recursive, copyError);
    if (copyError) ZLOG_WARN("Gamestate - cannot copy %s: %s", name.c_str(), copyError.message().c_str());
  }
  // Written after the copying, so a run cut short earlier starts over next time and passes by the
  // entries already in Documents.
  ReferenceCountedPointer<FileOutputStreamIPhone> out(new FileOutputStreamIPhone(filesString(marker)));
  if (out->isOpen()) {
    ReferenceCountedPointer<DataOutputStream> data(new DataOutputStream(out));
    data->writeInt(1);
    data->close();
    out->close();
  }
  ZLOG_INFO("RW: Gamestate port - End");
}

}  // namespace midp
