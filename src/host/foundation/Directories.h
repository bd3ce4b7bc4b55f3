#pragma once
// Where the program finds its bundle and keeps its files: the stand-in for the
// platform's bundle and search paths.
//
// Two roots:
//   bundle  the read-only application bundle: Info.plist, the "res" folder, and the
//           language folders "<lang>.lproj" (at the bundle root, as the platform's bundle
//           lookup knows them; "res/<dir>/<lang>.lproj" folders are plain paths below res).
//   home    the application's writable home: "Documents", "Caches" and "tmp" below it.
//
// Each root is chosen, first match wins: the zibs flag (--bundle / --home), the
// environment (ZIBS_BUNDLE / ZIBS_HOME), the default:
//   bundle  the first existing of "<exe dir>/../bundle" (installed layout) and
//           "<exe dir>/../../bundle" (build tree: build/<preset>/src/main/zibs), else the
//           current directory;
//   home    "$XDG_DATA_HOME/zibs", else "$HOME/.local/share/zibs", else "./zibs-home".
// Tests call setDirectoryRoots with temporary folders.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct DirectoryRoots {
  std::string bundle;  // absolute path of the bundle root
  std::string home;    // absolute path of the home directory
};

// How resolveDirectoryRoots reads the environment; tests pass their own.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup systemEnvironment();

// Picks the roots by the rule above. Empty flag strings mean "not given"; exeDir may be
// empty (no executable-relative default). Relative paths are made absolute against the
// current directory. Does not touch the file system beyond existence checks.
DirectoryRoots resolveDirectoryRoots(const std::string& bundleFlag, const std::string& homeFlag,
                                     const EnvLookup& env, const std::string& exeDir);
// The folder of the running executable (from /proc/self/exe), or "" when unknown.
std::string executableDirectory();

// Installs the roots for the process and creates home, Documents, Caches and tmp when
// missing (a failure is logged, not fatal). Also drops the cached Info.plist so that the
// next infoPlist() reads the new bundle's. Call at start-up, before other threads ask.
void setDirectoryRoots(const DirectoryRoots& roots);
// The installed roots; until setDirectoryRoots is called, the ones resolved from the
// environment and defaults (without creating anything).
DirectoryRoots directoryRoots();

std::string bundleDirectory();
std::string resDirectory();                           // <bundle>/res
std::string lprojDirectory(const std::string& lang);  // <bundle>/<lang>.lproj
std::string homeDirectory();
std::string documentsDirectory();  // <home>/Documents
std::string cachesDirectory();     // <home>/Caches
std::string temporaryDirectory();  // <home>/tmp
// The "Documents" folder beside the bundle (the bundle's parent + "/Documents"): where
// the former install kept its saves.
std::string legacyDocumentsDirectory();

// The language names of the bundle's "<lang>.lproj" folders at its root, sorted.
std::vector<std::string> bundleLocalizations();

// The languages the bundle lookup tries, in order, for the given preferred languages:
// for each preferred language (e.g. "fr-FR") the localization that equals it, then the
// one equal to its language part ("fr"); then "Base"; then "en". Only localizations the
// bundle has are listed, each once.
std::vector<std::string> bundleLookupLanguages(const std::vector<std::string>& preferred);
// The preferred languages that the lookups below use when none are given (set at start-up
// from the device configuration; default {"en"}).
void setBundleLanguages(const std::vector<std::string>& preferred);
std::vector<std::string> bundleLanguages();

// The platform's bundle resource lookup for a path relative to the bundle root, e.g.
// "res/sound.wav": "<bundle>/<path>" when it exists, else "<bundle>/<L>.lproj/<path>" for
// each L of bundleLookupLanguages. Answers the absolute path of a regular file, or nullopt.
std::optional<std::string> bundleResourcePath(const std::string& relative);
std::optional<std::string> bundleResourcePath(const std::string& relative,
                                              const std::vector<std::string>& preferredLanguages);

// Joins a directory and a name with one '/' between them.
std::string joinPath(const std::string& dir, const std::string& name);

// Whole-file reading and replacing writes: host/foundation/FileIO.h.

}  // namespace host
