#pragma once
// The M3G renderer on the fixed-function pipeline of OpenGL ES 1.1: the projection lives
// in GL's projection matrix (behind the screen adapter's rotation and scale), view ×
// model on a stack of the renderer's own that is loaded as GL's model-view matrix for
// every draw; appearances become alpha test, blending, culling, shading, fog and texture
// environments; skinned meshes are skinned on the CPU (the OES matrix palette is never
// used). Lighting is off: no normals are sent.
#include <array>
#include <cstdint>
#include <vector>

#include "render/Renderer3D.h"

class GLES1;

namespace midp {

class Appearance;
class VertexBuffer;

class Renderer3DGLES1 : public Renderer3DGL {
 public:
  Renderer3DGLES1(int32_t unitCount, GLES1* device);
  ~Renderer3DGLES1() override;

  void setCamera(const Transform* projection, const Transform* view) override;
  void pushTransform(const Transform* t) override;
  void popTransform() override;
  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void clear(Background* background) override;
  void bindTarget(int32_t width, int32_t height) override;
  void releaseTarget() override {}
  void render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha) override;
  void renderSkinned(VertexBuffer* vertices, VertexArray* boneIndices, VertexArray* boneWeights,
                     const array<Transform*>& boneMatrices, IndexBuffer* indices, Appearance* appearance,
                     float alpha) override;

 protected:
  void texParameter(GLenum target, GLenum pname, GLint value) override;
  void pointPositions(int32_t components, const float* data) override;
  void applyAlphaTest(CompositingMode* cm) override;
  void applyShading(int32_t shading) override;

 private:
  void draw(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha,
            bool skinChanged);
  void applyAppearance(Appearance* appearance);
  void bindVertexBuffer(VertexBuffer* vertices);
  void bindTexture(int32_t unit, Texture2D* texture);
  void pushTextureMatrices(VertexBuffer* vertices);
  void popTextureMatrices(VertexBuffer* vertices);
  // Loads a row-major matrix (transposed for GL) into the current GL matrix, through the
  // screen adapter when there is one.
  static void loadMatrix(const float* rowMajor);
  static void loadIdentity();
  // A four-component copy of a three-component colour array (bytes or floats), or null.
  const void* widenColours(VertexArray* colours);
  // Points the colour array at the colours, widened or converted where ES 1.1 refuses them.
  void bindColours(VertexArray* colours);
  // Whether glVertexPointer and glTexCoordPointer take the array's own layout.
  static bool takenAsItIs(VertexArray* array);
  static int32_t positionCopyComponents(VertexArray* positions);

  GLES1* device1_;
  TransformStack modelView_{4};
  std::vector<uint8_t> widenedColours_;
  // The fog values in force in GL.
  struct FogValues {
    bool valid = false;
    GLfixed mode = -1;
    std::array<GLfloat, 4> colour{};
    GLfloat start = 0, end = 0, density = 0;
  } fogValues_;
};

}  // namespace midp
