#include "KORVAUI/KORVA_NewsViewController.h"

#include "KORVAUI/KORVA_StringManager.h"

void KORVA_NewsViewController::loadView() {
  // The top 22 points stay clear: the root lays screens 22 points under the bar's foot.
  auto v = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 367});
  v->setName("NewsScreen");
  auto content = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 22, 320, 2000});
  content->setBackgroundColor(0xFFF4F4F4);
  v->addSubview(content);
  v->setClipsToBounds(true);
  setView(v);
}

std::string KORVA_NewsViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR); }
