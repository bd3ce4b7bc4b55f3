#pragma once
// The shared picture cache. Until images are downloaded into it, it keeps the addresses
// it was asked for, so that icons asked for ahead of a screen can be checked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PictureImageCache {
 public:
  static PictureImageCache& sharedPictureImageCache();
  static void destroyInstance();
  // The image's bytes when cached; otherwise queues the address and answers none.
  std::optional<std::string> getImageWithDelegate(void* delegate, const std::function<void()>& action,
                                                  const std::string& imageURL);
  const std::vector<std::string>& requestedURLs() const { return requested_; }

 private:
  std::vector<std::string> requested_;
};
