#pragma once
// Which vertices form the primitives of one submesh: implicit (a first index) or
// explicit 16-bit indices, as a primitive list or as strips.
#include <cstdint>

#include "m3g/Object3D.h"

namespace midp {

class IndexBuffer : public Object3D {
 public:
  enum : int32_t { TRIANGLES = 8, LINES = 9, POINTS = 10 };

  IndexBuffer() = default;
  // Implicit triangle strips from firstIndex, converted into an explicit triangle list.
  IndexBuffer(int32_t type, const array<int32_t>& stripLengths, int32_t firstIndex);
  // Explicit triangle strips, converted into an explicit triangle list.
  IndexBuffer(int32_t type, const array<int32_t>& stripLengths, const array<int32_t>& stripIndices);
  // An explicit list of primitives.
  IndexBuffer(int32_t type, int32_t primitiveCount, const array<int32_t>& indices);
  ~IndexBuffer() override;
  int32_t getType() override { return TYPE_INDEX_BUFFER; }

  virtual void commit() { committed_ = true; }
  // A plain triangle list of this buffer: the buffer itself here.
  virtual IndexBuffer* toTriangleList() { return this; }

  void setPrimitiveType(int32_t type) { primitiveType_ = type; }
  void setPrimitiveCount(int32_t count) { primitiveCount_ = count; }
  void setFirstIndex(int32_t first) { firstIndex_ = first; }
  // Each value keeps its low 16 bits.
  void setIndices(const array<int32_t>& indices);
  void setStripLengths(const array<int32_t>& lengths);
  // The same, already in the 16 bits kept (the table is shared, not copied).
  void setIndices(const array<uint16_t>& indices) { indices_ = indices; }
  void setStripLengths(const array<uint16_t>& lengths) { stripLengths_ = lengths; }

  bool isImplicit() const { return firstIndex_ > -1; }
  bool hasStrips() const { return stripLengths_.length > 0; }
  int32_t getFirstIndex() const { return firstIndex_; }
  const array<uint16_t>& getIndexArray() const { return indices_; }
  const array<uint16_t>& getStripLengths() const { return stripLengths_; }
  // The number of explicit indices (the length of the index array).
  int32_t getIndexCount() const { return indices_.length; }
  // Copies the indices into out, as many as it holds.
  void getIndices(const array<int32_t>& out) const;
  int32_t getPrimitiveType() const { return primitiveType_; }
  int32_t getPrimitiveCount() const { return primitiveCount_; }
  bool isCommitted() const { return committed_; }

  // Makes this an explicit triangle list of the first emitted entries of indices.
  void setTriangleList(const array<uint16_t>& indices, int32_t emitted);

 protected:
  static array<uint16_t> toShorts(const array<int32_t>& values);

  int32_t firstIndex_ = -1;
  int32_t primitiveCount_ = -1;
  array<uint16_t> indices_;
  array<uint16_t> stripLengths_;
  bool committed_ = false;
  int32_t primitiveType_ = 0;
};

class TriangleStripArray : public IndexBuffer {
 public:
  TriangleStripArray();
  // Implicit strips from firstIndex, held already converted into a triangle list.
  TriangleStripArray(int32_t firstIndex, const array<int32_t>& stripLengths);
  int32_t getType() override { return TYPE_TRIANGLE_STRIP_ARRAY; }
  // A new triangle-list buffer (count 0, the caller takes it); the strips stay. An array
  // that holds no strips is already a list and answers itself.
  IndexBuffer* toTriangleList() override;
};

}  // namespace midp
