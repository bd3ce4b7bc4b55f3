#pragma once
// Scene-tree nodes: a parent link (not counted), rendering enable, an alpha factor and a
// scope mask, and the transform between two nodes on one branch.
#include <cstdint>

#include "m3g/Transformable.h"

namespace midp {

class Node : public Transformable {
 public:
  Node() = default;
  ~Node() override;

  void updateProperty(int32_t property, const array<float>& values) override;
  void updatePropertyFixed(int32_t property, const array<int32_t>& values) override;
  void copyInto(Object3D* duplicate) override;

  // The object as a Node when its type is a node type, else null.
  static Node* cast(Object3D* obj);

  Node* getParent() const { return parent_; }
  void setParent(Node* parent) { parent_ = parent; }
  void setRenderingEnable(bool enable) { renderingEnabled_ = enable; }
  bool isRenderingEnabled() const { return renderingEnabled_; }
  // Accepted and ignored: nothing picks.
  void setPickingEnable(bool) {}
  void setAlphaFactor(float alpha);
  void setAlphaFactorFixed(int32_t alpha) { alphaFactor_ = alpha; }
  float getAlphaFactor() const;
  int32_t getAlphaFactorFixed() const { return alphaFactor_; }
  void setScope(int32_t scope) { scope_ = scope; }
  int32_t getScope() const { return scope_; }

  // Sets out to the matrix from this node's coordinates into target's and returns true
  // when one is an ancestor of the other (or they are the same); else false, out untouched.
  bool getTransformTo(Node* target, Transform* out);

 private:
  Node* parent_ = nullptr;
  bool renderingEnabled_ = true;
  int32_t alphaFactor_ = 65536;
  int32_t scope_ = -1;
};

}  // namespace midp
