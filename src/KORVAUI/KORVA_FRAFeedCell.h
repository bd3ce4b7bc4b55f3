#pragma once
// The news feed's banner (as a cell and as a view controller of its own) and the cells
// about one friend with challenge, dismiss, profile and close buttons: a feed row, and the
// friends list's action row.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/uikit/Button.h"

class KORVA_FeedBannerCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_FeedBannerCell"; }
  void setImage(const std::shared_ptr<host::cg::Image>& image);
  void bannerClicked();
  std::shared_ptr<host::uikit::ImageView> mBannerImgView;
};

class KORVA_FeedBannerDelegate {
 public:
  virtual ~KORVA_FeedBannerDelegate() = default;
  virtual void bannerSelectedWithUrl(const std::string& url, int bannerId) = 0;
};

class KORVA_FeedBannerViewController : public KORVAUIViewController {
 public:
  KORVA_FeedBannerViewController() : KORVAUIViewController("KORVA_FeedBannerViewController") {}
  void setImage(const std::shared_ptr<host::cg::Image>& image);
  void bannerClicked();
  KORVA_FeedBannerDelegate* mDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::ImageView> mBannerImgView;
  int mBannerId = 0;
  std::string mBannerUrl;
};

class KORVA_FRAFeedCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_FRAFeedCell"; }
  void initialize() override;
  // The name takes its text's width, at most the nib's; the message follows it on the
  // same line at the nib's gap, its right edge kept, the decoration moving with it.
  void setUserName(const std::string& name);
  void setMessage(const std::string& message);
  void setChallengeText(const std::string& text);
  void setDismissText(const std::string& text);
  void setProfileText(const std::string& text);
  void challengeAction();
  void dismissAction();
  void profileAction();
  void feedCloseAction();
  void setMIsAppUser(int isAppUser);
  void setMIsChallengeable(bool challengeable);

  std::shared_ptr<host::uikit::Label> mUserNameLblView, mMessageLblView, mDecorationLblView;
  std::shared_ptr<host::uikit::Button> mCloseBtnView, mChallengeBtnView, mDismissBtnView, mProfileBtnView;
  int mIsAppUser = 0;
  bool mIsChallengeable = false;
  float userNameOriginalWidth = 0;
};

class KORVA_FriendActionCell : public KORVA_FRAFeedCell {
 public:
  using KORVA_FRAFeedCell::KORVA_FRAFeedCell;
  static std::string getNibName() { return "KORVA_FriendActionCell"; }
  void initialize() override;
};
