/*
 * Stores vertex attributes as tables of elements and binds up to five such tables, with scale and
 * bias for positions and texture coordinates, into one vertex buffer. A VertexArray either owns
 * packed storage or views bytes owned by someone else, and its range accessors first clamp the
 * range and then copy or convert. A VertexBuffer recomputes its vertex count whenever a binding
 * changes. interleave() lays the bound tables side by side in one allocation, rebinds views onto
 * it and then locks the bindings, so it has to come after the other set calls.
 */
#include "m3g/VertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "m3g/M3GMath.h"

namespace midp {

// ---- VertexArray

VertexArray::VertexArray(int32_t vertexCount, int32_t componentCount, int32_t componentType) {
  setup(vertexCount, componentCount, componentType);
}

VertexArray::VertexArray(int32_t vertexCount, int32_t componentCount, int32_t componentType, void* storage,
                         int32_t byteOffset, int32_t strideBytes)
    : storage_(static_cast<uint8_t*>(storage)),
      external_(true),
      byteOffset_(byteOffset),
      strideBytes_(strideBytes) {
  // external_ is already true here, so setup() keeps the given storage, offset and stride and only
  // records the layout.
  setup(vertexCount, componentCount, componentType);
}

VertexArray::~VertexArray() { freeStorage(); }

// Only owned bytes are deleted. Clearing the pointer lets setup() run repeatedly and leaves
// nothing for the destructor to delete twice.
void VertexArray::freeStorage() {
  if (!external_) {
    delete[] storage_;
    storage_ = nullptr;
    ownBytes_ = 0;
  }
}

void VertexArray::setup(int32_t vertexCount, int32_t componentCount, int32_t componentType) {
  freeStorage();
  vertexCount_ = vertexCount > 0 ? vertexCount : 0;
  componentCount_ = componentCount > 0 ? componentCount : 0;
  componentType_ = componentType;
  const int32_t size = vertexformat::elementSize(componentType);
  if (!external_) {
    byteOffset_ = 0;
    strideBytes_ = componentCount_ * size;
    // The product is taken in 64 bits so that a large table does not overflow int32_t. Ten
    // vertices of three 2-byte elements have a stride of 6 and take 60 bytes. An empty table keeps
    // null storage, which clampRange() reports as no vertices.
    ownBytes_ = static_cast<int64_t>(vertexCount_) * strideBytes_;
    storage_ = ownBytes_ > 0 ? new uint8_t[static_cast<size_t>(ownBytes_)] : nullptr;
  }
  // A type without a size gives 0 instead of a division by zero. Vertex addresses are later built
  // from whole elements, so the byte stride has to be a multiple of the element size; a stride of
  // 16 with 2-byte elements gives 8.
  strideElements_ = size ? strideBytes_ / size : 0;
}

int32_t VertexArray::getVertexSize() const {
  return componentCount_ * vertexformat::elementSize(componentType_);
}

int32_t VertexArray::clampRange(int32_t first, int32_t count, int32_t callerElements) const {
  if (!storage_ || count <= 0 || first < 0 || first >= vertexCount_ || componentCount_ <= 0) return 0;
  // Subtracting first avoids the overflow that first + count could cause. With 10 vertices of 3
  // components, first 8 and count 5, two vertices remain; a caller array of 4 elements holds only
  // one whole vertex, so the result is 1.
  count = std::min(count, vertexCount_ - first);
  if (callerElements >= 0) count = std::min(count, callerElements / componentCount_);
  return count;
}

void VertexArray::copyRaw(int32_t first, int32_t count, int32_t width, void* caller, bool toTable) const {
  uint8_t* buf = static_cast<uint8_t*>(caller);
  if (!buf || count <= 0) return;
  // Packed rows of elements of this width: the range is one block on both sides.
  const int64_t rowBytes = static_cast<int64_t>(componentCount_) * width;
  // Both tests are needed: the first says that rows have no gaps, the second that width is the
  // table's own element size. Three packed shorts copied with width 2 give 6 on both sides and go
  // as one block; an interleaved stride of 8 fails and goes element by element.
  if (strideElements_ * int64_t{width} == rowBytes && strideBytes_ == rowBytes) {
    const int64_t start = byteOffset_ + static_cast<int64_t>(first) * rowBytes;
    const int64_t bytes = static_cast<int64_t>(count) * rowBytes;
    // The size of external storage is not known here, so only owned storage can be checked. An
    // owned range that does not fit falls through to the loop, which stops at the first element
    // past the end.
    if (external_ || start + bytes <= ownBytes_) {
      if (toTable)
        std::memcpy(storage_ + start, buf, static_cast<size_t>(bytes));
      else
        std::memcpy(buf, storage_ + start, static_cast<size_t>(bytes));
      return;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t c = 0; c < componentCount_; ++c) {
      // With byteOffset_ 8, 4 elements per stride and width 2, component 1 of vertex 2 lies at 8 +
      // (2 * 4 + 1) * 2 = 26.
      const int64_t off = byteOffset_ + (static_cast<int64_t>(first + i) * strideElements_ + c) * width;
      // An element wider than the table's own would run past owned storage.
      if (!external_ && off + width > ownBytes_) return;
      uint8_t* cell = storage_ + off;
      uint8_t* mine = buf + (static_cast<int64_t>(i) * componentCount_ + c) * width;
      if (toTable) {
        std::memcpy(cell, mine, static_cast<size_t>(width));
      } else {
        std::memcpy(mine, cell, static_cast<size_t>(width));
      }
    }
  }
}

void VertexArray::getByteArray(int32_t first, int32_t count, const array<signed char>& out) const {
  copyRaw(first, clampRange(first, count, out.length), 1, out.getData(), false);
}
void VertexArray::getBytes(int32_t first, int32_t count, int8_t* out) const {
  copyRaw(first, clampRange(first, count, -1), 1, out, false);
}
void VertexArray::getShortArray(int32_t first, int32_t count, const array<int16_t>& out) const {
  copyRaw(first, clampRange(first, count, out.length), 2, out.getData(), false);
}
void VertexArray::getShorts(int32_t first, int32_t count, int16_t* out) const {
  copyRaw(first, clampRange(first, count, -1), 2, out, false);
}
void VertexArray::getIntArray(int32_t first, int32_t count, const array<int32_t>& out) const {
  copyRaw(first, clampRange(first, count, out.length), 4, out.getData(), false);
}
void VertexArray::setByteArray(int32_t first, int32_t count, const array<signed char>& values) {
  copyRaw(first, clampRange(first, count, values.length), 1, values.getData(), true);
}
void VertexArray::setBytes(int32_t first, int32_t count, const int8_t* values) {
  // The cast only fits the shared void* parameter; with toTable true, copyRaw() reads from the
  // caller's buffer and does not write to it.
  copyRaw(first, clampRange(first, count, -1), 1, const_cast<int8_t*>(values), true);
}
void VertexArray::setShortArray(int32_t first, int32_t count, const array<int16_t>& values) {
  copyRaw(first, clampRange(first, count, values.length), 2, values.getData(), true);
}
void VertexArray::setShorts(int32_t first, int32_t count, const int16_t* values) {
  copyRaw(first, clampRange(first, count, -1), 2, const_cast<int16_t*>(values), true);
}
void VertexArray::setIntArray(int32_t first, int32_t count, const array<int32_t>& values) {
  copyRaw(first, clampRange(first, count, values.length), 4, values.getData(), true);
}
void VertexArray::setFloatArray(int32_t first, int32_t count, const array<float>& values) {
  copyRaw(first, clampRange(first, count, values.length), 4, values.getData(), true);
}
void VertexArray::setFloats(int32_t first, int32_t count, const float* values) {
  copyRaw(first, clampRange(first, count, -1), 4, const_cast<float*>(values), true);
}

void VertexArray::getFloats(int32_t first, int32_t count, float* out) const {
  count = clampRange(first, count, -1);
  const int32_t size = vertexformat::elementSize(componentType_);
  if (!out || size == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    // Reading steps by the table's stride, while the output below is packed at componentCount_
    // floats per vertex, so interleaved tables come out without gaps.
    const uint8_t* v = storage_ + byteOffset_ + static_cast<int64_t>(first + i) * strideElements_ * size;
    vertexformat::toFloats(componentType_, v, componentCount_,
                           out + static_cast<int64_t>(i) * componentCount_);
  }
}

void VertexArray::getFloatArray(int32_t first, int32_t count, const array<float>& out) const {
  // The count is cut to the array's length here because getFloats() sees only a pointer; its own
  // clamp then leaves the count unchanged.
  getFloats(first, clampRange(first, count, out.length), out.getData());
}

// The buffer must reach the end of the last vertex at the given offset and stride, as nothing here
// checks its size. With offset 12 and stride 16, vertex 2 starts at byte 44. Only the vertex's own
// bytes are written, so other attributes in the same row stay intact. A null buffer still yields
// an array, one without storage.
VertexArray* VertexArray::copyToInterleaved(uint8_t* buffer, int32_t byteOffset, int32_t strideBytes) const {
  auto* copy =
      new VertexArray(vertexCount_, componentCount_, componentType_, buffer, byteOffset, strideBytes);
  const int32_t size = vertexformat::elementSize(componentType_);
  const int32_t vertexSize = getVertexSize();
  if (buffer && storage_ && vertexSize > 0) {
    for (int32_t v = 0; v < vertexCount_; ++v) {
      std::memcpy(buffer + byteOffset + static_cast<int64_t>(v) * strideBytes,
                  storage_ + byteOffset_ + static_cast<int64_t>(v) * strideElements_ * size,
                  static_cast<size_t>(vertexSize));
    }
  }
  return copy;
}

// ---- VertexBuffer

VertexBuffer::VertexBuffer() = default;

VertexBuffer::~VertexBuffer() {
  // The body runs before the members are destroyed. interleaved_ is declared last and would be
  // freed first, so the references to arrays that view it are dropped here beforehand.
  for (TexCoordBinding& unit : texCoords_) unit.array = nullptr;
  positions_ = nullptr;
  colors_ = nullptr;
  normals_ = nullptr;
}

Class* VertexBuffer::getClass() {
  return new NamedClass("javax.microedition.m3g.VertexBuffer",
                        []() -> Object* { return new VertexBuffer(); });
}

void VertexBuffer::updateVertexCount() {
  // The first bound table in the order positions, colors, normals, unit 0, unit 1 decides the
  // count, even if a later one is longer: 8 positions with 10 colors give 8. With nothing bound
  // the count is 0.
  VertexArray* source = positions_ ? positions_.get()
                        : colors_  ? colors_.get()
                        : normals_ ? normals_.get()
                                   : texCoords_[0].array.get();
  if (!source) source = texCoords_[1].array.get();
  vertexCount_ = source ? source->getVertexCount() : 0;
}

void VertexBuffer::setPositionsRaw(VertexArray* positions, const float* bias, float scale) {
  if (!editable_) return;
  positions_ = positions;
  positionScale_ = scale;
  // bias may be positionBias_ itself, as when interleave() rebinds the positions; each element is
  // then simply assigned its own value.
  for (int i = 0; i < 3; ++i) positionBias_[i] = bias ? bias[i] : 0.0f;
  updateVertexCount();
}

void VertexBuffer::setPositions(VertexArray* positions, const array<float>& bias, float scale) {
  float b[3] = {0, 0, 0};
  // Missing components stay 0, so a bias of one element 5 becomes (5, 0, 0).
  for (int i = 0; i < 3 && i < bias.length; ++i) b[i] = bias[i];
  setPositionsRaw(positions, bias.length > 0 ? b : nullptr, scale);
}

VertexArray* VertexBuffer::getPositionsRaw(float* scaleBias) const {
  if (scaleBias) {
    scaleBias[0] = positionScale_;
    for (int i = 0; i < 3; ++i) scaleBias[i + 1] = positionBias_[i];
  }
  return positions_;
}

VertexArray* VertexBuffer::getPositions(const array<float>& scaleBias) const {
  // An array too short for the four values is left untouched, but the table is still returned.
  return getPositionsRaw(scaleBias.length >= 4 ? scaleBias.getData() : nullptr);
}

void VertexBuffer::setColors(VertexArray* colors) {
  if (!editable_) return;
  colors_ = colors;
  updateVertexCount();
}

void VertexBuffer::setNormals(VertexArray* normals) {
  if (!editable_) return;
  normals_ = normals;
  updateVertexCount();
}

void VertexBuffer::setTexCoords(int32_t unit, VertexArray* coords, const float* bias, float scale) {
  if (!editable_ || unit < 0 || unit > 1) return;
  TexCoordBinding& binding = texCoords_[unit];
  binding.array = coords;
  // Emptying a unit also resets its scale and bias, so old values cannot reach a table bound
  // later.
  binding.scale = coords ? scale : 1.0f;
  binding.bias[0] = coords && bias ? bias[0] : 0.0f;
  binding.bias[1] = coords && bias ? bias[1] : 0.0f;
  updateVertexCount();
}

void VertexBuffer::setTexCoords(int32_t unit, VertexArray* coords, const array<float>& bias, float scale) {
  float b[2] = {0, 0};
  for (int i = 0; i < 2 && i < bias.length; ++i) b[i] = bias[i];
  setTexCoords(unit, coords, bias.length > 0 ? b : nullptr, scale);
}

VertexArray* VertexBuffer::getTexCoordsRaw(int32_t unit, float* scaleBias) const {
  // For an unset or out-of-range unit scaleBias is not written, so callers must check the result
  // before using it.
  if (unit < 0 || unit > 1 || !texCoords_[unit].array) return nullptr;
  const TexCoordBinding* b = &texCoords_[unit];
  if (scaleBias) {
    scaleBias[0] = b->scale;
    scaleBias[1] = b->bias[0];
    scaleBias[2] = b->bias[1];
    scaleBias[3] = 0.0f;
  }
  return b->array;
}

VertexArray* VertexBuffer::getTexCoords(int32_t unit, const array<float>& scaleBias) const {
  return getTexCoordsRaw(unit, scaleBias.length >= 4 ? scaleBias.getData() : nullptr);
}

void VertexBuffer::copyInto(Object3D* duplicate) {
  Object3D::copyInto(duplicate);
  auto* copy = dynamic_cast<VertexBuffer*>(duplicate);
  if (!copy || copy == this) return;
  copy->setDefaultColor(getDefaultColor());
  // The duplicate refers to the same VertexArray objects, so vertex data written later through
  // either buffer shows in both. These setters do nothing if the duplicate is locked.
  copy->setPositionsRaw(positions_, positionBias_, positionScale_);
  copy->setColors(colors_);
  copy->setNormals(normals_);
  for (int32_t u = 0; u < 2; ++u) {
    const TexCoordBinding& b = texCoords_[u];
    if (b.array) copy->setTexCoords(u, b.array, b.bias, b.scale);
  }
}

void VertexBuffer::interleave() {
  if (!editable_) return;
  float tcBias[2][2] = {{0, 0}, {0, 0}};
  float tcScale[2] = {1, 1};
  ReferenceCountedPointer<VertexArray> units[2];
  for (int u = 0; u < 2; ++u) {
    if (!texCoords_[u].array) continue;
    units[u] = texCoords_[u].array;
    tcScale[u] = texCoords_[u].scale;
    tcBias[u][0] = texCoords_[u].bias[0];
    tcBias[u][1] = texCoords_[u].bias[1];
  }
  // This order fixes the layout within a row, and the same indices are used for offsets and moved,
  // with texture units at 3 + u.
  VertexArray* attrs[5] = {positions_, normals_, colors_, units[0], units[1]};
  // Rounds up to a multiple of four: 6 becomes 8, and 12 stays 12.
  auto align4 = [](int32_t n) { return (n + 3) & ~3; };
  int32_t offsets[5];
  int32_t o = 0;
  int32_t rows = 0;  // every attribute's vertices must fit, not only the positions'
  // Positions of 6 bytes, normals of 3 and colors of 4 get offsets 0, 8 and 12 and a stride of 16.
  // An absent attribute takes no space.
  for (int k = 0; k < 5; ++k) {
    offsets[k] = o;
    if (attrs[k]) {
      o = align4(o + attrs[k]->getVertexSize());
      rows = std::max(rows, attrs[k]->getVertexCount());
    }
  }
  const int32_t stride = o;
  const int64_t bytes = static_cast<int64_t>(stride) * rows;
  // The trailing parentheses zero the bytes, so padding and the rows beyond a shorter attribute's
  // end hold 0. With nothing bound, no buffer is allocated.
  std::unique_ptr<uint8_t[]> buffer(bytes > 0 ? new uint8_t[static_cast<size_t>(bytes)]() : nullptr);
  uint8_t* base = buffer.get();
  // Counted references keep the new arrays alive until the setters below have taken them.
  ReferenceCountedPointer<VertexArray> moved[5];
  for (int k = 0; k < 5; ++k) {
    if (attrs[k]) moved[k] = attrs[k]->copyToInterleaved(base, offsets[k], stride);
  }
  if (moved[0]) setPositionsRaw(moved[0], positionBias_, positionScale_);
  if (moved[1]) setNormals(moved[1]);
  if (moved[2]) setColors(moved[2]);
  for (int u = 0; u < 2; ++u) {
    if (moved[3 + u]) setTexCoords(u, moved[3 + u], tcBias[u], tcScale[u]);
  }
  // Moving the unique_ptr does not move the bytes, so the arrays' pointers into the buffer remain
  // valid.
  interleaved_ = std::move(buffer);
  // Locking comes last because the setters above return early once editable_ is false. It also
  // makes a second interleave() do nothing; the default color can still change.
  editable_ = false;
}

}  // namespace midp
