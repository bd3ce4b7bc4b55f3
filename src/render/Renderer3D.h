#pragma once
// What the two M3G renderers (OpenGL ES 2.0 and ES 1.1) share: the matrix stack, the
// mapping of M3G blending, filter, wrap and component-type constants to GL, the upload of
// an Image2D as a GL texture with its texture record, index-buffer drawing, CPU skinning
// and the per-pass caches of the last drawn objects. Main thread only, with the GL
// context current.
#include <cstdint>
#include <vector>

#include "host/gl/GL.h"
#include "m3g/Graphics3D.h"
#include "m3g/Transform.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

class GLES;

namespace midp {

class Appearance;
class CompositingMode;
class FloatBuffer;
class Image2D;
class IndexBuffer;
class Texture2D;
class VertexArray;
struct TextureRecord;

// A stack of matrices of fixed capacity. A push past the capacity (or a pop past the
// bottom) is refused and counted, so the calls stay paired and the matrices below are
// never overwritten; while such a push is outstanding overflowed() is true.
class TransformStack {
 public:
  explicit TransformStack(int32_t capacity);
  ~TransformStack() { delete[] slots_; }
  TransformStack(const TransformStack&) = delete;
  TransformStack& operator=(const TransformStack&) = delete;

  // Index 0 becomes the top and is set to m.
  void load(const Transform* m);
  // Copies the top into the next slot, which becomes the top; false when full.
  bool push();
  bool pop();
  Transform* top() { return &slots_[top_]; }
  void loadIdentity() { slots_[top_].setIdentity(); }
  void translate(float x, float y, float z) { slots_[top_].postTranslate(x, y, z); }
  void scale(float x, float y, float z) { slots_[top_].postScale(x, y, z); }
  void multiply(const Transform* m) { slots_[top_].postMultiply(m); }

  int32_t capacity() const { return capacity_; }
  int32_t depth() const { return top_; }
  bool overflowed() const { return refusedPushes_ > 0; }

 private:
  int32_t capacity_;
  int32_t top_ = 0;
  int32_t refusedPushes_ = 0;
  Transform* slots_;
};

// Source and destination factors of an M3G blending mode; false: blending disabled.
bool blendFactorsFor(int32_t blending, GLenum& source, GLenum& destination);
// Applies a compositing mode's blending through the device.
void applyBlending(GLES* device, int32_t blending);
void filtersFor(int32_t imageFilter, int32_t levelFilter, GLint& magFilter, GLint& minFilter);
GLint wrapFor(int32_t wrap);
// GL type of a vertex array's component type, for positions and texture coordinates or
// for colours.
GLenum vertexTypeFor(int32_t componentType, bool colours);
// The 16 floats of a row-major matrix in GL's column order.
void transposeMatrix(const float* in, float* out);

// The release hook the renderers install in texture records: queues the name for deletion.
void releaseTextureRecord(TextureRecord* record);
void releaseTextureName(uint32_t name);

// The machinery of both renderers. The version-specific parts are the texture-parameter
// call and where the skinned positions go.
class Renderer3DGL : public Renderer {
 public:
  ~Renderer3DGL() override;

  void uploadTexture(Image2D* image, GLenum target, GLint magFilter, GLint minFilter, GLint wrapS,
                     GLint wrapT);
  void drawIndexBuffer(IndexBuffer* indices);
  // Skins the positions with the stored bone arrays and palette into the skinned-position
  // buffer and points the position input at it.
  void skinPositionsOnCpu(VertexArray* positions, float scale, const float* bias);
  // The skinning itself (no GL): false when the arrays' types are not handled. Bone
  // indices are read unsigned and every index is checked against the palette: an
  // influence naming a bone outside it is left out.
  // Whether skinPositions handles these arrays' types and sizes.
  static bool canSkin(VertexArray* positions, VertexArray* boneIndices, VertexArray* boneWeights);
  static bool skinPositions(VertexArray* positions, float scale, const float* bias, VertexArray* boneIndices,
                            VertexArray* boneWeights, const array<Transform*>& palette, float* out);

  int32_t getTargetWidth() const { return targetWidth_; }
  int32_t getTargetHeight() const { return targetHeight_; }
  // False while the current context leaves out its draw calls (gl::Context::setDrawing).
  bool drawsPixels() const override;
  // Influences left out of skinning because their bone was outside the palette.
  static int64_t rejectedBoneIndices();

 protected:
  Renderer3DGL(int32_t unitCount, GLES* device);

  virtual void texParameter(GLenum target, GLenum pname, GLint value) = 0;
  virtual void pointPositions(int32_t components, const float* data) = 0;
  // The compositing and polygon modes of an appearance, each only when it differs from the
  // one in force; the fixed-function alpha test and shading are the version's own.
  void applyCompositingAndPolygonModes(Appearance* appearance);
  virtual void applyAlphaTest(CompositingMode* /*cm*/) {}
  virtual void applyShading(int32_t /*shading*/) {}
  // Forgets every cached object, so that the next draw applies everything.
  void forgetDrawState();
  // Stores the skinned submesh's arrays; answers whether any differs from the stored ones.
  bool storeSkin(VertexArray* boneIndices, VertexArray* boneWeights, const array<Transform*>& palette);

  // A value that matches no object: the first appearance after it applies everything.
  static const void* stale();

  // Whether the buffer has positions holding vertices: a draw without would leave GL
  // reading the previous buffer's, which may be gone.
  static bool drawablePositions(VertexBuffer* vertices);
  // False for a draw to be skinned on the CPU from arrays skinning does not handle: it is
  // left out rather than drawn from whatever the skinned-position buffer holds.
  bool skinnableDraw(VertexBuffer* vertices) const;

  // Where a converted copy of an array is kept while it is bound.
  enum CopySlot { kPositionsCopy, kColoursCopy, kCoordsCopy0, kCoordsCopy1, kCopySlots };
  // The array decoded to floats, `components` per vertex (a missing component reads 0 and a
  // missing fourth 1, as GL fills an attribute; colours of bytes and shorts as unsigned
  // fractions of their range), for layouts the GL cannot read as they are: half floats,
  // which only this system decodes, and what ES 1.1 refuses. Valid until the slot's next
  // copy; null when the array holds nothing.
  const float* floatCopy(VertexArray* array, int32_t components, bool colours, CopySlot slot);

  GLES* device_;
  int32_t unitCount_;
  int32_t targetWidth_ = 0;
  int32_t targetHeight_ = 0;
  const void* lastAppearance_ = nullptr;
  const void* lastVertexBuffer_ = nullptr;
  const void* lastCompositingMode_ = nullptr;
  const void* lastPolygonMode_ = nullptr;
  const void* lastFog_ = nullptr;
  const void** lastTexture_;
  Transform* textureTransforms_;
  bool skinning_ = false;
  VertexArray* boneIndices_ = nullptr;
  VertexArray* boneWeights_ = nullptr;
  array<Transform*> palette_;
  // The most palette matrices skinned on the GPU: none, so skinning runs on the CPU.
  int32_t gpuPaletteCapacity_ = 0;
  ReferenceCountedPointer<FloatBuffer> skinnedPositions_;
  // The positions bound for the last vertex buffer were skinned on the CPU.
  bool lastBoundSkinned_ = false;
  std::vector<float> copies_[kCopySlots];
};

}  // namespace midp
