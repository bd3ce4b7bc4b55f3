// A town person as the game builds one from the sample bundle: the merged skinned mesh of
// the person's parts (getZibModel) and its textures (loadZibTextures with the body
// composites PVRTC-compressed), per person. Cold: no compressed textures cached on disk
// yet, so each composite is made and compressed; warm: every composite a cache hit. The
// person's recorded texture names are dropped before each run so that nothing is skipped
// as already loaded; "compressed" counts the composites compressed per assembly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "game/assets/ModelManager.h"
#include "game/assets/ZibTextureCompositor.h"
#include "game/life/ZibState.h"
#include "host/foundation/Directories.h"
#include "m3g/SkinnedMesh.h"
#include "platform/engine/AppEngine.h"
#include "render/ImageIPhone.h"

namespace {

void BM_TownPersonAssembly(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  const auto home = std::filesystem::temp_directory_path() / ("zibs-bench-zib-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "Caches");
  const auto previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_BENCH_BUNDLE, home.string()});
  midp::ImageIPhone::installPlatform();
  {
    // The game's engine: the compositor takes the town's person count (and so a cache row
    // for each person) from it.
    midp::ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    ZibState* zibs = engine->getZibState();
    midp::ZibTextureCompositor* compositor = midp::ZibTextureCompositor::getInstance();
    if (!zibs || !zibs->isLoaded() || zibs->getZibCount() < 2) {
      state.SkipWithError("the sample bundle's game data did not load");
    } else if (compositor->folder() != (home / "Caches" / "tc").string()) {
      state.SkipWithError("the compositor was made for another home earlier in this process");
    } else {
      midp::ModelManager mm;
      mm.setGameSources(zibs, engine->getZibWorld());
      const int32_t person = 1;
      auto assemble = [&] {
        midp::ReferenceCountedPointer<midp::SkinnedMesh> mesh(mm.getZibModel(person, false, false));
        if (mesh) mesh->release();
        mm.loadZibTextures(person, false, false);
        benchmark::DoNotOptimize(mesh.get());
      };
      if (warm) assemble();
      const int32_t compressedBefore = compositor->getCompressCount();
      for (auto _ : state) {
        state.PauseTiming();
        mm.releaseZibTextures(person);
        if (!warm) std::filesystem::remove_all(home / "Caches" / "tc");
        state.ResumeTiming();
        assemble();
      }
      // Composites compressed per assembly: 4 cold (head, torso, legs, feet), 0 warm.
      state.counters["compressed"] = static_cast<double>(compositor->getCompressCount() - compressedBefore) /
                                     static_cast<double>(state.iterations());
      mm.releaseResources();
    }
  }
  host::setDirectoryRoots(previous);
  std::filesystem::remove_all(home);
  state.SetLabel(warm ? "warm (cache hits)" : "cold (composite + compress)");
}

}  // namespace

BENCHMARK(BM_TownPersonAssembly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
