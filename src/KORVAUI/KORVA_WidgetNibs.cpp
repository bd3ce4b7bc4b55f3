// The view factories of the overlay's widgets: the number badge, the avatar tile and the
// category bar in its two layouts (a strip across the foot in portrait, a column at the side
// in landscape).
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

// Where a category bar's parts stand. The portrait bar is a strip across the foot of the
// screen; the landscape bar stands at the side of the overlay.
struct CatBarLayout {
  Rect bar;
  const char* background;
  Rect logo;
  Rect buttons[3];
  Rect icons[3];
  // Pushes each category's title down in its button, under its icon.
  double titleDrop;
  Rect close;
  Rect badge;
};

// Logo at the left, the three categories with icon and title, the close button at the right;
// the news badge on the news icon's upper corner.
CatBarLayout stripLayout() {
  constexpr double kHeight = 54, kFirst = 56, kStep = 64;
  CatBarLayout l{{0, 0, 320, kHeight}, "cat_bar_portrait_bg.png", {6, 7, 44, 44}, {}, {}, 12,
                 {252, 6, 64, 44}, {kFirst + 34, 4, 20, 20}};
  for (int i = 0; i < 3; ++i) {
    const double x = kFirst + i * kStep;
    l.buttons[i] = {x, 3, kStep, kHeight - 3};
    l.icons[i] = {x + 21, 8, 22, 20};
  }
  return l;
}

// The logo on top, the three categories with their icons, and the close button at the foot.
CatBarLayout columnLayout(double height) {
  CatBarLayout l{{0, 0, 64, height}, "cat_bar_bg.png", {8, 6, 48, 48}, {}, {}, 18,
                 {4, height - 52, 56, 46}, {19, 62, 20, 20}};
  for (int i = 0; i < 3; ++i) {
    const double y = 64 + i * 64;
    l.buttons[i] = {4, y, 56, 60};
    l.icons[i] = {21, y + 22, 22, 20};
  }
  return l;
}

NibViews catBarNib(ViewController* owner, const CatBarLayout& layout) {
  auto bar = std::make_shared<host::uikit::View>(layout.bar);
  auto* controller = dynamic_cast<KORVA_CatBarViewController*>(owner);
  auto nav = add(bar, image({0, 0, layout.bar.width, layout.bar.height}, layout.background));
  auto logo = add(bar, button(layout.logo, "Arial", 10));
  logo->setImage(host::cg::loadNamedImage("icon_mini_korva.png"));
  const char* const icons[3][2] = {{"cat_icon_news.png", "cat_icon_news_sel.png"},
                                   {"cat_icon_friends.png", "cat_icon_friends_sel.png"},
                                   {"cat_icon_profile.png", "cat_icon_profile_sel.png"}};
  std::shared_ptr<host::uikit::Button> buttons[3];
  std::shared_ptr<host::uikit::ImageView> iconViews[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = add(bar, button(layout.buttons[i], "Arial", 10, 0xFFE8E8E8));
    buttons[i]->setTitleColor(0xFFFFB347, host::uikit::ControlState::Selected);
    buttons[i]->setTitleLines(1, host::cg::LineBreakMode::TruncateTail);
    buttons[i]->setBoundsOrigin({0, -layout.titleDrop});
    iconViews[i] = add(bar, image(layout.icons[i], icons[i][0], icons[i][1]));
  }
  auto close = add(bar, button(layout.close, "Arial", 10, 0xFFFFFFFF));
  auto badge = KORVA_CounterView::counterViewFromNib();
  badge->setFrame(layout.badge);
  bar->addSubview(badge);
  if (controller) {
    controller->setView(bar);
    controller->mNavImgView = nav;
    controller->mLogoImgView = logo;
    controller->mNewsBtnView = buttons[0];
    controller->mFriendsBtnView = buttons[1];
    controller->mProfileBtnView = buttons[2];
    controller->mNewsImgView = iconViews[0];
    controller->mFriendsImgView = iconViews[1];
    controller->mProfileImgView = iconViews[2];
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
  host::uikit::registerNib("KORVA_CatBarView", [](ViewController* owner) { return catBarNib(owner, stripLayout()); });
  host::uikit::registerNib("KORVA_LandscapeCatBar", [](ViewController* owner) {
    return catBarNib(owner, columnLayout(300));
  });
}
