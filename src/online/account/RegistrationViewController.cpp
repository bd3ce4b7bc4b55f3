#include "online/account/RegistrationViewController.h"

#include <chrono>
#include <cstdio>

#include "App/HandleLaunchURL.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Application.h"
#include "host/uikit/Nib.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/RegistrationController.h"

using host::uikit::Rect;

void RegistrationViewController_RegisterNib();

namespace {

constexpr uint32_t kErrorRed = 0xFFFF0000;
constexpr double kBackButtonAlpha = 0.75;

// The text's height in the label's font within the label's width, at most its height.
void fitLabelHeightToText(host::uikit::Label& label, const std::string& text) {
  Rect frame = label.frame();
  const std::string previous = label.text();
  label.setText(text);
  const double needed = label.sizeThatFits(frame.width).height;
  label.setText(previous);
  frame.height = std::min(needed, frame.height);
  label.setFrame(frame);
}

void showResult(host::uikit::ImageView* image, KORVA_AutoSizeLabel* line, const std::optional<std::string>& failure) {
  if (failure) {
    if (line) {
      line->setTextColor(kErrorRed);
      line->setText(*failure);
    }
    if (image) image->setImage(host::cg::loadNamedImage("error.png"));
  } else {
    if (line) line->setText(std::string());
    if (image) image->setImage(host::cg::loadNamedImage("confirm_verify.png"));
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string RegistrationBirthDateForAge(int ageYears, int64_t nowWallMs) {
  using namespace std::chrono;
  if (ageYears < 0) return {};
  // The device's calendar day: the wall time moved into the local zone.
  const int64_t localMs = nowWallMs + static_cast<int64_t>(host::timeZoneOffsetSeconds(nowWallMs)) * 1000;
  const sys_days today = floor<days>(sys_time<milliseconds>(milliseconds(localMs)));
  year_month_day date{today};
  date = year_month_day{date.year() - years(ageYears), date.month(), date.day()};
  // 29 February of a year without one: the calendar keeps to the month's last day.
  if (!date.ok()) date = year_month_day{year_month_day_last{date.year(), month_day_last{date.month()}}};
  if (!date.ok()) return {};
  const year_month_day birth{sys_days{date} - days{1}};
  const int y = static_cast<int>(birth.year());
  if (y < 1 || y > 9999) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, static_cast<unsigned>(birth.month()),
                static_cast<unsigned>(birth.day()));
  return text;
}

std::string RegistrationBirthDateForAge(int ageYears) { return RegistrationBirthDateForAge(ageYears, host::clock().wallMs()); }

std::shared_ptr<RegistrationViewController> RegistrationViewController::fromNib() {
  auto form = std::make_shared<RegistrationViewController>();
  form->loadViewIfNeeded();
  return form;
}

RegistrationViewController::RegistrationViewController() : KORVAUIViewController(kNibName) {}

RegistrationViewController::~RegistrationViewController() {
  if (mScrollDelayStartTimer) mScrollDelayStartTimer->invalidate();
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  for (auto* field : {m_txfUsername.get(), m_txfPassword.get(), m_txfPasswordVerify.get(), m_txfDateofBirth.get(),
                      m_txfRealname.get(), m_txfPhoneNumber.get()})
    if (field && field->delegate() == this) field->setDelegate(nullptr);
  for (auto* line : {m_lblUsernameOk.get(), m_lblPasswordInfo.get(), m_lblConfirmError.get(), m_lblRealnameInfo.get(),
                     m_lblPhoneInfo.get(), m_lblGenderInfo.get(), m_lblOptionalMsg.get(), m_lblQZUpdates.get()})
    if (line) line->autoSizeDelegate = nullptr;
  if (webViewController && webViewController->m_isVisible && webViewController->view())
    webViewController->view()->removeFromSuperview();
}

void RegistrationViewController::loadView() {
  RegistrationViewController_RegisterNib();
  KORVAUIViewController::loadView();
}

KORVAUIMainViewController* RegistrationViewController::overlayRoot() const { return GetKorvaUIMainViewController(); }

int RegistrationViewController::layoutMode() const {
  if (auto* flow = dynamic_cast<RegistrationController*>(rootControllerDelegate); flow && flow->delegate)
    return flow->delegate->getKORVAUIMode();
  if (KORVAUIMainViewController* root = overlayRoot()) return root->getKORVAUIMode();
  return kModePhonePortrait;
}

Rect RegistrationViewController::mainRect() const {
  if (auto* flow = dynamic_cast<RegistrationController*>(rootControllerDelegate); flow && flow->delegate)
    return flow->delegate->getMainRect();
  if (KORVAUIMainViewController* root = overlayRoot()) return root->getMainRect();
  return host::uikit::mainScreenBounds();
}

void RegistrationViewController::viewDidLoad() {
  auto& center = host::NotificationCenter::defaultCenter();
  center.addObserver(this, host::uikit::kKeyboardWillShowNotification,
                     [this](const std::string&, const nlohmann::json& info) { keyboardWillShow(info); });
  center.addObserver(this, host::uikit::kKeyboardDidHideNotification,
                     [this](const std::string&, const nlohmann::json& info) { keyboardDidHide(info); });

  mTextFieldSpacing = 2.0;
  mOptionalFieldsCount = 0;
  if (m_lblUsernameOk && m_txfUsername) {
    const Rect line = m_lblUsernameOk->frame();
    mTextFieldHeight = mTextFieldSpacing + (line.y + line.height - m_txfUsername->frame().y);
    m_lblUsernameOk->setText(std::string());
    m_lblUsernameOk->setTextColor(0xFF000000);
    mOriginalInfoSize = {m_lblUsernameOk->frame().width, m_lblUsernameOk->frame().height};
  }
  for (auto* line : {m_lblUsernameOk.get(), m_lblPasswordInfo.get(), m_lblConfirmError.get()})
    if (line) line->autoSizeDelegate = this;
  mUsernameEditedByUser = false;

  // Message lines of the optional rows, modelled on the user name's.
  const Rect model = m_lblUsernameOk ? m_lblUsernameOk->frame() : Rect{};
  for (auto* slot : {&m_lblRealnameInfo, &m_lblPhoneInfo, &m_lblGenderInfo, &m_lblOptionalMsg}) {
    *slot = std::make_shared<KORVA_AutoSizeLabel>(model);
    (*slot)->initialFrame = model;
    (*slot)->setHidden(true);
    (*slot)->autoSizeDelegate = this;
  }
  if (m_lblQZUpdates) m_lblQZUpdates->autoSizeDelegate = this;

  for (auto* image : {m_imvUsernameOk.get(), m_imvPasswordOk.get(), m_imvConfirmOk.get()})
    if (image) image->setImage(nullptr);
  m_RealName.reset();
  m_PhoneNumber.reset();
  mVerifiedPwd = mVerifiedPwdConfirm = false;
  // What is typed into a password never shows, whatever the factory set.
  for (auto* field : {m_txfPassword.get(), m_txfPasswordVerify.get()})
    if (field) field->secureTextEntry = true;

  layOutForTallDisplay();
  if (m_ScrollView) mOriginalScrollViewFrame = m_ScrollView->frame();

  const nlohmann::json languages = host::UserDefaults::standard().objectForKey("AppleLanguages");
  m_PreferredLanguage = "en";
  if (languages.is_array() && !languages.empty() && languages[0].is_string() &&
      !languages[0].get<std::string>().empty())
    m_PreferredLanguage = languages[0].get<std::string>();

  m_TOSSilentGetRequestId = GetDocumentForListener(std::string("tos"), kListenerId);
  loadTermsLine();

  checkBox = host::cg::loadNamedImage("checkbox.png");
  checkedBox = host::cg::loadNamedImage("checked.png");
  formSelected = host::cg::loadNamedImage("form_selected.png");
  formDeselected = host::cg::loadNamedImage("form_deselected.png");
  genderMale = genderFemale = tosOn = hasOptionalFields = mOptInHasBeenClicked = false;

  setUpDefaultOptIn();
  recordLowerBlockOffsets();

  m_UsernameSuggestions.clear();
  viewWillAppear(false);

  char screenTypes[32];
  std::snprintf(screenTypes, sizeof screenTypes, "%d,%d", 1, 2);
  GetOptionalRegistrationFieldsForListener(std::string(screenTypes), kListenerId);
}

void RegistrationViewController::viewWillAppear(bool) {
  auto text = [](int key) { return KORVA_Text(key); };
  if (m_lblEmail) m_lblEmail->setText(text(KorvaText::KORVA_LOGIN_EMAIL_STR));
  if (m_lblUsername) m_lblUsername->setText(text(KorvaText::KORVA_LOGIN_USERNAME_STR));
  if (m_lblRealname) m_lblRealname->setText("*" + text(KorvaText::KORVA_LOGIN_REAL_NAME_STR));
  if (m_lblPassword) m_lblPassword->setText(text(KorvaText::KORVA_LOGIN_PASSWORD_STR));
  if (m_lblConfirm) m_lblConfirm->setText(text(KorvaText::KORVA_LOGIN_CONFIRM_STR));
  if (m_lblBirthDate) m_lblBirthDate->setText(text(KorvaText::KORVA_LOGIN_AGE_STR));
  if (m_lblPageTitle) m_lblPageTitle->setText(text(KorvaText::KORVA_LOGIN_CREATE_ACCOUNT_STR));
  if (m_lblQZUpdates) {
    if (m_QZUpdatesText) {
      fitLabelHeightToText(*m_lblQZUpdates, *m_QZUpdatesText);
      m_lblQZUpdates->setText(*m_QZUpdatesText);
    } else {
      m_lblQZUpdates->setText(text(KorvaText::KORVA_LOGIN_RECEIVE_QZ_UPDATE_STR));
    }
  }
  if (m_lblAllowText) m_lblAllowText->setText(text(KorvaText::KORVA_STRING_AGREE_TO_BE_SEARCHABLE_STR));
  if (m_BtnSignUp) m_BtnSignUp->setTitle(text(KorvaText::KORVA_LOGIN_SIGN_UP_BUTTON_STR));
  if (m_BtnBack) m_BtnBack->setTitle(text(KorvaText::KORVA_GMAIL_CANCEL_STR));
  if (m_LblCancel) m_LblCancel->setText(text(KorvaText::KORVA_GMAIL_CANCEL_STR));
  showBackButton(false);
}

void RegistrationViewController::showBackButton(bool pressed) {
  if (!m_BackView) return;
  while (!m_BackView->subviews().empty()) m_BackView->subviews().back()->removeFromSuperview();
  auto back = KORVA_Utilities::sharedInstance().getBackButton(KORVA_Text(KorvaText::KORVA_FRIENDS_BACK_STR),
                                                              m_BackView->frame(), pressed);
  if (!back) return;
  back->setAlpha(kBackButtonAlpha);
  m_BackView->addSubview(back);
}

void RegistrationViewController::viewDidUnload() {
  auto& center = host::NotificationCenter::defaultCenter();
  center.removeObserver(this, host::uikit::kKeyboardWillShowNotification);
  center.removeObserver(this, host::uikit::kKeyboardDidHideNotification);
}

void RegistrationViewController::setParameters(const nlohmann::json& parameters) {
  if (!parameters.is_object()) return;
  const std::string email = parameters.contains("email") && parameters["email"].is_string()
                                ? parameters["email"].get<std::string>()
                                : std::string();
  if (m_lblEmailId) m_lblEmailId->setText(email);
  const std::string localPart = email.substr(0, email.find('@'));
  if (m_lblQZUpdates && parameters.contains("regMessage") && parameters["regMessage"].is_string()) {
    m_QZUpdatesText = parameters["regMessage"].get<std::string>();
    fitLabelHeightToText(*m_lblQZUpdates, *m_QZUpdatesText);
    m_lblQZUpdates->setText(*m_QZUpdatesText);
  }
  // Without an address there is nothing to propose a name from.
  if (!parameters.contains("email")) return;
  callIsUsernameAvailable(makeLocalValidUsernameSuggestion(localPart));
}

void RegistrationViewController::handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) {
  switch (event) {
    case kUsernameAvailableDone: isUsernameAvailableDone(requestId, data); break;
    case kUsernameAvailableError: isUsernameAvailableError(requestId, data); break;
    case kDocumentError: getDocumentError(requestId, data); break;
    case kDocumentDone: getDocumentDone(requestId, data); break;
    case kOptionalFieldsDone: getOptionalRegistrationFieldsDone(requestId, data); break;
    case kOptionalFieldsError: getOptionalRegistrationFieldsError(requestId, data); break;
    case kProfileUpdateDone: changeUserProfileDone(requestId, data); break;
    case kProfileUpdateError: changeUserProfileError(requestId, data); break;
    case kRegisterError: registerKorvaUserError(requestId, data); break;
    case kRegisterDone: registerKorvaUserDone(requestId, data); break;
    case kIPLocationDone: getIPLocationDone(requestId, data); break;
    default: break;  // not the form's
  }
}

// --- Entry limits ---

bool RegistrationViewController::shouldChangeCharactersInRange(host::uikit::TextField& field,
                                                               host::uikit::TextRange range,
                                                               const std::string& replacement) {
  const size_t replacementLength = host::uikit::utf16Length(replacement);
  const long resultLength = static_cast<long>(host::uikit::utf16Length(field.text())) -
                            static_cast<long>(range.length) + static_cast<long>(replacementLength);
  const long currentLength = static_cast<long>(host::uikit::utf16Length(field.text()));
  const bool isReturn = replacement == "\n";
  if (&field == m_txfDateofBirth.get()) {
    if (resultLength < currentLength) return true;
    const char last = replacement.empty() ? '0' : replacement.back();
    return resultLength <= 2 && isDigit(last);
  }
  if (&field == m_txfPassword.get() || &field == m_txfPasswordVerify.get()) return resultLength <= 16 || isReturn;
  if (&field == m_txfUsername.get()) return resultLength <= 16 || isReturn || range.length == 1;
  if (&field == m_txfPhoneNumber.get()) return resultLength <= 21 || isReturn;
  return true;
}

void RegistrationViewController::textFieldDidEndEditing(host::uikit::TextField& field) {
  if (&field == m_txfPhoneNumber.get()) {
    const std::string typed = field.text();
    if (KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada(typed))
      field.setText(KORVA_Utilities::formatPhoneNumber(typed).value_or(typed));
    else
      field.setText(KORVA_Utilities::trimPhoneNumber(typed));
  }
  mCurrentEditingTextField = nullptr;
  field.resignFirstResponder();
}

// --- Live password checks ---

void RegistrationViewController::restackForm() {
  if (hasOptionalFields)
    placeOptionalFields(mOptionalFields);
  else
    moveDownRemainingFields(m_txfUsername.get());
}

void RegistrationViewController::actionPasswordEditDidBegin() {
  if (m_imvConfirmOk) m_imvConfirmOk->setImage(nullptr);
  if (m_lblConfirmError) m_lblConfirmError->setText(std::string());
  restackForm();
}

void RegistrationViewController::actionPasswordEditDidFinish() {
  if (mVerifiedPwd || !m_txfPassword) return;
  mVerifiedPwd = true;
  const std::string& password = m_txfPassword->text();
  const size_t length = host::uikit::utf16Length(password);
  std::optional<std::string> failure;
  if (length < 4 || length > 16)
    failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR);
  else if (password.find(' ') != std::string::npos)
    failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR);
  else if (!KORVA_Utilities::isValidPasswordCharacters(password))
    failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR);
  showResult(m_imvPasswordOk.get(), m_lblPasswordInfo.get(), failure);
  if (m_txfPasswordVerify && !m_txfPasswordVerify->text().empty() && !mVerifiedPwdConfirm)
    actionPasswordConfirmEditDidFinish();
  mVerifiedPwd = false;
}

void RegistrationViewController::actionPasswordConfirmEditDidFinish() {
  if (mVerifiedPwdConfirm || !m_txfPasswordVerify) return;
  mVerifiedPwdConfirm = true;
  const std::string& confirmation = m_txfPasswordVerify->text();
  const std::string password = m_txfPassword ? m_txfPassword->text() : std::string();
  const size_t length = host::uikit::utf16Length(confirmation);
  std::optional<std::string> failure;
  if (length < 4 || length > 16)
    failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR);
  else if (!KORVA_Utilities::isValidPasswordCharacters(password))
    failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR);
  // A mismatch is what the user needs to hear first, whatever else is wrong.
  if (password != confirmation) failure = KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR);
  showResult(m_imvConfirmOk.get(), m_lblConfirmError.get(), failure);
  if (m_txfPassword && !m_txfPassword->text().empty() && !mVerifiedPwd) actionPasswordEditDidFinish();
  mVerifiedPwdConfirm = false;
}

// --- Keyboard button and leaving ---

void RegistrationViewController::didStartKeyboard() {
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(true);
}

void RegistrationViewController::hideKeyboard() {
  for (auto* field : {m_txfUsername.get(), m_txfPassword.get(), m_txfPasswordVerify.get(), m_txfRealname.get(),
                      m_txfHome.get(), m_txfMobile.get(), m_txfPhoneNumber.get(), m_txfDateofBirth.get()})
    if (field && field->isFirstResponder()) textFieldDidEndEditingOnExitKeyboard(field);
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(false);
}

void RegistrationViewController::actionBack() {
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(1, nullptr);
}

void RegistrationViewController::actionCancel() {
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(1, nullptr);
}
