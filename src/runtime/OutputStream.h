#pragma once
// Abstract byte output. The destructor does not close the stream.
// Subclasses that override some write forms add `using OutputStream::write;`.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class OutputStream : public Object {
 public:
  Class* getClass() override { return new NamedClass("java.io.OutputStream"); }

  // Writes the low 8 bits of b.
  virtual void write(int32_t b) = 0;
  virtual void write(const array<signed char>& b) { write(b, 0, b.length); }
  virtual void write(const array<signed char>& b, int32_t off, int32_t len) {
    for (int32_t i = 0; i < len; ++i) write(static_cast<int32_t>(b[off + i]));
  }
  virtual void write(const unsigned char* buffer, int32_t length) {
    for (int32_t i = 0; i < length; ++i) write(static_cast<int32_t>(buffer[i]));
  }
  virtual bool close() { return true; }
  virtual int32_t tell() = 0;
  virtual bool seek(int64_t /*offset*/, int32_t /*whence*/) { return false; }
};

}  // namespace midp
