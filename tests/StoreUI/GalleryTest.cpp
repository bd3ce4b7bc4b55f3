// The more-games gallery on the virtual clock against the loopback fake services: page
// address, texts, network type, guest login, opening and closing, the offline copy and
// its images, tapped links and their events, the category bar, layout and rotation.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "ScreenGolden.h"
#include "StoreUI/VXGController.h"
#include "StoreUI/VXGPage.h"
#include "StoreUI/VXGViewController.h"
#include "fakeservices/GalleryRoutes.h"
#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"
#include "host/device/Reachability.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Log.h"
#include "host/foundation/PropertyList.h"
#include "host/gl/FrameSink.h"
#include "host/graphics2d/Png.h"
#include "host/net/UrlConnection.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/Button.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/SystemOpener.h"
#include "support/TestSupport.h"

namespace {
using nlohmann::json;
using Nav = host::uikit::WebViewNavigationType;

std::string GalleryUtf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const char* kGalleryTexts = R"({"strings": [
  {"fr": [{"MoreStr": "Plus de", "GamesStr": "jeux", "AlertMsgStr": "Hors ligne", "AlertButStr": "OK"}]},
  {"en": [{"StaticPage": "static.html", "AlertMsgStr": "Offline", "ServerErrMsg": "Server error",
           "AlertButStr": "OK", "MoreStr": "More", "GamesStr": "Games", "CatYouStr": "You", "CatNewStr": "New",
           "CatHotstr": "Hot", "CatAllStr": "All", "CatSoonStr": "Soon"}]}]})";

class Gallery : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    ResetVXGForTesting();
    host::uikit::resetSystemOpenedURLs();
    host::uikit::AlertView::resetForTesting();
    fixture = fakeservices::addGalleryRoutes(server);
    server.reply("/tracking/api/core/logEvent", onlinetest::JsonReply({{"resultCode", 0}}));
    server.reply("/s2s/api/core/postEvents", onlinetest::JsonReply({{"resultCode", 0}}));
    startKnownCore({"vxg", "tracking", "s2s"}).storeQZDeviceId(std::string("D1"));
    host::device::setNetworkTypeOverride(std::string("W"));
    // A fixed hardware address: the tests run where the machine may have none.
    host::device::setHardwareAddressOverride(std::optional<std::array<uint8_t, 6>>({{0x0a, 0x1b, 0x2c, 0, 0, 0x01}}));
    ASSERT_TRUE(host::writePropertyListFile((bundle / "vxgconfig_iphone.plist").string(),
                                            json{{"StringsFile", "vxg_strings.json"}}));
    ASSERT_TRUE(host::writePropertyListFile((bundle / "vxgconfig_ipad.plist").string(),
                                            json{{"StringsFile", "vxg_strings.json"}}));
    bundle.write("vxg_strings.json", GalleryUtf16(kGalleryTexts));
    bundle.write("static.html", "<html><body><h1>Static games</h1></body></html>");
    // The gallery's pictures of the sample bundle.
    std::filesystem::create_directories(bundle / "res");
    for (const char* name : {"topbar.png", "bottombar_vxg.png", "back_lo.png", "back_hi.png", "back_lo_ipad.png",
                             "back_hi_ipad.png", "qzlogo_vxg.png", "you_lo.png", "you_hi.png", "vxg_new_lo.png",
                             "vxg_new_hi.png", "hot_lo.png", "hot_hi.png", "all_lo.png", "all_hi.png", "soon_lo.png",
                             "soon_hi.png"})
      std::filesystem::copy_file(std::string(ZIBS_STORE_BUNDLE) + "/res/" + name, bundle / "res" / name,
                                 std::filesystem::copy_options::overwrite_existing);
    VXGSetClientCallback([this](int e, int r, const json&) { exits.push_back({e, r}); });
    ResetLoggedServerEventsForTesting();
  }
  void TearDown() override {
    host::device::setHardwareAddressOverride(std::nullopt);
    ResetVXGForTesting();
    host::uikit::WebView::setScriptAnswererForTesting(nullptr);
    host::uikit::AlertView::resetForTesting();
    host::setDeviceConfig(host::DeviceConfig());
    FakeServerCoreTest::TearDown();
  }
  void setTablet() {
    host::DeviceConfig d = host::deviceConfig();
    d.idiom = host::DeviceIdiom::Tablet;
    d.screenWidth = 768;
    d.screenHeight = 1024;
    host::setDeviceConfig(d);
  }
  VXGController& open(const std::string& language = "en") {
    EXPECT_TRUE(VXGEnter(41, 77, 2002, 1001, language, "1.2.3", 12, "menu"));
    return *VXGCurrentController();
  }
  VXGViewController& screen() { return *VXGCurrentController()->vxgView; }
  // Until the page is shown and rewritten, and its images saved.
  bool loaded() {
    return await([] {
      auto* c = VXGCurrentController();
      return c && c->vxgView->mWebView && !c->vxgView->mWebView->isLoading() && VXGCachedPage() &&
             VXGPendingImageSaves() == 0;
    });
  }
  std::vector<LoggedServerEvent> events(int type) const {
    std::vector<LoggedServerEvent> out;
    for (const auto& e : LoggedServerEvents())
      if (e.type == type) out.push_back(e);
    return out;
  }
  std::string imagePath(const std::string& address) const {
    return host::joinPath(VXGImagesDirectory(), VXGImageName(address));
  }

  fakeservices::GalleryFixture fixture;
  std::vector<std::pair<int, int>> exits;
};

TEST(GalleryPage, AddressesTextsNetworkTypesAndLoginBodies) {
  VXGPageRequest r{"http://g", 12, "fr", "FR", "", 1001, 320, 568, 77, std::string("you")};
  EXPECT_EQ(VXGPageAddress(r),
            "http://g/frimbo-iphone-gameframe/moregames.jsp?gameid=12&gamelocale=fr&country=FR&qzdeviceid=0"
            "&sellid=1001&width=320&height=568&deviceId=77&cat=you");
  r.category.reset();
  r.deviceId = "D1";
  EXPECT_EQ(VXGPageAddress(r).substr(VXGPageAddress(r).find("qzdeviceid")), "qzdeviceid=D1&sellid=1001&width=320"
                                                                             "&height=568&deviceId=77");

  // The language's table, else the "en" one; the first entry naming the language decides.
  const std::string texts = GalleryUtf16(kGalleryTexts);
  EXPECT_EQ(VXGTextTable(texts, "fr")->value("MoreStr", ""), "Plus de");
  EXPECT_EQ(VXGTextTable(texts, "de")->value("MoreStr", ""), "More");
  EXPECT_FALSE(VXGTextTable(GalleryUtf16(R"({"strings": [{"fr": [{}]}]})"), "de"));
  EXPECT_FALSE(VXGTextTable("not utf-16", "en"));

  const struct {
    std::optional<uint32_t> flags;
    const char* type;
  } networks[] = {{3u, "G"}, {2u, "W"}, {2u | (1u << 17), "W"}, {1u, "N"}, {0u, "N"}, {std::nullopt, "N"}};
  for (const auto& n : networks) EXPECT_EQ(VXGNetworkTypeFromFlags(n.flags), n.type);
  for (const auto& [type, want] : std::vector<std::pair<std::string, std::string>>{
           {"G", "G"}, {"W", "W"}, {"N", "N"}, {"unreadable", "N"}}) {
    host::DeviceConfig d;
    d.networkType = type;
    host::ScopedDeviceConfig scoped(d);
    EXPECT_EQ(VXGNetworkTypeFromFlags(host::device::reachabilityFlagsForDefaultRoute()), want) << type;
  }

  EXPECT_EQ(VXGLoginBody("0", "", 12),
            "socialid=0&password=&networkname=apple&screenname=guest&gameid=12&clienttype=iphone");
}

TEST(GalleryPage, TheRewriteNamesImagesByMd5AndPointsAtTheSavedFiles) {
  EXPECT_EQ(VXGImageName(""), "D41D8CD98F00B204E9800998ECF8427E");
  const std::string html =
      "<style>a{background-image:url('http://s/a.png')} b{background-image:url(http://s/b.png)}"
      " c{background-image:url(local.png)}</style><img src=\"http://s/c.png?x=1&amp;y=2\"><img src=\"http://s/c.png?x=1&amp;y=2\">";
  const VXGRewrittenPage page = VXGRewritePage(html, "http://s/c.png?x=1&y=2");
  ASSERT_FALSE(page.serverError);
  ASSERT_EQ(page.images.size(), 3u);
  // A quoted background image is named by its quoted text and fetched without quotes.
  EXPECT_EQ(page.images[0].address, "'http://s/a.png'");
  EXPECT_EQ(page.images[0].name, VXGImageName("'http://s/a.png'"));
  EXPECT_EQ(VXGUnquotedAddress(page.images[0].address), "http://s/a.png");
  const std::string a = page.images[0].name, b = page.images[1].name, c = VXGImageName("http://s/c.png?x=1&y=2");
  EXPECT_EQ(page.html, "<style>a{background-image:url('images/" + a + "')} b{background-image:url('images/" + b +
                           "')} c{background-image:url(local.png)}</style><img src=\"images/" + c +
                           "\"><img src=\"images/" + c + "\">");
  EXPECT_TRUE(VXGRewritePage("<p>HTTP ERROR 500</p>", "").serverError);

  // Parts without exactly one "=" are ignored.
  const VXGLink link = VXGParseLinkQuery("p=7&ft=true&cat=hot&sb=3&broken&x=1=2&=&p2");
  EXPECT_EQ(link.productId, "7");
  EXPECT_TRUE(link.featured);
  EXPECT_EQ(link.category, "hot");
  EXPECT_EQ(link.sidebar, 3);
  const VXGLink none = VXGParseLinkQuery("ft=no&sb=x");
  EXPECT_EQ(none.productId, "");
  EXPECT_FALSE(none.featured);
  EXPECT_EQ(none.sidebar, 0);
  EXPECT_EQ(VXGUrlQuery("http://h/p?a=1&b=2#7"), "a=1&b=2");
  EXPECT_EQ(VXGUrlFragment("http://h/p?a=1#7"), "7");
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "qz9999://store/", "nothing"})
    EXPECT_FALSE(VXGMayOpenExternally(url)) << url;
  EXPECT_TRUE(VXGMayOpenExternally("HTTPS://h/x"));
}

TEST_F(Gallery, OpeningOnAPhoneLoadsTheYouPageAndSavesItsWholeImagesOnly) {
  testsupport::LogCapture log;
  VXGController& c = open();
  EXPECT_TRUE(IsGalleryOpen());
  EXPECT_EQ(c.getString("MoreStr"), "More");
  ASSERT_EQ(events(30001).size(), 1u);
  EXPECT_EQ(events(30001)[0].value1, "menu");
  const std::string address = c.lastPageAddress();
  EXPECT_EQ(address.substr(0, server.baseUrl().size()), server.baseUrl());
  EXPECT_NE(address.find("qzdeviceid=D1&sellid=1001&width=320&height=568&deviceId=77&cat=you"), std::string::npos)
      << address;
  // The page's address is logged without its values: the device id stays out of the log.
  EXPECT_TRUE(log.contains("qzdeviceid=***&sellid=***"));
  EXPECT_FALSE(log.contains("qzdeviceid=D1"));
  const VXGLayout& l = VXGLayoutValues();
  EXPECT_EQ(l.webY, 45);
  EXPECT_EQ(l.webHeight, 568 - 44 - 50 - 2);
  EXPECT_EQ(l.catButtonWidth, 64);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(screen().mWebView->title(), "More Games");

  // The whole images are saved under their names; the 404 and the empty answer leave no
  // file, and the cached page refers to saved files only where they exist.
  // (The quoted background image is named by its quoted text.)
  EXPECT_TRUE(std::filesystem::exists(imagePath("'" + fixture.wholeImages[0] + "'")));
  for (size_t i = 1; i < fixture.wholeImages.size(); ++i)
    EXPECT_TRUE(std::filesystem::exists(imagePath(fixture.wholeImages[i]))) << fixture.wholeImages[i];
  for (const char* bad : {"missing.png", "empty.png"})
    EXPECT_FALSE(std::filesystem::exists(imagePath(server.baseUrl() + "/gallery/img/" + bad))) << bad;
  const std::string& page = *VXGCachedPage();
  EXPECT_NE(page.find("images/" + VXGImageName(fixture.wholeImages[2])), std::string::npos);
  EXPECT_EQ(page.find("game1.png"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(VXGImagesDirectory()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no torn temporary file";

  // Background: the rewritten page is archived; closing reports 34 once.
  VXGEnterBackground();
  const auto archived = host::unarchiveFile(PathForKey("cachedPage", false));
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->root, page);
  EXPECT_TRUE(VXGExit());
  EXPECT_FALSE(IsGalleryOpen());
  EXPECT_EQ(exits, (std::vector<std::pair<int, int>>{{34, 41}}));
  EXPECT_FALSE(VXGExit());
  EXPECT_EQ(exits.size(), 1u);
}

// The end of a run keeps the gallery's page: a run that never opened the gallery has
// nothing to keep and says nothing a player could take for a lost save; a page is kept
// and said to be, naming what it is.
TEST_F(Gallery, TheEndKeepsThePageAndSaysNothingWhenThereIsNone) {
  const std::string file = PathForKey("cachedPage", false);
  std::filesystem::remove(file);
  {
    // What a run shows at its usual level.
    std::string shown;
    const host::LogSink previous = host::setLogSink([&](host::LogLevel level, const std::string& text) {
      if (level >= host::LogLevel::Info) shown += text + "\n";
    });
    VXGShutdown();
    host::setLogSink(previous);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(shown, "");
  }
  testsupport::LogCapture logs;
  VXGSetCachedPage("<html><body><h1>Kept</h1></body></html>");
  VXGShutdown();
  const auto archived = host::unarchiveFile(file);
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->root, "<html><body><h1>Kept</h1></body></html>");
  EXPECT_FALSE(VXGCachedPage());
  EXPECT_TRUE(logs.contains("gallery: the more-games page was kept")) << logs.joined();
  EXPECT_FALSE(logs.contains("did not save")) << logs.joined();
}

TEST_F(Gallery, ATabletPageHasNoCategoryAndABackButton) {
  setTablet();
  VXGController& c = open();
  EXPECT_EQ(c.mClientType, 1);
  EXPECT_EQ(c.lastPageAddress().find("&cat="), std::string::npos);
  EXPECT_FALSE(screen().catBar);
  EXPECT_FALSE(screen().navBar);
  ASSERT_TRUE(screen().backBt);
  EXPECT_EQ(screen().backBt->frame().x, 5);
  EXPECT_EQ(screen().supportedInterfaceOrientations(), 30u);
  // The window's turn lays the page out again and tells the page its orientation.
  ASSERT_TRUE(c.window->rotateToInterfaceOrientation(3));
  EXPECT_TRUE(screen().landscapeMode);
  EXPECT_EQ(VXGLayoutValues().galleryWidth, 1024);
  EXPECT_EQ(screen().mWebView->frame().width, 1024);
  ASSERT_TRUE(c.window->rotateToInterfaceOrientation(2));
  const auto& scripts = screen().mWebView->evaluatedScripts();
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts[scripts.size() - 2],
            "window.__defineGetter__('orientation',function(){return 90;});window.onorientationchange();");
  EXPECT_EQ(scripts.back(),
            "window.__defineGetter__('orientation',function(){return 180;});window.onorientationchange();");
  screen().backAction();
  EXPECT_EQ(exits.size(), 1u);
}

// The gallery's window stands over the game's window on the screen (the key window the
// views' layer draws). Opened a second time, the new gallery replaces the first, whose
// window goes; left with its own back link or its back button, the screen is the game's
// again, at once and after the controller has gone. Each picture is a composited frame of
// the layer, kept under shots/.
TEST_F(Gallery, OpenedTwiceOrLeftTheScreenShowsTheGalleryThenTheGameAgain) {
  struct LaunchOnly : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  // The game is held sideways; the phone gallery shows itself upright and gives the game
  // its orientation back as it goes, however often it was opened.
  app.setStatusBarOrientation(3, false);
  const host::uikit::Rect bounds = host::uikit::mainScreenBounds();
  auto game = std::make_shared<host::uikit::Window>(bounds);
  game->setBackgroundColor(0xFF00A000);
  game->makeKeyAndVisible();
  host::uikit::ScreenLayer layer(bounds, int(bounds.width), int(bounds.height));
  std::filesystem::create_directories("shots");
  // The share of the game's green in the composited frame, kept as shots/<name>.png.
  auto greenShare = [&](const std::string& name) {
    layer.update();
    const host::gl::FrameImage picture = screentest::pictureOverWhite(layer);
    host::gl::writePng(picture, "shots/" + name + ".png");
    size_t green = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
      green += picture.rgba[i] < 40 && picture.rgba[i + 1] > 140 && picture.rgba[i + 2] < 40;
    return double(green) / double(picture.width * picture.height);
  };
  EXPECT_GT(greenShare("gallery-before"), 0.99);

  open();
  ASSERT_TRUE(loaded());
  VXGController& second = open();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(app.keyWindow(), second.window.get());
  EXPECT_LT(greenShare("gallery-opened-twice"), 0.01);

  // The page's own back link.
  EXPECT_FALSE(screen().shouldStartLoadWithRequest(*screen().mWebView, "back()", Nav::LinkClicked));
  EXPECT_EQ(app.keyWindow(), game.get());
  EXPECT_GT(greenShare("gallery-left-by-back-link"), 0.99);
  loop().runPending();  // the controller and its window go
  EXPECT_EQ(app.keyWindow(), game.get());
  EXPECT_GT(greenShare("gallery-gone"), 0.99);
  EXPECT_EQ(app.statusBarOrientation(), 3);

  // Again, left with the back button.
  open();
  ASSERT_TRUE(loaded());
  EXPECT_LT(greenShare("gallery-opened-again"), 0.01);
  screen().backAction();
  loop().runPending();
  EXPECT_EQ(app.keyWindow(), game.get());
  EXPECT_GT(greenShare("gallery-left-by-back-button"), 0.99);
  EXPECT_EQ(app.statusBarOrientation(), 3);
  EXPECT_EQ(exits.size(), 2u);
}

TEST_F(Gallery, TheTabletBackButtonShowsThePicturesOfItsLanguage) {
  // The sample bundle's texts and pictures.
  const std::string sample = ZIBS_STORE_BUNDLE;
  bundle.write("vxg_strings.json", host::readWholeFile(sample + "/vxg_strings.json").value_or(""));
  for (const char* name : {"back_lo_ipad_fr.png", "back_hi_ipad_fr.png"})
    std::filesystem::copy_file(sample + "/res/" + name, bundle / "res" / name,
                               std::filesystem::copy_options::overwrite_existing);
  setTablet();
  const struct {
    const char* language;
    const char *normal, *pressed;
  } cases[] = {{"en", "back_lo_ipad.png", "back_hi_ipad.png"},
               {"fr", "back_lo_ipad_fr.png", "back_hi_ipad_fr.png"},
               {"de", "back_lo_ipad.png", "back_hi_ipad.png"}};  // no German table: the English one
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    open(c.language);
    ASSERT_TRUE(screen().backBt);
    const auto normal = host::cg::loadPngFile(sample + "/res/" + c.normal);
    const auto pressed = host::cg::loadPngFile(sample + "/res/" + c.pressed);
    ASSERT_TRUE(normal && pressed);
    const auto& shown = screen().backBt->backgroundImage(host::uikit::ControlState::Normal);
    const auto& shownPressed = screen().backBt->backgroundImage(host::uikit::ControlState::Highlighted);
    ASSERT_TRUE(shown && shownPressed);
    EXPECT_TRUE(screentest::samePixels(*shown, *normal));
    EXPECT_TRUE(screentest::samePixels(*shownPressed, *pressed));
    EXPECT_EQ(screen().backBt->frame().width, normal->width());
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(VXGExit());
  }
}

TEST_F(Gallery, TappedGamesAreReportedAndOpenedOnceAfterTheFlushOrThreeSeconds) {
  open();
  ASSERT_TRUE(loaded());
  auto& s = screen();
  auto& web = *s.mWebView;
  // A script or file link opens nothing, but its tap is still recorded.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd"}) {
    EXPECT_FALSE(s.shouldStartLoadWithRequest(web, url, Nav::LinkClicked));
    EXPECT_FALSE(VXGCurrentController()->openingBrowser);
  }
  EXPECT_EQ(events(30002).size(), 2u);

  // Featured: 30017 with the bar's category; the flush answers under listener 3 and the
  // game opens then, once: the 3 s timer finds nothing left.
  s.catBar->receiveTouchPoint({64 * 2 + 10, 20});  // "hot"
  ASSERT_EQ(events(30005).size(), 1u);
  EXPECT_EQ(events(30005)[0].value1, "hot");
  EXPECT_EQ(events(30005)[0].value2, "menu");
  EXPECT_NE(VXGCurrentController()->lastPageAddress().find("&cat=hot"), std::string::npos);
  s.catBar->receiveTouchPoint({64 * 2 + 20, 20});  // the same category again: nothing
  s.catBar->receiveTouchPoint({330, 20});          // past the last button: nothing
  EXPECT_EQ(events(30005).size(), 1u);
  ASSERT_TRUE(loaded());
  ResetLoggedServerEventsForTesting();
  testsupport::LogCapture log;
  EXPECT_FALSE(s.shouldStartLoadWithRequest(*s.mWebView, fixture.featuredLink, Nav::LinkClicked));
  ASSERT_EQ(events(30017).size(), 1u);
  EXPECT_EQ(events(30017)[0].keyType1, 12);
  EXPECT_EQ(events(30017)[0].value1, "101");
  EXPECT_EQ(events(30017)[0].value2, "hot");
  EXPECT_TRUE(VXGCurrentController()->openingBrowser);
  ASSERT_TRUE(await([] { return !host::uikit::systemOpenedURLs().empty(); }, 2));
  EXPECT_EQ(host::uikit::systemOpenedURLs(), std::vector<std::string>{fixture.featuredLink});
  EXPECT_TRUE(log.contains("system opener: " + host::net::loggableUrl(fixture.featuredLink)));
  EXPECT_FALSE(log.contains(fixture.featuredLink));
  EXPECT_TRUE(server.requestCount("/s2s/api/core/postEvents") + server.requestCount("/tracking/api/core/logEvent") > 0);
  advanceMs(4000);
  EXPECT_EQ(host::uikit::systemOpenedURLs().size(), 1u);

  // Sidebar and plain links: 30018 with the slot, 30002 with the category; when the
  // flush's answer does not reach the gallery, the 3 s timer opens the game.
  UnregisterEventListener(kVXGListenerId);
  host::uikit::resetSystemOpenedURLs();
  EXPECT_FALSE(s.shouldStartLoadWithRequest(*s.mWebView, fixture.sidebarLink, Nav::LinkClicked));
  ASSERT_EQ(events(30018).size(), 1u);
  EXPECT_EQ(events(30018)[0].keyType2, 15);
  EXPECT_EQ(events(30018)[0].value2, "2");
  advanceMs(2900);
  EXPECT_TRUE(host::uikit::systemOpenedURLs().empty());
  advanceMs(200);
  EXPECT_EQ(host::uikit::systemOpenedURLs(), std::vector<std::string>{fixture.sidebarLink});
  EXPECT_FALSE(s.shouldStartLoadWithRequest(*s.mWebView, fixture.plainLink, Nav::LinkClicked));
  ASSERT_EQ(events(30002).size(), 1u);
  EXPECT_EQ(events(30002)[0].value1, "103");
  EXPECT_EQ(events(30002)[0].value2, "hot");

  // Loads of type "other" with a fragment of 1 or more record 30004; others load freely.
  EXPECT_TRUE(s.shouldStartLoadWithRequest(*s.mWebView, "http://h/x#5", Nav::Other));
  EXPECT_TRUE(s.shouldStartLoadWithRequest(*s.mWebView, "http://h/x#0", Nav::Other));
  EXPECT_TRUE(s.shouldStartLoadWithRequest(*s.mWebView, "http://h/x", Nav::Reload));
  ASSERT_EQ(events(30004).size(), 1u);
  EXPECT_EQ(events(30004)[0].value1, "5");
  // "back()" leaves the gallery.
  EXPECT_FALSE(s.shouldStartLoadWithRequest(*s.mWebView, "back()", Nav::LinkClicked));
  EXPECT_EQ(exits.size(), 1u);
}

TEST_F(Gallery, OfflineTheCachedPageThenTheStaticPageThenAnAlertThatLeaves) {
  host::device::setNetworkTypeOverride(std::string("N"));
  // A cached page: shown with the saved images' folder as base, under the alert.
  VXGSetCachedPage("<html><body><h1>Saved games</h1></body></html>");
  open();
  ASSERT_TRUE(host::uikit::AlertView::frontAlert());
  EXPECT_EQ(host::uikit::AlertView::frontAlert()->message(), "Offline");
  EXPECT_TRUE(screen().showingLocalData);
  EXPECT_FALSE(screen().catBar);
  EXPECT_EQ(VXGLayoutValues().webHeight, 568 - 44 - 2);
  loop().runPending();
  EXPECT_EQ(screen().mWebView->title(), "");
  EXPECT_NE(screen().mWebView->pageText().find("Saved games"), std::string::npos);
  EXPECT_EQ(screen().mWebView->currentURL().rfind("file://", 0), 0u);
  // A tapped game while offline shows the alert and opens nothing.
  host::uikit::AlertView::resetForTesting();
  EXPECT_FALSE(screen().shouldStartLoadWithRequest(*screen().mWebView, fixture.featuredLink, Nav::LinkClicked));
  EXPECT_TRUE(host::uikit::AlertView::frontAlert());
  EXPECT_TRUE(VXGExit());

  // No cached page: the static page of the bundle.
  VXGDropCachedPage();
  host::uikit::AlertView::resetForTesting();
  open();
  loop().runPending();
  EXPECT_NE(screen().mWebView->pageText().find("Static games"), std::string::npos);
  EXPECT_FALSE(screen().mustGoBack);
  EXPECT_TRUE(VXGExit());

  // Neither: the alert's dismissal leaves the gallery; back is ignored while it shows.
  std::filesystem::remove(bundle / "static.html");
  host::uikit::AlertView::resetForTesting();
  exits.clear();
  open();
  EXPECT_TRUE(screen().mustGoBack);
  auto alert = host::uikit::AlertView::frontAlert();
  ASSERT_TRUE(alert);
  loop().runPending();
  EXPECT_TRUE(VXGCurrentController()->alertPresent);
  screen().backAction();
  EXPECT_TRUE(IsGalleryOpen());
  alert->tapButton(0);
  EXPECT_FALSE(IsGalleryOpen());
  EXPECT_EQ(exits.size(), 1u);
}

TEST_F(Gallery, AFailedOrErrorPageFallsBackToTheOfflineCopy) {
  server.reply("/frimbo-iphone-gameframe/moregames.jsp", [] {
    testsupport::FakeServer::Reply r;
    r.contentType = "text/html";
    r.body = "<html><body>HTTP ERROR 503</body></html>";
    return r;
  }());
  open();
  ASSERT_TRUE(await([] { return host::uikit::AlertView::frontAlert() != nullptr; }));
  EXPECT_EQ(host::uikit::AlertView::frontAlert()->message(), "Server error");
  EXPECT_TRUE(screen().showingLocalData);
  EXPECT_FALSE(VXGCachedPage());
  VXGEnterBackground();  // nothing rewritten: no file
  EXPECT_FALSE(std::filesystem::exists(PathForKey("cachedPage", false)));
  host::uikit::AlertView::resetForTesting();
  VXGExit();

  server.reply("/frimbo-iphone-gameframe/moregames.jsp", [] {
    testsupport::FakeServer::Reply r;
    r.status = 500;
    return r;
  }());
  open();
  ASSERT_TRUE(await([] { return host::uikit::AlertView::frontAlert() != nullptr; }));
  EXPECT_EQ(host::uikit::AlertView::frontAlert()->message(), "Server error");
  EXPECT_TRUE(screen().showingLocalData);
}

TEST_F(Gallery, TheCachedPageIsKeptOnlyWhenWholeAndReadBackAsText) {
  // Not yet rewritten: the background writes nothing.
  VXGSetCachedPage("<p>x</p>");
  VXGCurrentImageLoader()->setImgLoadingFinished(false);
  VXGEnterBackground();
  EXPECT_FALSE(std::filesystem::exists(PathForKey("cachedPage", false)));
  VXGCurrentImageLoader()->setImgLoadingFinished(true);
  VXGShutdown();
  EXPECT_FALSE(VXGCachedPage());
  EXPECT_FALSE(VXGCurrentImageLoader());
  VXGLoadCachedPage();
  EXPECT_EQ(VXGCachedPage(), "<p>x</p>");
  // A damaged or foreign archive is dropped.
  for (const std::string& bytes : {std::string("garbage"), host::archiveData("NSDictionary", json{{"a", 1}})}) {
    ASSERT_TRUE(SaveBytesForKey("cachedPage", bytes, false, true));
    VXGLoadCachedPage();
    EXPECT_FALSE(VXGCachedPage());
  }
}

TEST_F(Gallery, TheGuestLoginRunsOncePerInstallation) {
  SetSendMacAddress(false, 1.0);
  VXGStartLogin(12);
  ASSERT_TRUE(await([this] { return server.requestCount("/frimbo-rest/auth/login") == 1 && !VXGCurrentLogin(); }));
  auto request = server.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "socialid=D1&password=&networkname=apple&screenname=guest&gameid=12&clienttype=iphone");
  EXPECT_TRUE(VXGLogin::loadLoginFlag());
  // Logged in: the next directory reply sends nothing.
  VXGStartLogin(12);
  loop().runPending();
  EXPECT_FALSE(VXGCurrentLogin());
  EXPECT_EQ(server.requestCount("/frimbo-rest/auth/login"), 1);

  // With the address switch on (also while never received) the hashed address is sent;
  // a refused login writes no flag.
  RemoveDataForKey("loggedIn", true);
  SetSendMacAddress(true, 2.0);
  server.reply("/frimbo-rest/auth/login", [] {
    testsupport::FakeServer::Reply r;
    r.status = 403;
    return r;
  }());
  VXGStartLogin(12);
  ASSERT_TRUE(await([this] { return server.requestCount("/frimbo-rest/auth/login") == 2 && !VXGCurrentLogin(); }));
  const std::string body = server.requests().back().body;
  EXPECT_EQ(body.find("password=" + GetMACAddress(true) + "&"), 12u) << body;
  EXPECT_EQ(GetMACAddress(true).size(), 64u);
  EXPECT_FALSE(VXGLogin::loadLoginFlag());
}

TEST_F(Gallery, TheImageLoaderDropsAnImageAtItsFifthFailure) {
  VXGSetCachedPage("<p/>");
  VXGImageLoader& loader = *VXGCurrentImageLoader();
  loader.addImage("http://127.0.0.1:1/never.png", "NEVER");
  EXPECT_FALSE(loader.imgLoadingFinished());
  std::vector<int> attempts;
  ASSERT_TRUE(await([&] {
    if (attempts.empty() || attempts.back() != loader.attempts()) attempts.push_back(loader.attempts());
    return loader.queued() == 0;
  }));
  EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_TRUE(await([&] { return loader.imgLoadingFinished(); }));
  // A whole image is written; a 404 is not.
  loader.addImage(fixture.wholeImages[1], "STRIP");
  loader.addImage(server.baseUrl() + "/gallery/img/missing.png", "MISSING");
  ASSERT_TRUE(await([&] { return loader.queued() == 0 && loader.imgLoadingFinished(); }));
  EXPECT_TRUE(std::filesystem::exists(host::joinPath(VXGImagesDirectory(), "STRIP")));
  EXPECT_FALSE(std::filesystem::exists(host::joinPath(VXGImagesDirectory(), "MISSING")));
}

// ---------------------------------------------------------------------------------------
// Pictures of the gallery (the views' layer): golden/<name>.png, ZIBS_UPDATE_GOLDEN=1 rewrites.

class GalleryPicture : public Gallery {
 protected:
  ::testing::AssertionResult matches(const std::string& name) {
    auto root = screen().view();
    const host::uikit::Rect f = root->frame();
    root->setRotation(0);
    root->setFrame({0, 0, f.width, f.height});
    if (screen().indicator) screen().indicator->stopAnimating();
    host::uikit::ScreenLayer layer({0, 0, f.width, f.height}, int(f.width), int(f.height));
    layer.setRoot(root);
    if (!layer.update()) return ::testing::AssertionFailure() << "nothing drawn";
    return screentest::matchesGolden(name, screentest::pictureOverWhite(layer));
  }
};

TEST_F(GalleryPicture, ThePhoneGalleryTheOfflineAlertAndTheTabletInLandscape) {
  open();
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(matches("gallery-phone"));
  ASSERT_TRUE(VXGExit());

  host::device::setNetworkTypeOverride(std::string("N"));
  VXGDropCachedPage();
  open();
  loop().runPending();
  EXPECT_TRUE(matches("gallery-offline"));
  host::uikit::AlertView::resetForTesting();
  ASSERT_TRUE(VXGExit());

  host::device::setNetworkTypeOverride(std::string("W"));
  setTablet();
  ASSERT_TRUE(open().window->rotateToInterfaceOrientation(3));
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(matches("gallery-tablet-landscape"));
}

}  // namespace
