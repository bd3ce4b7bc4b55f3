// The simulation tick: a game hour (60 game minutes of 1000 ms) of ZibState::update in the
// game scene's 40 ms frames, on the sample game data of the bundle. The state is reset
// to a new game before each hour (outside the timing), so every hour starts alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "game/life/ZibState.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace simtick_bench {

constexpr int kFrameMs = 40;
constexpr int kHourMs = 60 * 1000;

std::vector<uint8_t> readGameData() {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(ZIBS_BENCH_GAMEDATA_FILE, "rb")) {
    unsigned char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

void BM_ZibStateGameHour(benchmark::State& state) {
  const std::vector<uint8_t> bytes = readGameData();
  if (bytes.empty()) {
    state.SkipWithError("no sample game data (build the sample bundle)");
    return;
  }
  AppEngine app;
  app.setRandomSeed(7);
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size()))));
  ZibState zibs(&app, in.get());
  if (!zibs.isLoaded()) {
    state.SkipWithError("the sample game data did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    zibs.newGame();
    state.ResumeTiming();
    for (int ms = 0; ms < kHourMs; ms += kFrameMs) zibs.update(kFrameMs);
    benchmark::DoNotOptimize(zibs.getTime());
  }
  state.SetItemsProcessed(state.iterations() * (kHourMs / kFrameMs));
  state.counters["persons"] = zibs.getZibCount();
  state.counters["game_minutes"] = zibs.getTime() - 480;
}
BENCHMARK(BM_ZibStateGameHour)->Unit(benchmark::kMicrosecond);

}  // namespace simtick_bench
