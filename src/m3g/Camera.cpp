/*
 * Keeps a camera's projection as four parameters or as a ready matrix, and hands it out as a 4x4
 * Transform. The perspective and parallel setters just store numbers and a type; getProjection
 * turns them into projection_ on each call that passes an out, then copies that out. A generic
 * matrix goes straight into projection_ and skips the rebuild.
 */
#include "m3g/Camera.h"

#include <cmath>

namespace midp {

Camera::~Camera() {
  projectionType_ = 0;
  for (float& p : params_) p = 0;
}

void Camera::setPerspective(float fovy, float aspectRatio, float near, float far) {
  params_[0] = fovy;
  params_[1] = aspectRatio;
  params_[2] = near;
  params_[3] = far;
  projectionType_ = PERSPECTIVE;
  matrixCurrent_ = false;
}

void Camera::setParallel(float height, float aspectRatio, float near, float far) {
  params_[0] = height;
  params_[1] = aspectRatio;
  params_[2] = near;
  params_[3] = far;
  projectionType_ = PARALLEL;
  matrixCurrent_ = false;
}

void Camera::setGeneric(const Transform* transform) {
  projectionType_ = GENERIC;
  if (transform) projection_.set(transform);
  matrixCurrent_ = true;
}

int32_t Camera::getProjection(Transform* out) {
  if (!out) return projectionType_;
  const float n = params_[2], f = params_[3], a = params_[1];
  if (projectionType_ == PERSPECTIVE) {
    // The factor is pi/360, so this is the tangent of half the angle in degrees: 90 gives t = 1.
    const float t = std::tan(params_[0] * 0.008726646f);
    // With near 1 and far 3 the third row ends in -2 and -3, so z = -1 maps to depth -1 and z = -3
    // to depth 1 after the divide by w = -z.
    const float m[16] = {
        1 / (a * t), 0, 0, 0, 0, 1 / t, 0, 0, 0, 0, -(n + f) / (f - n), -(2 * n * f) / (f - n), 0, 0, -1, 0};
    projection_.setMatrix(m);
  } else if (projectionType_ == PARALLEL) {
    const float h = params_[0], w = a * h;
    const float m[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -2 / (f - n), -(n + f) / (f - n), 0, 0, 0, 1};
    projection_.setMatrix(m);
  }
  matrixCurrent_ = true;
  out->set(&projection_);
  return projectionType_;
}

int32_t Camera::getProjectionParams(const array<float>& out) const {
  if (out.length >= 4) {
    for (int i = 0; i < 4; ++i) out[i] = params_[i];
  }
  return projectionType_;
}

}  // namespace midp
