// The URL router: its markers, and the two roads by which links of the application's own
// scheme reach it (an opened URL, and a promotional link through the launch-link handler).
#include <gtest/gtest.h>

#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "BridgesTestSupport.h"
#include "StoreUI/MTXStoreMain.h"
#include "bridges/WebView.h"
#include "platform/app/AppBridges.h"
#include "runtime/String.h"

using bridgetest::BridgeTest;
using Route = UrlRouter::Route;

TEST(UrlRouterTest, TheFirstMarkerFoundDecides) {
  const struct {
    const char* path;
    Route route;
  } rows[] = {{"/store/", Route::Store},       {"/store/item?id=5", Route::Store},
              {"/store", Route::None},         {"/Store/", Route::None},
              {"/STORE/", Route::None},        {"/vxg/", Route::Gallery},
              {"/vxg/store/", Route::Store},   {"/store/vxg/", Route::Store},
              {"/options/", Route::Options},   {"/help/", Route::Help},
              {"/help", Route::None},          {"", Route::None},
              {"/st\xC3\xB6re/", Route::None}, {"\xFF/store/", Route::None},
              {"/store/\xC3", Route::None}};
  for (const auto& row : rows) EXPECT_EQ(UrlRouter::classify(row.path), row.route) << row.path;
  EXPECT_EQ(UrlRouter::classify(nullptr), Route::None);
}

TEST_F(BridgeTest, OwnSchemeLinksOpenTheStoreAndOtherLinksGoOutside) {
  startCore();
  GetCoreUserInfo()->m_iAppSellId = 1001;
  std::vector<std::string> outside;
  SetExternalURLOpener([&](const std::string& url) {
    outside.push_back(url);
    return true;
  });

  // A promotional link: the launch-link handler's event 56 carries "/store/".
  midp::ReferenceCountedPointer<midp::String> https(midp::String::fromUtf8("https://games.zibs.invalid/x"));
  WebView::openExternalURL(https.get());
  EXPECT_EQ(outside, std::vector<std::string>{"https://games.zibs.invalid/x"});
  EXPECT_EQ(StoreController(), nullptr);
  midp::ReferenceCountedPointer<midp::String> own(midp::String::fromUtf8("qz1001://store/"));
  WebView::openExternalURL(own.get());
  EXPECT_NE(StoreController(), nullptr) << "the store opened";
  EXPECT_EQ(store().getInstaller(), nullptr) << "a link hands over no installer";
  EXPECT_EQ(outside.size(), 1u);
  ExitStore();
  loop().runPending();

  // An opened URL's path through the application's bridges.
  appbridges::routeUrlPath("/store/");
  EXPECT_NE(StoreController(), nullptr);
  ExitStore();
  SetExternalURLOpener(nullptr);
}
