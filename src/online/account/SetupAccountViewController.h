#pragma once
// Account set-up: the screen the sign-in opens when the account has no user name yet. It
// proposes a free name (or the address's local part), checks the name while the player
// edits it, shows the licence and completes the account with a second sign-in that
// carries the name.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextField.h"
#include "host/uikit/View.h"
#include "host/uikit/WebView.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/RegistrationController.h"

class SetupAccountViewController : public KORVAUIViewController,
                                   public RegistrationProtocol,
                                   public host::uikit::WebViewDelegate {
 public:
  static constexpr const char* kNibName = "SetupAccountViewController";
  // The one-line agreement shown beside the box; its link is the licence.
  static const char* const kAgreementPage;
  static constexpr const char* kLicenseLink = "http://eula/";

  ~SetupAccountViewController() override;
  void loadView() override;
  void viewDidLoad() override;

  // RegistrationProtocol.
  void setRootControllerDelegate(RegistrationViewControllerProtocol* controller) override;
  void setParameters(const nlohmann::json& parameters) override;
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) override;
  void orientationChanged() override {}

  void callGetAvailableUsername(const std::optional<std::string>& accountId);
  void callIsUsernameAvailable(const std::string& name);
  void usernameIsAvailable();
  void usernameIsNotAvailable(const nlohmann::json& suggestedNames);
  void tosClicked();
  void actionLicense();
  void actionUsernameEditDidBegin();
  void actionUsernameEditDidFinish();
  void actionSetupAccount();
  void hideKeyboard();
  void displayHTMLModalView(const std::string& html);

  // The licence link is refused here and opens the licence; every other request loads.
  bool shouldStartLoadWithRequest(host::uikit::WebView& webView, const std::string& url,
                                  host::uikit::WebViewNavigationType type) override;

  // The picture beside the user name: "confirm_verify.png", "error.png" or "" for none.
  const std::string& usernameMark() const { return mUsernameMark; }

  RegistrationViewControllerProtocol* rootControllerDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::TextField> m_txtUsername;
  std::shared_ptr<host::uikit::ImageView> m_imvUsernameOk;
  std::shared_ptr<host::uikit::Label> m_lblSetupAccountTitle;
  std::shared_ptr<host::uikit::Label> m_lblSetupAccountMessage;
  std::shared_ptr<host::uikit::Label> m_lblSetupAccountMessageBottom;
  std::shared_ptr<host::uikit::Button> m_btnCompleteSetup;
  std::shared_ptr<host::uikit::Label> m_lblQZID;
  std::shared_ptr<host::uikit::Label> m_lblAllowText;
  std::shared_ptr<host::uikit::Button> m_BtnTOS;
  std::shared_ptr<host::uikit::WebView> m_TOSWebView;
  int m_MostRecentIsUsernameAvailableRequestId = -1;
  std::optional<std::string> m_UsernameBeingChecked;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_Email;
  std::optional<std::string> m_VelmarId;
  std::optional<std::string> m_LicenseText;
  bool tosOn = true;
  bool m_UsernameHasBeenEditedByUser = false;
  std::shared_ptr<HTMLDocumentViewController> webViewController;

 private:
  void setMark(const std::string& name);
  void fallBackToAddress();
  std::string mUsernameMark;
};

// Builds the screen's views and binds them to the owner (a SetupAccountViewController).
void RegisterSetupAccountNib();
