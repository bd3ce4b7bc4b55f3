// Single files out of zip data in memory.
#include "DLCTestSupport.h"
#include "game/assets/ZipUtil.h"

using namespace dlctest;
using midp::ZipMemoryFile;
using midp::ZipUtil;

namespace {

// These tests read single entries out of zip data held in memory and seek within the memory block
// that backs it. Archives are built by writing a real zip to a temporary directory, loading its
// bytes and deleting it, so that only the byte vector reaches the code under test. Lookups by name
// and by index each open and close the archive themselves, while explicit opens must be paired
// with one close.
std::vector<uint8_t> zipOf(const testsupport::TempDir& dir, const std::vector<packc::ArchiveEntry>& entries) {
  std::string error;
  fs::path p = dir / "z.zip";
  EXPECT_TRUE(packc::writeArchive(p, entries, error)) << error;
  std::string b = dlctest::readBytes(p);
  fs::remove(p);
  return std::vector<uint8_t>(b.begin(), b.end());
}

// A missing entry becomes "(null)", which keeps it apart from an entry that exists but is empty.
std::string text(const std::optional<std::vector<uint8_t>>& d) {
  return d ? std::string(d->begin(), d->end()) : std::string("(null)");
}

}  // namespace

TEST(ZipUtil, FilesByNameInAnyCaseAndByIndex) {
  testsupport::TempDir dir;
  std::vector<uint8_t> zip = zipOf(dir, {{"Pictures/Icon.PNG", "icon bytes", 0, false},
                                         {"b.txt", std::string(10000, 'b'), 0, false},
                                         {"c.txt", "last", 0, true}});
  ZipUtil util;
  EXPECT_EQ(text(util.GetFileData(zip, std::string("pictures/icon.png"))), "icon bytes");
  EXPECT_EQ(text(util.GetFileData(zip, std::string("B.TXT"))), std::string(10000, 'b'));
  EXPECT_FALSE(util.GetFileData(zip, std::string("missing.txt")));
  // Indexes count from 0 in the order the entries were written, so with three entries 2 is the
  // last and 3 is already refused.
  EXPECT_EQ(text(util.GetFileData(zip, 0)), "icon bytes");
  EXPECT_EQ(text(util.GetFileData(zip, 2)), "last");
  EXPECT_FALSE(util.GetFileData(zip, 3));
  EXPECT_FALSE(util.GetFileData(zip, -1));
  EXPECT_EQ(util.zipArchive(), nullptr) << "every read closes again";

  // Data that is no archive, and a second block after the first.
  std::vector<uint8_t> junk(300, 0x50);
  EXPECT_FALSE(util.GetFileData(junk, 0));
  EXPECT_FALSE(util.GetFileData(std::vector<uint8_t>(), 0));
  std::vector<uint8_t> other = zipOf(dir, {{"only.txt", "second block", 0, false}});
  // Two opens in a row need a single close: the next close succeeds and the one after it reports
  // false.
  ASSERT_TRUE(util.CreateAndOpenFile(zip));
  ASSERT_TRUE(util.CreateAndOpenFile(other));
  // The pointers are compared, not the bytes: the memory file refers to the caller's block, so
  // that vector must outlive the open archive.
  EXPECT_EQ(util.memoryFile().data, other.data()) << "the second open replaces the first";
  EXPECT_TRUE(util.CloseAndDeleteFile());
  EXPECT_FALSE(util.CloseAndDeleteFile());
  EXPECT_EQ(text(util.GetFileData(other, std::string("ONLY.txt"))), "second block");
}

TEST(ZipUtil, MemoryFileSeeksStayInsideTheBlock) {
  std::vector<uint8_t> block(100);
  // Each byte holds its own index, so the first byte read tells where the read began.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  ZipMemoryFile m;
  m.data = block.data();
  m.size = block.size();
  EXPECT_FALSE(m.open("other"));
  m.size = block.size();
  ASSERT_TRUE(m.open("gData"));

  // The rows run in order on one file, each starting where the one before left it; position is
  // what tell must give afterwards.
  struct Case {
    int64_t offset;
    int origin;
    long result;
    uint64_t position;
  };
  // Position 100, one past the last byte, is valid. A refused seek leaves the position alone:
  // after -50 from 100 gives 50, +51 would reach 101 and stays at 50.
  const Case cases[] = {
      {0, 2, 0, 100},          {-1, 2, 0, 99},          {1, 2, -1, 99},   {0, 0, 0, 0},
      {100, 0, 0, 100},        {101, 0, -1, 100},       {-1, 0, -1, 100}, {-50, 1, 0, 50},
      {51, 1, -1, 50},         {-51, 1, -1, 50},        {50, 1, 0, 100},  {5, 7, -1, 100},
      {INT64_MIN, 1, -1, 100}, {INT64_MAX, 1, -1, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    EXPECT_EQ(m.tell(), c.position) << c.offset << " from " << c.origin;
  }
  unsigned char out[64] = {};
  ASSERT_EQ(m.seek(-10, 2), 0);
  EXPECT_EQ(m.read(out, sizeof out), 10u) << "a read takes at most what is left";
  EXPECT_EQ(out[0], 90);
  EXPECT_EQ(m.tell(), 100u);
  EXPECT_EQ(m.read(out, sizeof out), 0u);
}

TEST(ZipUtil, NothingIsWrittenToTheTemporaryFolder) {
  testsupport::TempDir dir;
  std::vector<uint8_t> zip = zipOf(dir, {{"a.png", "a", 0, false}});
  fs::path tmp = fs::temp_directory_path();
  std::vector<std::string> before = treeOf(dir.path());
  // A file left there earlier by something else must not fail the test, so its presence is
  // compared before and after.
  bool hadFile = fs::exists(tmp / "tempfile.txt.gz");
  ZipUtil util;
  EXPECT_EQ(text(util.GetFileData(zip, std::string("a.png"))), "a");
  EXPECT_EQ(treeOf(dir.path()), before);
  EXPECT_EQ(fs::exists(tmp / "tempfile.txt.gz"), hadFile);
  EXPECT_FALSE(fs::exists(fs::path(host::temporaryDirectory()) / "tempfile.txt.gz"));
}
