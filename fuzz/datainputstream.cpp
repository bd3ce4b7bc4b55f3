// Arbitrary bytes through DataInputStream: every read operation, chosen by bytes of the
// same data, until the data ends. Strings that decode are written back and must read
// back equal.
#include "runtime/DataInputStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataOutputStream.h"
#include "runtime/String.h"

using namespace midp;

namespace {

// Writes the text with writeUTF into memory, reads it back with readUTF and aborts if the two
// strings differ. A string without text returns before anything is written.
void checkUtfRoundTrip(String* s) {
  if (!s->hasText()) return;
  array<signed char> bytes = s->getBytes("UTF-8");
  // The limit counts UTF-8 bytes, not characters: 511 bytes are still compared, while 512 would
  // come back shortened and fail the equality check.
  if (bytes.length >= 512) return;  // longer texts are cut on write by design
  ReferenceCountedPointer<ByteArrayOutputStream> mem(new ByteArrayOutputStream());
  {
    ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(mem.get()));
    out->writeUTF(s);
  }
  array<signed char> written = mem->toByteArray();
  ReferenceCountedPointer<DataInputStream> in(new DataInputStream(new ByteArrayInputStream(written)));
  ReferenceCountedPointer<String> back(in->readUTF());
  if (!back->equals(s)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 1 MiB cap also keeps the cast of size to int32_t below in range.
  if (size > 1 << 20) return 0;
  ReferenceCountedPointer<String> keep;  // holds the String argument across the round trip
  ReferenceCountedPointer<DataInputStream> in(
      new DataInputStream(new ByteArrayInputStream(data, static_cast<int32_t>(size))));
  // Seek and reset can move the position back, so the end of the data may never come; the step
  // limit guarantees that the loop stops.
  for (int steps = 0; steps < 4096 && !in->isEOF(); ++steps) {
    int32_t op = in->readUnsignedByte();
    if (in->isEOF()) break;
    switch (op % 16) {
      case 0:
        in->readByte();
        break;
      case 1:
        in->readBoolean();
        break;
      case 2:
        in->readShort();
        break;
      case 3:
        in->readUnsignedShort();
        break;
      case 4:
        in->readInt();
        break;
      case 5:
        in->readLong();
        break;
      case 6:
        in->readFloat();
        break;
      case 7: {
        // Even a string cut off by the end of the data must come back as an object, never as null.
        keep = in->readUTF();
        if (!keep) std::abort();
        checkUtfRoundTrip(keep.get());
        break;
      }
      case 8: {
        array<signed char> b(in->readUnsignedByte());
        in->readFully(b);
        break;
      }
      case 9: {
        array<unsigned char> b(in->readUnsignedByte() % 17);
        in->readFully(b, 0, b.length);
        break;
      }
      case 10: {
        unsigned char raw[64];
        // The length is 0 to 63, so it fits raw; a length byte of 200 asks for 200 % 64 = 8 bytes.
        in->readRaw(raw, in->readUnsignedByte() % 64);
        break;
      }
      case 11: {
        unsigned char raw[32];
        int32_t n = in->read(raw, in->readUnsignedByte() % 32);
        if (n > 32) std::abort();
        break;
      }
      case 12:
        in->skip(in->readUnsignedByte());
        break;
      case 13: {
        // Separate statements fix the order, offset byte first and then whence; as call arguments
        // their order would be unspecified. The offset is signed, so seeks also go backwards.
        int32_t offset = in->readByte();
        int32_t whence = in->readUnsignedByte() % 4;
        in->seek(offset, whence);
        break;
      }
      case 14:
        in->mark(0);
        break;
      case 15:
        // The operations come in any order, so this can run with no mark set before it; the
        // position must still lie between 0 and the length.
        in->reset();
        if (in->available() < 0 || in->tell() < 0 || in->tell() > in->length()) std::abort();
        break;
    }
  }
  return 0;
}
