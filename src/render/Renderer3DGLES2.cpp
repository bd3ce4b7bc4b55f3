/*
 * Draws M3G meshes with OpenGL ES 2.0 shaders, where the fixed-function state becomes a choice of
 * program plus uniforms. For each draw computeFeatureMask condenses the vertex buffer and
 * appearance into a bit mask, and the shader cache answers with the program for it. bindTarget
 * opens a pass and clears the caches, setCamera sets the combined projection and view, and
 * pushTransform and popTransform nest model matrices in world_. draw then reapplies what differs
 * from the last draw. Since uniforms belong to a program, the renderer tracks which program last
 * received the appearance's values as well as which appearance was last applied.
 */
#include "render/Renderer3DGLES2.h"

#include "host/foundation/Log.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "render/GLES.h"
#include "render/GraphicsGLES2.h"
#include "render/ImageIPhone.h"
#include "render/ShaderCache.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

namespace {

// Both the feature mask and the uniform upload compare with this value, so a program has an alpha
// test in the same cases in which a threshold is sent.
constexpr float kMinAlphaThreshold = 0.003921569f;  // 1/255
// Vertex buffers and appearances carry two texture units.
constexpr int32_t kDrawnUnits = 2;

// The codes are packed into the feature mask and so help to choose the program; they must stay
// distinct. The default covers replacement and any unlisted value.
uint32_t es2BlendCode(int32_t function) {
  switch (function) {
    case Texture2D::FUNC_ADD:
      return 1;
    case Texture2D::FUNC_BLEND:
      return 2;
    case Texture2D::FUNC_DECAL:
      return 3;
    case Texture2D::FUNC_MODULATE:
      return 4;
    default:
      return 5;
  }
}

bool es2WarnedOverflow = false;

}  // namespace

Renderer3DGLES2::Renderer3DGLES2(int32_t unitCount, GLES2* device)
    : Renderer3DGL(unitCount, device), device2_(device), shaders_(ShaderCache::getInstance()) {
  shaders_->setDevice(device);
  // Two slots are enough because applyTextureMatrices pushes once per unit and popTextureMatrices
  // undoes it before the draw ends.
  for (int32_t u = 0; u < unitCount_; ++u) textureStacks_.push_back(std::make_unique<TransformStack>(2));
}

Renderer3DGLES2::~Renderer3DGLES2() = default;

// Describes what a program for this draw must handle. A unit counts as textured when the buffer
// has coordinates and the appearance has a texture for it. With coordinates on units 0 and 1 but a
// texture on unit 0 alone, the first loop marks both and the last one clears unit 1.
uint32_t Renderer3DGLES2::computeFeatureMask(VertexBuffer* vertices, Appearance* appearance) {
  using namespace shadermask;
  uint32_t mask = kUniformColour;
  if (vertices->getColors()) mask |= kVertexColour;
  for (int32_t u = 0; u < kDrawnUnits; ++u) {
    VertexArray* coords = vertices->getTexCoordsRaw(u, nullptr);
    // Code 2 stands for three-component coordinates, 1 for other counts, and 0 means the unit is
    // unused.
    if (coords) mask = withTexCoordCode(mask, u, coords->getComponentCount() == 3 ? 2 : 1);
  }
  CompositingMode* cm = appearance ? appearance->getCompositingMode() : nullptr;
  if (cm && cm->getAlphaThreshold() >= kMinAlphaThreshold) mask |= kAlphaTest;
  Fog* fog = appearance ? appearance->getFog() : nullptr;
  if (fog) mask |= fog->getMode() == Fog::LINEAR ? kFogLinear : kFogExponential;
  for (int32_t u = 0; u < kUnits; ++u) {
    // Units without coordinates are passed over, so a texture there adds no blend code and does
    // not ask for a different program.
    if (texCoordCode(mask, u) == 0) continue;
    Texture2D* texture = appearance ? appearance->getTexture(u) : nullptr;
    if (!texture)
      mask = withTexCoordCode(mask, u, 0);
    else
      mask = withBlendCode(mask, u, es2BlendCode(texture->getBlending()));
  }
  return mask;
}

void Renderer3DGLES2::setCamera(const Transform* projection, const Transform* view) {
  // The screen adapter's scale and turn in front of the projection, as OpenGL ES 1.1 loads
  // it: inside the adapter's UI transform the sprites shrink about the screen's centre.
  if (const ScreenAdapter* adapter = ScreenAdapter::getInstance()) {
    float columns[16], rows[16];
    adapter->projectionPrefix(columns);
    // The prefix arrives in GL's column order while Transform stores rows. Transposing undoes
    // itself, so the same helper converts in this direction too.
    transposeMatrix(columns, rows);
    Transform screen;
    screen.setMatrix(rows);
    if (projection) screen.postMultiply(projection);
    camera_.load(&screen);
  } else {
    camera_.load(projection);
  }
  // The push copies the projection, so slot 0 keeps it alone and the top becomes projection ×
  // view. world_ is reset afterwards, so the camera has to be set before model transforms are
  // pushed.
  camera_.push();
  if (view) camera_.multiply(view);
  world_.load(nullptr);
}

// A refused push still has to be matched by popTransform, since the stack counts it. Until then
// draw skips its meshes, and the matrix of the enclosing level is left unmultiplied.
void Renderer3DGLES2::pushTransform(const Transform* t) {
  if (!world_.push()) {
    if (!es2WarnedOverflow)
      ZLOG_WARN("render: transforms nested past %d; the nested draws are skipped", world_.capacity());
    es2WarnedOverflow = true;
    return;
  }
  if (t) world_.multiply(t);
}

void Renderer3DGLES2::popTransform() { world_.pop(); }

void Renderer3DGLES2::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Turns a y measured from the top into GL's, measured from the bottom: with a target 320 high, y
  // = 10 and height = 100 give 210. bindTarget must have stored the height.
  device_->viewport(x, targetHeight_ - (y + height), width, height);
}

void Renderer3DGLES2::clear(Background* background) {
  const auto& gl = host::gl::api();
  if (!background) {
    gl.glClearColor(0, 0, 0, 1);
    // glClear obeys the depth mask, so a clear after a draw with depth writes off would leave the
    // old depths in place.
    device_->depthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  GLbitfield bits = 0;
  if (background->isColorClearEnabled()) {
    const uint32_t argb = static_cast<uint32_t>(background->getColor());
    gl.glClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                    float(argb & 255) / 255.0f, float(argb >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (background->isDepthClearEnabled()) {
    device_->depthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) gl.glClear(bits);
}

void Renderer3DGLES2::bindTarget(int32_t width, int32_t height) {
  GraphicsGLES2::setRenderer3DActive();
  targetWidth_ = width;
  targetHeight_ = height;
  forgetDrawState();
  // With no program remembered, the first draw of the pass has to select one and send the
  // appearance's uniforms again.
  program_ = nullptr;
  uniformsProgram_ = nullptr;
  shaders_->setDevice(device2_);
  device_->enable(GL_DEPTH_TEST);
  device_->depthMask(GL_TRUE);
  camera_.load(nullptr);
  world_.load(nullptr);
  FlushTextureDeletes();
}

void Renderer3DGLES2::render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance,
                             float alpha) {
  // Keeps a palette left from an earlier skinned draw from affecting this one.
  skinning_ = false;
  draw(vertices, indices, appearance, alpha, false);
}

void Renderer3DGLES2::renderSkinned(VertexBuffer* vertices, VertexArray* boneIndices,
                                    VertexArray* boneWeights, const array<Transform*>& boneMatrices,
                                    IndexBuffer* indices, Appearance* appearance, float alpha) {
  skinning_ = true;
  // Must come before draw, which reads the stored palette. The answer makes draw skin the
  // positions again even when the vertex buffer has not changed.
  const bool changed = storeSkin(boneIndices, boneWeights, boneMatrices);
  draw(vertices, indices, appearance, alpha, changed);
}

void Renderer3DGLES2::draw(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha,
                           bool skinChanged) {
  if (!vertices || !appearance || !drawablePositions(vertices)) return;
  // A draw whose transform was refused would land in the wrong place.
  if (world_.overflowed() || camera_.overflowed()) return;
  if (!skinnableDraw(vertices)) return;
  const bool cpuSkinned = skinning_ && palette_.length > gpuPaletteCapacity_;
  const bool appearanceChanged = appearance != lastAppearance_;
  // Positions bound skinned are not those of an unskinned draw of the same buffer.
  const bool vertexBufferChanged =
      vertices != lastVertexBuffer_ || skinChanged || cpuSkinned != lastBoundSkinned_;

  // The program comes first because the uniform calls below act on the one in use. It is looked up
  // for each draw, even with an unchanged appearance, because the buffer's arrays also shape the
  // mask. Without a program the draw is dropped before the object caches change.
  program_ = shaders_->useProgram(computeFeatureMask(vertices, appearance));
  if (!program_) return;
  if (!program_->samplersSet) {
    // Unit u samples texture unit u for the life of the program.
    for (int32_t u = 0; u < shadermask::kUnits; ++u)
      if (program_->sampler(u) != -1) device2_->uniform1i(program_->sampler(u), u);
    program_->samplersSet = true;
  }
  // An unchanged appearance can still need work when the buffer differs. If the first buffer had
  // coordinates for unit 0, boundUnits_ is 1; a second one with both units needs 3, so 3 & ~1 = 2
  // and unit 1 is bound now.
  if (appearanceChanged) {
    applyAppearance(appearance);
    lastAppearance_ = appearance;
  } else {
    if (program_ != uniformsProgram_) applyAppearanceUniforms(appearance);
    // The appearance was applied for a buffer whose coordinates reached fewer units.
    if (const uint32_t missing = textureUnitsOf(program_->mask) & ~boundUnits_)
      bindAppearanceTextures(appearance, missing);
  }
  if (vertexBufferChanged) {
    bindVertexBuffer(vertices);
    lastVertexBuffer_ = vertices;
    lastBoundSkinned_ = cpuSkinned;
  }
  // Has to follow the texture binding above, because bindTexture fills the textureTransforms_ read
  // here.
  applyTextureMatrices(vertices);
  applyUniformColour(vertices, alpha);

  // world-view-projection = camera × world, with the positions' scale and bias unless CPU
  // skinning applied them.
  Transform model(*world_.top());
  // For a vertex the scale acts before the bias: raw 100 with scale 0.5 and bias 10 becomes 60.
  // Skinned positions already contain both.
  if (!cpuSkinned) {
    float scaleBias[4] = {1, 0, 0, 0};
    vertices->getPositionsRaw(scaleBias);
    model.postTranslate(scaleBias[1], scaleBias[2], scaleBias[3]);
    model.postScale(scaleBias[0], scaleBias[0], scaleBias[0]);
  }
  // Works on a copy, so the camera matrix on the stack is still intact for the next mesh.
  Transform wvp(*camera_.top());
  wvp.postMultiply(&model);
  float columns[16];
  transposeMatrix(wvp.getMatrix(), columns);
  if (program_->worldViewProjection != -1)
    device2_->uniformMatrix4fv(program_->worldViewProjection, 1, GL_FALSE, columns);

  drawIndexBuffer(indices);
  popTextureMatrices(vertices);
}

void Renderer3DGLES2::applyAppearance(Appearance* appearance) {
  applyCompositingAndPolygonModes(appearance);
  applyAppearanceUniforms(appearance);
  // Units bound for the previous appearance no longer count, so the set is rebuilt from those the
  // current program samples.
  boundUnits_ = 0;
  bindAppearanceTextures(appearance, textureUnitsOf(program_->mask));
}

// Bit u stands for unit u: coordinates on units 0 and 1 give 1 | 2 = 3.
uint32_t Renderer3DGLES2::textureUnitsOf(uint32_t mask) const {
  uint32_t units = 0;
  for (int32_t u = 0; u < (unitCount_ < kDrawnUnits ? unitCount_ : kDrawnUnits); ++u)
    if (shadermask::texCoordCode(mask, u) != 0) units |= 1u << u;
  return units;
}

void Renderer3DGLES2::bindAppearanceTextures(Appearance* appearance, uint32_t units) {
  for (int32_t u = (unitCount_ < kDrawnUnits ? unitCount_ : kDrawnUnits) - 1; u >= 0; --u) {
    if (!(units & (1u << u))) continue;
    device_->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    Texture2D* texture = appearance->getTexture(u);
    // When the unit already holds this texture, both the GL binding and the stored transform are
    // still right. The unit is marked as bound below either way.
    if (texture && texture != lastTexture_[u]) {
      bindTexture(u, texture);
      lastTexture_[u] = texture;
    }
  }
  boundUnits_ |= units;
}

// Sends the values to the program in use and remembers it, so that draw can tell when another
// program needs them. A location of -1 means the program lacks the uniform; it is tested before
// storeUniform so that no value is recorded for it.
void Renderer3DGLES2::applyAppearanceUniforms(Appearance* appearance) {
  uniformsProgram_ = program_;
  CompositingMode* cm = appearance->getCompositingMode();
  if (cm && program_->alphaThreshold != -1) {
    const float threshold = cm->getAlphaThreshold();
    if (threshold >= kMinAlphaThreshold && program_->storeUniform(program_->alphaThreshold, 1, &threshold))
      device2_->uniform1f(program_->alphaThreshold, threshold);
  }
  Fog* fog = appearance->getFog();
  if (fog && shadermask::fogCode(program_->mask) != 0) {
    if (fog->getMode() == Fog::LINEAR) {
      // The same uniform slot carries near and far distance for linear fog and a single density
      // otherwise. The two modes set different mask bits, so a program meets just one of these
      // forms.
      const float range[2] = {fog->getNearDistance(), fog->getFarDistance()};
      if (program_->fogParameter != -1 && program_->storeUniform(program_->fogParameter, 2, range))
        device2_->uniform2f(program_->fogParameter, range[0], range[1]);
    } else {
      const float density = fog->getDensity();
      if (program_->fogParameter != -1 && program_->storeUniform(program_->fogParameter, 1, &density))
        device2_->uniform1f(program_->fogParameter, density);
    }
    const uint32_t rgb = static_cast<uint32_t>(fog->getColor());
    const float colour[3] = {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
                             float(rgb & 255) / 255.0f};
    if (program_->fogColour != -1 && program_->storeUniform(program_->fogColour, 3, colour))
      device2_->uniform3f(program_->fogColour, colour[0], colour[1], colour[2]);
  }
}

// Attribute 0 takes positions, 2 colours, and 5 and 6 the coordinates of units 0 and 1; the
// shaders must use the same numbers. An input the buffer lacks is disabled, or GL would go on
// reading the previous buffer's array.
void Renderer3DGLES2::bindVertexBuffer(VertexBuffer* vertices) {
  float scaleBias[4] = {1, 0, 0, 0};
  if (VertexArray* positions = vertices->getPositionsRaw(scaleBias)) {
    if (skinning_ && palette_.length > gpuPaletteCapacity_)
      skinPositionsOnCpu(positions, scaleBias[0], scaleBias + 1);
    else
      pointAttribute(0, positions, false, kPositionsCopy);
  }
  if (VertexArray* colours = vertices->getColors())
    pointAttribute(2, colours, true, kColoursCopy);
  else
    device2_->disableVertexAttribArray(2);
  for (int32_t u = (unitCount_ < kDrawnUnits ? unitCount_ : kDrawnUnits) - 1; u >= 0; --u) {
    const GLuint attribute = static_cast<GLuint>(5 + u);
    if (VertexArray* coords = vertices->getTexCoordsRaw(u, nullptr))
      pointAttribute(attribute, coords, false, u == 0 ? kCoordsCopy0 : kCoordsCopy1);
    else
      device2_->disableVertexAttribArray(attribute);
  }
}

void Renderer3DGLES2::pointAttribute(GLuint attribute, VertexArray* array, bool colours, CopySlot slot) {
  const auto& gl = host::gl::api();
  const int32_t components = array->getComponentCount();
  if (array->getComponentType() == VertexArray::HALF) {
    // Half floats decode this system's own way, which GL's half type does not share.
    const float* copy = floatCopy(array, components, colours, slot);
    if (!copy) {
      device2_->disableVertexAttribArray(attribute);
      return;
    }
    // The copy is tightly packed, hence stride 0. GL keeps the pointer until the draw, so each
    // input converts into its own slot and does not overwrite another's data.
    device2_->enableVertexAttribArray(attribute);
    gl.glVertexAttribPointer(attribute, components, GL_FLOAT, GL_FALSE, 0, copy);
    return;
  }
  const GLenum type = vertexTypeFor(array->getComponentType(), colours);
  // Colours of integers are fractions of their range; coordinates flag fixed point, which GL
  // does not scale itself; positions are taken as they are.
  const GLboolean normalized = colours ? type != GL_FLOAT : attribute != 0 && type == GL_FIXED;
  device2_->enableVertexAttribArray(attribute);
  gl.glVertexAttribPointer(attribute, components, type, normalized, array->getStride(),
                           array->getDataPointer());
}

void Renderer3DGLES2::pointPositions(int32_t components, const float* data) {
  device2_->enableVertexAttribArray(0);
  host::gl::api().glVertexAttribPointer(0, components, GL_FLOAT, GL_FALSE, 0, data);
}

void Renderer3DGLES2::texParameter(GLenum target, GLenum pname, GLint value) {
  host::gl::api().glTexParameteri(target, pname, value);
}

void Renderer3DGLES2::bindTexture(int32_t unit, Texture2D* texture) {
  // The transform is kept on the CPU side, since ES 2.0 has no texture matrix;
  // applyTextureMatrices combines it with the buffer's scale and bias. It is stored before the
  // image test, so a texture without an image still supplies it.
  texture->getCompositeTransform(&textureTransforms_[unit]);
  Image2D* image = texture->getImage();
  if (!image) return;
  GLint magFilter = GL_NEAREST, minFilter = GL_NEAREST;
  filtersFor(texture->getImageFilter(), texture->getLevelFilter(), magFilter, minFilter);
  uploadTexture(image, GL_TEXTURE_2D, magFilter, minFilter, wrapFor(texture->getWrappingS()),
                wrapFor(texture->getWrappingT()));
}

void Renderer3DGLES2::applyTextureMatrices(VertexBuffer* vertices) {
  for (int32_t u = (unitCount_ < kDrawnUnits ? unitCount_ : kDrawnUnits) - 1; u >= 0; --u) {
    float scaleBias[4] = {1, 0, 0, 0};
    if (!vertices->getTexCoordsRaw(u, scaleBias)) continue;
    TransformStack& stack = *textureStacks_[size_t(u)];
    // Pushed even when the program has no use for the matrix, because popTextureMatrices looks
    // just at the buffer's coordinates when it pops.
    stack.push();
    stack.top()->set(&textureTransforms_[u]);
    stack.translate(scaleBias[1], scaleBias[2], scaleBias[3]);
    stack.scale(scaleBias[0], scaleBias[0], scaleBias[0]);
    const GLint location = program_->textureTransform(u);
    if (location != -1 && shadermask::texCoordCode(program_->mask, u) != 0) {
      float columns[16];
      transposeMatrix(stack.top()->getMatrix(), columns);
      device2_->uniformMatrix4fv(location, 1, GL_FALSE, columns);
    }
  }
}

void Renderer3DGLES2::popTextureMatrices(VertexBuffer* vertices) {
  for (int32_t u = (unitCount_ < kDrawnUnits ? unitCount_ : kDrawnUnits) - 1; u >= 0; --u)
    if (vertices->getTexCoordsRaw(u, nullptr)) textureStacks_[size_t(u)]->pop();
}

void Renderer3DGLES2::applyUniformColour(VertexBuffer* vertices, float alpha) {
  if (program_->uniformColour == -1) return;
  const uint32_t argb = static_cast<uint32_t>(vertices->getDefaultColor());
  // The mesh's alpha factor scales the default colour's own alpha: 128 with a factor of 0.5 gives
  // 128 / 255 * 0.5, about 0.25. Red, green and blue are not multiplied by it.
  const float colour[4] = {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                           float(argb & 255) / 255.0f, float(argb >> 24) / 255.0f * alpha};
  if (program_->storeUniform(program_->uniformColour, 4, colour))
    device2_->uniform4f(program_->uniformColour, colour[0], colour[1], colour[2], colour[3]);
}

}  // namespace midp
