// Random numbers, fixed-point helpers and float wrappers.
#include <cmath>

#include "runtime/MathUtil.h"
#include "runtime/Random.h"
#include "runtime/System.h"

namespace midp {

// --- Random ---

Random::Random() { setSeed(System::currentTimeMillis()); }

Class* Random::getClass() {
  return new NamedClass("java.util.Random", []() -> Object* { return new Random(); });
}

int32_t Random::nextInt(int32_t n) {
  uint32_t un = static_cast<uint32_t>(n);
  // True for powers of two, and for 0, which yields 0. The product keeps the top bits of the draw:
  // n = 8 uses the upper three of 31.
  if ((un & (0u - un)) == un) return static_cast<int32_t>((static_cast<int64_t>(n) * next(31)) >> 31);
  int32_t bits, val;
  // Draws again when bits falls in the last, incomplete block of n values, which would favour
  // small results. For n = 3 the draws 2147483646 and 2147483647 are rejected: block start plus 2
  // passes the int maximum and turns negative.
  do {
    bits = next(31);
    val = bits % n;
  } while (static_cast<int32_t>(static_cast<uint32_t>(bits) - static_cast<uint32_t>(val) +
                                static_cast<uint32_t>(n - 1)) < 0);
  return val;
}

// --- MathUtil ---

namespace {

// 16.16 roots of the raw inputs 0..47.
constexpr int32_t kSmallRoots[48] = {0,    256,  362,  443,  512,  572,  627,  677,  724,  768,  810,  849,
                                     887,  923,  958,  991,  1024, 1056, 1086, 1116, 1145, 1173, 1201, 1227,
                                     1254, 1280, 1305, 1330, 1355, 1378, 1402, 1425, 1448, 1471, 1493, 1515,
                                     1536, 1557, 1578, 1599, 1619, 1639, 1659, 1679, 1698, 1717, 1736, 1755};

}  // namespace

int32_t MathUtil::fixedSqrt(int32_t v) {
  if (v < 0) return 0;
  if (v < 48) return kSmallRoots[v];
  // Scale small and large inputs into the range the bisection handles well.
  int32_t w = v < 1755 ? v * 4 : (v > 0x400000 ? v >> 2 : v);
  // Scaling by 4 changes the root by 2, which the returns at the end undo.
  int32_t r;
  if (w >= 65201 && w < 65800) {
    r = (w + 65536) >> 1;  // close to 1.0: linear
  } else {
    // In real terms 2 + w/8 is never below the root of w, and the cap of 128.0 exceeds the largest
    // root, about 90.5. The lower bound suits the smallest w, 192, whose root is about 3547.
    int32_t hi = min(0x20000 + (w >> 3), 0x800000);
    int32_t lo = 1755;
    r = (hi + lo) >> 1;
    // Thirteen halvings shrink a bracket of 131072 to 16 raw units; wider brackets end coarser.
    for (int i = 0; i < 13; ++i) {
      if (fixedMul(r, r) <= w)
        lo = r;
      else
        hi = r;
      r = (hi + lo) >> 1;
    }
  }
  if (v < 1755) return r >> 1;
  if (v > 0x400000) return r << 1;
  return r;
}

float MathUtil::sqrt(float v) { return std::sqrt(v); }

float MathUtil::hypotf(float a, float b) {
  float sum = a * a + b * b;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

int32_t MathUtil::wrapAngleFixed(int32_t a) {
  // 180 and 360 degrees in 16.16; 64 bits keep the additions below from overflowing. 190 degrees
  // counts one turn and becomes -170.
  const int64_t half = 0xB40000, full = 0x1680000;
  int64_t x = a;
  if (x > half) {
    int64_t turns = (x + half) / full;
    x -= (turns < 1 ? 1 : turns) * full;
  } else if (x < -half) {
    int64_t turns = (half - x) / full;
    x += (turns < 1 ? 1 : turns) * full;
  }
  return static_cast<int32_t>(x);
}

float MathUtil::wrapAngle(float a) {
  if (a > 180.0f) {
    int32_t turns = static_cast<int32_t>((a + 180.0f) / 360.0f);
    a -= static_cast<float>(max(1, turns)) * 360.0f;
  } else if (a < -180.0f) {
    int32_t turns = static_cast<int32_t>((180.0f - a) / 360.0f);
    a += static_cast<float>(max(1, turns)) * 360.0f;
  }
  return a;
}

int32_t MathUtil::approach(int32_t elapsedMs, float value, float target, float rate) {
  if (value == target) return static_cast<int32_t>(value);
  float d = target - value;
  // The step is a share of the remaining distance, so movement slows near the target: from 0 to
  // 100 in 16 ms at rate 0.01 it is 16.
  float step = d * static_cast<float>(elapsedMs) * rate;
  if (step > -1.0f && step < 1.0f) {
    // Keeps slow movement from stalling in truncation; even 0 ms moves one unit.
    step = static_cast<float>(sign(static_cast<int32_t>(d)));
  } else if ((d > 0 && value + step > target) || (d < 0 && value + step < target)) {
    step = d;
  }
  return static_cast<int32_t>(value + step);
}

int32_t MathUtil::smoothStepFixed(int32_t edge0, int32_t edge1, int32_t x) {
  if (x < edge0) return 0;
  if (x >= edge1) return 65536;
  // Both tests above have failed, so equal edges never reach this division. Halfway, t = 32768
  // gives 49152 - 16384 = 32768.
  int32_t t = fixedDiv(x - edge0, edge1 - edge0);
  int32_t t2 = fixedMul(t, t);
  return 3 * t2 - 2 * fixedMul(t2, t);
}

float MathUtil::smoothStep(float edge0, float edge1, float x) {
  if (x < edge0) return 0.0f;
  if (x >= edge1) return 1.0f;
  float t = (x - edge0) / (edge1 - edge0);
  return -2.0f * t * t * t + 3.0f * t * t;
}

int32_t MathUtil::blendColor(int32_t c0, int32_t c1, int32_t f) {
  int32_t a[3], b[3], out[3];
  unpackRGB(c0, a);
  unpackRGB(c1, b);
  // Each product rounds down, so blending 255 with 255 at f = 32768 gives 127 + 127 = 254. Keep f
  // within 0..65536: packRGB does not mask, and an outsized component would spill into its
  // neighbour.
  for (int i = 0; i < 3; ++i) out[i] = fixedMul(f, a[i]) + fixedMul(65536 - f, b[i]);
  return packRGB(out);
}

// --- Math ---

float Math::sin(float radians) { return std::sin(radians); }
float Math::cos(float radians) { return std::cos(radians); }
float Math::atan2(float y, float x) { return std::atan2(y, x); }
float Math::abs(float v) { return std::fabs(v); }

}  // namespace midp
