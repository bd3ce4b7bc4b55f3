#pragma once
// The store's one screen: the top bar, the item list of the current category as cards
// (a horizontal strip of upright cards in landscape, a list of wide rows in portrait), the
// category bar, and the alerts of loading, buying, downloading and restoring. It carries
// out purchases, downloads and the download phase of a restore, and shows the help page.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Button.h"
#include "host/uikit/TableView.h"
#include "host/uikit/TextView.h"
#include "host/uikit/View.h"
#include "host/uikit/WebView.h"

namespace host::cg {
class Image;
class Font;
}  // namespace host::cg

class MTXStoreNavBar;
class MTXStoreCatBar;

// The host name that marks the platform's application-store web pages: the help page's
// links to them open in the system.
inline constexpr const char* kApplicationStoreHost = "apps.qzstore.example";

// One item of the store info's list, read from its record.
struct StoreItem {
  int sellId = 0;
  std::string identifier, title, desc, currencySymbol;
  bool free = false, consumable = false, downloadable = false, granted = false, isNew = false;
  double price = 0;
  int64_t packSize = 0;
  std::optional<std::string> binPack;
  static StoreItem read(const nlohmann::json& record);
};

// Fonts of the store screens ("Helvetica" and "Helvetica-Bold" are the plain and bold
// system faces) and their line height L(f): the ascender minus the descender.
double StoreLineHeight(double size, bool bold);
// The landscape card height for the screen's short side, and the description's lines.
int StoreCardHeight(int shortSide);
int StoreDescriptionLines(int shortSide);

// What a card button does when tapped.
enum class StoreCardAction { Highlight, Buy, Download };

// A card's action button: its face (the image-name key or bundle image it shows) and its
// action are kept so that the label swap can change the face and leave the action.
class StoreCardButton : public host::uikit::Button {
 public:
  using Button::Button;
  std::string face;
  StoreCardAction action = StoreCardAction::Highlight;
};

class MTXStoreViewController : public host::uikit::ViewController,
                               public host::uikit::TableViewDataSource,
                               public host::uikit::TableViewDelegate,
                               public host::uikit::WebViewDelegate,
                               public host::uikit::AlertViewDelegate {
 public:
  MTXStoreViewController();
  ~MTXStoreViewController() override;

  void initDlg();
  // Puts the screen in the window as the player holds the phone: laid out for the
  // store's orientation and turned by the interface's quarter turns.
  void placeInWindow(host::uikit::Rect windowBounds);
  void loadMtxProductsList();
  void update();
  // Shows the text in the alert the loading state and `dismiss` choose; no text closes
  // the alert.
  void showMessage(const std::optional<std::string>& text, bool dismiss);
  void itemPurchased(int sellId, bool granted);
  // A purchase that ended outside the screen's own payment (approved later, or handed over
  // again by the platform): shown bought and installed at once, or, while another request
  // of the store runs, shown bought with its install offered on the card.
  void itemBoughtLater(int sellId);
  void itemDownloaded(int sellId, bool installed);
  void itemsRestored(const nlohmann::json& data);
  // A download of the running restore failed (event 13): the alert goes and the restore
  // goes on with its next item. False when no restore is downloading.
  bool itemDownloadFailed(int sellId);
  void clearRestoreList();
  void displayWebViewFromData(const std::string& html);
  void displayWebView(const std::string& url);
  void hideWebView();
  void displayProductPage() {}
  void hideProductPage() {}
  int findItemIndex(int sellId) const;
  void setRestoreDownloading(bool on) { restoreDownloading = on; }
  // The store controller's loading state as the screen changes it (-1 when a load ends,
  // 2 when a restore goes on to its next download).
  void setLoadingState(int state);

  // Card expansion and the card buttons' actions (the tag is the item's index).
  std::optional<host::uikit::IndexPath> selectRow(host::uikit::IndexPath path, bool ignored, bool report);
  void hightlightAction(int tag);
  void buyAction(int tag);
  void downloadAction(int tag);

  // Cards.
  std::shared_ptr<host::uikit::View> initCellView(unsigned row, bool selected);
  std::shared_ptr<StoreCardButton> initCellButton(unsigned index, bool selected, double y);
  void drawDividers(host::uikit::View& view, bool dark, bool light, double x, double y);
  void swapBuyBtLabel(StoreCardButton& button);
  static int& swapCounter();

  // Table.
  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath path) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  std::optional<host::uikit::IndexPath> willSelectRowAtIndexPath(host::uikit::TableView&,
                                                                 host::uikit::IndexPath path) override;
  // Alerts and the web view.
  void alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) override;
  void didPresentAlertView(host::uikit::AlertView& alert) override;
  bool shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                  host::uikit::WebViewNavigationType type) override;

  bool shouldAutorotate() const override { return true; }
  uint32_t supportedInterfaceOrientations() const override;

  // The screen's parts, for the bars and for tests.
  const std::shared_ptr<MTXStoreNavBar>& navigationBar() const { return navBar; }
  const std::shared_ptr<MTXStoreCatBar>& categoryBar() const { return catBar; }
  const std::shared_ptr<host::uikit::TableView>& itemsTable() const { return itemsView; }
  const std::shared_ptr<host::uikit::AlertView>& messageAlert() const { return msgView; }
  const std::shared_ptr<host::uikit::WebView>& webPage() const { return webView; }
  const std::shared_ptr<host::uikit::TextView>& descriptionView() const { return descTextView; }
  const std::shared_ptr<host::uikit::ImageView>& progressFill() const { return fillBar; }
  const std::vector<int>& pendingRestore() const { return restoreList; }
  bool hasRestoreList() const { return hasRestoreList_; }
  const std::shared_ptr<StoreCardButton>& swappingButton() const { return swapButton_; }
  bool isSwapTimerRunning() const { return buyBtTimer && buyBtTimer->isValid(); }
  // Ticks seen by update (the screen timer's pace).
  int64_t ticks() const { return ticks_; }

  std::optional<host::uikit::IndexPath> selection;
  std::vector<std::shared_ptr<host::cg::Image>> imgProducts;
  std::shared_ptr<host::cg::Image> bannerImg;
  std::string bannerLink;
  int bannerId = 0;
  double descMsgHeight = 0;
  int frameCounter = 0;
  std::string hardwareVersion;
  bool mInsuffSpace = false;
  int dItemSellId = 0;
  bool itemDownloaded_ = false;
  uint64_t restoreCount = 0;
  // Items of the running restore that did not install.
  int restoreFailures = 0;
  bool restoreDownloading = false;
  bool requestCancelled = false;

 private:
  bool inMyStuff() const;
  bool hasBanner() const;
  int itemCount() const;
  // The item index of a row (-1 for the banner and no-items rows).
  int itemIndexForRow(int row) const;
  bool itemIsForSale(const StoreItem& item, int status) const;
  bool hasEnoughSpace(const StoreItem& item) const;
  void reloadRows(const std::vector<host::uikit::IndexPath>& rows);
  void reloadAll();
  void startItemDownload(int sellId, bool forRestore);
  void continueRestore();
  void trackItem(int event, int sellId, int keyType2, const std::string& value2);
  std::string storeText(const char* key) const;
  std::shared_ptr<host::cg::Image> storeImage(const std::string& key) const;
  double descriptionFontSize() const;
  void setItemGranted(int index, bool granted);

  std::shared_ptr<MTXStoreNavBar> navBar;
  std::shared_ptr<MTXStoreCatBar> catBar;
  std::shared_ptr<host::uikit::TableView> itemsView;
  std::shared_ptr<host::uikit::TextView> descTextView;
  host::TimerRef buyBtTimer;
  std::shared_ptr<StoreCardButton> swapButton_;
  std::shared_ptr<host::uikit::AlertView> msgView;
  std::shared_ptr<host::uikit::ImageView> loadingBar, fillBar;
  std::shared_ptr<host::uikit::WebView> webView;
  std::vector<int> restoreList;
  bool hasRestoreList_ = false;
  double W = 0, H = 0;
  bool landscape_ = true;
  int64_t ticks_ = 0;
};
