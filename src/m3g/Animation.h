#pragma once
// Keyframe animation: sequences of timed values, controllers that map world time to
// sequence time with a speed and a weight, and tracks that bind a sequence to a property.
#include <cstdint>

#include "m3g/Object3D.h"

namespace midp {

class KeyframeSequence : public Object3D {
 public:
  enum : int32_t { LINEAR = 176, SLERP = 177, SPLINE = 178, SQUAD = 179, STEP = 180 };
  enum : int32_t { CONSTANT = 192, LOOP = 193 };

  KeyframeSequence() = default;
  int32_t getType() override { return TYPE_KEYFRAME_SEQUENCE; }
  // Animation objects are not animated.
  void updateProperty(int32_t, const array<float>&) override {}
  void updatePropertyFixed(int32_t, const array<int32_t>&) override {}

  // Allocates the time and value tables (contents unset) and marks both caches stale.
  void setSize(int32_t keyframeCount, int32_t componentCount);
  void setInterpolationType(int32_t type);
  void setRepeatMode(int32_t mode);
  void setDuration(int32_t duration);
  void setValidRange(int32_t first, int32_t last);
  void setKeyframeTime(int32_t index, int32_t time);
  void setKeyframeValue(int32_t index, const float* values);
  void setKeyframeValue(int32_t index, const array<float>& values);
  void setKeyframe(int32_t index, int32_t time, const array<float>& values);
  // The tables setSize made, for filling them in one pass (a loader's): getKeyframeCount()
  // times and getKeyframeCount() x getComponentCount() values. Both caches are marked stale.
  int32_t* keyframeTimesForWriting() {
    markStale();
    return times_.getData();
  }
  float* keyframeValuesForWriting() {
    markStale();
    return values_.getData();
  }

  int32_t getKeyframeCount() const { return keyframeCount_; }
  int32_t getComponentCount() const { return componentCount_; }
  int32_t getInterpolationType() const { return interpolation_; }
  int32_t getDuration() const { return duration_; }
  int32_t getRepeatMode() const { return repeatMode_; }
  int32_t getValidRangeFirst() const { return validFirst_; }
  int32_t getValidRangeLast() const { return validLast_; }
  int32_t getKeyframeTime(int32_t index) const;
  void getKeyframe(int32_t index, const array<float>& out) const;

  // Writes component count values at sequence time t.
  void sample(const array<float>& out, float t);
  void sampleRaw(float* out, float t);

 private:
  bool usable() const;
  void locate(int32_t ti);
  int32_t nextIndex(int32_t i) const;
  void updateSegmentLengths();
  void updateTangents();
  void markStale() { lengthsCurrent_ = tangentsCurrent_ = false; }

  int32_t keyframeCount_ = 0;
  int32_t componentCount_ = 0;
  int32_t interpolation_ = 0;
  int32_t duration_ = 0;
  int32_t repeatMode_ = 0;
  int32_t validFirst_ = 0;
  int32_t validLast_ = 0;
  array<int32_t> times_;
  array<float> values_;
  int32_t current_ = 0;
  int32_t next_ = 0;
  array<float> segmentLengths_;
  array<float> tangents_;
  int32_t firstValidTime_ = 0;
  int32_t lastValidTime_ = 0;
  bool lengthsCurrent_ = false;
  bool tangentsCurrent_ = false;
};

class AnimationController : public Object3D {
 public:
  AnimationController() = default;
  int32_t getType() override { return TYPE_ANIMATION_CONTROLLER; }
  void updateProperty(int32_t, const array<float>&) override {}
  void updatePropertyFixed(int32_t, const array<int32_t>&) override {}

  // Stored only: a controller is active at every time.
  void setActiveInterval(int32_t start, int32_t end) {
    activeStart_ = start;
    activeEnd_ = end;
  }
  int32_t getActiveIntervalStart() const { return activeStart_; }
  int32_t getActiveIntervalEnd() const { return activeEnd_; }
  void setWeight(float weight) { weight_ = weight; }
  float getWeight() const { return weight_; }
  void setPosition(float sequenceTime, int32_t worldTime);
  void setSpeed(float speed, int32_t worldTime);
  float getSpeed() const { return speed_; }
  // Sequence time at worldTime.
  float getPosition(int32_t worldTime) const;

 private:
  int32_t activeStart_ = 0;
  int32_t activeEnd_ = 0;
  float weight_ = 1.0f;
  float speed_ = 1.0f;
  float refSequenceTime_ = 0.0f;
  int32_t refWorldTime_ = 0;
};

class AnimationTrack : public Object3D {
 public:
  // Animated property ids.
  enum : int32_t { ALPHA = 256, ORIENTATION = 268, SCALE = 270, TRANSLATION = 275, VISIBILITY = 276 };

  AnimationTrack() = default;
  AnimationTrack(KeyframeSequence* sequence, int32_t property);
  ~AnimationTrack() override;
  int32_t getType() override { return TYPE_ANIMATION_TRACK; }
  void updateProperty(int32_t, const array<float>&) override {}
  void updatePropertyFixed(int32_t, const array<int32_t>&) override {}
  void copyInto(Object3D* duplicate) override;
  void findReferenced(FindContext& search) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;

  // Takes the new sequence and gives the track a new zeroed value array of its size.
  void setKeyframeSequence(KeyframeSequence* sequence);
  KeyframeSequence* getKeyframeSequence() const { return sequence_; }
  void setController(AnimationController* controller) { controller_ = controller; }
  AnimationController* getController() const { return controller_; }
  void setPropertyID(int32_t property) { property_ = property; }
  int32_t getPropertyID() const { return property_; }

  // The weighted values at worldTime in the track's own array (reused every call); the
  // empty array without a controller.
  const array<float>& sample(int32_t worldTime);

 private:
  ReferenceCountedPointer<KeyframeSequence> sequence_;
  ReferenceCountedPointer<AnimationController> controller_;
  int32_t property_ = 0;
  array<float> values_;
  array<float> empty_;
};

}  // namespace midp
