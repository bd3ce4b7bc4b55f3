// The feed's friend rows and banner: the name and message kept on one line, the button
// fonts chosen by how wide their titles measure, the challenge and profile buttons moved
// with the friend's state, and the taps reported with the row.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OverlayBundleTest.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::IndexPath;
using host::uikit::Rect;

class FeedCells : public korvatest::OverlayBundleTest {};

struct FeedScreen : KORVA_CellDelegate {
  std::vector<std::string> heard;
  void bannerSelected() override { heard.push_back("banner"); }
  void feedClosed(IndexPath p) override { heard.push_back("close " + std::to_string(p.row)); }
  void challengePressed(IndexPath p) override { heard.push_back("challenge " + std::to_string(p.row)); }
  void dismissPressed(IndexPath p) override { heard.push_back("dismiss " + std::to_string(p.row)); }
  void profilePressed(IndexPath p) override { heard.push_back("profile " + std::to_string(p.row)); }
};

TEST_F(FeedCells, TheNameAndMessageShareOneLineAtTheNibsGap) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FRAFeedCell>();
  ASSERT_TRUE(cell);
  const Rect name0 = cell->mUserNameLblView->frame(), message0 = cell->mMessageLblView->frame();
  const Rect decoration0 = cell->mDecorationLblView->frame();
  const double gap = message0.x - (name0.x + name0.width);
  const double right = message0.x + message0.width;

  cell->setUserName("Al");
  const Rect shortName = cell->mUserNameLblView->frame();
  EXPECT_LT(shortName.width, name0.width);
  EXPECT_NEAR(cell->mMessageLblView->frame().x - (shortName.x + shortName.width), gap, 1);
  EXPECT_EQ(cell->mMessageLblView->frame().x + cell->mMessageLblView->frame().width, right);
  EXPECT_EQ(cell->mDecorationLblView->frame().x - decoration0.x,
            cell->mMessageLblView->frame().x - message0.x);
  EXPECT_EQ(cell->mDecorationLblView->frame().width, decoration0.width);

  // A name too long for the nib is cut at its width: the message returns to the nib's x.
  cell->setUserName("Maximiliane Alexandra Montgomery-Featherstonehaugh");
  EXPECT_EQ(cell->mUserNameLblView->frame().width, name0.width);
  EXPECT_EQ(cell->mMessageLblView->frame().x, message0.x);
  EXPECT_EQ(cell->mDecorationLblView->frame().x, decoration0.x);
  // A shorter one after it pulls the message left again.
  cell->setUserName("Al");
  EXPECT_EQ(cell->mUserNameLblView->frame(), shortName);
  EXPECT_NEAR(cell->mMessageLblView->frame().x - (shortName.x + shortName.width), gap, 1);
}

TEST_F(FeedCells, ButtonFontsFollowHowWideTheirTitlesMeasure) {
  struct Row {
    double extra;  // the title's measured width minus the button's
    double challenge, dismiss, profile;
  };
  // Challenge: 9 from 5 wider, 10 from as wide; dismiss 10 when wider; profile 10 when
  // wider than the button less 10.
  const Row rows[] = {{6, 9, 10, 10}, {5, 9, 10, 10}, {0, 10, 12, 10}, {-8, 11, 12, 10}, {-12, 11, 12, 11}};
  const std::string title = "Challenge";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extra);
    auto cell = KORVA_TableViewCell::createCell<KORVA_FRAFeedCell>();
    for (auto& [button, setter, expected] :
         {std::tuple{cell->mChallengeBtnView, &KORVA_FRAFeedCell::setChallengeText, row.challenge},
          std::tuple{cell->mDismissBtnView, &KORVA_FRAFeedCell::setDismissText, row.dismiss},
          std::tuple{cell->mProfileBtnView, &KORVA_FRAFeedCell::setProfileText, row.profile}}) {
      // The width is measured in the button's font before the choice.
      const double w = host::uikit::measureText(title, button->titleStyle(), {0, 0}).width;
      Rect f = button->frame();
      f.width = w - row.extra;
      button->setFrame(f);
      ((*cell).*setter)(title);
      EXPECT_EQ(button->titleStyle().size, expected);
      EXPECT_EQ(button->title(), title);
    }
  }
}

TEST_F(FeedCells, TheProfileButtonFollowsTheChallengeButtonsStateAndTapsSendTheRow) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_FriendActionCell>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->mDismissBtnView->title(), KORVA_Text(KorvaText::KORVA_FRIENDS_REMOVE_FRIEND_STR));
  const Rect challenge = cell->mChallengeBtnView->frame(), profile = cell->mProfileBtnView->frame();
  cell->setMIsChallengeable(false);
  EXPECT_TRUE(cell->mChallengeBtnView->isHidden());
  EXPECT_EQ(cell->mProfileBtnView->frame(), (Rect{challenge.x, challenge.y, profile.width, profile.height}));
  cell->setMIsAppUser(1);
  EXPECT_FALSE(cell->mChallengeBtnView->isHidden());
  EXPECT_EQ(cell->mProfileBtnView->frame().x, challenge.x + challenge.width + 10);

  FeedScreen screen;
  cell->mDelegate = &screen;
  cell->mIndexPath = {1, 3};
  for (auto& b :
       {cell->mChallengeBtnView, cell->mDismissBtnView, cell->mProfileBtnView, cell->mCloseBtnView}) {
    b->touchBegan({1, 1});
    b->touchEnded({1, 1}, true);
  }
  EXPECT_EQ(screen.heard, (std::vector<std::string>{"challenge 3", "dismiss 3", "profile 3", "close 3"}));

  auto banner = KORVA_TableViewCell::createCell<KORVA_FeedBannerCell>();
  banner->bannerClicked();  // no screen: nothing
  banner->mDelegate = &screen;
  banner->bannerClicked();
  EXPECT_EQ(screen.heard.back(), "banner");
}

}  // namespace
