/*
 * Builds the rows of the news feed and friend lists, and the banner, in code and registers them
 * under nib names. A registered builder creates the views, stores them in the cell's outlets and
 * wires button taps to the cell's action methods, which pass them to a delegate along with the
 * row's index path or the banner's data. Text setters fit fonts and frames to the measured
 * strings. They work from the current frames, so a reused cell carries its last layout into the
 * next fill.
 */
#include "KORVAUI/KORVA_FRAFeedCell.h"

#include <cmath>

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"

namespace {

// The title's width measured in the button's title font within (width + 20, height).
double titleWidth(const host::uikit::Button& button, const std::string& text) {
  // The extra 20 points let a title measure wider than its button; bounded by the button's own
  // width, the overflow tests in the setters could not tell a slight overflow from a large one.
  const host::uikit::Rect f = button.frame();
  return host::uikit::measureText(text, button.titleStyle(), {f.width + 20, f.height}).width;
}

}  // namespace

void KORVA_FeedBannerCell::setImage(const std::shared_ptr<host::cg::Image>& image) {
  if (mBannerImgView) mBannerImgView->setImage(image);
}

void KORVA_FeedBannerCell::bannerClicked() {
  if (mDelegate) mDelegate->bannerSelected();
}

// The image goes straight to the view and is not kept, so one set before the nib builder fills
// mBannerImgView is dropped.
void KORVA_FeedBannerViewController::setImage(const std::shared_ptr<host::cg::Image>& image) {
  if (mBannerImgView) mBannerImgView->setImage(image);
}

void KORVA_FeedBannerViewController::bannerClicked() {
  if (mDelegate) mDelegate->bannerSelectedWithUrl(mBannerUrl, mBannerId);
}

// Needs the outlets in place: without them the titles are skipped and the original name width
// stays 0, which would make setUserName shrink every name to nothing.
void KORVA_FRAFeedCell::initialize() {
  KORVA_TableViewCell::initialize();
  setChallengeText(KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR));
  setDismissText(KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR));
  setProfileText(KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR));
  if (userNameOriginalWidth == 0 && mUserNameLblView) userNameOriginalWidth = float(mUserNameLblView->frame().width);
}

// Shrinks the name label to its text and slides the message after it, keeping the message's right
// edge fixed. With friendRow's frames the gap is 154 - 150 = 4; a name 60 wide gives a shift of 4
// + 10 + 60 - 154 = -80, so the message moves to x 74 and widens from 136 to 216.
void KORVA_FRAFeedCell::setUserName(const std::string& name) {
  if (!mUserNameLblView || !mMessageLblView) return;
  mUserNameLblView->setText(name);
  host::uikit::Rect nameFrame = mUserNameLblView->frame();
  const double gap = std::trunc(mMessageLblView->frame().x - (nameFrame.x + nameFrame.width));
  const double textWidth = host::uikit::measureText(name, mUserNameLblView->style(), {0, 0}).width;
  // Capped by the recorded width, not the current one, so a short name in a reused cell doesn't
  // limit a longer one after it.
  nameFrame.width = std::min(textWidth, double(userNameOriginalWidth));
  mUserNameLblView->setFrame(nameFrame);
  // Truncated so the message moves by whole points and keeps a whole x even when the text width is
  // fractional.
  const double shift = std::trunc(gap + nameFrame.x + nameFrame.width - mMessageLblView->frame().x);
  host::uikit::Rect m = mMessageLblView->frame();
  m.x += shift;
  m.width -= shift;
  mMessageLblView->setFrame(m);
  if (mDecorationLblView) korvanib::setX(mDecorationLblView, mDecorationLblView->frame().x + shift);
}

void KORVA_FRAFeedCell::setMessage(const std::string& message) {
  if (mMessageLblView) mMessageLblView->setText(message);
}

void KORVA_FRAFeedCell::setChallengeText(const std::string& text) {
  if (!mChallengeBtnView) return;
  // Measured before the font changes, so in the font the button has on entry. For a button 76
  // wide, a title of 81 or more gets 9 points, one from 76 up to 81 gets 10, and a narrower one
  // 11.
  const double w = titleWidth(*mChallengeBtnView, text), W = mChallengeBtnView->frame().width;
  mChallengeBtnView->setFontNamed("Arial", w >= W + 5 ? 9 : w >= W ? 10 : 11);
  mChallengeBtnView->setTitle(text);
}

void KORVA_FRAFeedCell::setDismissText(const std::string& text) {
  if (!mDismissBtnView) return;
  const double w = titleWidth(*mDismissBtnView, text), W = mDismissBtnView->frame().width;
  mDismissBtnView->setFontNamed("Arial", w > W ? 10 : 12);
  mDismissBtnView->setTitle(text);
}

void KORVA_FRAFeedCell::setProfileText(const std::string& text) {
  if (!mProfileBtnView) return;
  // Shrinks 10 points before the edge: at a width of 76, a title wider than 66 already gets the
  // smaller font.
  const double w = titleWidth(*mProfileBtnView, text), W = mProfileBtnView->frame().width;
  mProfileBtnView->setFontNamed("Arial", w > W - 10 ? 10 : 11);
  mProfileBtnView->setTitle(text);
}

// Reports the index path held at the time of the tap, so a reused cell needs its new mIndexPath
// before it is shown again.
void KORVA_FRAFeedCell::challengeAction() {
  if (mDelegate) mDelegate->challengePressed(mIndexPath);
}
void KORVA_FRAFeedCell::dismissAction() {
  if (mDelegate) mDelegate->dismissPressed(mIndexPath);
}
void KORVA_FRAFeedCell::profileAction() {
  if (mDelegate) mDelegate->profilePressed(mIndexPath);
}
void KORVA_FRAFeedCell::feedCloseAction() {
  if (mDelegate) mDelegate->feedClosed(mIndexPath);
}

// Shows the challenge button whatever the value and puts the profile button 10 points to its right
// (10 + 76 + 10 = 96). This also undoes the layout of an unchallengeable row, so call it before
// setMIsChallengeable; the other way round, the hidden button would reappear.
void KORVA_FRAFeedCell::setMIsAppUser(int isAppUser) {
  mIsAppUser = isAppUser;
  if (!mChallengeBtnView) return;
  mChallengeBtnView->setHidden(false);
  if (mProfileBtnView) {
    const host::uikit::Rect c = mChallengeBtnView->frame();
    korvanib::setX(mProfileBtnView, c.x + c.width + 10);
  }
}

// False hides the challenge button and moves the profile button into its place. True restores
// nothing; setMIsAppUser does that.
void KORVA_FRAFeedCell::setMIsChallengeable(bool challengeable) {
  mIsChallengeable = challengeable;
  if (challengeable || !mChallengeBtnView) return;
  mChallengeBtnView->setHidden(true);
  if (mProfileBtnView) {
    host::uikit::Rect p = mProfileBtnView->frame();
    p.x = mChallengeBtnView->frame().x;
    p.y = mChallengeBtnView->frame().y;
    mProfileBtnView->setFrame(p);
  }
}

void KORVA_FriendActionCell::initialize() {
  // The base sets the ordinary dismiss title, so it must run before the friend title replaces it.
  KORVA_FRAFeedCell::initialize();
  setDismissText(KORVA_Text(KorvaText::KORVA_FRIENDS_REMOVE_FRIEND_STR));
}

namespace {

using namespace korvanib;

template <class Cell>
std::shared_ptr<Cell> friendRow(const char* reuse, uint32_t background) {
  auto cell = std::make_shared<Cell>(reuse);
  cell->setFrame({0, 0, 320, 70});
  auto content = cell->contentView();
  content->setBackgroundColor(background);
  cell->mUserNameLblView = add(content, label({10, 8, 140, 18}, "Helvetica-Bold", 13, 0xFF1F2A36));
  cell->mMessageLblView = add(content, label({154, 8, 136, 18}, "Arial", 12, 0xFF333333));
  cell->mDecorationLblView = add(content, label({154, 26, 60, 12}, "Arial", 9, 0xFF8C96A0));
  cell->mCloseBtnView = add(content, button({294, 6, 20, 20}, "Arial", 10));
  cell->mCloseBtnView->setImage(host::cg::loadNamedImage("logo_msg_close.png"));
  cell->mChallengeBtnView = add(content, button({10, 38, 76, 24}, "Arial", 11, 0xFFFFFFFF, "btn_orange_small.png"));
  cell->mProfileBtnView = add(content, button({96, 38, 76, 24}, "Arial", 11, 0xFF333333, "btn_grey_small.png"));
  cell->mDismissBtnView = add(content, button({182, 38, 100, 24}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
  // The cell holds its buttons and they hold these actions; a strong pointer here would form a
  // cycle and the cell would never be freed.
  std::weak_ptr<Cell> weak = cell;
  auto act = [weak](void (KORVA_FRAFeedCell::*action)()) {
    return [weak, action] {
      if (auto c = weak.lock()) (c.get()->*action)();
    };
  };
  cell->mCloseBtnView->setAction(act(&KORVA_FRAFeedCell::feedCloseAction));
  cell->mChallengeBtnView->setAction(act(&KORVA_FRAFeedCell::challengeAction));
  cell->mProfileBtnView->setAction(act(&KORVA_FRAFeedCell::profileAction));
  cell->mDismissBtnView->setAction(act(&KORVA_FRAFeedCell::dismissAction));
  return cell;
}

}  // namespace

void KORVA_RegisterFeedNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  host::uikit::registerNib("KORVA_FRAFeedCell", [](ViewController*) -> NibViews {
    return {friendRow<KORVA_FRAFeedCell>("CellFRAFeed", 0xFFFFFFFF)};
  });
  host::uikit::registerNib("KORVA_FriendActionCell", [](ViewController*) -> NibViews {
    return {friendRow<KORVA_FriendActionCell>("CellFriendAction", 0xFFF4F6F8)};
  });
  host::uikit::registerNib("KORVA_FeedBannerCell", [](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_FeedBannerCell>("CellBannerFeed");
    cell->setFrame({0, 0, 320, 60});
    cell->mBannerImgView = add(cell->contentView(), image({0, 0, 320, 60}));
    // An untitled button the size of the banner, added after the image so that it lies over it and
    // takes the tap.
    auto tap = add(cell->contentView(), std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 60}));
    std::weak_ptr<KORVA_FeedBannerCell> weak = cell;
    tap->setAction([weak] {
      if (auto c = weak.lock()) c->bannerClicked();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_FeedBannerViewController", [](ViewController* owner) -> NibViews {
    auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 60});
    auto banner = add(view, image({0, 0, 320, 60}));
    auto tap = add(view, std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 60}));
    // With an owner of another type, or none, the view is still returned, but its image is bound
    // to no controller and its button has no action.
    if (auto* c = dynamic_cast<KORVA_FeedBannerViewController*>(owner)) {
      c->setView(view);
      c->mBannerImgView = banner;
      tap->setAction(ownerAction(c, [](KORVA_FeedBannerViewController& b) { b.bannerClicked(); }));
    }
    return {view};
  });
}
