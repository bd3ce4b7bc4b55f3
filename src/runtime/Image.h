#pragma once
// The runtime's 2D image: its size and whether it can be drawn into. Decoding, pixels and
// drawing belong to the platform image (with the graphics back-ends), which installs the
// factories behind the static creators and getGraphics.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class Graphics;
class InputStream;
class String;

class Image : public Object {
 public:
  explicit Image(bool isMutable) : mutable_(isMutable) {}
  ~Image() override = default;

  Class* getClass() override;

  // Copies the rectangle's pixels as 0xAARRGGBB; pixel (x + i, y + j) goes to
  // offset + j * scanLength + i.
  virtual void getRGB(const array<int32_t>& rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                      int32_t w, int32_t h) = 0;
  virtual void getRGBRaw(int32_t* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t w,
                         int32_t h) = 0;

  void setSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }
  bool isMutable() const { return mutable_; }

  // New images (count 0) from the platform image; null while no platform is installed.
  // Immutable, decoded from PNG data read from the stream.
  static Image* createImage(InputStream* png);
  // Mutable, every pixel transparent black.
  static Image* createImage(int32_t width, int32_t height);
  // Immutable, the bundle image of that name (0 by 0 when there is none).
  static Image* createImage(String* name);
  // A new Graphics (owned by the caller) drawing into this mutable image; null when the
  // image is immutable or no platform is installed.
  Graphics* getGraphics();

  struct Platform {
    Image* (*createImageFromData)(InputStream* png) = nullptr;
    Image* (*createBlankImage)(int32_t width, int32_t height) = nullptr;
    Image* (*createImageFromResource)(String* name) = nullptr;
    Graphics* (*getGraphicsNative)(Image* image) = nullptr;
  };
  // Installed by the platform image at start-up (and by tests).
  static void installPlatform(const Platform& platform);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool mutable_;
};

}  // namespace midp
