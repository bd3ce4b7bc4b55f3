/*
 * Checks the matrix arithmetic of Transform, then how a Group combines its translation,
 * orientation, scale and generic matrix and takes in animated values. Matrices are row-major and
 * operations multiply on the right, so the one added last acts first on a vector. Float and 16.16
 * fixed-point calls are mixed on the same objects and must agree, where 65536 stands for 1. Later
 * steps in a test build on the state left by earlier ones.
 */
#include <gtest/gtest.h>

#include "M3GTestUtil.h"
#include "m3g/Animation.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"

using namespace midp;
using m3gtest::arrayOf;
using m3gtest::expectMatrix;
using m3gtest::make;

TEST(Transform, StartsAsIdentityAndCopies) {
  Transform t;
  expectMatrix(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  t.postTranslate(1, 2, 3);
  Transform copy(t);
  expectMatrix(copy, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}, 0);
  float raw[16];
  copy.get(raw);
  // Element 7 is row 1, column 3: the y translation.
  EXPECT_EQ(raw[7], 2.0f);
  auto fromArray = make<Transform>();
  fromArray->setFromArray(arrayOf<float>({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
  expectMatrix(*fromArray, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, 0);

  ReferenceCountedPointer<Class> cls(t.getClass());
  // The instance made through the descriptor starts as the identity and takes nothing from t,
  // which holds a translation by now.
  ReferenceCountedPointer<Object> made(cls->newInstance());
  auto* fresh = dynamic_cast<Transform*>(made.get());
  ASSERT_NE(fresh, nullptr);
  expectMatrix(*fresh, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
}

TEST(Transform, CompositionInversionTranspositionAndVectors) {
  Transform t;
  t.postTranslate(10, 0, 0);
  t.postRotate(90, 0, 0, 1);
  Transform s;
  s.postScale(2, 1, 1);
  t.postMultiply(&s);
  // T · Rz(90) · S: x goes to 2 along y, then 10 along x.
  expectMatrix(t, {0, -1, 0, 10, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // Two vectors are packed four floats each. The point (1, 0, 0, 1) is scaled to x = 2, turned to
  // y = 2 and moved to (10, 2, 0).
  auto v = arrayOf<float>({1, 0, 0, 1, 0, 0, 1, 0});
  t.transform(v);
  EXPECT_NEAR(v[0], 10, 1e-5f);
  EXPECT_NEAR(v[1], 2, 1e-5f);
  EXPECT_NEAR(v[6], 1, 1e-5f);  // a direction (w = 0) ignores the translation
  EXPECT_NEAR(v[4], 0, 1e-5f);

  Transform inv(t);
  inv.invertAffine();
  // Takes the point above back: (10, 2, 0) gives x = 0.5 · 2 = 1 and y = -10 + 10 = 0.
  expectMatrix(inv, {0, 0.5f, 0, 0, -1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1});
  inv.postMultiply(&t);
  expectMatrix(inv, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  t.transpose();
  // The translation moves from the last column to the last row, so 10 is now element 12.
  expectMatrix(t, {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});

  Transform self;
  self.postTranslate(1, 0, 0);
  self.postMultiplyAffine(&self);  // multiplying by itself reads the old values
  expectMatrix(self, {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  Transform q;
  // Half of 90° is 45°, whose sine and cosine are both 0.7071, or about 46341 in 16.16. The
  // vectors below are (1, 0, 0, 1) and (1.5, 0, 0, 0), and both turn from x to y.
  q.postRotateQuatFixed(0, 0, 46341, 46341);  // 90° about z
  auto fixed = arrayOf<int32_t>({65536, 0, 0, 65536, 98304, 0, 0, 0});
  q.transform(fixed);
  EXPECT_EQ(fixed[0], 0);
  EXPECT_EQ(fixed[1], 65536);
  EXPECT_EQ(fixed[3], 65536);
  EXPECT_EQ(fixed[5], 98304);
}

TEST(Transformable, ComposesInTranslationOrientationScaleMatrixOrder) {
  auto g = make<Group>();
  Transform c;
  g->getCompositeTransform(&c);
  expectMatrix(c, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);

  g->setTranslation(1, 2, 3);
  g->getCompositeTransform(&c);
  expectMatrix(c, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}, 0);

  g->setOrientation(90, 0, 0, 1);
  g->setScale(2, 3, 4);
  Transform generic;
  generic.postTranslate(0, 0, 5);
  g->setTransform(&generic);
  generic.postTranslate(100, 0, 0);  // the caller's object is not kept
  g->getCompositeTransform(&c);
  // T · Rz(90) · S · M
  expectMatrix(c, {0, -3, 0, 1, 2, 0, 0, 2, 0, 0, 4, 23, 0, 0, 0, 1}, 2e-4f);

  // The quaternion form gives the same orientation; axis-angle stores 16.16 values.
  int32_t q[4];
  g->getOrientationFixed(q);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 0);
  // 0.70710678 × 65536 is 46340.95; the fraction is dropped, not rounded up.
  EXPECT_EQ(q[2], 46340);
  EXPECT_EQ(q[3], 46340);
  auto h = make<Group>();
  h->setTranslation(1, 2, 3);
  h->setOrientationQuat(0, 0, 0.70710678f, 0.70710678f);
  h->setScale(2, 3, 4);
  h->setTransform(g->getTransform());
  Transform c2;
  h->getCompositeTransform(&c2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(c2.getMatrix()[i], c.getMatrix()[i], 2e-4f) << i;

  // Null takes the generic matrix out, so z falls from 23 back to the plain translation of 3.
  g->setTransform(nullptr);
  g->getCompositeTransform(&c);
  EXPECT_NEAR(c.getMatrix()[11], 3, 1e-5f);

  auto y90 = make<Group>();
  y90->setOrientation(90, 0, 1, 0);
  y90->getOrientationFixed(q);
  EXPECT_EQ(q[1], 46340);
  EXPECT_EQ(q[3], 46340);
  y90->setOrientation(0, 0, 1, 0);
  y90->getOrientationFixed(q);
  // A zero angle gives the identity quaternion, whose w is 1.
  EXPECT_EQ(q[3], 65536);
  y90->setTranslationFixed(65536, 98304, -32768);
  auto tr = arrayOf<float>({0, 0, 0});
  y90->getTranslation(tr);
  EXPECT_EQ(tr[1], 1.5f);
  EXPECT_EQ(tr[2], -0.5f);
}

TEST(Transformable, AnimatedValuesAreSummedThenApplied) {
  auto g = make<Group>();
  // The sevens must be gone after the apply: the animated sum replaces the scale and is not
  // combined with it.
  g->setScale(7, 7, 7);
  // A scale track alone at weight 0.5 sets half the sampled value.
  g->updateProperty(AnimationTrack::SCALE, arrayOf<float>({1, 2, 4}));
  g->applyAnimatedProperties(0);
  float s[3];
  g->getScaleRaw(s);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[2], 4);

  // Opposite hemispheres: the later value is flipped before it is added.
  g->updateProperty(AnimationTrack::ORIENTATION, arrayOf<float>({0, 0, 0, 1}));
  // Unflipped, the two values would cancel to zero. Flipped, they add up to w = 2, which is read
  // back as 1 after normalising.
  g->updateProperty(AnimationTrack::ORIENTATION, arrayOf<float>({0, 0, 0, -1}));
  g->applyAnimatedProperties(0);
  auto q = arrayOf<float>({9, 9, 9, 9});
  g->getOrientationQuat(q);
  EXPECT_EQ(q[3], 1.0f);

  // A zero-length orientation sum leaves the orientation alone.
  g->setOrientation(90, 1, 0, 0);
  int32_t before[4], after[4];
  g->getOrientationFixed(before);
  g->updateProperty(AnimationTrack::ORIENTATION, arrayOf<float>({0, 0, 0, 0}));
  g->applyAnimatedProperties(0);
  g->getOrientationFixed(after);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(before[i], after[i]);

  // The sums start again after each apply.
  g->updateProperty(AnimationTrack::TRANSLATION, arrayOf<float>({1, 1, 1}));
  g->applyAnimatedProperties(0);
  // With sums left over from the first apply this would give (3, 1, 1) instead of (2, 0, 0).
  g->updateProperty(AnimationTrack::TRANSLATION, arrayOf<float>({2, 0, 0}));
  g->applyAnimatedProperties(0);
  float t[3];
  g->getTranslationRaw(t);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[1], 0);
}
