#pragma once
// What input scripts do to the views a person reads on the screen: tap the element
// called by a text (its accessibility label, title or text), pick a table row, scroll a
// scroll view. Taps go through the screen layer as a finger would, so whatever stands in
// front at that point takes them. Each answers false (and logs why) when nothing on the
// screen fits.
#include <cstdint>
#include <memory>
#include <string>

#include "host/uikit/View.h"

namespace host::uikit {

class ScreenLayer;
class ScrollView;
class TableView;

// The front-most showing element called `text`: its view and the window point a tap
// reaches it at. Hidden, transparent and clipped-away views and points off the screen
// do not count.
struct LabelledElement {
  std::shared_ptr<View> view;
  Point windowPoint;
};
std::optional<LabelledElement> findShowingElement(View& root, const std::string& text);
// The front-most showing table view / scroll view (a table counts as a scroll view).
std::shared_ptr<TableView> frontmostShowingTable(View& root);
std::shared_ptr<ScrollView> frontmostShowingScrollView(View& root);

// The finger these taps use: above the ten fingers a script moves itself.
constexpr int64_t kScriptedTapFinger = 10;

bool tapElementLabelled(ScreenLayer& layer, const std::string& text);
// Scrolls the row on screen at once if needed, then taps its middle.
bool tapTableRow(ScreenLayer& layer, int section, int row);
// Moves the front-most scroll view's content by (dx, dy) points, kept between its edges.
bool scrollFrontmost(ScreenLayer& layer, double dx, double dy);
// Taps a link of the front-most showing web view: the one to exactly that address, else
// the first whose address contains the text. Its delegate is asked as for a tapped link.
bool tapWebLink(ScreenLayer& layer, const std::string& text);

}  // namespace host::uikit
