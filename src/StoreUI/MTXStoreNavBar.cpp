/*
 * Builds the strip across the top of the store screen and reacts to taps on it. Buttons are made
 * once in build and then moved in and out of the view tree, so the layout depends on the category
 * shown and on the help and browser flags. The store screen's tick calls update, which slides the
 * ticker left and asks updateTicker for the next message once the text has left. Button actions
 * look up the store screen afresh through the controller, and the screen in turn sets the flag
 * that tells the back button where to lead.
 */
#include "StoreUI/MTXStoreNavBar.h"

#include "App/CoreMain.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/StoreCatalogue.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXStoreViewController.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Png.h"
#include "host/graphics2d/TextLayout.h"

using host::uikit::Rect;

namespace {

MTXStoreViewController* NavScreen() {
  MTXStoreController* c = StoreController();
  return c ? c->storeView.get() : nullptr;
}

bool NavInMyStuff() { return StoreInfo() && StoreInfo()->m_CurrCat == "MyStuff"; }

void NavMoveX(host::uikit::View& view, double x) {
  Rect f = view.frame();
  f.x = x;
  view.setFrame(f);
}

}  // namespace

int& MTXStoreNavBar::tickerIndex() {
  static int index = 0;
  return index;
}

double& MTXStoreNavBar::tickerHeight() {
  static double height = 16;
  return height;
}

// The image name comes from the controller's lookup, or is the key itself when the lookup gives
// nothing. The action holds the bar weakly, since a strong reference would make bar and button own
// each other and neither would be freed.
std::shared_ptr<host::uikit::Button> MTXStoreNavBar::makeButton(Rect frame, const char* imageKey, bool highlighted,
                                                                void (MTXStoreNavBar::*action)()) {
  auto button = std::make_shared<host::uikit::Button>(frame);
  button->setName(imageKey);
  MTXStoreController* c = StoreController();
  const auto name = c ? c->getImageName(imageKey) : std::nullopt;
  auto image = host::cg::loadNamedImage(name ? *name : imageKey);
  button->setBackgroundImage(image, host::uikit::ControlState::Normal);
  if (highlighted) button->setBackgroundImage(image, host::uikit::ControlState::Highlighted);
  if (IsStoreSupported()) {
    button->setFont(11, true);
    button->setTitleLines(0, host::cg::LineBreakMode::WordWrap);
  }
  if (action) {
    std::weak_ptr<host::uikit::View> weak = weak_from_this();
    button->setAction([weak, action] {
      // The bar lives to the end of its action (exit frees the store).
      if (auto self = std::static_pointer_cast<MTXStoreNavBar>(weak.lock())) ((*self).*action)();
    });
  }
  return button;
}

MTXStoreNavBar::MTXStoreNavBar(Rect frame) : View(frame) { W = frame.width; }

bool MTXStoreNavBar::showsRestore() const { return NavInMyStuff() && !showingHelp; }

std::shared_ptr<MTXStoreNavBar> MTXStoreNavBar::create(Rect frame) {
  auto bar = std::shared_ptr<MTXStoreNavBar>(new MTXStoreNavBar(frame));
  bar->build();  // the buttons hold the bar weakly: it must be shared first
  return bar;
}

void MTXStoreNavBar::build() {
  {
    const Rect f = frame();
    const bool landscape = StoreLandscape();
    auto bg = host::cg::loadNamedImage(landscape ? "topbarbg.png" : "topbarbg_port.png");
    auto background = std::make_shared<host::uikit::ImageView>(bg, Rect{0, 0, f.width, f.height});
    background->setName("TopBarBackground");
    addSubview(background);
    ticker = std::make_shared<host::uikit::Label>();
    ticker->setName("Ticker");
    ticker->setFont("DejaVu Sans", 14, false);
    ticker->setBackgroundColor(0);
    ticker->setTextColor(0xFF000000);
    addSubview(ticker);
    // The patches reuse the bar's background and are added after the ticker, so the text slides
    // out from under one and away under the other. At a width of 480 the right patch starts at 277
    // and reaches the edge.
    patchRImg = std::make_shared<host::uikit::ImageView>(bg, Rect{f.width - 203, 0, W - (f.width - 203), f.height});
    patchRImg->setName("PatchRight");
    patchLImg = std::make_shared<host::uikit::ImageView>(bg, Rect{0, 0, 70, f.height});
    patchLImg->setName("PatchLeft");
    addSubview(patchRImg);
    addSubview(patchLImg);
    exitBt = makeButton({5, 5, 50, 33}, "ExitImg", true, &MTXStoreNavBar::exitAction);
    helpBt = makeButton({f.width - 49, 5, 44, 33}, "HelpImg", true, &MTXStoreNavBar::helpAction);
    addSubview(exitBt);
    addSubview(helpBt);
    // Back has the same frame as exit, so the two take turns in the view tree. It stays out until
    // showBack or showBackOnly adds it.
    backBt = makeButton({5, 5, 50, 33}, "BackImg", false, &MTXStoreNavBar::backAction);
    restoreBt = makeButton({f.width - 188, 5, 73, 33}, "RestoreImg", true, &MTXStoreNavBar::restoreItemsAction);
    // Made as the bar's other buttons are; nothing in this program shows it.
    mgBt = makeButton({f.width - 110, 5, 56, 33}, "MoreGamesImg", true, nullptr);
    tickerHeight() = IsStoreSupported() ? 17 : 16;
  }
}

// Takes the index of the ticker shown last and shows the one after it, wrapping to 0: with three
// tickers, index 2 gives 3, which is out of range, so 0 comes next. An index of -1 starts over at
// 0 and also lays out the restore button and the right patch for the current category.
void MTXStoreNavBar::updateTicker(int index) {
  if (!ticker) return;
  if (index == -1) {
    restoreBt->removeFromSuperview();
    if (showsRestore()) {
      addSubview(restoreBt);
      NavMoveX(*patchRImg, W - 203);
    } else {
      NavMoveX(*patchRImg, W - 125);
    }
  }
  if (NavInMyStuff()) {
    ticker->setHidden(true);
    return;
  }
  ticker->setHidden(false);
  MTXStoreInfo* info = StoreInfo();
  if (!info || !info->mtxTickerList.is_array() || info->mtxTickerList.empty()) return;
  int next = index + 1;
  if (next < 0 || next >= static_cast<int>(info->mtxTickerList.size())) next = 0;
  tickerIndex() = next;
  const Ticker t = Ticker::decode(info->mtxTickerList[static_cast<size_t>(next)]);
  hasTickerLink = t.m_URL.has_value();
  tickerLink = t.m_URL.value_or("");
  tickerId = t.m_iTickerId;
  const std::string message = t.m_Message.value_or("");
  host::cg::TextStyle style = ticker->style();
  style.lineBreak = host::cg::LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  // Measured against a width of 3000 so that a long message normally stays on one line. update
  // needs this width to know when the text has gone.
  tickerMsgWidth = host::cg::measureText(message, style, 3000).width;
  ticker->setFrame({60, 14.5, tickerMsgWidth + 100, tickerHeight()});
  ticker->setText(message);
  NavMoveX(*ticker, W);
}

void MTXStoreNavBar::update() {
  if (!ticker) return;
  // Moves one point per call. A 200 point message in a 480 point bar takes 680 calls to go from x
  // 480 to -200, and the call after that brings in the next ticker.
  if (ticker->frame().x > -tickerMsgWidth)
    NavMoveX(*ticker, ticker->frame().x - 1);
  else
    updateTicker(tickerIndex());
}

void MTXStoreNavBar::showBackOnly() {
  showingBrowser = true;
  for (host::uikit::View* v : std::initializer_list<host::uikit::View*>{
           ticker.get(), patchRImg.get(), patchLImg.get(), exitBt.get(), helpBt.get(), restoreBt.get()})
    if (v) v->removeFromSuperview();
  if (backBt) addSubview(backBt);
}

// The order of the list restores the stacking: ticker lowest, then the patches that cover its
// ends, then the buttons. backAction clears showingHelp before it comes here.
void MTXStoreNavBar::hideBackOnly() {
  showingBrowser = false;
  if (backBt) backBt->removeFromSuperview();
  for (const std::shared_ptr<host::uikit::View>& v : std::initializer_list<std::shared_ptr<host::uikit::View>>{
           ticker, patchRImg, patchLImg, exitBt, helpBt})
    if (v) addSubview(v);
  if (!patchRImg) return;
  if (NavInMyStuff()) {
    addSubview(restoreBt);
    NavMoveX(*patchRImg, W - 193);
  } else {
    NavMoveX(*patchRImg, W - 115);
  }
}

void MTXStoreNavBar::showBack() {
  if (exitBt) exitBt->removeFromSuperview();
  if (backBt) addSubview(backBt);
}

void MTXStoreNavBar::showExit() {
  if (backBt) backBt->removeFromSuperview();
  if (exitBt) addSubview(exitBt);
}

// A tap first closes the product page. Taps on the patches stop there, because the ticker may be
// running hidden beneath them. A ticker with a URL is logged even if that URL is empty, but an
// empty one is not launched.
void MTXStoreNavBar::touchEnded(host::uikit::Point p, bool) {
  if (showingBrowser || NavInMyStuff()) return;
  if (auto* screen = NavScreen()) screen->hideProductPage();
  if ((patchLImg && patchLImg->frame().contains(p)) || (patchRImg && patchRImg->frame().contains(p))) return;
  if (!hasTickerLink) return;
  LogServer(30014, 16, std::to_string(tickerId), 0, nullptr, host::nowWallMs());
  if (!tickerLink.empty() && StoreInfo()) StoreInfo()->launchURL(tickerLink);
}

void MTXStoreNavBar::exitAction() {
  if (auto* screen = NavScreen()) screen->hideProductPage();
  if (MTXStoreController* c = StoreController()) c->m_bExitFromStore = true;
  ExitStore();
}

void MTXStoreNavBar::helpAction() {
  auto* screen = NavScreen();
  if (!screen) return;
  screen->hideProductPage();
  // Set before the page is loaded, since shouldStartLoadWithRequest reads it to send tapped links
  // out of the store.
  showingHelp = true;
  screen->displayWebViewFromData(StoreController()->getHelpText().value_or(""));
}

void MTXStoreNavBar::backAction() {
  auto* screen = NavScreen();
  if (!screen) return;
  // Back from a link opened out of the help page shows the help again. displayWebViewFromData
  // clears showingInGameBrowser, so the next tap on back closes the help.
  if (showingInGameBrowser) {
    screen->hideWebView();
    screen->displayWebViewFromData(StoreController()->getHelpText().value_or(""));
    return;
  }
  showingHelp = false;
  screen->hideWebView();
  hideBackOnly();
}

void MTXStoreNavBar::restoreItemsAction() {
  auto* screen = NavScreen();
  MTXStoreController* c = StoreController();
  if (!screen || !c) return;
  screen->hideProductPage();
  if (!HasPaidItems()) {
    screen->showMessage(c->getString("FreeItemsRestoreMsg"), true);
    return;
  }
  // While the owned list is being fetched, showMessage must not take state 3 for item downloads,
  // which would bring the progress bar.
  screen->setRestoreDownloading(false);
  StartStoreLoading(3);
  // Kept, so that Cancel and the background hook cancel this request.
  c->m_currRequestId = RestoreItemsForListener(1);
}
