#pragma once
// The shared picture cache: pictures fetched by URL on a background queue (one download
// at a time), kept as JPEG files in Caches and in memory, and handed to their requesters
// on the main thread, always on a later pass of the main loop than the request.
//
// Downloads are refused unless http or https, stop at 4 MB or a picture side above 4096,
// and time out. A failed download answers its waiting requesters with no picture; the URL
// is tried again only by a request five minutes or more after the failure, so a dead host
// does not hold every other picture up behind it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/graphics2d/Image.h"

namespace host {
class SerialQueue;
}

// What a requester is called with. From the URL path: the picture and its URL, or both
// empty when none was obtained. From the id path: the URL, the caller's id and the
// picture when the download gave one.
struct PictureInfo {
  std::shared_ptr<host::cg::Image> image;
  std::string url;
  std::string imageID;
};
using PictureCallback = std::function<void(const PictureInfo&)>;

class ImageCacheEntry {
 public:
  struct Waiting {
    const void* delegate;
    PictureCallback action;
  };
  std::string m_Url;
  std::optional<std::string> m_ImageFilePath;
  std::shared_ptr<host::cg::Image> m_Image;
  std::vector<Waiting> m_WaitingDelegates;
  bool m_IsLoading = false;
  // When the last download failed (monotonic ms); none after a success or before any try.
  std::optional<int64_t> m_FailedAtMs;

  bool isImageReady() const { return m_ImageFilePath.has_value(); }
  bool isLoading() const { return m_IsLoading; }
  void startedLoading() { m_IsLoading = true; }
  void loadingDone() { m_IsLoading = false; }
  void addWaitingDelegate(const void* delegate, PictureCallback action);
  void removeWaitingDelegate(const void* delegate);
  // Queues every waiting requester's callback on the main loop, in order, and empties
  // the list.
  void callDelegates();
};

// How long a failed URL is answered with no picture before it is downloaded again.
inline constexpr int64_t kPictureRetryAfterFailureMs = 5 * 60 * 1000;

// The limits of one download.
struct PictureDownloadLimits {
  size_t maxBytes = size_t{4} << 20;
  int maxSide = 4096;
  int64_t idleTimeoutMs = 15000;   // no byte for this long (connecting included)
  int64_t totalTimeoutMs = 60000;  // the whole exchange
};

class PictureImageCache {
 public:
  static PictureImageCache& sharedPictureImageCache();
  // Stops the queue and forgets the cache (the process's end and tests).
  static void destroyInstance();

  PictureImageCache();
  ~PictureImageCache();
  PictureImageCache(const PictureImageCache&) = delete;
  PictureImageCache& operator=(const PictureImageCache&) = delete;

  // The URL path: the memory entry, the file named by the URL's MD5, else one download
  // shared by every requester waiting. A null delegate only prefetches.
  void getImageWithDelegate(const void* delegate, PictureCallback action, const std::string& imageURL);
  // The id path: the picture from the id's file at once, else null and a download whose
  // end calls the target's action.
  std::shared_ptr<host::cg::Image> cachedImageWithID(const std::string& imageID, const std::string& url,
                                                     const void* target, PictureCallback action);
  void cancelDelegate(const void* delegate);
  void cancelDelegate(const void* delegate, const std::string& imageURL);

  // 32 upper-case hexadecimal digits of the MD5 of the text's bytes.
  static std::string md5(const std::string& text);
  static std::string pathToCachesDirectory();
  // The files of the two paths: "<MD5 of URL>.jpg", and for ids "id-<md5 of id>.jpg" (a
  // caller's id never becomes a path of its own).
  static std::string fileForURL(const std::string& url);
  static std::string fileForID(const std::string& imageID);

  // The URLs asked for through the URL path, in the order first asked.
  const std::vector<std::string>& requestedURLs() const { return requested_; }
  const ImageCacheEntry* entry(const std::string& url) const;
  void setLimits(const PictureDownloadLimits& limits) { limits_ = limits; }

 private:
  struct Download;
  void queueDownload(const std::string& url, std::function<void(std::shared_ptr<host::cg::Image>)> done);
  void imageLoadingDoneForGenericCache(const std::string& url, std::shared_ptr<host::cg::Image> image);
  static void writePicture(const std::string& path, const host::cg::Image& image);

  std::map<std::string, ImageCacheEntry> m_ImageCache;
  std::vector<std::string> requested_;
  PictureDownloadLimits limits_;
  std::unique_ptr<host::SerialQueue> operationQueue_;
};
