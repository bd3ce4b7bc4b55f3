/*
 * Decides where the bundle and home directories are and finds resources inside the bundle, in the
 * user's languages. Roots are either installed by setDirectoryRoots or resolved from the
 * environment on first use, then kept in one mutex-guarded state that every path function reads.
 * Installing roots also creates the home's folders and reloads the property list, while resolving
 * them on first use only computes paths. Lookups combine the stored languages with the .lproj
 * folders present on disk.
 */
#include "host/foundation/Directories.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "host/foundation/FileIO.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"

namespace host {
namespace fs = std::filesystem;

namespace {

struct DirectoryState {
  std::mutex mutex;
  std::optional<DirectoryRoots> roots;  // installed or resolved on first ask
  std::vector<std::string> languages{"en"};
};

DirectoryState& dirState() {
  static DirectoryState s;
  return s;
}

// Makes a path absolute and tidies it by text alone, without following symlinks: "/a/b/../c/"
// becomes "/a/c". The root "/" keeps its slash.
std::string dirAbsolute(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(p), ec);
  if (ec) abs = fs::path(p);
  std::string s = abs.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool dirIsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Resolving happens outside the lock, so two threads may both do it on first use. The second check
// keeps whichever result was stored first, so all callers see the same roots.
DirectoryRoots dirCurrentRoots() {
  DirectoryState& s = dirState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.roots) return *s.roots;
  }
  DirectoryRoots r = resolveDirectoryRoots("", "", systemEnvironment(), executableDirectory());
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.roots) s.roots = r;
  return *s.roots;
}

// "zh-Hans-CN" -> "zh-Hans" -> "zh": each shorter form of a language tag.
std::vector<std::string> dirLanguageFallbacks(std::string tag) {
  // Locale identifiers with underscores are accepted too, so "fr_CA" gives "fr-CA" and "fr".
  std::replace(tag.begin(), tag.end(), '_', '-');
  std::vector<std::string> forms;
  while (!tag.empty()) {
    forms.push_back(tag);
    size_t dash = tag.rfind('-');
    if (dash == std::string::npos) break;
    tag.resize(dash);
  }
  return forms;
}

bool dirIsRegularFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(p), ec);
}

// Resource names never climb out of the bundle.
bool dirIsSafeRelative(const std::string& rel) {
  if (rel.empty() || rel[0] == '/') return false;
  // Compares whole path components: "x/../y" is refused, but a file named "a..b" is allowed.
  for (const auto& part : fs::path(rel))
    if (part == "..") return false;
  return true;
}

}  // namespace

EnvLookup systemEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

// Empty on failure, which makes resolveDirectoryRoots skip its search beside the executable.
std::string executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return exe.parent_path().string();
}

// Picks each root on its own: the flag wins, then the environment, then a fallback. An empty
// variable counts as unset. It creates nothing and stores nothing, so it can be run with any
// environment.
DirectoryRoots resolveDirectoryRoots(const std::string& bundleFlag, const std::string& homeFlag,
                                     const EnvLookup& env, const std::string& exeDir) {
  auto get = [&env](const char* name) -> std::string {
    if (!env) return "";
    std::optional<std::string> v = env(name);
    return v ? *v : "";
  };
  DirectoryRoots r;
  if (!bundleFlag.empty()) {
    r.bundle = bundleFlag;
  } else if (std::string e = get("ZIBS_BUNDLE"); !e.empty()) {
    r.bundle = e;
  } else {
    std::string found(1, '.');
    if (!exeDir.empty()) {
      // The nearer folder wins: for an executable in /opt/zibs/bin, /opt/zibs/bundle is tried
      // before /opt/bundle. With neither present the bundle is the current directory.
      for (const char* rel : {"../bundle", "../../bundle"}) {
        fs::path candidate = fs::path(exeDir) / rel;
        if (dirIsDirectory(candidate)) {
          found = candidate.string();
          break;
        }
      }
    }
    r.bundle = std::move(found);
  }
  if (!homeFlag.empty()) {
    r.home = homeFlag;
  } else if (std::string e = get("ZIBS_HOME"); !e.empty()) {
    r.home = e;
  } else if (std::string xdg = get("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/') {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    r.home = (fs::path(xdg) / "zibs").string();
  } else if (std::string home = get("HOME"); !home.empty()) {
    r.home = (fs::path(home) / ".local/share/zibs").string();
  } else {
    r.home = "zibs-home";
  }
  r.bundle = dirAbsolute(r.bundle);
  r.home = dirAbsolute(r.home);
  return r;
}

void setDirectoryRoots(const DirectoryRoots& roots) {
  DirectoryRoots r{dirAbsolute(roots.bundle), dirAbsolute(roots.home)};
  {
    // The lock covers only the store. std::mutex is not recursive, so code run further down that
    // asks for a directory would deadlock if it were still held.
    std::lock_guard<std::mutex> lock(dirState().mutex);
    dirState().roots = r;
  }
  for (const std::string& dir :
       {r.home, joinPath(r.home, "Documents"), joinPath(r.home, "Caches"), joinPath(r.home, "tmp")}) {
    if (!createPrivateDirectories(dir))
      ZLOG_ERROR("directories: cannot create %s: %s", dir.c_str(), std::strerror(errno));
  }
  // Homes made before their folders were private get them closed now.
  for (const char* sub : {"Documents", "Caches", "tmp"}) {
    std::error_code ec;
    // Removes only the group and other bits and leaves the owner's alone; a failure is ignored.
    fs::permissions(joinPath(r.home, sub), fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::remove, ec);
  }
  if (!dirIsDirectory(r.bundle)) ZLOG_WARN("directories: bundle %s is not a directory", r.bundle.c_str());
  reloadInfoPlist();
}

DirectoryRoots directoryRoots() { return dirCurrentRoots(); }

std::string bundleDirectory() { return dirCurrentRoots().bundle; }
std::string resDirectory() { return joinPath(bundleDirectory(), "res"); }
std::string lprojDirectory(const std::string& lang) { return joinPath(bundleDirectory(), lang + ".lproj"); }
std::string homeDirectory() { return dirCurrentRoots().home; }
std::string documentsDirectory() { return joinPath(homeDirectory(), "Documents"); }
std::string cachesDirectory() { return joinPath(homeDirectory(), "Caches"); }
std::string temporaryDirectory() { return joinPath(homeDirectory(), "tmp"); }

// A Documents folder beside the bundle rather than in the home: /opt/app/bundle gives
// /opt/app/Documents.
std::string legacyDocumentsDirectory() {
  std::string parent = fs::path(bundleDirectory()).parent_path().string();
  return joinPath(parent.empty() ? "/" : parent, "Documents");
}

std::vector<std::string> bundleLocalizations() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(bundleDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    const std::string suffix = ".lproj";
    // The strict size test skips a folder named just ".lproj", which would give an empty language.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 && it->is_directory(ec))
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps only languages the bundle has, in order of preference and without duplicates. With fr, en
// and Base present, {"fr-CA", "en"} gives {"fr", "en", "Base"}: fr-CA has no folder, and the final
// "en" was already added.
std::vector<std::string> bundleLookupLanguages(const std::vector<std::string>& preferred) {
  std::vector<std::string> have = bundleLocalizations();
  std::set<std::string> haveSet(have.begin(), have.end());
  std::vector<std::string> order;
  std::set<std::string> seen;
  auto add = [&](const std::string& l) {
    if (haveSet.count(l) && seen.insert(l).second) order.push_back(l);
  };
  for (const std::string& p : preferred)
    for (const std::string& form : dirLanguageFallbacks(p)) add(form);
  add("Base");
  add("en");
  return order;
}

void setBundleLanguages(const std::vector<std::string>& preferred) {
  std::lock_guard<std::mutex> lock(dirState().mutex);
  dirState().languages = preferred;
}

std::vector<std::string> bundleLanguages() {
  std::lock_guard<std::mutex> lock(dirState().mutex);
  return dirState().languages;
}

std::optional<std::string> bundleResourcePath(const std::string& relative) {
  // bundleLanguages() returns a copy and releases the mutex, which the other overload locks again
  // through bundleDirectory().
  return bundleResourcePath(relative, bundleLanguages());
}

std::optional<std::string> bundleResourcePath(const std::string& relative,
                                              const std::vector<std::string>& preferredLanguages) {
  if (!dirIsSafeRelative(relative)) return std::nullopt;
  const std::string bundle = bundleDirectory();
  std::string direct = joinPath(bundle, relative);
  // A file directly in the bundle wins over any localized one of the same name.
  if (dirIsRegularFile(direct)) return direct;
  for (const std::string& lang : bundleLookupLanguages(preferredLanguages)) {
    std::string p = joinPath(joinPath(bundle, lang + ".lproj"), relative);
    if (dirIsRegularFile(p)) return p;
  }
  return std::nullopt;
}

// Puts exactly one slash at the seam when both parts have text: "a/" and "/b" give "a/b". Unlike
// the filesystem library's "/" operator, a name with a leading slash stays under dir instead of
// replacing it.
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (name.empty()) return dir;
  bool dirSlash = dir.back() == '/';
  bool nameSlash = name.front() == '/';
  if (dirSlash && nameSlash) return dir + name.substr(1);
  if (dirSlash || nameSlash) return dir + name;
  return dir + "/" + name;
}

}  // namespace host
