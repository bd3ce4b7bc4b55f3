#pragma once
// Nodes with children, and the World: the root group that names the active camera and
// the background.
#include <cstdint>

#include "m3g/Node.h"

namespace midp {

class Background;
class Camera;

class Group : public Node {
 public:
  Group() = default;
  ~Group() override;

  // One static descriptor for the whole program ("javax.microedition.m3g.Group"); it
  // makes Groups and is never deleted, however references to it come and go.
  Class* getClass() override;
  static Class* groupClass();
  int32_t getType() override { return TYPE_GROUP; }
  void copyInto(Object3D* duplicate) override;
  void findReferenced(FindContext& search) override;
  int32_t animateReferences(int32_t worldTime) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;

  // The object as a Group when it is a Group or a World, else null.
  static Group* cast(Object3D* obj);

  // Sets the child's parent link and appends it with a counted reference.
  void addChild(Node* child);
  // Clears the node's parent link and removes its first occurrence from the children.
  void removeChild(Node* child);
  int32_t getChildCount() const { return children_.size(); }
  // Null for an index outside the list.
  Node* getChild(int32_t index) const;
  // Room for that many children in all (a loader knows how many are coming).
  void reserveChildren(int32_t count) { children_.ensureCapacity(count); }

 private:
  // Without storage until the first child or reservation.
  VectorSE<Node> children_{0};
};

class World : public Group {
 public:
  World();
  ~World() override;
  int32_t getType() override { return TYPE_WORLD; }

  void setActiveCamera(Camera* camera);
  Camera* getActiveCamera() const;
  void setBackground(Background* background);
  Background* getBackground() const;

 private:
  ReferenceCountedPointer<Background> background_;
  ReferenceCountedPointer<Camera> activeCamera_;
};

}  // namespace midp
