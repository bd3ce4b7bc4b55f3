/*
 * Pins the numeric results of the random generator and the math helpers to known values. Random
 * must repeat the java.util.Random sequence for a given seed, so exact outputs are compared. The
 * fixed-point helpers work on 16.16 numbers, where 0x10000 is 1.0, and are checked at range ends,
 * thresholds and rounding points, since a change of method there can shift a result by a few
 * units.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/MathUtil.h"
#include "runtime/Random.h"
#include "runtime/String.h"

using namespace midp;

TEST(Random, MatchesTheApiGenerator) {
  // Sequences of java.util.Random: new Random(42).nextInt() and nextInt(n).
  Random r(42);
  EXPECT_EQ(-1170105035, r.nextInt());
  EXPECT_EQ(234785527, r.nextInt());
  EXPECT_EQ(-1360544799, r.nextInt());
  Random bounded(42);
  // These follow from the values above: -1170105035 read as unsigned and shifted right by one is
  // 1562431130, whose remainder by 100 is 30. The second, 234785527, gives 117392763 and so 63.
  int expected[] = {30, 63, 48, 84, 70};
  for (int e : expected) EXPECT_EQ(e, bounded.nextInt(100));
  // Power of two: the top bits of next(31).
  Random a(7), b(7);
  // The product needs 64 bits, as 16 times a 31-bit value overflows an int. a and b share a seed,
  // so both sides use the same draw.
  EXPECT_EQ(static_cast<int32_t>((16LL * b.next(31)) >> 31), a.nextInt(16));
  // setSeed restarts the sequence; nextInt(0) gives 0 and consumes a step.
  r.setSeed(42);
  EXPECT_EQ(0, r.nextInt(0));
  // This is the second value of the seed 42 sequence, which shows that nextInt(0) used up the
  // first.
  EXPECT_EQ(234785527, r.nextInt());
  // Every value stays in range, including for the largest n.
  Random c(1);
  for (int i = 0; i < 1000; ++i) {
    int v = c.nextInt(7);
    ASSERT_TRUE(v >= 0 && v < 7);
    int w = c.nextInt(INT32_MAX);
    ASSERT_GE(w, 0);
  }
}

TEST(Random, DescriptorMakesInstances) {
  // r is on the stack, so it must not be put in a counted pointer, which would delete it on the
  // last release. Only the descriptor and the made instance are counted.
  Random r(1);
  ReferenceCountedPointer<Class> d(r.getClass());
  ReferenceCountedPointer<String> name(d->getName());
  EXPECT_TRUE(name->equals("java.util.Random"));
  ReferenceCountedPointer<Object> made(d->newInstance());
  EXPECT_NE(nullptr, dynamic_cast<Random*>(made.get()));
  Long l(-5);
  EXPECT_EQ(-5, l.longValue());
  ReferenceCountedPointer<Class> ld(l.getClass());
  // A Long has a descriptor too, but one that cannot create objects and answers null.
  EXPECT_EQ(nullptr, ld->newInstance());
}

TEST(MathUtil, FixedPoint) {
  // 1.5 times 2.0 is 3.0.
  EXPECT_EQ(0x30000, MathUtil::fixedMul(0x18000, 0x20000));
  EXPECT_EQ(-0x30000, MathUtil::fixedMul(-0x18000, 0x20000));
  // Dividing by zero gives 0 instead of trapping, and a negative root below does the same.
  EXPECT_EQ(0, MathUtil::fixedDiv(0x10000, 0));
  EXPECT_EQ(0x18000, MathUtil::fixedDiv(0x30000, 0x20000));
  EXPECT_EQ(-0x8000, MathUtil::fixedDiv(-0x10000, 0x20000));
  EXPECT_EQ(0, MathUtil::fixedSqrt(-1));
  // The root of a raw value v is 256 times the square root of v: 256 * 6.8557 is 1755 for 47, and
  // 256 for 1.
  EXPECT_EQ(1755, MathUtil::fixedSqrt(47));
  EXPECT_EQ(256, MathUtil::fixedSqrt(1));
  EXPECT_EQ(65536, MathUtil::fixedSqrt(65536));  // the linear path near 1.0
  // Bisection, with the scaling of small and large inputs: within a small error.
  for (int32_t v : {0x40000, 1000, 1754, 1755, 0x400000, 0x400001, 0x640000, 0x7FFFFFFF}) {
    double exact = std::sqrt(v / 65536.0) * 65536.0;
    // The allowance is one percent plus 64 raw units. For 0x40000, which is 4.0, the exact root is
    // 131072 and the result may be off by about 1374.
    EXPECT_NEAR(exact, MathUtil::fixedSqrt(v), exact * 0.01 + 64) << v;
  }
  // Exact results on both sides of each threshold of the scaling and the linear path; the
  // bisection's results also move with its step count. Computed apart from this code.
  struct {
    // Between 65201 and 65799 the result is the mean of the input and 65536: (65201 + 65536) / 2
    // is 65368. Just outside, bisection takes over, so the root drops from 65667 to 65663 as the
    // input rises by one.
    int32_t in, root;
  } exact[] = {{48, 1780},        {1754, 10718},     {1755, 10728},     {65200, 65360},
               {65201, 65368},    {65799, 65667},    {65800, 65663},    {0x400000, 524309},
               {0x400001, 524256}, {0x7FFFFFFF, 11864062}};
  for (const auto& c : exact) EXPECT_EQ(c.root, MathUtil::fixedSqrt(c.in)) << c.in;
}

TEST(MathUtil, IntegerHelpers) {
  // With the bounds the wrong way round the lower one wins: 5 is raised to 10 and not cut back to
  // 0.
  EXPECT_EQ(10, MathUtil::clamp(5, 10, 0));
  // The smallest int has no positive counterpart in 32 bits, so it comes back unchanged.
  EXPECT_EQ(INT32_MIN, MathUtil::abs(INT32_MIN));
  EXPECT_EQ(5, MathUtil::abs(-5));
  EXPECT_EQ(-1, MathUtil::sign(-3));
  EXPECT_EQ(0, MathUtil::sign(0));
  EXPECT_EQ(1, MathUtil::sign(9));
  EXPECT_EQ(2.5f, MathUtil::clampf(7.0f, 0.0f, 2.5f));
  EXPECT_FLOAT_EQ(5.0f, MathUtil::hypotf(3.0f, 4.0f));
  EXPECT_FLOAT_EQ(3.0f, MathUtil::sqrt(9.0f));
}

TEST(MathUtil, Angles) {
  struct {
    // 0xB40000 is 180 degrees and 0x1680000 a full turn. Both 180 and -180 are kept, but 540 gives
    // -180 and -540 gives 180. The largest int is just under 32768 degrees, and 91 turns off it
    // leave almost 8.
    int32_t in, out;
  } fixed[] = {{0xB40000, 0xB40000},
               {0xB40001, 0xB40001 - 0x1680000},
               {-0xB40000, -0xB40000},
               {540 << 16, -(180 << 16)},
               {-(540 << 16), 180 << 16},
               {720 << 16, 0},
               {INT32_MAX, static_cast<int32_t>(INT32_MAX - 91LL * 0x1680000)}};
  for (auto c : fixed) EXPECT_EQ(c.out, MathUtil::wrapAngleFixed(c.in)) << c.in;
  // The difference is the second angle minus the first.
  EXPECT_EQ(10 << 16, MathUtil::angleDiffFixed(170 << 16, -(180 << 16)));  // -350 wraps to 10
  EXPECT_FLOAT_EQ(-180.0f, MathUtil::wrapAngle(540.0f));
  EXPECT_FLOAT_EQ(180.0f, MathUtil::wrapAngle(-540.0f));
  EXPECT_FLOAT_EQ(-170.0f, MathUtil::wrapAngle(190.0f));
  EXPECT_NEAR(3.14159, MathUtil::toRadians(180.0f), 1e-4);
  EXPECT_FLOAT_EQ(57.29578f, MathUtil::toDegrees(1.0f));
}

TEST(MathUtil, ApproachAndEasing) {
  // The fraction moved is 16 * 0.005 = 0.08, so 8 of the distance of 100.
  EXPECT_EQ(8, MathUtil::approach(16, 0.0f, 100.0f, 0.005f));
  // Within one unit of the target the minimum step does not apply, and 99.54 is cut to 99.
  EXPECT_EQ(99, MathUtil::approach(16, 99.5f, 100.0f, 0.005f));
  EXPECT_EQ(51, MathUtil::approach(1, 50.0f, 100.0f, 0.001f));    // a small step moves one unit
  EXPECT_EQ(100, MathUtil::approach(1000, 50.0f, 100.0f, 1.0f));  // never past the target
  // The cut is toward zero, so -7.5 gives -7 and not -8.
  EXPECT_EQ(-7, MathUtil::approach(16, -7.5f, -7.5f, 1.0f));
  EXPECT_EQ(0, MathUtil::smoothStepFixed(0, 65536, -1));
  EXPECT_EQ(65536, MathUtil::smoothStepFixed(0, 65536, 65536));
  // Halfway, 3 * 0.25 - 2 * 0.125 is again 0.5.
  EXPECT_EQ(32768, MathUtil::smoothStepFixed(0, 65536, 32768));
  EXPECT_FLOAT_EQ(0.5f, MathUtil::smoothStep(0.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(1.0f, MathUtil::smoothStep(0.0f, 2.0f, 2.0f));
}

TEST(MathUtil, Colours) {
  int32_t rgb[3];
  MathUtil::unpackRGB(0xFF123456, rgb);
  EXPECT_EQ(0x12, rgb[0]);
  EXPECT_EQ(0x56, rgb[2]);
  EXPECT_EQ(0x123456, MathUtil::packRGB(rgb));
  // The weight belongs to the first colour: 65536 keeps it whole and 0 gives the second.
  EXPECT_EQ(0x102030, MathUtil::blendColor(0x102030, 0xF0E0D0, 65536));
  EXPECT_EQ(0xF0E0D0, MathUtil::blendColor(0x102030, 0xF0E0D0, 0));
  // Half of 255 is 127.5, cut to 127, which is 0x7F in each channel.
  EXPECT_EQ(0x7F7F7F, MathUtil::blendColor(0xFFFFFF, 0x000000, 32768));
  EXPECT_FLOAT_EQ(1.0f, Math::sin(static_cast<float>(M_PI / 2)));
  EXPECT_FLOAT_EQ(-1.0f, Math::cos(static_cast<float>(M_PI)));
  EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 4), Math::atan2(1.0f, 1.0f));
  EXPECT_EQ(2.5f, Math::abs(-2.5f));
}
