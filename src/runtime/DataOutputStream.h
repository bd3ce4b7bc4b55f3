#pragma once
// Big-endian writer over another stream; the format DataInputStream reads. Every write
// goes through this stream's own virtual write operations.
#include "runtime/OutputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class String;

class DataOutputStream : public OutputStream {
 public:
  // Takes a reference on out; the destructor closes.
  explicit DataOutputStream(OutputStream* out) : out_(out) {}
  ~DataOutputStream() override { close(); }

  Class* getClass() override { return new NamedClass("java.io.DataOutputStream"); }

  // After close, writes reach nothing.
  void write(int32_t b) override {
    if (out_) out_->write(b & 0xFF);
  }
  void write(const array<signed char>& b) override {
    if (out_) out_->write(b);
  }
  void write(const array<signed char>& b, int32_t off, int32_t len) override {
    if (out_) out_->write(b, off, len);
  }
  void write(const unsigned char* buffer, int32_t length) override {
    if (out_) out_->write(buffer, length);
  }
  int32_t tell() override { return out_ ? out_->tell() : -1; }
  // False when already closed; otherwise the wrapped stream's close result, after which
  // the reference is dropped.
  bool close() override;

  void writeBoolean(bool v) { write(v ? 1 : 0); }
  void writeByte(int32_t v) { write(v & 0xFF); }
  void writeShort(int32_t v);
  void writeChar(int32_t v) { writeShort(v); }
  void writeInt(int32_t v);
  void writeLong(int64_t v);
  void writeFloat(float v);
  // Unsigned 16-bit byte count, then the UTF-8 bytes (whole characters, at most 512);
  // null writes the count 0. Holds s for the call.
  void writeUTF(String* s);

  OutputStream* getOutputStream() const { return out_.get(); }

 private:
  ReferenceCountedPointer<OutputStream> out_;
};

}  // namespace midp
