#include "KORVAUI/KORVAUIViewController.h"

#include <mutex>

void KORVA_RegisterWidgetNibs();
void KORVA_RegisterCellNibs();
void KORVA_RegisterBarNibs();
void KORVA_RegisterLogoMessageNibs();
void KORVA_RegisterGmailNibs();
void KORVA_RegisterSelectionNibs();
void KORVA_RegisterFeedNibs();
void KORVA_RegisterTabsNibs();
void KORVA_RegisterSharedCellNibs();
void KORVA_RegisterNewsFeedNibs();

void KORVA_RegisterNibs() {
  // One place calls every class's registration: self-registering statics in a static
  // library would be dropped by the linker when nothing else names their file.
  static std::once_flag once;
  std::call_once(once, [] {
    KORVA_RegisterWidgetNibs();
    KORVA_RegisterCellNibs();
    KORVA_RegisterBarNibs();
    KORVA_RegisterLogoMessageNibs();
    KORVA_RegisterGmailNibs();
    KORVA_RegisterSelectionNibs();
    KORVA_RegisterFeedNibs();
    KORVA_RegisterTabsNibs();
    KORVA_RegisterSharedCellNibs();
    KORVA_RegisterNewsFeedNibs();
  });
}

host::uikit::NibViews KORVA_LoadNib(const std::string& name, host::uikit::ViewController* owner) {
  KORVA_RegisterNibs();
  return host::uikit::loadNibNamed(name, owner);
}

const std::shared_ptr<host::uikit::View>& KORVAUIViewController::getView() {
  if (!view()) {
    host::uikit::NibViews views = KORVA_LoadNib(nibName_, this);
    // The nib binds the controller's view itself; a nib that did not gets its first view.
    if (!view()) setView(views.empty() ? std::make_shared<host::uikit::View>() : views.front());
    viewDidLoad();
  }
  return view();
}

void KORVAUIViewController::closingView() {
  if (view()) view()->removeFromSuperview();
}
