#pragma once
// Output into a growing byte array (32 bytes at first). count is the highest position
// ever written; seeking back and writing overwrites.
#include "runtime/OutputStream.h"

namespace midp {

class ByteArrayOutputStream : public OutputStream {
 public:
  ByteArrayOutputStream() : buf_(32) {}

  Class* getClass() override { return new NamedClass("java.io.ByteArrayOutputStream"); }

  using OutputStream::write;
  // A full buffer first doubles.
  void write(int32_t b) override;
  // When pos + length reaches the buffer length, it first grows to
  // pos + length + length*3/8 + 32.
  void write(const unsigned char* buffer, int32_t length) override;
  bool close() override { return true; }
  int32_t tell() override { return pos_; }
  bool seek(int64_t offset, int32_t whence) override;

  // A new array holding a copy of the count bytes written.
  array<signed char> toByteArray() const;
  int32_t size() const { return count_; }
  int32_t bufferLength() const { return buf_.length; }

 private:
  void grow(int32_t n);
  array<signed char> buf_;
  int32_t count_ = 0;
  int32_t pos_ = 0;
};

}  // namespace midp
