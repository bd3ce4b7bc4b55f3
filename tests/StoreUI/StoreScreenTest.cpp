// The store's screen on the online core (its requests held, never sent): the item cards,
// expansion, buying, downloading and restoring with their alerts, the category bar and the
// top bar. Results the server would bring are handed to the store callback directly.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/MTXStoreCatBar.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXStoreNavBar.h"
#include "StoreUI/MTXStoreViewController.h"
#include "StoreUI/MTXTransObserver.h"
#include "StoreUI/StoreTextFormat.h"
#include "host/device/Device.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/Values.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScreenLayer.h"
#include "host/graphics2d/Canvas.h"
#include "host/gl/FrameSink.h"
#include "host/foundation/FileIO.h"
#include "host/graphics2d/Png.h"
#include "ScreenGolden.h"
#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using host::uikit::IndexPath;
using nlohmann::json;

// Makes store table text in UTF-16 little-endian: the byte order mark FF FE first, then each
// character as its byte and a zero byte. "en" becomes FF FE 65 00 6E 00. This holds for ASCII
// input; a UTF-8 letter of several bytes would turn into several wrong characters.
std::string ScreenUtf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // The comma joins both appends into one loop body. The zero goes in as a char, so it becomes
  // part of the string and does not end it.
  for (char ch : ascii) out += ch, out += '\0';
  return out;
}

// Builds a product by its sell id alone, so tests can name a card by number: title "Pack 3" and
// price 0.99 follow from Item(3). With the defaults it is a paid item with a small pack to
// download. Fields not set here keep the defaults of MTXProduct.
MTXProduct Item(int sellId, bool free = false, bool downloadable = true, int packSize = 1000) {
  MTXProduct p;
  p.m_iSellId = sellId;
  // The payment queue and the simulated store know the item by this text, "com.qz.mtx.1" for sell
  // id 1, so the same function must name it wherever a test adds products to that store.
  p.m_ProdIdentifier = ProductIdentifierForSellId(sellId);
  p.m_Title = "Pack " + std::to_string(sellId);
  p.m_Desc = "A pack of things for the home.";
  p.m_bFreeItem = free;
  p.m_bDownlodable = downloadable;
  p.m_iPackSize = packSize;
  p.m_dItemPrice = 0.99;
  return p;
}

// Searches depth first: a child is compared before its own subviews, and the first match ends the
// search. The root's own name is not looked at. When nothing bears the name the result is null,
// which tests use to ask whether a view is there.
std::shared_ptr<host::uikit::View> Named(const host::uikit::View& root, const std::string& name) {
  for (const auto& v : root.subviews()) {
    if (v->name() == name) return v;
    if (auto found = Named(*v, name)) return found;
  }
  return nullptr;
}

// Ties the store, the simulated payments and the device settings together for a test. The fixture
// also plays the game: a listener keeps the core's events in game and answers unlocks as
// unlockTaken says. Tests reach a ready screen through open() and read results through shown() and
// events().
class StoreScreen : public onlinetest::FakeServerCoreTest {
 protected:
  // The base class starts first because it brings the bundle and the core that the rest relies on.
  // The store, payment queue, simulated store and event log are shared by the whole process, so
  // what an earlier test left in them is dropped before the core starts.
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    ResetStoreForTesting();
    host::storekit::PaymentQueue::defaultQueue().resetForTesting();
    host::storekit::SimulatedStore::shared().resetForTesting();
    host::storekit::setProductClassAvailable(true);
    ResetLoggedServerEventsForTesting();
    // The swap counter and the ticker index are reached through static functions and outlive a
    // screen. Without these two resets a test would begin in the middle of another test's button
    // swap or ticker round.
    MTXStoreViewController::swapCounter() = 0;
    MTXStoreNavBar::tickerIndex() = 0;
    writeConfig();
    startKnownCore({"product", "m2u", "drm"});
    // The game: it takes an unlock (event 14) as told and reports back, as its bridge does.
    RegisterEventListener(
        [this](int e, int r, const json& d) {
          // The event is kept before it is answered, because StoreItemDownloaded runs inside this
          // callback and can set off further events. That way game holds them in the order they
          // were raised.
          game.push_back({e, r, d});
          // An empty unlockTaken stands for a game that stays silent, so the optional is tested
          // before it is read. The sell id is taken through intValue because event data may carry
          // numbers as text.
          if (e == 14 && unlockTaken) StoreItemDownloaded(host::intValue(d["itemSellId"]), *unlockTaken);
        },
        0);
    // 64 MiB, ample for the default pack of 1000, so the space check stays out of the way in tests
    // that are not about it.
    setFreeBytes(64u << 20);
  }
  // The delivery check is a static hook and the device settings are global, so both go back to
  // their defaults here; a check left in place would change item states in later tests. The base
  // class ends last, after everything that was built on its core.
  void TearDown() override {
    MTXStoreInfo::setDeliveryCheck(nullptr);
    ResetStoreForTesting();
    MTXTransObserver::destroyInstance();
    host::storekit::PaymentQueue::defaultQueue().resetForTesting();
    host::storekit::SimulatedStore::shared().resetForTesting();
    host::uikit::AlertView::resetForTesting();
    host::setDeviceConfig(host::DeviceConfig());
    FakeServerCoreTest::TearDown();
  }
  // Writes the same settings under the landscape and the portrait file name, so a store opened
  // either way finds the same words. An ASSERT that fails here leaves this helper but not SetUp,
  // which carries on.
  void writeConfig() {
    const json config = {{"ErrorMessagesFile", "store/errors.json"},
                         {"StringsFile", "store/strings.json"},
                         {"ImageNamesFile", "store/images.json"},
                         {"HelpTextFile", "store/help.json"}};
    ASSERT_TRUE(host::writePropertyListFile((bundle / "storeconfig.plist").string(), config));
    ASSERT_TRUE(host::writePropertyListFile((bundle / "storeconfig_port.plist").string(), config));
    // The texts are short and distinct so that a test can tell from an alert's message alone which
    // path was taken. The %d places are filled by FormatStoreText, for example "Restoring 1 of 3".
    bundle.write("store/strings.json", ScreenUtf16(R"({"strings": [{"en": [{
        "LoadingItems": "Loading items", "PurchasingItem": "Purchasing", "DownloadingItem": "Downloading",
        "RestoringItems": "Restoring", "LowVersionMsg": "Old", "InsufficientSpaceMsg": "No room",
        "FreeItemsRestoreMsg": "Free only", "RestoreNumItems": "Restoring %d of %d",
        "RestoreFinished": "Done %d/%d", "RestoreNothing": "Nothing", "RestorePartly": "Failed %d of %d",
        "InstallFailedMsg": "Not installed", "Cancel": "Cancel", "Close": "Close",
        "Dismiss": "OK", "MyStuff": "Mine", "New": "New", "More": "More"}]}]})"));
    // With one entry in the table, errors that have no text of their own are seen as "General
    // error".
    bundle.write("store/errors.json", ScreenUtf16(R"({"strings": [{"en": [{"-1111": "General error"}]}]})"));
    bundle.write("store/images.json", ScreenUtf16(R"({"image_names": [{"en": [{"BuyNowImg": "buy.png"}]}]})"));
    bundle.write("store/help.json", ScreenUtf16(R"({"en": "<p>Help <a href='http://example.invalid/x'>x</a></p>"})"));
  }
  // Changes a copy of the current settings and puts it back, so the other device values survive.
  // Turning freeDiskFromSystem off makes the given number count instead of the real disk of the
  // machine running the tests.
  void setFreeBytes(uint64_t bytes) {
    host::DeviceConfig d = host::deviceConfig();
    d.freeDiskFromSystem = false;
    d.freeDiskBytes = bytes;
    host::setDeviceConfig(d);
  }
  // Opens the store with its first load over, on these items in category `category`.
  MTXStoreViewController& open(const std::vector<MTXProduct>& items, const std::string& category = "New",
                               bool landscape = true, int highlightRow = 0) {
    // The check is an EXPECT because ASSERT returns without a value and cannot stand in a function
    // that returns a reference. That reference points into the controller's view, so it is good
    // until the store is closed or reset.
    EXPECT_TRUE(ConnectToStore(std::string("menu"), landscape, std::nullopt, highlightRow));
    ResetLoggedServerEventsForTesting();  // the visit's own record: StoreMain's tests
    MTXStoreController& c = *StoreController();
    // The first load would wait for an answer that does not come. Its flag, its alert and its
    // loading state are therefore cleared by hand, which leaves the screen idle and ready for an
    // action.
    c.m_bLoadStoreFirstTime = false;
    c.storeView->showMessage(std::nullopt, false);
    c.loadingState = -1;
    setItems(items);
    // Items and category must be in place before the list is loaded: the rows and the card opened
    // at the start follow from both. In "MyStuff", for instance, no card is opened.
    StoreInfo()->m_CurrCat = category;
    c.storeView->loadMtxProductsList();
    return *c.storeView;
  }
  // Items are needed in two forms: the cache finds a product by sell id, the list gives the order
  // of the cards. Ids should differ, since two items with one id would share a cache entry while
  // both stay in the list.
  void setItems(const std::vector<MTXProduct>& items) {
    json cache = json::object(), list = json::array();
    for (const auto& p : items) {
      cache[std::to_string(p.m_iSellId)] = p.encode();
      list.push_back(p.toJson());
    }
    RestoreProductCache(cache);
    StoreInfo()->mtxItemsList = list;
  }
  // No alert gives "(none)", which differs from an alert with an empty message and reads well when
  // a comparison fails.
  std::string shown() const {
    auto alert = host::uikit::AlertView::frontAlert();
    return alert ? alert->message() : std::string("(none)");
  }
  // Keeps just the type numbers in the order of logging. A test that also cares for the values
  // reads LoggedServerEvents at the same index.
  std::vector<int> events() const {
    std::vector<int> out;
    for (const auto& e : LoggedServerEvents()) out.push_back(e.type);
    return out;
  }
  // Needs an open store: once the store has closed, StoreController() is null and must be asked
  // for directly.
  MTXStoreController& ctl() { return *StoreController(); }

  struct Seen {
    int event, requestId;
    json data;
  };
  // Grows through the whole test, so tests clear it before an action whose events they want to see
  // alone.
  std::vector<Seen> game;
  // How the game answers an unlock; none: it never answers.
  std::optional<bool> unlockTaken = true;
};

// Pins that a format is read by the store's own rules and not handed to printf: just integer
// conversions take a value, and other ones are copied as text without using one up. In "%1$d %d"
// with 5, the first stays as written and the second becomes 5.
TEST(StoreTextFormat, FillsOnlyIntegerConversionsInOrder) {
  struct Case {
    const char* format;
    std::vector<long long> args;
    const char* out;
  } cases[] = {
      {"%d of %d", {2, 3}, "2 of 3"},
      {"%i/%u %ld %lld%%", {1, 2, 3, 4}, "1/2 3 4%"},
      {"[%3d|%-3d|%03d]", {7, 7, 7}, "[  7|7  |007]"},
      {"%@ and %s and %n", {1, 2}, "%@ and %s and %n"},
      {"%1$d %d", {5}, "%1$d 5"},
      {"%*d %d", {5, 6}, "%*d 5"},
      {"%d %d %d", {1}, "1 %d %d"},  // too few: the rest stay as written
      {"%d", {1, 2, 3}, "1"},        // too many: ignored
      {"100%", {}, "100%"},
      {"%99999d", {1}, "%99999d"},  // widths beyond three digits are not filled
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStoreText(c.format, c.args), c.out) << c.format;
}

// A positive row counts from one, so row 4 opens index 3. Rows 0 and 6 open the third card, index
// 2, and a short list limits the index to its last card: two items give 1. Row -1 opens nothing.
TEST_F(StoreScreen, TheInitialExpansionFollowsTheRequestedRow) {
  struct Case {
    int row, items;
    std::optional<int> expanded;
  } cases[] = {{0, 5, 2}, {0, 2, 1}, {4, 10, 3}, {6, 10, 2}, {4, 3, 2}, {-1, 10, std::nullopt}, {0, 10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << " " << c.items);
    // Each case opens a store of its own, so the card opened in the case before cannot pass for
    // this one's.
    ResetStoreForTesting();
    std::vector<MTXProduct> items;
    for (int i = 0; i < c.items; ++i) items.push_back(Item(100 + i));
    auto& screen = open(items, "New", true, c.row);
    // Whether a card is open is asserted before its row is read; a wrong answer would otherwise
    // read an empty selection.
    ASSERT_EQ(screen.selection.has_value(), c.expanded.has_value());
    if (c.expanded) {
      EXPECT_EQ(screen.selection->row, *c.expanded);
    }
  }
  ResetLoggedServerEventsForTesting();
  // open() empties the log after connecting, so the empty log below speaks for loading the list.
  // Events of the connection itself are not covered here.
  auto& mine = open({Item(1), Item(2), Item(3)}, "MyStuff");
  EXPECT_FALSE(mine.selection);
  EXPECT_TRUE(events().empty());  // the initial expansion records nothing
}

// Walks the table through its row counts: an empty list still has one row for the "NoItems" card,
// two items give two rows, and a banner picture adds one in front. With the banner shown, row n
// stands for item n - 1.
TEST_F(StoreScreen, MyStuffShowsTheNoItemsCardOrTheBannerCardFirst) {
  auto& screen = open({}, "MyStuff");
  auto& table = *screen.itemsTable();
  table.layoutIfNeeded();
  ASSERT_EQ(table.numberOfRowsInSection(0), 1);
  auto card = screen.initCellView(0, false);
  ASSERT_TRUE(Named(*card, "NoItems"));
  std::vector<double> dividers;
  for (const auto& v : card->subviews())
    if (v->name() == "DividerDark") dividers.push_back(v->frame().x);
  // The sole card is also the last one, so it has a divider at its left edge and the closing one
  // at 88.
  EXPECT_EQ(dividers, (std::vector<double>{0, 88}));

  // A banner card comes first; a tap records 30013 and expands nothing.
  Banner banner;
  banner.m_iBannerId = 42;
  banner.m_URL = "";
  banner.m_ImgData = std::string("\x89PNG", 4);  // not decodable: no banner picture
  StoreInfo()->mtxBanner = banner.encode();
  setItems({Item(1), Item(2)});
  screen.loadMtxProductsList();
  EXPECT_FALSE(screen.bannerImg);  // an undecodable banner shows no banner card
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  // The picture is set straight on the screen because the banner's bytes gave none. The table is
  // reloaded after it, since the number of rows depends on whether there is a banner picture.
  screen.bannerImg = host::cg::Image::create(80, 40);
  table.reloadData();
  ASSERT_EQ(table.numberOfRowsInSection(0), 3);
  ResetLoggedServerEventsForTesting();
  table.tapRow({0, 0});
  EXPECT_EQ(events(), std::vector<int>{30013});
  EXPECT_EQ(LoggedServerEvents()[0].value1, "42");
  EXPECT_FALSE(screen.selection);
  // An item card while the banner shows: 40002 for the item one row up.
  table.tapRow({0, 2});
  ASSERT_EQ(events(), (std::vector<int>{30013, 40002}));
  // Row 2 less the banner row is index 1, the item with sell id 2.
  EXPECT_EQ(LoggedServerEvents()[1].value1, "2");
  EXPECT_EQ(LoggedServerEvents()[1].value2, "MyStuff");
  // The expanded card tapped again collapses and records nothing.
  table.tapRow({0, 2});
  EXPECT_FALSE(screen.selection);
  EXPECT_EQ(events().size(), 2u);
  // Without a banner card, expansion in "MyStuff" is not recorded.
  screen.bannerImg.reset();
  // The reload drops the banner row, so row 0 is the first item again and the tap below opens
  // index 0.
  table.reloadData();
  table.tapRow({0, 0});
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(screen.selection->row, 0);
}

// Buying and downloading share one rule on space. With a pack of 0 bytes, 4 MiB free is refused
// and 6 MiB is enough; a pack of 7 MiB does not fit in 6 MiB; a size of -1 is refused even with 64
// MiB free.
TEST_F(StoreScreen, TooLittleSpaceRefusesBuyingAndDownloading) {
  struct Case {
    uint64_t free;
    int packSize;
    bool proceeds;
  } cases[] = {{4u << 20, 0, false}, {64u << 20, -1, false}, {6u << 20, 0, true}, {6u << 20, 7 << 20, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.free << " " << k.packSize);
    ResetStoreForTesting();
    host::uikit::AlertView::resetForTesting();
    setFreeBytes(k.free);
    auto& screen = open({Item(1, false, true, k.packSize), Item(2, true, true, k.packSize)});
    screen.buyAction(0);
    // Comparing two truth values checks both directions: the message must show when the action is
    // refused and must be absent when it goes on. Loading state 4 marks a purchase, 2 a download
    // and -1 an idle screen.
    EXPECT_EQ(shown() == "No room", !k.proceeds);
    EXPECT_EQ(ctl().loadingState, k.proceeds ? 4 : -1);
    host::uikit::AlertView::resetForTesting();
    // The purchase may have left the screen loading with an alert up. Both are cleared so that the
    // download is judged from the same start as the purchase was.
    ctl().loadingState = -1;
    screen.downloadAction(1);
    EXPECT_EQ(shown() == "No room", !k.proceeds);
    EXPECT_EQ(ctl().loadingState, k.proceeds ? 2 : -1);
  }
}

// Follows one item from the tap to the installed card and calls itemPurchased by hand in place of
// the server. The event log is not emptied on the way, so each expected list holds the earlier
// events too.
TEST_F(StoreScreen, BuyingRecordsItsEventsAndAGrantedPurchaseDownloads) {
  auto& screen = open({Item(1), Item(2), Item(3)});
  screen.buyAction(2);
  EXPECT_EQ(events(), (std::vector<int>{40003, 40009}));
  // The slot in the event counts from one: index 2 is "Slot #3".
  EXPECT_EQ(LoggedServerEvents()[1].value2, "Slot #3");
  EXPECT_EQ(ctl().loadingState, 4);
  EXPECT_EQ(shown(), "Purchasing\n\n\n");
  // Kept to show later that the download runs under a request id of its own and not under the
  // purchase's.
  const int purchase = ctl().m_currRequestId;
  EXPECT_TRUE(IsRequestIdInUse(purchase));

  // Not granted: the alert closes, no event, no download.
  screen.itemPurchased(3, false);
  EXPECT_EQ(shown(), "(none)");
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(ctl().loadingState, -1);

  // A result for an item not shown changes no card but closes the alert.
  ctl().startLoading(1);
  screen.itemPurchased(999, true);
  EXPECT_EQ(shown(), "(none)");
  EXPECT_EQ(events().size(), 2u);

  screen.itemPurchased(3, true);
  EXPECT_EQ(events(), (std::vector<int>{40003, 40009, 40006, 40008}));
  // "menu" is the origin that open() passed to ConnectToStore.
  EXPECT_EQ(LoggedServerEvents()[3].value2, "menu");
  // Status 2 means bought but not installed, 3 installed. The grant alone moves the item to 2; the
  // download that starts at once has to end well before it reaches 3.
  EXPECT_EQ(StoreInfo()->getItemStatus(3), 2);
  EXPECT_EQ(ctl().loadingState, 2);
  EXPECT_NE(ctl().m_currRequestId, purchase);
  EXPECT_TRUE(IsRequestIdInUse(ctl().m_currRequestId));
  EXPECT_EQ(screen.dItemSellId, 3);
  ASSERT_TRUE(screen.messageAlert());
  EXPECT_TRUE(Named(*screen.messageAlert()->overlayView({0, 0, 568, 320}), "FillBar"));
  // The install arrives (the game calls back): the alert goes, the card offers Installed.
  loop().runPending();
  EXPECT_TRUE(StoreItemDownloaded(3, true));
  EXPECT_EQ(shown(), "(none)");
  EXPECT_EQ(screen.initCellButton(2, false, 0)->face, "InstalledImg");
}

// An "ask to buy" payment waits for someone's approval and the purchase ends for the
// player; the approval, maybe while the store is still open, must not leave the card for
// sale (a second tap would pay twice): the item shows bought and installs, or, while the
// screen runs another request, shows bought with its install offered.
TEST_F(StoreScreen, AnApprovedAskToBuyPurchaseShowsBoughtAndInstallsWithoutASecondPayment) {
  using host::storekit::PaymentOutcome;
  using host::storekit::SimulatedStore;
  // The two paid items are made known to the simulated store. Item 2 is free and goes straight to
  // its download, so it needs no product there.
  for (int sellId : {1, 3}) SimulatedStore::shared().addProduct({ProductIdentifierForSellId(sellId), "Pack", "", 0.99});
  auto& screen = open({Item(1), Item(2, true), Item(3)});
  // The opening's own requests end first (nothing answers them here).
  advanceMs(3000);
  host::uikit::AlertView::resetForTesting();
  ctl().loadingState = -1;
  // Makes the next payment a deferred one and taps buy, then steps time by 100 ms for at most 10 s
  // until the error text shows. The outcome must be scripted before the tap, as it applies to the
  // next payment. A failed ASSERT leaves just this lambda.
  auto askToBuy = [&](unsigned index) {
    SimulatedStore::shared().scriptNext(PaymentOutcome{PaymentOutcome::Deferred, 0});
    screen.buyAction(index);
    for (int t = 0; t < 100 && shown() != "General error"; ++t) advanceMs(100);
    ASSERT_EQ(shown(), "General error") << "the wait for approval is told";  // no own text here
    host::uikit::AlertView::frontAlert()->tapButton(0);
    // With the alert gone the card still offers the purchase, because nothing has been paid yet.
    // This is the state in which a late approval has to find it.
    EXPECT_EQ(screen.initCellButton(index, true, 0)->face, "BuyNowImg");
  };

  askToBuy(2);
  // Emptied before the approval, so that the event 17 looked for below can come from nothing else.
  game.clear();
  ASSERT_TRUE(SimulatedStore::shared().approveDeferred());
  // Steps by 50 ms for at most 2 s and stops once the download runs. A single long step could pass
  // over it, since an unserved download fails and leaves state 2 again.
  for (int t = 0; t < 40 && ctl().loadingState != 2; ++t) advanceMs(50);
  EXPECT_EQ(StoreInfo()->getItemStatus(3), 2);
  EXPECT_EQ(screen.initCellButton(2, true, 0)->face, "InstallImg");
  EXPECT_EQ(ctl().loadingState, 2) << "the download under way";
  EXPECT_EQ(screen.dItemSellId, 3);
  EXPECT_EQ(shown(), "Downloading\n\n\n");
  EXPECT_TRUE(std::any_of(game.begin(), game.end(), [](const Seen& e) { return e.event == 17; }))
      << "the game hears of the purchase as of any other";
  // Nothing serves the download here: it ends failed, the item stays bought.
  advanceMs(3000);
  EXPECT_EQ(screen.initCellButton(2, false, 0)->face, "InstallImg");
  host::uikit::AlertView::resetForTesting();
  ctl().loadingState = -1;

  // Approved while the free item downloads: that download goes on, the card offers Install.
  askToBuy(0);
  screen.downloadAction(1);
  // Noted before the approval; the same id afterwards shows that the running download was neither
  // replaced nor restarted.
  const int download = ctl().m_currRequestId;
  ASSERT_TRUE(IsRequestIdInUse(download));
  ASSERT_TRUE(SimulatedStore::shared().approveDeferred());
  // Half a second gives the approval time to be handled and still ends before the free item's
  // download fails.
  advanceMs(500);
  EXPECT_EQ(ctl().m_currRequestId, download);
  EXPECT_EQ(screen.dItemSellId, 2);
  EXPECT_EQ(StoreInfo()->getItemStatus(1), 2);
  EXPECT_EQ(screen.initCellButton(0, false, 0)->face, "InstallImg");
  advanceMs(3000);  // the free item's download ends (failed: nothing serves it)
  host::uikit::AlertView::resetForTesting();
  ctl().loadingState = -1;

  // The player taps both approved cards again: they install, and nothing is paid twice.
  for (unsigned index : {2u, 0u}) {
    auto card = screen.initCellButton(index, true, 0);
    card->touchBegan({1, 1});
    card->touchEnded({1, 1}, true);
    EXPECT_EQ(screen.dItemSellId, index + 1) << "its install begins";
    advanceMs(3000);
    host::uikit::AlertView::resetForTesting();
    ctl().loadingState = -1;
  }
  // One payment per item.
  std::map<std::string, int> paid;
  // Counts the transactions that ended as purchased, by product. A second payment for an item
  // would show as 2 in the map, and a purchase of the free item as an extra key.
  for (const auto& t : SimulatedStore::shared().finished())
    if (t.state == host::storekit::kTransactionPurchased) ++paid[t.productIdentifier];
  EXPECT_EQ(paid, (std::map<std::string, int>{{"com.qz.mtx.1", 1}, {"com.qz.mtx.3", 1}}));
}

// Covers a result that comes between asking for an alert and seeing it. The alert object is held
// by the test, so its state can still be asked after the screen has let go of it.
TEST_F(StoreScreen, ADownloadThatEndsBeforeItsAlertShowsClosesItWhenItShows) {
  auto& screen = open({Item(1, true)});
  screen.downloadAction(0);
  auto alert = host::uikit::AlertView::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->isPresented());
  EXPECT_TRUE(StoreItemDownloaded(1, true));
  EXPECT_TRUE(alert->isVisible());  // not yet on screen: it waits
  EXPECT_EQ(events(), std::vector<int>{40005});
  // The loop presents the alert, and the close that was waiting then takes effect, which also puts
  // the loading state back to -1.
  loop().runPending();
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(ctl().loadingState, -1);
  // Closing with no alert shown changes nothing.
  ctl().loadingState = 3;
  screen.showMessage(std::nullopt, false);
  EXPECT_EQ(ctl().loadingState, 3);
}

// An item without a download is handed to the game as event 14 and counts as installed when the
// game says so. A refusal and no answer end alike: status stays 2 and the player is told. The
// listener of the fixture gives the answer from unlockTaken.
TEST_F(StoreScreen, AnUnlockOnlyItemIsInstalledOnlyWhenTheGameTakesIt) {
  struct Case {
    std::optional<bool> taken;
    int status;
    const char* shown;
  } cases[] = {{true, 3, "(none)"}, {false, 2, "Not installed"}, {std::nullopt, 2, "Not installed"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    auto& screen = open({Item(1, true, false)});
    unlockTaken = k.taken;
    game.clear();
    screen.downloadAction(0);
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(game.back().event, 14);  // handed to the game
    loop().runPending();
    EXPECT_EQ(shown(), k.shown);
    EXPECT_EQ(StoreInfo()->getItemStatus(1), k.status);
    host::uikit::AlertView::resetForTesting();
    // The next case needs the item back at its first state, so the store with its item states is
    // dropped along with the alert.
    ResetStoreForTesting();
  }
}

// A failed install does not undo the purchase: the status goes no further than 2, so the card
// offers the install and not the price.
TEST_F(StoreScreen, AFailedInstallIsShownAndOffersTheInstallAgain) {
  auto& screen = open({Item(1, true)});
  screen.downloadAction(0);
  loop().runPending();
  EXPECT_TRUE(StoreItemDownloaded(1, false));
  EXPECT_EQ(shown(), "Not installed");
  EXPECT_EQ(StoreInfo()->getItemStatus(1), 2);
  EXPECT_EQ(screen.initCellButton(0, false, 0)->face, "InstallImg");
}

// Five results come in, of which three are to be downloaded: 77 is not in the list and 4 is
// installed already. They run from the end of the list, 3, 2, 1, while the message counts upwards.
// A grant is accepted as "1" and as true.
TEST_F(StoreScreen, ARestoreDownloadsFromTheLastItemAndEndsWithTheFinishedMessage) {
  auto& screen = open({Item(1), Item(2), Item(3), Item(4)});
  // Puts the screen into the restoring state, as the restore button does, before the server's
  // result is handed over.
  ctl().startLoading(3);
  StoreInfo()->updateItemStatus(4, 3);
  screen.itemsRestored(json::array({{{"itemSellId", "1"}, {"granted", "1"}},
                                    {{"itemSellId", "2"}, {"granted", true}},
                                    {{"itemSellId", "77"}, {"granted", true}},  // not shown: skipped
                                    {{"itemSellId", "3"}, {"granted", "1"}},
                                    {{"itemSellId", "4"}, {"granted", "1"}}}));  // installed
  // The first download has begun inside itemsRestored, so its message and id are taken here and
  // the loop below adds the other two.
  std::vector<std::string> messages{shown()};
  std::vector<int> order{screen.dItemSellId};
  const int first = ctl().m_currRequestId;
  EXPECT_TRUE(IsRequestIdInUse(first));
  EXPECT_EQ(ctl().loadingState, 2);
  ASSERT_TRUE(screen.messageAlert());
  EXPECT_EQ(screen.messageAlert()->buttons(), std::vector<std::string>{"Cancel"});
  for (int step = 0; step < 2; ++step) {
    StoreItemDownloaded(screen.dItemSellId, true);
    messages.push_back(shown());
    order.push_back(screen.dItemSellId);
  }
  // The third install is reported outside the loop: no further download follows it, so there is no
  // new id or progress message to collect.
  StoreItemDownloaded(screen.dItemSellId, true);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Restoring 1 of 3\n\n\n", "Restoring 2 of 3\n\n\n", "Restoring 3 of 3\n\n\n"}));
  EXPECT_EQ(shown(), "Done 1/0");
  EXPECT_FALSE(screen.restoreDownloading);

  // Everything installed already: nothing to restore.
  host::uikit::AlertView::resetForTesting();
  screen.itemsRestored(json::array({{{"itemSellId", "4"}, {"granted", "1"}}}));
  EXPECT_EQ(shown(), "Nothing");
}

// A restore must end whatever becomes of its single items. Three kinds meet here: one whose
// download fails, one that needs no download and one that installs. The closing message tells that
// one of the three is missing.
TEST_F(StoreScreen, ARestoreGoesOnPastAnUnlockOnlyItemAndAFailedDownload) {
  // Restored last to first: 3 fails, 2 needs no download, 1 downloads.
  auto& screen = open({Item(1), Item(2, false, false), Item(3)});
  ctl().startLoading(3);
  screen.itemsRestored(json::array({{{"itemSellId", "1"}, {"granted", "1"}},
                                    {{"itemSellId", "2"}, {"granted", "1"}},
                                    {{"itemSellId", "3"}, {"granted", "1"}}}));
  EXPECT_EQ(screen.dItemSellId, 3);
  // The failure reaches the store's listener, which goes on with the next item.
  const int failing = ctl().m_currRequestId;
  // The error is sent as the core would send it, as event 13 with the id of the running request.
  // Without the right id it would not count as this download's failure.
  StoreEventCallback(13, failing, {{"itemSellId", "3"}, {"resultCode", "-5"}});
  // Item 2 was granted at once and item 1's download runs.
  EXPECT_EQ(screen.dItemSellId, 1);
  EXPECT_TRUE(std::any_of(game.begin(), game.end(), [](const Seen& s) {
    // Item 2 has no pack, so it reached the game as an unlock. The fixture answers yes within the
    // same call, and the restore moves on to item 1 before StoreEventCallback returns.
    return s.event == 14 && s.data["itemSellId"] == "2";
  }));
  EXPECT_EQ(shown(), "Restoring 3 of 3\n\n\n");
  StoreItemDownloaded(1, true);
  EXPECT_EQ(shown(), "Failed 1 of 3");  // never "restored" with an item left out
  host::uikit::AlertView::frontAlert()->tapButton(0);
  EXPECT_EQ(shown(), "(none)");
  EXPECT_EQ(StoreInfo()->getItemStatus(3), 2);  // offered for install again
  EXPECT_EQ(StoreInfo()->getItemStatus(2), 3);
  EXPECT_EQ(StoreInfo()->getItemStatus(1), 3);
}

// A stored status of 3 is not taken on its own: the delivery check is asked whether the game still
// holds the item, and if not it is reported as 2. The card and the restore both follow that
// answer, so item 1 alone is downloaded again.
TEST_F(StoreScreen, AnInstalledItemTheGameNoLongerHoldsIsOfferedAndRestoredAgain) {
  auto& screen = open({Item(1), Item(2), Item(3, false, false)});
  for (int sellId : {1, 2, 3}) StoreInfo()->updateItemStatus(sellId, 3);
  // The pack of 1 no longer loads; 2's pack and 3's unlock are held.
  MTXStoreInfo::setDeliveryCheck([](int sellId, bool downloadable) { return sellId != 1 && downloadable == (sellId == 2); });
  EXPECT_EQ(StoreInfo()->getItemStatus(1), 2);
  EXPECT_EQ(StoreInfo()->getItemStatus(2), 3);
  EXPECT_EQ(StoreInfo()->getItemStatus(3), 3);
  EXPECT_EQ(screen.initCellButton(0, false, 0)->face, "InstallImg");
  EXPECT_EQ(screen.initCellButton(1, false, 0)->face, "InstalledImg");
  ctl().startLoading(3);
  screen.itemsRestored(json::array({{{"itemSellId", "1"}, {"granted", "1"}},
                                    {{"itemSellId", "2"}, {"granted", "1"}},
                                    {{"itemSellId", "3"}, {"granted", "1"}}}));
  EXPECT_EQ(screen.restoreCount, 1u);
  EXPECT_EQ(screen.dItemSellId, 1);
  EXPECT_EQ(ctl().loadingState, 2);
}

// Cancel has to end two things, the running request and the list of items still to restore. If the
// list stayed, the next error or result would start the following download.
TEST_F(StoreScreen, CancelDuringARestoreDownloadCancelsThatDownload) {
  auto& screen = open({Item(1), Item(2)});
  ctl().startLoading(3);
  screen.itemsRestored(json::array({{{"itemSellId", "1"}, {"granted", "1"}}, {{"itemSellId", "2"}, {"granted", "1"}}}));
  const int download = ctl().m_currRequestId;
  ASSERT_TRUE(IsRequestIdInUse(download));
  ASSERT_TRUE(screen.messageAlert());
  screen.messageAlert()->tapButton(0);
  EXPECT_FALSE(IsRequestIdInUse(download));
  EXPECT_FALSE(screen.hasRestoreList());
  EXPECT_EQ(ctl().loadingState, -1);
  // The cancelled download's error does not restart the restore.
  StoreEventCallback(13, download, {{"itemSellId", "2"}, {"resultCode", "-1111"}});
  EXPECT_EQ(shown(), "(none)");
}

// Connects without open(), because open() ends the first load by hand and here that load must
// still be running. Its Cancel closes the whole store, as there is no list yet to go back to.
TEST_F(StoreScreen, CancelInTheFirstLoadClosesTheStore) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  auto alert = host::uikit::AlertView::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->buttons(), std::vector<std::string>{"Cancel"});
  // The id is read while the controller still exists; after the tap there is none to ask.
  const int load = StoreController()->m_currRequestId;
  alert->tapButton(0);
  EXPECT_EQ(StoreController(), nullptr);
  EXPECT_FALSE(IsRequestIdInUse(load));
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.back().event, 35);
}

// With the dismiss flag an alert has one button to close it. Without it the loading state decides:
// 1 and 3 wait without a button, the others offer Cancel. A running download, also one within a
// restore, has the fill bar in place of the indicator.
TEST_F(StoreScreen, TheAlertFollowsTheLoadingStateAndTheDismissFlag) {
  auto& screen = open({Item(1)});
  struct Case {
    bool dismiss;
    int state;
    bool lowVersion, restoreDownloading;
    std::string message;
    std::vector<std::string> buttons;
    const char* extra;
  } cases[] = {
      {true, -1, true, false, "\n\n\n\n\n", {"Close"}, "LowVersionLabel"},
      {true, 2, false, false, "T", {"OK"}, nullptr},
      {false, 1, false, false, "T", {}, "LoadingIndicator"},
      {false, 3, false, false, "T", {}, "LoadingIndicator"},
      {false, 3, false, true, "T\n\n\n", {"Cancel"}, "FillBar"},
      {false, 2, false, false, "T\n\n\n", {"Cancel"}, "FillBar"},
      {false, 4, false, false, "T\n\n\n", {"Cancel"}, "LoadingIndicator"},
      {false, 0, false, false, "T\n\n\n", {"Cancel"}, "LoadingIndicator"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dismiss << " " << k.state);
    // The state and both flags are set before showMessage, which picks the text, the buttons and
    // the overlay from them. For the low-version case the message is just line breaks that leave
    // room for a label laid over the alert.
    ctl().loadingState = k.state;
    ctl().m_bLowVersionMessage = k.lowVersion;
    screen.restoreDownloading = k.restoreDownloading;
    screen.showMessage("T", k.dismiss);
    auto alert = host::uikit::AlertView::frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(host::uikit::AlertView::visibleAlerts().size(), 1u);  // one at a time
    EXPECT_EQ(alert->message(), k.message);
    EXPECT_EQ(alert->buttons(), k.buttons);
    EXPECT_EQ(screen.requestCancelled, !k.dismiss);
    if (k.extra) {
      EXPECT_TRUE(Named(*alert->overlayView({0, 0, 568, 320}), k.extra));
    }
  }
}

// One call of update() is one tick. The description moves by a line at the 82nd tick, not before,
// and again after 82 more, so the 81 calls below stop one short of the first move.
TEST_F(StoreScreen, TheTickMovesTheProgressAndScrollsTheDescriptionEvery82Ticks) {
  MTXProduct item = Item(1);
  // A text of 600 letters is taller than its view; a short one would have nowhere to scroll.
  item.m_Desc = std::string(600, 'w');
  auto& screen = open({item});
  ASSERT_TRUE(screen.descriptionView());
  auto desc = screen.descriptionView();
  for (int i = 0; i < 81; ++i) screen.update();
  EXPECT_EQ(desc->contentOffset().y, 0);
  screen.update();
  // One step is the height of a 12 point line plus one point.
  const double line = StoreLineHeight(12, false) + 1;
  EXPECT_DOUBLE_EQ(desc->contentOffset().y, line);
  for (int i = 0; i < 82; ++i) screen.update();
  EXPECT_DOUBLE_EQ(desc->contentOffset().y, 2 * line);
  // Past the end it starts again at the top.
  desc->setBoundsOrigin({0, screen.descMsgHeight});
  for (int i = 0; i < 82; ++i) screen.update();
  EXPECT_EQ(desc->contentOffset().y, 0);

  // The progress bar's fill follows the download, capped at its width.
  auto fill = screen.progressFill();
  ctl().loadingState = 2;
  fill->setImage(host::cg::Image::create(200, 10));
  fill->setFrame({40, 65, 200, 10});
  // No request runs for this item, so the tick finds no progress and narrows the bar from 200 to
  // 0. Its left edge stays at 40: the bar fills from the left.
  screen.dItemSellId = 1;
  screen.update();
  EXPECT_EQ(fill->frame().width, 0);  // no download under way: 0 %
  EXPECT_EQ(fill->frame().x, 40);
}

// Fixes the geometry and the button of each kind of card. The expected numbers repeat the layout's
// sums, so a change to one height or gap shows up as a shifted frame.
TEST_F(StoreScreen, CardsFollowTheScreenSizeAndTheItemsState) {
  // The heights follow no plain scale: sides 240 and 290 both give 227, while 250 between them
  // gives 320. A change to the look-up has to keep these pairs and cannot replace them with one
  // formula.
  for (auto [side, S] : std::vector<std::pair<int, int>>{{240, 227}, {290, 227}, {320, 240}, {375, 290},
                                                        {414, 320}, {250, 320}, {768, 675}, {227, 227}})
    EXPECT_EQ(StoreCardHeight(side), S) << side;

  MTXProduct paid = Item(1), free = Item(2, true), installed = Item(3), owned = Item(4), franc = Item(5),
             freeInstalled = Item(6, true);
  // Granted by the server but with no install recorded: the card offers Install although its item
  // has a price.
  owned.m_bGranted = true;
  franc.m_CurrencySymbol = "CHF";
  auto& screen = open({paid, free, installed, owned, franc, freeInstalled});
  StoreInfo()->updateItemStatus(3, 3);
  StoreInfo()->updateItemStatus(6, 3);
  // A closed paid card carries Highlight, not Buy, so the price button alone does not start a
  // payment; the open card does. A free item has Download in both forms. Installed items keep
  // Highlight, free or not.
  struct Case {
    unsigned index;
    bool expanded;
    const char* face;
    StoreCardAction action;
    host::uikit::Rect frame;
  } cases[] = {
      {0, false, "button_price.png", StoreCardAction::Highlight, {19, 100, 50, 24}},
      {0, true, "BuyNowImg", StoreCardAction::Buy, {54, 100, 70, 24}},
      {1, false, "FreeImg", StoreCardAction::Download, {19, 100, 50, 24}},
      {1, true, "InstallImg", StoreCardAction::Download, {53, 100, 72, 24}},
      {2, false, "InstalledImg", StoreCardAction::Highlight, {8, 100, 72, 24}},
      {3, false, "InstallImg", StoreCardAction::Download, {8, 100, 72, 24}},
      {5, false, "InstalledImg", StoreCardAction::Highlight, {8, 100, 72, 24}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.index << " " << k.expanded);
    auto button = screen.initCellButton(k.index, k.expanded, 100);
    EXPECT_EQ(button->face, k.face);
    EXPECT_EQ(button->action, k.action);
    EXPECT_EQ(button->frame(), k.frame);
    // The tag carries the item's index, which ties a button to its item.
    EXPECT_EQ(button->tag(), static_cast<int>(k.index));
  }
  EXPECT_EQ(screen.initCellButton(0, false, 0)->title(), "$0.99");
  EXPECT_EQ(screen.initCellButton(0, false, 0)->titleStyle().size, 12);
  // The price with the three-letter currency is set in 10 points instead of 12.
  EXPECT_EQ(screen.initCellButton(4, false, 0)->titleStyle().size, 10);

  // A collapsed card: closing divider only on the last one; its title and thumbnail.
  const double L = StoreLineHeight(13, true);
  auto card = screen.initCellView(0, false);
  // 240 is the card height for a screen side of 320. The title takes two lines from y0 and the
  // thumbnail starts 5 points under it, so both move together when the line height changes.
  const double y0 = (240 - 3 * L - 72) / 2 - 35;
  EXPECT_EQ(Named(*card, "Title")->frame(), (host::uikit::Rect{9, y0, 70, 2 * L}));
  EXPECT_EQ(Named(*card, "Thumbnail")->frame(), (host::uikit::Rect{4, y0 + 2 * L + 5, 80, 38}));
  auto darkAt = [](const host::uikit::View& v) {
    std::vector<double> xs;
    for (const auto& s : v.subviews())
      if (s->name() == "DividerDark") xs.push_back(s->frame().x);
    return xs;
  };
  EXPECT_EQ(darkAt(*card), std::vector<double>{0});
  // Index 5 is the last of the six cards, so its right edge at 86 is closed. Index 0 when closed
  // leaves that to its neighbour, but when open it has both dividers, the second at its full width
  // of 178.
  EXPECT_EQ(darkAt(*screen.initCellView(5, false)), (std::vector<double>{0, 86}));
  auto open = screen.initCellView(0, true);
  EXPECT_EQ(open->frame().width, 178);
  EXPECT_EQ(darkAt(*open), (std::vector<double>{0, 178}));
  const double T = StoreLineHeight(15, true), D = StoreLineHeight(12, false);
  const double y1 = (240 - 2 * T - 119 - 3 * D) / 2 - 25;
  EXPECT_EQ(Named(*open, "Screenshot")->frame().y, y1 + 2 * T + 5);
  // The description starts 85 + 26 points below the top of the screenshot and has room for five
  // lines and 5 points more.
  EXPECT_EQ(Named(*open, "Description")->frame(), (host::uikit::Rect{5, y1 + 2 * T + 5 + 85 + 26, 172, 5 + 5 * D}));
}

// The swap is checked twice, once through the running timer and once by calling the tick directly.
// The counter behind it is shared by all buttons, so it is set to zero before each count.
TEST_F(StoreScreen, TheExpandedButtonSwapsItsFaceEveryOneAndAHalfSeconds) {
  auto& screen = open({Item(1), Item(2, true)}, "New", true, 1);  // the first card opens
  // The open card and its button come into being when the table lays out its cells, so this has to
  // run before the button is asked for.
  screen.itemsTable()->layoutIfNeeded();
  auto button = screen.swappingButton();
  ASSERT_TRUE(button);
  EXPECT_TRUE(screen.isSwapTimerRunning());
  // The swap timer ticks every 1.5 s: one tick counts, the next shows the price.
  MTXStoreViewController::swapCounter() = 0;
  // Just over two periods of 1.5 s. The check after it accepts either phase: a counter that has
  // moved on, or the price face with the counter back at zero.
  advanceMs(3001);
  EXPECT_GE(MTXStoreViewController::swapCounter() + (screen.swappingButton()->face == "button_price.png"), 1);

  // Tick by tick: Buy Now for two ticks (3 s), the price for one (1.5 s); it keeps buying.
  auto faces = [&](StoreCardButton& b, int ticks) {
    MTXStoreViewController::swapCounter() = 0;
    std::vector<std::string> seen{b.face};
    for (int i = 0; i < ticks; ++i) {
      screen.swapBuyBtLabel(b);
      seen.push_back(b.face);
    }
    return seen;
  };
  auto paid = screen.initCellButton(0, true, 100);
  EXPECT_EQ(faces(*paid, 6), (std::vector<std::string>{"BuyNowImg", "BuyNowImg", "button_price.png", "BuyNowImg",
                                                       "BuyNowImg", "button_price.png", "BuyNowImg"}));
  // The face changes and the action does not, so a tap while the price shows still buys.
  EXPECT_EQ(paid->action, StoreCardAction::Buy);
  // A free item: Install for 3 s, Free (a blank title, its own frame) for 1.5 s.
  auto free = screen.initCellButton(1, true, 100);
  EXPECT_EQ(faces(*free, 3), (std::vector<std::string>{"InstallImg", "InstallImg", "FreeImg", "InstallImg"}));
  EXPECT_EQ(free->action, StoreCardAction::Download);
  EXPECT_EQ(free->frame(), (host::uikit::Rect{53, 100, 72, 24}));
}

// ---------------------------------------------------------------------------------------
// Category bar.

json Categories(int count) {
  // Ids run from 1 and are numbers here; the bar turns them into text keys such as "1".
  json cats = json::array();
  for (int i = 1; i <= count; ++i) cats.push_back({{"categoryId", i}, {"title", "C" + std::to_string(i)}});
  return cats;
}

// Writes each button as key@x with x cut to a whole number, so one comparison covers both the
// order and the places.
std::vector<std::string> Keys(const MTXStoreCatBar& bar) {
  std::vector<std::string> out;
  for (const auto& p : bar.placed) out.push_back(p.key + "@" + std::to_string(static_cast<int>(p.x)));
  return out;
}

TEST_F(StoreScreen, TheCategoryBarPagesItsCategories) {
  // Portrait has five slots of 64 points, landscape seven of 68, and the first two belong to
  // "MyStuff" and "New". When the rest do not fit, the last slot becomes "More": in portrait three
  // categories fit, but seven leave two and "More".
  struct Case {
    bool landscape;
    int categories;
    std::vector<std::string> keys;
  } cases[] = {
      {false, 3, {"MyStuff@0", "New@64", "1@128", "2@192", "3@256"}},
      {false, 7, {"MyStuff@0", "New@64", "1@128", "2@192", "More@256"}},
      {true, 5, {"MyStuff@0", "New@68", "1@136", "2@204", "3@272", "4@340", "5@408"}},
      {true, 6, {"MyStuff@0", "New@68", "1@136", "2@204", "3@272", "4@340", "More@408"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.landscape << " " << k.categories);
    ResetStoreForTesting();
    ASSERT_TRUE(ConnectToStore(std::nullopt, k.landscape, std::nullopt, 0));
    StoreInfo()->mtxCatsList = Categories(k.categories);
    auto& bar = *StoreController()->storeView->categoryBar();
    bar.updateCategoriesList();
    EXPECT_EQ(Keys(bar), k.keys);
    EXPECT_EQ(bar.thumbsCount, 0);
  }
  // Portrait, seven categories: "More" shows 3-4, 5-6, 7, then 1-2 again.
  auto& bar = *StoreController()->storeView->categoryBar();
  ResetStoreForTesting();
  ASSERT_TRUE(ConnectToStore(std::nullopt, false, std::nullopt, 0));
  StoreController()->m_bLoadStoreFirstTime = false;
  auto& pbar = *StoreController()->storeView->categoryBar();
  StoreInfo()->mtxCatsList = Categories(7);
  pbar.updateCategoriesList();
  std::vector<std::string> pages;
  for (int i = 0; i < 4; ++i) {
    // 4 * 64 + 10 is 266, inside the fifth slot where "More" stands. The slot must not move
    // between pages, or repeated taps at one point would not page on.
    pbar.receiveTouchPoint({4 * 64 + 10, 20});
    // Slots 2 and 3 come after the two fixed buttons. The page with category 7 alone has "More"
    // right behind it in the list, hence "7,More".
    pages.push_back(pbar.placed[2].key + (pbar.placed.size() > 3 ? "," + pbar.placed[3].key : ""));
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"3,4", "5,6", "7,More", "1,2"}));  // "More" keeps its slot
  (void)bar;
}

TEST_F(StoreScreen, CategoryTouchesPickCategoriesThumbsAndBadges) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, false, std::nullopt, 0));
  MTXStoreController& c = *StoreController();
  c.m_bLoadStoreFirstTime = false;
  auto& bar = *c.storeView->categoryBar();
  json cats = Categories(1);
  // The badge count is given as text, as the bar has to accept it in that form.
  cats[0]["badgesCount"] = "25";
  StoreInfo()->mtxCatsList = cats;
  Banner t1, t2;
  t1.m_URL = "qz9999://thumb/1";
  t2.m_URL = "qz9999://thumb/2";
  StoreInfo()->mtxThumbsList = json::array({t1.encode(), t2.encode()});
  bar.updateCategoriesList();
  // Thumbs are placed from the right edge inwards: the first at 256, the second at 192, next to
  // nothing but the free slot.
  EXPECT_EQ(Keys(bar), (std::vector<std::string>{"MyStuff@0", "New@64", "1@128", "Thumb1@256", "Thumb2@192"}));
  EXPECT_EQ(bar.placed[2].badge, 10);  // 25 shows badge 10
  EXPECT_EQ(bar.thumbsCount, 2);

  // A touch on the first thumb opens its address and picks no category.
  ResetLoggedServerEventsForTesting();
  bar.receiveTouchPoint({4 * 64 + 3, 10});
  EXPECT_EQ(StoreInfo()->m_CurrCat, "New");
  EXPECT_TRUE(events().empty());

  // The current category only redraws; another asks for its items and is visited once.
  bar.receiveTouchPoint({64 + 3, 10});
  EXPECT_TRUE(events().empty());
  // A category enters the visited list when it is left, not when it is picked: going from "New" to
  // "1" adds "New". The last row leaves "New" a second time and adds nothing.
  struct Touch {
    double x;
    const char* now;
    std::vector<std::string> visited;
  } touches[] = {{130, "1", {"New"}}, {3, "MyStuff", {"New", "1"}}, {70, "New", {"New", "1", "MyStuff"}},
                 {130, "1", {"New", "1", "MyStuff"}}};
  for (const auto& t : touches) {
    SCOPED_TRACE(t.x);
    bar.receiveTouchPoint({t.x, 10});
    EXPECT_EQ(StoreInfo()->m_CurrCat, t.now);
    EXPECT_EQ(StoreInfo()->m_VisitedCats, t.visited);
    // State 0 is the load of a category's items, and a new request must be running for it.
    EXPECT_EQ(c.loadingState, 0);
    EXPECT_TRUE(IsRequestIdInUse(c.m_currRequestId));
    ASSERT_FALSE(LoggedServerEvents().empty());
    EXPECT_EQ(LoggedServerEvents().back().type, 40001);
    EXPECT_EQ(LoggedServerEvents().back().value1, t.now);
  }
  // Busy: ignored.
  SetStoreBusy(true);
  bar.receiveTouchPoint({3, 10});
  EXPECT_EQ(StoreInfo()->m_CurrCat, "1");
  // Released again because the busy flag belongs to the store as a whole, not to this bar.
  SetStoreBusy(false);

  // "New" badge: the core's count up to 10; above, 10, or the list's length while current.
  StoreInfo()->mtxItemsList = json::array();
  for (int i = 1; i <= 12; ++i) StoreInfo()->mtxItemsList.push_back(Item(i).toJson());
  struct Badge {
    int count;
    const char* current;
    int shown;
  } badges[] = {{4, "New", 4}, {10, "New", 10}, {11, "New", 12}, {25, "New", 12}, {25, "1", 10}};
  for (const auto& b : badges) {
    SCOPED_TRACE(std::to_string(b.count) + " " + b.current);
    // The badge counts the ids in this list, so they need not belong to products. With 11 ids and
    // "New" current, 12 is shown, the length of the loaded list and not the core's count.
    json lists = {{"new", json::array()}};
    for (int i = 0; i < b.count; ++i) lists["new"].push_back(std::to_string(100 + i));
    RestoreCategoryItemLists(lists);
    StoreInfo()->m_CurrCat = b.current;
    bar.updateCategoriesList();
    EXPECT_EQ(bar.buttonNew.m_iBadges, b.shown);
  }
}

// The thumbs open their links where they are drawn, at the bar's right edge, in both
// orientations (the store opens in landscape); the slots beside them pick nothing.
TEST_F(StoreScreen, ThumbsAreTouchedWhereTheyAreDrawn) {
  for (bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    ASSERT_TRUE(ConnectToStore(std::nullopt, landscape, std::nullopt, 0));
    StoreController()->m_bLoadStoreFirstTime = false;
    auto& bar = *StoreController()->storeView->categoryBar();
    StoreInfo()->mtxCatsList = Categories(1);
    Banner t1, t2;
    // The game's own links: they reach the game as in-game links.
    const std::string own = "qz" + std::to_string(userInfo().m_iAppSellId) + "://";
    t1.m_URL = own + "thumb/1";
    t2.m_URL = own + "thumb/2";
    StoreInfo()->mtxThumbsList = json::array({t1.encode(), t2.encode()});
    bar.updateCategoriesList();
    ASSERT_EQ(bar.thumbsCount, 2);
    const double w = StoreLayout().screenWidth, cw = StoreLayout().catButtonWidth;
    struct Touch {
      double x;
      // Points are taken from the layout, so they hold in both orientations. In portrait, 320 wide
      // with slots of 64, they are 288, 319 and 224: the middle and last point of the first thumb
      // and the middle of the second.
      const char* opened;
    } touches[] = {{w - cw / 2, "/thumb/1"}, {w - 1, "/thumb/1"}, {w - cw - cw / 2, "/thumb/2"}};
    for (const auto& t : touches) {
      SCOPED_TRACE(t.x);
      game.clear();
      bar.receiveTouchPoint({t.x, 10});
      std::vector<std::string> opened;
      for (const auto& g : game)
        if (g.event == 56) opened.push_back(g.data.get<std::string>());
      EXPECT_EQ(opened, t.opened ? std::vector<std::string>{t.opened} : std::vector<std::string>{});
      EXPECT_EQ(StoreInfo()->m_CurrCat, "New");
    }
    ResetStoreForTesting();
  }
}

// ---------------------------------------------------------------------------------------
// Top bar.

json Tickers(std::vector<std::optional<std::string>> links) {
  // Tickers are numbered from 500 in the order given. A link may be empty or missing, and the two
  // differ: a tap on an empty link is recorded, a tap on a ticker without one is not.
  json out = json::array();
  int id = 500;
  for (const auto& link : links) {
    Ticker t;
    t.m_iTickerId = id++;
    t.m_Message = "Ticker " + std::to_string(t.m_iTickerId);
    t.m_URL = link;
    out.push_back(t.encode());
  }
  return out;
}

TEST_F(StoreScreen, TickersRunInOrderAcrossTheBarAndRestartOnReload) {
  auto& screen = open({Item(1)});
  StoreInfo()->mtxTickerList = Tickers({"", "qz" + std::to_string(userInfo().m_iAppSellId) + "://a", std::nullopt});
  auto& nav = *screen.navigationBar();
  // The argument is the index before the one to show: -1 brings the first ticker, 0 the second and
  // 1 the third. Past the last one it begins again with the first.
  nav.updateTicker(-1);
  std::vector<int> ids{nav.tickerId};
  const double width = nav.tickerMsgWidth;
  EXPECT_EQ(nav.ticker->frame().x, 568);
  // W + width steps of 1 point, and the next call brings the next ticker.
  for (int i = 0; i < 568 + static_cast<int>(width); ++i) nav.update();
  EXPECT_EQ(nav.ticker->frame().x, -width);
  EXPECT_EQ(nav.tickerId, 500);
  nav.update();
  ids.push_back(nav.tickerId);
  for (int k = 0; k < 2; ++k) {
    // Moving it far past the left edge by hand saves the hundreds of steps, so a single update
    // brings the next ticker.
    nav.ticker->setFrame({-1000, 14.5, 10, 17});
    nav.update();
    ids.push_back(nav.tickerId);
  }
  EXPECT_EQ(ids, (std::vector<int>{500, 501, 502, 500}));
  screen.loadMtxProductsList();
  // Reloading the list restarts the round even though the ticker had moved on, and sets the shared
  // index to 0.
  EXPECT_EQ(nav.tickerId, 500);
  EXPECT_EQ(MTXStoreNavBar::tickerIndex(), 0);

  // Taps: an empty link records 30014 and opens nothing; a tap on a patch does nothing.
  ResetLoggedServerEventsForTesting();
  nav.touchEnded({30, 20}, true);  // the left patch
  EXPECT_TRUE(events().empty());
  nav.touchEnded({200, 20}, true);
  ASSERT_EQ(events(), std::vector<int>{30014});
  EXPECT_EQ(LoggedServerEvents()[0].value1, "500");
  // A ticker without a link: the tap records nothing.
  nav.updateTicker(1);
  EXPECT_EQ(nav.tickerId, 502);
  nav.touchEnded({200, 20}, true);
  EXPECT_EQ(events().size(), 1u);
  // A ticker with a link records its tap and opens the link.
  nav.updateTicker(0);
  EXPECT_EQ(nav.tickerId, 501);
  game.clear();
  nav.touchEnded({200, 20}, true);
  EXPECT_EQ(events(), (std::vector<int>{30014, 30014}));
  ASSERT_EQ(game.size(), 1u);
  EXPECT_EQ(game[0].event, 56);
  EXPECT_EQ(game[0].data, "/a");

  // In "MyStuff" the ticker hides, taps do nothing and the restore button shows.
  StoreInfo()->m_CurrCat = "MyStuff";
  // The category is looked at when a ticker is set, so the call is needed for the change to
  // "MyStuff" to take effect on the bar.
  nav.updateTicker(-1);
  EXPECT_TRUE(nav.ticker->isHidden());
  EXPECT_EQ(nav.restoreBt->superview(), &nav);
  nav.touchEnded({200, 20}, true);
  EXPECT_EQ(events().size(), 2u);
}

// Without a paid item there is nothing for the payment queue to bring back, so the store explains
// this and starts no request; the unchanged request id shows it. With paid items the same button
// starts a restore, state 3.
TEST_F(StoreScreen, RestoreWithOnlyFreeItemsAsksNothing) {
  auto& screen = open({Item(1, true)}, "MyStuff");
  SetHasPaidItems(false);
  const int before = ctl().m_currRequestId;
  screen.navigationBar()->restoreItemsAction();
  EXPECT_EQ(shown(), "Free only");
  EXPECT_EQ(ctl().m_currRequestId, before);
  host::uikit::AlertView::resetForTesting();
  SetHasPaidItems(true);
  screen.navigationBar()->restoreItemsAction();
  EXPECT_EQ(ctl().loadingState, 3);
  EXPECT_EQ(shown(), "Restoring");
  EXPECT_TRUE(IsRequestIdInUse(ctl().m_currRequestId));
}

// The bar has two levels while a page is open: help, and a link followed from it. Back goes up one
// level at a time, so two taps are needed to return to the item list.
TEST_F(StoreScreen, HelpShowsUnderTheBackOnlyBarAndBackReturns) {
  auto& screen = open({Item(1)});
  auto& nav = *screen.navigationBar();
  nav.helpAction();
  ASSERT_TRUE(screen.webPage());
  EXPECT_TRUE(nav.showingBrowser);
  EXPECT_EQ(nav.backBt->superview(), &nav);
  EXPECT_EQ(nav.exitBt->superview(), nullptr);
  // A link of the help page goes to the system; back shows help again, then leaves.
  EXPECT_FALSE(screen.shouldStartLoadWithRequest(*screen.webPage(), "http://example.invalid/x",
                                                 host::uikit::WebViewNavigationType::LinkClicked));
  EXPECT_TRUE(nav.showingInGameBrowser);
  EXPECT_FALSE(screen.shouldStartLoadWithRequest(*screen.webPage(), std::string("http://") + kApplicationStoreHost,
                                                 host::uikit::WebViewNavigationType::Other));
  EXPECT_TRUE(screen.shouldStartLoadWithRequest(*screen.webPage(), "about:blank",
                                                host::uikit::WebViewNavigationType::Other));
  nav.backAction();
  EXPECT_TRUE(screen.webPage());
  EXPECT_FALSE(nav.showingInGameBrowser);
  nav.backAction();
  EXPECT_FALSE(screen.webPage());
  EXPECT_FALSE(nav.showingBrowser);
  EXPECT_EQ(nav.exitBt->superview(), &nav);
  // The right patch is back at 453, its place on the full bar.
  EXPECT_EQ(nav.patchRImg->frame().x, 568 - 115);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The sample bundle's store and gallery tables: a French entry for every English one, and
// every worded picture drawn again with French words.

namespace {

// Gives an empty value when the file is missing or is not UTF-16, and a discarded one when the
// text is not JSON, as parsing is told not to throw. Neither is an object, so callers test with
// is_object().
json BundleTable(const std::string& name) {
  const auto bytes = host::readWholeFile(std::string(ZIBS_STORE_BUNDLE) + "/" + name);
  const auto text = bytes ? DecodeUtf16Text(*bytes) : std::nullopt;
  return text ? json::parse(*text, nullptr, false) : json();
}

// The member's table of exactly this language (the store's look-up falls back to English).
json LanguageTable(const json& root, const char* member, const std::string& code) {
  // The shape is {member: [{code: [{...}]}]}. Each level is checked before it is entered, so a
  // table in another shape gives an empty value and the caller's check fails instead of an
  // exception ending the test.
  if (root.is_object() && root.contains(member) && root[member].is_array())
    for (const auto& entry : root[member])
      if (entry.is_object() && entry.contains(code) && entry[code].is_array() && !entry[code].empty())
        return entry[code][0];
  return json();
}

TEST(StoreBundleLanguages, EveryEnglishEntryHasAFrenchOneAndWordedPicturesAreRedrawn) {
  const std::string res = std::string(ZIBS_STORE_BUNDLE) + "/res/";
  // Landscape and portrait have picture tables of their own, so both are listed; the gallery keeps
  // words and pictures in one table.
  const struct {
    const char* file;
    const char* member;
  } tables[] = {{"store/store_strings.json", "strings"},    {"store/store_errors.json", "strings"},
                {"store/store_images.json", "image_names"}, {"store/store_images_port.json", "image_names"},
                {"vxg_strings.json", "strings"}};
  int pictures = 0;
  for (const auto& t : tables) {
    SCOPED_TRACE(t.file);
    const json root = BundleTable(t.file);
    const json en = LanguageTable(root, t.member, "en"), fr = LanguageTable(root, t.member, "fr");
    ASSERT_TRUE(en.is_object() && !en.empty());
    ASSERT_TRUE(fr.is_object());
    for (const auto& [key, value] : en.items()) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(fr.contains(key) && fr[key].is_string());
      // A picture entry is known by its key ending in "Img". The length check comes first because
      // compare throws when its start lies outside the string.
      const bool picture = key.size() > 3 && key.compare(key.size() - 3, 3, "Img") == 0;
      if (!picture || key == "HelpImg") continue;  // the help button shows a question mark
      ++pictures;
      const auto english = host::cg::loadPngFile(res + value.get<std::string>());
      const auto french = host::cg::loadPngFile(res + fr[key].get<std::string>());
      ASSERT_TRUE(english && french);
      // Compares the drawn pixels and not the names, so a French entry that points at a copy of
      // the English picture also fails.
      EXPECT_FALSE(screentest::samePixels(*english, *french)) << fr[key];
    }
  }
  // An exact total of 22 is needed because the loop follows the English keys: an entry dropped
  // from there would otherwise go unnoticed.
  EXPECT_EQ(pictures, 2 * 10 + 2);
  // The help page and the gallery's offline page.
  const json help = BundleTable("store/store_help.json");
  ASSERT_TRUE(help.contains("fr") && help["fr"].is_string());
  EXPECT_NE(help["fr"], help["en"]);
  const json gallery = BundleTable("vxg_strings.json");
  // The loop above has asserted that both languages have an object in this table, which value()
  // requires. A missing page file gives an empty text, and the search for its heading then fails.
  const auto page = [&](const char* code) {
    const std::string name = LanguageTable(gallery, "strings", code).value("StaticPage", "");
    return host::readWholeFile(std::string(ZIBS_STORE_BUNDLE) + "/" + name).value_or("");
  };
  EXPECT_NE(page("fr").find("<h1>Plus de jeux</h1>"), std::string::npos);
  EXPECT_NE(page("en").find("<h1>More Games</h1>"), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pictures of the screen (the views' layer; the zibs runs put it over the GL frame on both
// GL versions): golden/<name>.png next to the tests, ZIBS_UPDATE_GOLDEN=1 rewrites.

namespace {

// Adds the real store pictures to the fixture, so that a whole screen can be drawn and compared
// with a stored one. The words stay the short test texts unless a test replaces the tables.
class StoreScreenPicture : public StoreScreen {
 protected:
  void SetUp() override {
    // Must run first: it writes the small picture table that is replaced below, and it creates the
    // bundle that the pictures are copied into.
    StoreScreen::SetUp();
    // The store's pictures of the sample bundle.
    std::filesystem::create_directories(bundle / "res");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZIBS_STORE_BUNDLE) + "/res")) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 matches a prefix, while "bar" may stand anywhere in the name. A
      // newly drawn picture has to match one of these patterns, or it will be missing from the
      // bundle during the test.
      if (name.rfind("store_", 0) == 0 || name.rfind("badge_", 0) == 0 || name.find("bar") != std::string::npos ||
          name.rfind("divider_", 0) == 0 || name.rfind("open_panel", 0) == 0 || name.rfind("mystuff_", 0) == 0 ||
          name.rfind("new_", 0) == 0 || name.rfind("more_", 0) == 0 || name.rfind("itemsbackground", 0) == 0 ||
          name == "button_price.png")
        std::filesystem::copy_file(entry.path(), bundle / "res" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    bundle.write("store/images.json", ScreenUtf16(R"({"image_names": [{"en": [{"ExitImg": "store_exit.png",
        "BackImg": "store_back.png", "HelpImg": "store_help.png", "RestoreImg": "store_restore.png",
        "BuyNowImg": "store_buy.png", "FreeImg": "store_free.png", "InstallImg": "store_install.png",
        "InstalledImg": "store_installed.png", "NewRibbonImg": "store_new_ribbon.png",
        "NoItemsImg": "store_no_items.png"}]}]})"));
  }
  // The screen upright, as the player sees it, with the alert shown in front.
  ::testing::AssertionResult matches(const std::string& name) {
    auto root = ctl().storeView->view();
    // Cards as they stand once their fade-in is over.
    ctl().storeView->itemsTable()->reloadData();
    const host::uikit::Rect f = root->frame();
    // A landscape view is turned for the device, so the turn and the offset are removed and it is
    // drawn upright at one pixel per point. The view keeps this frame afterwards, which later
    // pictures of the same screen build on.
    root->setRotation(0);
    root->setFrame({0, 0, f.width, f.height});
    host::uikit::ScreenLayer layer({0, 0, f.width, f.height}, int(f.width), int(f.height));
    layer.setRoot(root);
    if (!layer.update()) return ::testing::AssertionFailure() << "nothing drawn";
    return screentest::matchesGolden(name, screentest::pictureOverWhite(layer));
  }
  // Six items with ids 11 to 16: the second and fifth are free and the first three are new. This
  // puts priced, free and ribboned cards side by side in one picture.
  std::vector<MTXProduct> sample() {
    std::vector<MTXProduct> items;
    const char* titles[] = {"Red Sofa", "Oak Table", "Garden Lamp", "Blue Jacket", "Party Hat", "Coin Bag"};
    for (int i = 0; i < 6; ++i) {
      MTXProduct p = Item(11 + i, i == 1 || i == 4);
      p.m_Title = titles[i];
      p.m_bItemNew = i < 3;
      p.m_Desc = "Lights the garden at night and makes the evening last longer.";
      items.push_back(p);
    }
    return items;
  }
};

// The store in French with the sample bundle's own tables: the worded buttons, ribbons, the
// empty card and the category names read French.
TEST_F(StoreScreenPicture, TheStoreInFrench) {
  // The full tables of the sample bundle are needed here because the fixture's short ones hold
  // English alone.
  for (const char* table : {"store_strings", "store_errors", "store_images", "store_images_port", "store_help"}) {
    const auto bytes = host::readWholeFile(std::string(ZIBS_STORE_BUNDLE) + "/store/" + table + ".json");
    ASSERT_TRUE(bytes) << table;
    bundle.write(std::string("store/") + table + ".json", *bytes);
  }
  // Landscape and portrait differ in their picture table, so each settings file names its own.
  for (const char* orientation : {"", "_port"}) {
    const json config = {{"ErrorMessagesFile", "store/store_errors.json"},
                         {"StringsFile", "store/store_strings.json"},
                         {"ImageNamesFile", std::string("store/store_images") + orientation + ".json"},
                         {"HelpTextFile", "store/store_help.json"}};
    ASSERT_TRUE(host::writePropertyListFile((bundle / ("storeconfig" + std::string(orientation) + ".plist")).string(),
                                            config));
  }
  // Set before connecting, since the store takes its language from the user when it opens; the
  // assertion after the connection guards this.
  userInfo().m_LangCode = "fr";
  {
    ResetStoreForTesting();
    ASSERT_TRUE(ConnectToStore(std::string("menu"), true, std::nullopt, 0));
    MTXStoreController& c = ctl();
    ASSERT_EQ(StoreInfo()->m_LangCode, "fr");
    c.m_bLoadStoreFirstTime = false;
    c.storeView->showMessage(std::nullopt, false);
    StoreInfo()->mtxCatsList = Categories(3);
    setItems(sample());
    c.storeView->loadMtxProductsList();
    c.storeView->itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-fr-landscape"));
    c.storeView->navigationBar()->helpAction();
    // The help page needs a turn of the loop before it can be drawn.
    loop().runPending();
    EXPECT_TRUE(matches("store-fr-help"));
  }
  {
    ResetStoreForTesting();
    auto& screen = open({}, "MyStuff");
    screen.itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-fr-mystuff-empty"));
  }
  {
    ResetStoreForTesting();
    auto& screen = open(sample(), "New", false);
    screen.itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-fr-portrait"));
  }
}

// A new item's ribbon never covers a letter of its title: closed and open cards, in
// landscape and portrait, with the English and the wider French ribbon, a short title and
// one that wraps.
TEST_F(StoreScreenPicture, TheNewRibbonLeavesTheTitleClear) {
  // Draws one card by itself at the origin. The frame is changed on the card, but positions of its
  // subviews count from the card and stay valid, so a ribbon frame read earlier still fits the
  // picture.
  auto picture = [](const std::shared_ptr<host::uikit::View>& card) {
    const host::uikit::Rect f = card->frame();
    card->setFrame({0, 0, f.width, f.height});
    host::uikit::ScreenLayer layer({0, 0, f.width, f.height}, int(f.width), int(f.height));
    layer.setRoot(card);
    layer.update();
    // As drawn (the closed cards' white letters stand on nothing of their own).
    host::gl::FrameImage image;
    image.width = layer.canvas().width();
    image.height = layer.canvas().height();
    layer.canvas().readRGBA({0, 0, image.width, image.height}, image.rgba);
    return image;
  };
  for (const char* ribbon : {"store_new_ribbon.png", "store_new_ribbon_fr.png"}) {
    // The ribbon is swapped through the picture table under the English entry, so its width varies
    // while words and titles stay the same. The store is reset afterwards so that the next one
    // opens with this table.
    bundle.write("store/images.json", ScreenUtf16(std::string(R"({"image_names": [{"en": [{"NewRibbonImg": ")") +
                                                  ribbon + R"("}]}]})"));
    for (bool landscape : {true, false}) {
      ResetStoreForTesting();
      std::vector<MTXProduct> items = sample();
      items[0].m_Title = "Garden Lamp with a Timer and Two Bulbs";
      // Row -1 opens no card, so the closed and open forms built below do not depend on a
      // selection.
      auto& screen = open(items, "New", landscape, -1);
      // Row 0 has the long title that wraps and row 2 a short one. Both are among the first three
      // items, which are the new ones that have a ribbon.
      for (unsigned row : {0u, 2u})
        for (bool expanded : {false, true}) {
          SCOPED_TRACE(::testing::Message() << ribbon << (landscape ? " landscape" : " portrait") << " row " << row
                                            << (expanded ? " open" : " closed"));
          // The title's letters: the card with and without its title, the ribbon left out.
          auto card = screen.initCellView(row, expanded);
          auto shownRibbon = Named(*card, "NewRibbon");
          ASSERT_TRUE(shownRibbon && shownRibbon->frame().width > 0);
          // The frame is copied before the ribbon is taken out, as it is the area the letters are
          // later tested against.
          const host::uikit::Rect r = shownRibbon->frame();
          shownRibbon->removeFromSuperview();
          const auto lettered = picture(card);
          std::static_pointer_cast<host::uikit::Label>(Named(*card, "Title"))->setText("");
          const auto bare = picture(card);
          int covered = 0, letters = 0;
          for (int y = 0; y < lettered.height; ++y)
            for (int x = 0; x < lettered.width; ++x) {
              // The two pictures differ in the title's text alone, so a differing pixel is part of
              // a letter. This finds the ink itself, not the label's frame, which may reach under
              // the ribbon without harm.
              if (lettered.pixel(x, y) == bare.pixel(x, y)) continue;
              ++letters;
              if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) ++covered;
            }
          // Guards the check below: had the title not been drawn, no pixel would be covered and
          // the test would pass without showing anything.
          EXPECT_GT(letters, 50) << "the title is drawn";
          EXPECT_EQ(covered, 0) << "title pixels under the ribbon at " << r.x << "," << r.y << " " << r.width << "x"
                                << r.height;
        }
    }
  }
}

TEST_F(StoreScreenPicture, TheStoreInItsStates) {
  // Landscape with the third card open, badges and a ticker.
  {
    ResetStoreForTesting();
    json cats = Categories(3);
    cats[0]["badgesCount"] = "3";
    ASSERT_TRUE(ConnectToStore(std::string("menu"), true, std::nullopt, 0));
    MTXStoreController& c = ctl();
    c.m_bLoadStoreFirstTime = false;
    c.storeView->showMessage(std::nullopt, false);
    StoreInfo()->mtxCatsList = cats;
    StoreInfo()->mtxTickerList = Tickers({"qz9999://store/"});
    setItems(sample());
    c.storeView->loadMtxProductsList();
    // At one point a tick, 300 ticks bring the ticker from 568 to 268, well inside the bar.
    for (int i = 0; i < 300; ++i) c.storeView->update();  // the ticker comes in
    c.storeView->itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-landscape"));
    // The purchase alert with Cancel, then the progress alert at 50 %.
    c.storeView->buyAction(2);
    EXPECT_TRUE(matches("store-purchase-alert"));
    // The state is changed before the message is shown so that the new alert gets the fill bar. It
    // takes the place of the purchase alert.
    c.loadingState = 2;
    c.storeView->showMessage(std::string("Downloading item..."), false);
    auto fill = c.storeView->progressFill();
    // Half the picture's width stands for 50 %. No tick may follow before the picture is taken,
    // because without a download it would set the bar back to 0.
    fill->setFrame({40, 65, fill->image()->width() / 2.0, double(fill->image()->height())});
    EXPECT_TRUE(matches("store-progress-alert"));
    // A restore message; the low-version alert with Close.
    c.loadingState = -1;
    c.storeView->showMessage(FormatStoreText("Restoring item %d of %d", {2, 3}), true);
    EXPECT_TRUE(matches("store-restore-message"));
    // The flag makes the next dismissable alert the low-version one with Close; the restore
    // message above had to come before it.
    c.m_bLowVersionMessage = true;
    c.storeView->showMessage(std::string("Purchases are not possible on this device."), true);
    EXPECT_TRUE(matches("store-low-version"));
    // The alert is removed here because pictures are drawn with the front alert over the screen,
    // and it would cover the help page.
    host::uikit::AlertView::resetForTesting();
    // The help page under the back-only bar.
    c.storeView->navigationBar()->helpAction();
    loop().runPending();
    EXPECT_TRUE(matches("store-help"));
  }
  // "MyStuff" without items.
  {
    // A new store starts without the low-version flag, the open page and the categories of the
    // block before.
    ResetStoreForTesting();
    host::uikit::AlertView::resetForTesting();
    auto& screen = open({}, "MyStuff");
    screen.itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-mystuff-empty"));
  }
  // The portrait list.
  {
    ResetStoreForTesting();
    host::uikit::AlertView::resetForTesting();
    auto& screen = open(sample(), "New", false);
    screen.itemsTable()->layoutIfNeeded();
    EXPECT_TRUE(matches("store-portrait"));
  }
}

}  // namespace
