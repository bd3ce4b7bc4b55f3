#include "KORVAUI/KORVA_NewsViewController.h"

#include "KORVAUI/KORVA_StringManager.h"

void KORVA_NewsViewController::loadView() {
  auto v = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 367});
  v->setName("NewsScreen");
  v->setBackgroundColor(0xFFF4F4F4);
  setView(v);
}

std::string KORVA_NewsViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR); }
