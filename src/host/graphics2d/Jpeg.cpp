#include "host/graphics2d/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
// The library's header needs the C standard types declared first.
#include <jpeglib.h>

#include "host/foundation/Log.h"

namespace host::cg {
namespace {

struct JpegErrors {
  jpeg_error_mgr base;  // first: the library hands back a pointer to it
  std::jmp_buf fail;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->base.format_message(info, errors->message);
  std::longjmp(errors->fail, 1);
}

// Warnings mark damage the library would paper over (a cut-off file is filled with grey):
// the picture is refused at the first one. Going on would only decode what is thrown away,
// and a few bytes naming a large progressive picture keep the library busy for seconds.
void jpegEmitMessage(j_common_ptr info, int level) {
  if (level < 0) jpegErrorExit(info);
}

void jpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->is_decompressor && info->input_scan_number > kMaxJpegScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(errors->fail, 1);
  }
}

// Adobe's CMYK is stored inverted: 255 is no ink.
uint32_t jpegFromCmyk(const uint8_t* p, bool inverted) {
  const int c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
  const int y = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
  const uint32_t r = uint32_t(c * k / 255), g = uint32_t(m * k / 255), b = uint32_t(y * k / 255);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

bool looksLikeJpeg(const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::shared_ptr<Image> decodeJpeg(const void* data, size_t size) {
  if (!data || size < 4 || size > 0x7FFFFFFF || !looksLikeJpeg(data, size)) {
    ZLOG_WARN("jpeg: not JPEG data (%zu bytes)", size);
    return nullptr;
  }
  // Everything a library error may jump over lives in memory the jump does not touch,
  // reached through a pointer set before setjmp.
  struct State {
    std::shared_ptr<Image> image;
    std::vector<uint8_t> cmykRow;
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
  };
  const auto state = std::make_unique<State>();
  State& s = *state;
  jpeg_decompress_struct& info = s.info;
  info.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = jpegErrorExit;
  s.errors.base.emit_message = jpegEmitMessage;
  if (setjmp(s.errors.fail)) {
    ZLOG_WARN("jpeg: refused: %s", s.errors.message);
    jpeg_destroy_decompress(&s.info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  // A bound on the library's own memory (coefficient buffers of progressive pictures).
  info.mem->max_memory_to_use = 256L << 20;
  s.progress.progress_monitor = jpegProgress;
  info.progress = &s.progress;
  jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(Image::kMaxSide) ||
      info.image_height > unsigned(Image::kMaxSide) ||
      int64_t(info.image_width) * info.image_height > Image::kMaxPixels) {
    std::snprintf(s.errors.message, sizeof s.errors.message, "%ux%u is beyond the picture limits",
                  info.image_width, info.image_height);
    std::longjmp(s.errors.fail, 1);
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA bytes are native ARGB words here
  jpeg_start_decompress(&info);
  s.image = Image::create(int(info.output_width), int(info.output_height));
  if (!s.image) {
    std::snprintf(s.errors.message, sizeof s.errors.message, "no memory for the picture");
    std::longjmp(s.errors.fail, 1);
  }
  if (cmyk) s.cmykRow.resize(size_t(info.output_width) * 4);
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    JSAMPROW row = cmyk ? s.cmykRow.data() : reinterpret_cast<JSAMPROW>(s.image->row(y));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    if (cmyk) {
      uint32_t* out = s.image->row(y);
      for (unsigned x = 0; x < info.output_width; ++x)
        out[x] = jpegFromCmyk(&s.cmykRow[x * 4], info.saw_Adobe_marker);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  s.image->markDirty();
  return std::move(s.image);
}

}  // namespace host::cg
