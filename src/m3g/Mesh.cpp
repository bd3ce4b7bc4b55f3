/*
 * Holds a mesh's vertex buffer and submesh table, and passes duplication, searching, reference
 * listing and animation on to them after the Node part. While editable_ is true the setters fill
 * the table, which must be sized before its entries are set. makeRenderReady then swaps in
 * drawable forms of the buffers and clears the flag, after which the setters are silently ignored.
 */
#include "m3g/Mesh.h"

#include "m3g/Appearance.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"

namespace midp {

Mesh::Mesh() = default;

Mesh::Mesh(VertexBuffer* vertices, const array<IndexBuffer*>& submeshes,
           const array<Appearance*>& appearances) {
  setVertexBuffer(vertices);
  // The table must exist first, since the setters ignore an index outside it. Surplus appearances
  // are dropped, and submeshes without one keep null.
  setSubmeshCount(submeshes.length);
  for (int32_t i = 0; i < submeshes.length; ++i) setIndexBuffer(i, submeshes[i]);
  for (int32_t i = 0; i < appearances.length && i < submeshes.length; ++i) setAppearance(i, appearances[i]);
}

Mesh::Mesh(VertexBuffer* vertices, IndexBuffer* submesh, Appearance* appearance) {
  setVertexBuffer(vertices);
  setSubmeshCount(1);
  setIndexBuffer(0, submesh);
  setAppearance(0, appearance);
}

Mesh::~Mesh() = default;

Class* Mesh::getClass() {
  return new NamedClass("javax.microedition.m3g.Mesh", []() -> Object* { return new Mesh(); });
}

Mesh* Mesh::cast(Object3D* obj) {
  if (!obj) return nullptr;
  const int32_t type = obj->getType();
  // The type code limits the result to these two kinds, even if another class derives from Mesh.
  return (type == TYPE_MESH || type == TYPE_SKINNED_MESH) ? dynamic_cast<Mesh*>(obj) : nullptr;
}

void Mesh::setVertexBuffer(VertexBuffer* vertices) {
  if (editable_) vertexBuffer_ = vertices;
}

VertexBuffer* Mesh::getVertexBuffer() const { return vertexBuffer_; }

void Mesh::setSubmeshCount(int32_t n) {
  if (!editable_) return;
  submeshes_ = array<Submesh>(n);
}

void Mesh::setIndexBuffer(int32_t index, IndexBuffer* buffer) {
  if (editable_ && index >= 0 && index < getSubmeshCount()) submeshes_[index].indices = buffer;
}

void Mesh::setAppearance(int32_t index, Appearance* appearance) {
  if (editable_ && index >= 0 && index < getSubmeshCount()) submeshes_[index].appearance = appearance;
}

IndexBuffer* Mesh::getIndexBuffer(int32_t index) const {
  return (index >= 0 && index < getSubmeshCount())
             ? static_cast<IndexBuffer*>(submeshes_[index].indices.get())
             : nullptr;
}

Appearance* Mesh::getAppearance(int32_t index) const {
  return (index >= 0 && index < getSubmeshCount())
             ? static_cast<Appearance*>(submeshes_[index].appearance.get())
             : nullptr;
}

// Works on a duplicate so that other meshes sharing the vertex buffer do not see it interleaved.
// If no usable duplicate arises, the original buffer stays, and the mesh is locked all the same.
void Mesh::makeRenderReady() {
  if (!editable_) return;
  if (vertexBuffer_) {
    Object3D* dup = vertexBuffer_->duplicate();
    auto* copy = dynamic_cast<VertexBuffer*>(dup);
    if (copy) {
      // Holds a reference while interleave runs and until vertexBuffer_ has taken its own.
      ReferenceCountedPointer<VertexBuffer> held(copy);
      copy->interleave();
      vertexBuffer_ = copy;
    } else if (dup) {
      // Taking and dropping one reference lets the counting dispose of a duplicate of the wrong
      // type.
      addReference(dup);
      releaseReference(dup);
    }
  }
  for (int32_t i = 0; i < getSubmeshCount(); ++i) {
    // A converted list arrives unreferenced: the table's reference is its first.
    if (IndexBuffer* buffer = getIndexBuffer(i)) submeshes_[i].indices = buffer->toTriangleList();
  }
  editable_ = false;
}

// The copy shares the buffers and appearances instead of duplicating them. Its submesh table is
// replaced before the entries are filled in.
void Mesh::copyInto(Object3D* duplicate) {
  Node::copyInto(duplicate);
  auto* copy = dynamic_cast<Mesh*>(duplicate);
  if (!copy || copy == this) return;
  copy->setSubmeshCount(getSubmeshCount());
  if (vertexBuffer_) copy->setVertexBuffer(vertexBuffer_);
  for (int32_t i = 0; i < getSubmeshCount(); ++i) {
    copy->setAppearance(i, getAppearance(i));
    copy->setIndexBuffer(i, getIndexBuffer(i));
  }
  // Must come last: copying a locked state earlier would make the setters above do nothing.
  copy->editable_ = editable_;
}

// Continues from the count that Node returns, so the inherited references keep the first slots.
// Each submesh then adds its appearance before its index buffer, and the vertex buffer comes last.
int32_t Mesh::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = Node::getReferences(out);
  for (int32_t i = 0; i < getSubmeshCount(); ++i) {
    if (Appearance* a = getAppearance(i)) putReference(out, n++, a);
    if (IndexBuffer* b = getIndexBuffer(i)) putReference(out, n++, b);
  }
  putReference(out, n++, vertexBuffer_);
  return n;
}

// Stops at the first hit, so with duplicate user IDs the order decides: inherited references,
// vertex buffer, all appearances, then all index buffers.
void Mesh::findReferenced(FindContext& search) {
  Node::findReferenced(search);
  if (!search.found && vertexBuffer_) search.found = vertexBuffer_->find(search.userID);
  for (int32_t i = 0; i < getSubmeshCount() && !search.found; ++i) {
    if (Appearance* a = getAppearance(i)) search.found = a->find(search.userID);
  }
  for (int32_t i = 0; i < getSubmeshCount() && !search.found; ++i) {
    if (IndexBuffer* b = getIndexBuffer(i)) search.found = b->find(search.userID);
  }
}

int32_t Mesh::animateReferences(int32_t worldTime) {
  int32_t validity = Node::animateReferences(worldTime);
  if (vertexBuffer_) {
    const int32_t v = vertexBuffer_->animate(worldTime);
    // The smaller validity wins, because the combined result holds only as long as its
    // shortest-lived part.
    if (v < validity) validity = v;
  }
  return validity;
}

}  // namespace midp
