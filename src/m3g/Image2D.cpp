/*
 * Builds and holds the mipmap levels of an image in memory, from raw bytes, a 2D image or palette
 * indices. allocateLevels runs first and fixes format, size and buffers; the pixel setters then
 * fill those buffers, uncompressed formats through fillAveraged and ATC or PVRTC levels by plain
 * copying. fillAveraged carries exact box sums from level to level and shifts them down just for
 * the stored bytes, so rounding does not build up. Reads of level data clamp to the levels held,
 * and releasePixels drops the buffers while format and size stay readable. Texture2D refers to
 * such an image and adds its blending, filtering and wrapping settings.
 */
#include "m3g/Image2D.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "m3g/M3GMath.h"
#include "runtime/Image.h"

namespace midp {

namespace {
// Larger sides are refused: no level of such a size could be uploaded anyway.
constexpr int32_t kImageMaxSide = 16384;
}  // namespace

// ---- Image2D

Image2D::Image2D() : textureRecord_(new TextureRecord()) {}

// The pixels start kDataHeaderBytes into the array's storage, and the rest of the length is passed
// as the limit. If it is too short for the format, setPixels refuses it and the image stays
// mutable.
Image2D::Image2D(int32_t format, int32_t width, int32_t height, const array<signed char>& data) : Image2D() {
  allocateLevels(format, width, height);
  if (data.length > kDataHeaderBytes) {
    setPixels(reinterpret_cast<const uint8_t*>(data.getData()) + kDataHeaderBytes,
              data.length - kDataHeaderBytes);
  }
}

Image2D::Image2D(int32_t format, Image* image) : Image2D() {
  if (!image) return;
  const int32_t w = image->getWidth(), h = image->getHeight();
  allocateLevels(format, w, h);
  const int32_t code = format & 0xFF;
  // Other formats keep their allocated levels but get no pixels from a 2D image.
  if (levels_.empty() || (code != RGB && code != RGBA && code != RGB565)) return;
  std::vector<int32_t> argb(static_cast<size_t>(w) * h);
  image->getRGBRaw(argb.data(), 0, w, 0, 0, w, h);
  // RGB565 also takes three bytes a pixel here; fillAveraged packs them to 16 bits after
  // averaging.
  const int32_t channels = code == RGBA ? 4 : 3;
  std::vector<uint8_t> bytes(argb.size() * channels);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = static_cast<uint32_t>(argb[i]);
    // Reorders ARGB integers into R, G, B, A bytes: 0x80FF4020 becomes FF 40 20, then 80 for RGBA.
    bytes[i * channels] = static_cast<uint8_t>(p >> 16);
    bytes[i * channels + 1] = static_cast<uint8_t>(p >> 8);
    bytes[i * channels + 2] = static_cast<uint8_t>(p);
    if (channels == 4) bytes[i * channels + 3] = static_cast<uint8_t>(p >> 24);
  }
  setPixels(bytes.data(), static_cast<int64_t>(bytes.size()));
}

Image2D::~Image2D() {
  // The hook runs while the record is still alive; the member itself is destroyed after this body.
  if (textureRecord_ && textureRecord_->releaseHook) textureRecord_->releaseHook(textureRecord_.get());
}

Class* Image2D::getClass() {
  return new NamedClass("javax.microedition.m3g.Image2D", []() -> Object* { return new Image2D(); });
}

Image2D* Image2D::cast(Object3D* obj) {
  return (obj && obj->getType() == TYPE_IMAGE2D) ? dynamic_cast<Image2D*>(obj) : nullptr;
}

void Image2D::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<Image2D*>(duplicate);
  if (!copy || copy == this) return;
  // Just the description is copied; the pixel levels stay with this image.
  copy->format_ = format_;
  copy->width_ = width_;
  copy->height_ = height_;
  copy->mutable_ = mutable_;
  copy->bitsPerPixel_ = bitsPerPixel_;
}

// Ends with either all levels allocated or none. The new buffers are not cleared, so their
// contents mean nothing until a pixel setter has filled them.
void Image2D::allocateLevels(int32_t format, int32_t width, int32_t height) {
  format_ = format;
  width_ = width;
  height_ = height;
  mutable_ = true;
  levels_.clear();
  levelCount_ = 0;
  bitsPerPixel_ = mipmap::bitsPerPixel(format);
  // A refused format or size still leaves its values in the fields, so callers test levels_ and
  // not the size.
  if (bitsPerPixel_ == 0 || width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide)
    return;
  levelCount_ = (format & NO_MIPMAPS) ? 1 : mipmap::levelCountFor(width, height);
  levels_.reserve(static_cast<size_t>(levelCount_));
  for (int32_t l = 0; l < levelCount_; ++l) {
    uint8_t* level =
        new (std::nothrow) uint8_t[static_cast<size_t>(mipmap::levelSize(format, width, height, l))];
    if (!level) {
      // Drops the levels already made, since the fill code expects a complete chain; levelCount_
      // keeps the planned number.
      levels_.clear();
      return;
    }
    levels_.emplace_back(level);
  }
}

// Maps a requested level to one that exists: with 4 levels held, 7 gives 3 and -2 gives 0. With
// none held it returns -1, which the callers turn into size 0 or a null pointer.
int32_t Image2D::heldIndex(int32_t level) const {
  const int32_t held = getLevelsHeld();
  if (held == 0) return -1;
  if (level >= held) return held - 1;
  return level < 0 ? 0 : level;
}

int32_t Image2D::getLevelWidth(int32_t level) const {
  // Keeps the shift below the width of a 32-bit integer, beyond which it would be undefined.
  if (level < 0 || level > 30) return 1;
  // Sides halve rounding down and stop at 1: width 5 gives 2 at level 1, and 0 raised to 1 at
  // level 3.
  return (width_ >> level) > 1 ? (width_ >> level) : 1;
}

int32_t Image2D::getLevelHeight(int32_t level) const {
  if (level < 0 || level > 30) return 1;
  return (height_ >> level) > 1 ? (height_ >> level) : 1;
}

int32_t Image2D::getLevelSize(int32_t level) const {
  const int32_t i = heldIndex(level);
  return i < 0 ? 0 : mipmap::levelSize(format_, width_, height_, i);
}

uint8_t* Image2D::getLevelData(int32_t level) const {
  const int32_t i = heldIndex(level);
  return i < 0 ? nullptr : levels_[static_cast<size_t>(i)].get();
}

// Afterwards getLevelData returns null and the pixel setters do nothing until allocateLevels runs
// again.
void Image2D::releasePixels() { levels_.clear(); }

// The number of source bytes setPixels will read. It must follow the same walk as the copy loops
// there, or the length check would let them read past the end.
int64_t Image2D::sourceBytesNeeded() const {
  const int64_t pixels = static_cast<int64_t>(width_) * height_;
  switch (format_ & 0xFF) {
    case RGB:
    case RGB565:
      // The source of a 565 image is still three bytes a pixel; packing happens on the way in.
      return pixels * 3;
    case RGBA:
      return pixels * 4;
    case ATC_RGB:
    case ATC_RGBA: {
      int64_t n = 0;
      // Each ATC level is preceded by 12 bytes that setPixels steps over.
      for (int32_t l = 0; l < getLevelsHeld(); ++l) n += 12 + mipmap::levelSize(format_, width_, height_, l);
      return n;
    }
    case PVRTC_RGB_4:
    case PVRTC_RGBA_4: {
      int64_t n = 0;
      for (int32_t l = 0; l < getLevelsHeld(); ++l) {
        n += mipmap::levelSize(format_, width_, height_, l);
        // The first level 8 wide or narrower is counted once, because all later ones reread its
        // bytes: width 32 counts the levels of width 32, 16 and 8.
        if (getLevelWidth(l) <= 8) break;
      }
      return n;
    }
    default:
      return 0;
  }
}

namespace {

// Box sums of a smaller level from the sums (or pixels, for level 0) of the level above:
// each box is the union of 1, 2 or 4 boxes there, so the sums stay exact.
// Both sides halve (the usual case), with the channel count known to the compiler.
template <class T, int32_t kChannels>
void image2DSumQuads(const T* prev, int32_t prevWidth, int32_t width, int32_t height, uint32_t* out) {
  // The step uses the true width of the level above, so with an odd width such as 5 the fifth
  // column is passed over and the rows stay aligned.
  const size_t rowStep = static_cast<size_t>(prevWidth) * kChannels;
  for (int32_t y = 0; y < height; ++y) {
    const T* p = prev + static_cast<size_t>(2 * y) * rowStep;
    const T* q = p + rowStep;
    for (int32_t x = 0; x < width; ++x, p += 2 * kChannels, q += 2 * kChannels)
      for (int32_t c = 0; c < kChannels; ++c)
        *out++ = uint32_t{p[c]} + p[kChannels + c] + q[c] + q[kChannels + c];
  }
}

#if defined(__SSE2__)
// Level 1 of an RGBA source halved both ways, in one pass over the source, two boxes at a
// time: the box sums for the next level (16 bits hold four bytes' sum), the level's bytes,
// and, when copy0 is given (sides even: every source pixel lies in a box), level 0.
void image2DFirstLevelRGBA8(const uint8_t* src, int32_t srcWidth, int32_t width, int32_t height,
                            uint16_t* sums, uint8_t* bytes, uint8_t* copy0) {
  const size_t rowStep = static_cast<size_t>(srcWidth) * 4;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < height; ++y) {
    const size_t rowStart = static_cast<size_t>(2 * y) * rowStep;
    const uint8_t* p = src + rowStart;
    const uint8_t* q = p + rowStep;
    uint8_t* copyP = copy0 ? copy0 + rowStart : nullptr;
    int32_t x = 0;
    // One step reads four source pixels from each of two rows and yields two boxes.
    for (; x + 2 <= width; x += 2, p += 16, q += 16, sums += 8, bytes += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      if (copyP) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(copyP), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(copyP + rowStep), b);
        copyP += 16;
      }
      // Columns 0-1 and 2-3 of both rows, as 16-bit sums of the two rows.
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      // lo holds columns 0 and 1, hi columns 2 and 3. Regrouping puts columns 0 and 2 in one
      // register and 1 and 3 in the other, so a single add completes both boxes.
      const __m128i box = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), box);
      // The largest sum, 4 * 255 = 1020, shifts down to 255, so the saturating pack changes no
      // value.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(_mm_srli_epi16(box, 2), zero));
    }
    // Takes the last box when the width is odd; a 16-byte load there could run past the end of the
    // source.
    for (; x < width; ++x, p += 8, q += 8) {
      if (copyP) {
        std::memcpy(copyP, p, 8);
        std::memcpy(copyP + rowStep, q, 8);
        copyP += 8;
      }
      for (int32_t c = 0; c < 4; ++c) {
        const uint32_t box = uint32_t{p[c]} + p[4 + c] + q[c] + q[4 + c];
        *sums++ = static_cast<uint16_t>(box);
        *bytes++ = static_cast<uint8_t>(box >> 2);
      }
    }
  }
}

// Four-channel sums (16 or 32 bits) of the level above halved both ways, a pixel's four
// sums at a time, with the level's bytes.
template <class T>
void image2DSumQuadsRGBAWide(const T* prev, int32_t prevWidth, int32_t width, int32_t height, uint32_t* out,
                             int32_t shift, uint8_t* bytes) {
  const size_t rowStep = static_cast<size_t>(prevWidth) * 4;
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m128i zero = _mm_setzero_si128();
  // Loads one pixel's four sums as 32-bit lanes; 16-bit sums are widened with zeros so that they
  // stay unsigned.
  auto load = [&](const T* v) {
    if constexpr (sizeof(T) == 4)
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    else
      return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero);
  };
  for (int32_t y = 0; y < height; ++y) {
    const T* p = prev + static_cast<size_t>(2 * y) * rowStep;
    const T* q = p + rowStep;
    for (int32_t x = 0; x < width; ++x, p += 8, q += 8, out += 4, bytes += 4) {
      const __m128i box =
          _mm_add_epi32(_mm_add_epi32(load(p), load(p + 4)), _mm_add_epi32(load(q), load(q + 4)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), box);
      // shift is the base-2 logarithm of the source pixels in a box, so this is the average
      // rounded down.
      const __m128i shifted = _mm_srl_epi32(box, count);
      const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(shifted, shifted), shifted));
      // Writes exactly four bytes, so the last pixel does not spill past the level's buffer.
      std::memcpy(bytes, &packed, 4);
    }
  }
}
#endif

// Returns whether it also wrote the level's bytes (into bytes, when not null): the
// four-channel halvings of sums do, the rest leave them to image2DWriteLevel.
template <class T>
bool image2DSumBoxes(const T* prev, int32_t prevWidth, int32_t channels, int32_t width, int32_t height,
                     int32_t dx, int32_t dy, uint32_t* out, int32_t shift, uint8_t* bytes) {
  if (dx && dy && channels == 3) {
    image2DSumQuads<T, 3>(prev, prevWidth, width, height, out);
    return false;
  }
#if defined(__SSE2__)
  // Raw bytes are left out because the wide loader handles just 16 and 32-bit elements. A null
  // bytes pointer, as for 565 output, also takes the plain path, since that output needs packing.
  if constexpr (!std::is_same_v<T, uint8_t>) {
    if (bytes && dx && dy && channels == 4) {
      image2DSumQuadsRGBAWide(prev, prevWidth, width, height, out, shift, bytes);
      return true;
    }
  }
#endif
  if (dx && dy && channels == 4) {
    image2DSumQuads<T, 4>(prev, prevWidth, width, height, out);
    return false;
  }
  // The general path serves levels where one side has already reached 1. Going from 8x1 to 4x1, dx
  // is 1 and dy is 0, so each box adds two neighbours and the missing second row is never read.
  const size_t rowStep = static_cast<size_t>(prevWidth) * channels;
  for (int32_t y = 0; y < height; ++y) {
    const T* row = prev + static_cast<size_t>(y << dy) * rowStep;
    for (int32_t x = 0; x < width; ++x) {
      const T* p = row + static_cast<size_t>(x << dx) * channels;
      for (int32_t c = 0; c < channels; ++c) {
        uint32_t sum = p[c];
        if (dx) sum += p[channels + c];
        if (dy) {
          sum += p[rowStep + c];
          if (dx) sum += p[rowStep + channels + c];
        }
        *out++ = sum;
      }
    }
  }
  return false;
}

void image2DWriteLevel(const uint32_t* sums, int32_t pixels, int32_t channels, int32_t shift, bool pack565,
                       uint8_t* out) {
  if (!pack565) {
    // One flat run over every channel of every pixel; each shifted sum is a byte.
    const size_t n = static_cast<size_t>(pixels) * channels;
    size_t i = 0;
#if defined(__SSE2__)
    // Handles 16 channel values at a time. Shifted sums are at most 255, so neither pack
    // saturates; the loop below finishes the remainder.
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (; i + 16 <= n; i += 16) {
      const __m128i* s = reinterpret_cast<const __m128i*>(sums + i);
      const __m128i a = _mm_packs_epi32(_mm_srl_epi32(_mm_loadu_si128(s), count),
                                        _mm_srl_epi32(_mm_loadu_si128(s + 1), count));
      const __m128i b = _mm_packs_epi32(_mm_srl_epi32(_mm_loadu_si128(s + 2), count),
                                        _mm_srl_epi32(_mm_loadu_si128(s + 3), count));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(sums[i] >> shift);
    return;
  }
  for (int32_t i = 0; i < pixels; ++i, sums += channels) {
    const uint32_t r = sums[0] >> shift, g = sums[1] >> shift, b = sums[2] >> shift;
    // Keeps the top 5, 6 and 5 bits: 255, 128, 8 gives 0xF800 | 0x0400 | 0x0001 = 0xFC01.
    const uint16_t v = static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xF8) >> 3);
    // Copying the two bytes puts no alignment demand on the output buffer; they land in the
    // machine's own byte order.
    std::memcpy(out, &v, 2);
    out += 2;
  }
}

// Scratch sums are kept between images up to this many entries; larger images average
// every level from the source directly.
constexpr size_t kImage2DScratchEntries = size_t{1} << 20;

}  // namespace

// Expects src to hold width_ * height_ tightly packed pixels of the given channel count, with no
// length check of its own; with pack565 the source has three channels.
void Image2D::fillAveraged(const uint8_t* src, int32_t channels, bool pack565) {
  const int32_t held = getLevelsHeld();
  if (held == 0) return;
  // Entries needed for level 1, the largest level that is ever held as sums.
  const size_t firstSums =
      held > 1 ? static_cast<size_t>(getLevelWidth(1)) * getLevelHeight(1) * channels : 0;
  // Level 2 needs at most half of level 1's entries, the worst case being a one-pixel-high image,
  // hence the factor 1.5. The limit also keeps 32-bit sums exact: with three channels level 1 has
  // at most 233016 pixels, so even a single box over the whole image stays near 238 million.
  const bool scratchFits = firstSums + firstSums / 2 <= kImage2DScratchEntries;
  // An RGBA image halved both ways makes its first level (and, with even sides, copies
  // level 0) in one pass, keeping that level's sums in 16 bits.
#if defined(__SSE2__)
  const bool firstInOnePass = held > 1 && scratchFits && channels == 4 && !pack565 &&
                              getLevelWidth(1) != width_ && getLevelHeight(1) != height_;
#else
  const bool firstInOnePass = false;
#endif
  // With an odd side the last row or column belongs to no box, so the one-pass loop would miss it
  // in level 0: a width of 5 gives 2 boxes covering 4 columns. Such images have level 0 copied
  // separately.
  const bool level0InPass =
      firstInOnePass && getLevelWidth(1) * 2 == width_ && getLevelHeight(1) * 2 == height_;
  // Level 0 is the source itself: copied, or packed pixel by pixel.
  const size_t pixels0 = static_cast<size_t>(width_) * height_;
  if (level0InPass) {
    // copied below
  } else if (!pack565) {
    std::memcpy(levels_[0].get(), src, pixels0 * channels);
  } else {
    uint8_t* out = levels_[0].get();
    const uint8_t* p = src;
    for (size_t i = 0; i < pixels0; ++i, p += channels, out += 2) {
      const uint16_t v = static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | (p[2] & 0xF8) >> 3);
      std::memcpy(out, &v, 2);
    }
  }
  if (held == 1) return;

  if (!scratchFits) {
    // sx and sy hold how often each side has halved so far. For 8x2 the widths run 8, 4, 2, 1 and
    // the heights 2, 1, 1, 1, so level 3 has sx = 3 and sy = 1.
    int32_t sx = 0, sy = 0;
    for (int32_t l = 1; l < held; ++l) {
      if (getLevelHeight(l) != getLevelHeight(l - 1)) sy = l;
      if (getLevelWidth(l) != getLevelWidth(l - 1)) sx = l;
      mipmap::averageLevel(src, width_, channels, getLevelWidth(l), getLevelHeight(l), sx, sy, pack565,
                           levels_[static_cast<size_t>(l)].get());
    }
    return;
  }
  // Each level's box sums come from the level above's; the two halves of the scratch take
  // turns holding them.
  thread_local std::vector<uint32_t> scratch;
  // Kept per thread, so images filled on different threads do not overwrite each other's sums.
  thread_local std::vector<uint16_t> firstScratch;
  // Grows but never shrinks; entries left from an earlier image do no harm, as each level's sums
  // are written before they are read.
  if (scratch.size() < firstSums + firstSums / 2 + channels) scratch.resize(firstSums + firstSums / 2 + channels);
  if (firstInOnePass && firstScratch.size() < firstSums) firstScratch.resize(firstSums);
  // The first part has room for level 1 and the second for level 2; later levels are smaller and
  // reuse them in turn.
  uint32_t* sums[2] = {scratch.data(), scratch.data() + firstSums};
  int32_t shift = 0;
  for (int32_t l = 1; l < held; ++l) {
    const int32_t w = getLevelWidth(l), h = getLevelHeight(l);
    const int32_t dx = w != getLevelWidth(l - 1) ? 1 : 0, dy = h != getLevelHeight(l - 1) ? 1 : 0;
    // Adds one bit per side halved at this step. An 8x2 image has shifts 2, 3 and 4 at levels 1 to
    // 3, for boxes of 4, 8 and 16 source pixels.
    shift += dx + dy;
    // Odd levels write the first part and even levels the second, while sums[l & 1] below names
    // the part the previous level wrote, so input and output do not overlap.
    uint32_t* out = sums[(l - 1) & 1];
    uint8_t* level = levels_[static_cast<size_t>(l)].get();
    uint8_t* bytes = pack565 ? nullptr : level;
    bool written = false;
#if defined(__SSE2__)
    if (l == 1 && firstInOnePass) {
      image2DFirstLevelRGBA8(src, width_, w, h, firstScratch.data(), level,
                             level0InPass ? levels_[0].get() : nullptr);
      // The level's bytes are done, and its sums lie in firstScratch instead of sums[0], which is
      // why level 2 has a case of its own below.
      continue;
    }
#endif
    if (l == 1)
      written = image2DSumBoxes(src, width_, channels, w, h, dx, dy, out, shift, bytes);
    else if (l == 2 && firstInOnePass)
      written = image2DSumBoxes<uint16_t>(firstScratch.data(), getLevelWidth(1), channels, w, h, dx, dy, out,
                                          shift, bytes);
    else
      written = image2DSumBoxes<uint32_t>(sums[l & 1], getLevelWidth(l - 1), channels, w, h, dx, dy, out,
                                          shift, bytes);
    // Runs after the sums are complete and leaves them unshifted, since the next level adds them
    // up again.
    if (!written) image2DWriteLevel(out, w * h, channels, shift, pack565, level);
  }
}

// The -1 switches the length check off, so the caller must supply at least sourceBytesNeeded()
// bytes.
void Image2D::setPixels(const uint8_t* data) { setPixels(data, -1); }

// Returns false and changes nothing when there is no data, no levels are held or the stated length
// is too short; a longer source is accepted and its tail ignored.
bool Image2D::setPixels(const uint8_t* data, int64_t available) {
  if (!data || levels_.empty()) return false;
  if (available >= 0 && available < sourceBytesNeeded()) return false;
  const int32_t code = format_ & 0xFF;
  switch (code) {
    case RGB:
      fillAveraged(data, 3, false);
      break;
    case RGBA:
      fillAveraged(data, 4, false);
      break;
    case RGB565:
      fillAveraged(data, 3, true);
      break;
    case ATC_RGB:
    case ATC_RGBA: {
      const uint8_t* p = data;
      for (int32_t l = 0; l < getLevelsHeld(); ++l) {
        const int32_t size = mipmap::levelSize(format_, width_, height_, l);
        // Steps over the 12 bytes in front of this level, matching the count in sourceBytesNeeded.
        p += 12;
        std::memcpy(levels_[static_cast<size_t>(l)].get(), p, static_cast<size_t>(size));
        p += size;
      }
      break;
    }
    case PVRTC_RGB_4:
    case PVRTC_RGBA_4: {
      const uint8_t* p = data;
      // p advances just past levels wider than 8, so for width 32 the levels of width 32 and 16
      // have data of their own and those of width 8, 4, 2 and 1 start at the same place.
      for (int32_t l = 0; l < getLevelsHeld(); ++l) {
        const int32_t size = mipmap::levelSize(format_, width_, height_, l);
        std::memcpy(levels_[static_cast<size_t>(l)].get(), p, static_cast<size_t>(size));
        // From the first level 8 pixels wide or narrower on, every level reads the same bytes.
        if (getLevelWidth(l) > 8) p += size;
      }
      break;
    }
    default:
      break;
  }
  mutable_ = false;
  return true;
}

// Needs one index byte per pixel, width_ * height_ in all. Colours are looked up before averaging,
// because averaging the indices themselves would yield unrelated palette entries.
void Image2D::setPalettized(const array<signed char>& palette, const uint8_t* indices) {
  const int32_t code = format_ & 0xFF;
  if (!indices || levels_.empty() || (code != RGB && code != RGBA)) return;
  const int32_t channels = code == RGBA ? 4 : 3;
  const auto* pal = reinterpret_cast<const uint8_t*>(palette.getData());
  const int64_t pixels = static_cast<int64_t>(width_) * height_;
  // The zero fill supplies the value for indices outside the palette; in RGBA that includes a zero
  // alpha.
  std::vector<uint8_t> expanded(static_cast<size_t>(pixels * channels), 0);
  for (int64_t i = 0; i < pixels; ++i) {
    // For RGBA, index 3 starts at byte 12 and needs a palette of at least 16 bytes.
    const int32_t entry = indices[i] * channels;
    // An index past the end of the palette reads as black.
    if (pal && entry + channels <= palette.length)
      std::memcpy(&expanded[i * channels], pal + entry, channels);
  }
  fillAveraged(expanded.data(), channels, false);
  mutable_ = false;
}

// ---- Texture2D

Texture2D::Texture2D(Image2D* image) : image_(image) {}

Texture2D::~Texture2D() = default;

Class* Texture2D::getClass() {
  return new NamedClass("javax.microedition.m3g.Texture2D", []() -> Object* { return new Texture2D(); });
}

void Texture2D::copyInto(Object3D* duplicate) {
  Transformable::copyInto(duplicate);
  auto* copy = dynamic_cast<Texture2D*>(duplicate);
  if (!copy || copy == this) return;
  // The copy refers to the same Image2D; the pixels are shared, not duplicated.
  copy->setImage(image_);
  copy->setBlending(blending_);
  copy->setFiltering(levelFilter_, imageFilter_);
  copy->setWrapping(wrapS_, wrapT_);
}

}  // namespace midp
