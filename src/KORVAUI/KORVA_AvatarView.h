#pragma once
// One tile of the avatar picker: the avatar's picture from the picture cache, a tap told
// to the delegate, and a selected mark.
#include <memory>

#include "KORVAUI/KORVA_PictureRequest.h"
#include "host/uikit/Button.h"
#include "online/social/IdentityRecords.h"

class KORVA_AvatarView;

class KORVA_AvatarViewDelegate {
 public:
  virtual ~KORVA_AvatarViewDelegate() = default;
  // False for a delegate that does not take the choice: a tap then does nothing.
  virtual bool respondsToAvatarSelected() const { return true; }
  virtual void avatarSelected(KORVA_AvatarView& view, const std::shared_ptr<host::cg::Image>& image) = 0;
};

class KORVA_AvatarView : public host::uikit::View {
 public:
  explicit KORVA_AvatarView(host::uikit::Rect frame = {}) : View(frame) {}
  ~KORVA_AvatarView() override;
  void initialize() {}
  // Cancels this tile's picture requests and asks for the record's picture.
  void setAvatarInfo(const IdentityAvatar& avatar);
  const IdentityAvatar& avatarInfo() const { return mAvatarInfo; }
  void gameBtnAction();
  void selectAvatar();
  void deselectAvatar();

  KORVA_AvatarViewDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mAvatarImg, mAvatarBtn;

 private:
  IdentityAvatar mAvatarInfo;
  KORVA_PictureRequest pictures_;
};
