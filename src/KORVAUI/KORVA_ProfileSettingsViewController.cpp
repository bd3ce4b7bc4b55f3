/*
 * Drives a settings table in which at most one row, mCurrentEditingRow, is open as an editor and
 * the others are plain cells. Opening a row rebuilds the working copy mTempModificationProfile
 * from mMyProfile, and the editors' changes land in that copy through cellModified. saveCell turns
 * the open row's part of the copy into a request, keeps snapshots and starts listening for the
 * result. handleSaveProfileRetrieved then adopts the copy or restores the snapshots, closes the
 * editor and reloads. The table callbacks build rows from the working copy, while the text field
 * callbacks limit typing and shift the table clear of the keyboard.
 */
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"

#include <cstdio>

#include "App/CoreEvents.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/Values.h"

using host::uikit::IndexPath;
using host::uikit::Point;
using host::uikit::Rect;

namespace {

// Names the notification that saveCell observes and removeDataManagerObservers stops observing, so
// both must keep using the same number.
constexpr int settingsKSaveSettingsType = 17;  // DM_SAVE_SETTINGS_RETRIEVED
const char* const settingsKSaveResultKey = "saveProfileSettings:values:";

KORVA_DataManager& settingsData() { return KORVA_DataManager::getSharedInstance(); }
KORVA_PopupMessageManager& settingsPopups() { return KORVA_PopupMessageManager::getSharedInstance(); }

// A missing text, an empty one and one of only spaces, tabs or line breaks all count as blank.
bool settingsIsBlank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n") == std::string::npos;
}

// "  Ann Lee " has its first kept character at 2 and its last at 8, so 7 characters from 2 remain:
// "Ann Lee". The early return matters because substr throws when given npos as its start.
std::string settingsTrimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string settingsNumber(int value) { return std::to_string(value); }

// Reuses a queued cell when there is one of the right class. An empty queue and a cell of another
// class both end in a null cast, and a new cell is made. The result can still be null, which
// cellForRowAtIndexPath checks.
template <class Cell>
std::shared_ptr<Cell> settingsDequeueOrCreate(host::uikit::TableView& table, const std::string& identifier) {
  auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = KORVA_TableViewCell::createCell<Cell>();
  return cell;
}

// The first element of a save result's list (the service's failure), or null.
const nlohmann::json* settingsSaveFailure(const host::Notification& n) {
  // A missing value, a value that is not an array and an empty array all return null, which the
  // caller takes as success. The pointer leads into the notification's own list, so it must not be
  // kept after the handler returns.
  const nlohmann::json* list = n.objectFor<nlohmann::json>(settingsKSaveResultKey);
  if (!list || !list->is_array() || list->empty()) return nullptr;
  return &list->front();
}

// The other profile's values as the screen holds them. The record's own name, gender and
// mobile fields are kept: copying alone would take them from the user-profile record it
// shares, which a save does not change.
KORVA_MyProfile settingsCopy(const KORVA_MyProfile& other) {
  KORVA_MyProfile copy = KORVA_MyProfile::initFromOtherProfile(other);
  copy.first_name = other.first_name;
  copy.last_name = other.last_name;
  copy.gender = other.gender;
  copy.mobileNumber = other.mobileNumber;
  return copy;
}

}  // namespace

// The save observer's lambda holds a bare `this`, so it must be gone before the screen is. A
// password typed but not sent is cleared with it.
KORVA_ProfileSettingsViewController::~KORVA_ProfileSettingsViewController() {
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  mTempModificationProfile.clearPassword();
}

// Without a root controller the screen lays itself out as mode 0.
int KORVA_ProfileSettingsViewController::layoutMode() const {
  return mRootControllerDelegate ? mRootControllerDelegate->getKORVAUIMode() : 0;
}

// Limits are in UTF-16 units, as shouldChangeCharactersInRange counts them. A name gets the
// default 150, which leaves room for two parts of 64 and a space; the limit on each part is
// checked in saveCell.
size_t KORVA_ProfileSettingsViewController::textLimit(int kind) {
  switch (kind) {
    case kTextMobile:
      return 21;
    case kTextPassword:
      return 16;
    default:
      return 150;
  }
}

// --- screen hooks ---

void KORVA_ProfileSettingsViewController::viewDidLoad() {
  KORVAUIViewController::viewDidLoad();
  if (mMainTableView) {
    // Both pointers share ownership of this controller while pointing at one of its interfaces.
    // The controller must already be held by a shared_ptr here, because shared_from_this throws
    // otherwise.
    auto self = shared_from_this();
    mMainTableView->setDataSource(std::shared_ptr<host::uikit::TableViewDataSource>(self, this));
    mMainTableView->setDelegate(std::shared_ptr<host::uikit::TableViewDelegate>(self, this));
  }
  // The 58 is taken off the current frame, so a second run would shorten the table again. In mode
  // 1 resetFrames sets no frame and this height stays; in mode 3 it puts fixed sizes in its place.
  const int mode = layoutMode();
  if (mMainTableView && (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape()))) {
    Rect f = mMainTableView->frame();
    f.height -= 58;
    mMainTableView->setFrame(f);
  }
}

void KORVA_ProfileSettingsViewController::viewWillAppear(bool animated) {
  if (mMainTableView) {
    // textFieldDidBeginEditing turns scrolling off, so a screen left while typing has to get it
    // back here.
    mMainTableView->setScrollEnabled(true);
    for (const auto& cell : mMainTableView->visibleCells())
      if (auto korva = std::dynamic_pointer_cast<KORVA_TableViewCell>(cell)) korva->viewWillAppear(true);
  }
  if (m_PageTitle) m_PageTitle->setText(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_TAB_STR));
  rebuildBackButton(false);
  // Makes the next password editor start empty, once; cellForRowAtIndexPath clears the flag when
  // it uses it.
  resetPassword = true;
  mJumpToContentOffset = false;
  mAddedKeyboardScrollViewOffset = false;
  mKeyboardScrollViewOffset = 0;
  mCurrentTextFieldType = kTextNone;
  // The image row's height and its tiles both come from this one pointer, so they agree on the
  // number of avatars.
  mAvatarGallery = settingsData().avatarGallery;
  KORVAUIViewController::viewWillAppear(animated);
  resetFrames();
}

void KORVA_ProfileSettingsViewController::openingView() {
  KORVAUIViewController::openingView();
  // The row is dropped before the reload because the reload reads it to choose between plain cell
  // and editor.
  mCurrentEditingRow.reset();
  reloadData();
  if (mMainTableView && mMainTableView->contentOffset().y > 0) mMainTableView->setContentOffset({0, -6});
}

// With the observer removed, a save result that arrives after closing is no longer handled by this
// screen.
void KORVA_ProfileSettingsViewController::closingView() {
  KORVAUIViewController::closingView();
  settingsPopups().closePopupMessage();
  removeDataManagerObservers();
}

// In mode 2 the screen also grows or shrinks with its table. With the content at y 20, a bar of 44
// and rows 500 high, top is 64 and the background is asked to reach 564. If it returns 564, the
// content becomes 500 high and the view 520.
void KORVA_ProfileSettingsViewController::reloadData() {
  if (!mMainTableView) return;
  mMainTableView->reloadData();
  if (layoutMode() != 2 || !mRootControllerDelegate || !mContentView) return;
  // The rows must be laid out first, or contentSize could still be that of the rows before the
  // reload.
  mMainTableView->layoutIfNeeded();
  const double top = mContentView->frame().y + mRootControllerDelegate->getNavBarHeight();
  const double bottom = mRootControllerDelegate->resizeBGImage(float(top + mMainTableView->contentSize().height));
  Rect content = mContentView->frame();
  content.height = bottom - top;
  mContentView->setFrame(content);
  mMainTableView->setFrame({content.x, 0, content.width, bottom - top});
  if (view()) {
    Rect f = view()->frame();
    f.height = bottom - mRootControllerDelegate->getNavBarHeight();
    view()->setFrame(f);
  }
}

void KORVA_ProfileSettingsViewController::orientationChanged() {
  KORVAUIViewController::orientationChanged();
  resetFrames();
}

std::string KORVA_ProfileSettingsViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR); }

// Sets fixed table frames for mode 3 and for tall displays in mode 0; in other cases the frame
// stays as it is. Only the tall portrait cases change the height of the content view, keeping it
// 15 more than the table.
void KORVA_ProfileSettingsViewController::resetFrames() {
  if (!mMainTableView) return;
  const int mode = layoutMode();
  const double delta = KORVA_UniversalUtilities::getTallDisplayHeightDelta();
  const bool tall = KORVA_UniversalUtilities::isTallDisplay();
  auto setContentHeight = [&](double height) {
    if (!mContentView) return;
    Rect f = mContentView->frame();
    f.height = height;
    mContentView->setFrame(f);
  };
  if (mode == 3) {
    if (KORVA_UniversalUtilities::isLandscape()) {
      mMainTableView->setFrame({0, 0, 320, 281});
    } else if (tall) {
      mMainTableView->setFrame({0, 0, 320, 339 + delta});
      setContentHeight(354 + delta);
    } else {
      mMainTableView->setFrame({0, 0, 320, 339});
    }
    // In mode 3 each call closes an open editor, so turning the device or showing the screen again
    // ends an edit.
    if (mCurrentEditingRow) abandonEdit();
  } else if (mode == 0 && tall) {
    mMainTableView->setFrame({0, 0, 320, 339 + delta});
    setContentHeight(354 + delta);
  }
  const Rect f = mMainTableView->frame();
  char line[160];
  std::snprintf(line, sizeof line, "| KORVA_ProfileSettingsViewController - mMainTableView.frame = (%.2f, %.2f) (%.2f, %.2f)",
                f.x, f.y, f.width, f.height);
  const std::string rule(40, '=');
  QRLNLog(rule);
  QRLNLog(line);
  QRLNLog(rule);
}

// --- profiles ---

void KORVA_ProfileSettingsViewController::setMMyProfile(std::shared_ptr<KORVA_MyProfile> profile) {
  // The profile itself is shared with the caller, while the edits go to a separate copy. A null
  // profile gives an empty copy. The parameter is taken by value, so passing mMyProfile itself, as
  // editSetting does, is a valid way to drop the edits.
  mMyProfile = std::move(profile);
  mTempModificationProfile = mMyProfile ? settingsCopy(*mMyProfile) : KORVA_MyProfile();
  mTempModificationProfile.clearPassword();
}

void KORVA_ProfileSettingsViewController::removeDataManagerObservers() {
  host::NotificationCenter::defaultCenter().removeObserver(
      this, KORVA_DataManager::getNotificationTypeAsString(settingsKSaveSettingsType));
}

std::string KORVA_ProfileSettingsViewController::nameText() const {
  // "Ann" and "Lee" give "Ann Lee". A blank last name adds nothing, so no space is left at the
  // end.
  const KORVA_MyProfile& p = mTempModificationProfile;
  std::string text = settingsIsBlank(p.first_name) ? std::string() : *p.first_name;
  if (!settingsIsBlank(p.last_name)) text += " " + *p.last_name;
  return text;
}

// --- editing ---

void KORVA_ProfileSettingsViewController::editSetting(IndexPath path) {
  // The row is set before the reload because row heights and cell classes depend on it. Scrolling
  // comes last, when the table knows the taller row.
  mCurrentEditingRow = path;
  // Unsaved changes of an earlier edit are dropped.
  setMMyProfile(mMyProfile);
  reloadData();
  if (mMainTableView) mMainTableView->scrollToRowAtIndexPath(path, host::uikit::TableViewScrollPosition::Middle, false);
}

// Copies the editor's controls into the working copy; nothing is sent. The cell's own row picks
// the field, since the name and the mobile number share one cell class. A row that differs from
// the open one is logged and still processed.
void KORVA_ProfileSettingsViewController::cellModified(KORVA_ProfileSettingsEditingCell& cell) {
  if (!mCurrentEditingRow || !(cell.mIndexPath == *mCurrentEditingRow))
    QRLNLog("ProfileSettingsViewController::cellModified, currentEditingRow does not match cellRow!");
  KORVA_MyProfile& copy = mTempModificationProfile;
  switch (cell.mIndexPath.row) {
    case kPrivacy:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingPrivacyCell*>(&cell)) copy.setPrivacy(c->getPrivacy());
      break;
    case kEmail:
      // Public is code 0 and means discoverable; any other code turns it off.
      // cellForRowAtIndexPath makes the reverse step with 0 and 2.
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingEmailCell*>(&cell))
        copy.emailDiscoverable = c->getEmailPrivacy() == 0;
      break;
    case kImage:
      // The avatar is copied because its tile belongs to the cell, which throws its tiles away
      // each time the row is filled. With no tile chosen the present avatar stays.
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingImageCell*>(&cell))
        if (const IdentityAvatar* avatar = c->getSelectedAvatar())
          copy.avatar = std::make_shared<IdentityAvatar>(avatar->copy());
      break;
    case kRealName:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingTextCell*>(&cell)) {
        // The first space divides the name: " Mary Ann Lee" becomes "Mary" and "Ann Lee". Trimming
        // first keeps a leading space from producing an empty first name. With no space the whole
        // text is the first name and the last name is empty.
        const std::string text = settingsTrimmed(c->getValue());
        const size_t space = text.find(' ');
        copy.first_name = text.substr(0, space);
        copy.last_name = space == std::string::npos ? std::string() : text.substr(space + 1);
      }
      break;
    case kGender:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingGenderCell*>(&cell)) copy.gender = c->getGender();
      break;
    case kMobile:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingTextCell*>(&cell)) {
        // When the formatter gives no result, the number is kept just as typed.
        const std::string text = c->getValue();
        copy.mobileNumber = KORVA_Utilities::formatPhoneNumber(text).value_or(text);
      }
      break;
    case kPassword:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingPasswordCell*>(&cell)) {
        // The old password is cleared before the new text takes its place, and it stays cleared if
        // the cell has no text field.
        copy.clearPassword();
        if (c->mPasswordTxtFieldView) copy.mPassword = c->mPasswordTxtFieldView->text();
      }
      break;
    case kFacebook:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingFacebookCell*>(&cell))
        copy.facebookDiscoverable = c->getSearchable();
      break;
    case kNews:
      if (auto* c = dynamic_cast<KORVA_ProfileSettingsEditingAutoPostingCell*>(&cell)) {
        // A button missing from the cell counts as switched off.
        copy.scoresNewsEnabled = c->mButScores && c->mButScores->isSelected();
        copy.achievementsNewsEnabled = c->mButAchievements && c->mButAchievements->isSelected();
        copy.gamesPlayedNewsEnabled = c->mButGamesPlayed && c->mButGamesPlayed->isSelected();
      }
      break;
    default:
      break;
  }
}

// With withDelegate set, this screen is told of the button press and closes the popup in
// errorPopupClickedButtonAtIndex; otherwise the popup gets no delegate.
void KORVA_ProfileSettingsViewController::showSettingsError(int messageKey, bool withDelegate) {
  settingsPopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR), KORVA_Text(messageKey),
                                         withDelegate ? this : nullptr, KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR),
                                         std::nullopt, 1);
}

// Checks and sends the open row's setting, taken from the working copy; the path argument is not
// used. Every early return comes before the snapshots and the request, so the editor stays open
// with its values.
void KORVA_ProfileSettingsViewController::saveCell(IndexPath) {
  if (!mCurrentEditingRow) return;
  KORVA_MyProfile& copy = mTempModificationProfile;
  KORVA_DataDictionary values;
  // Each case that goes on to send sets its own type, so -1 never reaches the request. The values
  // hold just the edited setting, with numbers and switches written as text, such as "1" or "0".
  int type = -1;
  switch (mCurrentEditingRow->row) {
    case kPrivacy:
      type = 8;
      values["privacy"] = settingsNumber(copy.getPrivacy());
      break;
    case kEmail:
      type = 6;
      values["emailDiscoverable"] = settingsNumber(copy.emailDiscoverable ? 1 : 0);
      break;
    case kImage:
      type = 1;
      if (copy.avatar) values["avatar"] = copy.avatar->copy();
      break;
    case kRealName: {
      const std::string first = copy.first_name.value_or(""), last = copy.last_name.value_or("");
      // Each part may have up to 64 UTF-16 units; 65 is refused. Length is tested before
      // characters, so a name failing both tests gets the length message.
      if (host::uikit::utf16Length(first) > 64 || host::uikit::utf16Length(last) > 64) {
        showSettingsError(KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG);
        return;
      }
      if (!KORVA_Utilities::isValidRealnameCharacters(first) || !KORVA_Utilities::isValidRealnameCharacters(last)) {
        showSettingsError(KorvaText::KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS);
        return;
      }
      QRLNLog("Last Name: '" + last + "'");
      type = 2;
      if (copy.first_name) values["firstnameType"] = *copy.first_name;
      if (!last.empty()) values["lastnameType"] = last;
      break;
    }
    case kGender:
      if (copy.gender == 2) return;  // none chosen: nothing to send
      type = 4;
      values["gender"] = settingsNumber(copy.gender);
      break;
    case kMobile:
      type = 7;
      values["mobile"] = copy.mobileNumber.value_or("");
      break;
    case kPassword:
      if (!copy.mPassword || copy.mPassword->empty()) return;
      type = 0;
      values["password"] = *copy.mPassword;
      break;
    case kFacebook:
      if (!settingsData().isFBLoggedIn()) {
        showSettingsError(KorvaText::KORVA_ERROR_LOG_INTO_FACEBOOK_STR);
        return;
      }
      // Code 0 means that neither yes nor no is chosen, so there is no answer to send.
      if (copy.facebookDiscoverable == 0) {
        showSettingsError(KorvaText::KORVA_PROFILE_ERROR_FACEBOOK_ALREADY_TIED_STR);
        return;
      }
      type = 9;
      values["fbDiscoverable"] = settingsNumber(copy.facebookDiscoverable);
      break;
    case kNews:
      type = 12;
      values["scoresPosting"] = settingsNumber(copy.scoresNewsEnabled ? 1 : 0);
      values["achievementsPosting"] = settingsNumber(copy.achievementsNewsEnabled ? 1 : 0);
      values["gamesPlayedPosting"] = settingsNumber(copy.gamesPlayedNewsEnabled ? 1 : 0);
      break;
    default:
      return;
  }
  // The snapshots are taken before the request starts, so a refusal can bring back the values from
  // before it. Neither keeps a password.
  if (mMyProfile) {
    mProfileBeforeSave = settingsCopy(*mMyProfile);
    mProfileBeforeSave->clearPassword();
  }
  // The data manager's record needs its own snapshot only when it is another object than
  // mMyProfile; otherwise the first snapshot already covers it.
  if (const auto& record = settingsData().mMyProfile; record && record != mMyProfile) {
    mRecordBeforeSave = settingsCopy(*record);
    mRecordBeforeSave->clearPassword();
  }
  auto& center = host::NotificationCenter::defaultCenter();
  const std::string name = KORVA_DataManager::getNotificationTypeAsString(settingsKSaveSettingsType);
  // Removing first keeps a repeated save from leaving two observers, which would handle one result
  // twice. The observer is in place before the request, so even a result posted during that call
  // is heard.
  center.removeObserver(this, name);
  center.addNotificationObserver(this, name, [this](const host::Notification& n) { handleSaveProfileRetrieved(n); });
  settingsData().saveProfileSettings(type, values);
  // Type 0 is the password. The characters in the dictionary are overwritten in place, because
  // merely freeing the string would leave them in memory. The pointer form of any_cast gives null
  // for a value of another type instead of throwing.
  if (type == 0) {
    // The typed password went to its request: no profile keeps it.
    if (auto it = values.find("password"); it != values.end())
      if (auto* text = std::any_cast<std::string>(&it->second)) std::fill(text->begin(), text->end(), '\0');
    copy.clearPassword();
    if (mMyProfile) mMyProfile->clearPassword();
  }
  settingsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_SAVING_STR), this);
}

// Ends a save. The open row is read at the start, since it selects the error message and is reset
// further down. A failure with no message of its own for that row shows the general error.
void KORVA_ProfileSettingsViewController::handleSaveProfileRetrieved(const host::Notification& n) {
  const nlohmann::json* failure = settingsSaveFailure(n);
  const int row = mCurrentEditingRow ? mCurrentEditingRow->row : -1;
  if (failure) {
    if (row == kFacebook && host::intValue(*failure) == -20020)
      showSettingsError(KorvaText::KORVA_ERROR_FACEBOOK_ACCOUNT_ALREADY_MAPPED_STR, false);
    else if (row == kPassword && failure->is_string() && failure->get<std::string>() == "passwordFailure")
      showSettingsError(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR);
    else if (row == kRealName && host::intValue(*failure) == -20086)
      showSettingsError(KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG);
    else
      settingsPopups().showPopupErrorMessage(1);
  }
  // The new values are assigned into the existing object, so every holder of this shared profile
  // sees them. On success they come from the working copy, on failure from the snapshot.
  if (mMyProfile) {
    if (!failure)
      *mMyProfile = settingsCopy(mTempModificationProfile);
    else if (mProfileBeforeSave)
      *mMyProfile = settingsCopy(*mProfileBeforeSave);
    mMyProfile->clearPassword();
  }
  // An empty mRecordBeforeSave means there was no separate record to restore.
  if (failure && mRecordBeforeSave && settingsData().mMyProfile)
    *settingsData().mMyProfile = settingsCopy(*mRecordBeforeSave);
  mProfileBeforeSave.reset();
  mRecordBeforeSave.reset();
  settingsPopups().closePopupMessage();
  if (auto cell = editingCell()) cell->hideKeyboard(nullptr);
  // The rows show the working copy: after a refusal it holds the saved values again (the
  // editor has just reported its text once more).
  setMMyProfile(mMyProfile);
  mCurrentEditingRow.reset();
  reloadData();
  // Each save is answered once; the next saveCell adds the observer again.
  removeDataManagerObservers();
}

// --- back button and keyboard ---

void KORVA_ProfileSettingsViewController::rebuildBackButton(bool pressed) {
  if (!m_BackView) return;
  // The list is copied before the loop, because removing a child changes the parent's own list.
  // The button is built anew each time since its pressed look is chosen when it is made.
  const auto children = m_BackView->subviews();
  for (const auto& child : children) child->removeFromSuperview();
  const Rect area = m_BackView->frame();
  m_BackView->addSubview(KORVA_Utilities::sharedInstance().getBackButton(
      KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_BACK_STR), {0, 0, area.width, area.height}, pressed));
}

// Closes the editor without sending anything. The editor puts back its opening value first, while
// it is still on screen.
void KORVA_ProfileSettingsViewController::abandonEdit() {
  if (auto cell = editingCell()) {
    cell->cancelEditingCell();
    if (layoutMode() != 2) {
      // Cleared before the typing ends, so that a hideKeyboard call reaching this screen does not
      // animate the table back to the saved offset just before the reload.
      mJumpToContentOffset = false;
      cell->hideKeyboard(nullptr);
    }
  }
  mCurrentEditingRow.reset();
  reloadData();
}

void KORVA_ProfileSettingsViewController::backBtnPressed() {
  // The first press closes an open editor; a press with no row open leaves the screen.
  if (mCurrentEditingRow)
    abandonEdit();
  else if (mRootControllerDelegate)
    mRootControllerDelegate->goBackToPreviousScreen();
  rebuildBackButton(false);
}

void KORVA_ProfileSettingsViewController::backTouchDown() { rebuildBackButton(true); }
void KORVA_ProfileSettingsViewController::backTouchUp() { rebuildBackButton(false); }

// Undoes what textFieldDidBeginEditing did: scrolling comes back and the table returns to the
// offset saved there, or to the top in mode 2. If no shift was made, the offset is left alone.
void KORVA_ProfileSettingsViewController::hideKeyboard() {
  if (!mMainTableView) return;
  mMainTableView->setScrollEnabled(true);
  if (mJumpToContentOffset) {
    if (layoutMode() == 2) mContentOffset = {0, 0};
    mMainTableView->setContentOffset(mContentOffset, true);
  }
  mJumpToContentOffset = false;
}

// The observer goes first, so that cancelling the requests cannot come back as a save result. The
// editor stays open, since mCurrentEditingRow is not touched.
void KORVA_ProfileSettingsViewController::resultsLoadingCancelled() {
  removeDataManagerObservers();
  settingsData().cancelAllPendingNetworkRequests();
  settingsPopups().closePopupMessage();
  // The save may still have left: no profile keeps a typed password.
  mProfileBeforeSave.reset();
  mRecordBeforeSave.reset();
}

void KORVA_ProfileSettingsViewController::errorPopupClickedButtonAtIndex(int) {
  settingsPopups().closePopupErrorMessage();
}

// --- table ---

int KORVA_ProfileSettingsViewController::numberOfRowsInSection(host::uikit::TableView&, int) { return kRowCount; }

// Uses the same test for an edited row as cellForRowAtIndexPath, so height and cell class match. A
// new editor needs its height here as well; the default 136 serves the Facebook and news editors.
double KORVA_ProfileSettingsViewController::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  const bool edited = mCurrentEditingRow && *mCurrentEditingRow == path;
  if (!edited) return path.row == kImage ? 63 : 45;
  switch (path.row) {
    case kPrivacy:
      return 106;
    case kEmail:
      return 111;
    case kImage: {
      // A gallery that has not arrived counts as zero avatars.
      const int count = mAvatarGallery && mAvatarGallery->avatars ? int(mAvatarGallery->avatars->size()) : 0;
      return KORVA_ProfileSettingsEditingImageCell::getNewHeight(count);
    }
    case kRealName:
    case kMobile:
      return 95;
    case kGender:
      return 83;
    case kPassword:
      return 170;
    default:
      return 136;
  }
}

std::optional<IndexPath> KORVA_ProfileSettingsViewController::willSelectRowAtIndexPath(host::uikit::TableView&,
                                                                                       IndexPath path) {
  // Scrolling is off while a text field is being edited, so it serves here as the sign of typing.
  // A tap then ends the typing and selects no row.
  if (mMainTableView && mMainTableView->isScrollEnabled()) return path;
  if (auto cell = editingCell()) cell->hideKeyboard(nullptr);
  return std::nullopt;
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileSettingsViewController::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  // With no row open, the editor kept from an earlier edit is let go.
  if (!mCurrentEditingRow) mCurrentEditingCell.reset();
  const bool edited = mCurrentEditingRow && *mCurrentEditingRow == path;
  const KORVA_MyProfile& copy = mTempModificationProfile;
  std::shared_ptr<KORVA_ProfileSettingsEditCell> cell;
  // Set only for an open name or mobile row. Both use the same reuse identifier, so text and
  // keyboard type must be set again on every fill.
  std::shared_ptr<KORVA_ProfileSettingsEditingTextCell> textEditor;
  if (edited) {
    switch (path.row) {
      case kPrivacy:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingPrivacyCell>(table, "CellEditPrivacy");
        break;
      case kEmail:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingEmailCell>(table, "CellEditEmail");
        break;
      case kImage:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingImageCell>(table, "CellEditImage");
        break;
      case kRealName:
      case kMobile:
        cell = textEditor = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingTextCell>(table, "CellEditText");
        break;
      case kGender:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingGenderCell>(table, "CellEditGender");
        break;
      case kPassword: {
        auto password = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingPasswordCell>(table, "CellEditPassword");
        cell = password;
        if (!password) break;
        // The first fill after the screen appears empties the fields. Later fills, for instance
        // after scrolling, keep what was typed and work out the marks again from the text.
        if (resetPassword) {
          resetPassword = false;
          password->resetCell();
          break;
        }
        const std::string p = password->mPasswordTxtFieldView ? password->mPasswordTxtFieldView->text() : "";
        const std::string c =
            password->mConfirmPasswordTxtFieldView ? password->mConfirmPasswordTxtFieldView->text() : "";
        if (p.empty()) {
          password->hideValidImages();
          break;
        }
        // Length is tested before spaces. With the allowed 4 to 16, "abc" gives 1 and "ab cd"
        // gives 2.
        int kind = 0;
        if (!KORVA_ProfileSettingsEditingPasswordCell::hasValidLength(p))
          kind = 1;
        else if (p.find(' ') != std::string::npos)
          kind = 2;
        password->setPasswordValidity(kind);
        // A difference outranks length: "abcd" against "abce" gives 3, while "abc" typed twice
        // gives 1.
        password->setConfirmPasswordValidImage(
            c != p ? 3 : (KORVA_ProfileSettingsEditingPasswordCell::hasValidLength(c) ? 0 : 1));
        break;
      }
      case kFacebook:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingFacebookCell>(table, "CellEditFacebook");
        break;
      default:
        cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditingAutoPostingCell>(table, "CellEditAutoPost");
        break;
    }
  } else if (path.row == kImage) {
    cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditImageCell>(table, "CellProfileImageEdit");
  } else {
    cell = settingsDequeueOrCreate<KORVA_ProfileSettingsEditCell>(table, "CellProfileEdit");
  }
  if (!cell) return std::make_shared<host::uikit::TableViewCell>();

  // A reused plain row may still show another row's value. It is cleared first because some rows,
  // such as a gender of 2, set none afterwards.
  cell->setValue(std::nullopt);
  const std::optional<std::string> iconUrl =
      copy.isAvatarFetched() ? copy.avatar->imageUrl : std::optional<std::string>();
  switch (path.row) {
    case kPrivacy:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_PROFILE_PRIVACY_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingPrivacyCell>(cell)) e->setPrivacy(copy.getPrivacy());
      break;
    case kEmail:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_EMAIL_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingEmailCell>(cell))
        e->setEmailPrivacy(copy.emailDiscoverable ? 0 : 2);
      else
        cell->setValue(copy.email);
      break;
    case kImage:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_MY_IMAGE_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingImageCell>(cell)) {
        if (iconUrl) e->setIcon(iconUrl);
        // A reused cell still has its old tiles, and adding without removing would show the
        // gallery twice.
        e->removeAvatars();
        if (mAvatarGallery && mAvatarGallery->avatars)
          for (const IdentityAvatar& avatar : *mAvatarGallery->avatars) e->addAvatar(avatar);
      } else if (auto plain = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditImageCell>(cell)) {
        if (iconUrl) plain->setIcon(iconUrl);
      }
      break;
    case kRealName:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_REAL_NAME_STR));
      // Serves both forms of the row: the plain cell shows the name, while the text editor also
      // takes it as the text to return to on cancel.
      cell->setValue(nameText());
      if (textEditor) {
        textEditor->setKeyboardType(1);
        // The text field callbacks go by this type for the length limit and the phone number
        // handling. One value is enough because one editor is open at a time.
        mCurrentTextFieldType = kTextName;
      }
      break;
    case kGender:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_GENDER_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingGenderCell>(cell))
        e->setGender(copy.gender);
      else if (copy.gender == 0)
        cell->setValue(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR));
      else if (copy.gender == 1)
        cell->setValue(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
      break;
    case kMobile:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_MOBILE_STR));
      cell->setValue(copy.mobileNumber);
      if (textEditor) {
        textEditor->setKeyboardType(2);
        mCurrentTextFieldType = kTextMobile;
      }
      break;
    case kPassword:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_PASSWORD_STR));
      // The plain row shows six fixed asterisks, which say nothing about the real length.
      if (edited)
        mCurrentTextFieldType = kTextPassword;
      else
        cell->setValue(std::string("******"));
      break;
    case kFacebook:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FACEBOOKSETTINGS_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingFacebookCell>(cell)) {
        e->checkLogInState();
        e->setSearchableFetched(copy.facebookDiscoverable);
        // While signed out the code is 0, so neither choice is marked, whatever the profile holds.
        e->setSearchable(settingsData().isFBLoggedIn() ? copy.facebookDiscoverable : 0);
      }
      break;
    default:
      cell->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_NEWSSETTINGS_STR));
      if (auto e = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingAutoPostingCell>(cell)) {
        if (e->mButScores) e->mButScores->setSelected(copy.scoresNewsEnabled);
        if (e->mButAchievements) e->mButAchievements->setSelected(copy.achievementsNewsEnabled);
        if (e->mButGamesPlayed) e->mButGamesPlayed->setSelected(copy.gamesPlayedNewsEnabled);
      }
      break;
  }
  cell->setMDelegate(this);
  // cellModified selects the field by this path, so a reused cell must get its new one before it
  // can report a change.
  cell->mIndexPath = path;
  cell->viewWillAppear(false);
  if (edited) mCurrentEditingCell = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingCell>(cell);
  return cell;
}

// --- text fields ---

bool KORVA_ProfileSettingsViewController::shouldChangeCharactersInRange(host::uikit::TextField& field,
                                                                        host::uikit::TextRange range,
                                                                        const std::string& replacement) {
  const size_t length = host::uikit::utf16Length(field.text());
  // Capping the replaced length keeps the unsigned subtraction below from wrapping. With a limit
  // of 21 and 20 units in the field, replacing 2 by 3 gives 21 and is allowed; replacing 2 by 4
  // gives 22 and is refused.
  const size_t replaced = std::min(range.length, length);
  if (length - replaced + host::uikit::utf16Length(replacement) <= textLimit(mCurrentTextFieldType)) return true;
  // A lone newline passes even when the field is full.
  return replacement == "\n";
}

void KORVA_ProfileSettingsViewController::textFieldDidBeginEditing(host::uikit::TextField& field) {
  // The number is edited without its formatting; textFieldDidEndEditing puts the formatting back
  // where it applies.
  if (mCurrentTextFieldType == kTextMobile) field.setText(KORVA_Utilities::trimPhoneNumber(field.text()));
  if (!mMainTableView) return;
  host::uikit::View* container = field.superview();
  Rect r{};
  if (container) {
    const Rect frame = container->frame();
    // A frame is given in its parent's coordinates, so the parent does the conversion. With no
    // parent the frame's origin is used as it is.
    const Point origin = container->superview() ? container->superview()->convertToWindow({frame.x, frame.y})
                                                : Point{frame.x, frame.y};
    r = {origin.x, origin.y, container->frame().width, container->frame().height};
  }
  const int mode = layoutMode();
  const long orientation = KORVA_UniversalUtilities::getOrientation();
  const bool landscape = KORVA_UniversalUtilities::isLandscape();
  // d is how far the table must scroll to clear the keyboard. Orientations 3 and 4 measure along
  // the window's x axis: in mode 2 an x of 300 gives 52 in orientation 3, and a container from 300
  // to 400 gives 48 in orientation 4.
  double d = 0;
  if (mode == 2) {
    if (orientation == 3 && r.x < 352) d = 352 - r.x;
    if (orientation == 4 && r.x + r.width > 352) d = r.x + r.width - 352;
  } else if (mode == 1 || (mode == 3 && landscape)) {
    if (orientation == 3 && r.x < 165) d = 165 - r.x;
    if (orientation == 4 && mContentView) {
      const double x = field.convertToWindow({0, 0}).x - mContentView->convertToWindow({0, 0}).x - 15;
      d = x >= 0 ? x : 0;
    }
  } else if (mContentView) {
    // The shift follows the container's distance below the content's top, up to 165: 90 gives 90,
    // and 200 gives 165.
    d = std::min(165.0, r.y - mContentView->convertToWindow({0, 0}).y);
  }
  // Moving straight from one field to another, as between the two password fields, must not save
  // the already shifted offset, or hideKeyboard would return to the wrong place.
  if (!mJumpToContentOffset) {
    mContentOffset = mMainTableView->contentOffset();
    mMainTableView->setContentOffset({mContentOffset.x, mContentOffset.y + d}, true);
    mJumpToContentOffset = true;
  }
  mMainTableView->setScrollEnabled(false);
}

void KORVA_ProfileSettingsViewController::textFieldDidEndEditing(host::uikit::TextField& field) {
  if (mCurrentTextFieldType == kTextPassword) {
    // The editor remembers which of its two fields has been left, so an untouched field is not
    // marked as wrong.
    if (auto password = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingPasswordCell>(editingCell())) {
      if (password->mPasswordTxtFieldView.get() == &field)
        password->setPasswordEdited();
      else
        password->setConfirmEdited();
      // Both checks run whichever field was left, because changing the password can also change
      // whether the confirmation matches it.
      if (password->hasPasswordBeenEdited()) password->checkPasswordValidity();
      if (password->hasConfirmBeenEdited()) password->checkConfirmValidity();
    }
  } else if (mCurrentTextFieldType == kTextMobile) {
    // Only a plain US or Canadian number is shown formatted; any other number is shown trimmed.
    const std::string text = field.text();
    if (KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada(text))
      field.setText(KORVA_Utilities::formatPhoneNumber(text).value_or(text));
    else
      field.setText(KORVA_Utilities::trimPhoneNumber(text));
  }
}
