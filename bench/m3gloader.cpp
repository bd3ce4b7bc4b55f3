// Load time of a 5000-triangle skinned model (20 animated bones, one textured
// appearance), written by the project's M3G writer and loaded from memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "m3g/Loader.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"

static void BM_M3GLoadSkinnedModel(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  if (!m3gw::writeDocument(m3gw::skinnedModelDocument(static_cast<int>(state.range(0)), 20), bytes, nullptr)) {
    state.SkipWithError("the model could not be written");
    return;
  }
  for (auto _ : state) {
    midp::Loader::Objects roots = midp::Loader::load(bytes.data(), bytes.size());
    if (roots.length != 1) {
      state.SkipWithError("the model did not load");
      return;
    }
    benchmark::DoNotOptimize(roots.getData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_M3GLoadSkinnedModel)->Arg(5000)->Unit(benchmark::kMicrosecond);
