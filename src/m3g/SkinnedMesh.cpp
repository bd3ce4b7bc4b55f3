#include "m3g/SkinnedMesh.h"

#include <cstdlib>

#include "m3g/Group.h"
#include "m3g/VertexBuffer.h"

namespace midp {

namespace {

int64_t skinAbs(int32_t w) { return w < 0 ? -static_cast<int64_t>(w) : w; }

// Grows a per-vertex int table to n entries, keeping what it holds.
void skinEnsureLength(array<int32_t>& a, int32_t n) {
  if (a.length >= n) return;
  array<int32_t> grown(n);
  for (int32_t i = 0; i < a.length; ++i) grown[i] = a[i];
  a = grown;
}

}  // namespace

SkinnedMesh::SkinnedMesh() = default;

SkinnedMesh::SkinnedMesh(VertexBuffer* vertices, const array<IndexBuffer*>& submeshes,
                         const array<Appearance*>& appearances, Group* skeleton)
    : Mesh(vertices, submeshes, appearances) {
  setSkeleton(skeleton);
}

SkinnedMesh::~SkinnedMesh() {
  // The skeleton may be held elsewhere: it must not keep a link to a dead parent.
  if (skeleton_ && skeleton_->getParent() == this) skeleton_->setParent(nullptr);
}

Class* SkinnedMesh::getClass() {
  return new NamedClass("javax.microedition.m3g.Mesh", []() -> Object* { return new SkinnedMesh(); });
}

SkinnedMesh* SkinnedMesh::cast(Object3D* obj) {
  return (obj && obj->getType() == TYPE_SKINNED_MESH) ? dynamic_cast<SkinnedMesh*>(obj) : nullptr;
}

int32_t SkinnedMesh::vertexCount() const {
  const VertexBuffer* vb = getVertexBuffer();
  return vb ? vb->getVertexCount() : 0;
}

SkinnedMesh::BoneBinding* SkinnedMesh::findBinding(Node* bone) {
  for (auto& b : bones_) {
    if (b.bone.get() == bone) return &b;
  }
  return nullptr;
}

Node* SkinnedMesh::getBone(int32_t index) const {
  return (index >= 0 && index < getBoneCount()) ? bones_[static_cast<size_t>(index)].bone.get() : nullptr;
}

void SkinnedMesh::setSkeleton(Group* skeleton) {
  if (skeleton_ && skeleton_ != skeleton && skeleton_->getParent() == this) skeleton_->setParent(nullptr);
  skeleton_ = skeleton;
  if (!skeleton) return;
  skeleton->setParent(this);
  if (bindSkeleton_) addTransform(skeleton, 0, 0, vertexCount());
}

Group* SkinnedMesh::getSkeleton() const { return skeleton_; }

void SkinnedMesh::addTransform(Node* bone, int32_t weight, int32_t firstVertex, int32_t count) {
  const int32_t n = vertexCount();
  if (!bone || firstVertex < 0 || count < 0 || static_cast<int64_t>(firstVertex) + count > n) return;
  BoneBinding* binding = findBinding(bone);
  if (!binding) {
    BoneBinding b;
    b.bone = bone;
    b.bindPose = new Transform();
    getTransformTo(bone, b.bindPose);
    bones_.push_back(std::move(b));
    binding = &bones_.back();
  }
  skinEnsureLength(binding->weights, n);
  skinEnsureLength(totalWeights_, n);
  for (int32_t v = firstVertex; v < firstVertex + count; ++v) {
    const int32_t old = binding->weights[v];
    const int32_t now = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(weight));
    totalWeights_[v] = static_cast<int32_t>(totalWeights_[v] - skinAbs(old) + skinAbs(now));
    binding->weights[v] = now;
  }
}

VertexArray* SkinnedMesh::getBoneIndices() {
  if (boneIndexArray_) return boneIndexArray_;
  const int32_t n = vertexCount();
  auto* indices = new VertexArray(n, 4, VertexArray::BYTE);
  boneIndexArray_ = indices;
  auto* out = static_cast<int8_t*>(indices->getDataPointer());
  const int32_t bones = getBoneCount() < kMaxPaletteBones ? getBoneCount() : kMaxPaletteBones;
  for (int32_t v = 0; v < n; ++v) {
    int32_t slotBone[4] = {0, 0, 0, 0};
    int64_t slotStrength[4] = {0, 0, 0, 0};
    for (int32_t b = 0; b < bones; ++b) {
      const array<int32_t>& w = bones_[static_cast<size_t>(b)].weights;
      if (v >= w.length || w[v] == 0) continue;
      const int64_t strength = skinAbs(w[v]);
      int32_t k = 0;
      while (k < 4 && slotStrength[k] >= strength) ++k;
      if (k == 4) continue;
      for (int32_t j = 3; j > k; --j) {
        slotBone[j] = slotBone[j - 1];
        slotStrength[j] = slotStrength[j - 1];
      }
      slotBone[k] = b;
      slotStrength[k] = strength;
    }
    for (int32_t k = 0; k < 4; ++k) out[v * 4 + k] = static_cast<int8_t>(slotBone[k]);
  }
  return indices;
}

VertexArray* SkinnedMesh::getBoneWeights() {
  if (boneWeightArray_) return boneWeightArray_;
  auto* indices = static_cast<const uint8_t*>(getBoneIndices()->getDataPointer());
  const int32_t n = vertexCount();
  auto* weights = new VertexArray(n, 4, VertexArray::FLOAT);
  boneWeightArray_ = weights;
  auto* out = static_cast<float*>(weights->getDataPointer());
  for (int32_t v = 0; v < n; ++v) {
    int64_t w[4];
    int64_t m = 0, s = 0;
    for (int32_t k = 0; k < 4; ++k) {
      // Read back unsigned, as the renderers read the palette index.
      const int32_t b = indices[v * 4 + k];
      const array<int32_t>* bw = b < getBoneCount() ? &bones_[static_cast<size_t>(b)].weights : nullptr;
      w[k] = (bw && v < bw->length) ? (*bw)[v] : 0;
      if (w[k] < m) m = w[k];
      s += w[k] < 0 ? -w[k] : w[k];
    }
    for (int32_t k = 0; k < 4; ++k) {
      out[v * 4 + k] = s >= 1 ? static_cast<float>(w[k] - m) / static_cast<float>(s) : (k == 0 ? 1.0f : 0.0f);
    }
  }
  return weights;
}

const array<Transform*>& SkinnedMesh::computePalette() {
  const int32_t bones = getBoneCount();
  if (palette_.length != bones) palette_ = array<Transform*>(bones);
  while (static_cast<int32_t>(paletteTransforms_.size()) < bones)
    paletteTransforms_.emplace_back(new Transform());
  for (int32_t i = 0; i < bones; ++i) {
    BoneBinding& b = bones_[static_cast<size_t>(i)];
    Transform* t = paletteTransforms_[static_cast<size_t>(i)];
    if (!b.bone->getTransformTo(this, t)) t->setIdentity();
    t->postMultiply(b.bindPose);
    palette_[i] = t;
  }
  return palette_;
}

int32_t SkinnedMesh::getBoneVertices(Node* bone, const array<int32_t>& indices, const array<float>& weights) {
  BoneBinding* binding = findBinding(bone);
  if (!binding) return 0;
  int32_t count = 0;
  for (int32_t v = 0; v < binding->weights.length; ++v) {
    const int32_t w = binding->weights[v];
    if (w == 0) continue;
    if (count < indices.length) indices[count] = v;
    if (count < weights.length && indices.length > 0) {
      const int32_t total = v < totalWeights_.length ? totalWeights_[v] : 0;
      weights[count] = total != 0 ? static_cast<float>(w) / static_cast<float>(total) : 0.0f;
    }
    ++count;
  }
  return count;
}

void SkinnedMesh::copyBoneWeights(SkinnedMesh* copy, Node* source, Node* target) {
  if (!copy || !source || !target) return;
  if (BoneBinding* binding = findBinding(source)) {
    // Copied first: addTransform on this mesh (copy == this) could move the bindings.
    const array<int32_t> weights = binding->weights;
    for (int32_t v = 0; v < weights.length; ++v) {
      if (weights[v] != 0) copy->addTransform(target, weights[v], v, 1);
    }
  }
  Group* from = Group::cast(source);
  Group* to = Group::cast(target);
  if (!from || !to) return;
  for (int32_t i = 0; i < from->getChildCount() && i < to->getChildCount(); ++i) {
    copyBoneWeights(copy, from->getChild(i), to->getChild(i));
  }
}

void SkinnedMesh::copyInto(Object3D* duplicate) {
  Mesh::copyInto(duplicate);
  auto* copy = dynamic_cast<SkinnedMesh*>(duplicate);
  if (!copy || copy == this || !skeleton_) return;
  Object3D* dup = skeleton_->duplicate();
  Group* skeleton = Group::cast(dup);
  if (!skeleton) {
    if (dup) {
      addReference(dup);
      releaseReference(dup);
    }
    return;
  }
  copy->setSkeleton(skeleton);
  copyBoneWeights(copy, skeleton_, skeleton);
}

int32_t SkinnedMesh::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = Mesh::getReferences(out);
  if (skeleton_) putReference(out, n++, skeleton_);
  return n;
}

void SkinnedMesh::findReferenced(FindContext& search) {
  Mesh::findReferenced(search);
  if (!search.found && skeleton_) search.found = skeleton_->find(search.userID);
}

int32_t SkinnedMesh::animateReferences(int32_t worldTime) {
  int32_t validity = Mesh::animateReferences(worldTime);
  if (skeleton_) {
    const int32_t v = skeleton_->animate(worldTime);
    if (v < validity) validity = v;
  }
  return validity;
}

}  // namespace midp
