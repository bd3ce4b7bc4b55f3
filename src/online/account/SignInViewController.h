#pragma once
// The account flow's sign-in screen: the address found by the e-mail entry and the
// password; the result ends the flow, leads to account set-up, shows the wrong-password
// view or explains the failure.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextField.h"
#include "online/account/RegistrationController.h"

// The e-mail and password sign-in's results.
inline constexpr int Event_AuthenticateManualError = 168;
inline constexpr int Event_AuthenticateManualDone = 169;
// The tracking event of a refused sign-in.
inline constexpr int kSignInRefusedTrackingEvent = 80038;

class SignInViewController : public KORVAUIViewController, public RegistrationProtocol {
 public:
  SignInViewController() : KORVAUIViewController("SignInViewController") {}
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // ---- RegistrationProtocol ----
  void setRootControllerDelegate(RegistrationViewControllerProtocol* controller) override {
    rootControllerDelegate = controller;
  }
  // "email" names the account on both views; "velmarId" is kept for account set-up.
  void setParameters(const nlohmann::json& parameters) override;
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) override;
  void orientationChanged() override {}

  void backTouchDown();
  void backTouchUp();
  void didStartKeyboard();
  void hideKeyboard();
  void actionContinue();
  void actionReenterPassword();
  void actionBack();
  void actionRecoverPassword();
  void actionCreateAccount();

  // Which of the two views is the screen's.
  bool showsBadPasswordView() const { return view() == m_viewBadPassword; }

  RegistrationViewControllerProtocol* rootControllerDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Label> m_lblPageTitle, m_lblPageTitleError, m_lblGreeting, m_lblLoginFailedInfo,
      m_lblEmail, m_lblEmailId, m_lblPassword;
  std::shared_ptr<host::uikit::TextField> m_txfPassword;
  std::shared_ptr<host::uikit::Label> m_lblContinueBtn, m_lblEmailBadPassword, m_lblAllowText, m_lblSomethingWrong,
      m_lblPasswordNotCorrect, m_lblHavingTrouble;
  std::shared_ptr<host::uikit::Button> m_btnHideKeyboard, m_btnLogin, m_btnTryAgain;
  std::shared_ptr<host::uikit::View> m_viewBadPassword, m_viewLogin;
  std::shared_ptr<host::uikit::Button> m_btnBack;
  std::shared_ptr<UnderlinedLabel> m_btnForgotPassword, m_btnCreateAccount, m_btnRecoverPassword;
  bool m_isVelmarAccount = false;
  std::string m_VelmarId;
  std::shared_ptr<host::uikit::View> m_BackView;
  host::uikit::Rect mPageTitleOrigFrame;

 private:
  void setTexts();
  void showBackButton(bool pressed);
  void placeTitle();
  // Puts the view in the place of the one on show.
  void showView(const std::shared_ptr<host::uikit::View>& next);
  nlohmann::json setupParameters() const;
  std::string source() const;
  int pendingRequestId_ = -1;
};

// Registers the screen's view factory (once).
void RegisterSignInNib();
