/*
 * Draws square pictures from formulas (test patterns, shaded skin with a face, clothing), packs
 * them into 4 by 4 pixel blocks and scores RGBA bytes against a picture. A Picture holds side *
 * side pixels row by row as 0xAARRGGBB. skin makes an opaque base, layer a partly transparent
 * cover, and over joins them; boxLevel shrinks a picture, naiveLevel0 encodes it and psnr does the
 * scoring. The noise is a hash of position and seed, so the same arguments give the same pixels.
 */
#include "texgen/TexGen.h"

#include <algorithm>
#include <cmath>

#include "host/gl/FrameSink.h"

namespace texgen {

namespace {

// The clamp lets the drawing code overshoot: a dot in layer scales 220 by 1.3 to 286, which
// becomes 255 instead of spilling into the next channel.
uint32_t argbOf(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Smooth value noise in 0..1 with the given cell size, the same for every run.
double hash01(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double noise(double x, double y, double cell, int seed) {
  const double fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  // Smoothstep weights: 0.25 becomes 0.15625. Their slope is zero at the cell borders, which
  // softens the grid that plain linear blending would show.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed), c = hash01(ix, iy + 1, seed),
               d = hash01(ix + 1, iy + 1, seed);
  return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

constexpr uint32_t kTones[4] = {0xF3CDA4, 0xE0AC69, 0xB8763E, 0x7B4A26};

// Widens 4 bits to 5 by repeating the top bit, so that 0 stays 0, 15 becomes 31 and 8 becomes 17.
int e4(int v) { return (v << 1) | (v >> 3); }
int e3(int v) { return e4((v << 1) | (v >> 2)); }

// A block colour as the field stores it, widened to 5-5-5-4 (alpha, red, green, blue).
struct Stored {
  int a, r, g, b;
};

// Rounds a colour to what packWord can hold in the low half and widens it back, so that the
// encoder compares pixels with the colour really stored. Below alpha 15 there are 3 bits of alpha,
// 4 each of red and green and 3 of blue; opaque blue has 4 bits, so 16 turns into 17.
Stored storeA(int a, int r, int g, int b) {
  if (a < 15) return {a & ~1, e4(r >> 1), e4(g >> 1), e3(b >> 2)};
  return {15, r, g, e4(b >> 1)};
}

// The high half has one more blue bit than storeA in either form.
Stored storeB(int a, int r, int g, int b) {
  if (a < 15) return {a & ~1, e4(r >> 1), e4(g >> 1), e4(b >> 1)};
  return {a, r, g, b};
}

uint32_t expand(const Stored& s) {
  return argbOf(s.a * 17, (s.r * 33) >> 2, (s.g * 33) >> 2, (s.b * 33) >> 2);
}

// Bit 15 of each half marks the opaque form, and bit 0 of the low half stays clear. The shifts
// drop just the bits that storeA and storeB made by widening, so the inputs must come from those.
// An opaque pure red as a gives 0xFC00.
uint32_t packWord(const Stored& a, const Stored& b) {
  uint32_t wa = a.a == 15 ? 0x8000u | (a.r << 10) | (a.g << 5) | ((a.b >> 1) << 1)
                          : ((a.a >> 1) << 12) | ((a.r >> 1) << 8) | ((a.g >> 1) << 4) | ((a.b >> 2) << 1);
  uint32_t wb = b.a == 15 ? 0x8000u | (b.r << 10) | (b.g << 5) | b.b
                          : ((b.a >> 1) << 12) | ((b.r >> 1) << 8) | ((b.g >> 1) << 4) | (b.b >> 1);
  return wa | (wb << 16);
}

// Interleaves the bits of the block position, by in the even places and bx in the odd ones: bx 3,
// by 1 gives 1 + 2 + 8 = 11. side just has to cover the coordinates; naiveLevel0 passes pixels
// rather than blocks, and the extra high bits are zero.
size_t morton(int bx, int by, int side) {
  int bits = 0;
  while ((1 << bits) < side) ++bits;
  size_t index = 0;
  for (int i = 0; i < std::max(1, bits); ++i) {
    index |= static_cast<size_t>((by >> i) & 1) << (2 * i);
    index |= static_cast<size_t>((bx >> i) & 1) << (2 * i + 1);
  }
  return index;
}

int channel(uint32_t c, int s) { return static_cast<int>((c >> s) & 0xFF); }

// c taken k (0..1) of the way to the colour to.
uint32_t mix(uint32_t c, uint32_t to, double k) {
  auto m = [&](int sh) { return static_cast<int>(channel(c, sh) * (1 - k) + channel(to, sh) * k); };
  return argbOf(255, m(16), m(8), m(0));
}

// The face over skin colour c at fu (0..1 across the front of the head, left to right as
// seen from before it) and y (units above the chin). Features are mirrored about the
// middle; the eyes' quads cover 3.7 to 5.9 units and 0.07 to 0.35 of the width either
// side of it, and the hair's fringe comes down to 6, hiding the brows under most styles.
uint32_t face(uint32_t c, double fu, double y, bool female) {
  const double dx = std::fabs(fu - 0.5);
  if (dx < 0.05 && y >= 2.8 && y < 3.6) c = mix(c, 0xFF000000u, 0.1);  // the nose's shadow
  if (female) {
    if (std::hypot((fu - 0.5) / 0.16, (y - 1.9) / 0.55) < 1)  // lips, parted by a darker line
      return std::fabs(y - 1.9) < 0.12 ? 0xFF8C2838u : 0xFFC8405Au;
    // The brow is highest, 6.65, at 0.21 from the middle and falls to 6.3 at both ends, 0.07 and
    // 0.35.
    const double arch = 6.3 + 0.35 * (1 - std::fabs(dx - 0.21) / 0.14);
    if (dx > 0.07 && dx < 0.35 && y >= arch && y < arch + 0.3) return 0xFF4A3428u;  // thin brows
    if (std::hypot((dx - 0.3) / 0.09, (y - 2.9) / 0.6) < 1) return mix(c, 0xFFE87088u, 0.35);  // cheeks
    return c;
  }
  if (dx > 0.06 && dx < 0.35 && y >= 6.2 && y < 6.9) return 0xFF3A2A20u;  // brows
  if (dx < 0.14 && y >= 1.7 && y < 2.2)                                   // the mouth
    return argbOf(255, static_cast<int>(channel(c, 16) * 0.72), static_cast<int>(channel(c, 8) * 0.48),
                  static_cast<int>(channel(c, 0) * 0.45));
  return c;
}

}  // namespace

std::vector<std::string> sampleNames() {
  return {"gradient", "radial", "skin-noise", "checkerboard", "alpha-edges", "skin-layer"};
}

Picture sample(const std::string& name, int side) {
  Picture p{side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  const double s = side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint32_t& out = p.argb[static_cast<size_t>(y) * side + x];
      const double u = x / s, v = y / s;
      if (name == "gradient") {
        out = argbOf(255, static_cast<int>(255 * u), static_cast<int>(255 * v), static_cast<int>(255 * (1 - u) * v));
      } else if (name == "radial") {
        // d is 1 at the middle of an edge and about 1.41 in the corners, where red falls below 0
        // and blue rises above 255 until argbOf clamps them.
        const double d = std::hypot(u - 0.5, v - 0.5) * 2;
        out = argbOf(255, static_cast<int>(255 * (1 - d)), static_cast<int>(128 + 100 * std::cos(d * 6)),
                     static_cast<int>(255 * d));
      } else if (name == "skin-noise") {
        const double n = 0.6 * noise(x, y, s / 8, 1) + 0.4 * noise(x, y, s / 32, 2);
        out = argbOf(255, static_cast<int>(200 + 50 * n), static_cast<int>(150 + 45 * n),
                     static_cast<int>(110 + 40 * n));
      } else if (name == "checkerboard") {
        out = ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xFF202020u;
      } else if (name == "alpha-edges") {
        const bool inside = std::hypot(u - 0.5, v - 0.5) < 0.3 || (u > 0.1 && u < 0.25 && v > 0.1 && v < 0.9);
        out = inside ? argbOf(255, static_cast<int>(255 * u), 90, static_cast<int>(255 * v)) : 0u;
      }
    }
  }
  // No branch in the loop draws this name, so p is still blank and gets dropped here. An unknown
  // name returns that blank, fully transparent picture.
  if (name == "skin-layer") return over(skin(1, 1, side), layer(1, 0x2E5FA8, 1, side));
  return p;
}

Picture skin(int tone, int part, int side, bool female) {
  Picture p{side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  const uint32_t base = kTones[std::clamp(tone, 0, 3)];
  const double s = side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double u = x / s, v = y / s;
      // A head's face and the rest of its skin are each shaded across their own half.
      const double across = part != 0 ? u : u < kFaceWidth ? u / kFaceWidth : (u - kFaceWidth) / (1 - kFaceWidth);
      // The cosine is 1 in the middle and about 0.02 at the edges, so brightness falls from 1 to
      // about 0.85 as on a rounded body; the noise adds at most 0.03 either way.
      double shade = 0.85 + 0.15 * std::cos((across - 0.5) * 3.1) + 0.06 * (noise(x, y, s / 6, 7 + part) - 0.5);
      if (part == 3) shade -= 0.1 * v;
      uint32_t c = argbOf(255, static_cast<int>(channel(base, 16) * shade), static_cast<int>(channel(base, 8) * shade),
                          static_cast<int>(channel(base, 0) * shade));
      // Takes pixel centres and turns y over, as rows count down from the top while face counts up
      // from the chin.
      if (part == 0 && u < kFaceWidth)
        c = face(c, (x + 0.5) / (s * kFaceWidth), kHeadRows * (1 - (y + 0.5) / s), female);
      p.argb[static_cast<size_t>(y) * side + x] = c;
    }
  }
  return p;
}

// Pixels outside the cloth stay fully transparent, so over lets the skin show there. cover is used
// for part 2 alone: 0.5 clothes the upper half of its rows.
Picture layer(int style, uint32_t rgb, int part, int side, double cover) {
  Picture p{side, std::vector<uint32_t>(static_cast<size_t>(side) * side, 0)};
  const double s = side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double u = x / s, v = y / s;
      // Where the cloth covers the part: a cap on the head, a top down to the wrists,
      // trousers (or shorts or a skirt) from the hips, shoes over the whole foot.
      const bool covered = part == 0 ? v < 0.3 : part == 1 ? v < 0.8 : part == 2 ? v < cover : true;
      if (!covered) continue;
      double k = 1.0;
      if (style == 1 && (y * 8 / side) % 2 == 1) k = 0.7;                      // stripes
      if (style == 2 && std::fmod(u * 8, 1.0) < 0.3 && std::fmod(v * 8, 1.0) < 0.3) k = 1.3;  // dots
      if (style == 3 && ((x * 4 / side + y * 4 / side) & 1)) k = 0.8;          // squares
      k *= 0.9 + 0.1 * std::cos((u - 0.5) * 3.1);
      p.argb[static_cast<size_t>(y) * side + x] = argbOf(255, static_cast<int>(channel(rgb, 16) * k),
                                                         static_cast<int>(channel(rgb, 8) * k),
                                                         static_cast<int>(channel(rgb, 0) * k));
    }
  }
  return p;
}

// Puts b on top of a. Pixels are paired by index, so both need the same side.
Picture over(const Picture& a, const Picture& b) {
  Picture out = a;
  for (size_t i = 0; i < out.argb.size() && i < b.argb.size(); ++i) {
    const int sa = channel(b.argb[i], 24), da = channel(a.argb[i], 24);
    const int oa = sa + da * (255 - sa) / 255;
    if (oa == 0) {
      out.argb[i] = 0;
      continue;
    }
    int c[3];
    for (int k = 0; k < 3; ++k) {
      const int sh = 16 - 8 * k;
      // Weights the colours by their share of the coverage and divides by the total, as they are
      // not premultiplied. With sa 128 over an opaque pixel, 200 over 100 gives (25600 + 12700) /
      // 255 = 150. The zero test above keeps this from dividing by 0.
      c[k] = (channel(b.argb[i], sh) * sa + channel(a.argb[i], sh) * da * (255 - sa) / 255) / oa;
    }
    out.argb[i] = argbOf(oa, c[0], c[1], c[2]);
  }
  return out;
}

// An output pixel is the average of step * step input pixels, alpha included, rounded down: level
// 2 sums 16 pixels and shifts by 4.
Picture boxLevel(const Picture& p, int level) {
  const int side = p.side >> level, step = 1 << level;
  Picture out{side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < step; ++dy)
        for (int dx = 0; dx < step; ++dx)
          for (int k = 0; k < 4; ++k)
            sum[k] += channel(p.argb[static_cast<size_t>(y * step + dy) * p.side + x * step + dx], 8 * k);
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(sum[k] >> (2 * level)) << (8 * k);
      out.argb[static_cast<size_t>(y) * side + x] = v;
    }
  return out;
}

// Encodes 4 by 4 pixels into 8 bytes, looking at no other block. side has to be a power of two, or
// morton would give places beyond blocks * blocks; below 4 there is one block, and the % side
// repeats the pixels to fill it.
std::vector<uint8_t> naiveLevel0(const Picture& p) {
  const int side = p.side, blocks = std::max(side, 4) / 4;
  std::vector<uint8_t> out(static_cast<size_t>(blocks) * blocks * 8, 0);
  // Eighths of the second colour in the four choices: between 0 and 240 they give 0, 90, 150 and
  // 240.
  static constexpr int kW[4] = {0, 3, 5, 8};
  for (int by = 0; by < blocks; ++by) {
    for (int bx = 0; bx < blocks; ++bx) {
      int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const uint32_t px = p.argb[static_cast<size_t>((by * 4 + r) % side) * side + (bx * 4 + c) % side];
          for (int k = 0; k < 4; ++k) {
            lo[k] = std::min(lo[k], channel(px, 8 * k));
            hi[k] = std::max(hi[k], channel(px, 8 * k));
          }
        }
      // Undoes expand's scaling: 132 gives 543 / 33 = 16, and 16 expands to 132 again. Alpha goes
      // by (v + 7) / 17, so 248 and up takes the opaque form.
      auto q5 = [](int v) { return (v * 4 + 15) / 33; };
      const Stored a = storeA((lo[3] + 7) / 17, q5(lo[2]), q5(lo[1]), q5(lo[0]));
      const Stored b = storeB((hi[3] + 7) / 17, q5(hi[2]), q5(hi[1]), q5(hi[0]));
      const uint32_t ea = expand(a), eb = expand(b);
      uint32_t bits = 0;
      for (int i = 0; i < 16; ++i) {
        const uint32_t px = p.argb[static_cast<size_t>((by * 4 + i / 4) % side) * side + (bx * 4 + i % 4) % side];
        int64_t best = INT64_MAX;
        int chosen = 0;
        for (int m = 0; m < 4; ++m) {
          int64_t err = 0;
          for (int k = 0; k < 4; ++k) {
            const int v = (channel(ea, 8 * k) * (8 - kW[m]) + channel(eb, 8 * k) * kW[m]) >> 3;
            err += static_cast<int64_t>(v - channel(px, 8 * k)) * (v - channel(px, 8 * k));
          }
          if (err < best) {
            best = err;
            chosen = m;
          }
        }
        bits |= static_cast<uint32_t>(chosen) << (2 * i);
      }
      // The choices fill the first four bytes and the colours the last four, both low byte first.
      const size_t at = morton(bx, by, side) * 8;
      const uint32_t colours = packWord(a, b);
      for (int k = 0; k < 4; ++k) {
        out[at + k] = static_cast<uint8_t>(bits >> (8 * k));
        out[at + 4 + k] = static_cast<uint8_t>(colours >> (8 * k));
      }
    }
  }
  return out;
}

double psnr(const Picture& p, const std::vector<uint8_t>& rgba) {
  double sum = 0;
  const size_t n = p.argb.size();
  if (rgba.size() < n * 4 || n == 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = p.argb[i];
    const int src[4] = {channel(c, 16), channel(c, 8), channel(c, 0), channel(c, 24)};
    for (int k = 0; k < 4; ++k) {
      const double d = static_cast<double>(rgba[i * 4 + k]) - src[k];
      sum += d * d;
    }
  }
  const double mse = sum / (4.0 * static_cast<double>(n));
  // A perfect match would divide by zero, so it is reported as 99; a mean squared error of 1 gives
  // about 48.1.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool writePng(const Picture& p, const std::string& path) {
  host::gl::FrameImage image;
  image.width = image.height = p.side;
  image.rgba.resize(p.argb.size() * 4);
  for (size_t i = 0; i < p.argb.size(); ++i) {
    // The word has alpha on top while the image wants R, G, B, A bytes; the casts keep just the
    // low 8 bits of each shift.
    const uint32_t c = p.argb[i];
    image.rgba[i * 4] = static_cast<uint8_t>(c >> 16);
    image.rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
    image.rgba[i * 4 + 2] = static_cast<uint8_t>(c);
    image.rgba[i * 4 + 3] = static_cast<uint8_t>(c >> 24);
  }
  return host::gl::writePng(image, path);
}

}  // namespace texgen
