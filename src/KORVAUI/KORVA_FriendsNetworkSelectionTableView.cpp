/*
 * Builds and runs a table of ways to find friends: a text search, Facebook, Gmail, contacts and an
 * invitation by SMS or email, with an optional no-results notice in row 0. Rows are told apart by
 * a kind from 0 (notice) to 5 (invitation), which also indexes the name, description and icon
 * lists. A press goes from a cell's button to the table as a begin report, the selection and an
 * end report; networkSelectionPressed turns the row back into a kind and calls the table's own
 * delegate. mShowNoResults and mNRRowDeleted carry the state of the notice between these calls.
 */
#include "KORVAUI/KORVA_FriendsNetworkSelectionTableView.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/graphics2d/Png.h"

using host::uikit::IndexPath;

namespace {

// Blanks and line ends off both ends of the text.
std::string trimmedSearch(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // For "  ab " first is 2 and the last kept index is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

size_t characterCount(const std::string& text) {
  size_t n = 0;
  // UTF-8 bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9, two
  // bytes, and counts as 1.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// --- cells ---

void KORVA_FriendsNetworkCell::initialize() {
  if (mNetworkBtnView) mNetworkBtnView->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_GO_STR));
  // setDesc changes the label's height, so the rectangle is taken just once, before the first
  // change; a reused cell would otherwise measure against an already shrunken label.
  if (!once_ && mNetworkDescriptionLblView) {
    once_ = true;
    mOriginalDescLabelRect = mNetworkDescriptionLblView->frame();
  }
}

void KORVA_FriendsNetworkCell::setDesc(const std::string& description) {
  if (!mNetworkDescriptionLblView) return;
  // Measuring against the saved size rather than the current frame keeps the result independent of
  // the text the cell held before. With the nib's label of 190 by 30, a text needing a height of
  // 15 gives a frame of 190 by 15.
  const host::uikit::Size fit = host::uikit::measureText(description, mNetworkDescriptionLblView->style(),
                                                         {mOriginalDescLabelRect.width, mOriginalDescLabelRect.height});
  host::uikit::Rect f = mNetworkDescriptionLblView->frame();
  f.width = mOriginalDescLabelRect.width;
  f.height = fit.height;
  mNetworkDescriptionLblView->setFrame(f);
  mNetworkDescriptionLblView->setText(description);
}

void KORVA_FriendsNetworkCell::networkBtnPressed() {
  // The delegate may refill this cell: it is kept alive across the three reports.
  auto keep = shared_from_this();
  // The path is copied because a refill would change mIndexPath, and all three reports must name
  // the row that was pressed.
  const IndexPath path = mIndexPath;
  if (!mDelegate) return;
  mDelegate->controlHasBeenInteractedWithBegin(path);
  mDelegate->networkSelectionPressed(path, nullptr);
  mDelegate->controlHasBeenInteractedWithEnd(path);
}

KORVA_FriendsNetworkHalvexCell::~KORVA_FriendsNetworkHalvexCell() {
  // The nib gives the field a raw pointer to this cell, which must not remain if the field
  // outlives it.
  if (mSearchTextView) mSearchTextView->setDelegate(nullptr);
}

void KORVA_FriendsNetworkHalvexCell::initialize() {
  // The base set-up is not called, so mOriginalDescLabelRect is not taken here; the table hides
  // this row's description and does not call setDesc on it.
  if (mSearchBtnView) mSearchBtnView->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_GO_STR));
}

void KORVA_FriendsNetworkHalvexCell::viewWillAppear(bool) { initialize(); }

void KORVA_FriendsNetworkHalvexCell::searchEditingStarted() {
  if (mDelegate) mDelegate->controlHasBeenInteractedWithBegin(mIndexPath);
}

void KORVA_FriendsNetworkHalvexCell::searchBtnPressed() {
  auto keep = shared_from_this();
  const IndexPath path = mIndexPath;
  // The text is read before any report, since the delegate may refill the cell.
  const std::string text = trimmedSearch(mSearchTextView ? mSearchTextView->text() : std::string());
  if (mDelegate) {
    mDelegate->controlHasBeenInteractedWithBegin(path);
    // The limit is on trimmed characters, not bytes: " ab " has 2 and gives the error, while "éab"
    // is 4 bytes but 3 characters and is searched.
    if (characterCount(text) >= 3)
      mDelegate->networkSelectionPressed(path, nlohmann::json{{"searchStr", text}});
    else
      mDelegate->networkSearchHalvexError();
    mDelegate->controlHasBeenInteractedWithEnd(path);
  }
  hideKeyboard();
}

void KORVA_FriendsNetworkHalvexCell::hideKeyboard() {
  if (mSearchTextView) mSearchTextView->resignFirstResponder();
  // This end report comes without a begin of its own, so a search sends more than one; the table
  // ignores it unless the notice is up.
  if (mDelegate) mDelegate->controlHasBeenInteractedWithEnd(mIndexPath);
}

bool KORVA_FriendsNetworkHalvexCell::textFieldShouldReturn(host::uikit::TextField&) {
  searchBtnPressed();
  return true;
}

void KORVA_FriendsNetworkHalvexInviteCell::initialize() {
  KORVA_FriendsNetworkCell::initialize();
  if (mHalvexInviteLblView) mHalvexInviteLblView->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_INVITE_FRIENDS_HALVEX_STR));
  if (mInviteBtnView) mInviteBtnView->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_GO_STR));
  if (mSMSLabelView) mSMSLabelView->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_SMS_STR));
  if (mEmailLabelView) mEmailLabelView->setText(KORVA_Text(KorvaText::KORVA_INVITE_EMAIL_STR));
}

void KORVA_FriendsNetworkHalvexInviteCell::smsBtnPressed() {
  if (mDelegate) mDelegate->controlHasBeenInteractedWithBegin(mIndexPath);
  // The two buttons act as a radio pair: each handler sets one and clears the other, and
  // inviteBtnPressed reads just the SMS one.
  if (mSMSBtnView) mSMSBtnView->setSelected(true);
  if (mEmailBtnView) mEmailBtnView->setSelected(false);
  if (mDelegate) mDelegate->controlHasBeenInteractedWithEnd(mIndexPath);
}

void KORVA_FriendsNetworkHalvexInviteCell::emailBtnPressed() {
  if (mDelegate) mDelegate->controlHasBeenInteractedWithBegin(mIndexPath);
  if (mEmailBtnView) mEmailBtnView->setSelected(true);
  if (mSMSBtnView) mSMSBtnView->setSelected(false);
  if (mDelegate) mDelegate->controlHasBeenInteractedWithEnd(mIndexPath);
}

void KORVA_FriendsNetworkHalvexInviteCell::inviteBtnPressed() {
  auto keep = shared_from_this();
  const IndexPath path = mIndexPath;
  // With neither button selected the value is "0", so email is the default. It is fixed before the
  // begin report, ahead of anything the delegate changes.
  const nlohmann::json parameters{{"selection", mSMSBtnView && mSMSBtnView->isSelected() ? "1" : "0"}};
  if (!mDelegate) return;
  mDelegate->controlHasBeenInteractedWithBegin(path);
  mDelegate->networkSelectionPressed(path, parameters);
  mDelegate->controlHasBeenInteractedWithEnd(path);
}

void KORVA_FriendsNetworkNoResultsCell::initialize() {
  KORVA_TableViewCell::initialize();
  if (mNoResultsTextLabelView) mNoResultsTextLabelView->setText(KORVA_Text(KorvaText::KORVA_ERROR_NO_RESULTS_FOUND_STR));
}

// --- the table ---

void KORVA_FriendsNetworkSelectionTableView::viewDidLoad() {
  auto self = std::static_pointer_cast<KORVA_FriendsNetworkSelectionTableView>(shared_from_this());
  table().setDataSource(self);
  table().setDelegate(self);
}

host::uikit::TableView& KORVA_FriendsNetworkSelectionTableView::table() {
  // The cast is unchecked: it holds because the nib registered below sets a TableView as the
  // owner's view.
  return static_cast<host::uikit::TableView&>(*getView());
}

void KORVA_FriendsNetworkSelectionTableView::buildTexts() {
  using namespace KorvaText;
  // Both lists are indexed by row kind and must stay in step with mNetworkIcons. Kind 0 has blanks
  // because the notice cell sets its own text; kinds 1 and 5 have no description because
  // cellForRowAtIndexPath hides that label for them.
  mNetworkNames = {"",
                   KORVA_Text(KORVA_FRIENDS_ADD_FRIENDS_HALVEX_STR),
                   KORVA_Text(KORVA_FRIENDS_CONNECT_FB_STR),
                   KORVA_Text(KORVA_FRIENDS_CONNECT_GOOGLE_STR),
                   KORVA_Text(KORVA_FRIENDS_CONTACTS_STR),
                   KORVA_Text(KORVA_FRIENDS_CHOOSE_SMS_EMAIL_STR)};
  mNetworkDescriptions = {"",
                          "",
                          KORVA_Text(KORVA_FRIENDS_ADD_FRIENDS_FACEBOOK_STR),
                          KORVA_Text(KORVA_FRIENDS_ADD_FRIENDS_GMAIL_STR),
                          KORVA_Text(KORVA_FRIENDS_ADD_FRIENDS_CONTACTS_STR),
                          ""};
}

void KORVA_FriendsNetworkSelectionTableView::initialize() {
  buildTexts();
  mNetworkIcons = {"", "logo_back_to_game_btn.png", "btn_facebook.png", "btn_gmail.png", "btn_contacts.png", "btn_sms.png"};
  mShowNoResults = false;
  mNRRowDeleted = false;
}

void KORVA_FriendsNetworkSelectionTableView::viewWillAppear(bool) {
  buildTexts();
  for (const auto& cell : table().visibleCells())
    if (auto network = std::dynamic_pointer_cast<KORVA_FriendsNetworkCell>(cell)) network->viewWillAppear(false);
  reloadTable();
}

void KORVA_FriendsNetworkSelectionTableView::reloadTable() {
  // A reload refills the cells with paths for the present rows, so the correction for a deleted
  // notice no longer applies.
  mNRRowDeleted = false;
  table().reloadData();
}

double KORVA_FriendsNetworkSelectionTableView::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  // The heights match the frames in the nibs: 40 for the notice, 96 for the rows with extra
  // controls under the name, 60 for the plain network rows.
  switch (kindOfRow(path.row)) {
    case 0:
      return 40;
    case 1:
    case 5:
      return 96;
    default:
      return 60;
  }
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_FriendsNetworkSelectionTableView::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  const int kind = kindOfRow(path.row);
  if (kind == 0) {
    // The reuse names must equal those given to the cells in the nib functions, or a lookup finds
    // no cell to reuse.
    auto cell = std::dynamic_pointer_cast<KORVA_FriendsNetworkNoResultsCell>(
        table.dequeueReusableCellWithIdentifier("CellFriendsNetworkNoResults"));
    if (!cell) cell = KORVA_TableViewCell::createCell<KORVA_FriendsNetworkNoResultsCell>();
    cell->initialize();
    cell->mNoResultsTextLabelView->setTextColor(customTextColor.value_or(0xFF333333));
    cell->mDelegate = this;
    cell->mIndexPath = path;
    return cell;
  }
  std::shared_ptr<KORVA_FriendsNetworkCell> cell;
  if (kind == 5) {
    cell = std::dynamic_pointer_cast<KORVA_FriendsNetworkHalvexInviteCell>(
        table.dequeueReusableCellWithIdentifier("CellFriendsNetworkHalvexInvite"));
    if (!cell) cell = KORVA_TableViewCell::createCell<KORVA_FriendsNetworkHalvexInviteCell>();
  } else if (kind == 1) {
    auto search = std::dynamic_pointer_cast<KORVA_FriendsNetworkHalvexCell>(
        table.dequeueReusableCellWithIdentifier("CellFriendsNetworkHalvex"));
    if (!search) search = KORVA_TableViewCell::createCell<KORVA_FriendsNetworkHalvexCell>();
    // The search cell is kept so that resetInfoForPrivacy can clear its text and
    // networkSelectionPressed can close its keyboard.
    mHalvexSearchCell = search;
    search->mSearchTextView->setPlaceholder(KORVA_Text(KorvaText::KORVA_FRIENDS_SEARCH_FORM_FILL_TEXT_STR));
    cell = search;
  } else {
    cell = std::dynamic_pointer_cast<KORVA_FriendsNetworkCell>(table.dequeueReusableCellWithIdentifier("CellFriendsNetwork"));
    if (!cell) cell = KORVA_TableViewCell::createCell<KORVA_FriendsNetworkCell>();
  }
  if (!cell) return std::make_shared<host::uikit::TableViewCell>();
  cell->initialize();
  const size_t k = size_t(kind);
  if (cell->mNetworkNameLblView && k < mNetworkNames.size()) cell->mNetworkNameLblView->setText(mNetworkNames[k]);
  // A reused cell may have been left either way, so the label's visibility is set on both
  // branches.
  if (kind >= 2 && kind <= 4) {
    if (cell->mNetworkDescriptionLblView) cell->mNetworkDescriptionLblView->setHidden(false);
    cell->setDesc(k < mNetworkDescriptions.size() ? mNetworkDescriptions[k] : std::string());
  } else if (cell->mNetworkDescriptionLblView) {
    cell->mNetworkDescriptionLblView->setHidden(true);
  }
  if (cell->mIconImgView && k < mNetworkIcons.size())
    cell->mIconImgView->setImage(host::cg::loadNamedImage(mNetworkIcons[k]));
  // The arrow lies over the button's right end (296 to 308 within 256 to 310), so one is hidden
  // while the other shows.
  if (cell->mMoreIconImgView) cell->mMoreIconImgView->setHidden(true);
  if (cell->mNetworkBtnView) cell->mNetworkBtnView->setHidden(false);
  cell->mDelegate = this;
  cell->mIndexPath = path;
  return cell;
}

void KORVA_FriendsNetworkSelectionTableView::didSelectRowAtIndexPath(host::uikit::TableView&, IndexPath) {
  if (!mShowNoResults) return;
  mShowNoResults = false;
  reloadTable();
}

void KORVA_FriendsNetworkSelectionTableView::showNoResultsFound(bool show) {
  mShowNoResults = show;
  // The reload comes first so that row 0 is the notice when the table scrolls to it.
  reloadTable();
  if (show) table().scrollToRowAtIndexPath({0, 0}, host::uikit::TableViewScrollPosition::Top, true);
}

void KORVA_FriendsNetworkSelectionTableView::resetInfoForPrivacy() {
  if (mHalvexSearchCell && mHalvexSearchCell->mSearchTextView) mHalvexSearchCell->mSearchTextView->setText({});
}

void KORVA_FriendsNetworkSelectionTableView::controlHasBeenInteractedWithBegin(IndexPath) {
  if (!mShowNoResults) return;
  // Cells filled earlier still hold paths that count the notice; mNRRowDeleted tells
  // networkSelectionPressed so until the next reload. With mShowNoResults cleared, a second begin
  // returns at once and deletes nothing more.
  mShowNoResults = false;
  mNRRowDeleted = true;
  table().deleteRowsAtIndexPaths({{0, 0}}, host::uikit::TableViewRowAnimation::Top);
}

void KORVA_FriendsNetworkSelectionTableView::controlHasBeenInteractedWithEnd(IndexPath) {
  // After a begin the notice is already gone, so this acts when it was put up since then or when
  // the end comes alone, as from hideKeyboard.
  if (!mShowNoResults) return;
  mShowNoResults = false;
  table().scrollToRowAtIndexPath({0, 0}, host::uikit::TableViewScrollPosition::Top, false);
  reloadTable();
}

void KORVA_FriendsNetworkSelectionTableView::networkSelectionPressed(IndexPath path, const nlohmann::json& parameters) {
  // With no notice, row 0 is kind 1, so 1 is added. If the search cell was filled as row 1 under
  // the notice, its begin report deletes the notice and sets mNRRowDeleted; row 1 then stays kind
  // 1 instead of becoming 2, Facebook.
  int k = path.row;
  // A cell filled while the notice stood carries a row that counts it: its row is the kind.
  if (!mShowNoResults && !(mNRRowDeleted && path.row != 0)) k += 1;
  if (mDelegate) {
    switch (k) {
      case 1: {
        std::optional<std::string> text;
        if (parameters.is_object() && parameters.contains("searchStr") && parameters["searchStr"].is_string())
          text = parameters["searchStr"].get<std::string>();
        mDelegate->searchFriend(text);
        break;
      }
      case 2:
        mDelegate->connectToNetwork(2);
        break;
      case 3:
        mDelegate->connectToNetwork(3);
        break;
      case 4:
        // The delegate's network numbers are not the kinds: contacts is kind 4 but network 0.
        mDelegate->connectToNetwork(0);
        break;
      case 5: {
        mDelegate->setSearchNetworkType(5);
        int selection = 0;
        if (parameters.is_object() && parameters.contains("selection")) {
          const auto& v = parameters["selection"];
          // inviteBtnPressed sends text: "1" gives 1 and SMS, "0" gives 0 and email. atoi yields 0
          // for text without a leading number, so that means email too.
          if (v.is_string()) selection = std::atoi(v.get<std::string>().c_str());
          if (v.is_number_integer()) selection = v.get<int>();
        }
        if (selection != 0)
          mDelegate->inviteBySMS();
        else
          mDelegate->inviteByEmail();
        break;
      }
      default:
        break;
    }
  }
  if (mHalvexSearchCell) mHalvexSearchCell->hideKeyboard();
}

void KORVA_FriendsNetworkSelectionTableView::networkSearchHalvexError() {
  if (mDelegate) mDelegate->networkSearchHalvexError();
}

// --- view factories ---

namespace {

using namespace korvanib;

template <class Cell>
std::shared_ptr<Cell> networkRow(const char* reuse, double height) {
  auto cell = std::make_shared<Cell>(reuse);
  cell->setFrame({0, 0, 320, height});
  auto content = cell->contentView();
  cell->mIconImgView = add(content, image({10, 12, 36, 36}));
  cell->mIconImgView->setContentMode(host::uikit::ContentMode::ScaleAspectFit);
  cell->mNetworkNameLblView = add(content, label({56, 8, 190, 18}, "Helvetica-Bold", 13, 0xFF1F2A36));
  cell->mNetworkDescriptionLblView = add(content, label({56, 26, 190, 30}, "Arial", 10, 0xFF6B7682));
  cell->mNetworkDescriptionLblView->setNumberOfLines(0);
  cell->mNetworkDescriptionLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  cell->mNetworkBtnView = add(content, button({256, 16, 54, 28}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  cell->mMoreIconImgView = add(content, image({296, 22, 12, 16}, "cell_more_arrow.png"));
  // The cell owns the button and the button owns the action; a strong pointer here would form a
  // cycle and keep the cell from being freed.
  std::weak_ptr<Cell> weak = cell;
  cell->mNetworkBtnView->setAction([weak] {
    if (auto c = weak.lock()) c->networkBtnPressed();
  });
  return cell;
}

}  // namespace

void KORVA_RegisterSelectionNibs() {
  using host::uikit::NibViews;
  using host::uikit::ViewController;
  host::uikit::registerNib("KORVA_FriendsNetworkSelectionTableView", [](ViewController* owner) -> NibViews {
    auto table = std::make_shared<host::uikit::TableView>(Rect{0, 0, 320, 416});
    table->setBackgroundColor(0xFFFFFFFF);
    if (owner) owner->setView(table);
    return {table};
  });
  host::uikit::registerNib("KORVA_FriendsNetworkCell", [](ViewController*) -> NibViews {
    return {networkRow<KORVA_FriendsNetworkCell>("CellFriendsNetwork", 60)};
  });
  host::uikit::registerNib("KORVA_FriendsNetworkHalvexCell", [](ViewController*) -> NibViews {
    auto cell = networkRow<KORVA_FriendsNetworkHalvexCell>("CellFriendsNetworkHalvex", 96);
    auto content = cell->contentView();
    cell->mHalvexSearchLblView = add(content, label({56, 28, 250, 14}, "Arial", 10, 0xFF6B7682));
    cell->mSearchTextView = add(content, std::make_shared<host::uikit::TextField>(Rect{56, 50, 190, 30}));
    cell->mSearchTextView->borderStyle = host::uikit::BorderStyle::RoundedRect;
    cell->mSearchTextView->fontSize = 13;
    cell->mSearchTextView->setDelegate(cell.get());
    cell->mSearchBtnView = add(content, button({256, 51, 54, 28}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    // These rows act through their own button: the shared go button has no size here.
    cell->mNetworkBtnView->setFrame({});
    std::weak_ptr<KORVA_FriendsNetworkHalvexCell> weak = cell;
    cell->mSearchBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->searchBtnPressed();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_FriendsNetworkHalvexInviteCell", [](ViewController*) -> NibViews {
    auto cell = networkRow<KORVA_FriendsNetworkHalvexInviteCell>("CellFriendsNetworkHalvexInvite", 96);
    auto content = cell->contentView();
    cell->mHalvexInviteLblView = add(content, label({56, 28, 250, 14}, "Arial", 10, 0xFF6B7682));
    // The lambda captures content by reference and is used only while the nib is being built. Each
    // button gets a picture for the selected state, so setSelected alone changes its look.
    auto radio = [&](Rect r) {
      auto b = add(content, std::make_shared<host::uikit::Button>(r));
      b->setImage(host::cg::loadNamedImage("radio_off.png"));
      b->setImage(host::cg::loadNamedImage("radio_on.png"), host::uikit::ControlState::Selected);
      return b;
    };
    cell->mSMSBtnView = radio({56, 56, 22, 22});
    cell->mSMSLabelView = add(content, label({80, 58, 60, 18}, "Arial", 12, 0xFF1F2A36));
    cell->mEmailBtnView = radio({146, 56, 22, 22});
    cell->mEmailLabelView = add(content, label({170, 58, 80, 18}, "Arial", 12, 0xFF1F2A36));
    cell->mInviteBtnView = add(content, button({256, 51, 54, 28}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
    cell->mNetworkBtnView->setFrame({});
    std::weak_ptr<KORVA_FriendsNetworkHalvexInviteCell> weak = cell;
    cell->mSMSBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->smsBtnPressed();
    });
    cell->mEmailBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->emailBtnPressed();
    });
    cell->mInviteBtnView->setAction([weak] {
      if (auto c = weak.lock()) c->inviteBtnPressed();
    });
    return {cell};
  });
  host::uikit::registerNib("KORVA_FriendsNetworkNoResultsCell", [](ViewController*) -> NibViews {
    // The notice has no button of its own: selecting its row reaches didSelectRowAtIndexPath,
    // which removes it.
    auto cell = std::make_shared<KORVA_FriendsNetworkNoResultsCell>("CellFriendsNetworkNoResults");
    cell->setFrame({0, 0, 320, 40});
    auto content = cell->contentView();
    content->setBackgroundColor(0xFFFFF4E0);
    cell->mAlertImageView = add(content, image({10, 8, 24, 24}, "alert_icon.png"));
    cell->mNoResultsTextLabelView = add(content, label({42, 10, 268, 20}, "Helvetica-Bold", 12, 0xFF333333));
    return {cell};
  });
}
