/*
 * Encodes a picture as JPEG by feeding its rows through libjpeg into a growing memory buffer and,
 * separately, reads the size that PNG or JPEG bytes declare. A library error leaves by a long jump
 * back into encodeJpeg, so the encoder's working state lives on the heap. The size reader does
 * without the library: it checks fixed PNG offsets or walks the JPEG segments.
 */
#include "host/graphics2d/JpegEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
// The library's header needs the C standard types declared first.
#include <jpeglib.h>

#include "host/foundation/Log.h"

namespace host::cg {
namespace {

struct EncoderErrors {
  jpeg_error_mgr base;  // first: the library hands back a pointer to it
  std::jmp_buf fail;
  char message[JMSG_LENGTH_MAX] = {};
};

// The library's default handler ends the process. This one keeps the message and jumps to the
// setjmp in encodeJpeg, so that must be armed before the first library call.
[[noreturn]] void encoderErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<EncoderErrors*>(info->err);
  errors->base.format_message(info, errors->message);
  std::longjmp(errors->fail, 1);
}

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
int bigEndian16(const uint8_t* p) { return p[0] << 8 | p[1]; }

}  // namespace

std::optional<std::string> encodeJpeg(const Image& image, double quality) {
  if (image.width() > kMaxJpegEncodeSide || image.height() > kMaxJpegEncodeSide) {
    ZLOG_WARN("jpeg: %dx%d is too large to encode", image.width(), image.height());
    return std::nullopt;
  }
  // Locals changed between setjmp and longjmp have no defined value after the jump; members of a
  // heap object keep theirs.
  struct State {
    jpeg_compress_struct info;
    EncoderErrors errors;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
  };
  const auto state = std::make_unique<State>();
  State& s = *state;
  s.info.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = encoderErrorExit;
  if (setjmp(s.errors.fail)) {
    ZLOG_WARN("jpeg: encoding failed: %s", s.errors.message);
    jpeg_destroy_compress(&s.info);
    std::free(s.out);
    return std::nullopt;
  }
  jpeg_create_compress(&s.info);
  // Given a null buffer the library allocates its own. The pointer and size are final only after
  // jpeg_finish_compress, hence the copy below it.
  jpeg_mem_dest(&s.info, &s.out, &s.outSize);
  s.info.image_width = JDIMENSION(image.width());
  s.info.image_height = JDIMENSION(image.height());
  // Native ARGB words are B, G, R, A bytes on the little-endian machines this runs on.
  s.info.input_components = 4;
  s.info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&s.info);
  // 0.8 gives int(80.5) = 80; 0 gives 0, raised to 1.
  const int q = std::clamp(int(quality * 100.0 + 0.5), 1, 100);
  jpeg_set_quality(&s.info, q, TRUE);
  jpeg_start_compress(&s.info, TRUE);
  while (s.info.next_scanline < s.info.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(image.row(int(s.info.next_scanline))));
    jpeg_write_scanlines(&s.info, &row, 1);
  }
  jpeg_finish_compress(&s.info);
  std::string bytes(reinterpret_cast<const char*>(s.out), s.outSize);
  jpeg_destroy_compress(&s.info);
  std::free(s.out);
  return bytes;
}

std::optional<PictureSize> encodedPictureSize(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return std::nullopt;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 24 bytes reach the end of the height: signature 8, chunk length 4, type 4, width 4, height 4.
  if (size >= 24 && std::equal(kPng, kPng + 8, p) && std::equal(p + 12, p + 16, "IHDR")) {
    const uint32_t w = bigEndian32(p + 16), h = bigEndian32(p + 20);
    // Such a side would turn negative as an int; the largest int still reads as too large.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return PictureSize{0x7FFFFFFF, 0x7FFFFFFF};
    return PictureSize{int(w), int(h)};
  }
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return std::nullopt;
  // Walk the marker segments to the first start-of-frame.
  size_t pos = 2;
  while (pos + 4 <= size) {
    if (p[pos] != 0xFF) return std::nullopt;
    const uint8_t marker = p[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    // The length counts its own two bytes, so 2 is the least. A segment at 2 with length 16 puts
    // the next marker at 20.
    const int length = bigEndian16(p + pos + 2);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (pos + 9 > size) return std::nullopt;
      return PictureSize{bigEndian16(p + pos + 7), bigEndian16(p + pos + 5)};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // data before any frame
    pos += 2 + size_t(length);
  }
  return std::nullopt;
}

}  // namespace host::cg
