#pragma once
// The account flow's controller: the view the overlay root adds to its content while the
// account screens show. It shows one screen at a time, routes the online core's results
// (listener 4) to the screen on show, owns the shared loading and error pop-ups, records
// the account funnel's tracking events and ends the flow by telling the overlay root.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/CoreEvents.h"
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/uikit/View.h"

class KORVAUIMainViewController;
class RegistrationViewControllerProtocol;

// The listener id under which the account screens make their requests.
inline constexpr int kRegistrationListenerId = 4;

// Screen numbers of the flow.
enum RegistrationScreen : int {
  kRegistrationScreenDone = 0,
  kRegistrationScreenEnterEmail = 1,
  kRegistrationScreenRegister = 2,
  kRegistrationScreenSignIn = 3,
  kRegistrationScreenNone = 4,
  kRegistrationScreenRecoverPassword = 5,
  kRegistrationScreenSetupAccount = 6,
};

// Funnel types of the account screens' tracking events.
inline constexpr int kFunnelSignUp = 80034;
inline constexpr int kFunnelSignIn = 80037;
inline constexpr int kFunnelRecoverPassword = 80053;
// The network alert's tracking event.
inline constexpr int kNetworkAlertTrackingEvent = 80055;

// What a screen of the flow adopts. A screen is a view controller made from the nib of its
// class's name (AccountScreens.h) that also derives from this.
class RegistrationProtocol {
 public:
  virtual ~RegistrationProtocol() = default;
  virtual void setRootControllerDelegate(RegistrationViewControllerProtocol* controller) = 0;
  // The screen's parameters: an object, or null for none.
  virtual void setParameters(const nlohmann::json& parameters) = 0;
  virtual void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) = 0;
  virtual void orientationChanged() = 0;
};

// What the flow's controller offers the screens.
class RegistrationViewControllerProtocol {
 public:
  virtual ~RegistrationViewControllerProtocol() = default;
  // The screen on show, null for none.
  virtual host::uikit::ViewController* getSubState() = 0;
  virtual void gotoScreen(int screen, const nlohmann::json& parameters) = 0;
  virtual void showLoadingAlert(const std::string& title, int loadingRequestId) = 0;
  virtual void dismissLoadingAlert() = 0;
  virtual void cancelRegistration() = 0;
  // The value is not shown.
  virtual void showGenericNetworkAlertWithErrorCode(int errorCode) = 0;
  virtual void showAlert(const std::optional<std::string>& message) = 0;
  virtual void showAlert(const std::optional<std::string>& message, const std::optional<std::string>& title) = 0;
  virtual bool validateEmail(const std::string& email) = 0;
  virtual std::string getString(int key) = 0;
  virtual void logKORVATrackingFunnelEvent(const std::string& eventName, int stepNumber,
                                           const std::string& stepLabel) = 0;
};

// What the flow asks of the overlay root. The first three are optional in the sense that
// the controller asks only a delegate that is set.
class RegistrationControllerDelegate {
 public:
  virtual ~RegistrationControllerDelegate() = default;
  // The flow ended with a signed-in user; `newAccount` when an account was made.
  virtual void authenticationDone(bool newAccount) = 0;
  // Leave the account screens (the overlay closes).
  virtual void exitFromHalvex() = 0;
  virtual void showLogoMessageEnterPassword() = 0;
  virtual int getKORVAUIMode() const = 0;
  virtual host::uikit::Rect getMainRect() const = 0;
};

class RegistrationController : public KORVAUIViewController,
                               public RegistrationViewControllerProtocol,
                               public KORVA_PopupResultsLoadingDelegate,
                               public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  RegistrationController();
  ~RegistrationController() override;
  void loadView() override;

  // Becomes the current controller, registers the listener (id 4) and opens the e-mail
  // entry screen.
  void start(const std::string& source);

  // ---- RegistrationViewControllerProtocol ----
  host::uikit::ViewController* getSubState() override { return m_CurrentViewController.get(); }
  void gotoScreen(int screen, const nlohmann::json& parameters) override;
  void showLoadingAlert(const std::string& title, int loadingRequestId) override;
  void dismissLoadingAlert() override;
  void cancelRegistration() override;
  void showGenericNetworkAlertWithErrorCode(int errorCode) override;
  void showAlert(const std::optional<std::string>& message) override;
  void showAlert(const std::optional<std::string>& message, const std::optional<std::string>& title) override;
  bool validateEmail(const std::string& email) override;
  std::string getString(int key) override;
  void logKORVATrackingFunnelEvent(const std::string& eventName, int stepNumber,
                                   const std::string& stepLabel) override;

  // Events that reach the controller while no screen is on show.
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data);

  void closeLoadingView();
  // Presses the loading pop-up's cancel when one is shown.
  void cancelLoading();
  void resultsLoadingCancelled() override;
  bool isLoading() const { return m_LoadingView != nullptr; }

  void errorPopupClickedButtonAtIndex(int index) override;
  void closeErrorView();
  void closeErrorViewAndCancelRegistration();

  void setKORVATrackingFunnelType(int type);
  int getKORVATrackingFunnelType() const { return mKORVATrackingFunnelType; }
  int getKORVATrackingFunnelStep() const { return mKORVATrackingFunnelStep; }
  void incrementKORVATrackingFunnelStep() { ++mKORVATrackingFunnelStep; }
  void resetKORVATrackingFunnelStep() { mKORVATrackingFunnelStep = 0; }

  int getCurrentScreen() const { return m_eCurrentScreen; }
  RegistrationControllerDelegate* getDelegate() const { return delegate; }
  void setDelegate(RegistrationControllerDelegate* d) { delegate = d; }
  // The overlay root as the delegate (an adapter the controller keeps).
  void setDelegate(KORVAUIMainViewController* root);
  const std::string& getKorvaSource() const { return mKORVAUISource; }
  void setMKORVAUISource(const std::string& source) { mKORVAUISource = source; }

  void viewWillAppear(bool animated) override;
  void orientationChanged() override;
  void setViewUserInteractionEnabled(bool enabled);
  void pausingView() override;
  void resumingView() override;
  float resizeView(float) { return 0; }

  // The pop-ups on show (null when none).
  KORVA_PopupResultsLoadingViewController* loadingView() const { return m_LoadingView.get(); }
  KORVA_PopupErrorMessageViewController* errorView() const { return m_ErrorView.get(); }
  const nlohmann::json& screenParameters() const { return m_ScreenParameters; }

  RegistrationControllerDelegate* delegate = nullptr;  // not owned
  nlohmann::json m_ScreenParameters;
  int m_eCurrentScreen = 0;
  std::shared_ptr<KORVAUIViewController> m_CurrentViewController;
  std::shared_ptr<KORVA_PopupResultsLoadingViewController> m_LoadingView;
  std::shared_ptr<KORVA_PopupErrorMessageViewController> m_ErrorView;
  int m_WaitingRequestId = -1;
  bool networkError = false;
  std::string mKORVAUISource;
  int mKORVATrackingFunnelStep = 0;
  int mKORVATrackingFunnelType = 0;
  host::uikit::Rect mOriginalLoadingViewRect;
  bool mUserInteractionEnabledBeforePause = true;

 private:
  RegistrationProtocol* currentScreen() const;
  void setScreenTouches(bool enabled);
  std::unique_ptr<RegistrationControllerDelegate> rootAdapter_;
};

// The controller last started and not yet freed, null when none.
RegistrationController* GetRegistrationController();
// The account screens' listener (id 4).
void RegistrationEventCallback(int event, int requestId, const CoreEventData& data);

// False for no name; else the trimmed name split at its first blank (the first name the
// part before, the last name the rest; without a blank the last name is "").
bool SplitFullName(const std::string& fullName, std::string& firstName, std::string& lastName);
// Whether the country's players are opted in to news by default.
bool isDefaultOptInCountry(const std::string& countryCode);
// The e-mail pattern (an address longer than 254 characters fails at once).
bool IsValidEmailAddress(const std::string& email);
