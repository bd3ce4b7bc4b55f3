// A 1,000-row table scrolled by one screen per frame: once every cell it needs exists,
// moving the rows and handing cells out again allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "host/uikit/TableView.h"
#include "support/TestSupport.h"

namespace {

using namespace host::uikit;

struct NumberedRows : TableViewDataSource {
  int made = 0;
  int numberOfRowsInSection(TableView&, int) override { return 1000; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      ++made;
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    // Short enough for the string's own buffer: the text itself needs no heap.
    char text[16];
    std::snprintf(text, sizeof text, "Row %d", p.row);
    cell->textLabel()->setText(text);
    return cell;
  }
};

class TableScrollAllocationTest : public testsupport::VirtualLoopTest {};

TEST_F(TableScrollAllocationTest, AWarmTableScrollsAScreenPerFrameWithoutAllocating) {
  auto rows = std::make_shared<NumberedRows>();
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 568});
  table->setDataSource(rows);
  table->reloadData();
  const double last = table->maxContentOffset().y;
  auto scrollThrough = [&] {
    for (double y = 0; y < last; y += 568) table->setContentOffset({0, std::min(y, last)});
    table->setContentOffset({0, last});
    table->setContentOffset({0, 0});
  };
  scrollThrough();  // warm: the pool holds what a screen needs
  const int made = rows->made;
  alloccount::start();
  scrollThrough();
  scrollThrough();
  const int allocations = alloccount::stop();
  EXPECT_EQ(allocations, 0) << "allocations over 2 x " << int(last / 568) + 2 << " frames";
  EXPECT_EQ(rows->made, made);
  EXPECT_LE(table->visibleCells().size() + table->pooledCellCount(), 16u);
}

}  // namespace
