// Per-frame costs of the scene graph's hot paths: sampling an animated model and skinning
// a mesh on the CPU (palette plus blending), as the game does for every animated model
// in every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/m3g/M3GScenes.h"

namespace {

void BM_M3gSample30Tracks(benchmark::State& state) {
  auto model = m3gscenes::animatedModel(30, 20);
  int32_t t = 0;
  model->animate(t);
  for (auto _ : state) {
    t += 16;
    benchmark::DoNotOptimize(model->animate(t));
  }
  state.SetLabel("one frame of a 30-track model");
}
BENCHMARK(BM_M3gSample30Tracks);

// Palette and blend of 1000 vertices, swept over the chain's bone count.
void BM_M3gSkin1000Vertices(benchmark::State& state) {
  const int bones = static_cast<int>(state.range(0));
  auto skinned = m3gscenes::skinnedModel(1000, bones);
  std::vector<float> positions(3000), out(3000);
  skinned.mesh->getVertexBuffer()->getPositionsRaw(nullptr)->getFloats(0, 1000, positions.data());
  m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());
  float angle = 0;
  for (auto _ : state) {
    angle += 1;
    skinned.bones[static_cast<size_t>(bones / 4)]->setOrientation(angle, 0, 0, 1);
    m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("palette + blend, one frame");
}
BENCHMARK(BM_M3gSkin1000Vertices)->ArgName("bones")->Arg(20)->Arg(5)->Arg(10)->Arg(40)->Arg(80);

// The palette alone over a chain of bones: one pass grows linearly with the bone count.
void BM_M3gPalette(benchmark::State& state) {
  auto skinned = m3gscenes::skinnedModel(1000, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(skinned.mesh->computePalette().getData());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_M3gPalette)->ArgName("bones")->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Arg(80);

}  // namespace
