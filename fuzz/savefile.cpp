// Fuzz harness: the save-file container, then the settings and game-slot readers on the
// payload it gives, and the UI data reader on the raw bytes. Saves that the readers
// trigger go to memory, never to the disk.
#include <cstddef>
#include <cstdint>

#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  midp::array<signed char> file(static_cast<int32_t>(size));
  for (size_t i = 0; i < size; ++i) file[static_cast<int32_t>(i)] = static_cast<signed char>(data[i]);

  midp::ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->setSaveStreamOpener(
      [](midp::String*) -> midp::OutputStream* { return new midp::ByteArrayOutputStream(); });
  midp::array<signed char> payload = AppEngine::unpackSaveFile(file);
  if (payload.length > 0) {
    engine->readSettings(payload);
    engine->readGamePayload(payload);
    engine->buildSettingsPayload();
  }
  midp::ReferenceCountedPointer<midp::DataInputStream> in(
      new midp::DataInputStream(new midp::ByteArrayInputStream(data, static_cast<int32_t>(size))));
  engine->readResourceGroupTable(in);
  for (int32_t i = 0; i < engine->getLayoutCount(); ++i) engine->getIntArrayRow(i);
  engine->loadResourceGroupFully(-1);
  engine->unloadResourceGroup(-1, -1);
  return 0;
}
