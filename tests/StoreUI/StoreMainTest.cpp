// The open store against the online core and the loopback fake server: the loading chain,
// the event table and the busy flag, the lifecycle hooks, the screen timer of a visit,
// the layout metrics, the configuration texts per language and the remembered item states.
#include <gtest/gtest.h>

#include <algorithm>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/LogServer.h"
#include "App/ServiceRecords.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/MTXStoreCatBar.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXTransObserver.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/device/Device.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Values.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/PropertyList.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/Label.h"

namespace {

using nlohmann::json;
namespace rc = recordcoding;

// UTF-16LE with a byte-order mark, as the store's configuration files are written.
std::string Utf16(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    auto put = [&](uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

class StoreMain : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    ResetStoreForTesting();
    host::storekit::PaymentQueue::defaultQueue().resetForTesting();
    host::storekit::SimulatedStore::shared().resetForTesting();
    writeConfig();
    startKnownCore({"product", "m2u", "drm"});
    userInfo().m_iAppSellId = 1001;
    userInfo().m_LangCode = "fr";
    controller().StartMTXTimer();
    RegisterEventListener([this](int e, int r, const json& d) { game.push_back({e, r, d}); }, 0);
  }
  void TearDown() override {
    ResetStoreForTesting();
    MTXTransObserver::destroyInstance();
    host::storekit::PaymentQueue::defaultQueue().resetForTesting();
    host::storekit::SimulatedStore::shared().resetForTesting();
    host::uikit::AlertView::resetForTesting();
    FakeServerCoreTest::TearDown();
  }
  void writeConfig() {
    const json config = {{"ErrorMessagesFile", "store/errors.json"},
                         {"StringsFile", "store/strings.json"},
                         {"ImageNamesFile", "store/images.json"},
                         {"HelpTextFile", "store/help.json"}};
    ASSERT_TRUE(host::writePropertyListFile((bundle / "storeconfig.plist").string(), config));
    ASSERT_TRUE(host::writePropertyListFile((bundle / "storeconfig_port.plist").string(), config));
    bundle.write("store/strings.json", Utf16(R"({"strings": [
        {"en": [{"LoadingItems": "Loading items", "LowVersionMsg": "Old", "Dismiss": "OK"}]},
        {"de": [{"LoadingItems": "Lade"}]}]})"));
    bundle.write("store/errors.json", Utf16(R"({"strings": [
        {"fr": [{"-1111": "Erreur générale", "-2222": "Serveur indisponible"}]},
        {"en": [{"-1111": "General error"}]}]})"));
    bundle.write("store/images.json", Utf16(R"({"image_names": [{"en": [{"ExitImg": "exit.png"}]}]})"));
    bundle.write("store/help.json", Utf16(R"({"en": "<p>Help</p>"})"));
  }
  void serveItems(const json& products) {
    server.reply("/product/api/core/getAvailableItems",
                 onlinetest::JsonReply({{"resultCode", 0}, {"productData", products}}));
  }
  void serveCategories(int count) {
    json cats = json::array();
    for (int i = 1; i <= count; ++i) cats.push_back({{"categoryId", i}, {"title", "C" + std::to_string(i)}});
    server.reply("/product/api/core/getMTXGameCategories",
                 onlinetest::JsonReply({{"resultCode", 0}, {"gameCategoryData", cats}}));
  }
  // Listener 1 records what reaches the store callback, then hands it on.
  void recordStoreEvents() {
    RegisterEventListener(
        [this](int e, int r, const json& d) {
          chain.push_back(e);
          StoreEventCallback(e, r, d);
        },
        1);
  }
  static json Product(int sellId, const std::string& categories) {
    return {{"sellId", sellId}, {"title", "P"}, {"ver", "1"}, {"categories", categories}, {"size", 10}, {"free", true}};
  }
  std::string shownMessage() const {
    auto alert = StoreController() ? StoreController()->storeView->messageAlert() : nullptr;
    return alert && alert->isVisible() ? alert->message() : std::string("(none)");
  }

  struct Seen {
    int event, requestId;
    json data;
  };
  std::vector<Seen> game;
  std::vector<int> chain;
};

TEST_F(StoreMain, TheLoadingChainRunsInOrderAndDropsExcludedItemsOnce) {
  // Categories 1..5 of which 1..3 hold items (the category bar has 5 slots in landscape).
  serveItems({Product(11, "1"), Product(12, "2"), Product(13, "3,1"), Product(14, "4,5")});
  host::storekit::setProductClassAvailable(true);
  for (const char* path : {"/m2u/api/core/getBanners", "/m2u/api/core/getTickers", "/m2u/api/core/getBanner"})
    server.reply(path, onlinetest::JsonReply({{"resultCode", 0}}));
  struct Case {
    int categories;
    std::vector<int> events;
  } cases[] = {{3, {7, 30, 24, 26, 22}}, {5, {7, 30, 26, 22}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.categories);
    serveCategories(c.categories);
    ResetStoreForTesting();
    chain.clear();
    userInfo().m_ItemsLastUpdatedTime = 0;  // the items (and with them the categories) from the server
    ASSERT_TRUE(ConnectToStore(std::string("menu"), true, std::vector<std::string>{"12"}, 0));
    recordStoreEvents();
    EXPECT_EQ(shownMessage(), "Loading items\n\n\n");  // the Cancel form
    ASSERT_TRUE(await([&] { return chain.size() >= c.events.size(); }, 60));
    advanceMs(500);
    EXPECT_EQ(chain, c.events) << ::testing::PrintToString(chain);
    // The alert went with the chain's end; the excluded item is neither listed nor counted.
    EXPECT_EQ(shownMessage(), "(none)");
    ASSERT_TRUE(StoreInfo());
    EXPECT_EQ(StoreInfo()->mtxItemsList.size(), 3u);
    EXPECT_TRUE(!GetCategoryItemLists().count("2") || GetCategoryItemLists().at("2").empty());
    EXPECT_EQ(GetCategoryItemLists().at("1").size(), 2u);
  }
  EXPECT_EQ(server.requestCount("/product/api/core/getMTXGameCategories"), 2u);
}

// A free item installed from its card is one the user owns: "MyStuff" lists it, at once
// and from the catalogue kept for the next visit.
TEST_F(StoreMain, AFreeItemInstalledFromItsCardIsListedInMyStuff) {
  serveItems({Product(11, "1"), Product(12, "1"), Product(13, "1")});
  serveCategories(1);
  host::storekit::setProductClassAvailable(true);
  for (const char* path : {"/m2u/api/core/getBanners", "/m2u/api/core/getTickers", "/m2u/api/core/getBanner"})
    server.reply(path, onlinetest::JsonReply({{"resultCode", 0}}));
  userInfo().m_ItemsLastUpdatedTime = 0;
  ASSERT_TRUE(ConnectToStore(std::string("menu"), true, std::nullopt, 0));
  recordStoreEvents();
  ASSERT_TRUE(await([&] { return chain.size() >= 5; }, 60));
  advanceMs(500);
  MTXStoreViewController& screen = *StoreController()->storeView;
  ASSERT_EQ(screen.findItemIndex(12), 1);
  auto noItemsCard = [&] {
    const auto card = screen.initCellView(0, false);
    return std::any_of(card->subviews().begin(), card->subviews().end(),
                       [](const auto& v) { return v->name() == "NoItems"; });
  };
  auto showMine = [&] {
    chain.clear();
    screen.categoryBar()->receiveTouchPoint({10, 10});  // slot 0
    EXPECT_EQ(StoreInfo()->m_CurrCat, "MyStuff");
    // The list, then the rest of the loading chain, whose end reloads the cards.
    const bool loaded = await([&] { return std::count(chain.begin(), chain.end(), 22) > 0; }, 30);
    advanceMs(500);
    return loaded;
  };
  ASSERT_TRUE(showMine());
  EXPECT_TRUE(StoreInfo()->mtxItemsList.empty());
  EXPECT_TRUE(noItemsCard());

  // "New" again; the free item is taken and the game installs it.
  chain.clear();
  screen.categoryBar()->receiveTouchPoint({80, 10});  // slot 1
  ASSERT_TRUE(await([&] { return std::count(chain.begin(), chain.end(), 22) > 0; }, 30));
  advanceMs(500);
  ASSERT_EQ(screen.findItemIndex(12), 1);
  screen.downloadAction(1);
  EXPECT_TRUE(StoreItemDownloaded(12, true));
  ASSERT_TRUE(showMine());
  ASSERT_EQ(StoreInfo()->mtxItemsList.size(), 1u);
  EXPECT_EQ(host::intValue(StoreInfo()->mtxItemsList[0]["sellId"]), 12);
  screen.itemsTable()->layoutIfNeeded();
  EXPECT_EQ(screen.itemsTable()->numberOfRowsInSection(0), 1);
  EXPECT_FALSE(noItemsCard());
  EXPECT_EQ(screen.initCellButton(0, false, 0)->face, "InstalledImg");
  ASSERT_TRUE(GetCachedProduct(12));
  EXPECT_TRUE(GetCachedProduct(12)->m_bGranted) << "the catalogue the next visit starts from";
}

TEST_F(StoreMain, TheEventTableShowsErrorsForwardsResultsAndClearsTheBusyFlag) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  MTXStoreController& c = *StoreController();
  StoreEventCallback(15, 5, nullptr);
  EXPECT_TRUE(IsStoreBusy());
  EXPECT_EQ(c.loadingState, 1);
  for (int untouched : {14, 16, 99}) {
    StoreEventCallback(untouched, 5, nullptr);
    EXPECT_TRUE(IsStoreBusy()) << untouched;
  }
  struct Case {
    int event;
    json data;
    std::string shown;
  } cases[] = {
      {37, nullptr, "Serveur indisponible"},
      {57, nullptr, "Serveur indisponible"},
      {18, {{"itemSellId", "4"}, {"resultCode", "-3333"}}, "Erreur générale"},  // no own text: -1111's
      {13, {{"itemSellId", "4"}, {"resultCode", "-1111"}}, "(none)"},          // cancelled: nothing shown
      {21, nullptr, "Erreur générale"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.event);
    c.storeView->showMessage(std::nullopt, false);
    SetStoreBusy(true);
    StoreEventCallback(k.event, 5, k.data);
    EXPECT_EQ(shownMessage(), k.shown);
    EXPECT_FALSE(IsStoreBusy());
  }
  // Results the game needs go on to its listener.
  c.startLoading(1);
  c.m_currRequestId = 6;  // the screen's own purchase
  StoreEventCallback(17, 6, {{"itemSellId", "4"}, {"granted", "1"}});
  EXPECT_EQ(shownMessage(), "(none)");  // the item screen closed the payment alert
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.back().event, 17);

  // A restore with data waits for the owned items' list, then goes to the item screen
  // instead of the categories.
  StoreEventCallback(20, 7, json::array({{{"itemSellId", "4"}, {"granted", "1"}}}));
  EXPECT_TRUE(IsStoreRestorePending());
  EXPECT_EQ(game.back().event, 20);
  const int categoryAsks = server.requestCount("/product/api/core/getMTXGameCategories");
  StoreEventCallback(7, c.m_currRequestId, json::array({{{"sellId", 4}}}));
  EXPECT_FALSE(IsStoreRestorePending());
  // The item screen restored item 4: nothing to download, so the game unlocked it.
  EXPECT_EQ(game.back().event, 14);
  EXPECT_EQ(game.back().data["itemSellId"], "4");
  advanceMs(500);
  EXPECT_EQ(server.requestCount("/product/api/core/getMTXGameCategories"), categoryAsks);

  // Paused: no message, no loading state change.
  c.m_bAppPaused = true;
  c.storeView->showMessage(std::nullopt, false);
  c.loadingState = 1;
  c.startLoading(3);
  c.showError(-2222, false);
  EXPECT_EQ(shownMessage(), "(none)");
  EXPECT_EQ(c.loadingState, 1);
}

TEST_F(StoreMain, AReopenedStoreTicksFortyTimesASecondAndNoneAfterItsExit) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  std::weak_ptr<MTXStoreController> weak = StoreController()->shared_from_this();
  auto view = StoreController()->storeView;
  auto bar = view->navigationBar();
  ASSERT_TRUE(ConnectToStore(std::string("menu"), true, std::nullopt, 0));
  EXPECT_EQ(StoreController()->storeView, view);
  EXPECT_EQ(view->navigationBar(), bar);  // set up once
  const auto before = view->ticks();
  advanceMs(1000);
  EXPECT_NEAR(view->ticks() - before, 40, 1);
  ExitStore();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(StoreInfo(), nullptr);
  const auto atExit = view->ticks();
  advanceMs(1000);
  EXPECT_EQ(view->ticks(), atExit);
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.back().event, 35);
}

// The store's window leaves the screen before it is freed, on Exit and on going to the
// background during the first load: the screen draws the game's window again.
TEST_F(StoreMain, ReleasingTheStoreGivesTheScreenBackToTheGamesWindow) {
  struct Launch : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<Launch>());
  ASSERT_TRUE(app.launch());
  auto gameWindow = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 320, 480});
  gameWindow->makeKeyAndVisible();
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "exit");
    ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
    std::weak_ptr<host::uikit::Window> storeWindow = StoreController()->window;
    EXPECT_EQ(app.keyWindow(), storeWindow.lock().get());
    if (background)
      StoreEnterBackground();
    else
      ExitStore();
    EXPECT_EQ(StoreController(), nullptr);
    EXPECT_TRUE(storeWindow.expired());
    EXPECT_EQ(app.keyWindow(), gameWindow.get());
    host::uikit::ScreenLayer layer({0, 0, 320, 480}, 320, 480);
    layer.update();  // draws the key window (a freed one shows under the sanitizer)
  }
}

TEST_F(StoreMain, BackgroundDuringTheFirstLoadClosesTheStore) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  StoreEnterBackground();
  EXPECT_EQ(StoreController(), nullptr);
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.back().event, 35);

  // After the first load: a download is cancelled and the store stays.
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  MTXStoreController& c = *StoreController();
  c.m_bLoadStoreFirstTime = false;
  c.startLoading(2);
  c.storeView->setRestoreDownloading(true);
  StoreEnterBackground();
  ASSERT_EQ(StoreController(), &c);
  // The download's alert went (closing it ends the forced stop) and the restore with it.
  EXPECT_FALSE(c.m_ForceStopLoading);
  EXPECT_EQ(c.loadingState, -1);
  EXPECT_EQ(shownMessage(), "(none)");
  EXPECT_FALSE(c.storeView->restoreDownloading);
  EXPECT_TRUE(c.m_bAppPaused);
  StoreEnterForeground();
  EXPECT_FALSE(c.m_bAppPaused);
  EXPECT_TRUE(StoreItemDownloaded(1, true));
  EXPECT_EQ(StoreInfo()->mtxItemState.at("1"), "3");
  ExitStore();
  EXPECT_FALSE(StoreItemDownloaded(1, true));
}

TEST_F(StoreMain, WithoutPaymentsTheFirstLoadEndsInTheLowVersionMessageOrError) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  ASSERT_FALSE(IsStoreSupported());
  StoreInfo()->mtxItemsList = json::array({{{"sellId", 3}}});
  StopStoreLoading();
  EXPECT_TRUE(StoreController()->m_bLowVersionMessage);
  // The low-version form: the text in a label over a message of blank lines, "Close".
  auto alert = host::uikit::AlertView::frontAlert();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->extraSubviews().size(), 1u);
  EXPECT_EQ(std::static_pointer_cast<host::uikit::Label>(alert->extraSubviews()[0])->text(), "Old");
  alert->tapButton(0);  // "Close" ends the low-version message
  StoreInfo()->mtxItemsList = json::array();
  StoreController()->m_bLoadStoreFirstTime = true;  // a first load again
  StopStoreLoading();
  EXPECT_TRUE(StoreController()->m_bLowVersionError);
  EXPECT_EQ(shownMessage(), "Erreur générale");  // -9999 has no text of its own
}

// A visit is a tracking event like the others: its type and its context key reach the
// recorder, which files it with its type, keys, session and step for the next post.
TEST_F(StoreMain, AVisitIsRecordedWithItsTypeAndContext) {
  struct Case {
    std::optional<std::string> context;
    int type, keyType;
    std::string key;
  } cases[] = {{std::string("menu"), 40004, 4, "menu"}, {std::nullopt, 40000, 0, ""}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    ResetStoreForTesting();
    ResetLoggedServerEventsForTesting();
    userInfo().m_TrackingData = json::object();
    ASSERT_TRUE(ConnectToStore(k.context, true, std::nullopt, 0));
    ASSERT_FALSE(LoggedServerEvents().empty());
    EXPECT_EQ(LoggedServerEvents().front().type, k.type);
    EXPECT_EQ(LoggedServerEvents().front().keyType1, k.keyType);
    std::vector<json> visits;
    for (const auto& record : userInfo().m_TrackingData)
      if (record.value("eventType", "") == std::to_string(k.type)) visits.push_back(record);
    ASSERT_EQ(visits.size(), 1u) << userInfo().m_TrackingData.dump();
    EXPECT_EQ(visits[0].value("eventKeyType01", ""), std::to_string(k.keyType));
    EXPECT_EQ(visits[0].value("eventValue01", "?"), k.key);
    EXPECT_FALSE(visits[0].value("session", "").empty());
  }
}

// A restore that brings nothing back (the platform restored nothing, the catalogue holds
// no paid items, or the platform takes no payments) ends with the bundle's own "nothing to
// restore" message once the owned list is in, in French and in English.
TEST_F(StoreMain, ARestoreThatBringsNothingBackSaysSo) {
  namespace fs = std::filesystem;
  for (const char* name : {"storeconfig.plist", "storeconfig_port.plist"})
    fs::copy_file(fs::path(ZIBS_STORE_BUNDLE) / name, bundle / name, fs::copy_options::overwrite_existing);
  fs::copy(fs::path(ZIBS_STORE_BUNDLE) / "store", bundle / "store",
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  serveItems({Product(11, "1"), Product(12, "2")});
  serveCategories(5);
  host::storekit::setProductClassAvailable(true);
  for (const char* path : {"/m2u/api/core/getBanners", "/m2u/api/core/getTickers", "/m2u/api/core/getBanner"})
    server.reply(path, onlinetest::JsonReply({{"resultCode", 0}}));
  struct Case {
    std::string language;
    json restored;
    std::string shown;
  } cases[] = {
      {"fr", json::array(), "Il n'y a rien à restaurer."},
      {"en", json::array(), "There is nothing to restore."},
      {"en", nullptr, "There is nothing to restore."},
      {"en", json::object(), "There is nothing to restore."},
      // Owned, but none of them in the owned list: nothing to download either.
      {"fr", json::array({{{"itemSellId", "99"}, {"granted", "1"}}}), "Il n'y a rien à restaurer."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.language + " " + k.restored.dump());
    ResetStoreForTesting();
    host::uikit::AlertView::resetForTesting();
    userInfo().m_LangCode = k.language;
    ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
    chain.clear();
    recordStoreEvents();
    auto seen = [&](int event) { return std::find(chain.begin(), chain.end(), event) != chain.end(); };
    ASSERT_TRUE(await([&] { return seen(22) || seen(23); }, 60)) << ::testing::PrintToString(chain);  // the first load is over
    advanceMs(200);
    MTXStoreController& c = *StoreController();
    c.startLoading(3);  // as the top bar's Restore does
    chain.clear();
    StoreEventCallback(20, 9, k.restored);
    ASSERT_TRUE(await([&] { return seen(7); }, 60));
    advanceMs(200);
    EXPECT_EQ(shownMessage(), k.shown);
    EXPECT_FALSE(IsStoreRestorePending());
    EXPECT_FALSE(c.storeView->hasRestoreList());
  }
}

TEST_F(StoreMain, TextsFallBackToEnglishButTheHelpDoesNot) {
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  MTXStoreController& c = *StoreController();
  EXPECT_EQ(c.getString("LoadingItems"), "Loading items");
  EXPECT_EQ(c.getImageName("ExitImg"), "exit.png");
  EXPECT_EQ(c.errorMessages["-2222"], "Serveur indisponible");
  EXPECT_FALSE(c.getHelpText());
  ExitStore();
  userInfo().m_LangCode = "en";
  ASSERT_TRUE(ConnectToStore(std::nullopt, false, std::nullopt, 0));
  EXPECT_EQ(StoreController()->getHelpText(), "<p>Help</p>");
  EXPECT_EQ(StoreController()->errorMessages["-1111"], "General error");

  // UTF-16 text: pairs, both byte orders, and what is not UTF-16.
  EXPECT_EQ(DecodeUtf16Text(Utf16("a\xC3\xA9\xF0\x9F\x98\x80")), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFE\xFF\x00\x41", 4)), "A");
  EXPECT_FALSE(DecodeUtf16Text(std::string("\xFF\xFE\x41", 3)));
  EXPECT_FALSE(DecodeUtf16Text(std::string("\x00\xD8\x41\x00", 4)));
  EXPECT_FALSE(DecodeUtf16Text(std::string("\x00\xDC", 2)));
}

TEST_F(StoreMain, TheBundlesConfigurationReadsBackInFrenchAndInEnglish) {
  namespace fs = std::filesystem;
  for (const char* name : {"storeconfig.plist", "storeconfig_port.plist"})
    fs::copy_file(fs::path(ZIBS_STORE_BUNDLE) / name, bundle / name, fs::copy_options::overwrite_existing);
  fs::copy(fs::path(ZIBS_STORE_BUNDLE) / "store", bundle / "store",
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  EXPECT_EQ(shownMessage(), "Chargement des articles...\n\n\n");
  MTXStoreController* c = StoreController();
  EXPECT_EQ(c->getString("MyStuff"), "Mes trucs");
  EXPECT_EQ(c->getImageName("BuyNowImg"), "store_buy_fr.png");
  ASSERT_TRUE(c->getHelpText());
  EXPECT_NE(c->getHelpText()->find("Aide"), std::string::npos);
  c->showError(-4444, false);
  EXPECT_EQ(shownMessage(), "L'achat n'a pas pu aboutir.");
  c->showError(-4242, false);  // no text of its own: the general one
  EXPECT_EQ(shownMessage(), "Une erreur s'est produite. Veuillez réessayer.");
  ExitStore();

  userInfo().m_LangCode = "de";
  ASSERT_TRUE(ConnectToStore(std::nullopt, false, std::nullopt, 0));
  c = StoreController();
  EXPECT_EQ(shownMessage(), "Loading items...\n\n\n");
  EXPECT_EQ(c->getImageName("BuyNowImg"), "store_buy_port.png");
  EXPECT_FALSE(c->getHelpText());
  for (int code : {-1111, -2222, -3333, -4444, -5555, -6666, -7777, -8888, -9999})
    EXPECT_TRUE(c->errorMessages.contains(std::to_string(code))) << code;
}

TEST_F(StoreMain, LayoutMetricsFollowTheScreen) {
  struct Case {
    int w, h;
    bool landscape;
    int tall;
    int screenWidth, screenHeight, rowHeight, slots, itemsArea;
  } cases[] = {
      {320, 480, true, 0, 480, 320, 240, 5, 227},   {320, 568, true, 0, 568, 320, 240, 5, 227},
      {375, 667, true, 0, 667, 375, 290, 5, 282},   {414, 736, true, 0, 736, 414, 320, 5, 321},
      {768, 1024, true, 0, 1024, 768, 675, 5, 675}, {400, 600, true, 0, 600, 400, 227, 5, 307},
      {320, 568, false, 0, 320, 568, 75, 3, 475},   {320, 480, false, 88, 320, 568, 75, 3, 475},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const StoreLayoutMetrics m = ComputeStoreLayout(c.w, c.h, c.landscape, c.tall);
    EXPECT_EQ(m.screenWidth, c.screenWidth);
    EXPECT_EQ(m.screenHeight, c.screenHeight);
    EXPECT_EQ(m.rowHeight, c.rowHeight);
    EXPECT_EQ(m.expandedRowHeight, c.landscape ? c.rowHeight : 150);
    EXPECT_EQ(m.categorySlots, c.slots);
    EXPECT_EQ(m.itemsAreaHeight, c.itemsArea);
    EXPECT_EQ(m.catButtonWidth, c.landscape ? 68 : 64);
    EXPECT_EQ(m.buttonX, c.landscape ? 10 : 240);
  }
}

// The store measures the device's own screen when it opens; a portrait store on a tall
// display (as the overlay's orientation reports it) adds the display's extra height.
TEST_F(StoreMain, TheOpenedStoreMeasuresTheRealScreen) {
  struct Case {
    int w, h;
    bool landscape;
    long orientation;
    int screenWidth, screenHeight, rowHeight;
  } cases[] = {
      {320, 480, true, 0, 480, 320, 240},   {320, 568, true, 0, 568, 320, 240},
      {375, 667, true, 0, 667, 375, 290},   {414, 736, true, 0, 736, 414, 320},
      {768, 1024, true, 0, 1024, 768, 675}, {320, 568, false, 1, 320, 568, 75},
      {320, 480, false, 1, 320, 480, 75},   {320, 568, false, 3, 320, 568, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " orientation " + std::to_string(c.orientation));
    host::DeviceConfig device = host::deviceConfig();
    device.screenWidth = c.w;
    device.screenHeight = c.h;
    host::ScopedDeviceConfig scoped(device);
    KORVA_UniversalUtilities::resetForTesting();
    KORVA_UniversalUtilities::setOrientation(c.orientation);
    ResetStoreForTesting();
    ASSERT_TRUE(ConnectToStore(std::nullopt, c.landscape, std::nullopt, 0));
    EXPECT_EQ(StoreLayout().screenWidth, c.screenWidth);
    EXPECT_EQ(StoreLayout().screenHeight, c.screenHeight);
    EXPECT_EQ(StoreLayout().rowHeight, c.rowHeight);
    EXPECT_EQ(StoreLayout().itemsAreaHeight, c.screenHeight - 93);
  }
  ResetStoreForTesting();
  KORVA_UniversalUtilities::resetForTesting();
}

TEST_F(StoreMain, ItemStatesFollowOwnershipVersionsAndAreRemembered) {
  {
    MTXStoreInfo info;
    info.mtxItemsList = json::array({{{"sellId", 1}, {"version", "2"}, {"granted", true}},
                                     {{"sellId", 2}, {"version", "1"}, {"consumable", true}},
                                     {{"sellId", 3}, {"version", "5"}}});
    EXPECT_EQ(info.getItemStatus(1), 2);  // owned, no state yet: stored
    EXPECT_EQ(info.mtxItemState["1"], "2");
    info.updateItemStatus(2, 3);
    EXPECT_EQ(info.getItemStatus(2), 1);  // a consumable can be bought again
    info.updateItemStatus(3, 3);
    EXPECT_EQ(info.getItemStatus(3), 3);
    info.mtxItemsList[2]["version"] = "6";
    EXPECT_EQ(info.getItemStatus(3), 2);  // the catalogue has a newer version
    info.updateItemStatus(9, 3);          // not listed: stored as it is, no version
    EXPECT_EQ(info.getItemStatus(9), 3);
    EXPECT_EQ(info.mtxItemVersion.count("9"), 0u);
    EXPECT_EQ(info.getDownloadedItemsList(), (std::vector<std::string>{"3", "9"}));
  }  // saved when it goes
  {
    MTXStoreInfo again;
    EXPECT_EQ(again.mtxItemState.at("3"), "3");
    EXPECT_EQ(again.mtxItemVersion.at("3"), "5");
  }
  // One entry: the versions start empty. Damaged: both start empty.
  ASSERT_TRUE(SaveDataForKey("itemState", "NSArray", json::array({{{"4", "3"}}}), true, false));
  {
    MTXStoreInfo one;
    EXPECT_EQ(one.mtxItemState.at("4"), "3");
    EXPECT_TRUE(one.mtxItemVersion.empty());
  }
  for (const char* damaged : {"not an archive", "{\"$class\":\"NSArray\""}) {
    ASSERT_TRUE(SaveBytesForKey("itemState", damaged, true, false));
    MTXStoreInfo info;
    EXPECT_TRUE(info.mtxItemState.empty());
    EXPECT_TRUE(info.mtxItemVersion.empty());
  }
}

// The whole store info in its keyed form, through archive bytes, and its copy: every field
// comes back; a subclass's ticker and banner come back as plain ones. Neither a decoded
// info nor a copy writes the item states when it goes (the store's own info does).
TEST_F(StoreMain, TheStoreInfoReadsBackFromItsArchiveAndCopiesWithoutTouchingTheItemStates) {
  Ticker plain;
  plain.m_iTickerId = 4;
  plain.m_Message = "Sale";
  QZMTX_Ticker sub;
  sub.m_iTickerId = 5;
  sub.m_URL = "qz9999://store/3";
  QZMTX_Banner banner;
  banner.m_iBannerId = 9;
  banner.m_ImgData = std::string("\x89PNG\0", 5);
  auto fill = [&](MTXStoreInfo& info) {
    info.mtxItemState = {{"2001", "3"}, {"2007", "2"}};
    info.mtxItemVersion = {{"2001", "1.2"}};
    info.mtxItemsList = json::array({{{"sellId", 2001}, {"version", "1.2"}}});
    info.mtxCatsList = json::array({{{"categoryId", 1}, {"title", "Furniture"}}});
    info.mtxThumbsList = json::array({Banner().encode()});
    info.mtxTickerList = json::array({plain.encode(), sub.encode()});
    info.mtxBanner = banner.encode();
    info.m_LangCode = "fr";
    info.m_CurrCat = "MyStuff";
    info.m_VisitedCats = {"New", "1"};
  };
  auto expectFilled = [&](const MTXStoreInfo& info) {
    EXPECT_EQ(info.mtxItemState, (std::map<std::string, std::string>{{"2001", "3"}, {"2007", "2"}}));
    EXPECT_EQ(info.mtxItemVersion, (std::map<std::string, std::string>{{"2001", "1.2"}}));
    EXPECT_EQ(info.mtxItemsList, json::array({{{"sellId", 2001}, {"version", "1.2"}}}));
    EXPECT_EQ(info.mtxCatsList, json::array({{{"categoryId", 1}, {"title", "Furniture"}}}));
    EXPECT_EQ(info.mtxThumbsList, json::array({Banner().encode()}));
    ASSERT_EQ(info.mtxTickerList.size(), 2u);
    EXPECT_EQ(info.mtxTickerList[0], plain.encode());
    EXPECT_EQ(info.m_LangCode, "fr");
    EXPECT_EQ(info.m_CurrCat, "MyStuff");
    EXPECT_EQ(info.m_VisitedCats, (std::vector<std::string>{"New", "1"}));
  };
  const json onDisk = json::array({{{"1", "3"}}, json::object()});
  ASSERT_TRUE(SaveDataForKey("itemState", "NSArray", onDisk, true, false));
  {
    MTXStoreInfo original;
    fill(original);
    const auto bytes = host::archiveData("MTXStoreInfo", original.encode());
    const auto archived = host::unarchiveData(bytes);
    ASSERT_TRUE(archived);
    auto back = MTXStoreInfo::decode(archived->root);
    ASSERT_TRUE(back);
    expectFilled(*back);
    EXPECT_EQ(back->mtxTickerList[1], Ticker(sub).encode());
    EXPECT_EQ(rc::classOf(back->mtxTickerList[1]), "Ticker");
    EXPECT_EQ(Ticker::decode(back->mtxTickerList[1]).m_URL, sub.m_URL);
    EXPECT_EQ(back->mtxBanner, Banner(banner).encode());
    EXPECT_EQ(Banner::decode(back->mtxBanner).m_ImgData, banner.m_ImgData);

    auto copy = original.copy();
    expectFilled(*copy);
    EXPECT_EQ(copy->mtxTickerList, original.mtxTickerList);  // copied as they are
    copy->mtxItemState["2001"] = "0";
    copy->m_VisitedCats.push_back("2");
    EXPECT_EQ(original.mtxItemState.at("2001"), "3");
    EXPECT_EQ(original.m_VisitedCats.size(), 2u);
    back.reset();
    copy.reset();
    EXPECT_EQ(LoadDataForKey("itemState", true).value_or(json()), onDisk) << "a snapshot wrote the item states";
  }
  EXPECT_EQ(LoadDataForKey("itemState", true).value_or(json::array({json()})).at(0), json({{"2001", "3"}, {"2007", "2"}}));
}

TEST_F(StoreMain, ADamagedStoreInfoArchiveReadsAsNothingOrKeepsTheStartingValues) {
  // Not a store info at all.
  for (const json& coded : {json(), json("MTXStoreInfo"), json::array({1}), json({{"$class", "Ticker"}})})
    EXPECT_FALSE(MTXStoreInfo::decode(coded)) << coded.dump();
  MTXStoreInfo sample;
  sample.m_VisitedCats = {"New"};
  const std::string bytes = host::archiveData("MTXStoreInfo", sample.encode());
  EXPECT_FALSE(host::unarchiveData(bytes.substr(0, bytes.size() / 2)));

  // Every field of the wrong kind, and lists holding strangers.
  Banner banner;
  banner.m_iBannerId = 3;
  Ticker ticker;
  ticker.m_iTickerId = 8;
  const json damaged = {{"$class", "MTXStoreInfo"},
                        {"mtxItemState", json::array({"2001", "3"})},
                        {"mtxItemVersion", {{"2001", 12}, {"2002", "1"}}},
                        {"mtxItemsList", "items"},
                        {"mtxCatsList", 7},
                        {"mtxThumbsList", json::object()},
                        {"mtxTickerList", json::array({banner.encode(), 3, "t", nullptr, ticker.encode()})},
                        {"mtxBanner", ticker.encode()},
                        {"m_LangCode", 33},
                        {"m_CurrCat", json::array()},
                        {"m_VisitedCats", json::array({1, "New", nullptr})}};
  auto info = MTXStoreInfo::decode(damaged);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->mtxItemState.empty());
  EXPECT_EQ(info->mtxItemVersion, (std::map<std::string, std::string>{{"2002", "1"}}));
  EXPECT_EQ(info->mtxItemsList, json::array());
  EXPECT_EQ(info->mtxCatsList, json::array());
  EXPECT_EQ(info->mtxThumbsList, json::array());
  EXPECT_EQ(info->mtxTickerList, json::array({ticker.encode()}));
  EXPECT_TRUE(info->mtxBanner.is_null());
  EXPECT_EQ(info->m_LangCode, "en");
  EXPECT_EQ(info->m_CurrCat, "New");
  EXPECT_EQ(info->m_VisitedCats, (std::vector<std::string>{"New"}));
  // What was read serves the store's lookups.
  EXPECT_EQ(info->findItemIndex(2001), -1);
  EXPECT_EQ(info->getItemStatus(2001), 0);
}

TEST_F(StoreMain, TheDownloadOnlyConfigurationNeverOpensTheStore) {
  SetRequestFilterConfiguration(0);
  EXPECT_FALSE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  EXPECT_EQ(StoreController(), nullptr);
}

// The sample catalogue the fake services serve: the content packs hold the drawn
// screenshot, which the store reads out of the pack in memory.
TEST(StoreCatalogueContent, PacksHoldTheirScreenshotsAndTheRepliesMatchThePacks) {
  const std::string dir = ZIBS_STORE_CATALOGUE;
  const auto services = json::parse(host::readWholeFile(dir + "/services.json").value_or("null"), nullptr, false);
  ASSERT_TRUE(services.is_object());
  const json& items = services["/product/api/core/getAvailableItems"]["productData"];
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(services["/product/api/core/getMTXGameCategories"]["gameCategoryData"].size(), 3u);
  int withoutPack = 0, free = 0;
  for (const auto& item : items) {
    const std::string id = std::to_string(item["sellId"].get<int>());
    SCOPED_TRACE(id);
    free += item["free"].get<bool>();
    // A pack or an unlock is delivered once: a product sold again after it is installed
    // would charge for nothing new.
    EXPECT_FALSE(item["consumable"].get<bool>());
    if (item["size"] == 0) {
      ++withoutPack;
      EXPECT_FALSE(item.contains("packUrl"));
      continue;
    }
    const auto pack = host::readWholeFile(dir + "/packs/" + id + ".zip");
    ASSERT_TRUE(pack);
    const std::vector<uint8_t> zip(pack->begin(), pack->end());
    // Every download is a real content pack (with its pack data) that the game installs;
    // it replaces the descriptor after the catalogue is written, and the fake services
    // announce the size of the file they serve.
    EXPECT_TRUE(LoadStoreZipFileData(zip, "packdata.bin"));
    const auto shot = LoadStoreZipFileData(zip, "item_screenshot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(std::string(shot->begin(), shot->end()), host::readWholeFile(dir + "/images/item_" + id + ".png").value_or(""));
    // Names are found whatever their letter case; a missing name gives nothing.
    EXPECT_TRUE(LoadStoreZipFileData(zip, "ITEM_SCREENSHOT.PNG"));
    EXPECT_FALSE(LoadStoreZipFileData(zip, "item_icon.png"));
  }
  EXPECT_EQ(withoutPack, 1);
  EXPECT_EQ(free, 2);
  // Data that is no archive, or none, yields nothing.
  EXPECT_FALSE(LoadStoreZipFileData(std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0}, "item_screenshot.png"));
  EXPECT_FALSE(LoadStoreZipFileData({}, "item_screenshot.png"));

  // The payment service's state file sells exactly the paid products, one of them priced
  // in a three-letter currency symbol.
  const auto state = json::parse(host::readWholeFile(dir + "/state.json").value_or("null"), nullptr, false);
  ASSERT_TRUE(state.is_object());
  ASSERT_EQ(state["products"].size(), 6u);
  int threeLetters = 0;
  for (const auto& p : state["products"]) threeLetters += p["currencySymbol"].get<std::string>().size() == 3;
  EXPECT_EQ(threeLetters, 1);
  EXPECT_TRUE(host::storekit::SimulatedStore::shared().loadState(dir + "/state.json"));
  EXPECT_TRUE(host::storekit::SimulatedStore::shared().product("com.qz.mtx.2003"));
  host::storekit::SimulatedStore::shared().resetForTesting();
}

}  // namespace
