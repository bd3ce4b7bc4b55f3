// The friends and news screens drawn from their view factories and composited by GL on
// both versions, each picture written into the test's build folder and compared with its
// golden (ZIBS_UPDATE_GOLDEN=1 rewrites them). The avatars come from the fake server
// through the picture cache.
#include <gtest/gtest.h>

#include <chrono>

#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_NewsFeedCells.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_SharedCells.h"
#include "OverlayBundleTest.h"
#include "OverlayPictureSupport.h"
#include "host/foundation/DateFormat.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "fakeservices/OverlayRoutes.h"
#include "online/social/PictureImageCache.h"
#include "support/FakeServer.h"

namespace {

using host::uikit::Rect;
using overlaypicture::near;

class FriendsNewsPictures : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override {
    OverlayBundleTest::SetUp();
    fakeservices::addOverlayAvatarRoutes(server, {"ann", "bob", "cy", "ivy", "kim"});
  }
  void TearDown() override {
    PictureImageCache::destroyInstance();
    OverlayBundleTest::TearDown();
  }
  std::string avatar(const std::string& name) const { return server.baseUrl() + "/avatars/" + name + ".png"; }
  // Makes the screen's table tall enough for every row and lays it out.
  static void fitTable(KORVA_TabsAndTableViewController& screen, double tableHeight) {
    screen.view()->setFrame({0, 0, 320, 53 + tableHeight});
    screen.mContentView->setFrame({0, 53, 320, tableHeight});
    screen.mMainTableView->setFrame({0, 0, 320, tableHeight});
    screen.mMainTableView->reloadData();
    screen.mMainTableView->layoutIfNeeded();
  }

  void myFriendsPicture(const std::string& golden);

  testsupport::FakeServer server;
};

// A friend last seen that many days ago (none when negative).
SocialUser person(const std::string& name, const std::string& velmar, int appUser, int daysAgo = -1) {
  SocialUser u;
  u.username = name;
  u.velmarId = velmar;
  u.is_app_user = appUser;
  if (daysAgo >= 0) u.lastLogin = double(host::nowWallMs() / 1000 - int64_t(daysAgo) * 86400);
  return u;
}

// Every shown title or text of the view that does not fit its control: a label's text
// wider than the label, a button's title wider than the button between its content insets
// with 3 points clear of each edge (the rounded rim of the button pictures).
void collectCutTexts(const host::uikit::View& view, std::vector<std::string>& cut) {
  if (view.isHidden()) return;
  const double width = view.frame().width;
  if (const auto* button = dynamic_cast<const host::uikit::Button*>(&view)) {
    const std::string& title = button->title(button->state());
    const auto in = button->contentEdgeInsets();
    const double need = host::uikit::measureText(title, button->titleStyle(), {}).width;
    if (!title.empty() && need > width - in.left - in.right - 6)
      cut.push_back("button \"" + title + "\" needs " + std::to_string(need) + " of " + std::to_string(width));
  } else if (const auto* label = dynamic_cast<const host::uikit::Label*>(&view)) {
    host::cg::TextStyle style = label->style();
    if (label->adjustsFontSizeToFitWidth) style.size = label->fittedFontSize();
    const double need = host::uikit::measureText(label->text(), style, {}).width;
    if (!label->text().empty() && style.numberOfLines == 1 && need > width)
      cut.push_back("label \"" + label->text() + "\" needs " + std::to_string(need) + " of " + std::to_string(width));
  }
  for (const auto& child : view.subviews()) collectCutTexts(*child, cut);
}

std::vector<std::string> cutTexts(const host::uikit::View& view) {
  std::vector<std::string> cut;
  collectCutTexts(view, cut);
  return cut;
}

// Each friend row reads its last login under the name; the action row gives it after the name.
TEST_F(FriendsNewsPictures, MyFriendsInThreeSectionsWithAnActionRow) {
  for (auto [language, golden] : {std::pair{2, "overlay-friends-myfriends"}, std::pair{3, "overlay-friends-myfriends-fr"}}) {
    SCOPED_TRACE(golden);
    KORVA_StringManager::getSharedInstance().setLanguage(language);
    myFriendsPicture(golden);
  }
}

void FriendsNewsPictures::myFriendsPicture(const std::string& golden) {
  auto screen = std::make_shared<KORVA_FriendsViewController>();
  screen->getView();
  screen->mMyFriends[0] = std::vector<SocialUser>{person("Ann", "5", 2, 3), person("Bob", "6", 2, 9)};
  screen->mMyFriends[1] = std::vector<SocialUser>{person("Cy", "7", 1, 70)};
  screen->mMyFriends[2] = std::vector<SocialUser>{person("Ivy", "9", 1)};
  screen->mSectionIsCollapsed[5] = true;
  screen->leftTabPressed();  // nobody signed in: the lists stay as set
  fitTable(*screen, 30 + 2 * 65 + 30 + 65 + 30);
  screen->didSelectRowAtIndexPath(*screen->mMainTableView, {1, 1});
  screen->mMainTableView->layoutIfNeeded();
  std::vector<std::string> urls;
  for (auto [section, row, name] : {std::tuple{1, 0, "ann"}, std::tuple{3, 0, "cy"}}) {
    auto cell = std::dynamic_pointer_cast<KORVA_FriendCell>(
        screen->mMainTableView->cellForRowAtIndexPath({section, row}));
    ASSERT_TRUE(cell);
    cell->setIconUrl(avatar(name));
    urls.push_back(avatar(name));
  }
  ASSERT_TRUE(picturesArrive(urls));
  // Tabs, headers, rows and the action row's buttons all show their whole text, the
  // add-friends tab also beside its counter.
  screen->setRightTabNumber(3);
  EXPECT_EQ(cutTexts(*screen->view()), std::vector<std::string>{});
  screen->setRightTabNumber(0);
  EXPECT_EQ(cutTexts(*screen->view()), std::vector<std::string>{});
  const auto picture = overlaypicture::drawAndCompare(golden, screen->view());
  ASSERT_FALSE(picture.empty());
  // Ann's avatar (row 0 of the first list) in its colour from the server; the action row
  // stands in Bob's place with its orange challenge button.
  EXPECT_TRUE(near(picture.pixel(20, 53 + 30 + 14), fakeservices::overlayAvatarColour("ann")));
  EXPECT_TRUE(near(picture.pixel(20, 53 + 30 + 2 * 65 + 30 + 14), fakeservices::overlayAvatarColour("cy")));
  auto action = std::dynamic_pointer_cast<KORVA_FriendActionCell>(
      screen->mMainTableView->cellForRowAtIndexPath({1, 1}));
  ASSERT_TRUE(action);
  const Rect row = screen->mMainTableView->rectForRowAtIndexPath({1, 1});
  const Rect button = action->mChallengeBtnView->frame();
  const int bx = int(button.x + 6), by = int(53 + row.y + button.y + button.height / 2);
  EXPECT_TRUE(near(picture.pixel(bx, by), 0xF28C1E, 40))
      << bx << "," << by << " " << std::hex << picture.pixel(bx, by);
}

TEST_F(FriendsNewsPictures, SearchResultsWithAddPendingAndInvite) {
  auto screen = std::make_shared<KORVA_FriendsViewController>();
  screen->getView();
  screen->rightTabPressed();
  screen->setSearchNetworkType(1);
  auto make = [&](const char* name, int status, const char* picture) {
    auto r = std::make_shared<KORVA_SocialUserSearchResult>();
    r->mDisplayName = name;
    r->mFriendStatus = status;
    if (picture) r->mPictureUrl = avatar(picture);
    return r;
  };
  screen->mSearchResults[0] = {make("Ann", 0, "ann"), make("Bob", 2, "bob")};
  screen->mSearchResults[1] = {make("Kim", 1, "kim")};
  screen->mSearchState = 1;
  screen->unloadSearchView();
  fitTable(*screen, 30 + 2 * 65 + 30 + 65);
  ASSERT_TRUE(picturesArrive({avatar("ann"), avatar("bob"), avatar("kim")}));
  const auto picture = overlaypicture::drawAndCompare("overlay-friends-results", screen->view());
  ASSERT_FALSE(picture.empty());
  // A short list rests at the table's top inset.
  const int top = int(53 - screen->mMainTableView->contentOffset().y);
  EXPECT_TRUE(near(picture.pixel(20, top + 30 + 14), fakeservices::overlayAvatarColour("ann")));
  EXPECT_TRUE(near(picture.pixel(20, top + 30 + 2 * 65 + 30 + 14), fakeservices::overlayAvatarColour("kim")));
  // Add is orange, pending grey.
  EXPECT_TRUE(near(picture.pixel(240, top + 30 + 22), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(240, top + 30 + 65 + 22), 0xF28C1E));
}

std::shared_ptr<KORVA_NewsFeed> record(int kind, const std::string& title, const std::string& message) {
  auto f = std::make_shared<KORVA_NewsFeed>();
  f->mFeedType = kind;
  f->mTitle = title;
  f->mUserName = title;
  f->mMessage = message;
  f->mCreatedTime = "Dec 15, 2026";
  return f;
}

TEST_F(FriendsNewsPictures, NewsUpdatesARowOfEachKind) {
  auto screen = std::make_shared<KORVA_NewsViewController>();
  screen->getView();
  screen->leftTabPressed();
  auto info = record(11, "Zibs", "A new neighbourhood opened: visit it today.");
  info->mPictureLink = avatar("ivy");
  auto promotion = record(7, "Garden party", "Everything for the garden, this week only.");
  promotion->mPictureLink = avatar("kim");
  auto news = record(10, "Patch notes", "Fishing is easier in the morning.");
  auto score = record(8, "", "1,250 points");
  score->mSellId = "1";
  score->mProductId = "1";
  screen->mUpdatesList =
      KORVA_NewsFeedList{info,  record(1, "Ann", "Ann moved house."),        promotion, news,
                         score, record(4, "Zibs Island", "Get the new game")};
  fitTable(*screen, 6 * 66);
  screen->didSelectRowAtIndexPath(*screen->mMainTableView, {0, 4});
  screen->mMainTableView->layoutIfNeeded();
  ASSERT_TRUE(picturesArrive({avatar("ivy"), avatar("kim")}));
  const auto picture = overlaypicture::drawAndCompare("overlay-news-updates", screen->view());
  ASSERT_FALSE(picture.empty());
  // A short list rests at the table's top inset.
  const int top = int(53 - screen->mMainTableView->contentOffset().y);
  EXPECT_TRUE(near(picture.pixel(20, top + 14), fakeservices::overlayAvatarColour("ivy")));
  EXPECT_TRUE(near(picture.pixel(20, top + 2 * 66 + 14), fakeservices::overlayAvatarColour("kim")));
}

TEST_F(FriendsNewsPictures, NewsInvitesChallengesAndFriendRequests) {
  auto screen = std::make_shared<KORVA_NewsViewController>();
  screen->getView();
  screen->rightTabPressed();
  auto request = record(6, "Bob", "Bob wants to be your friend.");
  request->mPictureLink = avatar("bob");
  auto kim = record(6, "Kim", "");
  kim->mPictureLink = avatar("kim");
  screen->mInvitesList = KORVA_NewsFeedList{record(5, "Ann", "Ann challenges you!"), kim, request};
  fitTable(*screen, 3 * 66);
  screen->didSelectRowAtIndexPath(*screen->mMainTableView, {0, 1});
  screen->mMainTableView->layoutIfNeeded();
  ASSERT_TRUE(picturesArrive({avatar("bob")}));
  ASSERT_TRUE(std::dynamic_pointer_cast<KORVA_FriendReqAcceptCell>(
      screen->mMainTableView->cellForRowAtIndexPath({0, 1})));
  const auto picture = overlaypicture::drawAndCompare("overlay-news-invites", screen->view());
  ASSERT_FALSE(picture.empty());
  // A short list rests at the table's top inset.
  const int top = int(53 - screen->mMainTableView->contentOffset().y);
  EXPECT_TRUE(near(picture.pixel(20, top + 2 * 66 + 14), fakeservices::overlayAvatarColour("bob")));
}

}  // namespace
