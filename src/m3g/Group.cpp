#include "m3g/Group.h"

#include "m3g/Camera.h"

namespace midp {

namespace {

// The static Group descriptor: reference counting does nothing, so it lives for the run.
class GroupClass : public NamedClass {
 public:
  GroupClass() : NamedClass("javax.microedition.m3g.Group", []() -> Object* { return new Group(); }) {}
  void addRef() override {}
  bool release() override { return false; }
};

}  // namespace

Class* Group::groupClass() {
  static GroupClass descriptor;
  return &descriptor;
}

Class* Group::getClass() { return groupClass(); }

Group::~Group() {
  // Free every child from the last to the first; a link that now names another group
  // (the child was added there later) is left to that group.
  for (int32_t i = getChildCount() - 1; i >= 0; --i) {
    Node* child = children_.elementAt(i);
    if (child && child->getParent() == this) child->setParent(nullptr);
    children_.removeElementAt(i);
  }
}

Group* Group::cast(Object3D* obj) {
  if (!obj) return nullptr;
  const int32_t type = obj->getType();
  return (type == TYPE_GROUP || type == TYPE_WORLD) ? dynamic_cast<Group*>(obj) : nullptr;
}

void Group::addChild(Node* child) {
  if (!child) return;
  // A node that is this group or one of its ancestors would close a cycle that no tree
  // walk leaves.
  for (Node* n = this; n; n = n->getParent()) {
    if (n == child) return;
  }
  child->setParent(this);
  children_.addElement(child);
}

void Group::removeChild(Node* child) {
  if (!child) return;
  child->setParent(nullptr);
  children_.removeElement(child);
}

Node* Group::getChild(int32_t index) const {
  if (index < 0 || index >= getChildCount()) return nullptr;
  return children_.elementAt(index);
}

void Group::copyInto(Object3D* duplicate) {
  Node::copyInto(duplicate);
  auto* copy = dynamic_cast<Group*>(duplicate);
  if (!copy || copy == this) return;
  for (int32_t i = 0; i < getChildCount(); ++i) {
    Node* child = children_.elementAt(i);
    // Children whose class cannot be duplicated are left out of the copy.
    Object3D* dup = child ? child->duplicate() : nullptr;
    if (Node* node = Node::cast(dup)) {
      copy->addChild(node);
    } else if (dup) {
      addReference(dup);
      releaseReference(dup);
    }
  }
}

void Group::findReferenced(FindContext& search) {
  Node::findReferenced(search);
  for (int32_t i = getChildCount() - 1; i >= 0 && !search.found; --i) {
    if (Node* child = children_.elementAt(i)) search.found = child->find(search.userID);
  }
}

int32_t Group::animateReferences(int32_t worldTime) {
  int32_t validity = Node::animateReferences(worldTime);
  for (int32_t i = getChildCount() - 1; i >= 0; --i) {
    Node* child = children_.elementAt(i);
    if (!child) continue;
    const int32_t v = child->animate(worldTime);
    if (v < validity) validity = v;
  }
  return validity;
}

int32_t Group::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = Node::getReferences(out);
  for (int32_t i = 0; i < getChildCount(); ++i) putReference(out, n++, children_.elementAt(i));
  return n;
}

World::World() = default;
World::~World() = default;

void World::setActiveCamera(Camera* camera) { activeCamera_ = camera; }
Camera* World::getActiveCamera() const { return activeCamera_; }
void World::setBackground(Background* background) { background_ = background; }
Background* World::getBackground() const { return background_; }

}  // namespace midp
