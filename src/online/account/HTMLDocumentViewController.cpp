/*
 * Builds the document panel, fills it with HTML and decides what a tapped link does. A viewer is
 * made by fromNib or replacing, which load the view at once; loading registers the nib on first
 * use, binds the page and the done button, and then makes the viewer the page's delegate.
 * displayHTML hands the text to the page, and clicks come back through shouldStartLoadWithRequest.
 * m_isVisible follows the panel through loading, appearing, done and release.
 */
#include "online/account/HTMLDocumentViewController.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/uikit/Nib.h"
#include "host/uikit/SystemOpener.h"

using host::uikit::Rect;

namespace {

// Gives the part before the first colon in lower case, so "HTTPS:" and "https:" compare alike.
// Without a colon the result is empty, which the link policy takes for a link inside the document.
// The unsigned char parameter matters: tolower is undefined for negative char values.
std::string lowerScheme(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

// The panel: a dark bar with the done button over the page, on a light background that
// shows through the page.
host::uikit::NibViews documentNib(host::uikit::ViewController* owner) {
  using namespace korvanib;
  auto panel = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 480});
  panel->setName("HTMLDocumentPanel");
  panel->setBackgroundColor(0xFFF4F1EA);
  auto bar = add(panel, std::make_shared<host::uikit::View>(Rect{0, 0, 320, 44}));
  bar->setBackgroundColor(0xFF2E3A46);
  auto done = add(panel, button({244, 7, 68, 30}, "Helvetica-Bold", 13, 0xFFFFFFFF, "btn_orange_small.png"));
  // Starts where the bar ends: 44 + 436 = 480, the panel's full height.
  auto page = add(panel, std::make_shared<host::uikit::WebView>(Rect{0, 44, 320, 436}));
  if (auto* viewer = dynamic_cast<HTMLDocumentViewController*>(owner)) {
    viewer->setView(panel);
    viewer->m_wbvWebView = page;
    viewer->m_btnDone = done;
    done->setAction(ownerAction(viewer, [](HTMLDocumentViewController& v) { v.actionOk(); }));
  }
  return {panel};
}

}  // namespace

std::shared_ptr<HTMLDocumentViewController> HTMLDocumentViewController::fromNib() {
  auto viewer = std::make_shared<HTMLDocumentViewController>();
  // Loading has to wait until make_shared has returned, because viewDidLoad calls
  // shared_from_this, which needs an object already owned by a shared_ptr.
  viewer->loadViewIfNeeded();
  return viewer;
}

std::shared_ptr<HTMLDocumentViewController> HTMLDocumentViewController::replacing(
    std::shared_ptr<HTMLDocumentViewController>& earlier) {
  release(earlier);
  earlier = fromNib();
  return earlier;
}

// Does nothing for an empty pointer. The reset drops this one reference only, so the flag is
// cleared first for anyone else still holding the viewer.
void HTMLDocumentViewController::release(std::shared_ptr<HTMLDocumentViewController>& viewer) {
  if (!viewer) return;
  if (viewer->view()) viewer->view()->removeFromSuperview();
  viewer->m_isVisible = false;
  viewer.reset();
}

void HTMLDocumentViewController::loadView() {
  static std::once_flag once;
  std::call_once(once, [] { host::uikit::registerNib(kNibName, documentNib); });
  host::uikit::loadNibNamed(kNibName, this);
  // Guarantees a view even if the nib gave none; the page and button then stay null, hence the
  // null checks elsewhere.
  if (!view()) setView(std::make_shared<host::uikit::View>(Rect{0, 0, 320, 480}));
}

void HTMLDocumentViewController::viewDidLoad() {
  if (m_wbvWebView) {
    // The aliasing constructor pairs the viewer's ownership with a pointer to its delegate base,
    // so no second reference count is created for the same object.
    m_wbvWebView->setDelegate(std::shared_ptr<host::uikit::WebViewDelegate>(shared_from_this(), this));
    // The documents are held in memory: an address the page asks for is never fetched.
    m_wbvWebView->loadsAddresses = false;
  }
  if (m_btnDone) m_btnDone->setTitle(KORVA_Text(KorvaText::KORVA_GMAIL_DONE_STR));
  m_isVisible = true;
}

void HTMLDocumentViewController::viewWillAppear(bool) { m_isVisible = true; }
void HTMLDocumentViewController::viewWillDisappear(bool) { m_isVisible = false; }

void HTMLDocumentViewController::displayHTML(const std::string& html) {
  // The page exists only once the view is loaded, so text handed over early forces the load first.
  loadViewIfNeeded();
  if (!m_wbvWebView) return;
  m_wbvWebView->loadHTMLString(html);
  m_wbvWebView->setBackgroundColor(0);  // not opaque: the panel shows through
}

// Leaves the viewer and its page alone, so the owner can add the same view again.
void HTMLDocumentViewController::actionOk() {
  if (view()) view()->removeFromSuperview();
  m_isVisible = false;
}

void HTMLDocumentViewController::setUserInteractionEnabled(bool enabled) {
  if (m_wbvWebView) m_wbvWebView->setUserInteractionEnabled(enabled);
}

bool HTMLDocumentViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                                            host::uikit::WebViewNavigationType type) {
  // Only clicks are judged; other loads go ahead. A clicked "HTTPS:" address gives "https", opens
  // outside and returns false, while "#part" has no scheme and returns true, so the page follows
  // it itself.
  if (type != host::uikit::WebViewNavigationType::LinkClicked) return true;
  const std::string scheme = lowerScheme(url);
  if (scheme != "http" && scheme != "https") return true;
  host::uikit::openURLInSystem(url);
  return false;
}
