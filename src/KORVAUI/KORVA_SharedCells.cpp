/*
 * Fills in and wires the friend request, blank and loading rows. The factories at the end build
 * each cell at 320 by 66, store its views in the cell's fields and connect its buttons through
 * weak pointers to the press methods. Those pass the tap on to the cell's delegate, the request
 * row adding its index path, and do nothing without a delegate. The texts of the request and
 * loading rows come from initialize, which has to run after the factory has filled the fields.
 */
#include "KORVAUI/KORVA_SharedCells.h"

#include "App/HandleLaunchURL.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"

using namespace korvanib;
using host::uikit::Rect;

void KORVA_FriendReqAcceptCell::initialize() {
  // The base set-up goes first, so the texts set below stand. The button titles come from
  // viewWillAppear and are read again at each appearance; the message is set only here.
  KORVA_TwoBtnUserDescriptionCell::initialize();
  viewWillAppear(false);
  setMessage(KORVA_Text(KorvaText::KORVA_NEWS_FRIEND_REQUEST_STR));
}

void KORVA_FriendReqAcceptCell::viewWillAppear(bool) {
  setFirstBtnTitle(KORVA_Text(KorvaText::KORVA_NEWS_ACCEPT_STR));
  setSecondBtnTitle(KORVA_Text(KorvaText::KORVA_NEWS_REJECT_STR));
  if (mProfileButton) mProfileButton->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_PROFILE_STR));
}

void KORVA_FriendReqAcceptCell::firstBtnPressed() {
  if (mDelegate) mDelegate->acceptFriend(mIndexPath);
}

void KORVA_FriendReqAcceptCell::secondBtnPressed() {
  if (mDelegate) mDelegate->rejectFriend(mIndexPath);
}

void KORVA_FriendReqAcceptCell::profilePressed() {
  if (mDelegate) mDelegate->profileFriendPressed(mIndexPath);
}

void KORVA_FriendReqAcceptCell::errorPopupClickedButtonAtIndex(int index) {
  // Index 1 sends the same acceptance as the first button, while index 0 only closes. Closing does
  // not depend on there being a delegate.
  if (index == 1 && mDelegate) mDelegate->acceptFriend(mIndexPath);
  KORVA_PopupMessageManager::getSharedInstance().closePopupErrorMessage();
}

void KORVA_FriendsBlankCell::goPressed() {
  if (mDelegate) mDelegate->friendsBlankGoPressed();
}

void KORVA_FriendsBlankCell::hideGoButton() {
  if (mGoBtnView) mGoBtnView->setHidden(true);
  for (auto* label : {mNameLblView.get(), mDescriptionLblView.get()}) {
    if (!label) continue;
    Rect f = label->frame();
    // Measured from the cell's present width, so the cell needs its final width first: 320 - 70 -
    // 10 = 240 instead of the 170 that left room for the button. mNameLongLblView is built 240
    // wide and needs no change.
    f.width = frame().width - f.x - 10;
    label->setFrame(f);
  }
}

void KORVA_TableLoadingCell::initialize() {
  const Rect f = frame();
  // Only the height decides the new y, so a 66-high cell goes to -66 and a second call leaves it
  // there.
  setFrame({0, -f.height, f.width, f.height});
  if (mStatusLblView) {
    // Without a root, or without a custom colour, the label keeps the grey from its factory.
    if (KORVAUIMainViewController* root = GetKorvaUIMainViewController())
      if (auto colour = root->getCustomTextColor()) mStatusLblView->setTextColor(*colour);
    mStatusLblView->setText(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR));
  }
  if (mActivityView) mActivityView->startAnimating();
}

void KORVA_RegisterSharedCellNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  constexpr uint32_t kNameColour = 0xFF1F2A36, kGrey = 0xFF6B7682;
  host::uikit::registerNib("KORVA_FriendReqAcceptCell", [=](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_FriendReqAcceptCell>();
    cell->setFrame({0, 0, 320, 66});
    auto content = cell->contentView();
    content->setBackgroundColor(0xFFF4F6F8);
    cell->mIconImgView = add(content, image({10, 10, 40, 40}, "default_avatar_40x40.png"));
    // The message follows the name on its line (setUserName keeps the gap).
    cell->mNameLblView = add(content, label({60, 8, 120, 18}, "Helvetica-Bold", 14, kNameColour));
    cell->mMessageLblView = add(content, label({186, 10, 124, 16}, "Arial", 11, kGrey));
    // The three buttons are 76 wide with 6 points between them, at 60, 142 and 224.
    cell->mFirstBtnView =
        add(content, button({60, 40, 76, 22}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    cell->mSecondBtnView =
        add(content, button({142, 40, 76, 22}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
    cell->mProfileButton =
        add(content, button({224, 40, 76, 22}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
    // The cell holds these buttons, so a shared pointer in their actions would keep the cell alive
    // for good.
    std::weak_ptr<KORVA_FriendReqAcceptCell> weak = cell;
    cell->mFirstBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->firstBtnPressed();
    });
    cell->mSecondBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->secondBtnPressed();
    });
    cell->mProfileButton->setAction([weak] {
      if (auto c = weak.lock()) c->profilePressed();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_FriendsBlankCell", [=](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_FriendsBlankCell>();
    cell->setFrame({0, 0, 320, 66});
    auto content = cell->contentView();
    cell->mImageView = add(content, image({10, 8, 50, 50}));
    // The short and the long name label start at the same point: the short one ends at 240, before
    // the go button at 250, and the long one runs on to 310.
    cell->mNameLblView = add(content, label({70, 8, 170, 18}, "Helvetica-Bold", 14, kNameColour));
    cell->mNameLongLblView = add(content, label({70, 8, 240, 18}, "Helvetica-Bold", 14, kNameColour));
    cell->mDescriptionLblView = add(content, label({70, 27, 170, 34}, "Arial", 11, kGrey));
    cell->mDescriptionLblView->setNumberOfLines(2);
    cell->mDescriptionLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    cell->mGoBtnView =
        add(content, button({250, 19, 60, 28}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    std::weak_ptr<KORVA_FriendsBlankCell> weak = cell;
    cell->mGoBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->goPressed();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_TableLoadingCell", [=](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_TableLoadingCell>();
    cell->setFrame({0, 0, 320, 66});
    auto content = cell->contentView();
    cell->mStatusLblView = add(content, label({60, 24, 240, 18}, "Helvetica-Bold", 13, kGrey));
    cell->mActivityView =
        add(content, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{36, 33}));
    return {cell};
  });
}
