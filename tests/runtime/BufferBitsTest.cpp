/*
 * Checks byte buffers, their float views, a growing bit set and a bit packer by exact positions,
 * bytes and sizes. Buffers share storage with the array they wrap and with the float view made
 * from them, so the tests write through one side and read through the other. A view is given only
 * in the native order, which must be set first. The bit packer appends to one growing stream, and
 * toByteArray can be called midway without ending it.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/BitSet.h"
#include "runtime/ByteBuffer.h"
#include "runtime/String.h"

using namespace midp;

TEST(ByteBuffer, NewBuffersAndOrders) {
  ReferenceCountedPointer<ByteBuffer> b(ByteBuffer::allocate(16));
  EXPECT_EQ(ByteOrder::BIG_ENDIAN, b->order());
  EXPECT_EQ(0, b->position());
  EXPECT_EQ(16, b->limit());
  EXPECT_EQ(-1, b->markValue());
  // The native order is a value of its own, so choosing LITTLE_ENDIAN does not count as native,
  // whatever the machine is.
  EXPECT_NE(ByteOrder::nativeOrder(), ByteOrder::LITTLE_ENDIAN);
  b->order(ByteOrder::LITTLE_ENDIAN);
  EXPECT_EQ(nullptr, b->asFloatBuffer());  // only the native order has a float view
  b->order(ByteOrder::nativeOrder());
  b->position(6);
  ReferenceCountedPointer<FloatBuffer> f(b->asFloatBuffer());
  ASSERT_NE(nullptr, f.get());
  EXPECT_EQ(2, f->capacity());  // (16 - 6) / 4
  EXPECT_EQ(0, f->limit());
  auto* heap = static_cast<HeapByteBuffer*>(b.get());
  float* p = f->getDataPointer();
  // The start is rounded down to a whole float, 6 / 4 = 1, which is byte 4.
  EXPECT_EQ(reinterpret_cast<float*>(heap->data() + 4), p);  // the float holding byte 6
  f->releaseDataPointer();
}

TEST(ByteBuffer, WrappedIntsInEachOrder) {
  array<signed char> bytes(8);
  ReferenceCountedPointer<ByteBuffer> w(ByteBuffer::wrap(bytes));
  EXPECT_EQ(8, w->capacity());
  EXPECT_EQ(nullptr, w->asFloatBuffer());
  w->putInt(0x11223344);
  w->order(ByteOrder::LITTLE_ENDIAN);
  w->putInt(0x11223344);
  // The first four bytes come from the big-endian put, the last four from the little-endian one.
  const int expected[8] = {0x11, 0x22, 0x33, 0x44, 0x44, 0x33, 0x22, 0x11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], static_cast<uint8_t>(bytes[i])) << i;
  // Back at position 0, each int must be read in the order it was written with, so the order
  // changes between the two reads.
  w->rewind();
  w->order(ByteOrder::BIG_ENDIAN);
  EXPECT_EQ(0x11223344, w->getInt());
  w->order(ByteOrder::LITTLE_ENDIAN);
  EXPECT_EQ(0x11223344, w->getInt());
  // Bulk put at an offset into the array.
  ReferenceCountedPointer<ByteBuffer> part(ByteBuffer::wrap(bytes, 2, 4));
  // Positions count from the wrapped offset: 2 + 1 puts 'a' in bytes[3].
  part->position(1);
  const char ab[2] = {'a', 'b'};
  part->put(ab, 2);
  EXPECT_EQ('a', bytes[3]);
  EXPECT_EQ('b', bytes[4]);
  EXPECT_EQ(3, part->position());
}

TEST(ByteBuffer, FloatViewFillsLikeTheRenderers) {
  ReferenceCountedPointer<ByteBuffer> b(ByteBuffer::allocate(4 * 8));
  b->order(ByteOrder::nativeOrder());
  ReferenceCountedPointer<FloatBuffer> f(b->asFloatBuffer());
  b = nullptr;  // the view keeps its source alive
  // A new view has limit 0, so the limit is raised to the full 32 / 4 = 8 floats before the puts.
  f->limit(8);
  f->put(1.0f)->put(2.0f)->put(3.0f);
  f->rewind();
  EXPECT_EQ(0, f->position());
  float* data = f->getDataPointer();
  EXPECT_EQ(3.0f, data[2]);
  const float src[4] = {9, 8, 7, 6};
  // Skips src[0] and copies 8, 7, 6 from position 0, seen through the pointer taken earlier.
  f->put(src, 1, 3);
  EXPECT_EQ(3, f->position());
  EXPECT_EQ(8.0f, data[0]);
  EXPECT_EQ(6.0f, data[2]);
  array<float> more(2);
  more[1] = 1.5f;
  f->put(more, 1, 1);
  EXPECT_EQ(1.5f, data[3]);
  // A put with an index leaves the position alone, so it is still 4 afterwards.
  f->put(5, 4.5f);
  EXPECT_EQ(4.5f, data[5]);
  EXPECT_EQ(4, f->position());
  f->releaseDataPointer();
  EXPECT_EQ(ByteOrder::nativeOrder(), f->order());
}

TEST(BitSet, GrowsExactlyAndClears) {
  BitSet s;
  EXPECT_EQ(1, s.wordCount());
  // Reading far beyond the end answers false and must not grow the set.
  EXPECT_FALSE(s.get(500));
  EXPECT_EQ(1, s.wordCount());
  s.set(100, true);
  // Bit 100 lies in word 100 / 32 = 3, so four words are needed.
  EXPECT_EQ(4, s.wordCount());
  EXPECT_TRUE(s.get(100));
  EXPECT_FALSE(s.get(99));
  s.set(100, false);
  EXPECT_FALSE(s.get(100));
  s.set(31, true);
  EXPECT_TRUE(s.get(31));
  EXPECT_EQ(0, s.hashCode());
  ReferenceCountedPointer<Class> d(s.getClass());
  ReferenceCountedPointer<Object> made(d->newInstance());
  EXPECT_NE(nullptr, dynamic_cast<BitSet*>(made.get()));
}

TEST(BitWriter, PacksLeastSignificantFirst) {
  BitWriter w;
  EXPECT_EQ(0, w.toByteArray().length);
  // 5 fills bits 0 to 2 as 101 and the next 1 lands in bit 3, giving 1101, or 0x0D.
  w.write(5, 3);
  w.write(1, 1);
  array<unsigned char> one = w.toByteArray();
  ASSERT_EQ(1, one.length);
  EXPECT_EQ(0x0D, one[0]);
  // Four of the five ones fill the top of the first byte, 0x0D + 0xF0 = 0xFD, and the fifth starts
  // the second.
  w.write(0x1F, 5);  // 9 bits in all: 2 bytes
  array<unsigned char> two = w.toByteArray();
  ASSERT_EQ(2, two.length);
  EXPECT_EQ(0xFD, two[0]);
  EXPECT_EQ(0x01, two[1]);
  BitWriter full;
  full.write(-1, 32);
  EXPECT_EQ(4, full.toByteArray().length);
  EXPECT_EQ(0xFF, full.toByteArray()[3]);
}

TEST(BitWriter, WriteString) {
  BitWriter w;
  // One count byte and two text bytes make 24 bits.
  w.writeString(new String("ab"));
  EXPECT_EQ(24, w.bitCount());
  array<unsigned char> b = w.toByteArray();
  EXPECT_EQ(2, b[0]);
  EXPECT_EQ(0x61, b[1]);
  EXPECT_EQ(0x62, b[2]);
}

TEST(BitWriter, LongTextIsCutToWholeCharactersWithin255Bytes) {
  // The count must fit in one byte, and a cut may not split a character: 128 two-byte characters
  // need 256 bytes, so one is dropped and 254 remain.
  struct Case {
    std::u16string text;
    int count;  // bytes written after the count byte
  } cases[] = {
      {std::u16string(300, u'x'), 255},
      {std::u16string(128, u'\u00e9'), 254},                            // 2-byte characters: 127 fit
      {std::u16string(100, u'\u20ac'), 255},                            // 3-byte characters: 85 fit exactly
      {std::u16string(1, u'a') + std::u16string(100, u'\u20ac'), 253},  // 1 + 84 * 3
      {std::u16string(255, u'y'), 255},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.writeString(String::fromUtf16(c.text));
    array<unsigned char> b = w.toByteArray();
    ASSERT_EQ(1 + c.count, b.length);
    EXPECT_EQ(c.count, b[0]);
    // What was written decodes as whole characters.
    array<signed char> body(c.count);
    for (int i = 0; i < c.count; ++i) body[i] = static_cast<signed char>(b[i + 1]);
    ReferenceCountedPointer<String> back(new String(body, "UTF-8"));
    EXPECT_TRUE(back->hasText());
  }
  BitWriter none;
  // A null string still writes its count byte, hence 8 bits.
  none.writeString(nullptr);
  EXPECT_EQ(8, none.bitCount());
}
