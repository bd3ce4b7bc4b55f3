// The cost of one create-a-person rebuild (an arrow, colour or dice tap): the player's Zib
// assembled from the appearance code (the merged person model, its uncompressed composite
// textures) and duplicated as the mirror copy with the mirror's appearances. Each rebuild
// changes the look, as a tap does; "composites" counts the skin-and-layer textures made per
// rebuild. The time per iteration is the time per rebuild; no GL upload (that happens at
// the next frame's render).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ZibTextureCompositor.h"
#include "game/life/ZibState.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"
#include "render/ImageIPhone.h"

#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace mkz_bench {

using midp::ReferenceCountedPointer;

void BM_MKZRebuild(benchmark::State& st) {
  midp::ImageIPhone::installPlatform();
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "zibs-bench-mkz";
  std::filesystem::create_directories(home / "Documents");
  const host::DirectoryRoots before = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
  {
    ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    ZibState* state = engine->getZibState();
    if (!state || !state->isLoaded()) {
      st.SkipWithError("the sample bundle's game data did not load");
    } else {
      midp::ModelManager* models = midp::ModelManager::getInstance();
      models->preloadZibAssets();
      models->createAppearances();
      ReferenceCountedPointer<midp::Model> zib(new midp::Model()), mirror(new midp::Model());
      int32_t k = 0;
      // Arg 0 steps the hair (a texture file), arg 1 the torso's clothing colour (a new
      // skin-and-layer composite each time).
      const int32_t slot = st.range(0) == 0 ? 2 : 6;
      midp::ZibTextureCompositor* compositor = midp::ZibTextureCompositor::getInstance();
      const int32_t compositesBefore = compositor->getCompositeCount();
      for (auto _ : st) {
        state->setPlayerAppearanceValue(slot, k % 2);
        if (slot == 2) state->setPlayerAppearanceValue(3, (k / 2) % 2);
        ++k;
        zib->assembleZibForMKZ(mirror.get());
        benchmark::DoNotOptimize(zib->getGroup());
      }
      st.counters["composites"] = static_cast<double>(compositor->getCompositeCount() - compositesBefore) /
                                  static_cast<double>(st.iterations());
      models->releaseZibTextures(0);
    }
  }
  host::setDirectoryRoots(before);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_MKZRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace mkz_bench
