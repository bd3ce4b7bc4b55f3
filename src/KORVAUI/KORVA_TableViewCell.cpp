/*
 * Passes a highlight change to the base cell, then to highlightCell; an unselectable row drops
 * both switching on and switching off.
 */
#include "KORVAUI/KORVA_TableViewCell.h"

void KORVA_TableViewCell::setHighlighted(bool highlighted) {
  if (!mIsSelectable) return;
  TableViewCell::setHighlighted(highlighted);
  highlightCell(highlighted);
}
