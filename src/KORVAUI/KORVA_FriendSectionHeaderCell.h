#pragma once
// The collapsible header of a friend-list section: a title, a network icon or a counter,
// and an arrow turned a quarter counter-clockwise while the section is collapsed.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_CounterView.h"
#include "KORVAUI/KORVA_TableViewCell.h"

class KORVA_FriendSectionHeaderCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_FriendSectionHeaderCell"; }
  // The bundle picture of a search network (0 contacts ... 4 Twitter), null above 4.
  static const char* networkIconName(int network);
  void setTitle(const std::string& title);
  void setCounterValue(int value);
  void setIconImg(int network);
  void setIsCollapsed(bool collapsed);

  std::shared_ptr<host::uikit::Label> mTitleLblView;
  std::shared_ptr<host::uikit::ImageView> mIconImgView, mArrowImgView;
  std::shared_ptr<KORVA_CounterView> mCounterView;
};
