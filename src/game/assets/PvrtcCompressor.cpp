/*
 * Encodes a square ARGB picture as a PVR texture file at 4 bits per pixel, with mip levels down to
 * 2 x 2. The pixels of an Image pass through compress to encode, which averages each level from
 * the source and picks two colours for every 4 x 4 block. Only when a whole level has its colours
 * does pvChooseModulation select the blend for each pixel, because a pixel also draws on the
 * colours of neighbouring blocks. PvLevel carries the results between these steps, in the same
 * block order in which they are written out.
 */
#include "game/assets/PvrtcCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/Image.h"

namespace midp {

namespace {

// A block colour in 5-5-5-4 form: blue bits 0-4, green 5-9, red 10-14, alpha 15-18.
inline int32_t pvPack5554(int32_t a, int32_t r, int32_t g, int32_t b) { return (a << 15) | (r << 10) | (g << 5) | b; }
inline int32_t pvAlpha(int32_t v) { return (v >> 15) & 0xF; }
inline int32_t pvRed(int32_t v) { return (v >> 10) & 0x1F; }
inline int32_t pvGreen(int32_t v) { return (v >> 5) & 0x1F; }
inline int32_t pvBlue(int32_t v) { return v & 0x1F; }
// Widens 4 bits to 5 by repeating the top bit at the bottom, so the range stays full: 15 becomes
// 31 and 8 becomes 17.
inline int32_t pvE4(int32_t v) { return (v << 1) | (v >> 3); }
// Widens 3 bits to 4 in the same manner and then to 5: 7 becomes 31, and 4 becomes 9 and then 19.
inline int32_t pvE3(int32_t v) { return pvE4((v << 1) | (v >> 2)); }

// Scales 8-bit channels to 0-15 for alpha and 0-31 for colour. At the top, 255 gives 262 / 17 = 15
// and 1035 / 33 = 31.
int32_t pvQuantize5554(uint32_t argb) {
  const int32_t a = static_cast<int32_t>(argb >> 24), r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                b = argb & 0xFF;
  return pvPack5554((a + 7) / 17, (r * 4 + 15) / 33, (g * 4 + 15) / 33, (b * 4 + 15) / 33);
}

// Colour A keeps what its field holds: translucent 4-4-3 bits and 3 alpha bits, opaque
// 5-5-4 bits.
int32_t pvStoreA(int32_t v) {
  const int32_t a = pvAlpha(v), r = pvRed(v), g = pvGreen(v), b = pvBlue(v);
  // Alpha below 15 selects the translucent form. Its lowest bit is lost, so 13 becomes 12.
  if (a < 15) return pvPack5554(a & ~1, pvE4(r >> 1), pvE4(g >> 1), pvE3(b >> 2));
  return pvPack5554(15, r, g, pvE4(b >> 1));
}

// Colour B has one more blue bit than colour A. Opaque colours therefore fit unchanged, and
// translucent ones keep 4-4-4 bits.
int32_t pvStoreB(int32_t v) {
  const int32_t a = pvAlpha(v);
  if (a < 15) return pvPack5554(a & ~1, pvE4(pvRed(v) >> 1), pvE4(pvGreen(v) >> 1), pvE4(pvBlue(v) >> 1));
  return v;
}

// Colour A goes in the low half and B in the high half, with bit 15 of each half marking it
// opaque. Bit 0, which A's shorter blue field leaves free, holds the block's mode. The bits
// shifted out are just those that pvStoreA and pvStoreB filled by repetition, so nothing more is
// lost here.
uint32_t pvPackColors(int32_t a, int32_t b, int32_t mode) {
  uint32_t wa, wb;
  if (pvAlpha(a) == 15)
    wa = 0x8000u | (pvRed(a) << 10) | (pvGreen(a) << 5) | ((pvBlue(a) >> 1) << 1);
  else
    wa = ((pvAlpha(a) >> 1) << 12) | ((pvRed(a) >> 1) << 8) | ((pvGreen(a) >> 1) << 4) | ((pvBlue(a) >> 2) << 1);
  wa |= static_cast<uint32_t>(mode & 1);
  if (pvAlpha(b) == 15)
    wb = 0x8000u | (pvRed(b) << 10) | (pvGreen(b) << 5) | pvBlue(b);
  else
    wb = ((pvAlpha(b) >> 1) << 12) | ((pvRed(b) >> 1) << 8) | ((pvGreen(b) >> 1) << 4) | (pvBlue(b) >> 1);
  return wa | (wb << 16);
}

// One mip level at work, with one entry per block in each array. The side must be a power of two,
// since the masks wrap coordinates around the edges.
struct PvLevel {
  int32_t width, height, widthMask, heightMask, widthShift, heightShift;
  std::vector<int32_t> colorA, colorB;
  std::vector<uint8_t> modeFlag;
  std::vector<uint32_t> modulation;

  explicit PvLevel(int32_t side) {
    width = height = side;
    widthMask = heightMask = side - 1;
    widthShift = heightShift = 0;
    while ((1 << widthShift) < side) ++widthShift;
    heightShift = widthShift;
    // A level smaller than a block still takes a whole one: side 2 gives 1 block, side 8 gives 4.
    const size_t blocks = static_cast<size_t>(side < 5 ? 4 : side) * static_cast<size_t>(side < 5 ? 4 : side) / 16;
    colorA.assign(blocks, 0);
    colorB.assign(blocks, 0);
    modeFlag.assign(blocks, 0);
    modulation.assign(blocks, 0);
  }
  // Interleaves the coordinate bits, y in the even places and x in the odd ones. Block (3, 1)
  // gives 8 + 2 from x and 1 from y, so index 11. The shifts count pixels, so the upper bits read
  // here are simply zero.
  size_t blockIndex(int32_t bx, int32_t by) const {
    const int32_t bits = std::max(1, std::min(widthShift, heightShift));
    uint32_t index = 0;
    for (int32_t i = 0; i < bits; ++i) {
      index |= ((static_cast<uint32_t>(by) >> i) & 1u) << (2 * i);
      index |= ((static_cast<uint32_t>(bx) >> i) & 1u) << (2 * i + 1);
    }
    return index;
  }
};

// Finds the colour in a 5 x 5 window that lies furthest from the reference, with weights falling
// towards the edges. For k = 0.242 a corner counts 0.516 * 0.516, about 0.27 of the centre. If
// every pixel equals the reference, the first one is returned.
uint32_t pvPickEndpoint(const uint32_t* window, uint32_t reference, float k) {
  uint32_t best = window[0];
  float bestScore = 0.0f;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      const float weight = (1.0f - static_cast<float>(std::abs(2 - r)) * k) *
                           (1.0f - static_cast<float>(std::abs(2 - c)) * k);
      const float score = PvrtcCompressor::colorDistance(reference, window[5 * r + c]) * weight;
      if (score > bestScore) {
        best = window[5 * r + c];
        bestScore = score;
      }
    }
  }
  return best;
}

// The 8-bit ARGB that a decoder interpolates at block pixel (c, r) from the colours of
// the 3 x 3 neighbourhood n[0..8] (5-5-5-4 form).
uint32_t pvBilinear(const int32_t* n, int c, int r) {
  // The block's own colour is pure at pixel 2, and the weights are in eighths. Column 0 takes 4/8
  // from the left neighbour, column 3 takes 2/8 from the right.
  const int32_t wx = 2 * std::abs(c - 2), wy = 2 * std::abs(r - 2);
  const int32_t C = n[4], H = n[c < 2 ? 3 : 5], V = n[r < 2 ? 1 : 7], D = n[(r < 2 ? 1 : 7) + (c < 2 ? -1 : 1)];
  auto mix = [&](int32_t (*ch)(int32_t)) {
    return (ch(C) * (8 - wx) + ch(H) * wx) * (8 - wy) + (ch(V) * (8 - wx) + ch(D) * wx) * wy;
  };
  // The weights add up to 64, and the factors stretch the result to 8 bits: 15 * 64 * 17 >> 6 and
  // 31 * 64 * 33 >> 8 both give 255.
  const uint32_t a = static_cast<uint32_t>((mix(pvAlpha) * 17) >> 6);
  const uint32_t red = static_cast<uint32_t>((mix(pvRed) * 33) >> 8);
  const uint32_t g = static_cast<uint32_t>((mix(pvGreen) * 33) >> 8);
  const uint32_t b = static_cast<uint32_t>((mix(pvBlue) * 33) >> 8);
  return (a << 24) | (red << 16) | (g << 8) | b;
}

inline float pvDistanceTo(const float* p, uint32_t candidate) {
  float q[4];
  PvrtcCompressor::colorToLumaChroma(candidate, q);
  return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) + std::fabs(p[3] - q[3]);
}

// Tries both modes for each block and keeps the one with the smaller total error. It needs the
// final colours of all blocks in the level, in the rounded form that will be stored, so that the
// error matches what a decoder shows.
void pvChooseModulation(PvLevel& level, const std::vector<uint32_t>& pixels) {
  static constexpr int32_t kWeights[2][4] = {{0, 3, 5, 8}, {0, 4, 4, 8}};
  for (int32_t y = 0; y < level.height; y += 4) {
    for (int32_t x = 0; x < level.width; x += 4) {
      float p[16][4];
      uint32_t argb[16];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          argb[c + 4 * r] = pixels[static_cast<size_t>((y + r) & level.heightMask) * level.width +
                                   ((x + c) & level.widthMask)];
          PvrtcCompressor::colorToLumaChroma(argb[c + 4 * r], p[c + 4 * r]);
        }
      int32_t na[9], nb[9];
      for (int j = 0; j < 3; ++j) {
        // Neighbours wrap around the picture. In a level of side 8, the block above row 0 is (0 -
        // 4 + 8) & 7 = 4, which is block row 1.
        const int32_t by = ((y + (j - 1) * 4 + level.height) & level.heightMask) >> 2;
        for (int i = 0; i < 3; ++i) {
          const int32_t bx = ((x + (i - 1) * 4 + level.width) & level.widthMask) >> 2;
          const size_t idx = level.blockIndex(bx, by);
          na[3 * j + i] = level.colorA[idx];
          nb[3 * j + i] = level.colorB[idx];
        }
      }
      uint32_t ua[16], ub[16];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          ua[c + 4 * r] = pvBilinear(na, c, r);
          ub[c + 4 * r] = pvBilinear(nb, c, r);
        }
      float bestError = 1e6f;
      uint32_t bestBits = 0;
      int32_t bestMode = 0;
      for (int32_t mode = 0; mode < 2; ++mode) {
        float total = 0.0f;
        uint32_t bits = 0;
        for (int i = 0; i < 16; ++i) {
          float least = 1e6f;
          uint32_t chosen = 0;
          for (uint32_t m = 0; m < 4; ++m) {
            const int32_t w = kWeights[mode][m];
            uint32_t cand = 0;
            for (int s = 0; s < 32; s += 8) {
              // The weights are eighths of colour B: 80 and 160 at weight 3 give (80 * 5 + 160 *
              // 3) >> 3 = 110.
              const int32_t ca = static_cast<int32_t>((ua[i] >> s) & 0xFF), cb = static_cast<int32_t>((ub[i] >> s) & 0xFF);
              cand |= static_cast<uint32_t>((ca * (8 - w) + cb * w) >> 3) << s;
            }
            // In the second mode, index 2 is the halfway colour with its alpha forced to zero,
            // which allows fully transparent pixels.
            if (mode == 1 && m == 2) cand &= 0x00FFFFFFu;
            const float e = pvDistanceTo(p[i], cand);
            if (e < least) {
              least = e;
              chosen = m;
            }
          }
          bits |= chosen << (2 * i);
          total += least;
        }
        // The strict comparison keeps the first mode on a tie.
        if (total < bestError) {
          bestError = total;
          bestBits = bits;
          bestMode = mode;
        }
      }
      const size_t idx = level.blockIndex(x >> 2, y >> 2);
      level.modulation[idx] = bestBits;
      level.modeFlag[idx] = static_cast<uint8_t>(bestMode);
    }
  }
}

// Writes the low byte first, whatever the byte order of the machine.
void pvPut32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void PvrtcCompressor::colorToLumaChroma(uint32_t argb, float out[4]) {
  const float k = 0.003921569f;
  const float a = static_cast<float>(argb >> 24) * k, r = static_cast<float>((argb >> 16) & 0xFF) * k,
              g = static_cast<float>((argb >> 8) & 0xFF) * k, b = static_cast<float>(argb & 0xFF) * k;
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  out[0] = a;
  out[1] = y;
  out[2] = (b - y) * 0.53890926f;
  out[3] = (r - y) * 0.63500124f;
}

float PvrtcCompressor::colorDistance(uint32_t a, uint32_t b) {
  float p[4];
  colorToLumaChroma(a, p);
  return pvDistanceTo(p, b);
}

bool PvrtcCompressor::acceptsSize(int32_t width, int32_t height) {
  return width == height && width >= 2 && width <= kMaxSide && (width & (width - 1)) == 0;
}

// Levels stop at side 2, so 8 gives three: 8, 4 and 2.
int32_t PvrtcCompressor::levelCount(int32_t side) {
  int32_t n = 0;
  while (side > 1) {
    side >>= 1;
    ++n;
  }
  return n;
}

// Must agree with what encode writes, since the output is allocated once at this size. Side 8
// needs the header plus 32 + 8 + 8 bytes.
int32_t PvrtcCompressor::fileBytes(int32_t side) {
  if (!acceptsSize(side, side)) return 0;
  int32_t total = kHeaderBytes;
  for (int32_t s = side; s >= 2; s >>= 1) {
    const int32_t b = s < 5 ? 4 : s;
    total += 8 * (b * b / 16);
  }
  return total;
}

// Returns an empty vector for a null source or a size that acceptsSize refuses.
std::vector<uint8_t> PvrtcCompressor::encode(const uint32_t* argb, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  if (!argb || !acceptsSize(width, height)) return out;
  const int32_t n = levelCount(width);
  out.assign(static_cast<size_t>(fileBytes(width)), 0);
  pvPut32(out, 0, 52);
  pvPut32(out, 4, static_cast<uint32_t>(height));
  pvPut32(out, 8, static_cast<uint32_t>(width));
  // Counts the levels below the full-size one.
  pvPut32(out, 12, static_cast<uint32_t>(n - 1));
  pvPut32(out, 16, 0x19);
  out[44] = 'P';
  out[45] = 'V';
  out[46] = 'R';
  out[47] = '!';

  size_t at = kHeaderBytes;
  std::vector<uint32_t> pixels;
  for (int32_t L = 0; L < n; ++L) {
    PvLevel level(width >> L);
    // Each level is a truncating box average straight from the full-size source.
    pixels.assign(static_cast<size_t>(level.width) * level.height, 0);
    const int32_t step = 1 << L;
    for (int32_t y = 0; y < level.height; ++y) {
      for (int32_t x = 0; x < level.width; ++x) {
        uint64_t sum[4] = {0, 0, 0, 0};
        for (int32_t dy = 0; dy < step; ++dy) {
          const uint32_t* row = argb + static_cast<size_t>(y * step + dy) * width + static_cast<size_t>(x) * step;
          for (int32_t dx = 0; dx < step; ++dx)
            for (int s = 0; s < 4; ++s) sum[s] += (row[dx] >> (8 * s)) & 0xFF;
        }
        uint32_t v = 0;
        // Each level pixel sums step * step source pixels, so shifting by twice the level divides
        // exactly by their number: level 2 sums 16 and shifts by 4.
        for (int s = 0; s < 4; ++s) v |= static_cast<uint32_t>(sum[s] >> (2 * L)) << (8 * s);
        pixels[static_cast<size_t>(y) * level.width + x] = v;
      }
    }
    for (int32_t y = 0; y < level.height; y += 4) {
      for (int32_t x = 0; x < level.width; x += 4) {
        // The window starts at the block's corner and reaches one pixel into the next blocks. Its
        // centre is pixel (2, 2), where pvBilinear shows the block's colour unmixed.
        uint32_t window[25];
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 5; ++c)
            window[5 * r + c] =
                pixels[static_cast<size_t>((y + r) & level.heightMask) * level.width + ((x + c) & level.widthMask)];
        // The first pick is the colour furthest from transparent black, with almost no preference
        // for position. The second is the one furthest from the first, favouring the centre.
        const uint32_t p1 = pvPickEndpoint(window, 0, 2.45e-6f);
        const uint32_t p2 = pvPickEndpoint(window, p1, 0.242f);
        const size_t idx = level.blockIndex(x >> 2, y >> 2);
        level.colorA[idx] = pvStoreA(pvQuantize5554(p2));
        level.colorB[idx] = pvStoreB(pvQuantize5554(p1));
      }
    }
    pvChooseModulation(level, pixels);
    // Walking the arrays by index gives the interleaved block order directly. Each block is its
    // modulation word followed by its colour word.
    for (size_t b = 0; b < level.colorA.size(); ++b) {
      pvPut32(out, at, level.modulation[b]);
      pvPut32(out, at + 4, pvPackColors(level.colorA[b], level.colorB[b], level.modeFlag[b]));
      at += 8;
    }
  }
  return out;
}

// An empty array tells the caller that the image was null or had a size that cannot be encoded.
array<signed char> PvrtcCompressor::compress(Image* image) {
  if (!image || !acceptsSize(image->getWidth(), image->getHeight())) return array<signed char>();
  const int32_t side = image->getWidth();
  std::vector<int32_t> argb(static_cast<size_t>(side) * side);
  image->getRGBRaw(argb.data(), 0, side, 0, 0, side, side);
  std::vector<uint8_t> bytes = encode(reinterpret_cast<const uint32_t*>(argb.data()), side, side);
  array<signed char> out(static_cast<int32_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) out[static_cast<int32_t>(i)] = static_cast<signed char>(bytes[i]);
  return out;
}

}  // namespace midp
