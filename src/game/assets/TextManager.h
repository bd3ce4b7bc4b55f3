#pragma once
// The game's access to text: string packs by string id in the current language, ten
// runtime text slots, pattern formatting, numbers, money and clock times built in
// rotating scratch buffers, the eight font styles, text drawing and word wrapping.
//
// String ids: pack << 11 | index. Pack 0 "strings_hdr.bin" (loaded for every language),
// pack 1 "strings_generic.bin", packs 2 and up the registered content packs'
// "strings_dlc.bin". Ids -12 to -3 are the runtime text slots 0 to 9.
//
// Patterns: a backslash and a digit d give format argument d, two backslashes give one
// backslash, every other character is copied.
//
// Layouts: int16 arrays. Entry 0 is the line count n, entries 1..n the index of each
// line's first character, entry n + 1 the text's length, entry n + 2 is 10. A layout of
// capacity c holds at most c - 3 lines; a text needing more keeps its rest on the last line.
#include <cstdint>
#include <string_view>

#include "game/assets/TextFont.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/VectorSE.h"
#include "runtime/array.h"

namespace midp {

class Graphics;
class LocalizationManager;

class TextManager {
 public:
  static constexpr int32_t kIndexBits = 11;
  static constexpr int32_t kDynamicFirst = -12;  // runtime slot 0
  static constexpr int32_t kDynamicLast = -3;    // runtime slot 9
  static constexpr int32_t kDynamicCount = 10;
  static constexpr int32_t kFormatArgs = 3;
  static constexpr int32_t kScratchCount = 25;
  static constexpr int32_t kScratchCapacity = 100;
  static constexpr int32_t kStyleCount = 8;
  static constexpr int32_t kSharedLayoutSize = 255;
  static constexpr int32_t kWrapSlots = 20;
  static constexpr int32_t kSlotLayoutSize = 10;
  static constexpr int32_t TEXT_MONEY_PATTERN = 2054;
  static constexpr int32_t TEXT_DIGIT_SEPARATOR = 2058;

  // Over the global localisation manager.
  TextManager();
  // Over another one (not owned).
  explicit TextManager(LocalizationManager* localization);
  virtual ~TextManager();
  TextManager(const TextManager&) = delete;
  TextManager& operator=(const TextManager&) = delete;

  // Loads the header pack in every language and the registered packs in the current one,
  // and builds the scratch buffers, the wrapping tables and the font styles.
  void init();
  // Appends a pack file; its pack number (the new count of registered files) is returned.
  // The file is loaded at the next init or language switch.
  int32_t registerPack(String* fileName);
  int32_t getRegisteredPackCount() const { return registeredPacks_.size(); }

  // The held text of the id (no reference taken): a runtime slot for -12 to -3, else the
  // pack text in the current language. An id without a text gives an empty text.
  String* getString(int32_t id);
  String* getStringInLanguage(int32_t id, int32_t languageIndex);
  int32_t getLanguageCount() const;
  int32_t getLanguageIndex() const;
  // The language the device's locale asks for (see LocalizationManager).
  int32_t getDeviceLanguageIndex() const;
  // The held current code (no reference), null when none is set.
  String* getLanguageCode() const;
  // Switches to the language at that position when it is not the current one.
  void setLanguageIndex(int32_t index);
  // Drops the registered packs of the current language, makes the code current (an
  // unlisted code keeps the language), loads the packs again and marks wrapped texts stale.
  void setLanguage(String* code);

  // Runtime texts; slot ids outside -12 .. -3 are ignored.
  void setDynamicString(int32_t slotId, StringBuffer* buffer);
  void setDynamicFormatted(int32_t slotId, int32_t patternId, int32_t argumentId);
  void setDynamicFormatted2(int32_t slotId, int32_t patternId, int32_t argumentId0, int32_t argumentId1);
  void setDynamicFormattedString(int32_t slotId, int32_t patternId, String* argument);
  void formatText2(int32_t slotId, int32_t patternId, String* argument0, String* argument1);
  void formatText3(int32_t slotId, int32_t patternId, String* argument0, String* argument1,
                   String* argument2);

  // The next of the 25 scratch buffers, emptied; it becomes the current buffer. A text
  // built there stays until 25 more buffers have been handed out.
  StringBuffer* nextBuffer();
  StringBuffer* getCurrentBuffer() const { return current_; }
  // New String (count 0): the pattern with its markers replaced, built in a fresh scratch
  // buffer. A marker naming no argument appends nothing.
  String* format(String* pattern, const array<ReferenceCountedPointer<String>>& arguments);
  String* format1(String* pattern, String* argument);

  // Append to the current buffer (a fresh one when none has been handed out yet).
  void appendText(int32_t id);
  void appendCString(const char* text);
  void appendInt(int32_t n);
  // With the digit-group separator (text 2058) after the millions and thousands.
  void appendGroupedInt(int32_t n);
  // HH:MM on a 24-hour clock from minutes of the day (taken modulo a day).
  void appendTime(int32_t minutes);
  // The grouped amount in the money pattern (text 2054), after a minus sign when negative.
  void formatMoney(int32_t amount);
  // The same on a given buffer; the current buffer stays as it was.
  void appendTime(StringBuffer* buffer, int32_t minutes);
  void formatMoney(StringBuffer* buffer, int32_t amount);

  // Font styles 0 to 7. Style numbers outside draw nothing and measure 0.
  void buildFontStyles();
  TextFont* getFont(int32_t style) const;
  // Replaces a style's renderer (holding a reference).
  void setFont(int32_t style, TextFont* renderer);
  void drawText(Graphics* g, int32_t id, int32_t style, int32_t x, int32_t y, int32_t anchor);
  void drawString(Graphics* g, String* text, int32_t style, int32_t x, int32_t y, int32_t anchor);
  void drawStringBuffer(Graphics* g, StringBuffer* text, int32_t style, int32_t x, int32_t y, int32_t anchor);
  void drawStringRange(Graphics* g, String* text, int32_t offset, int32_t length, int32_t style, int32_t x,
                       int32_t y, int32_t anchor);
  // Takes a text that will not be drawn again soon out of the style's text cache, freeing
  // its cell for the next new text; nothing for a text not cached.
  void forgetText(int32_t style, std::u16string_view units);
  int32_t getFontHeight(int32_t style) const;
  int32_t getTextWidth(int32_t id, int32_t style);
  int32_t getStringWidth(String* text, int32_t style) const;

  // Word wrapping into a layout; the line count.
  int32_t wrapText(String* text, int32_t style, int32_t width, const array<int16_t>& layout) const;
  // Lines first .. first + count - 1 of a layout (lines the layout lacks are not drawn).
  void drawWrappedText(Graphics* g, String* text, const array<int16_t>& layout, int32_t style, int32_t x,
                       int32_t y, int32_t anchor, int32_t firstLine, int32_t lineCount);
  int32_t wrapTextId(int32_t id, int32_t style, int32_t width);
  int32_t getWrappedLineCount() const;
  void drawWrapped(Graphics* g, int32_t style, int32_t x, int32_t y, int32_t anchor);
  // Records the id in the slot (0 to 19) and wraps its text; id -1 marks the slot stale
  // and keeps its text and layout (result 0).
  int32_t wrapSlot(int32_t slot, int32_t id, int32_t style, int32_t width);
  int32_t getSlotLineCount(int32_t slot) const;
  void drawWrappedSlot(Graphics* g, int32_t slot, int32_t style, int32_t x, int32_t y, int32_t anchor);
  // Wraps the id into the slot first unless the slot already holds it, then draws it.
  void drawTextWrapped(Graphics* g, int32_t slot, int32_t id, int32_t style, int32_t width, int32_t x,
                       int32_t y, int32_t anchor);
  void clearWrapCache();
  int32_t getSlotTextId(int32_t slot) const;
  const array<int16_t>& getSharedLayout() const { return sharedLayout_; }
  const array<int16_t>& getSlotLayout(int32_t slot) const;

 private:
  LocalizationManager* localization() const { return localization_; }
  void loadRegisteredPacks();
  void createWrapTables();
  String* patternText(int32_t id);
  void setSlot(int32_t slotId, String* text);
  // Formats the pattern id with the held format arguments into a runtime slot.
  void formatIntoSlot(int32_t slotId, int32_t patternId);
  StringBuffer* currentOrNext();
  void appendDigits(int64_t n, bool grouped);
  void appendToBuffer(StringBuffer* buffer, void (TextManager::*append)(int32_t), int32_t value);

  LocalizationManager* localization_;
  VectorSE<String> registeredPacks_;
  ReferenceCountedPointer<TextFont> styles_[kStyleCount];
  ReferenceCountedPointer<String> dynamic_[kDynamicCount];
  array<ReferenceCountedPointer<String>> formatArgs_;
  StringBuffer* current_ = nullptr;
  ReferenceCountedPointer<StringBuffer> scratch_[kScratchCount];
  int32_t scratchIndex_ = 0;
  ReferenceCountedPointer<String> empty_;

  array<int16_t> sharedLayout_;
  ReferenceCountedPointer<String> sharedText_;
  array<int16_t> slotLayouts_[kWrapSlots];
  ReferenceCountedPointer<String> slotTexts_[kWrapSlots];
  int32_t slotIds_[kWrapSlots] = {};
};

}  // namespace midp
