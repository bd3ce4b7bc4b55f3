/*
 * Keeps translation, orientation, scale and an optional matrix as separate parts and multiplies
 * them into composite_ only when a caller asks for it. Setters that change a part clear
 * compositeValid_, and the next composite request rebuilds the product. Animation takes two steps:
 * updateProperty adds contributions into the sums, then applyAnimatedProperties hands the totals
 * to the ordinary setters and clears them.
 */
#include "m3g/Transformable.h"

#include <cmath>

#include "m3g/Animation.h"
#include "m3g/M3GMath.h"

namespace midp {

Transformable::~Transformable() = default;

void Transformable::setTranslation(float x, float y, float z) {
  // Setting the same values again returns early, so a composite that is still valid is not
  // rebuilt.
  if (translation_[0] == x && translation_[1] == y && translation_[2] == z) return;
  translation_[0] = x;
  translation_[1] = y;
  translation_[2] = z;
  compositeValid_ = false;
}

void Transformable::setTranslationFixed(int32_t x, int32_t y, int32_t z) {
  setTranslation(m3gFixedToFloat(x), m3gFixedToFloat(y), m3gFixedToFloat(z));
}

void Transformable::getTranslation(const array<float>& out) const {
  if (out.length >= 3) getTranslationRaw(out.getData());
}

void Transformable::getTranslationRaw(float* out) const {
  if (!out) return;
  for (int i = 0; i < 3; ++i) out[i] = translation_[i];
}

void Transformable::setScale(float x, float y, float z) {
  if (scale_[0] == x && scale_[1] == y && scale_[2] == z) return;
  scale_[0] = x;
  scale_[1] = y;
  scale_[2] = z;
  compositeValid_ = false;
}

void Transformable::getScaleRaw(float* out) const {
  if (!out) return;
  for (int i = 0; i < 3; ++i) out[i] = scale_[i];
}

void Transformable::setOrientation(float angle, float ax, float ay, float az) {
  // The other orientation setters end in setOrientationQuatFixed, so normalizing and change
  // detection happen in one place. In 16.16, 90 degrees is 5898240.
  setOrientationFixed(m3gFloatToFixed(angle), m3gFloatToFixed(ax), m3gFloatToFixed(ay), m3gFloatToFixed(az));
}

void Transformable::setOrientationFixed(int32_t angle, int32_t ax, int32_t ay, int32_t az) {
  int32_t q[4];
  axisAngleToQuaternionFixed(angle, ax, ay, az, q);
  setOrientationQuatFixed(q[0], q[1], q[2], q[3]);
}

void Transformable::setOrientationQuat(float x, float y, float z, float w) {
  setOrientationQuatFixed(m3gFloatToFixed(x), m3gFloatToFixed(y), m3gFloatToFixed(z), m3gFloatToFixed(w));
}

void Transformable::setOrientationQuatFixed(int32_t x, int32_t y, int32_t z, int32_t w) {
  // A zero quaternion has no direction: keep the current orientation.
  if ((x | y | z | w) == 0) return;
  const int32_t in[4] = {x, y, z, w};
  int32_t q[4];
  normalizeQuaternionFixed(in, q);
  // The comparison uses the normalized value, because that is what orientation_ holds; an input
  // that differs only in length can therefore match and keep the composite valid.
  if (q[0] == orientation_[0] && q[1] == orientation_[1] && q[2] == orientation_[2] &&
      q[3] == orientation_[3]) {
    return;
  }
  for (int i = 0; i < 4; ++i) orientation_[i] = q[i];
  compositeValid_ = false;
}

void Transformable::getOrientationQuat(const array<float>& out) const {
  if (out.length < 4) return;
  for (int i = 0; i < 4; ++i) out[i] = m3gFixedToFloat(orientation_[i]);
}

void Transformable::getOrientationFixed(int32_t* out) const {
  if (!out) return;
  for (int i = 0; i < 4; ++i) out[i] = orientation_[i];
}

void Transformable::setTransform(const Transform* t) {
  if (!t) {
    generic_ = nullptr;
  } else if (!generic_) {
    generic_ = new Transform(*t);
  } else {
    // The existing matrix object is reused. If t is that same object, set() copies nothing, but
    // the composite is still marked stale below.
    generic_->set(t);
  }
  compositeValid_ = false;
}

void Transformable::updateCompositeTransform() {
  if (compositeValid_) return;
  // Each post call multiplies on the right, so a point meets the generic matrix first, then scale,
  // rotation and translation. With scale 2 and translation 5 on x, x = 1 becomes 2 and then 7.
  // Parts equal to the identity are skipped; 65536 is 1.0 in 16.16.
  composite_.setIdentity();
  if (translation_[0] != 0 || translation_[1] != 0 || translation_[2] != 0) {
    composite_.postTranslate(translation_[0], translation_[1], translation_[2]);
  }
  if (orientation_[0] != 0 || orientation_[1] != 0 || orientation_[2] != 0 || orientation_[3] != 65536) {
    composite_.postRotateQuatFixed(orientation_[0], orientation_[1], orientation_[2], orientation_[3]);
  }
  if (scale_[0] != 1 || scale_[1] != 1 || scale_[2] != 1)
    composite_.postScale(scale_[0], scale_[1], scale_[2]);
  if (generic_) composite_.postMultiply(generic_);
  compositeValid_ = true;
}

void Transformable::getCompositeTransform(Transform* out) {
  if (!out) return;
  updateCompositeTransform();
  out->set(&composite_);
}

void Transformable::postMultiplyComposite(Transform* t) {
  if (!t) return;
  updateCompositeTransform();
  t->postMultiply(&composite_);
}

void Transformable::updateProperty(int32_t property, const array<float>& values) {
  Object3D::updateProperty(property, values);
  const float* v = values.getData();
  switch (property) {
    case AnimationTrack::ORIENTATION: {
      if (values.length < 4) return;
      orientationReceived_ = true;
      float dot = 0;
      // q and -q describe the same rotation, so a contribution pointing away from the sum is
      // negated before adding. With w sums of 0.5 and then -0.5, dot is -0.25 and the total
      // becomes 1.0 instead of cancelling to 0. The first contribution meets a zero sum and keeps
      // its sign.
      for (int i = 0; i < 4; ++i) dot += orientationSum_[i] * v[i];
      const float sign = dot < 0 ? -1.0f : 1.0f;
      for (int i = 0; i < 4; ++i) orientationSum_[i] += sign * v[i];
      break;
    }
    case AnimationTrack::SCALE:
      if (values.length < 3) return;
      scaleReceived_ = true;
      for (int i = 0; i < 3; ++i) scaleSum_[i] += v[i];
      break;
    case AnimationTrack::TRANSLATION:
      if (values.length < 3) return;
      translationReceived_ = true;
      for (int i = 0; i < 3; ++i) translationSum_[i] += v[i];
      break;
    default:
      break;
  }
}

void Transformable::updatePropertyFixed(int32_t property, const array<int32_t>& values) {
  Object3D::updatePropertyFixed(property, values);
}

void Transformable::applyAnimatedProperties(int32_t worldTime) {
  Object3D::applyAnimatedProperties(worldTime);
  // The flags tell a property that received nothing from one whose total is zero: a sum of (0, 0,
  // 0) must still move the object to the origin.
  if (translationReceived_) setTranslation(translationSum_[0], translationSum_[1], translationSum_[2]);
  if (scaleReceived_) setScale(scaleSum_[0], scaleSum_[1], scaleSum_[2]);
  if (orientationReceived_) {
    const float* q = orientationSum_;
    // The total need not have unit length, since the setter normalizes it, but a zero total has no
    // direction and keeps the current orientation.
    if (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] != 0)
      setOrientationQuat(q[0], q[1], q[2], q[3]);
  }
  // The sums must start the next round at zero, or this round's values would be added again.
  for (int i = 0; i < 3; ++i) translationSum_[i] = scaleSum_[i] = 0;
  for (int i = 0; i < 4; ++i) orientationSum_[i] = 0;
  translationReceived_ = scaleReceived_ = orientationReceived_ = false;
}

void Transformable::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<Transformable*>(duplicate);
  if (!copy || copy == this) return;
  copy->setTranslation(translation_[0], translation_[1], translation_[2]);
  copy->setScale(scale_[0], scale_[1], scale_[2]);
  // The fixed-point setter avoids a round trip through float. setTransform below gives the
  // duplicate its own matrix, so the two can change separately.
  copy->setOrientationQuatFixed(orientation_[0], orientation_[1], orientation_[2], orientation_[3]);
  copy->setTransform(generic_);
}

}  // namespace midp
