/*
 * Turns the scene classes' settings, images and index lists into GL calls, and holds the matrix
 * stack and the CPU skinning that go with them. The renderer remembers the last modes it sent and
 * skips those that have not changed; forgetDrawState must run before a draw that cannot rely on
 * the GL state left behind. A texture gets its GL name at its first upload, kept in the image's
 * own record, and gives it back through the deletion queue. Skinning takes the bones and palette
 * that storeSkin kept, so storeSkin comes before skinnableDraw and skinPositionsOnCpu.
 */
#include "render/Renderer3D.h"

#include <atomic>
#include <cstring>

#include "host/foundation/Log.h"
#include "host/gl/Context.h"
#include "m3g/Appearance.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "render/GLES.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteBuffer.h"

namespace midp {

namespace {

// Shared by all renderers and atomic, so skinPositions can add to it without a lock.
std::atomic<int64_t> gRejectedBoneIndices{0};
// Only its address matters: it equals no scene object and is not null, which the caches need
// because null is a real setting (no mode given).
const char kStaleObject = 0;

// Bytes of one component of a vertex array type.
int32_t componentBytes(int32_t type) {
  switch (type) {
    case VertexArray::BYTE:
      return 1;
    case VertexArray::SHORT:
    case VertexArray::HALF:
      return 2;
    default:
      return 4;
  }
}

}  // namespace

// ---- TransformStack

TransformStack::TransformStack(int32_t capacity)
    : capacity_(capacity < 1 ? 1 : capacity), slots_(new Transform[static_cast<size_t>(capacity_)]) {}

// Starts a new stack from m, or from the identity when m is null. Refused pushes are forgotten
// too, so pops left over from before must not follow.
void TransformStack::load(const Transform* m) {
  top_ = 0;
  refusedPushes_ = 0;
  if (m)
    slots_[0].set(m);
  else
    slots_[0].setIdentity();
}

// A push with no room left is counted instead of stored, so that its matching pop does not remove
// a level that belongs to an outer caller. With capacity 2, the first push succeeds and the second
// is refused; the next pop only clears the refusal, and the one after it returns to the bottom
// level.
bool TransformStack::push() {
  if (refusedPushes_ > 0 || top_ + 1 >= capacity_) {
    ++refusedPushes_;
    return false;
  }
  // The new level starts as a copy of the current one, so the caller can multiply onto it and get
  // the old matrix back with pop.
  slots_[top_ + 1].set(&slots_[top_]);
  ++top_;
  return true;
}

bool TransformStack::pop() {
  if (refusedPushes_ > 0) {
    --refusedPushes_;
    return false;
  }
  // The bottom slot holds what load set and is never popped.
  if (top_ == 0) return false;
  --top_;
  return true;
}

// ---- tables

bool blendFactorsFor(int32_t blending, GLenum& source, GLenum& destination) {
  // False means blending is to be off, and the two factors are then left as the caller had them.
  switch (blending) {
    case CompositingMode::ALPHA:
      source = GL_SRC_ALPHA, destination = GL_ONE_MINUS_SRC_ALPHA;
      return true;
    case CompositingMode::ALPHA_ADD:
      source = GL_SRC_ALPHA, destination = GL_ONE;
      return true;
    case CompositingMode::MODULATE:
      source = GL_DST_COLOR, destination = GL_ZERO;
      return true;
    case CompositingMode::MODULATE_X2:
      // The sum is source * destination + destination * source, twice the product: 0.5 over 0.5
      // gives 0.5, where MODULATE gives 0.25.
      source = GL_DST_COLOR, destination = GL_SRC_COLOR;
      return true;
    case 69:
      // A plain sum of the two colours, with no scaling by alpha.
      source = GL_ONE, destination = GL_ONE;
      return true;
    case 71:
      // The source is added unscaled, which suits colours already multiplied by their alpha.
      source = GL_ONE, destination = GL_ONE_MINUS_SRC_ALPHA;
      return true;
    default:
      return false;
  }
}

void applyBlending(GLES* device, int32_t blending) {
  GLenum source = GL_ONE, destination = GL_ZERO;
  if (blendFactorsFor(blending, source, destination)) {
    device->blendFunc(source, destination);
    device->enable(GL_BLEND);
  } else {
    device->disable(GL_BLEND);
  }
}

// The image filter works within one level and the level filter between levels. Only minFilter can
// name mipmaps, as GL has no mipmapped magnification; a level filter that is neither nearest nor
// linear gives a minFilter that reads the base level alone.
void filtersFor(int32_t imageFilter, int32_t levelFilter, GLint& magFilter, GLint& minFilter) {
  if (imageFilter == Texture2D::FILTER_NEAREST) {
    magFilter = GL_NEAREST;
    minFilter = levelFilter == Texture2D::FILTER_NEAREST  ? GL_NEAREST_MIPMAP_NEAREST
                : levelFilter == Texture2D::FILTER_LINEAR ? GL_NEAREST_MIPMAP_LINEAR
                                                          : GL_NEAREST;
  } else if (imageFilter == Texture2D::FILTER_LINEAR) {
    magFilter = GL_LINEAR;
    minFilter = levelFilter == Texture2D::FILTER_NEAREST  ? GL_LINEAR_MIPMAP_NEAREST
                : levelFilter == Texture2D::FILTER_LINEAR ? GL_LINEAR_MIPMAP_LINEAR
                                                          : GL_LINEAR;
  } else {
    magFilter = GL_NEAREST;
    minFilter = GL_NEAREST;
  }
}

GLint wrapFor(int32_t wrap) { return wrap == Texture2D::WRAP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

// Colours take the unsigned type of the same size, so a stored byte of -1 is read as 255, full
// intensity.
GLenum vertexTypeFor(int32_t componentType, bool colours) {
  switch (componentType) {
    case VertexArray::BYTE:
      return colours ? GL_UNSIGNED_BYTE : GL_BYTE;
    case VertexArray::SHORT:
      // Colours of shorts read as shorts: taking their 2 bytes for 4-byte floats would read
      // past the end of the array.
      return colours ? GL_UNSIGNED_SHORT : GL_SHORT;
    case VertexArray::FIXED:
      return GL_FIXED;
    default:
      return GL_FLOAT;
  }
}

// Converts between row-major order, used by Transform (translation in elements 3, 7 and 11), and
// the column-major order of GL (elements 12, 13 and 14). The two arrays must not overlap, because
// out is written while in is still being read.
void transposeMatrix(const float* in, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = in[r * 4 + c];
}

void releaseTextureName(uint32_t name) {
  if (name) QueueTextureDelete(name);
}

// Installed as the record's release hook by uploadTexture. The name is cleared before it is
// queued, so a second call queues nothing and a later upload makes a new texture.
void releaseTextureRecord(TextureRecord* record) {
  if (!record) return;
  const uint32_t name = record->name;
  record->name = 0;
  releaseTextureName(name);
}

// ---- Renderer3DGL

Renderer3DGL::Renderer3DGL(int32_t unitCount, GLES* device)
    : device_(device),
      unitCount_(unitCount < 1 ? 1 : unitCount),
      lastTexture_(new const void*[static_cast<size_t>(unitCount_)]()),
      textureTransforms_(new Transform[static_cast<size_t>(unitCount_)]) {}

Renderer3DGL::~Renderer3DGL() {
  delete[] lastTexture_;
  delete[] textureTransforms_;
}

const void* Renderer3DGL::stale() { return &kStaleObject; }

int64_t Renderer3DGL::rejectedBoneIndices() { return gRejectedBoneIndices.load(); }

// Tells whether a skinned draw can go ahead. A palette of up to gpuPaletteCapacity_ matrices
// passes at once; a larger one needs the CPU path, which handles only the arrays canSkin accepts.
bool Renderer3DGL::skinnableDraw(VertexBuffer* vertices) const {
  if (!skinning_ || palette_.length <= gpuPaletteCapacity_) return true;
  return canSkin(vertices->getPositionsRaw(nullptr), boneIndices_, boneWeights_);
}

bool Renderer3DGL::drawablePositions(VertexBuffer* vertices) {
  VertexArray* positions = vertices->getPositionsRaw(nullptr);
  return positions && positions->getDataPointer() && positions->getVertexCount() > 0 &&
         positions->getComponentCount() > 0;
}

// Decodes the array into floats with exactly the wanted number of components per vertex: surplus
// ones are dropped, missing ones become 0 and a missing fourth becomes 1. The result lives in the
// slot's own buffer, so it is good only until the next call with the same slot. An array without
// vertices, components or data gives null.
const float* Renderer3DGL::floatCopy(VertexArray* array, int32_t components, bool colours, CopySlot slot) {
  const int32_t n = array->getVertexCount();
  const int32_t have = array->getComponentCount();
  if (n <= 0 || have <= 0 || !array->getDataPointer()) return nullptr;
  std::vector<float> decoded(static_cast<size_t>(n) * static_cast<size_t>(have));
  array->getFloats(0, n, decoded.data());
  // Colours of integers are fractions of their unsigned range, as GL normalizes them.
  const int32_t type = array->getComponentType();
  // A range of 0 means the values are taken as decoded. Otherwise negative values are first moved
  // up by the range: a colour byte of -1 becomes 255 / 255 = 1.0, and -128 becomes 128 / 255,
  // about 0.5.
  const float range = !colours                     ? 0.0f
                      : type == VertexArray::BYTE  ? 256.0f
                      : type == VertexArray::SHORT ? 65536.0f
                                                   : 0.0f;
  std::vector<float>& out = copies_[slot];
  out.resize(static_cast<size_t>(n) * static_cast<size_t>(components));
  for (int32_t v = 0; v < n; ++v) {
    for (int32_t c = 0; c < components; ++c) {
      float value = c == 3 ? 1.0f : 0.0f;
      if (c < have) {
        value = decoded[static_cast<size_t>(v) * have + c];
        if (range > 0) value = (value < 0 ? value + range : value) / (range - 1.0f);
      }
      out[static_cast<size_t>(v) * components + c] = value;
    }
  }
  return out.data();
}

bool Renderer3DGL::drawsPixels() const {
  const host::gl::Context* context = host::gl::Context::current();
  // Having no current context counts as drawing.
  return !context || context->drawing();
}

// Makes the next draw send its modes again. The modes and textures become stale() and not null,
// since a null mode would match an appearance without one and its defaults would be skipped. The
// stored skin is dropped as well.
void Renderer3DGL::forgetDrawState() {
  lastAppearance_ = nullptr;
  lastVertexBuffer_ = nullptr;
  lastCompositingMode_ = stale();
  lastPolygonMode_ = stale();
  lastFog_ = stale();
  for (int32_t u = 0; u < unitCount_; ++u) lastTexture_[u] = stale();
  boneIndices_ = nullptr;
  boneWeights_ = nullptr;
  palette_ = array<Transform*>();
}

bool Renderer3DGL::storeSkin(VertexArray* boneIndices, VertexArray* boneWeights,
                             const array<Transform*>& palette) {
  // The palette is compared by its storage and length, not by its matrices: bones moved within the
  // same palette do not count as a change.
  const bool changed = boneIndices != boneIndices_ || boneWeights != boneWeights_ ||
                       palette.getData() != palette_.getData() || palette.length != palette_.length;
  if (changed) {
    palette_ = palette;
    boneIndices_ = boneIndices;
    boneWeights_ = boneWeights;
  }
  return changed;
}

// Sends the two modes to GL, each only when it is a different object from the last one sent; the
// comparison is by pointer, not by content. A null mode stands for the defaults, which have to be
// set in full because the previous draw may have changed any of them.
void Renderer3DGL::applyCompositingAndPolygonModes(Appearance* appearance) {
  CompositingMode* cm = appearance->getCompositingMode();
  if (cm != lastCompositingMode_) {
    applyAlphaTest(cm);
    if (!cm) {
      device_->disable(GL_POLYGON_OFFSET_FILL);
      device_->enable(GL_DEPTH_TEST);
      device_->depthMask(GL_TRUE);
      device_->colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      device_->disable(GL_BLEND);
    } else {
      const GLboolean colour = cm->isColorWriteEnabled() ? GL_TRUE : GL_FALSE;
      device_->colorMask(colour, colour, colour, cm->isAlphaWriteEnabled() ? GL_TRUE : GL_FALSE);
      const float factor = cm->getDepthOffsetFactor(), units = cm->getDepthOffsetUnits();
      // The offset is switched on only when it would move something.
      if (factor == 0.0f && units == 0.0f) {
        device_->disable(GL_POLYGON_OFFSET_FILL);
      } else {
        device_->polygonOffset(factor, units);
        device_->enable(GL_POLYGON_OFFSET_FILL);
      }
      if (cm->isDepthTestEnabled())
        device_->enable(GL_DEPTH_TEST);
      else
        device_->disable(GL_DEPTH_TEST);
      // GL writes no depth while the depth test is off, whatever this mask says.
      device_->depthMask(cm->isDepthWriteEnabled() ? GL_TRUE : GL_FALSE);
      applyBlending(device_, cm->getBlending());
    }
    lastCompositingMode_ = cm;
  }
  PolygonMode* pm = appearance->getPolygonMode();
  if (pm != lastPolygonMode_) {
    if (!pm) {
      device_->enable(GL_CULL_FACE);
      device_->cullFace(GL_BACK);
      applyShading(PolygonMode::SHADE_SMOOTH);
      device_->frontFace(GL_CCW);
    } else {
      const int32_t culling = pm->getCulling();
      if (culling == PolygonMode::CULL_NONE) {
        device_->disable(GL_CULL_FACE);
      } else {
        device_->enable(GL_CULL_FACE);
        device_->cullFace(culling == PolygonMode::CULL_FRONT ? GL_FRONT : GL_BACK);
      }
      applyShading(pm->getShading());
      device_->frontFace(pm->getWinding() == PolygonMode::WINDING_CW ? GL_CW : GL_CCW);
    }
    lastPolygonMode_ = pm;
  }
}

// Leaves the image's texture bound with the given filters and wraps. The first call makes the
// texture, uploads its levels and fills in the record; later calls bind it and send only the
// parameters that differ. An image without a record binds nothing.
void Renderer3DGL::uploadTexture(Image2D* image, GLenum target, GLint magFilter, GLint minFilter, GLint wrapS,
                                 GLint wrapT) {
  TextureRecord* record = image->getTextureRecord();
  if (!record) return;
  if (record->name == 0) {
    GLuint name = 0;
    device_->genTextures(1, &name);
    device_->bindTexture(target, name);
    texParameter(target, GL_TEXTURE_MAG_FILTER, magFilter);
    texParameter(target, GL_TEXTURE_MIN_FILTER, minFilter);
    texParameter(target, GL_TEXTURE_WRAP_S, wrapS);
    texParameter(target, GL_TEXTURE_WRAP_T, wrapT);

    const int32_t format = image->getFormat();
    GLenum glFormat = GL_RGB, type = GL_UNSIGNED_BYTE, compressed = 0;
    GLint alignment = 0;
    // The low byte is the pixel format; flags such as NO_MIPMAPS sit above it and are tested
    // separately.
    switch (format & 0xFF) {
      case Image2D::RGB:
        glFormat = GL_RGB, alignment = 1;
        break;
      case Image2D::RGBA:
        glFormat = GL_RGBA, alignment = 4;
        break;
      case Image2D::RGB565:
        glFormat = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5, alignment = 2;
        break;
      case Image2D::RGBA5551:
        glFormat = GL_RGBA, type = GL_UNSIGNED_SHORT_5_5_5_1, alignment = 2;
        break;
      case Image2D::RGBA4444:
        glFormat = GL_RGBA, type = GL_UNSIGNED_SHORT_4_4_4_4, alignment = 2;
        break;
      // One byte per pixel (two for luminance-alpha): uploading them as RGB would read
      // past the end of every level.
      case Image2D::ALPHA:
        glFormat = GL_ALPHA, alignment = 1;
        break;
      case Image2D::LUMINANCE:
        glFormat = GL_LUMINANCE, alignment = 1;
        break;
      case Image2D::LUMINANCE_ALPHA:
        glFormat = GL_LUMINANCE_ALPHA, alignment = 1;
        break;
      case Image2D::ATC_RGB:
        compressed = 0x8C92, alignment = 1;
        break;
      case Image2D::ATC_RGBA:
        compressed = 0x8C93, alignment = 1;
        break;
      case Image2D::PVRTC_RGB_2:
        compressed = 0x8C01, alignment = 1;
        break;
      case Image2D::PVRTC_RGBA_2:
        compressed = 0x8C03, alignment = 1;
        break;
      case Image2D::PVRTC_RGB_4:
        compressed = 0x8C00, alignment = 1;
        break;
      case Image2D::PVRTC_RGBA_4:
        compressed = 0x8C02, alignment = 1;
        break;
      default:
        break;
    }
    // Tells GL how the rows are padded. An RGB row 3 pixels wide takes 9 bytes; with GL's default
    // alignment of 4 it would step 12 bytes per row and read past the data.
    if (alignment) device_->pixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (compressed && (format & Image2D::NO_MIPMAPS)) {
      // Only the base level is stored; the smaller levels are uploaded from its data.
      int32_t w = image->getLevelWidth(0), h = image->getLevelHeight(0), size = image->getLevelSize(0);
      const uint8_t* data = image->getLevelData(0);
      // Each step halves the sides and quarters the size, which never goes below 32 bytes. A 16 by
      // 16 image of 128 bytes uploads levels of 16, 8, 4, 2 and 1 pixels with sizes 128, 32, 32,
      // 32 and 32. The loop ends after the level of width 1, and does not start without data.
      for (GLint level = 0; data; ++level) {
        device_->compressedTexImage2D(target, level, compressed, w, h, 0, size, data);
        if (w <= 1) break;
        w = w >> 1 > 0 ? w >> 1 : 1;
        h = h >> 1 > 0 ? h >> 1 : 1;
        size = size / 4 < 32 ? 32 : size / 4;
      }
    } else {
      GLint level = 0;
      for (int32_t i = 0; i < image->getLevelsHeld(); ++i) {
        const int32_t w = image->getLevelWidth(i), h = image->getLevelHeight(i);
        // Levels above 1024 on a side are left out without using up a GL level, so GL's levels
        // still start at 0. For an image holding 2048, 1024 and 512, the 1024 level becomes level
        // 0 and the 512 level becomes level 1.
        if (w > 1024 || h > 1024) continue;
        if (compressed)
          device_->compressedTexImage2D(target, level, compressed, w, h, 0, image->getLevelSize(i),
                                        image->getLevelData(i));
        else
          device_->texImage2D(target, level, static_cast<GLint>(glFormat), w, h, 0, glFormat, type,
                              image->getLevelData(i));
        ++level;
      }
    }
    // GL has its own copy by now, so an immutable image can give up its pixels; this must stay
    // after the uploads that read them.
    if (!image->isMutable()) image->releasePixels();
    record->name = name;
    record->magFilter = magFilter;
    record->minFilter = minFilter;
    record->wrapS = wrapS;
    record->wrapT = wrapT;
    record->reupload = 0;
    // From here on the record answers for the name, and the hook is how it gets back to the
    // deletion queue.
    record->releaseHook = releaseTextureRecord;
    return;
  }
  device_->bindTexture(target, record->name);
  // Filters and wraps belong to the texture object in GL, so they are remembered per record and
  // not per renderer. Each assignment inside the call updates the record together with GL.
  if (record->magFilter != magFilter)
    texParameter(target, GL_TEXTURE_MAG_FILTER, record->magFilter = magFilter);
  if (record->minFilter != minFilter)
    texParameter(target, GL_TEXTURE_MIN_FILTER, record->minFilter = minFilter);
  if (record->wrapS != wrapS) texParameter(target, GL_TEXTURE_WRAP_S, record->wrapS = wrapS);
  if (record->wrapT != wrapT) texParameter(target, GL_TEXTURE_WRAP_T, record->wrapT = wrapT);
}

// Draws from the vertex arrays already set up. Explicit indices are passed as a pointer into
// client memory, so no element array buffer may be bound, or GL would take the pointer as an
// offset into it.
void Renderer3DGL::drawIndexBuffer(IndexBuffer* indices) {
  if (!indices) return;
  const auto& gl = host::gl::api();
  const int32_t type = indices->getPrimitiveType();
  const bool strips = indices->hasStrips();
  const GLenum mode = type == IndexBuffer::TRIANGLES ? (strips ? GL_TRIANGLE_STRIP : GL_TRIANGLES)
                      : type == IndexBuffer::LINES   ? (strips ? GL_LINE_STRIP : GL_LINES)
                                                     : GL_POINTS;
  const array<uint16_t>& list = indices->getIndexArray();
  if (strips) {
    const array<uint16_t>& lengths = indices->getStripLengths();
    int32_t first = indices->getFirstIndex();
    int32_t offset = 0;
    for (int32_t s = 0; s < lengths.length; ++s) {
      const int32_t n = lengths[s];
      // Implicit strips use consecutive vertices, each starting where the last one ended: with
      // first index 10 and lengths 4 and 3, vertices 10 to 13 and then 14 to 16 are drawn.
      if (indices->isImplicit()) {
        gl.glDrawArrays(mode, first, n);
        first += n;
      } else {
        // Strips that run past the index list are not drawn past its end.
        if (offset + n > list.length) break;
        gl.glDrawElements(mode, n, GL_UNSIGNED_SHORT, list.getData() + offset);
        offset += n;
      }
    }
    return;
  }
  const int32_t primitives = indices->getPrimitiveCount();
  const int32_t count = primitives * (type == IndexBuffer::TRIANGLES ? 3
                                      : type == IndexBuffer::LINES   ? 2
                                                                     : 1);
  if (count <= 0) return;
  // Explicit draws stop at the end of the list: 4 triangles need 12 indices, but a list of 9 draws
  // only 3 of them.
  if (indices->isImplicit())
    gl.glDrawArrays(mode, indices->getFirstIndex(), count);
  else
    gl.glDrawElements(mode, count < list.length ? count : list.length, GL_UNSIGNED_SHORT, list.getData());
}

// Checks what skinPositions relies on when it reads raw memory: known component types, a weight
// for each bone index, indices and weights for every position, and data behind all three arrays.
bool Renderer3DGL::canSkin(VertexArray* positions, VertexArray* boneIndices, VertexArray* boneWeights) {
  if (!positions || !boneIndices || !boneWeights) return false;
  const int32_t posType = positions->getComponentType(), weightType = boneWeights->getComponentType();
  if ((posType != VertexArray::FLOAT && posType != VertexArray::SHORT) ||
      (weightType != VertexArray::FLOAT && weightType != VertexArray::SHORT) ||
      boneIndices->getComponentType() != VertexArray::BYTE)
    return false;
  if (boneWeights->getComponentCount() < boneIndices->getComponentCount()) return false;
  const int32_t vertices = positions->getVertexCount();
  if (boneIndices->getVertexCount() < vertices || boneWeights->getVertexCount() < vertices) return false;
  return positions->getDataPointer() && boneIndices->getDataPointer() && boneWeights->getDataPointer();
}

// Writes the skinned positions to out, which must have room for vertex count * component count
// floats. Each position is scaled and biased first, then moved by each of its bones, and the
// results are summed by weight. When canSkin refuses the arrays it returns false and leaves out
// untouched.
bool Renderer3DGL::skinPositions(VertexArray* positions, float scale, const float* bias,
                                 VertexArray* boneIndices, VertexArray* boneWeights,
                                 const array<Transform*>& palette, float* out) {
  if (!canSkin(positions, boneIndices, boneWeights)) return false;
  const int32_t posType = positions->getComponentType(), weightType = boneWeights->getComponentType();
  const int32_t components = positions->getComponentCount();
  const int32_t k = boneIndices->getComponentCount();
  const int32_t vertices = positions->getVertexCount();
  const auto* posBase = static_cast<const uint8_t*>(positions->getDataPointer());
  const auto* idxBase = static_cast<const uint8_t*>(boneIndices->getDataPointer());
  const auto* wBase = static_cast<const uint8_t*>(boneWeights->getDataPointer());
  const int32_t posStride = positions->getStride(), idxStride = boneIndices->getStride();
  const int32_t wStride = boneWeights->getStride();
  const int32_t posBytes = componentBytes(posType), wBytes = componentBytes(weightType);
  int64_t rejected = 0;
  for (int32_t v = 0; v < vertices; ++v) {
    const uint8_t* pv = posBase + static_cast<int64_t>(v) * posStride;
    float p[3] = {0, 0, 0};
    // Components the array lacks stay 0 and get no bias; a fourth one is not read.
    for (int32_t c = 0; c < components && c < 3; ++c) {
      float value;
      if (posType == VertexArray::FLOAT) {
        // Copied bytewise because the stride may leave the value unaligned for a float.
        std::memcpy(&value, pv + c * posBytes, 4);
      } else {
        int16_t s;
        std::memcpy(&s, pv + c * posBytes, 2);
        value = static_cast<float>(s);
      }
      p[c] = scale * value + (bias ? bias[c] : 0.0f);
    }
    float result[3] = {0, 0, 0};
    const uint8_t* iv = idxBase + static_cast<int64_t>(v) * idxStride;
    const uint8_t* wv = wBase + static_cast<int64_t>(v) * wStride;
    for (int32_t j = 0; j < k; ++j) {
      float weight;
      if (weightType == VertexArray::FLOAT) {
        std::memcpy(&weight, wv + j * wBytes, 4);
      } else {
        uint16_t s;
        std::memcpy(&s, wv + j * wBytes, 2);
        // Short weights are unsigned fractions of 65535, so 65535 is 1.0 and 32768 about 0.5.
        weight = s ? static_cast<float>(s) / 65535.0f : 0.0f;
      }
      // The first zero weight ends the vertex's list, so the weights in use must come first.
      if (weight == 0.0f) break;
      const uint32_t bone = iv[j];  // unsigned: bones 128 to 255 are bones, not negatives
      if (bone >= static_cast<uint32_t>(palette.length) || !palette[static_cast<int32_t>(bone)]) {
        // The influence is skipped and the other weights are not scaled up to make good for it.
        ++rejected;
        continue;
      }
      // Row-major, with the translation in the fourth column. For x = 1 and two bones of weight
      // 0.5 that shift x by 2 and 4, the sum is 0.5 * 3 + 0.5 * 5 = 4.
      const float* m = palette[static_cast<int32_t>(bone)]->getMatrix();
      for (int r = 0; r < 3; ++r)
        result[r] += weight * (m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3]);
    }
    for (int32_t c = 0; c < components; ++c)
      out[static_cast<int64_t>(v) * components + c] = c < 3 ? result[c] : 1.0f;
  }
  if (rejected) {
    // fetch_add returns the count before the addition, so only the first call that rejects
    // anything logs, even with several threads; later ones just add to the count.
    if (gRejectedBoneIndices.fetch_add(rejected) == 0)
      ZLOG_WARN("render: skinning left out %lld influences whose bone lies outside the palette of %d",
                static_cast<long long>(rejected), palette.length);
  }
  return true;
}

// Skins into a float buffer that is kept between draws, then hands it to pointPositions. It uses
// the bones, weights and palette kept by storeSkin.
void Renderer3DGL::skinPositionsOnCpu(VertexArray* positions, float scale, const float* bias) {
  if (!positions) return;
  const int32_t components = positions->getComponentCount();
  const int32_t n = positions->getVertexCount() * components;
  // The buffer is replaced only when too small: 100 vertices of 3 components need 300 floats, or
  // 1200 bytes, and a smaller mesh afterwards reuses them.
  if (!skinnedPositions_ || skinnedPositions_->capacity() < n) {
    ReferenceCountedPointer<ByteBuffer> bytes = ByteBuffer::allocate(4 * n);
    // The floats are written through a raw pointer, so the buffer's byte order has to be the
    // machine's own.
    bytes->order(ByteOrder::nativeOrder());
    skinnedPositions_ = bytes->asFloatBuffer();
  }
  // A reused buffer may be larger than this mesh, so its limit is set to the floats of this draw.
  skinnedPositions_->limit(n);
  skinnedPositions_->rewind();
  float* out = skinnedPositions_->getDataPointer();
  // Arrays of types skinning does not handle leave the buffer as it is; their draws are
  // left out before they get here (skinnableDraw), so what it holds is never drawn.
  skinPositions(positions, scale, bias, boneIndices_, boneWeights_, palette_, out);
  skinnedPositions_->releaseDataPointer();
  skinnedPositions_->rewind();
  pointPositions(components, out);
}

}  // namespace midp
