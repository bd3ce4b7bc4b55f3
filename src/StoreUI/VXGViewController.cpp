/*
 * Runs the gallery's screen: a web view framed on a phone by a top bar and a category bar, on a
 * tablet only by a back button. Entry measures the screen, reads the connection type and then
 * either has the controller load a category or shows a local page with an alert. A page that
 * finishes loading online is rewritten and stored for offline use, while a failed one falls back
 * to the local page. The bars and the web view share one set of sizes, so calcViewFrames has to
 * run before they are built. Leaving drops the controller first, which makes late callbacks do
 * nothing.
 */
#include "StoreUI/VXGViewController.h"

#include <algorithm>
#include <cmath>

#include "App/ServiceFunctions.h"
#include "StoreUI/VXGController.h"
#include "StoreUI/VXGPage.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Png.h"
#include "host/graphics2d/TextLayout.h"
#include "host/net/UrlConnection.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/Application.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/SystemOpener.h"

using host::uikit::Point;
using host::uikit::Rect;

namespace {
constexpr double kVXGHalfPi = 1.57079632679489661923;

std::shared_ptr<host::uikit::ImageView> vxgImageView(const std::string& name, Rect frame, const char* viewName) {
  auto view = std::make_shared<host::uikit::ImageView>(host::cg::loadNamedImage(name), frame);
  view->setName(viewName);
  return view;
}

// Where a local page's references resolve: a file address of the folder.
std::string vxgFileBase(const std::string& folder) {
  // The closing slash matters: without it, "images/x" would resolve beside the folder instead of
  // inside it.
  std::string base = "file://" + folder;
  if (base.back() != '/') base += '/';
  return base;
}

// No controller counts as a phone, so code behind a positive answer may use the pointer without a
// further check.
bool vxgIsTablet(const VXGController* c) { return c && c->mClientType == 1; }
}  // namespace

const std::array<VXGCategory, 5> kVXGCategories = {{
    {"you", "CatYouStr", "you_lo.png", "you_hi.png"},
    {"new", "CatNewStr", "vxg_new_lo.png", "vxg_new_hi.png"},
    {"hot", "CatHotstr", "hot_lo.png", "hot_hi.png"},
    {"all", "CatAllStr", "all_lo.png", "all_hi.png"},
    {"soon", "CatSoonStr", "soon_lo.png", "soon_hi.png"},
}};

VXGLayout& VXGLayoutValues() {
  // One instance serves the whole gallery. Callers get a reference, so a size written by one view
  // is what the others read next.
  static VXGLayout layout;
  return layout;
}

// ---------------------------------------------------------------------------------------
// Top bar.

void VXGNavBar::initNavBar(VXGController& c) {
  setName("VXGNavBar");
  const double width = frame().width;
  addSubview(vxgImageView("topbar.png", {0, 0, width, 44}, "VXGTopBar"));
  auto back = std::make_shared<host::uikit::Button>(Rect{5, 6, 32, 32});
  back->setName("VXGBack");
  back->setBackgroundImage(host::cg::loadNamedImage("back_lo.png"), host::uikit::ControlState::Normal);
  back->setBackgroundImage(host::cg::loadNamedImage("back_hi.png"), host::uikit::ControlState::Highlighted);
  // The screen owns this bar and, through it, the button. A strong pointer in the action would
  // close a cycle and keep the screen alive.
  std::weak_ptr<VXGViewController> screen = c.vxgView;
  back->setAction([screen] {
    if (auto s = screen.lock()) s->backAction();
  });
  addSubview(back);
  // For a width of 320 the logo starts at 141 and ends at 179; the second label then runs from 184
  // to 315.
  double logoX = (width - 38) / 2;
  logo = vxgImageView("qzlogo_vxg.png", {logoX, 12, 38, 20}, "VXGLogo");
  const std::string more = c.getString("MoreStr").value_or(""), games = c.getString("GamesStr").value_or("");
  auto label = [](Rect frame, std::string text, host::cg::TextAlignment align) {
    auto l = std::make_shared<host::uikit::Label>(frame, std::move(text));
    l->setFont("DejaVu Sans", 16, true);
    l->setTextColor(0xFFFFFFFF);
    l->setTextAlignment(align);
    return l;
  };
  const Rect second{logoX + 38 + 5, 14, width - 5 - (logoX + 38 + 5), 20};
  if (c.mLangCode == "fr" || c.mLangCode == "it" || c.mLangCode == "es") {
    // One label "More Games " centred, the logo just right of it.
    const std::string text = more + " " + games + " ";
    host::cg::TextStyle style;
    style.size = 16;
    style.bold = true;
    // The text is capped at the width right of the logo's usual place. On a 320 bar, a text 100
    // wide starts at 110 and the logo follows at 210.
    const double w = std::min(second.width, host::cg::measureText(text, style, second.width).width);
    const double x = (width - w) / 2;
    firstLabel = label({x, 14, w, 20}, text, host::cg::TextAlignment::Center);
    logo->setFrame({x + w, 12, 38, 20});
  } else {
    firstLabel = label({42, 14, logoX - 5 - 42, 20}, more, host::cg::TextAlignment::Right);
    Rect s = second;
    // The label moves 5 left and grows by 5, so it begins at the logo's edge while its right end
    // stays put.
    if (c.mLangCode == "de") {
      s.x -= 5;
      s.width += 5;
    }
    secondLabel = label(s, games, host::cg::TextAlignment::Left);
  }
  firstLabel->setName("VXGMore");
  addSubview(firstLabel);
  // The single-label languages leave this one empty.
  if (secondLabel) {
    secondLabel->setName("VXGGames");
    addSubview(secondLabel);
  }
  addSubview(logo);
}

// ---------------------------------------------------------------------------------------
// Category bar.

void VXGCatButton::initWithTitle(const std::string& key, const std::string& displayStr, bool depressed) {
  // The key is kept, not the displayed text, because setCategory finds its button by comparing
  // keys in every language.
  m_Title = key;
  m_bButPressed = depressed;
  myTitleLabel = std::make_shared<host::uikit::Label>(Rect{}, displayStr);
  myTitleLabel->setFont("DejaVu Sans", 11, false);
  myTitleLabel->setTextColor(0xFFFFFFFF);
  myTitleLabel->setTextAlignment(host::cg::TextAlignment::Center);
  myTitleLabel->setLineBreakMode(host::cg::LineBreakMode::TruncateTail);
  myTitleLabel->setNumberOfLines(2);
  myTitleLabel->setName("VXGCat_" + key);
}

void VXGCatButton::renderAtPoint(Point p, host::uikit::View& parent) {
  const VXGLayout& l = VXGLayoutValues();
  const auto& image = m_bButPressed ? m_SelImg : m_RegImg;
  Rect f{p.x, p.y, l.catButtonWidth - 2, l.catButtonHeight - 2};
  // The picture keeps its own size and is centred, 2 points low. In a button of 64 by 47, a
  // picture of 30 by 30 sits 17 from the left and 10 from the top. Without a picture the frame
  // stays slightly smaller than the button.
  if (image)
    f = {p.x + std::floor((l.catButtonWidth - image->width()) / 2),
         p.y + std::floor((l.catButtonHeight - image->height()) / 2) + 2, double(image->width()),
         double(image->height())};
  // Each call adds a new view, so the bar has to remove the earlier ones before it renders again.
  myImgView = std::make_shared<host::uikit::ImageView>(image, f);
  myImgView->setName(m_bButPressed ? "VXGCatPressed_" + m_Title : "VXGCatImage_" + m_Title);
  parent.addSubview(myImgView);
  if (myTitleLabel) {
    myTitleLabel->setFrame({p.x, l.catButtonHeight - 25, l.catButtonWidth, 26});
    parent.addSubview(myTitleLabel);
  }
}

void VXGCatBar::initCatBar(Rect f, VXGController* controller) {
  setName("VXGCatBar");
  setFrame(f);
  parentController = controller;
  VXGLayout& l = VXGLayoutValues();
  // The gallery's width must be known by now: 320 gives five buttons of 64.
  l.catButtonWidth = l.galleryWidth / 5;
  l.catButtonHeight = 47;
  background = vxgImageView("bottombar_vxg.png", {0, 0, l.galleryWidth, 50}, "VXGCatBackground");
  for (size_t i = 0; i < kVXGCategories.size(); ++i) {
    const VXGCategory& cat = kVXGCategories[i];
    VXGCatButton& b = buttons[i];
    b.initWithTitle(cat.key, controller ? controller->getString(cat.textKey).value_or("") : "", i == 0);
    b.m_RegImg = host::cg::loadNamedImage(cat.normalImage);
    b.m_SelImg = host::cg::loadNamedImage(cat.selectedImage);
  }
  // This has to name the same category as the button created pressed at index 0; otherwise the
  // highlight and the loaded page would differ.
  m_CurrCat = "you";
}

void VXGCatBar::unselectAll() {
  for (auto& b : buttons) b.setButtonPressed(false);
}

void VXGCatBar::removeAllViews() {
  // The loop runs over a copy because each removal changes the bar's own list.
  auto views = subviews();
  for (const auto& v : views) v->removeFromSuperview();
}

// Rebuilds the bar from nothing, background first so that the buttons lie over it. The point
// passed in is not used.
void VXGCatBar::renderAtPoint(Point) {
  if (background) background->setFrame({0, 0, VXGLayoutValues().galleryWidth, 50});
  removeAllViews();
  if (background) addSubview(background);
  for (size_t i = 0; i < buttons.size(); ++i)
    buttons[i].renderAtPoint({double(i) * VXGLayoutValues().catButtonWidth, 0}, *this);
}

void VXGCatBar::touchEnded(Point p, bool) { receiveTouchPoint(p); }

void VXGCatBar::receiveTouchPoint(Point p) {
  const float w = VXGLayoutValues().catButtonWidth;
  // With buttons 64 wide, a touch at 130 gives 2.03 and so index 2, "hot". A negative x needs its
  // own test, since -10 / 64 would truncate to 0 and select the first button. The width test
  // avoids dividing by zero.
  const int index = w > 0 && p.x >= 0 ? static_cast<int>(p.x / w) : -1;
  // A touch on the right edge, 320 / 64, gives 5 and is dropped here.
  if (index >= 0 && index < static_cast<int>(kVXGCategories.size())) {
    const std::string key = kVXGCategories[index].key;
    // Tapping the category already shown neither logs nor reloads anything.
    if (key != m_CurrCat) {
      if (parentController) parentController->logServer(30005, 13, key, 4, parentController->mContext);
      // setCategory only presses a button and does not release the old one, so all are released
      // first.
      unselectAll();
      m_CurrCat = key;
      setCategory(key);
    }
  }
  // Drawn last, when the pressed flags are settled, since they choose each button's picture.
  renderAtPoint({0, 0});
}

void VXGCatBar::setCategory(const std::string& key) {
  if (parentController) parentController->loadWeb(key);
  for (auto& b : buttons)
    if (b.m_Title == key) b.setButtonPressed(true);
}

// ---------------------------------------------------------------------------------------
// The screen.

VXGViewController::VXGViewController() {
  // loadView: a plain view the size of the main screen.
  auto root = std::make_shared<host::uikit::View>(host::uikit::mainScreenBounds());
  root->setName("VXGView");
  root->setBackgroundColor(0xFFFFFFFF);
  setView(root);
}

// The screen may go while the run loop releases work it held: nothing here asks the loop
// (the open timer holds the screen weakly and finds it gone).
VXGViewController::~VXGViewController() {
  // The alert was given a plain pointer to this screen, which would dangle if the alert outlived
  // it.
  if (alert) alert->setDelegate(nullptr);
}

// The pointer does not keep the controller alive, as the locked owner ends with this statement. It
// is null once the controller is gone or backAction has let go of it, so callbacks test it before
// use.
VXGController* VXGViewController::controller() const { return vxgController_.lock().get(); }

// Can run again on a screen already used: flags and bars of the earlier visit go first. The
// controller passed in must not be null.
void VXGViewController::initVXGView(const std::shared_ptr<VXGController>& c) {
  mustGoBack = false;
  if (navBar) navBar->removeFromSuperview();
  if (catBar) catBar->removeFromSuperview();
  // calcViewFrames rebuilds any bar it finds, so both are cleared and the call below only sets
  // sizes.
  navBar.reset();
  catBar.reset();
  // Stored before the sizes are worked out, because calcViewFrames asks it whether this is a
  // tablet.
  vxgController_ = c;
  auto* app = host::uikit::Application::shared();
  // A phone shows the gallery upright only.
  if (!vxgIsTablet(c.get()) && app) app->setStatusBarOrientation(1, false);
  calcViewFrames(app ? app->statusBarOrientation() : 1);
  const bool tablet = vxgIsTablet(c.get());
  if (!tablet) {
    navBar = std::make_shared<VXGNavBar>(Rect{0, 0, VXGLayoutValues().galleryWidth, 44});
    navBar->initNavBar(*c);
    view()->addSubview(navBar);
  }
  c->mTargetURL.reset();
  // A bundle setting can force the offline path whatever the network says.
  if (host::boolValue(host::infoPlistValue("WiFiOffHack")))
    connectionType = "N";
  else
    connectionType = c->getNetworkConnectionType();
  if (connectionType != "N") {
    showingLocalData = false;
    if (!tablet) {
      const VXGLayout& l = VXGLayoutValues();
      catBar = std::make_shared<VXGCatBar>(Rect{0, l.galleryHeight - 50, l.galleryWidth, 50});
      catBar->initCatBar({0, l.galleryHeight - 50, l.galleryWidth, 50}, c.get());
      view()->addSubview(catBar);
      catBar->renderAtPoint({0, 0});
      // The bar comes first because its current category decides which page is loaded.
      c->loadWeb(catBar->m_CurrCat);
    } else {
      c->loadWeb("");
    }
  } else {
    showAlert("", c->getString("AlertMsgStr").value_or(""));
    loadLocalPage();
  }
  showBackButton();
  // Load callbacks and the delayed browser opening are ignored while this is set, so entering
  // again has to clear it.
  c->exitedVXG = false;
  webLoadingStarted = false;
}

void VXGViewController::calcViewFrames(int orientation) {
  const Rect bounds = host::uikit::mainScreenBounds();
  // Taking the smaller side as the width makes the result independent of which way round the
  // screen reports its bounds.
  const double w = std::min(bounds.width, bounds.height), h = std::max(bounds.width, bounds.height);
  VXGController* c = controller();
  const bool tablet = vxgIsTablet(c);
  VXGLayout& l = VXGLayoutValues();
  if (tablet && (orientation == 3 || orientation == 4)) {
    landscapeMode = true;
    l.galleryWidth = static_cast<float>(h);
    l.galleryHeight = static_cast<float>(w);
  } else {
    landscapeMode = false;
    l.galleryWidth = static_cast<float>(w);
    l.galleryHeight = static_cast<float>(h);
  }
  l.webX = 0;
  if (tablet) {
    l.webY = 0;
    l.webWidth = l.galleryWidth;
    l.webHeight = l.galleryHeight;
  } else {
    l.webY = 45;
    l.webWidth = l.galleryWidth;
    // On a 320 by 480 phone the page starts at 45 and is 480 - 96 = 384 high. It ends at 429, just
    // above the category bar at 430.
    l.webHeight = l.galleryHeight - 44 - 50 - 2;
    // Offline there is no category bar, so its 50 points go to the page: 384 becomes 434.
    if (connectionType == "N") l.webHeight += 50;
  }
  // Counts quarter turns for placeInWindow. A phone held at orientation 2 is turned by two but
  // keeps its upright sizes.
  turns_ = orientation == 3 ? 1 : orientation == 2 ? 2 : orientation == 4 ? 3 : 0;
  placeInWindow();
  // The bar places its parts once, from its width at that moment, so a new width needs a new bar
  // rather than a new frame.
  if (navBar && c) {
    navBar->removeFromSuperview();
    navBar = std::make_shared<VXGNavBar>(Rect{0, 0, l.galleryWidth, 44});
    navBar->initNavBar(*c);
    view()->addSubview(navBar);
  }
  if (catBar) {
    catBar->removeFromSuperview();
    catBar = std::make_shared<VXGCatBar>(Rect{0, l.galleryHeight - 50, l.galleryWidth, 50});
    catBar->initCatBar({0, l.galleryHeight - 50, l.galleryWidth, 50}, c);
    view()->addSubview(catBar);
    catBar->renderAtPoint({0, 0});
  }
  if (mWebView) mWebView->setFrame({l.webX, l.webY, l.webWidth, l.webHeight});
}

void VXGViewController::placeInWindow() {
  // The screen's view takes the gallery's size, turned with the interface.
  const Rect bounds = host::uikit::mainScreenBounds();
  const VXGLayout& l = VXGLayoutValues();
  // The size is that of the gallery before turning. A 1024 by 768 gallery centred on a 768 by 1024
  // screen covers it exactly after one quarter turn.
  view()->setFrame({0, 0, l.galleryWidth, l.galleryHeight});
  view()->setCenter({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2});
  view()->setRotation(turns_ * kVXGHalfPi);
}

bool VXGViewController::shouldAutorotate() const {
  if (vxgIsTablet(controller())) return true;
  // A phone follows the bundle's list: one of the two upright names is enough, and a missing or
  // malformed list means no rotation.
  const nlohmann::json list = host::infoPlistValue("UISupportedInterfaceOrientations");
  if (!list.is_array()) return false;
  for (const auto& o : list)
    if (o == "UIInterfaceOrientationPortrait" || o == "UIInterfaceOrientationPortraitUpsideDown") return true;
  return false;
}

uint32_t VXGViewController::supportedInterfaceOrientations() const {
  // Each orientation number is a bit position. 30 is 2 + 4 + 8 + 16, orientations 1 to 4; 6 is 2 +
  // 4, orientations 1 and 2, matching the test below.
  return vxgIsTablet(controller()) ? 30u : 6u;
}

bool VXGViewController::shouldAutorotateToInterfaceOrientation(long orientation) {
  return vxgIsTablet(controller()) || orientation == 1 || orientation == 2;
}

void VXGViewController::willRotateToInterfaceOrientation(long orientation, double /*duration*/) {
  // The frames change before the script runs, so the page's handler meets the new size.
  calcViewFrames(static_cast<int>(orientation));
  if (!mWebView) return;
  const char* angle = orientation == 2 ? "180" : orientation == 3 ? "90" : orientation == 4 ? "-90" : "0";
  // The page's orientation property is redefined to return the new angle, and its change handler
  // is then called by hand to make it read that value.
  mWebView->stringByEvaluatingJavaScriptFromString(std::string("window.__defineGetter__('orientation',function(){return ") +
                                                   angle + ";});window.onorientationchange();");
}

// Each page gets a new web view; the old one is stopped and taken off the screen first. The view
// is not added here: the callers do that, so that they decide what lies on top.
void VXGViewController::makeWebView() {
  if (mWebView) {
    mWebView->stopLoading();
    mWebView->removeFromSuperview();
  }
  const VXGLayout& l = VXGLayoutValues();
  mWebView = std::make_shared<host::uikit::WebView>(Rect{l.webX, l.webY, l.webWidth, l.webHeight});
  mWebView->setName("VXGWebView");
  // The page paints itself white in a browser; this web view draws no page background.
  mWebView->setBackgroundColor(0xFFFFFFFF);
  // Needs a screen already held by a shared pointer, so this cannot run from the constructor.
  mWebView->setDelegate(std::dynamic_pointer_cast<host::uikit::WebViewDelegate>(shared_from_this()));
  // Local pages show their saved pictures (file addresses); remote pictures are not drawn.
  mWebView->setImageLookup([](const std::string& src) -> std::shared_ptr<host::cg::Image> {
    if (src.rfind("file://", 0) != 0) return nullptr;
    return host::cg::loadImageFile(src.substr(7));
  });
  // Links of every scheme reach the delegate, which decides.
  mWebView->allowedSchemes = {"http", "https", "about", "file"};
}

void VXGViewController::displayWebView(const std::string& address) {
  makeWebView();
  mWebView->loadRequest(address);
  view()->addSubview(mWebView);
  if (indicator) indicator->removeFromSuperview();
  const VXGLayout& l = VXGLayoutValues();
  // Finds the corner of a 60 by 60 box centred on the page; 30 is added later to get its middle. A
  // page of 320 by 384 at y 45 gives the corner 130, 207 and the middle 160, 237.
  double x = l.webX + (l.webWidth - 60) / 2, y = l.webY + (l.webHeight - 60) / 2;
  if (landscapeMode) {
    x = l.webX + (l.webHeight - 60) / 2;
    y = l.webY + (l.webWidth - 60) / 2;
  }
  indicator = std::make_shared<host::uikit::ActivityIndicator>(Point{x + 30, y + 30}, true);
  indicator->setName("VXGIndicator");
  // Added after the web view so that it shows above the loading page.
  view()->addSubview(indicator);
  indicator->startAnimating();
  showBackButton();
}

void VXGViewController::displayWebViewFromData(const std::string& html, const std::string& basePath) {
  makeWebView();
  // The folder decides where "images/<name>" is looked up: Caches for the saved page, the bundle
  // for the supplied one.
  mWebView->loadHTMLString(html, vxgFileBase(basePath));
  view()->addSubview(mWebView);
  showBackButton();
}

// Called after each new web view, which would otherwise cover the button. A phone has its back
// button in the top bar and returns at once, as does a screen without a controller.
void VXGViewController::showBackButton() {
  if (!vxgIsTablet(controller())) return;
  if (backBt) backBt->removeFromSuperview();
  backBt.reset();
  // The button's pictures carry its word: the language's table names them.
  VXGController* c = controller();
  auto normal = host::cg::loadNamedImage(c->getString("BackPadImg").value_or("back_lo_ipad.png"));
  // The button takes its size from the picture, so without one there is no button.
  if (!normal) return;
  backBt = std::make_shared<host::uikit::Button>(Rect{5, 30, double(normal->width()), double(normal->height())});
  backBt->setName("VXGBackPad");
  backBt->setBackgroundImage(normal, host::uikit::ControlState::Normal);
  backBt->setBackgroundImage(host::cg::loadNamedImage(c->getString("BackPadHiImg").value_or("back_hi_ipad.png")),
                             host::uikit::ControlState::Highlighted);
  std::weak_ptr<host::uikit::ViewController> self = weak_from_this();
  backBt->setAction([self] {
    if (auto s = std::static_pointer_cast<VXGViewController>(self.lock())) s->backAction();
  });
  view()->addSubview(backBt);
}

void VXGViewController::backAction() {
  VXGController* c = controller();
  // Leaving is refused while a link waits to open or an alert is up. Code that wants to leave from
  // an alert has to clear alertPresent first.
  if (c && (c->openingBrowser || c->alertPresent)) return;
  // Closing the gallery may drop the last outside owner of this screen, so it holds itself until
  // the method returns.
  std::shared_ptr<host::uikit::ViewController> keep = shared_from_this();
  if (indicator) indicator->stopAnimating();
  if (mWebView) {
    mWebView->stopLoading();
    mWebView->removeFromSuperview();
    mWebView.reset();
  }
  auto views = view()->subviews();
  for (const auto& v : views) v->removeFromSuperview();
  // From here on controller() is null, and callbacks that still arrive while the gallery closes
  // find nothing to act on.
  vxgController_.reset();
  VXGExit();
}

void VXGViewController::loadLocalPage() {
  // Tells downloadPage that the page on show is a local one, which must not be stored as a new
  // offline copy.
  showingLocalData = true;
  VXGController* c = controller();
  if (!vxgIsTablet(c)) VXGLayoutValues().webHeight += 50;
  const auto& cached = VXGCachedPage();
  // The saved page comes first, then the page the text table names in the bundle. An empty file
  // counts as missing in both cases.
  if (cached && !cached->empty()) {
    displayWebViewFromData(*cached, host::cachesDirectory());
    return;
  }
  const std::string name = c ? c->getString("StaticPage").value_or("") : "";
  const auto page = name.empty() ? std::nullopt : host::readWholeFile(host::joinPath(host::bundleDirectory(), name));
  if (page && !page->empty())
    displayWebViewFromData(*page, host::bundleDirectory());
  else
    mustGoBack = true;  // dismissing the pending alert leaves the gallery
}

void VXGViewController::webViewDidStartLoad(host::uikit::WebView&) { webLoadingStarted = true; }

void VXGViewController::webViewDidFinishLoad(host::uikit::WebView&) {
  VXGController* c = controller();
  // A load may finish after the gallery was left, and its page is then not stored.
  if (!c || c->exitedVXG) return;
  if (indicator) indicator->stopAnimating();
  downloadPage();
}

void VXGViewController::didFailLoadWithError(host::uikit::WebView&, const std::string& error) {
  VXGController* c = controller();
  // Without this, a failure reported after leaving would raise an alert outside the gallery.
  if (!c || c->exitedVXG) return;
  ZLOG_WARN("gallery: the page failed: %s", error.c_str());
  if (indicator) indicator->stopAnimating();
  showAlert("", c->getString("ServerErrMsg").value_or(""));
  loadLocalPage();
  c->refreshView();
}

void VXGViewController::downloadPage() {
  VXGController* c = controller();
  if (!c || connectionType == "N" || showingLocalData || !mWebView) return;
  // Reads the document as it stands after its scripts ran, not the bytes the server sent.
  const std::string html = mWebView->stringByEvaluatingJavaScriptFromString("document.documentElement.outerHTML");
  // Turning the array into a string joins its entries with commas, the separator VXGRewritePage
  // splits at.
  const std::string sources = mWebView->stringByEvaluatingJavaScriptFromString(
      "var n = document.images.length; var names = [];for (var i = 0; i < n; i++) { "
      "names.push(document.images[i].src);} String(names);");
  const VXGRewrittenPage page = VXGRewritePage(html, sources);
  // An error page arrives as a successful load, so it is recognised by its text and then handled
  // like a failed one.
  if (page.serverError) {
    showAlert("", c->getString("ServerErrMsg").value_or(""));
    loadLocalPage();
    c->refreshView();
    return;
  }
  // The images are fetched in the background, so the page stored next may name files that do not
  // exist yet.
  for (const VXGPageImage& image : page.images) VXGSaveImage(image.address, image.name);
  VXGSetCachedPage(page.html);
}

void VXGViewController::saveCachedPage() { VXGSaveCachedPage(false); }

bool VXGViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                                   host::uikit::WebViewNavigationType type) {
  using Nav = host::uikit::WebViewNavigationType;
  VXGController* c = controller();
  // Loads not started by a tap always go on. Their fragment is only reported, and only when it
  // reads as a number of at least 1.
  if (type == Nav::Other) {
    const std::string fragment = VXGUrlFragment(url);
    const long long value = host::textToLongLong(fragment);
    if (c && value >= 1) c->logServer(30004, 12, fragment, 13, vxgIsTablet(c) ? "" : catBar ? catBar->m_CurrCat : "");
    return true;
  }
  if (type != Nav::LinkClicked) return true;
  // The page's own back link is handled before the controller is needed, and is not loaded as an
  // address.
  if (url.find("back()") != std::string::npos) {
    VXGExit();
    return false;
  }
  if (!c) return false;
  VXGLink link = VXGParseLinkQuery(VXGUrlQuery(url));
  // On a phone the category bar is the authority, and a "cat" in the link is overridden.
  if (!vxgIsTablet(c)) link.category = catBar ? catBar->m_CurrCat : std::string();
  // One report per tap: a link marked both featured and sidebar counts as featured only.
  if (link.featured)
    c->logServer(30017, 12, link.productId, 13, link.category);
  else if (link.sidebar >= 1)
    c->logServer(30018, 12, link.productId, 15, std::to_string(link.sidebar));
  else
    c->logServer(30002, 12, link.productId, 13, link.category);
  // Has to follow the logging above for this tap to be part of the flush.
  FlushTrackingEventsForListener(kVXGListenerId);
  if (connectionType != "N") {
    if (!VXGMayOpenExternally(url)) {
      // Only web addresses leave the gallery: a script or file address is dropped.
      ZLOG_WARN("gallery: a link of another scheme is not opened: %s", host::net::loggableUrl(url).c_str());
      return false;
    }
    // Kept on the controller for openTargetURL, which reads it when the timer fires. A second tap
    // within the three seconds replaces the address and restarts the wait, so only the last link
    // opens.
    c->mTargetURL = url;
    if (indicator) indicator->startAnimating();
    // Blocks backAction until openTargetURL clears it.
    c->openingBrowser = true;
    if (openTimer_) host::RunLoop::main().cancelPerform(openTimer_);
    std::weak_ptr<host::uikit::ViewController> self = weak_from_this();
    openTimer_ = host::RunLoop::main().performAfterDelay(std::chrono::seconds(3), [self] {
      if (auto s = std::static_pointer_cast<VXGViewController>(self.lock())) {
        // The timer has fired, so its id is forgotten and a later tap does not try to cancel it.
        s->openTimer_ = 0;
        s->openTargetURL();
      }
    });
  } else {
    showAlert("", c->getString("AlertMsgStr").value_or(""));
  }
  // The gallery's web view does not follow a tapped link itself, whether or not the browser will
  // open it.
  return false;
}

void VXGViewController::openTargetURL() {
  if (indicator) indicator->stopAnimating();
  VXGController* c = controller();
  // The gallery may have been left during the wait, in which case nothing is opened.
  if (!c || c->exitedVXG || !c->mTargetURL) return;
  c->openingBrowser = false;
  const std::string url = *c->mTargetURL;
  // The address is copied and then cleared before opening, so another call finds none and opens
  // nothing.
  c->mTargetURL.reset();
  host::uikit::openURLInSystem(url);
}

void VXGViewController::showAlert(const std::string&, const std::string& message) {
  VXGController* c = controller();
  if (!c) return;
  if (!vxgIsTablet(c))
    if (auto* app = host::uikit::Application::shared()) app->setStatusBarOrientation(1, false);
  // The member keeps the alert alive while it is shown and lets the destructor detach it. The
  // title is always empty, whatever the caller passes.
  alert = std::make_shared<host::uikit::AlertView>("", message, this, c->getString("AlertButStr").value_or(""));
  alert->show();
}

void VXGViewController::didPresentAlertView(host::uikit::AlertView&) {
  if (VXGController* c = controller()) c->alertPresent = true;
}

void VXGViewController::alertViewClickedButtonAtIndex(host::uikit::AlertView&, int) {
  // Cleared before the call below, because backAction returns at once while an alert counts as
  // present.
  if (VXGController* c = controller()) c->alertPresent = false;
  alert.reset();
  // Set when neither a saved nor a bundled page was found: there is nothing to show behind the
  // alert.
  if (mustGoBack) backAction();
}
