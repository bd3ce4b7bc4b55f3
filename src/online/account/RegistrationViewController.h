#pragma once
// The sign-up form of the account flow: user name, password and its confirmation, age,
// the rows the service asks for (full name, phone, gender), the terms line with its
// documents and the updates opt-in. Its rows re-stack as their message lines grow, the
// edited field is kept above the keyboard, user names are checked with the service as
// they are finished, and the registration is tested locally before anything is sent.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_AutoSizeLabel.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScrollView.h"
#include "host/uikit/TextField.h"
#include "host/uikit/View.h"
#include "host/uikit/WebView.h"
#include "online/account/RegistrationController.h"

namespace host::cg {
class Image;
}
class HTMLDocumentViewController;
class KORVAUIMainViewController;

// The birth date of someone `ageYears` old today: the clock's date (in the local time
// zone) minus the age in years and one day, in the Gregorian calendar, as "yyyy-MM-dd". Empty for a negative age
// or a date that cannot be written.
std::string RegistrationBirthDateForAge(int ageYears, int64_t nowWallMs);
// The same on the process clock.
std::string RegistrationBirthDateForAge(int ageYears);

class RegistrationViewController : public KORVAUIViewController,
                                   public RegistrationProtocol,
                                   public host::uikit::TextFieldDelegate,
                                   public host::uikit::WebViewDelegate,
                                   public KORVA_AutoSizeLabelDelegate {
 public:
  static constexpr const char* kNibName = "RegistrationViewController";
  // The account screens' listener with the online core.
  static constexpr int kListenerId = kRegistrationListenerId;
  // Service events the form handles.
  enum Event : int {
    kUsernameAvailableDone = 196,
    kUsernameAvailableError = 197,
    kDocumentError = 206,
    kDocumentDone = 207,
    kOptionalFieldsDone = 244,
    kOptionalFieldsError = 245,
    kProfileUpdateDone = 252,
    kProfileUpdateError = 253,
    kRegisterError = 256,
    kRegisterDone = 257,
    kIPLocationDone = 290,
  };
  // Overlay layout modes of the root.
  enum Mode : int { kModePhonePortrait = 0, kModePhoneLandscape = 1, kModeTablet = 2, kModePhoneFollowing = 3 };
  static constexpr double kKeyboardHeightPhone = 165;
  static constexpr double kKeyboardHeightTablet = 352;
  static constexpr double kScrollDelaySeconds = 0.1;

  // A form whose view comes from the nib "RegistrationViewController".
  static std::shared_ptr<RegistrationViewController> fromNib();
  RegistrationViewController();
  ~RegistrationViewController() override;

  // --- Flow (called by the flow controller) ---
  void setRootControllerDelegate(RegistrationViewControllerProtocol* delegate) override {
    rootControllerDelegate = delegate;
  }
  void setParameters(const nlohmann::json& parameters) override;
  void handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) override;
  void orientationChanged() override;

  // --- Life cycle ---
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;
  void didReceiveMemoryWarning() override {}

  // --- Nib actions ---
  void actionSignIn();
  void actionBack();
  void actionCancel();
  void actionTOS();
  void actionPrivacy();
  void actionLicense();
  void actionUsernameEditDidFinish();
  void actionPasswordEditDidBegin();
  void actionPasswordEditDidFinish();
  void actionPasswordConfirmEditDidFinish();
  void tosClicked(host::uikit::Button* sender);
  void optInClicked(host::uikit::Button* sender);
  void genderClicked(host::uikit::Button* sender);
  void backTouchDown(host::uikit::Button* sender);
  void hideKeyboard();
  void didStartKeyboard();

  // --- Text fields ---
  void textFieldDidBeginEditing(host::uikit::TextField& field) override;
  void textFieldDidEndEditing(host::uikit::TextField& field) override;
  bool shouldChangeCharactersInRange(host::uikit::TextField& field, host::uikit::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(host::uikit::TextField&) override { return true; }
  void textFieldDidEndEditingOnExitKeyboard(host::uikit::TextField* field);

  // --- Terms line ---
  bool shouldStartLoadWithRequest(host::uikit::WebView& webView, const std::string& url,
                                  host::uikit::WebViewNavigationType type) override;

  // --- Layout and keyboard ---
  void autoLabelChangedSize(KORVA_AutoSizeLabel& label) override;
  void moveDownRemainingFields(host::uikit::TextField* anchor);
  double keyboardOffsetSize();
  void keyboardOffsetScrollViewContent(bool add);
  void scrollAboveKeyboard(host::uikit::Point baseOffset);
  void setContentOffsetWithAnimationWaiting(host::uikit::Point target);
  void setContentOffsetDelayExpired(host::Timer* timer);
  void keyboardWillShow(const nlohmann::json& userInfo);
  void keyboardDidHide(const nlohmann::json& userInfo);

  // --- User name ---
  bool isUsernameInSuggestions(const std::string& name) const;
  std::string filterStringToValidCharacters(const std::optional<std::string>& text) const;
  std::string makeLocalValidUsernameSuggestion(const std::string& name) const;
  void callIsUsernameAvailable(const std::string& typedName);
  void usernameIsAvailable();
  void usernameIsNotAvailable(const std::vector<std::string>& suggestions);
  void isUsernameAvailableDone(int requestId, const nlohmann::json& data);
  void isUsernameAvailableError(int requestId, const nlohmann::json& data);

  // --- Optional rows and profile completion ---
  void addOptionalFields(const std::vector<OptionalRegistrationField>& fields);
  void placeOptionalFields(const std::vector<OptionalRegistrationField>& fields);
  void genderMaleClicked(host::uikit::Button* sender);
  void genderFemaleClicked(host::uikit::Button* sender);
  // After a successful registration with optional rows: the profile update and its funnel.
  void completeProfile();
  void getOptionalRegistrationFieldsDone(int requestId, const nlohmann::json& data);
  void getOptionalRegistrationFieldsError(int requestId, const nlohmann::json& data);
  void changeUserProfileDone(int requestId, const nlohmann::json& data);
  void changeUserProfileError(int requestId, const nlohmann::json& data);

  // --- Terms, documents and opt-in ---
  // The terms text with its "@" pairs turned into "<" and ">".
  static std::string termsLineHTML(const std::string& text);
  // Builds the terms line from the text table and loads it into the terms web view.
  void loadTermsLine();
  // The opt-in default at load: from the cached registration country, else asked by IP.
  void setUpDefaultOptIn();
  void applyDefaultOptInCountry(const std::string& countryCode);
  void displayHTMLModalView(const std::string& html);
  // Reads kind/country/language of the terms document's version.
  void parseTOSVersion(const std::string& version);
  void getDocumentDone(int requestId, const nlohmann::json& data);
  void getDocumentError(int requestId, const nlohmann::json& data);
  void getIPLocationDone(int requestId, const nlohmann::json& data);

  // --- Submission and results ---
  void handleRegisterKorvaUserError(const nlohmann::json& errorDictionary);
  std::string getRegisterKorvaUserErrorString(const nlohmann::json& errorDictionary) const;
  void setDefaultPrivacy();
  void registerKorvaUserDone(int requestId, const nlohmann::json& data);
  void registerKorvaUserError(int requestId, const nlohmann::json& data);

  // --- Views, in screen order ---
  std::shared_ptr<host::uikit::Label> m_lblPageTitle;
  std::shared_ptr<host::uikit::Label> m_lblEmail, m_lblEmailId;
  std::shared_ptr<host::uikit::Label> m_lblUsername;
  std::shared_ptr<host::uikit::TextField> m_txfUsername;
  std::shared_ptr<host::uikit::ImageView> m_imvUsernameOk;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblUsernameOk;
  std::shared_ptr<host::uikit::Label> m_lblRealname;
  std::shared_ptr<host::uikit::TextField> m_txfRealname;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblRealnameInfo;
  std::shared_ptr<host::uikit::Label> m_lblPhoneNumber;
  std::shared_ptr<host::uikit::TextField> m_txfPhoneNumber;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblPhoneInfo;
  std::shared_ptr<host::uikit::Label> m_lblGender;
  std::shared_ptr<host::uikit::Button> m_BtnGenderMale;
  std::shared_ptr<host::uikit::Label> m_lblMale;
  std::shared_ptr<host::uikit::Button> m_BtnGenderFemale;
  std::shared_ptr<host::uikit::Label> m_lblFemale;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblGenderInfo;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblOptionalMsg;
  std::shared_ptr<host::uikit::Label> m_lblPassword;
  std::shared_ptr<host::uikit::TextField> m_txfPassword;
  std::shared_ptr<host::uikit::ImageView> m_imvPasswordOk;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblPasswordInfo;
  std::shared_ptr<host::uikit::Label> m_lblConfirm;
  std::shared_ptr<host::uikit::TextField> m_txfPasswordVerify;
  std::shared_ptr<host::uikit::ImageView> m_imvConfirmOk;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblConfirmError;
  std::shared_ptr<host::uikit::Label> m_lblBirthDate;
  std::shared_ptr<host::uikit::TextField> m_txfDateofBirth;
  std::shared_ptr<host::uikit::WebView> m_TOSWebView;
  std::shared_ptr<host::uikit::Button> m_BtnTOS;
  std::shared_ptr<KORVA_AutoSizeLabel> m_lblQZUpdates;
  std::shared_ptr<host::uikit::Button> m_BtnOptIn;
  std::shared_ptr<host::uikit::Label> m_lblAllowText;
  std::shared_ptr<host::uikit::Button> m_BtnSignUp;
  std::shared_ptr<host::uikit::Button> m_BtnCancel;
  std::shared_ptr<UnderlinedLabel> m_LblCancel;
  std::shared_ptr<host::uikit::Button> m_BtnBack;
  std::shared_ptr<host::uikit::View> m_BackView;
  std::shared_ptr<host::uikit::Label> m_lblInfoMessageBottom;
  std::shared_ptr<host::uikit::ImageView> m_imageBkg, m_imageBkgBottom;
  std::shared_ptr<host::uikit::ScrollView> m_ScrollView;
  std::shared_ptr<host::uikit::Button> m_btnHideKeyboard;
  std::shared_ptr<host::uikit::Label> m_lblHome;
  std::shared_ptr<host::uikit::TextField> m_txfHome;
  std::shared_ptr<host::uikit::Label> m_lblMobile;
  std::shared_ptr<host::uikit::TextField> m_txfMobile;
  std::shared_ptr<host::uikit::Label> m_lblMobileMsg;
  std::shared_ptr<host::uikit::Button> m_BtnBirthDate, m_BtnSubmit;

  // --- State ---
  RegistrationViewControllerProtocol* rootControllerDelegate = nullptr;  // not owned
  std::shared_ptr<HTMLDocumentViewController> webViewController;
  int m_MostRecentIsUsernameAvailableRequestId = -1;
  std::optional<std::string> m_UsernameTypedIn, m_UsernameBeingChecked;
  std::set<std::string> m_UsernameSuggestions;
  bool mUsernameEditedByUser = false;
  int mUsernameAvailable = 0;  // 0 no answer yet, 1 not available (or changed), 2 available
  std::optional<std::string> m_TOSText, m_PrivacyText, m_LicenseText;
  int m_TOSSilentGetRequestId = -1;
  std::optional<std::string> m_TOSVersion, m_TOSCountry, m_TOSLanguage;
  std::string m_PreferredLanguage = "en";
  std::optional<std::string> m_QZUpdatesText;
  std::optional<std::string> m_RealName, m_PhoneNumber;
  std::vector<OptionalRegistrationField> mOptionalFields;
  bool hasOptionalFields = false;
  int mOptionalFieldsCount = 0;
  bool tosOn = false, optInOn = false, mOptInHasBeenClicked = false;
  bool genderMale = false, genderFemale = false;
  bool mVerifiedPwd = false, mVerifiedPwdConfirm = false;
  std::shared_ptr<host::cg::Image> formSelected, formDeselected, checkBox, checkedBox;

  // --- Layout and keyboard ---
  double mTextFieldSpacing = 2.0;
  double mTextFieldHeight = 0;
  host::uikit::Size mOriginalInfoSize;
  double mOptionalExtraSpacing = 0;
  double mTosOffset = 0, mTosBtnOffset = 0;
  double mUpdatesOffset = 0, mUpdatesBtnOffset = 0;
  double mCancelButtonOffset = 0, mLastLabelOffset = 0;
  host::uikit::Rect mOriginalScrollViewFrame;
  host::uikit::TextField* mCurrentEditingTextField = nullptr;  // not owned
  host::uikit::Size mKeyboardSize;
  host::uikit::Point mPrevContentOffset, mPrevKeyboardContentOffset;
  double mKeyboardScrollViewOffset = 0;
  bool mAddedKeyboardScrollViewOffset = false;
  host::uikit::Point mScrollTarget;
  host::TimerRef mScrollDelayStartTimer;

 private:
  // The overlay root that opened the flow, or null.
  KORVAUIMainViewController* overlayRoot() const;
  // The overlay's layout mode and main rectangle, as the flow's delegate answers them
  // (the overlay root's own without one).
  int layoutMode() const;
  host::uikit::Rect mainRect() const;
  // The drawn back button in the back view, pressed or not.
  void showBackButton(bool pressed);
  // Re-stacks the rows: through the optional rows when there are some.
  void restackForm();
  // The taller scroll view of a phone with a tall display.
  void layOutForTallDisplay();
  // The offsets of the terms, opt-in, buttons and last line from the factory's positions.
  void recordLowerBlockOffsets();
  // Keyboard avoidance on a tablet (no current field is recorded).
  void tabletTextFieldDidBeginEditing(host::uikit::TextField& field);
  // A visible document viewer put back under the form for the orientation.
  void reparentDocumentViewer(bool landscape);
};
