#pragma once
// The runtime's platform string: immutable UTF-16 text with its own atomic count,
// shared between copies of a String and released with the last of them.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace midp {

class SharedText {
 public:
  // New text with one reference owned by the caller.
  static SharedText* create(std::u16string units) { return new SharedText(std::move(units)); }
  static SharedText* create(std::u16string_view units) { return new SharedText(std::u16string(units)); }

  void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  int32_t length() const { return static_cast<int32_t>(units_.size()); }
  const char16_t* units() const { return units_.data(); }
  std::u16string_view view() const { return units_; }
  // UTF-8 of the text; a unit that cannot be encoded (a lone surrogate) ends it.
  std::string toUtf8() const;

 private:
  explicit SharedText(std::u16string units) : units_(std::move(units)) {}
  ~SharedText() = default;
  mutable std::atomic<int32_t> refs_{1};
  const std::u16string units_;
};

namespace textcodec {

// Strict decoders: false (and out untouched) when a byte is not valid in the encoding.
// ASCII accepts 0..127; UTF-8 rejects overlong forms (C0 80 included), encoded
// surrogates, values above U+10FFFF, stray continuation bytes and cut sequences.
bool decodeAscii(const uint8_t* bytes, size_t n, std::u16string& out);
bool decodeUtf8(const uint8_t* bytes, size_t n, std::u16string& out);

// Encodes whole characters from the first unit into at most maxBytes bytes, stopping
// before the first character that does not fit or cannot be represented (any unit
// above 127 in ASCII, a lone surrogate in UTF-8). Returns the bytes written.
size_t encodeAscii(std::u16string_view units, uint8_t* out, size_t maxBytes);
// consumed, when given, receives the number of units encoded.
size_t encodeUtf8(std::u16string_view units, uint8_t* out, size_t maxBytes, size_t* consumed = nullptr);

// UTF-8 of the units up to the first one that cannot be encoded.
std::string toUtf8(std::u16string_view units);
// UTF-8 of every unit; false when one cannot be encoded (a lone surrogate).
bool toUtf8Complete(std::u16string_view units, std::string& out);

}  // namespace textcodec
}  // namespace midp
