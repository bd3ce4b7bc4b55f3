#pragma once
// The user rows of the overlay's lists: a picture, a name, a description fitted to its
// text and a time, with the nib frames kept so the labels can shift left and come back.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_PictureRequest.h"
#include "KORVAUI/KORVA_TableViewCell.h"

class KORVA_CommonUserCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  ~KORVA_CommonUserCell() override;

  void initialize() override;
  void setName(const std::string& name);
  void setTime(const std::string& time);
  // Keeps x, y and the nib width; the height becomes the text's within the nib box.
  void setDesc(const std::string& description);
  // Pictures come only through the picture cache: this logs and changes nothing.
  void setIcon(const std::shared_ptr<host::cg::Image>& image);
  void setIconDefault();
  // The default avatar at once, then the address's picture when it comes.
  void setIconUrl(const std::string& url);
  void highlightCell(bool highlighted) override;
  // Shows or hides the arrow; the table's touch highlight is off either way.
  void setSelectable(bool selectable);
  static void shiftLabelLeft(host::uikit::Label& label, double x);
  void shiftLabelsLeft(bool shift);

  std::shared_ptr<host::uikit::ImageView> mIconImgView, mMoreImgView, mSelBGImgView;
  std::shared_ptr<host::uikit::Label> mNameLblView, mDescLblView, mTimeLblView;
  host::uikit::Rect mOriginalNameRect, mOriginalDescRect, mOriginalTimeRect;

 protected:
  KORVA_PictureRequest pictures_;

 private:
  bool mOnce = false;
};

class KORVA_FriendCell : public KORVA_CommonUserCell {
 public:
  using KORVA_CommonUserCell::KORVA_CommonUserCell;
  static std::string getNibName() { return "KORVA_FriendCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
};

class KORVA_FriendRequestCell : public KORVA_CommonUserCell {
 public:
  using KORVA_CommonUserCell::KORVA_CommonUserCell;
  static std::string getNibName() { return "KORVA_FriendRequestCell"; }
};
