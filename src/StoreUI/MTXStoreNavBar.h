#pragma once
// The store's top bar: exit at the left, help at the right, the restore button while
// "MyStuff" shows, a line of promotional tickers scrolling right to left between two
// patches of the bar's background, and a back-only form while a page covers the store.
#include <memory>
#include <string>

#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/View.h"

class MTXStoreNavBar : public host::uikit::View {
 public:
  static std::shared_ptr<MTXStoreNavBar> create(host::uikit::Rect frame);

  void updateTicker(int index);
  void update();
  void showBackOnly();
  void hideBackOnly();
  void showBack();
  void showExit();
  void backAction();
  void exitAction();
  void helpAction();
  void restoreItemsAction();

  bool takesTouches() const override { return true; }
  void touchEnded(host::uikit::Point p, bool inside) override;

  // The ticker shown now (its index is one for the whole process) and the height choice.
  static int& tickerIndex();
  static double& tickerHeight();

  std::shared_ptr<host::uikit::Label> ticker;
  std::string tickerLink;
  bool hasTickerLink = false;  // no ticker shown yet: taps record nothing
  int tickerId = 0;
  double tickerMsgWidth = 0;
  std::shared_ptr<host::uikit::Button> exitBt, backBt, restoreBt, mgBt, helpBt;
  std::shared_ptr<host::uikit::ImageView> patchLImg, patchRImg;
  bool showingHelp = false;
  bool showingInGameBrowser = false;
  bool showingBrowser = false;

 private:
  explicit MTXStoreNavBar(host::uikit::Rect frame);
  void build();
  std::shared_ptr<host::uikit::Button> makeButton(host::uikit::Rect frame, const char* imageKey, bool highlighted,
                                                  void (MTXStoreNavBar::*action)());
  bool showsRestore() const;
  double W = 0;
};
