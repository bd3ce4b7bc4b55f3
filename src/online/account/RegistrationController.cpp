// The account flow's controller: screen switch, listener, pop-ups and funnel telemetry.
#include "online/account/RegistrationController.h"

#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/DateFormat.h"
#include "online/account/AccountScreens.h"
#include "online/account/RegistrationViewController.h"

using host::uikit::Rect;

namespace {

// The controller that events go to. start sets it and the destructor clears it; while it is null,
// RegistrationEventCallback drops whatever arrives.
RegistrationController* gCurrent = nullptr;

// The overlay root seen through the delegate protocol.
class RootDelegate final : public RegistrationControllerDelegate {
 public:
  // The root is not owned and has to outlive this adapter, which passes calls on without a check.
  explicit RootDelegate(KORVAUIMainViewController* root) : root_(root) {}
  void authenticationDone(bool newAccount) override { root_->authenticationDone(newAccount); }
  void exitFromHalvex() override { root_->exitFromHalvex(); }
  void showLogoMessageEnterPassword() override { root_->showLogoMessageEnterPassword(); }
  int getKORVAUIMode() const override { return root_->getKORVAUIMode(); }
  Rect getMainRect() const override { return root_->getMainRect(); }

 private:
  KORVAUIMainViewController* root_;
};

// Half of the spare room goes on each side: 200 by 100 within 320 by 367 starts at 60 and 133.5. A
// box larger than its surroundings gets a negative origin.
Rect centred(double width, double height, double inWidth, double inHeight) {
  return {(inWidth - width) / 2, (inHeight - height) / 2, width, height};
}

}  // namespace

RegistrationController* GetRegistrationController() { return gCurrent; }

RegistrationController::RegistrationController() = default;

RegistrationController::~RegistrationController() {
  // Cleared first, so that no event finds a controller being taken apart, and only if it is still
  // this one, so that a newer controller stays registered. The pop-ups close before the screen
  // goes, because closing them switches that screen's touches back on.
  if (gCurrent == this) gCurrent = nullptr;
  closeLoadingView();
  closeErrorView();
  m_ScreenParameters = nullptr;
  if (m_CurrentViewController && m_CurrentViewController->view())
    m_CurrentViewController->view()->removeFromSuperview();
  m_CurrentViewController.reset();
}

void RegistrationController::loadView() {
  auto v = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 367});
  v->setName("AccountScreens");
  v->setBackgroundColor(0xFFEAEFF3);
  setView(v);
}

void RegistrationController::setDelegate(KORVAUIMainViewController* root) {
  // delegate points into rootAdapter_, so the two change together. A null root clears both, and
  // the calls to the root test delegate for that.
  rootAdapter_ = root ? std::make_unique<RootDelegate>(root) : nullptr;
  delegate = rootAdapter_.get();
}

void RegistrationController::start(const std::string& source) {
  // The view has to exist before gotoScreen, which adds a screen only if there is a view to hold
  // it. gCurrent is set before the listener is registered, so that even an immediate event finds
  // its controller.
  loadViewIfNeeded();
  gCurrent = this;
  mKORVAUISource = source;
  RegisterEventListener(RegistrationEventCallback, kRegistrationListenerId);
  gotoScreen(kRegistrationScreenEnterEmail, nullptr);
  mUserInteractionEnabledBeforePause = true;
}

// Null both when no screen is up and when the screen does not implement RegistrationProtocol.
RegistrationProtocol* RegistrationController::currentScreen() const {
  return dynamic_cast<RegistrationProtocol*>(m_CurrentViewController.get());
}

// Drops the old screen, makes the new one and takes it through a fixed order of calls. The old
// screen may be destroyed here, so a caller inside it must not rely on it afterwards unless
// someone holds a reference, as RegistrationEventCallback does. The parameters must not be a
// reference to m_ScreenParameters, which is cleared before they are copied.
void RegistrationController::gotoScreen(int screen, const nlohmann::json& parameters) {
  m_ScreenParameters = nullptr;
  if (m_CurrentViewController) {
    if (m_CurrentViewController->view()) m_CurrentViewController->view()->removeFromSuperview();
    m_CurrentViewController.reset();
  }
  m_ScreenParameters = parameters;

  int shown = screen;
  // This number asks for the end of the flow, not for a screen. With a login the root is told and
  // no screen remains; without one the player is sent back to the e-mail entry.
  if (screen == kRegistrationScreenDone) {
    if (IsIdentityServiceLoggedInForUI()) {
      // Only the string "YES" marks a new account; a missing key, or even a boolean true, counts
      // as an existing one.
      const bool newUser = parameters.is_object() && parameters.value("newuser", nlohmann::json()) == "YES";
      if (delegate) delegate->authenticationDone(newUser);
      return;
    }
    shown = kRegistrationScreenEnterEmail;
  }

  std::shared_ptr<KORVAUIViewController> next = MakeAccountScreen(shown);
  switch (shown) {
    case kRegistrationScreenRegister:
      // The type goes first, as the log call below writes its entry under the current type.
      setKORVATrackingFunnelType(kFunnelSignUp);
      logKORVATrackingFunnelEvent("Sign-Up Screen", 1, "1");
      break;
    case kRegistrationScreenSignIn:
      setKORVATrackingFunnelType(kFunnelSignIn);
      logKORVATrackingFunnelEvent("SignIn_Screen", 1, "1");
      if (delegate) delegate->showLogoMessageEnterPassword();
      break;
    case kRegistrationScreenRecoverPassword:
      setKORVATrackingFunnelType(kFunnelRecoverPassword);
      logKORVATrackingFunnelEvent("RecoverPassword_Screen", 1, "1");
      break;
    case kRegistrationScreenSetupAccount:
      // Sets no type, so this step is logged within whichever funnel the player is already in.
      logKORVATrackingFunnelEvent("SetUsername_Screen", 2, "1a");
      break;
    default:
      break;
  }

  // Keeps the number asked for, which differs from shown when the end of the flow fell back to the
  // e-mail entry.
  m_eCurrentScreen = screen;
  m_CurrentViewController = next;
  // With no screen made, later events go to the controller's own handler.
  if (!next) return;
  auto* protocol = currentScreen();
  // The order matters: the controller is set before the view loads, so that loading can already
  // use it. The parameters follow the load because they are written into fields the nib creates,
  // and viewWillAppear comes last because its texts may include them, as the recovery screen's
  // sent text does.
  if (protocol) protocol->setRootControllerDelegate(this);
  const auto& screenView = next->loadViewIfNeeded();
  if (screenView && view()) {
    // The pop-ups stay in front of the screen.
    view()->insertSubview(screenView, 0);
    // The set-up and recovery nibs fill a 480-point phone's area and have no layout of
    // their own: on a taller screen they reach down to the category bar.
    if (shown == kRegistrationScreenSetupAccount || shown == kRegistrationScreenRecoverPassword)
      korvanib::growToSuperviewBottom(*screenView);
  }
  if (protocol) protocol->setParameters(m_ScreenParameters);
  next->viewWillAppear(false);
}

// Reached only when no screen is there to take the event. It knows the two results of the
// automatic login and ignores the rest.
void RegistrationController::handleEventCallBackWithEvent(int event, int, const CoreEventData& data) {
  if (event == Event_AutoLoginError) {
    showGenericNetworkAlertWithErrorCode(0);
  } else if (event == Event_AutoLoginDone) {
    // Accepts true or a number other than zero; a string such as "true" does not count. Each type
    // is tested before get, which throws on a mismatch.
    const bool authenticated = data.is_object() && data.contains("authenticated") &&
                               ((data["authenticated"].is_boolean() && data["authenticated"].get<bool>()) ||
                                (data["authenticated"].is_number() && data["authenticated"].get<double>() != 0));
    if (authenticated) {
      if (delegate) delegate->authenticationDone(false);
    } else {
      gotoScreen(kRegistrationScreenEnterEmail, nullptr);
    }
  }
}

void RegistrationEventCallback(int event, int requestId, const CoreEventData& data) {
  RegistrationController* c = GetRegistrationController();
  if (!c) return;
  // These errors are dealt with here whatever screen is up, and the screen's own handler does not
  // see them.
  if (event == Event_HalvexServerError || event == Event_GeneralError || event == Event_ServerError) {
    std::string detail = "Account screens: event " + std::to_string(event) + " for request " + std::to_string(requestId);
    if (event == Event_HalvexServerError && data.is_object()) {
      detail += ", errorCode " + data.value("errorCode", nlohmann::json()).dump() + ", errorReason " +
                data.value("errorReason", nlohmann::json()).dump();
    }
    DebugLog(ScrubSensitiveText(detail));
    c->dismissLoadingAlert();
    c->showGenericNetworkAlertWithErrorCode(event);
    return;
  }
  // The screen stays alive until its handler returns, even when it switches screens.
  const std::shared_ptr<KORVAUIViewController> shown = c->m_CurrentViewController;
  auto* screen = dynamic_cast<RegistrationProtocol*>(shown.get());
  // Applies only while a screen is up; without one the event goes on to the controller's handler,
  // which does nothing with it.
  if (screen && event == Event_ServerUnavailable) {
    // Every screen's wait ends on an unreachable server, as the e-mail screen's does; left to
    // the screens, the others kept their loading pop-up up until the player cancelled it.
    c->dismissLoadingAlert();
    c->showGenericNetworkAlertWithErrorCode(event);
    return;
  }
  if (screen)
    screen->handleEventCallBackWithEvent(event, requestId, data);
  else
    c->handleEventCallBackWithEvent(event, requestId, data);
}

// ---- Pop-ups ----------------------------------------------------------------------------

void RegistrationController::setScreenTouches(bool enabled) {
  // Blocks the screen alone: the pop-ups are its siblings in the controller's view and still take
  // touches.
  if (m_CurrentViewController && m_CurrentViewController->view())
    m_CurrentViewController->view()->setUserInteractionEnabled(enabled);
}

// Opens the wait for one request. An earlier wait is closed first, so at most one is open, and
// touches are switched off last because that closing switches them on.
void RegistrationController::showLoadingAlert(const std::string& title, int loadingRequestId) {
  closeLoadingView();
  auto popup = std::make_shared<KORVA_PopupResultsLoadingViewController>();
  const auto& pv = popup->getView();
  const Rect own = pv->frame();
  // The pop-up is centred in the controller's own area, except in mode 2, where the current
  // screen's bounds count.
  Rect in = view() ? view()->bounds() : Rect{};
  if (delegate && delegate->getKORVAUIMode() == 2 && m_CurrentViewController && m_CurrentViewController->view())
    in = m_CurrentViewController->view()->bounds();
  pv->setFrame(centred(own.width, own.height, in.width, in.height));
  popup->delegate = this;
  popup->setTitle(title);
  // Kept for orientationChanged, which centres a pop-up of this size again.
  mOriginalLoadingViewRect = pv->frame();
  // Remembered for resultsLoadingCancelled, which has no other way to know which request to
  // cancel.
  m_WaitingRequestId = loadingRequestId;
  m_LoadingView = popup;
  if (view()) view()->addSubview(pv);
  setScreenTouches(false);
}

void RegistrationController::dismissLoadingAlert() { closeLoadingView(); }

void RegistrationController::closeLoadingView() {
  if (m_LoadingView) {
    // Moved into a local first: the member is already empty during the teardown, and the pop-up
    // lives to the end of the block even if the call came from it. Clearing its delegate keeps it
    // from calling back.
    auto closing = std::move(m_LoadingView);
    closing->delegate = nullptr;
    if (closing->view()) closing->view()->removeFromSuperview();
  }
  // Runs even if no pop-up was open, so code that closes one pop-up and opens another has to
  // switch touches off again afterwards.
  setScreenTouches(true);
}

void RegistrationController::cancelLoading() {
  if (m_LoadingView) m_LoadingView->cancelPressed();
}

// Cancels the waiting request before leaving, then returns to the e-mail entry whichever screen
// was waiting, with no parameters carried over.
void RegistrationController::resultsLoadingCancelled() {
  CancelListenerRequest(m_WaitingRequestId);
  closeLoadingView();
  closeErrorView();
  gotoScreen(kRegistrationScreenEnterEmail, nullptr);
}

void RegistrationController::showAlert(const std::optional<std::string>& message) { showAlert(message, std::nullopt); }

// Without a message the pop-up shows its generic error and any title is ignored; with a message
// but no title it gets the standard error title.
void RegistrationController::showAlert(const std::optional<std::string>& message,
                                       const std::optional<std::string>& title) {
  closeErrorView();
  auto popup = std::make_shared<KORVA_PopupErrorMessageViewController>();
  const auto& pv = popup->getView();
  if (message) {
    popup->setTitle(title ? *title : KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR));
    popup->setMessage(*message);
  } else {
    popup->setGenericError();
  }
  const Rect bounds = view() ? view()->bounds() : Rect{};
  const Rect own = pv->frame();
  // A pop-up taller than the area is cut to fit: 400 points in 367 become 367 and start at 0,
  // where the full height would start above the top edge.
  const double height = std::min(own.height, bounds.height);
  popup->setFrame(centred(own.width, height, bounds.width, bounds.height));
  popup->delegate = this;
  m_ErrorView = popup;
  if (view()) view()->addSubview(pv);
  setScreenTouches(false);
}

// The code is not used: whatever the caller passes, the alert and the log entry are the same. The
// flag set here makes closing this alert different from closing an ordinary one.
void RegistrationController::showGenericNetworkAlertWithErrorCode(int) {
  networkError = true;
  LogServer(kNetworkAlertTrackingEvent, 15, CheckNetworkAvailable() ? "Failed to Load" : "No connection", 15,
            m_CurrentViewController && m_eCurrentScreen == kRegistrationScreenRegister ? "Registration" : "SignIn",
            host::nowWallMs());
  showAlert(KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR));
}

void RegistrationController::errorPopupClickedButtonAtIndex(int) { closeErrorViewAndCancelRegistration(); }

void RegistrationController::closeErrorView() {
  if (m_ErrorView) {
    auto closing = std::move(m_ErrorView);
    closing->delegate = nullptr;
    if (closing->view()) closing->view()->removeFromSuperview();
  }
  setScreenTouches(true);
}

// After an ordinary alert the player simply stays on the screen. After a network alert the flow
// ends if the network is still away; if it is back, the player stays and can try again. The flag
// is cleared either way, so the next ordinary alert does not end the flow.
void RegistrationController::closeErrorViewAndCancelRegistration() {
  closeErrorView();
  if (networkError) {
    networkError = false;
    if (!CheckNetworkAvailableForUI()) cancelRegistration();
  }
}

void RegistrationController::cancelRegistration() {
  if (delegate) delegate->exitFromHalvex();
}

// ---- Telemetry --------------------------------------------------------------------------

void RegistrationController::setKORVATrackingFunnelType(int type) {
  resetKORVATrackingFunnelStep();
  mKORVATrackingFunnelType = type;
}

// The numeric step is not used; the label carries it, as in "1 - Sign-Up Screen". The type comes
// from the last setKORVATrackingFunnelType and the source from start, so both have to be set
// before.
void RegistrationController::logKORVATrackingFunnelEvent(const std::string& eventName, int,
                                                         const std::string& stepLabel) {
  LogServer(mKORVATrackingFunnelType, 15, stepLabel + " - " + eventName, 15, mKORVAUISource, host::nowWallMs());
}

std::string RegistrationController::getString(int key) { return KORVA_Text(key); }

bool RegistrationController::validateEmail(const std::string& email) { return IsValidEmailAddress(email); }

// ---- The screen's life ------------------------------------------------------------------

void RegistrationController::viewWillAppear(bool animated) {
  if (m_CurrentViewController) m_CurrentViewController->viewWillAppear(animated);
}

// The screen is told in every mode, but the pop-ups are laid out again only in mode 3.
void RegistrationController::orientationChanged() {
  if (auto* screen = currentScreen()) screen->orientationChanged();
  if (!delegate || delegate->getKORVAUIMode() != 3 || !view()) return;
  if (m_LoadingView && m_LoadingView->view()) {
    const auto& lv = m_LoadingView->view();
    // Taken out and added again, which also brings it to the front; the error pop-up gets the same
    // treatment afterwards and so ends above it.
    lv->removeFromSuperview();
    const Rect b = view()->bounds();
    lv->setFrame(centred(mOriginalLoadingViewRect.width, mOriginalLoadingViewRect.height, b.width, b.height));
    view()->addSubview(lv);
  }
  if (m_ErrorView && m_ErrorView->view()) {
    const auto& ev = m_ErrorView->view();
    ev->removeFromSuperview();
    // Unlike the loading pop-up this one is not centred but starts at the corner at full width,
    // 320 high in landscape and 369 otherwise.
    m_ErrorView->setFrame({0, 0, 320, KORVA_UniversalUtilities::isLandscape() ? 320.0 : 369.0});
    view()->addSubview(ev);
  }
  // The form's own keyboard button: the keyboard's room comes off the scroll content too.
  if (auto* form = dynamic_cast<RegistrationViewController*>(m_CurrentViewController.get())) form->hideKeyboard();
}

// Stores the state as well as applying it, so that resumingView can bring it back.
void RegistrationController::setViewUserInteractionEnabled(bool enabled) {
  mUserInteractionEnabledBeforePause = enabled;
  setScreenTouches(enabled);
}

// Leaves the stored state untouched, so a pause does not overwrite what resumingView restores.
void RegistrationController::pausingView() { setScreenTouches(false); }

void RegistrationController::resumingView() { setScreenTouches(mUserInteractionEnabledBeforePause); }
