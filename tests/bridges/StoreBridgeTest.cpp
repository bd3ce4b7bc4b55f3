// The store bridge: its request gates, the replies it keeps, language changes, store
// items it installs, the events it ignores, configuration and shutdown, and calls from
// a game loop on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/ServiceRecords.h"
#include "BridgesTestSupport.h"
#include "StoreUI/MTXStoreMain.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/StoreUnlocks.h"
#include "host/foundation/Directories.h"
#include "runtime/InputStream.h"
#include "runtime/String.h"
#include "AllocationCounter.h"

using bridgetest::BridgeTest;
using bridgetest::NamedImage;
using midp::ReferenceCountedPointer;
using nlohmann::json;

namespace {

std::string nameOf(midp::Image* image) { return image ? static_cast<NamedImage*>(image)->name : "(none)"; }

std::string text(midp::String* s) { return s ? s->toUtf8() : "(null)"; }

json bannerReply(const char* url, int id) {
  Banner b;
  b.m_iBannerId = id;
  if (url) b.m_URL = url;
  return b.encode();
}

json tickerReply(const char* message, const char* url, int id) {
  Ticker t;
  t.m_iTickerId = id;
  t.m_Message = message;
  if (url) t.m_URL = url;
  return t.encode();
}

// Installs by recording what it was handed and what the file held at that moment.
class RecordingInstaller : public midp::DLCInstaller {
 public:
  explicit RecordingInstaller(bool fail) : fail(fail) {}
  bool install(midp::String* archivePath, int32_t sellId) override {
    ReferenceCountedPointer<midp::String> held(archivePath);
    path = archivePath ? archivePath->toUtf8() : "";
    this->sellId = sellId;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    ++calls;
    return fail;
  }
  bool fail;
  int calls = 0;
  std::string path, bytes;
  int32_t sellId = 0;
};

}  // namespace

TEST_F(BridgeTest, TheThreeRequestsAreAskedOnceEachAndNeverTwoAtATime) {
  startCore();
  EXPECT_EQ(store().getBadgeCount(), nullptr);
  EXPECT_TRUE(store().isBadgePending());
  // While the badge is pending neither other gate fires.
  EXPECT_EQ(store().getBannerImage(), nullptr);
  EXPECT_EQ(store().getTickerMessage(0), nullptr);
  EXPECT_FALSE(store().isBannerPending());
  EXPECT_FALSE(store().isTickersPending());
  EXPECT_EQ(store().getBadgeCount(), nullptr);
  EXPECT_EQ(store().getBadgeRequestCount(), 1);

  SendEventToGameListener(32, 1, "4");
  EXPECT_EQ(nameOf(store().getBadgeCount()), "badge_mainmenu_4.png");
  EXPECT_EQ(store().getBannerImage(), nullptr);  // asks now
  EXPECT_TRUE(store().isBannerPending());
  EXPECT_EQ(store().getTickerMessage(0), nullptr);
  EXPECT_FALSE(store().isTickersPending());
  SendEventToGameListener(22, 2, bannerReply("http://127.0.0.1/b", 31));
  EXPECT_EQ(store().getTickerMessage(0), nullptr);  // asks now
  EXPECT_TRUE(store().isTickersPending());
  SendEventToGameListener(26, 3, json::array({tickerReply("Hello", nullptr, 8)}));
  EXPECT_EQ(text(store().getTickerMessage(0)), "Hello");

  // Received: no getter asks again.
  store().getBadgeCount();
  store().getBannerImage();
  store().getTickerMessage(5);
  EXPECT_EQ(store().getBadgeRequestCount(), 1);
  EXPECT_EQ(store().getBannerRequestCount(), 1);
  EXPECT_EQ(store().getTickersRequestCount(), 1);
  // The badge picture is made once per count.
  EXPECT_EQ(BridgeTest::imagesMade().size(), 1u);
}

TEST_F(BridgeTest, BadgePicturesExistForCountsOneToTenOnly) {
  const struct {
    json reply;
    const char* image;
  } rows[] = {{"1", "badge_mainmenu_1.png"},
              {5, "badge_mainmenu_5.png"},
              {"10", "badge_mainmenu_10.png"},
              {"0", "(none)"},
              {"11", "(none)"},
              {"-1", "(none)"},
              {nullptr, "(none)"}};
  for (const auto& row : rows) {
    store().resetForTesting();
    store().setConfiguration(77, 88, 1001, "1.3.156");
    store().getBadgeCount();
    MTXStoreManager::onSdkEvent(32, 1, row.reply);
    EXPECT_EQ(nameOf(store().getBadgeCount()), row.image) << row.reply.dump();
  }
  // A failed count shows nothing and is not asked again.
  store().resetForTesting();
  store().setConfiguration(77, 88, 1001, "1.3.156");
  store().getBadgeCount();
  MTXStoreManager::onSdkEvent(33, 1, nullptr);
  EXPECT_EQ(store().getBadgeCount(), nullptr);
  EXPECT_EQ(store().getBadgeRequestCount(), 1);
}

// A banner with a picture: the picture is read from the reply's bytes (a 2 x 1 PNG).
TEST_F(BridgeTest, ABannersPictureIsReadFromItsBytes) {
  Banner b;
  b.m_iBannerId = 14;
  b.m_URL = "qz1001://store/";
  b.m_ImgData = std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
      "\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04"
      "\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      70);
  // The decoder holds the stream while it reads, as the platform's does: a stream the
  // caller does not count is freed under it.
  midp::Image::Platform platform;
  platform.createImageFromData = [](midp::InputStream* png) -> midp::Image* {
    midp::ReferenceCountedPointer<midp::InputStream> held(png);
    int bytes = 0;
    while (held->read() >= 0) ++bytes;
    return new NamedImage("png " + std::to_string(bytes));
  };
  midp::Image::installPlatform(platform);
  MTXStoreManager::onSdkEvent(22, 1, b.encode());
  EXPECT_EQ(store().getBannerId(), 14);
  EXPECT_EQ(nameOf(store().getBannerImage()), "png 70");
}

TEST_F(BridgeTest, BannerAndTickerRepliesFailuresAndIndexes) {
  // Before any reply.
  EXPECT_EQ(store().getBannerId(), 0);
  EXPECT_EQ(store().getBannerURL(), nullptr);
  EXPECT_EQ(store().getTickerCount(), 0);
  EXPECT_EQ(store().getTickerId(0), 0);

  MTXStoreManager::onSdkEvent(22, 1, bannerReply(nullptr, 12));
  EXPECT_EQ(store().getBannerURL(), nullptr);
  EXPECT_EQ(store().getBannerId(), -1);
  MTXStoreManager::onSdkEvent(22, 1, bannerReply("qz1001://store/", 12));
  EXPECT_EQ(text(store().getBannerURL()), "qz1001://store/");
  EXPECT_EQ(store().getBannerId(), 12);
  MTXStoreManager::onSdkEvent(23, 1, nullptr);
  EXPECT_EQ(store().getBannerURL(), nullptr);
  EXPECT_EQ(store().getBannerId(), -1);

  MTXStoreManager::onSdkEvent(26, 1, json::array({tickerReply("One", "http://127.0.0.1/1", 4), nullptr}));
  ASSERT_EQ(store().getTickerCount(), 2);
  EXPECT_EQ(text(store().getTickerURL(0)), "http://127.0.0.1/1");
  EXPECT_EQ(store().getTickerId(0), 4);
  EXPECT_EQ(store().getTickerMessage(1), nullptr);  // a missing record keeps its place
  for (int index : {2, 3, -1, -100}) {
    EXPECT_EQ(store().getTickerMessage(index), nullptr) << index;
    EXPECT_EQ(store().getTickerURL(index), nullptr) << index;
    EXPECT_EQ(store().getTickerId(index), 0) << index;
  }
  MTXStoreManager::onSdkEvent(26, 1, nullptr);
  EXPECT_EQ(store().getTickerCount(), 0);
  MTXStoreManager::onSdkEvent(27, 1, nullptr);
  ASSERT_EQ(store().getTickerCount(), 1);
  EXPECT_EQ(store().getTickerMessage(0), nullptr);
  EXPECT_EQ(store().getTickerURL(0), nullptr);
  EXPECT_EQ(store().getTickerId(0), -1);
}

TEST_F(BridgeTest, ANewLanguageDropsBannerAndTickersButKeepsATickerFailure) {
  ReferenceCountedPointer<midp::String> en(midp::String::fromUtf8("en"));
  store().setLanguage(en.get());
  MTXStoreManager::onSdkEvent(22, 1, bannerReply("http://127.0.0.1/b", 3));
  MTXStoreManager::onSdkEvent(26, 1, json::array({tickerReply("Hi", nullptr, 2)}));
  ReferenceCountedPointer<midp::String> enGB(midp::String::fromUtf8("en_GB"));
  store().setLanguage(enGB.get());  // the same code: nothing is dropped
  EXPECT_EQ(store().getBannerId(), 3);
  EXPECT_EQ(store().getTickerCount(), 1);

  ReferenceCountedPointer<midp::String> frFR(midp::String::fromUtf8("fr_FR"));
  store().setLanguage(frFR.get());
  EXPECT_EQ(store().getLanguage(), "fr");
  EXPECT_EQ(store().getBannerId(), 0);
  EXPECT_EQ(store().getTickerCount(), 0);
  EXPECT_EQ(GetCoreUserInfo() ? GetCoreUserInfo()->m_LangCode.value_or("") : "fr", "fr");

  MTXStoreManager::onSdkEvent(22, 1, bannerReply("http://127.0.0.1/b", 5));
  ReferenceCountedPointer<midp::String> fr(midp::String::fromUtf8("fr"));
  store().setLanguage(fr.get());
  EXPECT_EQ(store().getBannerId(), 5);

  MTXStoreManager::onSdkEvent(27, 1, nullptr);
  ReferenceCountedPointer<midp::String> nl(midp::String::fromUtf8("nl"));
  store().setLanguage(nl.get());
  EXPECT_EQ(store().getTickerCount(), 0);
  store().getTickerMessage(0);
  EXPECT_EQ(store().getTickersRequestCount(), 0) << "a tickers failure lasts";
}

// The online layer's user record is kept between runs with the language of the run that
// wrote it: the game's first word on the language reaches it even when it is English, so a
// run in English after one in French shows the store in English.
TEST_F(BridgeTest, TheFirstLanguageReachesTheOnlineLayerWhateverItHeldBefore) {
  CheckMTXUserInfo();
  ASSERT_NE(GetCoreUserInfo(), nullptr);
  GetCoreUserInfo()->m_LangCode = "fr";  // as read back from the earlier run's record
  ReferenceCountedPointer<midp::String> en(midp::String::fromUtf8("en_US"));
  store().setLanguage(en.get());
  EXPECT_EQ(store().getLanguage(), "en");
  EXPECT_EQ(GetLanguageCode(), "en");
}

TEST_F(BridgeTest, DownloadedItemsAreWrittenWholeInstalledAndReported) {
  std::vector<std::pair<int32_t, bool>> reports;
  MTXStoreManager::setItemReportForTesting([&](int32_t sellId, bool installed) {
    reports.push_back({sellId, installed});
    return true;
  });
  const std::filesystem::path file = std::filesystem::path(host::documentsDirectory()) / "dlc_content.zip";
  const std::string archive("PK\x03\x04 pack bytes \0 with a NUL", 26);

  MTXStoreManager::onSdkEvent(12, 1, nullptr);
  EXPECT_TRUE(reports.empty());

  RecordingInstaller good(false), bad(true);
  store().connectToStore(nullptr, &good);
  MTXStoreManager::onSdkEvent(12, 1, {{"itemSellId", "2003"}, {"content", archive}});
  ASSERT_EQ(good.calls, 1);
  EXPECT_EQ(good.path, file.string());
  EXPECT_EQ(good.sellId, 2003);
  EXPECT_EQ(good.bytes, archive);
  EXPECT_FALSE(std::filesystem::exists(file));

  store().connectToStore(nullptr, &bad);
  MTXStoreManager::onSdkEvent(12, 1, {{"itemSellId", 2004}, {"content", archive}});
  EXPECT_EQ(bad.calls, 1);
  EXPECT_FALSE(std::filesystem::exists(file));

  // A write that fails is reported and never installed.
  std::filesystem::create_directories(file / "blocker");
  MTXStoreManager::onSdkEvent(12, 1, {{"itemSellId", "2005"}, {"content", archive}});
  EXPECT_EQ(bad.calls, 1);
  std::filesystem::remove_all(file);

  const std::vector<std::pair<int32_t, bool>> expected = {{2003, true}, {2004, false}, {2005, false}};
  EXPECT_EQ(reports, expected);
  ExitStore();
}

TEST_F(BridgeTest, ContentWithoutAHeldInstallerGoesToTheUsersPackHandler) {
  // The store opened by a link hands over no installer: the user handler installs, and
  // an archive it cannot install is reported as failed, so Install stays offered.
  std::vector<std::pair<int32_t, bool>> reports;
  MTXStoreManager::setItemReportForTesting([&](int32_t sellId, bool installed) {
    reports.push_back({sellId, installed});
    return true;
  });
  ASSERT_EQ(store().getInstaller(), nullptr);
  MTXStoreManager::onSdkEvent(12, 1, {{"itemSellId", "2003"}, {"content", "not a zip archive"}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(2003, false));
  const auto registered = midp::DLCHandler::getInstance()->getRegisteredSellIds();
  EXPECT_EQ(std::count(registered.begin(), registered.end(), 2003), 0);
}

TEST_F(BridgeTest, AnUnlockIsKeptByTheGameAndReportedOnlyWhenKept) {
  std::vector<std::pair<int32_t, bool>> reports;
  MTXStoreManager::setItemReportForTesting([&](int32_t sellId, bool installed) {
    reports.push_back({sellId, installed});
    return true;
  });
  startCore();
  const std::filesystem::path file = std::filesystem::path(host::documentsDirectory()) / "unlocks";
  std::filesystem::remove_all(file);
  SendEventToGameListener(14, 0, {{"itemSellId", "2007"}});
  SendEventToGameListener(14, 0, {{"itemSellId", 2007}});  // once in the record
  EXPECT_TRUE(midp::StoreUnlocks::getInstance()->isUnlocked(2007));
  EXPECT_EQ(midp::StoreUnlocks::getInstance()->getUnlockedSellIds(), std::vector<int32_t>{2007});
  // The store sees it held; a downloadable item is held only while its pack is loaded.
  EXPECT_TRUE(MTXStoreManager::holdsItem(2007, false));
  EXPECT_FALSE(MTXStoreManager::holdsItem(2008, false));
  EXPECT_FALSE(MTXStoreManager::holdsItem(2007, true));
  // Nothing to unlock, or a record that cannot be written: reported not delivered.
  SendEventToGameListener(14, 0, {{"itemSellId", "x"}});
  std::filesystem::remove_all(file);
  std::filesystem::create_directories(file / "blocker");
  SendEventToGameListener(14, 0, {{"itemSellId", "2009"}});
  std::filesystem::remove_all(file);
  const std::vector<std::pair<int32_t, bool>> expected = {{2007, true}, {2007, true}, {0, false}, {2009, false}};
  EXPECT_EQ(reports, expected);
  EXPECT_FALSE(MTXStoreManager::holdsItem(2007, false));
}

TEST_F(BridgeTest, OtherEventsChangeNothing) {
  startCore();
  std::vector<std::pair<int32_t, bool>> reports;
  MTXStoreManager::setItemReportForTesting([&](int32_t s, bool i) {
    reports.push_back({s, i});
    return true;
  });
  for (int event : {3, 4, 5, 13, 34, 35, 999, -1})
    SendEventToGameListener(event, 1, {{"itemSellId", "5"}, {"content", "x"}});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(store().getBannerId(), 0);
  EXPECT_EQ(store().getTickerCount(), 0);
  EXPECT_EQ(store().getBadgeCount(), nullptr);  // asks: it was idle
  EXPECT_EQ(store().getBadgeRequestCount(), 1);
}

TEST_F(BridgeTest, AnInvalidConfigurationPrintsItsValuesAndListensToNothing) {
  store().resetForTesting();
  ResetEventListenersForTesting();
  testing::internal::CaptureStderr();
  store().configure("1.3.156", "9999", "9999", nullptr, "9999");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      printed,
      "invalid MTX configuration!\n  hardwareId: 9999\n  deviceId: 9999\n  prodId: -1\n  appSellId: 9999\n");
  EXPECT_FALSE(store().isConfigured());
  SendEventToGameListener(22, 1, bannerReply("http://127.0.0.1/b", 3));
  EXPECT_EQ(store().getBannerId(), 0);
  EXPECT_EQ(store().getBannerImage(), nullptr);
  EXPECT_EQ(store().getBannerRequestCount(), 0);
  QZSpywareManager::getInstance()->logEvent(20000);
  EXPECT_TRUE(sent().empty());

  store().configure();
  EXPECT_TRUE(store().isConfigured());
  EXPECT_EQ(store().getAppSellId(), 9999);
  EXPECT_EQ(store().getVersion(), "1.3.156");
}

TEST_F(BridgeTest, ShutdownHappensOnceAndStopsTheRequests) {
  startCore();
  store().shutdown();
  EXPECT_TRUE(store().isShutDown());
  EXPECT_FALSE(store().isListening());
  store().shutdown();
  EXPECT_EQ(store().getBadgeCount(), nullptr);
  EXPECT_EQ(store().getBannerImage(), nullptr);
  EXPECT_EQ(store().getBadgeRequestCount() + store().getBannerRequestCount(), 0);
}

TEST_F(BridgeTest, FromAnotherThreadStoreBannerAndTickersWaitForTheMainThreadBadgeDoesNot) {
  startCore();
  // The badge request is handed over without waiting: it returns while the main loop
  // is not running.
  std::thread badge([this] { store().getBadgeCount(); });
  badge.join();
  EXPECT_TRUE(store().isBadgePending());
  loop().runPending();
  MTXStoreManager::onSdkEvent(32, 1, "2");

  // The banner and tickers calls return only after the companion ran on the main thread:
  // work posted there before them has run by then.
  for (int step = 0; step < 2; ++step) {
    std::atomic<bool> mainRan{false}, done{false}, ranBeforeReturn{false};
    loop().performOnMain([&] { mainRan = true; });
    std::thread game([&] {
      step == 0 ? (void)store().getBannerImage() : (void)store().getTickerMessage(0);
      ranBeforeReturn = mainRan.load();
      done = true;
    });
    loop().runUntil([&] { return done.load(); }, std::chrono::seconds(10));
    game.join();
    ASSERT_TRUE(done.load());
    EXPECT_TRUE(ranBeforeReturn.load()) << step;
    if (step == 0) MTXStoreManager::onSdkEvent(22, 1, bannerReply(nullptr, 0));
  }
  EXPECT_EQ(store().getBannerRequestCount(), 1);
  EXPECT_EQ(store().getTickersRequestCount(), 1);
}

TEST_F(BridgeTest, AfterTheRepliesTheMenusPerFrameGettersAllocateNothing) {
  store().getBadgeCount();
  MTXStoreManager::onSdkEvent(32, 1, "3");
  MTXStoreManager::onSdkEvent(22, 2, bannerReply("http://127.0.0.1/b", 9));
  MTXStoreManager::onSdkEvent(26, 3,
                              json::array({tickerReply("One", "http://127.0.0.1/1", 1),
                                           tickerReply("Two", "http://127.0.0.1/2", 2)}));
  store().getBadgeCount();  // the badge picture is made on the first call after its count
  alloccount::start();
  int32_t seen = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    seen += store().getBadgeCount() != nullptr;
    seen += store().getBannerImage() == nullptr;
    seen += store().getBannerURL() != nullptr;
    seen += store().getBannerId();
    const int32_t index = frame % store().getTickerCount();
    seen += store().getTickerMessage(index) != nullptr;
    seen += store().getTickerURL(index) != nullptr;
    seen += store().getTickerId(index);
  }
  EXPECT_EQ(alloccount::stop(), 0);
  EXPECT_EQ(seen, 1000 * (1 + 1 + 1 + 9 + 1 + 1) + 500 * (1 + 2));
}
