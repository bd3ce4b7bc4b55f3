// Cost of reading a property list the size of the bundle's Info.plist and of a store
// configuration with a few hundred entries.
#include <benchmark/benchmark.h>

#include <string>

#include "host/foundation/PropertyList.h"

static std::string benchPlistText(int entries) {
  nlohmann::json dict = nlohmann::json::object();
  for (int i = 0; i < entries; ++i)
    dict["key" + std::to_string(i)] = {
        {"name", "item " + std::to_string(i)}, {"price", i * 0.99}, {"count", i}};
  return host::writePropertyList(dict);
}

static void BM_PropertyListParse(benchmark::State& state) {
  const std::string text = benchPlistText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(host::parsePropertyList(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PropertyListParse)->Arg(8)->Arg(300);
