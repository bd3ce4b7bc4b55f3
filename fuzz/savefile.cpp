// Fuzz harness: the save-file container, then the settings and game-slot readers on the
// payload it gives, and the UI data reader on the raw bytes. The slot is read by an engine
// that has the sample bundle's game data loaded, so the simulation's and the town's blocks
// are read as the game reads them; a slot that loads is written again. Saves go to memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace {
char gHome[] = "/tmp/zibs-fuzz-savefile-XXXXXX";

AppEngine* engineWithGameData() {
  static AppEngine* engine = [] {
    const char* made = mkdtemp(gHome);
    if (made) std::atexit([] { std::filesystem::remove_all(gHome); });
    host::setDirectoryRoots({ZIBS_BUNDLE_DIR, made ? made : "/tmp"});
    auto* e = new AppEngine(static_cast<GameMIDlet*>(nullptr));
    e->setSaveStreamOpener([](midp::String*) -> midp::OutputStream* { return new midp::ByteArrayOutputStream(); });
    return e;
  }();
  return engine;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  midp::array<signed char> file(static_cast<int32_t>(size));
  for (size_t i = 0; i < size; ++i) file[static_cast<int32_t>(i)] = static_cast<signed char>(data[i]);

  AppEngine* game = engineWithGameData();
  midp::array<signed char> payload = AppEngine::unpackSaveFile(file);
  if (payload.length > 0) {
    game->readSettings(payload);
    if (game->readGamePayload(payload)) game->buildGamePayload();
    game->buildSettingsPayload();
  }
  midp::ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  midp::ReferenceCountedPointer<midp::DataInputStream> in(
      new midp::DataInputStream(new midp::ByteArrayInputStream(data, static_cast<int32_t>(size))));
  engine->readResourceGroupTable(in);
  for (int32_t i = 0; i < engine->getLayoutCount(); ++i) engine->getIntArrayRow(i);
  engine->loadResourceGroupFully(-1);
  engine->unloadResourceGroup(-1, -1);
  return 0;
}
