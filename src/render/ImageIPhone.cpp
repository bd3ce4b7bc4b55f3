/*
 * Keeps an image's pixels in memory as packed RGBA rows and copies them to an OpenGL texture when
 * the image is drawn. The constructors allocate or decode the pixels, invalidate() marks the
 * texture stale, and bindTexture() uploads a stale image before binding it. An image has either a
 * texture of its own or a place in a shared TexturePage, which uploads its images again after a
 * resize. Texture names are given up through one locked queue, so releasing an image makes no GL
 * call; uploads and FlushTextureDeletes() need the GL context current.
 */
#include "render/ImageIPhone.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/foundation/Log.h"
#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/PixelFormat.h"
#include "host/graphics2d/Png.h"
#include "render/GLES.h"
#include "render/GraphicsCG.h"
#include "runtime/InputStream.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

namespace {

constexpr int32_t kTextureDeleteCapacity = 128;
// Guards the queue, its count and the device pointer below.
std::mutex gTextureDeleteMutex;
uint32_t gTextureDeleteQueue[kTextureDeleteCapacity];
int32_t gTextureDeleteCount = 0;
GLES* gTextureDeleteDevice = nullptr;

// Small upload rectangles (glyphs) are staged here; GL thread only.
constexpr size_t kUploadStagingBytes = 131072;
uint8_t gUploadStaging[kUploadStagingBytes];

// Feeds a runtime input stream to the PNG decoder, holding a reference to it meanwhile.
class InputStreamByteSource : public host::cg::ByteSource {
 public:
  explicit InputStreamByteSource(InputStream* stream) : stream_(stream) {}
  long read(uint8_t* buffer, size_t count) override {
    if (!stream_) return -1;
    // The cap of 1 << 30 keeps a huge size_t count from turning negative in the cast to int32_t. A
    // short read is passed on as it is.
    const int32_t n = stream_->read(buffer, static_cast<int32_t>(std::min<size_t>(count, 1 << 30)));
    return n < 0 ? -1 : n;
  }
  long skip(long count) override { return stream_ ? static_cast<long>(stream_->skip(count)) : 0; }
  bool reset() override {
    if (!stream_) return false;
    stream_->reset();
    return true;
  }

 private:
  ReferenceCountedPointer<InputStream> stream_;
};

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass as small.
bool bitmapSizeValid(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= host::cg::Image::kMaxSide && height <= host::cg::Image::kMaxSide &&
         int64_t{width} * height <= host::cg::Image::kMaxPixels;
}

}  // namespace

// --- deferred texture deletion --------------------------------------------------------

void registerTextureDeleteDevice(GLES* device) {
  std::lock_guard<std::mutex> lock(gTextureDeleteMutex);
  // The pointer is not owned: the device must stay valid until another one, or null, is
  // registered.
  gTextureDeleteDevice = device;
}

GLES* textureDevice() {
  std::lock_guard<std::mutex> lock(gTextureDeleteMutex);
  return gTextureDeleteDevice;
}

// Can be called without a GL context, since the name is only stored. At most 128 names can wait
// between two flushes.
void QueueTextureDelete(uint32_t name) {
  std::lock_guard<std::mutex> lock(gTextureDeleteMutex);
  if (gTextureDeleteCount >= kTextureDeleteCapacity) {
    ZLOG_WARN("texture delete queue full: texture %u dropped", name);
    return;
  }
  gTextureDeleteQueue[gTextureDeleteCount++] = name;
}

void FlushTextureDeletes() {
  // Take the names under the lock and delete them outside it (GL calls may be slow, and
  // images may die on other threads meanwhile).
  uint32_t names[kTextureDeleteCapacity];
  int32_t n = 0;
  GLES* device = nullptr;
  {
    std::lock_guard<std::mutex> lock(gTextureDeleteMutex);
    n = gTextureDeleteCount;
    device = gTextureDeleteDevice;
    for (int32_t i = n - 1; i >= 0; --i) {
      // The copy reverses the order, so the newest name is deleted first: a queue of 5, 6, 7
      // becomes 7, 6, 5.
      names[n - 1 - i] = gTextureDeleteQueue[i];
      gTextureDeleteQueue[i] = 0;
    }
    gTextureDeleteCount = 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    const GLuint name = names[i];
    if (name != 0 && device) device->deleteTextures(1, &name);
  }
}

int32_t PendingTextureDeletes() {
  std::lock_guard<std::mutex> lock(gTextureDeleteMutex);
  return gTextureDeleteCount;
}

// The context draws into the memory of pixels, so it is released here, while that vector still
// exists; members are destroyed only after this body.
NativeBitmap::~NativeBitmap() {
  cachedImage.reset();
  context.reset();
}

// --- ImageIPhone ------------------------------------------------------------------------

ImageIPhone::ImageIPhone(int32_t width, int32_t height) : Image(true) { createBitmap(width, height); }

ImageIPhone::ImageIPhone(InputStream* png) : Image(false) {
  std::shared_ptr<host::cg::Image> picture;
  {
    // The inner scope ends the source, and with it the reference to the stream, before the pixels
    // are copied. A null stream or a failed decode leaves picture null, which gives a 0 x 0 image
    // without a bitmap.
    InputStreamByteSource source(png);
    if (png) picture = host::cg::decodePng(source);
  }
  copyPicture(picture.get());
}

ImageIPhone::ImageIPhone(String* name) : Image(false) {
  std::shared_ptr<host::cg::Image> picture;
  if (name && name->length() > 0) picture = host::cg::loadNamedImage(name->toUtf8());
  copyPicture(picture.get());
}

ImageIPhone::ImageIPhone(const array<signed char>& bytes) : Image(false) {
  std::shared_ptr<host::cg::Image> picture;
  if (bytes.getData() && bytes.length > 0)
    picture = host::cg::decodePng(bytes.getData(), static_cast<size_t>(bytes.length));
  copyPicture(picture.get());
}

ImageIPhone::ImageIPhone(const host::cg::Image& picture) : Image(false) { copyPicture(&picture); }

// Leaves the page's list before dropping the page, because the list holds plain pointers and
// resize() would otherwise upload from a dead image. If this was the last owner of the page, the
// page then queues its own texture.
ImageIPhone::~ImageIPhone() {
  bitmap_.reset();
  if (page_) {
    auto& images = page_->images_;
    images.erase(std::remove(images.begin(), images.end(), this), images.end());
    page_.reset();
  }
  if (textureName_ != 0) {
    QueueTextureDelete(textureName_);
    textureName_ = 0;
  }
}

// The old bitmap and size go first, so each failure below leaves a 0 x 0 image with no bitmap. The
// new bitmap is stored only once its context exists, hence a bitmap_ set here has a context.
void ImageIPhone::createBitmap(int32_t width, int32_t height) {
  bitmap_.reset();
  setSize(0, 0);
  if (!bitmapSizeValid(width, height)) return;
  auto bitmap = std::make_shared<NativeBitmap>();
  // Rows are packed, width * 4 bytes each, and the copying, reading and upload code relies on it.
  // The context keeps the address of this memory, so the vector must not be resized afterwards.
  bitmap->pixels.assign(static_cast<size_t>(width) * 4 * static_cast<size_t>(height), 0);
  bitmap->context = host::cg::BitmapContext::create(bitmap->pixels.data(), width, height, width * 4);
  if (!bitmap->context) return;
  bitmap_ = std::move(bitmap);
  setSize(width, height);
}

void ImageIPhone::copyPicture(const host::cg::Image* picture) {
  if (!picture) {
    setSize(0, 0);
    return;
  }
  createBitmap(picture->width(), picture->height());
  if (!bitmap_) return;
  // The picture's top row goes to the last storage row: the image stands upright in
  // image coordinates (y down from the top row), which are the bitmap's upside down.
  const int32_t w = getWidth(), h = getHeight();
  for (int32_t r = 0; r < h; ++r)
    host::cg::argbToRgba(picture->row(h - 1 - r), bitmap_->pixels.data() + static_cast<size_t>(r) * w * 4, w);
  invalidate();
}

void ImageIPhone::getRGB(const array<int32_t>& rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                         int32_t w, int32_t h) {
  int32_t* dest = static_cast<int32_t*>(rgb.getData());
  if (!dest || !bitmap_) return;
  const int32_t limit = rgb.length;
  for (int32_t r = std::max(y, 0); r < std::min(y + h, getHeight()); ++r) {
    for (int32_t c = std::max(x, 0); c < std::min(x + w, getWidth()); ++c) {
      // Position in the caller's array, in 64 bits so that large offsets cannot wrap. With offset
      // 10, scanLength 20, x = 5 and y = 3, the pixel at c = 7, r = 4 goes to 10 + 2 + 20 = 32.
      // Positions outside the array are skipped, and elements for pixels outside the image keep
      // their old value.
      const int64_t index = int64_t{offset} + (c - x) + int64_t{r - y} * scanLength;
      if (index < 0 || index >= limit) continue;
      const uint8_t* p = bitmap_->pixels.data() + (static_cast<size_t>(r) * getWidth() + c) * 4;
      // Bytes 11 22 33 44 (hex, in R, G, B, A order) become 0x44112233. They are only rearranged:
      // colour is not divided by alpha.
      dest[index] = static_cast<int32_t>(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  }
}

// As getRGB, but no array length is known here: the caller must provide room for every index that
// the offset and scanLength produce.
void ImageIPhone::getRGBRaw(int32_t* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t w,
                            int32_t h) {
  if (!rgb || !bitmap_) return;
  for (int32_t r = std::max(y, 0); r < std::min(y + h, getHeight()); ++r) {
    for (int32_t c = std::max(x, 0); c < std::min(x + w, getWidth()); ++c) {
      const uint8_t* p = bitmap_->pixels.data() + (static_cast<size_t>(r) * getWidth() + c) * 4;
      rgb[offset + (c - x) + (r - y) * scanLength] =
          static_cast<int32_t>(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  }
}

std::shared_ptr<host::cg::Image> ImageIPhone::getCGImage() {
  if (!bitmap_) return nullptr;
  // The picture is made once and shared until invalidate() drops it, so code that changes the
  // pixels must call invalidate() or later callers get the old picture.
  if (!bitmap_->cachedImage) bitmap_->cachedImage = bitmap_->context->makeImage();
  return bitmap_->cachedImage;
}

void ImageIPhone::invalidate() {
  dropCachedImage();
  dirty_ = true;
}

// Rounds up to a power of two: 100 gives 128, 128 stays 128, and 0 gives 1. Sides above 2048 are
// returned unchanged.
int32_t ImageIPhone::textureSize(int32_t side) {
  if (side > 2048) return side;
  int32_t size = 1;
  while (size < side) size <<= 1;
  return size;
}

// Callers should read the texture's name and size after this call, since the first upload is what
// creates an image's own texture. Without a device the image stays dirty and is uploaded at a
// later bind.
void ImageIPhone::bindTexture() {
  GLES* device = textureDevice();
  if (!device) return;
  if (dirty_) {
    uploadTexture(0, 0, getWidth(), getHeight());
    dirty_ = false;
  }
  device->bindTexture(GL_TEXTURE_2D, getTextureName());
}

void ImageIPhone::uploadTexture(int32_t x, int32_t y, int32_t w, int32_t h) {
  GLES* device = textureDevice();
  const int32_t width = getWidth(), height = getHeight();
  if (!device || !bitmap_ || width <= 0 || height <= 0) return;
  // Where storage row 0, column 0 lies in the texture.
  int32_t originX = 0, originY = 0;
  if (page_) {
    originX = pageX_;
    originY = pageY_;
    // The first image uploaded to a page creates the texture for the whole page, with undefined
    // contents; each image then fills just its own rectangle.
    if (page_->name_ == 0) {
      GLuint name = 0;
      device->genTextures(1, &name);
      page_->name_ = name;
      device->bindTexture(GL_TEXTURE_2D, name);
      device->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, page_->width_, page_->height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
    } else {
      device->bindTexture(GL_TEXTURE_2D, page_->name_);
    }
  } else {
    bool created = false;
    if (textureName_ == 0) {
      GLuint name = 0;
      device->genTextures(1, &name);
      textureName_ = name;
      created = true;
    }
    device->bindTexture(GL_TEXTURE_2D, textureName_);
    if (created) {
      const int32_t texW = textureSize(width), texH = textureSize(height);
      device->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texW, texH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      texBaseX_ = 0;
      // The image fills only the corner of a texture rounded up in size: 100 x 60 lies in 128 x
      // 64, with base row 60 and a stored height of -64. The negative height reverses the vertical
      // direction when GraphicsGLES2 scales texture coordinates by 1 / height.
      texBaseY_ = height;
      texWidth_ = texW;
      texHeightNeg_ = -texH;
    }
  }
  device->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A rectangle inside the image (clamped to it) small enough to stage goes up alone.
  const int32_t x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
  // The lower bound x0 keeps the width from going negative: x = -5, w = 10 gives columns 0 to 5,
  // and x = -5, w = 3 gives an empty range.
  const int32_t x1 = std::clamp(x + std::max(w, 0), x0, width), y1 = std::clamp(y + std::max(h, 0), y0, height);
  const int32_t rw = x1 - x0, rh = y1 - y0;
  // Both sides must be smaller than the image's, so a strip of full width sends the whole image.
  // The byte limit is strict: 256 x 128 pixels are exactly 131072 bytes and are not staged.
  if (rw < width && rh < height && size_t(rw) * rh * 4 < kUploadStagingBytes) {
    if (rw == 0 || rh == 0) return;
    // y runs opposite to the storage rows: with height 32, y0 = 4 and rh = 8 the rectangle is
    // storage rows 20 to 27.
    const int32_t firstRow = height - y0 - rh;
    // OpenGL ES 1.1 and 2.0 cannot skip the rest of a longer source row, so the rectangle's rows
    // are first packed together.
    for (int32_t i = 0; i < rh; ++i)
      std::memcpy(gUploadStaging + size_t(i) * rw * 4,
                  bitmap_->pixels.data() + (size_t(firstRow + i) * width + x0) * 4, size_t(rw) * 4);
    device->texSubImage2D(GL_TEXTURE_2D, 0, originX + x0, originY + firstRow, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE,
                          gUploadStaging);
  } else {
    device->texSubImage2D(GL_TEXTURE_2D, 0, originX, originY, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                          bitmap_->pixels.data());
  }
}

// Moves the image to a page, or with a null page back to a texture of its own. It leaves the old
// list before joining the new one, so placing it again in the same page makes no duplicate entry.
// The dirty mark brings the pixels to the new place at the next bind.
void ImageIPhone::placeInPage(const std::shared_ptr<TexturePage>& page, int32_t x, int32_t y) {
  if (textureName_ != 0) {
    QueueTextureDelete(textureName_);
    textureName_ = 0;
  }
  if (page_) {
    auto& images = page_->images_;
    images.erase(std::remove(images.begin(), images.end(), this), images.end());
  }
  page_ = page;
  pageX_ = x;
  pageY_ = y;
  if (page_) page_->images_.push_back(this);
  dirty_ = true;
}

// --- texture pages ----------------------------------------------------------------------

TexturePage::~TexturePage() {
  if (name_ != 0) QueueTextureDelete(name_);
}

void TexturePage::resize(int32_t height) {
  height_ = height;
  GLES* device = textureDevice();
  if (name_ == 0 || !device) return;
  device->bindTexture(GL_TEXTURE_2D, name_);
  device->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // texImage2D has discarded the old contents, so clean images are sent again at their unchanged
  // places. Dirty ones are left to their next bindTexture().
  for (ImageIPhone* image : images_)
    if (!image->isDirty()) image->uploadTexture(0, 0, image->getWidth(), image->getHeight());
}

// --- factories --------------------------------------------------------------------------

namespace {

Image* nativeImageFromData(InputStream* png) { return new ImageIPhone(png); }
Image* nativeBlankImage(int32_t width, int32_t height) { return new ImageIPhone(width, height); }
Image* nativeImageFromResource(String* name) { return new ImageIPhone(name); }
Graphics* nativeImageGraphics(Image* image) {
  auto* native = dynamic_cast<ImageIPhone*>(image);
  if (!native || !native->getContext()) return nullptr;
  // Marks the pixels changed before the drawing object is handed out, so the next bind uploads
  // them and a picture cached earlier is not reused.
  native->invalidate();
  return GraphicsCG::create(native);
}

}  // namespace

void ImageIPhone::installPlatform() {
  Image::Platform platform;
  platform.createImageFromData = nativeImageFromData;
  platform.createBlankImage = nativeBlankImage;
  platform.createImageFromResource = nativeImageFromResource;
  platform.getGraphicsNative = nativeImageGraphics;
  Image::installPlatform(platform);
}

}  // namespace midp
