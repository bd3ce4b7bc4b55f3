// The registration form's terms line, its legal documents and the updates opt-in.
#include "App/CoreEvents.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/Values.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationRules.h"
#include "online/account/RegistrationViewController.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

// Returns a reference to the form's own member, so getDocumentDone fills the same slot that
// openLegalDocument reads.
std::optional<std::string>& cachedDocument(RegistrationViewController& form, LegalDocument document) {
  switch (document) {
    case LegalDocument::Terms: return form.m_TOSText;
    case LegalDocument::Privacy: return form.m_PrivacyText;
    case LegalDocument::License: break;
  }
  return form.m_LicenseText;
}

// A cached document shows at once; otherwise it is fetched under the loading view.
void openLegalDocument(RegistrationViewController& form, LegalDocument document) {
  // Only an unset slot causes a fetch; a document cached as an empty string counts as present and
  // is shown.
  if (const auto& html = cachedDocument(form, document)) {
    form.displayHTMLModalView(*html);
    return;
  }
  // The answer arrives in getDocumentDone, which fills the cache and opens the viewer, or in
  // getDocumentError.
  const int requestId = GetDocumentForListener(std::string(LegalDocumentRequestWord(document)),
                                               RegistrationViewController::kListenerId);
  if (form.rootControllerDelegate)
    form.rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_ERROR_RETRIEVING_STR), requestId);
}

// A missing button skips only the picture; the caller's flag has already changed.
void showBox(host::uikit::Button* box, bool on, const RegistrationViewController& form) {
  if (box) box->setImage(on ? form.checkedBox : form.checkBox);
}

}  // namespace

void RegistrationViewController::actionTOS() { openLegalDocument(*this, LegalDocument::Terms); }
void RegistrationViewController::actionPrivacy() { openLegalDocument(*this, LegalDocument::Privacy); }
void RegistrationViewController::actionLicense() { openLegalDocument(*this, LegalDocument::License); }

void RegistrationViewController::tosClicked(host::uikit::Button*) {
  // actionSignIn tests this flag, not the picture on the button.
  tosOn = !tosOn;
  showBox(m_BtnTOS.get(), tosOn, *this);
}

void RegistrationViewController::optInClicked(host::uikit::Button*) {
  // Any tap counts as a choice, even two that return the box to where it was. From then on
  // getIPLocationDone leaves the box alone.
  mOptInHasBeenClicked = true;
  optInOn = !optInOn;
  showBox(m_BtnOptIn.get(), optInOn, *this);
}

bool RegistrationViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                                            host::uikit::WebViewNavigationType) {
  // A link marked as a legal document opens in the form's own viewer, and returning false keeps
  // the web view on the terms line. Other addresses load normally.
  const std::optional<LegalDocument> document = LegalDocumentOfLink(url);
  if (!document) return true;
  openLegalDocument(*this, *document);
  return false;
}

std::string RegistrationViewController::termsLineHTML(const std::string& text) { return ConvertTermsMarkup(text); }

void RegistrationViewController::loadTermsLine() {
  if (!m_TOSWebView) return;
  const std::string html = termsLineHTML(KORVA_Text(KorvaText::KORVA_LOGIN_TOS_AGREE_LABEL_STR));
  QRLNLog("TOS String: " + html);
  m_TOSWebView->loadHTMLString(html);
  // The delegate brings link taps to shouldStartLoadWithRequest. It needs the form to be owned by
  // a shared_ptr; otherwise the lock gives null and no delegate is set.
  m_TOSWebView->setDelegate(std::dynamic_pointer_cast<RegistrationViewController>(weak_from_this().lock()));
  m_TOSWebView->scrollView().setScrollEnabled(false);
  m_TOSWebView->scrollView().bounces = false;
  m_TOSWebView->setBackgroundColor(0x00000000);
}

void RegistrationViewController::setUpDefaultOptIn() {
  const std::optional<std::string> country = QZMTX_KORVAData::getInstance().getRegistrationCountry();
  // A country of one character or less counts as unknown and is asked for by IP address, to be
  // applied later in getIPLocationDone. A value such as "US" is applied at once.
  if (!country || country->size() <= 1)
    GetIPLocationForListener(kListenerId);
  else
    applyDefaultOptInCountry(*country);
}

void RegistrationViewController::applyDefaultOptInCountry(const std::string& countryCode) {
  // Leaves mOptInHasBeenClicked alone, so a default never passes for the player's choice.
  optInOn = isDefaultOptInCountry(countryCode);
  showBox(m_BtnOptIn.get(), optInOn, *this);
}

void RegistrationViewController::getIPLocationDone(int, const nlohmann::json& data) {
  // The player's own choice stands over the country's default.
  if (mOptInHasBeenClicked) return;
  // An answer that is not a string leaves the box as it was.
  if (data.is_string()) applyDefaultOptInCountry(data.get<std::string>());
}

void RegistrationViewController::displayHTMLModalView(const std::string& html) {
  // One panel at a time: the earlier viewer's panel leaves with it.
  if (webViewController) {
    if (const auto& earlier = webViewController->view()) earlier->removeFromSuperview();
    webViewController.reset();
  }
  // The member keeps the viewer alive while its panel is on screen; the next call replaces it.
  webViewController = HTMLDocumentViewController::fromNib();
  const std::shared_ptr<host::uikit::View>& panel = webViewController->view();
  const std::shared_ptr<host::uikit::View>& formView = view();
  if (!panel || !formView) return;

  const int mode = layoutMode();
  host::uikit::View* superview = formView->superview();
  // Modes 1 and 2 place the panel within the form's superview, and mode 3 does so only in
  // landscape. Other cases go one level higher, to the superview's own superview, if there is one.
  const bool besideForm = mode == 1 || mode == 2 || (mode == 3 && KORVA_UniversalUtilities::isLandscape());
  if (besideForm && superview) {
    host::uikit::Rect frame = panel->frame();
    // The panel joins the form's superview, so it is shifted by the form's x: a panel at 10 with
    // the form at 300 lands at 310. Its height becomes the superview's.
    frame.x += formView->frame().x;
    frame.height = superview->frame().height;
    panel->setFrame(frame);
    superview->addSubview(panel);
  } else if (superview && superview->superview()) {
    superview->superview()->addSubview(panel);
    // The full-height panel covers a screen taller than its nib too.
    korvanib::growToSuperviewBottom(*panel);
  } else {
    // A form shown on its own (no overlay around it) carries the panel itself.
    (superview ? superview : formView.get())->addSubview(panel);
  }
  webViewController->displayHTML(html);
}

void RegistrationViewController::parseTOSVersion(const std::string& version) {
  const TermsVersionParts parts = SplitTermsVersion(version);
  // The whole string is kept because the registration request sends it unchanged. "webterms/US/en"
  // also gives country "US" and language "en".
  m_TOSVersion = version;
  m_TOSCountry = parts.country;
  m_TOSLanguage = parts.language;
}

void RegistrationViewController::getDocumentDone(int requestId, const nlohmann::json& data) {
  QRLNLog("GetDocumentDone, resultCode(" + host::describeKey(data, "resultCode") + ")");
  const std::string version = host::stringForKey(data, "version");
  const std::optional<std::string> content =
      data.is_object() && data.contains("content") && data["content"].is_string()
          ? std::optional<std::string>(data["content"].get<std::string>())
          : std::nullopt;
  // The version in the answer, not the request id, decides which document this is, so any
  // unrecognised kind is cached as the licence. Only terms update the version that registration
  // sends.
  const LegalDocument document = LegalDocumentOfVersion(version);
  if (document == LegalDocument::Terms) parseTOSVersion(version);
  // Missing content clears the slot, so the next tap fetches again.
  cachedDocument(*this, document) = content;

  // The silent fetch only fills the cache and opens no viewer. Resetting the id to -1 ends the
  // match, so later answers are treated as tapped requests.
  if (requestId == m_TOSSilentGetRequestId) {
    m_TOSSilentGetRequestId = -1;
    return;
  }
  if (rootControllerDelegate) rootControllerDelegate->dismissLoadingAlert();
  // Without content the viewer still opens, with an empty page.
  displayHTMLModalView(content.value_or(""));
}

void RegistrationViewController::getDocumentError(int /*requestId*/, const nlohmann::json& data) {
  const std::string code = host::describeKey(data, "errorCode");
  QRLNLog("GetDocumentError, resultCode(" + code + ")");
  // The silent fetch at load fails as loudly as a tapped one: without the terms the player
  // would register blind to them; the registration then goes out without a terms version.
  if (!rootControllerDelegate) return;
  rootControllerDelegate->dismissLoadingAlert();
  // The code was read as text for the log, and the alert needs it as a number. No cache slot is
  // touched on failure, so a document not yet cached is requested again on the next tap.
  rootControllerDelegate->showGenericNetworkAlertWithErrorCode(static_cast<int>(host::textToLongLong(code)));
}
