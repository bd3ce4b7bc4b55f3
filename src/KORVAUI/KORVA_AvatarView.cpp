/*
 * Shows one avatar's picture once the picture request delivers it, and on a tap tells the delegate
 * before marking the tile selected.
 */
#include "KORVAUI/KORVA_AvatarView.h"

#include "App/SocialServiceWrappers.h"

KORVA_AvatarView::~KORVA_AvatarView() { pictures_.cancel(this); }

void KORVA_AvatarView::setAvatarInfo(const IdentityAvatar& avatar) {
  mAvatarInfo = avatar;
  pictures_.fetch(avatar.imageUrl.value_or(""), this, weak_from_this(), [this](const PictureInfo& info) {
    // A result without an image leaves the present picture in place.
    if (info.image && mAvatarImg) mAvatarImg->setImage(info.image);
  });
}

void KORVA_AvatarView::gameBtnAction() {
  if (!delegate || !delegate->respondsToAvatarSelected()) return;
  delegate->avatarSelected(*this, mAvatarImg ? mAvatarImg->image() : nullptr);
  // Marking comes last, so a delegate that deselects every tile in its callback still leaves this
  // one selected.
  selectAvatar();
}

void KORVA_AvatarView::selectAvatar() {
  if (mAvatarBtn) mAvatarBtn->setSelected(true);
}

void KORVA_AvatarView::deselectAvatar() {
  if (mAvatarBtn) mAvatarBtn->setSelected(false);
}
