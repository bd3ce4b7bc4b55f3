#pragma once
// Abstract byte input. No operation throws: results tell success and failure.
// Subclasses that override read() add `using InputStream::read;` to keep the array forms.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class InputStream : public Object {
 public:
  Class* getClass() override { return new NamedClass("java.io.InputStream"); }

  virtual int32_t available() { return 0; }
  virtual void close() {}
  virtual void mark(int32_t /*readLimit*/) {}
  virtual bool markSupported() { return false; }
  // The next byte as 0..255, or -1 at the end of the data.
  virtual int32_t read() = 0;
  // Calls read() up to length times; stops at the first -1; the count stored, or -1
  // when the very first read gave -1 (length 0 gives 0).
  virtual int32_t read(unsigned char* buffer, int32_t length);
  virtual void reset() {}
  // Reads until n bytes are consumed or the data ends; the number consumed.
  virtual int64_t skip(int64_t n);
  virtual int32_t tell() { return -1; }
  // whence 0 from the start, 1 from the position, 2 from the end. Not seekable here.
  virtual bool seek(int64_t /*offset*/, int32_t /*whence*/) { return false; }
  virtual int32_t length() { return 0; }

  int32_t read(const array<signed char>& b) { return read(b, 0, b.length); }
  int32_t read(const array<signed char>& b, int32_t off, int32_t len) {
    return read(reinterpret_cast<unsigned char*>(b.getData()) + off, len);
  }
};

}  // namespace midp
