#pragma once
// The account flow on a started online core: a controller started by a stand-in overlay
// root that records what the flow asks of it, and the tracking events of one type.
#include <memory>
#include <string>
#include <vector>

#include "App/LogServer.h"
#include "host/device/DeviceNetwork.h"
#include "KorvaTestSupport.h"
#include "online/account/RegistrationController.h"

namespace accounttest {

struct RecordingRoot : RegistrationControllerDelegate {
  std::vector<std::string> calls;
  int mode = 0;
  host::uikit::Rect main{0, 0, 320, 480};
  void authenticationDone(bool newAccount) override { calls.push_back(newAccount ? "done YES" : "done NO"); }
  void exitFromHalvex() override { calls.push_back("exit"); }
  void showLogoMessageEnterPassword() override { calls.push_back("enter password"); }
  int getKORVAUIMode() const override { return mode; }
  host::uikit::Rect getMainRect() const override { return main; }
};

inline std::vector<LoggedServerEvent> tracked(int type) {
  std::vector<LoggedServerEvent> out;
  for (const auto& e : LoggedServerEvents())
    if (e.type == type) out.push_back(e);
  return out;
}

// A flow controller as the overlay root starts it (source "Logo"), the root stood in for.
inline std::shared_ptr<RegistrationController> startFlow(RecordingRoot& root) {
  auto flow = std::make_shared<RegistrationController>();
  flow->setDelegate(&root);
  flow->getView()->setFrame({0, 0, 320, 367});
  flow->start("Logo");
  return flow;
}

class AccountFlowTest : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    // Online unless a test says otherwise: the machine's own interfaces are not read, since a
    // test machine may have none but loopback.
    host::device::setNetworkTypeOverride("W");
    ResetLoggedServerEventsForTesting();
    flow = startFlow(root);
  }
  void TearDown() override {
    flow.reset();
    host::device::setNetworkTypeOverride(std::nullopt);
    DataLayerTest::TearDown();
  }
  // The error pop-up's message, "" when none shows.
  std::string alertMessage() const {
    auto* e = flow->errorView();
    return e && e->mMessageLblView ? e->mMessageLblView->text() : std::string();
  }
  std::string alertTitle() const {
    auto* e = flow->errorView();
    return e && e->mTitleLblView ? e->mTitleLblView->text() : std::string();
  }
  template <class Screen>
  Screen* shown() const {
    return dynamic_cast<Screen*>(flow->getSubState());
  }

  RecordingRoot root;
  std::shared_ptr<RegistrationController> flow;
};

}  // namespace accounttest
