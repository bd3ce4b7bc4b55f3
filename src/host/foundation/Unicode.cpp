/*
 * Decodes UTF-8 into code points and classifies them with ICU's character data. utf16Length counts
 * over codePoints, so a malformed sequence counts as its replacement character, one unit.
 */
#include "host/foundation/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace host {

std::vector<char32_t> codePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // U8_NEXT itself moves i past what it read, and sets c negative for a malformed sequence.
    U8_NEXT(s, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

bool isAlphanumeric(char32_t c) {
  const uint32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
  return (U_MASK(u_charType(static_cast<UChar32>(c))) & mask) != 0;
}

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

size_t utf16Length(const std::string& utf8) {
  size_t units = 0;
  // "a" followed by U+1F600 gives 1 + 2 = 3.
  for (char32_t c : codePoints(utf8)) units += c > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace host
