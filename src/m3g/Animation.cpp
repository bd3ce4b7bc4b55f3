/*
 * Turns a world time into the weighted values of an animated property. A track asks its controller
 * for the sequence time, has its sequence write the values at that time into the track's array,
 * and scales them by the controller's weight. The sequence picks the two keyframes around the time
 * and interpolates between them, using segment lengths and tangents that it builds only when a
 * sample needs them. Two flags tell whether those tables still match the keyframes, so a setter
 * that changes anything they derive from must clear the right ones.
 */
#include "m3g/Animation.h"

#include <cmath>
#include <cstring>

#include "m3g/M3GMath.h"

namespace midp {

// ---- KeyframeSequence

void KeyframeSequence::setSize(int32_t keyframeCount, int32_t componentCount) {
  // Negative counts become zero. The valid range stays as it was: if it no longer fits the new
  // count, usable() is false and sampling writes nothing until setValidRange is called.
  keyframeCount_ = keyframeCount > 0 ? keyframeCount : 0;
  componentCount_ = componentCount > 0 ? componentCount : 0;
  times_ = array<int32_t>(keyframeCount_);
  values_ = array<float>(keyframeCount_ * componentCount_);
  markStale();
}

void KeyframeSequence::setInterpolationType(int32_t type) {
  interpolation_ = type;
  markStale();
}

void KeyframeSequence::setRepeatMode(int32_t mode) {
  if (mode == repeatMode_) return;
  repeatMode_ = mode;
  markStale();
}

void KeyframeSequence::setDuration(int32_t duration) {
  if (duration == duration_) return;
  duration_ = duration;
  markStale();
}

// The indices are not checked here, so the range may be set before the size; usable() tests them
// at each sample.
void KeyframeSequence::setValidRange(int32_t first, int32_t last) {
  if (first == validFirst_ && last == validLast_) return;
  validFirst_ = first;
  validLast_ = last;
  markStale();
}

void KeyframeSequence::setKeyframeTime(int32_t index, int32_t time) {
  // Storing the same time again returns early, which keeps both derived tables from being rebuilt
  // for nothing.
  if (index < 0 || index >= keyframeCount_ || times_[index] == time) return;
  times_[index] = time;
  markStale();
}

void KeyframeSequence::setKeyframeValue(int32_t index, const float* values) {
  if (index < 0 || index >= keyframeCount_ || !values || componentCount_ <= 0) return;
  std::memcpy(values_.getData() + index * componentCount_, values, sizeof(float) * componentCount_);
  // Segment lengths depend on times, not values, so only the tangents go stale.
  tangentsCurrent_ = false;
}

void KeyframeSequence::setKeyframeValue(int32_t index, const array<float>& values) {
  if (values.length < componentCount_) return;
  setKeyframeValue(index, values.getData());
}

// Each half makes its own checks: with a values array that is too short, the new time is still
// stored.
void KeyframeSequence::setKeyframe(int32_t index, int32_t time, const array<float>& values) {
  setKeyframeTime(index, time);
  setKeyframeValue(index, values);
}

int32_t KeyframeSequence::getKeyframeTime(int32_t index) const {
  return (index >= 0 && index < keyframeCount_) ? times_[index] : 0;
}

// Leaves out untouched when the index is out of range or out is too short.
void KeyframeSequence::getKeyframe(int32_t index, const array<float>& out) const {
  if (index < 0 || index >= keyframeCount_ || out.length < componentCount_ || componentCount_ <= 0) return;
  std::memcpy(out.getData(), values_.getData() + index * componentCount_, sizeof(float) * componentCount_);
}

// Guards the table indexing in sampleRaw and the methods it calls, which use the valid range
// without checking it.
bool KeyframeSequence::usable() const {
  return keyframeCount_ > 0 && componentCount_ > 0 && validFirst_ >= 0 && validFirst_ < keyframeCount_ &&
         validLast_ >= 0 && validLast_ < keyframeCount_;
}

int32_t KeyframeSequence::nextIndex(int32_t i) const {
  if (i != validLast_) return i + 1;
  return repeatMode_ == LOOP ? validFirst_ : validLast_;
}

void KeyframeSequence::updateSegmentLengths() {
  if (lengthsCurrent_) return;
  if (segmentLengths_.length != keyframeCount_) segmentLengths_ = array<float>(keyframeCount_);
  keyframe::computeSegmentLengths(times_.getData(), keyframeCount_, validFirst_, validLast_, duration_,
                                  repeatMode_ == LOOP, segmentLengths_.getData());
  firstValidTime_ = times_[validFirst_];
  lastValidTime_ = times_[validLast_];
  lengthsCurrent_ = true;
}

void KeyframeSequence::updateTangents() {
  // Must come first: computeTangents reads the segment lengths, and changed times make both tables
  // stale.
  updateSegmentLengths();
  if (tangentsCurrent_) return;
  const int32_t needed = keyframeCount_ * 2 * componentCount_;
  // A table of another size (the sequence was set up again) would be overrun.
  if (tangents_.length != needed) tangents_ = array<float>(needed);
  keyframe::computeTangents(values_.getData(), segmentLengths_.getData(), keyframeCount_, componentCount_,
                            validFirst_, validLast_, repeatMode_ == LOOP, tangents_.getData());
  tangentsCurrent_ = true;
}

// Sets current_ and next_ to the ends of the segment holding ti. A time outside [first, last)
// falls in the segment that runs from the last valid keyframe round to the first: with valid
// keyframes at 100 and 800, both 50 and 900 give current_ = last and next_ = first.
void KeyframeSequence::locate(int32_t ti) {
  updateSegmentLengths();
  if (validFirst_ > validLast_) return;
  if (firstValidTime_ <= ti && ti < lastValidTime_) {
    current_ = keyframe::findKeyframe(times_.getData(), ti, validFirst_, validLast_);
    next_ = nextIndex(current_);
  } else {
    current_ = validLast_;
    next_ = validFirst_;
  }
}

void KeyframeSequence::sample(const array<float>& out, float t) {
  if (out.length < componentCount_) return;
  sampleRaw(out.getData(), t);
}

void KeyframeSequence::sampleRaw(float* out, float t) {
  if (!out || !usable()) return;
  const int32_t n = componentCount_;
  const float* values = values_.getData();
  // The integer time chooses the segment; t keeps its fraction for the position within it.
  int32_t ti = m3gSaturatingInt(t);
  if (repeatMode_ == CONSTANT) {
    if (ti < times_[validFirst_]) {
      std::memcpy(out, values + validFirst_ * n, sizeof(float) * n);
      return;
    }
    if (ti >= times_[validLast_]) {
      std::memcpy(out, values + validLast_ * n, sizeof(float) * n);
      return;
    }
  } else if (repeatMode_ == LOOP && duration_ > 0 && ti >= duration_) {
    // Takes off the whole rounds already played: with duration 1000, t = 2300.5 becomes 300.5. The
    // integer time is then derived again so that the two agree.
    t -= static_cast<float>(duration_) * static_cast<float>(ti / duration_);
    ti = m3gSaturatingInt(t);
  }
  locate(ti);
  const float* a = values + current_ * n;
  if (interpolation_ == STEP) {
    std::memcpy(out, a, sizeof(float) * n);
    return;
  }
  const float* b = values + next_ * n;
  float d = t - static_cast<float>(times_[current_]);
  // Negative when the time lies before the first keyframe, since current_ is then the last one.
  // With duration 1000, last keyframe at 800 and t = 50, d is -750 and becomes 250, the time since
  // the last keyframe in the round before.
  if (d < 0) d += static_cast<float>(duration_);
  const float len = segmentLengths_[current_];
  // A zero length gives s = 1 instead of a division by zero, and s never exceeds 1.
  const float s = d < len ? d / len : 1.0f;
  const float* tanOut = nullptr;
  const float* tanIn = nullptr;
  if (interpolation_ == SPLINE || interpolation_ == SQUAD) {
    updateTangents();
    // Each keyframe has two runs of n tangent values, outgoing then incoming. With n = 3, current_
    // = 1 and next_ = 2, tanOut starts at 6 and tanIn at 15.
    tanOut = tangents_.getData() + 2 * current_ * n;
    tanIn = tangents_.getData() + (2 * next_ + 1) * n;
  }
  keyframe::interpolate(interpolation_, s, a, b, tanOut, tanIn, n, out);
}

// ---- AnimationController

void AnimationController::setPosition(float sequenceTime, int32_t worldTime) {
  refSequenceTime_ = sequenceTime;
  refWorldTime_ = worldTime;
}

void AnimationController::setSpeed(float speed, int32_t worldTime) {
  // The position must be read while the old speed still holds; making it the new reference point
  // keeps the sequence from jumping. From 0 at speed 1, setSpeed(2, 1000) pins 1000 at world time
  // 1000, so world time 1500 gives 2000.
  refSequenceTime_ = getPosition(worldTime);
  refWorldTime_ = worldTime;
  speed_ = speed;
}

float AnimationController::getPosition(int32_t worldTime) const {
  // Subtracts as unsigned, where overflow is defined, so a world clock that wraps from 2147483647
  // to -2147483648 still counts as 1 elapsed.
  const int32_t elapsed =
      static_cast<int32_t>(static_cast<uint32_t>(worldTime) - static_cast<uint32_t>(refWorldTime_));
  return std::fma(static_cast<float>(elapsed), speed_, refSequenceTime_);
}

// ---- AnimationTrack

AnimationTrack::AnimationTrack(KeyframeSequence* sequence, int32_t property) : property_(property) {
  setKeyframeSequence(sequence);
}

AnimationTrack::~AnimationTrack() = default;

void AnimationTrack::setKeyframeSequence(KeyframeSequence* sequence) {
  sequence_ = sequence;
  values_ = array<float>(sequence ? sequence->getComponentCount() : 0);
}

const array<float>& AnimationTrack::sample(int32_t worldTime) {
  if (!controller_ || !sequence_) return empty_;
  // The sequence may have been set up again since it was bound.
  if (values_.length != sequence_->getComponentCount())
    values_ = array<float>(sequence_->getComponentCount());
  sequence_->sample(values_, controller_->getPosition(worldTime));
  const float w = controller_->getWeight();
  float* v = values_.getData();
  // Scales in place, so the returned values already include the weight.
  for (int32_t i = 0; i < values_.length; ++i) v[i] *= w;
  return values_;
}

void AnimationTrack::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<AnimationTrack*>(duplicate);
  if (!copy || copy == this) return;
  copy->setPropertyID(property_);
  copy->setController(controller_);
  // The sequence and controller are shared with the duplicate, but this call gives it a value
  // array of its own, so sampling one track does not overwrite the other's results.
  copy->setKeyframeSequence(sequence_);
}

void AnimationTrack::findReferenced(FindContext& search) {
  Object3D::findReferenced(search);
  // The search stops at the first match, with the sequence tried before the controller.
  if (!search.found && sequence_) search.found = sequence_->find(search.userID);
  if (!search.found && controller_) search.found = controller_->find(search.userID);
}

int32_t AnimationTrack::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  // n is both the count so far and the next free slot; null members take no slot.
  int32_t n = Object3D::getReferences(out);
  if (sequence_) putReference(out, n++, sequence_);
  if (controller_) putReference(out, n++, controller_);
  return n;
}

}  // namespace midp
