/*
 * Turns game-data values into bytes and back: what one class writes, the method of the same name
 * in the other reads. The writer appends to the caller's vector and adds to the caller's symbol
 * table as refs come in, so the reader needs that filled table to resolve them. The reader moves a
 * single position forward through u8(), which checks for the end, so values must be read in the
 * order they were written.
 */
#pragma once
// The byte-level writer and reader shared by the game-data sections (simulation and
// world): big-endian values, counts as signed bytes, refs as indexes into the symbol
// table. Both throw GameDataCodecError; the section functions turn it into a message.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameDataModel.h"

namespace contentc {

struct GameDataCodecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GameDataWriter {
 public:
  GameDataWriter(SymbolTable& symbols, std::vector<uint8_t>& out) : symbols_(symbols), out_(out) {}
  void u8(int v) { out_.push_back(static_cast<uint8_t>(v & 0xFF)); }
  void i16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void i32(int32_t v) {
    i16(v >> 16);
    i16(v);
  }
  void ref(int16_t value) {
    int index = symbols_.intern(value);
    if (index < 0)
      throw GameDataCodecError("the symbol table is full (" + std::to_string(kSymbolCount) + " entries)");
    i16(index);
  }
  void hhmm(int16_t minutes) { i16(minutesToHhmm(minutes)); }
  // Keep n to 127 or below: the byte is read back as signed, so 128 would return as -128 and be
  // refused.
  void count(size_t n) { u8(static_cast<int>(n)); }

 private:
  SymbolTable& symbols_;
  std::vector<uint8_t>& out_;
};

class GameDataReader {
 public:
  GameDataReader(const uint8_t* b, size_t n, const int16_t* symbols, int symbolCount)
      : b_(b), n_(n), symbols_(symbols), symbolCount_(symbolCount) {}
  int u8() {
    if (pos_ >= n_) throw GameDataCodecError("the data ends early");
    return b_[pos_++];
  }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() {
    // Read in its own statement because C++ does not fix which operand of | runs first.
    int hi = u8();
    return static_cast<int16_t>((hi << 8) | u8());
  }
  int32_t i32() {
    uint32_t hi = static_cast<uint16_t>(i16());
    // The uint16_t cast stops a negative low half from spreading its sign over the high one.
    return static_cast<int32_t>((hi << 16) | static_cast<uint16_t>(i16()));
  }
  int16_t ref() {
    int16_t index = i16();
    if (index < 0 || index >= symbolCount_)
      throw GameDataCodecError("ref " + std::to_string(index) + " outside the symbol table");
    return symbols_[index];
  }
  int16_t hhmm() { return hhmmToMinutes(i16()); }
  int count() {
    int c = i8();
    if (c < 0) throw GameDataCodecError("negative count " + std::to_string(c));
    return c;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* b_;
  size_t n_;
  size_t pos_ = 0;
  const int16_t* symbols_;
  int symbolCount_;
};

}  // namespace contentc
