// Cost of the simulation's frame tick with 6, 15 and 60 town persons (the sample's
// persons repeated), and of the person menu, which runs the outcome chooser over every
// action of the table. The tick runs every frame, so a warm tick must not allocate:
// "allocs" counts the heap allocations per tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "GameDataJson.h"
#include "GameDataModel.h"
#include "game/life/MapObjectZib.h"
#include "game/life/MappedIds.h"
#include "game/life/ZibState.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace {

// The sample's game data with its town persons repeated up to `persons` of them.
std::vector<uint8_t> lifeData(int persons) {
  contentc::GameData d;
  contentc::TextTable texts;
  std::string error;
  if (!contentc::loadGameDataSources(ZIBS_GAMEDATA_SOURCES_DIR, d, texts, error)) return {};
  std::vector<contentc::Person> town(d.persons.begin() + 1, d.persons.end());
  d.persons.resize(1);
  for (int i = 0; i < persons; ++i) d.persons.push_back(town[static_cast<size_t>(i) % town.size()]);
  contentc::SymbolTable symbols;
  symbols.values.assign(MAPPED_IDS, MAPPED_IDS + MAPPED_ID_COUNT);
  std::vector<uint8_t> bytes;
  // Fewer than eleven persons breaks the compiler's rule about person 10; the rules
  // themselves run on any count.
  if (!contentc::writeGameDataUnchecked(d, symbols, bytes, error)) return {};
  return bytes;
}

std::unique_ptr<ZibState> lifeState(AppEngine& app, const std::vector<uint8_t>& bytes) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size()))));
  return std::make_unique<ZibState>(&app, in.get());
}

void BM_LifeTick(benchmark::State& st) {
  const int persons = static_cast<int>(st.range(0));
  std::vector<uint8_t> bytes = lifeData(persons);
  AppEngine app;
  app.setRandomSeed(3);
  std::unique_ptr<ZibState> sim = lifeState(app, bytes);
  if (!sim->isLoaded()) {
    st.SkipWithError(sim->getLoadError().c_str());
    return;
  }
  // Acquaintances with some friendship and raised counters, so transitions are tested
  // and the decay has work.
  midp::array<int32_t> out(3);
  for (int p = 1; p <= persons; ++p) {
    sim->setRelationshipState(p, 1);
    sim->changeRelationshipValues(p, 5, 2);
    sim->performSocial(out, 0, p, 94);  // INSULT raises a counter
  }
  // Needs kept up, so no buff change holds the tick: every tick runs in full.
  auto fed = [&] {
    for (int32_t n = 0; n < sim->getNeedCount(); ++n) sim->setNeed(n, 80 << 16);
  };
  for (int i = 0; i < 400; ++i) {  // warm: the buffs of good needs are in place
    fed();
    sim->update(16);
  }
  int64_t before = alloccount::allAllocations();
  int64_t ticks = 0, held = 0;
  for (auto _ : st) {
    fed();
    sim->update(16);
    held += sim->isHolding() ? 1 : 0;
    ++ticks;
  }
  st.counters["held"] = static_cast<double>(held);
  int64_t allocs = alloccount::allAllocations() - before;
  st.counters["persons"] = persons;
  st.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(ticks ? ticks : 1));
}
BENCHMARK(BM_LifeTick)->Arg(6)->Arg(15)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_LifePersonMenu(benchmark::State& st) {
  std::vector<uint8_t> bytes = lifeData(13);
  AppEngine app;
  std::unique_ptr<ZibState> sim = lifeState(app, bytes);
  if (!sim->isLoaded()) {
    st.SkipWithError(sim->getLoadError().c_str());
    return;
  }
  midp::ReferenceCountedPointer<MapObjectZib> jack(new MapObjectZib(&app));
  jack->init(1, 0, 0, 0, 0, 4);
  sim->setRelationshipState(4, 1);
  sim->setSocialFlag(4, 0x1);
  midp::array<int32_t> texts(200), actions(200);
  for (auto _ : st) {
    sim->listZibActions(jack.get(), texts, actions);
    benchmark::DoNotOptimize(actions[0]);
  }
  st.counters["offered"] = actions[0];
  st.counters["actions"] = sim->getActionCount();
}
BENCHMARK(BM_LifePersonMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
