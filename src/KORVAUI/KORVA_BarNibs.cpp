// The view factories of the overlay's top bar (320 points wide) and of a profile's game
// tile.
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_NibKit.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::NibViews;
using host::uikit::ViewController;

namespace {

// Builds the bar and hands its parts to the owner. The title spans x 60 to 260, leaving 60 points
// on either side, so it stays centred and clear of both buttons.
NibViews navBarNib(ViewController* owner) {
  auto bar = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 44});
  auto nav = add(bar, image({0, 0, 320, 44}, "nav_bar_bg.png"));
  auto disabled = add(bar, image({0, 0, 320, 44}));
  disabled->setHidden(true);
  auto title = add(bar, label({60, 10, 200, 24}, "Helvetica-Bold", 17, 0xFFFFFFFF, TextAlignment::Center));
  auto close = add(bar, button({10, 7, 30, 30}, "Arial", 12, 0xFFFFFFFF));
  close->setImage(host::cg::loadNamedImage("logo_back_to_game_btn.png"));
  auto logo = add(bar, button({270, 2, 40, 40}, "Arial", 12));
  logo->setImage(host::cg::loadNamedImage("icon_mini_korva.png"));
  // Another kind of owner, or null, still gets the bar as the returned view, but no outlets are
  // filled and the logo gets no action.
  if (auto* controller = dynamic_cast<KORVA_NavBarViewController*>(owner)) {
    controller->setView(bar);
    controller->mNavImgView = nav;
    controller->mDisabledImgView = disabled;
    controller->mTitleLblView = title;
    controller->mLogoImgView = logo;
    controller->mCloseImgView = close;
    logo->setAction(ownerAction(controller, [](KORVA_NavBarViewController& c) { c.logoPressed(); }));
  }
  return {bar};
}

// The owner is ignored, because the tile holds its own outlets. Four tiles take 4 * 66 + 3 * 4 =
// 276 points, so a row from x 22 ends at 298, inside the bar's width of 320.
NibViews gameNib(ViewController*) {
  // Four tiles and their 4-point gaps fit a profile's row from x 22.
  auto tile = std::make_shared<KORVA_GameView>(Rect{0, 0, 66, 90});
  tile->mGameImg = add(tile, image({8, 2, 50, 50}));
  tile->mGameImg->setContentMode(host::uikit::ContentMode::ScaleAspectFit);
  tile->mGameBtn = add(tile, button({1, 58, 64, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  // The tile owns the button and the button keeps this action; a shared pointer captured here
  // would close a cycle and the tile would never be freed.
  std::weak_ptr<KORVA_GameView> weak = tile;
  tile->mGameBtn->setAction([weak] {
    if (auto t = weak.lock()) t->gameBtnAction();
  });
  return {tile};
}

}  // namespace

void KORVA_RegisterBarNibs() {
  // These strings are the keys a controller's nib name must match exactly.
  host::uikit::registerNib("KORVA_NavBarView", navBarNib);
  host::uikit::registerNib("KORVA_GameView", gameNib);
}
