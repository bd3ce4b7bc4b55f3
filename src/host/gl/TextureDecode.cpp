#include "host/gl/TextureDecode.h"

#include <algorithm>
#include <cstring>

namespace host::gl {

namespace {

// Colours of a PVRTC block in 5 bits per channel and 4 bits of alpha.
struct Colour5554 {
  int r, g, b, a;
};

uint32_t readLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Colour A: the low half of the colour word (its bit 0 is the modulation mode).
Colour5554 pvrtcColourA(uint32_t word) {
  const uint32_t c = word & 0xFFFF;
  if (c & 0x8000)  // opaque, RGB 554
    return {int((c >> 10) & 31), int((c >> 5) & 31), int((c & 0x1E) | ((c & 0x1E) >> 4)), 15};
  // translucent, ARGB 3443
  const int r4 = int((c >> 8) & 15), g4 = int((c >> 4) & 15), b3 = int((c >> 1) & 7);
  return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b3 << 2) | (b3 >> 1), int((c >> 12) & 7) << 1};
}

// Colour B: the high half of the colour word.
Colour5554 pvrtcColourB(uint32_t word) {
  const uint32_t c = word >> 16;
  if (c & 0x8000)  // opaque, RGB 555
    return {int((c >> 10) & 31), int((c >> 5) & 31), int(c & 31), 15};
  // translucent, ARGB 3444
  const int r4 = int((c >> 8) & 15), g4 = int((c >> 4) & 15), b4 = int(c & 15);
  return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b4 << 1) | (b4 >> 3), int((c >> 12) & 7) << 1};
}

// Index of block (x, y) in the Morton order of a grid of blocksX x blocksY: the bits of y
// and x interleave (y in the lower bit) up to the smaller side, the larger side's
// remaining bits follow.
size_t pvrtcBlockIndex(int x, int y, int blocksX, int blocksY) {
  const int minSide = std::min(blocksX, blocksY);
  size_t twiddled = 0;
  int shift = 0;
  for (int bit = 1; bit < minSide; bit <<= 1, ++shift) {
    if (y & bit) twiddled |= size_t(1) << (2 * shift);
    if (x & bit) twiddled |= size_t(1) << (2 * shift + 1);
  }
  const int rest = (blocksX < blocksY ? y : x) >> shift;
  return twiddled | (size_t(rest) << (2 * shift));
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int wrapIndex(int a, int n) { return ((a % n) + n) % n; }

// Modulation weights out of 8, and a marker for punch-through (weight 4, alpha 0).
constexpr int kPunchThrough = 14;
constexpr int kRepeatValues[4] = {0, 3, 5, 8};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool decodePVRTC(const uint8_t* data, size_t size, int width, int height, bool twoBpp, bool opaque,
                 std::vector<uint8_t>& out) {
  // The Morton order is only defined for power-of-two grids: other sizes would address
  // blocks past the data and pixels past the padded level.
  if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) return false;
  const int bw = twoBpp ? 8 : 4, bh = 4;
  int blocksX = std::max(width / bw, 2), blocksY = std::max(height / bh, 2);
  if (size < size_t(blocksX) * blocksY * 8) {
    // A level stored without the padding to the format's smallest size.
    blocksX = (width + bw - 1) / bw;
    blocksY = (height + bh - 1) / bh;
    if (size < size_t(blocksX) * blocksY * 8) return false;
  }
  const int pw = blocksX * bw, ph = blocksY * bh;
  std::vector<Colour5554> colourA(size_t(blocksX) * blocksY), colourB(colourA.size());
  // Per pixel: modulation value (index into kRepeatValues for 2 bpp, weight for 4 bpp)
  // and the mode of its block (2 bpp: 0 direct, 1 both neighbours, 2 horizontal, 3 vertical).
  std::vector<int> modValue(size_t(pw) * ph), modMode(size_t(pw) * ph);
  for (int by = 0; by < blocksY; ++by)
    for (int bx = 0; bx < blocksX; ++bx) {
      const uint8_t* block = data + pvrtcBlockIndex(bx, by, blocksX, blocksY) * 8;
      uint32_t mod = readLE32(block);
      const uint32_t colour = readLE32(block + 4);
      colourA[size_t(by) * blocksX + bx] = pvrtcColourA(colour);
      colourB[size_t(by) * blocksX + bx] = pvrtcColourB(colour);
      int mode = int(colour & 1);
      auto at = [&](int x, int y) { return size_t(by * bh + y) * pw + size_t(bx * bw + x); };
      if (!twoBpp) {
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x, mod >>= 2) {
            const int v = int(mod & 3);
            modValue[at(x, y)] = mode == 0 ? kRepeatValues[v]
                                           : (v == 0   ? 0
                                              : v == 1 ? 4
                                              : v == 2 ? kPunchThrough
                                                       : 8);
            modMode[at(x, y)] = mode;
          }
      } else if (mode == 0) {
        // One bit per pixel: weight 0 or 8.
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x, mod >>= 1) {
            modValue[at(x, y)] = (mod & 1) ? 3 : 0;
            modMode[at(x, y)] = 0;
          }
      } else {
        // Two bits for every other pixel; the rest are interpolated from their neighbours.
        // Bit 0 (and bit 20 with it) selects the direction, their places taken by bits 1 and 21.
        if (mod & 1) {
          mode = (mod & (1u << 20)) ? 3 : 2;
          if (mod & (1u << 21))
            mod |= 1u << 20;
          else
            mod &= ~(1u << 20);
        }
        if (mod & 2)
          mod |= 1;
        else
          mod &= ~1u;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x) {
            modMode[at(x, y)] = mode;
            if (((x ^ y) & 1) == 0) {
              modValue[at(x, y)] = int(mod & 3);
              mod >>= 2;
            }
          }
      }
    }

  out.assign(size_t(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each block's colours sit at its centre; a pixel blends the four around it.
      const int u = x - bw / 2, v = y - bh / 2;
      const int bx0 = floorDiv(u, bw), by0 = floorDiv(v, bh);
      const int fx = u - bx0 * bw, fy = v - by0 * bh;
      const int xs[2] = {wrapIndex(bx0, blocksX), wrapIndex(bx0 + 1, blocksX)};
      const int ys[2] = {wrapIndex(by0, blocksY), wrapIndex(by0 + 1, blocksY)};
      const int weights[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
      int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const size_t i = size_t(ys[k >> 1]) * blocksX + size_t(xs[k & 1]);
        a[0] += weights[k] * colourA[i].r, a[1] += weights[k] * colourA[i].g;
        a[2] += weights[k] * colourA[i].b, a[3] += weights[k] * colourA[i].a;
        b[0] += weights[k] * colourB[i].r, b[1] += weights[k] * colourB[i].g;
        b[2] += weights[k] * colourB[i].b, b[3] += weights[k] * colourB[i].a;
      }
      // 5-bit channels (4-bit alpha) times the weights' sum (16 or 32), widened to 8 bits.
      auto colour8 = [&](int sum) { return twoBpp ? (sum >> 7) + (sum >> 2) : (sum >> 6) + (sum >> 1); };
      auto alpha8 = [&](int sum) { return twoBpp ? (sum >> 1) + (sum >> 5) : sum + (sum >> 4); };
      int mod = modValue[size_t(y) * pw + x];
      const int mode = modMode[size_t(y) * pw + x];
      if (twoBpp) {
        auto stored = [&](int px, int py) {
          return kRepeatValues[modValue[size_t(wrapIndex(py, ph)) * pw + size_t(wrapIndex(px, pw))]];
        };
        if (mode == 0 || ((x ^ y) & 1) == 0)
          mod = kRepeatValues[mod];
        else if (mode == 1)
          mod = (stored(x, y - 1) + stored(x, y + 1) + stored(x - 1, y) + stored(x + 1, y) + 2) / 4;
        else if (mode == 2)
          mod = (stored(x - 1, y) + stored(x + 1, y) + 1) / 2;
        else
          mod = (stored(x, y - 1) + stored(x, y + 1) + 1) / 2;
      }
      bool punchThrough = false;
      if (mod == kPunchThrough) {
        mod = 4;
        punchThrough = true;
      }
      uint8_t* p = &out[(size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((colour8(a[c]) * (8 - mod) + colour8(b[c]) * mod) / 8);
      const int alpha = (alpha8(a[3]) * (8 - mod) + alpha8(b[3]) * mod) / 8;
      p[3] = opaque ? 255 : punchThrough ? 0 : uint8_t(alpha);
    }
  return true;
}

// ATC colours: colour 0 is RGB 555 (its top bit picks the palette), colour 1 RGB 565.
void atcPalette(const uint8_t* block, uint8_t palette[4][3]) {
  const uint16_t c0 = readLE16(block), c1 = readLE16(block + 2);
  const int r0 = (c0 >> 10) & 31, g0 = (c0 >> 5) & 31, b0 = c0 & 31;
  const int r1 = (c1 >> 11) & 31, g1 = (c1 >> 5) & 63, b1 = c1 & 31;
  const int p0[3] = {(r0 << 3) | (r0 >> 2), (g0 << 3) | (g0 >> 2), (b0 << 3) | (b0 >> 2)};
  const int p3[3] = {(r1 << 3) | (r1 >> 2), (g1 << 2) | (g1 >> 4), (b1 << 3) | (b1 >> 2)};
  for (int c = 0; c < 3; ++c) {
    if (c0 & 0x8000) {
      palette[0][c] = 0;
      palette[1][c] = uint8_t(std::max(0, p0[c] - p3[c] / 4));
      palette[2][c] = uint8_t(p0[c]);
    } else {
      palette[0][c] = uint8_t(p0[c]);
      palette[1][c] = uint8_t((5 * p0[c] + 3 * p3[c]) / 8);
      palette[2][c] = uint8_t((3 * p0[c] + 5 * p3[c]) / 8);
    }
    palette[3][c] = uint8_t(p3[c]);
  }
}

bool decodeATC(const uint8_t* data, size_t size, int width, int height, bool explicitAlpha,
               std::vector<uint8_t>& out) {
  const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
  const size_t blockBytes = explicitAlpha ? 16 : 8;
  if (size < size_t(blocksX) * blocksY * blockBytes) return false;
  out.assign(size_t(width) * height * 4, 0);
  for (int by = 0; by < blocksY; ++by)
    for (int bx = 0; bx < blocksX; ++bx) {
      const uint8_t* block = data + (size_t(by) * blocksX + bx) * blockBytes;
      const uint8_t* alphas = explicitAlpha ? block : nullptr;
      const uint8_t* colours = explicitAlpha ? block + 8 : block;
      uint8_t palette[4][3];
      atcPalette(colours, palette);
      const uint32_t indices = readLE32(colours + 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int px = bx * 4 + x, py = by * 4 + y;
          if (px >= width || py >= height) continue;
          const int i = y * 4 + x;
          uint8_t* p = &out[(size_t(py) * width + px) * 4];
          std::memcpy(p, palette[(indices >> (2 * i)) & 3], 3);
          if (alphas) {
            const int a4 = (alphas[i / 2] >> (4 * (i & 1))) & 15;
            p[3] = uint8_t(a4 * 17);
          } else {
            p[3] = 255;
          }
        }
    }
  return true;
}

}  // namespace

bool isPVRTCFormat(GLenum format) { return format >= kPVRTC_RGB_4 && format <= kPVRTC_RGBA_2; }
bool isATCFormat(GLenum format) { return format == kATC_RGB || format == kATC_RGBA_EXPLICIT; }

bool compressedFormatSupported(const Api& table, GLenum format) {
  if (isPVRTCFormat(format)) return table.IMG_texture_compression_pvrtc;
  if (isATCFormat(format)) return table.AMD_compressed_ATC_texture;
  return true;
}

size_t compressedLevelBytes(GLenum format, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  if (isPVRTCFormat(format)) {
    const bool twoBpp = format == kPVRTC_RGB_2 || format == kPVRTC_RGBA_2;
    const size_t w = size_t(std::max(width, twoBpp ? 16 : 8)), h = size_t(std::max(height, 8));
    return w * h * (twoBpp ? 2 : 4) / 8;
  }
  if (isATCFormat(format))
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * (format == kATC_RGB ? 8 : 16);
  return 0;
}

bool decodeCompressedTexture(GLenum format, const void* data, size_t size, int width, int height,
                             std::vector<uint8_t>& rgba) {
  if (!data || width <= 0 || height <= 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> out;
  bool ok = false;
  if (isPVRTCFormat(format)) {
    const bool twoBpp = format == kPVRTC_RGB_2 || format == kPVRTC_RGBA_2;
    const bool opaque = format == kPVRTC_RGB_2 || format == kPVRTC_RGB_4;
    ok = decodePVRTC(bytes, size, width, height, twoBpp, opaque, out);
  } else if (isATCFormat(format)) {
    ok = decodeATC(bytes, size, width, height, format == kATC_RGBA_EXPLICIT, out);
  }
  if (ok) rgba.swap(out);
  return ok;
}

}  // namespace host::gl
