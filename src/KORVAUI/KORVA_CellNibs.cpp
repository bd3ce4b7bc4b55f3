// The view factories of the overlay's user rows, search-result row, challenge row and
// friend-list section header. Rows are 320 points wide.
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_FriendAddInviteCell.h"
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::NibViews;
using host::uikit::ViewController;

namespace {

// These two colours serve the labels of the rows below; the button titles bring their own.
constexpr uint32_t kNameColour = 0xFF1F2A36, kGrey = 0xFF6B7682;

// Builds the parts that the friend row and the friend-request row share, so Cell must have the
// view members of KORVA_CommonUserCell. A caller may still adjust the returned row, as the friend
// row does.
template <class Cell>
std::shared_ptr<Cell> userRow(const char* reuse) {
  auto cell = std::make_shared<Cell>(reuse);
  cell->setFrame({0, 0, 320, 60});
  auto content = cell->contentView();
  // The empty second argument leaves an unselected row without a background picture; highlightCell
  // switches this view to the selected one.
  cell->mSelBGImgView = add(content, image({0, 0, 320, 60}, {}, "cell_selected_bg.png"));
  cell->mIconImgView = add(content, image({10, 10, 40, 40}, "default_avatar_40x40.png"));
  cell->mNameLblView = add(content, label({60, 7, 220, 18}, "Helvetica-Bold", 14, kNameColour));
  cell->mDescLblView = add(content, label({60, 25, 220, 30}, "Arial", 11, kGrey));
  // Zero means no limit on the number of lines, so a long text can wrap and setDesc can fit the
  // label's height to it.
  cell->mDescLblView->setNumberOfLines(0);
  cell->mDescLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  // The time starts at the same corner as the description but is aligned right, so it ends at x
  // 280, 16 points before the arrow at 296.
  cell->mTimeLblView = add(content, label({60, 25, 220, 14}, "Arial", 10, kGrey, TextAlignment::Right));
  cell->mMoreImgView = add(content, image({296, 22, 12, 16}, "cell_more_arrow.png"));
  return cell;
}

// The two-button rows: the buttons call the cell's own actions.
template <class Cell>
void twoButtons(const std::shared_ptr<Cell>& cell) {
  auto content = cell->contentView();
  cell->mIconImgView = add(content, image({10, 10, 40, 40}, "default_avatar_40x40.png"));
  // The message follows the name on its line (setUserName keeps the gap).
  cell->mNameLblView = add(content, label({60, 6, 120, 18}, "Helvetica-Bold", 14, kNameColour));
  cell->mMessageLblView = add(content, label({186, 8, 124, 16}, "Arial", 11, kGrey));
  cell->mFirstBtnView = add(content, button({60, 44, 90, 24}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  cell->mSecondBtnView = add(content, button({160, 44, 90, 24}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
  // The cell owns the buttons and a button owns its action, so a strong pointer in the action
  // would form a cycle and keep the cell alive for good.
  std::weak_ptr<Cell> weak = cell;
  cell->mFirstBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->firstBtnPressed();
  });
  cell->mSecondBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->secondBtnPressed();
  });
}

NibViews challengeNib(ViewController*) {
  auto cell = std::make_shared<KORVA_FriendChallengeAcceptCell>("CellFriendChallengeCell");
  // This row is higher than the 60-point ones because its buttons run from y 44 to 68.
  cell->setFrame({0, 0, 320, 74});
  twoButtons(cell);
  return {cell};
}

NibViews addInviteNib(ViewController*) {
  auto cell = std::make_shared<KORVA_FriendAddInviteCell>("CellAddInviteFriend");
  cell->setFrame({0, 0, 320, 60});
  auto content = cell->contentView();
  cell->mIconImgView = add(content, image({10, 10, 40, 40}, "default_avatar_40x40.png"));
  cell->mUserNameLblView = add(content, label({60, 20, 160, 20}, "Helvetica-Bold", 14, kNameColour));
  cell->mMessageLblView = add(content, label({220, 20, 94, 20}, "Arial", 11, kGrey, TextAlignment::Right));
  // The two buttons share one frame, x 230 to 310, and the message label lies across it from 220
  // to 314. This factory hides none of the three.
  cell->mAddInviteBtnView = add(content, button({230, 16, 80, 28}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  cell->mPendingBtnView = add(content, button({230, 16, 80, 28}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
  // The pending button shows a state rather than offering a step: it is disabled, gets no action
  // and has its own title colour for that state.
  cell->mPendingBtnView->setEnabled(false);
  cell->mPendingBtnView->setTitleColor(0xFF555555, host::uikit::ControlState::Disabled);
  std::weak_ptr<KORVA_FriendAddInviteCell> weak = cell;
  cell->mAddInviteBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->addInviteBtnPressed();
  });
  return {cell};
}

NibViews sectionHeaderNib(ViewController*) {
  auto cell = std::make_shared<KORVA_FriendSectionHeaderCell>("CellFriendHeader");
  cell->setFrame({0, 0, 320, 32});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFE4E9EE);
  cell->mArrowImgView = add(content, image({8, 8, 16, 16}, "section_arrow.png"));
  cell->mTitleLblView = add(content, label({30, 6, 230, 20}, "Helvetica-Bold", 13, kNameColour));
  // The icon and the badge share one spot: 20 points wide at 288 and 24 points wide at 286 are
  // both centred on x 298, y 16.
  cell->mIconImgView = add(content, image({288, 6, 20, 20}));
  // The badge comes from a nib of its own, which must be registered by the time a header is built.
  auto counter = KORVA_CounterView::counterViewFromNib();
  counter->setFrame({286, 4, 24, 24});
  content->addSubview(counter);
  cell->mCounterView = counter;
  return {cell};
}

}  // namespace

// Has to run before the first of these rows is loaded. The factories run at load time, not here,
// and make a new cell on each run.
void KORVA_RegisterCellNibs() {
  host::uikit::registerNib("KORVA_FriendCell", [](ViewController*) -> NibViews {
    // A friend's second line is the time label alone: the screen gives it the last-login
    // label followed by the time, so the description, which holds the same label, stays
    // hidden and the time reads from the left under the name.
    auto cell = userRow<KORVA_FriendCell>("CellFriend");
    cell->mDescLblView->setHidden(true);
    cell->mTimeLblView->setFrame({60, 27, 220, 14});
    cell->mTimeLblView->setTextAlignment(TextAlignment::Left);
    return {cell};
  });
  host::uikit::registerNib("KORVA_FriendRequestCell", [](ViewController*) -> NibViews {
    return {userRow<KORVA_FriendRequestCell>("CellFriendRequest")};
  });
  host::uikit::registerNib("KORVA_FriendChallengeAcceptCell", challengeNib);
  host::uikit::registerNib("KORVA_FriendAddInviteCell", addInviteNib);
  host::uikit::registerNib("KORVA_FriendSectionHeaderCell", sectionHeaderNib);
}
