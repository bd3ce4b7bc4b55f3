/*
 * Works on arrays that the caller owns and sizes, and keeps no state between calls. Matrix
 * rotations share one path: an axis and angle or a 16.16 quaternion becomes a normalized float
 * quaternion, then a rotation matrix, then an affine product into the target. Keyframe data is
 * built in order, because tangents are weighted by the segment lengths and spline interpolation
 * consumes the tangents. Strip conversions write plain triangle lists, and mipmap sizes are
 * derived from the format code and the level's clamped dimensions.
 */
#include <cstdint>
#include "m3g/M3GMath.h"

#include <cmath>
#include <cstring>

namespace midp {

namespace {
constexpr float kM3gPi = 3.14159265358979f;
// As a float this literal is exactly 2^-16, so the multiplication adds no rounding error; only
// turning a large int32 into a float can lose low bits.
constexpr float kM3gFixedToFloat = 1.5258789e-5f;
}  // namespace

int32_t m3gSaturatingInt(double v) {
  // NaN is the one value unequal to itself. This test and the two range tests must precede the
  // cast, since converting an unrepresentable double to int32_t is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t m3gFloatToFixed(float v) {
  // Saturate: values from files and animation can lie outside what 16.16 holds.
  const double f = static_cast<double>(v) * 65536.0 + 0.5;
  if (!(f == f)) return 0;
  if (f >= 2147483647.0) return INT32_MAX;
  if (f <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(f);
}

namespace mat4 {

void setIdentity(float* m) {
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m, kIdentity, sizeof kIdentity);
}

// Compares exactly, without tolerance, so a matrix that is only nearly the identity, or one
// holding a NaN, returns false. The diagonal lies at indices 0, 5, 10 and 15, the multiples of 5.
bool isIdentity(const float* m) {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  }
  return true;
}

void postMultiply(float* m, const float* o) {
  // The product is gathered in a temporary because every column of a result row needs the whole
  // old row of m. This also lets o be the same matrix as m.
  float r[16];
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 4; ++c) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += m[row * 4 + k] * o[k * 4 + c];
      r[row * 4 + c] = s;
    }
  }
  std::memcpy(m, r, sizeof r);
}

// Each row of m is saved before it is overwritten, so no temporary matrix is needed. In return o
// must not be m itself: row 1 would then read the already changed row 0.
void postMultiplyAffine(float* m, const float* o) {
  for (int row = 0; row < 3; ++row) {
    const float a0 = m[row * 4], a1 = m[row * 4 + 1], a2 = m[row * 4 + 2], a3 = m[row * 4 + 3];
    for (int c = 0; c < 3; ++c) m[row * 4 + c] = a0 * o[c] + a1 * o[4 + c] + a2 * o[8 + c];
    m[row * 4 + 3] = a0 * o[3] + a1 * o[7] + a2 * o[11] + a3;
  }
}

// Equals a product with a translation matrix: only the last column changes, by the 3x3 block times
// (tx, ty, tz). The bottom row is skipped, so m must be affine.
void postTranslate(float* m, float tx, float ty, float tz) {
  for (int row = 0; row < 3; ++row)
    m[row * 4 + 3] += m[row * 4] * tx + m[row * 4 + 1] * ty + m[row * 4 + 2] * tz;
}

void postScale(float* m, float sx, float sy, float sz) {
  // Scaling from the right multiplies whole columns, so all four rows take part and the
  // translation column stays as it is.
  for (int row = 0; row < 4; ++row) {
    m[row * 4] *= sx;
    m[row * 4 + 1] *= sy;
    m[row * 4 + 2] *= sz;
  }
}

// The quaternion must already have unit length, as nothing is divided out here. For a half turn
// about z, (0, 0, 1, 0), r[0] and r[5] become -1 and r[10] stays 1.
void quaternionToMatrix(float* r, float x, float y, float z, float w) {
  r[0] = 1 - 2 * (y * y + z * z);
  r[1] = 2 * (x * y - z * w);
  r[2] = 2 * (x * z + y * w);
  r[3] = 0;
  r[4] = 2 * (x * y + z * w);
  r[5] = 1 - 2 * (x * x + z * z);
  r[6] = 2 * (y * z - x * w);
  r[7] = 0;
  r[8] = 2 * (x * z - y * w);
  r[9] = 2 * (y * z + x * w);
  r[10] = 1 - 2 * (x * x + y * y);
  r[11] = 0;
  r[12] = r[13] = r[14] = 0;
  r[15] = 1;
}

namespace {
void m3gApplyQuaternion(float* m, float x, float y, float z, float w) {
  const float len = std::sqrt(x * x + y * y + z * z + w * w);
  // A zero quaternion skips the division and yields the identity matrix, so m keeps its values.
  if (len > 0.0f) {
    x /= len;
    y /= len;
    z /= len;
    w /= len;
  }
  float r[16];
  quaternionToMatrix(r, x, y, z, w);
  postMultiplyAffine(m, r);
}
}  // namespace

void postRotate(float* m, float angle, float ax, float ay, float az) {
  // Besides saving work, this keeps a zero axis from reaching the division by len below.
  if (angle == 0.0f || (ax == 0.0f && ay == 0.0f && az == 0.0f)) return;
  // A quaternion uses half the angle: 90 degrees times 1/360 is 0.25, and times pi that is 45
  // degrees in radians.
  const float half = angle * 0.0027777778f * kM3gPi;
  const float len = std::sqrt(ax * ax + ay * ay + az * az);
  const float s = std::sin(half);
  m3gApplyQuaternion(m, s * ax / len, s * ay / len, s * az / len, std::cos(half));
}

void postRotateQuatFixed(float* m, int32_t x, int32_t y, int32_t z, int32_t w) {
  m3gApplyQuaternion(m, x * kM3gFixedToFloat, y * kM3gFixedToFloat, z * kM3gFixedToFloat,
                     w * kM3gFixedToFloat);
}

// Inverts the 3x3 block through its cofactors, then derives the new translation as minus the
// inverted block times the old one. The block must have a nonzero determinant, which is used as a
// divisor without a check. The old bottom row is ignored and rewritten as 0, 0, 0, 1.
void invertAffine(float* m) {
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  // Adjugate of the 3x3 block.
  const float A = std::fma(e, i, -f * h);
  const float B = std::fma(f, g, -d * i);
  const float C = std::fma(d, h, -e * g);
  const float det = std::fma(a, A, std::fma(b, B, c * C));
  const float inv = 1.0f / det;
  float r[9];
  r[0] = A * inv;
  r[1] = std::fma(c, h, -b * i) * inv;
  r[2] = std::fma(b, f, -c * e) * inv;
  r[3] = B * inv;
  r[4] = std::fma(a, i, -c * g) * inv;
  r[5] = std::fma(c, d, -a * f) * inv;
  r[6] = C * inv;
  r[7] = std::fma(b, g, -a * h) * inv;
  r[8] = std::fma(a, e, -b * d) * inv;
  // Saved first, because the loop overwrites the translation column row by row.
  const float tx = m[3], ty = m[7], tz = m[11];
  for (int row = 0; row < 3; ++row) {
    m[row * 4] = r[row * 3];
    m[row * 4 + 1] = r[row * 3 + 1];
    m[row * 4 + 2] = r[row * 3 + 2];
    m[row * 4 + 3] = -std::fma(r[row * 3], tx, std::fma(r[row * 3 + 1], ty, r[row * 3 + 2] * tz));
  }
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
}

void transpose(float* m) {
  for (int r = 0; r < 4; ++r) {
    // Starting right of the diagonal swaps each pair once; a full loop would swap it back.
    for (int c = r + 1; c < 4; ++c) {
      const float t = m[r * 4 + c];
      m[r * 4 + c] = m[c * 4 + r];
      m[c * 4 + r] = t;
    }
  }
}

void transformVectors(const float* m, float* v, int32_t count) {
  // Only complete groups of four are transformed: with count 10 the first 8 floats change and the
  // last 2 stay.
  for (int32_t i = 0; i + 3 < count; i += 4) {
    const float x = v[i], y = v[i + 1], z = v[i + 2], w = v[i + 3];
    for (int row = 0; row < 4; ++row) {
      v[i + row] = m[row * 4] * x + m[row * 4 + 1] * y + m[row * 4 + 2] * z + m[row * 4 + 3] * w;
    }
  }
}

// Goes through float one vector at a time, so raw values beyond 24 significant bits lose
// precision, and results outside the 16.16 range saturate.
void transformVectorsFixed(const float* m, int32_t* v, int32_t count) {
  for (int32_t i = 0; i + 3 < count; i += 4) {
    float f[4];
    for (int k = 0; k < 4; ++k) f[k] = v[i + k] * kM3gFixedToFloat;
    transformVectors(m, f, 4);
    for (int k = 0; k < 4; ++k) v[i + k] = m3gFloatToFixed(f[k]);
  }
}

}  // namespace mat4

void axisAngleToQuaternionFixed(int32_t angle, int32_t ax, int32_t ay, int32_t az, int32_t* out) {
  if (angle == 0 || (ax == 0 && ay == 0 && az == 0)) {
    out[0] = out[1] = out[2] = 0;
    out[3] = 65536;
    return;
  }
  // The factor is 1 / (360 * 65536), turning 16.16 degrees into half the angle in radians. For 90
  // degrees, 5898240 gives 0.25 * pi.
  const float half = static_cast<float>(angle) * 4.2385526e-8f * kM3gPi;
  const float fx = ax * kM3gFixedToFloat, fy = ay * kM3gFixedToFloat, fz = az * kM3gFixedToFloat;
  const float len = std::sqrt(fx * fx + fy * fy + fz * fz);
  const float s = std::sin(half);
  // The raw 16.16 component over a length in plain units leaves the result already scaled by
  // 65536. For 90 degrees about x, 0.7071 * 65536 gives 46341.
  out[0] = static_cast<int32_t>(s * static_cast<float>(ax) / len + 0.5f);
  out[1] = static_cast<int32_t>(s * static_cast<float>(ay) / len + 0.5f);
  out[2] = static_cast<int32_t>(s * static_cast<float>(az) / len + 0.5f);
  out[3] = static_cast<int32_t>(std::cos(half) * 65536.0f + 0.5f);
}

void normalizeQuaternionFixed(const int32_t* in, int32_t* out) {
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float f = in[k] * kM3gFixedToFloat;
    sum += f * f;
  }
  const float len = std::sqrt(sum);
  // The reciprocal length as a 16.16 factor, so the input needs a nonzero length. For (0, 0, 0,
  // 131072) the length is 2, the factor 32768, and the last component becomes 65536.
  const int64_t k64 = static_cast<int64_t>(65536.0f / len);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<int32_t>((k64 * in[k]) >> 16);
}

namespace keyframe {

// Needs times in ascending order. Halving keeps the answer inside [lo, hi] until at most six
// candidates remain, then a backward scan finishes. For times 0, 10, 20 and t = 15 it steps from
// index 2 to 1.
int32_t findKeyframe(const int32_t* times, int32_t t, int32_t lo, int32_t hi) {
  while (hi - lo > 5) {
    const int32_t mid = (lo + hi) >> 1;
    if (times[mid] <= t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  while (hi > lo && times[hi] > t) --hi;
  return hi;
}

// Keyframes outside first to last get length 0, as does the last one without looping. When
// looping, the last length wraps round to the first keyframe: times 0, 400, 1000 with duration
// 1500 give 400, 600, 500.
void computeSegmentLengths(const int32_t* times, int32_t count, int32_t first, int32_t last, int32_t duration,
                           bool loop, float* lengths) {
  for (int32_t i = 0; i < count; ++i) lengths[i] = 0.0f;
  if (first < last) {
    for (int32_t i = first; i < last; ++i) lengths[i] = static_cast<float>(times[i + 1] - times[i]);
    lengths[last] = loop ? static_cast<float>(duration - times[last] + times[first]) : 0.0f;
  } else if (first == last) {
    lengths[first] = loop ? static_cast<float>(duration) : 0.0f;
  }
}

// Takes half the difference between the neighbouring values and weights it by each side's share of
// the two segment lengths. The lengths must come from computeSegmentLengths with the same range
// and loop flag, since lengths[prev] is read as the incoming segment. Outgoing 600 and incoming
// 400 give factors 1.2 and 0.8. Ends of a non-looping sequence and keyframes out of range get zero
// tangents.
void computeTangents(const float* values, const float* lengths, int32_t count, int32_t n, int32_t first,
                     int32_t last, bool loop, float* tangents) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t prev = i, next = i;
    float fOut = 0.0f, fIn = 0.0f;
    if (i >= first && i <= last) {
      prev = (i != first) ? i - 1 : (loop ? last : first);
      next = (i != last) ? i + 1 : (loop ? first : last);
      if (loop || (i != first && i != last)) {
        const float dOut = lengths[i], dIn = lengths[prev], sum = dOut + dIn;
        if (sum > 0.0f) {
          if (dOut > 0.0f) fOut = 2.0f * dOut / sum;
          if (dIn > 0.0f) fIn = 2.0f * dIn / sum;
        }
      }
    }
    float* tOut = tangents + 2 * i * n;
    float* tIn = tOut + n;
    for (int32_t c = 0; c < n; ++c) {
      const float m = 0.5f * (values[next * n + c] - values[prev * n + c]);
      tOut[c] = m * fOut;
      tIn[c] = m * fIn;
    }
  }
}

void interpolate(int32_t type, float s, const float* a, const float* b, const float* tangentOut,
                 const float* tangentIn, int32_t n, float* out) {
  switch (type) {
    case STEP:
      for (int32_t c = 0; c < n; ++c) out[c] = a[c];
      break;
    case LINEAR:
      for (int32_t c = 0; c < n; ++c) out[c] = (1.0f - s) * a[c] + s * b[c];
      break;
    case SLERP: {
      float dot = 0.0f;
      for (int32_t c = 0; c < n; ++c) dot += a[c] * b[c];
      // Opposite quaternions describe the same rotation, so a negative dot product flips b to
      // blend along the shorter way. The result is a plain blend and is not brought back to unit
      // length.
      const float sb = dot < 0.0f ? -s : s;
      for (int32_t c = 0; c < n; ++c) out[c] = (1.0f - s) * a[c] + sb * b[c];
      break;
    }
    case SPLINE:
    case SQUAD: {
      const float s2 = s * s, s3 = s2 * s;
      // Cubic Hermite weights. At s = 0 only a counts and at s = 1 only b; at 0.5 they are 0.5,
      // 0.5, 0.125 and -0.125, so tangentOut belongs to a and tangentIn to b.
      const float h00 = 2 * s3 - 3 * s2 + 1, h01 = 1 - h00, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
      for (int32_t c = 0; c < n; ++c) {
        out[c] = h00 * a[c] + h10 * tangentOut[c] + h01 * b[c] + h11 * tangentIn[c];
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace keyframe

namespace strips {

// Counts whole strips only: lengths 4, 5, 3 with 8 entries available give 1, because the second
// strip would end at 9. The 64-bit sum cannot overflow.
int32_t stripsWithin(const uint16_t* lengths, int32_t stripCount, int32_t available) {
  int64_t used = 0;
  for (int32_t s = 0; s < stripCount; ++s) {
    used += lengths[s];
    if (used > available) return s;
  }
  return stripCount;
}

int32_t triangleCount(const uint16_t* lengths, int32_t stripCount) {
  int32_t t = 0;
  for (int32_t s = 0; s < stripCount; ++s) {
    if (lengths[s] >= 3) t += lengths[s] - 2;
  }
  return t;
}

// Strips occupy consecutive vertices, so p advances past short strips too. A strip of 4 from index
// 10 gives (10, 11, 12) and (12, 11, 13).
int32_t implicitToList(const uint16_t* lengths, int32_t stripCount, int32_t firstIndex, uint16_t* out) {
  int32_t o = 0, p = firstIndex;
  for (int32_t s = 0; s < stripCount; ++s) {
    const int32_t len = lengths[s];
    for (int32_t j = 0; j + 2 < len; ++j) {
      const int32_t v = p + j;
      out[o++] = static_cast<uint16_t>((j & 1) ? v + 1 : v);
      out[o++] = static_cast<uint16_t>((j & 1) ? v : v + 1);
      out[o++] = static_cast<uint16_t>(v + 2);
    }
    p += len;
  }
  return o;
}

int32_t explicitToList(const uint16_t* lengths, int32_t stripCount, const uint16_t* idx, uint16_t* out) {
  int32_t o = 0, p = 0;
  for (int32_t s = 0; s < stripCount; ++s) {
    const int32_t len = lengths[s];
    for (int32_t j = 0; j + 2 < len; ++j) {
      const uint16_t* v = idx + p + j;
      out[o++] = (j & 1) ? v[1] : v[0];
      out[o++] = (j & 1) ? v[0] : v[1];
      out[o++] = v[2];
    }
    p += len;
  }
  return o;
}

// For vertices 10 to 13 this gives (10, 11, 12) and (11, 13, 12): the same facing as the
// converters above, but odd triangles start at another vertex. Dropped triangles can make the
// returned count less than three times triangleCount, so use the return value as the list length.
int32_t stripArrayToList(const uint16_t* lengths, int32_t stripCount, int32_t firstIndex, const uint16_t* idx,
                         uint16_t* out) {
  int32_t o = 0, p = idx ? 0 : firstIndex;
  for (int32_t s = 0; s < stripCount; ++s) {
    const int32_t len = lengths[s];
    for (int32_t k = 2; k < len; ++k) {
      uint16_t a, b, c;
      if (idx) {
        a = idx[p + k - 2];
        b = idx[p + k - 1];
        c = idx[p + k];
        // Parity follows the position k in the strip, not the triangles written, so skipping one
        // leaves the winding of later ones intact.
        if (a == b || b == c || a == c) continue;
      } else {
        a = static_cast<uint16_t>(p + k - 2);
        b = static_cast<uint16_t>(p + k - 1);
        c = static_cast<uint16_t>(p + k);
      }
      out[o++] = a;
      out[o++] = (k & 1) ? c : b;
      out[o++] = (k & 1) ? b : c;
    }
    p += len;
  }
  return o;
}

}  // namespace strips

namespace vertexformat {

int32_t elementSize(int32_t type) {
  switch (type) {
    case BYTE:
      return 1;
    case SHORT:
    case HALF:
      return 2;
    case FIXED:
    case FLOAT:
      return 4;
    default:
      return 0;
  }
}

float decodeHalf(uint16_t h) {
  const int32_t e = (h >> 10) & 31;
  const float f = static_cast<float>(h & 0x3FF) / 1024.0f;
  // A zero exponent drops the implied 1 but keeps the scale of 2^-15, and exponent 31 is treated
  // as an ordinary number. 0x3C00 has exponent 15 and fraction 0, so magnitude 1.
  const float mag = std::ldexp(e != 0 ? 1.0f + f : f, e - 15);
  return static_cast<int16_t>(h) > 0 ? -mag : mag;
}

void toFloats(int32_t type, const uint8_t* src, int32_t count, float* out) {
  for (int32_t i = 0; i < count; ++i) {
    switch (type) {
      case BYTE:
        out[i] = static_cast<float>(reinterpret_cast<const int8_t*>(src)[i]);
        break;
      case SHORT: {
        int16_t v;
        // Copied bytewise because src may be unaligned for the wider types; values are read in
        // native byte order.
        std::memcpy(&v, src + 2 * i, 2);
        out[i] = static_cast<float>(v);
        break;
      }
      case FIXED: {
        int32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        out[i] = static_cast<float>(v) / 65536.0f;
        break;
      }
      case FLOAT:
        std::memcpy(out + i, src + 4 * i, 4);
        break;
      case HALF: {
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        out[i] = decodeHalf(v);
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace vertexformat

namespace mipmap {

int32_t bitsPerPixel(int32_t code) {
  // Only the low byte selects the format, so higher bits in the code have no effect. An unknown
  // code gives 0 here and in minimumLevelSize, hence a level size of 0.
  switch (code & 0xFF) {
    case 96:
    case 97:
      return 8;
    case 98:
    case 101:
    case 102:
    case 103:
      return 16;
    case 99:
      return 24;
    case 100:
      return 32;
    case 120:
    case 124:
    case 125:
      return 4;
    case 121:
      return 8;
    case 122:
    case 123:
      return 2;
    default:
      return 0;
  }
}

int32_t minimumLevelSize(int32_t code) {
  switch (code & 0xFF) {
    case 120:
      return 8;
    case 121:
      return 16;
    case 122:
    case 123:
    case 124:
    case 125:
      return 32;
    default:
      return 0;
  }
}

// Counts the halvings until both sides reach 1, including the base level: 8 x 4 gives 4. Two sizes
// below 1 give 0.
int32_t levelCountFor(int32_t width, int32_t height) {
  int32_t k = 0;
  while (k < 31 && ((static_cast<int64_t>(1) << k) <= width || (static_cast<int64_t>(1) << k) <= height)) ++k;
  return k;
}

// A side that has shrunk to nothing still counts as 1 pixel, and bits are rounded up to whole
// bytes. A 1 x 1 level of code 124 needs 4 bits, so 1 byte, which the minimum raises to 32.
int32_t levelSize(int32_t code, int32_t width, int32_t height, int32_t level) {
  const int32_t w = (width >> level) > 1 ? (width >> level) : 1;
  const int32_t h = (height >> level) > 1 ? (height >> level) : 1;
  const int64_t bytes = (static_cast<int64_t>(w) * h * bitsPerPixel(code) + 7) / 8;
  const int32_t minimum = minimumLevelSize(code);
  return static_cast<int32_t>(bytes < minimum ? minimum : bytes);
}

// Writes rows without padding. channels may be at most 4, the size of sum, and at least 3 with
// pack565. The source must cover levelWidth << sx by levelHeight << sy pixels. The shifts differ
// once one side has reached 1: level 2 of an 8 x 2 image is 2 x 1, with sx = 2 and sy = 1.
void averageLevel(const uint8_t* src, int32_t srcWidth, int32_t channels, int32_t levelWidth,
                  int32_t levelHeight, int32_t sx, int32_t sy, bool pack565, uint8_t* out) {
  const int32_t bw = 1 << sx, bh = 1 << sy, shift = sx + sy;
  for (int32_t y = 0; y < levelHeight; ++y) {
    for (int32_t x = 0; x < levelWidth; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int32_t row = y << sy; row < (y << sy) + bh; ++row) {
        const uint8_t* p = src + (static_cast<int64_t>(row) * srcWidth + (x << sx)) * channels;
        for (int32_t col = 0; col < bw; ++col, p += channels) {
          for (int32_t c = 0; c < channels; ++c) sum[c] += p[c];
        }
      }
      if (pack565) {
        const uint32_t r = sum[0] >> shift, g = sum[1] >> shift, b = sum[2] >> shift;
        // Keeps the top 5, 6 and 5 bits: (255, 128, 0) gives 0xF800 | 0x0400 = 0xFC00.
        const uint16_t v = static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xF8) >> 3);
        std::memcpy(out, &v, 2);
        out += 2;
      } else {
        for (int32_t c = 0; c < channels; ++c) *out++ = static_cast<uint8_t>(sum[c] >> shift);
      }
    }
  }
}

}  // namespace mipmap

}  // namespace midp
