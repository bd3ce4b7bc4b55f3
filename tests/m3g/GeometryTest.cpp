/*
 * Exercises geometry and appearance objects of the m3g library directly, with small hand-made
 * inputs whose results can be worked out on paper. The tests climb from vertex tables through
 * vertex and index buffers to a mesh that combines them, with appearances, images and textures in
 * between. Most build an object, read it back through its getters, then repeat with ranges, strips
 * or data that do not fit. Pointer comparisons and reference counts show whether an operation
 * shared, replaced or released an object. The tests share no objects; the one global is written by
 * a texture release hook and read by the test that installs it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "M3GTestUtil.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/Image.h"

using namespace midp;
using m3gtest::arrayOf;
using m3gtest::make;

namespace {

// Widens the stored 16-bit indices to int so a whole list can be compared with a literal vector.
// It goes by the array's own length, so surplus entries at the end would fail the comparison too.
std::vector<int> indicesOf(const IndexBuffer* b) {
  std::vector<int> r;
  const array<uint16_t>& a = b->getIndexArray();
  for (int32_t i = 0; i < a.length; ++i) r.push_back(a[i]);
  return r;
}

}  // namespace

TEST(VertexArray, ConversionsOfEveryComponentType) {
  auto bytes = make<VertexArray>(2, 3, VertexArray::BYTE);
  // Integer components convert by value, without normalising: -128 must come back as -128, not -1.
  // Six bytes fill both three-component vertices, so f[3] is the first component of vertex 1.
  bytes->setByteArray(0, 2, arrayOf<signed char>({-1, 2, 127, -128, 0, 5}));
  auto f = arrayOf<float>({0, 0, 0, 0, 0, 0});
  bytes->getFloatArray(0, 2, f);
  EXPECT_EQ(f[0], -1);
  EXPECT_EQ(f[3], -128);
  EXPECT_EQ(bytes->getVertexSize(), 3);

  auto shorts = make<VertexArray>(2, 2, VertexArray::SHORT);
  // The first argument is a vertex number, not an element number: starting at 1 in a two-component
  // table skips two shorts.
  shorts->setShortArray(1, 1, arrayOf<int16_t>({-300, 32767}));
  auto s2 = arrayOf<float>({0, 0});
  shorts->getFloatArray(1, 1, s2);
  EXPECT_EQ(s2[0], -300);
  EXPECT_EQ(s2[1], 32767);

  auto fixed = make<VertexArray>(1, 2, VertexArray::FIXED);
  // FIXED components are 16.16: 0x10000 / 65536 = 1, and -0x18000 is -98304, which gives -1.5.
  fixed->setIntArray(0, 1, arrayOf<int32_t>({0x10000, -0x18000}));
  fixed->getFloatArray(0, 1, s2);
  EXPECT_EQ(s2[0], 1.0f);
  EXPECT_EQ(s2[1], -1.5f);

  auto floats = make<VertexArray>(3, 2, VertexArray::FLOAT);
  // Vertices 1 and 2 receive the four values and vertex 0 is left alone, so reading vertex 2 gives
  // (3.5, 4.5). Two 4-byte components make the stride 8.
  floats->setFloatArray(1, 2, arrayOf<float>({1.5f, 2.5f, 3.5f, 4.5f}));
  float raw[2];
  floats->getFloats(2, 1, raw);
  EXPECT_EQ(raw[1], 4.5f);
  EXPECT_EQ(floats->getStride(), 8);

  auto half = make<VertexArray>(1, 4, VertexArray::HALF);
  // The expected signs are the reverse of IEEE half floats: 0x3C00 reads as -1 and 0xBC00 as 1.
  // The smallest pattern, 0x0001, reads as -2^-25, where IEEE has 2^-24. A standard half decoder
  // put in its place would fail here.
  const int16_t h[4] = {0x0000, 0x3C00, static_cast<int16_t>(0xBC00), 0x0001};
  half->setShorts(0, 1, h);
  float hf[4];
  half->getFloats(0, 1, hf);
  EXPECT_EQ(hf[0], 0.0f);
  EXPECT_EQ(hf[1], -1.0f);
  EXPECT_EQ(hf[2], 1.0f);
  EXPECT_EQ(hf[3], -std::ldexp(1.0f, -25));

  // Ranges are cut to the table and the caller's array; nothing runs past either.
  auto small = arrayOf<float>({-7, -7, -7});
  floats->getFloatArray(2, 5, small);  // one vertex exists from 2, the array holds 1.5
  EXPECT_EQ(small[0], 3.5f);
  EXPECT_EQ(small[2], -7.0f);
  // A negative first vertex must not shift the data so that part of it lands in vertex 0.
  floats->setFloatArray(-1, 2, arrayOf<float>({9, 9, 9, 9}));
  floats->getFloats(0, 1, raw);
  EXPECT_NE(raw[0], 9.0f);
  // A float written into a byte table is 4 bytes wide: only vertices that fit are taken.
  bytes->setFloatArray(0, 2, arrayOf<float>({1, 2, 3, 4, 5, 6}));
  // With component type 9 the table reports a vertex size of zero bytes instead of assuming a
  // width.
  EXPECT_EQ(make<VertexArray>(1, 3, 9)->getVertexSize(), 0);
}

TEST(VertexBuffer, ScaleBiasUnitsAndVertexCount) {
  auto vb = make<VertexBuffer>();
  EXPECT_EQ(vb->getDefaultColor(), -1);
  auto tc = make<VertexArray>(5, 2, VertexArray::SHORT);
  const float bias3[3] = {0.5f, 0.25f, 9};
  // No positions are set yet, so the vertex count can only come from this texture unit. Its array
  // has two components, which is why only two bias values survive.
  vb->setTexCoords(1, tc, bias3, 2.0f);
  EXPECT_EQ(vb->getVertexCount(), 5);  // from unit 1 alone
  float sb[4];
  // The four floats hold the scale first and then the bias, so sb[2] is the second bias value,
  // 0.25.
  EXPECT_EQ(vb->getTexCoordsRaw(1, sb), tc.get());
  EXPECT_EQ(sb[0], 2.0f);
  EXPECT_EQ(sb[2], 0.25f);
  EXPECT_EQ(sb[3], 0.0f);  // the third bias value is not kept
  EXPECT_EQ(vb->getTexCoordsRaw(2, sb), nullptr);
  // A null array clears the unit. The buffer must also give up its reference, leaving the test's
  // own pointer as the only one on tc.
  vb->setTexCoords(1, nullptr, nullptr, 1.0f);
  EXPECT_EQ(vb->getVertexCount(), 0);
  EXPECT_EQ(tc->getRefCount(), 1);

  auto pos = make<VertexArray>(4, 3, VertexArray::SHORT);
  // Positions keep all three bias values: out[0] is the scale and out[1] to out[3] are the bias.
  vb->setPositions(pos, arrayOf<float>({1, 2, 3}), 0.5f);
  auto out = arrayOf<float>({0, 0, 0, 0});
  EXPECT_EQ(vb->getPositions(out), pos.get());
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[3], 3.0f);
  EXPECT_EQ(vb->getVertexCount(), 4);
}

TEST(VertexBuffer, InterleavesIntoAlignedSharedBuffer) {
  auto vb = make<VertexBuffer>();
  auto pos = make<VertexArray>(2, 3, VertexArray::SHORT);
  pos->setShortArray(0, 2, arrayOf<int16_t>({1, 2, 3, 4, 5, 6}));
  auto nrm = make<VertexArray>(2, 3, VertexArray::BYTE);
  nrm->setByteArray(0, 2, arrayOf<signed char>({7, 8, 9, 10, 11, 12}));
  auto col = make<VertexArray>(2, 4, VertexArray::BYTE);
  col->setByteArray(0, 2, arrayOf<signed char>({-1, -2, -3, -4, -5, -6, -7, -8}));
  auto uv = make<VertexArray>(2, 2, VertexArray::SHORT);
  uv->setShortArray(0, 2, arrayOf<int16_t>({100, 200, 300, 400}));
  // Scales and biases are not part of the vertex data, so they have to be carried over to the
  // arrays that interleave() creates; the checks below read them back from there.
  const float bias[3] = {1, 2, 3};
  vb->setPositionsRaw(pos, bias, 0.5f);
  vb->setNormals(nrm);
  vb->setColors(col);
  const float uvBias[2] = {0.25f, 0.75f};
  vb->setTexCoords(0, uv, uvBias, 4.0f);
  vb->interleave();
  EXPECT_FALSE(vb->isEditable());

  float sb[4];
  VertexArray* p = vb->getPositionsRaw(sb);
  ASSERT_NE(p, pos.get());
  EXPECT_EQ(sb[0], 0.5f);
  EXPECT_EQ(sb[3], 3.0f);
  // Each attribute is padded to a multiple of 4 bytes: positions 6 to 8, normals 3 to 4, colours
  // 4, texture coordinates 4, in all 20.
  EXPECT_EQ(p->getStride(), 20);  // offsets 0, 8, 12, 16
  auto* base = static_cast<uint8_t*>(p->getDataPointer());
  EXPECT_EQ(static_cast<uint8_t*>(vb->getNormals()->getDataPointer()) - base, 8);
  EXPECT_EQ(static_cast<uint8_t*>(vb->getColors()->getDataPointer()) - base, 12);
  EXPECT_EQ(static_cast<uint8_t*>(vb->getTexCoordsRaw(0, sb)->getDataPointer()) - base, 16);
  EXPECT_EQ(sb[0], 4.0f);
  EXPECT_EQ(sb[2], 0.75f);
  float v[3];
  // Reading vertex 1 proves that the new array steps by the shared stride. Stepping by its own 6
  // bytes would land in the padding and the normals.
  p->getFloats(1, 1, v);
  EXPECT_EQ(v[2], 6.0f);
  auto n = arrayOf<signed char>({0, 0, 0});
  vb->getNormals()->getByteArray(1, 1, n);
  EXPECT_EQ(n[2], 12);
  float t[2];
  vb->getTexCoordsRaw(0, nullptr)->getFloats(1, 1, t);
  EXPECT_EQ(t[1], 400);
  // The count of 1 is the test's own pointer.
  EXPECT_EQ(pos->getRefCount(), 1);  // the original arrays were released

  // The buffer is locked: setters and a second interleave do nothing.
  VertexArray* before = vb->getPositionsRaw(nullptr);
  vb->setPositionsRaw(pos, nullptr, 1);
  vb->interleave();
  EXPECT_EQ(vb->getPositionsRaw(nullptr), before);

  // Without normals and colours, unit 0 follows the positions' aligned size.
  auto vb2 = make<VertexBuffer>();
  vb2->setPositionsRaw(pos, nullptr, 1);
  vb2->setTexCoords(0, uv, nullptr, 1);
  // The default colour lives outside the arrays and must outlast the interleaving.
  vb2->setDefaultColor(0x11223344);
  vb2->interleave();
  EXPECT_EQ(static_cast<uint8_t*>(vb2->getTexCoordsRaw(0, nullptr)->getDataPointer()) -
                static_cast<uint8_t*>(vb2->getPositionsRaw(nullptr)->getDataPointer()),
            8);
  EXPECT_EQ(vb2->getPositionsRaw(nullptr)->getStride(), 12);
  EXPECT_EQ(vb2->getDefaultColor(), 0x11223344);
}

TEST(IndexBuffer, StripConstructorsAndListConversion) {
  // Implicit strips (4, 3) from 10.
  IndexBuffer* raw = new IndexBuffer(8, arrayOf<int32_t>({4, 3}), 10);
  ReferenceCountedPointer<IndexBuffer> a(raw);
  // Implicit strips are numbered on from one another: the first takes 10 to 13, so the second
  // starts at 14. Every second triangle of a strip swaps two corners to keep the winding, hence
  // (12, 11, 13) after (10, 11, 12).
  EXPECT_EQ(indicesOf(a), (std::vector<int>{10, 11, 12, 12, 11, 13, 14, 15, 16}));
  EXPECT_EQ(a->getPrimitiveCount(), 3);
  EXPECT_EQ(a->getIndexCount(), 9);
  // The constructor has expanded the strips into an explicit list, so no first index or strips
  // remain and toTriangleList() can return the object itself.
  EXPECT_EQ(a->getFirstIndex(), -1);
  EXPECT_FALSE(a->hasStrips());
  EXPECT_EQ(a->toTriangleList(), a.get());

  // This constructor keeps triangles with repeated corners: strip 0, 1, 1, 2 becomes (0, 1, 1) and
  // (1, 1, 2). The conversion by toTriangleList() further down drops them.
  auto b = make<IndexBuffer>(8, arrayOf<int32_t>({4}), arrayOf<int32_t>({0, 1, 1, 2}));
  EXPECT_EQ(indicesOf(b), (std::vector<int>{0, 1, 1, 1, 1, 2}));

  // Short strips give no triangle; strips past the end of the indices are left out.
  auto shortStrips = make<IndexBuffer>(8, arrayOf<int32_t>({1, 0, 3, 2}), 0);
  // Strips too short for a triangle still use up their indices: the strip of one takes 0, so the
  // strip of three starts at 1.
  EXPECT_EQ(indicesOf(shortStrips), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(shortStrips->getPrimitiveCount(), 1);
  // The first strip takes 4, 5, 6, which leaves one index for a strip that asks for five. That
  // strip is dropped whole, not shortened.
  auto cut = make<IndexBuffer>(8, arrayOf<int32_t>({3, 5}), arrayOf<int32_t>({4, 5, 6, 7}));
  EXPECT_EQ(indicesOf(cut), (std::vector<int>{4, 5, 6}));

  // A strip array from a file keeps its strips until converted.
  auto strip = make<TriangleStripArray>();
  strip->setStripLengths(arrayOf<int32_t>({4, 2, 3}));
  // The strips are (0, 1, 2, 3), (9, 9) and (4, 4, 5). The pair yields no triangle but must be
  // stepped over, or the third strip would start at the wrong place.
  strip->setIndices(arrayOf<int32_t>({0, 1, 2, 3, 9, 9, 4, 4, 5}));
  // Here the conversion returns a new object, held by a counted pointer so that it is released;
  // the strip array itself stays as it was.
  ReferenceCountedPointer<IndexBuffer> list(strip->toTriangleList());
  ASSERT_NE(list.get(), strip.get());
  EXPECT_EQ(indicesOf(list), (std::vector<int>{0, 1, 2, 1, 3, 2}));  // (4,4,5) dropped
  EXPECT_EQ(list->getPrimitiveCount(), 2);
  EXPECT_EQ(list->getIndexCount(), 6);
  EXPECT_TRUE(strip->hasStrips());
  auto degenerate = make<TriangleStripArray>();
  degenerate->setStripLengths(arrayOf<int32_t>({4}));
  degenerate->setIndices(arrayOf<int32_t>({0, 1, 1, 2}));
  ReferenceCountedPointer<IndexBuffer> empty(degenerate->toTriangleList());
  EXPECT_EQ(empty->getIndexCount(), 0);

  auto implicitStrips = make<TriangleStripArray>();
  implicitStrips->setFirstIndex(10);
  implicitStrips->setStripLengths(arrayOf<int32_t>({4, 3}));
  ReferenceCountedPointer<IndexBuffer> c(implicitStrips->toTriangleList());
  // The second triangle is written (11, 13, 12) where the constructor above wrote (12, 11, 13).
  // Both are the same corners in the same cyclic order, so the winding agrees.
  EXPECT_EQ(indicesOf(c), (std::vector<int>{10, 11, 12, 11, 13, 12, 14, 15, 16}));

  auto built = make<TriangleStripArray>(0, arrayOf<int32_t>({3}));
  EXPECT_EQ(built->toTriangleList(), built.get());  // holds a list already
  EXPECT_EQ(indicesOf(built), (std::vector<int>{0, 1, 2}));

  auto big = make<IndexBuffer>();
  // Indices are stored in 16 bits, so larger values wrap: 65543 becomes 7 and -1 becomes 65535.
  big->setIndices(arrayOf<int32_t>({65536 + 7, -1}));
  EXPECT_EQ(indicesOf(big), (std::vector<int>{7, 65535}));
  auto copied = arrayOf<int32_t>({0, 0, 0});
  // Only the two stored indices are copied; the caller's third element keeps its zero.
  big->getIndices(copied);
  EXPECT_EQ(copied[1], 65535);
  EXPECT_EQ(copied[2], 0);
}

TEST(Appearance, ModesTexturesAndSharedDuplicates) {
  auto cm = make<CompositingMode>();
  // The threshold is held in 16.16 fixed point: 0.5 × 65536 = 32768. One third gives 21845.33,
  // which loses its fraction.
  cm->setAlphaThreshold(0.5f);
  EXPECT_EQ(cm->getAlphaThresholdFixed(), 32768);
  cm->setAlphaThreshold(255 / 255.0f);
  EXPECT_EQ(cm->getAlphaThreshold(), 1.0f);
  cm->setAlphaThreshold(1.0f / 3);
  EXPECT_EQ(cm->getAlphaThresholdFixed(), 21845);  // truncated
  cm->setDepthOffset(-1.5f, 2);
  cm->setAlphaWriteEnable(false);
  cm->setBlending(CompositingMode::ALPHA);
  // The duplicate takes over blending and depth offset, -1.5 × 65536 = -98304 for the factor, but
  // not the alpha write flag switched off above.
  ReferenceCountedPointer<Object3D> cmDup(cm->duplicate());
  auto* cm2 = dynamic_cast<CompositingMode*>(cmDup.get());
  ASSERT_NE(cm2, nullptr);
  EXPECT_EQ(cm2->getBlending(), CompositingMode::ALPHA);
  EXPECT_EQ(cm2->getDepthOffsetFactorFixed(), -98304);
  EXPECT_TRUE(cm2->isAlphaWriteEnabled());  // keeps its default
  cm->setDepthOffset(1e12f, -1e12f);  // saturates instead of overflowing
  EXPECT_EQ(cm->getDepthOffsetFactorFixed(), INT32_MAX);
  EXPECT_EQ(cm->getDepthOffsetUnitsFixed(), INT32_MIN);

  auto pm = make<PolygonMode>();
  EXPECT_EQ(pm->getCulling(), PolygonMode::CULL_BACK);
  pm->setCulling(PolygonMode::CULL_NONE);
  pm->setPerspectiveCorrectionEnable(true);

  auto app = make<Appearance>();
  auto tex = make<Texture2D>();
  tex->setUserID(31);
  auto fog = make<Fog>();
  app->setLayer(-3);
  app->setCompositingMode(cm);
  app->setPolygonMode(pm);
  app->setTexture(1, tex);
  app->setFog(fog);
  app->setTexture(5, tex);  // only units 0 and 1 exist
  EXPECT_EQ(app->getTexture(5), nullptr);
  EXPECT_EQ(app->find(31), tex.get());
  array<ReferenceCountedPointer<Object3D>> refs(4);
  // The order is part of the check: compositing mode, polygon mode, fog, then textures. The empty
  // texture unit 0 takes no slot, so four references are reported.
  EXPECT_EQ(app->getReferences(refs), 4);
  EXPECT_EQ(refs[0].get(), cm.get());
  EXPECT_EQ(refs[1].get(), pm.get());
  EXPECT_EQ(refs[2].get(), fog.get());
  EXPECT_EQ(refs[3].get(), tex.get());

  ReferenceCountedPointer<Object3D> dupObj(app->duplicate());
  Appearance* dup = Appearance::cast(dupObj);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->getLayer(), -3);
  EXPECT_EQ(dup->getCompositingMode(), cm.get());  // shared, not copied
  EXPECT_EQ(dup->getTexture(1), tex.get());
  EXPECT_EQ(dup->getFog(), fog.get());
  // A change made through the original's mode shows in the duplicate, since both point at one
  // object.
  cm->setBlending(CompositingMode::MODULATE);
  EXPECT_EQ(dup->getCompositingMode()->getBlending(), CompositingMode::MODULATE);
  EXPECT_EQ(Appearance::cast(cm), nullptr);
}

TEST(Image2D, LevelsAveragingAndHeldLevels) {
  // 256 × 64 RGB: 9 levels, the last a 1 × 1 average of everything.
  auto img = make<Image2D>();
  img->allocateLevels(Image2D::RGB, 256, 64);
  // The longer side sets the count: 256 halves eight times before it reaches 1, which with the
  // full size makes 9 levels. The height is already 1 at level 6 and stays there.
  EXPECT_EQ(img->getLevelCount(), 9);
  std::vector<uint8_t> src(256 * 64 * 3);
  for (size_t i = 0; i < src.size(); i += 3) {
    src[i] = (i / 3) % 2 ? 200 : 100;  // alternating columns average to 150
    src[i + 1] = 7;
    src[i + 2] = 255;
  }
  // Setting the pixels fills the smaller levels as well and makes the image immutable.
  img->setPixels(src.data());
  EXPECT_FALSE(img->isMutable());
  EXPECT_EQ(img->getLevelWidth(8), 1);
  EXPECT_EQ(img->getLevelHeight(6), 1);
  EXPECT_EQ(img->getLevelSize(8), 3);
  const uint8_t* last = img->getLevelData(8);
  EXPECT_EQ(last[0], 150);
  EXPECT_EQ(last[1], 7);
  EXPECT_EQ(last[2], 255);
  EXPECT_EQ(img->getLevelData(20), last);  // beyond the last: the last

  img->releasePixels();
  EXPECT_EQ(img->getLevelCount(), 9);
  EXPECT_EQ(img->getLevelData(0), nullptr);  // nothing held: none, not index -1
  EXPECT_EQ(img->getLevelSize(3), 0);
  EXPECT_EQ(make<Image2D>()->getLevelData(0), nullptr);

  auto single = make<Image2D>();
  single->allocateLevels(Image2D::RGBA | Image2D::NO_MIPMAPS, 8, 8);
  EXPECT_EQ(single->getLevelCount(), 1);
  auto unknown = make<Image2D>();
  unknown->allocateLevels(104, 8, 8);
  EXPECT_EQ(unknown->getLevelsHeld(), 0);

  // Palettes: 200 and 100 average to 150.
  auto pal = make<Image2D>();
  pal->allocateLevels(Image2D::RGBA, 2, 1);
  const uint8_t idx[2] = {0, 1};
  // Palette entries are four bytes, RGBA, and each pixel picks one by index. The average is taken
  // on the looked-up colours, so alpha becomes (10 + 20) / 2 = 15.
  pal->setPalettized(arrayOf<signed char>({static_cast<signed char>(200), 0, 0, 10, 100, 0, 0, 20}), idx);
  EXPECT_EQ(pal->getLevelData(1)[0], 150);
  EXPECT_EQ(pal->getLevelData(1)[3], 15);

  // 565 packs the averaged channels into native 16-bit values.
  auto rgb565 = make<Image2D>();
  rgb565->allocateLevels(Image2D::RGB565, 1, 1);
  const uint8_t px[3] = {255, 0, 255};
  rgb565->setPixels(px);
  uint16_t v;
  // Copying the bytes reads the value in native order without assuming that the level data is
  // aligned for 16-bit access. Full red and blue give 31 << 11 | 31 = 0xF81F.
  std::memcpy(&v, rgb565->getLevelData(0), 2);
  EXPECT_EQ(v, 0xF81F);
}

TEST(Image2D, CompressedLevelsAndShortSources) {
  // PVRTC 4 bits, 16 × 16: levels 16, 8, 4, 2, 1; from the 8-wide level on they share bytes.
  std::vector<signed char> data(52 + 128 + 32, 0);
  for (int i = 0; i < 128; ++i) data[52 + i] = 1;
  for (int i = 0; i < 32; ++i) data[52 + 128 + i] = 2;
  array<signed char> a(static_cast<int32_t>(data.size()));
  std::memcpy(a.getData(), data.data(), data.size());
  auto pvr = make<Image2D>(Image2D::PVRTC_RGBA_4, 16, 16, a);
  EXPECT_EQ(pvr->getLevelCount(), 5);
  EXPECT_FALSE(pvr->isMutable());
  EXPECT_EQ(pvr->getLevelSize(0), 128);
  EXPECT_EQ(pvr->getLevelSize(4), 32);
  EXPECT_EQ(pvr->getLevelData(0)[127], 1);
  EXPECT_EQ(pvr->getLevelData(1)[0], 2);
  EXPECT_EQ(pvr->getLevelData(4)[31], 2);

  // Data shorter than the levels need is refused, not over-read.
  array<signed char> shortData(52 + 100);
  auto refused = make<Image2D>(Image2D::PVRTC_RGBA_4, 16, 16, shortData);
  // Still being mutable shows that no pixels were taken: the levels need 212 bytes and only 152
  // were given.
  EXPECT_TRUE(refused->isMutable());

  auto atc = make<Image2D>();
  atc->allocateLevels(Image2D::ATC_RGB | Image2D::NO_MIPMAPS, 4, 4);
  // In this format 12 leading bytes are skipped, and one 4 × 4 block takes the remaining 8.
  std::vector<uint8_t> atcData(12 + 8, 0);
  atcData[12] = 42;
  EXPECT_TRUE(atc->setPixels(atcData.data(), static_cast<int64_t>(atcData.size())));
  EXPECT_EQ(atc->getLevelData(0)[0], 42);
  EXPECT_EQ(atc->getLevelSize(0), 8);
}

namespace {

// A picture of two fixed ARGB pixels. It ignores the requested region and row length and writes
// two values at the offset, so the caller's buffer must have room for both.
class TestPictureImage : public Image {
 public:
  TestPictureImage() : Image(false) { setSize(2, 1); }
  void getRGB(const array<int32_t>& rgb, int32_t offset, int32_t scan, int32_t x, int32_t y, int32_t w,
              int32_t h) override {
    getRGBRaw(rgb.getData(), offset, scan, x, y, w, h);
  }
  void getRGBRaw(int32_t* rgb, int32_t offset, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    rgb[offset] = static_cast<int32_t>(0x80112233);
    rgb[offset + 1] = static_cast<int32_t>(0xFF445566);
  }
};

// The release hook is a plain function pointer and cannot capture, so it reports the name it saw
// through this global.
int gTestReleasedName = 0;
void testReleaseHook(TextureRecord* r) { gTestReleasedName = static_cast<int>(r->name); }

}  // namespace

TEST(Image2D, FromImageTextureAndReleaseHook) {
  auto picture = make<TestPictureImage>();
  auto img = make<Image2D>(Image2D::RGBA, picture.get());
  // ARGB integers have to be reordered into RGBA bytes: 0x80112233 puts red 0x11 first and alpha
  // 0x80 fourth. Byte 4 is the red of the second pixel.
  const uint8_t* l0 = img->getLevelData(0);
  EXPECT_EQ(l0[0], 0x11);
  EXPECT_EQ(l0[3], 0x80);
  EXPECT_EQ(l0[4], 0x44);
  // (17 + 68) / 2 is 42.5, cut to 42; alpha does not weight the colour average.
  EXPECT_EQ(img->getLevelData(1)[0], (0x11 + 0x44) / 2);

  auto tex = make<Texture2D>(img.get());
  tex->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  tex->setWrapping(Texture2D::WRAP_CLAMP, Texture2D::WRAP_REPEAT);
  tex->setBlending(Texture2D::FUNC_REPLACE);
  tex->setBlendColor(0x123456);
  tex->setTranslation(0.5f, 0, 0);
  ReferenceCountedPointer<Object3D> dupObj(tex->duplicate());
  auto* dup = dynamic_cast<Texture2D*>(dupObj.get());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->getImage(), img.get());
  EXPECT_EQ(dup->getLevelFilter(), Texture2D::FILTER_NEAREST);
  EXPECT_EQ(dup->getWrappingS(), Texture2D::WRAP_CLAMP);
  EXPECT_EQ(dup->getBlending(), Texture2D::FUNC_REPLACE);
  // The blend colour is not copied: the duplicate reports -1 although the source was set to
  // 0x123456. The image is shared, and the filter, wrapping, blending and translation are carried
  // over.
  EXPECT_EQ(dup->getBlendColor(), -1);
  float t[3];
  dup->getTranslationRaw(t);
  EXPECT_EQ(t[0], 0.5f);

  ReferenceCountedPointer<Object3D> imgDup(img->duplicate());
  // Duplicating an image copies its dimensions but none of its pixel levels.
  EXPECT_EQ(Image2D::cast(imgDup)->getLevelsHeld(), 0);
  EXPECT_EQ(Image2D::cast(imgDup)->getWidth(), 2);

  {
    // The block ends the life of the only reference, and destroying the image must run the hook
    // while the record still holds its name.
    auto owned = make<Image2D>();
    owned->getTextureRecord()->name = 77;
    owned->getTextureRecord()->releaseHook = testReleaseHook;
  }
  EXPECT_EQ(gTestReleasedName, 77);
}

TEST(Mesh, SubmeshesAndRenderReady) {
  auto vb = make<VertexBuffer>();
  auto pos = make<VertexArray>(3, 3, VertexArray::FLOAT);
  vb->setPositionsRaw(pos, nullptr, 1);
  auto strips = make<TriangleStripArray>();
  strips->setFirstIndex(0);
  strips->setStripLengths(arrayOf<int32_t>({3}));
  auto list = make<IndexBuffer>(8, 1, arrayOf<int32_t>({0, 1, 2}));
  auto app = make<Appearance>();
  array<IndexBuffer*> ibs(2);
  ibs[0] = strips;
  ibs[1] = list;
  array<Appearance*> apps(3);
  apps[1] = app;
  apps[2] = app;  // beyond the submeshes: ignored
  auto mesh = make<Mesh>(vb.get(), ibs, apps);
  EXPECT_EQ(mesh->getSubmeshCount(), 2);
  EXPECT_EQ(mesh->getAppearance(0), nullptr);
  EXPECT_EQ(mesh->getAppearance(1), app.get());
  EXPECT_EQ(mesh->getAppearance(2), nullptr);

  array<ReferenceCountedPointer<Object3D>> refs(4);
  // Submesh 0 has no appearance and adds nothing, so the mesh reports four references, with the
  // vertex buffer last.
  EXPECT_EQ(mesh->getReferences(refs), 4);  // ib0, app1, ib1, vertex buffer
  EXPECT_EQ(refs[3].get(), vb.get());
  // Dropping the collected references matters for the later check that strips has a count of 1:
  // this array holds one of its own.
  refs = array<ReferenceCountedPointer<Object3D>>();
  EXPECT_EQ(make<Mesh>()->getReferences(array<ReferenceCountedPointer<Object3D>>()), 1);

  auto other = make<Mesh>(vb.get(), list.get(), app.get());
  // Both meshes start from the same vertex buffer. Each must get its own prepared copy, leaving
  // the shared original editable.
  mesh->makeRenderReady();
  other->makeRenderReady();
  EXPECT_FALSE(mesh->isEditable());
  EXPECT_NE(mesh->getVertexBuffer(), vb.get());
  EXPECT_NE(mesh->getVertexBuffer(), other->getVertexBuffer());
  EXPECT_TRUE(vb->isEditable());
  // The strip array is replaced by a triangle list, while submesh 1 already has a list and keeps
  // its object.
  EXPECT_NE(mesh->getIndexBuffer(0), strips.get());
  EXPECT_EQ(strips->getRefCount(), 1);  // no longer referenced by the mesh
  EXPECT_EQ(mesh->getIndexBuffer(1), list.get());
  VertexBuffer* ready = mesh->getVertexBuffer();
  // A second call must change nothing, or buffers that duplicates share would be replaced.
  mesh->makeRenderReady();
  EXPECT_EQ(mesh->getVertexBuffer(), ready);
  mesh->setAppearance(0, app);
  EXPECT_EQ(mesh->getAppearance(0), nullptr);  // locked

  ReferenceCountedPointer<Object3D> dupObj(mesh->duplicate());
  Mesh* dup = Mesh::cast(dupObj);
  ASSERT_NE(dup, nullptr);
  EXPECT_FALSE(dup->isEditable());
  EXPECT_EQ(dup->getVertexBuffer(), ready);
  EXPECT_EQ(dup->getAppearance(1), app.get());

  auto m2 = make<Mesh>(vb.get(), list.get(), app.get());
  // Setting the count also clears the existing submeshes, so even slot 0 is null afterwards.
  m2->setSubmeshCount(3);
  EXPECT_EQ(m2->getIndexBuffer(0), nullptr);
  EXPECT_EQ(m2->getSubmeshCount(), 3);
}
