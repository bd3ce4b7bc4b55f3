#pragma once
// A scrolling list of one of the scene's fourteen list kinds. This form keeps its kind,
// its rectangle and whether it is filled; the rows and their painting come with the list
// screens.
#include <cstdint>

#include "game/ui/ScrollPanel.h"

namespace midp {
class Graphics;
}

class ListWidget : public ScrollPanel {
 public:
  explicit ListWidget(int32_t kind) : kind(kind) {}
  int32_t getKind() const { return kind; }
  // Fills the list's rows for a selection (-1: the default).
  void fill(int32_t selection);
  void open(int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags);
  void paint(midp::Graphics* g);
  // The row under the point, -1 for none.
  int32_t itemAt(int32_t px, int32_t py) const;
  int32_t getFillSelection() const { return fillSelection; }

 private:
  int32_t kind;
  int32_t fillSelection = -1;
};
