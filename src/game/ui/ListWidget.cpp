#include "game/ui/ListWidget.h"

void ListWidget::fill(int32_t selection) {
  fillSelection = selection;
  setFlag(FLAG_FILLED);
}

void ListWidget::open(int32_t px, int32_t py, int32_t w, int32_t h, int32_t /*flags*/) {
  setRect(px, py, w, h);
}

void ListWidget::paint(midp::Graphics* /*g*/) { activate(); }

int32_t ListWidget::itemAt(int32_t /*px*/, int32_t /*py*/) const { return -1; }
