// A town person as the game builds one from the sample bundle: the merged skinned mesh of
// the person's parts (getZibModel) and its textures (loadZibTextures with the body
// composites PVRTC-compressed), per person. Cold: no compressed textures cached on disk
// yet, so each composite is made and compressed; warm: every composite a cache hit. The
// person's recorded texture names are dropped before each run so that nothing is skipped
// as already loaded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "game/assets/ModelManager.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "m3g/SkinnedMesh.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/AppWorldServices.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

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
    std::ifstream in(ZIBS_BENCH_GAMEDATA, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AppEngine app;
    ZibWorld world(&app);
    AppWorldServices services;
    world.setServices(&services);
    midp::ReferenceCountedPointer<midp::DataInputStream> stream(new midp::DataInputStream(
        new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size()))));
    ZibState zibs(&app, &world, stream.get());
    midp::ModelManager mm;
    mm.setGameSources(&zibs, &world);
    const int32_t person = 1;
    auto assemble = [&] {
      midp::ReferenceCountedPointer<midp::SkinnedMesh> mesh(mm.getZibModel(person, false, false));
      if (mesh) mesh->release();
      mm.loadZibTextures(person, false, false);
      benchmark::DoNotOptimize(mesh.get());
    };
    if (warm) assemble();
    for (auto _ : state) {
      state.PauseTiming();
      mm.releaseZibTextures(person);
      if (!warm) std::filesystem::remove_all(home / "Caches" / "tc");
      state.ResumeTiming();
      assemble();
    }
    mm.releaseResources();
  }
  host::setDirectoryRoots(previous);
  std::filesystem::remove_all(home);
  state.SetLabel(warm ? "warm (cache hits)" : "cold (composite + compress)");
}

}  // namespace

BENCHMARK(BM_TownPersonAssembly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
