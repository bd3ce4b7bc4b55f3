/*
 * Binds mesh vertices to bone nodes and produces what skinning needs: four bone indices and
 * weights per vertex, and one matrix per bone. Bindings pass through bindAndWeigh, which records a
 * bind pose on first use and then accumulates integer weights. getBoneIndices and getBoneWeights
 * reduce these weights once and keep the result, so weights belong before their first call, while
 * computePalette follows the current pose on each call. A bone's position in bones_ is its index
 * in the palette and in the per-bone state; boneLookup_ maps node addresses to it.
 */
#include "m3g/SkinnedMesh.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

#include "m3g/Group.h"
#include "m3g/VertexBuffer.h"

namespace midp {

namespace {

// Widened before negating, because the magnitude of the lowest int32 value, 2147483648, does not
// fit in 32 bits.
int64_t skinAbs(int32_t w) { return w < 0 ? -static_cast<int64_t>(w) : w; }

// Grows a per-vertex int table to n entries, keeping what it holds.
void skinEnsureLength(array<int32_t>& a, int32_t n) {
  if (a.length >= n) return;
  array<int32_t> grown(n);
  for (int32_t i = 0; i < a.length; ++i) grown[i] = a[i];
  a = grown;
}

// Grows a table covering vertices first.. so that it also covers lo .. lo + count - 1.
void skinCover(int32_t& first, array<int32_t>& a, int32_t lo, int32_t count) {
  // first has no meaning while the table is empty, so the first range simply sets it.
  if (a.length == 0) {
    first = lo;
    a = array<int32_t>(count);
    return;
  }
  // The result is one unbroken run, gaps included: a table over 10..14 asked to cover 20..22
  // becomes 13 entries over 10..22.
  const int32_t newFirst = std::min(first, lo);
  const int32_t newEnd = std::max(first + a.length, lo + count);
  if (newFirst == first && newEnd == first + a.length) return;
  array<int32_t> grown(newEnd - newFirst);
  // Old entries shift by the distance the start moved down: going from first 10 to first 4 puts
  // them at offset 6.
  std::copy(a.getData(), a.getData() + a.length, grown.getData() + (first - newFirst));
  first = newFirst;
  a = grown;
}

// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise; the sorted lookups depend on it.
struct SkinNodeOrder {
  bool operator()(const std::pair<const Node*, int32_t>& a, const Node* b) const {
    return std::less<const Node*>()(a.first, b);
  }
};

// How a bone's transform into the mesh was found in the current palette pass.
enum : uint8_t { kBonePending = 0, kBoneVisiting, kBoneBelowMesh, kBoneElsewhere };

}  // namespace

SkinnedMesh::SkinnedMesh() = default;

SkinnedMesh::SkinnedMesh(VertexBuffer* vertices, const array<IndexBuffer*>& submeshes,
                         const array<Appearance*>& appearances, Group* skeleton)
    : Mesh(vertices, submeshes, appearances) {
  // The base class already holds the vertex buffer here, so binding the skeleton can read the
  // vertex count.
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

int32_t SkinnedMesh::boneIndexOf(const Node* node) const {
  auto it = std::lower_bound(boneLookup_.begin(), boneLookup_.end(), node, SkinNodeOrder());
  // lower_bound yields the first entry not below node, which may be a different node, hence the
  // equality test.
  return it != boneLookup_.end() && it->first == node ? it->second : -1;
}

// The pointer goes into bones_ and is good until a new bone is bound, since that can move the
// vector's storage.
SkinnedMesh::BoneBinding* SkinnedMesh::findBinding(Node* bone) {
  const int32_t i = boneIndexOf(bone);
  return i >= 0 ? &bones_[static_cast<size_t>(i)] : nullptr;
}

Node* SkinnedMesh::getBone(int32_t index) const {
  return (index >= 0 && index < getBoneCount()) ? bones_[static_cast<size_t>(index)].bone.get() : nullptr;
}

void SkinnedMesh::reserveBones(int32_t count) {
  if (count <= 0) return;
  bones_.reserve(static_cast<size_t>(count));
  boneLookup_.reserve(static_cast<size_t>(count));
}

void SkinnedMesh::setSkeleton(Group* skeleton) {
  // The old skeleton loses its parent link when that link still names this mesh; one since
  // attached elsewhere keeps its new parent.
  if (skeleton_ && skeleton_ != skeleton && skeleton_->getParent() == this) skeleton_->setParent(nullptr);
  skeleton_ = skeleton;
  if (!skeleton) return;
  // The parent link must come before the binding, because the bind pose is found by walking parent
  // links between the bone and this mesh.
  skeleton->setParent(this);
  if (bindSkeleton_) addTransform(skeleton, 0, 0, vertexCount());
}

Group* SkinnedMesh::getSkeleton() const { return skeleton_; }

// The transforms from the mesh down to nodes, by node (sorted by address), and the walk
// up from a bone; kept per thread so that a warm call allocates nothing.
struct SkinnedMesh::BindProducts {
  std::vector<std::pair<const Node*, size_t>> index;
  std::vector<std::array<float, 16>> matrices;
  std::vector<Node*> path;

  const float* find(const Node* node) const {
    auto it = std::lower_bound(index.begin(), index.end(), node, SkinNodeOrder());
    return it != index.end() && it->first == node ? matrices[it->second].data() : nullptr;
  }
  // m must not point into matrices: emplace_back may move that storage before the copy is made.
  void add(const Node* node, const float* m) {
    index.insert(std::lower_bound(index.begin(), index.end(), node, SkinNodeOrder()),
                 {node, matrices.size()});
    matrices.emplace_back();
    std::copy(m, m + 16, matrices.back().begin());
  }
  void clear() {
    index.clear();
    matrices.clear();
    path.clear();
  }
};

void SkinnedMesh::addTransform(Node* bone, int32_t weight, int32_t firstVertex, int32_t count) {
  bindAndWeigh(bone, weight, firstVertex, count, nullptr);
}

void SkinnedMesh::addTransforms(const BoneWeight* entries, int32_t count) {
  thread_local BindProducts products;
  // Emptied before and after use, since the products hold for this mesh in its present pose and
  // the node pointers are not counted. The vectors keep their capacity.
  products.clear();
  for (int32_t i = 0; i < count; ++i)
    bindAndWeigh(entries[i].bone, entries[i].weight, entries[i].firstVertex, entries[i].vertexCount,
                 &products);
  products.clear();
}

void SkinnedMesh::computeBindPose(Node* bone, Transform* out, BindProducts& products) {
  // Up from the bone to the mesh or to the nearest node whose product is known.
  std::vector<Node*>& path = products.path;
  path.clear();
  const float* base = nullptr;
  Node* n = bone;
  for (; n && n != this; n = n->getParent()) {
    // Stops before pushing the known node, so path holds just the nodes whose product is still to
    // be made.
    if ((base = products.find(n))) break;
    path.push_back(n);
  }
  // The mesh itself as bone leaves the loop at once with n == this, so it needs its own test to
  // reach the general path.
  if (bone == this || (!base && n != this)) {
    // Not below the mesh: the general path.
    getTransformTo(bone, out);
    return;
  }
  // The walk from the mesh down, as getTransformTo makes it: identity, then each node's
  // composite from the top, then the inverse.
  Transform t;
  if (base) t.setMatrix(base);
  // path starts at the bone, so reading it backwards goes from the top down. For mesh > A > B > C,
  // binding C stores the products of A, B and C; binding D under B then starts from B's product
  // and multiplies by D alone.
  for (size_t k = path.size(); k > 0; --k) {
    path[k - 1]->postMultiplyComposite(&t);
    products.add(path[k - 1], t.getMatrix());
  }
  out->set(&t);
  // Inverted, the matrix takes mesh coordinates into the bone's coordinates as they are at binding
  // time.
  out->invertAffine();
}

void SkinnedMesh::bindAndWeigh(Node* bone, int32_t weight, int32_t firstVertex, int32_t count,
                               BindProducts* products) {
  const int32_t n = vertexCount();
  // The sum is made in 64 bits so that it cannot wrap past the test. A refused range leaves the
  // bone unbound, whereas a count of 0 within range still binds it.
  if (!bone || firstVertex < 0 || count < 0 || static_cast<int64_t>(firstVertex) + count > n) return;
  BoneBinding* binding = findBinding(bone);
  if (!binding) {
    BoneBinding b;
    b.bone = bone;
    if (products)
      computeBindPose(bone, &b.bindPose, *products);
    else
      getTransformTo(bone, &b.bindPose);
    const Node* key = bone;
    // Must precede the push_back: getBoneCount() is at this point the index the new binding is
    // about to get. Inserting at the lower bound keeps the table sorted.
    boneLookup_.insert(std::lower_bound(boneLookup_.begin(), boneLookup_.end(), key, SkinNodeOrder()),
                       {key, getBoneCount()});
    bones_.push_back(std::move(b));
    // Taken after the push_back, which may have moved all bindings.
    binding = &bones_.back();
  }
  skinEnsureLength(totalWeights_, n);
  // A weight of 0 changes no vertex: the table need not cover the range.
  if (count == 0 || weight == 0) return;
  skinCover(binding->first, binding->weights, firstVertex, count);
  int32_t* w = binding->weights.getData() + (firstVertex - binding->first);
  for (int32_t v = firstVertex; v < firstVertex + count; ++v, ++w) {
    const int32_t old = *w;
    // Added as unsigned so that overflow wraps instead of being undefined.
    const int32_t now = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(weight));
    // The total sums magnitudes, so the old one is swapped for the new: weight 3 plus -5 gives -2,
    // and the total changes by -3 + 2.
    totalWeights_[v] = static_cast<int32_t>(totalWeights_[v] - skinAbs(old) + skinAbs(now));
    *w = now;
  }
}

VertexArray* SkinnedMesh::getBoneIndices() {
  if (boneIndexArray_) return boneIndexArray_;
  const int32_t n = vertexCount();
  auto* indices = new VertexArray(n, 4, VertexArray::BYTE);
  boneIndexArray_ = indices;
  auto* out = static_cast<int8_t*>(indices->getDataPointer());
  // Higher bones are left out because an index has to fit in one byte.
  const int32_t bones = getBoneCount() < kMaxPaletteBones ? getBoneCount() : kMaxPaletteBones;
  for (int32_t v = 0; v < n; ++v) {
    // Slots that no bone claims keep index 0.
    int32_t slotBone[4] = {0, 0, 0, 0};
    int64_t slotStrength[4] = {0, 0, 0, 0};
    for (int32_t b = 0; b < bones; ++b) {
      const int32_t weight = bones_[static_cast<size_t>(b)].weightAt(v);
      if (weight == 0) continue;
      // Keeps the four strongest bones, strongest first; on a tie the lower index stays ahead.
      // Weights 5, 9, 5, 1, 7 for bones 0 to 4 end as slots 1, 4, 0, 2, and bone 3 drops out.
      const int64_t strength = skinAbs(weight);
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
  // Builds the indices if needed; weights are then written slot for slot against them.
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
      // Without bones the slots still hold index 0, and this test keeps that from reading an empty
      // bones_.
      w[k] = b < getBoneCount() ? bones_[static_cast<size_t>(b)].weightAt(v) : 0;
      if (w[k] < m) m = w[k];
      s += w[k] < 0 ? -w[k] : w[k];
    }
    for (int32_t k = 0; k < 4; ++k) {
      // With weights 3 and 1 on bones 2 and 5 and none on bone 0, s is 4 and the slots become
      // 0.75, 0.25, 0, 0. A vertex with no weight has s of 0, so it avoids the division and
      // follows slot 0 fully.
      out[v * 4 + k] = s >= 1 ? static_cast<float>(w[k] - m) / static_cast<float>(s) : (k == 0 ? 1.0f : 0.0f);
    }
  }
  return weights;
}

void SkinnedMesh::resolveBone(int32_t i) {
  // Marked before the walk, so that a bone met again while its own walk is open is not entered a
  // second time.
  boneState_[static_cast<size_t>(i)] = kBoneVisiting;
  Node* bone = bones_[static_cast<size_t>(i)].bone.get();
  Transform* out = boneToMesh_[static_cast<size_t>(i)];
  // Up from the bone to the mesh, or to the nearest bound bone above it, whose transform
  // (already this bone's chain up to there) is the start.
  const size_t mark = palettePath_.size();
  int32_t base = -1;
  bool belowMesh = false;
  for (Node* n = bone; n; n = n->getParent()) {
    if (n == this) {
      belowMesh = true;
      break;
    }
    // The bone is itself in the lookup, so it is passed over or the walk would end on it.
    if (n != bone) {
      const int32_t j = boneIndexOf(n);
      if (j >= 0) {
        if (boneState_[static_cast<size_t>(j)] == kBonePending) resolveBone(j);
        if (boneState_[static_cast<size_t>(j)] == kBoneBelowMesh) {
          base = j;
          belowMesh = true;
        }
        // Ends the walk for any bound ancestor: if that one does not lie below the mesh, neither
        // does this bone, whose parent chain runs through it.
        break;
      }
    }
    palettePath_.push_back(n);
  }
  if (belowMesh) {
    // The same products in the same order as the walk from the mesh down to the bone.
    if (base >= 0)
      out->set(boneToMesh_[static_cast<size_t>(base)]);
    else
      out->setIdentity();
    // palettePath_ is a stack shared with the recursive calls; entries from mark up belong to this
    // bone. Read from the top they run from the highest node down, with the bone multiplied last.
    for (size_t k = palettePath_.size(); k > mark; --k) palettePath_[k - 1]->postMultiplyComposite(out);
    boneState_[static_cast<size_t>(i)] = kBoneBelowMesh;
  } else {
    // Above the mesh or on another branch: the general path (an inverse, or identity).
    if (!bone->getTransformTo(this, out)) out->setIdentity();
    boneState_[static_cast<size_t>(i)] = kBoneElsewhere;
  }
  // Gives the stack back at the height the calling bone expects.
  palettePath_.resize(mark);
}

// The returned array and its transforms belong to the mesh and are overwritten by the next call.
const array<Transform*>& SkinnedMesh::computePalette() {
  const int32_t bones = getBoneCount();
  if (palette_.length != bones) palette_ = array<Transform*>(bones);
  while (static_cast<int32_t>(paletteTransforms_.size()) < bones) {
    paletteTransforms_.emplace_back(new Transform());
    boneToMesh_.emplace_back(new Transform());
  }
  // All states are reset on each call, as any node may have moved since the last one.
  boneState_.assign(static_cast<size_t>(bones), kBonePending);
  // A bone may already have been resolved on behalf of one below it, so just the pending ones are
  // started.
  for (int32_t i = 0; i < bones; ++i)
    if (boneState_[static_cast<size_t>(i)] == kBonePending) resolveBone(i);
  for (int32_t i = 0; i < bones; ++i) {
    Transform* t = paletteTransforms_[static_cast<size_t>(i)];
    t->set(boneToMesh_[static_cast<size_t>(i)]);
    // The bind pose takes a vertex into the bone's space, and the current transform brings it back
    // into the mesh. A bone below the mesh that has not moved since binding thus gives the
    // identity, up to rounding.
    t->postMultiply(&bones_[static_cast<size_t>(i)].bindPose);
    palette_[i] = t;
  }
  return palette_;
}

int32_t SkinnedMesh::getBoneVertices(Node* bone, const array<int32_t>& indices, const array<float>& weights) {
  BoneBinding* binding = findBinding(bone);
  if (!binding) return 0;
  int32_t count = 0;
  for (int32_t v = binding->first; v < binding->first + binding->weights.length; ++v) {
    const int32_t w = binding->weights[v - binding->first];
    if (w == 0) continue;
    if (count < indices.length) indices[count] = v;
    if (count < weights.length && indices.length > 0) {
      // The share is taken of the vertex's summed magnitudes: weight 2 out of a total of 8 gives
      // 0.25.
      const int32_t total = v < totalWeights_.length ? totalWeights_[v] : 0;
      weights[count] = total != 0 ? static_cast<float>(w) / static_cast<float>(total) : 0.0f;
    }
    // Counts past the ends of both arrays, so the caller learns the full number even when they are
    // short.
    ++count;
  }
  return count;
}

void SkinnedMesh::copyBoneWeights(SkinnedMesh* copy, Node* source, Node* target) {
  if (!copy || !source || !target) return;
  if (BoneBinding* binding = findBinding(source)) {
    // Copied first: addTransform on this mesh (copy == this) could move the bindings.
    const array<int32_t> weights = binding->weights;
    const int32_t first = binding->first;
    // These starting values describe an empty run, so when all weights are zero both steps below
    // do nothing and the target is not bound here.
    int32_t lo = weights.length, hi = -1;
    for (int32_t i = 0; i < weights.length; ++i) {
      if (weights[i] == 0) continue;
      lo = std::min(lo, i);
      hi = i;
    }
    // The target is bound and its table made to cover the whole run at once.
    if (hi >= lo) {
      // Weight 0 over no vertices just binds the target. With first 10 and weights 0, 0, 4, 0, 6,
      // lo is 2 and hi is 4: the table is made to cover 12..14 at once, then vertices 12 and 14
      // are weighted without growing it again.
      copy->addTransform(target, 0, first + lo, 0);
      BoneBinding* to = copy->findBinding(target);
      const int32_t end = std::min(first + hi + 1, copy->vertexCount());
      if (to && end > first + lo) skinCover(to->first, to->weights, first + lo, end - (first + lo));
    }
    for (int32_t i = lo; i <= hi; ++i) {
      if (weights[i] != 0) copy->addTransform(target, weights[i], first + i, 1);
    }
  }
  Group* from = Group::cast(source);
  Group* to = Group::cast(target);
  if (!from || !to) return;
  // Children pair up by position, and the shorter list ends the walk.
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
      // The duplicate is not a group and has no owner; taking and dropping a reference disposes of
      // it.
      addReference(dup);
      releaseReference(dup);
    }
    return;
  }
  // Attaches the new skeleton first, so that the bones bound next find the copy, not this mesh, at
  // the top of their parent chain.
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
  // The skeleton is searched last, after everything the base class looks through.
  if (!search.found && skeleton_) search.found = skeleton_->find(search.userID);
}

int32_t SkinnedMesh::animateReferences(int32_t worldTime) {
  int32_t validity = Mesh::animateReferences(worldTime);
  if (skeleton_) {
    const int32_t v = skeleton_->animate(worldTime);
    // The shorter validity wins, so the caller animates again as soon as either the mesh or its
    // skeleton needs it.
    if (v < validity) validity = v;
  }
  return validity;
}

}  // namespace midp
