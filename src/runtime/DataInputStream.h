#pragma once
// Big-endian reader over another stream: integers most significant byte first, a boolean
// as one byte (non-zero is true), a float as the bits of an int, a string as an unsigned
// 16-bit byte count followed by standard UTF-8. At the end of the data readByte gives -1
// and sets the end flag; no reader reports the end otherwise.
#include "runtime/InputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class String;

class DataInputStream : public InputStream {
 public:
  // Takes a reference on in, dropped by the destructor (which does not close it).
  explicit DataInputStream(InputStream* in) : in_(in) {}

  Class* getClass() override { return new NamedClass("java.io.DataInputStream"); }

  // The eleven stream operations forward to the wrapped stream.
  using InputStream::read;
  int32_t available() override { return in_ ? in_->available() : 0; }
  // Closes the wrapped stream but keeps the reference.
  void close() override {
    if (in_) in_->close();
  }
  void mark(int32_t readLimit) override {
    if (in_) in_->mark(readLimit);
  }
  bool markSupported() override { return in_ && in_->markSupported(); }
  int32_t read() override { return in_ ? in_->read() : -1; }
  int32_t read(unsigned char* buffer, int32_t length) override {
    return in_ ? in_->read(buffer, length) : -1;
  }
  void reset() override {
    if (in_) in_->reset();
  }
  int64_t skip(int64_t n) override { return in_ ? in_->skip(n) : 0; }
  int32_t tell() override { return in_ ? in_->tell() : -1; }
  bool seek(int64_t offset, int32_t whence) override { return in_ && in_->seek(offset, whence); }
  int32_t length() override { return in_ ? in_->length() : 0; }

  int8_t readByte();
  bool readBoolean() { return readByte() != 0; }
  int32_t readUnsignedByte() { return readByte() & 0xFF; }
  int16_t readShort();
  int32_t readUnsignedShort() { return readShort() & 0xFFFF; }
  int32_t readInt();
  int64_t readLong();
  float readFloat();
  void readFully(const array<signed char>& b) { readFully(b, 0, b.length); }
  void readFully(const array<signed char>& b, int32_t off, int32_t len);
  void readFully(const array<unsigned char>& b) { readFully(b, 0, b.length); }
  void readFully(const array<unsigned char>& b, int32_t off, int32_t len);
  // Exactly length bytes, in as many reads as it takes; when the data ends first the end
  // flag is set and the bytes not delivered keep what they held.
  void readRaw(unsigned char* buffer, int32_t length);
  // New String the caller takes over: count 0 gives an empty text; invalid UTF-8 (the
  // API's modified form included) gives a String without text.
  String* readUTF();

  // Set when the data ended during a read; never cleared.
  bool isEOF() const { return eof_; }
  InputStream* getInputStream() const { return in_.get(); }

 private:
  ReferenceCountedPointer<InputStream> in_;
  bool eof_ = false;
};

}  // namespace midp
