/*
 * Implements the immutable String over a reference-counted SharedText, and the StringBuffer that
 * collects units for new Strings. Constructors decode their input first and attach a text when
 * that succeeds; the destructor gives back the one reference the String holds. Comparisons and
 * searches work on views of the units, so they copy nothing. Output goes through the textcodec
 * encoders, either cut to a fixed size by getBytes or refused when incomplete by getCString. A
 * missing text and an empty one both have length 0, yet hasText and the virtual equals tell them
 * apart.
 */
#include "runtime/String.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace midp {

namespace {

// Largest byte array getBytes hands out: one pass over a fixed buffer.
constexpr size_t kStringBytesMax = 512;

// The new text starts with one reference, which passes to the text_ it is assigned to; retaining
// it again would leak it. The move hands the units over without copying them.
const SharedText* makeStringText(std::u16string&& units) { return SharedText::create(std::move(units)); }

bool unitsEqual(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && a == b; }

}  // namespace

String::String() = default;

// Does not retain: the caller's reference becomes this String's and is released by the destructor.
String::String(SharedText* text, AdoptText) : text_(text) {}

String::String(const SharedText* text) : text_(text) {
  // The caller keeps its own reference, so a second one is needed to balance the release in the
  // destructor.
  if (text_) text_->retain();
}

String::String(const char* ascii) {
  if (!ascii) return;
  std::u16string units;
  // An empty C string decodes successfully, so String("") holds an empty text, unlike String().
  if (textcodec::decodeAscii(reinterpret_cast<const uint8_t*>(ascii), std::strlen(ascii), units))
    text_ = makeStringText(std::move(units));
}

String::String(const array<signed char>& bytes) : String(bytes, nullptr) {}

String::String(const array<signed char>& bytes, const char* encoding) {
  if (bytes.length < 1) return;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.getData());
  size_t n = static_cast<size_t>(bytes.length);
  std::u16string units;
  bool utf8 = encoding && std::strcmp(encoding, "UTF-8") == 0;
  bool ok = utf8 ? textcodec::decodeUtf8(data, n, units) : textcodec::decodeAscii(data, n, units);
  if (ok) text_ = makeStringText(std::move(units));
}

// Two Strings can share one text because its units never change. The hash fields are left at their
// defaults, and the copy computes its hash when first asked.
String::String(const String& other) : Object(), text_(other.text_) {
  if (text_) text_->retain();
}

String::~String() {
  if (text_) text_->release();
}

String* String::fromUtf8(std::string_view utf8) {
  std::u16string units;
  // Invalid input still yields an object, one without text, so callers get a non-null result and
  // can check hasText.
  if (!textcodec::decodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), units))
    return new String();
  return new String(SharedText::create(std::move(units)), AdoptText{});
}

String* String::fromUtf16(std::u16string_view units) {
  return new String(SharedText::create(units), AdoptText{});
}

Class* String::getClass() { return new StringClass(); }

bool String::equals(Object* other) {
  String* s = dynamic_cast<String*>(other);
  if (!s) return false;
  // A missing text equals just another missing text here, while the other overloads also accept an
  // empty one.
  if (!text_ || !s->text_) return !text_ && !s->text_;
  return unitsEqual(text_->view(), s->text_->view());
}

int64_t String::hashCode() {
  // The acquire load pairs with the release store below: a thread that sees the flag set also sees
  // the stored hash. The flag is separate because 0 is a valid hash.
  if (hashComputed_.load(std::memory_order_acquire)) return hash_.load(std::memory_order_relaxed);
  uint32_t h = 0;
  // Unsigned arithmetic makes the wrap-around well defined. For "ab" this gives 31 * 97 + 98 =
  // 3105.
  for (char16_t c : units()) h = 31u * h + static_cast<uint32_t>(c);
  int32_t value = static_cast<int32_t>(h);
  // The value must be stored before the flag, or another thread could return the initial 0. Two
  // threads may both compute it, which is harmless as they reach the same result.
  hash_.store(value, std::memory_order_relaxed);
  hashComputed_.store(true, std::memory_order_release);
  return value;
}

bool String::equals(String* s) {
  // A String fresh from another operation arrives with count 0, so hold keeps a reference on it
  // while the body uses it.
  ReferenceCountedPointer<String> hold(s);
  if (!s) return false;
  if (s == this) return true;
  return equals(s->text_);
}

bool String::equals(const SharedText* text) const {
  if (text == text_) return true;
  int32_t a = text_ ? text_->length() : 0;
  int32_t b = text ? text->length() : 0;
  if (a != b) return false;
  // With equal lengths of 0 one side may be null, so this return has to come before both pointers
  // are used.
  if (a == 0) return true;
  return text_->view() == text->view();
}

bool String::equals(const char* ascii) const {
  if (!ascii) return false;
  // Compared in place: names are looked up this way every frame. A C string that is not
  // ASCII has no text to compare: it equals nothing (not even an empty String).
  const size_t n = std::strlen(ascii);
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(ascii[i]) > 127) return false;
  const std::u16string_view mine = units();
  if (mine.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (mine[i] != static_cast<char16_t>(static_cast<unsigned char>(ascii[i]))) return false;
  return true;
}

int32_t String::indexOf(String* str, int32_t fromIndex) {
  ReferenceCountedPointer<String> hold(str);
  if (!str || str->length() == 0) return -1;
  std::u16string_view hay = units();
  // A fromIndex equal to the length passes and simply finds nothing; larger or negative ones end
  // here.
  if (fromIndex < 0 || static_cast<size_t>(fromIndex) > hay.size()) return -1;
  size_t at = hay.find(str->units(), static_cast<size_t>(fromIndex));
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t String::lastIndexOf(char16_t ch) const { return lastIndexOf(ch, length() - 1); }

int32_t String::lastIndexOf(char16_t ch, int32_t fromIndex) const {
  // Limits the start to the last unit. For an empty text or a negative fromIndex the start is
  // below 0, and the loop does not run.
  int32_t start = fromIndex < length() - 1 ? fromIndex : length() - 1;
  std::u16string_view u = units();
  for (int32_t i = start; i >= 0; --i)
    if (u[static_cast<size_t>(i)] == ch) return i;
  return -1;
}

bool String::startsWith(String* prefix) { return startsWith(prefix, 0); }

bool String::startsWith(String* prefix, int32_t offset) {
  ReferenceCountedPointer<String> hold(prefix);
  if (!prefix) return false;
  int32_t len = length();
  int32_t plen = prefix->length();
  // offset must lie below the length even for an empty prefix: with length 3, offset 3 gives
  // false.
  if (offset < 0 || offset >= len || offset + plen > len) return false;
  return units().substr(static_cast<size_t>(offset), static_cast<size_t>(plen)) == prefix->units();
}

bool String::endsWith(String* suffix) {
  ReferenceCountedPointer<String> hold(suffix);
  if (!suffix) return false;
  int32_t len = length();
  int32_t slen = suffix->length();
  // Keeps len - slen from going negative. Unlike startsWith, an empty suffix matches here even
  // when this String is empty.
  if (slen > len) return false;
  return units().substr(static_cast<size_t>(len - slen)) == suffix->units();
}

String* String::substring(int32_t begin, int32_t end) const {
  // Also covers a String without text. The units are copied into a new text, so the result does
  // not keep the original alive.
  if (begin >= length()) return new String();
  return new String(
      SharedText::create(units().substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin))),
      AdoptText{});
}

array<signed char> String::getBytes(const char* encoding) const {
  if (length() == 0) return array<signed char>();
  uint8_t buffer[kStringBytesMax];
  bool utf8 = encoding && std::strcmp(encoding, "UTF-8") == 0;
  // The encoder stops in front of a character that would pass the limit: of 200 three-byte
  // characters 170 are written, giving 510 bytes and not 512.
  size_t n = utf8 ? textcodec::encodeUtf8(units(), buffer, sizeof buffer)
                  : textcodec::encodeAscii(units(), buffer, sizeof buffer);
  array<signed char> result(static_cast<int32_t>(n));
  if (n > 0) std::memcpy(result.getData(), buffer, n);
  return result;
}

array<signed char> String::getBytes() const {
  array<signed char> ascii = getBytes("ASCII");
  // One element more than the ASCII bytes leaves room for the closing 0, so the array's length is
  // one above that of the text.
  array<signed char> result(ascii.length + 1);
  if (ascii.length > 0) std::memcpy(result.getData(), ascii.getData(), static_cast<size_t>(ascii.length));
  result[ascii.length] = 0;
  return result;
}

String* String::valueOf(int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the closing 0, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  return new String(text);
}

int32_t String::parseInt() const {
  std::u16string_view u = units();
  size_t i = 0;
  while (i < u.size() && (u[i] == u' ' || u[i] == u'\t' || u[i] == u'\n' || u[i] == u'\r')) ++i;
  bool negative = false;
  // A single sign is accepted; i moves past it whether it is plus or minus.
  if (i < u.size() && (u[i] == u'-' || u[i] == u'+')) negative = u[i++] == u'-';
  if (i >= u.size() || u[i] < u'0' || u[i] > u'9') return 0;
  int64_t value = 0;
  for (; i < u.size() && u[i] >= u'0' && u[i] <= u'9'; ++i) {
    value = value * 10 + (u[i] - u'0');
    // Stops once the value is out of range whatever its sign, which keeps value from overflowing
    // on long digit runs. 2147483648 itself must pass, since negated it is the valid lower limit.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  // The limits are applied after the sign: "2147483648" gives INT32_MAX, while "-2147483648" is
  // returned exactly. Digits end at the first other character, so "12ab" gives 12.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string String::toUtf8() const { return textcodec::toUtf8(units()); }

bool String::getCString(char* buffer, int32_t size) const {
  if (!buffer || size < 1) return false;
  std::string utf8;
  // The + 1 is for the closing 0: "abc" needs a size of 4. A lone surrogate fails here as well,
  // instead of giving a shortened text.
  if (!textcodec::toUtf8Complete(units(), utf8) || utf8.size() + 1 > static_cast<size_t>(size)) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, utf8.data(), utf8.size());
  buffer[utf8.size()] = '\0';
  return true;
}

// --- StringBuffer ---

StringBuffer::StringBuffer(int32_t capacity) {
  if (capacity > 0) text_.reserve(static_cast<size_t>(capacity));
}

StringBuffer::StringBuffer(String* s) { append(s); }

StringBuffer* StringBuffer::append(String* s) {
  ReferenceCountedPointer<String> hold(s);
  if (s) text_.append(s->units());
  return this;
}

StringBuffer* StringBuffer::append(const ReferenceCountedPointer<String>& s) {
  if (s) text_.append(s->units());
  return this;
}

StringBuffer* StringBuffer::append(const char* ascii) {
  if (!ascii) return this;
  // Checked first, then copied in: a frame's labels are appended without a temporary text.
  const size_t n = std::strlen(ascii);
  // The check covers the whole string before the first unit is added, so a rejected string leaves
  // the buffer unchanged.
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(ascii[i]) > 127) return this;
  // Unit by unit: appending the char range would build a temporary text first.
  for (size_t i = 0; i < n; ++i) text_.push_back(static_cast<char16_t>(ascii[i]));
  return this;
}

StringBuffer* StringBuffer::append(char c) {
  // Going through unsigned char keeps a char above 127 in 128..255 where char is signed; it would
  // otherwise be sign-extended to FFxx.
  text_.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return this;
}

StringBuffer* StringBuffer::append(char16_t unit) {
  text_.push_back(unit);
  return this;
}

StringBuffer* StringBuffer::append(int32_t value) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%i", value);
  for (int i = 0; i < n; ++i) text_.push_back(static_cast<char16_t>(text[i]));
  return this;
}

StringBuffer* StringBuffer::append(uint32_t value) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%u", value);
  for (int i = 0; i < n; ++i) text_.push_back(static_cast<char16_t>(text[i]));
  return this;
}

void StringBuffer::setLength(int32_t n) {
  // A negative n or one not below the current length is ignored. The cut counts units and can
  // separate a surrogate pair.
  if (n >= 0 && static_cast<size_t>(n) < text_.size()) text_.resize(static_cast<size_t>(n));
}

String* StringBuffer::toString() const {
  if (text_.empty()) return new String("");
  return String::fromUtf16(text_);
}

bool StringBuffer::getCString(char* buffer, int32_t size) const {
  if (!buffer || size < 1) return false;
  std::string utf8;
  // Encodes to a temporary first, so the size is known before the caller's buffer receives any
  // text.
  if (!textcodec::toUtf8Complete(text_, utf8) || utf8.size() + 1 > static_cast<size_t>(size)) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, utf8.data(), utf8.size());
  buffer[utf8.size()] = '\0';
  return true;
}

}  // namespace midp
