/*
 * Fills the views that a nib has put into a user row and passes over those the nib left out.
 * initialize records the label frames, and setDesc and shiftLabelsLeft work from these records, so
 * it must run after the views are attached and before either of them. Pictures go through one
 * request object per row, which is cancelled before the next picture is asked for.
 */
#include "KORVAUI/KORVA_CommonUserCell.h"

#include "App/CoreEvents.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/graphics2d/Png.h"

namespace {
constexpr const char* kDefaultAvatar = "default_avatar_40x40.png";
}

KORVA_CommonUserCell::~KORVA_CommonUserCell() { pictures_.cancel(this); }

void KORVA_CommonUserCell::initialize() {
  KORVA_TableViewCell::initialize();
  // A second recording could take shifted or fitted frames for the nib's own.
  if (mOnce) return;
  mOnce = true;
  if (mNameLblView) mOriginalNameRect = mNameLblView->frame();
  if (mDescLblView) mOriginalDescRect = mDescLblView->frame();
  if (mTimeLblView) mOriginalTimeRect = mTimeLblView->frame();
}

void KORVA_CommonUserCell::setName(const std::string& name) {
  if (mNameLblView) mNameLblView->setText(name);
}

void KORVA_CommonUserCell::setTime(const std::string& time) {
  if (mTimeLblView) mTimeLblView->setText(time);
}

void KORVA_CommonUserCell::setDesc(const std::string& description) {
  if (!mDescLblView) return;
  // Measuring against the nib box, not the present frame, lets a long text grow again after a
  // short one.
  const host::uikit::Size fit = host::uikit::measureText(description, mDescLblView->style(),
                                                         {mOriginalDescRect.width, mOriginalDescRect.height});
  host::uikit::Rect f = mDescLblView->frame();
  f.width = mOriginalDescRect.width;
  f.height = fit.height;
  mDescLblView->setFrame(f);
  mDescLblView->setText(description);
}

void KORVA_CommonUserCell::setIcon(const std::shared_ptr<host::cg::Image>&) {
  QRLNLog("KORVA_CommonUserCell setIcon:: Please use PictureImageCache to load images.");
}

void KORVA_CommonUserCell::setIconDefault() {
  // A reused row's earlier picture request must not land after the default.
  pictures_.cancel(this);
  if (mIconImgView) mIconImgView->setImage(host::cg::loadNamedImage(kDefaultAvatar));
}

void KORVA_CommonUserCell::setIconUrl(const std::string& url) {
  setIconDefault();
  pictures_.fetch(url, this, weak_from_this(), [this](const PictureInfo& info) {
    if (!mIconImgView) return;
    mIconImgView->setImage(info.image ? info.image : host::cg::loadNamedImage(kDefaultAvatar));
  });
}

void KORVA_CommonUserCell::highlightCell(bool highlighted) {
  if (mSelBGImgView) mSelBGImgView->setHighlighted(highlighted);
}

void KORVA_CommonUserCell::setSelectable(bool selectable) {
  if (mMoreImgView) mMoreImgView->setHidden(!selectable);
  mIsSelectable = false;
}

void KORVA_CommonUserCell::shiftLabelLeft(host::uikit::Label& label, double x) {
  host::uikit::Rect f = label.frame();
  // The right edge stays put: going from x 60, width 220 to x 10 gives width 270, and both end at
  // 280.
  f.width += f.x - x;
  f.x = x;
  label.setFrame(f);
}

// Shifting twice changes nothing more. Shifting back restores whole nib frames, so a height fitted
// by setDesc is lost too.
void KORVA_CommonUserCell::shiftLabelsLeft(bool shift) {
  if (shift) {
    const double x = mIconImgView ? mIconImgView->frame().x : 0;
    for (auto* label : {mNameLblView.get(), mDescLblView.get(), mTimeLblView.get()})
      if (label) shiftLabelLeft(*label, x);
    return;
  }
  if (mNameLblView) mNameLblView->setFrame(mOriginalNameRect);
  if (mDescLblView) mDescLblView->setFrame(mOriginalDescRect);
  if (mTimeLblView) mTimeLblView->setFrame(mOriginalTimeRect);
}

void KORVA_FriendCell::initialize() {
  KORVA_CommonUserCell::initialize();
  viewWillAppear(false);
}

// Cancels a running picture request through setIconDefault, so setIconUrl has to come after this.
void KORVA_FriendCell::viewWillAppear(bool) {
  setDesc(KORVA_StringManager::getSharedInstance().getStringWithKey(KorvaText::KORVA_FRIENDS_LAST_LOGIN_STR));
  setIconDefault();
}
