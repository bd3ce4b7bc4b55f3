/*
 * Implements the byte orders, the allocated and wrapping byte buffers, and the float view. Ints go
 * through whichever order object the buffer holds at that moment, while bulk writes copy raw bytes
 * and ignore it. A float view writes straight into the allocated block and advances its own
 * position, leaving that of its source alone.
 */
#include "runtime/ByteBuffer.h"

#include <cstring>

namespace midp {

namespace {

// 0x01020304 is stored as 01 02 03 04.
class BigEndianOrder final : public ByteOrder {
 public:
  void putInt(unsigned char* p, int32_t v) const override {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
  }
  int32_t getInt(const unsigned char* p) const override {
    // Each shifted byte is widened to unsigned first: as an int, 0x80 shifted by 24 would reach
    // the sign bit.
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 8) | p[3]);
  }
};

class LittleEndianOrder final : public ByteOrder {
 public:
  void putInt(unsigned char* p, int32_t v) const override {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
  }
  int32_t getInt(const unsigned char* p) const override {
    return static_cast<int32_t>((static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[1]) << 8) | p[0]);
  }
};

class NativeByteOrder final : public ByteOrder {
 public:
  // memcpy keeps the processor's own order and works at addresses not aligned for an int.
  void putInt(unsigned char* p, int32_t v) const override { std::memcpy(p, &v, sizeof v); }
  int32_t getInt(const unsigned char* p) const override {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
};

BigEndianOrder gBigEndianOrder;
LittleEndianOrder gLittleEndianOrder;
NativeByteOrder gNativeByteOrder;

}  // namespace

// Plain addresses of static objects, so both constants are set before any dynamic initialiser can
// build a buffer.
ByteOrder* const ByteOrder::BIG_ENDIAN = &gBigEndianOrder;
ByteOrder* const ByteOrder::LITTLE_ENDIAN = &gLittleEndianOrder;
ByteOrder* ByteOrder::nativeOrder() { return &gNativeByteOrder; }

ByteBuffer* ByteBuffer::allocate(int32_t capacity) { return new HeapByteBuffer(capacity); }

ByteBuffer* ByteBuffer::wrap(const array<signed char>& a) { return wrap(a, 0, a.length); }

ByteBuffer* ByteBuffer::wrap(const array<signed char>& a, int32_t offset, int32_t length) {
  return new WrapByteBuffer(a, offset, length);
}

HeapByteBuffer::HeapByteBuffer(int32_t capacity)
    : ByteBuffer(capacity),
      data_(capacity > 0 ? new unsigned char[static_cast<size_t>(capacity)] : nullptr) {}

HeapByteBuffer::~HeapByteBuffer() { delete[] data_; }

FloatBuffer* HeapByteBuffer::asFloatBuffer() {
  // A new buffer starts big-endian, so the caller must set nativeOrder() first or gets null here.
  if (order_ != ByteOrder::nativeOrder()) return nullptr;
  return new FloatBufferView(this);
}

int32_t HeapByteBuffer::getInt() {
  int32_t v = order_->getInt(data_ + position_);
  position_ += 4;
  return v;
}

ByteBuffer* WrapByteBuffer::put(const void* src, int32_t length) {
  if (length > 0) std::memcpy(at(), src, static_cast<size_t>(length));
  position_ += length;
  return this;
}

ByteBuffer* WrapByteBuffer::putInt(int32_t v) {
  // at() adds the wrap offset: with offset 8 and position 4 the int starts at array byte 12.
  order_->putInt(at(), v);
  position_ += 4;
  return this;
}

int32_t WrapByteBuffer::getInt() {
  int32_t v = order_->getInt(at());
  position_ += 4;
  return v;
}

// Both divisions round down. With position 6 and limit 40 the view holds 34 / 4 = 8 floats and
// starts at byte 4, keeping it on a float boundary.
FloatBufferView::FloatBufferView(HeapByteBuffer* source)
    : FloatBuffer(source->remaining() / 4),
      source_(source),
      data_(reinterpret_cast<float*>(source->data() + (source->position() / 4) * 4)) {}

FloatBuffer* FloatBufferView::put(const float* src, int32_t offset, int32_t length) {
  // Offset, length and position count floats; only the copy size is in bytes.
  if (length > 0) std::memcpy(data_ + position_, src + offset, sizeof(float) * static_cast<size_t>(length));
  position_ += length;
  return this;
}

}  // namespace midp
