#include "online/social/PictureImageCache.h"

#include <memory>

namespace {
std::unique_ptr<PictureImageCache>& pictureCacheSlot() {
  static std::unique_ptr<PictureImageCache> slot;
  return slot;
}
}  // namespace

PictureImageCache& PictureImageCache::sharedPictureImageCache() {
  if (!pictureCacheSlot()) pictureCacheSlot() = std::make_unique<PictureImageCache>();
  return *pictureCacheSlot();
}

void PictureImageCache::destroyInstance() { pictureCacheSlot().reset(); }

std::optional<std::string> PictureImageCache::getImageWithDelegate(void* /*delegate*/,
                                                                   const std::function<void()>& /*action*/,
                                                                   const std::string& imageURL) {
  requested_.push_back(imageURL);
  return std::nullopt;
}
