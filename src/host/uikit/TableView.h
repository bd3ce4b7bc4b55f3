#pragma once
// A table view: rows in sections on a scroll view, plain or grouped, with header and
// footer titles or views. Rows, heights and cells come from a data source and a delegate
// (both held weakly); only the rows on screen have cell views, and a cell that scrolls
// away goes to a pool by its reuse identifier, so a table of any length keeps about a
// screenful of cells. The table asks the data source only about index paths inside the
// counts it answered at the last reload, and a reload asked for while a cell is being
// made waits for the next run-loop pass instead of recursing. Inserted and deleted rows
// slide or fade as asked while the rows around them glide to their new places; a plain
// table's section header stays at the top while its section's rows pass under it.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/uikit/Label.h"
#include "host/uikit/ScrollView.h"

namespace host::uikit {

struct IndexPath {
  int section = 0, row = 0;
  auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Automatic };

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // What the cell's content lies in (subviews added by the caller go here).
  const std::shared_ptr<View>& contentView() const { return content_; }
  const std::shared_ptr<Label>& textLabel() const { return text_; }
  // Null for the default style.
  const std::shared_ptr<Label>& detailTextLabel() const { return detail_; }
  const std::shared_ptr<ImageView>& imageView() const { return image_; }

  TableViewCellAccessoryType accessoryType() const { return accessory_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Blue;

  bool isSelected() const { return selected_; }
  // Animated deselection fades the highlight out over 0.3 s.
  void setSelected(bool selected, bool animated = false);
  // How much of the selection's fill shows (0 to 1).
  double selectionOpacity() const { return selectionOpacity_; }
  bool isHighlighted() const { return highlighted_; }
  // A cell kind may keep its own touched look, or none (virtual for that).
  virtual void setHighlighted(bool highlighted);

  // Called when the table hands the cell out again from its pool.
  virtual void prepareForReuse();
  // Places the labels, image and content for the cell's size (the table calls it).
  virtual void layoutContent();

  void draw(cg::Canvas& canvas) override;
  void drawOver(cg::Canvas& canvas) override;

 private:
  friend class TableView;
  void applyLabelColours();
  static void highlightLabels(View& view, bool on);
  void stopSelectionFade();
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> content_;
  std::shared_ptr<Label> text_, detail_;
  std::shared_ptr<ImageView> image_;
  TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
  bool selected_ = false, highlighted_ = false;
  double selectionOpacity_ = 0;
  TimerRef selectionFade_;
  bool separator_ = false;  // the table's line under the cell
  double separatorInset_ = 15;
  uint32_t separatorColor_ = 0xFFC8C7CC;
  uint32_t textColour_ = 0xFF000000, detailColour_ = 0xFF8E8E93;
};

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int numberOfRowsInSection(TableView&, int section) = 0;
  // A cell for a row inside the counts; dequeueReusableCell gives back a pooled one.
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) = 0;
  virtual std::string titleForHeaderInSection(TableView&, int) { return {}; }
  virtual std::string titleForFooterInSection(TableView&, int) { return {}; }
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Negative answers mean the table's own height.
  virtual double heightForRowAtIndexPath(TableView&, IndexPath) { return -1; }
  virtual double heightForHeaderInSection(TableView&, int) { return -1; }
  virtual double heightForFooterInSection(TableView&, int) { return -1; }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
  // The row to select instead, or none to select nothing.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath path) { return path; }
  virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
  virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
};

class TableView : public ScrollView {
 public:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> source);
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  // The data source and delegate, while they live.
  std::shared_ptr<TableViewDataSource> dataSource() const { return source_.lock(); }
  std::shared_ptr<TableViewDelegate> tableViewDelegate() const { return delegate_.lock(); }

  double rowHeight = 44;
  TableViewCellSeparatorStyle separatorStyle = TableViewCellSeparatorStyle::SingleLine;
  uint32_t separatorColor = 0xFFC8C7CC;
  bool allowsSelection = true;

  // Asks the data source for everything again.
  void reloadData();
  // Reads the data source now if the table has not yet (it does at its first layout).
  void layoutIfNeeded();
  void prepareToDraw() override { layoutIfNeeded(); }
  // Asks again for the rows of these sections / these rows; Fade brings the new cells in.
  void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  // The data source changed already; the table takes the new counts of those sections.
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  // Cells of deleted rows still sliding or fading out (they take no touches).
  size_t leavingCellCount() const { return leaving_.size(); }

  // A cell of the identifier from the pool, or null.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  bool contains(IndexPath path) const;
  // Content coordinates; empty for a path outside the table.
  Rect rectForRowAtIndexPath(IndexPath path) const;
  Rect rectForSection(int section) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point contentPoint) const;
  // The cell showing the row, or null when it is off screen or outside the table.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // Cells waiting in the pool (all identifiers).
  size_t pooledCellCount() const;
  // Where the section's header shows, in content coordinates: in a plain table it stays
  // at the top of the view while its section passes. Empty when it has no header.
  Rect rectForHeaderInSection(int section) const;

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(IndexPath path, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(IndexPath path, bool animated);
  void scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated);
  // What a finger tap on the row does: highlight, ask, select, tell.
  void tapRow(IndexPath path);

  // Taps select even with scrolling switched off.
  bool takesTouches() const override { return allowsSelection || isScrollEnabled(); }
  void draw(cg::Canvas& canvas) override;
  void drawOver(cg::Canvas& canvas) override;

 protected:
  void contentOffsetDidChange() override { layoutCells(); }
  void didTap(Point p) override;
  void touchDown(Point p) override;
  void touchUp() override;

 private:
  struct Section {
    int rows = 0;
    double top = 0, headerHeight = 0, footerHeight = 0;
    std::vector<double> rowTops;  // rows + 1 entries, the last the end of the rows
    std::string headerTitle, footerTitle;
    std::shared_ptr<View> headerView, footerView;
  };
  void readSection(int s, Section& out);
  void layoutSections();
  void layoutCells();
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  void recycleAll();
  // A change of rows: their sections are read again; with `moved`, the cells that show
  // rows which were there before start from where those rows were and glide.
  enum class Change { Reload, Insert, Delete };
  void afterCountsChanged(const std::set<int>& sections, TableViewRowAnimation animation,
                          const std::vector<IndexPath>& paths, Change change);
  struct Motion {
    std::weak_ptr<TableViewCell> cell;
    IndexPath path;  // the row it shows, or the row it showed for a leaving cell
    Rect from, to;
    double alphaFrom = 1, alphaTo = 1;
    bool leaving = false;
    int step = 0;
  };
  void animate(Motion m);
  void stepMotions();
  void finishMotions();
  void drawHeaderTitle(cg::Canvas& canvas, int s, const Rect& where) const;
  bool onFloatingHeader(Point contentPoint) const;
  double inset() const { return style_ == TableViewStyle::Grouped ? 10 : 0; }
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> source_;
  std::weak_ptr<TableViewDelegate> delegate_;
  std::vector<Section> sections_;
  // The rows on screen and their cells, sorted by index path: a vector, so that once it
  // has held a screenful, scrolling moves cells in and out without allocating.
  class VisibleRows {
   public:
    using Entry = std::pair<IndexPath, std::shared_ptr<TableViewCell>>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;
    iterator begin() { return rows_.begin(); }
    iterator end() { return rows_.end(); }
    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    iterator find(IndexPath p) {
      auto it = std::lower_bound(rows_.begin(), rows_.end(), p, before);
      return it != rows_.end() && it->first == p ? it : rows_.end();
    }
    const_iterator find(IndexPath p) const {
      auto it = std::lower_bound(rows_.begin(), rows_.end(), p, before);
      return it != rows_.end() && it->first == p ? it : rows_.end();
    }
    size_t count(IndexPath p) const { return find(p) != end() ? 1 : 0; }
    iterator erase(iterator it) { return rows_.erase(it); }
    void put(IndexPath p, std::shared_ptr<TableViewCell> cell) {
      auto it = std::lower_bound(rows_.begin(), rows_.end(), p, before);
      if (it != rows_.end() && it->first == p)
        it->second = std::move(cell);
      else
        rows_.insert(it, {p, std::move(cell)});
    }
    void swap(VisibleRows& other) { rows_.swap(other.rows_); }
    void clear() { rows_.clear(); }

   private:
    static bool before(const Entry& e, IndexPath p) { return e.first < p; }
    std::vector<Entry> rows_;
  };
  VisibleRows visible_, spare_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::optional<IndexPath> selected_;
  std::weak_ptr<TableViewCell> highlighted_;
  bool laidOut_ = false;
  int busy_ = 0;               // inside the data source: reloads wait
  bool reloadPosted_ = false;  // a waiting reload is posted on the run loop
  std::vector<Motion> motions_;
  std::vector<std::shared_ptr<TableViewCell>> leaving_;
  TimerRef motionTimer_;
};

}  // namespace host::uikit
