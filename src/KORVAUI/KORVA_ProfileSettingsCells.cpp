/*
 * Makes the rows of the profile settings table: plain rows that show a value with an edit button,
 * and editor rows for avatar, privacy, text, gender, password, Facebook and posting choices. An
 * editor keeps its state in its own buttons and fields; modified or saveBtnPressed sends the cell
 * to the delegate, and saving then goes by index path. The views must be in place before
 * initialize, which sets texts and, in some rows, records laid-out frames; viewWillAppear sets the
 * texts again. Labels, fields and buttons are checked for null, so a layout may leave one out.
 */
#include "KORVAUI/KORVA_ProfileSettingsCells.h"

#include <cmath>

#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Png.h"

using host::uikit::Rect;

namespace {

const char* const cellsKDefaultAvatar = "default_avatar_40x40.png";

void cellsSetButtonTitle(const std::shared_ptr<host::uikit::Button>& button, int key) {
  if (button) button->setTitle(KORVA_Text(key));
}

void cellsSetLabelText(const std::shared_ptr<host::uikit::Label>& label, int key) {
  if (label) label->setText(KORVA_Text(key));
}

// The text's height in the label's font and line breaking within that width and height.
double cellsFittedHeight(const host::uikit::Label& label, const std::string& text, double width, double height) {
  host::cg::TextStyle style = label.style();
  style.numberOfLines = 0;
  return host::uikit::measureText(text, style, {width, height}).height;
}

bool cellsResultIsTrue(const host::Notification& n, const std::string& key) {
  // The answer may be stored as text, JSON or a plain bool; the first form found under the key
  // decides, and an absent key counts as false.
  if (const std::string* text = n.objectFor<std::string>(key)) return host::textToBool(*text);
  if (const nlohmann::json* value = n.objectFor<nlohmann::json>(key)) return host::boolValue(*value);
  if (const bool* flag = n.objectFor<bool>(key)) return *flag;
  return false;
}

}  // namespace

// --- the plain row ---

void KORVA_ProfileSettingsEditCell::initializeButtons() {
  KORVA_TableViewCell::initialize();
  cellsSetButtonTitle(mEditBtnView, KorvaText::KORVA_PROFILE_SETTINGS_EDIT_STR);
}

void KORVA_ProfileSettingsEditCell::initialize() {
  initializeButtons();
  // setTitle moves both labels, so the laid-out frames are kept here for resetLabelFrames. Without
  // this step a plain row would go back to frames that were never filled in.
  if (mTitleLblView) mTitleLblOriginalFrame = mTitleLblView->frame();
  if (mValueLblView) mValueLblOriginalFrame = mValueLblView->frame();
}

void KORVA_ProfileSettingsEditCell::viewWillAppear(bool) {
  cellsSetButtonTitle(mEditBtnView, KorvaText::KORVA_PROFILE_SETTINGS_EDIT_STR);
}

void KORVA_ProfileSettingsEditCell::setTitle(const std::string& title) {
  // A reused plain row must measure from its laid-out frames, or each new title would build on the
  // last one's shift. The exact type is compared because editor rows skip the step that records
  // the frames; resetting those would put unset frames on their labels.
  if (typeid(*this) == typeid(KORVA_ProfileSettingsEditCell)) resetLabelFrames();
  if (!mTitleLblView) return;
  mTitleLblView->setText(title);
  if (!mValueLblView) return;
  Rect titleFrame = mTitleLblView->frame();
  Rect valueFrame = mValueLblView->frame();
  const double gap = valueFrame.x - (titleFrame.x + titleFrame.width);
  titleFrame.width = host::uikit::measureText(title, mTitleLblView->style(), {10000, titleFrame.height}).width;
  mTitleLblView->setFrame(titleFrame);
  // Moves the value so that the old gap follows the new title, and takes the shift off its width
  // so the right edge stays put. With a title at 10, 100 wide, and a value at 120, 150 wide, the
  // gap is 10. A new title width of 60.5 gives trunc(10 + 10 + 60.5 - 120) = -39, so the value
  // starts at 81 and is 189 wide, still ending at 270.
  const double shift = std::trunc(std::trunc(gap) + titleFrame.x + titleFrame.width - valueFrame.x);
  valueFrame.x += shift;
  valueFrame.width -= shift;
  mValueLblView->setFrame(valueFrame);
}

void KORVA_ProfileSettingsEditCell::setValue(const std::optional<std::string>& value) {
  if (mValueLblView) mValueLblView->setText(value.value_or(""));
}

void KORVA_ProfileSettingsEditCell::resetLabelFrames() {
  if (mTitleLblView) mTitleLblView->setFrame(mTitleLblOriginalFrame);
  if (mValueLblView) mValueLblView->setFrame(mValueLblOriginalFrame);
}

void KORVA_ProfileSettingsEditCell::editBtnPressed() {
  if (mSettingsDelegate) mSettingsDelegate->editSetting(mIndexPath);
}

void KORVA_ProfileSettingsEditCell::hideKeyboard() {
  if (mSettingsDelegate) mSettingsDelegate->hideKeyboard();
}

// --- the avatar row ---

namespace {
// Shows the default picture and asks the cache for the link; an answer without an image
// leaves the default.
void cellsFetchIcon(KORVA_PictureRequest& pictures, const std::shared_ptr<host::uikit::ImageView>& icon,
               const std::optional<std::string>& link, const void* target, std::weak_ptr<const void> alive) {
  if (!icon) return;
  icon->setImage(host::cg::loadNamedImage(cellsKDefaultAvatar));
  std::weak_ptr<host::uikit::ImageView> weakIcon = icon;
  // The callback holds the icon weakly, so a picture that arrives after the view has gone is
  // dropped and the request does not keep the view alive. target is the key by which the cells'
  // destructors cancel.
  pictures.fetch(link.value_or(""), target, std::move(alive), [weakIcon](const PictureInfo& info) {
    auto view = weakIcon.lock();
    if (!view) return;
    view->setImage(info.image ? info.image : host::cg::loadNamedImage(cellsKDefaultAvatar));
  });
}
}  // namespace

// The fetch was made with this as its target, so it is cancelled before the address becomes
// invalid.
KORVA_ProfileSettingsEditImageCell::~KORVA_ProfileSettingsEditImageCell() { pictures_.cancel(this); }

void KORVA_ProfileSettingsEditImageCell::setIcon(const std::optional<std::string>& link) {
  cellsFetchIcon(pictures_, mIconImgView, link, this, weak_from_this());
}

// --- editors ---

void KORVA_ProfileSettingsEditingCell::initialize() {
  // Calls initializeButtons rather than the plain row's initialize, so no label frames are
  // recorded here; setTitle's type check depends on that.
  initializeButtons();
  mIsSelectable = false;
  cellsSetButtonTitle(mSaveBtnView, KorvaText::KORVA_PROFILE_SETTINGS_SAVE_STR);
}

void KORVA_ProfileSettingsEditingCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditCell::viewWillAppear(animated);
  cellsSetButtonTitle(mSaveBtnView, KorvaText::KORVA_PROFILE_SETTINGS_SAVE_STR);
}

void KORVA_ProfileSettingsEditingCell::modified() {
  if (mSettingsDelegate) mSettingsDelegate->cellModified(*this);
}

void KORVA_ProfileSettingsEditingCell::saveBtnPressed() {
  if (!mSettingsDelegate) return;
  // Delegate and path are copied first because cellModified may lead the delegate to reload the
  // table and drop this cell; after that call no member is touched. The order matters as well: the
  // delegate gets the current values before it is asked to save them.
  KORVA_ProfileSettingsEditingDelegate* delegate = mSettingsDelegate;
  const host::uikit::IndexPath path = mIndexPath;
  delegate->cellModified(*this);
  delegate->saveCell(path);
}

// Privacy and e-mail.

void KORVA_ProfileSettingsEditingPrivacyCell::initialize() {
  KORVA_ProfileSettingsEditingCell::initialize();
  setTexts();
}

void KORVA_ProfileSettingsEditingPrivacyCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
}

void KORVA_ProfileSettingsEditingPrivacyCell::setTexts() {
  cellsSetLabelText(mPublicLabel, KorvaText::KORVA_PROFILE_SETTINGS_PUBLIC_STR);
  cellsSetLabelText(mPrivateLabel, KorvaText::KORVA_PROFILE_SETTINGS_PRIVATE_STR);
  cellsSetLabelText(mPrivacyDescription, KorvaText::KORVA_PROFILE_SETTINGS_SETPROFILETOPUBLIC_STR);
}

void KORVA_ProfileSettingsEditingPrivacyCell::setPrivacy(int code) {
  // 0 selects public and 2 private. Another code, such as 1, selects neither button but is still
  // kept in mPrivacySelected.
  mPrivacySelected = code;
  if (mPublicBtn) mPublicBtn->setSelected(code == 0);
  if (mPrivateBtn) mPrivateBtn->setSelected(code == 2);
  privacyChanged();
}

void KORVA_ProfileSettingsEditingEmailCell::setTexts() {
  cellsSetLabelText(mPublicLabel, KorvaText::KORVA_PROFILE_SETTINGS_SEACHABLEOK_STR);
  cellsSetLabelText(mPrivateLabel, KorvaText::KORVA_PROFILE_SETTINGS_SEARCHABLENOTOK_STR);
}

void KORVA_ProfileSettingsEditingEmailCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
  // The heights depend on the words setTexts has just put in, so the fitting follows it; width and
  // position stay as they were.
  for (const auto& label : {mPublicLabel, mPrivateLabel}) {
    if (!label) continue;
    const std::string text = label->text();
    Rect f = label->frame();
    f.height = cellsFittedHeight(*label, text, f.width, f.height);
    label->setFrame(f);
    label->setText(text);
  }
}

// The avatar gallery.

KORVA_ProfileSettingsEditingImageCell::~KORVA_ProfileSettingsEditingImageCell() { pictures_.cancel(this); }

double KORVA_ProfileSettingsEditingImageCell::getNewHeight(int avatarCount) {
  // Rounds up to rows of five, 63 points each, under a top area of 55: 5 avatars give one row and
  // 118, 6 give two rows and 181, none or a negative count 55. addAvatar starts its grid at the
  // same 55.
  const int rows = avatarCount <= 0 ? 0 : (avatarCount + 4) / 5;
  return rows * 63.0 + 55.0;
}

void KORVA_ProfileSettingsEditingImageCell::setIcon(const std::optional<std::string>& link) {
  cellsFetchIcon(pictures_, mIconImgView, link, this, weak_from_this());
}

const IdentityAvatar* KORVA_ProfileSettingsEditingImageCell::getSelectedAvatar() const {
  // Points into the selected tile, so the result is good only while that tile lives; a caller must
  // not keep it past removeAvatars.
  return selectedAvatar ? &selectedAvatar->avatarInfo() : nullptr;
}

void KORVA_ProfileSettingsEditingImageCell::avatarSelected(KORVA_AvatarView& tile,
                                                          const std::shared_ptr<host::cg::Image>& image) {
  if (selectedAvatar) selectedAvatar->deselectAvatar();
  selectedAvatar = &tile;
  if (mIconImgView) mIconImgView->setImage(image);
  modified();
}

void KORVA_ProfileSettingsEditingImageCell::addAvatar(const IdentityAvatar& avatar) {
  auto tile = host::uikit::firstNibObject<KORVA_AvatarView>(KORVA_LoadNib("KORVA_AvatarView", nullptr));
  if (!tile) return;
  tile->initialize();
  contentView()->addSubview(tile);
  tile->setAvatarInfo(avatar);
  tile->delegate = this;
  const int i = mNumAvatars;
  Rect f = tile->frame();
  const double imageX = tile->mAvatarImg ? tile->mAvatarImg->frame().x : 0;
  const double iconX = mIconImgView ? mIconImgView->frame().x : 0;
  // Lines the first column's picture, not the tile's edge, up with the icon, then steps by the
  // tile's size plus 4, five to a row. Index 7 is column 2 of row 1, counted from zero: with a
  // tile 50 wide and 59 high it lies 108 to the right of the first and at 63 + 55 = 118 from the
  // top.
  f.x = iconX - imageX + (i % 5) * (f.width + 4);
  f.y = (i / 5) * (f.height + 4) + 55;
  tile->setFrame(f);
  ++mNumAvatars;
}

void KORVA_ProfileSettingsEditingImageCell::removeAvatars() {
  for (const auto& parent : {std::static_pointer_cast<host::uikit::View>(contentView()), shared_from_this()}) {
    const auto children = parent->subviews();  // a copy: tiles leave while we walk
    for (const auto& child : children)
      if (auto tile = std::dynamic_pointer_cast<KORVA_AvatarView>(child)) {
        // The back pointer is cleared first, so a tile that something else keeps alive cannot call
        // this gallery.
        tile->delegate = nullptr;
        tile->removeFromSuperview();
      }
  }
  // Removal may have destroyed the selected tile, so the raw pointer must go; the count at zero
  // makes the next avatar take the first slot.
  selectedAvatar = nullptr;
  mNumAvatars = 0;
}

// Free text.

void KORVA_ProfileSettingsEditingTextCell::setValue(const std::optional<std::string>& text) {
  // No text keeps both the field and the value cancelEditingCell returns to; an empty text
  // replaces both.
  if (!text) return;
  mInitialValue = *text;
  if (mTextFieldView) mTextFieldView->setText(*text);
}

std::string KORVA_ProfileSettingsEditingTextCell::getValue() const {
  return mTextFieldView ? mTextFieldView->text() : std::string();
}

void KORVA_ProfileSettingsEditingTextCell::cancelEditingCell() {
  if (mTextFieldView) mTextFieldView->setText(mInitialValue);
  modified();
}

void KORVA_ProfileSettingsEditingTextCell::setMDelegate(KORVA_ProfileSettingsEditingDelegate* delegate) {
  KORVA_ProfileSettingsEditingCell::setMDelegate(delegate);
  // The field reports to the same delegate, and it has to exist by now, since a field attached
  // later would not be told.
  if (mTextFieldView) mTextFieldView->setDelegate(delegate);
}

void KORVA_ProfileSettingsEditingTextCell::setKeyboardType(int type) {
  using host::uikit::KeyboardType;
  mKeyboardType = type;
  if (mTextFieldView)
    mTextFieldView->keyboardType = type == 1   ? KeyboardType::AsciiCapable
                                   : type == 2 ? KeyboardType::NumbersAndPunctuation
                                               : KeyboardType::Default;
}

void KORVA_ProfileSettingsEditingTextCell::hideKeyboard(host::uikit::View*) {
  // The text is handed over while the field has not yet given up the focus. The call without an
  // argument at the end is the plain row's overload, which tells the delegate, not a recursion.
  modified();
  if (mTextFieldView) mTextFieldView->resignFirstResponder();
  hideKeyboard();
}

// Gender.

void KORVA_ProfileSettingsEditingGenderCell::initialize() {
  KORVA_ProfileSettingsEditingCell::initialize();
  setTexts();
}

void KORVA_ProfileSettingsEditingGenderCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
}

void KORVA_ProfileSettingsEditingGenderCell::setTexts() {
  cellsSetLabelText(mMaleLblView, KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR);
  cellsSetLabelText(mFemaleLblView, KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR);
}

void KORVA_ProfileSettingsEditingGenderCell::select(int code) {
  // 0 is male, 1 female, and other codes clear both. mInitialValue is left alone, so that
  // cancelEditingCell can undo a press; setGender is what changes it.
  if (mMaleBtnView) mMaleBtnView->setSelected(code == 0);
  if (mFemaleBtnView) mFemaleBtnView->setSelected(code == 1);
}

void KORVA_ProfileSettingsEditingGenderCell::setGender(int code) {
  mInitialValue = code;
  select(code);
}

int KORVA_ProfileSettingsEditingGenderCell::getGender() const {
  if (mMaleBtnView && mMaleBtnView->isSelected()) return 0;
  if (mFemaleBtnView && mFemaleBtnView->isSelected()) return 1;
  return 2;
}

// A press does not call modified; the choice reaches the delegate when saveBtnPressed sends the
// cell.
void KORVA_ProfileSettingsEditingGenderCell::maleBtnPressed() { select(0); }
void KORVA_ProfileSettingsEditingGenderCell::femaleBtnPressed() { select(1); }
void KORVA_ProfileSettingsEditingGenderCell::cancelEditingCell() { select(mInitialValue); }

// Password.

bool KORVA_ProfileSettingsEditingPasswordCell::hasValidLength(const std::string& text) {
  // Counts UTF-16 units, not bytes: four euro signs are 12 bytes of UTF-8 but 4 units, just
  // enough, while an emoji outside the basic plane counts as two. Both limits, 4 and 16, are
  // allowed.
  const size_t length = host::uikit::utf16Length(text);
  return length >= 4 && length <= 16;
}

void KORVA_ProfileSettingsEditingPasswordCell::setTexts() {
  cellsSetLabelText(mPasswordDescLblView, KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR);
  cellsSetLabelText(mPasswordMatchingLblView, KorvaText::KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR);
  cellsSetLabelText(mPasswordFieldLabel, KorvaText::KORVA_PROFILE_SETTINGS_NEWPASSWORD_STR);
  cellsSetLabelText(mPasswordConfirmLabel, KorvaText::KORVA_PROFILE_SETTINGS_CONFIRM_STR);
}

void KORVA_ProfileSettingsEditingPasswordCell::initialize() {
  KORVA_ProfileSettingsEditingCell::initialize();
  setTexts();
  // Typed passwords never show: both fields draw bullets.
  for (const auto& field : {mPasswordTxtFieldView, mConfirmPasswordTxtFieldView})
    if (field) field->secureTextEntry = true;
  if (mPasswordDescLblView) mPasswordDescLabelOrigFrame = mPasswordDescLblView->frame();
  // Starts with both marks on invalid, since saveBtnPressed reads them: an untouched form, with
  // both fields empty, is not saved.
  setPasswordValidity(1);
  setConfirmPasswordValidImage(3);
  mPasswordEdited = mConfirmEdited = false;
}

void KORVA_ProfileSettingsEditingPasswordCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
}

void KORVA_ProfileSettingsEditingPasswordCell::setMDelegate(KORVA_ProfileSettingsEditingDelegate* delegate) {
  KORVA_ProfileSettingsEditingCell::setMDelegate(delegate);
  for (const auto& field : {mPasswordTxtFieldView, mConfirmPasswordTxtFieldView})
    if (field) field->setDelegate(delegate);
}

void KORVA_ProfileSettingsEditingPasswordCell::setPasswordValidity(int code) {
  // 0 means valid and leaves the message empty; 1 is a wrong length, 2 a space, 4 a character that
  // is not accepted.
  std::string message;
  if (code == 1)
    message = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR);
  else if (code == 2)
    message = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR);
  else if (code == 4)
    message = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR);
  if (mPasswordDescLblView) {
    // Fitted from the recorded frame, not the present one: the empty message of code 0 could
    // shrink the label, and the next message would then be measured inside that smaller box.
    Rect f = mPasswordDescLabelOrigFrame;
    f.height = cellsFittedHeight(*mPasswordDescLblView, message, f.width, f.height);
    mPasswordDescLblView->setFrame(f);
    mPasswordDescLblView->setHidden(false);
    mPasswordDescLblView->setText(message);
  }
  if (mPasswordValidImgView) {
    mPasswordValidImgView->setHidden(false);
    mPasswordValidImgView->setHighlighted(code != 0);
  }
}

void KORVA_ProfileSettingsEditingPasswordCell::setConfirmPasswordValidImage(int code) {
  if (mPasswordMatchingLblView) {
    if (code == 1) mPasswordMatchingLblView->setText(KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR));
    if (code == 3) mPasswordMatchingLblView->setText(KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR));
    mPasswordMatchingLblView->setHidden(code == 0);
  }
  if (mConfirmationPasswordValidImgView) {
    mConfirmationPasswordValidImgView->setHidden(false);
    mConfirmationPasswordValidImgView->setHighlighted(code != 0);
  }
}

void KORVA_ProfileSettingsEditingPasswordCell::hideValidImages() {
  // Hiding does not change the highlight, so the verdicts stay stored while nothing is shown. The
  // list names the base type because images and labels are mixed.
  for (const auto& v : std::initializer_list<std::shared_ptr<host::uikit::View>>{
           mPasswordValidImgView, mConfirmationPasswordValidImgView, mPasswordDescLblView, mPasswordMatchingLblView})
    if (v) v->setHidden(true);
}

void KORVA_ProfileSettingsEditingPasswordCell::checkPasswordValidity() {
  const std::string password = mPasswordTxtFieldView ? mPasswordTxtFieldView->text() : std::string();
  int code = 0;
  // The first failing test decides the message: "a b" has 3 units and gives 1 in spite of its
  // space, while "a bcd" gives 2.
  if (!hasValidLength(password))
    code = 1;
  else if (password.find(' ') != std::string::npos)
    code = 2;
  else if (!KORVA_Utilities::isValidPasswordCharacters(password))
    code = 4;
  setPasswordValidity(code);
}

void KORVA_ProfileSettingsEditingPasswordCell::checkConfirmValidity() {
  const std::string password = mPasswordTxtFieldView ? mPasswordTxtFieldView->text() : std::string();
  const std::string confirm = mConfirmPasswordTxtFieldView ? mConfirmPasswordTxtFieldView->text() : std::string();
  int code = hasValidLength(confirm) ? 0 : 1;
  // A mismatch outranks a bad length: "abc" in both fields gives 1, "abc" against "abcd" gives 3.
  if (confirm != password) code = 3;
  setConfirmPasswordValidImage(code);
}

void KORVA_ProfileSettingsEditingPasswordCell::saveBtnPressed() {
  checkConfirmValidity();
  // The highlighted picture is the stored verdict. The confirmation was just checked again, while
  // the password's verdict is the one setPasswordValidity last left in its image.
  const bool passwordBad = mPasswordValidImgView && mPasswordValidImgView->isHighlighted();
  const bool confirmBad = mConfirmationPasswordValidImgView && mConfirmationPasswordValidImgView->isHighlighted();
  auto keep = shared_from_this();  // the save may reload the table that holds this cell
  if (!passwordBad && !confirmBad) KORVA_ProfileSettingsEditingCell::saveBtnPressed();
  hideKeyboard(mSaveBtnView.get());
}

void KORVA_ProfileSettingsEditingPasswordCell::hideKeyboard(host::uikit::View*) {
  for (const auto& field : {mPasswordTxtFieldView, mConfirmPasswordTxtFieldView})
    if (field) field->resignFirstResponder();
  hideKeyboard();
}

void KORVA_ProfileSettingsEditingPasswordCell::resetCell() {
  hideValidImages();
  for (const auto& field : {mPasswordTxtFieldView, mConfirmPasswordTxtFieldView})
    if (field) field->setText({});
  mPasswordEdited = mConfirmEdited = false;
}

// Facebook search.

KORVA_ProfileSettingsEditingFacebookCell::~KORVA_ProfileSettingsEditingFacebookCell() {
  // The observers added in toggleLoginState capture this, so their registrations have to go before
  // the cell does.
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
}

void KORVA_ProfileSettingsEditingFacebookCell::initialize() {
  KORVA_ProfileSettingsEditingCell::initialize();
  setTexts();
}

void KORVA_ProfileSettingsEditingFacebookCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
}

void KORVA_ProfileSettingsEditingFacebookCell::setTexts() {
  cellsSetLabelText(mSearchYesLabel, KorvaText::KORVA_PROFILE_SETTINGS_FACEBOOKSEARCHABLEOK_STR);
  cellsSetLabelText(mSearchNoLabel, KorvaText::KORVA_PROFILE_SETTINGS_FACEBOOKSEARCHABLENOTOK_STR);
}

void KORVA_ProfileSettingsEditingFacebookCell::setLinkText() {
  if (mLogin)
    mLogin->setText(KORVA_Text(mLoggedIn ? KorvaText::KORVA_PROFILE_SETTINGS_LOGOUTTOFACEBOOK_STR
                                         : KorvaText::KORVA_PROFILE_SETTINGS_LOGINTOFACEBOOK_STR));
}

void KORVA_ProfileSettingsEditingFacebookCell::checkLogInState() {
  mLoggedIn = KORVA_DataManager::getSharedInstance().isFBLoggedIn();
  setLinkText();
}

void KORVA_ProfileSettingsEditingFacebookCell::setSearchable(int code) {
  // 2 is yes, 1 no, and 0 selects neither. The delegate is told through modified also when the
  // login handlers make the change.
  if (mSearchYes) mSearchYes->setSelected(code == 2);
  if (mSearchNo) mSearchNo->setSelected(code == 1);
  modified();
}

int KORVA_ProfileSettingsEditingFacebookCell::getSearchable() const {
  if (mSearchNo && mSearchNo->isSelected()) return 1;
  if (mSearchYes && mSearchYes->isSelected()) return 2;
  return 0;
}

void KORVA_ProfileSettingsEditingFacebookCell::toggleLoginState() {
  auto& center = host::NotificationCenter::defaultCenter();
  auto& data = KORVA_DataManager::getSharedInstance();
  // The direction is fixed at the tap and captured by value, because the handlers change
  // mLoggedIn.
  const bool out = mLoggedIn;
  const std::string name = KORVA_DataManager::getNotificationTypeAsString(out ? 32 : 31);
  // Removing first keeps a second tap before the answer from registering the handler twice;
  // observing comes before the request so that an immediate answer is heard.
  center.removeObserver(this, name);
  center.addNotificationObserver(this, name, [this, out](const host::Notification& n) {
    out ? handleFBLogout(n) : handleFBLogin(n);
  });
  if (out)
    data.fbLogout();
  else
    data.fbLogin();
}

void KORVA_ProfileSettingsEditingFacebookCell::handleFBLogout(const host::Notification& n) {
  if (cellsResultIsTrue(n, "fbLogout")) {
    mLoggedIn = false;
    setLinkText();
    // Logged out, neither button stays selected and getSearchable gives 0; handleFBLogin puts the
    // fetched choice back.
    setSearchable(0);
  }
  // Runs for failures too, so the next tap starts afresh. It comes last because it drops the
  // registration whose callback is running.
  host::NotificationCenter::defaultCenter().removeObserver(this, KORVA_DataManager::getNotificationTypeAsString(32));
}

void KORVA_ProfileSettingsEditingFacebookCell::handleFBLogin(const host::Notification& n) {
  if (cellsResultIsTrue(n, "fbLogin")) {
    mLoggedIn = true;
    setLinkText();
    setSearchable(mSearchableFetched);
  }
  host::NotificationCenter::defaultCenter().removeObserver(this, KORVA_DataManager::getNotificationTypeAsString(31));
}

// News posting.

void KORVA_ProfileSettingsEditingAutoPostingCell::initialize() {
  KORVA_ProfileSettingsEditingCell::initialize();
  setTexts();
}

void KORVA_ProfileSettingsEditingAutoPostingCell::viewWillAppear(bool animated) {
  KORVA_ProfileSettingsEditingCell::viewWillAppear(animated);
  setTexts();
}

void KORVA_ProfileSettingsEditingAutoPostingCell::setTexts() {
  cellsSetLabelText(mLblScores, KorvaText::KORVA_PROFILE_POST_PRIVACY_HIGH_SCORES_STR);
  cellsSetLabelText(mLblAchievements, KorvaText::KORVA_PROFILE_POST_PRIVACY_ACHIEVEMENTS_STR);
  cellsSetLabelText(mLblGamesPlayed, KorvaText::KORVA_PROFILE_POST_PRIVACY_GAMES_PLAYED_STR);
  cellsSetLabelText(mLblDescription, KorvaText::KORVA_PROFILE_POST_PRIVACY_DESCRIPTION_STR);
}

void KORVA_ProfileSettingsEditingAutoPostingCell::toggle(const std::shared_ptr<host::uikit::Button>& button) {
  // Flips just the given switch and leaves the others as they are. A missing button flips nothing,
  // yet the delegate is still told.
  if (button) button->setSelected(!button->isSelected());
  modified();
}
