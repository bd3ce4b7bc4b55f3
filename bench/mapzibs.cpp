// BM_MapZibsFrame: cost of one warm game frame on the map: the simulation tick, the map objects' update
// pass, the persons' autonomy, actions and walking with their re-planning, in the sample
// home with (persons, objects) = (2, 20), (8, 60), (16, 150). "allocs" counts heap
// allocations per frame, "plans" the paths planned per frame (path planning allocates
// its path; nothing else may), "rejoined" the persons who left the house during the run
// and were put back (outside the timing) so every frame carries the same number of them.
// The bench holds a reference on each person: a visitor going home leaves the scene, which
// lets its object go at the end of the pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "game/assets/AnimTable3D.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"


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

// The sample home with its furniture and persons, as both benchmarks below play it.
class MapZibsHouse {
 public:
  MapZibsHouse(benchmark::State& st, int32_t persons, int32_t objects)
      : data(mapZibsFile(ZIBS_MAPZIBS_GAMEDATA_FILE)), anims(mapZibsFile(ZIBS_MAPZIBS_ANIM3D_FILE)) {
    if (data.empty() || anims.empty()) {
      st.SkipWithError("the sample bundle is not built");
      return;
    }
    app.setRandomSeed(11);
    world = std::make_unique<ZibWorld>(&app);
    midp::ReferenceCountedPointer<midp::DataInputStream> in(mapZibsStream(data));
    sim = std::make_unique<ZibState>(&app, world.get(), in.get());
    midp::ReferenceCountedPointer<midp::DataInputStream> animIn(mapZibsStream(anims));
    if (!sim->isLoaded() || !app.get3DData()->read(animIn.get()) || !app.performSceneChange(2, -1)) {
      st.SkipWithError("the game did not start");
      return;
    }
    game = app.getSceneGame();
    game->setSimulation(sim.get());
    world->prepareWorldHouse(0);
    int32_t n = 0;
    for (int32_t ty = -7; ty <= 9 && placed < objects; ++ty)
      for (int32_t tx = -6; tx <= 9 && placed < objects; ++tx) {
        if (!world->isWalkableAt(ZibWorld::tileCenterX(tx), ZibWorld::tileCenterY(ty)) ||
            game->findObjectCoveringTile(tx, ty) || ((tx + ty) & 1))
          continue;
        int32_t type = kMapZibsTypes[n++ % std::size(kMapZibsTypes)];
        if (game->createMapObjectOnTile(type, tx, 0, ty, n & 3, -1)) ++placed;
      }
    for (int32_t i = 0; i < persons; ++i) zibs.push_back(enter(i));
  }
  bool ready() const { return game != nullptr; }

  // Persons who left the house come back in at their start tile.
  void rejoin() {
    for (size_t i = 0; i < zibs.size(); ++i) {
      if (zibs[i]->isOnMap()) continue;
      retiredPlans += zibs[i]->getPathPlanCount();
      zibs[i] = enter(static_cast<int32_t>(i));
      ++rejoined;
    }
  }
  // One frame of `ms`, everybody kept busy and no need running out; in fast-forward the
  // simulation runs x16 and the map objects x4, as the game scene runs them.
  void frame(int32_t ms, bool fastForward) {
    for (auto& z : zibs)
      if (z->getWants() == 0) z->addWants(0xBC | MapObjectZib::WANT_COMPANY);
    for (int32_t need = 0; need < sim->getNeedCount(); ++need) sim->setNeed(need, 60 << 16);
    sim->update(fastForward ? ms * 16 : ms);
    game->updateMapObjects(fastForward ? ms * 4 : ms);
  }
  int64_t plans() const {
    int64_t p = retiredPlans;
    for (auto& z : zibs) p += z->getPathPlanCount();
    return p;
  }
  bool anyoneLeft() const {
    return std::any_of(zibs.begin(), zibs.end(), [](auto& z) { return !z->isOnMap(); });
  }

  std::vector<uint8_t> data, anims;
  AppEngine app;
  std::unique_ptr<ZibWorld> world;
  std::unique_ptr<ZibState> sim;
  SceneGame* game = nullptr;
  std::vector<midp::ReferenceCountedPointer<MapObjectZib>> zibs;
  int32_t placed = 0;
  int64_t retiredPlans = 0, rejoined = 0;

 private:
  midp::ReferenceCountedPointer<MapObjectZib> enter(int32_t i) {
    int32_t person = i == 0 ? 0 : 1 + (i - 1) % (sim->getZibCount() - 1);
    midp::ReferenceCountedPointer<MapObjectZib> z(new MapObjectZib(&app));
    z->init(person == 0 ? 0 : 1, ZibWorld::tileCenterX(-3 + i % 5), 0, ZibWorld::tileCenterY(-1 + (i / 5) % 3), 0,
            person);
    game->addMapObject(z.get());
    return z;
  }
};

void BM_MapZibsFrame(benchmark::State& st) {
  const int32_t persons = static_cast<int32_t>(st.range(0)), objects = static_cast<int32_t>(st.range(1));
  MapZibsHouse house(st, persons, objects);
  if (!house.ready()) return;
  for (int32_t i = 0; i < 1200; ++i) {  // warm: everybody busy with something
    house.frame(16, false);
    house.rejoin();
  }
  house.rejoined = 0;
  int64_t allocsBefore = alloccount::allAllocations(), allocsPaused = 0;
  int64_t plansBefore = house.plans(), frames = 0;
  for (auto _ : st) {
    house.frame(16, false);
    ++frames;
    if (house.anyoneLeft()) {
      st.PauseTiming();
      const int64_t before = alloccount::allAllocations();
      house.rejoin();
      allocsPaused += alloccount::allAllocations() - before;
      st.ResumeTiming();
    }
  }
  double f = static_cast<double>(frames ? frames : 1);
  st.counters["persons"] = persons;
  st.counters["objects"] = house.placed;
  st.counters["allocs"] = static_cast<double>(alloccount::allAllocations() - allocsBefore - allocsPaused) / f;
  st.counters["plans"] = static_cast<double>(house.plans() - plansBefore) / f;
  st.counters["rejoined"] = static_cast<double>(house.rejoined);
  st.counters["us_per_person"] = benchmark::Counter(static_cast<double>(persons),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapZibsFrame)->Args({2, 20})->Args({8, 60})->Args({16, 150})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Fast-forwarded play: 16 ms frames with the simulation x16 and the map objects x4, as the
// game scene runs them in fast-forward, in the sample home with N persons and 60 objects.
// One iteration is a game hour; "game_min_per_s" is game minutes per wall-clock second.
void BM_FastForwardGameMinutes(benchmark::State& st) {
  const int32_t persons = static_cast<int32_t>(st.range(0));
  MapZibsHouse house(st, persons, 60);
  if (!house.ready()) return;
  for (int32_t i = 0; i < 300; ++i) house.frame(16, true);
  const int32_t startMinute = house.sim->getTime();
  for (auto _ : st) {
    const int32_t hourEnd = house.sim->getTime() + 60;
    while (house.sim->getTime() < hourEnd) house.frame(16, true);
    st.PauseTiming();
    house.rejoin();
    st.ResumeTiming();
  }
  st.counters["persons"] = persons;
  st.counters["game_min_per_s"] =
      benchmark::Counter(static_cast<double>(house.sim->getTime() - startMinute), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastForwardGameMinutes)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
