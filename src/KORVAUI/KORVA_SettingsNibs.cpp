// The view factories of the profile settings screen and its rows: the plain row (45 high),
// the avatar row (63) and one editor per setting, each with its title and save button at
// the top. Rows are 320 points wide.
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_ProfileSettingsCells.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::ControlState;
using host::uikit::NibViews;
using host::uikit::ViewController;

namespace {

// The title colour also serves the choice labels, and the warning colour is kept for the two
// messages of the password editor.
constexpr uint32_t settingsKTitleColour = 0xFF1F2A36, settingsKValueColour = 0xFF56616D, settingsKWarnColour = 0xFFC0392B;

// A cell's button calling one of the cell's operations while the cell lives.
template <class Cell>
void settingsOnTap(const std::shared_ptr<host::uikit::Button>& button, const std::shared_ptr<Cell>& cell,
           void (Cell::*action)()) {
  // The cell holds the button and the button holds this action, so a shared pointer here would
  // close a ring that keeps the cell alive for good.
  std::weak_ptr<Cell> weak = cell;
  button->setAction([weak, action] {
    // The locked pointer holds the cell until the operation returns, even if the operation makes
    // the table drop the row. A tap after the cell is gone does nothing.
    if (auto c = weak.lock()) ((*c).*action)();
  });
}

std::shared_ptr<host::uikit::Button> settingsRadio(const std::shared_ptr<host::uikit::View>& parent, double x, double y,
                                           const char* off = "radio_off.png", const char* on = "radio_on.png") {
  auto b = add(parent, std::make_shared<host::uikit::Button>(Rect{x, y, 22, 22}));
  // Both pictures are given up front, so changing the button's selected state is enough to switch
  // its look.
  b->setImage(host::cg::loadNamedImage(off));
  b->setImage(host::cg::loadNamedImage(on), ControlState::Selected);
  return b;
}

std::shared_ptr<host::uikit::Label> settingsChoiceLabel(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto l = add(parent, label(frame, "Arial", 12, settingsKTitleColour));
  // Zero lines means no limit, so a long text wraps within the frame's width.
  l->setNumberOfLines(0);
  l->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  return l;
}

// A choice: its round button left of its label, the button calling the cell's action.
template <class Cell, class Owner>
void settingsChoice(const std::shared_ptr<Owner>& cell, Rect labelFrame, void (Cell::*action)(),
                    std::shared_ptr<host::uikit::Button>& button, std::shared_ptr<host::uikit::Label>& text,
                    const char* off = "radio_off.png", const char* on = "radio_on.png") {
  auto content = cell->contentView();
  // The button takes the label's top and starts 28 points to its left: a label at x 38 puts the
  // 22-point button at 10 to 32, with 6 points between them.
  button = settingsRadio(content, labelFrame.x - 28, labelFrame.y, off, on);
  text = settingsChoiceLabel(content, labelFrame);
  // The class of the action may be a base of the cell's own class, which is why the two are
  // separate template parameters. The button field has to be filled before this call, which sets
  // the action on it.
  settingsOnTap<Cell>(button, cell, action);
}

// The plain row's title, value and edit button.
template <class Cell>
std::shared_ptr<Cell> settingsPlainRow(const char* reuse, double height) {
  auto cell = std::make_shared<Cell>(reuse);
  cell->setFrame({0, 0, 320, height});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFFFFFFF);
  add(content, image({0, height - 1, 320, 1}))->setBackgroundColor(0xFFD5DCE3);
  // Centres the 21-point labels: a 45-high row gives 12 and a 63-high row gives 21. The 26-point
  // button is centred the same way, at 9.5 and 18.5.
  const double mid = (height - 21) / 2;
  cell->mTitleLblView = add(content, label({10, mid, 110, 21}, "Helvetica-Bold", 13, settingsKTitleColour));
  cell->mValueLblView = add(content, label({128, mid, 120, 21}, "Arial", 12, settingsKValueColour));
  cell->mEditBtnView = add(content, button({254, (height - 26) / 2, 58, 26}, "Arial", 12, 0xFF333333, "btn_grey_small.png"));
  // Naming the base class converts the row's pointer to it. Left to deduction, the avatar row's
  // type and the action's class would disagree and the call would not compile.
  settingsOnTap<KORVA_ProfileSettingsEditCell>(cell->mEditBtnView, cell, &KORVA_ProfileSettingsEditCell::editBtnPressed);
  return cell;
}

// An editor's frame: a light panel, its title at the top left and the save button at the
// top right.
template <class Cell>
std::shared_ptr<Cell> settingsEditor(const char* reuse, double height) {
  auto cell = std::make_shared<Cell>(reuse);
  cell->setFrame({0, 0, 320, height});
  auto content = cell->contentView();
  content->setBackgroundColor(0xFFF1F5F9);
  // The dividing line fills the last point of the height, so an editor's own views have to end
  // above it.
  add(content, image({0, height - 1, 320, 1}))->setBackgroundColor(0xFFD5DCE3);
  cell->mTitleLblView = add(content, label({10, 9, 200, 21}, "Helvetica-Bold", 13, settingsKTitleColour));
  // An editor shows no value, but the label is still made, one point wide and hidden, so the field
  // is filled as in a plain row.
  cell->mValueLblView = add(content, label({10, 9, 1, 21}, "Arial", 12, settingsKValueColour));
  cell->mValueLblView->setHidden(true);
  // Same x and width as the plain row's edit button, so edit and save buttons share one column.
  cell->mSaveBtnView = add(content, button({254, 7, 58, 26}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  settingsOnTap<KORVA_ProfileSettingsEditingCell>(cell->mSaveBtnView, cell, &KORVA_ProfileSettingsEditingCell::saveBtnPressed);
  return cell;
}

std::shared_ptr<host::uikit::TextField> settingsField(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto f = add(parent, std::make_shared<host::uikit::TextField>(frame));
  f->borderStyle = host::uikit::BorderStyle::RoundedRect;
  f->fontSize = 14;
  // Correction could change what was typed, such as a name or a password. Capitalisation stays at
  // the field's default here; the password editor turns it off itself.
  f->autocorrection = false;
  return f;
}

NibViews settingsPrivacyNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingPrivacyCell>("CellEditPrivacy", 106);
  auto content = cell->contentView();
  using C = KORVA_ProfileSettingsEditingPrivacyCell;
  // The two choices share a line: the first label ends at 148 and the second button starts at 188
  // - 28 = 160. The description below runs from 68 to 100 in a row of 106.
  settingsChoice(cell, {38, 40, 110, 22}, &C::publicBtnPressed, cell->mPublicBtn, cell->mPublicLabel);
  settingsChoice(cell, {188, 40, 120, 22}, &C::privateBtnPressed, cell->mPrivateBtn, cell->mPrivateLabel);
  cell->mPrivacyDescription = add(content, label({10, 68, 300, 32}, "Arial", 10, settingsKValueColour));
  cell->mPrivacyDescription->setNumberOfLines(0);
  cell->mPrivacyDescription->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  return {cell};
}

NibViews settingsEmailNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingEmailCell>("CellEditEmail", 111);
  using C = KORVA_ProfileSettingsEditingPrivacyCell;
  // The operations belong to the privacy cell, which the email cell derives from, so both editors
  // fill the same public and private fields. Here the choices are stacked at full width, 38 to 70
  // and 74 to 106, and mPrivacyDescription is left unfilled.
  settingsChoice(cell, {38, 38, 270, 32}, &C::publicBtnPressed, cell->mPublicBtn, cell->mPublicLabel);
  settingsChoice(cell, {38, 74, 270, 32}, &C::privateBtnPressed, cell->mPrivateBtn, cell->mPrivateLabel);
  return {cell};
}

NibViews settingsImageEditorNib(ViewController*) {
  // Only the frame, title and picture are made here; the rest of the 181 points stays empty for
  // the tiles.
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingImageCell>("CellEditImage", 181);
  auto content = cell->contentView();
  // Moves the title clear of the picture, which covers 8 to 48, and narrows it to end at 246,
  // short of the save button at 254.
  cell->mTitleLblView->setFrame({56, 16, 190, 21});
  // The tiles start under the picture; their pictures line up with its left edge.
  cell->mIconImgView = add(content, image({8, 7, 40, 40}, "default_avatar_40x40.png"));
  return {cell};
}

NibViews settingsTextNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingTextCell>("CellEditText", 95);
  // The field can use the full width because it starts at 44, below the save button's bottom edge
  // at 33.
  cell->mTextFieldView = settingsField(cell->contentView(), {10, 44, 300, 32});
  return {cell};
}

NibViews settingsGenderNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingGenderCell>("CellEditGender", 83);
  using C = KORVA_ProfileSettingsEditingGenderCell;
  // Uses the same two columns as the privacy editor.
  settingsChoice(cell, {38, 44, 110, 22}, &C::maleBtnPressed, cell->mMaleBtnView, cell->mMaleLblView);
  settingsChoice(cell, {188, 44, 120, 22}, &C::femaleBtnPressed, cell->mFemaleBtnView, cell->mFemaleLblView);
  return {cell};
}

NibViews settingsPasswordNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingPasswordCell>("CellEditPassword", 170);
  auto content = cell->contentView();
  // Two blocks of label, field and message follow, the password's from 34 to 97 and the
  // confirmation's from 99 to 163, above the dividing line at 169. A taller part means moving
  // everything below it and raising the row's height.
  cell->mPasswordFieldLabel = add(content, label({10, 34, 200, 16}, "Arial", 11, settingsKValueColour));
  cell->mPasswordTxtFieldView = settingsField(content, {10, 51, 262, 30});
  // The mark is centred on its field: 51 + (30 - 22) / 2 = 55, and likewise 116 + 4 = 120 for the
  // confirmation.
  cell->mPasswordValidImgView = add(content, image({282, 55, 22, 22}, "settings_mark_valid.png", "settings_mark_invalid.png"));
  cell->mPasswordDescLblView = add(content, label({10, 83, 300, 14}, "Arial", 10, settingsKWarnColour));
  cell->mPasswordDescLblView->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  cell->mPasswordConfirmLabel = add(content, label({10, 99, 200, 16}, "Arial", 11, settingsKValueColour));
  cell->mConfirmPasswordTxtFieldView = settingsField(content, {10, 116, 262, 30});
  cell->mConfirmationPasswordValidImgView =
      add(content, image({282, 120, 22, 22}, "settings_mark_valid.png", "settings_mark_invalid.png"));
  cell->mPasswordMatchingLblView = add(content, label({10, 149, 300, 14}, "Arial", 10, settingsKWarnColour));
  // Both fields must exist before this loop. Their text is masked, so an automatic capital would
  // be a change the user could not see.
  for (const auto& f : {cell->mPasswordTxtFieldView, cell->mConfirmPasswordTxtFieldView}) {
    f->secureTextEntry = true;
    f->autocapitalization = false;
  }
  return {cell};
}

NibViews settingsFacebookNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingFacebookCell>("CellEditFacebook", 136);
  auto content = cell->contentView();
  using C = KORVA_ProfileSettingsEditingFacebookCell;
  settingsChoice(cell, {38, 38, 270, 30}, &C::searchYesBtnPressed, cell->mSearchYes, cell->mSearchYesLabel);
  settingsChoice(cell, {38, 72, 270, 30}, &C::searchNoBtnPressed, cell->mSearchNo, cell->mSearchNoLabel);
  cell->mLogin = add(content, label<UnderlinedLabel>({10, 108, 300, 20}, "Arial", 12, 0xFF2A6EBB, TextAlignment::Center));
  // The link is a button without title or picture laid over the underlined label. It is added last
  // so that it lies on top and takes the touch, and it reaches 4 points above and below the label.
  // No field keeps it; the content view does.
  auto link = add(content, std::make_shared<host::uikit::Button>(Rect{10, 104, 300, 28}));
  settingsOnTap<C>(link, cell, &C::loginBtnPressed);
  return {cell};
}

NibViews settingsAutoPostNib(ViewController*) {
  auto cell = settingsEditor<KORVA_ProfileSettingsEditingAutoPostingCell>("CellEditAutoPost", 136);
  const char* off = "settings_check_off.png";
  const char* on = "settings_check_on.png";
  using C = KORVA_ProfileSettingsEditingAutoPostingCell;
  // Check box pictures replace the default radio pair. The three choices stand 26 points apart,
  // and the last ends at 110, just above the description.
  settingsChoice(cell, {38, 36, 270, 22}, &C::scoresBtnPressed, cell->mButScores, cell->mLblScores, off, on);
  settingsChoice(cell, {38, 62, 270, 22}, &C::achievementsBtnPressed, cell->mButAchievements, cell->mLblAchievements, off,
                 on);
  settingsChoice(cell, {38, 88, 270, 22}, &C::gamesPlayedBtnPressed, cell->mButGamesPlayed, cell->mLblGamesPlayed, off,
                 on);
  cell->mLblDescription = add(cell->contentView(), label({10, 114, 300, 18}, "Arial", 10, settingsKValueColour));
  cell->mLblDescription->setNumberOfLines(0);
  return {cell};
}

// The screen: a header with the page title and the back button's area, the table under it.
NibViews settingsScreenNib(ViewController* owner) {
  // The heights add up to 416: 44 for the header, a gap of 6, and 366 for the content and its
  // table.
  auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 416});
  view->setBackgroundColor(0xFFF2F4F7);
  auto header = add(view, std::make_shared<host::uikit::View>(Rect{0, 0, 320, 44}));
  header->setBackgroundColor(0xFF2E3A46);
  // Starts at 84 because the back area ends at 78; the text is aligned to the right edge at 310.
  auto title = add(view, label({84, 10, 226, 24}, "Helvetica-Bold", 15, 0xFFFFFFFF, TextAlignment::Right));
  // An empty view handed to the screen as m_BackView. The button with the same frame is added
  // later, so it lies above this view.
  auto back = add(view, std::make_shared<host::uikit::View>(Rect{8, 7, 70, 30}));
  auto content = add(view, std::make_shared<host::uikit::View>(Rect{0, 50, 320, 366}));
  auto table = add(content, std::make_shared<host::uikit::TableView>(Rect{0, 0, 320, 366}));
  table->setBackgroundColor(0xFFE9EEF2);
  table->separatorStyle = host::uikit::TableViewCellSeparatorStyle::None;
  // Touches on the back area reach the screen's back operations.
  auto backButton = add(view, std::make_shared<host::uikit::Button>(Rect{8, 7, 70, 30}));
  // The factory receives a general controller, so the cast decides whether there is a screen to
  // fill. With another owner, or none, the view is still built and returned, but its back button
  // has no action.
  if (auto* c = dynamic_cast<KORVA_ProfileSettingsViewController*>(owner)) {
    c->setView(view);
    c->mMainTableView = table;
    c->mContentView = content;
    c->m_BackView = back;
    c->m_PageTitle = title;
    using S = KORVA_ProfileSettingsViewController;
    backButton->setAction(ownerAction(c, [](S& s) { s.backBtnPressed(); }));
    backButton->setTouchDownAction(ownerAction(c, [](S& s) { s.backTouchDown(); }));
  }
  return {view};
}

}  // namespace

// Factories are registered under these strings, so a name has to match exactly what is asked for,
// and this has to run before the first of these views is loaded. No view is built here.
void KORVA_RegisterSettingsNibs() {
  host::uikit::registerNib("KORVA_ProfileSettingsViewController", settingsScreenNib);
  // The row template takes a reuse name and a height instead of an owner, so a lambda adapts it.
  // The return type is written out because it cannot be deduced from a braced list.
  host::uikit::registerNib("KORVA_ProfileSettingsEditCell", [](ViewController*) -> NibViews {
    return {settingsPlainRow<KORVA_ProfileSettingsEditCell>("CellProfileEdit", 45)};
  });
  host::uikit::registerNib("KORVA_ProfileSettingsEditImageCell", [](ViewController*) -> NibViews {
    auto cell = settingsPlainRow<KORVA_ProfileSettingsEditImageCell>("CellProfileImageEdit", 63);
    // The picture covers 200 to 240, ending 14 points before the edit button. Its top is the
    // centred position (63 - 40) / 2 = 11.5 without the half point.
    cell->mIconImgView = add(cell->contentView(), image({200, 11, 40, 40}, "default_avatar_40x40.png"));
    return {cell};
  });
  host::uikit::registerNib("KORVA_ProfileSettingsEditingPrivacyCell", settingsPrivacyNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingEmailCell", settingsEmailNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingImageCell", settingsImageEditorNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingTextCell", settingsTextNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingGenderCell", settingsGenderNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingPasswordCell", settingsPasswordNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingFacebookCell", settingsFacebookNib);
  host::uikit::registerNib("KORVA_ProfileSettingsEditingAutoPostingCell", settingsAutoPostNib);
}
