// The M3G renderers over the recording GL: the shared tables, texture upload, index
// buffers and CPU skinning, what each renderer sends for chosen submeshes, and that a
// second identical frame sends no GL state already in force.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "M3GSceneHarness.h"
#include "ShaderGuard.h"
#include "host/gl/RecordingGL.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/Renderer3DGLES1.h"
#include "render/Renderer3DGLES2.h"
#include "render/ShaderCache.h"

namespace renderer3d_test {

using host::gl::RecordingGL;
using midp::ReferenceCountedPointer;
using namespace midp;

// Whether the log holds exactly this line.
bool logged(const RecordingGL& gl, const std::string& line) {
  // The comparison is on the whole line, so a caller must spell a call just as the recorder logs
  // it: enums in decimal and ", " between arguments, as in "glEnable(3553)". A near match counts
  // as absent.
  for (const auto& call : gl.calls())
    if (call == line) return true;
  return false;
}

// Puts a new object straight into a counting pointer, so no raw owner is left over if a test stops
// early at an ASSERT.
template <class T, class... A>
ReferenceCountedPointer<T> make(A&&... args) {
  return ReferenceCountedPointer<T>(new T(std::forward<A>(args)...));
}

array<int32_t> ints(std::initializer_list<int32_t> values) {
  array<int32_t> a(static_cast<int32_t>(values.size()));
  int32_t i = 0;
  for (int32_t v : values) a[i++] = v;
  return a;
}

// A quad's vertex buffer: short positions, optional unit-0 (and unit-1) coordinates and
// byte colours.
ReferenceCountedPointer<VertexBuffer> quadBuffer(bool coords0, bool colours = false, bool coords1 = false) {
  auto vb = make<VertexBuffer>();
  m3g_scene::setQuadPositions(vb);
  // With zero bias and scale 1 the short coordinates reach the texture unit unchanged, as 0 and 1.
  const float bias[3] = {0, 0, 0};
  const int16_t uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  for (int unit = 0; unit < 2; ++unit) {
    // Each unit has its own flag. A unit passed over here has no coordinate array at all, and the
    // ES 2.0 feature mask depends on that.
    if (!(unit == 0 ? coords0 : coords1)) continue;
    auto tc = make<VertexArray>(4, 2, VertexArray::SHORT);
    tc->setShorts(0, 4, uv);
    vb->setTexCoords(unit, tc, bias, 1.0f);
  }
  if (colours) {
    auto c = make<VertexArray>(4, 4, VertexArray::BYTE);
    // The colours are signed bytes that GL reads unsigned, so -1 is 255: the four corners are
    // opaque red, green, blue and white.
    const int8_t rgba[16] = {-1, 0, 0, -1, 0, -1, 0, -1, 0, 0, -1, -1, -1, -1, -1, -1};
    c->setBytes(0, 4, rgba);
    vb->setColors(c);
  }
  return vb;
}

// One strip over vertices 0 to 3 with no explicit index list. Such a buffer is drawn with a single
// glDrawArrays, so tests can count submeshes drawn by counting that call.
ReferenceCountedPointer<IndexBuffer> stripOf4() {
  auto ib = make<IndexBuffer>();
  ib->setPrimitiveType(IndexBuffer::TRIANGLES);
  ib->setFirstIndex(0);
  ib->setStripLengths(ints({4}));
  return ib;
}

ReferenceCountedPointer<Texture2D> rgbTexture(int32_t side = 2) {
  auto image = make<Image2D>();
  image->allocateLevels(Image2D::RGB, side, side);
  auto texture = make<Texture2D>(image.get());
  return texture;
}

// ---- shared tables and machinery

TEST(Renderer3DCommon, ConstantTables) {
  // One row per pair of image and level filter. Level 208 gives a minification filter without
  // mipmaps. The last row shows the fallback: with image filter 0, both results are GL_NEAREST
  // even though the level value 209 asks for linear mipmapping elsewhere in the table.
  struct Filter {
    int32_t image, level;
    GLint mag, min;
  };
  for (const Filter& f :
       {Filter{210, 210, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        Filter{210, 209, GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR}, Filter{210, 208, GL_NEAREST, GL_NEAREST},
        Filter{209, 210, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
        Filter{209, 209, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}, Filter{209, 208, GL_LINEAR, GL_LINEAR},
        Filter{0, 209, GL_NEAREST, GL_NEAREST}}) {
    // Zero is not a GL filter value, so a result that filtersFor left unset would fail the
    // comparison.
    GLint mag = 0, min = 0;
    filtersFor(f.image, f.level, mag, min);
    EXPECT_EQ(mag, f.mag) << f.image << "/" << f.level;
    EXPECT_EQ(min, f.min) << f.image << "/" << f.level;
  }
  EXPECT_EQ(wrapFor(240), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(wrapFor(241), GL_REPEAT);
  // The rows with on false are modes that need no blending, so their factors are placeholders and
  // are not compared.
  struct Blend {
    int32_t mode;
    bool on;
    GLenum src, dst;
  };
  for (const Blend& b :
       {Blend{64, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, Blend{65, true, GL_SRC_ALPHA, GL_ONE},
        Blend{66, true, GL_DST_COLOR, GL_ZERO}, Blend{67, true, GL_DST_COLOR, GL_SRC_COLOR},
        Blend{69, true, GL_ONE, GL_ONE}, Blend{71, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        Blend{68, false, 0, 0}, Blend{70, false, 0, 0}}) {
    GLenum src = 0, dst = 0;
    // The return value says whether blending is to be enabled. The factors carry meaning only when
    // it is true.
    EXPECT_EQ(blendFactorsFor(b.mode, src, dst), b.on) << b.mode;
    if (b.on) {
      EXPECT_EQ(src, b.src) << b.mode;
      EXPECT_EQ(dst, b.dst) << b.mode;
    }
  }
  // The second argument asks for the unsigned reading that colours need. It changes the result for
  // bytes and shorts, while fixed-point colours remain GL_FIXED.
  EXPECT_EQ(vertexTypeFor(VertexArray::BYTE, false), GLenum(GL_BYTE));
  EXPECT_EQ(vertexTypeFor(VertexArray::BYTE, true), GLenum(GL_UNSIGNED_BYTE));
  EXPECT_EQ(vertexTypeFor(VertexArray::SHORT, false), GLenum(GL_SHORT));
  // Short colours are read as shorts, never as floats twice their size.
  EXPECT_EQ(vertexTypeFor(VertexArray::SHORT, true), GLenum(GL_UNSIGNED_SHORT));
  EXPECT_EQ(vertexTypeFor(VertexArray::FIXED, true), GLenum(GL_FIXED));
  EXPECT_EQ(vertexTypeFor(VertexArray::HALF, false), GLenum(GL_FLOAT));
}

// The capacity counts the bottom entry, so a stack of 4 takes three pushes and depth() runs from 0
// to 3. A refused push is remembered, so code that pushes and pops in pairs stays balanced even
// after going too deep.
TEST(Renderer3DCommon, TransformStackRefusesPushesPastItsCapacity) {
  TransformStack stack(4);
  Transform t;
  t.postTranslate(1, 0, 0);
  stack.load(&t);
  for (int i = 0; i < 3; ++i) {
    // Each accepted push copies the entry below, so the translations add up: 1 from the loaded
    // matrix, then 2, 3 and 4 at the top.
    EXPECT_TRUE(stack.push());
    stack.translate(1, 0, 0);
  }
  EXPECT_EQ(stack.depth(), 3);
  EXPECT_FALSE(stack.push());  // a fifth entry does not exist
  EXPECT_TRUE(stack.overflowed());
  EXPECT_EQ(stack.depth(), 3);
  // Element 3 of the row-major matrix is the x translation.
  EXPECT_FLOAT_EQ(stack.top()->getMatrix()[3], 4.0f);  // the top was not touched
  EXPECT_FALSE(stack.pop());                           // pairs with the refused push
  EXPECT_FALSE(stack.overflowed());
  // Since the previous pop only used up the refused push, all three real entries are still there
  // to be popped.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(stack.pop());
  EXPECT_FALSE(stack.pop());  // never below the bottom
  // The bottom entry has kept the loaded translation of 1, so work on the upper entries did not
  // leak into it.
  EXPECT_FLOAT_EQ(stack.top()->getMatrix()[3], 1.0f);
}

// Calls the skinning routine directly, with three copies of one position and two bones per vertex.
// Each vertex exercises a different rule: unsigned indices, the end of the influence list, and an
// index outside the palette.
TEST(Renderer3DCommon, SkinningReadsBoneIndicesUnsignedAndChecksThePalette) {
  auto positions = make<VertexArray>(3, 3, VertexArray::FLOAT);
  const float p[9] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  positions->setFloats(0, 3, p);
  auto indices = make<VertexArray>(3, 2, VertexArray::BYTE);
  // Vertex 0: bone 200 (stored as the signed byte -56); vertex 1: first weight 0;
  // vertex 2: bone 250, outside the palette, then bone 0.
  const int8_t idx[6] = {-56, 0, 0, 0, -6, 0};
  indices->setBytes(0, 3, idx);
  auto weights = make<VertexArray>(3, 2, VertexArray::FLOAT);
  // Weights in pairs: vertex 0 is all on its first bone, vertex 1 has 0 and then 1, vertex 2 is
  // split evenly.
  const float w[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f};
  weights->setFloats(0, 3, w);
  // The palette holds plain pointers, so this vector must keep the transforms alive until skinning
  // is done.
  std::vector<ReferenceCountedPointer<Transform>> bones;
  // With 201 entries, index 200 is the last valid one. Read as a signed byte it would be -56 and
  // miss the palette.
  array<Transform*> palette(201);
  for (int32_t i = 0; i < 201; ++i) {
    bones.push_back(make<Transform>());
    // Bone i moves a point i units along x, so the x of the result shows which bone was applied.
    bones.back()->postTranslate(float(i), 0, 0);
    palette[i] = bones.back().get();
  }
  const float bias[3] = {10, 0, 0};
  float out[9];
  // The counter is shared by all renderers and keeps growing, so only the difference across this
  // call means anything.
  const int64_t rejectedBefore = Renderer3DGL::rejectedBoneIndices();
  ASSERT_TRUE(Renderer3DGL::skinPositions(positions, 2.0f, bias, indices, weights, palette, out));
  // p = 2 × (1, 2, 3) + (10, 0, 0) = (12, 4, 6)
  EXPECT_FLOAT_EQ(out[0], 212.0f);
  EXPECT_FLOAT_EQ(out[1], 4.0f);
  EXPECT_FLOAT_EQ(out[2], 6.0f);
  // A first weight of 0 ends the vertex's influences. Its second weight of 1 on bone 0 is not
  // used, or the result would be (12, 4, 6).
  for (int c = 3; c < 6; ++c) EXPECT_FLOAT_EQ(out[c], 0.0f);  // first weight 0: the origin
  // The rejected bone adds nothing and the remaining weight is not scaled up: 0.5 × (12, 4, 6) =
  // (6, 2, 3).
  EXPECT_FLOAT_EQ(out[6], 6.0f);                              // only bone 0's half
  EXPECT_FLOAT_EQ(out[7], 2.0f);
  // Of the six stored indices only the 250 is counted as rejected.
  EXPECT_EQ(Renderer3DGL::rejectedBoneIndices() - rejectedBefore, 1);
}

// A renderer of each version over a recorder, with the device the renderer draws through.
struct RecordingRenderer {
  // The recorder comes up first because creating the device and renderer already needs GL. By the
  // end the renderer has a target and a camera, and the log is empty, so a test sees just the
  // calls it causes itself.
  explicit RecordingRenderer(int version, std::string extensions = RecordingGL::kDefaultExtensions)
      : gl(version, std::move(extensions)) {
    // This cache is static. A viewport left in it by an earlier test could make a new one look
    // already set and keep glViewport out of the log.
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    if (version == 1) {
      device.reset(GLES1Device::create());
      renderer = new Renderer3DGLES1(2, static_cast<GLES1Device*>(device.get()));
    } else {
      // Fixed uniform locations make the log readable: in the ES 2.0 tests "glUniform1f(3, ...)"
      // is the alpha threshold, location 2 the constant colour and location 6 the fog range.
      gl.setLocation("g_WorldViewProjection", 1);
      gl.setLocation("g_UniformColour", 2);
      gl.setLocation("g_AlphaThreshhold", 3);
      gl.setLocation("g_Texture0", 4);
      gl.setLocation("g_TextureTransform0", 5);
      gl.setLocation("g_Fog", 6);
      gl.setLocation("g_FogColour", 7);
      device.reset(GLES2Device::create());
      renderer = new Renderer3DGLES2(4, static_cast<GLES2Device*>(device.get()));
    }
    midp::registerTextureDeleteDevice(device.get());
    // The height of 96 matters to the viewport test, where y is flipped against it.
    renderer->bindTarget(64, 96);
    Transform identity;
    renderer->setCamera(&identity, &identity);
    // Drops the calls made during setup.
    gl.clear();
  }
  // The order matters. The renderer goes first, then queued texture names are deleted while a
  // device is still registered, and only then is the device unregistered, since it is destroyed
  // with the members right after this body.
  ~RecordingRenderer() {
    renderer = nullptr;
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
  }
  // Draws one submesh under its own default transform. The push and pop keep the stack depth
  // unchanged, so a test can call this repeatedly.
  void draw(VertexBuffer* vb, IndexBuffer* ib, Appearance* app, float alpha = 1.0f) {
    Transform t;
    renderer->pushTransform(&t);
    renderer->render(vb, ib, app, alpha);
    renderer->popTransform();
  }

  // Members are destroyed in reverse order, so the recorder outlives the device and the renderer
  // and can still take calls they make while going away.
  RecordingGL gl;
  std::unique_ptr<GLES> device;
  ReferenceCountedPointer<Renderer3DGL> renderer;
};

// Covers the upload path with one renderer: levels over the size limit, compressed data, one-byte
// formats, and a repeated bind with other parameters. The extension string names PVRTC so that
// compressed data is sent as it is.
TEST(Renderer3DCommon, TextureUploadLevelsAndParameters) {
  RecordingRenderer r(2, std::string(RecordingGL::kDefaultExtensions) + " GL_IMG_texture_compression_pvrtc");
  // 2048 x 2048 with a full chain: levels above 1024 are left out, GL levels count from 0.
  auto big = make<Image2D>();
  big->allocateLevels(Image2D::RGB565, 2048, 2048);
  r.renderer->uploadTexture(big, GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
  const auto uploads = r.gl.callsTo("glTexImage2D");
  // 2048 down to 1 makes 12 levels. Without the 2048 level, 11 remain, and 1024 x 1024 becomes GL
  // level 0.
  ASSERT_EQ(uploads.size(), 11u);
  // The recorder logs a pointer as a fixed word, so address 1 here matches whatever pixel pointer
  // was really passed.
  EXPECT_EQ(uploads.front(), RecordingGL::format("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 1024, 1024, 0,
                                                 GL_RGB, GL_UNSIGNED_SHORT_5_6_5, (const void*)1));
  EXPECT_EQ(uploads.back(), RecordingGL::format("glTexImage2D", GL_TEXTURE_2D, 10, GL_RGB, 1, 1, 0, GL_RGB,
                                                GL_UNSIGNED_SHORT_5_6_5, (const void*)1));
  EXPECT_NE(big->getLevelData(0), nullptr);  // a mutable image keeps its pixels

  // PVRTC 4 bpp with only its base level: 9 levels, sizes quartered down to 32 bytes.
  r.gl.clear();
  auto pvrtc = make<Image2D>();
  // The flag is combined with the format, so the image holds its base level alone, yet GL must
  // still receive a complete chain.
  pvrtc->allocateLevels(Image2D::PVRTC_RGBA_4 | Image2D::NO_MIPMAPS, 256, 256);
  r.renderer->uploadTexture(pvrtc, GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
  const auto compressed = r.gl.callsTo("glCompressedTexImage2D");
  ASSERT_EQ(compressed.size(), 9u);
  // At 4 bits per pixel 256 × 256 takes 32768 bytes. Each level is a quarter of the one before,
  // through 8192, 2048, 512 and 128, until 8 x 8 reaches 32. The levels below that keep 32, the
  // smallest PVRTC size.
  EXPECT_EQ(compressed[0], RecordingGL::format("glCompressedTexImage2D", GL_TEXTURE_2D, 0, 0x8C02, 256, 256,
                                               0, 32768, (const void*)1));
  EXPECT_EQ(compressed[8], RecordingGL::format("glCompressedTexImage2D", GL_TEXTURE_2D, 8, 0x8C02, 1, 1, 0,
                                               32, (const void*)1));

  // One-byte formats go up as what they are.
  r.gl.clear();
  auto alpha = make<Image2D>();
  alpha->allocateLevels(Image2D::ALPHA, 4, 4);
  const uint8_t alphaPixels[16] = {};
  alpha->setPixels(alphaPixels);
  r.renderer->uploadTexture(alpha, GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
  EXPECT_EQ(r.gl.callsTo("glTexImage2D").front(),
            RecordingGL::format("glTexImage2D", GL_TEXTURE_2D, 0, GL_ALPHA, 4, 4, 0, GL_ALPHA,
                                GL_UNSIGNED_BYTE, (const void*)1));
  // 3317 is GL_UNPACK_ALIGNMENT. With the default of 4, GL would expect padded rows for the 2- and
  // 1-pixel-wide levels of a one-byte format. One call serves the whole chain.
  EXPECT_EQ(r.gl.callsTo("glPixelStorei"), std::vector<std::string>{"glPixelStorei(3317, 1)"});
  EXPECT_EQ(alpha->getLevelData(0), nullptr);  // an immutable image's pixels go after the upload

  // Binding again sets exactly the parameters that changed.
  r.gl.clear();
  // The magnification filter and the T wrap differ from the first bind, while the minification
  // filter and the S wrap do not. The pixels are gone by now, so this must work from the existing
  // GL texture.
  r.renderer->uploadTexture(alpha, GL_TEXTURE_2D, GL_LINEAR, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(r.gl.callsTo("glTexParameteri"),
            (std::vector<std::string>{
                RecordingGL::format("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                RecordingGL::format("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)}));
  EXPECT_EQ(r.gl.count("glTexImage2D"), 0);
}

TEST(Renderer3DCommon, CompressedUploadDecodesWithoutTheExtension) {
  RecordingRenderer r(2);  // no PVRTC in the extension string
  auto pvrtc = make<Image2D>();
  pvrtc->allocateLevels(Image2D::PVRTC_RGBA_4, 8, 8);
  r.renderer->uploadTexture(pvrtc, GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
  // Without the extension GL would reject the compressed format, so the renderer decodes the
  // blocks itself and uploads plain RGBA bytes.
  EXPECT_EQ(r.gl.count("glCompressedTexImage2D"), 0);
  EXPECT_EQ(r.gl.callsTo("glTexImage2D").front(),
            RecordingGL::format("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                (const void*)1));
}

// Shows the three ways an index buffer is drawn: strips over consecutive vertices, an explicit
// triangle list, and strips that pick from an index list.
TEST(Renderer3DCommon, IndexBufferDrawing) {
  RecordingRenderer r(2);
  auto strips = make<IndexBuffer>();
  strips->setPrimitiveType(IndexBuffer::TRIANGLES);
  strips->setFirstIndex(10);
  strips->setStripLengths(ints({4, 3}));
  r.renderer->drawIndexBuffer(strips);
  // Each strip starts where the one before ended: the first covers vertices 10 to 13, so the
  // second starts at 10 + 4 = 14.
  EXPECT_EQ(r.gl.callsTo("glDrawArrays"),
            (std::vector<std::string>{RecordingGL::format("glDrawArrays", GL_TRIANGLE_STRIP, 10, 4),
                                      RecordingGL::format("glDrawArrays", GL_TRIANGLE_STRIP, 14, 3)}));
  r.gl.clear();
  auto list =
      make<IndexBuffer>(IndexBuffer::TRIANGLES, 5, ints({0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3, 0, 1, 2}));
  r.renderer->drawIndexBuffer(list);
  // Five triangles need 15 indices and go out as one GL_TRIANGLES call, not as strips.
  EXPECT_EQ(r.gl.callsTo("glDrawElements"),
            std::vector<std::string>{
                RecordingGL::format("glDrawElements", GL_TRIANGLES, 15, GL_UNSIGNED_SHORT, (const void*)1)});
  // Strips running past the index list stop at its end.
  r.gl.clear();
  auto shortStrips = make<IndexBuffer>();
  shortStrips->setPrimitiveType(IndexBuffer::TRIANGLES);
  shortStrips->setIndices(ints({0, 1, 2, 3, 4}));
  shortStrips->setStripLengths(ints({4, 4}));
  r.renderer->drawIndexBuffer(shortStrips);
  // The first strip uses indices 0 to 3. Only one index is left for the second, too few for a
  // triangle, so it causes no call.
  EXPECT_EQ(r.gl.count("glDrawElements"), 1);
}

// While a push is refused, the top of the stack belongs to an outer node, and drawing with it
// would put the mesh in the wrong place. Both renderers therefore draw nothing until the matching
// pop.
TEST(Renderer3DCommon, DrawsNestedPastTheStackAreSkipped) {
  for (int version : {1, 2}) {
    RecordingRenderer r(version);
    auto vb = quadBuffer(false);
    auto ib = stripOf4();
    auto app = make<Appearance>();
    Transform t;
    for (int i = 0; i < 4; ++i) r.renderer->pushTransform(&t);  // the fourth has no room
    r.renderer->render(vb, ib, app, 1.0f);
    EXPECT_EQ(r.gl.count("glDrawArrays"), 0) << "ES " << version;
    // Takes back the refused push only. The three accepted ones remain, and drawing works again.
    r.renderer->popTransform();
    r.renderer->render(vb, ib, app, 1.0f);
    EXPECT_EQ(r.gl.count("glDrawArrays"), 1) << "ES " << version;
    for (int i = 0; i < 3; ++i) r.renderer->popTransform();
  }
}

TEST(Renderer3DCommon, DevicesSkipBindsOfTheBoundTextureUntilItIsDeleted) {
  for (int version : {1, 2}) {
    RecordingGL gl(version);
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    // The casts give both branches one type. Pointers to two sibling classes have no common type
    // in a conditional expression.
    std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                              : static_cast<GLES*>(GLES2Device::create()));
    device->activeTexture(GL_TEXTURE0);
    device->bindTexture(GL_TEXTURE_2D, 5);
    device->bindTexture(GL_TEXTURE_2D, 5);
    device->activeTexture(GL_TEXTURE1);
    device->bindTexture(GL_TEXTURE_2D, 5);  // another unit: its own binding
    const GLuint name = 5;
    // GL drops a deleted name from its bindings, and the same number may later be handed out for a
    // new texture. The device must therefore forget the name as well.
    device->deleteTextures(1, &name);
    device->bindTexture(GL_TEXTURE_2D, 5);  // the name may have come back: bound again
    // The three binds are the first on unit 0, the one on unit 1, and the one after the deletion.
    // The repeat on unit 0 is filtered out.
    EXPECT_EQ(gl.count("glBindTexture"), 3) << "ES " << version;
  }
}

// ---- ES 2.0

TEST(Renderer3DGLES2, ViewportAlphaThresholdAndConstantColour) {
  RecordingRenderer r(2);
  // The caller's y counts down from the top and GL's counts up from the bottom: 96 - 10 - 50 = 36.
  r.renderer->setViewport(0, 10, 100, 50);
  EXPECT_EQ(r.gl.callsTo("glViewport"), std::vector<std::string>{"glViewport(0, 36, 100, 50)"});

  auto vb = quadBuffer(false);
  // The colour is ARGB, so this is white with alpha 128. Having no colour array, the quad takes
  // its colour from here.
  vb->setDefaultColor(static_cast<int32_t>(0x80FFFFFFu));
  auto ib = stripOf4();
  auto cm = make<CompositingMode>();
  cm->setAlphaThreshold(0.5f);
  auto app = make<Appearance>();
  app->setCompositingMode(cm);
  // 0x2000 is the bit that the alpha threshold adds, as the second mask check below shows by
  // losing it.
  EXPECT_EQ(Renderer3DGLES2::computeFeatureMask(vb, app), 0x3000u);
  r.draw(vb, ib, app, 0.5f);
  EXPECT_EQ(r.gl.callsTo("glUniform1f"), std::vector<std::string>{"glUniform1f(3, 0.5)"});
  // The draw's alpha scales the colour's alpha, 128 / 255 × 0.5, or about 0.25. The threshold is
  // sent unscaled.
  EXPECT_EQ(r.gl.callsTo("glUniform4f"), std::vector<std::string>{RecordingGL::format(
                                             "glUniform4f", 2, 1.0f, 1.0f, 1.0f, 128 / 255.0f * 0.5f)});
  // This lies below 1/255, about 0.0039, the smallest step of an 8-bit alpha, and the mask then
  // goes without the alpha test.
  cm->setAlphaThreshold(0.003f);
  EXPECT_EQ(Renderer3DGLES2::computeFeatureMask(vb, app), 0x1000u);
}

TEST(Renderer3DGLES2, SecondDrawOfTheSameSubmeshSendsOnlyMatricesColourAndDraw) {
  RecordingRenderer r(2);
  auto vb = quadBuffer(true);
  auto ib = stripOf4();
  auto app = make<Appearance>();
  app->setTexture(0, rgbTexture());
  // The first draw builds the program, uploads the texture and sets all state. Its calls are
  // dropped so that only the repeat is judged.
  r.draw(vb, ib, app);
  r.gl.clear();
  r.draw(vb, ib, app);
  // The constant colour is covered too: glUniform4f must not appear, because the program still
  // holds the value.
  for (const char* call :
       {"glVertexAttribPointer", "glEnableVertexAttribArray", "glBindTexture", "glEnable", "glDisable",
        "glBlendFunc", "glUseProgram", "glUniform1i", "glUniform4f", "glTexImage2D"})
    EXPECT_EQ(r.gl.count(call), 0) << call;
  EXPECT_EQ(r.gl.count("glUniformMatrix4fv"), 2);  // texture matrix and world-view-projection
  EXPECT_EQ(r.gl.count("glDrawArrays"), 1);
}

// Uniform values belong to a program in GL. A record of sent values kept per appearance alone
// would leave the second program without its threshold and fog, so what was sent must be tracked
// for each program.
TEST(Renderer3DGLES2, AnotherProgramForTheSameAppearanceReceivesItsUniforms) {
  RecordingRenderer r(2);
  auto cm = make<CompositingMode>();
  cm->setAlphaThreshold(0.5f);
  auto fog = make<Fog>();
  fog->setLinear(2.0f, 9.0f);
  auto app = make<Appearance>();
  app->setCompositingMode(cm);
  app->setFog(fog);
  auto plain = quadBuffer(false);
  auto coloured = quadBuffer(false, true);  // vertex colours: another mask, another program
  auto ib = stripOf4();
  r.draw(plain, ib, app);
  r.draw(coloured, ib, app);
  // Each of the two programs receives the threshold and the fog range.
  EXPECT_EQ(r.gl.count("glUseProgram"), 2);
  EXPECT_EQ(r.gl.callsTo("glUniform1f"),
            (std::vector<std::string>{"glUniform1f(3, 0.5)", "glUniform1f(3, 0.5)"}));
  EXPECT_EQ(r.gl.callsTo("glUniform2f"),
            (std::vector<std::string>{"glUniform2f(6, 2, 9)", "glUniform2f(6, 2, 9)"}));
  // Back to the first program: it still holds both values, nothing is sent again.
  r.gl.clear();
  // Locations 3 and 6 are covered by the first two counts, and the third count covers
  // three-component uniforms such as the fog colour.
  r.draw(plain, ib, app);
  EXPECT_EQ(r.gl.count("glUniform1f") + r.gl.count("glUniform2f") + r.gl.count("glUniform3f"), 0);
}

TEST(Renderer3DGLES2, UnitWithCoordinatesButNoTextureKeepsItsAttribute) {
  RecordingRenderer r(2);
  auto vb = quadBuffer(true, false, true);
  auto ib = stripOf4();
  auto app = make<Appearance>();
  app->setTexture(0, rgbTexture());
  // Unit 1's coordinate bits are cleared without a texture; unit 0 modulates.
  EXPECT_EQ(Renderer3DGLES2::computeFeatureMask(vb, app), 0x1000u | 0x10u | 4u << 16);
  r.draw(vb, ib, app);
  // Both coordinate arrays are enabled, unit 1's included, although the mask carries no bits for
  // that unit.
  EXPECT_TRUE(logged(r.gl, "glEnableVertexAttribArray(6)"));
  EXPECT_TRUE(logged(r.gl, "glEnableVertexAttribArray(5)"));
  EXPECT_EQ(r.gl.count("glDrawArrays"), 1);
}

TEST(Renderer3DGLES2, BackgroundClears) {
  RecordingRenderer r(2);
  auto bg = make<Background>();
  bg->setColorClearEnable(false);
  // Set through the device, so that its own record of the depth mask agrees with GL.
  r.device->depthMask(GL_FALSE);
  r.gl.clear();
  r.renderer->clear(bg);
  // glClear obeys the depth mask, so depth writes must be on before it. The full log is compared:
  // with colour clearing off, only the depth bit, 256, is cleared and no clear colour is sent.
  EXPECT_EQ(r.gl.calls(), (std::vector<std::string>{"glDepthMask(1)", "glClear(256)"}));
  r.gl.clear();
  bg->setColorClearEnable(true);
  bg->setColor(static_cast<int32_t>(0xFF8000FFu));
  r.renderer->clear(bg);
  // The ARGB value 0xFF8000FF splits into red 128, green 0, blue 255 and alpha 255.
  EXPECT_EQ(r.gl.callsTo("glClearColor"),
            std::vector<std::string>{RecordingGL::format("glClearColor", 128 / 255.0f, 0.0f, 1.0f, 1.0f)});
}

// ---- ES 1.1

TEST(Renderer3DGLES1, ClearColourInFixedPoint) {
  RecordingRenderer r(1);
  auto bg = make<Background>();
  bg->setColor(static_cast<int32_t>(0xFF8000FFu));
  r.renderer->clear(bg);
  // 16.16 fixed point has 65536 as 1.0, so 128 of 255 becomes 32896 and 255 becomes exactly 65536.
  EXPECT_EQ(r.gl.callsTo("glClearColorx"), std::vector<std::string>{"glClearColorx(32896, 0, 65536, 65536)"});
  // 16640 is 16384 + 256, colour and depth together. Colour clearing is on for a background that
  // has not changed it.
  EXPECT_EQ(r.gl.callsTo("glClear"), std::vector<std::string>{"glClear(16640)"});
}

// One vertex buffer is drawn through a series of appearances, so each check looks at what the
// change from the previous one sends. Two of the appearances share a fog object and one has none.
TEST(Renderer3DGLES1, FogTexturesAndColoursOfSubmeshes) {
  RecordingRenderer r(1);
  auto fog = make<Fog>();
  auto fogged = make<Appearance>();
  fogged->setFog(fog);
  auto clear = make<Appearance>();
  auto foggedAgain = make<Appearance>();
  foggedAgain->setFog(fog);
  auto ib = stripOf4();
  auto vb = quadBuffer(true);
  vb->setDefaultColor(static_cast<int32_t>(0x80FF0000u));
  r.draw(vb, ib, fogged, 0.5f);
  EXPECT_EQ(r.gl.count("glFogx"), 1);
  EXPECT_EQ(r.gl.callsTo("glColor4f"), std::vector<std::string>{RecordingGL::format(
                                           "glColor4f", 1.0f, 0.0f, 0.0f, 0.5f / 255.0f * 128.0f)});
  // No texture on unit 0: texturing off there although the coordinates stay enabled.
  EXPECT_FALSE(logged(r.gl, "glEnable(3553)"));
  // Turns fog off between the two fogged draws. GL keeps the fog values meanwhile, so enabling
  // 2912, GL_FOG, is enough to bring them back.
  r.draw(vb, ib, clear);
  r.gl.clear();
  r.draw(vb, ib, foggedAgain);
  EXPECT_EQ(r.gl.count("glFogx"), 0);  // the same fog object is not sent again
  EXPECT_EQ(r.gl.callsTo("glEnable"), std::vector<std::string>{"glEnable(2912)"});

  // A texture with an identity transform is loaded as identity, with its mode.
  auto textured = make<Appearance>();
  textured->setTexture(0, rgbTexture());
  r.gl.clear();
  r.draw(vb, ib, textured);
  EXPECT_EQ(r.gl.count("glLoadIdentity"), 1);
  EXPECT_EQ(r.gl.count("glLoadMatrixf"), 1);  // only the model-view
  // In names: GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE.
  EXPECT_EQ(r.gl.callsTo("glTexEnvi"), std::vector<std::string>{"glTexEnvi(8960, 8704, 8448)"});
  // A texture new to GL receives both filters and both wrap modes.
  EXPECT_EQ(r.gl.count("glTexParameterx"), 4);
}

// The extension is announced, yet the ES 1.1 renderer skins on the CPU. The type given to
// glVertexPointer tells whether a draw used skinned or original positions.
TEST(Renderer3DGLES1, SkinnedSubmeshesNeverUseTheMatrixPalette) {
  RecordingRenderer r(1, std::string(RecordingGL::kDefaultExtensions) + " GL_OES_matrix_palette");
  auto vb = quadBuffer(false);
  auto ib = stripOf4();
  auto app = make<Appearance>();
  auto indices = make<VertexArray>(4, 1, VertexArray::BYTE);
  auto weights = make<VertexArray>(4, 1, VertexArray::FLOAT);
  const int8_t idx[4] = {0, 0, 0, 0};
  const float w[4] = {1, 1, 1, 1};
  indices->setBytes(0, 4, idx);
  weights->setFloats(0, 4, w);
  Transform bone;
  array<Transform*> palette(1);
  palette[0] = &bone;
  array<Transform*> empty(0);
  r.renderer->renderSkinned(vb, indices, weights, palette, ib, app, 1.0f);
  // An empty palette leaves nothing to skin with, so the mesh is drawn in its original positions
  // instead of being dropped.
  r.renderer->renderSkinned(vb, indices, weights, empty, ib, app, 1.0f);
  EXPECT_FALSE(logged(r.gl, "glEnable(34880)"));  // GL_MATRIX_PALETTE_OES
  EXPECT_EQ(r.gl.count("glCurrentPaletteMatrixOES") + r.gl.count("glMatrixIndexPointerOES") +
                r.gl.count("glWeightPointerOES"),
            0);
  // The skinned positions are tightly packed floats, type 5126. The unskinned draw points at the
  // original shorts, type 5122, with a stride of 3 × 2 = 6 bytes.
  EXPECT_EQ(r.gl.callsTo("glVertexPointer"), (std::vector<std::string>{"glVertexPointer(3, 5126, 0, ptr)",
                                                                       "glVertexPointer(3, 5122, 6, ptr)"}));
  EXPECT_EQ(r.gl.count("glDrawArrays"), 2);
}

// Skinning handles float and short positions and weights with byte bone indices; a draw
// from any other layout is left out on both versions, instead of drawing what the skinned
// buffer held from before.
TEST(Renderer3DCommon, ASkinnedDrawFromArraysSkinningCannotReadIsLeftOut) {
  auto ib = stripOf4();
  auto app = make<Appearance>();
  auto indices = make<VertexArray>(4, 1, VertexArray::BYTE);
  const int8_t idx[4] = {0, 0, 0, 0};
  indices->setBytes(0, 4, idx);
  auto weights = make<VertexArray>(4, 1, VertexArray::FLOAT);
  const float w[4] = {1, 1, 1, 1};
  weights->setFloats(0, 4, w);
  auto byteWeights = make<VertexArray>(4, 1, VertexArray::BYTE);
  // Only the element type matters here, so the zero index bytes serve as weights as well.
  byteWeights->setBytes(0, 4, idx);
  auto bytePositions = make<VertexBuffer>();
  auto positions = make<VertexArray>(4, 3, VertexArray::BYTE);
  const int8_t p[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  positions->setBytes(0, 4, p);
  const float bias[3] = {0, 0, 0};
  bytePositions->setPositionsRaw(positions, bias, 1.0f);
  Transform bone;
  array<Transform*> palette(1);
  palette[0] = &bone;
  for (int version : {1, 2}) {
    RecordingRenderer r(version);
    auto vb = quadBuffer(false);
    // A good draw comes first so that the skinned buffer has contents which a wrongly accepted
    // draw could show.
    r.renderer->renderSkinned(vb, indices, weights, palette, ib, app, 1.0f);
    ASSERT_EQ(r.gl.count("glDrawArrays"), 1) << "ES " << version;
    r.gl.clear();
    // Byte positions are tried first, then byte weights, each with everything else readable.
    r.renderer->renderSkinned(bytePositions, indices, weights, palette, ib, app, 1.0f);
    r.renderer->renderSkinned(vb, indices, byteWeights, palette, ib, app, 1.0f);
    EXPECT_EQ(r.gl.count("glDrawArrays"), 0) << "ES " << version;
    // A refused draw must not block later ones.
    r.renderer->renderSkinned(vb, indices, weights, palette, ib, app, 1.0f);
    EXPECT_EQ(r.gl.count("glDrawArrays"), 1) << "ES " << version;
  }
}

// ---- no redundant state

// Replays a call log and lists the calls that set a piece of GL state to the value it
// already holds: capabilities and client arrays (per texture unit where GL keeps them per
// unit), blend, masks, faces, offsets, alpha function, shade model, viewport, program,
// units, texture bindings, attribute arrays, texture environments and parameters, fog
// values and scalar and vector uniforms (per program). Matrices, pointers, the current
// colour (a vertex attribute) and clears are per-draw data, not state kept between draws.
std::vector<std::string> redundantStateCalls(const std::vector<std::string>& calls, size_t from) {
  // Maps each piece of state to the value last set. It starts empty, so the first call for a key
  // is not reported even if it repeats a GL default.
  std::map<std::string, std::string> state;
  std::vector<std::string> redundant;
  // GL starts with texture unit 0, whose enum is 33984, active on both the server and client side,
  // and with no program in use.
  std::string unit = "33984", clientUnit = "33984", program = "0";
  std::map<std::string, std::string> boundTexture;  // per unit
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& line = calls[i];
    const size_t open = line.find('(');
    // Needs lines of the form name(arguments), ending in the closing bracket. "glFogx(2914, 5)"
    // gives the name glFogx and the arguments "2914, 5".
    const std::string name = line.substr(0, open), args = line.substr(open + 1, line.size() - open - 2);
    const std::string first = args.substr(0, args.find(','));
    // The 2 skips the comma and the space after it. A call with one argument has an empty rest.
    const std::string rest = args.find(',') == std::string::npos ? "" : args.substr(args.find(',') + 2);
    std::string key, value = args;
    if (name == "glEnable" || name == "glDisable") {
      // 3553, GL_TEXTURE_2D, is switched separately on each unit, so the same enable on another
      // unit is not a repeat.
      key = "cap " + first + (first == "3553" ? " unit " + unit : "");
      value = name == "glEnable" ? "on" : "off";
    } else if (name == "glEnableClientState" || name == "glDisableClientState") {
      // 32888 is GL_TEXTURE_COORD_ARRAY, which follows the client unit rather than the active one.
      key = "array " + first + (first == "32888" ? " unit " + clientUnit : "");
      value = name == "glEnableClientState" ? "on" : "off";
    } else if (name == "glEnableVertexAttribArray" || name == "glDisableVertexAttribArray") {
      key = "attribute " + first;
      value = name == "glEnableVertexAttribArray" ? "on" : "off";
    } else if (name == "glActiveTexture") {
      key = name;
      unit = first;
    } else if (name == "glClientActiveTexture") {
      key = name;
      clientUnit = first;
    } else if (name == "glUseProgram") {
      key = name;
      program = first;
    } else if (name == "glBindTexture") {
      key = "texture unit " + unit;
      value = rest;
      boundTexture[unit] = rest;
    } else if (name == "glTexEnvi" || name == "glTexEnvx" || name == "glTexEnvf") {
      // The key keeps everything up to the last comma, so each environment parameter is tracked
      // separately on each unit.
      key = "env " + unit + " " + args.substr(0, args.rfind(','));
      value = args.substr(args.rfind(',') + 2);
    } else if (name == "glTexParameteri" || name == "glTexParameterx") {
      const std::string pname = rest.substr(0, rest.find(','));
      // Parameters belong to the texture object, so the key uses the name bound on the active unit
      // and not the unit itself.
      key = "texture " + boundTexture[unit] + " " + pname;
      value = rest.substr(rest.find(',') + 2);
    } else if (name == "glFogx" || name == "glFogf") {
      key = "fog " + first;
      value = rest;
    } else if (name.rfind("glUniform", 0) == 0 && name.find("Matrix") == std::string::npos) {
      key = "uniform " + program + " " + first;
      value = rest;
    } else if (name == "glBlendFunc" || name == "glDepthMask" || name == "glColorMask" ||
               name == "glCullFace" || name == "glFrontFace" || name == "glPolygonOffset" ||
               name == "glAlphaFunc" || name == "glShadeModel" || name == "glViewport" ||
               name == "glMatrixMode" || name == "glPixelStorei") {
      key = name;
    } else if (name == "glDeleteTextures") {
      boundTexture.clear();
      state.clear();  // conservative: names may come back
      continue;
    } else {
      // A call that is not listed above neither counts as redundant nor changes the record.
      continue;
    }
    auto it = state.find(key);
    // Calls before from still build up the state but are not reported. That lets a second frame be
    // judged against what the first one left behind.
    if (it != state.end() && it->second == value && i >= from) redundant.push_back(line);
    state[key] = value;
  }
  return redundant;
}

// Checks the checker itself, since one that found nothing would let the frame test below pass for
// no reason. The log repeats values across units and programs, which must not be reported, and
// twice within the same one, which must.
TEST(Renderer3DRedundancy, TheCheckerFindsRepeatedStateOnly) {
  const std::vector<std::string> log = {
      "glEnable(3042)",         "glActiveTexture(33984)", "glBindTexture(3553, 1)", "glActiveTexture(33985)",
      "glBindTexture(3553, 1)", "glEnable(3553)",         "glActiveTexture(33984)", "glEnable(3553)",
      "glUseProgram(1)",        "glUniform1f(3, 0.5)",    "glUseProgram(2)",        "glUniform1f(3, 0.5)",
      "glEnable(3042)",         "glUniform1f(3, 0.5)"};
  // From the start: the blend enable and the third upload to program 2 repeat.
  EXPECT_EQ(redundantStateCalls(log, 0), (std::vector<std::string>{"glEnable(3042)", "glUniform1f(3, 0.5)"}));
  // Starting past the end, the whole log is history and nothing can be reported.
  EXPECT_TRUE(redundantStateCalls(log, log.size()).empty());
}

// Draws the same frame twice on each version and lets the checker judge the second. It works
// through the public graphics object, so the scenes also affect each other as they would in use.
TEST(Renderer3DRedundancy, ASecondIdenticalFrameSendsNoStateAlreadyInForce) {
  for (int version : {1, 2}) {
    RecordingGL gl(version);
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                              : static_cast<GLES*>(GLES2Device::create()));
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(m3g_scene::kFbW, m3g_scene::kFbH);
    ReferenceCountedPointer<gl2d_test::TestDisplay> display(new gl2d_test::TestDisplay());
    ReferenceCountedPointer<midp::GraphicsGL> graphics(
        midp::GraphicsGL::create(display.get(), device.get(), version));
    // Every scene in one world: textures, fog, alpha test, blending, layers, skinning.
    std::vector<ReferenceCountedPointer<midp::World>> worlds;
    for (auto scene : {m3gw::RenderScene::Textured, m3gw::RenderScene::Fogged, m3gw::RenderScene::AlphaTested,
                       m3gw::RenderScene::Blended, m3gw::RenderScene::Layered, m3gw::RenderScene::Skinned})
      worlds.push_back(m3g_scene::loadScene(scene));
    auto frame = [&] {
      // Both frames use the same time, 500, so the second has no reason to send different state.
      for (auto& world : worlds) m3g_scene::drawWorld(graphics.get(), world.get(), 500);
    };
    frame();
    // The log is kept, not cleared, because the checker needs the first frame to know which values
    // are in force. This count marks where the second frame begins.
    const size_t firstFrameCalls = gl.calls().size();
    frame();
    const std::vector<std::string> all = gl.calls();
    const size_t secondFrameCalls = all.size() - firstFrameCalls;
    const auto redundant = redundantStateCalls(all, firstFrameCalls);
    std::ostringstream listed;
    // At most 20 calls are listed, to keep a failure readable. The message gives the full count.
    for (size_t i = 0; i < redundant.size() && i < 20; ++i) listed << "\n  " << redundant[i];
    EXPECT_TRUE(redundant.empty()) << "ES " << version << ": " << redundant.size() << " redundant calls of "
                                   << secondFrameCalls << listed.str();
    // The second frame uploads nothing and costs no more calls than the first.
    EXPECT_LE(secondFrameCalls, firstFrameCalls) << "ES " << version;
    std::cout << "ES " << version << ": first frame " << firstFrameCalls << " calls, second "
              << secondFrameCalls << "\n";
    // Graphics and worlds go first so that texture names they give up are queued before the flush,
    // which needs the device still registered. The device itself lives until the end of the loop
    // body.
    graphics = nullptr;
    worlds.clear();
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
  }
}

}  // namespace renderer3d_test
