// Scenes written with the M3G writer, loaded by the game's loader and drawn headless by
// both M3G renderers: the two pictures agree, and each matches its golden PNG under
// tests/render/golden. A picture that differs writes itself and an image of the
// differences next to the test; ZIBS_UPDATE_GOLDEN=1 rewrites the goldens instead.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "M3GSceneHarness.h"
#include "ShaderGuard.h"
#include "m3g/Appearance.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/VertexBuffer.h"
#include "support/PictureCompare.h"

#ifndef ZIBS_RENDER_GOLDEN_DIR
// Used when the build does not define the directory itself; being relative, it names no fixed
// place on disk.
#define ZIBS_RENDER_GOLDEN_DIR "golden"
#endif

namespace m3g_scene_render_test {

using namespace m3g_scene;
using host::gl::FrameImage;
using m3gw::RenderScene;
using namespace midp;

// Largest per-channel difference taken as the same colour, and how far (in pixels) a
// matching colour may sit (edges rasterised a pixel apart).
constexpr int kTolerance = 10;
constexpr int kSlack = 1;

// One test parameter: a scene and the time its world is animated to before drawing. The same scene
// at another time is another picture with its own golden.
struct Picture {
  RenderScene scene;
  int32_t time;
};

// Names the golden, the files written beside the test and the test case, so the time suffix must
// stay: it alone tells the pictures at 0, 500 and 1500 of one scene apart.
std::string pictureName(const Picture& p) {
  return std::string(m3gw::renderSceneName(p.scene)) + "-" + std::to_string(p.time);
}

// Draws in a context of its own and reads the frame back before that context goes. A failed set-up
// or load returns an empty image after a non-fatal failure, so callers assert the width before
// touching pixels. The world is declared after the target and is therefore released first, while
// the device is still registered for texture deletes.
FrameImage renderPicture(int version, const Picture& p) {
  HeadlessTarget target(version);
  EXPECT_TRUE(target.ok());
  if (!target.ok()) return {};
  auto world = loadScene(p.scene);
  if (!world) return {};
  drawWorld(target.graphics.get(), world.get(), p.time);
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << pictureName(p) << " on ES " << version;
  return target.present();
}

constexpr picture::Match kMatch{kTolerance, kSlack};

int disagreements(const FrameImage& a, const FrameImage& b, FrameImage* diff) {
  return picture::disagreements(a, b, diff, kMatch);
}

using picture::writeBeside;

void expectGolden(const FrameImage& image, const std::string& name) {
  picture::expectGolden(image, ZIBS_RENDER_GOLDEN_DIR, name, kMatch);
}

// Holds no state; it only carries the parameter, and each picture builds its renderers afresh.
class M3GSceneRender : public ::testing::TestWithParam<Picture> {};

TEST_P(M3GSceneRender, BothRenderersDrawTheGoldenPicture) {
  const Picture p = GetParam();
  const FrameImage es2 = renderPicture(2, p);
  const FrameImage es1 = renderPicture(1, p);
  ASSERT_EQ(es2.width, kFbW);
  ASSERT_EQ(es1.width, kFbW);
  // Written before any comparison, so a failing run still leaves both pictures to look at.
  writeBeside(es2, "m3g-" + pictureName(p) + "-gles2.png");
  writeBeside(es1, "m3g-" + pictureName(p) + "-gles1.png");
  FrameImage diff;
  // Compared directly as well, because matching the golden is not enough: with a tolerance of 10,
  // channels of 90 and 110 both pass against 100 yet differ by 20.
  const int bad = disagreements(es1, es2, &diff);
  if (bad) writeBeside(diff, "m3g-" + pictureName(p) + "-es1-es2-diff.png");
  EXPECT_EQ(bad, 0) << "ES 1.1 and ES 2.0 disagree in " << bad << " pixels";
  expectGolden(es2, pictureName(p));
  expectGolden(es1, pictureName(p));
}

TEST(M3GSceneGolden, AChangedPictureFailsWithItsDifferenceWritten) {
  // In update mode expectGolden would store the altered picture as the golden, so this test must
  // not run then.
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") GTEST_SKIP() << "goldens are being rewritten";
  const Picture p{RenderScene::Layered, 0};
  FrameImage picture = renderPicture(2, p);
  ASSERT_EQ(picture.width, kFbW);
  // Three pixels of the green quad turn blue.
  for (int x = 30; x < 33; ++x) {
    // Rows are packed at four bytes a pixel: x = 30 in row 40 starts at byte (40 * 64 + 30) * 4 =
    // 10360. Alpha is left as drawn.
    uint8_t* px = &picture.rgba[(size_t(40) * kFbW + x) * 4];
    px[0] = 0, px[1] = 0, px[2] = 255;
  }
  const std::string diffName = pictureName(p) + "-diff.png";
  // A file left by an earlier run would let the read below succeed without this run writing
  // anything.
  std::filesystem::remove(diffName);
  // Passes only if the statement raises exactly one non-fatal failure containing this text; a
  // fatal one would not count.
  EXPECT_NONFATAL_FAILURE(expectGolden(picture, pictureName(p)), "differs from");
  FrameImage diff;
  ASSERT_TRUE(host::gl::readPng(std::filesystem::absolute(diffName).string(), diff));
  // Red sits in the top byte and alpha in the lowest, so the mask ignores alpha and asks for a
  // visible colour.
  EXPECT_NE(diff.pixel(31, 40) & 0xFFFFFF00u, 0u);  // the changed pixel shows
  EXPECT_EQ(diff.pixel(5, 5), 0u);                  // an unchanged one does not
}

// Frames drawn while the context leaves out its draws (a headless run's frames that no
// picture keeps) send nothing to the renderer: no texture is bound, no program made or
// used. The frame drawn after them is the one drawing every frame would give.
TEST(M3GSceneUndrawn, FramesLeftUndrawnSendNothingAndTheNextDrawnOneIsTheSame) {
  // The undrawn times are animated in order before the drawn one, so the skinned world passes
  // through 0 and 500 on its way to 1500.
  const struct {
    RenderScene scene;
    std::vector<int32_t> undrawn;
    int32_t drawn;
  } cases[] = {{RenderScene::Textured, {0}, 0}, {RenderScene::Skinned, {0, 500}, 1500}};
  for (int version : {2, 1}) {
    for (const auto& c : cases) {
      const Picture p{c.scene, c.drawn};
      SCOPED_TRACE(pictureName(p) + " on ES " + std::to_string(version));
      HeadlessTarget target(version);
      ASSERT_TRUE(target.ok());
      auto world = loadScene(c.scene);
      ASSERT_TRUE(world);
      const auto& gl = host::gl::api();
      // Asks GL itself what is bound; -1 stays if the query writes nothing, which keeps that apart
      // from the valid name 0.
      auto binding = [&gl](GLenum what) {
        GLint bound = -1;
        gl.glGetIntegerv(what, &bound);
        return bound;
      };
      const GLint textureBefore = binding(GL_TEXTURE_BINDING_2D);
      // ES 1.1 has no program objects; this query there would raise a GL error that the getError
      // check below would report.
      const GLint programBefore = version == 2 ? binding(GL_CURRENT_PROGRAM) : 0;
      target.context->setDrawing(false);
      for (int32_t time : c.undrawn) drawWorld(target.graphics.get(), world.get(), time);
      EXPECT_EQ(binding(GL_TEXTURE_BINDING_2D), textureBefore);
      if (version == 2) {
        EXPECT_EQ(binding(GL_CURRENT_PROGRAM), programBefore);
      }
      target.context->setDrawing(true);
      drawWorld(target.graphics.get(), world.get(), c.drawn);
      EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR));
      if (version == 2) {
        // Shows that the equality above means something: a frame that is drawn does change the
        // program.
        EXPECT_NE(binding(GL_CURRENT_PROGRAM), programBefore);
      }
      // The same golden as the parameterised test, where this time is drawn with no frames before
      // it.
      expectGolden(target.present(), pictureName(p));
    }
  }
}

// A compressed person texture (PVRTC 4 bpp, base level only) on a quad filling the view.
FrameImage renderPvrtcQuad(int version, const uint8_t block[8]) {
  HeadlessTarget target(version);
  EXPECT_TRUE(target.ok());
  if (!target.ok()) return {};
  // 8 x 8 pixels at 4 bits each take 32 bytes, that is four blocks of 8, placed after the header.
  array<signed char> data(Image2D::kDataHeaderBytes + 32);
  // Repeats the one block four times. PVRTC blends colours between neighbouring blocks, so equal
  // neighbours keep the quad uniform.
  for (int i = 0; i < 32; ++i) data[Image2D::kDataHeaderBytes + i] = static_cast<signed char>(block[i % 8]);
  ReferenceCountedPointer<Image2D> image(
      new Image2D(Image2D::PVRTC_RGBA_4 | Image2D::NO_MIPMAPS, 8, 8, data));
  ReferenceCountedPointer<Texture2D> texture(new Texture2D(image.get()));
  // The texture's colour replaces the incoming one, so the pixels read back are the decoded
  // texels.
  texture->setBlending(Texture2D::FUNC_REPLACE);
  ReferenceCountedPointer<Appearance> appearance(new Appearance());
  appearance->setTexture(0, texture.get());
  ReferenceCountedPointer<VertexBuffer> vb(new VertexBuffer());
  ReferenceCountedPointer<VertexArray> positions(new VertexArray(4, 3, VertexArray::SHORT));
  const int16_t p[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  positions->setShorts(0, 4, p);
  const float bias[3] = {0, 0, 0};
  vb->setPositionsRaw(positions.get(), bias, 1.0f);
  ReferenceCountedPointer<VertexArray> uv(new VertexArray(4, 2, VertexArray::SHORT));
  // In the same corner order as the positions, so the whole texture spans the quad once.
  const int16_t st[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  uv->setShorts(0, 4, st);
  vb->setTexCoords(0, uv.get(), bias, 1.0f);
  ReferenceCountedPointer<IndexBuffer> strip(new IndexBuffer());
  strip->setPrimitiveType(IndexBuffer::TRIANGLES);
  strip->setFirstIndex(0);
  array<int32_t> lengths(1);
  // One strip over vertices 0 to 3, giving two triangles.
  lengths[0] = 4;
  strip->setStripLengths(lengths);
  Graphics3D* g3d = Graphics3D::getInstance();
  g3d->bindTarget(target.graphics.get());
  g3d->setViewport(0, 0, kFbH, kFbW);
  g3d->setCamera(nullptr, nullptr);  // identity projection: the quad covers the view
  g3d->clear(nullptr);
  Transform identity;
  g3d->render(vb.get(), strip.get(), appearance.get(), &identity, -1, 1.0f);
  g3d->releaseTarget();
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR));
  return target.present();
}

TEST(M3GPersonTexture, PvrtcDecodesOnBothVersionsWithoutTheExtension) {
  const uint8_t white[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xFE, 0xFF, 0xFF, 0xFF};
  const uint8_t grey[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xF0, 0xBD, 0x0F, 0xC2};
  for (int version : {1, 2}) {
    const FrameImage w = renderPvrtcQuad(version, white), g = renderPvrtcQuad(version, grey);
    ASSERT_EQ(w.width, kFbW);
    ASSERT_EQ(g.width, kFbW);
    // The centre of the 64 x 96 frame and a pixel just inside two opposite corners, to show that
    // the quad fills the view.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{32, 48}, std::pair{62, 94}}) {
      EXPECT_EQ(w.pixel(x, y), 0xFFFFFFFFu) << "ES " << version << " at " << x << ", " << y;
      // Exact, without the tolerance of the goldens: red and green 0x80, blue 0x81, opaque.
      EXPECT_EQ(g.pixel(x, y), 0x808081FFu) << "ES " << version << " at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, M3GSceneRender,
    ::testing::Values(Picture{RenderScene::Textured, 0}, Picture{RenderScene::Lit, 0},
                      Picture{RenderScene::Fogged, 0}, Picture{RenderScene::AlphaTested, 0},
                      Picture{RenderScene::Blended, 0}, Picture{RenderScene::Layered, 0},
                      Picture{RenderScene::Skinned, 0}, Picture{RenderScene::Skinned, 500},
                      Picture{RenderScene::Skinned, 1500}, Picture{RenderScene::AnimatedCamera, 0},
                      Picture{RenderScene::AnimatedCamera, 1000}),
    [](const ::testing::TestParamInfo<Picture>& info) {
      std::string name = pictureName(info.param);
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the hyphen
      // before the time has to go.
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace m3g_scene_render_test
