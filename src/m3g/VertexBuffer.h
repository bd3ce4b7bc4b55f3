#pragma once
// Per-vertex attribute tables (VertexArray) and the set of them that one mesh draws
// (VertexBuffer), with interleaving into one shared, 4-byte aligned buffer.
#include <cstdint>
#include <memory>

#include "m3g/Object3D.h"

namespace midp {

class VertexArray : public Object3D {
 public:
  // Component types.
  enum : int32_t { BYTE = 1, SHORT = 2, FIXED = 3, FLOAT = 4, HALF = 5 };

  VertexArray() = default;
  VertexArray(int32_t vertexCount, int32_t componentCount, int32_t componentType);
  // Over caller-owned storage (an interleaved buffer): never freed or reallocated here.
  VertexArray(int32_t vertexCount, int32_t componentCount, int32_t componentType, void* storage,
              int32_t byteOffset, int32_t strideBytes);
  ~VertexArray() override;
  int32_t getType() override { return TYPE_VERTEX_ARRAY; }

  // Frees own storage, stores the layout and, unless external, allocates new storage.
  void setup(int32_t vertexCount, int32_t componentCount, int32_t componentType);

  int32_t getVertexCount() const { return vertexCount_; }
  int32_t getComponentCount() const { return componentCount_; }
  int32_t getComponentType() const { return componentType_; }
  int32_t getVertexSize() const;
  void* getDataPointer() const { return storage_ ? storage_ + byteOffset_ : nullptr; }
  int32_t getStride() const { return strideBytes_; }

  // Range copies between vertices firstVertex.. and a packed caller buffer. Only the float
  // getters convert; the rest copy raw elements of their own width. Ranges are cut to
  // what both the table and the caller's array hold.
  void getByteArray(int32_t firstVertex, int32_t count, const array<signed char>& out) const;
  void getBytes(int32_t firstVertex, int32_t count, int8_t* out) const;
  void getShortArray(int32_t firstVertex, int32_t count, const array<int16_t>& out) const;
  void getShorts(int32_t firstVertex, int32_t count, int16_t* out) const;
  void getIntArray(int32_t firstVertex, int32_t count, const array<int32_t>& out) const;
  void getFloatArray(int32_t firstVertex, int32_t count, const array<float>& out) const;
  void getFloats(int32_t firstVertex, int32_t count, float* out) const;
  void setByteArray(int32_t firstVertex, int32_t count, const array<signed char>& values);
  void setBytes(int32_t firstVertex, int32_t count, const int8_t* values);
  void setShortArray(int32_t firstVertex, int32_t count, const array<int16_t>& values);
  void setShorts(int32_t firstVertex, int32_t count, const int16_t* values);
  void setIntArray(int32_t firstVertex, int32_t count, const array<int32_t>& values);
  void setFloatArray(int32_t firstVertex, int32_t count, const array<float>& values);
  void setFloats(int32_t firstVertex, int32_t count, const float* values);

  // A new external array over buffer + byteOffset with strideBytes holding a copy of
  // every vertex; the caller takes it.
  VertexArray* copyToInterleaved(uint8_t* buffer, int32_t byteOffset, int32_t strideBytes) const;

 private:
  void freeStorage();
  // Vertices of [first, first + count) that exist, further limited to callerElements
  // components on the caller's side (-1: unknown, trusted).
  int32_t clampRange(int32_t first, int32_t count, int32_t callerElements) const;
  // Raw element copy of the given width between the table and a packed buffer.
  void copyRaw(int32_t first, int32_t count, int32_t width, void* caller, bool toTable) const;

  int32_t vertexCount_ = 0;
  int32_t componentCount_ = 0;
  int32_t componentType_ = 0;
  uint8_t* storage_ = nullptr;
  bool external_ = false;
  int32_t byteOffset_ = 0;
  int32_t strideBytes_ = 0;
  int32_t strideElements_ = 0;
  int64_t ownBytes_ = 0;
};

// One texture-coordinate unit of a vertex buffer.
struct TexCoordBinding {
  ReferenceCountedPointer<VertexArray> array;
  float scale = 1.0f;
  float bias[2] = {0, 0};
};

class VertexBuffer : public Object3D {
 public:
  VertexBuffer();
  ~VertexBuffer() override;
  // "javax.microedition.m3g.VertexBuffer"; makes empty buffers.
  Class* getClass() override;
  void copyInto(Object3D* duplicate) override;
  int32_t getType() override { return TYPE_VERTEX_BUFFER; }

  void setPositionsRaw(VertexArray* positions, const float* bias, float scale);
  void setPositions(VertexArray* positions, const array<float>& bias, float scale);
  // Writes scale, bias x, y, z when scaleBias is given.
  VertexArray* getPositionsRaw(float* scaleBias) const;
  VertexArray* getPositions(const array<float>& scaleBias) const;
  void setColors(VertexArray* colors);
  VertexArray* getColors() const { return colors_; }
  void setNormals(VertexArray* normals);
  VertexArray* getNormals() const { return normals_; }
  // Units 0 and 1; a null array empties the unit.
  void setTexCoords(int32_t unit, VertexArray* coords, const float* bias, float scale);
  void setTexCoords(int32_t unit, VertexArray* coords, const array<float>& bias, float scale);
  // Writes scale, bias s, bias t and 0 when scaleBias is given.
  VertexArray* getTexCoordsRaw(int32_t unit, float* scaleBias) const;
  VertexArray* getTexCoords(int32_t unit, const array<float>& scaleBias) const;
  void setDefaultColor(int32_t argb) { defaultColor_ = static_cast<uint32_t>(argb); }
  int32_t getDefaultColor() const { return static_cast<int32_t>(defaultColor_); }
  int32_t getVertexCount() const { return vertexCount_; }
  bool isEditable() const { return editable_; }

  // Moves every attribute into one buffer, each at a 4-byte aligned offset of one shared
  // stride, and locks the buffer.
  void interleave();

 private:
  void updateVertexCount();

  int32_t vertexCount_ = 0;
  uint32_t defaultColor_ = 0xFFFFFFFFu;
  ReferenceCountedPointer<VertexArray> positions_;
  float positionScale_ = 1.0f;
  float positionBias_[3] = {0, 0, 0};
  ReferenceCountedPointer<VertexArray> colors_;
  ReferenceCountedPointer<VertexArray> normals_;
  // A unit without an array is unset.
  TexCoordBinding texCoords_[2];
  bool editable_ = true;
  std::unique_ptr<uint8_t[]> interleaved_;
};

}  // namespace midp
