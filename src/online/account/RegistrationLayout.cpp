// The registration form's re-stacking layout and its keeping the edited field above the
// keyboard.
#include <algorithm>
#include <chrono>

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/uikit/Application.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"

using host::uikit::Point;
using host::uikit::Rect;
using host::uikit::View;

namespace {

// Works in the view's own parent's coordinates, so results compare only between views that share a
// parent.
double bottomOf(const View& view) { return view.frame().y + view.frame().height; }

// Does nothing for null, so the stacking code can pass form views that may be absent without
// checking each one.
void setY(View* view, double y) {
  if (!view) return;
  Rect frame = view->frame();
  frame.y = y;
  view->setFrame(frame);
}

// A null view counts as being at 0. Where that would spoil a difference, as in
// recordLowerBlockOffsets, the caller checks both views first.
double yOf(const View* view) { return view ? view->frame().y : 0; }

// 3 and 4 are the two landscape values. In both the keyboard lies along the window's x axis, which
// is why the tablet code below works with x instead of y.
bool isLandscapeOrientation(long orientation) { return orientation == 3 || orientation == 4; }

// The form's content width in every layout mode; on the tablet the scroll view and its parent take
// this width too.
constexpr double kTallContentWidth = 320;

}  // namespace

// Changes only tall phones. With a delta of 88 the scroll view becomes 426 high. Its frame is set
// outright, but the form's own view grows by the delta at each call, so a second call on the same
// view would add it twice.
void RegistrationViewController::layOutForTallDisplay() {
  if (!m_ScrollView || KORVA_UniversalUtilities::isDeviceIpad() || !KORVA_UniversalUtilities::isTallDisplay()) return;
  const double delta = KORVA_UniversalUtilities::getTallDisplayHeightDelta();
  m_ScrollView->setFrame({0, 32, 320, 338 + delta});
  if (view()) {
    Rect frame = view()->frame();
    frame.height += delta;
    view()->setFrame(frame);
  }
}

// Measures the gaps of the lower block, which moveDownRemainingFields later rebuilds it from, so
// it must run before the form is first re-stacked. Once the optional message is in place the terms
// block sits one row lower, and measuring then would add that row to the gaps again. A pair with a
// view missing leaves its offset unchanged.
void RegistrationViewController::recordLowerBlockOffsets() {
  if (m_lblInfoMessageBottom && m_BtnSignUp) mLastLabelOffset = yOf(m_lblInfoMessageBottom.get()) - yOf(m_BtnSignUp.get());
  // Measured from the bottom of the updates label, not its top, so the buttons keep their distance
  // when that label has another height.
  if (m_BtnSignUp && m_lblQZUpdates) mCancelButtonOffset = yOf(m_BtnSignUp.get()) - bottomOf(*m_lblQZUpdates);
  if (m_BtnTOS && m_txfDateofBirth) mTosBtnOffset = yOf(m_BtnTOS.get()) - yOf(m_txfDateofBirth.get());
  if (m_TOSWebView && m_txfDateofBirth) mTosOffset = yOf(m_TOSWebView.get()) - yOf(m_txfDateofBirth.get());
  if (m_BtnOptIn && m_BtnTOS) mUpdatesBtnOffset = yOf(m_BtnOptIn.get()) - yOf(m_BtnTOS.get());
  if (m_lblQZUpdates && m_TOSWebView) mUpdatesOffset = yOf(m_lblQZUpdates.get()) - yOf(m_TOSWebView.get());
}

void RegistrationViewController::autoLabelChangedSize(KORVA_AutoSizeLabel&) { restackForm(); }

// Stacks the form from top to bottom: each row is placed from the row above it, the lower block
// from the recorded gaps, and then the backgrounds and the scroll view are fitted to the result.
// The order matters, since each step reads frames set by the one before. Positions are computed
// from the anchor, not added to the old ones, so repeated calls do not drift. If a required view
// is missing nothing moves.
void RegistrationViewController::moveDownRemainingFields(host::uikit::TextField* anchor) {
  if (!anchor || !m_ScrollView || !m_txfUsername || !m_lblUsernameOk || !m_txfPassword || !m_lblPasswordInfo ||
      !m_txfPasswordVerify || !m_lblConfirmError || !m_txfDateofBirth)
    return;
  const double h = mTextFieldHeight, s = mTextFieldSpacing, e = mOptionalExtraSpacing;
  // Taken before anything is resized and put back near the end, so re-stacking a scrolled form
  // leaves the user at the same place.
  const Point savedOffset = m_ScrollView->contentOffset();

  // Without optional rows, d is what the user name's message line needs beyond the field height.
  // With the field at 100, h 30, s 5, the message ending at 150 and e 0, d is 25 and the password
  // goes to 155, which is the message's bottom plus s. With optional rows, d is one field height
  // per row, and e carries the extra height of all the message lines, as placeOptionalFields sums
  // it.
  const double d = hasOptionalFields ? mOptionalFieldsCount * h
                                     : (bottomOf(*m_lblUsernameOk) + s) - yOf(m_txfUsername.get()) - h;
  setY(m_txfPassword.get(), anchor->frame().y + d + e + h);
  // The user-name row's views give the offsets of the password row's.
  if (m_lblUsername && m_lblPassword)
    setY(m_lblPassword.get(), yOf(m_txfPassword.get()) + yOf(m_lblUsername.get()) - yOf(m_txfUsername.get()));
  // The message line must be moved before d2 is computed, because d2 reads its bottom.
  setY(m_lblPasswordInfo.get(), yOf(m_txfPassword.get()) + yOf(m_lblUsernameOk.get()) - yOf(m_txfUsername.get()));
  if (m_imvUsernameOk && m_imvPasswordOk)
    setY(m_imvPasswordOk.get(), yOf(m_txfPassword.get()) + yOf(m_imvUsernameOk.get()) - yOf(m_txfUsername.get()));

  // The same rule as for the user name row: d2 + h is the full step from this row to the next. The
  // caption and the tick move by that step as well, so they stay aligned with their field.
  const double d2 = (bottomOf(*m_lblPasswordInfo) + s) - yOf(m_txfPassword.get()) - h;
  setY(m_txfPasswordVerify.get(), yOf(m_txfPassword.get()) + d2 + h);
  if (m_lblConfirm && m_lblPassword) setY(m_lblConfirm.get(), yOf(m_lblPassword.get()) + d2 + h);
  if (m_imvConfirmOk && m_imvPasswordOk) setY(m_imvConfirmOk.get(), yOf(m_imvPasswordOk.get()) + d2 + h);
  // Set directly under the field and before d3, which measures the row by this line's bottom.
  setY(m_lblConfirmError.get(), bottomOf(*m_txfPasswordVerify));

  const double d3 = (bottomOf(*m_lblConfirmError) + s) - yOf(m_txfPasswordVerify.get()) - h;
  setY(m_txfDateofBirth.get(), yOf(m_txfPasswordVerify.get()) + d3 + h);
  if (m_lblBirthDate && m_lblConfirm) setY(m_lblBirthDate.get(), yOf(m_lblConfirm.get()) + d3 + h);

  // The lower block hangs from base. Normally that is the top of the birth date field; with the
  // optional message it is the top of that message. With the birth date at 300, 30 high, and a
  // terms offset of 40, the terms go to 340 without the message and to 370 with it.
  double base = yOf(m_txfDateofBirth.get());
  if (hasOptionalFields && m_lblOptionalMsg) {
    const Rect age = m_txfDateofBirth->frame();
    m_lblOptionalMsg->setFrame({age.x, age.y + age.height, age.width, age.height});
    base = m_lblOptionalMsg->frame().y;
  }

  // The terms views come first, since the updates label and the opt-in button are placed relative
  // to them.
  setY(m_TOSWebView.get(), base + mTosOffset);
  setY(m_BtnTOS.get(), base + mTosBtnOffset);
  setY(m_lblQZUpdates.get(), yOf(m_TOSWebView.get()) + mUpdatesOffset);
  setY(m_BtnOptIn.get(), yOf(m_BtnTOS.get()) + mUpdatesBtnOffset);

  // Cancel and sign-up share the top c. The gap was measured at the sign-up button, as was the
  // bottom message's offset, so both can be added to c.
  const double c = (m_lblQZUpdates ? bottomOf(*m_lblQZUpdates) : 0) + mCancelButtonOffset;
  setY(m_BtnCancel.get(), c);
  setY(m_LblCancel.get(), c + 5);
  setY(m_BtnSignUp.get(), c);
  setY(m_lblInfoMessageBottom.get(), c + mLastLabelOffset);

  if (m_lblInfoMessageBottom) {
    const double infoBottom = bottomOf(*m_lblInfoMessageBottom);
    // When the message lies directly in the scroll view there is no container to stretch, and the
    // scroll view itself is sized further down according to the layout mode.
    if (View* container = m_lblInfoMessageBottom->superview(); container && container != m_ScrollView.get()) {
      Rect frame = container->frame();
      frame.height = infoBottom;
      container->setFrame(frame);
    }
    if (m_imageBkg) {
      Rect frame = m_imageBkg->frame();
      frame.height = infoBottom;
      m_imageBkg->setFrame(frame);
    }
  }
  // Follows the background's new height. Its bottom edge then gives the content height below, so
  // it has to be moved first.
  if (m_imageBkgBottom && m_imageBkg) setY(m_imageBkgBottom.get(), bottomOf(*m_imageBkg));

  KORVAUIMainViewController* root = overlayRoot();
  const int mode = layoutMode();
  const bool landscape = KORVA_UniversalUtilities::isLandscape();
  double contentHeight = m_imageBkgBottom ? bottomOf(*m_imageBkgBottom) : 0;
  if (KORVA_UniversalUtilities::isTallDisplay() && landscape && !KORVA_UniversalUtilities::isDeviceIpad())
    contentHeight += KORVA_UniversalUtilities::getTallDisplayHeightDelta();
  m_ScrollView->setContentSize({kTallContentWidth, contentHeight});

  // On the tablet the scroll view is made as large as its content and its parent grows to hold it.
  // With the scroll view at y 32 and content 600 high, the parent becomes 632 high. The scroll
  // view then takes the parent's height, which is why it is set a second time.
  if (mode == kModeTablet) {
    const auto content = m_ScrollView->contentSize();
    Rect frame = m_ScrollView->frame();
    frame.width = content.width;
    frame.height = content.height;
    m_ScrollView->setFrame(frame);
    if (View* parent = m_ScrollView->superview()) {
      const Rect p = parent->frame();
      parent->setFrame({p.x, p.y, content.width, frame.y + content.height});
      if (root) root->resizeBGImage(root->getNavBarHeight() + parent->frame().height);
      frame.height = parent->frame().height;
      m_ScrollView->setFrame(frame);
    }
  } else {
    // Starts from the original frame and not the current one, so the landscape reduction does not
    // build up over repeated calls. A frame at y 32 with height 320 becomes 288 high.
    Rect frame = mOriginalScrollViewFrame;
    if (mode == kModePhoneLandscape || (mode == kModePhoneFollowing && landscape)) frame.height -= frame.y;
    m_ScrollView->setFrame(frame);
  }

  m_ScrollView->setContentOffset(savedOffset);
  if (mAddedKeyboardScrollViewOffset) {
    // Taken off and added again: the height is recomputed for the content just sized.
    keyboardOffsetScrollViewContent(false);
    keyboardOffsetScrollViewContent(true);
  }
  // The edited field may just have moved with its row, so its place above the keyboard is worked
  // out again from the restored offset.
  if (mCurrentEditingTextField) scrollAboveKeyboard(m_ScrollView->contentOffset());
}

// The height by which the content must grow for the keyboard. Phones and the upright tablet use
// fixed figures; an unknown mode needs none.
double RegistrationViewController::keyboardOffsetSize() {
  switch (layoutMode()) {
    case kModePhonePortrait:
    case kModePhoneLandscape:
    case kModePhoneFollowing: return kKeyboardHeightPhone;
    case kModeTablet: {
      const long orientation = KORVAUIMainViewController::statusBarOrientation();
      if (!isLandscapeOrientation(orientation)) return kKeyboardHeightTablet;
      if (!m_ScrollView || !m_ScrollView->superview()) return 0;
      // In tablet landscape only the part of the panel that reaches into the keyboard's strip
      // counts, measured along the window's x axis. With a main width of 768 and a keyboard height
      // of 300 the strip starts at 468, so a panel ending at 600 gives 132 and one ending at 400
      // gives 0.
      const Rect inWindow = m_ScrollView->superview()->rectInWindow();
      const double r = inWindow.x + inWindow.width;
      const double l = mainRect().width - kKeyboardHeightTablet;
      return r > l ? r - l : 0;
    }
    default: return 0;
  }
}

// The flag makes repeated calls with the same argument harmless.
void RegistrationViewController::keyboardOffsetScrollViewContent(bool add) {
  if (!m_ScrollView || add == mAddedKeyboardScrollViewOffset) return;
  auto size = m_ScrollView->contentSize();
  if (add) {
    // The amount is stored so that removal takes off exactly what was added, even if the device
    // was turned in between and keyboardOffsetSize would now answer differently.
    mKeyboardScrollViewOffset = keyboardOffsetSize();
    size.height += mKeyboardScrollViewOffset;
  } else {
    size.height -= mKeyboardScrollViewOffset;
  }
  mAddedKeyboardScrollViewOffset = add;
  m_ScrollView->setContentSize(size);
}

void RegistrationViewController::textFieldDidBeginEditing(host::uikit::TextField& field) {
  if (KORVA_UniversalUtilities::isDeviceIpad()) {
    tabletTextFieldDidBeginEditing(field);
    return;
  }
  if (!m_ScrollView) return;
  // The content grows before the scroll so that a field near the end has room to move up. The
  // current field must be set before scrollAboveKeyboard, which returns at once without one.
  mPrevContentOffset = m_ScrollView->contentOffset();
  keyboardOffsetScrollViewContent(true);
  mCurrentEditingTextField = &field;
  scrollAboveKeyboard(mPrevContentOffset);
}

// Scrolls only in landscape; upright, it just remembers the offset. It works out its own target
// and leaves mCurrentEditingTextField alone.
void RegistrationViewController::tabletTextFieldDidBeginEditing(host::uikit::TextField& field) {
  if (!m_ScrollView) return;
  mPrevContentOffset = m_ScrollView->contentOffset();
  const long orientation = KORVAUIMainViewController::statusBarOrientation();
  if (!isLandscapeOrientation(orientation)) return;
  Rect moved = field.rectInWindow();
  moved.y += field.frame().height;
  const double x = moved.x;
  const double height = field.frame().height;
  const Point current = m_ScrollView->contentOffset();
  keyboardOffsetScrollViewContent(true);
  // In orientation 3 the keyboard covers the low x values, in 4 the high ones. With a keyboard
  // height of 300, a field at x 200 and 30 high, orientation 3 gives a target of 30 + 100 + 10 =
  // 140. A field outside the strip is not scrolled.
  if (orientation == 3) {
    if (x < kKeyboardHeightTablet)
      setContentOffsetWithAnimationWaiting({current.x, height + (kKeyboardHeightTablet - x) + 10});
  } else {
    const double width = mainRect().width;
    if (x > width - kKeyboardHeightTablet)
      setContentOffsetWithAnimationWaiting({current.x, height + (x - (width - kKeyboardHeightTablet)) + 10});
  }
}

void RegistrationViewController::keyboardWillShow(const nlohmann::json& userInfo) {
  // The key is checked first because reading a missing key from a const json object is undefined.
  // Otherwise the reference holds an empty json value, which fails the checks below and leaves the
  // last known keyboard size in place.
  const nlohmann::json& bounds = userInfo.is_object() && userInfo.contains(host::uikit::kKeyboardBoundsUserInfoKey)
                                     ? userInfo[host::uikit::kKeyboardBoundsUserInfoKey]
                                     : nlohmann::json();
  if (bounds.is_array() && bounds.size() == 4 && bounds[2].is_number() && bounds[3].is_number())
    mKeyboardSize = {bounds[2].get<double>(), bounds[3].get<double>()};
  if (!m_ScrollView) return;
  // The offset to which keyboardDidHide returns on phones.
  mPrevKeyboardContentOffset = m_ScrollView->contentOffset();
  scrollAboveKeyboard(mPrevKeyboardContentOffset);
}

// Finds how far the field's bottom edge, plus a margin of 10, lies inside the keyboard's strip,
// and adds that to base. The field is measured where it stands now, so base must be the scroll
// offset of this same moment.
void RegistrationViewController::scrollAboveKeyboard(Point base) {
  if (!mCurrentEditingTextField || !m_ScrollView) return;
  const Rect field = mCurrentEditingTextField->frame();
  View* space = mCurrentEditingTextField->superview() ? mCurrentEditingTextField->superview() : m_ScrollView.get();
  const Point p = space->convertToWindow({field.x, field.y + field.height + 10});
  const Rect screen = host::uikit::mainScreenBounds();
  // A keyboard taller than the layout's figure (as its notice tells) would still cover
  // the field: the field is kept above the taller one.
  const double k = std::max(keyboardOffsetSize(), mKeyboardSize.height);
  KORVAUIMainViewController* root = overlayRoot();
  const long orientation = root ? root->interfaceOrientation() : host::uikit::kOrientationPortrait;
  double overlap = 0;
  // Window coordinates do not turn with the interface, so the orientation decides which edge the
  // keyboard is on. Upright, with a screen 480 high, k 216 and the field's edge at 300, the
  // overlap is 300 - 264 = 36. A negative overlap scrolls back down, but not past the top.
  switch (orientation) {
    case 2: overlap = k - p.y; break;
    case 3: overlap = k - p.x; break;
    case 4: overlap = p.x - (screen.width - k); break;
    default: overlap = p.y - (screen.height - k); break;
  }
  Point target{base.x, base.y + overlap};
  if (target.y < 0) target.y = 0;
  setContentOffsetWithAnimationWaiting(target);
}

// Gathers several requests into one scroll. The first arms the timer; those that follow before it
// fires only replace the target, so a field's start of editing and the keyboard's notice lead to
// one movement, to the latest target.
void RegistrationViewController::setContentOffsetWithAnimationWaiting(Point target) {
  mScrollTarget = target;
  if (mScrollDelayStartTimer) return;
  // The timer may outlive the form, so it holds a weak pointer and does nothing once the form is
  // gone.
  std::weak_ptr<host::uikit::ViewController> weak = weak_from_this();
  mScrollDelayStartTimer = host::RunLoop::main().scheduleTimer(
      std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(kScrollDelaySeconds)), false,
      [weak](host::Timer& timer) {
        if (auto self = std::static_pointer_cast<RegistrationViewController>(weak.lock()))
          self->setContentOffsetDelayExpired(&timer);
      });
}

void RegistrationViewController::setContentOffsetDelayExpired(host::Timer*) {
  // Clearing the timer lets the next request arm a new one; while it is set, requests change only
  // the target.
  if (mScrollDelayStartTimer) mScrollDelayStartTimer->invalidate();
  mScrollDelayStartTimer.reset();
  if (m_ScrollView) m_ScrollView->setContentOffset(mScrollTarget, true);
}

void RegistrationViewController::textFieldDidEndEditingOnExitKeyboard(host::uikit::TextField* field) {
  // Cleared before the field gives up the keyboard, so nothing that follows scrolls to a field no
  // longer being edited.
  mCurrentEditingTextField = nullptr;
  keyboardOffsetScrollViewContent(false);
  if (field) field->resignFirstResponder();
}

void RegistrationViewController::keyboardDidHide(const nlohmann::json&) {
  mCurrentEditingTextField = nullptr;
  // Goes through the shared timer, so if another field starts editing within the delay, its target
  // replaces this return.
  setContentOffsetWithAnimationWaiting(KORVA_UniversalUtilities::isDeviceIpad() ? Point{0, 0}
                                                                                : mPrevKeyboardContentOffset);
}

// Only the mode that follows the device reacts. The visible height is 338 upright and 288 in
// landscape, each plus the delta on a tall display.
void RegistrationViewController::orientationChanged() {
  if (layoutMode() != kModePhoneFollowing || !m_ScrollView) return;
  const bool landscape = KORVA_UniversalUtilities::isLandscape();
  const double delta = KORVA_UniversalUtilities::isTallDisplay() ? KORVA_UniversalUtilities::getTallDisplayHeightDelta() : 0;
  m_ScrollView->setFrame({0, 32, 320, (landscape ? 288.0 : 338.0) + delta});
  reparentDocumentViewer(landscape);
}

// Moves the open document panel to the parent that suits the orientation: the form's parent in
// landscape, one level higher when upright. Both are looked up before the panel is detached, so if
// one is missing the panel stays where it was.
void RegistrationViewController::reparentDocumentViewer(bool landscape) {
  if (!webViewController || !webViewController->m_isVisible || !view()) return;
  // This reference keeps the panel alive between leaving the old parent and joining the new one.
  std::shared_ptr<View> panel = webViewController->view();
  View* parent = view()->superview();
  if (!panel || !parent) return;
  if (!landscape) parent = parent->superview();
  if (!parent) return;
  panel->removeFromSuperview();
  parent->addSubview(panel);
  panel->setFrame(landscape ? Rect{0, 0, 320, 320} : Rect{0, 0, 320, 427});
}

void RegistrationViewController::backTouchDown(host::uikit::Button*) {
  showBackButton(true);
  KORVAUIMainViewController* root = overlayRoot();
  if (root && layoutMode() == kModeTablet) root->resizeBGImage(0);
}
