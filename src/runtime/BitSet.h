#pragma once
// The API's growable bit set, and a writer that packs values of any width into one,
// least significant bit first.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class String;

class BitSet : public Object {
 public:
  BitSet() : words_(1) {}
  Class* getClass() override;
  int64_t hashCode() override { return 0; }

  // Grows the words to exactly what the bit needs (no doubling).
  void set(int32_t bit, bool value);
  // False beyond the words; does not grow.
  bool get(int32_t bit) const;
  int32_t wordCount() const { return words_.length; }

 private:
  array<int32_t> words_;
};

class BitWriter {
 public:
  virtual ~BitWriter() = default;

  // The low n bits of value (n at most 32), least significant first.
  void write(int32_t value, int32_t n);
  // The UTF-8 byte count in 8 bits, then each byte in 8 bits. The count field holds at
  // most 255, so a longer text is cut to its whole characters within 255 bytes first.
  // Holds s for the call.
  void writeString(String* s);
  // (count + 7) / 8 bytes; bit 8j + i of the sequence is bit i of byte j.
  array<unsigned char> toByteArray() const;
  int32_t bitCount() const { return count_; }

 private:
  BitSet bits_;
  int32_t count_ = 0;
};

}  // namespace midp
