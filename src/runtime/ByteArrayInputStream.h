#pragma once
// Input over bytes in memory. The stream keeps no reference: the array or memory
// must outlive it.
#include "runtime/InputStream.h"

namespace midp {

class ByteArrayInputStream : public InputStream {
 public:
  explicit ByteArrayInputStream(const array<signed char>& a)
      : buf_(reinterpret_cast<const unsigned char*>(a.getData())), count_(a.length) {}
  ByteArrayInputStream(const unsigned char* data, int32_t length) : buf_(data), count_(data ? length : 0) {}

  Class* getClass() override { return new NamedClass("java.io.ByteArrayInputStream"); }

  using InputStream::read;
  int32_t available() override { return count_ - pos_; }
  bool markSupported() override { return true; }
  void mark(int32_t) override { mark_ = pos_; }
  void reset() override { pos_ = mark_; }
  int32_t read() override { return pos_ >= count_ ? -1 : buf_[pos_++]; }
  // Copies what is left up to length; 0 (not -1) at the end.
  int32_t read(unsigned char* buffer, int32_t length) override;
  int64_t skip(int64_t n) override;
  int32_t tell() override { return pos_; }
  int32_t length() override { return count_; }
  // Clamps to 0 .. count and then reports false; any other whence: false, pos kept.
  bool seek(int64_t offset, int32_t whence) override;

 private:
  const unsigned char* buf_;
  int32_t count_;
  int32_t mark_ = 0;
  int32_t pos_ = 0;
};

}  // namespace midp
