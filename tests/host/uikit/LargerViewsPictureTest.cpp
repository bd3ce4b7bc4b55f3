// Pictures of the larger views at scale 1 and 2 against golden PNGs: tables plain and
// grouped, navigation and tab bars with the small controls, and a scroll view mid-drag
// beside turned and mirrored views and the text-field borders.
#include <gtest/gtest.h>

#include <numbers>

#include "ScreenGolden.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/Controls.h"
#include "host/uikit/NavigationController.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TableView.h"
#include "host/uikit/TextField.h"
#include "host/uikit/TextView.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

// Builds each scene with a test's callback, draws it through a ScreenLayer at two pixel sizes and
// compares the result with a stored picture. The callback runs once per scale, so it has to build
// its views and reset its data from scratch. Drawing starts after the callback has returned, so
// what the views don't own (data sources, controllers) is kept in variables that outlive the call.
// The clock is virtual: a motion stands still unless a scene advances it, which makes a frame
// caught part-way repeatable.
class LargerViewsPictureTest : public testsupport::VirtualLoopTest {
 protected:
  // Keyboard focus is reached through static functions rather than through the fixture, so a field
  // or text view left editing could carry over into the next test. Both kinds of holder are asked
  // to resign, then pending loop work runs while the base class still has its loop set up.
  void TearDown() override {
    if (TextField* f = TextField::firstResponder()) f->resignFirstResponder();
    // The current input may be a text field, a text view or null; the cast gives null for the
    // other cases, so this line acts on a text view alone.
    if (auto* v = dynamic_cast<TextView*>(TextInput::current())) v->resignFirstResponder();
    loop().runPending();
    VirtualLoopTest::TearDown();
  }

  // The layer's picture over white, as a viewer shows it.
  static host::gl::FrameImage picture(const ScreenLayer& layer) { return screentest::pictureOverWhite(layer); }

  // Draws the root at each scale and compares with golden/<name>@<scale>x.png.
  void expectPictures(const std::string& name, const std::function<std::shared_ptr<View>()>& make) {
    // The scene stays 320 by 480 points; only the pixel size grows, so scale 2 draws 640 by 960
    // pixels. The scale also goes into the picture's name, as in "tables@2x".
    for (int scale : {1, 2}) {
      auto root = make();
      ScreenLayer layer({0, 0, 320, 480}, 320 * scale, 480 * scale);
      layer.setRoot(root);
      // A failed update leaves this function at once, so nothing is compared and a remaining scale
      // is skipped. A mismatch on the next line is recorded but lets the loop go on to scale 2.
      ASSERT_TRUE(layer.update());
      EXPECT_TRUE(screentest::matchesGolden(name + "@" + std::to_string(scale) + "x", picture(layer)));
    }
  }
};

// Makes a checkerboard of 4-pixel squares. Integer division gives the square's column and row, and
// an odd sum takes the colour: pixel (5, 2) gives 1 + 0 = 1, coloured, while (5, 6) gives 1 + 1 =
// 2, white.
std::shared_ptr<host::cg::Image> swatch(uint32_t argb) {
  auto image = host::cg::Image::create(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image->row(y)[x] = (x / 4 + y / 4) % 2 ? argb : 0xFFFFFFFFu;
  // The pixels were written directly through row(), so the image has to be told that they changed.
  image->markDirty();
  return image;
}

// Rows of every cell style in a plain table, and a grouped table with titles.
struct PictureRows : TableViewDataSource, TableViewDelegate {
  // Must match the style given to the TableView that uses this source; nothing here ties the two
  // together.
  TableViewStyle style;
  explicit PictureRows(TableViewStyle s) : style(s) {}
  int numberOfSectionsInTableView(TableView&) override { return style == TableViewStyle::Plain ? 1 : 2; }
  int numberOfRowsInSection(TableView&, int s) override {
    // The 6 is also the length of the style and text arrays in cellForRowAtIndexPath, which are
    // indexed by row without a check. Adding a plain row means extending both arrays.
    return style == TableViewStyle::Plain ? 6 : (s == 0 ? 2 : 1);
  }
  std::string titleForHeaderInSection(TableView&, int s) override {
    return style == TableViewStyle::Plain ? "Friends" : (s == 0 ? "Account" : "");
  }
  std::string titleForFooterInSection(TableView&, int s) override {
    return style == TableViewStyle::Grouped && s == 1 ? "Signed in as Ann" : "";
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
    if (style == TableViewStyle::Grouped) {
      // Section 0 needs a style with a detail label, because row 0 below writes to
      // detailTextLabel() without testing it.
      auto cell = std::make_shared<TableViewCell>(p.section == 0 ? TableViewCellStyle::Value1
                                                                 : TableViewCellStyle::Default);
      if (p.section == 1) {
        cell->textLabel()->setText("Sign out");
        return cell;
      }
      cell->textLabel()->setText(p.row == 0 ? "Name" : "Notifications");
      if (p.row == 0) {
        cell->detailTextLabel()->setText("Ann");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
      } else {
        auto toggle = std::make_shared<Switch>(Point{230, 6});
        toggle->setOn(true);
        cell->contentView()->addSubview(toggle);
      }
      return cell;
    }
    const TableViewCellStyle styles[6] = {TableViewCellStyle::Default, TableViewCellStyle::Subtitle,
                                          TableViewCellStyle::Value1,  TableViewCellStyle::Value2,
                                          TableViewCellStyle::Default, TableViewCellStyle::Default};
    auto cell = std::make_shared<TableViewCell>(styles[p.row]);
    const char* texts[6] = {"Ann", "Bea", "Level", "phone", "Dee", "Eve"};
    cell->textLabel()->setText(texts[p.row]);
    // The check passes over cells whose style has no detail label. The choice ends in the phone
    // number, so row 3 gets it, and so would any other row but 1 and 2 that had such a label.
    if (cell->detailTextLabel())
      cell->detailTextLabel()->setText(p.row == 1 ? "Online now" : p.row == 2 ? "12" : "555 0100");
    if (p.row == 0) cell->imageView()->setImage(swatch(0xFF43A047));
    if (p.row == 0) cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    if (p.row == 4) cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    if (p.row == 5) cell->setAccessoryType(TableViewCellAccessoryType::DetailDisclosureButton);
    return cell;
  }
};

TEST_F(LargerViewsPictureTest, PlainAndGroupedTables) {
  // A table doesn't keep its data source or delegate alive. Without this list the rows would be
  // gone when the lambda returns, before the layer draws.
  std::vector<std::shared_ptr<PictureRows>> keep;
  expectPictures("tables", [&] {
    auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto plainRows = std::make_shared<PictureRows>(TableViewStyle::Plain);
    auto groupedRows = std::make_shared<PictureRows>(TableViewStyle::Grouped);
    keep = {plainRows, groupedRows};
    auto plain = std::make_shared<TableView>(Rect{0, 0, 320, 260});
    plain->setDataSource(plainRows);
    plain->setDelegate(plainRows);
    // The rows must be loaded before the selection below, since selecting an index path the table
    // doesn't hold has no effect.
    plain->reloadData();
    // Row 2 is "Level". Without animation its highlight is complete at once, and None leaves the
    // table unscrolled.
    plain->selectRowAtIndexPath({0, 2}, false, TableViewScrollPosition::None);
    // Starts where the plain table ends and fills the rest of the screen: 260 + 220 = 480. Six
    // plain rows of 44 points need 264, so the last of them can't show whole.
    auto grouped = std::make_shared<TableView>(Rect{0, 260, 320, 220}, TableViewStyle::Grouped);
    grouped->setDataSource(groupedRows);
    grouped->setDelegate(groupedRows);
    grouped->reloadData();
    board->addSubview(plain);
    board->addSubview(grouped);
    return board;
  });
}

TEST_F(LargerViewsPictureTest, NavigationAndTabBarsWithControls) {
  expectPictures("navigation", [&] {
    auto friends = std::make_shared<ViewController>();
    friends->title = "Friends";
    auto nav = std::make_shared<NavigationController>(friends);
    // The tab stands for the navigation controller, not for the page inside it, so the title is
    // set here as well as on friends.
    nav->tabBarItem.title = "Friends";
    auto detail = std::make_shared<ViewController>();
    detail->title = "Settings";
    auto edit = std::make_shared<BarButtonItem>();
    edit->title = "Edit";
    edit->bold = true;
    detail->navigationItem.rightBarButtonItem = edit;
    auto page = std::make_shared<View>();
    page->setBackgroundColor(0xFFFFFFFF);
    detail->setView(page);
    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "All"},
                                                       Rect{20, 16, 280, 30});
    segments->setSelectedSegmentIndex(1);
    page->addSubview(segments);
    auto off = std::make_shared<Switch>(Point{20, 62});
    auto on = std::make_shared<Switch>(Point{90, 62});
    on->setOn(true);
    page->addSubview(off);
    page->addSubview(on);
    auto progress = std::make_shared<ProgressView>(Rect{20, 112, 280, 4});
    progress->setProgress(0.6);
    page->addSubview(progress);
    auto strip = std::make_shared<View>(Rect{20, 130, 280, 30});
    strip->setBackgroundColor(0xFF3A3A3C);
    strip->setCornerRadius(6);
    auto dots = std::make_shared<PageControl>(Rect{0, 0, 280, 30});
    // Pages count from 0, so current page 1 is the second of the four dots.
    dots->setNumberOfPages(4);
    dots->setCurrentPage(1);
    strip->addSubview(dots);
    page->addSubview(strip);
    auto toolbar = std::make_shared<Toolbar>(Rect{0, 0, 320, Toolbar::kHeight});
    auto add = std::make_shared<BarButtonItem>(), share = std::make_shared<BarButtonItem>();
    add->title = "Add";
    share->title = "Share";
    toolbar->setItems({add, share});
    // Replaces the frame given at creation and puts the toolbar 16 points below the strip, which
    // ends at 130 + 30 = 160.
    toolbar->setFrame({0, 176, 320, Toolbar::kHeight});
    page->addSubview(toolbar);
    // Pushed without animation, so the picture shows the finished page, with "Friends" as its back
    // title, and not the start of a slide.
    nav->pushViewController(detail, false);

    auto news = std::make_shared<ViewController>();
    news->title = "News";
    auto store = std::make_shared<ViewController>();
    store->title = "Store";
    store->tabBarItem.image = swatch(0xFFE53935);
    auto tabs = std::make_shared<TabBarController>();
    tabs->view()->setFrame({0, 0, 320, 480});
    tabs->setViewControllers({news, nav, store});
    // Tab 1 is the navigation controller. The index and the badge come after setViewControllers
    // because an index without a tab is ignored.
    tabs->setSelectedIndex(1);
    tabs->setBadgeValue(0, "3");
    // The controllers stay alive with the picture: the views hold no owner.
    auto holder = std::make_shared<View>(Rect{0, 0, 320, 480});
    holder->addSubview(tabs->view());
    // Static, so the controllers outlast the lambda; the assignment below replaces the set from
    // the previous scale.
    static std::vector<std::shared_ptr<ViewController>> alive;
    alive = {tabs, nav, detail, friends, news, store};
    return holder;
  });
}

TEST_F(LargerViewsPictureTest, ScrollingTurnedViewsAndFieldBorders) {
  expectPictures("scrolling", [&] {
    auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
    board->setBackgroundColor(0xFFFFFFFF);
    auto scroll = std::make_shared<ScrollView>(Rect{10, 10, 150, 200});
    scroll->setBorder(1, 0xFF000000);
    scroll->setContentSize({150, 800});
    for (int i = 0; i < 8; ++i) {
      auto stripe = std::make_shared<Label>(Rect{0, 100.0 * i, 150, 100}, "Stripe " + std::to_string(i));
      stripe->setTextAlignment(host::cg::TextAlignment::Center);
      stripe->setBackgroundColor(i % 2 ? 0xFFBBDEFB : 0xFFFFE0B2);
      scroll->addSubview(stripe);
    }
    board->addSubview(scroll);
    // Mid-drag: 150 points up, so the indicator shows.
    scroll->touchBegan({75, 180});
    // The finger travels 160 points, of which the first 10 are slop, leaving an offset of 150. The
    // 200-point window then shows the lower half of stripe 1, all of stripe 2 and the upper half
    // of stripe 3. No touchEnded follows, so the drag stays open while the picture is drawn.
    scroll->touchMoved({75, 20}, true);

    auto turned = std::make_shared<Label>(Rect{180, 40, 120, 30}, "Turned");
    turned->setBackgroundColor(0xFFC8E6C9);
    turned->setTextAlignment(host::cg::TextAlignment::Center);
    // Turns 30 degrees clockwise about the centre (240, 55). The turned box is about 119 by 86
    // points, from y 12 to 98, so it stays clear of the mirrored label at 120.
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 6));
    board->addSubview(turned);
    auto mirrored = std::make_shared<Label>(Rect{180, 120, 120, 30}, "Mirrored");
    mirrored->setBackgroundColor(0xFFF8BBD0);
    mirrored->setTextAlignment(host::cg::TextAlignment::Center);
    mirrored->setTransform(AffineTransform::scale(1, -1));
    board->addSubview(mirrored);
    auto doubled = std::make_shared<Label>(Rect{200, 170, 80, 20}, "Scaled");
    doubled->setBackgroundColor(0xFFFFF59D);
    doubled->setTextAlignment(host::cg::TextAlignment::Center);
    // Grows about the centre (240, 180): 80 by 20 becomes 120 by 30, covering (180, 165) to (300,
    // 195).
    doubled->setTransform(AffineTransform::scale(1.5, 1.5));
    board->addSubview(doubled);

    const BorderStyle borders[3] = {BorderStyle::Line, BorderStyle::Bezel, BorderStyle::RoundedRect};
    for (int i = 0; i < 3; ++i) {
      auto field = std::make_shared<TextField>(Rect{10, 230.0 + 44 * i, 300, 32});
      field->borderStyle = borders[i];
      field->setText(i == 2 ? "Editing with clear" : "Border " + std::to_string(i));
      field->clearButtonWhileEditing = true;
      board->addSubview(field);
      // The clear button is enabled on all three fields but shows only during editing, so it
      // appears on this one alone.
      if (i == 2) field->becomeFirstResponder();
    }
    return board;
  });
}

// Two titled sections of names whose rows can be inserted.
struct NamedRows : TableViewDataSource {
  // Section and row counts are read straight from here, so a change to the names has to go with
  // the matching insert call on the table.
  std::vector<std::vector<std::string>> names{{"Ann", "Bea", "Cy", "Dee", "Eve", "Fay", "Gus"},
                                              {"Hal", "Ivy", "Jo"}};
  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(names.size()); }
  int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(names[s].size()); }
  std::string titleForHeaderInSection(TableView&, int s) override { return s == 0 ? "Friends" : "Others"; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCellWithIdentifier("name");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "name");
    // Set on new and reused cells alike; a reused cell would otherwise keep the name of its former
    // row.
    cell->textLabel()->setText(names[p.section][p.row]);
    return cell;
  }
};

// Half-way through the motions: the header held at the top over scrolled rows, a row
// sliding in from the right with the rows below it gliding down, a deselection fading;
// and a text view being typed into, its caret after the last line.
TEST_F(LargerViewsPictureTest, RowsInMotionAFloatingHeaderAndTyping) {
  std::shared_ptr<NamedRows> rows;
  expectPictures("motion", [&] {
    auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
    board->setBackgroundColor(0xFFFFFFFF);
    // Fresh names for each scale; otherwise the second run would insert "New friend" twice.
    rows = std::make_shared<NamedRows>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 300});
    table->setDataSource(rows);
    table->reloadData();
    table->setContentOffset({0, 30});
    board->addSubview(table);
    // The data changes before the table is told, and both use index 2: the new name follows "Bea",
    // and "Cy" moves to row 3.
    rows->names[0].insert(rows->names[0].begin() + 2, "New friend");
    table->insertRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::Right);
    // Row 5 counts the inserted row, so it is "Eve". Selecting without animation gives the fade
    // that follows a full highlight to start from.
    table->selectRowAtIndexPath({0, 5}, false, TableViewScrollPosition::None);
    table->deselectRowAtIndexPath({0, 5}, true);
    // Must come after the motions have started. Steps are 16 ms: 96 / 16 = 6, and 300 / 16 = 18.75
    // rounds up to 19. The text view is made afterwards, so none of this time passes for it.
    advanceMs(96);  // 6 of the 19 steps
    auto text = std::make_shared<TextView>(Rect{10, 320, 300, 150});
    text->setFont(15, false);
    text->setBorder(1, 0xFF999999);
    board->addSubview(text);
    // Typed text goes to whichever input holds the keyboard, so focus has to come before the
    // typing.
    text->becomeFirstResponder();
    for (const char* line : {"Typed into the view,", "line after line,"}) {
      keyboard::typeText(line);
      keyboard::pressReturn();
    }
    // No return follows, so the caret stays at the end of the third line instead of on an empty
    // fourth.
    keyboard::typeText("and the caret follows");
    return board;
  });
}

}  // namespace
