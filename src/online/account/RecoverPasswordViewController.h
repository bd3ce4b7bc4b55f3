#pragma once
// Password recovery: the player confirms the address, the screen makes sure an account
// exists for it and asks for a new password to be mailed. One of three views shows at a
// time: the address entry, the e-mail sent, and no account for the address.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextField.h"
#include "host/uikit/View.h"
#include "online/account/RegistrationController.h"

class RecoverPasswordViewController : public KORVAUIViewController, public RegistrationProtocol {
 public:
  static constexpr const char* kNibName = "RecoverPasswordViewController";

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // RegistrationProtocol.
  void setRootControllerDelegate(RegistrationViewControllerProtocol* controller) override;
  void setParameters(const nlohmann::json& parameters) override;
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) override;
  void orientationChanged() override {}

  void actionRecoverPassword();
  void actionCreateAccount();
  void actionEnterNewEmail();
  void actionReturnToGame();
  void actionCancel();
  void hideKeyBoard(host::uikit::View* view);

  RegistrationViewControllerProtocol* rootControllerDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::TextField> m_txtEmail;
  std::shared_ptr<host::uikit::Label> m_lblEmail;
  std::shared_ptr<host::uikit::Button> m_btnNextStep, m_btnCreateAccount, m_btnEnterEmail, m_btnReturnToGame;
  std::shared_ptr<UnderlinedLabel> m_btnCancel;
  std::shared_ptr<host::uikit::Label> m_labelSentEmailTo_01, m_labelSentEmailTo_02;
  std::shared_ptr<host::uikit::Label> m_labelEnterEmail, m_labelNoAccountExists, m_labelWhatWouldLikeToDo,
      m_labelAnEmailSent, m_labelWithInstructions;
  std::shared_ptr<host::uikit::Label> m_lblRecoverPassword, m_lblRecoverPasswordEmailSent,
      m_lblRecoverPasswordDoesNotExist;
  std::shared_ptr<host::uikit::View> m_ViewEmailSent, m_ViewAccountDoesNotExists;
  std::shared_ptr<host::uikit::View> m_ViewEnterEmail;
  std::shared_ptr<host::uikit::Label> m_labelSentEmailTo;

 private:
  // The screen's view becomes the given one, in the place of the one on show.
  void showView(const std::shared_ptr<host::uikit::View>& next);
  std::string sentText() const;
  // A failed request: logged with its code, the wait ends and the network alert shows.
  void failed(const std::string& what, const nlohmann::json& data);
};

// Builds the screen's three views and binds them to the owner (a RecoverPasswordViewController).
void RegisterRecoverPasswordNib();
