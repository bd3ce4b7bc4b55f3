// Single submeshes drawn through Graphics3D headless on ES 1.1 and ES 2.0: one appearance
// over buffers that differ in texture coordinates, the places where the two versions are
// meant to differ, and every vertex-array layout a model file may hold, each drawn from its
// own data with no GL error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M3GSceneHarness.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "support/PictureCompare.h"

namespace submesh_picture_test {

using host::gl::FrameImage;
using m3g_scene::HeadlessTarget;
using m3g_scene::kFbH;
using m3g_scene::kFbW;
using midp::ReferenceCountedPointer;
using namespace midp;

template <class T, class... A>
ReferenceCountedPointer<T> make(A&&... args) {
  return ReferenceCountedPointer<T>(new T(std::forward<A>(args)...));
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlue = 0x0000FF;

// A quad over -1..1 with short positions, and unit-0 coordinates when asked.
ReferenceCountedPointer<VertexBuffer> quad(bool coords) {
  auto vb = make<VertexBuffer>();
  m3g_scene::setQuadPositions(vb);
  const float bias[3] = {0, 0, 0};
  if (coords) {
    auto uv = make<VertexArray>(4, 2, VertexArray::SHORT);
    const int16_t st[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    uv->setShorts(0, 4, st);
    vb->setTexCoords(0, uv, bias, 1.0f);
  }
  return vb;
}

// One opaque colour over the whole quad, as four bytes per vertex.
void colourQuad(VertexBuffer* vb, uint32_t rgb) {
  auto colours = make<VertexArray>(4, 4, VertexArray::BYTE);
  int8_t c[16];
  for (int v = 0; v < 4; ++v) {
    c[v * 4 + 0] = static_cast<int8_t>(rgb >> 16), c[v * 4 + 1] = static_cast<int8_t>(rgb >> 8);
    c[v * 4 + 2] = static_cast<int8_t>(rgb), c[v * 4 + 3] = -1;
  }
  colours->setBytes(0, 4, c);
  vb->setColors(colours);
}

ReferenceCountedPointer<IndexBuffer> strip() {
  auto ib = make<IndexBuffer>();
  ib->setPrimitiveType(IndexBuffer::TRIANGLES);
  ib->setFirstIndex(0);
  array<int32_t> lengths(1);
  lengths[0] = 4;
  ib->setStripLengths(lengths);
  return ib;
}

// A 2x2 texture of one colour, RGB (no alpha of its own).
ReferenceCountedPointer<Texture2D> solidTexture(uint32_t rgb, int32_t blending) {
  auto image = make<Image2D>();
  image->allocateLevels(Image2D::RGB | Image2D::NO_MIPMAPS, 2, 2);
  uint8_t pixels[12];
  for (int i = 0; i < 4; ++i)
    pixels[i * 3] = uint8_t(rgb >> 16), pixels[i * 3 + 1] = uint8_t(rgb >> 8),
               pixels[i * 3 + 2] = uint8_t(rgb);
  EXPECT_TRUE(image->setPixels(pixels, sizeof pixels));
  auto texture = make<Texture2D>(image.get());
  texture->setBlending(blending);
  return texture;
}

ReferenceCountedPointer<Appearance> blendedAppearance() {
  auto cm = make<CompositingMode>();
  cm->setBlending(CompositingMode::ALPHA);
  auto app = make<Appearance>();
  app->setCompositingMode(cm);
  return app;
}

// The whole framebuffer of `target` bound for a 3D pass under `camera` (none: the
// identity projection).
Graphics3D* beginPass(HeadlessTarget& target, Camera* camera = nullptr) {
  Graphics3D* g3d = Graphics3D::getInstance();
  g3d->bindTarget(target.graphics.get());
  g3d->setViewport(0, 0, kFbH, kFbW);
  g3d->setCamera(camera, nullptr);
  return g3d;
}

// One quad of a picture: it fills quarter `quarter` (0 to 3) of the view.
struct Draw {
  VertexBuffer* vertices;
  Appearance* appearance;
  float alpha;
  int quarter;
};

// The draws in order, in one pass, under a parallel camera looking down -z at quads 5
// units away, over a black background.
FrameImage drawPicture(int version, const std::vector<Draw>& draws, const std::string& name) {
  HeadlessTarget target(version);
  EXPECT_TRUE(target.ok());
  if (!target.ok()) return {};
  auto camera = make<Camera>();
  camera->setParallel(2.0f, float(kFbH) / float(kFbW), 0.1f, 100.0f);
  auto ib = strip();
  Graphics3D* g3d = beginPass(target, camera.get());
  g3d->clear(nullptr);
  const float halfWidth = float(kFbH) / float(kFbW);  // the view spans -halfWidth..halfWidth by -1..1
  for (const Draw& d : draws) {
    Transform t;
    t.postTranslate((d.quarter % 2 ? 0.5f : -0.5f) * halfWidth, d.quarter / 2 ? -0.5f : 0.5f, -5.0f);
    t.postScale(0.5f * halfWidth, 0.5f, 1.0f);
    g3d->render(d.vertices, ib, d.appearance, &t, -1, d.alpha);
  }
  g3d->releaseTarget();
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << name << " on ES " << version;
  FrameImage picture = target.present();
  picture::writeBeside(picture, name + "-gles" + std::to_string(version) + ".png");
  return picture;
}

// Pixels of the picture near an RGB colour.
int pixelsOf(const FrameImage& p, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += picture::closeColour(p.pixel(x, y), rgb << 8, 10);
  return n;
}

// A quarter of the view is a quarter of the framebuffer.
constexpr int kQuarter = kFbW * kFbH / 4;

struct Expected {
  uint32_t rgb;
  int quarters;
};

void expectQuarters(const FrameImage& p, const std::vector<Expected>& expected, const std::string& what) {
  ASSERT_EQ(p.width, kFbW) << what;
  for (const Expected& e : expected)
    EXPECT_NEAR(pixelsOf(p, e.rgb), e.quarters * kQuarter, kQuarter / 16)
        << what << ": colour " << std::hex << e.rgb;
}

// The objects of a picture and its draws; made anew for each version, since a texture
// keeps the GL name of the context it was first drawn in.
struct Scene {
  std::vector<ReferenceCountedPointer<Object3D>> objects;
  std::vector<Draw> draws;
  template <class T>
  T* keep(ReferenceCountedPointer<T> object) {
    objects.push_back(ReferenceCountedPointer<Object3D>(object.get()));
    return object.get();
  }
};

// An appearance whose first submesh has no texture coordinates still shows its texture on
// a later submesh that has them, whatever another appearance left bound before.
Scene sharedAppearance() {
  Scene s;
  auto* green = s.keep(make<Appearance>());
  green->setTexture(0, solidTexture(kGreen, Texture2D::FUNC_MODULATE));
  auto* red = s.keep(make<Appearance>());
  red->setTexture(0, solidTexture(kRed, Texture2D::FUNC_MODULATE));
  s.draws = {{s.keep(quad(true)), green, 1.0f, 0},
             {s.keep(quad(false)), red, 1.0f, 1},
             {s.keep(quad(true)), red, 1.0f, 2}};
  return s;
}

TEST(SubmeshPicture, OneAppearanceOverBuffersWithAndWithoutCoordinates) {
  // Without coordinates ES 1.1 samples the texture at (0, 0), ES 2.0 draws untextured.
  expectQuarters(drawPicture(1, sharedAppearance().draws, "shared-appearance"),
                 {{kGreen, 1}, {kRed, 2}, {kWhite, 0}}, "ES 1.1");
  expectQuarters(drawPicture(2, sharedAppearance().draws, "shared-appearance"),
                 {{kGreen, 1}, {kRed, 1}, {kWhite, 1}}, "ES 2.0");
}

// Where the versions are meant to differ: the alpha factor over vertex colours, a replacing
// RGB texture's alpha, and fog under a parallel camera.
Scene versionDifferences() {
  Scene s;
  // Vertex colours at half alpha: ES 1.1 takes the colour array's alpha alone; ES 2.0
  // multiplies the alpha factor in, as it does for the default colour on both.
  auto* faded = s.keep(blendedAppearance());
  auto* coloured = s.keep(quad(false));
  colourQuad(coloured, kGreen);
  auto* plain = s.keep(quad(false));
  plain->setDefaultColor(static_cast<int32_t>(0xFF000000u | kGreen));
  // A replacing RGB texture over a half-transparent default colour: ES 1.1 keeps the
  // fragment's alpha, ES 2.0 makes it opaque.
  auto* replaced = s.keep(blendedAppearance());
  replaced->setTexture(0, solidTexture(kRed, Texture2D::FUNC_REPLACE));
  auto* halfAlpha = s.keep(quad(true));
  halfAlpha->setDefaultColor(static_cast<int32_t>(0x80FFFFFFu));
  // Linear fog from 0 to 10 at 5 units: ES 1.1 fogs by the eye distance (half fog), ES 2.0
  // by clip w, which a parallel camera leaves at 1 (a tenth).
  auto fog = make<Fog>();
  fog->setLinear(0.0f, 10.0f);
  fog->setColor(static_cast<int32_t>(kBlue));
  auto* fogged = s.keep(make<Appearance>());
  fogged->setFog(fog);
  s.draws = {{coloured, faded, 0.5f, 0},
             {plain, faded, 0.5f, 1},
             {halfAlpha, replaced, 1.0f, 2},
             {s.keep(quad(false)), fogged, 1.0f, 3}};
  return s;
}

TEST(SubmeshPicture, TheVersionsDifferOnlyWhereTheirPipelinesDo) {
  const FrameImage es1 = drawPicture(1, versionDifferences().draws, "version-differences");
  const FrameImage es2 = drawPicture(2, versionDifferences().draws, "version-differences");
  expectQuarters(es1, {{0x00FF00, 1}, {0x008000, 1}, {0x800000, 1}, {0x8080FF, 1}}, "ES 1.1");
  expectQuarters(es2, {{0x008000, 2}, {0xFF0000, 1}, {0xE6E6FF, 1}}, "ES 2.0");
}

// 2D drawing after a 3D pass keeps the colour it was given before, not the last colour the
// pass left in GL.
TEST(SubmeshPicture, TwoDDrawingAfterAPassKeepsItsOwnColour) {
  for (int version : {1, 2}) {
    HeadlessTarget target(version);
    ASSERT_TRUE(target.ok());
    target.graphics->setColor(static_cast<int32_t>(kRed));
    target.graphics->fillRect(0, 0, 4, 4);
    auto blue = quad(false);
    blue->setDefaultColor(static_cast<int32_t>(0xFF000000u | kBlue));
    auto app = make<Appearance>();
    Graphics3D* g3d = beginPass(target);
    g3d->clear(nullptr);
    Transform identity;
    g3d->render(blue, strip(), app, &identity, -1, 1.0f);
    g3d->releaseTarget();
    target.graphics->fillRect(0, 0, kFbH, kFbW);
    const FrameImage p = target.present();
    ASSERT_EQ(p.width, kFbW);
    EXPECT_TRUE(picture::closeColour(p.pixel(kFbW / 2, kFbH / 2), kRed << 8, 8))
        << "ES " << version << ": " << std::hex << p.pixel(kFbW / 2, kFbH / 2);
  }
}

// The 2D layer pushes and pops the screen's modelview between two 3D passes on ES 1.1 (after
// a pass that drew nothing, the projection is the mode in force): the next pass's camera
// still goes into the projection.
TEST(SubmeshPicture, AScreenMatrixPushBetweenPassesLeavesTheNextCameraInForce) {
  HeadlessTarget target(1);
  ASSERT_TRUE(target.ok());
  Graphics3D* g3d = beginPass(target);
  g3d->clear(nullptr);
  g3d->releaseTarget();
  midp::ScreenAdapter::getInstance()->pushMatrix();
  midp::ScreenAdapter::getInstance()->popMatrix();

  // A camera twice as wide and high as the quad: the quad fills a quarter of the view.
  auto camera = make<Camera>();
  const float halfWidth = float(kFbH) / float(kFbW);
  camera->setParallel(4.0f, halfWidth, 0.1f, 100.0f);
  auto vb = quad(false);
  vb->setDefaultColor(static_cast<int32_t>(0xFF000000u | kWhite));
  beginPass(target, camera.get());
  g3d->clear(nullptr);
  Transform t;
  t.postTranslate(0, 0, -5.0f);
  t.postScale(halfWidth, 1.0f, 1.0f);
  g3d->render(vb, strip(), make<Appearance>(), &t, -1, 1.0f);
  g3d->releaseTarget();
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR));
  const FrameImage p = target.present();
  ASSERT_EQ(p.width, kFbW);
  EXPECT_NEAR(pixelsOf(p, kWhite), kQuarter, kQuarter / 16);
}

// ---- every layout the loader takes

// Elements of one component type holding the given values (halves in this system's own
// encoding, where 0xBC00 is +1 and 0x3C00 is -1).
ReferenceCountedPointer<VertexArray> arrayOf(int32_t type, int32_t components,
                                             const std::vector<float>& values) {
  const int32_t n = int32_t(values.size()) / components;
  auto a = make<VertexArray>(n, components, type);
  switch (type) {
    case VertexArray::BYTE: {
      std::vector<int8_t> v;
      for (float f : values) v.push_back(static_cast<int8_t>(f));
      a->setBytes(0, n, v.data());
      break;
    }
    case VertexArray::SHORT: {
      std::vector<int16_t> v;
      for (float f : values) v.push_back(static_cast<int16_t>(f));
      a->setShorts(0, n, v.data());
      break;
    }
    case VertexArray::HALF: {
      std::vector<int16_t> v;
      for (float f : values) v.push_back(static_cast<int16_t>(f > 0 ? 0xBC00 : f < 0 ? 0x3C00 : 0));
      a->setShorts(0, n, v.data());
      break;
    }
    case VertexArray::FIXED: {
      array<int32_t> v(int32_t(values.size()));
      for (size_t i = 0; i < values.size(); ++i) v[int32_t(i)] = int32_t(std::lround(values[i] * 65536.0f));
      a->setIntArray(0, n, v);
      break;
    }
    default: {
      a->setFloats(0, n, values.data());
      break;
    }
  }
  return a;
}

// Four vertices of `components` values: each corner's first components, the rest 0 (the
// fourth 1).
std::vector<float> corners(int32_t components, const float (&xy)[4][2]) {
  std::vector<float> v;
  for (const auto& c : xy)
    for (int32_t k = 0; k < components; ++k) v.push_back(k < 2 ? c[k] : k == 3 ? 1.0f : 0.0f);
  return v;
}

// Full red in every component type: bytes and shorts of all bits set read as their
// range's top, the others as 1.
std::vector<float> reds(int32_t type, int32_t components) {
  const float top = type == VertexArray::BYTE || type == VertexArray::SHORT ? -1.0f : 1.0f;
  std::vector<float> v;
  for (int vertex = 0; vertex < 4; ++vertex)
    for (int32_t k = 0; k < components; ++k) v.push_back(k == 0 || k == 3 ? top : 0.0f);
  return v;
}

TEST(SubmeshPicture, EveryArrayLayoutDrawsFromItsOwnDataWithoutAnError) {
  static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  enum Role { Positions, Colours, Coordinates };
  const auto ib = strip();
  auto plain = make<Appearance>();
  for (int version : {1, 2}) {
    HeadlessTarget target(version);
    ASSERT_TRUE(target.ok());
    Graphics3D* g3d = beginPass(target);
    Transform identity;
    for (Role role : {Positions, Colours, Coordinates})
      for (int32_t type = VertexArray::BYTE; type <= VertexArray::HALF; ++type)
        for (int32_t components = 1; components <= 4; ++components) {
          const std::string what = "ES " + std::to_string(version) + ", role " + std::to_string(role) +
                                   ", type " + std::to_string(type) + ", " + std::to_string(components) +
                                   " components";
          // A blue quad first, whose arrays then go: a layout GL refused would draw from them.
          {
            auto before = quad(true);
            colourQuad(before, kBlue);
            g3d->render(before, ib, plain, &identity, -1, 1.0f);
          }
          g3d->clear(nullptr);
          auto vb = quad(false);
          const float bias[3] = {0, 0, 0};
          if (role == Positions)
            vb->setPositionsRaw(arrayOf(type, components, corners(components, kCorners)), bias, 1.0f);
          if (role == Colours) vb->setColors(arrayOf(type, components, reds(type, components)));
          if (role == Coordinates)
            vb->setTexCoords(0, arrayOf(type, components, corners(components, kCorners)), bias, 1.0f);
          g3d->render(vb, ib, plain, &identity, -1, 1.0f);
          EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << what;
          uint8_t centre[4] = {};
          host::gl::api().glReadPixels(kFbW / 2, kFbH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
          const uint32_t rgb = uint32_t(centre[0]) << 16 | uint32_t(centre[1]) << 8 | centre[2];
          // One-component positions lie on a line and cover nothing; colours are red in every
          // layout; the rest draw the white default colour.
          const uint32_t want = role == Positions && components == 1 ? 0 : role == Colours ? kRed : kWhite;
          EXPECT_TRUE(picture::closeColour(rgb << 8, want << 8, 8))
              << what << ": centre " << std::hex << rgb << ", want " << want;
        }
    g3d->releaseTarget();
  }
}

// A quad standing in the y-z plane, turned a quarter about y to face the viewer: only
// positions that keep their z cover the view.
TEST(SubmeshPicture, PositionsOfEveryTypeKeepTheirDepth) {
  static const float kYz[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const auto ib = strip();
  auto bothSides = make<Appearance>();
  auto polygons = make<PolygonMode>();
  polygons->setCulling(PolygonMode::CULL_NONE);
  bothSides->setPolygonMode(polygons);
  Transform turned;
  const float quarterAboutY[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  turned.setMatrix(quarterAboutY);
  for (int version : {1, 2}) {
    HeadlessTarget target(version);
    ASSERT_TRUE(target.ok());
    Graphics3D* g3d = beginPass(target);
    for (int32_t type = VertexArray::BYTE; type <= VertexArray::HALF; ++type)
      for (int32_t components : {3, 4}) {
        const std::string what = "ES " + std::to_string(version) + ", type " + std::to_string(type) + ", " +
                                 std::to_string(components) + " components";
        std::vector<float> values;
        for (const auto& c : kYz) {
          values.insert(values.end(), {0.0f, c[0], c[1]});
          if (components == 4) values.push_back(1.0f);
        }
        g3d->clear(nullptr);
        auto vb = make<VertexBuffer>();
        const float bias[3] = {0, 0, 0};
        vb->setPositionsRaw(arrayOf(type, components, values), bias, 1.0f);
        g3d->render(vb, ib, bothSides, &turned, -1, 1.0f);
        EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << what;
        uint8_t seen[4] = {};
        host::gl::api().glReadPixels(kFbW / 4, kFbH / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        const uint32_t rgb = uint32_t(seen[0]) << 16 | uint32_t(seen[1]) << 8 | seen[2];
        EXPECT_TRUE(picture::closeColour(rgb << 8, kWhite << 8, 8)) << what << ": " << std::hex << rgb;
      }
    g3d->releaseTarget();
  }
}

// A buffer without positions draws nothing, on either version, rather than its colours at
// the positions the previous buffer left bound.
TEST(SubmeshPicture, ABufferWithoutPositionsDrawsNothing) {
  const auto ib = strip();
  auto plain = make<Appearance>();
  for (int version : {1, 2}) {
    HeadlessTarget target(version);
    ASSERT_TRUE(target.ok());
    Graphics3D* g3d = beginPass(target);
    Transform identity;
    // The full-view quad stays alive, so what GL still points at is its own data.
    auto before = quad(false);
    colourQuad(before, kBlue);
    g3d->render(before, ib, plain, &identity, -1, 1.0f);
    g3d->clear(nullptr);
    auto unplaced = make<VertexBuffer>();
    colourQuad(unplaced, kRed);
    g3d->render(unplaced, ib, plain, &identity, -1, 1.0f);
    EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << "ES " << version;
    g3d->releaseTarget();
    const FrameImage p = target.present();
    ASSERT_EQ(p.width, kFbW);
    EXPECT_EQ(pixelsOf(p, kRed), 0) << "ES " << version;
    EXPECT_EQ(pixelsOf(p, 0), kFbW * kFbH) << "ES " << version;
  }
}

}  // namespace submesh_picture_test
