/*
 * Forwards font requests to two installed factory functions, held as atomics so that one thread
 * may install while another asks.
 */
#include "runtime/Font.h"

#include <atomic>

namespace midp {
namespace {
std::atomic<Font* (*)(int32_t, int32_t, float)> gFontFactory{nullptr};
std::atomic<Font* (*)()> gDefaultFontFactory{nullptr};
}  // namespace

Class* Font::getClass() { return new NamedClass("javax.microedition.lcdui.Font"); }

Font* Font::getFont(int32_t face, int32_t style, float size) {
  // Loaded once, so the null test and the call see the same pointer.
  auto factory = gFontFactory.load();
  return factory ? factory(face, style, size) : nullptr;
}

Font* Font::getDefaultFont() {
  auto factory = gDefaultFontFactory.load();
  return factory ? factory() : nullptr;
}

void Font::installPlatform(const Platform& platform) {
  gFontFactory.store(platform.getFont);
  gDefaultFontFactory.store(platform.getDefaultFont);
}

}  // namespace midp
