/*
 * Builds a small demonstration screen of the toolkit's views and presents it over the key window's
 * root controller. A grouped table inside a navigation controller is the menu: choosing a row in
 * its first section pushes a text page, a page of controls or a long list, while its second
 * section shows a version and a check mark that can be toggled. The presented controller holds the
 * navigation controller and the menu's data source and delegate, and the menu points back to the
 * navigation weakly. The page is sized and turned once, from the status bar orientation at the
 * time of presenting.
 */
#include "host/uikit/ViewsTestScreen.h"

#include <numbers>

#include "host/foundation/Log.h"
#include "host/uikit/Application.h"
#include "host/uikit/Controls.h"
#include "host/uikit/NavigationController.h"
#include "host/uikit/TableView.h"
#include "host/uikit/TextView.h"

namespace host::uikit {
namespace {

// Quarter turns of the interface against the portrait window (the status bar's 1
// portrait, 3 landscape right, 2 upside down, 4 landscape left).
int vtsInterfaceTurns() {
  Application* app = Application::shared();
  // Without an application the interface counts as portrait, so the page is laid out unturned.
  switch (app ? app->statusBarOrientation() : 1) {
    case 3:
      return 1;
    case 2:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

std::shared_ptr<ViewController> vtsTextPage() {
  auto page = std::make_shared<ViewController>();
  page->title = "Text view";
  auto text = std::make_shared<TextView>(
      Rect{},
      "A text view shows many lines of text and scrolls when they do not fit.\n\n"
      "Scripts drive this screen with the tap-label, tap-row and scroll lines, so its runs do not "
      "depend on where things are drawn.");
  text->setFont(17, false);
  text->setBackgroundColor(0xFFFFFFFF);
  page->setView(text);
  return page;
}

// Built anew for each push, so the segments, switch and progress start from these values at every
// opening.
std::shared_ptr<ViewController> vtsControlsPage() {
  auto page = std::make_shared<ViewController>();
  page->title = "Controls";
  auto view = std::make_shared<View>();
  view->setBackgroundColor(0xFFEFEFF4);
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "All"},
                                                     Rect{20, 16, 280, 30});
  segments->setSelectedSegmentIndex(0);
  view->addSubview(segments);
  auto on = std::make_shared<Switch>(Point{20, 62});
  on->setOn(true);
  // A switch has no title of its own here, so this label is the name an input script finds it by.
  on->setAccessibilityLabel("Sound");
  view->addSubview(on);
  auto progress = std::make_shared<ProgressView>(Rect{20, 112, 280, 4});
  progress->setProgress(0.6);
  view->addSubview(progress);
  page->setView(view);
  return page;
}

// The long list: a thousand rows from a pool of a screenful of cells.
struct VtsLongList : TableViewDataSource {
  int numberOfRowsInSection(TableView&, int) override { return 1000; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    // Set on every pass, since a reused cell still carries the text of its earlier row. Row 0
    // reads "Row 1".
    cell->textLabel()->setText("Row " + std::to_string(path.row + 1));
    return cell;
  }
};

class VtsScreen;

struct VtsMenu : TableViewDataSource, TableViewDelegate {
  // Weak because the screen owns both this menu and the navigation controller. Once the latter is
  // gone, a selection does nothing.
  std::weak_ptr<NavigationController> navigation;
  std::shared_ptr<VtsLongList> longList = std::make_shared<VtsLongList>();
  // Kept here and not in the cell, so the state survives cell reuse; a new presentation starts
  // checked again.
  bool checked = true;

  int numberOfSectionsInTableView(TableView&) override { return 2; }
  int numberOfRowsInSection(TableView&, int section) override { return section == 0 ? 3 : 2; }
  std::string titleForHeaderInSection(TableView&, int section) override {
    return section == 0 ? "Views" : "About";
  }
  std::string titleForFooterInSection(TableView&, int section) override {
    return section == 1 ? "Tap a row to open its view." : "";
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    // One reuse pool per section, because a cell's style is fixed when it is made and the sections
    // use different styles.
    const std::string id = path.section == 0 ? "view" : "about";
    auto cell = table.dequeueReusableCellWithIdentifier(id);
    if (!cell)
      cell = std::make_shared<TableViewCell>(
          path.section == 0 ? TableViewCellStyle::Default : TableViewCellStyle::Value1, id);
    if (path.section == 0) {
      // The order must match the row tests in didSelectRowAtIndexPath, and the count the 3 rows
      // given for section 0.
      static const char* const names[] = {"Text view", "Controls", "Long list"};
      cell->textLabel()->setText(names[path.row]);
      cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    } else if (path.row == 0) {
      cell->textLabel()->setText("Version");
      cell->detailTextLabel()->setText("1.0");
      cell->selectionStyle = TableViewCellSelectionStyle::None;
    } else {
      cell->textLabel()->setText("Checked");
      cell->detailTextLabel()->setText("");
      cell->setAccessoryType(checked ? TableViewCellAccessoryType::Checkmark
                                     : TableViewCellAccessoryType::None);
    }
    return cell;
  }
  void didSelectRowAtIndexPath(TableView& table, IndexPath path) override {
    auto nav = navigation.lock();
    if (!nav) return;
    if (path.section == 1) {
      if (path.row == 1) {
        checked = !checked;
        // The flag is flipped first: reloading asks for this row's cell again, which reads the new
        // value.
        table.reloadRowsAtIndexPaths({path}, TableViewRowAnimation::None);
      }
      table.deselectRowAtIndexPath(path, true);
      return;
    }
    table.deselectRowAtIndexPath(path, false);
    if (path.row == 0) {
      nav->pushViewController(vtsTextPage(), true);
    } else if (path.row == 1) {
      nav->pushViewController(vtsControlsPage(), true);
    } else {
      auto page = std::make_shared<ViewController>();
      page->title = "Long list";
      auto list = std::make_shared<TableView>();
      // The menu owns the source, so each opening of this page uses the same one.
      list->setDataSource(longList);
      page->setView(list);
      nav->pushViewController(page, true);
    }
  }
};

// The presented controller: the window's size, holding the navigation controller's view
// turned for the interface; it owns what the views only point to.
class VtsScreen : public ViewController {
 public:
  std::shared_ptr<NavigationController> navigation;
  std::shared_ptr<VtsMenu> menu = std::make_shared<VtsMenu>();
};

}  // namespace

// Answers false when there is no root controller to present from, or when the presentation is
// refused.
bool presentViewsTestScreen() {
  Application* app = Application::shared();
  Window* window = app ? app->keyWindow() : nullptr;
  std::shared_ptr<ViewController> root = window ? window->rootViewController() : nullptr;
  if (!root) {
    ZLOG_WARN("views test screen: no key window with a root controller");
    return false;
  }
  auto screen = std::make_shared<VtsScreen>();
  const Rect b = window->bounds();
  auto holder = std::make_shared<View>(b);
  holder->setName("ViewsTestScreen");
  screen->setView(holder);

  auto table = std::make_shared<TableView>(Rect{}, TableViewStyle::Grouped);
  table->setDataSource(screen->menu);
  table->setDelegate(screen->menu);
  auto menuPage = std::make_shared<ViewController>();
  menuPage->title = "Views";
  menuPage->setView(table);
  auto done = std::make_shared<BarButtonItem>();
  done->title = "Done";
  done->bold = true;
  // The screen holds the navigation controller, which leads to the menu page, its button and this
  // action; a strong capture would close that ring and keep the screen alive.
  std::weak_ptr<VtsScreen> weak = screen;
  done->action = [weak] {
    if (auto s = weak.lock()) s->dismissViewController(true);
  };
  menuPage->navigationItem.rightBarButtonItem = done;
  screen->navigation = std::make_shared<NavigationController>(menuPage);
  // Linked only now, as the navigation controller needs the finished menu page first.
  screen->menu->navigation = screen->navigation;

  // Laid out as the player holds the phone: a landscape interface turns the page.
  const int turns = vtsInterfaceTurns();
  const std::shared_ptr<View>& page = screen->navigation->view();
  // An odd number of turns swaps the sides, so the turned page covers the window. For a 320 x 480
  // window and one turn, the frame is 480 x 320, centred at (160, 240), and its turned box is 320
  // x 480 again.
  page->setFrame(turns % 2 ? Rect{0, 0, b.height, b.width} : Rect{0, 0, b.width, b.height});
  page->setCenter({b.x + b.width / 2, b.y + b.height / 2});
  page->setRotation(turns * std::numbers::pi / 2);
  holder->addSubview(page);

  // Turned, the page cannot slide up from the window's bottom as the player sees it: it
  // appears at once.
  if (!root->presentViewController(screen, false)) return false;
  ZLOG_INFO("views test screen: presented (%d quarter turns)", turns);
  return true;
}

}  // namespace host::uikit
