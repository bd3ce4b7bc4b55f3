#include "KORVAUI/KORVA_FriendsViewController.h"

#include "KORVAUI/KORVA_StringManager.h"

void KORVA_FriendsViewController::loadView() {
  auto v = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 367});
  v->setName("FriendsScreen");
  v->setBackgroundColor(0xFFF4F4F4);
  setView(v);
}

std::string KORVA_FriendsViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_FRIENDS_STR); }
