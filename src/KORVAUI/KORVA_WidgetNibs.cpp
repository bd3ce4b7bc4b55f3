// The view factories of the overlay's widgets: the number badge, the avatar tile and the
// category bar in its two layouts.
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_AvatarView.h"
#include "KORVAUI/KORVA_CatBarViewController.h"
#include "KORVAUI/KORVA_CounterView.h"
#include "KORVAUI/KORVA_NibKit.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::NibViews;
using host::uikit::ViewController;

namespace {

NibViews counterNib(ViewController*) {
  auto badge = std::make_shared<KORVA_CounterView>(Rect{0, 0, 24, 24});
  badge->setUserInteractionEnabled(false);
  badge->mCounterImg = add(badge, image({0, 0, 24, 24}, "number_count_placeholder.png"));
  badge->mCounterLbl = add(badge, label({0, 0, 24, 24}, "Helvetica-Bold", 11, 0xFFFFFFFF, TextAlignment::Center));
  return {badge};
}

NibViews avatarNib(ViewController*) {
  auto tile = std::make_shared<KORVA_AvatarView>(Rect{0, 0, 60, 60});
  tile->mAvatarBtn = add(tile, std::make_shared<host::uikit::Button>(Rect{0, 0, 60, 60}));
  tile->mAvatarBtn->setImage(host::cg::loadNamedImage("avatar_selected.png"), host::uikit::ControlState::Selected);
  tile->mAvatarImg = add(tile, std::make_shared<host::uikit::Button>(Rect{5, 5, 50, 50}));
  tile->mAvatarImg->setImage(host::cg::loadNamedImage("default_avatar_40x40.png"));
  std::weak_ptr<KORVA_AvatarView> weak = tile;
  tile->mAvatarImg->setAction([weak] {
    if (auto t = weak.lock()) t->gameBtnAction();
  });
  return {tile};
}

// A bar standing at the side of the overlay: the logo on top, the three categories with
// their icons, and the close button at the foot.
NibViews catBarNib(ViewController* owner, double height) {
  auto bar = std::make_shared<host::uikit::View>(Rect{0, 0, 64, height});
  auto* controller = dynamic_cast<KORVA_CatBarViewController*>(owner);
  auto nav = add(bar, image({0, 0, 64, height}, "cat_bar_bg.png"));
  auto logo = add(bar, button({8, 6, 48, 48}, "Arial", 10));
  logo->setImage(host::cg::loadNamedImage("icon_mini_korva.png"));
  struct Category {
    double y;
    const char *icon, *selected;
  };
  const Category categories[3] = {{64, "cat_icon_news.png", "cat_icon_news_sel.png"},
                                  {128, "cat_icon_friends.png", "cat_icon_friends_sel.png"},
                                  {192, "cat_icon_profile.png", "cat_icon_profile_sel.png"}};
  std::shared_ptr<host::uikit::Button> buttons[3];
  std::shared_ptr<host::uikit::ImageView> icons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = add(bar, button({4, categories[i].y, 56, 60}, "Arial", 10, 0xFFE8E8E8));
    buttons[i]->setTitleColor(0xFFFFB347, host::uikit::ControlState::Selected);
    buttons[i]->setTitleLines(1, host::cg::LineBreakMode::TruncateTail);
    icons[i] = add(bar, image({21, categories[i].y + 22, 22, 20}, categories[i].icon, categories[i].selected));
  }
  // The title sits low in the button, under its icon.
  for (auto& b : buttons) b->setBoundsOrigin({0, -18});
  auto close = add(bar, button({4, height - 52, 56, 46}, "Arial", 10, 0xFFFFFFFF));
  auto badge = KORVA_CounterView::counterViewFromNib();
  badge->setFrame({19, 62, 20, 20});
  bar->addSubview(badge);
  if (controller) {
    controller->setView(bar);
    controller->mNavImgView = nav;
    controller->mLogoImgView = logo;
    controller->mNewsBtnView = buttons[0];
    controller->mFriendsBtnView = buttons[1];
    controller->mProfileBtnView = buttons[2];
    controller->mNewsImgView = icons[0];
    controller->mFriendsImgView = icons[1];
    controller->mProfileImgView = icons[2];
    controller->mCloseImgView = close;
    controller->mNewsBadgeCounter = badge;
    using Bar = KORVA_CatBarViewController;
    logo->setAction(ownerAction(controller, [](Bar& c) { c.logoPressed(); }));
    buttons[0]->setAction(ownerAction(controller, [](Bar& c) { c.newsFeedPressed(); }));
    buttons[1]->setAction(ownerAction(controller, [](Bar& c) { c.friendsPressed(); }));
    buttons[2]->setAction(ownerAction(controller, [](Bar& c) { c.profilePressed(); }));
  }
  return {bar};
}

}  // namespace

void KORVA_RegisterWidgetNibs() {
  host::uikit::registerNib("KORVA_CounterView", counterNib);
  host::uikit::registerNib("KORVA_AvatarView", avatarNib);
  host::uikit::registerNib("KORVA_CatBarView", [](ViewController* owner) { return catBarNib(owner, 320); });
  host::uikit::registerNib("KORVA_LandscapeCatBar", [](ViewController* owner) { return catBarNib(owner, 300); });
}
