// Cost of the tracking database's two busy calls: a spill of 100 events and the select
// of a 200-event post. "PerStatement" runs them as the event store once did (the file
// opened per call, every insert committed alone); "Transaction" runs the same statements
// inside one transaction. The file lives in the working folder, on the disk the build
// uses, since the cost is the sync of each commit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

// Times writing and reading an SQLite event table, with the benchmark argument choosing between
// autocommit (0) and one explicit transaction (1). Each benchmark first recreates the table, then
// calls a helper that opens its own connection, prepares, runs and closes, so that overhead is
// timed in both modes. The spill keeps adding rows as it runs, while the select reads a table of
// fixed size.
const char* const kTrackingBenchFile = "trackingdb-bench.sqlite";

// Removing the file first drops old rows, which would otherwise make "create table" fail and stay
// in the table. The helpers open without the create flag, so this must run before them.
void TrackingBenchFresh() {
  std::remove(kTrackingBenchFile);
  sqlite3* db = nullptr;
  sqlite3_open(kTrackingBenchFile, &db);
  sqlite3_exec(db,
               "create table trackingdb (session text, eventType integer, step integer, priority integer, "
               "eventKeyType01 integer, eventValue01 text, eventKeyType02 integer, eventValue02 text, "
               "timestamp text)",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void TrackingBenchInsert(int events, bool transaction, int firstStep) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(kTrackingBenchFile, &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db,
      "insert into trackingdb (session, eventType, step, priority, eventKeyType01, "
      "eventValue01, eventKeyType02, eventValue02, timestamp) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      -1, &insert, nullptr);
  // Without "begin", SQLite commits each insert by itself: 100 events mean 100 commits instead of
  // one.
  if (transaction) sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  const std::string session = "202601011200001234567890";
  for (int i = 0; i < events; ++i) {
    sqlite3_bind_text(insert, 1, session.c_str(), static_cast<int>(session.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, 10100 + i % 7);
    sqlite3_bind_int64(insert, 3, firstStep + i);
    sqlite3_bind_int64(insert, 4, 0);
    sqlite3_bind_int64(insert, 5, 7);
    sqlite3_bind_text(insert, 6, "95", 2, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 7, 0);
    sqlite3_bind_text(insert, 8, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 9, "20260101_120000", 15, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    // A stepped statement must be reset before it can be bound again. Reset keeps the old
    // bindings, so they are cleared separately.
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
  }
  if (transaction) sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  // Finalize comes before close, since sqlite3_close refuses to close a connection that still has
  // statements.
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

int TrackingBenchSelect(int limit, bool transaction) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(kTrackingBenchFile, &db, SQLITE_OPEN_READWRITE, nullptr);
  if (transaction) sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  // The inserted rows share priority and session, so step decides the order here. With steps 0 to
  // 1999 and a limit of 200, rows 0 to 199 come back. The table has no index, so the sort has to
  // look at every row.
  sqlite3_prepare_v2(
      db,
      "select *, rowid from trackingdb order by priority asc, session asc, step asc, rowid asc "
      "limit ?",
      -1, &select, nullptr);
  sqlite3_bind_int(select, 1, limit);
  int rows = 0;
  size_t bytes = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    ++rows;
    // Nine table columns plus rowid. Asking for the byte length makes SQLite convert integers to
    // text, so every value is really fetched.
    for (int c = 0; c < 10; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(select, c));
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(select);
  if (transaction) sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rows;
}

void BM_TrackingSpill100(benchmark::State& state) {
  const bool transaction = state.range(0) != 0;
  TrackingBenchFresh();
  int step = 0;
  for (auto _ : state) {
    TrackingBenchInsert(100, transaction, step);
    step += 100;
  }
  state.SetLabel(transaction ? "Transaction" : "PerStatement");
}
// The fixed count gives both modes the same table growth: 20 spills of 100 rows end at 2000 rows.
BENCHMARK(BM_TrackingSpill100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TrackingSelect200(benchmark::State& state) {
  const bool transaction = state.range(0) != 0;
  TrackingBenchFresh();
  // Filled in one transaction whichever mode is measured, since this setup is not timed.
  TrackingBenchInsert(2000, true, 0);
  for (auto _ : state) benchmark::DoNotOptimize(TrackingBenchSelect(200, transaction));
  state.SetLabel(transaction ? "Transaction" : "PerStatement");
}
BENCHMARK(BM_TrackingSelect200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
