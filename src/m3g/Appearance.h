/*
 * Holds drawing state for a renderer to read; nothing here draws. An Appearance refers to its
 * modes, material, fog and textures through counted pointers, so several appearances can share one
 * object, and a change to a shared mode shows in all of them. Setters store what they are given
 * without checking modes or ranges, apart from the texture unit. Fractional settings are kept as
 * 16.16 integers with both float and fixed-point access.
 */
#pragma once
// How a submesh is drawn: layer, compositing and polygon modes, fog and two textures.
#include <cstdint>

#include "m3g/Object3D.h"

namespace midp {

// Declarations are enough for the pointers below. Code that uses a Fog or Texture2D through them
// must include the header that defines it.
class CompositingMode;
class Fog;
class PolygonMode;
class Texture2D;

// The part of an appearance that does not depend on textures, material or fog. It holds a counted
// reference to each mode.
class AppearanceBase : public Object3D {
 public:
  AppearanceBase();
  ~AppearanceBase() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;

  void setLayer(int32_t layer) { layer_ = layer; }
  int32_t getLayer() const { return layer_; }
  void setCompositingMode(CompositingMode* mode);
  CompositingMode* getCompositingMode() const;
  void setPolygonMode(PolygonMode* mode);
  PolygonMode* getPolygonMode() const;

 private:
  int32_t layer_ = 0;
  // Null until set, and the getters return that null as it is, so callers must allow for an
  // appearance without modes.
  ReferenceCountedPointer<PolygonMode> polygonMode_;
  ReferenceCountedPointer<CompositingMode> compositingMode_;
};

// Adds the surface inputs to the base: two texture units, a material and fog, each of which may be
// null.
class Appearance : public AppearanceBase {
 public:
  Appearance();
  ~Appearance() override;
  // "javax.microedition.m3g.Appearance"; makes default appearances.
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  void findReferenced(FindContext& search) override;
  int32_t animateReferences(int32_t worldTime) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;
  // cast() compares against this id, so a subclass that reports another type would no longer pass
  // it.
  int32_t getType() override { return TYPE_APPEARANCE; }

  static Appearance* cast(Object3D* obj);

  // Units 0 and 1; other units are ignored and read as null.
  void setTexture(int32_t unit, Texture2D* texture);
  // The raw pointer carries no reference of its own; the appearance's reference lasts only until
  // the unit is set again.
  Texture2D* getTexture(int32_t unit) const;
  void setMaterial(Object3D* material);
  // Typed as a plain Object3D, so a caller that needs a particular material class must check the
  // type itself.
  Object3D* getMaterial() const { return material_; }
  void setFog(Fog* fog);
  Fog* getFog() const;
  Object3D* getRendererData() const { return rendererData_; }

 private:
  ReferenceCountedPointer<Object3D> rendererData_;
  // The constructor gives this two elements, and the unit checks use its length, while copying and
  // searching name units 0 and 1 outright. A different size would need changes in those places
  // too.
  array<ReferenceCountedPointer<Texture2D>> textures_;
  ReferenceCountedPointer<Object3D> material_;
  ReferenceCountedPointer<Fog> fog_;
};

// Says how a drawn pixel is combined with what is already in the color and depth buffers.
class CompositingMode : public Object3D {
 public:
  // These are the numbers of the javax.microedition.m3g constants, which callers of that API pass
  // as plain integers, so they must not be renumbered.
  enum : int32_t { ALPHA = 64, ALPHA_ADD = 65, MODULATE = 66, MODULATE_X2 = 67, REPLACE = 68 };

  CompositingMode() = default;
  // "javax.microedition.m3g.CompositingMode".
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getType() override { return TYPE_COMPOSITING_MODE; }

  void setBlending(int32_t mode) { blending_ = mode; }
  int32_t getBlending() const { return blending_; }
  // Stored as 16.16, truncated toward zero.
  void setAlphaThreshold(float threshold) { alphaThreshold_ = static_cast<int32_t>(threshold * 65536.0f); }
  // The truncation on storing shows here: 0.3 is kept as 19660 and reads back as about 0.299988.
  float getAlphaThreshold() const { return alphaThreshold_ / 65536.0f; }
  // Takes a value already in 16.16, where 32768 means 0.5, and stores it without conversion or
  // rounding.
  void setAlphaThresholdFixed(int32_t threshold) { alphaThreshold_ = threshold; }
  int32_t getAlphaThresholdFixed() const { return alphaThreshold_; }
  // Converts both values to 16.16 with saturation, so an offset too large for the format does not
  // wrap to the other sign.
  void setDepthOffset(float factor, float units);
  float getDepthOffsetFactor() const { return depthOffsetFactor_ / 65536.0f; }
  float getDepthOffsetUnits() const { return depthOffsetUnits_ / 65536.0f; }
  // Both values are in 16.16, so 65536 stands for 1.0; passing a plain integer offset would make
  // it 65536 times too small.
  void setDepthOffsetFixed(int32_t factor, int32_t units) {
    depthOffsetFactor_ = factor;
    depthOffsetUnits_ = units;
  }
  int32_t getDepthOffsetFactorFixed() const { return depthOffsetFactor_; }
  int32_t getDepthOffsetUnitsFixed() const { return depthOffsetUnits_; }
  void setDepthTestEnable(bool enable) { depthTest_ = enable; }
  void setDepthWriteEnable(bool enable) { depthWrite_ = enable; }
  void setColorWriteEnable(bool enable) { colorWrite_ = enable; }
  void setAlphaWriteEnable(bool enable) { alphaWrite_ = enable; }
  bool isDepthTestEnabled() const { return depthTest_; }
  bool isDepthWriteEnabled() const { return depthWrite_; }
  bool isColorWriteEnabled() const { return colorWrite_; }
  bool isAlphaWriteEnabled() const { return alphaWrite_; }

 private:
  // The defaults overwrite the color with no blending, a zero alpha threshold and no depth offset,
  // with the depth test and all writes on.
  int32_t blending_ = REPLACE;
  int32_t alphaThreshold_ = 0;
  bool depthTest_ = true;
  bool depthWrite_ = true;
  bool colorWrite_ = true;
  bool alphaWrite_ = true;
  int32_t depthOffsetFactor_ = 0;
  int32_t depthOffsetUnits_ = 0;
};

// Says which triangle sides are drawn and how they are shaded. Like CompositingMode it refers to
// no other objects, so it needs no reference listing or search of its own.
class PolygonMode : public Object3D {
 public:
  // The three groups use separate number ranges, so a value passed to the wrong setter matches
  // none of that setter's constants.
  enum : int32_t { CULL_BACK = 160, CULL_FRONT = 161, CULL_NONE = 162 };
  enum : int32_t { SHADE_FLAT = 164, SHADE_SMOOTH = 165 };
  enum : int32_t { WINDING_CCW = 168, WINDING_CW = 169 };

  PolygonMode() = default;
  // "javax.microedition.m3g.PolygonMode".
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getType() override { return TYPE_POLYGON_MODE; }

  // Stored unchecked, as are winding and shading, so a reader of these fields should expect values
  // outside the enums.
  void setCulling(int32_t mode) { culling_ = mode; }
  int32_t getCulling() const { return culling_; }
  void setWinding(int32_t mode) { winding_ = mode; }
  int32_t getWinding() const { return winding_; }
  void setShading(int32_t mode) { shading_ = mode; }
  int32_t getShading() const { return shading_; }
  void setTwoSidedLightingEnable(bool enable) { twoSidedLighting_ = enable; }
  void setLocalCameraLightingEnable(bool enable) { localCameraLighting_ = enable; }
  void setPerspectiveCorrectionEnable(bool enable) { perspectiveCorrection_ = enable; }
  bool isTwoSidedLightingEnabled() const { return twoSidedLighting_; }
  bool isLocalCameraLightingEnabled() const { return localCameraLighting_; }
  bool isPerspectiveCorrectionEnabled() const { return perspectiveCorrection_; }

 private:
  // By default triangles wound counter-clockwise face front, back faces are dropped and shading is
  // smooth.
  int32_t culling_ = CULL_BACK;
  int32_t winding_ = WINDING_CCW;
  int32_t shading_ = SHADE_SMOOTH;
  // The optional lighting and perspective refinements stay off until a caller asks for them.
  bool twoSidedLighting_ = false;
  bool localCameraLighting_ = false;
  bool perspectiveCorrection_ = false;
};

}  // namespace midp
