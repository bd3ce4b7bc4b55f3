// Byte streams: defaults of the abstract streams, the memory streams and the
// big-endian data reader and writer.
#include <algorithm>
#include <cstring>

#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"
#include "runtime/String.h"

namespace midp {

namespace {

// Where a seek lands before clamping; false for an unknown whence.
bool streamSeekTarget(int64_t offset, int32_t whence, int64_t pos, int64_t count, int64_t& target) {
  // whence picks the base: 0 the start, 1 the current position, 2 the end. With count 10, offset
  // -2 and whence 2 the target is 8.
  switch (whence) {
    case 0:
      target = offset;
      return true;
    case 1:
      target = pos + offset;
      return true;
    case 2:
      target = count + offset;
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- InputStream ---

int32_t InputStream::read(unsigned char* buffer, int32_t length) {
  if (length <= 0) return 0;
  int32_t n = 0;
  for (; n < length; ++n) {
    int32_t c = read();
    // The end is reported as -1 when it comes before the first byte; after that the short count is
    // returned, and a following call meets the end again.
    if (c == -1) return n == 0 ? -1 : n;
    buffer[n] = static_cast<unsigned char>(c);
  }
  return n;
}

// Skips by reading and dropping bytes, so the result falls short of n when the data ends first. A
// negative n gives 0.
int64_t InputStream::skip(int64_t n) {
  int64_t done = 0;
  while (done < n && read() != -1) ++done;
  return done;
}

// --- ByteArrayInputStream ---

int32_t ByteArrayInputStream::read(unsigned char* buffer, int32_t length) {
  // At the end of the data this returns 0, not the -1 of the default InputStream::read, so callers
  // that loop must treat 0 as the end too.
  int32_t k = std::min(length, count_ - pos_);
  if (k <= 0) return 0;
  std::memcpy(buffer, buf_ + pos_, static_cast<size_t>(k));
  pos_ += k;
  return k;
}

int64_t ByteArrayInputStream::skip(int64_t n) {
  int64_t k = std::min<int64_t>(n, count_ - pos_);
  if (k <= 0) return 0;
  pos_ += static_cast<int32_t>(k);
  return k;
}

bool ByteArrayInputStream::seek(int64_t offset, int32_t whence) {
  int64_t target;
  if (!streamSeekTarget(offset, whence, pos_, count_, target)) return false;
  bool inside = target >= 0 && target <= count_;
  // A target outside the data still moves the position, to the nearer end, and the result is
  // false: a target of -5 leaves pos_ at 0.
  pos_ = static_cast<int32_t>(std::clamp<int64_t>(target, 0, count_));
  return inside;
}

// --- ByteArrayOutputStream ---

void ByteArrayOutputStream::grow(int32_t n) {
  if (n <= buf_.length) return;
  array<signed char> bigger(n);
  // Copies count_ bytes rather than pos_, because a seek may have moved pos_ back in front of data
  // that must be kept.
  if (count_ > 0) std::memcpy(bigger.getData(), buf_.getData(), static_cast<size_t>(count_));
  buf_ = bigger;
}

void ByteArrayOutputStream::write(int32_t b) {
  if (pos_ == buf_.length) grow(buf_.length * 2);
  buf_[pos_++] = static_cast<signed char>(b);
  // Overwriting after a seek back must not shorten the content, so count_ rises with pos_ but
  // never falls.
  count_ = std::max(count_, pos_);
}

void ByteArrayOutputStream::write(const unsigned char* buffer, int32_t length) {
  if (length <= 0) return;
  // Asks for spare room beyond the need, so that a run of small writes does not copy the buffer
  // each time. With pos_ 30, length 10 and a 32-byte buffer, the new size is 40 + 12 + 32 = 84.
  if (pos_ + length >= buf_.length) grow(pos_ + length + (buf_.length * 3) / 8 + 32);
  std::memcpy(buf_.getData() + pos_, buffer, static_cast<size_t>(length));
  pos_ += length;
  count_ = std::max(count_, pos_);
}

bool ByteArrayOutputStream::seek(int64_t offset, int32_t whence) {
  int64_t target;
  if (!streamSeekTarget(offset, whence, pos_, count_, target)) return false;
  bool inside = target >= 0 && target <= count_;
  pos_ = static_cast<int32_t>(std::clamp<int64_t>(target, 0, count_));
  return inside;
}

// Returns the content up to count_, whatever the current position, in an array of its own without
// the spare room.
array<signed char> ByteArrayOutputStream::toByteArray() const {
  array<signed char> out(count_);
  if (count_ > 0) std::memcpy(out.getData(), buf_.getData(), static_cast<size_t>(count_));
  return out;
}

// --- DataInputStream ---

int8_t DataInputStream::readByte() {
  // At the end c is -1 and the result is also -1, the same as for a data byte of FF; eof_ tells
  // the two apart.
  int32_t c = read();
  if (c == -1) eof_ = true;
  return static_cast<int8_t>(c & 0xFF);
}

void DataInputStream::readRaw(unsigned char* buffer, int32_t length) {
  int32_t done = 0;
  // A source may deliver fewer bytes than asked for, so reading repeats until length is reached.
  while (done < length) {
    int32_t n = in_ ? in_->read(buffer + done, length - done) : -1;
    // 0 counts as the end as well as -1: the memory stream reports its end that way, and the loop
    // would otherwise never finish. Bytes not delivered keep what the buffer held before.
    if (n <= 0) {
      eof_ = true;
      return;
    }
    done += n;
  }
}

int16_t DataInputStream::readShort() {
  unsigned char b[2] = {};  // bytes the data does not deliver read as 0
  readRaw(b, 2);
  // High byte first: 12 34 gives 0x1234, and FF FE gives -2 through the cast to a signed 16-bit
  // value.
  return static_cast<int16_t>((b[0] << 8) | b[1]);
}

int32_t DataInputStream::readInt() {
  unsigned char b[4] = {};
  readRaw(b, 4);
  // The bytes are widened to unsigned before the shift, so a first byte of 80 or more does not
  // shift into the sign of an int.
  return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                              (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

int64_t DataInputStream::readLong() {
  unsigned char b[8] = {};
  readRaw(b, 8);
  uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return static_cast<int64_t>(v);
}

float DataInputStream::readFloat() {
  int32_t bits = readInt();
  float f;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void DataInputStream::readFully(const array<signed char>& b, int32_t off, int32_t len) {
  // off and len are not checked against the array, so the caller must keep off + len within b.
  if (len > 0) readRaw(reinterpret_cast<unsigned char*>(b.getData()) + off, len);
}

void DataInputStream::readFully(const array<unsigned char>& b, int32_t off, int32_t len) {
  if (len > 0) readRaw(b.getData() + off, len);
}

String* DataInputStream::readUTF() {
  int32_t n = readUnsignedShort();
  if (n == 0) return new String("");
  array<signed char> bytes(n);
  readFully(bytes);
  // The length prefix counts bytes. Decoding is strict, so invalid bytes give a String without
  // text, whereas a zero length above gives one with an empty text.
  return new String(bytes, "UTF-8");
}

// --- DataOutputStream ---

bool DataOutputStream::close() {
  if (!out_) return false;
  bool result = out_->close();
  // Forgetting the target makes a second close return false without reaching the stream again.
  out_ = nullptr;
  return result;
}

void DataOutputStream::writeShort(int32_t v) {
  unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  write(b, 2);
}

void DataOutputStream::writeInt(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                        static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  write(b, 4);
}

void DataOutputStream::writeLong(int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  unsigned char b[8];
  // Takes the top byte first: i = 0 shifts by 56, i = 7 by 0.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (56 - 8 * i));
  write(b, 8);
}

void DataOutputStream::writeFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Sends the four bytes singly, highest first, which is the order readFloat expects through
  // readInt.
  for (int shift = 24; shift >= 0; shift -= 8) write(static_cast<int32_t>((bits >> shift) & 0xFF));
}

void DataOutputStream::writeUTF(String* s) {
  ReferenceCountedPointer<String> hold(s);
  if (!s) {
    writeShort(0);
    return;
  }
  array<signed char> bytes = s->getBytes("UTF-8");
  // getBytes returns at most 512 bytes, so the length fits the two-byte prefix. The prefix must be
  // taken from the encoded bytes, not from the units of s, as the two differ outside ASCII.
  writeShort(bytes.length);
  if (bytes.length > 0) write(reinterpret_cast<const unsigned char*>(bytes.getData()), bytes.length);
}

}  // namespace midp
