/*
 * Converts between UTF-16 units and ASCII or UTF-8 bytes for the runtime's texts. The decoders
 * check their input in full before they touch the caller's string, so a failed call leaves it as
 * it was. The encoders fill a caller's buffer and stop at a character boundary, and encodeUtf8
 * also reports how many units it took. Both string-returning helpers are built on that encoder:
 * toUtf8 keeps the part that could be encoded, while toUtf8Complete uses the reported count to
 * refuse a partial result.
 */
#include "runtime/SharedText.h"

namespace midp {

std::string SharedText::toUtf8() const { return textcodec::toUtf8(units_); }

namespace textcodec {

bool decodeAscii(const uint8_t* bytes, size_t n, std::u16string& out) {
  // A separate checking pass comes first so that out is not changed when a later byte turns out to
  // be above 127.
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] > 127) return false;
  out.assign(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(bytes[i]);
  return true;
}

bool decodeUtf8(const uint8_t* bytes, size_t n, std::u16string& out) {
  std::u16string result;
  // A sequence never yields more units than it has bytes (four bytes give two units), so n units
  // are enough room.
  result.reserve(n);
  size_t i = 0;
  while (i < n) {
    uint8_t b = bytes[i];
    if (b < 0x80) {
      result.push_back(b);
      ++i;
      continue;
    }
    int extra;
    uint32_t cp;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;   // overlong
      if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
      if (b == 0xF0) low = 0x90;   // overlong
      if (b == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;  // continuation byte, C0/C1 overlong lead, F5..FF
    }
    // n - i counts the lead byte too, so it must exceed extra. With E2 82 at the end, n - i is 2
    // and extra is 2, and the cut sequence is refused before anything past the end is read.
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = bytes[i + k];
      // The narrowed range applies to the second byte alone; later bytes take the full 80..BF.
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D from the
      // upper ten bits and DE00 from the lower ten.
      cp -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(extra) + 1;
  }
  out = std::move(result);
  return true;
}

size_t encodeAscii(std::u16string_view units, uint8_t* out, size_t maxBytes) {
  size_t n = 0;
  for (char16_t u : units) {
    if (u > 127 || n >= maxBytes) break;
    out[n++] = static_cast<uint8_t>(u);
  }
  return n;
}

size_t encodeUtf8(std::u16string_view units, uint8_t* out, size_t maxBytes, size_t* consumed) {
  size_t n = 0;
  size_t i = 0;
  for (; i < units.size(); ++i) {
    uint32_t u = units[i];
    uint8_t buf[4];
    size_t len;
    if (u < 0x80) {
      buf[0] = static_cast<uint8_t>(u);
      len = 1;
    } else if (u < 0x800) {
      buf[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
      buf[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
      len = 2;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      if (u > 0xDBFF || i + 1 >= units.size()) break;  // lone surrogate
      uint32_t lo = units[i + 1];
      if (lo < 0xDC00 || lo > 0xDFFF) break;
      uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      buf[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
      buf[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      len = 4;
      // Tested before i moves on, so that a pair that does not fit leaves i, and with it consumed,
      // on the high surrogate.
      if (n + len > maxBytes) break;
      ++i;  // the low surrogate belongs to this character
      for (size_t k = 0; k < len; ++k) out[n++] = buf[k];
      continue;
    } else {
      buf[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
      buf[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
      buf[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
      len = 3;
    }
    if (n + len > maxBytes) break;
    for (size_t k = 0; k < len; ++k) out[n++] = buf[k];
  }
  if (consumed) *consumed = i;
  return n;
}

std::string toUtf8(std::u16string_view units) {
  // Three bytes per unit cover the worst case, since a pair needs four bytes for two units. Space
  // therefore never ends the encoding here; a lone surrogate does.
  std::string s(units.size() * 3 + 4, '\0');
  size_t n = encodeUtf8(units, reinterpret_cast<uint8_t*>(s.data()), s.size());
  s.resize(n);
  return s;
}

bool toUtf8Complete(std::u16string_view units, std::string& out) {
  std::string s(units.size() * 3 + 4, '\0');
  size_t consumed = 0;
  size_t n = encodeUtf8(units, reinterpret_cast<uint8_t*>(s.data()), s.size(), &consumed);
  if (consumed != units.size()) return false;
  s.resize(n);
  out = std::move(s);
  return true;
}

}  // namespace textcodec
}  // namespace midp
