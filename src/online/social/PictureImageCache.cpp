/*
 * Serves pictures from memory, from a checked JPEG file or by download, in that order. Requests by
 * URL and by id both end in queueDownload, whose job on the serial queue has the main loop run the
 * exchange, waits on a shared Download for the outcome, decodes the bytes and posts the result
 * back to the main loop. The URL path keeps an entry per URL, so requests made during a download
 * share it; the id path keeps nothing in memory. The entry map has no lock, so its callers must
 * stay on the main thread.
 */
#include "online/social/PictureImageCache.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/SerialQueue.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/JpegEncoder.h"
#include "host/net/Digest.h"
#include "host/net/UrlConnection.h"

namespace {

std::unique_ptr<PictureImageCache>& pictureCacheSlot() {
  static std::unique_ptr<PictureImageCache> slot;
  return slot;
}

constexpr double kCacheJpegQuality = 0.8;

bool isWebURL(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

// A picture whose file or check ("<file>.sum") is missing, or does not match, is a miss (a
// damaged file that still decodes would otherwise be shown): it is downloaded again and
// written over.
std::shared_ptr<host::cg::Image> readPictureFile(const std::string& path) {
  // Passing the error code keeps a file system error from throwing; it simply reads as a miss.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  const auto bytes = host::readWholeFile(path);
  if (!bytes || host::readWholeFile(path + ".sum") != host::fileCheckSum(*bytes)) return nullptr;
  return host::cg::decodeImage(bytes->data(), bytes->size());
}

}  // namespace

// One download's hand-over between the main loop, which runs the exchange, and the
// queue's worker, which waits for it and decodes the bytes.
struct PictureImageCache::Download {
  // Held for the appends to bytes and for the outcome. The worker waits on cond with it, so it
  // sees finished and ok as one consistent pair.
  std::mutex mutex;
  std::condition_variable cond;
  bool finished = false;
  bool ok = false;
  std::string bytes;
  // Main thread only.
  std::weak_ptr<host::net::UrlConnection> connection;
  host::RunLoop::PerformId deadline = 0;
  int status = 0;

  // The first call decides: a failure reported after a timeout changes nothing. A failed exchange
  // also drops the partial bytes. Waiters are woken after the lock is released, so the worker does
  // not wake straight into a held mutex.
  void finish(bool success) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (finished) return;
      finished = true;
      ok = success;
      if (!success) bytes.clear();
    }
    cond.notify_all();
  }
};

// The delegate serves as an identity to compare and is not dereferenced here. One delegate may
// wait several times and is then called as often; removing it drops all its places.
void ImageCacheEntry::addWaitingDelegate(const void* delegate, PictureCallback action) {
  m_WaitingDelegates.push_back({delegate, std::move(action)});
}

void ImageCacheEntry::removeWaitingDelegate(const void* delegate) {
  std::erase_if(m_WaitingDelegates, [delegate](const Waiting& w) { return w.delegate == delegate; });
}

// The callbacks are moved out and queued rather than run here, so one that requests or cancels
// pictures cannot change the list while it is walked. Once queued, a callback is beyond the reach
// of cancelDelegate.
void ImageCacheEntry::callDelegates() {
  PictureInfo info;
  if (m_Image) {
    info.image = m_Image;
    info.url = m_Url;
  }
  for (auto& waiting : m_WaitingDelegates) {
    // Calling an empty std::function would throw, so a requester without an action is passed over.
    if (!waiting.action) continue;
    host::RunLoop::main().performOnMain([action = std::move(waiting.action), info] { action(info); });
  }
  m_WaitingDelegates.clear();
}

PictureImageCache& PictureImageCache::sharedPictureImageCache() {
  if (!pictureCacheSlot()) pictureCacheSlot() = std::make_unique<PictureImageCache>();
  return *pictureCacheSlot();
}

void PictureImageCache::destroyInstance() { pictureCacheSlot().reset(); }

PictureImageCache::PictureImageCache() : operationQueue_(std::make_unique<host::SerialQueue>()) {}

// A job waiting for its download polls the stopped state, so stopping ends it within about 10 ms
// and it returns without posting a result.
PictureImageCache::~PictureImageCache() { operationQueue_->stop(); }

std::string PictureImageCache::md5(const std::string& text) { return host::net::hexUpper(host::net::md5(text)); }

std::string PictureImageCache::pathToCachesDirectory() { return host::cachesDirectory(); }

std::string PictureImageCache::fileForURL(const std::string& url) {
  return host::joinPath(pathToCachesDirectory(), md5(url) + ".jpg");
}

// The "id-" prefix keeps the two paths apart, even when an id has the same text as a URL.
std::string PictureImageCache::fileForID(const std::string& imageID) {
  return host::joinPath(pathToCachesDirectory(), "id-" + host::net::md5Hex(imageID) + ".jpg");
}

const ImageCacheEntry* PictureImageCache::entry(const std::string& url) const {
  auto it = m_ImageCache.find(url);
  return it == m_ImageCache.end() ? nullptr : &it->second;
}

void PictureImageCache::getImageWithDelegate(const void* delegate, PictureCallback action,
                                             const std::string& imageURL) {
  auto [it, added] = m_ImageCache.try_emplace(imageURL);
  ImageCacheEntry& e = it->second;
  if (added) {
    e.m_Url = imageURL;
    requested_.push_back(imageURL);
  }
  // The requester joins the list before the state is looked at, so the ready, back-off and file
  // exits below can all answer through callDelegates.
  if (delegate || action) e.addWaitingDelegate(delegate, std::move(action));
  if (e.isImageReady()) {
    e.callDelegates();
    return;
  }
  if (e.isLoading()) return;
  // For a failure at 1,000,000 ms, a request at 1,299,999 is answered with no picture, while one
  // at 1,300,000 goes on to the file and a new download.
  if (e.m_FailedAtMs && host::clock().nowMs() - *e.m_FailedAtMs < kPictureRetryAfterFailureMs) {
    e.callDelegates();
    return;
  }
  const std::string path = fileForURL(imageURL);
  if (auto image = readPictureFile(path)) {
    e.m_Image = std::move(image);
    e.m_ImageFilePath = path;
    e.loadingDone();
    e.callDelegates();
    return;
  }
  // Marked before queueing, so requests arriving meanwhile join the waiting list instead of
  // starting a second download.
  e.startedLoading();
  queueDownload(imageURL, [this, imageURL](std::shared_ptr<host::cg::Image> image) {
    imageLoadingDoneForGenericCache(imageURL, std::move(image));
  });
}

void PictureImageCache::imageLoadingDoneForGenericCache(const std::string& url,
                                                        std::shared_ptr<host::cg::Image> image) {
  ImageCacheEntry& e = m_ImageCache[url];
  e.loadingDone();
  e.m_Image = image;
  if (image) {
    // The path is what makes the entry ready. It is set whatever the write's outcome, since later
    // requests are served from the picture in memory.
    const std::string path = fileForURL(url);
    writePicture(path, *image);
    e.m_ImageFilePath = path;
    e.m_FailedAtMs.reset();
  } else {
    e.m_FailedAtMs = host::clock().nowMs();
  }
  // Without a picture the entry stays not ready: a request after the back-off downloads again.
  e.callDelegates();
}

// A hit is returned directly and the action is not called. Misses are not shared or held back
// after a failure: each one queues its own download.
std::shared_ptr<host::cg::Image> PictureImageCache::cachedImageWithID(const std::string& imageID,
                                                                     const std::string& url, const void* target,
                                                                     PictureCallback action) {
  const std::string path = fileForID(imageID);
  if (auto image = readPictureFile(path)) return image;
  (void)target;
  queueDownload(url, [imageID, url, path, action = std::move(action)](std::shared_ptr<host::cg::Image> image) {
    PictureInfo info{image, url, imageID};
    // Queued before the write, but run on a later pass of the main loop, by which time the write
    // below has been tried.
    if (action) host::RunLoop::main().performOnMain([action, info] { action(info); });
    if (image) writePicture(path, *image);
  });
  return nullptr;
}

// Downloads under way go on; their entries still receive the picture for later requests.
void PictureImageCache::cancelDelegate(const void* delegate) {
  for (auto& [url, e] : m_ImageCache) e.removeWaitingDelegate(delegate);
}

void PictureImageCache::cancelDelegate(const void* delegate, const std::string& imageURL) {
  auto it = m_ImageCache.find(imageURL);
  if (it != m_ImageCache.end()) it->second.removeWaitingDelegate(delegate);
}

void PictureImageCache::writePicture(const std::string& path, const host::cg::Image& image) {
  // The picture first: a write cut between the two leaves a check that does not match.
  if (auto jpeg = host::cg::encodeJpeg(image, kCacheJpegQuality))
    if (host::writeFileReplacing(path, *jpeg)) host::writeFileReplacing(path + ".sum", host::fileCheckSum(*jpeg));
}

void PictureImageCache::queueDownload(const std::string& url,
                                      std::function<void(std::shared_ptr<host::cg::Image>)> done) {
  if (!isWebURL(url)) {
    // Answered like a failed download, on a later pass, without touching the queue.
    ZLOG_WARN("picture cache: refused a picture address that is not http or https");
    operationQueue_->postToMain([done = std::move(done)] { done(nullptr); });
    return;
  }
  // The job captures copies of the limits and not the cache itself, so setLimits affects downloads
  // queued after it.
  host::SerialQueue* queue = operationQueue_.get();
  const PictureDownloadLimits limits = limits_;
  queue->add([queue, url, limits, done = std::move(done)]() mutable {
    auto d = std::make_shared<Download>();
    // The exchange starts on the main loop while this job blocks the worker, which is what holds
    // downloads to one at a time.
    queue->postToMain([d, url, limits] {
      host::net::UrlRequest request;
      request.url = url;
      request.timeout = std::chrono::milliseconds(limits.idleTimeoutMs);
      host::net::UrlConnection::Handlers h;
      h.onResponse = [d](int status, const std::string&) { d->status = status; };
      h.onData = [d, limits](const std::string& chunk) {
        // Checked before appending: with 4,194,000 bytes held, a chunk of 304 reaches the
        // 4,194,304 limit and is kept, while one of 305 ends the download.
        if (d->bytes.size() + chunk.size() > limits.maxBytes) {
          ZLOG_WARN("picture cache: a picture above %zu bytes was stopped", limits.maxBytes);
          if (auto c = d->connection.lock()) c->cancel();
          host::RunLoop::main().cancelPerform(d->deadline);
          d->finish(false);
          return;
        }
        std::lock_guard<std::mutex> lock(d->mutex);
        d->bytes += chunk;
      };
      h.onFinish = [d] {
        host::RunLoop::main().cancelPerform(d->deadline);
        // A reply whose status was never reported leaves 0 and counts as failed.
        d->finish(d->status >= 200 && d->status < 300);
      };
      h.onFail = [d](const host::net::UrlError& error) {
        ZLOG_INFO("picture cache: download failed (%d)", error.code);
        host::RunLoop::main().cancelPerform(d->deadline);
        d->finish(false);
      };
      auto connection = host::net::UrlConnection::start(request, std::move(h));
      // Without a connection no handler will report an end, so the worker must be released here.
      if (!connection) {
        d->finish(false);
        return;
      }
      // Kept weak because the connection's handlers hold d; a strong pointer back could keep both
      // alive.
      d->connection = connection;
      // Catches slow exchanges that the idle limit lets through: with the defaults, a byte every
      // 10 seconds satisfies the 15-second limit but is cut off at 60.
      d->deadline = host::RunLoop::main().performAfterDelay(std::chrono::milliseconds(limits.totalTimeoutMs), [d] {
        ZLOG_INFO("picture cache: download timed out");
        if (auto c = d->connection.lock()) c->cancel();
        d->finish(false);
      });
    });
    bool ok = false;
    {
      // Waits in slices of 10 ms because cond is notified by finish alone; a stopped queue has to
      // be noticed by looking.
      std::unique_lock<std::mutex> lock(d->mutex);
      while (!d->finished && !queue->isStopped()) d->cond.wait_for(lock, std::chrono::milliseconds(10));
      ok = d->finished && d->ok;
    }
    if (queue->isStopped()) return;
    std::shared_ptr<host::cg::Image> image;
    if (ok) {
      // The sides are read from the encoded bytes before decoding, so a small file that declares a
      // huge picture is not expanded. 4096x4096 passes, 4097x10 does not.
      const auto size = host::cg::encodedPictureSize(d->bytes.data(), d->bytes.size());
      if (!size)
        ZLOG_INFO("picture cache: the download is not a picture");
      else if (size->width > limits.maxSide || size->height > limits.maxSide)
        ZLOG_WARN("picture cache: a %dx%d picture is above the size limit", size->width, size->height);
      else
        image = host::cg::decodeImage(d->bytes.data(), d->bytes.size());
    }
    queue->postToMain([done = std::move(done), image] { done(image); });
  });
}
