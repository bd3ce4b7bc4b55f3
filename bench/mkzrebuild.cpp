// The cost of one create-a-person rebuild (an arrow, colour or dice tap): the player's Zib
// assembled from the appearance code (the merged person model, its uncompressed composite
// textures) and duplicated as the mirror copy with the mirror's appearances. The look
// cycles through the hair options and colours so that every rebuild has new textures to
// compose. The time per iteration is the time per rebuild; no GL upload (that happens at the next frame's render).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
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
      for (auto _ : st) {
        state->setPlayerAppearanceValue(2, k % 3);
        state->setPlayerAppearanceValue(3, (k / 3) % 2);
        ++k;
        zib->assembleZibForMKZ(mirror.get());
        benchmark::DoNotOptimize(zib->getGroup());
      }
      models->releaseZibTextures(0);
    }
  }
  host::setDirectoryRoots(before);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_MKZRebuild)->Unit(benchmark::kMillisecond);

}  // namespace mkz_bench
