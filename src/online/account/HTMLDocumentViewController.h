#pragma once
// A full-height panel showing one HTML document held in memory (terms of use, privacy
// policy, licence) with a done button. Links to the web inside the document open in the
// system browser instead of the panel; the panel itself never loads an address. The owner
// adds the view above its own, hands over the text and keeps the viewer; done only takes
// the view off screen.
#include <memory>
#include <string>

#include "host/uikit/Button.h"
#include "host/uikit/View.h"
#include "host/uikit/WebView.h"

class HTMLDocumentViewController : public host::uikit::ViewController, public host::uikit::WebViewDelegate {
 public:
  static constexpr const char* kNibName = "HTMLDocumentViewController";
  // A viewer whose view comes from the nib "HTMLDocumentViewController".
  static std::shared_ptr<HTMLDocumentViewController> fromNib();
  // A new viewer from the nib in the place of the earlier one, whose panel leaves the
  // screen first: one panel at a time, and none outlives its viewer.
  static std::shared_ptr<HTMLDocumentViewController> replacing(std::shared_ptr<HTMLDocumentViewController>& earlier);
  // Takes the viewer's panel off screen and lets the viewer go (an owner that is freed).
  static void release(std::shared_ptr<HTMLDocumentViewController>& viewer);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Shows the HTML with no base address, over the panel's own background.
  void displayHTML(const std::string& html);
  // The done button: the view leaves its superview.
  void actionOk();
  void setUserInteractionEnabled(bool enabled);

  // Link policy: only a clicked http(s) link is refused, and goes to the system browser.
  bool shouldStartLoadWithRequest(host::uikit::WebView& webView, const std::string& url,
                                  host::uikit::WebViewNavigationType type) override;

  std::shared_ptr<host::uikit::WebView> m_wbvWebView;
  std::shared_ptr<host::uikit::Button> m_btnDone;
  bool m_isVisible = false;
};
