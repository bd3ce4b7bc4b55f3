#pragma once
// The runtime's immutable text ("java.lang.String"): UTF-16 code units held in a shared
// SharedText. Lengths, indexes and characters count UTF-16 units. Operations returning a
// String return a new object with count 0 that the caller takes over. A String may be
// "without text" (null SharedText): it behaves as the empty text everywhere except in
// the virtual Object::equals. Indexes are never checked.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/SharedText.h"
#include "runtime/array.h"

namespace midp {

class String : public Object {
 public:
  struct AdoptText {};

  // Without text.
  String();
  // Takes over the caller's reference on text (null gives none).
  String(SharedText* text, AdoptText);
  // Shares text, taking a reference of its own (null gives none).
  explicit String(const SharedText* text);
  // NUL-terminated ASCII; null or a byte above 127 gives none.
  explicit String(const char* ascii);
  // All bytes as ASCII; length below 1 or a byte above 127 gives none.
  explicit String(const array<signed char>& bytes);
  // "UTF-8" selects strict UTF-8, any other or a null name ASCII; invalid bytes give none.
  String(const array<signed char>& bytes, const char* encoding);
  // Shares the text; the copy has its own hash fields.
  String(const String& other);
  String& operator=(const String&) = delete;
  ~String() override;

  // New String from UTF-8 (strict; invalid bytes give none). For callers holding std text.
  static String* fromUtf8(std::string_view utf8);
  static String* fromUtf16(std::u16string_view units);

  Class* getClass() override;
  // Both without text: true; exactly one without text: false; else unit-by-unit.
  bool equals(Object* other) override;
  // h = 31*h + unit over the units, 32-bit wrapping, cached; sign-extended.
  int64_t hashCode() override;

  int32_t length() const { return text_ ? text_->length() : 0; }
  char16_t charAt(int32_t index) const { return text_->units()[index]; }

  // Null: false; same object: true; otherwise as equals(const SharedText*). Holds s for the call.
  bool equals(String* s);
  bool equals(const ReferenceCountedPointer<String>& s) { return equals(s.get()); }
  // Same text object (or both null): true; else unit-by-unit, empty equal to none.
  bool equals(const SharedText* text) const;
  // Null: false; else the C string read as ASCII and compared as above.
  bool equals(const char* ascii) const;

  // First occurrence of str at or after fromIndex; -1 when none, and for an empty str.
  int32_t indexOf(String* str, int32_t fromIndex = 0);
  int32_t lastIndexOf(char16_t ch) const;
  int32_t lastIndexOf(char16_t ch, int32_t fromIndex) const;
  // An empty String starts with nothing; a non-empty one starts with the empty prefix
  // at every offset below its length.
  bool startsWith(String* prefix);
  bool startsWith(String* prefix, int32_t offset);
  bool endsWith(String* suffix);
  // begin >= length: a String without text; otherwise units begin .. end-1.
  String* substring(int32_t begin, int32_t end) const;

  // "UTF-8" or ASCII for any other name; at most 512 bytes of whole characters, stopping
  // before the first character that cannot be encoded.
  array<signed char> getBytes(const char* encoding) const;
  // The ASCII bytes followed by one 0 byte.
  array<signed char> getBytes() const;

  static String* valueOf(int32_t value);
  // Decimal value of the text: 0 when not a number, the int limits when out of range.
  int32_t parseInt() const;

  // The held text, no reference taken; null without text.
  const SharedText* getCFString() const { return text_; }
  bool hasText() const { return text_ != nullptr; }
  std::u16string_view units() const { return text_ ? text_->view() : std::u16string_view(); }
  // UTF-8 of the text (empty without text).
  std::string toUtf8() const;
  // Writes the text as UTF-8 with a terminating 0. When it does not fit, returns false
  // and leaves an empty C string (never an unterminated buffer); size < 1 gives false.
  bool getCString(char* buffer, int32_t size) const;

 private:
  const SharedText* text_ = nullptr;
  mutable std::atomic<bool> hashComputed_{false};
  mutable std::atomic<int32_t> hash_{0};
};

// Descriptor "java.lang.String"; newInstance gives a String without text.
class StringClass : public Class {
 public:
  String* getName() override { return new String("java.lang.String"); }
  Object* newInstance() override { return new String(); }
};

class StringBuffer : public Object {
 public:
  StringBuffer() = default;
  // Room for capacity units is made at once, so appends up to it allocate nothing.
  explicit StringBuffer(int32_t capacity);
  explicit StringBuffer(String* s);

  Class* getClass() override { return nullptr; }

  // Each append returns the buffer itself.
  StringBuffer* append(String* s);  // holds s for the call
  StringBuffer* append(const ReferenceCountedPointer<String>& s);
  StringBuffer* append(const char* ascii);  // nothing when null or not ASCII
  StringBuffer* append(char c);
  StringBuffer* append(char16_t unit);
  StringBuffer* append(int32_t value);
  StringBuffer* append(uint32_t value);

  int32_t length() const { return static_cast<int32_t>(text_.size()); }
  char16_t charAt(int32_t index) const { return text_[static_cast<size_t>(index)]; }
  // Cuts to n units when longer; never grows.
  void setLength(int32_t n);
  // New String: an empty text when the buffer is empty, else a copy of the text.
  String* toString() const;
  // UTF-8 with a terminating 0; false when it does not fit, the buffer then holding an
  // empty C string (never unterminated).
  bool getCString(char* buffer, int32_t size) const;
  std::u16string_view units() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace midp
