/*
 * Finds what a person sees in front on the screen and acts on it for input scripts. The searches
 * share one front-to-back walk and one test of whether a point is clipped away, and the first view
 * to pass both wins. Each action starts from the root the layer draws at that moment; without a
 * root, or without a match, it logs a warning and answers false. Element and row taps go through
 * the layer as touches, while scrolling and link following call the view that was found directly.
 */
#include "host/uikit/ScriptedTouches.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "host/foundation/Log.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TableView.h"
#include "host/uikit/WebView.h"

namespace host::uikit {
namespace {

// Whether a point of the window shows the view there: inside the root and inside every
// clipping view above it.
bool stPointShows(const View& view, Point windowPoint) {
  // A point with a NaN or infinite coordinate counts as not showing, so no tap is ever aimed at
  // it.
  if (!std::isfinite(windowPoint.x) || !std::isfinite(windowPoint.y)) return false;
  // The root limits the point even when it does not clip. The view's own rectangle is not tested,
  // so a root passed as the view passes with any finite point.
  for (const View* v = view.superview(); v; v = v->superview())
    if ((v->clipsToBounds() || !v->superview()) && !v->rectInWindow().contains(windowPoint)) return false;
  return true;
}

// Walks the tree front to back (a view's subviews stand in front of it) over showing
// views; `visit` answers true to stop.
bool stFrontToBack(View& view, const std::function<bool(View&)>& visit) {
  // A hidden or fully transparent view ends the walk for its whole subtree, whatever its subviews
  // say of themselves.
  if (view.isHidden() || view.alpha() <= 0) return false;
  const auto subviews = view.subviews();  // a copy: visits may change the tree
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (stFrontToBack(**it, visit)) return true;
  return visit(view);
}

template <class T>
std::shared_ptr<T> stFrontmost(View& root) {
  std::shared_ptr<T> found;
  stFrontToBack(root, [&](View& v) {
    auto* t = dynamic_cast<T*>(&v);
    if (!t) return false;
    const Rect r = v.rectInWindow();
    // The middle alone decides: a view whose middle is clipped away is passed over even if a
    // corner still shows.
    if (!stPointShows(v, {r.x + r.width / 2, r.y + r.height / 2})) return false;
    found = std::static_pointer_cast<T>(v.shared_from_this());
    return true;
  });
  return found;
}

}  // namespace

std::optional<LabelledElement> findShowingElement(View& root, const std::string& text) {
  std::optional<LabelledElement> found;
  if (text.empty()) return found;
  stFrontToBack(root, [&](View& v) {
    const std::optional<Point> local = v.pointForAccessibilityLabel(text);
    if (!local) return false;
    const Point p = v.convertToWindow(*local);
    // A match whose point is clipped away does not end the search; one further back can still be
    // found.
    if (!stPointShows(v, p)) return false;
    found = LabelledElement{v.shared_from_this(), p};
    return true;
  });
  return found;
}

std::shared_ptr<TableView> frontmostShowingTable(View& root) { return stFrontmost<TableView>(root); }
std::shared_ptr<ScrollView> frontmostShowingScrollView(View& root) { return stFrontmost<ScrollView>(root); }

bool tapElementLabelled(ScreenLayer& layer, const std::string& text) {
  View* root = layer.drawnRoot();
  const auto element = root ? findShowingElement(*root, text) : std::nullopt;
  if (!element) {
    ZLOG_WARN("tap: nothing called \"%s\" is on the screen", text.c_str());
    return false;
  }
  // True means that the tap was sent, not that this element took it: a view in front may have.
  layer.tapInWindow(element->windowPoint, kScriptedTapFinger);
  return true;
}

bool tapTableRow(ScreenLayer& layer, int section, int row) {
  View* root = layer.drawnRoot();
  auto table = root ? frontmostShowingTable(*root) : nullptr;
  if (!table) {
    ZLOG_WARN("tap-row: no table is on the screen");
    return false;
  }
  const IndexPath path{section, row};
  table->layoutIfNeeded();
  if (!table->contains(path)) {
    ZLOG_WARN("tap-row: the table has no row %d in section %d", row, section);
    return false;
  }
  // Without animation the offset is already in place when the row's middle is converted below; a
  // running animation would put the tap where the row used to be.
  table->scrollToRowAtIndexPath(path, TableViewScrollPosition::None, false);
  const Rect r = table->rectForRowAtIndexPath(path);
  layer.tapInWindow(table->convertToWindow({r.x + r.width / 2, r.y + r.height / 2}), kScriptedTapFinger);
  return true;
}

bool scrollFrontmost(ScreenLayer& layer, double dx, double dy) {
  View* root = layer.drawnRoot();
  auto view = root ? frontmostShowingScrollView(*root) : nullptr;
  if (!view) {
    ZLOG_WARN("scroll: no scroll view is on the screen");
    return false;
  }
  const Point now = view->contentOffset(), most = view->maxContentOffset();
  view->setContentOffset({std::clamp(now.x + dx, 0.0, most.x), std::clamp(now.y + dy, 0.0, most.y)}, false);
  return true;
}

bool tapWebLink(ScreenLayer& layer, const std::string& text) {
  View* root = layer.drawnRoot();
  auto view = root ? stFrontmost<WebView>(*root) : nullptr;
  if (!view) {
    ZLOG_WARN("web-link: no web view is on the screen");
    return false;
  }
  const auto links = view->links();
  auto it = std::find(links.begin(), links.end(), text);
  // The exact match goes first so that a short address is not lost to an earlier, longer one: with
  // links "a/b" and "a", the text "a" picks the second.
  if (it == links.end())
    it = std::find_if(links.begin(), links.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  if (it == links.end()) {
    ZLOG_WARN("web-link: the page has no link to \"%s\"", text.c_str());
    return false;
  }
  // No touch is made here, so a view in front of the web view does not intercept the link.
  view->followLink(*it);
  return true;
}

}  // namespace host::uikit
