/*
 * Turns triangle strips into flat lists of 16-bit indices, three per triangle. Both strip
 * constructors count the triangles, reserve three indices for each, let the strips helpers fill
 * the room and hand the result to setTriangleList, so no strip data stays in the buffer.
 * TriangleStripArray can also hold strips as they were set; toTriangleList then converts them on
 * request into a new buffer and leaves its own tables alone. A first index above -1 marks implicit
 * strips, and a converted list resets it to -1.
 */
#include "m3g/IndexBuffer.h"

#include "m3g/M3GMath.h"

namespace midp {

array<uint16_t> IndexBuffer::toShorts(const array<int32_t>& values) {
  array<uint16_t> out(values.length);
  for (int32_t i = 0; i < values.length; ++i) out[i] = static_cast<uint16_t>(values[i]);
  return out;
}

void IndexBuffer::setTriangleList(const array<uint16_t>& indices, int32_t emitted) {
  primitiveType_ = TRIANGLES;
  // The helpers may write fewer indices than were reserved: with room for 12 and 9 emitted, the
  // list is cut to 9 and the primitive count becomes 3.
  if (emitted < indices.length) {
    array<uint16_t> trimmed(emitted);
    for (int32_t i = 0; i < emitted; ++i) trimmed[i] = indices[i];
    indices_ = trimmed;
  } else {
    indices_ = indices;
  }
  primitiveCount_ = emitted / 3;
  stripLengths_ = array<uint16_t>();
  firstIndex_ = -1;
}

IndexBuffer::IndexBuffer(int32_t, const array<int32_t>& stripLengths, int32_t firstIndex) {
  const array<uint16_t> lengths = toShorts(stripLengths);
  const int32_t t = strips::triangleCount(lengths.getData(), lengths.length);
  array<uint16_t> list(3 * t);
  const int32_t emitted =
      strips::implicitToList(lengths.getData(), lengths.length, firstIndex, list.getData());
  setTriangleList(list, emitted);
}

IndexBuffer::IndexBuffer(int32_t, const array<int32_t>& stripLengths, const array<int32_t>& stripIndices) {
  const array<uint16_t> lengths = toShorts(stripLengths);
  const array<uint16_t> idx = toShorts(stripIndices);
  // Strips that reach past the given indices are left out.
  const int32_t strips = strips::stripsWithin(lengths.getData(), lengths.length, idx.length);
  const int32_t t = strips::triangleCount(lengths.getData(), strips);
  array<uint16_t> list(3 * t);
  const int32_t emitted = strips::explicitToList(lengths.getData(), strips, idx.getData(), list.getData());
  setTriangleList(list, emitted);
}

IndexBuffer::IndexBuffer(int32_t type, int32_t primitiveCount, const array<int32_t>& indices)
    : primitiveCount_(primitiveCount), indices_(toShorts(indices)), primitiveType_(type) {}

IndexBuffer::~IndexBuffer() = default;

void IndexBuffer::setIndices(const array<int32_t>& indices) { indices_ = toShorts(indices); }
void IndexBuffer::setStripLengths(const array<int32_t>& lengths) { stripLengths_ = toShorts(lengths); }

void IndexBuffer::getIndices(const array<int32_t>& out) const {
  for (int32_t i = 0; i < indices_.length && i < out.length; ++i) out[i] = indices_[i];
}

TriangleStripArray::TriangleStripArray() { primitiveType_ = TRIANGLES; }

TriangleStripArray::TriangleStripArray(int32_t firstIndex, const array<int32_t>& stripLengths)
    : IndexBuffer(TRIANGLES, stripLengths, firstIndex) {}

IndexBuffer* TriangleStripArray::toTriangleList() {
  if (!hasStrips()) return this;
  const uint16_t* lengths = stripLengths_.getData();
  int32_t strips = stripLengths_.length;
  const uint16_t* idx = nullptr;
  // Implicit strips number their vertices from firstIndex_ and have no index table to overrun, so
  // idx stays null and the strip count is cut for explicit strips alone.
  if (!isImplicit()) {
    idx = indices_.getData();
    strips = strips::stripsWithin(lengths, strips, indices_.length);
  }
  const int32_t t = strips::triangleCount(lengths, strips);
  array<uint16_t> list(3 * t);
  const int32_t emitted = strips::stripArrayToList(lengths, strips, firstIndex_, idx, list.getData());
  auto* result = new IndexBuffer();
  result->setTriangleList(list, emitted);
  return result;
}

}  // namespace midp
