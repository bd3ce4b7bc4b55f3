#include "KORVAUI/KORVA_SocialUserSearchResult.h"

#include "host/foundation/Directories.h"
#include "host/graphics2d/ImageFiles.h"

std::shared_ptr<host::cg::Image> KORVA_SocialUserSearchResult::mPicture() const {
  if (picture_) return picture_;
  static std::shared_ptr<host::cg::Image> fallback;
  if (!fallback) {
    if (auto path = host::bundleResourcePath("res/default_avatar_40x40.png"))
      fallback = host::cg::loadImageFile(*path);
  }
  return fallback;
}

void KORVA_SocialUserSearchResult::setMPicture(std::shared_ptr<host::cg::Image> picture) {
  picture_ = std::move(picture);
  if (picture_ && pictureDelegate) pictureDelegate->userDidChangePicture(*this);
}
