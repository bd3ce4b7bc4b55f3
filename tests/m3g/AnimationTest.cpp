#include <gtest/gtest.h>

#include <cmath>

#include "M3GTestUtil.h"
#include "m3g/Animation.h"
#include "m3g/Group.h"

using namespace midp;
using m3gtest::arrayOf;
using m3gtest::make;

namespace {

// A one-component sequence with the given times and values, valid over all keyframes.
ReferenceCountedPointer<KeyframeSequence> scalarSequence(std::initializer_list<int32_t> times,
                                                         std::initializer_list<float> values,
                                                         int32_t interpolation, int32_t repeat,
                                                         int32_t duration) {
  auto seq = make<KeyframeSequence>();
  seq->setSize(static_cast<int32_t>(times.size()), 1);
  int32_t i = 0;
  auto v = values.begin();
  for (int32_t t : times) {
    seq->setKeyframe(i++, t, arrayOf<float>({*v}));
    ++v;
  }
  seq->setInterpolationType(interpolation);
  seq->setRepeatMode(repeat);
  seq->setDuration(duration);
  seq->setValidRange(0, seq->getKeyframeCount() - 1);
  return seq;
}

float sampleAt(KeyframeSequence* seq, float t) {
  float out = -999;
  seq->sampleRaw(&out, t);
  return out;
}

}  // namespace

TEST(KeyframeSequence, EveryInterpolationWithKnownValues) {
  struct Case {
    int32_t interpolation;
    float t;
    float expected;
  } cases[] = {
      // values 0, 10, 30 at times 0, 100, 300 (CONSTANT)
      {KeyframeSequence::STEP, 50, 0},
      {KeyframeSequence::STEP, 99.9f, 0},
      {KeyframeSequence::STEP, 100, 10},
      {KeyframeSequence::LINEAR, 50, 5},
      {KeyframeSequence::LINEAR, 200, 20},
      {KeyframeSequence::LINEAR, -5, 0},  // before the first valid keyframe
      {KeyframeSequence::LINEAR, 300, 30},
      {KeyframeSequence::LINEAR, 1e6f, 30},
  };
  for (const auto& c : cases) {
    auto seq = scalarSequence({0, 100, 300}, {0, 10, 30}, c.interpolation, KeyframeSequence::CONSTANT, 0);
    EXPECT_FLOAT_EQ(sampleAt(seq, c.t), c.expected) << c.interpolation << " at " << c.t;
  }

  // SPLINE and SQUAD (per component): the end tangents are zero under CONSTANT.
  for (int32_t type : {KeyframeSequence::SPLINE, KeyframeSequence::SQUAD}) {
    auto seq = scalarSequence({0, 1, 2}, {0, 1, 2}, type, KeyframeSequence::CONSTANT, 0);
    EXPECT_FLOAT_EQ(sampleAt(seq, 0.5f), 0.375f);
    EXPECT_FLOAT_EQ(sampleAt(seq, 1.5f), 1.625f);
    // Tangents are rebuilt after a value changes.
    seq->setKeyframeValue(2, arrayOf<float>({4}));
    EXPECT_FLOAT_EQ(sampleAt(seq, 0.5f), 0.5f - 0.125f * 2.0f);
  }

  // SLERP takes the shorter way: (0,0,0,1) to (0,0,0,-1) stays at (0,0,0,1).
  auto q = make<KeyframeSequence>();
  q->setSize(2, 4);
  q->setKeyframe(0, 0, arrayOf<float>({0, 0, 0, 1}));
  q->setKeyframe(1, 100, arrayOf<float>({0, 0, 0, -1}));
  q->setInterpolationType(KeyframeSequence::SLERP);
  q->setRepeatMode(KeyframeSequence::CONSTANT);
  q->setValidRange(0, 1);
  auto out = arrayOf<float>({9, 9, 9, 9});
  q->sample(out, 50);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  q->setKeyframe(1, 100, arrayOf<float>({0, 1, 0, 0}));
  q->sample(out, 25);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  EXPECT_FLOAT_EQ(out[3], 0.75f);
}

TEST(KeyframeSequence, LoopWrapsAndInterpolatesBackToTheFirstKeyframe) {
  auto seq =
      scalarSequence({0, 200, 600}, {0, 20, 60}, KeyframeSequence::LINEAR, KeyframeSequence::LOOP, 1000);
  EXPECT_FLOAT_EQ(sampleAt(seq, 2500), sampleAt(seq, 500));
  EXPECT_FLOAT_EQ(sampleAt(seq, 500), 50);
  // Between the last keyframe and the duration: from 60 back to 0 over 400 ms.
  EXPECT_FLOAT_EQ(sampleAt(seq, 700), 45);
  EXPECT_FLOAT_EQ(sampleAt(seq, 1700), 45);

  // A valid range that starts later: the first segment spans keyframes 2 to 3.
  auto ranged = scalarSequence({0, 100, 200, 400}, {5, 6, 10, 30}, KeyframeSequence::LINEAR,
                               KeyframeSequence::CONSTANT, 0);
  ranged->setValidRange(2, 3);
  EXPECT_FLOAT_EQ(sampleAt(ranged, 100), 10);
  EXPECT_FLOAT_EQ(sampleAt(ranged, 300), 20);
}

// Under LOOP the first and last keyframes take their neighbours across the wrap, with
// factors weighted by the segment lengths on either side (100 before the first, as the
// wrap segment 200 after the last).
TEST(KeyframeSequence, LoopSplineEndTangentsReachAcrossTheWrap) {
  auto seq = scalarSequence({0, 100, 200}, {0, 10, 40}, KeyframeSequence::SPLINE, KeyframeSequence::LOOP, 400);
  // Keyframe 0: m = (10 - 40) / 2, outgoing factor 2/3; keyframe 1: m = 20, factors 1.
  EXPECT_NEAR(sampleAt(seq, 50), 0.125f * -10 + 0.5f * 10 - 0.125f * 20, 1e-4);
  // Keyframe 2: m = (0 - 10) / 2, outgoing factor 4/3; keyframe 0's incoming factor 4/3.
  EXPECT_NEAR(sampleAt(seq, 300), 0.5f * 40 + 0.125f * (-20.0f / 3) - 0.125f * -20, 1e-4);
}

TEST(KeyframeSequence, UnusableSequencesWriteNothing) {
  auto empty = make<KeyframeSequence>();
  EXPECT_FLOAT_EQ(sampleAt(empty, 10), -999);
  auto seq = scalarSequence({0, 100}, {1, 2}, KeyframeSequence::LINEAR, KeyframeSequence::CONSTANT, 0);
  seq->setValidRange(0, 5);  // past the last keyframe
  EXPECT_FLOAT_EQ(sampleAt(seq, 10), -999);
  auto shortOut = arrayOf<float>({});
  seq->setValidRange(0, 1);
  seq->sample(shortOut, 10);  // no room: nothing written, no overrun
  EXPECT_EQ(shortOut.length, 0);
}

TEST(AnimationController, MapsWorldTimeWithSpeedAndReferencePoint) {
  auto c = make<AnimationController>();
  c->setPosition(0, 1000);
  c->setSpeed(2, 1000);
  EXPECT_FLOAT_EQ(c->getPosition(2000), 2000);
  // Changing the speed moves the reference point first.
  c->setSpeed(1, 1500);
  EXPECT_FLOAT_EQ(c->getPosition(1500), 1000);
  EXPECT_FLOAT_EQ(c->getPosition(2000), 1500);
  c->setActiveInterval(5, 10);  // stored only
  EXPECT_FLOAT_EQ(c->getPosition(20000), 19500);
}

TEST(AnimationTrack, AnimateAppliesWeightedTracksWithControllers) {
  auto node = make<Group>();
  auto seq = scalarSequence({0, 1000}, {0, 10}, KeyframeSequence::LINEAR, KeyframeSequence::CONSTANT, 0);
  auto seq3 = make<KeyframeSequence>();
  seq3->setSize(2, 3);
  seq3->setKeyframe(0, 0, arrayOf<float>({0, 0, 0}));
  seq3->setKeyframe(1, 1000, arrayOf<float>({10, 20, 30}));
  seq3->setInterpolationType(KeyframeSequence::LINEAR);
  seq3->setRepeatMode(KeyframeSequence::CONSTANT);
  seq3->setValidRange(0, 1);

  auto half = make<AnimationController>();
  half->setWeight(0.5f);
  auto translation = make<AnimationTrack>(seq3.get(), AnimationTrack::TRANSLATION);
  translation->setController(half);
  node->addAnimationTrack(translation);
  // A second translation track at weight 0.25 running twice as fast adds to the first.
  auto fast = make<AnimationController>();
  fast->setWeight(0.25f);
  fast->setSpeed(2, 0);
  auto second = make<AnimationTrack>(seq3.get(), AnimationTrack::TRANSLATION);
  second->setController(fast);
  node->addAnimationTrack(second);
  // Tracks without a controller or with weight zero are skipped.
  auto alpha = make<AnimationTrack>(seq.get(), AnimationTrack::ALPHA);
  node->addAnimationTrack(alpha);
  auto off = make<AnimationController>();
  off->setWeight(-0.0f);
  auto visibility = make<AnimationTrack>(seq.get(), AnimationTrack::VISIBILITY);
  visibility->setController(off);
  node->addAnimationTrack(visibility);
  node->setAlphaFactor(0.75f);

  EXPECT_EQ(node->animate(400), Object3D::kValidForever);
  float t[3];
  node->getTranslationRaw(t);
  // 0.5 × (4, 8, 12) + 0.25 × (8, 16, 24)
  EXPECT_FLOAT_EQ(t[0], 4);
  EXPECT_FLOAT_EQ(t[1], 8);
  EXPECT_FLOAT_EQ(t[2], 12);
  EXPECT_FLOAT_EQ(node->getAlphaFactor(), 0.75f);
  EXPECT_TRUE(node->isRenderingEnabled());

  // A negative weight applies the negated value; a weight of magnitude below 2^-63
  // (here about 2^-100) disables its track.
  half->setWeight(-1);
  fast->setWeight(1e-30f);
  off->setWeight(0.04f);
  node->animate(1000);
  node->getTranslationRaw(t);
  EXPECT_FLOAT_EQ(t[0], -10);
  EXPECT_FLOAT_EQ(t[2], -30);
  // The visibility value carries the weight: 10 × 0.04 = 0.4 switches the node off,
  // 0.51 on, and exactly 0.5 off.
  EXPECT_FALSE(node->isRenderingEnabled());
  off->setWeight(0.051f);
  node->animate(1000);
  EXPECT_TRUE(node->isRenderingEnabled());
  off->setWeight(0.05f);
  node->animate(1000);
  EXPECT_FALSE(node->isRenderingEnabled());
  // Once the alpha track has a controller it drives the alpha factor.
  auto tenth = make<AnimationController>();
  tenth->setWeight(0.01f);
  alpha->setController(tenth);
  node->animate(500);
  EXPECT_NEAR(node->getAlphaFactor(), 0.05f, 1e-4f);
}

TEST(AnimationTrack, ReferencesFindAndDuplicate) {
  auto seq = scalarSequence({0}, {1}, KeyframeSequence::STEP, KeyframeSequence::CONSTANT, 0);
  seq->setUserID(7);
  auto ctrl = make<AnimationController>();
  ctrl->setUserID(8);
  auto track = make<AnimationTrack>(seq.get(), AnimationTrack::SCALE);
  track->setController(ctrl);
  auto g = make<Group>();
  g->addAnimationTrack(track);
  EXPECT_EQ(g->find(7), seq.get());
  EXPECT_EQ(g->find(8), ctrl.get());

  array<ReferenceCountedPointer<Object3D>> refs(2);
  EXPECT_EQ(track->getReferences(refs), 2);
  EXPECT_EQ(refs[0].get(), seq.get());
  EXPECT_EQ(refs[1].get(), ctrl.get());
  EXPECT_EQ(track->getReferences(array<ReferenceCountedPointer<Object3D>>()), 2);

  // Animation objects report the shared descriptor: they are not duplicated.
  EXPECT_EQ(track->duplicate(), nullptr);
  auto copy = make<AnimationTrack>();
  track->copyInto(copy);
  EXPECT_EQ(copy->getKeyframeSequence(), seq.get());
  EXPECT_EQ(copy->getController(), ctrl.get());
  EXPECT_EQ(copy->getPropertyID(), AnimationTrack::SCALE);
  EXPECT_NE(&copy->sample(0), &track->sample(0));  // its own value array

  // The weight test: magnitudes below 2^-63 disable a track.
  ctrl->setWeight(std::ldexp(1.0f, -64));
  g->setScale(3, 3, 3);
  g->animate(0);
  float s[3];
  g->getScaleRaw(s);
  EXPECT_EQ(s[0], 3);
}
