/*
 * Runs a two-tab table screen with a pull-to-refresh header and a load-more test, and builds its
 * views in code. A drag arms the refresh check, scrolling switches the header's text, and letting
 * go far enough down starts the subclass's reload. mReloadingTable is set while a refresh or a
 * load-more runs and makes the drag and scroll handlers return early. The subclass ends the work
 * through one of the synching or data-source calls, which clear the flag and put the header away.
 * When scrolling has been still for a moment, the position is tested for loading the next page.
 */
#include "KORVAUI/KORVA_TabsAndTableViewController.h"

#include <cmath>

#include "App/HandleLaunchURL.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"

using namespace korvanib;
using host::uikit::EdgeInsets;
using host::uikit::Rect;

namespace {

constexpr uint32_t kStatusColour = 0xFF4A5560;
// Indexed by the status, so the order has to stay 0 release, 1 pull, 2 loading; kLoadMoreTexts
// follows the same order.
constexpr int kHeaderTexts[3] = {KorvaText::KORVA_NEWS_RELEASE_TO_UPDATE_STR,
                                 KorvaText::KORVA_NEWS_PULLDOWN_TO_UPDATE_STR,
                                 KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR};
constexpr int kLoadMoreTexts[3] = {KorvaText::KORVA_NEWS_RELEASE_TO_LOAD_MORE_STR,
                                   KorvaText::KORVA_NEWS_PULLUP_TO_LOAD_MORE_STR,
                                   KorvaText::KORVA_NEWS_LOADING_MORE_STR};
constexpr double kShowHeaderSeconds = 0.2, kHideHeaderSeconds = 0.3, kScrollSettleSeconds = 0.3;

// A tab's title in the nib's bold font, a point smaller at a time (down to 10 points) while
// it does not fit the tab between its content insets with a few points clear of the edges.
void fitTabTitle(host::uikit::Button& tab, const std::string& title) {
  constexpr double kLargest = 13, kSmallest = 10, kClear = 4;
  const EdgeInsets in = tab.contentEdgeInsets();
  // A 110-point tab without side insets leaves 110 - 2 * 4 = 102 points for the title.
  const double room = tab.frame().width - in.left - in.right - 2 * kClear;
  double size = kLargest;
  for (; size > kSmallest; size -= 1) {
    // The font is set before measuring because titleStyle supplies the font that measureText uses.
    tab.setFontNamed("Helvetica-Bold", size);
    if (host::uikit::measureText(title, tab.titleStyle(), {}).width <= room) break;
  }
  // When 13, 12 and 11 points are all too wide, the loop ends at 10 without having applied it, so
  // the font is set once more here. A title still too wide at 10 is used as it is.
  tab.setFontNamed("Helvetica-Bold", size);
  tab.setTitle(title);
}

}  // namespace

// --- header and load-more row ---

void KORVA_LoadingStatusLine::setStatus(int status) {
  // The text is looked up again on each call, even for an unchanged status, so repeating the
  // current status also picks up a changed language.
  mCurrentStatus = status;
  if (status >= 0 && status <= 2 && mStatusLblView) mStatusLblView->setText(KORVA_Text(texts_[status]));
}

void KORVA_LoadingStatusLine::toggleActivityView(bool on) {
  if (mActivityView) {
    if (on)
      mActivityView->startAnimating();
    else
      mActivityView->stopAnimating();
  }
  // Switching off leaves the status at 2; hideUpdateHeaderView sets 1 itself.
  if (on) setStatus(2);
}

void KORVA_LoadingStatusLine::takeRootTextColour(host::uikit::Label* label) const {
  KORVAUIMainViewController* root = GetKorvaUIMainViewController();
  if (!label || !root) return;
  if (auto colour = root->getCustomTextColor()) label->setTextColor(*colour);
}

KORVA_UpdateTableHeaderView::KORVA_UpdateTableHeaderView(Rect frame)
    : View(frame), KORVA_LoadingStatusLine(kHeaderTexts) {}

void KORVA_UpdateTableHeaderView::initialize() {
  const Rect f = frame();
  // The 60-point header from the nib ends up at y -60, just above the first row, so it scrolls
  // with the table and comes into view on a pull. Only the size is taken from the old frame, so a
  // repeated call gives the same place.
  setFrame({0, -f.height, f.width, f.height});
  setStatus(1);
  takeRootTextColour(mStatusLblView.get());
  takeRootTextColour(mLastUpdateTimeLblView.get());
}

void KORVA_UpdateTableHeaderView::setMLastUpdateDate(std::optional<int64_t> wallMs) {
  mLastUpdateDate = wallMs;
  if (mLastUpdateTimeLblView) {
    std::string text;
    if (wallMs) {
      const std::string when =
          host::formatDateStyle(*wallMs, host::DateStyle::Short, host::DateStyle::Short, host::localeIdentifier());
      // A missing text gives nullopt, which is shown as an empty line.
      text = KORVA_StringManager::getSharedInstance()
                 .getStringWithKeyAndData(KorvaText::KORVA_NEWS_LAST_UPDATE_STR, "%TIME%", when)
                 .value_or("");
    } else {
      text = KORVA_Text(KorvaText::KORVA_NEWS_LASTUPDATE_NEVER_STR);
    }
    mLastUpdateTimeLblView->setText(std::move(text));
  }
  setStatus(mCurrentStatus);
}

KORVA_LoadMoreView::KORVA_LoadMoreView(std::string reuseIdentifier)
    : TableViewCell(host::uikit::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      KORVA_LoadingStatusLine(kLoadMoreTexts) {}

void KORVA_LoadMoreView::initialize() {
  setFrame({0, 0, frame().width, kHeight});
  setStatus(1);
  takeRootTextColour(mStatusLblView.get());
}

void KORVA_LoadMoreView::setY(double y) { setFrame({0, y, frame().width, kHeight}); }

// --- the tabs ---

KORVA_TabsAndTableViewController::~KORVA_TabsAndTableViewController() {
  // Drops the delayed load-more test that scrollViewDidScroll registered under this object's
  // address.
  host::uikit::cancelPreviousPerformRequests(this);
  if (mUpdateHeaderView && mUpdateHeaderView->mActivityView) mUpdateHeaderView->mActivityView->stopAnimating();
}

void KORVA_TabsAndTableViewController::setTabTitles() {
  if (mLeftTabBtnView) fitTabTitle(*mLeftTabBtnView, getLeftTabName());
  if (mRightTabBtnView) fitTabTitle(*mRightTabBtnView, getRightTabName());
}

void KORVA_TabsAndTableViewController::viewDidLoad() {
  KORVAUIViewController::viewDidLoad();
  setTabTitles();
  if (mMainTableView) {
    // The screen must already be owned by a shared_ptr here, or shared_from_this throws. The
    // pointers built from it share that ownership while pointing at the screen's data source and
    // delegate parts.
    auto self = shared_from_this();
    mMainTableView->setDataSource(std::shared_ptr<host::uikit::TableViewDataSource>(self, this));
    mMainTableView->setDelegate(std::shared_ptr<host::uikit::TableViewDelegate>(self, this));
    // A short list can be pulled down too.
    mMainTableView->alwaysBounceVertical = true;
  }
  mUpdateHeaderView =
      host::uikit::firstNibObject<KORVA_UpdateTableHeaderView>(KORVA_LoadNib("KORVA_UpdateTableHeaderView", this));
  if (mUpdateHeaderView) {
    // Placed above the content before it joins the table, so it does not cover the first rows.
    mUpdateHeaderView->initialize();
    if (mMainTableView) mMainTableView->addSubview(mUpdateHeaderView);
  }
}

void KORVA_TabsAndTableViewController::viewWillAppear(bool) {
  // Sets the font size first, because rightTabNameWiderThan below measures in the title's current
  // font.
  setTabTitles();
  if (mRightTabBtnView)
    mRightTabBtnView->setContentEdgeInsets(rightTabNameWiderThan(0.9) ? EdgeInsets{2, 1, -2, 0}
                                                                      : EdgeInsets{2, 0, -2, 0});
  // The insets just set change the room for the title, so it is fitted a second time. They also
  // replace those chosen by setRightTabNumber.
  if (mRightTabBtnView) fitTabTitle(*mRightTabBtnView, getRightTabName());
  if (!mMainTableView) return;
  // Cells of other classes, such as KORVA_LoadMoreView, are skipped by the cast.
  for (const auto& cell : mMainTableView->visibleCells())
    if (auto* own = dynamic_cast<KORVA_TableViewCell*>(cell.get())) own->viewWillAppear(false);
}

bool KORVA_TabsAndTableViewController::rightTabNameWiderThan(double shareOfLineHeight) {
  if (!mRightTabBtnView) return false;
  // The title label: one line of the title's font high per allowed line, as wide as the
  // button.
  const host::cg::TextStyle& style = mRightTabBtnView->titleStyle();
  // Measured without a box, a single letter gives the height of one line.
  const double lineHeight = host::uikit::measureText("X", style, {}).height;
  // A line count of 0 would make the measuring box zero points high, so at least one line is
  // allowed.
  const int lines = std::max(1, style.numberOfLines);
  const double width =
      host::uikit::measureText(getRightTabName(), style, {mRightTabBtnView->frame().width, lineHeight * lines})
          .width;
  // The limit is a share of the line's height, not of the tab's width: with a 15-point line and a
  // share of 0.8, names wider than 12 points pass.
  return width > shareOfLineHeight * lineHeight;
}

void KORVA_TabsAndTableViewController::leftTabPressed() {
  // Resets the header and the inset but not mReloadingTable, so a refresh in progress still has to
  // be ended by its own finishing call.
  hideUpdateHeaderView();
  showTab(mLeftTabBtnView, true);
  showTab(mRightTabBtnView, false);
}

void KORVA_TabsAndTableViewController::rightTabPressed() {
  hideUpdateHeaderView();
  showTab(mRightTabBtnView, true);
  showTab(mLeftTabBtnView, false);
}

void KORVA_TabsAndTableViewController::setEditBackTabState(int state) {
  mEditBackTabState = state;
  if (!mEditBackTabBtnView) return;
  if (state == 1 || state == 2) {
    mEditBackTabBtnView->setTitle(
        KORVA_Text(state == 1 ? KorvaText::KORVA_NEWS_EDIT_STR : KorvaText::KORVA_FRIENDS_BACK_STR));
    mEditBackTabBtnView->setEnabled(true);
    mEditBackTabBtnView->setHidden(false);
  } else {
    // The disabled tab is not drawn in this layout; its title stays for the next state.
    mEditBackTabBtnView->setEnabled(false);
    mEditBackTabBtnView->setHidden(true);
  }
}

void KORVA_TabsAndTableViewController::setRightTabNumber(int number) {
  if (mRightCounter) mRightCounter->setLblValue(number);
  // The name is measured only when there is a badge to show. The wider inset narrows the room that
  // fitTabTitle finds, so the title is fitted again afterwards.
  if (mRightTabBtnView)
    mRightTabBtnView->setContentEdgeInsets(number >= 1 && rightTabNameWiderThan(0.8) ? EdgeInsets{2, 0, -2, 8}
                                                                                     : EdgeInsets{2, 0, -2, 0});
  if (mRightTabBtnView) fitTabTitle(*mRightTabBtnView, getRightTabName());
}

// --- the refresh ---

void KORVA_TabsAndTableViewController::synchingDone() {
  // Stamped before the header is hidden; this path passes false on, so the table is not scrolled
  // to the top.
  if (mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::nowWallMs());
  dataSourceDidFinishLoadingNewData();
}

void KORVA_TabsAndTableViewController::synchingDoneIsUpdateFeeds(bool isUpdateFeeds) {
  if (isUpdateFeeds && mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::nowWallMs());
  dataSourceDidFinishLoadingNewDataUpdateFeeds(isUpdateFeeds);
}

void KORVA_TabsAndTableViewController::dataSourceDidFinishLoadingNewDataUpdateFeeds(bool updateFeeds) {
  // Lets the drag and scroll handlers work again, after a load-more as well as after a refresh.
  mReloadingTable = false;
  host::uikit::animateWithDuration(kHideHeaderSeconds, [this] { hideUpdateHeaderView(); });
  // mScrollView is recorded by scrollViewDidEndDragging; with no pull recorded the table keeps its
  // position.
  if (updateFeeds && mScrollView) scrollTableToTop();
}

void KORVA_TabsAndTableViewController::showReloadAnimationAnimated(bool animated, bool) {
  // Set before the inset changes, so scroll callbacks caused by the move are ignored.
  mReloadingTable = true;
  // Also sets the status to 2, which shows the loading text.
  if (mUpdateHeaderView) mUpdateHeaderView->toggleActivityView(true);
  auto keepHeaderInView = [this] {
    if (!mMainTableView) return;
    // Reads the current inset and changes only its top, so the other sides keep their values. The
    // 60 points match the header's height in the nib, which keeps it in full view.
    EdgeInsets inset = mMainTableView->contentInset();
    inset.top = kRefreshingInset;
    mMainTableView->setContentInset(inset);
  };
  if (animated)
    host::uikit::animateWithDuration(kShowHeaderSeconds, keepHeaderInView);
  else
    keepHeaderInView();
}

void KORVA_TabsAndTableViewController::hideUpdateHeaderView() {
  if (mMainTableView) {
    EdgeInsets inset = mMainTableView->contentInset();
    inset.top = kRestingInset;
    mMainTableView->setContentInset(inset);
  }
  if (!mUpdateHeaderView) return;
  // Switching the spinner off does not touch the status, so the pull-down text set here stays.
  mUpdateHeaderView->setStatus(1);
  mUpdateHeaderView->toggleActivityView(false);
}

// --- scrolling ---

KORVA_TabsAndTableViewController* KORVA_TabsAndTableViewController::tableSource() const {
  if (!mMainTableView) return nullptr;
  // Null when the table has been given a data source that is not a tabbed screen; refresh and
  // load-more then do not start.
  return dynamic_cast<KORVA_TabsAndTableViewController*>(mMainTableView->dataSource().get());
}

void KORVA_TabsAndTableViewController::scrollViewWillBeginDragging(host::uikit::ScrollView&) {
  // Armed per drag and cleared when the finger lifts, so the table's bounce back does not change
  // the header's text.
  if (!mReloadingTable) mCheckForRefresh = true;
}

void KORVA_TabsAndTableViewController::scrollViewDidScroll(host::uikit::ScrollView& scroll) {
  if (mReloadingTable) return;
  const double y = scroll.contentOffset().y;
  if (mCheckForRefresh && mUpdateHeaderView) {
    const int status = mUpdateHeaderView->getStatus();
    // Offsets above the first row are negative. Pulling to -70 switches to release, and easing
    // back to -40 switches to pull again. At exactly -65 the text keeps its last state.
    if (status == 0 && y > -kPullToRefresh && y < 0)
      mUpdateHeaderView->setStatus(1);
    else if (status != 0 && y < -kPullToRefresh)
      mUpdateHeaderView->setStatus(0);
  }
  // The load-more test also runs when scrolling stops without an animation.
  host::uikit::cancelPreviousPerformRequests(this);
  // Weak pointers, so the waiting call keeps neither the screen nor the scroll view alive and does
  // nothing once either is gone.
  std::weak_ptr<host::uikit::ViewController> self = weak_from_this();
  std::weak_ptr<host::uikit::View> view = scroll.weak_from_this();
  // Each scroll event cancels the earlier request and makes a new one, so the test runs once, 0.3
  // seconds after the last movement.
  host::uikit::performAfterDelay(this, kScrollSettleSeconds, [self, view] {
    auto controller = std::static_pointer_cast<KORVA_TabsAndTableViewController>(self.lock());
    auto scrolled = std::static_pointer_cast<host::uikit::ScrollView>(view.lock());
    if (controller && scrolled) controller->scrollViewDidEndScrollingAnimation(*scrolled);
  });
}

void KORVA_TabsAndTableViewController::scrollViewDidEndDragging(host::uikit::ScrollView& scroll, bool) {
  if (mReloadingTable) return;
  // Forgets the scroll view of an earlier pull, so a drag that starts no refresh leaves none
  // recorded.
  mScrollView = nullptr;
  if (scroll.contentOffset().y <= -kPullToRefresh && tableSource()) {
    // The header is shown before the reload starts. In the other order, a reload that finishes
    // inside the call would hide the header first and the screen would then stay in the refreshing
    // state.
    showReloadAnimationAnimated(true, true);
    reloadTableViewDataSource(false);
    // Recorded after the reload call, so a reload that finishes inside it finds no pull and does
    // not send the table to the top.
    mScrollView = &scroll;
  }
  mCheckForRefresh = false;
}

void KORVA_TabsAndTableViewController::scrollViewDidEndScrollingAnimation(host::uikit::ScrollView& scroll) {
  host::uikit::cancelPreviousPerformRequests(this);
  // Only a screen that pages its list (and is the table's data source) loads more.
  if (!tableSource() || !mustShowLoadMore()) return;
  // The offset at which 8 points of the last feed row are visible. With 20 rows and a 353-point
  // table: 1320 - 66 - 353 + 8 = 909, and 909 + 353 is 8 past that row's top at 1254.
  const double threshold = std::trunc(kFeedRowHeight * getFeedsCount() - kFeedRowHeight - scroll.frame().height + 8);
  // A list too short to scroll that far loads nothing: 6 rows give 396 - 66 - 353 + 8 = -15.
  if (threshold < 1 || scroll.contentOffset().y < threshold) return;
  // Set before loadMore, so a load that finishes inside the call can clear it again; set
  // afterwards, it would stay on and block the next drag.
  mReloadingTable = true;
  loadMore();
}

// --- view factories ---

void KORVA_RegisterTabsNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  // The name has to equal the one the controller's constructor passes to its base; the other two
  // factories are likewise found by name, the header's in viewDidLoad.
  host::uikit::registerNib("KORVA_TabsAndTableViewController", [](ViewController* owner) -> NibViews {
    // The margin the navigation bar covers stays clear: where the root puts the screen
    // over the bar (overlay mode 2) the bar's title shows through.
    constexpr double margin = KORVA_TabsAndTableViewController::kTabBarTopMargin;
    auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 416});
    auto bar = add(view, image({0, margin, 320, 53 - margin}));
    bar->setBackgroundColor(0xFF2E3A46);
    // The tabs sit below the margin the navigation bar covers.
    constexpr double top = margin + 3, height = 28;
    // The tabs start at 25 and are 28 high, so they end at 53, where the content view begins.
    auto left = add(view, button({8, top, 110, height}, "Helvetica-Bold", 13, 0xFF333333, "btn_grey_small.png"));
    auto right =
        add(view, button({122, top, 110, height}, "Helvetica-Bold", 13, 0xFF333333, "btn_grey_small.png"));
    for (const auto& b : {left, right}) {
      b->setBackgroundImage(host::cg::loadNamedImage("btn_orange_small.png"),
                            host::uikit::ControlState::Selected);
      b->setTitleColor(0xFFFFFFFF, host::uikit::ControlState::Selected);
    }
    auto back =
        add(view, button({240, top, 72, height}, "Helvetica-Bold", 12, 0xFFFFFFFF, "btn_grey_small.png"));
    // Matches the starting state 0; setEditBackTabState shows it.
    back->setHidden(true);
    auto counter = KORVA_CounterView::counterViewFromNib();
    if (counter) {
      // Added after the tabs so that it lies over them: it spans x 212 to 236 and covers the right
      // tab's end at 232. Without a counter the screen still works, as setRightTabNumber checks
      // for null.
      counter->setFrame({212, top - 4, 24, 24});
      view->addSubview(counter);
    }
    auto content = add(view, std::make_shared<host::uikit::View>(Rect{0, 53, 320, 363}));
    content->setBackgroundColor(0xFFF2F4F7);
    auto table = add(content, std::make_shared<host::uikit::TableView>(Rect{0, 0, 320, 353}));
    table->setBackgroundColor(0xFFFFFFFF);
    table->separatorStyle = host::uikit::TableViewCellSeparatorStyle::None;
    // With another kind of owner, or none, the views are still returned but no members or actions
    // are connected.
    if (auto* c = dynamic_cast<KORVA_TabsAndTableViewController*>(owner)) {
      c->setView(view);
      c->mTabBarImgView = bar;
      c->mLeftTabBtnView = left;
      c->mRightTabBtnView = right;
      c->mEditBackTabBtnView = back;
      c->mRightCounter = counter;
      c->mContentView = content;
      c->mMainTableView = table;
      // leftTabPressed, rightTabPressed and editBackTabPressed are virtual, so a subclass's
      // override runs. The touch-down and drag actions below change only the selected look while
      // the finger moves.
      left->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.leftTabPressed(); }));
      right->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.rightTabPressed(); }));
      back->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.editBackTabPressed(); }));
      left->setTouchDownAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.leftTabTouchDown(); }));
      right->setTouchDownAction(
          ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.rightTabTouchDown(); }));
      left->setDragExitAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.leftTabDragExit(); }));
      right->setDragExitAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.rightTabDragExit(); }));
      left->setDragEnterAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.leftTabDragEnter(); }));
      right->setDragEnterAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.rightTabDragEnter(); }));
    }
    return {view};
  });
  host::uikit::registerNib("KORVA_UpdateTableHeaderView", [](ViewController*) -> NibViews {
    // The height has to agree with kRefreshingInset, or the header would be cut off or leave a gap
    // during a refresh. Its place above the rows comes from initialize.
    auto header = std::make_shared<KORVA_UpdateTableHeaderView>(Rect{0, 0, 320, 60});
    header->mStatusLblView = add(header, label({40, 12, 270, 18}, "Helvetica-Bold", 13, kStatusColour));
    header->mLastUpdateTimeLblView = add(header, label({40, 32, 270, 16}, "Arial", 11, kStatusColour));
    header->mActivityView =
        add(header, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{20, 30}));
    return {header};
  });
  host::uikit::registerNib("KORVA_LoadMoreView", [](ViewController*) -> NibViews {
    // The factory only builds the row; its user calls initialize for the first status text and the
    // root's colour.
    auto cell = std::make_shared<KORVA_LoadMoreView>();
    cell->setFrame({0, 0, 320, KORVA_LoadMoreView::kHeight});
    auto content = cell->contentView();
    // The label and the spinner go into the cell's content view, not into the cell itself as in
    // the header.
    cell->mStatusLblView = add(content, label({60, 9, 240, 18}, "Helvetica-Bold", 13, kStatusColour));
    cell->mActivityView =
        add(content, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{36, 18}));
    return {cell};
  });
}
