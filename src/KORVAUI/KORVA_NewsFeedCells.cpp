/*
 * Builds the rows of the news table in code and runs their buttons and texts.
 * KORVA_RegisterNewsFeedNibs ties each nib name to a factory, and most factories start from
 * newsRow and add their own buttons. A row's initialize then records the frames as built, so it
 * has to run before a setter moves or resizes a label; later layout is worked out from those
 * records. The state set on a row decides its button's title and which delegate call a tap makes,
 * with mIndexPath telling the delegate which row it was.
 */
#include "KORVAUI/KORVA_NewsFeedCells.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/graphics2d/Png.h"

using namespace korvanib;
using host::uikit::Rect;

namespace {

constexpr const char* kNewsDefaultAvatar = "default_avatar_40x40.png";
constexpr uint32_t kNewsName = 0xFF1F2A36, kNewsGrey = 0xFF6B7682;

// The text's width in the button's title font within (width + 20, height).
double measuredTitle(const host::uikit::Button& button, const std::string& text) {
  // The 20 extra points let the result exceed the button's own width, which is what callers test
  // for: on a button 70 wide, a title needing 75 is measured within 90 and reported as 75, so it
  // counts as too wide.
  const Rect f = button.frame();
  return host::uikit::measureText(text, button.titleStyle(), {f.width + 20, f.height}).width;
}

}  // namespace

// --- base row ---

KORVA_NewsFeedSuperCell::~KORVA_NewsFeedSuperCell() { pictures_.cancel(this); }

void KORVA_NewsFeedSuperCell::initialize() {
  KORVA_TableViewCell::initialize();
  if (mAlternateBtnView) mAlternateBtnView->setHidden(true);
  // These frames are the reference for later layout. The game rows' setTitle takes its right edge
  // from the description's, so recording them after a move would shift that edge.
  if (mNameLblView) mOriginalNameRect = mNameLblView->frame();
  if (mDescriptionLblView) mOriginalDescriptionRect = mDescriptionLblView->frame();
  if (mDateView) mOriginalDateRect = mDateView->frame();
}

void KORVA_NewsFeedSuperCell::closePressed() {
  if (mDelegate) mDelegate->newsFeedSuperClose(mIndexPath);
}

void KORVA_NewsFeedSuperCell::alternatePressed() {
  if (mDelegate) mDelegate->newsFeedSuperAlternate(mIndexPath);
}

void KORVA_NewsFeedSuperCell::setIconUrl(const std::string& url) {
  // The default avatar goes in at once, so a row that showed another picture does not keep it
  // while the new one loads. A load that ends without a picture falls back to the same avatar.
  if (mImageView) mImageView->setImage(host::cg::loadNamedImage(kNewsDefaultAvatar));
  pictures_.fetch(url, this, weak_from_this(), [this](const PictureInfo& info) {
    if (mImageView)
      mImageView->setImage(info.image ? info.image : host::cg::loadNamedImage(kNewsDefaultAvatar));
  });
}

void KORVA_NewsFeedSuperCell::setTitle(const std::string& text) {
  if (mNameLblView) mNameLblView->setText(text);
}

// --- achievement, score and gameplay rows ---

void KORVA_NewsFeedGameCell::initialize() {
  KORVA_NewsFeedSuperCell::initialize();
  if (mProfileBtnView) {
    mProfileBtnView->setTitle(KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR));
    mProfileBtnFrame = mProfileBtnView->frame();
  }
  // Has to come after the profile button's frame is saved, because setButtonState puts the button
  // back to that frame. State 2, launch, is the starting state.
  setButtonState(2);
}

// The states are 1 challenge, 2 launch, 3 launch that can only report an error, and 4 buy. The
// empty string for other states is the signal on which placeButtonsFor hides the game button.
std::string KORVA_NewsFeedGameCell::titleFor(int s) const {
  switch (s) {
    case 1:
      return KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR);
    case 2:
    case 3:
      return KORVA_Text(KorvaText::KORVA_NEWS_LAUNCH_STR);
    case 4:
      return KORVA_Text(kind_ == Kind::Achievement ? KorvaText::KORVA_FRIENDS_BUY_STR
                                                   : KorvaText::KORVA_NEWS_GET_IT_STR);
    default:
      return {};
  }
}

// This only ever hides the game button and moves the profile button. Undoing both is left to
// setButtonState, which does so before calling here.
void KORVA_NewsFeedGameCell::placeButtonsFor(int s) {
  if (!mGameBtnView) return;
  const std::string title = titleFor(s);
  if (!title.empty()) {
    mGameBtnView->setTitle(title);
    return;
  }
  // No game action: the profile button stands where the game button was.
  mGameBtnView->setHidden(true);
  if (mProfileBtnView) mProfileBtnView->setFrame(mGameBtnView->frame());
}

void KORVA_NewsFeedGameCell::setButtonState(int s) {
  state = s;
  // Clears what the previous state left behind. After a state without a game action the profile
  // button stands at x 164 with the game button hidden; changing to state 1 must bring it back to
  // 240 and show the game button again.
  if (mGameBtnView) mGameBtnView->setHidden(false);
  if (mProfileBtnView) mProfileBtnView->setFrame(mProfileBtnFrame);
  placeButtonsFor(s);
  // Score and gameplay rows react through their buttons only; an achievement row keeps whatever
  // selectable flag it had.
  if (kind_ != Kind::Achievement) mIsSelectable = false;
}

void KORVA_NewsFeedGameCell::viewWillAppear(bool) {
  if (kind_ == Kind::Achievement) {
    if (mProfileBtnView) mProfileBtnView->setTitle(KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR));
    placeButtonsFor(state);
    return;
  }
  // Score and gameplay: the fonts shrink when their titles would not fit.
  if (mGameBtnView) {
    // The challenge title is measured whatever the state, so the font does not depend on whether
    // the button says launch or challenge.
    const bool wide = measuredTitle(*mGameBtnView, KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR)) >
                      mGameBtnView->frame().width;
    mGameBtnView->setFontNamed("Arial", wide ? 11 : 12);
    if (state == 2) mGameBtnView->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_LAUNCH_STR));
    if (state == 1) mGameBtnView->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR));
  }
  if (mProfileBtnView) {
    const std::string profile = KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR);
    mProfileBtnView->setTitle(profile);
    mProfileBtnView->setFontNamed(
        "Arial", measuredTitle(*mProfileBtnView, profile) > mProfileBtnView->frame().width ? 10 : 12);
  }
}

void KORVA_NewsFeedGameCell::gameButtonPressed() {
  if (!mDelegate) return;
  KORVA_CellDelegate& d = *mDelegate;
  const host::uikit::IndexPath p = mIndexPath;
  // The state picks the kind of action and kind_ picks the callback for this type of row. State 3
  // goes straight to the error popup without trying a launch, and buying passes the row number
  // alone, without the section.
  switch (state) {
    case 1:
      kind_ == Kind::Achievement ? d.newsFeedAchievementChallenge(p)
      : kind_ == Kind::Score     ? d.newsFeedScoreChallenge(p)
                                 : d.newsFeedGameplayChallenge(p);
      return;
    case 2:
      kind_ == Kind::Achievement ? d.newsFeedAchievementLaunch(p)
      : kind_ == Kind::Score     ? d.newsFeedScoreLaunch(p)
                                 : d.newsFeedGameplayLaunch(p);
      return;
    case 3:
      d.showLaunchErrorPopup(p);
      return;
    case 4:
      d.buyAction(p.row);
      return;
    default:
      // A hidden button takes no tap; this is the table's "other" column.
      if (kind_ == Kind::Achievement)
        d.buyAction(p.row);
      else if (kind_ == Kind::Score)
        d.newsFeedScoreChallenge(p);
      else
        d.newsFeedGameplayChallenge(p);
  }
}

void KORVA_NewsFeedGameCell::profileButtonPressed() {
  if (!mDelegate) return;
  if (kind_ == Kind::Achievement)
    mDelegate->newsFeedAchievementProfile(mIndexPath);
  else if (kind_ == Kind::Score)
    mDelegate->newsFeedScoreProfile(mIndexPath);
  else
    mDelegate->newsFeedGameplayProfile(mIndexPath);
}

// Lays name, separator and description out on one line, each starting where the one before ends.
// With the frames from gameRow and a name 100 wide, the name ends at 164, the separator runs from
// 167 to 175, and the description takes 175 to 294, a width of 119.
void KORVA_NewsFeedGameCell::setTitle(const std::string& text) {
  if (!mDescriptionLblView) return;
  // Taken from the recorded frame, not the current one, so the right edge stays put however often
  // the title changes.
  const double nibRight = mOriginalDescriptionRect.x + mOriginalDescriptionRect.width;
  Rect d = mDescriptionLblView->frame();
  // Without a name label the text is not shown: the description starts at x 0 and the separator is
  // hidden.
  if (!mNameLblView) {
    d.x = 0;
    d.width = nibRight - mOriginalNameRect.x;
    mDescriptionLblView->setFrame(d);
    if (mSeparator) mSeparator->setHidden(true);
    return;
  }
  mNameLblView->setHidden(false);
  mNameLblView->setText(text);
  Rect n = mNameLblView->frame();
  n.width = host::uikit::measureText(text, mNameLblView->style(), {0, 0}).width;
  mNameLblView->setFrame(n);
  double start = n.x + n.width;
  if (mSeparator) {
    mSeparator->setHidden(false);
    Rect s = mSeparator->frame();
    s.x = n.x + n.width + 3;
    mSeparator->setFrame(s);
    start = s.x + s.width;
  }
  d.x = start;
  d.width = nibRight - start;
  mDescriptionLblView->setFrame(d);
}

// --- info, news and promotion rows ---

void KORVA_NewsFeedInfoCell::initialize() {
  KORVA_NewsFeedSuperCell::initialize();
  // setDescText resizes this label, so a second initialize must not take the fitted frame for the
  // original one.
  if (mOnce || !mDescriptionLblView) return;
  mOnce = true;
  mOriginalLabelRect = mDescriptionLblView->frame();
}

void KORVA_NewsFeedInfoCell::setDescText(const std::string& text) {
  if (!mDescriptionLblView) return;
  const host::uikit::Size fit = host::uikit::measureText(
      text, mDescriptionLblView->style(), {mOriginalLabelRect.width, mOriginalLabelRect.height});
  Rect f = mDescriptionLblView->frame();
  f.width = mOriginalLabelRect.width;
  f.height = fit.height;
  mDescriptionLblView->setFrame(f);
  mDescriptionLblView->setText(text);
}

void KORVA_NewsFeedNewsCell::initialize() {
  KORVA_NewsFeedSuperCell::initialize();
  // Titles the button right away, so it has its text before the row is first about to appear.
  viewWillAppear(false);
}

void KORVA_NewsFeedNewsCell::viewWillAppear(bool) {
  if (mGoToBtnView) mGoToBtnView->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_GO_TO_STR));
}

void KORVA_NewsFeedNewsCell::goToPressed() {
  if (mDelegate) mDelegate->newsFeedNewsGoTo(mIndexPath);
}

void KORVA_NewsFeedPromotionCell::initialize() {
  KORVA_NewsFeedSuperCell::initialize();
  setButtonState(0);
}

// State 0 offers the item, 1 launches it and 2 hides the button. The row itself is not selectable
// in any state, which leaves the button as the way to act on it.
void KORVA_NewsFeedPromotionCell::setButtonState(int s) {
  state = s;
  mIsSelectable = false;
  if (!mGetItLaunchBtnView) return;
  mGetItLaunchBtnView->setHidden(s == 2);
  if (s == 2) return;
  mGetItLaunchBtnView->setTitle(
      KORVA_Text(s == 0 ? KorvaText::KORVA_NEWS_GET_IT_STR : KorvaText::KORVA_NEWS_LAUNCH_STR));
}

void KORVA_NewsFeedPromotionCell::getItLaunchPressed() {
  if (!mDelegate) return;
  if (state == 1)
    mDelegate->newsFeedPromotionLaunch(mIndexPath);
  else
    mDelegate->newsFeedPromotionGetIt(mIndexPath);
}

// --- compact row ---

void KORVA_NewsFeedCell::viewWillAppear(bool) {
  if (mGetItBtnView) mGetItBtnView->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR));
}

// The arrow and the get-it button overlap at the row's right end, 296 to 308 against 240 to 310,
// so this method and showGetIt each hide the other's view. The row can be selected only while the
// arrow shows.
void KORVA_NewsFeedCell::setMoreButton(bool more) {
  if (mMoreImgView) mMoreImgView->setHidden(!more);
  if (mGetItBtnView) mGetItBtnView->setHidden(true);
  mIsSelectable = more;
}

void KORVA_NewsFeedCell::showGetIt() {
  if (mMoreImgView) mMoreImgView->setHidden(true);
  if (mGetItBtnView) {
    mGetItBtnView->setHidden(false);
    mGetItBtnView->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR));
  }
  mIsSelectable = false;
}

// --- view factories (rows 320 x 66) ---

namespace {

// Makes the views the rows have in common, all placed in the cell's content view. The caller gives
// the description's frame, since the space beside it differs by row. Without a date mDateView is
// left unset, which is why initialize tests it before reading its frame.
template <class Cell>
std::shared_ptr<Cell> newsRow(Rect description, bool withDate = true) {
  auto cell = std::make_shared<Cell>();
  cell->setFrame({0, 0, 320, 66});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFFFFFFF);
  cell->mImageView = add(content, image({10, 10, 46, 46}, kNewsDefaultAvatar));
  cell->mNameLblView = add(content, label({64, 6, 200, 18}, "Helvetica-Bold", 13, kNewsName));
  cell->mDescriptionLblView = add(content, label(description, "Arial", 12, kNewsGrey));
  if (withDate) cell->mDateView = add(content, label({64, 50, 150, 14}, "Arial", 10, kNewsGrey));
  cell->mCloseBtnView = add(content, button({298, 4, 16, 16}, "Helvetica-Bold", 12, 0xFF8A949E));
  cell->mCloseBtnView->setTitle("x");
  cell->mAlternateBtnView = add(content, button({270, 4, 24, 16}, "Arial", 10, 0xFF8A949E));
  // The cell owns its buttons and they own their actions, so a shared pointer captured here would
  // keep the cell alive for good. The weak one also turns a tap after the cell is gone into
  // nothing.
  std::weak_ptr<Cell> weak = cell;
  cell->mCloseBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->closePressed();
  });
  cell->mAlternateBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->alternatePressed();
  });
  return cell;
}

// Splits the first line into name, separator and description. The frames follow the spacing
// setTitle uses: the name ends at 174, the separator starts 3 points on at 177 and ends at 185,
// and the description runs from there to 294, the same right edge as the 64 + 230 passed to
// newsRow.
template <class Cell>
host::uikit::NibViews gameRow() {
  auto cell = newsRow<Cell>({64, 6, 230, 18});
  auto content = cell->contentView();
  cell->mNameLblView->setFrame({64, 6, 110, 18});
  cell->mSeparator = add(content, label({177, 6, 8, 18}, "Arial", 12, kNewsGrey));
  cell->mSeparator->setText("-");
  cell->mDescriptionLblView->setFrame({185, 6, 109, 18});
  cell->mGameBtnView =
      add(content, button({164, 30, 70, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  cell->mProfileBtnView =
      add(content, button({240, 30, 70, 26}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
  std::weak_ptr<Cell> weak = cell;
  cell->mGameBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->gameButtonPressed();
  });
  cell->mProfileBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->profileButtonPressed();
  });
  return {cell};
}

}  // namespace

// Has to run before a row is loaded by one of these names. A factory makes a new row with its own
// views on each call, and sets no state or delegate; that is left to initialize and the table's
// owner.
void KORVA_RegisterNewsFeedNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  host::uikit::registerNib("KORVA_NewsFeedSuperCell", [](ViewController*) -> NibViews {
    return {newsRow<KORVA_NewsFeedSuperCell>({64, 24, 230, 22})};
  });
  host::uikit::registerNib("KORVA_NewsFeedAchievementCell",
                           [](ViewController*) { return gameRow<KORVA_NewsFeedAchievementCell>(); });
  host::uikit::registerNib("KORVA_NewsFeedScoreCell",
                           [](ViewController*) { return gameRow<KORVA_NewsFeedScoreCell>(); });
  host::uikit::registerNib("KORVA_NewsFeedGameplayCell",
                           [](ViewController*) { return gameRow<KORVA_NewsFeedGameplayCell>(); });
  host::uikit::registerNib("KORVA_NewsFeedInfoCell", [](ViewController*) -> NibViews {
    // The 32-point height and two wrapped lines belong together: this frame becomes the box within
    // which setDescText fits its text.
    auto cell = newsRow<KORVA_NewsFeedInfoCell>({64, 19, 230, 32});
    cell->mDescriptionLblView->setNumberOfLines(2);
    cell->mDescriptionLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    return {cell};
  });
  host::uikit::registerNib("KORVA_NewsFeedNewsCell", [](ViewController*) -> NibViews {
    // The description is 166 wide here, so it ends at 230 and leaves 10 points before the button
    // at 240.
    auto cell = newsRow<KORVA_NewsFeedNewsCell>({64, 23, 166, 24});
    cell->mGoToBtnView =
        add(cell->contentView(), button({240, 30, 70, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    std::weak_ptr<KORVA_NewsFeedNewsCell> weak = cell;
    cell->mGoToBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->goToPressed();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_NewsFeedPromotionCell", [](ViewController*) -> NibViews {
    auto cell = newsRow<KORVA_NewsFeedPromotionCell>({64, 23, 166, 24}, false);
    cell->mGetItLaunchBtnView =
        add(cell->contentView(), button({240, 30, 70, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    std::weak_ptr<KORVA_NewsFeedPromotionCell> weak = cell;
    cell->mGetItLaunchBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->getItLaunchPressed();
    });
    return {cell};
  });
  // Built without newsRow, as this row has its own set of views: a selection background, a time
  // line and a more arrow, but no close or alternate button.
  host::uikit::registerNib("KORVA_NewsFeedCell", [](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_NewsFeedCell>();
    cell->setFrame({0, 0, 320, 66});
    auto content = cell->contentView();
    cell->mSelBGImgView = add(content, image({0, 0, 320, 66}, {}, "cell_selected_bg.png"));
    cell->mIconImgView = add(content, image({10, 10, 46, 46}, kNewsDefaultAvatar));
    cell->mNameLblView = add(content, label({64, 6, 220, 18}, "Helvetica-Bold", 13, kNewsName));
    cell->mDescLblView = add(content, label({64, 24, 220, 24}, "Arial", 11, kNewsGrey));
    cell->mDescLblView->setNumberOfLines(0);
    cell->mDescLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    cell->mTimeLblView = add(content, label({64, 48, 220, 14}, "Arial", 10, kNewsGrey));
    cell->mMoreImgView = add(content, image({296, 25, 12, 16}, "cell_more_arrow.png"));
    cell->mGetItBtnView =
        add(content, button({240, 20, 70, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    // The button would cover the arrow, so it stays hidden until showGetIt swaps the two.
    cell->mGetItBtnView->setHidden(true);
    std::weak_ptr<KORVA_NewsFeedCell> weak = cell;
    cell->mGetItBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->getItPressed();
    });
    return {cell};
  });
}
