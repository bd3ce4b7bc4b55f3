#pragma once
// A small subset of the API's new-I/O buffers, as the OpenGL ES binding uses them:
// ByteOrder, Buffer, ByteBuffer (allocated or wrapping a byte array) and FloatBuffer
// (a float view of an allocated byte buffer). No read or write checks the limit or
// the capacity: callers size buffers first.
#include <cstdint>
#include <cstdlib>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

// The C library's <endian.h> defines these as macros; here they are the API's names.
#ifdef BIG_ENDIAN
#undef BIG_ENDIAN
#endif
#ifdef LITTLE_ENDIAN
#undef LITTLE_ENDIAN
#endif

namespace midp {

class FloatBuffer;

// Byte order of multi-byte puts and gets. Three objects live for the whole run; buffers
// compare orders by identity, so the native order is distinct from LITTLE_ENDIAN even on
// a little-endian processor.
class ByteOrder {
 public:
  virtual void putInt(unsigned char* p, int32_t v) const = 0;
  virtual int32_t getInt(const unsigned char* p) const = 0;
  virtual ~ByteOrder() = default;

  static ByteOrder* const BIG_ENDIAN;
  static ByteOrder* const LITTLE_ENDIAN;
  static ByteOrder* nativeOrder();
};

class Buffer : public Object {
 public:
  explicit Buffer(int32_t capacity) : capacity_(capacity) {}
  Class* getClass() override { return nullptr; }
  virtual bool isReadOnly() = 0;

  int32_t capacity() const { return capacity_; }
  int32_t position() const { return position_; }
  Buffer* position(int32_t p) {
    position_ = p;
    return this;
  }
  int32_t limit() const { return limit_; }
  Buffer* limit(int32_t l) {
    limit_ = l;
    return this;
  }
  int32_t remaining() const { return limit_ - position_; }
  // Position 0, mark discarded.
  Buffer* rewind() {
    position_ = 0;
    mark_ = -1;
    return this;
  }
  int32_t markValue() const { return mark_; }

 protected:
  int32_t capacity_;
  int32_t limit_ = 0;
  int32_t position_ = 0;
  int32_t mark_ = -1;
};

class ByteBuffer : public Buffer {
 public:
  explicit ByteBuffer(int32_t capacity) : Buffer(capacity) { limit_ = capacity; }

  // A new float view of the bytes from the position on (count 0), or null.
  virtual FloatBuffer* asFloatBuffer() = 0;
  // Relative bulk write of raw bytes.
  virtual ByteBuffer* put(const void* src, int32_t length) = 0;
  // Relative write of an int in the buffer's order.
  virtual ByteBuffer* putInt(int32_t v) = 0;
  // Has no effect in either implementation; kept for the table order.
  virtual ByteBuffer* putUnused(const void*, int32_t) { return this; }
  // Relative read of an int in the buffer's order.
  virtual int32_t getInt() = 0;

  bool isReadOnly() override { return false; }
  ByteOrder* order() const { return order_; }
  ByteBuffer* order(ByteOrder* o) {
    order_ = o;
    return this;
  }

  // An owned, uninitialised block of capacity bytes. Its bytes are written through a
  // float view (put and putInt do nothing on it).
  static ByteBuffer* allocate(int32_t capacity);
  // Over a byte array, sharing its storage: capacity = limit = length, big-endian.
  static ByteBuffer* wrap(const array<signed char>& a);
  static ByteBuffer* wrap(const array<signed char>& a, int32_t offset, int32_t length);

 protected:
  ByteOrder* order_ = ByteOrder::BIG_ENDIAN;
};

class FloatBuffer : public Buffer {
 public:
  explicit FloatBuffer(int32_t capacity) : Buffer(capacity) {}

  virtual ByteOrder* order() = 0;
  virtual FloatBuffer* put(float v) = 0;
  virtual FloatBuffer* put(int32_t index, float v) = 0;
  virtual FloatBuffer* put(const float* src, int32_t offset, int32_t length) = 0;
  // The first float of the view, for handing to OpenGL; counts one use.
  virtual float* getDataPointer() = 0;
  virtual void releaseDataPointer() = 0;

  FloatBuffer* put(const array<float>& src, int32_t offset, int32_t length) {
    return put(src.getData(), offset, length);
  }
  bool isReadOnly() override { return false; }
};

class HeapByteBuffer : public ByteBuffer {
 public:
  explicit HeapByteBuffer(int32_t capacity);
  ~HeapByteBuffer() override;
  FloatBuffer* asFloatBuffer() override;
  ByteBuffer* put(const void*, int32_t) override { return this; }
  ByteBuffer* putInt(int32_t) override { return this; }
  int32_t getInt() override;
  unsigned char* data() const { return data_; }

 private:
  unsigned char* data_;
};

class WrapByteBuffer : public ByteBuffer {
 public:
  WrapByteBuffer(const array<signed char>& a, int32_t offset, int32_t length)
      : ByteBuffer(length), bytes_(a), offset_(offset) {}
  FloatBuffer* asFloatBuffer() override { return nullptr; }
  ByteBuffer* put(const void* src, int32_t length) override;
  ByteBuffer* putInt(int32_t v) override;
  int32_t getInt() override;

 private:
  unsigned char* at() const {
    return reinterpret_cast<unsigned char*>(bytes_.getData()) + offset_ + position_;
  }
  array<signed char> bytes_;
  int32_t offset_;
};

// The float view: keeps its source alive and starts at the float holding the source's
// position.
class FloatBufferView : public FloatBuffer {
 public:
  explicit FloatBufferView(HeapByteBuffer* source);
  using FloatBuffer::put;
  ByteOrder* order() override { return ByteOrder::nativeOrder(); }
  FloatBuffer* put(float v) override {
    data_[position_++] = v;
    return this;
  }
  FloatBuffer* put(int32_t index, float v) override {
    data_[index] = v;
    return this;
  }
  FloatBuffer* put(const float* src, int32_t offset, int32_t length) override;
  float* getDataPointer() override {
    ++uses_;
    return data_;
  }
  void releaseDataPointer() override { --uses_; }
  int32_t uses() const { return uses_; }

 private:
  ReferenceCountedPointer<HeapByteBuffer> source_;
  float* data_;
  int32_t uses_ = 0;
};

}  // namespace midp
