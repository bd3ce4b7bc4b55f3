// The least forms the overlay root hosts: profile screens and the account flow's
// controller.
#include "KORVAUI/KORVA_ProfileScreens.h"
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
