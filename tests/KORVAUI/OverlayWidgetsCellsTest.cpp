// The overlay's widgets and cells built from their view factories on the sample bundle:
// the number badge, the category bar's selection and mirrored layout, the avatar tile,
// the search-result cell's states and actions, the user cells' frame rules, the section
// header, the picture requests of reused views, the navigation bar and the Gmail form.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "KORVAUI/KORVA_AvatarView.h"
#include "KORVAUI/KORVA_CatBarViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_FriendAddInviteCell.h"
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"
#include "OverlayBundleTest.h"
#include "host/foundation/Directories.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/Png.h"
#include "online/social/PictureImageCache.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::IndexPath;
using host::uikit::Rect;

// Builds the overlay's small widgets and cells from their nibs and checks what they show, how they
// move their parts and what they tell their delegates. Most tests drive a widget by calling its
// handlers or by simulated touches, while small listener types record the calls that come out.
// Picture answers arrive through the main loop, so tests that wait for one advance the clock
// before looking. The pop-up manager and the picture cache are shared instances, and the fixture
// clears them so that one test's pop-ups and requests do not reach the next.
class OverlayWidgets : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override {
    OverlayBundleTest::SetUp();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
  }
  void TearDown() override {
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    // The cache keeps a list of requested addresses, and one test expects that list to start
    // empty. Destroying the instance drops the list along with the cached pictures.
    PictureImageCache::destroyInstance();
    OverlayBundleTest::TearDown();
  }
};

// The colour in the middle of a picture (0xRRGGBB, alpha dropped).
uint32_t middleColour(const std::shared_ptr<host::cg::Image>& image) {
  // A missing picture gives a value that matches neither badge colour, so those checks fail with a
  // readable number instead of following a null pointer.
  if (!image) return 0xDEAD;
  return image->pixel(image->width() / 2, image->height() / 2) & 0xFFFFFF;
}

// A null view counts as not visible, so an expectation of false cannot tell a missing view from a
// hidden one. The view's parents are not asked.
bool visible(const std::shared_ptr<host::uikit::View>& v) { return v && !v->isHidden(); }

// The same badge goes through all the rows, so the step from -3 to 1 also proves that it comes
// back after hiding. The label's text is set even while hidden, and 1000 is written out in full
// with no cap.
TEST_F(OverlayWidgets, TheBadgeHidesBelowOneShowsAnyNumberAndTurnsOrange) {
  auto badge = KORVA_CounterView::counterViewFromNib();
  ASSERT_TRUE(badge && badge->mCounterImg && badge->mCounterLbl);
  struct Row {
    int value;
    bool shown;
    const char* text;
  };
  for (const Row& row :
       {Row{0, false, "0"}, Row{-3, false, "-3"}, Row{1, true, "1"}, Row{1000, true, "1000"}}) {
    badge->setLblValue(row.value);
    EXPECT_EQ(visible(badge->mCounterImg), row.shown) << row.value;
    EXPECT_EQ(visible(badge->mCounterLbl), row.shown) << row.value;
    EXPECT_EQ(badge->mCounterLbl->text(), row.text);
  }
  badge->hilightNumberCounter(true);
  EXPECT_EQ(middleColour(badge->mCounterImg->image()), 0xF28C1Eu);
  badge->hilightNumberCounter(false);
  EXPECT_EQ(middleColour(badge->mCounterImg->image()), 0xD7263Du);
}

// Keeps the calls in the order they come, so one comparison checks both which buttons reported and
// in what order.
struct BarListener : KORVA_CATBarDelagate {
  std::vector<std::string> heard;
  void goToNewsFeed() override { heard.push_back("news"); }
  void goToFriends() override { heard.push_back("friends"); }
  void logoPressed() override { heard.push_back("logo"); }
  // No profile: that button does nothing.
};

TEST_F(OverlayWidgets, TheCategoryBarSelectsOneCategoryAndMirrorsForARightHandBar) {
  auto bar = std::make_shared<KORVA_CatBarViewController>();
  bar->getView();
  EXPECT_EQ(bar->mNewsBtnView->title(), "News");
  EXPECT_EQ(bar->mCloseImgView->title(), "Exit  ");
  EXPECT_FALSE(visible(bar->mNewsBadgeCounter->mCounterImg));

  struct Row {
    int category;
    const char* name;
  };
  // Categories 0 and 4 come after real selections, so they show that a value without an icon
  // clears the earlier highlight. The bar still returns the number it was given, 4 included, and
  // only the name falls back to the default.
  for (const Row& row : {Row{1, "Newsfeed"}, Row{2, "Friends"}, Row{3, "Profile"},
                         Row{0, "Default At Entrance"}, Row{4, "Default At Entrance"}}) {
    bar->selectCat(row.category);
    EXPECT_EQ(bar->highlightedCat(), row.category);
    EXPECT_EQ(bar->mNewsImgView->isHighlighted(), row.category == 1);
    EXPECT_EQ(bar->mFriendsImgView->isHighlighted(), row.category == 2);
    EXPECT_EQ(bar->mProfileImgView->isHighlighted(), row.category == 3);
    EXPECT_EQ(bar->mFriendsBtnView->isSelected(), row.category == 2);
    // The badge's colour follows the selection even while its count keeps it hidden: orange for
    // category 1, red for the others.
    EXPECT_EQ(middleColour(bar->mNewsBadgeCounter->mCounterImg->image()),
              row.category == 1 ? 0xF28C1Eu : 0xD7263Du);
    EXPECT_EQ(bar->getCurrCatString(), row.name);
  }

  BarListener listener;
  bar->mDelegate = &listener;
  bar->newsFeedPressed();
  bar->profilePressed();
  bar->friendsPressed();
  // The logo is pressed through a simulated touch that ends inside the view, which tests its
  // wiring to the handler as well as the handler itself.
  bar->mLogoImgView->touchBegan({1, 1});
  bar->mLogoImgView->touchEnded({1, 1}, true);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"news", "friends", "logo"}));

  // Mirrored: the icons, buttons and badge move by the recorded nib positions; back
  // unmirrored, only the picture and the badge return.
  const double arrowX = bar->arrowImgXPos, buttonsX = bar->buttonsXPos;
  // Mirroring should change the icon's x alone, so its y and width are compared with this copy.
  const Rect iconBefore = bar->mNewsImgView->frame();
  bar->flipNavImage(true);
  EXPECT_EQ(bar->mNavImgView->transform(), host::uikit::AffineTransform::scale(-1, 1));
  for (auto& icon : {bar->mNewsImgView, bar->mFriendsImgView, bar->mProfileImgView})
    EXPECT_EQ(icon->frame().x, arrowX + 1);
  EXPECT_EQ(bar->mNewsImgView->frame().y, iconBefore.y);
  EXPECT_EQ(bar->mNewsImgView->frame().width, iconBefore.width);
  EXPECT_EQ(bar->mFriendsBtnView->frame().x, buttonsX + 2);
  EXPECT_EQ(bar->mCloseImgView->frame().x, buttonsX + 4);
  EXPECT_EQ(bar->mNewsBadgeCounter->frame().x, buttonsX + 17);
  // The badge moves back 2 points, from buttonsX + 17 to buttonsX + 15. The icons stay at arrowX +
  // 1 and the profile button at buttonsX + 4, so turning the mirroring off does not undo every
  // move.
  bar->flipNavImage(false);
  EXPECT_TRUE(bar->mNavImgView->transform().isIdentity());
  EXPECT_EQ(bar->mNewsBadgeCounter->frame().x, buttonsX + 15);
  EXPECT_EQ(bar->mProfileImgView->frame().x, arrowX + 1);
  EXPECT_EQ(bar->mProfileBtnView->frame().x, buttonsX + 4);
}

// A call with a picture adds 1 and a call without one adds 100, so the total tells both how many
// calls came and of which kind: 101 would be one of each.
struct AvatarChooser : KORVA_AvatarViewDelegate {
  bool responds = true;
  int chosen = 0;
  bool respondsToAvatarSelected() const override { return responds; }
  void avatarSelected(KORVA_AvatarView&, const std::shared_ptr<host::cg::Image>& image) override {
    chosen += image ? 1 : 100;
  }
};

TEST_F(OverlayWidgets, AnAvatarTapSelectsTheTileOnlyForADelegateThatTakesIt) {
  auto tile = host::uikit::firstNibObject<KORVA_AvatarView>(KORVA_LoadNib("KORVA_AvatarView", nullptr));
  ASSERT_TRUE(tile);
  AvatarChooser chooser;
  chooser.responds = false;
  tile->delegate = &chooser;
  // The delegate declines, so the button must stay unselected. The later total of 1 also proves
  // that this first tap did not reach avatarSelected(), since two calls would have made 2.
  tile->gameBtnAction();
  EXPECT_FALSE(tile->mAvatarBtn->isSelected());
  chooser.responds = true;
  tile->gameBtnAction();
  EXPECT_EQ(chooser.chosen, 1);  // with the picture shown
  EXPECT_TRUE(tile->mAvatarBtn->isSelected());
  tile->deselectAvatar();
  EXPECT_FALSE(tile->mAvatarBtn->isSelected());
}

// Writes each call as text with its row number, leaving out the section. A missing search result
// is written as "-" and a result without a name as an empty string, so neither breaks the
// recorder.
struct CellScreen : KORVA_CellDelegate {
  std::vector<std::string> heard;
  void addFriend(IndexPath p, const std::shared_ptr<KORVA_SocialUserSearchResult>& u) override {
    heard.push_back("add " + std::to_string(p.row) + " " + (u ? u->mDisplayName.value_or("") : "-"));
  }
  void inviteFriend(IndexPath p, const std::shared_ptr<KORVA_SocialUserSearchResult>& u) override {
    heard.push_back("invite " + std::to_string(p.row) + " " + (u ? u->mDisplayName.value_or("") : "-"));
  }
  void launchFriendChallenge(IndexPath p) override { heard.push_back("launch " + std::to_string(p.row)); }
  void ignoreFriendChallenge(IndexPath p) override { heard.push_back("ignore " + std::to_string(p.row)); }
};

TEST_F(OverlayWidgets, TheSearchResultCellShowsItsStateAndActsOnlyToAddOrInvite) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FriendAddInviteCell>();
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->mIsSelectable);
  CellScreen screen;
  cell->mDelegate = &screen;
  // Section 1, row 4: the recorder writes the row, hence "add 4 Ann" in the table below.
  cell->mIndexPath = {1, 4};
  auto ann = std::make_shared<KORVA_SocialUserSearchResult>();
  ann->mDisplayName = "Ann";
  cell->setCellUser(ann);
  EXPECT_EQ(cell->mUserNameLblView->text(), "Ann");

  struct Row {
    int type;
    bool addShown;
    const char* addTitle;
    bool pendingShown, messageShown;
    const char* heard;  // what a press of the add/invite button does
  };
  // A null title means that the title is not checked, and a null last column means that the press
  // must report nothing. Type 7 stands for a value outside the known states: the add button, the
  // pending button and the message are all hidden.
  const Row rows[] = {{0, true, "Add", false, false, "add 4 Ann"},
                      {1, true, "Invite", false, false, "invite 4 Ann"},
                      {2, false, nullptr, true, false, nullptr},
                      {3, false, nullptr, false, true, nullptr},
                      {7, false, nullptr, false, false, nullptr}};
  // One cell is reused for all the rows, as a table reuses its cells, so each state must also hide
  // what the state before it showed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    cell->setType(row.type);
    EXPECT_EQ(visible(cell->mAddInviteBtnView), row.addShown);
    if (row.addTitle) {
      EXPECT_EQ(cell->mAddInviteBtnView->title(), row.addTitle);
    }
    EXPECT_EQ(visible(cell->mPendingBtnView), row.pendingShown);
    if (row.pendingShown) {
      EXPECT_EQ(cell->mPendingBtnView->title(), "Pending");
    }
    EXPECT_EQ(visible(cell->mMessageLblView), row.messageShown);
    if (row.type >= 3) {
      EXPECT_EQ(cell->mMessageLblView->text(), "Friend");  // set, hidden for 7
    }
    screen.heard.clear();
    // The handler is called directly, even when the button is hidden. The silence for types 2, 3
    // and 7 therefore comes from the cell's own check of its type and not from the button being
    // out of reach.
    cell->addInviteBtnPressed();
    EXPECT_EQ(screen.heard, row.heard ? std::vector<std::string>{row.heard} : std::vector<std::string>{});
  }

  // A friend's result shows the already-added state.
  auto bob = std::make_shared<KORVA_SocialUserSearchResult>();
  bob->mDisplayName = "Bob";
  bob->mFriendStatus = 3;
  cell->setCellUser(bob);
  EXPECT_FALSE(visible(cell->mAddInviteBtnView));
  EXPECT_TRUE(visible(cell->mMessageLblView));
  // The old result forgot the cell; one that points elsewhere keeps its delegate.
  EXPECT_EQ(ann->pictureDelegate, nullptr);
  // The link runs both ways: the cell holds its result, and the result points back at the cell for
  // picture news. Changing the result must clear the old pointer, or a late picture for Ann would
  // land in a row that now shows Bob.
  EXPECT_EQ(bob->pictureDelegate, cell.get());
  auto other = KORVA_TableViewCell::createCell<KORVA_FriendAddInviteCell>();
  // Imitates a result already taken over by another cell. The first cell may clear the pointer
  // only while it still points to itself; otherwise the new cell would stop hearing about its
  // picture.
  bob->pictureDelegate = other.get();
  cell->setCellUser(ann);
  EXPECT_EQ(bob->pictureDelegate, other.get());
  // A cell that goes leaves no pointer to itself in its result.
  cell.reset();
  // The test held the sole reference to the cell, so the reset destroys it. Ann outlives it, and a
  // pointer left behind would refer to freed memory.
  EXPECT_EQ(ann->pictureDelegate, nullptr);

  // The error pop-up's second button adds; every answer closes the pop-up.
  auto third = KORVA_TableViewCell::createCell<KORVA_FriendAddInviteCell>();
  third->mDelegate = &screen;
  third->mIndexPath = {0, 2};
  third->setCellUser(ann);
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  // Each pass shows a new pop-up with this cell as its delegate and then answers it. Index 0
  // closes it without a call, while index 1 closes it and sends the add for row 2.
  for (int index : {0, 1}) {
    screen.heard.clear();
    popups.showPopupErrorMessage("Error", std::string("Try again?"), third.get(), "No", std::string("Yes"),
                                 1);
    third->errorPopupClickedButtonAtIndex(index);
    EXPECT_EQ(popups.shownErrorPopup(), nullptr);
    EXPECT_EQ(screen.heard, index == 1 ? std::vector<std::string>{"add 2 Ann"} : std::vector<std::string>{});
  }
}

TEST_F(OverlayWidgets, APictureAddressMustBeTextOrARecordHoldingOne) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FriendAddInviteCell>();
  // A reference to the cache's own list, so it shows the requests made after this line without
  // being fetched again.
  const auto& asked = PictureImageCache::sharedPictureImageCache().requestedURLs();
  cell->setIconUrl(nlohmann::json{{"name", "x"}});  // nothing usable: nothing asked
  cell->setIconUrl(42);
  EXPECT_TRUE(asked.empty());
  cell->setIconUrl(nlohmann::json{{"url", "avatar://ann"}});
  cell->setIconUrl(std::string("avatar://bob"));
  EXPECT_EQ(asked, (std::vector<std::string>{"avatar://ann", "avatar://bob"}));
  // The refused addresses answer without a picture: the cell keeps the one it shows.
  const auto shown = cell->mIconImgView->image();
  advanceMs(50);
  EXPECT_EQ(cell->mIconImgView->image(), shown);
}

TEST_F(OverlayWidgets, OnlyTheLatestRequestOfALiveViewHearsItsAnswer) {
  // The cache queues each answer on the main loop, where a cancel cannot reach it: a
  // reused view must hear only its newest request, and a view that went must hear none.
  KORVA_PictureRequest request;
  // Each callback adds a different power of ten, so the sum names the ones that ran: 10 means the
  // newer request alone, and 11 would mean that the replaced one was heard too.
  int heard = 0;
  auto alive = std::make_shared<int>(0);
  request.fetch("avatar://old", alive.get(), alive, [&](const PictureInfo&) { heard += 1; });
  request.fetch("avatar://new", alive.get(), alive, [&](const PictureInfo&) { heard += 10; });
  advanceMs(50);
  EXPECT_EQ(heard, 10);
  // The owner goes before the loop has run, so the answer is still to come at that moment. For the
  // sum to stay at 10, the request must watch the owner without keeping it alive.
  request.fetch("avatar://late", alive.get(), alive, [&](const PictureInfo&) { heard += 100; });
  alive.reset();
  advanceMs(50);
  EXPECT_EQ(heard, 10);
}

TEST_F(OverlayWidgets, UserCellsFitTheDescriptionShiftTheLabelsAndRestoreTheirNibFrames) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FriendCell>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->mDescLblView->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_STR));
  EXPECT_FALSE(cell->mDescLblView->text().empty());
  // Copies of the frames the cell recorded from its nib; the checks for fitting, shifting and
  // restoring all measure against them.
  const Rect name = cell->mOriginalNameRect, desc = cell->mOriginalDescRect, time = cell->mOriginalTimeRect;

  cell->setDesc("Short");
  const double oneLine = cell->mDescLblView->frame().height;
  EXPECT_LT(oneLine, desc.height);
  // Fitting changes the height alone. The long text gets more than the one line of "Short", but no
  // more than the nib's box, so it cannot run into the views below.
  cell->setDesc("A description long enough to wrap onto a second line inside the row's label width.");
  const Rect grown = cell->mDescLblView->frame();
  EXPECT_GT(grown.height, oneLine);
  EXPECT_LE(grown.height, desc.height);  // measured within the nib's box
  EXPECT_EQ(grown.x, desc.x);
  EXPECT_EQ(grown.y, desc.y);
  EXPECT_EQ(grown.width, desc.width);

  // Each label starts at the icon's x and widens by the distance it moved. With the icon at 10, a
  // label at 60 that is 200 wide would become 250 wide, and its right edge would stay at 260.
  cell->shiftLabelsLeft(true);
  const double iconX = cell->mIconImgView->frame().x;
  for (const auto& [label, original] :
       {std::pair{cell->mNameLblView, name}, std::pair{cell->mDescLblView, desc},
        std::pair{cell->mTimeLblView, time}}) {
    EXPECT_EQ(label->frame().x, iconX);
    EXPECT_EQ(label->frame().x + label->frame().width, original.x + original.width);  // the right edge stays
  }
  // The description gets back its full nib frame, not the fitted height it had before the shift.
  cell->shiftLabelsLeft(false);
  EXPECT_EQ(cell->mNameLblView->frame(), name);
  EXPECT_EQ(cell->mDescLblView->frame(), desc);
  EXPECT_EQ(cell->mTimeLblView->frame(), time);

  // Selectable rows show the arrow; neither kind takes the touch highlight after this.
  cell->setSelectable(true);
  EXPECT_TRUE(visible(cell->mMoreImgView));
  cell->setHighlighted(true);
  EXPECT_FALSE(cell->isHighlighted());
  EXPECT_FALSE(cell->mSelBGImgView->isHighlighted());
  cell->setSelectable(false);
  EXPECT_FALSE(visible(cell->mMoreImgView));
  // A fresh row is selectable and highlights its own background too.
  auto fresh = KORVA_TableViewCell::createCell<KORVA_FriendRequestCell>();
  fresh->setHighlighted(true);
  EXPECT_TRUE(fresh->isHighlighted());
  EXPECT_TRUE(fresh->mSelBGImgView->isHighlighted());

  // A picture that does not come leaves the default avatar.
  cell->setIconUrl("avatar://nobody");
  advanceMs(50);
  // Compares the middle colours, because the cell's picture and the one loaded here need not be
  // the same object.
  EXPECT_EQ(middleColour(cell->mIconImgView->image()),
            middleColour(host::cg::loadNamedImage("default_avatar_40x40.png")));
}

TEST_F(OverlayWidgets, TheChallengeRowNamesItsButtonsAndSendsItsRow) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FriendChallengeAcceptCell>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->mFirstBtnView->title(), "Accept");
  EXPECT_EQ(cell->mSecondBtnView->title(), KORVA_Text(KorvaText::KORVA_NEWS_IGNORE_STR));
  // Changes the first button's title and not its action: the press below still reports a launch
  // for row 6.
  cell->showGetIt(true);
  EXPECT_EQ(cell->mFirstBtnView->title(), KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR));
  CellScreen screen;
  cell->mDelegate = &screen;
  cell->mIndexPath = {0, 6};
  // The first button's handler is called directly, while the second button is touched, which also
  // covers the link from button to handler.
  cell->firstBtnPressed();
  cell->mSecondBtnView->touchBegan({2, 2});
  cell->mSecondBtnView->touchEnded({2, 2}, true);
  EXPECT_EQ(screen.heard, (std::vector<std::string>{"launch 6", "ignore 6"}));
}

TEST_F(OverlayWidgets, TheSectionHeaderShowsANetworkIconOrACounterAndTurnsItsArrow) {
  auto header = KORVA_TableViewCell::createCell<KORVA_FriendSectionHeaderCell>();
  ASSERT_TRUE(header);
  // Each of the five networks has its own picture. The width is what gets compared, since the
  // header's image and a newly loaded one may be different objects.
  for (int network = 0; network < 5; ++network) {
    header->setIconImg(network);
    EXPECT_TRUE(visible(header->mIconImgView));
    EXPECT_FALSE(visible(header->mCounterView));
    EXPECT_EQ(header->mIconImgView->image()->width(),
              host::cg::loadNamedImage(KORVA_FriendSectionHeaderCell::networkIconName(network))->width());
  }
  header->setIconImg(2);
  const auto facebook = header->mIconImgView->image();
  EXPECT_EQ(middleColour(facebook) & 0xFF, 0xFFu);  // the white mark on blue
  header->setIconImg(9);                            // no picture of its own: the previous stays
  EXPECT_EQ(header->mIconImgView->image(), facebook);
  // The counter and the icon exclude each other: setting a number hides the icon, just as setting
  // an icon hid the counter in the loop above.
  header->setCounterValue(3);
  EXPECT_TRUE(visible(header->mCounterView));
  EXPECT_FALSE(visible(header->mIconImgView));
  EXPECT_EQ(header->mCounterView->mCounterLbl->text(), "3");

  header->setIsCollapsed(true);
  // Collapsed is a quarter turn, with a small tolerance because the angle is a floating-point
  // value. Expanded must be the exact identity, so no rounding is left over from the turn.
  EXPECT_NEAR(header->mArrowImgView->transform().angle(), -std::numbers::pi / 2, 1e-9);
  header->setIsCollapsed(false);
  EXPECT_TRUE(header->mArrowImgView->transform().isIdentity());
}

TEST_F(OverlayWidgets, TheNavigationBarHidesBothButtonsAndFlipsAt320) {
  auto nav = std::make_shared<KORVA_NavBarViewController>();
  nav->getView();
  nav->setTitle("Friends");
  EXPECT_EQ(nav->mTitleLblView->text(), "Friends");
  // The positions depend on these widths. The layout takes the bar as 320 wide with margins of 10,
  // so a close button 44 wide stands at 266 when mirrored and ends at 310.
  const double logoW = nav->mLogoImgView->frame().width, closeW = nav->mCloseImgView->frame().width;
  nav->flipImage(true);
  EXPECT_EQ(nav->mNavImgView->transform(), host::uikit::AffineTransform::scale(-1, 1));
  EXPECT_EQ(nav->mLogoImgView->frame().x, 10);
  EXPECT_EQ(nav->mCloseImgView->frame().x, 310 - closeW);
  nav->flipImage(false);
  EXPECT_TRUE(nav->mNavImgView->transform().isIdentity());
  EXPECT_EQ(nav->mLogoImgView->frame().x, 320 - logoW - 10);
  EXPECT_EQ(nav->mCloseImgView->frame().x, 10);
  nav->disableLogoIcon(true);
  EXPECT_FALSE(visible(nav->mLogoImgView));
  EXPECT_FALSE(visible(nav->mCloseImgView));
  nav->disableLogoIcon(false);
  EXPECT_TRUE(visible(nav->mCloseImgView));
}

// The flag is asked before the texts are handed over. Cancel has no such question, so it is
// counted whatever the flag says.
struct GmailListener : KORVA_GmailLoginDelegate {
  bool responds = true;
  std::vector<std::pair<std::string, std::string>> done;
  int cancelled = 0;
  bool respondsToGmailLoginDone() const override { return responds; }
  void gmailLoginCancelSelected() override { ++cancelled; }
  void gmailLoginDoneSelected(const std::string& user, const std::string& password) override {
    done.emplace_back(user, password);
  }
};

TEST_F(OverlayWidgets, TheGmailNameGetsItsSuffixOnlyWhenLongEnoughAndWithoutIt) {
  struct Row {
    const char* typed;
    const char* sent;
  };
  // The limit is four characters, counted as characters and not as bytes: "éèà" takes six bytes in
  // UTF-8 and is still too short. Spaces count, so " ann" is completed. A name that already holds
  // the suffix is left alone even when more text follows it, while another mail domain gets the
  // suffix added after it.
  for (const Row& row : {Row{"ann", "ann"}, Row{"anna", "anna@gmail.com"}, Row{"", ""},
                         Row{"anna@gmail.com", "anna@gmail.com"}, Row{"anna@gmail.comx", "anna@gmail.comx"},
                         Row{"anna@example.org", "anna@example.org@gmail.com"}, Row{" ann", " ann@gmail.com"},
                         Row{"éèàü", "éèàü@gmail.com"}, Row{"éèà", "éèà"}})
    EXPECT_EQ(KORVA_GmailLoginViewController::completedAccountName(row.typed), row.sent) << row.typed;
}

TEST_F(OverlayWidgets, TheGmailFormRisesOnceMasksThePasswordAndHandsOverTheTexts) {
  auto form = std::make_shared<KORVA_GmailLoginViewController>();
  auto listener = std::make_shared<GmailListener>();
  form->delegate = listener;
  const auto view = form->getView();
  EXPECT_EQ(form->mUsernameTxfView->placeholder(), "name@gmail.com");
  EXPECT_EQ(form->mDoneBtnView->title(), "Done");
  EXPECT_TRUE(form->mPasswordTxfView->secureTextEntry);
  const double y0 = view->frame().y;

  // Editing the first field, then the second, raises the form once.
  ASSERT_TRUE(form->mUsernameTxfView->becomeFirstResponder());
  // Typed text goes to the field that has the focus, so each field must become first responder
  // before its text is typed.
  ASSERT_TRUE(host::uikit::keyboard::typeText("anna"));
  ASSERT_TRUE(form->mPasswordTxfView->becomeFirstResponder());
  ASSERT_TRUE(host::uikit::keyboard::typeText("s3cret"));
  // Moving from one field to the other must not raise the form again: it stands 55 points up, not
  // 110.
  EXPECT_EQ(view->frame().y, y0 - 55);
  EXPECT_EQ(form->mPasswordTxfView->displayedText().find("s3cret"), std::string::npos);

  // Done without return: the keyboard goes, the form stays raised.
  form->donePressed();
  EXPECT_EQ(host::uikit::TextField::firstResponder(), nullptr);
  EXPECT_EQ(view->frame().y, y0 - 55);
  ASSERT_EQ(listener->done.size(), 1u);
  // The suffix is added on the way out, since "anna" was typed. The password arrives as typed,
  // because the masking affects only what the field displays.
  EXPECT_EQ(listener->done[0], (std::pair<std::string, std::string>{"anna@gmail.com", "s3cret"}));

  // Return lowers it once; a delegate that does not take the texts hears nothing.
  ASSERT_TRUE(form->mUsernameTxfView->becomeFirstResponder());
  ASSERT_TRUE(host::uikit::keyboard::pressReturn());
  EXPECT_EQ(view->frame().y, y0);
  // The form is already down, so a second call must leave it at y0 and not push it 55 points below
  // its starting place.
  form->moveDown(false);
  EXPECT_EQ(view->frame().y, y0);
  listener->responds = false;
  form->donePressed();
  // Still the one entry from the first press: with the flag off, the texts are not handed over.
  EXPECT_EQ(listener->done.size(), 1u);
  form->cancelPressed();
  EXPECT_EQ(listener->cancelled, 1);
  form->setMessage("Wrong password");
  EXPECT_EQ(form->mMessageLblView->text(), "Wrong password");
}

}  // namespace
