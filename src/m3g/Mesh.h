#pragma once
// The node that draws geometry: one vertex buffer shared by submeshes, each an index
// buffer with an appearance.
#include <cstdint>

#include "m3g/Node.h"

namespace midp {

class Appearance;
class IndexBuffer;
class VertexBuffer;

class Mesh : public Node {
 public:
  Mesh();
  Mesh(VertexBuffer* vertices, const array<IndexBuffer*>& submeshes, const array<Appearance*>& appearances);
  Mesh(VertexBuffer* vertices, IndexBuffer* submesh, Appearance* appearance);
  ~Mesh() override;
  // "javax.microedition.m3g.Mesh"; makes empty meshes.
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  void findReferenced(FindContext& search) override;
  int32_t animateReferences(int32_t worldTime) override;
  int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out) override;
  int32_t getType() override { return TYPE_MESH; }

  // The object as a Mesh when it is a Mesh or a SkinnedMesh, else null.
  static Mesh* cast(Object3D* obj);

  // The setters do nothing once the mesh has been made render-ready.
  void setVertexBuffer(VertexBuffer* vertices);
  VertexBuffer* getVertexBuffer() const;
  // Drops every submesh and makes n empty ones.
  void setSubmeshCount(int32_t n);
  int32_t getSubmeshCount() const { return submeshes_.length; }
  void setIndexBuffer(int32_t index, IndexBuffer* buffer);
  void setAppearance(int32_t index, Appearance* appearance);
  // Null for an index outside the submeshes.
  IndexBuffer* getIndexBuffer(int32_t index) const;
  Appearance* getAppearance(int32_t index) const;
  bool isEditable() const { return editable_; }

  // Once: gives the mesh its own interleaved copy of the vertex buffer, turns every
  // submesh into a triangle list and locks the mesh.
  void makeRenderReady();

 private:
  ReferenceCountedPointer<VertexBuffer> vertexBuffer_;
  // Each submesh's index buffer and appearance, held together in one table.
  struct Submesh {
    ReferenceCountedPointer<Object3D> indices;
    ReferenceCountedPointer<Object3D> appearance;
  };
  array<Submesh> submeshes_;
  bool editable_ = true;
};

}  // namespace midp
