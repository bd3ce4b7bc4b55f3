/*
 * Runs the store screen: it lays out the bars and the item list, builds a card for each row, and
 * carries purchases, downloads and restores from the tap to the closing message. The list lives in
 * StoreInfo as JSON and is read again into a StoreItem wherever it is needed, so positions are
 * checked against the current count first. Button taps start requests, whose results come back
 * through itemPurchased, itemDownloaded and itemsRestored, which update grants and redraw the
 * cards. The controller's loadingState, together with the restore fields here, decides which alert
 * showMessage puts up. initDlg must run before the rest, on a screen already held by a shared_ptr.
 */
#include "StoreUI/MTXStoreViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/StoreCatalogue.h"
#include "StoreUI/MTXStoreCatBar.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXStoreNavBar.h"
#include "StoreUI/StoreTextFormat.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Font.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Png.h"
#include "host/graphics2d/TextLayout.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/Application.h"

using host::uikit::IndexPath;
using host::uikit::Rect;

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
// Time between two calls of swapBuyBtLabel for the open card's button.
constexpr double kSwapSeconds = 1.5;
// Left edge of a new item's ribbon on a landscape card.
constexpr double kRibbonX = 2;

bool StoreOldDevice(const std::string& model) { return model == "iPhone3,1" || model == "iPod4,1"; }

std::string StoreCategoryNow() { return StoreInfo() ? StoreInfo()->m_CurrCat : std::string(); }

std::shared_ptr<host::uikit::ImageView> StoreImageView(std::shared_ptr<host::cg::Image> image, Rect frame,
                                                       const char* name) {
  auto view = std::make_shared<host::uikit::ImageView>(std::move(image), frame);
  view->setName(name);
  return view;
}

// Own size, but at most the box, centred in it.
Rect StoreCentred(const host::cg::Image* image, double boxW, double boxH, bool capped) {
  double w = image ? image->width() : 0, h = image ? image->height() : 0;
  if (capped) w = std::min(w, boxW), h = std::min(h, boxH);
  return {(boxW - w) / 2, (boxH - h) / 2, w, h};
}

// Two decimals follow the symbol directly: "$" and 1.5 give "$1.50".
std::string StorePriceTitle(const StoreItem& item) {
  char price[64];
  std::snprintf(price, sizeof price, "%.2f", item.price);
  return item.currencySymbol + price;
}

}  // namespace

// Tolerates incomplete records: anything but an object yields a default item, and a text field of
// the wrong type becomes empty. The currency falls back to "$" only when its key is absent.
// binPack stays unset unless the pack is a string, which loadMtxProductsList uses to tell that
// there is no picture to unpack.
StoreItem StoreItem::read(const nlohmann::json& r) {
  StoreItem it;
  if (!r.is_object()) return it;
  auto flag = [&](const char* key) { return host::boolValue(r.value(key, nlohmann::json(false))); };
  auto text = [&](const char* key) {
    return r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
  };
  it.sellId = host::intValue(r.value("sellId", nlohmann::json(0)));
  it.identifier = text("identifier");
  it.title = text("title");
  it.desc = text("desc");
  it.currencySymbol = r.contains("currencySymbol") ? text("currencySymbol") : std::string("$");
  it.free = flag("free");
  it.consumable = flag("consumable");
  it.downloadable = flag("downloadable");
  it.granted = flag("granted");
  it.isNew = flag("new");
  it.price = r.contains("price") && r["price"].is_number() ? r["price"].get<double>() : 0.0;
  // An integer is read at 64 bits, sign included, as hasEnoughSpace relies on the sign. Other
  // forms go through the general conversion.
  it.packSize = r.contains("packSize") && r["packSize"].is_number_integer() ? r["packSize"].get<int64_t>()
                                                                              : host::intValue(r.value("packSize", nlohmann::json(0)));
  if (r.contains("binaryPack") && r["binaryPack"].is_string()) it.binPack = r["binaryPack"].get<std::string>();
  return it;
}

// Falls back to the point size when no font can be had, so layout sums never work with a zero line
// height.
double StoreLineHeight(double size, bool bold) {
  auto font = host::cg::Font::system(size, bold);
  return font ? font->ascent() + font->descent() : size;
}

// Height of a landscape card for the screen's short side; a side of 320 gives 240 and an unlisted
// one gives 227. Portrait cards have fixed heights and don't use it.
int StoreCardHeight(int shortSide) {
  switch (shortSide) {
    case 320: return 240;
    case 375: return 290;
    case 414:
    case 250: return 320;
    case 768: return 675;
    default: return 227;
  }
}

// Number of description lines that fit the open landscape card. It goes with StoreCardHeight: a
// side listed in one and not in the other would pair a default with a specific value.
int StoreDescriptionLines(int shortSide) {
  switch (shortSide) {
    case 768: return 10;
    case 320:
    case 375: return 5;
    case 414:
    case 250: return 7;
    default: return 4;
  }
}

int& MTXStoreViewController::swapCounter() {
  static int counter = 0;  // one for the whole process: another card's swap goes on counting
  return counter;
}

MTXStoreViewController::MTXStoreViewController() = default;

MTXStoreViewController::~MTXStoreViewController() {
  // The timer's callback holds the screen weakly and would end by itself at its next firing; this
  // stops it at once.
  if (buyBtTimer) buyBtTimer->invalidate();
  // Alerts outlive the screen in the shown list: none may call back into it.
  for (const auto& alert : host::uikit::AlertView::visibleAlerts())
    if (alert->delegate() == this) alert->setDelegate(nullptr);
  // msgView may not be in the visible list, so it is detached separately.
  if (msgView) msgView->setDelegate(nullptr);
}

// ---------------------------------------------------------------------------------------
// Setting up.

void MTXStoreViewController::initDlg() {
  mInsuffSpace = false;
  clearRestoreList();
  hardwareVersion = GetDeviceModel();
  const StoreLayoutMetrics& layout = StoreLayout();
  landscape_ = StoreLandscape();
  W = layout.screenWidth;
  H = layout.screenHeight;
  auto root = std::make_shared<host::uikit::View>(Rect{0, 0, W, H});
  root->setName("StoreScreen");
  setView(root);

  navBar = MTXStoreNavBar::create(Rect{0, 0, W, 44});
  navBar->setName("StoreNavBar");
  root->addSubview(navBar);

  auto background = StoreImageView(
      host::cg::loadNamedImage(landscape_ ? "itemsbackground.png" : "itemsbackground_port.png"),
      {0, 44, W, H - 93}, "ItemsBackground");
  background->setContentMode(host::uikit::ContentMode::ScaleAspectFill);
  root->addSubview(background);
  root->sendSubviewToBack(background.get());

  auto track = host::cg::loadNamedImage("loadingbar.png");
  auto fill = host::cg::loadNamedImage("fillbar.png");
  // Neither bar is added to the screen. showMessage places them in the alert of a running
  // download, and update sets the width of fillBar.
  loadingBar = StoreImageView(track, {40, 65, track ? double(track->width()) : 0, track ? double(track->height()) : 0},
                              "LoadingBar");
  fillBar = StoreImageView(fill, {40, 65, fill ? double(fill->width()) : 0, fill ? double(fill->height()) : 0},
                           "FillBar");

  // In landscape the table is made with its sides swapped, because the transform below turns it by
  // a quarter. On a 480 by 320 screen it is 227 wide and 480 high here, and covers 480 by 227 once
  // turned. The 93 is the 44 of the top bar plus the 49 of the category bar.
  itemsView = std::make_shared<host::uikit::TableView>(landscape_ ? Rect{0, 0, H - 93, W} : Rect{0, 0, W, H - 93});
  itemsView->setName("StoreItems");
  // shared_from_this works only once a shared_ptr owns the screen, so this setup can't move into
  // the constructor. The table gets weak references, as the screen already owns the table.
  auto self = std::static_pointer_cast<MTXStoreViewController>(shared_from_this());
  itemsView->setDataSource(std::weak_ptr<host::uikit::TableViewDataSource>(self));
  itemsView->setDelegate(std::weak_ptr<host::uikit::TableViewDelegate>(self));
  itemsView->separatorStyle = host::uikit::TableViewCellSeparatorStyle::None;
  itemsView->setBackgroundColor(0);
  // The strip between the bars runs from 44 to H - 49, so its middle lies about two points above
  // the screen's middle.
  itemsView->setCenter({W / 2, H / 2 - 2});
  // Landscape: the list runs left to right and its cards are turned back upright.
  if (landscape_)
    itemsView->setTransform(
        host::uikit::AffineTransform::scale(1, -1).concat(host::uikit::AffineTransform::rotation(kHalfPi)));
  root->addSubview(itemsView);

  catBar = std::make_shared<MTXStoreCatBar>(Rect{0, H - 49, W, 49});
  catBar->setName("StoreCatBar");
  root->addSubview(catBar);
}

// Centres the screen in the given rectangle and turns it in quarter steps to follow the status
// bar: orientation 3 gives one turn, 2 gives two, 4 gives three, and other values give none.
void MTXStoreViewController::placeInWindow(Rect b) {
  if (!view()) return;
  auto* app = host::uikit::Application::shared();
  const int orientation = app ? app->statusBarOrientation() : 1;
  int turns = orientation == 3 ? 1 : orientation == 2 ? 2 : orientation == 4 ? 3 : 0;
  // The store keeps its own orientation whatever the game's.
  if (landscape_ != (turns % 2 == 1)) turns = landscape_ ? 1 : 0;
  view()->setFrame({0, 0, W, H});
  view()->setCenter({b.x + b.width / 2, b.y + b.height / 2});
  view()->setRotation(turns * kHalfPi);
}

uint32_t MTXStoreViewController::supportedInterfaceOrientations() const {
  // Landscape left and right, or portrait and upside down (the platform's bits).
  return landscape_ ? (1u << 3 | 1u << 4) : (1u << 1 | 1u << 2);
}

// The state is kept in the controller, so it is dropped silently when there is none. Here -1 means
// that nothing is loading; showMessage, didPresentAlertView and update branch on the other values.
void MTXStoreViewController::setLoadingState(int state) {
  if (StoreController()) StoreController()->loadingState = state;
}

// ---------------------------------------------------------------------------------------
// Rows.

bool MTXStoreViewController::inMyStuff() const { return StoreCategoryNow() == "MyStuff"; }

// Zero also when the store data is missing or its list is not an array. Code that has checked an
// index against this count may therefore use StoreInfo() and the list without further tests.
int MTXStoreViewController::itemCount() const {
  MTXStoreInfo* info = StoreInfo();
  return info && info->mtxItemsList.is_array() ? static_cast<int>(info->mtxItemsList.size()) : 0;
}

// The banner row exists only in a "MyStuff" list that has items, even if a banner picture is
// loaded.
bool MTXStoreViewController::hasBanner() const { return inMyStuff() && itemCount() > 0 && bannerImg != nullptr; }

// Turns a table row into a position in the item list, or -1 for a row without an item. In
// "MyStuff" with a banner and three items, row 0 gives -1, row 1 gives 0, row 3 gives 2 and row 4
// gives -1.
int MTXStoreViewController::itemIndexForRow(int row) const {
  const int n = itemCount();
  if (inMyStuff()) {
    if (n == 0) return -1;
    if (bannerImg) --row;
  }
  return row >= 0 && row < n ? row : -1;
}

int MTXStoreViewController::findItemIndex(int sellId) const {
  return StoreInfo() ? StoreInfo()->findItemIndex(sellId) : -1;
}

// Must agree with itemIndexForRow and initCellView. An empty "MyStuff" still has one row, for the
// picture saying there are no items; with three items and a banner it has four.
int MTXStoreViewController::numberOfRowsInSection(host::uikit::TableView&, int) {
  const int n = itemCount();
  if (!inMyStuff()) return n;
  if (n == 0) return 1;
  return n + (bannerImg ? 1 : 0);
}

double MTXStoreViewController::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  const StoreLayoutMetrics& m = StoreLayout();
  // The landscape table is turned on its side, so what it calls a row's height is the card's width
  // on screen.
  const double collapsed = landscape_ ? m.rowWidth : m.rowHeight;
  const double expanded = landscape_ ? m.expandedRowWidth : m.expandedRowHeight;
  // The banner and the no-items row have no open form, so they stay collapsed whatever the
  // selection holds.
  if (inMyStuff() && (itemCount() == 0 || (bannerImg && path.row == 0))) return collapsed;
  return selection && *selection == path ? expanded : collapsed;
}

// Makes a new cell and card at each call. A reload therefore also replaces the open card's text
// view and the button with its timer.
std::shared_ptr<host::uikit::TableViewCell> MTXStoreViewController::cellForRowAtIndexPath(host::uikit::TableView&,
                                                                                          IndexPath path) {
  auto cell = std::make_shared<host::uikit::TableViewCell>();
  cell->setBackgroundColor(0);
  cell->selectionStyle = host::uikit::TableViewCellSelectionStyle::None;
  auto card = initCellView(static_cast<unsigned>(path.row), selection && *selection == path);
  if (landscape_) {
    // The centre is given in the cell's turned coordinates, so width and height trade places: a
    // card 88 wide and 240 high is centred at 120, 44. The transform is the inverse of the
    // table's, so text is neither turned nor mirrored. Changing one of the two requires changing
    // the other.
    const Rect f = card->frame();
    card->setCenter({f.height / 2, f.width / 2});
    card->setTransform(
        host::uikit::AffineTransform::scale(-1, 1).concat(host::uikit::AffineTransform::rotation(-kHalfPi)));
  }
  cell->contentView()->addSubview(card);
  return cell;
}

// The selection is handled here, before the table's own selection, so tapping the open card again
// reaches selectRow and closes it.
std::optional<IndexPath> MTXStoreViewController::willSelectRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  selectRow(path, true, true);
  return path;
}

void MTXStoreViewController::reloadRows(const std::vector<IndexPath>& rows) {
  if (!itemsView) return;
  if (!IsStoreSupported()) {
    itemsView->reloadData();
    return;
  }
  // Callers may pass the row to open together with the previous one, which can be the same row or
  // lie past the end of a list that has shrunk. Duplicates and rows out of range are dropped
  // before the table sees them.
  std::vector<IndexPath> valid;
  const int count = itemsView->numberOfRowsInSection(0);
  for (const auto& p : rows)
    if (p.section == 0 && p.row >= 0 && p.row < count && std::find(valid.begin(), valid.end(), p) == valid.end())
      valid.push_back(p);
  itemsView->reloadRowsAtIndexPaths(valid, host::uikit::TableViewRowAnimation::Fade);
}

void MTXStoreViewController::reloadAll() {
  if (itemsView) itemsView->reloadData();
}

void MTXStoreViewController::trackItem(int event, int sellId, int keyType2, const std::string& value2) {
  LogServer(event, 2, std::to_string(sellId), keyType2, value2, host::nowWallMs());
}

// Works as a toggle: a closed row opens and closes the one open before it, while the open row
// closes. The banner row launches its link instead and leaves the selection alone. With report
// false the opening is not logged, which loadMtxProductsList uses when it opens a card by itself.
std::optional<IndexPath> MTXStoreViewController::selectRow(IndexPath path, bool, bool report) {
  if (hasBanner() && path.row == 0) {
    LogServer(30013, 17, std::to_string(bannerId), 0, nullptr, host::nowWallMs());
    if (!bannerLink.empty() && StoreInfo()) StoreInfo()->launchURL(bannerLink);
    return path;
  }
  if (!selection || *selection != path) {
    std::vector<IndexPath> rows{path};
    if (selection) rows.push_back(*selection);
    // Set before the reload, because the row heights and cards are built from it. The old row is
    // already in the list, so it is redrawn closed.
    selection = path;
    reloadRows(rows);
    if (report) {
      const int index = itemIndexForRow(path.row);
      // In "MyStuff" a card's expansion counts only while the banner card shows.
      if (index >= 0 && (!inMyStuff() || hasBanner())) {
        const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]);
        trackItem(40002, item.sellId, 3, StoreCategoryNow());
      }
    }
    // Comes after the reload, so that scrolling works with the height of the opened row.
    if (itemsView) itemsView->scrollToRowAtIndexPath(path, host::uikit::TableViewScrollPosition::None, true);
  } else {
    selection.reset();
    reloadRows({path});
  }
  return path;
}

// The tag is an item's position, while selectRow wants a row: with the banner showing, tag 0 is
// row 1.
void MTXStoreViewController::hightlightAction(int tag) {
  selectRow({0, tag + (hasBanner() ? 1 : 0)}, true, true);
}

// ---------------------------------------------------------------------------------------
// Loading the list.

void MTXStoreViewController::loadMtxProductsList() {
  MTXStoreInfo* info = StoreInfo();
  // imgProducts runs parallel to the item list, so a missing picture is stored as null below
  // rather than left out; skipping it would give later cards their neighbour's picture.
  imgProducts.clear();
  const int n = itemCount();
  for (int i = 0; i < n; ++i) {
    const StoreItem item = StoreItem::read(info->mtxItemsList[static_cast<size_t>(i)]);
    std::shared_ptr<host::cg::Image> shot;
    if (item.binPack) {
      // The pack's string holds the bytes of a zip archive, from which just the screenshot is
      // taken for the card.
      const std::vector<uint8_t> zip(item.binPack->begin(), item.binPack->end());
      if (auto png = LoadStoreZipFileData(zip, "item_screenshot.png")) shot = host::cg::decodeImage(png->data(), png->size());
    }
    if (!shot) DebugLog("***No Image Data for store item ID, " + item.identifier + ", " + item.title + ".");
    imgProducts.push_back(shot);  // none: an empty picture
  }
  if (info && info->mtxBanner.is_object() && !info->mtxBanner.empty()) {
    const Banner banner = Banner::decode(info->mtxBanner);
    if (banner.m_ImgData) bannerImg = host::cg::decodeImage(banner.m_ImgData->data(), banner.m_ImgData->size());
    bannerLink = banner.m_URL.value_or("");
    bannerId = banner.m_iBannerId;
  }
  // The row belonged to the old list, so it is forgotten before the table asks for heights again.
  selection.reset();
  reloadAll();
  if (!inMyStuff() && n > 0) {
    // Chooses the card to open at first. A value from 1 to 5 that fits the list counts from 1, so
    // 2 opens row 1. Otherwise a value of 0 or more opens the third row of a list of four or more,
    // or the last row of a shorter one: 0 with six items gives row 2, with two items row 1. A
    // negative value opens none.
    const int r = StoreController() ? StoreController()->m_InitialHighlightRow : 0;
    int row = -1;
    if (r >= 1 && r <= 5 && r <= n)
      row = r - 1;
    else if (r >= 0)
      row = n >= 4 ? 2 : n - 1;
    if (row >= 0) selectRow({0, row}, true, false);
  }
  // Restarts the tickers and lays out the bar for the category just loaded, bringing in the
  // restore button for "MyStuff".
  if (navBar) navBar->updateTicker(-1);
  if (catBar) catBar->updateCategoriesList();
  // A failed load makes hasEnoughSpace refuse purchases and downloads until a later load succeeds.
  mInsuffSpace = !LoadProductsList();
}

// ---------------------------------------------------------------------------------------
// Buying, downloading, restoring.

bool MTXStoreViewController::itemIsForSale(const StoreItem& item, int status) const {
  // A granted item can be bought again only if it is consumable. Status 2 is set once a purchase
  // is granted and 3 is shown as installed, so either one takes the item off sale until the status
  // changes.
  return !item.free && !(item.granted && !item.consumable) && status != 2 && status != 3;
}

// A pack size of 0 passes whatever the free space, unless the product list failed to load.
bool MTXStoreViewController::hasEnoughSpace(const StoreItem& item) const {
  // The pack size is sign-extended: a negative size never fits.
  return !mInsuffSpace && GetFreeDiskSpace() >= static_cast<uint64_t>(item.packSize);
}

void MTXStoreViewController::setItemGranted(int index, bool granted) {
  MTXStoreInfo* info = StoreInfo();
  if (!info || index < 0 || index >= itemCount()) return;
  // A reference into the list, so the write below changes the stored record and not a copy.
  auto& item = info->mtxItemsList[static_cast<size_t>(index)];
  item["granted"] = granted;
  // The card's item is the catalogue's product: the owned list ("MyStuff") and the next
  // visit see the grant too.
  SetProductGranted(StoreItem::read(item).sellId, granted);
}

// The tag is the item's position in the list. Support and space are checked before anything is
// logged or requested, so a refused tap leaves only a message behind.
void MTXStoreViewController::buyAction(int tag) {
  MTXStoreController* c = StoreController();
  if (!c || tag < 0 || tag >= itemCount()) return;
  const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(tag)]);
  if (!IsStoreSupported()) {
    c->m_bLowVersionMessage = true;
    showMessage(c->getString("LowVersionMsg"), true);
    return;
  }
  if (!hasEnoughSpace(item)) {
    showMessage(c->getString("InsufficientSpaceMsg"), true);
    return;
  }
  trackItem(40003, item.sellId, 3, StoreCategoryNow());
  // Slots are counted from 1, so the first item is logged as "Slot #1".
  trackItem(40009, item.sellId, 15, "Slot #" + std::to_string(tag + 1));
  StartStoreLoading(4);
  // The controller is looked up again after StartStoreLoading, and nothing is requested if it has
  // gone by then. The id is kept because Cancel needs it and itemBoughtLater tests whether it is
  // still in use.
  if ((c = StoreController())) c->m_currRequestId = PurchaseItemForListener(item.sellId, kStoreListenerId);
}

// Delivers one item, for a purchase, a free item or a step of a restore. A downloadable item gets
// a request whose result arrives later; for others the two calls at the end are tried in turn, and
// itemDownloaded is called directly only if both return false. That last call also keeps a restore
// moving, since it is what starts the next item.
void MTXStoreViewController::startItemDownload(int sellId, bool forRestore) {
  const int index = findItemIndex(sellId);
  // update reads this id to ask for the progress shown in the bar.
  dItemSellId = sellId;
  const bool downloadable =
      index >= 0 && StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]).downloadable;
  if (downloadable) {
    // Cleared before the request, or didPresentAlertView would take the new download for a
    // finished one and close its alert.
    itemDownloaded_ = false;
    MTXStoreController* c = StoreController();
    if (!c) return;
    if (forRestore) {
      // Under the store's listener, so that a failure comes back here; the id is kept
      // so that Cancel and the background hook cancel this download.
      setLoadingState(2);
      c->m_currRequestId = CallForListener(kStoreListenerId, GetDownloadItemUrl, sellId);
    } else {
      c->m_currRequestId = GetDownloadItemUrlForListener(sellId, kStoreListenerId);
    }
    return;
  }
  // Nothing to download: the game takes the unlock and reports back (installed only when
  // it took it). With no game to answer, the item is not delivered and stays to install.
  if (!GrantStoreItem(sellId) && !StoreItemDownloaded(sellId, false)) itemDownloaded(sellId, false);
}

// The button's tag is the item's position. A free item is granted by the tap itself, so the grant
// stands even when one of the checks below ends the call.
void MTXStoreViewController::downloadAction(int tag) {
  MTXStoreController* c = StoreController();
  if (!c || tag < 0 || tag >= itemCount()) return;
  StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(tag)]);
  if (item.free) setItemGranted(tag, true);
  if (!CanDownloadItem(item.sellId)) return;
  if (!hasEnoughSpace(item)) {
    showMessage(c->getString("InsufficientSpaceMsg"), true);
    return;
  }
  StartStoreLoading(2);
  startItemDownload(item.sellId, false);
}

// Ends the purchase alert and records the result. A refused purchase only redraws the open card,
// while a granted one is logged, given status 2 and handed to startItemDownload.
void MTXStoreViewController::itemPurchased(int sellId, bool granted) {
  showMessage(std::nullopt, false);
  const int index = findItemIndex(sellId);
  if (index < 0) return;  // not in the list shown: no card to change
  setItemGranted(index, granted);
  // The reload below builds a new button, which schedules a timer of its own.
  if (buyBtTimer) buyBtTimer->invalidate();
  if (selection) reloadRows({*selection});
  if (!granted) return;
  MTXStoreController* c = StoreController();
  trackItem(40006, sellId, 3, StoreCategoryNow());
  trackItem(40008, sellId, 15, c ? c->context : std::string());
  if (StoreInfo()) StoreInfo()->updateItemStatus(sellId, 2);
  const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]);
  // Only a real download needs the loading alert. Other items are handed over at once by
  // startItemDownload.
  if (item.downloadable) StartStoreLoading(2);
  startItemDownload(sellId, false);
}

// Handles a purchase that arrives outside the usual flow. With no request running it is treated
// like any other purchase. Otherwise the grant and status are recorded and the cards redrawn, but
// no download starts, so the running request keeps its alert and its id; the card offers the
// install instead.
void MTXStoreViewController::itemBoughtLater(int sellId) {
  MTXStoreController* c = StoreController();
  if (!c || !IsRequestIdInUse(c->m_currRequestId)) {
    itemPurchased(sellId, true);
    return;
  }
  const int index = findItemIndex(sellId);
  if (index < 0) return;
  setItemGranted(index, true);
  if (StoreInfo()) StoreInfo()->updateItemStatus(sellId, 2);
  reloadAll();
}

// Called when the delivery of an item ends, whether it worked or not. Outside a restore it closes
// or replaces the alert; during one it counts the failure and goes on to the next item, or reports
// the total after the last.
void MTXStoreViewController::itemDownloaded(int sellId, bool installed) {
  const int index = findItemIndex(sellId);
  if (installed && index >= 0 && StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]).free)
    trackItem(40005, sellId, 3, StoreCategoryNow());
  reloadAll();
  MTXStoreController* c = StoreController();
  if (!hasRestoreList_) {
    // Tells didPresentAlertView to close a download alert that reaches the screen after its
    // download has ended.
    itemDownloaded_ = true;
    // The player is told, and the card offers the install again.
    if (!installed) {
      // The download is over: its alert gives way to the message (also before it showed).
      setLoadingState(-1);
      auto text = c ? c->getString("InstallFailedMsg") : std::nullopt;
      if (!text && c) text = c->errorText(-1111);
      showMessage(text.value_or(""), true);
      return;
    }
    showMessage(std::nullopt, false);
    return;
  }
  if (!installed) ++restoreFailures;
  if (restoreList.empty()) {
    // Read before clearRestoreList, which sets the failures back to zero. With five items of which
    // two failed, the partial message gets 2 and 5.
    const long long failed = restoreFailures, total = static_cast<long long>(restoreCount);
    clearRestoreList();
    // A restore that left items out says how many, never that all are restored.
    const auto text = !c ? std::nullopt : c->getString(failed ? "RestorePartly" : "RestoreFinished");
    std::optional<std::string> shown;
    if (text)
      shown = FormatStoreText(*text, failed ? std::vector<long long>{failed, total} : std::vector<long long>{1, 0});
    else if (failed && c)
      shown = c->errorText(-6666) ? c->errorText(-6666) : c->errorText(-1111);
    showMessage(shown, true);
    reloadAll();
    return;
  }
  continueRestore();
}

// Starts the next item of a restore. The list must not be empty, since back() is taken without a
// test; itemsRestored and itemDownloaded check that first.
void MTXStoreViewController::continueRestore() {
  MTXStoreController* c = StoreController();
  const auto left = static_cast<long long>(restoreList.size());
  const auto text = c ? c->getString("RestoreNumItems") : std::nullopt;
  const long long total = static_cast<long long>(restoreCount);
  // The number counts the item about to start: of three items, 3 left gives 1, and 1 left gives 3.
  // It is worked out before the id is popped.
  showMessage(text ? std::optional<std::string>(FormatStoreText(*text, {total + 1 - left, total})) : std::nullopt,
              false);
  const int sellId = restoreList.back();
  restoreList.pop_back();
  if (findItemIndex(sellId) < 0) {
    // The item left the list meanwhile: skip it and go on with the next.
    dItemSellId = sellId;
    // Counts as a failure and calls back into this method while ids remain. Each round removes one
    // id, so the chain ends.
    itemDownloaded(sellId, false);
    return;
  }
  startItemDownload(sellId, true);
}

// Takes the owned list, updates the grants of the items shown, and queues those granted but not
// yet installed. Entries that are not objects or not in the current list are passed over.
void MTXStoreViewController::itemsRestored(const nlohmann::json& data) {
  MTXStoreInfo* info = StoreInfo();
  if (!info) return;
  // An empty owned list restores nothing, and says so.
  if (data.is_array() && info->mtxItemsList.is_array()) {
    for (const auto& entry : data) {
      if (!entry.is_object()) continue;
      const int sellId = host::intValue(entry.value("itemSellId", nlohmann::json(0)));
      const int index = findItemIndex(sellId);
      if (index < 0) continue;
      const bool granted = host::boolValue(entry.value("granted", nlohmann::json(false)));
      setItemGranted(index, granted);
      if (granted && info->getItemStatus(sellId) != 3) {
        restoreList.push_back(sellId);
        // Stays true after the last id has been popped, so the result of that last download is
        // still counted as part of the restore. An empty restoreList alone would not show that.
        hasRestoreList_ = true;
      }
    }
  }
  MTXStoreController* c = StoreController();
  // The cards follow the owned list the restore asked for.
  loadMtxProductsList();
  if (!hasRestoreList_) {
    showMessage(c ? c->getString("RestoreNothing") : std::nullopt, true);
    return;
  }
  // The count and the flag come before continueRestore: its message uses the count, and
  // showMessage needs the flag to give the alert its progress bar and Cancel button.
  restoreCount = restoreList.size();
  restoreDownloading = true;
  continueRestore();
}

// Returns true when the failure belonged to a restore and has been dealt with here as an item not
// installed. False leaves the failure to the caller.
bool MTXStoreViewController::itemDownloadFailed(int sellId) {
  if (!hasRestoreList_) return false;
  if (!StoreItemDownloaded(sellId, false)) itemDownloaded(sellId, false);
  return true;
}

// Ends a restore in whatever stage it is. restoreCount is left as it was, since itemsRestored sets
// it anew before the next one.
void MTXStoreViewController::clearRestoreList() {
  restoreList.clear();
  hasRestoreList_ = false;
  restoreDownloading = false;
  restoreFailures = 0;
}

// ---------------------------------------------------------------------------------------
// Messages and loading alerts.

void MTXStoreViewController::showMessage(const std::optional<std::string>& text, bool dismiss) {
  // No text means close the current alert. With text, dismiss set gives a message the player
  // closes, and dismiss clear gives a waiting alert whose button cancels the request. At most one
  // alert is kept in msgView, so a new one first takes down the old.
  MTXStoreController* c = StoreController();
  const int state = c ? c->loadingState : -1;
  if (!text) {
    if (!msgView) return;
    if (c) c->m_bLoadStoreFirstTime = false;
    // A download alert not yet on screen is closed when it comes on screen
    // (didPresentAlertView), so a download that ended first leaves no alert behind.
    const bool waitForScreen = state == 2 && !msgView->isPresented() && !(c && c->m_ForceStopLoading);
    if (!waitForScreen) {
      if (c) c->m_ForceStopLoading = false;
      msgView->setDelegate(nullptr);  // the program's own dismissal is no button tap
      if (msgView->isVisible()) msgView->dismissWithClickedButtonIndex(0, false);
      setLoadingState(-1);
    }
    // An alert still waiting for the screen is let go here with its delegate and state 2 left in
    // place, since didPresentAlertView needs both to close it.
    msgView.reset();
    return;
  }
  if (msgView) {
    msgView->setDelegate(nullptr);
    if (msgView->isVisible()) msgView->dismissWithClickedButtonIndex(0, false);
    msgView.reset();
  }
  // Falls back to the key itself, so a button still has a readable title when the text is not
  // found.
  auto word = [&](const char* key) { return c && c->getString(key) ? *c->getString(key) : std::string(key); };
  if (dismiss && c && c->m_bLowVersionMessage) {
    // The empty lines make the alert tall enough for the label laid over it.
    msgView = std::make_shared<host::uikit::AlertView>("", "\n\n\n\n\n", this, word("Close"));
    auto label = std::make_shared<host::uikit::Label>(Rect{10, 0, 260, 160}, *text);
    label->setName("LowVersionLabel");
    label->setFont("DejaVu Sans", 13, false);
    label->setNumberOfLines(8);
    label->setTextAlignment(host::cg::TextAlignment::Left);
    label->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    // Dark: this platform's alert box is light (white text would not show on it).
    label->setTextColor(0xFF222222);
    msgView->addSubview(label);
  } else if (dismiss) {
    msgView = std::make_shared<host::uikit::AlertView>("", *text, this, word("Dismiss"));
  } else if (state == 1 || (state == 3 && !restoreDownloading)) {
    // These waits get an empty button title. Downloads and purchases fall to the branch below,
    // with Cancel and blank lines that leave room for the bar or the spinner.
    msgView = std::make_shared<host::uikit::AlertView>("", *text, this, "");
  } else {
    msgView = std::make_shared<host::uikit::AlertView>("", *text + "\n\n\n", this, word("Cancel"));
  }
  // Decided now for the later tap: on a waiting alert a tap means cancel, while on a message it
  // just closes it.
  requestCancelled = !dismiss;
  if (dismiss) {
    if (c) c->m_bLoadStoreFirstTime = false;
  } else if (state == 2 || (state == 3 && restoreDownloading)) {
    // The track goes in first so that the fill lies on top of it.
    if (loadingBar) msgView->addSubview(loadingBar);
    if (fillBar) msgView->addSubview(fillBar);
  } else {
    auto indicator = std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{140, 75}, true);
    indicator->setFrame({115, 50, 50, 50});
    indicator->setName("LoadingIndicator");
    indicator->startAnimating();
    msgView->addSubview(indicator);
  }
  msgView->show();
}

// Closes a download alert that comes on screen only after itemDownloaded has run; a purchase, a
// restore or a download still going on is left alone.
void MTXStoreViewController::didPresentAlertView(host::uikit::AlertView& alert) {
  MTXStoreController* c = StoreController();
  if (!c || c->loadingState != 2 || !itemDownloaded_) return;
  alert.setDelegate(nullptr);
  alert.dismissWithClickedButtonIndex(0, false);
  setLoadingState(-1);
}

void MTXStoreViewController::alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int) {
  // The store may close below: the screen lives to the end of this call.
  auto keep = shared_from_this();
  // The tapped alert is already closing, so it is dropped here and later messages don't try to
  // dismiss it again.
  if (&alert == msgView.get()) msgView.reset();
  MTXStoreController* c = StoreController();
  if (!c) return;
  c->m_bLowVersionMessage = false;
  if (requestCancelled) {
    requestCancelled = false;
    // Done before the reload, so that a cancelled restore can't continue with its remaining items.
    clearRestoreList();
    CancelRequestById(c->m_currRequestId);
    // Cancelling the first load leaves no list to return to, so the store closes. After that first
    // load, the list is just loaded again.
    if (c->m_bLoadStoreFirstTime) {
      c->m_bExitFromStore = true;
      ExitStore();
      return;
    }
    loadMtxProductsList();
  } else if (c->m_bLowVersionError) {
    c->m_bExitFromStore = true;
    ExitStore();
    return;
  }
  // Looked up again, because the calls above may have changed what the store holds.
  if ((c = StoreController())) {
    c->m_ForceStopLoading = false;
    setLoadingState(-1);
  }
}

// ---------------------------------------------------------------------------------------
// Tick.

double MTXStoreViewController::descriptionFontSize() const { return IsStoreSupported() ? 12 : 13; }

// The screen's tick moves the ticker, scrolls the open card's description, and sets the width of
// the download bar.
void MTXStoreViewController::update() {
  ++ticks_;
  if (navBar) navBar->update();
  // The counter goes from 0 to 81 and is reset on the call after that, so the description moves
  // once in 82 calls.
  if (frameCounter > 80) {
    frameCounter = 0;
    if (descTextView) {
      const double line = StoreLineHeight(descriptionFontSize(), false) + 1;
      const double offset = descTextView->contentOffset().y;
      const double viewH = descTextView->frame().height;
      double next;
      if (IsStoreSupported() && !StoreOldDevice(hardwareVersion)) {
        // Goes back to the top once the view reaches past the end of the text. With a step of 16,
        // a view 64 high and text 100 high, the offsets run 0, 16, 32, 48 and then 0, as 48 + 64
        // is more than 100.
        next = offset + viewH > descMsgHeight ? 0 : offset + line;
      } else {
        // In this mode the text rests about half a line down, as initCellView sets it up, so it
        // returns to that offset and not to 0.
        const double h = std::floor(StoreLineHeight(descriptionFontSize(), false) / 2) + 1;
        next = h + offset + viewH > descMsgHeight + 3 * h ? h : offset + line;
      }
      descTextView->setBoundsOrigin({0, next});
    }
  } else {
    ++frameCounter;
  }
  MTXStoreController* c = StoreController();
  if (c && fillBar && (c->loadingState == 2 || (c->loadingState == 3 && restoreDownloading))) {
    // Clamped because the value is used as a percentage of the picture's width: 25 with a picture
    // 200 wide gives a bar of 50.
    const int p = std::clamp(GetItemDownloadProgress(dItemSellId), 0, 100);
    const double w = fillBar->image() ? fillBar->image()->width() : 0;
    Rect f = fillBar->frame();
    fillBar->setFrame({40, 65, p * w / 100, f.height});
  }
}

// ---------------------------------------------------------------------------------------
// Help and web pages.

void MTXStoreViewController::displayWebViewFromData(const std::string& html) {
  // Cleared here, so back closes this page unless a link is followed from it. The old page is
  // removed before the new one is made, and the bar is then reduced to its back button.
  if (navBar) navBar->showingInGameBrowser = false;
  hideWebView();
  webView = std::make_shared<host::uikit::WebView>(Rect{0, 44, W, H - 44});
  webView->setName("StoreWebView");
  webView->setBackgroundColor(0xFF808080);
  webView->setDelegate(std::weak_ptr<host::uikit::WebViewDelegate>(
      std::static_pointer_cast<MTXStoreViewController>(shared_from_this())));
  webView->loadHTMLString(html, "");
  if (view()) view()->addSubview(webView);
  if (navBar) navBar->showBackOnly();
}

// Does the same as displayWebViewFromData, but loads the page from an address instead of text
// already at hand.
void MTXStoreViewController::displayWebView(const std::string& url) {
  if (navBar) navBar->showingInGameBrowser = false;
  hideWebView();
  webView = std::make_shared<host::uikit::WebView>(Rect{0, 44, W, H - 44});
  webView->setName("StoreWebView");
  webView->setDelegate(std::weak_ptr<host::uikit::WebViewDelegate>(
      std::static_pointer_cast<MTXStoreViewController>(shared_from_this())));
  webView->loadRequest(url);
  if (view()) view()->addSubview(webView);
  if (navBar) navBar->showBackOnly();
}

// Removes just the page. The top bar keeps its back-only form until hideBackOnly is called, which
// backAction does itself.
void MTXStoreViewController::hideWebView() {
  if (!webView) return;
  webView->stopLoading();
  webView->removeFromSuperview();
  webView.reset();
}

// Returning false keeps the page in place. Links to the application store are handed to the
// system. While the help shows, so are the links tapped in it, and the flag makes the back button
// return to the help. The check on the link type lets the help text itself load.
bool MTXStoreViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                                        host::uikit::WebViewNavigationType type) {
  auto* app = host::uikit::Application::shared();
  if (url.find(kApplicationStoreHost) != std::string::npos) {
    if (app) app->openURL(url);
    return false;
  }
  if (navBar && navBar->showingHelp && type == host::uikit::WebViewNavigationType::LinkClicked) {
    if (app) app->openURL(url);
    navBar->showingInGameBrowser = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Cards.

std::shared_ptr<host::cg::Image> MTXStoreViewController::storeImage(const std::string& key) const {
  MTXStoreController* c = StoreController();
  // A key the controller doesn't know is used as a file name, which is why a face may be a key
  // such as "FreeImg" or a file such as "button_price.png".
  const auto name = c ? c->getImageName(key) : std::nullopt;
  return host::cg::loadNamedImage(name ? *name : key);
}

// Draws a dark and a light line one point apart: upright and as high as the card in landscape,
// level and 320 wide in portrait.
void MTXStoreViewController::drawDividers(host::uikit::View& view, bool dark, bool light, double x, double y) {
  const double S = StoreCardHeight(static_cast<int>(H));
  if (landscape_) {
    if (dark) view.addSubview(StoreImageView(host::cg::loadNamedImage("divider_dark.png"), {x, y, 1, S}, "DividerDark"));
    if (light)
      view.addSubview(StoreImageView(host::cg::loadNamedImage("divider_light.png"), {x + 1, y, 1, S}, "DividerLight"));
  } else {
    if (dark)
      view.addSubview(
          StoreImageView(host::cg::loadNamedImage("divider_dark_port.png"), {x, y, 320, 1}, "DividerDark"));
    if (light)
      view.addSubview(
          StoreImageView(host::cg::loadNamedImage("divider_light_port.png"), {x, y + 1, 320, 1}, "DividerLight"));
  }
}

// Builds the picture of one row: the banner, the no-items picture, a closed card or the open card.
// The cases are tested in the order that itemIndexForRow implies, so beyond them a negative index
// means a row without an item and gives a blank card.
std::shared_ptr<host::uikit::View> MTXStoreViewController::initCellView(unsigned row, bool selected) {
  const double S = StoreCardHeight(static_cast<int>(landscape_ ? H : W));
  const int n = itemCount();
  const double collapsedW = landscape_ ? 88 : 320, collapsedH = landscape_ ? S : 75;
  auto card = std::make_shared<host::uikit::View>(Rect{0, 0, collapsedW, collapsedH});
  card->setName("Card");
  if (hasBanner() && row == 0) {
    auto banner = StoreImageView(bannerImg, StoreCentred(bannerImg.get(), collapsedW, collapsedH, true), "Banner");
    card->addSubview(banner);
    return card;
  }
  if (inMyStuff() && n == 0) {
    auto image = storeImage("NoItemsImg");
    card->addSubview(StoreImageView(image, StoreCentred(image.get(), collapsedW, collapsedH, false), "NoItems"));
    drawDividers(*card, true, true, 0, 0);
    if (landscape_)
      drawDividers(*card, true, true, 88, 0);
    else
      drawDividers(*card, true, true, 0, 75);
    return card;
  }
  const int index = itemIndexForRow(static_cast<int>(row));
  if (index < 0) return card;
  const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]);
  // A closed card draws the divider at its leading edge; the last one also draws the closing
  // divider.
  const bool last = index == n - 1;
  // The list can change before the pictures are loaded again, so the position is checked against
  // both.
  const auto shot = index < static_cast<int>(imgProducts.size()) ? imgProducts[static_cast<size_t>(index)] : nullptr;
  auto title = std::make_shared<host::uikit::Label>(Rect{}, item.title);
  title->setName("Title");
  title->setTextColor(0xFFFFFFFF);
  title->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  const double D = StoreLineHeight(descriptionFontSize(), false);
  if (!selected) {
    const double L = StoreLineHeight(13, true);
    title->setFont("DejaVu Sans", 13, true);
    drawDividers(*card, true, true, 0, 0);
    if (landscape_) {
      if (last) drawDividers(*card, true, true, 86, 0);
      // Centres title, thumbnail and button as a block, then lifts it by 35. With S 240 and L 15,
      // the title starts at 26.5, the thumbnail at 61.5 and the button at 104.5.
      const double y0 = (S - 3 * L - 72) / 2 - 35;
      title->setNumberOfLines(2);
      title->setFrame({9, y0, 70, 2 * L});
      card->addSubview(title);
      const double thumbY = y0 + 2 * L + 5;
      card->addSubview(StoreImageView(shot, {4, thumbY, 80, 38}, "Thumbnail"));
      card->addSubview(initCellButton(static_cast<unsigned>(index), false, thumbY + 43));
    } else {
      if (last) drawDividers(*card, true, true, 0, 73);
      // A new item leaves 13 points at the top for its ribbon, so the title starts at 25 instead
      // of 18.5.
      const double N = item.isNew ? 13 : 0;
      const double yP = N + (75 - 38 - N) / 2;
      title->setNumberOfLines(1);
      title->setFrame({90, yP, 140, L});
      card->addSubview(title);
      card->addSubview(StoreImageView(shot, {5, yP, 80, 38}, "Thumbnail"));
      card->addSubview(initCellButton(static_cast<unsigned>(index), false, 14));
    }
  } else {
    const double T = StoreLineHeight(15, true);
    card->setFrame({0, 0, landscape_ ? 178.0 : 320.0, landscape_ ? S : 150.0});
    auto panel = StoreImageView(host::cg::loadNamedImage(landscape_ ? "open_panel.png" : "open_panel_port.png"),
                                card->bounds(), "OpenPanel");
    card->addSubview(panel);
    title->setFont("DejaVu Sans", 15, true);
    title->setNumberOfLines(2);
    const int shortSide = static_cast<int>(landscape_ ? H : W);
    const double lines = StoreDescriptionLines(shortSide);
    Rect descFrame;
    double descWidth;
    if (landscape_) {
      drawDividers(*card, true, true, 0, 0);
      drawDividers(*card, true, true, 178, 0);
      // The open card stacks title, screenshot, button and text. With S 290, T 18 and D 14, the
      // title starts at 21.5, the screenshot at 62.5, the button at 147.5 and the text at 173.5.
      const double y1 = (S - 2 * T - 119 - 3 * D) / 2 - 25;
      title->setTextAlignment(host::cg::TextAlignment::Center);
      // The open card's title starts at its top edge, where a new item's ribbon stands:
      // the centred title keeps clear of the ribbon on both sides (wrapping when it must).
      double inset = 0;
      // Applies only if the ribbon reaches down to the title. A ribbon 30 wide gives an inset of
      // 34 and leaves the title 102 points.
      if (const auto ribbon = item.isNew ? storeImage("NewRibbonImg") : nullptr; ribbon && ribbon->height() > y1)
        inset = kRibbonX + ribbon->width() + 2;
      title->setFrame({inset, y1, 170 - 2 * inset, 2 * T});
      card->addSubview(title);
      const double shotY = y1 + 2 * T + 5;
      card->addSubview(StoreImageView(shot, {4, shotY, 170, 80}, "Screenshot"));
      const double buttonY = shotY + 85;
      card->addSubview(initCellButton(static_cast<unsigned>(index), true, buttonY));
      // The extra point per line matches the step of update, which scrolls by a line height plus
      // one.
      descFrame = {5, buttonY + 26, 172, lines + lines * D};
      descWidth = 170;
    } else {
      drawDividers(*card, true, true, 0, 0);
      drawDividers(*card, true, true, 0, 150);
      title->setFrame({5, 16, 200, 2 * T});
      card->addSubview(title);
      card->addSubview(StoreImageView(shot, {5, 2 * T + 24, 170, 80}, "Screenshot"));
      card->addSubview(initCellButton(static_cast<unsigned>(index), true, 14));
      descFrame = {170, 2 * T + 24 - (IsStoreSupported() ? 0 : 15), 154, 6 * D + 6};
      descWidth = 154;
    }
    // Kept in a member so that update can scroll it; opening another card puts that card's text
    // here.
    descTextView = std::make_shared<host::uikit::TextView>(descFrame, item.desc);
    descTextView->setName("Description");
    descTextView->editable = false;
    descTextView->setBackgroundColor(0);
    descTextView->setTextColor(0xFFFFFFFF);
    descTextView->setFont(descriptionFontSize(), false);
    host::cg::TextStyle style;
    style.size = descriptionFontSize();
    style.lineBreak = host::cg::LineBreakMode::CharWrap;
    style.numberOfLines = 0;
    // The full height of the text, which tells update when to start again from the top. It is
    // capped at 1000.
    descMsgHeight = std::min(1000.0, host::cg::measureText(item.desc, style, descWidth).height);
    // Gives the reader a full interval at the start of the text before it first moves.
    frameCounter = 0;
    if (!IsStoreSupported() || StoreOldDevice(hardwareVersion)) descTextView->setBoundsOrigin({0, D / 2 + 1});
    card->addSubview(descTextView);
  }
  // Added last, so the ribbon lies over the title and the picture.
  if (item.isNew) {
    auto ribbon = storeImage("NewRibbonImg");
    const double x = landscape_ ? kRibbonX : 1, y = landscape_ ? 0 : 2;
    card->addSubview(StoreImageView(ribbon, {x, y, ribbon ? double(ribbon->width()) : 0,
                                             ribbon ? double(ribbon->height()) : 0},
                                    "NewRibbon"));
  }
  return card;
}

namespace {

// The look of a card button: image key, title and frame. Keeping them together lets initCellButton
// and swapBuyBtLabel change a button in one step.
struct StoreFace {
  std::string face;
  std::string title;
  Rect frame;
};

void StoreApplyFace(StoreCardButton& button, const StoreFace& f, const std::shared_ptr<host::cg::Image>& image) {
  button.face = f.face;
  button.setName(f.face);
  button.setBackgroundImage(image, host::uikit::ControlState::Normal);
  button.setBackgroundImage(image, host::uikit::ControlState::Highlighted);
  button.setTitle(f.title, host::uikit::ControlState::Normal);
  button.setTitle(f.title, host::uikit::ControlState::Highlighted);
  button.setFrame(f.frame);
}

}  // namespace

// Picks face and action from the item's state, testing first for sale, then for a free item not
// yet taken, and last for install or installed. An index outside the list gives a bare button
// without an action. On the open card it also starts the timer that alternates the face.
std::shared_ptr<StoreCardButton> MTXStoreViewController::initCellButton(unsigned index, bool selected, double y) {
  auto button = std::make_shared<StoreCardButton>();
  button->setTag(static_cast<int>(index));
  button->setTitleColor(0xFFFFFFFF, host::uikit::ControlState::Normal);
  button->setTitleColor(0xFFFFFFFF, host::uikit::ControlState::Highlighted);
  if (static_cast<int>(index) >= itemCount()) return button;
  const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[index]);
  const int status = StoreInfo()->getItemStatus(item.sellId);
  const bool supported = IsStoreSupported();
  if (supported) {
    // Counted in characters: a three-letter symbol ("CHF") needs the smaller size.
    size_t chars = 0;
    // Counts the bytes that don't continue a UTF-8 character: the euro sign has three bytes but
    // counts as 1 and keeps size 12, while "CHF" counts as 3 and gets size 10.
    for (unsigned char ch : item.currencySymbol) chars += (ch & 0xC0) != 0x80;
    button->setFont(chars >= 3 ? 10 : 12, true);
    button->setTitleLines(1, host::cg::LineBreakMode::WordWrap);
  }
  const bool L = landscape_;
  StoreFace f;
  if (itemIsForSale(item, status)) {
    if (!selected && supported) {
      f = {"button_price.png", StorePriceTitle(item), L ? Rect{19, y, 50, 24} : Rect{255, 14, 50, 24}};
      // The price on a closed card opens the card instead of buying, so the purchase itself takes
      // a second tap on the open card.
      button->action = StoreCardAction::Highlight;
    } else {
      f = {"BuyNowImg", "", L ? (selected ? Rect{54, y, 70, 24} : Rect{9, y, 70, 24}) : Rect{240, 14, 70, 24}};
      button->action = StoreCardAction::Buy;
    }
  } else if (item.free && !item.granted && status != 3 && !selected) {
    // An installed free item shows Installed, also after the list came again from the
    // catalogue (which keeps no grant for free items).
    f = {"FreeImg", "", L ? Rect{19, y, 50, 24} : Rect{255, 14, 50, 24}};
    button->action = StoreCardAction::Download;
  } else {
    // Reached by owned items, and by a free item on its open card, where Install leads to
    // downloadAction and its grant.
    const Rect frame = L ? (selected ? Rect{53, y, 72, 24} : Rect{8, y, 72, 24}) : Rect{240, 14, 72, 24};
    if (status == 3) {
      f = {"InstalledImg", "", frame};
      button->action = StoreCardAction::Highlight;
    } else {
      f = {"InstallImg", "", frame};
      button->action = StoreCardAction::Download;
    }
  }
  StoreApplyFace(*button, f, storeImage(f.face));
  std::weak_ptr<MTXStoreViewController> weak =
      std::static_pointer_cast<MTXStoreViewController>(shared_from_this());
  // Copied now, so the face may alternate later without changing what a tap does.
  const StoreCardAction action = button->action;
  const int tag = static_cast<int>(index);
  button->setAction([weak, action, tag] {
    auto self = weak.lock();
    if (!self) return;
    if (action == StoreCardAction::Buy)
      self->buyAction(tag);
    else if (action == StoreCardAction::Download)
      self->downloadAction(tag);
    else
      self->hightlightAction(tag);
  });
  if (selected) {
    // One card is open at a time, so a single timer is enough and the previous one is stopped. The
    // new one holds screen and button weakly and ends itself when either is gone.
    if (buyBtTimer) buyBtTimer->invalidate();
    swapButton_ = button;
    std::weak_ptr<StoreCardButton> weakButton = button;
    buyBtTimer = host::RunLoop::main().scheduleTimer(
        host::Duration(static_cast<int64_t>(kSwapSeconds * 1e9)), true, [weak, weakButton](host::Timer& t) {
          auto self = weak.lock();
          auto b = weakButton.lock();
          if (!self || !b) {
            t.invalidate();
            return;
          }
          self->swapBuyBtLabel(*b);
        });
  }
  return button;
}

// Alternates the open card's button between its action and its price, telling the two apart by
// whether the button has a title. The plain face stays for two firings and the titled one for one:
// with a firing every 1.5 seconds, that is 3 seconds of buy and 1.5 of price.
void MTXStoreViewController::swapBuyBtLabel(StoreCardButton& button) {
  const int index = button.tag();
  if (index < 0 || index >= itemCount()) return;
  const StoreItem item = StoreItem::read(StoreInfo()->mtxItemsList[static_cast<size_t>(index)]);
  const int status = StoreInfo()->getItemStatus(item.sellId);
  const Rect now = button.frame();
  const double y = now.y;
  const bool L = landscape_;
  StoreFace f;
  if (!button.title().empty()) {
    if (itemIsForSale(item, status))
      f = {"BuyNowImg", "", now};
    else
      f = {status == 3 ? "InstalledImg" : "InstallImg", "", L ? Rect{53, y, 72, 24} : Rect{240, 14, 72, 24}};
  } else {
    int& counter = swapCounter();
    if (++counter < 2) return;
    counter = 0;
    // The title is a single space, not empty, so the next firing sees a titled button and changes
    // it back.
    if (item.free)
      f = {"FreeImg", " ", L ? Rect{64, y, 50, 24} : Rect{240, 14, 50, 24}};
    else if (IsStoreSupported())
      f = {"button_price.png", StorePriceTitle(item), now};
    else
      f = {"BuyNowImg", "", now};
  }
  StoreApplyFace(button, f, storeImage(f.face));
}
