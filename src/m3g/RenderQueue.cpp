#include "m3g/RenderQueue.h"

#include <algorithm>
#include <tuple>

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
  if (!app || !ib) return;
  node = mesh;
  transform = t;
  skinned = isSkinned;
  layer = app->getLayer();
  appearance = app;
  indexBuffer = ib;
  vertexBuffer = mesh->getVertexBuffer();
  if (CompositingMode* cm = app->getCompositingMode()) blending = cm->getBlending();
  texture0_ = renderQueueAddress(app->getTexture(0));
  texture1_ = renderQueueAddress(app->getTexture(1));
  fog_ = renderQueueAddress(app->getFog());
  compositingMode_ = renderQueueAddress(app->getCompositingMode());
  polygonMode_ = renderQueueAddress(app->getPolygonMode());
}

std::tuple<int32_t, int32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t>
RenderItem::sortKey() const {
  return {layer,           blending == CompositingMode::REPLACE ? 0 : 1,
          texture0_,       texture1_,
          fog_,            compositingMode_,
          polygonMode_,    renderQueueAddress(vertexBuffer),
          renderQueueAddress(indexBuffer)};
}

bool RenderItem::operator<(const RenderItem& o) const { return sortKey() < o.sortKey(); }

void RenderQueue::clear() {
  items_.clear();
  poolUsed_ = 0;
}

Transform* RenderQueue::takeTransform() {
  if (poolUsed_ == pool_.size()) pool_.emplace_back(new Transform());
  return pool_[poolUsed_++];
}

void RenderQueue::collect(Node* node, const Transform* transform, int32_t scope) {
  if (!node || !node->isRenderingEnabled()) return;

  if (Group* group = Group::cast(node)) {
    for (int32_t i = 0; i < group->getChildCount(); ++i) {
      Node* child = group->getChild(i);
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
  Transform* t = takeTransform();
  if (transform) t->set(transform);
  else t->setIdentity();
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
    if (mesh->getAppearance(i) && mesh->getIndexBuffer(i)) items_.emplace_back(mesh, i, t, skinned != nullptr);
  }
}

void RenderQueue::sort() { std::sort(items_.begin(), items_.end()); }

}  // namespace midp
