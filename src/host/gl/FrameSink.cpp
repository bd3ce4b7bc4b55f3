/*
 * Keeps the newest presented frame and makes from it the picture that others see, with the image
 * turning and PNG reading and writing around it. A frame passes through three images: it arrives
 * in read_, takeRead swaps it into pending_ together with the row order and turn it still needs,
 * and lastFrame makes last_ from it when a listener or caller wants it. Swapping instead of
 * copying lets the pixel buffers be reused.
 */
#include "host/gl/FrameSink.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/foundation/Log.h"

namespace host::gl {

uint32_t FrameImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  // The buffer may be shorter than width and height claim, so the index is checked as well.
  if (at + 3 >= rgba.size()) return 0;
  return (uint32_t(rgba[at]) << 24) | (uint32_t(rgba[at + 1]) << 16) | (uint32_t(rgba[at + 2]) << 8) |
         uint32_t(rgba[at + 3]);
}

FrameImage turnedImage(const FrameImage& image, int quarterTurns) {
  FrameImage out;
  turnImageInto(image, quarterTurns, out);
  return out;
}

void turnImageInto(const FrameImage& image, int quarterTurns, FrameImage& out) {
  // Brings negative turns into 0-3: -1 gives -1 + 4 = 3, one turn back being three forward.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  // A buffer too short for its size is passed on unchanged, since the loop below would read past
  // its end.
  if (turns == 0 || image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    out = image;
    return;
  }
  const int W = image.width, H = image.height;
  out.width = turns == 2 ? W : H;
  out.height = turns == 2 ? H : W;
  out.rgba.resize(static_cast<size_t>(W) * H * 4);
  const uint8_t* src = image.rgba.data();
  uint8_t* dst = out.rgba.data();
  // Walks the source row by row (the cache-friendly side) and scatters into the target.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      int tx = x, ty = y;
      // With W = 2 and H = 3 the target is 3 x 2, and the source's top-left pixel (0, 0) lands at
      // (2, 0), the top right.
      if (turns == 1) tx = H - 1 - y, ty = x;
      if (turns == 2) tx = W - 1 - x, ty = H - 1 - y;
      if (turns == 3) tx = y, ty = W - 1 - x;
      std::memcpy(dst + (static_cast<size_t>(ty) * out.width + tx) * 4, src + (static_cast<size_t>(y) * W + x) * 4, 4);
    }
  }
}

// Inverse of the mapping in turnImageInto, but without its "- 1", because these are continuous
// coordinates and not pixel indexes. For a 320 x 480 picture turned once, the turned corner (480,
// 0) comes back as (0, 0).
void unturnPoint(int quarterTurns, double width, double height, double& x, double& y) {
  // Copies are needed because x is overwritten before y is computed from it.
  const double sx = x, sy = y;
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
      x = sy, y = height - sx;
      break;
    case 2:
      x = width - sx, y = height - sy;
      break;
    case 3:
      x = width - sy, y = sx;
      break;
    default:
      break;
  }
}

namespace {

bool pngWriteFile(const FrameImage& image, FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The row pointers refer straight into the image, so no pixels are copied; the cast only
  // satisfies libpng's non-const type.
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.rgba.data() + static_cast<size_t>(y) * image.width * 4);
  // libpng reports errors by longjmp; nothing with a destructor is created below this.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const FrameImage& image, const std::string& path) {
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    ZLOG_ERROR("gl: no frame to write to %s", path.c_str());
    return false;
  }
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    ZLOG_ERROR("gl: cannot write %s", temporary.c_str());
    return false;
  }
  const bool written = pngWriteFile(image, file);
  // Closed even after a failed write, and its result counts: buffered bytes may reach the disk
  // only here.
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temporary, ec);
    ZLOG_ERROR("gl: writing PNG %s failed", path.c_str());
    return false;
  }
  // The old file at path stays untouched until the new one is complete.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    ZLOG_ERROR("gl: cannot rename PNG into %s", path.c_str());
    return false;
  }
  return true;
}

bool readPng(const std::string& path, FrameImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from the format's channels.
  png.format = PNG_FORMAT_RGBA;
  FrameImage read;
  read.width = static_cast<int>(png.width);
  read.height = static_cast<int>(png.height);
  read.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, read.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  // Assigned only after a full read, so a failure leaves the caller's image as it was.
  image = std::move(read);
  return true;
}

bool FrameSink::writeLastFramePng(const std::string& path) const { return writePng(lastFrame(), path); }

namespace {

// Rows bottom first to top first, in place, and every alpha 0xFF.
void uprightOpaque(FrameImage& image) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  if (image.empty() || image.rgba.size() < rowBytes * image.height) return;
  uint8_t* rows = image.rgba.data();
  // The middle row of an odd height stays put: with 5 rows, 0 swaps with 4 and 1 with 3.
  for (int y = 0; y < image.height / 2; ++y)
    std::swap_ranges(rows + rowBytes * y, rows + rowBytes * (y + 1), rows + rowBytes * (image.height - 1 - y));
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 0xFF;
}

}  // namespace

// The first call after a delivery does the work and later ones return last_ at once. The reference
// is to the member itself, so its contents change when a later frame is made.
const FrameImage& FrameSink::lastFrame() const {
  if (framePending_) {
    framePending_ = false;
    // Comes before the turn, which expects the top row first.
    if (pendingLayerRows_) uprightOpaque(pending_);
    if (pendingTurns_)
      turnImageInto(pending_, pendingTurns_, last_);
    else
      std::swap(last_, pending_);  // both keep their storage for the next frames
  }
  return last_;
}

void FrameSink::deliverRead() { takeRead(false); }
void FrameSink::deliverLayerRead() { takeRead(true); }

// Without a listener nothing is done to the frame until it is asked for: a headless run
// keeps every frame but writes few.
void FrameSink::takeRead(bool layerRows) {
  // A frame still pending is dropped here unprocessed. Afterwards read_ holds an older image's
  // size and pixels, so whoever fills it next must set both.
  std::swap(pending_, read_);  // both keep their storage for the next frames
  pendingLayerRows_ = layerRows;
  // Saved with the frame, so a later setQuarterTurns affects only frames delivered after it.
  pendingTurns_ = turns_;
  framePending_ = true;
  if (listener_) listener_(lastFrame());
}

void FrameSink::deliverUndrawn() {
  // Otherwise the next lastFrame would bring back the frame delivered before this one.
  framePending_ = false;
  last_.width = last_.height = 0;  // empty; its storage is kept for the next frames
}

void FrameSink::deliver(FrameImage&& image) {
  read_ = std::move(image);
  takeRead(false);
}

}  // namespace host::gl
