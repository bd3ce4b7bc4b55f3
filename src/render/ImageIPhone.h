#pragma once
// Native images: the platform's 2D image, its GL texture and the deferred deletion of GL
// textures.
//
// An ImageIPhone keeps its pixels in a bitmap of 4 bytes per pixel (R, G, B, A, colour
// premultiplied by alpha, rows without gaps) that a BitmapContext draws into. Storage row
// 0 is the image's bottom row, so drawing through the context with y growing upward in
// its own space places image coordinates with y growing downward from the top row, and
// the rows go to GL in storage order, which is GL's bottom-to-top texture order.
//
// Textures are not deleted where their owner dies (an image may die on a loading thread,
// or in the middle of a draw) but queued, and the queue is flushed where the GL context is
// current: once per frame before the screen paints, and whenever a 3D renderer binds its
// target.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Image.h"
#include "runtime/array.h"

class GLES;

namespace host::cg {
class BitmapContext;
class Image;
}  // namespace host::cg

namespace midp {

class Graphics;
class InputStream;
class String;

// An image's pixels with the context drawing into them and the picture made from them.
// Shared by the image and the Graphics drawing into it, so either may go first.
struct NativeBitmap {
  std::vector<uint8_t> pixels;
  std::unique_ptr<host::cg::BitmapContext> context;
  // Made on demand from the pixels; dropped whenever they change.
  std::shared_ptr<host::cg::Image> cachedImage;
  ~NativeBitmap();
};

class ImageIPhone;

// One GL texture that several images draw from, each from its own rectangle (the glyph
// atlas's cells): drawing one image after another from the same page changes no GL
// state. The texture is made at the first upload of an image placed in it, and queued for
// deletion when the page goes (each placed image holds it).
class TexturePage {
 public:
  TexturePage(int32_t width, int32_t height) : width_(width), height_(height) {}
  ~TexturePage();
  TexturePage(const TexturePage&) = delete;
  TexturePage& operator=(const TexturePage&) = delete;

  uint32_t getTextureName() const { return name_; }
  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }
  // Gives the page a new height. A texture already made gets storage of the new size, and
  // every placed image that was uploaded goes up again. Needs the GL context.
  void resize(int32_t height);

 private:
  friend class ImageIPhone;
  uint32_t name_ = 0;
  int32_t width_;
  int32_t height_;
  std::vector<ImageIPhone*> images_;  // not held: each image leaves as it dies
};

class ImageIPhone : public Image {
 public:
  // A mutable image of the size, every pixel transparent black; a size that is not
  // positive or above the platform's image limits gives a 0 by 0 image.
  ImageIPhone(int32_t width, int32_t height);
  // Immutable, decoded from PNG data read from the stream (read, skip and reset); data
  // that does not decode (or a null stream) gives a 0 by 0 image. The stream is referenced
  // while it is read.
  explicit ImageIPhone(InputStream* png);
  // Immutable, the named image (Documents first, then the bundle's res folder); 0 by 0
  // when there is none.
  explicit ImageIPhone(String* name);
  // Immutable, decoded from PNG bytes.
  explicit ImageIPhone(const array<signed char>& bytes);
  // Immutable, a copy of a platform picture.
  explicit ImageIPhone(const host::cg::Image& picture);
  ~ImageIPhone() override;

  // Both write A << 24 | R << 16 | G << 8 | B of the stored (premultiplied) pixels, rows
  // in storage order (bottom row first): storage row r, column c goes to
  // offset + (c - x) + (r - y) * scanLength. Pixels outside the image are not written; the
  // array form also skips indices outside the array.
  void getRGB(const array<int32_t>& rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t w,
              int32_t h) override;
  void getRGBRaw(int32_t* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t w,
                 int32_t h) override;

  // The drawing context over the pixels; null for a 0 by 0 image.
  host::cg::BitmapContext* getContext() const { return bitmap_ ? bitmap_->context.get() : nullptr; }
  // The stored bytes (width * height * 4, storage order); null for a 0 by 0 image.
  uint8_t* getPixels() { return bitmap_ ? bitmap_->pixels.data() : nullptr; }
  // The shared bitmap (a Graphics keeps it); null for a 0 by 0 image.
  const std::shared_ptr<NativeBitmap>& getBitmap() const { return bitmap_; }
  // The pixels as a platform picture, made on demand and kept until invalidate. Its top
  // row is storage row 0.
  std::shared_ptr<host::cg::Image> getCGImage();
  // After the pixels changed: drops the picture and marks the texture for upload.
  void invalidate();
  // Drops the picture only (the pixels changed and the caller keeps the texture itself).
  void dropCachedImage() {
    if (bitmap_) bitmap_->cachedImage.reset();
  }
  bool isDirty() const { return dirty_; }

  // Uploads the whole image when dirty, then binds the texture to GL_TEXTURE_2D through
  // the GL device (textureDevice()). Needs the GL context.
  void bindTexture();
  // Uploads the rectangle (image coordinates, y down from the top row) into the texture,
  // making and allocating the texture first when there is none. Needs the GL context.
  void uploadTexture(int32_t x, int32_t y, int32_t w, int32_t h);
  uint32_t getTextureName() const { return page_ ? page_->name_ : textureName_; }
  // Image pixel (px, py), py down from the top, maps to texture coordinates
  // s = (px - texBaseX) / texWidth, t = (py - texBaseY) / texHeightNeg.
  int32_t getTexBaseX() const { return page_ ? -pageX_ : texBaseX_; }
  int32_t getTexBaseY() const { return page_ ? pageY_ + getHeight() : texBaseY_; }
  int32_t getTexWidth() const { return page_ ? page_->width_ : texWidth_; }
  int32_t getTexHeightNeg() const { return page_ ? -page_->height_ : texHeightNeg_; }

  // Makes the image draw from the page's texture, its storage row 0 at texel (x, y), in
  // place of a texture of its own (dropped if it had one); it uploads there at its next
  // bind. The rectangle must lie inside the page and belong to this image alone.
  void placeInPage(const std::shared_ptr<TexturePage>& page, int32_t x, int32_t y);
  TexturePage* getPage() const { return page_.get(); }

  // The texture side for an image side: the smallest power of two from 1 to 2048 that
  // holds it, or the side itself above 2048.
  static int32_t textureSize(int32_t side);

  // Installs the Image factories (createImage forms and getGraphics).
  static void installPlatform();

 private:
  void createBitmap(int32_t width, int32_t height);
  void copyPicture(const host::cg::Image* picture);

  std::shared_ptr<NativeBitmap> bitmap_;
  uint32_t textureName_ = 0;
  int32_t texBaseX_ = 0;
  int32_t texBaseY_ = 0;
  int32_t texWidth_ = 0;
  int32_t texHeightNeg_ = 0;
  bool dirty_ = true;
  std::shared_ptr<TexturePage> page_;
  int32_t pageX_ = 0;
  int32_t pageY_ = 0;
};

// The GL device through which textures are uploaded, bound and deleted; the GL view
// registers it when it creates its context.
void registerTextureDeleteDevice(GLES* device);
GLES* textureDevice();
// Queues a texture name for deletion; safe from any thread. The queue holds 128 names; a
// name that finds it full is dropped with a log line (the texture leaks rather than
// anything being overrun).
void QueueTextureDelete(uint32_t name);
// Deletes every queued name through the registered device (names queued without a device
// are dropped) and empties the queue. On the GL thread.
void FlushTextureDeletes();
// Names waiting in the queue.
int32_t PendingTextureDeletes();

}  // namespace midp
