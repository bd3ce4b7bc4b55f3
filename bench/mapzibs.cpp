// Cost of one warm game frame on the map: the simulation tick, the map objects' update
// pass, the persons' autonomy, actions and walking with their re-planning, in the sample
// home with (persons, objects) = (2, 20), (8, 60), (16, 150). "allocs" counts heap
// allocations per frame, "plans" the paths planned per frame (path planning allocates
// its path; nothing else may), "rejoined" the persons who left the house during the run
// and were put back (outside the timing) so every frame carries the same number of them.
// The bench holds a reference on each person: a visitor going home leaves the scene, which
// lets its object go at the end of the pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "game/assets/AnimTable3D.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

extern std::atomic<long> gLifeAllocations;

namespace {

std::vector<uint8_t> mapZibsFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

midp::DataInputStream* mapZibsStream(const std::vector<uint8_t>& bytes) {
  return new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Usable furniture the persons' wants lead to, placed round the house and garden.
constexpr int32_t kMapZibsTypes[] = {82, 127, 39, 108, 37, 106, 33, 53, 55, 113, 129, 85, 65, 120, 128};

void BM_MapZibsFrame(benchmark::State& st) {
  const int32_t persons = static_cast<int32_t>(st.range(0)), objects = static_cast<int32_t>(st.range(1));
  std::vector<uint8_t> data = mapZibsFile(ZIBS_MAPZIBS_GAMEDATA_FILE);
  std::vector<uint8_t> anims = mapZibsFile(ZIBS_MAPZIBS_ANIM3D_FILE);
  if (data.empty() || anims.empty()) {
    st.SkipWithError("the sample bundle is not built");
    return;
  }
  AppEngine app;
  app.setRandomSeed(11);
  ZibWorld world(&app);
  midp::ReferenceCountedPointer<midp::DataInputStream> in(mapZibsStream(data));
  ZibState sim(&app, &world, in.get());
  midp::ReferenceCountedPointer<midp::DataInputStream> animIn(mapZibsStream(anims));
  if (!sim.isLoaded() || !app.get3DData()->read(animIn.get()) || !app.performSceneChange(2, -1)) {
    st.SkipWithError("the game did not start");
    return;
  }
  SceneGame* game = app.getSceneGame();
  game->setSimulation(&sim);
  world.prepareWorldHouse(0);
  int32_t placed = 0, n = 0;
  for (int32_t ty = -7; ty <= 9 && placed < objects; ++ty)
    for (int32_t tx = -6; tx <= 9 && placed < objects; ++tx) {
      if (!world.isWalkableAt(ZibWorld::tileCenterX(tx), ZibWorld::tileCenterY(ty)) ||
          game->findObjectCoveringTile(tx, ty) || ((tx + ty) & 1))
        continue;
      int32_t type = kMapZibsTypes[n++ % std::size(kMapZibsTypes)];
      if (game->createMapObjectOnTile(type, tx, 0, ty, n & 3, -1)) ++placed;
    }
  std::vector<midp::ReferenceCountedPointer<MapObjectZib>> zibs;
  auto enter = [&](int32_t i) {
    int32_t person = i == 0 ? 0 : 1 + (i - 1) % (sim.getZibCount() - 1);
    midp::ReferenceCountedPointer<MapObjectZib> z(new MapObjectZib(&app));
    z->init(person == 0 ? 0 : 1, ZibWorld::tileCenterX(-3 + i % 5), 0, ZibWorld::tileCenterY(-1 + (i / 5) % 3), 0,
            person);
    game->addMapObject(z.get());
    return z;
  };
  for (int32_t i = 0; i < persons; ++i) zibs.push_back(enter(i));
  int64_t retiredPlans = 0, rejoined = 0;
  // Persons who left the house come back in at their start tile.
  auto rejoin = [&] {
    for (size_t i = 0; i < zibs.size(); ++i) {
      if (zibs[i]->isOnMap()) continue;
      retiredPlans += zibs[i]->getPathPlanCount();
      zibs[i] = enter(static_cast<int32_t>(i));
      ++rejoined;
    }
  };
  auto frame = [&] {
    for (auto& z : zibs)
      if (z->getWants() == 0) z->addWants(0xBC | MapObjectZib::WANT_COMPANY);
    for (int32_t need = 0; need < sim.getNeedCount(); ++need) sim.setNeed(need, 60 << 16);
    sim.update(16);
    game->updateMapObjects(16);
  };
  for (int32_t i = 0; i < 1200; ++i) {  // warm: everybody busy with something
    frame();
    rejoin();
  }
  rejoined = 0;
  auto plans = [&] {
    int64_t p = retiredPlans;
    for (auto& z : zibs) p += z->getPathPlanCount();
    return p;
  };
  long allocsBefore = gLifeAllocations.load(), allocsPaused = 0;
  int64_t plansBefore = plans(), frames = 0;
  for (auto _ : st) {
    frame();
    ++frames;
    if (std::any_of(zibs.begin(), zibs.end(), [](auto& z) { return !z->isOnMap(); })) {
      st.PauseTiming();
      const long before = gLifeAllocations.load();
      rejoin();
      allocsPaused += gLifeAllocations.load() - before;
      st.ResumeTiming();
    }
  }
  double f = static_cast<double>(frames ? frames : 1);
  st.counters["persons"] = persons;
  st.counters["objects"] = placed;
  st.counters["allocs"] = static_cast<double>(gLifeAllocations.load() - allocsBefore - allocsPaused) / f;
  st.counters["plans"] = static_cast<double>(plans() - plansBefore) / f;
  st.counters["rejoined"] = static_cast<double>(rejoined);
  st.counters["us_per_person"] = benchmark::Counter(static_cast<double>(persons),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapZibsFrame)->Args({2, 20})->Args({8, 60})->Args({16, 150})->Unit(benchmark::kMicrosecond);

}  // namespace
