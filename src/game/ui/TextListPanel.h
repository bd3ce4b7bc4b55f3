#pragma once
// A scrolling list of text rows in a framed window with a title and a back button. Rows
// whose text id is an option id show an on/off switch pair that the panel toggles itself;
// a list titled with text id 1 is the language list.
#include <cstdint>

#include "game/ui/ScrollPanel.h"
#include "game/ui/Tween.h"
#include "runtime/String.h"

namespace midp {
class Graphics;
}

class TextListPanel : public ScrollPanel {
 public:
  static constexpr int32_t kRowHeight = 47;

  TextListPanel() = default;
  void fill(const midp::array<int32_t>& rows);
  void fill(const midp::array<int32_t>& rows,
            const midp::array<midp::ReferenceCountedPointer<midp::String>>& strings);
  void paint(midp::Graphics* g);
  // -1 outside the list, and below the last row.
  int32_t rowAt(int32_t px, int32_t py) const;
  void setSelectState(int32_t s);
  int32_t getSelectState() const { return selectState; }
  int32_t getHighlightedRow() const { return highlighted; }
  int32_t getListLeft() const { return listLeft; }
  int32_t getListTop() const { return listTop; }
  // The row's state: -1 a plain row, 0 or 1 a switch, 2 the current and 3 another language.
  int32_t rowState(int32_t row) const;
  void setListOrigin(int32_t left, int32_t top) {
    listLeft = left;
    listTop = top;
  }
  const midp::array<int32_t>& getRows() const { return rows; }

  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;
  void close() override;
  void onVerticalScrollStart() override { highlighted = -1; }

  void drawFrame(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t buttonBit);
  void drawTitle(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t textId);

 private:
  void onTap(int32_t px, int32_t py);

  int32_t selectState = 0;
  midp::array<int32_t> rows;
  midp::array<midp::ReferenceCountedPointer<midp::String>> strings;
  int32_t highlighted = -1;
  int32_t listLeft = 0;
  int32_t listTop = 0;
  Tween tween;
};
