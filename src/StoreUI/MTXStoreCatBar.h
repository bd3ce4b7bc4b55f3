#pragma once
// The store's category bar along the bottom of the item screen: "MyStuff", "New", the
// server's categories a page at a time with "More" to turn the page, and up to two
// promotional thumbs in free slots. A touch picks a category and asks for its items.
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/Label.h"
#include "host/uikit/View.h"

namespace host::cg {
class Image;
}

// One button's data and views.
class MTXStoreCatButton {
 public:
  MTXStoreCatButton(std::string key, std::string label, bool pressed);
  // Shows the button's image and label with the box's top-left at p, in `parent`.
  void renderAtPoint(host::uikit::Point p, host::uikit::View& parent);
  void setButtonPressed(bool pressed) { m_bButPressed = pressed; }

  std::shared_ptr<host::cg::Image> m_RegImg, m_SelImg;
  std::string m_Title;
  bool m_bButPressed = false;
  std::shared_ptr<host::uikit::ImageView> myImgView;
  std::shared_ptr<host::uikit::Label> myTitleLabel;
  int m_iBadges = 0;
};

class MTXStoreCatBar : public host::uikit::View {
 public:
  explicit MTXStoreCatBar(host::uikit::Rect frame);

  void updateCategoriesList();
  void renderAtPoint();
  void renderBadge(int n, host::uikit::Point p);
  void receiveTouchPoint(host::uikit::Point p);
  void handleMoreButtonPress();
  void setCategory(const std::string& key);
  void unselectAll();
  void removeAllViews();

  bool takesTouches() const override { return true; }
  void touchEnded(host::uikit::Point p, bool inside) override;

  // What is shown, for the screen and for tests.
  int currentArrayPos = 0;
  int newBadgesCount = 0;
  int thumbsCount = 0;
  std::string thumb1URL, thumb2URL;
  MTXStoreCatButton buttonMyStuff, buttonNew, buttonMore;
  std::vector<std::shared_ptr<MTXStoreCatButton>> categoriesList;
  std::shared_ptr<MTXStoreCatButton> thumb1, thumb2;
  // The buttons drawn by the last render, left to right, with their slot x positions.
  struct Placed {
    std::string key;
    double x = 0;
    int badge = 0;
  };
  std::vector<Placed> placed;

 private:
  void place(MTXStoreCatButton& button, double x, bool withBadge);
  std::vector<std::shared_ptr<host::cg::Image>> badgeImgs;
  std::shared_ptr<host::uikit::ImageView> background;
};
