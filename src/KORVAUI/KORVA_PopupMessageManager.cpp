/*
 * Makes, orders, shows and closes the overlay's error and loading pop-ups. A show call builds a
 * controller, and for errors it files a record in the manager's priority queue, whose head is then
 * framed and unhidden through the overlay root. A button press runs the other way: the pop-up asks
 * its delegate, then edits the manager's queue directly, dropping what was queued before the
 * answer and showing what is left. The loading pop-up lives outside that queue in a slot of its
 * own and is placed beneath a visible error. Controllers outlive their own callbacks by holding a
 * shared pointer during them.
 */
#include "KORVAUI/KORVA_PopupMessageManager.h"

#include <algorithm>
#include <any>
#include <chrono>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "online/account/RegistrationController.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Png.h"

using host::uikit::Rect;

namespace {

// The overlay root the pop-ups place themselves through; none in the running program.
KORVAUIMainViewController* popupRoot() { return GetKorvaUIMainViewController(); }

// The instance sits in a resettable pointer rather than a plain static object, so that
// freeSharedInstance can destroy it and a later getSharedInstance starts with an empty queue.
std::unique_ptr<KORVA_PopupMessageManager>& sharedManager() {
  static std::unique_ptr<KORVA_PopupMessageManager> instance;
  return instance;
}

// The width the text takes in the label's font, fitted down towards the minimum size
// while it is wider than the label; the label takes the size fitted to.
double fitTextToWidth(host::uikit::Label& label, const std::string& text, double nibSize,
                      double minimumSize) {
  // Measuring happens on a copy of the label's style, limited to one line and given a huge box, so
  // the width found is that of the whole text and is not limited by the label.
  host::cg::TextStyle style = label.style();
  style.numberOfLines = 1;
  const double room = label.frame().width;
  double size = nibSize;
  double width = 0;
  for (;;) {
    style.size = size;
    width = host::uikit::measureText(text, style, {100000, 100000}).width;
    // The size drops a point at a time. From 16 with a minimum of 11 the last size tried is 11,
    // because 11 - 1 would fall below the minimum; text still too wide there keeps that size.
    if (width <= room || size - 1 < minimumSize) break;
    size -= 1;
  }
  label.setFontSize(size);
  // Text wider than the label counts as the label's width, which keeps the caller's centring based
  // on the room that is really there.
  return std::min(width, room);
}

}  // namespace

// ---- The error pop-up ------------------------------------------------------------------

KORVA_PopupErrorMessageViewController::KORVA_PopupErrorMessageViewController()
    : KORVAUIViewController(getNibName()) {}

KORVA_PopupErrorMessageViewController::~KORVA_PopupErrorMessageViewController() { delegate = nullptr; }

// The factories are registered before the base class is asked to load the view, so the pop-up can
// be created without any set-up by its caller.
void KORVA_PopupErrorMessageViewController::loadView() {
  KORVA_RegisterPopupNibs();
  KORVAUIViewController::loadView();
}

// Both frames are recorded before setGenericError runs, because its empty second title moves
// button 1 to the centre. Recorded later, originalRect would hold the centred place and the
// two-button layout could not be restored.
void KORVA_PopupErrorMessageViewController::viewDidLoad() {
  if (mButton1View) originalRect = mButton1View->frame();
  originalFrameRect = view()->frame();
  setGenericError();
  if (mMessageLblView) mMessageLblView->setFontNamed("Arial", 12);
  // The dark panel lies behind everything of the pop-up.
  if (mBGView) view()->insertSubview(mBGView, 0);
}

void KORVA_PopupErrorMessageViewController::setGenericError() {
  setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR));
  setMessage(KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR));
  setButton1Title(KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR));
  setButton2Title({});
}

// Centres the text itself and puts the sign 10 points before it. In a view 300 wide, with text 100
// wide and a sign 20 wide, the sign goes to (300 - 100) / 2 - 20 - 10 = 70 and the label to 100.
// With text 270 wide the sum is -15, so the sign stops at 10 and the label starts at 40. The
// view's width is read now, so a later setFrame does not centre the title again.
void KORVA_PopupErrorMessageViewController::setTitle(const std::string& title) {
  loadViewIfNeeded();
  if (!mTitleLblView || !mErrorImgView) return;
  const double W = view()->frame().width;
  // Each fit starts again from 16, not from the label's present size, so a short title after a
  // long one returns to full size.
  const double w = fitTextToWidth(*mTitleLblView, title, 16, kTitleMinimumFontSize);
  Rect sign = mErrorImgView->frame();
  sign.x = std::max(10.0, (W - w) / 2 - sign.width - 10);
  mErrorImgView->setFrame(sign);
  Rect t = mTitleLblView->frame();
  t.x = sign.x + sign.width + 10;
  mTitleLblView->setFrame(t);
  mTitleLblView->setText(title);
  if (mMessageLblView) {
    Rect m = mMessageLblView->frame();
    // The lower edge of the sign or the title, whichever reaches further down, decides where the
    // message starts. Only its y changes; its height stays as it was.
    m.y = 5 + std::max(sign.y + sign.height, t.y + t.height);
    mMessageLblView->setFrame(m);
  }
}

std::string KORVA_PopupErrorMessageViewController::getPopupTitle() const {
  return mTitleLblView ? mTitleLblView->text() : std::string();
}

void KORVA_PopupErrorMessageViewController::setMessage(const std::string& message) {
  loadViewIfNeeded();
  if (mMessageLblView) mMessageLblView->setText(message);
}

// An empty title hides the button and leaves its old title in place; the next non-empty title
// shows it again.
void KORVA_PopupErrorMessageViewController::setButton1Title(const std::string& title) {
  loadViewIfNeeded();
  if (!mButton1View) return;
  if (title.empty()) {
    mButton1View->setHidden(true);
    return;
  }
  mButton1View->setTitle(title);
  mButton1View->setHidden(false);
}

// Button 1's place depends on whether button 2 shows, so this setter moves both. With a second
// title button 1 goes back to its recorded frame; without one it is centred, for example at x =
// 100 for a button 100 wide in a view 300 wide.
void KORVA_PopupErrorMessageViewController::setButton2Title(const std::string& title) {
  loadViewIfNeeded();
  if (!mButton1View || !mButton2View) return;
  if (!title.empty()) {
    mButton2View->setTitle(title);
    mButton2View->setHidden(false);
    mButton1View->setFrame(originalRect);
    return;
  }
  Rect b = mButton1View->frame();
  b.x = (view()->frame().width - b.width) / 2;
  mButton1View->setFrame(b);
  mButton2View->setHidden(true);
}

// Resizes the view and its dark panel only. The title and buttons keep their places, as those are
// worked out in their own setters.
void KORVA_PopupErrorMessageViewController::setFrame(const Rect& frame) {
  loadViewIfNeeded();
  view()->setFrame(frame);
  if (!mBGView) return;
  // The panel covers the pop-up's own bounds.
  mBGView->setFrame({0, 0, frame.width, frame.height});
  if (mBGView->isHidden()) DebugLog("Hiddeb");
  mBGView->setAlpha(1);
  mBGView->setBackgroundColor(0xFF000000);
}

// The sign is only hidden: setTitle still reads its frame and leaves room for it before the text.
void KORVA_PopupErrorMessageViewController::hideErrorImage() {
  if (mErrorImgView) mErrorImgView->setHidden(true);
}

void KORVA_PopupErrorMessageViewController::setButton1Img(std::shared_ptr<host::cg::Image> image) {
  if (mButton1View) mButton1View->setBackgroundImage(std::move(image));
}

void KORVA_PopupErrorMessageViewController::button1Pressed() { buttonPressed(0, true); }
void KORVA_PopupErrorMessageViewController::button2Pressed() { buttonPressed(1, false); }
void KORVA_PopupErrorMessageViewController::dismissPopup() { buttonPressed(2, true); }

void KORVA_PopupErrorMessageViewController::buttonPressed(int index, bool askPopupForm) {
  // The delegate usually closes the pop-up, which releases it: keep it for this call.
  std::shared_ptr<host::uikit::ViewController> keep = weak_from_this().lock();
  // The serials are noted before the delegate runs, since its answer may close pop-ups or queue
  // new ones and so rearrange the vector. With serials 4 and 5 queued and an answer that queues 6,
  // pop-ups 4 and 5 go and 6 is shown.
  KORVA_PopupMessageManager& manager = KORVA_PopupMessageManager::getSharedInstance();
  // Every pop-up queued now goes after the answer; one the answer itself queues stays.
  std::vector<int> queued;
  for (const auto& p : manager.errorQueue()) queued.push_back(p.serial);
  if (delegate) {
    if (askPopupForm)
      delegate->errorPopupClickedButtonAtIndexPopupViewController(index, *this);
    else
      delegate->errorPopupClickedButtonAtIndex(index);
  } else if (view()) {
    // With no delegate to close it, the pop-up takes its own view down, even if it was not in the
    // queue.
    view()->removeFromSuperview();
  }
  // Runs after the delegate, so records it has already removed are simply not found. Erasing this
  // pop-up's record may drop the queue's reference to it, which is why the local one above is
  // needed until the end.
  const size_t removed = std::erase_if(manager.queue_, [&](const KORVA_PopupMessageManager::ErrorPopup& p) {
    if (std::find(queued.begin(), queued.end(), p.serial) == queued.end()) return false;
    if (p.popup && p.popup->view()) p.popup->view()->removeFromSuperview();
    return true;
  });
  // The root is told here only if this call removed something; when the delegate has already
  // emptied the queue, nothing is left to announce.
  if (removed > 0)
    if (KORVAUIMainViewController* root = popupRoot()) root->closePopupErrorMessage();
  if (!manager.queue_.empty()) manager.displayFirstError();
}

// ---- The loading pop-up ----------------------------------------------------------------

KORVA_PopupResultsLoadingViewController::KORVA_PopupResultsLoadingViewController()
    : KORVAUIViewController("KORVA_PopupResultsLoadingViewController") {}

// Stopping the timer here ends its repeats along with the pop-up.
KORVA_PopupResultsLoadingViewController::~KORVA_PopupResultsLoadingViewController() { stopAnimating(); }

void KORVA_PopupResultsLoadingViewController::loadView() {
  KORVA_RegisterPopupNibs();
  KORVAUIViewController::loadView();
}

// The images are loaded before the animation starts, because its first step already puts them on
// the dots.
void KORVA_PopupResultsLoadingViewController::viewDidLoad() {
  blue_ = host::cg::loadNamedImage("loading_progress_blue.png");
  grey_ = host::cg::loadNamedImage("loading_progress_grey.png");
  startAnimating();
  if (mTitleLblView && mMessageLblView) {
    const Rect t = mTitleLblView->frame(), m = mMessageLblView->frame();
    // The distance from the title's bottom to the message's bottom is the space a message takes. A
    // title ending at 40 and a message ending at 80 give 40, and the pop-up then closes up by that
    // much. Without both labels it stays 0 and messages move nothing.
    mMessageTextPadding = int(m.height + m.y - t.y - t.height);
  }
  // The pop-up starts without a message.
  moveBottomElements(-mMessageTextPadding);
}

void KORVA_PopupResultsLoadingViewController::viewDidUnload() { stopAnimating(); }

// The dot whose index equals the phase turns blue and the others grey, so phases 0, 1 and 2 run
// left to right.
void KORVA_PopupResultsLoadingViewController::showPhase(int phase) {
  phase_ = phase;
  const std::shared_ptr<host::uikit::ImageView>* dots[3] = {
      &mActivityIndicatorLeftView, &mActivityIndicatorMiddleView, &mActivityIndicatorRightView};
  for (int i = 0; i < 3; ++i)
    if (*dots[i]) (*dots[i])->setImage(i == phase ? blue_ : grey_);
}

void KORVA_PopupResultsLoadingViewController::startAnimating() {
  // An earlier timer is ended first; two running at once would advance the dots at double speed.
  stopAnimating();
  showPhase(0);
  // Three pictures per cycle, on the run loop's time.
  std::weak_ptr<host::uikit::ViewController> weak = weak_from_this();
  // A cycle of 1.5 seconds gives a step every 500 milliseconds. The callback holds only a weak
  // pointer, so the repeating timer does not keep the pop-up alive.
  dots_ = host::RunLoop::main().scheduleTimer(
      std::chrono::milliseconds(int(kCycleSeconds * 1000 / 3)), true, [weak](host::Timer& timer) {
        auto self = std::static_pointer_cast<KORVA_PopupResultsLoadingViewController>(weak.lock());
        if (!self) {
          timer.invalidate();
          return;
        }
        self->showPhase((self->phase_ + 1) % 3);
      });
}

void KORVA_PopupResultsLoadingViewController::stopAnimating() {
  if (dots_) dots_->invalidate();
  dots_.reset();
}

// With d = -40 the middle loses 40 in height, the bottom and dots rise by 40, then each direct
// subview moves down by 20, so the top edge comes down 20 and the bottom edge goes up 20. Halving
// is done in whole numbers: d = 5 shifts by 2.
void KORVA_PopupResultsLoadingViewController::moveBottomElements(int d) {
  if (mBackgroundMiddle) {
    Rect f = mBackgroundMiddle->frame();
    f.height += d;
    mBackgroundMiddle->setFrame(f);
  }
  for (const auto& v : {std::static_pointer_cast<host::uikit::View>(mBackgroundBottom),
                        std::static_pointer_cast<host::uikit::View>(mActivityIndicatorLeftView),
                        std::static_pointer_cast<host::uikit::View>(mActivityIndicatorMiddleView),
                        std::static_pointer_cast<host::uikit::View>(mActivityIndicatorRightView)})
    korvanib::shiftY(v, d);
  if (!view()) return;
  for (const auto& v : view()->subviews()) korvanib::shiftY(v, -(d / 2));
}

void KORVA_PopupResultsLoadingViewController::setTitle(const std::string& title) {
  loadViewIfNeeded();
  if (!mTitleLblView) return;
  const Rect before = mTitleLblView->frame();
  const int lines = std::max(1, mTitleLblView->numberOfLines());
  host::cg::TextStyle style = mTitleLblView->style();
  style.lineBreak = host::cg::LineBreakMode::WordWrap;
  // The text may wrap within as many lines as the label allows, at its present height per line; a
  // line count of 0 is taken as 1.
  const double height = host::uikit::measureText(title, style, {before.width, before.height * lines}).height;
  // The new frame is set before moveBottomElements, which shifts this label too. Set afterwards,
  // it would put back the old y and undo that shift.
  mTitleLblView->setFrame({before.x, before.y, before.width, height});
  mTitleLblView->setText(title);
  mTitleLblView->setTextAlignment(host::cg::TextAlignment::Center);
  // Only the change against the previous title's height is passed on: going from 20 to 36 opens
  // the pop-up by 16, and a later title of 20 closes it by 16 again.
  moveBottomElements(int(height - before.height));
}

// Space is opened or closed only when the message appears or disappears; replacing one text by
// another moves nothing. The label's current text is the record of which state holds, so it must
// be read before the new text is set.
void KORVA_PopupResultsLoadingViewController::setMessage(const std::string& message) {
  loadViewIfNeeded();
  if (!mMessageLblView) return;
  const bool shown = !mMessageLblView->text().empty();
  if (!shown && !message.empty())
    moveBottomElements(mMessageTextPadding);
  else if (shown && message.empty())
    moveBottomElements(-mMessageTextPadding);
  mMessageLblView->setText(message);
}

void KORVA_PopupResultsLoadingViewController::cancelPressed() {
  // The delegate may close the loading pop-up and with it the manager's reference, so this one
  // keeps the object alive until the call ends.
  std::shared_ptr<host::uikit::ViewController> keep = weak_from_this().lock();
  std::string screen;
  // The registration screens take precedence over the root's current screen in the log entry.
  // Without a root the name stays empty.
  if (KORVAUIMainViewController* root = popupRoot()) {
    if (root->isRegUIShowing())
      screen = root->mRegViewController->getCurrentScreen() == 2 ? "Registration" : "SignIn";
    else
      screen = KORVAUIMainViewController::screenName(root->getCurrentScreen());
  }
  LogServer(80055, 15, "User Canceled", 15, screen, host::nowWallMs());
  if (view()) view()->removeFromSuperview();
  // The view is already down when the delegate hears of it. The manager still holds the pop-up and
  // its title until closePopupMessage is called.
  if (delegate) delegate->resultsLoadingCancelled();
}

// ---- The manager -----------------------------------------------------------------------

bool KORVA_PopupMessageManager::ErrorPopup::hidden() const {
  // A record without a pop-up or a loaded view counts as hidden.
  return !popup || !popup->view() || popup->view()->isHidden();
}

KORVA_PopupMessageManager& KORVA_PopupMessageManager::getSharedInstance() {
  auto& instance = sharedManager();
  if (!instance) instance = std::make_unique<KORVA_PopupMessageManager>();
  return *instance;
}

// References and pointers obtained from the old instance are invalid after this.
void KORVA_PopupMessageManager::freeSharedInstance() { sharedManager().reset(); }

// Compares with the head only, so it must run before the new record is inserted. With a head of
// priority 1, a new 1 or 2 must wait and returns true; a new 0 hides the head and returns false.
// An empty queue also gives false.
bool KORVA_PopupMessageManager::prioritizePopupErrorMessage(int priority) {
  if (queue_.empty()) return false;
  ErrorPopup& head = queue_.front();
  if (head.priority <= priority) return true;
  if (head.popup && head.popup->view()) head.popup->view()->setHidden(true);
  return false;
}

// Takes a pop-up made elsewhere and reads its record back from its labels. A null pop-up or one
// already queued is ignored. Its view is not added to a superview here, so that remains the
// caller's part.
void KORVA_PopupMessageManager::queueErrorViewController(
    const std::shared_ptr<KORVA_PopupErrorMessageViewController>& popup) {
  if (!popup) return;
  if (recordOf(popup.get())) return;
  ErrorPopup record;
  record.title = popup->getPopupTitle();
  if (popup->mMessageLblView) record.message = popup->mMessageLblView->text();
  record.delegate = popup->delegate;
  record.priority = popup->mErrorPriority;
  // Serials come from the same counter as in the show methods, which keeps them distinct for
  // buttonPressed.
  record.serial = ++shownCount_;
  record.popup = popup;
  insertRecord(std::move(record));
}

// Keeps the queue in ascending priority with equal ones in order of arrival: a 1 added to 0, 1, 2
// lands after the existing 1. The stable sort is what preserves that order.
void KORVA_PopupMessageManager::insertRecord(ErrorPopup record) {
  if (queue_.empty()) {
    queue_.push_back(std::move(record));
  } else if (record.priority < queue_.front().priority) {
    queue_.insert(queue_.begin(), std::move(record));
  } else {
    queue_.push_back(std::move(record));
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const ErrorPopup& a, const ErrorPopup& b) { return a.priority < b.priority; });
  }
  displayFirstError();
}

// Frames and unhides the head without hiding the others or adding any view to the root. Without a
// root the queue stays as it is.
void KORVA_PopupMessageManager::displayFirstError() {
  KORVAUIMainViewController* root = popupRoot();
  if (queue_.empty() || !root) return;
  const auto& head = queue_.front().popup;
  if (!head || !head->view()) return;
  head->setFrame(root->getLoadingPopupRect(head->view()->frame()));
  head->view()->setHidden(false);
}

// The pointer goes into the vector, so it holds only until the queue next changes.
KORVA_PopupMessageManager::ErrorPopup* KORVA_PopupMessageManager::recordOf(
    const KORVA_PopupErrorMessageViewController* popup) {
  for (auto& p : queue_)
    if (p.popup.get() == popup) return &p;
  return nullptr;
}

// The head is judged before the new pop-up exists in the queue; the answer goes back through
// hidden for the caller to apply.
std::shared_ptr<KORVA_PopupErrorMessageViewController> KORVA_PopupMessageManager::makeErrorPopup(
    int priority, bool& hidden) {
  hidden = prioritizePopupErrorMessage(priority);
  auto popup = std::make_shared<KORVA_PopupErrorMessageViewController>();
  popup->loadViewIfNeeded();
  popup->mErrorPriority = priority;
  return popup;
}

void KORVA_PopupMessageManager::showPopupErrorMessage(const std::string& title,
                                                      const std::optional<std::string>& message,
                                                      KORVA_PopupErrorMessageViewControllerDelegate* delegate,
                                                      const std::string& cancelButton,
                                                      const std::optional<std::string>& otherButton,
                                                      int priority, bool forceFullScreen) {
  bool hidden = false;
  auto popup = makeErrorPopup(priority, hidden);
  // Inserting comes before the texts are set: with a root, a pop-up that becomes the head is
  // framed here, and setTitle then centres the title in that width.
  insertRecord(
      {title, message, delegate, cancelButton, otherButton, priority, forceFullScreen, ++shownCount_, popup});
  popup->setTitle(title);
  popup->setMessage(message.value_or(""));
  popup->setButton1Title(cancelButton);
  // An absent second button becomes an empty title, which selects the layout with one centred
  // button; the record keeps the absent value as such.
  popup->setButton2Title(otherButton.value_or(""));
  if (hidden) popup->view()->setHidden(true);
  popup->delegate = delegate;
  if (KORVAUIMainViewController* root = popupRoot()) {
    root->loadViewIfNeeded()->addSubview(popup->view());
    popup->setFrame(root->getLoadingPopupRect(popup->view()->frame(), forceFullScreen));
  }
}

void KORVA_PopupMessageManager::showPopupErrorMessage(
    const std::string& title, const std::optional<std::string>& message,
    KORVA_PopupErrorMessageViewControllerDelegate* delegate, const std::string& cancelButton,
    const std::optional<std::string>& otherButton, bool /*hideErrorImg*/,
    std::shared_ptr<host::cg::Image> cancelImage, int priority, bool forceFullScreen) {
  showPopupErrorMessage(title, message, delegate, cancelButton, otherButton, priority, forceFullScreen);
  // The head of the queue, whichever pop-up that is now, and whatever the flag says.
  if (KORVA_PopupErrorMessageViewController* head = current()) {
    head->hideErrorImage();
    head->setButton1Img(std::move(cancelImage));
  }
}

void KORVA_PopupMessageManager::showPopupErrorMessage(int priority, bool forceFullScreen) {
  bool hidden = false;
  auto popup = makeErrorPopup(priority, hidden);
  popup->setGenericError();
  // A pop-up that must wait goes behind the present head, so the insertion below does not unhide
  // it.
  if (hidden) popup->view()->setHidden(true);
  KORVAUIMainViewController* root = popupRoot();
  const KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
  insertRecord({texts.getStringWithKey(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR),
                texts.getStringWithKey(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR), root,
                texts.getStringWithKey(KorvaText::KORVA_LOGIN_OK_STR), std::nullopt, priority,
                forceFullScreen, ++shownCount_, popup});
  // Without a root the generic pop-up stays queued with no delegate, and its buttons then take it
  // down themselves.
  if (!root) return;
  const auto& rootView = root->loadViewIfNeeded();
  rootView->addSubview(popup->view());
  rootView->bringSubviewToFront(popup->view().get());
  popup->delegate = root;
  popup->setFrame(root->getLoadingPopupRect(popup->view()->frame(), forceFullScreen));
  root->disableButtonsWhileLoading();
}

void KORVA_PopupMessageManager::queueError(const host::Notification& notification) {
  // The data layer hands the server's dictionary over as a value; a poster may also give
  // it in the user info.
  std::string message;
  // A dictionary found here settles the matter: if its text is missing or is not a string, the
  // message stays empty and the user info is not consulted.
  if (const auto* values = notification.objectFor<KORVA_DataDictionary>("notifyCustomServerErrorMessage")) {
    auto it = values->find("userMessage");
    if (it != values->end())
      if (const auto* text = std::any_cast<std::string>(&it->second)) message = *text;
  } else if (notification.userInfo.is_object()) {
    // The object checks come first because value() throws on JSON that is not an object. Anything
    // of the wrong type leaves the message empty, and the pop-up still appears.
    const nlohmann::json& info =
        notification.userInfo.value("notifyCustomServerErrorMessage", nlohmann::json());
    if (info.is_object() && info.value("userMessage", nlohmann::json()).is_string())
      message = info["userMessage"].get<std::string>();
  }
  showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR), message, popupRoot(),
                        KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR), std::nullopt, 0);
}

// The root is told even when nothing is queued. If pop-ups remain after that, removeCurrentError
// takes them down and tells it once more.
void KORVA_PopupMessageManager::closePopupErrorMessage() {
  if (KORVAUIMainViewController* root = popupRoot()) root->closePopupErrorMessage();
  if (!queue_.empty()) removeCurrentError();
}

// Empties the whole queue, not just the head, and asks no delegate. Each record leaves the queue
// before its view is removed, so code run by that removal does not find it there.
void KORVA_PopupMessageManager::removeCurrentError() {
  const bool any = !queue_.empty();
  while (!queue_.empty()) {
    ErrorPopup first = std::move(queue_.front());
    queue_.erase(queue_.begin());
    if (first.popup && first.popup->view()) first.popup->view()->removeFromSuperview();
  }
  if (any)
    if (KORVAUIMainViewController* root = popupRoot()) root->closePopupErrorMessage();
}

// The queue keeps ownership; the pointer is good only while that record remains.
KORVA_PopupErrorMessageViewController* KORVA_PopupMessageManager::current() const {
  return queue_.empty() ? nullptr : queue_.front().popup.get();
}

void KORVA_PopupMessageManager::clickErrorPopupButton(int index) {
  // A shared copy is taken because the press usually empties the queue that holds the pop-up.
  std::shared_ptr<KORVA_PopupErrorMessageViewController> popup =
      queue_.empty() ? nullptr : queue_.front().popup;
  if (!popup) return;
  if (index == 0)
    popup->button1Pressed();
  else if (index == 1)
    popup->button2Pressed();
  else
    popup->dismissPopup();
}

void KORVA_PopupMessageManager::showPopupLoadingMessage(const std::string& title,
                                                        KORVA_PopupResultsLoadingDelegate* delegate,
                                                        bool forceFullScreen) {
  // This check precedes the close, so a loading pop-up already showing is left alone.
  if (IsHalvexLogoDisabled()) return;
  closePopupMessage();
  loadingPopup_ = std::make_shared<KORVA_PopupResultsLoadingViewController>();
  loadingPopup_->loadViewIfNeeded();
  loading_ = title;
  KORVAUIMainViewController* root = popupRoot();
  if (root) {
    const auto& rootView = root->loadViewIfNeeded();
    KORVA_PopupErrorMessageViewController* error = current();
    // Inserting at the error pop-up's own index pushes that one up a place: an error at 3 moves to
    // 4 and stays in front of the loading pop-up.
    if (error && error->view() && error->view()->superview() == rootView.get())
      rootView->insertSubview(loadingPopup_->view(), error->view()->indexInSuperview());
    else
      rootView->addSubview(loadingPopup_->view());
  }
  loadingPopup_->setTitle(title);
  loadingPopup_->delegate = delegate;
  if (!root) return;
  loadingPopup_->view()->setFrame(root->getLoadingPopupRect(loadingPopup_->view()->frame(), forceFullScreen));
  root->disableButtonsWhileLoading();
}

// Clears the view, the pop-up and its title together without calling the loading delegate, and
// tells the root even when there is none to close.
void KORVA_PopupMessageManager::closePopupMessage() {
  if (KORVAUIMainViewController* root = popupRoot()) root->closePopupMessage();
  if (loadingPopup_ && loadingPopup_->view()) loadingPopup_->view()->removeFromSuperview();
  loadingPopup_.reset();
  loading_.reset();
}

void KORVA_PopupMessageManager::cancelLoadingPopup() {
  // The local copy keeps the pop-up alive if its delegate calls closePopupMessage during the
  // cancel.
  if (auto popup = loadingPopup_) popup->cancelPressed();
}

// Takes the views down directly and tells neither the root nor any delegate. Serials start again
// at 1, which is possible because no queued record remains to clash with them.
void KORVA_PopupMessageManager::resetForTesting() {
  if (loadingPopup_ && loadingPopup_->view()) loadingPopup_->view()->removeFromSuperview();
  loadingPopup_.reset();
  loading_.reset();
  for (const auto& p : queue_)
    if (p.popup && p.popup->view()) p.popup->view()->removeFromSuperview();
  queue_.clear();
  shownCount_ = 0;
}
