#pragma once
// The account flow's first screen: the player types an e-mail address and is sent on to
// sign-in (an account uses it) or to the registration form (none does). It also shows the
// service's welcome message and keeps the message meant for the registration form.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScrollView.h"
#include "host/uikit/TextField.h"
#include "host/uikit/WebView.h"
#include "online/account/RegistrationController.h"

// The registered-users lookup's results and the registration messages' results.
inline constexpr int Event_GetRegisteredUsersByEmailError = 192;
inline constexpr int Event_GetRegisteredUsersByEmailDone = 193;
inline constexpr int Event_GetRegistrationMessagesDone = 242;
inline constexpr int Event_GetRegistrationMessagesError = 243;

class EnterEmailViewController : public KORVAUIViewController, public RegistrationProtocol {
 public:
  EnterEmailViewController() : KORVAUIViewController("EnterEmailViewController") {}
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // ---- RegistrationProtocol ----
  void setRootControllerDelegate(RegistrationViewControllerProtocol* controller) override {
    rootControllerDelegate = controller;
  }
  void setParameters(const nlohmann::json&) override {}
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) override;
  void orientationChanged() override;

  void actionOk();
  void actionCancel();
  void touchDownRepeat();
  void didStartKeyboard();
  void hideKeyboard();
  void setWelcomeMessage(const std::string& html);

  RegistrationViewControllerProtocol* rootControllerDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Label> m_lblPageTitle, m_lblEnterEmail, m_lblEmail;
  std::shared_ptr<host::uikit::TextField> m_txfEmail;
  std::shared_ptr<host::uikit::Button> m_btnContinue;
  std::shared_ptr<host::uikit::WebView> m_wvMessage;
  std::shared_ptr<host::uikit::Button> m_btnHideKeyboard;
  std::shared_ptr<host::uikit::ScrollView> m_ScrollView;
  host::uikit::Size mOriginalScrollViewContentSize;
  std::optional<std::string> registrationMessage;
  int messageId = -1;

 private:
  void setTexts();
};

// Registers the screen's view factory (once).
void RegisterEnterEmailNib();
