#pragma once
// The viewing node with its projection, the viewport clear settings and fog parameters.
#include <cstdint>

#include "m3g/Node.h"

namespace midp {

class Camera : public Node {
 public:
  enum : int32_t { GENERIC = 48, PARALLEL = 49, PERSPECTIVE = 50 };

  Camera() = default;
  ~Camera() override;
  int32_t getType() override { return TYPE_CAMERA; }

  void setPerspective(float fovy, float aspectRatio, float near, float far);
  void setParallel(float height, float aspectRatio, float near, float far);
  void setGeneric(const Transform* transform);
  // The projection type; rebuilds the matrix and copies it into out when out is given.
  int32_t getProjection(Transform* out);
  // The projection type; writes the four parameters when out has storage.
  int32_t getProjectionParams(const array<float>& out) const;

 private:
  int32_t projectionType_ = GENERIC;
  float params_[4] = {0, 0, 0, 0};
  Transform projection_;
  bool matrixCurrent_ = true;
};

class Background : public Object3D {
 public:
  Background() = default;
  int32_t getType() override { return TYPE_BACKGROUND; }

  int32_t getColor() const { return color_; }
  void setColor(int32_t argb) { color_ = argb; }
  bool isColorClearEnabled() const { return colorClear_; }
  void setColorClearEnable(bool enable) { colorClear_ = enable; }
  bool isDepthClearEnabled() const { return depthClear_; }
  void setDepthClearEnable(bool enable) { depthClear_ = enable; }

 private:
  int32_t color_ = 0;
  bool colorClear_ = true;
  bool depthClear_ = true;
};

class Fog : public Object3D {
 public:
  enum : int32_t { EXPONENTIAL = 80, LINEAR = 81 };

  Fog() = default;
  int32_t getType() override { return TYPE_FOG; }

  int32_t getMode() const { return mode_; }
  int32_t getColor() const { return color_; }
  void setColor(int32_t rgb) { color_ = rgb; }
  float getDensity() const { return density_; }
  float getNearDistance() const { return near_; }
  float getFarDistance() const { return far_; }
  // Stores the distances; the mode stays.
  void setLinear(float near, float far) {
    near_ = near;
    far_ = far;
  }

 private:
  int32_t mode_ = LINEAR;
  float density_ = 1.0f;
  float near_ = 0.0f;
  float far_ = 1.0f;
  int32_t color_ = 0;
};

}  // namespace midp
