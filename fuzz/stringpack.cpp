// Fuzz harness: the strings-file reader, then every text it accepts used as a pattern
// (formatted with three arguments) and wrapped into a small layout and the shared one.
#include <cstddef>
#include <cstdint>

#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static midp::LocalizationManager* localization = new midp::LocalizationManager({"en"}, nullptr);
  static midp::TextManager* text = [] {
    auto* t = new midp::TextManager(localization);
    t->init();
    return t;
  }();
  midp::ReferenceCountedPointer<midp::InputStream> in(
      new midp::ByteArrayInputStream(data, static_cast<int32_t>(size)));
  midp::LocalizationManager::Texts texts = midp::LocalizationManager::readStrings(in);
  localization->loadPack(1, texts, nullptr);

  midp::array<midp::ReferenceCountedPointer<midp::String>> args(3);
  args[0] = new midp::String("a");
  args[2] = new midp::String("c");
  midp::array<int16_t> small(midp::TextManager::kSlotLayoutSize);
  for (int32_t i = 0; i < texts.length && i < 64; ++i) {
    midp::ReferenceCountedPointer<midp::String> formatted(text->format(texts[i], args));
    text->wrapText(formatted, i % midp::TextManager::kStyleCount, i % 7, small);
    text->wrapTextId(2048 + i, 0, 1 + i % 5);
    text->setDynamicFormatted(-12 + i % 10, 2048 + i, 2048);
  }
  return 0;
}
