#include "KORVAUI/KORVA_TabsAndTableViewController.h"

#include <ctime>

#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/foundation/Clock.h"

using namespace korvanib;
using host::uikit::Rect;

namespace {

constexpr uint32_t kStatusColour = 0xFF4A5560;

std::string timeText(int64_t wallMs) {
  const time_t seconds = time_t(wallMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%m/%d/%y %H:%M", &tm);
  return buffer;
}

}  // namespace

// --- header and load-more row ---

void KORVA_UpdateTableHeaderView::initialize() {
  Rect f = frame();
  setFrame({0, -f.height, f.width, f.height});
  setStatus(1);
}

void KORVA_UpdateTableHeaderView::setStatus(int status) {
  mCurrentStatus = status;
  static const int keys[] = {KorvaText::KORVA_NEWS_RELEASE_TO_UPDATE_STR,
                             KorvaText::KORVA_NEWS_PULLDOWN_TO_UPDATE_STR,
                             KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR};
  if (status >= 0 && status <= 2 && mStatusLblView) mStatusLblView->setText(KORVA_Text(keys[status]));
}

void KORVA_UpdateTableHeaderView::toggleActivityView(bool on) {
  if (!mActivityView) return;
  if (on) {
    mActivityView->startAnimating();
    setStatus(2);
  } else {
    mActivityView->stopAnimating();
  }
}

void KORVA_UpdateTableHeaderView::setMLastUpdateDate(std::optional<int64_t> wallMs) {
  mLastUpdateDate = wallMs;
  if (mLastUpdateTimeLblView) {
    mLastUpdateTimeLblView->setText(
        wallMs
            ? KORVA_StringManager::getSharedInstance()
                  .getStringWithKeyAndData(KorvaText::KORVA_NEWS_LAST_UPDATE_STR, "%TIME%", timeText(*wallMs))
                  .value_or("")
            : KORVA_Text(KorvaText::KORVA_NEWS_LASTUPDATE_NEVER_STR));
  }
  setStatus(mCurrentStatus);
}

void KORVA_LoadMoreView::initialize() {
  setFrame({0, 0, frame().width, 36});
  setStatus(1);
}

void KORVA_LoadMoreView::setStatus(int status) {
  mCurrentStatus = status;
  static const int keys[] = {KorvaText::KORVA_NEWS_RELEASE_TO_LOAD_MORE_STR,
                             KorvaText::KORVA_NEWS_PULLUP_TO_LOAD_MORE_STR,
                             KorvaText::KORVA_NEWS_LOADING_MORE_STR};
  if (status >= 0 && status <= 2 && mStatusLblView) mStatusLblView->setText(KORVA_Text(keys[status]));
}

void KORVA_LoadMoreView::toggleActivityView(bool on) {
  if (!mActivityView) return;
  if (on) {
    mActivityView->startAnimating();
    setStatus(2);
  } else {
    mActivityView->stopAnimating();
  }
}

// --- the tabs ---

KORVA_TabsAndTableViewController::~KORVA_TabsAndTableViewController() {
  if (mUpdateHeaderView && mUpdateHeaderView->mActivityView)
    mUpdateHeaderView->mActivityView->stopAnimating();
}

void KORVA_TabsAndTableViewController::viewDidLoad() {
  if (mLeftTabBtnView) mLeftTabBtnView->setTitle(getLeftTabName());
  if (mRightTabBtnView) mRightTabBtnView->setTitle(getRightTabName());
  if (mMainTableView) {
    auto self = shared_from_this();
    mMainTableView->setDataSource(std::shared_ptr<host::uikit::TableViewDataSource>(self, this));
    mMainTableView->setDelegate(std::shared_ptr<host::uikit::TableViewDelegate>(self, this));
  }
  for (const auto& v : KORVA_LoadNib("KORVA_UpdateTableHeaderView", this))
    if (auto header = std::dynamic_pointer_cast<KORVA_UpdateTableHeaderView>(v)) {
      mUpdateHeaderView = header;
      header->initialize();
      if (mMainTableView) mMainTableView->addSubview(header);
      break;
    }
}

void KORVA_TabsAndTableViewController::viewWillAppear(bool) {
  if (mLeftTabBtnView) mLeftTabBtnView->setTitle(getLeftTabName());
  if (mRightTabBtnView) mRightTabBtnView->setTitle(getRightTabName());
  if (!mMainTableView) return;
  for (const auto& cell : mMainTableView->visibleCells())
    if (auto* own = dynamic_cast<KORVA_TableViewCell*>(cell.get())) own->viewWillAppear(false);
}

void KORVA_TabsAndTableViewController::leftTabPressed() {
  hideUpdateHeaderView();
  if (mLeftTabBtnView) mLeftTabBtnView->setSelected(true);
  if (mRightTabBtnView) mRightTabBtnView->setSelected(false);
}

void KORVA_TabsAndTableViewController::rightTabPressed() {
  hideUpdateHeaderView();
  if (mRightTabBtnView) mRightTabBtnView->setSelected(true);
  if (mLeftTabBtnView) mLeftTabBtnView->setSelected(false);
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
    mEditBackTabBtnView->setEnabled(false);
    mEditBackTabBtnView->setHidden(true);
  }
}

void KORVA_TabsAndTableViewController::setRightTabNumber(int number) {
  if (mRightCounter) mRightCounter->setLblValue(number);
}

void KORVA_TabsAndTableViewController::synchingDone() {
  if (mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::clock().wallMs());
  dataSourceDidFinishLoadingNewData();
}

void KORVA_TabsAndTableViewController::dataSourceDidFinishLoadingNewDataUpdateFeeds(bool) {
  mReloadingTable = false;
  hideUpdateHeaderView();
}

void KORVA_TabsAndTableViewController::showReloadAnimation() {
  mReloadingTable = true;
  if (mUpdateHeaderView) {
    mUpdateHeaderView->toggleActivityView(true);
    mUpdateHeaderView->setHidden(false);
  }
}

void KORVA_TabsAndTableViewController::hideUpdateHeaderView() {
  if (!mUpdateHeaderView) return;
  mUpdateHeaderView->setStatus(1);
  mUpdateHeaderView->toggleActivityView(false);
}

void KORVA_TabsAndTableViewController::scrollViewWillBeginDragging(host::uikit::ScrollView&) {
  if (!mReloadingTable) mCheckForRefresh = true;
}

void KORVA_TabsAndTableViewController::scrollViewDidScroll(host::uikit::ScrollView& scroll) {
  if (mReloadingTable || !mCheckForRefresh || !mUpdateHeaderView) return;
  const double y = scroll.contentOffset().y;
  if (mUpdateHeaderView->getStatus() == 0 && y > -kPullToRefresh && y < 0)
    mUpdateHeaderView->setStatus(1);
  else if (mUpdateHeaderView->getStatus() != 0 && y < -kPullToRefresh)
    mUpdateHeaderView->setStatus(0);
}

void KORVA_TabsAndTableViewController::scrollViewDidEndDragging(host::uikit::ScrollView& scroll, bool) {
  if (mReloadingTable) return;
  if (scroll.contentOffset().y <= -kPullToRefresh) {
    showReloadAnimation();
    reloadTableViewDataSource(false);
  }
  mCheckForRefresh = false;
}

// --- view factories ---

void KORVA_RegisterTabsNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  host::uikit::registerNib("KORVA_TabsAndTableViewController", [](ViewController* owner) -> NibViews {
    auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 416});
    view->setBackgroundColor(0xFFF2F4F7);
    auto bar = add(view, image({0, 0, 320, 53}));
    bar->setBackgroundColor(0xFF2E3A46);
    auto left = add(view, button({8, 10, 110, 34}, "Helvetica-Bold", 13, 0xFF333333, "btn_grey_small.png"));
    auto right =
        add(view, button({122, 10, 110, 34}, "Helvetica-Bold", 13, 0xFF333333, "btn_grey_small.png"));
    for (const auto& b : {left, right}) {
      b->setBackgroundImage(host::cg::loadNamedImage("btn_orange_small.png"),
                            host::uikit::ControlState::Selected);
      b->setTitleColor(0xFFFFFFFF, host::uikit::ControlState::Selected);
    }
    auto back = add(view, button({240, 10, 72, 34}, "Helvetica-Bold", 12, 0xFFFFFFFF, "btn_grey_small.png"));
    back->setHidden(true);
    auto counter = KORVA_CounterView::counterViewFromNib();
    if (counter) {
      counter->setFrame({214, 2, 24, 24});
      view->addSubview(counter);
    }
    auto content = add(view, std::make_shared<host::uikit::View>(Rect{0, 53, 320, 363}));
    auto table = add(content, std::make_shared<host::uikit::TableView>(Rect{0, 0, 320, 353}));
    table->setBackgroundColor(0xFFFFFFFF);
    table->separatorStyle = host::uikit::TableViewCellSeparatorStyle::None;
    if (auto* c = dynamic_cast<KORVA_TabsAndTableViewController*>(owner)) {
      c->setView(view);
      c->mTabBarImgView = bar;
      c->mLeftTabBtnView = left;
      c->mRightTabBtnView = right;
      c->mEditBackTabBtnView = back;
      c->mRightCounter = counter;
      c->mContentView = content;
      c->mMainTableView = table;
      left->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.leftTabPressed(); }));
      right->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.rightTabPressed(); }));
      back->setAction(ownerAction(c, [](KORVA_TabsAndTableViewController& t) { t.editBackTabPressed(); }));
    }
    return {view};
  });
  host::uikit::registerNib("KORVA_UpdateTableHeaderView", [](ViewController*) -> NibViews {
    auto header = std::make_shared<KORVA_UpdateTableHeaderView>(Rect{0, 0, 320, 60});
    header->mStatusLblView = add(header, label({40, 12, 270, 18}, "Helvetica-Bold", 13, kStatusColour));
    header->mLastUpdateTimeLblView = add(header, label({40, 32, 270, 16}, "Arial", 11, kStatusColour));
    header->mActivityView =
        add(header, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{20, 30}));
    return {header};
  });
  host::uikit::registerNib("KORVA_LoadMoreView", [](ViewController*) -> NibViews {
    auto cell = std::make_shared<KORVA_LoadMoreView>();
    cell->setFrame({0, 0, 320, 66});
    auto content = cell->contentView();
    cell->mStatusLblView = add(content, label({60, 9, 240, 18}, "Helvetica-Bold", 13, kStatusColour));
    cell->mActivityView =
        add(content, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{36, 18}));
    return {cell};
  });
}
