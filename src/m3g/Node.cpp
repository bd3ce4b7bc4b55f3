#include "m3g/Node.h"

#include <atomic>
#include <vector>

#include "m3g/Animation.h"
#include "m3g/M3GMath.h"
#include "runtime/Thread.h"

namespace midp {

namespace {

// The path shared by every getTransformTo call, guarded by one busy flag that the main
// thread and scene loading threads take in turn (a waiting caller sleeps 1 ms between
// tries). The path keeps its capacity, so a warm call allocates nothing.
std::atomic<bool> gNodePathBusy{false};

std::vector<Node*>& m3gNodePath() {
  static std::vector<Node*> path;
  return path;
}

// Appends from and its ancestors up to (not including) to; true when to was reached.
bool collectNodePath(Node* from, Node* to, std::vector<Node*>& path) {
  Node* n = from;
  while (n != to) {
    if (!n) return false;
    path.push_back(n);
    n = n->getParent();
  }
  return true;
}

}  // namespace

Node::~Node() { parent_ = nullptr; }

Node* Node::cast(Object3D* obj) {
  if (!obj) return nullptr;
  switch (obj->getType()) {
    case 5:
    case 9:
    case 12:
    case 14:
    case 16:
    case 18:
    case 22:
      return dynamic_cast<Node*>(obj);
    default:
      return nullptr;
  }
}

void Node::setAlphaFactor(float alpha) { alphaFactor_ = m3gFloatToFixed(alpha); }

float Node::getAlphaFactor() const { return m3gFixedToFloat(alphaFactor_); }

void Node::updateProperty(int32_t property, const array<float>& values) {
  Transformable::updateProperty(property, values);
  if (values.length < 1) return;
  if (property == AnimationTrack::VISIBILITY) {
    renderingEnabled_ = values[0] > 0.5f;
  } else if (property == AnimationTrack::ALPHA) {
    setAlphaFactor(values[0]);
  }
}

void Node::updatePropertyFixed(int32_t property, const array<int32_t>& values) {
  Transformable::updatePropertyFixed(property, values);
  if (values.length < 1) return;
  if (property == AnimationTrack::VISIBILITY) {
    renderingEnabled_ = values[0] > 32767;
  } else if (property == AnimationTrack::ALPHA) {
    alphaFactor_ = values[0];
  }
}

void Node::copyInto(Object3D* duplicate) {
  Transformable::copyInto(duplicate);
  auto* copy = dynamic_cast<Node*>(duplicate);
  if (!copy || copy == this) return;
  copy->setAlphaFactorFixed(alphaFactor_);
}

bool Node::getTransformTo(Node* target, Transform* out) {
  if (!target || !out) return false;
  // Keep both ends alive for the call without ever deleting them here: a node under
  // construction (count 0) may ask for its transform.
  addRef();
  target->addRef();

  bool expected = false;
  while (!gNodePathBusy.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
    expected = false;
    Thread::yield();
  }

  std::vector<Node*>& path = m3gNodePath();
  path.clear();
  bool found = true;
  const bool upward = collectNodePath(this, target, path);
  if (!upward) {
    path.clear();
    found = collectNodePath(target, this, path);
  }
  if (found) {
    out->setIdentity();
    for (auto it = path.rbegin(); it != path.rend(); ++it) (*it)->postMultiplyComposite(out);
    if (!upward) out->invertAffine();
  }
  path.clear();
  gNodePathBusy.store(false, std::memory_order_release);

  target->release();
  release();
  return found;
}

}  // namespace midp
