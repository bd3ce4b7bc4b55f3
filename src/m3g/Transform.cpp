/*
 * Holds one 4x4 matrix in m_ and forwards the arithmetic on it to the mat4 helpers, which work on
 * m_ directly. The copying setters and getters move the whole 64-byte block, and they ignore null
 * pointers and arrays shorter than 16 instead of failing. The transform methods are const: they
 * rewrite the caller's vectors and leave the matrix as it was.
 */
#include "m3g/Transform.h"

#include <cstring>

#include "m3g/M3GMath.h"

namespace midp {

Transform::Transform() { mat4::setIdentity(m_); }

// The base is default-constructed, not copied, so only the matrix carries over from other.
Transform::Transform(const Transform& other) : Object() { std::memcpy(m_, other.m_, sizeof m_); }

Class* Transform::getClass() {
  return new NamedClass("javax.microedition.m3g.Transform", []() -> Object* { return new Transform(); });
}

void Transform::setIdentity() { mat4::setIdentity(m_); }

void Transform::setMatrix(const float* values) {
  if (values) std::memcpy(m_, values, sizeof m_);
}

void Transform::set(const Transform* other) {
  // memcpy must not be given overlapping blocks, so copying a transform onto itself is skipped.
  if (other && other != this) std::memcpy(m_, other->m_, sizeof m_);
}

void Transform::setFromArray(const array<float>& values) {
  if (values.length >= 16) std::memcpy(m_, values.getData(), sizeof m_);
}

void Transform::get(float* out) const {
  if (out) std::memcpy(out, m_, sizeof m_);
}

void Transform::get(const array<float>& out) const {
  if (out.length >= 16) std::memcpy(out.getData(), m_, sizeof m_);
}

void Transform::postTranslate(float tx, float ty, float tz) { mat4::postTranslate(m_, tx, ty, tz); }
void Transform::postScale(float sx, float sy, float sz) { mat4::postScale(m_, sx, sy, sz); }
void Transform::postRotate(float angle, float ax, float ay, float az) {
  mat4::postRotate(m_, angle, ax, ay, az);
}
void Transform::postRotateQuatFixed(int32_t x, int32_t y, int32_t z, int32_t w) {
  mat4::postRotateQuatFixed(m_, x, y, z, w);
}

void Transform::postMultiply(const Transform* other) {
  if (other) mat4::postMultiply(m_, other->m_);
}

void Transform::postMultiplyAffine(const Transform* other) {
  if (!other) return;
  float o[16];
  std::memcpy(o, other->m_, sizeof o);  // other may be this
  mat4::postMultiplyAffine(m_, o);
}

void Transform::invertAffine() { mat4::invertAffine(m_); }
void Transform::transpose() { mat4::transpose(m_); }

void Transform::transform(const array<float>& vectors) const {
  mat4::transformVectors(m_, vectors.getData(), vectors.length);
}

void Transform::transformRaw(float* vectors, int32_t count) const {
  // count takes the place of the array overload's length, so it counts floats, not vectors: two
  // vectors need 8.
  if (vectors) mat4::transformVectors(m_, vectors, count);
}

void Transform::transform(const array<int32_t>& vectors) const {
  mat4::transformVectorsFixed(m_, vectors.getData(), vectors.length);
}

}  // namespace midp
