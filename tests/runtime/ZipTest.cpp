#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/foundation/Sanitizers.h"
#include "runtime/String.h"
#include "runtime/ZipFile.h"
#include "support/TestSupport.h"

#if defined(ZIBS_ADDRESS_SANITIZER) || defined(ZIBS_THREAD_SANITIZER)
// The sanitizer runtimes call these hooks on every allocation (declared here: not every
// compiler ships the header that has it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#define ZIP_TEST_SEES_ALLOCATIONS 1
#endif
#if defined(ZIBS_ADDRESS_SANITIZER)
// Hands memory held back from reuse (the freed-memory quarantine) back to the allocator.
extern "C" void __sanitizer_purge_allocator();
#define ZIP_TEST_HOLDS_FREED_MEMORY 1
#endif

namespace {

using midp::ReferenceCountedPointer;
using midp::String;
using midp::ZipEntry;
using midp::ZipFile;

struct ZipTestItem {
  std::string name;
  std::string data;
  int method;  // 0 stored, Z_DEFLATED
};

// Writes an archive with the library's writer.
void writeZip(const std::string& path, const std::vector<ZipTestItem>& items) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (const auto& it : items) {
    zip_fileinfo zi{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, it.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, it.method,
                                    it.method ? Z_DEFAULT_COMPRESSION : 0, 0),
              ZIP_OK);
    if (!it.data.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zf, it.data.data(), static_cast<unsigned>(it.data.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

std::vector<ReferenceCountedPointer<ZipEntry>> listEntries(ZipFile* zip) {
  std::vector<ReferenceCountedPointer<ZipEntry>> out;
  ReferenceCountedPointer<midp::Enumeration> e(zip->entries());
  while (e->hasMoreElements()) out.emplace_back(static_cast<ZipEntry*>(e->nextElement()));
  return out;
}

std::string readAll(midp::InputStream* in) {
  std::string out;
  unsigned char buf[4096];
  int32_t n;
  while ((n = in->read(buf, sizeof buf)) > 0)
    out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  return out;
}

std::string zipPattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
  return s;
}

TEST(ZipFileTest, ListsEntriesWithSizesMethodsAndDirectoryFlagsAndReadsThem) {
  testsupport::TempDir dir;
  std::string path = (dir / "pack.zip").string();
  const std::string big = zipPattern(10000);
  writeZip(path, {{"objects/", "", 0},
                  {"objects/chair.bin", "chair data", Z_DEFLATED},
                  {"win\\", "", 0},
                  {"big.raw", big, 0},
                  {"deflated.txt", std::string(3000, 'z'), Z_DEFLATED}});
  ReferenceCountedPointer<ZipFile> zip(new ZipFile(new String(path.c_str())));
  ASSERT_TRUE(zip->isOpen());
  auto entries = listEntries(zip);
  ASSERT_EQ(entries.size(), 5u);
  const char* names[] = {"objects/", "objects/chair.bin", "win\\", "big.raw", "deflated.txt"};
  const bool dirs[] = {true, false, true, false, false};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(entries[i]->getName()->equals(names[i])) << i;
    EXPECT_EQ(entries[i]->isDirectory(), dirs[i]) << i;
  }
  EXPECT_EQ(entries[1]->getSize(), 10);
  EXPECT_EQ(entries[1]->getMethod(), 8);
  EXPECT_EQ(entries[1]->getCrc(),
            static_cast<int64_t>(crc32(0, reinterpret_cast<const Bytef*>("chair data"), 10)));
  EXPECT_EQ(entries[3]->getSize(), 10000);
  EXPECT_EQ(entries[3]->getCompressedSize(), 10000);
  EXPECT_EQ(entries[3]->getMethod(), 0);
  EXPECT_EQ(entries[4]->getSize(), 3000);
  EXPECT_LT(entries[4]->getCompressedSize(), 3000);

  {
    ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entries[3]));
    std::vector<unsigned char> buf(8192);
    EXPECT_EQ(in->read(buf.data(), 8192), 8192);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), big.substr(0, 8192));
    EXPECT_EQ(in->read(buf.data(), 8192), 1808);
    EXPECT_EQ(in->read(buf.data(), 8192), -1);
    EXPECT_EQ(in->available(), 1);
    EXPECT_EQ(in->skip(10), 0);
    EXPECT_FALSE(in->markSupported());
  }
  {
    ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entries[1]));
    EXPECT_EQ(in->read(), 'c');
    EXPECT_EQ(in->skip(3), 0);  // skips nothing
    EXPECT_EQ(readAll(in), "hair data");
  }
  ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entries[4]));
  EXPECT_EQ(readAll(in), std::string(3000, 'z'));
}

TEST(ZipFileTest, MissingEmptyAndTooLongPathsGiveNoEntriesAndDeadStreams) {
  testsupport::TempDir dir;
  std::string empty = (dir / "empty.zip").string();
  writeZip(empty, {});
  // (The library does not open an archive that is only its end record; either way the
  // list is empty.)
  ReferenceCountedPointer<ZipFile> e(new ZipFile(new String(empty.c_str())));
  EXPECT_TRUE(listEntries(e).empty());

  ReferenceCountedPointer<ZipFile> missing(new ZipFile(new String((dir / "nope.zip").c_str())));
  EXPECT_FALSE(missing->isOpen());
  EXPECT_TRUE(listEntries(missing).empty());
  ReferenceCountedPointer<ZipEntry> any(new ZipEntry(new String("a")));
  ReferenceCountedPointer<midp::InputStream> in(missing->getInputStream(any));
  EXPECT_EQ(in->read(), -1);

  // An archive whose path does not fit the 255-byte conversion is treated as missing, even
  // though the file is there.
  std::string deep = dir.path().string();
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep);
  std::string longPath = deep + "/long.zip";
  writeZip(longPath, {{"x", "x", 0}});
  ReferenceCountedPointer<ZipFile> tooLong(new ZipFile(new String(longPath.c_str())));
  EXPECT_FALSE(tooLong->isOpen());
  EXPECT_TRUE(listEntries(tooLong).empty());

  // Not a zip at all.
  std::string junk = dir.write("junk.zip", "this is not an archive").string();
  ReferenceCountedPointer<ZipFile> notZip(new ZipFile(new String(junk.c_str())));
  EXPECT_FALSE(notZip->isOpen());
}

TEST(ZipFileTest, EntryThatCannotBeFoundReadsEndAtOnceNotAnotherEntrysData) {
  testsupport::TempDir dir;
  std::string path = (dir / "a.zip").string();
  writeZip(path, {{"one.txt", "first", 0}, {"two.txt", "second", Z_DEFLATED}});
  ReferenceCountedPointer<ZipFile> zip(new ZipFile(new String(path.c_str())));
  auto entries = listEntries(zip);
  ASSERT_EQ(entries.size(), 2u);
  ReferenceCountedPointer<midp::InputStream> first(zip->getInputStream(entries[0]));
  EXPECT_EQ(first->read(), 'f');

  // Names made by hand: one that is not in the archive, one with a NUL that would cut it
  // to "one.txt", and one without text.
  const char16_t withNul[] = {u'o', u'n', u'e', u'.', u't', u'x', u't', 0, u'x'};
  ZipEntry* strangers[] = {new ZipEntry(new String("three.txt")),
                           new ZipEntry(String::fromUtf16(std::u16string_view(withNul, 9))),
                           new ZipEntry(new String())};
  for (ZipEntry* raw : strangers) {
    ReferenceCountedPointer<ZipEntry> stranger(raw);
    ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(stranger));
    unsigned char buf[16];
    EXPECT_EQ(in->read(buf, 16), -1);
    EXPECT_EQ(in->read(), -1);
  }
  // A hand-made entry with a real name is found by name.
  ReferenceCountedPointer<ZipEntry> byName(new ZipEntry(new String("two.txt")));
  ReferenceCountedPointer<midp::InputStream> second(zip->getInputStream(byName));
  EXPECT_EQ(readAll(second), "second");
}

TEST(ZipFileTest, OnlyTheLastOpenedStreamReadsAndStreamsOutliveTheArchiveSafely) {
  testsupport::TempDir dir;
  std::string path = (dir / "a.zip").string();
  writeZip(path, {{"one.txt", "first", 0}, {"two.txt", "second", 0}, {"one.txt", "duplicate", 0}});
  ReferenceCountedPointer<ZipFile> zip(new ZipFile(new String(path.c_str())));
  auto entries = listEntries(zip);
  ASSERT_EQ(entries.size(), 3u);
  ReferenceCountedPointer<midp::InputStream> a(zip->getInputStream(entries[0]));
  ReferenceCountedPointer<midp::InputStream> b(zip->getInputStream(entries[1]));
  EXPECT_EQ(a->read(), -1);  // ended by opening b: never b's bytes
  EXPECT_EQ(readAll(b), "second");
  // Two entries with the same name each read their own data.
  ReferenceCountedPointer<midp::InputStream> dup(zip->getInputStream(entries[2]));
  EXPECT_EQ(readAll(dup), "duplicate");
  ReferenceCountedPointer<midp::InputStream> orig(zip->getInputStream(entries[0]));
  EXPECT_EQ(orig->read(), 'f');
  zip->close();
  EXPECT_EQ(orig->read(), -1);
  zip = nullptr;  // the archive goes first; the stream stays harmless
  EXPECT_EQ(orig->read(), -1);
  orig->close();
}

TEST(ZipFileTest, OpensAnArchiveHeldInMemory) {
  testsupport::TempDir dir;
  std::string path = (dir / "m.zip").string();
  writeZip(path, {{"m/", "", 0}, {"m/a.txt", "in memory", Z_DEFLATED}});
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ReferenceCountedPointer<ZipFile> zip(
      new ZipFile(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
  ASSERT_TRUE(zip->isOpen());
  auto entries = listEntries(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0]->isDirectory());
  ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entries[1]));
  EXPECT_EQ(readAll(in), "in memory");

  ReferenceCountedPointer<ZipFile> cut(new ZipFile(reinterpret_cast<const unsigned char*>(bytes.data()), 10));
  EXPECT_FALSE(cut->isOpen());
}

namespace {

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void putLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The archive with a Zip64 end record put before its end record, claiming `claimed`
// entries where the directory holds what the writer wrote.
std::string withZip64Count(const std::string& zip, uint64_t claimed) {
  const size_t eocd = zip.size() - 22;  // written without a comment
  uint32_t cdSize = 0, cdOffset = 0;
  std::memcpy(&cdSize, zip.data() + eocd + 12, 4);
  std::memcpy(&cdOffset, zip.data() + eocd + 16, 4);
  std::string out = zip.substr(0, eocd);
  const size_t zip64Record = out.size();
  putLe(out, 0x06064b50, 4);
  putLe(out, 44, 8);
  putLe(out, 45, 2);
  putLe(out, 45, 2);
  putLe(out, 0, 4);
  putLe(out, 0, 4);
  putLe(out, claimed, 8);  // entries on this disk
  putLe(out, claimed, 8);  // entries in all
  putLe(out, cdSize, 8);
  putLe(out, cdOffset, 8);
  putLe(out, 0x07064b50, 4);  // the locator
  putLe(out, 0, 4);
  putLe(out, zip64Record, 8);
  putLe(out, 1, 4);
  putLe(out, 0x06054b50, 4);  // the end record, its counts saying "see Zip64"
  putLe(out, 0, 4);
  putLe(out, 0xFFFF, 2);
  putLe(out, 0xFFFF, 2);
  putLe(out, cdSize, 4);
  putLe(out, cdOffset, 4);
  putLe(out, 0, 2);
  return out;
}

#ifdef ZIP_TEST_SEES_ALLOCATIONS
std::atomic<size_t> gLargestAllocation{0};
void noteAllocation(const volatile void*, size_t size) {
  size_t seen = gLargestAllocation.load();
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void noteFree(const volatile void*) {}
#endif

}  // namespace

TEST(ZipFileTest, ADamagedDirectoryCountCostsNothingAndListsWhatIsThere) {
  testsupport::TempDir dir;
  std::string path = (dir / "one.zip").string();
  writeZip(path, {{"only.txt", "the one entry", Z_DEFLATED}});
  const std::string good = readFile(path);
  struct Row {
    const char* what;
    uint64_t claimed;
    size_t listed;
  };
  // minizip refuses a Zip64 count that the directory does not back only when it reads the
  // records, so every row opens and lists the one real entry.
  const Row rows[] = {
      {"the true count", 1, 1},
      {"2^31 - 1 entries", 0x7FFFFFFFull, 1},
      {"a count past 32 bits", 0x100000001ull, 1},
      {"the largest count", ~0ull, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string bytes = withZip64Count(good, row.claimed);
#ifdef ZIP_TEST_SEES_ALLOCATIONS
    gLargestAllocation = 0;
    __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
#endif
    ReferenceCountedPointer<ZipFile> zip(
        new ZipFile(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(zip->isOpen());
    auto entries = listEntries(zip);
#ifdef ZIP_TEST_SEES_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    // Nothing near the claimed count is reserved: the archive's own bytes bound it.
    EXPECT_LT(gLargestAllocation.load(), size_t{1} << 20);
#endif
    ASSERT_EQ(entries.size(), row.listed);
    ReferenceCountedPointer<midp::InputStream> in(zip->getInputStream(entries[0]));
    EXPECT_EQ(readAll(in), "the one entry");
  }
}

TEST(ZipFileTest, AnEntryOpensOnlyInTheArchiveItWasListedFromOrByItsName) {
  testsupport::TempDir dir;
  std::string a = (dir / "a.zip").string();
  std::string b = (dir / "b.zip").string();
  writeZip(a, {{"secret.txt", "AAAA", 0}});
  writeZip(b, {{"public.txt", "BBBB", 0}});  // a name as long: the same directory layout
  // Archives one after another, each freed before the next is made, never share a name for
  // their entries, whatever addresses the allocator hands out.
  std::vector<uint64_t> seen;
  std::ptrdiff_t repeated = 0;
  ReferenceCountedPointer<ZipEntry> kept;
  for (int i = 0; i < 64; ++i) {
    {
      ReferenceCountedPointer<ZipFile> zip(new ZipFile(new String((i % 2 ? b : a).c_str())));
      auto entries = listEntries(zip);
      ASSERT_EQ(entries.size(), 1u);
      repeated += std::count(seen.begin(), seen.end(), entries[0]->getArchive());
      seen.push_back(entries[0]->getArchive());
      if (i == 0) kept = entries[0];
    }
#ifdef ZIP_TEST_HOLDS_FREED_MEMORY
    // The sanitizer holds freed memory back; without this, no address would come again.
    __sanitizer_purge_allocator();
#endif
  }
  EXPECT_EQ(repeated, 0) << "archives named as an earlier one";
  // The entry kept from the first archive, given to another, is looked up by its name,
  // which that archive does not have: it reads nothing, never the other's bytes.
  ReferenceCountedPointer<ZipFile> other(new ZipFile(new String(b.c_str())));
  ReferenceCountedPointer<midp::InputStream> in(other->getInputStream(kept));
  EXPECT_EQ(in->read(), -1);
}

TEST(ZipEntryTest, NewEntryNumbersAndDirectoryRule) {
  ReferenceCountedPointer<ZipEntry> e(new ZipEntry(new String("a/b.png")));
  EXPECT_EQ(e->getSize(), -1);
  EXPECT_EQ(e->getCompressedSize(), -1);
  EXPECT_EQ(e->getCrc(), -1);
  EXPECT_EQ(e->getMethod(), -1);
  EXPECT_FALSE(e->isDirectory());
  ReferenceCountedPointer<ZipEntry> none(new ZipEntry(nullptr));
  EXPECT_FALSE(none->isDirectory());
  EXPECT_FALSE(none->isSafeName());
}

TEST(ZipEntryTest, SafeNameCheckRejectsPathsThatLeaveTheInstallFolder) {
  struct Row {
    std::u16string name;
    bool safe;
  };
  const Row rows[] = {
      {u"packdata.bin", true},
      {u"objects/chair.m3g", true},
      {u"objects/", true},
      {u"a/./b", true},
      {u"..x/y", true},
      {u"x..", true},
      {u"", false},
      {u"../x", false},
      {u"a/../x", false},
      {u"a/..", false},
      {u"..", false},
      {u"/x", false},
      {u"/", false},
      {u"a\\..\\x", false},
      {u"a\\b", false},
      {u"C:x", false},
      {u"c:/x", false},
      {u"\\x", false},
      {std::u16string(u"a\0b", 3), false},
  };
  for (const Row& r : rows) {
    ReferenceCountedPointer<ZipEntry> e(new ZipEntry(String::fromUtf16(r.name)));
    EXPECT_EQ(e->isSafeName(), r.safe) << e->getName()->toUtf8();
  }
  // Names that were not valid UTF-8 in the archive arrive without text.
  ReferenceCountedPointer<ZipEntry> bad(new ZipEntry(String::fromUtf8("\xC0\x80")));
  EXPECT_FALSE(bad->isSafeName());
}

}  // namespace
