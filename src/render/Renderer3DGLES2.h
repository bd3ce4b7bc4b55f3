#pragma once
// The M3G renderer on OpenGL ES 2.0: every submesh runs the generated program of its
// feature mask (ShaderCache); appearance state is applied only when the appearance
// changes, vertex pointers only when the vertex buffer changes, textures are uploaded on
// first use and skinned meshes are skinned on the CPU. No lighting: normals are never sent.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Renderer3D.h"

class GLES2;
struct ShaderProgram;
class ShaderCache;

namespace midp {

class Appearance;
class VertexBuffer;

class Renderer3DGLES2 : public Renderer3DGL {
 public:
  Renderer3DGLES2(int32_t unitCount, GLES2* device);
  ~Renderer3DGLES2() override;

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

  // The feature mask of a submesh.
  static uint32_t computeFeatureMask(VertexBuffer* vertices, Appearance* appearance);

 protected:
  void texParameter(GLenum target, GLenum pname, GLint value) override;
  void pointPositions(int32_t components, const float* data) override;

 private:
  void draw(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha,
            bool skinChanged);
  void applyAppearance(Appearance* appearance);
  // Binds the appearance's textures on the units of the mask (bit u: unit u) and notes them
  // as bound for it.
  void bindAppearanceTextures(Appearance* appearance, uint32_t units);
  // The drawn units the program reads texture coordinates on, as a mask.
  uint32_t textureUnitsOf(uint32_t mask) const;
  // The appearance's values held by the program (alpha threshold, fog): sent when the
  // appearance changes and again whenever another program is selected for it.
  void applyAppearanceUniforms(Appearance* appearance);
  void bindVertexBuffer(VertexBuffer* vertices);
  // Enables the attribute and points it at the array, or at a float copy of a half array.
  void pointAttribute(GLuint attribute, VertexArray* array, bool colours, CopySlot slot);
  void bindTexture(int32_t unit, Texture2D* texture);
  void applyTextureMatrices(VertexBuffer* vertices);
  void popTextureMatrices(VertexBuffer* vertices);
  void applyUniformColour(VertexBuffer* vertices, float alpha);

  GLES2* device2_;
  ShaderCache* shaders_;
  ShaderProgram* program_ = nullptr;
  ShaderProgram* uniformsProgram_ = nullptr;
  // Units whose texture has been bound for the last appearance: a later submesh of the same
  // appearance whose coordinates reach another unit binds that unit's texture then.
  uint32_t boundUnits_ = 0;
  TransformStack world_{4};
  TransformStack camera_{4};
  std::vector<std::unique_ptr<TransformStack>> textureStacks_;
};

}  // namespace midp
