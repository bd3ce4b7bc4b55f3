#pragma once
// A mesh whose vertices follow a skeleton of bone nodes: per-bone integer weights reduced
// to four bones per vertex, and one matrix per bone each frame (the palette).
#include <cstdint>
#include <utility>
#include <vector>

#include "m3g/Mesh.h"

namespace midp {

class Group;
class VertexArray;

class SkinnedMesh : public Mesh {
 public:
  SkinnedMesh();
  SkinnedMesh(VertexBuffer* vertices, const array<IndexBuffer*>& submeshes,
              const array<Appearance*>& appearances, Group* skeleton);
  ~SkinnedMesh() override;
  // Named "javax.microedition.m3g.Mesh" but makes SkinnedMeshes.
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  void findReferenced(FindContext& search) override;
  int32_t animateReferences(int32_t worldTime) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;
  int32_t getType() override { return TYPE_SKINNED_MESH; }
  // Re-creates on copy the weights that source has in this mesh, bound to target, and
  // recursively for the children at the same positions.
  virtual void copyBoneWeights(SkinnedMesh* copy, Node* source, Node* target);

  static SkinnedMesh* cast(Object3D* obj);

  // Makes the mesh the skeleton's parent and, with bind-skeleton on, binds the skeleton
  // itself as a bone with weight 0 on every vertex.
  void setSkeleton(Group* skeleton);
  Group* getSkeleton() const;
  void setBindSkeleton(bool bind) { bindSkeleton_ = bind; }
  bool isBindSkeleton() const { return bindSkeleton_; }

  // Binds bone (recording its bind pose on first use) and adds weight to vertices
  // firstVertex .. firstVertex + vertexCount - 1. A range outside the vertex buffer is
  // refused as a whole.
  void addTransform(Node* bone, int32_t weight, int32_t firstVertex, int32_t vertexCount);
  // A bone with its weight over a vertex range, as addTransform takes them.
  struct BoneWeight {
    Node* bone;
    int32_t weight;
    int32_t firstVertex;
    int32_t vertexCount;
  };
  // addTransform for each entry in order. The transforms from the mesh down to the nodes
  // above the new bones are shared within the call: each is the same product, in the same
  // order, as a walk from the mesh to every bone would make, so the bind poses are the same.
  void addTransforms(const BoneWeight* entries, int32_t count);

  // Four bone indices per vertex (bytes) and their normalised weights (floats), built on
  // first use. Indices always lie within the palette.
  VertexArray* getBoneIndices();
  VertexArray* getBoneWeights();
  // One transform per bone, recomputed on every call in one pass over the skeleton (each
  // bone's from its nearest bound ancestor's); no allocation once warm.
  const array<Transform*>& computePalette();
  int32_t getBoneCount() const { return static_cast<int32_t>(bones_.size()); }
  Node* getBone(int32_t index) const;
  // Room for that many bound bones (a loader knows how many are coming).
  void reserveBones(int32_t count);
  // The vertices bone influences, with weight / total weight; counts only when indices
  // has no storage; 0 for a bone never bound.
  int32_t getBoneVertices(Node* bone, const array<int32_t>& indices, const array<float>& weights);

  // Bone indices at or above this get no slot: the palette is addressed by one byte.
  static constexpr int32_t kMaxPaletteBones = 256;

 private:
  // A bone's weights cover only the vertices from first on that it was ever given: a bone
  // of a long mesh usually moves a short run of it.
  struct BoneBinding {
    ReferenceCountedPointer<Node> bone;
    Transform bindPose;
    int32_t first = 0;
    array<int32_t> weights;
    int32_t weightAt(int32_t v) const {
      const int32_t i = v - first;
      return i >= 0 && i < weights.length ? weights[i] : 0;
    }
  };

  struct BindProducts;

  int32_t vertexCount() const;
  void bindAndWeigh(Node* bone, int32_t weight, int32_t firstVertex, int32_t count, BindProducts* products);
  // The bone's bind pose (the inverse of the transform from the mesh to it), reusing and
  // adding to the products from the mesh down to nodes found so far.
  void computeBindPose(Node* bone, Transform* out, BindProducts& products);
  BoneBinding* findBinding(Node* bone);
  // The index of the bound bone node, or -1.
  int32_t boneIndexOf(const Node* node) const;
  // Fills boneToMesh_[i] (and boneState_[i]) for bone i and the bound bones above it.
  void resolveBone(int32_t i);

  ReferenceCountedPointer<Group> skeleton_;
  bool bindSkeleton_ = true;
  std::vector<BoneBinding> bones_;
  array<int32_t> totalWeights_;
  std::vector<ReferenceCountedPointer<Transform>> paletteTransforms_;
  // Per frame: each bone's transform into the mesh, and how it was found.
  std::vector<ReferenceCountedPointer<Transform>> boneToMesh_;
  std::vector<uint8_t> boneState_;
  // Bound bone nodes sorted by address, with their bone index.
  std::vector<std::pair<const Node*, int32_t>> boneLookup_;
  std::vector<Node*> palettePath_;
  array<Transform*> palette_;
  ReferenceCountedPointer<VertexArray> boneIndexArray_;
  ReferenceCountedPointer<VertexArray> boneWeightArray_;
};

}  // namespace midp
