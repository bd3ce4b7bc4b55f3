/*
 * Flattens a node tree into draw items and puts them in drawing order. collect walks down, giving
 * each enabled child of a group a pool matrix with the product of the composites above it and its
 * own, and meshes append items that point at such a matrix. sort then turns the address keys into
 * first-seen positions and orders the items. clear drops the items and frees the matrices
 * together, so no item is left pointing at a matrix that the next collect overwrites.
 */
#include "m3g/RenderQueue.h"

#include <algorithm>

#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"

namespace midp {

namespace {

uintptr_t renderQueueAddress(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

RenderItem::RenderItem(Mesh* mesh, int32_t submesh, Transform* t, bool isSkinned) {
  if (!mesh) return;
  Appearance* app = mesh->getAppearance(submesh);
  IndexBuffer* ib = mesh->getIndexBuffer(submesh);
  // Leaves every field at its default, so node stays null for a submesh that cannot be drawn.
  if (!app || !ib) return;
  node = mesh;
  transform = t;
  skinned = isSkinned;
  layer = app->getLayer();
  appearance = app;
  indexBuffer = ib;
  vertexBuffer = mesh->getVertexBuffer();
  if (CompositingMode* cm = app->getCompositingMode()) blending = cm->getBlending();
  keys_[0] = renderQueueAddress(app->getTexture(0));
  keys_[1] = renderQueueAddress(app->getTexture(1));
  keys_[2] = renderQueueAddress(app->getFog());
  keys_[3] = renderQueueAddress(app->getCompositingMode());
  keys_[4] = renderQueueAddress(app->getPolygonMode());
  keys_[5] = renderQueueAddress(vertexBuffer);
  keys_[6] = renderQueueAddress(indexBuffer);
}

bool RenderItem::operator<(const RenderItem& o) const {
  if (layer != o.layer) return layer < o.layer;
  const int opaque = blending == CompositingMode::REPLACE ? 0 : 1;
  const int otherOpaque = o.blending == CompositingMode::REPLACE ? 0 : 1;
  if (opaque != otherOpaque) return opaque < otherOpaque;
  for (int k = 0; k < kObjectKeys; ++k)
    if (keys_[k] != o.keys_[k]) return keys_[k] < o.keys_[k];
  return order_ < o.order_;
}

void RenderQueue::clear() {
  items_.clear();
  poolUsed_ = 0;
}

Transform* RenderQueue::takeTransform() {
  // The pool holds pointers, so its growth does not move matrices already handed out. A reused
  // matrix still has its old contents: callers must set it before multiplying.
  if (poolUsed_ == pool_.size()) pool_.emplace_back(new Transform());
  return pool_[poolUsed_++];
}

void RenderQueue::collect(Node* node, const Transform* transform, int32_t scope) {
  if (!node || !node->isRenderingEnabled()) return;

  if (Group* group = Group::cast(node)) {
    for (int32_t i = 0; i < group->getChildCount(); ++i) {
      Node* child = group->getChild(i);
      // Tested here as well as on entry, so that a hidden child takes no matrix from the pool.
      if (!child || !child->isRenderingEnabled()) continue;
      Transform* m = takeTransform();
      if (transform) {
        m->set(transform);
        child->postMultiplyComposite(m);
      } else {
        child->getCompositeTransform(m);
      }
      collect(child, m, scope);
    }
    return;
  }

  Mesh* mesh = Mesh::cast(node);
  // Scope is tested on meshes, not on groups. A skinned mesh that fails it returns before its
  // skeleton is walked, so meshes attached to its bones are left out too.
  if (!mesh || (mesh->getScope() & scope) == 0) return;  // cameras and other nodes draw nothing
  SkinnedMesh* skinned = SkinnedMesh::cast(mesh);
  if (skinned) {
    // Meshes hanging from bones are drawn with their bones.
    if (Group* skeleton = skinned->getSkeleton(); skeleton && skeleton->isRenderingEnabled()) {
      Transform* m = takeTransform();
      if (transform) {
        m->set(transform);
        skeleton->postMultiplyComposite(m);
      } else {
        skeleton->getCompositeTransform(m);
      }
      collect(skeleton, m, scope);
    }
  }
  // One matrix serves all submeshes of this mesh.
  Transform* t = takeTransform();
  if (transform) t->set(transform);
  else t->setIdentity();
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
    if (mesh->getAppearance(i) && mesh->getIndexBuffer(i)) items_.emplace_back(mesh, i, t, skinned != nullptr);
  }
}

void RenderQueue::sort() {
  const uint32_t n = static_cast<uint32_t>(items_.size());
  for (uint32_t i = 0; i < n; ++i) items_[i].order_ = i;
  // Each object key becomes the queue position of the first item holding that object:
  // items sharing an object still group together, in the order the tree is walked.
  for (int k = 0; k < RenderItem::kObjectKeys; ++k) {
    ranks_.clear();
    for (uint32_t i = 0; i < n; ++i) ranks_.emplace_back(items_[i].keys_[k], i);
    // Pairs sort by address, then by index, so each run of equal addresses starts with its lowest
    // index. Items 0, 1, 2 with textures B, A, B get keys 0, 1, 0 whichever address is lower.
    std::sort(ranks_.begin(), ranks_.end());
    for (size_t j = 0; j < ranks_.size();) {
      const uintptr_t object = ranks_[j].first;
      const uint32_t first = ranks_[j].second;
      for (; j < ranks_.size() && ranks_[j].first == object; ++j) items_[ranks_[j].second].keys_[k] = first;
    }
  }
  std::sort(items_.begin(), items_.end());
}

}  // namespace midp
