#pragma once
// The in-game action menu: text bars on a circular arc right of a decorated hub, scrolled by
// dragging up and down, titled with the touched object's name. A press highlights the bar
// under the finger, a tap confirms it, and after a short animation the wheel reports the
// click of button bit 8; the owner reads the chosen item back from the items array it
// shares with the wheel (entry 2).
#include <cstdint>

#include "game/ui/ModalSelect.h"
#include "game/ui/ScrollPanel.h"

namespace midp {
class Graphics;
}

class WheelMenu : public ScrollPanel {
 public:
  static constexpr int32_t kResultButton = 8;
  static constexpr int32_t kNestedMenuAction = -2;
  // A content pack's tag stands centred this far right of and above its item's text centre.
  static constexpr int32_t kPackTagDx = 90, kPackTagDy = -10;
  // The first of the back bar's three slices, the widest part of an item.
  static constexpr int32_t kBackBar = 287;
  // The dot at the right end of the hub's title plate, and the room the title keeps from it.
  static constexpr int32_t kEndDot = 298, kTitleDotGap = 2;

  // Layout shared by every wheel, recomputed from the screen before use.
  struct Layout {
    float centreX = 255, centreY = 0;
    float arcLeft = 115;
    float radius = 155;
    float barWidth = 200;
    float span = 195;
    int32_t visibleItems = 4;
    float spacing = 65;
  };
  static void computeLayout();
  static const Layout& layout() { return statics; }

  WheelMenu() { computeLayout(); }

  // Shares both arrays with the owner; the hub shows the scene button of that id bit.
  void open(const midp::array<int32_t>& items, const midp::array<int32_t>& actions, int32_t hubButton);
  void paint(midp::Graphics* g);
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;
  void close() override;
  void onVerticalScrollStart() override;
  void setSelectState(int32_t s);

  int32_t getSelectState() const { return select.state(); }
  int32_t getItemCount() const { return items.length > 0 ? items[0] : 0; }
  int32_t getHighlight() const { return items.length > 2 ? items[2] : -1; }
  const midp::array<int32_t>& getItems() const { return items; }
  // Item i's distance from the wheel's middle (negative above it).
  float itemPosition(int32_t i) const;
  static bool isItemShown(float position);
  // 1 near the middle, falling to 0 between half and six tenths of the span.
  static float itemFade(float position);
  // The shown item whose bar, widened up and down to half the spacing, holds the point; -1
  // beside every bar and past the outer ones.
  int32_t itemAt(int32_t x, int32_t y) const;
  // The seven indicator dots' start angle and sweep (radians).
  void indicatorArc(float* start, float* sweep) const;
  // The width the title is wrapped at on this screen: 110 points (150 on scaled screens), or
  // less where that keeps its centred lines a gap clear of the hub's end dot.
  int32_t titleWidth() const;

 private:
  float shift() const;
  // Bar i's centre on the arc, moved right by the hub's extra width.
  void barCentre(int32_t i, float shift, float* x, float* y) const;
  // Item i's bar as drawn: x, y, width, height.
  void barRect(int32_t i, float out[4]) const;
  int32_t titleTextId() const;
  // The hub's place, its end dot's centre and the title's anchor and wrapping width.
  struct Hub {
    float x, y, dotX;
    int32_t titleX, titleY, titleWidth;
  };
  Hub hub() const;

  static Layout statics;
  ModalSelect select;
  midp::array<int32_t> items;
  midp::array<int32_t> actions;
  int32_t hubButton = -1;
};
