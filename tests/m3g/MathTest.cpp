/*
 * Checks the matrix, quaternion, keyframe, triangle strip, vertex format, mipmap and fixed-point
 * helpers against numbers worked out by hand. The functions under test are free functions that
 * work on caller-supplied arrays, so a test fills local buffers, calls the function and compares
 * what was written. Matrices are row-major with the translation in elements 3, 7 and 11. The tests
 * share no state and can run in any order, though inside a test later steps often reuse the buffer
 * an earlier call filled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "m3g/M3GMath.h"

using namespace midp;

namespace {

// The list decides how many elements are compared, so the same helper also serves the eight floats
// of two transformed vectors. A tolerance of 0 demands exact equality.
void expectMatrix(const float* actual, std::initializer_list<float> expected, float tol = 1e-5f) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(actual[i], e, tol) << "element " << i / 4 << "," << i % 4;
    ++i;
  }
}

// Takes int so that literals such as 0xBEEF need no cast at the call site; the cast inside keeps
// only the low 16 bits.
std::vector<uint16_t> u16(std::initializer_list<int> v) {
  std::vector<uint16_t> r;
  for (int x : v) r.push_back(static_cast<uint16_t>(x));
  return r;
}

}  // namespace

TEST(Mat4, ProductsAgainstHandComputedMatrices) {
  float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float o[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 1, 0, 0, 1};
  // The result is m · o, written back into m: element 0 is 1·2 + 4·1 = 6 and element 3 is 1·1 +
  // 2·2 + 3·3 + 4·1 = 18.
  mat4::postMultiply(m, o);
  expectMatrix(m, {6, 6, 12, 18, 18, 18, 28, 46, 30, 30, 44, 74, 42, 42, 60, 102});

  // The affine form ignores both bottom rows: only the upper 3x4 block and the
  // translation column are combined, the bottom row of m stays.
  float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 7, 7, 7, 7};
  // The 9s would show up if this bottom row were read: element 0 would be 1·2 + 4·9 = 38 instead
  // of 2. The translation still gets a's own column added, 1·1 + 2·2 + 3·3 + 4 = 18.
  const float b[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 9, 9, 9, 9};
  mat4::postMultiplyAffine(a, b);
  expectMatrix(a, {2, 6, 12, 18, 10, 18, 28, 46, 18, 30, 44, 74, 7, 7, 7, 7});
}

TEST(Mat4, TranslateScaleRotateCompose) {
  float m[16];
  mat4::setIdentity(m);
  mat4::postTranslate(m, 1, 2, 3);
  mat4::postRotate(m, 90, 0, 0, 2);  // axis length does not matter
  mat4::postScale(m, 2, 3, 4);
  // T · Rz(90) · S
  expectMatrix(m, {0, -3, 0, 1, 2, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1});
  // Two vectors of four components. The first has w = 1 and picks up the translation, giving (1, 2
  // + 2, 3); the second has w = 0 and is only rotated and scaled, giving (-3, 0, 0).
  float v[8] = {1, 0, 0, 1, 0, 1, 0, 0};
  mat4::transformVectors(m, v, 8);
  expectMatrix(v, {1, 4, 3, 1, -3, 0, 0, 0});

  // A zero angle and a zero-length axis must both leave the matrix exactly as it was; the latter
  // has no direction, and normalising it would divide by zero.
  float unchanged[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  mat4::postRotate(unchanged, 0, 1, 0, 0);
  mat4::postRotate(unchanged, 45, 0, 0, 0);
  expectMatrix(unchanged, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0);

  float q[16];
  mat4::setIdentity(q);
  // The components are x, y, z, w in 16.16. 46341 is 65536 · sin 45° rounded, the half angle of
  // the 90° turn.
  mat4::postRotateQuatFixed(q, 0, 46341, 0, 46341);  // 90° about y, normalised on the way
  expectMatrix(q, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
}

TEST(Mat4, InvertAffineAndTranspose) {
  float m[16];
  mat4::setIdentity(m);
  mat4::postTranslate(m, 5, -2, 1);
  mat4::postRotate(m, 30, 1, 1, 0);
  mat4::postScale(m, 2, 2, 0.5f);
  float inv[16];
  for (int i = 0; i < 16; ++i) inv[i] = m[i];
  inv[12] = 9;  // the inverse's bottom row is written, whatever was there
  mat4::invertAffine(inv);
  // This is the full 4x4 product, so a 9 left in inv[12] would reappear in m[12] and fail the
  // comparison with the identity.
  mat4::postMultiply(m, inv);
  float id[16];
  mat4::setIdentity(id);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], id[i], 1e-5f);

  float t[16];
  mat4::setIdentity(t);
  mat4::postTranslate(t, 1, 2, 3);
  mat4::invertAffine(t);
  expectMatrix(t, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1});

  float tr[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  mat4::transpose(tr);
  expectMatrix(tr, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, 0);
}

TEST(Mat4, FixedPointVectorTransform) {
  float m[16];
  mat4::setIdentity(m);
  int32_t v[4] = {98304, -65536, 1, 65536};
  // The count is in components, not vectors. Here 98304 is 1.5 in 16.16; adding one half and
  // truncating leaves positive whole results alone but moves negative ones a unit toward zero.
  mat4::transformVectorsFixed(m, v, 4);
  EXPECT_EQ(v[0], 98304);
  EXPECT_EQ(v[1], -65535);  // -1.0 + 0.5 truncates toward zero
  EXPECT_EQ(v[3], 65536);
  mat4::postScale(m, 2, 1, 1);
  int32_t w[4] = {98304, 0, 0, 65536};
  mat4::transformVectorsFixed(m, w, 4);
  EXPECT_EQ(w[0], 196608);
}

TEST(Quaternion, AxisAngleAndNormalisation) {
  int32_t q[4];
  axisAngleToQuaternionFixed(0, 0, 65536, 0, q);
  EXPECT_EQ(q[3], 65536);
  // A zero axis gives the identity rotation even with a 90° angle. The OR below is zero only when
  // x, y and z all are.
  axisAngleToQuaternionFixed(90 * 65536, 0, 0, 0, q);
  EXPECT_EQ(q[0] | q[1] | q[2], 0);
  EXPECT_EQ(q[3], 65536);

  axisAngleToQuaternionFixed(90 * 65536, 0, 65536, 0, q);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 46341);
  EXPECT_EQ(q[2], 0);
  EXPECT_EQ(q[3], 46341);
  int32_t n[4];
  normalizeQuaternionFixed(q, n);
  // The exact value is 46340.95. The axis-angle conversion gives 46341, while normalising its
  // result ends one unit lower.
  EXPECT_EQ(n[1], 46340);
  EXPECT_EQ(n[3], 46340);

  const int32_t doubled[4] = {0, 0, 0, 131072};
  normalizeQuaternionFixed(doubled, n);
  EXPECT_EQ(n[3], 65536);
  EXPECT_EQ(m3gFloatToFixed(0.5f), 32768);
  EXPECT_EQ(m3gFloatToFixed(-1.0f), -65535);
}

TEST(Keyframe, FindKeyframeBisectsThenSteps) {
  std::vector<int32_t> times;
  for (int i = 0; i < 40; ++i) times.push_back(i * 10);
  // The result is the last index whose time is not after the given one, kept within lo and hi: 9
  // still belongs to keyframe 0, 10 starts keyframe 1, and 1000 stays at 39.
  EXPECT_EQ(keyframe::findKeyframe(times.data(), 0, 0, 39), 0);
  EXPECT_EQ(keyframe::findKeyframe(times.data(), 9, 0, 39), 0);
  EXPECT_EQ(keyframe::findKeyframe(times.data(), 10, 0, 39), 1);
  EXPECT_EQ(keyframe::findKeyframe(times.data(), 255, 0, 39), 25);
  EXPECT_EQ(keyframe::findKeyframe(times.data(), 1000, 0, 39), 39);
  EXPECT_EQ(keyframe::findKeyframe(times.data(), -5, 3, 39), 3);  // nothing before: lo
}

TEST(Keyframe, SegmentLengthsAndTangents) {
  const int32_t times[5] = {0, 100, 300, 600, 700};
  float len[5];
  // Entry i is the time from keyframe i to the next one in the valid range 2 to 4; entries outside
  // the range become 0. When looping, the last one wraps through the duration to the first valid
  // keyframe, 1000 - 700 + 300 = 600.
  keyframe::computeSegmentLengths(times, 5, 2, 4, 1000, true, len);
  const float expectLoop[5] = {0, 0, 300, 100, 1000 - 700 + 300};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(len[i], expectLoop[i]) << i;
  keyframe::computeSegmentLengths(times, 5, 2, 4, 1000, false, len);
  EXPECT_FLOAT_EQ(len[4], 0);
  // A range of one keyframe wraps onto itself, so its segment is the whole duration.
  keyframe::computeSegmentLengths(times, 5, 3, 3, 1000, true, len);
  EXPECT_FLOAT_EQ(len[3], 1000);
  EXPECT_FLOAT_EQ(len[2], 0);

  // Unequal segments weight the tangents: 2·dOut/sum and 2·dIn/sum.
  const int32_t t3[3] = {0, 100, 400};
  const float v3[3] = {0, 1, 5};
  float l3[3], tan3[6];
  // The tangents are weighted by these lengths, here 100, 300 and 0, so they must be computed
  // first.
  keyframe::computeSegmentLengths(t3, 3, 0, 2, 0, false, l3);
  keyframe::computeTangents(v3, l3, 3, 1, 0, 2, false, tan3);
  EXPECT_FLOAT_EQ(tan3[0], 0);  // first and last keyframes under CONSTANT
  EXPECT_FLOAT_EQ(tan3[1], 0);
  // With one component, keyframe 1 owns entries 2 and 3. Half the difference of its neighbours is
  // (5 - 0) / 2 = 2.5, which the weights turn into 3.75 and 1.25.
  EXPECT_FLOAT_EQ(tan3[2], 2.5f * 2 * 300 / 400);
  EXPECT_FLOAT_EQ(tan3[3], 2.5f * 2 * 100 / 400);
  EXPECT_FLOAT_EQ(tan3[4], 0);
}

TEST(Keyframe, InterpolationKernels) {
  const float a[4] = {0, 0, 0, 1}, b[4] = {0, 0, 0, -1};
  float out[4] = {9, 9, 9, 9};
  keyframe::interpolate(keyframe::SLERP, 0.5f, a, b, nullptr, nullptr, 4, out);
  EXPECT_FLOAT_EQ(out[3], 1.0f);  // b flipped into a's hemisphere
  // LINEAR does not flip b, so w runs straight from 1 to -1 and is 1 - 0.25 · 2 = 0.5 at a
  // quarter.
  keyframe::interpolate(keyframe::LINEAR, 0.25f, a, b, nullptr, nullptr, 4, out);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  keyframe::interpolate(keyframe::STEP, 0.9f, a, b, nullptr, nullptr, 4, out);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  const float s0[1] = {0}, s1[1] = {1}, to[1] = {2}, ti[1] = {4};
  float r = 0;
  keyframe::interpolate(keyframe::SPLINE, 0.5f, s0, s1, to, ti, 1, &r);
  // Hermite weights at the midpoint are 0.5 for both values and 0.125 and -0.125 for the tangents,
  // so the result is 0.25.
  EXPECT_FLOAT_EQ(r, 0.5f + 0.125f * 2 - 0.125f * 4);
  float squad = 0;
  keyframe::interpolate(keyframe::SQUAD, 0.5f, s0, s1, to, ti, 1, &squad);
  EXPECT_FLOAT_EQ(squad, r);
  float untouched = 7;
  // A type value with no kernel writes nothing, so the output keeps its 7.
  keyframe::interpolate(175, 0.5f, s0, s1, to, ti, 1, &untouched);
  EXPECT_FLOAT_EQ(untouched, 7);
}

TEST(Strips, ConversionsGiveKnownLists) {
  const auto lengths = u16({4, 3});
  std::vector<uint16_t> out(9, 0xFFFF);
  ASSERT_EQ(strips::triangleCount(lengths.data(), 2), 3);
  // A strip of n indices gives n - 2 triangles, here 2 + 1. Numbering starts at 10 and the second
  // strip continues at 14. The odd triangle swaps its first two indices to keep the winding.
  ASSERT_EQ(strips::implicitToList(lengths.data(), 2, 10, out.data()), 9);
  EXPECT_EQ(out, u16({10, 11, 12, 12, 11, 13, 14, 15, 16}));

  // Conversion of the strip array itself: the last two of odd triangles swap.
  std::vector<uint16_t> c(9, 0xFFFF);
  ASSERT_EQ(strips::stripArrayToList(lengths.data(), 2, 10, nullptr, c.data()), 9);
  // {11, 13, 12} is a rotation of the {12, 11, 13} above: the winding is the same, but the
  // triangle starts at another vertex.
  EXPECT_EQ(c, u16({10, 11, 12, 11, 13, 12, 14, 15, 16}));

  const auto one = u16({4});
  const auto idx = u16({0, 1, 1, 2});
  std::vector<uint16_t> b(6, 0xFFFF);
  ASSERT_EQ(strips::explicitToList(one.data(), 1, idx.data(), b.data()), 6);
  EXPECT_EQ(b, u16({0, 1, 1, 1, 1, 2}));
  std::vector<uint16_t> dropped(6, 0xFFFF);
  // Both triangles of this strip repeat index 1. This conversion leaves such triangles out and
  // returns 0, whereas explicitToList keeps them.
  EXPECT_EQ(strips::stripArrayToList(one.data(), 1, -1, idx.data(), dropped.data()), 0);
}

TEST(Strips, ShortStripsGiveNoTriangleAndNoOverrun) {
  // Lengths 0, 1 and 2 contribute no triangle but still advance the position.
  const auto lengths = u16({0, 1, 2, 3, 2});
  const int32_t t = strips::triangleCount(lengths.data(), 5);
  ASSERT_EQ(t, 1);
  std::vector<uint16_t> out(3 * t + 3, 0xBEEF);  // guard entries after the list
  // The strips of 0, 1 and 2 use up three positions, so the only triangle starts at 3. The
  // explicit forms below read entries 3 to 5 of idx for the same reason.
  EXPECT_EQ(strips::implicitToList(lengths.data(), 5, 0, out.data()), 3);
  EXPECT_EQ(out, u16({3, 4, 5, 0xBEEF, 0xBEEF, 0xBEEF}));

  const auto idx = u16({9, 8, 7, 6, 5, 4, 3, 2});
  std::fill(out.begin(), out.end(), 0xBEEF);
  EXPECT_EQ(strips::explicitToList(lengths.data(), 5, idx.data(), out.data()), 3);
  EXPECT_EQ(out, u16({6, 5, 4, 0xBEEF, 0xBEEF, 0xBEEF}));
  std::fill(out.begin(), out.end(), 0xBEEF);
  EXPECT_EQ(strips::stripArrayToList(lengths.data(), 5, -1, idx.data(), out.data()), 3);
  EXPECT_EQ(out, u16({6, 5, 4, 0xBEEF, 0xBEEF, 0xBEEF}));

  // Strips that claim more indices than exist are cut off.
  EXPECT_EQ(strips::stripsWithin(lengths.data(), 5, 8), 5);
  // The running totals are 0, 1, 3, 6 and 8, so with five indices only the first three strips fit.
  EXPECT_EQ(strips::stripsWithin(lengths.data(), 5, 5), 3);
}

TEST(VertexFormat, ElementConversions) {
  EXPECT_EQ(vertexformat::elementSize(1), 1);
  EXPECT_EQ(vertexformat::elementSize(5), 2);
  EXPECT_EQ(vertexformat::elementSize(3), 4);
  EXPECT_EQ(vertexformat::elementSize(6), 0);

  const struct {
    uint16_t h;
    float v;
  } halves[] = {
      {0x0000, 0.0f}, {0x3C00, -1.0f}, {0xBC00, 1.0f}, {0x0001, -std::ldexp(1.0f, -25)}, {0x7C00, -65536.0f}};
  for (const auto& c : halves) EXPECT_EQ(vertexformat::decodeHalf(c.h), c.v) << std::hex << c.h;

  const int8_t bytes[3] = {-128, 0, 127};
  const int16_t shorts[2] = {-32768, 300};
  const int32_t fixed[2] = {0x10000, -0x8000};
  const float floats[1] = {2.5f};
  float out[3];
  // The first argument selects how the raw bytes are read. Integers keep their value and are not
  // scaled to a unit range; only the 16.16 type is divided by 65536.
  vertexformat::toFloats(1, reinterpret_cast<const uint8_t*>(bytes), 3, out);
  EXPECT_EQ(out[0], -128.0f);
  EXPECT_EQ(out[2], 127.0f);
  vertexformat::toFloats(2, reinterpret_cast<const uint8_t*>(shorts), 2, out);
  EXPECT_EQ(out[0], -32768.0f);
  EXPECT_EQ(out[1], 300.0f);
  vertexformat::toFloats(3, reinterpret_cast<const uint8_t*>(fixed), 2, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -0.5f);
  vertexformat::toFloats(4, reinterpret_cast<const uint8_t*>(floats), 1, out);
  EXPECT_EQ(out[0], 2.5f);
}

TEST(Mipmap, GeometryAndAveraging) {
  EXPECT_EQ(mipmap::levelCountFor(256, 64), 9);
  EXPECT_EQ(mipmap::levelCountFor(1, 1), 1);
  // Level 8 of a 256 x 64 image is a single pixel, as the height stops at 1 instead of reaching 0.
  // Formats 120, 121 and 124 therefore show their smallest sizes, while 99 needs just 3 bytes.
  EXPECT_EQ(mipmap::levelSize(124, 256, 64, 8), 32);
  EXPECT_EQ(mipmap::levelSize(120, 256, 64, 8), 8);
  EXPECT_EQ(mipmap::levelSize(121, 256, 64, 8), 16);
  EXPECT_EQ(mipmap::levelSize(99, 256, 64, 8), 3);
  EXPECT_EQ(mipmap::levelSize(99, 4, 2, 0), 24);
  EXPECT_EQ(mipmap::bitsPerPixel(100 | 0x8000), 32);
  EXPECT_EQ(mipmap::bitsPerPixel(104), 0);

  // 4 × 2 RGB: the 1 × 1 level is one 4 × 2 block, summed and shifted by 3.
  uint8_t src[4 * 2 * 3];
  for (int i = 0; i < 8; ++i) {
    src[i * 3] = static_cast<uint8_t>(i * 10);
    src[i * 3 + 1] = 255;
    src[i * 3 + 2] = static_cast<uint8_t>(i);
  }
  uint8_t lvl1[2 * 3], lvl2[3];
  // The two 1s before the flag are shifts, so an output pixel averages a block of 2 x 2. The
  // second row starts at pixel 4, which makes the first red value (0 + 10 + 40 + 50) / 4 = 25.
  mipmap::averageLevel(src, 4, 3, 2, 1, 1, 1, false, lvl1);
  EXPECT_EQ(lvl1[0], (0 + 10 + 40 + 50) / 4);
  EXPECT_EQ(lvl1[3], (20 + 30 + 60 + 70) / 4);
  EXPECT_EQ(lvl1[1], 255);
  mipmap::averageLevel(src, 4, 3, 1, 1, 2, 1, false, lvl2);
  EXPECT_EQ(lvl2[0], 280 / 8);
  // The blue sum of 28 over 8 pixels is 3.5 and is cut to 3 by the shift.
  EXPECT_EQ(lvl2[2], 28 / 8);

  uint8_t packed[2];
  const uint8_t white[3] = {255, 255, 255};
  // Zero shifts make the block a single pixel, leaving only the packing into 16 bits to test.
  // White sets every bit, so the check does not depend on byte order.
  mipmap::averageLevel(white, 1, 3, 1, 1, 0, 0, true, packed);
  uint16_t v;
  std::memcpy(&v, packed, 2);
  EXPECT_EQ(v, 0xFFFF);
}

namespace {

// Values from files and animation may lie outside 16.16: conversions saturate
// instead of overflowing.
TEST(FixedConversion, OutOfRangeValuesSaturate) {
  EXPECT_EQ(m3gFloatToFixed(1.0f), 65536);
  EXPECT_EQ(m3gFloatToFixed(-0.5f), -32767);  // adds one half, then truncates toward zero
  EXPECT_EQ(m3gFloatToFixed(1e10f), INT32_MAX);
  EXPECT_EQ(m3gFloatToFixed(-1e10f), INT32_MIN);
  // NaN needs its own case, since converting it to an integer is undefined in C++.
  EXPECT_EQ(m3gFloatToFixed(std::nanf("")), 0);
  // No half is added here, so both signs simply truncate toward zero.
  EXPECT_EQ(m3gSaturatingInt(3.9), 3);
  EXPECT_EQ(m3gSaturatingInt(-3.9), -3);
  EXPECT_EQ(m3gSaturatingInt(1e300), INT32_MAX);
}

}  // namespace
