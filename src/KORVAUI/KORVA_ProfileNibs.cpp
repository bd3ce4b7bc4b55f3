// The view factories of the profile screens: the screen (title, back area, table), the
// info cards, the games row, the terms row, and the block and report pop-ups' panels.
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_ProfileFriendViewController.h"
#include "KORVAUI/KORVA_StringManager.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::NibViews;
using host::uikit::ViewController;

namespace {

constexpr uint32_t kInk = 0xFF333333, kLabelInk = 0xFF7A7A7A, kLinkInk = 0xFF1D5FA8;

// A transparent button over a link or area: the tap target of a label.
template <class Cell, class F>
void tapTarget(const std::shared_ptr<host::uikit::View>& parent, Rect frame, const std::shared_ptr<Cell>& cell, F f) {
  auto target = add(parent, std::make_shared<host::uikit::Button>(frame));
  // The cell owns its content view, which owns this button and so the action. A strong pointer in
  // the action would close that circle and the cell would never be freed; with the weak one, a tap
  // after the cell has gone does nothing.
  std::weak_ptr<Cell> weak = cell;
  target->setAction([weak, f] {
    if (auto c = weak.lock()) f(*c);
  });
}

// Draws the words only; the tap is taken by a tapTarget that the callers lay over the same frame,
// after the label so that it lies on top.
std::shared_ptr<UnderlinedLabel> link(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto l = add(parent, label<UnderlinedLabel>(frame, "Arial", 12, kLinkInk));
  return l;
}

// Avatar, name and the five entry views, as every card lays them out.
template <class Card>
std::shared_ptr<Card> card(const char* reuse, double height) {
  // The reuse name must equal the one used to dequeue this class, such as "CellProfileFriendInfo"
  // in the friend screen's infoCell; otherwise cells would be made anew rather than reused.
  auto cell = std::make_shared<Card>(reuse);
  cell->setFrame({0, 0, 320, height});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFFFFFFF);
  cell->mAvatarImg = add(content, image({12, 12, 60, 60}, "default_avatar.png"));
  cell->mAvatarImg->setContentMode(host::uikit::ContentMode::ScaleAspectFill);
  cell->mAvatarImg->setBorder(1, 0xFFCCCCCC);
  cell->mUserNameLbl = add(content, label({84, 10, 150, 22}, "Helvetica-Bold", 16, kInk));
  for (int i = 0; i < 5; ++i) {
    // Entry i starts at 36 + 16 * i, so the five fill 36 to 116. That fits the lowest card, 133
    // high, and ends above the links, which start at 122 at the earliest.
    auto entry = add(content, std::make_shared<KORVA_ProfileInfoEntryView>(Rect{84, 36.0 + 16 * i, 226, 16}));
    entry->mCategoryLbl = add(entry, label({0, 0, 80, 16}, "Helvetica-Bold", 11, kLabelInk));
    entry->mDataLbl = add(entry, label<KORVA_AutoSizeLabel>({82, 0, 144, 16}, "Arial", 11, kInk));
    entry->mDataLbl->initialFrame = entry->mDataLbl->frame();
    // Hidden until something fills and shows it, so unused entries leave no blank labels on the
    // card.
    entry->setHidden(true);
    cell->mEntries[i] = entry;
  }
  tapTarget(content, {12, 12, 60, 60}, cell, [](Card& c) { c.switchLayoutPressed(); });
  auto rule = add(content, std::make_shared<host::uikit::View>(Rect{0, height - 1, 320, 1}));
  rule->setBackgroundColor(0xFFDDDDDD);
  return cell;
}

template <class Card>
NibViews ownCard(const char* reuse, double height) {
  auto cell = card<Card>(reuse, height);
  auto content = cell->contentView();
  cell->mEditButton = add(content, button({240, 10, 70, 26}, "Helvetica-Bold", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  std::weak_ptr<Card> weak = cell;
  cell->mEditButton->setAction([weak] {
    if (auto c = weak.lock()) c->editPressed();
  });
  // The link's place is counted from the bottom: a 150 high card puts it at 124, a 165 high one at
  // 139, and both leave 8 points below it.
  cell->mLogoutBtn = link(content, {12, height - 26, 120, 18});
  tapTarget(content, {12, height - 26, 120, 18}, cell, [](Card& c) { c.logoutPressed(); });
  return {cell};
}

template <class Card>
NibViews friendExpandedCard(const char* reuse, double height, bool withRemove) {
  auto cell = card<Card>(reuse, height);
  auto content = cell->contentView();
  const double y = height - 28;
  // x moves past each link laid down, so a card without the remove link closes up to the left.
  // With it, remove starts at 12, block at 130 and report at 208; without it, block takes 12 and
  // report 90.
  double x = 12;
  // An ordinary if is compiled for both card classes, so each must have mRemoveBtn and
  // removePressed, even the one that is built without the link.
  if (withRemove) {
    cell->mRemoveBtn = link(content, {x, y, 110, 18});
    tapTarget(content, {x, y, 110, 18}, cell, [](Card& c) { c.removePressed(); });
    x += 118;
  }
  cell->mBlockBtn = link(content, {x, y, 70, 18});
  tapTarget(content, {x, y, 70, 18}, cell, [](Card& c) { c.blockPressed(); });
  x += 78;
  cell->mReportBtn = link(content, {x, y, 80, 18});
  tapTarget(content, {x, y, 80, 18}, cell, [](Card& c) { c.reportPressed(); });
  return {cell};
}

NibViews gamesCell(ViewController*) {
  auto cell = std::make_shared<KORVA_ProfileGamesCell>("CellProfileGames");
  cell->setFrame({0, 0, 320, 139});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFF7F7F7);
  cell->mTitleLbl = add(content, label({22, 7, 220, 20}, "Helvetica-Bold", 14, kInk));
  cell->mCounter = KORVA_CounterView::counterViewFromNib();
  // The counter comes from a nib of its own and may be absent, so mCounter can be null on a
  // finished cell.
  if (cell->mCounter) {
    cell->mCounter->setFrame({270, 5, 24, 24});
    content->addSubview(cell->mCounter);
  }
  cell->mActivityIndicatorView = add(content, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{160, 80}));
  return {cell};
}

NibViews termsCell(ViewController*) {
  auto cell = std::make_shared<KORVA_ProfileTermsAndPolicyCell>("CellProfileTermsAndPolicy");
  cell->setFrame({0, 0, 320, 80});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFF4F4F4);
  using Cell = KORVA_ProfileTermsAndPolicyCell;
  // Three links at steps of 23 points, at 8, 31 and 54; the last ends at 72 of the row's 80. The
  // tap targets below repeat these frames and have to be moved along with them.
  cell->mTermsBtn = add(content, label<UnderlinedLabel>({20, 8, 280, 18}, "Arial", 12, kInk, TextAlignment::Center));
  cell->mPrivacyBtn = add(content, label<UnderlinedLabel>({20, 31, 280, 18}, "Arial", 12, kInk, TextAlignment::Center));
  cell->mAboutBtn = add(content, label<UnderlinedLabel>({20, 54, 280, 18}, "Arial", 12, kInk, TextAlignment::Center));
  // Highlighted, as in a touched row, the links show white.
  for (const auto& link : {cell->mTermsBtn, cell->mPrivacyBtn, cell->mAboutBtn}) link->setHighlightedTextColor(0xFFFFFFFF);
  tapTarget(content, {20, 8, 280, 18}, cell, [](Cell& c) { c.termsOfUseAction(); });
  tapTarget(content, {20, 31, 280, 18}, cell, [](Cell& c) { c.privacyPolicyAction(); });
  tapTarget(content, {20, 54, 280, 18}, cell, [](Cell& c) { c.aboutAction(); });
  return {cell};
}

NibViews screenNib(ViewController* owner) {
  // The top 22 points lie under the navigation bar's foot and stay clear: where the root
  // puts the screen over the bar (overlay mode 2) the bar's title shows through. The
  // screen's colour runs below them as far as the screen is made tall (it clips).
  auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 409});
  view->setName("ProfileScreen");
  view->setClipsToBounds(true);
  add(view, std::make_shared<host::uikit::View>(Rect{0, 22, 320, 2048}))->setBackgroundColor(0xFFF2F4F7);
  // The header covers 22 to 51 and the table starts exactly there, running down to 390; a taller
  // header needs the table's top moved as well.
  auto header = add(view, std::make_shared<host::uikit::View>(Rect{0, 22, 320, 29}));
  header->setBackgroundColor(0xFFE4E8EE);
  auto title = add(view, label({12, 25, 200, 22}, "Helvetica-Bold", 15, kInk));
  auto back = add(view, std::make_shared<host::uikit::View>(Rect{246, 24, 66, 25}));
  back->setHidden(true);
  auto backTarget = add(back, std::make_shared<host::uikit::Button>(Rect{0, 0, 66, 25}));
  auto table = add(view, std::make_shared<host::uikit::TableView>(Rect{0, 51, 320, 339}));
  table->setBackgroundColor(0xFFFFFFFF);
  // The cards draw their own dividing line along the bottom edge, so the table adds none.
  table->separatorStyle = host::uikit::TableViewCellSeparatorStyle::None;
  // The cast accepts derived screens such as the friend's. Another owner, or null, still gets the
  // view back, but without outlets or back actions.
  if (auto* c = dynamic_cast<KORVA_ProfileViewController*>(owner)) {
    c->setView(view);
    c->mPageTitle = title;
    c->mBackView = back;
    c->mMainTableView = table;
    backTarget->setTouchDownAction(ownerAction(c, [](KORVA_ProfileViewController& s) { s.backTouchDown(); }));
    backTarget->setAction(ownerAction(c, [](KORVA_ProfileViewController& s) { s.backPressed(); }));
  }
  return {view};
}

}  // namespace

// Ties class names to the factories above. It has to run before one of these screens or cells is
// first loaded from its nib.
void KORVA_RegisterProfileNibs() {
  host::uikit::registerNib("KORVA_ProfileViewController", screenNib);
  host::uikit::registerNib("KORVA_ProfileInfoCell", [](ViewController*) {
    return ownCard<KORVA_ProfileInfoCell>("CellProfileInfo", 150);
  });
  host::uikit::registerNib("KORVA_ProfileInfoExpandedCell", [](ViewController*) {
    return ownCard<KORVA_ProfileInfoExpandedCell>("CellProfileInfoExpanded", 165);
  });
  // The return type is spelled out because a lambda cannot deduce NibViews from a braced list.
  host::uikit::registerNib("KORVA_ProfileFriendInfoCell", [](ViewController*) -> NibViews {
    return {card<KORVA_ProfileFriendInfoCell>("CellProfileFriendInfo", 133)};
  });
  host::uikit::registerNib("KORVA_ProfileFriendInfoExpandedCell", [](ViewController*) {
    return friendExpandedCard<KORVA_ProfileFriendInfoExpandedCell>("CellProfileFriendInfoExpanded", 184, true);
  });
  host::uikit::registerNib("KORVA_ProfileNotFriendInfoExpandedCell", [](ViewController*) {
    return friendExpandedCard<KORVA_ProfileNotFriendInfoExpandedCell>("CellProfileNotFriendInfoExpanded", 150, false);
  });
  host::uikit::registerNib("KORVA_ProfileGamesCell", gamesCell);
  host::uikit::registerNib("KORVA_ProfileTermsAndPolicyCell", termsCell);
}
