/*
 * Runs the file classes and the save migration against real files in a temporary folder. The
 * fixture points the process-wide directory roots at that folder and collects the save alerts in a
 * list, then puts the earlier settings back. The tests of failing writes lower the process's file
 * size limit to imitate a full device, then check the return values, the log or alert, and that
 * the old file kept its bytes. Counting the regular files in Documents shows whether a temporary
 * file was left behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "runtime/String.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using midp::File;
using midp::FileInputStreamIPhone;
using midp::FileOutputStreamIPhone;
using midp::ReferenceCountedPointer;
using midp::String;

// A file that cannot be opened reads as an empty string, so a result of "" does not by itself
// prove that the file exists.
std::string filesRead(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Holds a reference for the length of the call, so callers can pass a newly made string without
// keeping a pointer to it. A null becomes "<null>", which the tests expect wherever there is no
// answer.
std::string utf8(String* s) {
  ReferenceCountedPointer<String> held(s);
  return s ? s->toUtf8() : "<null>";
}

String* str(const std::string& s) { return String::fromUtf8(s); }

// A bundle at <tmp>/app/bundle (so the former Documents is <tmp>/app/Documents) and a home
// at <tmp>/home.
class FilesFixture : public ::testing::Test {
 protected:
  // The old roots and languages are saved before they are replaced, since they belong to the whole
  // process. The alert is shown once per run, so its state is reset here; otherwise a failure in
  // an earlier test would hide the alert from this one.
  void SetUp() override {
    previous_ = host::directoryRoots();
    previousLanguages_ = host::bundleLanguages();
    fs::create_directories(bundle());
    host::setDirectoryRoots({bundle().string(), home().string()});
    host::setBundleLanguages({"en"});
    midp::ResetSaveFailedAlertForTesting();
    alerts_.clear();
    midp::SetSaveFailedAlertPresenter(
        [this](const std::string& t, const std::string& m, const std::string& b) {
          // The three texts are joined in the order they arrive, so one comparison covers them
          // all, as in "Save Failed|No Space|Ok".
          alerts_.push_back(t + "|" + m + "|" + b);
        });
  }
  void TearDown() override {
    // The presenter captured this fixture, so it is removed before the fixture is destroyed.
    midp::SetSaveFailedAlertPresenter(nullptr);
    midp::ResetSaveFailedAlertForTesting();
    host::setBundleLanguages(previousLanguages_);
    host::setDirectoryRoots(previous_);
  }
  fs::path bundle() const { return tmp_ / "app" / "bundle"; }
  fs::path home() const { return tmp_ / "home"; }
  fs::path documents() const { return home() / "Documents"; }
  fs::path legacy() const { return tmp_ / "app" / "Documents"; }
  // Creates the parent folders and overwrites an existing file. The stream is a temporary that
  // closes at the end of its statement, so the bytes can be read by the time the path is returned.
  fs::path put(const fs::path& p, const std::string& contents) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p;
  }

  testsupport::TempDir tmp_;
  std::vector<std::string> alerts_;

 private:
  host::DirectoryRoots previous_;
  std::vector<std::string> previousLanguages_;
};

TEST(FileTest, PathPartsFollowTheSeparatorRules) {
  ReferenceCountedPointer<File> f(new File(new String("res"), new String("a/b.png")));
  EXPECT_EQ(utf8(new String(*f->getPath())), "res/a/b.png");
  EXPECT_EQ(utf8(f->getName()), "b.png");
  EXPECT_EQ(utf8(f->getParent()), "res/a");
  ReferenceCountedPointer<File> parent(f->getParentFile());
  EXPECT_EQ(utf8(new String(*parent->getPath())), "res/a");

  struct Row {
    const char* path;
    const char* name;
    const char* parent;
  };
  // The split is at the last separator. "/a/b/" ends with one, so its name is empty and its parent
  // is "/a/b"; "/x" keeps "/" as its parent instead of an empty string; "x" has no separator and
  // so a null parent.
  const Row rows[] = {{"/x", "x", "/"}, {"x", "x", "<null>"}, {"a/b", "b", "a"}, {"/a/b/", "", "/a/b"}};
  for (const Row& r : rows) {
    ReferenceCountedPointer<File> g(new File(new String(r.path)));
    EXPECT_EQ(utf8(g->getName()), r.name) << r.path;
    EXPECT_EQ(utf8(g->getParent()), r.parent) << r.path;
  }
  ReferenceCountedPointer<File> slash(new File(new String("dir/"), new String("f")));
  EXPECT_EQ(utf8(new String(*slash->getPath())), "dir/f");
  // The cast selects the constructor that takes a File, because a bare nullptr would fit the
  // String one as well.
  ReferenceCountedPointer<File> noDir(new File(static_cast<File*>(nullptr), new String("f")));
  EXPECT_EQ(utf8(new String(*noDir->getPath())), "f");
  // An empty folder counts as no folder: the path is "f", not "/f", which would point at the root.
  ReferenceCountedPointer<File> emptyDir(new File(new String(""), new String("f")));
  EXPECT_EQ(utf8(new String(*emptyDir->getPath())), "f");
}

TEST_F(FilesFixture, ExistsAndDirectoryCreation) {
  ReferenceCountedPointer<File> empty(new File(new String("")));
  EXPECT_FALSE(empty->exists());
  ReferenceCountedPointer<File> none(new File(static_cast<String*>(nullptr)));
  EXPECT_FALSE(none->exists());
  ReferenceCountedPointer<File> deep(new File(str((tmp_ / "a" / "b" / "c").string())));
  EXPECT_FALSE(deep->mkdir());  // no intermediate folders
  EXPECT_TRUE(deep->mkdirs());
  EXPECT_TRUE(deep->exists());
  EXPECT_TRUE(deep->mkdirs());  // already there
  EXPECT_FALSE(deep->mkdir());
  // A name with a NUL would open a different path: it names nothing.
  put(tmp_ / "real", "x");
  // Cut at the NUL, this would be the path of the file just written, so exists() would wrongly
  // answer true.
  std::u16string withNul = fs::path(tmp_ / "real").u16string() + u'\0' + u"x";
  ReferenceCountedPointer<File> nul(new File(String::fromUtf16(withNul)));
  EXPECT_FALSE(nul->exists());
}

TEST_F(FilesFixture, InputStreamReadsSeeksAndMarks) {
  fs::path p = put(tmp_ / "ten.bin", "0123456789");
  ReferenceCountedPointer<FileInputStreamIPhone> in(new FileInputStreamIPhone(str(p.string())));
  ASSERT_TRUE(in->isOpen());
  EXPECT_TRUE(in->markSupported());
  EXPECT_EQ(in->length(), 10);
  unsigned char buf[16];
  // Asking for more than is left gives a short count, and -1 comes only once nothing remains.
  EXPECT_EQ(in->read(buf, 16), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10), "0123456789");
  EXPECT_EQ(in->read(), -1);
  EXPECT_EQ(in->read(buf, 4), -1);
  EXPECT_TRUE(in->seek(0, 0));
  EXPECT_EQ(in->available(), 10);
  EXPECT_EQ(in->read(), '0');
  // A seek out of range returns false but still moves, to the nearest end: the position was 1
  // after the read and is 0 now, and the seek to 20 below stops at 10.
  EXPECT_FALSE(in->seek(-5, 0));
  EXPECT_EQ(in->tell(), 0);
  EXPECT_FALSE(in->seek(20, 0));
  EXPECT_EQ(in->tell(), 10);
  // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // Other values, such as 3, are refused.
  EXPECT_FALSE(in->seek(0, 3));
  // Three back from the end of 10 bytes is 7. Reading '7' moves to 8, and two back from there is
  // 6, where the mark is set.
  EXPECT_TRUE(in->seek(-3, 2));
  EXPECT_EQ(in->read(), '7');
  EXPECT_TRUE(in->seek(-2, 1));
  // The mark outlives its limit of 0: one byte read and two skipped lead to 9, and reset() still
  // returns to 6.
  in->mark(0);
  EXPECT_EQ(in->read(), '6');
  EXPECT_EQ(in->skip(2), 2);
  in->reset();
  EXPECT_EQ(in->read(), '6');
  in->close();
  EXPECT_FALSE(in->isOpen());
  EXPECT_EQ(in->read(), -1);

  ReferenceCountedPointer<FileInputStreamIPhone> missing(
      new FileInputStreamIPhone(str((tmp_ / "nope").string())));
  EXPECT_FALSE(missing->isOpen());
  EXPECT_EQ(missing->read(), -1);
  // A stream that never opened answers like one at its end, so a reading loop stops without
  // checking isOpen() first.
  EXPECT_EQ(missing->read(buf, 4), -1);
  // A path longer than the 512-byte conversion is treated as a missing file.
  std::string deep = tmp_.path().string();
  while (deep.size() < 600) deep += "/" + std::string(100, 'd');
  // Each folder name has 100 characters, short enough for the file system, so the file really
  // exists and the length of the whole path is what makes the stream refuse it.
  fs::path longFile = put(fs::path(deep) / "f.bin", "x");
  ASSERT_TRUE(fs::exists(longFile));
  ReferenceCountedPointer<FileInputStreamIPhone> tooLong(new FileInputStreamIPhone(str(longFile.string())));
  EXPECT_FALSE(tooLong->isOpen());
}

TEST_F(FilesFixture, ResourcesComeFromDocumentsThenTheBundleResFolderOnly) {
  put(documents() / "data.bin", "documents");
  put(bundle() / "res" / "data.bin", "bundle");
  auto readResource = [](const char* name) -> std::string {
    // A resource found in neither place gives a null stream, not a closed one.
    ReferenceCountedPointer<FileInputStreamIPhone> in(midp::OpenResourceStream(new String(name)));
    if (!in) return "<null>";
    std::string out;
    // An int keeps the end marker -1 apart from a byte of 255, which a char could not do.
    int c;
    while ((c = in->read()) >= 0) out += static_cast<char>(c);
    return out;
  };
  EXPECT_EQ(readResource("data.bin"), "documents");
  fs::remove(documents() / "data.bin");
  EXPECT_EQ(readResource("data.bin"), "bundle");
  fs::remove(bundle() / "res" / "data.bin");
  EXPECT_EQ(readResource("data.bin"), "<null>");

  // A file beside the working directory is never picked up by its bare name.
  fs::path cwd = fs::current_path();
  // The working directory belongs to the whole process, so it is changed for this one lookup and
  // put back before the result is checked.
  fs::current_path(tmp_.path());
  put(tmp_ / "loose.bin", "loose");
  std::string loose = readResource("loose.bin");
  fs::current_path(cwd);
  EXPECT_EQ(loose, "<null>");

  // The path is composed without looking for the file: nothing named "vroxset" has been created
  // here.
  EXPECT_EQ(utf8(midp::GetDocumentsFilePath(new String("vroxset"))), (documents() / "vroxset").string());
  EXPECT_EQ(utf8(midp::GetDocumentsDirectory()), documents().string());
  EXPECT_EQ(utf8(midp::GetCachesDirectory()), (home() / "Caches").string());
  EXPECT_EQ(utf8(midp::GetLegacyDocumentsDirectory()), legacy().string());
}

TEST_F(FilesFixture, LocalizedLookupWalksItsFiveCandidatesInOrder) {
  fs::path cwd = fs::current_path();
  fs::path work = tmp_ / "work";
  fs::create_directories(work);
  // The fifth candidate is a relative path, so the working directory has to be a folder the test
  // controls.
  fs::current_path(work);
  const std::vector<fs::path> candidates = {
      documents() / "ui" / "fr.lproj" / "text.bin",       // 1
      documents() / "ui" / "text.bin",                    // 2
      bundle() / "res" / "ui" / "fr.lproj" / "text.bin",  // 3
      bundle() / "res" / "ui" / "text.bin",               // 4
      fs::path("ui") / "fr.lproj" / "text.bin",           // 5 (relative)
  };
  for (const auto& c : candidates) put(c, c.string());
  std::vector<std::string> winners;
  // Each round removes the candidate expected to win, which uncovers the next one. The sixth round
  // runs with none left and must find nothing.
  for (size_t i = 0; i <= candidates.size(); ++i) {
    winners.push_back(utf8(midp::FindLocalizedFile(new String("ui/text.bin"), new String("fr"))));
    if (i < candidates.size()) fs::remove(candidates[i]);
  }
  // Without a language only the two unlocalized candidates count.
  put(candidates[0], "x");
  put(candidates[2], "x");
  put(candidates[4], "x");
  // The three files present all lie in "fr.lproj" folders, so without a language none of them
  // matches.
  std::string noLanguageNone = utf8(midp::FindLocalizedFile(new String("ui/text.bin"), nullptr));
  put(candidates[3], "x");
  std::string noLanguageBundle = utf8(midp::FindLocalizedFile(new String("ui/text.bin"), nullptr));
  // Put back before the ASSERT below, which leaves the test at once when it fails and would strand
  // later tests in this folder.
  fs::current_path(cwd);

  ASSERT_EQ(winners.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(winners[i], candidates[i].string()) << "candidate " << i + 1;
  EXPECT_EQ(winners[5], "<null>");
  EXPECT_EQ(noLanguageNone, "<null>");
  EXPECT_EQ(noLanguageBundle, candidates[3].string());
}

TEST_F(FilesFixture, OutputReplacesAFileOnlyWhenEverythingWasWritten) {
  fs::path target = put(documents() / "vroxset", "old good save");
  {
    ReferenceCountedPointer<FileOutputStreamIPhone> out(new FileOutputStreamIPhone(str(target.string())));
    ASSERT_TRUE(out->isOpen());
    out->write(reinterpret_cast<const unsigned char*>("new "), 4);
    out->write('s');
    // The position counts the bytes accepted so far, 4 + 1 = 5, although the target file still has
    // its old contents.
    EXPECT_EQ(out->tell(), 5);
    EXPECT_EQ(filesRead(target), "old good save");  // nothing replaced while writing
    EXPECT_TRUE(out->close());
    EXPECT_FALSE(out->hasError());
  }
  EXPECT_EQ(filesRead(target), "new s");
  // Nothing but the file itself is left in the folder.
  int files = 0;
  // The new bytes go to a temporary file in the same folder, so a count of one shows that closing
  // left no second file.
  for (auto& e : fs::directory_iterator(documents())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(alerts_.empty());
}

// A writer killed before its close leaves its temporary file; the next start removes it,
// and keeps the one of a writer still running.
TEST_F(FilesFixture, TheTemporaryOfAnEndedWriterIsRemovedAtTheNextStart) {
  const fs::path target = put(documents() / "dlcdata.bin", "registry");
  // The child is a copy of this process and must end inside the branch below, or it would carry on
  // running the tests as well.
  const pid_t child = ::fork();
  if (child == 0) {
    // Never deleted, and _exit runs no destructors, so the stream gets no chance to close or to
    // remove its temporary file.
    auto* out = new FileOutputStreamIPhone(str(target.string()));
    out->write('x');
    ::_exit(out->isOpen() ? 0 : 1);  // ended with the file open, as a kill would
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit status 0 also tells that the child's stream was open, so there is a temporary file to
  // find.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ReferenceCountedPointer<FileOutputStreamIPhone> running(new FileOutputStreamIPhone(str(target.string())));
  ASSERT_TRUE(running->isOpen());
  int before = 0;
  for (auto& e : fs::directory_iterator(documents())) before += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(before, 3);  // the file, the ended writer's and this process's temporaries
  EXPECT_EQ(host::removeUnfinishedReplacements(documents().string()), 1);
  // Succeeds because the cleanup spared this writer's temporary file, which closing still has to
  // move into place.
  EXPECT_TRUE(running->close());
  int files = 0;
  for (auto& e : fs::directory_iterator(documents())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  // Nothing was written to the running stream, so its close replaced "registry" with an empty
  // file. The count above shows that the file is there and not merely missing.
  EXPECT_EQ(filesRead(target), "");
}

TEST_F(FilesFixture, WriteToAFullDeviceReportsFailureAndKeepsTheOldFile) {
  fs::path target = put(documents() / "vroxdat0", "previous slot");
  // The process may write files of at most 64 bytes: the flush of the rest fails as on a
  // full device.
  struct sigaction ignore {
  }, old{};
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored, the
  // write fails with an error the stream can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
  // soft limit again afterwards.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  // Both start with the opposite of the expected result, so the checks cannot pass on values that
  // were never assigned.
  bool closed = true;
  bool error = false;
  {
    ReferenceCountedPointer<FileOutputStreamIPhone> out(new FileOutputStreamIPhone(str(target.string())));
    std::string big(100000, 'x');
    out->write(reinterpret_cast<const unsigned char*>(big.data()), static_cast<int32_t>(big.size()));
    closed = out->close();
    error = out->hasError();
  }
  // The limit is lifted before the signal handling is restored; in the other order, a write in
  // between could end the process. Both come before the checks, so reporting a failure is not
  // limited either.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(error);
  EXPECT_EQ(filesRead(target), "previous slot");
  int files = 0;
  for (auto& e : fs::directory_iterator(documents())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);  // the temporary file is gone
  // One alert, although the oversized write and the close both belong to the same failure.
  EXPECT_EQ(alerts_, (std::vector<std::string>{"Save Failed|No Space|Ok"}));
}

// The log names the file, the step that failed and the system's reason, and the last good
// file stays whole: a device that fills at the final flush (a short save) or during the
// writing (a long one), a folder standing where the file goes, a folder that is missing.
TEST_F(FilesFixture, AFailedWriteLogsTheFileAndTheSystemsReasonAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    size_t bytes;     // written in one call
    rlim_t limit;     // largest file the process may write; 0 for none
    const char* line; // after "writing <path> failed: " or "cannot open <path> for writing: "
  };
  // The size decides which step fails. 100 bytes wait in the buffer until the flush at close,
  // while 100000 are too many to wait and fail during the write. The last two cases have no limit
  // and fail because of what stands, or is missing, at the path.
  const Case cases[] = {
      {"vroxdat1", 100, 64, "flush: File too large"},
      {"vroxdat2", 100000, 64, "write: File too large"},
      {"taken", 10, 0, "rename: Is a directory"},
      {"missing/vroxdat3", 10, 0, "No such file or directory"},
  };
  fs::create_directories(documents() / "taken");
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = documents() / c.name;
    // True where an old file can be put first: the target is free and its folder exists. That
    // holds for the two size cases; "taken" is already a folder, and "missing" has no folder to
    // hold a file.
    const bool hadFile = !fs::exists(target) && fs::exists(target.parent_path());
    if (hadFile) put(target, "previous slot");
    // A new capture for each case, so the count of lines below covers this failure alone.
    testsupport::LogCapture log;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (c.limit != 0) {
      rlimit small = saved;
      small.rlim_cur = c.limit;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    bool closed = true;
    {
      ReferenceCountedPointer<FileOutputStreamIPhone> out(new FileOutputStreamIPhone(str(target.string())));
      const std::string bytes(c.bytes, 'x');
      out->write(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
      closed = out->close();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(closed);
    const std::string opening = "cannot open " + target.string() + " for writing: ";
    const std::string writing = "writing " + target.string() + " failed: ";
    // Either opening is accepted, since a missing folder already fails when the file is opened and
    // the other cases fail later.
    EXPECT_TRUE(log.contains(opening + c.line) || log.contains(writing + c.line)) << log.joined();
    // One failure gives one line, even where both the write and the close are affected.
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    if (hadFile) {
      EXPECT_EQ(filesRead(target), "previous slot");
    }
  }
  sigaction(SIGXFSZ, &old, nullptr);
  // The folder "taken" is no regular file and is not counted, which leaves the two old saves put
  // down by the size cases.
  int files = 0;
  for (auto& e : fs::directory_iterator(documents())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2) << "no temporary file is left beside the two old saves";
}

// The files written whole or not at all (settings, caches, records) say why a write failed
// too, and keep the file they were to replace.
TEST_F(FilesFixture, AReplacingWriteThatFailsSaysWhyAndKeepsTheOldFile) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  const fs::path target = put(documents() / "settings.plist", "previous settings");
  {
    testsupport::LogCapture log;
    testsupport::FileSizeLimit cap(64);
    // 100 bytes against a limit of 64, so the new contents cannot be completed and the old file
    // must not be touched.
    EXPECT_FALSE(host::writeFileReplacing(target.string(), std::string(100, 'x')));
    EXPECT_TRUE(log.contains("cannot write " + target.string())) << log.joined();
    EXPECT_TRUE(log.contains(": File too large")) << log.joined();
  }
  EXPECT_EQ(filesRead(target), "previous settings");
  // The folder has something in it, so it can neither be replaced by a file nor removed as an
  // empty one.
  fs::create_directories(documents() / "taken" / "inside");
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(host::writeFileReplacing((documents() / "taken").string(), "bytes"));
    EXPECT_TRUE(log.contains("cannot replace " + (documents() / "taken").string() + ": ")) << log.joined();
    // The reason after the colon varies, so the test only demands that it is not the fallback
    // text.
    EXPECT_FALSE(log.contains("no reason given")) << log.joined();
  }
  sigaction(SIGXFSZ, &old, nullptr);
  int files = 0;
  for (auto& e : fs::directory_iterator(documents())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST_F(FilesFixture, UnwritableLocationShowsTheAlertOnceAndEveryWriteFails) {
  fs::path inMissingFolder = documents() / "missing" / "file";
  ReferenceCountedPointer<FileOutputStreamIPhone> out(
      new FileOutputStreamIPhone(str(inMissingFolder.string())));
  EXPECT_FALSE(out->isOpen());
  // Writing to a stream that never opened does nothing harmful; the failure is reported by
  // close().
  out->write(1);
  out->write(reinterpret_cast<const unsigned char*>("abc"), 3);
  EXPECT_FALSE(out->close());
  // The stream does not create missing parent folders.
  EXPECT_FALSE(fs::exists(inMissingFolder));
  // A folder where the file should be: the final rename fails and the folder stays.
  fs::create_directories(documents() / "taken");
  // The temporary file can be created beside the folder, so this failure appears only at close,
  // unlike the one above.
  ReferenceCountedPointer<FileOutputStreamIPhone> blocked(
      new FileOutputStreamIPhone(str((documents() / "taken").string())));
  blocked->write('z');
  EXPECT_FALSE(blocked->close());
  EXPECT_TRUE(fs::is_directory(documents() / "taken"));
  // A second failing stream in the same run shows no second alert.
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(FilesFixture, MigrationCopiesTheFormerSavesOnceAndKeepsNewerOnes) {
  put(legacy() / "vroxset", "legacy settings");
  put(legacy() / "vroxdat0", "legacy slot 0");
  put(legacy() / "TC" / "cache", "skip me");
  put(legacy() / "tc", "x");  // both spellings of the excluded name
  // The exclusion compares the whole name, so a name that merely begins with "tc" is still copied.
  put(legacy() / "tc2", "keep me");
  put(legacy() / "sub" / "inner", "nested");
  // Present in both places: the file already in Documents wins over the former one.
  put(documents() / "vroxdat0", "current slot 0");

  midp::GamestatePort::run();
  EXPECT_EQ(filesRead(documents() / "vroxset"), "legacy settings");
  EXPECT_EQ(filesRead(documents() / "vroxdat0"), "current slot 0");
  EXPECT_EQ(filesRead(documents() / "tc2"), "keep me");
  EXPECT_EQ(filesRead(documents() / "sub" / "inner"), "nested");
  EXPECT_FALSE(fs::exists(documents() / "TC"));
  EXPECT_FALSE(fs::exists(documents() / "tc"));
  // The length is given because the text starts with a NUL; without it the expected string would
  // be empty.
  EXPECT_EQ(filesRead(documents() / "gsmoved"), std::string("\x00\x00\x00\x01", 4));

  // Once the marker is there nothing is copied again.
  fs::remove(documents() / "vroxset");
  // The file removed above makes a repeated copy visible: it would be back after this run if the
  // marker were ignored.
  midp::GamestatePort::run();
  EXPECT_FALSE(fs::exists(documents() / "vroxset"));
}

TEST_F(FilesFixture, MigrationWithoutAFormerFolderOnlyWritesTheMarker) {
  // The fixture creates neither the former folder nor Documents itself, and the marker must still
  // be written.
  midp::GamestatePort::run();
  EXPECT_EQ(filesRead(documents() / "gsmoved"), std::string("\x00\x00\x00\x01", 4));
}

TEST_F(FilesFixture, MigrationBetweenTheSameFolderDoesNothing) {
  // Home beside the bundle: Documents is the former folder itself.
  host::setDirectoryRoots({bundle().string(), (tmp_ / "app").string()});
  put(legacy() / "vroxset", "same");
  testsupport::LogCapture log;
  midp::GamestatePort::run();
  // No marker is written in this case, so a later run compares the two folders again.
  EXPECT_FALSE(fs::exists(legacy() / "gsmoved"));
  EXPECT_TRUE(log.contains("Gamestate - Source and Destination of game state is same"));
}

}  // namespace
