#pragma once
// The runtime's font: metrics only. The platform font (with the graphics back-ends)
// implements them and installs the factories behind getFont and getDefaultFont.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class String;

class Font : public Object {
 public:
  static constexpr int32_t FACE_SYSTEM = 0;
  static constexpr int32_t STYLE_PLAIN = 0;
  static constexpr int32_t STYLE_BOLD = 1;

  Font() = default;
  ~Font() override = default;

  Class* getClass() override;

  virtual int32_t charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) = 0;
  virtual int32_t charWidth(char16_t ch) = 0;
  virtual int32_t getBaselinePosition() = 0;
  virtual int32_t getHeight() = 0;
  virtual int32_t stringWidth(String* text) = 0;
  virtual int32_t substringWidth(String* text, int32_t offset, int32_t length) = 0;

  // A new platform font (count 0): null unless face is 0; bold when style bit 1 is set.
  // Null as well while no platform font is installed.
  static Font* getFont(int32_t face, int32_t style, float size);
  // A new platform font over the system font at the system size; null without a platform.
  static Font* getDefaultFont();

  struct Platform {
    Font* (*getFont)(int32_t face, int32_t style, float size) = nullptr;
    Font* (*getDefaultFont)() = nullptr;
  };
  // Installed by the platform font at start-up (and by tests).
  static void installPlatform(const Platform& platform);
};

}  // namespace midp
