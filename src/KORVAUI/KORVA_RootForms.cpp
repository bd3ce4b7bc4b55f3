// The least forms the overlay root hosts: profile screens, its pop-ups, the disabled
// dialog and the account flow's controller.
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/RegistrationController.h"

using host::uikit::Rect;

namespace {
// The top 22 points stay clear: the root lays screens 22 points under the bar's foot.
std::shared_ptr<host::uikit::View> screenView(const char* name) {
  auto v = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 367});
  v->setName(name);
  auto content = std::make_shared<host::uikit::View>(Rect{0, 22, 320, 2000});
  content->setBackgroundColor(0xFFF4F4F4);
  v->addSubview(content);
  v->setClipsToBounds(true);
  return v;
}
}  // namespace

void KORVA_ProfileSettingsViewController::loadView() { setView(screenView("ProfileSettingsScreen")); }
std::string KORVA_ProfileSettingsViewController::getNavTitle() {
  return KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR);
}

void KORVA_RootPopup::loadView() {
  // A 280 x 170 panel: title, message, one button, a close cross at the top right.
  auto panel = std::make_shared<host::uikit::View>(Rect{0, 0, 280, 170});
  panel->setName("RootPopup");
  panel->setBackgroundColor(0xF0202830);
  panel->setCornerRadius(10);
  panel->setBorder(2, 0xFFE0E0E0);
  mTitleLbl = std::make_shared<host::uikit::Label>(Rect{16, 12, 232, 24});
  mTitleLbl->setFontNamed("Helvetica-Bold", 14);
  mTitleLbl->setTextColor(0xFFFFFFFF);
  mMessageLbl = std::make_shared<host::uikit::Label>(Rect{16, 42, 248, 70});
  mMessageLbl->setFontNamed("Arial", 13);
  mMessageLbl->setTextColor(0xFFDDE6EE);
  mMessageLbl->setNumberOfLines(0);
  mButton1 = std::make_shared<host::uikit::Button>(Rect{70, 122, 140, 34});
  mButton1->setBackgroundColor(0xFF3D8FD8);
  mButton1->setCornerRadius(6);
  mButton1->setTitleColor(0xFFFFFFFF);
  mButton1->setFontNamed("Helvetica-Bold", 14);
  mButton1->setAction([this] {
    if (!onFirstButton) return;
    std::function<void()> act = onFirstButton;  // a copy: the delegate may close this pop-up
    act();
  });
  mCloseBtn = std::make_shared<host::uikit::Button>(Rect{250, 6, 24, 24}, "x");
  mCloseBtn->setTitleColor(0xFFFFFFFF);
  mCloseBtn->setAction([this] {
    if (!onDismiss) return;
    std::function<void()> act = onDismiss;
    act();
  });
  panel->addSubview(mTitleLbl);
  panel->addSubview(mMessageLbl);
  panel->addSubview(mButton1);
  panel->addSubview(mCloseBtn);
  setView(panel);
}

void KORVA_RootPopup::setTitle(const std::string& title) {
  loadViewIfNeeded();
  mTitleLbl->setText(title);
}
void KORVA_RootPopup::setMessage(const std::string& message) {
  loadViewIfNeeded();
  mMessageLbl->setText(message);
}
void KORVA_RootPopup::setFirstButtonTitle(const std::string& title) {
  loadViewIfNeeded();
  mButton1->setTitle(title);
}

std::shared_ptr<KORVA_HalvexDisabledDialog> KORVA_HalvexDisabledDialog::initFromNib(std::function<void()> backToGame) {
  auto dialog = std::make_shared<KORVA_HalvexDisabledDialog>();
  dialog->backToGamePressed = std::move(backToGame);
  return dialog;
}

void KORVA_HalvexDisabledDialog::loadView() {
  auto v = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 367});
  v->setName("HalvexDisabledDialog");
  v->setBackgroundColor(0xFFF4F4F4);
  mMessageLbl = std::make_shared<host::uikit::Label>(Rect{20, 40, 280, 80});
  mMessageLbl->setNumberOfLines(0);
  v->addSubview(mMessageLbl);
  setView(v);
}

void KORVA_HalvexDisabledDialog::resetDialogContent() {
  ++contentResets;
  if (mMessageLbl) mMessageLbl->setText({});
}

void RegistrationController::loadView() {
  auto v = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 367});
  v->setName("AccountScreens");
  v->setBackgroundColor(0xFFEAEFF3);
  setView(v);
}

void RegistrationController::start(const std::string& source) {
  loadViewIfNeeded();
  mSource = source;
  mStarted = true;
  mCurrentScreen = 1;
}

void RegistrationController::viewWillAppear(bool) { ++appearances; }
