/*
 * Keeps one found user's details and supplies the picture, loading it through the shared image
 * cache. A load stores what the cache returns at once and takes a later answer through a callback;
 * storing a picture tells the picture delegate. Until there is one, readers get the default
 * avatar.
 */
#include "KORVAUI/KORVA_SocialUserSearchResult.h"

#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Png.h"
#include "online/social/PictureImageCache.h"

namespace {

// Read once per file found (tests change bundles; rows ask for it at every drawing).
std::shared_ptr<host::cg::Image> defaultAvatar() {
  static std::string path;
  static std::shared_ptr<host::cg::Image> image;
  const std::optional<std::string> found = host::cg::namedImagePath("default_avatar_40x40.png");
  if (!found) return nullptr;
  if (!image || *found != path) {
    path = *found;
    image = host::cg::loadImageFile(path);
  }
  return image;
}

}  // namespace

// A copy is a record of its own: it has asked the cache for nothing yet.
KORVA_SocialUserSearchResult::KORVA_SocialUserSearchResult(const KORVA_SocialUserSearchResult& other)
    : std::enable_shared_from_this<KORVA_SocialUserSearchResult>() {
  *this = other;
}

// pictureRequested_ is not copied, so a record that has asked the cache and is then assigned over
// still cancels when it is destroyed.
KORVA_SocialUserSearchResult& KORVA_SocialUserSearchResult::operator=(const KORVA_SocialUserSearchResult& other) {
  if (this == &other) return *this;
  mDisplayName = other.mDisplayName;
  mFriendStatus = other.mFriendStatus;
  mPictureUrl = other.mPictureUrl;
  mEmail = other.mEmail;
  mMobileNo = other.mMobileNo;
  mFacebookId = other.mFacebookId;
  mGmailId = other.mGmailId;
  mTwitterId = other.mTwitterId;
  mQZMobileId = other.mQZMobileId;
  mVelmarId = other.mVelmarId;
  pictureDelegate = other.pictureDelegate;
  mPictureData = other.mPictureData;
  picture_ = other.picture_;
  return *this;
}

KORVA_SocialUserSearchResult::~KORVA_SocialUserSearchResult() {
  // The cache was given this address as the delegate, so the request must not outlive the record.
  if (pictureRequested_) PictureImageCache::sharedPictureImageCache().cancelDelegate(this);
}

std::shared_ptr<host::cg::Image> KORVA_SocialUserSearchResult::mPicture() const {
  if (picture_) return picture_;
  // The avatar is not stored, so a later load still tries the address.
  return defaultAvatar();
}

void KORVA_SocialUserSearchResult::setMPicture(std::shared_ptr<host::cg::Image> picture) {
  picture_ = std::move(picture);
  if (picture_ && pictureDelegate) pictureDelegate->userDidChangePicture(*this);
}

void KORVA_SocialUserSearchResult::loadSocialUserPicture() {
  if (picture_ && pictureDelegate) {
    pictureDelegate->userDidChangePicture(*this);
    return;
  }
  if (!mPictureUrl || mPictureUrl->empty()) {
    // Here the avatar is stored, so the next load only tells the delegate.
    setMPicture(defaultAvatar());
    return;
  }
  // The answer reaches the record only while it lives (a record held by value hears none).
  std::weak_ptr<KORVA_SocialUserSearchResult> weak = weak_from_this();
  pictureRequested_ = true;
  // A null result clears the picture without telling the delegate.
  setMPicture(PictureImageCache::sharedPictureImageCache().cachedImageWithID(
      *mPictureUrl + "_thumb", *mPictureUrl, this, [weak](const PictureInfo& info) {
        if (auto result = weak.lock()) result->imageLoadingDone(info.image);
      }));
}
