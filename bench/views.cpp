// A frame of a 1,000-row table scrolled by one screen (cells reused, the visible rows
// redrawn) beside a frame redrawing the same number of labels without a table; and the
// layout of a 20 KB HTML page in the web view.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TableView.h"
#include "host/uikit/WebView.h"

namespace {

using namespace host::uikit;
// Compares scrolling a table with redrawing plain labels, and separately times loading a generated
// web page. The two list benchmarks put their view under a ScreenLayer of the same size, do one
// untimed update for the first draw, then change the content and update once per iteration. The
// web benchmark needs no layer: it loads the page, runs the main run loop's pending work and reads
// the content size.
constexpr double kW = 320, kH = 568;

struct BenchRows : TableViewDataSource {
  int numberOfRowsInSection(TableView&, int) override { return 1000; }
  // The pool may have no cell to give, so a new one is made with the same "row" identifier, which
  // lets it be found again later. The text is set in both cases, because a reused cell was filled
  // for another row.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    cell->textLabel()->setText("Row " + std::to_string(p.row));
    return cell;
  }
};

void BM_TableScrolledAScreenPerFrame(benchmark::State& state) {
  auto rows = std::make_shared<BenchRows>();
  auto table = std::make_shared<TableView>(Rect{0, 0, kW, kH});
  table->setDataSource(rows);
  table->reloadData();
  ScreenLayer layer({0, 0, kW, kH}, int(kW), int(kH));
  layer.setRoot(table);
  layer.update();
  double y = 0;
  for (auto _ : state) {
    y += kH;
    // Steps through 0, 568, 1136 and so on, and starts again at the top once the next step would
    // pass the last valid offset.
    if (y > table->maxContentOffset().y) y = 0;
    table->setContentOffset({0, y});
    benchmark::DoNotOptimize(layer.update());
  }
  // Shown and pooled cells together, to be held against the 1000 rows: reuse keeps this number
  // small.
  state.counters["cells"] = double(table->visibleCells().size() + table->pooledCellCount());
}
BENCHMARK(BM_TableScrolledAScreenPerFrame)->Unit(benchmark::kMicrosecond);

void BM_SameLabelsWithoutATable(benchmark::State& state) {
  // As many labels as the table shows, on white rows, their texts changed each frame.
  auto board = std::make_shared<View>(Rect{0, 0, kW, kH});
  board->setBackgroundColor(0xFFFFFFFF);
  std::vector<std::shared_ptr<Label>> labels;
  // Gives 13 labels: i = 12 starts at 528, which is below 568, and i = 13 would start at 572. The
  // last label runs 4 units past the bottom edge.
  for (int i = 0; i * 44 < kH; ++i) {
    auto label = std::make_shared<Label>(Rect{15, 44.0 * i, kW - 30, 44});
    board->addSubview(label);
    labels.push_back(label);
  }
  ScreenLayer layer({0, 0, kW, kH}, int(kW), int(kH));
  layer.setRoot(board);
  layer.update();
  int first = 0;
  for (auto _ : state) {
    // Moves on by 13 each frame, so every label gets a new text. The wrap applies to the first row
    // only: 988 is followed by 1, and a start of 999 would label the last row 1011.
    first = (first + int(labels.size())) % 1000;
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->setText("Row " + std::to_string(first + int(i)));
    benchmark::DoNotOptimize(layer.update());
  }
}
BENCHMARK(BM_SameLabelsWithoutATable)->Unit(benchmark::kMicrosecond);

void BM_WebPageLayout20KB(benchmark::State& state) {
  std::string html = "<html><head><title>Bench</title></head><body>";
  // The size is tested before a section is added, so the page ends somewhat above 20480 bytes. The
  // "bytes" counter reports the real length.
  for (int i = 0; html.size() < 20 * 1024; ++i)
    html += "<h2>Section " + std::to_string(i) +
            "</h2><p>Some <b>bold</b> and <i>slanted</i> words in a paragraph that wraps over a few lines, "
            "with <a href=\"/page" +
            std::to_string(i) + "\">a link</a>.</p><ul><li>one</li><li>two</li></ul>";
  html += "</body></html>";
  auto web = std::make_shared<WebView>(Rect{0, 0, kW, kH});
  for (auto _ : state) {
    web->loadHTMLString(html);
    // Runs whatever the load left pending on the main run loop, within the timing and before the
    // size is read.
    host::RunLoop::main().runPending();
    benchmark::DoNotOptimize(web->contentSize());
  }
  state.counters["bytes"] = double(html.size());
}
BENCHMARK(BM_WebPageLayout20KB)->Unit(benchmark::kMillisecond);

}  // namespace
