// Cost of building a house map's geometry while the loading screen waits: the home at
// level 2 from the sample game data (tiles, rooms, corners and outdoor ground) and
// synthetic houses of 1, 4, 8 and 15 rooms (4 x 4 tiles each, four to a row, walls
// painted on their edges and one doorway between neighbours). Each runs with the
// builders' arrays grown in place (/grow) and with every append copying them into new
// arrays of the summed length (/realloc), the form whose cost is quadratic in a
// builder's appends.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "GameDataModel.h"
#include "game/life/MappedIds.h"
#include "game/world/MeshBuilder.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

namespace {

std::vector<uint8_t> readHouseGameData() {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(ZIBS_BENCH_GAMEDATA_FILE, "rb")) {
    unsigned char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

// The sample's catalogue and houses, or null when the bundle was not built.
std::unique_ptr<ZibWorld> loadSampleWorld() {
  const std::vector<uint8_t> bytes = readHouseGameData();
  contentc::GameData sim;
  size_t used = 0;
  std::string error;
  if (bytes.empty() ||
      !contentc::readGameData(bytes.data(), bytes.size(), MAPPED_IDS, MAPPED_ID_COUNT, sim, used, error))
    return nullptr;
  auto world = std::make_unique<ZibWorld>(nullptr);
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data() + used, static_cast<int32_t>(bytes.size() - used))));
  if (!world->loadCatalogue(in.get()) || !world->loadHouses(in.get())) return nullptr;
  return world;
}

void BM_HomeGeometry(benchmark::State& state) {
  std::unique_ptr<ZibWorld> world = loadSampleWorld();
  if (!world) {
    state.SkipWithError("no sample game data (build the sample bundle)");
    return;
  }
  MeshBuilder::setReallocatingAppend(state.range(0) != 0);
  for (auto _ : state) {
    world->unload();
    world->setMapSize(64, 64);
    world->buildHouse(2);
    benchmark::DoNotOptimize(world->getRoomCount());
  }
  MeshBuilder::setReallocatingAppend(false);
  state.SetLabel(state.range(0) ? "realloc" : "grow");
}

// Rooms of 4 x 4 tiles, four to a row; tiles carry the room and wall bits the geometry
// reads, and neighbours along x share a doorway in the middle of their common wall.
void paintSyntheticHouse(ZibWorld& world, int rooms) {
  world.setMapSize(64, 64);
  for (int i = 0; i < rooms; ++i) {
    const int x = (i % 4) * 4 - 8, y = (i / 4) * 4 - 8;
    world.setTileFlags(x, y, 4, 4, 0, ZibWorld::TILE_INDOORS | (i + 1));
    world.setTileFlags(x, y, 4, 1, 0xFFFF, ZibWorld::TILE_WALL_NY);
    world.setTileFlags(x, y + 3, 4, 1, 0xFFFF, ZibWorld::TILE_WALL_PY);
    world.setTileFlags(x, y, 1, 4, 0xFFFF, ZibWorld::TILE_WALL_NX);
    world.setTileFlags(x + 3, y, 1, 4, 0xFFFF, ZibWorld::TILE_WALL_PX);
  }
  for (int i = 0; i + 1 < rooms; ++i) {
    if (i % 4 == 3) continue;
    const int x = (i % 4) * 4 - 8 + 3, y = (i / 4) * 4 - 8 + 1;
    world.setTileFlags(x, y, 2, 1, 0xFFFF & ~ZibWorld::TILE_WALLS, ZibWorld::TILE_DOOR);
  }
}

void BM_SyntheticHouseGeometry(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  MeshBuilder::setReallocatingAppend(state.range(1) != 0);
  ZibWorld world(nullptr);
  paintSyntheticHouse(world, rooms);
  int64_t submeshes = 0;
  for (auto _ : state) {
    world.unload();
    std::vector<midp::ReferenceCountedPointer<Room>> built;
    for (int i = 0; i < rooms; ++i) {
      built.emplace_back(new Room(&world, i));
      built.back()->init((i % 4) * 4 - 8, (i / 4) * 4 - 8, 4, 4, 0, 0);
    }
    for (auto& r : built) r->createMesh();
    std::set<RoomCorner*> corners;
    for (auto& r : built)
      for (int k = 0; k < 4; ++k) corners.insert(r->getCorner(k));
    for (RoomCorner* c : corners) c->createMesh();
    submeshes += built.back()->getMesh()->getSubmeshCount();
    benchmark::DoNotOptimize(submeshes);
  }
  MeshBuilder::setReallocatingAppend(false);
  state.SetLabel(state.range(1) ? "realloc" : "grow");
}

// Map objects spread over the home map for the frame benchmark: each answers its
// position and type and counts what the culling tells it.
class FrameServices : public WorldServices {
 public:
  explicit FrameServices(int count) {
    for (int i = 0; i < count; ++i) {
      // A spiral of points around the centre, some in view and some behind the camera.
      const float a = 0.7f * static_cast<float>(i), r = 40.0f + 6.0f * static_cast<float>(i);
      xs.push_back(static_cast<int32_t>(r * std::cos(a) * 65536.0f));
      ys.push_back(static_cast<int32_t>(r * std::sin(a) * 65536.0f));
    }
  }
  int32_t getMapObjectCount() override { return static_cast<int32_t>(xs.size()); }
  MapObject* getMapObject(int32_t n) override { return reinterpret_cast<MapObject*>(static_cast<intptr_t>(n) + 1); }
  int32_t getMapObjectType(MapObject*) override { return 2; }
  bool getMapObjectPosition(MapObject* o, int32_t& x, int32_t& y) override {
    const size_t i = static_cast<size_t>(reinterpret_cast<intptr_t>(o) - 1);
    x = xs[i];
    y = ys[i];
    return true;
  }
  void cullMapObject(MapObject*, bool inView) override { inViewCount += inView ? 1 : 0; }
  std::vector<int32_t> xs, ys;
  int64_t inViewCount = 0;
};

// One frame of the shown home: the world's update (walls, corners, listener, light
// refresh) and the culling of map objects and ground chunks before drawing (no GL target:
// the World's drawing itself is the renderers' benchmark).
void BM_HomeUpdateAndCull(benchmark::State& state) {
  std::unique_ptr<ZibWorld> world = loadSampleWorld();
  if (!world) {
    state.SkipWithError("no sample game data (build the sample bundle)");
    return;
  }
  FrameServices services(static_cast<int>(state.range(0)));
  world->setServices(&services);
  world->resetForNewGame();
  world->upgradeHome();
  world->upgradeHome();
  world->prepareWorldHouse(0);
  world->setCameraPitch(50);
  world->setCameraDistance(500);
  float yaw = 0;
  for (auto _ : state) {
    yaw += 1.5f;  // the camera turns, so walls keep changing
    world->setCameraYaw(yaw);
    world->update(16);
    world->cullAndRender(nullptr);
  }
  benchmark::DoNotOptimize(services.inViewCount);
  state.counters["us_per_object"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  world->setServices(nullptr);
}

}  // namespace

BENCHMARK(BM_HomeUpdateAndCull)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticHouseGeometry)
    ->ArgsProduct({{1, 4, 8, 15}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
