/*
 * Carries out the parts of appearance objects that deal with other objects: copying, listing,
 * searching and animating what they refer to. Each override runs a base class version first and
 * then adds its own members. Duplicates share the referenced modes, material, fog and textures
 * instead of cloning them. A new reference member therefore has to be added to each of these
 * methods that should cover it.
 */
#include "m3g/Appearance.h"

#include "m3g/Camera.h"
#include "m3g/M3GMath.h"
#include "m3g/Image2D.h"

namespace midp {

// ---- AppearanceBase

AppearanceBase::AppearanceBase() = default;
AppearanceBase::~AppearanceBase() = default;

void AppearanceBase::setCompositingMode(CompositingMode* mode) { compositingMode_ = mode; }
CompositingMode* AppearanceBase::getCompositingMode() const { return compositingMode_; }
void AppearanceBase::setPolygonMode(PolygonMode* mode) { polygonMode_ = mode; }
PolygonMode* AppearanceBase::getPolygonMode() const { return polygonMode_; }

void AppearanceBase::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  // The cast gives null for a duplicate of an unrelated type, which then receives only the
  // Object3D part.
  auto* copy = dynamic_cast<AppearanceBase*>(duplicate);
  if (!copy || copy == this) return;
  copy->setLayer(layer_);
  copy->setCompositingMode(compositingMode_);
  copy->setPolygonMode(polygonMode_);
}

// Null modes are left out without a gap, so a slot number does not tell which kind of object it
// holds.
int32_t AppearanceBase::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = Object3D::getReferences(out);
  if (compositingMode_) putReference(out, n++, compositingMode_);
  if (polygonMode_) putReference(out, n++, polygonMode_);
  return n;
}

// ---- Appearance

Appearance::Appearance() : textures_(2) {}
// Defined here because the header only forward-declares Fog and Texture2D, whose references are
// released on destruction.
Appearance::~Appearance() = default;

// Each call makes a new NamedClass, so two results are different objects; the lambda is what
// creates an instance from the class.
Class* Appearance::getClass() {
  return new NamedClass("javax.microedition.m3g.Appearance", []() -> Object* { return new Appearance(); });
}

Appearance* Appearance::cast(Object3D* obj) {
  // The type id is tested first, so a null object or one reporting another type gives null without
  // reaching dynamic_cast.
  return (obj && obj->getType() == TYPE_APPEARANCE) ? dynamic_cast<Appearance*>(obj) : nullptr;
}

void Appearance::setTexture(int32_t unit, Texture2D* texture) {
  if (unit >= 0 && unit < textures_.length) textures_[unit] = texture;
}

Texture2D* Appearance::getTexture(int32_t unit) const {
  return (unit >= 0 && unit < textures_.length) ? textures_[unit].get() : nullptr;
}

void Appearance::setMaterial(Object3D* material) { material_ = material; }
void Appearance::setFog(Fog* fog) { fog_ = fog; }
Fog* Appearance::getFog() const { return fog_; }

void Appearance::copyInto(Object3D* duplicate) {
  // Copies the layer and both modes, so only the members added by Appearance remain below.
  AppearanceBase::copyInto(duplicate);
  auto* copy = dynamic_cast<Appearance*>(duplicate);
  if (!copy || copy == this) return;
  copy->setTexture(0, getTexture(0));
  copy->setTexture(1, getTexture(1));
  copy->setMaterial(material_);
  copy->setFog(fog_);
}

// Lists the base's references, then material, fog and textures. If the base gives 2 and only the
// fog and texture 1 are set, they take slots 2 and 3 and the result is 4.
int32_t Appearance::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = AppearanceBase::getReferences(out);
  if (material_) putReference(out, n++, material_);
  if (fog_) putReference(out, n++, fog_);
  for (int32_t u = 0; u < 2; ++u) {
    if (Texture2D* t = getTexture(u)) putReference(out, n++, t);
  }
  return n;
}

void Appearance::findReferenced(FindContext& search) {
  Object3D::findReferenced(search);
  // The result of find is assigned straight to search.found, so every step first tests that
  // nothing was found; otherwise a later search would overwrite an earlier hit.
  if (!search.found && material_) search.found = material_->find(search.userID);
  if (!search.found && fog_) search.found = fog_->find(search.userID);
  for (int32_t u = 0; u < 2 && !search.found; ++u) {
    if (Texture2D* t = getTexture(u)) search.found = t->find(search.userID);
  }
}

// Animates the material, fog and textures and returns the smallest validity among them and the
// Object3D part: 1000 from the base, 400 from the material and 700 from the fog give 400.
int32_t Appearance::animateReferences(int32_t worldTime) {
  int32_t validity = Object3D::animateReferences(worldTime);
  auto take = [&validity, worldTime](Object3D* obj) {
    if (!obj) return;
    const int32_t v = obj->animate(worldTime);
    if (v < validity) validity = v;
  };
  take(material_);
  take(fog_);
  take(getTexture(0));
  take(getTexture(1));
  return validity;
}

// ---- CompositingMode

Class* CompositingMode::getClass() {
  return new NamedClass("javax.microedition.m3g.CompositingMode",
                        []() -> Object* { return new CompositingMode(); });
}

void CompositingMode::setDepthOffset(float factor, float units) {
  // Converts to 16.16, so 1.5 becomes 98304. A factor of 40000 would need 2621440000, beyond 32
  // bits, where a plain cast would be undefined; hence the saturating conversion.
  depthOffsetFactor_ = m3gSaturatingInt(static_cast<double>(factor) * 65536.0);
  depthOffsetUnits_ = m3gSaturatingInt(static_cast<double>(units) * 65536.0);
}

void CompositingMode::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<CompositingMode*>(duplicate);
  if (!copy || copy == this) return;
  copy->setBlending(blending_);
  copy->setAlphaThreshold(getAlphaThreshold());
  copy->setDepthTestEnable(depthTest_);
  copy->setDepthWriteEnable(depthWrite_);
  copy->setColorWriteEnable(colorWrite_);
  // Passes the stored 16.16 integers on directly, avoiding a round trip through float, which holds
  // only 24 significant bits.
  copy->setDepthOffsetFixed(depthOffsetFactor_, depthOffsetUnits_);
}

// ---- PolygonMode

Class* PolygonMode::getClass() {
  return new NamedClass("javax.microedition.m3g.PolygonMode", []() -> Object* { return new PolygonMode(); });
}

// The state is all plain values, so later changes to either object do not affect the other.
void PolygonMode::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<PolygonMode*>(duplicate);
  if (!copy || copy == this) return;
  copy->setCulling(culling_);
  copy->setWinding(winding_);
  copy->setShading(shading_);
  copy->setTwoSidedLightingEnable(twoSidedLighting_);
  copy->setLocalCameraLightingEnable(localCameraLighting_);
  copy->setPerspectiveCorrectionEnable(perspectiveCorrection_);
}

}  // namespace midp
