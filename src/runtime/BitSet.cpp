/*
 * Keeps bits in 32-bit words that grow on demand, and packs values into them for output as bytes.
 * The writer appends each bit at its running count, and toByteArray reads the same positions back
 * in order.
 */
#include "runtime/BitSet.h"

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

Class* BitSet::getClass() {
  return new NamedClass("java.util.BitSet", []() -> Object* { return new BitSet(); });
}

void BitSet::set(int32_t bit, bool value) {
  int32_t word = bit / 32;
  // Even clearing a bit past the end grows the words: bit 70 needs word 2, so three words, and its
  // mask is 1 << 6.
  if (word >= words_.length) {
    array<int32_t> grown(word + 1);
    for (int32_t i = 0; i < words_.length; ++i) grown[i] = words_[i];
    words_ = grown;
  }
  uint32_t mask = 1u << (bit & 31);
  uint32_t w = static_cast<uint32_t>(words_[word]);
  words_[word] = static_cast<int32_t>(value ? (w | mask) : (w & ~mask));
}

bool BitSet::get(int32_t bit) const {
  int32_t word = bit / 32;
  if (word >= words_.length) return false;
  return (static_cast<uint32_t>(words_[word]) >> (bit & 31)) & 1u;
}

void BitWriter::write(int32_t value, int32_t n) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int32_t i = 0; i < n; ++i) bits_.set(count_++, (v >> i) & 1u);
}

void BitWriter::writeString(String* s) {
  ReferenceCountedPointer<String> hold(s);
  array<signed char> bytes = s ? s->getBytes("UTF-8") : array<signed char>();
  int32_t n = bytes.length;
  if (n > 255) {
    // Back off to the start of the character that straddles byte 255.
    n = 255;
    while (n > 0 && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80) --n;
  }
  write(n, 8);
  // A negative byte widens with its sign, but write takes just the low 8 bits, so the byte arrives
  // unchanged.
  for (int32_t i = 0; i < n; ++i) write(bytes[i], 8);
}

array<unsigned char> BitWriter::toByteArray() const {
  // Rounds up: 9 bits take 2 bytes.
  array<unsigned char> out((count_ + 7) / 8);
  for (int32_t k = 0; k < count_; ++k)
    if (bits_.get(k)) out[k / 8] = static_cast<unsigned char>(out[k / 8] | (1u << (k % 8)));
  return out;
}

}  // namespace midp
