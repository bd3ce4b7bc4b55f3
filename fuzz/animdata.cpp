// The animation readers over arbitrary bytes. The first byte picks the file: 0 the 2D
// frame file (then every frame of every animation is drawn, normal and mirrored, and its
// markers read), 1 the 3D animation table (then every animation is played to its end),
// 2 the sound-event table.
#include <cstddef>
#include <cstdint>

#include "../tests/game/assets/AssetTestGraphics.h"
#include "game/assets/AnimData2D.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/SoundManager.h"
#include "runtime/ByteArrayInputStream.h"

using namespace midp;

namespace {

void fuzzAnimations2D(InputStream* in) {
  AnimData2D data;
  data.init();
  data.readAnimations(in);
  ReferenceCountedPointer<Graphics> g(new assettest::NullGraphics());
  for (int32_t id = 0; id < AnimData2D::kAnimationCount; ++id) {
    for (int32_t frame = 0; frame < data.getFrameCount(id); ++frame) {
      data.drawFrame(g.get(), id, frame, 10, 10);
      data.drawFrame(g.get(), id | AnimData2D::kMirrored, frame, 10, 10);
      int32_t point[2];
      for (int32_t n = 0; n < 3; ++n) data.getMarker(point, id | AnimData2D::kMirrored, frame, n);
    }
  }
}

void fuzzAnimations3D(InputStream* in) {
  AnimTable3D table;
  table.read(in);
  ReferenceCountedPointer<AnimPlayer3D> player(new AnimPlayer3D(&table));
  for (int32_t id = 0; id < table.getCount() && id < 256; ++id) {
    player->play(id, AnimPlayer3D::LOOP | AnimPlayer3D::RESTART);
    for (int32_t step = 0; step < 8; ++step) player->update(1000);
    player->play(id, 0);
    player->update(1 << 20);
    player->getDuration();
  }
}

void fuzzSoundEvents(InputStream* in) {
  SoundManager sounds(nullptr);
  sounds.readSoundEvents(in);
  for (int32_t sound = 0; sound < sounds.getEventCount() && sound < 256; ++sound)
    sounds.computeLevel(sound, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(data + 1, static_cast<int32_t>(size - 1)));
  switch (data[0] % 3) {
    case 0:
      fuzzAnimations2D(in.get());
      break;
    case 1:
      fuzzAnimations3D(in.get());
      break;
    default:
      fuzzSoundEvents(in.get());
      break;
  }
  return 0;
}
