// Fuzz harness: the game-data reader and, for data it accepts, a new game and a few
// ticks of the simulation on it.
#include <cstddef>
#include <cstdint>

#include "game/life/ZibState.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  midp::ReferenceCountedPointer<midp::DataInputStream> in(
      new midp::DataInputStream(new midp::ByteArrayInputStream(data, static_cast<int32_t>(size))));
  AppEngine app;
  ZibState state(&app, in.get());
  if (!state.isLoaded()) return 0;
  for (int i = 0; i < 200; ++i) state.update(i % 7 == 0 ? 40 * 16 : 40);
  state.doWorkShift();
  state.sleepUntil(state.getTime() + 60);
  return 0;
}
