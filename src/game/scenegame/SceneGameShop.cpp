// The town shops: the building's item list where the player sets how many of each item to
// own, the net cost of the changes, the exclusive items (only one may be owned), and the
// receipt page that applies the changes. The list widget reads the lines through the
// scene's shop and trade getters.
#include "bridges/SpywareEventTracker.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/ListWidget.h"
#include "game/ui/Widget.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace {
constexpr int32_t kTypePawnshop = 155, kTypeCarYard = 158;
constexpr int32_t kCarYardHint = 33;
constexpr int32_t kSoundRefused = 20, kSoundStep = 21, kSoundBought = 72;
}  // namespace

// Without a building the request is recorded with type -1 and no shop opens.
void SceneGame::openShop(MapObject* building) {
  record("shop", building ? building->getType() : -1, 0, 0);
  if (building) openShopOfType(building->getType());
}

void SceneGame::openShopOfType(int32_t type) {
  AppEngine* a = getApp();
  if (type == kTypePawnshop && a && !a->isAllDreamsRewardGiven()) {
    showMessage(2900, 2899);
    return;
  }
  if (type == kTypeCarYard) queueHint(kCarYardHint);
  // Must be set before setShopPage, which reads it to name the screen and fill the list.
  shopBuilding = type;
  setState(STATE_SHOP);
  setShopPage(SHOP_ITEMS);
}

// Switches the page and does the work of entering it. The page being left matters: the stock list
// is filled only when coming from SHOP_CLOSED, so returning from a message or the receipt keeps
// the counts the player has set.
void SceneGame::setShopPage(int32_t page) {
  const int32_t from = shopPage;
  shopPage = page;
  switch (page) {
    case SHOP_CLOSED:
      // Leaving from the item page is reported here; closing from the receipt after a purchase is
      // not.
      if (from == SHOP_ITEMS) {
        SpywareEventTracker::getInstance()->trackScreenWithText();
      }
      setState(STATE_PLAY);
      break;
    case SHOP_ITEMS:
      if (from == SHOP_CLOSED) {
        // The screen is reported by the building's type name.
        ZibWorld* world = mapWorld();
        midp::ReferenceCountedPointer<midp::String> name(world ? world->getObjectTypeName(shopBuilding) : nullptr);
        SpywareEventTracker::getInstance()->trackScreen(name.get());
        fillShopList();
        record("screen", shopBuilding, 0, 0);
      }
      break;
    case SHOP_NO_MONEY:
      // Drawn over the dimmed item page; the shop's own page takes its button.
      record("message", 3073, 3072, -1);
      Scene::showMessage(3073, 3072);
      queueHint(29);
      showNextPopup();
      break;
    case SHOP_EXCLUSIVE:
      record("message", 3075, 3074, -1);
      Scene::showMessage(3075, 3074);
      break;
    case SHOP_RECEIPT: {
      std::vector<std::pair<int32_t, int32_t>> rows;
      for (int32_t i = 0; i < getShopItemCount(); ++i) {
        // A signed change: owning 2 and wanting 5 gives a row of 3, while wanting 0 gives -2.
        // Unchanged items get no row.
        const int32_t d = getShopWantedCount(i) - shopOwned(i);
        if (d != 0) rows.emplace_back(getShopItem(i), d);
      }
      setTradeLines(std::move(rows));
      // The list keeps the count of its last fill: each receipt fills it again.
      if (ListWidget* list = getList(ListWidget::TRADE_LINES)) list->fill(-1);
      break;
    }
    default:
      break;
  }
}

int32_t SceneGame::shopOwned(int32_t i) const {
  ZibState* sim = getSimulation();
  return sim ? sim->getItemCount(getShopItem(i)) : 0;
}

void SceneGame::fillShopList() {
  ZibWorld* world = mapWorld();
  std::vector<std::pair<int32_t, int32_t>> lines;
  const int32_t n = world ? world->countShopItems(shopBuilding) : 0;
  for (int32_t i = 0; i < n; ++i) lines.emplace_back(world->getShopItemAt(shopBuilding, i), 0);
  setShopLines(std::move(lines));
  // A second pass is needed because shopOwned finds its item through the lines just stored. Wanted
  // counts start equal to the owned ones, so the net cost starts at 0.
  for (int32_t i = 0; i < n; ++i) shopLines[static_cast<size_t>(i)].second = shopOwned(i);
  shopSelected = 0;
  shopNetCost = 0;
  // These count the time since each control was last pressed; starting at 1000 keeps a newly
  // opened shop from looking as if one had just been touched.
  shopMinusMs = shopPlusMs = 1000;
  if (ListWidget* list = getList(ListWidget::SHOP_STOCK)) list->fill(0);
}

void SceneGame::setShopSelection(int32_t row) {
  shopSelected = row;
  if (ListWidget* list = getList(ListWidget::SHOP_STOCK)) {
    if (list->isFilled())
      list->setSelection(row);
    else
      list->fill(row);  // kept for the list's first open
  }
}

int32_t SceneGame::getShopSelection() const {
  const ListWidget* list = getList(ListWidget::SHOP_STOCK);
  // Once the list is filled its own selection is the true one; shopSelected stands in until then.
  return list && list->isFilled() ? list->getSelectedIndex() : shopSelected;
}

void SceneGame::updateShopTotal() {
  ZibWorld* world = mapWorld();
  int32_t total = 0;
  for (int32_t i = 0; i < getShopItemCount() && world; ++i) {
    const int32_t item = getShopItem(i);
    const int32_t d = getShopWantedCount(i) - shopOwned(i);
    // Items given up count at the sell price and added ones at the buy price: adding 3 at 100 and
    // giving up 2 at 40 makes 300 - 80 = 220. A negative total is money due to the player.
    total += d * (d < 0 ? world->getItemSellPrice(item) : world->getItemBuyPrice(item));
  }
  shopNetCost = total;
}

// Does nothing unless the row at index carries the flag itself. Then the other flagged rows drop
// to 0, which for an item already owned means it will be sold on confirming.
void SceneGame::clearExclusiveShopItems(int32_t flag, int32_t index) {
  ZibWorld* world = mapWorld();
  if (!world || index < 0 || index >= getShopItemCount()) return;
  if (!(world->getItemCategories(getShopItem(index)) & flag)) return;
  for (int32_t j = 0; j < getShopItemCount(); ++j)
    if (j != index && (world->getItemCategories(getShopItem(j)) & flag) && getShopWantedCount(j) > 0)
      shopLines[static_cast<size_t>(j)].second = 0;
}

// Fills out with the minus control's x and y, then the plus control's. On a compact screen 768
// high, x0 is 120 and y0 is 224, giving 188, 511 and 263, 511.
void SceneGame::getShopControlPoints(int32_t out[4]) const {
  const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  const int32_t w = s ? s->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth();
  const int32_t h = s ? s->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight();
  const int32_t x0 = isCompactScreen() ? 120 : (s ? s->alignX(w - 290, 2) : w - 290);
  const int32_t y0 = (h - 320) / 2;
  out[0] = x0 + 68;
  out[1] = y0 + 287;
  out[2] = x0 + 143;
  out[3] = y0 + 287;
}

void SceneGame::handleShopEvent(int32_t type, const midp::array<int32_t>& data) {
  switch (shopPage) {
    case SHOP_ITEMS:
      handleShopInput(type, data);
      break;
    case SHOP_RECEIPT:
      handleShopReceiptInput(type, data);
      break;
    case SHOP_NO_MONEY:
    case SHOP_EXCLUSIVE:
      // The message's button (4) or the back key (2) closes it.
      if (isKeyEvent(type, data, 4 | 2)) setShopPage(SHOP_ITEMS);
      break;
    default:
      break;
  }
}

void SceneGame::handleShopInput(int32_t type, const midp::array<int32_t>& data) {
  if (type == EVENT_KEY && data.length > 0) {
    // A row chosen in the item list becomes the row the controls change.
    if (data[0] == KEY_LIST_SELECTION) {
      if (data.length > 2 && data[2] >= 0 && data[2] < getShopItemCount()) setShopSelection(data[2]);
      return;
    }
    if (data[0] & BUTTON_CANCEL) {
      setShopPage(SHOP_CLOSED);
      return;
    }
    if (data[0] & BUTTON_SHOP_CONFIRM) {
      ZibState* sim = getSimulation();
      ZibWorld* world = mapWorld();
      // Refreshed first so that the money check below works on the current counts.
      updateShopTotal();
      if (sim && shopNetCost > sim->getMoney()) {
        setShopPage(SHOP_NO_MONEY);
        return;
      }
      // Counts exclusive items owned but not sold here, and those newly wanted here. One of each
      // makes 2, so the purchase is refused. An item listed here and already owned adds to
      // neither.
      int32_t ownedElsewhere = 0, wantedNew = 0;
      for (int32_t item = 0; world && item < world->getItemDefCount(); ++item) {
        if (!(world->getItemCategories(item) & kShopExclusiveFlag)) continue;
        int32_t listed = -1;
        for (int32_t i = 0; i < getShopItemCount(); ++i)
          if (getShopItem(i) == item) listed = i;
        const int32_t owned = sim ? sim->getItemCount(item) : 0;
        if (listed < 0 && owned > 0) ++ownedElsewhere;
        if (listed >= 0 && getShopWantedCount(listed) > 0 && owned == 0) ++wantedNew;
      }
      if (ownedElsewhere + wantedNew > 1) {
        setShopPage(SHOP_EXCLUSIVE);
        return;
      }
      // The receipt opens at the first line that differs; with no change at all, confirming does
      // nothing.
      for (int32_t i = 0; i < getShopItemCount(); ++i)
        if (getShopWantedCount(i) != shopOwned(i)) {
          setShopPage(SHOP_RECEIPT);
          return;
        }
    }
    return;
  }
  // No items (a building whose list is empty): the controls have no row to change.
  const int32_t row = getShopSelection();
  // The row check also guards the access to shopLines below, which would otherwise run out of
  // bounds on an empty list.
  if (type != EVENT_POINTER_PRESSED || data.length < 3 || row < 0 || row >= getShopItemCount()) return;
  ZibWorld* world = mapWorld();
  if (!world) return;
  const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  const int32_t r = s ? s->scale(25) : 25;
  int32_t p[4];
  getShopControlPoints(p);
  const int32_t item = getShopItem(row);
  // A reference into the list, so the steps below change the stored count directly.
  // clearExclusiveShopItems alters other entries but never resizes the list, so it stays valid.
  int32_t& wanted = shopLines[static_cast<size_t>(row)].second;
  const int32_t owned = shopOwned(row);
  const int32_t max = world->getItemMaxCount(item);
  if (Widget::hitCircle(data[1], data[2], p[0], p[1], r)) {
    shopMinusMs = 0;
    // An item with no sell price can be lowered only back to the owned count: owning 2 and wanting
    // 3, one step gives 2 and the next is refused.
    if (wanted == 0 || (world->getItemSellPrice(item) < 1 && wanted <= owned)) {
      playSound(kSoundRefused);
    } else {
      playSound(kSoundStep);
      wanted = std::max(0, wanted - 1);
    }
  } else if (Widget::hitCircle(data[1], data[2], p[2], p[3], r)) {
    shopPlusMs = 0;
    if (wanted == max) {
      playSound(kSoundRefused);
    } else {
      playSound(kSoundStep);
      wanted = std::min(max, wanted + 1);
      clearExclusiveShopItems(kShopExclusiveFlag, row);
    }
  }
  updateShopTotal();
}

void SceneGame::handleShopReceiptInput(int32_t type, const midp::array<int32_t>& data) {
  if (type != EVENT_KEY || data.length < 1) return;
  if (data[0] & BUTTON_SHOP_CONFIRM) {
    ZibState* sim = getSimulation();
    // The total must be taken before any item is added, because addItems changes the owned counts
    // it is worked out from.
    updateShopTotal();
    // A negative net cost turns into a gain here, so sales and purchases share one call.
    if (sim) sim->addMoney(-shopNetCost);
    for (int32_t i = 0; i < getShopItemCount() && sim; ++i) {
      const int32_t item = getShopItem(i);
      // Worked out from the owned count before addItems changes it; the log, the sale and the
      // tracking then all use the same figure.
      const int32_t d = getShopWantedCount(i) - shopOwned(i);
      if (d == 0) continue;
      ZLOG_INFO("SceneGame: shop of building type %d: %s %d of item %d", shopBuilding, d > 0 ? "bought" : "sold",
                d > 0 ? d : -d, item);
      sim->addItems(item, d);
      if (d > 0) {
        sim->onKitBought(item);
        SpywareEventTracker::getInstance()->trackObjectBought(item, d);
      }
    }
    playSound(kSoundBought);
    setShopPage(SHOP_CLOSED);
    // A bought car shows on the player's figure on the town map.
    if (isMacroMap()) refreshPlayerVehicle();
  } else if (data[0] & BUTTON_SHOP_BACK) {
    // Going back applies nothing and keeps the wanted counts, since the list is not filled again
    // from this page.
    setShopPage(SHOP_ITEMS);
  }
}

void SceneGame::updateShop(int32_t dt) {
  // Both timers run on from the last press, which sets its own one back to 0 in handleShopInput.
  shopMinusMs += dt;
  shopPlusMs += dt;
}
