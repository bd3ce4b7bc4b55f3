#pragma once
// 4x4 float matrix, row-major, applied to column vectors: element (r, c) is m[r * 4 + c].
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

class Transform : public Object {
 public:
  Transform();
  Transform(const Transform& other);
  ~Transform() override = default;

  // "javax.microedition.m3g.Transform"; makes identity transforms.
  Class* getClass() override;

  void setIdentity();
  // 16 floats, row-major.
  void setMatrix(const float* values);
  void set(const Transform* other);
  void setFromArray(const array<float>& values);
  // Copies the 16 row-major values out.
  void get(float* out) const;
  void get(const array<float>& out) const;
  const float* getMatrix() const { return m_; }

  // Each multiplies the argument's matrix on the right: this = this × argument.
  void postTranslate(float tx, float ty, float tz);
  void postScale(float sx, float sy, float sz);
  void postRotate(float angle, float ax, float ay, float az);
  void postRotateQuatFixed(int32_t x, int32_t y, int32_t z, int32_t w);
  void postMultiply(const Transform* other);
  void postMultiplyAffine(const Transform* other);
  void invertAffine();
  void transpose();

  // Transforms the 4-component vectors stored one after another, in place.
  void transform(const array<float>& vectors) const;
  void transformRaw(float* vectors, int32_t count) const;
  void transform(const array<int32_t>& vectors) const;

 private:
  float m_[16];
};

}  // namespace midp
