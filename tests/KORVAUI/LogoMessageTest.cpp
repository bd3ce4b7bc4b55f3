// The logo bubble from its two view factories: sized to what it shows, mirrored towards
// the logo's corner with the arrow's tip on the anchor plus the pad, and turned with the
// interface outside the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "KORVAUI/KORVA_LogoMessageViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Directories.h"
#include "host/graphics2d/Png.h"
#include "online/social/PictureImageCache.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::Point;
using host::uikit::Rect;

class LogoMessage : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
    parent = std::make_shared<host::uikit::View>(Rect{0, 0, 480, 480});
  }
  void TearDown() override {
    PictureImageCache::destroyInstance();
    host::setDirectoryRoots(previous);
    VirtualLoopTest::TearDown();
  }
  std::shared_ptr<KORVA_LogoMessageParams> params(int style, bool title = true, bool button = true,
                                                  bool picture = true) {
    auto p = std::make_shared<KORVA_LogoMessageParams>();
    if (title) p->mTitle = "New friends";
    p->mMessage = "Two of your friends play now. Say hello!";
    if (button) p->mButtonTitle = "Show";
    if (picture) p->mImage = host::cg::loadNamedImage("more_games.png");
    p->mArrowStyle = style;
    p->mParentView = parent;
    return p;
  }
  host::DirectoryRoots previous;
  std::shared_ptr<host::uikit::View> parent;
};

TEST_F(LogoMessage, TheArrowTipLandsOnTheAnchorPlusThePadForEveryPositionAndStyle) {
  const Point anchor{240, 240};
  const double pad = 20;
  for (int style : {2, 1}) {
    for (int position = 0; position <= 4; ++position) {
      SCOPED_TRACE("style " + std::to_string(style) + " position " + std::to_string(position));
      auto bubble = KORVA_LogoMessageViewController::createLogoMessageViewController(params(style));
      ASSERT_TRUE(bubble && bubble->mAnchorButton);
      EXPECT_EQ(bubble->getView()->superview(), parent.get());
      bubble->placeLogoMessageAtAnchorPoint(anchor, pad, position, 1, true);
      const Rect b = bubble->mAnchorButton->bounds();
      const Point tip = bubble->mAnchorButton->convertToWindow({b.width / 2, b.height / 2});
      // The portrait arrow stands on the top or bottom edge, the landscape one on the left
      // or right: the pad lies along that axis, away from the logo's corner.
      const bool topOrLeftSide = style == 2 ? position == 0 || position == 1 : position == 0 || position == 3;
      const Point expected = style == 2 ? Point{anchor.x, anchor.y + (topOrLeftSide ? pad : -pad)}
                                        : Point{anchor.x + (topOrLeftSide ? pad : -pad), anchor.y};
      EXPECT_NEAR(tip.x, expected.x, 0.51);
      EXPECT_NEAR(tip.y, expected.y, 0.51);
      // The bubble lies on the far side of the tip from the anchor.
      const Point centre = bubble->getView()->center();
      if (style == 2)
        EXPECT_EQ(centre.y > anchor.y, topOrLeftSide);
      else
        EXPECT_EQ(centre.x > anchor.x, topOrLeftSide);
    }
  }
}

TEST_F(LogoMessage, OutsideTheOverlayTheBubbleTurnsWithTheInterfaceAndItsOffsetReverses) {
  auto inside = KORVA_LogoMessageViewController::createLogoMessageViewController(params(2));
  inside->placeLogoMessageAtAnchorPoint({200, 100}, 20, 1, 2, true);
  auto outside = KORVA_LogoMessageViewController::createLogoMessageViewController(params(2));
  outside->placeLogoMessageAtAnchorPoint({200, 100}, 20, 1, 2, false);
  EXPECT_TRUE(inside->getView()->transform().isIdentity());
  EXPECT_NEAR(std::fabs(outside->getView()->transform().angle()), std::numbers::pi, 1e-9);
  const Point a = inside->getView()->center(), b = outside->getView()->center();
  EXPECT_NEAR(a.x - 200, -(b.x - 200), 1e-9);
  EXPECT_NEAR(a.y - 100, -(b.y - 100), 1e-9);
  // A quarter turn swaps the axes of the offset.
  outside->placeLogoMessageAtAnchorPoint({200, 100}, 20, 1, 3, false);
  const Point c = outside->getView()->center();
  EXPECT_NEAR(std::fabs(c.x - 200), std::fabs(a.y - 100), 1e-9);
  EXPECT_NEAR(std::fabs(c.y - 100), std::fabs(a.x - 200), 1e-9);
}

TEST_F(LogoMessage, TheBubbleSizesToItsTitleMessagePictureAndButton) {
  auto full = KORVA_LogoMessageViewController::createLogoMessageViewController(params(2));
  full->placeLogoMessageAtAnchorPoint({240, 40}, 20, 1, 1, true);
  const Rect title = full->mTitleLblView->frame(), message = full->mMessageLblView->frame();
  const host::uikit::Size content = full->getInternalContentViewSize();
  EXPECT_GT(message.y, title.y);
  // The button follows the message; the background is the content plus its margins.
  EXPECT_EQ(full->mButtonView->frame().y, message.y + message.height + 2);
  EXPECT_EQ(content.height, full->mButtonView->frame().y + full->mButtonView->frame().height);
  EXPECT_EQ(full->mBackgroundView->bounds().width, content.width + 24);
  EXPECT_EQ(full->mBackgroundView->bounds().height, content.height + 30);
  EXPECT_EQ(full->getView()->bounds().width, content.width + 24);

  // Without a title the message takes its place; without a button the bubble ends at the
  // lower of the message and the picture.
  auto bare = KORVA_LogoMessageViewController::createLogoMessageViewController(params(2, false, false, true));
  bare->placeLogoMessageAtAnchorPoint({240, 40}, 20, 1, 1, true);
  EXPECT_EQ(bare->mMessageLblView->frame().y, bare->mTitleLblView->frame().y);
  EXPECT_TRUE(bare->mButtonView->isHidden());
  const Rect m = bare->mMessageLblView->frame(), p = bare->mImageView->frame();
  EXPECT_EQ(bare->getInternalContentViewSize().height, std::max(m.y + m.height, p.y + p.height));

  // Without a picture the content is 40 points narrower and the texts start 40 further left.
  auto plain = KORVA_LogoMessageViewController::createLogoMessageViewController(params(2, true, true, false));
  plain->placeLogoMessageAtAnchorPoint({240, 40}, 20, 1, 1, true);
  EXPECT_EQ(plain->getInternalContentViewSize().width, content.width - 40);
  EXPECT_EQ(plain->mTitleLblView->frame().x, title.x - 40);
  EXPECT_EQ(plain->mMessageLblView->frame().x, message.x - 40);

  // Placing keeps the layout made at creation (for the top-left corner); a new layout at
  // the stored position follows it. For a logo on the right the portrait close button
  // stands at the left edge; for one on the left it moves to the right edge and the texts
  // move left into its place.
  full->layoutContentView();
  const double rightTitleX = full->mTitleLblView->frame().x;
  EXPECT_EQ(full->mCloseButtonView->frame().x, 4);
  full->placeLogoMessageAtAnchorPoint({240, 40}, 20, 0, 1, true);
  full->layoutContentView();
  const Rect close = full->mCloseButtonView->frame();
  EXPECT_NEAR(close.x + close.width, content.width - 4, 1e-9);
  EXPECT_NEAR(full->mTitleLblView->frame().x, rightTitleX - (close.width + 6), 1e-4);
  EXPECT_EQ(title.x, full->mTitleLblView->frame().x);  // the creation's layout was this one
}

struct Dismissal : KORVA_LogoMessageViewControllerDelegate {
  int pressed = 0, dismissed = 0;
  void logoMessageButtonPressed() override { ++pressed; }
  void logoMessageDismissed() override { ++dismissed; }
};

TEST_F(LogoMessage, TheButtonsTellTheDelegateAndTheBubbleStaysUp) {
  auto p = params(1);
  auto delegate = std::make_shared<Dismissal>();
  p->mDelegate = delegate;
  auto bubble = KORVA_LogoMessageViewController::createLogoMessageViewController(p);
  bubble->mButtonView->touchBegan({1, 1});
  bubble->mButtonView->touchEnded({1, 1}, true);
  bubble->mCloseButtonView->touchBegan({1, 1});
  bubble->mCloseButtonView->touchEnded({1, 1}, true);
  EXPECT_EQ(delegate->pressed, 1);
  EXPECT_EQ(delegate->dismissed, 1);
  EXPECT_EQ(bubble->getView()->superview(), parent.get());
}

}  // namespace
