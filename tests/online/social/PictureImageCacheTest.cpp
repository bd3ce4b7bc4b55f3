/*
 * Runs the picture cache against a local fake server on a virtual clock and checks what its two
 * request paths answer, download and write to disk. One path is keyed by URL and lets several
 * requesters share a download, while the other is keyed by the caller's id and downloads for each
 * request that finds nothing stored. The fixture points the directory roots at a temporary folder,
 * so a test can list the cached files, damage them and build a second cache over them. Answers
 * arrive on a later run-loop pass, so a test must turn the loop with await or runPending before it
 * reads what its callbacks recorded.
 */
#include "online/social/PictureImageCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/RunLoop.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/JpegEncoder.h"
#include "host/net/UrlConnection.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

namespace {

using testsupport::FakeServer;
namespace fs = std::filesystem;

// Encodes a real JPEG, so a download of it passes decoding. The tests recognise the picture by the
// default width 12 and height 8, so changing the defaults means changing those checks too.
std::string pictureBytes(int w = 12, int h = 8) {
  auto image = host::cg::Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->row(y)[x] = 0xFF20A040u;
  // The pixels were written straight through row(), so the image is told of the change before it
  // is encoded.
  image->markDirty();
  return *host::cg::encodeJpeg(*image, 0.9);
}

// The content type is image/jpeg whatever the bytes are. Replies built from junk bytes are
// therefore refused for their content or size, not for their type.
FakeServer::Reply picture(const std::string& bytes = pictureBytes()) {
  FakeServer::Reply r;
  r.contentType = "image/jpeg";
  r.body = bytes;
  return r;
}

// True when `name` is `prefix`, 32 characters of `digits` and ".jpg" (an MD5 in hexadecimal).
// Checked by hand: <regex> draws a false -Wmaybe-uninitialized from this compiler's library.
bool isHashName(const std::string& name, const std::string& prefix, std::string_view digits) {
  const std::string suffix = ".jpg";
  // The length is checked first because the comparisons and iterator arithmetic below rely on it.
  // With the prefix "id-" a name must have 3 + 32 + 4 = 39 characters.
  if (name.size() != prefix.size() + 32 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(suffix)) return false;
  // Only the 32 characters between prefix and suffix are tested. The caller's digit set decides
  // the case, so "0123456789ABCDEF" rejects a lower-case hash.
  return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
                     [&](char c) { return digits.find(c) != std::string_view::npos; });
}

class PictureCacheTest : public testsupport::VirtualLoopTest {
 protected:
  // The roots and the Caches folder are set up before the cache is built, so it works in the
  // temporary home from its first look-up. cachedFiles needs the folder as well, since iterating
  // over a missing directory throws.
  void SetUp() override {
    VirtualLoopTest::SetUp();
    host::setDirectoryRoots({home.path().string(), home.path().string()});
    fs::create_directories(home / "Caches");
    cache = std::make_unique<PictureImageCache>();
  }
  // The cache goes first, while the server and the loop it uses still exist, and the base class is
  // torn down last.
  void TearDown() override {
    cache.reset();
    server.stop();
    VirtualLoopTest::TearDown();
  }
  std::string url(const std::string& path) const { return server.baseUrl() + path; }
  // Turns the loop until `done` holds or the limit passes. Callers assert the result, so an answer
  // that never comes fails the test instead of hanging it.
  bool await(const std::function<bool()>& done, int seconds = 30) {
    return loop().runUntil(done, std::chrono::seconds(seconds));
  }
  // Leaves out the ".sum" check files, so each stored picture counts once. Names are relative to
  // Caches, so a file in a subfolder would keep its directory part and fail isHashName.
  std::vector<std::string> cachedFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(home / "Caches"))
      if (e.path().extension() != ".sum") names.push_back(fs::relative(e.path(), home / "Caches").string());
    return names;
  }

  testsupport::TempDir home;
  FakeServer server;
  // Held by pointer so that a test can replace it, which drops everything in memory but keeps the
  // files, as a restart would.
  std::unique_ptr<PictureImageCache> cache;
};

// Whether the call came on the main thread has to be noted inside the callback, because it can't
// be found out afterwards.
struct Answer {
  std::string who;
  PictureInfo info;
  bool onMain;
};

TEST_F(PictureCacheTest, RequestersOfOneURLShareOneDownloadAndAreCalledInOrderOnALaterPass) {
  server.reply("/a.jpg", picture());
  std::vector<Answer> answers;
  int first = 0, second = 0, cancelled = 0;
  // `who` is captured by value because the returned callback outlives this call. `answers` is
  // captured by reference and must outlive the pending requests.
  auto record = [&](const std::string& who) {
    return [&answers, who, this](const PictureInfo& info) { answers.push_back({who, info, loop().isMainThread()}); };
  };
  // The addresses of these integers only tell requesters apart, and the same address is what
  // cancelDelegate takes. Their values are not read.
  cache->getImageWithDelegate(&first, record("first"), url("/a.jpg"));
  cache->getImageWithDelegate(&cancelled, record("cancelled"), url("/a.jpg"));
  cache->getImageWithDelegate(nullptr, nullptr, url("/a.jpg"));  // prefetch only
  cache->getImageWithDelegate(&second, record("second"), url("/a.jpg"));
  cache->cancelDelegate(&cancelled);
  EXPECT_TRUE(answers.empty());
  // Waits for the two expected answers, then runs what is still pending, so that a wrongly
  // delivered answer to the cancelled requester would show up in the count.
  ASSERT_TRUE(await([&] { return answers.size() >= 2; }));
  loop().runPending();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].who, "first");
  EXPECT_EQ(answers[1].who, "second");
  for (const Answer& a : answers) {
    ASSERT_TRUE(a.info.image);
    EXPECT_EQ(a.info.image->width(), 12);
    EXPECT_EQ(a.info.url, url("/a.jpg"));
    EXPECT_TRUE(a.onMain);
  }
  EXPECT_EQ(server.requestCount("/a.jpg"), 1u);
  // The file is named by the URL's MD5 in upper-case hexadecimal.
  const auto files = cachedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(isHashName(files[0], "", "0123456789ABCDEF")) << files[0];
  EXPECT_EQ(fs::path(PictureImageCache::fileForURL(url("/a.jpg"))).filename(), files[0]);

  // A ready entry answers a later requester from memory, still never inside its call.
  cache->getImageWithDelegate(&first, record("again"), url("/a.jpg"));
  EXPECT_EQ(answers.size(), 2u);
  loop().runPending();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[2].info.image);

  // A new cache (the next start) answers from the file without a download.
  cache = std::make_unique<PictureImageCache>();
  // One pass over the pending work is enough here because the file answers, and the request count
  // below stays at 1.
  cache->getImageWithDelegate(&first, record("from disk"), url("/a.jpg"));
  EXPECT_EQ(answers.size(), 3u);
  loop().runPending();
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_TRUE(answers[3].info.image);
  EXPECT_EQ(answers[3].info.image->height(), 8);
  EXPECT_EQ(server.requestCount("/a.jpg"), 1u);

  // A damaged file that still decodes (one byte of its pixels changed), or one without its
  // check, is a miss: the next start downloads the picture again.
  const std::string file = PictureImageCache::fileForURL(url("/a.jpg"));
  const std::string good = *host::readWholeFile(file);
  std::string damaged = good;
  // Flips the lowest bit of the tenth byte from the end. The file keeps its length and still
  // decodes, so decoding alone can't expose the damage and the check beside it has to.
  damaged[damaged.size() - 10] ^= 0x01;
  ASSERT_TRUE(host::cg::decodeImage(damaged.data(), damaged.size())) << "the damage still decodes";
  // Starts at 1 for the download made at the top of the test. The damaged pass must raise it to 2
  // and the pass without a check to 3.
  size_t downloads = 1;
  // The first pass writes damaged bytes beside the old check; the second writes good bytes and
  // removes the check.
  for (const bool withoutCheck : {false, true}) {
    SCOPED_TRACE(withoutCheck ? "no check beside it" : "damaged");
    ASSERT_TRUE(host::writeFileReplacing(file, withoutCheck ? good : damaged));
    if (withoutCheck) fs::remove(file + ".sum");
    // A fresh cache is needed, since the previous one would answer from memory and not look at the
    // file.
    cache = std::make_unique<PictureImageCache>();
    const size_t before = answers.size();
    cache->getImageWithDelegate(&first, record("again from disk"), url("/a.jpg"));
    ASSERT_TRUE(await([&] { return answers.size() > before; }));
    EXPECT_TRUE(answers.back().info.image);
    EXPECT_EQ(server.requestCount("/a.jpg"), ++downloads);
    // Lets the remaining work finish before the file and its check are inspected, as the answer
    // alone doesn't show that both are written.
    loop().runPending();
    EXPECT_NE(*host::readWholeFile(file), damaged) << "written over by the download";
    EXPECT_TRUE(fs::exists(file + ".sum"));
  }
}

TEST_F(PictureCacheTest, IdPathDownloadsPerRequestAndKeepsEveryIdInsideCaches) {
  server.reply("/p.jpg", picture());
  std::vector<PictureInfo> answers;
  int target = 0;
  auto action = [&](const PictureInfo& info) { answers.push_back(info); };
  // Each call returns null because nothing is stored yet. The repeated id isn't merged with the
  // first, so three requests make three downloads but leave only two files.
  for (const std::string id : {"../../x", "../../x", "http://a/b_thumb"})
    EXPECT_EQ(cache->cachedImageWithID(id, url("/p.jpg"), &target, action), nullptr);
  ASSERT_TRUE(await([&] { return answers.size() == 3; }));
  EXPECT_EQ(server.requestCount("/p.jpg"), 3u);
  EXPECT_EQ(answers[0].imageID, "../../x");
  EXPECT_EQ(answers[2].imageID, "http://a/b_thumb");
  for (const auto& a : answers) EXPECT_TRUE(a.image);
  loop().runPending();
  // Two files, both directly in Caches, named apart from the URL path's names.
  auto files = cachedFiles();
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_TRUE(isHashName(f, "id-", "0123456789abcdef")) << f;
  // Used as a plain path, "../../x" would lead from Caches through the home folder to its parent,
  // so that is where a stray x.jpg would appear.
  EXPECT_FALSE(fs::exists(home.path().parent_path() / "x.jpg"));
  // A stored id answers at once without calling the target.
  auto image = cache->cachedImageWithID("../../x", url("/p.jpg"), &target, action);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 12);
  loop().runPending();
  EXPECT_EQ(answers.size(), 3u);
  EXPECT_EQ(server.requestCount("/p.jpg"), 3u);
}

TEST_F(PictureCacheTest, FailedOrRefusedDownloadsAnswerEmptyWriteNothingAndAreTriedAgainAfterAWhile) {
  FakeServer::Reply missing;
  missing.status = 404;
  missing.body = "no";
  server.reply("/missing.jpg", missing);
  FakeServer::Reply text;
  text.contentType = "text/html";
  text.body = "<html>not a picture</html>";
  server.reply("/page.html", text);
  // The body is 4 x 1048576 + 1 = 4194305 bytes, one more than 4 MiB.
  server.reply("/huge.jpg", picture(std::string(size_t{4} << 20, 'x') + "y"));
  // A PNG header that declares 5000 x 7: refused before decoding.
  server.reply("/wide.png", picture(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x13\x88\0\0\0\x07", 24) +
                                    std::string(64, '\0')));
  fs::path secret = home / "secret.jpg";
  {
    // A valid picture outside Caches. It would decode if it were read, so an empty answer shows
    // that the address itself was refused.
    std::ofstream(secret, std::ios::binary) << pictureBytes();
  }
  // The first four reach the server and fail on status, type, size or dimensions. The last three
  // are not web addresses, yet they must be answered in the same way.
  const std::vector<std::string> urls = {url("/missing.jpg"), url("/page.html"), url("/huge.jpg"), url("/wide.png"),
                                         "file://" + secret.string(), "ftp://127.0.0.1/x.jpg", "no address"};
  int requester = 0;
  size_t answered = 0;
  for (const auto& u : urls)
    cache->getImageWithDelegate(&requester, [&](const PictureInfo& info) {
      ++answered;
      EXPECT_FALSE(info.image);
      EXPECT_TRUE(info.url.empty());
    }, u);
  ASSERT_TRUE(await([&] { return answered == urls.size(); }));
  EXPECT_EQ(cachedFiles().size(), 0u);
  // The entry stays after a failure, neither ready nor loading, so a requester is not left waiting
  // on it.
  for (const auto& u : urls) {
    ASSERT_TRUE(cache->entry(u)) << u;
    EXPECT_FALSE(cache->entry(u)->isImageReady()) << u;
    EXPECT_FALSE(cache->entry(u)->isLoading()) << u;
  }
  // The id path answers its target with no picture for a refused address.
  bool idAnswered = false;
  cache->cachedImageWithID("me", "file://" + secret.string(), &requester, [&](const PictureInfo& info) {
    idAnswered = true;
    EXPECT_FALSE(info.image);
  });
  ASSERT_TRUE(await([&] { return idAnswered; }));
  EXPECT_EQ(cachedFiles().size(), 0u);

  // Requests soon after the failure are answered at once with no picture and no download,
  // even once the server has the picture.
  server.reply("/missing.jpg", picture());
  size_t quick = 0;
  for (int i = 0; i < 3; ++i)
    cache->getImageWithDelegate(&requester, [&](const PictureInfo& info) {
      ++quick;
      EXPECT_FALSE(info.image);
    }, url("/missing.jpg"));
  ASSERT_TRUE(await([&] { return quick == 3; }));
  EXPECT_EQ(server.requestCount("/missing.jpg"), 1u);
  // Moves the clock past the back-off. Without this the next request would be answered empty, like
  // the three above.
  loop().runFor(std::chrono::milliseconds(kPictureRetryAfterFailureMs));
  // After the back-off the next request downloads it.
  std::shared_ptr<host::cg::Image> got;
  cache->getImageWithDelegate(&requester, [&](const PictureInfo& info) { got = info.image; }, url("/missing.jpg"));
  ASSERT_TRUE(await([&] { return got != nullptr; }));
  EXPECT_EQ(server.requestCount("/missing.jpg"), 2u);
  EXPECT_EQ(cachedFiles().size(), 1u);
}

TEST_F(PictureCacheTest, AStalledServerTimesOutAndTheNextPictureStillLoads) {
  FakeServer::Reply stalled = picture();
  stalled.stallAfter = 10;
  server.reply("/stalled.jpg", stalled);
  server.reply("/next.jpg", picture());
  // The stalled transfer keeps no virtual time waiting for its quiet window once it stalls.
  struct HeldCheck {
    // The former check is saved here and put back by the destructor, so it is restored even when a
    // failed ASSERT leaves the test early.
    host::net::HeldTransferCheck previous = host::net::setHeldTransferCheck(&FakeServer::isHolding);
    ~HeldCheck() { host::net::setHeldTransferCheck(previous); }
  } heldCheck;
  PictureDownloadLimits limits;
  // The idle limit is below the total limit, so a server that falls quiet early is given up at
  // about 5000 ms, before the total of 8000 ms is reached.
  limits.idleTimeoutMs = 5000;
  limits.totalTimeoutMs = 8000;
  cache->setLimits(limits);
  int requester = 0;
  std::vector<std::string> order;
  std::vector<bool> got;
  // `path` is captured by value because the loop variable is gone by the time the callbacks run.
  for (const char* path : {"/stalled.jpg", "/next.jpg"})
    cache->getImageWithDelegate(&requester, [&, path](const PictureInfo& info) {
      order.push_back(path);
      got.push_back(info.image != nullptr);
    }, url(path));
  const int64_t start = clock().nowMs();
  ASSERT_TRUE(await([&] { return order.size() == 2; }, 60));
  EXPECT_EQ(order, (std::vector<std::string>{"/stalled.jpg", "/next.jpg"}));
  EXPECT_EQ(got, (std::vector<bool>{false, true}));
  // Given up on virtual time once the server had been quiet for the idle time-out.
  EXPECT_GE(clock().nowMs() - start, 5000);
  EXPECT_LT(clock().nowMs() - start, 30000);
}

}  // namespace
