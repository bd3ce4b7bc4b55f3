#pragma once
// Base of everything placed in space (nodes and textures): translation, scale, a 16.16
// orientation quaternion and an optional generic matrix, folded lazily into one
// composite T · R · S · M. Also blends the animated values of one animate call.
#include <cstdint>

#include "m3g/Object3D.h"
#include "m3g/Transform.h"

namespace midp {

class Transformable : public Object3D {
 public:
  Transformable() = default;
  ~Transformable() override;

  void updateProperty(int32_t property, const array<float>& values) override;
  void updatePropertyFixed(int32_t property, const array<int32_t>& values) override;
  void applyAnimatedProperties(int32_t worldTime) override;
  void copyInto(Object3D* duplicate) override;

  void setTranslation(float x, float y, float z);
  void setTranslationFixed(int32_t x, int32_t y, int32_t z);
  void getTranslation(const array<float>& out) const;
  void getTranslationRaw(float* out) const;

  void setScale(float x, float y, float z);
  void getScaleRaw(float* out) const;

  // Angle in degrees about an axis.
  void setOrientation(float angle, float ax, float ay, float az);
  void setOrientationFixed(int32_t angle, int32_t ax, int32_t ay, int32_t az);
  void setOrientationQuat(float x, float y, float z, float w);
  void setOrientationQuatFixed(int32_t x, int32_t y, int32_t z, int32_t w);
  void getOrientationQuat(const array<float>& out) const;
  void getOrientationFixed(int32_t* out) const;

  // Copies t into the object's own generic matrix; null drops it.
  void setTransform(const Transform* t);
  Transform* getTransform() const { return generic_; }

  void getCompositeTransform(Transform* out);
  // Multiplies t on the right by the composite.
  void postMultiplyComposite(Transform* t);

 protected:
  void updateCompositeTransform();

 private:
  float translation_[3] = {0, 0, 0};
  float scale_[3] = {1, 1, 1};
  int32_t orientation_[4] = {0, 0, 0, 65536};
  float translationSum_[3] = {0, 0, 0};
  float scaleSum_[3] = {0, 0, 0};
  float orientationSum_[4] = {0, 0, 0, 0};
  bool translationReceived_ = false;
  bool scaleReceived_ = false;
  bool orientationReceived_ = false;
  ReferenceCountedPointer<Transform> generic_;
  Transform composite_;
  bool compositeValid_ = false;
};

}  // namespace midp
