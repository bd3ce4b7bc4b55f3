/*
 * Fills and lays out the cells of the profile screens and passes their presses on to the screen.
 * An info card stacks its entries from the top: each entry fits its label and value, and the next
 * one starts where it ends, so entries must be added in display order after clearEntry. The
 * expanded friend cards also open the block and report pop-ups and act as their delegate, relaying
 * the answer to the screen. The games row places tiles by a running index, which removeGames sets
 * back. A press is dropped when the cell's delegate doesn't implement KORVA_ProfileCellsDelegate.
 */
#include "KORVAUI/KORVA_ProfileCells.h"

#include "KORVAUI/KORVA_StringManager.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Nib.h"

using host::uikit::Rect;

namespace {

// An empty text counts as blank too, since the search finds nothing in it either.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

// --- the entry view ---

void KORVA_ProfileInfoEntryView::initializeOriginalRects() {
  // The frames are taken once, before setEntry changes them. Taking them again later would record
  // an already fitted label as the original, and a reused entry would drift with each new text.
  if (mRectsInitialized) return;
  mOriginalInfoEntryViewRect = frame();
  if (mCategoryLbl) mOriginalCategoryRect = mCategoryLbl->frame();
  if (mDataLbl) mOriginalDataRect = mDataLbl->frame();
  mRectsInitialized = true;
}

void KORVA_ProfileInfoEntryView::clearEntry() {
  if (mCategoryLbl) mCategoryLbl->setText({});
  if (mDataLbl) mDataLbl->setText(std::string());
}

void KORVA_ProfileInfoEntryView::setMaxNumberOfLines(int lines) {
  if (mDataLbl) mDataLbl->mMaxNumLines = lines;
}

void KORVA_ProfileInfoEntryView::setEntry(int, int, const std::string& category, const std::string& data) {
  initializeOriginalRects();
  // Goes back to the original frames first, so that what the previous text did to the sizes
  // doesn't carry over. This also resets y, which is why activateEntry places the entry
  // afterwards.
  setFrame(mOriginalInfoEntryViewRect);
  if (!mCategoryLbl || !mDataLbl) return;
  mCategoryLbl->setFrame(mOriginalCategoryRect);
  mDataLbl->setFrame(mOriginalDataRect);
  mCategoryLbl->setText(category);
  const double fitted = mCategoryLbl->sizeThatFits(0).width;
  mCategoryLbl->setFrame({mOriginalCategoryRect.x, mOriginalCategoryRect.y, fitted, mOriginalCategoryRect.height});
  // The value starts 2 points after the fitted label and takes the rest of the entry's width. With
  // the label at x 10 and 60 wide in a 200-point entry, x is 72 and the width 128.
  const double x = mOriginalCategoryRect.x + fitted + 2;
  const Rect start{x, mOriginalDataRect.y, mOriginalInfoEntryViewRect.width - x, mOriginalDataRect.height};
  mDataLbl->initialFrame = start;
  mDataLbl->setFrame(start);
  mDataLbl->mPreserveOriginalWidth = true;
  mDataLbl->setText(data);
  Rect own = frame();
  // Read after setText, because the value label may have grown with its text. activateEntry uses
  // this height to place the next entry.
  own.height = mDataLbl->frame().height;
  setFrame(own);
}

// --- the cards ---

KORVA_ProfileBaseInfoCell::~KORVA_ProfileBaseInfoCell() {
  mPreviousAvatarUrl.reset();
  // The picture callback holds a plain this, so the request is cancelled before the cell goes
  // away.
  pictures_.cancel(this);
}

void KORVA_ProfileBaseInfoCell::initialize() {
  KORVA_TableViewCell::initialize();
  mIsSelectable = false;
  // Forgets the last link, so a cell being set up again asks for its picture even if the link is
  // the same.
  mPreviousAvatarUrl = std::string();
  mNumEntries = 0;
}

void KORVA_ProfileBaseInfoCell::setAvatarImg(const std::optional<std::string>& link) {
  if (!link || link == mPreviousAvatarUrl) return;
  // Remembered before the answer comes, so repeated calls with one link make one request. A link
  // that failed is not asked again either while it remains the last one.
  mPreviousAvatarUrl = link;
  // Shows the default picture in place of the previous user's. It has to come before the fetch: a
  // picture delivered at once would otherwise be overwritten by the default.
  iconUrlDoneLoading(nullptr);
  pictures_.fetch(*link, this, weak_from_this(), [this](const PictureInfo& info) { iconUrlDoneLoading(info.image); });
}

void KORVA_ProfileBaseInfoCell::iconUrlDoneLoading(const std::shared_ptr<host::cg::Image>& image) {
  if (mAvatarImg) mAvatarImg->setImage(image ? image : host::cg::loadNamedImage("default_avatar.png"));
}

void KORVA_ProfileBaseInfoCell::setUserName(const std::string& name) {
  if (mUserNameLbl) mUserNameLbl->setText(name);
}

std::string KORVA_ProfileBaseInfoCell::getCatString(int category) {
  // A number without a case, such as 9, gives an empty label; activateEntry still shows the value.
  switch (category) {
    case 2: return KORVA_Text(KorvaText::KORVA_PROFILE_USERNAME_STR);
    case 3: return KORVA_Text(KorvaText::KORVA_PROFILE_HOME_STR);
    case 4: return KORVA_Text(KorvaText::KORVA_PROFILE_GENDER_STR);
    case 5: return KORVA_Text(KorvaText::KORVA_PROFILE_AGE_STR);
    case 6: return KORVA_Text(KorvaText::KORVA_PROFILE_EMAIL_STR);
    case 7: return KORVA_Text(KorvaText::KORVA_PROFILE_MOBILE_STR);
    case 8: return KORVA_Text(KorvaText::KORVA_STRING_PRIVACY_CAPS_COLON_STR);
    case 10: return KORVA_Text(KorvaText::KORVA_PROFILE_REAL_NAME_STR);
    case 11: return KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_DEFAULT_STR);
    default: return {};
  }
}

void KORVA_ProfileBaseInfoCell::switchLayoutPressed() {
  if (auto* d = profileDelegate()) d->switchLayout();
}

bool KORVA_ProfileBaseInfoCell::activateEntry(int category, const std::string& data) {
  // The count is checked first because it is the index into mEntries, which has getMaxEntries()
  // slots. A blank value takes no slot, so it leaves no gap in the card.
  if (mNumEntries >= getMaxEntries() || blank(data)) return false;
  const auto& entry = mEntries[mNumEntries];
  if (!entry) return false;
  entry->setHidden(false);
  // The limit is set before setEntry, which sizes the value. The e-mail entry may take two lines,
  // the others one.
  entry->setMaxNumberOfLines(category == 6 ? 2 : 1);
  entry->setEntry(0, 0, getCatString(category), data);
  if (mNumEntries > 0 && mEntries[mNumEntries - 1]) {
    const Rect previous = mEntries[mNumEntries - 1]->frame();
    Rect f = entry->frame();
    // Places the entry at the foot of the previous one: after an entry at y 40 that is 30 high,
    // this one goes to 70.
    f.y = previous.y + previous.height;
    entry->setFrame(f);
  }
  ++mNumEntries;
  return true;
}

void KORVA_ProfileBaseInfoCell::clearEntry() {
  mNumEntries = 0;
  for (const auto& entry : mEntries)
    if (entry) {
      entry->clearEntry();
      entry->setHidden(true);
    }
}

void KORVA_ProfileInfoCell::initialize() {
  setTexts();
  KORVA_ProfileBaseInfoCell::initialize();
}

void KORVA_ProfileInfoCell::viewWillAppear(bool) { setTexts(); }

void KORVA_ProfileInfoCell::setTexts() {
  if (mLogoutBtn) mLogoutBtn->setText(KORVA_Text(KorvaText::KORVA_PROFILE_LOGOUT_STR));
  if (mEditButton) mEditButton->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_EDIT_STR));
}

void KORVA_ProfileInfoCell::logoutPressed() {
  if (auto* d = profileDelegate()) d->logout();
}

void KORVA_ProfileInfoCell::editPressed() {
  if (auto* d = profileDelegate()) d->editPressed();
}

void KORVA_ProfileFriendExpandedCard::initialize() {
  // Calls the virtual offersRemove(), so it belongs here and not in a constructor, where the
  // derived class's answer isn't available yet.
  setLinkTexts();
  KORVA_ProfileFriendInfoCell::initialize();
}

void KORVA_ProfileFriendExpandedCard::viewWillAppear(bool) {
  setLinkTexts();
  closePopups();
}

void KORVA_ProfileFriendExpandedCard::viewWillDisappear(bool) { closePopups(); }

void KORVA_ProfileFriendExpandedCard::setLinkTexts() {
  if (mRemoveBtn) {
    mRemoveBtn->setText(offersRemove() ? KORVA_Text(KorvaText::KORVA_FRIENDS_REMOVE_FRIEND_STR) : std::string());
    mRemoveBtn->setHidden(!offersRemove());
  }
  if (mBlockBtn) mBlockBtn->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCK_STR));
  if (mReportBtn) mReportBtn->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_REPORT_STR));
}

void KORVA_ProfileFriendExpandedCard::removePressed() {
  // The link is hidden in this case, and the check also stops a call that arrives by another
  // route.
  if (!offersRemove()) return;
  if (auto* d = profileDelegate()) d->removeFriend();
}

void KORVA_ProfileFriendExpandedCard::openPopup(const std::shared_ptr<KORVA_Popup>& popup) {
  auto* d = profileDelegate();
  const auto parent = d ? d->popupParentView() : nullptr;
  // Called for its effect, ahead of view() and viewWillAppear, so that the pop-up has its view by
  // then. Whichever order appearsBeforeAdding() picks, viewWillAppear is sent once, even when
  // there is no parent to add the view to.
  popup->getView();
  if (appearsBeforeAdding()) popup->viewWillAppear(false);
  if (parent) parent->addSubview(popup->view());
  if (!appearsBeforeAdding()) popup->viewWillAppear(false);
}

void KORVA_ProfileFriendExpandedCard::blockPressed() {
  closePopups();
  popupBlockUserViewController = std::make_shared<KORVA_PopupBlockUserViewController>();
  popupBlockUserViewController->delegate = this;
  openPopup(popupBlockUserViewController);
  // The name is set after openPopup, once the pop-up's view has been asked for.
  popupBlockUserViewController->setUserName(mUserNameLbl ? mUserNameLbl->text() : std::string());
}

void KORVA_ProfileFriendExpandedCard::reportPressed() {
  closePopups();
  popupReportUserViewController = std::make_shared<KORVA_PopupReportUserViewController>();
  popupReportUserViewController->delegate = this;
  openPopup(popupReportUserViewController);
  popupReportUserViewController->setUserName(mUserNameLbl ? mUserNameLbl->text() : std::string());
}

void KORVA_ProfileFriendExpandedCard::blockUser() {
  if (auto* d = profileDelegate()) d->blockFriend();
}

void KORVA_ProfileFriendExpandedCard::reportUserWithMessage(const std::string& message) {
  if (auto* d = profileDelegate()) d->reportFriendWithMessage(message);
}

void KORVA_ProfileFriendExpandedCard::closePopups() {
  if (popupBlockUserViewController) {
    // The delegate is cleared before closing, so the pop-up can't call back into the card while it
    // is being taken down. With no pop-up open this does nothing, so it can be called freely.
    popupBlockUserViewController->delegate = nullptr;
    popupBlockUserViewController->closePopup();
    popupBlockUserViewController.reset();
  }
  if (popupReportUserViewController) {
    popupReportUserViewController->delegate = nullptr;
    popupReportUserViewController->closePopup();
    popupReportUserViewController.reset();
  }
}

// --- the games row ---

void KORVA_ProfileGamesCell::reset() {
  // Resets the counts and title but leaves the tiles in place; removeGames takes those out.
  mNumGames = 0;
  mNumGameEntries = 0;
  if (mCounter) mCounter->setLblValue(0);
  setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_MY_GAMES_STR));
}

void KORVA_ProfileGamesCell::initialize() {
  KORVA_TableViewCell::initialize();
  mIsSelectable = false;
  reset();
}

void KORVA_ProfileGamesCell::viewWillAppear(bool animated) {
  KORVA_TableViewCell::viewWillAppear(animated);
  reset();
}

int KORVA_ProfileGamesCell::getNewHeight(int games) {
  // Counts the lines after the first. 8 games give 2 - 1 = 1, so 94 + 139 = 233; 9 give 2 - 0 = 2,
  // so 327. Without the correction a full last line would add an empty one.
  return (games / 4 - (games % 4 == 0 ? 1 : 0)) * 94 + 139;
}

void KORVA_ProfileGamesCell::setTitle(const std::string& title) {
  if (mTitleLbl) mTitleLbl->setText(title);
}

void KORVA_ProfileGamesCell::addGame(const GameInfo& game, const SocialUser* profileUser) {
  auto tile = host::uikit::firstNibObject<KORVA_GameView>(KORVA_LoadNib("KORVA_GameView", nullptr));
  if (!tile) return;
  tile->initialize();
  tile->delegate = delegate;
  contentView()->addSubview(tile);
  tile->setGameInfo(game, profileUser);
  const int i = mNumGameEntries;
  Rect f = tile->frame();
  f.x = (i % 4) * (f.width + 4) + 22;
  f.y = (i / 4) * (f.height + 4) + 33;
  tile->setFrame(f);
  // An entry with both ids equal to 1 takes a place in the grid but is left out of the number
  // shown, which is why there are two counts.
  const bool moreGames = game.m_productId == 1 && game.m_sellId == 1;
  ++mNumGameEntries;
  if (!moreGames) ++mNumGames;
  if (mCounter) mCounter->setLblValue(mNumGames);
}

void KORVA_ProfileGamesCell::stopAnimation() {
  if (mActivityIndicatorView && mActivityIndicatorView->isAnimating()) mActivityIndicatorView->stopAnimating();
}

void KORVA_ProfileGamesCell::removeGames() {
  // Works on its own list, as removing a tile changes the content view's children during the loop.
  // Checking the type keeps other subviews in place.
  const auto subviews = contentView()->subviews();
  for (const auto& v : subviews)
    if (std::dynamic_pointer_cast<KORVA_GameView>(v)) v->removeFromSuperview();
  mNumGames = 0;
  mNumGameEntries = 0;
  // The spinner runs from here until stopAnimation is called; addGame doesn't stop it.
  if (mActivityIndicatorView && !mActivityIndicatorView->isAnimating()) mActivityIndicatorView->startAnimating();
}

// --- the terms row ---

void KORVA_ProfileTermsAndPolicyCell::initialize() {
  KORVA_TableViewCell::initialize();
  mIsSelectable = false;
  setTexts();
}

void KORVA_ProfileTermsAndPolicyCell::setLinkColour(uint32_t argb) {
  for (const auto& link : {mTermsBtn, mPrivacyBtn, mAboutBtn})
    if (link) {
      link->setTextColor(argb);
      link->setHighlightedTextColor(argb);
    }
}

// Sets the texts again on each appearance, so they follow what KORVA_Text returns at that time.
void KORVA_ProfileTermsAndPolicyCell::viewWillAppear(bool) { setTexts(); }

void KORVA_ProfileTermsAndPolicyCell::setTexts() {
  if (mTermsBtn) mTermsBtn->setText(KORVA_Text(KorvaText::KORVA_PROFILE_TOS_STR));
  if (mPrivacyBtn) mPrivacyBtn->setText(KORVA_Text(KorvaText::KORVA_PROFILE_PRIVACY_POLICY_STR));
  if (mAboutBtn) mAboutBtn->setText(KORVA_Text(KorvaText::KORVA_PROFILE_ABOUT_STR));
}

void KORVA_ProfileTermsAndPolicyCell::termsOfUseAction() {
  if (auto* d = profileDelegate()) d->showTermsOfUse();
}
void KORVA_ProfileTermsAndPolicyCell::privacyPolicyAction() {
  if (auto* d = profileDelegate()) d->showPrivacyPolicy();
}
void KORVA_ProfileTermsAndPolicyCell::aboutAction() {
  if (auto* d = profileDelegate()) d->showAbout();
}
