#pragma once
// The render queue of Graphics3D: one item per drawable submesh of a node tree, each
// with its mesh-to-root matrix from a pool that is reused between frames, sorted so
// that consecutive draws share as much drawing state as possible. Once the queue and
// the pool have grown to a scene's size, collecting and sorting it allocates nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "m3g/Transform.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class Appearance;
class IndexBuffer;
class Mesh;
class Node;
class VertexBuffer;

// Plain pointers, valid while the tree they came from is unchanged (one renderNode).
struct RenderItem {
  Mesh* node = nullptr;
  Transform* transform = nullptr;
  int32_t layer = 0;
  int32_t blending = 68;  // REPLACE when the appearance has no compositing mode
  bool skinned = false;
  Appearance* appearance = nullptr;
  IndexBuffer* indexBuffer = nullptr;
  VertexBuffer* vertexBuffer = nullptr;

  RenderItem() = default;
  // Filled from the mesh only when submesh has both an appearance and an index buffer.
  RenderItem(Mesh* mesh, int32_t submesh, Transform* transform, bool skinned);

  // Draw order, one composite key: layer; opaque (REPLACE) before every other blending;
  // texture unit 0, texture unit 1, fog, compositing mode, polygon mode; vertex buffer;
  // index buffer; then the place in the queue. A fresh item names its objects by
  // address; RenderQueue::sort first renames each object by where the queue first meets
  // it, so the order never depends on where objects happen to lie in memory (coplanar
  // surfaces would otherwise settle their depth ties differently from run to run).
  // Skinned and unskinned items follow the same key, so the order is a strict weak
  // ordering over any mix of them.
  bool operator<(const RenderItem& other) const;

  static constexpr int kObjectKeys = 7;

 private:
  friend class RenderQueue;
  // The appearance's parts and the buffers, taken once so sorting does not chase pointers.
  uintptr_t keys_[kObjectKeys] = {};
  uint32_t order_ = 0;
};

class RenderQueue {
 public:
  RenderQueue() = default;
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // Empties the queue and marks every pool matrix free; storage is kept.
  void clear();
  // Appends the drawable submeshes below node. The node's own composite is not applied;
  // transform (or identity) places it. Meshes whose scope shares no bit with scope,
  // and everything below a node with rendering disabled, are left out.
  void collect(Node* node, const Transform* transform, int32_t scope);
  void sort();

  int32_t size() const { return static_cast<int32_t>(items_.size()); }
  const RenderItem& item(int32_t i) const { return items_[static_cast<size_t>(i)]; }
  const std::vector<RenderItem>& items() const { return items_; }
  // Matrices the pool holds (in use or free); it never shrinks.
  int32_t poolSize() const { return static_cast<int32_t>(pool_.size()); }

 private:
  Transform* takeTransform();

  std::vector<RenderItem> items_;
  // (object, item) pairs that sort() ranks objects with; kept to allocate nothing warm.
  std::vector<std::pair<uintptr_t, uint32_t>> ranks_;
  std::vector<ReferenceCountedPointer<Transform>> pool_;
  size_t poolUsed_ = 0;
};

}  // namespace midp
