/*
 * Turns text ids into strings and builds texts at run time. Ids in the runtime range read
 * dynamic_, others go to the localisation manager, and getString() answers a miss with a shared
 * empty string instead of null. Formatting and the append calls work in a ring of scratch buffers,
 * with current_ as the one being written. Run init() before drawing, as it creates the font styles
 * and wrap tables; a language switch then empties and reloads the registered packs.
 */
#include "game/assets/TextManager.h"

#include "game/assets/LocalizationManager.h"

namespace midp {
namespace {

const char* const kTextHeaderPackFile = "strings_hdr.bin";
const char* const kTextGenericPackFile = "strings_generic.bin";

// Both ends belong to the range: subtracting kDynamicFirst turns -12 into array index 0 and -3
// into index 9.
bool textIsDynamicId(int32_t id) {
  return id >= TextManager::kDynamicFirst && id <= TextManager::kDynamicLast;
}

}  // namespace

TextManager::TextManager() : TextManager(LocalizationManager::getInstance()) {}

TextManager::TextManager(LocalizationManager* localization)
    : localization_(localization), formatArgs_(kFormatArgs), empty_(new String("")) {}

TextManager::~TextManager() = default;

void TextManager::init() {
  LocalizationManager* loc = localization();
  // Eleven index bits split an id into pack and entry: 2054, the money pattern, is pack 1, entry 6
  // (2048 + 6).
  loc->setIndexBits(kIndexBits);
  for (int32_t i = 0; i < loc->getLanguageCount(); ++i) {
    String* code = loc->getLanguageAt(i);
    ReferenceCountedPointer<String> file(new String(kTextHeaderPackFile));
    loc->loadPack(0, loc->readStringFile(file, code), code);
  }
  // Pack numbers follow the order of registration, and ids 2054 and 2058 need this pack as number
  // 1, so it has to be the first one registered.
  registerPack(new String(kTextGenericPackFile));
  loadRegisteredPacks();
  createWrapTables();
  for (auto& buffer : scratch_) buffer = new StringBuffer(kScratchCapacity);
  scratchIndex_ = 0;
  // The loop above releases any earlier scratch buffers, so a pointer kept from before would
  // dangle; the next append fetches a fresh buffer.
  current_ = nullptr;
  buildFontStyles();
}

int32_t TextManager::registerPack(String* fileName) {
  ReferenceCountedPointer<String> held(fileName);
  if (fileName) registeredPacks_.addElement(fileName);
  return registeredPacks_.size();
}

void TextManager::loadRegisteredPacks() {
  LocalizationManager* loc = localization();
  // Position k in the list is pack k + 1, because number 0 belongs to the header pack. The null
  // code addresses the current language.
  for (int32_t k = 0; k < registeredPacks_.size(); ++k)
    loc->loadPack(k + 1, loc->readStringFile(registeredPacks_.elementAt(k), nullptr), nullptr);
}

String* TextManager::getString(int32_t id) {
  if (textIsDynamicId(id)) {
    String* s = dynamic_[id - kDynamicFirst].get();
    return s ? s : empty_.get();
  }
  String* s = localization()->getString(id, nullptr);
  return s ? s : empty_.get();
}

String* TextManager::getStringInLanguage(int32_t id, int32_t languageIndex) {
  // A runtime slot holds one text whatever the language, so the index plays no part.
  if (textIsDynamicId(id)) return getString(id);
  String* s = localization()->getStringAt(id, languageIndex);
  return s ? s : empty_.get();
}

int32_t TextManager::getLanguageCount() const { return localization()->getLanguageCount(); }

int32_t TextManager::getLanguageIndex() const {
  LocalizationManager* loc = localization();
  String* code = loc->getCurrentLanguage();
  return code ? loc->indexOfLanguage(code) : -1;
}

int32_t TextManager::getDeviceLanguageIndex() const { return localization()->getDeviceLanguageIndex(); }

String* TextManager::getLanguageCode() const { return localization()->getCurrentLanguage(); }

void TextManager::setLanguageIndex(int32_t index) {
  // Choosing the current language again costs no reload, and an index without a code changes
  // nothing.
  if (index == getLanguageIndex()) return;
  String* code = localization()->getLanguageAt(index);
  if (code) setLanguage(code);
}

void TextManager::setLanguage(String* code) {
  ReferenceCountedPointer<String> held(code);
  LocalizationManager* loc = localization();
  // The order matters: loadPack with a null code acts on the current language, so the old texts
  // are emptied before the switch and the new ones read after it. The header pack, number 0, is
  // not touched.
  if (getLanguageIndex() >= 0) {
    LocalizationManager::Texts none;
    for (int32_t k = 0; k < registeredPacks_.size(); ++k) loc->loadPack(k + 1, none, nullptr);
  }
  loc->setCurrentLanguage(code);
  loadRegisteredPacks();
  // Layouts hold character positions in the old language's texts. Runtime slots are not rebuilt:
  // they keep their text until they are set again.
  clearWrapCache();
}

// --- runtime texts ---

void TextManager::setSlot(int32_t slotId, String* text) {
  // Held before the range test, so that a fresh String (count 0) is released even when the slot id
  // is refused.
  ReferenceCountedPointer<String> held(text);
  if (!textIsDynamicId(slotId)) return;
  dynamic_[slotId - kDynamicFirst] = text;
}

String* TextManager::patternText(int32_t id) { return getString(id); }

void TextManager::formatIntoSlot(int32_t slotId, int32_t patternId) {
  if (!textIsDynamicId(slotId)) return;
  // The pattern may be the slot's own text: hold it while the slot is replaced.
  ReferenceCountedPointer<String> pattern(patternText(patternId));
  setSlot(slotId, format(pattern, formatArgs_));
}

void TextManager::setDynamicString(int32_t slotId, StringBuffer* buffer) {
  ReferenceCountedPointer<StringBuffer> held(buffer);
  setSlot(slotId, buffer ? buffer->toString() : new String(""));
}

void TextManager::setDynamicFormatted(int32_t slotId, int32_t patternId, int32_t argumentId) {
  // The reference held here lets argumentId name the very slot being written. Entries 1 and 2 keep
  // what earlier calls put there, so the pattern should use no argument but 0.
  formatArgs_[0] = getString(argumentId);
  formatIntoSlot(slotId, patternId);
}

void TextManager::setDynamicFormatted2(int32_t slotId, int32_t patternId, int32_t argumentId0,
                                       int32_t argumentId1) {
  formatArgs_[0] = getString(argumentId0);
  formatArgs_[1] = getString(argumentId1);
  formatIntoSlot(slotId, patternId);
}

void TextManager::setDynamicFormattedString(int32_t slotId, int32_t patternId, String* argument) {
  formatArgs_[0] = argument;
  formatIntoSlot(slotId, patternId);
}

void TextManager::formatText2(int32_t slotId, int32_t patternId, String* argument0, String* argument1) {
  formatArgs_[0] = argument0;
  formatArgs_[1] = argument1;
  formatIntoSlot(slotId, patternId);
}

void TextManager::formatText3(int32_t slotId, int32_t patternId, String* argument0, String* argument1,
                              String* argument2) {
  formatArgs_[0] = argument0;
  formatArgs_[1] = argument1;
  formatArgs_[2] = argument2;
  formatIntoSlot(slotId, patternId);
}

// --- scratch buffers and formatting ---

StringBuffer* TextManager::nextBuffer() {
  // Steps first, then uses: after init() the first buffer handed out is number 1, and number 24 is
  // followed by 0.
  scratchIndex_ = (scratchIndex_ + 1) % kScratchCount;
  // Made on demand, so texts can be built before init() has run.
  if (!scratch_[scratchIndex_]) scratch_[scratchIndex_] = new StringBuffer(kScratchCapacity);
  current_ = scratch_[scratchIndex_].get();
  current_->setLength(0);
  return current_;
}

StringBuffer* TextManager::currentOrNext() { return current_ ? current_ : nextBuffer(); }

// The pattern \0/\1 with the arguments 3 and 10 gives 3/10. The buffer used stays current
// afterwards, so a later append call continues behind the formatted text; formatMoney() saves and
// restores the current buffer for this reason.
String* TextManager::format(String* pattern, const array<ReferenceCountedPointer<String>>& arguments) {
  ReferenceCountedPointer<String> held(pattern);
  StringBuffer* out = nextBuffer();
  std::u16string_view p = pattern ? pattern->units() : std::u16string_view();
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    if (c != u'\\') {
      out->append(c);
      continue;
    }
    // A backslash that ends the pattern has nothing to mark and is dropped.
    if (++i >= p.size()) break;
    char16_t m = p[i];
    if (m == u'\\') {
      out->append(m);
      continue;
    }
    // Only a digit naming a given argument is replaced; any other marker appends nothing.
    int32_t d = static_cast<int32_t>(m) - '0';
    if (d >= 0 && d < arguments.length && arguments[d]) out->append(arguments[d].get());
  }
  return out->toString();
}

String* TextManager::format1(String* pattern, String* argument) {
  formatArgs_[0] = argument;
  return format(pattern, formatArgs_);
}

void TextManager::appendText(int32_t id) { currentOrNext()->append(getString(id)); }

void TextManager::appendCString(const char* text) {
  if (text) currentOrNext()->append(text);
}

// Writes from the highest place down and holds back zeros until the first other digit. Grouped
// 1234567 gives 1 and a separator at place 1000000, then 234 and a separator at place 1000, then
// 567; 950 gets no separator. The top place covers every int32_t magnitude, up to 2147483648.
void TextManager::appendDigits(int64_t n, bool grouped) {
  StringBuffer* out = currentOrNext();
  if (n == 0) {
    out->append('0');
    return;
  }
  // 64 bits: the most negative int has a magnitude here too.
  if (n < 0) {
    out->append('-');
    n = -n;
  }
  bool written = false;
  for (int64_t place = 1000000000; place >= 1; place /= 10) {
    int64_t digit = n / place;
    n %= place;
    if (digit != 0 || written) {
      out->append(static_cast<char>('0' + digit));
      written = true;
    }
    if (grouped && written && (place == 1000000000 || place == 1000000 || place == 1000))
      out->append(getString(TEXT_DIGIT_SEPARATOR));
  }
}

void TextManager::appendInt(int32_t n) { appendDigits(n, false); }

void TextManager::appendGroupedInt(int32_t n) { appendDigits(n, true); }

void TextManager::appendTime(int32_t minutes) {
  StringBuffer* out = currentOrNext();
  int32_t m = minutes % 1440;
  // The remainder keeps the sign of minutes, so -30 becomes 1410 and shows as 23:30.
  if (m < 0) m += 1440;
  int32_t hours = m / 60;
  m %= 60;
  out->append(static_cast<char>('0' + hours / 10));
  out->append(static_cast<char>('0' + hours % 10));
  out->append(':');
  out->append(static_cast<char>('0' + m / 10));
  out->append(static_cast<char>('0' + m % 10));
}

// Builds the digits in one scratch buffer and the pattern in a second, then appends the result to
// the buffer that was current at the start. The minus sign goes before the whole pattern, not
// before the digits inside it.
void TextManager::formatMoney(int32_t amount) {
  StringBuffer* saved = currentOrNext();
  int32_t savedIndex = scratchIndex_;
  nextBuffer();
  // Widened before it is negated, because -2147483648 has no positive counterpart in 32 bits.
  appendDigits(amount < 0 ? -static_cast<int64_t>(amount) : amount, true);
  ReferenceCountedPointer<String> digits(current_->toString());
  ReferenceCountedPointer<String> money(format1(getString(TEXT_MONEY_PATTERN), digits));
  // The two scratch buffers used here are handed out again by the next calls.
  current_ = saved;
  scratchIndex_ = savedIndex;
  if (amount < 0) saved->append('-');
  saved->append(money.get());
}

// The buffer forms write to the caller's buffer and leave the current buffer as it was.
void TextManager::appendToBuffer(StringBuffer* buffer, void (TextManager::*append)(int32_t), int32_t value) {
  if (!buffer) return;
  StringBuffer* saved = current_;
  // The append methods write to current_, so pointing it at the caller's buffer redirects them.
  // formatMoney() moves current_ as well, but sets it back to this buffer before it appends.
  current_ = buffer;
  (this->*append)(value);
  current_ = saved;
}

void TextManager::appendTime(StringBuffer* buffer, int32_t minutes) {
  appendToBuffer(buffer, &TextManager::appendTime, minutes);
}

void TextManager::formatMoney(StringBuffer* buffer, int32_t amount) {
  appendToBuffer(buffer, &TextManager::formatMoney, amount);
}

}  // namespace midp
