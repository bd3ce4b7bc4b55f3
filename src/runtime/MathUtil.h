#pragma once
// Static number helpers: 16.16 fixed point (65536 = 1.0), angles in degrees, easing and
// colours; and Math, the float wrappers in radians.
#include <cstdint>

namespace midp {

class MathUtil {
 public:
  static int32_t max(int32_t a, int32_t b) { return a < b ? b : a; }
  static int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
  static float maxf(float a, float b) { return a > b ? a : b; }
  static float minf(float a, float b) { return a < b ? a : b; }
  // The most negative int stays itself.
  static int32_t abs(int32_t v) {
    int32_t neg = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    return neg > v ? neg : v;
  }
  static int32_t sign(int32_t v) { return v >= 1 ? 1 : (v == 0 ? 0 : -1); }
  // lo wins when lo > hi.
  static int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return max(lo, min(hi, v)); }
  static float clampf(float v, float lo, float hi) { return maxf(lo, minf(hi, v)); }

  static int32_t fixedMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
  }
  // 0 when b is 0.
  static int32_t fixedDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(a) * 65536) / b);
  }
  static int32_t fixedSqrt(int32_t v);
  static float sqrt(float v);
  static float hypotf(float a, float b);

  static float toRadians(float deg) { return deg * 0.0174533f; }
  static float toDegrees(float rad) { return rad * 57.29578f; }
  // Into -180 .. 180 (both kept): 540 becomes -180, -540 becomes 180.
  static int32_t wrapAngleFixed(int32_t a);
  static float wrapAngle(float a);
  static int32_t angleDiffFixed(int32_t a, int32_t b) {
    return wrapAngleFixed(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
  }
  // Moves value towards target at rate per millisecond, at least one whole unit per call
  // unless the distance is below one; never past the target. Truncated toward zero.
  static int32_t approach(int32_t elapsedMs, float value, float target, float rate);
  static int32_t smoothStepFixed(int32_t edge0, int32_t edge1, int32_t x);
  static float smoothStep(float edge0, float edge1, float x);

  static void unpackRGB(int32_t c, int32_t rgb[3]) {
    rgb[0] = (c >> 16) & 255;
    rgb[1] = (c >> 8) & 255;
    rgb[2] = c & 255;
  }
  static int32_t packRGB(const int32_t rgb[3]) { return (rgb[0] << 16) + (rgb[1] << 8) + rgb[2]; }
  // f (16.16) of c0 plus 1 - f of c1 per component: f = 65536 gives c0, 0 gives c1.
  static int32_t blendColor(int32_t c0, int32_t c1, int32_t f);
};

class Math {
 public:
  static float sin(float radians);
  static float cos(float radians);
  static float atan2(float y, float x);
  static float abs(float v);
  static int32_t abs(int32_t v) { return MathUtil::abs(v); }
};

}  // namespace midp
