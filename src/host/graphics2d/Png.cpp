/*
 * Turns PNG bytes into a premultiplied Image, and finds and loads pictures by name. Memory and
 * files both reach libpng as a ByteSource, through one read callback. Decoding first fills a plain
 * RGBA buffer held by a job struct; only when libpng has succeeded are the rows premultiplied and
 * copied into the Image. Any libpng error jumps back into pngDecodeRun, and decodePng then frees
 * whatever the job had gathered.
 */
#include "host/graphics2d/Png.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/PixelFormat.h"

namespace host::cg {

long MemoryByteSource::read(uint8_t* buffer, size_t count) {
  // Tested before the copy, so empty data answers -1 and its pointer is not touched.
  if (pos_ >= size_) return -1;
  const size_t n = count < size_ - pos_ ? count : size_ - pos_;
  std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}

long MemoryByteSource::skip(long count) {
  if (count <= 0) return 0;
  // Clamped to what is left, so pos_ never passes size_, and the subtraction cannot wrap.
  const size_t n = static_cast<size_t>(count) < size_ - pos_ ? static_cast<size_t>(count) : size_ - pos_;
  pos_ += n;
  return static_cast<long>(n);
}

bool MemoryByteSource::reset() {
  pos_ = 0;
  return true;
}

namespace {

// Everything the decoder touches after setjmp lives here, outside the jumping frame.
struct PngDecodeJob {
  ByteSource* source = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;   // width * height * 4, RGBA straight alpha
  png_bytep* rows = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  char error[160] = {};
};

// libpng requires that an error handler does not return. The message is copied into the job first,
// as decodePng logs it after the jump.
void pngJobError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngDecodeJob*>(png_get_error_ptr(png));
  if (job) std::snprintf(job->error, sizeof job->error, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

void pngJobWarning(png_structp, png_const_charp message) {
  ZLOG_DEBUG("png: %s", message ? message : "");
}

void pngJobRead(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngDecodeJob*>(png_get_io_ptr(png));
  size_t got = 0;
  while (got < count) {
    const long n = job->source->read(out + got, count - got);
    // A source may deliver fewer bytes than asked, so the loop goes on until count is met. A count
    // above the request is treated as an error too, since got would otherwise run past count and
    // the next request would wrap.
    if (n <= 0 || static_cast<size_t>(n) > count - got) png_error(png, "unexpected end of data");
    got += static_cast<size_t>(n);
  }
}

// Runs the libpng calls; false after any libpng error. Only plain data lives in this
// frame, so the long jump skips no destructor.
bool pngDecodeRun(PngDecodeJob* job) {
  // Must come before the other libpng calls here: each of them may jump to this point.
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_user_limits(job->png, Image::kMaxSide, Image::kMaxSide);
  png_set_chunk_malloc_max(job->png, 8u << 20);
  png_set_read_fn(job->png, job, pngJobRead);
  png_read_info(job->png, job->info);
  png_uint_32 w = 0, h = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(job->png, job->info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  // The sides are checked again together with the area, which is computed in 64 bits because two
  // permitted sides multiplied might not fit in 32.
  if (w == 0 || h == 0 || w > static_cast<png_uint_32>(Image::kMaxSide) ||
      h > static_cast<png_uint_32>(Image::kMaxSide) || int64_t{w} * h > Image::kMaxPixels)
    png_error(job->png, "image too large");
  // From here every layout is brought to four 8-bit channels: palettes become RGB, small grey
  // samples grow to 8 bits and a transparency chunk becomes alpha.
  png_set_expand(job->png);
  png_set_strip_16(job->png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(job->png);
  png_set_add_alpha(job->png, 0xFF, PNG_FILLER_AFTER);  // no-op when alpha is present
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  // The buffer below is sized for four bytes a pixel, so any other row length would make libpng
  // write outside its row.
  if (png_get_rowbytes(job->png, job->info) != static_cast<size_t>(w) * 4)
    png_error(job->png, "unexpected row layout");
  job->width = w;
  job->height = h;
  // Stored in the job at once, so that decodePng can free them even when a later call jumps out.
  job->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!job->pixels || !job->rows) png_error(job->png, "out of memory");
  // Rows point into one block. png_read_image needs them all together, because an interlaced
  // picture is filled in several passes.
  for (png_uint_32 y = 0; y < h; ++y) job->rows[y] = job->pixels + static_cast<size_t>(y) * w * 4;
  png_read_image(job->png, job->rows);
  return true;
}

}  // namespace

std::shared_ptr<Image> decodePng(ByteSource& source) {
  PngDecodeJob job;
  job.source = &source;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngJobError, pngJobWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  std::shared_ptr<Image> image;
  if (job.png && job.info && pngDecodeRun(&job)) {
    image = Image::create(static_cast<int>(job.width), static_cast<int>(job.height));
    if (image) {
      for (uint32_t y = 0; y < job.height; ++y) {
        uint8_t* src = job.rows[y];
        for (uint32_t x = 0; x < job.width; ++x) {
          // Done in place in the job's own buffer. A component of 200 at alpha 128 becomes (25600
          // + 127) / 255 = 100.
          uint8_t* p = src + 4 * x;
          p[0] = premultiply(p[0], p[3]);
          p[1] = premultiply(p[1], p[3]);
          p[2] = premultiply(p[2], p[3]);
        }
        rgbaToArgb(src, image->row(static_cast<int>(y)), static_cast<int>(job.width));
      }
      image->markDirty();
    }
  } else {
    ZLOG_WARN("PNG not decoded: %s", job.error[0] ? job.error : "cannot set up decoder");
  }
  // Reached on success and failure alike; the pointers may still be null here, which free accepts.
  if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  std::free(job.rows);
  std::free(job.pixels);
  return image;
}

std::shared_ptr<Image> decodePng(const void* data, size_t size) {
  MemoryByteSource source(data, size);
  return decodePng(source);
}

namespace {

// Owns the open file and closes it when destroyed, so loadPngFile needs no close on any path.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* f) : f_(f) {}
  ~FileByteSource() override { std::fclose(f_); }
  long read(uint8_t* buffer, size_t count) override {
    const size_t n = std::fread(buffer, 1, count, f_);
    // fread gives 0 both at the end and on an error; either becomes -1.
    return n == 0 ? -1 : static_cast<long>(n);
  }
  long skip(long count) override {
    if (count <= 0) return 0;
    const long before = std::ftell(f_);
    if (std::fseek(f_, count, SEEK_CUR) != 0) return 0;
    return std::ftell(f_) - before;
  }
  bool reset() override { return std::fseek(f_, 0, SEEK_SET) == 0; }

 private:
  std::FILE* f_;
};

// Directories are turned down here, so a folder that has the picture's name is passed over.
bool pngIsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::shared_ptr<Image> loadPngFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ZLOG_WARN("cannot open image %s", path.c_str());
    return nullptr;
  }
  FileByteSource source(f);
  return decodePng(source);
}

std::optional<std::string> namedImagePath(const std::string& name) {
  if (name.empty() || name[0] == '/') return std::nullopt;
  size_t start = 0;
  // Looks at each component between slashes: "a/../b" is refused at its second one, while "a/..b"
  // passes because the whole component must be "..".
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
    start = end + 1;
  }
  const size_t slash = name.rfind('/');
  // Only a dot after the last slash counts, so "v1.2/icon" has no extension and is also tried as
  // "v1.2/icon.png".
  const bool hasExtension = name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  for (const std::string& dir : {documentsDirectory(), resDirectory()}) {
    std::string path = joinPath(dir, name);
    if (pngIsRegularFile(path)) return path;
    // Both spellings are tried in one directory before the next, so "icon.png" in Documents wins
    // over a plain "icon" in res.
    if (!hasExtension && pngIsRegularFile(path + ".png")) return path + ".png";
  }
  return std::nullopt;
}

std::shared_ptr<Image> loadNamedImage(const std::string& name) {
  std::optional<std::string> path = namedImagePath(name);
  if (!path) return nullptr;
  return loadImageFile(*path);  // a named picture may be a JPEG
}

}  // namespace host::cg
