#pragma once
// The gallery's screen: the page in a web view, its offline copy with saved images, taps
// on games reported and opened outside after the tracking flush, and the fallbacks when
// there is no network; on a phone the top bar and the five-category bar, on a tablet a
// full-screen page with a floating back button.
#include <array>
#include <memory>
#include <string>

#include "host/uikit/AlertView.h"
#include "host/uikit/View.h"
#include "host/uikit/WebView.h"

namespace host::uikit {
class ActivityIndicator;
class Button;
class Label;
}  // namespace host::uikit

class VXGController;

// The layout values of the process, written by the screen's layout and the category bar.
struct VXGLayout {
  float galleryWidth = 0, galleryHeight = 0;
  float webX = 0, webY = 0, webWidth = 0, webHeight = 0;
  float catButtonWidth = 0, catButtonHeight = 0;
};
VXGLayout& VXGLayoutValues();

struct VXGCategory {
  const char* key;
  const char* textKey;
  const char* normalImage;
  const char* selectedImage;
};
extern const std::array<VXGCategory, 5> kVXGCategories;

class VXGNavBar : public host::uikit::View {
 public:
  explicit VXGNavBar(host::uikit::Rect frame) : View(frame) {}
  void initNavBar(VXGController& controller);
  std::shared_ptr<host::uikit::Label> firstLabel, secondLabel;
  std::shared_ptr<host::uikit::View> logo;
};

class VXGCatButton {
 public:
  void initWithTitle(const std::string& key, const std::string& displayStr, bool depressed);
  void renderAtPoint(host::uikit::Point p, host::uikit::View& parent);
  void setButtonPressed(bool pressed) { m_bButPressed = pressed; }

  std::shared_ptr<host::cg::Image> m_RegImg, m_SelImg;
  std::string m_Title;
  bool m_bButPressed = false;
  std::shared_ptr<host::uikit::View> myImgView;
  std::shared_ptr<host::uikit::Label> myTitleLabel;
  int m_iBadges = 0;
};

class VXGCatBar : public host::uikit::View {
 public:
  explicit VXGCatBar(host::uikit::Rect frame) : View(frame) {}
  void initCatBar(host::uikit::Rect frame, VXGController* controller);
  void unselectAll();
  void removeAllViews();
  void receiveTouchPoint(host::uikit::Point p);
  void setCategory(const std::string& key);
  void renderAtPoint(host::uikit::Point p);
  bool takesTouches() const override { return true; }
  void touchEnded(host::uikit::Point p, bool inside) override;

  std::array<VXGCatButton, 5> buttons;  // in bar order
  std::shared_ptr<host::uikit::View> background;
  std::string m_CurrCat = "you";
  VXGController* parentController = nullptr;
};

class VXGViewController : public host::uikit::ViewController,
                          public host::uikit::WebViewDelegate,
                          public host::uikit::AlertViewDelegate {
 public:
  VXGViewController();
  ~VXGViewController() override;

  void initVXGView(const std::shared_ptr<VXGController>& controller);
  void calcViewFrames(int orientation);
  // Lays the view over the window at the gallery's size, turned with the interface (after
  // the window took it as its root).
  void placeInWindow();
  bool shouldAutorotate() const override;
  uint32_t supportedInterfaceOrientations() const override;
  // The window's turns (the gallery's screen is its root): a phone's page stands upright;
  // each turn lays the page out again and tells it its orientation.
  bool shouldAutorotateToInterfaceOrientation(long orientation) override;
  void willRotateToInterfaceOrientation(long orientation, double duration) override;
  void loadLocalPage();
  void showBackButton();
  void backAction();
  void downloadPage();
  void displayWebView(const std::string& address);
  void displayWebViewFromData(const std::string& html, const std::string& basePath);
  void openTargetURL();
  void showAlert(const std::string& title, const std::string& message);
  void saveCachedPage();

  // Web view delegate.
  bool shouldStartLoadWithRequest(host::uikit::WebView& view, const std::string& url,
                                  host::uikit::WebViewNavigationType type) override;
  void webViewDidStartLoad(host::uikit::WebView& view) override;
  void webViewDidFinishLoad(host::uikit::WebView& view) override;
  void didFailLoadWithError(host::uikit::WebView& view, const std::string& error) override;
  // Alert delegate.
  void alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) override;
  void didPresentAlertView(host::uikit::AlertView& alert) override;

  std::shared_ptr<host::uikit::WebView> mWebView;
  std::string connectionType;
  bool showingLocalData = false;
  bool webLoadingStarted = false;
  bool landscapeMode = false;
  std::shared_ptr<VXGCatBar> catBar;
  std::shared_ptr<VXGNavBar> navBar;
  std::shared_ptr<host::uikit::Button> backBt;
  std::shared_ptr<host::uikit::ActivityIndicator> indicator;
  bool mustGoBack = false;
  std::shared_ptr<host::uikit::AlertView> alert;
  VXGController* controller() const;

 private:
  void makeWebView();
  std::weak_ptr<VXGController> vxgController_;
  uint64_t openTimer_ = 0;
  int turns_ = 0;
};
