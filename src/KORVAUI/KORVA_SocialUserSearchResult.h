#pragma once
// One person found by the friend search: a registered user or someone to invite, with
// the ids and picture the search cells show.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::cg {
class Image;
}

class KORVA_SocialUserSearchResult;

// Told when a result's picture changes (the search cell redraws it).
class KORVA_SocialUserSearchResultPictureDelegate {
 public:
  virtual ~KORVA_SocialUserSearchResultPictureDelegate() = default;
  virtual void userDidChangePicture(KORVA_SocialUserSearchResult& result) = 0;
};

class KORVA_SocialUserSearchResult : public std::enable_shared_from_this<KORVA_SocialUserSearchResult> {
 public:
  KORVA_SocialUserSearchResult() = default;
  KORVA_SocialUserSearchResult(const KORVA_SocialUserSearchResult& other);
  KORVA_SocialUserSearchResult& operator=(const KORVA_SocialUserSearchResult& other);
  // A picture still downloading is no longer wanted.
  ~KORVA_SocialUserSearchResult();

  using Text = std::optional<std::string>;
  enum FriendStatus : int { kCanAdd = 0, kCanInvite = 1, kRequestPending = 2, kFriend = 3, kCurrentUser = 4 };

  Text mDisplayName;
  int mFriendStatus = kCanAdd;
  Text mPictureUrl;
  Text mEmail;
  Text mMobileNo;
  Text mFacebookId;
  Text mGmailId;
  Text mTwitterId;
  Text mQZMobileId;
  Text mVelmarId;
  // Not owned: a cell that shows the result points here and clears it when it goes.
  KORVA_SocialUserSearchResultPictureDelegate* pictureDelegate = nullptr;

  // The picture, or the default avatar "default_avatar_40x40.png" when none is set (null
  // when the bundle lacks it too).
  std::shared_ptr<host::cg::Image> mPicture() const;
  const std::shared_ptr<host::cg::Image>& ownPicture() const { return picture_; }
  // Sets the picture; with one, the picture delegate hears of it.
  void setMPicture(std::shared_ptr<host::cg::Image> picture);
  // A loaded picture is told to the delegate again. Otherwise, with a picture address,
  // the picture cache's thumbnail for it ("<address>_thumb"): the cached file at once, or
  // none until the download ends (imageLoadingDone); without an address the default
  // avatar.
  void loadSocialUserPicture();
  void imageLoadingDone(const std::shared_ptr<host::cg::Image>& image) { setMPicture(image); }
  // Picture bytes as the address book gives them (decoded when shown).
  std::string mPictureData;

 private:
  std::shared_ptr<host::cg::Image> picture_;
  bool pictureRequested_ = false;
};

using KORVA_SearchResultList = std::vector<std::shared_ptr<KORVA_SocialUserSearchResult>>;
