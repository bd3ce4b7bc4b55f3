/*
 * Draws the store's category bar and turns touches on it into category changes.
 * updateCategoriesList rebuilds the buttons, badges and thumbs from the shared store info, and
 * renderAtPoint then lays them out in slots of equal width. A touch is mapped back to a slot with
 * the same arithmetic, so drawing and hit testing must change together. Picking a new category
 * stores it in m_CurrCat, shows the loading message and requests the items. The highlight is
 * derived again from m_CurrCat at the next updateCategoriesList.
 */
#include "StoreUI/MTXStoreCatBar.h"

#include <algorithm>

#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/StoreCatalogue.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXStoreViewController.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/Png.h"

using host::uikit::Point;
using host::uikit::Rect;

namespace {

// Without a controller or a matching string the label is empty. The bar reads its labels once, in
// its constructor, so the controller's string table has to be loaded before the bar is built.
std::string CatText(const char* key) {
  MTXStoreController* c = StoreController();
  const auto text = c ? c->getString(key) : std::nullopt;
  return text.value_or("");
}

// A category's picture: the record's data value (base64 in "$data"), decoded.
std::shared_ptr<host::cg::Image> CatImage(const nlohmann::json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return nullptr;
  const auto bytes = host::plistDataBytes(record[key]);
  return bytes ? host::cg::decodeImage(bytes->data(), bytes->size()) : nullptr;
}

// Unset bytes give a null image, and the button then draws its label alone.
std::shared_ptr<host::cg::Image> CatBytesImage(const std::optional<std::string>& bytes) {
  return bytes ? host::cg::decodeImage(bytes->data(), bytes->size()) : nullptr;
}

}  // namespace

// The key is kept in m_Title and identifies the category, while the label is only display text.
// The views are created once here and reused by each render.
MTXStoreCatButton::MTXStoreCatButton(std::string key, std::string label, bool pressed)
    : m_Title(std::move(key)), m_bButPressed(pressed) {
  const StoreLayoutMetrics& m = StoreLayout();
  myImgView = std::make_shared<host::uikit::ImageView>(nullptr, Rect{0, 0, double(m.catButtonWidth),
                                                                     double(m.catButtonHeight)});
  myImgView->setName("CatImage");
  myTitleLabel = std::make_shared<host::uikit::Label>(Rect{}, std::move(label));
  myTitleLabel->setName("CatLabel");
  myTitleLabel->setBackgroundColor(0);
  myTitleLabel->setTextColor(0xFFFFFFFF);
  myTitleLabel->setTextAlignment(host::cg::TextAlignment::Center);
  myTitleLabel->setFont("DejaVu Sans", 11, true);
}

// The picture is centred in the slot and moved down by 3: a 40 wide image in a 60 wide slot starts
// 10 from the slot's left edge. Without an image the view fills the slot less 2 each way.
void MTXStoreCatButton::renderAtPoint(Point p, host::uikit::View& parent) {
  const StoreLayoutMetrics& m = StoreLayout();
  const double cw = m.catButtonWidth, ch = m.catButtonHeight;
  const auto& image = m_bButPressed ? m_SelImg : m_RegImg;
  myImgView->setImage(image);
  if (image)
    myImgView->setFrame({p.x + (cw - image->width()) * 0.5, p.y + (ch - image->height()) * 0.5 + 3,
                         double(image->width()), double(image->height())});
  else
    myImgView->setFrame({p.x, p.y + 3, cw - 2, ch - 2});
  myTitleLabel->setFrame({p.x, p.y + ch - 10, cw, 12});
  parent.addSubview(myImgView);
  parent.addSubview(myTitleLabel);
}

// "New" starts pressed, which matches the category set at the end of this constructor and the
// controller's first request for new items.
MTXStoreCatBar::MTXStoreCatBar(Rect frame)
    : View(frame),
      buttonMyStuff("MyStuff", CatText("MyStuff"), false),
      buttonNew("New", CatText("New"), true),
      buttonMore("More", CatText("More"), false) {
  const StoreLayoutMetrics& m = StoreLayout();
  background = std::make_shared<host::uikit::ImageView>(
      host::cg::loadNamedImage(StoreLandscape() ? "bottombar.png" : "bottombar_port.png"),
      Rect{0, 0, double(m.screenWidth), 49.0});
  background->setName("BottomBar");
  background->setContentMode(host::uikit::ContentMode::ScaleToFill);
  const std::pair<MTXStoreCatButton*, const char*> images[] = {
      {&buttonMyStuff, "mystuff"}, {&buttonNew, "new"}, {&buttonMore, "more"}};
  for (const auto& [button, stem] : images) {
    button->m_RegImg = host::cg::loadNamedImage(std::string(stem) + "_lo.png");
    button->m_SelImg = host::cg::loadNamedImage(std::string(stem) + "_hi.png");
  }
  // Image n is stored at index n - 1, which renderBadge relies on. The ten images are also why
  // category badges are capped at 10.
  for (int n = 1; n <= 10; ++n) badgeImgs.push_back(host::cg::loadNamedImage("badge_" + std::to_string(n) + ".png"));
  // This replaces whatever category the store info held before, so a newly built bar opens on
  // "New".
  if (StoreInfo()) StoreInfo()->m_CurrCat = "New";
}

// Call this after the store info's lists or current category change. It replaces the category and
// thumb buttons, so pointers to the old ones must not be kept across the call.
void MTXStoreCatBar::updateCategoriesList() {
  MTXStoreInfo* info = StoreInfo();
  if (!info) return;
  const int slots = StoreLayout().categorySlots;
  categoriesList.clear();
  // An empty category counts as "New", so one button has a reason to be highlighted.
  if (info->m_CurrCat.empty()) info->m_CurrCat = "New";
  const std::string& current = info->m_CurrCat;
  unselectAll();
  if (current == "MyStuff") buttonMyStuff.setButtonPressed(true);
  if (current == "New") buttonNew.setButtonPressed(true);
  removeAllViews();
  const nlohmann::json& cats = info->mtxCatsList.is_array() ? info->mtxCatsList : nlohmann::json::array();
  for (size_t i = 0; i < cats.size(); ++i) {
    const auto& cat = cats[i];
    // The id is turned into text because m_CurrCat and the button keys are compared as text.
    const std::string key = host::describe(cat.value("categoryId", nlohmann::json(0)));
    const std::string title = cat.contains("title") && cat["title"].is_string() ? cat["title"].get<std::string>() : "";
    auto button = std::make_shared<MTXStoreCatButton>(key, title, key == current);
    // Moves to the page holding the current category by rounding its index down to a page start.
    // With 4 slots a page holds 3 categories, so index 5 gives 5 / 3 * 3 = 3. The test on slots
    // avoids a division by zero.
    if (button->m_bButPressed && slots > 1)
      currentArrayPos = static_cast<int>(i) / (slots - 1) * (slots - 1);
    button->m_RegImg = CatImage(cat, "imageOff");
    button->m_SelImg = CatImage(cat, "imageOn");
    const int badges = host::intValue(cat.value("badgesCount", nlohmann::json(0)));
    if (badges >= 1) button->m_iBadges = std::min(badges, 10);
    categoriesList.push_back(button);
  }
  newBadgesCount = GetNewItemsBadgeCount();
  // Up to ten new items are shown as counted. Above that, the open "New" category uses the length
  // of the item list, and any other category shows 10.
  if (newBadgesCount <= 10)
    buttonNew.m_iBadges = newBadgesCount;
  else if (current == "New")
    buttonNew.m_iBadges = info->mtxItemsList.is_array() ? static_cast<int>(info->mtxItemsList.size()) : 0;
  else
    buttonNew.m_iBadges = 10;

  const int count = static_cast<int>(categoriesList.size());
  // Thumbs get only the slots the categories leave free, two at most. With 4 slots, 3 categories
  // leave one thumb, 1 category leaves two, and 4 or more leave none.
  thumbsCount = count < slots ? std::min(slots - count, 2) : 0;
  // Old thumbs are dropped first. Below, thumbsCount is lowered to the banners at hand, so a count
  // of 1 or 2 means that the matching thumb and URL were set in this pass. The URLs themselves are
  // not cleared, so read them only under that count.
  thumb1.reset();
  thumb2.reset();
  const nlohmann::json& thumbs = info->mtxThumbsList.is_array() ? info->mtxThumbsList : nlohmann::json::array();
  if (thumbsCount >= 1 && !thumbs.empty()) {
    const Banner first = Banner::decode(thumbs[0]);
    thumb1 = std::make_shared<MTXStoreCatButton>("Thumb1", "", false);
    // Both states share one picture, since a thumb opens a URL and is not highlighted.
    thumb1->m_RegImg = thumb1->m_SelImg = CatBytesImage(first.m_ImgData);
    thumb1URL = first.m_URL.value_or("");
    if (thumbsCount == 2 && thumbs.size() >= 2) {
      const Banner second = Banner::decode(thumbs[1]);
      thumb2 = std::make_shared<MTXStoreCatButton>("Thumb2", "", false);
      thumb2->m_RegImg = thumb2->m_SelImg = CatBytesImage(second.m_ImgData);
      thumb2URL = second.m_URL.value_or("");
    } else {
      thumbsCount = 1;
    }
  } else if (thumbs.empty()) {
    thumbsCount = 0;
  }
  renderAtPoint();
}

// Draws one button and records it in placed, with badge 0 when its badge is not wanted. The badge
// is added after the button so that it lies on top.
void MTXStoreCatBar::place(MTXStoreCatButton& button, double x, bool withBadge) {
  button.renderAtPoint({x, 0}, *this);
  if (withBadge) renderBadge(button.m_iBadges, {x, 0});
  placed.push_back({button.m_Title, x, withBadge ? button.m_iBadges : 0});
}

// Slots 0 and 1 are "MyStuff" and "New", and categories start at slot 2. The button views outlive
// the clearing because the buttons own them, while badge views are made anew each time.
void MTXStoreCatBar::renderAtPoint() {
  const StoreLayoutMetrics& m = StoreLayout();
  const double cw = m.catButtonWidth;
  const int slots = m.categorySlots;
  removeAllViews();
  placed.clear();
  addSubview(background);
  place(buttonMyStuff, 0, false);
  place(buttonNew, cw, true);
  const int count = static_cast<int>(categoriesList.size());
  // When the categories don't fit, one slot goes to "More". With 4 slots and 7 categories,
  // position 3 shows indices 3 to 5 in slots 2 to 4 and "More" in slot 5, and position 6 shows
  // index 6 alone.
  if (count > slots) {
    const int shown = std::min(slots - 1, count - currentArrayPos);
    for (int k = 0; k < shown; ++k) place(*categoriesList[static_cast<size_t>(currentArrayPos + k)], (2 + k) * cw, true);
    place(buttonMore, (slots + 1) * cw, false);
  } else {
    for (int k = 0; k < count; ++k) place(*categoriesList[static_cast<size_t>(k)], (2 + k) * cw, true);
  }
  if (thumbsCount >= 1 && thumb1) place(*thumb1, m.screenWidth - cw, false);
  if (thumbsCount == 2 && thumb2) place(*thumb2, m.screenWidth - 2 * cw, false);
}

// Numbers outside the range of loaded badge images draw nothing, which covers zero.
void MTXStoreCatBar::renderBadge(int n, Point p) {
  if (n < 1 || n > static_cast<int>(badgeImgs.size())) return;
  const auto& image = badgeImgs[static_cast<size_t>(n - 1)];
  auto badge = std::make_shared<host::uikit::ImageView>(
      image, Rect{p.x + 43.0, p.y + 5.0, image ? double(image->width()) : 0, image ? double(image->height()) : 0});
  badge->setName("Badge" + std::to_string(n));
  addSubview(badge);
}

// Steps by one page and wraps to the start: with 4 slots and 7 categories the position goes 0, 3,
// 6, 0. The caller has to render afterwards.
void MTXStoreCatBar::handleMoreButtonPress() {
  const int step = StoreLayout().categorySlots - 1;
  currentArrayPos = currentArrayPos + step < static_cast<int>(categoriesList.size()) ? currentArrayPos + step : 0;
}

// Touches are ignored while the store is busy, so a second request can't start from here during
// the first.
void MTXStoreCatBar::receiveTouchPoint(Point p) {
  if (IsStoreBusy()) return;
  MTXStoreInfo* info = StoreInfo();
  if (!info) return;
  const StoreLayoutMetrics& m = StoreLayout();
  const int slots = m.categorySlots;
  // Thumbs sit at the right edge, where they are drawn: in landscape that is not the
  // slot after the last category slot.
  const double cw = m.catButtonWidth;
  // With a screen 480 wide and slots of 60, the first thumb takes x from 420 and the second 360 up
  // to 420. Thumbs are tested before the slots and win where both would match.
  const bool onThumb1 = thumbsCount >= 1 && p.x >= m.screenWidth - cw;
  const bool onThumb2 = thumbsCount == 2 && p.x >= m.screenWidth - 2 * cw && p.x < m.screenWidth - cw;
  if (onThumb1 || onThumb2) {
    info->launchURL(onThumb1 ? thumb1URL : thumb2URL);
    renderAtPoint();
    return;
  }
  const int slot = m.catButtonWidth > 0 ? static_cast<int>(p.x / m.catButtonWidth) : 0;
  const int count = static_cast<int>(categoriesList.size());
  std::optional<std::string> chosen;
  if (slot == 0) {
    buttonMyStuff.setButtonPressed(true);
    chosen = "MyStuff";
  } else if (slot == 1) {
    buttonNew.setButtonPressed(true);
    chosen = "New";
  } else if (slot >= 2) {
    int index = -1;
    if (count > slots) {
      if (slot == slots + 1) {
        handleMoreButtonPress();
        chosen = "More";
      } else {
        // Undoes the layout of renderAtPoint: at position 3, slot 2 is category 3. The range check
        // below rejects empty slots after the last category.
        index = currentArrayPos + slot - 2;
      }
    } else {
      index = slot - 2;
    }
    if (index >= 0 && index < count) {
      categoriesList[static_cast<size_t>(index)]->setButtonPressed(true);
      chosen = categoriesList[static_cast<size_t>(index)]->m_Title;
    }
  }

  // "More" and empty slots leave the category alone, so a redraw is enough.
  if (!chosen || *chosen == "More") {
    renderAtPoint();
    return;
  }
  // Touching the open category sends no new request.
  if (*chosen == info->m_CurrCat) {
    renderAtPoint();
    return;
  }
  unselectAll();
  // The category being left is recorded as visited, once, before m_CurrCat is overwritten.
  if (!info->m_CurrCat.empty() &&
      std::find(info->m_VisitedCats.begin(), info->m_VisitedCats.end(), info->m_CurrCat) == info->m_VisitedCats.end())
    info->m_VisitedCats.push_back(info->m_CurrCat);
  info->m_CurrCat = *chosen;
  setCategory(*chosen);
  if (MTXStoreController* c = StoreController()) c->storeView->hideProductPage();
}

// Shows the loading message before asking for items. Any key other than "MyStuff" and "New" is
// passed on as a server category id.
void MTXStoreCatBar::setCategory(const std::string& key) {
  StartStoreLoading(0);
  LogServer(40001, 3, key, 0, nullptr, host::nowWallMs());
  // With the descriptor packs: the cards show the screenshots the packs hold.
  int id;
  if (key == "MyStuff")
    id = GetAllItemsForListener(true, 1);
  else if (key == "New")
    id = GetNewItemsForListener(true, 1);
  else
    id = GetItemsInCategoryForListener(key, true, 1);
  // Kept, so that Cancel on the loading alert cancels this request.
  if (MTXStoreController* c = StoreController()) c->m_currRequestId = id;
}

void MTXStoreCatBar::unselectAll() {
  buttonMyStuff.setButtonPressed(false);
  buttonNew.setButtonPressed(false);
  buttonMore.setButtonPressed(false);
  for (auto& b : categoriesList) b->setButtonPressed(false);
}

// Removal from the back shrinks the list each time, so the loop ends without an iterator that
// removal could invalidate.
void MTXStoreCatBar::removeAllViews() {
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
}

void MTXStoreCatBar::touchEnded(Point p, bool) { receiveTouchPoint(p); }
