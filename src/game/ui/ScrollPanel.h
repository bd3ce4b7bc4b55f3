#pragma once
// The base of the widgets that show more than fits their rectangle: drag gestures become a
// vertical offset that scrolls freely between two bounds and glides on after a flick, and
// a horizontal offset that comes to rest on pages of a fixed step. While a finger scrolls
// the panel is the scene's modal widget.
#include <cstdint>

#include "game/ui/Widget.h"

class UiRenderer;

class ScrollPanel : public Widget {
 public:
  static constexpr int32_t STATE_IDLE = 0;
  static constexpr int32_t STATE_PRESSED = 1;
  static constexpr int32_t STATE_VERTICAL = 2;
  static constexpr int32_t STATE_HORIZONTAL = 3;

  ScrollPanel() = default;

  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;
  virtual void onVerticalScrollStart() {}
  virtual void onVerticalScrollEnd() {}
  virtual void onHorizontalScrollStart() {}
  virtual void onHorizontalScrollEnd() {}
  virtual void onPageChanged(float /*oldPage*/, float /*newPage*/) {}

  void setRect(int32_t x, int32_t y, int32_t width, int32_t height);
  bool contains(int32_t px, int32_t py) const { return hitRect(px, py, x, y, width, height); }
  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return height; }
  void setVerticalScroll(bool enabled);
  void setHorizontalScroll(bool enabled);
  void setVerticalRange(float lower, float upper);
  void setVerticalOffset(float offset);
  void setHorizontalRange(float lower, float upper, float pageStep);
  void setHorizontalOffset(float offset);
  float getVerticalOffset() const { return verticalOffset; }
  float getVerticalMin() const { return verticalLower; }
  float getVerticalMax() const { return verticalUpper; }
  float getVerticalTarget() const { return verticalTarget; }
  float getHorizontalOffset() const { return horizontalOffset; }
  float getHorizontalMin() const { return horizontalLower; }
  float getHorizontalMax() const { return horizontalUpper; }
  float getHorizontalTarget() const { return horizontalTarget; }
  int32_t pageIndex(float offset) const;
  float pagePosition(float offset) const { return static_cast<float>(pageIndex(offset)) * pageStep; }
  bool hasPreviousPage() const { return horizontalOffset < horizontalUpper; }
  bool hasNextPage() const { return horizontalOffset > horizontalLower; }
  // Glides one page on (direction 1) or back (-1) from the page it is heading for, as a
  // tap on a page arrow asks; nothing past the ends or while a finger holds the panel.
  void turnPage(int32_t direction);
  static constexpr int32_t kArrowHitRadius = 22;  // the page arrow sprites are 44 across
  int32_t getScrollState() const { return state; }
  void setState(int32_t s);

  // A vertical scroll bar; total <= visible (or no content) shows the thumb over the track.
  static void drawScrollBar(UiRenderer* renderer, int32_t position, int32_t visible, int32_t total, float x,
                            float centreY, float length);
  // Thumb length and centre of the bar, as drawn.
  static void scrollThumb(int32_t position, int32_t visible, int32_t total, float centreY, float length,
                          float* thumbLength, float* thumbCentre);
  // MathUtil::approach, landing on the target once less than a pixel is left (a fling's
  // target need not be whole, and the ease would otherwise never end).
  static float approach(int32_t elapsedMs, float value, float target, float factor);

 protected:
  int32_t state = STATE_IDLE;
  int32_t x = 0, y = 0, width = 0, height = 0;

 private:
  void dragVertical(int32_t type, const midp::array<int32_t>& data);
  void dragHorizontal(int32_t type, const midp::array<int32_t>& data);
  void checkPageChange(float a, float b);

  bool verticalEnabled = false;
  float verticalOffset = 0, verticalLower = 0, verticalUpper = 0, verticalVelocity = 0, verticalTarget = 0;
  bool horizontalEnabled = false;
  float horizontalOffset = 0, horizontalLower = 0, horizontalUpper = 0, pageStep = 0, horizontalVelocity = 0,
        horizontalTarget = 0;
};
