#pragma once
// A fixed column of large text buttons (rows of 47 pixels) in a framed window with the
// game's logo, an optional back button and, in the main menu, a side area with two more
// buttons. The chosen row is reported by its text id after a 400 ms blink.
#include <cstdint>

#include "game/ui/Tween.h"
#include "game/ui/Widget.h"

namespace midp {
class Graphics;
}

class MenuPanel : public Widget {
 public:
  static constexpr int32_t kRowHeight = 47;

  MenuPanel() = default;
  // Shares the items array: [0] row count, [2] the highlighted row, [5 + i] row i's text id.
  void open(const midp::array<int32_t>& items, bool showBackButton);
  void paint(midp::Graphics* g, bool sideArea, bool enabled);
  void setSelectState(int32_t s);
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;

  int32_t getSelectState() const { return selectState; }
  int32_t getHighlightedRow() const { return items.length > 2 ? items[2] : -1; }
  int32_t getOrnamentTime() const { return ornamentTime; }
  int32_t getHitX() const { return hitX; }
  int32_t getHitY() const { return hitY; }

 private:
  int32_t rowCount() const;
  void highlight(int32_t row) {
    if (items.length > 2) items[2] = row;
  }

  int32_t selectState = 0;
  bool enabled = true;
  bool showBack = true;
  int32_t hitX = 0, hitY = 0, hitWidth = 0, hitHeight = 0;
  midp::array<int32_t> items;
  Tween tween;
  int32_t ornamentTime = 0;
};
