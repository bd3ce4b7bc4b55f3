#pragma once
// Texture pixels with their mipmap chain (Image2D) and their binding to a texture unit
// (Texture2D).
#include <cstdint>
#include <memory>
#include <vector>

#include "m3g/Transformable.h"

namespace midp {

class Image;

// What a renderer remembers of an image's GL texture. Created zeroed with the image; the
// release hook, when set, is called with the record when the image goes.
struct TextureRecord {
  uint32_t name = 0;
  int32_t magFilter = 0;
  int32_t minFilter = 0;
  int32_t wrapS = 0;
  int32_t wrapT = 0;
  uint8_t reupload = 0;
  void (*releaseHook)(TextureRecord* record) = nullptr;
};

class Image2D : public Object3D {
 public:
  // Pixel format codes (the low 8 bits of a format value).
  enum : int32_t {
    ALPHA = 96,
    LUMINANCE = 97,
    LUMINANCE_ALPHA = 98,
    RGB = 99,
    RGBA = 100,
    RGB565 = 101,
    RGBA5551 = 102,
    RGBA4444 = 103,
    ATC_RGB = 120,
    ATC_RGBA = 121,
    PVRTC_RGB_2 = 122,
    PVRTC_RGBA_2 = 123,
    PVRTC_RGB_4 = 124,
    PVRTC_RGBA_4 = 125,
  };
  // Format flag: one level, no mipmap chain.
  static constexpr int32_t NO_MIPMAPS = 0x8000;
  // Bytes in front of the levels of compressed person textures.
  static constexpr int32_t kDataHeaderBytes = 52;

  Image2D();
  // Levels allocated, then filled from data after its 52-byte header.
  Image2D(int32_t format, int32_t width, int32_t height, const array<signed char>& data);
  // Size and pixels from a 2D image (formats 99, 100 and 101 take pixels).
  Image2D(int32_t format, Image* image);
  ~Image2D() override;
  // "javax.microedition.m3g.Image2D".
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getType() override { return TYPE_IMAGE2D; }

  static Image2D* cast(Object3D* obj);

  void allocateLevels(int32_t format, int32_t width, int32_t height);
  // Fills every level from the source (layout by format) and clears the mutable flag.
  void setPixels(const uint8_t* data);
  // The same with the source's size known: a source too short for the format's layout
  // is refused (nothing set, the image stays mutable). Returns whether it was taken.
  bool setPixels(const uint8_t* data, int64_t available);
  // One palette index byte per level-0 pixel (formats 99 and 100).
  void setPalettized(const array<signed char>& palette, const uint8_t* indices);
  void releasePixels();

  int32_t getFormat() const { return format_; }
  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }
  bool isMutable() const { return mutable_; }
  int32_t getLevelCount() const { return levelCount_; }
  int32_t getLevelsHeld() const { return static_cast<int32_t>(levels_.size()); }
  int32_t getLevelWidth(int32_t level) const;
  int32_t getLevelHeight(int32_t level) const;
  // Size and data of a held level; a level beyond the last held one gives the last. With
  // no level held (never allocated, or released) the size is 0 and the data null.
  int32_t getLevelSize(int32_t level) const;
  uint8_t* getLevelData(int32_t level) const;
  TextureRecord* getTextureRecord() const { return textureRecord_.get(); }

 private:
  int32_t heldIndex(int32_t level) const;
  // Source bytes the layout of the format reads, -1 when the format takes no source.
  int64_t sourceBytesNeeded() const;
  // Averages every level from a level-0 RGB or RGBA source.
  void fillAveraged(const uint8_t* src, int32_t channels, bool pack565);

  std::unique_ptr<TextureRecord> textureRecord_;
  int32_t format_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool mutable_ = true;
  int32_t bitsPerPixel_ = 0;
  int32_t levelCount_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> levels_;
};

class Texture2D : public Transformable {
 public:
  enum : int32_t { FILTER_BASE_LEVEL = 208, FILTER_LINEAR = 209, FILTER_NEAREST = 210 };
  enum : int32_t {
    FUNC_ADD = 224,
    FUNC_BLEND = 225,
    FUNC_DECAL = 226,
    FUNC_MODULATE = 227,
    FUNC_REPLACE = 228
  };
  enum : int32_t { WRAP_CLAMP = 240, WRAP_REPEAT = 241 };

  Texture2D() = default;
  explicit Texture2D(Image2D* image);
  ~Texture2D() override;
  // "javax.microedition.m3g.Texture2D".
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getType() override { return TYPE_TEXTURE2D; }

  void setImage(Image2D* image) { image_ = image; }
  Image2D* getImage() const { return image_; }
  void setBlendColor(int32_t rgb) { blendColor_ = rgb; }
  int32_t getBlendColor() const { return blendColor_; }
  void setBlending(int32_t func) { blending_ = func; }
  int32_t getBlending() const { return blending_; }
  void setFiltering(int32_t levelFilter, int32_t imageFilter) {
    levelFilter_ = levelFilter;
    imageFilter_ = imageFilter;
  }
  int32_t getLevelFilter() const { return levelFilter_; }
  int32_t getImageFilter() const { return imageFilter_; }
  void setWrapping(int32_t wrapS, int32_t wrapT) {
    wrapS_ = wrapS;
    wrapT_ = wrapT;
  }
  int32_t getWrappingS() const { return wrapS_; }
  int32_t getWrappingT() const { return wrapT_; }

 private:
  ReferenceCountedPointer<Image2D> image_;
  int32_t blendColor_ = -1;
  int32_t blending_ = FUNC_MODULATE;
  int32_t imageFilter_ = FILTER_NEAREST;
  int32_t levelFilter_ = FILTER_BASE_LEVEL;
  int32_t wrapS_ = WRAP_REPEAT;
  int32_t wrapT_ = WRAP_REPEAT;
};

}  // namespace midp
