/*
 * Draws M3G meshes with the fixed-function calls of OpenGL ES 1.1, turning a vertex buffer and an
 * appearance into GL state before the draw call. A pass starts with bindTarget, which forgets the
 * cached objects; setCamera then loads the projection and puts the view at the bottom of
 * modelView_, where pushTransform and popTransform nest the model matrices. render and
 * renderSkinned both end in draw, which compares its objects with those of the last draw and
 * reapplies what differs. Arrays in layouts ES 1.1 refuses are read from copies the renderer owns.
 * GL has a single current matrix mode, so it is selected before a matrix is loaded.
 */
#include "render/Renderer3DGLES1.h"

#include <cstring>

#include "host/foundation/Log.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "render/GLES.h"
#include "render/ImageIPhone.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

namespace {

// Thresholds below one step of an 8-bit alpha count as no alpha test: 0.003 draws untested, 0.5 is
// compared with GL_GEQUAL.
constexpr float kEs1MinAlphaThreshold = 0.003921569f;  // 1/255
// The unit loops run over the smaller of this and unitCount_. In applyAppearance and
// bindVertexBuffer they count down, so unit 0 is the selected one when they end.
constexpr int32_t kEs1Units = 2;
constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool es1WarnedOverflow = false;

// The default serves replacement and also any value outside the list, so an unexpected mode still
// gives GL a valid environment.
GLint es1EnvMode(int32_t function) {
  switch (function) {
    case Texture2D::FUNC_ADD:
      return GL_ADD;
    case Texture2D::FUNC_BLEND:
      return GL_BLEND;
    case Texture2D::FUNC_DECAL:
      return GL_DECAL;
    case Texture2D::FUNC_MODULATE:
      return GL_MODULATE;
    default:
      return GL_REPLACE;
  }
}

// A byte as 16.16 fixed point, byte × 65536 / 255 with the fraction dropped.
GLfixed byteToFixed(uint32_t byte) { return static_cast<GLfixed>((byte & 255u) * 65536u / 255u); }

}  // namespace

Renderer3DGLES1::Renderer3DGLES1(int32_t unitCount, GLES1* device)
    : Renderer3DGL(unitCount, device), device1_(device) {}

Renderer3DGLES1::~Renderer3DGLES1() = default;

// Replaces the matrix chosen by the last matrixMode call, so the caller has to select the mode
// first; the same holds for loadIdentity.
void Renderer3DGLES1::loadMatrix(const float* rowMajor) {
  float columns[16];
  transposeMatrix(rowMajor, columns);
  if (ScreenAdapter* adapter = ScreenAdapter::getInstance())
    adapter->loadMatrix(columns);
  else
    host::gl::api().glLoadMatrixf(columns);
}

void Renderer3DGLES1::loadIdentity() {
  if (ScreenAdapter* adapter = ScreenAdapter::getInstance())
    adapter->loadIdentity();
  else
    host::gl::api().glLoadIdentity();
}

// The projection goes to GL at once, while the view stays in slot 0 of modelView_ beneath the
// model matrices. load makes slot 0 the top again, which drops transforms pushed earlier, so this
// call has to come before the pushes of a scene.
void Renderer3DGLES1::setCamera(const Transform* projection, const Transform* view) {
  device1_->matrixMode(GL_PROJECTION);
  Transform p;
  if (projection) p.set(projection);
  loadMatrix(p.getMatrix());
  modelView_.load(view);
}

// Each call needs its popTransform even when the push is refused: the stack counts refusals, and
// until they are popped draw leaves its meshes out. The warning flag is shared by the whole
// process, so the message is logged once.
void Renderer3DGLES1::pushTransform(const Transform* t) {
  if (!modelView_.push()) {
    if (!es1WarnedOverflow)
      ZLOG_WARN("render: transforms nested past %d; the nested draws are skipped", modelView_.capacity());
    es1WarnedOverflow = true;
    // After a refusal the top still belongs to the enclosing level, and multiplying would corrupt
    // it for the draws that follow the pop.
    return;
  }
  if (t) modelView_.multiply(t);
}

void Renderer3DGLES1::popTransform() { modelView_.pop(); }

void Renderer3DGLES1::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // M3G measures y from the top edge, GL from the bottom. With a target 480 high, y = 20 and
  // height = 100 give 480 - 120 = 360. The height comes from bindTarget, which must have run.
  device_->viewport(x, targetHeight_ - (height + y), width, height);
}

void Renderer3DGLES1::clear(Background* background) {
  const auto& gl = host::gl::api();
  if (!background) {
    // Opaque black: 0x10000 is 1.0 in 16.16 fixed point.
    gl.glClearColorx(0, 0, 0, 0x10000);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  GLbitfield bits = 0;
  if (background->isColorClearEnabled()) {
    const uint32_t argb = static_cast<uint32_t>(background->getColor());
    // byteToFixed masks the low byte itself, so shifting is enough here. 255 becomes exactly
    // 65536, or 1.0, and 128 becomes 32896.
    gl.glClearColorx(byteToFixed(argb >> 16), byteToFixed(argb >> 8), byteToFixed(argb),
                     byteToFixed(argb >> 24));
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (background->isDepthClearEnabled()) bits |= GL_DEPTH_BUFFER_BIT;
  if (bits) gl.glClear(bits);
}

// Forgetting the cached objects makes the first draw of the pass send its appearance and arrays
// again, whatever state GL was left in. fogValues_ is not reset here, because it records values
// that stay in GL between passes.
void Renderer3DGLES1::bindTarget(int32_t width, int32_t height) {
  targetWidth_ = width;
  targetHeight_ = height;
  forgetDrawState();
  device_->enable(GL_DEPTH_TEST);
  device_->depthMask(GL_TRUE);
  device_->disable(GL_LIGHTING);
  device_->disable(GL_FOG);
  device_->disableClientState(GL_NORMAL_ARRAY);
  device_->disableClientState(GL_COLOR_ARRAY);
  device_->enableClientState(GL_VERTEX_ARRAY);
  device1_->matrixMode(GL_PROJECTION);
  loadIdentity();
  modelView_.load(nullptr);
  FlushTextureDeletes();
}

void Renderer3DGLES1::render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance,
                             float alpha) {
  // draw and bindVertexBuffer test this flag before the palette, so a palette stored by an earlier
  // skinned draw is ignored.
  skinning_ = false;
  draw(vertices, indices, appearance, alpha, false);
}

void Renderer3DGLES1::renderSkinned(VertexBuffer* vertices, VertexArray* boneIndices,
                                    VertexArray* boneWeights, const array<Transform*>& boneMatrices,
                                    IndexBuffer* indices, Appearance* appearance, float alpha) {
  skinning_ = true;
  // The skin is stored before draw because draw reads palette_. A change forces the positions to
  // be skinned again even if the vertex buffer is the one drawn last.
  const bool changed = storeSkin(boneIndices, boneWeights, boneMatrices);
  draw(vertices, indices, appearance, alpha, changed);
}

void Renderer3DGLES1::draw(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha,
                           bool skinChanged) {
  // The three tests come before any GL call or cache update, so a draw that is left out keeps the
  // caches in step with GL.
  if (!vertices || !appearance || !drawablePositions(vertices)) return;
  if (modelView_.overflowed()) return;
  if (!skinnableDraw(vertices)) return;
  // With the header's capacity of 0, a palette of one matrix gives 1 > 0 and is skinned on the
  // CPU; an empty palette gives 0 > 0, and the raw positions are drawn.
  const bool cpuSkinned = skinning_ && palette_.length > gpuPaletteCapacity_;
  if (appearance != lastAppearance_) {
    applyAppearance(appearance);
    lastAppearance_ = appearance;
  }
  // The buffer's identity alone is not enough: the same buffer may have its raw or its skinned
  // positions bound, and the bones may have moved since.
  if (vertices != lastVertexBuffer_ || skinChanged || cpuSkinned != lastBoundSkinned_) {
    bindVertexBuffer(vertices);
    lastVertexBuffer_ = vertices;
    lastBoundSkinned_ = cpuSkinned;
  }
  pushTextureMatrices(vertices);

  const uint32_t argb = static_cast<uint32_t>(vertices->getDefaultColor());
  // The colour for buffers without a colour array. It is sent for each draw because ES 1.1 leaves
  // the current colour undefined after drawing with a colour array. A default alpha of 128 with
  // alpha 0.5 gives 0.5 / 255 * 128, about 0.25.
  host::gl::api().glColor4f(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                            float(argb & 255) / 255.0f, alpha / 255.0f * float(argb >> 24));

  // The positions' scale and bias, unless CPU skinning applied them.
  Transform model(*modelView_.top());
  // Post-multiplying the translation before the scale makes the scale act first on a vertex: raw
  // 100 with scale 0.5 and bias 10 becomes 60. Repeating this for skinned positions would apply it
  // twice.
  if (!cpuSkinned) {
    float scaleBias[4] = {1, 0, 0, 0};
    vertices->getPositionsRaw(scaleBias);
    model.postTranslate(scaleBias[1], scaleBias[2], scaleBias[3]);
    model.postScale(scaleBias[0], scaleBias[0], scaleBias[0]);
  }
  device1_->matrixMode(GL_MODELVIEW);
  loadMatrix(model.getMatrix());

  drawIndexBuffer(indices);
  popTextureMatrices(vertices);
}

void Renderer3DGLES1::applyAppearance(Appearance* appearance) {
  applyCompositingAndPolygonModes(appearance);
  Fog* fog = appearance->getFog();
  if (!fog) {
    device_->disable(GL_FOG);
  } else {
    // This compares the object, not its contents; within a pass the same Fog needs no more than
    // the enable below.
    if (fog != lastFog_) {
      // Fog values are sent only when they differ from those in force: fog parameters are
      // set by nobody else and stay from pass to pass.
      const auto& gl = host::gl::api();
      const GLfixed mode = fog->getMode() == Fog::LINEAR ? GL_LINEAR : GL_EXP;
      // The mode needs no valid test, since its initial -1 equals neither GL constant. The
      // assignments inside these calls record what is being sent.
      if (fogValues_.mode != mode) gl.glFogx(GL_FOG_MODE, fogValues_.mode = mode);
      const uint32_t rgb = static_cast<uint32_t>(fog->getColor());
      const std::array<GLfloat, 4> colour = {float((rgb >> 16) & 255) / 255.0f,
                                             float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
                                             float(rgb >> 24) / 255.0f};
      if (!fogValues_.valid || fogValues_.colour != colour)
        gl.glFogfv(GL_FOG_COLOR, (fogValues_.colour = colour).data());
      if (!fogValues_.valid || fogValues_.start != fog->getNearDistance())
        gl.glFogf(GL_FOG_START, fogValues_.start = fog->getNearDistance());
      if (!fogValues_.valid || fogValues_.end != fog->getFarDistance())
        gl.glFogf(GL_FOG_END, fogValues_.end = fog->getFarDistance());
      if (!fogValues_.valid || fogValues_.density != fog->getDensity())
        gl.glFogf(GL_FOG_DENSITY, fogValues_.density = fog->getDensity());
      fogValues_.valid = true;
      lastFog_ = fog;
    }
    device_->enable(GL_FOG);
  }
  for (int32_t u = (unitCount_ < kEs1Units ? unitCount_ : kEs1Units) - 1; u >= 0; --u) {
    device_->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    Texture2D* texture = appearance->getTexture(u);
    if (!texture) {
      device_->disable(GL_TEXTURE_2D);
      continue;
    }
    // Binding and enabling are separate because an appearance without a texture here disables the
    // unit but leaves lastTexture_ and the binding alone. Returning to that texture then takes
    // just the enable.
    if (texture != lastTexture_[u]) {
      bindTexture(u, texture);
      lastTexture_[u] = texture;
    }
    device_->enable(GL_TEXTURE_2D);
  }
}

void Renderer3DGLES1::applyAlphaTest(CompositingMode* cm) {
  const float threshold = cm ? cm->getAlphaThreshold() : 0.0f;
  if (threshold >= kEs1MinAlphaThreshold) {
    device1_->alphaFunc(GL_GEQUAL, threshold);
    device_->enable(GL_ALPHA_TEST);
  } else {
    device_->disable(GL_ALPHA_TEST);
  }
}

void Renderer3DGLES1::applyShading(int32_t shading) {
  device1_->shadeModel(shading == PolygonMode::SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
}

// GL stores these pointers and reads the memory at the draw call, so the arrays and copies have to
// stay alive and unmoved until then. That is why each input converts into a slot of its own.
void Renderer3DGLES1::bindVertexBuffer(VertexBuffer* vertices) {
  const auto& gl = host::gl::api();
  float scaleBias[4] = {1, 0, 0, 0};
  if (VertexArray* positions = vertices->getPositionsRaw(scaleBias)) {
    if (skinning_ && palette_.length > gpuPaletteCapacity_)
      skinPositionsOnCpu(positions, scaleBias[0], scaleBias + 1);
    else if (takenAsItIs(positions))
      gl.glVertexPointer(positions->getComponentCount(), vertexTypeFor(positions->getComponentType(), false),
                         positions->getStride(), positions->getDataPointer());
    else if (const float* copy = floatCopy(positions, positionCopyComponents(positions), false, kPositionsCopy))
      gl.glVertexPointer(positionCopyComponents(positions), GL_FLOAT, 0, copy);
  }
  bindColours(vertices->getColors());
  for (int32_t u = (unitCount_ < kEs1Units ? unitCount_ : kEs1Units) - 1; u >= 0; --u) {
    device_->clientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    VertexArray* coords = vertices->getTexCoordsRaw(u, nullptr);
    const int32_t count = coords ? coords->getComponentCount() : 0;
    const float* copy = nullptr;
    if (coords && takenAsItIs(coords)) {
      device_->enableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.glTexCoordPointer(count, vertexTypeFor(coords->getComponentType(), false), coords->getStride(),
                           coords->getDataPointer());
    } else if (coords && (copy = floatCopy(coords, count < 2 ? 2 : count, false,
                                           u == 0 ? kCoordsCopy0 : kCoordsCopy1))) {
      // A single coordinate is sent as two, s and 0, because glTexCoordPointer takes no fewer than
      // two components.
      device_->enableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.glTexCoordPointer(count < 2 ? 2 : count, GL_FLOAT, 0, copy);
    } else {
      device_->disableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
}

int32_t Renderer3DGLES1::positionCopyComponents(VertexArray* positions) {
  // A copy keeps every component (halves may carry z); single components gain a zero y.
  const int32_t count = positions->getComponentCount();
  return count < 2 ? 2 : count;
}

bool Renderer3DGLES1::takenAsItIs(VertexArray* array) {
  // Vertex and coordinate pointers take two to four components of every type but halves.
  return array->getComponentCount() >= 2 && array->getComponentType() != VertexArray::HALF;
}

// Tries the layouts in turn. Four bytes are read in place, three bytes are widened, and three
// fixed-point values fail both tests, since widenColours returns null for them, and end in the
// float copy.
void Renderer3DGLES1::bindColours(VertexArray* colours) {
  const auto& gl = host::gl::api();
  const int32_t type = colours ? colours->getComponentType() : 0;
  const int32_t count = colours ? colours->getComponentCount() : 0;
  if (!colours) {
    device_->disableClientState(GL_COLOR_ARRAY);
  } else if (count == 4 &&
             (type == VertexArray::BYTE || type == VertexArray::FIXED || type == VertexArray::FLOAT)) {
    device_->enableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, vertexTypeFor(type, true), colours->getStride(), colours->getDataPointer());
  } else if (const void* rgba = count == 3 ? widenColours(colours) : nullptr) {
    // RGB arrays of bytes and floats are widened (alpha opaque) into the renderer's own copy.
    device_->enableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, type == VertexArray::FLOAT ? GL_FLOAT : GL_UNSIGNED_BYTE, 0, rgba);
  } else if (const float* copy = floatCopy(colours, 4, true, kColoursCopy)) {
    // ES 1.1 takes only four components of bytes, fixed point or floats: the rest are
    // drawn from a float copy rather than leave the previous pointer in force.
    device_->enableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_FLOAT, 0, copy);
  } else {
    device_->disableClientState(GL_COLOR_ARRAY);
  }
}

// Null for other component types sends bindColours on to its float copy. The buffer is reused, and
// resize may move it, so a returned pointer holds until the next call.
const void* Renderer3DGLES1::widenColours(VertexArray* colours) {
  const int32_t n = colours->getVertexCount();
  const auto* src = static_cast<const uint8_t*>(colours->getDataPointer());
  const int32_t stride = colours->getStride();
  if (!src || n <= 0) return nullptr;
  if (colours->getComponentType() == VertexArray::BYTE) {
    widenedColours_.resize(static_cast<size_t>(n) * 4);
    for (int32_t v = 0; v < n; ++v) {
      const uint8_t* in = src + static_cast<int64_t>(v) * stride;
      uint8_t* out = &widenedColours_[static_cast<size_t>(v) * 4];
      out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
    }
    return widenedColours_.data();
  }
  if (colours->getComponentType() == VertexArray::FLOAT) {
    // The vector counts bytes: 16 for each vertex, which is four floats.
    widenedColours_.resize(static_cast<size_t>(n) * 16);
    for (int32_t v = 0; v < n; ++v) {
      float rgba[4] = {0, 0, 0, 1.0f};
      // Copies three floats, 12 bytes, and leaves the preset alpha of 1. Going through memcpy puts
      // no alignment demand on the source.
      std::memcpy(rgba, src + static_cast<int64_t>(v) * stride, 12);
      std::memcpy(&widenedColours_[static_cast<size_t>(v) * 16], rgba, 16);
    }
    return widenedColours_.data();
  }
  return nullptr;
}

void Renderer3DGLES1::pointPositions(int32_t components, const float* data) {
  host::gl::api().glVertexPointer(components, GL_FLOAT, 0, data);
}

void Renderer3DGLES1::texParameter(GLenum target, GLenum pname, GLint value) {
  // Filter and wrap values are enumerants, which GL expects unscaled even in the fixed-point call,
  // hence a cast and no shift by 16.
  host::gl::api().glTexParameterx(target, pname, static_cast<GLfixed>(value));
}

// Works on the active texture unit, which applyAppearance selects beforehand. The matrix loaded
// here stays as the unit's base until another texture is bound; the draws push their own changes
// on top of it.
void Renderer3DGLES1::bindTexture(int32_t unit, Texture2D* texture) {
  Transform& transform = textureTransforms_[unit == 0 ? 0 : 1];
  texture->getCompositeTransform(&transform);
  device1_->matrixMode(GL_TEXTURE);
  bool identity = true;
  for (int i = 0; i < 16; ++i) identity = identity && transform.getMatrix()[i] == kIdentityMatrix[i];
  if (identity)
    loadIdentity();
  else
    loadMatrix(transform.getMatrix());
  Image2D* image = texture->getImage();
  if (!image) return;
  device1_->textureLodBias(-2.0f);
  GLint magFilter = GL_NEAREST, minFilter = GL_NEAREST;
  filtersFor(texture->getImageFilter(), texture->getLevelFilter(), magFilter, minFilter);
  uploadTexture(image, GL_TEXTURE_2D, magFilter, minFilter, wrapFor(texture->getWrappingS()),
                wrapFor(texture->getWrappingT()));
  device1_->texEnvMode(es1EnvMode(texture->getBlending()));
}

// The scale and bias belong to the vertex buffer and the loaded matrix to the texture, so they are
// combined on a pushed copy. Otherwise they would pile up over draws that share a texture.
void Renderer3DGLES1::pushTextureMatrices(VertexBuffer* vertices) {
  const auto& gl = host::gl::api();
  for (int32_t u = (unitCount_ < kEs1Units ? unitCount_ : kEs1Units) - 1; u >= 0; --u) {
    float scaleBias[4] = {1, 0, 0, 0};
    if (!vertices->getTexCoordsRaw(u, scaleBias)) continue;
    device_->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    device1_->matrixMode(GL_TEXTURE);
    gl.glPushMatrix();
    gl.glTranslatef(scaleBias[1], scaleBias[2], scaleBias[3]);
    gl.glScalef(scaleBias[0], scaleBias[0], scaleBias[0]);
  }
}

void Renderer3DGLES1::popTextureMatrices(VertexBuffer* vertices) {
  const auto& gl = host::gl::api();
  for (int32_t u = (unitCount_ < kEs1Units ? unitCount_ : kEs1Units) - 1; u >= 0; --u) {
    // The same test as in the push, so a unit is popped exactly when it was pushed; the buffer's
    // coordinate arrays must not be swapped in between.
    if (!vertices->getTexCoordsRaw(u, nullptr)) continue;
    device_->activeTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    device1_->matrixMode(GL_TEXTURE);
    gl.glPopMatrix();
  }
}

}  // namespace midp
