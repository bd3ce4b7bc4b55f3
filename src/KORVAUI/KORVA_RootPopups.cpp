// The overlay's small pop-ups and the disabled dialog.
#include "KORVAUI/KORVA_RootPopups.h"

#include "App/HandleLaunchURL.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Directories.h"

using host::uikit::Rect;

namespace {

// Registering and removing the disabled dialog's observer both go by this name, so the two must
// keep using the same constant.
constexpr const char* kDisabledMessage = "DM_FETCH_HALVEX_DISABLED_MSG";

// Swaps each mark for the name. The search resumes after the inserted text, so a name that itself
// contains the mark is not expanded again and the loop ends. With "Report %USERNAME%?" and "Ann"
// the mark is found at 7 and the next search starts at 10. An empty name just drops the mark.
std::string replaceUserName(std::string text, const std::string& name) {
  const std::string mark = "%USERNAME%";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + name.size()))
    text.replace(at, mark.size(), name);
  return text;
}

// Runs a pop-up's answer with the pop-up kept alive: the answer may make its creator let go.
template <class P, class F>
void answer(P* popup, F f) {
  // Null if no shared_ptr owns the pop-up, in which case the answer runs without this hold.
  // Otherwise the pop-up may be destroyed as soon as this function returns, so callers touch no
  // members afterwards.
  std::shared_ptr<host::uikit::ViewController> keep = popup->weak_from_this().lock();
  f();
}

}  // namespace

// ---- Shared ------------------------------------------------------------------------------

void KORVA_Popup::loadView() {
  KORVA_RegisterPopupNibs();
  KORVAUIViewController::loadView();
}

void KORVA_Popup::setTitle(const std::string& title) {
  // Loading first lets a creator set texts before the pop-up is shown, since the label may not
  // exist until then. A layout without the label ignores the text.
  loadViewIfNeeded();
  if (mTitleLblView) mTitleLblView->setText(title);
}

void KORVA_Popup::setMessage(const std::string& message) {
  loadViewIfNeeded();
  if (mMessageLblView) mMessageLblView->setText(message);
}

// Takes the pop-up down in a fixed order: the disappear hook runs by hand while the view is still
// in place, then the view is removed, then the creator is told. The hold at the top is needed
// because the creator may release the pop-up in that last step.
void KORVA_Popup::closePopup() {
  std::shared_ptr<host::uikit::ViewController> keep = weak_from_this().lock();
  viewWillDisappear(false);
  if (view()) view()->removeFromSuperview();
  if (onClosed) {
    // Called through a copy, so the callback may clear or replace onClosed without destroying the
    // function that is running.
    std::function<void()> closed = onClosed;
    closed();
  }
}

// Sets the highlighted title too, so the text stays the same while the button is held down.
void KORVA_Popup::setButtonTitle(const std::shared_ptr<host::uikit::Button>& button,
                                 const std::string& title) {
  if (!button) return;
  button->setTitle(title);
  button->setTitle(title, host::uikit::ControlState::Highlighted);
}

// Does nothing unless the root is in mode 2. There it shows the bar's disabled image, which
// viewWillDisappear hides again, and takes over the background image's height.
void KORVA_ColumnPopup::viewWillAppear(bool) {
  KORVAUIMainViewController* root = GetKorvaUIMainViewController();
  if (!root || root->getKORVAUIMode() != 2) return;
  if (root->mNavBar && root->mNavBar->mDisabledImgView) root->mNavBar->mDisabledImgView->setHidden(false);
  if (root->defaultBGImgView && view()) {
    // Only the height changes; position and width stay as they were laid out.
    Rect f = view()->frame();
    f.height = root->defaultBGImgView->frame().height;
    view()->setFrame(f);
  }
}

void KORVA_ColumnPopup::viewWillDisappear(bool) {
  KORVAUIMainViewController* root = GetKorvaUIMainViewController();
  if (!root || root->getKORVAUIMode() != 2) return;
  if (root->mNavBar && root->mNavBar->mDisabledImgView) root->mNavBar->mDisabledImgView->setHidden(true);
}

// ---- The message pop-up ------------------------------------------------------------------

void KORVA_PopupMessageViewController::setMessage(const std::string& message) {
  KORVA_Popup::setMessage(message);
  if (mActivityIndicatorView) mActivityIndicatorView->startAnimating();
}

// Only reports the press; the pop-up stays up until someone calls closePopup.
void KORVA_PopupMessageViewController::closePressed() {
  answer(this, [&] {
    if (delegate) delegate->popupMessageClosePressed();
  });
}

// ---- Registration success and sign-in required -------------------------------------------

void KORVA_PopupRegSuccessViewController::viewDidLoad() {
  setMessage(KORVA_Text(KorvaText::KORVA_STRING_HALVEX_ACCOUNT_CREATED_AND_LOGGEDIN_STR));
}

void KORVA_PopupRegSuccessViewController::button1Pressed() {
  answer(this, [&] {
    if (delegate) delegate->regSuccessPopupDismissed();
  });
}

// Counts as pressing the button, so the delegate gets the same call either way.
void KORVA_PopupRegSuccessViewController::dismissPopup() { button1Pressed(); }

void KORVA_PopupRequiredSignInViewController::button1Pressed() {
  answer(this, [&] {
    if (delegate) delegate->signInButtonPressed();
  });
}

// Has its own callback, so the delegate can tell backing out from choosing to sign in.
void KORVA_PopupRequiredSignInViewController::dismissPopup() {
  answer(this, [&] {
    if (delegate) delegate->popupDismissed();
  });
}

// ---- Report user -------------------------------------------------------------------------

KORVA_PopupReportUserViewController::~KORVA_PopupReportUserViewController() {
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
}

void KORVA_PopupReportUserViewController::viewDidLoad() {
  setMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_COMMENT_STR));
  setButtonTitle(mReportView, KORVA_Text(KorvaText::KORVA_FRIENDS_REPORT_STR));
  setButtonTitle(mCancelView, KORVA_Text(KorvaText::KORVA_GMAIL_CANCEL_STR));
}

void KORVA_PopupReportUserViewController::viewWillAppear(bool animated) {
  KORVA_ColumnPopup::viewWillAppear(animated);
  if (view()) view()->setTransform(host::uikit::AffineTransform::identity());
  if (mReportText) mReportText->setText({});
  host::NotificationCenter& centre = host::NotificationCenter::defaultCenter();
  centre.removeObserver(this, "");
  // The centre keeps these handlers, so they hold the pop-up weakly; a strong pointer would keep
  // it alive for as long as it is registered. Locking also keeps it alive while a handler runs.
  std::weak_ptr<host::uikit::ViewController> weak = weak_from_this();
  auto on = [weak](void (KORVA_PopupReportUserViewController::*handler)()) {
    return [weak, handler](const std::string&, const nlohmann::json&) {
      if (auto self = weak.lock()) (static_cast<KORVA_PopupReportUserViewController&>(*self).*handler)();
    };
  };
  centre.addObserver(this, host::uikit::kKeyboardWillShowNotification,
                     on(&KORVA_PopupReportUserViewController::keyboardWillShow));
  centre.addObserver(this, host::uikit::kKeyboardWillHideNotification,
                     on(&KORVA_PopupReportUserViewController::keyboardWillHide));
}

void KORVA_PopupReportUserViewController::viewWillDisappear(bool animated) {
  KORVA_ColumnPopup::viewWillDisappear(animated);
  host::NotificationCenter& centre = host::NotificationCenter::defaultCenter();
  centre.removeObserver(this, host::uikit::kKeyboardWillShowNotification);
  centre.removeObserver(this, host::uikit::kKeyboardWillHideNotification);
}

void KORVA_PopupReportUserViewController::setUserName(const std::string& name) {
  setTitle(replaceUserName(KORVA_Text(KorvaText::KORVA_FRIENDS_REPORT_USER_STR), name));
}

// The text is read and handed over before closing, while the view is still up. Without a text
// field the report is empty, and without a delegate the pop-up still closes.
void KORVA_PopupReportUserViewController::reportPressed() {
  answer(this, [&] {
    if (delegate) delegate->reportUserWithMessage(mReportText ? mReportText->text() : std::string());
    closePopup();
  });
}

// The delegate hears nothing of a cancel; only onClosed runs.
void KORVA_PopupReportUserViewController::cancelPressed() { closePopup(); }

void KORVA_PopupReportUserViewController::hideKeyboard() {
  if (view()) view()->endEditing();
}

// Read once on the way up and again on the way down, so the frame returns to its start only if the
// root's mode is the same both times.
double KORVA_PopupReportUserViewController::lift() const {
  KORVAUIMainViewController* root = GetKorvaUIMainViewController();
  return root && root->getKORVAUIMode() == 2 ? 0 : kKeyboardLift;
}

void KORVA_PopupReportUserViewController::keyboardWillShow() {
  // A repeated show notice must not lift the view twice: two shows and one hide leave the frame
  // where it began.
  if (mMovedUp || !view()) return;
  mMovedUp = true;
  Rect f = view()->frame();
  f.y -= lift();
  view()->setFrame(f);
}

void KORVA_PopupReportUserViewController::keyboardWillHide() {
  // A hide without an earlier lift is ignored, otherwise the view would sink below its place.
  if (!mMovedUp || !view()) return;
  mMovedUp = false;
  Rect f = view()->frame();
  f.y += lift();
  view()->setFrame(f);
}

// ---- Block user --------------------------------------------------------------------------

void KORVA_PopupBlockUserViewController::viewDidLoad() {
  setMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCKING_A_USER_STR));
  setButtonTitle(mBlockView, KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCK_STR));
  setButtonTitle(mCancelView, KORVA_Text(KorvaText::KORVA_GMAIL_CANCEL_STR));
}

void KORVA_PopupBlockUserViewController::setUserName(const std::string& name) {
  setTitle(replaceUserName(KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCK_USER_STR), name));
}

// The delegate acts first, then the pop-up closes; answer() covers a delegate that lets go of the
// pop-up in between.
void KORVA_PopupBlockUserViewController::blockPressed() {
  answer(this, [&] {
    if (delegate) delegate->blockUser();
    closePopup();
  });
}

void KORVA_PopupBlockUserViewController::cancelPressed() { closePopup(); }

// ---- Contacts permission -----------------------------------------------------------------

void KORVA_PopupContactsPermissionViewController::viewDidLoad() {
  setButtonTitle(mYesView, KORVA_Text(KorvaText::KORVA_FRIEND_CONTINUE_TO_ADD_FRIEND_YES_STR));
  setButtonTitle(mNoView, KORVA_Text(KorvaText::KORVA_FRIEND_CONTINUE_TO_ADD_FRIEND_NO_STR));
}

void KORVA_PopupContactsPermissionViewController::yesPressed() {
  answer(this, [&] {
    if (mDelegate) mDelegate->continueContactsPermission();
    closePopup();
  });
}

// Unlike cancelling a report or a block, a refusal is passed to the delegate before closing.
void KORVA_PopupContactsPermissionViewController::noPressed() {
  answer(this, [&] {
    if (mDelegate) mDelegate->cancelContactsPermission();
    closePopup();
  });
}

// ---- The disabled dialog -----------------------------------------------------------------

std::shared_ptr<KORVA_HalvexDisabledDialog> KORVA_HalvexDisabledDialog::initFromNib(
    KORVA_HalvexDisabledDialogDelegate* delegate) {
  auto dialog = std::make_shared<KORVA_HalvexDisabledDialog>();
  dialog->loadViewIfNeeded();
  // Set after the view has loaded, so code run during loading cannot reach the delegate. The
  // dialog does not own it; the caller must keep it valid.
  dialog->mDelegate = delegate;
  return dialog;
}

KORVA_HalvexDisabledDialog::~KORVA_HalvexDisabledDialog() { removeDataManagerObservers(); }

void KORVA_HalvexDisabledDialog::loadView() {
  KORVA_RegisterPopupNibs();
  KORVAUIViewController::loadView();
}

void KORVA_HalvexDisabledDialog::viewWillAppear(bool animated) {
  KORVAUIViewController::viewWillAppear(animated);
  if (mBackToGame) mBackToGame->setTitle(KORVA_Text(KorvaText::KORVA_RETURN_RETURN_TO_GAME_STR));
  // Clears an earlier registration, so appearing twice does not handle one message twice.
  removeDataManagerObservers();
  std::weak_ptr<host::uikit::ViewController> weak = weak_from_this();
  host::NotificationCenter::defaultCenter().addNotificationObserver(
      this, kDisabledMessage, [weak](const host::Notification& n) {
        if (auto self = weak.lock()) static_cast<KORVA_HalvexDisabledDialog&>(*self).handleMessageReceived(n);
      });
  observing_ = true;
  // Asked for only after the observer is in place, so even an answer posted during this call is
  // received.
  KORVA_DataManager::getSharedInstance().fetchHalvexDisabledMessage();
}

// Takes the page from the typed object if there is one, else from a JSON string under the same
// key. The is_object test must come first, because value() throws on other JSON types. With
// neither form the view keeps its content.
void KORVA_HalvexDisabledDialog::handleMessageReceived(const host::Notification& notification) {
  std::string html;
  if (const auto* text = notification.objectFor<std::string>("fetchHalvexDisabledMessage"))
    html = *text;
  else if (notification.userInfo.is_object() &&
           notification.userInfo.value("fetchHalvexDisabledMessage", nlohmann::json()).is_string())
    html = notification.userInfo["fetchHalvexDisabledMessage"].get<std::string>();
  // Relative links and pictures of the page resolve in the bundle.
  if (!html.empty() && mUserFeedbackText)
    mUserFeedbackText->loadHTMLString(html, "file://" + host::directoryRoots().bundle + "/");
  // One message is handled per appearance, even an empty one; the next viewWillAppear registers
  // again.
  removeDataManagerObservers();
}

// Runs from several places, also when nothing is registered, and does not consult observing_
// first.
void KORVA_HalvexDisabledDialog::removeDataManagerObservers() {
  host::NotificationCenter::defaultCenter().removeObserver(this, kDisabledMessage);
  observing_ = false;
}

void KORVA_HalvexDisabledDialog::closingView() {
  KORVAUIViewController::closingView();
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
  // A message arriving after closing is no longer loaded into the page.
  removeDataManagerObservers();
}

// Leaves the observer in place, so a message still on its way can fill the view after the reset.
void KORVA_HalvexDisabledDialog::resetDialogContent() {
  if (mUserFeedbackText) mUserFeedbackText->loadHTMLString("");
}

void KORVA_HalvexDisabledDialog::backToGamePressed() {
  if (mDelegate) mDelegate->backToGamePressed();
}
