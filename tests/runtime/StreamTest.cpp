/*
 * Checks the byte streams: what DataOutputStream writes, what DataInputStream reads back, and how
 * the memory streams beneath them move, grow and end. Data passes from typed calls through a data
 * stream into a ByteArrayOutputStream, whose bytes are compared directly or fed to a
 * ByteArrayInputStream for reading. Values are stored high byte first, and text as a two-byte
 * count of bytes followed by standard UTF-8. Running out of data raises no error: reads give fill
 * values, and isEOF() reports it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"
#include "runtime/String.h"

using namespace midp;

namespace {

using Bytes = std::vector<uint8_t>;

// The array holds signed chars; viewing them as unsigned lets the results be compared with values
// such as 0xFF.
Bytes bytesOf(const array<signed char>& a) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(a.getData());
  return Bytes(p, p + a.length);
}

// Runs the writer on a fresh DataOutputStream over memory and returns the bytes.
template <class F>
Bytes written(F f) {
  // mem keeps its own reference, so the bytes can still be fetched while out holds the stream too.
  // They are read without a flush or close, so each write must have reached mem already.
  ReferenceCountedPointer<ByteArrayOutputStream> mem(new ByteArrayOutputStream());
  ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(mem.get()));
  f(*out);
  return bytesOf(mem->toByteArray());
}

// A reader over a copy of the bytes; the copy lives as long as the fixture.
struct Reader {
  // The stream is built over data, not b, because b has been moved from by then.
  explicit Reader(Bytes b) : data(std::move(b)) {
    in = new DataInputStream(new ByteArrayInputStream(data.data(), static_cast<int32_t>(data.size())));
  }
  // Declared before in, so it is built first and destroyed last, and the stream never outlives its
  // bytes.
  Bytes data;
  ReferenceCountedPointer<DataInputStream> in;
};

}  // namespace

TEST(DataStreams, GoldenBytes) {
  // 258 is 1 * 256 + 2.
  EXPECT_EQ((Bytes{0x00, 0x00, 0x01, 0x02}), written([](DataOutputStream& o) { o.writeInt(258); }));
  EXPECT_EQ((Bytes{0xFF, 0xFE}), written([](DataOutputStream& o) { o.writeShort(-2); }));
  EXPECT_EQ((Bytes{0x3F, 0x80, 0x00, 0x00}), written([](DataOutputStream& o) { o.writeFloat(1.0f); }));
  EXPECT_EQ((Bytes{0x00, 0x00}), written([](DataOutputStream& o) { o.writeUTF(new String("")); }));
  // A null string is written like an empty one, as a count of 0, so the two cannot be told apart
  // when read.
  EXPECT_EQ((Bytes{0x00, 0x00}), written([](DataOutputStream& o) { o.writeUTF(nullptr); }));
  EXPECT_EQ((Bytes{0x00, 0x00}), written([](DataOutputStream& o) { o.writeUTF(new String()); }));
  EXPECT_EQ((Bytes{0x01, 0x00, 0x7F, 0xFF}), written([](DataOutputStream& o) {
              // writeByte keeps the low eight bits: 0x17F becomes 0x7F.
              o.writeBoolean(true), o.writeBoolean(false), o.writeByte(0x17F), o.writeByte(-1);
            }));
  EXPECT_EQ((Bytes{0x80, 0, 0, 0, 0, 0, 0, 1}),
            written([](DataOutputStream& o) { o.writeLong(INT64_MIN + 1); }));
  // U+0000 is one 0 byte; a character beyond U+FFFF is one 4-byte sequence.
  EXPECT_EQ((Bytes{0x00, 0x05, 0x00, 0xF0, 0x9F, 0x98, 0x80}), written([](DataOutputStream& o) {
              // The length 3 must be given, since the text starts with a zero unit that would
              // otherwise end it. It is one zero unit and a surrogate pair, so the count is 1 + 4
              // = 5 bytes.
              o.writeUTF(String::fromUtf16(std::u16string(u"\0\U0001F600", 3)));
            }));
}

TEST(DataStreams, LongTextIsCutToWholeCharactersWithin512Bytes) {
  // 600 two-byte characters: 256 fit in 512 bytes.
  std::u16string text(600, u'\u00e9');
  Bytes b = written([&](DataOutputStream& o) { o.writeUTF(String::fromUtf16(text)); });
  ASSERT_EQ(2u + 512u, b.size());
  // The count covers bytes, not characters: 0x0200 is 512.
  EXPECT_EQ(0x02, b[0]);
  EXPECT_EQ(0x00, b[1]);
  // 511 ASCII units then three-byte characters: the count stops at 511.
  std::u16string mixed(511, u'a');
  // Another character would need bytes 512 to 514. It is dropped whole, because half a sequence
  // could not be read back.
  mixed += std::u16string(100, u'\u20ac');
  Bytes m = written([&](DataOutputStream& o) { o.writeUTF(String::fromUtf16(mixed)); });
  EXPECT_EQ(2u + 511u, m.size());
  Reader r(m);
  ReferenceCountedPointer<String> back(r.in->readUTF());
  EXPECT_EQ(511, back->length());
}

TEST(DataStreams, RoundTripOfEveryType) {
  Bytes b = written([](DataOutputStream& o) {
    o.writeBoolean(true);
    o.writeByte(-5);
    o.writeShort(-2);
    // Written as a char and read as an unsigned short, so the two bytes FF FE give 65534, while
    // the same bytes from writeShort(-2) give -2.
    o.writeChar(0xFFFE);
    o.writeInt(INT32_MIN);
    o.writeLong(-1234567890123LL);
    o.writeFloat(-2.5f);
    o.writeUTF(String::fromUtf8("h\xc3\xa9llo \xf0\x9f\x98\x80"));
  });
  Reader r(b);
  EXPECT_TRUE(r.in->readBoolean());
  EXPECT_EQ(-5, r.in->readByte());
  EXPECT_EQ(-2, r.in->readShort());
  EXPECT_EQ(65534, r.in->readUnsignedShort());
  EXPECT_EQ(INT32_MIN, r.in->readInt());
  EXPECT_EQ(-1234567890123LL, r.in->readLong());
  EXPECT_EQ(-2.5f, r.in->readFloat());
  ReferenceCountedPointer<String> s(r.in->readUTF());
  EXPECT_EQ("h\xc3\xa9llo \xf0\x9f\x98\x80", s->toUtf8());
  // Using up the last byte does not count as the end; only a read that finds nothing sets it.
  EXPECT_FALSE(r.in->isEOF());
  EXPECT_EQ(-1, r.in->readByte());
  EXPECT_TRUE(r.in->isEOF());
}

TEST(DataStreams, ShortReadsAreJoinedIntoWholeValues) {
  // Files and sockets may deliver fewer bytes than asked for; each value is still whole.
  class Trickle : public ByteArrayInputStream {
   public:
    Trickle(const Bytes& b, int32_t most)
        : ByteArrayInputStream(b.data(), static_cast<int32_t>(b.size())), most_(most) {}
    using InputStream::read;
    // Caps each bulk read at most_ bytes, so a caller that trusts one call to fill its buffer gets
    // a broken value.
    int32_t read(unsigned char* buffer, int32_t length) override {
      return ByteArrayInputStream::read(buffer, length < most_ ? length : most_);
    }

   private:
    int32_t most_;
  };
  const Bytes b = written([](DataOutputStream& o) {
    o.writeShort(-2);
    o.writeInt(0x01020304);
    o.writeLong(-1234567890123LL);
    o.writeUTF(new String("short reads"));
    o.writeInt(7);
  });
  // With 1 each byte comes alone; with 3 an int arrives as 3 + 1 bytes and a long as 3 + 3 + 2.
  for (int32_t most : {1, 3}) {
    SCOPED_TRACE(most);
    ReferenceCountedPointer<DataInputStream> in(new DataInputStream(new Trickle(b, most)));
    EXPECT_EQ(-2, in->readShort());
    EXPECT_EQ(0x01020304, in->readInt());
    EXPECT_EQ(-1234567890123LL, in->readLong());
    ReferenceCountedPointer<String> s(in->readUTF());
    EXPECT_EQ("short reads", s->toUtf8());
    array<signed char> last(4);
    in->readFully(last);
    EXPECT_EQ((Bytes{0, 0, 0, 7}), bytesOf(last));
    // Even with short reads the end is not reported early: the data ran out exactly with the last
    // value.
    EXPECT_FALSE(in->isEOF());
  }
}

TEST(DataStreams, ReadingPastTheEnd) {
  Reader r(Bytes{0x00, 0x01, 0x02});
  EXPECT_EQ(1, r.in->readShort());
  EXPECT_EQ(2, r.in->readUnsignedByte());
  EXPECT_FALSE(r.in->isEOF());
  // -1 is also what a stored 0xFF byte gives, so only isEOF() tells the two apart.
  EXPECT_EQ(-1, r.in->readByte());
  EXPECT_TRUE(r.in->readBoolean());  // -1 is non-zero
  EXPECT_EQ(255, r.in->readUnsignedByte());
  Reader s(Bytes{0x12});
  // One byte of four is there. The value is not checked, only that the missing bytes set the end
  // flag.
  s.in->readInt();
  EXPECT_TRUE(s.in->isEOF());
  // readFully leaves what it could not fill.
  Reader f(Bytes{0x0A, 0x0B});
  array<signed char> dst(4);
  // A marker in a place the two data bytes cannot reach, to show that readFully leaves it alone.
  dst[3] = 9;
  f.in->readFully(dst);
  EXPECT_EQ(0x0B, dst[1]);
  EXPECT_EQ(9, dst[3]);
  EXPECT_TRUE(f.in->isEOF());
}

TEST(DataStreams, ReadUTFRejectsModifiedUtf8) {
  struct Case {
    Bytes data;
    bool hasText;
    int length;
  } cases[] = {
      {{0x00, 0x00}, true, 0},                                       // empty text
      {{0x00, 0x02, 0xC0, 0x80}, false, 0},                          // modified form of U+0000
      {{0x00, 0x06, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, false, 0},  // surrogates as 3-byte sequences
      {{0x00, 0x01, 0x00}, true, 1},                                 // standard U+0000
      {{0x00, 0x03, 0x61}, true, 3},                                 // cut data: missing bytes read as 0
  };
  // Rejected text still gives a String object, never null, but one without text. In the last case
  // the count promises 3 bytes and one is present, so the result is an "a" and two zero
  // characters.
  for (const Case& c : cases) {
    Reader r(c.data);
    ReferenceCountedPointer<String> s(r.in->readUTF());
    ASSERT_NE(nullptr, s.get());
    EXPECT_EQ(c.hasText, s->hasText());
    EXPECT_EQ(c.length, s->length());
  }
}

TEST(ByteArrayInputStream, ReadsSkipsAndSeeks) {
  const unsigned char data[5] = {1, 2, 3, 4, 5};
  ReferenceCountedPointer<ByteArrayInputStream> in(new ByteArrayInputStream(data, 5));
  // The position is now 2, so the bulk read below can deliver only 3 of the 10 bytes asked for.
  EXPECT_EQ(2, in->skip(2));
  unsigned char buf[10];
  EXPECT_EQ(3, in->read(buf, 10));
  EXPECT_EQ(5, buf[2]);
  // At the end a bulk read answers 0, while the single read() answers -1.
  EXPECT_EQ(0, in->read(buf, 10));
  EXPECT_EQ(-1, in->read());
  EXPECT_EQ(0, in->skip(4));
  // The second argument picks the base: 0 the start, 1 the current position, 2 the end. A target
  // outside the data answers false but still moves to the nearest end, here 0. An unknown base, 3
  // below, leaves the position as it is.
  EXPECT_FALSE(in->seek(-5, 0));
  EXPECT_EQ(0, in->tell());
  EXPECT_FALSE(in->seek(1, 3));
  EXPECT_EQ(0, in->tell());
  EXPECT_TRUE(in->seek(-1, 2));
  EXPECT_EQ(4, in->tell());
  // From 4 the target is 14, so the position stops at 5.
  EXPECT_FALSE(in->seek(10, 1));
  EXPECT_EQ(5, in->tell());
  EXPECT_TRUE(in->seek(1, 0));
  // The mark is set at position 1. After reset the byte 2 is read again, which leaves 3 available.
  in->mark(0);
  in->read();
  in->reset();
  EXPECT_EQ(2, in->read());
  EXPECT_EQ(3, in->available());
}

TEST(InputStream, DefaultBulkReadAndSkip) {
  // A stream with only read(): the base class builds the rest from it.
  class Counting : public InputStream {
   public:
    Class* getClass() override { return nullptr; }
    // Gives 0x41 three times, then -1. left keeps falling below zero, so the stream stays at its
    // end.
    int32_t read() override { return left-- > 0 ? 0x41 : -1; }
    using InputStream::read;
    int left = 3;
  };
  ReferenceCountedPointer<Counting> s(new Counting());
  unsigned char buf[8];
  EXPECT_EQ(2, s->read(buf, 2));
  EXPECT_EQ(0, s->read(buf, 0));
  // One byte is left after the first read, so of five only one is skipped.
  EXPECT_EQ(1, s->skip(5));
  // The inherited bulk read answers -1 at the end, unlike ByteArrayInputStream, which answers 0.
  EXPECT_EQ(-1, s->read(buf, 2));
}

TEST(ByteArrayOutputStream, GrowthOverwriteAndClose) {
  ReferenceCountedPointer<ByteArrayOutputStream> mem(new ByteArrayOutputStream());
  for (int i = 0; i < 40; ++i) mem->write(i);
  // Byte by byte, the buffer of 32 has grown to 64 to take the 40 bytes.
  EXPECT_EQ(64, mem->bufferLength());

  ReferenceCountedPointer<ByteArrayOutputStream> bulk(new ByteArrayOutputStream());
  unsigned char ten[10] = {};
  for (int i = 0; i < 30; ++i) bulk->write(0);
  bulk->write(ten, 10);
  EXPECT_EQ(84, bulk->bufferLength());  // 30 + 10 + 32*3/8 + 32
  // Exactly filling the buffer also grows it.
  ReferenceCountedPointer<ByteArrayOutputStream> exact(new ByteArrayOutputStream());
  unsigned char thirtyTwo[32] = {};
  exact->write(thirtyTwo, 32);
  EXPECT_EQ(32 + 12 + 32, exact->bufferLength());

  ReferenceCountedPointer<ByteArrayOutputStream> over(new ByteArrayOutputStream());
  unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  over->write(eight, 8);
  EXPECT_TRUE(over->seek(2, 0));
  // Writing inside existing data replaces it and does not shorten the stream, so the bytes after
  // it stay.
  over->write(0x99);
  EXPECT_EQ((Bytes{1, 2, 0x99, 4, 5, 6, 7, 8}), bytesOf(over->toByteArray()));
  // Position 9 lies past the 8 bytes held, so the seek fails and stops at 8.
  EXPECT_FALSE(over->seek(9, 0));
  EXPECT_EQ(8, over->tell());

  ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(over.get()));
  EXPECT_EQ(2, over->getRefCount());
  EXPECT_TRUE(out->close());
  // Only the first close has an effect to report. After it the wrapped stream is no longer written
  // to, so the size stays 8 instead of becoming 12.
  EXPECT_FALSE(out->close());
  out->writeInt(1);  // reaches nothing
  EXPECT_EQ(8, over->size());
}

TEST(DataStreams, WrappedStreamIsReleasedWithTheReader) {
  int32_t before;
  ReferenceCountedPointer<ByteArrayOutputStream> mem(new ByteArrayOutputStream());
  before = mem->getRefCount();
  {
    ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(mem.get()));
    // The data stream holds one reference of its own, given back when it is deleted at the end of
    // the block.
    EXPECT_EQ(before + 1, mem->getRefCount());
  }
  EXPECT_EQ(before, mem->getRefCount());
}
