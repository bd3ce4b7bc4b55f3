#pragma once
// The overlay's category bar: news, friends and profile, the logo and close buttons, the
// news badge, and a mirrored layout for a bar that stands on the right.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_CounterView.h"
#include "host/uikit/Button.h"

class KORVA_CATBarDelagate {
 public:
  virtual ~KORVA_CATBarDelagate() = default;
  // Each does nothing unless the delegate takes it.
  virtual void goToNewsFeed() {}
  virtual void goToFriends() {}
  virtual void goToProfile() {}
  virtual void logoPressed() {}
};

class KORVA_CatBarViewController : public KORVAUIViewController {
 public:
  // "KORVA_CatBarView", or "KORVA_LandscapeCatBar" for landscape layouts.
  explicit KORVA_CatBarViewController(std::string nibName = "KORVA_CatBarView")
      : KORVAUIViewController(std::move(nibName)) {}
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void newsFeedPressed();
  void friendsPressed();
  void profilePressed();
  void logoPressed();
  // 1 news, 2 friends, 3 profile; anything else selects nothing.
  void selectCat(int category);
  int highlightedCat() const { return mHighlightedCat; }
  void setNewsBadgeCounter(int count);
  void flipNavImage(bool flip);
  // The selected button's category for tracking, read from the buttons.
  std::string getCurrCatString() const;

  KORVA_CATBarDelagate* mDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mNewsBtnView, mFriendsBtnView, mProfileBtnView, mLogoImgView, mCloseImgView;
  std::shared_ptr<host::uikit::ImageView> mNewsImgView, mFriendsImgView, mProfileImgView, mNavImgView;
  std::shared_ptr<KORVA_CounterView> mNewsBadgeCounter;
  float arrowImgXPos = 0;
  float buttonsXPos = 0;

 private:
  void setTitles();
  int mHighlightedCat = 0;
};
