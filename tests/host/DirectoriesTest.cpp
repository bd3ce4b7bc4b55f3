/*
 * Checks how the bundle and home folders are chosen, how resources and Info.plist are found in the
 * bundle, and how files are written and tidied in the home. Resolving roots is a plain computation
 * on flags, environment and the executable's folder, while installing them changes state of the
 * whole process that the lookups then read. Installing also creates the home's folders and
 * tightens their permissions. Tests that install roots use the fixture, which restores the earlier
 * ones. The last two tests cover replacing writes, first their file modes and then the temporary
 * files that a killed process leaves.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/InfoPlist.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

// The lambda holds its own copy of the map, so the lookup stays valid after this function returns.
// A missing name gives nullopt and an empty variable gives an empty string, two cases the resolver
// has to treat alike.
host::EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Puts the process's roots back after a test that installs its own.
class DirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = host::directoryRoots(); }
  // The languages are process-wide too and one test sets them to French, so they go back to
  // English along with the roots.
  void TearDown() override {
    host::setBundleLanguages({"en"});
    host::setDirectoryRoots(saved_);
  }
  // Not part of SetUp, because tests fill the bundle before installing it and some install other
  // roots instead.
  void install() { host::setDirectoryRoots({bundle_.path().string(), home_.path().string()}); }
  testsupport::TempDir bundle_, home_;

 private:
  host::DirectoryRoots saved_;
};

TEST(DirectoryRoots, FlagsBeatEnvironmentBeatDefaults) {
  testsupport::TempDir tree;
  // The bundle lies beside the src folder that holds the executable's folder, so it is found by
  // going up from build/release/src/main to build/release.
  fs::create_directories(tree / "build/release/bundle");
  fs::create_directories(tree / "build/release/src/main");
  const std::string exeDir = (tree / "build/release/src/main").string();
  const auto env = fakeEnv({{"ZIBS_BUNDLE", "/env/bundle"},
                            {"ZIBS_HOME", "/env/home"},
                            {"XDG_DATA_HOME", "/xdg"},
                            {"HOME", "/users/z"}});

  // All sources are present here and the flags win; the calls below take them away one by one to
  // reach the next in rank.
  host::DirectoryRoots r = host::resolveDirectoryRoots("/flag/bundle", "/flag/home", env, exeDir);
  EXPECT_EQ(r.bundle, "/flag/bundle");
  EXPECT_EQ(r.home, "/flag/home");

  r = host::resolveDirectoryRoots("", "", env, exeDir);
  EXPECT_EQ(r.bundle, "/env/bundle");
  EXPECT_EQ(r.home, "/env/home");

  // Without the program's own variables, the home is a zibs folder under XDG_DATA_HOME, and the
  // trailing slash of "/xdg/" is not doubled.
  r = host::resolveDirectoryRoots("", "", fakeEnv({{"XDG_DATA_HOME", "/xdg/"}, {"HOME", "/users/z"}}),
                                  exeDir);
  EXPECT_EQ(r.bundle, (tree / "build/release/bundle").string());  // the build tree's bundle
  EXPECT_EQ(r.home, "/xdg/zibs");

  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME takes over. With no
  // executable folder to search from, the bundle falls back to the current folder.
  r = host::resolveDirectoryRoots("", "", fakeEnv({{"XDG_DATA_HOME", "relative"}, {"HOME", "/users/z"}}), "");
  EXPECT_EQ(r.bundle, fs::current_path().string());
  EXPECT_EQ(r.home, "/users/z/.local/share/zibs");

  // Empty variables count as unset; relative flags become absolute.
  r = host::resolveDirectoryRoots("b", "", fakeEnv({{"ZIBS_HOME", ""}, {"HOME", "/h"}}), "");
  EXPECT_EQ(r.bundle, (fs::current_path() / "b").string());
  EXPECT_EQ(r.home, "/h/.local/share/zibs");
}

TEST_F(DirectoriesTest, InstalledRootsGiveTheStandardFolders) {
  install();
  const std::string home = home_.path().string();
  const std::string bundle = bundle_.path().string();
  EXPECT_EQ(host::bundleDirectory(), bundle);
  EXPECT_EQ(host::resDirectory(), bundle + "/res");
  EXPECT_EQ(host::lprojDirectory("fr"), bundle + "/fr.lproj");
  EXPECT_EQ(host::documentsDirectory(), home + "/Documents");
  EXPECT_EQ(host::cachesDirectory(), home + "/Caches");
  // The legacy folder is a sibling of the bundle, not a part of the home.
  EXPECT_EQ(host::legacyDocumentsDirectory(), bundle_.path().parent_path().string() + "/Documents");
  // These must exist on disk, not just be named, since callers write into them directly.
  for (const std::string& dir :
       {host::documentsDirectory(), host::cachesDirectory(), host::temporaryDirectory()})
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

TEST_F(DirectoriesTest, BundleLookupFindsPlainThenLocalizedFiles) {
  bundle_.write("res/plain.bin", "plain");
  bundle_.write("fr.lproj/res/strings.bin", "fr");
  bundle_.write("en.lproj/res/strings.bin", "en");
  bundle_.write("en.lproj/res/only_en.bin", "en");
  bundle_.write("pt-BR.lproj/res/strings.bin", "pt-BR");
  bundle_.write("Base.lproj/res/base.bin", "base");
  // A folder named like a resource file, for the check below that lookup returns files alone.
  fs::create_directories(bundle_ / "res/dir.bin");
  install();

  // The names come from the .lproj folders, in sorted order, and the plain res folder is not among
  // them.
  EXPECT_EQ(host::bundleLocalizations(), (std::vector<std::string>{"Base", "en", "fr", "pt-BR"}));
  // There is no fr-CA folder, so that language falls back to fr, while pt-BR matches exactly. Base
  // and en follow as fallbacks for files the user's languages lack.
  EXPECT_EQ(host::bundleLookupLanguages({"fr-CA", "pt-BR"}),
            (std::vector<std::string>{"fr", "pt-BR", "Base", "en"}));

  const std::string b = bundle_.path().string();
  EXPECT_EQ(host::bundleResourcePath("res/plain.bin", {"fr"}), b + "/res/plain.bin");
  EXPECT_EQ(host::bundleResourcePath("res/strings.bin", {"fr-FR"}), b + "/fr.lproj/res/strings.bin");
  EXPECT_EQ(host::bundleResourcePath("res/strings.bin", {"pt-BR"}), b + "/pt-BR.lproj/res/strings.bin");
  // German has no folder and Base lacks this file, so the search ends at English.
  EXPECT_EQ(host::bundleResourcePath("res/strings.bin", {"de"}), b + "/en.lproj/res/strings.bin");
  // The fallback works file by file: French exists as a folder but does not hold this one.
  EXPECT_EQ(host::bundleResourcePath("res/only_en.bin", {"fr"}), b + "/en.lproj/res/only_en.bin");
  EXPECT_EQ(host::bundleResourcePath("res/base.bin", {"fr"}), b + "/Base.lproj/res/base.bin");
  EXPECT_FALSE(host::bundleResourcePath("res/missing.bin", {"fr"}));
  EXPECT_FALSE(host::bundleResourcePath("res/dir.bin", {"fr"}));  // folders are not resources
  EXPECT_FALSE(host::bundleResourcePath("../outside", {"fr"}));

  // Without languages the lookup uses the ones set at start-up.
  host::setBundleLanguages({"fr"});
  EXPECT_EQ(host::bundleResourcePath("res/strings.bin"), b + "/fr.lproj/res/strings.bin");
}

TEST_F(DirectoriesTest, InfoPlistComesFromTheBundleRootAndFollowsNewRoots) {
  bundle_.write("Info.plist",
                "<plist><dict><key>UIRemoteNotificationType</key><string>Badge Alert</string>"
                "<key>EAGLRenderingAPI</key><integer>2</integer></dict></plist>");
  install();
  EXPECT_EQ(host::infoPlistString("UIRemoteNotificationType"), "Badge Alert");
  EXPECT_EQ(host::infoPlistValue("EAGLRenderingAPI"), 2);
  EXPECT_FALSE(host::infoPlistString("EAGLRenderingAPI"));  // not a string
  EXPECT_FALSE(host::infoPlistHas("Missing"));
  // A missing key gives a JSON null, so callers can test the value without catching an exception.
  EXPECT_TRUE(host::infoPlistValue("Missing").is_null());

  testsupport::TempDir emptyBundle;
  // Capturing starts before the roots change, so the message is caught whether the plist is read
  // at once or on first use.
  testsupport::LogCapture log;
  host::setDirectoryRoots({emptyBundle.path().string(), home_.path().string()});
  // The values of the earlier bundle must not linger; a bundle without the file gives an empty
  // object and a log line.
  EXPECT_EQ(host::infoPlist(), nlohmann::json::object());
  EXPECT_TRUE(log.contains("Info.plist"));

  host::setInfoPlistForTesting({{"CFBundleVersion", "1.2.3"}});
  EXPECT_EQ(host::infoPlistString("CFBundleVersion"), "1.2.3");
  // Reloading drops the injected values and reads from the installed roots, which still point at
  // the empty bundle.
  host::reloadInfoPlist();
  EXPECT_FALSE(host::infoPlistHas("CFBundleVersion"));
}

}  // namespace

namespace {

// The mask keeps the nine read, write and execute bits, so the result compares directly with octal
// modes such as 0700.
unsigned modeOf(const fs::path& p) {
  return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all);
}

// The home holds private data: its folders are the user's alone, and every replacing
// write leaves a 0600 file, also over an older world-readable one.
TEST_F(DirectoriesTest, HomeFoldersAndReplacedFilesArePrivate) {
  const fs::path home = home_ / "new/home";
  // An older home whose Documents folder is 0755, readable by others, next to a new one that does
  // not exist yet.
  fs::create_directories(home_ / "old/home/Documents");
  fs::permissions(home_ / "old/home/Documents", fs::perms::owner_all | fs::perms::group_read |
                                                    fs::perms::others_read | fs::perms::group_exec |
                                                    fs::perms::others_exec);
  // Installing the roots has to create the missing folders with mode 0700 and also tighten the
  // existing 0755 one.
  for (const fs::path& root : {home, home_ / "old/home"}) {
    SCOPED_TRACE(root.string());
    host::setDirectoryRoots({bundle_.path().string(), root.string()});
    for (const char* sub : {"Documents", "Caches", "tmp"}) EXPECT_EQ(modeOf(root / sub), 0700u) << sub;
  }
  EXPECT_EQ(modeOf(home), 0700u);
  EXPECT_EQ(modeOf(home_ / "new"), 0700u);  // made on the way

  const fs::path file = home / "Documents/deep/er/settings.plist";
  // The write makes the missing folders deep and er itself, and they must be as private as the
  // standard ones.
  ASSERT_TRUE(host::writeFileReplacing(file.string(), "first"));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(home / "Documents/deep"), 0700u);
  EXPECT_EQ(modeOf(home / "Documents/deep/er"), 0700u);
  // Loosens the file to 0644, as an older one might be.
  fs::permissions(
      file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // The replacement must not take over the mode of the file it replaces, so the result is 0600
  // again.
  ASSERT_TRUE(host::writeFileReplacing(file.string(), "second"));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(host::readWholeFile(file.string()), "second");
  // One entry means that the two writes left no temporary file beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  // A folder that cannot be made: the write fails and leaves nothing behind.
  host::writeFileReplacing((home / "blocker").string(), "x");
  // The blocker is a regular file, so no folder can be made beneath it whatever the user's rights;
  // a permission-based obstacle would not stop root.
  EXPECT_FALSE(host::writeFileReplacing((home / "blocker/inner/f").string(), "y"));
}

// A process killed between a replacing write and its rename leaves the temporary file;
// the next start removes those of ended processes anywhere in the home, those of earlier
// versions' naming too, and nothing else.
TEST_F(DirectoriesTest, UnfinishedReplacementsOfEndedProcessesAreRemoved) {
  // A child that ends at once supplies a process id that really was in use and is now over. It
  // leaves through _exit so that it runs no exit handlers and does not flush output buffers copied
  // from the parent. Waiting for it matters, because an unreaped child still counts as an existing
  // process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // Must come before the wait: a failed fork returns -1, which would make waitpid wait for any
  // child.
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), self = std::to_string(::getpid());
  // Two namings are recognised, ".tmp<id>.<count>" and ".tmp-<id>-<count>". In the dashed one the
  // number may be anything that fits 32 bits, up to 4294967295.
  const std::vector<std::string> stale = {"Documents/version.tmp" + dead + ".3",
                                          "Caches/tc/index.tmp" + dead + ".0",
                                          "Library/StoreKit/state.json.tmp" + dead + ".12",
                                          // the game's file streams: the packs' registry, the marker
                                          "Caches/dlcdata.bin.tmp-" + dead + "-0",
                                          "Documents/gsmoved.tmp-" + dead + "-7",
                                          // earlier versions' streams: a 32-bit salt in place of the process id
                                          "Documents/vroxset.tmp-1234567890-1", "Caches/dlcdata.bin.tmp-4294967295-3"};
  // Near misses that must survive: the id of this running process, 4294967296 and an eleven-digit
  // number, both beyond 32 bits, a salt-sized number in the dotted form, a count that is missing
  // or not a number, and dots mixed with dashes.
  const std::vector<std::string> kept = {"Documents/adtrackingevents.tmp" + self + ".1",  // still being written
                                         "Caches/dlcslots.bin.tmp-" + self + "-2",
                                         "Documents/notes.tmp", "Documents/d.tmp-4294967296-1",
                                         "Documents/e.tmp-12345678901-1", "Documents/f.tmp1234567890.1",
                                         "Documents/a.tmp" + dead + ".x", "Documents/b.tmp-" + dead + ".1",
                                         "Documents/c.tmp-" + dead + "-", "Documents/version"};
  // The replacing write also makes the nested folders, such as Library/StoreKit, so the removal
  // has to search below the top level.
  for (const std::string& name : stale) ASSERT_TRUE(host::writeFileReplacing((home_ / name).string(), "x"));
  for (const std::string& name : kept) ASSERT_TRUE(host::writeFileReplacing((home_ / name).string(), "x"));
  // Seven is the whole stale list: three dotted names, two dashed ones with the ended id and two
  // with a salt.
  EXPECT_EQ(host::removeUnfinishedReplacements(home_.path().string()), 7);
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(home_ / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(home_ / name)) << name;
}

}  // namespace
