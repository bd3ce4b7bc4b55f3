// Load time of a 5000-triangle skinned model (20 animated bones, one textured
// appearance), written by the project's M3G writer and loaded from memory. In the same
// run the file's bytes are read from disk into a new vector (the raw read and allocation
// any load starts with); "ratio" is the load over that raw read, "allocs" the heap
// allocations of one load. The same is measured on the sample bundle's largest model files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"
#include "m3g/Loader.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"

namespace {

std::vector<uint8_t> readWholeFile(const char* path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return out;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  std::fclose(f);
  return out;
}

// The median of n timed calls, in seconds.
template <class F>
double medianSeconds(int n, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + n / 2, times.end());
  return times[static_cast<size_t>(n / 2)];
}

// Times the load of the bytes once per iteration, then sets the counters against the raw
// read; a load that gives no root object fails the benchmark.
void timeLoads(benchmark::State& state, const std::vector<uint8_t>& bytes, double rawRead) {
  std::vector<double> loads;
  int64_t allocs = 0;
  for (auto _ : state) {
    const int64_t allocsBefore = alloccount::threadAllocations();
    const auto start = std::chrono::steady_clock::now();
    midp::Loader::Objects roots = midp::Loader::load(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(roots.getData());
    const auto end = std::chrono::steady_clock::now();
    allocs += alloccount::threadAllocations() - allocsBefore;
    loads.push_back(std::chrono::duration<double>(end - start).count());
    if (roots.length < 1) {
      state.SkipWithError("the model did not load");
      return;
    }
  }
  std::nth_element(loads.begin(), loads.begin() + loads.size() / 2, loads.end());
  const double load = loads.empty() ? 0 : loads[loads.size() / 2];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["raw_read_us"] = rawRead * 1e6;
  state.counters["load_median_us"] = load * 1e6;
  state.counters["ratio"] = rawRead > 0 ? load / rawRead : 0;
  state.counters["allocs"] = state.iterations() > 0 ? static_cast<double>(allocs) / state.iterations() : 0;
}

}  // namespace

static void BM_M3GLoadSkinnedModel(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  if (!m3gw::writeDocument(m3gw::skinnedModelDocument(static_cast<int>(state.range(0)), 20), bytes, nullptr)) {
    state.SkipWithError("the model could not be written");
    return;
  }
  char path[] = "/tmp/zibs-bench-model-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    if (fd >= 0) close(fd);
    state.SkipWithError("the model file could not be written");
    return;
  }
  close(fd);
  const double rawRead = medianSeconds(201, [&] {
    std::vector<uint8_t> read = readWholeFile(path);
    benchmark::DoNotOptimize(read.data());
  });
  std::remove(path);
  timeLoads(state, bytes, rawRead);
}
BENCHMARK(BM_M3GLoadSkinnedModel)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The sample bundle's largest model files of each kind (a 1 MB texture quad, the town map,
// a person), each loaded from its bytes beside the raw read of the same file.
static void BM_M3GLoadBundleModel(benchmark::State& state) {
  static const char* const kFiles[] = {"texture_quad_icons_inventory.m3g", "scene_town_map.m3g", "zib_male.m3g"};
  const std::string path = std::string(ZIBS_M3GLOADER_BUNDLE) + "/res/" + kFiles[state.range(0)];
  state.SetLabel(kFiles[state.range(0)]);
  const std::vector<uint8_t> bytes = readWholeFile(path.c_str());
  if (bytes.empty()) {
    state.SkipWithError("the sample bundle is not built");
    return;
  }
  const double rawRead = medianSeconds(201, [&] {
    std::vector<uint8_t> read = readWholeFile(path.c_str());
    benchmark::DoNotOptimize(read.data());
  });
  timeLoads(state, bytes, rawRead);
}
BENCHMARK(BM_M3GLoadBundleModel)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
